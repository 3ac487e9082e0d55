// The insertion cursor read back from the server: its I-beam (solid with
// the Latin keyboard, dotted with the Arabic one), its size per font, its
// place at a direction boundary following the keyboard at the next blink,
// blinking on a timer, nested hide/show requests, and its colour inside a
// selection.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "text_view.h"

using ara_test::Ar;
using zvtest::TextView;
using zvtest::ViewOptions;

namespace {

ViewOptions WithCursor(const char *font = "ara0915f8X", int blink_rate = 0) {
    ViewOptions o;
    o.font = font;
    o.cursor = true;
    o.blink_rate = blink_rate;
    return o;
}

// The cursor's box on the window, from its last painted place.
struct Box {
    int x, y, w, h;
};

Box CursorBox(const TextView &v) {
    OutputData d = v.data();
    return {d->insert_x - d->cursor_width / 2 - 1, d->insert_y + d->font_descent - d->cursor_height,
            d->cursor_width, d->cursor_height};
}

// The box as rows of '#' (foreground) and '.' (anything else).
std::vector<std::string> Picture(const TextView &v, const Box &b, Pixel ink) {
    std::vector<uint32_t> px = v.Band(b.x, b.y, b.w, b.h);
    std::vector<std::string> rows(b.h, std::string(b.w, '.'));
    for (int r = 0; r < b.h; ++r)
        for (int c = 0; c < b.w; ++c)
            if (px[r * b.w + c] == zvtest::Rgb(ink)) rows[r][c] = '#';
    return rows;
}

// The solid I-beam of a 16-pixel font: bars on the first and last rows,
// the stem in the middle column.
std::vector<std::string> SolidIBeam16() {
    std::vector<std::string> rows(16, "..#..");
    rows[0] = rows[15] = "#####";
    return rows;
}

void Focus(TextView &v, bool in) { zvtest::SendFocus(v, in); }

// The keyboard switch the text's Alt+Shift bindings run.
void SwitchKeyboard(TextView &v, const char *language) {
    XKeyEvent k = zvtest::KeyEvent(zvtest::XDisplay(), XtWindow(v.widget()), XK_Shift_R, Mod1Mask);
    String params[] = {const_cast<char *>(language)};
    XtCallActionProc(v.widget(), const_cast<char *>("ara_switch_kbd"), reinterpret_cast<XEvent *>(&k),
                     params, 1);
    v.Settle();
}

// Runs the toolkit's time-outs one at a time until `done` holds; false
// when it still does not after `timeouts` of them, or when the widget has
// no blink time-out left to wait for.  Time-outs are counted, not time: a
// loaded machine delays them but cannot make them fewer.
template <typename F>
bool RunUntil(TextView &v, F done, int timeouts = 8) {
    for (int n = 0;; ++n) {
        zvtest::ProcessPending();
        if (done()) return true;
        if (n == timeouts || v.data()->blink_timer == 0) return false;
        XtAppProcessEvent(zvtest::App(), XtIMTimer);
    }
}

struct KbdReset {
    ~KbdReset() {
        AraSetKbdLang(ARA_KBD_LATIN);
        _XmTextLastKbdLang = ARA_KBD_LATIN;
        zvtext::EmptyPosToXYCache();
    }
};

TEST(TextCursor, ShapePerKeyboardLanguage) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    KbdReset reset;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    TextView v("ab\n", WithCursor());
    XmTextSetCursorPosition(v.widget(), 3);  // on the empty second line
    v.Settle();
    ASSERT_EQ(v.data()->insert_x, v.data()->left_margin);
    ASSERT_EQ(v.data()->insert_y, v.baseline(1));
    Box b = CursorBox(v);
    ASSERT_EQ(b.w, 5);
    ASSERT_EQ(b.h, 16);
    EXPECT_EQ(Picture(v, b, v.foreground()), SolidIBeam16());

    // Switching to the Arabic keyboard (Alt+Shift_R) shows it at once.
    SwitchKeyboard(v, "arabic");
    ASSERT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    std::vector<std::string> dotted = Picture(v, CursorBox(v), v.foreground());
    std::vector<std::string> solid = SolidIBeam16();
    int on = 0, beam = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 5; ++c) {
            beam += solid[r][c] == '#';
            on += dotted[r][c] == '#';
            EXPECT_FALSE(dotted[r][c] == '#' && solid[r][c] != '#') << "ink off the I-beam";
            if (r > 0 && dotted[r][c] == '#' && c == 2) {
                EXPECT_NE(dotted[r - 1][c], '#') << r;
            }
        }
    EXPECT_GT(on, beam / 3);
    EXPECT_LT(on, beam * 2 / 3);

    SwitchKeyboard(v, "latin");
    ASSERT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(Picture(v, CursorBox(v), v.foreground()), SolidIBeam16());
}

TEST(TextCursor, SizePerFontHeight) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    struct Case {
        const char *font;
        int width, height, bar;
    };
    for (const Case &c : {Case{"fixed", 5, 13, 1}, Case{"12x24", 6, 24, 2}}) {
        TextView v("x\n", WithCursor(c.font));
        XmTextSetCursorPosition(v.widget(), 2);
        v.Settle();
        Box b = CursorBox(v);
        EXPECT_EQ(b.w, c.width) << c.font;
        EXPECT_EQ(b.h, c.height) << c.font;
        std::vector<std::string> pic = Picture(v, b, v.foreground());
        std::string full(c.width, '#');
        for (int r = 0; r < c.bar; ++r) {
            EXPECT_EQ(pic[r], full) << c.font << " top bar row " << r;
            EXPECT_EQ(pic[c.height - 1 - r], full) << c.font << " bottom bar row " << r;
        }
        EXPECT_EQ(pic[c.height / 2].find('#'), static_cast<size_t>(c.width / 2 - (c.bar - 1)))
            << c.font;
        int stem = 0;
        for (char ch : pic[c.height / 2]) stem += ch == '#';
        EXPECT_EQ(stem, c.bar) << c.font;
    }
}

// Stencils are made, never read from a file named like one.
TEST(TextCursor, AFileNamedLikeAStencilChangesNothing) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    char dir[] = "/tmp/zvstencilXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const char *name : {"_XmText_16_1", "_XmText_CM_16", "_XmText_AddMode_16_1"}) {
        FILE *f = std::fopen((std::string(dir) + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#define s_width 5\n#define s_height 16\nstatic char s_bits[] = {\n");
        for (int i = 0; i < 16; ++i) std::fprintf(f, "0x1f,");
        std::fprintf(f, "};\n");
        std::fclose(f);
    }
    ASSERT_EQ(chdir(dir), 0);
    {
        TextView v("ab\n", WithCursor());
        XmTextSetCursorPosition(v.widget(), 3);
        v.Settle();
        EXPECT_EQ(Picture(v, CursorBox(v), v.foreground()), SolidIBeam16());
    }
    ASSERT_EQ(chdir(cwd), 0);
    for (const char *name : {"_XmText_16_1", "_XmText_CM_16", "_XmText_AddMode_16_1"})
        std::remove((std::string(dir) + "/" + name).c_str());
    rmdir(dir);
}

TEST(TextCursor, NestedHideAndShowBalance) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    TextView v("ab\n", WithCursor());
    XmTextSetCursorPosition(v.widget(), 3);
    v.Settle();
    Box b = CursorBox(v);
    std::vector<std::string> blank(16, ".....");
    ASSERT_EQ(Picture(v, b, v.foreground()), SolidIBeam16());
    short depth = v.data()->cursor_on;
    zvtext::CursorOff(v.tw());
    zvtext::CursorOff(v.tw());
    v.Settle();
    EXPECT_EQ(Picture(v, b, v.foreground()), blank);
    zvtext::CursorOn(v.tw());
    v.Settle();
    EXPECT_EQ(Picture(v, b, v.foreground()), blank) << "one off is still pending";
    zvtext::CursorOn(v.tw());
    v.Settle();
    EXPECT_EQ(Picture(v, b, v.foreground()), SolidIBeam16());
    EXPECT_EQ(v.data()->cursor_on, depth);
}

// The background the cursor covered comes back when it moves on.
TEST(TextCursor, MovingRestoresTheText) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    TextView plain("abcd");
    std::vector<uint32_t> text = plain.Line(0);
    TextView v("abcd", WithCursor());
    for (XmTextPosition p : {1, 2, 4, 0}) {
        XmTextSetCursorPosition(v.widget(), p);
        v.Settle();
    }
    zvtext::CursorOff(v.tw());
    v.Settle();
    EXPECT_EQ(v.Line(0), text);
}

// Inside a selected range the I-beam is drawn in the background colour;
// at the range's first position it is drawn normally.
TEST(TextCursor, InsideASelectionInReverse) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    TextView v("abcdef", WithCursor());
    XmTextSetHighlight(v.widget(), 1, 5, XmHIGHLIGHT_SELECTED);
    struct Case {
        XmTextPosition position;
        bool inverted;
    };
    for (const Case &c : {Case{3, true}, Case{1, false}, Case{0, false}, Case{4, true}}) {
        XmTextSetCursorPosition(v.widget(), c.position);
        v.Settle();
        EXPECT_EQ(static_cast<bool>(v.data()->inverted_image_gc), c.inverted) << c.position;
        Box b = CursorBox(v);
        std::vector<uint32_t> px = v.Band(b.x + b.w / 2, b.y + 1, 1, b.h - 2);
        uint32_t want = zvtest::Rgb(c.inverted ? v.background() : v.foreground());
        for (uint32_t p : px) EXPECT_EQ(p, want) << "stem at " << c.position;
    }
}

TEST(TextCursor, BlinksOnATimerWhileFocused) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    TextView v("ab\n", WithCursor("ara0915f8X", 30));
    XmTextSetCursorPosition(v.widget(), 3);
    v.Settle();
    Focus(v, true);
    ASSERT_TRUE(v.data()->has_focus);
    EXPECT_NE(v.data()->blink_timer, 0u);
    Box b = CursorBox(v);
    std::vector<std::string> blank(16, ".....");
    for (int phase = 0; phase < 4; ++phase) {
        int state = v.data()->blink_state;
        ASSERT_TRUE(RunUntil(v, [&] { return v.data()->blink_state != state; })) << phase;
        v.Settle();
        EXPECT_EQ(Picture(v, b, v.foreground()),
                  v.data()->blink_state == 0 ? SolidIBeam16() : blank)
            << "phase " << phase;
    }
    // Losing the focus stops the timer and leaves a steady cursor.
    Focus(v, false);
    EXPECT_EQ(v.data()->blink_timer, 0u);
    EXPECT_EQ(Picture(v, b, v.foreground()), SolidIBeam16());
}

// A time-out that fired is forgotten, so blinking can start again after
// the rate was 0 for a while.
TEST(TextCursor, AnExpiredTimerIsForgotten) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    TextView v("ab", WithCursor("ara0915f8X", 20));
    Focus(v, true);
    ASSERT_NE(v.data()->blink_timer, 0u);
    v.data()->blink_rate = 0;  // the pending time-out fires once more, not re-armed
    ASSERT_TRUE(RunUntil(v, [&] { return v.data()->blink_timer == 0; }));
    v.data()->blink_rate = 20;
    _XmTextChangeBlinkBehavior(v.tw(), True);
    EXPECT_NE(v.data()->blink_timer, 0u);
    int state = v.data()->blink_state;
    EXPECT_TRUE(RunUntil(v, [&] { return v.data()->blink_state != state; }));
}

TEST(TextCursor, NoBlinkingAtRateZero) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    KbdReset reset;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    TextView v(Ar("abAR"), WithCursor());
    XmTextSetCursorPosition(v.widget(), 2);
    v.Settle();
    Focus(v, true);
    EXPECT_EQ(v.data()->blink_timer, 0u);
    Position x = v.data()->insert_x;
    AraSetKbdLang(ARA_KBD_ARABIC);
    // Without blinking no time-out is left that could move it.
    v.Settle();
    EXPECT_EQ(v.data()->blink_timer, 0u);
    EXPECT_EQ(v.data()->insert_x, x) << "a keyboard change alone does not move it";
}

// At a boundary between a Latin and an Arabic run the cursor moves to the
// side of the keyboard language at the next blink step.
TEST(TextCursor, KeyboardChangeMovesTheCursorAtTheNextBlink) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    KbdReset reset;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    _XmTextLastKbdLang = ARA_KBD_LATIN;
    TextView v(Ar("abAR"), WithCursor("ara0915f8X", 20));
    XmTextSetCursorPosition(v.widget(), 2);
    v.Settle();
    int lm = v.data()->left_margin, cw = v.cell();
    EXPECT_EQ(v.data()->insert_x, lm + 2 * cw) << "after b";
    Focus(v, true);
    AraSetKbdLang(ARA_KBD_ARABIC);
    ASSERT_TRUE(RunUntil(v, [&] { return _XmTextLastKbdLang == ARA_KBD_ARABIC; }));
    EXPECT_EQ(v.data()->insert_x, lm + 4 * cw) << "right of the Arabic run";
    // Shown dotted in its next on phase, read before any other time-out
    // runs: on a loaded machine the next blink (20 ms on) may already be due.
    ASSERT_TRUE(RunUntil(v, [&] { return v.data()->blink_state == 0; }));
    std::vector<std::string> pic = Picture(v, CursorBox(v), v.foreground());
    int ink = 0;
    for (const std::string &row : pic)
        for (char ch : row) ink += ch == '#';
    EXPECT_GT(ink, 0);
    EXPECT_NE(pic, SolidIBeam16());
}

// A keyboard change that moves the cursor out of the window (to the far
// side of a long Arabic run) scrolls it back into view at that blink.
TEST(TextCursor, KeyboardChangeScrollsTheMovedCursorIntoView) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    KbdReset reset;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    _XmTextLastKbdLang = ARA_KBD_LATIN;
    TextView v(Ar("ab" + std::string(40, 'B')), WithCursor("ara0915f8X", 20));
    XmTextSetCursorPosition(v.widget(), 2);
    v.Settle();
    OutputData d = v.data();
    ASSERT_EQ(d->h_offset, 0);
    ASSERT_EQ(d->insert_x, d->left_margin + 2 * v.cell());
    Focus(v, true);
    AraSetKbdLang(ARA_KBD_ARABIC);
    ASSERT_TRUE(RunUntil(v, [&] { return _XmTextLastKbdLang == ARA_KBD_ARABIC; }));
    EXPECT_GT(d->h_offset, 0);
    Position x = 0, y = 0;
    ASSERT_TRUE(XmTextPosToXY(v.widget(), 2, &x, &y));
    EXPECT_GE(x, d->left_margin);
    EXPECT_LE(x, v.width() - d->right_margin);
}

// The focus callbacks run once when a synthetic FocusIn gives the text the
// focus, with their reason; a real one or a second one does not call them.
void NoteFocus(Widget, XtPointer closure, XtPointer call) {
    auto *reasons = static_cast<std::vector<int> *>(closure);
    reasons->push_back(static_cast<XmAnyCallbackStruct *>(call)->reason);
}

TEST(TextCursor, FocusCallbacksRunOnceWhenTheFocusComes) {
    ZV_REQUIRE_X();
    TextView v("ab", WithCursor());
    std::vector<int> reasons;
    XtAddCallback(v.widget(), XmNfocusCallback, NoteFocus, &reasons);
    zvtest::SendFocus(v, true, false);
    EXPECT_TRUE(reasons.empty()) << "a FocusIn from the server";
    Focus(v, true);
    Focus(v, true);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], XmCR_FOCUS);
    Focus(v, false);
    Focus(v, true);
    EXPECT_EQ(reasons.size(), 2u);
}

}  // namespace
