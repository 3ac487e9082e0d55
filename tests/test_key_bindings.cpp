// Every key binding of the text field's and the text widget's translation
// tables, typed as real key events (XTEST) on the private server: one
// table of keys, starting state and expected value, cursor and selection,
// run on our widgets in both directions and on the installed toolkit's own
// XmTextField and XmText in another process holding the same state; and
// Home and End in the fields of the toolkit's dialogs, ours beside the
// toolkit's own.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/FileSB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ara.h"
#include "program.h"

namespace {

// ---- What a row starts from and ends with. ----

// Value, cursor and selection; left == right means no selection.
struct State {
    std::string value;
    long cursor = 0;
    long left = 0, right = 0;
};

bool operator==(const State &a, const State &b) {
    return a.value == b.value && a.cursor == b.cursor && a.left == b.left && a.right == b.right;
}

std::ostream &operator<<(std::ostream &os, const State &s) {
    std::string shown;
    for (char c : s.value) shown += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    os << "\"" << shown << "\" cursor " << s.cursor;
    if (s.left != s.right) os << " selection " << s.left << ".." << s.right;
    return os;
}

// ---- Keys. ----

// "Shift+Ctrl+Left": the keys held down in the order written, then
// released in reverse, as a hand does; Shift, Ctrl and Alt are the left
// keys.
std::vector<KeySym> ChordKeys(const std::string &chord) {
    std::vector<KeySym> keys;
    std::stringstream in(chord);
    std::string name;
    while (std::getline(in, name, '+')) {
        KeySym k = name == "Shift" ? XK_Shift_L
                 : name == "Ctrl"  ? XK_Control_L
                 : name == "Alt"   ? XK_Alt_L
                                   : XStringToKeysym(name.c_str());
        keys.push_back(k);
    }
    return keys;
}

void Type(const std::vector<std::string> &chords) {
    Display *dpy = zvtest::XDisplay();
    for (const std::string &chord : chords) {
        const std::vector<KeySym> keys = ChordKeys(chord);
        for (KeySym k : keys) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *k), False, CurrentTime);
    }
    XSync(dpy, False);
}

// ---- Our widgets. ----

State StateOf(Widget w) {
    State s;
    char *v = XmTextGetString(w);
    s.value = v ? v : "";
    XtFree(v);
    s.cursor = XmTextGetInsertionPosition(w);
    XmTextPosition l = 0, r = 0;
    if (XmTextGetSelectionPosition(w, &l, &r) && l < r) {
        s.left = l;
        s.right = r;
    }
    return s;
}

enum class Kind { kField, kText };

// One of our widgets in a shell of its own with the keyboard focus, set
// to `start` by a program's calls.
class Ours {
public:
    Ours(Kind kind, const State &start) {
        Display *dpy = zvtest::XDisplay();
        static XmFontList fonts = zvtest::FontList("fixed");
        shell_ = XtVaAppCreateShell("keys", "ZvTest", applicationShellWidgetClass, dpy, XmNx, 0, XmNy, 0,
                                    nullptr);
        std::vector<Arg> args = {zvtest::A(XmNfontList, reinterpret_cast<XtArgVal>(fonts)),
                                 zvtest::A(XmNcolumns, 30), zvtest::A(XmNblinkRate, 0),
                                 zvtest::A(XmNvalue, reinterpret_cast<XtArgVal>(start.value.c_str()))};
        if (kind == Kind::kText) {
            args.push_back(zvtest::A(XmNeditMode, XmMULTI_LINE_EDIT));
            args.push_back(zvtest::A(XmNrows, 5));
        }
        w_ = XtCreateManagedWidget("keys", kind == Kind::kText ? xmTextWidgetClass : xmTextFieldWidgetClass,
                                   shell_, args.data(), static_cast<Cardinal>(args.size()));
        XtRealizeWidget(shell_);
        zvtest::ProcessPending();
        XSetInputFocus(dpy, XtWindow(shell_), RevertToParent, CurrentTime);
        XmProcessTraversal(w_, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
        XmTextSetInsertionPosition(w_, start.cursor);
        if (start.left < start.right)
            XmTextSetSelection(w_, start.left, start.right, zvtest::KeyEvent(dpy, XtWindow(w_), XK_F12, 0).time);
        zvtest::ProcessPending();
    }
    ~Ours() {
        XtDestroyWidget(shell_);
        zvtest::ProcessPending();
    }
    Ours(const Ours &) = delete;
    Ours &operator=(const Ours &) = delete;

    Widget widget() const { return w_; }
    State Now() const { return StateOf(w_); }

private:
    Widget shell_ = nullptr, w_ = nullptr;
};

// ---- The installed toolkit's widget, in another process. ----

// Bytes as the peers' commands carry them: two hex digits each, "-" for
// none (texttest::FromHex reads them back).
std::string ToPeerHex(const std::string &bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out.empty() ? "-" : out;
}

class Toolkit {
public:
    explicit Toolkit(Kind kind) : program_(Args(kind)) {}
    explicit Toolkit(const std::vector<std::string> &args) : program_(args) {}

    static std::vector<std::string> Args(Kind kind) {
        std::vector<std::string> a = {kind == Kind::kText ? ZV_TEXT_PEER_PATH : ZV_FIELD_PEER_PATH, "400", "0", ""};
        if (kind == Kind::kText) a.push_back("multi-line");
        for (const char *r : {"*fontList: fixed", "*blinkRate: 0"}) {
            a.push_back("-xrm");
            a.push_back(r);
        }
        return a;
    }
    bool Start() {
        if (program_.WaitLine("ready", &seen_) != "ready") return false;
        program_.Send("window\n");
        std::string line = program_.WaitLine("window ", &seen_);
        unsigned long id = 0;
        if (std::sscanf(line.c_str(), "window %lu", &id) != 1) return false;
        window_ = id;
        return true;
    }
    // Gives the peer's shell the keyboard focus.
    void Focus() {
        XSetInputFocus(zvtest::XDisplay(), window_, RevertToParent, CurrentTime);
        XSync(zvtest::XDisplay(), False);
    }
    // A new widget in the state a program's calls give it.
    bool Fresh(const State &s) {
        program_.Send("fresh " + ToPeerHex(s.value) + " " + std::to_string(s.cursor) + " " + std::to_string(s.left) + " " +
                      std::to_string(s.right) + "\n");
        return !program_.WaitLine("state ", &seen_).empty();
    }
    // The state once the peer has handled every event sent to it so far.
    bool Now(State *s) {
        program_.Send("state\n");
        std::string line = program_.WaitLine("state ", &seen_);
        char hex[8192] = "";
        long c = 0, l = 0, r = 0;
        int n = std::sscanf(line.c_str(), "state %ld %ld %ld %8191s", &c, &l, &r, hex);
        if (n < 3) return false;
        s->value = n == 4 ? texttest::FromHex(hex) : "";
        s->cursor = c;
        s->left = l < r ? l : 0;
        s->right = l < r ? r : 0;
        return true;
    }

private:
    texttest::Program program_;
    size_t seen_ = 0;
    Window window_ = None;
};

// ---- The table. ----

// How the installed toolkit's widget stands to a row.
enum class Peer {
    kSame,       // it has the binding and gives the expected state
    kNone,       // it has no such binding (ours only)
    kDiffers,    // it gives `toolkit`: ours is meant to differ (the row says why)
};

struct Row {
    const char *what;
    std::vector<std::string> keys;
    State start;
    State want;
    Peer peer = Peer::kSame;
    State toolkit = {};  // with kDiffers
    int direction_switches = 0, keyboard_switches = 0;  // of the layer, ours only
    // Ours right-to-left, where it differs: the page keys scroll by
    // pixels, and a Latin line in a right-to-left field or text rests with
    // its end at the right margin.
    std::optional<State> rtl = std::nullopt;
};

Row RightToLeft(Row row, const State &rtl) {
    row.rtl = rtl;
    return row;
}

// Results of ours in both directions and of the toolkit's widget, row by
// row; a failing row names all three.  The virtual keys osfCopy, osfCut,
// osfPaste, osfPrimaryPaste, osfPageLeft, osfPageRight, osfClear and
// osfSelect have no key on this server: their bindings cannot be typed.
void RunTable(Kind kind, const std::vector<Row> &rows) {
    std::vector<State> ltr, rtl, peer(rows.size());
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        for (const Row &row : rows) {
            AraSetDirection(direction);
            AraSetKbdLang(ARA_KBD_LATIN);
            Ours ours(kind, row.start);
            Type(row.keys);
            zvtest::ProcessPending();
            const int d = AraGetDirection() != direction, k = AraGetKbdLang() != ARA_KBD_LATIN;
            EXPECT_EQ(d, row.direction_switches % 2) << row.what;
            EXPECT_EQ(k, row.keyboard_switches % 2) << row.what;
            (direction == ARA_DIR_LTR ? ltr : rtl).push_back(ours.Now());
        }
    }
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    Toolkit toolkit(kind);
    ASSERT_TRUE(toolkit.Start());
    toolkit.Focus();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].peer == Peer::kNone) continue;
        ASSERT_TRUE(toolkit.Fresh(rows[i].start)) << rows[i].what;
        Type(rows[i].keys);
        ASSERT_TRUE(toolkit.Now(&peer[i])) << rows[i].what;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        std::stringstream all;
        all << row.what << " from " << row.start << ":\n  ours left-to-right " << ltr[i] << "\n  ours right-to-left "
            << rtl[i];
        if (row.peer != Peer::kNone) all << "\n  toolkit            " << peer[i];
        EXPECT_EQ(ltr[i], row.want) << all.str();
        EXPECT_EQ(rtl[i], row.rtl ? *row.rtl : row.want) << all.str();
        if (row.peer == Peer::kSame) {
            EXPECT_EQ(peer[i], row.want) << all.str();
        } else if (row.peer == Peer::kDiffers) {
            EXPECT_EQ(peer[i], row.toolkit) << all.str();
        }
    }
}

class KeyBindings : public ::testing::Test {
protected:
    void SetUp() override { ZV_REQUIRE_X(); }
    int direction_ = AraGetDirection(), kbd_ = AraGetKbdLang();
    void TearDown() override {
        AraSetDirection(direction_);
        AraSetKbdLang(kbd_);
    }
};

const std::string kWords = "abc def ghi";

State At(const std::string &v, long c) { return {v, c, 0, 0}; }
State Sel(const std::string &v, long c, long l, long r) { return {v, c, l, r}; }
State AtEnd(const std::string &v) { return {v, static_cast<long>(v.size()), 0, 0}; }

TEST_F(KeyBindings, TextField) {
    const std::string w = kWords, lv = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP";
    std::vector<Row> rows = {
        // self-insert, Shift+space, typing over a selection
        {"x", {"x"}, At(w, 3), At("abcx def ghi", 4)},
        {"Shift+space", {"Shift+space"}, At(w, 3), At("abc  def ghi", 4)},
        {"x over a selection", {"x"}, Sel(w, 3, 0, 3), At("x def ghi", 1)},
        {"x over a selection, cursor at its start", {"Shift+Left", "Shift+Left", "x"}, At(w, 3), At("ax def ghi", 2)},
        {"x over a selection, cursor inside", {"Shift+F8", "Left", "x"}, Sel(w, 3, 0, 3), At("x def ghi", 1)},
        // character and word movement, plain and extending
        {"Left", {"Left"}, At(w, 3), At(w, 2)},
        {"Left collapses a selection", {"Left"}, Sel(w, 3, 0, 3), At(w, 2)},
        {"Right", {"Right"}, At(w, 3), At(w, 4)},
        {"Shift+Left", {"Shift+Left"}, At(w, 3), Sel(w, 2, 2, 3)},
        {"Shift+Right", {"Shift+Right"}, At(w, 3), Sel(w, 4, 3, 4)},
        {"Ctrl+Left", {"Ctrl+Left"}, At(w, 6), At(w, 4)},
        {"Ctrl+Right", {"Ctrl+Right"}, At(w, 1), At(w, 4)},
        {"Shift+Ctrl+Left", {"Shift+Ctrl+Left"}, At(w, 6), Sel(w, 4, 4, 6)},
        {"Shift+Ctrl+Right", {"Shift+Ctrl+Right"}, At(w, 1), Sel(w, 4, 1, 4)},
        {"Home", {"Home"}, At(w, 5), At(w, 0)},
        {"End", {"End"}, At(w, 2), At(w, 11)},
        {"Shift+Home", {"Shift+Home"}, At(w, 5), Sel(w, 0, 0, 5)},
        {"Shift+End", {"Shift+End"}, At(w, 2), Sel(w, 11, 2, 11)},
        // extending a selection a program made: from its own ends (the
        // toolkit's field extends from an older anchor)
        {"Shift+Home after a set selection", {"Shift+Home"}, Sel(w, 7, 4, 7), Sel(w, 0, 0, 4), Peer::kDiffers, At(w, 0)},
        {"Shift+End after a set selection", {"Shift+End"}, Sel(w, 7, 4, 7), Sel(w, 11, 4, 11), Peer::kDiffers,
         Sel(w, 11, 0, 11)},
        {"Shift+Ctrl+Left after a set selection", {"Shift+Ctrl+Left"}, Sel(w, 7, 4, 7), At(w, 4), Peer::kDiffers,
         Sel(w, 4, 0, 4)},
        {"Shift+Ctrl+Right after a set selection", {"Shift+Ctrl+Right"}, Sel(w, 7, 4, 7), Sel(w, 8, 4, 8),
         Peer::kDiffers, Sel(w, 8, 0, 8)},
        {"Shift+Left after a set selection", {"Shift+Left"}, Sel(w, 7, 4, 7), Sel(w, 6, 4, 6)},
        {"Shift+Right after a set selection", {"Shift+Right"}, Sel(w, 7, 4, 7), Sel(w, 8, 4, 8)},
        // deleting
        {"BackSpace", {"BackSpace"}, At(w, 3), At("ab def ghi", 2)},
        {"BackSpace with a selection", {"BackSpace"}, Sel(w, 7, 4, 7), At("abc  ghi", 4)},
        {"Delete", {"Delete"}, At(w, 3), At("abcdef ghi", 3)},
        {"Delete with a selection", {"Delete"}, Sel(w, 7, 4, 7), At("abc  ghi", 4)},
        {"Ctrl+Delete", {"Ctrl+Delete"}, At(w, 3), At("abc", 3)},
        {"Ctrl+Delete with a selection", {"Ctrl+Delete"}, Sel(w, 7, 4, 7), At("abc  ghi", 4)},
        // the clipboard and the primary selection
        {"Shift+Delete, End, Shift+Insert", {"Shift+Delete", "End", "Shift+Insert"}, Sel(w, 7, 4, 7), At("abc  ghidef", 11)},
        {"Ctrl+Insert, End, Shift+Insert", {"Ctrl+Insert", "End", "Shift+Insert"}, Sel(w, 7, 4, 7), At("abc def ghidef", 14)},
        {"Ctrl+Alt+Insert", {"Ctrl+Alt+Insert"}, Sel(w, 7, 4, 7), Sel("abc defdef ghi", 10, 4, 7)},
        {"Shift+Alt+Delete into its own selection", {"Shift+Alt+Delete"}, Sel(w, 7, 4, 7), Sel(w, 7, 4, 7)},
        // scrolling by a field's width; extending from the anchor to where
        // the cursor went (the toolkit's field selects from the start); the
        // view keeps a cell free beyond the cursor for the next character,
        // so a page back lands one character before the toolkit's
        RightToLeft({"Ctrl+Prior", {"Ctrl+Prior"}, At(lv, 50), At(lv, 29), Peer::kDiffers, At(lv, 30)}, At(lv, 50)),
        RightToLeft({"Ctrl+Next", {"Ctrl+Next"}, At(lv, 10), At(lv, 40)}, At(lv, 0)),
        RightToLeft({"Shift+Ctrl+Prior", {"Shift+Ctrl+Prior"}, At(lv, 50), Sel(lv, 29, 29, 50), Peer::kDiffers,
                     Sel(lv, 0, 0, 50)},
                    At(lv, 50)),
        RightToLeft({"Shift+Ctrl+Next", {"Shift+Ctrl+Next"}, At(lv, 10), Sel(lv, 40, 10, 40), Peer::kDiffers,
                     Sel(lv, 0, 0, 10)},
                    Sel(lv, 0, 0, 10)),
        // a value that fits the field stays in place, the cursor too
        {"Ctrl+Next in a value that fits", {"Ctrl+Next"}, At(w, 3), At(w, 3)},
        {"Ctrl+Prior in a value that fits", {"Ctrl+Prior"}, At(w, 3), At(w, 3)},
        {"Shift+Ctrl+Next in a value that fits", {"Shift+Ctrl+Next"}, At(w, 3), At(w, 3)},
        // anchor, add mode, select all
        {"Ctrl+space, Right, Right, Shift+Ctrl+space", {"Ctrl+space", "Right", "Right", "Shift+Ctrl+space"}, At(w, 2),
         Sel(w, 4, 2, 4)},
        {"Shift+F8, Right keeps the selection", {"Shift+F8", "Right"}, Sel(w, 3, 0, 3), Sel(w, 4, 0, 3)},
        {"Ctrl+slash", {"Ctrl+slash"}, At(w, 3), Sel(w, 3, 0, 11)},
        {"Ctrl+backslash", {"Ctrl+backslash"}, Sel(w, 3, 0, 3), At(w, 3)},
        // activation, cancel, help and traversal change nothing here
        {"Return", {"Return"}, At(w, 3), At(w, 3)},
        {"KP_Enter", {"KP_Enter"}, At(w, 3), At(w, 3)},
        {"Escape", {"Escape"}, Sel(w, 3, 0, 3), Sel(w, 3, 0, 3)},
        {"F1", {"F1"}, At(w, 3), At(w, 3)},
        {"Tab", {"Tab"}, At(w, 3), At(w, 3)},
        {"Shift+Tab", {"Shift+Tab"}, At(w, 3), At(w, 3)},
        {"Ctrl+Tab", {"Ctrl+Tab"}, At(w, 3), At(w, 3)},
        {"Up", {"Up"}, At(w, 3), At(w, 3)},
        {"Down", {"Down"}, At(w, 3), At(w, 3)},
        // overstrike has no key in our table (the toolkit's Insert toggles it)
        {"Insert, x", {"Insert", "x"}, At(w, 0), At("xabc def ghi", 1), Peer::kDiffers, At("xbc def ghi", 1)},
        // the Arabic switches
        {"Ctrl+o", {"Ctrl+o"}, At(w, 3), At(w, 3), Peer::kNone, {}, 1, 0},
        {"Ctrl+Shift_L", {"Ctrl+Shift_L"}, At(w, 3), At(w, 3), Peer::kNone, {}, 1, 0},
        {"Ctrl+Shift_R", {"Ctrl+Shift_R"}, At(w, 3), At(w, 3), Peer::kNone, {}, 1, 0},
        {"Ctrl+Shift_L+Shift_R", {"Ctrl+Shift_L+Shift_R"}, At(w, 3), At(w, 3), Peer::kNone, {}, 1, 0},
        {"Alt+Shift_L", {"Alt+Shift_L"}, At(w, 3), At(w, 3), Peer::kNone, {}, 0, 1},
        {"Alt+Shift_R", {"Alt+Shift_R"}, At(w, 3), At(w, 3), Peer::kNone, {}, 0, 1},
        {"Alt+Shift_L+Shift_R", {"Alt+Shift_L+Shift_R"}, At(w, 3), At(w, 3), Peer::kNone, {}, 0, 1},
        {"Ctrl+t", {"Ctrl+t"}, At(w, 3), At(w, 3), Peer::kNone, {}, 0, 1},
    };
    RunTable(Kind::kField, rows);
}

TEST_F(KeyBindings, Text) {
    // Lines: "abc def" 0..7, "ghi jkl" 8..15, "" 16, "mno pqr" 17..24, "stu vwx" 25..32.
    const std::string t = "abc def\nghi jkl\n\nmno pqr\nstu vwx";
    std::string pages;
    for (int i = 1; i <= 12; ++i) pages += "line" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
    const std::string wide = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP\nshort";
    std::vector<Row> rows = {
        // self-insert, Shift+space, typing over a selection, Return and Tab
        {"x", {"x"}, At(t, 3), At("abcx def\nghi jkl\n\nmno pqr\nstu vwx", 4)},
        {"Shift+space", {"Shift+space"}, At(t, 3), At("abc  def\nghi jkl\n\nmno pqr\nstu vwx", 4)},
        {"x over a selection", {"x"}, Sel(t, 3, 0, 3), At("x def\nghi jkl\n\nmno pqr\nstu vwx", 1)},
        {"x over a selection, cursor at its start", {"Shift+Left", "Shift+Left", "x"}, At(t, 3),
         At("ax def\nghi jkl\n\nmno pqr\nstu vwx", 2)},
        {"x over a selection, cursor inside", {"Shift+F8", "Left", "x"}, Sel(t, 3, 0, 3),
         At("x def\nghi jkl\n\nmno pqr\nstu vwx", 1)},
        {"Return", {"Return"}, At(t, 3), At("abc\n def\nghi jkl\n\nmno pqr\nstu vwx", 4)},
        {"Ctrl+Return", {"Ctrl+Return"}, At(t, 3), At(t, 3)},
        {"KP_Enter", {"KP_Enter"}, At(t, 3), At(t, 3)},
        {"Tab", {"Tab"}, At(t, 3), At("abc\t def\nghi jkl\n\nmno pqr\nstu vwx", 4)},
        {"Shift+Tab", {"Shift+Tab"}, At(t, 3), At(t, 3)},
        {"Ctrl+Tab", {"Ctrl+Tab"}, At(t, 3), At(t, 3)},
        {"Shift+Ctrl+Tab", {"Shift+Ctrl+Tab"}, At(t, 3), At(t, 3)},
        // characters and words
        {"Left", {"Left"}, At(t, 8), At(t, 7)},
        {"Right", {"Right"}, At(t, 7), At(t, 8)},
        {"Shift+Left", {"Shift+Left"}, At(t, 3), Sel(t, 2, 2, 3)},
        {"Shift+Right", {"Shift+Right"}, At(t, 3), Sel(t, 4, 3, 4)},
        {"Ctrl+Left", {"Ctrl+Left"}, At(t, 10), At(t, 8)},
        // a word ends where the next one starts, across lines (the
        // toolkit's text stops before the newline)
        {"Ctrl+Right", {"Ctrl+Right"}, At(t, 5), At(t, 8), Peer::kDiffers, At(t, 7)},
        {"Shift+Ctrl+Left", {"Shift+Ctrl+Left"}, At(t, 10), Sel(t, 8, 8, 10)},
        {"Shift+Ctrl+Right", {"Shift+Ctrl+Right"}, At(t, 1), Sel(t, 4, 1, 4)},
        // lines, the text, paragraphs and pages
        {"Home", {"Home"}, At(t, 10), At(t, 8)},
        {"End", {"End"}, At(t, 10), At(t, 15)},
        {"Shift+Home", {"Shift+Home"}, At(t, 10), Sel(t, 8, 8, 10)},
        {"Shift+End", {"Shift+End"}, At(t, 10), Sel(t, 15, 10, 15)},
        {"Ctrl+Home", {"Ctrl+Home"}, At(t, 10), At(t, 0)},
        {"Ctrl+End", {"Ctrl+End"}, At(t, 10), At(t, 32)},
        {"Shift+Ctrl+Home", {"Shift+Ctrl+Home"}, At(t, 10), Sel(t, 0, 0, 10)},
        {"Shift+Ctrl+End", {"Shift+Ctrl+End"}, At(t, 10), Sel(t, 32, 10, 32)},
        {"Up", {"Up"}, At(t, 10), At(t, 2)},
        {"Down", {"Down"}, At(t, 10), At(t, 16)},
        {"Shift+Up", {"Shift+Up"}, At(t, 10), Sel(t, 2, 2, 10)},
        {"Shift+Down", {"Shift+Down"}, At(t, 10), Sel(t, 16, 10, 16)},
        {"Ctrl+Up", {"Ctrl+Up"}, At(t, 20), At(t, 17)},
        {"Ctrl+Down", {"Ctrl+Down"}, At(t, 3), At(t, 17)},
        {"Shift+Ctrl+Up", {"Shift+Ctrl+Up"}, At(t, 20), Sel(t, 17, 17, 20)},
        {"Shift+Ctrl+Down", {"Shift+Ctrl+Down"}, At(t, 3), Sel(t, 17, 3, 17)},
        {"Next", {"Next"}, At(pages, 2), At(pages, 30)},
        {"Prior", {"Prior"}, At(pages, 79), At(pages, 51)},
        {"Shift+Next", {"Shift+Next"}, At(pages, 2), Sel(pages, 30, 2, 30)},
        {"Shift+Prior", {"Shift+Prior"}, At(pages, 79), Sel(pages, 51, 51, 79)},
        // the view keeps a cell free beyond the cursor for the next
        // character: a page back lands one character before the toolkit's
        RightToLeft({"Ctrl+Prior", {"Ctrl+Prior"}, At(wide, 50), At(wide, 29), Peer::kDiffers, At(wide, 30)},
                    At(wide, 50)),
        RightToLeft({"Ctrl+Next", {"Ctrl+Next"}, At(wide, 10), At(wide, 40)}, At(wide, 1)),
        RightToLeft({"Shift+Ctrl+Prior", {"Shift+Ctrl+Prior"}, At(wide, 50), Sel(wide, 29, 29, 50), Peer::kDiffers,
                     Sel(wide, 30, 30, 50)},
                    At(wide, 50)),
        RightToLeft({"Shift+Ctrl+Next", {"Shift+Ctrl+Next"}, At(wide, 10), Sel(wide, 40, 10, 40)}, Sel(wide, 1, 1, 10)),
        // extending a selection a program made: from its own ends (the
        // toolkit's text extends from an older anchor)
        {"Shift+Home after a set selection", {"Shift+Home"}, Sel(t, 13, 10, 13), Sel(t, 8, 8, 10), Peer::kDiffers,
         Sel(t, 8, 0, 8)},
        {"Shift+End after a set selection", {"Shift+End"}, Sel(t, 13, 10, 13), Sel(t, 15, 10, 15), Peer::kDiffers,
         Sel(t, 15, 0, 15)},
        {"Shift+Ctrl+Home after a set selection", {"Shift+Ctrl+Home"}, Sel(t, 13, 10, 13), Sel(t, 0, 0, 10),
         Peer::kDiffers, At(t, 0)},
        {"Shift+Ctrl+End after a set selection", {"Shift+Ctrl+End"}, Sel(t, 13, 10, 13), Sel(t, 32, 10, 32),
         Peer::kDiffers, Sel(t, 32, 0, 32)},
        {"Shift+Ctrl+Left after a set selection", {"Shift+Ctrl+Left"}, Sel(t, 13, 10, 13), Sel(t, 12, 10, 12),
         Peer::kDiffers, Sel(t, 12, 0, 12)},
        {"Shift+Ctrl+Right after a set selection", {"Shift+Ctrl+Right"}, Sel(t, 13, 10, 13), Sel(t, 17, 10, 17),
         Peer::kDiffers, Sel(t, 15, 0, 15)},
        {"Shift+Up after a set selection", {"Shift+Up"}, Sel(t, 13, 10, 13), Sel(t, 5, 5, 10), Peer::kDiffers,
         Sel(t, 5, 0, 5)},
        {"Shift+Left after a set selection", {"Shift+Left"}, Sel(t, 13, 10, 13), Sel(t, 12, 10, 12)},
        {"Shift+Right after a set selection", {"Shift+Right"}, Sel(t, 13, 10, 13), Sel(t, 14, 10, 14)},
        // deleting
        {"BackSpace", {"BackSpace"}, At(t, 8), At("abc defghi jkl\n\nmno pqr\nstu vwx", 7)},
        {"BackSpace with a selection", {"BackSpace"}, Sel(t, 7, 4, 7), At("abc \nghi jkl\n\nmno pqr\nstu vwx", 4)},
        {"Delete", {"Delete"}, At(t, 7), At("abc defghi jkl\n\nmno pqr\nstu vwx", 7)},
        {"Delete with a selection", {"Delete"}, Sel(t, 7, 4, 7), At("abc \nghi jkl\n\nmno pqr\nstu vwx", 4)},
        {"Ctrl+Delete", {"Ctrl+Delete"}, At(t, 3), At("abc\nghi jkl\n\nmno pqr\nstu vwx", 3)},
        {"Ctrl+Delete with a selection", {"Ctrl+Delete"}, Sel(t, 7, 4, 7), At("abc \nghi jkl\n\nmno pqr\nstu vwx", 4)},
        // the clipboard and the primary selection
        {"Shift+Delete, Ctrl+End, Shift+Insert", {"Shift+Delete", "Ctrl+End", "Shift+Insert"}, Sel(t, 7, 4, 7),
         At("abc \nghi jkl\n\nmno pqr\nstu vwxdef", 32)},
        {"Ctrl+Insert, Ctrl+End, Shift+Insert", {"Ctrl+Insert", "Ctrl+End", "Shift+Insert"}, Sel(t, 7, 4, 7),
         At("abc def\nghi jkl\n\nmno pqr\nstu vwxdef", 35)},
        {"Ctrl+Alt+Insert", {"Ctrl+Alt+Insert"}, Sel(t, 7, 4, 7), Sel("abc defdef\nghi jkl\n\nmno pqr\nstu vwx", 10, 4, 7)},
        {"Shift+Alt+Delete into its own selection", {"Shift+Alt+Delete"}, Sel(t, 7, 4, 7), Sel(t, 7, 4, 7)},
        // anchor, add mode, select all
        {"Ctrl+space, Right, Right, Shift+Ctrl+space", {"Ctrl+space", "Right", "Right", "Shift+Ctrl+space"}, At(t, 2),
         Sel(t, 4, 2, 4)},
        {"Shift+F8, Right keeps the selection", {"Shift+F8", "Right"}, Sel(t, 3, 0, 3), Sel(t, 4, 0, 3)},
        {"Ctrl+slash", {"Ctrl+slash"}, At(t, 3), Sel(t, 3, 0, 32)},
        {"Ctrl+backslash", {"Ctrl+backslash"}, Sel(t, 3, 0, 3), At(t, 3)},
        {"Escape", {"Escape"}, Sel(t, 3, 0, 3), Sel(t, 3, 0, 3)},
        {"F1", {"F1"}, At(t, 3), At(t, 3)},
        // overstrike has no key in our table (the toolkit's Insert toggles it)
        {"Insert, x", {"Insert", "x"}, At(t, 0), At("xabc def\nghi jkl\n\nmno pqr\nstu vwx", 1), Peer::kDiffers,
         At("xbc def\nghi jkl\n\nmno pqr\nstu vwx", 1)},
        // the Arabic switches: Alt with the right Shift selects Arabic, with
        // the left Shift Latin
        {"Ctrl+o", {"Ctrl+o"}, At(t, 3), At(t, 3), Peer::kNone, {}, 1, 0},
        {"Ctrl+Shift_L", {"Ctrl+Shift_L"}, At(t, 3), At(t, 3), Peer::kNone, {}, 1, 0},
        {"Ctrl+Shift_R", {"Ctrl+Shift_R"}, At(t, 3), At(t, 3), Peer::kNone, {}, 1, 0},
        {"Ctrl+Shift_L+Shift_R", {"Ctrl+Shift_L+Shift_R"}, At(t, 3), At(t, 3), Peer::kNone, {}, 1, 0},
        {"Alt+Shift_L", {"Alt+Shift_L"}, At(t, 3), At(t, 3), Peer::kNone, {}, 0, 0},
        {"Alt+Shift_R", {"Alt+Shift_R"}, At(t, 3), At(t, 3), Peer::kNone, {}, 0, 1},
        {"Alt+Shift_L+Shift_R", {"Alt+Shift_L+Shift_R"}, At(t, 3), At(t, 3), Peer::kNone, {}, 0, 1},
        {"Ctrl+t", {"Ctrl+t"}, At(t, 3), At(t, 3), Peer::kNone, {}, 0, 1},
    };
    RunTable(Kind::kText, rows);
}

// ---- The toolkit's dialogs. ----

// The selection box of the toolkit's dialogs gives every text field it
// holds its own bindings of Home, End, Up and Down, which move through its
// list: a prompt dialog's hidden list has nothing, so the keys do nothing;
// a file dialog's selection field takes the first or last file.  The
// toolkit's own field and ours answer alike in the same dialog.
enum class Dialog { kPrompt, kFile, kFilter };

// One of the toolkit's dialogs in this process, our field in it, holding
// the keyboard focus.
class OurDialog {
public:
    OurDialog(Dialog which, const std::string &directory) {
        Widget top = zvtest::TopLevel();
        if (which == Dialog::kPrompt) {
            dialog_ = XmCreatePromptDialog(top, const_cast<char *>("dialog"), nullptr, 0);
            field_ = XmSelectionBoxGetChild(dialog_, XmDIALOG_TEXT);
        } else {
            XmString dir = XmStringCreateLocalized(const_cast<char *>(directory.c_str()));
            dialog_ = XmCreateFileSelectionDialog(top, const_cast<char *>("dialog"), nullptr, 0);
            XtVaSetValues(dialog_, XmNdirectory, dir, nullptr);
            XmStringFree(dir);
            field_ = XmFileSelectionBoxGetChild(dialog_, which == Dialog::kFilter ? XmDIALOG_FILTER_TEXT : XmDIALOG_TEXT);
        }
        XtManageChild(dialog_);
        zvtest::ProcessPending();
        XSetInputFocus(zvtest::XDisplay(), XtWindow(XtParent(dialog_)), RevertToParent, CurrentTime);
        XmProcessTraversal(field_, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    ~OurDialog() {
        XtDestroyWidget(XtParent(dialog_));
        zvtest::ProcessPending();
    }
    OurDialog(const OurDialog &) = delete;
    OurDialog &operator=(const OurDialog &) = delete;
    Widget field() const { return field_; }

private:
    Widget dialog_ = nullptr, field_ = nullptr;
};

TEST_F(KeyBindings, HomeAndEndInTheToolkitsDialogs) {
    char made[] = "/tmp/zvkeysXXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string dir = made;
    for (const char *name : {"a1", "b1"}) std::fclose(std::fopen((dir + "/" + name).c_str(), "w"));
    const std::vector<std::string> typed = {"a", "b", "z", "Home", "q"}, extended = {"End", "Shift+Home"};
    const struct {
        Dialog which;
        const char *peer;
        State after_typing, after_extending;
    } cases[] = {
        // Home and Shift+Home do nothing.
        {Dialog::kPrompt, "prompt", AtEnd("abzq"), AtEnd("abzq")},
        // Home takes the first file; End the last, Shift+Home the first.
        {Dialog::kFile, "file", AtEnd(dir + "/a1q"), AtEnd(dir + "/a1")},
        // The filter's Home and Shift+Home do nothing.
        {Dialog::kFilter, "filter", AtEnd(dir + "/*abzq"), AtEnd(dir + "/*abzq")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peer);
        State ours_typed, ours_extended, theirs_typed, theirs_extended;
        {
            OurDialog ours(c.which, dir);
            Type(typed);
            zvtest::ProcessPending();
            ours_typed = StateOf(ours.field());
            Type(extended);
            zvtest::ProcessPending();
            ours_extended = StateOf(ours.field());
        }
        Toolkit theirs({ZV_DIALOG_PEER_PATH, c.peer, dir, "-xrm", "*blinkRate: 0"});
        ASSERT_TRUE(theirs.Start());
        theirs.Focus();
        Type(typed);
        ASSERT_TRUE(theirs.Now(&theirs_typed));
        Type(extended);
        ASSERT_TRUE(theirs.Now(&theirs_extended));
        EXPECT_EQ(ours_typed, theirs_typed);
        EXPECT_EQ(ours_extended, theirs_extended);
        EXPECT_EQ(ours_typed, c.after_typing);
        EXPECT_EQ(ours_extended, c.after_extending);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
