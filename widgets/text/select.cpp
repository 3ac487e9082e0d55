// Primary and secondary selections made with the mouse and the keyboard:
// the multi-click cycle, dragging with its threshold and automatic
// scrolling, Shift extension, keyboard selection, the destination cursor,
// the button-2 gesture (drag or secondary selection) and cancelling.
// Positions come from the output's visual hit test, so a drag over a
// right-to-left line selects what lies under the pointer.
#include <X11/Xatom.h>
#include <Xm/XmAll.h>

#include <cstring>
#include <utility>

#include "callout.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvcommon::CallOutWatch;
using zvtext::InData;
using zvtext::NonEmptySelection;
using zvtext::Scan;
using zvtext::Src;
using zvtext::TW;
using zvtext::W;

namespace {

// The point is cut to 16 bits, the range of a Position. The result depends on the present
// scrolling, so it is asked for anew after the view has moved.
XmTextPosition PosAt(XmTextWidget tw, int x, int y) {
    return tw->text.output->XYToPos(tw, static_cast<Position>(x), static_cast<Position>(y));
}

// The pointer of a button or motion event.
bool EventPoint(XEvent *event, int *x, int *y) {
    // On false x and y are left alone, so callers that ignore the result set both to 0 beforehand.
    if (event == nullptr) return false;
    switch (event->type) {
    case ButtonPress:
    case ButtonRelease:
        *x = event->xbutton.x;
        *y = event->xbutton.y;
        return true;
    case MotionNotify:
        *x = event->xmotion.x;
        *y = event->xmotion.y;
        return true;
    // Key events carry the pointer's place too, which lets the mouse actions be bound to keys.
    case KeyPress:
    case KeyRelease:
        *x = event->xkey.x;
        *y = event->xkey.y;
        return true;
    default:
        return false;
    }
}

// Under the pointer policy focus follows the mouse and needs no traversal. Traversal runs focus
// callbacks, so callers check afterwards that the widget still exists.
void TakeFocusIfExplicit(Widget w) {
    if (zvtext::FocusPolicy(w) == XmEXPLICIT) XmProcessTraversal(w, XmTRAVERSE_CURRENT);
}

// Takes the timing from the vertical scroll bar, so that drag scrolling runs at the bar's pace.
// The fallback serves when there is no bar or its delay is 0 or less.
int ScrollBarDelay(XmTextWidget tw, const char *resource, int fallback) {
    Widget bar = zvtext::VerticalScrollBar(tw);
    if (bar == nullptr) return fallback;
    int delay = fallback;
    XtVaGetValues(bar, resource, &delay, nullptr);
    return delay > 0 ? delay : fallback;
}

// ---- Multi-click and the unit under a point. ----

void SetSelectionType(XmTextWidget tw, XEvent *event) {
    // Each press within the multi-click time of the last moves select_type one entry on in
    // selection_array and wraps at the end; a later press starts again at entry 0.
    InputData data = InData(tw);
    Time time = zvtext::EventTime(W(tw), event);
    unsigned long multi = static_cast<unsigned long>(XtGetMultiClickTime(zvtext::Dpy(tw)));
    unsigned long gap = time - data->last_time;
    // The order of the times is tested first, because an older time would give a huge unsigned
    // gap. A toolkit value of exactly 200 is widened, so that gaps up to 499 count.
    bool continuing = time > data->last_time && (multi == 200 ? gap <= 499 : gap < multi);
    if (continuing) {
        int i = 0;
        // A type that is not in the array leaves i at the count, and next then wraps to 0. In an
        // array of four, entry 3 is likewise followed by entry 0.
        while (i < data->selection_array_count && data->selection_array[i] != data->select_type)
            ++i;
        int next = i + 1;
        if (next >= data->selection_array_count) next = 0;
        data->select_type = data->selection_array[next];
    } else {
        data->select_type = data->selection_array[0];
    }
    // Stored for single presses as well, so the time runs from press to press. PressInSelection
    // compares with it too.
    data->last_time = time;
}

// Every step below calls out (gaining PRIMARY, the motion callbacks): false
// when the widget is gone afterwards.
bool SelectAtPosition(XmTextWidget tw, int x, int y, Time time) {
    // Selects the unit around a point and makes it the base of later extension. When the widget is
    // gone the function leaves without enabling redisplay, since nothing of it may be touched any
    // more.
    InputData data = InData(tw);
    CallOutWatch watch(W(tw));
    _XmTextDisableRedisplay(tw, False);
    XmTextPosition p = PosAt(tw, x, y);
    XmTextPosition left = Scan(tw, p, data->select_type, XmsdLeft, False);
    // Only a line selection takes in what ends the line, so a cut line leaves no empty one behind.
    XmTextPosition right = Scan(tw, p, data->select_type, XmsdRight,
                                data->select_type == XmSELECT_LINE);
    Src(tw)->SetSelection(Src(tw), left, right, time);
    if (watch.Gone()) return false;
    tw->text.pending_off = False;
    // The cursor goes to the nearer end. In a unit from 10 to 20, position 13 gives direction 0
    // and cursor 10; position 15 is equally far from both and gives 1 and cursor 20.
    data->extend_dir = p - left < right - p ? 0 : 1;
    _XmTextSetCursorPosition(W(tw), data->extend_dir == 0 ? left : right);
    if (watch.Gone()) return false;
    _XmTextSetDestinationSelection(W(tw), tw->text.cursor_position, False, time);
    if (watch.Gone()) return false;
    XmTextShowPosition(W(tw), -1);
    _XmTextEnableRedisplay(tw);
    // ExtendPrimarySelection takes its pivot and its anchor from these two, so the unit first
    // selected stays selected while the drag goes on.
    data->orig_left = left;
    data->orig_right = right;
    return true;
}

// ---- Extending. ----

// False when the widget is gone afterwards.
bool ExtendPrimarySelection(XmTextWidget tw, Time time) {
    // Extends to the point in select_pos_x and select_pos_y, which CheckPointerScrolling has
    // stored. Both the motion action and the timer come through here. A cancelled gesture returns
    // true, since the widget still exists.
    InputData data = InData(tw);
    if (data->cancel) {
        zvtext::StopScrollTimer(data);
        return true;
    }
    CallOutWatch watch(W(tw));
    _XmTextDisableRedisplay(tw, False);
    XmTextPosition left, right;
    double pivot;
    if (NonEmptySelection(tw, &left, &right)) {
        // The middle of the original unit, kept as a fraction: for 10 to 15 it is 12.5, so 12 lies
        // on the left and 13 on the right.
        pivot = data->orig_left + (data->orig_right - data->orig_left) / 2.0;
    } else {
        // With nothing selected the extension starts from the destination cursor, as an empty
        // unit.
        data->anchor = tw->text.dest_position;
        data->orig_left = data->orig_right = data->anchor;
        pivot = data->anchor;
    }
    XmTextPosition p = PosAt(tw, data->select_pos_x, data->select_pos_y);
    // The anchor is the end of the original unit away from the pointer, so that unit is covered in
    // both directions. The direction is set here on the first step only; later steps turn it by
    // crossing the anchor.
    if (p <= pivot) {
        data->anchor = data->orig_right;
        if (!data->extending) data->extend_dir = 0;
    } else {
        data->anchor = data->orig_left;
        if (!data->extending) data->extend_dir = 1;
    }
    data->extending = True;
    // With an original unit of 10 to 20 drawn to the right, a pointer at 5 makes 20 the anchor. As
    // 5 lies before it, the direction turns to 0 and the selection runs from the unit around 5 up
    // to 20.
    if ((data->extend_dir == 1 && p < data->anchor) || (data->extend_dir == 0 && p > data->anchor))
        data->extend_dir = data->extend_dir ? 0 : 1;
    XmTextPosition cursor;
    if (data->extend_dir == 1) {
        // The moving end is rounded outwards to a whole unit, so a drag after a double click can
        // grow word by word.
        right = Scan(tw, p, data->select_type, XmsdRight, data->select_type == XmSELECT_LINE);
        left = data->anchor;
        cursor = right;
    } else {
        left = Scan(tw, p, data->select_type, XmsdLeft, False);
        right = data->anchor;
        cursor = left;
    }
    // Taking PRIMARY calls out, as do the cursor and destination calls below, so the watch is
    // asked after each of them before tw or data is used.
    Src(tw)->SetSelection(Src(tw), left, right, time);
    if (watch.Gone()) return false;
    tw->text.pending_off = False;
    _XmTextSetCursorPosition(W(tw), cursor);
    if (watch.Gone()) return false;
    _XmTextSetDestinationSelection(W(tw), tw->text.cursor_position, False, time);
    if (watch.Gone()) return false;
    _XmTextEnableRedisplay(tw);
    return true;
}

// False when the widget is gone afterwards.
bool ExtendSecondarySelection(XmTextWidget tw, Time time) {
    // Moves one end of the secondary selection to the stored point, position by position and
    // without rounding to units. sec_extend_dir says which end moves.
    InputData data = InData(tw);
    CallOutWatch watch(W(tw));
    XmTextPosition p = PosAt(tw, data->select_pos_x, data->select_pos_y);
    _XmTextDisableRedisplay(tw, False);
    XmTextPosition left = 0, right = 0;
    _XmTextGetSel2(tw, &left, &right);
    // Passing the start turns the selection over. Started at 10 and drawn to 18, a pointer at 6
    // resets both ends to 10 and then moves the left one, giving 6 to 10.
    if ((data->sec_extend_dir == 1 && p < data->sec_orig_left) ||
        (data->sec_extend_dir == 0 && p > data->sec_orig_right)) {
        data->sec_extend_dir = data->sec_extend_dir ? 0 : 1;
        left = data->sec_orig_left;
        right = data->sec_orig_right;
    }
    if (data->sec_extend_dir == 1)
        right = p;
    else
        left = p;
    _XmTextSetSel2(tw, left, right, time);
    if (watch.Gone()) return false;
    XmTextShowPosition(W(tw), p);
    _XmTextEnableRedisplay(tw);
    return true;
}

// One step of automatic scrolling: extends towards the point beyond the edge, which brings new
// text into view, then sets the next timer. The client data is the widget, so the timer must be
// removed before the widget goes.
void ScrollTimerProc(XtPointer client_data, XtIntervalId *) {
    XmTextWidget tw = static_cast<XmTextWidget>(client_data);
    zvtext::Guarded(W(tw), "selection scrolling", [&] {
        InputData data = InData(tw);
        // An Xt timer fires once and its id is then spent. It is cleared here so that
        // StopScrollTimer does not remove a timer that no longer exists.
        if (data->cancel || data->select_id == 0) {
            data->select_id = 0;
            return;
        }
        Time time = XtLastTimestampProcessed(zvtext::Dpy(tw));
        bool kept = true;
        if (data->sec_extending)
            kept = ExtendSecondarySelection(tw, time);
        else if (data->extending)
            kept = ExtendPrimarySelection(tw, time);
        // After a false result neither tw nor data exists, so no new timer may be set.
        if (!kept) return;
        // Waits for the server to finish drawing, otherwise a slow display would collect steps and
        // go on scrolling after the button is up.
        XSync(zvtext::Dpy(tw), False);
        data->select_id =
            XtAppAddTimeOut(XtWidgetToApplicationContext(W(tw)),
                            static_cast<unsigned long>(ScrollBarDelay(tw, XmNrepeatDelay, 100)),
                            ScrollTimerProc, tw);
    });
}

// Whether a point outside the text drives the timer scrolling.
bool CheckPointerScrolling(XmTextWidget tw, XEvent *event) {
    // Stores the point to extend to and says who does it. False leaves the step to the caller at
    // once; true means the timer does it.
    InputData data = InData(tw);
    int x = 0, y = 0;
    EventPoint(event, &x, &y);
    data->select_pos_x = static_cast<Position>(x);
    data->select_pos_y = static_cast<Position>(y);
    // Inside means strictly between the area's bounds.
    const zvtext::TextArea a = zvtext::TextAreaOf(tw);
    if (x > a.left && x < a.right && y > a.top && y < a.bottom) {
        zvtext::StopScrollTimer(data);
        return false;
    }
    // Outside, the point aims one character or one line beyond the area.
    if (x <= a.left)
        data->select_pos_x = static_cast<Position>(a.left - a.char_width - 1);
    else if (x >= a.right)
        data->select_pos_x = static_cast<Position>(a.right + a.char_width + 1);
    // Aiming a line height above the area makes the hit test find the line before the first one
    // shown. When the text is already at its top, x 0 takes the selection to the line's edge.
    if (y <= a.top) {
        data->select_pos_y = static_cast<Position>(a.top - a.line_height);
        if (tw->text.top_line == 0) data->select_pos_x = 0;
    } else if (y >= a.bottom) {
        data->select_pos_y = static_cast<Position>(a.bottom + a.line_height);
    }
    // A running timer is kept. Further motion outside only changes the stored point, so moving the
    // mouse does not speed up the scrolling.
    if (data->select_id == 0)
        data->select_id =
            XtAppAddTimeOut(XtWidgetToApplicationContext(W(tw)),
                            static_cast<unsigned long>(ScrollBarDelay(tw, XmNinitialDelay, 200)),
                            ScrollTimerProc, tw);
    return true;
}

// Over [sec_pos_left, sec_pos_right) the primary selection's highlight
// comes back where the two overlap, the normal one elsewhere.
void ClearSecondaryHighlight(XmTextWidget tw) {
    // Must run while sec_pos_left and sec_pos_right still hold the old range; _XmTextSetSel2
    // therefore calls it before storing a new one.
    InputData data = InData(tw);
    Widget w = W(tw);
    XmTextPosition l = data->sec_pos_left, r = data->sec_pos_right;
    XmTextPosition pl, pr;
    if (!Src(tw)->GetSelection(Src(tw), &pl, &pr)) {
        XmTextSetHighlight(w, l, r, XmHIGHLIGHT_NORMAL);
        return;
    }
    // The overlap of the two ranges. Secondary 5 to 20 over primary 10 to 15 becomes normal 5 to
    // 10, selected 10 to 15 and normal 15 to 20; without overlap in_l is not below in_r.
    XmTextPosition in_l = l > pl ? l : pl, in_r = r < pr ? r : pr;
    if (in_l < in_r) {
        if (l < in_l) XmTextSetHighlight(w, l, in_l, XmHIGHLIGHT_NORMAL);
        XmTextSetHighlight(w, in_l, in_r, XmHIGHLIGHT_SELECTED);
        if (in_r < r) XmTextSetHighlight(w, in_r, r, XmHIGHLIGHT_NORMAL);
    } else {
        XmTextSetHighlight(w, l, r, XmHIGHLIGHT_NORMAL);
    }
}

// Whether the press at the event's point lies inside the non-empty primary
// selection; at an end only when the pointer lies on its inner side.
bool PointInSelection(XmTextWidget tw, int x, int y) {
    XmTextPosition left, right;
    if (!NonEmptySelection(tw, &left, &right)) return false;
    XmTextPosition p = PosAt(tw, x, y);
    if (left < p && p < right) return true;
    Position px = 0, py = 0;
    // Position left can be hit from both sides of the boundary, so the pointer's x decides: right
    // of the boundary is inside. At the other end the test is mirrored.
    if (p == left && tw->text.output->PosToXY(tw, left, &px, &py) && px < x) return true;
    if (p == right && tw->text.output->PosToXY(tw, right, &px, &py) && x < px) return true;
    return false;
}

// Where the press happened, in root coordinates, so the comparison holds even if the event is
// reported relative to another window.
struct PeekPress {
    int root_x, root_y;
};

// Tells XPeekIfEvent which event settles the question: a release, or a motion of more than 5
// pixels along one axis. It must not call Xlib, because the display is locked while it runs.
Bool PeekMotionOrRelease(Display *, XEvent *event, XPointer arg) {
    const PeekPress *press = reinterpret_cast<const PeekPress *>(arg);
    if (event->type == ButtonRelease) return True;
    if (event->type != MotionNotify) return False;
    int dx = event->xmotion.x_root - press->root_x, dy = event->xmotion.y_root - press->root_y;
    return dx > 5 || dx < -5 || dy > 5 || dy < -5;
}

// A press inside the selection that is followed by a drag, rather than a
// release or a further click.
bool PressInSelection(XmTextWidget tw, XEvent *event) {
    // Besides looking at the point this waits for the user's next move, so it can block until the
    // button is released or the mouse has moved far enough.
    if (event == nullptr || (event->type != ButtonPress && event->type != ButtonRelease))
        return false;
    if (!PointInSelection(tw, event->xbutton.x, event->xbutton.y)) return false;
    InputData data = InData(tw);
    Time time = event->xbutton.time;
    unsigned long multi = static_cast<unsigned long>(XtGetMultiClickTime(zvtext::Dpy(tw)));
    // A press soon after the last one belongs to a multi-click and must not start a drag, even
    // inside the selection.
    if (time > data->last_time && time - data->last_time < multi) return false;
    PeekPress press = {event->xbutton.x_root, event->xbutton.y_root};
    XEvent next;
    // Peeking leaves the event in the queue, so the release or motion still reaches the action
    // bound to it.
    XPeekIfEvent(zvtext::Dpy(tw), &next, PeekMotionOrRelease, reinterpret_cast<XPointer>(&press));
    return next.type == MotionNotify;
}

// The frame of the actions below: runs the body under Guarded and does nothing for a widget
// without input data.
template <typename F>
void Act(Widget w, const char *name, F &&f) {
    zvtext::Guarded(w, name, [&] {
        if (TW(w)->text.input == nullptr) return;
        f(TW(w));
    });
}

}  // namespace

namespace zvtext {

// The distance must be greater than the threshold along one axis: with a threshold of 4, a move by
// 4 is still a click and by 5 a drag. An event without a point is no drag.
bool Dragged(int x, int y, XEvent *event, int threshold) {
    int ex = 0, ey = 0;
    if (!EventPoint(event, &ex, &ey)) return false;
    int dx = ex - x, dy = ey - y;
    return dx > threshold || -dx > threshold || dy > threshold || -dy > threshold;
}

// Can be called with no timer running. The id of 0 afterwards is what CheckPointerScrolling reads
// as leave to start one.
void StopScrollTimer(InputData data) {
    if (data->select_id) XtRemoveTimeOut(data->select_id);
    data->select_id = 0;
}

// Remembers the press for ExtendAdjust, which waits for the threshold from there. An event without
// a point stores 0, 0, which reads as no hint.
void SetSelectionHint(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "set-selection-hint", [&](XmTextWidget tw) {
        int x = 0, y = 0;
        EventPoint(event, &x, &y);
        InData(tw)->selection_hint_x = x;
        InData(tw)->selection_hint_y = y;
    });
}

void SelectAdjust(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "select-adjust", [&](XmTextWidget tw) {
        int x = 0, y = 0;
        if (!EventPoint(event, &x, &y)) return;
        SelectAtPosition(tw, x, y, EventTime(w, event));
    });
}

// The start of a press: sets the anchor, then the hint, then the unit from the click count.
// SelectAdjust reads the unit, so it has to come last.
void SelectStart(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "select-start", [&](XmTextWidget tw) {
        int x = 0, y = 0;
        if (!EventPoint(event, &x, &y)) return;
        InputData data = InData(tw);
        CallOutWatch watch(w);
        CursorOff(tw);
        data->anchor = PosAt(tw, x, y);
        SetSelectionHint(w, event, params, num_params);
        SetSelectionType(tw, event);
        XmTextPosition left, right;
        // A single press with no selection only moves the destination. In the other cases
        // SelectAdjust selects at the point and so replaces the old selection.
        if (data->select_type != XmSELECT_POSITION || NonEmptySelection(tw, &left, &right))
            SelectAdjust(w, event, params, num_params);
        else
            _XmTextSetDestinationSelection(w, data->anchor, False, EventTime(w, event));
        if (!watch.Gone()) CursorOn(tw);
    });
}

void GrabFocus(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "grab-focus", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        // ExtendEnd and ProcessCancel leave cancel set, and ExtendAdjust ignores motion while it
        // is. A new press has to clear it.
        data->cancel = False;
        // Later actions on the same event see the point inside the text.
        if (event && (event->type == ButtonPress || event->type == ButtonRelease)) {
            const zvtext::TextArea a = zvtext::TextAreaOf(tw);
            // References into the event itself, so the actions called below get the moved point.
            // With the area's left bound at 5, a press at x 2 becomes one at 6, strictly inside.
            int &x = event->xbutton.x, &y = event->xbutton.y;
            if (x <= a.left) x = a.left + 1;
            if (x >= a.right) x = a.right - 1;
            if (y <= a.top) y = a.top + 1;
            if (y >= a.bottom) y = a.bottom - 1;
        }
        CallOutWatch watch(w);
        // Focus first, then the selection, then the insertion point. Each step can run callbacks
        // that destroy the widget, hence the check between them.
        TakeFocusIfExplicit(w);
        if (watch.Gone()) return;
        SelectStart(w, event, params, num_params);
        if (watch.Gone()) return;
        // For a multi-click the cursor was already placed at an end of the selected unit and must
        // stay there.
        if (InData(tw)->select_type == XmSELECT_POSITION)
            SetInsertionPoint(w, event, params, num_params);
    });
}

// The motion action of a drag: waits for the threshold, selects the unit at the press, then
// extends to the pointer. A motion after ExtendEnd is dropped because cancel is set.
void ExtendAdjust(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "extend-adjust", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        if (data->cancel) return;
        CallOutWatch watch(w);
        CursorOff(tw);
        if (!zvtext::HasFocus(tw) && FocusPolicy(w) == XmEXPLICIT) {
            XmProcessTraversal(w, XmTRAVERSE_CURRENT);
            if (watch.Gone()) return;
        }
        Time time = EventTime(w, event);
        if (data->selection_hint_x || data->selection_hint_y) {
            // Until the pointer has left the press far enough nothing is selected, so an unsteady
            // click does not select a character.
            if (!Dragged(data->selection_hint_x, data->selection_hint_y, event, data->threshold)) {
                CursorOn(tw);
                return;
            }
            // Starts at the pressed point, not at the pointer, so the characters passed within the
            // threshold are selected too. Clearing the hint lets later motions skip the test.
            if (!SelectAtPosition(tw, data->selection_hint_x, data->selection_hint_y, time)) return;
            data->selection_hint_x = data->selection_hint_y = 0;
            data->extending = True;
        }
        // When the point is outside the text the first call returns true and the extension is left
        // to the timer. The function returns early only if the widget went away.
        if (!CheckPointerScrolling(tw, event) && !ExtendPrimarySelection(tw, time)) return;
        CursorOn(tw);
    });
}

void ExtendStart(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "extend-start", [&](XmTextWidget tw) {
        InData(tw)->cancel = False;
        ExtendAdjust(w, event, params, num_params);
    });
}

void ExtendEnd(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "extend-end", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        bool hint = data->selection_hint_x || data->selection_hint_y;
        // The release counts as a last motion if a drag was under way or if it lies beyond the
        // threshold itself, as when no motion event came between press and release.
        if (data->extending ||
            (hint && Dragged(data->selection_hint_x, data->selection_hint_y, event,
                             data->threshold))) {
            CallOutWatch watch(w);
            ExtendAdjust(w, event, params, num_params);
            if (watch.Gone()) return;
            XmTextPosition left, right;
            // The finished selection becomes the base for a later Shift extension and the state
            // that ProcessCancel goes back to.
            if (Src(tw)->GetSelection(Src(tw), &left, &right)) {
                data->orig_left = left;
                data->orig_right = right;
            }
        }
        StopScrollTimer(data);
        data->select_pos_x = data->select_pos_y = 0;
        data->extending = False;
        data->selection_hint_x = data->selection_hint_y = 0;
        // Marks the gesture as over: motion is ignored until a press action clears this again.
        data->cancel = True;
    });
}

// Extends by keyboard. left and right move the cursor by one position, up and down go to
// MoveLineExtending, and without a known parameter the selection is drawn from the anchor to the
// present cursor.
void KeySelect(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "key-select", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        Time time = EventTime(w, event);
        const char *param = num_params && *num_params > 0 ? params[0] : "";
        bool right_p = std::strcmp(param, "right") == 0, left_p = std::strcmp(param, "left") == 0;
        bool up = std::strcmp(param, "up") == 0, down = std::strcmp(param, "down") == 0;
        XmTextPosition left = 0, right = 0;
        if (!Src(tw)->GetSelection(Src(tw), &left, &right)) left = right = 0;
        // The state before the key, which ProcessCancel restores if it runs while extending is
        // set.
        data->orig_left = left;
        data->orig_right = right;
        XmTextPosition cursor = tw->text.cursor_position;
        if (right_p || left_p) SetAnchorBalancing(tw, cursor);
        data->selection_hint_x = data->selection_hint_y = 0;
        data->extending = True;
        CallOutWatch watch(w);
        CursorOff(tw);
        _XmTextDisableRedisplay(tw, False);
        // The ending shared by the early exits. It pairs with the disable above and takes back
        // extending, but touches nothing when the widget is gone.
        auto finish = [&] {
            if (watch.Gone()) return;
            _XmTextEnableRedisplay(tw);
            data->extending = False;
            CursorOn(tw);
        };
        if (up || down) {
            MoveLineExtending(w, event, down);
            finish();
            return;
        }
        XmTextPosition pos = cursor;
        XmTextPosition wl, wr;
        bool selected = NonEmptySelection(tw, &wl, &wr);
        if (right_p || left_p) {
            pos = right_p ? cursor + 1 : cursor - 1;
            // The first key of a new selection starts from an empty range at the cursor, with the
            // original range collapsed onto the anchor.
            if (!selected) {
                wl = wr = cursor;
                data->orig_left = data->orig_right = data->anchor;
            }
        } else if (!selected) {
            wl = data->anchor < cursor ? data->anchor : cursor;
            wr = data->anchor < cursor ? cursor : data->anchor;
        }
        // A step before the start or past the end changes nothing, but still has to go through
        // finish to enable redisplay.
        if (pos < 0 || pos > tw->text.last_position) {
            finish();
            return;
        }
        // At the anchor itself neither test holds and the earlier direction stays.
        if (pos < data->anchor) data->extend_dir = 0;
        if (pos > data->anchor) data->extend_dir = 1;
        if (data->extend_dir == 1) {
            // Looks towards the side the end is moving to. With 5 to 10 selected from anchor 5,
            // the left key gives 9, which is below 10, so the scan goes left and the selection
            // shrinks.
            right = Scan(tw, pos, data->select_type, pos < wr ? XmsdLeft : XmsdRight, False);
            left = data->anchor;
        } else {
            left = Scan(tw, pos, data->select_type, wl < pos ? XmsdRight : XmsdLeft, False);
            right = data->anchor;
        }
        // A scan by whole units can pass the anchor, and SetSelection is to get its ends in order.
        if (right < left) std::swap(left, right);
        Src(tw)->SetSelection(Src(tw), left, right, time);
        if (watch.Gone()) return;
        tw->text.pending_off = False;
        _XmTextSetCursorPosition(w, pos);
        if (watch.Gone()) return;
        _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, time);
        if (watch.Gone()) return;
        // bottom_position is the first position below the view, so a cursor arriving there has to
        // be scrolled in.
        if (tw->text.auto_show_cursor_position && pos == tw->text.bottom_position)
            tw->text.output->MakePositionVisible(tw, pos);
        _XmTextEnableRedisplay(tw);
        if (Src(tw)->GetSelection(Src(tw), &left, &right)) {
            data->orig_left = left;
            data->orig_right = right;
        }
        data->extending = False;
        CursorOn(tw);
    });
}

void SetAnchor(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "set-anchor", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        Time time = EventTime(w, event);
        data->anchor = tw->text.cursor_position;
        CallOutWatch watch(w);
        _XmTextSetDestinationSelection(w, data->anchor, False, time);
        if (watch.Gone()) return;
        XmTextPosition left, right;
        // An existing selection is collapsed to an empty one at the anchor, so the next extension
        // starts from there and not from the old range.
        if (Src(tw)->GetSelection(Src(tw), &left, &right))
            Src(tw)->SetSelection(Src(tw), data->anchor, data->anchor, time);
    });
}

// Selects from 0 to the end without moving the cursor or the view. The anchor goes to 0, so a
// later extension counts from the start of the text.
void SelectAll(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "select-all", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        CursorOff(tw);
        data->select_type = XmSELECT_ALL;
        CallOutWatch watch(w);
        Src(tw)->SetSelection(Src(tw), 0, tw->text.last_position, EventTime(w, event));
        if (watch.Gone()) return;
        _XmTextMovingCursorPosition(tw, tw->text.cursor_position);
        data->anchor = 0;
        CursorOn(tw);
    });
}

void DeselectAll(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "deselect-all", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        Time time = EventTime(w, event);
        XmTextPosition cursor = tw->text.cursor_position;
        CallOutWatch watch(w);
        CursorOff(tw);
        _XmTextSetDestinationSelection(w, cursor, False, time);
        if (watch.Gone()) return;
        // Puts the unit back to single positions, so the next extension by key does not go on in
        // words or lines.
        data->select_type = XmSELECT_POSITION;
        // The destination's owner change may have changed the text.
        cursor = tw->text.cursor_position;
        Src(tw)->SetSelection(Src(tw), cursor, cursor, time);
        if (watch.Gone()) return;
        _XmTextMovingCursorPosition(tw, cursor);
        data->anchor = cursor;
        CursorOn(tw);
    });
}

// Moves cursor and destination while the primary selection stays. The destination is set only if
// there is a selection with something in it.
void MoveDestination(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "move-destination", [&](XmTextWidget tw) {
        int x = 0, y = 0;
        if (!EventPoint(event, &x, &y)) return;
        CursorOff(tw);
        XmTextPosition p = PosAt(tw, x, y);
        XmTextPosition left = 0, right = 0;
        bool has = Src(tw)->GetSelection(Src(tw), &left, &right);
        CallOutWatch watch(w);
        if (has && left < right)
            _XmTextSetDestinationSelection(w, p, False, EventTime(w, event));
        if (watch.Gone()) return;
        tw->text.pending_off = False;
        TakeFocusIfExplicit(w);
        if (watch.Gone()) return;
        _XmTextSetCursorPosition(w, p);
        if (watch.Gone()) return;
        // Read again, because the focus and motion callbacks run above can have changed the
        // selection.
        has = Src(tw)->GetSelection(Src(tw), &left, &right);
        if (!has) left = right = 0;
        XmTextPosition c = tw->text.cursor_position;
        // A cursor on either end still counts as inside. Only outside the selection is pending_off
        // raised.
        if (c < left || c > right) tw->text.pending_off = True;
        CursorOn(tw);
    });
}

// Only prepares the secondary selection: nothing is selected until SecondaryAdjust sees the
// pointer pass the threshold from the point kept here.
void SecondaryStart(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "secondary-start", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        Time time = EventTime(w, event);
        int x = 0, y = 0;
        EventPoint(event, &x, &y);
        // Tells SecondaryReleaseHandler that this press took the keyboard, so that the release
        // gives it back.
        data->sel_start = True;
        // If the press activated a synchronous grab, events stay frozen until this call and no
        // motion would arrive.
        XAllowEvents(XtDisplay(w), AsyncBoth, time);
        data->sec_hint_x = x;
        data->sec_hint_y = y;
        data->selection_move = False;
        data->cancel = False;
        // At the press's time, not the server's: the release can be stamped
        // before the server sees this grab, and an ungrab older than its
        // grab is ignored, which would leave the keyboard with the text
        // (a menu's mnemonic key then reaches the document too).
        if (XtGrabKeyboard(w, False, GrabModeAsync, GrabModeAsync, time) != GrabSuccess)
            Warn(w, "XtGrabKeyboard failed");
    });
}

void ProcessBDrag(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "process-bdrag", [&](XmTextWidget tw) {
        int x = 0, y = 0;
        if (!EventPoint(event, &x, &y)) return;
        CallOutWatch watch(w);
        CursorOff(tw);
        if (PointInSelection(tw, x, y)) {
            // A drag of the selection takes no keyboard grab here, so the release handler must not
            // act for it.
            InData(tw)->sel_start = False;
            SecondaryDrag(w, event, params, num_params);
        } else {
            SecondaryStart(w, event, params, num_params);
        }
        if (!watch.Gone()) CursorOn(tw);
    });
}

void SecondaryAdjust(Widget w, XEvent *event, String *, Cardinal *) {
    Act(w, "secondary-adjust", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        if (data->cancel) return;
        int x = 0, y = 0;
        if (!EventPoint(event, &x, &y)) return;
        Time time = EventTime(w, event);
        CursorOff(tw);
        XmTextPosition p = PosAt(tw, x, y);
        if (data->sec_hint_x || data->sec_hint_y) {
            if (!Dragged(data->sec_hint_x, data->sec_hint_y, event, data->threshold)) {
                CursorOn(tw);
                return;
            }
            // The press is turned into a position only now, through the view as it stands at this
            // moment, like the pointer's position above.
            XmTextPosition h = PosAt(tw, data->sec_hint_x, data->sec_hint_y);
            CallOutWatch watch(w);
            // The ends are put in order first, because a right end below the left one means clear.
            // Pressed at 12 and drawn to 9, the range is 9 to 12.
            Boolean owned = _XmTextSetSel2(tw, p < h ? p : h, p < h ? h : p, time);
            if (watch.Gone()) return;
            // False when ownership of the secondary selection was refused. The test below then
            // ends this motion and the ones after it.
            data->sec_extending = owned;
            data->sec_orig_left = data->sec_orig_right = h;
            data->sec_extend_dir = p >= h ? 1 : 0;
            data->sec_hint_x = data->sec_hint_y = 0;
        }
        if (!data->sec_extending) {
            CursorOn(tw);
            return;
        }
        if (!CheckPointerScrolling(tw, event) && !ExtendSecondarySelection(tw, time)) return;
        CursorOn(tw);
    });
}

// Takes exactly two action names: the first for an ordinary press, the second for a press that
// turns into a drag of the selection. The chosen action receives both names as its parameters.
void ProcessPress(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "process-press", [&](XmTextWidget tw) {
        if (num_params == nullptr || *num_params != 2 || !XmIsText(w)) return;
        const char *action = PressInSelection(tw, event) ? params[1] : params[0];
        XtCallActionProc(w, const_cast<char *>(action), event, params, *num_params);
    });
}

// Undoes what is under way: a secondary selection is cleared, a primary one goes back to its range
// before the extension. With neither in progress the key is passed to the parent.
void ProcessCancel(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Act(w, "process-cancel", [&](XmTextWidget tw) {
        InputData data = InData(tw);
        Time time = EventTime(w, event);
        data->cancel = False;
        CallOutWatch watch(w);
        CursorOff(tw);
        bool cancelled = false;
        if (data->has_secondary && data->sec_extending) {
            data->cancel = True;
            cancelled = true;
            // A right end below the left one is the call for clearing, and it gives up ownership
            // too.
            _XmTextSetSel2(tw, 1, 0, time);
            if (watch.Gone()) return;
            XtUngrabKeyboard(w, time);
        }
        XmTextPosition left, right;
        if (Src(tw)->GetSelection(Src(tw), &left, &right) && data->extending) {
            data->cancel = True;
            cancelled = true;
            // The range kept when the gesture began or when the last one ended.
            Src(tw)->SetSelection(Src(tw), data->orig_left, data->orig_right, time);
            if (watch.Gone()) return;
        }
        if (!cancelled) {
            // So that a dialog can cancel.
            zvcommon::ParentProcess(w, zvcommon::kParentCancel, event, params, num_params);
            if (watch.Gone()) return;
        }
        StopScrollTimer(data);
        CursorOn(tw);
        // Set in both cases, so motion with the button still down does not start extending again.
        data->cancel = True;
    });
}

// Translations bind the ungrab to two modifier combinations of the
// release only; every other release of button 2 ends the grab here.
void SecondaryReleaseHandler(Widget w, XtPointer, XEvent *event, Boolean *) {
    Guarded(w, "secondary release", [&] {
        XmTextWidget tw = TW(w);
        if (tw->text.input == nullptr || event->type != ButtonRelease ||
            event->xbutton.button != Button2)
            return;
        InputData data = InData(tw);
        // Without the mark of SecondaryStart no keyboard grab belongs to this gesture, and the
        // release is left alone.
        if (!data->sel_start) return;
        // Carries the time of the release, as the grab carries that of the press, so the server
        // sees the two in order.
        XtUngrabKeyboard(w, event->xbutton.time);
        // With both Shift and Control no translation ends the gesture.
        unsigned int both = ShiftMask | ControlMask;
        // Both bits must be set; Shift or Control alone leaves the rest to the translations.
        if ((event->xbutton.state & both) == both) {
            data->sel_start = False;
            data->sec_extending = False;
            data->sec_hint_x = data->sec_hint_y = 0;
            StopScrollTimer(data);
            CallOutWatch watch(w);
            if (data->has_secondary) _XmTextSetSel2(tw, 1, 0, event->xbutton.time);
            if (!watch.Gone()) data->cancel = True;
        }
    });
}

// Rebinds button 1 so that a press inside the selection can drag it. The value 0 of the display's
// setting leaves the translations alone.
void OverrideTransferTranslations(Widget w) {
    // Parsed once and then shared by all widgets, since a parsed table can be merged into many.
    static XtTranslations button1 = nullptr, button2 = nullptr;
    unsigned char enable = 0;
    Widget display = XmGetXmDisplay(XtDisplay(w));
    if (display) XtVaGetValues(display, "enableBtn1Transfer", &enable, nullptr);
    if (enable == 0) return;
    if (button1 == nullptr) {
        button1 = XtParseTranslationTable(
            "~c ~s ~m ~a <Btn1Down>:process-press(grab-focus,secondary-drag)\n"
            "c ~s ~m ~a <Btn1Down>:process-press(move-destination,secondary-drag)\n"
            "~c s ~m ~a <Btn1Down>:process-press(extend-start,secondary-drag)\n"
            "~c ~m ~a <Btn1Motion>:extend-adjust()\n"
            "~c ~m ~a <Btn1Up>:extend-end()");
        button2 = XtParseTranslationTable(
            "<Btn2Down>:extend-start()\n"
            "<Btn2Motion>:extend-adjust()\n"
            "<Btn2Up>:extend-end()");
    }
    XtOverrideTranslations(w, button1);
    // Only the value 1 also turns button 2 into the extending button; other values above 0 leave
    // its bindings as they were.
    if (enable == 1) XtOverrideTranslations(w, button2);
}

}  // namespace zvtext

extern "C" {

// Sets, moves or clears the secondary selection. A right end below the left one clears it. The
// result is False only when ownership was wanted and refused.
Boolean _XmTextSetSel2(XmTextWidget tw, XmTextPosition left, XmTextPosition right,
                       Time set_time) {
    InputData data = InData(tw);
    Widget w = W(tw);
    Boolean result = True;
    _XmTextDisableRedisplay(tw, False);
    if (data->has_secondary) ClearSecondaryHighlight(tw);
    if (right < left) {
        data->has_secondary = False;
        // CLEAR_SELECTION_MARK as the right end drops the highlight and the flag but does not
        // disown the selection.
        if (right != CLEAR_SELECTION_MARK) XtDisownSelection(w, XA_SECONDARY, set_time);
    } else {
        if (!data->has_secondary) {
            // Ownership is asked for once. Later extensions only change the range, so sec_time
            // stays the time at which it was gained.
            data->has_secondary =
                XtOwnSelection(w, XA_SECONDARY, set_time, _XmTextConvert, _XmTextLoseSelection,
                               nullptr);
            data->sec_time = set_time;
        }
        result = data->has_secondary;
        if (data->has_secondary) {
            XmTextSetHighlight(w, left, right, XmHIGHLIGHT_SECONDARY_SELECTED);
            data->sec_pos_left = left;
            data->sec_pos_right = right;
        }
    }
    _XmTextEnableRedisplay(tw);
    return result;
}

// On False left and right are not written, so callers preset them. A range with equal ends counts
// as a selection, a reversed one does not and also clears the flag.
Boolean _XmTextGetSel2(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right) {
    InputData data = InData(tw);
    if (!data->has_secondary || data->sec_pos_right < data->sec_pos_left) {
        data->has_secondary = False;
        return False;
    }
    *left = data->sec_pos_left;
    *right = data->sec_pos_right;
    return True;
}

}  // extern "C"
