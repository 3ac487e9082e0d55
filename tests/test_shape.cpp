/* Contextual shaping, through the engine and rule by rule.  Strings are in
 * the notation of ara_notation.h; expected output is the font bytes. */
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <string>

#include "ara.h"
#include "ara_model.h"
#include "ara_notation.h"

using ara_test::Ar;
using ara_test::Hex;

namespace {

class Shape : public ::testing::Test {
protected:
    void SetUp() override
    {
        ara_test::UnsetArEnvironment();
        ara_need_init = 1; /* fresh defaults from an empty AR_ environment */
        ASSERT_EQ(AraGetState(), ARA_DEFAULT_STATE);
    }

    /* The shaped visual form, through exact-size buffers. */
    static std::string Visual(const std::string &logical)
    {
        const int n = static_cast<int>(logical.size());
        std::unique_ptr<char[]> src(new char[n ? n : 1]);
        std::unique_ptr<char[]> dst(new char[n + 1]);
        logical.copy(src.get(), n);
        EXPECT_EQ(AraLogicalToVisualN(dst.get(), src.get(), n), 0);
        EXPECT_EQ(dst[n], 0);
        return std::string(dst.get(), n);
    }

    static std::string Cell(int code) { return std::string(1, static_cast<char>(code)); }
};

struct Case {
    const char *name;
    int direction;
    int state;
    const char *neutral;
    const char *logical; /* notation */
    const char *shaped;  /* hex font bytes, visual order */
};

const int kDefault = ARA_DEFAULT_STATE;
const int kNoTashkil = ARA_DEFAULT_STATE & ~ARA_FLAG_TASHKIL;
const int kNoHindi = ARA_DEFAULT_STATE & ~ARA_FLAG_HINDI;
const int kDataProc = ARA_DEFAULT_STATE | ARA_FLAG_DATA_PROC;

const Case kCases[] = {
    {"isolated beh", ARA_DIR_LTR, kDefault, "", " B ", "20 c8 20"},
    {"medial beh", ARA_DIR_LTR, kDefault, "", "BBB", "c8 eb eb"},
    /* visual: alef, lam (after a space the lam is not joined on its right) */
    {"lam-alef after space", ARA_DIR_LTR, kDefault, "", " LA", "20 a1 a5"},
    {"lam-alef after beh", ARA_DIR_LTR, kDefault, "", "BLA", "a1 a6 eb"},
    {"lam-alef madda", ARA_DIR_LTR, kDefault, "", "L`m", "a2 a5"},
    {"lam-alef hamza below", ARA_DIR_LTR, kDefault, "", "L`i", "a4 a5"},
    /* visual beh, space, seen: the space takes the seen's tail */
    {"space after seen", ARA_DIR_RTL, kDefault, "", "S B", "c8 a0 d3"},
    {"space after reh", ARA_DIR_RTL, kDefault, "", "R B", "c8 20 d1"},
    {"seen before a joining letter", ARA_DIR_LTR, kDefault, "", "SB", "c8 f1"},
    {"seen after a joining letter", ARA_DIR_LTR, kDefault, "", "BS", "8f eb"},
    {"seen before a space", ARA_DIR_RTL, kDefault, "", "BS B", "c8 a0 8f eb"},
    {"seen between joining letters", ARA_DIR_LTR, kDefault, "", "BSB", "c8 f1 eb"},
    /* logical fatha then shadda: visual shadda then fatha, one combined mark */
    {"shadda with fatha alone", ARA_DIR_LTR, kDefault, "", "`f`s", "a0 84"},
    {"shadda with fatha joined", ARA_DIR_LTR, kDefault, "", "B`f`sB", "c8 e0 8a eb"},
    {"shadda alone", ARA_DIR_LTR, kDefault, "", "`s", "ae"},
    {"fatha between behs", ARA_DIR_LTR, kDefault, "", "B`fB", "c8 db eb"},
    {"fatha between behs, tashkil off", ARA_DIR_LTR, kNoTashkil, "", "B`fB", "c8 e0 eb"},
    {"fatha after final beh, tashkil off", ARA_DIR_LTR, kNoTashkil, "", "BB`f", "a0 c8 eb"},
    {"ascii digits, hindi on", ARA_DIR_LTR, kDefault, "", "12", "31 32"},
    {"hindi digits, hindi on", ARA_DIR_LTR, kDefault, "", "`1`2", "b1 b2"},
    {"hindi digits, hindi off", ARA_DIR_LTR, kNoHindi, "", "`1`2", "31 32"},
    {"decimal with data processing", ARA_DIR_LTR, kDataProc, "", "1.2", "b1 ba b2"},
    {"ascii digits with data processing", ARA_DIR_LTR, kDataProc, "", "12", "b1 b2"},
    {"lone dot with data processing", ARA_DIR_LTR, kDataProc, "", "a.", "61 2e"},
    {"separator between digits, hindi off", ARA_DIR_LTR, kNoHindi, "", "`1`,`2", "31 2e 32"},
    {"separator between digits, hindi on", ARA_DIR_LTR, kDefault, "", "`1`,`2", "b1 ba b2"},
    {"separator after a letter", ARA_DIR_LTR, kNoHindi, "", "B`,", "ba c8"},
    {"bracket listed, rtl", ARA_DIR_RTL, kDefault, "(", "(", "29"},
    {"bracket not listed, rtl", ARA_DIR_RTL, kDefault, "", "(", "28"},
    {"bracket listed, ltr", ARA_DIR_LTR, kDefault, "(", "(", "28"},
    {"angle listed, rtl", ARA_DIR_RTL, kDefault, "<", "<", "3e"},
    {"other neutral not mirrored", ARA_DIR_RTL, kDefault, "-", "-", "2d"},
    {"hamza isolated between behs", ARA_DIR_LTR, kDefault, "", "B`hB", "c8 c1 c8"},
    {"teh marbuta after beh", ARA_DIR_LTR, kDefault, "", "BU", "8e eb"},
    {"teh marbuta after alef", ARA_DIR_LTR, kDefault, "", "AU", "c9 c7"},
    {"no-break space after seen", ARA_DIR_RTL, kDefault, "", "S`_B", "c8 a0 d3"},
    {"no-break space after reh", ARA_DIR_RTL, kDefault, "", "R`_B", "c8 a0 d1"},
    {"latin and controls raw", ARA_DIR_LTR, kDefault, "", "a\x01`x85`xff", "61 01 85 ff"},
    /* A vowel mark is no neighbour: a letter joins across it (heh: e7
     * isolated, fd initial, 9c medial, 9d final; fatha: ab alone, db
     * between joined letters).  Visual: beh, space, fatha, heh, beh. */
    {"final heh carrying a fatha before a space", ARA_DIR_RTL, kDefault, "", "BE`f B", "c8 20 ab 9d eb"},
    {"final heh carrying a fatha at the end", ARA_DIR_LTR, kDefault, "", "BE`f", "ab 9d eb"},
    {"final heh after a fatha", ARA_DIR_LTR, kDefault, "", "B`fE", "9d db eb"},
    {"medial heh carrying a fatha", ARA_DIR_LTR, kDefault, "", "BE`fB", "c8 db 9c eb"},
    {"initial heh carrying a fatha after reh", ARA_DIR_LTR, kDefault, "", "RE`fB", "c8 db fd d1"},
    {"isolated heh before a hamza", ARA_DIR_LTR, kDefault, "", "E`h", "c1 e7"},
    {"isolated heh before a latin letter", ARA_DIR_RTL, kDefault, "", "Ea", "61 e7"},
    {"final heh before a latin letter", ARA_DIR_RTL, kDefault, "", "BEa", "61 9d eb"},
    /* lam-alef across a vowel mark on the lam: visual alef, mark, lam */
    {"lam-alef across a fatha", ARA_DIR_LTR, kDefault, "", "L`fA", "a1 db a5"},
    {"lam-alef across a fatha after beh", ARA_DIR_LTR, kDefault, "", "BL`fA", "a1 db a6 eb"},
    {"lam-alef across shadda with fatha", ARA_DIR_LTR, kDefault, "", "L`f`sA", "a1 e0 8a a5"},
    {"lam-alef across a fatha, tashkil off", ARA_DIR_LTR, kNoTashkil, "", "L`fA", "a1 e0 a5"},
    {"lam-alef across a fatha in a sentence", ARA_DIR_RTL, kDefault, "", "B L`fA B", "c8 20 a1 db a5 20 c8"},
};

}  // namespace

TEST_F(Shape, Cases)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        AraSetDirection(c.direction);
        AraSetState(c.state);
        AraSetNeutral(c.neutral);
        EXPECT_EQ(Hex(Visual(Ar(c.logical))), c.shaped) << c.logical;
        EXPECT_EQ(Hex(ara_model::Convert(ara_model::Settings::Of(ara_cntx), Ar(c.logical))), c.shaped)
            << c.logical << " (model)";
    }
}

/* The second font map serves the same shaping with other codes. */
TEST_F(Shape, FontMapChoosesTheCodes)
{
    ASSERT_EQ(AraSetFontMap(ara_omap_96), 0);
    EXPECT_EQ(Hex(Visual(Ar("BS"))), "d3 eb");
    EXPECT_EQ(Hex(Visual(Ar("`f`s"))), "a0 ae");
}

/* The combined mark of the shadda rule is the shape of the pseudo-characters
 * with the neighbours of the shadda's cell. */
TEST_F(Shape, ShaddaRuleUsesThePseudoCharacters)
{
    unsigned char f9 = 0, f6 = 0;
    AraShapeChar(&f9, &ara_cntx, 0xC8, 0xF9, 0xC8);
    AraShapeChar(&f6, &ara_cntx, 0xC8, 0xF6, 0xC8);
    EXPECT_EQ(Hex(Visual(Ar("B`f`sB"))), Hex(Ar("`xc8") + Cell(f9) + Cell(f6) + Ar("`xeb")));
    for (int h = 0xEB; h <= 0xF0; ++h) EXPECT_EQ(AraShaddaHaraka(h), h + 8);
    for (int h : {0xEA, 0xF1, 0xF2, 0x20}) EXPECT_EQ(AraShaddaHaraka(h), 0xF1);
}

TEST_F(Shape, FormLookups)
{
    EXPECT_EQ(AraIsolatedForm(0xC8), 0x48);
    EXPECT_EQ(AraInitialForm(0xC8), 0xAC);
    EXPECT_EQ(AraMedialForm(0xC8), 0xAD);
    EXPECT_EQ(AraFinalForm(0xC8), 0xAE);
    for (int c : {0x00, 0x41, 0x9F}) {
        EXPECT_EQ(AraIsolatedForm(c), 0xFF);
        EXPECT_EQ(AraInitialForm(c), 0xFF);
        EXPECT_EQ(AraMedialForm(c), 0xFF);
        EXPECT_EQ(AraFinalForm(c), 0xFF);
    }
    EXPECT_EQ(AraIsolatedGlyph(0xC8), 0xC8);
    EXPECT_EQ(AraInitialGlyph(0xC8), 0xEB);
    EXPECT_EQ(AraMedialGlyph(0xC8), 0xEB);
    EXPECT_EQ(AraFinalGlyph(0xC8), 0xC8);
    EXPECT_EQ(AraInitialGlyph(0xC7), 0x07); /* no initial alef: the missing glyph */
    ArabCntx own = ara_cntx;
    own.omap = ara_omap_96;
    EXPECT_EQ(AraCntxIsolatedGlyph(&own, 0xC6), 0xC6);
    EXPECT_EQ(AraIsolatedGlyph(0xC6), 0x9F);
}

TEST_F(Shape, LetterRules)
{
    const int beh = 0xC8, alef = 0xC7, lam = 0xE4, seen = 0xD3, reh = 0xD1, fatha = 0xEE;
    /* lam-alef: the lam part by the lam's own right-hand join */
    EXPECT_EQ(AraShapeLamAlef(beh, lam, alef), 0xF2);
    EXPECT_EQ(AraShapeLamAlef(' ', lam, alef), 0xF1);
    EXPECT_EQ(AraShapeLamAlef(lam, alef, 0), 0xF3);
    EXPECT_EQ(AraShapeLamAlef(0, lam, beh), 0xFF);
    EXPECT_EQ(AraLamAlefGlyph(0xC2), 0xF4);
    EXPECT_EQ(AraLamAlefGlyph(0xC3), 0xF5);
    EXPECT_EQ(AraLamAlefGlyph(0xC4), 0xFF);
    /* wide letters */
    EXPECT_EQ(AraShapeWide(beh, seen, beh), AraMedialForm(seen));
    EXPECT_EQ(AraShapeWide(reh, seen, beh), AraInitialForm(seen));
    EXPECT_EQ(AraShapeWide(beh, seen, ' '), AraFinalForm(seen));
    EXPECT_EQ(AraShapeWide(0, seen, 0), AraIsolatedForm(seen));
    EXPECT_EQ(AraShapeWide(seen, ' ', 0), 0xF7);
    EXPECT_EQ(AraShapeWide(beh, ' ', 0), 0x20);
    EXPECT_EQ(AraShapeWide(beh, beh, beh), 0xFF);
    EXPECT_EQ(AraShapeWideAlt(beh, seen, ' '), AraMedialForm(seen));
    EXPECT_EQ(AraShapeWideAlt(0, seen, beh), AraInitialForm(seen));
    EXPECT_EQ(AraShapeWideAlt(beh, seen, 0), AraIsolatedForm(seen));
    EXPECT_EQ(AraShapeWideAlt(seen, 0xA0, 0), 0xF7);
    /* joining */
    EXPECT_EQ(AraShapeJoining(beh, reh, 0), AraFinalForm(reh));
    EXPECT_EQ(AraShapeJoining(reh, reh, beh), AraIsolatedForm(reh));
    EXPECT_EQ(AraShapeJoining(alef, beh, beh), AraInitialForm(beh));
    EXPECT_EQ(AraShapeJoining(beh, beh, reh), AraMedialForm(beh));
    EXPECT_EQ(AraShapeJoining(beh, 0xC1, beh), AraIsolatedForm(0xC1));
    /* harakat */
    EXPECT_EQ(AraShapeHaraka(&ara_cntx, beh, fatha, beh), AraMedialForm(fatha));
    EXPECT_EQ(AraShapeHaraka(&ara_cntx, reh, fatha, beh), AraIsolatedForm(fatha));
    EXPECT_EQ(AraShapeHaraka(&ara_cntx, beh, beh, beh), 0xFF);
    AraTashkilOff();
    EXPECT_EQ(AraShapeHaraka(&ara_cntx, beh, fatha, beh), 0x60);
    EXPECT_EQ(AraShapeHaraka(&ara_cntx, beh, fatha, 0), 0x20);
    /* a letter of class 0 is isolated */
    EXPECT_EQ(AraShapeLetter(&ara_cntx, beh, 0xBF, beh), 0x3F);
}

TEST_F(Shape, SmallQueries)
{
    EXPECT_EQ(AraJoinClass(0x41), 0);
    EXPECT_EQ(AraJoinClass(0xE4), ARA_JC_LAM | ARA_JC_DUAL);
    EXPECT_EQ(AraIsArabic(0xC8), ARA_CP_ARABIC);
    EXPECT_EQ(AraIsArabic(0xB1), ARA_CP_ARABIC);
    EXPECT_EQ(AraIsArabic('a'), 0);
    EXPECT_EQ(AraIsArabic(0xF5), 0);
    EXPECT_EQ(AraHindiDigitForm('3'), 0x33);
    EXPECT_EQ(AraHindiDigitForm(0xB3), 0x33);
    const char pairs[] = "()<>[]{}";
    for (int i = 0; i < 8; i += 2) {
        EXPECT_EQ(AraMirrorChar(pairs[i]), pairs[i + 1]);
        EXPECT_EQ(AraMirrorChar(pairs[i + 1]), pairs[i]);
    }
    EXPECT_EQ(AraMirrorChar('/'), '/');
    AraSetNeutral(Ar("( `,").c_str());
    EXPECT_EQ(AraIsNeutral(&ara_cntx, '('), 1);
    EXPECT_EQ(AraIsNeutral(&ara_cntx, ' '), 1);
    EXPECT_EQ(AraIsNeutral(&ara_cntx, 0xAC), 0); /* Arabic, never neutral */
    EXPECT_EQ(AraIsNeutral(&ara_cntx, ')'), 0);
    EXPECT_EQ(AraIsNeutral(&ara_cntx, 0), 0);
}

/* A blank other than the space is shaped as a space. */
TEST_F(Shape, BlankIsTreatedAsSpace)
{
    ara_cntx.blank = '_';
    unsigned char out = 0;
    AraShapeChar(&out, &ara_cntx, 0, '_', 0xC8);
    EXPECT_EQ(out, 0x20);
    AraShapeChar(&out, &ara_cntx, 0, '_', 0xD3); /* takes the seen's tail */
    EXPECT_EQ(out, 0xA0);
}

/* The engine's shaping of a cell is the rule chain: for every character and
 * a spread of neighbours, in both tashkil settings. */
TEST_F(Shape, CellShapingFollowsTheRules)
{
    std::vector<int> neighbours = {0, ' ', 'a', '1', '.', 0x90, 0xA0, 0xAC, 0xB1};
    for (int ch = 0xC1; ch <= 0xFE; ++ch) neighbours.push_back(ch);
    for (int tashkil : {0, 1}) {
        if (tashkil) AraTashkilOn(); else AraTashkilOff();
        for (int ch = 0; ch < 256; ++ch) {
            const int props = ara_char_props[ch];
            const bool letter = (props & ARA_CP_ARABIC) || (AraJoinClass(ch) & ARA_JC_HARAKA);
            if (!letter || (props & (ARA_CP_HINDI | ARA_CP_NBSP)) || ch == ara_cntx.separator) continue;
            for (int left : neighbours)
                for (int right : neighbours) {
                    unsigned char out = 0;
                    AraShapeChar(&out, &ara_cntx, left, ch, right);
                    const int glyph = AraShapeLetter(&ara_cntx, right, ch, left);
                    ASSERT_EQ(out, ara_omap_default[glyph - 0x20]) << std::hex << left << " " << ch << " " << right;
                }
        }
    }
}

/* The engine's shaping is the model's for every word of up to five cells
 * drawn from letters of each joining class, vowel marks and a space, in
 * both bases and tashkil settings: a mark falls at every place of the
 * engine's cell pairs and before and after every kind of neighbour. */
TEST_F(Shape, ShortWordsFollowTheModel)
{
    const std::vector<std::string> cells = {Ar("B"), Ar("E"), Ar("R"), Ar("L"), Ar("A"),
                                            Ar("S"), Ar("`h"), Ar("`f"), Ar("`s"), " "};
    int checked = 0;
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL})
        for (int state : {kDefault, kNoTashkil}) {
            AraSetDirection(direction);
            AraSetState(state);
            const ara_model::Settings m = ara_model::Settings::Of(ara_cntx);
            std::vector<size_t> pick;
            for (int len = 1; len <= 5; ++len) {
                pick.assign(static_cast<size_t>(len), 0);
                for (;;) {
                    std::string word;
                    for (size_t k : pick) word += cells[k];
                    const std::string shaped = Visual(word), expected = ara_model::Convert(m, word);
                    if (shaped != expected) {
                        ADD_FAILURE() << ara_test::Notation(word) << (direction == ARA_DIR_RTL ? " rtl" : " ltr")
                                      << (state == kNoTashkil ? ", tashkil off" : "") << ": " << Hex(shaped)
                                      << ", the model " << Hex(expected);
                        return;
                    }
                    ++checked;
                    size_t k = 0;
                    while (k < pick.size() && ++pick[k] == cells.size()) pick[k++] = 0;
                    if (k == pick.size()) break;
                }
            }
        }
    EXPECT_EQ(checked, 4 * (10 + 100 + 1000 + 10000 + 100000));
}
