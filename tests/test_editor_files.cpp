// The real editor end to end on its files, codesets, search and Arabic
// settings: the bytes it saves, what it refuses and says, the selections
// of find and replace, and what the Arabic toggles change on the screen.
#include "test_editor_session.h"

#include "ara_notation.h"

#include <dirent.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

using ara_test::Ar;
using zvtest::EditorSession;
using zvtest::EditorState;
using zvtest::ReadFile;
using zvtest::WriteFile;

namespace {

bool CodeIs(const EditorState &st, int code) { return st.Number("last_menu_code") == code; }

void StartOn(EditorSession &ed, const std::string &content, const std::string &name = "doc.txt")
{
    WriteFile(ed.Path(name), content);
    ASSERT_TRUE(ed.Start({ed.Path(name)})) << ed.Stderr();
    ed.FocusMain();
}

// The Codeset menu while a document is shown (Alt+c is then Close): from
// the Arabic menu one to the right.
void Codeset(EditorSession &ed, char mnemonic) { ed.Menu('a', std::string("Right ") + mnemonic); }

// A dialog's window once it is mapped.
Window DialogWindow(EditorSession &ed, const std::string &dialog)
{
    ed.Dump();
    return ed.WaitDialog(dialog);
}

// Waits for a dialog, gives it the focus and sends it keys.
Window Answer(EditorSession &ed, const std::string &dialog, const std::string &keys)
{
    Window d = DialogWindow(ed, dialog);
    EXPECT_NE(d, 0u) << dialog << " did not come up";
    if (!d) return 0;
    ed.Focus(d);
    if (!keys.empty()) EditorSession::Keys(keys);
    return d;
}

// Types into a prompt dialog's field, replacing what it held, and presses
// Return.
void Prompt(EditorSession &ed, const std::string &dialog, const std::string &text)
{
    if (!Answer(ed, dialog, "ctrl+slash BackSpace")) return;
    if (!text.empty()) EditorSession::Type(text);
    EditorSession::Keys("Return");
}

// Clicks a dialog's window at fractions of its size (the form dialogs place
// their buttons by position).
void ClickAt(EditorSession &ed, const std::string &dialog, double fx, double fy)
{
    Window d = DialogWindow(ed, dialog);
    ASSERT_NE(d, 0u) << dialog << " did not come up";
    XWindowAttributes a;
    XGetWindowAttributes(zvtest::XDisplay(), d, &a);
    const int x = static_cast<int>(a.width * fx), y = static_cast<int>(a.height * fy);
    EditorSession::Xdotool("mousemove --window " + std::to_string(d) + " " + std::to_string(x) + " " +
                           std::to_string(y) + " click 1");
}

bool Managed(const EditorState &st, const std::string &dialog) { return st.Lists("managed", dialog); }

// Answers a message dialog with Return and waits until it is gone, so that
// the keys sent next reach the main window.
void Dismiss(EditorSession &ed, const std::string &dialog)
{
    if (!Answer(ed, dialog, "Return")) return;
    ed.DumpUntil([&](const EditorState &x) { return !Managed(x, dialog); });
}

std::vector<std::string> Names(const std::string &dir)
{
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') v.push_back(e->d_name);
        closedir(d);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Root reads and writes whatever the modes say: the editors started from
// here on run without that power, so that modes count.  Only the bounding
// set of this process changes; it keeps its own rights.
bool ModesBindTheEditor()
{
    if (geteuid() != 0) return true;
    static const bool dropped = prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
                                prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0 &&
                                prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0) == 0;
    return dropped;
}

// Line i (from 1) of the huge document: 100 bytes with its newline.
std::string HugeLine(long i)
{
    char head[24];
    std::snprintf(head, sizeof head, "%08ld ", i);
    std::string line = head;
    while (line.size() < 99) line += "\xC7\xE4\xD3 abc ";
    line.resize(99);
    return line + "\n";
}

}  // namespace

// The test hook's dump goes where ZARVEX_TEST_DUMP says, replacing the
// name whole: a link planted beside it, where a careless writer would stage
// the dump, is never written through.
TEST(EditorFiles, TheTestDumpWritesThroughNoLink)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    WriteFile(ed.Path("victim"), "victim\n");
    ASSERT_EQ(symlink(ed.Path("victim").c_str(), ed.Path("dump.part").c_str()), 0);
    ASSERT_TRUE(ed.Start({})) << ed.Stderr();
    EXPECT_TRUE(ed.Dump().valid);
    EXPECT_EQ(ReadFile(ed.Path("victim")), "victim\n");
    struct stat st;
    ASSERT_EQ(lstat(ed.Path("dump").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ed.Stderr(), "");
}

TEST(EditorFiles, OpeningWithTheInputCodesetSavesIso8859_6)
{
    ZV_REQUIRE_X();
    const struct {
        char mnemonic;
        int codeset;
        std::string file, saved;
    } cases[] = {
        // CP-1256: alef stays, lam E1 -> E4, tatweel DC -> E0.
        {'m', 2, "\xC7\xE1\xDC abc 12\n", "\xC7\xE4\xE0 abc 12\n"},
        // ISIRI 3342: its brackets E2/E3 become ASCII, C3 and C4 both beh.
        {'s', 3, "\xE2\xC3\xC4\xE3 x", "[" + Ar("BB") + "] x\n"},
    };
    for (const auto &c : cases) {
        EditorSession ed;
        WriteFile(ed.Path("in.txt"), c.file);
        ASSERT_TRUE(ed.Start({}));
        ed.FocusMain();
        ed.Menu('c', std::string(1, c.mnemonic));
        ClickAt(ed, "codeset_select_dialog", 0.12, 0.87);  // OK
        EditorState st = ed.DumpUntil([&](const EditorState &x) { return !Managed(x, "codeset_select_dialog"); });
        EXPECT_EQ(st.Number("codeset"), c.codeset);
        EditorSession::Keys("alt+n");
        Prompt(ed, "new file dialog", ed.Path("in.txt"));
        st = ed.DumpUntil([](const EditorState &x) { return x["document"] == "1"; });
        EXPECT_EQ(st.text, c.saved.substr(0, c.saved.size() - (c.file.back() == '\n' ? 0 : 1)));
        ed.FocusMain();
        EditorSession::Keys("alt+w");
        ed.DumpUntil([&](const EditorState &) { return ReadFile(ed.Path("in.txt")) == c.saved; });
        EXPECT_EQ(ara_test::Hex(ReadFile(ed.Path("in.txt"))), ara_test::Hex(c.saved));
        // Inserting a file takes its bytes as they are.
        WriteFile(ed.Path("more.txt"), c.file);
        EditorSession::Keys("ctrl+Home ctrl+F1");
        Prompt(ed, "insert dialog", ed.Path("more.txt"));
        st = ed.DumpUntil([&](const EditorState &x) { return x.text.size() > c.saved.size(); });
        EXPECT_EQ(st.text.substr(0, c.file.size()), c.file);
        EXPECT_EQ(ed.Stderr(), "");
    }
}

TEST(EditorFiles, SwitchingTheCodesetConvertsAndUndoRestores)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    const std::string iso = "x\xE1\xA2 abc\n";
    StartOn(ed, iso);
    Codeset(ed, 'm');
    EditorState st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "codeset_select_dialog"); });
    // The CP-1256 input map on the shown text: E1 -> E4, A2 not listed.
    EXPECT_EQ(st.text, "x\xE4\xA2 abc\n");
    EXPECT_EQ(st["codeset"], "2");
    EXPECT_EQ(st["codeset_toggles"], "010");
    EXPECT_EQ(st["saved"], "0");
    ClickAt(ed, "codeset_select_dialog", 0.88, 0.87);  // Undo
    st = ed.DumpUntil([](const EditorState &x) { return !Managed(x, "codeset_select_dialog"); });
    EXPECT_EQ(st.text, iso);
    EXPECT_EQ(st["codeset"], "1");
    EXPECT_EQ(st["codeset_toggles"], "100");
    EXPECT_EQ(st["undo_label"], "Undo the last Undo");

    // Kept with OK; Edit > undo takes it back, toggles included.
    ed.FocusMain();
    Codeset(ed, 's');
    ClickAt(ed, "codeset_select_dialog", 0.12, 0.87);
    st = ed.DumpUntil([](const EditorState &x) { return !Managed(x, "codeset_select_dialog"); });
    EXPECT_EQ(st["codeset"], "3");
    EXPECT_EQ(st["codeset_toggles"], "001");
    EXPECT_EQ(st.text, "x\xEA\xA2 abc\n");  // ISIRI E1 -> EA
    EXPECT_EQ(st["undo_label"], "Undo the codeset conversion");
    EXPECT_EQ(st["undo_sensitive"], "1");
    ed.FocusMain();
    EditorSession::Keys("alt+Delete");
    st = ed.DumpUntil([&](const EditorState &x) { return x.text == iso; });
    EXPECT_EQ(st.text, iso);
    EXPECT_EQ(st["codeset"], "1");
    EXPECT_EQ(st["codeset_toggles"], "100");

    // The codeset in force clicked again: stays set, nothing converted,
    // no dialog.
    ed.FocusMain();
    Codeset(ed, 'i');
    st = ed.DumpUntil([](const EditorState &x) { return CodeIs(x, 610); });
    EXPECT_EQ(st["codeset_toggles"], "100");
    EXPECT_EQ(st.text, iso);
    EXPECT_FALSE(Managed(st, "codeset_select_dialog"));
}

TEST(EditorFiles, SaveCopyAsOverAnExistingFileAsks)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "abc\n");
    WriteFile(ed.Path("copy.txt"), "old\n");
    EditorSession::Type("x");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });

    ed.Menu('i', "a");
    Prompt(ed, "save dialog", ed.Path("copy.txt"));
    Answer(ed, "overwrite_error", "Escape");  // Cancel: nothing saved
    EditorState st = ed.DumpUntil([](const EditorState &x) { return !Managed(x, "overwrite_error"); });
    EXPECT_EQ(ReadFile(ed.Path("copy.txt")), "old\n");
    EXPECT_EQ(st["saved"], "0");

    ed.FocusMain();
    ed.Menu('i', "a");
    Prompt(ed, "save dialog", ed.Path("copy.txt"));
    Answer(ed, "overwrite_error", "Return");  // OK
    st = ed.DumpUntil([](const EditorState &x) { return x["saved"] == "1"; });
    EXPECT_EQ(ReadFile(ed.Path("copy.txt")), "xabc\n");
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), "abc\n");  // the document's own file untouched
    EXPECT_EQ(st["current_file"], ed.Path("doc.txt"));

    // A name not taken is written without a question; then Close asks nothing.
    ed.FocusMain();
    EditorSession::Type("y");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });
    ed.Menu('i', "a");
    Prompt(ed, "save dialog", ed.Path("fresh.txt"));
    st = ed.DumpUntil([](const EditorState &x) { return x["saved"] == "1"; });
    EXPECT_FALSE(Managed(st, "overwrite_error"));
    EXPECT_EQ(ReadFile(ed.Path("fresh.txt")), "xyabc\n");
    ed.FocusMain();
    EditorSession::Keys("alt+c");
    st = ed.DumpUntil([](const EditorState &x) { return x["document"] == "0"; });
    EXPECT_FALSE(Managed(st, "save_warning"));
}

// Save at Exit over a file another program rewrote meanwhile asks first:
// Return takes the answer that loses nothing (the editor goes on, the
// other program's text stays), Overwrite writes and exits.
TEST(EditorFiles, SaveAtExitAsksBeforeOverwritingAnotherProgramsText)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "abc\n");
    EditorSession::Type("x");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });
    WriteFile(ed.Path("doc.txt"), "theirs\n");

    EditorSession::Keys("alt+q");
    Answer(ed, "exit_warning", "Return");  // Save
    Answer(ed, "changed_on_disk", "Return");
    EditorState st = ed.DumpUntil([](const EditorState &x) { return !Managed(x, "changed_on_disk"); });
    EXPECT_FALSE(Managed(st, "changed_on_disk"));
    EXPECT_FALSE(Managed(st, "save_err"));
    EXPECT_EQ(st["saved"], "0");
    EXPECT_EQ(st.text, "xabc\n");
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), "theirs\n");
    EXPECT_FALSE(ed.Exited());

    ed.FocusMain();
    EditorSession::Keys("alt+q");
    Answer(ed, "exit_warning", "Return");
    Answer(ed, "changed_on_disk", "Left space");  // Overwrite
    EXPECT_EQ(ed.WaitExit(), 0);
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), "xabc\n");
}

// Saving a document under an illegal name brings up the prompt for a
// legal one and nothing else; Return on an empty field leaves it up and
// the document's name as it was; a legal name then saves.
TEST(EditorFiles, AnEmptyNameIsRefusedInThePrompt)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "abc\n", "untitled");
    EditorSession::Type("x");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });
    EditorSession::Keys("alt+w");
    EditorState st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "bogus_name_dialog"); });
    ASSERT_TRUE(Managed(st, "bogus_name_dialog"));
    EXPECT_FALSE(Managed(st, "save_err"));

    Prompt(ed, "bogus_name_dialog", "");
    // Answered after the Return: the prompt is still (or again) up.
    st = ed.Dump();
    EXPECT_TRUE(Managed(st, "bogus_name_dialog"));
    EXPECT_FALSE(Managed(st, "save_err"));
    EXPECT_EQ(st["current_file"], ed.Path("untitled"));
    EXPECT_EQ(st["saved"], "0");
    EXPECT_NE(ed.WaitDialog("bogus_name_dialog"), 0u);

    Prompt(ed, "bogus_name_dialog", ed.Path("named.txt"));
    st = ed.DumpUntil([](const EditorState &x) { return x["saved"] == "1"; });
    EXPECT_FALSE(Managed(st, "bogus_name_dialog"));
    EXPECT_FALSE(Managed(st, "save_err"));
    EXPECT_EQ(ReadFile(ed.Path("named.txt")), "xabc\n");
    EXPECT_EQ(ReadFile(ed.Path("untitled")), "abc\n");
}

TEST(EditorFiles, AReadOnlyFileCannotBeChanged)
{
    ZV_REQUIRE_X();
    if (!ModesBindTheEditor()) GTEST_SKIP() << "cannot run the editor without root's file rights";
    EditorSession ed;
    WriteFile(ed.Path("ro.txt"), "find me\n");
    chmod(ed.Path("ro.txt").c_str(), 0444);
    ASSERT_TRUE(ed.Start({}));
    ed.FocusMain();
    EditorSession::Keys("alt+n");
    Prompt(ed, "new file dialog", ed.Path("ro.txt"));
    EditorState st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "open_err"); });
    EXPECT_EQ(st["message_open_err"], "This file is read only.\\nYou cannot change it.");
    EXPECT_EQ(st["read_only"], "1");
    EXPECT_EQ(st["editable"], "0");
    for (const char *item : {"Save", "Cut", "Paste", "Clear", "Replace"}) EXPECT_FALSE(st.Lists("sensitive", item)) << item;
    EXPECT_TRUE(st.Lists("sensitive", "Find"));
    Dismiss(ed, "open_err");
    ed.FocusMain();
    EditorSession::Type("zz");
    EditorSession::Keys("shift+F3");
    Prompt(ed, "find dialog", "me");
    st = ed.DumpUntil([](const EditorState &x) { return x["selection"] == "5 7"; });
    EXPECT_EQ(st["selection"], "5 7");
    EXPECT_EQ(st.text, "find me\n");
    EXPECT_FALSE(st.Lists("sensitive", "Replace"));
    EXPECT_TRUE(st.Lists("sensitive", "Find again"));
    EXPECT_EQ(ReadFile(ed.Path("ro.txt")), "find me\n");
}

TEST(EditorFiles, AFailedSaveReportsAndLeavesTheOldFile)
{
    ZV_REQUIRE_X();
    // Before the editor starts: it inherits the rights it will test.
    const bool modes = ModesBindTheEditor();
    EditorSession ed;
    // The editor starts with a file-size limit smaller than its document:
    // every save fails at writing, as on a full disk.
    const std::string old = std::string(200000, 'o') + "\n";
    WriteFile(ed.Path("big.txt"), old);
    rlimit saved_limit{};
    getrlimit(RLIMIT_FSIZE, &saved_limit);
    rlimit small = saved_limit;
    small.rlim_cur = 64 * 1024;
    sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool started = ed.Start({ed.Path("big.txt")});
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(started) << ed.Stderr();
    ed.FocusMain();
    EditorSession::Type("x");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });
    EditorSession::Keys("alt+w");
    EditorState st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "save_err"); });
    // The system's reason is named.
    EXPECT_EQ(st["message_save_err"], "An error occurred during saving.\\nThe file was not saved: the text could not "
                                      "be written (" + std::string(std::strerror(EFBIG)) + ").\\n");
    EXPECT_EQ(st["saved"], "0");
    EXPECT_TRUE(ReadFile(ed.Path("big.txt")) == old);
    EXPECT_NE(ed.Stderr().find("Warning: unable to flush file.\n"), std::string::npos) << ed.Stderr();
    const std::vector<std::string> names = Names(ed.Dir());
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string &n) { return n.find("zarvex") != std::string::npos; }), 0);

    // Into a directory it may not write: the copy is refused, nothing made.
    if (modes) {
        const std::string locked = ed.Path("locked");
        mkdir(locked.c_str(), 0555);
        Dismiss(ed, "save_err");
        ed.FocusMain();
        ed.Menu('i', "a");
        Prompt(ed, "save dialog", locked + "/copy.txt");
        st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "save_err"); });
        EXPECT_EQ(st["message_save_err"], "An error occurred during saving.\\nThe file was not saved: it could not be "
                                          "opened for writing (" + std::string(std::strerror(EACCES)) +
                                          ").\\nCopy of file not saved");
        EXPECT_TRUE(Names(locked).empty());
        EXPECT_NE(ed.Stderr().find("Warning: unable to open file, text not saved.\n"), std::string::npos) << ed.Stderr();
    }
}

TEST(EditorFiles, FindAndReplace)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "one Two two TWO " + Ar("SALAM") + "\n");
    EditorSession::Keys("shift+F3");
    Prompt(ed, "find dialog", "two");
    // Case does not count at first: Two, two, TWO in turn, each selected.
    for (const char *sel : {"4 7", "8 11", "12 15"}) {
        EditorState st = ed.DumpUntil([&](const EditorState &x) { return x["selection"] == sel; });
        EXPECT_EQ(st["selection"], sel);
        EXPECT_EQ(st.Number("cursor"), std::atol(sel));
        ed.FocusMain();
        EditorSession::Keys("ctrl+F3");
    }
    EditorState st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "fr_error"); });
    EXPECT_EQ(st["message_fr_error"], "String not found between current\\ncursor location and end of file.");
    EXPECT_EQ(st["selection"], "12 15");
    Dismiss(ed, "fr_error");

    // Replace at the match: the replacement selected, the cursor after it.
    ed.FocusMain();
    EditorSession::Keys("F4");
    Prompt(ed, "replace dialog", "2");
    st = ed.DumpUntil([](const EditorState &x) { return x["selection"] == "12 13"; });
    EXPECT_EQ(st.text, "one Two two 2 " + Ar("SALAM") + "\n");
    EXPECT_EQ(st.Number("cursor"), 13);
    EXPECT_TRUE(st.Lists("sensitive", "Replace again"));
    // Again: nothing to replace at the cursor.
    ed.FocusMain();
    EditorSession::Keys("shift+F4");
    st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "fr_error"); });
    EXPECT_EQ(st["message_fr_error"], "Replace must be preceeded by a find.");
    Dismiss(ed, "fr_error");

    // Case-sensitive now; Replace All from the top changes only "two".
    ed.FocusMain();
    ed.Menu('s', "Up Return");
    st = ed.DumpUntil([](const EditorState &x) { return x["case_sensitive"] == "1"; });
    EXPECT_EQ(st["case_label"], "Case sensitivity - now YES");
    ed.FocusMain();
    EditorSession::Keys("ctrl+Home ctrl+F4");
    Answer(ed, "replace_all_dialog", "Return");
    st = ed.DumpUntil([](const EditorState &x) { return x.text.find("one Two 2 2") == 0; });
    EXPECT_EQ(st.text, "one Two 2 2 " + Ar("SALAM") + "\n");

    // Arabic matches exactly; the empty string disables the search items.
    ed.FocusMain();
    EditorSession::Keys("ctrl+Home shift+F3");
    Prompt(ed, "find dialog", "");
    st = ed.DumpUntil([](const EditorState &x) { return !x.Lists("sensitive", "Find again"); });
    for (const char *item : {"Find again", "Replace", "Replace again", "Replace All"})
        EXPECT_FALSE(st.Lists("sensitive", item)) << item;
}

TEST(EditorFiles, ReplaceAllDoublesFromTheCursorOn)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "banana\n");
    EditorSession::Keys("Right Right shift+F3");
    Prompt(ed, "find dialog", "A");
    ed.DumpUntil([](const EditorState &x) { return x["selection"] == "3 4"; });
    ed.FocusMain();
    EditorSession::Keys("F4");
    Prompt(ed, "replace dialog", "aa");
    ed.DumpUntil([](const EditorState &x) { return x.text == "banaana\n"; });
    ed.FocusMain();
    EditorSession::Keys("ctrl+F4");
    Answer(ed, "replace_all_dialog", "Return");
    EditorState st = ed.DumpUntil([](const EditorState &x) { return x.text == "banaanaa\n"; });
    EXPECT_EQ(st.text, "banaanaa\n");  // none before the cursor, each once
}

TEST(EditorFiles, ArabicTogglesRedrawAndSetTheLayer)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, Ar("SALAM") + " 123 abc\n");
    Display *dpy = zvtest::XDisplay();
    auto picture = [&] {
        XWindowAttributes a;
        XGetWindowAttributes(dpy, ed.Shell(), &a);
        return zvtest::Pixels(dpy, ed.Shell(), 0, 0, a.width, a.height);
    };
    // Each round waits for the editor to answer, so everything it drew
    // before is on the screen; bounded by the clock, not by rounds.
    auto changes = [&](const std::vector<uint32_t> &before) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            ed.Dump();
            if (picture() != before) return true;
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    };
    EditorState st = ed.Dump();
    const long state = st.Number("state");
    EXPECT_EQ(st["direction"], "1");

    std::vector<uint32_t> before = picture();
    ed.Menu('a', "a");  // direction
    st = ed.DumpUntil([](const EditorState &x) { return x["direction"] == "2"; });
    EXPECT_EQ(st["arabic_toggles"].substr(0, 1), "1");
    EXPECT_TRUE(changes(before)) << "right-to-left not drawn";

    before = picture();
    ed.FocusMain();
    ed.Menu('a', "h");  // Hindi digits
    st = ed.DumpUntil([&](const EditorState &x) { return x.Number("state") != state; });
    EXPECT_EQ(st.Number("state") ^ state, 0x02);
    EXPECT_TRUE(changes(before)) << "Hindi digits not drawn";

    for (const auto &t : {std::make_pair('p', 0x06L), std::make_pair('t', 0x16L)}) {
        ed.FocusMain();
        ed.Menu('a', std::string(1, t.first));
        st = ed.DumpUntil([&](const EditorState &x) { return (x.Number("state") ^ state) == t.second; });
        EXPECT_EQ(st.Number("state") ^ state, t.second) << t.first;
    }

    before = picture();
    ed.FocusMain();
    ed.Menu('a', "a");  // back to left-to-right
    st = ed.DumpUntil([](const EditorState &x) { return x["direction"] == "1"; });
    EXPECT_EQ(st["arabic_toggles"].substr(0, 1), "0");
    EXPECT_TRUE(changes(before));
}

TEST(EditorFiles, NeutralAndFormattingDialogs)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "text\n");
    EXPECT_EQ(ed.Dump()["neutral"], "");
    ed.Menu('a', "n");
    // The field starts with the layer's list (empty here); the focus is on
    // Ok, the field is the next tab group.
    Answer(ed, "neutral_dialog", "Tab");
    EditorSession::Type("ab a");
    ClickAt(ed, "neutral_dialog", 0.15, 0.91);  // Ok
    EditorState st = ed.DumpUntil([](const EditorState &x) { return !Managed(x, "neutral_dialog"); });
    EXPECT_EQ(st["neutral"], "ab ");

    // OK in a fresh formatting dialog: 78 columns, tabs of 4, both toggles off.
    ed.FocusMain();
    ed.Menu('u', "f");
    ClickAt(ed, "format_options_dialog", 0.10, 0.94);  // fod_ok
    st = ed.DumpUntil([](const EditorState &x) { return !Managed(x, "format_options_dialog"); });
    EXPECT_EQ(st["line_length"], "78");
    EXPECT_EQ(st["tab_width"], "4");
    EXPECT_EQ(st["word_wrap"], "0");
    EXPECT_EQ(st["programming_tab"], "0");
}

TEST(EditorFiles, BadInput)
{
    ZV_REQUIRE_X();
    const bool modes = ModesBindTheEditor();
    EditorSession ed;
    // NUL bytes: shown up to the first, read only, the file untouched.
    const std::string with_nul = std::string("abc\0def\n", 8);
    WriteFile(ed.Path("nul.txt"), with_nul);
    ASSERT_TRUE(ed.Start({}));
    ed.FocusMain();
    EditorSession::Keys("alt+n");
    Prompt(ed, "new file dialog", ed.Path("nul.txt"));
    EditorState st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "open_err"); });
    EXPECT_EQ(st["message_open_err"], "This file contains NUL bytes.\\nIt is opened read only.");
    EXPECT_EQ(st.text, "abc");
    EXPECT_EQ(st["read_only"], "1");
    EXPECT_FALSE(st.Lists("sensitive", "Save"));
    EXPECT_EQ(ReadFile(ed.Path("nul.txt")), with_nul);
    Dismiss(ed, "open_err");
    ed.FocusMain();
    EditorSession::Keys("alt+c");
    ed.DumpUntil([](const EditorState &x) { return x["document"] == "0"; });

    // A missing file through Open.
    ed.FocusMain();
    EditorSession::Keys("alt+o");
    Prompt(ed, "file selection dialog", ed.Path("missing.txt"));
    st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "open_err") && x["message_open_err"].find("exist") != std::string::npos; });
    EXPECT_EQ(st["message_open_err"], "File name specified does not exist.");
    EXPECT_EQ(st["document"], "0");
    Dismiss(ed, "open_err");

    if (modes) {
        // An unreadable file: New never truncates it to create it.
        WriteFile(ed.Path("secret.txt"), "keep\n");
        chmod(ed.Path("secret.txt").c_str(), 0200);
        ed.FocusMain();
        EditorSession::Keys("alt+n");
        Prompt(ed, "new file dialog", ed.Path("secret.txt"));
        st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "open_err") && x["message_open_err"].find("current") != std::string::npos; });
        EXPECT_EQ(st["message_open_err"], "Files cannot be written to current directory.");
        EXPECT_EQ(st["document"], "0");
        chmod(ed.Path("secret.txt").c_str(), 0600);
        EXPECT_EQ(ReadFile(ed.Path("secret.txt")), "keep\n");
        Dismiss(ed, "open_err");
    }

    // A directory named as the new file: refused with the message, no
    // document, nothing written; the Open dialog goes into it and stays up.
    ASSERT_EQ(mkdir(ed.Path("adir").c_str(), 0755), 0);
    ed.FocusMain();
    EditorSession::Keys("alt+n");
    Prompt(ed, "new file dialog", ed.Path("adir"));
    st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "open_err"); });
    EXPECT_EQ(st["message_open_err"], "This is not a regular file.\\nIt cannot be opened.");
    EXPECT_EQ(st["document"], "0");
    Dismiss(ed, "open_err");
    EXPECT_TRUE(Names(ed.Path("adir")).empty());
    ed.FocusMain();
    EditorSession::Keys("alt+o");
    Prompt(ed, "file selection dialog", ed.Path("adir"));
    st = ed.DumpUntil([](const EditorState &x) { return x["document"] == "0" && Managed(x, "file selection dialog"); });
    EXPECT_TRUE(Managed(st, "file selection dialog"));
    EXPECT_EQ(st["document"], "0");
    Answer(ed, "file selection dialog", "Escape");

    // A path with blanks and quotes opens; saving under it asks for a legal
    // name, and the old file keeps its bytes.
    const std::string odd = ed.Path("my 'odd' \"doc\".txt");
    WriteFile(odd, "odd\n");
    ed.FocusMain();
    EditorSession::Keys("alt+n");
    Prompt(ed, "new file dialog", odd);
    st = ed.DumpUntil([](const EditorState &x) { return x["document"] == "1"; });
    EXPECT_EQ(st.text, "odd\n");
    EXPECT_EQ(ed.Property(XA_WM_NAME), "ZARvex - " + odd);
    ed.FocusMain();
    EditorSession::Type("x");
    EditorSession::Keys("alt+w");
    st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "bogus_name_dialog"); });
    EXPECT_TRUE(Managed(st, "bogus_name_dialog"));
    EXPECT_EQ(ReadFile(odd), "odd\n");
    Prompt(ed, "bogus_name_dialog", ed.Path("plain.txt"));
    st = ed.DumpUntil([](const EditorState &x) { return x["saved"] == "1"; });
    EXPECT_EQ(ReadFile(ed.Path("plain.txt")), "xodd\n");
    EXPECT_EQ(st["current_file"], ed.Path("plain.txt"));
    EXPECT_EQ(ed.Property(XA_WM_NAME), "ZARvex - " + ed.Path("plain.txt"));
}

TEST(EditorFiles, ATwentyMegabyteFileIsReadWhole)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    std::string big;
    big.reserve(20u << 20);
    for (int line = 0; big.size() < (20u << 20); ++line) big += "line " + std::to_string(line) + " " + Ar("SALAM") + "\n";
    StartOn(ed, big, "big.txt");
    EditorState st = ed.Dump();
    EXPECT_EQ(st.text.size(), big.size());
    EXPECT_TRUE(st.text == big);
    EditorSession::Keys("ctrl+End");
    EditorSession::Type("z");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; });
    EditorSession::Keys("alt+w");
    ed.DumpUntil([](const EditorState &x) { return x["saved"] == "1"; }, 120000);
    EXPECT_TRUE(ReadFile(ed.Path("big.txt")) == big + "z\n");
}

TEST(EditorFiles, CodesetWithoutADocument)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    StartOn(ed, "x\xE1\n");
    Codeset(ed, 'm');
    EditorState st = ed.DumpUntil([](const EditorState &x) { return Managed(x, "codeset_select_dialog"); });
    EXPECT_EQ(st.text, "x\xE4\n");
    // The converted document is closed unsaved; Undo in the dialog left up
    // then brings back only the codeset of the last snapshot (taken by
    // Close, so still CP-1256), never text into the empty editor.
    ed.FocusMain();
    EditorSession::Keys("alt+c");
    Answer(ed, "save_warning", "Right space");  // Discard
    st = ed.DumpUntil([](const EditorState &x) { return x["document"] == "0"; });
    ASSERT_EQ(st["document"], "0") << st["managed"];
    ClickAt(ed, "codeset_select_dialog", 0.88, 0.87);  // Undo
    st = ed.DumpUntil([](const EditorState &x) { return !Managed(x, "codeset_select_dialog"); });
    EXPECT_EQ(st["codeset"], "2");
    EXPECT_EQ(st["codeset_toggles"], "010");
    EXPECT_EQ(st.text, "");
    EXPECT_EQ(st["document"], "0");
    EXPECT_EQ(st["text_sensitive"], "0");
    EXPECT_EQ(st["saved"], "1");
    // Switching with no document converts nothing and leaves nothing to
    // save: Exit asks no question.
    ed.FocusMain();
    ed.Menu('c', "s");
    ClickAt(ed, "codeset_select_dialog", 0.12, 0.87);
    st = ed.DumpUntil([](const EditorState &x) { return x["codeset"] == "3" && !Managed(x, "codeset_select_dialog"); });
    EXPECT_EQ(st["saved"], "1");
    ed.FocusMain();
    EditorSession::Keys("alt+q");
    EXPECT_EQ(ed.WaitExit(), 0);
}

// The program itself, with its allocator, on a document larger than any
// block that allocator gives (256 MiB): Jump to Line and Tab work on it,
// and Save writes it byte for byte.
TEST(EditorFiles, ADocumentLargerThanTheAllocatorsLargestBlockIsSaved)
{
    ZV_REQUIRE_X();
    if (!ZV_EDITOR_DMALLOC) GTEST_SKIP() << "this editor is built without its allocator and its limit";
    constexpr long kLines = 3000000;  // of 100 bytes: 300,000,000 in all
    EditorSession ed;
    const std::string path = ed.Path("huge.txt");
    // Gone at the end even when the test fails: the rest of its files stay
    // for a look, these 300 MB would only fill the disk.
    struct Remove {
        const std::string &path;
        ~Remove() { unlink(path.c_str()); }
    } remove_at_end{path};
    {
        std::ofstream out(path, std::ios::binary);
        std::string block;
        for (long i = 1; i <= kLines; ++i) {
            block += HugeLine(i);
            if (block.size() >= (size_t(1) << 20) || i == kLines) {
                out << block;
                block.clear();
            }
        }
        ASSERT_TRUE(out.good());
    }
    // Its dumps leave the text out: the files are compared instead.  On
    // a loaded machine the first answer, after the file is read, may come
    // later than Start waits for.
    bool started = ed.Start({path}, {{"ZARVEX_TEST_DUMP_TEXT", "0"}});
    if (!started && ed.Shell() && !ed.Exited()) started = ed.Dump(300000).valid;
    ASSERT_TRUE(started) << ed.Stderr();
    // A command that failed shows a dialog, or at least a warning.
    auto failed = [&](const EditorState &x) {
        return x.Lists("managed", "open_err") || x.Lists("managed", "save_err") || !ed.Stderr().empty();
    };

    ed.FocusMain();
    EditorSession::Keys("shift+F2");
    const Window jump = ed.WaitDialog("jump dialog");
    ASSERT_NE(jump, 0u);
    ed.Focus(jump);
    EditorSession::Type(std::to_string(kLines));
    EditorSession::Keys("Return");
    const long last_line = (kLines - 1) * 100;
    EditorState st = ed.DumpUntil(
        [&](const EditorState &x) { return x.Number("cursor") == last_line || failed(x); }, 120000);
    ASSERT_EQ(st.Number("cursor"), last_line) << ed.Stderr();

    ed.FocusMain();
    EditorSession::Keys("Tab");
    st = ed.DumpUntil([&](const EditorState &x) { return x["saved"] == "0" || failed(x); }, 120000);
    ASSERT_EQ(st["saved"], "0") << ed.Stderr();
    EditorSession::Keys("alt+w");
    st = ed.DumpUntil([&](const EditorState &x) { return x["saved"] == "1" || failed(x); }, 300000);
    ASSERT_EQ(st["saved"], "1") << st["message_save_err"] << ed.Stderr();
    EXPECT_EQ(ed.Stderr(), "");

    // The file: every line as it was, the last behind Tab's three blanks.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long i = 0;
    while (std::getline(in, line)) {
        ++i;
        const std::string want = (i == kLines ? "   " : "") + HugeLine(i);
        if (line + "\n" != want) {
            ADD_FAILURE() << "line " << i << " differs: " << line;
            break;
        }
    }
    EXPECT_EQ(i, kLines);
    struct stat sb {};
    stat(path.c_str(), &sb);
    EXPECT_EQ(sb.st_size, kLines * 100 + 3);
}
