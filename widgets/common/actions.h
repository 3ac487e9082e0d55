// What the action tables and action procedures of the text widget, the text
// field, the list and the editor share.
#ifndef ZARVEX_WIDGETS_COMMON_ACTIONS_H
#define ZARVEX_WIDGETS_COMMON_ACTIONS_H

#include <X11/Intrinsic.h>

namespace zvcommon {

// The resource manager compares a name it is given with a stored one of the
// same hash as one block of the given name's length, which reaches past a
// shorter stored literal (harmless, but the address sanitizer stops the
// program there).  This moves every name of the table into a slot far
// longer than any action name; call it before the table reaches the
// toolkit.  The slots live as long as the process.  A name that does not
// fit keeps its literal.
void KeepActionNamesInLongSlots(XtActionsRec *actions, Cardinal count);

// A Shift key pressed while the other one is already held belongs to the
// chord that switched already: holding Control, Shift_L then Shift_R is one
// switch, not two.  (Tools that type Shift_R press Shift_L first.)
bool ShiftChordContinues(const XEvent *event);

// The process-wide switches of ara_switch_kbd and ara_switch_direction:
// without a parameter the keyboard language (direction) toggles, "arabic"
// selects Arabic (right-to-left), "latin" Latin (left-to-right), anything
// else changes nothing.  The keyboard switches only while the layer allows
// switching; the direction always.
void SwitchKbdLang(const String *params, Cardinal num_params);
void SwitchTextDirection(const String *params, Cardinal num_params);

// The keyboard focus policy of the nearest vendor shell (XmEXPLICIT
// without one).
unsigned char FocusPolicy(Widget w);

}  // namespace zvcommon

#endif
