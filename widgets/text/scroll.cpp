// Scrolling: the horizontal pixel offset, copies of the pixels that stay
// visible after a scroll, the scroll bars of a ScrolledWindow parent kept
// in step with the view, and the widget's automatic size.
//
// Widths are computed in int: a line can be far wider than 16 bits of
// pixels, and only values sent to X or stored in 16-bit fields are clamped.
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/XmIm.h>

#include <algorithm>

#include "ara.h"
#include "fonts.h"
#include "input_p.h"
#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::Data;
using zvtext::InScrolledWindow;
using zvtext::MeasureRange;
using zvtext::TW;
using zvtext::W;

namespace {

// Asked again on each call, so nothing here keeps a direction that could go stale. The answer
// decides which way the pixels move for a growing h_offset: left for left-to-right, right for
// right-to-left.
bool RightToLeft() { return AraGetDirection() == ARA_DIR_RTL; }

// The bar pointer alone is not enough: CreateScrollBars can clear scroll_horizontal, and the
// parent has to be a scrolled window too.
bool HasHBar(XmTextWidget tw) {
    OutputData data = Data(tw);
    return data->scroll_horizontal && data->hbar && InScrolledWindow(tw);
}

// One more window copy whose exposure answer is still to come; the
// counter is 8 bits wide, so it stops at its top.
void CountCopy(unsigned char *counter) {
    // Wrapping from 255 to 0 would tell HandleGraphicsExposure that no copy is outstanding while
    // 256 of them are.
    if (*counter < 255) ++*counter;
}

// Holds at 0 because one answer lowers both counters, although the copy behind it raised just one
// of them.
void Uncount(unsigned char *counter) {
    if (*counter > 0) --*counter;
}

// Loads this widget's clip rectangles and colours into the shared GCs.
void TakeGCs(XmTextWidget tw) {
    // has_clip_rect is read after CheckHasRect has run, and the GCs are adjusted just when it is
    // then clear. The copying paths below call this before they touch data->gc.
    zvtext::CheckHasRect(tw);
    if (!Data(tw)->has_clip_rect) _XmTextAdjustGC(tw);
}

// XClearArea takes a width or height of 0 as "to the window's edge".
void Clear(XmTextWidget tw, int x, int y, int width, int height) {
    // A negative size must stop here as well: cast to unsigned, -3 would become a width of over
    // four thousand million. Callers rely on this when a margin is no wider than the border, as
    // with rm - B == 0.
    if (width <= 0 || height <= 0) return;
    // The last argument asks for no Expose events, so whoever clears a strip must also mark its
    // lines for redrawing.
    XClearArea(zvtext::Dpy(tw), XtWindow(W(tw)), x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
}

// The input method's spot follows the cursor.
void SetSpot(XmTextWidget tw) {
    Position x, y;
    // With the cursor outside the view there is no point to report, and the input method keeps the
    // last spot.
    if (!tw->text.output->PosToXY(tw, tw->text.cursor_position, &x, &y)) return;
    XPoint spot = {x, y};
    XmImVaSetValues(W(tw), XmNspotLocation, &spot, nullptr);
}

// The line-table entry holding `pos`.
int LineIndex(XmTextWidget tw, XmTextPosition pos) {
    return static_cast<int>(_XmTextGetTableIndex(tw, pos));
}

// Position 0 is answered without a table lookup. The result is held to total_lines, so it stays
// usable as a bar value.
int TopLineIndex(XmTextWidget tw) {
    if (tw->text.top_character == 0) return 0;
    return std::min(LineIndex(tw, tw->text.top_character), tw->text.total_lines);
}

// ---- Scroll bar callbacks and handlers. ----

void SliderMove(Widget, XtPointer client_data, XtPointer call_data) {
    XmTextWidget tw = TW(static_cast<Widget>(client_data));
    zvtext::Guarded(W(tw), "SliderMove", [&] {
        OutputData data = Data(tw);
        // Set while _XmRedisplayVBar writes the bar's resources, so the widget's own update is not
        // taken for a scroll by the user.
        if (data->ignore_vbar) return;
        auto *cb = static_cast<XmScrollBarCallbackStruct *>(call_data);
        // ChangeHOffset and _XmRedisplayHBar both return at once while this is set, so dragging
        // the vertical bar cannot shift the text sideways.
        data->suspend_hoffset = True;
        // Keeps CheckForNewSize and RedisplayScrollBars from writing to the vertical bar while the
        // user is moving it.
        tw->text.vsbar_scrolling = 1;
        // Measured from the line actually on top: a keyboard scroll since
        // the last bar update may have moved it.
        int delta = cb->value - TopLineIndex(tw);
        tw->text.top_line = cb->value;
        // The cursor is taken off before pixels are copied, otherwise its image would travel with
        // the text and stay behind as a stray mark.
        zvtext::CursorOff(tw);
        XmTextScroll(W(tw), delta);
        _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
        zvtext::CursorOn(tw);
        tw->text.vsbar_scrolling = 0;
        SetSpot(tw);
        data->suspend_hoffset = False;
    });
}

// The bar already shows the new value, so ChangeHOffset is told not to write it back. A limited or
// unchanged offset is handled there.
void HSliderMove(Widget, XtPointer client_data, XtPointer call_data) {
    XmTextWidget tw = TW(static_cast<Widget>(client_data));
    zvtext::Guarded(W(tw), "HSliderMove", [&] {
        if (Data(tw)->ignore_hbar) return;
        auto *cb = static_cast<XmScrollBarCallbackStruct *>(call_data);
        zvtext::CursorOff(tw);
        zvtext::ChangeHOffset(tw, cb->value, False);
        zvtext::CursorOn(tw);
        SetSpot(tw);
    });
}

// Runs when button 1 is let go over the vertical bar. suspend_hoffset is dropped first, so
// horizontal changes are accepted again during the scroll of zero lines that follows.
void HandleVBarButtonRelease(Widget, XtPointer client_data, XEvent *event, Boolean *) {
    if (event->type != ButtonRelease || event->xbutton.button != Button1) return;
    XmTextWidget tw = TW(static_cast<Widget>(client_data));
    zvtext::Guarded(W(tw), "HandleVBarButtonRelease", [&] {
        Data(tw)->suspend_hoffset = False;
        zvtext::CursorOff(tw);
        XmTextScroll(W(tw), 0);
        _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
        zvtext::CursorOn(tw);
    });
}

// Scroll bars take their thicknesses in pixels whatever their unit type.
void SetShadowInPixels(Widget bar, Dimension shadow) {
    // The thickness given at creation was read in the bar's own unit. If that is not pixels, the
    // unit is switched, the value written again, and the unit put back by a second call, since one
    // call cannot carry both settings of XmNunitType.
    unsigned char unit = XmPIXELS;
    XtVaGetValues(bar, XmNunitType, &unit, nullptr);
    if (unit == XmPIXELS) return;
    XtVaSetValues(bar, XmNunitType, XmPIXELS, XmNshadowThickness, shadow, nullptr);
    XtVaSetValues(bar, XmNunitType, unit, nullptr);
}

// Creates the bar as a child of the ScrolledWindow, not of the text, and leaves it unmanaged.
// CreateScrollBars decides whether to manage it.
Widget MakeBar(XmTextWidget tw, const char *name, bool horizontal) {
    OutputData data = Data(tw);
    Widget sw = XtParent(W(tw));
    Arg args[16];
    Cardinal n = 0;
    // n is stepped outside the macro because XtSetArg evaluates its first argument twice; ++n
    // inside it would fill two half entries.
    XtSetArg(args[n], XmNorientation, horizontal ? XmHORIZONTAL : XmVERTICAL), ++n;
    XtSetArg(args[n], XmNshadowThickness, tw->primitive.shadow_thickness), ++n;
    XtSetArg(args[n], XmNminimum, 0), ++n;
    // The slider starts as long as the range, so the bar has nothing to scroll until the redisplay
    // functions below write real values.
    XtSetArg(args[n], XmNmaximum, horizontal ? 1 : 5), ++n;
    XtSetArg(args[n], XmNvalue, 0), ++n;
    XtSetArg(args[n], XmNsliderSize, horizontal ? 1 : 5), ++n;
    // A vertical page is one line short of the view, so one line stays as context: 20 visible
    // lines page by 19. The floor of 1 covers a single line and a width of 0.
    int page = horizontal ? tw->core.width : std::max(data->number_lines - 1, 1);
    XtSetArg(args[n], XmNpageIncrement, std::max(page, 1)), ++n;
    if (horizontal) XtSetArg(args[n], XmNincrement, data->average_char_width), ++n;
    // Keyboard focus stays with the text when the bar is clicked.
    XtSetArg(args[n], XmNtraversalOn, False), ++n;
    XtSetArg(args[n], XmNhighlightThickness, 0), ++n;
    Widget bar = XmCreateScrollBar(sw, const_cast<char *>(name), args, n);
    XtCallbackProc proc = horizontal ? HSliderMove : SliderMove;
    // One procedure serves all eight callbacks, because each handler works from the value in the
    // call data and not from the reason.
    static const char *const kCallbacks[] = {
        XmNvalueChangedCallback,  XmNincrementCallback,     XmNdecrementCallback,
        XmNpageIncrementCallback, XmNpageDecrementCallback, XmNtoTopCallback,
        XmNtoBottomCallback,      XmNdragCallback};
    for (const char *cb : kCallbacks)
        XtAddCallback(bar, const_cast<char *>(cb), proc, static_cast<XtPointer>(W(tw)));
    SetShadowInPixels(bar, tw->primitive.shadow_thickness);
    return bar;
}

}  // namespace

namespace zvtext {

// Needs the ScrolledWindow as parent and does nothing under another one. Having a bar and growing
// in that direction exclude each other: each bar made turns off the matching resize flag.
void CreateScrollBars(XmTextWidget tw) {
    OutputData data = Data(tw);
    Widget sw = XtParent(W(tw));
    if (!XmIsScrolledWindow(sw)) return;
    unsigned char policy = XmVARIABLE;
    XtVaGetValues(sw, XmNvisualPolicy, &policy, nullptr);
    if (policy != XmVARIABLE) {
        // A window of constant size: the widget grows instead of scrolling.
        data->scroll_vertical = data->scroll_horizontal = False;
        data->resize_width = data->resize_height = True;
        return;
    }
    if (data->scroll_horizontal) {
        data->hbar = MakeBar(tw, "HorScrollBar", true);
        data->resize_width = False;
    }
    if (data->scroll_vertical) {
        data->vbar = MakeBar(tw, "VertScrollBar", false);
        data->resize_height = False;
    }
    if (data->vbar) {
        // A single-line text still gets its vertical bar, with callbacks and handler, but it stays
        // unmanaged and so takes no room.
        if (tw->text.edit_mode != XmSINGLE_LINE_EDIT) XtManageChild(data->vbar);
        XtAddEventHandler(data->vbar, ButtonReleaseMask, False, HandleVBarButtonRelease,
                          static_cast<XtPointer>(W(tw)));
    }
    if (data->hbar) XtManageChild(data->hbar);
    // The two side flags pick one of four corners; bottom right stands when neither is set.
    unsigned char placement = XmBOTTOM_RIGHT;
    if (data->scroll_left_side)
        placement = data->scroll_top_side ? XmTOP_LEFT : XmBOTTOM_LEFT;
    else if (data->scroll_top_side)
        placement = XmTOP_RIGHT;
    // Bars, work window and placement go in one call, so the ScrolledWindow lays itself out once
    // with the complete set.
    XtVaSetValues(sw, XmNhorizontalScrollBar, data->hbar, XmNverticalScrollBar, data->vbar,
                  XmNworkWindow, W(tw), XmNscrollBarPlacement, placement, nullptr);
}

// Scrolls horizontally by just enough to bring the position to the margin it lies beyond. A
// position already between the limits leaves the offset alone.
void MakePositionVisible(XmTextWidget tw, XmTextPosition position) {
    OutputData data = Data(tw);
    if (XtIsRealized(W(tw))) TakeGCs(tw);
    // Wrapped lines fit the view, so there is no horizontal offset to change.
    if (_XmTextShouldWordWrap(tw)) return;
    // The x before PosToXY clamps it to 16 bits: a position however far
    // away is reached in one move.
    int x, y;
    if (!PositionPoint(tw, position, &x, &y)) return;
    // The cursor lands on the margin it crossed, but keeps the cell the
    // next typed character takes in view: a cursor on the left margin of
    // a right-to-left line would otherwise see each character typed
    // vanish behind the margin.
    const bool rtl = RightToLeft();
    // The band starts as the area between the margins and KeepTypedCellInBand may narrow it; it is
    // also told whether a selection is being extended.
    int left = data->left_margin, right = tw->core.width - data->right_margin;
    const InputData in = tw->text.input->data;
    zvcommon::KeepTypedCellInBand(data->font, data->use_fontset, rtl, in->extending || in->sec_extending, &left,
                                  &right);
    // Here x = u + h_offset, since a larger offset moves the content right; u is the place at
    // offset 0. With left at 5 and x at -30 under offset 0, the new offset is 5 - (-30) = 35.
    if (rtl) {
        int u = x - data->h_offset;
        if (x < left)
            ChangeHOffset(tw, left - u, True);
        else if (x > right)
            ChangeHOffset(tw, right - u, True);
    } else {
        // Here x = u - h_offset. With x at 450, offset 100 and right at 395, u is 550 and the new
        // offset 155, which puts the position at 550 - 155 = 395.
        int u = x + data->h_offset;
        if (x < left)
            ChangeHOffset(tw, u - left, True);
        else if (x > right)
            ChangeHOffset(tw, u - right, True);
    }
}

// The place where h_offset changes: limits the offset, then copies the pixels that stay visible,
// clears the uncovered strip and marks its lines. Nothing happens when the limited offset equals
// the present one.
void ChangeHOffset(XmTextWidget tw, int offset, Boolean update_bar) {
    OutputData data = Data(tw);
    if (_XmTextShouldWordWrap(tw) || data->suspend_hoffset) return;
    const int W_ = tw->core.width, H = tw->core.height;
    const int lm = data->left_margin, rm = data->right_margin;
    const int w = W_ - lm - rm, h = H - data->top_margin - data->bottom_margin;
    // The upper limit comes before the lower one, because a text narrower than the view makes it
    // negative: 300 - 400 gives -100, which the next line lifts to 0. Without a bar only the lower
    // limit applies.
    if (HasHBar(tw) && offset > data->scroll_width - w) offset = data->scroll_width - w;
    if (offset < 0) offset = 0;
    if (offset == data->h_offset) return;
    // From here on d is a distance on screen, positive when the pixels move left. A growing offset
    // moves right-to-left text right, hence the sign change.
    int d = offset - data->h_offset;
    if (RightToLeft()) d = -d;
    data->h_offset = offset;
    // Cached coordinates were figured with the old offset. They are dropped even for an unrealized
    // widget, since positions can be asked for before it is shown.
    EmptyPosToXYCache();
    if (XtIsRealized(W(tw))) {
        Display *dpy = Dpy(tw);
        Window win = XtWindow(W(tw));
        const int B = tw->primitive.shadow_thickness + tw->primitive.highlight_thickness;
        const int tm = data->top_margin;
        TakeGCs(tw);
        SetNormGC(tw, data->gc, False, False);
        if (d < 0) {
            // The content moves right by -d.
            if (W_ > 0 && h > 0) XCopyArea(dpy, win, win, data->gc, lm, tm, W_, h, lm - d, tm);
            // Clears from the border to the new left end of the copied text. With lm 5, B 2 and d
            // -40 that is 43 pixels, from 2 to 45.
            if (lm - B - d < w) Clear(tw, B, tm, lm - B - d, h);
            // The copy is W_ wide and so runs into the right margin, which has to be cleared
            // again.
            Clear(tw, lm + w, tm, rm - B, h);
            CountCopy(&data->expose_hscroll);
            _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
            RedrawRegion(tw, lm, 0, -d, H);
        } else {
            // The content moves left by d.
            if (w - d <= 0 || h < 1) {
                // The shift is at least as wide as the view, so no pixel survives. No copy is
                // made, and none is counted, as no answer would come for it.
                Clear(tw, B, tm, W_ - 2 * B, h);
            } else {
                XCopyArea(dpy, win, win, data->gc, lm + d, tm, w - d, h, lm, tm);
                // With w 400, d 150, margins of 5 and B 2, the copy keeps 250 pixels from x 155 to
                // x 5. The clear then covers x 255 to 408, up to the right border.
                Clear(tw, lm + w - d, tm, d + rm - B, h);
                if (lm > B) Clear(tw, B, tm, lm - B, h);
                CountCopy(&data->expose_hscroll);
            }
            _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
            RedrawRegion(tw, W_ - rm - d, 0, d, H);
        }
    }
    // False from HSliderMove, whose bar is already right, and from _XmRedisplayHBar, which would
    // otherwise be entered again from its own call.
    if (update_bar) _XmRedisplayHBar(tw);
}

// Copies lines from to to, both included, so that the first lands on row dest. False means nothing
// was copied because there is no window yet; the lines uncovered by the move are left to the
// caller.
Boolean MoveLines(XmTextWidget tw, int from, int to, int dest) {
    if (!XtIsRealized(W(tw))) return False;
    OutputData data = Data(tw);
    const int B = tw->primitive.shadow_thickness + tw->primitive.highlight_thickness;
    const int lh = data->line_height, tm = data->top_margin;
    const int width = tw->core.width - 2 * B, height = lh * (to - from + 1);
    TakeGCs(tw);
    SetNormGC(tw, data->gc, False, False);
    SetMarginGC(tw, data->gc);
    if (width > 0 && height > 0)
        XCopyArea(Dpy(tw), XtWindow(W(tw)), XtWindow(W(tw)), data->gc, B, tm + from * lh,
                  static_cast<unsigned>(width), static_cast<unsigned>(height), B,
                  tm + dest * lh);
    SetTextClipGC(tw, data->gc);
    CountCopy(&data->expose_vscroll);
    return True;
}

// Draw repaints whole lines, so every visible line the rectangle touches
// is marked whole: the same repaint as mapping the rectangle's corners row
// by row, without converting each line twice to find them.  The marks are
// drawn together by one redisplay.
void RedrawRegion(XmTextWidget tw, int, int y, int, int height) {
    OutputData data = Data(tw);
    XmTextPart &t = tw->text;
    const int lh = std::max<int>(data->line_height, 1);
    const int shown = static_cast<int>(t.number_lines);
    // This return must come before the disable below, so that each disable still meets its enable.
    if (t.line == nullptr || height <= 0) return;
    // Rounds down for points above the text too. One pixel above, d is -1 and the row is -1; plain
    // division would give 0 and repaint the first line for a rectangle that never touches it.
    auto row_of = [&](int py) {
        int d = py - data->top_margin;
        return d >= 0 ? d / lh : -((-d + lh - 1) / lh);
    };
    const int first = std::max(row_of(y), 0);
    // The last pixel covered is y + height - 1: 30 pixels from the top margin at a line height of
    // 15 touch rows 0 and 1, not 2.
    const int last = std::min(row_of(y + height - 1), shown - 1);
    const XmTextPosition end = t.last_position;
    _XmTextDisableRedisplay(tw, False);
    if (shown == 0 && first == 0) _XmTextMarkRedraw(tw, 0, 1);  // clears an empty text
    for (int i = first; i <= last; ++i) {
        // Reading entry i + 1 is fine for the last row, because the table has one entry beyond the
        // lines shown. Rows under the text start at PASTENDPOS and end the loop.
        XmTextPosition a = t.line[i].start, b = t.line[i + 1].start;
        if (a == PASTENDPOS) break;
        a = std::min(a, end);
        b = std::min(b, end);
        // An empty last line starts and ends at the same position. With both at 40 the mark
        // becomes 40 to 41, since an empty range would leave the row unpainted.
        if (b <= a) b = a + 1;
        _XmTextMarkRedraw(tw, a, b);
    }
    _XmTextEnableRedisplay(tw);
}

// Brings the bars up to date, then asks the parent for a new size if the text has outgrown or
// undershot the present one. The position argument is not used.
void CheckForNewSize(XmTextWidget tw, XmTextPosition) {
    OutputData data = Data(tw);
    Widget w = W(tw);
    const bool in_sw = InScrolledWindow(tw);
    if (data->scroll_vertical && in_sw && !tw->text.vsbar_scrolling) _XmRedisplayVBar(tw);
    const bool hbar = HasHBar(tw);
    // With a horizontal bar the widest line sets the bar's range.
    auto update_scroll_width = [&](int new_width) {
        // The range is the text width without margins and never below 1, because a scroll bar
        // needs a range that is not empty.
        int sw = new_width - data->left_margin - data->right_margin;
        if (sw <= 0) sw = 1;
        if (sw != data->scroll_width && !data->suspend_hoffset) {
            data->scroll_width = sw;
            _XmRedisplayHBar(tw);
        }
    };
    // During a resize or an exposure the size is taken as given: asking for another from here
    // could set off the next resize. Only the bar's range follows.
    if (tw->text.in_resize || tw->text.in_expose) {
        if (hbar) update_scroll_width(TextFindNewWidth(tw));
        return;
    }
    int width = tw->core.width;
    // With a bar the width found goes into the bar's range and the widget keeps its own; without
    // one it becomes the wanted width, not below min_width.
    if (data->resize_width || hbar) {
        int found = TextFindNewWidth(tw);
        if (hbar)
            update_scroll_width(found);
        else
            width = zvtext::Clamp(std::max(found, static_cast<int>(data->min_width)), 1, 32767);
    }
    int height = data->resize_height ? TextFindNewHeight(tw) : tw->core.height;
    if (width == tw->core.width && height == tw->core.height) return;
    // Inside SetValues the fields are written directly: Xt compares them with the old ones
    // afterwards and makes the geometry request itself.
    if (tw->text.in_setvalues) {
        tw->core.width = static_cast<Dimension>(width);
        tw->core.height = static_cast<Dimension>(height);
        return;
    }
    // Granted: the new size is shown at once (the no-invalidate flag of
    // the resize path is not used here, so the view is refigured).
    XtWidgetGeometry request, reply;
    request.request_mode = 0;
    if (width != tw->core.width) request.request_mode |= CWWidth;
    if (height != tw->core.height) request.request_mode |= CWHeight;
    request.width = static_cast<Dimension>(width);
    request.height = static_cast<Dimension>(height);
    XtGeometryResult result = XtMakeGeometryRequest(w, &request, &reply);
    if (result == XtGeometryAlmost) {
        // The parent offered a compromise, which is asked for as it stands. If accepting it
        // changes neither dimension, it counts as refused, so no resize work is done for the same
        // size.
        Dimension old_w = tw->core.width, old_h = tw->core.height;
        result = XtMakeGeometryRequest(w, &reply, nullptr);
        if (result != XtGeometryYes || (tw->core.width == old_w && tw->core.height == old_h))
            result = XtGeometryNo;
    } else if (result == XtGeometryYes) {
        // A grant counts only if the widget really has the requested size now.
        if (((request.request_mode & CWWidth) && tw->core.width != request.width) ||
            ((request.request_mode & CWHeight) && tw->core.height != request.height))
            result = XtGeometryNo;
    }
    if (result == XtGeometryYes)
        NotifyResized(w, False);
    else
        tw->text.needs_refigure_lines = False;
}

// Gives the widest line including margins. If the height is fixed or all lines are in view, the
// widths already stored for the shown lines are enough; otherwise the lines below the view count
// too and are measured.
int TextFindNewWidth(XmTextWidget tw) {
    OutputData data = Data(tw);
    const bool all_visible =
        tw->text.top_character == 0 && tw->text.total_lines <= data->number_lines;
    int widest = 0;
    if (!data->resize_height || all_visible) {
        for (Cardinal i = 0; i < tw->text.number_lines && tw->text.line; ++i)
            if (tw->text.line[i].extra) widest = std::max(widest, tw->text.line[i].extra->width);
        return widest;
    }
    // Every line from the top down, each measured up to its line break.
    const int total = tw->text.total_lines;
    const XmTextLineTable table = tw->text.line_table;
    XmTextPosition pos = tw->text.top_character;
    for (int i = TopLineIndex(tw); i < total; ++i) {
        XmTextPosition end = tw->text.last_position;
        // A line ends where the next one starts, less the newline. With starts 10 and 15 a real
        // break measures 10 to 14, but a wrapped line measures 10 to 15, as no newline lies
        // between them.
        if (i + 1 < total) {
            end = zvtext::LineStart(tw, static_cast<unsigned int>(i + 1));
            if (!table[i + 1].virt_line && end > pos) --end;  // the newline
        }
        widest = std::max(widest, data->left_margin + MeasureRange(tw, pos, end, data->left_margin) +
                                      data->right_margin);
        // Steps to the next line's start and not to end, which would begin the next measurement on
        // the newline.
        if (i + 1 < total) pos = zvtext::LineStart(tw, static_cast<unsigned int>(i + 1));
    }
    return widest;
}

// Besides giving the height, this puts the top character at the start of the first shown line when
// the view does not begin at position 0.
int TextFindNewHeight(XmTextWidget tw) {
    OutputData data = Data(tw);
    long height = static_cast<long>(data->top_margin) +
                  static_cast<long>(data->line_height) * tw->text.total_lines +
                  data->bottom_margin;
    if (tw->text.line && tw->text.number_lines > 0) {
        XmTextPosition first = tw->text.line[0].start;
        if (first > 0 && first != PASTENDPOS) _XmTextSetTopCharacter(W(tw), first);
    }
    // A geometry request carries 16 bits.
    return static_cast<int>(height < 1 ? 1 : (height > 32767 ? 32767 : height));
}

// The end is exclusive, so the line of to - 1 is looked up. With lines starting at 0, 10 and 20,
// the range 5 to 20 covers two lines, not three.
int CountLinesInRange(XmTextWidget tw, XmTextPosition from, XmTextPosition to) {
    if (to <= from) return 0;
    return std::max(LineIndex(tw, to - 1) - LineIndex(tw, from) + 1, 0);
}

// The X server answers each copy either with GraphicsExpose events for the parts it could not copy
// or with one NoExpose. Both end a copy here and lower the counters.
void HandleGraphicsExposure(Widget w, XtPointer, XEvent *event, Boolean *) {
    XmTextWidget tw = TW(w);
    Guarded(w, "HandleGraphicsExposure", [&] {
        OutputData data = Data(tw);
        if (event->type == GraphicsExpose) {
            XGraphicsExposeEvent &e = event->xgraphicsexpose;
            int x = e.x, y = e.y, width = e.width, height = e.height;
            // While a copy is outstanding the content may have moved again since the event was
            // made, so its coordinates on that axis are not relied on and the whole extent is
            // taken.
            if (data->expose_hscroll) {
                x = 0;
                width = tw->core.width;
            }
            if (data->expose_vscroll) {
                y = 0;
                height = tw->core.height;
            }
            RedrawRegion(tw, x, y, width, height);
            // One copy can send several events, and count says how many follow. The copy is
            // finished with the last one.
            if (e.count == 0) {
                Uncount(&data->expose_hscroll);
                Uncount(&data->expose_vscroll);
            }
        } else if (event->type == NoExpose) {
            Uncount(&data->expose_hscroll);
            Uncount(&data->expose_vscroll);
        }
    });
}

// Compares the parent's class itself, so a subclass does not match. output is tested before Data
// is used.
void RedisplayScrollBars(XmTextWidget tw) {
    Widget parent = XtParent(W(tw));
    if (!tw->text.output || !parent || XtClass(parent) != xmScrolledWindowWidgetClass) return;
    if (Data(tw)->scroll_vertical && tw->text.vsbar_scrolling == 0) _XmRedisplayVBar(tw);
    if (Data(tw)->scroll_horizontal) _XmRedisplayHBar(tw);
}

}  // namespace zvtext

extern "C" {

// Moves the offset by delta, limited by the widest line in view and not by the bar's range. A
// negative result is left to ChangeHOffset, which makes it 0.
void _XmTextChangeHOffset(XmTextWidget tw, int delta) {
    OutputData data = Data(tw);
    int offset = data->h_offset + delta;
    int widest = 0;
    XmTextSource source = tw->text.source;
    for (Cardinal i = 0; i < tw->text.number_lines; ++i) {
        XmTextPosition start = tw->text.line[i].start;
        if (start == PASTENDPOS) break;
        XmTextPosition end = source->Scan(source, start, XmSELECT_LINE, XmsdRight, 1, False);
        widest = std::max(widest, MeasureRange(tw, start, end, data->left_margin));
    }
    const int B = tw->primitive.shadow_thickness + tw->primitive.highlight_thickness;
    const int visible = tw->core.width - 2 * (tw->text.margin_width + B);
    // With a widest line of 500 and 390 pixels visible, an offset of 200 is cut to 110, where the
    // end of that line just shows.
    if (offset >= widest - visible) offset = widest - visible;
    zvtext::ChangeHOffset(tw, offset, True);
}

// Writes range, value and slider size to the bar. It stays out while redisplay is disabled or
// horizontal changes are suspended.
void _XmRedisplayHBar(XmTextWidget tw) {
    OutputData data = Data(tw);
    if (!data->scroll_horizontal || !data->hbar || !InScrolledWindow(tw) ||
        data->suspend_hoffset || tw->text.disable_depth > 0 || tw->core.being_destroyed)
        return;
    zvtext::ChangeHOffset(tw, data->h_offset, False);  // re-applies the limits
    int slider = tw->core.width - data->left_margin - data->right_margin;
    slider = zvtext::Clamp(slider, 1, std::max(data->scroll_width, 1));
    int maximum = 0, value = 0, size = 0;
    XtVaGetValues(data->hbar, XmNmaximum, &maximum, XmNvalue, &value, XmNsliderSize, &size,
                  nullptr);
    // Skips the write when nothing changed, and also when the bar was full and stays full, since
    // its value then says nothing.
    if ((maximum == data->scroll_width && value == data->h_offset && size == slider) ||
        (maximum == size && data->scroll_width == slider))
        return;
    // The bar accepts only values that leave room for the slider.
    int shown = zvtext::Clamp(data->h_offset, 0, data->scroll_width - slider);
    // Makes HSliderMove ignore a callback that arises from this write.
    data->ignore_hbar = True;
    XtVaSetValues(data->hbar, XmNmaximum, data->scroll_width, XmNvalue, shown, XmNsliderSize,
                  slider, nullptr);
    data->ignore_hbar = False;
}

void _XmRedisplayVBar(XmTextWidget tw) {
    OutputData data = Data(tw);
    if (tw->text.disable_depth > 0 || tw->core.being_destroyed || !data->vbar) return;
    const int top = TopLineIndex(tw);
    const int visible = std::max<int>(static_cast<int>(tw->text.number_lines), 1);
    const int maximum = std::max(std::max(tw->text.total_lines, top + visible), 1);
    int slider = std::min(visible, maximum);
    if (top + slider > maximum) slider = maximum - top;
    if (slider < 1) slider = 1;
    int old_max = 0, old_value = 0, old_size = 0;
    XtVaGetValues(data->vbar, XmNmaximum, &old_max, XmNvalue, &old_value, XmNsliderSize,
                  &old_size, nullptr);
    // The bar is not touched when it already agrees, which spares a redraw on each call.
    if (old_max == maximum && old_value == top && old_size == slider) return;
    data->ignore_vbar = True;
    XtVaSetValues(data->vbar, XmNmaximum, maximum, XmNvalue, std::min(top, maximum - slider),
                  XmNsliderSize, slider, nullptr);
    data->ignore_vbar = False;
}

Boolean _XmTextScrollable(XmTextWidget tw) {
    OutputData data = Data(tw);
    return data->scroll_vertical && data->vbar && InScrolledWindow(tw);
}

}  // extern "C"
