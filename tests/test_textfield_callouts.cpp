// Calls out of the text field: every callback list it calls may destroy
// the field, set a new value or a new maxLength, and the field must carry
// on (or leave) without touching what the call took away.  A table runs
// each call-out with each of the three, from a program outside any event
// dispatch (a destroyed field is freed before XtDestroyWidget returns) and
// from inside a dispatch (freed when the dispatch ends); the sanitizer
// build turns any read of a freed field into a failure, and the other
// builds fill freed memory, so that a read of a freed widget (also by the
// toolkit, which the sanitizer does not watch) fails instead of passing
// by luck.
#include <gtest/gtest.h>
#include "xfixture.h"
#include "during_dispatch.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <malloc.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "foreign_owner.h"
#include "key_events.h"

namespace {

using zvkeys::Key;
using zvkeys::Press;

Time Now() { return XtLastTimestampProcessed(zvtest::XDisplay()); }

// A realized field in a shell of its own, with the focus; a callback may
// destroy both.  With `button`, the field sits in a form whose default and
// cancel button answers the field's activation and cancel, before another
// field that a traversal reaches.
struct Box {
    Widget shell = nullptr, form = nullptr, field = nullptr, button = nullptr, other = nullptr;
    bool destroyed = false;
    explicit Box(const char *name, const std::string &value, bool with_button = false) {
        zvtest::TopLevel();
        shell = XtAppCreateShell(name, "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), nullptr, 0);
        Widget parent = shell;
        if (with_button) {
            parent = form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
            button = XtVaCreateManagedWidget("ok", xmPushButtonWidgetClass, form, XmNtopAttachment,
                                             XmATTACH_FORM, nullptr);
            XtVaSetValues(form, XmNdefaultButton, button, XmNcancelButton, button, nullptr);
        }
        field = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, parent, XmNvalue, value.c_str(),
                                        XmNcolumns, 20, XmNblinkRate, 0, nullptr);
        if (with_button) {
            XtVaSetValues(field, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, button, nullptr);
            other = XtVaCreateManagedWidget("other", xmTextFieldWidgetClass, form, XmNtopAttachment,
                                            XmATTACH_WIDGET, XmNtopWidget, field, nullptr);
        }
        XtAddCallback(field, XmNdestroyCallback, Gone, this);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        // The shell holds the server's focus, so that a traversal moves it.
        if (with_button) XSetInputFocus(XtDisplay(shell), XtWindow(shell), RevertToParent, CurrentTime);
        XmProcessTraversal(field, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    ~Box() {
        if (!destroyed) XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    static void Gone(Widget, XtPointer closure, XtPointer) { static_cast<Box *>(closure)->destroyed = true; }
    std::string Value() const {
        char *v = XmTextFieldGetString(field);
        std::string s = v ? v : "";
        XtFree(v);
        return s;
    }
};

// What a callback does, once.
enum Deed { kDestroy, kSetValue, kSetMaxLength };
const char *DeedName(Deed d) {
    return d == kDestroy ? "destroys the field" : d == kSetValue ? "sets a new value" : "sets a new maxLength";
}
constexpr int kNewMaxLength = 30;

struct Hook {
    Box *box;
    Deed deed;
    bool done = false;
};

void Act(Widget, XtPointer closure, XtPointer) {
    Hook *h = static_cast<Hook *>(closure);
    Widget w = h->box->field;
    if (h->done) return;
    h->done = true;
    switch (h->deed) {
    case kDestroy: XtDestroyWidget(h->box->shell); break;
    case kSetValue: XmTextFieldSetString(w, const_cast<char *>("changed")); break;
    case kSetMaxLength: XtVaSetValues(w, XmNmaxLength, kNewMaxLength, nullptr); break;
    }
}

// Runs `fn` while an event of the box's shell is being dispatched, as from
// a user's event: a field destroyed meanwhile is freed when it ends.
void DuringDispatch(Box &b, const std::function<void(Box &)> &fn) {
    zvtest::DuringDispatch(b.shell, b.destroyed, [&] { fn(b); });
}

void Type(Box &b, const std::vector<Key> &keys) {
    for (const Key &k : keys) {
        if (b.destroyed) return;
        XEvent e = Press(b.field, k);
        XPutBackEvent(XtDisplay(b.field), &e);
        zvtest::ProcessPending();
    }
}

void SendFocus(Box &b, int type) {
    XEvent e = {};
    e.xfocus.type = type;
    e.xfocus.send_event = True;
    e.xfocus.display = XtDisplay(b.field);
    e.xfocus.window = XtWindow(b.field);
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyAncestor;
    XPutBackEvent(XtDisplay(b.field), &e);
    zvtest::ProcessPending();
}

// Runs the field's action `name` outside any dispatch.
void CallAction(Box &b, const char *name) {
    XEvent e = Press(b.field, {XK_F12, 0});
    XtCallActionProc(b.field, const_cast<char *>(name), &e, nullptr, 0);
}

// A paste from another program's PRIMARY or CLIPBOARD, as its key runs it,
// until the field took it (or its callback destroyed or changed it).
void PasteFromAnotherProgram(Box &b, const char *selection, const char *action) {
    texttest::ForeignOwner owner(texttest::ForeignOwner::Utf8(selection, "PEER"));
    ASSERT_TRUE(owner.Ready());
    const std::string before = b.Value();
    DuringDispatch(b, [action](Box &box) { CallAction(box, action); });
    EXPECT_TRUE(texttest::RunUntil([&] { return b.destroyed || b.Value() != before; }));
}

// Where a trigger runs: as it stands (typed keys are dispatched by the
// toolkit), and inside a dispatch as from a callback of a user's event.
// Set-values runs only inside one: Xt itself reads the widget after its
// set_values method, so a field destroyed there must not be freed at once.
enum Ways { kAsIs = 1, kInside = 2, kBoth = 3 };

// A call-out: the callback list the hook joins (of the field, or another
// widget of the box) and what sets it off.
struct CallOut {
    const char *name;
    const char *list;
    std::function<void(Box &)> trigger;
    Ways ways;
    Widget Box::*owner = &Box::field;
};

// With `in_form` the field sits in a form with a default and cancel button
// and another field.
void RunTable(const std::vector<CallOut> &callouts, bool in_form = false) {
    for (const CallOut &c : callouts) {
        for (bool in_dispatch : {false, true}) {
            if (!(c.ways & (in_dispatch ? kInside : kAsIs))) continue;
            for (Deed deed : {kDestroy, kSetValue, kSetMaxLength}) {
                SCOPED_TRACE(std::string(c.name) + (in_dispatch ? " inside a dispatch" : "") +
                             ": the callback " + DeedName(deed));
                Box box("callouts", "abcdef", in_form);
                XmTextFieldSetSelection(box.field, 1, 3, Now());
                zvtest::ProcessPending();
                Hook hook{&box, deed};
                XtAddCallback(box.*c.owner, const_cast<char *>(c.list), Act, &hook);
                if (in_dispatch)
                    DuringDispatch(box, c.trigger);
                else
                    c.trigger(box);
                zvtest::ProcessPending();
                EXPECT_TRUE(hook.done) << "the call-out never came";
                if (deed == kDestroy) {
                    EXPECT_TRUE(box.destroyed);
                    continue;
                }
                ASSERT_FALSE(box.destroyed);
                const std::string value = box.Value();
                const XmTextPosition last = XmTextFieldGetLastPosition(box.field);
                EXPECT_EQ(static_cast<XmTextPosition>(value.size()), last);
                EXPECT_LE(XmTextFieldGetInsertionPosition(box.field), last);
                XmTextPosition left, right;
                if (XmTextFieldGetSelectionPosition(box.field, &left, &right)) {
                    EXPECT_LE(0, left);
                    EXPECT_LE(left, right);
                    EXPECT_LE(right, last);
                }
                // A maxLength set by a callback stands, whatever the call
                // lifted for itself.
                if (deed == kSetMaxLength) {
                    EXPECT_EQ(XmTextFieldGetMaxLength(box.field), kNewMaxLength);
                }
                // The field still edits.
                XtRemoveCallback(box.*c.owner, const_cast<char *>(c.list), Act, &hook);
                XmTextFieldInsert(box.field, 0, const_cast<char *>("!"));
                zvtest::ProcessPending();
                EXPECT_EQ(box.Value(), "!" + value);
            }
        }
    }
}

TEST(TextFieldCallOuts, EachEditingCallbackMayDestroyOrChangeTheField) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    RunTable({
        {"modify-verify in XmTextFieldInsert", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextFieldInsert(b.field, 4, const_cast<char *>("XY")); }, kBoth},
        {"modify-verify in XmTextFieldReplace", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextFieldReplace(b.field, 0, 2, const_cast<char *>("Q")); }, kBoth},
        {"modify-verify in XmTextFieldSetString", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextFieldSetString(b.field, const_cast<char *>("new text")); }, kBoth},
        {"modify-verify in set-values of the value", XmNmodifyVerifyCallback,
         [](Box &b) { XtVaSetValues(b.field, XmNvalue, "set value", nullptr); }, kInside},
        {"modify-verify in set-values of a value and the cursor", XmNmodifyVerifyCallback,
         [](Box &b) {
             XtVaSetValues(b.field, XmNvalue, "a longer value", XmNcursorPosition, XmTextPosition(9), nullptr);
         },
         kInside},
        {"modify-verify in XmTextFieldRemove", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextFieldRemove(b.field); }, kBoth},
        {"modify-verify in XmTextFieldCut", XmNmodifyVerifyCallback,
         [](Box &b) { XmTextFieldCut(b.field, Now()); }, kBoth},
        {"wide modify-verify in XmTextFieldInsert", XmNmodifyVerifyCallbackWcs,
         [](Box &b) { XmTextFieldInsert(b.field, 2, const_cast<char *>("w")); }, kBoth},
        {"value-changed in XmTextFieldSetString", XmNvalueChangedCallback,
         [](Box &b) { XmTextFieldSetString(b.field, const_cast<char *>("new text")); }, kBoth},
        {"value-changed in set-values of the value", XmNvalueChangedCallback,
         [](Box &b) { XtVaSetValues(b.field, XmNvalue, "set value", nullptr); }, kInside},
        {"value-changed in XmTextFieldReplace", XmNvalueChangedCallback,
         [](Box &b) { XmTextFieldReplace(b.field, 0, 2, const_cast<char *>("R")); }, kBoth},
        {"value-changed in XmTextFieldRemove", XmNvalueChangedCallback,
         [](Box &b) { XmTextFieldRemove(b.field); }, kBoth},
        {"modify-verify of a typed key", XmNmodifyVerifyCallback, [](Box &b) { Type(b, {{XK_z, 0}}); },
         kAsIs},
        {"value-changed of a typed key", XmNvalueChangedCallback, [](Box &b) { Type(b, {{XK_z, 0}}); },
         kAsIs},
        {"value-changed of a typed key with pending delete", XmNvalueChangedCallback,
         [](Box &b) {
             XmTextFieldSetInsertionPosition(b.field, 2);
             Type(b, {{XK_z, 0}});
         },
         kAsIs},
        {"modify-verify of BackSpace", XmNmodifyVerifyCallback,
         [](Box &b) {
             XmTextFieldClearSelection(b.field, Now());
             Type(b, {{XK_BackSpace, 0}});
         },
         kAsIs},
        {"value-changed of Delete", XmNvalueChangedCallback,
         [](Box &b) {
             XmTextFieldClearSelection(b.field, Now());
             Type(b, {{XK_Delete, 0}});
         },
         kAsIs},
        {"value-changed of clear-selection", XmNvalueChangedCallback,
         [](Box &b) { CallAction(b, "clear-selection"); }, kBoth},
        {"modify-verify of a paste of another program's PRIMARY", XmNmodifyVerifyCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "PRIMARY", "copy-primary"); }, kAsIs},
        {"value-changed of a paste of another program's PRIMARY", XmNvalueChangedCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "PRIMARY", "copy-primary"); }, kAsIs},
        {"modify-verify of a paste of another program's clipboard", XmNmodifyVerifyCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "CLIPBOARD", "paste-clipboard"); }, kAsIs},
        {"value-changed of a paste of another program's clipboard", XmNvalueChangedCallback,
         [](Box &b) { PasteFromAnotherProgram(b, "CLIPBOARD", "paste-clipboard"); }, kAsIs},
        {"value-changed of delete-next-word", XmNvalueChangedCallback,
         [](Box &b) {
             XmTextFieldClearSelection(b.field, Now());
             XmTextFieldSetInsertionPosition(b.field, 0);
             CallAction(b, "delete-next-word");
         },
         kBoth},
    });
}

TEST(TextFieldCallOuts, EachMotionSelectionAndFocusCallbackMayDestroyOrChangeTheField) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    RunTable({
        {"motion-verify in XmTextFieldSetInsertionPosition", XmNmotionVerifyCallback,
         [](Box &b) { XmTextFieldSetInsertionPosition(b.field, 5); }, kBoth},
        {"motion-verify in XmTextFieldSetSelection", XmNmotionVerifyCallback,
         [](Box &b) { XmTextFieldSetSelection(b.field, 0, 5, Now()); }, kBoth},
        {"motion-verify in XmTextFieldInsert at the cursor", XmNmotionVerifyCallback,
         [](Box &b) {
             XmTextFieldClearSelection(b.field, Now());
             XmTextFieldInsert(b.field, XmTextFieldGetInsertionPosition(b.field), const_cast<char *>("ab"));
         },
         kBoth},
        {"motion-verify of a typed arrow", XmNmotionVerifyCallback, [](Box &b) { Type(b, {{XK_Left, 0}}); },
         kAsIs},
        {"motion-verify of a shifted arrow", XmNmotionVerifyCallback,
         [](Box &b) { Type(b, {{XK_Right, ShiftMask}}); }, kAsIs},
        {"motion-verify of end-of-line", XmNmotionVerifyCallback, [](Box &b) { CallAction(b, "end-of-line"); },
         kBoth},
        {"motion-verify in set-values of the cursor", XmNmotionVerifyCallback,
         [](Box &b) { XtVaSetValues(b.field, XmNcursorPosition, XmTextPosition(5), nullptr); }, kInside},
        {"motion-verify in set-values of a value and the cursor", XmNmotionVerifyCallback,
         [](Box &b) {
             XtVaSetValues(b.field, XmNvalue, "a longer value", XmNcursorPosition, XmTextPosition(9), nullptr);
         },
         kInside},
        {"motion-verify of a typed key", XmNmotionVerifyCallback, [](Box &b) { Type(b, {{XK_z, 0}}); },
         kAsIs},
        {"gain-primary in XmTextFieldSetSelection", XmNgainPrimaryCallback,
         [](Box &b) {
             XmTextFieldClearSelection(b.field, Now());
             XtDisownSelection(b.field, XA_PRIMARY, Now());
             XmTextFieldSetSelection(b.field, 0, 3, Now());
         },
         kBoth},
        {"lose-primary when another field selects", XmNlosePrimaryCallback,
         [](Box &) {
             Box other("other", "other field");
             XmTextFieldSetSelection(other.field, 0, 3, Now());
             zvtest::ProcessPending();
         },
         kBoth},
        {"activate of Return", XmNactivateCallback, [](Box &b) { Type(b, {{XK_Return, 0}}); }, kAsIs},
        {"activate called by a program", XmNactivateCallback, [](Box &b) { CallAction(b, "activate"); },
         kBoth},
        {"focus of a focus-in", XmNfocusCallback,
         [](Box &b) {
             SendFocus(b, FocusOut);
             SendFocus(b, FocusIn);
         },
         kAsIs},
        {"losing-focus of a focus-out", XmNlosingFocusCallback, [](Box &b) { SendFocus(b, FocusOut); },
         kAsIs},
        {"losing-focus of a traversal", XmNlosingFocusCallback,
         [](Box &b) { CallAction(b, "next-tab-group"); }, kBoth},
    });
}

// The field hands Return and the cancel key to its parent, which presses
// its default or cancel button, and a traversal gives the focus to the next
// field.  The buttons and the next field's focus run inside a dispatch
// only, as every key arrives: the toolkit's form reads itself and its
// button again after the button's callbacks, and the toolkit sends the
// focus events of a traversal straight to the widgets and reads them after
// their callbacks; a destroy outside any dispatch frees them at once (the
// toolkit's own field reads them there alike).
TEST(TextFieldCallOuts, TheParentsButtonsAndTheNextFieldMayDestroyOrChangeTheField) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    RunTable({
        {"the default button of Return", XmNactivateCallback, [](Box &b) { Type(b, {{XK_Return, 0}}); }, kAsIs,
         &Box::button},
        {"the default button of the activate key", XmNactivateCallback,
         [](Box &b) { CallAction(b, "activate"); }, kInside, &Box::button},
        {"the cancel button of the cancel key", XmNactivateCallback,
         [](Box &b) {
             XmTextFieldClearSelection(b.field, Now());
             CallAction(b, "process-cancel");
         },
         kInside, &Box::button},
        {"losing-focus of a traversal in a form", XmNlosingFocusCallback,
         [](Box &b) { CallAction(b, "next-tab-group"); }, kBoth},
        {"focus of the field a traversal reaches", XmNfocusCallback,
         [](Box &b) { CallAction(b, "next-tab-group"); }, kInside, &Box::other},
        {"focus of the field Tab reaches", XmNfocusCallback, [](Box &b) { Type(b, {{XK_Tab, 0}}); }, kAsIs,
         &Box::other},
    }, true);
}

// Taking PRIMARY runs the previous owner's lose-primary callbacks at once
// when it lives in this process; they may destroy the field taking it.
TEST(TextFieldCallOuts, AnotherWidgetLosingPrimaryMayDestroyTheField) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    struct Take {
        const char *name;
        std::function<void(Box &)> take;
    };
    const std::vector<Take> takes = {
        {"XmTextFieldSetSelection", [](Box &b) { XmTextFieldSetSelection(b.field, 0, 3, Now()); }},
        {"select-all", [](Box &b) { CallAction(b, "select-all"); }},
    };
    for (const Take &take : takes) {
        for (bool in_dispatch : {false, true}) {
            SCOPED_TRACE(std::string(take.name) + (in_dispatch ? " inside a dispatch" : ""));
            Box owner("owner", "owner text");
            XmTextFieldSetSelection(owner.field, 0, 5, Now());
            zvtest::ProcessPending();
            auto *taker = new Box("taker", "taker text");
            Hook hook{taker, kDestroy};
            XtAddCallback(owner.field, XmNlosePrimaryCallback, Act, &hook);
            if (in_dispatch)
                DuringDispatch(*taker, take.take);
            else
                take.take(*taker);
            zvtest::ProcessPending();
            EXPECT_TRUE(hook.done);
            EXPECT_TRUE(taker->destroyed);
            delete taker;
            XtRemoveCallback(owner.field, XmNlosePrimaryCallback, Act, &hook);
        }
    }
}

}  // namespace
