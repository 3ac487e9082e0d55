// What a byte of the widgets' text means, found from the layer and the C
// library rather than from the text conversions, so that tests of the
// conversions have a judge of their own:
// - below 0x80, ASCII;
// - a byte of the upper half outside the layer's Arabic class (the C1
//   controls, 0xF3-0xFA, 0xFF): nothing, U+FFFD;
// - the layer's Hindi class: the Arabic-Indic digit;
// - a byte the layer draws with an ASCII glyph of the font (through the
//   default font map): that ASCII character, the Arabic percent sign for
//   "%" (a punctuation copy); the layer lays such a byte out right to left,
//   so a bracket glyph shows the mirrored bracket, as every right-to-left
//   display shows it: the ")" glyph of the "(" key is U+0028;
// - any other: its ISO 8859-6 character, by the C library's converter.
#ifndef ZARVEX_TESTS_CODESET_MEANING_H
#define ZARVEX_TESTS_CODESET_MEANING_H

#include <iconv.h>

#include <string>

#include "ara.h"

namespace zvtest {

inline std::string Utf8Of(unsigned c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// The ASCII character the layer draws for byte b alone, or 0 when its
// glyph is none of the font's ASCII ones.
inline unsigned char AsciiGlyphOf(unsigned char b) {
    const int glyph = AraIsolatedForm(b);
    if (glyph < 0x20 || glyph > 0xFF) return 0;
    const unsigned char code = ara_omap_default[glyph - 0x20];
    return code >= 0x20 && code < 0x7F ? code : 0;
}

// The UTF-8 of what byte b means ("<none>" when ISO 8859-6 has no
// character for a byte the rules above send to it).
inline std::string MeaningOf(unsigned char b) {
    if (b < 0x80) return std::string(1, static_cast<char>(b));
    if (!(ara_char_props[b] & ARA_CP_ARABIC)) return Utf8Of(0xFFFD);
    if (ara_char_props[b] & ARA_CP_HINDI) return Utf8Of(0x0660 + (b - 0xB0));
    if (const unsigned char ascii = AsciiGlyphOf(b))
        return ascii == '%' ? Utf8Of(0x066A) : std::string(1, static_cast<char>(AraMirrorChar(ascii)));
    iconv_t cd = iconv_open("UTF-8", "ISO-8859-6");
    char in[1] = {static_cast<char>(b)}, out[8];
    char *ip = in, *op = out;
    size_t il = 1, ol = sizeof out;
    const bool ok = cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return ok ? std::string(out, static_cast<size_t>(op - out)) : "<none>";
}

// The UTF-8 of what each byte of `text` means.
inline std::string MeaningOf(const std::string &text) {
    std::string out;
    for (char c : text) out += MeaningOf(static_cast<unsigned char>(c));
    return out;
}

}  // namespace zvtest

#endif
