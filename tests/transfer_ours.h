// Our text widget, text field or list alone in a shell at the screen's
// corner, for the tests of transfers with other programs: its value, keys
// and actions with real server times, its selections and the clipboard.
#ifndef ZARVEX_TESTS_TRANSFER_OURS_H
#define ZARVEX_TESTS_TRANSFER_OURS_H

#include "key_events.h"
#include "xfixture.h"

#include <X11/Xatom.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <gtest/gtest.h>

#include <string>

namespace texttest {

enum class OurKind { kText, kField, kList };

struct ScreenPoint {
    int x, y;
};

struct Ours {
    OurKind kind;
    Widget shell = nullptr, w = nullptr;
    // Holding `value` (the list: as its one item); a text of `rows` > 0
    // lines takes every byte, newlines too (0: a one-line text).
    Ours(OurKind k, const std::string &value, short rows = 0) : kind(k) {
        zvtest::TopLevel();
        shell = XtAppCreateShell("ours", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), nullptr, 0);
        if (kind == OurKind::kList) {
            XmString item = XmStringCreateLocalized(const_cast<char *>(value.c_str()));
            w = XtVaCreateManagedWidget("ours", xmListWidgetClass, shell, XmNvisibleItemCount, 2, nullptr);
            XmListAddItem(w, item, 0);
            XmStringFree(item);
        } else if (kind == OurKind::kText && rows > 0) {
            w = XtVaCreateManagedWidget("ours", xmTextWidgetClass, shell, XmNvalue, value.c_str(), XmNcolumns, 20,
                                        XmNrows, rows, XmNeditMode, XmMULTI_LINE_EDIT, XmNblinkRate, 0, nullptr);
        } else {
            w = XtVaCreateManagedWidget("ours", kind == OurKind::kField ? xmTextFieldWidgetClass : xmTextWidgetClass,
                                        shell, XmNvalue, value.c_str(), XmNcolumns, 20, XmNblinkRate, 0, nullptr);
        }
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        XmProcessTraversal(w, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    Ours(bool field, const std::string &value, short rows = 0)
        : Ours(field ? OurKind::kField : OurKind::kText, value, rows) {}
    ~Ours() {
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    Ours(const Ours &) = delete;
    Ours &operator=(const Ours &) = delete;

    // The text's or the field's value.
    std::string Value() const {
        char *s = XmTextGetString(w);
        std::string v = s ? s : "";
        XtFree(s);
        return v;
    }
    XEvent Key() const {
        XEvent e;
        e.xkey = zvtest::KeyEvent(XtDisplay(w), XtWindow(w), XK_F12, 0);
        return e;
    }
    void Act(const char *action) {
        XEvent e = Key();
        XtCallActionProc(w, action, &e, nullptr, 0);
        zvtest::ProcessPending();
    }
    void Select(XmTextPosition left, XmTextPosition right) { XmTextSetSelection(w, left, right, Key().xkey.time); }
    // Makes the whole value PRIMARY (text and field).
    void SelectAll() { Select(0, XmTextGetLastPosition(w)); }
    // Copies the whole value (the list: its item) to the clipboard.
    void CopyAll() {
        if (kind == OurKind::kList) {
            XmListSelectPos(w, 1, False);
            Act("ListCopyToClipboard");
        } else {
            SelectAll();
            ASSERT_TRUE(XmTextCopy(w, Key().xkey.time));
        }
    }
    // Inserts the selection at the cursor (text and field): PRIMARY by the
    // action, the clipboard by its key, whose time the owner checks
    // against its own.
    void Paste(Atom selection) {
        if (selection == XA_PRIMARY)
            Act("copy-primary");
        else
            zvkeys::TypeEach(w, {{XK_Insert, ShiftMask}});
    }
    // The root point just inside position p.
    ScreenPoint Root(XmTextPosition p) const {
        Position x = 0, y = 0, rx = 0, ry = 0;
        XmTextPosToXY(w, p, &x, &y);
        XtTranslateCoords(w, x, y, &rx, &ry);
        return {rx + 1, ry - 2};
    }
};

}  // namespace texttest

#endif
