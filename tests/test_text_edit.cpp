// XmText editing under the private Xvfb: deletion, kill and unkill with the
// server's cut buffers (also when the server has none), new lines and
// indentation, clearing the selection, overstrike, a non-editable text,
// activation, focus and traversal.  Keys go through the real translation
// table.
#include <gtest/gtest.h>
#include "xfixture.h"
#include "text_keys.h"
#include "text_pointer.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/BulletinB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>

#include <cstring>
#include <string>
#include <vector>

#include "ara.h"
#include "ara_notation.h"
#include "actions_p.h"
#include "input_p.h"
#include "output_p.h"
#include "source_p.h"


namespace {

using namespace texttest;

// ---- The server's cut buffers. ----

Atom CutBuffer(int i) { return XA_CUT_BUFFER0 + i; }

// A missing buffer comes back as an empty string, and so does one whose type is not STRING,
// because XFetchBuffer hands out only STRING data. The length comes from the server and not from a
// terminator, so NUL bytes in the buffer survive.
std::string FetchBuffer(int i) {
    Display *dpy = zvtest::XDisplay();
    XSync(dpy, False);
    int n = 0;
    char *bytes = XFetchBuffer(dpy, &n, i);
    std::string s(bytes ? bytes : "", bytes ? n : 0);
    if (bytes) XFree(bytes);
    return s;
}

// The size is passed explicitly, so a string with NUL bytes is stored whole. The sync makes the
// server process the store before the test goes on.
void StoreBuffer(int i, const std::string &s) {
    Display *dpy = zvtest::XDisplay();
    XStoreBuffer(dpy, s.data(), static_cast<int>(s.size()), i);
    XSync(dpy, False);
}

// Removes the eight properties themselves from the root window, which is not the same as storing
// empty strings: the server refuses to rotate a set of properties when one of them does not exist.
void DeleteAllBuffers() {
    Display *dpy = zvtest::XDisplay();
    for (int i = 0; i < 8; ++i) XDeleteProperty(dpy, DefaultRootWindow(dpy), CutBuffer(i));
    XSync(dpy, False);
}

// The tests build their own widgets, but the cut buffers sit on the server's root window and
// outlast a test. A test that relies on what a buffer held before its action therefore stores or
// deletes it first.
class TextEdit : public ::testing::Test {
  protected:
    // Keyboard language and direction are set without naming a widget, so they are put to known
    // values before each test creates its text. The X check comes first because what follows needs
    // a display.
    void SetUp() override {
        ZV_REQUIRE_X();
        AraSetKbdLang(ARA_KBD_LATIN);
        AraSetDirection(ARA_DIR_LTR);
    }
    LayerSettings saved_;
};

// ---- Deletion. ----

TEST_F(TextEdit, DeletionKeysAndActions) {
    // A row with a null action types its keys, otherwise the action runs directly. In "ab cd\nef
    // gh" the second line starts at 6: deleting to the start of the line from 9 takes "ef " and
    // leaves the cursor at 6, while from 6 itself there is nothing left on the line, so the
    // newline at 5 goes and the two lines join.
    struct Case {
        const char *value;
        XmTextPosition cursor;
        std::vector<Key> keys;
        const char *action;  // when no keys
        const char *result;
        XmTextPosition cursor_after;
        int bells;
    } cases[] = {
        {"abc", 2, {{XK_BackSpace, 0}}, nullptr, "ac", 1, 0},
        {"abc", 1, {{XK_Delete, 0}}, nullptr, "ac", 1, 0},
        {"abc", 0, {{XK_BackSpace, 0}}, nullptr, "abc", 0, 1},  // nothing before
        {"abc", 3, {{XK_Delete, 0}}, nullptr, "abc", 3, 1},     // nothing after
        {"ab cd\nef", 1, {{XK_Delete, ControlMask}}, nullptr, "a\nef", 1, 0},
        {"ab cd\nef", 5, {{XK_Delete, ControlMask}}, nullptr, "ab cdef", 5, 0},  // the newline
        {"one two three", 8, {}, "delete-previous-word", "one three", 4, 0},
        {"one two three", 4, {}, "delete-previous-word", "two three", 0, 0},
        {"one two three", 4, {}, "delete-next-word", "one three", 4, 0},
        {"ab cd\nef gh", 9, {}, "delete-to-start-of-line", "ab cd\ngh", 6, 0},
        {"ab cd\nef gh", 6, {}, "delete-to-start-of-line", "ab cdef gh", 5, 0},
        {"ab cd\nef gh", 8, {}, "delete-to-end-of-line", "ab cd\nef", 8, 0},
    };
    for (const Case &c : cases) {
        // verifyBell is on so that a deletion with nothing to delete can be heard; the rows at
        // either end of "abc" expect one bell.
        TextBox box(c.value, {{XmNverifyBell, True}});
        XmTextSetInsertionPosition(box.text, c.cursor);
        // Reset after the widget is set up, so that only the deletion under test is counted.
        zvtest::ResetBells();
        if (c.action)
            Act(box.text, c.action);
        else
            TypeEach(box.text, c.keys);
        // A bell is a request to the server like any other; the sync gets it processed before the
        // count is read.
        XSync(XtDisplay(box.text), False);
        std::string what = std::string(c.value) + " at " + std::to_string(c.cursor) + " " +
                           (c.action ? c.action : "key");
        EXPECT_EQ(box.Value(), c.result) << what;
        EXPECT_EQ(box.Cursor(), c.cursor_after) << what;
        EXPECT_EQ(zvtest::Bells(), c.bells) << what;
    }
}

// The block the modify-verify callbacks get for a deletion: the deletion
// keys give an empty text (a callback may take its length with strlen),
// XmTextRemove gives none, as the toolkit's own widget does.
void NoteDeletionText(Widget, XtPointer closure, XtPointer call) {
    // The closure is the test's own string, and each call overwrites it, so the last call is the
    // one seen. The null test has to come before strlen, and keeps "no text" apart from "text of
    // length zero".
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    *static_cast<std::string *>(closure) = cb->text->ptr == nullptr ? "NULL"
                                           : std::strlen(cb->text->ptr) == 0 ? "empty"
                                                                             : cb->text->ptr;
}

TEST_F(TextEdit, DeletionsHandTheVerifyCallbacksWhatTheToolkitDoes) {
    struct Case {
        std::vector<Key> keys;  // none: XmTextRemove of a selection
        const char *want;
    } cases[] = {
        {{{XK_BackSpace, 0}}, "empty"},
        {{{XK_Delete, 0}}, "empty"},
        {{{XK_Delete, ControlMask}}, "empty"},
        {{}, "NULL"},
    };
    for (const Case &c : cases) {
        TextBox box("one two three");
        // At 4 there is a character on both sides and more text up to the end of the line, so each
        // of the three key rows has something to delete and the callback has a reason to run.
        XmTextSetInsertionPosition(box.text, 4);
        // A starting value that differs from both expected ones, so a callback that did not run
        // shows up as such.
        std::string seen = "not called";
        XtAddCallback(box.text, XmNmodifyVerifyCallback, NoteDeletionText, &seen);
        if (c.keys.empty()) {
            // XmTextRemove works on the primary selection, so "one" is selected first, with the
            // time of the last event processed as the time of ownership.
            XmTextSetSelection(box.text, 0, 3, XtLastTimestampProcessed(XtDisplay(box.text)));
            EXPECT_TRUE(XmTextRemove(box.text));
        } else {
            TypeEach(box.text, c.keys);
        }
        EXPECT_EQ(seen, c.want) << (c.keys.empty() ? "XmTextRemove" : "key");
    }
}

// The selection "bc" and the cursor at 7 are kept apart to show which of them BackSpace acts on.
// Outside add mode the selection goes, leaving "adefgh"; in add mode the character before the
// cursor, "g", goes, leaving "abcdefh".
TEST_F(TextEdit, BackSpaceDeletesASelectionElsewhereOutsideAddMode) {
    for (bool add_mode : {false, true}) {
        TextBox box("abcdefgh");
        DragSelect(box.text, 1, 3);
        XmTextSetInsertionPosition(box.text, 7);
        // Moving the cursor must not have dropped the selection, or both rounds would only test
        // deleting the previous character.
        ASSERT_EQ(Selection(box.text), std::make_pair(XmTextPosition(1), XmTextPosition(3)));
        XmTextSetAddMode(box.text, add_mode);
        TypeEach(box.text, {{XK_BackSpace, 0}});
        EXPECT_EQ(box.Value(), add_mode ? "abcdefh" : "adefgh") << "add mode " << add_mode;
    }
}

// With nothing selected each of the two actions rings once, which makes two bells although
// verifyBell is off. A bell for a missing selection does not depend on that resource.
TEST_F(TextEdit, DeleteSelectionWithoutOneRingsWhateverVerifyBell) {
    TextBox box("abc", {{XmNverifyBell, False}});
    zvtest::ResetBells();
    Act(box.text, "delete-selection");
    Act(box.text, "clear-selection");
    XSync(XtDisplay(box.text), False);
    EXPECT_EQ(zvtest::Bells(), 2);
    EXPECT_EQ(box.Value(), "abc");
}

// ---- Kill and unkill. ----

TEST_F(TextEdit, KillToEndOfLineRotatesTheCutBuffers) {
    // The first kill takes positions 5 to 10, " line", into buffer 0 and pushes "older" to buffer
    // 1. The cursor stays at 5, now directly before the newline, which is the case the second kill
    // tests: neither buffer may change then.
    TextBox box("first line\nsecond");
    StoreBuffer(0, "older");
    XmTextSetInsertionPosition(box.text, 5);
    Act(box.text, "kill-to-end-of-line");
    EXPECT_EQ(box.Value(), "first\nsecond");
    EXPECT_EQ(FetchBuffer(0), " line");
    EXPECT_EQ(FetchBuffer(1), "older");
    // At the end of the line the newline goes and is not kept.
    Act(box.text, "kill-to-end-of-line");
    EXPECT_EQ(box.Value(), "firstsecond");
    EXPECT_EQ(FetchBuffer(0), " line");
    EXPECT_EQ(FetchBuffer(1), "older");
}

TEST_F(TextEdit, KillThenUnkillRestoresTheText) {
    // Each kill must leave the cursor where the killed text began, since unkill inserts at the
    // cursor. For example, kill-previous-word at 8 removes positions 4 to 8, "two ", and leaves
    // the cursor at 4, where putting it back gives the old value.
    struct Case {
        const char *action;
        XmTextPosition cursor;
        const char *killed;
    } cases[] = {
        {"kill-previous-word", 8, "two "},
        {"kill-next-word", 4, "two "},
        {"kill-previous-character", 6, "w"},
        {"kill-next-character", 5, "w"},
        {"kill-to-start-of-line", 7, "one two"},
    };
    for (const Case &c : cases) {
        const std::string value = "one two three";
        TextBox box(value);
        XmTextSetInsertionPosition(box.text, c.cursor);
        Act(box.text, c.action);
        EXPECT_EQ(FetchBuffer(0), c.killed) << c.action;
        EXPECT_NE(box.Value(), value);
        Act(box.text, "unkill");
        EXPECT_EQ(box.Value(), value) << c.action;
    }
    // The selection, killed and put back at the cursor.
    TextBox box("abcdef");
    // Setting the selection also puts the cursor at its right end, 4. The kill must bring it back
    // to 1, and the three characters put back move it to 4 again.
    XmTextSetSelection(box.text, 1, 4, CurrentTime);
    Act(box.text, "kill-selection");
    EXPECT_EQ(box.Value(), "aef");
    EXPECT_EQ(FetchBuffer(0), "bcd");
    EXPECT_EQ(box.Cursor(), 1);
    Act(box.text, "unkill");
    EXPECT_EQ(box.Value(), "abcdef");
    EXPECT_EQ(box.Cursor(), 4);
}

TEST_F(TextEdit, KillWorksWhenTheServerHasNoCutBuffers) {
    TextBox box("alpha beta");
    // Rotation needs the eight properties to exist, so with none of them the kill has to get by
    // without a plain rotate and still leave "beta" in buffer 0.
    DeleteAllBuffers();
    XmTextSetInsertionPosition(box.text, 6);
    Act(box.text, "kill-next-word");
    EXPECT_EQ(box.Value(), "alpha ");
    EXPECT_EQ(FetchBuffer(0), "beta");
    // One buffer stored by another client with another type.
    DeleteAllBuffers();
    // Only buffer 1 exists now, with a type other than STRING, so the next kill meets a mix of
    // present and missing buffers. The 5 leaves out the terminating NUL.
    Display *dpy = zvtest::XDisplay();
    const char utf8[] = "other";
    XChangeProperty(dpy, DefaultRootWindow(dpy), CutBuffer(1),
                    XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(utf8), 5);
    XSync(dpy, False);
    Act(box.text, "kill-previous-word");
    EXPECT_EQ(box.Value(), "");
    EXPECT_EQ(FetchBuffer(0), "alpha ");
    // Rotated with the others, its type kept.
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    // Read as a raw property, because FetchBuffer would return an empty string for this type. The
    // content moved from buffer 1 to buffer 2 when the kill pushed "alpha " into buffer 0.
    // AnyPropertyType lets the actual type be reported, and False leaves the property in place.
    XGetWindowProperty(dpy, DefaultRootWindow(dpy), CutBuffer(2), 0, 100, False,
                       AnyPropertyType, &type, &format, &items, &after, &data);
    EXPECT_EQ(type, XInternAtom(dpy, "UTF8_STRING", False));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data), items), "other");
    if (data) XFree(data);
}

TEST_F(TextEdit, UnkillDropsNulBytesAndAnEmptyBufferRings) {
    TextBox box("[]", {{XmNverifyBell, True}});
    XmTextSetInsertionPosition(box.text, 1);
    // The explicit length keeps the two NUL bytes, which a plain literal would cut at the first.
    // Five bytes are stored but three characters inserted, so the cursor goes from 1 to 4.
    StoreBuffer(0, std::string("a\0b\0c", 5));
    Act(box.text, "unkill");
    EXPECT_EQ(box.Value(), "[abc]");
    EXPECT_EQ(box.Cursor(), 4);
    // An empty buffer gives unkill nothing to insert: the text stays as it is and, with verifyBell
    // on, one bell rings.
    StoreBuffer(0, "");
    zvtest::ResetBells();
    Act(box.text, "unkill");
    XSync(XtDisplay(box.text), False);
    EXPECT_EQ(box.Value(), "[abc]");
    EXPECT_EQ(zvtest::Bells(), 1);
}

// Filling the cut buffer does not depend on the removal being accepted: the callback refuses the
// change and the text stays whole, yet "def" is in buffer 0.
TEST_F(TextEdit, ARefusedKillStillFillsTheCutBuffer) {
    TextBox box("abc def");
    XtAddCallback(box.text, XmNmodifyVerifyCallback,
                  [](Widget, XtPointer, XtPointer call) {
                      static_cast<XmTextVerifyCallbackStruct *>(call)->doit = False;
                  },
                  nullptr);
    // Known content beforehand, so that finding "def" later proves this kill wrote it and that it
    // is not left from another test.
    StoreBuffer(0, "before");
    XmTextSetInsertionPosition(box.text, 4);
    Act(box.text, "kill-next-word");
    EXPECT_EQ(box.Value(), "abc def");
    EXPECT_EQ(FetchBuffer(0), "def");
}

// ---- Non-editable text. ----

TEST_F(TextEdit, ANonEditableTextRefusesEveryEditRingingOnlyWithVerifyBell) {
    // Of the five keys, four try to edit and ring; Tab does not. With the five actions below that
    // makes the 9 bells expected when verifyBell is on.
    const std::vector<Key> keys = {{XK_BackSpace, 0}, {XK_Delete, 0}, {XK_Return, 0},
                                   {XK_x, 0},         {XK_Tab, 0}};
    const char *actions[] = {"kill-next-word", "unkill", "newline-and-indent",
                             "newline-and-backup", "delete-next-word"};
    for (Boolean bell : {True, False}) {
        TextBox box("abc def", {{XmNeditable, False}, {XmNverifyBell, static_cast<XtArgVal>(bell)}});
        // The buffer is filled and the cursor put inside the text so that unkill, BackSpace and
        // Delete would have something to do. The refusals then come from the text not being
        // editable, and not from an empty buffer or an end of the text.
        StoreBuffer(0, "zz");
        XmTextSetInsertionPosition(box.text, 3);
        zvtest::ResetBells();
        for (const Key &k : keys) TypeEach(box.text, {k});
        for (const char *a : actions) Act(box.text, a);
        XSync(XtDisplay(box.text), False);
        EXPECT_EQ(box.Value(), "abc def");
        // Tab moves the focus instead in a non-editable text.
        EXPECT_EQ(zvtest::Bells(), bell ? 9 : 0) << "verifyBell " << int(bell);
    }
}

// ---- New lines. ----

TEST_F(TextEdit, NewlinesAndIndentation) {
    // newline-and-indent copies the white space that starts the line, but only as far as the
    // cursor. At 5 in "\t  abc" it inserts a newline and three characters, so the cursor ends at 5
    // + 1 + 3 = 9; at 1 only the tab lies before the cursor, so it ends at 1 + 1 + 1 = 3.
    // newline-and-backup inserts the newline but leaves the cursor before it.
    struct Case {
        std::string value;
        XmTextPosition cursor;
        const char *action;
        std::string result;
        XmTextPosition cursor_after;
    } cases[] = {
        {"ab", 1, "newline", "a\nb", 2},
        {"ab", 1, "newline-and-backup", "a\nb", 1},
        {"\t  abc", 3, "newline-and-indent", "\t  \n\t  abc", 7},
        {"\t  abc", 5, "newline-and-indent", "\t  ab\n\t  c", 9},
        {"\t  abc", 1, "newline-and-indent", "\t\n\t  abc", 3},
        {"x\n  abc", 7, "newline-and-indent", "x\n  abc\n  ", 10},
        {"abc", 2, "newline-and-indent", "ab\nc", 3},
    };
    for (const Case &c : cases) {
        TextBox box(c.value);
        XmTextSetInsertionPosition(box.text, c.cursor);
        Act(box.text, c.action);
        EXPECT_EQ(ara_test::Notation(box.Value()), ara_test::Notation(c.result))
            << c.action << " at " << c.cursor;
        EXPECT_EQ(box.Cursor(), c.cursor_after) << c.action << " at " << c.cursor;
    }
}

// The selection covers the second tab and the "f". Once it is gone, one tab is left before the
// cursor, so the new line is indented by one tab and not by the two the line had before; the
// cursor ends at 1 + 1 + 1 = 3.
TEST_F(TextEdit, NewlineAndIndentOverASelectionCopiesOnlyWhatRemains) {
    TextBox box("\t\tfoo");
    XmTextSetSelection(box.text, 1, 3, CurrentTime);
    ASSERT_EQ(box.Cursor(), 3);
    Act(box.text, "newline-and-indent");
    EXPECT_EQ(ara_test::Notation(box.Value()), ara_test::Notation("\t\n\too"));
    EXPECT_EQ(box.Cursor(), 3);
}

TEST_F(TextEdit, ReturnAndTabInAMultiLineText) {
    TextBox box("ab");
    XmTextSetInsertionPosition(box.text, 1);
    // Tab is an ordinary character in this editable multi-line text; compare the non-editable text
    // further down, where it moves the focus.
    TypeEach(box.text, {{XK_Return, 0}, {XK_Tab, 0}});
    EXPECT_EQ(ara_test::Notation(box.Value()), ara_test::Notation("a\n\tb"));
    EXPECT_EQ(box.Cursor(), 3);
}

// ---- Clearing, overstrike, add mode. ----

TEST_F(TextEdit, ClearSelectionBlanksAllButLineBreaks) {
    // Positions 1 to 6 hold "bc\nde". The four letters become spaces and the newline stays, so the
    // text keeps its length and its lines.
    TextBox box("abc\ndef\nghi");
    XmTextSetSelection(box.text, 1, 6, CurrentTime);
    Act(box.text, "clear-selection");
    EXPECT_EQ(box.Value(), "a  \n  f\nghi");
}

// Overstrike makes the cursor half as wide as the font is high; back in
// insert mode it is 5 wide, 6 from a 20-pixel font on.  Typing then
// replaces, then inserts again.
TEST_F(TextEdit, ToggleOverstrikeSetsTheCursorWidth) {
    // Half the height is rounded down, so the 13-pixel font gives 6. The 16- and 20-pixel rows
    // stand on either side of the step from 5 to 6 in insert mode.
    struct Case {
        const char *font;
        Dimension height, on, off;
    } cases[] = {{"fixed", 13, 6, 5}, {"8x16", 16, 8, 5}, {"10x20", 20, 10, 6}, {"12x24", 24, 12, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        XmFontList fonts = FontList(c.font);
        TextBox box("abc", {zvtest::A(XmNfontList, (XtArgVal)fonts)});
        XmFontListFree(fonts);  // the widget keeps its own copy
        OutputData od = box.tw()->text.output->data;
        // The expected widths follow from the font's height, so a server that supplies another
        // font must stop the test here and not look like a wrong width.
        ASSERT_EQ(od->cursor_height, c.height);
        EXPECT_EQ(od->cursor_width, c.off);
        XmTextSetInsertionPosition(box.text, 1);
        Act(box.text, "toggle-overstrike");
        EXPECT_EQ(od->cursor_width, c.on);
        // At 1 the "x" replaces "b" and the cursor moves on to 2, which is where the "y" is later
        // inserted between "x" and "c".
        TypeEach(box.text, {{XK_x, 0}});
        EXPECT_EQ(box.Value(), "axc");
        Act(box.text, "toggle-overstrike");
        EXPECT_EQ(od->cursor_width, c.off);
        TypeEach(box.text, {{XK_y, 0}});
        EXPECT_EQ(box.Value(), "axyc");
    }
}

TEST_F(TextEdit, ToggleAddModeAnchorsAtTheDestination) {
    TextBox box("abcdef");
    XmTextSetInsertionPosition(box.text, 4);
    // Written straight into the widget so that destination and cursor differ. An anchor of 2 then
    // shows that the destination was used, where the cursor would have given 4.
    box.tw()->text.dest_position = 2;
    Act(box.text, "toggle-add-mode");
    EXPECT_TRUE(XmTextGetAddMode(box.text));
    EXPECT_EQ(_XmTextGetAnchor(box.text), 2);
    Act(box.text, "toggle-add-mode");
    EXPECT_FALSE(XmTextGetAddMode(box.text));
}

// ---- The input record follows edits. ----

TEST_F(TextEdit, ExtensionRangeFollowsEditsWithoutGoingNegative) {
    TextBox box("0123456789");
    InputData data = box.tw()->text.input->data;
    // The range 4 to 8 is edited by replacing from..to with the insert. Deleting 2 to 6 catches
    // the left end, which falls back to 2, while the right end moves by the four characters
    // removed, from 8 to 4. Deleting the whole text brings both ends to 0 and not below.
    struct Case {
        XmTextPosition left, right, from, to;
        const char *insert;
        XmTextPosition want_left, want_right;
    } cases[] = {
        {4, 8, 0, 0, "xx", 6, 10},  // inserted before
        {4, 8, 8, 8, "xx", 4, 10},  // at the right end: it moves
        {4, 8, 4, 4, "xx", 4, 10},  // at the left end: it stays
        {4, 8, 2, 6, "", 2, 4},     // the left end deleted
        {4, 8, 0, 10, "", 0, 0},    // both deleted
    };
    for (const Case &c : cases) {
        // Resetting the text is itself a change of text, so it comes before the range is written;
        // after that only the replace below can move it.
        XmTextSetString(box.text, const_cast<char *>("0123456789"));
        data->orig_left = c.left;
        data->orig_right = c.right;
        XmTextReplace(box.text, c.from, c.to, const_cast<char *>(c.insert));
        EXPECT_EQ(data->orig_left, c.want_left) << c.from << ".." << c.to;
        EXPECT_EQ(data->orig_right, c.want_right) << c.from << ".." << c.to;
    }
}

// ---- Activation, focus and traversal. ----

TEST_F(TextEdit, ReturnInASingleLineTextPressesTheDialogsDefaultButton) {
    // One Return must do two things: call the text's own activate callback and press the bulletin
    // board's default button. Each has its own counter, so a lost or doubled call shows which side
    // failed.
    Display *dpy = zvtest::XDisplay();
    Widget shell = XtAppCreateShell("dialog", "ZvTest", topLevelShellWidgetClass, dpy, nullptr, 0);
    Widget board = XmCreateBulletinBoard(shell, const_cast<char *>("board"), nullptr, 0);
    Widget ok = XmCreatePushButton(board, const_cast<char *>("ok"), nullptr, 0);
    XtManageChild(ok);
    static XmFontList fonts = FontList("fixed");
    Widget text = XtVaCreateManagedWidget("field", xmTextWidgetClass, board, XmNeditMode,
                                          XmSINGLE_LINE_EDIT, XmNfontList, fonts, XmNy, 40,
                                          nullptr);
    XtVaSetValues(board, XmNdefaultButton, ok, nullptr);
    XtManageChild(board);
    int pressed = 0, activated = 0;
    XtAddCallback(ok, XmNactivateCallback,
                  [](Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); }, &pressed);
    XtAddCallback(text, XmNactivateCallback,
                  [](Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); }, &activated);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    // Keys go to the widget with the focus, so the text is given it once the shell is realized and
    // its first events have been handled.
    XmProcessTraversal(text, XmTRAVERSE_CURRENT);
    zvtest::ProcessPending();
    TypeEach(text, {{XK_Return, 0}});
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(pressed, 1);
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
}

// Builds a focus event by hand. Clearing it first leaves no stray values in the fields not set
// here, and NotifyNormal marks a plain focus change, not one caused by a keyboard grab.
XEvent FocusEvent(Widget w, int type, bool synthetic) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xfocus.type = type;
    e.xfocus.display = XtDisplay(w);
    e.xfocus.window = XtWindow(w);
    e.xfocus.send_event = synthetic;
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyAncestor;
    return e;
}

TEST_F(TextEdit, OnlyASyntheticFocusInTakesTheDestination) {
    TextBox box("abc");
    Display *dpy = XtDisplay(box.text);
    XmTextSetInsertionPosition(box.text, 2);
    // Gives up the destination first, so that having it later can only come from a focus event.
    _XmTextSetDestinationSelection(box.text, 0, True, CurrentTime);
    ASSERT_FALSE(_XmTextHasDestination(box.text));
    XEvent real = FocusEvent(box.text, FocusIn, false);
    // Dispatched within the process, because an event that went through XSendEvent would arrive
    // marked as sent and could not stand for a real one.
    XtDispatchEvent(&real);
    EXPECT_FALSE(_XmTextHasDestination(box.text));
    EXPECT_EQ(box.Cursor(), 2);
    XEvent sent = FocusEvent(box.text, FocusIn, true);
    // This one goes through the server, which sets the send_event mark on delivery, and is
    // dispatched when the pending events are processed. Afterwards the widget, the toolkit and the
    // server's selection owner must agree, and the destination must be at the cursor, 2.
    XSendEvent(dpy, XtWindow(box.text), False, FocusChangeMask, &sent);
    zvtest::ProcessPending();
    EXPECT_TRUE(_XmTextHasDestination(box.text));
    EXPECT_EQ(XmGetDestination(dpy), box.text);
    EXPECT_EQ(XGetSelectionOwner(dpy, XInternAtom(dpy, "MOTIF_DESTINATION", False)),
              XtWindow(box.text));
    EXPECT_EQ(box.tw()->text.dest_position, 2);
}

TEST_F(TextEdit, TabGroupsTraverseUnlessLosingFocusIsRefused) {
    Display *dpy = zvtest::XDisplay();
    Widget shell = XtAppCreateShell("two", "ZvTest", topLevelShellWidgetClass, dpy, nullptr, 0);
    Widget column = XmCreateRowColumn(shell, const_cast<char *>("column"), nullptr, 0);
    static XmFontList fonts = FontList("fixed");
    Widget first = XtVaCreateManagedWidget("first", xmTextWidgetClass, column, XmNeditMode,
                                           XmMULTI_LINE_EDIT, XmNeditable, False, XmNfontList,
                                           fonts, nullptr);
    Widget second = XtVaCreateManagedWidget("second", xmTextWidgetClass, column, XmNfontList,
                                            fonts, nullptr);
    XtManageChild(column);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    // The server accepts this only for a viewable window, so it follows realizing the shell and
    // handling the pending events.
    XSetInputFocus(dpy, XtWindow(shell), RevertToParent, CurrentTime);
    XmProcessTraversal(first, XmTRAVERSE_CURRENT);
    zvtest::ProcessPending();
    ASSERT_EQ(XmGetFocusWidget(shell), first);

    // The callback reads this flag through its closure, so the same Tab can be refused once and
    // let through the next time without changing the callback list.
    bool refuse = true;
    XtAddCallback(first, XmNlosingFocusCallback,
                  [](Widget, XtPointer r, XtPointer call) {
                      if (*static_cast<bool *>(r))
                          static_cast<XmTextVerifyCallbackStruct *>(call)->doit = False;
                  },
                  &refuse);
    TypeEach(first, {{XK_Tab, 0}});  // a non-editable text: next tab group
    EXPECT_EQ(XmGetFocusWidget(shell), first) << "refused by losingFocus";
    // A refused traversal must not leave the widget marked as traversed, since the focus did not
    // move.
    EXPECT_FALSE(zvtext::TW(first)->text.traversed);
    refuse = false;
    TypeEach(first, {{XK_Tab, 0}});
    EXPECT_EQ(XmGetFocusWidget(shell), second);
    // A tab group that is not exclusive does not traverse by arrows.
    Act(second, "traverse-prev");
    EXPECT_EQ(XmGetFocusWidget(shell), second);
    // Shift-Tab does go back to the previous tab group, which shows that the arrow action above
    // stayed put because of its kind and not because there was nowhere to go.
    TypeEach(second, {{XK_Tab, ShiftMask}});
    EXPECT_EQ(XmGetFocusWidget(shell), first);
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
}

}  // namespace
