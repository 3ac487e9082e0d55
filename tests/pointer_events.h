// Pointer events made by the tests for the real translation tables: a
// button press or release, or a motion, on a widget's window.
#ifndef ZARVEX_TESTS_POINTER_EVENTS_H
#define ZARVEX_TESTS_POINTER_EVENTS_H

#include "xfixture.h"

#include <X11/Intrinsic.h>

#include <cstring>

namespace zvtest {

// The event at (x, y) of the widget's window, with the root point the
// server would give it, `state` the modifiers and buttons held before it,
// `button` the button pressed or released (none for a motion), and a
// serial number distinct from every earlier one made here.
inline XEvent PointerEvent(Widget w, int type, int x, int y, unsigned int state, Time time,
                           unsigned int button = 0) {
    static unsigned long serial = 0x40000;
    XEvent e;
    std::memset(&e, 0, sizeof e);
    Display *dpy = XtDisplay(w);
    Window root = DefaultRootWindow(dpy), child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy, XtWindow(w), root, x, y, &rx, &ry, &child);
    // Button and motion events are laid out alike up to the state.
    e.xbutton.type = type;
    e.xbutton.serial = ++serial;
    e.xbutton.display = dpy;
    e.xbutton.window = XtWindow(w);
    e.xbutton.root = root;
    e.xbutton.time = time;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = rx;
    e.xbutton.y_root = ry;
    e.xbutton.state = state;
    if (type == MotionNotify) {
        e.xmotion.is_hint = NotifyNormal;
        e.xmotion.same_screen = True;
    } else {
        e.xbutton.button = button;
        e.xbutton.same_screen = True;
    }
    return e;
}

}  // namespace zvtest

#endif
