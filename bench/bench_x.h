// Shared by the benchmarks that run the toolkit: a private Xvfb with the
// generated Arabic fonts, a scrolled text in the Arabic font, timing, and
// the loop that runs our program and the toolkit's in turn.
#ifndef ZARVEX_BENCH_BENCH_X_H
#define ZARVEX_BENCH_BENCH_X_H

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../tests/xvfb_launch.h"

#ifdef ZV_BENCH_OURS
#include "ara.h"
#endif

namespace benchx {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The first font list of the Arabic display font; without it the figures
// would mean nothing, so the program stops.
inline XmFontList FontList(Display *dpy, const char *program)
{
    XmFontListEntry e = XmFontListEntryLoad(dpy, const_cast<char *>("ara0915f8X"), XmFONT_IS_FONT,
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    if (e == nullptr) {
        std::fprintf(stderr, "%s: font ara0915f8X not found\n", program);
        std::exit(2);
    }
    XmFontList list = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    return list;
}

// Draws what is pending and waits until the server has done it.
inline void Show(Widget shell)
{
    XmUpdateDisplay(shell);
    XSync(XtDisplay(shell), False);
}

// Calls the text widget's action `name` as if key `key` had been pressed
// in its window (the toolkit's and our self-insert read the key's text).
inline void CallKeyAction(Widget text, const char *name, KeySym key)
{
    Display *dpy = XtDisplay(text);
    XKeyEvent e{};
    e.type = KeyPress;
    e.display = dpy;
    e.window = XtWindow(text);
    e.root = DefaultRootWindow(dpy);
    e.time = CurrentTime;
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(dpy, key);
    static unsigned long serial = 1000;
    e.serial = ++serial;
    XtCallActionProc(text, const_cast<char *>(name), reinterpret_cast<XEvent *>(&e), nullptr, 0);
}

struct TextWindow {
    Widget shell, text;
};

// A realized scrolled text of rows x columns in the Arabic font, mapped
// and idle before any clock starts.
inline TextWindow MakeTextWindow(XtAppContext app, Display *dpy, const char *app_class, int rows,
                                 int columns, const char *program)
{
    Widget shell = XtVaAppCreateShell("bench", app_class, applicationShellWidgetClass, dpy, nullptr);
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNrows, rows), ++n;
    XtSetArg(args[n], XmNcolumns, columns), ++n;
    XtSetArg(args[n], XmNfontList, FontList(dpy, program)), ++n;
    Widget text = XmCreateScrolledText(shell, const_cast<char *>("text"), args, n);
    XtManageChild(text);
    XtRealizeWidget(shell);
    for (int i = 0; i < 20; ++i) {
        Show(shell);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    }
    return {shell, text};
}

// Starts a private Xvfb with the generated fonts (`font_dir`) on its font
// path; `display` receives its name.  The server's process id, or -1.
inline pid_t StartServer(const char *font_dir, std::string *display)
{
    const std::string fp = std::string(font_dir) + ":unscaled,/usr/share/fonts/X11/misc,built-ins";
    return zvtest::LaunchXvfb({"-screen", "0", "1280x1024x24", "-fp", fp}, -1, 30, display);
}

// The display of a measuring run, with shaping on in our build (the
// layer's default state); without a display the program stops.
inline Display *OpenMeasuringDisplay(XtAppContext *app, const char *program, const char *app_class)
{
    XtToolkitInitialize();
    *app = XtCreateApplicationContext();
    int argc = 0;
    Display *dpy = XtOpenDisplay(*app, nullptr, program, app_class, nullptr, 0, &argc, nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "%s: cannot open display %s\n", program,
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
        std::exit(2);
    }
#ifdef ZV_BENCH_OURS
    if (!(AraGetState() & ARA_FLAG_CONTEXT)) AraSetState(AraGetState() | ARA_FLAG_CONTEXT);
#endif
    return dpy;
}

// One program's figures: per RESULT line a key (a size or an item count)
// and the times.  `Times` reads a line with
// `static bool Parse(const char *line, long *key, Times *t)` (the line
// starts after "RESULT ") and keeps the better of two runs with
// `void KeepBest(const Times &t)`.
template <class Times>
using Results = std::vector<std::pair<long, Times>>;

// Runs `program --measure` and collects the RESULT lines it prints.
template <class Times>
bool RunChild(const char *program, Results<Times> *out)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        execl(program, program, "--measure", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, got);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    for (size_t at = 0; (at = text.find("RESULT ", at)) != std::string::npos; at += 7) {
        long key = 0;
        Times t;
        if (Times::Parse(text.c_str() + at + 7, &key, &t)) out->push_back({key, t});
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out->empty();
}

// Starts a private Xvfb, runs `self` and then `toolkit` against it `runs`
// times, alternating, and keeps the best time of each operation, which
// leaves out what other processes on the machine cost.  False (with a
// message naming `program`) when the server or a run fails.
template <class Times>
bool RunBoth(const char *program, const char *self, const char *toolkit, const char *font_dir,
             int runs, Results<Times> *ours, Results<Times> *theirs)
{
    std::string display;
    const pid_t server = StartServer(font_dir, &display);
    if (server <= 0) {
        std::fprintf(stderr, "%s: Xvfb did not start\n", program);
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    bool ok = true;
    for (int run = 0; ok && run < runs; ++run) {
        Results<Times> a, b;
        ok = RunChild(self, &a) && RunChild(toolkit, &b) && a.size() == b.size();
        if (!ok) break;
        if (run == 0) {
            *ours = a;
            *theirs = b;
            continue;
        }
        for (size_t i = 0; i < a.size() && i < ours->size(); ++i) {
            (*ours)[i].second.KeepBest(a[i].second);
            (*theirs)[i].second.KeepBest(b[i].second);
        }
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (!ok || ours->size() != theirs->size()) {
        std::fprintf(stderr, "%s: a measurement run failed\n", program);
        return false;
    }
    return true;
}

// A harness's entry: with `--measure` the process measures its own
// toolkit; otherwise our build drives both programs (`drive`, given the
// path of this program), and the toolkit's build only says how to run.
inline int Main(int argc, char **argv, const char *program, int (*measure)(),
                int (*drive)(const char *self))
{
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) return measure();
    if (drive != nullptr) return drive("/proc/self/exe");
    std::fprintf(stderr, "usage: %s --measure (run %s instead)\n", argv[0], program);
    return 2;
}

}  // namespace benchx

#endif
