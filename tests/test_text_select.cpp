// Selections of the multi-line text made with the mouse and the keyboard,
// driven through the real translation table with pointer events that carry
// explicit times: the multi-click cycle and its timing, the drag threshold,
// automatic scrolling counted by time-outs, Shift extension and cancel,
// keyboard selection, the button-2 gesture and the secondary selection.
#include "hang.h"
#include "text_pointer.h"

#include <Xm/DragDrop.h>

using namespace texttest;

namespace {

// The drag start is the toolkit's: here it is only recorded.
int drag_starts = 0;
Widget drag_widget = nullptr;

// Xt keeps the multi-click time per display, so a value set by one test would still hold in the
// next. The fixture reads it before each test and puts it back afterwards.
class TextSelect : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        // The expected positions, and the Left and Right keys further down, assume text running
        // from left to right.
        AraSetDirection(ARA_DIR_LTR);
        zvtest::TopLevel();  // the toolkit knows the display from here on
        multi_ = XtGetMultiClickTime(zvtest::XDisplay());
        // The counter is a global shared by all tests, while the button-2 tests compare it with
        // absolute numbers, so each test must start from zero.
        drag_starts = 0;
    }
    void TearDown() override {
        // TearDown also runs when SetUp has ended early, and then there may be no display to
        // restore the setting on.
        if (zvtest::XDisplay()) XtSetMultiClickTime(zvtest::XDisplay(), multi_);
    }
    LayerSettings saved_;
    int multi_ = 200;
};

// Returns the widget's own input record, not a copy, so a call after each dispatch sees the
// current state of the gesture.
InputData Data(const TextBox &box) { return box.tw()->text.input->data; }

}  // namespace

// C linkage gives this function the name of the library's, so a call to XmDragStart links to this
// one. The null result means that no drag context exists and no real drag takes over the pointer.
extern "C" Widget XmDragStart(Widget w, XEvent *, ArgList, Cardinal) {
    ++drag_starts;
    drag_widget = w;
    return nullptr;
}

// ---- Clicks. ----

TEST_F(TextSelect, RepeatedClicksCycleThroughPositionWordLineAndAll) {
    TextBox box("hello world\nnext");
    Point p = At(box.text, 2);
    // The cursor goes to the nearer end of what is selected.
    struct Step {
        // A pair of -1 stands for no selection. "hello" is 0 to 5, the first line with its newline
        // is 0 to 12, and the whole text adds the four characters of "next" to reach 16. The click
        // at 2 is nearer to 0 than to any of the right ends, so the cursor goes to 0. The fifth
        // click starts the cycle again.
        XmTextPosition left, right, cursor;
    } steps[] = {{-1, -1, 2}, {0, 5, 0}, {0, 12, 0}, {0, 16, 0}, {-1, -1, 2}};
    const std::vector<Time> times = ClickTimes(5);
    size_t i = 0;
    for (const Step &s : steps) {
        Click(box.text, p, Button1, 0, times[i++]);
        // Names the failing step by its right end, since the checks are shared by all five clicks.
        SCOPED_TRACE(s.right);
        EXPECT_EQ(Selection(box.text), std::make_pair(s.left, s.right));
        EXPECT_EQ(box.Cursor(), s.cursor);
    }
}

TEST_F(TextSelect, ADoubleClickNeedsTheSecondClickWithinTheMultiClickTime) {
    // A setting of 200, which is the Xt default, is not taken literally: gaps of 400 and 499 ms
    // still make a double click and 500 does not. With 300 the limit lies above 299 and no higher
    // than 400, so that setting is not stretched to 500.
    struct Case {
        int multi, gap;
        bool double_click;
    } cases[] = {{200, 400, true}, {200, 499, true}, {200, 500, false}, {300, 299, true},
                 {300, 400, false}};
    for (const Case &c : cases) {
        TextBox box("hello world");
        XtSetMultiClickTime(zvtest::XDisplay(), c.multi);
        // The second click is stamped with the present and the first one earlier, so the gap is
        // exact however long the dispatching takes. The new box in each round keeps the clicks of
        // one case from counting in the next.
        Time second = Now();
        Click(box.text, At(box.text, 2), Button1, 0, second - c.gap);
        Click(box.text, At(box.text, 2), Button1, 0, second);
        // The selection type tells the two outcomes apart: a second click in time moves on to the
        // word, a late one begins again at the position.
        EXPECT_EQ(Data(box)->select_type, c.double_click ? XmSELECT_WORD : XmSELECT_POSITION)
            << c.multi << " ms, clicks " << c.gap << " ms apart";
    }
}

// "abcd" covers 3 to 7. A click at 5 is two characters from both ends, and the tie goes to the
// right end, 7. A click at 4 is one from the start and three from the end, so the cursor goes to
// 3.
TEST_F(TextSelect, ADoubleClickInTheMiddleOfAWordLeavesTheCursorAtItsEnd) {
    TextBox box("xx abcd yy");
    std::vector<Time> times = ClickTimes(2);
    Click(box.text, At(box.text, 5), Button1, 0, times[0]);
    Click(box.text, At(box.text, 5), Button1, 0, times[1]);
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(3), XmTextPosition(7)));
    EXPECT_EQ(box.Cursor(), 7);
    // Nearer the start, the cursor goes there.
    TextBox other("xx abcd yy");
    times = ClickTimes(2);
    Click(other.text, At(other.text, 4), Button1, 0, times[0]);
    Click(other.text, At(other.text, 4), Button1, 0, times[1]);
    EXPECT_EQ(other.Cursor(), 3);
}

TEST_F(TextSelect, APressOutsideTheTextAreaIsTakenAtItsEdge) {
    TextBox box("first line\nsecond");
    // Left of the margin and above the first line: the first position.
    Click(box.text, {0, 0});
    EXPECT_EQ(box.Cursor(), 0);
    // Beyond the right edge of the first line: its end.
    Click(box.text, {box.text->core.width - 1, At(box.text, 0).y});
    // "first line" has ten characters, so 10 is the place before its newline. Position 11 would
    // already be the start of the second line.
    EXPECT_EQ(box.Cursor(), 10);
}

// ---- Dragging. ----

TEST_F(TextSelect, DraggingStartsOnlyBeyondTheThreshold) {
    TextBox box("hello world");
    Point p = At(box.text, 2);
    // The limit is checked from both sides: a motion of 5 pixels leaves a plain click with the
    // cursor at the press, and one of 6 pixels selects.
    Drag(box.text, p, {{p.x + 5, p.y}});
    EXPECT_EQ(Selection(box.text).first, -1) << "5 pixels are within the threshold";
    EXPECT_EQ(box.Cursor(), 2);

    XtSetMultiClickTime(zvtest::XDisplay(), 1);  // a new press, not a second click
    Point far = {p.x + 6, p.y};
    // The expected end is asked of the widget, because how many characters 6 pixels cover depends
    // on the font.
    XmTextPosition end = XmTextXYToPos(box.text, far.x, far.y);
    // Should the 6 pixels not reach past position 2, the expected selection would be empty and the
    // check below would prove nothing.
    ASSERT_GT(end, 2);
    Drag(box.text, p, {far});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(2), end));
    EXPECT_EQ(box.Cursor(), end);
    // Dragging back over the press point selects towards the start.
    Drag(box.text, At(box.text, 6), {At(box.text, 3)});
    // The ends are reported in order although the drag ran from 6 down to 3; only the cursor shows
    // which end moved.
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(3), XmTextPosition(6)));
    EXPECT_EQ(box.Cursor(), 3);
}

// Marker time-outs added before the drag show when the scroll timer fired:
// Xt runs expired time-outs in the order they expire.
struct Markers {
    XmTextWidget tw;
    std::vector<std::pair<int, XmTextPosition>> seen;  // (ms, top character)
    static void Fire(XtPointer closure, XtIntervalId *) {
        auto *m = static_cast<std::pair<Markers *, int> *>(closure);
        m->first->seen.push_back({m->second, m->first->tw->text.top_character});
    }
};

// Starts a drag, holds the pointer below the text and compares the scrolling with the two delays,
// given in milliseconds. The widget must show lines of exactly three characters, with enough of
// them below the window. A failed ASSERT returns from this helper only, and the calling test goes
// on.
static void CountScrolls(Widget text, int initial, int repeat) {
    Widget w = text;
    XmTextWidget tw = zvtext::TW(w);
    Point press = At(w, 0);
    // The state of an X event describes the buttons just before it, so the press carries no button
    // mask while the motion and the release do. Twelve pixels exceed the drag threshold, so the
    // selection is already extending before the pointer leaves the text.
    Dispatch(w, {Pointer(w, ButtonPress, press, Button1, 0, Now()),
                 Pointer(w, MotionNotify, {press.x + 12, press.y}, 0, Button1Mask, Now())});
    ASSERT_TRUE(tw->text.input->data->extending);
    Markers markers{tw, {}};
    // With delays of 200 and 100 the markers fall at 190, 650 and 1500 ms. Scrolls are due at 200,
    // 300, 400, 500 and 600, so the second marker lies halfway between the fifth and the sixth.
    const int times[] = {initial - 10, initial + 4 * repeat + repeat / 2, 1500};
    std::vector<std::pair<Markers *, int>> closures;
    for (int t : times) closures.push_back({&markers, t});
    XtAppContext app = zvtest::App();
    // Xt is given pointers into the vector, so it must be filled completely first: a later
    // push_back could move the elements. The markers' clocks start before the scroll timer's, so a
    // scroll can only come later against them, never earlier.
    for (auto &c : closures) XtAppAddTimeOut(app, static_cast<unsigned long>(c.second), Markers::Fire, &c);
    // Below the last line, held still: only the timer scrolls.
    Point below = {press.x, w->core.height + 20};
    Dispatch(w, {Pointer(w, MotionNotify, below, 0, Button1Mask, Now())});
    // Read after the motion has been handled, so that only scrolling by the timer is counted.
    XmTextPosition top0 = tw->text.top_character;
    // Only time-outs are processed, so no X event can move the text meanwhile. The pending markers
    // keep the call from blocking for ever, and the count bounds the loop.
    for (int i = 0; i < 1000 && markers.seen.size() < 3; ++i) XtAppProcessEvent(app, XtIMTimer);
    ASSERT_EQ(markers.seen.size(), 3u);
    auto lines = [&](XmTextPosition top) {
        return XmTextPosition(top / 3);  // every line is "nn\n"
    };
    EXPECT_EQ(markers.seen[0].second, top0) << "no scroll before the initial delay";
    // After the initial delay and four repeats: at most five scrolls.
    EXPECT_LE(lines(markers.seen[1].second) - lines(top0), 5);
    EXPECT_GE(lines(markers.seen[2].second) - lines(top0), 1);
    // On a slow machine scrolls may come late, which lowers their number, so the strict bound is
    // the upper one. For 200 and 100 it is 1 + 1300 / 100 = 14 lines, for 250 and 50 it is 1 +
    // 1250 / 50 = 26.
    EXPECT_LE(lines(markers.seen[2].second) - lines(top0), 1 + (1500 - initial) / repeat);
    // The time-out re-arms itself: five more of its firings scroll five
    // more lines (counted, with a deadline only against a timer gone: the
    // wait would otherwise block with no time-out left).
    bool deadline = false;
    XtIntervalId guard = XtAppAddTimeOut(
        app, zvtest::kHangMs, [](XtPointer c, XtIntervalId *) { *static_cast<bool *>(c) = true; }, &deadline);
    const XmTextPosition top1 = tw->text.top_character;
    while (lines(tw->text.top_character) - lines(top1) < 5 && !deadline) XtAppProcessEvent(app, XtIMTimer);
    // The guard points to a local variable and must not outlive this function. If it has fired, Xt
    // has already dropped it and its id may no longer be used.
    if (!deadline) XtRemoveTimeOut(guard);
    EXPECT_EQ(lines(tw->text.top_character) - lines(top1), 5) << "the scroll time-out stopped re-arming";
    EXPECT_NE(tw->text.input->data->select_id, 0u);
    Dispatch(w, {Pointer(w, ButtonRelease, below, Button1, Button1Mask, Now())});
    EXPECT_EQ(tw->text.input->data->select_id, 0u) << "the release stops the timer";
    // The selection reaches the last line shown.
    EXPECT_EQ(Selection(w).first, 0);
    EXPECT_GE(Selection(w).second, tw->text.top_character);
}

static std::string NumberedLines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char line[8];
        // Two digits and the remainder by 100 keep every line at three characters whatever n is,
        // which the division by 3 in CountScrolls depends on.
        std::snprintf(line, sizeof line, "%02d\n", i % 100);
        text += line;
    }
    return text;
}

TEST_F(TextSelect, DraggingBelowTheTextScrollsOnTimeOuts) {
    // A hundred lines leave room to spare: at most 14 scrolls up to the last marker and five after
    // it, so the end of the text never stops the scrolling early.
    TextBox box(NumberedLines(100), {}, 5, 10);
    CountScrolls(box.text, 200, 100);
}

TEST_F(TextSelect, AScrolledTextScrollsByItsScrollBarsDelays) {
    Display *dpy = zvtest::XDisplay();
    Widget shell = XtVaAppCreateShell("scrolled", "ZvTest", topLevelShellWidgetClass, dpy,
                                      nullptr);
    std::string value = NumberedLines(100);
    Arg args[5];
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[1], XmNvalue, value.c_str());
    XtSetArg(args[2], XmNrows, 5);
    XtSetArg(args[3], XmNcolumns, 10);
    // A blink rate of 0 turns off the cursor's own timer, which would otherwise fire among the
    // time-outs that are being processed.
    XtSetArg(args[4], XmNblinkRate, 0);
    Widget text = XmCreateScrolledText(shell, const_cast<char *>("text"), args, 5);
    XtManageChild(text);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    // These are the default initial and repeat delays of a Motif scroll bar. They differ from the
    // 200 and 100 of the plain text, so the bounds show which pair is in use.
    CountScrolls(text, 250, 50);
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
}

// ---- Extension and cancel. ----

TEST_F(TextSelect, ShiftClickExtendsFromTheFartherEnd) {
    XtSetMultiClickTime(zvtest::XDisplay(), 1);
    // Each case starts from a selection of 10 to 20, and the end farther from the click stays. For
    // a click at 12 the distances are 2 and 8, so 20 stays and the result is 12 to 20; for 18 they
    // are 8 and 2, so 10 stays.
    struct Case {
        XmTextPosition click, left, right;
    } cases[] = {{25, 10, 25}, {12, 12, 20}, {2, 2, 20}, {18, 10, 18}};
    for (const Case &c : cases) {
        TextBox box("0123456789abcdefghijklmnopqrstuvwxyz", {}, 3, 40);
        Drag(box.text, At(box.text, 10), {At(box.text, 20)});
        ASSERT_EQ(Selection(box.text), std::make_pair(XmTextPosition(10), XmTextPosition(20)));
        Click(box.text, At(box.text, c.click), Button1, ShiftMask);
        EXPECT_EQ(Selection(box.text), std::make_pair(c.left, c.right)) << "click at " << c.click;
    }
}

// After the text is replaced by a shorter one, no selection, cursor or
// destination lies past its end: a Shift+click extends from within the text.
TEST_F(TextSelect, ShiftClickAfterAShorterTextStaysInsideIt) {
    XtSetMultiClickTime(zvtest::XDisplay(), 1);
    const std::string longer = "0123456789abcdefghijklmnopq";
    // Four ways to shorten the text: setting the string, setting the value resource, replacing a
    // range (which leaves "0y") and taking over another widget's source. Each must end at length
    // 2, though only some go through an ordinary edit.
    for (int how = 0; how < 4; ++how) {
        TextBox box(longer, {}, 3, 40);
        TextBox other("xy");
        Click(box.text, At(box.text, 27));
        // Makes sure that the destination really stands at the old end, 27, or the later checks
        // could pass without anything having been adjusted.
        ASSERT_EQ(box.tw()->text.dest_position, 27);
        if (how == 0) XmTextSetString(box.text, const_cast<char *>("xy"));
        if (how == 1) XtVaSetValues(box.text, XmNvalue, "xy", nullptr);
        if (how == 2) XmTextReplace(box.text, 1, 27, const_cast<char *>("y"));
        if (how == 3) XmTextSetSource(box.text, XmTextGetSource(other.text), 0, 0);
        zvtest::ProcessPending();
        ASSERT_EQ(XmTextGetLastPosition(box.text), 2) << how;
        EXPECT_LE(box.tw()->text.dest_position, 2) << how;
        EXPECT_LE(box.Cursor(), 2) << how;
        Click(box.text, At(box.text, 1), Button1, ShiftMask);
        // The result of the query is not used, so there may be no selection; the starting values
        // keep the comparisons defined.
        XmTextPosition left = -1, right = -1;
        XmTextGetSelectionPosition(box.text, &left, &right);
        EXPECT_LE(right, 2) << how;
        EXPECT_LE(left, right) << how;
        EXPECT_LE(box.Cursor(), 2) << how;
    }
}

TEST_F(TextSelect, CancelDuringAnExtensionRestoresTheSelection) {
    XtSetMultiClickTime(zvtest::XDisplay(), 1);
    TextBox box("0123456789abcdefghijklmnopqrstuvwxyz", {}, 3, 40);
    Drag(box.text, At(box.text, 10), {At(box.text, 20)});
    Widget w = box.text;
    // The button stays down: the farther end 10 is kept, the press extends to 25 and the motion to
    // 30. Escape then arrives in the middle of the gesture and must bring back the 10 to 20 from
    // before the press.
    Dispatch(w, {Pointer(w, ButtonPress, At(w, 25), Button1, ShiftMask, Now()),
                 Pointer(w, MotionNotify, At(w, 30), 0, ShiftMask | Button1Mask, Now())});
    EXPECT_EQ(Selection(w), std::make_pair(XmTextPosition(10), XmTextPosition(30)));
    TypeEach(w, {{XK_Escape, 0}});
    EXPECT_EQ(Selection(w), std::make_pair(XmTextPosition(10), XmTextPosition(20)));
    // The rest of the gesture changes nothing.
    Dispatch(w, {Pointer(w, MotionNotify, At(w, 33), 0, ShiftMask | Button1Mask, Now()),
                 Pointer(w, ButtonRelease, At(w, 33), Button1, ShiftMask | Button1Mask, Now())});
    EXPECT_EQ(Selection(w), std::make_pair(XmTextPosition(10), XmTextPosition(20)));
}

TEST_F(TextSelect, CancelWithNothingToCancelGoesToTheParent) {
    TextBox box("abc");
    TypeEach(box.text, {{XK_Escape, 0}});
    // Escape also produces a control character, which must not end up in the text.
    EXPECT_EQ(box.Value(), "abc");
    EXPECT_TRUE(Data(box)->cancel);
}

// ---- Keyboard selection. ----

TEST_F(TextSelect, KeySelectExtendsByCharacterAndStopsAtTheEnds) {
    TextBox box("abcdefgh");
    XmTextSetInsertionPosition(box.text, 4);
    // The first extension fixes the anchor at the cursor, 4. Three steps right lead to 7, and four
    // steps left from there to 3, which leaves 3 to 4 selected on the other side of the anchor.
    TypeEach(box.text, {{XK_Right, ShiftMask}});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(4), XmTextPosition(5)));
    EXPECT_EQ(box.Cursor(), 5);
    TypeEach(box.text, {{XK_Right, ShiftMask}, {XK_Right, ShiftMask}});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(4), XmTextPosition(7)));
    // Back across the anchor: the selection turns round it.
    TypeEach(box.text, {{XK_Left, ShiftMask}, {XK_Left, ShiftMask}, {XK_Left, ShiftMask},
                        {XK_Left, ShiftMask}});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(3), XmTextPosition(4)));
    EXPECT_EQ(box.Cursor(), 3);

    // At either end of the text there is nothing to extend over, so the key must neither move the
    // cursor nor create an empty selection.
    TextBox start("abc");
    XmTextSetInsertionPosition(start.text, 0);
    TypeEach(start.text, {{XK_Left, ShiftMask}});
    EXPECT_EQ(Selection(start.text).first, -1);
    EXPECT_EQ(start.Cursor(), 0);
    XmTextSetInsertionPosition(start.text, 3);
    TypeEach(start.text, {{XK_Right, ShiftMask}});
    EXPECT_EQ(Selection(start.text).first, -1);
    EXPECT_EQ(start.Cursor(), 3);
}

TEST_F(TextSelect, KeySelectWithoutParameterSelectsFromTheAnchorToTheCursor) {
    TextBox box("abcdefgh");
    XmTextSetInsertionPosition(box.text, 2);
    Act(box.text, "set-anchor");
    // Moving the insertion position must leave the anchor at 2, as the key takes one end from the
    // anchor and the other from the cursor.
    XmTextSetInsertionPosition(box.text, 6);
    TypeEach(box.text, {{XK_space, ControlMask | ShiftMask}});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(2), XmTextPosition(6)));
    // Shift+Down extends by a line.
    TextBox lines("ab\ncd\nef");
    XmTextSetInsertionPosition(lines.text, 1);
    Act(lines.text, "key-select", {"down"});
    // Position 1 is column 1 of "ab". The next line starts at 3, so the same column there is 4,
    // and the newline between is part of the selection.
    EXPECT_EQ(Selection(lines.text), std::make_pair(XmTextPosition(1), XmTextPosition(4)));
}

TEST_F(TextSelect, SelectAllAndDeselectAllKeepTheCursor) {
    TextBox box("one two three");
    XmTextSetInsertionPosition(box.text, 5);
    TypeEach(box.text, {{XK_slash, ControlMask}});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(0), XmTextPosition(13)));
    EXPECT_EQ(box.Cursor(), 5);
    EXPECT_EQ(box.tw()->text.dest_position, 5);
    TypeEach(box.text, {{XK_backslash, ControlMask}});
    EXPECT_EQ(Selection(box.text).first, -1);
    EXPECT_EQ(box.Cursor(), 5);
    // With the selection gone the anchor returns to the cursor, so a later extension starts there
    // and not at an end of the old selection.
    EXPECT_EQ(Data(box)->anchor, 5);
    EXPECT_EQ(box.Value(), "one two three") << "neither key types a character";
}

TEST_F(TextSelect, ControlClickMovesTheDestinationAndKeepsTheSelection) {
    TextBox box("one two three");
    XmTextSetSelection(box.text, 0, 3, Now());
    // Position 8 lies outside the selected 0 to 3, where a plain click would have cleared the
    // selection.
    Click(box.text, At(box.text, 8), Button1, ControlMask);
    EXPECT_EQ(box.Cursor(), 8);
    EXPECT_EQ(box.tw()->text.dest_position, 8);
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(0), XmTextPosition(3)));
    EXPECT_TRUE(box.tw()->text.pending_off);
}

// ---- Button 2. ----

TEST_F(TextSelect, AButton2PressInsideTheSelectionStartsADragOutsideASecondarySelection) {
    TextBox box("hello world");
    XmTextSetSelection(box.text, 6, 11, Now());
    Widget w = box.text;
    Point inside = At(w, 8);
    Dispatch(w, {Pointer(w, ButtonPress, inside, Button2, 0, Now())});
    EXPECT_EQ(drag_starts, 1);
    EXPECT_EQ(drag_widget, w);
    // The drag and the secondary selection exclude each other: when the press starts one, the
    // state of the other must stay unset.
    EXPECT_FALSE(Data(box)->sel_start);
    Dispatch(w, {Pointer(w, ButtonRelease, inside, Button2, Button2Mask, Now())});

    // At the left end: inside only right of that end's x.
    Point end = At(w, 6, 0);
    Dispatch(w, {Pointer(w, ButtonPress, {end.x + 1, end.y}, Button2, 0, Now()),
                 Pointer(w, ButtonRelease, {end.x + 1, end.y}, Button2, Button2Mask, Now())});
    EXPECT_EQ(drag_starts, 2);
    // Two pixels further left than the previous press, the point is outside the selection, so the
    // drag count stays at 2 and a secondary selection begins instead.
    Dispatch(w, {Pointer(w, ButtonPress, {end.x - 1, end.y}, Button2, 0, Now())});
    EXPECT_EQ(drag_starts, 2);
    EXPECT_TRUE(Data(box)->sel_start);
    EXPECT_FALSE(KeyboardFree()) << "a secondary selection grabs the keyboard";
    Dispatch(w, {Pointer(w, ButtonRelease, {end.x - 1, end.y}, Button2, Button2Mask, Now())});
    EXPECT_TRUE(KeyboardFree());
}

// The display's button-1 transfer setting 1 also binds button 2 to
// extending the selection; setting 2 leaves button 2 its own actions.
TEST_F(TextSelect, ButtonOneTransferOneExtendsWithButton2) {
    Widget display = XmGetXmDisplay(zvtest::XDisplay());
    // The setting belongs to the whole display and not to one text, so the old value is kept here
    // and written back after the loop.
    unsigned char old = 0;
    XtVaGetValues(display, XmNenableBtn1Transfer, &old, nullptr);
    for (unsigned char enable : {1, 2}) {
        XtVaSetValues(display, XmNenableBtn1Transfer, enable, nullptr);
        {
            // Each setting gets a new text, and the inner scope destroys it before the setting
            // changes again.
            TextBox box("0123456789abcdefghijklmnopqrstuvwxyz", {}, 3, 40);
            Widget w = box.text;
            Drag(w, At(w, 10), {At(w, 20)});
            ASSERT_EQ(Selection(w), std::make_pair(XmTextPosition(10), XmTextPosition(20))) << int(enable);
            // The release is stamped after the press was handled (a
            // button-2 press may grab the keyboard).
            Dispatch(w, {Pointer(w, ButtonPress, At(w, 25), Button2, 0, Now()),
                         Pointer(w, MotionNotify, At(w, 27), 0, Button2Mask, Now())});
            Dispatch(w, {Pointer(w, ButtonRelease, At(w, 27), Button2, Button2Mask, Now())});
            // With setting 1 the press at 25 and the motion to 27 extend the primary selection
            // from its farther end, 10. With setting 2 it is enough that this exact range does not
            // appear.
            if (enable == 1)
                EXPECT_EQ(Selection(w), std::make_pair(XmTextPosition(10), XmTextPosition(27)));
            else
                EXPECT_NE(Selection(w), std::make_pair(XmTextPosition(10), XmTextPosition(27)));
            EXPECT_TRUE(KeyboardFree()) << int(enable);
        }
    }
    XtVaSetValues(display, XmNenableBtn1Transfer, old, nullptr);
}

TEST_F(TextSelect, ASecondarySelectionIsOwnedHighlightedAndCancelled) {
    TextBox box("hello world");
    Widget w = box.text;
    // The button is held down after the motion, so the checks see the secondary selection while it
    // is still being made.
    Dispatch(w, {Pointer(w, ButtonPress, At(w, 6), Button2, Mod1Mask, Now()),
                 Pointer(w, MotionNotify, At(w, 11), 0, Mod1Mask | Button2Mask, Now())});
    EXPECT_TRUE(Data(box)->has_secondary);
    EXPECT_EQ(Data(box)->sec_pos_left, 6);
    EXPECT_EQ(Data(box)->sec_pos_right, 11);
    EXPECT_EQ(XGetSelectionOwner(XtDisplay(w), XA_SECONDARY), XtWindow(w));
    const _XmHighlightData &h = box.tw()->text.highlight;
    bool highlighted = false;
    // A highlight entry gives the mode from its position onwards, so the start of the secondary
    // selection must appear as an entry at 6.
    for (Cardinal i = 0; i < h.number; ++i)
        highlighted |= h.list[i].position == 6 && h.list[i].mode == XmHIGHLIGHT_SECONDARY_SELECTED;
    EXPECT_TRUE(highlighted);
    EXPECT_FALSE(KeyboardFree());
    TypeEach(w, {{XK_Escape, 0}});
    EXPECT_FALSE(Data(box)->has_secondary);
    EXPECT_NE(XGetSelectionOwner(XtDisplay(w), XA_SECONDARY), XtWindow(w));
    EXPECT_TRUE(KeyboardFree()) << "cancel releases the keyboard";
    // The button comes up only after the cancel. That release must not carry out the transfer, so
    // the text has to stay as it was.
    Dispatch(w, {Pointer(w, ButtonRelease, At(w, 11), Button2, Mod1Mask | Button2Mask, Now())});
    EXPECT_EQ(box.Value(), "hello world");
}

TEST_F(TextSelect, EveryButton2ReleaseReleasesTheKeyboard) {
    // The modifiers choose different release actions, and each of them has to give up the grab
    // taken by the press; a grab left behind would keep the keyboard from every other client.
    for (unsigned int state : {0, ShiftMask, ControlMask, ShiftMask | ControlMask}) {
        TextBox box("hello world");
        Widget w = box.text;
        Dispatch(w, {Pointer(w, ButtonPress, At(w, 2), Button2, state, Now())});
        EXPECT_FALSE(KeyboardFree()) << state;
        Dispatch(w, {Pointer(w, ButtonRelease, At(w, 2), Button2, state | Button2Mask, Now())});
        EXPECT_TRUE(KeyboardFree()) << "modifiers " << state;
    }
}

TEST_F(TextSelect, Button1TransferPressesChooseByWhereTheyFall) {
    // With button 1 transfer the press inside the selection followed by
    // motion starts a drag; a press elsewhere is grab-focus.
    TextBox box("hello world");
    Widget w = box.text;
    // The override affects this widget alone and only presses without Control, Shift, Meta or Alt.
    // The first action named is for a press outside the selection, the second for a drag from
    // inside it.
    XtOverrideTranslations(
        w, XtParseTranslationTable("~c ~s ~m ~a <Btn1Down>:process-press(grab-focus,secondary-drag)"));
    XmTextSetSelection(w, 6, 11, Now());
    XtSetMultiClickTime(zvtest::XDisplay(), 1);
    Point in = At(w, 8);
    Dispatch(w, {Pointer(w, ButtonPress, in, Button1, 0, Now()),
                 Pointer(w, MotionNotify, {in.x + 10, in.y}, 0, Button1Mask, Now()),
                 Pointer(w, ButtonRelease, {in.x + 10, in.y}, Button1, Button1Mask, Now())});
    EXPECT_EQ(drag_starts, 1);
    // A release without motion: a click, the selection goes.
    Click(w, in);
    EXPECT_EQ(drag_starts, 1);
    EXPECT_EQ(Selection(w).first, -1);
    EXPECT_EQ(box.Cursor(), 8);
}

TEST_F(TextSelect, DestroyingTheTextDuringADragScrollLeavesNoTimer) {
    // Allocated by hand so that the text can be destroyed in mid-gesture, with the button down and
    // the scroll timer running.
    auto *box = new TextBox(NumberedLines(50), {}, 5, 10);
    Widget w = box->text;
    Point press = At(w, 0);
    Dispatch(w, {Pointer(w, ButtonPress, press, Button1, 0, Now()),
                 Pointer(w, MotionNotify, {press.x + 12, press.y}, 0, Button1Mask, Now()),
                 Pointer(w, MotionNotify, {press.x, w->core.height + 20}, 0, Button1Mask, Now())});
    ASSERT_NE(box->tw()->text.input->data->select_id, 0u);
    delete box;
    // The timer went with the widget: running time-outs touches nothing freed.
    bool fired = false;
    // At 300 ms this expires after the 200 ms initial delay of a plain text, so a scroll time-out
    // left behind would run first and reach the freed widget.
    XtAppAddTimeOut(zvtest::App(), 300, [](XtPointer c, XtIntervalId *) { *static_cast<bool *>(c) = true; },
                    &fired);
    for (int i = 0; i < 100 && !fired; ++i) XtAppProcessEvent(zvtest::App(), XtIMTimer);
    EXPECT_TRUE(fired);
}
