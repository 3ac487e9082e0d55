// The Arabic context: initialisation from the environment, slots, the root
// directory and the settings operations.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "ara.h"
#include "child.h"

using zvtest::InChild;

namespace {

std::string Str(int v)
{
    return std::to_string(v);
}

// Runs `query` after initialising from `env` and returns what it printed.
std::string Query(const zvtest::EnvList &env, const std::function<std::string()> &query)
{
    // The query runs inside InChild, so its answer can come back only as printed text, and a
    // context set up for one query does not carry over to the next.
    auto r = InChild(env, [&] {
        // The query finishes before its answer is printed, so text the layer prints while
        // initialising comes first in the output; the AR_TRACE=on row below expects its trace line
        // ahead of the "1".
        std::string s = query();
        std::fputs(s.c_str(), stdout);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// One environment variable with its value, the question asked after initialising from it, and the
// exact text that must come back.
struct EnvCase {
    const char *var;
    const char *value;
    std::function<std::string()> query;
    const char *want;
};

}  // namespace

TEST(ContextInit, DefaultsWithEmptyEnvironment)
{
    std::string got = Query({{"HOME", "/home/u"}}, [] {
        // Room for the longest neutral list, 95 characters, and its NUL.
        char neutral[96];
        AraGetNeutral(neutral);
        std::string s = Str(AraGetState()) + " " + Str(AraGetDirection()) + " " + Str(AraGetKbdLang()) +
                        " " + Str(AraGetToggleChar()) + " " + Str(AraGetToggleEnabled()) + " " +
                        Str(AraGetForceFont()) + " " + Str(AraGetGlobalMode()) + " " +
                        Str(AraGetSeparator()) + " [" + neutral + "] " + ara_cntx.root + " " +
                        Str(AraGetTrace());
        // The map pointers are read straight from ara_cntx, which does not start the
        // initialisation; the AraGetState call in the statement above has already done so.
        s += ara_cntx.imap == ara_imap_mswin ? " mswin" : " ?";
        s += ara_cntx.omap == ara_omap_default ? " default" : " ?";
        return s;
    });
    // In order: state 26 (0x1A), direction 1 (left to right), keyboard 1 (Latin), toggle character
    // 20 (Ctrl+T), toggling on, font not forced, global mode on, separator 172, an empty neutral
    // list, the root made from HOME, trace off, and the two maps.
    EXPECT_EQ(got, "26 1 1 20 1 0 1 172 [] /home/u/.xtalvek-ara 0 mswin default");
}

TEST(ContextInit, EachVariableAndItsLetterCase)
{
    auto dir = [] { return Str(AraGetDirection()); };
    auto kbd = [] { return Str(AraGetKbdLang()); };
    auto state = [] { return Str(AraGetState()); };
    // AraGetState comes first because reading ara_cntx directly would not initialise it. Any map
    // other than ara_imap_asmo is reported as "mswin".
    auto imap = [] {
        AraGetState();
        return std::string(ara_cntx.imap == ara_imap_asmo ? "asmo" : "mswin");
    };
    auto omap = [] {
        AraGetState();
        return std::string(ara_cntx.omap == ara_omap_96 ? "96" : "default");
    };
    auto force = [] { return Str(AraGetForceFont()); };
    auto global = [] { return Str(AraGetGlobalMode()); };
    auto trace = [] { return Str(AraGetTrace()); };
    // The default state 26 is 16 + 8 + 2: switching tashkil off takes away 16 and leaves 10,
    // context takes 8 and leaves 18, hindi takes 2 and leaves 24, and data processing adds 4 to
    // make 30. Values that are not recognised keep the default. Letter case counts for some
    // variables only: "RTL" works for AR_DIRECTION, but "Arabic" does not for AR_KBDLANG, nor "ON"
    // for AR_FORCEFONTNAME.
    const EnvCase cases[] = {
        {"AR_DIRECTION", "RTL", dir, "2"},
        {"AR_DIRECTION", "Arabic", dir, "2"},
        {"AR_DIRECTION", "rtl", dir, "2"},
        {"AR_DIRECTION", "right", dir, "1"},
        {"AR_KBDLANG", "Arabic", kbd, "1"},
        {"AR_KBDLANG", "arabic", kbd, "2"},
        {"AR_TASHKIL", "OFF", state, "10"},  // 0x1A without 0x10
        {"AR_HINDI", "Off", state, "24"},
        {"AR_CONTEXT", "off", state, "18"},
        {"AR_TASHKIL", "no", state, "26"},
        {"AR_DATA_PROC", "yes", state, "26"},
        {"AR_DATA_PROC", "ON", state, "30"},
        {"AR_KBDLAYOUT", "ASMO", imap, "asmo"},
        {"AR_KBDLAYOUT", "qwerty", imap, "mswin"},
        {"AR_FONTSET", "96", omap, "96"},
        {"AR_FONTSET", "ISO8859-6-8", omap, "96"},
        {"AR_FONTSET", "iso8859-6", omap, "default"},
        {"AR_FORCEFONTNAME", "on", force, "1"},
        {"AR_FORCEFONTNAME", "ON", force, "0"},
        {"AR_GLOBALMODE", "off", global, "0"},
        {"AR_GLOBALMODE", "OFF", global, "1"},
        {"AR_TRACE", "ON", trace, "0"},
        {"AR_TRACE", "on", trace,
         "XTALVEK-ARA 2.0 ArabCntx Init : Global state = 0x1a, kbd_flag=1 forcefont=0\n1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Query({{c.var, c.value}}, c.query), c.want) << c.var << "=" << c.value;
}

TEST(ContextInit, LowerCasedValueStaysInTheEnvironment)
{
    EXPECT_EQ(Query({{"AR_DIRECTION", "RTL"}},
                    [] {
                        // The call is needed for its side effect: the value is lower-cased when
                        // initialisation reads it, so getenv before this would still give "RTL".
                        AraGetDirection();
                        return std::string(getenv("AR_DIRECTION"));
                    }),
              "rtl");
    // A read-only environment entry must not be written through.
    auto r = InChild({}, [] {
        // putenv places this very string in the environment, not a copy, so the entry is a string
        // literal that must not be modified. The lower-cased value has to come from other storage.
        putenv(const_cast<char *>("AR_DIRECTION=RTL"));
        int d = AraGetDirection();
        std::printf("%d %s", d, getenv("AR_DIRECTION"));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "2 rtl");
}

TEST(ContextInit, TraceLineAndSecondInitialisationThroughSlotOne)
{
    auto r = InChild({{"AR_TRACE", "on"}, {"AR_DIRECTION", "rtl"}}, [] {
        AraSetGlobalMode(1);
        AraSetDirection(1);  // lost: slot 1 initialises again from the environment
        AraSelectSlot(1);
        std::printf("dir=%d\n", AraGetDirection());
        AraSelectSlot(1);  // its flag is clear now: nothing more
        AraGetState();
        return 0;
    });
    const char *line = "XTALVEK-ARA 2.0 ArabCntx Init : Global state = 0x1a, kbd_flag=1 forcefont=0\n";
    // Both trace lines come before "dir=2": one from the first use of the context, one from slot
    // 1. The direction is the environment's 2, not the 1 set earlier, and selecting slot 1 again
    // adds no third line.
    EXPECT_EQ(r.out, std::string(line) + line + "dir=2\n");
}

TEST(ContextInit, SlotNumbersAboveTwoSelectSlotZero)
{
    auto r = InChild({{"AR_TRACE", "on"}}, [] {
        AraGetState();
        AraSelectSlot(7);  // slot 0, already initialised
        AraGetState();
        std::printf("slot=%d\n", ara_slot);
        return 0;
    });
    EXPECT_EQ(r.out,
              "XTALVEK-ARA 2.0 ArabCntx Init : Global state = 0x1a, kbd_flag=1 forcefont=0\nslot=0\n");
}

TEST(ContextRoot, RootDirectoryRules)
{
    // mkdtemp fills in the X's in place, so afterwards this array holds the directory's real name.
    char tmpl[] = "/tmp/zvrootXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string file = std::string(tmpl) + "/plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    auto root = [] {
        AraGetState();
        return std::string(ara_cntx.root);
    };

    EXPECT_EQ(Query({{"HOME", "/home/u"}, {"AR_ROOT", tmpl}}, root), tmpl);
    EXPECT_EQ(Query({{"HOME", "/home/u"}, {"AR_ROOT", file.c_str()}}, root), file);  // any file type
    // With a null HOME the default is just its fixed ending, placed at the file system root.
    EXPECT_EQ(Query({{"HOME", nullptr}}, root), "/.xtalvek-ara");
    // A default that would not fit is not cut short: the root is empty.
    std::string longHome(300, 'h');
    EXPECT_EQ(Query({{"HOME", longHome.c_str()}}, root), "");

    // A missing AR_ROOT warns once per process, even across initialisations.
    auto r = InChild({{"HOME", "/home/u"}, {"AR_ROOT", "/nonexistent/zv"}}, [] {
        AraGetState();
        AraSelectSlot(1);
        AraGetState();
        std::printf("%s", ara_cntx.root);
        return 0;
    });
    EXPECT_EQ(r.out, "/home/u/.xtalvek-ara");
    EXPECT_EQ(r.err, "XTALVEK-ARA Warning: cannot stat AR_ROOT directory, set to default /home/u/.xtalvek-ara\n");

    // A name of 260 characters exceeds the 255 that common file systems allow, so nothing can
    // exist at this path and the default from HOME is expected.
    std::string longRoot = std::string(tmpl) + "/" + std::string(260, 'x');
    EXPECT_EQ(Query({{"HOME", "/home/u"}, {"AR_ROOT", longRoot.c_str()}}, root), "/home/u/.xtalvek-ara");
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(file.c_str());
    rmdir(tmpl);
}

TEST(ContextSettings, SettersNormaliseTheirArguments)
{
    auto r = InChild({}, [] {
        std::string s;
        // Only 1 and 2 are valid. 258 (0x102) becomes 2, its low byte, while 0, 3 and -1 become 1,
        // which gives "11 11 22 11 22 11".
        for (int v : {0, 1, 2, 3, 258, -1}) {
            AraSetDirection(v);
            AraSetKbdLang(v);
            s += Str(AraGetDirection()) + Str(AraGetKbdLang()) + " ";
        }
        AraSetKbdLang(1);
        // The toggle returns the language it switched to: starting from 1 it gives 2, then 1.
        int first = AraToggleKbdLang();
        int second = AraToggleKbdLang();
        s += Str(first) + Str(second) + " ";
        AraSetToggleEnabled(5);
        s += Str(AraGetToggleEnabled());
        AraSetToggleEnabled(0);
        s += Str(AraGetToggleEnabled()) + " ";
        AraSetGlobalMode(-1);
        s += Str(AraGetGlobalMode());
        AraSetGlobalMode(0);
        s += Str(AraGetGlobalMode()) + " ";
        // Both settings keep only the low byte: 0x1FF becomes 255 and 0x2AB becomes 0xAB, 171.
        AraSetToggleChar(0x1FF);
        AraSetSeparator(0x2AB);
        s += Str(AraGetToggleChar()) + " " + Str(AraGetSeparator()) + " ";
        // From 26, clearing 2, 16 and 8 leaves 0, and data processing adds 4. The four opposite
        // calls below bring the state back to 26.
        AraHindiOff();
        AraTashkilOff();
        AraContextOff();
        AraDataProcOn();
        s += Str(AraGetState()) + " ";
        AraHindiOn();
        AraTashkilOn();
        AraContextOn();
        AraDataProcOff();
        s += Str(AraGetState());
        std::fputs(s.c_str(), stdout);
        return 0;
    });
    EXPECT_EQ(r.out, "11 11 22 11 22 11 21 10 10 255 171 4 26");
}

TEST(ContextSettings, NeutralListIsBounded)
{
    auto r = InChild({}, [] {
        char buf[96];
        std::string s;
        std::string l95(95, '(');
        AraSetNeutral(l95.c_str());
        AraGetNeutral(buf);
        s += (buf == l95) ? "95ok " : "95bad ";
        std::string l200(200, ')');
        AraSetNeutral(l200.c_str());
        AraGetNeutral(buf);
        s += (buf == std::string(95, ')')) ? "200ok " : "200bad ";
        // A null list empties the setting, whereas a null buffer passed to AraGetNeutral returns
        // -1.
        AraSetNeutral(nullptr);
        AraGetNeutral(buf);
        s += "[" + std::string(buf) + "] " + Str(AraGetNeutral(nullptr));
        std::fputs(s.c_str(), stdout);
        return 0;
    });
    EXPECT_EQ(r.out, "95ok 200ok [] -1");
    std::string l200(200, 'x');
    // The limit of 95 also holds for a list taken from the environment, which does not pass
    // through AraSetNeutral here.
    EXPECT_EQ(Query({{"AR_NEUTRAL", l200.c_str()}}, [] {
                  AraGetState();
                  return Str(int(strlen(ara_cntx.neutral)));
              }), "95");
    // The leading space is part of the list and must not be trimmed.
    EXPECT_EQ(Query({{"AR_NEUTRAL", " ()"}}, [] {
                  AraGetState();
                  return std::string(ara_cntx.neutral);
              }), " ()");
}

TEST(ContextSettings, PrivateContexts)
{
    auto r = InChild({{"AR_DIRECTION", "rtl"}}, [] {
        ArabCntx *mine = AraInfoInit(nullptr);
        std::string s = Str(mine->direction) + " ";
        AraCntxSetDirection(mine, 1);
        s += Str(AraGetDirection()) + " ";  // the global context is untouched
        AraCntxActivate(mine);
        s += Str(AraGetDirection()) + " ";
        // This changes the active context; after AraCntxSave, `mine` must hold the 2 in place of
        // the 1 it was given above.
        AraSetDirection(2);
        AraCntxSave(mine);
        s += Str(AraCntxGetDirection(mine));
        AraCntxFree(mine);
        std::fputs(s.c_str(), stdout);
        return 0;
    });
    EXPECT_EQ(r.out, "2 2 1 2");
}
