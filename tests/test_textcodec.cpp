// The widgets' text conversions for other programs, without X: the
// layer's codeset to and from UTF-8 and compound text.  What each byte
// means is judged by the layer itself (codeset_meaning.h: its drawing,
// its digit class, its data-processing fold) and the C library's ISO
// 8859-6 converter; one table holds the rest (presentation forms,
// ligatures, characters the codeset has not, malformed input).  Every
// input is copied into a buffer of its exact length, so that a read past
// the end shows under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef ZV_HAVE_FRIBIDI
#include <fribidi.h>
#endif

#include "codeset_meaning.h"
#include "textcodec.h"

using namespace zvcommon;

namespace {

enum class Way {
    kToUtf8,
    kFromUtf8,
    kToCompound,
    kFromCompound,
    kReceivedUtf8,
    kReceivedCompound,
    kReceivedString,
    kReceivedText,
    kOutgoingString,
    kOutgoingText
};

struct Case {
    const char *what;
    Way way;
    std::string in, out;
};

std::string Convert(Way way, const std::string &in) {
    std::unique_ptr<char[]> exact(new char[in.size() ? in.size() : 1]);
    std::copy(in.begin(), in.end(), exact.get());
    const char *p = exact.get();
    switch (way) {
    case Way::kToUtf8: return Iso8859_6ToUtf8(p, in.size());
    case Way::kFromUtf8: return Utf8ToIso8859_6(p, in.size());
    case Way::kToCompound: return Iso8859_6ToCompoundText(p, in.size());
    case Way::kFromCompound: return CompoundTextToIso8859_6(p, in.size());
    case Way::kReceivedUtf8: return ReceivedText(TextKind::kUtf8, p, in.size());
    case Way::kReceivedCompound: return ReceivedText(TextKind::kCompound, p, in.size());
    case Way::kReceivedString: return ReceivedText(TextKind::kString, p, in.size());
    case Way::kReceivedText: return ReceivedText(TextKind::kText, p, in.size());
    case Way::kOutgoingString: return OutgoingText(TextKind::kString, p, in.size());
    case Way::kOutgoingText: return OutgoingText(TextKind::kText, p, in.size());
    }
    return "";
}

std::string S(const char *bytes, size_t n) { return std::string(bytes, n); }

const Case kCases[] = {
    // A word both ways.
    {"salam to UTF-8", Way::kToUtf8, "\xc7\xe4\xd3\xe4\xc7\xe5", "السلام"},
    {"salam from UTF-8", Way::kFromUtf8, "السلام", "\xc7\xe4\xd3\xe4\xc7\xe5"},
    {"mixed line", Way::kFromUtf8, "abc السلام 12\n", "abc \xc7\xe4\xd3\xe4\xc7\xe5 12\n"},
    // What the Arabic keyboard types: "45!" and "abc 123 %" on it.
    {"typed digits and bang out", Way::kToUtf8, "\xb4\xb5\xa1", "٤٥!"},
    {"typed digits and percent out", Way::kToUtf8, "abc \xb1\xb2\xb3 \xa5", "abc ١٢٣ ٪"},
    {"bracket copies out", Way::kToUtf8, "\xa8x\xa9 \xdby\xdd \xfbz\xfd \xbc=\xbe", "(x) [y] {z} <=>"},
    {"dollar and hyphen copies out", Way::kToUtf8, "\xa4\xad", "$-"},
    {"at and tilde copies out", Way::kToUtf8, "\xc0\xfe", "@~"},
    {"bytes without meaning out", Way::kToUtf8, "a\x80\x9b\xf3\xfa\xff", "a\ufffd\ufffd\ufffd\ufffd\ufffd"},
    // Digits and Arabic punctuation in.
    {"Arabic-Indic digits in", Way::kFromUtf8, "٠١٢٣٤٥٦٧٨٩", "\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9"},
    {"extended Arabic-Indic digits in", Way::kFromUtf8, "۰۴۵۶۹", "\xb0\xb4\xb5\xb6\xb9"},
    {"ASCII digits stay ASCII", Way::kFromUtf8, "0123456789", "0123456789"},
    {"Arabic punctuation in", Way::kFromUtf8, "،؛؟", "\xac\xbb\xbf"},
    {"Arabic forms of copied punctuation", Way::kFromUtf8, "٪٭۔", "\xa5\xaa\xae"},
    {"Arabic decimal separator", Way::kFromUtf8, "٣٫١٤", "\xb3\xac\xb1\xb4"},
    {"ASCII punctuation stays ASCII", Way::kFromUtf8, "!%()*<>[]{}@~$-", "!%()*<>[]{}@~$-"},
    // Presentation forms B give their letters, whatever the form.
    {"hamza isolated", Way::kFromUtf8, "\ufe80", "\xc1"},
    {"alef isolated and final", Way::kFromUtf8, "\ufe8d\ufe8e", "\xc7\xc7"},
    {"beh four forms", Way::kFromUtf8, "\ufe8f\ufe90\ufe91\ufe92", "\xc8\xc8\xc8\xc8"},
    {"teh marbuta", Way::kFromUtf8, "\ufe93\ufe94", "\xc9\xc9"},
    {"lam initial, meem medial", Way::kFromUtf8, "\ufedf\ufee4", "\xe4\xe5"},
    {"waw, alef maksura, yeh", Way::kFromUtf8, "\ufeee\ufeef\ufef0\ufef1\ufef4", "\xe8\xe9\xe9\xea\xea"},
    {"shaped salam", Way::kFromUtf8, "\ufe8d\ufedf\ufeb4\ufefc\ufee1", "\xc7\xe4\xd3\xe4\xc7\xe5"},
    // Lam-alef ligatures are two letters.
    {"lam-alef madda", Way::kFromUtf8, "\ufef5\ufef6", "\xe4\xc2\xe4\xc2"},
    {"lam-alef hamza above", Way::kFromUtf8, "\ufef7\ufef8", "\xe4\xc3\xe4\xc3"},
    {"lam-alef hamza below", Way::kFromUtf8, "\ufef9\ufefa", "\xe4\xc5\xe4\xc5"},
    {"lam-alef", Way::kFromUtf8, "\ufefb\ufefc", "\xe4\xc7\xe4\xc7"},
    // Vowel-mark forms: the mark on a space when isolated, after a tatweel
    // when medial (as Unicode decomposes them).
    {"fathatan isolated", Way::kFromUtf8, "\ufe70", " \xeb"},
    {"fathatan on tatweel", Way::kFromUtf8, "\ufe71", "\xe0\xeb"},
    {"sukun forms", Way::kFromUtf8, "\ufe7e\ufe7f", " \xf2\xe0\xf2"},
    {"unassigned mark codes", Way::kFromUtf8, "\ufe73\ufe75", "??"},
    // Presentation forms A: the letters they decompose into, when the
    // codeset holds every one.
    {"Allah ligature", Way::kFromUtf8, "\ufdf2", "\xc7\xe4\xe4\xe7"},
    {"shadda with dammatan", Way::kFromUtf8, "\ufc5e", " \xec\xf1"},
    {"beh-jeem initial", Way::kFromUtf8, "\ufc9c", "\xc8\xcc"},
    {"a sentence ligature", Way::kFromUtf8, "\ufdfa",
     "\xd5\xe4\xe9 \xc7\xe4\xe4\xe7 \xd9\xe4\xea\xe7 \xe8\xd3\xe4\xe5"},
    {"forms of letters not held", Way::kFromUtf8, "a\ufb56\ufb8ab", "a??b"},
    {"ligature with a letter not held", Way::kFromUtf8, "\ufc5b", "?"},
    {"bismillah has no decomposition", Way::kFromUtf8, "\ufdfd", "?"},
    // Characters the codeset has not: "?", the rest still arrives.
    {"pasted from a Latin-1 world", Way::kFromUtf8, "25°C ±5 x² ©2024 50¥", "25?C ?5 x? ?2024 50?"},
    {"Latin-1 letters", Way::kFromUtf8, "ü ß À é ñ ×", "? ? ? ? ? ?"},
    {"Latin-1 signs the copies look like", Way::kFromUtf8, "\u00a4\u00ad\u00b1", "???"},
    {"no-break space", Way::kFromUtf8, "a\u00a0b", "a\xa0" "b"},
    {"C1 controls", Way::kFromUtf8, "a\u0085\u009bb", "a??b"},
    {"euro sign", Way::kFromUtf8, "\u20ac5", "?5"},
    {"Chinese", Way::kFromUtf8, "a\u4e2db", "a?b"},
    {"emoji", Way::kFromUtf8, "a\U0001F600b", "a?b"},
    {"Persian peh", Way::kFromUtf8, "\u067e", "?"},
    {"replacement character", Way::kFromUtf8, "\ufffd", "?"},
    {"byte-order mark dropped", Way::kFromUtf8, "\ufeffab", "ab"},
    // Malformed UTF-8: each broken sequence is one "?", reading goes on.
    {"lone continuation", Way::kFromUtf8, "a\x80z", "a?z"},
    {"lead at the end", Way::kFromUtf8, "a\xd8", "a?"},
    {"three-byte lead cut at the end", Way::kFromUtf8, "a\xe2\x82", "a?"},
    {"four-byte lead cut at the end", Way::kFromUtf8, "\xf0\x9f\x98", "?"},
    {"lead before ASCII", Way::kFromUtf8, "\xd8(", "?("},
    {"overlong slash", Way::kFromUtf8, "\xc0\xaf", "??"},
    {"overlong three bytes", Way::kFromUtf8, "\xe0\x80\xaf", "???"},
    {"surrogate", Way::kFromUtf8, "\xed\xa0\x80", "???"},
    {"past U+10FFFF", Way::kFromUtf8, "\xf4\x90\x80\x80", "????"},
    {"bytes never in UTF-8", Way::kFromUtf8, "\xf5\xfe\xff", "???"},
    {"NUL kept by the decoder", Way::kFromUtf8, S("a\0b", 3), S("a\0b", 3)},
    // Compound text out: ISO 8859-6 under its designation, once; the
    // digits and the Arabic percent sign in UTF-8 segments.
    {"ASCII unchanged", Way::kToCompound, "abc\n", "abc\n"},
    {"Arabic designated", Way::kToCompound, "\xc7\xe4", "\x1b-G\xc7\xe4"},
    {"designated once", Way::kToCompound, "a\xc7 b\xe4\nc\xe5", "a\x1b-G\xc7 b\xe4\nc\xe5"},
    {"no-break space needs none", Way::kToCompound, "\xa0", "\xa0"},
    {"copies as ASCII", Way::kToCompound, "\xa1\xa8\xa4\xad\xc0\xfe", "!($-@~"},
    {"bracket copies as ASCII", Way::kToCompound, "\xc7 \xa8\xb1\xa9\xdb\xdd\xfb\xfd\xbc\xbe",
     "\x1b-G\xc7 (\x1b%G\xd9\xa1\x1b%@)[]{}<>"},
    {"digits in a UTF-8 segment", Way::kToCompound, "\xb4\xb5\xa1", "\x1b%G\xd9\xa4\xd9\xa5\x1b%@!"},
    {"percent sign in a UTF-8 segment", Way::kToCompound, "5\xa5", "5\x1b%G\xd9\xaa\x1b%@"},
    {"designated again after a segment", Way::kToCompound, "\xc7\xb1\xc7",
     "\x1b-G\xc7\x1b%G\xd9\xa1\x1b%@\x1b-G\xc7"},
    {"bytes without meaning", Way::kToCompound, "a\x85\x9b\xf3\xff", "a????"},
    // Compound text in, by its designations.
    {"Arabic half", Way::kFromCompound, "\x1b-G\xc7\xe4", "\xc7\xe4"},
    {"Arabic half's empty bytes", Way::kFromCompound, "\x1b-G\xb1\xa1\xc0", "???"},
    {"Arabic half's currency sign and soft hyphen", Way::kFromCompound, "\x1b-G\xa0\xa4\xad", "\xa0??"},
    {"undesignated is Latin-1", Way::kFromCompound, "\xc7\xe9", "??"},
    {"Latin-1 half", Way::kFromCompound, "\x1b-A\xa0\xa9\xe9\xb1", "\xa0???"},
    {"back to Latin-1", Way::kFromCompound, "\x1b-G\xc7\x1b-A\xc7", "\xc7?"},
    {"Greek half", Way::kFromCompound, "\x1b-F\xc1x", "?x"},
    {"ASCII designated", Way::kFromCompound, "\x1b(Babc", "abc"},
    {"JIS Roman's yen sign and overline", Way::kFromCompound, "\x1b(Ja\\b~c\x1b(B\\~", "a?b?c\\~"},
    {"JIS X 0208 in G0", Way::kFromCompound, "\x1b$(B\x30\x21\x30\x22\x1b(Bx", "??x"},
    {"GB 2312 in G1", Way::kFromCompound, "\x1b$)A\xb0\xa1z", "?z"},
    {"direction sequences", Way::kFromCompound, "\x9b\x32]\x1b-G\xc7\x9b]", "\xc7"},
    {"other CSI byte", Way::kFromCompound, "a\x9b" "b", "a?b"},
    {"C1 control", Way::kFromCompound, "a\x85" "b", "a?b"},
    {"extended segment", Way::kFromCompound, "\x1b%/1\x80\x85" "ab\x02" "cdZ", "?Z"},
    {"UTF-8 segment", Way::kFromCompound, "\x1b%G\xd8\xa7\xd9\x84\x1b%@A", "\xc7\xe4" "A"},
    {"UTF-8 segment of digits", Way::kFromCompound, "\x1b%G\xd9\xa1\xd9\xaa\x1b%@", "\xb1\xa5"},
    {"UTF-8 segment unended", Way::kFromCompound, "\x1b%G\xd8\xa7", "\xc7"},
    {"escape cut short", Way::kFromCompound, "ab\x1b", "ab"},
    {"designation cut short", Way::kFromCompound, "ab\x1b-", "ab"},
    {"segment length cut short", Way::kFromCompound, "ab\x1b%/1\x80", "ab"},
    {"segment longer than the text", Way::kFromCompound, "\x1b%/1\x80\xff" "ab", "?"},
    {"two-byte set cut short", Way::kFromCompound, "\x1b$)A\xb0", "?"},
    {"94-set in G1 has no A0", Way::kFromCompound, "\x1b)I\xa0\xb1", "??"},
    // What a reply brings into a widget: no NULs; STRING and TEXT keep
    // their bytes both ways, whatever they mean.
    {"UTF-8 reply without NULs", Way::kReceivedUtf8, S("\xd8\xa7\0b", 4), "\xc7" "b"},
    {"STRING reply byte for byte", Way::kReceivedString, S("\xc7\0\xe9\xb1\x85", 5), "\xc7\xe9\xb1\x85"},
    {"TEXT reply byte for byte", Way::kReceivedText, "\xb4\xb5\xa1\xff", "\xb4\xb5\xa1\xff"},
    // Brackets in: the copy where the bidirectional algorithm lays the
    // bracket out right to left, each paragraph in the direction of its
    // first letter; ASCII elsewhere.
    {"a bracketed number after a word", Way::kReceivedUtf8, "\u0643\u062a\u0627\u0628\u00a0(\u0661)",
     "\xe3\xca\xc7\xc8\xa0\xa8\xb1\xa9"},
    {"each pair after a word", Way::kReceivedUtf8, "\u0628 [\u0661] {\u0662} <\u0663>",
     "\xc8 \xdb\xb1\xdd \xfb\xb2\xfd \xbc\xb3\xbe"},
    {"Latin brackets", Way::kReceivedUtf8, "f(x) [a] {b} <c> (1)", "f(x) [a] {b} <c> (1)"},
    {"Latin in an Arabic paragraph", Way::kReceivedUtf8, "\u0628 f(x) \u0628", "\xc8 f(x) \xc8"},
    {"Arabic in a Latin paragraph", Way::kReceivedUtf8, "see (\u0628) now", "see (\xc8) now"},
    {"Latin in brackets of an Arabic paragraph", Way::kReceivedUtf8, "\u0628 (abc) \u0628",
     "\xc8 \xa8" "abc\xa9 \xc8"},
    {"Latin after Arabic in a Latin paragraph", Way::kReceivedUtf8, "a \u0628 (b)", "a \xc8 (b)"},
    {"the paragraph's direction inside wins", Way::kReceivedUtf8, "\u0628 a (\u0628 b)",
     "\xc8 a \xa8\xc8 b\xa9"},
    {"a pair with nothing strong inside", Way::kReceivedUtf8, "\u0628 () \u0628 x () y",
     "\xc8 \xa8\xa9 \xc8 x () y"},
    {"nested pairs", Way::kReceivedUtf8, "\u0628 ((a) [\u0661])", "\xc8 \xa8\xa8" "a\xa9 \xdb\xb1\xdd\xa9"},
    {"unpaired brackets by their neighbours", Way::kReceivedUtf8, "\u0628 ) \u0628 ( x ]",
     "\xc8 \xa9 \xc8 \xa8 x \xdd"},
    {"no letter: left to right", Way::kReceivedUtf8, "(\u0661) <1>", "(\xb1) <1>"},
    {"digits after a letter", Way::kReceivedUtf8, "\u0628 (12) x (12)", "\xc8 \xa8" "12\xa9 x (12)"},
    {"marks take the type before them", Way::kReceivedUtf8, "\u0628\u064e (\u064e)", "\xc8\xee \xa8\xee\xa9"},
    {"each paragraph by its first letter", Way::kReceivedUtf8, "(\u0661) a\n\u0628 (\u0661)\r\n(x)",
     "(\xb1) a\n\xc8 \xa8\xb1\xa9\r\n(x)"},
    {"compound text the same way", Way::kReceivedCompound, "\x1b-G\xc8 (\x1b%G\xd9\xa1\x1b%@) x(y)",
     "\xc8 \xa8\xb1\xa9 x(y)"},
    {"STRING keeps its brackets", Way::kReceivedString, "\xc8 (\xb1) \xa8x\xa9", "\xc8 (\xb1) \xa8x\xa9"},
    {"STRING out byte for byte", Way::kOutgoingString, "\xb4\xb5\xa1\xa5\x85\xff", "\xb4\xb5\xa1\xa5\x85\xff"},
    {"TEXT out byte for byte", Way::kOutgoingText, "\xc7\xb1\xa8", "\xc7\xb1\xa8"},
};

TEST(TextCodec, TableOfCases) {
    for (const Case &c : kCases) EXPECT_EQ(Convert(c.way, c.in), c.out) << c.what;
}

// Every byte leaves as what the layer makes of it (codeset_meaning.h),
// and comes back from UTF-8 and from compound text as the byte of that
// meaning, alone and all together (but ESC): itself, the ASCII character
// for a punctuation copy (ASCII stays ASCII), "?" for a byte without
// meaning.
TEST(TextCodec, EveryByteMeansWhatTheLayerShowsAndTypes) {
    std::string all, all_back;
    int meaningful = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Convert(Way::kToUtf8, byte);
        EXPECT_EQ(utf8, zvtest::MeaningOf(static_cast<unsigned char>(b))) << "byte " << b;
        const bool meaning = utf8 != "\ufffd";
        meaningful += meaning;
        const std::string back = !meaning ? "?" : utf8.size() == 1 ? utf8 : byte;
        EXPECT_EQ(Convert(Way::kFromUtf8, utf8), back) << "byte " << b;
        EXPECT_EQ(UnicodeToIso8859_6(Iso8859_6ToUnicode(static_cast<unsigned char>(b))),
                  meaning ? static_cast<unsigned char>(back[0]) : 0) << "byte " << b;
        // ESC starts the sequences of compound text: a text's own ESC
        // cannot travel in it.
        if (b == 0x1B) continue;
        const std::string ct = Convert(Way::kToCompound, byte);
        for (unsigned char c : ct) EXPECT_FALSE(c >= 0x80 && c < 0xA0) << "byte " << b;
        EXPECT_EQ(Convert(Way::kFromCompound, ct), back) << "byte " << b;
        all += byte;
        all_back += back;
    }
    EXPECT_EQ(meaningful, 128 + 96 - 9);  // all but the C1 controls, 0xF3-0xFA and 0xFF
    EXPECT_EQ(Convert(Way::kFromUtf8, Convert(Way::kToUtf8, all)), all_back);
    EXPECT_EQ(Convert(Way::kFromCompound, Convert(Way::kToCompound, all)), all_back);
}

// The bytes the layer's data-processing fold turns into ASCII stand for
// that character, or for its Arabic form where Unicode has one (digits,
// percent, semicolon, question mark); the comma, which the fold makes the
// decimal point of Arabic-Indic numbers, aside.  A bracket copy folds to
// the ASCII bracket of the glyph the layer draws for it, the opposite one:
// it stands for the mirror of its fold.
TEST(TextCodec, TheFoldedBytesMeanWhatTheFoldGives) {
    auto arabic_form = [](char ascii) -> uint32_t {
        if (ascii >= '0' && ascii <= '9') return 0x0660 + (ascii - '0');
        if (ascii == '%') return 0x066A;
        if (ascii == ';') return 0x061B;
        if (ascii == '?') return 0x061F;
        return static_cast<uint32_t>(AraMirrorChar(static_cast<unsigned char>(ascii)));
    };
    ArabCntx folding;
    ASSERT_EQ(AraCntxEnsure(&folding), 0);
    folding.state = static_cast<unsigned char>(folding.state | ARA_FLAG_DATA_PROC);
    int folded = 0;
    for (int b = 0xA0; b < 256; ++b) {
        const std::string fold = AraCntxExpandChar(&folding, b);
        if (fold.size() != 1 || static_cast<unsigned char>(fold[0]) >= 0x80 || b == 0xAC) continue;
        ++folded;
        EXPECT_EQ(Iso8859_6ToUnicode(static_cast<unsigned char>(b)), arabic_form(fold[0])) << "byte " << b;
    }
    EXPECT_EQ(folded, 31 + 5 + 3 - 1);  // 0xA1-0xBF, 0xDB-0xDF and 0xFB-0xFD but the comma
}

TEST(TextCodec, EveryPresentationFormGivesALetterOfItsOwnBlock) {
    // Each form in U+FE80..U+FEF4 is a letter; the last of them, yeh, ends
    // the block exactly where the ligatures begin.
    for (uint32_t c = 0xFE80; c <= 0xFEF4; ++c) {
        unsigned char b = UnicodeToIso8859_6(c);
        EXPECT_TRUE((b >= 0xC1 && b <= 0xDA) || (b >= 0xE1 && b <= 0xEA)) << std::hex << c;
    }
    EXPECT_EQ(UnicodeToIso8859_6(0xFEF1), 0xEA);
    EXPECT_EQ(UnicodeToIso8859_6(0xFEF5), 0);  // a ligature: two bytes
    EXPECT_EQ(UnicodeToIso8859_6(0xFDF2), 0);
    EXPECT_EQ(UnicodeToIso8859_6(0xFB50), 0);  // alef wasla: not held
}

// ---- Brackets as a bidirectional display shows them ----

// What a display shows of one line: at each visual place the character
// shown there (UTF-8), a bracket as the glyph drawn.  Spaces and other
// characters alike look alike wherever they come from.
using Picture = std::vector<std::string>;

std::string Shown(const Picture &p) {
    std::string out;
    for (const std::string &c : p) out += c == "\u00a0" ? "_" : c;
    return out;
}

bool IsBracketGlyph(unsigned c) { return c != 0 && c < 0x80 && std::strchr("()<>[]{}", static_cast<int>(c)); }

// The layer's picture of the bytes as a line in base direction `dir`, as
// the widgets draw it (the default settings: shaping, Arabic-Indic digits):
// each place shows the character of the byte the layer put there, or the
// bracket glyph it drew.
Picture LayerPicture(const std::string &bytes, int dir) {
    ArabCntx c;
    EXPECT_EQ(AraCntxEnsure(&c), 0);
    AraCntxSetDirection(&c, dir);
    const int n = static_cast<int>(bytes.size());
    Picture p(n, "?");
    std::vector<char> visual(n + 1);
    for (int i = 0; i < n; ++i) {
        int v = -1;
        EXPECT_EQ(AraCntxLogicalToVisualPos(&c, visual.data(), bytes.c_str(), i, &v), 0);
        if (v >= 0 && v < n) p[v] = zvtest::MeaningOf(static_cast<unsigned char>(bytes[i]));
    }
    for (int v = 0; v < n; ++v) {
        const unsigned char glyph = static_cast<unsigned char>(visual[v]);
        if (IsBracketGlyph(glyph)) p[v] = std::string(1, static_cast<char>(glyph));
    }
    return p;
}

#ifdef ZV_HAVE_FRIBIDI
// GNU FriBidi's picture of a UTF-8 line in base direction `dir`, its
// brackets mirrored where it lays them out right to left.
Picture FribidiPicture(const std::string &utf8, int dir) {
    std::vector<FriBidiChar> logical(utf8.size() + 1);
    const FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, utf8.data(),
                                                         static_cast<FriBidiStrIndex>(utf8.size()), logical.data());
    std::vector<FriBidiChar> visual(n + 1);
    std::vector<FriBidiStrIndex> from(n + 1);
    FriBidiParType base = dir == ARA_DIR_RTL ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    EXPECT_NE(fribidi_log2vis(logical.data(), n, &base, visual.data(), nullptr, from.data(), nullptr), 0);
    Picture p;
    for (FriBidiStrIndex v = 0; v < n; ++v)
        p.push_back(IsBracketGlyph(visual[v]) ? std::string(1, static_cast<char>(visual[v]))
                                              : zvtest::Utf8Of(logical[from[v]]));
    return p;
}
#endif

class BracketPictures : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef ZV_HAVE_FRIBIDI
        GTEST_SKIP() << "GNU FriBidi is not installed";
#endif
    }
    static std::string Dir(int dir) { return dir == ARA_DIR_RTL ? "right to left" : "left to right"; }
};

// The bytes of the Arabic keyboard's "(" and ")" keys, in both layouts,
// leave as U+0028 and U+0029.
TEST(TextCodec, TheBracketKeysTypeTheBracketsTheyLeaveAs) {
    for (const unsigned char *imap : {ara_imap_mswin, ara_imap_asmo}) {
        EXPECT_EQ(Iso8859_6ToUnicode(imap['(' - 0x20]), static_cast<uint32_t>('('));
        EXPECT_EQ(Iso8859_6ToUnicode(imap[')' - 0x20]), static_cast<uint32_t>(')'));
    }
}

// Out: a document of each bracket pair, exported as UTF-8, laid out by
// FriBidi in either base direction, shows what the layer draws of its
// bytes: each character at its place, each bracket with the same glyph.
// Unicode pairs round, square and curly brackets but not angle ones: an
// angle bracket that ends a left-to-right line takes that line's direction
// in every Unicode display, whatever stands before it, so it is left out
// there.
TEST_F(BracketPictures, BracketCopiesLeaveShowingWhatTheLayerDraws) {
#ifdef ZV_HAVE_FRIBIDI
    const std::string word = "\xe3\xca\xc7\xc8";  // "book"
    const char pairs[][2] = {{'\xa8', '\xa9'}, {'\xbc', '\xbe'}, {'\xdb', '\xdd'}, {'\xfb', '\xfd'}};
    for (const auto &pair : pairs) {
        const std::string open(1, pair[0]), close(1, pair[1]);
        const std::string documents[] = {
            word + "\xa0" + open + "\xb1" + close,  // the Arabic keyboard's "book (1)"
            word + "\xa0" + open + "\xb1\xb2" + close + "\xa0" + word,
            word + "\xa0" + open + word + close + "\xa0" + word,
            word + "\xa0" + open + open + "\xb3" + close + "\xa0" + word + close,
        };
        for (const std::string &doc : documents) {
            const std::string utf8 = Iso8859_6ToUtf8(doc.data(), doc.size());
            for (int dir : {ARA_DIR_RTL, ARA_DIR_LTR}) {
                if (dir == ARA_DIR_LTR && pair[0] == '\xbc' && doc.back() == close[0]) continue;
                EXPECT_EQ(Shown(FribidiPicture(utf8, dir)), Shown(LayerPicture(doc, dir))) << Dir(dir) << ": " << utf8;
            }
        }
    }
#endif
}

// In: a Unicode program's text, each line laid out by FriBidi in the
// direction of its first letter, looks the same in the layer, laid out in
// that direction, once it has come in as UTF-8 or as compound text.
TEST_F(BracketPictures, BracketsComeInShowingWhatTheSenderShowed) {
#ifdef ZV_HAVE_FRIBIDI
    struct Line {
        const char *utf8;
        int dir;  // of its first letter
    };
    const Line lines[] = {
        {"\u0643\u062a\u0627\u0628\u00a0(\u0661)", ARA_DIR_RTL},
        {"\u0643\u062a\u0627\u0628 [\u0661] {\u0662} <\u0663>", ARA_DIR_RTL},
        {"\u0643\u062a\u0627\u0628 (abc) \u0643\u062a\u0627\u0628", ARA_DIR_RTL},
        {"\u0643\u062a\u0627\u0628 f(x) \u0643\u062a\u0627\u0628", ARA_DIR_RTL},
        {"\u0643\u062a\u0627\u0628 ((\u0661) [\u0628])", ARA_DIR_RTL},
        {"\u0643\u062a\u0627\u0628 ) \u0628 (", ARA_DIR_RTL},
        {"see (\u0643\u062a\u0627\u0628) now", ARA_DIR_LTR},
        {"f(x) [a] {b} <c>", ARA_DIR_LTR},
    };
    for (const Line &l : lines) {
        const std::string utf8 = l.utf8;
        const std::string bytes = ReceivedText(TextKind::kUtf8, utf8.data(), utf8.size());
        EXPECT_EQ(Shown(LayerPicture(bytes, l.dir)), Shown(FribidiPicture(utf8, l.dir))) << utf8;
        const std::string compound = Iso8859_6ToCompoundText(bytes.data(), bytes.size());
        EXPECT_EQ(ReceivedText(TextKind::kCompound, compound.data(), compound.size()), bytes) << utf8;
    }
#endif
}

// Lines drawn at random from letters, digits, separators and the brackets
// of both kinds: each bracket that comes in takes its copy exactly where
// FriBidi lays it out right to left (the line's direction by its first
// letter).  No marks: where one follows a bracket this FriBidi (1.0.8)
// departs from the algorithm (the table above has them).  No extended
// Arabic-Indic digits either: Unicode counts them as European digits, but
// they arrive as the codeset's Arabic-Indic ones.
TEST_F(BracketPictures, EachBracketTakesItsCopyWhereFribidiRunsItRightToLeft) {
#ifdef ZV_HAVE_FRIBIDI
    const char *const alphabet[] = {"a", "Z", "\u0628", "\u0643", "1", "\u0661", " ", "\u00a0", "\t", ",", ".",
                                    "%", "+", "\u060c", "\u066a", "(", ")", "[", "]", "{", "}", "<", ">"};
    const size_t letters = sizeof alphabet / sizeof alphabet[0];
    unsigned long seed = 40;
    auto next = [&seed](size_t n) {
        seed = seed * 6364136223846793005ul + 1442695040888963407ul;
        return static_cast<size_t>((seed >> 33) % n);
    };
    int copies = 0, ascii = 0;
    for (int line = 0; line < 3000; ++line) {
        std::string utf8;
        const size_t length = 1 + next(14);
        for (size_t k = 0; k < length; ++k) utf8 += alphabet[next(letters)];
        const std::string bytes = ReceivedText(TextKind::kUtf8, utf8.data(), utf8.size());
        std::vector<FriBidiChar> logical(utf8.size() + 1);
        const FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, utf8.data(),
                                                             static_cast<FriBidiStrIndex>(utf8.size()), logical.data());
        ASSERT_EQ(static_cast<size_t>(n), bytes.size()) << utf8;
        std::vector<FriBidiLevel> levels(n + 1);
        FriBidiParType base = FRIBIDI_PAR_ON;
        ASSERT_NE(fribidi_log2vis(logical.data(), n, &base, nullptr, nullptr, nullptr, levels.data()), 0);
        for (FriBidiStrIndex i = 0; i < n; ++i) {
            if (!IsBracketGlyph(logical[i])) continue;
            const bool rtl = (levels[i] & 1) != 0;
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            EXPECT_EQ(b, rtl ? logical[i] | 0x80 : logical[i]) << utf8 << " at " << i;
            (rtl ? copies : ascii) += 1;
        }
    }
    EXPECT_GT(copies, 1000);
    EXPECT_GT(ascii, 1000);
#endif
}

// A document of ours that went through another program comes back with
// its bytes, bracket copies included, and again as they left.
TEST(TextCodec, ADocumentComesBackThroughUnicodeAsItLeft) {
    const std::string docs[] = {
        "\xe3\xca\xc7\xc8\xa0\xa8\xb1\xa9",
        "\xe3\xca\xc7\xc8 \xbc\xb1\xbe \xdb\xb2\xdd \xfb\xb3\xfd\n(x) [y] f{z}\n\xc8 a(b) \xa8\xc8\xa9",
    };
    for (const std::string &doc : docs) {
        const std::string utf8 = Iso8859_6ToUtf8(doc.data(), doc.size());
        EXPECT_EQ(ReceivedText(TextKind::kUtf8, utf8.data(), utf8.size()), doc);
        const std::string ct = Iso8859_6ToCompoundText(doc.data(), doc.size());
        EXPECT_EQ(ReceivedText(TextKind::kCompound, ct.data(), ct.size()), doc);
    }
}

}  // namespace
