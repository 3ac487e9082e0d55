// The list's public functions and resources: adding, deleting, replacing,
// selecting, positions and queries, in and out of range, with the list's
// own items as arguments; a 5,000-item list whose far rows map right; and
// callbacks that change or destroy the list while it reports a selection.
#include "list_view.h"

#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include <algorithm>
#include <functional>

using namespace zvtest;

namespace {

using Items = std::vector<std::string>;

// One public-function case on a fresh list of the given items.
struct Case {
    const char *name;
    Items start;
    // Called once with the list widget, after the list is built from start and before its items
    // are compared with expect.
    std::function<void(Widget)> act;
    Items expect;
    int warnings;  // "Invalid item(s) to delete." count
};

// Each case gets a list of its own, so the cases do not depend on their order. A case checks three
// things: the items left, the number of delete warnings, and that the element table still matches
// the item table.
TEST(ListPublic, ChangesToTheItems) {
    ZV_REQUIRE_X();
    const Items five = {"a", "b", "c", "d", "e"};
    const std::vector<Case> cases = {
        {"add at 0 appends", {"a", "b", "c"}, [](Widget w) { Strings s({"x"}); XmListAddItem(w, s.v[0], 0); },
         {"a", "b", "c", "x"}, 0},
        {"add one past the end appends", {"a", "b", "c"},
         [](Widget w) { Strings s({"y"}); XmListAddItem(w, s.v[0], 4); }, {"a", "b", "c", "y"}, 0},
        {"add far past the end appends", {"a"}, [](Widget w) { Strings s({"y"}); XmListAddItem(w, s.v[0], 99); },
         {"a", "y"}, 0},
        {"add at 1 goes first", {"a", "b"}, [](Widget w) { Strings s({"z"}); XmListAddItemUnselected(w, s.v[0], 1); },
         {"z", "a", "b"}, 0},
        {"add several in the middle", {"a", "b"},
         [](Widget w) { Strings s({"x", "y"}); XmListAddItems(w, s.data(), 2, 2); }, {"a", "x", "y", "b"}, 0},
        {"add a negative count does nothing", {"a"},
         [](Widget w) { Strings s({"x"}); XmListAddItems(w, s.data(), -3, 1); }, {"a"}, 0},
        {"add the list's own item", {"a", "b"},
         [](Widget w) { XmListAddItem(w, zvlist::L(w).items[0], 0); }, {"a", "b", "a"}, 0},
        {"add the list's own table", {"a", "b"},
         [](Widget w) { XmListAddItems(w, zvlist::L(w).items, 2, 1); }, {"a", "b", "a", "b"}, 0},
        {"delete pos 0 is the last", five, [](Widget w) { XmListDeletePos(w, 0); }, {"a", "b", "c", "d"}, 0},
        {"delete pos past the end warns", five, [](Widget w) { XmListDeletePos(w, 9); }, five, 1},
        {"delete a negative pos warns", five, [](Widget w) { XmListDeletePos(w, -3); }, five, 1},
        {"delete items pos cut at the end", five, [](Widget w) { XmListDeleteItemsPos(w, 10, 4); },
         {"a", "b", "c"}, 0},
        {"delete items pos out of range warns", five, [](Widget w) { XmListDeleteItemsPos(w, 1, 6); }, five, 1},
        {"delete items pos with count 0", five, [](Widget w) { XmListDeleteItemsPos(w, 0, 1); }, five, 0},
        {"delete an item", five, [](Widget w) { Strings s({"c"}); XmListDeleteItem(w, s.v[0]); },
         {"a", "b", "d", "e"}, 0},
        {"delete a missing item warns", five, [](Widget w) { Strings s({"q"}); XmListDeleteItem(w, s.v[0]); },
         five, 1},
        {"delete the list's own items", five, [](Widget w) { XmListDeleteItems(w, zvlist::L(w).items, 3); },
         {"d", "e"}, 0},
        {"delete every item by its own table", {"a", "b"},
         [](Widget w) { XmListDeleteItems(w, zvlist::L(w).items, 2); }, {}, 0},
        {"delete items with one missing", five,
         [](Widget w) { Strings s({"b", "q"}); XmListDeleteItems(w, s.data(), 2); }, {"a", "c", "d", "e"}, 1},
        {"delete positions with bad ones", {"item0", "item1", "item2", "item3"},
         [](Widget w) {
             // With four items, positions 0 and 5 name nothing here, although 0 means the last
             // item in XmListDeletePos. Each of them gives a warning, so two are expected, and is
             // overwritten with -1 in the caller's array. The valid 2 stays as it was, and item1
             // goes.
             int pos[] = {0, 2, 5};
             XmListDeletePositions(w, pos, 3);
             EXPECT_EQ(pos[0], -1);
             EXPECT_EQ(pos[1], 2);
             EXPECT_EQ(pos[2], -1);
         },
         {"item0", "item2", "item3"}, 2},
        {"delete positions given twice", five,
         [](Widget w) { int pos[] = {2, 2, 4}; XmListDeletePositions(w, pos, 3); }, {"a", "c", "e"}, 0},
        {"delete all", five, [](Widget w) { XmListDeleteAllItems(w); }, {}, 0},
        {"delete on an empty list", {}, [](Widget w) { XmListDeletePos(w, 1); }, {}, 0},
        {"replace every match", {"a", "b", "a", "c", "a"},
         [](Widget w) { Strings o({"a"}), n({"z"}); XmListReplaceItems(w, o.data(), 1, n.data()); },
         {"z", "b", "z", "c", "z"}, 0},
        {"replace with the list's own items", {"a", "b", "c"},
         [](Widget w) {
             // The pairs work one after the other on the whole list: a becomes b, giving b, b, c,
             // and then b becomes c, giving c, c, c. Old and new strings all come from the table
             // being changed, so they must stay usable while the items they belong to are
             // replaced.
             XmString *own = zvlist::L(w).items;
             XmString olds[] = {own[0], own[1]};
             XmString news[] = {own[1], own[2]};
             XmListReplaceItems(w, olds, 2, news);
         },
         {"c", "c", "c"}, 0},
        {"replace pos cut at the end", five,
         [](Widget w) { Strings n({"x", "y", "z"}); XmListReplaceItemsPos(w, n.data(), 3, 4); },
         {"a", "b", "c", "x", "y"}, 0},
        {"replace pos 0 does nothing", five,
         [](Widget w) { Strings n({"x"}); XmListReplaceItemsPosUnselected(w, n.data(), 1, 0); }, five, 0},
        {"replace pos by the list's own item", five,
         [](Widget w) { XmListReplaceItemsPos(w, zvlist::L(w).items + 4, 1, 5); }, five, 0},
        {"replace positions with a bad one", five,
         [](Widget w) { int pos[] = {1, 7}; Strings n({"x", "y"}); XmListReplacePositions(w, pos, n.data(), 2); },
         {"x", "b", "c", "d", "e"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListOptions o;
        o.texts = c.start;
        // A view left to its defaults has ten items, so an empty start also sets the item count to
        // 0.
        if (c.start.empty()) o.items = 0;
        ListView v(o);
        // The catcher is set up after the list is built and just before the action, whose warnings
        // are the ones to count.
        WarningCatcher warnings;
        c.act(v.w());
        EXPECT_EQ(v.Items(), c.expect);
        int seen = 0;
        // Only the delete message is counted; another warning would not change the result of a
        // case.
        for (const std::string &m : WarningCatcher::messages())
            if (m.find("Invalid item(s) to delete.") != std::string::npos) ++seen;
        EXPECT_EQ(seen, c.warnings);
        // The element table follows the item table.
        EXPECT_EQ(v.part().elementCount, v.part().itemCount);
        // Equal counts alone would not show a table that is out of order, so each element's name
        // is compared with the item at the same index.
        for (int i = 0; i < v.part().elementCount; ++i)
            EXPECT_TRUE(XmStringCompare(v.part().elements[i]->name, v.part().items[i]));
    }
}

TEST(ListPublic, SelectionAndQueries) {
    ZV_REQUIRE_X();
    {
        SCOPED_TRACE("browse select pos 0 with notify");
        ListOptions o;
        o.items = 5;
        ListView v(o);
        Recorder rec(v.w());
        // Position 0 stands for the last item, so in a list of five this selects position 5, whose
        // text is item4 because the names count from 0.
        XmListSelectPos(v.w(), 0, True);
        EXPECT_EQ(v.Selected(), std::vector<int>{5});
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].reason, XmCR_BROWSE_SELECT);
        EXPECT_EQ(rec.calls[0].item_position, 5);
        EXPECT_EQ(rec.calls[0].item, "item4");
        EXPECT_EQ(rec.calls[0].count, 1);
        // A browse callback reports its one item and a count of 1, but no selected items; the
        // extended callback is the one that lists them.
        EXPECT_TRUE(rec.calls[0].selected.empty());
        XmListSelectPos(v.w(), 6, True);  // out of range: nothing
        XmListSelectPos(v.w(), -1, True);
        EXPECT_EQ(rec.calls.size(), 1u);
        // Without notify the selection moves from 5 to 2 and the recorder still holds the one call
        // from before.
        XmListSelectPos(v.w(), 2, False);
        EXPECT_EQ(v.Selected(), std::vector<int>{2});
        EXPECT_EQ(rec.calls.size(), 1u);
        EXPECT_TRUE(XmListPosSelected(v.w(), 2));
        EXPECT_FALSE(XmListPosSelected(v.w(), 6));
        XmListDeselectPos(v.w(), 2);
        EXPECT_TRUE(v.Selected().empty());
        // Both variables start with values the query would not give. With nothing selected it must
        // return False and set the count to 0; the pointer is not looked at afterwards.
        int *pos = reinterpret_cast<int *>(0x1);
        int n = 7;
        EXPECT_FALSE(XmListGetSelectedPos(v.w(), &pos, &n));
        EXPECT_EQ(n, 0);
    }
    {
        SCOPED_TRACE("multiple: select toggles, select item by the list's own string");
        ListOptions o;
        o.items = 4;
        o.policy = XmMULTIPLE_SELECT;
        ListView v(o);
        // In the multiple policy selections add up: position 1 and then the third item give 1 and
        // 3. Selecting position 1 a second time takes it out again and leaves 3.
        XmListSelectPos(v.w(), 1, False);
        XmListSelectItem(v.w(), v.part().items[2], False);
        EXPECT_EQ(v.Selected(), (std::vector<int>{1, 3}));
        XmListSelectPos(v.w(), 1, False);
        EXPECT_EQ(v.Selected(), std::vector<int>{3});
        XmListSetAddMode(v.w(), False);  // refused for a multiple list
        EXPECT_TRUE(v.part().addMode);
        // The argument is the string in the list's own table, so the item has to be found by a
        // pointer into the data being worked on.
        XmListDeselectItem(v.w(), v.part().items[2]);
        EXPECT_TRUE(v.Selected().empty());
        XmListSelectPos(v.w(), 4, False);
        XmListDeselectAllItems(v.w());
        EXPECT_TRUE(v.Selected().empty());
        EXPECT_EQ(v.part().selectedItemCount, 0);
    }
    {
        SCOPED_TRACE("match, exists, positions");
        ListOptions o;
        o.texts = {"a", "b", "a", "c", "a"};
        ListView v(o);
        Strings a({"a", "q"});
        int *pos = nullptr, n = 0;
        // A match returns all positions, here 1, 3 and 5 for the three equal items, in an array
        // that the caller frees with XtFree. A failed match allocates nothing, which is why the
        // pointer is reset first and must still be null.
        ASSERT_TRUE(XmListGetMatchPos(v.w(), a.v[0], &pos, &n));
        EXPECT_EQ(std::vector<int>(pos, pos + n), (std::vector<int>{1, 3, 5}));
        XtFree(reinterpret_cast<char *>(pos));
        pos = nullptr;
        EXPECT_FALSE(XmListGetMatchPos(v.w(), a.v[1], &pos, &n));
        EXPECT_EQ(pos, nullptr);
        EXPECT_TRUE(XmListItemExists(v.w(), a.v[0]));
        EXPECT_FALSE(XmListItemExists(v.w(), a.v[1]));
        EXPECT_EQ(XmListItemPos(v.w(), v.part().items[3]), 4);
        // A null item and a y above the list both give 0, the answer for no position, since real
        // positions start at 1.
        EXPECT_EQ(XmListItemPos(v.w(), nullptr), 0);
        EXPECT_EQ(XmListYToPos(v.w(), -1), 0);
    }
    {
        SCOPED_TRACE("extended add mode with one selected keyboard item");
        ListOptions o;
        o.policy = XmEXTENDED_SELECT;
        ListView v(o);
        XmListSelectPos(v.w(), 1, False);
        // The recorder is attached after the first selection, so the single call it sees comes
        // from the change of add mode.
        Recorder rec(v.w());
        // Position 1 is both the keyboard item and the only one selected. Entering add mode then
        // deselects it and reports that through the extended callback; leaving add mode with
        // nothing selected selects it again.
        XmListSetAddMode(v.w(), True);
        EXPECT_TRUE(v.Selected().empty());
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].reason, XmCR_EXTENDED_SELECT);
        XmListSetAddMode(v.w(), False);  // nothing selected: the keyboard item is
        EXPECT_EQ(v.Selected(), std::vector<int>{1});
    }
}

// Selecting by position without callbacks takes a shorter way outside the
// multiple policy; it must leave the list exactly as the way with
// callbacks does: one item selected, the state before the gesture
// committed everywhere, the selected list, the anchors and the rows.
TEST(ListPublic, SelectPosWithoutCallbacksLeavesWhatTheCallbackWayLeaves) {
    ZV_REQUIRE_X();
    for (unsigned char policy : {XmSINGLE_SELECT, XmBROWSE_SELECT, XmEXTENDED_SELECT}) {
        SCOPED_TRACE(static_cast<int>(policy));
        // Everything a selection leaves behind, copied out as plain values because each list is
        // gone before the two are compared. Index 0 holds the way without callbacks and index 1
        // the way with them.
        struct State {
            std::vector<int> selected;
            std::vector<std::string> selected_items;
            std::vector<bool> last_selected, drawn_as_selected;
            int start, end, old_start, old_end, touched, kbd, type;
        } states[2];
        for (int notify = 0; notify < 2; ++notify) {
            ListOptions o;
            o.items = 8;
            o.visible = 8;
            o.policy = policy;
            ListView v(o);
            // These are positions 2, 6 and 7. Position 3 is not among them, so the call under test
            // has to clear an old selection as well as make a new one.
            Strings chosen({"item1", "item5", "item6"});
            XtVaSetValues(v.w(), XmNselectedItems, chosen.data(), XmNselectedItemCount, 3, nullptr);
            // A gesture's state not yet committed: item 3 was selected before it.
            v.part().elements[3]->lastSelected = True;
            // The element marked above has index 3, which is position 4, a row that must not end
            // up selected. The selection type is set too, so that both ways have to replace it
            // with the same value.
            v.part().selectionType = XmADDITION;
            XmListSelectPos(v.w(), 3, notify ? True : False);
            // Pending events are handled before the copy, so that lastDrawn tells how the rows
            // were really drawn.
            ProcessPending();
            State &s = states[notify];
            const XmListPart &l = v.part();
            s.selected = v.Selected();
            // The texts are stored and not the pointers, since the two lists have strings of their
            // own.
            for (int i = 0; i < l.selectedItemCount; ++i) s.selected_items.push_back(Text(l.selectedItems[i]));
            for (int i = 0; i < l.elementCount; ++i) {
                s.last_selected.push_back(l.elements[i]->lastSelected);
                s.drawn_as_selected.push_back(l.elements[i]->lastDrawn);
            }
            s.start = l.startItem, s.end = l.endItem, s.old_start = l.oldStartItem, s.old_end = l.oldEndItem;
            s.touched = l.lastTouchedItem, s.kbd = l.currentKbdItem, s.type = l.selectionType;
        }
        const State &a = states[0], &b = states[1];
        // One result is checked against the known answer. Without this the comparisons below would
        // also pass if both ways were wrong in the same manner.
        EXPECT_EQ(a.selected, std::vector<int>{3});
        EXPECT_EQ(a.selected, b.selected);
        EXPECT_EQ(a.selected_items, b.selected_items);
        EXPECT_EQ(a.last_selected, b.last_selected);
        EXPECT_EQ(a.drawn_as_selected, b.drawn_as_selected);
        // After the call the committed state and the drawn state must agree row by row, with no
        // redraw owing.
        EXPECT_EQ(a.drawn_as_selected, a.last_selected);
        EXPECT_EQ(std::vector<int>({a.start, a.end, a.old_start, a.old_end, a.touched, a.kbd, a.type}),
                  std::vector<int>({b.start, b.end, b.old_start, b.old_end, b.touched, b.kbd, b.type}));
    }
}

TEST(ListPublic, KeyboardItemFollowsItsItem) {
    ZV_REQUIRE_X();
    ListOptions o;
    o.items = 3;
    ListView v(o);
    EXPECT_EQ(XmListGetKbdItemPos(v.w()), 1);
    Strings z({"z"});
    // The new item goes in above the keyboard item, which keeps to its own item and so moves from
    // position 1 to 2.
    XmListAddItem(v.w(), z.v[0], 1);
    EXPECT_EQ(XmListGetKbdItemPos(v.w()), 2);
    // The list now has four items: 4 is the last valid position, while 5 and -1 are refused with
    // False.
    EXPECT_TRUE(XmListSetKbdItemPos(v.w(), 4));
    EXPECT_FALSE(XmListSetKbdItemPos(v.w(), 5));
    EXPECT_FALSE(XmListSetKbdItemPos(v.w(), -1));
    // Here the keyboard item itself is deleted, at the end of the list, so the position falls back
    // to the new last item, 3.
    XmListDeletePos(v.w(), 4);
    EXPECT_EQ(XmListGetKbdItemPos(v.w()), 3);

    ListOptions six;
    six.items = 6;
    ListView w(six);
    XmListSetKbdItemPos(w.w(), 6);
    // Both the keyboard item and the one before it go. Four items are left, so the position must
    // drop from 6 to 4, by two and not just by one.
    int pos[] = {5, 6};
    XmListDeletePositions(w.w(), pos, 2);
    EXPECT_EQ(XmListGetKbdItemPos(w.w()), 4);
}

TEST(ListPublic, TopAndBottomPositions) {
    ZV_REQUIRE_X();
    ListView v;  // 10 items, 3 visible
    EXPECT_EQ(v.Top(), 1);
    // With three rows shown, putting position 10 at the bottom makes the top 10 - 3 + 1 = 8.
    XmListSetBottomPos(v.w(), 10);
    EXPECT_EQ(v.Top(), 8);
    XmListSetPos(v.w(), 99);  // out of range: nothing
    EXPECT_EQ(v.Top(), 8);
    // Position 0 is the last item, and it goes to the top row even though the rows below it stay
    // empty.
    XmListSetPos(v.w(), 0);
    EXPECT_EQ(v.Top(), 10);
    XmListSetPos(v.w(), 2);
    EXPECT_EQ(v.Top(), 2);
    // The same sum would give 2 - 3 + 1 = 0, so the top stops at 1 and position 2 is not at the
    // bottom.
    XmListSetBottomPos(v.w(), 2);
    EXPECT_EQ(v.Top(), 1);
    // SetItem looks the item up by its text; item5 is position 6. The bottom form then takes the
    // tenth item from the list's own table and gives 8 as before.
    Strings s({"item5"});
    XmListSetItem(v.w(), s.v[0]);
    EXPECT_EQ(v.Top(), 6);
    XmListSetBottomItem(v.w(), v.part().items[9]);
    EXPECT_EQ(v.Top(), 8);

    // Bounds: position 2 of a list at the top; the last item not visible.
    XmListSetPos(v.w(), 1);
    Position x = -7, y = -7;
    Dimension w = 7, h = 7;
    ASSERT_TRUE(XmListPosToBounds(v.w(), 2, &x, &y, &w, &h));
    // The second row starts at 2 + 16 = 18 and its box is 19 high, so it reaches to 37, while the
    // next row starts at 34: neighbouring boxes overlap by 3 pixels.
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2 + 13 + 3);
    EXPECT_EQ(w, v.w()->core.width - 4);
    EXPECT_EQ(h, 13 + 6);
    x = y = -7;
    // Position 0 is item 10, which is not shown with the top at 1 and three rows. The call must
    // fail and leave x and y alone. It also passes null for the sizes, which a caller may not
    // want.
    EXPECT_FALSE(XmListPosToBounds(v.w(), 0, &x, &y, nullptr, nullptr));
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -7);
    // This y is 23, five pixels into the second row, so the conversion from y back to a position
    // agrees with the bounds above.
    EXPECT_EQ(XmListYToPos(v.w(), 2 + 13 + 3 + 5), 2);
}

// A scrolled list whose items do not fill its view still puts the item
// asked for on the top row, as the toolkit's list does: the vertical scroll
// bar that appears for it does not pull the top back.
TEST(ListPublic, TopOfAListWhoseItemsDoNotFillTheView) {
    ZV_REQUIRE_X();
    struct Step {
        const char *name;
        std::function<void(Widget)> act;
        int top;
    };
    // The steps run in this order on one list, each from the top the last one left. That is why
    // SetPos(0) and SetPos(1) come twice: the second call meets a different state from the first.
    const std::vector<Step> steps = {
        {"SetPos(0): the last item", [](Widget w) { XmListSetPos(w, 0); }, 7},
        {"SetPos(0) again", [](Widget w) { XmListSetPos(w, 0); }, 7},
        {"SetPos(1)", [](Widget w) { XmListSetPos(w, 1); }, 1},
        {"SetPos(6)", [](Widget w) { XmListSetPos(w, 6); }, 6},
        {"SetPos(1) again", [](Widget w) { XmListSetPos(w, 1); }, 1},
        {"SetItem(item4)", [](Widget w) { Strings s({"item4"}); XmListSetItem(w, s.v[0]); }, 5},
    };
    ListOptions o;
    // Seven items in eight rows: the whole list fits, so any top other than 1 leaves empty rows at
    // the end.
    o.items = 7;
    o.visible = 8;
    o.extra = {A(XmNtopItemPosition, 1)};
    ListView v(o);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act(v.w());
        // The scroll bar's appearance and the layout after it are let through before the top is
        // read, since that is when the top could be pulled back.
        ProcessPending();
        EXPECT_EQ(v.Top(), s.top);
        // The number of rows stays at eight even when a single item is shown at the top.
        EXPECT_EQ(v.part().visibleItemCount, 8);
    }
}

// Font lists of every making: the one-call creator and entries made from
// a loaded font carry no display of their own.
TEST(ListPublic, FontListsOfEveryMaking) {
    ZV_REQUIRE_X();
    XFontStruct *font = XLoadQueryFont(XDisplay(), "9x15");
    ASSERT_NE(font, nullptr);
    struct Making {
        const char *name;
        std::function<XmFontList()> make;
    };
    const std::vector<Making> makings = {
        {"XmFontListCreate", [&] { return XmFontListCreate(font, const_cast<char *>(XmSTRING_DEFAULT_CHARSET)); }},
        {"XmFontListEntryCreate and XmFontListAppendEntry",
         [&] {
             // Appending to a null list makes a new one. The entry is freed right after, and the
             // list returned is freed by the loop below.
             XmFontListEntry e = XmFontListEntryCreate(const_cast<char *>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONT, font);
             XmFontList l = XmFontListAppendEntry(nullptr, e);
             XmFontListEntryFree(&e);
             return l;
         }},
    };
    for (const Making &m : makings) {
        SCOPED_TRACE(m.name);
        XmFontList fonts = m.make();
        ASSERT_NE(fonts, nullptr);
        {
            // The font list is tried both at creation and, in the next block, as a later change.
            // Each view ends with its block, before the font list is freed.
            ListOptions o;
            o.extra = {A(XmNfontList, reinterpret_cast<XtArgVal>(fonts))};
            ListView v(o);  // the view's own "fixed" comes first, this one last
            EXPECT_EQ(v.part().maxItemHeight, 15);
            // The first item is item0, five characters of 9 pixels each, so 45 pixels wide. The
            // width shows that the items were measured again with the new font.
            EXPECT_EQ(v.part().elements[0]->width, 9 * 5);
        }
        {
            ListView v;
            XtVaSetValues(v.w(), XmNfontList, fonts, nullptr);
            EXPECT_EQ(v.part().maxItemHeight, 15);
            EXPECT_EQ(v.part().elements[0]->width, 9 * 5);
            ProcessPending();
        }
        XmFontListFree(fonts);
    }
}

// An item added equal to a selected one is selected, and the selected list
// says so: the single and browse policies keep the newest copy alone, as the
// toolkit's list does; the others select every copy.
TEST(ListPublic, AddedItemsEqualToASelectedOne) {
    ZV_REQUIRE_X();
    struct Row {
        unsigned char policy;
        std::vector<int> selected;
    };
    // The list starts with three items and position 2 selected; the two copies are appended as 4
    // and 5. Selecting every copy therefore gives 2, 4 and 5, and keeping the newest alone gives
    // 5.
    for (const Row &r : std::vector<Row>{{XmSINGLE_SELECT, {5}},
                                          {XmBROWSE_SELECT, {5}},
                                          {XmEXTENDED_SELECT, {2, 4, 5}},
                                          {XmMULTIPLE_SELECT, {2, 4, 5}}}) {
        SCOPED_TRACE(static_cast<int>(r.policy));
        ListOptions o;
        o.items = 3;
        o.policy = r.policy;
        ListView v(o);
        XmListSelectPos(v.w(), 2, False);
        Strings copies({"item1", "item1"});
        XmListAddItems(v.w(), copies.data(), 2, 0);
        EXPECT_EQ(v.Selected(), r.selected);
        int count = 0;
        // The count resource, the per-position query and the element flags behind Selected are
        // asked separately, so that none of them can lag behind the others.
        XtVaGetValues(v.w(), XmNselectedItemCount, &count, nullptr);
        EXPECT_EQ(count, static_cast<int>(r.selected.size()));
        for (int p = 1; p <= v.Count(); ++p)
            EXPECT_EQ(XmListPosSelected(v.w(), p) != 0,
                      std::find(r.selected.begin(), r.selected.end(), p) != r.selected.end())
                << "position " << p;
        if (r.policy == XmSINGLE_SELECT || r.policy == XmBROWSE_SELECT) {
            // Another copy, this time inserted at the front, takes the selection over at position
            // 1, so the newest copy wins by age and not by being the last in the list.
            XmListAddItem(v.w(), copies.v[0], 1);
            EXPECT_EQ(v.Selected(), std::vector<int>{1});
        }
    }
}

// The toolkit's current name of the font list, and the selection by
// positions, both at creation and later.
TEST(ListPublic, RenderTableAndSelectedPositions) {
    ZV_REQUIRE_X();
    XmFontList big = FontList("9x15");
    {
        SCOPED_TRACE("renderTable at creation, after fontList");
        ListOptions o;
        o.extra = {A(XmNrenderTable, reinterpret_cast<XtArgVal>(big))};
        ListView v(o);
        EXPECT_EQ(v.part().maxItemHeight, 15);
        // Both resource names must return the same pointer, as they are two names for one value.
        XmFontList a = nullptr, b = nullptr;
        XtVaGetValues(v.w(), XmNrenderTable, &a, XmNfontList, &b, nullptr);
        EXPECT_EQ(a, b);
    }
    {
        SCOPED_TRACE("renderTable set");
        ListView v;
        XtVaSetValues(v.w(), XmNrenderTable, big, nullptr);
        EXPECT_EQ(v.part().maxItemHeight, 15);
    }
    XmFontListFree(big);
    {
        SCOPED_TRACE("selected positions at creation");
        // Position 5 given at creation must also fill the selected items, which are read back as
        // one item with the text item4.
        int positions[] = {5};
        ListOptions o;
        o.extra = {A(XmNselectedPositions, reinterpret_cast<XtArgVal>(positions)), A(XmNselectedPositionCount, 1)};
        ListView v(o);
        EXPECT_EQ(v.Selected(), std::vector<int>{5});
        int count = 0;
        XmString *items = nullptr;
        XtVaGetValues(v.w(), XmNselectedItemCount, &count, XmNselectedItems, &items, nullptr);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(Text(items[0]), "item4");
    }
    {
        SCOPED_TRACE("selected items win over positions at creation");
        // Position 3 and item1, which is position 2, disagree on purpose. The result of 2 shows
        // that the items decided.
        int positions[] = {3};
        Strings sel({"item1"});
        ListOptions o;
        o.policy = XmEXTENDED_SELECT;
        o.extra = {A(XmNselectedPositions, reinterpret_cast<XtArgVal>(positions)), A(XmNselectedPositionCount, 1),
                   A(XmNselectedItems, reinterpret_cast<XtArgVal>(sel.data())), A(XmNselectedItemCount, 1)};
        ListView v(o);
        EXPECT_EQ(v.Selected(), std::vector<int>{2});
    }
    {
        SCOPED_TRACE("selected positions set");
        ListOptions o;
        o.policy = XmEXTENDED_SELECT;
        ListView v(o);
        // The position that names no item is dropped without spoiling the others, and the count
        // read back is 2 and not the 3 that was set.
        std::vector<int> positions = {2, 4, 99};  // 99: no such item
        XtVaSetValues(v.w(), XmNselectedPositions, positions.data(), XmNselectedPositionCount, 3, nullptr);
        EXPECT_EQ(v.Selected(), (std::vector<int>{2, 4}));
        int *got = nullptr, count = 0;
        XtVaGetValues(v.w(), XmNselectedPositions, &got, XmNselectedPositionCount, &count, nullptr);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(got[0], 2);
        EXPECT_EQ(got[1], 4);
        // A new table replaces the old selection and does not add to it.
        positions = {7};
        XtVaSetValues(v.w(), XmNselectedPositions, positions.data(), XmNselectedPositionCount, 1, nullptr);
        EXPECT_EQ(v.Selected(), std::vector<int>{7});
        // Setting just the count to 0 clears the selection; the table need not be given.
        XtVaSetValues(v.w(), XmNselectedPositionCount, 0, nullptr);
        EXPECT_TRUE(v.Selected().empty());
        WarningCatcher warnings;
        // A negative count is refused with a warning, and the selection stays empty as it was.
        XtVaSetValues(v.w(), XmNselectedPositions, positions.data(), XmNselectedPositionCount, -1, nullptr);
        EXPECT_TRUE(warnings.Saw("XmNselectedPositionCount must not be negative."));
        EXPECT_TRUE(v.Selected().empty());
    }
}

// New items that fit the view take the vertical scroll bar away (the
// display policy is "as needed") and give its room back to the list,
// wherever the view was scrolled to.
TEST(ListPublic, VerticalBarGoesWhenNewItemsFit) {
    ZV_REQUIRE_X();
    // The view is first left at the top, then scrolled to 4, then to the last item, since 0 means
    // the last.
    for (int top : {1, 4, 0}) {
        SCOPED_TRACE("scrolled to " + std::to_string(top) + " first");
        ListOptions o;
        o.items = 14;
        o.visible = 8;
        ListView v(o);
        // The shell's width is fixed at 200, so the list's width shows whether the bar takes up
        // room: exactly 200 without the bar and less with it.
        XtVaSetValues(v.shell(), XmNwidth, 200, nullptr);
        ProcessPending();
        Widget bar = v.part().vScrollBar;
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(XtIsManaged(bar));
        XmListSetPos(v.w(), top);
        ProcessPending();
        Strings six(Numbered(6, "new"));
        // Six items fit the eight rows. The bar must go, and the top must return to 1 even from
        // position 14, where no new item exists.
        XtVaSetValues(v.w(), XmNitems, six.data(), XmNitemCount, six.size(), nullptr);
        ProcessPending();
        EXPECT_FALSE(XtIsManaged(bar));
        EXPECT_EQ(v.w()->core.width, 200);
        EXPECT_EQ(v.Top(), 1);
        // Going back to fourteen items checks the other direction: the bar returns and takes its
        // room from the list again.
        Strings fourteen(Numbered(14));
        XtVaSetValues(v.w(), XmNitems, fourteen.data(), XmNitemCount, fourteen.size(), nullptr);
        ProcessPending();
        EXPECT_TRUE(XtIsManaged(bar));
        EXPECT_LT(v.w()->core.width, 200);
    }
}

// More rows than a 16-bit height holds: far rows still map right.
TEST(ListPublic, FiveThousandItems) {
    ZV_REQUIRE_X();
    ListOptions o;
    o.items = 5000;
    o.visible = 10;
    ListView v(o);
    // At 16 pixels a row, 5,000 rows are 80,000 pixels, beyond the 65,535 of a 16-bit value.
    // Position 4990 starts far past that point.
    XmListSetPos(v.w(), 4990);
    EXPECT_EQ(v.Top(), 4990);
    Position y = 0;
    ASSERT_TRUE(XmListPosToBounds(v.w(), 4995, nullptr, &y, nullptr, nullptr));
    // Position 4995 is five rows below the top, at 2 + 80 = 82, and y 90 lies within that row, so
    // both conversions must agree.
    EXPECT_EQ(y, 2 + 5 * 16);
    EXPECT_EQ(XmListYToPos(v.w(), 90), 4995);
    Recorder rec(v.w());
    // A click on position 4996 reports item4995, as the names count from 0.
    v.Click(4996, 10000);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].item, "item4995");
    // Position 0 is the last item here too: the top becomes 5000 - 10 + 1 = 4991, and the last
    // item is on the tenth row, nine rows down.
    XmListSetBottomPos(v.w(), 0);
    EXPECT_EQ(v.Top(), 4991);
    ASSERT_TRUE(XmListPosToBounds(v.w(), 0, nullptr, &y, nullptr, nullptr));
    EXPECT_EQ(y, 2 + 9 * 16);
}

TEST(ListPublic, Resources) {
    ZV_REQUIRE_X();
    {
        SCOPED_TRACE("top item position 0 means the last item");
        ListOptions o;
        o.extra = {A(XmNtopItemPosition, 0)};
        // The list is never realized, so the top has to be worked out from the resources, without
        // a window.
        o.realize = false;
        ListView v(o);
        EXPECT_EQ(v.Top(), 10);
        XtVaSetValues(v.w(), XmNtopItemPosition, 4, nullptr);
        EXPECT_EQ(v.Top(), 4);
    }
    {
        SCOPED_TRACE("a count without items");
        WarningCatcher warnings;
        ListOptions o;
        o.items = 0;
        // A count with no table to back it is reported and treated as 0, so that nothing reads
        // items that are not there.
        o.extra = {A(XmNitemCount, 3)};
        ListView v(o);
        EXPECT_TRUE(warnings.Saw("XmNitems and XmNitemCount mismatch!"));
        EXPECT_EQ(v.Count(), 0);
    }
    {
        SCOPED_TRACE("bad values keep the old ones");
        WarningCatcher warnings;
        ListOptions o;
        o.extra = {A(XmNlistSpacing, -2)};
        ListView v(o);
        EXPECT_TRUE(warnings.Saw("XmNlistSpacing must be non-negative."));
        // The variable starts at 9, so the 0 read back comes from the list: the refused -2 gave
        // way to the default.
        short spacing = 9;
        XtVaGetValues(v.w(), XmNlistSpacing, &spacing, nullptr);
        EXPECT_EQ(spacing, 0);
        // From here each refused change is followed by a look at the old value: the size policy,
        // the three visible rows and, at the end, the ten items.
        XtVaSetValues(v.w(), XmNlistSizePolicy, XmCONSTANT, nullptr);
        EXPECT_TRUE(warnings.Saw("Cannot change XmNlistSizePolicy after initialization."));
        EXPECT_EQ(v.part().listSizePolicy, XmVARIABLE);
        XtVaSetValues(v.w(), XmNvisibleItemCount, 0, nullptr);
        EXPECT_TRUE(warnings.Saw("When changed, XmNvisibleItemCount must be at least 1."));
        EXPECT_EQ(v.part().visibleItemCount, 3);
        XtVaSetValues(v.w(), XmNselectedItems, nullptr, XmNselectedItemCount, 2, nullptr);
        EXPECT_TRUE(warnings.Saw("Cannot set XmNselectedItemCount to NULL when XmNselectedItemCount is positive."));
        // Four items are announced with a null table. The warning alone is not enough; the list
        // must still have its ten items afterwards.
        XtVaSetValues(v.w(), XmNitems, nullptr, XmNitemCount, 4, nullptr);
        EXPECT_TRUE(warnings.Saw("Cannot set XmNitems to NULL when XmNitemCount is positive."));
        EXPECT_EQ(v.Count(), 10);
    }
    {
        SCOPED_TRACE("the list's own table set back");
        ListView v;
        XmString *items = nullptr;
        int n = 0;
        XtVaGetValues(v.w(), XmNitems, &items, XmNitemCount, &n, nullptr);
        // The table handed in is the one the list holds, so it must be copied before the old items
        // are freed. All ten names have to survive.
        XtVaSetValues(v.w(), XmNitems, items, XmNitemCount, n, nullptr);
        EXPECT_EQ(v.Items(), Numbered(10));
        XmString *sel = nullptr;
        // A pointer into the middle of the item table serves as a selected list of one: index 3 is
        // position 4. The selected list is then read and set back to itself in the same way.
        XtVaSetValues(v.w(), XmNselectedItems, v.part().items + 3, XmNselectedItemCount, 1, nullptr);
        EXPECT_EQ(v.Selected(), std::vector<int>{4});
        XtVaGetValues(v.w(), XmNselectedItems, &sel, XmNselectedItemCount, &n, nullptr);
        XtVaSetValues(v.w(), XmNselectedItems, sel, XmNselectedItemCount, n, nullptr);
        EXPECT_EQ(v.Selected(), std::vector<int>{4});
        int *positions = nullptr, count = 0;
        XtVaGetValues(v.w(), XmNselectedPositions, &positions, XmNselectedPositionCount, &count, nullptr);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(positions[0], 4);
    }
    {
        SCOPED_TRACE("preferred height from the visible count");
        ListOptions o;
        o.visible = 5;
        o.scrolled = false;
        ListView v(o);
        // Five rows of 13, four gaps of 3 and a border of 5 at each end make 65 + 12 + 10 = 87.
        EXPECT_EQ(v.w()->core.height, 5 * 13 + 4 * 3 + 2 * (2 + 3));
    }
    {
        SCOPED_TRACE("empty list preferred size");
        ListOptions o;
        o.items = 0;
        o.visible = 4;
        o.scrolled = false;
        o.realize = false;
        ListView v(o);
        // An empty request asks for nothing in particular, so the reply holds the size the list
        // prefers.
        XtWidgetGeometry want = {}, reply = {};
        XtQueryGeometry(v.w(), &want, &reply);
        // With no items the four visible rows still count: 4 * 16 - 3 + 10 = 71.
        EXPECT_EQ(reply.height, (13 + 3) * 4 - 3 + 2 * (2 + 3));
        EXPECT_EQ(reply.width, 30 + 10);
    }
    {
        SCOPED_TRACE("scroll bars of a scrolled list");
        ListOptions o;
        // The constant size policy gives the list a horizontal bar. The plain view below keeps the
        // default policy and has only the vertical one.
        o.size_policy = XmCONSTANT;
        ListView v(o);
        Widget vbar = nullptr, hbar = nullptr;
        XtVaGetValues(v.w(), XmNverticalScrollBar, &vbar, XmNhorizontalScrollBar, &hbar, nullptr);
        ASSERT_NE(vbar, nullptr);
        ASSERT_NE(hbar, nullptr);
        EXPECT_STREQ(XtName(vbar), "VertScrollBar");
        EXPECT_STREQ(XtName(hbar), "HorScrollBar");
        ListView plain;
        // The same variables are used again, so the null horizontal bar must have been written
        // over the earlier one.
        XtVaGetValues(plain.w(), XmNverticalScrollBar, &vbar, XmNhorizontalScrollBar, &hbar, nullptr);
        EXPECT_NE(vbar, nullptr);
        EXPECT_EQ(hbar, nullptr);
    }
}

// The vertical bar drives the list; a value change ends a drag and
// changes nothing unless it comes from the cancel key.
TEST(ListPublic, VerticalBarCallbacks) {
    ZV_REQUIRE_X();
    ListView v;  // 10 items, 3 visible
    Widget vbar = v.part().vScrollBar;
    ASSERT_NE(vbar, nullptr);
    XmScrollBarCallbackStruct cb = {};
    cb.reason = XmCR_DRAG;
    // The bar counts from 0 and the top position from 1, so a value of 4 puts position 5 on top.
    cb.value = 4;
    XtCallCallbacks(vbar, XmNdragCallback, &cb);
    EXPECT_EQ(v.Top(), 5);
    cb.reason = XmCR_VALUE_CHANGED;
    // The structure was zeroed, so this call carries no event. The value 0 would mean position 1,
    // yet the top must stay at 5.
    cb.value = 0;
    XtCallCallbacks(vbar, XmNvalueChangedCallback, &cb);
    EXPECT_EQ(v.Top(), 5);
    // The same reason and value now come with an Escape key press, and this time the value is
    // followed: the top goes back to 1.
    XKeyEvent escape = KeyEvent(XDisplay(), XtWindow(v.w()), XK_Escape, 0);
    cb.event = reinterpret_cast<XEvent *>(&escape);
    XtCallCallbacks(vbar, XmNvalueChangedCallback, &cb);
    EXPECT_EQ(v.Top(), 1);

    // Emptied, a static bar stays managed and shows a one-unit range.
    ListOptions o;
    o.extra = {A(XmNscrollBarDisplayPolicy, XmSTATIC)};
    ListView s(o);
    XmListDeleteAllItems(s.w());
    Widget bar = s.part().vScrollBar;
    ASSERT_TRUE(XtIsManaged(bar));
    // The four variables start with values that differ from the expected ones, so a query that
    // wrote nothing would fail.
    int max = 0, value = -1, slider = 0, inc = 0;
    XtVaGetValues(bar, XmNmaximum, &max, XmNvalue, &value, XmNsliderSize, &slider, XmNincrement, &inc, nullptr);
    EXPECT_EQ(max, 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(slider, 1);
    EXPECT_EQ(inc, 1);
}

// Items of no height with no spacing: the row count still advances.
TEST(ListPublic, EmptyItemsWithoutSpacing) {
    ZV_REQUIRE_X();
    ListOptions o;
    o.texts = {"", "", "", ""};
    // No row count is given, so the rows have to come from the height of 40. Each row adds nothing
    // to that height, and the calculation must still end with at least one row.
    o.visible = 0;
    o.extra = {A(XmNhighlightThickness, 0), A(XmNlistSpacing, 0), A(XmNheight, 40)};
    o.scrolled = false;
    ListView v(o);
    EXPECT_GE(v.part().visibleItemCount, 1);
    EXPECT_EQ(v.Count(), 4);
}

TEST(ListPublic, ScrolledListGoesWithItsWindow) {
    ZV_REQUIRE_X();
    Widget shell = XtVaAppCreateShell("sw", "ZvTest", applicationShellWidgetClass, XDisplay(), nullptr);
    // The convenience function makes the scrolled window too and names it by adding SW to the
    // list's name. It returns the list, so the window is reached as its parent.
    Widget list = XmCreateScrolledList(shell, const_cast<char *>("fonts"), nullptr, 0);
    Widget sw = XtParent(list);
    EXPECT_STREQ(XtName(sw), "fontsSW");
    bool sw_gone = false;
    XtAddCallback(sw, XmNdestroyCallback, [](Widget, XtPointer flag, XtPointer) { *static_cast<bool *>(flag) = true; },
                  &sw_gone);
    // Only the list is destroyed. The flag is read after pending events are handled, and the shell
    // is destroyed separately at the end.
    XtDestroyWidget(list);
    ProcessPending();
    EXPECT_TRUE(sw_gone);
    XtDestroyWidget(shell);
}

// A selection callback that adds, deletes, replaces the items or destroys
// the list: the list goes on with valid indexes (checked under ASan).
TEST(ListPublic, CallbacksThatChangeTheList) {
    ZV_REQUIRE_X();
    struct Change {
        const char *name;
        XtCallbackProc proc;
    };
    // Static, because the callbacks are plain function pointers and their lambdas cannot capture.
    // It is reset for every run and tells the loop that the widgets are gone.
    static Widget destroyed_parent = nullptr;
    const std::vector<Change> changes = {
        {"delete all", [](Widget w, XtPointer, XtPointer) { XmListDeleteAllItems(w); }},
        {"delete the touched item",
         [](Widget w, XtPointer, XtPointer d) {
             // The position comes from the callback's own data, so the item being reported is the
             // one that disappears while the list is still in its selection code.
             XmListDeletePos(w, static_cast<XmListCallbackStruct *>(d)->item_position);
         }},
        {"add before", [](Widget w, XtPointer, XtPointer) {
             // Three items inserted at the front move the touched item three places on while the
             // selection is being reported.
             Strings s({"new0", "new1", "new2"});
             XmListAddItems(w, s.data(), 3, 1);
         }},
        {"set new items", [](Widget w, XtPointer, XtPointer) {
             // One item is left, so an index kept from before the callback, such as 2 for the
             // third row, would be past the end.
             Strings s({"x"});
             XtVaSetValues(w, XmNitems, s.data(), XmNitemCount, 1, nullptr);
         }},
        {"set the own items back", [](Widget w, XtPointer, XtPointer) {
             XmString *items = nullptr;
             int n = 0;
             XtVaGetValues(w, XmNitems, &items, XmNitemCount, &n, nullptr);
             XtVaSetValues(w, XmNitems, items, XmNitemCount, n, nullptr);
         }},
        {"destroy", [](Widget w, XtPointer, XtPointer) { XtDestroyWidget(XtParent(XtParent(w))); destroyed_parent = w; }},
    };
    // Every change runs with all four policies, and each of those both from clicks and from the
    // function call.
    const unsigned char policies[] = {XmBROWSE_SELECT, XmEXTENDED_SELECT, XmMULTIPLE_SELECT, XmSINGLE_SELECT};
    for (const Change &c : changes) {
        for (unsigned char policy : policies) {
            for (bool by_function : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " policy " + std::to_string(policy) +
                             (by_function ? " from XmListSelectPos" : " from clicks"));
                ListOptions o;
                o.items = 8;
                o.policy = policy;
                // The view is made with new so that it can be deleted at a chosen moment: after
                // Forget when the callback has destroyed the widgets, and directly otherwise.
                auto *v = new ListView(o);
                // The same procedure is put on all five callback lists, so the policy at hand and
                // the double click both reach it.
                const char *lists[] = {XmNsingleSelectionCallback, XmNmultipleSelectionCallback,
                                       XmNextendedSelectionCallback, XmNbrowseSelectionCallback,
                                       XmNdefaultActionCallback};
                for (const char *l : lists) XtAddCallback(v->w(), l, c.proc, nullptr);
                destroyed_parent = nullptr;
                // Time only moves forward, across runs too. The steps of 1000 milliseconds keep a
                // click from being joined with the one before, while the two presses below are 2
                // apart and make a double click.
                static Time t = 500000;
                t += 1000;
                if (by_function) {
                    // Outside event dispatch the Intrinsics carry out a destruction at once and do
                    // not wait for the event to finish, so the list may be gone when its callback
                    // returns.
                    XmListSelectPos(v->w(), 3, True);  // outside event dispatch
                } else {
                    v->Click(3, t);
                    // After the destroy callback there is no widget left to send the double click
                    // to.
                    if (!destroyed_parent) {
                        t += 1000;
                        v->Button(ButtonPress, 2, 0, t);  // and a double click
                        v->Button(ButtonRelease, 2, Button1Mask, t + 1);
                        v->Button(ButtonPress, 2, 0, t + 2);
                        v->Button(ButtonRelease, 2, Button1Mask, t + 3);
                    }
                }
                ProcessPending();
                if (destroyed_parent) {
                    // The shell was destroyed by the callback, so the view has to let go of its
                    // widgets before it is deleted.
                    v->Forget();
                    delete v;
                    continue;
                }
                XmListPart &l = v->part();
                EXPECT_EQ(l.elementCount, l.itemCount);
                // The indexes count from 0 and must be below the item count. An emptied list has
                // no valid index, so only the two counts are compared there.
                if (l.itemCount > 0) {
                    EXPECT_LT(l.lastTouchedItem, l.itemCount);
                    EXPECT_LT(l.currentKbdItem, l.itemCount);
                    EXPECT_LT(l.topPosition, l.itemCount);
                    EXPECT_LT(l.startItem, l.itemCount);
                    EXPECT_LT(l.endItem, l.itemCount);
                }
                delete v;
            }
        }
    }
}

}  // namespace
