// The text field's one line read back from the server: values in visual
// order, left-aligned in a left-to-right base and right-aligned in a
// right-to-left one; a selection drawn as its visual runs; scrolling that
// keeps the cursor in view; digits shown per the Hindi flag; and the
// position mapping agreeing with what is drawn.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <cstddef>
#include <string>
#include <vector>

#include "field_view.h"

using ara_test::Ar;
using zvtest::ExpectedBand;
using zvtest::FieldGlyphs;
using zvtest::FieldLayerSettings;
using zvtest::FieldOptions;
using zvtest::FieldPiece;
using zvtest::FieldView;

namespace {

// The toolkit's own text wrappers read these fields of the record directly.
TEST(TextFieldRecord, LayoutOfTheInstalledRecord) {
    EXPECT_EQ(offsetof(XmTextFieldRec, text), 360u);
    EXPECT_EQ(offsetof(XmTextFieldRec, text.value), 0x1b0u);
    EXPECT_EQ(offsetof(XmTextFieldRec, text.cursor_position), 0x230u);
    EXPECT_EQ(offsetof(XmTextFieldRec, text.string_length), 0x2d8u);
    EXPECT_EQ(offsetof(XmTextFieldRec, text.add_mode), 0x306u);
}

struct MixedCase {
    const char *font;
    int direction;
    const char *notation;
};

const MixedCase kMixed[] = {
    {"ara0915f8X", ARA_DIR_LTR, "abc ARB def"}, {"ara0915f8X", ARA_DIR_RTL, "abc ARB def"},
    {"ara0915f8X", ARA_DIR_LTR, "SLAM 12 xy"},  {"ara0915f8X", ARA_DIR_RTL, "SLAM 12 xy"},
    {"fixed", ARA_DIR_LTR, "abARBcd"},          {"fixed", ARA_DIR_RTL, "abARBcd"},
};

TEST(TextFieldDraw, MixedValueInEitherBase) {
    ZV_REQUIRE_X();
    ara_test::UnsetArEnvironment();
    for (const MixedCase &c : kMixed) {
        FieldLayerSettings keep;
        AraSetDirection(c.direction);
        std::string logical = Ar(c.notation);
        FieldOptions o;
        o.font = c.font;
        FieldView v(logical, o);
        std::string glyphs = FieldGlyphs(logical);
        int total = static_cast<int>(glyphs.size()) * v.cell();
        int x = c.direction == ARA_DIR_RTL ? v.width() - v.margin() - total : v.margin();
        EXPECT_EQ(v.Band(), ExpectedBand(v, {{x, glyphs}}))
            << c.font << " direction " << c.direction << " " << c.notation;
        // The first position's cursor place: one pixel left of the line in
        // left-to-right, the line's left end in right-to-left.
        Position px, py;
        ASSERT_TRUE(XmTextFieldPosToXY(v.widget(), 0, &px, &py));
        EXPECT_EQ(py, v.baseline());
    }
}

// A direction switch mirrors the line around the same offset; an empty
// value in right-to-left leaves the whole band background.
TEST(TextFieldDraw, DirectionSwitchMirrorsAndEmptyValueIsBlank) {
    ZV_REQUIRE_X();
    FieldLayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    std::string logical = Ar("abc");
    FieldView v(logical);
    std::string glyphs = FieldGlyphs(logical);
    int total = static_cast<int>(glyphs.size()) * v.cell();
    EXPECT_EQ(v.Band(), ExpectedBand(v, {{v.margin(), glyphs}}));
    AraSetDirection(ARA_DIR_RTL);
    v.Redraw();
    EXPECT_EQ(v.Band(), ExpectedBand(v, {{v.width() - v.margin() - total, FieldGlyphs(logical)}}));
    XmTextFieldSetString(v.widget(), const_cast<char *>(""));
    zvtest::ProcessPending();
    EXPECT_EQ(v.Band(), ExpectedBand(v, {}));
    EXPECT_EQ(XmTextFieldXYToPos(v.widget(), 5, 0), 0);
    EXPECT_EQ(XmTextFieldXYToPos(v.widget(), v.width() - 1, 0), 0);
}

// A selection across a direction boundary is drawn as the layer's visual
// runs, in reverse colours, the rest plain.
TEST(TextFieldDraw, SelectionInItsVisualRuns) {
    ZV_REQUIRE_X();
    struct Case {
        int direction;
        const char *notation;
        int from, to;
    } cases[] = {
        {ARA_DIR_LTR, "ab ARBC cd", 1, 6},
        {ARA_DIR_RTL, "ab ARBC cd", 1, 6},
        {ARA_DIR_LTR, "x AD12R x", 2, 8},
        {ARA_DIR_RTL, "abcdef", 2, 4},
    };
    for (const Case &c : cases) {
        FieldLayerSettings keep;
        AraSetDirection(c.direction);
        std::string logical = Ar(c.notation);
        FieldView v(logical);
        XmTextFieldSetSelection(v.widget(), c.from, c.to, XtLastTimestampProcessed(zvtest::XDisplay()));
        zvtest::ProcessPending();
        XmTextPosition l, r;
        ASSERT_TRUE(XmTextFieldGetSelectionPosition(v.widget(), &l, &r));
        EXPECT_EQ(l, c.from);
        EXPECT_EQ(r, c.to);
        // Expected: the plain line, then each run overdrawn selected.
        std::string visual(logical.size() + 1, '\0');
        AraRange range = {};
        range.in.start = c.from;
        range.in.end = c.to;
        AraLogicalToVisualRange(&visual[0], logical.c_str(), &range);
        visual.resize(logical.size());
        int total = static_cast<int>(visual.size()) * v.cell();
        int x0 = c.direction == ARA_DIR_RTL ? v.width() - v.margin() - total : v.margin();
        std::vector<FieldPiece> pieces = {{x0, visual}};
        ASSERT_GE(range.nbrange, 1);
        for (int k = 0; k < range.nbrange; ++k) {
            int s = range.range[k].start, e = range.range[k].end;
            pieces.push_back({x0 + s * v.cell(), visual.substr(s, e - s), true});
        }
        EXPECT_EQ(v.Band(), ExpectedBand(v, pieces)) << c.notation << " direction " << c.direction;
    }
}

// A value wider than the field: the cursor moved to the end scrolls the
// line so the cursor place meets the far edge exactly, in both bases.
TEST(TextFieldDraw, ScrollingKeepsTheCursorVisible) {
    ZV_REQUIRE_X();
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        FieldLayerSettings keep;
        AraSetDirection(direction);
        // Latin in a left-to-right base, Arabic in a right-to-left one, so
        // that the logical end lies at the far side.
        std::string logical = direction == ARA_DIR_LTR ? std::string(40, 'a') : std::string(40, '\xC8');
        for (int i = 0; i < 40; i += 3) logical[i] = direction == ARA_DIR_LTR ? 'b' : ' ';
        FieldOptions o;
        o.columns = 5;
        FieldView v(logical, o);
        const int W = v.width(), M = v.margin();
        XmTextFieldSetInsertionPosition(v.widget(), 40);
        zvtest::ProcessPending();
        Position x, y;
        ASSERT_TRUE(XmTextFieldPosToXY(v.widget(), 40, &x, &y));
        // By the edge it crossed, with room for the cell the next typed
        // character takes: right of the cursor in a left-to-right value
        // (whose cursor place is a pixel left of its glyph boundary), left
        // of it in a right-to-left one.
        if (direction == ARA_DIR_LTR)
            EXPECT_EQ(x, W - M - v.cell() - 1);
        else
            EXPECT_EQ(x, M + v.cell());
        // What is drawn agrees: the glyphs end (left-to-right) or start
        // (right-to-left) at the cursor place.
        std::string glyphs = FieldGlyphs(logical);
        int total = static_cast<int>(glyphs.size()) * v.cell();
        int x0 = direction == ARA_DIR_LTR ? static_cast<int>(v.t().h_offset)
                                          : W - total - static_cast<int>(v.t().h_offset);
        EXPECT_EQ(v.Band(), ExpectedBand(v, {{x0, glyphs}})) << "direction " << direction;
        // Back to the start brings the start's place to the near edge.
        XmTextFieldSetInsertionPosition(v.widget(), 0);
        zvtest::ProcessPending();
        ASSERT_TRUE(XmTextFieldPosToXY(v.widget(), 0, &x, &y));
        EXPECT_EQ(x, direction == ARA_DIR_LTR ? M - 1 : W - M);
        // A new value puts the line back to its resting offset.
        XmTextFieldSetString(v.widget(), const_cast<char *>(logical.c_str()));
        EXPECT_EQ(v.t().h_offset, M);
    }
}

// Arabic-Indic digits typed or stored show as Arabic-Indic glyphs only
// while the Hindi flag is on.
TEST(TextFieldDraw, HindiDigitsFollowTheFlag) {
    ZV_REQUIRE_X();
    FieldLayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    std::string logical = Ar("ab `1`2`3 cd");
    std::vector<uint32_t> bands[2];
    for (int hindi = 0; hindi < 2; ++hindi) {
        int state = AraGetState();
        AraSetState(hindi ? (state | ARA_FLAG_HINDI) : (state & ~ARA_FLAG_HINDI));
        FieldView v(logical);
        std::string glyphs = FieldGlyphs(logical);
        EXPECT_EQ(v.Band(), ExpectedBand(v, {{v.margin(), glyphs}})) << "hindi " << hindi;
        bands[hindi] = v.Band();
        AraSetState(state);
    }
    EXPECT_NE(bands[0], bands[1]);
}

// Every position's cursor place lies on a glyph boundary of the drawn
// line, where the layer puts it for the keyboard in use; a window x maps
// back through the same boundary.  Both keyboards, both bases.
TEST(TextFieldMapping, AgreesWithTheDrawnLine) {
    ZV_REQUIRE_X();
    const char *values[] = {"ab ARB cd", "SLAM 12 xy", "ARB", "a1 B2 c"};
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL})
        for (int kbd : {ARA_KBD_LATIN, ARA_KBD_ARABIC})
            for (const char *notation : values) {
                FieldLayerSettings keep;
                AraSetDirection(direction);
                AraSetKbdLang(kbd);
                std::string logical = Ar(notation);
                FieldView v(logical);
                const int n = static_cast<int>(logical.size());
                const int total = n * v.cell();
                const int line_left = direction == ARA_DIR_RTL ? v.width() - v.margin() - total : v.margin();
                for (int p = 0; p <= n; ++p) {
                    std::string buf(logical.size() + 1, '\0');
                    int visual = -1;
                    AraCursorLogicalToVisual(&buf[0], logical.c_str(), p, &visual, kbd);
                    Position x, y;
                    ASSERT_TRUE(XmTextFieldPosToXY(v.widget(), p, &x, &y));
                    int boundary = line_left + visual * v.cell();
                    // Left-to-right puts the place one pixel left of the boundary.
                    EXPECT_EQ(x, direction == ARA_DIR_RTL ? boundary : boundary - 1)
                        << notation << " p=" << p << " dir " << direction << " kbd " << kbd;
                    int back = -1;
                    AraCursorVisualToLogical(&buf[0], logical.c_str(), visual, &back, kbd);
                    for (int dx : {-2, 0, 2})
                        EXPECT_EQ(XmTextFieldXYToPos(v.widget(), static_cast<Position>(boundary + dx), 77), back)
                            << notation << " p=" << p << " dx " << dx;
                }
                // Far left and far right end at the line's ends.
                std::string buf(logical.size() + 1, '\0');
                int first = -1, last = -1;
                AraCursorVisualToLogical(&buf[0], logical.c_str(), 0, &first, kbd);
                AraCursorVisualToLogical(&buf[0], logical.c_str(), n, &last, kbd);
                EXPECT_EQ(XmTextFieldXYToPos(v.widget(), -500, 0), first);
                EXPECT_EQ(XmTextFieldXYToPos(v.widget(), 30000, 0), last);
            }
}

// A character the font does not hold is drawn by the server as the font's
// default character, and measured so: "12x24" has no glyph for the no-break
// space the Arabic keyboard types, and "abc", that space and "123" keep
// all seven characters, drawn and mapped twelve pixels each, in either
// base.
TEST(TextFieldMapping, MissingGlyphTakesTheDefaultCharacter) {
    ZV_REQUIRE_X();
    const std::string logical = "abc\xA0" "123";
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        FieldLayerSettings keep;
        AraSetDirection(direction);
        zvtest::WarningCatcher warnings;
        FieldOptions o;
        o.font = "12x24";
        FieldView v(logical, o);
        const XFontStruct *fs = static_cast<XFontStruct *>(v.t().font);
        const std::string glyphs = FieldGlyphs(logical);
        const size_t nbsp = glyphs.find('\xA0');
        ASSERT_NE(nbsp, std::string::npos);
        const XCharStruct &missing = fs->per_char[0xA0 - fs->min_char_or_byte2];
        ASSERT_EQ(missing.width | missing.ascent | missing.descent | missing.lbearing | missing.rbearing, 0)
            << "the font holds the character";
        EXPECT_FALSE(warnings.Saw("not supported in font"));
        EXPECT_EQ(v.t().string_length, 7);
        const int total = 7 * 12;
        const int left = direction == ARA_DIR_RTL ? v.width() - v.margin() - total : v.margin();
        EXPECT_EQ(v.Band(), ExpectedBand(v, {{left, glyphs}})) << direction;
        for (int p = 0; p <= 7; ++p) {
            std::string buf(logical.size() + 1, '\0');
            int visual = -1;
            AraCursorLogicalToVisual(&buf[0], logical.c_str(), p, &visual, AraGetKbdLang());
            Position x = 0, y = 0;
            ASSERT_TRUE(XmTextFieldPosToXY(v.widget(), p, &x, &y));
            const int boundary = left + 12 * visual;
            EXPECT_EQ(x, direction == ARA_DIR_RTL ? boundary : boundary - 1) << "p=" << p << " dir " << direction;
        }
        std::string buf(logical.size() + 1, '\0');
        int last = -1;
        AraCursorVisualToLogical(&buf[0], logical.c_str(), 7, &last, AraGetKbdLang());
        EXPECT_EQ(XmTextFieldXYToPos(v.widget(), static_cast<Position>(left + total - 3), 0), last);
    }
}

// A click on a glyph's exact middle counts as before that glyph.
TEST(TextFieldMapping, HalfGlyphRuleIsStrict) {
    ZV_REQUIRE_X();
    FieldLayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    FieldView v("abc");
    const int x0 = v.margin() - 1, half = v.cell() / 2;
    EXPECT_EQ(XmTextFieldXYToPos(v.widget(), static_cast<Position>(x0 + half - 1), 0), 0);
    EXPECT_EQ(XmTextFieldXYToPos(v.widget(), static_cast<Position>(x0 + half), 0), 0);
    EXPECT_EQ(XmTextFieldXYToPos(v.widget(), static_cast<Position>(x0 + half + 1), 0), 1);
    // Out of range and negative positions are refused with (0, 0).
    Position x = 5, y = 5;
    EXPECT_FALSE(XmTextFieldPosToXY(v.widget(), 4, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(XmTextFieldPosToXY(v.widget(), -1, &x, &y));
    EXPECT_EQ(y, 0);
}

// A value of megabytes (a paste from another program can bring one) is
// drawn where it lies, at either end: the glyphs in view, nothing else,
// and the process lives on.
TEST(TextFieldDraw, AValueOfMegabytesIsDrawnWhereItLies) {
    ZV_REQUIRE_X();
    std::string logical(3 << 19, ' ');
    for (size_t i = 0; i < logical.size(); ++i) logical[i] = static_cast<char>('a' + i % 26);
    const std::string glyphs = FieldGlyphs(logical);
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        FieldLayerSettings keep;
        AraSetDirection(direction);
        FieldView v(logical);
        const long total = static_cast<long>(glyphs.size()) * v.cell();
        for (XmTextPosition at : {XmTextPosition(logical.size()), XmTextPosition(0)}) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << ", cursor at " << at);
            XmTextFieldSetInsertionPosition(v.widget(), at);
            zvtest::ProcessPending();
            XSync(zvtest::XDisplay(), False);
            const long x0 = direction == ARA_DIR_LTR ? static_cast<long>(v.t().h_offset)
                                                     : v.width() - total - static_cast<long>(v.t().h_offset);
            // The glyphs whose cells reach into the window.
            const long first = x0 < 0 ? -x0 / v.cell() : 0;
            const long count = std::min<long>(static_cast<long>(glyphs.size()) - first, v.width() / v.cell() + 2);
            ASSERT_GT(count, 0);
            EXPECT_EQ(v.Band(), ExpectedBand(v, {{static_cast<int>(x0 + first * v.cell()),
                                                  glyphs.substr(static_cast<size_t>(first), static_cast<size_t>(count))}}));
        }
    }
}

// Ten thousand characters: the far end is reachable and shown, with no
// coordinate wrapping (the line is 80,000 pixels long).
TEST(TextFieldMapping, TenThousandCharacters) {
    ZV_REQUIRE_X();
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        FieldLayerSettings keep;
        AraSetDirection(direction);
        std::string logical;
        for (int i = 0; i < 10000; ++i) logical += (i % 7 == 3) ? ' ' : static_cast<char>(i % 2 ? 0xC8 : 'a');
        FieldView v(logical);
        XmTextFieldSetInsertionPosition(v.widget(), 10000);
        zvtest::ProcessPending();
        Position x, y;
        ASSERT_TRUE(XmTextFieldPosToXY(v.widget(), 10000, &x, &y));
        EXPECT_GE(x, v.margin() - 1) << direction;
        EXPECT_LE(x, v.width() - v.margin()) << direction;
        EXPECT_EQ(XmTextFieldGetInsertionPosition(v.widget()), 10000);
        // The position under the cursor place maps back to the end.
        std::string buf(logical.size() + 1, '\0');
        int visual = -1, back = -1;
        AraCursorLogicalToVisual(&buf[0], logical.c_str(), 10000, &visual, AraGetKbdLang());
        AraCursorVisualToLogical(&buf[0], logical.c_str(), visual, &back, AraGetKbdLang());
        EXPECT_EQ(XmTextFieldXYToPos(v.widget(), static_cast<Position>(x + (direction == ARA_DIR_LTR ? 1 : 0)), 0),
                  back);
        // Something is drawn in the band.
        std::vector<uint32_t> band = v.Band();
        int ink = 0;
        for (uint32_t p : band) ink += p != (v.background() & 0xFFFFFF);
        EXPECT_GT(ink, 0);
    }
}

}  // namespace
