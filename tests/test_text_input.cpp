// XmText typing under the private Xvfb: key events go through the real
// translation table and the layer's key lookup.  The action table and
// translations, Latin and Arabic typing, the keyboard and direction
// switches, the widget's own keyboard mapping, overstrike, pending delete
// and the batching of key bursts.
#include <gtest/gtest.h>
#include "xfixture.h"
#include "text_keys.h"
#include "text_pointer.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>
#include <Xm/XmIm.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ara.h"
#include "ara_notation.h"
#include "capture.h"
#include "motif_kbdmap.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"


namespace {

using ara_test::Ar;

using namespace texttest;
using zvkeys::LayerBytes;
using zvkeys::MotifKbdMapExpected;
using zvkeys::MotifKbdMapSetting;

std::vector<Key> Keys(const std::string &chars) {
    std::vector<Key> keys;
    for (char c : chars) keys.push_back({c == ' ' ? XK_space : static_cast<KeySym>(c), 0});
    return keys;
}

// Counts the calls of one of the output's procedures while it lives.
template <typename Proc, Proc OutputRec::*Slot>
struct CallCounter;
template <typename R, typename... A, R (*OutputRec::*Slot)(A...)>
struct CallCounter<R (*)(A...), Slot> {
    using Proc = R (*)(A...);
    static int &Count() {
        static int n = 0;
        return n;
    }
    static Proc &Original() {
        static Proc p = nullptr;
        return p;
    }
    static R Counting(A... args) {
        ++Count();
        return Original()(args...);
    }
    XmTextWidget tw;
    explicit CallCounter(XmTextWidget t) : tw(t) {
        Original() = tw->text.output->*Slot;
        tw->text.output->*Slot = Counting;
        Count() = 0;
    }
    ~CallCounter() { tw->text.output->*Slot = Original(); }
};

// The output's line drawing, the one path every redisplay takes.
using DrawCounter = CallCounter<DrawProc, &OutputRec::Draw>;
// The lines the output measures: typing must measure the lines it changed
// and shown, never the document.
using MeasureCounter = CallCounter<MeasureLineProc, &OutputRec::MeasureLine>;

class TextInput : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        AraSetKbdLang(ARA_KBD_LATIN);
        AraSetDirection(ARA_DIR_LTR);
        AraSetToggleEnabled(1);
    }
    LayerSettings saved_;
};

// ---- Action table and translations. ----

TEST_F(TextInput, ActionTableHoldsEveryAction) {
    std::set<std::string> names;
    XtActionList list = nullptr;
    Cardinal count = 0;
    // Every action the translations name exists: Xt names any it cannot
    // bind when the widget is realized.
    zvtest::WarningCatcher warnings;
    TextBox box("");  // the class is initialised from here on
    EXPECT_FALSE(warnings.Saw("not found")) << "an action of the translations is missing";
    XtGetActionList(xmTextWidgetClass, &list, &count);
    for (Cardinal i = 0; i < count; ++i) names.insert(list[i].string);
    XtFree(reinterpret_cast<char *>(list));
    for (const char *name :
         {"self-insert", "insert-string", "ara_switch_kbd", "ara_switch_direction",
          "set-insertion-point", "forward-character", "backward-word", "end-of-line",
          "next-page", "page-right", "scroll-cursor-vertically", "delete-to-start-of-line",
          "kill-to-end-of-line", "unkill", "newline-and-indent", "quick-cut-set",
          "quick-copy-set", "do-quick-action", "clear-selection", "beep", "redraw-display",
          "activate", "toggle-overstrike", "toggle-add-mode", "Help", "enter", "leave",
          "focusIn", "focusOut", "unmap", "process-tab", "process-shift-down", "process-home",
          "traverse-home", "next-tab-group", "prev-tab-group", "grab-focus", "key-select",
          "select-all", "copy-clipboard", "cut-primary", "process-cancel", "stuff", "move-to",
          "process-press", "secondary-notify", "select-end", "set-selection-hint"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_EQ(count, 97u);
}

TEST_F(TextInput, QuickActionsChangeNothing) {
    TextBox box("abc");
    XmTextSetInsertionPosition(box.text, 1);
    for (const char *a : {"quick-cut-set", "quick-copy-set", "do-quick-action"})
        XtCallActionProc(box.text, const_cast<char *>(a), nullptr, nullptr, 0);
    EXPECT_EQ(box.Value(), "abc");
    EXPECT_EQ(box.Cursor(), 1);
}

// ---- Typing. ----

TEST_F(TextInput, LatinAndArabicKeysTypeTheirCodes) {
    TextBox box("");
    TypeEach(box.text, Keys("Hi there"));
    EXPECT_EQ(box.Value(), "Hi there");
    EXPECT_EQ(box.Cursor(), 8);

    TextBox ar("");
    AraSetKbdLang(ARA_KBD_ARABIC);  // the "mswin" keyboard
    TypeEach(ar.text, Keys("hb "));
    EXPECT_EQ(ara_test::Hex(ar.Value()), "c7 e4 c7 a0");
    EXPECT_EQ(ar.Cursor(), 4);
}

// A key whose text the font shows with no width is ignored (a glyph of
// width 0: "-", ".", "0" and "1" in "olglyph-12"); one with a width is
// typed, and a tab always is.
TEST_F(TextInput, AKeyOfZeroWidthInTheFontIsIgnored) {
    XmFontList glyphs = zvtest::FontList("olglyph-12");
    TextBox box("", {{XmNfontList, reinterpret_cast<XtArgVal>(glyphs)}});
    XmFontListFree(glyphs);
    TypeEach(box.text, Keys("0a-2."));
    TypeEach(box.text, {{XK_Tab, 0}});
    EXPECT_EQ(box.Value(), "a2\t");
    EXPECT_EQ(box.Cursor(), 3);
}

TEST_F(TextInput, CtrlTInABurstTogglesOncePerPress) {
    TextBox box("");
    // Two toggles queued with a letter: back to Latin, and the letter typed.
    TypeBurst(box.text, {{XK_t, ControlMask}, {XK_t, ControlMask}, {XK_x, 0}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(box.Value(), "x");
    TypeBurst(box.text, {{XK_t, ControlMask}, {XK_h, 0}});
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    EXPECT_EQ(ara_test::Hex(box.Value()), "78 c7");
}

TEST_F(TextInput, AltShiftSelectsTheKeyboardUnlessSwitchingIsDisabled) {
    TextBox box("");
    struct Case {
        KeySym shift;
        int toggle_enabled, before, after;
    } cases[] = {
        {XK_Shift_R, 1, ARA_KBD_LATIN, ARA_KBD_ARABIC},
        {XK_Shift_R, 1, ARA_KBD_ARABIC, ARA_KBD_ARABIC},  // selects, does not toggle
        {XK_Shift_L, 1, ARA_KBD_ARABIC, ARA_KBD_LATIN},
        {XK_Shift_L, 1, ARA_KBD_LATIN, ARA_KBD_LATIN},
        {XK_Shift_R, 0, ARA_KBD_LATIN, ARA_KBD_LATIN},
        {XK_Shift_L, 0, ARA_KBD_ARABIC, ARA_KBD_ARABIC},
    };
    for (const Case &c : cases) {
        AraSetToggleEnabled(1);
        AraSetKbdLang(c.before);
        AraSetToggleEnabled(c.toggle_enabled);
        TypeEach(box.text, {{c.shift, Mod1Mask}});
        EXPECT_EQ(AraGetKbdLang(), c.after)
            << (c.shift == XK_Shift_R ? "Alt+Shift_R" : "Alt+Shift_L") << " toggle "
            << c.toggle_enabled << " from " << c.before;
    }
    EXPECT_EQ(box.Value(), "");
}

TEST_F(TextInput, KeyboardSwitchTracesEvenWhenRefusedAndIgnoresOtherParameters) {
    TextBox box("");
    AraSetToggleEnabled(0);
    ara_trace = 1;
    zvtest::StreamCapture out(1);
    XtCallActionProc(box.text, const_cast<char *>("ara_switch_kbd"), nullptr, nullptr, 0);
    std::string printed = out.Finish();
    ara_trace = 0;
    EXPECT_NE(printed.find("XmText In Ara_switch_kbd_proc: Toggle to kbd 1\n"), std::string::npos)
        << printed;
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);

    AraSetToggleEnabled(1);
    String capitals[] = {const_cast<char *>("ARABIC")};
    XtCallActionProc(box.text, const_cast<char *>("ara_switch_kbd"), nullptr, capitals, 1);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    XtCallActionProc(box.text, const_cast<char *>("ara_switch_kbd"), nullptr, nullptr, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
}

// Column of the leftmost and rightmost non-background pixel of the rows
// of the text's first line.
std::pair<int, int> InkColumns(Widget w) {
    XmTextWidget tw = zvtext::TW(w);
    OutputData od = tw->text.output->data;
    int width = w->core.width;
    auto px = zvtest::Pixels(XtDisplay(w), XtWindow(w), 0, od->top_margin, width,
                             od->line_height);
    uint32_t bg = px.empty() ? 0 : px[0];
    int left = width, right = -1;
    for (int y = 0; y < od->line_height; ++y)
        for (int x = od->left_margin; x < width - od->right_margin - 8; ++x)
            if (px[y * width + x] != bg) {
                if (x < left) left = x;
                if (x > right) right = x;
            }
    return {left, right};
}

TEST_F(TextInput, ControlShiftAndControlOSwitchTheDirectionAndRedrawRightAligned) {
    TextBox box("ab\ncd", {}, 3, 30);
    XmTextSetInsertionPosition(box.text, 5);
    zvtest::ProcessPending();
    auto ltr = InkColumns(box.text);
    ASSERT_LT(ltr.first, 40) << "a left-to-right line starts at the left";

    TypeEach(box.text, {{XK_Shift_R, ControlMask}});
    EXPECT_EQ(AraGetDirection(), ARA_DIR_RTL);
    auto rtl = InkColumns(box.text);
    EXPECT_GT(rtl.first, box.text->core.width / 2) << "right-aligned after Ctrl+Shift_R";

    TypeEach(box.text, {{XK_o, ControlMask}});
    EXPECT_EQ(AraGetDirection(), ARA_DIR_LTR);
    EXPECT_EQ(InkColumns(box.text).first, ltr.first);
    TypeEach(box.text, {{XK_Shift_L, ControlMask}});
    EXPECT_EQ(AraGetDirection(), ARA_DIR_RTL);
    EXPECT_EQ(InkColumns(box.text).first, rtl.first);
    EXPECT_EQ(box.Value(), "ab\ncd") << "the switch keys type nothing";
}

TEST_F(TextInput, CursorShapeShowsTheKeyboardLanguage) {
    TextBox box("ab", {}, 2, 10);
    XmTextSetInsertionPosition(box.text, 1);
    zvtest::ProcessPending();
    XmTextWidget tw = box.tw();
    auto cursor_pixels = [&] {
        Position x = 0, y = 0;
        XmTextPosToXY(box.text, 1, &x, &y);
        int x0 = x > 8 ? x - 8 : 0;
        return zvtest::Pixels(XtDisplay(box.text), XtWindow(box.text), x0, 0, 16,
                              tw->text.output->data->top_margin + 20);
    };
    auto latin = cursor_pixels();
    TypeEach(box.text, {{XK_Shift_R, Mod1Mask}});
    ASSERT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    auto arabic = cursor_pixels();
    EXPECT_NE(latin, arabic);
    TypeEach(box.text, {{XK_Shift_L, Mod1Mask}});
    EXPECT_EQ(cursor_pixels(), latin);
}

// ---- The widget's own keyboard mapping. ----

TEST_F(TextInput, MotifKbdMapOnMapsTypedBytesBelowA0OnceMoreWithTheArabicKeyboard) {
    const std::string keys = "[]1a";
    for (const char *setting : {"on", "ON", static_cast<const char *>(nullptr)}) {
        MotifKbdMapSetting env(setting);
        bool on = setting && std::strcmp(setting, "on") == 0;
        for (int lang : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
            TextBox box("");
            AraSetKbdLang(lang);
            const std::string expected = MotifKbdMapExpected(box.text, keys, on);
            TypeEach(box.text, Keys(keys));
            EXPECT_EQ(ara_test::Hex(box.Value()), ara_test::Hex(expected))
                << "AR_MOTIFKBDMAP " << (setting ? setting : "unset") << ", keyboard " << lang;
            EXPECT_EQ(_XmTextMotifKbdMap, on ? 1 : 2);
        }
    }
}

TEST_F(TextInput, MotifKbdMapIsReadOnceAndMappedKeysAreWhatVerifySees) {
    MotifKbdMapSetting env("on");
    TextBox box("");
    AraSetKbdLang(ARA_KBD_ARABIC);
    TypeEach(box.text, Keys("1"));
    EXPECT_EQ(_XmTextMotifKbdMap, 1);
    setenv("AR_MOTIFKBDMAP", "off", 1);
    std::string seen;
    XtAddCallback(
        box.text, XmNmodifyVerifyCallback,
        [](Widget, XtPointer client, XtPointer call) {
            auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
            static_cast<std::string *>(client)->assign(cb->text->ptr, cb->text->length);
        },
        &seen);
    TypeEach(box.text, Keys("["));
    EXPECT_EQ(_XmTextMotifKbdMap, 1) << "read once";
    std::string layer = LayerBytes(box.text, {XK_bracketleft, 0});
    ASSERT_EQ(layer.size(), 1u);
    unsigned char u = static_cast<unsigned char>(layer[0]);
    std::string mapped = u <= 0x9F ? AraExpandChar(AraMapKbdChar(u)) : layer;
    EXPECT_EQ(ara_test::Hex(seen), ara_test::Hex(mapped));
}

// ---- Overstrike, pending delete, insert-string. ----

TEST_F(TextInput, OverstrikeReplacesCharactersButKeepsTheNewline) {
    struct Case {
        const char *value;
        XmTextPosition at;
        const char *result;
    } cases[] = {
        {"abc\ndef", 1, "aXc\ndef"},  // inside a line
        {"abc\ndef", 2, "abX\ndef"},  // the last character before the newline
        {"abc\ndef", 3, "abcX\ndef"}, // at the newline: inserted before it
        {"abc\ndef", 7, "abc\ndefX"}, // at the end of the text: appended
        {"abc\n", 3, "abcX\n"},       // at the text's last newline: inserted before it
        {"abc\n", 2, "abX\n"},
    };
    for (const Case &c : cases) {
        TextBox box(c.value);
        XtCallActionProc(box.text, const_cast<char *>("toggle-overstrike"), nullptr, nullptr, 0);
        XmTextSetInsertionPosition(box.text, c.at);
        TypeEach(box.text, {{XK_X, 0}});
        EXPECT_EQ(box.Value(), c.result) << c.value << " at " << c.at;
        EXPECT_EQ(box.Cursor(), c.at + 1);
    }
}

// Typing over a selection holding the cursor replaces it under pending
// delete; otherwise the text goes in at the cursor and the selection stays
// as the toolkit's text keeps it: moved by an insertion before it, where it
// was for one inside it or at its end.  Also in add mode, and for Return.
TEST_F(TextInput, PendingDeleteReplacesASelectionHoldingTheCursorOnly) {
    struct Case {
        Boolean pending_delete;
        bool add_mode;
        KeySym key;
        XmTextPosition cursor;
        const char *result;
        XmTextPosition left, right;  // the selection after; 0, 0: none or empty
    } cases[] = {
        {True, false, XK_X, 3, "aXef", 0, 0},    // cursor inside [1,4]
        {True, false, XK_X, 4, "aXef", 0, 0},    // cursor at its end
        {True, false, XK_X, 1, "aXef", 0, 0},    // cursor at its start (where Find leaves it)
        {True, false, XK_X, 0, "Xabcdef", 2, 5}, // cursor before it: inserted, selection moved
        {True, false, XK_X, 5, "abcdeXf", 1, 4}, // cursor outside: inserted, selection stays
        {False, false, XK_X, 5, "abcdeXf", 1, 4},
        {False, false, XK_X, 3, "abcXdef", 1, 4},
        {False, false, XK_X, 2, "abXcdef", 1, 4},
        {False, false, XK_X, 1, "aXbcdef", 2, 5},
        {False, false, XK_X, 4, "abcdXef", 1, 4},
        {False, false, XK_Return, 3, "abc\ndef", 1, 4},
        {False, true, XK_X, 3, "abcXdef", 1, 4},
        {False, true, XK_Return, 2, "ab\ncdef", 1, 4},
        {True, true, XK_X, 3, "aXef", 0, 0},
    };
    for (const Case &c : cases) {
        TextBox box("abcdef", {{XmNpendingDelete, static_cast<XtArgVal>(c.pending_delete)}});
        // Selected with the pointer, then the cursor put elsewhere by a
        // program: the selection stays.
        DragSelect(box.text, 1, 4);
        XmTextSetAddMode(box.text, c.add_mode);
        XmTextSetInsertionPosition(box.text, c.cursor);
        ASSERT_EQ(Selection(box.text), std::make_pair(XmTextPosition(1), XmTextPosition(4)));
        ASSERT_EQ(box.Cursor(), c.cursor);
        TypeEach(box.text, {{c.key, 0}});
        const std::string where = "pendingDelete " + std::to_string(c.pending_delete) + ", add mode " +
                                  std::to_string(c.add_mode) + ", cursor " + std::to_string(c.cursor) +
                                  (c.key == XK_Return ? ", Return" : "");
        EXPECT_EQ(box.Value(), c.result) << where;
        XmTextPosition left = 0, right = 0;
        if (!XmTextGetSelectionPosition(box.text, &left, &right) || left == right) left = right = 0;
        EXPECT_EQ(std::make_pair(left, right), std::make_pair(c.left, c.right)) << where;
        // The kept selection is what Copy acts on.
        if (c.left < c.right) {
            char *sel = XmTextGetSelection(box.text);
            EXPECT_EQ(std::string(sel ? sel : ""), std::string(c.result + c.left, c.right - c.left)) << where;
            XtFree(sel);
        }
    }
}

// A selection made by the keyboard leaves the cursor at the end it was
// extended to: typing replaces it from either end.
TEST_F(TextInput, TypingReplacesAKeyboardSelectionFromEitherEnd) {
    struct Case {
        const char *what;
        XmTextPosition from;
        KeySym extend;
        XmTextPosition cursor_before;  // after extending
    } cases[] = {
        {"Shift+Left", 4, XK_Left, 1},
        {"Shift+Right", 1, XK_Right, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextBox box("abcdef");
        XmTextSetInsertionPosition(box.text, c.from);
        TypeEach(box.text, {{c.extend, ShiftMask}, {c.extend, ShiftMask}, {c.extend, ShiftMask}});
        ASSERT_EQ(Selection(box.text), std::make_pair(XmTextPosition(1), XmTextPosition(4)));
        ASSERT_EQ(box.Cursor(), c.cursor_before);
        TypeEach(box.text, Keys("x"));
        EXPECT_EQ(box.Value(), "axef");
        EXPECT_EQ(box.Cursor(), 2);
        XmTextPosition left = 0, right = 0;
        EXPECT_TRUE(!XmTextGetSelectionPosition(box.text, &left, &right) || left == right);
    }
}

TEST_F(TextInput, InsertStringInsertsItsParametersInOrder) {
    TextBox box("xy");
    XmTextSetInsertionPosition(box.text, 1);
    String params[] = {const_cast<char *>("ab"), const_cast<char *>("cd")};
    XtCallActionProc(box.text, const_cast<char *>("insert-string"), nullptr, params, 2);
    EXPECT_EQ(box.Value(), "xabcdy");
    EXPECT_EQ(box.Cursor(), 5);
}

TEST_F(TextInput, ARefusedKeyRingsOnlyWithVerifyBell) {
    for (Boolean bell : {True, False}) {
        TextBox box("abc", {{XmNeditable, False}, {XmNverifyBell, static_cast<XtArgVal>(bell)}});
        zvtest::ResetBells();
        TypeEach(box.text, Keys("x"));
        XSync(XtDisplay(box.text), False);
        EXPECT_EQ(box.Value(), "abc");
        EXPECT_EQ(zvtest::Bells(), bell ? 1 : 0);
    }
}

// ---- Resources and the input record. ----

TEST_F(TextInput, SelectionArrayCountsAreKeptWithinTheUnitsCopied) {
    TextBox box("abc", {{XmNselectionArrayCount, 0}});
    InputData data = box.tw()->text.input->data;
    EXPECT_EQ(data->selection_array_count, 4);
    EXPECT_EQ(data->selection_array[3], XmSELECT_ALL);
    XtVaSetValues(box.text, XmNselectionArrayCount, 2, nullptr);
    EXPECT_EQ(data->selection_array_count, 2);
    XtVaSetValues(box.text, XmNselectionArrayCount, 50, nullptr);
    EXPECT_EQ(data->selection_array_count, 2) << "no units beyond those copied";
    TextBox big("abc", {{XmNselectionArrayCount, 9}});
    EXPECT_EQ(big.tw()->text.input->data->selection_array_count, 4);
}

// ---- Key bursts. ----

TEST_F(TextInput, QueuedKeysAreDrawnOnceAtTheEndOfTheBurst) {
    TextBox box("");
    DrawCounter draws(box.tw());
    TypeBurst(box.text, {{XK_a, 0}});
    int single = DrawCounter::Count();
    ASSERT_GT(single, 0);
    DrawCounter::Count() = 0;
    TypeBurst(box.text, Keys("bcdefghijk"));
    EXPECT_EQ(box.Value(), "abcdefghijk");
    EXPECT_LE(DrawCounter::Count(), single) << "ten keys, one redisplay";
    EXPECT_FALSE(box.tw()->text.input->data->syncing);
    EXPECT_EQ(box.tw()->text.disable_depth, 0);
}

TEST_F(TextInput, HoldingAKeyInATenMegabyteDocumentRedrawsOncePerBurst) {
    std::string doc;
    const std::string line = Ar("abc LBNAN def 123 ") + "mixed text line\n";
    while (doc.size() < 10u * 1024 * 1024) doc += line;
    TextBox box(doc);
    XmTextSetInsertionPosition(box.text, 5 * 1024 * 1024);
    zvtest::ProcessPending();
    DrawCounter draws(box.tw());
    MeasureCounter measures(box.tw());
    for (int burst = 0; burst < 3; ++burst) {
        int before = DrawCounter::Count();
        int measured_before = MeasureCounter::Count();
        TypeBurst(box.text, std::vector<Key>(20, Key{XK_x, 0}));
        int drawn = DrawCounter::Count() - before;
        EXPECT_GT(drawn, 0);
        // One redisplay: at most the five lines shown (the view scrolls
        // sideways as the line grows); twenty separate keys draw far more.
        EXPECT_LE(drawn, 5) << "burst " << burst;
        // The work does not grow with the document: each key measures
        // at most the six lines around the view (twice over at most), not
        // the 10 MB around them.
        EXPECT_LE(MeasureCounter::Count() - measured_before, 20 * 2 * 6) << "burst " << burst;
    }
    EXPECT_EQ(box.tw()->text.last_position, static_cast<XmTextPosition>(doc.size() + 60));
}

TEST_F(TextInput, FocusLeavingInTheMiddleOfABurstLetsTheWidgetDrawAgain) {
    TextBox box("");
    XmTextWidget tw = box.tw();
    // A burst whose last queued key never reaches the widget.
    TypeBurst(box.text, Keys("ab"));
    InputData data = tw->text.input->data;
    data->syncing = True;
    _XmTextDisableRedisplay(tw, False);
    XEvent out;
    std::memset(&out, 0, sizeof out);
    out.xfocus.type = FocusOut;
    out.xfocus.display = XtDisplay(box.text);
    out.xfocus.window = XtWindow(box.text);
    out.xfocus.send_event = True;
    out.xfocus.mode = NotifyNormal;
    out.xfocus.detail = NotifyAncestor;
    XtDispatchEvent(&out);
    EXPECT_FALSE(data->syncing);
    EXPECT_EQ(tw->text.disable_depth, 0);
}

TEST_F(TextInput, DirectionSwitchRedrawsTheEndOfATwelveMegabyteDocument) {
    std::string doc;
    const std::string line = "left to right words\n";
    while (doc.size() < 12u * 1024 * 1024) doc += line;
    TextBox box(doc, {}, 3, 30);
    XmTextSetInsertionPosition(box.text, static_cast<XmTextPosition>(doc.size()));
    XmTextShowPosition(box.text, static_cast<XmTextPosition>(doc.size()));
    zvtest::ProcessPending();
    ASSERT_GT(XmTextGetTopCharacter(box.text), 12 * 1024 * 1024 - 100);
    auto ltr = InkColumns(box.text);
    ASSERT_LT(ltr.first, 40);
    TypeEach(box.text, {{XK_Shift_R, ControlMask}});
    EXPECT_GT(InkColumns(box.text).first, ltr.first + 40) << "the last lines, right-aligned";
}

TEST_F(TextInput, DirectionSwitchTracesTheNewDirection) {
    TextBox box("");
    ara_trace = 1;
    zvtest::StreamCapture out(1);
    TypeEach(box.text, {{XK_o, ControlMask}});
    std::string printed = out.Finish();
    ara_trace = 0;
    EXPECT_NE(printed.find("XmText Ara_switch_direction: Toggle to direction 2\n"),
              std::string::npos)
        << printed;
    String unknown[] = {const_cast<char *>("hebrew")};
    XtCallActionProc(box.text, const_cast<char *>("ara_switch_direction"), nullptr, unknown, 1);
    EXPECT_EQ(AraGetDirection(), ARA_DIR_RTL);
    String latin[] = {const_cast<char *>("latin")};
    XtCallActionProc(box.text, const_cast<char *>("ara_switch_direction"), nullptr, latin, 1);
    EXPECT_EQ(AraGetDirection(), ARA_DIR_LTR);
}

TEST_F(TextInput, DestroyingTheTextInTheMiddleOfABurstIsSafe) {
    auto *box = new TextBox("");
    Display *dpy = XtDisplay(box->text);
    std::vector<XEvent> events;
    for (const Key &k : Keys("abcd")) events.push_back(Press(box->text, k));
    for (auto it = events.rbegin(); it != events.rend(); ++it) XPutBackEvent(dpy, &*it);
    XtAppProcessEvent(zvtest::App(), XtIMXEvent);
    ASSERT_TRUE(box->tw()->text.input->data->syncing);
    delete box;  // the other presses are left for a window that is gone
    zvtest::ProcessPending();
    EXPECT_EQ(XGetSelectionOwner(dpy, XInternAtom(dpy, "MOTIF_DESTINATION", False)), None);
}

// A stamp from the server for a destination taken without one; the
// shell's other property changes stay in the queue for the toolkit.
TEST_F(TextInput, ServerTimeLeavesOtherPropertyChangesQueued) {
    TextBox box("abc");
    Display *dpy = XtDisplay(box.text);
    Atom mine = XInternAtom(dpy, "ZV_TEST_PROPERTY", False);
    static int seen;
    seen = 0;
    XtAddEventHandler(box.shell, PropertyChangeMask, False,
                      [](Widget, XtPointer atom, XEvent *e, Boolean *) {
                          if (e->xproperty.atom == *static_cast<Atom *>(atom)) ++seen;
                      },
                      &mine);
    _XmTextSetDestinationSelection(box.text, 0, True, CurrentTime);
    ASSERT_FALSE(_XmTextHasDestination(box.text));
    XChangeProperty(dpy, XtWindow(box.shell), mine, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>("x"), 1);
    XSync(dpy, False);
    EXPECT_TRUE(_XmTextSetDestinationSelection(box.text, 1, False, 0));
    EXPECT_NE(box.tw()->text.input->data->dest_time, 0u);
    EXPECT_EQ(box.tw()->text.dest_position, 1);
    zvtest::ProcessPending();
    EXPECT_EQ(seen, 1);
}

}  // namespace
