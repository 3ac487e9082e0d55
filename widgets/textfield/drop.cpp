// Every field is a drop site for text: a drop inserts at the logical
// position under the pointer, found by the visual hit test, so a drop into
// right-to-left text lands where the user sees it.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/DragDrop.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "peer_requests.h"
#include "screen_context.h"
#include "textfield_p.h"

namespace zvtf {

namespace {

struct TextFDropTransferRec {
    Widget widget;  // NULL once the field is destroyed
    XmTextPosition insert_pos;
    int num_chars;
    Time timestamp;
    Boolean move;
    Widget receiver;  // the field as recorded for its screen (compared only)
    Screen *screen;
};

XContext drop_context = 0;

void SetDropContext(Widget w) {
    if (drop_context == 0) drop_context = XrmUniqueQuark();
    Screen *screen = XtScreen(w);
    XSaveContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), drop_context,
                 reinterpret_cast<XPointer>(w));
}

// Removes the screen's entry while it still names `w` (which may be gone:
// it is only compared).
void DeleteDropContext(Screen *screen, Widget w) {
    if (drop_context == 0) return;
    XPointer data = nullptr;
    if (XFindContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), drop_context, &data) == 0 &&
        reinterpret_cast<Widget>(data) == w)
        XDeleteContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), drop_context);
}

// The transfer outlives a field destroyed by a callback meanwhile.
void FieldDestroyed(Widget, XtPointer client_data, XtPointer) {
    static_cast<TextFDropTransferRec *>(client_data)->widget = nullptr;
}

void DropDestroyCB(Widget, XtPointer client_data, XtPointer) {
    TextFDropTransferRec *rec = static_cast<TextFDropTransferRec *>(client_data);
    if (rec->widget) XtRemoveCallback(rec->widget, XmNdestroyCallback, FieldDestroyed, rec);
    DeleteDropContext(rec->screen, rec->receiver);
    XtFree(reinterpret_cast<char *>(rec));
}

void FailTransfer(Widget transfer) {
    Arg a[2];
    XtSetArg(a[0], XmNtransferStatus, XmTRANSFER_FAILURE);
    XtSetArg(a[1], XmNnumDropTransfers, 0);
    XtSetValues(transfer, a, 2);
}

void DropTransferCallback(Widget transfer, XtPointer closure, Atom *, Atom *type, XtPointer value,
                          unsigned long *length, int *format) {
    TextFDropTransferRec *rec = static_cast<TextFDropTransferRec *>(closure);
    Widget w = rec->widget;
    if (w == nullptr || w->core.being_destroyed) {
        FailTransfer(transfer);
        return;
    }
    CallOutWatch watch(w);
    Guarded(w, "DropTransfer", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        Display *dpy = XtDisplay(w);
        if (*type == XInternAtom(dpy, "NULL", False)) {
            if (rec->num_chars > 0 && rec->move) {
                t.prim_anchor = rec->insert_pos;
                _XmTextFieldSetCursorPosition(tf, nullptr, rec->insert_pos + rec->num_chars, False, True);
                if (watch.Gone()) return;
                SetDestination(w, t.cursor_position, False, rec->timestamp);
                XmTextFieldSetSelection(w, t.prim_anchor, t.cursor_position, rec->timestamp);
            }
            return;
        }
        // Text of any text type, by the type it came with.
        std::string text;
        if (!zvcommon::ReceivedValue(dpy, *type, value, *length, *format, &text)) {
            FailTransfer(transfer);
            return;
        }
        XmTextPosition from = rec->insert_pos, to = rec->insert_pos;
        bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
        if (t.pending_delete && selection && rec->insert_pos > t.prim_pos_left &&
            rec->insert_pos < t.prim_pos_right) {
            from = t.prim_pos_left;
            to = t.prim_pos_right;
        }
        rec->num_chars = _XmTextFieldCountCharacters(tf, const_cast<char *>(text.c_str()),
                                                     static_cast<int>(text.size()));
        _XmTextFieldDrawInsertionPoint(tf, False);
        // A move takes as much from its source as it brings: no maxLength.
        Boolean replaced = ReplaceText(tf, nullptr, from, to, const_cast<char *>(text.c_str()),
                                       static_cast<int>(text.size()), False,
                                       rec->move && t.has_primary ? kSkipMaxLength : kCheckAll);
        if (watch.Gone()) return;
        if (replaced) {
            t.pending_off = False;
            if (!rec->move && rec->num_chars > 0) {
                _XmTextFieldSetCursorPosition(tf, nullptr, rec->insert_pos + rec->num_chars, False, True);
                if (watch.Gone()) return;
                SetDestination(w, t.cursor_position, False, rec->timestamp);
            }
            if (t.has_primary && t.prim_pos_left != t.prim_pos_right) {
                if (rec->move && t.prim_pos_left < rec->insert_pos) rec->insert_pos -= rec->num_chars;
                if (t.cursor_position < t.prim_pos_left || t.cursor_position > t.prim_pos_right)
                    t.pending_off = True;
            } else if (!rec->move && rec->num_chars > 0 && !t.add_mode) {
                t.prim_anchor = from;
            }
            if (rec->move) {
                XmDropTransferEntryRec entry = {reinterpret_cast<XtPointer>(rec),
                                                XInternAtom(dpy, "DELETE", False)};
                XmDropTransferAdd(transfer, &entry, 1);
            }
            ValueChanged(tf, nullptr);
            if (watch.Gone()) return;
        }
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void HandleDrop(Widget w, XmDropProcCallbackStruct *cb) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    Display *dpy = XtDisplay(w);
    Widget source = nullptr;
    Atom *exports = nullptr;
    Cardinal num_exports = 0;
    XtVaGetValues(cb->dragContext, XmNsourceWidget, &source, XmNexportTargets, &exports,
                  XmNnumExportTargets, &num_exports, nullptr);
    XmTextPosition insert_pos = GetPosFromX(tf, cb->x);
    std::vector<Arg> args;
    auto add = [&](const char *name, XtArgVal v) {
        Arg a;
        XtSetArg(a, const_cast<char *>(name), v);
        args.push_back(a);
    };
    bool move = (cb->operation & XmDROP_MOVE) != 0;
    bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
    if (move && source == w && selection && insert_pos >= t.prim_pos_left && insert_pos <= t.prim_pos_right) {
        add(XmNtransferStatus, XmTRANSFER_FAILURE);
        add(XmNnumDropTransfers, 0);
        XmDropTransferStart(cb->dragContext, args.data(), static_cast<Cardinal>(args.size()));
        return;
    }
    TextFDropTransferRec *rec =
        reinterpret_cast<TextFDropTransferRec *>(XtMalloc(sizeof(TextFDropTransferRec)));
    *rec = {w, insert_pos, 0, cb->timeStamp, static_cast<Boolean>(move), w, XtScreen(w)};
    XtAddCallback(w, XmNdestroyCallback, FieldDestroyed, rec);
    Atom chosen = PreferredTextTarget(dpy, exports, num_exports, LocaleEncoding(dpy), true);
    static XmDropTransferEntryRec entry;
    if (chosen != None && (cb->operation & (XmDROP_MOVE | XmDROP_COPY))) {
        entry.client_data = reinterpret_cast<XtPointer>(rec);
        entry.target = chosen;
        add(XmNdropTransfers, reinterpret_cast<XtArgVal>(&entry));
        add(XmNnumDropTransfers, 1);
    } else {
        add(XmNtransferStatus, XmTRANSFER_FAILURE);
        add(XmNnumDropTransfers, 0);
    }
    // Xt copies the callback list at creation.
    XtCallbackRec destroy[2] = {{DropDestroyCB, reinterpret_cast<XtPointer>(rec)}, {nullptr, nullptr}};
    add(XmNdestroyCallback, reinterpret_cast<XtArgVal>(destroy));
    add(XmNtransferProc, reinterpret_cast<XtArgVal>(DropTransferCallback));
    SetDropContext(w);
    XmDropTransferStart(cb->dragContext, args.data(), static_cast<Cardinal>(args.size()));
}

void DragProcCallback(Widget w, XtPointer, XtPointer call_data) {
    Guarded(w, "DragProc", [&] {
        XmDragProcCallbackStruct *cb = static_cast<XmDragProcCallbackStruct *>(call_data);
        switch (cb->reason) {
        case XmCR_DROP_SITE_LEAVE_MESSAGE:
        case XmCR_DROP_SITE_MOTION_MESSAGE:
        case XmCR_OPERATION_CHANGED:
            break;
        case XmCR_DROP_SITE_ENTER_MESSAGE: {
            Atom *exports = nullptr;
            Cardinal n = 0;
            XtVaGetValues(cb->dragContext, XmNexportTargets, &exports, XmNnumExportTargets, &n, nullptr);
            Atom targets[kNumTextTargets];
            TextTargets(XtDisplay(w), targets);
            cb->dropSiteStatus = XmTargetsAreCompatible(XtDisplay(w), exports, n, targets, kNumTextTargets)
                                     ? XmVALID_DROP_SITE
                                     : XmINVALID_DROP_SITE;
            break;
        }
        default:
            cb->dropSiteStatus = XmINVALID_DROP_SITE;
        }
    });
}

void DropProcCallback(Widget w, XtPointer, XtPointer call_data) {
    Guarded(w, "DropProc", [&] {
        XmDropProcCallbackStruct *cb = static_cast<XmDropProcCallbackStruct *>(call_data);
        zvcommon::DisarmForgedDrop(cb->dragContext);
        if (cb->dropAction == XmDROP_HELP) {
            Arg a[2];
            XtSetArg(a[0], XmNtransferStatus, XmTRANSFER_FAILURE);
            XtSetArg(a[1], XmNnumDropTransfers, 0);
            XmDropTransferStart(cb->dragContext, a, 2);
            return;
        }
        HandleDrop(w, cb);
    });
}

}  // namespace

void RegisterDropSite(Widget w) {
    Atom targets[kNumTextTargets];
    TextTargets(XtDisplay(w), targets);
    Arg a[6];
    Cardinal n = 0;
    XtSetArg(a[n], XmNimportTargets, targets), ++n;
    XtSetArg(a[n], XmNnumImportTargets, kNumTextTargets), ++n;
    XtSetArg(a[n], XmNdragProc, DragProcCallback), ++n;
    XtSetArg(a[n], XmNdropProc, DropProcCallback), ++n;
    XtSetArg(a[n], XmNdropSiteActivity, T(Tf(w)).editable ? XmDROP_SITE_ACTIVE : XmDROP_SITE_INACTIVE), ++n;
    XmDropSiteRegister(w, a, n);
}

}  // namespace zvtf

extern "C" Widget _XmTextFieldGetDropReciever(Widget w) {
    if (zvtf::drop_context == 0) return nullptr;
    XPointer data = nullptr;
    Screen *screen = XtScreen(w);
    if (XFindContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), zvtf::drop_context, &data) != 0)
        return nullptr;
    return reinterpret_cast<Widget>(data);
}
