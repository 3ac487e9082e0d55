/*
 * Runs a step of a test while an event of a shell is being dispatched, as a
 * callback of a user's event runs: a widget destroyed there is freed only
 * when the dispatch ends, whereas outside any dispatch it is freed before
 * XtDestroyWidget returns.  Xt itself reads a widget again after its
 * set_values method, so a callback that destroys the widget inside
 * XtSetValues is only sound inside a dispatch.
 */
#ifndef ZARVEX_TESTS_DURING_DISPATCH_H
#define ZARVEX_TESTS_DURING_DISPATCH_H

#include <gtest/gtest.h>
#include <X11/Intrinsic.h>

#include <functional>

#include "xfixture.h"

namespace zvtest {

// `destroyed` is read after the step: true when the shell went meanwhile
// (its event handler went with it).
inline void DuringDispatch(Widget shell, const bool &destroyed, const std::function<void()> &step) {
    struct Job {
        const std::function<void()> *step;
        bool ran = false;
    } job{&step};
    auto handler = [](Widget, XtPointer closure, XEvent *e, Boolean *) {
        Job *j = static_cast<Job *>(closure);
        if (e->type != ClientMessage || j->ran) return;
        j->ran = true;
        (*j->step)();
    };
    Display *dpy = XtDisplay(shell);
    Window window = XtWindow(shell);
    XtInsertEventHandler(shell, NoEventMask, True, handler, &job, XtListHead);
    XEvent ev = {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "_ZV_TEST_RUN", False);
    ev.xclient.format = 32;
    XSendEvent(dpy, window, False, NoEventMask, &ev);
    XFlush(dpy);
    for (int i = 0; i < 1000 && !job.ran; ++i) ProcessPending();
    EXPECT_TRUE(job.ran) << "the shell's event never came";
    if (!destroyed) XtRemoveEventHandler(shell, NoEventMask, True, handler, &job);
}

}  // namespace zvtest

#endif
