/*
 * XmList, public header: the direction-aware scrolling list.  The class
 * pointer, record type and public functions are the toolkit's own names
 * and prototypes (<Xm/List.h>); this project defines them.
 *
 * Resources of the widget:
 *
 *   Name                       Class                      Type                    Default
 *   listSpacing                ListSpacing                VerticalDimension       0
 *   listMarginWidth            ListMarginWidth            HorizontalDimension     0
 *   listMarginHeight           ListMarginHeight           VerticalDimension       0
 *   shadowThickness            ShadowThickness            HorizontalDimension     2 (1 with thin thickness)
 *   highlightThickness         HighlightThickness         HorizontalDimension     2 (1 with thin thickness)
 *   fontList                   FontList                   FontList                the toolkit's text font list
 *   stringDirection            StringDirection            StringDirection         the parent's (left to right)
 *   items                      Items                      XmStringTable           NULL (get: the list's own)
 *   itemCount                  ItemCount                  Int                     0
 *   selectedItems              SelectedItems              XmStringTable           NULL (get: the list's own)
 *   selectedItemCount          SelectedItemCount          Int                     0
 *   visibleItemCount           VisibleItemCount           Int                     from the height
 *   topItemPosition            TopItemPosition            TopItemPosition         1 (0 = the last item)
 *   selectionPolicy            SelectionPolicy            SelectionPolicy         XmBROWSE_SELECT
 *   listSizePolicy             ListSizePolicy             ListSizePolicy          XmVARIABLE
 *   scrollBarDisplayPolicy     ScrollBarDisplayPolicy     ScrollBarDisplayPolicy  XmAS_NEEDED
 *   automaticSelection         AutomaticSelection         Boolean                 False
 *   doubleClickInterval        DoubleClickInterval        Int                     the display's multi-click time
 *   singleSelectionCallback    Callback                   Callback                NULL
 *   multipleSelectionCallback  Callback                   Callback                NULL
 *   extendedSelectionCallback  Callback                   Callback                NULL
 *   browseSelectionCallback    Callback                   Callback                NULL
 *   defaultActionCallback      Callback                   Callback                NULL
 *   horizontalScrollBar        HorizontalScrollBar        Widget                  NULL
 *   verticalScrollBar          VerticalScrollBar          Widget                  NULL
 *   navigationType             NavigationType             NavigationType          XmTAB_GROUP
 *
 * For the toolkit's composites also: renderTable (the fontList),
 * selectedPositions and selectedPositionCount (get only), matchBehavior
 * (kept, not used).
 */
#ifndef ZARVEX_WIDGETS_LIST_LIST_H
#define ZARVEX_WIDGETS_LIST_LIST_H

#include <Xm/Xm.h>
#include <Xm/List.h>

/* Marks the names that leave the executable (exports.list): the class
 * record, the creators and the public functions, so that the toolkit's
 * own callers (its selection and file selection boxes) reach this list.
 * Everything else stays hidden. */
#define XM_LIST_EXPORT __attribute__((visibility("default")))

#endif
