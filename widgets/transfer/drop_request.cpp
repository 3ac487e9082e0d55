#include "drop_request.h"

#include <X11/IntrinsicP.h>
#include <Xm/DragDrop.h>

#include <cstdint>
#include <utility>

#include "callout.h"
#include "guard.h"
#include "text_request.h"
#include "transfer_text.h"

namespace zvcommon {

namespace {

// A drop whose text is on its way: until then the toolkit's drop transfer
// is not started, and the drag context and the site are watched.
struct Receiving {
    DropSite site;
    Widget drag;  // None once destroyed
    Atom selection;  // the drag's, through which its initiator is told the end
    Time time;
    std::function<DropEnd(const IncomingText &)> insert;
};

void DragGone(Widget, XtPointer closure, XtPointer) { static_cast<Receiving *>(closure)->drag = nullptr; }

// A window of the process's own on `dpy`, unmapped: the requestor of the
// requests made for a site that is gone.
Window OwnWindow(Display *dpy) {
    static XContext context = XUniqueContext();
    const Window root = DefaultRootWindow(dpy);
    XPointer found = nullptr;
    if (XFindContext(dpy, root, context, &found) == 0) return static_cast<Window>(reinterpret_cast<uintptr_t>(found));
    XSetWindowAttributes attributes = {};
    const Window own = XCreateWindow(dpy, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    XSaveContext(dpy, root, context, reinterpret_cast<XPointer>(static_cast<uintptr_t>(own)));
    return own;
}

// The drop site is being destroyed: the toolkit's drop transfer would make
// its requests for the site's shell, after the shell is freed.  So the
// drop ends here: the initiator is told it failed, as a drop transfer
// tells it (it keeps its text), from a window of our own, and ends its
// drag.  A drag from another program has a drag context of its own here,
// which goes now; one from this program shares the initiator's, which
// goes when the initiator has heard.
void EndWithoutSite(Receiving *r) {
    Display *dpy = XtDisplay(r->drag);
    XConvertSelection(dpy, r->selection, XInternAtom(dpy, "XmTRANSFER_FAILURE", False),
                      XInternAtom(dpy, "_ZV_DROP_END", False), OwnWindow(dpy), r->time);
    XFlush(dpy);
    Widget source = nullptr;
    XtVaGetValues(r->drag, XmNsourceWidget, &source, nullptr);
    if (source == nullptr) XtDestroyWidget(r->drag);
    r->site.ended(nullptr, r->site.closure, nullptr);
}

// Ends the wait: the drop is finished with `end`; ended without the
// toolkit's transfer when the site is gone (`site_gone`); only ended when
// its drag context is gone.  `site_alive`: the site's destroy callback is
// still there to remove.
void Finish(Receiving *r, DropEnd end, bool site_alive, bool site_gone);

void SiteGone(Widget, XtPointer closure, XtPointer) {
    Finish(static_cast<Receiving *>(closure), DropEnd(), false, true);
}

void Finish(Receiving *r, DropEnd end, bool site_alive, bool site_gone) {
    if (site_alive) XtRemoveCallback(r->site.widget, XtNdestroyCallback, SiteGone, r);
    if (r->drag) {
        XtRemoveCallback(r->drag, XtNdestroyCallback, DragGone, r);
        if (site_gone)
            EndWithoutSite(r);
        else
            FinishDrop(r->drag, r->site, end);
    } else {
        r->site.ended(nullptr, r->site.closure, nullptr);
    }
    delete r;
}

}  // namespace

void FinishDrop(Widget drag_context, const DropSite &site, DropEnd end) {
    // The toolkit copies the list of transfers and the callbacks.
    XmDropTransferEntryRec entry = {site.closure, XInternAtom(XtDisplay(drag_context), "DELETE", False)};
    XtCallbackRec ended[2] = {{site.ended, site.closure}, {nullptr, nullptr}};
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtransferStatus, end.success ? XmTRANSFER_SUCCESS : XmTRANSFER_FAILURE); ++n;
    XtSetArg(args[n], XmNdropTransfers, &entry); ++n;
    XtSetArg(args[n], XmNnumDropTransfers, end.success && end.delete_source ? 1 : 0); ++n;
    XtSetArg(args[n], XmNdestroyCallback, ended); ++n;
    XtSetArg(args[n], XmNtransferProc, site.transfer_proc); ++n;
    XmDropTransferStart(drag_context, args, n);
}

void ReceiveDrop(const DropSite &site, Widget drag_context, Atom target, Time time,
                 std::function<DropEnd(const IncomingText &)> insert) {
    Atom selection = None;
    XtVaGetValues(drag_context, XmNiccHandle, &selection, nullptr);
    Receiving *r = new Receiving{site, drag_context, selection, time, std::move(insert)};
    XtAddCallback(drag_context, XtNdestroyCallback, DragGone, r);
    XtAddCallback(site.widget, XtNdestroyCallback, SiteGone, r);
    TextAsk ask;
    ask.target = target;
    RequestText(site.widget, selection, time, ask, [r](RequestOutcome outcome, IncomingText &text) {
        Widget w = r->site.widget;
        // Whatever `insert` does, its own destroy callback must not finish
        // the drop a second time.
        XtRemoveCallback(w, XtNdestroyCallback, SiteGone, r);
        DropEnd end;
        // The insertion's call-outs may destroy the site (and free it).
        CallOutWatch watch(w);
        if (!watch.Gone())
            Guarded(w, "drop", [&] {
                if (outcome == RequestOutcome::kText && text.size() > 0)
                    end = r->insert(text);
                else
                    ReportFailedPaste(w, outcome);
            });
        Finish(r, end, false, watch.Gone());
    });
}

void FailDrop(Widget transfer) {
    Arg args[2];
    XtSetArg(args[0], XmNtransferStatus, XmTRANSFER_FAILURE);
    XtSetArg(args[1], XmNnumDropTransfers, 0);
    XtSetValues(transfer, args, 2);
}

void RefuseDrop(Widget drag_context) {
    Arg args[2];
    XtSetArg(args[0], XmNtransferStatus, XmTRANSFER_FAILURE);
    XtSetArg(args[1], XmNnumDropTransfers, 0);
    XmDropTransferStart(drag_context, args, 2);
}

void TakeDrop(const DropSite &site, const XmDropProcCallbackStruct &drop,
              std::function<DropEnd(const IncomingText &)> insert) {
    Display *dpy = XtDisplay(site.widget);
    Atom *exports = nullptr;
    Cardinal num_exports = 0;
    XtVaGetValues(drop.dragContext, XmNexportTargets, &exports, XmNnumExportTargets, &num_exports, nullptr);
    const Atom target = PreferredTextTarget(dpy, exports, num_exports, LocaleEncoding(dpy), true);
    if (target == None || !(drop.operation & (XmDROP_MOVE | XmDROP_COPY))) {
        FinishDrop(drop.dragContext, site, DropEnd());
        return;
    }
    ReceiveDrop(site, drop.dragContext, target, drop.timeStamp, std::move(insert));
}

}  // namespace zvcommon
