// XmList selection model: the four policies, add mode, click, double
// click, drag, shift extension and control toggle, their keyboard
// counterparts, the selection callbacks, the auto-scroll while dragging
// outside, focus and crossing; the translation tables and the action
// table.  Hit-testing uses y only, so selection is the same in both
// directions.
//
// Every callback call may delete items, set new ones or destroy the list:
// the call-outs report whether the list still lives, and every index is
// pulled back into range after them.
#include <Xm/ScrollBar.h>
#include <Xm/ManagerP.h>
#include <X11/Shell.h>
#include <X11/Vendor.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "list_p.h"

namespace zvlist {

// ---- Translations. ----

const char kbd_translations[] =
    ":s c <Key>osfBeginLine:ListBeginDataExtend()\n"
    ":c <Key>osfBeginLine:ListBeginData()\n"
    ":<Key>osfBeginLine:ListBeginLine()\n"
    ":s c <Key>osfEndLine:ListEndDataExtend()\n"
    ":c <Key>osfEndLine:ListEndData()\n"
    ":<Key>osfEndLine:ListEndLine()\n"
    ":<Key>osfPageLeft:ListLeftPage()\n"
    ":c <Key>osfPageUp:ListLeftPage()\n"
    ":<Key>osfPageUp:ListPrevPage()\n"
    ":<Key>osfPageRight:ListRightPage()\n"
    ":c <Key>osfPageDown:ListRightPage()\n"
    ":<Key>osfPageDown:ListNextPage()\n"
    ":s <KeyDown>osfSelect:ListKbdBeginExtend()\n"
    ":s <KeyUp>osfSelect:ListKbdEndExtend()\n"
    ":<KeyDown>osfSelect:ListKbdBeginSelect()\n"
    ":<KeyUp>osfSelect:ListKbdEndSelect()\n"
    ":<Key>osfActivate:ListKbdActivate()\n"
    ":<Key>osfAddMode:ListAddMode()\n"
    ":<Key>osfHelp:PrimitiveHelp()\n"
    ":<Key>osfCancel:ListKbdCancel()\n";

// Xt takes the first entry that matches, and a modifier an entry does not name is ignored. The
// shifted and controlled forms therefore stand above the plain form of the same key: with
// :<Key>osfUp placed before :s <Key>osfUp, a shifted Up would move instead of extend.
const char main_translations[] =
    "<Unmap>:PrimitiveUnmap()\n"
    "<Enter>:ListEnter()\n"
    "<Leave>:ListLeave()\n"
    "<FocusIn>:ListFocusIn()\n"
    "<FocusOut>:ListFocusOut()\n"
    "Button1<Motion>:ListButtonMotion()\n"
    "s ~m ~a <Btn1Down>:ListBeginExtend()\n"
    "s ~m ~a <Btn1Up>:ListEndExtend()\n"
    "c ~s ~m ~a <Btn1Down>:ListBeginToggle()\n"
    "c ~s ~m ~a <Btn1Up>:ListEndToggle()\n"
    "~s ~c ~m ~a <Btn1Down>:ListBeginSelect()\n"
    "~s ~c ~m ~a <Btn1Up>:ListEndSelect()\n"
    "<Btn2Down>:ListProcessDrag()\n"
    ":c <Key>osfLeft:ListLeftPage()\n"
    ":<Key>osfLeft:ListLeftChar()\n"
    ":c <Key>osfRight:ListRightPage()\n"
    ":<Key>osfRight:ListRightChar()\n"
    ":s <Key>osfUp:ListExtendPrevItem()\n"
    ":<Key>osfUp:ListPrevItem()\n"
    ":s <Key>osfDown:ListExtendNextItem()\n"
    ":<Key>osfDown:ListNextItem()\n"
    ":c <Key>osfInsert:ListCopyToClipboard()\n"
    ":<Key>osfCopy:ListCopyToClipboard()\n"
    "~s c ~m ~a <Key>slash:ListKbdSelectAll()\n"
    "~s c ~m ~a <Key>backslash:ListKbdDeSelectAll()\n"
    "s ~m ~a <Key>Tab:PrimitivePrevTabGroup()\n"
    "~m ~a <Key>Tab:PrimitiveNextTabGroup()\n"
    "~s ~m ~a <Key>Return:ListKbdActivate()\n"
    "~s ~m ~a <KeyDown>space:ListKbdBeginSelect()\n"
    "~s ~m ~a <KeyUp>space:ListKbdEndSelect()\n"
    "s ~m ~a <KeyDown>space:ListKbdBeginExtend()\n"
    "s ~m ~a <KeyUp>space:ListKbdEndExtend()";

// Both presses go through process-press, whose first parameter is the action for a click and whose
// second is the action for a drag. The releases are bound straight to the end actions, since
// process-press only peeks at the release and leaves it in the queue.
const char btn1_translations[] =
    "~c ~s ~m ~a <Btn1Down>:process-press(ListBeginSelect,ListProcessDrag)\n"
    "c ~s ~m ~a <Btn1Down>:process-press(ListBeginToggle,ListProcessDrag)\n"
    "<Btn1Motion>:ListButtonMotion()\n"
    "~c ~s ~m ~a <Btn1Up>:ListEndSelect()\n"
    "c ~s ~m ~a <Btn1Up>:ListEndToggle()";

// Extension sits on button 2 here. ListBeginExtend and ListEndExtend do nothing outside the
// extended policy, so under the other three policies these bindings have no effect.
const char btn2_translations[] =
    "<Btn2Down>:ListBeginExtend()\n"
    "<Btn2Motion>:ListButtonMotion()\n"
    "<Btn2Up>:ListEndExtend()";

namespace {

// Bits of pressState. kButton is set by BeginSelect once a press has hit a visible item, and the
// release, motion and cancel code tests it to know that a selection is under way. kShift and
// kControl give the kind of press and can be left set without kButton when a press hits nothing.
enum : unsigned char { kButton = 1, kShift = 2, kControl = 4 };

bool Extended(const XmListPart &l) { return l.selectionPolicy == XmEXTENDED_SELECT; }
bool Browse(const XmListPart &l) { return l.selectionPolicy == XmBROWSE_SELECT; }
bool Multiple(const XmListPart &l) { return l.selectionPolicy == XmMULTIPLE_SELECT; }
bool Single(const XmListPart &l) { return l.selectionPolicy == XmSINGLE_SELECT; }

// WhichItem can answer -1, itemCount or itemCount + 1, so its result must pass here before it
// indexes anything. Both counts are tested because items and elements are separate arrays, and
// callers index either one after this check.
bool Valid(const XmListPart &l, int i) { return i >= 0 && i < l.itemCount && i < l.elementCount; }

// The pointer's y in the list's window; -1 without a pointer event.
int EventY(XEvent *event) {
    if (!event) return -1;
    switch (event->type) {
    case ButtonPress:
    case ButtonRelease: return event->xbutton.y;
    case MotionNotify: return event->xmotion.y;
    case EnterNotify:
    case LeaveNotify: return event->xcrossing.y;
    // The y of a key event is simply where the pointer was. It does not matter for keyboard
    // selection, because WhichItem ignores y while hasFocus and kbdSelection are both set.
    case KeyPress:
    case KeyRelease: return event->xkey.y;
    default: return -1;
    }
}

int EventX(XEvent *event) {
    if (!event) return -1;
    switch (event->type) {
    case ButtonPress:
    case ButtonRelease: return event->xbutton.x;
    case MotionNotify: return event->xmotion.x;
    case EnterNotify:
    case LeaveNotify: return event->xcrossing.x;
    default: return -1;
    }
}

Time EventTime(Widget w, XEvent *event) {
    if (event) {
        switch (event->type) {
        case ButtonPress:
        case ButtonRelease: return event->xbutton.time;
        case KeyPress:
        case KeyRelease: return event->xkey.time;
        case MotionNotify: return event->xmotion.time;
        default: break;
        }
    }
    // Reached without an event, or with one that has no case above; the last time Xt saw on this
    // display stands in, so the double-click test still compares server times.
    return XtLastTimestampProcessed(XtDisplay(w));
}

// Changes only selected. lastSelected keeps the earlier state, which is what lets RestoreRange
// undo a range that later shrinks or is cancelled.
void SetSelected(Widget w, int i, bool value) {
    XmListPart &l = L(w);
    if (!Valid(l, i)) return;
    l.elements[i]->selected = value;
    DrawItem(w, i);
}

// With alsoLast false the earlier state stays in lastSelected and can still be restored; with true
// it is forgotten as well. Items not selected now are skipped whole, so their lastSelected is left
// as it was. keep names one item to leave alone, and the default -1 matches none.
void DeselectAll(Widget w, bool alsoLast, int keep = -1) {
    XmListPart &l = L(w);
    for (int i = 0; i < l.elementCount; ++i) {
        if (i == keep || !l.elements[i]->selected) continue;
        l.elements[i]->selected = False;
        if (alsoLast) l.elements[i]->lastSelected = False;
        DrawItem(w, i);
    }
}

int RepeatDelay(Widget w, bool initial) {
    XmListPart &l = L(w);
    // These values hold when there is no vertical scroll bar to ask. With one, the list repeats at
    // the scroll bar's own pace, and a delay of zero or less is raised to 1 below.
    int delay = initial ? 200 : 100;
    if (l.vScrollBar)
        XtVaGetValues(l.vScrollBar, initial ? XmNinitialDelay : XmNrepeatDelay, &delay, nullptr);
    return delay > 0 ? delay : 1;
}

// Bits: 1 above, 2 below, 4 left, 8 right, and 0 inside. Two can combine at a corner: x = -3, y =
// -2 gives 5. The edge counts as outside, so y = 0 is already above, in agreement with the strict
// y > 0 test in ListButtonMotion.
unsigned char LeaveDirectionOf(Widget w, int x, int y) {
    unsigned char d = 0;
    if (y >= static_cast<int>(w->core.height)) d |= 2;
    if (y <= 0) d |= 1;
    if (x <= 0) d |= 4;
    if (x >= static_cast<int>(w->core.width)) d |= 8;
    return d;
}

void BrowseScroll(XtPointer client, XtIntervalId *);

// At most one timer is pending: an earlier one is removed before its id is overwritten, or it
// would go on firing with nobody able to cancel it. Xt timeouts fire once, so BrowseScroll calls
// this again for each further step.
void StartScrollTimer(Widget w, int delay) {
    XmListPart &l = L(w);
    if (l.scrollTimer) XtRemoveTimeOut(l.scrollTimer);
    l.scrollTimer = XtAppAddTimeOut(XtWidgetToApplicationContext(w), delay, BrowseScroll, w);
}


// Fills and makes one callback call; false when the list was destroyed.
bool CallSelection(Widget w, XEvent *event, int reason, XtCallbackList list, bool withSelected) {
    XmListPart &l = L(w);
    XmListCallbackStruct cb = {};
    cb.reason = reason;
    cb.event = event;
    const int lt = l.lastTouchedItem;
    // When the last touched item is out of range, for instance in an empty list, the struct keeps
    // its zeros: no item, length 0 and position 0, which no real item has because positions count
    // from 1.
    if (Valid(l, lt)) {
        cb.item = XmStringCopy(l.items[lt]);
        Element e = l.elements[lt];
        // A negative length marks an element not yet measured. Length and line count are worked
        // out on first use and kept in the element for later calls.
        if (e->length < 0) {
            e->length = XmStringLength(e->name);
            e->lineCount = XmStringLineCount(e->name);
        }
        cb.item_length = e->length;
        cb.item_position = lt + 1;
    }
    cb.selected_item_count = l.selectedItemCount;
    // The callback gets copies of the table and the positions, because it may change the selection
    // or the items while it still reads them. Only the callers that report a whole selection ask
    // for this.
    if (withSelected && l.selectedItemCount > 0 && l.selectedItems) {
        const int n = l.selectedItemCount;
        cb.selected_items = CopyStringTable(l.selectedItems, n);
        cb.selected_item_positions = reinterpret_cast<int *>(XtMalloc(sizeof(int) * n));
        for (int k = 0; k < n; ++k) cb.selected_item_positions[k] = l.selectedPositions ? l.selectedPositions[k] : 0;
    }
    cb.selection_type = static_cast<char>(l.selectionType);
    cb.auto_selection_type = XmAUTO_UNSET;
    bool alive;
    {
        // The watch spans just the call-out. Its answer is saved in alive before the scope closes,
        // and from then on l must not be used unless alive is true; the clean-up below touches
        // only cb.
        CallOutWatch watch(w);
        XtCallCallbackList(w, list, &cb);
        alive = !watch.Gone();
    }
    XmStringFree(cb.item);
    if (cb.selected_items) {
        for (int k = 0; k < cb.selected_item_count; ++k) XmStringFree(cb.selected_items[k]);
        XtFree(reinterpret_cast<char *>(cb.selected_items));
    }
    XtFree(reinterpret_cast<char *>(cb.selected_item_positions));
    // The callback may have shortened the list, so the stored indices are pulled into range before
    // a caller reads them again. A destroyed list is not touched.
    if (alive) Revalidate(w);
    return alive;
}

}  // namespace

// ---- Shared selection steps. ----

void RemoveScrollTimer(Widget w) {
    // Clearing the id matters as much as removing the timeout: StartScrollTimer and
    // ListButtonMotion read a non-zero id as a running timer, and BrowseScroll returns at once
    // when it finds zero.
    XmListPart &l = L(w);
    if (l.scrollTimer) XtRemoveTimeOut(l.scrollTimer);
    l.scrollTimer = 0;
}

// Maps y to an item index, but the answer need not be a real item: -1 stands for nothing above or
// an empty list, and itemCount or more for a place past the rows. During keyboard selection the
// item is currentKbdItem whatever y says, which lets the key actions share BeginSelect and
// EndSelect with the pointer.
int WhichItem(Widget w, int y) {
    XmListPart &l = L(w);
    if (l.hasFocus && l.kbdSelection) return l.currentKbdItem;
    if (l.itemCount <= 0 || l.elementCount <= 0) return -1;
    y = static_cast<short>(y);
    const int hl = l.effectiveHighlight;
    // Above the first row the top item is meant only when the list is not scrolled. Otherwise the
    // answer is -1, so a drag above a scrolled list selects nothing here and leaves the move to
    // the auto-scroll.
    if (y <= l.baseY - hl) return l.topPosition == 0 ? 0 : -1;
    const int height = w->core.height;
    if (y > height && l.topPosition + l.visibleItemCount >= l.itemCount) return l.itemCount - 1;
    if (y < height - l.baseY) {
        // The first row whose bottom (plus the highlight) reaches y.
        int pitch = l.maxItemHeight + l.rowSpacing;
        if (pitch < 1) pitch = 1;
        // Rounds up to whole rows. With baseY 5, highlight 2, item height 16 and spacing 2 the
        // pitch is 18 and the first row reaches y = 23. y = 23 gives over 0 and k 0; y = 24 gives
        // over 1 and k = 18 / 18 = 1; y = 41 still gives 1 and y = 42 gives 2.
        const int over = y - (l.baseY + hl + l.maxItemHeight);
        const int k = over <= 0 ? 0 : (over + pitch - 1) / pitch;
        const long i = static_cast<long>(l.topPosition) + k;
        // A place below the last row of a short list gives itemCount, an index that Valid refuses.
        return i >= l.itemCount ? l.itemCount : static_cast<int>(i);
    }
    return l.itemCount + 1;
}

// The ends may come in either order, so a range can be given from the anchor up or down. Both are
// clamped to the elements, and an empty list runs the loop zero times.
void SelectRange(Widget w, int first, int last, bool value) {
    XmListPart &l = L(w);
    int a = std::min(first, last), b = std::max(first, last);
    a = std::max(a, 0);
    b = std::min(b, l.elementCount - 1);
    for (int i = a; i <= b; ++i) SetSelected(w, i, value);
}

// Puts items back to the state in lastSelected. The anchor is normally skipped, because it carries
// the state that the range spreads; ListKbdCancel passes includeAnchor to undo the anchor too.
void RestoreRange(Widget w, int first, int last, bool includeAnchor) {
    XmListPart &l = L(w);
    int a = std::min(first, last), b = std::max(first, last);
    a = std::max(a, 0);
    b = std::min(b, l.elementCount - 1);
    for (int i = a; i <= b; ++i) {
        if (i == l.startItem && !includeAnchor) continue;
        l.elements[i]->selected = l.elements[i]->lastSelected;
        DrawItem(w, i);
    }
}

// Changes the range startItem..endItem into startItem..i, giving the items it takes in the
// anchor's state. With anchor 2 selected and end 5, moving to 7 selects 5..7, moving to 3 clears
// 4..5, and moving to 0 clears 2..5 and then selects 0..2. If the anchor is not selected, the
// items dropped go back to lastSelected instead. The caller stores the new endItem afterwards.
void ArrangeRange(Widget w, int i) {
    XmListPart &l = L(w);
    const int s = l.startItem, e = l.endItem;
    // Read before anything changes: when i crosses to the other side of the anchor, the first step
    // can clear the anchor itself, and the second needs its former state to set it again.
    const bool a = Valid(l, s) && l.elements[s]->selected;
    if (s < e) {
        if (i > e) {
            SelectRange(w, e, i, a);
        } else if (i >= s) {
            if (a) SelectRange(w, i + 1, e, false);
            else RestoreRange(w, i + 1, e, false);
        } else {
            if (a) SelectRange(w, s, e, false);
            else RestoreRange(w, s, e, false);
            SelectRange(w, i, s, a);
        }
    } else if (e < s) {
        if (i <= e) {
            SelectRange(w, i, e, a);
        } else if (i <= s) {
            if (a) SelectRange(w, e, i - 1, false);
            else RestoreRange(w, e, i - 1, false);
        } else {
            if (a) SelectRange(w, e, s, false);
            else RestoreRange(w, e, s, false);
            SelectRange(w, s, i, a);
        }
    } else {
        SelectRange(w, s, i, a);
    }
}

// Reports the current selection under the callback of the policy. The selected list is brought up
// to date first, because CallSelection copies it into the callback data. Returns false when the
// list was destroyed, after which the caller must not touch it.
bool ClickElement(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    l.didSelection = True;
    RemoveScrollTimer(w);
    if (l.automaticSelection) {
        ClearSelectedList(w);
        BuildSelectedList(w, false);
    } else {
        UpdateSelectedList(w);
    }
    switch (l.selectionPolicy) {
    // Single and browse report only the touched item; multiple and extended also pass the whole
    // selected table.
    case XmSINGLE_SELECT: return CallSelection(w, event, XmCR_SINGLE_SELECT, l.SingleCallback, false);
    case XmMULTIPLE_SELECT: return CallSelection(w, event, XmCR_MULTIPLE_SELECT, l.MultipleCallback, true);
    case XmEXTENDED_SELECT: return CallSelection(w, event, XmCR_EXTENDED_SELECT, l.ExtendCallback, true);
    default: return CallSelection(w, event, XmCR_BROWSE_SELECT, l.BrowseCallback, false);
    }
}

bool DefaultAction(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    l.didSelection = True;
    RemoveScrollTimer(w);
    UpdateSelectedList(w);
    if (!CallSelection(w, event, XmCR_DEFAULT_ACTION, l.DefaultCallback, true)) return false;
    // A finished double click must not leave its count behind, or the next press could be taken as
    // part of it. The list is fetched again, and only after the call above has shown that it still
    // lives.
    L(w).downCount = 0;
    return true;
}

// Looks for the last unbroken run of selected items and makes it the current range. With 1, 4, 5
// and 6 selected it scans back to b = 6 and then walks up to f = 4. With nothing selected both
// stay -1, and SetSelectionRun resets the range.
void SetSelectionParams(Widget w) {
    XmListPart &l = L(w);
    int b = -1;
    for (int i = l.elementCount - 1; i >= 0; --i)
        if (l.elements[i]->selected) {
            b = i;
            break;
        }
    int f = b;
    while (f > 0 && l.elements[f - 1]->selected) --f;
    SetSelectionRun(w, f, b);
}

void SetSelectionRun(Widget w, int first, int last) {
    XmListPart &l = L(w);
    l.oldEndItem = l.endItem;
    l.oldStartItem = l.startItem;
    if (last >= 0) {
        l.endItem = last;
        l.startItem = first;
        l.lastTouchedItem = last;
        // The highlight is erased at the old item before currentKbdItem moves, since afterwards
        // the old place is no longer known. The same order is kept wherever the keyboard item
        // changes in this way.
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        l.currentKbdItem = last;
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, true);
    } else {
        // No run is stored as 0 for both ends, the same as a run of just item 0. The keyboard item
        // is left where it was.
        l.endItem = l.startItem = l.lastTouchedItem = 0;
    }
}

// A selection made by entering an item (a drag, an auto-scroll tick, a
// keyboard move) is reported without an event, as the toolkit's list does.
bool HandleNewItem(Widget w, int i, XEvent *) {
    XmListPart &l = L(w);
    // True means that the list still lives, not that something was selected, so an item already
    // current or out of range also answers true.
    if (i == l.lastTouchedItem || !Valid(l, i)) return true;
    if (Browse(l)) {
        // Each item entered is reported once, as it is entered: the item
        // left was reported when it was entered or pressed.
        l.didSelection = True;
        const int old = l.lastTouchedItem;
        if (Valid(l, old)) {
            l.elements[old]->selected = False;
            // The item left forgets its earlier state unless it is the keyboard item, whose
            // lastSelected is kept so that ListKbdCancel can bring it back.
            if (old != l.currentKbdItem) l.elements[old]->lastSelected = False;
            DrawItem(w, old);
        }
        l.elements[i]->selected = True;
        DrawItem(w, i);
        l.lastTouchedItem = l.startItem = l.endItem = i;
        if (l.automaticSelection) {
            DrawHighlight(w, l.currentKbdItem, false);
            if (!ClickElement(w, nullptr)) return false;
            XmListPart &n = L(w);
            // The callback may have shortened the list, so i is held to the last item; the inner
            // max gives 0 when the list is now empty.
            n.currentKbdItem = std::min(i, std::max(0, n.itemCount - 1));
            DrawHighlight(w, n.currentKbdItem, true);
        }
    } else if (Extended(l)) {
        // One report is made per item entered. If didSelection is still set, as on an auto-scroll
        // tick, the report goes out here, before the range takes in i. ListButtonMotion clears the
        // flag first, so for a drag inside the window the report follows at the end, with the new
        // range.
        if (l.automaticSelection && l.didSelection) {
            if (!ClickElement(w, nullptr)) return false;
        }
        XmListPart &m = L(w);
        // The callback just made may have removed items, so i is checked again before the range is
        // built on it.
        if (!Valid(m, i)) return true;
        ArrangeRange(w, i);
        m.lastTouchedItem = m.endItem = i;
        if (m.automaticSelection) {
            if (!m.didSelection && !ClickElement(w, nullptr)) return false;
            L(w).didSelection = True;
        }
    }
    return true;
}

bool HandleExtendedItem(Widget w, int i, XEvent *) {
    XmListPart &l = L(w);
    if (i == l.lastTouchedItem || !Valid(l, i)) return true;
    // In add mode the keyboard item moves freely, and the selection changes only for a shifted
    // move, which stretches the range from the anchor and leaves other selected items alone.
    if (l.addMode) {
        if (!(l.pressState & kShift)) return true;
        ArrangeRange(w, i);
        l.endItem = l.lastTouchedItem = i;
        return ClickElement(w, nullptr);
    }
    if (l.pressState & kShift) {
        // A shifted move outside add mode leaves nothing selected beyond the range from the anchor
        // to i. With anchor 3 and item 8 selected, moving to 5 clears 8 and selects 3..5. When
        // nothing is selected there is no anchor to extend from, so i becomes the anchor.
        bool any = false;
        for (int k = 0; k < l.elementCount && !any; ++k) any = l.elements[k]->selected;
        if (!any) l.startItem = i;
        const bool a = Valid(l, l.startItem) && l.elements[l.startItem]->selected;
        const int lo = std::min(l.startItem, i), hi = std::max(l.startItem, i);
        for (int k = 0; k < l.elementCount; ++k)
            if ((k < lo || k > hi) && l.elements[k]->selected) SetSelected(w, k, false);
        l.endItem = l.lastTouchedItem = i;
        SelectRange(w, l.startItem, i, a);
        return ClickElement(w, nullptr);
    }
    // A plain move makes i the whole selection and the new anchor. lastSelected is set along with
    // selected, so this becomes the state that a later restore goes back to.
    l.startItem = l.endItem = l.lastTouchedItem = i;
    DeselectAll(w, true, i);
    l.elements[i]->selected = l.elements[i]->lastSelected = True;
    DrawItem(w, i);
    return ClickElement(w, nullptr);
}

// ---- Pointer selection. ----

namespace {

// Traversal may run other widgets' focus callbacks.
bool TakeFocus(Widget w) {
    // The watch covers the traversal call, after which the list may be gone or its items changed.
    // The caller must fetch the list again and check its index even when this returns true.
    CallOutWatch watch(w);
    XmProcessTraversal(w, XmTRAVERSE_CURRENT);
    if (watch.Gone()) return false;
    Revalidate(w);
    return true;
}

void BeginSelect(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    // 1.
    if (l.itemCount <= 0) return;
    const int i = WhichItem(w, EventY(event));
    // Only a press on a visible, existing item starts a selection. On any other press kButton
    // stays clear, so the motions and the release that follow are ignored.
    if (i < l.topPosition || i >= l.topPosition + l.visibleItemCount || !Valid(l, i)) return;
    // 2.
    l.pressState |= kButton;
    l.leaveDirection = 0;
    if (Extended(l))
        l.selectionType = (l.pressState & kShift) ? XmMODIFICATION : (l.pressState & kControl) ? XmADDITION : XmINITIAL;
    // 3. A second press within the interval changes nothing.
    const Time now = EventTime(w, event);
    if (!l.kbdSelection && l.downTime != 0 && l.downCount > 0 &&
        now < l.downTime + static_cast<Time>(l.clickInterval)) {
        ++l.downCount;
        // The zero keeps a third quick press from counting. With an interval of 500, a press at
        // 1000 and one at 1300 make downCount 2; a press at 1400 then finds downTime 0 and starts
        // a new click. EndSelect turns the count of 2 into the default action.
        l.downTime = 0;
        return;
    }
    // 4.
    l.downCount = 1;
    if (!l.kbdSelection) l.downTime = now;
    l.didSelection = False;
    // Taken before the others are deselected, because that step also clears this item, and add
    // mode under single or browse needs the former state to toggle it.
    const bool before = l.elements[i]->selected;
    bool a = before;
    // 5.
    if (!Multiple(l) && !l.appendInProgress) DeselectAll(w, false);
    // 6.
    Element e = l.elements[i];
    if (Extended(l)) {
        if (l.pressState & kShift) {
            // A shifted press does not toggle the item itself. It takes the anchor's state, which
            // step 9 spreads over the range.
            a = Valid(l, l.startItem) && l.elements[l.startItem]->selected;
        } else if (l.pressState & kControl) {
            e->selected = !e->selected;
        } else if (l.hasFocus && l.addMode) {
            e->lastSelected = e->selected;
            e->selected = !e->selected;
        } else {
            e->selected = True;
        }
    } else if (Multiple(l)) {
        e->selected = !e->selected;
    } else {
        e->selected = l.addMode ? !before : True;
    }
    // 7.
    DrawItem(w, i);
    if (!TakeFocus(w)) return;
    XmListPart &m = L(w);
    // The focus change may have altered the list, so i is checked again before it is stored as an
    // index.
    if (!Valid(m, i)) return;
    // 8.
    m.lastTouchedItem = i;
    m.oldEndItem = m.endItem;
    m.endItem = i;
    if (Extended(m) && (m.pressState & kShift)) {
        // 9. The range from the anchor, against the previous end.
        const int s = m.startItem, pe = m.oldEndItem;
        if (s < pe) {
            if (i > pe) {
                SelectRange(w, pe + 1, i, a);
            } else if (i >= s) {
                RestoreRange(w, i + 1, pe, false);
            } else {
                if (a) SelectRange(w, s + 1, pe, false);
                else RestoreRange(w, s + 1, pe, false);
                SelectRange(w, i, s, a);
            }
        } else if (pe < s) {
            if (i < pe) {
                SelectRange(w, i, pe + 1, a);
            } else if (i <= s) {
                RestoreRange(w, pe, i - 1, false);
            } else {
                if (a) SelectRange(w, pe, s - 1, false);
                else RestoreRange(w, pe, s - 1, false);
                SelectRange(w, s, i, a);
            }
        } else {
            SelectRange(w, s, i, a);
        }
        if (m.automaticSelection) ClickElement(w, nullptr);
    } else {
        // 10.
        m.oldStartItem = m.startItem;
        m.startItem = i;
        // Under automatic selection, extended and browse report on the press; the other policies
        // wait for the release. The result can be ignored only because nothing touches the list
        // after this call.
        if (m.automaticSelection && (Extended(m) || Browse(m))) ClickElement(w, nullptr);
    }
}

void EndSelect(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    // 1.
    if (l.itemCount <= 0) return;
    int i = WhichItem(w, EventY(event));
    // A release may fall outside the rows, so it is brought to the nearest visible row and then to
    // an existing item. With top 10 and 5 visible, a WhichItem result of -1 becomes 10 and one of
    // 40 becomes 14.
    if (i < l.topPosition) i = l.topPosition;
    if (i >= l.topPosition + l.visibleItemCount) i = l.topPosition + l.visibleItemCount - 1;
    if (i >= l.itemCount) i = l.itemCount - 1;
    if (i < 0) i = 0;
    // 2.
    if (!(l.pressState & kButton)) return;
    // The finished range becomes the one that a later cancel returns to. For the keyboard this is
    // skipped, and the begin side saves the old range instead.
    if (!l.kbdSelection) {
        l.oldStartItem = l.startItem;
        l.oldEndItem = l.endItem;
    }
    // 3.
    const bool byItem = Extended(l) || Browse(l);
    if (l.hasFocus) {
        DrawHighlight(w, l.currentKbdItem, false);
        // A drag selects under extended and browse, so the keyboard item follows the release
        // there. Under single and multiple the drag changed nothing, and it stays on the item that
        // was pressed.
        l.currentKbdItem = byItem ? i : l.lastTouchedItem;
        DrawHighlight(w, l.currentKbdItem, true);
    } else {
        l.currentKbdItem = i;
    }
    // 4.
    const unsigned char m = l.pressState;
    l.pressState = 0;
    // 5.
    bool alive = true;
    // Under automatic selection the press or the drag has already reported the selection, so the
    // release adds only the default action of a double click. Otherwise the release makes the one
    // report. A drag sets downCount to 0, so it ends as a click and not as a double click.
    if (l.automaticSelection && ((!(m & (kShift | kControl)) && byItem) || l.didSelection)) {
        if (l.downCount > 1) alive = DefaultAction(w, event);
    } else if (l.downCount < 2) {
        alive = ClickElement(w, event);
    } else {
        alive = DefaultAction(w, event);
    }
    if (!alive) return;
    // 6.
    XmListPart &n = L(w);
    if (n.automaticSelection) UpdateSelectedList(w);
    DrawHighlight(w, n.currentKbdItem, true);
    n.appendInProgress = False;
}

// Prepares a toggle that keeps the existing selection. appendInProgress stops BeginSelect from
// clearing the other items, and the present state of the current range is saved in lastSelected,
// so a later restore goes back to it. A range of 0 and 0 is treated as no range and is not saved.
void BeginToggleSetup(Widget w) {
    XmListPart &l = L(w);
    l.appendInProgress = True;
    l.pressState |= kControl;
    l.oldStartItem = l.startItem;
    l.oldEndItem = l.endItem;
    if (l.startItem != 0 || l.endItem != 0) {
        const int a = std::max(0, std::min(l.startItem, l.endItem));
        const int b = std::min(l.elementCount - 1, std::max(l.startItem, l.endItem));
        for (int k = a; k <= b; ++k) l.elements[k]->lastSelected = l.elements[k]->selected;
    }
}

void KbdBeginSelect(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    if (!l.hasFocus) return;
    // While this is set, WhichItem answers the keyboard item and BeginSelect leaves out the
    // double-click timing. It must be cleared again before pointer events arrive, but only if the
    // list outlived the callbacks.
    l.kbdSelection = True;
    if (Extended(l) && l.addMode) {
        l.pressState |= kControl;
        l.appendInProgress = True;
    }
    CallOutWatch watch(w);
    BeginSelect(w, event);
    if (!watch.Gone()) L(w).kbdSelection = False;
}

void KbdEndSelect(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    if (!l.hasFocus) return;
    l.kbdSelection = True;
    CallOutWatch watch(w);
    EndSelect(w, event);
    if (watch.Gone()) return;
    XmListPart &m = L(w);
    m.kbdSelection = False;
    m.appendInProgress = False;
    m.pressState = 0;
}

// ---- Action procedures. ----

template <typename F>
void Action(Widget w, const char *name, F &&f) {
    // Actions can be named in the translations of any widget, so a widget of another class is
    // turned away before its record is read as a list.
    if (!XtIsSubclass(w, xmListWidgetClass)) return;
    Guarded(w, name, f);
}

// Each press takes its kind from its own modifiers: a shifted or
// controlled press that hit no item leaves nothing for the next one.
void ListBeginSelectAction(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListBeginSelect", [&] {
        XmListPart &l = L(w);
        l.pressState &= ~(kShift | kControl);
        l.appendInProgress = False;
        BeginSelect(w, event);
    });
}

void ListEndSelectAction(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListEndSelect", [&] { EndSelect(w, event); });
}

void ListBeginExtend(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListBeginExtend", [&] {
        XmListPart &l = L(w);
        if (!Extended(l)) return;
        // Set so that BeginSelect keeps the existing selection: the new range is worked out
        // against the previous one and would have nothing to adjust if everything were cleared
        // first.
        l.appendInProgress = True;
        l.pressState = (l.pressState & ~kControl) | kShift;
        BeginSelect(w, event);
    });
}

void ListEndExtend(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListEndExtend", [&] {
        XmListPart &l = L(w);
        if (!(l.pressState & kButton) || !Extended(l)) return;
        l.appendInProgress = False;
        CallOutWatch watch(w);
        EndSelect(w, event);
        // EndSelect returns early when a callback has emptied the list during the press, and the
        // press would then stay open. Clearing it here closes it in that case too.
        if (!watch.Gone()) L(w).pressState = 0;
    });
}

void ListBeginToggle(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListBeginToggle", [&] {
        if (!Extended(L(w))) return;
        L(w).pressState &= ~kShift;
        BeginToggleSetup(w);
        BeginSelect(w, event);
    });
}

// As a plain press: the select key takes its kind from add mode alone,
// whatever a shifted or controlled press that hit no item left.
void ListKbdBeginSelect(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdBeginSelect", [&] {
        XmListPart &l = L(w);
        l.pressState &= ~(kShift | kControl);
        l.appendInProgress = False;
        KbdBeginSelect(w, event);
    });
}

void ListKbdEndSelect(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdEndSelect", [&] { KbdEndSelect(w, event); });
}

void ListKbdBeginExtend(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdBeginExtend", [&] {
        XmListPart &l = L(w);
        if (!Extended(l)) return;
        l.appendInProgress = True;
        l.pressState |= kShift;
        // EndSelect does not save the old range for keyboard selection, so it is saved here for
        // ListKbdCancel.
        l.oldStartItem = l.startItem;
        l.oldEndItem = l.endItem;
        KbdBeginSelect(w, event);
    });
}

void ListKbdEndExtend(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdEndExtend", [&] {
        XmListPart &l = L(w);
        if (!(l.pressState & kButton) || !Extended(l)) return;
        l.appendInProgress = False;
        CallOutWatch watch(w);
        KbdEndSelect(w, event);
        if (!watch.Gone()) L(w).pressState = 0;
    });
}

void ListKbdBeginToggle(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdBeginToggle", [&] {
        if (!Extended(L(w))) return;
        // The key toggles only in add mode. Outside it the same action selects as the plain select
        // key does, and ListKbdEndToggle makes the same distinction.
        if (L(w).addMode) BeginToggleSetup(w);
        KbdBeginSelect(w, event);
    });
}

void ListKbdEndToggle(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdEndToggle", [&] {
        XmListPart &l = L(w);
        if (!(l.pressState & kButton) || !Extended(l)) return;
        const bool add = l.addMode;
        if (add) l.appendInProgress = False;
        CallOutWatch watch(w);
        KbdEndSelect(w, event);
        if (add && !watch.Gone()) L(w).pressState = 0;
    });
}

void ListButtonMotion(Widget w, XEvent *event, String *params, Cardinal *num_params);
void ListLeave(Widget w, XEvent *event, String *params, Cardinal *num_params);

void ListButtonMotion(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListButtonMotion", [&] {
        XmListPart &l = L(w);
        if (!(Browse(l) || Extended(l)) || !(l.pressState & kButton) || !event) return;
        const int x = EventX(event), y = EventY(event);
        const int width = w->core.width, height = w->core.height;
        // 1, 2.
        if (x > 0 && x < width && y > 0 && y < height) {
            RemoveScrollTimer(w);
        } else {
            const unsigned char d = l.leaveDirection;
            // The pointer went from one side to the opposite one without a motion inside, for
            // example d = 1 (above) and now y >= height. The running timer belongs to the old
            // direction, so ListLeave sets the new one and begins again with the initial delay.
            if ((y >= height && (d & 1)) || (y <= 0 && (d & 2)) || (x <= 0 && (d & 8)) ||
                (x >= width && (d & 4))) {
                RemoveScrollTimer(w);
                ListLeave(w, event, params, num_params);
                return;
            }
        }
        // 3.
        const unsigned char before = l.leaveDirection;
        l.leaveDirection = LeaveDirectionOf(w, x, y);
        const int i = WhichItem(w, y);
        // 4.
        if (l.leaveDirection != 0 && (!l.scrollTimer || l.leaveDirection != before))
            StartScrollTimer(w, RepeatDelay(w, false));
        // 5.
        if (i != l.lastTouchedItem && i >= l.topPosition && i < l.topPosition + l.visibleItemCount &&
            i < l.itemCount) {
            // Entering another item turns the press into a drag, so the click count is dropped.
            // didSelection is cleared so that HandleNewItem reports the new item after the range
            // has changed.
            l.downCount = 0;
            l.didSelection = False;
            HandleNewItem(w, i, event);
        }
    });
}

void BrowseScroll(XtPointer client, XtIntervalId *) {
    Widget w = static_cast<Widget>(client);
    Guarded(w, "BrowseScroll", [&] {
        XmListPart &l = L(w);
        if (!l.scrollTimer) return;
        // The timeout has fired and its id is dead. It is cleared before anything below can call
        // RemoveScrollTimer, which would otherwise try to remove it.
        l.scrollTimer = 0;
        // 1. The button went up meanwhile.
        if (!(l.pressState & kButton)) {
            const bool alive = l.downCount < 2 ? ClickElement(w, nullptr) : DefaultAction(w, nullptr);
            if (!alive) return;
            XmListPart &m = L(w);
            if (m.hasFocus) DrawHighlight(w, m.currentKbdItem, false);
            m.currentKbdItem = m.lastTouchedItem;
            if (m.hasFocus) DrawHighlight(w, m.currentKbdItem, true);
            return;
        }
        // 2.
        int t = l.lastTouchedItem;
        bool vmoved = false, hmoved = false;
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        if ((l.leaveDirection & 1) && l.topPosition > 0 && l.vScrollBar) {
            // t is the row that scrolling brings into view. With top 10 and 5 visible, a step up
            // makes both top and t 9; a step down takes t = 15 first and then top 11, so the
            // window shows 11..15.
            --l.topPosition;
            t = l.topPosition;
            vmoved = true;
        } else if ((l.leaveDirection & 2) && l.topPosition + l.visibleItemCount < l.itemCount && l.vScrollBar) {
            t = l.topPosition + l.visibleItemCount;
            ++l.topPosition;
            vmoved = true;
        }
        int increment = 10;
        if (l.hScrollBar) XtVaGetValues(l.hScrollBar, XmNincrement, &increment, nullptr);
        if ((l.leaveDirection & 4) && l.hOrigin > 0 && l.hScrollBar) {
            // Both origins move together and stay between 0 and hmax - hExtent, so a last step
            // shorter than the increment stops exactly at the end.
            l.hOrigin = l.xOrigin = std::max(0, l.hOrigin - increment);
            hmoved = true;
        } else if ((l.leaveDirection & 8) && l.hOrigin < l.hmax - l.hExtent && l.hScrollBar) {
            l.hOrigin = l.xOrigin = std::min(l.hmax - l.hExtent, l.hOrigin + increment);
            hmoved = true;
        }
        // 3.
        if (!vmoved && !hmoved) {
            if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, true);
            return;
        }
        if (vmoved) SetVerticalScrollbar(w);
        if (hmoved) SetHorizontalScrollbar(w);
        DrawList(w);
        l.downCount = 0;
        // On false the list is gone, so the function leaves without starting a timer on it.
        if (t != l.lastTouchedItem && !HandleNewItem(w, t, nullptr)) return;
        // Waits until the server has handled the drawing. Without it, steps could be queued faster
        // than a slow display shows them, and scrolling would run on after the release.
        XSync(XtDisplay(w), False);
        StartScrollTimer(w, RepeatDelay(w, false));
    });
}

void ListLeave(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListLeave", [&] {
        XmListPart &l = L(w);
        // Under the pointer policy the highlight follows the pointer, so leaving the window ends
        // the list's focus and entering it gives the focus back.
        if (zvcommon::FocusPolicy(w) == XmPOINTER && LW(w)->primitive.highlight_on_enter) {
            DrawHighlight(w, l.currentKbdItem, false);
            l.hasFocus = False;
        }
        // Leaving with the button down starts the auto-scroll, with the longer initial delay
        // before the first step. A leave event whose position is still inside gives direction 0
        // and stops it instead.
        if ((Browse(l) || Extended(l)) && (l.pressState & kButton)) {
            l.leaveDirection = LeaveDirectionOf(w, EventX(event), EventY(event));
            if (l.leaveDirection == 0)
                RemoveScrollTimer(w);
            else
                StartScrollTimer(w, RepeatDelay(w, true));
        }
        zvcommon::CallPrimitiveAction(w, "PrimitiveLeave", event, params, num_params);
    });
}

void ListEnter(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListEnter", [&] {
        XmListPart &l = L(w);
        // Back inside, the drag selects directly through ListButtonMotion, so the auto-scroll must
        // not go on beside it.
        RemoveScrollTimer(w);
        if (zvcommon::FocusPolicy(w) == XmPOINTER && LW(w)->primitive.highlight_on_enter) {
            l.hasFocus = True;
            DrawHighlight(w, l.currentKbdItem, true);
        }
        zvcommon::CallPrimitiveAction(w, "PrimitiveEnter", event, params, num_params);
    });
}

void ListFocusIn(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListFocusIn", [&] {
        XmListPart &l = L(w);
        // Under the explicit policy only a FocusIn sent by a client, which has send_event set,
        // gives the list the focus. One generated by the server leaves hasFocus as it was.
        if (LW(w)->primitive.traversal_on && zvcommon::FocusPolicy(w) == XmEXPLICIT && event &&
            event->xfocus.send_event)
            l.hasFocus = True;
        DrawHighlight(w, l.currentKbdItem, true);
        zvcommon::CallPrimitiveAction(w, "PrimitiveFocusIn", event, params, num_params);
    });
}

void ListFocusOut(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListFocusOut", [&] {
        XmListPart &l = L(w);
        // A list that does not have the focus ignores the event altogether, and PrimitiveFocusOut
        // is not called either.
        if (!l.hasFocus) return;
        DrawHighlight(w, l.currentKbdItem, false);
        l.hasFocus = False;
        zvcommon::CallPrimitiveAction(w, "PrimitiveFocusOut", event, params, num_params);
    });
}

void ListKbdActivate(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListKbdActivate", [&] {
        XmListPart &l = L(w);
        // An empty list skips the selection and passes the activation straight to the parent.
        // Otherwise the keyboard item is selected and the default action reported first, and the
        // parent is asked only if the list outlived that callback.
        if (l.itemCount > 0 && Valid(l, l.currentKbdItem)) {
            l.appendInProgress = False;
            if (Single(l) || Browse(l)) DeselectAll(w, true);
            l.lastTouchedItem = l.currentKbdItem;
            Element e = l.elements[l.currentKbdItem];
            e->selected = e->lastSelected = True;
            DrawItem(w, l.currentKbdItem);
            if (!DefaultAction(w, event)) return;
            L(w).pressState = 0;
        }
        zvcommon::ParentProcess(w, zvcommon::kParentActivate, event, params, num_params);
    });
}

void ListKbdCancel(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListKbdCancel", [&] {
        XmListPart &l = L(w);
        // With no selection under way the key is not the list's, and it goes to the parent, for
        // instance to cancel a dialog.
        if (!(l.pressState & kButton)) {
            zvcommon::ParentProcess(w, zvcommon::kParentCancel, event, params, num_params);
            return;
        }
        if (!(Extended(l) || Browse(l))) return;
        RemoveScrollTimer(w);
        // Brings back the state before the press for the whole list, anchor included, and then the
        // old range. Clearing pressState makes the coming button release do nothing, since
        // EndSelect needs kButton.
        RestoreRange(w, 0, l.elementCount - 1, true);
        l.startItem = l.oldStartItem;
        l.endItem = l.oldEndItem;
        l.appendInProgress = False;
        l.pressState = 0;
        if (l.automaticSelection) ClickElement(w, event);
    });
}

void ListAddMode(Widget w, XEvent *, String *, Cardinal *) {
    Action(w, "ListAddMode", [&] {
        if (Extended(L(w))) {
            CallOutWatch watch(w);
            XmListSetAddMode(w, !L(w).addMode);
            if (watch.Gone()) return;
        }
        L(w).pressState = 0;
    });
}

void ListKbdSelectAll(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdSelectAll", [&] {
        XmListPart &l = L(w);
        l.appendInProgress = False;
        if (l.itemCount > 0) {
            if (Extended(l) || Multiple(l)) {
                for (int i = 0; i < l.elementCount; ++i) {
                    if (l.elements[i]->selected) continue;
                    l.elements[i]->selected = l.elements[i]->lastSelected = True;
                    DrawItem(w, i);
                }
            } else if (Valid(l, l.currentKbdItem)) {
                DeselectAll(w, true);
                l.lastTouchedItem = l.currentKbdItem;
                l.elements[l.currentKbdItem]->selected = l.elements[l.currentKbdItem]->lastSelected = True;
                DrawItem(w, l.currentKbdItem);
            }
            if (!ClickElement(w, event)) return;
        }
        L(w).pressState = 0;
    });
}

void ListKbdDeSelectAll(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListKbdDeSelectAll", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0) return;
        // These two policies can be left without a selection only in add mode.
        if ((Single(l) || Browse(l)) && !l.addMode) return;
        // With extended selection outside add mode and an explicit focus policy, the keyboard item
        // keeps its state. In the other cases -1 matches no item and everything is cleared.
        const int keep =
            Extended(l) && !l.addMode && zvcommon::FocusPolicy(w) == XmEXPLICIT ? l.currentKbdItem : -1;
        l.appendInProgress = False;
        DeselectAll(w, true, keep);
        if (!ClickElement(w, event)) return;
        L(w).pressState = 0;
    });
}

// Press dispatch for the button-1 transfer bindings: a press on a
// selected item drags once the pointer moves more than 5 pixels from it
// before the release.  A real pointer's first motions are often a pixel or
// two: they decide nothing, the wait goes on to the release or to a motion
// beyond the threshold.
struct PeekTarget {
    Window window;
    int x, y;  // the press
};
// Runs inside XPeekIfEvent for the queued events, so it must only look at the event and make no
// Xlib call. Both kinds must come from the pressed window. For a press at x = 40, motion to 45
// does not count and motion to 46 does.
Bool ReleaseOrFarMotion(Display *, XEvent *e, XPointer arg) {
    const PeekTarget *t = reinterpret_cast<PeekTarget *>(arg);
    if (e->type == ButtonRelease) return e->xbutton.window == t->window;
    return e->type == MotionNotify && e->xmotion.window == t->window &&
           (std::abs(e->xmotion.x - t->x) > 5 || std::abs(e->xmotion.y - t->y) > 5);
}

void ProcessPress(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "process-press", [&] {
        // Exactly two parameters are needed, since params[0] and params[1] are both read below. A
        // wrong binding is ignored.
        if (!event || event->type != ButtonPress || !num_params || *num_params != 2) return;
        XmListPart &l = L(w);
        const int i = WhichItem(w, event->xbutton.y);
        String action = params[0];
        // Only a press on an item already selected can begin a drag, so any other press is passed
        // on without waiting.
        if (Valid(l, i) && l.elements[i]->selected) {
            PeekTarget target = {XtWindow(w), event->xbutton.x, event->xbutton.y};
            XEvent next;
            // Blocks until the release or a far enough motion arrives and leaves that event in the
            // queue. The end action bound to the release therefore still gets it afterwards.
            XPeekIfEvent(XtDisplay(w), &next, ReleaseOrFarMotion, reinterpret_cast<XPointer>(&target));
            if (next.type == MotionNotify) action = params[1];
        }
        XtCallActionProc(w, action, event, params, *num_params);
    });
}

}  // namespace

// ---- The action table (67 entries). ----

XtActionsRec actions[] = {
    {const_cast<char *>("ListButtonMotion"), ListButtonMotion},
    {const_cast<char *>("ListBeginSelect"), ListBeginSelectAction},
    {const_cast<char *>("ListItemSelect"), ListBeginSelectAction},
    {const_cast<char *>("ListEndSelect"), ListEndSelectAction},
    {const_cast<char *>("ListItemUnSelect"), ListEndSelectAction},
    {const_cast<char *>("ListBeginExtend"), ListBeginExtend},
    {const_cast<char *>("ListShiftSelect"), ListBeginExtend},
    {const_cast<char *>("ListShiftCtrlSelect"), ListBeginExtend},
    {const_cast<char *>("ListExtendAddSelect"), ListBeginExtend},
    {const_cast<char *>("ListEndExtend"), ListEndExtend},
    {const_cast<char *>("ListShiftUnSelect"), ListEndExtend},
    {const_cast<char *>("ListShiftCtrlUnSelect"), ListEndExtend},
    {const_cast<char *>("ListExtendAddUnSelect"), ListEndExtend},
    {const_cast<char *>("ListBeginToggle"), ListBeginToggle},
    {const_cast<char *>("ListCtrlSelect"), ListBeginToggle},
    {const_cast<char *>("ListEndToggle"), ListEndExtend},
    {const_cast<char *>("ListCtrlUnSelect"), ListEndExtend},
    {const_cast<char *>("ListKbdBeginSelect"), ListKbdBeginSelect},
    {const_cast<char *>("ListKbdEndSelect"), ListKbdEndSelect},
    {const_cast<char *>("ListKbdBeginExtend"), ListKbdBeginExtend},
    {const_cast<char *>("ListKbdShiftSelect"), ListKbdBeginExtend},
    {const_cast<char *>("ListKbdEndExtend"), ListKbdEndExtend},
    {const_cast<char *>("ListKbdShiftUnSelect"), ListKbdEndExtend},
    {const_cast<char *>("ListKbdBeginToggle"), ListKbdBeginToggle},
    {const_cast<char *>("ListKbdCtrlSelect"), ListKbdBeginToggle},
    {const_cast<char *>("ListKbdEndToggle"), ListKbdEndToggle},
    {const_cast<char *>("ListKbdCtrlUnSelect"), ListKbdEndToggle},
    {const_cast<char *>("ListKbdSelectAll"), ListKbdSelectAll},
    {const_cast<char *>("ListKbdDeSelectAll"), ListKbdDeSelectAll},
    {const_cast<char *>("ListKbdActivate"), ListKbdActivate},
    {const_cast<char *>("ListKbdCancel"), ListKbdCancel},
    {const_cast<char *>("ListAddMode"), ListAddMode},
    {const_cast<char *>("ListFocusIn"), ListFocusIn},
    {const_cast<char *>("ListFocusOut"), ListFocusOut},
    {const_cast<char *>("ListEnter"), ListEnter},
    {const_cast<char *>("ListLeave"), ListLeave},
    {const_cast<char *>("process-press"), ProcessPress},
    {const_cast<char *>("ListNextItem"), ListNextItem},
    {const_cast<char *>("ListPrevItem"), ListPrevItem},
    {const_cast<char *>("ListExtendNextItem"), ListExtendNextItem},
    {const_cast<char *>("ListShiftNextItem"), ListExtendNextItem},
    {const_cast<char *>("ListExtendPrevItem"), ListExtendPrevItem},
    {const_cast<char *>("ListShiftPrevItem"), ListExtendPrevItem},
    {const_cast<char *>("ListAddNextItem"), ListAddNextItem},
    {const_cast<char *>("ListCtrlNextItem"), ListAddNextItem},
    {const_cast<char *>("ListAddPrevItem"), ListAddPrevItem},
    {const_cast<char *>("ListCtrlPrevItem"), ListAddPrevItem},
    {const_cast<char *>("ListExtendAddNextItem"), ListExtendAddNextItem},
    {const_cast<char *>("List_ShiftCtrlNextItem"), ListExtendAddNextItem},
    {const_cast<char *>("ListExtendAddPrevItem"), ListExtendAddPrevItem},
    {const_cast<char *>("List_ShiftCtrlPrevItem"), ListExtendAddPrevItem},
    {const_cast<char *>("ListPrevPage"), ListPrevPage},
    {const_cast<char *>("ListNextPage"), ListNextPage},
    {const_cast<char *>("ListBeginData"), ListBeginData},
    {const_cast<char *>("ListEndData"), ListEndData},
    {const_cast<char *>("ListBeginDataExtend"), ListBeginDataExtend},
    {const_cast<char *>("ListEndDataExtend"), ListEndDataExtend},
    {const_cast<char *>("ListScrollCursorVertically"), ListScrollCursorVertically},
    {const_cast<char *>("ListScrollCursorVisible"), ListScrollCursorVertically},
    {const_cast<char *>("ListCopyToClipboard"), ListCopyToClipboard},
    {const_cast<char *>("ListProcessDrag"), ListProcessDrag},
    {const_cast<char *>("ListLeftChar"), ListLeftChar},
    {const_cast<char *>("ListLeftPage"), ListLeftPage},
    {const_cast<char *>("ListBeginLine"), ListBeginLine},
    {const_cast<char *>("ListRightChar"), ListRightChar},
    {const_cast<char *>("ListRightPage"), ListRightPage},
    {const_cast<char *>("ListEndLine"), ListEndLine},
};
// Computed here because XtNumber needs the size of the array, which is known only where the array
// is defined.
const Cardinal num_actions = XtNumber(actions);

}  // namespace zvlist
