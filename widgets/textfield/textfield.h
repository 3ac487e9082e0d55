/*
 * XmTextField, public header: the single-line, direction-aware text
 * field.  The class pointer, record type and public functions are the
 * toolkit's own names and prototypes (<Xm/TextF.h>); this project defines
 * them.
 *
 * Resources of the widget:
 *
 *   Name                     Class                    Type                 Default
 *   activateCallback         Callback                 Callback             NULL
 *   losingFocusCallback      Callback                 Callback             NULL
 *   focusCallback            Callback                 Callback             NULL
 *   modifyVerifyCallback     Callback                 Callback             NULL
 *   modifyVerifyCallbackWcs  Callback                 Callback             NULL
 *   motionVerifyCallback     Callback                 Callback             NULL
 *   gainPrimaryCallback      Callback                 Callback             NULL
 *   losePrimaryCallback      Callback                 Callback             NULL
 *   valueChangedCallback     Callback                 Callback             NULL
 *   value                    Value                    String               ""  (get: a copy to free)
 *   valueWcs                 ValueWcs                 ValueWcs             NULL (get: a copy to free)
 *   marginHeight             MarginHeight             VerticalDimension    5
 *   marginWidth              MarginWidth              HorizontalDimension  5
 *   cursorPosition           CursorPosition           TextPosition         0
 *   columns                  Columns                  Short                20
 *   maxLength                MaxLength                Int                  2147483647
 *   blinkRate                BlinkRate                Int                  500
 *   fontList                 FontList                 FontList             the toolkit's text font list
 *   renderTable              RenderTable              RenderTable          the same field as fontList
 *   selectionArray           SelectionArray           Pointer              position, word, line
 *   selectionArrayCount      SelectionArrayCount      Int                  3
 *   resizeWidth              ResizeWidth              Boolean              False
 *   pendingDelete            PendingDelete            Boolean              True
 *   editable                 Editable                 Boolean              True
 *   cursorPositionVisible    CursorPositionVisible    Boolean              True
 *   verifyBell               VerifyBell               Boolean              the shell's audibleWarning
 *   selectThreshold          SelectThreshold          Int                  5
 *   shadowThickness          ShadowThickness          HorizontalDimension  2 (1 with thin thickness)
 *   highlightThickness       HighlightThickness       HorizontalDimension  2 (1 with thin thickness)
 *   navigationType           NavigationType           NavigationType       XmTAB_GROUP
 */
#ifndef ZARVEX_WIDGETS_TEXTFIELD_TEXTFIELD_H
#define ZARVEX_WIDGETS_TEXTFIELD_TEXTFIELD_H

#include <Xm/Xm.h>
#include <Xm/TextF.h>

/* Marks the names that leave the executable (exports.list): the class
 * record and pointer, the creator and the public functions, so that the
 * toolkit's own callers (its selection, file selection and prompt boxes)
 * reach this field.  Everything else stays hidden. */
#define XM_TEXTFIELD_EXPORT __attribute__((visibility("default")))

#endif
