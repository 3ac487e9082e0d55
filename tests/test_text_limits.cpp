// XmText at the edges of what it takes: texts longer than it can hold,
// counts and positions out of range in public functions, resources and
// action parameters, a NULL source at creation, and memory that runs out
// inside a public function.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "text_keys.h"
#include "output_p.h"
#include "source_p.h"

// An allocation failure on demand: while `fail_after` is zero or more,
// that many more allocations through operator new succeed, then one
// throws.  Only this executable's own allocations come here.
namespace {
long fail_after = -1;
int refused = 0;
}
void *operator new(size_t size) {
    if (fail_after == 0) {
        fail_after = -1;
        ++refused;
        throw std::bad_alloc();
    }
    if (fail_after > 0) --fail_after;
    void *p = std::malloc(size ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using zvtest::A;

// A realized text of 4 rows of 20 columns.
struct Text : texttest::ShellText {
    explicit Text(const std::string &value, std::vector<Arg> extra = {})
        : ShellText(value, std::move(extra), 4, 20) {}
};

// A string of `length` 'a' bytes and a NUL, without the memory: one
// megabyte of 'a' mapped again and again, then a page holding the NUL.
class HugeString {
  public:
    explicit HugeString(size_t length) {
        const size_t chunk = 1 << 20;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t chunks = (length + chunk - 1) / chunk;
        size_ = chunks * chunk + page;
        fd_ = memfd_create("zv-huge", 0);
        if (fd_ < 0 || ftruncate(fd_, chunk) != 0) return;
        void *ones = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (ones == MAP_FAILED) return;
        std::memset(ones, 'a', chunk);
        munmap(ones, chunk);
        void *base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<char *>(base);
        for (size_t i = 0; i < chunks; ++i)
            if (mmap(base_ + i * chunk, chunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd_, 0) ==
                MAP_FAILED)
                return;
        // The last page past `length` holds the NUL.
        char *end = base_ + length;
        char *tail = base_ + (length / page) * page;
        if (mmap(tail, size_ - (tail - base_), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            return;
        std::memset(tail, 'a', end - tail);
        *end = '\0';
        ok_ = true;
    }
    ~HugeString() {
        if (base_) munmap(base_, size_);
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return ok_; }
    char *str() const { return base_; }

  private:
    int fd_ = -1;
    char *base_ = nullptr;
    size_t size_ = 0;
    bool ok_ = false;
};

// A text the widget cannot hold is refused with a warning, and the text
// it has stays: one longer than an int counts (once cut to 32 bits it
// emptied the text), and one just short of it (the buffer's growth
// overflowed and never ended).  Each case reads gigabytes: two cases only.
TEST(TextLimits, TextsTooLongToHoldAreRefusedAndTheTextKept) {
    ZV_REQUIRE_X();
    struct Case {
        size_t length;
        const char *name;
        void (*set)(Widget, char *);
    } cases[] = {
        {(size_t(1) << 31) + 16, "XmTextSetString",
         [](Widget w, char *s) { XmTextSetString(w, s); }},
        {size_t(INT_MAX) - 500, "XmTextInsert", [](Widget w, char *s) { XmTextInsert(w, 2, s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.length) + " bytes");
        HugeString huge(c.length);
        ASSERT_TRUE(huge.ok());
        Text t("kept");
        int changed = 0;
        XtAddCallback(t.w, XmNvalueChangedCallback,
                      [](Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); }, &changed);
        zvtest::WarningCatcher warnings;
        c.set(t.w, huge.str());
        EXPECT_EQ(t.value(), "kept");
        EXPECT_TRUE(warnings.Saw("too long"));
        EXPECT_EQ(changed, 0);
        // Still a working text.
        XmTextInsert(t.w, 4, const_cast<char *>("!"));
        EXPECT_EQ(t.value(), "kept!");
    }
}

// Counts out of range: scrolls that pile up past the range of an int,
// and a percentage that overflows a line count.
TEST(TextLimits, ScrollCountsSaturate) {
    ZV_REQUIRE_X();
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
    Text t(text);
    XmTextDisableRedisplay(t.w);
    XmTextScroll(t.w, INT_MAX);
    XmTextScroll(t.w, 1);
    XmTextEnableRedisplay(t.w);
    // As far down as a text goes: its last line on the top row.
    EXPECT_EQ(XmTextGetTopCharacter(t.w), static_cast<XmTextPosition>(text.rfind("line 29")));
    XmTextDisableRedisplay(t.w);
    XmTextScroll(t.w, -INT_MAX);
    XmTextScroll(t.w, -INT_MAX);
    XmTextEnableRedisplay(t.w);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), 0);

    const char *percentages[] = {"999999999", "-999999999", "2147483647"};
    for (const char *p : percentages) {
        SCOPED_TRACE(p);
        String params[] = {const_cast<char *>(p)};
        XtCallActionProc(t.w, const_cast<char *>("scroll-cursor-vertically"), nullptr, params, 1);
        zvtest::ProcessPending();
        XmTextPosition top = XmTextGetTopCharacter(t.w);
        EXPECT_GE(top, 0);
        EXPECT_LE(top, static_cast<XmTextPosition>(text.size()));
    }
}

// The top character set through set-values: an out-of-range value is
// clamped, and a valid one takes effect even with the cursor off screen.
TEST(TextLimits, TopCharacterThroughSetValues) {
    ZV_REQUIRE_X();
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
    Text t(text);
    XtVaSetValues(t.w, XmNtopCharacter, static_cast<XmTextPosition>(-3), nullptr);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), 0);
    XmTextPosition top = 0;
    XtVaGetValues(t.w, XmNtopCharacter, &top, nullptr);
    EXPECT_EQ(top, 0);

    const XmTextPosition line20 = static_cast<XmTextPosition>(text.find("line 20"));
    XtVaSetValues(t.w, XmNtopCharacter, line20 + 2, nullptr);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), line20);
    EXPECT_EQ(XmTextGetInsertionPosition(t.w), 0);

    XtVaSetValues(t.w, XmNtopCharacter, static_cast<XmTextPosition>(text.size() + 50), nullptr);
    XmTextPosition now = XmTextGetTopCharacter(t.w);
    EXPECT_GT(now, line20);
    EXPECT_LE(now, static_cast<XmTextPosition>(text.size()));
}

// A NULL source at creation: the widget makes its own string source, as
// XmTextSetSource's manual page says for no source.
TEST(TextLimits, ANullSourceAtCreationGivesAStringSource) {
    ZV_REQUIRE_X();
    Text t("given value", {A(XmNsource, 0)});
    ASSERT_NE(XmTextGetSource(t.w), nullptr);
    EXPECT_EQ(t.value(), "given value");
    XmTextInsert(t.w, 0, const_cast<char *>(">"));
    EXPECT_EQ(t.value(), ">given value");
}

// Memory that runs out inside a public function: no exception leaves it,
// a warning names the failure, and the text is either as it was or fully
// changed.
TEST(TextLimits, AnAllocationFailureNeverLeavesAPublicFunction) {
    ZV_REQUIRE_X();
    struct Call {
        const char *name;
        void (*run)(Widget);
        const char *after;  // the text when the call succeeds
    } calls[] = {
        {"XmTextSetString", [](Widget w) { XmTextSetString(w, const_cast<char *>("new text")); },
         "new text"},
        {"XmTextInsert", [](Widget w) { XmTextInsert(w, 3, const_cast<char *>("+++")); },
         "one+++ two\nthree"},
        {"XmTextReplaceWcs",
         [](Widget w) { XmTextReplaceWcs(w, 0, 3, const_cast<wchar_t *>(L"ONE")); },
         "ONE two\nthree"},
        {"XmTextGetString", [](Widget w) { XtFree(XmTextGetString(w)); }, "one two\nthree"},
        {"XmTextShowPosition", [](Widget w) { XmTextShowPosition(w, 12); }, "one two\nthree"},
    };
    for (const Call &c : calls) {
        SCOPED_TRACE(c.name);
        bool completed = false;
        // Fail the first allocation, then the second, ... until one run
        // needs fewer than it is given.
        for (long n = 0; n < 200 && !completed; ++n) {
            Text t("one two\nthree");
            zvtest::WarningCatcher warnings;
            refused = 0;
            fail_after = n;
            bool threw = false;
            try {
                c.run(t.w);
            } catch (...) {
                threw = true;
            }
            fail_after = -1;
            const bool failed = refused > 0;
            EXPECT_FALSE(threw) << "failing allocation " << n;
            const std::string v = t.value();
            EXPECT_TRUE(v == "one two\nthree" || v == c.after) << v;
            if (failed) {
                EXPECT_FALSE(warnings.messages().empty()) << "failing allocation " << n;
            } else {
                completed = true;
            }
        }
        EXPECT_TRUE(completed);
    }
}

}  // namespace
