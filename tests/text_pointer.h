// Shared by the text widget's selection and transfer tests: pointer events
// with explicit times handed to the real translation table, positions on
// the screen of text positions, and a second client on the same server.
#ifndef ZARVEX_TESTS_TEXT_POINTER_H
#define ZARVEX_TESTS_TEXT_POINTER_H

#include "pointer_events.h"
#include "text_keys.h"

#include <Xm/Display.h>

#include <unistd.h>

#include <cstring>
#include <vector>

namespace texttest {

// A real server time, later than every earlier one handed out here.
inline Time Now() { return zvtest::KeyEvent(zvtest::XDisplay(), None, XK_F12, 0).time; }

// `n` times `step` ms apart for clicks meant as one multi-click: all in the
// server's past (selections owned at them take) and after every earlier
// one, returned once the server's clock has passed the last.  Clicks made
// at Now() each would lie as far apart as a loaded machine takes between
// them, and could pass the multi-click time.
inline std::vector<Time> ClickTimes(int n, Time step = 10) {
    const Time first = Now();
    std::vector<Time> times;
    for (int i = 0; i < n; ++i) times.push_back(first + static_cast<Time>(i) * step);
    while (Now() < times.back()) usleep(1000);
    return times;
}

// The point of a position: just right of its cursor x, inside its line.
struct Point {
    int x, y;
};
inline Point At(Widget w, XmTextPosition position, int dx = 1) {
    Position x = 0, y = 0;
    EXPECT_TRUE(XmTextPosToXY(w, position, &x, &y)) << "position " << position;
    return {x + dx, y - 2};
}

// A button or motion event on the widget's window.
inline XEvent Pointer(Widget w, int type, Point p, unsigned int button, unsigned int state,
                      Time time) {
    return zvtest::PointerEvent(w, type, p.x, p.y, state, time, button);
}

// Hands the events to the toolkit in order, as if they came from the
// server, and lets it dispatch them.
inline void Dispatch(Widget w, std::vector<XEvent> events) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) XPutBackEvent(XtDisplay(w), &*it);
    zvtest::ProcessPending();
}

inline unsigned int ButtonMask(unsigned int button) {
    return button == Button1 ? Button1Mask : button == Button2 ? Button2Mask : Button3Mask;
}

// A press and its release at one point.
// A button-1 press may wait for its release (a press in the selection),
// so both are queued at once.  A button-2 press grabs the keyboard: its
// release is made once the press was handled, as the server would stamp it
// (a release older than the grab would not end it).
inline void Click(Widget w, Point p, unsigned int button = Button1, unsigned int state = 0,
                  Time time = 0) {
    if (button == Button1 || time != 0) {
        if (time == 0) time = Now();
        Dispatch(w, {Pointer(w, ButtonPress, p, button, state, time),
                     Pointer(w, ButtonRelease, p, button, state | ButtonMask(button), time)});
        return;
    }
    Dispatch(w, {Pointer(w, ButtonPress, p, button, state, Now())});
    Dispatch(w, {Pointer(w, ButtonRelease, p, button, state | ButtonMask(button), Now())});
}

// A press at `from`, motion to each point, and the release at the last.
inline void Drag(Widget w, Point from, std::vector<Point> through, unsigned int button = Button1,
                 unsigned int state = 0) {
    unsigned int held = state | ButtonMask(button);
    Dispatch(w, {Pointer(w, ButtonPress, from, button, state, Now())});
    for (const Point &p : through) Dispatch(w, {Pointer(w, MotionNotify, p, 0, held, Now())});
    Dispatch(w, {Pointer(w, ButtonRelease, through.empty() ? from : through.back(), button, held,
                         Now())});
}

// Selects [left, right) as a user does: button 1 dragged across it.
inline void DragSelect(Widget w, XmTextPosition left, XmTextPosition right) {
    Drag(w, At(w, left), {At(w, right)});
}

// The primary selection of a text, [-1, -1] when there is none or it is
// empty.
inline std::pair<XmTextPosition, XmTextPosition> Selection(Widget w) {
    XmTextPosition l = -1, r = -1;
    if (!XmTextGetSelectionPosition(w, &l, &r) || l == r) return {-1, -1};
    return {l, r};
}

// A second client on the private server: whether it can grab the keyboard
// (nobody else holds a grab).
inline bool KeyboardFree() {
    Display *other = XOpenDisplay(zvtest::DisplayName().c_str());
    if (other == nullptr) return false;
    int status = XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync,
                               GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) XUngrabKeyboard(other, CurrentTime);
    XCloseDisplay(other);
    return status == GrabSuccess;
}

// The root point of a position of a text.
inline Point RootOf(Widget w, XmTextPosition p) {
    Point local = At(w, p);
    Position rx = 0, ry = 0;
    XtTranslateCoords(w, static_cast<Position>(local.x), static_cast<Position>(local.y), &rx, &ry);
    return {rx, ry};
}

}  // namespace texttest

#endif
