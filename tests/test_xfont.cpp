// The layer's font opening entry points: with forcing on, every font the
// process opens by name comes in the Arabic charset; otherwise the X
// library's own behaviour, name for name.
#include "capture.h"
#include "xfixture.h"

#include "ara.h"

#include <X11/Xatom.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kArabic8x[] = "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x";
const char kArabicIso[] = "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6";
const char kLatin[] = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1";

int g_x_errors = 0;
int CountError(Display *, XErrorEvent *)
{
    ++g_x_errors;
    return 0;
}

class XFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZV_REQUIRE_X();
        dpy_ = zvtest::XDisplay();
        old_handler_ = XSetErrorHandler(CountError);
        g_x_errors = 0;
    }
    void TearDown() override
    {
        if (dpy_ == nullptr)
            return;
        XSync(dpy_, False);
        XSetErrorHandler(old_handler_);
        // Settings the test changed go back to their defaults; an unset
        // variable would leave them as they are.
        setenv("AR_FORCEFONTNAME", "off", 1);
        setenv("AR_TRACE", "off", 1);
        Reinit();
        unsetenv("AR_FORCEFONTNAME");
        unsetenv("AR_TRACE");
    }

    // The layer reads its settings from the environment when it next
    // initialises.
    static void Reinit()
    {
        ara_need_init = 1;
        AraGetTrace();
    }
    void Settings(bool force, bool trace)
    {
        setenv("AR_FORCEFONTNAME", force ? "on" : "off", 1);
        setenv("AR_TRACE", trace ? "on" : "off", 1);
        zvtest::StreamCapture quiet(1); // the initialisation's own trace line
        Reinit();
        quiet.Finish();
        ASSERT_EQ(AraGetForceFont(), force ? 1 : 0);
    }

    // The name the server reports for an open font (its FONT property),
    // lower-cased; "" for none.
    std::string FontName(XFontStruct *fs)
    {
        unsigned long atom = 0;
        if (fs == nullptr || !XGetFontProperty(fs, XA_FONT, &atom))
            return "";
        char *name = XGetAtomName(dpy_, static_cast<Atom>(atom));
        std::string s(name);
        XFree(name);
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }
    // Opens a font through the layer and gives the server's name for it.
    std::string Opened(const char *name)
    {
        XFontStruct *fs = XLoadQueryFont(dpy_, name);
        std::string s = fs ? FontName(fs) : "(none)";
        if (fs)
            XFreeFont(dpy_, fs);
        return s;
    }

    Display *dpy_ = nullptr;
    XErrorHandler old_handler_ = nullptr;
};

TEST_F(XFontTest, ForcingOpensTheArabicFonts)
{
    Settings(true, false);
    struct Case {
        const char *name;
        const char *opened;
    } cases[] = {
        {"fixed", kArabic8x},       // not an XLFD name: the layer's Arabic font
        {"6x13,9x15", kArabic8x},   // a list is one name
        {kArabic8x, kArabicIso},    // the .8x twin is opened in iso8859-6
        {kArabicIso, kArabicIso},
        {"-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-1", kArabicIso},
        {kLatin, "(none)"},         // no Arabic version on the server
        {"zv-no-such-font", kArabic8x},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Opened(c.name), c.opened) << c.name;
    XSync(dpy_, False);
    EXPECT_EQ(g_x_errors, 0) << "a font the server lacks must not raise an X error";
}

TEST_F(XFontTest, WithoutForcingNamesPassUnchanged)
{
    Settings(false, false);
    struct Case {
        const char *name;
        const char *opened;
    } cases[] = {
        {"fixed", kLatin},
        {kArabic8x, kArabic8x},
        {kArabicIso, kArabicIso},
        {"ara0915f8X", kArabic8x},
        {"zv-no-such-font", "(none)"},
        {"6x13,9x15", "(none)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Opened(c.name), c.opened) << c.name;
    XSync(dpy_, False);
    EXPECT_EQ(g_x_errors, 0);
}

struct FontSetResult {
    bool created = false;
    std::string base;                 // the base name list the set was made from
    std::vector<std::string> missing; // charsets without a font
    bool has_default = false;
};

FontSetResult CreateFontSet(Display *dpy, const char *list)
{
    FontSetResult r;
    char **missing = nullptr;
    int count = -1;
    char *def = nullptr;
    XFontSet fs = XCreateFontSet(dpy, list, &missing, &count, &def);
    for (int i = 0; i < count; ++i)
        r.missing.push_back(missing[i]);
    XFreeStringList(missing);
    if (fs != nullptr) {
        r.created = true;
        r.base = XBaseFontNameListOfFontSet(fs);
        r.has_default = def != nullptr;
        XFreeFontSet(dpy, fs);
    }
    return r;
}

TEST_F(XFontTest, FontSetsInTheLatinLocale)
{
    // The C locale's charset is Latin: "fixed" serves it, its forced
    // Arabic name does not.
    Settings(false, false);
    FontSetResult plain = CreateFontSet(dpy_, "fixed");
    EXPECT_TRUE(plain.created);
    EXPECT_EQ(plain.base, "fixed");
    EXPECT_TRUE(plain.missing.empty());
    EXPECT_TRUE(plain.has_default);

    Settings(true, false);
    FontSetResult forced = CreateFontSet(dpy_, "fixed");
    EXPECT_FALSE(forced.created);
    EXPECT_EQ(forced.missing, std::vector<std::string>{"ISO8859-1"});
    XSync(dpy_, False);
    EXPECT_EQ(g_x_errors, 0);
}

// A list that names no font (empty, or only blanks and commas) gets the
// answer the X library gives for a list it cannot use: no set, and every
// charset the locale requires reported missing.  The caller's string is
// neither freed nor changed (the X library's own function frees some of
// these, here a string on the stack).
TEST_F(XFontTest, FontSetFromAListThatNamesNoFont)
{
    using CreateFontSetFn = XFontSet (*)(Display *, const char *, char ***, int *, char **);
    auto library = reinterpret_cast<CreateFontSetFn>(dlsym(RTLD_NEXT, "XCreateFontSet"));
    ASSERT_NE(library, nullptr);
    char **missing = nullptr;
    int count = -1;
    char *def = nullptr;
    ASSERT_EQ(library(dpy_, "zv-no-such-font", &missing, &count, &def), nullptr);
    const std::vector<std::string> unusable(missing, missing + count);
    XFreeStringList(missing);
    ASSERT_EQ(unusable, std::vector<std::string>{"ISO8859-1"});

    for (bool force : {false, true}) {
        Settings(force, false);
        for (const char *list : {"", " ", "\t", " \t\n ", ",", " , , "}) {
            char buf[16];
            std::strcpy(buf, list);
            FontSetResult r = CreateFontSet(dpy_, buf);
            EXPECT_FALSE(r.created) << force << " [" << list << "]";
            EXPECT_EQ(r.missing, unusable) << force << " [" << list << "]";
            EXPECT_STREQ(buf, list);
        }
        FontSetResult none = CreateFontSet(dpy_, nullptr);
        EXPECT_FALSE(none.created);
        EXPECT_EQ(none.missing, unusable) << force;
    }
    XSync(dpy_, False);
    EXPECT_EQ(g_x_errors, 0);
}

// An ISO 8859-6 locale compiled for the test (the system has none), or
// empty when the locale sources or localedef are not installed.
std::string ArabicLocaleDir()
{
    std::string d = ::testing::TempDir() + "zv-locale-" + std::to_string(getpid());
    std::string cmd = "mkdir -p '" + d + "' && localedef -c -i ar_EG -f ISO-8859-6 '" + d +
                      "/ar_EG.ISO-8859-6' >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    if (access((d + "/ar_EG.ISO-8859-6/LC_CTYPE").c_str(), R_OK) == 0)
        return d;
    rc = std::system(("rm -rf '" + d + "'").c_str());
    (void)rc;
    return "";
}

TEST_F(XFontTest, FontSetsInAnArabicLocale)
{
    const std::string dir = ArabicLocaleDir();
    if (dir.empty())
        GTEST_SKIP() << "cannot compile an ISO 8859-6 locale (locales package)";
    setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(setlocale(LC_CTYPE, "ar_EG.ISO-8859-6"), nullptr);
    ASSERT_TRUE(XSupportsLocale());

    // The set is made from the forced name; the library derives each
    // charset's font from an XLFD name itself.
    const char latin[] = "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-1";
    Settings(false, false);
    FontSetResult plain = CreateFontSet(dpy_, latin);
    Settings(true, false);
    FontSetResult forced = CreateFontSet(dpy_, latin);
    // "fixed" becomes the layer's own font, whose .8x charset is not the
    // locale's: no set, and the missing charset is reported.
    FontSetResult alias = CreateFontSet(dpy_, "fixed");

    setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
    int rc = std::system(("rm -rf '" + dir + "'").c_str());
    (void)rc;

    EXPECT_TRUE(plain.created);
    EXPECT_EQ(plain.base, latin);
    ASSERT_TRUE(forced.created);
    EXPECT_EQ(forced.base, "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6");
    EXPECT_TRUE(forced.missing.empty());
    EXPECT_TRUE(forced.has_default);
    EXPECT_FALSE(alias.created);
    EXPECT_NE(std::find(alias.missing.begin(), alias.missing.end(), "ISO8859-6"), alias.missing.end());
    XSync(dpy_, False);
    EXPECT_EQ(g_x_errors, 0);
}

TEST_F(XFontTest, FontOpeningIsTraced)
{
    struct Case {
        bool force;
        const char *name;
        std::string trace;
    } cases[] = {
        {false, "fixed", "XLoadQueryFont: with font=[fixed]\n"},
        {true, "fixed", "XLoadQueryFont: with font=[fixed]\n    --> Force new name [ara0915f8X]\n"},
        {true, kArabic8x, std::string("XLoadQueryFont: with font=[") + kArabic8x + "]\n    --> Force new name [" +
                              kArabicIso + "]\n"},
        {false, nullptr, "XLoadQueryFont: with font=[(null)]\n"},
        {true, nullptr, "XLoadQueryFont: with font=[(null)]\n    --> Force new name [(null)]\n"},
    };
    for (const Case &c : cases) {
        Settings(c.force, true);
        zvtest::StreamCapture capture(1);
        XFontStruct *fs = XLoadQueryFont(dpy_, c.name);
        std::string out = capture.Finish();
        if (fs)
            XFreeFont(dpy_, fs);
        EXPECT_EQ(out, c.trace) << c.force << " " << (c.name ? c.name : "(null)");
    }
    XSync(dpy_, False);
    EXPECT_EQ(g_x_errors, 0);
}

TEST_F(XFontTest, FontSetCreationIsTracedOnlyWhenForcing)
{
    for (bool force : {false, true}) {
        Settings(force, true);
        char **missing = nullptr;
        int count = 0;
        char *def = nullptr;
        zvtest::StreamCapture capture(1);
        XFontSet fs = XCreateFontSet(dpy_, "fixed,6x13", &missing, &count, &def);
        std::string out = capture.Finish();
        XFreeStringList(missing);
        if (fs)
            XFreeFontSet(dpy_, fs);
        const std::string lines = "XCreateFontSet: open font [fixed,6x13]\n"
                                  "         -- force it with [ara0915f8X]\n";
        // The library opens the set's fonts through XLoadQueryFont, which
        // traces on its own after these lines.
        if (force)
            EXPECT_EQ(out.substr(0, lines.size()), lines);
        else
            EXPECT_EQ(out.find("XCreateFontSet"), std::string::npos) << out;
    }
}

}  // namespace
