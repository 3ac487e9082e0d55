// Endings the user did not choose: the window manager's close, a signal
// that ends the process, the display connection lost, an X error.  None of
// them may lose unsaved changes: the close asks as File > Exit does; the
// others first write the text to a rescue copy, say where it is, and then
// end as they would have (the first signal, or status 1 as Xlib gives).
#include "editor.h"

#include <Xm/Protocols.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The signals by which a user or the system asks the editor to end.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The first ending signal's handler writes its number into this pipe; the
// event loop, or a loop nested in it, reads it and does the work.  A pipe
// stays readable until it is read, so a signal that comes just before the
// loop waits still wakes it.
int signal_pipe[2] = {-1, -1};
pid_t editor_pid = 0;
XIOErrorHandler xlib_io_error = nullptr;
XErrorHandler earlier_x_error = nullptr;

// The ending a signal began: the first signal, whose status the process
// ends with (those after it are only noted: a session sends TERM and HUP
// together at logout), and the pieces of the rescue copy read so far.
volatile sig_atomic_t first_signal = 0;
volatile sig_atomic_t rescue_pieces = 0;
volatile sig_atomic_t pieces_at_last_look = 0;
// The bound on an ending that stands still: when this long passes from
// the first signal with the rescue copy not begun, or afterwards with no
// piece of it read, the process ends by the first signal all the same.
constexpr unsigned kStillSeconds = 10;

// Once only: what the ending runs may reach the same ending again (an X
// error from what runs at exit, the dead display).
bool ending = false;

bool has_unsaved_text() { return document_loaded() && !text_saved; }

// The rescue copy, and where it is on standard error.
void rescue_and_report() noexcept
{
    std::string path;
    try {
        path = rescue_unsaved_document(&rescue_pieces);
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

// Ends the process by `sig`, as if it had not been handled.  Safe in a
// signal handler.
[[noreturn]] void end_by(int sig)
{
    take_default(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

extern "C" void ending_stands_still(int)
{
    const int saved_errno = errno;
    if (rescue_pieces != pieces_at_last_look) {
        pieces_at_last_look = rescue_pieces;
        alarm(kStillSeconds);
        errno = saved_errno;
        return;
    }
    end_by(first_signal);
}

extern "C" void note_signal(int sig)
{
    const int saved_errno = errno;
    if (getpid() != editor_pid) {
        // A child between fork and exec: it ends as it would have, once
        // this handler returns; the editor's pipe is not its to write.
        take_default(sig);
        raise(sig);
    } else if (first_signal == 0) {
        first_signal = sig;
        pieces_at_last_look = rescue_pieces;
        struct sigaction sa {};
        sa.sa_handler = ending_stands_still;
        sa.sa_flags = SA_RESTART;
        sigfillset(&sa.sa_mask);
        sigaction(SIGALRM, &sa, nullptr);
        alarm(kStillSeconds);
        const unsigned char number = static_cast<unsigned char>(sig);
        if (write(signal_pipe[1], &number, 1) < 0) {
            // Cannot be full: only the first signal writes.
        }
    }
    errno = saved_errno;
}

// In the event loop: the first signal noted.
void end_on_signal(XtPointer, int *fd, XtInputId *)
{
    unsigned char number = 0;
    if (read(*fd, &number, 1) != 1) return;
    const int sig = first_signal != 0 ? first_signal : number;
    if (has_unsaved_text() && !ending) {
        ending = true;
        test_hold_before_rescue();
        rescue_and_report();
    }
    end_by(sig);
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
    for (int sig : kEndingSignals) {
        // One started ignored stays ignored (nohup, a job in the
        // background of a shell).
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

// Xlib calls this once the connection is gone; it must make no request and
// must not return.  The text is read from the widget's memory.
extern "C" int display_lost(Display *dpy)
{
    if (ending) _exit(1);
    ending = true;
    if (has_unsaved_text()) rescue_and_report();
    // Xlib's own handler says what happened and ends with status 1.
    if (xlib_io_error) xlib_io_error(dpy);
    std::exit(1);
}

// An X error of the editor's own requests (those made for other clients
// never reach here): its window destroyed by another client, say.  Xlib's
// default handler would end the process at once; the rescue copy comes
// first, then that handler says what failed and ends with status 1.  It
// may make no request either.
extern "C" int x_error_ends(Display *dpy, XErrorEvent *error)
{
    if (ending) _exit(1);
    ending = true;
    if (has_unsaved_text()) rescue_and_report();
    if (earlier_x_error) earlier_x_error(dpy, error);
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
    earlier_x_error = XSetErrorHandler(x_error_ends);
    watch_signals();
}
