// The real editor driven from the keyboard: accelerators, menu mnemonics,
// Exit and its save-changes question, typing with undo, the editor's own
// key actions and word wrap.
#include "test_editor_session.h"

#include <X11/extensions/XTest.h>

#include <functional>
#include <initializer_list>
#include <iterator>

using zvtest::EditorSession;
using zvtest::EditorState;
using zvtest::ReadFile;
using zvtest::WriteFile;

namespace {

// Drives a running editor with key events and checks what it did through its dumped state, its
// output, its exit code and the document on disk. A test writes a document, starts an
// EditorSession on it, gives a window the focus and sends keys. It then polls with DumpUntil until
// the expected state shows and checks the returned state again, so that a wait that ends without a
// match is reported with its values. Keys names no window: they go to whatever holds the focus, so
// the focus must be set before they are sent.
bool CodeIs(const EditorState &st, int code) { return st.Number("last_menu_code") == code; }

// Starts the editor on a file of `content` with the focus in its window.
void StartOn(EditorSession &ed, const std::string &content, std::vector<std::string> extra = {})
{
    WriteFile(ed.Path("doc.txt"), content);
    // The document goes last, after the options in extra, giving for example -xrm "*linelen: 20"
    // doc.txt.
    extra.push_back(ed.Path("doc.txt"));
    // A failed ASSERT returns from this helper only, not from the test that called it; it also
    // needs the helper to return void.
    ASSERT_TRUE(ed.Start(extra)) << ed.Stderr();
    ed.FocusMain();
}

// Answers the save-changes question of `dialog` ("exit_warning").
void Answer(EditorSession &ed, const std::string &dialog, const std::string &keys)
{
    Window d = ed.WaitDialog(dialog);
    ASSERT_NE(d, 0u) << dialog << " did not come up";
    // The main window had the focus until now, so without this the answer would be typed at the
    // editor instead of the question.
    ed.Focus(d);
    EditorSession::Keys(keys);
}

}  // namespace

TEST(EditorKeys, AcceleratorsRunTheirCommands)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "alpha beta\n\ngamma\n");
    // Each step: keys in the main window, the command they run, and the
    // dialog (if any) that comes up and is closed again.
    const struct {
        const char *keys;
        int code;
        // Null for a command that opens no dialog; dialog_keys is then null too and is not read.
        const char *dialog;
        const char *dialog_keys;
    } steps[] = {
        {"shift+F2", 223, "jump dialog", "2 Return"},
        {"shift+F3", 400, "find dialog", "b e t a Return"},
        {"ctrl+F3", 401, "fr_error", "Return"},  // no second "beta"
        {"F4", 402, "replace dialog", "B Return"},
        {"shift+F4", 403, "fr_error", "Return"},  // the cursor is past the match
        {"ctrl+F4", 404, "replace_all_dialog", "Escape"},
        {"shift+F1", 701, nullptr, nullptr},
        {"alt+Delete", 902, nullptr, nullptr},
        {"ctrl+F1", 801, "insert dialog", "Escape"},
        {"alt+p", 700, nullptr, nullptr},
        {"alt+w", 205, nullptr, nullptr},
        {"alt+c", 204, nullptr, nullptr},
        {"alt+n", 203, "new file dialog", "Escape"},
        {"alt+o", 202, "file selection dialog", "Escape"},
    };
    // One editor runs the whole table, so the order of the rows matters: find again uses the
    // string typed in the find dialog, and Alt+w must save the replaced text before Alt+c closes
    // the document.
    for (const auto &s : steps) {
        EditorSession::Keys(s.keys);
        // The codes in the table all differ, so the code left by an earlier row cannot end this
        // wait too soon.
        EditorState st = ed.DumpUntil([&](const EditorState &x) { return CodeIs(x, s.code); });
        EXPECT_TRUE(CodeIs(st, s.code)) << s.keys << " ran " << st["last_menu_code"];
        if (s.dialog) {
            Window d = ed.WaitDialog(s.dialog);
            EXPECT_NE(d, 0u) << s.keys << ": " << s.dialog;
            // A dialog that did not come up is recorded by the EXPECT and the remaining rows still
            // run; the guard keeps window 0 from being given the focus.
            if (d) {
                ed.Focus(d);
                EditorSession::Keys(s.dialog_keys);
            }
        }
        // The focus may still be on a dialog that was just closed, while the next row's
        // accelerator is meant for the main window.
        ed.FocusMain();
    }
    EditorState st = ed.Dump();
    // Typed letter by letter in the shift+F3 row; the replace rows after it must leave it in
    // place.
    EXPECT_EQ(st["find_string"], "beta");
    EXPECT_EQ(st["document"], "0");  // closed by Alt+c after Alt+w saved it
    EXPECT_EQ(ed.Stderr().find("Warning"), std::string::npos) << ed.Stderr();
    EditorSession::Keys("alt+q");
    EXPECT_EQ(ed.WaitExit(), 0);
}

TEST(EditorKeys, MnemonicsReachEveryMenu)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "one\ntwo\n");
    // Only bit 0x02 is kept, and its value before the menus is remembered, so the check after the
    // loop asks for a change and does not depend on the starting value.
    const int hindi_before = ed.Dump().Number("state") & 0x02;
    // The cascade's mnemonic with Alt held, then the item's alone.
    const struct {
        char cascade;
        // An empty string sends no item key: the Help row expects its command from the cascade's
        // mnemonic alone.
        const char *item;
        int code;
        const char *dialog;
    } steps[] = {
        {'i', "s", 205, nullptr},        // File > Save
        {'e', "b", 221, nullptr},        // Edit > Bottom
        {'s', "i", 400, "find dialog"},  // Search > Find
        {'u', "o", 704, nullptr},        // Utilities > Font selection
        {'a', "h", 604, nullptr},        // Arabic > Hindi Digits
        {'h', "", 230, nullptr},         // Help
    };
    for (const auto &s : steps) {
        ed.Menu(s.cascade, s.item);
        EditorState st = ed.DumpUntil([&](const EditorState &x) { return CodeIs(x, s.code); });
        EXPECT_TRUE(CodeIs(st, s.code)) << s.cascade << " " << s.item << " ran " << st["last_menu_code"];
        if (s.dialog) {
            Window d = ed.WaitDialog(s.dialog);
            EXPECT_NE(d, 0u);
            if (d) {
                ed.Focus(d);
                EditorSession::Keys("Escape");
            }
        }
        ed.FocusMain();
    }
    EditorState st = ed.Dump();
    // Edit > Bottom put the cursor at the end of "one\ntwo\n", 4 + 4 = 8 characters, and the later
    // menus must not move it.
    EXPECT_EQ(st.Number("cursor"), 8);
    EXPECT_NE(st.Number("state") & 0x02, hindi_before);
    // With a document, Alt+c is Close's accelerator; the Codeset menu is
    // reached by its mnemonic once no document is shown.
    EditorSession::Keys("alt+c");
    // The close has to be carried out before the next mnemonic is sent, because the same letter
    // means Close while a document is shown.
    st = ed.DumpUntil([](const EditorState &x) { return CodeIs(x, 204); });
    EXPECT_TRUE(CodeIs(st, 204)) << st["last_menu_code"];
    ed.Menu('c', "m");
    st = ed.DumpUntil([](const EditorState &x) { return CodeIs(x, 611); });
    EXPECT_TRUE(CodeIs(st, 611)) << st["last_menu_code"];
    // The command code can be seen before the dialog is managed, so the dialog gets a wait of its
    // own.
    st = ed.DumpUntil([](const EditorState &x) { return x.Lists("managed", "codeset_select_dialog"); });
    EXPECT_TRUE(st.Lists("managed", "codeset_select_dialog")) << st["managed"];
    EXPECT_EQ(st["codeset"], "2");
}

TEST(EditorKeys, ExitWithoutChangesEndsAtOnce)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "unchanged\n");
    EditorSession::Keys("alt+q");
    EXPECT_EQ(ed.WaitExit(), 0);
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), "unchanged\n");
}

TEST(EditorKeys, ExitWithChangesAsksFirst)
{
    ZV_REQUIRE_X();
    const struct {
        const char *answer;
        const char *keys;
        int exit_code;  // -1: still running
        const char *file;
    } cases[] = {
        {"Save", "Return", 0, "xyzdoc\n"},
        {"Cancel", "Escape", -1, "doc\n"},
        {"Discard", "Right space", 0, "doc\n"},
    };
    // A new editor and a freshly written "doc\n" for each answer, since two of the three answers
    // end the process.
    for (const auto &c : cases) {
        EditorSession ed;
        StartOn(ed, "doc\n");
        // The cursor starts at 0, so the letters land before the old text: "xyz" + "doc\n".
        EditorSession::Type("xyz");
        EditorState st = ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });
        ASSERT_EQ(st.text, "xyzdoc\n");
        EditorSession::Keys("alt+q");
        Answer(ed, "exit_warning", c.keys);
        if (c.exit_code < 0) {
            // The answer is in once the question is gone; the editor then
            // still answers.
            st = ed.DumpUntil([](const EditorState &x) { return !x.Lists("managed", "exit_warning"); });
            // A state that could not be read would list no dialog either, so valid must hold as
            // well before the missing dialog counts as an answer.
            EXPECT_TRUE(st.valid && !st.Lists("managed", "exit_warning")) << c.answer;
            EXPECT_FALSE(ed.Exited()) << c.answer;
        } else {
            EXPECT_EQ(ed.WaitExit(), c.exit_code) << c.answer;
        }
        // Read after the exit or after the question has gone, so a save has had its chance to
        // write; only the Save case may differ from "doc\n".
        EXPECT_EQ(ReadFile(ed.Path("doc.txt")), c.file) << c.answer;
    }
}

TEST(EditorKeys, ExitWhoseSaveFailsKeepsRunning)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    // The document gets a directory of its own, which can be renamed away while the session's
    // directory stays.
    const std::string sub = ed.Path("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    WriteFile(sub + "/doc.txt", "doc\n");
    ASSERT_TRUE(ed.Start({sub + "/doc.txt"}));
    ed.FocusMain();
    EditorSession::Type("q");
    // Only the wait matters here: without a registered change Alt+q would end the editor at once
    // and no question would come.
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });
    // The document's directory goes away: nothing can be written there.
    ASSERT_EQ(rename(sub.c_str(), ed.Path("moved").c_str()), 0);
    EditorSession::Keys("alt+q");
    Answer(ed, "exit_warning", "Return");
    EditorState st = ed.DumpUntil([](const EditorState &x) { return x.Lists("managed", "save_err"); });
    EXPECT_TRUE(st.Lists("managed", "save_err")) << st["managed"];
    // Checked once the error dialog is up, when the save has already failed; before that, a
    // running editor would prove nothing.
    EXPECT_FALSE(ed.Exited());
    EXPECT_NE(ed.Stderr().find("Warning: unable to open file, text not saved.\n"), std::string::npos) << ed.Stderr();
}

TEST(EditorKeys, TypingUndoAndUndoOfUndo)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "base\n");
    EditorSession::Type("abc");
    // Waits for all three letters, so that the undo below starts from the complete insertion.
    EditorState st = ed.DumpUntil([](const EditorState &x) { return x.text == "abcbase\n"; });
    EXPECT_EQ(st["undo_label"], "Undo Typing");
    EXPECT_EQ(st["undo_sensitive"], "1");
    // One undo takes back the three letters together, from "abcbase\n" to "base\n": the typing
    // counts as a single step.
    EditorSession::Keys("alt+Delete");
    st = ed.DumpUntil([](const EditorState &x) { return x.text == "base\n"; });
    EXPECT_EQ(st.text, "base\n");
    EXPECT_EQ(st["undo_label"], "Undo the last Undo");
    // The text equals the file again, yet the document still counts as changed after the undo.
    EXPECT_EQ(st["saved"], "0");
    EditorSession::Keys("alt+Delete");
    st = ed.DumpUntil([](const EditorState &x) { return x.text == "abcbase\n"; });
    EXPECT_EQ(st.text, "abcbase\n");
}

TEST(EditorKeys, EditorActionsFromTheKeyboard)
{
    ZV_REQUIRE_X();
    const std::string long_line = std::string(40, 'w') + "\n";
    const struct {
        const char *what;
        // Resources are read from the command line at the start, which is why the loop starts an
        // editor for each case.
        std::vector<std::string> xrm;
        std::string content;
        const char *keys;  // after Ctrl+Home... the cursor starts at 0
        // The whole text expected afterwards. With tabwidth 8 and the cursor moved to offset 1,
        // the tab becomes six spaces and "b" lands at offset 7, the eighth column counted from
        // one.
        std::string text;
    } cases[] = {
        {"tab at the first column", {}, "abc\n", "Tab", "   abc\n"},
        {"tab of width 8", {"-xrm", "*tabwidth: 8"}, "abc\n", "Right Tab", "a      bc\n"},
        {"programming tab: Ctrl+i inserts", {"-xrm", "*progtab: a"}, "abc\n", "ctrl+i", "   abc\n"},
        {"center a long line", {"-xrm", "*linelen: 20"}, long_line, "shift+alt+l", std::string(10, ' ') + long_line},
    };
    for (const auto &c : cases) {
        EditorSession ed;
        StartOn(ed, c.content, c.xrm);
        EditorSession::Keys(c.keys);
        EditorState st = ed.DumpUntil([&](const EditorState &x) { return x.text == c.text; });
        EXPECT_EQ(st.text, c.text) << c.what;
    }
}

TEST(EditorKeys, ReportLineAndDebugHook)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "ab\ncd\n");
    // Down goes from 0 to 3, the start of "cd", and Right to 4; the cursor check at the end
    // expects that 4.
    EditorSession::Keys("Down Right ctrl+g");
    EXPECT_NE(ed.WaitDialog("linenum"), 0u);
    EditorSession::Keys("shift+alt+g");
    // The awaited result is on standard output, so the predicate ignores the state and uses the
    // dumps only to pace the polling. The line "cd" covers offsets 3 and 4, and right = 5 is the
    // offset of its newline.
    EditorState st = ed.DumpUntil([&](const EditorState &) {
        return ed.Stdout().find("left = 3   right = 5\ncd\n\n") != std::string::npos;
    });
    EXPECT_EQ(st.Number("cursor"), 4);
    EXPECT_NE(ed.Stdout().find("left = 3   right = 5\ncd\n\n"), std::string::npos) << ed.Stdout();
}

TEST(EditorKeys, WordWrapWhileTyping)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "\n", {"-xrm", "*wordwrap: a", "-xrm", "*linelen: 10"});
    EditorSession::Type("abcde fghijk");
    // Twelve typed characters and the newline already there make 13. The wrap turns the space into
    // a newline and keeps the length, so waiting for the size lets a wrong break show up in the
    // comparison below.
    EditorState st = ed.DumpUntil([](const EditorState &x) { return x.text.size() >= 13; });
    EXPECT_EQ(st.text, "abcde\nfghijk\n");
    EditorSession::Keys("alt+w");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "1"; });
    // The break is a real newline in the saved file, not just a way of showing the line.
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), "abcde\nfghijk\n");
}

TEST(EditorKeys, ControlWithEitherShiftSwitchesTheDirectionOncePerPress)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    WriteFile(ed.Path("doc.txt"), "abc\n");
    // Started directly because StartOn has no parameter for the environment.
    ASSERT_TRUE(ed.Start({ed.Path("doc.txt")}, {{"AR_TRACE", "on"}})) << ed.Stderr();
    ed.FocusMain();
    const long first = ed.Dump().Number("direction");
    Display *dpy = zvtest::XDisplay();
    auto press = [dpy](std::initializer_list<KeySym> keys) {
        // Down in order, up in reverse, as a hand on a keyboard does.
        for (KeySym k : keys) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
            XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *k), False, CurrentTime);
        // Has the server process the faked keys before the dump is asked for.
        XSync(dpy, False);
    };
    const struct {
        const char *what;
        // A std::function, because the rows hold lambdas of different types, some with captures
        // and some without.
        std::function<void()> keys;
    } cases[] = {
        {"Control_L, Shift_R", [&] { press({XK_Control_L, XK_Shift_R}); }},
        {"Control_L, Shift_L", [&] { press({XK_Control_L, XK_Shift_L}); }},
        {"Control_R, Shift_R", [&] { press({XK_Control_R, XK_Shift_R}); }},
        // xdotool presses Shift_L before a Shift_R of its own.
        {"xdotool ctrl+Shift_R", [] { EditorSession::Keys("ctrl+Shift_R"); }},
        {"xdotool ctrl+Shift_L", [] { EditorSession::Keys("ctrl+Shift_L"); }},
    };
    const std::string line = "Toggle to direction";
    size_t switches = 0;
    for (const auto &c : cases) {
        c.keys();
        ++switches;
        // Counts over the whole output since the start, so the expected number grows by one with
        // each case.
        auto count = [&] {
            size_t n = 0;
            const std::string out = ed.Stdout();
            for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
            return n;
        };
        // The dump answers after the keys; a second switch would be there too.
        EditorState st = ed.DumpUntil([&](const EditorState &) { return count() >= switches; });
        EXPECT_EQ(count(), switches) << c.what;
        // The two directions are numbered 1 and 2, so 3 - first is the other one: starting from 1,
        // the first case gives 2 and the second gives 1 again.
        EXPECT_EQ(st.Number("direction"), switches % 2 ? 3 - first : first) << c.what;
        // Continues from the real count, so one wrong case does not make the following ones fail
        // as well: after 2 switches instead of 1, the next case expects 3.
        switches = count();
    }
}

TEST(EditorKeys, EveryDialogOpensAndTheEditorLivesOn)
{
    // Run in the sanitizer suite too: the toolkit's dialogs create text
    // fields and lists whose actions meet the text widget's in the
    // resource manager.
    ZV_REQUIRE_X();
    EditorSession ed;
    ASSERT_TRUE(ed.Start({})) << ed.Stderr();
    // Sends the keys from the main window, waits for the dialog and leaves the focus on it. An
    // empty dismiss string keeps the dialog open.
    auto open = [&](const std::function<void()> &keys, const char *dialog, const char *dismiss) {
        ed.FocusMain();
        keys();
        Window d = ed.WaitDialog(dialog);
        EXPECT_NE(d, 0u) << dialog << "\n" << ed.Stderr();
        if (!d) return;
        ed.Focus(d);
        if (*dismiss) EditorSession::Keys(dismiss);
    };
    open([] { EditorSession::Keys("alt+o"); }, "file selection dialog", "Escape");
    open([] { EditorSession::Keys("alt+n"); }, "new file dialog", "");
    // The new file dialog was left open with the focus, so the path is typed into it; Return then
    // has to produce a document.
    EditorSession::Type(ed.Path("doc.txt"));
    EditorSession::Keys("Return");
    EXPECT_EQ(ed.DumpUntil([](const EditorState &x) { return x["document"] == "1"; })["document"], "1");
    open([] { EditorSession::Keys("ctrl+F1"); }, "insert dialog", "Escape");
    open([] { EditorSession::Keys("shift+F2"); }, "jump dialog", "Escape");
    open([] { EditorSession::Keys("shift+F3"); }, "find dialog", "Escape");
    open([&] { ed.Menu('i', "a"); }, "save dialog", "Escape");
    open([&] { ed.Menu('u', "f"); }, "format_options_dialog", "");
    open([&] { ed.Menu('a', "n"); }, "neutral_dialog", "");
    // The last two dialogs are still up; a valid answer shows that the editor goes on handling
    // requests beside them.
    EditorState st = ed.Dump();
    EXPECT_TRUE(st.valid) << ed.Stderr();
    // Reports of the sanitizer runtimes carry this word in their names, as in AddressSanitizer.
    EXPECT_EQ(ed.Stderr().find("Sanitizer"), std::string::npos) << ed.Stderr();
}
