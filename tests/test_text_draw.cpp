// Shaped line drawing, read back from the server: lines in visual order,
// left-aligned in a left-to-right base and right-aligned in a
// right-to-left one; a marked range overdrawn as its visual runs; digits
// shown per the Hindi flag; a direction switch shown at the next expose;
// a line broken inside a word shows all of its characters.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layout_p.h"
#include "output_p.h"
#include "text_view.h"

using ara_test::Ar;
using zvtest::ExpectedLine;
using zvtest::Piece;
using zvtest::TextView;
using zvtest::ViewOptions;
using zvtest::GlyphsOf;

namespace {

struct MixedCase {
    const char *font;
    int direction;
    const char *notation;
};

const MixedCase kMixedCases[] = {
    {"ara0915f8X", ARA_DIR_LTR, "abc ARB def"},
    {"ara0915f8X", ARA_DIR_RTL, "abc ARB def"},
    {"ara0915f8X", ARA_DIR_LTR, "SLAM 12 xy"},
    {"ara0915f8X", ARA_DIR_RTL, "SLAM 12 xy"},
    {"fixed", ARA_DIR_LTR, "abARBcd"},
    {"fixed", ARA_DIR_RTL, "abARBcd"},
};

// Draws one mixed line and checks it against the glyphs the layer gives,
// placed at the left margin or right-aligned.  Answers a hash of the
// window's pixels.
unsigned long CheckMixedLine(const MixedCase &c) {
    zvtest::LayerSettings keep;
    AraSetDirection(c.direction);
    std::string logical = Ar(c.notation);
    ViewOptions o;
    o.font = c.font;
    TextView v(logical, o);
    std::string glyphs = GlyphsOf(logical);
    int width = static_cast<int>(glyphs.size()) * v.cell();
    int x = c.direction == ARA_DIR_RTL ? v.width() - v.data()->right_margin - width
                                       : v.data()->left_margin;
    std::vector<uint32_t> line = v.Line(0);
    EXPECT_EQ(line, ExpectedLine(v, 0, {{x, glyphs}}))
        << c.font << " direction " << c.direction << " " << c.notation;
    // The lines below the text are empty.
    EXPECT_EQ(v.Line(1), ExpectedLine(v, 1, {}));
    unsigned long hash = 5381;
    for (uint32_t p : line) hash = hash * 33 + p;
    return hash;
}

TEST(TextDraw, MixedLineInEitherBase) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    for (const MixedCase &c : kMixedCases) {
        unsigned long hash = CheckMixedLine(c);
        if (std::getenv("ZV_PRINT_PIXELS"))
            std::printf("pixels %s %d %s %lu\n", c.font, c.direction, c.notation, hash);
    }
}

// The process never sets its locale: the same pixels whatever LANG says.
TEST(TextDraw, SamePixelsUnderAUtf8Locale) {
    ZV_REQUIRE_X();
    if (std::getenv("ZV_PRINT_PIXELS")) GTEST_SKIP() << "inside the child run";
    ara_test::UnsetArEnvironment();
    std::string expected;
    for (const MixedCase &c : kMixedCases) {
        char line[256];
        std::snprintf(line, sizeof line, "pixels %s %d %s %lu\n", c.font, c.direction,
                      c.notation, CheckMixedLine(c));
        expected += line;
    }
    std::string command =
        "env LANG=C.UTF-8 LC_ALL=C.UTF-8 ZV_PRINT_PIXELS=1 /proc/" + std::to_string(getpid()) +
        "/exe --gtest_filter=TextDraw.MixedLineInEitherBase 2>&1";
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out, got;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
        out += buf;
        if (std::strncmp(buf, "pixels ", 7) == 0) got += buf;
    }
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(got, expected) << out;
}

// A range whose visual image is one, two or three runs; each run is
// overdrawn in reverse colours, the rest of the line stays normal.
TEST(TextDraw, SelectionOverdrawnInItsVisualRuns) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    struct Case {
        int direction;
        const char *notation;
        XmTextPosition from, to;
        std::vector<std::pair<int, int>> runs;  // visual cells, end exclusive
    };
    const Case cases[] = {
        {ARA_DIR_LTR, "abcdef", 1, 4, {{1, 4}}},
        {ARA_DIR_LTR, "abARBcd", 3, 6, {{2, 4}, {5, 6}}},
        {ARA_DIR_LTR, "AB cd EF", 1, 7, {{0, 1}, {2, 6}, {7, 8}}},
        {ARA_DIR_RTL, "ab ARB", 1, 4, {{2, 3}, {4, 6}}},
    };
    for (const Case &c : cases) {
        zvtest::LayerSettings keep;
        AraSetDirection(c.direction);
        std::string logical = Ar(c.notation);
        TextView v(logical);
        XmTextSetHighlight(v.widget(), c.from, c.to, XmHIGHLIGHT_SELECTED);
        v.Settle();
        std::string glyphs = GlyphsOf(logical);
        int x0 = c.direction == ARA_DIR_RTL
                     ? v.width() - v.data()->right_margin - static_cast<int>(glyphs.size()) * v.cell()
                     : v.data()->left_margin;
        std::vector<Piece> pieces = {{x0, glyphs}};
        for (auto [a, b] : c.runs)
            pieces.push_back({x0 + a * v.cell(), glyphs.substr(a, b - a), true});
        EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, pieces))
            << c.notation << " " << c.from << ".." << c.to;
        // Taking the highlight away repaints the line plain.
        XmTextSetHighlight(v.widget(), 0, static_cast<XmTextPosition>(logical.size()),
                           XmHIGHLIGHT_NORMAL);
        v.Settle();
        EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x0, glyphs}})) << c.notation;
    }
}

// A selection running over several lines marks the middle line whole and
// never the area right of the text.
TEST(TextDraw, SelectionAcrossLines) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    TextView v("abc\ndef\nghi");
    XmTextSetHighlight(v.widget(), 1, 9, XmHIGHLIGHT_SELECTED);
    v.Settle();
    int x = v.data()->left_margin, w = v.cell();
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x, "a"}, {x + w, "bc", true}}));
    EXPECT_EQ(v.Line(1), ExpectedLine(v, 1, {{x, "def", true}}));
    EXPECT_EQ(v.Line(2), ExpectedLine(v, 2, {{x, "g", true}, {x + w, "hi"}}));
}

// Arabic-Indic digits are shown as such only while the Hindi flag is on.
TEST(TextDraw, HindiDigitsOnAndOff) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    std::string logical = Ar("`1`2`3 ab");
    TextView v(logical);
    int x = v.data()->left_margin;

    AraHindiOff();
    v.Uncover();
    std::vector<uint32_t> ascii = ExpectedLine(v, 0, {{x, "123 ab"}});
    EXPECT_EQ(v.Line(0), ascii);

    AraHindiOn();
    v.Uncover();
    std::string glyphs = GlyphsOf(logical);
    EXPECT_NE(glyphs.substr(0, 3), "123");
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x, glyphs}}));
    EXPECT_NE(v.Line(0), ascii);
}

// A direction change made elsewhere shows at the widget's next expose.
TEST(TextDraw, DirectionSwitchShownAtTheNextExpose) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    std::string logical = Ar("ab ARB");
    TextView v(logical);
    std::string ltr = GlyphsOf(logical);
    std::vector<uint32_t> before = ExpectedLine(v, 0, {{v.data()->left_margin, ltr}});
    EXPECT_EQ(v.Line(0), before);

    AraSetDirection(ARA_DIR_RTL);
    v.Settle();
    EXPECT_EQ(v.Line(0), before) << "nothing redraws by itself";
    v.Uncover();
    std::string rtl = GlyphsOf(logical);
    int x = v.width() - v.data()->right_margin - static_cast<int>(rtl.size()) * v.cell();
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x, rtl}}));
}

// A word wider than the line is broken at a character: both parts are
// shown whole, none of the characters is lost at the break.
TEST(TextDraw, LineBrokenInsideAWordShowsAllItsCharacters) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions o;
    o.font = "fixed";
    o.width = 78;
    o.word_wrap = true;
    TextView v("abcdefghijklmno", o);
    int x = v.data()->left_margin;
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x, "abcdefghij"}}));
    EXPECT_EQ(v.Line(1), ExpectedLine(v, 1, {{x, "klmno"}}));
}

// Tabs advance to the next stop; a scrolled right-to-left line moves right.
TEST(TextDraw, TabsAndRightToLeftScrolling) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    {
        TextView v("a\tb");
        int x = v.data()->left_margin;
        EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x, "a"}, {x + 8 * v.cell(), "b"}}));
    }
    AraSetDirection(ARA_DIR_RTL);
    std::string logical = Ar("ARB");
    TextView v(logical);
    // Drawn directly: the scrolling code would bring the cursor back.
    v.data()->h_offset = 10;
    v.tw()->text.output->Draw(v.tw(), 0, 0, 3, XmHIGHLIGHT_NORMAL);
    v.Settle();
    std::string glyphs = GlyphsOf(logical);
    int x = v.width() - v.data()->right_margin - 3 * v.cell() + 10;
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x, glyphs}}));
    v.data()->h_offset = 30;
    v.tw()->text.output->Draw(v.tw(), 0, 0, 3, XmHIGHLIGHT_NORMAL);
    v.Settle();
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {})) << "scrolled past its width: cleared";
    v.data()->h_offset = 0;
}

// Two texts with different fonts and colours draw in turn through the
// GCs they share: each line shows its own font and colours, whichever
// text drew last.
TEST(TextDraw, TwoTextsDrawInTurnThroughTheSharedGCs) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions fixed;
    fixed.font = "fixed";
    TextView a("one", fixed);
    TextView b(Ar("ARB"));
    // Side by side: the pixels of each are read back from the screen.
    XMoveWindow(zvtest::XDisplay(), XtWindow(XtParent(b.widget())), 0, a.height() + 40);
    XtVaSetValues(b.widget(), XmNforeground, static_cast<Pixel>(0xC00000), XmNbackground,
                  static_cast<Pixel>(0xE0E0FF), nullptr);
    const char *typed[] = {" two", " three", " four"};
    for (const char *t : typed) {
        XmTextInsert(a.widget(), XmTextGetLastPosition(a.widget()), const_cast<char *>(t));
        XmTextInsert(b.widget(), 0, const_cast<char *>("x"));
        a.Settle();
        b.Settle();
        char *av = XmTextGetString(a.widget());
        char *bv = XmTextGetString(b.widget());
        EXPECT_EQ(a.Line(0), ExpectedLine(a, 0, {{a.data()->left_margin, GlyphsOf(av)}})) << t;
        EXPECT_EQ(b.Line(0), ExpectedLine(b, 0, {{b.data()->left_margin, GlyphsOf(bv)}})) << t;
        XtFree(av);
        XtFree(bv);
    }
}

// A line that gets shorter is cleared to the right margin, also when a
// narrower text drew last through the same GC (its clip rectangle is not
// this text's).
TEST(TextDraw, ShorterLineClearedToTheMarginAfterANarrowerTextDrew) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions wide, narrow;
    wide.width = 320;
    narrow.width = 90;
    TextView b(std::string(60, 'w'), wide);
    TextView a("n", narrow);
    XMoveWindow(zvtest::XDisplay(), XtWindow(XtParent(a.widget())), 0, b.height() + 40);
    ASSERT_EQ(a.data()->gc, b.data()->gc) << "the two texts share their GC";
    for (const char *shorter : {"ab", ""}) {
        XmTextInsert(a.widget(), 0, const_cast<char *>("n"));
        a.Settle();
        XmTextSetString(b.widget(), const_cast<char *>(shorter));
        b.Settle();
        std::vector<Piece> pieces;
        if (*shorter) pieces.push_back({b.data()->left_margin, shorter});
        EXPECT_EQ(b.Line(0), ExpectedLine(b, 0, pieces)) << '"' << shorter << '"';
        XmTextSetString(b.widget(), const_cast<char *>(std::string(60, 'w').c_str()));
        b.Settle();
    }
}

// A smaller margin widens the text area: a line is painted and cleared
// to the new margin at once.
TEST(TextDraw, NarrowerMarginPaintsTheWiderArea) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    TextView v(std::string(40, 'w'));
    XtVaSetValues(v.widget(), XmNmarginWidth, 20, nullptr);
    v.Settle();
    const Dimension width = v.widget()->core.width;
    XtVaSetValues(v.widget(), XmNmarginWidth, 1, XmNvalue, "ab", nullptr);
    v.Settle();
    EXPECT_EQ(v.widget()->core.width, width) << "the same window, a wider text area";
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{v.data()->left_margin, "ab"}}));
}

// A colour change through set-values repaints in the new colours.
TEST(TextDraw, ColourChangeThroughSetValues) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    TextView v("colour");
    const std::vector<uint32_t> before = v.Line(0);
    XtVaSetValues(v.widget(), XmNforeground, static_cast<Pixel>(0x0000A0), XmNbackground,
                  static_cast<Pixel>(0xFFFFC0), nullptr);
    v.Settle();
    EXPECT_EQ(v.foreground(), 0x0000A0u);
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{v.data()->left_margin, "colour"}}));
    EXPECT_NE(v.Line(0), before);
    EXPECT_EQ(zvtest::CountNot(v.Line(1), 0xFFFFC0), 0) << "the empty line in the new background";
}

// An insensitive text draws its characters stippled (part of their ink)
// and shows a steady cursor even with the focus.
TEST(TextDraw, InsensitiveTextIsStippledWithASteadyCursor) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions o;
    o.blink_rate = 50;
    o.cursor = true;
    TextView v("WWWW MMMM", o);
    const int full = zvtest::CountNot(v.Line(0), zvtest::Rgb(v.background()));
    ASSERT_GT(full, 0);
    XtSetSensitive(v.widget(), False);
    v.Uncover();
    const int stippled = zvtest::CountNot(v.Line(0), zvtest::Rgb(v.background()));
    EXPECT_GT(stippled, 0);
    EXPECT_LT(stippled, full * 3 / 4) << "full " << full << " stippled " << stippled;
    zvtest::SendFocus(v, true);
    EXPECT_EQ(v.data()->blink_timer, 0u) << "no blinking while insensitive";
    XtSetSensitive(v.widget(), True);
    v.Uncover();
    EXPECT_GE(zvtest::CountNot(v.Line(0), zvtest::Rgb(v.background())), full);
}

}  // namespace

// Every way a text can get shorter leaves the window as a full repaint
// paints it: no line below the new end keeps its old pixels, also when the
// text ends with a newline (an empty last line).
TEST(TextDraw, ShrinkingTextClearsTheLinesBelowItsNewEnd) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    const std::string longer = "first line\nsecond\nthird line\nfourth\nfifth\n6\n7\n8\n9\n10 ten\n11\n";
    struct Shrink {
        const char *name;
        void (*apply)(Widget);
    };
    const Shrink shrinks[] = {
        {"XmTextSetString", [](Widget w) { XmTextSetString(w, const_cast<char *>("first\n")); }},
        {"XtSetValues", [](Widget w) { XtVaSetValues(w, XmNvalue, "fi\nse", nullptr); }},
        {"XmTextReplace", [](Widget w) { XmTextReplace(w, 8, XmTextGetLastPosition(w), const_cast<char *>("X\n")); }},
        {"XmTextRemove of a selection",
         [](Widget w) {
             XmTextSetSelection(w, 3, XmTextGetLastPosition(w) - 1, CurrentTime);
             XmTextRemove(w);
         }},
        {"delete-selection",
         [](Widget w) {
             XmTextSetSelection(w, 0, 25, CurrentTime);
             XtCallActionProc(w, const_cast<char *>("delete-selection"), nullptr, nullptr, 0);
         }},
    };
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        for (bool wrap : {false, true}) for (bool in_window : {false, true}) {
            AraSetDirection(direction);
            ViewOptions o;
            o.rows = 6;
            o.word_wrap = wrap;
            o.scrolled = in_window;
            for (const Shrink &s : shrinks) for (bool scrolled : {false, true}) {
                TextView v(longer, o);
                if (scrolled) XmTextShowPosition(v.widget(), XmTextGetLastPosition(v.widget()));
                v.Settle();
                ASSERT_GT(zvtest::CountNot(v.Line(4), zvtest::Rgb(v.background())), 0);
                s.apply(v.widget());
                v.Settle();
                const std::vector<uint32_t> shown = v.Band(0, 0, v.width(), v.height());
                v.Uncover();
                EXPECT_EQ(shown, v.Band(0, 0, v.width(), v.height()))
                    << s.name << (wrap ? ", word wrap" : "") << (scrolled ? ", scrolled" : "")
                    << (in_window ? ", in a scrolled window" : "") << ", direction " << direction;
            }
        }
    }
}

// Ctrl+L (redraw-display) repaints the rows below a text that ends with a
// newline, whatever they held.
TEST(TextDraw, RedrawDisplayClearsBelowAnEmptyLastLine) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions o;
    o.rows = 6;
    TextView v("one\ntwo\n", o);
    Display *dpy = zvtest::XDisplay();
    XGCValues gv;
    gv.foreground = v.foreground();
    GC gc = XCreateGC(dpy, XtWindow(v.widget()), GCForeground, &gv);
    XFillRectangle(dpy, XtWindow(v.widget()), gc, v.data()->left_margin, v.top(3), 40, 20);
    XFreeGC(dpy, gc);
    v.Settle();
    ASSERT_GT(zvtest::CountNot(v.Line(3), zvtest::Rgb(v.background())), 0);
    XtCallActionProc(v.widget(), const_cast<char *>("redraw-display"), nullptr, nullptr, 0);
    v.Settle();
    EXPECT_EQ(zvtest::CountNot(v.Line(3), zvtest::Rgb(v.background())), 0);
    EXPECT_EQ(zvtest::CountNot(v.Line(4), zvtest::Rgb(v.background())), 0);
}

// A code the font lacks is drawn by the server as the font's default
// character, and measured so: the cursor places and the right-aligned
// line agree with what is drawn, and the last character stays in view.
TEST(TextDraw, MissingCharacterMeasuredAsTheDefaultCharacter) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    zvtest::LayerSettings keep;
    // 0x85 is missing from each of these fonts (default characters 32, 0, 32).
    for (const char *font : {"12x24", "fixed", "ara0915_96"}) {
        for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
            AraSetDirection(direction);
            ViewOptions o;
            o.font = font;
            o.width = 300;
            const std::string value = "ab\x85" "cd";
            TextView v(value, o);
            const std::string glyphs = GlyphsOf(value);
            const int cell = v.cell();
            const int width = static_cast<int>(glyphs.size()) * cell;
            const int x = direction == ARA_DIR_RTL ? v.width() - v.data()->right_margin - width
                                                   : v.data()->left_margin;
            EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{x, glyphs}})) << font << " direction " << direction;
            if (direction == ARA_DIR_LTR) {
                Position x0 = 0, x5 = 0, y = 0;
                ASSERT_TRUE(XmTextPosToXY(v.widget(), 0, &x0, &y));
                ASSERT_TRUE(XmTextPosToXY(v.widget(), 5, &x5, &y));
                EXPECT_EQ(x5 - x0, 5 * cell) << font;
                EXPECT_EQ(XmTextXYToPos(v.widget(), static_cast<Position>(x0 + 4 * cell + 1), y), 4) << font;
            }
        }
    }
    // A narrow text of a missing character and digits: the last digit is
    // drawn, not pushed past the measured line end.
    AraSetDirection(ARA_DIR_LTR);
    ViewOptions o;
    o.font = "12x24";
    TextView v("\x85\x85 123", o);
    EXPECT_EQ(v.Line(0), ExpectedLine(v, 0, {{v.data()->left_margin, GlyphsOf("\x85\x85 123")}}));
}

// A long line is drawn from windows of it: the same pixels as drawn from
// the whole line, scrolled to its start, middle and end, with a marked
// range across the view, in both directions.
TEST(TextDraw, LongLineDrawnFromWindowsAsFromTheWholeLine) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    std::string line;
    const char *const words[] = {"ARB ", "abc ", "SLAM ", "12 ", "xy.z ", "NQS ", "(B) "};
    for (unsigned k = 0; line.size() < 100000; k = k * 7 + 3) line += Ar(words[k % 7]);
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        zvtest::LayerSettings keep;
        AraSetDirection(direction);
        ViewOptions o;
        o.width = 300;
        TextView v(line, o);
        const int cell = v.cell(), shown = v.width() - v.data()->left_margin - v.data()->right_margin;
        const int total = static_cast<int>(line.size()) * cell;
        for (int h : {0, total / 2 + 5, total - shown}) {
            const XmTextPosition mark = static_cast<XmTextPosition>(h / cell);
            XmTextSetHighlight(v.widget(), mark - 7, mark + 9, XmHIGHLIGHT_SELECTED);
            zvtext::ChangeHOffset(v.tw(), h, True);
            v.Uncover();
            const std::vector<uint32_t> windows = v.Band(0, 0, v.width(), v.height());
            zvtext::LayoutLongLinesByWindows = false;
            v.Uncover();
            const std::vector<uint32_t> whole = v.Band(0, 0, v.width(), v.height());
            zvtext::LayoutLongLinesByWindows = true;
            EXPECT_TRUE(windows == whole) << "direction " << direction << " scrolled " << h;
            EXPECT_GT(zvtest::CountNot(v.Line(0), zvtest::Rgb(v.background())), 0)
                << "direction " << direction << " scrolled " << h << ": nothing drawn";
            XmTextSetHighlight(v.widget(), mark - 7, mark + 9, XmHIGHLIGHT_NORMAL);
        }
    }
}
