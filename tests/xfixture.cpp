// The X test fixture: a private Xvfb per test executable and helpers on it.
#include "xfixture.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hang.h"
#include "xvfb_launch.h"

#ifndef ZV_FONT_DIR
#error "ZV_FONT_DIR must name the generated font directory"
#endif

namespace zvtest {
namespace {

enum class ServerState { NotTried, Absent, Failed, Running };

struct Server {
    ServerState state = ServerState::NotTried;
    pid_t pid = -1;
    pid_t owner = -1;  // the process that started it (not a forked child)
    std::string display;
    std::string error;
};

Server &server() {
    static Server s;
    return s;
}

Display *g_dpy = nullptr;
Display *g_listener = nullptr;  // counts bells, never used for anything else
int g_xkb_event = -1;
int g_bells = 0;
XtAppContext g_app = nullptr;
Widget g_top = nullptr;

bool FindOnPath(const char *prog) {
    const char *path = getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string full = dir + "/" + prog;
        if (access(full.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

void StopServer() {
    Server &s = server();
    // A forked child (a death test) that exits must not stop its parent's server.
    if (s.pid <= 0 || getpid() != s.owner) return;
    if (g_listener) {
        XCloseDisplay(g_listener);
        g_listener = nullptr;
    }
    kill(s.pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
            s.pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

// Starts Xvfb and waits for the display number it picked, as long as the
// test may run: a loaded machine may be slow to start it.
void StartServer(Server &s) {
    char logname[] = "/tmp/zvtest-xvfb-XXXXXX";
    int logfd = mkstemp(logname);
    if (logfd >= 0) unlink(logname);

    const std::string fontpath =
        std::string(ZV_FONT_DIR) + ":unscaled,/usr/share/fonts/X11/misc,built-ins";
    std::string display, why;
    const pid_t pid =
        LaunchXvfb({"-screen", "0", "1280x1024x24", "-fp", fontpath}, logfd, kTestSeconds, &display, &why);
    if (logfd >= 0) close(logfd);
    if (pid < 0) {
        s.state = ServerState::Failed;
        s.error = why;
        return;
    }
    s.pid = pid;
    s.owner = getpid();
    atexit(StopServer);
    s.display = display;
    setenv("DISPLAY", s.display.c_str(), 1);
    s.state = ServerState::Running;
}

bool Started() {
    Server &s = server();
    if (s.state == ServerState::NotTried) {
        if (!FindOnPath("Xvfb"))
            s.state = ServerState::Absent;
        else
            StartServer(s);
    }
    return s.state == ServerState::Running;
}

int g_trapped_error = 0;
int TrapError(Display *, XErrorEvent *e) {
    g_trapped_error = e->error_code;
    return 0;
}

// Server time now, read from a property change on a private window.
Time ServerTime(Display *dpy) {
    static std::map<Display *, Window> windows;
    Window &w = windows[dpy];
    if (!w) {
        XSetWindowAttributes a;
        a.event_mask = PropertyChangeMask;
        w = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, InputOnly,
                          CopyFromParent, CWEventMask, &a);
    }
    Atom prop = XInternAtom(dpy, "ZV_TEST_TIME", False);
    XChangeProperty(dpy, w, prop, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    struct Match {
        static Bool Is(Display *, XEvent *e, XPointer arg) {
            return e->type == PropertyNotify && e->xproperty.window == *reinterpret_cast<Window *>(arg);
        }
    };
    XIfEvent(dpy, &ev, Match::Is, reinterpret_cast<XPointer>(&w));
    return ev.xproperty.time;
}

// A keycode for a keysym the keyboard lacks: the highest keycode with no
// symbols gets it (248 on a fresh Xvfb).
KeyCode BindSpareKeycode(Display *dpy, KeySym keysym) {
    static std::map<std::pair<Display *, KeySym>, KeyCode> bound;
    auto it = bound.find({dpy, keysym});
    if (it != bound.end()) return it->second;
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(dpy, &min, &max);
    KeySym *map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(min), max - min + 1, &per);
    KeyCode code = 0;
    for (int k = max; k >= min && !code; --k) {
        bool empty = true;
        for (int j = 0; j < per; ++j)
            if (map[(k - min) * per + j] != NoSymbol) empty = false;
        bool taken = false;
        for (auto &b : bound)
            if (b.first.first == dpy && b.second == k) taken = true;
        if (empty && !taken) code = static_cast<KeyCode>(k);
    }
    XFree(map);
    if (!code) return 0;
    KeySym sym = keysym;
    XChangeKeyboardMapping(dpy, code, 1, &sym, 1);
    XSync(dpy, False);
    // Refresh the client-side keymaps now (Xlib's, and Xt's when the toolkit
    // runs on this connection) rather than when the notify is dispatched.
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xmapping.type = MappingNotify;
    ev.xmapping.display = dpy;
    ev.xmapping.request = MappingKeyboard;
    ev.xmapping.first_keycode = code;
    ev.xmapping.count = 1;
    if (g_app && dpy == g_dpy)
        XtDispatchEvent(&ev);
    else
        XRefreshKeyboardMapping(&ev.xmapping);
    bound[{dpy, keysym}] = code;
    return code;
}

void DrainBells() {
    if (!g_listener) return;
    XSync(g_listener, False);
    while (XPending(g_listener)) {
        XEvent ev;
        XNextEvent(g_listener, &ev);
        if (ev.type == g_xkb_event &&
            reinterpret_cast<XkbAnyEvent *>(&ev)->xkb_type == XkbBellNotify)
            ++g_bells;
    }
}

void OpenBellListener() {
    if (g_listener) return;
    int error, major = XkbMajorVersion, minor = XkbMinorVersion, reason;
    g_listener = XkbOpenDisplay(const_cast<char *>(DisplayName().c_str()), &g_xkb_event, &error,
                                &major, &minor, &reason);
    if (!g_listener) return;
    XkbSelectEvents(g_listener, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(g_listener, False);
}

}  // namespace

bool XAvailable() {
    Started();
    return server().state != ServerState::Absent;
}

bool XStarted() { return Started(); }

const std::string &XStartError() { return server().error; }

const std::string &DisplayName() {
    Started();
    return server().display;
}

Display *XDisplay() {
    if (!g_dpy && Started()) {
        // Under a heavily loaded machine the first connection to a server
        // that has just reported its number is sometimes refused: retry
        // for as long as the test may run before giving up.
        for (int attempt = 0; attempt < kTestSeconds * 10 && !g_dpy; ++attempt) {
            g_dpy = XOpenDisplay(server().display.c_str());
            if (!g_dpy) usleep(100 * 1000);
        }
        // Keys never repeat on the private server: on a busy machine a
        // test's press and release (or xdotool's steps of one chord) may lie
        // further apart than the repeat delay, and the repeated press would
        // be another keystroke (a second command, or a letter typed once
        // Alt is up).
        if (g_dpy) {
            XAutoRepeatOff(g_dpy);
            XSync(g_dpy, False);
        }
        // Listening from the start, so that bells rung before the first
        // count are counted too.
        OpenBellListener();
    }
    return g_dpy;
}

XtAppContext App() {
    if (g_app) return g_app;
    Display *dpy = XDisplay();
    if (!dpy) return nullptr;
    XtToolkitInitialize();
    g_app = XtCreateApplicationContext();
    // The toolkit shares the fixture's connection, so a test that draws
    // through the toolkit reads back on the same stream of requests.
    static char name[] = "zvtest";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    XtDisplayInitialize(g_app, dpy, "zvtest", "ZvTest", nullptr, 0, &argc, argv);
    // A transfer from another program is given up only at a hang: on a
    // loaded machine the other program may take longer than the default
    // five seconds to answer.  Tests of the time-out set their own.
    XtAppSetSelectionTimeout(g_app, static_cast<unsigned long>(kHangMs));
    return g_app;
}

Widget TopLevel() {
    if (g_top) return g_top;
    if (!App()) return nullptr;
    g_top = XtAppCreateShell("zvtest", "ZvTest", applicationShellWidgetClass, g_dpy, nullptr, 0);
    return g_top;
}

void ProcessPending() {
    XtAppContext app = App();
    if (!app) return;
    // Bounded, so that a timer that keeps re-arming cannot hang a test.
    for (int i = 0; i < 100000; ++i) {
        XSync(g_dpy, False);
        if (!XtAppPending(app)) return;
        XtAppProcessEvent(app, XtIMAll);
    }
}

XKeyEvent KeyEvent(Display *dpy, Window w, KeySym keysym, unsigned int state, int type) {
    static unsigned long serial = 0x10000;
    static Time last = 0;
    XKeyEvent ev;
    memset(&ev, 0, sizeof ev);
    KeyCode code = XKeysymToKeycode(dpy, keysym);
    if (!code) code = BindSpareKeycode(dpy, keysym);
    // Times are real server times, so that selections owned with them take.
    Time t = ServerTime(dpy);
    while (t <= last) {
        usleep(1000);
        t = ServerTime(dpy);
    }
    last = t;
    ev.type = type;
    ev.serial = ++serial;
    ev.send_event = False;
    ev.display = dpy;
    ev.window = w;
    ev.root = DefaultRootWindow(dpy);
    ev.subwindow = None;
    ev.time = t;
    ev.x = ev.y = 1;
    ev.x_root = ev.y_root = 1;
    ev.state = state;
    ev.keycode = code;
    ev.same_screen = True;
    return ev;
}

std::vector<uint32_t> Pixels(Display *dpy, Drawable d, int x, int y, unsigned int width,
                             unsigned int height) {
    std::vector<uint32_t> out;
    XSync(dpy, False);
    g_trapped_error = 0;
    XErrorHandler old = XSetErrorHandler(TrapError);
    XImage *img = XGetImage(dpy, d, x, y, width, height, AllPlanes, ZPixmap);
    XSync(dpy, False);
    XSetErrorHandler(old);
    if (!img || g_trapped_error) {
        ADD_FAILURE() << "XGetImage failed (X error " << g_trapped_error
                      << "): is the drawable viewable and the rectangle inside it?";
        if (img) XDestroyImage(img);
        return out;
    }
    out.reserve(static_cast<size_t>(width) * height);
    for (unsigned int j = 0; j < height; ++j)
        for (unsigned int i = 0; i < width; ++i) {
            unsigned long p = XGetPixel(img, static_cast<int>(i), static_cast<int>(j));
            if (img->depth == 1) p = p ? 0xFFFFFF : 0;
            out.push_back(static_cast<uint32_t>(p & 0xFFFFFF));
        }
    XDestroyImage(img);
    return out;
}

void ResetBells() {
    OpenBellListener();
    if (g_dpy) XSync(g_dpy, False);
    DrainBells();
    g_bells = 0;
}

int Bells() {
    OpenBellListener();
    // Everything sent on the shared connection reaches the server before
    // the listener's round trip, so its bells are in the listener's queue.
    if (g_dpy) XSync(g_dpy, False);
    DrainBells();
    return g_bells;
}

XmFontList FontList(const char *name)
{
    TopLevel();
    XmFontListEntry e = XmFontListEntryLoad(XDisplay(), const_cast<char *>(name), XmFONT_IS_FONT,
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    XmFontList list = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    return list;
}

}  // namespace zvtest
