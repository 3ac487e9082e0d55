// XmList drawing and scrolling: where the list is direction-aware.  In a
// right-to-left list every item is drawn flush with the inner right edge
// and the horizontal scroll bar runs with its maximum on the left, so that
// scrolling reveals the hidden left-hand parts of long items.  The origin
// means the same in both directions (the scroll bar's value); only the
// item's x differs.  Items are drawn by the toolkit's compound-string
// routine, which reaches the layer's X text entry points and so is
// reordered and shaped there.
#include <Xm/DrawP.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include <algorithm>

#include "list_p.h"

namespace zvlist {

namespace {

// In pixels. From the edge inwards the order is shadow, margin, highlight band, text, which is why
// ClearInner and DrawHighlight leave hl out of their sums.
struct Insets {
    int sh, hl, mw, mh;
};

Insets InsetsOf(Widget w) {
    XmListPart &l = L(w);
    return {LW(w)->primitive.shadow_thickness, l.effectiveHighlight, l.listMarginWidth, l.listMarginHeight};
}

// Clamped to what X takes.
short X16(long v) { return static_cast<short>(std::max(-32768L, std::min(32767L, v))); }
unsigned short D16(long v) { return static_cast<unsigned short>(std::max(0L, std::min(65535L, v))); }

bool Sensitive(Widget w) { return XtIsSensitive(w); }

// The x where item i starts.
long ItemX(Widget w, int i) {
    XmListPart &l = L(w);
    // In a widget 200 wide with insets of 5, InnerRight is 195 and a 250-pixel item at origin 0
    // starts at -55, its left end hidden. Origin 60 gives 195 - 250 + 60 = 5, which is baseX, so
    // the left end is then in view.
    if (IsRightToLeft(w)) return static_cast<long>(InnerRight(w)) - l.elements[i]->width + l.xOrigin;
    return static_cast<long>(l.baseX) - l.xOrigin;
}

// Steps 4.4 to 4.6 of a full redraw, for one row.
void PaintRow(Widget w, int i, long x, long y) {
    XmListPart &l = L(w);
    Element e = l.elements[i];
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(w);
    const int r = InnerRight(w);
    e->lastDrawn = e->selected;
    // The fill covers old text, so a row needs no clearing first. Starting at baseX with width r,
    // it runs past the inner right edge, where the clip from SetClipRect cuts it.
    XFillRectangle(dpy, win, e->selected ? l.normalGC : l.inverseGC, X16(l.baseX), X16(y), D16(r),
                   D16(l.maxItemHeight));
    GC gc = Sensitive(w) ? (e->selected ? l.inverseGC : l.normalGC) : l.insensitiveGC;
    const long ty = y + ((l.maxItemHeight - e->height) >> 1);
    DrawElementText(w, e, gc, X16(x), X16(ty), D16(r));
}

// Scroll-bar callbacks: the list is the work window of the bar's parent.
Widget ListOfBar(Widget bar) {
    // The list is looked up at each callback. The result is null when the parent is no scrolled
    // window or has no work window, and callers test for that.
    Widget sw = XtParent(bar);
    Widget work = nullptr;
    if (sw && XmIsScrolledWindow(sw)) XtVaGetValues(sw, XmNworkWindow, &work, nullptr);
    return work;
}

void RestoreHighlight(Widget bar) {
    Widget w = ListOfBar(bar);
    if (w && XtIsSubclass(w, xmListWidgetClass) && L(w).hasFocus) DrawHighlight(w, L(w).currentKbdItem, true);
}

// A value change is the end of a drag, already followed; only a cancel
// (the osfCancel key) moves the list back.
bool IsCancel(XmScrollBarCallbackStruct *cb) {
    if (!cb || !cb->event || cb->event->type != KeyPress) return false;
    static KeySym cancel = XStringToKeysym("osfCancel");
    Modifiers mods;
    return XtGetActionKeysym(cb->event, &mods) == cancel;
}

// The bar's value is the index of the top row. A finished drag just gets its highlight back, since
// the drag callbacks have already scrolled the list; other reasons, and a cancel, set the top and
// redraw.
void VertSliderMove(Widget bar, XtPointer, XtPointer data) {
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(data);
    Widget w = ListOfBar(bar);
    if (!w || !XtIsSubclass(w, xmListWidgetClass)) return;
    Guarded(w, "VertSliderMove", [&] {
        if (cb && cb->reason == XmCR_VALUE_CHANGED && !IsCancel(cb)) {
            RestoreHighlight(bar);
            return;
        }
        XmListPart &l = L(w);
        // The highlight's place is found from topPosition, so the old one is erased before the
        // origin moves; afterwards the wrong row would be cleared.
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        if (cb) {
            int v = cb->value;
            // With 10 items a value of 12 becomes 9. In an empty list this test gives -1 and the
            // next brings it back to 0, so their order matters.
            if (v >= l.itemCount) v = l.itemCount - 1;
            if (v < 0) v = 0;
            l.vOrigin = l.topPosition = v;
            DrawList(w);
            if (cb->reason != XmCR_DRAG) RestoreHighlight(bar);
        }
    });
}

void HorizSliderMove(Widget bar, XtPointer, XtPointer data) {
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(data);
    Widget w = ListOfBar(bar);
    if (!w || !XtIsSubclass(w, xmListWidgetClass)) return;
    Guarded(w, "HorizSliderMove", [&] {
        if (cb && cb->reason == XmCR_VALUE_CHANGED && !IsCancel(cb)) {
            RestoreHighlight(bar);
            return;
        }
        XmListPart &l = L(w);
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        if (cb) {
            l.hOrigin = l.xOrigin = cb->value;
            DrawList(w);
        }
        RestoreHighlight(bar);
    });
}

const char *const kBarCallbacks[] = {
    XmNincrementCallback,     XmNdecrementCallback, XmNpageIncrementCallback, XmNpageDecrementCallback,
    XmNtoTopCallback,         XmNtoBottomCallback,  XmNdragCallback,          XmNvalueChangedCallback,
};

void AddBarCallbacks(Widget bar, XtCallbackProc proc) {
    for (const char *name : kBarCallbacks) XtAddCallback(bar, name, proc, nullptr);
}

}  // namespace

// An x position, not a width: 200 - (2 + 2 + 1) = 195. A widget narrower than its insets yields 1,
// so sizes built on it stay positive.
int InnerRight(Widget w) {
    const Insets in = InsetsOf(w);
    const int r = static_cast<int>(w->core.width) - (in.mw + in.hl + in.sh);
    return r > 0 ? r : 1;
}

int ListWidth(Widget w) {
    const Insets in = InsetsOf(w);
    return static_cast<int>(w->core.width) - 2 * (in.mw + in.hl + in.sh);
}

int RowTop(Widget w, int i) {
    XmListPart &l = L(w);
    return l.baseY + CumHeight(l, i) - CumHeight(l, l.topPosition);
}

// The clip lives in the GCs and keeps long items out of the margins. It follows the widget's size
// and insets, so it must be set again when either changes.
void SetClipRect(Widget w) {
    XmListPart &l = L(w);
    const Insets in = InsetsOf(w);
    const int x0 = in.mw + in.sh + in.hl;
    const int y0 = in.mh + in.sh + in.hl;
    int width = static_cast<int>(w->core.width) - 2 * x0;
    int height = static_cast<int>(w->core.height) - 2 * y0;
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    XRectangle rect = {0, 0, D16(width), D16(height)};
    Display *dpy = XtDisplay(w);
    for (GC gc : {l.normalGC, l.inverseGC, l.insensitiveGC})
        if (gc) XSetClipRectangles(dpy, gc, x0, y0, &rect, 1, Unsorted);
    // The highlight surrounds the text area, so its clip reaches hl further on each side: with hl
    // 2, 190 by 90 becomes 194 by 94.
    if (l.highlightGC && in.hl) {
        XRectangle grown = {0, 0, D16(width + 2 * in.hl), D16(height + 2 * in.hl)};
        XSetClipRectangles(dpy, l.highlightGC, x0 - in.hl, y0 - in.hl, &grown, 1, Unsorted);
    }
}

void ClearInner(Widget w) {
    if (!XtIsRealized(w)) return;
    const Insets in = InsetsOf(w);
    const long width = static_cast<long>(w->core.width) - 2 * (in.mw + in.sh);
    const long height = static_cast<long>(w->core.height) - 2 * (in.mh + in.sh);
    // XClearArea takes a width or height of 0 to mean up to the window's edge, so an empty area
    // must not be passed on.
    if (width <= 0 || height <= 0) return;
    XClearArea(XtDisplay(w), XtWindow(w), in.mw + in.sh, in.mh + in.sh, D16(width), D16(height), False);
}

// Redraws the visible rows from the current topPosition and xOrigin. An empty or unrealized list
// returns before the clear, so nothing is erased for it here.
void DrawList(Widget w) {
    XmListPart &l = L(w);
    // 1.
    if (!XtIsRealized(w) || !l.items || l.itemCount == 0 || l.elementCount == 0) return;
    const Insets in = InsetsOf(w);
    // 2.
    const int r = InnerRight(w);
    l.baseY = in.hl + in.mh + in.sh;
    // 3.
    ClearInner(w);
    // 4.
    if (l.topPosition < 0 || l.topPosition >= l.itemCount) l.topPosition = 0;
    // The element records are counted separately from the items, and the loop indexes the records,
    // so both counts bound it. With top 8, 5 visible rows and 10 items, rows 8 and 9 are drawn.
    const int end = std::min(l.topPosition + l.visibleItemCount, std::min(l.itemCount, l.elementCount));
    long yb = l.maxItemHeight;
    for (int i = l.topPosition; i < end; ++i) {
        const long y = RowTop(w, i);
        PaintRow(w, i, ItemX(w, i), y);
        yb = y + l.maxItemHeight;
    }
    // 5. Below the last row.
    long limit = static_cast<long>(w->core.height) - l.baseY;
    if (limit <= 0) limit = 1;
    if (limit > yb && r - l.baseX > 0)
        XClearArea(XtDisplay(w), XtWindow(w), X16(l.baseX), X16(yb), D16(r - l.baseX), D16(limit - yb), False);
    // 6.
    if (l.hasFocus) {
        if (l.currentKbdItem >= l.itemCount) l.currentKbdItem = l.itemCount - 1;
        DrawHighlight(w, l.currentKbdItem, true);
    }
}

// Repaints one row after its selection changed, without a full redraw. Rows out of view are
// skipped, as is a row whose lastDrawn, recorded by PaintRow, shows that the screen is already
// right.
void DrawItem(Widget w, int i) {
    XmListPart &l = L(w);
    if (!XtIsRealized(w) || l.topPosition < 0 || i < l.topPosition || i >= l.itemCount ||
        i >= l.elementCount || i >= l.topPosition + l.visibleItemCount)
        return;
    Element e = l.elements[i];
    if (e->selected == e->lastDrawn) return;
    PaintRow(w, i, ItemX(w, i), RowTop(w, i));
}

// Does nothing without focus, so a caller that takes the focus away must erase the highlight while
// hasFocus is still set.
void DrawHighlight(Widget w, int i, bool on) {
    XmListPart &l = L(w);
    const Insets in = InsetsOf(w);
    if (!XtIsRealized(w) || !l.hasFocus || in.hl == 0) return;
    const long x = l.baseX - in.hl;
    const long width = static_cast<long>(w->core.width) - 2 * (in.mw + in.sh);
    long y, height;
    // A row in view gets the border around itself. An empty list, or an item scrolled out of view,
    // gets it around the whole text area.
    if (l.itemCount > 0 && i >= l.topPosition && i < l.topPosition + l.visibleItemCount) {
        if (i >= l.itemCount) i = l.itemCount - 1;
        y = RowTop(w, i) - in.hl;
        height = l.maxItemHeight + 2 * in.hl;
    } else {
        y = l.baseY - in.hl;
        height = static_cast<long>(w->core.height) - 2 * (in.mh + in.sh);
    }
    if (width <= 0 || height <= 0) return;
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(w);
    const Dimension ht = LW(w)->primitive.highlight_thickness;
    if (!on) {
        XmeClearBorder(dpy, win, X16(x), X16(y), D16(width), D16(height), ht);
    } else if (l.addMode) {
        // The dashed rectangle: four wide segments on the dashed GC (the
        // toolkit's filled highlight would lose the dashes).
        const long half = ht / 2;
        // X centres a wide line on its coordinates, so the lines are set in by half the thickness:
        // with ht 2 and height 20, y1 is y + 1 and y2 is y + 19, covering the first two and last
        // two pixel rows.
        XSegment seg[4];
        const long x1 = x + half, y1 = y + half;
        const long x2 = x + width - ht + half, y2 = y + height - ht + half;
        seg[0] = {X16(x), X16(y1), X16(x + width - 1), X16(y1)};
        seg[1] = {X16(x2), X16(y), X16(x2), X16(y + height - 1)};
        seg[2] = {X16(x + width - 1), X16(y2), X16(x), X16(y2)};
        seg[3] = {X16(x1), X16(y + height - 1), X16(x1), X16(y)};
        XDrawSegments(dpy, win, l.highlightGC, seg, 4);
    } else {
        XmeDrawHighlight(dpy, win, l.highlightGC, X16(x), X16(y), D16(width), D16(height), ht);
    }
}

void Redisplay(Widget w, XEvent *, Region) {
    if (!XtIsRealized(w)) return;
    const Insets in = InsetsOf(w);
    // The two shadow GCs are passed in swapped order, which makes the raised shadow style look
    // sunken.
    XmeDrawShadows(XtDisplay(w), XtWindow(w), LW(w)->primitive.bottom_shadow_GC,
                   LW(w)->primitive.top_shadow_GC, 0, 0, w->core.width, w->core.height, in.sh, XmSHADOW_OUT);
    SetClipRect(w);
    DrawList(w);
    // DrawList returns early for an empty list, so this call is what gives an empty list with
    // focus its border.
    if (L(w).hasFocus) DrawHighlight(w, L(w).currentKbdItem, true);
}

void SetVerticalScrollbar(Widget w) {
    XmListPart &l = L(w);
    if (!l.scrolledWindow || !l.vScrollBar || l.settingScrollBars) return;
    // Managing a bar can resize the list, and Resize calls this function again; the flag turns
    // that inner call into a no-op. It must be cleared on the way out, or later updates would be
    // ignored.
    l.settingScrollBars = True;
    const int n = SetVizCount(w);
    if (l.scrollBarDisplayPolicy == XmAS_NEEDED) {
        // A top other than 0 keeps the bar even when all items would fit, as the rows above the
        // top are still hidden then.
        if (l.itemCount != 0 && (n < l.itemCount || l.topPosition != 0))
            XtManageChild(l.vScrollBar);
        else
            XtUnmanageChild(l.vScrollBar);
    } else {
        XtManageChild(l.vScrollBar);
    }
    // A page moves one row less than is visible, so one row stays in view: 5 rows page by 4. A
    // single row still pages by 1.
    const int page = l.visibleItemCount > 1 ? l.visibleItemCount - 1 : 1;
    if (l.itemCount > 0) {
        l.vmax = l.itemCount;
        l.vOrigin = l.topPosition;
        l.vExtent = std::min(l.visibleItemCount, l.itemCount);
        if (l.vExtent < 1) l.vExtent = 1;
        // The scroll bar needs value plus slider within its maximum: 10 items with top 8 and 5
        // visible rows leave a slider of 2.
        if (l.vOrigin + l.vExtent > l.vmax) l.vExtent = l.vmax - l.vOrigin;
        XtVaSetValues(l.vScrollBar, XmNmaximum, l.vmax, XmNvalue, l.vOrigin, XmNsliderSize, l.vExtent,
                      XmNincrement, 1, XmNpageIncrement, page, nullptr);
    } else if (XtIsManaged(l.vScrollBar)) {
        XtVaSetValues(l.vScrollBar, XmNmaximum, 1, XmNvalue, 0, XmNsliderSize, 1, XmNincrement, 1,
                      XmNpageIncrement, page, nullptr);
    }
    l.settingScrollBars = False;
}

void SetHorizontalScrollbar(Widget w) {
    XmListPart &l = L(w);
    if (!l.scrolledWindow || !l.hScrollBar || l.settingScrollBars) return;
    l.settingScrollBars = True;
    const Insets in = InsetsOf(w);
    const int listWidth = ListWidth(w);
    SetMaxWidth(w);
    if (l.scrollBarDisplayPolicy == XmAS_NEEDED) {
        // When the longest item fits, the origin goes back to 0 too; an offset left behind would
        // keep text hidden with no bar to show it.
        if (listWidth >= l.maxWidth) {
            l.baseX = in.hl + in.mw + in.sh;
            l.xOrigin = 0;
            XtUnmanageChild(l.hScrollBar);
        } else {
            XtManageChild(l.hScrollBar);
        }
    } else {
        XtManageChild(l.hScrollBar);
    }
    if (l.itemCount > 0) {
        // The range adds baseX on both sides of the longest item: 300 + 2 * 5 = 310. In a widget
        // 200 wide the largest origin is then 110, where a left-to-right item starts at 5 - 110 =
        // -105 and ends at 195, the inner right edge.
        l.hmax = l.maxWidth + 2 * l.baseX;
        if (l.xOrigin < 0) l.xOrigin = 0;
        l.hOrigin = l.xOrigin;
        l.hExtent = w->core.width;
        if (l.hExtent + l.hOrigin > l.hmax) l.hExtent = l.hmax - l.hOrigin;
        if (l.hExtent < 1) {
            // The origin lies past the end: the slider keeps one pixel.
            l.hOrigin = l.xOrigin = std::max(0, l.hmax - 1);
            l.hExtent = 1;
        }
        XtVaSetValues(l.hScrollBar, XmNprocessingDirection,
                      IsRightToLeft(w) ? XmMAX_ON_LEFT : XmMAX_ON_RIGHT, XmNmaximum, l.hmax, XmNvalue,
                      l.hOrigin, XmNsliderSize, l.hExtent, XmNincrement, 10, XmNpageIncrement,
                      listWidth > 10 ? listWidth - 10 : 1, nullptr);
    } else if (XtIsManaged(l.hScrollBar)) {
        XtVaSetValues(l.hScrollBar, XmNmaximum, 1, XmNvalue, 0, XmNsliderSize, 1, XmNincrement, 1, nullptr);
    }
    l.settingScrollBars = False;
}

void Resize(Widget w) {
    XmListPart &l = L(w);
    // 1.
    int available = ListWidth(w);
    if (available <= 0) available = 1;
    // 2.
    // Only more rows bring the top back to fill them: a width change (the
    // scroll bar that a top near the end brings) keeps the top asked for.
    const int n = SetVizCount(w);
    // With 20 items and top 15, growing from 5 to 8 rows would leave 3 rows empty, so the top
    // moves back to 12.
    if (n > l.visibleItemCount && l.itemCount - l.topPosition < n) l.topPosition = std::max(0, l.itemCount - n);
    l.visibleItemCount = n;
    // The rows the caller asked for no longer hold once the parent gave
    // another size: later preferred sizes keep the rows shown, as the
    // toolkit's list does (a stale count would ask for fewer rows, and
    // decide the vertical scroll bar on them).
    l.requestedVisibleCount = 0;
    SetVerticalScrollbar(w);
    // 3. The same correction in both directions.
    if (l.listSizePolicy != XmVARIABLE) {
        // 300 pixels of text in 190 available allow an origin up to 110, so 150 is pulled back.
        // When the text fits, the result is negative and the next line makes it 0.
        if (l.xOrigin + available > l.maxWidth) l.xOrigin = l.maxWidth - available;
        if (l.xOrigin < 0) l.xOrigin = 0;
        SetHorizontalScrollbar(w);
    }
    // 4.
    if (XtIsRealized(w)) SetClipRect(w);
}

// Makes the list's own bars when the parent scrolled window leaves scrolling to its work window.
// Otherwise scrolledWindow stays null, and the paging and horizontal scroll actions do nothing on
// seeing that.
void CreateScrollBars(Widget w) {
    XmListPart &l = L(w);
    Widget parent = XtParent(w);
    l.scrolledWindow = nullptr;
    if (!parent || !XmIsScrolledWindow(parent)) return;
    unsigned char visual = XmCONSTANT;
    XtVaGetValues(parent, XmNvisualPolicy, &visual, nullptr);
    if (visual == XmCONSTANT) return;
    l.scrolledWindow = parent;
    const Dimension sh = LW(w)->primitive.shadow_thickness;
    const unsigned char unit = LW(w)->primitive.unit_type;

    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNorientation, XmVERTICAL); ++n;
    XtSetArg(args[n], XmNunitType, XmPIXELS); ++n;
    XtSetArg(args[n], XmNshadowThickness, sh); ++n;
    XtSetArg(args[n], XmNhighlightThickness, 0); ++n;
    XtSetArg(args[n], XmNtraversalOn, False); ++n;
    l.vScrollBar = XtCreateWidget("VertScrollBar", xmScrollBarWidgetClass, parent, args, n);
    AddBarCallbacks(l.vScrollBar, VertSliderMove);
    // The bar is created in pixels so that the shadow thickness, already in pixels, is not
    // converted. The list's own unit is then written straight into the field, past the resource
    // conversion.
    reinterpret_cast<XmPrimitiveWidget>(l.vScrollBar)->primitive.unit_type = unit;
    SetVerticalScrollbar(w);

    l.hScrollBar = nullptr;
    if (l.listSizePolicy != XmVARIABLE) {
        l.hmin = 0;
        l.hmax = l.maxWidth + 2 * l.baseX;
        l.hOrigin = l.xOrigin;
        l.hExtent = std::min<int>(w->core.width, l.hmax - l.hOrigin);
        if (l.hExtent < 1) l.hExtent = 1;
        if (l.hmax < 1) l.hmax = 1;
        n = 0;
        XtSetArg(args[n], XmNorientation, XmHORIZONTAL); ++n;
        XtSetArg(args[n], XmNunitType, XmPIXELS); ++n;
        XtSetArg(args[n], XmNshadowThickness, sh); ++n;
        XtSetArg(args[n], XmNhighlightThickness, 0); ++n;
        XtSetArg(args[n], XmNminimum, l.hmin); ++n;
        XtSetArg(args[n], XmNmaximum, l.hmax); ++n;
        XtSetArg(args[n], XmNvalue, l.hOrigin); ++n;
        XtSetArg(args[n], XmNsliderSize, l.hExtent); ++n;
        XtSetArg(args[n], XmNincrement, 10); ++n;
        XtSetArg(args[n], XmNpageIncrement, w->core.width > 0 ? w->core.width : 1); ++n;
        XtSetArg(args[n], XmNtraversalOn, False); ++n;
        l.hScrollBar = XtCreateWidget("HorScrollBar", xmScrollBarWidgetClass, parent, args, n);
        AddBarCallbacks(l.hScrollBar, HorizSliderMove);
        reinterpret_cast<XmPrimitiveWidget>(l.hScrollBar)->primitive.unit_type = unit;
        SetHorizontalScrollbar(w);
    }
    XmScrolledWindowSetAreas(parent, l.hScrollBar, l.vScrollBar, w);
}

// The horizontal origin, kept inside the scroll bar's range.
void SetHorizOrigin(Widget w, int position) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0 || !l.hScrollBar) return;
    if (position < l.hmin) position = l.hmin;
    // The upper bound comes first and zero last: with hmax 310 and extent 200, 150 becomes 110,
    // while an extent larger than the range gives a negative value that ends at 0.
    if (position + l.hExtent > l.hmax) position = l.hmax - l.hExtent;
    if (position < 0) position = 0;
    if (position == l.hOrigin) return;
    l.hOrigin = l.xOrigin = position;
    SetHorizontalScrollbar(w);
    DrawList(w);
}

// ---- Horizontal keyboard actions: the same in both directions. ----

namespace {
void ScrollHoriz(Widget w, int origin) {
    if (!L(w).scrolledWindow) return;
    SetHorizOrigin(w, origin);
}
int Room(Widget w) {
    XmListPart &l = L(w);
    return l.hmax - l.hExtent;
}
}  // namespace

void ListLeftChar(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "ListLeftChar", [&] { ScrollHoriz(w, L(w).hOrigin - 10); });
}
void ListLeftPage(Widget w, XEvent *, String *, Cardinal *) {
    // A page is the text width less 10 pixels, so a strip of that width stays in view.
    Guarded(w, "ListLeftPage", [&] { ScrollHoriz(w, L(w).hOrigin - (ListWidth(w) - 10)); });
}
void ListBeginLine(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "ListBeginLine", [&] { ScrollHoriz(w, 0); });
}
void ListRightChar(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "ListRightChar", [&] { ScrollHoriz(w, std::min(L(w).hOrigin + 10, Room(w))); });
}
void ListRightPage(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "ListRightPage",
            [&] { ScrollHoriz(w, std::min(L(w).hOrigin + (ListWidth(w) - 10), Room(w))); });
}
void ListEndLine(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "ListEndLine", [&] { ScrollHoriz(w, Room(w)); });
}

}  // namespace zvlist

using namespace zvlist;

extern "C" {

XM_LIST_EXPORT void XmListSetHorizPos(Widget w, int position) {
    Guarded(w, "XmListSetHorizPos", [&] {
        // Mirroring measures the position from the other end of the range: with hmax 310 and
        // extent 200, 110 becomes 0 and 0 becomes 110.
        XmListPart &l = L(w);
        // The file selection box scrolls its lists to the far end so that
        // the names at the ends of long paths show; in a right-to-left list
        // the names are at the near end.
        if (IsRightToLeft(w) && InFileSelectionBox(w)) position = l.hmax - l.hExtent - position;
        SetHorizOrigin(w, position);
    });
}

// Gives the box of a visible item with its highlight band, the rectangle DrawHighlight uses.
// Positions count from 1, and 0 means the last item. An item out of view returns False with the
// outputs untouched; an output pointer may be null.
XM_LIST_EXPORT Boolean XmListPosToBounds(Widget w, int position, Position *x, Position *y, Dimension *width,
                                         Dimension *height) {
    if (!XtIsRealized(w)) return False;
    XmListPart &l = L(w);
    const int i = position == 0 ? l.itemCount - 1 : position - 1;
    if (i < 0 || i >= l.itemCount || i < l.topPosition || i >= l.topPosition + l.visibleItemCount) return False;
    const int hl = l.effectiveHighlight;
    const int sh = LW(w)->primitive.shadow_thickness;
    if (x) *x = static_cast<Position>(l.baseX - hl);
    if (y) *y = static_cast<Position>(RowTop(w, i) - hl);
    if (width) *width = static_cast<Dimension>(std::max(0, static_cast<int>(w->core.width) - 2 * (l.listMarginWidth + sh)));
    if (height) *height = static_cast<Dimension>(l.maxItemHeight + 2 * hl);
    return True;
}

}  // extern "C"
