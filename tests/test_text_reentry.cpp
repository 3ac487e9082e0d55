// Calls out of the text widget: every callback list it calls may destroy
// the widget, give it another source or change its text, and the widget
// must carry on (or leave) without touching what the call took away.  A
// table runs each call-out with each of the three; the sanitizer build
// turns any use after free into a failure, and the other builds fill freed
// memory, so that a read of a freed widget (also by the toolkit, which the
// sanitizer does not watch) fails instead of passing by luck.  The same
// for the call-outs of selections and transfers: gaining and losing
// PRIMARY, answering a DELETE, the nested wait of INSERT_SELECTION and a
// drop; and for the hand-offs to the parent, traversal and focus.  Also:
// destroying a text while a burst of typed keys is still open.
#include <gtest/gtest.h>
#include "xfixture.h"
#include "during_dispatch.h"

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>

#include <malloc.h>

#include <functional>
#include <string>
#include <vector>

#include "drag_drive.h"
#include "foreign_owner.h"
#include "text_keys.h"
#include "input_p.h"
#include "output_p.h"
#include "source_p.h"
#include "text_peer.h"
#include "text_pointer.h"

namespace {

using texttest::Key;
using texttest::Press;

// A realized text in a shell of its own; the callbacks may destroy both.
// With `button`, the text sits in a form whose default and cancel button
// answers the text's activation and cancel, before another text that a
// traversal reaches.
struct Box {
    Widget shell = nullptr, form = nullptr, text = nullptr, button = nullptr, other = nullptr;
    bool destroyed = false;
    explicit Box(const std::string &value, bool with_button = false) {
        zvtest::TopLevel();
        shell = XtAppCreateShell("reentry", "ZvTest", topLevelShellWidgetClass,
                                 zvtest::XDisplay(), nullptr, 0);
        Widget parent = shell;
        if (with_button) {
            parent = form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
            button = XtVaCreateManagedWidget("ok", xmPushButtonWidgetClass, form,
                                             XmNtopAttachment, XmATTACH_FORM, nullptr);
            XtVaSetValues(form, XmNdefaultButton, button, XmNcancelButton, button, nullptr);
        }
        static XmFontList fonts = zvtest::FontList("fixed");
        Arg args[6];
        Cardinal n = 0;
        XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); ++n;
        XtSetArg(args[n], XmNvalue, value.c_str()); ++n;
        XtSetArg(args[n], XmNfontList, fonts); ++n;
        XtSetArg(args[n], XmNrows, 4); ++n;
        XtSetArg(args[n], XmNcolumns, 20); ++n;
        XtSetArg(args[n], XmNblinkRate, 0); ++n;
        text = XmCreateText(parent, const_cast<char *>("text"), args, n);
        if (with_button) {
            XtVaSetValues(text, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, button, nullptr);
            other = XtVaCreateManagedWidget("other", xmTextWidgetClass, form, XmNtopAttachment,
                                            XmATTACH_WIDGET, XmNtopWidget, text, nullptr);
        }
        XtAddCallback(text, XmNdestroyCallback, Gone, this);
        XtManageChild(text);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        // The shell holds the server's focus, so that a traversal moves it.
        if (with_button)
            XSetInputFocus(XtDisplay(shell), XtWindow(shell), RevertToParent, CurrentTime);
        XmProcessTraversal(text, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    ~Box() {
        if (!destroyed) XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    static void Gone(Widget, XtPointer closure, XtPointer) {
        static_cast<Box *>(closure)->destroyed = true;
    }
    std::string Value() const {
        char *v = XmTextGetString(text);
        std::string s = v ? v : "";
        XtFree(v);
        return s;
    }
};

// What a callback does, once.
enum Deed { kDestroy, kSwapSource, kChangeText };
const char *DeedName(Deed d) {
    return d == kDestroy ? "destroys" : d == kSwapSource ? "swaps the source" : "changes the text";
}

struct Hook {
    Box *box;
    Deed deed;
    Widget keeper;  // holds the source swapped in
    bool done = false;
};

void Act(Widget, XtPointer closure, XtPointer) {
    Hook *h = static_cast<Hook *>(closure);
    Widget w = h->box->text;
    if (h->done) return;
    h->done = true;
    switch (h->deed) {
    case kDestroy:
        // The shell goes, and with it the text, at once when no event is
        // being dispatched.
        XtDestroyWidget(h->box->shell);
        break;
    case kSwapSource:
        XmTextSetSource(w, XmTextGetSource(h->keeper), 0, 0);
        break;
    case kChangeText:
        XmTextSetString(w, const_cast<char *>("changed"));
        break;
    }
}

// A call-out: the callback list the hook joins (of the text, or another
// widget of the box), and what sets it off.
struct CallOut {
    const char *name;
    const char *list;
    std::function<void(Box &)> trigger;
    Widget Box::*owner = &Box::text;
};

void Type(Box &b, std::vector<Key> keys) {
    for (const Key &k : keys) {
        if (b.destroyed) return;
        XEvent e = Press(b.text, k);
        XPutBackEvent(XtDisplay(b.text), &e);
        zvtest::ProcessPending();
    }
}

Time Now() { return XtLastTimestampProcessed(zvtest::XDisplay()); }

// Runs `fn` while an event of the box's shell is being dispatched, as a
// program's set-values would run from a callback.  Xt reads the widget
// again after its set_values method returns, so a widget destroyed by a
// callback inside XtSetValues must not be freed before that: inside a
// dispatch Xt frees it only when the dispatch ends.
void DuringDispatch(Box &b, const std::function<void(Box &)> &fn) {
    zvtest::DuringDispatch(b.shell, b.destroyed, [&] { fn(b); });
}

// A focus event of the text, dispatched as the server's would be.
void SendFocus(Box &b, int type) {
    XEvent e = Press(b.text, {XK_F12, 0});
    e.xfocus.type = type;
    e.xfocus.send_event = True;
    e.xfocus.window = XtWindow(b.text);
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyAncestor;
    XPutBackEvent(XtDisplay(b.text), &e);
    zvtest::ProcessPending();
}

void SetValue(Box &b) {
    DuringDispatch(b, [](Box &box) { XtVaSetValues(box.text, XmNvalue, "set value", nullptr); });
}

// Runs each call-out with a callback that destroys the widget, one that
// swaps its source and one that changes its text; the widget must carry
// on or leave.  `swap_checked` says for which call-outs an edit verified
// for the old text must not land in the swapped-in one; with `in_form` the
// text sits in a form with a default and cancel button.
template <size_t N>
void RunTable(const CallOut (&callouts)[N], bool (*swap_checked)(const CallOut &),
              bool in_form = false) {
    for (const CallOut &c : callouts) {
        for (Deed deed : {kDestroy, kSwapSource, kChangeText}) {
            SCOPED_TRACE(std::string(c.name) + ": the callback " + DeedName(deed));
            Box keeper_box("fresh source");
            Box box("abcdef\nghijkl\nmnopqr", in_form);
            Hook hook{&box, deed, keeper_box.text};
            XtAddCallback(box.*c.owner, const_cast<char *>(c.list), Act, &hook);
            c.trigger(box);
            zvtest::ProcessPending();
            EXPECT_TRUE(hook.done) << "the call-out never came";
            if (deed == kDestroy) {
                EXPECT_TRUE(box.destroyed);
                continue;
            }
            ASSERT_FALSE(box.destroyed);
            const std::string value = box.Value();
            const XmTextPosition last = XmTextGetLastPosition(box.text);
            EXPECT_EQ(static_cast<XmTextPosition>(value.size()), last);
            EXPECT_LE(XmTextGetInsertionPosition(box.text), last);
            if (deed == kSwapSource && swap_checked(c)) {
                // An edit verified for the old text never lands in the new one.
                EXPECT_EQ(value, "fresh source");
                EXPECT_EQ(keeper_box.Value(), "fresh source");
            }
            // The widget still draws and edits.
            XmTextInsert(box.text, 0, const_cast<char *>("!"));
            zvtest::ProcessPending();
            EXPECT_EQ(box.Value()[0], '!');
        }
    }
}

TEST(TextCallOuts, EachCallbackMayDestroySwapTheSourceOrChangeTheText) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    const CallOut callouts[] = {
        {"modify-verify in XmTextInsert", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextInsert(b.text, 1, const_cast<char *>("XY")); }},
        {"modify-verify in XmTextReplace", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextReplace(b.text, 0, 3, const_cast<char *>("Q")); }},
        {"modify-verify in XmTextSetString", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextSetString(b.text, const_cast<char *>("new text")); }},
        {"modify-verify in set-values of the value", XmNmodifyVerifyCallback,
         SetValue},
        {"wide modify-verify in XmTextInsert", XmNmodifyVerifyCallbackWcs,
         [](Box &b) { XmTextInsert(b.text, 2, const_cast<char *>("w")); }},
        {"value-changed in XmTextSetString", XmNvalueChangedCallback,
         [](Box &b) { XmTextSetString(b.text, const_cast<char *>("new text")); }},
        {"value-changed in set-values of the value", XmNvalueChangedCallback,
         SetValue},
        {"value-changed in XmTextReplace", XmNvalueChangedCallback,
         [](Box &b) { XmTextReplace(b.text, 0, 2, const_cast<char *>("R")); }},
        {"value-changed in XmTextRemove", XmNvalueChangedCallback,
         [](Box &b) {
             XmTextSetSelection(b.text, 1, 4, Now());
             if (!b.destroyed) XmTextRemove(b.text);
         }},
        {"motion-verify in XmTextSetInsertionPosition", XmNmotionVerifyCallback,
         [](Box &b) { XmTextSetInsertionPosition(b.text, 5); }},
        {"motion-verify in XmTextInsert at the cursor", XmNmotionVerifyCallback,
         [](Box &b) { XmTextInsert(b.text, 0, const_cast<char *>("ab")); }},
        {"gain-primary in XmTextSetSelection", XmNgainPrimaryCallback,
         [](Box &b) { XmTextSetSelection(b.text, 0, 3, Now()); }},
        {"modify-verify of a typed key", XmNmodifyVerifyCallback,
         [](Box &b) { Type(b, {{XK_z, 0}}); }},
        {"value-changed of a typed key", XmNvalueChangedCallback,
         [](Box &b) { Type(b, {{XK_z, 0}}); }},
        {"modify-verify of BackSpace", XmNmodifyVerifyCallback,
         [](Box &b) {
             XmTextSetInsertionPosition(b.text, 6);
             Type(b, {{XK_BackSpace, 0}});
         }},
        {"value-changed of Delete", XmNvalueChangedCallback,
         [](Box &b) { Type(b, {{XK_Delete, 0}}); }},
        {"motion-verify of a typed arrow", XmNmotionVerifyCallback,
         [](Box &b) { Type(b, {{XK_Right, 0}}); }},
        {"focus callback", XmNfocusCallback, [](Box &b) { SendFocus(b, FocusIn); }},
    };
    RunTable(callouts, [](const CallOut &) { return true; });
}

// Runs the action `name` with parameters outside any event dispatch, so
// that a widget destroyed by a callback is freed at once.
void CallAction(Box &b, const char *name, std::vector<const char *> params = {}) {
    std::vector<String> p;
    for (const char *param : params) p.push_back(const_cast<char *>(param));
    XEvent e = Press(b.text, {XK_F12, 0});
    XtCallActionProc(b.text, const_cast<char *>(name), &e, p.data(), p.size());
}

// A raw client asks the text's selection for `target` (the answer is
// computed during the text's dispatch of the request).
void Ask(Atom selection, const char *target) {
    texttest::RawClient peer;
    if (peer.dpy == nullptr) return;
    peer.Convert(selection, peer.A(target));
}

// A drag of "DROP" from a source of the test's onto the text, as a move;
// the number of DELETE requests the source saw.  The drag runs from the
// event loop as a drop from another program does: the text reads the
// dropped text with its own requests, and inserts it while one of their
// answers is dispatched, so a shell destroyed by a callback is freed when
// that dispatch ends (run inside a dispatch of the shell, the test's own
// dispatch would read the shell after the nested one freed it).
int DropOnto(Box &b) {
    zvtest::DragDynamic();
    zvtest::DragSource source("DROP", 300);
    zvtest::DragPlan plan;
    source.Root(&plan.from_x, &plan.from_y);
    texttest::Point to = texttest::RootOf(b.text, 2);
    plan.to_x = to.x;
    plan.to_y = to.y;
    plan.operation = zvtest::DragPlan::kMove;
    const zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
    EXPECT_TRUE(outcome.ok) << outcome.failed;
    zvtest::ProcessPending();
    return source.deletes;
}

// A paste from another program's PRIMARY or CLIPBOARD, as its key runs it,
// until the text took it (or its callback destroyed it, or changed it).
void PasteFromAnotherProgram(Box &b, const char *selection, const char *action) {
    texttest::ForeignOwner owner(texttest::ForeignOwner::Utf8(selection, "PEER"));
    ASSERT_TRUE(owner.Ready());
    const std::string before = b.Value();
    DuringDispatch(b, [action](Box &box) { CallAction(box, action); });
    EXPECT_TRUE(texttest::RunUntil([&] { return b.destroyed || b.Value() != before; }));
}

TEST(TextCallOuts, TransferCallbacksMayDestroySwapTheSourceOrChangeTheText) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    const CallOut callouts[] = {
        {"gain-primary in select-all", XmNgainPrimaryCallback,
         [](Box &b) { CallAction(b, "select-all"); }},
        {"gain-primary in key-select", XmNgainPrimaryCallback,
         [](Box &b) { CallAction(b, "key-select", {"right"}); }},
        {"motion-verify in key-select", XmNmotionVerifyCallback,
         [](Box &b) { CallAction(b, "key-select", {"right"}); }},
        {"lose-primary when another text selects", XmNlosePrimaryCallback,
         [](Box &b) {
             XmTextSetSelection(b.text, 0, 3, Now());
             Box other("other");
             XmTextSetSelection(other.text, 0, 2, Now());
             zvtest::ProcessPending();
         }},
        {"modify-verify of a DELETE asked by a peer", XmNmodifyVerifyCallback,
         [](Box &b) {
             XmTextSetSelection(b.text, 1, 4, Now());
             Ask(XA_PRIMARY, "DELETE");
         }},
        {"value-changed of a DELETE asked by a peer", XmNvalueChangedCallback,
         [](Box &b) {
             XmTextSetSelection(b.text, 1, 4, Now());
             Ask(XA_PRIMARY, "DELETE");
         }},
        {"modify-verify in the wait of INSERT_SELECTION", XmNmodifyVerifyCallback,
         [](Box &b) {
             _XmTextSetDestinationSelection(b.text, 1, False, Now());
             std::vector<long> pair = {static_cast<long>(XA_SECONDARY),
                                       static_cast<long>(XA_STRING)};
             texttest::InPeerProcess([&] { return texttest::InsertFromPeer("PEER", pair); });
         }},
        {"value-changed in the wait of INSERT_SELECTION", XmNvalueChangedCallback,
         [](Box &b) {
             _XmTextSetDestinationSelection(b.text, 1, False, Now());
             std::vector<long> pair = {static_cast<long>(XA_SECONDARY),
                                       static_cast<long>(XA_STRING)};
             texttest::InPeerProcess([&] { return texttest::InsertFromPeer("PEER", pair); });
         }},
        {"modify-verify of a drop", XmNmodifyVerifyCallback,
         [](Box &b) {
             int deletes = DropOnto(b);
             // The source never deletes what the text did not take.
             if (b.destroyed) {
                 EXPECT_EQ(deletes, 0);
             }
         }},
        {"value-changed of a drop", XmNvalueChangedCallback,
         [](Box &b) {
             int deletes = DropOnto(b);
             // A text destroyed after the insertion took nothing either.
             if (b.destroyed) {
                 EXPECT_EQ(deletes, 0);
             }
         }},
        // The moved text selected once the source deleted it.
        {"motion-verify of a drop", XmNmotionVerifyCallback,
         [](Box &b) { DropOnto(b); }},
        {"modify-verify of a paste of another program's PRIMARY", XmNmodifyVerifyCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "PRIMARY", "copy-primary"); }},
        {"value-changed of a paste of another program's PRIMARY", XmNvalueChangedCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "PRIMARY", "copy-primary"); }},
        {"modify-verify of a paste of another program's clipboard", XmNmodifyVerifyCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "CLIPBOARD", "paste-clipboard"); }},
        {"value-changed of a paste of another program's clipboard", XmNvalueChangedCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "CLIPBOARD", "paste-clipboard"); }},
    };
    RunTable(callouts, [](const CallOut &c) { return std::string(c.list) == XmNmodifyVerifyCallback; });
}

// Runs the focus action `name` with a focus or crossing event of `type`
// outside any dispatch.
void CallFocusAction(Box &b, const char *name, int type) {
    XEvent e = Press(b.text, {XK_F12, 0});
    e.type = type;
    if (type == FocusIn || type == FocusOut) {
        e.xfocus.send_event = True;
        e.xfocus.window = XtWindow(b.text);
        e.xfocus.mode = NotifyNormal;
        e.xfocus.detail = NotifyAncestor;
    } else {
        e.xcrossing.window = XtWindow(b.text);
        e.xcrossing.focus = True;
        e.xcrossing.detail = NotifyAncestor;
        e.xcrossing.mode = NotifyNormal;
    }
    XtCallActionProc(b.text, const_cast<char *>(name), &e, nullptr, 0);
}

// A trigger that runs the action `name` inside a dispatch, as from a key.
std::function<void(Box &)> AsKey(const char *name) {
    return [name](Box &b) { DuringDispatch(b, [name](Box &box) { CallAction(box, name); }); };
}

// The text hands the activate and cancel keys to its parent, which presses
// its default or cancel button, and traverses after the losing-focus
// callbacks.  The buttons run inside a dispatch only, as every key arrives:
// the toolkit's form reads itself and its button again after the button's
// callbacks, and a destroy outside any dispatch frees both at once (the
// toolkit's own text reads them there alike).
TEST(TextCallOuts, HandOffsToTheParentMayDestroySwapTheSourceOrChangeTheText) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    const CallOut callouts[] = {
        {"activate called by a program", XmNactivateCallback,
         [](Box &b) { CallAction(b, "activate"); }},
        {"activate of a key", XmNactivateCallback, AsKey("activate")},
        {"the default button of the activate key", XmNactivateCallback, AsKey("activate"),
         &Box::button},
        {"the cancel button of the cancel key", XmNactivateCallback, AsKey("process-cancel"),
         &Box::button},
        {"losing-focus of next-tab-group called by a program", XmNlosingFocusCallback,
         [](Box &b) { CallAction(b, "next-tab-group"); }},
        {"losing-focus of the next-tab-group key", XmNlosingFocusCallback, AsKey("next-tab-group")},
        // Inside a dispatch only: the toolkit sends the focus events of a
        // traversal straight to the widgets, and reads them again after
        // their callbacks (the toolkit's own text fails there alike).
        {"focus of the text the next-tab-group key reaches", XmNfocusCallback,
         AsKey("next-tab-group"), &Box::other},
        {"losing-focus of a focus-out", XmNlosingFocusCallback,
         [](Box &b) { SendFocus(b, FocusOut); }},
        {"losing-focus of the focus-out action called by a program", XmNlosingFocusCallback,
         [](Box &b) { CallFocusAction(b, "focusOut", FocusOut); }},
        {"losing-focus of the leave action called by a program", XmNlosingFocusCallback,
         [](Box &b) {
             XtVaSetValues(b.shell, XmNkeyboardFocusPolicy, XmPOINTER, nullptr);
             CallFocusAction(b, "leave", LeaveNotify);
         }},
        {"focus of a focus-in after a focus-out", XmNfocusCallback,
         [](Box &b) {
             SendFocus(b, FocusOut);
             if (!b.destroyed) SendFocus(b, FocusIn);
         }},
    };
    RunTable(callouts, [](const CallOut &) { return false; }, true);
}

// A burst of typed keys holds redisplay off; destroying the text from the
// program while the burst is open (and a scroll waits to be drawn) must
// not draw from a text that is already gone.
TEST(TextCallOuts, DestroyingTheTextWhileABurstIsOpenAfterAScroll) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
    auto *box = new Box(lines);
    Display *dpy = XtDisplay(box->text);
    std::vector<XEvent> events = {Press(box->text, {XK_a, 0}), Press(box->text, {XK_b, 0}),
                                  Press(box->text, {XK_c, 0})};
    for (auto it = events.rbegin(); it != events.rend(); ++it) XPutBackEvent(dpy, &*it);
    XtAppProcessEvent(zvtest::App(), XtIMXEvent);
    ASSERT_TRUE(zvtext::TW(box->text)->text.input->data->syncing);
    XmTextScroll(box->text, 3);
    XtDestroyWidget(box->shell);
    EXPECT_TRUE(box->destroyed);
    delete box;
    zvtest::ProcessPending();
}

}  // namespace
