#include "toolkit.h"

#include <X11/Xatom.h>
#include <Xm/Xm.h>

namespace zvcommon {

namespace {
Bool IsHintsChange(Display *, XEvent *event, XPointer window) {
    return event->type == PropertyNotify &&
           event->xproperty.window == *reinterpret_cast<Window *>(window) &&
           event->xproperty.atom == XA_WM_HINTS;
}
}  // namespace

Time GetServerTime(Widget w) {
    Widget shell = w;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    if (shell == nullptr || !XtIsRealized(shell))
        return XtLastTimestampProcessed(XtDisplay(w));
    Display *dpy = XtDisplay(shell);
    Window window = XtWindow(shell);
    EventMask mask = XtBuildEventMask(shell);
    bool added = !(mask & PropertyChangeMask);
    if (added) XSelectInput(dpy, window, mask | PropertyChangeMask);
    static unsigned char nothing[1];
    XChangeProperty(dpy, window, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeAppend, nothing, 0);
    XEvent event;
    XIfEvent(dpy, &event, IsHintsChange, reinterpret_cast<XPointer>(&window));
    if (added) XSelectInput(dpy, window, mask);
    return event.xproperty.time;
}

Boolean AudibleWarning(Widget w) {
    Widget shell = w;
    while (shell && !XtIsVendorShell(shell)) shell = XtParent(shell);
    if (shell == nullptr) return True;
    unsigned char warning = XmBELL;
    XtVaGetValues(shell, XmNaudibleWarning, &warning, nullptr);
    return warning == XmBELL;
}

void ThicknessDefault(Widget w, int, XrmValue *value) {
    static Dimension thickness;
    Boolean thin = False;
    XtVaGetValues(XmGetXmDisplay(XtDisplay(w)), XmNenableThinThickness, &thin, nullptr);
    thickness = thin ? 1 : 2;
    value->addr = reinterpret_cast<XPointer>(&thickness);
    value->size = sizeof thickness;
}

}  // namespace zvcommon
