// The editor with documents larger than the largest block its allocator
// gives: the line commands read only what they need, Save writes the text
// a piece at a time, and a command that fails for want of memory says so
// in a dialog and changes nothing.  In this process operator new refuses
// blocks above a limit a test sets, as the program's allocator refuses
// any above 256 MiB (test_editor_files runs the program itself on a
// document larger than that).
#include "xfixture.h"
#include "editor_test.h"
#include "capture.h"
#include "edit_model.h"
#include "text_request.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

// The largest block operator new gives (0: no limit), and how many it
// has refused.
size_t largest_block = 0;
size_t refused_blocks = 0;

void *allocate(size_t n)
{
    if (largest_block != 0 && n > largest_block) {
        ++refused_blocks;
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void *operator new(size_t n) { return allocate(n); }
void *operator new[](size_t n) { return allocate(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept
{
    try {
        return allocate(n);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

using zvtest::ReadFile;
using zvtest::WriteFile;

// For as long as it lives, operator new gives no block above `bytes`.
class BlockLimit {
public:
    explicit BlockLimit(size_t bytes) : refused_before_(refused_blocks) { largest_block = bytes; }
    ~BlockLimit() { largest_block = 0; }
    BlockLimit(const BlockLimit &) = delete;
    BlockLimit &operator=(const BlockLimit &) = delete;
    size_t refused() const { return refused_blocks - refused_before_; }

private:
    size_t refused_before_;
};

// A text of `size` bytes with lines of many lengths (blank lines, lines
// longer than the pieces the editor reads), blanks and tabs, and Arabic
// letters.  (The widget lays out a line it draws in a block of about eight
// bytes a character: its lines stay well below the limit's eighth.)
std::string ManyLines(size_t size)
{
    std::string text;
    text.reserve(size + 100000);
    for (unsigned i = 0; text.size() < size; ++i) {
        const size_t length = i % 97 == 3 ? 70000 + i % 1000 : i % 13 == 0 ? 0 : (i * 37) % 140;
        for (size_t k = 0; k < length; ++k)
            text += k % 11 == 10 ? ' ' : k % 29 == 28 ? '\t' : k % 5 == 0 ? '\xC7' : static_cast<char>('a' + k % 26);
        text += '\n';
    }
    return text;
}

// One editor per process, as in the program.
class EditorUnderLimit : public zvtest::EditorTest {
protected:
    void TearDown() override
    {
        largest_block = 0;
        EditorTest::TearDown();
    }
    static XmTextPosition Last() { return XmTextGetLastPosition(main_text); }
    // The document's bytes [from, from + n), read apart from the editor.
    static std::string Bytes(XmTextPosition from, long n)
    {
        std::string s(static_cast<size_t>(n) + 1, '\0');
        XmTextGetSubstring(main_text, from, static_cast<int>(n), static_cast<int>(n + 1), &s[0]);
        s.resize(static_cast<size_t>(n));
        return s;
    }
    static void Remove(XmTextPosition from, long n)
    {
        if (n > 0) XmTextReplace(main_text, from, from + n, const_cast<char *>(""));
    }
};

// Where the line commands are tried in a text: every position of a short
// one; in a long one forty spread over it, its ends, the edges of the
// pieces the editor reads (64 KiB) and the ends of lines here and there.
std::vector<long> Positions(const std::string &text)
{
    const long size = static_cast<long>(text.size());
    std::vector<long> at;
    for (long p = 0; p <= size; p += std::max(1L, size / 40)) at.push_back(p);
    for (long d = 0; d < 3; ++d) at.insert(at.end(), {std::min(d, size), std::max(0L, size - d)});
    for (long piece = 1L << 16; piece < size; piece += 7L << 16) at.insert(at.end(), {piece - 1, piece});
    for (long k = 0; k < 15; ++k) {
        const size_t nl = text.find('\n', static_cast<size_t>(k * size / 15));
        if (nl != std::string::npos) at.insert(at.end(), {long(nl) - 1, long(nl), long(nl) + 1});
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    while (!at.empty() && at.front() < 0) at.erase(at.begin());
    return at;
}

// Tab, report-line, center-line, debug-hook, Jump to Line and word wrap
// give what their rules give over the whole text (the model), while no
// block of memory larger than a megabyte is to be had: the three-megabyte
// document is read a piece at a time, never copied.
TEST_F(EditorUnderLimit, LineCommandsReadOnlyWhatTheyNeed)
{
    const std::string texts[] = {
        "",
        "\n",
        "abc",
        "\nabc\n",
        "ab\ncd\n",
        "a\n\nb",
        "\n\n\n",
        "\tx y\tz\n" + std::string(20, 'w') + " v w",
        std::string(170, 'y') + "\n" + std::string(98, 'x'),
        ManyLines(size_t(3) << 20),
    };
    size_t refused = 0;
    // The editor's work, under the limit (the test's own copies are not).
    auto limited = [&](auto work) {
        BlockLimit limit(size_t(1) << 20);
        work();
        refused += limit.refused();
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE("a text of " + std::to_string(text.size()) + " bytes");
        Load(text);
        const long size = static_cast<long>(text.size());
        const long lines = zvtest::ModelLineNumber(text, size);
        for (long c : Positions(text)) {
            SCOPED_TRACE("at " + std::to_string(c));
            for (int width : {4, 7, 200}) {
                tab_width = width;
                SetCursor(c);
                limited([] { zvtest::RunAction("tabbit"); });
                const long blanks = std::min(zvtest::ModelTabBlanks(text, c, width), 151L);
                ASSERT_EQ(Last(), size + blanks) << "width " << width;
                ASSERT_EQ(Bytes(c, blanks), std::string(static_cast<size_t>(blanks), ' '));
                Remove(c, blanks);
            }
            tab_width = 4;

            SetCursor(c);
            limited([] { zvtest::RunAction("report-line"); });
            ASSERT_EQ(zvtest::Shown(&Dialogs::line_report),
                      "line " + std::to_string(zvtest::ModelLineNumber(text, c)) + "   char " + std::to_string(c));

            long start = 0, end = 0;
            zvtest::ModelLine(text, c, &start, &end);
            for (int length : {0, 5, 78}) {
                line_length = length;
                SetCursor(c);
                zvtest::StreamCapture out(1);
                limited([] { zvtest::RunAction("center-line"); });
                ASSERT_EQ(out.Finish(), "did a center-line() \n");
                const long blanks = std::max(0L, std::min(zvtest::ModelCentreBlanks(text, c, length), 79L));
                ASSERT_EQ(Last(), size + blanks) << "line length " << length;
                ASSERT_EQ(Bytes(start, blanks), std::string(static_cast<size_t>(blanks), ' '));
                Remove(start, blanks);
            }
            line_length = 78;

            SetCursor(c);
            zvtest::StreamCapture out(1);
            limited([] { zvtest::RunAction("debug-hook"); });
            const long through = std::min(end, size - 1);
            const std::string line =
                through >= start ? text.substr(static_cast<size_t>(start), static_cast<size_t>(through - start + 1))
                                 : std::string();
            ASSERT_EQ(out.Finish(),
                      "left = " + std::to_string(start) + "   right = " + std::to_string(end) + "\n" + line + "\n");

            // A key typed at c with word wrap on: at most the one blank
            // the model names becomes a newline.
            word_wrap = 1;
            for (int length : {0, 3, 10, 78}) {
                line_length = length;
                SetCursor(c);
                limited([c] { XmTextInsert(main_text, c, const_cast<char *>("k")); });
                const long wrapped = zvtest::ModelWrappedBlank(text, c, length);
                ASSERT_EQ(Last(), size + 1);
                ASSERT_EQ(Bytes(c, 1), "k") << "line length " << length;
                if (wrapped >= 0) {
                    ASSERT_EQ(Bytes(wrapped, 1), "\n") << "line length " << length;
                }
                word_wrap = 0;
                Remove(c, 1);
                if (wrapped >= 0) XmTextReplace(main_text, wrapped, wrapped + 1, const_cast<char *>(" "));
                word_wrap = 1;
            }
            word_wrap = 0;
            line_length = 78;
        }
        for (long n : {-1L, 0L, 1L, 2L, 3L, lines / 2, lines - 1, lines, lines + 1, lines + 50}) {
            SetCursor(std::min<XmTextPosition>(1, Last()));
            limited([n] { goto_line(static_cast<int>(n)); });
            ASSERT_EQ(Cursor(), zvtest::ModelLineStart(text, n)) << "line " << n;
        }
        // Nothing else changed: a wrap anywhere but where the model says
        // would still be there.
        ASSERT_TRUE(Bytes(0, Last()) == text) << "the text did not come back as it was";
        text_saved = 1;
        close_file();
    }
    EXPECT_EQ(refused, 0u) << "blocks larger than a megabyte were asked for";
}

// Save writes a document larger than the largest block there is, byte
// for byte; with not even its quarter-megabyte buffer to be had, it says
// so in the save error dialog and leaves the old file as it was, the
// document still unsaved.  The same for Close's Save; a later Save with
// memory again writes it.
TEST_F(EditorUnderLimit, SaveWritesInPiecesAndSaysWhenItCannot)
{
    const std::string old = ManyLines(size_t(3) << 20);
    Load(old);
    XmTextInsert(main_text, 5, const_cast<char *>("new "));
    std::string now = old;
    now.insert(5, "new ");
    ASSERT_EQ(text_saved, 0);
    {
        BlockLimit limit(size_t(1) << 20);
        zvtest::RunMenu(CMD_SAVE);
        EXPECT_EQ(limit.refused(), 0u);
    }
    EXPECT_EQ(text_saved, 1);
    EXPECT_TRUE(ReadFile(path_) == now) << "the saved file differs";
    EXPECT_FALSE(dialogs.save_error && XtIsManaged(dialogs.save_error));

    XmTextInsert(main_text, 0, const_cast<char *>("more "));
    const std::string unsaved = "more " + now;
    {
        BlockLimit limit(size_t(128) << 10);
        zvtest::StreamCapture err(2);
        zvtest::RunMenu(CMD_SAVE);
        EXPECT_NE(err.Finish().find("Warning: not enough memory, text not saved.\n"), std::string::npos);
        EXPECT_GT(limit.refused(), 0u);
    }
    EXPECT_EQ(zvtest::Shown(&Dialogs::save_error),
              "An error occurred during saving.\nThe file was not saved: not enough memory\n");
    EXPECT_EQ(text_saved, 0);
    EXPECT_TRUE(ReadFile(path_) == now) << "the old file changed";
    XtUnmanageChild(dialogs.save_error);

    // Close, answered Save: the document stays, unsaved.
    zvtest::RunMenu(CMD_CLOSE);
    ASSERT_TRUE(dialogs.save_warning && XtIsManaged(dialogs.save_warning));
    {
        BlockLimit limit(size_t(128) << 10);
        zvtest::StreamCapture err(2);
        accept_callback(dialogs.save_warning, zvtest::CodeData(DLG_SAVE_WARNING), nullptr);
        zvtest::ProcessPending();
    }
    EXPECT_EQ(zvtest::Shown(&Dialogs::save_error),
              "An error occurred during saving.\nThe file was not saved: not enough memory\nUnable to close.");
    EXPECT_TRUE(document_loaded());
    EXPECT_EQ(text_saved, 0);
    EXPECT_TRUE(ReadFile(path_) == now) << "the old file changed";
    EXPECT_TRUE(Bytes(0, Last()) == unsaved) << "the document changed";

    zvtest::RunMenu(CMD_SAVE);
    EXPECT_EQ(text_saved, 1);
    EXPECT_TRUE(ReadFile(path_) == unsaved) << "the saved file differs";
}

// Any command that fails for want of memory says in a dialog what did not
// happen, and the document is as it was.
TEST_F(EditorUnderLimit, ACommandWithoutMemorySaysWhatDidNotHappen)
{
    const std::string text = ManyLines(size_t(200) << 10);
    Load(text);
    const struct {
        const char *what;
        void (*run)();
        const char *undone;
    } cases[] = {
        {"Tab", [] { zvtest::RunAction("tabbit"); }, "No blanks were inserted"},
        {"center-line", [] { zvtest::RunAction("center-line"); }, "The line was not centred"},
        {"report-line", [] { zvtest::RunAction("report-line"); }, "The line number was not shown"},
        {"Jump to Line", [] { zvtest::AnswerOk(DLG_JUMP, "30"); }, "The cursor was not moved"},
        {"Reformat", [] { zvtest::RunMenu(CMD_REFORMAT); }, "The text was not reformatted"},
        {"a key with word wrap on", [] {
             word_wrap = 1;
             line_length = 0;
             XmTextInsert(main_text, XmTextGetInsertionPosition(main_text), const_cast<char *>("k"));
             word_wrap = 0;
             line_length = 78;
         }, "The line was not wrapped"},
    };
    const XmTextPosition at = static_cast<XmTextPosition>(text.find('\n', 100000) + 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetCursor(at);
        zvtest::StreamCapture err(2);
        {
            BlockLimit limit(size_t(16) << 10);
            zvtest::StreamCapture out(1);
            c.run();
        }
        EXPECT_NE(err.Finish().find("std::bad_alloc"), std::string::npos);
        EXPECT_EQ(zvtest::Shown(&Dialogs::open_error), std::string(c.undone) + ": not enough memory");
        XtUnmanageChild(dialogs.open_error);
        const std::string now = Bytes(0, Last());
        if (std::string(c.what) == "a key with word wrap on") {
            // The key itself goes in: only its wrap could not be made.
            EXPECT_TRUE(now == text.substr(0, size_t(at)) + "k" + text.substr(size_t(at)));
            Remove(at, 1);
        } else {
            EXPECT_EQ(Cursor(), at);
            EXPECT_TRUE(now == text) << "the document changed";
        }
    }
}

// A paste that inserted nothing for want of memory (the text widget can
// only say so through the toolkit's warning) is told in the window too,
// and still on standard error.
TEST_F(EditorUnderLimit, APasteThatCouldNotBeHeldIsToldInADialog)
{
    Load("abc\n");
    for (auto outcome : {zvcommon::RequestOutcome::kNoMemory, zvcommon::RequestOutcome::kTooLong}) {
        zvtest::StreamCapture err(2);
        zvcommon::ReportFailedPaste(main_text, outcome);
        zvtest::ProcessPending();
        const std::string said = err.Finish();
        const std::string shown = zvtest::Shown(&Dialogs::open_error);
        EXPECT_NE(shown.find("nothing was inserted."), std::string::npos) << shown;
        EXPECT_NE(said.find(shown), std::string::npos) << said;
        XtUnmanageChild(dialogs.open_error);
    }
    EXPECT_EQ(Bytes(0, Last()), "abc\n");
}

// The VmSize of this process, in kB (unused under the address sanitizer).
[[maybe_unused]] long VmSizeKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.compare(0, 7, "VmSize:") == 0) return std::atol(line.c_str() + 7);
    return -1;
}

// Undo builds the text back when it is chosen: when that cannot get the
// memory, Undo says so and the document stays as it is.  A key typed is
// taken back where it lies instead, which needs no such memory.
TEST_F(EditorUnderLimit, UndoWithoutMemoryForTheTextSaysSo)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds the address space a limit would count";
#else
    const std::string text = ManyLines(size_t(16) << 20);
    const size_t in_place = most_edits_undone_in_place;
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "the text built whole" : "the key taken back in place");
        Load(text);
        SetCursor(10);
        XmTextInsert(main_text, 10, const_cast<char *>("k"));
        zvtest::ProcessPending();
        const std::string typed = Bytes(0, Last());
        most_edits_undone_in_place = whole ? 0 : in_place;
        {
            // No room for another copy of the document, enough for a dialog.
            rlimit saved{};
            getrlimit(RLIMIT_AS, &saved);
            rlimit tight = saved;
            tight.rlim_cur = static_cast<rlim_t>(VmSizeKb() + 4 * 1024) * 1024;
            ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
            zvtest::StreamCapture err(2);
            zvtest::RunMenu(CMD_UNDO);
            setrlimit(RLIMIT_AS, &saved);
            err.Finish();
        }
        most_edits_undone_in_place = in_place;
        zvtest::ProcessPending();
        if (whole) {
            EXPECT_EQ(zvtest::Shown(&Dialogs::open_error), "Undo was not done: not enough memory");
            EXPECT_TRUE(Bytes(0, Last()) == typed) << "the document changed";
            if (dialogs.open_error) XtUnmanageChild(dialogs.open_error);
        } else {
            EXPECT_EQ(zvtest::Shown(&Dialogs::open_error), "");
            EXPECT_TRUE(Bytes(0, Last()) == text) << "the key was not taken back";
        }
    }
#endif
}

}  // namespace
