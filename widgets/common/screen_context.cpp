/*
 * Stores one value per screen and context and ties its release to the destruction of the display's
 * toolkit object. SaveScreenContext enters the value under the root window and passes a heap
 * descriptor to the destroy callback. FreeScreenContext uses that descriptor to find the value
 * again, so it needs nothing from the widget that saved it.
 */
#include "screen_context.h"

#include <Xm/Xm.h>

#include <cstdint>

namespace zvcommon {

namespace {
struct ContextRecord {
    Screen *screen;
    XContext context;
    int kind;
};
}  // namespace

XPointer FindScreenContext(Screen *screen, XContext context) {
    XPointer data = nullptr;
    if (context == 0 ||
        XFindContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), context, &data) != 0)
        return nullptr;
    return data;
}

void SaveScreenContext(Widget w, XContext context, XPointer data, ContextKind kind,
                       XtCallbackProc free_proc) {
    Screen *screen = XtScreen(w);
    XSaveContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), context, data);
    ContextRecord *rec = reinterpret_cast<ContextRecord *>(XtMalloc(sizeof(ContextRecord)));
    rec->screen = screen;
    rec->context = context;
    rec->kind = kind;
    XtAddCallback(XmGetXmDisplay(XtDisplay(w)), XmNdestroyCallback, free_proc, rec);
}

void FreeScreenContext(Widget, XtPointer client_data, XtPointer) {
    ContextRecord *rec = reinterpret_cast<ContextRecord *>(client_data);
    Display *dpy = DisplayOfScreen(rec->screen);
    Window root = RootWindowOfScreen(rec->screen);
    XPointer data;
    // Zero means found. If the entry has already gone, only the descriptor is freed.
    if (XFindContext(dpy, root, rec->context, &data) == 0) {
        // For a pixmap the stored pointer is the pixmap's ID itself, not the address of one.
        if (rec->kind == kContextPixmap)
            XFreePixmap(dpy, static_cast<Pixmap>(reinterpret_cast<uintptr_t>(data)));
        else if (rec->kind == kContextMemory)
            XtFree(data);
        XDeleteContext(dpy, root, rec->context);
    }
    XtFree(reinterpret_cast<char *>(rec));
}

}  // namespace zvcommon
