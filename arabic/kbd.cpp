// Typed-character translation: the byte a key gives on a Latin keyboard goes
// through the keyboard map, then a post-processing pipeline (data-processing
// folding, harakat removal, lam-alef expansion).
#include "ara.h"

namespace {

// The last expansion: at most two characters and a NUL.
char ara_key_string[3];

// The lam-alef key codes 0xF3-0xF6 (unassigned in ISO 8859-6) stand for lam
// followed by these alef variants.
constexpr unsigned char kLam = 0xE4;
constexpr unsigned char kLamAlefAlef[4] = {
    0xC2, /* 0xF3: alef with madda */
    0xC3, /* 0xF4: alef with hamza above */
    0xC5, /* 0xF5: alef with hamza below */
    0xC7, /* 0xF6: plain alef */
};

bool IsLamAlefKey(unsigned c) { return c >= 0xF3 && c <= 0xF6; }

bool IsHaraka(unsigned c) { return (ara_char_props[c & 0xFF] & ARA_CP_HARAKA) != 0; }

// The Arabic half's copies of ASCII punctuation and digits.
bool IsFoldable(unsigned c)
{
    return (c >= 0xA1 && c <= 0xBF) || (c >= 0xDB && c <= 0xDF) || (c >= 0xFB && c <= 0xFD);
}

// Data processing: typed Arabic digits and punctuation become ASCII.  The
// Arabic comma becomes a full stop; a bracket copy becomes the ASCII bracket
// that looks the same in a right-to-left run, i.e. the opposite one.
unsigned FoldForData(const ArabCntx *c, unsigned ch)
{
    if (!(c->state & ARA_FLAG_DATA_PROC) || !IsFoldable(ch)) return ch;
    if (ch == 0xAC) return '.';
    return static_cast<unsigned>(AraMirrorChar(static_cast<int>(ch & 0x7F))) & 0xFF;
}

// Without tashkil, harakat cannot be typed.
unsigned DropHaraka(const ArabCntx *c, unsigned ch)
{
    if (ch != 0 && !(c->state & ARA_FLAG_TASHKIL) && IsHaraka(ch)) return 0;
    return ch;
}

char *StoreKeyString(unsigned ch)
{
    if (IsLamAlefKey(ch)) {
        ara_key_string[0] = static_cast<char>(kLam);
        ara_key_string[1] = static_cast<char>(kLamAlefAlef[ch - 0xF3]);
        ara_key_string[2] = '\0';
    } else {
        ara_key_string[0] = static_cast<char>(ch);
        ara_key_string[1] = '\0';
    }
    return ara_key_string;
}

}  // namespace

extern "C" {

int AraMapKbdChar(int code)
{
    if (ara_need_init && AraCntxEnsure(&ara_cntx) == -1) return 255;
    unsigned c = static_cast<unsigned>(code) & 0xFF;
    if (c < 0x20 || !ara_cntx.imap) return static_cast<int>(c);
    return ara_cntx.imap[c - 0x20];
}

char *AraCntxExpandChar(ArabCntx *c, int code)
{
    unsigned ch = static_cast<unsigned>(code) & 0xFF;
    if (ara_need_init && AraCntxEnsure(c) == -1) {
        ara_key_string[0] = static_cast<char>(ch);
        ara_key_string[1] = '\0';
        return ara_key_string;
    }
    ch = FoldForData(c, ch);
    ch = DropHaraka(c, ch);
    return StoreKeyString(ch);
}

char *AraExpandChar(int code) { return AraCntxExpandChar(&ara_cntx, code); }

int AraCntxTranslateChar(ArabCntx *c, int code)
{
    if (ara_need_init && AraCntxEnsure(c) == -1) return 255;
    unsigned ch = static_cast<unsigned>(code) & 0xFF;
    if (ch == c->toggle_char) {
        c->kbd_flag = c->kbd_flag == ARA_KBD_LATIN ? ARA_KBD_ARABIC : ARA_KBD_LATIN;
        return static_cast<int>(ch);
    }
    if (c->kbd_flag != ARA_KBD_ARABIC) return static_cast<int>(ch);
    if (ch >= 0x20 && c->imap) ch = c->imap[ch - 0x20];
    ch = FoldForData(c, ch);
    return static_cast<int>(DropHaraka(c, ch));
}

int AraTranslateChar(int code) { return AraCntxTranslateChar(&ara_cntx, code); }

}  // extern "C"
