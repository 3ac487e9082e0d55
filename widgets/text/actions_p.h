/*
 * XmText, the actions: typing (selfinsert.cpp), movement (actions_move.cpp),
 * editing, focus and traversal (actions_edit.cpp), selections (select.cpp)
 * and transfers (transfer.cpp), and the steps they share.
 */
#ifndef ZARVEX_WIDGETS_TEXT_ACTIONS_P_H
#define ZARVEX_WIDGETS_TEXT_ACTIONS_P_H

#include "text_p.h"

namespace zvtext {
typedef void ActionProc(Widget w, XEvent *event, String *params, Cardinal *num_params);

// Typing (selfinsert.cpp).
ActionProc SelfInsert, InsertString;
// Whether typing replaces the primary selection; without one, both ends
// are the cursor.
Boolean NeedsPendingDelete(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right,
                           Boolean check_add_mode);
// A non-empty primary selection strictly around an insertion point stays
// where it was when typing inserts there without replacing it (the
// source's clipping would empty it): noted before the insertion, put back
// after it succeeded.
struct SelectionAround {
    SelectionAround(XmTextWidget tw, XmTextPosition at);
    void Restore(XmTextWidget tw, Time time) const;
    bool held = false;
    XmTextPosition left = 0, right = 0;
};

// Movement and scrolling (actions_move.cpp).
ActionProc SetInsertionPoint, ForwardChar, BackwardChar, ForwardWord, BackwardWord,
    ForwardParagraph, BackwardParagraph, BeginningOfLine, EndOfLine, NextLine, PreviousLine,
    NextPage, PreviousPage, PageLeft, PageRight, BeginningOfFile, EndOfFile, ScrollOneLineUp,
    ScrollOneLineDown, ScrollCursorVertically, ProcessUp, ProcessDown, ProcessShiftUp,
    ProcessShiftDown, ProcessHome;
// The start of the word before the cursor, as backward-word finds it.
XmTextPosition PreviousWordStart(XmTextWidget tw, XmTextPosition cursor);
// Where end-of-line moves from `cursor` without scrolling; `found` false
// when the cursor is on no visible line.
XmTextPosition LineEndOf(XmTextWidget tw, XmTextPosition cursor, bool *found);

// Editing, focus and traversal (actions_edit.cpp).
ActionProc DeleteSelection, DeleteNextChar, DeletePrevChar, DeleteNextWord, DeletePrevWord,
    DeleteToEndOfLine, DeleteToStartOfLine, KillSelection, KillNextChar, KillPrevChar,
    KillNextWord, KillPrevWord, KillToEndOfLine, KillToStartOfLine, Unkill, NewlineAndIndent,
    NewlineAndBackup, Newline, ClearSelection, Beep, RedrawDisplay, Activate, ToggleOverstrike,
    ToggleAddMode, TextLeave, TextFocusIn, TextFocusOut, ProcessReturn, ProcessTab, TraverseNext,
    TraversePrev, TraverseHome, NextTabGroup, PrevTabGroup;
// After an edit: pending-off, destination and anchor at `position`.
void CheckDisjointSelection(XmTextWidget tw, XmTextPosition position, Time time);
// The bell of a refused edit: only when verifyBell is set.
void RingBell(XmTextWidget tw);

// The selection end that stays when extending from `position`, and a
// line move that extends the selection (actions_move.cpp).
void SetAnchorBalancing(XmTextWidget tw, XmTextPosition position);
void MoveLineExtending(Widget w, XEvent *event, bool down);

// Selection actions (select.cpp) and transfer actions (transfer.cpp).
ActionProc GrabFocus, SelectStart, SelectAdjust, SetSelectionHint, ExtendStart, ExtendAdjust,
    ExtendEnd, KeySelect, SetAnchor, SelectAll, DeselectAll, MoveDestination, ProcessBDrag,
    SecondaryStart, SecondaryAdjust, ProcessPress, ProcessCancel;
ActionProc Stuff, CopyPrimary, CutPrimary, CopyTo, MoveTo, SecondaryNotify, SecondaryDrag,
    CutClipboard, CopyClipboard, PasteClipboard;
// Button-2 releases end the keyboard grab of a secondary gesture whatever
// the modifiers (select.cpp).
void SecondaryReleaseHandler(Widget w, XtPointer, XEvent *event, Boolean *cont);
// Shared by the selection and transfer actions (select.cpp).
bool Dragged(int x, int y, XEvent *event, int threshold);
void StopScrollTimer(InputData data);
// The button-1 transfer translations, by the display's setting (select.cpp).
void OverrideTransferTranslations(Widget w);
// The drop site of a text widget (transfer.cpp).
void RegisterDropSite(Widget w);
}  // namespace zvtext

extern "C" {
/* The secondary selection (select.cpp); the drop being received
 * (transfer.cpp). */
Boolean _XmTextSetSel2(XmTextWidget tw, XmTextPosition left, XmTextPosition right, Time set_time);
Boolean _XmTextGetSel2(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right);
Widget _XmTextGetDropReceiver(Widget w);
}

#endif
