// Text moving into and out of the field through X selections: the
// button-2 gestures (drag start, secondary selection, click paste), the
// keyboard quick transfer of the primary selection, and the secondary
// selection itself.  Transferred text is the field's bytes in logical
// order; values from peers lose their NUL bytes (the value is a C string).
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/DragDrop.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "textfield_p.h"

namespace zvtf {

namespace {

// The False argument makes the server create a name it does not know yet, so the atom can be used
// in a request before any other client has interned it.
Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

// p is a gap between characters, so at either end of the selection it cannot tell which side of
// the edge the pointer is on; the edge's own x decides there. With 2..5 selected, p = 3 is inside
// at once, while p = 2 counts only when x lies right of the left edge. A press exactly on the edge
// pixel is outside.
bool InsidePrimary(TF tf, XmTextPosition p, int x) {
    XmTextFieldPart &t = T(tf);
    if (!HasSelection(tf)) return false;
    Position lx, ly, rx, ry;
    GetXYFromPos(tf, t.prim_pos_left, &lx, &ly);
    GetXYFromPos(tf, t.prim_pos_right, &rx, &ry);
    return (p > t.prim_pos_left && p < t.prim_pos_right) || (p == t.prim_pos_left && x > lx) ||
           (p == t.prim_pos_right && x < rx);
}

// ---- Quick transfer of the primary selection. ----

// What a quick transfer was started with: its event (a button release
// inserts at the pointer, a key at the cursor), its time, copy or move.
struct QuickAsked {
    // A copy, not a pointer: the text may arrive after the action has returned, when the caller's
    // event may be gone.
    XEvent event;
    Time time;
    bool move;
};

// A move, after its insertion, until the owner has deleted the moved text.
struct MoveRecord {
    // Null once the widget has been destroyed; GotDelete then leaves the field alone and only
    // frees the record.
    Widget widget;
    XmTextPosition position;
    Time time;
    // The value has one byte per character, so this is both the byte count and the length of the
    // range to select.
    int num_chars;
};

// Only marks the record and does not free it, because the outstanding DELETE request still holds
// the pointer and GotDelete will delete it.
void DestroyedWhileWaiting(Widget, XtPointer client, XtPointer) { static_cast<MoveRecord *>(client)->widget = nullptr; }

// Last step of a move, run when the owner of the primary selection answers DELETE. An answer of
// type NULL means that the source text was deleted; the moved text then becomes the primary
// selection. With another type the inserted text stays unselected. The record ends here in each
// case.
void GotDelete(Widget w, XtPointer closure, Atom *, Atom *type, XtPointer value, unsigned long *, int *) {
    CallOutWatch watch(w);
    MoveRecord *r = static_cast<MoveRecord *>(closure);
    XtFree(static_cast<char *>(value));
    if (r->widget) {
        // Must come before the record is deleted, or a later destruction of the widget would write
        // into freed memory.
        XtRemoveCallback(r->widget, XmNdestroyCallback, DestroyedWhileWaiting, r);
        Guarded(w, "quick transfer", [&] {
            TF tf = Tf(w);
            if (*type == Intern(XtDisplay(w), "NULL") && r->num_chars > 0) {
                XmTextFieldSetSelection(w, r->position, r->position + r->num_chars, r->time);
                if (watch.Gone()) return;
                // The anchor goes to the start of the moved text, so that a later extension keeps
                // that end fixed.
                T(tf).prim_anchor = r->position;
                SetDestination(w, T(tf).cursor_position, False, r->time);
            }
        });
    }
    delete r;
}

// Runs once the primary selection's text has arrived. The place is worked out against the value as
// it is now, not as it was when the transfer was asked for, since edits may have come in between.
void InsertQuick(Widget w, const QuickAsked &q, const zvcommon::IncomingText &text) {
    CallOutWatch watch(w);
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    Display *dpy = XtDisplay(w);
    XmTextPosition position = q.event.type == ButtonRelease
                                  ? GetPosFromX(tf, static_cast<Position>(q.event.xbutton.x))
                                  : t.cursor_position;
    // A drop strictly inside the selected text is ignored, but its two edges are allowed: with
    // 2..5 selected, 3 and 4 return here while 2 and 5 insert.
    if (HasSelection(tf) && position > t.prim_pos_left && position < t.prim_pos_right) return;
    if (text.size() == 0 || !RoomForPaste(tf, text.size())) return;
    // A move takes as much from its source as it brings: no maxLength.
    Boolean ok = ReplaceText(tf, nullptr, position, position, const_cast<char *>(text.data()),
                             static_cast<int>(text.size()), False,
                             q.move && t.has_primary ? kSkipMaxLength : kCheckAll);
    // The replace step can be refused, and its callbacks may destroy the field. In a move the
    // return also means that DELETE is never sent, so the source keeps its text.
    if (watch.Gone() || !ok) return;
    const int num_chars = static_cast<int>(text.size());
    t.pending_off = False;
    // A copy puts the destination and the cursor behind the new text. A move leaves the cursor
    // alone here, because GotDelete sets the selection later. Each call can run callbacks, hence
    // the check after each.
    if (!q.move) {
        SetDestination(w, position + num_chars, False, q.time);
        if (watch.Gone()) return;
        _XmTextFieldSetCursorPosition(tf, nullptr, position + num_chars, True, True);
        if (watch.Gone()) return;
    }
    if (HasSelection(tf)) {
        // The field is about to delete its own selection, which lies before the insertion, so the
        // new text will slide left. With 0..3 selected and an insertion at 5, the text stands at
        // 5..8 now and at 2..5 after the deletion, so position becomes 5 - 3 = 2.
        if (q.move && t.prim_pos_left < position) position -= num_chars;
        XmTextPosition end = position + num_chars;
        if (end >= t.prim_pos_left && end <= t.prim_pos_right) t.pending_off = True;
    } else if (!q.move && !t.add_mode) {
        t.prim_anchor = position;
    }
    if (q.move) {
        // Ownership passes to GotDelete. The record must not be used after the request, since Xt
        // can answer at once when the selection's owner is in this same client. The destroy
        // callback is added first so that it is there for GotDelete to remove.
        MoveRecord *r = new MoveRecord{w, position, q.time, num_chars};
        XtAddCallback(w, XmNdestroyCallback, DestroyedWhileWaiting, r);
        XtGetSelectionValue(w, XA_PRIMARY, Intern(dpy, "DELETE"), GotDelete, r, q.time);
    }
    ValueChanged(tf, nullptr);
}

// Only sends the request; InsertQuick does the editing when the text comes. Without an event there
// is neither a time nor a place, so nothing happens.
void QuickTransfer(Widget w, XEvent *event, bool move) {
    if (event == nullptr) return;
    TF tf = Tf(w);
    T(tf).selection_move = move;
    // Anything that is not a button event is read as a key event, so the bindings must supply one
    // of the two.
    Time time = event->type == ButtonRelease || event->type == ButtonPress ? event->xbutton.time : event->xkey.time;
    QuickAsked q{*event, time, move};
    // The closure holds q by value, which keeps the event and its time alive until the answer.
    zvcommon::PasteSelection(w, XA_PRIMARY, time, [w, q](const zvcommon::IncomingText &text) { InsertQuick(w, q, text); });
}

// ---- Drag start. ----

void StartDrag(TF tf, XEvent *event) {
    Widget w = W(tf);
    Display *dpy = XtDisplay(w);
    // Static, so the array outlives this call; it is filled again for each drag.
    static Atom targets[kNumTextTargets];
    TextTargets(dpy, targets);
    Arg a[8];
    Cardinal n = 0;
    XtSetArg(a[n], XmNcursorBackground, tf->core.background_pixel), ++n;
    XtSetArg(a[n], XmNcursorForeground, tf->primitive.foreground), ++n;
    XtSetArg(a[n], XmNsourceCursorIcon, XmeGetTextualDragIcon(w)), ++n;
    XtSetArg(a[n], XmNexportTargets, targets), ++n;
    XtSetArg(a[n], XmNnumExportTargets, kNumTextTargets), ++n;
    XtSetArg(a[n], XmNconvertProc, _XmTextFieldConvert), ++n;
    XtSetArg(a[n], XmNclientData, w), ++n;
    // A move ends with the text being removed from this field, so it is offered only while the
    // field is editable.
    XtSetArg(a[n], XmNdragOperations, T(tf).editable ? (XmDROP_COPY | XmDROP_MOVE) : XmDROP_COPY), ++n;
    XmDragStart(w, event, a, n);
}

// ---- The secondary selection. ----

// A button-2 release while the gesture is open always lets the keyboard
// go, whatever modifiers are held (no binding may leave it grabbed).
void UngrabOnRelease(Widget w, XtPointer, XEvent *event, Boolean *) {
    // sel_start limits this to an open gesture: ProcessBDrag sets it for a press outside the
    // primary selection and CopyOrMove clears it at the end.
    if (event->type == ButtonRelease && event->xbutton.button == Button2 && T(Tf(w)).sel_start)
        XtUngrabKeyboard(w, event->xbutton.time);
}

}  // namespace

// Changes the secondary range in a fixed order: the old range's highlight is undone, ownership and
// positions are updated, then the new range is highlighted and the whole value redrawn. An
// unchanged range returns early, which spares the redraw on small pointer motions.
void SetSel2(TF tf, XmTextPosition left, XmTextPosition right, Boolean disown, Time time) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    if (t.has_secondary) {
        if (left == t.sec_pos_left && right == t.sec_pos_right) return;
        TextFieldSetHighlight(tf, t.sec_pos_left, t.sec_pos_right, XmHIGHLIGHT_NORMAL);
        if (HasSelection(tf)) {
            // Clearing the old range also wiped the primary highlight where the two overlapped, so
            // that part is put back. With a secondary of 2..6 and a primary of 4..9, 4..6 is
            // marked selected again.
            XmTextPosition l = std::max(t.sec_pos_left, t.prim_pos_left);
            XmTextPosition r = std::min(t.sec_pos_right, t.prim_pos_right);
            if (l < r) TextFieldSetHighlight(tf, l, r, XmHIGHLIGHT_SELECTED);
        }
    }
    if (left < right) {
        // Ownership is asked for once per gesture; later steps only move the ends. If it is
        // refused, the positions stay as they were.
        if (!t.has_secondary) {
            t.has_secondary =
                XtOwnSelection(w, XA_SECONDARY, time, _XmTextFieldConvert, _XmTextFieldLoseSelection, nullptr);
            t.sec_time = time;
        }
        if (t.has_secondary) {
            t.sec_pos_left = left;
            t.sec_pos_right = right;
        }
        // Set even when ownership was refused: CopyOrMove reads it to tell a drag from a plain
        // click.
        t.sec_drag = True;
    } else {
        // An empty range keeps ownership unless disown is given, so a drag that returns to its
        // anchor can grow again without a new request.
        t.sec_pos_left = t.sec_pos_right = left;
        if (disown) {
            XtDisownSelection(w, XA_SECONDARY, time);
            t.has_secondary = False;
        }
    }
    if (t.sec_pos_left < t.sec_pos_right)
        TextFieldSetHighlight(tf, t.sec_pos_left, t.sec_pos_right, XmHIGHLIGHT_SECONDARY_SELECTED);
    RedisplayText(tf, 0, t.string_length);
}

// Decides what a button-2 press means: inside the primary selection it starts a drag of that text,
// elsewhere it opens the secondary gesture that SecondaryAdjust extends and CopyTo or MoveTo ends.
void ProcessBDrag(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Guarded(w, "process-bdrag", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        if (event == nullptr || event->type != ButtonPress) return;
        XmTextPosition p = GetPosFromX(tf, static_cast<Position>(event->xbutton.x));
        // CopyOrMove compares the release with this place to recognise a click.
        t.sec_pos_left = p;
        // Hiding and showing nest through a counter, so each False needs its True on every path
        // where the field survives.
        _XmTextFieldDrawInsertionPoint(tf, False);
        if (InsidePrimary(tf, p, event->xbutton.x)) {
            t.sel_start = False;
            StartDrag(tf, event);
        } else {
            t.sel_start = True;
            // Lets pointer and keyboard events flow again if a synchronous grab has frozen them;
            // otherwise the motion and release of this gesture would not arrive.
            XAllowEvents(XtDisplay(w), AsyncBoth, event->xbutton.time);
            SecondaryStart(w, event, params, num_params);
        }
        if (!watch.Gone()) _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void SecondaryDrag(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "secondary-drag", [&] {
        // Unlike process-bdrag, this does not look at where the press fell.
        if (event && event->type == ButtonPress) StartDrag(Tf(w), event);
    });
}

void SecondaryStart(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "secondary-start", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        if (event == nullptr || event->type != ButtonPress) return;
        t.sec_anchor = GetPosFromX(tf, static_cast<Position>(event->xbutton.x));
        t.selection_move = False;
        // Taking the handler off first leaves exactly one registration, however many gestures are
        // started.
        XtRemoveEventHandler(w, ButtonReleaseMask, False, UngrabOnRelease, nullptr);
        XtAddEventHandler(w, ButtonReleaseMask, False, UngrabOnRelease, nullptr);
        // A failed grab is only reported; the gesture goes on without the keyboard.
        if (XtGrabKeyboard(w, False, GrabModeAsync, GrabModeAsync, event->xbutton.time) != GrabSuccess)
            Warn(w, "XtGrabKeyboard failed");
    });
}

// One step of the secondary extension towards select_pos_x (the pointer,
// or the auto-scroll place beyond an edge).
void SecondaryExtendStep(TF tf, Time time) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    if (t.cancel) return;
    // shown is the end that moves, and it is the one scrolled into view. With the anchor at 5, p =
    // 2 gives the range 2..5 and shows 2, while p = 9 gives 5..9 and shows 9. Once that end has
    // reached the start or end of the value there is nothing left to add.
    XmTextPosition p = XmTextFieldXYToPos(w, t.select_pos_x, 0), shown = p;
    if (p < t.sec_anchor) {
        if (t.sec_pos_left > 0) SetSel2(tf, p, t.sec_anchor, False, time);
        shown = t.sec_pos_left;
    } else if (p > t.sec_anchor) {
        if (t.sec_pos_right < t.string_length) SetSel2(tf, t.sec_anchor, p, False, time);
        shown = t.sec_pos_right;
    } else {
        SetSel2(tf, p, p, False, time);
    }
    // The scroll is what makes repeated steps advance: select_pos_x stays put beyond the edge
    // while the text moves under it, so the next step finds a further character.
    XmTextFieldShowPosition(w, shown);
    ResetClipOrigin(tf, False);
    t.sec_extending = True;
}

void SecondaryAdjust(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "secondary-adjust", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        if (event == nullptr || event->type != MotionNotify || t.cancel) return;
        const int x = event->xmotion.x, y = event->xmotion.y;
        XmTextPosition p = GetPosFromX(tf, static_cast<Position>(x));
        _XmTextFieldDrawInsertionPoint(tf, False);
        // The pointer may be on either side of the anchor, and SetSel2 takes left < right as a
        // non-empty range, so the ends are put in order.
        SetSel2(tf, std::min(p, t.sec_anchor), std::max(p, t.sec_anchor), False, event->xmotion.time);
        t.sec_extending = True;
        // Inside the text at once; beyond an edge the auto-scroll timer steps.
        const int M = MarginSum(tf);
        const int top = t.margin_height + tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
        t.select_pos_x = static_cast<Position>(x);
        if (x > M && x < tf->core.width - M && y > top && y < top + t.font_ascent + t.font_descent) {
            if (t.select_id) XtRemoveTimeOut(t.select_id);
            t.select_id = 0;
            SecondaryExtendStep(tf, event->xmotion.time);
        } else {
            // Places the probe about one average character beyond the text area. With M = 9, a
            // character width of 8 and a field 200 wide, the left probe is 9 - 8 - 1 = 0 and the
            // right one 200 + 8 - 9 + 1 = 200. If the pointer has left only above or below, its
            // own x is kept.
            if (x <= M)
                t.select_pos_x = static_cast<Position>(M - t.average_char_width - 1);
            else if (x >= tf->core.width - M)
                t.select_pos_x = static_cast<Position>(tf->core.width + t.average_char_width - M + 1);
            StartSelectScroll(tf);
        }
        if (!watch.Gone()) _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

namespace {

// What was true when the request was sent. The answer comes later, when the field's own cursor and
// selection may already have changed.
struct SecondaryRequest {
    Widget widget;
    Atom property;
    bool held_destination;
    bool move;
    XmTextPosition cursor;
    int replace_length;
};

// Receives the destination's answer to INSERT_SELECTION. A property of None means refusal: the
// secondary selection is cleared but the source text stays. Otherwise a move now deletes the
// source range.
void SecondaryNotify(Widget w, XtPointer closure, XEvent *event, Boolean *) {
    CallOutWatch watch(w);
    SecondaryRequest *req = static_cast<SecondaryRequest *>(closure);
    Display *dpy = XtDisplay(w);
    // Registered for non-maskable events, so other kinds such as client messages arrive here too
    // and must leave the handler in place.
    if (event->type != SelectionNotify) return;
    // Only the answer to our own request counts.
    if (event->xselection.selection != Intern(dpy, "MOTIF_DESTINATION") ||
        event->xselection.requestor != XtWindow(w) ||
        (event->xselection.property != None && event->xselection.property != req->property))
        return;
    // Removed with the same arguments it was added with, before req is freed, so that no later
    // event can reach a dead record.
    XtRemoveEventHandler(w, NoEventMask, True, SecondaryNotify, closure);
    Guarded(w, "secondary transfer", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        Time time = event->xselection.time;
        if (event->xselection.property != None) {
            // Read before SetSel2 below resets both ends to 0.
            XmTextPosition left = t.sec_pos_left, right = t.sec_pos_right;
            if (req->held_destination) {
                // The text went into this same field: the range moved with it.
                const XmTextPosition A = right - left, R = req->replace_length, P = req->cursor;
                // A is the length inserted and R the length it replaced, both ahead of the source.
                // For a source of 5..8 with the cursor at 2 and two characters replaced, the shift
                // is 3 - 2 = 1 and the range to delete is 6..9. A cursor at or beyond right does
                // not shift it.
                if (P <= left) {
                    left += A - R;
                    right += A - R;
                } else if (P < right) {
                    left -= R;
                    right += A - R;
                }
            }
            SetSel2(tf, 0, 0, False, time);
            // SetSel2 was told not to disown and so left the flag set; clearing it makes the next
            // gesture claim the selection anew.
            t.has_secondary = False;
            if (req->move && left < right) {
                // Taken before the removal, as the comparison with right needs the cursor in the
                // old positions. Removing 2..5 with the cursor at 9 puts it at 6.
                XmTextPosition cursor = t.cursor_position;
                if (_XmTextFieldReplaceText(tf, event, left, right, nullptr, 0, False)) {
                    if (watch.Gone()) return;
                    if (req->held_destination) {
                        if (right <= cursor) {
                            _XmTextFieldSetCursorPosition(tf, event, cursor - (right - left), True, True);
                            if (watch.Gone()) return;
                            SetDestination(w, t.cursor_position, False, time);
                        }
                    } else {
                        t.prim_anchor = t.cursor_position;
                        XmTextFieldSetAddMode(w, False);
                    }
                    ValueChanged(tf, event);
                }
            }
        } else {
            SetSel2(tf, 0, 0, False, time);
        }
        t.selection_move = False;
        XDeleteProperty(dpy, XtWindow(w), req->property);
    });
    // Outside the guarded block, so the early returns above still free the request.
    delete req;
}

void SendSecondary(TF tf, XEvent *event, bool move) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    Display *dpy = XtDisplay(w);
    // Moving text to a place within itself or at its edges would change nothing, so the range is
    // only cleared. For 2..5 this covers cursor positions 2 to 5 inclusive.
    if (move && t.has_destination && t.cursor_position >= t.sec_pos_left && t.cursor_position <= t.sec_pos_right) {
        SetSel2(tf, 0, 0, False, event->xbutton.time);
        return;
    }
    Atom property = Intern(dpy, "_XM_TEXT_I_S_PROP");
    // INSERT_SELECTION takes a selection and target pair from the property. Xlib expects format 32
    // data as an array of long, even where long has 64 bits.
    long pair[2] = {static_cast<long>(XA_SECONDARY), static_cast<long>(LocaleEncoding(dpy))};
    XChangeProperty(dpy, XtWindow(w), property, Intern(dpy, "ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(pair), 2);
    TextFDestDataRec *d = GetTextFDestData(w);
    d->has_destination = t.has_destination;
    d->position = t.cursor_position;
    d->replace_length = 0;
    // A primary selection that the cursor touches, ends included, is counted as replaced by the
    // incoming text; SecondaryNotify needs its length to find the source again.
    if (HasSelection(tf) && t.cursor_position >= t.prim_pos_left && t.cursor_position <= t.prim_pos_right)
        d->replace_length = static_cast<int>(t.prim_pos_right - t.prim_pos_left);
    d->quick_key = False;
    SecondaryRequest *req =
        new SecondaryRequest{w, property, t.has_destination != 0, move, t.cursor_position, d->replace_length};
    // In place before the request goes out, so the answer always finds its handler.
    XtAddEventHandler(w, NoEventMask, True, SecondaryNotify, req);
    XConvertSelection(dpy, Intern(dpy, "MOTIF_DESTINATION"), Intern(dpy, "INSERT_SELECTION"), property,
                      XtWindow(w), event->xbutton.time);
}

// Ends the button-2 gesture. A dragged range is sent to the destination, a range released outside
// the window is dropped, and a click without a drag transfers the primary selection to the
// pointer.
void CopyOrMove(Widget w, XEvent *event, bool move) {
    Guarded(w, move ? "move-to" : "copy-to", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        if (event == nullptr || event->type != ButtonRelease) return;
        t.selection_move = move;
        _XmTextFieldDrawInsertionPoint(tf, False);
        Display *dpy = XtDisplay(w);
        XtUngrabPointer(w, event->xbutton.time);
        if (!t.cancel) XtUngrabKeyboard(w, event->xbutton.time);
        XmTextPosition p = GetPosFromX(tf, static_cast<Position>(event->xbutton.x));
        if (t.sel_start) {
            if (t.has_secondary && t.sec_pos_left != t.sec_pos_right) {
                if (event->xbutton.x > tf->core.width || event->xbutton.x < 0 ||
                    event->xbutton.y > tf->core.height || event->xbutton.y < 0) {
                    SetSel2(tf, 0, 0, False, event->xbutton.time);
                    t.has_secondary = False;
                } else {
                    SendSecondary(tf, event, move);
                }
            } else if (!t.sec_drag && !t.cancel && p == t.sec_pos_left) {
                // Reached only when no range was dragged and the release falls on the pressed
                // position.
                t.stuff_pos = p;
                QuickTransfer(w, event, move);
            }
        }
        (void)dpy;
        // Without this the auto-scroll timer would go on extending a finished gesture.
        if (t.select_id) XtRemoveTimeOut(t.select_id);
        t.select_id = 0;
        // Reset after a cancelled gesture as well, so the next press starts afresh. has_secondary
        // is left alone, because the range is still needed until SecondaryNotify runs.
        t.sec_extending = t.sec_drag = t.sel_start = t.cancel = False;
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

}  // namespace

void CopyTo(Widget w, XEvent *event, String *, Cardinal *) { CopyOrMove(w, event, false); }
void MoveTo(Widget w, XEvent *event, String *, Cardinal *) { CopyOrMove(w, event, true); }

// Started by a key, the text goes in at the cursor; started by a button release, at the pointer.
void CopyPrimary(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "copy-primary", [&] {
        _XmTextFieldDrawInsertionPoint(Tf(w), False);
        QuickTransfer(w, event, false);
        _XmTextFieldDrawInsertionPoint(Tf(w), True);
    });
}

// The source is deleted only after the insertion has succeeded, so a refused insertion loses no
// text.
void CutPrimary(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "cut-primary", [&] {
        _XmTextFieldDrawInsertionPoint(Tf(w), False);
        QuickTransfer(w, event, true);
        _XmTextFieldDrawInsertionPoint(Tf(w), True);
    });
}

}  // namespace zvtf
