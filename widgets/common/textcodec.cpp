#include "textcodec.h"

namespace zvcommon {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCsi = 0x9B;
constexpr unsigned char kLam = 0xE4;

// True for the bytes of the upper half that ISO 8859-6 gives a character
// of its own (the rest stand for Latin-1).
bool ArabicByte(unsigned char b) {
    return b == 0xAC || b == 0xBB || b == 0xBF || (b >= 0xC1 && b <= 0xDA) ||
           (b >= 0xE0 && b <= 0xF2);
}

// Presentation forms B, U+FE80 onwards: each letter of U+0621..U+064A
// (tatweel and the unassigned codes skipped) has 1, 2 or 4 forms.
struct LetterForms {
    unsigned char byte;
    unsigned char forms;
};
constexpr LetterForms kLetterForms[] = {
    {0xC1, 1}, {0xC2, 2}, {0xC3, 2}, {0xC4, 2}, {0xC5, 2}, {0xC6, 4}, {0xC7, 2}, {0xC8, 4},
    {0xC9, 2}, {0xCA, 4}, {0xCB, 4}, {0xCC, 4}, {0xCD, 4}, {0xCE, 4}, {0xCF, 2}, {0xD0, 2},
    {0xD1, 2}, {0xD2, 2}, {0xD3, 4}, {0xD4, 4}, {0xD5, 4}, {0xD6, 4}, {0xD7, 4}, {0xD8, 4},
    {0xD9, 4}, {0xDA, 4}, {0xE1, 4}, {0xE2, 4}, {0xE3, 4}, {0xE4, 4}, {0xE5, 4}, {0xE6, 4},
    {0xE7, 4}, {0xE8, 2}, {0xE9, 2}, {0xEA, 4},
};

// The letter of a form in U+FE80..U+FEF4.
unsigned char LetterOfForm(uint32_t c) {
    uint32_t next = 0xFE80;
    for (const LetterForms &l : kLetterForms) {
        next += l.forms;
        if (c < next) return l.byte;
    }
    return 0;
}

// Presentation forms of the vowel marks, U+FE70..U+FE7F: the mark, after
// a tatweel for the medial forms; 0 where the code has none.
constexpr unsigned char kMarkForms[16][2] = {
    {0xEB, 0}, {0xE0, 0xEB}, {0xEC, 0}, {0, 0},       {0xED, 0}, {0, 0},       {0xEE, 0}, {0xE0, 0xEE},
    {0xEF, 0}, {0xE0, 0xEF}, {0xF0, 0}, {0xE0, 0xF0}, {0xF1, 0}, {0xE0, 0xF1}, {0xF2, 0}, {0xE0, 0xF2},
};

// The alef of each lam-alef ligature, U+FEF5..U+FEFC, two forms each.
constexpr unsigned char kLamAlef[4] = {0xC2, 0xC3, 0xC5, 0xC7};

// Appends the bytes of one character; "?" when it has none.
void AppendCharacter(uint32_t c, std::string *out) {
    if (c >= 0xFE70 && c <= 0xFE7F) {
        const unsigned char *m = kMarkForms[c - 0xFE70];
        if (m[0] == 0) {
            out->push_back('?');
            return;
        }
        out->push_back(static_cast<char>(m[0]));
        if (m[1]) out->push_back(static_cast<char>(m[1]));
        return;
    }
    if (c >= 0xFEF5 && c <= 0xFEFC) {
        out->push_back(static_cast<char>(kLam));
        out->push_back(static_cast<char>(kLamAlef[(c - 0xFEF5) / 2]));
        return;
    }
    if (c == 0xFEFF) return;  // a byte-order mark carries no text
    unsigned char b = UnicodeToIso8859_6(c);
    out->push_back(b != 0 || c == 0 ? static_cast<char>(b) : '?');
}

void AppendUtf8(uint32_t c, std::string *out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The sets compound text designates into G0 (left half) and G1 (right
// half) that this reader knows; any other set's characters are "?".
enum class Set { kAscii, kLatin1, kArabic, kOther94, kOther96, kMultiByte };

void AppendFromSet(Set set, unsigned char b, std::string *out) {
    switch (set) {
    case Set::kAscii:
        out->push_back(static_cast<char>(b & 0x7F));
        return;
    case Set::kLatin1: {
        unsigned char c = UnicodeToIso8859_6(b | 0x80);
        out->push_back(c ? static_cast<char>(c) : '?');
        return;
    }
    case Set::kArabic:
        out->push_back(static_cast<char>(b | 0x80));
        return;
    default:
        out->push_back('?');
        return;
    }
}

// Skips an escape sequence's intermediate bytes (from i on) and its final
// byte; returns where the sequence ends (length when cut short) and sets
// *final to the final byte's index (length when there is none).
size_t SequenceEnd(const unsigned char *s, size_t length, size_t i, size_t *final) {
    while (i < length && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    *final = i;
    return i < length ? i + 1 : length;
}

}  // namespace

uint32_t Iso8859_6ToUnicode(unsigned char b) {
    if (b < 0xA0 || !ArabicByte(b)) return b;
    if (b == 0xAC) return 0x060C;
    if (b == 0xBB) return 0x061B;
    if (b == 0xBF) return 0x061F;
    return 0x0621 + (b - 0xC1);  // C1..DA and E0..F2 follow Unicode's order
}

unsigned char UnicodeToIso8859_6(uint32_t c) {
    if (c < 0xA0) return static_cast<unsigned char>(c);
    if (c <= 0xFF) return ArabicByte(static_cast<unsigned char>(c)) ? 0 : static_cast<unsigned char>(c);
    if (c == 0x060C) return 0xAC;
    if (c == 0x061B) return 0xBB;
    if (c == 0x061F) return 0xBF;
    if ((c >= 0x0621 && c <= 0x063A) || (c >= 0x0640 && c <= 0x0652))
        return static_cast<unsigned char>(0xC1 + (c - 0x0621));
    if (c >= 0x0660 && c <= 0x0669) return static_cast<unsigned char>('0' + (c - 0x0660));
    if (c >= 0x06F0 && c <= 0x06F9) return static_cast<unsigned char>('0' + (c - 0x06F0));
    if (c >= 0xFE80 && c <= 0xFEF4) return LetterOfForm(c);
    if (c >= 0xFE70 && c <= 0xFE7F) {
        const unsigned char *m = kMarkForms[c - 0xFE70];
        return m[1] ? 0 : m[0];
    }
    return 0;
}

std::string Iso8859_6ToUtf8(const char *bytes, size_t length) {
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i)
        AppendUtf8(Iso8859_6ToUnicode(static_cast<unsigned char>(bytes[i])), &out);
    return out;
}

std::string Utf8ToIso8859_6(const char *bytes, size_t length) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    std::string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // The lead byte fixes how many bytes follow and the range of the
        // first of them (no overlong forms, no surrogates, nothing past
        // U+10FFFF); a sequence that breaks off is one "?", and reading
        // goes on at the byte that broke it.
        int follow;
        unsigned char lo = 0x80, hi = 0xBF;
        uint32_t c;
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            c = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            c = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out.push_back('?');
            ++i;
            continue;
        }
        ++i;
        bool whole = true;
        for (int k = 0; k < follow; ++k, ++i) {
            if (i >= length || s[i] < lo || s[i] > hi) {
                whole = false;
                break;
            }
            c = (c << 6) | (s[i] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (whole)
            AppendCharacter(c, &out);
        else
            out.push_back('?');
    }
    return out;
}

std::string Iso8859_6ToCompoundText(const char *bytes, size_t length) {
    std::string out;
    out.reserve(length + 8);
    Set g1 = Set::kLatin1;  // where every compound text starts
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b > 0xA0 && b != 0xA4 && b != 0xAD) {
            // The three bytes both halves share go under either.
            Set want = ArabicByte(b) ? Set::kArabic : Set::kLatin1;
            if (want != g1) {
                out.push_back(static_cast<char>(kEsc));
                out.push_back('-');
                out.push_back(want == Set::kArabic ? 'G' : 'A');
                g1 = want;
            }
        }
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string CompoundTextToIso8859_6(const char *bytes, size_t length) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    std::string out;
    out.reserve(length);
    Set g0 = Set::kAscii, g1 = Set::kLatin1;
    bool g1_94 = false;  // a 94-character set in G1 has no A0 and FF
    size_t i = 0;
    while (i < length) {
        unsigned char b = s[i];
        if (b == kEsc) {
            size_t final;
            size_t end = SequenceEnd(s, length, i + 1, &final);
            if (final >= length) break;  // cut short: nothing more to read
            const unsigned char *in = s + i + 1;
            size_t n = final - (i + 1);  // intermediates
            unsigned char f = s[final];
            i = end;
            if (n == 1 && in[0] == '(') {
                g0 = f == 'B' || f == 'J' ? Set::kAscii : Set::kOther94;
            } else if (n == 1 && (in[0] == ')' || in[0] == '-')) {
                g1_94 = in[0] == ')';
                g1 = g1_94 ? Set::kOther94 : f == 'A' ? Set::kLatin1 : f == 'G' ? Set::kArabic : Set::kOther96;
            } else if (n >= 1 && in[0] == '$') {
                bool right = n == 2 && (in[1] == ')' || in[1] == '-');
                if (right) {
                    g1 = Set::kMultiByte;
                    g1_94 = in[1] == ')';
                } else {
                    g0 = Set::kMultiByte;
                }
            } else if (n == 2 && in[0] == '%' && in[1] == '/') {
                // An extended segment: two length bytes, then the segment.
                if (i + 2 > length) break;
                size_t m = (static_cast<size_t>(s[i] & 0x7F) << 7) | (s[i + 1] & 0x7F);
                i += 2;
                if (m > length - i) m = length - i;
                if (m > 0) out.push_back('?');
                i += m;
            } else if (n == 1 && in[0] == '%' && f == 'G') {
                // UTF-8 up to the return to ISO 2022 (ESC % @).
                size_t stop = i;
                while (stop < length &&
                       !(s[stop] == kEsc && stop + 2 < length && s[stop + 1] == '%' && s[stop + 2] == '@'))
                    ++stop;
                out += Utf8ToIso8859_6(bytes + i, stop - i);
                i = stop < length ? stop + 3 : length;
            }
            continue;
        }
        if (b == kCsi) {
            // The direction sequences (CSI 1 ], CSI 2 ], CSI ]) carry no
            // text; any other CSI byte is the text's own control.
            size_t skip = 0;
            if (i + 1 < length && s[i + 1] == ']')
                skip = 2;
            else if (i + 2 < length && (s[i + 1] == '1' || s[i + 1] == '2') && s[i + 2] == ']')
                skip = 3;
            if (skip) {
                i += skip;
                continue;
            }
        }
        if (b >= 0x21 && b <= 0x7E) {
            if (g0 == Set::kMultiByte) {
                out.push_back('?');
                i += (i + 1 < length && s[i + 1] >= 0x21 && s[i + 1] <= 0x7E) ? 2 : 1;
                continue;
            }
            AppendFromSet(g0, b, &out);
        } else if (b >= 0xA0) {
            if (g1_94 && (b == 0xA0 || b == 0xFF)) {
                out.push_back('?');
            } else if (g1 == Set::kMultiByte) {
                out.push_back('?');
                i += (i + 1 < length && s[i + 1] >= 0xA0) ? 2 : 1;
                continue;
            } else {
                AppendFromSet(g1, b, &out);
            }
        } else {
            // Space, the controls (newline, tab) and the C1 bytes the
            // widgets' own text may hold.
            out.push_back(static_cast<char>(b));
        }
        ++i;
    }
    return out;
}

std::string ReceivedText(TextKind kind, const char *bytes, size_t length) {
    std::string text;
    switch (kind) {
    case TextKind::kString:
    case TextKind::kText:
        text.assign(bytes, length);
        break;
    case TextKind::kUtf8:
        text = Utf8ToIso8859_6(bytes, length);
        break;
    case TextKind::kCompound:
        text = CompoundTextToIso8859_6(bytes, length);
        break;
    case TextKind::kNone:
        return text;
    }
    // The widgets' text is a C string: NULs never enter it.
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\0') out.push_back(c);
    return out;
}

std::string OutgoingText(TextKind kind, const char *bytes, size_t length) {
    switch (kind) {
    case TextKind::kUtf8:
        return Iso8859_6ToUtf8(bytes, length);
    case TextKind::kCompound:
        return Iso8859_6ToCompoundText(bytes, length);
    default:
        return std::string(bytes, length);
    }
}

}  // namespace zvcommon
