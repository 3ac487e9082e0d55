// Cursor movement and scrolling.  Moves go in logical order (forward is
// towards the end of the stored text whatever way a line is drawn); only
// vertical moves, pages and the pointer pass through the visual mapping.
// A first parameter "extend" extends the primary selection.
#include <Xm/XmAll.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::InData;
using zvtext::MultiLine;
using zvtext::NonEmptySelection;
using zvtext::Scan;
using zvtext::Src;
using zvtext::TW;

namespace {

// Only the first parameter counts and it must match exactly. No parameters, or a null count, mean
// a plain move.
bool WantsExtend(String *params, Cardinal *num_params) {
    return num_params && *num_params > 0 && std::strcmp(params[0], "extend") == 0;
}

// Callers also ask for the line after the one they know, and compare the result with PASTENDPOS to
// learn that the text has ended.
XmTextPosition LineStart(XmTextWidget tw, int line) {
    XmTextPosition start = 0;
    LineTableExtra extra = nullptr;
    _XmTextLineInfo(tw, line, &start, &extra);
    return start;
}

}  // namespace

namespace zvtext {
// The end of the selection that stays when it is extended from `position`:
// one of the selection's own ends, not those an earlier gesture left (a
// program may have set the selection since; extending from a stale end
// would select something unrelated).
void SetAnchorBalancing(XmTextWidget tw, XmTextPosition position) {
    InputData data = InData(tw);
    XmTextPosition left, right;
    if (!NonEmptySelection(tw, &left, &right)) {
        data->anchor = position;
        return;
    }
    // The middle is kept as a fraction so that odd lengths split evenly. For [4, 9) it is 6.5:
    // position 6 is nearer the left, so the right end 9 stays, and from 7 on 4 stays. In [4, 8)
    // position 6 is the exact middle and the old anchor and direction are left alone.
    double middle = left + (right - left) / 2.0;
    if (position < middle) {
        data->extend_dir = 0;
        data->anchor = right;
    } else if (position > middle) {
        data->extend_dir = 1;
        data->anchor = left;
    }
}
}  // namespace zvtext

namespace {
using zvtext::SetAnchorBalancing;

// Runs before the move, with the old cursor position. Extending picks the end that stays. A plain
// move collapses a selection at the old cursor, except in add mode, where the selection outlives
// cursor moves.
void SetNavigationAnchor(XmTextWidget tw, XmTextPosition position, Time time, bool extend) {
    if (tw->text.add_mode) {
        if (extend) SetAnchorBalancing(tw, position);
        return;
    }
    if (extend) {
        SetAnchorBalancing(tw, position);
        return;
    }
    XmTextPosition left, right;
    if (NonEmptySelection(tw, &left, &right)) {
        Src(tw)->SetSelection(Src(tw), position, position, time);
        InData(tw)->anchor = position;
    }
}

void CompleteNavigation(XmTextWidget tw, XmTextPosition position, Time time, bool extend) {
    XmTextPosition left, right;
    bool inside = tw->text.add_mode && Src(tw)->GetSelection(Src(tw), &left, &right) &&
                  left <= position && position <= right;
    // Pending delete stays on after an extension, or when add mode puts the cursor within the
    // selection, ends included. Any other move turns it off, so typing then inserts without
    // replacing.
    tw->text.pending_off = !(extend || inside);
    if (extend) {
        InputData data = InData(tw);
        // The anchor and the new position are put in order because the move may cross the anchor:
        // anchor 10 with position 4 selects [4, 10). The pair is also kept as the original ends
        // for later extensions.
        XmTextPosition lo = position < data->anchor ? position : data->anchor;
        XmTextPosition hi = position < data->anchor ? data->anchor : position;
        Src(tw)->SetSelection(Src(tw), lo, hi, time);
        data->orig_left = lo;
        data->orig_right = hi;
    }
    _XmTextSetCursorPosition(zvtext::W(tw), position);
}

// The frame every move shares: cursor off, anchor, move, cursor on.
template <typename F>
void Navigate(Widget w, XEvent *event, String *params, Cardinal *num_params, F &&compute) {
    zvtext::Guarded(w, "movement", [&] {
        XmTextWidget tw = TW(w);
        bool extend = WantsExtend(params, num_params);
        Time time = zvtext::EventTime(w, event);
        XmTextPosition cursor = tw->text.cursor_position;
        zvtext::CursorOff(tw);
        SetNavigationAnchor(tw, cursor, time, extend);
        XmTextPosition position = cursor;
        // compute returns true to have the move finished here. It returns false when it found no
        // place to go or has already called CompleteNavigation itself, as the vertical moves do to
        // restore their column afterwards.
        if (compute(tw, cursor, &position)) CompleteNavigation(tw, position, time, extend);
        zvtext::CursorOn(tw);
    });
}

void SimpleMovement(Widget w, XEvent *event, String *params, Cardinal *num_params,
                    XmTextScanDirection dir, XmTextScanType unit, Boolean include) {
    // The target depends only on the stored text and the cursor, so neither the layout nor the
    // scroll position takes part. include goes straight to the scan.
    Navigate(w, event, params, num_params,
             [&](XmTextWidget tw, XmTextPosition cursor, XmTextPosition *position) {
                 *position = Scan(tw, cursor, unit, dir, include);
                 return true;
             });
}

// Vertical moves keep their column while they land inside lines; landing
// at the end of a shorter line takes that end's x as the new column.
void MoveNextLine(Widget w, XEvent *event, String *params, Cardinal *num_params,
                  Boolean pending_off) {
    XmTextWidget tw = TW(w);
    if (!MultiLine(tw)) return;
    // The column is read before Navigate starts, because moving the cursor may change
    // cursor_position_x. The same value then finds the target and is put back after the move.
    Position x = tw->text.cursor_position_x;
    Navigate(w, event, params, num_params,
             [&](XmTextWidget tw, XmTextPosition cursor, XmTextPosition *) {
                 Time time = zvtext::EventTime(w, event);
                 bool extend = WantsExtend(params, num_params);
                 XmTextShowPosition(w, cursor);
                 int line = _XmTextPosToLine(tw, cursor);
                 if (line == NOLINE) {
                     XBell(XtDisplay(w), 0);
                     return false;
                 }
                 XmTextPosition next = LineStart(tw, line + 1);
                 // There is no line below, so the cursor goes to the end of the whole text.
                 // pending_off is then set from the argument, overriding what CompleteNavigation
                 // chose.
                 if (next == PASTENDPOS) {
                     CompleteNavigation(tw, Scan(tw, cursor, XmSELECT_ALL, XmsdRight, True), time,
                                        extend);
                     tw->text.pending_off = pending_off;
                     return false;
                 }
                 int target = line + 1;
                 // The next line exists but lies just below the window: with ten lines shown, 0 to
                 // 9, a cursor in 9 gives target 10. Scrolling it into view renumbers the
                 // displayed lines, so target is looked up again.
                 if (target == _XmTextNumLines(tw)) {
                     XmTextShowPosition(w, next);
                     target = _XmTextPosToLine(tw, next);
                     if (target == NOLINE) return false;
                 }
                 XmTextPosition p = zvtext::XYToPosInLine(tw, x, target);
                 XmTextPosition line_end = Scan(tw, p, XmSELECT_LINE, XmsdRight, False);
                 CompleteNavigation(tw, p, time, extend);
                 // In a shorter line the cursor lands at its end and keeps that end's x. Anywhere
                 // else the old column is put back, so repeated moves do not drift sideways from
                 // rounding to character edges.
                 if (tw->text.cursor_position != line_end) tw->text.cursor_position_x = x;
                 XmTextShowPosition(w, tw->text.cursor_position);
                 int now = _XmTextPosToLine(tw, tw->text.cursor_position);
                 // Checks that the cursor ended in the line meant, the one starting at next. If
                 // the position belongs to another displayed line, the move is done again to the
                 // end of the line containing next.
                 if (now != NOLINE && LineStart(tw, now) != next)
                     CompleteNavigation(tw, Scan(tw, next, XmSELECT_LINE, XmsdRight, False), time,
                                        extend);
                 return false;
             });
}

void MovePreviousLine(Widget w, XEvent *event, String *params, Cardinal *num_params,
                      Boolean) {
    XmTextWidget tw = TW(w);
    if (!MultiLine(tw)) return;
    Position x = tw->text.cursor_position_x;
    Navigate(w, event, params, num_params,
             [&](XmTextWidget tw, XmTextPosition cursor, XmTextPosition *position) {
                 Time time = zvtext::EventTime(w, event);
                 bool extend = WantsExtend(params, num_params);
                 XmTextShowPosition(w, cursor);
                 int line = _XmTextPosToLine(tw, cursor);
                 bool at_end = false;
                 if (line == NOLINE) {
                     zvtext::Warn(w, "Can't find position in MovePreviousLine().");
                     *position = cursor;
                 } else {
                     XmTextPosition start = LineStart(tw, line);
                     if (line == 0) {
                         XmTextScroll(w, -1);
                         line = _XmTextPosToLine(tw, cursor);
                         if (line == 0) {
                             // The first line of the text.
                             CompleteNavigation(tw, Scan(tw, cursor, XmSELECT_ALL, XmsdLeft, True),
                                                time, extend);
                             return false;
                         }
                         // Scrolling may push the cursor's line out at the bottom, as in a window
                         // one line high. The line before it is then at 0, so the cursor's line
                         // counts as 1.
                         if (line == NOLINE) line = 1;
                         start = LineStart(tw, line);
                     }
                     XmTextPosition prev = LineStart(tw, line - 1);
                     XmTextPosition p = zvtext::XYToPosInLine(tw, x, line - 1);
                     // Noted before p may be corrected below. It decides whether the old column is
                     // put back after the move, by the same rule as for moving down.
                     at_end = p == Scan(tw, p, XmSELECT_LINE, XmsdRight, False);
                     XmTextShowPosition(w, p);
                     int pline = _XmTextPosToLine(tw, p);
                     // Landed outside the line meant: the end of the line
                     // before the cursor's.
                     if (pline != NOLINE && LineStart(tw, pline) != prev)
                         p = Scan(tw, start, XmSELECT_POSITION, XmsdLeft, True);
                     *position = p;
                 }
                 // The move is finished here rather than by Navigate because the column must be
                 // restored after the cursor has been set.
                 CompleteNavigation(tw, *position, time, extend);
                 if (!at_end) tw->text.cursor_position_x = x;
                 return false;
             });
}

// One page: the text under the cursor's former screen point.
void PageMove(Widget w, XEvent *event, String *params, Cardinal *num_params, int sign,
              bool horizontal) {
    XmTextWidget tw = TW(w);
    if (!horizontal && !MultiLine(tw)) return;
    zvtext::CursorOff(tw);
    _XmTextDisableRedisplay(tw, False);
    Navigate(w, event, params, num_params,
             [&](XmTextWidget tw, XmTextPosition cursor, XmTextPosition *position) {
                 Position x = 0, y = 0;
                 // The screen point is taken before scrolling. The same point, looked up again
                 // afterwards, gives the new cursor position, so the cursor keeps its place in the
                 // window while the text moves under it.
                 tw->text.output->PosToXY(tw, cursor, &x, &y);
                 if (horizontal) {
                     // One page is the width the text is shown in: none of
                     // it is skipped unseen (the toolkit's text pages so).
                     const zvtext::TextArea area = zvtext::TextAreaOf(tw);
                     _XmTextChangeHOffset(tw, sign * std::max(area.right - area.left, 0));
                 } else {
                     int n = _XmTextNumLines(tw);
                     // One line of the old page stays visible for orientation: with ten lines the
                     // scroll is nine. A window of one line still moves by one.
                     if (n > 1) n--;
                     XmTextScroll(w, sign * n);
                     // When paging down, a point at or above the window's top edge is moved down
                     // by the top of the text area before the lookup.
                     if (sign > 0 && y <= 0) y += zvtext::TextAreaOf(tw).top;
                 }
                 *position = tw->text.output->XYToPos(tw, x, y);
                 return true;
             });
    // Both scroll and cursor move happen with redisplay held, so they appear as one change.
    _XmTextEnableRedisplay(tw);
    zvtext::CursorOn(tw);
}

// The visible line holding `position`; `after` is what the position
// just past the last visible line gives.
int VisibleLineOf(XmTextWidget tw, XmTextPosition position, int after) {
    int count = static_cast<int>(tw->text.number_lines);
    if (count <= 0) return 0;
    if (position == tw->text.line[count].start) return after;
    int i = 0;
    while (i < count - 1 && tw->text.line[i + 1].start <= position) ++i;
    return i;
}

void DoScrollCursorVertically(Widget w, XEvent *event, String *params, Cardinal num_params) {
    XmTextWidget tw = TW(w);
    long target;
    if (num_params > 0) {
        tw->text.top_character = 0;
        tw->text.bottom_position = tw->text.last_position;
        int percentage = 0;
        if (std::sscanf(params[0], "%d", &percentage) != 1) percentage = 0;
        // Any percentage is taken, in 64 bits: the scroll saturates.
        target = static_cast<long>(zvtext::RowsShown(tw) - 1) * percentage / 100;
    } else {
        if (event == nullptr || (event->type != ButtonPress && event->type != ButtonRelease &&
                                 event->type != KeyPress && event->type != KeyRelease))
            return;
        // Key events carry the pointer position too, so the action works from a key as well as
        // from a button. In both cases the row under the pointer is the target.
        Position ex = event->type == ButtonPress || event->type == ButtonRelease
                          ? event->xbutton.x
                          : event->xkey.x;
        Position ey = event->type == ButtonPress || event->type == ButtonRelease
                          ? event->xbutton.y
                          : event->xkey.y;
        XmTextPosition p = tw->text.output->XYToPos(tw, ex, ey);
        target = VisibleLineOf(tw, p, static_cast<int>(tw->text.number_lines) - 1);
    }
    int current = VisibleLineOf(tw, tw->text.cursor_position, static_cast<int>(tw->text.number_lines));
    const long lines = current - target;
    XmTextScroll(w, static_cast<int>(lines > INT_MAX ? INT_MAX : lines < -INT_MAX ? -INT_MAX : lines));
}

}  // namespace

namespace zvtext {

// In "foo bar" a cursor at 6 goes to 4, the start of its own word. A cursor already at 4 does not
// move in the first scan, so the second one steps out of the word to the left and the third finds
// the start of "foo" at 0.
XmTextPosition PreviousWordStart(XmTextWidget tw, XmTextPosition cursor) {
    XmTextPosition p = Scan(tw, cursor, XmSELECT_WORD, XmsdLeft, False);
    if (p == cursor) {
        p = Scan(tw, p, XmSELECT_WORD, XmsdLeft, True);
        p = Scan(tw, p, XmSELECT_WORD, XmsdLeft, False);
    }
    return p;
}

XmTextPosition LineEndOf(XmTextWidget tw, XmTextPosition cursor, bool *found) {
    int line = _XmTextPosToLine(tw, cursor);
    *found = line != NOLINE;
    if (!*found) return cursor;
    // The end is the position just before the next displayed line: if that starts at 18, the end
    // is 17, in front of the newline. The last line has no successor and ends where the text ends.
    // An unknown line gives the cursor back with found set to false.
    XmTextPosition next = LineStart(tw, line + 1);
    return next == PASTENDPOS ? tw->text.last_position : next - 1;
}

void SetInsertionPoint(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "set-insertion-point", [&] {
        // Only events known to carry a pointer position are accepted, because the union is read by
        // type. The cursor is set directly, without Navigate, so neither the anchor nor the
        // selection is changed here.
        if (event == nullptr || (event->type != ButtonPress && event->type != ButtonRelease &&
                                 event->type != MotionNotify))
            return;
        XmTextWidget tw = TW(w);
        Position x = event->type == MotionNotify ? event->xmotion.x : event->xbutton.x;
        Position y = event->type == MotionNotify ? event->xmotion.y : event->xbutton.y;
        _XmTextSetCursorPosition(w, tw->text.output->XYToPos(tw, x, y));
    });
}

void ForwardChar(Widget w, XEvent *e, String *p, Cardinal *n) {
    SimpleMovement(w, e, p, n, XmsdRight, XmSELECT_POSITION, True);
}
void BackwardChar(Widget w, XEvent *e, String *p, Cardinal *n) {
    SimpleMovement(w, e, p, n, XmsdLeft, XmSELECT_POSITION, True);
}
void ForwardWord(Widget w, XEvent *e, String *p, Cardinal *n) {
    SimpleMovement(w, e, p, n, XmsdRight, XmSELECT_WORD, True);
}
void BackwardWord(Widget w, XEvent *e, String *p, Cardinal *n) {
    Navigate(w, e, p, n, [&](XmTextWidget tw, XmTextPosition cursor, XmTextPosition *position) {
        *position = PreviousWordStart(tw, cursor);
        return true;
    });
}
void ForwardParagraph(Widget w, XEvent *e, String *p, Cardinal *n) {
    // Paragraph moves do nothing in a single-line text, not even dropping the selection, because
    // Navigate is not entered.
    if (MultiLine(TW(w))) SimpleMovement(w, e, p, n, XmsdRight, XmSELECT_PARAGRAPH, False);
}
void BackwardParagraph(Widget w, XEvent *e, String *p, Cardinal *n) {
    if (MultiLine(TW(w))) SimpleMovement(w, e, p, n, XmsdLeft, XmSELECT_PARAGRAPH, False);
}
void BeginningOfFile(Widget w, XEvent *e, String *p, Cardinal *n) {
    SimpleMovement(w, e, p, n, XmsdLeft, XmSELECT_ALL, True);
}
void EndOfFile(Widget w, XEvent *e, String *p, Cardinal *n) {
    SimpleMovement(w, e, p, n, XmsdRight, XmSELECT_ALL, True);
}

// Displayed lines: a wrapped line counts as several.
void BeginningOfLine(Widget w, XEvent *e, String *p, Cardinal *n) {
    Navigate(w, e, p, n, [&](XmTextWidget tw, XmTextPosition cursor, XmTextPosition *position) {
        // The cursor may have been scrolled out of sight, and the line lookup works on displayed
        // lines, so it is brought into view first. If the lookup still fails, the bell rings and
        // the cursor stays.
        XmTextShowPosition(w, cursor);
        int line = _XmTextPosToLine(tw, cursor);
        if (line == NOLINE) {
            XBell(XtDisplay(w), 0);
            return false;
        }
        *position = LineStart(tw, line);
        return true;
    });
}
void EndOfLine(Widget w, XEvent *e, String *p, Cardinal *n) {
    Navigate(w, e, p, n, [&](XmTextWidget tw, XmTextPosition cursor, XmTextPosition *position) {
        XmTextShowPosition(w, cursor);
        bool found;
        *position = LineEndOf(tw, cursor, &found);
        if (!found) XBell(XtDisplay(w), 0);
        return found;
    });
}

void NextLine(Widget w, XEvent *e, String *p, Cardinal *n) { MoveNextLine(w, e, p, n, True); }
void PreviousLine(Widget w, XEvent *e, String *p, Cardinal *n) {
    MovePreviousLine(w, e, p, n, True);
}
// A sign of 1 goes towards the end or the right, and -1 towards the start or the left. The last
// argument chooses the horizontal form, which also works in a single-line text.
void NextPage(Widget w, XEvent *e, String *p, Cardinal *n) { PageMove(w, e, p, n, 1, false); }
void PreviousPage(Widget w, XEvent *e, String *p, Cardinal *n) { PageMove(w, e, p, n, -1, false); }
void PageLeft(Widget w, XEvent *e, String *p, Cardinal *n) { PageMove(w, e, p, n, -1, true); }
void PageRight(Widget w, XEvent *e, String *p, Cardinal *n) { PageMove(w, e, p, n, 1, true); }

void ScrollOneLineUp(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "scroll-one-line-up", [&] {
        CursorOff(TW(w));
        // A positive count moves the text up and shows the next line at the bottom. The stored
        // cursor position is not set here, only the view changes.
        XmTextScroll(w, 1);
        CursorOn(TW(w));
    });
}
void ScrollOneLineDown(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "scroll-one-line-down", [&] {
        CursorOff(TW(w));
        XmTextScroll(w, -1);
        CursorOn(TW(w));
    });
}
void ScrollCursorVertically(Widget w, XEvent *e, String *p, Cardinal *n) {
    Guarded(w, "scroll-cursor-vertically", [&] { DoScrollCursorVertically(w, e, p, *n); });
}

void ProcessUp(Widget w, XEvent *e, String *p, Cardinal *n) {
    XmTextWidget tw = TW(w);
    if (!MultiLine(tw)) {
        // In a single-line text the key moves to the previous widget instead. A text that is its
        // own tab group stays put, since it has no neighbours inside the group to move to.
        if (XmGetTabGroup(w) != w) TraversePrev(w, e, p, n);
        return;
    }
    CursorOff(tw);
    PreviousLine(w, e, p, n);
    CursorOn(tw);
}
void ProcessDown(Widget w, XEvent *e, String *p, Cardinal *n) {
    XmTextWidget tw = TW(w);
    if (!MultiLine(tw)) {
        if (XmGetTabGroup(w) != w) TraverseNext(w, e, p, n);
        return;
    }
    NextLine(w, e, p, n);
}
void ProcessShiftUp(Widget w, XEvent *e, String *p, Cardinal *n) {
    if (!MultiLine(TW(w))) {
        TraversePrev(w, e, p, n);
        return;
    }
    // The extend parameter is supplied here, so a translation need not give it, and any parameters
    // it does give are not used in a multi-line text. The final False matters only to the downward
    // twin, which stores it in pending_off at the end of the text.
    String extend[] = {const_cast<char *>("extend")};
    Cardinal one = 1;
    MovePreviousLine(w, e, extend, &one, False);
}
void ProcessShiftDown(Widget w, XEvent *e, String *p, Cardinal *n) {
    if (!MultiLine(TW(w))) {
        TraverseNext(w, e, p, n);
        return;
    }
    String extend[] = {const_cast<char *>("extend")};
    Cardinal one = 1;
    MoveNextLine(w, e, extend, &one, False);
}
void ProcessHome(Widget w, XEvent *e, String *p, Cardinal *n) {
    XmTextWidget tw = TW(w);
    CursorOff(tw);
    BeginningOfLine(w, e, p, n);
    CursorOn(tw);
}

}  // namespace zvtext

namespace zvtext {
// One line up or down extending the primary selection (key-select).
void MoveLineExtending(Widget w, XEvent *event, bool down) {
    // Gives key selection the same line moves as the shifted arrows, with the same anchor and
    // column rules. In a single-line text both moves return at once and nothing is selected.
    String extend[] = {const_cast<char *>("extend")};
    Cardinal one = 1;
    if (down)
        MoveNextLine(w, event, extend, &one, False);
    else
        MovePreviousLine(w, event, extend, &one, False);
}
}  // namespace zvtext
