// Our text widget or text field alone in a shell of its own at the
// screen's corner, with the focus, for the tests of transfers with other
// programs.  The text is multi-line: it takes every byte.
#ifndef ZARVEX_TESTS_OUR_WIDGET_H
#define ZARVEX_TESTS_OUR_WIDGET_H

#include "xfixture.h"

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <string>
#include <utility>

namespace texttest {

struct OurWidget {
    Widget shell = nullptr, w = nullptr;
    OurWidget(bool field, const std::string &value, short rows = 1) {
        zvtest::TopLevel();
        shell = XtAppCreateShell("ours", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), nullptr, 0);
        w = XtVaCreateManagedWidget("ours", field ? xmTextFieldWidgetClass : xmTextWidgetClass, shell, XmNvalue,
                                    value.c_str(), XmNcolumns, 20, XmNrows, rows, XmNblinkRate, 0, XmNeditMode,
                                    field ? XmSINGLE_LINE_EDIT : XmMULTI_LINE_EDIT, nullptr);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        XmProcessTraversal(w, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    ~OurWidget() {
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    OurWidget(const OurWidget &) = delete;
    OurWidget &operator=(const OurWidget &) = delete;

    std::string Value() const {
        char *s = XmTextGetString(w);
        std::string v = s ? s : "";
        XtFree(s);
        return v;
    }
    // A key event of the widget, at the server's time.
    XEvent Key() const {
        XEvent e;
        e.xkey = zvtest::KeyEvent(XtDisplay(w), XtWindow(w), XK_F12, 0);
        return e;
    }
    // Runs an action as a key would.
    void Act(const char *action) {
        XEvent e = Key();
        XtCallActionProc(w, action, &e, nullptr, 0);
        zvtest::ProcessPending();
    }
    void Select(XmTextPosition left, XmTextPosition right) { XmTextSetSelection(w, left, right, Key().xkey.time); }
    // The root point just inside position p.
    std::pair<int, int> Root(XmTextPosition p) const {
        Position x = 0, y = 0, rx = 0, ry = 0;
        XmTextPosToXY(w, p, &x, &y);
        XtTranslateCoords(w, x, y, &rx, &ry);
        return {rx + 1, ry - 2};
    }
};

}  // namespace texttest

#endif
