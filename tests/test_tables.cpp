/* The layer's tables: sizes, a few entries, and the rules that tie them
 * together (classes, forms and font maps agree). */
#include <gtest/gtest.h>

#include <vector>

#include "ara.h"

namespace {

// Checks the character, glyph, joining, form and font tables against sets of codes written out by
// hand, and then against one another. Codes, Join and In build and query those sets, so a loop can
// ask of every code whether a bit should be set and catch both missing and stray entries. The
// cross-checks follow the path of a character: its code gives a joining class, the class decides
// which forms exist, and a form's glyph id must have an entry in the font map. The tests only read
// the tables, so they can run in any order.
std::vector<int> Codes(int from, int to) /* inclusive */
{
    std::vector<int> v;
    for (int c = from; c <= to; ++c) v.push_back(c);
    return v;
}

bool In(const std::vector<int> &set, int c)
{
    for (int x : set)
        if (x == c) return true;
    return false;
}

// The first list is taken by value, so the append works on a copy and calls can be nested or given
// brace lists. Duplicates are kept, which does no harm because In only asks for membership.
std::vector<int> Join(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The value a font map holds for a glyph the font lacks. It is different from 0xFF, which marks a
// missing form in the form tables.
const int kMissing = 0x07;

}  // namespace

TEST(Tables, Sizes)
{
    // These sizes fix the index bases used below: 256 entries are indexed by the code itself, 128
    // by code - 0x80, 96 by code - 0xA0, and 224 by glyph id - 0x20. Each table ends at 0xFF.
    EXPECT_EQ(sizeof ara_char_props, 256u);
    EXPECT_EQ(sizeof ara_glyph_props, 256u);
    EXPECT_EQ(sizeof ara_join_class, 128u);
    EXPECT_EQ(sizeof ara_form_isolated, 96u);
    EXPECT_EQ(sizeof ara_form_initial, 96u);
    EXPECT_EQ(sizeof ara_form_medial, 96u);
    EXPECT_EQ(sizeof ara_form_final, 96u);
    EXPECT_EQ(sizeof ara_simple_map, 96u);
    EXPECT_EQ(sizeof ara_omap_default, 224u);
    EXPECT_EQ(sizeof ara_omap_96, 224u);
}

/* Each property bit is set on exactly the codes of its class. */
TEST(Tables, CharacterPropertyClasses)
{
    // The gap is deliberate: 0xF3 to 0xFA are pseudo characters, and neither they nor 0xFF carry
    // the Arabic bit.
    const std::vector<int> arabic = Join(Codes(0xA0, 0xF2), Codes(0xFB, 0xFE));
    const std::vector<int> digit = Join(Codes('0', '9'), {'.'});
    for (int c = 0; c < 256; ++c) {
        int p = ara_char_props[c];
        SCOPED_TRACE(c);
        EXPECT_EQ((p & ARA_CP_ARABIC) != 0, In(arabic, c));
        EXPECT_EQ((p & ARA_CP_HINDI) != 0, c >= 0xB0 && c <= 0xB9);
        EXPECT_EQ((p & ARA_CP_HARAKA) != 0, c >= 0xEB && c <= 0xF2);
        EXPECT_EQ((p & ARA_CP_NBSP) != 0, c == 0xA0);
        EXPECT_EQ((p & ARA_CP_DIGIT) != 0, In(digit, c));
        EXPECT_EQ((p & ARA_CP_SPACE) != 0, c == 0x20 || c == 0x90);
        EXPECT_EQ((p & ARA_CP_LTR) != 0, (c >= 0x20 && c <= 0x7F) || In({0x80, 0x81, 0x82, 0x83, 0x85, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x90, 0x93, 0x96}, c));
        // Bit 0 must stay clear in every entry.
        EXPECT_EQ(p & ~0xFE, 0);
    }
}

TEST(Tables, GlyphPropertiesFollowTheCharactersBelow0x80)
{
    // Equality can hold only in the lower half. Above it glyph ids and character codes part ways:
    // code 0xF3, for example, has glyph 0x81 as its isolated form.
    for (int c = 0; c < 0x80; ++c) EXPECT_EQ(ara_glyph_props[c], ara_char_props[c]) << c;
    /* shaped marks, digits and the separator glyph */
    EXPECT_EQ(ara_glyph_props[0x80], 0x02);
    EXPECT_EQ(ara_glyph_props[0x81], 0x90);
    EXPECT_EQ(ara_glyph_props[0x8D], 0x10);
    EXPECT_EQ(ara_glyph_props[0xA0], 0x30);
    EXPECT_EQ(ara_glyph_props[0xAC], 0x50);
    EXPECT_EQ(ara_glyph_props[0xBB], 0x50);
    EXPECT_EQ(ara_glyph_props[0xBC], 0x90);
    EXPECT_EQ(ara_glyph_props[0xBF], 0x50);
    EXPECT_EQ(ara_glyph_props[0xDB], 0x90);
    EXPECT_EQ(ara_glyph_props[0xF2], 0x90);
    EXPECT_EQ(ara_glyph_props[0xF3], 0x10);
    EXPECT_EQ(ara_glyph_props[0xFE], 0x10);
    EXPECT_EQ(ara_glyph_props[0xFF], 0x00);
}

TEST(Tables, JoiningClasses)
{
    struct {
        int bits;
        std::vector<int> codes;
    } classes[] = {
        {ARA_JC_HAMZA, {0xC1}},
        {ARA_JC_RIGHT, {0xC2, 0xC3, 0xC4, 0xC5, 0xC7, 0xC9, 0xCF, 0xD0, 0xD1, 0xD2, 0xE8, 0xE9}},
        {ARA_JC_DUAL, Join(Join({0xC6, 0xC8}, Codes(0xCA, 0xCE)), Join(Join(Codes(0xD3, 0xDA), Codes(0xE0, 0xE7)), {0xEA}))},
        {ARA_JC_HARAKA, Codes(0xEB, 0xF9)},
        {ARA_JC_WIDE, Codes(0xD3, 0xD6)},
        {ARA_JC_ALEF, {0xC2, 0xC3, 0xC5, 0xC7}},
        {ARA_JC_LAM, {0xE4}},
    };
    for (int c = 0x80; c < 0x100; ++c) {
        int expect = 0;
        // A code may sit in several classes, so their bits are combined. 0xC7 is in both the
        // right-joining and alef lists and gets 0x42; a code in no list, such as 0xDB, must be
        // exactly 0.
        for (auto &k : classes)
            if (In(k.codes, c)) expect |= k.bits;
        EXPECT_EQ(ara_join_class[c - 0x80], expect) << std::hex << c;
    }
    /* spot bytes as laid out */
    EXPECT_EQ(ara_join_class[0xC7 - 0x80], 0x42);
    EXPECT_EQ(ara_join_class[0xD3 - 0x80], 0x24);
    EXPECT_EQ(ara_join_class[0xE4 - 0x80], 0x84);
    EXPECT_EQ(ara_join_class[0xE0 - 0x80], 0x04);
}

TEST(Tables, IsolatedFormIsCodeMinus0x80ExceptThePseudoCharacters)
{
    for (int c = 0xA0; c <= 0xFF; ++c) {
        int g = ara_form_isolated[c - 0xA0];
        if (c <= 0xF2 || (c >= 0xFB && c <= 0xFE)) {
            EXPECT_EQ(g, c - 0x80) << std::hex << c;
        }
    }
    // Indexed by code - 0xF3, so 0xF9 gives 0x20 and 0xFA gives 0xFF, meaning no glyph. The plain
    // subtraction would have given 0x79 and 0x7A.
    const int pseudo[] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x20, 0xFF};
    for (int c = 0xF3; c <= 0xFA; ++c) EXPECT_EQ(ara_form_isolated[c - 0xA0], pseudo[c - 0xF3]) << std::hex << c;
    EXPECT_EQ(ara_form_isolated[0xFF - 0xA0], 0xFF);
}

/* Every letter has a glyph for each form its joining class lets it take,
 * no other code has one (besides tatweel and the marks), and every glyph id
 * the forms produce lies in the font maps' range and is present in the
 * default font. */
TEST(Tables, FormsMatchJoiningClasses)
{
    for (int c = 0xA0; c <= 0xFF; ++c) {
        int jc = ara_join_class[c - 0x80];
        int ini = ara_form_initial[c - 0xA0], med = ara_form_medial[c - 0xA0], fin = ara_form_final[c - 0xA0];
        SCOPED_TRACE(c);
        // The dual, right and haraka lists do not overlap, so the order of these branches does not
        // affect the result. Hamza has a class bit of its own but falls to the last branch, as it
        // takes no joined form.
        if (jc & ARA_JC_DUAL) {
            EXPECT_NE(ini, 0xFF);
            EXPECT_NE(med, 0xFF);
            EXPECT_NE(fin, 0xFF);
        } else if (jc & ARA_JC_RIGHT) {
            EXPECT_EQ(ini, 0xFF);
            EXPECT_EQ(med, 0xFF);
            EXPECT_NE(fin, 0xFF);
        } else if (jc & ARA_JC_HARAKA) {
            EXPECT_EQ(ini, 0xFF);
            EXPECT_NE(med, 0xFF);
            EXPECT_EQ(fin, 0xFF);
        } else {
            EXPECT_EQ(ini, 0xFF);
            EXPECT_EQ(med, 0xFF);
            EXPECT_EQ(fin, 0xFF);
        }
        for (int g : {int(ara_form_isolated[c - 0xA0]), ini, med, fin}) {
            if (g == 0xFF) continue;
            EXPECT_GE(g, 0x20);
            // Codes 0xF3 to 0xF9 lack the Arabic property bit; their joining class is what brings
            // them under this check.
            if (jc || (ara_char_props[c] & ARA_CP_ARABIC)) {
                EXPECT_NE(ara_omap_default[g - 0x20], kMissing) << std::hex << g;
            }
        }
    }
    /* spot entries */
    EXPECT_EQ(ara_form_medial[0xC8 - 0xA0], 0xAD);
    EXPECT_EQ(ara_form_initial[0xC6 - 0xA0], 0xF8);
    EXPECT_EQ(ara_form_final[0xC6 - 0xA0], 0xF9);
    EXPECT_EQ(ara_form_final[0xC9 - 0xA0], 0xB1);
    EXPECT_EQ(ara_form_medial[0xF1 - 0xA0], 0x97);
    EXPECT_EQ(ara_form_medial[0xF2 - 0xA0], 0x96);
    EXPECT_EQ(ara_form_medial[0xF9 - 0xA0], 0x60);
    EXPECT_EQ(ara_form_final[0xEA - 0xA0], 0xF0);
}

/* The glyph ids the rules use directly are in both fonts. */
TEST(Tables, DirectGlyphsAreInBothFonts)
{
    for (int g : {0x60, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7}) {
        EXPECT_NE(ara_omap_default[g - 0x20], kMissing) << std::hex << g;
        EXPECT_NE(ara_omap_96[g - 0x20], kMissing) << std::hex << g;
    }
    EXPECT_EQ(ara_omap_default[0xF1 - 0x20], 0xA5);
    EXPECT_EQ(ara_omap_default[0xF2 - 0x20], 0xA6);
    EXPECT_EQ(ara_omap_default[0xF3 - 0x20], 0xA1);
    EXPECT_EQ(ara_omap_default[0xF7 - 0x20], 0xA0);
}

TEST(Tables, FontMaps)
{
    // A glyph id with the value expected from each font map. Glyph 0x80 is missing from the
    // default font but is 0xAE in the other, while 0x9B is missing from both.
    struct {
        int glyph, def, f96;
    } spots[] = {
        {0x20, 0xA0, 0xA0}, {0x28, 0x29, 0x29}, {0x2C, 0xBA, 0xBA}, {0x46, 0x9F, 0xC6}, {0x48, 0xC8, 0xC8},
        {0x69, 0x8D, 0xE9}, {0x73, 0x07, 0x07}, {0x80, 0x07, 0xAE}, {0x9B, 0x07, 0x07}, {0x98, 0x87, 0xDE},
        {0xAD, 0xEB, 0xEB}, {0xB1, 0x8E, 0xC9}, {0xC3, 0x8F, 0xD3}, {0xE0, 0x9B, 0xF9}, {0xF9, 0xC6, 0xC6},
        {0xFA, 0x07, 0x07}, {0xFF, 0x07, 0x07},
    };
    for (auto &s : spots) {
        EXPECT_EQ(ara_omap_default[s.glyph - 0x20], s.def) << std::hex << s.glyph;
        EXPECT_EQ(ara_omap_96[s.glyph - 0x20], s.f96) << std::hex << s.glyph;
    }
    /* The two maps differ only in the rows of glyph ids 0x40, 0x60, 0x80,
     * 0x90 and 0xB0 to 0xE0; the top row ends in unused glyphs. */
    for (int g = 0x20; g <= 0xFF; ++g) {
        int row = g & 0xF0;
        bool may_differ = row == 0x40 || row == 0x60 || row == 0x80 || row == 0x90 || (row >= 0xB0 && row <= 0xE0);
        // The check is one-sided: a listed row may differ but need not, so only the spot values
        // above pin its contents.
        if (!may_differ) {
            EXPECT_EQ(ara_omap_default[g - 0x20], ara_omap_96[g - 0x20]) << std::hex << g;
        }
    }
    // Testing the default map is enough, since row 0xF0 was just required to be equal in both.
    for (int g = 0xFA; g <= 0xFF; ++g) EXPECT_EQ(ara_omap_default[g - 0x20], kMissing);
}

TEST(Tables, SimpleMap)
{
    // The index is code - 0xA0, so 0x01 stands for code 0xA1 and 0x20 for code 0xC0.
    EXPECT_EQ(ara_simple_map[0x00], 0xA0);
    EXPECT_EQ(ara_simple_map[0x01], 0xC7);
    EXPECT_EQ(ara_simple_map[0x05], 0xE4);
    EXPECT_EQ(ara_simple_map[0x1A], 0xAC);
    EXPECT_EQ(ara_simple_map[0x20], 0xC6);
    EXPECT_EQ(ara_simple_map[0xC8 - 0xA0], 0xC8);
    EXPECT_EQ(ara_simple_map[0xEB - 0xA0], 0xC8);
    EXPECT_EQ(ara_simple_map[0xFF - 0xA0], 0x07);
    /* Arabic-Indic digits and the letters map to themselves */
    for (int c = 0xB0; c <= 0xB9; ++c) EXPECT_EQ(ara_simple_map[c - 0xA0], c);
    // The identity run starts after 0xC0, which maps to 0xC6, and cannot be stretched to the end
    // of the table: 0xEB maps to 0xC8.
    for (int c = 0xC1; c <= 0xDA; ++c) EXPECT_EQ(ara_simple_map[c - 0xA0], c);
}
