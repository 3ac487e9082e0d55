// The widgets' text conversions for other programs, without X: ISO 8859-6
// to and from UTF-8 and compound text.  The C library's own ISO-8859-6
// converter judges every byte; one table holds the rest (presentation
// forms, ligatures, characters ISO 8859-6 has not, malformed input).
// Every input is copied into a buffer of its exact length, so that a read
// past the end shows under the sanitizers.
#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <string>

#include "textcodec.h"

using namespace zvcommon;

namespace {

enum class Way { kToUtf8, kFromUtf8, kToCompound, kFromCompound, kReceivedUtf8, kReceivedString };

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
    case Way::kReceivedString: return ReceivedText(TextKind::kString, p, in.size());
    }
    return "";
}

std::string S(const char *bytes, size_t n) { return std::string(bytes, n); }

const Case kCases[] = {
    // A word both ways.
    {"salam to UTF-8", Way::kToUtf8, "\xc7\xe4\xd3\xe4\xc7\xe5", "السلام"},
    {"salam from UTF-8", Way::kFromUtf8, "السلام", "\xc7\xe4\xd3\xe4\xc7\xe5"},
    {"mixed line", Way::kFromUtf8, "abc السلام 12\n", "abc \xc7\xe4\xd3\xe4\xc7\xe5 12\n"},
    // Presentation forms give their letters, whatever the form.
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
    // Vowel-mark forms: the mark, after a tatweel for the medial ones.
    {"fathatan isolated", Way::kFromUtf8, "\ufe70", "\xeb"},
    {"fathatan on tatweel", Way::kFromUtf8, "\ufe71", "\xe0\xeb"},
    {"sukun forms", Way::kFromUtf8, "\ufe7e\ufe7f", "\xf2\xe0\xf2"},
    {"unassigned mark codes", Way::kFromUtf8, "\ufe73\ufe75", "??"},
    // Digits.
    {"Arabic-Indic digits", Way::kFromUtf8, "٠١٢٣٤٥٦٧٨٩", "0123456789"},
    {"Eastern Arabic-Indic digits", Way::kFromUtf8, "۰۵۹", "059"},
    {"Arabic punctuation", Way::kFromUtf8, "،؛؟", "\xac\xbb\xbf"},
    // Characters ISO 8859-6 has not: "?", the rest still arrives.
    {"Latin e acute", Way::kFromUtf8, "caf\u00e9!", "caf?!"},
    {"euro sign", Way::kFromUtf8, "\u20ac5", "?5"},
    {"Chinese", Way::kFromUtf8, "a\u4e2db", "a?b"},
    {"emoji", Way::kFromUtf8, "a\U0001F600b", "a?b"},
    {"Persian peh and forms A", Way::kFromUtf8, "\u067e\ufb50", "??"},
    {"byte-order mark dropped", Way::kFromUtf8, "\ufeffab", "ab"},
    // Bytes ISO 8859-6 leaves empty stand for Latin-1: a round trip.
    {"copyright sign", Way::kFromUtf8, "\u00a9", "\xa9"},
    {"no-break space, currency, soft hyphen", Way::kFromUtf8, "\u00a0\u00a4\u00ad", "\xa0\xa4\xad"},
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
    // Compound text out: ISO 8859-6 under its designation, once.
    {"ASCII unchanged", Way::kToCompound, "abc\n", "abc\n"},
    {"Arabic designated", Way::kToCompound, "\xc7\xe4", "\x1b-G\xc7\xe4"},
    {"designated once", Way::kToCompound, "a\xc7 b\xe4\nc\xe5", "a\x1b-G\xc7 b\xe4\nc\xe5"},
    {"shared bytes need none", Way::kToCompound, "\xa0\xa4\xad", "\xa0\xa4\xad"},
    {"empty bytes under Latin-1", Way::kToCompound, "\xc7\xa9\xc7", "\x1b-G\xc7\x1b-A\xa9\x1b-G\xc7"},
    // Compound text in, by its designations.
    {"Arabic half", Way::kFromCompound, "\x1b-G\xc7\xe4", "\xc7\xe4"},
    {"undesignated is Latin-1", Way::kFromCompound, "\xc7\xe9", "??"},
    {"Latin-1 half", Way::kFromCompound, "\x1b-A\xa0\xa9\xe9", "\xa0\xa9?"},
    {"back to Latin-1", Way::kFromCompound, "\x1b-G\xc7\x1b-A\xc7", "\xc7?"},
    {"Greek half", Way::kFromCompound, "\x1b-F\xc1x", "?x"},
    {"ASCII designated", Way::kFromCompound, "\x1b(Babc", "abc"},
    {"JIS X 0208 in G0", Way::kFromCompound, "\x1b$(B\x30\x21\x30\x22\x1b(Bx", "??x"},
    {"GB 2312 in G1", Way::kFromCompound, "\x1b$)A\xb0\xa1z", "?z"},
    {"direction sequences", Way::kFromCompound, "\x9b\x32]\x1b-G\xc7\x9b]", "\xc7"},
    {"other CSI byte kept", Way::kFromCompound, "a\x9b" "b", "a\x9b" "b"},
    {"extended segment", Way::kFromCompound, "\x1b%/1\x80\x85" "ab\x02" "cdZ", "?Z"},
    {"UTF-8 segment", Way::kFromCompound, "\x1b%G\xd8\xa7\xd9\x84\x1b%@A", "\xc7\xe4" "A"},
    {"UTF-8 segment unended", Way::kFromCompound, "\x1b%G\xd8\xa7", "\xc7"},
    {"escape cut short", Way::kFromCompound, "ab\x1b", "ab"},
    {"designation cut short", Way::kFromCompound, "ab\x1b-", "ab"},
    {"segment length cut short", Way::kFromCompound, "ab\x1b%/1\x80", "ab"},
    {"segment longer than the text", Way::kFromCompound, "\x1b%/1\x80\xff" "ab", "?"},
    {"two-byte set cut short", Way::kFromCompound, "\x1b$)A\xb0", "?"},
    {"94-set in G1 has no A0", Way::kFromCompound, "\x1b)I\xa0\xb1", "??"},
    // What a reply brings into a widget: no NULs, STRING as it is.
    {"UTF-8 reply without NULs", Way::kReceivedUtf8, S("\xd8\xa7\0b", 4), "\xc7" "b"},
    {"STRING reply byte for byte", Way::kReceivedString, S("\xc7\0\xe9", 3), "\xc7\xe9"},
};

TEST(TextCodec, TableOfCases) {
    for (const Case &c : kCases) EXPECT_EQ(Convert(c.way, c.in), c.out) << c.what;
}

// The C library's ISO-8859-6 converter gives each byte it knows; the
// others stand for Latin-1.  Every byte comes back from UTF-8 and from
// compound text unchanged, alone and all together (but ESC).
TEST(TextCodec, EveryByteOfIso8859_6) {
    iconv_t cd = iconv_open("UTF-8", "ISO-8859-6");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string all;
    int known = 0;
    for (int b = 0; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8];
        char *ip = in, *op = out;
        size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string expected;
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) {
            expected.assign(out, static_cast<size_t>(op - out));
            ++known;
        } else {
            expected = b < 0x80 ? std::string(1, static_cast<char>(b))
                                : std::string{static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
        }
        std::string byte(1, static_cast<char>(b));
        std::string utf8 = Convert(Way::kToUtf8, byte);
        EXPECT_EQ(utf8, expected) << "byte " << b;
        EXPECT_EQ(Convert(Way::kFromUtf8, utf8), byte) << "byte " << b;
        // ESC starts the sequences of compound text: a text's own ESC
        // cannot travel in it (UTF8_STRING carries it).
        if (b == 0x1B) continue;
        EXPECT_EQ(Convert(Way::kFromCompound, Convert(Way::kToCompound, byte)), byte) << "byte " << b;
        all += byte;
    }
    iconv_close(cd);
    EXPECT_EQ(known, 128 + 32 + 51);  // ASCII, the C1 controls and 51 codes of the upper half
    EXPECT_EQ(Convert(Way::kFromUtf8, Convert(Way::kToUtf8, all)), all);
    EXPECT_EQ(Convert(Way::kFromCompound, Convert(Way::kToCompound, all)), all);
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
}

}  // namespace
