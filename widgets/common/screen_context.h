// Per-screen records of the text widgets, kept with XSaveContext on the
// root window and released with the toolkit's display object.
#ifndef ZARVEX_WIDGETS_COMMON_SCREEN_CONTEXT_H
#define ZARVEX_WIDGETS_COMMON_SCREEN_CONTEXT_H

#include <X11/Intrinsic.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

namespace zvcommon {

// What the display's destruction frees: nothing, XtMalloc'd storage, or a
// pixmap stored as the record's value.
enum ContextKind { kContextNone = 0, kContextMemory = 1, kContextPixmap = 2 };

// The screen's record under `context`, or NULL.
XPointer FindScreenContext(Screen *screen, XContext context);
// Saves `data` for the widget's screen and registers its release by kind on
// the destroy callbacks of the display's toolkit object, through
// `free_proc` (FreeScreenContext or a routine that calls it).
void SaveScreenContext(Widget w, XContext context, XPointer data, ContextKind kind,
                       XtCallbackProc free_proc);
// Destroy callback: frees the record described by `client_data` by its
// kind, deletes the entry and frees the descriptor.
void FreeScreenContext(Widget w, XtPointer client_data, XtPointer call_data);

}  // namespace zvcommon

#endif
