// Typed-character translation: keyboard layouts, lam-alef expansion, harakat
// and data-processing folding, the one-character translation with the toggle.
#include <gtest/gtest.h>

#include "ara.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

// ISO 8859-6 characters used below, by name.
constexpr char NBSP = '\xA0';
constexpr char ALEF_MADDA = '\xC2';
constexpr char ALEF_HAMZA_ABOVE = '\xC3';
constexpr char ALEF_HAMZA_BELOW = '\xC5';
constexpr char ALEF = '\xC7';
constexpr char BEH = '\xC8';
constexpr char ZAIN = '\xD2';
constexpr char LAM = '\xE4';
constexpr char FATHA = '\xEE';
constexpr char INDIC_ONE = '\xB1';
constexpr char ARABIC_COMMA = '\xAC';

// The developer's AR_ settings must not leak into the tests: drop them all
// before the first layer call initialises the context.
struct ClearArabicEnvironment {
    ClearArabicEnvironment()
    {
        std::vector<std::string> names;
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "AR_", 3) == 0) names.emplace_back(*e, std::strcspn(*e, "="));
        for (const std::string &n : names) unsetenv(n.c_str());
    }
} clear_arabic_environment;

enum Layout { MSWIN, ASMO };

struct Settings {
    Layout layout;
    bool tashkil;
    bool data_proc;
};

void Apply(const Settings &s)
{
    AraGetState();  // initialise before touching the context's fields
    ara_cntx.imap = s.layout == MSWIN ? ara_imap_mswin : ara_imap_asmo;
    if (s.tashkil) AraTashkilOn(); else AraTashkilOff();
    if (s.data_proc) AraDataProcOn(); else AraDataProcOff();
}

// What one key gives with the Arabic keyboard: map, then post-process.
std::string Typed(int code) { return AraExpandChar(AraMapKbdChar(code)); }

class KbdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Apply({MSWIN, true, false});
        AraSetKbdLang(ARA_KBD_LATIN);
    }
    void TearDown() override { Apply({MSWIN, true, false}); }
};

struct Case {
    Settings settings;
    int key;
    std::string expected;
};

const Settings kMswin{MSWIN, true, false};
const Settings kMswinNoTashkil{MSWIN, false, false};
const Settings kMswinData{MSWIN, true, true};
const Settings kAsmo{ASMO, true, false};
const Settings kAsmoData{ASMO, true, true};

TEST_F(KbdTest, KeysGiveTheLayoutsCharacters)
{
    const Case cases[] = {
        // mswin letters and the lam-alef keys
        {kMswin, 'h', {ALEF}},
        {kMswin, 'f', {BEH}},
        {kMswin, 'b', {LAM, ALEF}},
        {kMswin, 'B', {LAM, ALEF_MADDA}},
        {kMswin, 'G', {LAM, ALEF_HAMZA_ABOVE}},
        {kMswin, 'T', {LAM, ALEF_HAMZA_BELOW}},
        // keys without a character
        {kMswin, 'U', ""},
        {kMswin, 0x7F, ""},
        // harakat only with tashkil
        {kMswin, 'Q', {FATHA}},
        {kMswinNoTashkil, 'Q', ""},
        {kMswinNoTashkil, 'h', {ALEF}},
        // Arabic digits and punctuation, folded only for data processing
        {kMswin, '1', {INDIC_ONE}},
        {kMswin, '<', {ARABIC_COMMA}},
        {kMswinData, '1', "1"},
        {kMswinData, '<', "."},
        {kMswinData, '(', ")"},
        {kMswinData, 'C', "}"},
        {kMswinData, 'h', {ALEF}},
        {kMswinData, 'b', {LAM, ALEF}},
        // the space bar gives the no-break space, also for data processing
        {kMswin, ' ', {NBSP}},
        {kMswinData, ' ', {NBSP}},
        {kAsmo, ' ', {NBSP}},
        {kAsmoData, ' ', {NBSP}},
        // control codes pass
        {kMswin, '\t', "\t"},
        {kAsmo, '\r', "\r"},
        // the 0x80 rows differ between the layouts
        {kMswin, 0x85, "\x07"},
        {kAsmo, 0x85, ""},
        // asmo: no lam-alef keys
        {kAsmo, 'h', {ALEF}},
        {kAsmo, 'b', {ZAIN}},
        {kAsmo, 'B', ""},
        {kAsmo, '"', {ALEF_MADDA}},
        {kAsmo, '`', "`"},
        {kAsmo, 0x7F, "\x7F"},
        {kAsmoData, '1', "1"},
        {kAsmoData, '.', "."},
        // the code's low byte is what counts
        {kMswin, 0x100 + 'h', {ALEF}},
    };
    for (const Case &c : cases) {
        Apply(c.settings);
        EXPECT_EQ(Typed(c.key), c.expected)
            << "key 0x" << std::hex << c.key << " layout " << c.settings.layout
            << " tashkil " << c.settings.tashkil << " data " << c.settings.data_proc;
    }
}

TEST_F(KbdTest, CodesBelowSpacePassTheMap)
{
    for (const Settings &s : {kMswin, kAsmo})
        for (int c = 0; c < 0x20; ++c) {
            Apply(s);
            EXPECT_EQ(AraMapKbdChar(c), c) << c;
        }
}

TEST_F(KbdTest, UpperHalfIsUnchangedByBothMaps)
{
    for (const Settings &s : {kMswin, kAsmo}) {
        Apply(s);
        for (int c = 0xA0; c <= 0xFF; ++c) EXPECT_EQ(AraMapKbdChar(c), c) << c;
    }
}

TEST_F(KbdTest, TablesHaveOneEntryPerTypedCodeFromSpace)
{
    EXPECT_EQ(sizeof ara_imap_mswin, 224u);
    EXPECT_EQ(sizeof ara_imap_asmo, 224u);
    EXPECT_EQ(ara_imap_mswin[0x20 - 0x20], 0xA0);
    EXPECT_EQ(ara_imap_mswin[0x7E - 0x20], 0xF1);
    EXPECT_EQ(ara_imap_asmo[0x7E - 0x20], 0xFE);
    EXPECT_EQ(ara_imap_asmo[0x60 - 0x20], 0x60);
    for (int c = 0x80; c < 0xA0; ++c) {
        EXPECT_EQ(ara_imap_mswin[c - 0x20], 0x07) << c;
        EXPECT_EQ(ara_imap_asmo[c - 0x20], 0x00) << c;
    }
    // Only mswin has the lam-alef keys b, B, G and T.
    std::string mswin_lam_alef, asmo_lam_alef;
    for (int c = 0x20; c < 0x80; ++c) {
        if (ara_imap_mswin[c - 0x20] >= 0xF3 && ara_imap_mswin[c - 0x20] <= 0xF6)
            mswin_lam_alef += static_cast<char>(c);
        if (ara_imap_asmo[c - 0x20] >= 0xF3 && ara_imap_asmo[c - 0x20] <= 0xF6)
            asmo_lam_alef += static_cast<char>(c);
    }
    EXPECT_EQ(mswin_lam_alef, "BGTb");
    EXPECT_EQ(asmo_lam_alef, "");
}

TEST_F(KbdTest, ExpansionIsOverwrittenByTheNextCall)
{
    const char *first = AraExpandChar(0xF6);
    EXPECT_EQ(std::string(first), (std::string{LAM, ALEF}));
    const char *second = AraExpandChar(0xC8);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(second), std::string{BEH});
}

TEST_F(KbdTest, TranslateCharTogglesOnTheToggleCharacter)
{
    ASSERT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(AraTranslateChar('h'), 'h');  // Latin: unchanged
    EXPECT_EQ(AraTranslateChar(ARA_TOGGLE_CHAR), ARA_TOGGLE_CHAR);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    EXPECT_EQ(AraTranslateChar('h'), 0xC7);
    EXPECT_EQ(AraTranslateChar('b'), 0xF6);  // no lam-alef expansion here
    EXPECT_EQ(AraTranslateChar('\t'), '\t');
    EXPECT_EQ(AraTranslateChar('Q'), 0xEE);
    AraTashkilOff();
    EXPECT_EQ(AraTranslateChar('Q'), 0);
    AraDataProcOn();
    EXPECT_EQ(AraTranslateChar('1'), '1');
    EXPECT_EQ(AraTranslateChar('('), ')');
    EXPECT_EQ(AraTranslateChar(ARA_TOGGLE_CHAR), ARA_TOGGLE_CHAR);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(AraTranslateChar('1'), '1');
}

TEST_F(KbdTest, ContextFormsWorkOnTheirOwnContext)
{
    ArabCntx own;
    AraCntxCopy(&ara_cntx, &own);
    own.imap = ara_imap_asmo;
    own.kbd_flag = ARA_KBD_ARABIC;
    own.state = static_cast<unsigned char>(own.state | ARA_FLAG_DATA_PROC);
    EXPECT_EQ(AraCntxTranslateChar(&own, 'b'), 0xD2);
    EXPECT_EQ(AraCntxTranslateChar(&own, '1'), '1');
    EXPECT_EQ(std::string(AraCntxExpandChar(&own, 0xB1)), "1");
    // The global context is untouched.
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(std::string(AraExpandChar(0xB1)), std::string{INDIC_ONE});
}

}  // namespace
