// Our list beside the installed toolkit's own: one script of calls and real
// keys (XTEST) runs on the toolkit's list in a peer built only on the
// toolkit, then on ours in this process, and the two reports must agree
// (peers/list_script.h describes the steps and the report).  Where the
// toolkit's list loses track of its items, ours keeps to them, and the
// expected report is written out.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "peers/list_script.h"
#include "program.h"

using zvtest::XDisplay;

namespace {

struct Script {
    const char *what;
    const char *policy;  // single, multiple, extended or browse
    int automatic;
    int items;
    int visible;
    std::vector<std::string> steps;
};

std::vector<std::string> Arguments(const Script &s) {
    std::vector<std::string> a = {s.policy, std::to_string(s.automatic), std::to_string(s.items),
                                  std::to_string(s.visible)};
    a.insert(a.end(), s.steps.begin(), s.steps.end());
    return a;
}

// The toolkit's report, from the peer.
std::string Toolkit(const Script &s) {
    std::vector<std::string> argv = {ZV_LIST_PEER_PATH};
    for (const std::string &a : Arguments(s)) argv.push_back(a);
    texttest::Program peer(argv);
    return peer.Finish(120000);
}

// Our report: the same script on our list, in a shell of this process.
std::string Ours(const Script &s) {
    zvtest::TopLevel();
    Widget shell = XtVaAppCreateShell("listpeers", "ZvTest", applicationShellWidgetClass, XDisplay(), XmNx, 0,
                                      XmNy, 0, nullptr);
    char *text = nullptr;
    size_t length = 0;
    std::FILE *out = open_memstream(&text, &length);
    std::vector<const char *> steps;
    for (const std::string &step : s.steps) steps.push_back(step.c_str());
    ZvScriptRun(shell, s.policy, s.automatic, s.items, s.visible, steps.data(), static_cast<int>(steps.size()), out);
    std::fclose(out);
    std::string report(text, length);
    std::free(text);
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
    return report;
}

size_t Lines(const std::string &text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Every script must report one line per step at least (a peer that did
// not run reports nothing, and would agree with nothing).
void ExpectSameAsToolkit(const Script &s) {
    SCOPED_TRACE(std::string(s.what) + " (" + s.policy + ")");
    const std::string toolkit = Toolkit(s);
    ASSERT_GE(Lines(toolkit), s.steps.size()) << toolkit;
    EXPECT_EQ(Ours(s), toolkit);
}

}  // namespace

// A program selects an item, adds items above it, and the user moves with
// the arrow keys: the browse and extended selection follows the keyboard
// item from the first key on, with its callback, as in the toolkit's list.
// Additions below, and deletions, for comparison.
TEST(ListPeers, KeysAfterItemsAddedAboveTheSelection) {
    ZV_REQUIRE_X();
    const std::vector<Script> scripts = {
        {"one item unselected above", "browse", 0, 10, 12, {"select:5", "add-unselected:3", "Up", "Up"}},
        {"one item unselected above", "extended", 0, 10, 12, {"select:5", "add-unselected:3", "Up", "Up"}},
        {"one item above", "browse", 0, 10, 12, {"select:5", "add:3", "Up"}},
        {"one item above", "extended", 0, 10, 12, {"select:5", "add:3", "Up"}},
        {"two items above", "browse", 0, 10, 12, {"select:5", "add-items:3", "Up", "Up"}},
        {"two items above", "extended", 0, 10, 12, {"select:5", "add-items:3", "Up"}},
        {"two items unselected above", "browse", 0, 10, 12, {"select:5", "add-items-unselected:3", "Up"}},
        {"two items unselected above", "extended", 0, 10, 12, {"select:5", "add-items-unselected:3", "Up"}},
        {"a copy of the selected item above", "browse", 0, 10, 12, {"select:5", "add-copy:5:3", "Up", "Up"}},
        {"a copy of the selected item above", "extended", 0, 10, 12, {"select:5", "add-copy:5:3", "Up"}},
        {"a copy of the selected item below", "extended", 0, 10, 12, {"select:5", "add-copy:5:8", "Up", "Down"}},
        {"at the selected item, then down", "browse", 0, 10, 12, {"select:5", "add-unselected:5", "Down"}},
        {"below the selection", "browse", 0, 10, 12, {"select:5", "add-unselected:8", "Up", "Down"}},
        {"appended", "extended", 0, 10, 12, {"select:5", "add-unselected:0", "Down"}},
        {"automatic selection", "browse", 1, 10, 12, {"select:5", "add-unselected:3", "Up"}},
        {"automatic selection, keyboard item moved below first", "browse", 1, 10, 12,
         {"select:5", "kbd:8", "add-unselected:3", "kbd:7", "Up", "Up"}},
        {"one item deleted above", "browse", 0, 10, 12, {"select:5", "delete:3", "Up"}},
        {"two items deleted above", "extended", 0, 10, 12, {"select:5", "delete-items:2", "Up"}},
        {"then space", "single", 0, 10, 12, {"select:5", "add-unselected:3", "Up", "space"}},
        {"then space", "multiple", 0, 10, 12, {"select:5", "add-unselected:3", "Up", "space"}},
    };
    // As reported: the first Up selects the new keyboard item, with its callback.
    EXPECT_NE(Ours(scripts[0]).find("callback 26 position 5 item item3 count 1 selected\nUp kbd 5 selected 5\n"),
              std::string::npos);
    for (const Script &s : scripts) ExpectSameAsToolkit(s);
}

// The toolkit's list moves its keyboard item and its last touched item
// with an insertion above the keyboard item, but never its anchor, nor
// the last touched item when the insertion falls below the keyboard item:
// shift-extending then starts from another item than the one selected, and
// a move onto the old index of the selected item selects nothing.  Ours
// keeps every one on its item.
TEST(ListPeers, SelectionRecordStaysOnItsItems) {
    ZV_REQUIRE_X();
    struct Case {
        Script script;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"shift-extend up from the selected item", "extended", 0, 10, 12,
          {"select:5", "add-unselected:3", "Shift-Up"}},
         "select:5 kbd 5 selected 5\n"
         "add-unselected:3 kbd 6 selected 6\n"
         "callback 25 position 5 item item3 count 2 selected 5 6 type 2\n"
         "Shift-Up kbd 5 selected 5 6\n"},
        {{"shift-extend down from the selected item", "extended", 0, 10, 12,
          {"select:5", "add-unselected:3", "Shift-Down"}},
         "select:5 kbd 5 selected 5\n"
         "add-unselected:3 kbd 6 selected 6\n"
         "callback 25 position 7 item item5 count 2 selected 6 7 type 2\n"
         "Shift-Down kbd 7 selected 6 7\n"},
        {{"a range extended again after an insertion above it", "extended", 0, 10, 12,
          {"select:5", "Shift-Up", "add-unselected:1", "Shift-Up"}},
         "select:5 kbd 5 selected 5\n"
         "callback 25 position 4 item item3 count 2 selected 4 5 type 2\n"
         "Shift-Up kbd 4 selected 4 5\n"
         "add-unselected:1 kbd 5 selected 5 6\n"
         "callback 25 position 4 item item2 count 3 selected 4 5 6 type 2\n"
         "Shift-Up kbd 4 selected 4 5 6\n"},
        {{"inserted between the keyboard item and the selection", "browse", 0, 10, 12,
          {"select:5", "kbd:2", "add-unselected:3", "kbd:4", "Down"}},
         "select:5 kbd 5 selected 5\n"
         "kbd:2 kbd 2 selected 5\n"
         "add-unselected:3 kbd 2 selected 6\n"
         "kbd:4 kbd 4 selected 6\n"
         "callback 26 position 5 item item3 count 1 selected\n"
         "Down kbd 5 selected 5\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.what);
        EXPECT_EQ(Ours(c.script), c.expected);
    }
}

// A Shift+click below the last item hits no item and leaves no trace: the
// select key after it selects the keyboard item alone, as a new
// selection (XmINITIAL, one item), as Ctrl+space does outside add mode,
// as in the toolkit's list.
TEST(ListPeers, SelectKeyAfterAShiftClickBelowTheItems) {
    ZV_REQUIRE_X();
    const std::vector<Script> scripts = {
        {"space", "extended", 0, 3, 8, {"Shift-click-below", "space"}},
        {"space on a selection", "extended", 0, 3, 8, {"select:2", "Shift-click-below", "Down", "space"}},
        {"Ctrl+space", "extended", 0, 3, 8, {"select:2", "Shift-click-below", "Ctrl-space"}},
        {"space, automatic selection", "extended", 1, 3, 8, {"Shift-click-below", "space"}},
    };
    const std::string first = Ours(scripts[0]);
    EXPECT_NE(first.find("callback 25 position 1 item item0 count 1 selected 1 type 0\nspace kbd 1 selected 1\n"),
              std::string::npos)
        << first;
    for (const Script &s : scripts) ExpectSameAsToolkit(s);
}

// A scrolled list made taller than the rows it was created with keeps the
// rows it shows when its items change: new items that fit take the
// vertical scroll bar away, shrinking from 14 items or growing from 2, as
// the toolkit's list does (it then has the whole width: 200, rows 196).
TEST(ListPeers, VerticalBarWhenNewItemsFitTheRowsShown) {
    ZV_REQUIRE_X();
    for (const char *start : {"items:14", "items:2"}) {
        Script s = {"items set", "browse", 0, 14, 5, {"size:200:135", start}};
        for (int n = 2; n <= 9; ++n) {
            s.steps.push_back("items:" + std::to_string(n));
            s.steps.push_back(start);
        }
        SCOPED_TRACE(std::string("from ") + start);
        const std::string ours = Ours(s);
        for (int n = 6; n <= 8; ++n)
            EXPECT_NE(ours.find("items:" + std::to_string(n) + " bar 0 width 200 row-width 196\n"), std::string::npos)
                << ours;
        ExpectSameAsToolkit(s);
    }
}
