// XmText line measuring, word wrap and the line table, under the private
// Xvfb with the installed "fixed" font (6 px cells) and the generated
// Arabic font (8 px cells).
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <Xm/ScrolledW.h>

#include <random>
#include <string>
#include <vector>

#include "ara.h"
#include "linetable_p.h"
#include "output_p.h"
#include "source_p.h"

namespace {

// ---- Helpers. ----

// Test notation: capitals stand for Arabic letters (ISO 8859-6 from 0xC1
// on), so "A" is hamza, "G" alef, ...; everything else is itself.
std::string Ar(const std::string &s) {
    std::string out;
    for (char c : s) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(0xC1 + (c - 'A')) : c;
    return out;
}

using zvtest::FontList;

using zvtest::A;

XmTextWidget T(Widget w) { return reinterpret_cast<XmTextWidget>(w); }

struct Text {
    Widget w = nullptr;
    Text(const char *font, const std::string &value, std::vector<Arg> args,
         Widget parent = nullptr) {
        args.push_back(A(XmNfontList, (XtArgVal)FontList(font)));
        args.push_back(A(XmNvalue, (XtArgVal)value.c_str()));
        w = XmCreateText(parent ? parent : zvtest::TopLevel(), const_cast<char *>("lines"),
                         args.data(), args.size());
    }
    ~Text() {
        if (w) XtDestroyWidget(w);
    }
    XmTextWidget tw() const { return T(w); }
    XmTextSource src() const { return T(w)->text.source; }
    XmTextStatus Replace(XmTextPosition s, XmTextPosition e, const std::string &text) {
        XmTextBlockRec b = {const_cast<char *>(text.c_str()), static_cast<int>(text.size()),
                            XmFMT_8_BIT};
        return src()->Replace(tw(), nullptr, &s, &e, &b, False);
    }
    std::string Value() const { return src()->data->text->Text(); }
    // The table as "start" or "start+" (a wrapped continuation) entries.
    std::string Table() const {
        std::string out;
        for (int i = 0; i < tw()->text.total_lines; ++i) {
            if (i) out += ' ';
            out += std::to_string(tw()->text.line_table[i].start_pos);
            if (tw()->text.line_table[i].virt_line) out += '+';
        }
        return out;
    }
    // A full rebuild of the table into a work copy.
    std::string Rebuilt() const {
        std::string out;
        if (_XmTextShouldWordWrap(tw())) {
            int n = 1;
            XmTextLineTable work =
                reinterpret_cast<XmTextLineTable>(XtCalloc(1, sizeof(XmTextLineTableRec)));
            _XmTextRealignLineTable(tw(), &work, &n, 0, 0, PASTENDPOS);
            for (int i = 0; i < n; ++i) {
                if (i) out += ' ';
                out += std::to_string(work[i].start_pos);
                if (work[i].virt_line) out += '+';
            }
            XtFree(reinterpret_cast<char *>(work));
            return out;
        }
        std::string v = Value();
        out = "0";
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == '\n') out += ' ' + std::to_string(i + 1);
        return out;
    }
};

std::vector<Arg> Multi(std::vector<Arg> more = {}) {
    more.push_back(A(XmNeditMode, XmMULTI_LINE_EDIT));
    return more;
}

std::vector<Arg> Wrapping(Dimension width) {
    return Multi({A(XmNwordWrap, True), A(XmNwidth, width), A(XmNheight, 200),
                  A(XmNrows, 10)});
}

// ---- Widths. ----

TEST(TextMeasure, WidthsAndTabsTable) {
    ZV_REQUIRE_X();
    // marginWidth 3: left margin 7 with the default shadow and highlight.
    Text fixed("fixed", "", {A(XmNmarginWidth, 3)});
    Text arabic("ara0915f8X", "", {A(XmNmarginWidth, 3)});
    ASSERT_EQ(fixed.tw()->text.output->data->left_margin, 7);
    ASSERT_EQ(fixed.tw()->text.output->data->tab_stop_width, 48);
    ASSERT_EQ(arabic.tw()->text.output->data->tab_stop_width, 64);
    struct Case {
        const Text *t;
        std::string text;
        int x, from, to, width;
    };
    const Case cases[] = {
        {&fixed, "abc", 7, 0, 3, 18},
        {&fixed, "abc", 7, 1, 2, 6},
        {&fixed, "\t", 0, 0, 1, 55},   // left of the margin: wider than a stop
        {&fixed, "\t", 7, 0, 1, 48},
        {&fixed, "\t", 20, 0, 1, 35},
        {&fixed, "a\tb", 7, 0, 3, 6 + 42 + 6},
        {&fixed, "\t\t", 7, 0, 2, 96},
        {&fixed, "", 7, 0, 0, 0},
        {&fixed, Ar("GDE"), 7, 0, 3, 18},  // bytes, unshaped: one fixed cell each
        {&arabic, Ar("GDE"), 7, 0, 3, 24},
        {&arabic, "ab cd", 7, 0, 5, 40},
        {&arabic, "\t", 7, 0, 1, 64},
        {&arabic, "a\t", 7, 0, 2, 64},
    };
    for (const Case &c : cases) {
        XmTextBlockRec b = {const_cast<char *>(c.text.c_str()), static_cast<int>(c.text.size()),
                            XmFMT_8_BIT};
        EXPECT_EQ(zvtext::FindWidth(c.t->tw(), c.x, &b, c.from, c.to), c.width)
            << "\"" << c.text << "\" x " << c.x << " " << c.from << ".." << c.to;
    }
}

// Font sets measure the bytes given, one by one, as font structs do; the
// layer's contextual processing is off only while measuring.
TEST(TextMeasure, FontSetsMeasureTheBytesGiven) {
    ZV_REQUIRE_X();
    zvtest::TopLevel();
    XmFontListEntry e = XmFontListEntryLoad(zvtest::XDisplay(), const_cast<char *>("9x15"),
                                            XmFONT_IS_FONTSET, const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    ASSERT_NE(e, nullptr);
    XmFontList list = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    Arg args[1];
    XtSetArg(args[0], XmNfontList, list);
    Widget w = XmCreateText(zvtest::TopLevel(), const_cast<char *>("set"), args, 1);
    XmFontListFree(list);
    ASSERT_TRUE(T(w)->text.output->data->use_fontset);
    int state = AraGetState();
    ASSERT_TRUE(state & ARA_FLAG_CONTEXT);
    struct Case {
        std::string text;
        int width;
    };
    // In the C locale a font set has no characters above 0x7F.
    const Case cases[] = {{"abc", 27}, {Ar("GDE"), 0}, {"a\tb", 9 + 63 + 9}, {"", 0}};
    for (const Case &c : cases) {
        XmTextBlockRec b = {const_cast<char *>(c.text.c_str()), static_cast<int>(c.text.size()),
                            XmFMT_8_BIT};
        EXPECT_EQ(zvtext::FindWidth(T(w), 9, &b, 0, static_cast<int>(c.text.size())), c.width)
            << c.text;
    }
    EXPECT_EQ(AraGetState(), state);
    XtDestroyWidget(w);
}

// The measuring loops read a width per byte kept with the font: after
// every change of the font list the widths are the new font's as the
// server draws them (a code the font lacks takes the default character's
// width), never the old font's.  Fixed, proportional and fixed again, with Arabic bytes, a
// tab and bytes outside every font's range.
TEST(TextMeasure, WidthsFollowEveryChangeOfFont) {
    ZV_REQUIRE_X();
    const char *const fonts[] = {
        "fixed", "-mutt-clearlyu arabic extra-medium-r-normal--17-120-100-100-p-101-fontspecific-0",
        "ara0915f8X", "9x15", "fixed"};
    const std::string texts[] = {"Wide mill", Ar("GDE SLAM"), std::string("\x01\x7f\xfe\xff", 4),
                                 "ab\tcd"};
    Text t(fonts[0], "", {});
    OutputData data = t.tw()->text.output->data;
    for (const char *name : fonts) {
        XmFontList list = FontList(name);
        XtVaSetValues(t.w, XmNfontList, list, nullptr);
        XmFontListFree(list);
        XFontStruct *fs = static_cast<XFontStruct *>(data->font);
        ASSERT_NE(fs, nullptr) << name;
        // As the server draws: a code without a glyph (outside the range,
        // or all-zero metrics) shows the default character, or nothing.
        auto glyph = [fs](unsigned c) -> const XCharStruct * {
            if (c < fs->min_char_or_byte2 || c > fs->max_char_or_byte2) return nullptr;
            if (!fs->per_char) return &fs->max_bounds;
            const XCharStruct &cs = fs->per_char[c - fs->min_char_or_byte2];
            return cs.width || cs.ascent || cs.descent || cs.lbearing || cs.rbearing ? &cs : nullptr;
        };
        auto width = [fs, &glyph](unsigned char c) {
            const XCharStruct *cs = glyph(c);
            if (!cs) cs = glyph(fs->default_char);
            return cs ? static_cast<int>(cs->width) : 0;
        };
        for (const std::string &text : texts) {
            const int n = static_cast<int>(text.size());
            int expected = 0;
            std::vector<int> xs(1, 0);
            for (unsigned char c : text) {
                expected += c == '\t' ? data->tab_stop_width - (expected % data->tab_stop_width)
                                      : width(c);
                xs.push_back(expected);
            }
            XmTextBlockRec b = {const_cast<char *>(text.c_str()), n, XmFMT_8_BIT};
            EXPECT_EQ(zvtext::FindWidth(t.tw(), data->left_margin, &b, 0, n), expected)
                << name << " \"" << text << "\"";
            std::vector<int> got(n + 1, -1);
            if (zvtext::RunningWidths(t.tw(), text.data(), n, got.data()))
                EXPECT_EQ(got, xs) << name << " \"" << text << "\"";
            else
                EXPECT_NE(text.find('\t'), std::string::npos) << "only a tab takes the slow path";
        }
    }
}

// Widths are ints: a line of 12,000 cells is 72,000 px, past 16 bits.
TEST(TextMeasure, LongLinesDoNotWrapAround) {
    ZV_REQUIRE_X();
    Text t("fixed", "", {});
    std::string line(12000, 'm');
    XmTextBlockRec b = {const_cast<char *>(line.c_str()), 12000, XmFMT_8_BIT};
    EXPECT_EQ(zvtext::FindWidth(t.tw(), 9, &b, 0, 12000), 72000);
}

TEST(TextMeasure, ShouldWordWrapOnlyWhenNothingElseWidens) {
    ZV_REQUIRE_X();
    struct Case {
        Boolean wrap;
        int mode;
        Boolean resize_width;
        bool scrolled;
        Boolean scroll_horizontal;
        Boolean want;
    };
    const Case cases[] = {
        {True, XmMULTI_LINE_EDIT, False, false, True, True},
        {False, XmMULTI_LINE_EDIT, False, false, True, False},
        {True, XmSINGLE_LINE_EDIT, False, false, True, False},
        {True, XmMULTI_LINE_EDIT, True, false, True, True},  // wrapping turns resizeWidth off
        {True, XmMULTI_LINE_EDIT, False, true, True, False},
        {True, XmMULTI_LINE_EDIT, False, true, False, True},
    };
    Widget shell = XtAppCreateShell("wrap", "ZvTest", applicationShellWidgetClass,
                                    zvtest::XDisplay(), nullptr, 0);
    for (const Case &c : cases) {
        Widget parent = c.scrolled
                            ? XtVaCreateWidget("sw", xmScrolledWindowWidgetClass, shell,
                                               XmNscrollingPolicy, XmAPPLICATION_DEFINED, nullptr)
                            : zvtest::TopLevel();
        Text t("fixed", "x", {A(XmNwordWrap, c.wrap), A(XmNeditMode, c.mode),
                              A(XmNresizeWidth, c.resize_width),
                              A(XmNscrollHorizontal, c.scroll_horizontal)},
               parent);
        EXPECT_EQ(_XmTextShouldWordWrap(t.tw()), c.want)
            << "wrap " << int(c.wrap) << " mode " << c.mode << " resizeWidth "
            << int(c.resize_width) << " scrolled " << c.scrolled;
        XtDestroyWidget(t.w);
        t.w = nullptr;
        if (c.scrolled) XtDestroyWidget(parent);
    }
    XtDestroyWidget(shell);
}

// ---- Where lines end. ----

TEST(TextWrap, LineEndsTable) {
    ZV_REQUIRE_X();
    struct Case {
        const char *font;
        Dimension width;
        std::string text;
        XmTextPosition start;
        XmTextPosition want;
        bool by_char;
    };
    // Width 78 with 9-px margins leaves 60 px: ten "fixed" cells, seven
    // and a half Arabic ones.
    const Case cases[] = {
        {"fixed", 78, "abcdefghijklmno", 0, 10, true},     // no blank: broken in the word
        {"fixed", 78, "abcdefghijklmno", 10, PASTENDPOS, false},
        {"fixed", 78, "abc def ghi jkl", 0, 8, false},     // "ghi" moves down whole
        {"fixed", 78, "abc def ghi jkl", 8, PASTENDPOS, false},
        {"fixed", 78, "abcdefghij          xyz", 0, 11, true},  // blanks pass the edge
        {"fixed", 78, "abcdefghij xyz", 0, 11, true},      // exactly full: ends in the blank
        {"fixed", 78, "ab\ncd", 0, 3, false},
        {"fixed", 78, "ab\ncd", 3, PASTENDPOS, false},
        {"fixed", 78, "\n\nx", 0, 1, false},
        {"fixed", 78, "ab\n", 3, PASTENDPOS, false},
        {"fixed", 78, "a\tb\tc\td", 0, 4, true},            // tabs advance to stops
        {"ara0915f8X", 78, Ar("GDEGDEGDEGDE"), 0, 7, true},
        {"ara0915f8X", 78, Ar("GDE GDE GDE"), 0, 8, true},
        {"ara0915f8X", 78, Ar("GD GD GDE"), 0, 6, false},
    };
    for (const Case &c : cases) {
        Text t(c.font, c.text, Wrapping(c.width));
        LineTableExtra extra = nullptr;
        EXPECT_EQ(_XmTextFindLineEnd(t.tw(), c.start, &extra), c.want)
            << c.font << " \"" << c.text << "\" from " << c.start;
        EXPECT_EQ(extra != nullptr && extra->wrappedbychar, c.by_char)
            << c.font << " \"" << c.text << "\" from " << c.start;
        XtFree(reinterpret_cast<char *>(extra));
    }
}

TEST(TextWrap, MeasureLineWithoutWrap) {
    ZV_REQUIRE_X();
    Text t("fixed", "one\ntwo words\nend", Multi({A(XmNrows, 5)}));
    MeasureLineProc measure = t.tw()->text.output->MeasureLine;
    XmTextPosition next = -1;
    LineTableExtra extra = nullptr;
    ASSERT_TRUE(measure(t.tw(), 0, 0, &next, &extra));
    EXPECT_EQ(next, 4);
    EXPECT_EQ(extra, nullptr);  // no record unless widths are needed
    ASSERT_TRUE(measure(t.tw(), 1, 4, &next, &extra));
    EXPECT_EQ(next, 14);
    ASSERT_TRUE(measure(t.tw(), 2, 14, &next, &extra));
    EXPECT_EQ(next, PASTENDPOS);  // no newline after the last line
    ASSERT_TRUE(measure(t.tw(), 3, PASTENDPOS, &next, &extra));
    EXPECT_EQ(next, PASTENDPOS);
    EXPECT_FALSE(measure(t.tw(), 5, 14, &next, &extra));  // past the visible lines

    // With resizeWidth the record carries the line's width, margins included.
    Text r("fixed", "one\ntwo words", Multi({A(XmNrows, 5), A(XmNresizeWidth, True)}));
    ASSERT_TRUE(r.tw()->text.output->MeasureLine(r.tw(), 0, 4, &next, &extra));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->width, 9 + 9 * 6 + 9);
    EXPECT_FALSE(extra->wrappedbychar);
    XtFree(reinterpret_cast<char *>(extra));
}

// ---- Line table. ----

TEST(TextLineTable, StartsAfterEdits) {
    ZV_REQUIRE_X();
    struct Case {
        std::string text;
        XmTextPosition start, end;
        std::string insert;
        std::string want_before, want_after;
    };
    const Case cases[] = {
        {"a\nb\n", 0, 0, "", "0 2 4", "0 2 4"},
        {"ab", 1, 1, "x\ny", "0", "0 3"},
        {"a\nb\nc\nd", 1, 5, "", "0 2 4 6", "0 2"},       // two newlines removed
        {"a\nb\nc\nd", 1, 5, "\nZ", "0 2 4 6", "0 2 4"},  // one reused, one removed
        {"a\nb\nc\nd", 0, 7, "x", "0 2 4 6", "0"},
        {"a\nb", 3, 3, "\n\n\n", "0 2", "0 2 4 5 6"},
        {"a\nb\nc", 2, 3, "q\nr\ns", "0 2 4", "0 2 4 6 8"},
    };
    for (const Case &c : cases) {
        Text t("fixed", c.text, Multi());
        EXPECT_EQ(t.Table(), c.want_before) << "\"" << c.text << "\"";
        if (c.start != c.end || !c.insert.empty()) {
            ASSERT_EQ(t.Replace(c.start, c.end, c.insert), EditDone);
        }
        EXPECT_EQ(t.Table(), c.want_after) << "\"" << c.text << "\" " << c.start << ".."
                                           << c.end << " by \"" << c.insert << "\"";
        EXPECT_EQ(t.Table(), t.Rebuilt());
    }
}

// Newlines put into a single-line text by a program start lines too.
TEST(TextLineTable, SingleLineTextTakesNewlinesAsLines) {
    ZV_REQUIRE_X();
    Text t("fixed", "abc", {});
    EXPECT_EQ(t.Table(), "0");
    ASSERT_EQ(t.Replace(1, 1, "\n\n"), EditDone);
    EXPECT_EQ(t.Table(), "0 2 3");
    EXPECT_EQ(t.Table(), t.Rebuilt());
}

TEST(TextLineTable, FindScrollAndIndex) {
    ZV_REQUIRE_X();
    Text t("fixed", "l0\nl1\nl2\nl3\nl4", Multi());
    ASSERT_EQ(t.Table(), "0 3 6 9 12");
    EXPECT_EQ(_XmTextFindScroll(t.tw(), 3, -5), 0);
    EXPECT_EQ(t.tw()->text.table_index, 0u);
    EXPECT_EQ(_XmTextFindScroll(t.tw(), 3, 1), 6);
    EXPECT_EQ(_XmTextFindScroll(t.tw(), 0, 99), 12);
    EXPECT_EQ(t.tw()->text.table_index, 4u);
    EXPECT_EQ(_XmTextFindScroll(t.tw(), 12, -2), 6);
    const XmTextPosition positions[] = {0, 1, 2, 3, 5, 6, 11, 12, 14};
    const unsigned int lines[] = {0, 0, 0, 1, 1, 2, 3, 4, 4};
    for (int k : {0, 4, 2}) {  // from any search start
        for (size_t i = 0; i < sizeof positions / sizeof positions[0]; ++i) {
            t.tw()->text.table_index = k;
            EXPECT_EQ(_XmTextGetTableIndex(t.tw(), positions[i]), lines[i]) << positions[i];
            EXPECT_EQ(t.tw()->text.table_index, static_cast<unsigned>(k));
        }
    }
    int n = 0;
    XmTextLineTable copy = _XmTextGetLineTable(t.w, &n);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(copy[4].start_pos, 12u);
    XtFree(reinterpret_cast<char *>(copy));
    EXPECT_EQ(_XmTextGetTotalLines(t.w), 5);
}

TEST(TextLineTable, WrappingAddsAndRemovesContinuations) {
    ZV_REQUIRE_X();
    Text t("fixed", "", Wrapping(78));
    const std::string typed = "abc def ghi jkl";
    for (size_t i = 0; i < typed.size(); ++i)
        ASSERT_EQ(t.Replace(i, i, typed.substr(i, 1)), EditDone);
    EXPECT_EQ(t.Table(), "0 8+");
    EXPECT_EQ(t.Table(), t.Rebuilt());
    ASSERT_EQ(t.Replace(0, 0, "\n"), EditDone);
    EXPECT_EQ(t.Table(), "0 1 9+");
    for (size_t len = t.Value().size(); len > 9; --len) ASSERT_EQ(t.Replace(len - 1, len, ""), EditDone);
    EXPECT_EQ(t.Value(), "\nabc def ");
    EXPECT_EQ(t.Table(), "0 1");
}

// After a resize of a wrapping widget the table follows the new width.
TEST(TextLineTable, ResizeRewraps) {
    ZV_REQUIRE_X();
    Text t("fixed", "abc def ghi jkl mno", Wrapping(78));
    EXPECT_EQ(t.Table(), "0 8+ 16+");
    XtResizeWidget(t.w, 108, 200, 0);
    EXPECT_EQ(t.Table(), "0 16+");
    XtResizeWidget(t.w, 138, 200, 0);
    EXPECT_EQ(t.Table(), "0");
}

// Incremental updates agree with a full rebuild over a long seeded run.
TEST(TextLineTable, IncrementalEqualsRebuild) {
    ZV_REQUIRE_X();
    // Plain lines, wrapping at words, and a narrow width that breaks
    // most words by character.
    for (Dimension width : {0, 100, 45}) {
        const bool wrap = width != 0;
        std::mt19937 rng(1717 + width);
        Text t("fixed", "", wrap ? Wrapping(width) : Multi());
        ASSERT_EQ(_XmTextShouldWordWrap(t.tw()), wrap);
        // At width 100, long words that break by character over several
        // lines; elsewhere short words and many blanks.
        const std::string alphabet =
            width == 100 ? "abcdefghijklmnopqrstuvwxyz a \n\t" : "abcd  \n\txyzzy w";
        for (int step = 0; step < 600; ++step) {
            long len = t.Value().size();
            long a = rng() % (len + 1);
            long b = std::min<long>(len, a + rng() % (step < 400 ? 6 : 30));
            if (rng() % 3 == 0) b = a;
            std::string ins;
            int n = rng() % (step < 400 ? 14 : 4);
            for (int i = 0; i < n; ++i) ins += alphabet[rng() % alphabet.size()];
            if (a == b && ins.empty()) continue;
            ASSERT_EQ(t.Replace(a, b, ins), EditDone);
            ASSERT_EQ(t.Table(), t.Rebuilt())
                << "width " << width << " step " << step << " after " << a << ".."
                << b << " by \"" << ins << "\" text \"" << t.Value() << "\"";
            ASSERT_LE(static_cast<unsigned>(t.tw()->text.total_lines), t.tw()->text.table_size);
        }
    }
}

// ---- The cursor and the top line follow edits. ----

TEST(TextLineTable, CursorFollowsEdits) {
    ZV_REQUIRE_X();
    struct Case {
        XmTextPosition cursor, start, end;
        std::string insert;
        unsigned char hold;
        XmTextPosition want;
    };
    // Text "0123456789".
    const Case cases[] = {
        {8, 2, 4, "", 0, 6},       // after the range: shifted
        {8, 2, 4, "abcd", 0, 10},
        {3, 2, 6, "x", 0, 3},      // inside, still within the new text
        {5, 2, 6, "x", 0, 3},      // inside, past it: to its end
        {2, 2, 4, "xyz", 0, 2},    // at the start: stays
        {8, 2, 4, "", 1, 8},       // a transfer holds the cursor
    };
    for (const Case &c : cases) {
        Text t("fixed", "0123456789", Multi({A(XmNcursorPosition, c.cursor)}));
        t.tw()->text.cursor_hold = c.hold;
        ASSERT_EQ(t.Replace(c.start, c.end, c.insert), EditDone);
        EXPECT_EQ(t.tw()->text.cursor_position, c.want)
            << "cursor " << c.cursor << " edit " << c.start << ".." << c.end << " \"" << c.insert
            << "\"";
    }
}

TEST(TextLineTable, AWholeTextSetBelowTheTopKeepsTheView) {
    ZV_REQUIRE_X();
    std::string text;
    for (int i = 0; i < 10; ++i) text += "line" + std::to_string(i) + "\n";
    // The cursor goes to 0 with a new value: not shown, so that the view
    // is the line table's alone.
    Text t("fixed", text, Multi({A(XmNautoShowCursorPosition, False)}));
    // The view starts at line 5 (and stays there when the lines are
    // refigured).
    t.tw()->text.top_character = t.tw()->text.new_top = 30;
    t.tw()->text.top_line = 5;
    std::string changed = text;
    changed[0] = 'L';
    XtVaSetValues(t.w, XmNvalue, changed.c_str(), nullptr);
    EXPECT_EQ(t.tw()->text.top_character, 30);
    EXPECT_EQ(t.tw()->text.top_line, 5);
    // An edit wholly above the top moves it by the change.
    ASSERT_EQ(t.Replace(0, 0, "new\n"), EditDone);
    EXPECT_EQ(t.tw()->text.top_character, 34);
    EXPECT_EQ(t.tw()->text.top_line, 6);
    // A shorter text: the line index is clamped.
    XtVaSetValues(t.w, XmNvalue, "a\nb", nullptr);
    EXPECT_EQ(t.tw()->text.top_character, 2);
    EXPECT_EQ(t.tw()->text.top_line, 1);
}

// A wrapping text in a scrolled window waits for its first resize to wrap,
// but the cursor still follows edits before it.
TEST(TextLineTable, UnsizedScrolledTextStillMovesTheCursor) {
    ZV_REQUIRE_X();
    Widget shell = XtAppCreateShell("unsized", "ZvTest", applicationShellWidgetClass,
                                    zvtest::XDisplay(), nullptr, 0);
    Arg args[5];
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[1], XmNwordWrap, True);
    XtSetArg(args[2], XmNscrollHorizontal, False);
    XtSetArg(args[3], XmNvalue, "hello world");
    XtSetArg(args[4], XmNcursorPosition, 6);
    Widget w = XmCreateScrolledText(shell, const_cast<char *>("st"), args, 5);
    ASSERT_TRUE(_XmTextShouldWordWrap(T(w)));
    XmTextPosition s = 0, e = 0;
    XmTextBlockRec b = {const_cast<char *>(">> "), 3, XmFMT_8_BIT};
    ASSERT_EQ(T(w)->text.source->Replace(T(w), nullptr, &s, &e, &b, False), EditDone);
    EXPECT_EQ(T(w)->text.cursor_position, 9);
    XtDestroyWidget(shell);
}

}  // namespace
