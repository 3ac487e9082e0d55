#include "textcodec.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace zvcommon {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCsi = 0x9B;
constexpr uint32_t kNoMeaning = 0xFFFD;

// What each byte of the upper half means.  The letters, harakat and the
// Arabic comma, semicolon and question mark are ISO 8859-6's own; the
// digits are the Arabic-Indic digits; the other bytes of the Arabic half
// are copies of ASCII punctuation, each the character its key types, the
// percent copy the Arabic percent sign.  A bracket copy is the bracket of
// its low seven bits: the "(" key types 0xA8, which the layer, drawing it
// in a right-to-left run, shows with the ")" glyph, as every right-to-left
// display mirrors U+0028 (data processing folds it to the ASCII bracket of
// that glyph, the opposite one).  U+FFFD: the codeset gives the byte no
// meaning.  Indexed by byte minus 0x80; 128 entries.
// clang-format off
constexpr uint16_t kUpperHalf[128] = {
    /* 0x80-0x8F */ 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    /* 0x90-0x9F */ 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    /* 0xA0-0xAF */ 0x00A0, '!',    '"',    '#',    '$',    0x066A, '&',    '\'',   '(',    ')',    '*',    '+',    0x060C, '-',    '.',    '/',
    /* 0xB0-0xBF */ 0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667, 0x0668, 0x0669, ':',    0x061B, '<',    '=',    '>',    0x061F,
    /* 0xC0-0xCF */ '@',    0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    /* 0xD0-0xDF */ 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637, 0x0638, 0x0639, 0x063A, '[',    '\\',   ']',    '^',    '_',
    /* 0xE0-0xEF */ 0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x0649, 0x064A, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F,
    /* 0xF0-0xFF */ 0x0650, 0x0651, 0x0652, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, '{',    '|',    '}',    '~',    0xFFFD,
};
// clang-format on

// True for the bytes that mean the same character to every reader of ISO
// 8859-6 (its letters, harakat and Arabic punctuation; the no-break space
// is shared with Latin-1).
bool ArabicByte(unsigned char b) {
    return b == 0xAC || b == 0xBB || b == 0xBF || (b >= 0xC1 && b <= 0xDA) || (b >= 0xE0 && b <= 0xF2);
}

// The character a byte of plain ISO 8859-6 (as compound text designates
// it) stands for: its own bytes and the two it shares with Latin-1 (the
// currency sign and the soft hyphen, which our codeset uses for "$" and
// "-"); kNoMeaning for the bytes it leaves empty.
uint32_t StandardIso8859_6(unsigned char b) {
    if (b < 0xA0) return b;
    if (b == 0xA0 || b == 0xA4 || b == 0xAD) return b;
    return ArabicByte(b) ? kUpperHalf[b - 0x80] : kNoMeaning;
}

// Characters of the Arabic block beyond the table's that stand for a
// byte: Arabic forms of the punctuation the half copies, and the decimal
// separator, which the layer writes as the comma it keeps inside
// Arabic-Indic numbers.
struct ArabicAlike {
    uint16_t c;
    unsigned char byte;
};
constexpr ArabicAlike kArabicAlike[] = {
    {0x066B, 0xAC},  // Arabic decimal separator
    {0x066D, 0xAA},  // Arabic five-pointed star: the asterisk's copy
    {0x06D4, 0xAE},  // Arabic full stop: the full stop's copy
};

// The byte of each character of U+0600..U+06FF (0: none), from the table
// above, the extended Arabic-Indic digits and kArabicAlike.
struct ArabicBlock {
    unsigned char byte[256];
};
constexpr ArabicBlock MakeArabicBlock() {
    ArabicBlock block{};
    for (int b = 0xA0; b <= 0xFF; ++b) {
        const uint16_t c = kUpperHalf[b - 0x80];
        if (c >= 0x0600 && c <= 0x06FF) block.byte[c - 0x0600] = static_cast<unsigned char>(b);
    }
    for (int d = 0; d < 10; ++d) block.byte[0xF0 + d] = static_cast<unsigned char>(0xB0 + d);
    for (const ArabicAlike &a : kArabicAlike) block.byte[a.c - 0x0600] = a.byte;
    return block;
}
constexpr ArabicBlock kArabicBlock = MakeArabicBlock();

// A presentation form and the characters it stands for.
struct FormLetters {
    uint16_t form;
    const char16_t *letters;
};
constexpr FormLetters kForms[] = {
#include "textcodec_forms.inc"
};
constexpr size_t kNumForms = sizeof kForms / sizeof kForms[0];

// The look-up below halves the table: it must be in ascending order.
constexpr bool FormsAscend() {
    for (size_t i = 1; i < kNumForms; ++i)
        if (kForms[i - 1].form >= kForms[i].form) return false;
    return true;
}
static_assert(FormsAscend(), "presentation forms out of order");

// The characters form c stands for; nullptr when c is none of the forms.
const char16_t *LettersOfForm(uint32_t c) {
    if (c < kForms[0].form || c > kForms[kNumForms - 1].form) return nullptr;
    const FormLetters *end = kForms + kNumForms;
    const FormLetters *f =
        std::lower_bound(kForms, end, c, [](const FormLetters &l, uint32_t code) { return l.form < code; });
    return f != end && f->form == c ? f->letters : nullptr;
}

// The byte of a character that is not a presentation form; 0 when none.
unsigned char ByteOfCharacter(uint32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    if (c == 0x00A0) return 0xA0;
    if (c >= 0x0600 && c <= 0x06FF) return kArabicBlock.byte[c - 0x0600];
    return 0;
}

// Appends the bytes of one character: a form's letters when each has a
// byte; "?" when the character (or one letter of the form) has none.
void AppendCharacter(uint32_t c, std::string *out) {
    if (c == 0xFEFF) return;  // a byte-order mark carries no text
    if (const char16_t *letters = LettersOfForm(c)) {
        std::string bytes;
        for (const char16_t *l = letters; *l; ++l) {
            const unsigned char b = ByteOfCharacter(*l);
            if (b == 0) {
                out->push_back('?');
                return;
            }
            bytes.push_back(static_cast<char>(b));
        }
        *out += bytes;
        return;
    }
    const unsigned char b = ByteOfCharacter(c);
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
enum class Set { kAscii, kJisRoman, kLatin1, kArabic, kOther94, kOther96, kMultiByte };

// The character byte b (of either half) stands for in a one-byte set;
// kNoMeaning where the set is not known or has none.
uint32_t CharacterInSet(Set set, unsigned char b) {
    const unsigned char low = b & 0x7F;
    switch (set) {
    case Set::kAscii:
        return low;
    case Set::kJisRoman:
        // Its yen sign and overline are no ASCII characters.
        return low == 0x5C || low == 0x7E ? kNoMeaning : low;
    case Set::kLatin1:
        return low | 0x80;
    case Set::kArabic:
        return StandardIso8859_6(low | 0x80);
    default:
        return kNoMeaning;
    }
}

// True for a byte whose character compound text has no one-byte set for
// (the Arabic-Indic digits and the Arabic percent sign): it goes in a
// UTF-8 segment.
bool NeedsUtf8Segment(unsigned char b) {
    const uint32_t c = Iso8859_6ToUnicode(b);
    return c >= 0x0100 && c != kNoMeaning && !ArabicByte(b);
}

// Skips an escape sequence's intermediate bytes (from i on) and its final
// byte; returns where the sequence ends (length when cut short) and sets
// *final to the final byte's index (length when there is none).
size_t SequenceEnd(const unsigned char *s, size_t length, size_t i, size_t *final) {
    while (i < length && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    *final = i;
    return i < length ? i + 1 : length;
}

// ---- The direction of the brackets of text that comes in ----
//
// An ASCII bracket is a Latin character to the layer, a bracket copy an
// Arabic one: which of the two a "(" from another program becomes decides
// which way the layer lays it out.  Each takes the direction the Unicode
// bidirectional algorithm gives it in the text that came (paragraphs by
// their first letter, no explicit embeddings), so that the layer shows the
// picture the sending program showed.

// The bidirectional types the choice needs, of the bytes of decoded text.
enum Bidi : unsigned char { kOn, kL, kR, kAl, kEn, kAn, kNsm, kSep };

Bidi BidiOfByte(unsigned char b) {
    if (b == '\n' || b == '\r' || (b >= 0x1C && b <= 0x1E)) return kSep;
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) return kL;
    if (b >= '0' && b <= '9') return kEn;
    if (b < 0x80) return kOn;
    if (b >= 0xB0 && b <= 0xB9) return kAn;
    if (b >= 0xEB && b <= 0xF2) return kNsm;
    // The letters, tatweel, the Arabic semicolon and question mark.
    if (ArabicByte(b) && b != 0xAC) return kAl;
    // The comma (or decimal separator), the no-break space and the
    // punctuation copies, which leave as neutral characters: the text
    // settles the same way when it comes back.
    return kOn;
}

bool IsBracket(unsigned char b) {
    return b == '(' || b == ')' || b == '<' || b == '>' || b == '[' || b == ']' || b == '{' || b == '}';
}

// The closing bracket of an opening one of a pair (the angle brackets
// pair with nothing), 0 for any other byte.
unsigned char CloserOf(unsigned char b) { return b == '(' ? ')' : b == '[' ? ']' : b == '{' ? '}' : 0; }
bool IsCloser(unsigned char b) { return b == ')' || b == ']' || b == '}'; }

// How deep pairs are followed; deeper openers end the pairing of the
// paragraph, as the algorithm's own stack does.
constexpr int kMostOpen = 63;

// A strong type as the neutral rules see it: numbers as right-to-left.
Bidi AsStrong(Bidi t) { return t == kL ? kL : kR; }
bool IsStrong(Bidi t) { return t == kL || t == kR || t == kEn || t == kAn; }

// The brackets of one paragraph (no separator inside); `types` is room
// reused from paragraph to paragraph.
void SettleParagraph(unsigned char *s, size_t n, std::vector<Bidi> *types_room,
                     std::vector<std::pair<size_t, size_t>> *pairs) {
    bool any = false;
    for (size_t i = 0; i < n && !any; ++i) any = IsBracket(s[i]);
    if (!any) return;
    std::vector<Bidi> &t = *types_room;
    t.assign(n, kOn);
    // The paragraph's direction: its first letter's; left to right
    // without one.
    Bidi e = kL;
    for (size_t i = 0; i < n; ++i) {
        const Bidi b = BidiOfByte(s[i]);
        if (b == kL || b == kAl) {
            e = b == kL ? kL : kR;
            break;
        }
    }
    // Marks take the type before them; a number after an Arabic letter is
    // an Arabic one, after a Latin letter (or none, left to right) a Latin
    // one; Arabic letters are right to left.
    Bidi last = e == kL ? kL : kR, prev = last;
    for (size_t i = 0; i < n; ++i) {
        Bidi b = BidiOfByte(s[i]);
        if (b == kNsm) b = prev;
        prev = b;
        if (b == kAl || b == kR || b == kL) last = b;
        if (b == kEn && last == kAl) b = kAn;
        if (b == kAl) b = kR;
        if (b == kEn && last == kL) b = kL;
        t[i] = b;
    }
    // Paired brackets take one direction together: the paragraph's when
    // they hold a character of it, else the other one when they hold that
    // and it comes before them too.
    pairs->clear();
    size_t open[kMostOpen];
    int depth = 0;
    for (size_t i = 0; i < n; ++i) {
        if (t[i] != kOn) continue;
        if (CloserOf(s[i])) {
            if (depth == kMostOpen) break;
            open[depth++] = i;
        } else if (IsCloser(s[i])) {
            for (int k = depth - 1; k >= 0; --k) {
                if (CloserOf(s[open[k]]) == s[i]) {
                    pairs->emplace_back(open[k], i);
                    depth = k;
                    break;
                }
            }
        }
    }
    std::sort(pairs->begin(), pairs->end());
    for (const auto &p : *pairs) {
        bool same = false, other = false;
        for (size_t i = p.first + 1; i < p.second && !same; ++i) {
            if (!IsStrong(t[i])) continue;
            (AsStrong(t[i]) == e ? same : other) = true;
        }
        Bidi dir;
        if (same) {
            dir = e;
        } else if (other) {
            Bidi preceding = e;
            for (size_t i = p.first; i-- > 0;)
                if (IsStrong(t[i])) {
                    preceding = AsStrong(t[i]);
                    break;
                }
            dir = preceding != e ? preceding : e;
        } else {
            continue;
        }
        t[p.first] = t[p.second] = dir;
    }
    // Any other neutral: the direction on both sides of its run when they
    // agree, else the paragraph's; then each bracket laid out right to
    // left becomes its copy.
    prev = e;
    for (size_t i = 0; i < n;) {
        if (t[i] != kOn) {
            if (IsBracket(s[i]) && t[i] == kR) s[i] |= 0x80;
            prev = AsStrong(t[i++]);
            continue;
        }
        size_t end = i;
        while (end < n && t[end] == kOn) ++end;
        const Bidi next = end < n ? AsStrong(t[end]) : e;
        if ((prev == next ? prev : e) == kR)
            for (; i < end; ++i)
                if (IsBracket(s[i])) s[i] |= 0x80;
        i = end;
    }
}

}  // namespace

uint32_t Iso8859_6ToUnicode(unsigned char b) { return b < 0x80 ? b : kUpperHalf[b - 0x80]; }

unsigned char UnicodeToIso8859_6(uint32_t c) {
    if (const char16_t *letters = LettersOfForm(c)) return letters[1] == 0 ? ByteOfCharacter(letters[0]) : 0;
    return ByteOfCharacter(c);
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
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    std::string out;
    out.reserve(length + 8);
    Set g1 = Set::kLatin1;  // where every compound text starts
    size_t i = 0;
    while (i < length) {
        const unsigned char b = s[i];
        if (NeedsUtf8Segment(b)) {
            out += "\x1b%G";
            for (; i < length && NeedsUtf8Segment(s[i]); ++i) AppendUtf8(Iso8859_6ToUnicode(s[i]), &out);
            out += "\x1b%@";
            // Readers differ on the designations in force after the
            // segment: the next right-half letter designates again.
            g1 = Set::kOther96;
            continue;
        }
        const uint32_t c = Iso8859_6ToUnicode(b);
        if (c == kNoMeaning) {
            out.push_back('?');
        } else if (ArabicByte(b)) {
            if (g1 != Set::kArabic) out += "\x1b-G";
            g1 = Set::kArabic;
            out.push_back(static_cast<char>(b));
        } else {
            // ASCII, the punctuation copies and the no-break space, which
            // both right halves hold.
            out.push_back(static_cast<char>(c));
        }
        ++i;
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
                g0 = f == 'B' ? Set::kAscii : f == 'J' ? Set::kJisRoman : Set::kOther94;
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
            // text; any other CSI byte is a C1 control.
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
            AppendCharacter(CharacterInSet(g0, b), &out);
        } else if (b >= 0xA0) {
            if (g1_94 && (b == 0xA0 || b == 0xFF)) {
                out.push_back('?');
            } else if (g1 == Set::kMultiByte) {
                out.push_back('?');
                i += (i + 1 < length && s[i + 1] >= 0xA0) ? 2 : 1;
                continue;
            } else {
                AppendCharacter(CharacterInSet(g1, b), &out);
            }
        } else if (b < 0x80) {
            // Space and the controls (newline, tab).
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back('?');  // a C1 control: no meaning in the text
        }
        ++i;
    }
    return out;
}

void SettleBrackets(char *text, size_t length) {
    unsigned char *s = reinterpret_cast<unsigned char *>(text);
    try {
        std::vector<Bidi> types;
        std::vector<std::pair<size_t, size_t>> pairs;
        for (size_t start = 0; start < length;) {
            size_t end = start;
            while (end < length && BidiOfByte(s[end]) != kSep) ++end;
            SettleParagraph(s + start, end - start, &types, &pairs);
            start = end + 1;
        }
    } catch (const std::bad_alloc &) {
        // Without room to look, the brackets left stay ASCII: the text is
        // whole either way.
    }
}

std::string ReceivedPiece(TextKind kind, const char *bytes, size_t length) {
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

std::string ReceivedText(TextKind kind, const char *bytes, size_t length) {
    std::string text = ReceivedPiece(kind, bytes, length);
    if (kind == TextKind::kUtf8 || kind == TextKind::kCompound) SettleBrackets(&text[0], text.size());
    return text;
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
