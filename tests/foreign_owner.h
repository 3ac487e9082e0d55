// A selection owner in another process, for the paste tests: a raw Xlib
// client in a child that owns a selection, answers TARGETS with a list of
// its own, every other target with one reply (of a type of its own,
// whatever was asked, as xclip does), or never answers at all.  Each
// request it receives is reported on a pipe before it is answered, so
// that the test counts what a paste asked for.  A paste that waits for its
// answer (the clipboard's) can only be served from another process.
#ifndef ZARVEX_TESTS_FOREIGN_OWNER_H
#define ZARVEX_TESTS_FOREIGN_OWNER_H

#include "text_peer.h"

#include <fcntl.h>

#include <string>
#include <vector>

namespace texttest {

class ForeignOwner {
  public:
    struct Options {
        const char *selection = "CLIPBOARD";
        std::vector<std::string> offered;  // its TARGETS
        std::string reply_type;            // of every answer but TARGETS'
        std::string bytes;
        bool silent = false;  // answers nothing
    };
    // An owner of `selection` with `utf8` in UTF8_STRING, as xclip or xsel.
    static Options Utf8(const char *selection, const std::string &utf8) {
        Options o;
        o.selection = selection;
        o.offered = {"TARGETS", "UTF8_STRING"};
        o.reply_type = "UTF8_STRING";
        o.bytes = utf8;
        return o;
    }

    explicit ForeignOwner(const Options &o) {
        int report[2], control[2];
        if (pipe(report) != 0 || pipe(control) != 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            close(report[0]);
            close(control[1]);
            _exit(Serve(o, report[1], control[0]));
        }
        close(report[1]);
        close(control[0]);
        report_ = report[0];
        control_ = control[1];
        fcntl(report_, F_SETFL, O_NONBLOCK);
    }
    ~ForeignOwner() {
        if (control_ >= 0) close(control_);  // the child ends at the end of its input
        if (pid_ > 0) {
            int status = 0;
            if (!RunUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 5000)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        if (report_ >= 0) close(report_);
    }
    ForeignOwner(const ForeignOwner &) = delete;
    ForeignOwner &operator=(const ForeignOwner &) = delete;

    // Runs the toolkit until the child owns the selection.
    bool Ready() {
        return RunUntil([&] { return Read(), lines_.size() > 0 && lines_[0] == "ready"; });
    }
    // The targets asked of it so far, in order.
    std::vector<std::string> Requests() {
        Read();
        std::vector<std::string> asked;
        for (const std::string &line : lines_)
            if (line.compare(0, 4, "req ") == 0) asked.push_back(line.substr(4));
        return asked;
    }
    // How many times `target` was asked for.
    int Asked(const std::string &target) {
        int n = 0;
        for (const std::string &t : Requests()) n += t == target;
        return n;
    }

  private:
    void Read() {
        char buf[4096];
        ssize_t n;
        while ((n = read(report_, buf, sizeof buf)) > 0) partial_.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
    }

    static void Say(int fd, const std::string &line) {
        std::string l = line + "\n";
        ssize_t n = write(fd, l.data(), l.size());
        (void)n;
    }

    static int Serve(const Options &o, int report, int control) {
        RawClient owner;
        if (owner.dpy == nullptr) return 3;
        Atom selection = owner.A(o.selection);
        if (!owner.Own(selection)) return 4;
        Say(report, "ready");
        for (;;) {
            while (XPending(owner.dpy)) {
                XEvent e;
                XNextEvent(owner.dpy, &e);
                if (e.type != SelectionRequest) continue;
                XSelectionRequestEvent &r = e.xselectionrequest;
                char *name = XGetAtomName(owner.dpy, r.target);
                Say(report, std::string("req ") + (name ? name : "?"));
                if (name) XFree(name);
                if (o.silent) continue;
                if (r.target == owner.A("TARGETS")) {
                    std::vector<Atom> atoms;
                    for (const std::string &t : o.offered) atoms.push_back(owner.A(t.c_str()));
                    owner.Answer(r, XA_ATOM, 32, atoms.data(), static_cast<int>(atoms.size()));
                } else {
                    owner.Answer(r, owner.A(o.reply_type.c_str()), 8, o.bytes.data(), static_cast<int>(o.bytes.size()));
                }
            }
            struct pollfd fds[2] = {{ConnectionNumber(owner.dpy), POLLIN, 0}, {control, POLLIN, 0}};
            if (poll(fds, 2, 10000) <= 0) return 2;
            if (fds[1].revents) return 0;  // the test is done with it
        }
    }

    pid_t pid_ = -1;
    int report_ = -1, control_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

}  // namespace texttest

#endif
