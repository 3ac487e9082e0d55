// Endings the user did not choose: the window manager's close, a signal
// that ends the process, the display connection lost.  None of them may
// lose unsaved changes: the close asks as File > Exit does; the others
// first write the text to a rescue copy, say where it is, and then end as
// they would have (the same signal, or status 1 as Xlib gives).
#include "editor.h"

#include <Xm/Protocols.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// The signals by which a user or the system asks the editor to end.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kEndingSignalCount = static_cast<int>(std::size(kEndingSignals));

// The handler only writes the signal's number into this pipe; the event
// loop, or a loop nested in it, reads it and does the work.  A pipe stays
// readable until it is read, so a signal that comes just before the loop
// waits still wakes it.
int signal_pipe[2] = {-1, -1};
// The signals handled here: one started ignored stays ignored (nohup, a
// job in the background of a shell).
volatile sig_atomic_t handled[kEndingSignalCount] = {};
pid_t editor_pid = 0;
XIOErrorHandler xlib_io_error = nullptr;

bool has_unsaved_text() { return document_loaded() && !text_saved; }

// The rescue copy, and where it is on standard error.
void rescue_and_report() noexcept
{
    std::string path;
    try {
        path = rescue_unsaved_document();
    } catch (...) {
        path.clear();
    }
    if (path.empty())
        std::fputs("zarvex: the unsaved changes could not be saved anywhere\n", stderr);
    else
        std::fprintf(stderr, "zarvex: the unsaved changes are saved in %s\n", path.c_str());
    std::fflush(stderr);
}

// Safe in a signal handler.
void take_default(int sig)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
}

extern "C" void note_signal(int sig)
{
    const int saved_errno = errno;
    // From the first signal on, another one ends the process at once:
    // while the rescue copy is written, or when the loop never gets to it.
    for (int i = 0; i < kEndingSignalCount; ++i)
        if (handled[i]) take_default(kEndingSignals[i]);
    if (getpid() != editor_pid) {
        // A child between fork and exec: it ends as it would have, once
        // this handler returns; the editor's pipe is not its to write.
        raise(sig);
    } else {
        const unsigned char number = static_cast<unsigned char>(sig);
        if (write(signal_pipe[1], &number, 1) < 0) {
            // Full: a signal is noted already.
        }
    }
    errno = saved_errno;
}

// In the event loop: the signal noted, the handlers already the default.
void end_on_signal(XtPointer, int *fd, XtInputId *)
{
    unsigned char number = 0;
    if (read(*fd, &number, 1) != 1) return;
    const int sig = number;
    if (has_unsaved_text()) {
        test_hold_before_rescue();
        rescue_and_report();
    }
    take_default(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void watch_signals()
{
    if (pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("zarvex: no pipe for signals, unsaved changes are not kept at a signal");
        return;
    }
    editor_pid = getpid();
    XtAppAddInput(XtWidgetToApplicationContext(top_level_shell), signal_pipe[0],
                  reinterpret_cast<XtPointer>(XtInputReadMask), end_on_signal, nullptr);
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    // Restarted: a save under way must not fail for a signal noted.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : kEndingSignals) sigaddset(&sa.sa_mask, sig);
    for (int i = 0; i < kEndingSignalCount; ++i) {
        struct sigaction old {};
        if (sigaction(kEndingSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        handled[i] = 1;
        sigaction(kEndingSignals[i], &sa, nullptr);
    }
}

// Xlib calls this once the connection is gone; it must make no request and
// must not return.  The text is read from the widget's memory.
extern "C" int display_lost(Display *dpy)
{
    // Once only: what runs at exit may reach the dead display again.
    static bool ending = false;
    if (ending) _exit(1);
    ending = true;
    if (has_unsaved_text()) rescue_and_report();
    // Xlib's own handler says what happened and ends with status 1.
    if (xlib_io_error) xlib_io_error(dpy);
    std::exit(1);
}

// The window manager's close: exactly File > Exit.
void close_from_window_manager(Widget w, XtPointer, XtPointer)
{
    menu_callback(w, reinterpret_cast<XtPointer>(static_cast<intptr_t>(CMD_EXIT)), nullptr);
}

}  // namespace

void guard_unchosen_endings()
{
    Display *dpy = XtDisplay(top_level_shell);
    // The shell would destroy itself, and the editor end, without asking.
    XtVaSetValues(top_level_shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(top_level_shell, XInternAtom(dpy, "WM_DELETE_WINDOW", False), close_from_window_manager,
                            nullptr);
    xlib_io_error = XSetIOErrorHandler(display_lost);
    watch_signals();
}
