// Big pastes from another program: xclip hands them over incrementally
// (INCR), announcing no size.  The process's peak resident set during the
// paste, read from /proc, stays within three times the transfer; a paste
// that cannot get memory inserts nothing, says so, and the process goes
// on.  Linked with the program's own allocator when it has one, which
// keeps what it is given back, as in the editor.
#include "transfer_ours.h"
#include "program.h"

#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <memory>

using namespace texttest;

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is not held back for long (it would count as resident),
// and an allocation above 24 MB fails as it would for want of memory (the
// pasted text, some 37 MB, would fit in 48).
extern "C" __attribute__((visibility("default"))) const char *__asan_default_options() {
    return "quarantine_size_mb=1:max_allocation_size_mb=24:allocator_may_return_null=1";
}
#endif

namespace {

// A line of twelve Arabic words in UTF-8, and the same in ISO 8859-6.
std::string Line(bool utf8) {
    std::string line;
    for (int i = 0; i < 12; ++i) line += utf8 ? "\u0633\u0644\u0627\u0645 " : "\xd3\xe4\xc7\xe5 ";
    return line + "\n";
}

// A field of /proc/self/status, in kB.
long StatusKb(const char *field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(f, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

// Starts the peak resident set afresh; false where the system does not let it.
bool ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return static_cast<bool>(f);
}

bool Have(const char *program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// xclip owning `selection` ("primary", "clipboard") with `lines` lines of
// UTF-8 Arabic, written to it piece by piece: the test holds none of it.
struct Xclip {
    Program program;
    Xclip(const char *selection, size_t lines)
        : program({"xclip", "-quiet", "-selection", selection, "-target", "UTF8_STRING", "-i"}) {
        std::string piece;
        for (int i = 0; i < 1000; ++i) piece += Line(true);
        for (size_t sent = 0; sent < lines; sent += 1000) program.Send(piece);
        program.CloseInput();
    }
    // Runs the toolkit until it owns the selection.
    bool Owns(const char *selection) {
        Display *dpy = zvtest::XDisplay();
        const Atom atom = std::strcmp(selection, "primary") == 0 ? XA_PRIMARY : XInternAtom(dpy, "CLIPBOARD", False);
        return RunUntil(
            [&] {
                Window owner = XGetSelectionOwner(dpy, atom);
                return owner != None && XtWindowToWidget(dpy, owner) == nullptr;
            },
            60000);
    }
};

// Our text widget or field, holding "ab" with the cursor at 1.
struct Target : Ours {
    explicit Target(bool field) : Ours(field, "ab", 4) { XmTextSetInsertionPosition(w, 1); }
    long Length() const { return static_cast<long>(XmTextGetLastPosition(w)); }
    // A paste as its key runs it: from PRIMARY (copy-primary) or the clipboard.
    void Paste(bool clipboard) { Act(clipboard ? "paste-clipboard" : "copy-primary"); }
};

struct Where {
    const char *what;
    bool field;
    bool clipboard;
};

class PasteMemory : public ::testing::TestWithParam<Where> {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        if (!Have("xclip")) GTEST_SKIP() << "xclip is not installed";
    }
    const char *selection() const { return GetParam().clipboard ? "clipboard" : "primary"; }
};

// The peak is measured for the text only: a field lays its one line out
// whole, in the layer's working arrays of several bytes a character, which
// is not a document's way to hold text.
class PastePeak : public PasteMemory {};

}  // namespace

// 24 MB of UTF-8, 200,000 lines: the peak above what the process held
// before is at most three times that.
TEST_P(PastePeak, ABigIncrementalPastePeaksWithinThreeTimesItsSize) {
    const size_t lines = 200000;
    const long transfer_kb = static_cast<long>(lines * Line(true).size() / 1024);
    Target ours(false);
    Xclip xclip(selection(), lines);
    ASSERT_TRUE(xclip.Owns(selection()));
    zvtest::ProcessPending();
    const long before = StatusKb("VmRSS");
    if (!ResetPeak()) GTEST_SKIP() << "the peak resident set cannot be reset here";
    ours.Paste(GetParam().clipboard);
    const long expected = static_cast<long>(2 + lines * Line(false).size());
    ASSERT_TRUE(RunUntil([&] { return ours.Length() >= expected; }, 300000)) << ours.Length();
    EXPECT_EQ(ours.Length(), expected);
    const long peak = StatusKb("VmHWM");
    EXPECT_LE(peak - before, 3 * transfer_kb) << "before " << before << " kB, peak " << peak << " kB";
}

// 64 MB of UTF-8 in a process that cannot get 48 MB more: nothing is
// inserted, a warning says why, and the next paste works.
TEST_P(PasteMemory, APasteThatCannotGetMemoryInsertsNothingAndSaysSo) {
    const size_t lines = 600000;
    Target ours(GetParam().field);
    Display *dpy = zvtest::XDisplay();
    const Atom atom = GetParam().clipboard ? XInternAtom(dpy, "CLIPBOARD", False) : XA_PRIMARY;
    {
        Xclip xclip(selection(), lines);
        ASSERT_TRUE(xclip.Owns(selection()));
        zvtest::ProcessPending();
        zvtest::WarningCatcher warnings;
#if !defined(__SANITIZE_ADDRESS__)
        // The address space the process has, and 48 MB more.
        rlimit saved{};
        getrlimit(RLIMIT_AS, &saved);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(StatusKb("VmSize") + 48 * 1024) * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
#endif
        ours.Paste(GetParam().clipboard);
        const bool warned = RunUntil([&] { return warnings.Saw("Not enough memory for the pasted text"); }, 300000);
#if !defined(__SANITIZE_ADDRESS__)
        setrlimit(RLIMIT_AS, &saved);
#endif
        EXPECT_TRUE(warned);
        EXPECT_EQ(ours.Length(), 2);  // not the text itself: it may be huge
        EXPECT_EQ(ours.Value().substr(0, 2), "ab");
    }
    // Another owner once that one has gone, and a paste of its text.
    ASSERT_TRUE(RunUntil([&] { return XGetSelectionOwner(dpy, atom) == None; }));
    Program xclip({"xclip", "-quiet", "-selection", selection(), "-i"});
    xclip.Send("xyz");
    xclip.CloseInput();
    ASSERT_TRUE(RunUntil([&] {
        Window owner = XGetSelectionOwner(dpy, atom);
        return owner != None && XtWindowToWidget(dpy, owner) == nullptr;
    }));
    ours.Paste(GetParam().clipboard);
    EXPECT_TRUE(RunUntil([&] { return ours.Value() == "axyzb"; })) << ours.Value();
}

INSTANTIATE_TEST_SUITE_P(Pastes, PasteMemory,
                         ::testing::Values(Where{"TextPrimary", false, false}, Where{"TextClipboard", false, true},
                                           Where{"FieldClipboard", true, true}),
                         [](const ::testing::TestParamInfo<Where> &info) { return std::string(info.param.what); });
INSTANTIATE_TEST_SUITE_P(Pastes, PastePeak,
                         ::testing::Values(Where{"TextPrimary", false, false}, Where{"TextClipboard", false, true}),
                         [](const ::testing::TestParamInfo<Where> &info) { return std::string(info.param.what); });
