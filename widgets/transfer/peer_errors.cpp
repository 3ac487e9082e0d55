// X errors that other clients cause: the requests made for them are
// marked by serial number, and the error filter drops the errors of those
// requests only.  Errors arrive after their requests (the filter runs when
// Xlib reads one), so a marked range is kept until the server has answered
// past its end.
#include "peer_errors.h"

#include <X11/Xatom.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "ara_x.h"
#include "per_display.h"

namespace zvcommon {

namespace {

using Serial = unsigned long;

// Closed ranges go as soon as the server has answered past them; this many
// are kept only while it answers nothing, and then the display is synced
// to let them go.
constexpr size_t kMaxRanges = 4096;

// The marked requests of one display.
struct Marks {
    Display *dpy = nullptr;
    int depth = 0;         // marked scopes open; > 0: the open range runs
    Serial open_from = 0;  // first request of the open range
    // Closed ranges [first, last], in order, none ending before the last
    // request the server has answered (their errors all came).
    std::deque<std::pair<Serial, Serial>> closed;
    unsigned long dropped = 0;
    Serial last_dropped = 0;

    bool Covers(Serial s) const {
        if (depth > 0 && s >= open_from) return true;
        for (const auto &r : closed)
            if (r.first <= s && s <= r.second) return true;
        return false;
    }
    void Prune() {
        const Serial answered = LastKnownRequestProcessed(dpy);
        while (!closed.empty() && closed.front().second < answered) closed.pop_front();
    }
    void Open() {
        if (depth++ == 0) open_from = NextRequest(dpy);
    }
    void Close() {
        if (depth == 1 && closed.size() >= kMaxRanges) {
            XSync(dpy, False);  // still open: what it brings is dropped
            closed.clear();
        }
        if (--depth == 0) Keep(NextRequest(dpy) - 1);
    }
    // The open range ends at `last`.
    void Keep(Serial last) {
        if (last < open_from) return;  // no request was made
        Prune();
        if (!closed.empty() && closed.back().second + 1 >= open_from)
            closed.back().second = last;
        else
            closed.emplace_back(open_from, last);
    }
};

Marks *Find(Display *dpy) { return PerDisplay<Marks>::Find(dpy); }

// ---- The error filter, in front of the program's handler. ----

using SetHandlerFn = XErrorHandler (*)(XErrorHandler);

struct Chain {
    bool installed = false;
    XErrorHandler program = nullptr;       // what the program set last
    XErrorHandler xlib_default = nullptr;  // Xlib's own: prints and exits
} chain;

SetHandlerFn XlibSetHandler() {
    static SetHandlerFn set = AraXNext<SetHandlerFn>("XSetErrorHandler");
    return set;
}

int Filter(Display *dpy, XErrorEvent *e) {
    Marks *m = Find(dpy);
    if (m && m->Covers(e->serial)) {
        ++m->dropped;
        m->last_dropped = e->serial;
        return 0;
    }
    return chain.program(dpy, e);
}

void InstallFilter() {
    if (chain.installed) return;
    // Xlib hands out its default when no handler was set, and when asked
    // for none puts it back: the first call gives the program's handler,
    // the second the default.
    XErrorHandler program = XlibSetHandler()(nullptr);
    chain.xlib_default = XlibSetHandler()(Filter);
    chain.program = program ? program : chain.xlib_default;
    chain.installed = true;
}

}  // namespace

void FilterPeerErrors(Display *dpy) {
    if (dpy == nullptr || Find(dpy)) return;
    InstallFilter();
    auto m = std::make_unique<Marks>();
    m->dpy = dpy;
    PerDisplay<Marks>::Keep(std::move(m));
}

XErrorHandler SetProgramErrorHandler(XErrorHandler handler) {
    if (!chain.installed) return XlibSetHandler()(handler);
    XErrorHandler previous = chain.program;
    chain.program = handler ? handler : chain.xlib_default;
    return previous;
}

PeerRequests::PeerRequests(Display *dpy) : dpy_(dpy) {
    FilterPeerErrors(dpy);
    Find(dpy)->Open();
    first_ = NextRequest(dpy);
}

PeerRequests::~PeerRequests() {
    if (Marks *m = Find(dpy_)) m->Close();
}

bool PeerRequests::Failed() {
    XSync(dpy_, False);
    Marks *m = Find(dpy_);
    return m && m->last_dropped >= first_;
}

OwnRequests::OwnRequests(Display *dpy) : dpy_(dpy), depth_(0) {
    Marks *m = Find(dpy);
    if (m == nullptr || m->depth == 0) return;
    depth_ = m->depth;
    m->depth = 0;
    m->Keep(NextRequest(dpy) - 1);
}

OwnRequests::~OwnRequests() {
    Marks *m = Find(dpy_);
    if (m == nullptr || depth_ == 0) return;
    m->depth = depth_;
    m->open_from = NextRequest(dpy_);
}

bool MarkingPeerRequests(Display *dpy) {
    Marks *m = Find(dpy);
    return m && m->depth > 0;
}

unsigned long DroppedPeerErrors(Display *dpy) {
    Marks *m = Find(dpy);
    return m ? m->dropped : 0;
}

}  // namespace zvcommon
