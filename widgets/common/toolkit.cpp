/*
 * Passes actions and key activations on to the toolkit or the parent manager, finds time stamps,
 * and reads the settings for the bell and the thicknesses. The functions do not call one another.
 * The two searches for a shell climb the parent chain and have an answer ready when none is found.
 * GetServerTime blocks until the server replies, while EventTime only reads what is at hand.
 */
#include "toolkit.h"

#include <X11/Xatom.h>
#include <Xm/ManagerP.h>
#include <Xm/Xm.h>

#include <cstdarg>
#include <cstdio>

#include "ara.h"

extern "C" void XmeWarning(Widget, char *);

namespace zvcommon {

void CallPrimitiveAction(Widget w, const char *name, XEvent *event, String *params, Cardinal *num_params) {
    XtCallActionProc(w, const_cast<char *>(name), event, params, num_params ? *num_params : 0);
}

bool ParentProcess(Widget w, ParentAction action, XEvent *event, String *params, Cardinal *num_params) {
    // The action is stored unconverted in the toolkit's record below, so both enumerations must
    // agree in value.
    static_assert(int{kParentActivate} == XmPARENT_ACTIVATE && int{kParentCancel} == XmPARENT_CANCEL,
                  "the toolkit's codes");
    Widget parent = XtParent(w);
    // Only a manager's class record has the manager_class part, so the cast below is valid only
    // after this test.
    if (parent == nullptr || !XmIsManager(parent)) return false;
    XmManagerWidgetClass mc = reinterpret_cast<XmManagerWidgetClass>(XtClass(parent));
    if (mc->manager_class.parent_process == nullptr) return false;
    XmParentProcessDataRec data;
    data.input_action.process_type = XmINPUT_ACTION;
    data.input_action.event = event;
    data.input_action.action = action;
    data.input_action.params = params;
    data.input_action.num_params = num_params;
    return mc->manager_class.parent_process(parent, &data);
}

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
    // XSelectInput replaces this client's whole mask, so the toolkit's own mask goes in with the
    // added bit. Without PropertyChangeMask the notify would never come and XIfEvent would wait
    // for ever.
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
    // Static because the caller reads the value through addr after the return; the next call
    // overwrites it.
    static Dimension thickness;
    Boolean thin = False;
    XtVaGetValues(XmGetXmDisplay(XtDisplay(w)), XmNenableThinThickness, &thin, nullptr);
    thickness = thin ? 1 : 2;
    value->addr = reinterpret_cast<XPointer>(&thickness);
    value->size = sizeof thickness;
}

Time EventTime(Widget w, XEvent *event) {
    if (event) switch (event->type) {
        case KeyPress:
        case KeyRelease:
            return event->xkey.time;
        case ButtonPress:
        case ButtonRelease:
            return event->xbutton.time;
        case MotionNotify:
            return event->xmotion.time;
        case EnterNotify:
        case LeaveNotify:
            return event->xcrossing.time;
        default:
            break;
        }
    return XtLastTimestampProcessed(XtDisplay(w));
}

void Warn(Widget w, const char *message) { XmeWarning(w, const_cast<char *>(message)); }

void Trace(const char *format, ...) {
    if (!AraGetTrace()) return;
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
    // Flushed at once, so that lines already traced are not lost in the buffer if the process
    // dies.
    std::fflush(stdout);
}

}  // namespace zvcommon
