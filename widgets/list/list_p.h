/*
 * XmList, private header: the class and instance records, the per-item
 * element record, and the routines shared between the list's files.
 *
 * The toolkit's private list header is never included (its records of the
 * same names have another layout); the Primitive records come from the
 * toolkit's Primitive header.  Coordinates, heights and widths that the
 * toolkit keeps in 16 bits are ints here, so long lists and wide items do
 * not wrap; they are clamped only where they go to X or to a 16-bit
 * public out-value.
 */
#ifndef ZARVEX_WIDGETS_LIST_LIST_P_H
#define ZARVEX_WIDGETS_LIST_LIST_P_H

#include <Xm/PrimitiveP.h>
#include "list.h"
#include "ara.h"
#include "../common/actions.h"
#include "../common/callout.h"

#include "../common/guard.h"

/* ------------------------------------------------------------------ */
/* Records.                                                             */
/* ------------------------------------------------------------------ */

/* One item as the list keeps it. */
typedef struct {
    XmString name;       /* the list's own copy */
    int height, width;   /* measured with the font list */
    Boolean selected;
    Boolean lastSelected; /* state before the current gesture */
    Boolean lastDrawn;    /* state in which the row was last painted */
    int lineCount;        /* -1 until a callback reports the item */
    int length;           /* byte length of the external form; likewise */
} ElementRec, *Element;

/* The one font of a font list whose plain items the list measures and
 * draws itself (measure.cpp); font NULL when it has none. */
typedef struct {
    XFontStruct *font;
    int advance;         /* the width every code advances by, or 0 */
    char *tag;           /* the font's tag, our own copy */
    Boolean defaultTag;  /* the tag is the default one */
} PlainFont;

typedef struct {
    XtPointer extension;
} XmListClassPart;

typedef struct _XmListClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    XmListClassPart list_class;
} XmListClassRec;

/* Invariants between operations: elementCount == itemCount; elements[i]
 * holds items[i]; selectedItems/selectedPositions/selectedItemCount are
 * rebuilt from the selected flags; 0 <= topPosition < max(itemCount, 1);
 * every row is maxItemHeight high, rows rowSpacing apart (CumHeight). */
typedef struct {
    /* resources */
    int rowSpacing;                 /* effectiveHighlight + listSpacing */
    short listSpacing;              /* never negative */
    Dimension listMarginWidth, listMarginHeight;
    XmFontList fontList;            /* our own copy */
    XmString *items;                /* our own copies */
    int itemCount;
    XmString *selectedItems;        /* our own copies */
    int *selectedPositions;         /* 1-based, parallel to selectedItems */
    int selectedItemCount;
    int visibleItemCount;
    int requestedVisibleCount;      /* 0: none asked */
    unsigned char selectionPolicy;
    unsigned char scrollBarDisplayPolicy;
    unsigned char listSizePolicy;
    unsigned char stringDirection;
    Boolean automaticSelection;
    Boolean didSelection;           /* a callback was made for this gesture */
    Boolean settingScrollBars;      /* guard of the scroll-bar setters */
    Boolean settingSize;            /* asking the parent for the size */
    Boolean addMode;
    unsigned char leaveDirection;   /* 1 above, 2 below, 4 left, 8 right */
    unsigned char effectiveHighlight;
    int clickInterval;              /* milliseconds */
    XtIntervalId scrollTimer;
    XtCallbackList SingleCallback;
    XtCallbackList MultipleCallback;
    XtCallbackList ExtendCallback;
    XtCallbackList BrowseCallback;
    XtCallbackList DefaultCallback;
    GC normalGC, inverseGC, highlightGC;
    Element *elements;
    int elementCount;
    int elementCapacity;            /* slots allocated in elements */
    int itemCapacity;               /* slots allocated in items */
    int topPosition;                /* 0-based inside, 1-based outside */
    unsigned char pressState;       /* 1 button, 2 shift, 4 control */
    int lastTouchedItem;
    int startItem, oldStartItem, endItem, oldEndItem;
    int baseX, baseY;               /* origin of the inner area */
    Boolean appendInProgress;
    Boolean hasFocus;
    Boolean kbdSelection;
    short downCount;
    Time downTime;
    int currentKbdItem;
    unsigned char selectionType;    /* XmINITIAL, XmADDITION, XmMODIFICATION */
    GC insensitiveGC;
    Pixmap insensitiveTile;         /* released with the GC */
    int vmax, vOrigin, vExtent;
    int hmin, hmax, hOrigin, hExtent;
    int maxWidth;
    int xOrigin;                    /* horizontal scroll, 0..maxWidth - list width */
    Widget hScrollBar, vScrollBar;
    Widget scrolledWindow;
    int maxItemHeight;
    unsigned char matchBehavior;    /* kept for the toolkit's composites */
    int *selectedPositionsOut;      /* handed out by get-values */
    void *elementPool;              /* where element records live (store.cpp) */
    Boolean maxHeightStale;         /* the last tallest or widest element went */
    Boolean maxWidthStale;          /* away: the next SetMax... scans them all */
    int maxHeightCount;             /* elements as tall as maxItemHeight (not stale) */
    int maxWidthCount;              /* elements as wide as maxWidth (not stale) */
    PlainFont plain;                /* follows fontList */
    XmFontList renderTableArg;      /* renderTable as given, until taken as the font list */
    int *positionsArg;              /* selectedPositions as given, until taken */
    int positionCountArg;           /* selectedPositionCount as given; INT_MIN none */
} XmListPart;

typedef struct _XmListRec {
    CorePart core;
    XmPrimitivePart primitive;
    XmListPart list;
} XmListRec;

extern "C" {
extern XM_LIST_EXPORT XmListClassRec xmListClassRec;
}

/* ------------------------------------------------------------------ */
/* Shared inside this widget.                                           */
/* ------------------------------------------------------------------ */

namespace zvlist {

inline XmListWidget LW(Widget w) { return reinterpret_cast<XmListWidget>(w); }
inline Widget W(XmListWidget lw) { return reinterpret_cast<Widget>(lw); }
inline XmListPart &L(Widget w) { return LW(w)->list; }

using zvcommon::Guarded;
using zvcommon::Warn;

// Watches the list across a call out of it (a callback list, the toolkit):
// Gone() once the list is being or has been destroyed.
using zvcommon::CallOutWatch;

// After a call-out: pulls every index back into the current item range.
void Revalidate(Widget w);

// Direction: right to left by the list's own direction or the layer's.
bool IsRightToLeft(Widget w);
// The list is one of a file selection box's (in its scrolled window).
bool InFileSelectionBox(Widget w);

// Geometry of the inner area (draw.cpp).
int InnerRight(Widget w);   // r, at least 1
int ListWidth(Widget w);    // may be zero or negative
int RowTop(Widget w, int i);

// Item store and sizing (store.cpp).
void AddItem(Widget w, XmString item, int index);
void DeleteItem(Widget w, int index);
void DeleteItemPositions(Widget w, const int *positions, int count);
void ReplaceItem(Widget w, XmString item, int position);
int ItemNumber(Widget w, XmString item);
bool ItemExists(Widget w, XmString item);
bool OnSelectedList(Widget w, XmString item);
// A new array of copies (nullptr for no table or no count).
XmString *CopyStringTable(const XmString *table, int count);
void CopyItems(Widget w);
void CopySelectedItems(Widget w);
void ClearItemList(Widget w);
void ClearSelectedList(Widget w);
void ReserveElements(Widget w, int count);  // room for count elements
void AddInternalElement(Widget w, XmString item, int position, bool selected, bool grow);
void DeleteInternalElement(Widget w, XmString item, int position, bool shrink);
void DeleteInternalElementPositions(Widget w, const int *positions, int count, int oldCount,
                                    bool shrink);
void ReplaceInternalElement(Widget w, int position, bool takeSelection);
void DeleteAllElements(Widget w);
void FreeElementPool(Widget w);
void SetMaxWidth(Widget w);
void SetMaxHeight(Widget w);
// Measures every element again (a new font list).
void RemeasureElements(Widget w);
// Bottom of row i from the top of the first row.  Rows are uniform, so
// it is computed rather than kept per element (an insertion or deletion
// then shifts no heights).
inline int CumHeight(const XmListPart &l, int i) {
    return (i + 1) * l.maxItemHeight + i * l.rowSpacing;
}
void BuildSelectedList(Widget w, bool commit);
void UpdateSelectedList(Widget w);
void UpdateSelectedIndices(Widget w);
int SetVizCount(Widget w);
void SetDefaultSize(Widget w, Dimension *width, Dimension *height, bool useRequested);
void SetNewSize(Widget w);
void PullTopBack(Widget w);

// Measuring and drawing one item (measure.cpp).
void ResetPlainFont(Widget w);  // after every change of fontList
void FreePlainFont(Widget w);
void MeasureElement(Widget w, Element e);
void DrawElementText(Widget w, Element e, GC gc, int x, int y, int width);

// Drawing and scroll bars (draw.cpp).
void DrawList(Widget w);
void DrawItem(Widget w, int i);
void DrawHighlight(Widget w, int i, bool on);
void SetClipRect(Widget w);
void SetVerticalScrollbar(Widget w);
void SetHorizontalScrollbar(Widget w);
void SetHorizOrigin(Widget w, int position);  // XmListSetHorizPos without the dialog's mirror
void CreateScrollBars(Widget w);
void Redisplay(Widget w, XEvent *event, Region region);
void Resize(Widget w);
void ClearInner(Widget w);
void ListLeftChar(Widget, XEvent *, String *, Cardinal *);
void ListLeftPage(Widget, XEvent *, String *, Cardinal *);
void ListBeginLine(Widget, XEvent *, String *, Cardinal *);
void ListRightChar(Widget, XEvent *, String *, Cardinal *);
void ListRightPage(Widget, XEvent *, String *, Cardinal *);
void ListEndLine(Widget, XEvent *, String *, Cardinal *);

// GCs (list.cpp).
void MakeGC(Widget w);
void MakeHighlightGC(Widget w, bool addMode);
void ChangeHighlightGC(Widget w, bool addMode);

// Selection model (select.cpp).  The call-outs return false when the
// widget was destroyed by a callback; the caller then leaves at once.
int WhichItem(Widget w, int y);
bool ClickElement(Widget w, XEvent *event);
bool DefaultAction(Widget w, XEvent *event);
bool HandleNewItem(Widget w, int item, XEvent *event);
bool HandleExtendedItem(Widget w, int item, XEvent *event);
void SetSelectionParams(Widget w);
// SetSelectionParams for a known last run of selected items (last -1: none).
void SetSelectionRun(Widget w, int first, int last);
void SelectRange(Widget w, int first, int last, bool value);
void RestoreRange(Widget w, int first, int last, bool includeAnchor);
void ArrangeRange(Widget w, int item);
void RemoveScrollTimer(Widget w);
extern XtActionsRec actions[];
extern const Cardinal num_actions;
extern const char kbd_translations[];
extern const char main_translations[];
extern const char btn1_translations[];
extern const char btn2_translations[];

// Keyboard navigation and transfer (keys.cpp).
void MakeItemVisible(Widget w, int item);
void InstallTransferTrait(WidgetClass wc);
#define ZV_LIST_ACTION(name) void name(Widget, XEvent *, String *, Cardinal *)
ZV_LIST_ACTION(ListNextItem);
ZV_LIST_ACTION(ListPrevItem);
ZV_LIST_ACTION(ListExtendNextItem);
ZV_LIST_ACTION(ListExtendPrevItem);
ZV_LIST_ACTION(ListAddNextItem);
ZV_LIST_ACTION(ListAddPrevItem);
ZV_LIST_ACTION(ListExtendAddNextItem);
ZV_LIST_ACTION(ListExtendAddPrevItem);
ZV_LIST_ACTION(ListPrevPage);
ZV_LIST_ACTION(ListNextPage);
ZV_LIST_ACTION(ListBeginData);
ZV_LIST_ACTION(ListEndData);
ZV_LIST_ACTION(ListBeginDataExtend);
ZV_LIST_ACTION(ListEndDataExtend);
ZV_LIST_ACTION(ListScrollCursorVertically);
ZV_LIST_ACTION(ListCopyToClipboard);
ZV_LIST_ACTION(ListProcessDrag);
#undef ZV_LIST_ACTION

}  // namespace zvlist

#endif
