// Font-name forcing and the XLFD field helpers.
#include <gtest/gtest.h>

#include "ara.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Forcing is a setting read from the environment by the lazy
// initialisation: set the variable, then make the next call re-read it.
void SetForcing(bool on)
{
    if (on)
        setenv("AR_FORCEFONTNAME", "on", 1);
    else
        unsetenv("AR_FORCEFONTNAME");
    ara_need_init = 1;
    ASSERT_EQ(AraGetForceFont(), on ? 1 : 0);
}

std::string Forced(const char *name)
{
    const char *r = AraForceFontName(name);
    return r ? r : "(none)";
}

const char kFixed13[] = "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1";

// A valid XLFD whose family is padded so that the whole name is `len`
// characters long and ends in "-<charset>".
std::string LongName(size_t len, const std::string &charset)
{
    std::string head = "-misc-";
    std::string tail = "-medium-r-normal--13-120-75-75-c-70-" + charset;
    return head + std::string(len - head.size() - tail.size(), 'f') + tail;
}

class FontNameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("AR_DEFAULTFONTNAME");
        SetForcing(false);
    }
};

TEST_F(FontNameTest, FieldsAreCountedByTheirOpeningDash)
{
    struct Case {
        const char *name;
        int k;
        const char *rest;
    } cases[] = {
        {kFixed13, 0, "misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1"},
        {kFixed13, 5, "-13-120-75-75-c-70-iso8859-1"}, // empty additional style
        {kFixed13, 6, "13-120-75-75-c-70-iso8859-1"},
        {kFixed13, 12, "iso8859-1"},
        {kFixed13, 13, "1"},
        {kFixed13, 14, ""},
        {"fixed", 0, ""},
        {"", 0, ""},
        {nullptr, 3, ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(AraXlfdField(c.name, c.k), c.rest) << (c.name ? c.name : "(none)") << " field " << c.k;
    EXPECT_STREQ(AraXlfdCharset(kFixed13), "iso8859-1");
    EXPECT_STREQ(AraXlfdCharset("-a-b-c"), "");
}

TEST_F(FontNameTest, ReplaceFieldKeepsEverythingAroundTheField)
{
    struct Case {
        const char *name;
        int k;
        const char *text;
        int result;
        const char *out;
    } cases[] = {
        {kFixed13, 1, "helvetica", 0, "-misc-helvetica-medium-r-normal--13-120-75-75-c-70-iso8859-1"},
        {kFixed13, 5, "sans", 0, "-misc-fixed-medium-r-normal-sans-13-120-75-75-c-70-iso8859-1"},
        {kFixed13, 13, "6", 0, "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-6"},
        {kFixed13, 12, "", 0, "-misc-fixed-medium-r-normal--13-120-75-75-c-70--1"},
        {"-a-b", 1, "x", 0, "-a-x"}, // an unclosed last field
        {"-a-b", 2, "x", 1, "-a-b"}, // too few dashes: a copy
        {"fixed", 0, "x", 1, "fixed"},
    };
    for (const Case &c : cases) {
        char out[257];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(AraXlfdReplaceField(c.name, c.k, c.text, out), c.result) << c.name << " field " << c.k;
        EXPECT_STREQ(out, c.out) << c.name << " field " << c.k;
    }

    char name[257];
    std::strcpy(name, kFixed13);
    EXPECT_EQ(AraXlfdSetField(name, 0, "tvk"), 0);
    EXPECT_STREQ(name, "-tvk-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1");
    EXPECT_EQ(AraXlfdSetField(name, 14, "x"), 1);
    EXPECT_STREQ(name, "-tvk-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1");
}

TEST_F(FontNameTest, ReplacementsNeverOutgrowTheNameBuffer)
{
    // 250 characters plus a 7-character registry replacing "x" would be 256:
    // fits; one more does not, and the buffers are left as refused.
    std::string fits = LongName(250, "x-1");
    std::string over = LongName(251, "x-1");
    char out[257];
    EXPECT_EQ(AraXlfdReplaceField(fits.c_str(), 12, "iso8859", out), 0);
    EXPECT_EQ(std::strlen(out), 256u);
    EXPECT_EQ(AraXlfdReplaceField(over.c_str(), 12, "iso8859", out), 1);
    EXPECT_EQ(out, over);

    // A name longer than the buffer cannot even be copied back.
    std::string huge = LongName(400, "iso8859-1");
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(AraXlfdReplaceField(huge.c_str(), 13, "6", out), 1);
    EXPECT_STREQ(out, "");

    char name[257];
    std::strcpy(name, over.c_str());
    EXPECT_EQ(AraXlfdSetField(name, 12, "iso8859"), 1);
    EXPECT_EQ(name, over);
}

TEST_F(FontNameTest, ForcingGivesTheArabicCharsetOrTheArabicFont)
{
    SetForcing(true);
    struct Case {
        std::string name;
        std::string forced;
    } cases[] = {
        {kFixed13, "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-6"},
        {"-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6", "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6"},
        {"-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x", "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6"},
        {"-*-*-*-*-*-*-*-*-*-*-*-*-*-*", "-*-*-*-*-*-*-*-*-*-*-*-*-iso8859-6"},
        {"fixed", "ara0915f8X"},
        {"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859", "ara0915f8X"}, // 13 dashes
        {"fixed,6x13", "ara0915f8X"},                                              // one name, no dashes
        {"", "ara0915f8X"},
        // Upper case is not the Arabic charset: it is rewritten.
        {"-misc-fixed-medium-r-normal--13-120-75-75-c-70-ISO8859-6", "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-6"},
        // Results that would not fit 256 characters fall back as well.
        {LongName(251, "x-1"), "ara0915f8X"},
        {LongName(400, "iso8859-1"), "ara0915f8X"},
        {LongName(256, "iso8859-1"), LongName(256, "iso8859-6")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Forced(c.name.c_str()), c.forced) << c.name;

    // An Arabic name is given back as it is, whatever its length.
    std::string arabic = LongName(400, "iso8859-6");
    EXPECT_EQ(AraForceFontName(arabic.c_str()), arabic.c_str());
    EXPECT_EQ(AraForceFontName(nullptr), nullptr);
}

TEST_F(FontNameTest, WithoutForcingEveryNamePassesUnchanged)
{
    SetForcing(false);
    for (const char *name : {kFixed13, "fixed", "fixed,6x13", "-a-b-c", ""})
        EXPECT_EQ(AraForceFontName(name), name) << name;
    EXPECT_EQ(AraForceFontName(nullptr), nullptr);
}

std::string Rewritten(const char *name, int size = 257)
{
    char buf[300];
    std::memset(buf, '#', sizeof buf);
    AraRewriteFontName(name, buf, size);
    return buf;
}

TEST_F(FontNameTest, FullerRewriteOfAnXlfdName)
{
    SetForcing(true);
    EXPECT_EQ(Rewritten("-Adobe-Courier-Bold-O-Normal--17-120-100-100-C-90-ISO8859-1"),
              "-tvk-*-bold-r-*-*-18-*-*-*-m-*-iso8859-6");
    // Only a bold oblique becomes upright; proportional spacing stays.
    EXPECT_EQ(Rewritten("-adobe-times-medium-o-normal--14-140-75-75-p-74-iso8859-1"),
              "-tvk-*-medium-o-*-*-14-*-*-*-p-*-iso8859-6");
    EXPECT_EQ(Rewritten("-misc-fixed-medium-r-normal--*-120-75-75-c-70-iso8859-1"),
              "-tvk-*-medium-r-*-*-*-*-*-*-m-*-iso8859-6");
    EXPECT_EQ(Rewritten("-misc-fixed-medium-r-normal---120-75-75-c-70-iso8859-1"),
              "-tvk-*-medium-r-*-*-0-*-*-*-m-*-iso8859-6");
    // Already Arabic (after lower-casing): only lower-cased.
    EXPECT_EQ(Rewritten("-TVK-Fixed-Medium-R-Normal--16-160-75-75-C-80-ISO8859-6"),
              "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6");
    // Not an XLFD name: nothing to set.
    EXPECT_EQ(Rewritten("6X13"), "6x13");
}

TEST_F(FontNameTest, FullerRewriteSnapsThePixelSize)
{
    SetForcing(true);
    const int table[][2] = {
        /* read  written */
        {8, 8},   {9, 8},   {10, 10}, {11, 10}, {12, 12}, {13, 12}, {14, 14}, {15, 14},
        {16, 14}, {17, 18}, {18, 18}, {19, 18}, {22, 18}, {23, 24}, {24, 24}, {31, 24},
        {32, 34}, {33, 34}, {34, 34}, {40, 40}, {0, 0},
    };
    for (const auto &row : table) {
        std::string name = "-misc-fixed-medium-r-normal--" + std::to_string(row[0]) + "-120-75-75-c-70-iso8859-1";
        std::string want = "-tvk-*-medium-r-*-*-" + std::to_string(row[1]) + "-*-*-*-m-*-iso8859-6";
        EXPECT_EQ(Rewritten(name.c_str()), want) << row[0];
    }
    // Only the leading digits count, read as a number of any length: a
    // size outside the table is written back whole.
    const char *fields[][2] = {
        {"13px", "12"},
        {"013", "12"},
        {"007", "7"},
        {"000", "0"},
        {"px", "0"},
        {"100", "100"},
        {"1234567890", "1234567890"},
        {"9999999999", "9999999999"},
        {"00001234567890123456789012345", "1234567890123456789012345"},
        {"4294967311pt", "4294967311"},
    };
    for (const auto &f : fields) {
        std::string name = std::string("-misc-fixed-medium-r-normal--") + f[0] + "-120-75-75-c-70-iso8859-1";
        std::string want = std::string("-tvk-*-medium-r-*-*-") + f[1] + "-*-*-*-m-*-iso8859-6";
        EXPECT_EQ(Rewritten(name.c_str()), want) << f[0];
    }
}

TEST_F(FontNameTest, FullerRewriteOfFixedUsesTheDefaultName)
{
    SetForcing(true);
    EXPECT_EQ(Rewritten("FIXED"), "ara0915_96");
    setenv("AR_DEFAULTFONTNAME", "-tvk-arabic-medium-r-normal--16-160-75-75-c-80-iso8859-6", 1);
    EXPECT_EQ(Rewritten("fixed"), "-tvk-arabic-medium-r-normal--16-160-75-75-c-80-iso8859-6");
    // A default that does not fit the caller's buffer is ignored, not cut.
    EXPECT_EQ(Rewritten("fixed", 20), "ara0915_96");
    setenv("AR_DEFAULTFONTNAME", std::string(300, 'a').c_str(), 1);
    EXPECT_EQ(Rewritten("fixed"), "ara0915_96");
}

TEST_F(FontNameTest, FullerRewriteIsBoundedByTheCallersBuffer)
{
    SetForcing(false);
    EXPECT_EQ(Rewritten("-Misc-Fixed-Medium-R-Normal--13-120-75-75-C-70-ISO8859-1"),
              "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1");
    EXPECT_EQ(Rewritten("ABCDEFGH", 6), "abcde");

    SetForcing(true);
    // A name cut to the buffer keeps only the fields that survived the cut.
    EXPECT_EQ(Rewritten("-Adobe-Courier-Bold-O-Normal--17-120-100-100-C-90-ISO8859-1", 12),
              "-tvk-*");
    // A setting that would not fit the buffer is skipped.
    EXPECT_EQ(Rewritten("-a-b-c-d-e-f-9-h-i-j-k-l-m-n", 29), "-a-*-c-d-*-*-8-*-*-*-k-*-m-6");

    char buf[4] = {'#', '#', '#', '#'};
    AraRewriteFontName(nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    AraRewriteFontName("fixed", nullptr, 10); // no buffer: nothing to do
}

}  // namespace
