// XmList public functions: adding, deleting and replacing items,
// selecting and deselecting, positioning the view and the keyboard item,
// and queries.  Positions are 1-based; 0 means the last item where noted.
// Strings given may be the list's own items: they are copied before the
// list changes.  Every function that changes items ends with the refresh.
#include <algorithm>
#include <cstring>
#include <vector>

#include "list_p.h"

using namespace zvlist;

namespace {

// A null widget counts as no list here, so each caller tests both cases at once before it touches
// the list record through L(w).
bool IsList(Widget w) { return w && XtIsSubclass(w, xmListWidgetClass); }

// The body runs only for a list, so it may use L(w) without a test of its own. For another widget
// the call is a silent no-op, with no warning. The functions that return a value can't use this,
// as they need a result for that case; they call IsList themselves.
template <typename F>
void Entry(Widget w, const char *name, F &&f) {
    if (!IsList(w)) return;
    Guarded(w, name, f);
}

bool Extended(const XmListPart &l) { return l.selectionPolicy == XmEXTENDED_SELECT; }
bool Browse(const XmListPart &l) { return l.selectionPolicy == XmBROWSE_SELECT; }

// The common ending of every function that changes items.
void Refresh(Widget w) {
    SetNewSize(w);
    // Under XmVARIABLE the list grows to its widest item instead of scrolling sideways, so the
    // horizontal bar is left alone.
    if (L(w).listSizePolicy != XmVARIABLE) SetHorizontalScrollbar(w);
    SetVerticalScrollbar(w);
}

// The deleting functions clear the inner area once the list is empty.
void CleanUpList(Widget w) {
    // The deleting functions skip DrawList for an empty list, so without this the rows of the last
    // items would stay on the screen.
    if (L(w).itemCount == 0) ClearInner(w);
}

// Copies of strings that may be the list's own.
struct StringCopies {
    // Parallel to the caller's array: a null string keeps its place as a null, so s[k] still
    // belongs to the caller's entry k.
    std::vector<XmString> s;
    StringCopies(XmString *items, int n) {
        // A negative count must not reach reserve, which takes an unsigned size and would see a
        // huge number. The loop below then runs zero times.
        s.reserve(n > 0 ? n : 0);
        for (int i = 0; i < n; ++i) s.push_back(items[i] ? XmStringCopy(items[i]) : nullptr);
    }
    // The copies live until the function that made them returns, past its drawing and refresh. The
    // struct owns them, so keep it local and don't pass it by value: a second instance would free
    // the same strings.
    ~StringCopies() {
        for (XmString x : s) XmStringFree(x);
    }
};

// Adds one item at index i, selected when it is on the selected list
// (unless `unselected`); true when it was.  The single and browse
// policies keep the newest selected item alone, as the toolkit's list
// does; the caller rebuilds the selected list.
bool AddSelectable(Widget w, XmString item, int i, bool unselected) {
    // The selected list is asked before any flag is cleared. Each accepted item clears the ones
    // before it under the single and browse policies, so when several strings of one AddMany are
    // on the selected list, the last one added ends up selected.
    XmListPart &l = L(w);
    const bool selected = !unselected && OnSelectedList(w, item);
    if (selected && (l.selectionPolicy == XmSINGLE_SELECT || Browse(l)))
        for (int k = 0; k < l.elementCount; ++k) {
            Element e = l.elements[k];
            // An element can be deselected in the current gesture while its committed state still
            // says selected; both flags must go, or a later restore could bring it back.
            if (!e->selected && !e->lastSelected) continue;
            e->selected = e->lastSelected = False;
            // Painted before the insertion, while index k still matches the row on the screen.
            DrawItem(w, k);
        }
    // AddItem takes a 0-based index and AddInternalElement a 1-based position. The two go
    // together, as elementCount must equal itemCount again afterwards.
    AddItem(w, item, i);
    AddInternalElement(w, item, i + 1, selected, true);
    return selected;
}

// Inserts before position p; zero, a negative position or one past the end appends. With 5 items,
// p = 3 gives index 2, while p = 0 (index -1) and p = 6 (index 5) both become index 5, the new
// last item. A null item changes nothing.
void AddOne(Widget w, XmString item, int p, bool unselected) {
    XmListPart &l = L(w);
    if (!item) return;
    int i = p - 1;
    const bool appended = i < 0 || i >= l.itemCount;
    if (appended) i = l.itemCount;
    // An insertion at or before the keyboard item pushes it down a row.
    const bool above = !appended && i <= l.currentKbdItem;
    // The highlight has to be erased at the old index now; after the insertion currentKbdItem may
    // name another row and the old frame would be left behind.
    if (l.hasFocus && (unselected || above)) DrawHighlight(w, l.currentKbdItem, false);
    StringCopies copy(&item, 1);
    const bool selected = AddSelectable(w, copy.s[0], i, unselected);  // the keyboard item follows
    if (selected) UpdateSelectedList(w);
    // Rows from i on move down, so a redraw is needed unless i lies below the view. With top 10
    // and 5 visible rows, indices 10 to 14 show: inserting at 14 redraws, at 15 does not.
    if (i < l.topPosition + l.visibleItemCount) DrawList(w);
    Refresh(w);
}

// Places the strings one after another from position p, which is read as in AddOne. The selected
// list, the drawing and the sizes are brought up to date once after the loop, not per item.
void AddMany(Widget w, XmString *items, int n, int p, bool unselected) {
    XmListPart &l = L(w);
    if (!items || n <= 0) return;
    int i = p - 1;
    const bool appended = i < 0 || i >= l.itemCount;
    if (appended) i = l.itemCount;
    if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
    StringCopies copy(items, n);
    int k = 0;
    bool selected = false;
    for (XmString s : copy.s) {  // the keyboard item follows each
        // A null string leaves no gap, because k counts only the items added: {a, null, b} at
        // position 2 puts a at index 1 and b at index 2.
        if (!s) continue;
        if (AddSelectable(w, s, i + k, unselected)) selected = true;
        ++k;
    }
    if (selected) UpdateSelectedList(w);
    if (i < l.topPosition + l.visibleItemCount) DrawList(w);
    Refresh(w);
}

// Moves the top when items at `i` (n of them) went away.
void TopAfterDelete(Widget w, int i, int n, int oldKbd) {
    // Runs after the deletion, so itemCount is already the new count, while topPosition is still
    // the old one. It repaints only when the top moves or the first deleted row was in view.
    XmListPart &l = L(w);
    if (l.itemCount == 0) {
        l.topPosition = 0;
        return;
    }
    const bool visible = i >= l.topPosition && i < l.topPosition + l.visibleItemCount;
    int top = l.topPosition;
    // Items above the view went away: the top moves up with them, so the same rows stay in view.
    // With top 6, deleting index 2 gives top 5.
    if (i < l.topPosition) top -= n;
    else if (visible && l.itemCount < l.topPosition + l.visibleItemCount && l.topPosition > 0) top -= n;
    // The deleted run can be longer than the part of the list above the top, and the top must stay
    // within 0 and itemCount - 1.
    if (top < 0) top = 0;
    if (top >= l.itemCount) top = l.itemCount - 1;
    if (top != l.topPosition) {
        // Must come before topPosition changes, since a row's place on the screen depends on the
        // top. The caller passes the old keyboard index because currentKbdItem has already been
        // moved.
        if (l.hasFocus) DrawHighlight(w, oldKbd, false);
        l.topPosition = top;
        DrawList(w);
    } else if (visible) {
        DrawList(w);
    }
}

// The item table goes first: ReplaceInternalElement is given only the position, so the new string
// must already be in the table. Callers run SetMaxHeight once after their last replacement.
void ReplaceAt(Widget w, int position, XmString item, bool takeSelection) {
    ReplaceItem(w, item, position);
    ReplaceInternalElement(w, position, takeSelection);
}

// Replaces a run of items in place and adds none: strings that would fall past the end are
// dropped. With 5 items, position 4 and four strings, items 4 and 5 are replaced and the last two
// strings ignored. A null string leaves its item as it was.
void ReplaceByPos(Widget w, XmString *items, int n, int position, bool unselected) {
    XmListPart &l = L(w);
    if (!items || n == 0 || l.itemCount <= 0 || position <= 0) return;
    StringCopies copy(items, n);
    int last = position - 1;
    for (int k = 0; k < n && position + k <= l.itemCount; ++k) {
        if (!copy.s[k]) continue;
        ReplaceAt(w, position + k, copy.s[k], !unselected);
        last = position + k - 1;
    }
    (void)last;
    SetMaxHeight(w);  // heights are kept; only the tallest may change
    if (position - 1 < l.topPosition + l.visibleItemCount) DrawList(w);
    Refresh(w);
}

// Replaces each item equal to an old string, not just the first. The pairs are worked through in
// order on the list as already changed, so the pairs a to b and b to c turn an item a into c.
void ReplaceByItem(Widget w, XmString *old_items, int n, XmString *new_items, bool unselected) {
    XmListPart &l = L(w);
    if (!old_items || !new_items || n <= 0 || l.itemCount <= 0) return;
    StringCopies olds(old_items, n), news(new_items, n);
    bool redraw = false;
    for (int k = 0; k < n; ++k) {
        if (!olds.s[k] || !news.s[k]) continue;
        for (int i = 0; i < l.itemCount; ++i) {
            // XmStringCompare returns True for equal strings, unlike strcmp.
            if (!XmStringCompare(l.items[i], olds.s[k])) continue;
            ReplaceAt(w, i + 1, news.s[k], !unselected);
            if (i < l.topPosition + l.visibleItemCount) redraw = true;
        }
    }
    SetMaxHeight(w);  // heights are kept; only the tallest may change
    if (redraw) DrawList(w);
    Refresh(w);
}

void SelectOnly(Widget w, int i);

// Select by index; notify runs the policy's callbacks.
void SelectIndex(Widget w, int i, bool notify) {
    // The multiple policy toggles item i and leaves the others alone; the other policies make it
    // the only selected item. Without callbacks those take the shorter way through SelectOnly, so
    // the code after this branch sees either the multiple policy or a notifying call.
    XmListPart &l = L(w);
    if (i < 0 || i >= l.itemCount) return;
    if (l.selectionPolicy != XmMULTIPLE_SELECT && !notify) {
        SelectOnly(w, i);
        return;
    }
    if (l.selectionPolicy != XmMULTIPLE_SELECT)
        for (int k = 0; k < l.elementCount; ++k) {
            if (!l.elements[k]->selected) continue;
            l.elements[k]->selected = l.elements[k]->lastSelected = False;
            DrawItem(w, k);
        }
    if (Extended(l)) l.selectionType = XmINITIAL;
    Element e = l.elements[i];
    // False only under the multiple policy for an item already selected, which a second select
    // turns off.
    const bool value = !(l.selectionPolicy == XmMULTIPLE_SELECT && e->selected);
    e->selected = e->lastSelected = value;
    DrawItem(w, i);
    l.lastTouchedItem = i;
    if (notify) {
        // After a false return the widget is gone, and SetSelectionParams would read its record.
        if (!ClickElement(w, nullptr)) return;
    } else {
        // Only the multiple policy gets here, as the silent case of the others has already
        // returned.
        UpdateSelectedList(w);
    }
    SetSelectionParams(w);
}

// SelectIndex without callbacks outside the multiple policy, in one pass
// over the items: afterwards item i alone is selected, every state is
// committed, and the selected list and anchors follow from that.
void SelectOnly(Widget w, int i) {
    // The index must be valid; SelectIndex has checked it. Only items whose state changes are
    // repainted in the loop, and item i is painted once after it.
    XmListPart &l = L(w);
    for (int k = 0; k < l.elementCount; ++k) {
        Element e = l.elements[k];
        if (k != i && e->selected) {
            e->selected = False;
            DrawItem(w, k);
        }
        // Commits the state of the unselected items too, so nothing is left from an unfinished
        // gesture.
        e->lastSelected = e->selected;
    }
    if (Extended(l)) l.selectionType = XmINITIAL;
    Element e = l.elements[i];
    e->selected = e->lastSelected = True;
    DrawItem(w, i);
    l.lastTouchedItem = i;
    // The old arrays have to be released before the fields are set anew. The one-entry list is
    // then built directly instead of being collected from the flags: for i = 3 it holds a copy of
    // items[3] and the position 4.
    ClearSelectedList(w);
    l.selectedItemCount = 1;
    l.selectedItems = CopyStringTable(&l.items[i], 1);
    l.selectedPositions = reinterpret_cast<int *>(XtMalloc(sizeof(int)));
    l.selectedPositions[0] = i + 1;
    SetSelectionRun(w, i, i);
}

// Makes no callback. An index out of range is ignored, and an item that isn't selected simply
// stays so.
void DeselectIndex(Widget w, int i) {
    XmListPart &l = L(w);
    if (i < 0 || i >= l.elementCount) return;
    l.elements[i]->selected = l.elements[i]->lastSelected = False;
    UpdateSelectedList(w);
    DrawItem(w, i);
}

// The caller must pass a top between 0 and itemCount - 1. The highlight is erased before the top
// changes, as afterwards its old place on the screen could no longer be found.
void SetTop(Widget w, int top) {
    XmListPart &l = L(w);
    if (top == l.topPosition) return;
    if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
    l.topPosition = top;
    DrawList(w);
    SetVerticalScrollbar(w);
}

// Top such that the item at index i is the bottom row.
int BottomTop(const XmListPart &l, int i) {
    // With 20 items and 5 visible rows, index 9 gives top 5, so rows 5 to 9 show. Index 1 would
    // give -3, which becomes 0: the item is then in view but not on the bottom row.
    int top = i + 1 - l.visibleItemCount;
    top = std::min(top, l.itemCount - l.visibleItemCount);
    return std::max(0, top);
}

}  // namespace

extern "C" {

XM_LIST_EXPORT void XmListAddItem(Widget w, XmString item, int pos) {
    Entry(w, "XmListAddItem", [&] { AddOne(w, item, pos, false); });
}

// The new item stays unselected even when an equal string is on the selected list.
XM_LIST_EXPORT void XmListAddItemUnselected(Widget w, XmString item, int pos) {
    Entry(w, "XmListAddItemUnselected", [&] { AddOne(w, item, pos, true); });
}

XM_LIST_EXPORT void XmListAddItems(Widget w, XmString *items, int item_count, int pos) {
    Entry(w, "XmListAddItems", [&] { AddMany(w, items, item_count, pos, false); });
}

XM_LIST_EXPORT void XmListAddItemsUnselected(Widget w, XmString *items, int item_count, int pos) {
    Entry(w, "XmListAddItemsUnselected", [&] { AddMany(w, items, item_count, pos, true); });
}

// Position 0 deletes the last item. An empty list is left without a warning, while a position out
// of range gives one.
XM_LIST_EXPORT void XmListDeletePos(Widget w, int pos) {
    Entry(w, "XmListDeletePos", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0) return;
        const int i = pos == 0 ? l.itemCount - 1 : pos - 1;
        if (i < 0 || i >= l.itemCount) {
            Warn(w, "Invalid item(s) to delete.");
            return;
        }
        // Kept for TopAfterDelete, which may have to erase the highlight after currentKbdItem has
        // moved.
        const int oldKbd = l.currentKbdItem;
        if (l.hasFocus && i <= l.currentKbdItem) DrawHighlight(w, l.currentKbdItem, false);
        DeleteItem(w, i);
        // The position alone names the element, so no string is passed. It is 1-based, while
        // DeleteItem above takes the 0-based index.
        DeleteInternalElement(w, nullptr, i + 1, true);
        UpdateSelectedList(w);
        SetMaxHeight(w);  // heights are kept; only the tallest may change
        if (i <= l.currentKbdItem) {
            // Deleting index 3 moves a keyboard item at 5 to 4, so it stays on the same item. If
            // the keyboard item itself is deleted, the one before it takes over, or index 0 when
            // there is none before it.
            l.currentKbdItem = std::max(0, l.currentKbdItem - 1);
            if (Extended(l) || Browse(l)) l.lastTouchedItem = l.currentKbdItem;
        }
        TopAfterDelete(w, i, 1, oldKbd);
        Revalidate(w);
        CleanUpList(w);
        Refresh(w);
    });
}

// Unlike XmListDeletePos, position 0 does not mean the last item here: it gives index -1 and the
// warning.
XM_LIST_EXPORT void XmListDeleteItemsPos(Widget w, int item_count, int pos) {
    Entry(w, "XmListDeleteItemsPos", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || item_count <= 0) return;
        const int i = pos - 1;
        if (i < 0 || i >= l.itemCount) {
            Warn(w, "Invalid item(s) to delete.");
            return;
        }
        // Cut to what the list holds from i on: with 10 items, position 8 and a count of 5, i is 7
        // and n is 3.
        const int n = std::min(item_count, l.itemCount - i);
        const int oldKbd = l.currentKbdItem;
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        // The index stays the same in each round, because the items behind the deleted one move up
        // into its place.
        for (int k = 0; k < n; ++k) {
            DeleteItem(w, i);
            DeleteInternalElement(w, nullptr, pos, true);
        }
        UpdateSelectedList(w);
        if (i <= l.currentKbdItem) {
            l.currentKbdItem = std::max(0, l.currentKbdItem - n);
            if (Extended(l) || Browse(l)) l.lastTouchedItem = l.currentKbdItem;
        }
        TopAfterDelete(w, i, n, oldKbd);
        Revalidate(w);
        CleanUpList(w);
        Refresh(w);
    });
}

// Each string deletes at most one item, so a string given twice can remove two equal items. A
// string that isn't found gives a warning and the rest are still handled.
XM_LIST_EXPORT void XmListDeleteItems(Widget w, XmString *items, int item_count) {
    Entry(w, "XmListDeleteItems", [&] {
        XmListPart &l = L(w);
        if (!items || item_count <= 0) return;
        if (l.itemCount <= 0) {
            Warn(w, "Invalid item(s) to delete.");
            return;
        }
        StringCopies copy(items, item_count);  // they may be our own
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        bool redraw = false;
        for (XmString s : copy.s) {
            const int q = ItemNumber(w, s);
            if (q == 0) {
                Warn(w, "Invalid item(s) to delete.");
                continue;
            }
            // q is a position in the list as shortened so far, so both indices are corrected
            // before each deletion and not once at the end.
            if (q - 1 <= l.currentKbdItem && l.currentKbdItem > 0) --l.currentKbdItem;
            if (l.lastTouchedItem == q - 1 && l.lastTouchedItem > 0) --l.lastTouchedItem;
            // q is 1-based, hence the <=: with top 0 and 5 visible rows, position 5 is the bottom
            // row and needs a redraw, position 6 does not.
            if (q <= l.topPosition + l.visibleItemCount) redraw = true;
            DeleteItem(w, q - 1);
            DeleteInternalElement(w, nullptr, q, true);
        }
        UpdateSelectedList(w);
        // Remembered to see whether PullTopBack moves the view, which calls for a redraw even if
        // the deleted items were all below it.
        const int top = l.topPosition;
        PullTopBack(w);
        if (top != l.topPosition) redraw = true;
        Revalidate(w);
        if (redraw && l.itemCount > 0) DrawList(w);
        CleanUpList(w);
        Refresh(w);
    });
}

// Finds the position and leaves the work to XmListDeletePos. An empty list warns here as well,
// since it counts as not found.
XM_LIST_EXPORT void XmListDeleteItem(Widget w, XmString item) {
    Entry(w, "XmListDeleteItem", [&] {
        XmListPart &l = L(w);
        const int q = l.itemCount > 0 ? ItemNumber(w, item) : 0;
        if (q == 0) {
            Warn(w, "Invalid item(s) to delete.");
            return;
        }
        XmListDeletePos(w, q);
    });
}

// The positions all refer to the list as it is on entry, so nothing is deleted until the whole
// array has been checked. The array is written to: a position out of range is set to -1 in the
// caller's memory.
XM_LIST_EXPORT void XmListDeletePositions(Widget w, int *positions, int count) {
    Entry(w, "XmListDeletePositions", [&] {
        XmListPart &l = L(w);
        if (!positions || count <= 0 || l.itemCount <= 0) return;
        const bool follow = l.automaticSelection && (Extended(l) || Browse(l));
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        bool redraw = false;
        // DeleteItemPositions lowers itemCount, and the element deletion after it still needs the
        // count the positions were meant for.
        const int oldCount = l.itemCount;
        for (int k = 0; k < count; ++k) {
            if (positions[k] < 1 || positions[k] > oldCount) {
                Warn(w, "Invalid item(s) to delete.");
                positions[k] = -1;
            } else if (positions[k] <= l.topPosition + l.visibleItemCount) {
                redraw = true;
            }
        }
        DeleteItemPositions(w, positions, count);
        DeleteInternalElementPositions(w, positions, count, oldCount, true);
        // Acts only when the keyboard index is past the new end: index 8 with 5 items left becomes
        // 4.
        if (l.currentKbdItem >= l.itemCount) {
            l.currentKbdItem = std::max(0, l.itemCount - 1);
            if (follow) l.lastTouchedItem = l.currentKbdItem;
        }
        UpdateSelectedList(w);
        const int top = l.topPosition;
        PullTopBack(w);
        if (top != l.topPosition) redraw = true;
        Revalidate(w);
        if (redraw && l.itemCount > 0) DrawList(w);
        CleanUpList(w);
        Refresh(w);
    });
}

XM_LIST_EXPORT void XmListDeleteAllItems(Widget w) {
    Entry(w, "XmListDeleteAllItems", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0) return;
        if (l.hasFocus) DrawHighlight(w, l.currentKbdItem, false);
        // Elements and items are both emptied before the selected list is rebuilt from the flags,
        // which then yields no entry.
        DeleteAllElements(w);
        ClearItemList(w);
        UpdateSelectedList(w);
        CleanUpList(w);
        Refresh(w);
    });
}

XM_LIST_EXPORT void XmListReplaceItems(Widget w, XmString *old_items, int item_count, XmString *new_items) {
    Entry(w, "XmListReplaceItems", [&] { ReplaceByItem(w, old_items, item_count, new_items, false); });
}

XM_LIST_EXPORT void XmListReplaceItemsUnselected(Widget w, XmString *old_items, int item_count,
                                                 XmString *new_items) {
    Entry(w, "XmListReplaceItemsUnselected", [&] { ReplaceByItem(w, old_items, item_count, new_items, true); });
}

XM_LIST_EXPORT void XmListReplaceItemsPos(Widget w, XmString *new_items, int item_count, int position) {
    Entry(w, "XmListReplaceItemsPos", [&] { ReplaceByPos(w, new_items, item_count, position, false); });
}

// The flag reaches ReplaceInternalElement inverted, as takeSelection false.
XM_LIST_EXPORT void XmListReplaceItemsPosUnselected(Widget w, XmString *new_items, int item_count, int position) {
    Entry(w, "XmListReplaceItemsPosUnselected", [&] { ReplaceByPos(w, new_items, item_count, position, true); });
}

// Replacing shifts no item, so the positions stay valid throughout the loop. A bad position warns
// and is skipped; when a position is given twice, the later string stays.
XM_LIST_EXPORT void XmListReplacePositions(Widget w, int *position_list, XmString *item_list, int item_count) {
    Entry(w, "XmListReplacePositions", [&] {
        XmListPart &l = L(w);
        if (!position_list || !item_list || item_count <= 0 || l.itemCount <= 0) return;
        StringCopies copy(item_list, item_count);
        bool redraw = false;
        for (int k = 0; k < item_count; ++k) {
            const int p = position_list[k];
            if (p < 1 || p > l.itemCount) {
                Warn(w, "Invalid item(s) to delete.");
                continue;
            }
            if (!copy.s[k]) continue;
            ReplaceAt(w, p, copy.s[k], true);
            if (p - 1 < l.topPosition + l.visibleItemCount) redraw = true;
        }
        SetMaxHeight(w);  // heights are kept; only the tallest may change
        if (redraw) DrawList(w);
        Refresh(w);
    });
}

// The item is found by its text; one that isn't in the list is ignored without a warning. Under
// the multiple policy this toggles the item, so selecting a selected item deselects it.
XM_LIST_EXPORT void XmListSelectItem(Widget w, XmString item, Boolean notify) {
    Entry(w, "XmListSelectItem", [&] {
        if (L(w).itemCount <= 0) return;
        const int q = ItemNumber(w, item);
        if (q > 0) SelectIndex(w, q - 1, notify);
    });
}

XM_LIST_EXPORT void XmListSelectPos(Widget w, int pos, Boolean notify) {
    Entry(w, "XmListSelectPos", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || pos < 0 || pos > l.itemCount) return;
        SelectIndex(w, pos == 0 ? l.itemCount - 1 : pos - 1, notify);
    });
}

XM_LIST_EXPORT void XmListDeselectItem(Widget w, XmString item) {
    Entry(w, "XmListDeselectItem", [&] {
        const int q = L(w).itemCount > 0 ? ItemNumber(w, item) : 0;
        if (q > 0) DeselectIndex(w, q - 1);
    });
}

XM_LIST_EXPORT void XmListDeselectPos(Widget w, int pos) {
    Entry(w, "XmListDeselectPos", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || pos < 0 || pos > l.itemCount) return;
        DeselectIndex(w, pos == 0 ? l.itemCount - 1 : pos - 1);
    });
}

// Clears flags and selected list together, so the two agree afterwards. No callback is made.
XM_LIST_EXPORT void XmListDeselectAllItems(Widget w) {
    Entry(w, "XmListDeselectAllItems", [&] {
        XmListPart &l = L(w);
        if (l.selectedItemCount <= 0) return;
        for (int i = 0; i < l.elementCount; ++i) {
            if (!l.elements[i]->selected) continue;
            l.elements[i]->selected = l.elements[i]->lastSelected = False;
            DrawItem(w, i);
        }
        ClearSelectedList(w);
    });
}

// Position 0 puts the last item at the top. The top is not held back to keep the view full: with
// 20 items, position 20 shows a single row.
XM_LIST_EXPORT void XmListSetPos(Widget w, int pos) {
    Entry(w, "XmListSetPos", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || pos < 0 || pos > l.itemCount) return;
        SetTop(w, pos == 0 ? l.itemCount - 1 : pos - 1);
    });
}

XM_LIST_EXPORT void XmListSetBottomPos(Widget w, int pos) {
    Entry(w, "XmListSetBottomPos", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || pos < 0 || pos > l.itemCount) return;
        SetTop(w, BottomTop(l, pos == 0 ? l.itemCount - 1 : pos - 1));
    });
}

XM_LIST_EXPORT void XmListSetItem(Widget w, XmString item) {
    Entry(w, "XmListSetItem", [&] {
        if (L(w).itemCount <= 0) return;
        const int q = ItemNumber(w, item);
        if (q > 0) SetTop(w, q - 1);
    });
}

XM_LIST_EXPORT void XmListSetBottomItem(Widget w, XmString item) {
    Entry(w, "XmListSetBottomItem", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0) return;
        const int q = ItemNumber(w, item);
        if (q > 0) SetTop(w, BottomTop(l, q - 1));
    });
}

XM_LIST_EXPORT void XmListSetAddMode(Widget w, Boolean add_mode) {
    Entry(w, "XmListSetAddMode", [&] {
        XmListPart &l = L(w);
        const bool single = l.selectionPolicy == XmSINGLE_SELECT || l.selectionPolicy == XmMULTIPLE_SELECT;
        // The single and multiple policies can't leave add mode and the browse policy can't enter
        // it; such calls change nothing.
        if ((!add_mode && single) || (add_mode && Browse(l))) return;
        // Erased while the old highlight GC is still in use, then drawn again with the new one.
        DrawHighlight(w, l.currentKbdItem, false);
        l.addMode = add_mode ? True : False;
        ChangeHighlightGC(w, l.addMode);
        DrawHighlight(w, l.currentKbdItem, true);
        if (!Extended(l) || l.itemCount <= 0) return;
        const int k = l.currentKbdItem;
        if (k < 0 || k >= l.elementCount) return;
        // Under the extended policy, entering add mode drops a selection that consists of the
        // keyboard item alone. Leaving it with nothing selected selects the keyboard item.
        if (add_mode && l.selectedItemCount == 1 && l.elements[k]->selected) {
            l.elements[k]->selected = l.elements[k]->lastSelected = False;
            DrawList(w);
            ClickElement(w, nullptr);
        } else if (!add_mode && l.selectedItemCount == 0) {
            l.elements[k]->selected = l.elements[k]->lastSelected = True;
            l.lastTouchedItem = k;
            DrawList(w);
            // The result can be ignored because nothing after the call touches the widget, which a
            // callback may have destroyed.
            ClickElement(w, nullptr);
        }
    });
}

XM_LIST_EXPORT Boolean XmListItemExists(Widget w, XmString item) {
    if (!IsList(w) || L(w).itemCount <= 0) return False;
    return ItemExists(w, item) ? True : False;
}

XM_LIST_EXPORT int XmListItemPos(Widget w, XmString item) {
    if (!IsList(w) || !item) return 0;
    return ItemNumber(w, item);
}

// Zero stands for an empty list, as positions begin at 1.
XM_LIST_EXPORT int XmListGetKbdItemPos(Widget w) {
    if (!IsList(w) || L(w).itemCount <= 0) return 0;
    return L(w).currentKbdItem + 1;
}

XM_LIST_EXPORT Boolean XmListSetKbdItemPos(Widget w, int pos) {
    if (!IsList(w)) return False;
    // Set to True only at the end of the body, so any early return inside it reports False.
    Boolean result = False;
    Guarded(w, "XmListSetKbdItemPos", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || pos < 0 || pos > l.itemCount) return;
        const int i = pos == 0 ? l.itemCount - 1 : pos - 1;
        DrawHighlight(w, l.currentKbdItem, false);
        l.currentKbdItem = i;
        // Comes between erasing and drawing the highlight, so the new one is drawn where the
        // item's row finally is.
        MakeItemVisible(w, i);
        DrawHighlight(w, l.currentKbdItem, true);
        result = True;
    });
    return result;
}

// On True the caller owns the array and releases it with XtFree. For items a, b, a and the string
// a it holds 1 and 3, with a count of 2. On False neither out-value is written.
XM_LIST_EXPORT Boolean XmListGetMatchPos(Widget w, XmString item, int **pos_list, int *pos_count) {
    if (!IsList(w) || !item || !pos_list || !pos_count) return False;
    XmListPart &l = L(w);
    if (l.itemCount <= 0) return False;
    std::vector<int> found;
    for (int i = 0; i < l.itemCount; ++i)
        if (XmStringCompare(l.items[i], item)) found.push_back(i + 1);
    if (found.empty()) return False;
    int *out = reinterpret_cast<int *>(XtMalloc(sizeof(int) * found.size()));
    std::memcpy(out, found.data(), sizeof(int) * found.size());
    *pos_list = out;
    *pos_count = static_cast<int>(found.size());
    return True;
}

// Reads the flags and not the stored selectedPositions, so the answer holds even before the
// selected list is rebuilt. The array belongs to the caller, to be released with XtFree. With
// nothing selected the count is set to 0 and the list pointer left untouched.
XM_LIST_EXPORT Boolean XmListGetSelectedPos(Widget w, int **pos_list, int *pos_count) {
    if (!IsList(w) || !pos_list || !pos_count) return False;
    XmListPart &l = L(w);
    int n = 0;
    for (int i = 0; i < l.elementCount; ++i)
        if (l.elements[i]->selected) ++n;
    if (n == 0) {
        *pos_count = 0;
        return False;
    }
    int *out = reinterpret_cast<int *>(XtMalloc(sizeof(int) * n));
    int k = 0;
    // The same test as in the counting loop, so exactly n entries are filled, in ascending order.
    for (int i = 0; i < l.elementCount; ++i)
        if (l.elements[i]->selected) out[k++] = i + 1;
    *pos_list = out;
    *pos_count = n;
    return True;
}

XM_LIST_EXPORT int XmListYToPos(Widget w, Position y) {
    if (!IsList(w)) return 0;
    XmListPart &l = L(w);
    // With a height of 100 and baseY 4, y from 0 to 95 is looked up; outside that the answer is 0,
    // no item.
    if (y < 0 || y >= static_cast<int>(w->core.height) - l.baseY) return 0;
    return WhichItem(w, y) + 1;
}

XM_LIST_EXPORT void XmListUpdateSelectedList(Widget w) {
    Entry(w, "XmListUpdateSelectedList", [&] { UpdateSelectedList(w); });
}

// Position 0 asks about the last item. The answer comes from the element's flag, not from the
// selected list.
XM_LIST_EXPORT Boolean XmListPosSelected(Widget w, int pos) {
    if (!IsList(w)) return False;
    XmListPart &l = L(w);
    if (l.itemCount <= 0 || pos < 0 || pos > l.itemCount) return False;
    const int i = pos == 0 ? l.itemCount - 1 : pos - 1;
    return i < l.elementCount && l.elements[i]->selected ? True : False;
}

}  // extern "C"
