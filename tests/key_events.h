// Key presses typed through a widget's real translation table, one at a
// time or queued as a burst, for the keyboard tests of the text widgets.
#ifndef ZARVEX_TESTS_KEY_EVENTS_H
#define ZARVEX_TESTS_KEY_EVENTS_H

#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Intrinsic.h>
#include <X11/keysym.h>

#include <vector>

extern "C" int _XTranslateKey(Display *, KeyCode, unsigned int, unsigned int *, KeySym *);

namespace zvkeys {

struct Key {
    KeySym sym;
    unsigned int state;
};

// A press that types `sym`: Shift is added when the keysym sits in the
// key's shifted column.
inline XEvent Press(Widget w, Key k) {
    Display *dpy = XtDisplay(w);
    XKeyEvent ev = zvtest::KeyEvent(dpy, XtWindow(w), k.sym, k.state);
    unsigned int used = 0;
    KeySym plain = NoSymbol;
    _XTranslateKey(dpy, static_cast<KeyCode>(ev.keycode), k.state & ~ShiftMask, &used, &plain);
    if (plain != k.sym && !IsModifierKey(k.sym)) ev.state |= ShiftMask;
    XEvent e;
    e.xkey = ev;
    return e;
}

// Queues the presses at once, as typing ahead does, then lets the
// toolkit dispatch them.
inline void TypeBurst(Widget w, const std::vector<Key> &keys) {
    std::vector<XEvent> events;
    for (const Key &k : keys) events.push_back(Press(w, k));
    for (auto it = events.rbegin(); it != events.rend(); ++it) XPutBackEvent(XtDisplay(w), &*it);
    zvtest::ProcessPending();
}

// One key after the other, each handled before the next is made.
inline void TypeEach(Widget w, const std::vector<Key> &keys) {
    for (const Key &k : keys) TypeBurst(w, {k});
}

}  // namespace zvkeys

#endif
