/* Contextual shaping: one visual cell in, one font byte out.  A letter's form
 * follows the joining classes of its logical neighbours; the result is a glyph
 * id of the layer's own numbering, mapped to a font code through the
 * context's omap so that one shaping serves fonts of different layouts. */
#include "ara.h"

#include <cstring>

namespace {

const int kNoForm = 0xFF;
const int kTatweel = 0x60;        /* connecting stroke */
const int kLamAlefLam = 0xF1;     /* lam of lam-alef, not joined on its right */
const int kLamAlefLamJoined = 0xF2;
const int kSpaceAfterWide = 0xF7; /* a space that carries a wide tail */
const int kShadda = 0xF1;
const int kShaddaCell = 0xF9;   /* the shadda half of a combined mark */

inline int Props(int ch) { return ara_char_props[ch & 0xFF]; }
inline int Class(int ch) { return ch >= 0x80 && ch <= 0xFF ? ara_join_class[ch - 0x80] : 0; }
inline bool IsSpace(int ch) { return (Props(ch) & (ARA_CP_SPACE | ARA_CP_NBSP)) != 0; }
inline bool JoinsForward(int ch) { return (Class(ch) & ARA_JC_DUAL) != 0; }
inline bool AcceptsJoin(int ch) { return (Class(ch) & (ARA_JC_DUAL | ARA_JC_RIGHT)) != 0; }
inline bool IsWide(int ch) { return (Class(ch) & ARA_JC_WIDE) != 0; }

inline int Form(const unsigned char *table, int ch)
{
    return ch >= 0xA0 && ch <= 0xFF ? table[ch - 0xA0] : kNoForm;
}

/* Lazy initialisation for the context forms below: the failure value is
 * what the operation gives when it reports failure. */
inline bool Ready(ArabCntx *c) { return !ara_need_init || AraCntxEnsure(c) != -1; }

inline int FontCode(const ArabCntx *c, int glyph)
{
    if (glyph < 0x20 || glyph > 0xFF) return 0xFF;
    const unsigned char *map = c->omap ? c->omap : ara_omap_default;
    return map[glyph - 0x20];
}

int GlyphOf(ArabCntx *c, const unsigned char *table, int ch)
{
    if (!Ready(c)) return 255;
    return FontCode(c, Form(table, ch));
}

/* The letter rules look at their neighbours only through these features:
 * the previous character joins forward or is a lam, the next one accepts a
 * join or is an alef variant. */
enum : unsigned char { kPrevJoins = 1, kPrevLam = 2, kNextAccepts = 4, kNextAlef = 8 };

unsigned char Features(int ch)
{
    unsigned char f = 0;
    if (JoinsForward(ch)) f |= kPrevJoins;
    if (Class(ch) & ARA_JC_LAM) f |= kPrevLam;
    if (!IsSpace(ch) && AcceptsJoin(ch)) f |= kNextAccepts;
    if (Class(ch) & ARA_JC_ALEF) f |= kNextAlef;
    return f;
}

/* AraShapeLetter for every character, neighbour features and tashkil
 * setting, filled once from the rules themselves; the engine shapes each
 * letter with one look-up instead of walking the rule chain. */
struct LetterTable {
    enum : unsigned char { kOther = 0, kLetter = 1, kSpace = 2 };
    unsigned char feature[256];
    unsigned char kind[256]; /* letters and spaces take the short way */
    unsigned char glyph[2][256][4][4]; /* [tashkil][char][prev][next] */

    LetterTable()
    {
        for (int ch = 0; ch < 256; ++ch) {
            feature[ch] = Features(ch);
            const int p = Props(ch);
            kind[ch] = (p & (ARA_CP_SPACE | ARA_CP_NBSP))                 ? kSpace
                       : (p & (ARA_CP_ARABIC | ARA_CP_HINDI)) == ARA_CP_ARABIC ? kLetter
                                                                             : kOther;
        }
        /* a representative neighbour for each feature combination */
        const int prev[4] = {0, 0xC8 /* beh */, 0, 0xE4 /* lam */};
        const int next[4] = {0, 0xC8 /* beh */, 0, 0xC7 /* alef */};
        ArabCntx c{};
        for (int t = 0; t < 2; ++t) {
            c.state = t ? ARA_FLAG_TASHKIL : 0;
            for (int ch = 0; ch < 256; ++ch)
                for (int p = 0; p < 4; ++p)
                    for (int q = 0; q < 4; ++q)
                        glyph[t][ch][p][q] = static_cast<unsigned char>(AraShapeLetter(&c, prev[p], ch, next[q]));
        }
    }
};

const LetterTable &Letters()
{
    static const LetterTable table;
    return table;
}

inline bool IsHaraka(int ch) { return (ara_char_props[ch] & ARA_CP_HARAKA) != 0; }

/* The settings one shaping reads, copied out of the context so that the
 * byte stores of the output cannot be taken to change them. */
struct Settings {
    const ArabCntx *c;
    const unsigned char *omap;
    const unsigned char (*glyph)[4][4]; /* letters for the tashkil setting */
    const unsigned char *feature;
    const unsigned char *kind;
    int blank, separator;
    unsigned char wide_space; /* font code of a space after a wide tail */
    bool hindi, data, rtl;

    Settings(const ArabCntx *cntx, const LetterTable &letters)
        : c(cntx),
          omap(cntx->omap ? cntx->omap : ara_omap_default),
          glyph(letters.glyph[(cntx->state & ARA_FLAG_TASHKIL) ? 1 : 0]),
          feature(letters.feature),
          kind(letters.kind),
          blank(cntx->blank),
          separator(cntx->separator),
          hindi((cntx->state & ARA_FLAG_HINDI) != 0),
          data((cntx->state & ARA_FLAG_DATA_PROC) != 0),
          rtl(cntx->direction == ARA_DIR_RTL)
    {
        wide_space = Font(kSpaceAfterWide);
    }

    unsigned char Font(int glyph_id) const
    {
        return static_cast<unsigned char>(glyph_id < 0x20 || glyph_id > 0xFF ? 0xFF : omap[glyph_id - 0x20]);
    }
    int Letter(int prev, int ch, int next) const { return glyph[ch][feature[prev] & 3][feature[next] >> 2]; }
};

/* The output byte of one cell: a raw character or the font code of a glyph. */
unsigned char ShapeCell(const Settings &s, int left, int ch, int right)
{
    if (ch == s.blank) ch = 0x20;
    if (left == s.blank) left = 0x20;

    /* The common cases first, without a branch between them: a letter that
     * no rule below claims earlier, and a space (which keeps its own code
     * unless it carries a wide tail).  Every letter glyph and the isolated
     * form of a space lie in 0x20..0xFF. */
    const int kind = s.kind[ch];
    if (kind != LetterTable::kOther && ch != s.separator) {
        const unsigned char letter = s.omap[s.Letter(right, ch, left) - 0x20];
        const unsigned char space = IsWide(right) ? s.wide_space : static_cast<unsigned char>(ch);
        return kind == LetterTable::kSpace ? space : letter;
    }
    const int props = Props(ch);

    if (ch == s.separator) {
        /* a decimal point between Arabic-Indic digits shown as ASCII */
        if (!s.hindi && (Props(left) & ARA_CP_HINDI) && (Props(right) & ARA_CP_HINDI)) return '.';
        return s.Font(AraIsolatedForm(s.separator));
    }
    if (ch == '.') {
        if (s.hindi && s.data && (Props(left) & ARA_CP_DIGIT) && (Props(right) & ARA_CP_DIGIT))
            return s.Font(AraIsolatedForm(s.separator));
        return '.';
    }
    if (props & (ARA_CP_DIGIT | ARA_CP_HINDI)) {
        if (s.hindi && (ch > 0x80 || s.data)) return s.Font(AraHindiDigitForm(ch));
        return static_cast<unsigned char>(ch & 0x7F);
    }
    if (props & (ARA_CP_SPACE | ARA_CP_NBSP)) {
        const int g = AraShapeWide(right, ch, left);
        return static_cast<unsigned char>(g >= 0x80 ? s.Font(g) : ch);
    }
    if ((props & ARA_CP_ARABIC) || (Class(ch) & ARA_JC_HARAKA)) return s.Font(s.Letter(right, ch, left));
    /* only brackets change when mirrored */
    if (s.rtl && AraMirrorChar(ch) != ch && AraIsNeutral(const_cast<ArabCntx *>(s.c), ch)) ch = AraMirrorChar(ch);
    return static_cast<unsigned char>(ch);
}

/* The engine's stage looks a cell up instead of walking the rules.  For
 * every character and the features of its two neighbours, filled once from
 * AraShapeLetter and the order of ShapeCell's rules, the table gives where
 * the output comes from: a glyph id (less 0x20) to go through the font map,
 * or kFixed + the character for a cell whose output depends on nothing but
 * the character and the settings (digits, Latin text, a space without a
 * wide tail).  A separator and a "." (and a blank other than the space)
 * take ShapeCell itself. */
struct CellTable {
    enum : unsigned short { kFixed = 0xE0 };
    /* a character as a neighbour: bits 0-1 as the left-hand one (accepts a
     * join, is an alef), bits 2-3 as the right-hand one (0 none, 4 joins,
     * 8 wide tail, 12 lam); kMark on a haraka, kSpecial for one call */
    enum : unsigned char { kMark = 0x10, kSpecial = 0x20 };
    unsigned char neighbour[256];
    unsigned short source[2][256][16]; /* [tashkil][char][right * 4 + left] */

    CellTable()
    {
        for (int ch = 0; ch < 256; ++ch) {
            const unsigned char f = Features(ch);
            const int right = !(f & kPrevJoins) ? 0 : (f & kPrevLam) ? 12 : IsWide(ch) ? 8 : 4;
            neighbour[ch] = static_cast<unsigned char>(right | (f >> 2) | (IsHaraka(ch) ? kMark : 0));
        }
        const int rights[4] = {0, 0xC8 /* beh */, 0xD3 /* seen */, 0xE4 /* lam */};
        const int lefts[4] = {0, 0xC8 /* beh */, 0, 0xC7 /* alef */};
        ArabCntx c{};
        for (int t = 0; t < 2; ++t) {
            c.state = t ? ARA_FLAG_TASHKIL : 0;
            for (int ch = 0; ch < 256; ++ch) {
                const int p = Props(ch);
                for (int r = 0; r < 4; ++r)
                    for (int l = 0; l < 4; ++l) {
                        /* digits are fixed, Arabic-Indic ones (Arabic too) included */
                        const bool digit = (p & (ARA_CP_DIGIT | ARA_CP_HINDI)) != 0;
                        int from = kFixed + ch;
                        if (!digit && (p & (ARA_CP_SPACE | ARA_CP_NBSP)))
                            from = IsWide(rights[r]) ? kSpaceAfterWide - 0x20 : kFixed + ch;
                        else if (!digit && ((p & ARA_CP_ARABIC) || (Class(ch) & ARA_JC_HARAKA)))
                            from = AraShapeLetter(&c, rights[r], ch, lefts[l]) - 0x20;
                        source[t][ch][r * 4 + l] = static_cast<unsigned short>(from);
                    }
            }
        }
    }
};

const CellTable &Cells()
{
    static const CellTable table;
    return table;
}

/* The output byte of every cell that ShapeCell need not see, for one group
 * of settings: [character][right * 4 + left] features, the font map and
 * the fixed cells (digits by the Hindi and data-processing flags, neutral
 * brackets mirrored in a right-to-left base) already applied, and the
 * neighbour features with the settings' special characters.  Lines come in
 * long series under the same settings, so the table is kept and built
 * again only when a setting it depends on (the font map's contents
 * included) has changed. */
struct CellOutputs {
    /* what the table was built from */
    unsigned char omap[ARA_MAP_SIZE];
    char neutral[ARA_NEUTRAL_MAX + 1];
    bool tashkil, hindi, data, rtl;
    int separator, blank;
    bool built = false;

    unsigned char neighbour[256];
    unsigned char output[256][16];

    bool Matches(const Settings &s) const
    {
        return built && tashkil == ((s.c->state & ARA_FLAG_TASHKIL) != 0) && hindi == s.hindi && data == s.data &&
               rtl == s.rtl && separator == s.separator && blank == s.blank &&
               std::memcmp(omap, s.omap, sizeof omap) == 0 &&
               (!rtl || std::strncmp(neutral, s.c->neutral, sizeof neutral) == 0);
    }

    void Build(const Settings &s, const CellTable &table)
    {
        std::memcpy(omap, s.omap, sizeof omap);
        std::strncpy(neutral, s.c->neutral, sizeof neutral);
        tashkil = (s.c->state & ARA_FLAG_TASHKIL) != 0;
        hindi = s.hindi;
        data = s.data;
        rtl = s.rtl;
        separator = s.separator;
        blank = s.blank;

        unsigned char out[CellTable::kFixed + 256];
        std::memcpy(out, s.omap, CellTable::kFixed);
        unsigned char *fixed = out + CellTable::kFixed;
        for (int ch = 0; ch < 256; ++ch) fixed[ch] = static_cast<unsigned char>(ch);
        for (int d = 0; d < 10; ++d) {
            const unsigned char digit = s.Font(AraHindiDigitForm(0xB0 + d));
            if (s.hindi && s.data) fixed['0' + d] = digit;
            fixed[0xB0 + d] = s.hindi ? digit : static_cast<unsigned char>('0' + d);
        }
        if (s.rtl && s.c->neutral[0]) {
            static const char brackets[] = "()<>[]{}";
            for (const char *b = brackets; *b; ++b)
                if (AraIsNeutral(const_cast<ArabCntx *>(s.c), *b))
                    fixed[static_cast<unsigned char>(*b)] = static_cast<unsigned char>(AraMirrorChar(*b));
        }
        const unsigned short(*source)[16] = table.source[tashkil ? 1 : 0];
        for (int ch = 0; ch < 256; ++ch)
            for (int k = 0; k < 16; ++k) output[ch][k] = out[source[ch][k]];

        std::memcpy(neighbour, table.neighbour, sizeof neighbour);
        neighbour[s.separator & 0xFF] |= CellTable::kSpecial;
        neighbour[static_cast<unsigned char>('.')] |= CellTable::kSpecial;
        if (s.blank != 0x20) {
            /* a blank is a space: as a cell through ShapeCell, as the
             * left-hand neighbour by the space's features */
            const int b = s.blank & 0xFF;
            neighbour[b] = static_cast<unsigned char>((neighbour[b] & ~3) | (neighbour[0x20] & 3) | CellTable::kSpecial);
        }
        built = true;
    }

    /* ch between left and right, whose neighbour features are nl and nr */
    unsigned char Cell(const Settings &s, int left, int ch, int right, unsigned nr, unsigned nl) const
    {
        if (__builtin_expect(neighbour[ch] & CellTable::kSpecial, 0)) return ShapeCell(s, left, ch, right);
        return output[ch][(nr & 12) | (nl & 3)];
    }
};

/* Where the shaping of plain cells stands: the next cell, its output, its
 * character and features, and the left-hand features of the cell before. */
struct PlainRun {
    const unsigned char *v;
    unsigned char *out;
    unsigned ch, nc, left;
};

/* Shapes two cells at a time while neither they nor the cell after them
 * is special or a mark.  Kept apart from the rest of the shaping, so that
 * everything it reads stays in registers. */
__attribute__((noinline)) void AraShapePlainPairs(PlainRun &run, const unsigned char *end,
                                                   const unsigned char *features, const unsigned char *output)
{
    const unsigned kFlags = CellTable::kMark | CellTable::kSpecial;
    const unsigned char *v = run.v;
    unsigned char *out = run.out;
    unsigned ch = run.ch, nc = run.nc, left = run.left;
    for (; v + 1 < end; v += 2, out += 2) {
        const unsigned c1 = v[1], f1 = features[c1];
        const unsigned c2 = v[2], f2 = features[c2];
        if (__builtin_expect((nc | f1 | f2) & kFlags, 0)) break;
        out[0] = output[(ch << 4) | (f1 & 12) | left];
        out[1] = output[(c1 << 4) | (f2 & 12) | (nc & 3)];
        left = f1 & 3;
        nc = f2;
        ch = c2;
    }
    run = {v, out, ch, nc, left};
}

const CellOutputs &Outputs(const Settings &s)
{
    static CellOutputs outputs;
    if (!outputs.Matches(s)) outputs.Build(s, Cells());
    return outputs;
}

}  // namespace

extern "C" {

int AraIsolatedForm(int ch) { return Form(ara_form_isolated, ch); }
int AraInitialForm(int ch) { return Form(ara_form_initial, ch); }
int AraMedialForm(int ch) { return Form(ara_form_medial, ch); }
int AraFinalForm(int ch) { return Form(ara_form_final, ch); }

int AraJoinClass(int ch) { return Class(ch); }

int AraIsArabic(int ch)
{
    if (!Ready(&ara_cntx)) return 0;
    return Props(ch) & ARA_CP_ARABIC;
}

int AraIsNeutral(ArabCntx *c, int ch)
{
    ch &= 0xFF;
    if (ch == 0 || (Props(ch) & ARA_CP_ARABIC)) return 0;
    for (const char *p = c->neutral; *p; ++p)
        if (static_cast<unsigned char>(*p) == ch) return 1;
    return 0;
}

int AraMirrorChar(int ch)
{
    switch (ch) {
    case '(': return ')';
    case ')': return '(';
    case '<': return '>';
    case '>': return '<';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    default: return ch;
    }
}

/* Shadda followed by a haraka 0xEB-0xF0 is drawn as one combined mark: the
 * pseudo-character haraka + 8.  Anything else leaves the shadda alone. */
int AraShaddaHaraka(int ch) { return ch >= 0xEB && ch <= 0xF0 ? ch + 8 : kShadda; }

int AraHindiDigitForm(int ch) { return AraIsolatedForm(ch | 0x80); }

int AraLamAlefGlyph(int alef)
{
    switch (alef) {
    case 0xC7: return 0xF3;
    case 0xC2: return 0xF4;
    case 0xC3: return 0xF5;
    case 0xC5: return 0xF6;
    default: return kNoForm;
    }
}

/* Seen, sheen, sad and dad have a wide tail that a following space takes. */
int AraShapeWide(int prev, int ch, int next)
{
    if (IsWide(ch)) {
        if (!IsSpace(next) && AcceptsJoin(next))
            return JoinsForward(prev) ? AraMedialForm(ch) : AraInitialForm(ch);
        return JoinsForward(prev) ? AraFinalForm(ch) : AraIsolatedForm(ch);
    }
    if (IsSpace(ch)) return IsWide(prev) ? kSpaceAfterWide : (ch & 0x7F);
    return kNoForm;
}

/* The same letters, where only a space or a joining letter after them opens
 * the connection. */
int AraShapeWideAlt(int prev, int ch, int next)
{
    if (IsWide(ch)) {
        if (IsSpace(next) || AcceptsJoin(next))
            return JoinsForward(prev) ? AraMedialForm(ch) : AraInitialForm(ch);
        return AraIsolatedForm(ch);
    }
    if (IsSpace(ch)) return IsWide(prev) ? kSpaceAfterWide : (ch & 0x7F);
    return kNoForm;
}

/* Lam before an alef takes two cells: the lam part follows the lam's own
 * right-hand connection, the alef part the alef variant. */
int AraShapeLamAlef(int prev, int ch, int next)
{
    if ((Class(ch) & ARA_JC_LAM) && (Class(next) & ARA_JC_ALEF))
        return JoinsForward(prev) ? kLamAlefLamJoined : kLamAlefLam;
    if ((Class(ch) & ARA_JC_ALEF) && (Class(prev) & ARA_JC_LAM)) return AraLamAlefGlyph(ch);
    return kNoForm;
}

/* A haraka owns a cell: over a connecting stroke between joined letters, on
 * its own elsewhere; with tashkil off only the stroke or a blank remains. */
int AraShapeHaraka(ArabCntx *c, int prev, int ch, int next)
{
    if (!(Class(ch) & ARA_JC_HARAKA)) return kNoForm;
    bool marks = (c->state & ARA_FLAG_TASHKIL) != 0;
    if (JoinsForward(prev) && AcceptsJoin(next)) return marks ? AraMedialForm(ch) : kTatweel;
    return marks ? AraIsolatedForm(ch) : AraIsolatedForm(0xA0);
}

int AraShapeJoining(int prev, int ch, int next)
{
    if (JoinsForward(ch)) {
        if (AcceptsJoin(next)) return JoinsForward(prev) ? AraMedialForm(ch) : AraInitialForm(ch);
        return JoinsForward(prev) ? AraFinalForm(ch) : AraIsolatedForm(ch);
    }
    if ((Class(ch) & ARA_JC_RIGHT) && JoinsForward(prev)) return AraFinalForm(ch);
    return AraIsolatedForm(ch);
}

int AraShapeLetter(ArabCntx *c, int prev, int ch, int next)
{
    if (Class(ch) == 0) return AraIsolatedForm(ch);
    int g = AraShapeWide(prev, ch, next);
    if (g == kNoForm) g = AraShapeLamAlef(prev, ch, next);
    if (g == kNoForm) g = AraShapeHaraka(c, prev, ch, next);
    if (g == kNoForm) g = AraShapeJoining(prev, ch, next);
    return g;
}

/* One visual cell.  left and right are its visual neighbours; in an Arabic
 * run the right-hand one is the logically previous character. */
void AraShapeChar(unsigned char *out, ArabCntx *c, int left, int ch, int right)
{
    *out = ShapeCell(Settings(c, Letters()), left & 0xFF, ch & 0xFF, right & 0xFF);
}

/* The engine's shaping stage over the visual cells: each cell with its
 * nearest non-haraka neighbours (a space looks only at the very next cell on
 * its right); a shadda followed by a haraka becomes the two halves of one
 * combined mark, both shaped with the shadda cell's neighbours. */
void AraShapeVisual(ArabCntx *c, const unsigned char *vis, int n, unsigned char *dest)
{
    const Settings s(c, Letters());
    const CellOutputs &t = Outputs(s);
    int i = 0;
    /* Up to the first haraka the neighbours are the next cells: each cell's
     * character and features are carried over as the next one's left-hand
     * neighbour and the previous one's right-hand one.  The byte stores may
     * alias everything, so what the loop reads stays in locals. */
    {
        const unsigned char *const features = t.neighbour;
        const unsigned char *const output = t.output[0];
        unsigned left = features[0] & 3; /* the left-hand features of the cell before */
        unsigned ch = n > 0 ? vis[0] : 0;
        unsigned nc = features[ch];
        const unsigned char *v = vis, *const end = vis + n;
        unsigned char *out = dest;
        while (v < end) {
            PlainRun run{v, out, ch, nc, left};
            AraShapePlainPairs(run, end, features, output);
            v = run.v;
            out = run.out;
            ch = run.ch;
            nc = run.nc;
            left = run.left;
            if (v == end) break;
            /* one cell, special or next to one */
            const unsigned right = v[1];
            const unsigned nr = features[right];
            if ((nc | nr) & CellTable::kMark) break;
            *out = (nc & CellTable::kSpecial) ? ShapeCell(s, v > vis ? v[-1] : 0, ch, right)
                                              : output[(ch << 4) | (nr & 12) | left];
            left = nc & 3;
            nc = nr;
            ch = right;
            ++v;
            ++out;
        }
        i = static_cast<int>(v - vis);
    }
    int left = i > 0 ? vis[i - 1] : 0;
    int above = 0; /* the first non-haraka cell above i, once past i */
    while (i < n) {
        const int ch = vis[i];
        if (above <= i) {
            above = i + 1;
            while (above < n && IsHaraka(vis[above])) ++above;
        }
        const int next = vis[i + 1];
        const int nearest = vis[above];
        const int right = (ara_char_props[ch] & (ARA_CP_SPACE | ARA_CP_NBSP)) ? next : nearest;
        const unsigned nr = t.neighbour[right], nl = t.neighbour[left];
        if (ch == kShadda && i + 1 < n) {
            const int combined = AraShaddaHaraka(vis[i + 1]);
            if (combined != kShadda) {
                dest[i] = t.Cell(s, left, kShaddaCell, right, nr, nl);
                dest[i + 1] = t.Cell(s, left, combined, right, nr, nl);
                i += 2;
                continue;
            }
        }
        dest[i] = t.Cell(s, left, ch, right, nr, nl);
        if (!IsHaraka(ch)) left = ch;
        ++i;
    }
    dest[n] = 0;
}

int AraCntxIsolatedGlyph(ArabCntx *c, int ch) { return GlyphOf(c, ara_form_isolated, ch); }
int AraCntxInitialGlyph(ArabCntx *c, int ch) { return GlyphOf(c, ara_form_initial, ch); }
int AraCntxMedialGlyph(ArabCntx *c, int ch) { return GlyphOf(c, ara_form_medial, ch); }
int AraCntxFinalGlyph(ArabCntx *c, int ch) { return GlyphOf(c, ara_form_final, ch); }
int AraIsolatedGlyph(int ch) { return AraCntxIsolatedGlyph(&ara_cntx, ch); }
int AraInitialGlyph(int ch) { return AraCntxInitialGlyph(&ara_cntx, ch); }
int AraMedialGlyph(int ch) { return AraCntxMedialGlyph(&ara_cntx, ch); }
int AraFinalGlyph(int ch) { return AraCntxFinalGlyph(&ara_cntx, ch); }

}  // extern "C"
