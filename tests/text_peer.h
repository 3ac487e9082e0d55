// A raw Xlib client on the private server, for the transfer tests: it asks
// for selections, serves its own, and sends malformed requests, while the
// toolkit in this process keeps running.  Every wait is bounded and waits
// on the two connections, never on the clock alone.
#ifndef ZARVEX_TESTS_TEXT_PEER_H
#define ZARVEX_TESTS_TEXT_PEER_H

#include "hang.h"
#include "xfixture.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <functional>
#include <string>
#include <vector>

namespace texttest {

// Waits until either connection has something to read, at most `ms`.
inline void WaitForEither(Display *a, Display *b, int ms) {
    struct pollfd fds[2] = {{ConnectionNumber(a), POLLIN, 0}, {ConnectionNumber(b), POLLIN, 0}};
    if (XPending(a) || XPending(b)) return;
    poll(fds, 2, ms);
}

// Runs the toolkit until `done` holds; gives up `ms` milliseconds after it
// began (a deadline against a peer that never comes, counted on the clock:
// a loop that is woken early, by events or signals, must not use it up).
inline bool RunUntil(const std::function<bool()> &done, int ms = zvtest::kHangMs) {
    Display *dpy = zvtest::XDisplay();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        zvtest::ProcessPending();
        if (done()) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // What `done` waits for may come from another process, not told on
        // this connection: look again at least every 10 ms.
        struct pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
        if (!XPending(dpy)) poll(&fd, 1, static_cast<int>(std::min<long long>(left, 10)));
    }
}

// Runs the toolkit until a time-out of `ms` set now has fired: every
// time-out set before it to end sooner has fired too.  False only on a
// hang.
inline bool RunFor(unsigned long ms) {
    bool fired = false;
    XtAppAddTimeOut(
        zvtest::App(), ms, [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; }, &fired);
    return RunUntil([&] { return fired; });
}

// The toolkit's selection time-out, shortened while it lives.
class SelectionTimeout {
  public:
    explicit SelectionTimeout(unsigned long ms) : saved_(XtAppGetSelectionTimeout(zvtest::App())) {
        XtAppSetSelectionTimeout(zvtest::App(), ms);
    }
    ~SelectionTimeout() { XtAppSetSelectionTimeout(zvtest::App(), saved_); }
    SelectionTimeout(const SelectionTimeout &) = delete;
    SelectionTimeout &operator=(const SelectionTimeout &) = delete;

  private:
    unsigned long saved_;
};

struct RawClient {
    Display *dpy = nullptr;
    Window win = None;

    RawClient() {
        dpy = XOpenDisplay(zvtest::DisplayName().c_str());
        if (dpy == nullptr) return;
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(dpy, win, PropertyChangeMask);
        XSync(dpy, False);
    }
    ~RawClient() {
        if (dpy == nullptr) return;
        if (win != None) XDestroyWindow(dpy, win);
        XCloseDisplay(dpy);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    Atom A(const char *name) const { return XInternAtom(dpy, name, False); }

    Time ServerTime() {
        Atom prop = A("ZV_RAW_TIME");
        XChangeProperty(dpy, win, prop, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent ev;
        while (true) {
            XWindowEvent(dpy, win, PropertyChangeMask, &ev);
            if (ev.xproperty.atom == prop) return ev.xproperty.time;
        }
    }

    struct Reply {
        bool notified = false;   // a SelectionNotify came
        Atom property = None;    // None: refused
        Atom type = None;
        int format = 0;
        std::vector<long> items;  // format 32
        std::string bytes;        // format 8
    };

    // Serves requests for selections this client owns while it waits.
    std::function<void(XSelectionRequestEvent &)> serve;

    // Answers a request with `type`/`format` data, or refuses it.
    void Answer(XSelectionRequestEvent &r, Atom type, int format, const void *data, int n) {
        XEvent reply;
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = dpy;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (type != None) {
            Atom property = r.property != None ? r.property : r.target;
            XChangeProperty(dpy, r.requestor, property, type, format, PropModeReplace,
                            static_cast<const unsigned char *>(data), n);
            reply.xselection.property = property;
        }
        // Synced, not only flushed: once this returns the server has sent the
        // notice on, so the requestor's next round trip brings it in.
        XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
        XSync(dpy, False);
    }

    // Pumps both sides until a SelectionNotify for `target` arrives.
    bool WaitNotify(Atom target, XSelectionEvent *out, int ms = zvtest::kHangMs) {
        Display *tk = zvtest::XDisplay();
        for (int waited = 0; waited < ms; waited += 10) {
            zvtest::ProcessPending();
            while (XPending(dpy)) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == SelectionNotify && e.xselection.target == target) {
                    *out = e.xselection;
                    return true;
                }
                if (e.type == SelectionRequest && serve) serve(e.xselectionrequest);
            }
            WaitForEither(dpy, tk, 10);
        }
        return false;
    }

    // Pumps both sides, serving requests, until `done` holds.
    bool PumpUntil(const std::function<bool()> &done, int ms = zvtest::kHangMs) {
        Display *tk = zvtest::XDisplay();
        for (int waited = 0; waited < ms; waited += 10) {
            zvtest::ProcessPending();
            while (XPending(dpy)) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == SelectionRequest && serve) serve(e.xselectionrequest);
            }
            if (done()) return true;
            WaitForEither(dpy, tk, 10);
        }
        return done();
    }

    Reply Read(const XSelectionEvent &n) {
        Reply r;
        r.notified = true;
        r.property = n.property;
        if (n.property == None) return r;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(dpy, win, n.property, 0, 100000, True, AnyPropertyType, &r.type,
                           &r.format, &count, &after, &data);
        if (data) {
            if (r.format == 32)
                r.items.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
            else if (r.format == 8)
                r.bytes.assign(reinterpret_cast<char *>(data), count);
            XFree(data);
        }
        return r;
    }

    // Asks the owner of `selection` for `target`; the answer lands in
    // `property` on this client's window.
    Reply Convert(Atom selection, Atom target, Atom property = None) {
        if (property == None) property = A("ZV_RAW_REPLY");
        XConvertSelection(dpy, selection, target, property, win, ServerTime());
        XFlush(dpy);
        XSelectionEvent n;
        if (!WaitNotify(target, &n)) return Reply();
        return Read(n);
    }

    // Owns `selection`; requests for it are answered by `serve`.
    bool Own(Atom selection) {
        XSetSelectionOwner(dpy, selection, win, ServerTime());
        return XGetSelectionOwner(dpy, selection) == win;
    }
};

// Runs `body` in a child process with its own connection to the server,
// while this process keeps serving the toolkit; the child's exit code, or
// -1 when it did not end in time.
inline int InPeerProcess(const std::function<int()> &body, int ms = 15000) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    bool ended = RunUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: owns SECONDARY with `text` as STRING (and, given `utf8`,
// offers UTF8_STRING and STRING with that text in UTF8_STRING), asks the
// destination to insert it with the pair written in `pair_count` atoms of
// `pair`, and exits 0 when the destination took it, 1 when it refused, 2
// on time-out.
inline int InsertFromPeer(const std::string &text, const std::vector<long> &pair,
                          const std::string &utf8 = "") {
    RawClient peer;
    if (peer.dpy == nullptr) return 3;
    std::string value = text;
    peer.serve = [&](XSelectionRequestEvent &r) {
        if (r.target == XA_STRING) {
            peer.Answer(r, XA_STRING, 8, value.data(), static_cast<int>(value.size()));
        } else if (!utf8.empty() && r.target == peer.A("UTF8_STRING")) {
            peer.Answer(r, r.target, 8, utf8.data(), static_cast<int>(utf8.size()));
        } else if (!utf8.empty() && r.target == peer.A("TARGETS")) {
            Atom offered[] = {XA_STRING, peer.A("UTF8_STRING")};
            peer.Answer(r, XA_ATOM, 32, offered, 2);
        } else {
            peer.Answer(r, None, 0, nullptr, 0);
        }
    };
    if (!peer.Own(XA_SECONDARY)) return 4;
    Atom prop = peer.A("ZV_IS_PROP");
    XChangeProperty(peer.dpy, peer.win, prop, peer.A("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(pair.data()),
                    static_cast<int>(pair.size()));
    XConvertSelection(peer.dpy, peer.A("MOTIF_DESTINATION"), peer.A("INSERT_SELECTION"), prop,
                      peer.win, peer.ServerTime());
    XFlush(peer.dpy);
    for (int i = 0; i < 1000; ++i) {
        while (XPending(peer.dpy)) {
            XEvent e;
            XNextEvent(peer.dpy, &e);
            if (e.type == SelectionRequest) peer.serve(e.xselectionrequest);
            if (e.type == SelectionNotify) return e.xselection.property != None ? 0 : 1;
        }
        struct pollfd fd = {ConnectionNumber(peer.dpy), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return 2;
}

// A client of this process that owns SECONDARY with `text` (offered as
// STRING) and asks the holder of `selection` (MOTIF_DESTINATION or
// PRIMARY) to insert it, answering the holder's first request for it only
// after `meanwhile` ran: from inside the holder's wait, as the user's
// events run there.  Its connection is read by the toolkit's event loop.
// The holder's answer: 0 took it, 1 refused, 2 none came (in time); 3
// and 4 when the client could not start.
inline int InsertAnsweredLate(const char *selection, const std::string &text, const std::function<void()> &meanwhile) {
    RawClient peer;
    if (peer.dpy == nullptr) return 3;
    bool ran = false;
    int result = 2;
    peer.serve = [&](XSelectionRequestEvent &r) {
        if (r.selection != XA_SECONDARY) {
            peer.Answer(r, None, 0, nullptr, 0);
            return;
        }
        if (!ran) {
            ran = true;
            meanwhile();
        }
        if (r.target == peer.A("TARGETS")) {
            Atom offered[] = {XA_STRING};
            peer.Answer(r, XA_ATOM, 32, offered, 1);
        } else if (r.target == XA_STRING) {
            peer.Answer(r, XA_STRING, 8, text.data(), static_cast<int>(text.size()));
        } else {
            peer.Answer(r, None, 0, nullptr, 0);
        }
    };
    if (!peer.Own(XA_SECONDARY)) return 4;
    const Atom insert = peer.A("INSERT_SELECTION");
    std::function<void()> pump = [&] {
        while (XPending(peer.dpy)) {
            XEvent e;
            XNextEvent(peer.dpy, &e);
            if (e.type == SelectionRequest) peer.serve(e.xselectionrequest);
            if (e.type == SelectionNotify && e.xselection.target == insert)
                result = e.xselection.property != None ? 0 : 1;
        }
    };
    XtInputId input = XtAppAddInput(
        zvtest::App(), ConnectionNumber(peer.dpy), reinterpret_cast<XtPointer>(XtInputReadMask),
        [](XtPointer closure, int *, XtInputId *) { (*static_cast<std::function<void()> *>(closure))(); }, &pump);
    const long pair[2] = {static_cast<long>(XA_SECONDARY), static_cast<long>(XA_STRING)};
    Atom prop = peer.A("ZV_IS_PROP");
    XChangeProperty(peer.dpy, peer.win, prop, peer.A("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(pair), 2);
    XConvertSelection(peer.dpy, peer.A(selection), insert, prop, peer.win, peer.ServerTime());
    XFlush(peer.dpy);
    RunUntil([&] {
        pump();
        return result != 2;
    });
    XtRemoveInput(input);
    return result;
}

// Sends the destination's owner INSERT_SELECTION requests whose
// parameter property is malformed (one atom, format 8 or 16, a wrong type,
// missing) and expects each refused with the text left at `expected`.
inline void ExpectMalformedInsertSelectionsRefused(const std::function<std::string()> &value,
                                                   const std::string &expected) {
    RawClient peer;
    ASSERT_NE(peer.dpy, nullptr);
    Atom prop = peer.A("ZV_IS_PROP");
    std::vector<long> many(4, static_cast<long>(XA_STRING));
    many[0] = static_cast<long>(XA_SECONDARY);
    struct Case {
        const char *what;
        Atom type;
        int format;
        const void *data;
        int count;
    } cases[] = {
        {"one atom", peer.A("ATOM_PAIR"), 32, many.data(), 1},
        {"format 8", peer.A("ATOM_PAIR"), 8, "\x02\x00\x00\x00\x1f\x00\x00\x00", 8},
        {"format 16", peer.A("ATOM_PAIR"), 16, many.data(), 4},
        {"wrong type", XA_INTEGER, 32, many.data(), 2},
        {"no property", None, 0, nullptr, 0},
    };
    for (const Case &c : cases) {
        XDeleteProperty(peer.dpy, peer.win, prop);
        if (c.type != None)
            XChangeProperty(peer.dpy, peer.win, prop, c.type, c.format, PropModeReplace,
                            static_cast<const unsigned char *>(c.data), c.count);
        RawClient::Reply r =
            peer.Convert(peer.A("MOTIF_DESTINATION"), peer.A("INSERT_SELECTION"), prop);
        EXPECT_TRUE(r.notified) << c.what;
        EXPECT_EQ(r.property, static_cast<Atom>(None)) << c.what;
        EXPECT_EQ(value(), expected) << c.what;
    }
}

// A client asks the destination's owner to insert from a window that it
// destroys at once, and leaves.  The toolkit here is then run through
// round trips with the server until it has handled the request and the
// errors its answers met (no clock involved).
inline void InsertSelectionForAVanishedWindow() {
    {
        RawClient peer;
        ASSERT_NE(peer.dpy, nullptr);
        Window gone = XCreateSimpleWindow(peer.dpy, DefaultRootWindow(peer.dpy), 0, 0, 1, 1, 0, 0, 0);
        const long pair[2] = {static_cast<long>(XA_SECONDARY), static_cast<long>(XA_STRING)};
        Atom prop = peer.A("ZV_IS_PROP");
        XChangeProperty(peer.dpy, gone, prop, peer.A("ATOM_PAIR"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(pair), 2);
        XConvertSelection(peer.dpy, peer.A("MOTIF_DESTINATION"), peer.A("INSERT_SELECTION"), prop,
                          gone, peer.ServerTime());
        XDestroyWindow(peer.dpy, gone);
        XSync(peer.dpy, False);
    }
    for (int round = 0; round < 4; ++round) {
        XSync(zvtest::XDisplay(), False);
        zvtest::ProcessPending();
    }
}

// Replies of every text type, from an owner of PRIMARY that offers
// `offered` and answers the first request for text with `reply_type` and
// `bytes` (whatever was asked: xclip answers STRING with UTF8_STRING).
struct ReplyTypeCase {
    const char *what;
    std::vector<const char *> offered;
    const char *reply_type;
    std::string bytes;
    std::string inserted;     // what the widget takes in
    const char *asked;        // the target it asks for
};

inline std::vector<ReplyTypeCase> ReplyTypeCases() {
    const std::string salam_utf8 = "\u0627\u0644\u0633\u0644\u0627\u0645";
    const std::string salam = "\xc7\xe4\xd3\xe4\xc7\xe5";
    return {
        // Our own target, from another of our processes: every byte as it is.
        {"the exact target asked first", {"UTF8_STRING", "STRING", "COMPOUND_TEXT", "ISO8859-6.8X"}, "ISO8859-6.8X",
         "\xb0\xb9\xa1\x85" + salam, "\xb0\xb9\xa1\x85" + salam, "ISO8859-6.8X"},
        {"UTF8_STRING asked first", {"STRING", "UTF8_STRING", "COMPOUND_TEXT"}, "UTF8_STRING", salam_utf8, salam,
         "UTF8_STRING"},
        {"STRING answered as UTF8_STRING", {"STRING"}, "UTF8_STRING", "XYZ" + salam_utf8, "XYZ" + salam, "STRING"},
        {"STRING answered as COMPOUND_TEXT", {"STRING"}, "COMPOUND_TEXT", "\x1b-G" + salam, salam, "STRING"},
        {"unlabelled compound text is Latin-1", {"COMPOUND_TEXT"}, "COMPOUND_TEXT", "x\xe9", "x?", "COMPOUND_TEXT"},
        {"STRING byte for byte", {"STRING"}, "STRING", salam, salam, "STRING"},
        {"TEXT byte for byte", {"STRING"}, "TEXT", salam, salam, "STRING"},
        {"malformed UTF-8", {"UTF8_STRING"}, "UTF8_STRING", "a\xd8", "a?", "UTF8_STRING"},
        {"another type inserts nothing", {"STRING"}, "INTEGER", "1234", "", "STRING"},
    };
}

// Runs each case: `paste` asks for PRIMARY into a widget holding "ab"
// with the cursor at 1 (made anew by `reset`, which answers the widget);
// the text must become "a", the inserted text, "b", and a reply that
// brings nothing reports no change.
inline void ExpectRepliesTakenByTheirType(const std::function<Widget()> &reset, const std::function<void()> &paste,
                                          const std::function<std::string()> &value) {
    for (const ReplyTypeCase &c : ReplyTypeCases()) {
        SCOPED_TRACE(c.what);
        int changes = 0;
        XtAddCallback(
            reset(), XmNvalueChangedCallback, [](Widget, XtPointer count, XtPointer) { ++*static_cast<int *>(count); },
            &changes);
        RawClient peer;
        ASSERT_NE(peer.dpy, nullptr);
        std::string asked;
        bool answered = false;
        peer.serve = [&](XSelectionRequestEvent &r) {
            if (r.target == peer.A("TARGETS")) {
                std::vector<Atom> t;
                for (const char *name : c.offered) t.push_back(peer.A(name));
                peer.Answer(r, XA_ATOM, 32, t.data(), static_cast<int>(t.size()));
                return;
            }
            char *name = XGetAtomName(peer.dpy, r.target);
            if (asked.empty() && name) asked = name;
            if (name) XFree(name);
            peer.Answer(r, peer.A(c.reply_type), 8, c.bytes.data(), static_cast<int>(c.bytes.size()));
            answered = true;
        };
        ASSERT_TRUE(peer.Own(XA_PRIMARY));
        paste();
        ASSERT_TRUE(peer.PumpUntil([&] { return answered; }));
        // The answer is in the server: two round trips bring it in.
        for (int i = 0; i < 2; ++i) {
            XSync(zvtest::XDisplay(), False);
            zvtest::ProcessPending();
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(value(), "a" + c.inserted + "b");
        if (c.inserted.empty()) EXPECT_EQ(changes, 0);
        else EXPECT_GT(changes, 0);
    }
}

// The names of atoms, for messages and comparisons.
inline std::vector<std::string> Names(Display *dpy, const std::vector<long> &atoms) {
    std::vector<std::string> out;
    for (long a : atoms) {
        char *n = XGetAtomName(dpy, static_cast<Atom>(a));
        out.push_back(n ? n : "?");
        if (n) XFree(n);
    }
    return out;
}

}  // namespace texttest

#endif
