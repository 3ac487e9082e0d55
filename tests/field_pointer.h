// Pointer events for the text field's tests, handed to the real
// translation table with explicit times, and server times that selections
// owned with them accept.
#ifndef ZARVEX_TESTS_FIELD_POINTER_H
#define ZARVEX_TESTS_FIELD_POINTER_H

#include "xfixture.h"

#include <X11/IntrinsicP.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>

#include <vector>

namespace zvtest {

// A button event on the field's window at x, halfway down.
inline XEvent Button(Widget w, int type, unsigned int button, int x, Time time, unsigned int state = 0) {
    XEvent e = {};
    e.xbutton.type = type;
    e.xbutton.display = XtDisplay(w);
    e.xbutton.window = XtWindow(w);
    e.xbutton.root = DefaultRootWindow(XtDisplay(w));
    e.xbutton.x = x;
    e.xbutton.y = w->core.height / 2;
    e.xbutton.x_root = x;
    e.xbutton.y_root = e.xbutton.y;
    e.xbutton.button = button;
    e.xbutton.state = state;
    e.xbutton.time = time;
    e.xbutton.same_screen = True;
    return e;
}

inline XEvent Motion(Widget w, int x, int y, Time time, unsigned int state) {
    XEvent e = {};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = XtDisplay(w);
    e.xmotion.window = XtWindow(w);
    e.xmotion.root = DefaultRootWindow(XtDisplay(w));
    e.xmotion.x = e.xmotion.x_root = x;
    e.xmotion.y = e.xmotion.y_root = y;
    e.xmotion.state = state;
    e.xmotion.time = time;
    e.xmotion.same_screen = True;
    return e;
}

// Hands the events to the toolkit in order and runs it until idle.
inline void Dispatch(Widget w, std::vector<XEvent> events) {
    for (auto e = events.rbegin(); e != events.rend(); ++e) XPutBackEvent(XtDisplay(w), &*e);
    ProcessPending();
}

// The server's time now.
inline Time ServerNow(Widget w) { return KeyEvent(XtDisplay(w), XtWindow(w), XK_F12, 0).time; }

// A server time from which the next `span` milliseconds lie in the
// server's past and after every earlier selection change, so that
// selections owned at those times take: the time now, returned once the
// server's clock has passed it by `span`.
inline Time TimesFromNow(Widget w, int span) {
    Time t0 = ServerNow(w);
    XtAppContext app = XtWidgetToApplicationContext(w);
    while (ServerNow(w) < t0 + static_cast<Time>(span)) {
        bool fired = false;
        XtAppAddTimeOut(app, 50, [](XtPointer f, XtIntervalId *) { *static_cast<bool *>(f) = true; }, &fired);
        while (!fired) XtAppProcessEvent(app, XtIMAll);
    }
    return t0;
}

// A button-1 click (press and release) at x.
inline void Click(Widget w, int x, Time time, unsigned int state = 0) {
    Dispatch(w, {Button(w, ButtonPress, Button1, x, time, state),
                 Button(w, ButtonRelease, Button1, x, time + 1, state | Button1Mask)});
}

}  // namespace zvtest

#endif
