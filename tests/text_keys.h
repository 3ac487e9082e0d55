// Shared by the text widget's tests: a multi-line text in a shell of its
// own (as created, or focused and not blinking for the keyboard tests),
// and key presses typed through the real translation table (one at a time
// or queued as a burst).
#ifndef ZARVEX_TESTS_TEXT_KEYS_H
#define ZARVEX_TESTS_TEXT_KEYS_H

#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>

#include <string>
#include <vector>

#include "ara.h"
#include "key_events.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

namespace texttest {

// ---- A realized multi-line text in a shell of its own. ----

using zvtest::FontList;

// The layer's process-wide settings, put back as they were.
struct LayerSettings {
    int direction = AraGetDirection(), kbd = AraGetKbdLang(), toggle = AraGetToggleEnabled();
    ~LayerSettings() {
        AraSetDirection(direction);
        AraSetKbdLang(kbd);
        AraSetToggleEnabled(toggle);
    }
};

// The text of a widget; `none` when it answers none.
inline std::string ValueOf(Widget w, const char *none = "") {
    char *v = XmTextGetString(w);
    std::string s = v ? v : none;
    XtFree(v);
    return s;
}

// A multi-line text in the "fixed" font in a shell of its own, as created
// (no focus given, the default blinking), realized unless asked not to;
// destroyed with its shell.
struct ShellText {
    Widget shell = nullptr;
    Widget w = nullptr;
    explicit ShellText(const std::string &value, std::vector<Arg> extra = {}, short rows = 5,
                       short columns = 30, bool realize = true) {
        zvtest::TopLevel();  // the display joins the toolkit first
        static int serial = 0;
        std::string name = "text" + std::to_string(++serial);
        shell = XtAppCreateShell(name.c_str(), "ZvTest", applicationShellWidgetClass,
                                 zvtest::XDisplay(), nullptr, 0);
        static XmFontList fonts = FontList("fixed");
        std::vector<Arg> args = {zvtest::A(XmNfontList, (XtArgVal)fonts),
                                 zvtest::A(XmNeditMode, XmMULTI_LINE_EDIT), zvtest::A(XmNrows, rows),
                                 zvtest::A(XmNcolumns, columns),
                                 zvtest::A(XmNvalue, (XtArgVal)value.c_str())};
        args.insert(args.end(), extra.begin(), extra.end());
        w = XmCreateText(shell, const_cast<char *>("text"), args.data(), args.size());
        XtManageChild(w);
        if (realize) {
            XtRealizeWidget(shell);
            zvtest::ProcessPending();
        }
    }
    ~ShellText() { XtDestroyWidget(shell); }
    ShellText(const ShellText &) = delete;
    ShellText &operator=(const ShellText &) = delete;
    XmTextWidget tw() const { return reinterpret_cast<XmTextWidget>(w); }
    // The text; "(null)" when the widget answers none.
    std::string value() const { return ValueOf(w, "(null)"); }
    XmTextPosition cursor() const { return XmTextGetInsertionPosition(w); }
};

struct TextBox {
    Widget shell = nullptr, text = nullptr;
    explicit TextBox(const std::string &value, std::vector<Arg> extra = {}, short rows = 5,
                     short columns = 20) {
        Display *dpy = zvtest::XDisplay();
        zvtest::TopLevel();
        Arg sa[2];
        XtSetArg(sa[0], XmNwidth, 1);
        XtSetArg(sa[1], XmNheight, 1);
        shell = XtAppCreateShell("box", "ZvTest", topLevelShellWidgetClass, dpy, sa, 0);
        static XmFontList fonts = FontList("fixed");
        std::vector<Arg> args(6);
        XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
        XtSetArg(args[1], XmNvalue, value.c_str());
        XtSetArg(args[2], XmNfontList, fonts);
        XtSetArg(args[3], XmNrows, rows);
        XtSetArg(args[4], XmNcolumns, columns);
        XtSetArg(args[5], XmNblinkRate, 0);
        args.insert(args.end(), extra.begin(), extra.end());
        text = XmCreateText(shell, const_cast<char *>("text"), args.data(), args.size());
        XtManageChild(text);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        XmProcessTraversal(text, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    ~TextBox() {
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    XmTextWidget tw() const { return zvtext::TW(text); }
    std::string Value() const { return ValueOf(text); }
    XmTextPosition Cursor() const { return XmTextGetInsertionPosition(text); }
};

using zvkeys::Key;
using zvkeys::Press;
using zvkeys::TypeBurst;
using zvkeys::TypeEach;

// Runs an action with parameters, as a key binding would.
inline void Act(Widget w, const char *action, std::vector<const char *> params = {}) {
    std::vector<String> p;
    for (const char *s : params) p.push_back(const_cast<char *>(s));
    XEvent e = Press(w, {XK_F12, 0});  // a key event for its time stamp
    XtCallActionProc(w, const_cast<char *>(action), &e, p.data(), p.size());
    zvtest::ProcessPending();
}

}  // namespace texttest

#endif
