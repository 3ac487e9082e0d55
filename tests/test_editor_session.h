// One run of the real editor under the private Xvfb, for end-to-end tests:
// started with chosen arguments and environment, driven with xdotool,
// observed through its files, window properties, standard streams and the
// editor's test hook (ZARVEX_TEST_DUMP: a ClientMessage "_ZARVEX_DUMP" to
// its shell makes it write its state to a file).
#ifndef ZARVEX_TESTS_TEST_EDITOR_SESSION_H
#define ZARVEX_TESTS_TEST_EDITOR_SESSION_H

#include "hang.h"
#include "xfixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/inotify.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zvtest {

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh directory for one test's files.
inline std::string TempDir()
{
    char templ[] = "/tmp/zvedit-XXXXXX";
    const char *d = mkdtemp(templ);
    return d ? d : "/tmp";
}

// Removes a directory made by TempDir with everything in it.
inline void RemoveTree(const std::string &dir)
{
    if (dir.rfind("/tmp/zvedit-", 0) != 0) return;
    nftw(
        dir.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// The editor's state as its test hook wrote it.
struct EditorState {
    std::map<std::string, std::string> fields;
    std::string text;
    bool valid = false;

    std::string operator[](const std::string &key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
    long Number(const std::string &key) const { return std::strtol((*this)[key].c_str(), nullptr, 10); }
    // Whether a name is in one of the comma-separated lists.
    bool Lists(const std::string &key, const std::string &name) const
    {
        std::string list = "," + (*this)[key] + ",";
        return list.find("," + name + ",") != std::string::npos;
    }
};

// The state from the hook's file: "key=value" lines, then "text=" and
// the text to the end.
inline EditorState ParseState(const std::string &all)
{
    EditorState st;
    const size_t text_at = all.find("\ntext=");
    if (text_at == std::string::npos) return st;
    st.text = all.substr(text_at + 6);
    std::istringstream lines(all.substr(0, text_at + 1));
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) st.fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    st.valid = true;
    return st;
}

inline std::string WindowName(Display *dpy, Window w)
{
    char *name = nullptr;
    std::string s;
    if (XFetchName(dpy, w, &name) && name) {
        s = name;
        XFree(name);
    }
    return s;
}

class EditorSession {
public:
    using Env = std::vector<std::pair<std::string, std::string>>;

    // `program`: another build of the editor (an installed one).
    explicit EditorSession(std::string program = ZV_ZARVEX_PATH) : program_(std::move(program)), dir_(TempDir()) {}
    // Another X server than the fixture's, with the test's connection to
    // it (set before Start; the static key helpers still use the
    // fixture's).
    void UseDisplay(const std::string &name, Display *dpy)
    {
        display_name_ = name;
        dpy_ = dpy;
    }
    // The files stay for a look when the test has failed.
    ~EditorSession()
    {
        Stop();
        if (!::testing::Test::HasFailure()) RemoveTree(dir_);
    }

    const std::string &Dir() const { return dir_; }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    // Starts the editor and waits for its main window.
    bool Start(const std::vector<std::string> &args, const Env &env = {})
    {
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            int out = open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            if (chdir(dir_.c_str()) != 0) _exit(126);
            setenv("DISPLAY", ServerName().c_str(), 1);
            setenv("ZARVEX_TEST_DUMP", Path("dump").c_str(), 1);
            // Stop's signal rescues unsaved changes: into this directory.
            setenv("TMPDIR", dir_.c_str(), 1);
            setenv("LC_ALL", "C", 1);
            unsetenv("ZARVEXOFFSET");
            for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            for (const std::string &k : unset_env) unsetenv(k.c_str());
            // The signals as a program started from a terminal has them,
            // whatever this process inherited (a shell ignores SIGINT and
            // SIGQUIT in a job it runs in the background), but those the
            // test ignores on purpose.
            for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(sig, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig : ignored_signals) signal(sig, SIG_IGN);
            // Another program on a loaded machine may take longer than
            // Xt's five seconds to answer a paste; a test's own -xrm wins.
            const std::string timeout = "*selectionTimeout: " + std::to_string(zvtest::kHangMs);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(program_.c_str()));
            argv.push_back(const_cast<char *>("-xrm"));
            argv.push_back(const_cast<char *>(timeout.c_str()));
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(program_.c_str(), argv.data());
            _exit(127);
        }
        // A big file under the sanitizers on a busy machine takes a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(zvtest::kHangSeconds);
        while (!shell_ && std::chrono::steady_clock::now() < deadline) {
            shell_ = FindWindow("ZARvex");
            if (!shell_) {
                if (Exited()) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        if (!shell_) return false;
        return Dump().valid;
    }

    Window Shell() const { return shell_; }
    pid_t Pid() const { return pid_; }

    // Signals the editor starts with ignored, as a parent of its may leave
    // them (set before Start).
    std::vector<int> ignored_signals;
    // Variables the editor starts without (set before Start).
    std::vector<std::string> unset_env;

    // A top-level window whose name begins with `prefix`.
    Window FindWindow(const std::string &prefix) const
    {
        Display *dpy = XDisplay();
        Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
        for (unsigned int i = 0; i < n && !found; ++i)
            if (WindowName(dpy, children[i]).compare(0, prefix.size(), prefix) == 0) found = children[i];
        if (children) XFree(children);
        return found;
    }

    // Waits until the window of the named dialog ("find dialog") is mapped.
    Window WaitDialog(const std::string &name, int ms = zvtest::kHangMs) const
    {
        Display *dpy = XDisplay();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Window w = FindWindow(name + "_popup")) {
                XWindowAttributes a;
                if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    // Gives the keyboard focus to a window of the editor (no window manager
    // does it here).  Once the server has it, keys sent afterwards go to
    // that window and reach the editor after its FocusIn.
    void Focus(Window w) const
    {
        Display *dpy = XDisplay();
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        XSync(dpy, False);
    }
    void FocusMain() const { Focus(shell_); }

    // xdotool on the private display; keys go to the focused window.
    static void Xdotool(const std::string &args)
    {
        std::string cmd = "DISPLAY='" + DisplayName() + "' xdotool " + args + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "xdotool " << args;
    }
    static void Keys(const std::string &keys) { Xdotool("key --delay 15 " + keys); }
    // A menu item through the menu bar: Alt held over the cascade's
    // mnemonic (xdotool's "alt+i" presses and releases Alt too close around
    // the key for the menu bar), then, once the editor says the pane is
    // posted and so holds the keyboard, `keys` inside it.  Sent at once, on
    // a busy machine they could reach the main window before the pane took
    // the keyboard.  No `keys`: a cascade without a pane (Help).
    void Menu(char cascade, const std::string &keys)
    {
        Xdotool(std::string("keydown alt key ") + cascade + " keyup alt");
        if (keys.empty()) return;
        const EditorState st = DumpUntil([](const EditorState &x) { return !x["posted_menus"].empty(); });
        EXPECT_NE(st["posted_menus"], "") << "no menu posted for " << cascade;
        Keys(keys);
    }
    static void Type(const std::string &text)
    {
        std::string quoted = "'";
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        Xdotool("type --delay 15 -- " + quoted + "'");
    }

    // A ClientMessage of `type` (format 32) to the editor's shell, as
    // another client (a window manager) sends it.
    void SendClientMessage(const char *type, long data0, long data1 = 0) const
    {
        Display *dpy = XDisplay();
        XEvent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.xclient.type = ClientMessage;
        ev.xclient.window = shell_;
        ev.xclient.message_type = XInternAtom(dpy, type, False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = data0;
        ev.xclient.data.l[1] = data1;
        XSendEvent(dpy, shell_, False, NoEventMask, &ev);
        XSync(dpy, False);
    }

    // Asks the editor for its state; the answer comes after every event
    // sent before the request (and after everything it drew before).  The
    // wait ends when the editor puts its answer in place, or at `ms`.
    EditorState Dump(int ms = zvtest::kHangMs)
    {
        if (!shell_ || Exited()) return {};
        const std::string path = Path("dump");
        unlink(path.c_str());
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch >= 0) inotify_add_watch(watch, dir_.c_str(), IN_MOVED_TO);
        // Numbered, so that a late answer to an earlier request is not
        // taken for this one.
        const long serial = ++serial_;
        SendClientMessage("_ZARVEX_DUMP", serial);
        const std::string want = "dump_serial=" + std::to_string(serial) + "\n";
        std::string all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            struct stat sb;
            if (stat(path.c_str(), &sb) == 0) {
                all = ReadFile(path);
                if (all.compare(0, want.size(), want) == 0) break;
                unlink(path.c_str());
                all.clear();
            }
            if (Exited() || std::chrono::steady_clock::now() > deadline) break;
            if (watch >= 0) {
                struct pollfd p = {watch, POLLIN, 0};
                if (poll(&p, 1, 200) > 0) {
                    char events[4096];
                    while (read(watch, events, sizeof events) > 0) {
                    }
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (watch >= 0) close(watch);
        return ParseState(all);
    }

    // Asks for the state until `pred` holds, or `ms` have passed.
    template <typename Pred>
    EditorState DumpUntil(Pred pred, int ms = zvtest::kHangMs)
    {
        EditorState st;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            st = Dump(ms);
            if (st.valid && pred(st)) return st;
            if (Exited() || std::chrono::steady_clock::now() > deadline) return st;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    bool Exited()
    {
        if (exited_) return true;
        if (pid_ <= 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        return exited_;
    }
    // Waits for the editor to end by itself; its exit status, or -2 when
    // it is still running after `ms`.
    int WaitExit(int ms = zvtest::kHangMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!Exited() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Exited() ? exit_code_ : -2;
    }
    // The signal that ended the editor (0: it exited, or still runs).
    int EndingSignal() const { return signal_; }
    void Stop()
    {
        if (pid_ > 0 && !Exited()) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            exited_ = true;
        }
    }
    std::string Stdout() const { return ReadFile(dir_ + "/stdout"); }
    std::string Stderr() const { return ReadFile(dir_ + "/stderr"); }

    // A text property of the main window (WM_NAME, WM_ICON_NAME).
    std::string Property(Atom prop) const
    {
        XTextProperty tp;
        std::string s;
        if (XGetTextProperty(XDisplay(), shell_, &tp, prop) && tp.value) {
            s.assign(reinterpret_cast<char *>(tp.value), tp.nitems);
            XFree(tp.value);
        }
        return s;
    }

private:
    std::string program_;
    std::string dir_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exit_code_ = -1;
    int signal_ = 0;
    Window shell_ = 0;
    std::string display_name_;
    Display *dpy_ = nullptr;
    std::string ServerName() const { return dpy_ ? display_name_ : DisplayName(); }
    Display *XDisplay() const { return dpy_ ? dpy_ : zvtest::XDisplay(); }
    long serial_ = 0;
};

}  // namespace zvtest

#endif
