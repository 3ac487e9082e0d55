// A hostile client on the private server: it asks the owner of a
// selection for what no owner can serve (atoms, properties and windows
// that do not exist or are gone, malformed MULTIPLE and INSERT_SELECTION
// parameters, forged requests), one at a time or in a burst, and then
// checks that the owner still answers a plain request.  The owner may be
// a widget of this process or another program.
#ifndef ZARVEX_TESTS_HOSTILE_PEER_H
#define ZARVEX_TESTS_HOSTILE_PEER_H

#include "text_peer.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace hostile {

using texttest::RawClient;

// No atom has this number: a server gives atoms out from 1 upwards.
constexpr Atom kNoSuchAtom = 0x1FFFFFF0;
// No window has this id: no client of the private server gets its base.
constexpr Window kNoSuchWindow = 0x1FFFFFF0;

// What the requestor hears back.
enum class Heard {
    kRefusal,  // a SelectionNotify naming no property
    kNothing,  // nothing: the requestor is gone or was never there
    kAnything, // a forged request: the answer, if any, goes elsewhere
    kPairsRefused,  // MULTIPLE answered, every pair's target turned None
};

struct HostileRequest {
    const char *what;
    Heard heard;
    // Sends the request for `selection`, owned by `owner`, without waiting.
    // `slot` names the properties the request uses: each kind its own, so
    // that a burst does not mix them.
    void (*send)(RawClient &peer, Atom selection, Window owner, const std::string &slot);
};

inline void SetAtoms(RawClient &peer, Window w, Atom property, const std::vector<long> &atoms,
                     const char *type = "ATOM_PAIR") {
    XChangeProperty(peer.dpy, w, property, peer.A(type), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(atoms.data()), static_cast<int>(atoms.size()));
}

inline void Ask(RawClient &peer, Atom selection, const char *target, Atom property, Window requestor = None) {
    XConvertSelection(peer.dpy, selection, peer.A(target), property, requestor ? requestor : peer.win,
                      CurrentTime);
}

// A request the server never saw: sent straight to the owner's window.
inline void Forge(RawClient &peer, Window owner, Atom selection, Atom target, Atom property, Window requestor) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xselectionrequest.type = SelectionRequest;
    e.xselectionrequest.owner = owner;
    e.xselectionrequest.requestor = requestor;
    e.xselectionrequest.selection = selection;
    e.xselectionrequest.target = target;
    e.xselectionrequest.property = property;
    e.xselectionrequest.time = CurrentTime;
    XSendEvent(peer.dpy, owner, False, NoEventMask, &e);
}

// A request from a window destroyed right after asking.
inline void AskAndVanish(RawClient &peer, Atom selection, const char *target, Atom property,
                         const std::vector<long> &atoms) {
    Window gone = XCreateSimpleWindow(peer.dpy, DefaultRootWindow(peer.dpy), 0, 0, 1, 1, 0, 0, 0);
    if (!atoms.empty()) SetAtoms(peer, gone, property, atoms);
    Ask(peer, selection, target, property, gone);
    XDestroyWindow(peer.dpy, gone);
}

inline Atom Slot(RawClient &peer, const std::string &slot, const char *suffix = "") {
    return peer.A(("ZV_BAD_" + slot + suffix).c_str());
}

inline const std::vector<HostileRequest> &HostileRequests() {
    static const std::vector<HostileRequest> cases = {
        {"INSERT_SELECTION from a selection that does not exist", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {static_cast<long>(kNoSuchAtom), XA_STRING});
             Ask(p, s, "INSERT_SELECTION", Slot(p, slot));
         }},
        {"INSERT_SELECTION of a target that does not exist", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {static_cast<long>(p.A("ZV_NOBODYS")), static_cast<long>(kNoSuchAtom)});
             Ask(p, s, "INSERT_SELECTION", Slot(p, slot));
         }},
        {"INSERT_SELECTION naming None twice", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {None, None});
             Ask(p, s, "INSERT_SELECTION", Slot(p, slot));
         }},
        {"MULTIPLE into the property None", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &) { Ask(p, s, "MULTIPLE", None); }},
        {"MULTIPLE from a property that is not there", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             XDeleteProperty(p.dpy, p.win, Slot(p, slot));
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"MULTIPLE with an odd number of atoms", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {XA_STRING, static_cast<long>(Slot(p, slot, "_1")),
                                                static_cast<long>(p.A("TARGETS"))});
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"MULTIPLE naming None as a property", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {XA_STRING, None});
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"MULTIPLE naming a property that does not exist", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {XA_STRING, static_cast<long>(kNoSuchAtom)});
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"MULTIPLE naming a target that does not exist", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {static_cast<long>(kNoSuchAtom), static_cast<long>(Slot(p, slot, "_1"))});
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"MULTIPLE naming None as a target", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot), {None, static_cast<long>(Slot(p, slot, "_1"))});
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"MULTIPLE whose pairs are bytes", Heard::kRefusal,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             XChangeProperty(p.dpy, p.win, Slot(p, slot), p.A("ATOM_PAIR"), 8, PropModeReplace,
                             reinterpret_cast<const unsigned char *>("\x1f\0\0\0\x1f\0\0\0"), 8);
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"MULTIPLE asking INSERT_SELECTION from a selection that does not exist", Heard::kPairsRefused,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             SetAtoms(p, p.win, Slot(p, slot, "_1"), {static_cast<long>(kNoSuchAtom), XA_STRING});
             SetAtoms(p, p.win, Slot(p, slot),
                      {static_cast<long>(p.A("INSERT_SELECTION")), static_cast<long>(Slot(p, slot, "_1"))});
             Ask(p, s, "MULTIPLE", Slot(p, slot));
         }},
        {"STRING for a window that is gone", Heard::kNothing,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             AskAndVanish(p, s, "STRING", Slot(p, slot), {});
         }},
        {"MULTIPLE for a window that is gone", Heard::kNothing,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             AskAndVanish(p, s, "MULTIPLE", Slot(p, slot),
                          {XA_STRING, static_cast<long>(Slot(p, slot, "_1")), static_cast<long>(p.A("TARGETS")),
                           static_cast<long>(Slot(p, slot, "_2"))});
         }},
        {"INSERT_SELECTION for a window that is gone", Heard::kNothing,
         [](RawClient &p, Atom s, Window, const std::string &slot) {
             AskAndVanish(p, s, "INSERT_SELECTION", Slot(p, slot), {XA_SECONDARY, XA_STRING});
         }},
        {"a forged request into a property that does not exist", Heard::kRefusal,
         [](RawClient &p, Atom s, Window owner, const std::string &) {
             Forge(p, owner, s, XA_STRING, kNoSuchAtom, p.win);
         }},
        {"a forged request from a window that does not exist", Heard::kAnything,
         [](RawClient &p, Atom s, Window owner, const std::string &slot) {
             Forge(p, owner, s, XA_STRING, Slot(p, slot), kNoSuchWindow);
         }},
        {"a forged request for a target that does not exist", Heard::kAnything,
         [](RawClient &p, Atom s, Window owner, const std::string &) {
             Forge(p, owner, s, kNoSuchAtom, kNoSuchAtom, kNoSuchWindow);
         }},
        {"a forged MULTIPLE from a window that does not exist", Heard::kAnything,
         [](RawClient &p, Atom s, Window owner, const std::string &slot) {
             Forge(p, owner, s, p.A("MULTIPLE"), Slot(p, slot), kNoSuchWindow);
         }},
        {"a forged INSERT_SELECTION from a window that does not exist", Heard::kAnything,
         [](RawClient &p, Atom s, Window owner, const std::string &slot) {
             Forge(p, owner, s, p.A("INSERT_SELECTION"), Slot(p, slot), kNoSuchWindow);
         }},
    };
    return cases;
}

// What the requestor heard, collected up to the answer to a plain TARGETS
// request sent after the bad ones (which the owner serves after them).
struct Hearing {
    bool answered = false;  // the plain request was answered with a property
    std::vector<XSelectionEvent> before;
    int Refusals() const {
        int n = 0;
        for (const XSelectionEvent &e : before) n += e.property == None;
        return n;
    }
    // Takes in what has come to the peer so far (the toolkit not run).
    bool Listen(RawClient &peer) {
        const Atom marker = peer.A("ZV_PLAIN");
        while (XPending(peer.dpy)) {
            XEvent e;
            XNextEvent(peer.dpy, &e);
            if (e.type != SelectionNotify) continue;
            if (e.xselection.target == peer.A("TARGETS") && e.xselection.property == marker)
                answered = true;
            else if (!answered)
                before.push_back(e.xselection);
        }
        return answered;
    }
};

// The plain request, after everything sent before.
inline void AskPlain(RawClient &peer, Atom selection) {
    XDeleteProperty(peer.dpy, peer.win, peer.A("ZV_PLAIN"));
    Ask(peer, selection, "TARGETS", peer.A("ZV_PLAIN"));
    XFlush(peer.dpy);
}

// Runs this process's toolkit until the plain request's answer came, at
// most `ms`.
inline void ListenUntilAnswered(RawClient &peer, Hearing *h, int ms = 20000) {
    Display *tk = zvtest::XDisplay();
    for (int waited = 0; waited < ms; waited += 10) {
        zvtest::ProcessPending();
        if (h->Listen(peer)) return;
        texttest::WaitForEither(peer.dpy, tk, 10);
    }
}

// Sends `count` bad requests, cycling through the kinds (the peer reads
// its answers as it goes), then the plain request.
inline void SendBurst(RawClient &peer, Atom selection, Window owner, int count, Hearing *h) {
    const std::vector<HostileRequest> &cases = HostileRequests();
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i) % cases.size();
        cases[k].send(peer, selection, owner, std::to_string(k));
        if (i % 64 == 63) {
            XFlush(peer.dpy);
            h->Listen(peer);
        }
    }
    AskPlain(peer, selection);
}

// The whole burst, answered.
inline Hearing Burst(RawClient &peer, Atom selection, Window owner, int count, int ms = 240000) {
    Hearing h;
    SendBurst(peer, selection, owner, count, &h);
    ListenUntilAnswered(peer, &h, ms);
    return h;
}

// What a burst of `count` must have brought: a refusal for each request
// refused whole, and an answer for each that a requestor hears.  A MULTIPLE
// whose pairs were refused may be refused whole: the owner writes the
// refused pairs back (their targets None) before the next such request.
inline void ExpectBurstHeard(const Hearing &h, int count) {
    EXPECT_TRUE(h.answered) << "the owner no longer answers";
    int refusals = 0, pairs_refused = 0;
    const std::vector<HostileRequest> &cases = HostileRequests();
    for (int i = 0; i < count; ++i) {
        const Heard heard = cases[static_cast<size_t>(i) % cases.size()].heard;
        refusals += heard == Heard::kRefusal;
        pairs_refused += heard == Heard::kPairsRefused;
    }
    EXPECT_GE(h.Refusals(), refusals);
    EXPECT_LE(h.Refusals(), refusals + pairs_refused);
    EXPECT_GE(static_cast<int>(h.before.size()), refusals + pairs_refused);
}

// Sends each bad request alone and checks what the requestor hears before
// a plain request is answered.  `still` checks the owner's state after
// each (e.g. its text unchanged).
inline void ExpectEachRefusedOrDropped(RawClient &peer, Atom selection, const std::function<void()> &still) {
    Window owner = XGetSelectionOwner(peer.dpy, selection);
    ASSERT_NE(owner, static_cast<Window>(None));
    int k = 0;
    for (const HostileRequest &c : HostileRequests()) {
        SCOPED_TRACE(c.what);
        c.send(peer, selection, owner, std::to_string(k++));
        Hearing h;
        AskPlain(peer, selection);
        ListenUntilAnswered(peer, &h);
        ASSERT_TRUE(h.answered) << "the owner no longer answers";
        if (c.heard == Heard::kRefusal) {
            EXPECT_EQ(h.before.size(), 1u);
            EXPECT_EQ(h.Refusals(), 1);
        } else if (c.heard == Heard::kNothing) {
            EXPECT_EQ(h.before.size(), 0u);
        } else if (c.heard == Heard::kPairsRefused) {
            ASSERT_EQ(h.before.size(), 1u);
            RawClient::Reply pairs = peer.Read(h.before[0]);
            ASSERT_EQ(pairs.items.size(), 2u);
            EXPECT_EQ(pairs.items[0], None);
        }
        still();
    }
}

// A drag's message to a top-level window, as a drag's initiator sends it
// (the protocol's reasons: 0 top-level enter, 1 leave, 2 drag motion, 5
// drop start): the flags (a copy offered and asked), time 0, then the
// reason's own fields.
inline void DragMessage(RawClient &peer, Window to, int reason, int x, int y, Window source, Atom handle) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = peer.A("_MOTIF_DRAG_AND_DROP_MESSAGE");
    e.xclient.format = 8;
    char *b = e.xclient.data.b;
    b[0] = static_cast<char>(reason);
    b[1] = 'l';  // the byte order of what follows
    const uint16_t flags = 2 | (2 << 8);  // copy asked, copy offered
    const uint32_t time = 0;
    std::memcpy(b + 2, &flags, 2);
    std::memcpy(b + 4, &time, 4);
    const uint32_t src = static_cast<uint32_t>(source), atom = static_cast<uint32_t>(handle);
    if (reason == 0 || reason == 1) {
        std::memcpy(b + 8, &src, 4);
        std::memcpy(b + 12, &atom, 4);
    } else {
        const int16_t px = static_cast<int16_t>(x), py = static_cast<int16_t>(y);
        std::memcpy(b + 8, &px, 2);
        std::memcpy(b + 10, &py, 2);
        std::memcpy(b + 12, &atom, 4);
        std::memcpy(b + 16, &src, 4);
    }
    XSendEvent(peer.dpy, to, False, NoEventMask, &e);
}

}  // namespace hostile

#endif
