// Minimal versions of the cursor routines that the core calls, until the
// insertion cursor replaces them.
#include "text_p.h"

extern "C" {

void _XmTextResetClipOrigin(XmTextWidget, XmTextPosition, Boolean) {}
void _XmTextMovingCursorPosition(XmTextWidget, XmTextPosition) {}
void _XmTextToggleCursorGC(Widget) {}

}  // extern "C"
