// Small toolkit services the text widgets need alike.
#ifndef ZARVEX_WIDGETS_COMMON_TOOLKIT_H
#define ZARVEX_WIDGETS_COMMON_TOOLKIT_H

#include <X11/Intrinsic.h>

namespace zvcommon {

// A time stamp from the server: an empty append to the shell's WM_HINTS
// comes back as a PropertyNotify.  Only that event is taken from the queue;
// the shell's other property changes stay for the toolkit.  Without a
// realized shell, the last time stamp processed.
Time GetServerTime(Widget w);
// The bell setting of the nearest vendor shell (True without one).
Boolean AudibleWarning(Widget w);
// Default of shadowThickness and highlightThickness (an XmRCallProc): 1
// when the display asks for thin thicknesses, else 2.
void ThicknessDefault(Widget w, int offset, XrmValue *value);
// The time of a key, button, motion or crossing event, else the last time
// stamp the toolkit processed.
Time EventTime(Widget w, XEvent *event);
// Hands an activation or a cancel of a key to the parent manager, which
// may press its default or cancel button: a call out, after which the
// widget may be gone.  True when the parent took it.
enum ParentAction { kParentActivate = 0, kParentCancel = 1 };  // XmPARENT_ACTIVATE, XmPARENT_CANCEL
bool ParentProcess(Widget w, ParentAction action, XEvent *event, String *params, Cardinal *num_params);
// Runs a superclass action of the widget (PrimitiveFocusIn ...) with the
// action's own event and parameters.
void CallPrimitiveAction(Widget w, const char *name, XEvent *event, String *params, Cardinal *num_params);
// The toolkit warning of a widget, with a message of our own.
void Warn(Widget w, const char *message);
// Trace lines of the widgets, printed while the layer's trace is on.
void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zvcommon

extern "C" {
// Destroys the parent of a scrolled widget with it (the toolkit's header
// declares this one without C linkage).
void ZvDestroyParentCallback(Widget, XtPointer, XtPointer) __asm__("_XmDestroyParentCallback");
}

#endif
