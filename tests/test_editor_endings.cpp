// The real editor ended in ways the user did not choose from its menus: the
// window manager's close, SIGTERM, SIGHUP and SIGINT, the X server gone.
// The close asks as File > Exit does; the others keep unsaved changes in a
// rescue copy, leave the document's file alone and end as they would have.
#include "test_editor_session.h"

#include "xvfb_launch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>

using zvtest::EditorSession;
using zvtest::EditorState;
using zvtest::ReadFile;
using zvtest::WriteFile;

namespace {

// The document every case starts on, and what typing "xyz" makes of it.
const char kDocument[] = "doc\n";
const char kTyped[] = "xyz";
const char kUnsaved[] = "xyzdoc\n";

bool StartOn(EditorSession &ed, const EditorSession::Env &env = {}, const std::vector<std::string> &extra = {})
{
    WriteFile(ed.Path("doc.txt"), kDocument);
    std::vector<std::string> args = extra;
    args.push_back(ed.Path("doc.txt"));
    if (!ed.Start(args, env)) return false;
    ed.FocusMain();
    return true;
}

// Types into the document and waits until the editor holds it unsaved.
bool Modify(EditorSession &ed)
{
    EditorSession::Type(kTyped);
    const EditorState st = ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0" && x.text == kUnsaved; });
    return st.text == kUnsaved;
}

// The rescue copies in `dir`, by path.
std::vector<std::string> Rescues(const std::string &dir)
{
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind("zarvex-rescue-", 0) == 0) v.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// What a window manager sends when the user closes the window.
void CloseFromWindowManager(const EditorSession &ed)
{
    ed.SendClientMessage("WM_PROTOCOLS", static_cast<long>(XInternAtom(zvtest::XDisplay(), "WM_DELETE_WINDOW", False)),
                         CurrentTime);
}

// The editor ended by `sig` with one rescue copy in `dir` holding exactly
// the unsaved text, which standard error names; the document untouched.
void ExpectRescued(EditorSession &ed, int sig, const std::string &dir, const std::string &what)
{
    EXPECT_EQ(ed.WaitExit(), -1) << what;
    EXPECT_EQ(ed.EndingSignal(), sig) << what;
    const std::vector<std::string> rescues = Rescues(dir);
    ASSERT_EQ(rescues.size(), 1u) << what << ": " << ed.Stderr();
    EXPECT_EQ(ReadFile(rescues[0]), kUnsaved) << what;
    struct stat st;
    ASSERT_EQ(stat(rescues[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << what;
    EXPECT_NE(ed.Stderr().find(rescues[0]), std::string::npos) << what << ": " << ed.Stderr();
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), kDocument) << what;
}

}  // namespace

// The window manager's close runs File > Exit: without changes it ends at
// once, with them the same question and the same answers.
TEST(EditorEndings, WindowManagerCloseAsksAsExitDoes)
{
    ZV_REQUIRE_X();
    const struct {
        const char *answer;  // nullptr: no change, no question
        const char *keys;
        int exit_code;  // -1: still running
        const char *file;
    } cases[] = {
        {nullptr, "", 0, kDocument},
        {"Save", "Return", 0, kUnsaved},
        {"Cancel", "Escape", -1, kDocument},
        {"Discard", "Right space", 0, kDocument},
    };
    for (const auto &c : cases) {
        const std::string what = c.answer ? c.answer : "no change";
        EditorSession ed;
        ASSERT_TRUE(StartOn(ed)) << ed.Stderr();
        if (c.answer) {
            ASSERT_TRUE(Modify(ed)) << what;
        }
        // A window manager sends the close only to a window that says it
        // takes it (else it cuts the connection).
        Atom *protocols = nullptr;
        int count = 0;
        ASSERT_TRUE(XGetWMProtocols(zvtest::XDisplay(), ed.Shell(), &protocols, &count));
        const Atom close = XInternAtom(zvtest::XDisplay(), "WM_DELETE_WINDOW", False);
        EXPECT_NE(std::find(protocols, protocols + count, close), protocols + count) << what;
        XFree(protocols);
        CloseFromWindowManager(ed);
        if (c.answer) {
            EditorState st = ed.DumpUntil([](const EditorState &x) { return x.Lists("managed", "exit_warning"); });
            ASSERT_TRUE(st.Lists("managed", "exit_warning")) << what << ": " << st["managed"];
            EXPECT_EQ(st.Number("last_menu_code"), 201) << what;
            const Window d = ed.WaitDialog("exit_warning");
            ASSERT_NE(d, 0u) << what;
            ed.Focus(d);
            EditorSession::Keys(c.keys);
        }
        if (c.exit_code < 0) {
            const EditorState st =
                ed.DumpUntil([](const EditorState &x) { return !x.Lists("managed", "exit_warning"); });
            EXPECT_FALSE(st.Lists("managed", "exit_warning")) << what;
            EXPECT_EQ(st.text, kUnsaved) << what;
            EXPECT_EQ(st["saved"], "0") << what;
            EXPECT_FALSE(ed.Exited()) << what;
        } else {
            EXPECT_EQ(ed.WaitExit(), c.exit_code) << what;
        }
        EXPECT_EQ(ReadFile(ed.Path("doc.txt")), c.file) << what;
        EXPECT_TRUE(Rescues(ed.Dir()).empty()) << what;
    }
}

// A signal that ends the editor first writes the unsaved text to a rescue
// copy in $TMPDIR, then ends it by that signal.
TEST(EditorEndings, SignalsKeepUnsavedChanges)
{
    ZV_REQUIRE_X();
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        const std::string what = strsignal(sig);
        EditorSession ed;
        const std::string home = ed.Path("home"), tmp = ed.Path("tmp");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        ASSERT_TRUE(StartOn(ed, {{"TMPDIR", tmp}, {"HOME", home}})) << ed.Stderr();
        ASSERT_TRUE(Modify(ed)) << what;
        kill(ed.Pid(), sig);
        ExpectRescued(ed, sig, tmp, what);
        EXPECT_TRUE(Rescues(home).empty()) << what;
        EXPECT_TRUE(Rescues(ed.Dir()).empty()) << what;
    }
}

// Two ending signals with no gap between them (a session's TERM and HUP at
// logout): the second is only noted, the rescue copy is written, and the
// editor ends by the first it received.  Sent while it is stopped, both
// are there before it runs again, and the system hands them over lowest
// number first; sent while it runs, either may come first.
TEST(EditorEndings, SignalsInPairsKeepUnsavedChanges)
{
    ZV_REQUIRE_X();
    const struct {
        int first, second;
        bool stopped;
    } cases[] = {
        {SIGTERM, SIGHUP, true},  {SIGTERM, SIGINT, true}, {SIGHUP, SIGINT, true},
        {SIGTERM, SIGTERM, true}, {SIGTERM, SIGHUP, false}, {SIGTERM, SIGINT, false},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(strsignal(c.first)) + " then " + strsignal(c.second) +
                                 (c.stopped ? ", stopped" : "");
        EditorSession ed;
        ASSERT_TRUE(StartOn(ed)) << ed.Stderr();
        ASSERT_TRUE(Modify(ed)) << what;
        if (c.stopped) kill(ed.Pid(), SIGSTOP);
        kill(ed.Pid(), c.first);
        kill(ed.Pid(), c.second);
        if (c.stopped) kill(ed.Pid(), SIGCONT);
        EXPECT_EQ(ed.WaitExit(), -1) << what;
        const int by = ed.EndingSignal();
        if (c.stopped)
            EXPECT_EQ(by, std::min(c.first, c.second)) << what;
        else
            EXPECT_TRUE(by == c.first || by == c.second) << what << ": " << by;
        ExpectRescued(ed, by, ed.Dir(), what);
    }
}

// With $TMPDIR unusable the rescue copy goes to /tmp, whether or not there
// is a home directory.
TEST(EditorEndings, AnUnusableTemporaryDirectoryFallsBackToTmp)
{
    ZV_REQUIRE_X();
    const struct {
        const char *what;
        bool tmpdir_is_a_file;
        bool home_set;
    } cases[] = {
        {"TMPDIR missing, HOME unset", false, false},
        {"TMPDIR a plain file, HOME unset", true, false},
        {"TMPDIR missing, HOME set", false, true},
    };
    for (const auto &c : cases) {
        EditorSession ed;
        const std::string home = ed.Path("home"), tmp = ed.Path("tmp");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        if (c.tmpdir_is_a_file) WriteFile(tmp, "not a directory\n");
        if (!c.home_set) ed.unset_env = {"HOME"};
        EditorSession::Env env = {{"TMPDIR", tmp}};
        if (c.home_set) env.push_back({"HOME", home});
        ASSERT_TRUE(StartOn(ed, env)) << ed.Stderr();
        ASSERT_TRUE(Modify(ed)) << c.what;
        kill(ed.Pid(), SIGTERM);
        EXPECT_EQ(ed.WaitExit(), -1) << c.what;
        EXPECT_EQ(ed.EndingSignal(), SIGTERM) << c.what;
        const std::string err = ed.Stderr();
        const std::string said = "zarvex: the unsaved changes are saved in ";
        const size_t at = err.find(said);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << err;
        const std::string path = err.substr(at + said.size(), err.find('\n', at) - at - said.size());
        EXPECT_EQ(path.compare(0, 19, "/tmp/zarvex-rescue-"), 0) << c.what << ": " << path;
        EXPECT_EQ(ReadFile(path), kUnsaved) << c.what;
        if (path.compare(0, 19, "/tmp/zarvex-rescue-") == 0) unlink(path.c_str());
        EXPECT_TRUE(Rescues(home).empty()) << c.what;
        EXPECT_TRUE(Rescues(ed.Dir()).empty()) << c.what;
        EXPECT_EQ(ReadFile(ed.Path("doc.txt")), kDocument) << c.what;
    }
}

// Without unsaved changes each signal ends the editor as it always did,
// and a signal the editor was started with ignored stays ignored.
TEST(EditorEndings, SignalsWithoutChangesEndAsBefore)
{
    ZV_REQUIRE_X();
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        EditorSession ed;
        ASSERT_TRUE(StartOn(ed)) << ed.Stderr();
        kill(ed.Pid(), sig);
        EXPECT_EQ(ed.WaitExit(), -1) << strsignal(sig);
        EXPECT_EQ(ed.EndingSignal(), sig) << strsignal(sig);
        EXPECT_TRUE(Rescues(ed.Dir()).empty()) << strsignal(sig);
        EXPECT_EQ(ed.Stderr(), "") << strsignal(sig);
    }
    // Saved changes are no unsaved ones.
    {
        EditorSession ed;
        ASSERT_TRUE(StartOn(ed)) << ed.Stderr();
        ASSERT_TRUE(Modify(ed));
        EditorSession::Keys("alt+w");
        ed.DumpUntil([](const EditorState &x) { return x["saved"] == "1"; });
        kill(ed.Pid(), SIGTERM);
        EXPECT_EQ(ed.WaitExit(), -1);
        EXPECT_EQ(ed.EndingSignal(), SIGTERM);
        EXPECT_TRUE(Rescues(ed.Dir()).empty());
        EXPECT_EQ(ReadFile(ed.Path("doc.txt")), kUnsaved);
    }
    {
        EditorSession ed;
        ed.ignored_signals = {SIGHUP};
        ASSERT_TRUE(StartOn(ed)) << ed.Stderr();
        ASSERT_TRUE(Modify(ed));
        kill(ed.Pid(), SIGHUP);
        // Answered after the signal: it did nothing.
        const EditorState st = ed.Dump();
        EXPECT_TRUE(st.valid);
        EXPECT_EQ(st.text, kUnsaved);
        EXPECT_FALSE(ed.Exited());
        EXPECT_TRUE(Rescues(ed.Dir()).empty());
    }
}

// Waits until the editor, its ending begun, holds before its rescue copy
// at the FIFO `hold`; the test's end of it, or -1.
int OpenHold(EditorSession &ed, const std::string &hold)
{
    int fd = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fd < 0 && !ed.Exited() && std::chrono::steady_clock::now() < deadline) {
        fd = open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fd;
}

// Starts the editor on a modified document, sends `sig`, and waits until
// its rescue holds at a FIFO; `*fd` is the test's end of it.
void BeginHeldRescue(EditorSession &ed, int sig, int *fd)
{
    const std::string hold = ed.Path("hold");
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    ASSERT_TRUE(StartOn(ed, {{"ZARVEX_TEST_HOLD_RESCUE", hold}})) << ed.Stderr();
    ASSERT_TRUE(Modify(ed));
    kill(ed.Pid(), sig);
    *fd = OpenHold(ed, hold);
    ASSERT_GE(*fd, 0) << "the editor never began its rescue: " << ed.Stderr();
}

// Signals while the first one's rescue is under way are only noted: the
// copy is written and the editor ends by the first.
TEST(EditorEndings, ASecondSignalWaitsForTheRescue)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(BeginHeldRescue(ed, SIGTERM, &fd));
    kill(ed.Pid(), SIGINT);
    kill(ed.Pid(), SIGHUP);
    // Answered after the signals: they did not end it.
    EXPECT_FALSE(ed.Exited());
    close(fd);
    ExpectRescued(ed, SIGTERM, ed.Dir(), "held");
}

// An ending that stands still (its rescue copy not begun) does not keep
// the editor for ever: it ends by the first signal all the same.
TEST(EditorEndings, AnEndingThatStandsStillEndsByTheFirstSignal)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    int fd = -1;
    ASSERT_NO_FATAL_FAILURE(BeginHeldRescue(ed, SIGHUP, &fd));
    kill(ed.Pid(), SIGTERM);
    // Held for good: the FIFO stays open.
    EXPECT_EQ(ed.WaitExit(), -1);
    EXPECT_EQ(ed.EndingSignal(), SIGHUP);
    close(fd);
    EXPECT_TRUE(Rescues(ed.Dir()).empty());
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), kDocument);
}

// A signal that comes while the editor waits in a loop of its own (for
// another client's selection) is served there.
TEST(EditorEndings, ASignalInANestedLoopKeepsUnsavedChanges)
{
    ZV_REQUIRE_X();
    Display *dpy = zvtest::XDisplay();
    EditorSession ed;
    ASSERT_TRUE(StartOn(ed, {}, {"-xrm", "*selectionTimeout: 600000"})) << ed.Stderr();
    ASSERT_TRUE(Modify(ed));
    // The whole line selected: the document owns PRIMARY.
    EditorSession::Keys("Home shift+End");
    ed.DumpUntil([](const EditorState &x) { return x["selection"] == "0 6"; });
    ASSERT_NE(XGetSelectionOwner(dpy, XA_PRIMARY), 0u);

    // A selection of ours that never answers, and a request that makes the
    // editor fetch it: it then waits in a loop nested in its conversion.
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom silent = XInternAtom(dpy, "ZV_SILENT_SELECTION", False);
    const Atom property = XInternAtom(dpy, "ZV_INSERT_PAIR", False);
    XSetSelectionOwner(dpy, silent, w, CurrentTime);
    const long pair[2] = {static_cast<long>(silent), static_cast<long>(XA_STRING)};
    XChangeProperty(dpy, w, property, XInternAtom(dpy, "ATOM_PAIR", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(pair), 2);
    XConvertSelection(dpy, XA_PRIMARY, XInternAtom(dpy, "INSERT_SELECTION", False), property, w, CurrentTime);
    XSync(dpy, False);
    bool asked = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!asked && std::chrono::steady_clock::now() < deadline) {
        XEvent ev;
        if (XCheckTypedWindowEvent(dpy, w, SelectionRequest, &ev)) {
            asked = ev.xselectionrequest.selection == silent;
        } else {
            // Until the server sends more.
            pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 1000);
        }
    }
    ASSERT_TRUE(asked) << "the editor never asked for the silent selection";

    kill(ed.Pid(), SIGTERM);
    ExpectRescued(ed, SIGTERM, ed.Dir(), "nested loop");
    XDestroyWindow(dpy, w);
    XSync(dpy, False);
}

// The X server gone: the unsaved text is rescued and the editor ends with
// status 1, as Xlib ends it.
TEST(EditorEndings, TheDisplayLostKeepsUnsavedChanges)
{
    ZV_REQUIRE_X();
    std::string name, why;
    const std::string fontpath = std::string(ZV_FONT_DIR) + ":unscaled,/usr/share/fonts/X11/misc,built-ins";
    const pid_t server =
        zvtest::LaunchXvfb({"-screen", "0", "1024x768x24", "-fp", fontpath}, -1, zvtest::kTestSeconds, &name, &why);
    ASSERT_GT(server, 0) << why;
    Display *dpy = XOpenDisplay(name.c_str());
    ASSERT_NE(dpy, nullptr);
    EditorSession ed;
    ed.UseDisplay(name, dpy);
    ASSERT_TRUE(StartOn(ed)) << ed.Stderr();
    const std::string type = "DISPLAY='" + name + "' xdotool type --delay 15 " + kTyped + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(type.c_str()), 0);
    ASSERT_EQ(ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0" && x.text == kUnsaved; }).text,
              kUnsaved);
    // Nothing of this test may touch the server once it is gone.
    XCloseDisplay(dpy);
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    EXPECT_EQ(ed.WaitExit(), 1);
    const std::vector<std::string> rescues = Rescues(ed.Dir());
    ASSERT_EQ(rescues.size(), 1u) << ed.Stderr();
    EXPECT_EQ(ReadFile(rescues[0]), kUnsaved);
    EXPECT_NE(ed.Stderr().find(rescues[0]), std::string::npos) << ed.Stderr();
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), kDocument);
}

// Another client destroys the editor's window: the X error that ends it
// first has the unsaved text rescued, then ends it as Xlib would.
TEST(EditorEndings, AWindowDestroyedByAnotherClientKeepsUnsavedChanges)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    ASSERT_TRUE(StartOn(ed)) << ed.Stderr();
    ASSERT_TRUE(Modify(ed));
    Display *dpy = zvtest::XDisplay();
    XDestroyWindow(dpy, ed.Shell());
    XSync(dpy, False);
    EXPECT_EQ(ed.WaitExit(), 1) << ed.Stderr();
    const std::vector<std::string> rescues = Rescues(ed.Dir());
    ASSERT_EQ(rescues.size(), 1u) << ed.Stderr();
    EXPECT_EQ(ReadFile(rescues[0]), kUnsaved);
    const std::string err = ed.Stderr();
    EXPECT_NE(err.find(rescues[0]), std::string::npos) << err;
    EXPECT_NE(err.find("X Error of failed request"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), kDocument);
}
