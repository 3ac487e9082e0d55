// The primary selection gestures: click counting, button-1 selection with
// timer-driven scrolling outside the text, keyboard selection, anchor and
// add mode, and whether a press inside the selection starts a drag.
// Pointer x becomes a position only through the visual hit test, so a
// gesture over right-to-left text selects the logical range between the
// characters under the pointer.
#include <Xm/XmP.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "textfield_p.h"

namespace zvtf {

namespace {

// Milliseconds, as XtAppAddTimeOut takes them: the first scroll step comes 200 ms after the timer
// is armed, a later one 100 ms after the step before it has finished.
constexpr unsigned long kFirstScroll = 200, kNextScroll = 100;
// Pixels, compared with a strict "greater than" on each axis: a pointer 5 pixels from the press
// still counts as a click, 6 pixels as a drag.
constexpr int kDragThreshold = 5;


// Writes x and y only when it returns true. Key events and a null event leave them untouched, so a
// caller must preset them or test the result.
bool PointerX(XEvent *event, Position *x, Position *y) {
    if (event && (event->type == ButtonPress || event->type == ButtonRelease)) {
        *x = static_cast<Position>(event->xbutton.x);
        *y = static_cast<Position>(event->xbutton.y);
        return true;
    }
    if (event && event->type == MotionNotify) {
        *x = static_cast<Position>(event->xmotion.x);
        *y = static_cast<Position>(event->xmotion.y);
        return true;
    }
    return false;
}



// Selects left..right: the range alone while the field owns PRIMARY, else
// taking PRIMARY first (the callbacks of gaining and losing it may destroy
// the field: false then).
bool Select(TF tf, XmTextPosition left, XmTextPosition right, Time time) {
    // Callers pass the anchor first and the moving end second, so a gesture towards the start
    // arrives reversed: anchor 8 and pointer 3 become 3..8.
    if (left > right) std::swap(left, right);
    if (T(tf).has_primary) {
        SetSelection(tf, left, right, True);
        return true;
    }
    CallOutWatch watch(W(tf));
    _XmTextFieldStartSelection(tf, left, right, time);
    return !watch.Gone();
}

// The index can lie beyond the array once set-values has installed a shorter one; the unit then
// falls back to single positions instead of reading past the end.
XmTextScanType Unit(TF tf) {
    XmTextFieldPart &t = T(tf);
    if (t.selection_array_count <= 0 || t.sarray_index >= t.selection_array_count) return XmSELECT_POSITION;
    return t.selection_array[t.sarray_index];
}

// Zero in select_id means that no timer is pending. The code that arms the timer tests for it, so
// the id must be cleared together with the removal.
void StopScroll(TF tf) {
    XmTextFieldPart &t = T(tf);
    if (t.select_id) XtRemoveTimeOut(t.select_id);
    t.select_id = 0;
}

// One step of extending the primary selection to the pointer's x.
void ExtendTo(TF tf, Time time, bool current_middle, XEvent *event) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    // A cancelled gesture also gives up its timer, or later steps would go on stretching the
    // selection.
    if (t.cancel) {
        StopScroll(tf);
        return;
    }
    // The x comes from the field and not from the event, because timer steps have no event and
    // must go on from the last x stored.
    XmTextPosition p = XmTextFieldXYToPos(w, t.select_pos_x, 0);
    double middle;
    // With nothing selected the extension starts at the insertion cursor: anchor and original
    // range all collapse onto it.
    if (!HasSelection(tf)) {
        t.prim_anchor = t.orig_left = t.orig_right = t.cursor_position;
        middle = static_cast<double>(t.cursor_position);
    } else if (current_middle) {
        // Dividing by 2.0 keeps the half: for 3..6 the middle is 4.5, so position 4 lies before it
        // and 5 after it.
        middle = t.prim_pos_left + (t.prim_pos_right - t.prim_pos_left) / 2.0;
    } else {
        middle = t.orig_left + (t.orig_right - t.orig_left) / 2.0;
    }
    // The first step fixes the end farther from the pointer. With an original range of 4..10 the
    // middle is 7: a pointer at 5 anchors at 10, one at 9 anchors at 4, and one exactly at 7 keeps
    // the anchor it had.
    if (!t.extending) {
        if (p < middle)
            t.prim_anchor = t.orig_right;
        else if (p > middle)
            t.prim_anchor = t.orig_left;
    }
    // Stays set until ExtendEnd, so the anchor does not flip when the pointer later crosses the
    // middle.
    t.extending = True;
    XmTextPosition cursor = t.cursor_position;
    switch (Unit(tf)) {
    case XmSELECT_POSITION:
        // A pointer still on the anchor does not take PRIMARY for an empty range. Once the field
        // owns PRIMARY the empty range is passed on, so that dragging back to the anchor can
        // shrink the selection to nothing.
        if ((t.has_primary || p != t.prim_anchor) && !Select(tf, t.prim_anchor, p, time)) return;
        t.pending_off = False;
        cursor = p;
        break;
    case XmSELECT_WHITESPACE:
    case XmSELECT_WORD: {
        XmTextPosition pl, pr, al, ar;
        FindWord(tf, p, &pl, &pr);
        FindWord(tf, t.prim_anchor, &al, &ar);
        // The selection covers both words whole. With the anchor in 0..5 and the pointer in 6..11
        // it is 0..11, and the cursor goes to 11 from position 5 on, to 0 below that.
        if (pl != al || pr != ar) {
            XmTextPosition left = std::min(pl, al), right = std::max(pr, ar);
            if (!Select(tf, left, right, time)) return;
            t.pending_off = False;
            cursor = p >= left + (right - left) / 2 ? right : left;
        } else {
            // Pointer and anchor are in the same word: the selection is left alone and the cursor
            // goes to the word's start, or to its end when the start lies before the present
            // cursor.
            cursor = pl >= t.cursor_position ? pl : pr;
        }
        break;
    }
    default:
        break;
    }
    // Select returns true without a check when the field already owned PRIMARY, so the watch is
    // asked before the field is touched again.
    if (watch.Gone()) return;
    if (cursor != t.cursor_position) {
        SetDestination(w, cursor, False, time);
        _XmTextFieldSetCursorPosition(tf, event, cursor, True, True);
    }
}

// Xt timeouts fire once, so a running scroll is a chain: each step arms the next at its end, and a
// return before that line ends the chain.
void ScrollTimer(XtPointer closure, XtIntervalId *) {
    TF tf = static_cast<TF>(closure);
    Widget w = W(tf);
    CallOutWatch watch(w);
    Guarded(w, "select scroll", [&] {
        XmTextFieldPart &t = T(tf);
        if (t.cancel) {
            // This timer has already fired, so its id is only forgotten; there is nothing left to
            // remove.
            t.select_id = 0;
            return;
        }
        if (t.select_id == 0) return;
        _XmTextFieldDrawInsertionPoint(tf, False);
        if (t.sec_extending) {
            // A timer brings no event, so the selection request carries the time of the last event
            // Xt processed.
            SecondaryExtendStep(tf, XtLastTimestampProcessed(XtDisplay(w)));
        } else if (t.extending) {
            ExtendTo(tf, XtLastTimestampProcessed(XtDisplay(w)), false, nullptr);
        }
        if (watch.Gone()) return;
        // Waits until the server has handled this step's drawing, so that steps cannot pile up on
        // a slow display.
        XSync(XtDisplay(w), False);
        _XmTextFieldDrawInsertionPoint(tf, True);
        t.select_id = XtAppAddTimeOut(XtWidgetToApplicationContext(w), kNextScroll, ScrollTimer, closure);
    });
}

}  // namespace

// Does nothing while a timer is pending, so repeated motion events neither start a second chain
// nor delay the next step.
void StartSelectScroll(TF tf) {
    XmTextFieldPart &t = T(tf);
    if (t.select_id == 0)
        t.select_id = XtAppAddTimeOut(XtWidgetToApplicationContext(W(tf)), kFirstScroll, ScrollTimer, tf);
}

// Fast clicks step through the selection array and a slow one starts again at its first entry.
// With the default array, three fast clicks give a position, then a word, then the whole text; a
// fourth wraps round to a position. The later switch turns the unit into a range and a new cursor.
void GrabFocus(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "grab-focus", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        if (!t.has_focus && FocusPolicy(w) == XmEXPLICIT) XmProcessTraversal(w, XmTRAVERSE_CURRENT);
        if (watch.Gone()) return;
        _XmTextFieldDrawInsertionPoint(tf, False);
        Time time = EventTime(w, event);
        // Time is unsigned, so the order is tested before the subtraction. An equal or older time
        // stamp counts as a first click.
        if (time > t.last_time && time - t.last_time < static_cast<Time>(XtGetMultiClickTime(XtDisplay(w)))) {
            if (++t.sarray_index >= t.selection_array_count) t.sarray_index = 0;
        } else {
            t.sarray_index = 0;
        }
        t.last_time = time;
        Position x, y;
        XmTextPosition position = t.cursor_position;
        // PointerX also accepts releases and motion, hence the second test. Without a press the
        // gesture works from the present cursor.
        bool press = PointerX(event, &x, &y) && event->type == ButtonPress;
        if (press) position = GetPosFromX(tf, x);
        XmTextPosition cursor = t.cursor_position;
        switch (Unit(tf)) {
        case XmSELECT_POSITION:
            t.prim_anchor = position;
            // An owner of PRIMARY collapses its selection to an empty range at the click;
            // otherwise only the anchor is recorded and PRIMARY is not claimed.
            if (t.has_primary) {
                SetSelection(tf, position, position, True);
                t.pending_off = False;
            }
            cursor = position;
            break;
        case XmSELECT_WHITESPACE:
        case XmSELECT_WORD: {
            XmTextPosition left, right;
            // The word is looked up at the insertion cursor, where an earlier click of the series
            // put it; the pointer only decides which end gets the cursor. For a word at 4..10,
            // position 6 gives 4 and position 7 gives 10.
            FindWord(tf, t.cursor_position, &left, &right);
            if (!Select(tf, left, right, time)) return;
            t.pending_off = False;
            cursor = position < left + (right - left) / 2 ? left : right;
            break;
        }
        case XmSELECT_LINE:
        case XmSELECT_PARAGRAPH:
        case XmSELECT_ALL:
            if (!Select(tf, 0, t.string_length, time)) return;
            t.pending_off = False;
            // The nearer end gets the cursor: in a text of 11 characters a press at 4 goes to 0
            // and one at 5 goes to 11. Without a press the cursor stays.
            if (press) cursor = position < t.string_length / 2 ? 0 : t.string_length;
            break;
        default:
            break;
        }
        if (watch.Gone()) return;
        SetDestination(w, cursor, False, time);
        if (cursor != t.cursor_position) _XmTextFieldSetCursorPosition(tf, event, cursor, True, True);
        if (watch.Gone()) return;
        Position cx, cy;
        // Leaves the cursor's own x in select_pos_x, so an extension that starts without a new
        // pointer x begins at the cursor.
        GetXYFromPos(tf, t.cursor_position, &cx, &cy);
        t.select_pos_x = cx;
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void ExtendSelection(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "extend-start", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        if (t.cancel) return;
        _XmTextFieldDrawInsertionPoint(tf, False);
        t.do_drop = False;
        // An event without a pointer leaves both at 0, which counts as left of the text below.
        Position x = 0, y = 0;
        PointerX(event, &x, &y);
        t.select_pos_x = x;
        const int M = MarginSum(tf);
        const int top = t.margin_height + tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
        const Time time = EventTime(w, event);
        // Strictly inside the text area, one line high. With a margin sum of 9 and a width of 200,
        // x from 10 to 190 is inside.
        if (x > M && x < tf->core.width - M && y > top && y < top + t.font_ascent + t.font_descent) {
            StopScroll(tf);
            ExtendTo(tf, time, false, nullptr);
        } else {
            // The stored x is pushed about one character past the edge, so that each timer step
            // reaches text out of view. With a margin sum of 9, characters 7 wide and a width of
            // 200 it becomes 1 or 199. A pointer only above or below the text keeps its x.
            if (x <= M)
                t.select_pos_x = static_cast<Position>(M - t.average_char_width - 1);
            else if (x >= tf->core.width - M)
                t.select_pos_x = static_cast<Position>(tf->core.width + t.average_char_width - M + 1);
            if (t.select_id == 0)
                t.select_id = XtAppAddTimeOut(XtWidgetToApplicationContext(w), kFirstScroll, ScrollTimer, tf);
            // The immediate step uses the pointer's true x; the pushed one is put back afterwards
            // for the timer.
            Position keep = t.select_pos_x;
            t.select_pos_x = x;
            ExtendTo(tf, time, true, event);
            t.select_pos_x = keep;
        }
        if (!watch.Gone()) _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void ExtendEnd(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "extend-end", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        // Both ends at 0 mean no range was selected, so the next extension starts from the cursor;
        // otherwise the finished selection becomes the original range.
        if (t.prim_pos_left != 0 || t.prim_pos_right != 0) {
            t.orig_left = t.prim_pos_left;
            t.orig_right = t.prim_pos_right;
            t.cancel = False;
        } else {
            t.orig_left = t.orig_right = t.cursor_position;
        }
        StopScroll(tf);
        t.select_pos_x = 0;
        // Lets the next ExtendTo choose its anchor afresh.
        t.extending = False;
    });
}

void KeySelect(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Guarded(w, "key-select", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        _XmTextFieldDrawInsertionPoint(tf, False);
        t.orig_left = t.prim_pos_left;
        t.orig_right = t.prim_pos_right;
        // The count is tested first because params[0] exists only when a parameter was given.
        // Without "left" or "right" the range runs from the anchor to the cursor as it stands.
        bool right = *num_params > 0 && std::strcmp(params[0], "right") == 0;
        bool left = *num_params > 0 && std::strcmp(params[0], "left") == 0;
        if (right || left) BalanceAnchor(tf, t.cursor_position);
        t.extending = True;
        XmTextPosition position = t.cursor_position;
        // At either end of the text the position stays put, and the range up to it is still
        // selected.
        if (right && position < t.string_length) ++position;
        if (left && position > 0) --position;
        if ((right || left) && !HasSelection(tf)) t.orig_left = t.orig_right = t.prim_anchor;
        if (position >= 0 && position <= t.string_length) {
            if (!Select(tf, t.prim_anchor, position, EventTime(w, event))) return;
            t.pending_off = False;
            _XmTextFieldSetCursorPosition(tf, event, position, True, True);
            if (watch.Gone()) return;
            SetDestination(w, position, False, EventTime(w, event));
            t.orig_left = t.prim_pos_left;
            t.orig_right = t.prim_pos_right;
        }
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void MoveDestination(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "move-destination", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        Position x = 0, y = 0;
        PointerX(event, &x, &y);
        XmTextPosition p = GetPosFromX(tf, x);
        _XmTextFieldDrawInsertionPoint(tf, False);
        if (HasSelection(tf)) SetDestination(w, p, False, EventTime(w, event));
        t.pending_off = False;
        if (!t.has_focus && FocusPolicy(w) == XmEXPLICIT) XmProcessTraversal(w, XmTRAVERSE_CURRENT);
        if (watch.Gone()) return;
        _XmTextFieldSetCursorPosition(tf, event, p, True, True);
        if (watch.Gone()) return;
        // The ends count as inside: for a selection of 3..7, position 7 leaves pending_off False
        // and 8 sets it.
        if (HasSelection(tf) && (p < t.prim_pos_left || p > t.prim_pos_right)) t.pending_off = True;
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void SetAnchor(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "set-anchor", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        t.prim_anchor = t.cursor_position;
        SetDestination(w, t.prim_anchor, False, EventTime(w, event));
        // While the field owns PRIMARY, a new anchor also empties the selection and leaves add
        // mode.
        if (t.has_primary) {
            SetSelection(tf, t.prim_anchor, t.prim_anchor, True);
            XmTextFieldSetAddMode(w, False);
        }
    });
}

void ToggleAddMode(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "toggle-add-mode", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        _XmTextFieldDrawInsertionPoint(tf, False);
        XmTextFieldSetAddMode(w, !t.add_mode);
        // Entering add mode with nothing selected puts the anchor at the cursor; an existing
        // selection keeps its own.
        if (t.add_mode && !HasSelection(tf)) t.prim_anchor = t.cursor_position;
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void SelectAll(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "select-all", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        _XmTextFieldDrawInsertionPoint(tf, False);
        // An empty value selects nothing and leaves PRIMARY as it is.
        if (t.has_primary)
            SetSelection(tf, 0, t.string_length, True);
        else if (t.string_length > 0)
            _XmTextFieldStartSelection(tf, 0, t.string_length, EventTime(w, event));
        if (watch.Gone()) return;
        t.pending_off = False;
        // The cursor keeps its place: selecting everything moves the anchor to the start, not the
        // insertion point.
        _XmTextFieldSetCursorPosition(tf, event, t.cursor_position, False, False);
        t.prim_anchor = 0;
        SetDestination(w, t.cursor_position, False, EventTime(w, event));
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

void DeselectAll(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "deselect-all", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        _XmTextFieldDrawInsertionPoint(tf, False);
        // Collapses the range at the cursor instead of giving PRIMARY up here.
        SetSelection(tf, t.cursor_position, t.cursor_position, True);
        t.pending_off = True;
        _XmTextFieldSetCursorPosition(tf, event, t.cursor_position, True, True);
        if (watch.Gone()) return;
        t.prim_anchor = t.cursor_position;
        SetDestination(w, t.cursor_position, False, EventTime(w, event));
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

namespace {

// Root coordinates of the press, handed to the event predicate through its untyped argument.
struct DragWait {
    int x_root, y_root;
};

// Xlib calls this for queued events with the display locked, so it must make no Xlib calls. True
// ends the wait.
Bool ReleaseOrFarMotion(Display *, XEvent *event, XPointer arg) {
    DragWait *d = reinterpret_cast<DragWait *>(arg);
    if (event->type == ButtonRelease) return True;
    if (event->type == MotionNotify)
        return std::abs(event->xmotion.x_root - d->x_root) > kDragThreshold ||
               std::abs(event->xmotion.y_root - d->y_root) > kDragThreshold;
    return False;
}

bool PressStartsDrag(TF tf, XEvent *event) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    if (event == nullptr || event->type != ButtonPress) return false;
    XmTextPosition p = GetPosFromX(tf, static_cast<Position>(event->xbutton.x));
    if (!HasSelection(tf)) return false;
    Position lx, ly, rx, ry;
    GetXYFromPos(tf, t.prim_pos_left, &lx, &ly);
    GetXYFromPos(tf, t.prim_pos_right, &rx, &ry);
    // At an end position the pointer may be on either side of the boundary, so its x decides. If
    // the selection starts at x 40, a press at 42 that resolves to the left end is inside and one
    // at 38 is not.
    bool inside = (p > t.prim_pos_left && p < t.prim_pos_right) ||
                  (p == t.prim_pos_left && event->xbutton.x > lx) ||
                  (p == t.prim_pos_right && event->xbutton.x < rx);
    if (!inside) return false;
    // A press soon after the last counted click belongs to a multi-click, so it goes to click
    // counting without waiting.
    Time time = event->xbutton.time;
    if (time > t.last_time && time - t.last_time < static_cast<Time>(XtGetMultiClickTime(XtDisplay(w))))
        return false;
    DragWait d = {event->xbutton.x_root, event->xbutton.y_root};
    XEvent next;
    // Blocks until the button is released or the pointer has moved far enough. Peeking leaves the
    // event in the queue, so the release or motion is still dispatched afterwards.
    XPeekIfEvent(XtDisplay(w), &next, ReleaseOrFarMotion, reinterpret_cast<XPointer>(&d));
    return next.type == MotionNotify;
}

}  // namespace

void ProcessPress(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Guarded(w, "process-press", [&] {
        // Tf treats the widget as a text field, so the class is checked first. Exactly two action
        // names are needed: the first for an ordinary press, the second for a drag.
        if (*num_params != 2 || !_XmIsFastSubclass(XtClass(w), XmTEXT_FIELD_BIT)) return;
        const char *name = PressStartsDrag(Tf(w), event) ? params[1] : params[0];
        XtCallActionProc(w, const_cast<char *>(name), event, params, *num_params);
    });
}

}  // namespace zvtf
