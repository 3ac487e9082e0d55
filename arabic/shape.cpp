/* Contextual shaping: one visual cell in, one font byte out.  A letter's form
 * follows the joining classes of its logical neighbours; the result is a glyph
 * id of the layer's own numbering, mapped to a font code through the
 * context's omap so that one shaping serves fonts of different layouts. */
#include "ara.h"

namespace {

const int kNoForm = 0xFF;
const int kTatweel = 0x60;        /* connecting stroke */
const int kLamAlefLam = 0xF1;     /* lam of lam-alef, not joined on its right */
const int kLamAlefLamJoined = 0xF2;
const int kSpaceAfterWide = 0xF7; /* a space that carries a wide tail */
const int kShadda = 0xF1;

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

int FontCode(ArabCntx *c, int glyph)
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
    ch &= 0xFF;
    if (ch == c->blank) ch = 0x20;
    if (left == c->blank) left = 0x20;
    const bool hindi = (c->state & ARA_FLAG_HINDI) != 0;
    const bool data = (c->state & ARA_FLAG_DATA_PROC) != 0;
    const int props = Props(ch);

    if (ch == c->separator) {
        /* kept as a decimal point between digits shown as ASCII */
        if (!hindi && (Props(left) & ARA_CP_HINDI) && (Props(right) & ARA_CP_HINDI))
            *out = '.';
        else
            *out = static_cast<unsigned char>(FontCode(c, AraIsolatedForm(c->separator)));
        return;
    }
    if (ch == '.') {
        if (hindi && data && (Props(left) & ARA_CP_DIGIT) && (Props(right) & ARA_CP_DIGIT))
            *out = static_cast<unsigned char>(FontCode(c, AraIsolatedForm(c->separator)));
        else
            *out = '.';
        return;
    }
    if (props & (ARA_CP_DIGIT | ARA_CP_HINDI)) {
        if (hindi && (ch > 0x80 || data))
            *out = static_cast<unsigned char>(FontCode(c, AraHindiDigitForm(ch)));
        else
            *out = static_cast<unsigned char>(ch & 0x7F);
        return;
    }
    if (props & (ARA_CP_SPACE | ARA_CP_NBSP)) {
        int g = AraShapeWide(right, ch, left);
        *out = static_cast<unsigned char>(g >= 0x80 ? FontCode(c, g) : ch);
        return;
    }
    if ((props & ARA_CP_ARABIC) || (Class(ch) & ARA_JC_HARAKA)) {
        *out = static_cast<unsigned char>(FontCode(c, AraShapeLetter(c, right, ch, left)));
        return;
    }
    if (c->direction == ARA_DIR_RTL && AraIsNeutral(c, ch))
        ch = AraMirrorChar(ch);
    *out = static_cast<unsigned char>(ch);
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
