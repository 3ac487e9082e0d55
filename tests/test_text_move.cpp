// XmText movement under the private Xvfb: keys through the real translation
// table move the cursor in logical order on a mixed Arabic/Latin text, by
// character, word, displayed line, paragraph, page and to the ends of the
// text; vertical moves and clicks go through the visual mapping; the
// "extend" form and add mode; the scrolling actions.
#include <gtest/gtest.h>
#include "xfixture.h"
#include "text_keys.h"

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>

#include <cstring>
#include <string>
#include <vector>

#include "ara.h"
#include "ara_notation.h"
#include "output_p.h"
#include "source_p.h"


namespace {

using ara_test::Ar;

using namespace texttest;

// Gives both ends of the selection as one value, so a test compares them in a single check. With
// no selection the result is {-1, -1}, which cannot match a real range.
std::pair<XmTextPosition, XmTextPosition> Selection(Widget w) {
    XmTextPosition left = -1, right = -1;
    if (!XmTextGetSelectionPosition(w, &left, &right)) return {-1, -1};
    return {left, right};
}

class TextMove : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        // Tests start from Latin keys and left-to-right lines. Those that want right-to-left lines
        // change the direction before they create their TextBox.
        AraSetKbdLang(ARA_KBD_LATIN);
        AraSetDirection(ARA_DIR_LTR);
    }
    // As a member it is constructed before SetUp changes the language and direction, and destroyed
    // after the test body has ended.
    LayerSettings saved_;
};

// Line 0: "ab LBN cd" 0-8, newline 9; line 1: "SLAM xy" 10-16, newline 17;
// line 2 empty (newline 18); line 3: "last words" 19-28; end 29.
const std::string kMixed = Ar("ab LBN cd") + "\n" + Ar("SLAM xy") + "\n\nlast words";

TEST_F(TextMove, KeysMoveInLogicalOrderInBothDirections) {
    struct Case {
        int direction;
        XmTextPosition from;
        Key key;
        XmTextPosition to;
        const char *what;
    } cases[] = {
        {ARA_DIR_LTR, 0, {XK_Right, 0}, 1, "next character"},
        {ARA_DIR_LTR, 4, {XK_Left, 0}, 3, "previous character"},
        {ARA_DIR_LTR, 0, {XK_Left, 0}, 0, "previous character at the start"},
        {ARA_DIR_LTR, 29, {XK_Right, 0}, 29, "next character at the end"},
        {ARA_DIR_RTL, 11, {XK_Right, 0}, 12, "osfRight in a right-to-left line"},
        {ARA_DIR_RTL, 11, {XK_Left, 0}, 10, "osfLeft in a right-to-left line"},
        {ARA_DIR_LTR, 0, {XK_Right, ControlMask}, 3, "next word"},
        {ARA_DIR_LTR, 4, {XK_Left, ControlMask}, 3, "previous word from inside one"},
        {ARA_DIR_LTR, 3, {XK_Left, ControlMask}, 0, "previous word from a word start"},
        {ARA_DIR_LTR, 12, {XK_Home, 0}, 10, "line start"},
        {ARA_DIR_LTR, 12, {XK_End, 0}, 17, "line end: onto the newline"},
        {ARA_DIR_RTL, 12, {XK_Home, 0}, 10, "line start of a right-to-left line"},
        {ARA_DIR_RTL, 12, {XK_End, 0}, 17, "line end of a right-to-left line"},
        {ARA_DIR_LTR, 21, {XK_End, 0}, 29, "line end on the last line"},
        {ARA_DIR_LTR, 12, {XK_Home, ControlMask}, 0, "beginning of file"},
        {ARA_DIR_LTR, 12, {XK_End, ControlMask}, 29, "end of file"},
        {ARA_DIR_LTR, 2, {XK_Down, 0}, 12, "next line keeps the column"},
        {ARA_DIR_LTR, 12, {XK_Up, 0}, 2, "previous line keeps the column"},
        {ARA_DIR_LTR, 21, {XK_Down, 0}, 29, "next line on the last line: the end"},
        {ARA_DIR_LTR, 5, {XK_Up, 0}, 0, "previous line on the first line: position 0"},
        {ARA_DIR_LTR, 2, {XK_Down, ControlMask}, 19, "next paragraph: past the empty line"},
        {ARA_DIR_LTR, 21, {XK_Up, ControlMask}, 19, "previous paragraph: this one's start"},
        {ARA_DIR_LTR, 19, {XK_Up, ControlMask}, 0, "previous paragraph from a paragraph start"},
    };
    for (const Case &c : cases) {
        AraSetDirection(c.direction);
        // A new box per row, so no scroll offset, selection or remembered state passes from one
        // case to the next.
        TextBox box(kMixed, {}, 6, 30);
        XmTextSetInsertionPosition(box.text, c.from);
        zvtest::ProcessPending();
        TypeEach(box.text, {c.key});
        EXPECT_EQ(box.Cursor(), c.to) << c.what << " from " << c.from;
        // An unchanged text shows that the key was taken as a movement and did not insert or
        // delete anything.
        EXPECT_EQ(box.Value(), kMixed) << c.what;
    }
}

TEST_F(TextMove, RightArrowInARightToLeftRunDrawsTheCursorFurtherLeft) {
    AraSetDirection(ARA_DIR_RTL);
    TextBox box(Ar("SLAM"), {}, 2, 20);
    XmTextSetInsertionPosition(box.text, 1);
    Position x1, y1, x2, y2;
    // The x of position 1 is read before the key press, to be compared with the x of position 2
    // after it.
    ASSERT_TRUE(XmTextPosToXY(box.text, 1, &x1, &y1));
    TypeEach(box.text, {{XK_Right, 0}});
    ASSERT_EQ(box.Cursor(), 2);
    ASSERT_TRUE(XmTextPosToXY(box.text, 2, &x2, &y2));
    EXPECT_LT(x2, x1);
    // The x kept in the widget for drawing the cursor must agree with the one worked out from the
    // position.
    EXPECT_EQ(box.tw()->text.cursor_position_x, x2);
}

// The column is taken afresh from where the cursor stands. The lines start at 0, 14 and 18: Down
// from column 10 stops at 17, the newline after "xyz", and the next Down goes to 18 + 3 = 21, not
// back to column 10 at 28.
TEST_F(TextMove, VerticalMovesKeepTheColumnUnlessTheyLandAtALineEnd) {
    // Column 10 through a line of three characters and on.
    TextBox box("0123456789abc\nxyz\n0123456789abc", {}, 5, 20);
    XmTextSetInsertionPosition(box.text, 10);
    zvtest::ProcessPending();
    TypeEach(box.text, {{XK_Down, 0}});
    EXPECT_EQ(box.Cursor(), 17) << "the end of \"xyz\"";
    TypeEach(box.text, {{XK_Down, 0}});
    EXPECT_EQ(box.Cursor(), 21) << "aims at that end's x, column 3";
}

TEST_F(TextMove, PagesScrollAndKeepTheCursorsScreenPoint) {
    std::string text;
    // Numbering from 10 to 49 keeps two digits throughout, so a line is 8 positions with its
    // newline and line n starts at 8 * n.
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(10 + i) + "\n";
    TextBox box(text, {}, 5, 20);
    XmTextSetInsertionPosition(box.text, 2);
    zvtest::ProcessPending();
    TypeEach(box.text, {{XK_Next, 0}});
    EXPECT_EQ(XmTextGetTopCharacter(box.text), 4 * 8) << "four lines of a five-line view";
    // The cursor was on row 0, column 2 of the view and is there again after the page: 32 + 2 =
    // 34.
    EXPECT_EQ(box.Cursor(), 4 * 8 + 2);
    TypeEach(box.text, {{XK_Next, 0}});
    EXPECT_EQ(box.Cursor(), 8 * 8 + 2);
    TypeEach(box.text, {{XK_Prior, 0}});
    EXPECT_EQ(XmTextGetTopCharacter(box.text), 4 * 8);
    EXPECT_EQ(box.Cursor(), 4 * 8 + 2);
}

TEST_F(TextMove, PageRightScrollsALongLineSideways) {
    std::string line(200, 'x');
    TextBox box(line + "\nshort", {}, 3, 20);
    zvtest::ProcessPending();
    XmTextWidget tw = box.tw();
    // The view must start unscrolled, or the later checks for a positive offset and a return to 0
    // would prove nothing.
    ASSERT_EQ(tw->text.output->data->h_offset, 0);
    TypeEach(box.text, {{XK_Next, ControlMask}});
    EXPECT_GT(tw->text.output->data->h_offset, 0);
    EXPECT_GT(box.Cursor(), 0);
    TypeEach(box.text, {{XK_Prior, ControlMask}});
    EXPECT_EQ(tw->text.output->data->h_offset, 0);
}

// The anchor stays at 4 while the cursor moves. Two steps forward select 4..6; three back take the
// cursor from 6 across the anchor to 3, which turns the range into 3..4. Going to the line end
// crosses it again and gives 4..10.
TEST_F(TextMove, ExtendGrowsAndShrinksTheSelectionAroundTheAnchor) {
    TextBox box("abcdefghij");
    XmTextSetInsertionPosition(box.text, 4);
    Act(box.text, "forward-character", {"extend"});
    Act(box.text, "forward-character", {"extend"});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(4), XmTextPosition(6)));
    for (int i = 0; i < 3; ++i) Act(box.text, "backward-character", {"extend"});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(3), XmTextPosition(4)));
    EXPECT_EQ(box.Cursor(), 3);
    Act(box.text, "end-of-line", {"extend"});
    EXPECT_EQ(Selection(box.text), std::make_pair(XmTextPosition(4), XmTextPosition(10)));
}

TEST_F(TextMove, AMoveWithoutShiftCollapsesTheSelectionOutsideAddMode) {
    for (bool add_mode : {false, true}) {
        TextBox box("abcdefghij");
        XmTextSetSelection(box.text, 2, 6, CurrentTime);
        XmTextSetAddMode(box.text, add_mode);
        TypeEach(box.text, {{XK_Right, 0}});
        // Setting the selection leaves the cursor at its right end, 6, so Right goes to 7 in both
        // modes; only the fate of the selection differs.
        EXPECT_EQ(box.Cursor(), 7);
        XmTextPosition left = 0, right = 0;
        // An empty range counts as no selection, even if the call reports success.
        bool has = XmTextGetSelectionPosition(box.text, &left, &right) && left < right;
        EXPECT_EQ(has, add_mode) << "add mode " << add_mode;
    }
}

TEST_F(TextMove, AClickPutsTheCursorUnderThePointer) {
    // Single clicks: no two of them make a double click.
    Display *dpy = zvtest::XDisplay();
    // The multi-click time belongs to the display, not to one widget, so the old value is kept and
    // put back after the loops.
    const int multi = XtGetMultiClickTime(dpy);
    XtSetMultiClickTime(dpy, 1);
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        AraSetDirection(direction);
        TextBox box(Ar("ab LBN cd\nSLAM xy"), {}, 3, 30);
        // Position 1 is in Latin text, 4 inside the Arabic word of the first line and 12 inside
        // that of the second, so the clicks test both scripts and both lines.
        for (XmTextPosition target : {1, 4, 12}) {
            Position x, y;
            ASSERT_TRUE(XmTextPosToXY(box.text, target, &x, &y));
            XEvent e;
            // Fields not filled in below stay zero, among them the modifier state, so this is a
            // plain click.
            std::memset(&e, 0, sizeof e);
            // The key event only supplies the serial, display, windows and time for the button
            // event; F12 itself is not sent.
            XKeyEvent k = zvtest::KeyEvent(XtDisplay(box.text), XtWindow(box.text), XK_F12, 0);
            e.xbutton.type = ButtonPress;
            e.xbutton.serial = k.serial;
            e.xbutton.display = k.display;
            e.xbutton.window = k.window;
            e.xbutton.root = k.root;
            e.xbutton.time = k.time;
            e.xbutton.x = x + 1;
            // XmTextPosToXY gives the baseline, so the pointer is moved up two pixels to fall
            // within the line.
            e.xbutton.y = y - 2;
            e.xbutton.button = Button1;
            e.xbutton.same_screen = True;
            // The event goes to the head of the client's own queue and is dispatched by the next
            // call. No release follows, so the press alone has to move the cursor.
            XPutBackEvent(XtDisplay(box.text), &e);
            zvtest::ProcessPending();
            EXPECT_EQ(box.Cursor(), target) << "direction " << direction;
        }
    }
    XtSetMultiClickTime(dpy, multi);
}

TEST_F(TextMove, ScrollingActionsLeaveTheCursorWhereItIs) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "line " + std::to_string(10 + i) + "\n";
    TextBox box(text, {}, 5, 20);
    XmTextSetInsertionPosition(box.text, 6 * 8);
    zvtest::ProcessPending();
    XmTextSetTopCharacter(box.text, 3 * 8);
    zvtest::ProcessPending();
    Act(box.text, "scroll-one-line-up");
    // "Up" is the way the text moves, so the top goes forward by a line, from 3 to 4.
    EXPECT_EQ(XmTextGetTopCharacter(box.text), 4 * 8);
    Act(box.text, "scroll-one-line-down");
    EXPECT_EQ(XmTextGetTopCharacter(box.text), 3 * 8);
    EXPECT_EQ(box.Cursor(), 6 * 8);
    // The cursor's line to the top row, then to the bottom one.
    Act(box.text, "scroll-cursor-vertically", {"0"});
    EXPECT_EQ(XmTextGetTopCharacter(box.text), 6 * 8);
    Act(box.text, "scroll-cursor-vertically", {"100"});
    EXPECT_EQ(XmTextGetTopCharacter(box.text), 2 * 8);
    // A percentage that does not parse counts as 0.
    Act(box.text, "scroll-cursor-vertically", {"top"});
    EXPECT_EQ(XmTextGetTopCharacter(box.text), 6 * 8);
    EXPECT_EQ(box.Cursor(), 6 * 8);
}

// The actions are called by name, and position 5 is neither end of the text, so a jump to the
// start or the end would show.
TEST_F(TextMove, SingleLineWidgetsIgnoreVerticalMoves) {
    TextBox box("abc def", {{XmNeditMode, XmSINGLE_LINE_EDIT}}, 1, 20);
    XmTextSetInsertionPosition(box.text, 5);
    for (const char *a : {"next-line", "previous-line", "next-page", "previous-page",
                          "forward-paragraph", "backward-paragraph"}) {
        Act(box.text, a);
        EXPECT_EQ(box.Cursor(), 5) << a;
    }
    // The horizontal actions still work in the same widget, which shows that the unmoved cursor
    // above was not due to actions failing to run.
    Act(box.text, "beginning-of-line");
    EXPECT_EQ(box.Cursor(), 0);
    Act(box.text, "end-of-line");
    EXPECT_EQ(box.Cursor(), 7);
}

}  // namespace
