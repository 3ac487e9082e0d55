// The X fixture itself: the private server, its fonts (the generated Arabic
// ones included), pixel read-back, bells and fabricated key events.
#include <gtest/gtest.h>
#include "xfixture.h"
#include "ara.h"

#include <gtest/gtest-spi.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace {

using zvtest::XDisplay;

TEST(XFixture, ServerRunsOnItsOwnDisplayInTheCLocale) {
    ZV_REQUIRE_X();
    Display *dpy = XDisplay();
    const std::string &name = zvtest::DisplayName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name[0], ':');
    // Comparing a std::string with a null pointer is undefined, so a missing variable has to stop
    // the test here, before the next line uses it.
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    EXPECT_EQ(name, getenv("DISPLAY"));
    EXPECT_EQ(DisplayWidth(dpy, 0), 1280);
    EXPECT_EQ(DisplayHeight(dpy, 0), 1024);
    EXPECT_EQ(DefaultDepth(dpy, 0), 24);
    // The same connection every time.
    EXPECT_EQ(XDisplay(), dpy);
    // With a null locale argument setlocale only reports the current setting, so the check changes
    // nothing.
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

TEST(XFixture, ToolkitRunsOnTheSharedConnection) {
    ZV_REQUIRE_X();
    Widget top = zvtest::TopLevel();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(XtDisplay(top), XDisplay());
    EXPECT_EQ(XtWidgetToApplicationContext(top), zvtest::App());
    // Both strings stay the property of the toolkit, so the test does not free them.
    String name = nullptr, cls = nullptr;
    XtGetApplicationNameAndClass(XtDisplay(top), &name, &cls);
    EXPECT_STREQ(cls, "ZvTest");
    // Asked again with the toolkit up, since its start must leave the process in the C locale too.
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

TEST(XFixture, FixedHasTheMeasuredMetrics) {
    ZV_REQUIRE_X();
    XFontStruct *fs = XLoadQueryFont(XDisplay(), "fixed");
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->ascent, 11);
    EXPECT_EQ(fs->descent, 2);
    // The narrowest and the widest character are both 6 pixels, so text in this font advances by 6
    // per character whatever its letters.
    EXPECT_EQ(fs->max_bounds.width, 6);
    EXPECT_EQ(fs->min_bounds.width, 6);
    XFreeFont(XDisplay(), fs);
}

// Every name the system or the tests open the generated fonts by.
TEST(XFixture, GeneratedFontsOpenByEveryName) {
    ZV_REQUIRE_X();
    // The third name differs from the first only in case, which the server ignores when it matches
    // font names. The long names come with and without the ".8x" ending, and one reaches the fonts
    // through wildcards.
    const char *names[] = {
        "ara0915f8X",
        "ara0915_96",
        "ARA0915F8X",
        "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x",
        "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6",
        "-tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6.8x",
        "-tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6",
        "-tvk-*-*-*-*-*-*-*-*-*-*-*-iso8859-6.8x",
        "zvcodes",
    };
    for (const char *n : names) {
        SCOPED_TRACE(n);
        XFontStruct *fs = XLoadQueryFont(XDisplay(), n);
        ASSERT_NE(fs, nullptr);
        // 14 rows above the baseline and 2 below make the 16 rows of a cell. DrawCell depends on
        // this: it draws at y 14 in a pixmap of 8 by 16, so a font with other metrics would be cut
        // off or shifted there.
        EXPECT_EQ(fs->ascent, 14);
        EXPECT_EQ(fs->descent, 2);
        EXPECT_EQ(fs->min_bounds.width, 8);
        EXPECT_EQ(fs->max_bounds.width, 8);
        XFreeFont(XDisplay(), fs);
    }
}

// The font dialog's pattern lists the two Arabic fonts, without the scaled
// entries a font directory off ":unscaled" would add.
TEST(XFixture, DialogPatternListsTheArabicFonts) {
    ZV_REQUIRE_X();
    int count = 0;
    char **list = XListFonts(XDisplay(), "-tvk-*-*-*-*-*-*-*-*-*-*-*-iso8859-6.8x", 100, &count);
    // A set makes the comparison independent of the order in which the server lists the names.
    std::set<std::string> got;
    for (int i = 0; i < count; ++i) got.insert(list[i]);
    // XListFonts returns null when nothing matches. The names were copied into the set above, so
    // the list can go before the comparison.
    if (list) XFreeFontNames(list);
    EXPECT_EQ(got, (std::set<std::string>{
                       "-tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x",
                       "-tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6.8x"}));
}

// --- Glyph read-back ------------------------------------------------------

using Cell = std::vector<uint32_t>;  // 8x16 pixels, 0 = paper, 1 = ink

// Draws one code of a font on white and reads the cell back.
Cell DrawCell(const char *font, unsigned char code) {
    Display *dpy = XDisplay();
    XFontStruct *fs = XLoadQueryFont(dpy, font);
    EXPECT_NE(fs, nullptr) << font;
    // A function that returns a value cannot use ASSERT, so a font that does not open is recorded
    // as a failure and gives an empty cell, which equals no cell of 128 pixels.
    if (!fs) return {};
    Pixmap pm = XCreatePixmap(dpy, DefaultRootWindow(dpy), 8, 16, 24);
    XGCValues v;
    v.foreground = 0xFFFFFF;
    v.font = fs->fid;
    GC gc = XCreateGC(dpy, pm, GCForeground | GCFont, &v);
    // A new pixmap has undefined contents, so the whole cell is painted white before the
    // foreground turns black for the glyph.
    XFillRectangle(dpy, pm, gc, 0, 0, 8, 16);
    XSetForeground(dpy, gc, 0x000000);
    char c = static_cast<char>(code);
    // XDrawText: the layer shapes what XDrawString draws.
    XTextItem item = {&c, 1, 0, None};
    // The item's font None keeps the font set in the GC. The length of 1 is given explicitly, so
    // code 0 is drawn like any other and does not end the text.
    XDrawText(dpy, pm, gc, 0, 14, &item, 1);
    Cell cell = zvtest::Pixels(dpy, pm, 0, 0, 8, 16);
    // Only exact black becomes ink; the white background becomes 0, which gives the form
    // UnifontCell builds.
    for (uint32_t &p : cell) p = (p == 0) ? 1 : 0;
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pm);
    XFreeFont(dpy, fs);
    return cell;
}

// A glyph of unifont's source file, in the same form.
Cell UnifontCell(unsigned cp) {
    static std::map<unsigned, std::string> hex;
    // The file is read on the first call and kept for later ones. If it cannot be opened the map
    // stays empty and the caller gets an empty cell.
    if (hex.empty()) {
        std::ifstream in("/usr/share/unifont/unifont.hex");
        std::string line;
        while (std::getline(in, line)) {
            size_t colon = line.find(':');
            // The key is the code point in hexadecimal before the colon, so "0041" is stored under
            // 0x41. The 32 digits kept after it are 16 rows of two digits, a glyph 8 pixels wide.
            if (colon != std::string::npos)
                hex[static_cast<unsigned>(std::stoul(line.substr(0, colon), nullptr, 16))] =
                    line.substr(colon + 1, 32);
        }
    }
    Cell cell;
    auto it = hex.find(cp);
    if (it == hex.end()) return cell;
    for (int r = 0; r < 16; ++r) {
        unsigned row = static_cast<unsigned>(std::stoul(it->second.substr(r * 2, 2), nullptr, 16));
        // The highest bit is the leftmost pixel: a row "18" is 0x18 and gives 0 0 0 1 1 0 0 0.
        // Rows are appended from the top, the order in which DrawCell's pixels come.
        for (int i = 0; i < 8; ++i) cell.push_back((row >> (7 - i)) & 1);
    }
    return cell;
}

// An empty cell counts as blank too, so a glyph that could not be drawn is not taken for one with
// ink.
bool Blank(const Cell &c) {
    for (uint32_t p : c)
        if (p) return false;
    return true;
}

// Shaped output codes of the default font show the presentation forms the
// layer's glyph ids stand for.
TEST(XFixture, ArabicFontCodesShowTheirForms) {
    ZV_REQUIRE_X();
    // The font is part of each case because the two fonts use one code for different forms: 0xC6
    // is the final YEH-HAMZA in ara0915f8X and the isolated one in ara0915_96.
    struct Case {
        const char *font;
        unsigned char code;
        unsigned unicode;
        const char *what;
    } cases[] = {
        {"ara0915f8X", 'A', 'A', "ASCII at its own code"},
        {"ara0915f8X", '(', '(', "ASCII bracket"},
        {"ara0915f8X", 0xC8, 0xFE8F, "BEH isolated"},
        {"ara0915f8X", 0xEB, 0xFE91, "BEH initial (shared with medial)"},
        {"ara0915f8X", 0xC1, 0xFE80, "HAMZA"},
        {"ara0915f8X", 0x9F, 0xFE89, "YEH-HAMZA isolated"},
        {"ara0915f8X", 0xC6, 0xFE8A, "YEH-HAMZA final"},
        {"ara0915f8X", 0xA5, 0xFEDF, "LAM half of LAM-ALEF, unjoined"},
        {"ara0915f8X", 0xA6, 0xFEE0, "LAM half of LAM-ALEF, joined"},
        {"ara0915f8X", 0xA1, 0xFE8E, "ALEF half of LAM-ALEF"},
        {"ara0915f8X", 0xA2, 0xFE82, "ALEF-MADDA half of LAM-ALEF"},
        {"ara0915f8X", 0xE0, 0x0640, "connecting stroke"},
        {"ara0915f8X", 0xB1, 0x0661, "Arabic-Indic one"},
        {"ara0915f8X", 0xBA, 0x060C, "Arabic comma"},
        {"ara0915f8X", 0xBB, 0x061B, "Arabic semicolon"},
        {"ara0915f8X", 0xBF, 0x061F, "Arabic question mark"},
        {"ara0915f8X", 0xAB, 0xFE76, "FATHA isolated"},
        {"ara0915f8X", 0xA0, 0x0020, "no-break space: blank"},
        {"ara0915_96", 0xC6, 0xFE89, "YEH-HAMZA isolated"},
        {"ara0915_96", 0xE9, 0xFEEF, "ALEF-MAKSURA isolated"},
        {"ara0915_96", 0xD3, 0xFEB1, "SEEN isolated (shared with final)"},
        {"ara0915_96", 0xDE, 0xFE7D, "SHADDA medial"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.what);
        Cell want = UnifontCell(c.unicode);
        // 8 by 16 pixels. A code point the source file lacks gives an empty cell, and the test
        // stops here instead of comparing the drawing with nothing.
        ASSERT_EQ(want.size(), 128u);
        EXPECT_EQ(DrawCell(c.font, c.code), want);
    }
}

// Every glyph id the maps send to a code above ASCII has ink there, except
// the blank ones (the no-break space and the space after a wide letter).
TEST(XFixture, EveryMappedCodeHasAGlyph) {
    ZV_REQUIRE_X();
    const char *fonts[] = {"ara0915f8X", "ara0915_96"};
    // Paired with the fonts by index: each map has to be checked against the font its codes are
    // drawn in.
    const unsigned char *maps[] = {ara_omap_default, ara_omap_96};
    for (int f = 0; f < 2; ++f) {
        std::set<unsigned> codes;
        for (unsigned gid = 0x20; gid <= 0xFF; ++gid) {
            // The tables start at glyph id 0x20, so id 0x20 is entry 0 and id 0xFF is entry 223.
            unsigned code = maps[f][gid - 0x20];
            // Several ids may share one code; the set has each code drawn once.
            if (code >= 0x80 && code != 0x07) codes.insert(code);
        }
        // Keeps the loop below from passing on a nearly empty set, should a map lose its entries.
        ASSERT_GT(codes.size(), 90u);
        for (unsigned code : codes) {
            SCOPED_TRACE(std::string(fonts[f]) + " code " + std::to_string(code));
            // The equality works both ways: 0xA0 must be blank, and every other code collected
            // must have ink.
            EXPECT_EQ(Blank(DrawCell(fonts[f], static_cast<unsigned char>(code))), code == 0xA0);
        }
    }
}

TEST(XFixture, CodesFontDrawsEveryCodeDistinctly) {
    ZV_REQUIRE_X();
    std::set<Cell> seen;
    for (int c = 0; c < 256; ++c) {
        Cell cell = DrawCell("zvcodes", static_cast<unsigned char>(c));
        EXPECT_FALSE(Blank(cell)) << c;
        seen.insert(cell);
    }
    // Cells are compared pixel by pixel in the set, so two codes drawn alike would leave fewer
    // than 256. That makes a drawn cell enough to tell which code was drawn.
    EXPECT_EQ(seen.size(), 256u);
}

// --- Pixels, bells, keys --------------------------------------------------

TEST(XFixture, PixelsReadBackADrawnRectangle) {
    ZV_REQUIRE_X();
    Display *dpy = XDisplay();
    XSetWindowAttributes a;
    a.background_pixel = 0xFFFFFF;
    // Keeps a window manager from intercepting the map request or moving the window.
    a.override_redirect = True;
    Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 10, 10, 40, 30, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    GC gc = XCreateGC(dpy, w, 0, nullptr);
    // The three colour bytes differ, so a read-back that swapped channels would show.
    XSetForeground(dpy, gc, 0x336699);
    XFillRectangle(dpy, w, gc, 5, 4, 10, 6);
    std::vector<uint32_t> px = zvtest::Pixels(dpy, w, 0, 0, 40, 30);
    // Checked before the loop, which indexes the pixels row by row as y * 40 + x.
    ASSERT_EQ(px.size(), 40u * 30u);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The fill at (5, 4) of 10 by 6 covers x 5 to 14 and y 4 to 9; the upper bounds are
            // exclusive.
            bool inside = x >= 5 && x < 15 && y >= 4 && y < 10;
            ASSERT_EQ(px[y * 40 + x], inside ? 0x336699u : 0xFFFFFFu) << x << "," << y;
        }
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, w);
    XSync(dpy, False);
}

TEST(XFixture, PixelsOfAnUnviewableWindowFailTheTestInsteadOfExiting) {
    ZV_REQUIRE_X();
    Display *dpy = XDisplay();
    // The window is deliberately left unmapped. XGetImage on it is a protocol error, and Xlib's
    // default error handler would end the whole test process.
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    std::vector<uint32_t> px;
    // The macro runs the statement in place, so px can be assigned in it. It expects exactly one
    // non-fatal failure whose message contains the given text, and that failure does not count
    // against this test.
    EXPECT_NONFATAL_FAILURE(px = zvtest::Pixels(dpy, w, 0, 0, 10, 10), "XGetImage failed");
    EXPECT_TRUE(px.empty());
    XDestroyWindow(dpy, w);
}

TEST(XFixture, ToolkitWindowsReachTheScreen) {
    ZV_REQUIRE_X();
    Widget shell = XtAppCreateShell("probe", "ZvTest", topLevelShellWidgetClass, XDisplay(),
                                    nullptr, 0);
    Arg args[3];
    XtSetArg(args[0], XtNwidth, 20);
    XtSetArg(args[1], XtNheight, 10);
    XtSetArg(args[2], XtNbackground, 0x00FF00);
    Widget core = XtCreateManagedWidget("core", widgetClass, shell, args, 3);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    std::vector<uint32_t> px = zvtest::Pixels(XDisplay(), XtWindow(core), 0, 0, 20, 10);
    // An empty result would let the loop below pass without looking at a pixel.
    ASSERT_EQ(px.size(), 200u);
    for (uint32_t p : px) ASSERT_EQ(p, 0x00FF00u);
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
}

// A key held longer than the repeat delay (a stalled xdotool on a busy
// machine) must stay one keystroke, for every client of the server.
TEST(XFixture, KeysDoNotRepeat) {
    ZV_REQUIRE_X();
    // Auto-repeat is a setting of the server, so a second connection must see it switched off as
    // well.
    Display *other = XOpenDisplay(zvtest::DisplayName().c_str());
    ASSERT_NE(other, nullptr);
    XKeyboardState k;
    XGetKeyboardControl(other, &k);
    EXPECT_EQ(k.global_auto_repeat, AutoRepeatModeOff);
    XCloseDisplay(other);
}

TEST(XFixture, BellsAreCounted) {
    ZV_REQUIRE_X();
    zvtest::ResetBells();
    EXPECT_EQ(zvtest::Bells(), 0);
    // The volumes differ on purpose: the count is of bells, however loud.
    XBell(XDisplay(), 0);
    XBell(XDisplay(), 50);
    EXPECT_EQ(zvtest::Bells(), 2);
    // A bell from another client counts as well once that client has synced.
    Display *other = XOpenDisplay(zvtest::DisplayName().c_str());
    ASSERT_NE(other, nullptr);
    XBell(other, 0);
    // The bell sits in this connection's own output buffer until it is sent. The round trip makes
    // sure the server has handled it before the count is read.
    XSync(other, False);
    EXPECT_EQ(zvtest::Bells(), 3);
    XCloseDisplay(other);
    zvtest::ResetBells();
    EXPECT_EQ(zvtest::Bells(), 0);
}

TEST(XFixture, KeyEventsHaveDistinctSerialsAndUsableTimes) {
    ZV_REQUIRE_X();
    Display *dpy = XDisplay();
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    std::set<unsigned long> serials;
    std::set<Time> times;
    for (int i = 0; i < 5; ++i) {
        XKeyEvent press = zvtest::KeyEvent(dpy, w, XK_a, 0);
        XKeyEvent release = zvtest::KeyEvent(dpy, w, XK_a, 0, KeyRelease);
        EXPECT_EQ(press.type, KeyPress);
        EXPECT_EQ(release.type, KeyRelease);
        EXPECT_EQ(press.keycode, XKeysymToKeycode(dpy, XK_a));
        EXPECT_EQ(press.window, w);
        for (const XKeyEvent &e : {press, release}) {
            EXPECT_NE(e.serial, 0u);
            // Zero is CurrentTime, which stands for no real timestamp, so an event carrying it
            // would be of no use for owning a selection.
            EXPECT_NE(e.time, 0u);
            serials.insert(e.serial);
            times.insert(e.time);
        }
    }
    // Five turns with a press and a release each; a repeated serial or time would leave fewer than
    // ten in its set.
    EXPECT_EQ(serials.size(), 10u);
    EXPECT_EQ(times.size(), 10u);
    // Times are not ahead of the server: a selection owned with one takes.
    XKeyEvent e = zvtest::KeyEvent(dpy, w, XK_b, ShiftMask);
    EXPECT_EQ(e.state, static_cast<unsigned>(ShiftMask));
    Atom sel = XInternAtom(dpy, "ZV_TEST_SELECTION", False);
    // The server ignores a request whose time is later than its own clock and reports no error, so
    // the owner has to be asked back to learn whether it took.
    XSetSelectionOwner(dpy, sel, w, e.time);
    EXPECT_EQ(XGetSelectionOwner(dpy, sel), w);
    XDestroyWindow(dpy, w);
}

// Xvfb's keymap has no Multi_key: a spare keycode gets it, and both Xlib
// and the toolkit see the new binding at once.
TEST(XFixture, KeysymsWithoutAKeyAreBoundToASpareKeycode) {
    ZV_REQUIRE_X();
    Display *dpy = XDisplay();
    // Called for its effect: XtTranslateKeycode below works only on a display the toolkit has been
    // set up for.
    zvtest::App();
    Window w = DefaultRootWindow(dpy);
    XKeyEvent e = zvtest::KeyEvent(dpy, w, XK_Multi_key, 0);
    ASSERT_NE(e.keycode, 0u);
    EXPECT_EQ(XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(e.keycode), 0, 0),
              static_cast<KeySym>(XK_Multi_key));
    // The lookup from keysym back to keycode has to agree, since callers build their events from
    // it.
    EXPECT_EQ(XKeysymToKeycode(dpy, XK_Multi_key), e.keycode);
    Modifiers mods = 0;
    KeySym sym = NoSymbol;
    // The toolkit keeps its own copy of the key table, which can lag behind Xlib's after a mapping
    // change, so it is asked separately.
    XtTranslateKeycode(dpy, static_cast<KeyCode>(e.keycode), 0, &mods, &sym);
    EXPECT_EQ(sym, static_cast<KeySym>(XK_Multi_key));
    // The binding is kept; another missing keysym gets another keycode.
    EXPECT_EQ(zvtest::KeyEvent(dpy, w, XK_Multi_key, 0).keycode, e.keycode);
    // The precondition of what follows: had the keymap a key for this keysym, no spare keycode
    // would be needed and the two checks after it would prove nothing.
    ASSERT_EQ(XKeysymToKeycode(dpy, XK_Greek_alpha), 0u);
    XKeyEvent f = zvtest::KeyEvent(dpy, w, XK_Greek_alpha, 0);
    EXPECT_NE(f.keycode, 0u);
    EXPECT_NE(f.keycode, e.keycode);
    // A change of the keymap makes the server send MappingNotify events; they are handled here and
    // not left for the next test.
    zvtest::ProcessPending();
}

}  // namespace
