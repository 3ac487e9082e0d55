// Selection by pointer and keyboard events through the list's real
// translation table, with explicit times: the four policies, double click,
// shift ranges, control toggles, add mode, drag and auto-scroll, cancel,
// select-all and deselect-all, keyboard navigation; the callbacks' data.
#include "list_view.h"

#include <Xm/Display.h>

using namespace zvtest;

namespace {
int drag_starts = 0;
}  // namespace

// The program's drag start: counted and refused.
extern "C" Widget XmDragStart(Widget, XEvent *, ArgList, Cardinal) {
    ++drag_starts;
    return nullptr;
}

namespace {

using Positions = std::vector<int>;

// Times far enough apart that no two clicks make a double click.
Time Later() {
    static Time t = 100000;
    t += 10000;
    return t;
}

// The display's button-1 transfer setting for the lists made meanwhile.
class Btn1Transfer {
  public:
    explicit Btn1Transfer(unsigned char value) : display_((TopLevel(), XmGetXmDisplay(XDisplay()))) {
        XtVaGetValues(display_, XmNenableBtn1Transfer, &old_, nullptr);
        XtVaSetValues(display_, XmNenableBtn1Transfer, value, nullptr);
    }
    ~Btn1Transfer() { XtVaSetValues(display_, XmNenableBtn1Transfer, old_, nullptr); }

  private:
    Widget display_;
    unsigned char old_ = 0;
};

ListOptions Opts(unsigned char policy, int items = 8, int visible = 8) {
    ListOptions o;
    o.policy = policy;
    o.items = items;
    o.visible = visible;
    return o;
}

TEST(ListSelect, BrowseClickAndDoubleClick) {
    ZV_REQUIRE_X();
    ListView v(Opts(XmBROWSE_SELECT));
    Recorder rec(v.w());
    v.Click(2, Later());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].reason, XmCR_BROWSE_SELECT);
    EXPECT_EQ(rec.calls[0].item_position, 2);
    EXPECT_EQ(rec.calls[0].item, "item1");
    EXPECT_EQ(rec.calls[0].count, 1);
    EXPECT_TRUE(rec.calls[0].selected.empty());
    EXPECT_TRUE(rec.calls[0].has_event);

    // Two clicks within the interval: the second press changes nothing,
    // its release is the default action.
    rec.calls.clear();
    const Time t = Later();
    v.Click(3, t);
    v.Click(3, t + 50);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].reason, XmCR_BROWSE_SELECT);
    EXPECT_EQ(rec.calls[1].reason, XmCR_DEFAULT_ACTION);
    EXPECT_EQ(rec.calls[1].count, 1);
    EXPECT_EQ(rec.calls[1].positions, Positions{3});
    EXPECT_EQ(rec.calls[1].selected, std::vector<std::string>{"item2"});
    // A third click after the interval is a plain click again.
    v.Click(3, t + 50 + v.part().clickInterval + 10);
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[2].reason, XmCR_BROWSE_SELECT);

    // Dragging follows the pointer; the release reports where it ended.
    rec.calls.clear();
    const Time d = Later();
    v.Button(ButtonPress, 1, 0, d);
    v.Motion(v.RowY(2), d + 10);
    v.Motion(v.RowY(4), d + 20);
    EXPECT_TRUE(v.part().elements[3]->selected);
    EXPECT_FALSE(v.part().elements[0]->selected);
    v.Button(ButtonRelease, 4, Button1Mask, d + 30);
    EXPECT_EQ(v.Selected(), Positions{4});
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].item_position, 4);
}

TEST(ListSelect, ExtendedShiftAndControl) {
    ZV_REQUIRE_X();
    ListView v(Opts(XmEXTENDED_SELECT));
    Recorder rec(v.w());
    v.Click(3, Later());
    v.Click(6, Later(), ShiftMask);
    EXPECT_EQ(v.Selected(), (Positions{3, 4, 5, 6}));
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[1].reason, XmCR_EXTENDED_SELECT);
    EXPECT_EQ(rec.calls[1].selection_type, XmMODIFICATION);
    EXPECT_EQ(rec.calls[1].positions, (Positions{3, 4, 5, 6}));
    EXPECT_EQ(rec.calls[1].selected, (std::vector<std::string>{"item2", "item3", "item4", "item5"}));
    // Above the anchor: the rows below it are dropped, not restored.
    v.Click(1, Later(), ShiftMask);
    EXPECT_EQ(v.Selected(), (Positions{1, 2, 3}));

    rec.calls.clear();
    v.Click(2, Later());
    EXPECT_EQ(rec.calls.back().selection_type, XmINITIAL);
    v.Click(4, Later(), ControlMask);
    EXPECT_EQ(v.Selected(), (Positions{2, 4}));
    EXPECT_EQ(rec.calls.back().selection_type, XmADDITION);
    v.Click(2, Later(), ControlMask);
    EXPECT_EQ(v.Selected(), Positions{4});

    // A drag extends from the press; moving back up shrinks the range.
    const Time d = Later();
    v.Button(ButtonPress, 2, 0, d);
    v.Motion(v.RowY(5), d + 10);
    v.Motion(v.RowY(3), d + 20);
    v.Button(ButtonRelease, 3, Button1Mask, d + 30);
    EXPECT_EQ(v.Selected(), (Positions{2, 3}));
}

TEST(ListSelect, MultipleAndSingle) {
    ZV_REQUIRE_X();
    {
        ListView v(Opts(XmMULTIPLE_SELECT));
        Recorder rec(v.w());
        v.Click(1, Later());
        v.Click(3, Later());
        v.Click(1, Later());
        EXPECT_EQ(v.Selected(), Positions{3});
        ASSERT_EQ(rec.calls.size(), 3u);
        for (const CallRecord &c : rec.calls) EXPECT_EQ(c.reason, XmCR_MULTIPLE_SELECT);
        EXPECT_EQ(rec.calls[1].positions, (Positions{1, 3}));
        EXPECT_EQ(rec.calls[2].positions, Positions{3});
        EXPECT_EQ(rec.calls[2].selected, std::vector<std::string>{"item2"});
    }
    {
        ListView v(Opts(XmSINGLE_SELECT));
        Recorder rec(v.w());
        v.Click(2, Later());
        EXPECT_EQ(v.Selected(), Positions{2});
        v.Click(2, Later());  // always in add mode: a click toggles
        EXPECT_TRUE(v.Selected().empty());
        v.Click(5, Later());
        v.Click(3, Later());
        EXPECT_EQ(v.Selected(), Positions{3});
        ASSERT_EQ(rec.calls.size(), 4u);
        EXPECT_EQ(rec.calls[3].reason, XmCR_SINGLE_SELECT);
        EXPECT_EQ(rec.calls[3].count, 1);
        EXPECT_TRUE(rec.calls[3].selected.empty());
    }
}

TEST(ListSelect, CancelDuringADragRestores) {
    ZV_REQUIRE_X();
    ListView v(Opts(XmEXTENDED_SELECT));
    v.Focus();
    v.Click(2, Later());
    const int start = v.part().startItem, end = v.part().endItem;
    const Time d = Later();
    v.Button(ButtonPress, 4, 0, d);
    v.Motion(v.RowY(7), d + 10);
    EXPECT_TRUE(v.part().elements[6]->selected);
    v.Key(XK_Escape);
    EXPECT_FALSE(v.part().elements[6]->selected);
    EXPECT_FALSE(v.part().elements[3]->selected);
    EXPECT_TRUE(v.part().elements[1]->selected);
    EXPECT_EQ(v.part().startItem, start);
    EXPECT_EQ(v.part().endItem, end);
    EXPECT_EQ(v.part().pressState, 0);
}

TEST(ListSelect, KeyboardNavigationAndSelection) {
    ZV_REQUIRE_X();
    {
        SCOPED_TRACE("browse: Down moves and selects");
        ListView v(Opts(XmBROWSE_SELECT));
        v.Focus();
        ASSERT_TRUE(v.part().hasFocus);
        Recorder rec(v.w());
        v.Key(XK_Down);
        EXPECT_EQ(XmListGetKbdItemPos(v.w()), 2);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].reason, XmCR_BROWSE_SELECT);
        EXPECT_EQ(rec.calls[0].item_position, 2);
        v.Key(XK_Return);
        ASSERT_EQ(rec.calls.size(), 2u);
        EXPECT_EQ(rec.calls[1].reason, XmCR_DEFAULT_ACTION);
        EXPECT_EQ(rec.calls[1].positions, Positions{2});
    }
    {
        SCOPED_TRACE("extended: shift extends, select all, deselect all");
        ListView v(Opts(XmEXTENDED_SELECT));
        v.Focus();
        v.Click(1, Later());
        v.Key(XK_Down, ShiftMask);
        v.Key(XK_Down, ShiftMask);
        EXPECT_EQ(v.Selected(), (Positions{1, 2, 3}));
        Recorder rec(v.w());
        v.Key(XK_slash, ControlMask);
        EXPECT_EQ(v.Selected().size(), 8u);
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].count, 8);
        // Deselect all keeps the keyboard item (explicit focus, no add mode).
        EXPECT_EQ(XmListGetKbdItemPos(v.w()), 3);
        v.Key(XK_backslash, ControlMask);
        EXPECT_EQ(v.Selected(), Positions{3});
    }
    {
        SCOPED_TRACE("extended add mode: moves do not select, space toggles");
        ListView v(Opts(XmEXTENDED_SELECT));
        v.Focus();
        v.Click(2, Later());
        // Entering add mode drops a lone selected keyboard item.
        XtCallActionProc(v.w(), "ListAddMode", nullptr, nullptr, 0);
        EXPECT_TRUE(v.part().addMode);
        EXPECT_TRUE(v.Selected().empty());
        v.Key(XK_Down);
        v.Key(XK_Down);
        EXPECT_TRUE(v.Selected().empty());
        v.Key(XK_space);
        EXPECT_EQ(v.Selected(), Positions{4});
        v.Key(XK_Up);
        v.Key(XK_Up);
        v.Key(XK_space);
        EXPECT_EQ(v.Selected(), (Positions{2, 4}));
        v.Key(XK_space);
        EXPECT_EQ(v.Selected(), Positions{4});
    }
    {
        SCOPED_TRACE("no scrolled window: the keyboard stays among the visible rows");
        ListOptions o = Opts(XmBROWSE_SELECT, 10, 3);
        o.scrolled = false;
        ListView v(o);
        v.Focus();
        XmListSetKbdItemPos(v.w(), 3);
        v.Key(XK_Down);
        EXPECT_EQ(XmListGetKbdItemPos(v.w()), 3);
    }
    {
        SCOPED_TRACE("pages and the ends");
        ListView v(Opts(XmBROWSE_SELECT, 50, 10));
        v.Focus();
        v.Key(XK_Next);
        EXPECT_EQ(v.Top(), 10);
        EXPECT_EQ(XmListGetKbdItemPos(v.w()), 10);
        v.Key(XK_Prior);
        EXPECT_EQ(v.Top(), 1);
        Recorder rec(v.w());
        v.Key(XK_End, ControlMask);
        EXPECT_EQ(v.Top(), 41);
        EXPECT_EQ(v.Selected(), Positions{50});
        v.Key(XK_Home, ControlMask);
        EXPECT_EQ(v.Top(), 1);
        EXPECT_EQ(v.Selected(), Positions{1});
        ASSERT_FALSE(rec.calls.empty());
        EXPECT_EQ(rec.calls.back().reason, XmCR_BROWSE_SELECT);
        EXPECT_EQ(rec.calls.back().item_position, 1);
    }
    {
        SCOPED_TRACE("scroll the keyboard item to a fraction of the rows");
        ListView v(Opts(XmBROWSE_SELECT, 50, 10));
        XmListSetKbdItemPos(v.w(), 20);
        const struct {
            const char *param;
            int top;
        } rows[] = {{"50", 15}, {"100", 11}, {"-50", 20}, {"x", 20}, {"1000", 11}};
        for (const auto &r : rows) {
            String p = const_cast<char *>(r.param);
            XtCallActionProc(v.w(), "ListScrollCursorVertically", nullptr, &p, 1);
            EXPECT_EQ(v.Top(), r.top) << r.param;
        }
    }
    {
        SCOPED_TRACE("extend to the end with a short list");
        ListView v(Opts(XmEXTENDED_SELECT, 3, 8));
        v.Focus();
        v.Click(1, Later());
        Recorder rec(v.w());
        v.Key(XK_End, ShiftMask | ControlMask);
        EXPECT_EQ(v.Top(), 1);
        EXPECT_EQ(XmListGetKbdItemPos(v.w()), 3);
        EXPECT_EQ(v.Selected(), (Positions{1, 2, 3}));
        EXPECT_EQ(rec.calls.size(), 1u);
    }
}

// Dragging out below scrolls one row per tick; moving back in stops it.
TEST(ListSelect, AutoScrollWhileDraggingOut) {
    ZV_REQUIRE_X();
    ListView v(Opts(XmEXTENDED_SELECT, 50, 5));
    Recorder rec(v.w());
    const Time d = Later();
    v.Button(ButtonPress, 1, 0, d);
    v.Motion(v.w()->core.height + 20, d + 10);
    EXPECT_NE(v.part().scrollTimer, 0u);
    // Run the toolkit until three ticks have scrolled (each tick is one
    // row); a bound on the number of waits keeps a broken timer finite.
    for (int waits = 0; waits < 200 && v.Top() < 4; ++waits)
        XtAppProcessEvent(App(), XtIMTimer | XtIMXEvent);
    EXPECT_EQ(v.Top(), 4);
    v.Motion(20, d + 20);  // back inside, on the second visible row
    EXPECT_EQ(v.part().scrollTimer, 0u);
    EXPECT_EQ(v.Top(), 4);
    v.Button(ButtonRelease, 20, Button1Mask, d + 30, true);
    ASSERT_FALSE(rec.calls.empty());
    const CallRecord &last = rec.calls.back();
    EXPECT_EQ(last.reason, XmCR_EXTENDED_SELECT);
    EXPECT_EQ(last.positions.front(), 1);
    EXPECT_EQ(last.positions.back(), last.item_position);
    EXPECT_EQ(static_cast<int>(last.positions.size()), last.item_position);
}

// The display's button-1 transfer setting binds the press dispatch: a
// press on an unselected item selects at once.
TEST(ListSelect, ButtonOneTransferBindings) {
    ZV_REQUIRE_X();
    Btn1Transfer transfer(1);
    {
        ListView v(Opts(XmEXTENDED_SELECT));
        v.Click(2, Later());
        EXPECT_EQ(v.Selected(), Positions{2});
        // Button 2 extends with the button-2 table.
        const Time t = Later();
        v.Button(ButtonPress, 5, 0, t, false, 10, 2);
        v.Button(ButtonRelease, 5, Button2Mask, t + 1, false, 10, 2);
        EXPECT_EQ(v.Selected(), (Positions{2, 3, 4, 5}));
    }
}

// Each press takes its kind from its own modifiers: a shifted or controlled
// press below the last item leaves nothing behind for the next press.
TEST(ListSelect, EachPressTakesItsOwnModifiers) {
    ZV_REQUIRE_X();
    ListView v(Opts(XmEXTENDED_SELECT, 4, 8));
    Recorder rec(v.w());
    const int below = v.RowY(4) + 30;
    Time t = Later();
    v.Button(ButtonPress, below, ShiftMask, t, true);
    v.Button(ButtonRelease, below, ShiftMask | Button1Mask, t + 1, true);
    v.Click(2, Later(), ControlMask);
    EXPECT_EQ(v.Selected(), Positions{2});
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.back().selection_type, XmADDITION);
    EXPECT_EQ(rec.calls.back().count, 1);
    EXPECT_EQ(rec.calls.back().positions, Positions{2});

    t = Later();
    v.Button(ButtonPress, below, ControlMask, t, true);
    v.Button(ButtonRelease, below, ControlMask | Button1Mask, t + 1, true);
    v.Click(3, Later());
    EXPECT_EQ(v.Selected(), Positions{3});
    EXPECT_EQ(rec.calls.back().selection_type, XmINITIAL);
    v.Click(1, Later());
    EXPECT_EQ(v.Selected(), Positions{1});
}

// What the toolkit's list reports: a browse drag with automatic selection
// reports each item entered once; selections made by a keyboard move or by
// a drag carry no event, as the toolkit passes none.
TEST(ListSelect, ReportsOfDragsAndKeyboardMoves) {
    ZV_REQUIRE_X();
    {
        SCOPED_TRACE("browse drag with automatic selection");
        ListOptions o = Opts(XmBROWSE_SELECT, 6, 6);
        o.extra = {A(XmNautomaticSelection, True)};
        ListView v(o);
        Recorder rec(v.w());
        const Time d = Later();
        v.Button(ButtonPress, 1, 0, d);
        v.Motion(v.RowY(1) + 1, d + 10);
        v.Motion(v.RowY(2), d + 20);
        v.Motion(v.RowY(2) + 1, d + 30);
        v.Motion(v.RowY(3), d + 40);
        v.Button(ButtonRelease, 3, Button1Mask, d + 50);
        std::vector<int> reported;
        for (const CallRecord &c : rec.calls) {
            EXPECT_EQ(c.reason, XmCR_BROWSE_SELECT);
            EXPECT_FALSE(c.has_event);
            reported.push_back(c.item_position);
        }
        EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
    }
    for (unsigned char policy : {XmBROWSE_SELECT, XmEXTENDED_SELECT}) {
        for (bool automatic : {false, true}) {
            SCOPED_TRACE(std::string("keyboard moves, policy ") + std::to_string(policy) +
                         (automatic ? ", automatic selection" : ""));
            ListOptions o = Opts(policy, 6, 6);
            o.extra = {A(XmNautomaticSelection, automatic)};
            ListView v(o);
            v.Focus();
            Recorder rec(v.w());
            v.Key(XK_Down);
            if (policy == XmEXTENDED_SELECT) v.Key(XK_Down, ShiftMask);
            ASSERT_EQ(rec.calls.size(), policy == XmEXTENDED_SELECT ? 2u : 1u);
            for (const CallRecord &c : rec.calls) EXPECT_FALSE(c.has_event);
            EXPECT_EQ(rec.calls[0].item_position, 2);
        }
    }
}

// With the button-1 transfer bindings, a press on a selected item waits for
// the release or for a motion beyond the threshold: a real pointer's first
// small motions do not decide it.
TEST(ListSelect, ButtonOneDragAfterSmallFirstMotions) {
    ZV_REQUIRE_X();
    Btn1Transfer transfer(2);
    {
        ListView v(Opts(XmEXTENDED_SELECT));
        v.Click(3, Later());
        ASSERT_EQ(v.Selected(), Positions{3});
        struct Row {
            const char *name;
            std::vector<int> motions;  // x offsets from the press, then the release
            int drags;
        };
        for (const Row &r : std::vector<Row>{{"1 and 2 pixels, then 10", {1, 2, 10}, 1},
                                             {"2 pixels, then released", {2}, 0},
                                             {"10 pixels at once", {10}, 1}}) {
            SCOPED_TRACE(r.name);
            drag_starts = 0;
            const Time t = Later();
            const int y = v.RowY(3);
            // What the pointer does next is queued before the press is
            // dispatched, as a real pointer's events are.
            Display *dpy = XtDisplay(v.w());
            Time mt = t;
            for (int dx : r.motions) {
                XEvent m = PointerEvent(v.w(), MotionNotify, 10 + dx, y, Button1Mask, ++mt);
                XSendEvent(dpy, XtWindow(v.w()), False, NoEventMask, &m);
            }
            XEvent up = PointerEvent(v.w(), ButtonRelease, 10 + r.motions.back(), y, Button1Mask, ++mt, 1);
            XSendEvent(dpy, XtWindow(v.w()), False, NoEventMask, &up);
            XSync(dpy, False);
            v.Button(ButtonPress, 3, 0, t);
            ProcessPending();
            EXPECT_EQ(drag_starts, r.drags);
            EXPECT_EQ(v.Selected(), Positions{3});
        }
    }
}

}  // namespace
