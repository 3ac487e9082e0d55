// The text field driven by real key and button events through its real
// translation table: typing Latin and Arabic (Ctrl+T, lam-alef), the
// keyboard and direction switches, the field's own keyboard mapping,
// movement and deletion, overstrike, activation, focus and traversal, and
// the primary selection gestures with explicit event times.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Form.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "field_pointer.h"
#include "field_view.h"
#include "kbdmap.h"
#include "key_events.h"
#include "motif_kbdmap.h"

using ara_test::Ar;
using ara_test::Hex;
using zvkeys::Key;
using zvkeys::Press;
using zvkeys::TypeBurst;
using zvkeys::TypeEach;
using zvtest::FieldLayerSettings;
using zvtest::FieldOptions;
using zvtest::FieldView;
using zvtest::Button;
using zvtest::Click;
using zvtest::Dispatch;
using zvtest::Motion;
using zvtest::TimesFromNow;

namespace {

std::string Value(Widget w) {
    char *s = XmTextFieldGetString(w);
    std::string out = s;
    XtFree(s);
    return out;
}

std::vector<Key> Keys(const std::string &chars) {
    std::vector<Key> keys;
    for (char c : chars) keys.push_back({c == ' ' ? XK_space : static_cast<KeySym>(c), 0});
    return keys;
}

// A realized field with the keyboard focus.
struct Box : FieldView {
    explicit Box(const std::string &value, FieldOptions o = FieldOptions()) : FieldView(value, o) {
        XSetInputFocus(zvtest::XDisplay(), XtWindow(shell()), RevertToParent, CurrentTime);
        XmProcessTraversal(widget(), XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    XmTextPosition Cursor() const { return XmTextFieldGetCursorPosition(widget()); }
};

class TextFieldInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zvtest::XAvailable()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(zvtest::XStarted());
        AraSetKbdLang(ARA_KBD_LATIN);
        AraSetDirection(ARA_DIR_LTR);
        AraSetToggleEnabled(1);
    }
    FieldLayerSettings keep_;
    int toggle_ = AraGetToggleEnabled();
    void TearDown() override { AraSetToggleEnabled(toggle_); }
};

// Runs an action with parameters, as a key binding would.
void Act(Widget w, const char *action, std::vector<const char *> params = {}) {
    std::vector<String> p;
    for (const char *s : params) p.push_back(const_cast<char *>(s));
    XEvent e = Press(w, {XK_F12, 0});
    XtCallActionProc(w, const_cast<char *>(action), &e, p.data(), static_cast<Cardinal>(p.size()));
    zvtest::ProcessPending();
}

TEST_F(TextFieldInput, ActionTable) {
    Box box("");
    XtActionList list = nullptr;
    Cardinal n = 0;
    XtGetActionList(xmTextFieldWidgetClass, &list, &n);
    ASSERT_EQ(n, 56u);
    std::vector<std::string> names;
    for (Cardinal i = 0; i < n; ++i) names.push_back(list[i].string);
    XtFree(reinterpret_cast<char *>(list));
    for (const char *name : {"self-insert", "ara_switch_kbd", "ara_switch_direction", "process-press",
                             "secondary-drag", "quick-cut-set", "do-quick-action", "focusIn", "leave"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(TextFieldInput, TypingLatinAndArabic) {
    Box box("");
    Widget w = box.widget();
    TypeEach(w, Keys("ab"));
    EXPECT_EQ(Value(w), "ab");
    // Ctrl+T selects the Arabic keyboard in the layer's key translation:
    // "h" is alef, "b" lam-alef (two characters), space a no-break space.
    TypeEach(w, {{XK_t, ControlMask}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    TypeEach(w, Keys("hb "));
    TypeEach(w, {{XK_t, ControlMask}});
    TypeEach(w, Keys("x"));
    EXPECT_EQ(Hex(Value(w)), Hex("ab\xC7\xE4\xC7\xA0x"));
    EXPECT_EQ(box.Cursor(), 7);
    // Two Ctrl+T queued in one burst toggle twice.
    TypeBurst(w, {{XK_t, ControlMask}, {XK_t, ControlMask}, {XK_y, 0}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(Value(w).back(), 'y');
}

TEST_F(TextFieldInput, KeyboardAndDirectionSwitches) {
    Box box("abc");
    Widget w = box.widget();
    // Alt with either Shift toggles the keyboard language.
    TypeEach(w, {{XK_Shift_R, Mod1Mask}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    TypeEach(w, {{XK_Shift_L, Mod1Mask}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    TypeEach(w, {{XK_Shift_L, Mod1Mask}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    // Refused while the layer forbids switching.
    AraSetToggleEnabled(0);
    TypeEach(w, {{XK_Shift_R, Mod1Mask}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    AraSetToggleEnabled(1);
    AraSetKbdLang(ARA_KBD_LATIN);
    // Control with o or either Shift toggles the direction and redraws
    // this field right-aligned.
    std::string glyphs = zvtest::FieldGlyphs("abc");
    int total = static_cast<int>(glyphs.size()) * box.cell();
    for (Key k : {Key{XK_o, ControlMask}, Key{XK_Shift_R, ControlMask}, Key{XK_Shift_L, ControlMask}}) {
        int before = AraGetDirection();
        TypeEach(w, {k});
        EXPECT_NE(AraGetDirection(), before);
        int x = AraGetDirection() == ARA_DIR_RTL ? box.width() - box.margin() - total : box.margin();
        EXPECT_EQ(box.Band(), zvtest::ExpectedBand(box, {{x, glyphs}}));
    }
    EXPECT_EQ(Value(w), "abc");
}

// Control with either Shift switches the direction once per Shift press: a
// Shift pressed while the other is held continues the chord.  Real key
// events from the server, each step checked on its own.
TEST_F(TextFieldInput, DirectionChordSwitchesOncePerPress) {
    Box box("abc");
    Display *dpy = zvtest::XDisplay();
    struct Step {
        KeySym sym;
        bool down;
        bool switches;
    };
    const KeySym CL = XK_Control_L, CR = XK_Control_R, SL = XK_Shift_L, SR = XK_Shift_R;
    const struct {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"Control_L, Shift_R", {{CL, 1, 0}, {SR, 1, 1}, {SR, 0, 0}, {CL, 0, 0}}},
        {"Control_R, Shift_L", {{CR, 1, 0}, {SL, 1, 1}, {SL, 0, 0}, {CR, 0, 0}}},
        // As xdotool types ctrl+Shift_R: Shift_L first, then Shift_R.
        {"Shift_L held, then Shift_R", {{CL, 1, 0}, {SL, 1, 1}, {SR, 1, 0}, {SR, 0, 0}, {SL, 0, 0}, {CL, 0, 0}}},
        {"Shift_R held, then Shift_L", {{CL, 1, 0}, {SR, 1, 1}, {SL, 1, 0}, {SL, 0, 0}, {SR, 0, 0}, {CL, 0, 0}}},
        // Released in between: a new press, a new switch.
        {"Shift_L, then Shift_R after it", {{CL, 1, 0}, {SL, 1, 1}, {SL, 0, 0}, {SR, 1, 1}, {SR, 0, 0}, {CL, 0, 0}}},
        // Shift first, then Control: no chord.
        {"Shift_L, then Control_L", {{SL, 1, 0}, {CL, 1, 0}, {CL, 0, 0}, {SL, 0, 0}}},
    };
    for (const auto &c : cases) {
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step &s = c.steps[i];
            const int before = AraGetDirection();
            XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, s.sym), s.down, CurrentTime);
            zvtest::ProcessPending();
            EXPECT_EQ(AraGetDirection() != before, s.switches) << c.what << ", step " << i;
        }
    }
    EXPECT_EQ(Value(box.widget()), "abc");
}

// AR_MOTIFKBDMAP "on": the field maps typed bytes below 0xA0 once more
// while the Arabic keyboard is active; any other value maps nothing.
TEST_F(TextFieldInput, OwnKeyboardMapping) {
    const std::string keys = "[]1a";
    for (const char *setting : {"on", "ON", static_cast<const char *>(nullptr)}) {
        zvkeys::MotifKbdMapSetting env(setting);
        bool on = setting && std::strcmp(setting, "on") == 0;
        for (int lang : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
            Box box("");
            AraSetKbdLang(lang);
            const std::string expected = zvkeys::MotifKbdMapExpected(box.widget(), keys, on);
            TypeEach(box.widget(), Keys(keys));
            EXPECT_EQ(Hex(Value(box.widget())), Hex(expected))
                << "AR_MOTIFKBDMAP " << (setting ? setting : "unset") << ", keyboard " << lang;
            EXPECT_EQ(_XmTextMotifKbdMap, on ? 1 : 2);
            AraSetKbdLang(ARA_KBD_LATIN);
        }
    }
}

TEST_F(TextFieldInput, MovementTable) {
    struct Case {
        int direction;
        const char *value;
        long from;
        Key key;
        long to;
        const char *what;
    } cases[] = {
        {ARA_DIR_LTR, "ab  cd", 3, {XK_Left, 0}, 2, "previous character"},
        {ARA_DIR_LTR, "ab  cd", 0, {XK_Left, 0}, 0, "previous character at the start"},
        {ARA_DIR_LTR, "ab  cd", 6, {XK_Right, 0}, 6, "next character at the end"},
        {ARA_DIR_RTL, "\xC7\xC8 \xD4\xCF", 2, {XK_Left, 0}, 1, "osfLeft in RTL goes to the start"},
        {ARA_DIR_RTL, "\xC7\xC8 \xD4\xCF", 2, {XK_Right, 0}, 3, "osfRight in RTL goes to the end"},
        {ARA_DIR_LTR, "ab  cd", 1, {XK_Right, ControlMask}, 4, "next word from inside ab"},
        {ARA_DIR_LTR, "ab  cd", 5, {XK_Right, ControlMask}, 6, "next word from inside cd"},
        {ARA_DIR_LTR, "foo bar", 6, {XK_Left, ControlMask}, 4, "previous word"},
        {ARA_DIR_LTR, "foo bar", 4, {XK_Left, ControlMask}, 0, "previous word from a word start"},
        {ARA_DIR_LTR, "foo bar", 3, {XK_Home, 0}, 0, "beginning of line"},
        {ARA_DIR_LTR, "foo bar", 3, {XK_End, 0}, 7, "end of line"},
    };
    for (const Case &c : cases) {
        AraSetDirection(c.direction);
        Box box(c.value);
        XmTextFieldSetCursorPosition(box.widget(), c.from);
        TypeEach(box.widget(), {c.key});
        EXPECT_EQ(box.Cursor(), c.to) << c.what;
        EXPECT_EQ(Value(box.widget()), c.value) << c.what;
    }
    // Shift+Right with no selection selects one character; Shift+Left
    // returns to an empty selection.
    AraSetDirection(ARA_DIR_LTR);
    Box box("abcdef");
    XmTextFieldSetCursorPosition(box.widget(), 2);
    TypeEach(box.widget(), {{XK_Right, ShiftMask}});
    XmTextPosition l, r;
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(box.widget(), &l, &r));
    EXPECT_EQ(l, 2);
    EXPECT_EQ(r, 3);
    TypeEach(box.widget(), {{XK_Left, ShiftMask}});
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(box.widget(), &l, &r));
    EXPECT_EQ(l, r);
    // Shift+End extends to the end; a plain move then collapses it.
    TypeEach(box.widget(), {{XK_End, ShiftMask}});
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(box.widget(), &l, &r));
    EXPECT_EQ(l, 2);
    EXPECT_EQ(r, 6);
    TypeEach(box.widget(), {{XK_Left, 0}});
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(box.widget(), &l, &r));
    EXPECT_EQ(l, r);
}

// A motion-verify callback that refuses every move leaves the cursor past
// the end of a shorter value (as the toolkit's field does); the word keys
// then act on the value's end and never read past it.  The toolkit's field
// verifies no move on Ctrl+Right and Shift+Ctrl+Right and one (refused) on
// Ctrl+Left, and changes nothing; Shift+Ctrl+Left selects the last word.
void CountAndRefuseMotion(Widget, XtPointer client, XtPointer call) {
    ++*static_cast<int *>(client);
    static_cast<XmTextVerifyCallbackStruct *>(call)->doit = False;
}

TEST_F(TextFieldInput, WordKeysWithTheCursorPastTheEnd) {
    struct Case {
        Key key;
        int moves;
        bool selects;  // 3..5
    } cases[] = {
        {{XK_Right, ControlMask}, 0, false},
        {{XK_Right, ShiftMask | ControlMask}, 0, false},
        {{XK_Left, ControlMask}, 1, false},
        {{XK_Left, ShiftMask | ControlMask}, 1, true},
    };
    const std::string old_value(80, 'x');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.state);
        Box box(old_value);
        Widget w = box.widget();
        XmTextFieldSetCursorPosition(w, 80);
        int moves = 0;
        XtAddCallback(w, XmNmotionVerifyCallback, CountAndRefuseMotion, &moves);
        XmTextFieldSetString(w, const_cast<char *>("ab cd"));
        ASSERT_EQ(box.Cursor(), 80) << "the refused move leaves the cursor where it was";
        moves = 0;
        TypeEach(w, {c.key});
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(Value(w), "ab cd");
        EXPECT_EQ(box.Cursor(), 80);
        XmTextPosition l = -1, r = -1;
        if (XmTextFieldGetSelectionPosition(w, &l, &r) && l != r) {
            EXPECT_TRUE(c.selects);
            EXPECT_EQ(l, 3);
            EXPECT_EQ(r, 5);
        } else {
            EXPECT_FALSE(c.selects);
        }
    }
}

// A motion-verify callback that refuses every move is asked once when a
// selection is deleted, with the key's event (none for the public call),
// and twice, each time with the event, when a key types over it: as the
// toolkit's field asks, collapsing the selection after the edit is no move
// of its own.  The refusals leave the cursor past the shortened value, the
// selection collapsed at the end.
struct RefusedMoves {
    int calls = 0, without_event = 0;
    static void Refuse(Widget, XtPointer client, XtPointer call) {
        auto *self = static_cast<RefusedMoves *>(client);
        auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
        ++self->calls;
        if (cb->event == nullptr) ++self->without_event;
        cb->doit = False;
    }
};

TEST_F(TextFieldInput, ReplacingASelectionVerifiesMovesAsTheToolkitsField) {
    const struct {
        const char *what;
        std::vector<Key> keys;  // none: XmTextFieldRemove
        long right;             // the selection is 1..right of "abcdef"
        const char *value;
        int calls;
    } cases[] = {
        {"Ctrl+Delete", {{XK_Delete, ControlMask}}, 4, "aef", 1},
        {"Delete", {{XK_Delete, 0}}, 4, "aef", 1},
        {"BackSpace", {{XK_BackSpace, 0}}, 4, "aef", 1},
        {"XmTextFieldRemove", {}, 4, "aef", 1},
        {"x", {{XK_x, 0}}, 5, "axf", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Box box("abcdef");
        Widget w = box.widget();
        XmTextFieldSetSelection(w, 1, c.right, Press(w, {XK_F12, 0}).xkey.time);
        ASSERT_EQ(box.Cursor(), c.right);
        RefusedMoves moves;
        XtAddCallback(w, XmNmotionVerifyCallback, RefusedMoves::Refuse, &moves);
        if (c.keys.empty())
            EXPECT_TRUE(XmTextFieldRemove(w));
        else
            TypeEach(w, c.keys);
        EXPECT_EQ(moves.calls, c.calls);
        EXPECT_EQ(moves.without_event, c.keys.empty() ? c.calls : 0);
        EXPECT_EQ(Value(w), c.value);
        EXPECT_EQ(box.Cursor(), c.right);
        XmTextPosition l = -1, r = -1;
        XmTextFieldGetSelectionPosition(w, &l, &r);
        EXPECT_EQ(l, 3);
        EXPECT_EQ(r, 3);
    }
}

// An extending move selects from the anchor to the new position and
// leaves the cursor there, also before the anchor, after one verified move
// (as the toolkit's field does).

TEST_F(TextFieldInput, ExtendingMovesLeaveTheCursorAtTheNewPosition) {
    struct Case {
        long from;
        std::vector<Key> keys;
        long left, right, cursor;
        std::vector<std::pair<long, long>> moves;
        const char *what;
    } cases[] = {
        {9, {{XK_Home, ShiftMask}}, 0, 9, 0, {{9, 0}}, "Shift+Home"},
        {9, {{XK_Left, ShiftMask | ControlMask}}, 5, 9, 5, {{9, 5}}, "Shift+Ctrl+Left"},
        {9, {{XK_Left, ShiftMask | ControlMask}, {XK_Left, ShiftMask | ControlMask}}, 0, 9, 0, {{9, 5}, {5, 0}},
         "Shift+Ctrl+Left twice"},
        {2, {{XK_End, ShiftMask}}, 2, 9, 9, {{2, 9}}, "Shift+End"},
        {2, {{XK_Right, ShiftMask | ControlMask}}, 2, 5, 5, {{2, 5}}, "Shift+Ctrl+Right"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Box box("abcd efgh");
        Widget w = box.widget();
        XmTextFieldSetCursorPosition(w, c.from);
        zvtest::FieldMoves moves;
        moves.Watch(w);
        TypeEach(w, c.keys);
        XmTextPosition l = -1, r = -1;
        ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
        EXPECT_EQ(box.Cursor(), c.cursor);
        EXPECT_EQ(moves.seen, c.moves);
    }
}

TEST_F(TextFieldInput, DeletionTable) {
    struct Case {
        const char *value;
        long cursor;
        const char *action;  // run through XtCallActionProc when no key binds it
        Key key;
        const char *after;
        long cursor_after;
    } cases[] = {
        {"abcdef", 3, nullptr, {XK_BackSpace, 0}, "abdef", 2},
        {"abcdef", 0, nullptr, {XK_BackSpace, 0}, "abcdef", 0},
        {"abcdef", 3, nullptr, {XK_Delete, 0}, "abcef", 3},
        {"abcdef", 6, nullptr, {XK_Delete, 0}, "abcdef", 6},
        {"abcdef", 2, nullptr, {XK_Delete, ControlMask}, "ab", 2},
        {"foo bar", 4, "delete-previous-word", {}, "bar", 0},
        {"foo bar", 0, "delete-next-word", {}, " bar", 0},
        {"abcdef", 4, "delete-to-start-of-line", {}, "ef", 0},
    };
    for (const Case &c : cases) {
        Box box(c.value);
        Widget w = box.widget();
        XmTextFieldSetCursorPosition(w, c.cursor);
        int changed = 0;
        XtAddCallback(w, XmNvalueChangedCallback, [](Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); },
                      &changed);
        if (c.action)
            Act(w, c.action);
        else
            TypeEach(w, {c.key});
        EXPECT_EQ(Value(w), c.after) << c.value << " at " << c.cursor;
        EXPECT_EQ(box.Cursor(), c.cursor_after) << c.value << " at " << c.cursor;
        EXPECT_EQ(changed, std::strcmp(c.value, c.after) != 0 ? 1 : 0) << c.value << " at " << c.cursor;
    }
    // With a selection, every delete removes the selection instead.
    for (Key k : {Key{XK_BackSpace, 0}, Key{XK_Delete, 0}, Key{XK_Delete, ControlMask}}) {
        Box box("abcdef");
        XmTextFieldSetSelection(box.widget(), 1, 3, XtLastTimestampProcessed(zvtest::XDisplay()));
        TypeEach(box.widget(), {k});
        EXPECT_EQ(Value(box.widget()), "adef");
    }
    // clear-selection leaves blanks of the same length.
    Box box("abcdef");
    XmTextFieldSetSelection(box.widget(), 1, 4, XtLastTimestampProcessed(zvtest::XDisplay()));
    Act(box.widget(), "clear-selection");
    EXPECT_EQ(Value(box.widget()), "a   ef");
}

TEST_F(TextFieldInput, OverstrikePendingDeleteAndNonEditable) {
    {
        Box box("abc");
        Act(box.widget(), "toggle-overstrike");
        EXPECT_EQ(box.t().cursor_width, box.t().cursor_height / 2);
        XmTextFieldSetCursorPosition(box.widget(), 0);
        TypeEach(box.widget(), Keys("x"));
        EXPECT_EQ(Value(box.widget()), "xbc");
        XmTextFieldSetCursorPosition(box.widget(), 3);
        TypeEach(box.widget(), Keys("y"));
        EXPECT_EQ(Value(box.widget()), "xbcy");
        Act(box.widget(), "toggle-overstrike");
        EXPECT_EQ(box.t().cursor_width, 5);
    }
    {
        // Overstrike over a selection replaces only the selection.
        Box box("abcdef");
        Act(box.widget(), "toggle-overstrike");
        XmTextFieldSetSelection(box.widget(), 1, 3, XtLastTimestampProcessed(zvtest::XDisplay()));
        XmTextFieldSetCursorPosition(box.widget(), 2);
        TypeEach(box.widget(), Keys("x"));
        EXPECT_EQ(Value(box.widget()), "axdef");
        XmTextPosition l, r;
        ASSERT_TRUE(XmTextFieldGetSelectionPosition(box.widget(), &l, &r));
        EXPECT_EQ(l, r);
    }
    {
        FieldOptions o;
        o.args = {zvtest::A(XmNeditable, False), zvtest::A(XmNverifyBell, True)};
        Box box("abc", o);
        zvtest::ProcessPending();
        zvtest::ResetBells();
        TypeEach(box.widget(), Keys("x"));
        XSync(zvtest::XDisplay(), False);
        EXPECT_EQ(zvtest::Bells(), 2);
        zvtest::ResetBells();
        TypeEach(box.widget(), {{XK_F11, 0}});
        XSync(zvtest::XDisplay(), False);
        EXPECT_EQ(zvtest::Bells(), 1);
        EXPECT_EQ(Value(box.widget()), "abc");
    }
}

// Under pending delete a typed key replaces a selection holding the
// cursor, at either end or inside: a keyboard selection leaves the cursor
// at the end it was extended to (Shift+Left: its start), a program may put
// it anywhere.  Without pending delete, or with the cursor outside, the
// key is inserted at the cursor.
TEST_F(TextFieldInput, TypingReplacesASelectionHoldingTheCursor) {
    struct Case {
        const char *what;
        bool pending_delete;
        XmTextPosition from;          // the cursor before extending, or -1
        KeySym extend;                // three times with Shift, from `from`
        XmTextPosition cursor;        // else: 1..4 set by the program, then the cursor
        const char *value;
        XmTextPosition after;
    } cases[] = {
        {"Shift+Left: at its start", true, 4, XK_Left, 0, "axef", 2},
        {"Shift+Right: at its end", true, 1, XK_Right, 0, "axef", 2},
        {"set, cursor at its start", true, -1, 0, 1, "axef", 2},
        {"set, cursor inside", true, -1, 0, 2, "axef", 2},
        {"set, cursor at its end", true, -1, 0, 4, "axef", 2},
        {"set, cursor after it", true, -1, 0, 5, "abcdexf", 6},
        {"Shift+Left, no pending delete", false, 4, XK_Left, 0, "axbcdef", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FieldOptions o;
        o.args = {zvtest::A(XmNpendingDelete, c.pending_delete)};
        Box box("abcdef", o);
        Widget w = box.widget();
        if (c.from >= 0) {
            XmTextFieldSetCursorPosition(w, c.from);
            TypeEach(w, {{c.extend, ShiftMask}, {c.extend, ShiftMask}, {c.extend, ShiftMask}});
        } else {
            XmTextFieldSetSelection(w, 1, 4, Press(w, {XK_F12, 0}).xkey.time);
            XmTextFieldSetCursorPosition(w, c.cursor);
        }
        XmTextPosition l = -1, r = -1;
        ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
        ASSERT_EQ(std::make_pair(l, r), std::make_pair(XmTextPosition(1), XmTextPosition(4)));
        TypeEach(w, Keys("x"));
        EXPECT_EQ(Value(w), c.value);
        EXPECT_EQ(box.Cursor(), c.after);
        if (c.pending_delete && std::string(c.value) == "axef") {
            EXPECT_TRUE(!XmTextFieldGetSelectionPosition(w, &l, &r) || l == r);
        }
    }
}

TEST_F(TextFieldInput, ActivateFocusAndTraversal) {
    zvtest::TopLevel();
    Widget shell = XtVaAppCreateShell("pair", "ZvTest", applicationShellWidgetClass, zvtest::XDisplay(), nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    Widget a = XtVaCreateManagedWidget("a", xmTextFieldWidgetClass, form, XmNvalue, "first", XmNblinkRate, 0,
                                       nullptr);
    Widget b = XtVaCreateManagedWidget("b", xmTextFieldWidgetClass, form, XmNvalue, "second", XmNblinkRate, 0,
                                       XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, a, nullptr);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    XSetInputFocus(zvtest::XDisplay(), XtWindow(shell), RevertToParent, CurrentTime);
    zvtest::ProcessPending();
    int activated = 0, focused = 0;
    XtAddCallback(a, XmNactivateCallback, [](Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); },
                  &activated);
    XtAddCallback(b, XmNfocusCallback, [](Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); }, &focused);
    XmProcessTraversal(a, XmTRAVERSE_CURRENT);
    zvtest::ProcessPending();
    auto tf = [](Widget w) { return reinterpret_cast<XmTextFieldWidget>(w); };
    EXPECT_TRUE(tf(a)->text.has_focus);
    TypeEach(a, {{XK_Return, 0}});
    EXPECT_EQ(activated, 1);
    // Tab moves to the next tab group; the field that gets it blinks.
    XtVaSetValues(b, XmNblinkRate, 500, nullptr);
    TypeEach(a, {{XK_Tab, 0}});
    EXPECT_FALSE(tf(a)->text.has_focus);
    EXPECT_TRUE(tf(b)->text.has_focus);
    EXPECT_EQ(focused, 1);
    EXPECT_NE(tf(b)->text.timer_id, 0u);
    // A losing-focus callback that refuses rings once; the focus still leaves.
    XtVaSetValues(b, XmNverifyBell, True, nullptr);
    XtAddCallback(b, XmNlosingFocusCallback,
                  [](Widget, XtPointer, XtPointer call) { static_cast<XmTextVerifyCallbackStruct *>(call)->doit = False; },
                  nullptr);
    zvtest::ProcessPending();
    zvtest::ResetBells();
    XmProcessTraversal(a, XmTRAVERSE_CURRENT);
    zvtest::ProcessPending();
    XSync(zvtest::XDisplay(), False);
    EXPECT_EQ(zvtest::Bells(), 1);
    EXPECT_TRUE(tf(a)->text.has_focus);
    EXPECT_EQ(tf(b)->text.timer_id, 0u);
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
}

// ---- Pointer gestures with explicit times. ----

TEST_F(TextFieldInput, ClickCountingSelects) {
    Box box("foo bar baz");
    Widget w = box.widget();
    const int cell = box.cell(), x0 = box.margin();
    const int on_bar = x0 + 5 * cell + cell / 4;  // inside "bar", left half of its second letter
    const Time interval = static_cast<Time>(XtGetMultiClickTime(zvtest::XDisplay()));
    Time t = TimesFromNow(w, static_cast<int>(2 * interval + 600));
    XmTextPosition l, r;
    Click(w, on_bar, t);
    EXPECT_EQ(box.Cursor(), 5);
    // Second click: the word; third: the whole value; fourth: position.
    Click(w, on_bar, t + 50);
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(l, 4);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY), XtWindow(w));
    Click(w, on_bar, t + 100);
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 11);
    Click(w, on_bar, t + 150);
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(l, r);
    EXPECT_EQ(box.Cursor(), 5);
    // A click after the interval starts again at position.
    Click(w, on_bar, t + 200 + interval + 1);
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(l, r);
    // Shift+click extends from the anchor.
    Click(w, x0 + 9 * cell, t + 2 * interval + 500, ShiftMask);
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(l, 5);
    EXPECT_EQ(r, 9);
}

// Ctrl+PageDown and Ctrl+PageUp (page right and left) scroll by the
// field's width: a value that fits stays where it rests, with the cursor
// where it was, so a click still lands on the character under it, in both
// directions; a longer value pages right, and left-to-right back to its
// start.
TEST_F(TextFieldInput, PageKeysLeaveAValueThatFitsInPlace) {
    const std::string fits = "foo bar baz";
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        SCOPED_TRACE(direction == ARA_DIR_LTR ? "left-to-right" : "right-to-left");
        AraSetDirection(direction);
        Box box(fits);
        Widget w = box.widget();
        const XmTextPosition rest = box.t().h_offset;
        for (const Key &key : {Key{XK_Next, ControlMask}, Key{XK_Prior, ControlMask}, Key{XK_Next, ControlMask}}) {
            XmTextFieldSetCursorPosition(w, 5);
            TypeEach(w, {key});
            EXPECT_EQ(box.t().h_offset, rest) << XKeysymToString(key.sym);
            EXPECT_EQ(box.Cursor(), 5) << XKeysymToString(key.sym);
        }
        if (direction == ARA_DIR_LTR) {
            // On "bar", left half of its second letter.
            Click(w, box.margin() + 5 * box.cell() + box.cell() / 4, TimesFromNow(w, 0));
            EXPECT_EQ(box.Cursor(), 5);
        }
        XmTextFieldSetString(w, const_cast<char *>(std::string(4 * fits.size(), 'x').c_str()));
        XmTextFieldSetCursorPosition(w, 0);
        XmTextFieldShowPosition(w, 0);
        const XmTextPosition start = box.t().h_offset;
        TypeEach(w, {{XK_Next, ControlMask}});
        EXPECT_LT(box.t().h_offset, start);
        if (direction == ARA_DIR_LTR) {
            EXPECT_GT(box.Cursor(), 0);
            TypeEach(w, {{XK_Prior, ControlMask}});
            EXPECT_EQ(box.t().h_offset, start);
        }
    }
}

TEST_F(TextFieldInput, DragSelectsAndCancelRestores) {
    Box box("abcdefghij");
    Widget w = box.widget();
    const int cell = box.cell(), x0 = box.margin();
    Time t = TimesFromNow(w, 100);
    XEvent press = Button(w, ButtonPress, Button1, x0 + 2 * cell, t);
    XEvent motion = {};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = XtDisplay(w);
    motion.xmotion.window = XtWindow(w);
    motion.xmotion.x = x0 + 6 * cell;
    motion.xmotion.y = box.height() / 2;
    motion.xmotion.state = Button1Mask;
    motion.xmotion.time = t + 10;
    motion.xmotion.same_screen = True;
    XEvent release = Button(w, ButtonRelease, Button1, x0 + 6 * cell, t + 20, Button1Mask);
    XPutBackEvent(XtDisplay(w), &release);
    XPutBackEvent(XtDisplay(w), &motion);
    XPutBackEvent(XtDisplay(w), &press);
    zvtest::ProcessPending();
    XmTextPosition l, r;
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(l, 2);
    EXPECT_EQ(r, 6);
    EXPECT_EQ(box.Cursor(), 6);
    EXPECT_EQ(box.t().select_id, 0u);
    // Select all, deselect all.
    TypeEach(w, {{XK_slash, ControlMask}});
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(r - l, 10);
    TypeEach(w, {{XK_backslash, ControlMask}});
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(l, r);
    // select-all on an empty value leaves PRIMARY with its owner.
    Box empty("");
    Window before = XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY);
    TypeEach(empty.widget(), {{XK_slash, ControlMask}});
    EXPECT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY), before);
}

// ---- The selection auto-scroll timer, counted in time-outs. ----

// Marker time-outs added before the gesture arms the scroll timer: Xt runs
// expired time-outs in the order they expire, and the timer never fires
// before its delay, so a marker at T ms sees at most the steps due by then,
// however late a loaded machine runs them.  The gesture is then handed
// over with GestureNow, which runs no time-out, so that no marker runs
// before it either.  That steps come at all is counted in firings of the
// timer, not in time.  `end` reads the extended end, `armed` whether the
// scroll timer is set.
struct Markers {
    std::function<XmTextPosition()> end;
    std::function<bool()> armed = [] { return true; };
    std::vector<XmTextPosition> seen;
    std::vector<std::pair<Markers *, int>> closures;
    static void Fire(XtPointer c, XtIntervalId *) {
        auto *m = static_cast<std::pair<Markers *, int> *>(c);
        m->first->seen.push_back(m->first->end());
    }
    // Adds markers `ms` after now.
    void Add(std::vector<int> ms) {
        seen.clear();
        closures.clear();
        for (int t : ms) closures.push_back({this, t});
        for (auto &c : closures) XtAppAddTimeOut(zvtest::App(), static_cast<unsigned long>(c.second), Fire, &c);
    }
    // Runs time-outs until every marker has fired.
    void Wait() {
        for (int i = 0; i < 5000 && seen.size() < closures.size(); ++i) XtAppProcessEvent(zvtest::App(), XtIMTimer);
    }
    void Run(std::vector<int> ms) {
        Add(std::move(ms));
        Wait();
    }
    // Runs time-outs while the scroll timer is set until the end has moved
    // `n` times: how many moves came.
    int Steps(int n) {
        XmTextPosition last = end();
        int steps = 0;
        for (int i = 0; i < 5000 && steps < n && armed(); ++i) {
            XtAppProcessEvent(zvtest::App(), XtIMTimer);
            const XmTextPosition now = end();
            if (now != last) ++steps;
            last = now;
        }
        return steps;
    }
};

// The events handed to the toolkit in order, and nothing else: unlike
// Dispatch, no time-out runs before, between or after them (a marker
// already due on a loaded machine would read the field before the press).
void GestureNow(Widget w, std::vector<XEvent> events) {
    Display *dpy = XtDisplay(w);
    for (auto e = events.rbegin(); e != events.rend(); ++e) XPutBackEvent(dpy, &*e);
    for (size_t i = 0; i < events.size(); ++i) {
        XEvent e;
        XNextEvent(dpy, &e);
        XtDispatchEvent(&e);
    }
}

const std::string kLong = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Beyond the right edge the extension grows one step per tick, after 200
// ms and then every 100 ms, and the view follows it; the release (or a
// cancel) stops the timer; a destroyed field leaves no timer behind.
TEST_F(TextFieldInput, PrimaryAutoScrollStepsOnTimeOuts) {
    for (const char *end : {"release", "cancel", "destroy"}) {
        SCOPED_TRACE(end);
        auto box = std::make_unique<Box>(kLong);
        Widget w = box->widget();
        const int cell = box->cell(), x0 = box->margin(), y = box->height() / 2;
        Time t = TimesFromNow(w, 100);
        const int outside = box->width() - x0 + 4;
        Markers m;
        m.end = [&] {
            XmTextPosition a = 0, b = 0;
            XmTextFieldGetSelectionPosition(w, &a, &b);
            return b;
        };
        m.armed = [&] { return box && box->t().select_id != 0; };
        m.Add({190, 650, 1500});
        GestureNow(w, {Button(w, ButtonPress, Button1, x0 + 2 * cell, t),
                       Motion(w, outside, y, t + 10, Button1Mask)});
        ASSERT_NE(box->t().select_id, 0u) << "the timer runs while the pointer is beyond the edge";
        XmTextPosition l, r0;
        ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r0));
        EXPECT_EQ(l, 2);
        m.Wait();
        ASSERT_EQ(m.seen.size(), 3u);
        EXPECT_EQ(m.seen[0], r0) << "no step before the first delay";
        EXPECT_LE(m.seen[1] - r0, 5) << "at most 200 ms + 4 x 100 ms of steps";
        EXPECT_GE(m.seen[2], m.seen[1]);
        EXPECT_LE(m.seen[2] - r0, 1 + (1500 - 200) / 100);
        EXPECT_EQ(m.Steps(4), 4) << "the timer re-arms itself at each tick";
        // The cursor is the extended end, and it is in view.
        EXPECT_EQ(box->Cursor(), m.end());
        // Ten more periods: never more than one step per period.
        const XmTextPosition before = m.end();
        m.Run({1000});
        EXPECT_LE(m.seen.back() - before, 11);
        Position cx = 0, cy = 0;
        ASSERT_TRUE(XmTextFieldPosToXY(w, box->Cursor(), &cx, &cy));
        EXPECT_LE(cx, box->width() - x0);
        if (std::strcmp(end, "destroy") == 0) {
            box.reset();  // running time-outs afterwards touches nothing freed
            m.end = [] { return XmTextPosition(0); };
            m.Run({300});
            continue;
        }
        if (std::strcmp(end, "release") == 0)
            Dispatch(w, {Button(w, ButtonRelease, Button1, outside, t + 20, Button1Mask)});
        else
            TypeEach(w, {{XK_Escape, 0}});
        XmTextPosition stopped = m.end();
        m.Run({350});
        EXPECT_EQ(m.seen[0], stopped) << "no step after the end of the gesture";
        EXPECT_EQ(box->t().select_id, 0u);
    }
}

// The secondary selection made with button 2 scrolls on the same timer;
// released above the field, it is dropped and nothing is transferred.
TEST_F(TextFieldInput, SecondaryAutoScrollStepsOnTimeOuts) {
    Box box(kLong);
    Widget w = box.widget();
    const int cell = box.cell(), x0 = box.margin(), y = box.height() / 2;
    Time t = TimesFromNow(w, 100);
    const int outside = box.width() - x0 + 4;
    const auto h0 = box.t().h_offset;
    Markers m;
    m.end = [&] { return box.t().sec_pos_right; };
    m.armed = [&] { return box.t().select_id != 0; };
    m.Add({190, 650, 1500});
    GestureNow(w, {Button(w, ButtonPress, Button2, x0 + 2 * cell, t, Mod1Mask),
                   Motion(w, x0 + 5 * cell, y, t + 5, Mod1Mask | Button2Mask),
                   Motion(w, outside, y, t + 10, Mod1Mask | Button2Mask)});
    ASSERT_TRUE(box.t().has_secondary);
    ASSERT_NE(box.t().select_id, 0u);
    const XmTextPosition r0 = box.t().sec_pos_right;
    EXPECT_EQ(box.t().sec_pos_left, 2);
    m.Wait();
    ASSERT_EQ(m.seen.size(), 3u);
    EXPECT_EQ(m.seen[0], r0);
    EXPECT_LE(m.seen[1] - r0, 5);
    EXPECT_LE(m.seen[2] - r0, 1 + (1500 - 200) / 100);
    EXPECT_EQ(m.Steps(4), 4) << "the timer re-arms itself at each tick";
    EXPECT_NE(box.t().h_offset, h0) << "the view follows the secondary end";
    XEvent release = Button(w, ButtonRelease, Button2, x0 + 2 * cell, t + 20, Mod1Mask | Button2Mask);
    release.xbutton.y = -3;
    Dispatch(w, {release});
    EXPECT_EQ(box.t().select_id, 0u);
    EXPECT_FALSE(box.t().has_secondary);
    EXPECT_EQ(box.t().sec_pos_left, box.t().sec_pos_right);
    zvtest::ProcessPending();
    EXPECT_EQ(Value(w), kLong);
    // The keyboard is free again.
    Display *other = XOpenDisplay(zvtest::DisplayName().c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XCloseDisplay(other);
}

}  // namespace
