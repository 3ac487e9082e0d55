// A selection owner in another process, for the paste tests: a raw Xlib
// client in a child that owns a selection, answers TARGETS with a list of
// its own, every other target with one reply (of a type of its own,
// whatever was asked, as xclip does), or never answers at all.  The reply
// may come in pieces (INCR) after announcing a size of its choosing, or
// none (xclip's INCR is empty), and the pieces may never come, or come
// one for each tick of the test (a trickle the test paces).  Each
// request it receives is reported on a pipe before it is answered, so
// that the test counts what a paste asked for.  A paste that waits for its
// answer (the clipboard's) can only be served from another process.
#ifndef ZARVEX_TESTS_FOREIGN_OWNER_H
#define ZARVEX_TESTS_FOREIGN_OWNER_H

#include "text_peer.h"

#include <fcntl.h>

#include <cstdint>
#include <cstring>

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
        int format = 8;       // of the text's replies and pieces (8, 16 or 32)
        // In pieces: INCR announcing `announced` bytes (an empty INCR
        // without `announces`), then `bytes` in pieces of `piece` bytes as
        // the requestor deletes each, unless `pieces` is false.
        bool incremental = false, announces = true, pieces = true;
        // DELETE and a drop's end (XmTRANSFER_SUCCESS or _FAILURE) in
        // pieces too; else answered as done (type NULL).
        bool ends_in_pieces = false;
        unsigned long announced = 0;
        size_t piece = 4096;
        // Each piece, the empty last one too, waits for a Tick().
        bool ticked = false;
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
    // Lets one more piece go (Options::ticked).
    void Tick() {
        ssize_t n = write(control_, "t", 1);
        (void)n;
    }
    // The pieces sent so far, the empty last one included.
    int Pieces() {
        Read();
        int n = 0;
        for (const std::string &line : lines_) n += line == "piece";
        return n;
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

    // `n` bytes of the text as items of `format` bits, for XChangeProperty:
    // 16 and 32 carry them two or four to an item (what a wrong format
    // looks like).  The number of items; `longs` holds those of 32 bits.
    static int Items(int format, const char *bytes, size_t n, std::vector<long> *longs, const void **data) {
        *data = bytes;
        if (format == 16) return static_cast<int>(n / 2);
        if (format != 32) return static_cast<int>(n);
        for (size_t i = 0; i + 4 <= n; i += 4) {
            uint32_t item;
            std::memcpy(&item, bytes + i, 4);
            longs->push_back(static_cast<long>(item));
        }
        *data = longs->data();
        return static_cast<int>(longs->size());
    }

    // A reply in pieces under way: where it goes and how far it came.
    struct Outgoing {
        Window requestor;
        Atom property;
        size_t sent = 0;
        bool deleted = false;  // the last piece was taken: the next waits for a tick
    };

    // The next piece of `out` after the requestor deleted the last (the
    // empty piece last); false once that was sent.
    static bool SendPiece(RawClient &owner, const Options &o, Outgoing &out, int report) {
        const size_t n = std::min(o.piece, o.bytes.size() - out.sent);
        std::vector<long> longs;
        const void *data = nullptr;
        const int items = Items(o.format, o.bytes.data() + out.sent, n, &longs, &data);
        XChangeProperty(owner.dpy, out.requestor, out.property, owner.A(o.reply_type.c_str()), o.format, PropModeReplace,
                        static_cast<const unsigned char *>(data), items);
        XFlush(owner.dpy);
        Say(report, "piece");
        const bool more = n > 0;
        out.sent += n;
        return more;
    }

    static void AnswerInPieces(RawClient &owner, const Options &o, XSelectionRequestEvent &r,
                               std::vector<Outgoing> *outgoing) {
        XSelectInput(owner.dpy, r.requestor, PropertyChangeMask);
        const long size = static_cast<long>(o.announced);
        owner.Answer(r, owner.A("INCR"), 32, &size, o.announces ? 1 : 0);
        outgoing->push_back({r.requestor, r.property != None ? r.property : r.target});
    }

    static int Serve(const Options &o, int report, int control) {
        RawClient owner;
        if (owner.dpy == nullptr) return 3;
        Atom selection = owner.A(o.selection);
        if (!owner.Own(selection)) return 4;
        Say(report, "ready");
        std::vector<Outgoing> outgoing;
        int ticks = 0;  // let go and not yet used
        // Sends the pieces whose turn came.
        auto send_due = [&] {
            for (size_t i = 0; i < outgoing.size();) {
                Outgoing &out = outgoing[i];
                if (!out.deleted || (o.ticked && ticks == 0)) {
                    ++i;
                    continue;
                }
                if (o.ticked) --ticks;
                out.deleted = false;
                if (!o.pieces || !SendPiece(owner, o, out, report))
                    outgoing.erase(outgoing.begin() + static_cast<long>(i));
                else
                    ++i;
            }
        };
        for (;;) {
            while (XPending(owner.dpy)) {
                XEvent e;
                XNextEvent(owner.dpy, &e);
                if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
                    for (Outgoing &out : outgoing)
                        if (e.xproperty.window == out.requestor && e.xproperty.atom == out.property) out.deleted = true;
                    send_due();
                    continue;
                }
                if (e.type != SelectionRequest) continue;
                XSelectionRequestEvent &r = e.xselectionrequest;
                char *name = XGetAtomName(owner.dpy, r.target);
                const std::string target = name ? name : "?";
                if (name) XFree(name);
                Say(report, "req " + target);
                if (o.silent) continue;
                if (r.target == owner.A("TARGETS")) {
                    std::vector<Atom> atoms;
                    for (const std::string &t : o.offered) atoms.push_back(owner.A(t.c_str()));
                    owner.Answer(r, XA_ATOM, 32, atoms.data(), static_cast<int>(atoms.size()));
                } else if (o.incremental && !o.ends_in_pieces &&
                           (target == "DELETE" || target.compare(0, 11, "XmTRANSFER_") == 0)) {
                    owner.Answer(r, owner.A("NULL"), 8, "", 0);
                } else if (o.incremental) {
                    AnswerInPieces(owner, o, r, &outgoing);
                } else {
                    std::vector<long> longs;
                    const void *data = nullptr;
                    const int items = Items(o.format, o.bytes.data(), o.bytes.size(), &longs, &data);
                    owner.Answer(r, owner.A(o.reply_type.c_str()), o.format, data, items);
                }
            }
            struct pollfd fds[2] = {{ConnectionNumber(owner.dpy), POLLIN, 0}, {control, POLLIN, 0}};
            if (poll(fds, 2, zvtest::kHangMs) <= 0) return 2;  // the test hung
            if (fds[1].revents) {
                char tick;
                if (read(control, &tick, 1) != 1) return 0;  // the test is done with it
                ++ticks;
                send_due();
            }
        }
    }

    pid_t pid_ = -1;
    int report_ = -1, control_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

}  // namespace texttest

#endif
