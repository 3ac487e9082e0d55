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

#include "drop_request.h"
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
    Boolean deleted;  // the source deleted the moved text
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

void FreeRecord(TextFDropTransferRec *rec) {
    if (rec->widget) XtRemoveCallback(rec->widget, XmNdestroyCallback, FieldDestroyed, rec);
    XtFree(reinterpret_cast<char *>(rec));
}

// After a move's drop: the moved text becomes the primary selection
// where it now stands.
void MoveDropped(XtPointer closure, XtIntervalId *) {
    TextFDropTransferRec *rec = static_cast<TextFDropTransferRec *>(closure);
    Widget w = rec->widget;
    if (w && !w->core.being_destroyed)
        Guarded(w, "DropTransfer", [&] {
            CallOutWatch watch(w);
            TF tf = Tf(w);
            XmTextFieldPart &t = T(tf);
            t.prim_anchor = rec->insert_pos;
            _XmTextFieldSetCursorPosition(tf, nullptr, rec->insert_pos + rec->num_chars, False, True);
            if (watch.Gone()) return;
            SetDestination(w, t.cursor_position, False, rec->timestamp);
            if (watch.Gone()) return;
            XmTextFieldSetSelection(w, t.prim_anchor, t.cursor_position, rec->timestamp);
        });
    FreeRecord(rec);
}

// The transfer ended.  A move whose text the source deleted selects it
// only now, from the event loop: the selection's call-outs may destroy
// the field, and its shell with it, which the toolkit's transfer uses
// until it has ended.
void DropDestroyCB(Widget, XtPointer client_data, XtPointer) {
    TextFDropTransferRec *rec = static_cast<TextFDropTransferRec *>(client_data);
    DeleteDropContext(rec->screen, rec->receiver);
    if (rec->deleted && rec->move && rec->num_chars > 0 && rec->widget && !rec->widget->core.being_destroyed) {
        XtAppAddTimeOut(XtWidgetToApplicationContext(rec->widget), 0, MoveDropped, rec);
        return;
    }
    FreeRecord(rec);
}

// The answer to a move's DELETE: the source deleted the moved text.
void DropTransferCallback(Widget transfer, XtPointer closure, Atom *, Atom *type, XtPointer value,
                          unsigned long *, int *) {
    TextFDropTransferRec *rec = static_cast<TextFDropTransferRec *>(closure);
    Widget w = rec->widget;
    XtFree(static_cast<char *>(value));
    if (w == nullptr || w->core.being_destroyed || *type != XInternAtom(XtDisplay(w), "NULL", False)) {
        zvcommon::FailDrop(transfer);
        return;
    }
    rec->deleted = True;
}

// Inserts the dropped text; what the initiator is told.
zvcommon::DropEnd InsertDropped(TextFDropTransferRec *rec, const zvcommon::IncomingText &text) {
    zvcommon::DropEnd end;
    end.success = true;
    Widget w = rec->widget;
    CallOutWatch watch(w);
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    XmTextPosition from = rec->insert_pos, to = rec->insert_pos;
    bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
    if (t.pending_delete && selection && rec->insert_pos > t.prim_pos_left && rec->insert_pos < t.prim_pos_right) {
        from = t.prim_pos_left;
        to = t.prim_pos_right;
    }
    char *bytes = const_cast<char *>(text.data());
    const int length = static_cast<int>(text.size());
    rec->num_chars = _XmTextFieldCountCharacters(tf, bytes, length);
    if (!RoomForPaste(tf, text.size())) return zvcommon::DropEnd();
    _XmTextFieldDrawInsertionPoint(tf, False);
    // A move takes as much from its source as it brings: no maxLength.
    Boolean replaced =
        ReplaceText(tf, nullptr, from, to, bytes, length, False, rec->move && t.has_primary ? kSkipMaxLength : kCheckAll);
    // Nothing was inserted: a move must not delete at the source.
    if (watch.Gone()) return zvcommon::DropEnd();
    if (replaced) {
        t.pending_off = False;
        if (!rec->move && rec->num_chars > 0) {
            _XmTextFieldSetCursorPosition(tf, nullptr, rec->insert_pos + rec->num_chars, False, True);
            if (watch.Gone()) return zvcommon::DropEnd();
            SetDestination(w, t.cursor_position, False, rec->timestamp);
        }
        if (t.has_primary && t.prim_pos_left != t.prim_pos_right) {
            if (rec->move && t.prim_pos_left < rec->insert_pos) rec->insert_pos -= rec->num_chars;
            if (t.cursor_position < t.prim_pos_left || t.cursor_position > t.prim_pos_right) t.pending_off = True;
        } else if (!rec->move && rec->num_chars > 0 && !t.add_mode) {
            t.prim_anchor = from;
        }
        // The inserted text leaves its source, whatever the call-out below
        // does to the text; a field destroyed by it took nothing (the drop
        // ends without it, see ReceiveDrop).
        end.delete_source = rec->move;
        ValueChanged(tf, nullptr);
        if (watch.Gone()) return zvcommon::DropEnd();
    }
    _XmTextFieldDrawInsertionPoint(tf, True);
    return end;
}

void HandleDrop(Widget w, XmDropProcCallbackStruct *cb) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    Widget source = nullptr;
    XtVaGetValues(cb->dragContext, XmNsourceWidget, &source, nullptr);
    XmTextPosition insert_pos = GetPosFromX(tf, cb->x);
    bool move = (cb->operation & XmDROP_MOVE) != 0;
    bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
    if (move && source == w && selection && insert_pos >= t.prim_pos_left && insert_pos <= t.prim_pos_right) {
        zvcommon::RefuseDrop(cb->dragContext);
        return;
    }
    TextFDropTransferRec *rec =
        reinterpret_cast<TextFDropTransferRec *>(XtMalloc(sizeof(TextFDropTransferRec)));
    *rec = {w, insert_pos, 0, cb->timeStamp, static_cast<Boolean>(move), w, XtScreen(w), False};
    XtAddCallback(w, XmNdestroyCallback, FieldDestroyed, rec);
    SetDropContext(w);
    zvcommon::TakeDrop({w, DropTransferCallback, DropDestroyCB, rec}, *cb,
                       [rec](const zvcommon::IncomingText &text) { return InsertDropped(rec, text); });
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
            zvcommon::RefuseDrop(cb->dragContext);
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
