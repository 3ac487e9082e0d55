// The process's hooks (process_hooks.h): the event dispatchers set per
// display, and the exported replacements of XSetErrorHandler,
// XtOwnSelection, XtOwnSelectionIncremental, the drop-site calls and Xt's
// callback calls.
#include "process_hooks.h"

#include <X11/IntrinsicP.h>
#include <Xm/DragC.h>
#include <Xm/DragDrop.h>
#include <Xm/Display.h>
#include <Xm/DropTrans.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ara_x.h"
#include "peer_errors.h"
#include "peer_requests.h"
#include "per_display.h"
#include "text_request.h"

#define ZV_EXPORT __attribute__((visibility("default")))

namespace zvcommon {

namespace {

// The dispatchers ours stand in front of, per display.
struct Hooked {
    Display *dpy = nullptr;
    XtEventDispatchProc previous[LASTEvent] = {};
    Atom drag_message = None;
    // The top-level enter of each drag another client began over a window
    // of this process and has not left (by its window).
    std::vector<XClientMessageEvent> entered;
};

Hooked *Find(Display *dpy) { return PerDisplay<Hooked>::Find(dpy); }

Boolean Forward(XEvent *e) {
    Hooked *g = Find(e->xany.display);
    XtEventDispatchProc previous = g ? g->previous[e->type] : nullptr;
    return previous ? previous(e) : False;
}

Boolean DispatchSelectionRequest(XEvent *e) {
    PeerRequests marked(e->xany.display);
    if (RefuseUnservable(e->xselectionrequest)) return True;
    return Forward(e);
}

// The reasons of an initiator's top-level enter and leave; the high bit
// marks a receiver's message.
constexpr int kTopLevelEnter = 0, kTopLevelLeave = 1, kFromReceiver = 0x80;

std::vector<XClientMessageEvent>::iterator EnteredAt(Hooked *g, Window w) {
    return std::find_if(g->entered.begin(), g->entered.end(),
                        [w](const XClientMessageEvent &m) { return m.window == w; });
}

// Notes the drags another client enters and leaves: the toolkit's receiver
// keeps the one over a window until its leave, however it ended.
void NoteDragMessage(Hooked *g, const XClientMessageEvent &m) {
    if (m.format != 8 || (m.data.b[0] & kFromReceiver) != 0) return;
    const int reason = m.data.b[0];
    if (reason != kTopLevelEnter && reason != kTopLevelLeave) return;
    auto at = EnteredAt(g, m.window);
    if (at != g->entered.end()) g->entered.erase(at);
    if (reason != kTopLevelEnter) return;
    // A window gone since its drag entered is no longer ours to end.
    g->entered.erase(std::remove_if(g->entered.begin(), g->entered.end(),
                                    [g](const XClientMessageEvent &old) {
                                        return XtWindowToWidget(g->dpy, old.window) == nullptr;
                                    }),
                     g->entered.end());
    g->entered.push_back(m);
}

// A drag's messages name the other side's windows and atoms.
Boolean DispatchClientMessage(XEvent *e) {
    Hooked *g = Find(e->xany.display);
    if (!g || e->xclient.message_type != g->drag_message) return Forward(e);
    NoteDragMessage(g, e->xclient);
    PeerRequests marked(e->xany.display);
    return Forward(e);
}

// Whether the toolkit's receiver holds the context of another client's
// drag (one whose destruction has not begun).
bool ReceivingDrag(Display *dpy) {
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(XmGetXmDisplay(dpy), XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) {
        if (!XmIsDragContext(children[i]) || children[i]->core.being_destroyed) continue;
        Boolean external = False;
        XtVaGetValues(children[i], XmNsourceIsExternal, &external, nullptr);
        if (external) return true;
    }
    return false;
}

// The toolkit's unregistering of a drop site going while another client's
// drag over its window is still received is made for that client (it
// tells the drag's initiator): marked, from the site's destroy callback
// before the toolkit's to the one after it.
struct DyingSite {
    Widget site;
    std::unique_ptr<PeerRequests> marked;
};

std::vector<DyingSite> &DyingSites() {
    static std::vector<DyingSite> sites;
    return sites;
}

// A drop site going while another client's drag over its window has not
// left.  A drag still received over a window that stays goes on over the
// rest of it: the toolkit ends the site's part, for that client.  Else the
// drag leaves first, as its initiator would have made it leave: with the
// window, the drag's context would outlive it, and with the context gone
// (its drop ended, the initiator never left) the toolkit's receiver still
// holds the site as the one under the drag and, as it unregisters the
// site, would tell it of the drag's end through that context.  With no
// context the drag enters again first, or the receiver ignores the leave.
void EndDragOverDyingSite(Widget w, XtPointer, XtPointer) {
    Widget shell = w;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    Display *dpy = XtDisplayOfObject(w);
    Hooked *g = Find(dpy);
    if (!g || !shell || !XtIsRealized(shell)) return;
    auto at = EnteredAt(g, XtWindow(shell));
    if (at == g->entered.end()) return;
    const bool received = ReceivingDrag(dpy);
    if (received && !shell->core.being_destroyed) {
        DyingSites().push_back({w, std::make_unique<PeerRequests>(dpy)});
        return;
    }
    XEvent enter, leave;
    std::memset(&enter, 0, sizeof enter);
    enter.xclient = *at;
    leave = enter;
    leave.xclient.data.b[0] = kTopLevelLeave;
    if (!received) DispatchClientMessage(&enter);
    DispatchClientMessage(&leave);
}

// After the toolkit's destroy callback of `w`.
void UnregisteredDyingSite(Widget w, XtPointer, XtPointer) {
    auto &sites = DyingSites();
    sites.erase(std::remove_if(sites.begin(), sites.end(), [w](const DyingSite &d) { return d.site == w; }),
                sites.end());
}

std::vector<Widget> &DropSites() {
    static std::vector<Widget> sites;
    return sites;
}

void ForgetDropSite(Widget w, XtPointer, XtPointer) {
    auto &sites = DropSites();
    sites.erase(std::remove(sites.begin(), sites.end(), w), sites.end());
}

// Around the toolkit's registering of `w`: its destroy callback comes
// between ours.
void RegisterDropSite(Widget w, const std::function<void()> &registering) {
    const bool watched = w == nullptr || std::find(DropSites().begin(), DropSites().end(), w) != DropSites().end();
    if (!watched) {
        DropSites().push_back(w);
        XtAddCallback(w, XtNdestroyCallback, EndDragOverDyingSite, nullptr);
    }
    registering();
    if (!watched) {
        XtAddCallback(w, XtNdestroyCallback, UnregisteredDyingSite, nullptr);
        XtAddCallback(w, XtNdestroyCallback, ForgetDropSite, nullptr);
    }
}

// A property change on another client's window: the toolkit selected it
// to serve a transfer in pieces to that window.
Boolean DispatchPropertyNotify(XEvent *e) {
    Widget w = XtWindowToWidget(e->xany.display, e->xproperty.window);
    if (w && XtWindow(w) == e->xproperty.window) return Forward(e);
    PeerRequests marked(e->xany.display);
    return Forward(e);
}

// An answer to a selection request: Xt's own requests must not see an
// answer in pieces (text_request.h).
Boolean DispatchSelectionNotify(XEvent *e) {
    RefuseIncrementalToXt(&e->xselection);
    return Forward(e);
}

}  // namespace

void GuardPeerRequests(Display *dpy) {
    if (dpy == nullptr || Find(dpy)) return;
    FilterPeerErrors(dpy);
    auto g = std::make_unique<Hooked>();
    g->dpy = dpy;
    g->drag_message = XInternAtom(dpy, "_MOTIF_DRAG_AND_DROP_MESSAGE", False);
    Hooked *hooked = PerDisplay<Hooked>::Keep(std::move(g));
    hooked->previous[SelectionRequest] = XtSetEventDispatcher(dpy, SelectionRequest, DispatchSelectionRequest);
    hooked->previous[ClientMessage] = XtSetEventDispatcher(dpy, ClientMessage, DispatchClientMessage);
    hooked->previous[PropertyNotify] = XtSetEventDispatcher(dpy, PropertyNotify, DispatchPropertyNotify);
    hooked->previous[SelectionNotify] = XtSetEventDispatcher(dpy, SelectionNotify, DispatchSelectionNotify);
}

}  // namespace zvcommon

// Every handler the program, Xt or the toolkit sets goes behind the
// filter once it is in place; the one it replaces is answered as Xlib
// would.
extern "C" ZV_EXPORT XErrorHandler XSetErrorHandler(XErrorHandler handler) {
    return zvcommon::SetProgramErrorHandler(handler);
}

// Every owner in the process, the toolkit's clipboard and drags too,
// converts through the check of a MULTIPLE's targets.
extern "C" ZV_EXPORT Boolean XtOwnSelection(Widget w, Atom selection, Time time, XtConvertSelectionProc convert,
                                            XtLoseSelectionProc lose, XtSelectionDoneProc done) {
    using Fn = Boolean (*)(Widget, Atom, Time, XtConvertSelectionProc, XtLoseSelectionProc, XtSelectionDoneProc);
    static Fn xt = AraXNext<Fn>("XtOwnSelection");
    return xt(w, selection, time, zvcommon::CheckedConversion(w, selection, convert), lose, done);
}

extern "C" ZV_EXPORT Boolean XtOwnSelectionIncremental(Widget w, Atom selection, Time time,
                                                       XtConvertSelectionIncrProc convert,
                                                       XtLoseSelectionIncrProc lose,
                                                       XtSelectionDoneIncrProc done,
                                                       XtCancelConvertSelectionProc cancel, XtPointer client_data) {
    using Fn = Boolean (*)(Widget, Atom, Time, XtConvertSelectionIncrProc, XtLoseSelectionIncrProc,
                           XtSelectionDoneIncrProc, XtCancelConvertSelectionProc, XtPointer);
    static Fn xt = AraXNext<Fn>("XtOwnSelectionIncremental");
    return xt(w, selection, time, zvcommon::CheckedConversion(w, selection, convert), lose, done, cancel,
              client_data);
}

// The drag and drop procedures of the program's drop sites run as its own
// code; it gets back the procedures it gave.
extern "C" ZV_EXPORT void XmDropSiteRegister(Widget w, ArgList args, Cardinal count) {
    using Fn = void (*)(Widget, ArgList, Cardinal);
    static Fn xm = AraXNext<Fn>("XmDropSiteRegister");
    std::vector<Arg> program = zvcommon::ProgramsDropProcs(w, args, count, true);
    zvcommon::RegisterDropSite(w, [&] { xm(w, program.data(), count); });
}

extern "C" ZV_EXPORT void XmDropSiteUpdate(Widget w, ArgList args, Cardinal count) {
    using Fn = void (*)(Widget, ArgList, Cardinal);
    static Fn xm = AraXNext<Fn>("XmDropSiteUpdate");
    std::vector<Arg> program = zvcommon::ProgramsDropProcs(w, args, count, false);
    xm(w, program.data(), count);
}

extern "C" ZV_EXPORT void XmDropSiteRetrieve(Widget w, ArgList args, Cardinal count) {
    using Fn = void (*)(Widget, ArgList, Cardinal);
    static Fn xm = AraXNext<Fn>("XmDropSiteRetrieve");
    xm(w, args, count);
    zvcommon::RetrievedDropProcs(w, args, count);
}

// The toolkit's transfer of a drop, which the program's drop procedure
// starts, is made for the drag's other side: its requests (to the drag's
// selection and the initiator's window) stay marked.
extern "C" ZV_EXPORT Widget XmDropTransferStart(Widget context, ArgList args, Cardinal count) {
    using Fn = Widget (*)(Widget, ArgList, Cardinal);
    static Fn xm = AraXNext<Fn>("XmDropTransferStart");
    if (context == nullptr) return xm(context, args, count);
    zvcommon::PeerRequests marked(XtDisplayOfObject(context));
    return xm(context, args, count);
}

extern "C" ZV_EXPORT void XmDropTransferAdd(Widget transfer, XmDropTransferEntryRec *transfers, Cardinal count) {
    using Fn = void (*)(Widget, XmDropTransferEntryRec *, Cardinal);
    static Fn xm = AraXNext<Fn>("XmDropTransferAdd");
    if (transfer == nullptr) return xm(transfer, transfers, count);
    zvcommon::PeerRequests marked(XtDisplayOfObject(transfer));
    xm(transfer, transfers, count);
}

// The callbacks of the program's drags, which the toolkit calls while it
// handles the other side's drag messages, run as the program's own code;
// every other callback list is called as it is.
extern "C" ZV_EXPORT void XtCallCallbackList(Widget w, XtCallbackList callbacks, XtPointer call_data) {
    using Fn = void (*)(Widget, XtCallbackList, XtPointer);
    static Fn xt = AraXNext<Fn>("XtCallCallbackList");
    if (!zvcommon::ProgramsDragCallbacks(w)) return xt(w, callbacks, call_data);
    zvcommon::OwnRequests own(XtDisplayOfObject(w));
    xt(w, callbacks, call_data);
}

extern "C" ZV_EXPORT void XtCallCallbacks(Widget w, _Xconst _XtString name, XtPointer call_data) {
    using Fn = void (*)(Widget, _Xconst _XtString, XtPointer);
    static Fn xt = AraXNext<Fn>("XtCallCallbacks");
    if (!zvcommon::ProgramsDragCallbacks(w)) return xt(w, name, call_data);
    zvcommon::OwnRequests own(XtDisplayOfObject(w));
    xt(w, name, call_data);
}
