// The shipped help file against the editor it describes: every key it
// names does what it says (menu accelerators, menu mnemonics, the
// editor's key bindings over the document's, the text widget's own), every
// menu item it lists is in that menu, and every resource it names is read
// under that spelling.  Keys are resolved the way the toolkit finds them:
// a menu accelerator (exact modifiers), a menu bar mnemonic with Alt, then
// the editor's bindings, then the widget's.
#include "xfixture.h"
#include "editor_in_process.h"

#include "ara.h"
#include "editor.h"
#include "helpfile.h"
#include "text_p.h"

#include <X11/Xresource.h>
#include <Xm/CascadeB.h>
#include <Xm/RowColumn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string rather than an error, so it shows up in the
// tests as missing topics, keys or resources.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A modifier set: C (Ctrl), S (Shift), M (Alt, which is Meta here).
using Mods = std::set<char>;

// A key: its modifiers and its keysym in one spelling ("a", "<",
// "osfDelete", "Shift_R", "F4"); an empty keysym matches any key.
struct Key {
    // A set, so the order in which a key's modifiers are written makes no difference when two keys
    // are compared.
    Mods mods;
    std::string sym;
};

// A modifier in neither need nor forbid may be up or down, unless exclusive is set: then the key's
// modifiers must be exactly those in need. An empty sym matches any key.
struct Binding {
    Mods need, forbid;
    bool exclusive = false;
    std::string sym;
    std::string action;  // "name(params)"
};

std::string Trim(const std::string &s)
{
    // Text made only of blanks has no first character to start from, and substr() would throw on
    // npos, hence the early return.
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// One spelling for a keysym: a name with a one-character keysym ("period",
// "exclam") becomes that character, letters lower case.
std::string CanonicalSym(const std::string &sym)
{
    // tolower() is defined only for values of unsigned char and EOF, so the character is widened
    // through unsigned char first.
    if (sym.size() == 1)
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(sym[0]))));
    // The osf names are the toolkit's virtual keysyms and are kept as they are. For the others,
    // the keysyms from 0x20 to 0x7e equal their ASCII codes: "period" is 0x2e and becomes ".". An
    // unknown name gives NoSymbol, which is 0 and fails the range test, so it is returned as
    // written, as are "F4" and "Shift_R".
    if (sym.compare(0, 3, "osf") != 0) {
        const KeySym k = XStringToKeysym(sym.c_str());
        if (k >= 0x20 && k < 0x7f) return CanonicalSym(std::string(1, static_cast<char>(k)));
    }
    return sym;
}

// Returns 0 for a word that is no modifier. Both parsers use that as their test, so a new spelling
// has to be added only here.
char ModifierOf(const std::string &word)
{
    if (word == "Ctrl" || word == "c") return 'C';
    if (word == "Shift" || word == "s") return 'S';
    if (word == "Meta" || word == "m" || word == "Alt" || word == "a" || word == "Mod1") return 'M';
    return 0;
}

// "[!][:][mods] <Key>sym: action" (translation table syntax, one line).
bool ParseBinding(const std::string &line, Binding *b)
{
    // Lines for other events, such as mouse buttons, have no "<Key>" and are refused, which keeps
    // them out of the tables.
    const size_t key = line.find("<Key>");
    if (key == std::string::npos) return false;
    std::string prefix = line.substr(0, key);
    std::string rest = line.substr(key + 5);
    size_t colon;
    // A backslash makes the next character the key itself. The search for the separator starts
    // after it, at index 2, so that in "\:: action" the key is ":" and the second colon ends it.
    if (!rest.empty() && rest[0] == '\\') {
        b->sym = rest.substr(1, 1);
        colon = rest.find(':', 2);
    } else {
        colon = rest.find(':');
        b->sym = Trim(rest.substr(0, colon));
    }
    if (colon == std::string::npos) return false;
    // An empty keysym stays empty, since Matches() takes that as any key.
    b->sym = b->sym.empty() ? "" : CanonicalSym(b->sym);
    b->action = Trim(rest.substr(colon + 1));
    std::string word;
    bool negate = false;
    // Files the word collected so far under need or forbid and starts the next one. Words that
    // name no modifier are dropped. A "~" holds for one modifier only: "~Shift Ctrl" forbids S and
    // needs C.
    auto flush = [&] {
        if (char m = ModifierOf(word)) (negate ? b->forbid : b->need).insert(m);
        word.clear();
        negate = false;
    };
    // A ":" (the keysym's case counts) separates like a blank.
    for (char c : prefix) {
        if (c == '!') {
            b->exclusive = true;
        } else if (c == '~') {
            // A "~" also ends the word before it, as in "Ctrl~Shift". The flush has to come first
            // because it clears negate.
            flush();
            negate = true;
        } else if (c == ' ' || c == ':') {
            // Flushing on an empty word would clear a pending "~", so runs of blanks are passed
            // over.
            if (!word.empty()) flush();
        } else {
            word += c;
        }
    }
    // The last modifier may touch "<Key>" with no blank between them, as in "Ctrl<Key>a", so what
    // is left in word is filed here.
    flush();
    return true;
}

// The bindings keep the order of the text, which matters because Editor::Resolve() takes the first
// that matches.
std::vector<Binding> ParseTable(const std::string &text)
{
    std::vector<Binding> table;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A new Binding for each line: ParseBinding() only adds to the modifier sets and never
        // clears them.
        Binding b;
        if (ParseBinding(line, &b)) table.push_back(b);
    }
    return table;
}

bool Matches(const Binding &b, const Key &k, bool exact)
{
    if (!b.sym.empty() && b.sym != k.sym) return false;
    // In an exact comparison the forbidden modifiers play no part, as any modifier outside need
    // already fails. A binding that needs C matches Ctrl+Shift+a in the loose comparison below,
    // but not here.
    if (exact || b.exclusive) return b.need == k.mods;
    for (char m : b.need)
        if (!k.mods.count(m)) return false;
    for (char m : b.forbid)
        if (k.mods.count(m)) return false;
    return true;
}

// "Ctrl+Right Shift", "Alt+<", "Shift+F1", "Delete" as a key.
Key ParseHelpKey(const std::string &text)
{
    // Takes modifiers off the front until what is left is the key: "Shift+Ctrl+!" gives S, then C,
    // then "!". "Ctrl+Right Shift" gives C and "Right Shift", which the table below turns into
    // Shift_R.
    Key k;
    std::string rest = text;
    for (;;) {
        const size_t plus = rest.find('+');
        // A "+" in first place is the key itself, and text before a "+" that is no modifier
        // belongs to the key; both end the loop.
        if (plus == std::string::npos || plus == 0 || !ModifierOf(rest.substr(0, plus))) break;
        k.mods.insert(ModifierOf(rest.substr(0, plus)));
        rest = rest.substr(plus + 1);
    }
    // Names the help writes for the reader, with the keysyms the bindings use. CanonicalSym()
    // would leave "Delete" as it is, and it would then not equal osfDelete.
    static const std::map<std::string, std::string> names = {
        {"Right Shift", "Shift_R"}, {"Left Shift", "Shift_L"}, {"Delete", "osfDelete"}, {"Insert", "osfInsert"}};
    const auto n = names.find(rest);
    k.sym = n != names.end() ? n->second : CanonicalSym(rest);
    return k;
}

struct MenuItem {
    std::string cascade, label, accel_text;
    Binding accel;  // empty sym: none
};

struct Editor {
    std::map<std::string, char> cascades;  // label -> mnemonic (lower case)
    std::vector<MenuItem> items;
    // ReadEditor() fills the first two, for the programming tab off and on. The widget's table is
    // left empty there, and a test that resolves keys must fill it from widget_translations.
    std::vector<Binding> own, own_progtab, widget;

    // What the key does in the document: "menu:<item>" or the action.
    std::string Resolve(const Key &k, bool progtab = false) const
    {
        // An item without an accelerator has an empty sym, which Matches() would take as any key:
        // without the check for it, a key with no modifiers, such as F4, would resolve to the
        // first such item.
        for (const MenuItem &i : items)
            if (!i.accel.sym.empty() && Matches(i.accel, k, true)) return "menu:" + i.label;
        // The editor's bindings lie over the widget's, so they are tried first; the widget's count
        // only for keys the editor leaves alone.
        for (const Binding &b : progtab ? own_progtab : own)
            if (Matches(b, k, false)) return b.action;
        for (const Binding &b : widget)
            if (Matches(b, k, false)) return b.action;
        return "";
    }
};

std::string LabelOf(Widget w)
{
    // Starts as null because a child without this resource leaves the variable untouched. The
    // toolkit hands out a copy of the label, which is freed here.
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    std::string text = string_text(s);
    if (s) XmStringFree(s);
    return text;
}

// Reads the live widgets, so the editor must have been built before. Labels, mnemonics and
// accelerators are what the user would get, not a second list kept in the test.
Editor ReadEditor()
{
    Editor ed;
    Widget bar = XtNameToWidget(main_window, "menu_bar");
    // The toolkit lends its own array of children here, so it is not freed.
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(bar, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) {
        if (!XmIsCascadeButton(children[i])) continue;
        KeySym mnemonic = 0;
        Widget pane = nullptr;
        XtVaGetValues(children[i], XmNmnemonic, &mnemonic, XmNsubMenuId, &pane, nullptr);
        const std::string cascade = LabelOf(children[i]);
        // Lower case, as CanonicalSym() makes the letters of the help's keys, so that the two can
        // be compared.
        ed.cascades[cascade] = static_cast<char>(std::tolower(static_cast<int>(mnemonic)));
        // A cascade without a pane still has its mnemonic recorded; it just adds no items.
        if (!pane) continue;
        WidgetList entries = nullptr;
        Cardinal count = 0;
        XtVaGetValues(pane, XmNchildren, &entries, XmNnumChildren, &count, nullptr);
        for (Cardinal j = 0; j < count; ++j) {
            MenuItem item;
            item.cascade = cascade;
            item.label = LabelOf(entries[j]);
            char *accel = nullptr;
            XmString accel_text = nullptr;
            XtVaGetValues(entries[j], XmNaccelerator, &accel, XmNacceleratorText, &accel_text, nullptr);
            // An accelerator is written like the left side of a binding. The added ":" gives
            // ParseBinding() the separator it insists on: "Ctrl<Key>F4:" yields C, "F4" and an
            // empty action.
            if (accel && *accel) ParseBinding(accel + std::string(":"), &item.accel);
            item.accel_text = string_text(accel_text);
            if (accel_text) XmStringFree(accel_text);
            ed.items.push_back(item);
        }
    }
    ed.own = ParseTable(editor_translation_text(false));
    ed.own_progtab = ParseTable(editor_translation_text(true));
    return ed;
}

// The text widget's default bindings as its class holds them before the
// toolkit compiles them (at the first text widget made).
std::string widget_translations;

// The resources as the help file spells them, each with a value and what
// the editor must have read from it.
struct ResourceCheck {
    // The text put into the resource database before the editor is made; read() then looks at the
    // editor's own variable after it has started.
    const char *value;
    std::function<bool()> read;
};

const std::map<std::string, ResourceCheck> &ResourceChecks()
{
    // The first name really is spelled with a second "r". Its 61 differs from the 99 set under
    // ZARvex.linelen, so the check fails if the other spelling wins.
    static const std::map<std::string, ResourceCheck> checks = {
        {"ZARrvex.linelen", {"61", [] { return line_length == 61; }}},
        {"ZARvex.tabwidth", {"7", [] { return tab_width == 7; }}},
        {"ZARvex.progtab", {"always", [] { return programming_tab == 1; }}},
        {"ZARvex.wordwrap", {"always", [] { return word_wrap == 1; }}},
        {"ZARvex.ZARvexHELPFILE", {"/some/help", [] { return help_file == "/some/help"; }}},
    };
    return checks;
}

class HelpTruth : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This must stay ahead of everything that could create a text widget. Once the class is
        // initialised, the same field points to compiled data and can no longer be read as a
        // string. The std::string keeps a copy of the text.
        widget_translations = reinterpret_cast<const char *>(xmTextClassRec.core_class.tm_table);
        // Without a display nothing is built, and the tests that need the editor call
        // ZV_REQUIRE_X() first.
        if (!zvtest::XAvailable() || !zvtest::XStarted()) return;
        zvtest::App();
        // The resources under the help file's spellings, and linelen under
        // the spelling the help says has no effect.
        XrmDatabase db = XtDatabase(zvtest::XDisplay());
        // The database has to be filled before the editor is made, as a value put in afterwards
        // would come too late for its start-up. Each line reads like "ZARvex.tabwidth: 7".
        for (const auto &[name, check] : ResourceChecks())
            XrmPutLineResource(&db, (name + ": " + check.value).c_str());
        XrmPutLineResource(&db, "ZARvex.linelen: 99");
        zvtest::MakeEditorInProcess();
    }

    static std::vector<HelpTopic> Topics() { return parse_help_file(ReadAll(ZV_HELP_FILE)); }
};

// Every key the help file names: words on a line of the help beside it
// (what the help says it does), and what that is in the editor.  A key
// the help names that is not here fails the test: add it with its meaning.
struct Meaning {
    const char *phrase;
    // Each entry takes one of six forms: "cascade:" and a menu bar label, "menu:" and an item,
    // "progtab:" and an action with the programming tab on, "toggle-character", an action with its
    // parameters, or a bare action name that leaves the parameters open. All entries of a key must
    // hold.
    std::vector<std::string> in_editor;
};

// The phrase must stand on the same help line as the key, so rewording or wrapping such a line
// means changing it here too. Alt+c has two entries because it is both the mnemonic of Codeset and
// the accelerator of Close; the accelerator is found first.
const std::map<std::string, Meaning> &KeyMeanings()
{
    static const std::map<std::string, Meaning> meanings = {
        {"Alt+i", {"Alt+i File", {"cascade:File"}}},
        {"Alt+e", {"Alt+e Edit", {"cascade:Edit"}}},
        {"Alt+s", {"Alt+s Search", {"cascade:Search"}}},
        {"Alt+u", {"Alt+u Utilities", {"cascade:Utilities"}}},
        {"Alt+a", {"Alt+a Arabic", {"cascade:Arabic"}}},
        {"Alt+h", {"Alt+h Help", {"cascade:Help"}}},
        {"Alt+c", {"Alt+c is Close", {"cascade:Codeset", "menu:Close"}}},
        {"Alt+o", {"Open (Alt+o)", {"menu:Open"}}},
        {"Alt+n", {"New (Alt+n)", {"menu:New"}}},
        {"Alt+w", {"Save (Alt+w)", {"menu:Save"}}},
        {"Alt+p", {"Print (Alt+p)", {"menu:Print"}}},
        {"Alt+q", {"Exit (Alt+q)", {"menu:Exit"}}},
        {"Alt+Delete", {"undo (Alt+Delete)", {"menu:undo"}}},
        {"Ctrl+Insert", {"Copy (Ctrl+Insert)", {"copy-clipboard"}}},
        {"Shift+Insert", {"Paste (Shift+Insert)", {"paste-clipboard"}}},
        {"Shift+Delete", {"deletes the character before the cursor", {"delete-previous-character"}}},
        {"Delete", {"deletes the previous character", {"delete-previous-character"}}},
        {"Shift+F1", {"Reformat (Shift+F1)", {"menu:Reformat"}}},
        {"Ctrl+F1", {"Insert File (Ctrl+F1)", {"menu:Insert File"}}},
        {"Shift+F2", {"Jump to Line (Shift+F2)", {"menu:Jump to Line"}}},
        {"Shift+F3", {"Find (Shift+F3)", {"menu:Find"}}},
        {"Ctrl+F3", {"Find again (Ctrl+F3)", {"menu:Find again"}}},
        {"F4", {"Replace (F4)", {"menu:Replace"}}},
        {"Shift+F4", {"Replace again (Shift+F4)", {"menu:Replace again"}}},
        {"Ctrl+F4", {"Replace All (Ctrl+F4)", {"menu:Replace All"}}},
        {"Ctrl+a", {"beginning / end of the line", {"beginning-of-line"}}},
        {"Ctrl+e", {"beginning / end of the line", {"end-of-line"}}},
        {"Ctrl+f", {"next / previous character", {"forward-character"}}},
        {"Ctrl+b", {"next / previous character", {"backward-character"}}},
        {"Alt+f", {"next / previous word", {"forward-word"}}},
        {"Alt+b", {"next / previous word", {"backward-word"}}},
        {"Ctrl+n", {"next / previous line", {"next-line"}}},
        {"Ctrl+p", {"next / previous line", {"previous-line"}}},
        {"Alt+]", {"next / previous paragraph", {"forward-paragraph"}}},
        {"Ctrl+[", {"next / previous paragraph", {"backward-paragraph"}}},
        {"Ctrl+v", {"next / previous page", {"next-page"}}},
        {"Alt+v", {"next / previous page", {"previous-page"}}},
        {"Alt+<", {"beginning / end of the text", {"beginning-of-file"}}},
        {"Alt+>", {"beginning / end of the text", {"end-of-file"}}},
        {"Alt+.", {"end of the text (Alt+. too)", {"end-of-file"}}},
        {"Ctrl+z", {"scroll one line up / down", {"scroll-one-line-up"}}},
        {"Alt+z", {"scroll one line up / down", {"scroll-one-line-down"}}},
        {"Ctrl+d", {"delete the next / previous character", {"delete-next-character"}}},
        {"Ctrl+h", {"delete the next / previous character", {"delete-previous-character"}}},
        {"Ctrl+k", {"kill to the end of the line", {"kill-to-end-of-line"}}},
        {"Ctrl+y", {"Ctrl+y brings it back", {"unkill"}}},
        {"Shift+Ctrl+!", {"kills the selection", {"kill-selection"}}},
        {"Ctrl+m", {"new line", {"newline"}}},
        {"Ctrl+j", {"new line, indented", {"newline-and-indent"}}},
        {"Ctrl+o", {"new line after the cursor", {"newline-and-backup"}}},
        {"Ctrl+l", {"draws the visible lines again", {"redraw-display"}}},
        {"Ctrl+g", {"shows the cursor's line", {"report-line"}}},
        {"Shift+Alt+l", {"centres the line", {"center-line"}}},
        {"Tab", {"Tab inserts blanks", {"tabbit", "progtab:process-tab"}}},
        {"Ctrl+i", {"Ctrl+i a real tab", {"process-tab", "progtab:tabbit"}}},
        {"Alt+Right Shift", {"selects the Arabic keyboard", {"ara_switch_kbd(arabic)"}}},
        {"Alt+Left Shift", {"selects the Latin keyboard", {"ara_switch_kbd(latin)"}}},
        {"Ctrl+Right Shift", {"switches it", {"ara_switch_direction()"}}},
        {"Ctrl+Left Shift", {"switches it", {"ara_switch_direction()"}}},
        // The layer's toggle character, typed as text.
        {"Ctrl+t", {"switches between them", {"toggle-character"}}},
    };
    return meanings;
}

std::set<std::string> KeysNamedIn(const std::string &text)
{
    // The named keys come before the single character, or "Ctrl+Right Shift" would be read as
    // "Ctrl+R". Without a modifier only function keys, Tab and Delete count, as other words could
    // be plain prose. "(Ctrl+F3)" gives Ctrl+F3 alone, since the match uses up the F3.
    static const std::regex key(
        R"(((?:(?:Ctrl|Alt|Shift)\+)+(?:Right Shift|Left Shift|Delete|Insert|F[0-9]+|[^\s/,;:)]))|\b(F[0-9]+|Tab|Delete)\b)");
    std::set<std::string> keys;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), key); m != std::sregex_iterator(); ++m)
        keys.insert(m->str());
    return keys;
}

// An action without parameters has no "(", and substr() up to npos then returns it whole.
std::string ActionName(const std::string &action) { return action.substr(0, action.find('(')); }

TEST_F(HelpTruth, EveryKeyDoesWhatTheHelpSays)
{
    ZV_REQUIRE_X();
    ASSERT_NE(main_window, nullptr);
    ASSERT_FALSE(widget_translations.empty());
    Editor ed = ReadEditor();
    ed.widget = ParseTable(widget_translations);
    std::string all;
    for (const HelpTopic &t : Topics()) all += t.title + "\n" + t.body;
    const std::set<std::string> named = KeysNamedIn(all);
    // This loop finds keys the help has and the table lacks; the next one finds entries the help
    // no longer names. Both are needed to keep the two in step.
    for (const std::string &k : named)
        EXPECT_TRUE(KeyMeanings().count(k)) << "the help names " << k << ": add what it should do to the test";
    for (const auto &[text, meaning] : KeyMeanings()) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(named.count(text)) << "no longer in the help file";
        // Key and phrase must share one line. The key alone would prove little: "Delete" is also
        // found inside "Alt+Delete".
        bool said = false;
        std::istringstream lines(all);
        for (std::string line; std::getline(lines, line);)
            said = said || (line.find(text) != std::string::npos && line.find(meaning.phrase) != std::string::npos);
        EXPECT_TRUE(said) << "no line of the help names it with \"" << meaning.phrase << "\"";
        const Key k = ParseHelpKey(text);
        for (const std::string &want : meaning.in_editor) {
            if (want.compare(0, 8, "cascade:") == 0) {
                ASSERT_TRUE(ed.cascades.count(want.substr(8))) << want;
                // A mnemonic opens its menu with Alt alone, so the modifiers must be exactly M,
                // and the letter must be the cascade's: for "Alt+i" and File both sides are "i".
                EXPECT_EQ(k.mods, Mods{'M'});
                EXPECT_EQ(std::string(1, ed.cascades[want.substr(8)]), k.sym) << want;
            } else if (want.compare(0, 8, "progtab:") == 0) {
                EXPECT_EQ(ActionName(ed.Resolve(k, true)), want.substr(8));
            } else if (want == "toggle-character") {
                EXPECT_EQ(ActionName(ed.Resolve(k)), "self-insert");
                // Ctrl with a letter types the letter's low five bits: "t" is 0x74, which gives
                // 0x14. The key must reach self-insert, as a binding of its own would keep that
                // character from being typed.
                EXPECT_EQ(AraGetToggleChar(), k.sym[0] & 0x1f);
            } else if (want.find('(') != std::string::npos) {
                EXPECT_EQ(ed.Resolve(k), want);
            } else if (want.compare(0, 5, "menu:") == 0) {
                EXPECT_EQ(ed.Resolve(k), want);
            } else {
                EXPECT_EQ(ActionName(ed.Resolve(k)), want);
            }
        }
    }
}

// In each "<menu> menu" topic, the lines of its first block name that
// menu's items: "Label", "Label (keys)" or "Label  description".  The keys
// beside a label are that item's.
TEST_F(HelpTruth, EveryMenuItemItListsIsInThatMenu)
{
    ZV_REQUIRE_X();
    ASSERT_NE(main_window, nullptr);
    Editor ed = ReadEditor();
    ed.widget = ParseTable(widget_translations);
    int menus = 0;
    for (const HelpTopic &t : Topics()) {
        const std::string suffix = " menu";
        // compare() returns nonzero when the title does not end in " menu", and such topics are
        // skipped. "File menu" leaves "File" as the cascade.
        if (t.title.size() <= suffix.size() || t.title.compare(t.title.size() - suffix.size(), suffix.size(), suffix))
            continue;
        const std::string cascade = t.title.substr(0, t.title.size() - suffix.size());
        ASSERT_TRUE(ed.cascades.count(cascade)) << t.title;
        ++menus;
        std::istringstream body(t.body);
        // The block ends at the first empty line. Lines that start with a blank continue the
        // description above and name no item.
        for (std::string line; std::getline(body, line) && !line.empty();) {
            if (line[0] == ' ') continue;
            const MenuItem *found = nullptr;
            for (const MenuItem &i : ed.items) {
                if (i.cascade != cascade || i.label.empty() || line.compare(0, i.label.size(), i.label) != 0) continue;
                const std::string rest = line.substr(i.label.size());
                // What follows the label must be nothing, two blanks or " (". This keeps "Replace"
                // from claiming the line "Replace again (Shift+F4)", where the rest starts with "
                // a".
                if (rest.empty() || rest.compare(0, 2, "  ") == 0 || rest.compare(0, 2, " (") == 0) found = &i;
            }
            ASSERT_NE(found, nullptr) << "not an item of " << cascade << ": " << line;
            const std::string rest = line.substr(found->label.size());
            if (rest.compare(0, 2, " (") == 0) {
                // The text between the brackets: in " (F4)" the ")" is at index 4, so two
                // characters are taken from index 2.
                const std::string keys = rest.substr(2, rest.find(')') - 2);
                // The clipboard items have no accelerator: the document's
                // own binding does the same.
                static const std::map<std::string, std::string> same = {
                    {"Cut", "cut-clipboard"}, {"Copy", "copy-clipboard"}, {"Paste", "paste-clipboard"}};
                const std::string does = ed.Resolve(ParseHelpKey(keys));
                const auto s = same.find(found->label);
                EXPECT_TRUE(does == "menu:" + found->label || (s != same.end() && ActionName(does) == s->second))
                    << line << ": " << does;
            }
        }
    }
    // Without the count, a help file with no menu topics would pass, as the loop would check
    // nothing.
    EXPECT_EQ(menus, 6);
}

TEST_F(HelpTruth, EveryResourceItNamesIsReadUnderThatSpelling)
{
    ZV_REQUIRE_X();
    ASSERT_NE(main_window, nullptr);
    std::set<std::string> named;
    // A name counts only at the very start of a line and with a blank after it, so mentions inside
    // a sentence are not collected.
    static const std::regex resource(R"(^(ZA[A-Za-z]+\.[A-Za-z]+)\s)");
    for (const HelpTopic &t : Topics()) {
        std::istringstream body(t.body);
        std::smatch m;
        for (std::string line; std::getline(body, line);)
            if (std::regex_search(line, m, resource)) named.insert(m[1]);
    }
    EXPECT_FALSE(named.empty());
    for (const std::string &r : named) {
        // A fatal check, because at() on the next line throws for a name that is not in the map.
        ASSERT_TRUE(ResourceChecks().count(r)) << "the help names " << r << ": add a check to the test";
        EXPECT_TRUE(ResourceChecks().at(r).read()) << r << " was not read";
    }
    for (const auto &[name, check] : ResourceChecks()) EXPECT_TRUE(named.count(name)) << name;
}

// The keys of the manual page, as a reader sees them, are keys the help
// names too (so checked above).
TEST_F(HelpTruth, TheManualPageNamesOnlyCheckedKeys)
{
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    // The options after -P turn off overstriking for bold and underlined text, which would put
    // backspaces inside the key names. The very long line keeps names such as "Right Shift" from
    // being split at a line end.
    FILE *p = popen("groff -man -Tascii -P-cbou -rLL=2000n '" ZV_MAN_PAGE "' 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    std::string page;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) page.append(buf, n);
    pclose(p);
    const std::set<std::string> named = KeysNamedIn(page);
    // If groff produced nothing, the loop below would have nothing to fail on; the lower limit
    // catches that.
    EXPECT_GT(named.size(), 40u);
    for (const std::string &k : named) EXPECT_TRUE(KeyMeanings().count(k)) << "the manual page names " << k;
}

// The manual page lists the same resources, each as a tagged paragraph.
TEST_F(HelpTruth, TheManualPageNamesTheSameResources)
{
    std::set<std::string> named;
    // This reads the page's source, not the formatted text, so it needs neither groff nor a
    // display. The name must be all there is on its .B line.
    static const std::regex resource(R"(^\.B (ZA[A-Za-z]+\.[A-Za-z]+)$)");
    std::istringstream page(ReadAll(ZV_MAN_PAGE));
    std::smatch m;
    std::string previous;
    // previous is updated in the loop header, so it holds the line directly before; a .B line
    // elsewhere in the text is not taken for a resource entry.
    for (std::string line; std::getline(page, line); previous = line)
        if (previous == ".TP" && std::regex_search(line, m, resource)) named.insert(m[1]);
    std::set<std::string> checked;
    for (const auto &[name, check] : ResourceChecks()) checked.insert(name);
    EXPECT_EQ(named, checked);
}

}  // namespace
