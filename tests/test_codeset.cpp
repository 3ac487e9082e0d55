// The codeset maps byte by byte against their pair lists, decoding on
// opening, re-decoding on a switch of the input codeset, and the automatic
// guess.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "ara_notation.h"
#include "codeset.h"

// Owned by the editor's undo state in the program; the tests own it here.
int current_codeset = CODESET_ISO8859_6;

namespace {

using ara_test::Ar;

// "A1>AC D8>D7 ...": the bytes a map changes; every other byte keeps its value.
std::map<int, int> Pairs(const char *list)
{
    std::map<int, int> m;
    std::istringstream in(list);
    std::string pair;
    while (in >> pair) {
        unsigned from = 0, to = 0;
        if (std::sscanf(pair.c_str(), "%x>%x", &from, &to) == 2) m[static_cast<int>(from)] = static_cast<int>(to);
    }
    return m;
}

const char kCp1256ToIso[] =
    "A1>AC D8>D7 D9>D8 DA>D9 DB>DA DC>E0 DD>E1 DE>E2 DF>E3 E1>E4 E3>E5 E4>E6 E5>E7 E6>E8 EC>E9 ED>EA "
    "F0>EB F1>EC F2>ED F3>EE F5>EF F6>F0 F8>F1 FA>F2";
const char kIsoToCp1256[] =
    "A1>21 A2>22 A3>23 A4>24 A5>25 A6>26 A7>27 A8>29 A9>28 AA>2A AB>2B AC>A1 AD>2D AE>2E AF>2F B0>30 "
    "B1>31 B2>32 B3>33 B4>34 B5>35 B6>36 B7>37 B8>38 B9>39 BA>3A BB>BA BC>3E BD>3D BE>3C C0>40 D7>D8 "
    "D8>D9 D9>DA DA>DB DB>5D DC>5C DD>5B DE>5E DF>5F E0>DC E1>DD E2>DE E3>DF E4>E1 E5>E3 E6>E4 E7>E5 "
    "E8>E6 E9>EC EA>ED EB>F0 EC>F1 ED>F2 EE>F3 EF>F5 F0>F6 F1>F8 F2>FA FB>7D FC>7C FD>7B FE>7E";
const char kIsiriToIso[] =
    "A1>A0 A3>21 A5>25 A6>2E A7>27 A8>28 A9>29 AA>2A AB>2B AD>2D AE>2E AF>2F B0>30 B1>31 B2>32 B3>33 "
    "B4>34 B5>35 B6>36 B7>37 B8>38 B9>39 BA>3A BC>3E BD>3D BE>3C C0>C2 C1>C7 C2>C1 C3>C8 C4>C8 C5>CA "
    "C6>CB C7>CC C8>CC C9>CD CA>CE CB>CF CC>D0 CD>D1 CE>D2 CF>D2 D0>D3 D1>D4 D2>D5 D3>D6 D4>D7 D5>D8 "
    "D6>D9 D7>DA D8>E1 D9>E2 DA>E3 DB>E3 DC>E4 DD>E5 DE>E6 DF>E8 E0>E7 E1>EA E2>5B E3>5D E4>7B E5>7D "
    "E6>28 E7>29 E8>2A E9>E0 EA>7C EB>5C F0>EE F1>F0 F2>EF F3>EB F4>ED F5>EC F6>F1 F7>F2 F8>C3 F9>C4 "
    "FA>C5 FB>C6 FC>C9 FD>E3 FE>EA";
const char kIsoToIsiri[] =
    "A1>A3 A2>22 A3>23 A4>24 A6>26 AE>2E C0>40 C1>C2 C2>C0 C3>F8 C4>F9 C5>FA C6>FB C7>C1 C8>C3 C9>FC "
    "CA>C5 CB>C6 CC>C7 CD>C9 CE>CA CF>CB D0>CC D1>CD D2>CE D3>D0 D4>D1 D5>D2 D6>D3 D7>D4 D8>D5 D9>D6 "
    "DA>D7 DB>E3 DC>EB DD>E2 DE>5E DF>5F E0>E9 E1>D8 E2>D9 E3>FD E4>DC E5>DD E6>DE E7>E0 E8>DF E9>E1 "
    "EA>FE EB>F3 EC>F5 ED>F4 EE>F0 EF>F2 F0>F1 F1>F6 F2>F7 FB>55 FC>5A FD>54 FE>7E";

struct MapCase {
    const char *name;
    void (*convert)(char *);
    const char *pairs;
    size_t changed;
};

const MapCase kMaps[] = {
    {"cp1256_to_iso8859_6", cp1256_to_iso8859_6, kCp1256ToIso, 24},
    {"iso8859_6_to_cp1256", iso8859_6_to_cp1256, kIsoToCp1256, 63},
    {"isiri3342_to_iso8859_6", isiri3342_to_iso8859_6, kIsiriToIso, 85},
    {"iso8859_6_to_isiri3342", iso8859_6_to_isiri3342, kIsoToIsiri, 61},
};

// Every byte from 0x01 to 0xFF in order.
std::string AllBytes()
{
    std::string s;
    for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

std::string Converted(void (*convert)(char *), std::string s)
{
    convert(&s[0]);
    return s;
}

std::string Redecoded(std::string s, int from, int to)
{
    redecode(&s[0], from, to);
    return s;
}

}  // namespace

TEST(CodesetMaps, EveryByteAsListed)
{
    for (const MapCase &m : kMaps) {
        SCOPED_TRACE(m.name);
        const std::map<int, int> pairs = Pairs(m.pairs);
        ASSERT_EQ(pairs.size(), m.changed);
        // One byte at a time, so that a byte mapped to the wrong place
        // cannot hide behind its neighbours.
        size_t changed = 0;
        for (int c = 1; c < 256; ++c) {
            const auto it = pairs.find(c);
            const int want = it == pairs.end() ? c : it->second;
            const std::string got = Converted(m.convert, std::string(1, static_cast<char>(c)));
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(static_cast<unsigned char>(got[0]), want) << std::hex << "byte 0x" << c;
            if (c < 0xA0) {
                EXPECT_EQ(static_cast<unsigned char>(got[0]), c);
            }
            if (static_cast<unsigned char>(got[0]) != c) ++changed;
        }
        EXPECT_EQ(changed, m.changed);
        // The whole range at once gives the same bytes, and stops at the NUL.
        std::string all = AllBytes() + std::string(1, '\0') + "\xC7\xE1";
        m.convert(&all[0]);
        for (int c = 1; c < 256; ++c)
            EXPECT_EQ(all[static_cast<size_t>(c - 1)], Converted(m.convert, std::string(1, static_cast<char>(c)))[0]);
        EXPECT_EQ(all.substr(256), "\xC7\xE1");
        m.convert(nullptr);
    }
}

TEST(CodesetMaps, NamesAndLabels)
{
    EXPECT_STREQ(codeset_names[CODESET_AUTO], "Automatic detection");
    EXPECT_STREQ(codeset_names[CODESET_ISO8859_6], "ISO 8859-6");
    EXPECT_STREQ(codeset_names[CODESET_CP1256], "MS CP-1256");
    EXPECT_STREQ(codeset_names[CODESET_ISIRI3342], "ISIRI 3342");
    EXPECT_EQ(codeset_label_text(CODESET_CP1256), "WARNING: You have select the input codeset MS CP-1256.");
    EXPECT_EQ(codeset_label2_text(),
              "Any new \"file/open\" operation will apply this codeset\nfilter conversion. Saving are forced in "
              "codeset ISO 8859-6.\n\nThe current document has been dynamically converted:\nDo you want to keep "
              "this codeset settings ?");
}

TEST(CodesetDecode, OnOpening)
{
    // CP-1256: alef (C7) is the same in both, lam (E1) moves to E4.
    std::string cp = "ab \xC7\xE1\xDC 12\n";
    decode_input(&cp[0], CODESET_CP1256);
    EXPECT_EQ(cp, "ab \xC7\xE4\xE0 12\n");
    // ISIRI: its brackets sit at E2/E3; C3 and C4 both fold onto beh.
    std::string isiri = "\xE2\xC3\xC4\xE3";
    decode_input(&isiri[0], CODESET_ISIRI3342);
    EXPECT_EQ(isiri, "[" + Ar("BB") + "]");
    // The internal form and unknown codesets are left alone.
    const std::string all = AllBytes();
    for (int codeset : {int{CODESET_AUTO}, int{CODESET_ISO8859_6}, 4, -1}) {
        std::string s = all;
        decode_input(&s[0], codeset);
        EXPECT_EQ(s, all) << codeset;
    }
}

TEST(CodesetDecode, SwitchingUndoesTheOldMapThenAppliesTheNew)
{
    const std::string all = AllBytes();
    struct Step {
        int from, to;
        std::vector<void (*)(char *)> maps;
    };
    const Step steps[] = {
        {CODESET_CP1256, CODESET_ISO8859_6, {iso8859_6_to_cp1256}},
        {CODESET_ISIRI3342, CODESET_ISO8859_6, {iso8859_6_to_isiri3342}},
        {CODESET_ISO8859_6, CODESET_CP1256, {cp1256_to_iso8859_6}},
        {CODESET_ISIRI3342, CODESET_CP1256, {iso8859_6_to_isiri3342, cp1256_to_iso8859_6}},
        {CODESET_ISO8859_6, CODESET_ISIRI3342, {isiri3342_to_iso8859_6}},
        {CODESET_CP1256, CODESET_ISIRI3342, {iso8859_6_to_cp1256, isiri3342_to_iso8859_6}},
        {CODESET_CP1256, CODESET_CP1256, {}},
        {CODESET_AUTO, CODESET_CP1256, {}},
        {CODESET_CP1256, CODESET_AUTO, {}},
    };
    for (const Step &s : steps) {
        std::string want = all;
        for (auto map : s.maps) map(&want[0]);
        EXPECT_EQ(Redecoded(all, s.from, s.to), want) << s.from << " -> " << s.to;
        // Given a length, exactly that many bytes, NUL or not after them.
        std::string twice = all + all;
        redecode(&twice[0], all.size(), s.from, s.to);
        EXPECT_EQ(twice, want + all) << s.from << " -> " << s.to;
    }
}

TEST(CodesetDecode, RoundTripThroughCp1256)
{
    // ISO -> CP-1256 -> ISO: bytes the input map produced get their first
    // value back; other bytes the reverse map lists change; ASCII never.
    std::string s = "x\xE1\xA1\xA2\xFB\xFC\xFD";
    s = Redecoded(s, CODESET_ISO8859_6, CODESET_CP1256);
    EXPECT_EQ(s, "x\xE4\xAC\xA2\xFB\xFC\xFD");
    s = Redecoded(s, CODESET_CP1256, CODESET_ISO8859_6);
    EXPECT_EQ(s, "x\xE1\xA1\x22}|{");
    // Back to ISIRI, the internal FB..FD become U, Z and T.
    EXPECT_EQ(Redecoded("\xFB\xFC\xFD", CODESET_ISIRI3342, CODESET_ISO8859_6), "UZT");
}

TEST(CodesetDetect, FirstDecidingByte)
{
    struct Case {
        const char *text;
        int result;
        int codeset;  // after, starting from automatic
    };
    const Case cases[] = {
        {"plain ASCII \x7F\x9F", 0, CODESET_AUTO},
        {"\xC7\xC8 \xE7", 1, CODESET_ISO8859_6},     // heh only in ISO 8859-6
        {"\xC7 \xDC\xE7", 1, CODESET_CP1256},        // DC decides first
        {"\xEE", 1, CODESET_ISO8859_6},
        {"\xDF\xEE", 1, CODESET_CP1256},
        {"\xC1\xD8\xE1\xEC\xF0", 0, CODESET_AUTO},   // undecided letters
        {"", 0, CODESET_AUTO},
    };
    for (const Case &c : cases) {
        current_codeset = CODESET_AUTO;
        EXPECT_EQ(detect_codeset(c.text), c.result) << ara_test::Hex(c.text);
        EXPECT_EQ(current_codeset, c.codeset) << ara_test::Hex(c.text);
    }
    current_codeset = CODESET_ISIRI3342;
    EXPECT_EQ(detect_codeset(nullptr), 0);
    EXPECT_EQ(current_codeset, CODESET_ISIRI3342);

    // Automatic: guessed CP-1256, then decoded.
    current_codeset = CODESET_AUTO;
    std::string s = "\xDC\xE1";
    detect_and_convert(&s[0]);
    EXPECT_EQ(current_codeset, CODESET_CP1256);
    EXPECT_EQ(s, "\xE0\xE4");
    // Already chosen: no guess.
    current_codeset = CODESET_ISIRI3342;
    s = "\xDC\xE2";
    detect_and_convert(&s[0]);
    EXPECT_EQ(current_codeset, CODESET_ISIRI3342);
    EXPECT_EQ(s, "\xE4[");
    current_codeset = CODESET_ISO8859_6;
}
