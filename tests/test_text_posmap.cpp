// Position mapping against the drawn line: where the cursor of a logical
// position stands (per keyboard language at direction boundaries), which
// position a click gives, and that the two agree cell by cell with the
// glyphs' places; also scrolled, wrapped, empty and very long lines.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "layout_p.h"
#include "text_view.h"

using ara_test::Ar;
using zvtest::TextView;
using zvtest::ViewOptions;

namespace {

int X(TextView &v, XmTextPosition p) {
    Position x = -1, y = -1;
    EXPECT_TRUE(XmTextPosToXY(v.widget(), p, &x, &y)) << "position " << p;
    return x;
}

XmTextPosition Click(TextView &v, int x, int y) {
    return XmTextXYToPos(v.widget(), static_cast<Position>(x), static_cast<Position>(y));
}

void UseKeyboard(int lang) { AraSetKbdLang(lang); }

// Left edge of the first cell of a line of n cells.
int TextStart(TextView &v, int direction, int n) {
    return direction == ARA_DIR_RTL ? v.width() - v.data()->right_margin - n * v.cell()
                                    : v.data()->left_margin;
}

struct CursorCase {
    int direction;
    const char *notation;
    int kbd;
    XmTextPosition position;
    int visual;  // cursor cell index from the left end of the text
};

// The layer's cursor rule decides the side of a boundary; the widget puts
// the cursor at that cell edge of the drawn line.
TEST(TextPosMap, CursorPlaceTable) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    const CursorCase cases[] = {
        {ARA_DIR_LTR, "abARBcd", ARA_KBD_LATIN, 0, 0},
        {ARA_DIR_LTR, "abARBcd", ARA_KBD_LATIN, 2, 2},   // after b
        {ARA_DIR_LTR, "abARBcd", ARA_KBD_ARABIC, 2, 5},  // before A: its right edge
        {ARA_DIR_LTR, "abARBcd", ARA_KBD_LATIN, 7, 7},
        {ARA_DIR_LTR, "abARB", ARA_KBD_LATIN, 5, 5},
        {ARA_DIR_LTR, "abARB", ARA_KBD_ARABIC, 5, 2},
        {ARA_DIR_RTL, "ARB", ARA_KBD_ARABIC, 0, 3},
        {ARA_DIR_RTL, "ARB", ARA_KBD_ARABIC, 1, 2},
        {ARA_DIR_RTL, "ARB", ARA_KBD_ARABIC, 3, 0},  // the end: left end of the text
        {ARA_DIR_RTL, "ARB", ARA_KBD_LATIN, 3, 0},
        // A line ending in Latin text: Latin is typed after that text.
        {ARA_DIR_RTL, "ARB xy", ARA_KBD_LATIN, 6, 3},
        {ARA_DIR_RTL, "ARB xy", ARA_KBD_ARABIC, 6, 0},
        // A line starting in the other language: the line's own start.
        {ARA_DIR_RTL, "xy ARB", ARA_KBD_ARABIC, 0, 6},
        {ARA_DIR_LTR, "ARB", ARA_KBD_LATIN, 0, 0},
    };
    for (const CursorCase &c : cases) {
        zvtest::LayerSettings keep;
        AraSetDirection(c.direction);
        UseKeyboard(c.kbd);
        std::string logical = Ar(c.notation);
        TextView v(logical);
        int n = static_cast<int>(logical.size());
        EXPECT_EQ(X(v, c.position), TextStart(v, c.direction, n) + c.visual * v.cell())
            << c.notation << " kbd " << c.kbd << " position " << c.position;
        Position x, y;
        XmTextPosToXY(v.widget(), c.position, &x, &y);
        EXPECT_EQ(y, v.baseline(0));
    }
}

TEST(TextPosMap, EmptyLines) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        AraSetDirection(direction);
        TextView v("ab\n\ncd");
        int want = direction == ARA_DIR_RTL ? v.width() - v.data()->right_margin
                                            : v.data()->left_margin;
        Position x, y;
        ASSERT_TRUE(XmTextPosToXY(v.widget(), 3, &x, &y));
        EXPECT_EQ(x, want);
        EXPECT_EQ(y, v.baseline(1));
        EXPECT_EQ(Click(v, 100, v.top(1) + 3), 3) << "an empty line answers its start";
    }
}

// Clicks in every drawn cell with both keyboards: the position found has
// its cursor on the nearer edge of the clicked cell, and a click exactly
// half way goes to the right edge.  Where one run meets another or the
// line's end, the layer's cursor rule decides which side a keyboard
// reaches (the table above); the edges checked here are those where both
// sides agree: inside left-to-right lines and right-to-left runs.
TEST(TextPosMap, ClicksAgreeWithTheDrawnCells) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    struct Line {
        int direction;
        const char *notation;
        bool round_trip;  // every position's cursor maps back to it
    };
    const Line lines[] = {
        {ARA_DIR_LTR, "abARBcd", false}, {ARA_DIR_LTR, "ab ARB 12 cd", false},
        {ARA_DIR_LTR, "SLAM xyz", false}, {ARA_DIR_LTR, "abcdef", true},
        {ARA_DIR_RTL, "SLAM", true},      {ARA_DIR_RTL, "ARB BRA", false},
    };
    for (const Line &l : lines) {
        zvtest::LayerSettings keep;
        AraSetDirection(l.direction);
        std::string logical = Ar(l.notation);
        TextView v(logical);
        int n = static_cast<int>(logical.size());
        int x0 = TextStart(v, l.direction, n), cw = v.cell(), y = v.top(0) + 5;
        int x_end = x0 + n * cw;
        for (int kbd : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
            UseKeyboard(kbd);
            for (int k = 0; k < n; ++k) {
                int left = x0 + k * cw;
                SCOPED_TRACE(std::string(l.notation) + " direction " +
                             std::to_string(l.direction) + " kbd " + std::to_string(kbd) +
                             " cell " + std::to_string(k));
                if (left != x0) {
                    EXPECT_EQ(X(v, Click(v, left + 1, y)), left);
                }
                if (left + cw != x_end) {
                    EXPECT_EQ(X(v, Click(v, left + cw - 2, y)), left + cw);
                    EXPECT_EQ(X(v, Click(v, left + cw / 2, y)), left + cw);
                }
            }
            if (l.round_trip) {
                for (XmTextPosition p = 0; p <= n; ++p)
                    EXPECT_EQ(Click(v, X(v, p), y), p) << l.notation << " kbd " << kbd;
            }
        }
    }
}

TEST(TextPosMap, PointsOutsideTheText) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    TextView v("abc\ndef");
    EXPECT_EQ(Click(v, 0, v.top(0) + 2), 0) << "left of the text";
    EXPECT_EQ(Click(v, v.width() - 2, v.top(0) + 2), 3) << "right of the text: line end";
    EXPECT_EQ(Click(v, v.data()->left_margin + 1, v.top(2) + 2), 7) << "below the text";
    XmTextPosition dummy = Click(v, v.data()->left_margin + 1, v.height() + 50);
    EXPECT_EQ(dummy, 7) << "below the window";
    Position x, y;
    EXPECT_FALSE(XmTextPosToXY(v.widget(), 99, &x, &y)) << "past the text";
}

// A click above the window maps into the line above the top line.
TEST(TextPosMap, ClickAboveTheWindow) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions o;
    o.rows = 2;
    TextView v("l0\nl1\nl2\nl3\nl4", o);
    XmTextSetTopCharacter(v.widget(), 6);
    v.Settle();
    ASSERT_EQ(XmTextGetTopCharacter(v.widget()), 6);
    int x = v.data()->left_margin + v.cell() + 1;
    EXPECT_EQ(Click(v, x, v.data()->top_margin - 3), 4) << "one line up";
    EXPECT_EQ(Click(v, x, v.data()->top_margin - v.data()->line_height - 3), 1) << "two up";
    Position px, py;
    EXPECT_FALSE(XmTextPosToXY(v.widget(), 1, &px, &py)) << "not shown";
}

// Scrolled lines: every x moves by the offset (right in a right-to-left
// base, left in a left-to-right one) and clicks follow.
TEST(TextPosMap, HorizontalOffset) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        zvtest::LayerSettings keep;
        AraSetDirection(direction);
        TextView v(Ar("ab ARB cd"));
        std::vector<int> plain;
        for (XmTextPosition p = 0; p <= 9; ++p) plain.push_back(X(v, p));
        std::vector<XmTextPosition> clicks;
        for (int x = 20; x < 120; x += 7) clicks.push_back(Click(v, x, v.top(0) + 4));
        int sign = direction == ARA_DIR_RTL ? 1 : -1;
        ASSERT_EQ(X(v, 9), plain[9]);  // now the cached answer
        zvtext::ChangeHOffset(v.tw(), 10, True);  // as a scroll bar or a shown position does
        EXPECT_EQ(X(v, 9), plain[9] + sign * 10) << "the cached answer went with the scroll";
        for (XmTextPosition p = 0; p <= 9; ++p)
            EXPECT_EQ(X(v, p), plain[p] + sign * 10) << "direction " << direction << " at " << p;
        size_t i = 0;
        for (int x = 20; x < 120; x += 7, ++i)
            EXPECT_EQ(Click(v, x + sign * 10, v.top(0) + 4), clicks[i]) << "x " << x;
        zvtext::ChangeHOffset(v.tw(), 0, True);
    }
}

// A line broken inside a word: its last character is on the line and
// maps there.
TEST(TextPosMap, LineBrokenInsideAWord) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions o;
    o.font = "fixed";
    o.width = 78;
    o.word_wrap = true;
    TextView v("abcdefghijklmno", o);
    Position x, y;
    ASSERT_TRUE(XmTextPosToXY(v.widget(), 9, &x, &y));
    EXPECT_EQ(x, v.data()->left_margin + 9 * v.cell());
    EXPECT_EQ(y, v.baseline(0));
    ASSERT_TRUE(XmTextPosToXY(v.widget(), 10, &x, &y));
    EXPECT_EQ(x, v.data()->left_margin);
    EXPECT_EQ(y, v.baseline(1));
    EXPECT_EQ(Click(v, v.data()->left_margin + 9 * v.cell() + 1, v.top(0) + 3), 9);
    EXPECT_EQ(Click(v, v.data()->left_margin + 4 * v.cell() + 1, v.top(1) + 3), 14);
}

// Lines far wider than 16-bit coordinates: 6,000 cells of 8 pixels.
TEST(TextPosMap, SixThousandCharacterLine) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    std::string arabic(6000, static_cast<char>(0xC8));  // beh
    AraSetDirection(ARA_DIR_RTL);
    UseKeyboard(ARA_KBD_ARABIC);
    {
        TextView v(arabic);
        int right = v.width() - v.data()->right_margin, cw = v.cell();
        // The start of the line is at the right edge, each position one
        // cell further left.
        for (XmTextPosition p : {0L, 1L, 5L, 20L}) {
            EXPECT_EQ(X(v, p), right - static_cast<int>(p) * cw) << p;
            EXPECT_EQ(Click(v, right - static_cast<int>(p) * cw + 1, v.top(0) + 3), p) << p;
        }
        // Scrolled to the far end: the line's end is at the left margin.
        zvtext::ChangeHOffset(v.tw(), 6000 * cw - (v.width() - v.data()->left_margin - v.data()->right_margin),
                              True);
        EXPECT_EQ(X(v, 6000), v.data()->left_margin);
        EXPECT_EQ(X(v, 5990), v.data()->left_margin + 10 * cw);
        EXPECT_EQ(Click(v, v.data()->left_margin + 10 * cw + 1, v.top(0) + 3), 5990);
        zvtext::ChangeHOffset(v.tw(), 0, True);
    }
    AraSetDirection(ARA_DIR_LTR);
    UseKeyboard(ARA_KBD_LATIN);
    TextView v(std::string(6000, 'x'));
    int cw = v.cell();
    zvtext::ChangeHOffset(v.tw(), 40000, True);
    XmTextPosition p = (40000 + 3 * cw) / cw;  // 3 cells right of the left margin
    EXPECT_EQ(X(v, p), v.data()->left_margin + 3 * cw);
    EXPECT_EQ(Click(v, v.data()->left_margin + 3 * cw + 1, v.top(0) + 3), p);
    v.data()->h_offset = 0;
}

// The cache keeps one answer: two widgets asking in turn each get their own.
TEST(TextPosMap, TwoWidgetsAndTheCache) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_RTL);
    ViewOptions wide, narrow;
    narrow.width = 120;
    TextView a(Ar("ARB"), wide), b(Ar("ARB"), narrow);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(X(a, 1), a.width() - a.data()->right_margin - a.cell());
        EXPECT_EQ(X(b, 1), b.width() - b.data()->right_margin - b.cell());
    }
    // An edit empties the cache: the answer follows the new text.
    XmTextInsert(a.widget(), 0, const_cast<char *>(Ar("S").c_str()));
    a.Settle();
    EXPECT_EQ(X(a, 1), a.width() - a.data()->right_margin - a.cell());
    EXPECT_EQ(X(a, 4), a.width() - a.data()->right_margin - 4 * a.cell());
}

// Scrolling lays the lines out again: the cached answer is not reused.
TEST(TextPosMap, ScrollingMovesTheAnswer) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions o;
    o.rows = 2;
    TextView v("l0\nl1\nl2\nl3", o);
    Position x, y;
    ASSERT_TRUE(XmTextPosToXY(v.widget(), 4, &x, &y));
    EXPECT_EQ(y, v.baseline(1));
    XmTextSetTopCharacter(v.widget(), 3);
    v.Settle();
    ASSERT_TRUE(XmTextPosToXY(v.widget(), 4, &x, &y));
    EXPECT_EQ(y, v.baseline(0));
    EXPECT_EQ(x, v.data()->left_margin + v.cell());
}

// The next-line and previous-line movements' mapping.
TEST(TextPosMap, PositionInALine) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    TextView v("abcdef\nxy\n");
    XmTextWidget tw = v.tw();
    int lm = v.data()->left_margin, cw = v.cell();
    EXPECT_EQ(zvtext::XYToPosInLine(tw, static_cast<Position>(lm + 3 * cw), 0), 3);
    EXPECT_EQ(zvtext::XYToPosInLine(tw, static_cast<Position>(lm + 3 * cw), 1), 9);
    EXPECT_EQ(zvtext::XYToPosInLine(tw, static_cast<Position>(lm + cw + 5), 1), 8)
        << "a point left of the cursor found takes the position before";
}

}  // namespace

// A long line is laid out once and read many times: whatever it depends on
// changes, the next answer is that of a widget that never saw it before.
TEST(TextPosMap, ALongLineFollowsEveryChange) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;  // the neutral characters too
    UseKeyboard(ARA_KBD_LATIN);
    std::string line;
    while (line.size() < 3000) line += Ar("ab ARB 12 cd.ef NQS ");
    ViewOptions o;
    o.width = 400;
    TextView a(line, o), b(line, o);
    const struct {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"an insertion at the line's start",
         [&] {
             for (TextView *v : {&a, &b}) {
                 XmTextInsert(v->widget(), 0, const_cast<char *>(Ar("S").c_str()));
                 v->Settle();
             }
         }},
        {"the neutral characters", [] { AraSetNeutral("."); }},
        {"the width",
         [&] {
             for (TextView *v : {&a, &b}) {
                 XtResizeWidget(v->widget(), 300, v->widget()->core.height, 0);
                 v->Settle();
             }
         }},
        {"a deletion inside the line",
         [&] {
             for (TextView *v : {&a, &b}) {
                 XmTextReplace(v->widget(), 1, 4, const_cast<char *>(""));
                 v->Settle();
             }
         }},
        {"the direction", [] { AraSetDirection(AraGetDirection() == ARA_DIR_RTL ? ARA_DIR_LTR : ARA_DIR_RTL); }},
    };
    AraSetDirection(ARA_DIR_RTL);
    auto places = [](TextView &v) {
        std::vector<int> xs;
        for (XmTextPosition p = 0; p < 60; ++p) {
            zvtext::EmptyPosToXYCache();
            xs.push_back(X(v, p));
        }
        return xs;
    };
    for (const auto &c : cases) {
        // a's layout is the cached one here ...
        const std::vector<int> before = places(a);
        c.change();
        const std::vector<int> after = places(a);
        // ... and b lays the line out afresh.
        EXPECT_EQ(after, places(b)) << c.what;
        EXPECT_NE(after, before) << c.what << ": the case changes nothing";
        const int y = a.top(0) + 3;
        for (int x : {after[2] + 1, after[30] + 1, after[59] + 1}) {
            zvtext::EmptyPosToXYCache();
            const XmTextPosition pa = Click(a, x, y);
            zvtext::EmptyPosToXYCache();
            EXPECT_EQ(pa, Click(b, x, y)) << c.what << " at x " << x;
        }
    }
}

// ---- A long line is laid out by windows: each one as the whole line. ----

namespace {

// A long mixed line: Arabic words (lam-alef pairs, harakat and shadda
// among them), Latin words, ASCII and Arabic-Indic numbers with the
// separator, punctuation and spaces; one stretch of marks longer than a
// window's piece; a fixed seed.
std::string LongMixedLine(size_t size) {
    std::string s;
    unsigned state = 4242u;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return ((state >> 16) & 0x7fff) % n;
    };
    static const char *const kLatin[] = {"Motif", "x", "ab", "editor", "(a)", "v1.2"};
    while (s.size() < size) {
        switch (next(9)) {
        case 0: s += kLatin[next(6)]; break;
        case 1: for (unsigned k = 0, n = 1 + next(5); k < n; ++k) s += static_cast<char>('0' + next(10)); break;
        case 2:
            for (unsigned k = 0, n = 1 + next(4); k < n; ++k) s += static_cast<char>(0xB0 + next(10));
            if (next(2)) s += static_cast<char>(0xAC), s += static_cast<char>(0xB0 + next(10));
            break;
        case 3: s += "\xE4\xC7"; break;  // lam alef
        case 4: s += static_cast<char>(".,()-!"[next(6)]); break;
        default:
            for (unsigned k = 0, n = 1 + next(6); k < n; ++k) {
                s += static_cast<char>(0xC1 + next(42));
                if (next(4) == 0) s += static_cast<char>(0xEB + next(8));  // a haraka (0xF1 shadda)
            }
        }
        s += next(5) ? " " : "";
        if (s.size() > size / 2 && s.size() < size / 2 + 20)
            s += "\xC8" + std::string(9000, static_cast<char>(0xEE)) + "\xC8";  // beh, marks, beh
    }
    s.resize(size);
    return s;
}

struct WholeLine {
    std::string logical, visual;
    std::vector<int> x;
};

WholeLine WholeLayout(TextView &v, XmTextPosition length) {
    zvtext::LayoutLongLinesByWindows = false;
    const zvtext::LineLayout &l = zvtext::LayoutLine(v.tw(), 0, length, zvtext::LayoutNeed::Index(0));
    WholeLine w{l.logical, l.visual, l.x};
    zvtext::LayoutLongLinesByWindows = true;
    return w;
}

// The window's cells are the whole line's, at the same indexes and x.
void ExpectPartOfWhole(const zvtext::LineLayout &l, const WholeLine &w, const std::string &what) {
    ASSERT_EQ(l.length, static_cast<int>(w.logical.size())) << what;
    ASSERT_FALSE(l.Whole()) << what << ": laid out whole";
    const size_t n = l.visual.size();
    ASSERT_EQ(l.logical.size(), n) << what;
    ASSERT_LE(l.vis_from + n, w.visual.size()) << what;
    EXPECT_EQ(l.logical, w.logical.substr(static_cast<size_t>(l.from), n)) << what;
    EXPECT_TRUE(l.visual == w.visual.substr(static_cast<size_t>(l.vis_from), n)) << what << " visual from " << l.vis_from;
    const std::vector<int> xs(w.x.begin() + l.vis_from, w.x.begin() + l.vis_from + static_cast<long>(n) + 1);
    EXPECT_TRUE(l.x == xs) << what << " x from " << l.vis_from;
}

}  // namespace

// Windows about the view (at the line's start, middle and end), about
// positions, the marked runs, the cursor's place and clicks: all as the
// whole line gives them, in both directions, with and without neutral
// characters and shaping, with widths that differ by glyph, and after
// edits before, inside and after a window.
TEST(TextPosMap, LongLineWindowsAgreeWithTheWholeLine) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;  // the neutral characters too
    std::string line = LongMixedLine(150000);
    struct Setting {
        int direction;
        const char *neutral;
        bool context;
    } settings[] = {{ARA_DIR_LTR, "", true}, {ARA_DIR_RTL, "", true}, {ARA_DIR_RTL, " .,()", true},
                    {ARA_DIR_LTR, " .", true}, {ARA_DIR_RTL, "", false}};
    ViewOptions o;
    o.width = 300;
    for (const Setting &s : settings) {
        AraSetDirection(s.direction);
        AraSetNeutral(s.neutral);
        AraSetState(s.context ? (AraGetState() | ARA_FLAG_CONTEXT) : (AraGetState() & ~ARA_FLAG_CONTEXT));
        TextView v(line, o);
        // Widths that depend on the glyph: a form chosen wrong shows.
        for (int c = 0; c < 256; ++c) v.data()->char_width[c] = static_cast<short>(2 + (c * 7) % 11);
        XmTextSetString(v.widget(), const_cast<char *>(line.c_str()));
        for (int round = 0; round < 3; ++round) {
            const std::string what = std::string(s.direction == ARA_DIR_RTL ? "rtl" : "ltr") + " neutral '" +
                                     s.neutral + "'" + (s.context ? "" : " unshaped") + " round " +
                                     std::to_string(round);
            const XmTextPosition length = XmTextGetLastPosition(v.widget());
            const WholeLine whole = WholeLayout(v, length);
            const int total = whole.x.back() - whole.x.front();
            const int lm = v.data()->left_margin, right = v.width() - v.data()->right_margin;
            // The view scrolled to the line's start, middle and end, and
            // a few places between.
            for (int h : {0, total / 2, total - (right - lm), total / 3 + 17, 1}) {
                const int shift = s.direction == ARA_DIR_RTL ? -h : h;
                const zvtext::LineLayout &l = zvtext::LayoutLine(
                    v.tw(), 0, length, zvtext::LayoutNeed::Span(lm + shift, right + shift));
                ExpectPartOfWhole(l, whole, what + " view at " + std::to_string(h));
                EXPECT_TRUE(l.vis_from == 0 || l.x.front() < lm + shift) << what;
                EXPECT_TRUE(l.ReachesVisualEnd() || l.x.back() > right + shift) << what;
                // Only a part about the view is held, however long the line.
                EXPECT_LT(l.logical.size(), 40000u) << what << " view at " << h;
            }
            const int L = static_cast<int>(length);
            for (int p : {0, 1, 4095, 4096, 4097, L / 2, L / 2 + 5000, L - 1, L}) {
                const zvtext::LineLayout &l = zvtext::LayoutLine(v.tw(), 0, length, zvtext::LayoutNeed::Index(p));
                ExpectPartOfWhole(l, whole, what + " at " + std::to_string(p));
                EXPECT_TRUE(p >= l.from && p <= l.from + static_cast<int>(l.logical.size())) << what;
                // The marked runs of ranges in and across windows.
                for (int len : {1, 3, 40, 9000, 70000}) {
                    AraRange got = {}, want = {};
                    got.in = want.in = {p, std::min(L, p + len)};
                    zvtext::LineMarkedRuns(v.tw(), l, &got);
                    AraSelectSlot(1);
                    AraLogicalToVisualRange(nullptr, whole.logical.c_str(), &want);
                    ASSERT_EQ(got.nbrange, want.nbrange) << what << " range " << p << " +" << len;
                    for (int k = 0; k < want.nbrange; ++k) {
                        EXPECT_EQ(got.range[k].start, want.range[k].start) << what << " range " << p << " +" << len;
                        EXPECT_EQ(got.range[k].end, want.range[k].end) << what << " range " << p << " +" << len;
                    }
                }
            }
            // The cursor's place and clicks through the widget, scrolled
            // to the middle: with windows and with the whole line.
            const int h = total / 2;
            zvtext::ChangeHOffset(v.tw(), h, True);
            for (int kbd : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
                AraSetKbdLang(kbd);
                auto answers = [&] {
                    std::vector<long> a;
                    for (int p : {0, L / 2 - 3, L / 2, L / 2 + 1, L - 1, L}) {
                        int x = 0, y = 0;
                        zvtext::EmptyPosToXYCache();
                        EXPECT_TRUE(zvtext::PositionPoint(v.tw(), p, &x, &y));
                        a.push_back(x);
                    }
                    for (int x = -5; x < v.width() + 5; x += 3)
                        a.push_back(static_cast<long>(zvtext::XYToPos(v.tw(), static_cast<Position>(x), v.top(0) + 3)));
                    return a;
                };
                const std::vector<long> windows = answers();
                zvtext::LayoutLongLinesByWindows = false;
                const std::vector<long> wholes = answers();
                zvtext::LayoutLongLinesByWindows = true;
                EXPECT_EQ(windows, wholes) << what << " kbd " << kbd;
            }
            zvtext::ChangeHOffset(v.tw(), 0, True);
            // Edits: in the middle, at the start and at the end.
            if (round == 0) XmTextInsert(v.widget(), L / 2 + 3, const_cast<char *>("\xE4\xC7 ab \xB1\xAC\xB2"));
            if (round == 1) {
                XmTextReplace(v.widget(), 0, 3, const_cast<char *>("\xC8"));
                XmTextInsert(v.widget(), XmTextGetLastPosition(v.widget()), const_cast<char *>("\xC8\xEE"));
            }
            v.Settle();
        }
    }
}
