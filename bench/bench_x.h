// Shared by the benchmarks that run the toolkit: a private Xvfb with the
// generated Arabic fonts, a scrolled text in the Arabic font, and timing.
#ifndef ZARVEX_BENCH_BENCH_X_H
#define ZARVEX_BENCH_BENCH_X_H

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        const std::string fp = std::string(font_dir) + ":unscaled,/usr/share/fonts/X11/misc,built-ins";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1280x1024x24", "-fp", fp.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {0};
    const ssize_t got = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (got <= 0) return -1;
    *display = ":" + std::string(buf, std::strcspn(buf, "\n"));
    return pid;
}

}  // namespace benchx

#endif
