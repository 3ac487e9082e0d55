/*
 * XmText, public header: the multi-line, direction-aware text widget.  The
 * class pointer, record type and public functions are the toolkit's own
 * names and prototypes (<Xm/Text.h>); this project defines them.
 *
 * Resources of the widget:
 *
 *   Name                     Class                    Type                 Default
 *   source                   Source                   Pointer              a new string source
 *   activateCallback         Callback                 Callback             NULL
 *   focusCallback            Callback                 Callback             NULL
 *   losingFocusCallback      Callback                 Callback             NULL
 *   valueChangedCallback     Callback                 Callback             NULL
 *   modifyVerifyCallback     Callback                 Callback             NULL
 *   modifyVerifyCallbackWcs  Callback                 Callback             NULL
 *   motionVerifyCallback     Callback                 Callback             NULL
 *   gainPrimaryCallback      Callback                 Callback             NULL
 *   losePrimaryCallback      Callback                 Callback             NULL
 *   value                    Value                    String               ""  (get: a copy to free)
 *   valueWcs                 ValueWcs                 ValueWcs             NULL (get: a copy to free)
 *   maxLength                MaxLength                Int                  2147483647
 *   marginHeight             MarginHeight             VerticalDimension    5
 *   marginWidth              MarginWidth              HorizontalDimension  5
 *   outputCreate             OutputCreate             Function             NULL (the built-in output)
 *   inputCreate              InputCreate              Function             NULL (the built-in input)
 *   topCharacter             TopCharacter             TextPosition         0
 *   cursorPosition           CursorPosition           TextPosition         0
 *   editMode                 EditMode                 EditMode             XmSINGLE_LINE_EDIT
 *   autoShowCursorPosition   AutoShowCursorPosition   Boolean              True
 *   editable                 Editable                 Boolean              True
 *   verifyBell               VerifyBell               Boolean              the shell's audibleWarning
 *   shadowThickness          ShadowThickness          HorizontalDimension  2 (1 with thin thickness)
 *   highlightThickness       HighlightThickness       HorizontalDimension  2 (1 with thin thickness)
 *   navigationType           NavigationType           NavigationType       XmTAB_GROUP
 *
 * Output resources:
 *
 *   fontList                 FontList                 FontList             the toolkit's text font list
 *   wordWrap                 WordWrap                 Boolean              False
 *   blinkRate                BlinkRate                Int                  500
 *   columns                  Columns                  Short                20
 *   rows                     Rows                     Short                1
 *   resizeWidth              ResizeWidth              Boolean              False
 *   resizeHeight             ResizeHeight             Boolean              False
 *   scrollVertical           Scroll                   Boolean              True
 *   scrollHorizontal         Scroll                   Boolean              True
 *   scrollLeftSide           ScrollSide               Boolean              False
 *   scrollTopSide            ScrollSide               Boolean              False
 *   cursorPositionVisible    CursorPositionVisible    Boolean              True
 *
 * Input resources:
 *
 *   selectionArray           SelectionArray           Pointer              position, word, line, all
 *   selectionArrayCount      SelectionArrayCount      Int                  4
 *   pendingDelete            PendingDelete            Boolean              True
 *   selectThreshold          SelectThreshold          Int                  5
 */
#ifndef ZARVEX_WIDGETS_TEXT_TEXT_H
#define ZARVEX_WIDGETS_TEXT_TEXT_H

#include <Xm/Xm.h>
#include <Xm/Text.h>

/* Marks the names that leave the executable (exports.list): the class
 * record, the creators and the public functions, so that the toolkit's
 * own callers reach this widget.  Everything else stays hidden. */
#define XM_TEXT_EXPORT __attribute__((visibility("default")))

#endif
