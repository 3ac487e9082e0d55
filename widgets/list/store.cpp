// XmList item store: the caller's items (copies, in `items`), one element
// record per item (measured size, selection flags), the selected list
// rebuilt from the flags, and the sizing (visible rows, preferred size).
// Nothing here depends on the text direction.  Tables grow by doubling.
//
// Element records come from a pool of large blocks, so that the scans over
// every element (selected list, tallest and widest item) run through
// memory in order; the widest and tallest item are rescanned only after
// the item that held them went away.
#include <algorithm>
#include <cstring>
#include <vector>

#include "list_p.h"

namespace zvlist {

namespace {

// Room for at least `need` entries in a table of pointers.
template <typename T>
void Reserve(T *&table, int &capacity, int need) {
    if (need <= capacity) return;
    int next = capacity > 0 ? capacity : 8;
    while (next < need) next *= 2;
    table = reinterpret_cast<T *>(XtRealloc(reinterpret_cast<char *>(table), sizeof(T) * next));
    capacity = next;
}

// Keeps a range consistent after the item at `i` went away.
void FixStartEnd(int i, int &a, int &b) {
    int &lo = a <= b ? a : b;
    int &hi = a <= b ? b : a;
    if (hi < i) return;
    if (lo <= i && i <= hi) {
        if (lo == hi) {
            a = b = 0;
        } else {
            --hi;
        }
        return;
    }
    --a;
    --b;
}

// Keeps an index on its item after an item went in at `at`; an index at
// or past the old end names no item and stays.
void FollowInsertion(int at, int oldCount, int &i) {
    if (i >= at && i < oldCount) ++i;
}

// Blocks of element records; a freed record joins the free list (linked
// through its name field).
struct ElementPool {
    static constexpr int kBlock = 4096;
    std::vector<ElementRec *> blocks;
    int used_in_last = kBlock;
    Element free_list = nullptr;
};

// The tallest and widest element are kept with the number of elements of
// that size, so that removing one of many equal items needs no rescan.
void Counted(XmListPart &l, const ElementRec *e) {
    if (e->height > l.maxItemHeight) {
        l.maxItemHeight = e->height;
        l.maxHeightCount = 1;
    } else if (e->height == l.maxItemHeight) {
        ++l.maxHeightCount;
    }
    if (e->width > l.maxWidth) {
        l.maxWidth = e->width;
        l.maxWidthCount = 1;
    } else if (e->width == l.maxWidth) {
        ++l.maxWidthCount;
    }
}

void Uncounted(XmListPart &l, const ElementRec *e) {
    if (!l.maxHeightStale && e->height >= l.maxItemHeight && --l.maxHeightCount <= 0) l.maxHeightStale = True;
    if (!l.maxWidthStale && e->width >= l.maxWidth && --l.maxWidthCount <= 0) l.maxWidthStale = True;
}

ElementPool &Pool(XmListPart &l) {
    if (!l.elementPool) l.elementPool = new ElementPool;
    return *static_cast<ElementPool *>(l.elementPool);
}

Element NewElement(XmListPart &l) {
    ElementPool &p = Pool(l);
    if (p.free_list) {
        Element e = p.free_list;
        p.free_list = reinterpret_cast<Element>(e->name);
        return e;
    }
    if (p.used_in_last == ElementPool::kBlock) {
        p.blocks.push_back(reinterpret_cast<ElementRec *>(XtMalloc(sizeof(ElementRec) * ElementPool::kBlock)));
        p.used_in_last = 0;
    }
    return &p.blocks.back()[p.used_in_last++];
}

void FreeElement(XmListPart &l, Element e) {
    if (!e) return;
    Uncounted(l, e);
    XmStringFree(e->name);
    ElementPool &p = Pool(l);
    e->name = reinterpret_cast<XmString>(p.free_list);
    p.free_list = e;
}

}  // namespace

// ---- Item table. ----

void AddItem(Widget w, XmString item, int index) {
    XmListPart &l = L(w);
    Reserve(l.items, l.itemCapacity, l.itemCount + 1);
    if (index < 0 || index > l.itemCount) index = l.itemCount;
    std::memmove(l.items + index + 1, l.items + index, sizeof(XmString) * (l.itemCount - index));
    l.items[index] = XmStringCopy(item);
    ++l.itemCount;  // the widest item is taken from the element, measured once
}

void DeleteItem(Widget w, int index) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0 || index < 0 || index >= l.itemCount) return;
    XmStringFree(l.items[index]);
    std::memmove(l.items + index, l.items + index + 1, sizeof(XmString) * (l.itemCount - index - 1));
    --l.itemCount;
}

void DeleteItemPositions(Widget w, const int *positions, int count) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0 || !positions || count <= 0) return;
    std::vector<char> gone(l.itemCount, 0);
    for (int k = 0; k < count; ++k) {
        const int p = positions[k];
        if (p >= 1 && p <= l.itemCount) gone[p - 1] = 1;
    }
    int kept = 0;
    for (int i = 0; i < l.itemCount; ++i) {
        if (gone[i]) {
            XmStringFree(l.items[i]);
        } else {
            l.items[kept++] = l.items[i];
        }
    }
    l.itemCount = kept;
}

void ReplaceItem(Widget w, XmString item, int position) {
    XmListPart &l = L(w);
    const int i = position - 1;
    if (i < 0 || i >= l.itemCount) return;
    XmString copy = XmStringCopy(item);  // before freeing: it may be the old one
    XmStringFree(l.items[i]);
    l.items[i] = copy;
}

int ItemNumber(Widget w, XmString item) {
    XmListPart &l = L(w);
    if (!item) return 0;
    for (int i = 0; i < l.itemCount; ++i)
        if (XmStringCompare(l.items[i], item)) return i + 1;
    return 0;
}

bool ItemExists(Widget w, XmString item) { return ItemNumber(w, item) != 0; }

bool OnSelectedList(Widget w, XmString item) {
    XmListPart &l = L(w);
    if (!item || !l.selectedItems) return false;
    for (int i = 0; i < l.selectedItemCount; ++i)
        if (XmStringCompare(l.selectedItems[i], item)) return true;
    return false;
}

XmString *CopyStringTable(const XmString *table, int count) {
    if (!table || count <= 0) return nullptr;
    XmString *copy = reinterpret_cast<XmString *>(XtMalloc(sizeof(XmString) * count));
    for (int i = 0; i < count; ++i) copy[i] = XmStringCopy(table[i]);
    return copy;
}

void CopyItems(Widget w) {
    XmListPart &l = L(w);
    l.items = CopyStringTable(l.items, l.itemCount);
    l.itemCapacity = l.items ? l.itemCount : 0;
}

void CopySelectedItems(Widget w) {
    XmListPart &l = L(w);
    l.selectedItems = CopyStringTable(l.selectedItems, l.selectedItemCount);
}

void ClearItemList(Widget w) {
    XmListPart &l = L(w);
    for (int i = 0; i < l.itemCount; ++i) XmStringFree(l.items[i]);
    XtFree(reinterpret_cast<char *>(l.items));
    l.items = nullptr;
    l.itemCount = 0;
    l.itemCapacity = 0;
    l.topPosition = 0;
    l.elementCount = 0;
    l.lastTouchedItem = l.startItem = l.endItem = l.oldStartItem = l.oldEndItem = 0;
    l.currentKbdItem = 0;
    l.xOrigin = 0;
}

void ClearSelectedList(Widget w) {
    XmListPart &l = L(w);
    if (l.selectedItems)
        for (int i = 0; i < l.selectedItemCount; ++i) XmStringFree(l.selectedItems[i]);
    XtFree(reinterpret_cast<char *>(l.selectedItems));
    XtFree(reinterpret_cast<char *>(l.selectedPositions));
    l.selectedItems = nullptr;
    l.selectedPositions = nullptr;
    l.selectedItemCount = 0;
}

// ---- Element table. ----

void ReserveElements(Widget w, int count) {
    XmListPart &l = L(w);
    Reserve(l.elements, l.elementCapacity, count);
}

void AddInternalElement(Widget w, XmString item, int position, bool selected, bool) {
    XmListPart &l = L(w);
    int i = position > 0 ? position - 1 : l.elementCount;
    if (i > l.elementCount) i = l.elementCount;
    Reserve(l.elements, l.elementCapacity, l.elementCount + 1);
    Element e = NewElement(l);
    e->name = XmStringCopy(item);
    MeasureElement(w, e);
    if (l.elementCount == 0) {
        // The first element sets both figures (maxWidth may hold an empty
        // list's figure).
        l.maxItemHeight = l.maxWidth = 0;
        l.maxHeightStale = l.maxWidthStale = False;
        l.maxHeightCount = l.maxWidthCount = 0;
    }
    Counted(l, e);
    e->selected = e->lastSelected = selected;
    e->lastDrawn = !selected;
    std::memmove(l.elements + i + 1, l.elements + i, sizeof(Element) * (l.elementCount - i));
    l.elements[i] = e;
    // The keyboard item and the selection's record (last touched item,
    // anchors) keep naming their items, as they do across a deletion:
    // a keyboard move then starts from the items the user sees.
    for (int *index : {&l.currentKbdItem, &l.lastTouchedItem, &l.startItem, &l.endItem, &l.oldStartItem,
                       &l.oldEndItem})
        FollowInsertion(i, l.elementCount, *index);
    ++l.elementCount;
}

void DeleteInternalElement(Widget w, XmString item, int position, bool) {
    XmListPart &l = L(w);
    if (position == 0 && item) position = ItemNumber(w, item);
    if (position <= 0 || position > l.elementCount) {
        Warn(w, "Invalid item(s) to delete.");
        return;
    }
    const int i = position - 1;
    FreeElement(l, l.elements[i]);
    std::memmove(l.elements + i, l.elements + i + 1, sizeof(Element) * (l.elementCount - i - 1));
    --l.elementCount;
    FixStartEnd(i, l.startItem, l.endItem);
    FixStartEnd(i, l.oldStartItem, l.oldEndItem);
}

void DeleteInternalElementPositions(Widget w, const int *positions, int count, int oldCount, bool) {
    XmListPart &l = L(w);
    if (!positions || count <= 0) return;
    std::vector<int> doomed;
    doomed.reserve(count);
    for (int k = 0; k < count; ++k) {
        const int i = positions[k] - 1;
        if (i >= 0 && i < oldCount && i < l.elementCount && l.elements[i]) {
            FreeElement(l, l.elements[i]);
            l.elements[i] = nullptr;
            doomed.push_back(i);
        }
    }
    // From the last to the first, so each index still names its row.
    std::sort(doomed.begin(), doomed.end());
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        FixStartEnd(*it, l.startItem, l.endItem);
        FixStartEnd(*it, l.oldStartItem, l.oldEndItem);
    }
    int kept = 0;
    for (int i = 0; i < l.elementCount; ++i)
        if (l.elements[i]) l.elements[kept++] = l.elements[i];
    l.elementCount = kept;
    SetMaxHeight(w);  // heights are kept; only the tallest may change
}

void ReplaceInternalElement(Widget w, int position, bool takeSelection) {
    XmListPart &l = L(w);
    const int i = position - 1;
    if (i < 0 || i >= l.elementCount || i >= l.itemCount) return;
    Element e = l.elements[i];
    Uncounted(l, e);
    XmStringFree(e->name);
    e->name = XmStringCopy(l.items[i]);
    MeasureElement(w, e);
    Counted(l, e);
    e->selected = takeSelection ? OnSelectedList(w, l.items[i]) : false;
    e->lastSelected = e->selected;
    e->lastDrawn = !e->selected;
}

void DeleteAllElements(Widget w) {
    XmListPart &l = L(w);
    for (int i = l.elementCount - 1; i >= 0; --i) FreeElement(l, l.elements[i]);
    XtFree(reinterpret_cast<char *>(l.elements));
    l.elements = nullptr;
    l.elementCount = 0;
    l.elementCapacity = 0;
    l.maxHeightStale = l.maxWidthStale = True;
}

void FreeElementPool(Widget w) {
    XmListPart &l = L(w);
    if (!l.elementPool) return;
    auto *p = static_cast<ElementPool *>(l.elementPool);
    for (ElementRec *block : p->blocks) XtFree(reinterpret_cast<char *>(block));
    delete p;
    l.elementPool = nullptr;
}

void SetMaxWidth(Widget w) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0 || l.elementCount <= 0 || !l.maxWidthStale) return;
    int widest = 0, count = 0;
    for (int i = 0; i < l.elementCount; ++i) {
        const int wd = l.elements[i]->width;
        if (wd > widest) widest = wd, count = 1;
        else if (wd == widest) ++count;
    }
    l.maxWidth = widest;
    l.maxWidthCount = count;
    l.maxWidthStale = False;
}

void SetMaxHeight(Widget w) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0 || l.elementCount <= 0 || !l.maxHeightStale) return;
    int tallest = 0, count = 0;
    for (int i = 0; i < l.elementCount; ++i) {
        const int h = l.elements[i]->height;
        if (h > tallest) tallest = h, count = 1;
        else if (h == tallest) ++count;
    }
    l.maxItemHeight = tallest;
    l.maxHeightCount = count;
    l.maxHeightStale = False;
}

void RemeasureElements(Widget w) {
    XmListPart &l = L(w);
    for (int i = 0; i < l.elementCount; ++i) MeasureElement(w, l.elements[i]);
    l.maxHeightStale = l.maxWidthStale = True;  // the next SetMax... counts them
    SetMaxHeight(w);
}

// ---- Selected list. ----

void BuildSelectedList(Widget w, bool commit) {
    XmListPart &l = L(w);
    // One pass; lastSelected is written only where it differs, so a scan
    // of a long list dirties no memory it need not.
    std::vector<int> chosen;
    for (int i = 0; i < l.elementCount; ++i) {
        Element e = l.elements[i];
        if (commit && e->lastSelected != e->selected) e->lastSelected = e->selected;
        if (e->selected) chosen.push_back(i);
    }
    const int count = static_cast<int>(chosen.size());
    l.selectedItemCount = count;
    l.selectedItems = nullptr;
    l.selectedPositions = nullptr;
    if (count == 0) return;
    l.selectedItems = reinterpret_cast<XmString *>(XtMalloc(sizeof(XmString) * count));
    l.selectedPositions = reinterpret_cast<int *>(XtMalloc(sizeof(int) * count));
    for (int k = 0; k < count; ++k) {
        const int i = chosen[k];
        l.selectedItems[k] = XmStringCopy(i < l.itemCount ? l.items[i] : l.elements[i]->name);
        l.selectedPositions[k] = i + 1;
    }
}

void UpdateSelectedList(Widget w) {
    ClearSelectedList(w);
    BuildSelectedList(w, true);
}

void UpdateSelectedIndices(Widget w) {
    XmListPart &l = L(w);
    XtFree(reinterpret_cast<char *>(l.selectedPositions));
    l.selectedPositions = nullptr;
    int count = 0;
    for (int i = 0; i < l.elementCount; ++i)
        if (l.elements[i]->selected) ++count;
    if (count == 0) return;
    l.selectedPositions = reinterpret_cast<int *>(XtMalloc(sizeof(int) * count));
    int k = 0;
    for (int i = 0; i < l.elementCount && k < count; ++i)
        if (l.elements[i]->selected) l.selectedPositions[k++] = i + 1;
}

// ---- Sizing. ----

namespace {
// Ascent + descent of the font list's default font, 0 without one.
int DefaultFontHeight(XmListPart &l) {
    XFontStruct *font = nullptr;
    if (l.fontList && XmeRenderTableGetDefaultFont(l.fontList, &font) && font)
        return font->ascent + font->descent;
    return 0;
}
}  // namespace

int SetVizCount(Widget w) {
    XmListPart &l = L(w);
    const int sh = LW(w)->primitive.shadow_thickness;
    int inner = static_cast<int>(w->core.height) - 2 * (sh + l.effectiveHighlight + l.listMarginHeight);
    if (inner <= 0) inner = 1;
    int r;
    if (l.elementCount > 0 && l.itemCount > 0) {
        r = l.maxItemHeight;
    } else {
        r = DefaultFontHeight(l);
        if (r == 0) r = 1;
    }
    if (r < 1) r = 1;  // empty items, no spacing: the loop must advance
    // Whole rows: n rows need n * r + (n - 1) * spacing.
    const int pitch = r + l.rowSpacing;
    int n = inner >= r ? (inner - r) / pitch + 1 : 0;
    return n > 0 ? n : 1;
}

void SetDefaultSize(Widget w, Dimension *width, Dimension *height, bool) {
    XmListPart &l = L(w);
    const int v = l.requestedVisibleCount > 0 ? l.requestedVisibleCount : l.visibleItemCount;
    const int sh = LW(w)->primitive.shadow_thickness;
    long text;
    if (l.elementCount > 0 && l.itemCount > 0) {
        SetMaxHeight(w);
        text = static_cast<long>(v) * l.maxItemHeight + static_cast<long>(v > 0 ? v - 1 : 0) * l.rowSpacing;
    } else {
        const int fh = DefaultFontHeight(l);
        if (fh > 0) {
            text = static_cast<long>(fh + l.rowSpacing) * v;
        } else {
            text = static_cast<long>(l.rowSpacing ? l.rowSpacing : 1) * v;
        }
        if (v > 1) text -= l.rowSpacing;
    }
    long h = text + 2 * (sh + l.effectiveHighlight + l.listMarginHeight);
    if (l.elementCount > 0) {
        SetMaxWidth(w);
    } else {
        l.maxWidth = static_cast<int>(text >> 1);
        l.maxWidthStale = True;
    }
    long wd;
    if (l.elementCount == 0 && XtIsRealized(w)) {
        wd = w->core.width;
    } else {
        wd = static_cast<long>(l.maxWidth) + 2 * (sh + l.effectiveHighlight + l.listMarginWidth);
    }
    auto clampDim = [](long x) -> Dimension { return static_cast<Dimension>(x < 1 ? 1 : x > 32767 ? 32767 : x); };
    *width = clampDim(wd);
    *height = clampDim(h);
}

void SetNewSize(Widget w) {
    XmListPart &l = L(w);
    l.settingSize = True;
    Dimension width = 0, height = 0;
    SetDefaultSize(w, &width, &height, false);
    if (l.listSizePolicy == XmCONSTANT) width = w->core.width;
    if (width != w->core.width || height != w->core.height) {
        unsigned char unit = LW(w)->primitive.unit_type;
        LW(w)->primitive.unit_type = XmPIXELS;
        XtVaSetValues(w, XmNwidth, static_cast<XtArgVal>(width), XmNheight, static_cast<XtArgVal>(height), nullptr);
        LW(w)->primitive.unit_type = unit;
    }
    l.settingSize = False;
}

// The top pulled back so that the last page is full (not below 0).
void PullTopBack(Widget w) {
    XmListPart &l = L(w);
    if (l.itemCount == 0) {
        l.topPosition = 0;
        return;
    }
    if (l.topPosition + l.visibleItemCount > l.itemCount) l.topPosition = l.itemCount - l.visibleItemCount;
    if (l.topPosition < 0) l.topPosition = 0;
}

}  // namespace zvlist
