// XmText's visible lines and deferred redisplay under the private Xvfb:
// what gets drawn (seen through the output record's Draw and MoveLines),
// batching under disabled redisplay, the line lookups, highlights and how
// they follow deletions, and a redisplay of one widget started from inside
// another's.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "text_keys.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

namespace {

// ---- Helpers. ----

using zvtest::FontList;

using zvtest::A;

struct DrawCall {
    XmTextWidget tw;
    int line;
    XmTextPosition from, to;
    XmHighlightMode mode;
};
struct MoveCall {
    XmTextWidget tw;
    int first_old, last_old, first_new;
};

// Records what the core asks the output to draw and move, then lets the
// output do it.
struct Recorder {
    std::vector<DrawCall> draws;
    std::vector<MoveCall> moves;
    std::function<void(XmTextWidget, int)> on_measure;  // may start another redisplay
    struct Saved {
        DrawProc draw;
        MoveLinesProc move;
        MeasureLineProc measure;
    };
    std::map<XmTextWidget, Saved> saved;

    static Recorder *&Current() {
        static Recorder *r = nullptr;
        return r;
    }
    Recorder() { Current() = this; }
    ~Recorder() {
        for (auto &[tw, s] : saved) {
            tw->text.output->Draw = s.draw;
            tw->text.output->MoveLines = s.move;
            tw->text.output->MeasureLine = s.measure;
        }
        Current() = nullptr;
    }
    void Hook(Widget w) {
        XmTextWidget tw = reinterpret_cast<XmTextWidget>(w);
        Output o = tw->text.output;
        saved[tw] = {o->Draw, o->MoveLines, o->MeasureLine};
        o->Draw = Draw;
        o->MoveLines = Move;
        o->MeasureLine = Measure;
    }
    void Clear() {
        draws.clear();
        moves.clear();
    }
    std::vector<int> DrawnLines(Widget w) const {
        std::vector<int> lines;
        for (const DrawCall &d : draws)
            if (d.tw == reinterpret_cast<XmTextWidget>(w)) lines.push_back(d.line);
        return lines;
    }
    static void Draw(XmTextWidget tw, int line, XmTextPosition from, XmTextPosition to,
                     XmHighlightMode mode) {
        Recorder *r = Current();
        r->draws.push_back({tw, line, from, to, mode});
        r->saved[tw].draw(tw, line, from, to, mode);
    }
    static Boolean Move(XmTextWidget tw, int first_old, int last_old, int first_new) {
        Recorder *r = Current();
        r->moves.push_back({tw, first_old, last_old, first_new});
        return r->saved[tw].move(tw, first_old, last_old, first_new);
    }
    static Boolean Measure(XmTextWidget tw, int line, XmTextPosition pos, XmTextPosition *next,
                           LineTableExtra *extra) {
        Recorder *r = Current();
        if (r->on_measure) r->on_measure(tw, line);
        return r->saved[tw].measure(tw, line, pos, next, extra);
    }
};

// A realized multi-line text of 5 rows of 30 columns in a shell of its own.
struct Text : texttest::ShellText {
    using ShellText::ShellText;
    std::vector<XmTextPosition> starts() const {
        std::vector<XmTextPosition> s;
        int n = _XmTextNumLines(tw());
        for (int i = 0; i <= n; ++i) s.push_back(tw()->text.line[i].start);
        return s;
    }
};

std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line" + std::to_string(i) + "\n";
    return text;
}

XmTextPosition StartOfLine(const std::string &text, int n) {
    XmTextPosition p = 0;
    for (int i = 0; i < n; ++i) p = text.find('\n', p) + 1;
    return p;
}

std::string Highlights(Widget w) {
    const _XmHighlightData &h = reinterpret_cast<XmTextWidget>(w)->text.highlight;
    std::string s;
    for (Cardinal i = 0; i < h.number; ++i)
        s += (i ? " " : "") + std::to_string(h.list[i].position) + ":" +
             "NSD"[h.list[i].mode];
    return s;
}

// ---- Visible lines. ----

TEST(TextLines, LookupsOfTheVisibleLines) {
    ZV_REQUIRE_X();
    const std::string text = Lines(10);
    Text t(text);
    XmTextSetTopCharacter(t.w, StartOfLine(text, 3));
    XmTextWidget tw = t.tw();
    ASSERT_EQ(_XmTextNumLines(tw), 5);
    EXPECT_EQ(tw->text.top_character, StartOfLine(text, 3));
    EXPECT_EQ(tw->text.top_line, 3);
    EXPECT_EQ(tw->text.bottom_position, StartOfLine(text, 8));
    std::vector<XmTextPosition> want;
    for (int i = 3; i <= 8; ++i) want.push_back(StartOfLine(text, i));
    EXPECT_EQ(t.starts(), want);

    struct Lookup {
        XmTextPosition pos;
        int line;
    } lookups[] = {
        {StartOfLine(text, 3) - 1, NOLINE},  // above the top
        {StartOfLine(text, 3), 0},
        {StartOfLine(text, 4) + 2, 1},
        {StartOfLine(text, 7) + 5, 4},        // a line's newline
        {StartOfLine(text, 8), 5},            // the start of the line after the last
        {StartOfLine(text, 8) + 1, NOLINE},  // below the window
    };
    for (const Lookup &l : lookups) {
        SCOPED_TRACE(l.pos);
        EXPECT_EQ(_XmTextPosToLine(tw, l.pos), l.line);
    }
    XmTextPosition start = -1;
    LineTableExtra extra = reinterpret_cast<LineTableExtra>(1);
    _XmTextLineInfo(tw, 2, &start, &extra);
    EXPECT_EQ(start, StartOfLine(text, 5));
    _XmTextLineInfo(tw, 9, &start, &extra);  // beyond: the line after the last shown
    EXPECT_EQ(start, StartOfLine(text, 8));
    EXPECT_EQ(extra, nullptr);
}

TEST(TextLines, ShortTextFillsTheWindowWithLinesPastTheEnd) {
    ZV_REQUIRE_X();
    Text t("ab\ncd");
    XmTextWidget tw = t.tw();
    ASSERT_EQ(_XmTextNumLines(tw), 5);
    EXPECT_EQ(tw->text.line[0].start, 0);
    EXPECT_EQ(tw->text.line[1].start, 3);
    EXPECT_EQ(tw->text.line[2].start, PASTENDPOS);
    EXPECT_EQ(tw->text.bottom_position, 5);
    EXPECT_EQ(_XmTextPosToLine(tw, 5), 1);  // the end of the text
}

TEST(TextLines, TopAtTheEndOfTheTextScrollsBackOneLine) {
    ZV_REQUIRE_X();
    Text t("a\nb\nc\n");  // the last line is empty, at 6
    XmTextSetTopCharacter(t.w, 6);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), 4);
}

TEST(TextRedisplay, DeletingEverythingClearsTheOneEmptyLine) {
    ZV_REQUIRE_X();
    Text t(Lines(8));
    Recorder rec;
    rec.Hook(t.w);
    XmTextSetString(t.w, const_cast<char *>(""));
    zvtest::ProcessPending();
    bool cleared = false;
    for (const DrawCall &d : rec.draws)
        if (d.line == 0 && d.from == 0 && d.to == 0 && d.mode == XmHIGHLIGHT_NORMAL)
            cleared = true;
    EXPECT_TRUE(cleared);
    EXPECT_EQ(t.tw()->text.line[0].start, 0);
    EXPECT_EQ(t.tw()->text.line[1].start, PASTENDPOS);
    EXPECT_EQ(t.tw()->text.bottom_position, 0);
}

TEST(TextRedisplay, TypingRedrawsOnlyTheChangedLine) {
    ZV_REQUIRE_X();
    const std::string text = Lines(8);
    Text t(text);
    Recorder rec;
    rec.Hook(t.w);
    XmTextInsert(t.w, StartOfLine(text, 2) + 2, const_cast<char *>("x"));
    zvtest::ProcessPending();
    EXPECT_EQ(rec.DrawnLines(t.w), std::vector<int>({2}));
    EXPECT_TRUE(rec.moves.empty());

    // A newline: the lines below move down (copied or drawn), the lines
    // above stay.
    rec.Clear();
    XmTextInsert(t.w, StartOfLine(text, 1) + 1, const_cast<char *>("\n"));
    zvtest::ProcessPending();
    std::vector<bool> shown(5, false);
    for (int line : rec.DrawnLines(t.w)) {
        EXPECT_NE(line, 0);
        if (line >= 0 && line < 5) shown[line] = true;
    }
    for (const MoveCall &m : rec.moves)
        for (int k = m.first_new; k <= m.first_new + m.last_old - m.first_old; ++k)
            shown[k] = true;
    for (int line = 1; line < 5; ++line) EXPECT_TRUE(shown[line]) << line;
    EXPECT_EQ(t.starts()[2], StartOfLine(text, 1) + 2);
}

// In a scrolled window each line keeps its measured width: lines the
// change does not touch keep theirs, the changed line is measured again
// (and the line before it, whose end a change at a line start may move).
TEST(TextRedisplay, UnchangedLinesKeepTheirMeasurement) {
    ZV_REQUIRE_X();
    const std::string text = Lines(8);
    Widget shell = XtAppCreateShell("scrolled", "ZvTest", applicationShellWidgetClass,
                                    zvtest::XDisplay(), nullptr, 0);
    Arg args[] = {A(XmNfontList, (XtArgVal)FontList("fixed")), A(XmNeditMode, XmMULTI_LINE_EDIT),
                  A(XmNrows, 5), A(XmNcolumns, 30), A(XmNvalue, (XtArgVal)text.c_str())};
    Widget w = XmCreateScrolledText(shell, const_cast<char *>("text"), args, XtNumber(args));
    XtManageChild(w);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    XmTextWidget tw = reinterpret_cast<XmTextWidget>(w);
    ASSERT_EQ(_XmTextNumLines(tw), 5);
    std::vector<LineTableExtra> before;
    for (int i = 0; i < 5; ++i) before.push_back(tw->text.line[i].extra);
    ASSERT_NE(before[2], nullptr);
    int width = before[2]->width;
    XmTextInsert(w, StartOfLine(text, 2) + 2, const_cast<char *>("xx"));
    zvtest::ProcessPending();
    ASSERT_EQ(_XmTextNumLines(tw), 5);
    for (int i = 0; i < 5; ++i) {
        if (i == 2) {
            EXPECT_GT(tw->text.line[i].extra->width, width);
        } else if (i != 1) {
            EXPECT_EQ(tw->text.line[i].extra, before[i]) << i;
        }
    }
    XtDestroyWidget(shell);
}

TEST(TextRedisplay, DisabledRedisplayNestsAndDrawsOnceAtTheEnd) {
    ZV_REQUIRE_X();
    const std::string text = Lines(8);
    Text t(text);
    Recorder rec;
    rec.Hook(t.w);
    XmTextWidget tw = t.tw();
    XmTextDisableRedisplay(t.w);
    XmTextDisableRedisplay(t.w);
    XmTextInsert(t.w, 1, const_cast<char *>("A"));
    XmTextInsert(t.w, 3, const_cast<char *>("B"));
    XmTextInsert(t.w, StartOfLine(text, 3) + 2, const_cast<char *>("C"));
    XmTextSetHighlight(t.w, 0, 2, XmHIGHLIGHT_SELECTED);
    XmTextScroll(t.w, 1);
    zvtest::ProcessPending();
    EXPECT_TRUE(rec.draws.empty());
    EXPECT_EQ(tw->text.top_character, 0);
    XmTextEnableRedisplay(t.w);
    zvtest::ProcessPending();
    EXPECT_TRUE(rec.draws.empty());
    EXPECT_TRUE(tw->text.needs_redisplay);
    XmTextEnableRedisplay(t.w);
    EXPECT_FALSE(tw->text.needs_redisplay);
    EXPECT_EQ(tw->text.top_character, StartOfLine(text, 1) + 2);
    ASSERT_FALSE(rec.draws.empty());
    // One redisplay: no line drawn twice for the same part.
    std::map<std::pair<int, XmTextPosition>, int> seen;
    for (const DrawCall &d : rec.draws) {
        int &count = seen[std::make_pair(d.line, d.from)];
        EXPECT_EQ(++count, 1) << d.line;
    }
    // Enabling more often than disabled stays at 0.
    XmTextEnableRedisplay(t.w);
    EXPECT_EQ(tw->text.disable_depth, 0);
}

// ---- Highlights. ----

TEST(TextHighlight, RecordsOfSuccessiveSettings) {
    ZV_REQUIRE_X();
    Text t("0123456789");
    struct Step {
        XmTextPosition left, right;
        XmHighlightMode mode;
        const char *want;
    } steps[] = {
        {0, 0, XmHIGHLIGHT_SELECTED, "0:N"},              // empty: nothing
        {2, 11, XmHIGHLIGHT_SELECTED, "0:N"},             // past the text: nothing
        {2, 5, XmHIGHLIGHT_SELECTED, "0:N 2:S 5:N"},
        {2, 5, XmHIGHLIGHT_SELECTED, "0:N 2:S 5:N"},      // again: no new records
        {5, 7, XmHIGHLIGHT_SELECTED, "0:N 2:S 7:N"},      // adjacent: merged
        {3, 6, XmHIGHLIGHT_SECONDARY_SELECTED, "0:N 2:S 3:D 6:S 7:N"},
        {-4, 3, XmHIGHLIGHT_SELECTED, "0:S 3:D 6:S 7:N"}, // a negative left is 0
        {0, 10, XmHIGHLIGHT_NORMAL, "0:N"},
        {8, 10, XmHIGHLIGHT_SELECTED, "0:N 8:S 10:N"},    // to the end
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(s.left) + ".." + std::to_string(s.right));
        XmTextSetHighlight(t.w, s.left, s.right, s.mode);
        EXPECT_EQ(Highlights(t.w), s.want);
    }
}

TEST(TextHighlight, DeletionMovesRecordsAndKeepsThemInOrder) {
    ZV_REQUIRE_X();
    struct Del {
        XmTextPosition from, to;
        const char *replacement;
        const char *want;
    } cases[] = {
        {0, 1, "", "0:N 1:S 6:N"},          // before: records move back
        {3, 5, "", "0:N 2:S 5:N"},          // inside the marked range
        {1, 4, "", "0:N 1:S 4:N"},          // over its start: collapses onto 1
        {1, 8, "", "0:N"},                  // the whole range
        {1, 4, "ab", "0:N 1:S 6:N"},        // a shorter replacement: by the net change
        {0, 9, "", "0:N"},                  // records past the new end are dropped
        {8, 9, "", "0:N 2:S 7:N"},          // after: nothing moves
        {4, 4, "xyz", "0:N 2:S 7:N"},       // insertions move nothing
    };
    for (const Del &d : cases) {
        SCOPED_TRACE(std::to_string(d.from) + ".." + std::to_string(d.to) + "=" + d.replacement);
        Text t("0123456789");
        XmTextSetHighlight(t.w, 2, 7, XmHIGHLIGHT_SELECTED);
        XmTextReplace(t.w, d.from, d.to, const_cast<char *>(d.replacement));
        EXPECT_EQ(Highlights(t.w), d.want);
    }
}

TEST(TextHighlight, ChangedHighlightRedrawsOnlyItsLines) {
    ZV_REQUIRE_X();
    Text t("abc\ndef\nghi\njkl");
    Recorder rec;
    rec.Hook(t.w);
    XmTextSetHighlight(t.w, 5, 6, XmHIGHLIGHT_SELECTED);
    zvtest::ProcessPending();
    ASSERT_FALSE(rec.draws.empty());
    bool selected = false;
    for (const DrawCall &d : rec.draws) {
        EXPECT_EQ(d.line, 1);
        if (d.mode == XmHIGHLIGHT_SELECTED && d.from == 5) selected = true;
    }
    EXPECT_TRUE(selected);

    // A change of the selection shows through the source's highlights.
    rec.Clear();
    XmTextSetSelection(t.w, 9, 14, CurrentTime);
    zvtest::ProcessPending();
    std::vector<int> lines = rec.DrawnLines(t.w);
    for (int line : lines) EXPECT_TRUE(line == 2 || line == 3) << line;
    EXPECT_FALSE(lines.empty());
}

// ---- One redisplay inside another. ----

// The second widget's redisplay runs while the first is refiguring its
// lines (as a scroll bar's callback would): each keeps its own lines.
TEST(TextRedisplay, RedisplayOfAnotherWidgetInsideARefigure) {
    ZV_REQUIRE_X();
    const std::string text = Lines(12);
    Text a(text), b(text);
    Recorder rec;
    rec.Hook(a.w);
    rec.Hook(b.w);
    bool started = false;
    rec.on_measure = [&](XmTextWidget tw, int line) {
        if (started || tw != a.tw() || line != 2) return;
        started = true;
        XmTextSetTopCharacter(b.w, StartOfLine(text, 6));
    };
    XmTextSetTopCharacter(a.w, StartOfLine(text, 2));
    ASSERT_TRUE(started);
    std::vector<XmTextPosition> want_a, want_b;
    for (int i = 2; i <= 7; ++i) want_a.push_back(StartOfLine(text, i));
    for (int i = 6; i <= 11; ++i) want_b.push_back(StartOfLine(text, i));
    EXPECT_EQ(a.starts(), want_a);
    EXPECT_EQ(b.starts(), want_b);
    EXPECT_EQ(XmTextGetTopCharacter(a.w), StartOfLine(text, 2));
    EXPECT_EQ(XmTextGetTopCharacter(b.w), StartOfLine(text, 6));
}

}  // namespace
