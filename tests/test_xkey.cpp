// The layer's key lookup under a real X server: the keyboard-language toggle
// (toggle character, Multi_key, Alt with Mod1), once per key event; the
// Arabic keyboard's characters; the input-method hooks.  Key events are
// fabricated with distinct serials and times, like the server's own.
#include "xfixture.h"

#include "ara.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/XmIm.h>
#include <Xm/DrawingA.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
// Internal Xlib functions, declared here with C linkage so that the tests can run the keycode and
// keysym steps on their own, outside a whole event lookup.
int _XTranslateKey(Display *, KeyCode, unsigned int, unsigned int *, KeySym *);
int _XTranslateKeySym(Display *, KeySym, unsigned int, char *, int);
}

// POSIX leaves the declaration of environ to the program.
extern char **environ;

namespace {

// ISO 8859-6 characters used below, by name.
constexpr char NBSP = '\xA0';
constexpr char ALEF_MADDA = '\xC2';
constexpr char ALEF_HAMZA_ABOVE = '\xC3';
constexpr char ALEF_HAMZA_BELOW = '\xC5';
constexpr char ALEF = '\xC7';
constexpr char ZAIN = '\xD2';
constexpr char LAM = '\xE4';
constexpr char FATHA = '\xEE';
constexpr char INDIC_FIVE = '\xB5';

void ClearArabicEnvironment()
{
    // The names are gathered first and removed afterwards, because unsetenv moves the entries of
    // environ and a loop that removed as it went could step over some.
    std::vector<std::string> names;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "AR_", 3) == 0) names.emplace_back(*e, std::strcspn(*e, "="));
    for (const std::string &n : names) unsetenv(n.c_str());
}

// ---- building and looking up key events ----

// A key event that types `sym`: Shift is added when the keysym sits in the
// key's shifted column.
XKeyEvent Key(Display *dpy, Window w, KeySym sym, unsigned int mods = 0, int type = KeyPress)
{
    XKeyEvent ev = zvtest::KeyEvent(dpy, w, sym, mods, type);
    unsigned int used = 0;
    KeySym plain = NoSymbol;
    // The keycode is translated without Shift first. For XK_B the key gives b, which differs, so
    // ShiftMask goes into the state; for XK_t with ControlMask it already gives t and the state
    // stays as it is. This relies on the keycode translation never toggling the language.
    _XTranslateKey(dpy, static_cast<KeyCode>(ev.keycode), mods, &used, &plain);
    if (plain != sym) ev.state |= ShiftMask;
    return ev;
}

Window Root() { return DefaultRootWindow(zvtest::XDisplay()); }

XKeyEvent Key(KeySym sym, unsigned int mods = 0, int type = KeyPress)
{
    return Key(zvtest::XDisplay(), Root(), sym, mods, type);
}

struct Result {
    int count;
    std::string text;
    KeySym keysym;
    int status;
};

// The event comes in by value, so a test can look the same event up again unchanged. A null widget
// means the shared top-level. The size is passed on as given and must not exceed the 64 bytes of
// buf.
Result ImLookup(XKeyEvent ev, Widget w = nullptr, int size = 64)
{
    char buf[64] = {};
    Result r{};
    // Start values that no tested key produces, so a lookup that fails to store its keysym or
    // status shows up in the expectations.
    r.keysym = 0x12345;
    r.status = -1;
    r.count = XmImMbLookupString(w ? w : zvtest::TopLevel(), &ev, buf, size, &r.keysym, &r.status);
    // The text is taken by length, not up to a NUL: Ctrl+2 types one NUL byte and must give a
    // string of length 1. A count of zero or less leaves the text empty.
    if (r.count > 0) r.text.assign(buf, static_cast<size_t>(r.count));
    return r;
}

// The same as ImLookup but through XLookupString, without Motif. That call reports no status, so
// the field stays 0.
Result Lookup(XKeyEvent ev, int size = 64)
{
    char buf[64] = {};
    Result r{};
    r.keysym = 0x12345;
    r.count = XLookupString(&ev, buf, size, &r.keysym, nullptr);
    if (r.count > 0) r.text.assign(buf, static_cast<size_t>(r.count));
    return r;
}

// ---- AR_KEYSYM_MAP is read once per process ----

// What a process with AR_KEYSYM_MAP=on reports for a few keys, "sym/count"
// per key; made in a child before this process's first lookup.
std::string g_keysym_map_child = "not run";

std::string KeysymMapReport(Display *dpy)
{
    std::string out;
    auto add = [&](const char *name, KeySym sym) {
        XKeyEvent ev = Key(dpy, DefaultRootWindow(dpy), sym);
        char buf[8];
        KeySym ks = NoSymbol;
        int n = XLookupString(&ev, buf, sizeof buf, &ks, nullptr);
        char line[64];
        // One entry reads like "latin-h:68/1 ": the keysym in hex, then the number of bytes typed.
        // The trailing blank separates entries and is part of the string the test compares.
        std::snprintf(line, sizeof line, "%s:%lx/%d ", name, static_cast<unsigned long>(ks), n);
        out += line;
    };
    // This lookup has to come before the switch to Arabic; it shows what the map does to a key
    // whose text is plain Latin.
    add("latin-h", XK_h);
    AraSetKbdLang(ARA_KBD_ARABIC);
    add("h", XK_h);
    add("b", XK_b);
    add("U", XK_U);
    add("BackSpace", XK_BackSpace);
    add("ydiaeresis", XK_ydiaeresis);
    return out;
}

// Google Test runs this once, before the first test of the program. That is early enough to clean
// the environment and to fork a child that still has its first key lookup ahead of it. Without a
// display, or when the pipe fails, g_keysym_map_child keeps its text "not run".
class KeyEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Settings inherited from the user's shell would otherwise change what the layer does in
        // the tests.
        ClearArabicEnvironment();
        // Xlib reads this variable to find a Compose file. The local input method tests depend on
        // a table in which Multi_key starts sequences.
        unsetenv("XCOMPOSEFILE");
        if (!zvtest::XAvailable() || zvtest::DisplayName().empty()) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        // Output still buffered at the fork would exist in both processes and could be printed
        // twice.
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            setenv("AR_KEYSYM_MAP", "on", 1);
            // The child opens a connection of its own, since two processes must not talk over one
            // X connection.
            Display *dpy = XOpenDisplay(zvtest::DisplayName().c_str());
            std::string report = dpy ? KeysymMapReport(dpy) : "no display";
            ssize_t ignored = write(fds[1], report.data(), report.size());
            (void)ignored;
            // _exit ends the child without running the exit handlers and the rest of the test
            // program that it inherited from the parent.
            _exit(0);
        }
        // The parent has to close its copy of the write end, or the read loop below would never
        // see end of file once the child is done.
        close(fds[1]);
        g_keysym_map_child.clear();
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) g_keysym_map_child.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

// The registration happens during static initialisation, before the tests are started. Google Test
// takes ownership of the object, so nothing here deletes it.
const auto *const key_environment = ::testing::AddGlobalTestEnvironment(new KeyEnvironment);

// ---- the fixture ----

class XKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZV_REQUIRE_X();
        ASSERT_NE(zvtest::XDisplay(), nullptr);
        Reset();
    }
    void TearDown() override { Reset(); }
    // Puts the layer's global state back to the mswin layout, the Latin keyboard, the toggle
    // enabled, tashkil on and data processing off. It runs on both sides of every test and also
    // between the cases of a loop. Google Test calls TearDown after a skipped SetUp too, so this
    // also runs when there is no display. The trace flag is not covered: a test that sets it must
    // clear it itself.
    static void Reset()
    {
        AraGetState();
        ara_cntx.imap = ara_imap_mswin;
        AraSetKbdLang(ARA_KBD_LATIN);
        AraSetToggleEnabled(1);
        AraTashkilOn();
        AraDataProcOff();
    }
};

// ---- the toggle ----

TEST_F(XKeyTest, CtrlTTogglesOncePerPressAndTypesNothing)
{
    Result r = ImLookup(Key(XK_t, ControlMask));
    EXPECT_EQ(r.count, 0);
    // The keysym is still reported although no text is typed.
    EXPECT_EQ(r.keysym, static_cast<KeySym>(XK_t));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    EXPECT_EQ(ImLookup(Key(XK_h)).text, std::string{ALEF});

    // The second press goes through XLookupString, which shows that both lookups work on the same
    // language state.
    r = Lookup(Key(XK_t, ControlMask));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(ImLookup(Key(XK_h)).text, "h");
}

TEST_F(XKeyTest, TwoCtrlTInOneBurstToggleTwice)
{
    // Events queued together carry one serial number; their times differ.
    XKeyEvent first = Key(XK_t, ControlMask);
    XKeyEvent second = Key(XK_t, ControlMask);
    XKeyEvent x = Key(XK_x);
    second.serial = x.serial = first.serial;
    // With equal serials the time is what tells the two presses apart, so equal times would make
    // the test meaningless.
    ASSERT_NE(first.time, second.time);

    EXPECT_EQ(ImLookup(first).count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    EXPECT_EQ(ImLookup(second).count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(ImLookup(x).text, "x");
}

TEST_F(XKeyTest, PressAndReleaseToggleOnce)
{
    XKeyEvent press = Key(XK_t, ControlMask);
    XKeyEvent release = Key(XK_t, ControlMask, KeyRelease);
    // With the serial shared, the release differs from its press only in type and time, and it
    // still must not switch the language back.
    release.serial = press.serial;
    EXPECT_EQ(Lookup(press).count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    Result r = Lookup(release);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);

    // Alt_L and Multi_key releases do not toggle either.
    Lookup(Key(XK_Alt_L, Mod1Mask, KeyRelease));
    Lookup(Key(XK_Multi_key, 0, KeyRelease));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
}

TEST_F(XKeyTest, OneEventLookedUpTwiceTogglesOnce)
{
    // Each pair holds a keysym and the modifier state to press it with. The array is of KeySym,
    // hence the casts back to unsigned int.
    const KeySym keys[][2] = {{XK_t, ControlMask}, {XK_Multi_key, 0}, {XK_Alt_L, Mod1Mask}};
    for (const auto &k : keys) {
        int before = AraGetKbdLang();
        XKeyEvent ev = Key(k[0], static_cast<unsigned int>(k[1]));
        Result first = ImLookup(ev);
        // The same event again, with the same serial and time. It must not toggle, yet it must not
        // type its character either: a Ctrl+T that was used up stays silent on every lookup.
        Result again = Lookup(ev);
        EXPECT_NE(AraGetKbdLang(), before) << std::hex << k[0];
        EXPECT_EQ(first.count, 0) << std::hex << k[0];
        EXPECT_EQ(again.count, 0) << std::hex << k[0];
        // The next press of the same key toggles again.
        Lookup(Key(k[0], static_cast<unsigned int>(k[1])));
        // Each round toggles twice, so the next key starts from the same language.
        EXPECT_EQ(AraGetKbdLang(), before) << std::hex << k[0];
    }
}

TEST_F(XKeyTest, AltTogglesOnlyWhileMod1IsHeld)
{
    Result r = ImLookup(Key(XK_Alt_L));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    // Without Mod1 in the state this is an ordinary Alt press: no toggle and no text.
    EXPECT_EQ(r.count, 0);

    r = ImLookup(Key(XK_Alt_L, Mod1Mask));  // Alt_R already held
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.keysym, static_cast<KeySym>(XK_Alt_L));

    ImLookup(Key(XK_Alt_R, Mod1Mask));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
}

TEST_F(XKeyTest, MultiKeyTogglesAndTypesNothing)
{
    XKeyEvent ev = Key(XK_Multi_key);
    // A keyboard without a Multi_key would make the rest of the test say nothing.
    ASSERT_NE(ev.keycode, 0u);
    Result r = ImLookup(ev);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.keysym, static_cast<KeySym>(XK_Multi_key));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);

    // Outside the lookup (the toolkit's own keycode translation without
    // XKB) the keycode translation never toggles.
    unsigned int used = 0;
    KeySym sym = NoSymbol;
    XKeyEvent again = Key(XK_Multi_key);
    // A return value of 1 means the keycode was translated, and the keysym comes out as usual;
    // only the language must stay as the lookup above left it.
    EXPECT_EQ(_XTranslateKey(again.display, static_cast<KeyCode>(again.keycode), 0, &used, &sym), 1);
    EXPECT_EQ(sym, static_cast<KeySym>(XK_Multi_key));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
}

TEST_F(XKeyTest, DisabledToggleTypesTheToggleCharacter)
{
    AraSetToggleEnabled(0);
    Result r = ImLookup(Key(XK_t, ControlMask));
    EXPECT_EQ(r.count, 1);
    // Ctrl+T is the letter's code with the upper bits removed: 0x74 & 0x1f = 0x14.
    EXPECT_EQ(r.text, "\x14");
    ImLookup(Key(XK_Multi_key));
    ImLookup(Key(XK_Alt_L, Mod1Mask));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    // Also with the Arabic keyboard: control codes pass the map.
    AraSetKbdLang(ARA_KBD_ARABIC);
    EXPECT_EQ(ImLookup(Key(XK_t, ControlMask)).text, "\x14");
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
}

// ---- the characters ----

struct TypedCase {
    // An empty expected string means that the key types nothing in that setup. A string of two
    // bytes is a key that expands, such as b in the mswin layout, which gives LAM and ALEF.
    bool asmo, tashkil, data_proc;
    KeySym key;
    std::string expected;
};

TEST_F(XKeyTest, ArabicKeyboardTypesTheLayoutsCharacters)
{
    const TypedCase cases[] = {
        {false, true, false, XK_h, {ALEF}},
        {false, true, false, XK_b, {LAM, ALEF}},
        {false, true, false, XK_B, {LAM, ALEF_MADDA}},
        {false, true, false, XK_G, {LAM, ALEF_HAMZA_ABOVE}},
        {false, true, false, XK_T, {LAM, ALEF_HAMZA_BELOW}},
        {false, true, false, XK_U, ""},
        {false, true, false, XK_Q, {FATHA}},
        {false, false, false, XK_Q, ""},
        {false, true, false, XK_space, {NBSP}},
        {false, true, true, XK_1, "1"},
        {false, true, true, XK_less, "."},
        {false, true, true, XK_parenleft, ")"},
        {false, true, true, XK_C, "}"},
        {false, true, true, XK_space, {NBSP}},
        {false, true, false, XK_Return, "\r"},
        {false, true, false, XK_KP_5, {INDIC_FIVE}},
        {true, true, false, XK_h, {ALEF}},
        {true, true, false, XK_b, {ZAIN}},
        {true, true, false, XK_quotedbl, {ALEF_MADDA}},
        {true, true, false, XK_B, ""},
        {true, true, false, XK_space, {NBSP}},
    };
    for (const TypedCase &c : cases) {
        // Cases switch layout, tashkil and data processing, so each starts from the defaults.
        // Reset also selects the Latin keyboard, which is why the language is set after it.
        Reset();
        AraSetKbdLang(ARA_KBD_ARABIC);
        ara_cntx.imap = c.asmo ? ara_imap_asmo : ara_imap_mswin;
        if (!c.tashkil) AraTashkilOff();
        if (c.data_proc) AraDataProcOn();
        Result im = ImLookup(Key(c.key));
        // A newly built event, so the second lookup is a key press of its own and not a repeat of
        // the first.
        Result direct = Lookup(Key(c.key));
        const char *layout = c.asmo ? "asmo" : "mswin";
        EXPECT_EQ(im.text, c.expected) << layout << " key " << XKeysymToString(c.key);
        EXPECT_EQ(im.count, static_cast<int>(c.expected.size())) << XKeysymToString(c.key);
        EXPECT_EQ(im.keysym, c.key) << XKeysymToString(c.key);
        EXPECT_EQ(direct.text, c.expected) << layout << " key " << XKeysymToString(c.key);
    }
}

TEST_F(XKeyTest, ExpansionIsCutAtTheBufferSize)
{
    AraSetKbdLang(ARA_KBD_ARABIC);
    // The key b expands to LAM and ALEF. With room for one byte only LAM is stored, and the count
    // gives the bytes stored, 1, not the 2 that the full text needs.
    Result r = ImLookup(Key(XK_b), nullptr, 1);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.text, std::string{LAM});
    EXPECT_EQ(ImLookup(Key(XK_h), nullptr, 0).count, 0);
}

// These are Xlib's Control rules: letters lose their upper bits, so a and A both give 0x01, while
// 2, 3, 7, 8 and slash have control codes of their own. The digit 1 has none and stays "1". The
// NUL cases are built with an explicit length because a literal would come out empty.
TEST_F(XKeyTest, ControlCharacters)
{
    struct {
        KeySym key;
        std::string expected;
    } cases[] = {
        {XK_a, "\x01"}, {XK_A, "\x01"}, {XK_2, std::string(1, '\0')},
        {XK_3, "\x1b"}, {XK_7, "\x1f"}, {XK_8, "\x7f"},
        {XK_slash, "\x1f"}, {XK_space, std::string(1, '\0')}, {XK_1, "1"},
    };
    for (int lang : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
        AraSetKbdLang(lang);
        for (const auto &c : cases) {
            // Ctrl+1 yields an ordinary character and not a control code, so it is checked with
            // the Latin keyboard only.
            if (lang == ARA_KBD_ARABIC && c.key == XK_1) continue;
            std::string expected = c.expected;
            // The Arabic keyboard maps NUL and DEL to no character.
            if (lang == ARA_KBD_ARABIC && (expected[0] == '\0' || expected[0] == '\x7f'))
                expected.clear();
            EXPECT_EQ(ImLookup(Key(c.key, ControlMask)).text, expected)
                << XKeysymToString(c.key) << " lang " << lang;
        }
    }
}

TEST_F(XKeyTest, KeysymsWithoutLatin1TextTypeNothing)
{
    for (int lang : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
        AraSetKbdLang(lang);
        for (KeySym sym : {static_cast<KeySym>(XK_Arabic_alef), static_cast<KeySym>(XK_F1),
                           static_cast<KeySym>(XK_Left), static_cast<KeySym>(XK_Shift_L)}) {
            Result r = ImLookup(Key(sym));
            EXPECT_EQ(r.count, 0) << XKeysymToString(sym);
            EXPECT_EQ(r.keysym, sym);
        }
    }
    AraSetKbdLang(ARA_KBD_LATIN);
    char buf[4];
    // The keysym step called directly, with no event and no keycode. It returns the number of
    // bytes stored and the tests read just that many, as no terminator is expected.
    EXPECT_EQ(_XTranslateKeySym(zvtest::XDisplay(), NoSymbol, 0, buf, sizeof buf), 0);
    EXPECT_EQ(_XTranslateKeySym(zvtest::XDisplay(), XK_KP_Space, 0, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], ' ');
    EXPECT_EQ(_XTranslateKeySym(zvtest::XDisplay(), XK_Delete, 0, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], '\x7f');
}

TEST_F(XKeyTest, KeysymMapFollowsTheFirstByteOnlyWhenAsked)
{
    // With AR_KEYSYM_MAP=on (child process): the keysym becomes the first
    // byte stored, for Latin-1 keysyms below 0xFF that typed something.
    EXPECT_EQ(g_keysym_map_child,
              "latin-h:68/1 h:c7/1 b:e4/2 U:55/0 BackSpace:ff08/1 ydiaeresis:ff/1 ");

    // Here the variable was unset at the first lookup; setting it later
    // changes nothing.
    AraSetKbdLang(ARA_KBD_ARABIC);
    // This lookup makes sure the variable has been read before it is set below, even when this
    // test runs alone.
    EXPECT_EQ(ImLookup(Key(XK_h)).keysym, static_cast<KeySym>(XK_h));
    setenv("AR_KEYSYM_MAP", "on", 1);
    Result r = ImLookup(Key(XK_h));
    unsetenv("AR_KEYSYM_MAP");
    EXPECT_EQ(r.text, std::string{ALEF});
    EXPECT_EQ(r.keysym, static_cast<KeySym>(XK_h));
}

TEST_F(XKeyTest, LookupThatFindsNoMappingSetsNoSymbol)
{
    XKeyEvent ev = Key(XK_h);
    ev.display = nullptr;  // a keyboard mapping that cannot be had
    char buf[4];
    // Starts as a real keysym, so that NoSymbol afterwards can only have been written by the
    // lookup.
    KeySym sym = XK_h;
    EXPECT_EQ(XLookupString(&ev, buf, sizeof buf, &sym, nullptr), 0);
    EXPECT_EQ(sym, static_cast<KeySym>(NoSymbol));
}

TEST_F(XKeyTest, ReboundKeysymsTypeTheirString)
{
    // A connection of its own: a binding cannot be undone.
    static Display *dpy = XOpenDisplay(zvtest::DisplayName().c_str());
    // The connection and the flag are static, so repeating the test in one process reuses the
    // binding instead of making it again.
    ASSERT_NE(dpy, nullptr);
    static bool bound = false;
    if (!bound) {
        XRebindKeysym(dpy, XK_F1, nullptr, 0, reinterpret_cast<const unsigned char *>("hello"), 5);
        XRebindKeysym(dpy, XK_x, nullptr, 0, reinterpret_cast<const unsigned char *>("xyz"), 3);
        bound = true;
    }
    Window root = DefaultRootWindow(dpy);
    AraSetKbdLang(ARA_KBD_ARABIC);
    // Bound text is typed as it stands, even with the Arabic keyboard: the letters of "hello" and
    // "xyz" do not pass through the layout. It is cut at the buffer size like other text.
    EXPECT_EQ(Lookup(Key(dpy, root, XK_F1)).text, "hello");
    EXPECT_EQ(Lookup(Key(dpy, root, XK_F1), 2).text, "he");
    EXPECT_EQ(Lookup(Key(dpy, root, XK_x)).text, "xyz");
    // The binding is for the plain state only; other keys are mapped.
    EXPECT_EQ(Lookup(Key(dpy, root, XK_X)).text, "\xF2");  // mswin "X" is the sukun
    EXPECT_EQ(Lookup(Key(dpy, root, XK_h)).text, std::string{ALEF});
    // The toggle works on this second connection too, and the language it changes is the one the
    // whole process uses.
    EXPECT_EQ(Lookup(Key(dpy, root, XK_t, ControlMask)).count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(Lookup(Key(dpy, root, XK_h)).text, "h");
}

// ---- the toolkit's input-method lookup ----

TEST_F(XKeyTest, ImLookupStatusIsBothWithAndWithoutInputContext)
{
    AraSetKbdLang(ARA_KBD_ARABIC);
    Result r = ImLookup(Key(XK_h), zvtest::TopLevel());
    EXPECT_EQ(r.status, XLookupBoth);
    EXPECT_EQ(r.text, std::string{ALEF});
    r = ImLookup(Key(XK_Left), zvtest::TopLevel());
    // The status says that both text and keysym are present even though the count is 0, so a
    // caller has to check the count before it uses the buffer.
    EXPECT_EQ(r.status, XLookupBoth);
    EXPECT_EQ(r.count, 0);

    Widget top = zvtest::TopLevel();
    // Built once and kept under the shared top-level, so a repeated run does not add a second
    // widget.
    static Widget area = nullptr;
    if (!area) {
        Arg args[2];
        XtSetArg(args[0], XmNwidth, 50);
        XtSetArg(args[1], XmNheight, 50);
        area = XmCreateDrawingArea(top, const_cast<char *>("keys"), args, 2);
        XtManageChild(area);
        // The widgets are realized before the input method calls, because an input context belongs
        // to a window and XtWindow has none to give before that.
        XtRealizeWidget(top);
        XmImRegister(area, 0);
        XmImSetFocusValues(area, nullptr, 0);
        zvtest::ProcessPending();
    }
    XIC ic = XmImGetXIC(area, XmPER_SHELL, nullptr, 0);
    ASSERT_NE(ic, nullptr) << "no input context could be made";
    XKeyEvent ev = Key(zvtest::XDisplay(), XtWindow(area), XK_b);
    r = ImLookup(ev, area);
    EXPECT_EQ(r.status, XLookupBoth);
    EXPECT_EQ(r.text, (std::string{LAM, ALEF}));
    ev = Key(zvtest::XDisplay(), XtWindow(area), XK_t, ControlMask);
    r = ImLookup(ev, area);
    EXPECT_EQ(r.status, XLookupBoth);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
}

// ---- the local input method ----

// The X library's local input method (C locale, its Compose table) on a
// window of its own.
class LocalImTest : public XKeyTest {
protected:
    void SetUp() override
    {
        XKeyTest::SetUp();
        // A skip or a failed assertion in the base SetUp returns only from that function, so it
        // has to be checked here before the display is used.
        if (IsSkipped() || HasFatalFailure()) return;
        Display *dpy = zvtest::XDisplay();
        std::setlocale(LC_ALL, "C");
        ASSERT_TRUE(XSupportsLocale());
        XSetLocaleModifiers("");
        // The window is never mapped. The tests hand their events straight to the filter and the
        // lookups, so the server does not have to deliver anything.
        win_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
        im_ = XOpenIM(dpy, nullptr, nullptr, nullptr);
        ASSERT_NE(im_, nullptr);
        ic_ = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                        win_, XNFocusWindow, win_, nullptr);
        ASSERT_NE(ic_, nullptr);
        XSetICFocus(ic_);
    }
    void TearDown() override
    {
        // The context goes before its input method, and both before the window they refer to. The
        // null checks cover a SetUp that stopped halfway.
        if (ic_) XDestroyIC(ic_);
        if (im_) XCloseIM(im_);
        if (win_) XDestroyWindow(zvtest::XDisplay(), win_);
        XKeyTest::TearDown();
    }
    XKeyEvent WinKey(KeySym sym, unsigned int mods = 0, int type = KeyPress)
    {
        return Key(zvtest::XDisplay(), win_, sym, mods, type);
    }
    // Passes a copy of the event to Xlib's filter, with None so that the event's own window is
    // used. True means that the input method consumed the event and the widget would never see it.
    static bool Filter(XKeyEvent ev)
    {
        XEvent e;
        e.xkey = ev;
        return XFilterEvent(&e, None) == True;
    }

    Window win_ = 0;
    XIM im_ = nullptr;
    XIC ic_ = nullptr;
};

TEST_F(LocalImTest, FilterNeverToggles)
{
    XKeyEvent press = WinKey(XK_t, ControlMask);
    XKeyEvent release = WinKey(XK_t, ControlMask, KeyRelease);
    release.serial = press.serial;

    // The dispatch filters the press first, then the widget looks it up.
    EXPECT_FALSE(Filter(press));
    // If the filter toggled as well, the lookup that follows would switch a second time and the
    // press would have no effect.
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(AraGetToggleEnabled(), 1);
    EXPECT_EQ(ImLookup(press).count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    EXPECT_FALSE(Filter(release));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);

    // Alt_L while Alt_R is held: press and release through the filter.
    XKeyEvent alt = WinKey(XK_Alt_L, Mod1Mask);
    XKeyEvent alt_up = WinKey(XK_Alt_L, Mod1Mask, KeyRelease);
    EXPECT_FALSE(Filter(alt));
    ImLookup(alt);
    EXPECT_FALSE(Filter(alt_up));
    // Arabic before the press, Latin after it: exactly one change, made by the lookup and not by
    // either pass through the filter.
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(AraGetToggleEnabled(), 1);
}

TEST_F(LocalImTest, MultiKeyReachesTheWidget)
{
    XKeyEvent multi = WinKey(XK_Multi_key);
    // While the toggle is enabled the filter must let Multi_key through, although the Compose
    // table could start a sequence with it; the switch happens in the widget's lookup.
    EXPECT_FALSE(Filter(multi));
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
    EXPECT_EQ(ImLookup(multi).count, 0);
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    EXPECT_FALSE(Filter(WinKey(XK_Multi_key, 0, KeyRelease)));
}

TEST_F(LocalImTest, WithTheToggleOffComposeKeepsMultiKey)
{
    AraSetToggleEnabled(0);
    // The Compose table starts sequences with Multi_key: the filter uses it.
    EXPECT_TRUE(Filter(WinKey(XK_Multi_key)));
    EXPECT_EQ(AraGetToggleEnabled(), 0);  // left as the program set it
    EXPECT_EQ(AraGetKbdLang(), ARA_KBD_LATIN);
}

TEST_F(LocalImTest, InputMethodLineOnlyWhenTracing)
{
    char buf[16];
    KeySym sym = NoSymbol;
    Status status = 0;

    testing::internal::CaptureStdout();
    XKeyEvent h = WinKey(XK_h);
    int n = XmbLookupString(ic_, &h, buf, sizeof buf, &sym, &status);
    // Text still in the C library's buffer has to reach the captured stream before the capture
    // ends.
    std::fflush(stdout);
    std::string quiet = testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(sym, static_cast<KeySym>(XK_h));
    EXPECT_EQ(quiet.find("IMConv"), std::string::npos) << quiet;

    ara_trace = 1;
    testing::internal::CaptureStdout();
    h = WinKey(XK_h);
    n = XmbLookupString(ic_, &h, buf, sizeof buf, &sym, &status);
    std::fflush(stdout);
    std::string traced = testing::internal::GetCapturedStdout();
    // Cleared before the checks, since Reset does not touch it and later tests would otherwise
    // print trace lines.
    ara_trace = 0;
    EXPECT_EQ(n, 1);
    // The keysym is printed in hex: 68 is XK_h.
    EXPECT_NE(traced.find("IMConv:  count = 1 symb=68 \n"), std::string::npos) << traced;
}

}  // namespace
