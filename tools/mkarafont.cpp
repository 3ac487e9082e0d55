// mkarafont: writes the BDF sources of the Arabic display fonts.
//
// The layer shapes text into glyph ids and sends them through a font map to
// font codes, so a usable font must hold, at each code, the presentation
// form of a glyph id that the map sends there.  No installed font has that
// layout; this program builds it from unifont's 8x16 glyphs, taking the
// glyph-id-to-code relation from the layer's own tables.
//
//   mkarafont UNIFONT_HEX BDF_DIR ALIAS_FILE
//
// writes ara-default.bdf, ara-default-iso.bdf, ara-96.bdf, ara-96-iso.bdf,
// zv-codes.bdf into BDF_DIR and the aliases into ALIAS_FILE.
#include "ara.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bitmap = std::array<unsigned char, 16>;  // 8x16, one byte per row
using Font = std::array<std::optional<Bitmap>, 256>;
using Unifont = std::map<unsigned, Bitmap>;

enum Form { kIsolated = 0, kFinal = 1, kInitial = 2, kMedial = 3 };

// ---------------------------------------------------------------------------
// Stage 1: unifont's 8x16 glyphs (the 16x16 ones are of no use in 8-px cells).

Unifont LoadUnifont(const char *path) {
    Unifont glyphs;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string hex = line.substr(colon + 1);
        if (!hex.empty() && hex.back() == '\r') hex.pop_back();
        if (hex.size() != 32) continue;  // 16 px wide
        Bitmap b;
        for (int r = 0; r < 16; ++r)
            b[r] = static_cast<unsigned char>(std::stoul(hex.substr(r * 2, 2), nullptr, 16));
        glyphs[static_cast<unsigned>(std::stoul(line.substr(0, colon), nullptr, 16))] = b;
    }
    return glyphs;
}

std::optional<Bitmap> Glyph(const Unifont &u, unsigned cp) {
    auto it = u.find(cp);
    if (it == u.end()) return std::nullopt;
    return it->second;
}

std::optional<Bitmap> Overlay(std::optional<Bitmap> a, std::optional<Bitmap> b) {
    if (!a || !b) return std::nullopt;
    Bitmap r;
    for (int i = 0; i < 16; ++i) r[i] = (*a)[i] | (*b)[i];
    return r;
}

// ---------------------------------------------------------------------------
// Stage 2: ISO 8859-6 letter and form -> Unicode presentation form.

// Forms each letter has in Presentation Forms-B, which lists the letters in
// code order from U+FE80 with isolated, final, initial, medial; 0 = not a
// letter of that block.
const unsigned char kFormCount[48] = {
    /* 0xC0-0xCF */ 0, 1, 2, 2, 2, 2, 4, 2, 4, 2, 4, 4, 4, 4, 4, 2,
    /* 0xD0-0xDF */ 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0,
    /* 0xE0-0xEF */ 0, 4, 4, 4, 4, 4, 4, 4, 2, 2, 4, 0, 0, 0, 0, 0,
};

std::optional<unsigned> LetterForm(unsigned code, Form form) {
    if (code < 0xC0 || code > 0xEF || !kFormCount[code - 0xC0]) return std::nullopt;
    unsigned cp = 0xFE80;
    for (unsigned c = 0xC0; c < code; ++c) cp += kFormCount[c - 0xC0];
    if (static_cast<unsigned>(form) >= kFormCount[code - 0xC0]) return std::nullopt;
    return cp + form;
}

// Harakat 0xEB..0xF2: isolated and medial presentation forms (0 = none).
const unsigned kHarakaForms[8][2] = {
    {0xFE70, 0xFE71}, {0xFE72, 0}, {0xFE74, 0}, {0xFE76, 0xFE77},
    {0xFE78, 0xFE79}, {0xFE7A, 0xFE7B}, {0xFE7C, 0xFE7D}, {0xFE7E, 0xFE7F},
};

// Shadda with the harakat 0xEB..0xF0 (the layer's codes 0xF3..0xF8):
// isolated and medial ligatures (0 = none; shadda over fathatan has none).
const unsigned kShaddaForms[6][2] = {
    {0, 0}, {0xFC5E, 0}, {0xFC5F, 0}, {0xFC60, 0xFCF2}, {0xFC61, 0xFCF3}, {0xFC62, 0xFCF4},
};

const unsigned kTatweel = 0x0640;

// A mark without a medial form of its own sits over a connecting stroke.
std::optional<Bitmap> MarkForm(const Unifont &u, unsigned isolated, unsigned medial, Form form) {
    if (form == kIsolated) return Glyph(u, isolated);
    if (medial) return Glyph(u, medial);
    return Overlay(Glyph(u, kTatweel), Glyph(u, isolated));
}

// The bitmap of one form of one character of the layer's code set.
std::optional<Bitmap> CharacterForm(const Unifont &u, unsigned code, Form form) {
    if (code == 0xA0) return Glyph(u, 0x20);  // no-break space: blank
    if (code == 0xAC) return Glyph(u, 0x060C);
    if (code == 0xBB) return Glyph(u, 0x061B);
    if (code == 0xBF) return Glyph(u, 0x061F);
    if (code >= 0xB0 && code <= 0xB9) return Glyph(u, 0x0660 + code - 0xB0);
    if (code == 0xE0) return Glyph(u, kTatweel);
    if (code >= 0xEB && code <= 0xF2) {
        const unsigned *f = kHarakaForms[code - 0xEB];
        return MarkForm(u, f[0], f[1], form);
    }
    if (code >= 0xF3 && code <= 0xF8) {
        const unsigned *f = kShaddaForms[code - 0xF3];
        if (!f[0]) {
            // Shadda over the haraka, drawn as one mark.
            std::optional<Bitmap> both =
                Overlay(Glyph(u, kHarakaForms[6][0]), Glyph(u, kHarakaForms[code - 0xF3][0]));
            if (form == kIsolated) return both;
            return Overlay(Glyph(u, kTatweel), both);
        }
        return MarkForm(u, f[0], f[1], form);
    }
    if (code == 0xF9) return form == kIsolated ? Glyph(u, 0x20) : Glyph(u, kTatweel);
    if (std::optional<unsigned> cp = LetterForm(code, form)) return Glyph(u, *cp);
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Stage 3: glyph id -> bitmap, through the layer's form tables.

const unsigned char *const kFormTables[4] = {
    ara_form_isolated, ara_form_final, ara_form_initial, ara_form_medial,
};

// The glyph ids the shaping uses directly: the two halves of lam-alef (the
// lam on the right, joined or not on its own right; the alef variant on the
// left) and the space after a wide-tailed letter.
std::optional<Bitmap> DirectGlyph(const Unifont &u, unsigned gid) {
    switch (gid) {
    case 0xF1: return Glyph(u, *LetterForm(0xE4, kInitial));
    case 0xF2: return Glyph(u, *LetterForm(0xE4, kMedial));
    case 0xF3: return Glyph(u, *LetterForm(0xC7, kFinal));
    case 0xF4: return Glyph(u, *LetterForm(0xC2, kFinal));
    case 0xF5: return Glyph(u, *LetterForm(0xC3, kFinal));
    case 0xF6: return Glyph(u, *LetterForm(0xC5, kFinal));
    case 0xF7: return Glyph(u, 0x20);
    default: return std::nullopt;
    }
}

// The bitmap of a glyph id: the first character form (in code order) whose
// glyph id it is, and that form's number of joining strokes (0 to 2).
struct GlyphShape {
    Bitmap bitmap;
    int strokes;
};

std::optional<GlyphShape> GlyphIdShape(const Unifont &u, unsigned gid) {
    if (std::optional<Bitmap> b = DirectGlyph(u, gid)) return GlyphShape{*b, 1};
    static const int kStrokes[4] = {0, 1, 1, 2};
    for (unsigned code = 0xA0; code <= 0xFF; ++code)
        for (int form = kIsolated; form <= kMedial; ++form)
            if (kFormTables[form][code - 0xA0] == gid)
                if (std::optional<Bitmap> b = CharacterForm(u, code, static_cast<Form>(form)))
                    return GlyphShape{*b, kStrokes[form]};
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Stage 4: font code -> bitmap for one font map.

const unsigned char kMissing = 0x07;  // the maps' "no such glyph"

// ASCII is written unmapped, so it keeps its own codes.  Above it, a code
// the map sends several forms to shows the one with the fewest joining
// strokes (then the lowest glyph id): a gap beside an unjoined letter reads
// better than a stroke running into its neighbour.
Font BuildArabicFont(const Unifont &u, const unsigned char *omap) {
    Font font;
    for (unsigned c = 0x20; c <= 0x7E; ++c) font[c] = Glyph(u, c);
    std::array<int, 256> strokes;
    strokes.fill(3);
    for (unsigned gid = 0x20; gid <= 0xFF; ++gid) {
        unsigned code = omap[gid - 0x20];
        if (code < 0x80 || code == kMissing) continue;
        std::optional<GlyphShape> shape = GlyphIdShape(u, gid);
        if (!shape || shape->strokes >= strokes[code]) continue;
        font[code] = shape->bitmap;
        strokes[code] = shape->strokes;
    }
    return font;
}

// A test font: every code shows its own number as two hex digits, so a
// read-back tells which codes were drawn.
const unsigned short kDigits3x5[16] = {
    /* 0x0-0xF */ 075557, 026227, 071747, 071717, 055711, 074717, 074757, 071111,
                  075757, 075717, 075755, 065656, 074447, 065556, 074647, 074644,
};

Font BuildCodesFont() {
    Font font;
    for (unsigned c = 0; c < 256; ++c) {
        Bitmap b{};
        for (int r = 0; r < 5; ++r) {
            unsigned hi = (kDigits3x5[c >> 4] >> (3 * (4 - r))) & 7;
            unsigned lo = (kDigits3x5[c & 15] >> (3 * (4 - r))) & 7;
            b[3 + r] = static_cast<unsigned char>(hi << 5 | lo << 1);
        }
        b[10] = static_cast<unsigned char>(c);  // the code in binary, too
        font[c] = b;
    }
    return font;
}

// ---------------------------------------------------------------------------
// Stage 5: BDF output.

struct FontName {
    const char *file;     // BDF file name
    const char *foundry;
    const char *family;
    const char *style;    // additional style
    const char *registry;
    const char *encoding;
};

std::string Xlfd(const FontName &n) {
    std::ostringstream s;
    s << "-" << n.foundry << "-" << n.family << "-medium-r-normal-" << n.style
      << "-16-160-75-75-c-80-" << n.registry << "-" << n.encoding;
    return s.str();
}

bool WriteBdf(const std::string &dir, const FontName &n, const Font &font) {
    std::string path = dir + "/" + n.file;
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    int count = 0;
    for (auto &g : font) count += g ? 1 : 0;
    std::fprintf(f, "STARTFONT 2.1\nFONT %s\nSIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -2\n",
                 Xlfd(n).c_str());
    std::fprintf(f,
                 "STARTPROPERTIES 19\n"
                 "FOUNDRY \"%s\"\nFAMILY_NAME \"%s\"\nWEIGHT_NAME \"Medium\"\nSLANT \"R\"\n"
                 "SETWIDTH_NAME \"Normal\"\nADD_STYLE_NAME \"%s\"\nPIXEL_SIZE 16\n"
                 "POINT_SIZE 160\nRESOLUTION_X 75\nRESOLUTION_Y 75\nSPACING \"C\"\n"
                 "AVERAGE_WIDTH 80\nCHARSET_REGISTRY \"%s\"\nCHARSET_ENCODING \"%s\"\n"
                 "FONT_ASCENT 14\nFONT_DESCENT 2\nDEFAULT_CHAR %d\nQUAD_WIDTH 8\n"
                 "COPYRIGHT \"Glyphs from GNU Unifont\"\nENDPROPERTIES\n",
                 n.foundry, n.family, n.style, n.registry, n.encoding, font[0x20] ? 0x20 : 0);
    std::fprintf(f, "CHARS %d\n", count);
    for (int c = 0; c < 256; ++c) {
        if (!font[c]) continue;
        std::fprintf(f, "STARTCHAR C%02X\nENCODING %d\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -2\nBITMAP\n",
                     c, c);
        for (unsigned char row : *font[c]) std::fprintf(f, "%02X\n", row);
        std::fprintf(f, "ENDCHAR\n");
    }
    std::fprintf(f, "ENDFONT\n");
    return std::fclose(f) == 0;
}

// The names the system opens: the font dialog lists "-tvk-...-iso8859-6.8x",
// forcing rewrites such names to "...-iso8859-6", so each map's font comes
// under both, and the layer's fallback names are aliases.
const FontName kDefault = {"ara-default.bdf", "tvk", "fixed", "", "iso8859", "6.8x"};
const FontName kDefaultIso = {"ara-default-iso.bdf", "tvk", "fixed", "", "iso8859", "6"};
const FontName k96 = {"ara-96.bdf", "tvk", "fixed", "96", "iso8859", "6.8x"};
const FontName k96Iso = {"ara-96-iso.bdf", "tvk", "fixed", "96", "iso8859", "6"};
const FontName kCodes = {"zv-codes.bdf", "zv", "codes", "", "iso8859", "6"};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkarafont UNIFONT_HEX BDF_DIR ALIAS_FILE\n");
        return 2;
    }
    Unifont u = LoadUnifont(argv[1]);
    if (u.size() < 0x100 || !Glyph(u, 0xFEFC)) {
        std::fprintf(stderr, "mkarafont: %s holds no unifont glyphs\n", argv[1]);
        return 1;
    }
    // A letter count that does not land on yeh would shift every form.
    if (LetterForm(0xEA, kIsolated) != 0xFEF1u) {
        std::fprintf(stderr, "mkarafont: presentation form table is wrong\n");
        return 1;
    }
    Font def = BuildArabicFont(u, ara_omap_default);
    Font f96 = BuildArabicFont(u, ara_omap_96);
    Font codes = BuildCodesFont();
    std::string dir = argv[2];
    bool ok = WriteBdf(dir, kDefault, def) && WriteBdf(dir, kDefaultIso, def) &&
              WriteBdf(dir, k96, f96) && WriteBdf(dir, k96Iso, f96) && WriteBdf(dir, kCodes, codes);
    std::FILE *a = std::fopen(argv[3], "w");
    if (!a) {
        std::perror(argv[3]);
        return 1;
    }
    std::fprintf(a, "ara0915f8X %s\nara0915_96 %s\nzvcodes %s\n", Xlfd(kDefault).c_str(),
                 Xlfd(k96).c_str(), Xlfd(kCodes).c_str());
    ok = (std::fclose(a) == 0) && ok;
    return ok ? 0 : 1;
}
