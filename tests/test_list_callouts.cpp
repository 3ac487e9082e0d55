// Calls out of the list: every callback list it calls (the four selection
// lists, the default action, and the parent's activation a default button
// answers) may destroy the list or change its items, and the list must
// carry on with valid indexes or leave without touching the freed list.
// A table runs each call-out with each change, from a program outside any
// event dispatch (a destroyed list is freed before XtDestroyWidget
// returns) and from inside a dispatch (freed when it ends); the sanitizer
// build turns any read of a freed list into a failure, and the other
// builds fill freed memory so that such a read fails every time instead of
// once in many runs under load.
#include <gtest/gtest.h>
#include "xfixture.h"
#include "during_dispatch.h"

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <malloc.h>

#include <functional>
#include <string>
#include <vector>

#include "list_view.h"

namespace {

using zvtest::ProcessPending;
using zvtest::Strings;

// A list of eight items in a form whose default and cancel button answers
// the list's activation and cancel; a callback may destroy all of it.
struct Box {
    Widget shell = nullptr, form = nullptr, list = nullptr, button = nullptr;
    bool destroyed = false;
    explicit Box(unsigned char policy) {
        zvtest::TopLevel();
        shell = XtAppCreateShell("callouts", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), nullptr, 0);
        form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
        button = XtVaCreateManagedWidget("ok", xmPushButtonWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                         nullptr);
        XtVaSetValues(form, XmNdefaultButton, button, XmNcancelButton, button, nullptr);
        Strings items(zvtest::Numbered(8));
        XmFontList fonts = zvtest::FontList("fixed");
        list = XtVaCreateManagedWidget("list", xmListWidgetClass, form, XmNitems, items.data(), XmNitemCount,
                                       items.size(), XmNvisibleItemCount, 4, XmNselectionPolicy, policy,
                                       XmNfontList, fonts, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                       button, nullptr);
        XmFontListFree(fonts);
        XtAddCallback(list, XmNdestroyCallback, Gone, this);
        XtRealizeWidget(shell);
        ProcessPending();
    }
    ~Box() {
        if (!destroyed) XtDestroyWidget(shell);
        ProcessPending();
    }
    static void Gone(Widget, XtPointer closure, XtPointer) { static_cast<Box *>(closure)->destroyed = true; }
};

// What a callback does, once.
enum Deed { kDestroy, kDeleteAll, kNewItems };
const char *DeedName(Deed d) {
    return d == kDestroy ? "destroys the list" : d == kDeleteAll ? "deletes every item" : "sets new items";
}

struct Hook {
    Box *box;
    Deed deed;
    bool done = false;
};

void Act(Widget, XtPointer closure, XtPointer) {
    Hook *h = static_cast<Hook *>(closure);
    if (h->done) return;
    h->done = true;
    switch (h->deed) {
    case kDestroy: XtDestroyWidget(h->box->shell); break;
    case kDeleteAll: XmListDeleteAllItems(h->box->list); break;
    case kNewItems: {
        Strings s({"x", "y"});
        XtVaSetValues(h->box->list, XmNitems, s.data(), XmNitemCount, 2, nullptr);
        break;
    }
    }
}

// Runs `fn` while an event of the box's shell is being dispatched.
void DuringDispatch(Box &b, const std::function<void(Box &)> &fn) {
    zvtest::DuringDispatch(b.shell, b.destroyed, [&] { fn(b); });
}

Time NextTime() {
    static Time t = 900000;
    return t += 1000;
}

// Runs the list's action `name` with a key event of the list.
void CallAction(Box &b, const char *name) {
    XKeyEvent k = zvtest::KeyEvent(XtDisplay(b.list), XtWindow(b.list), XK_F12, 0, KeyPress);
    k.time = NextTime();
    XtCallActionProc(b.list, const_cast<char *>(name), reinterpret_cast<XEvent *>(&k), nullptr, 0);
}

// Gives the list the focus flag its keyboard actions need.
void Focus(Box &b) {
    XEvent e = {};
    e.xfocus.type = FocusIn;
    e.xfocus.display = XtDisplay(b.list);
    e.xfocus.window = XtWindow(b.list);
    e.xfocus.send_event = True;
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyAncestor;
    XtDispatchEvent(&e);
}

void Click(Box &b, int pos, unsigned state = 0, Time t = NextTime()) {
    zvtest::SendButton(b.list, ButtonPress, zvtest::RowMiddle(b.list, pos), state, t);
    if (!b.destroyed)
        zvtest::SendButton(b.list, ButtonRelease, zvtest::RowMiddle(b.list, pos), state | Button1Mask, t + 1);
}

// Where a trigger runs: as it stands (pointer events are dispatched), and
// inside a dispatch as from a callback of a user's event.  Pointer events
// never run inside another dispatch here: a shell destroyed by a nested
// dispatch is freed when that one ends, under the outer one's feet.
enum Ways { kAsIs = 1, kInside = 2, kBoth = 3 };

// A call-out: the selection policy, the callback list the hook joins (on
// the default button when null), and what sets it off.
struct CallOut {
    const char *name;
    unsigned char policy;
    const char *list;
    std::function<void(Box &)> trigger;
    Ways ways;
};

void RunTable(const std::vector<CallOut> &callouts) {
    for (const CallOut &c : callouts) {
        for (bool in_dispatch : {false, true}) {
            if (!(c.ways & (in_dispatch ? kInside : kAsIs))) continue;
            for (Deed deed : {kDestroy, kDeleteAll, kNewItems}) {
                SCOPED_TRACE(std::string(c.name) + (in_dispatch ? " inside a dispatch" : "") + ": the callback " +
                             DeedName(deed));
                Box box(c.policy);
                Focus(box);
                XmListSetKbdItemPos(box.list, 3);
                Hook hook{&box, deed};
                Widget owner = c.list ? box.list : box.button;
                const char *list = c.list ? c.list : XmNactivateCallback;
                XtAddCallback(owner, const_cast<char *>(list), Act, &hook);
                if (in_dispatch)
                    DuringDispatch(box, c.trigger);
                else
                    c.trigger(box);
                ProcessPending();
                EXPECT_TRUE(hook.done) << "the call-out never came";
                if (deed == kDestroy) {
                    EXPECT_TRUE(box.destroyed);
                    continue;
                }
                ASSERT_FALSE(box.destroyed);
                XtRemoveCallback(owner, const_cast<char *>(list), Act, &hook);
                XmListPart &l = zvlist::L(box.list);
                EXPECT_EQ(l.elementCount, l.itemCount);
                EXPECT_EQ(l.itemCount, deed == kDeleteAll ? 0 : 2);
                if (l.itemCount > 0) {
                    for (int index : {l.lastTouchedItem, l.currentKbdItem, l.topPosition, l.startItem, l.endItem}) {
                        EXPECT_LE(0, index);
                        EXPECT_LT(index, l.itemCount);
                    }
                }
                int *positions = nullptr, selected = 0;
                if (XmListGetSelectedPos(box.list, &positions, &selected)) {
                    for (int k = 0; k < selected; ++k) {
                        EXPECT_LE(1, positions[k]);
                        EXPECT_LE(positions[k], l.itemCount);
                    }
                    XtFree(reinterpret_cast<char *>(positions));
                }
                // The list still takes items and selects them.
                XmString s = XmStringCreateLocalized(const_cast<char *>("after"));
                XmListAddItem(box.list, s, 0);
                XmStringFree(s);
                XmListSelectPos(box.list, 0, False);
                EXPECT_TRUE(XmListPosSelected(box.list, 0));
            }
        }
    }
}

TEST(ListCallOuts, EachCallbackMayDestroyTheListOrChangeItsItems) {
    ZV_REQUIRE_X();
    mallopt(M_PERTURB, 0xa5);
    RunTable({
        {"browse selection of a click", XmBROWSE_SELECT, XmNbrowseSelectionCallback,
         [](Box &b) { Click(b, 2); }, kAsIs},
        {"browse selection of XmListSelectPos", XmBROWSE_SELECT, XmNbrowseSelectionCallback,
         [](Box &b) { XmListSelectPos(b.list, 5, True); }, kBoth},
        {"browse selection of the next item key", XmBROWSE_SELECT, XmNbrowseSelectionCallback,
         [](Box &b) { CallAction(b, "ListNextItem"); }, kBoth},
        {"single selection of a click", XmSINGLE_SELECT, XmNsingleSelectionCallback,
         [](Box &b) { Click(b, 2); }, kAsIs},
        {"multiple selection of the select key", XmMULTIPLE_SELECT, XmNmultipleSelectionCallback,
         [](Box &b) {
             CallAction(b, "ListKbdBeginSelect");
             if (!b.destroyed) CallAction(b, "ListKbdEndSelect");
         },
         kBoth},
        {"extended selection of a shifted click", XmEXTENDED_SELECT, XmNextendedSelectionCallback,
         [](Box &b) { Click(b, 3, ShiftMask); }, kAsIs},
        {"extended selection of the extend key", XmEXTENDED_SELECT, XmNextendedSelectionCallback,
         [](Box &b) { CallAction(b, "ListExtendNextItem"); }, kBoth},
        {"extended selection of select-all", XmEXTENDED_SELECT, XmNextendedSelectionCallback,
         [](Box &b) { CallAction(b, "ListKbdSelectAll"); }, kBoth},
        {"extended selection of add mode", XmEXTENDED_SELECT, XmNextendedSelectionCallback,
         [](Box &b) { XmListSetAddMode(b.list, False); }, kBoth},
        {"default action of a double click", XmBROWSE_SELECT, XmNdefaultActionCallback,
         [](Box &b) {
             const Time t = NextTime();
             Click(b, 2, 0, t);
             if (!b.destroyed) Click(b, 2, 0, t + 2);
         },
         kAsIs},
        {"default action of the activate key", XmBROWSE_SELECT, XmNdefaultActionCallback,
         [](Box &b) { CallAction(b, "ListKbdActivate"); }, kBoth},
        // Inside a dispatch only, as every key arrives: the toolkit's form
        // reads its default button after the button's callbacks, and a
        // destroy outside any dispatch frees both at once (the toolkit's
        // own list there fails alike).
        {"the default button of the activate key", XmBROWSE_SELECT, nullptr,
         [](Box &b) { CallAction(b, "ListKbdActivate"); }, kInside},
        {"the cancel button of the cancel key", XmBROWSE_SELECT, nullptr,
         [](Box &b) { CallAction(b, "ListKbdCancel"); }, kInside},
    });
}

}  // namespace
