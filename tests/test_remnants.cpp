// The sibling programs' code the editor carries: the hypertext link mode,
// the mail composer and notifier, and the mail handler, run inside the
// test process with their flags set by the test and every outside program
// replaced by a probe that records how it was called.  Last, the real
// editor end to end: none of it is reached.
#include "xfixture.h"
#include "editor_in_process.h"
#include "capture.h"
#include "test_editor_session.h"
#include "test_runner_stubs.h"

#include "editor.h"
#include "remnants.h"
#include "runner.h"

#include <X11/Xutil.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/Text.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

using zvtest::ProbeCall;
using zvtest::ReadFile;
using zvtest::StreamCapture;
using zvtest::Stubs;
using zvtest::WriteFile;

namespace fs = std::filesystem;

namespace {

// Widens the code to pointer size through intptr_t before the cast, so that an int fits the client
// data argument an Xt callback receives. The callbacks are handed it just as a menu button would
// hand it over.
XtPointer Code(int code) { return reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)); }

// Copies each string into the vector, so c_str() of a string that lives only to the end of the
// comparison may be passed. A null pointer must not be in the list.
std::vector<std::string> Args(std::initializer_list<const char *> l) { return {l.begin(), l.end()}; }

// One editor per test process, as in the program; the flags are the
// test's to set.
class Remnants : public ::testing::Test {
protected:
    // gtest runs this once for the Remnants suite and again for the Mail suite, which inherits it.
    // A failed build is not reported here; SetUp checks main_text itself.
    static void SetUpTestSuite()
    {
        if (!zvtest::MakeEditorInProcess()) return;
        zvtest::ProcessPending();
    }

    // The order matters: Home() and Work() read through stubs_, so it is made first, and HOME and
    // the working directory are saved before they are changed.
    void SetUp() override
    {
        ZV_REQUIRE_X();
        ASSERT_NE(main_text, nullptr);
        stubs_ = std::make_unique<Stubs>();
        old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", Home().c_str(), 1);
        // Makes the home directory, Mail and inbox in one call; the mail tests write their message
        // files below it.
        fs::create_directories(Home() + "/Mail/inbox");
        char buf[4096];
        old_cwd_ = getcwd(buf, sizeof buf) ? buf : "/";
        // Link targets such as "notes" are opened by their bare name, relative to the working
        // directory, so the process must stand where Work() puts the files.
        ASSERT_EQ(chdir(stubs_->work().c_str()), 0);
        // A value inherited from the user's environment would change which program is started for
        // a composition, and the VOXOFFSET each probe records.
        unsetenv("XVISUAL");
        unsetenv("VOXOFFSET");
    }
    // Puts back what the tests share with the whole process: modes, document, dialogs, link
    // tables, working directory and HOME. The stubs go last, because the checks before them still
    // ask for the work directory.
    void TearDown() override
    {
        hypertext_mode = 0;
        composer_mode = 0;
        if (document_loaded()) {
            // Many tests end with edited text. Marking it saved first means close_file meets no
            // unsaved changes.
            text_saved = 1;
            close_file();
        }
        // Steps through the three dialogs by pointer to member. A slot can still be null when its
        // dialog was not made, so each is tested before it is unmanaged.
        for (Widget Dialogs::*slot : {&Dialogs::save_warning, &Dialogs::save_error, &Dialogs::open_error})
            if (dialogs.*slot) XtUnmanageChild(dialogs.*slot);
        link_table().clear();
        link_history().clear();
        zvtest::ProcessPending();
        EXPECT_TRUE(zvtest::zombie_children().empty());
        // Several tests pass names holding "touch INJECTED" as folder, file or link text. If a
        // shell ever interpreted one, the file would appear here, in the working directory; its
        // absence shows the names travelled as plain arguments.
        EXPECT_FALSE(fs::exists(stubs_->work() + "/INJECTED"));
        if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE();
        setenv("HOME", old_home_.c_str(), 1);
        stubs_.reset();
    }

    std::string Home() const { return stubs_->dir() + "/home"; }
    std::string Work(const std::string &name) const { return stubs_->work() + "/" + name; }

    // Goes through the program's own load path, so with hypertext_mode set the markers are parsed
    // as well; the mode must be set before the call. The assertion at the end only leaves this
    // helper, not the test that called it.
    void Load(const std::string &content, const std::string &name = "doc.txt")
    {
        WriteFile(Work(name), content);
        replace_current_file(Work(name));
        load_file(0);
        zvtest::ProcessPending();
        ASSERT_TRUE(document_loaded());
    }
    // Calls the dispatcher directly instead of posting a menu, then handles the pending events, so
    // that widget state has settled before the test looks at it.
    static void Menu(int code)
    {
        menu_callback(main_text, Code(code), nullptr);
        zvtest::ProcessPending();
    }
    static std::string Text() { return text_copy(); }
    // A null widget counts as not managed, so a test can ask about a dialog that has not been
    // created yet.
    static bool Managed(Widget w) { return w && XtIsManaged(w); }
    // Returns copies of the recorded calls with this name, in the order in which they were
    // recorded.
    std::vector<ProbeCall> Calls(const std::string &name) const
    {
        std::vector<ProbeCall> v;
        for (auto &c : stubs_->calls())
            if (c.name == name) v.push_back(c);
        return v;
    }

    // Held by pointer so that each test gets a fresh set in SetUp and TearDown can end it at a
    // chosen moment, after the last use of its directories.
    std::unique_ptr<Stubs> stubs_;
    std::string old_home_, old_cwd_;
};

// ---------------------------------------------------------------------------
// The editor end to end: none of it is reached.  First, before this
// process builds an editor of its own whose window could be taken for it.
// ---------------------------------------------------------------------------

TEST(RemnantsEndToEnd, TheEditorRunsNoneOfIt)
{
    ZV_REQUIRE_X();
    Stubs stubs;
    // Every outside program the remnants know stands ready to record.
    stubs.add({"send", "zsend", "pruv", "ls", "scan", "folders", "inc", "rmm", "refile", "folder", "qrx_lpr",
               "xloadimage", "qrx_init", "xvisual"});
    zvtest::EditorSession ed;
    // With link mode on, both markers would show as [*]. The programs they name are among the
    // stubs, so following either would leave a record.
    WriteFile(ed.Path("doc.txt"), "[{local:-:ls}] [{local:doc.txt:pruv}]\n");
    ASSERT_TRUE(ed.Start({ed.Path("doc.txt")}, {{"XVISUAL", "xvisual"}})) << ed.Stderr();
    ed.FocusMain();
    // Moves to the end of the first line, so the typed word lands behind the second marker and the
    // line still begins with both markers as written.
    zvtest::EditorSession::Keys("End");
    zvtest::EditorSession::Type("typed");
    zvtest::EditorSession::Keys("alt+w");
    // The file is compared only after the editor's own state dump reports the menu code; reading
    // earlier could find the file before the key was handled.
    auto st = ed.DumpUntil([](const zvtest::EditorState &s) { return s.Number("last_menu_code") == 205; });
    EXPECT_EQ(st.Number("last_menu_code"), 205);
    // The links stay as written: no link mode.
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")).rfind("[{local:-:ls}] [{local:doc.txt:pruv}]", 0), 0u);

    // The only top-level window of the editor is its main window.
    Display *dpy = zvtest::XDisplay();
    Window root_ret, parent_ret, *children = nullptr;
    unsigned int n = 0;
    int mapped_named = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent_ret, &children, &n);
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        // The list is a snapshot: a window may be gone by now, in which case the attribute call
        // returns 0. Windows that are not viewable are passed over too.
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        std::string name = zvtest::WindowName(dpy, children[i]);
        // Windows without a name are ignored; each viewable one with a name must begin with
        // ZARvex. The count lets the check after the loop fail if no such window was seen at all.
        if (!name.empty()) {
            ++mapped_named;
            EXPECT_EQ(name.rfind("ZARvex", 0), 0u) << name;
        }
    }
    if (children) XFree(children);
    EXPECT_GE(mapped_named, 1);
    ed.Stop();
    // Read after the editor has stopped, so a program started at any time during the session is
    // reported, by name.
    for (const auto &c : stubs.calls()) ADD_FAILURE() << "ran " << c.name;
    EXPECT_EQ(ed.Stderr().find("zarvex:"), std::string::npos) << ed.Stderr();
    // Link mode echoes each program it starts as a command line ending in " &", for example
    // "viewer notes &", so this text must not turn up.
    EXPECT_EQ(ed.Stdout().find(" &\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Hypertext link mode
// ---------------------------------------------------------------------------

TEST(ParseLinks, MarkersAndTargets)
{
    // In "[{]" the target would start at index 2, but the ']' at index 2 ends it at index 1, so it
    // is empty. In "[{a]b}]" the ']' at index 3 puts the end at index 2, where the target starts,
    // so the 'a' is lost and "b}]" stays in the text.
    struct Case {
        std::string in, out;
        std::vector<std::string> links;
    } cases[] = {
        {"see [{local:notes:pruv}] and [{local:-:ls}]", "see [*] and [*]", {"local:notes:pruv", "local:-:ls"}},
        {"no links [ { } ]", "no links [ { } ]", {}},
        {"[{]", "[*]", {""}},            // the end before the target begins
        {"a[{abc", "a[*]", {"abc"}},       // no end: the target runs to the text's end
        {"[{", "[*]", {""}},
        {"[{}]x", "[*]x", {""}},
        {"[{a]b}]", "[*]b}]", {""}},      // a ']' ends the target at the byte before it
        {"[{x}][{y}]", "[*][*]", {"x", "y"}},
        {"[[{x}]]", "[[*]]", {"x"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> links;
        EXPECT_EQ(parse_links(c.in, links), c.out) << c.in;
        EXPECT_EQ(links, c.links) << c.in;
    }
    // More links than the old fixed table held.
    std::string many;
    // Each piece, such as "[{t7}] ", shrinks to "[*] ", four bytes whatever the number, so the
    // output must be 1500 * 4 = 6000 bytes long.
    for (int i = 0; i < 1500; ++i) many += "[{t" + std::to_string(i) + "}] ";
    std::vector<std::string> links;
    std::string out = parse_links(many, links);
    // Fatal on a wrong size, because the next line indexes the last element.
    ASSERT_EQ(links.size(), 1500u);
    EXPECT_EQ(links[1499], "t1499");
    EXPECT_EQ(out.size(), 1500u * 4);
}

TEST_F(Remnants, FollowingLinksInPlaceAndBack)
{
    // Set before Load, since the markers are turned into [*] and the link table is filled while
    // the document is loaded.
    hypertext_mode = 1;
    stubs_->add({"ls"});
    stubs_->output("ls", "A\nB\n");
    WriteFile(Work("notes"), "the notes\n");
    const std::string doc = "one [{local:notes:pruv}] two [{local:-:ls}] three\n";
    Load(doc);
    // Positions used below come from this text: the first marker covers 4 to 6 and the second 12
    // to 14. So 2 lies before both, 8 after the first only, and 15 after both; the last marker
    // before the cursor is the one followed.
    EXPECT_EQ(Text(), "one [*] two [*] three\n");
    ASSERT_EQ(link_table().size(), 2u);
    EXPECT_EQ(link_history(), std::vector<std::string>{Work("doc.txt")});

    // Before the first marker: error 1, nothing changes.
    {
        StreamCapture err(2);
        XmTextSetInsertionPosition(main_text, 2);
        Menu(LINK_IN_PLACE);
        EXPECT_EQ(err.Finish(), "PRUV: err 1: No links before insertion pt?\n");
        EXPECT_EQ(std::string(current_file), Work("doc.txt"));
    }
    // Between the markers the first is followed: the file in place, the
    // history one longer.
    XmTextSetInsertionPosition(main_text, 8);
    Menu(LINK_IN_PLACE);
    EXPECT_EQ(std::string(current_file), "notes");  // as the link names it
    EXPECT_EQ(Text(), "the notes\n");
    EXPECT_EQ(link_history().size(), 2u);
    // The table belongs to the document on display, and the notes hold no marker, so nothing from
    // the previous document may remain.
    EXPECT_TRUE(link_table().empty());

    // Back: the document again, the history ending with it.
    Menu(LINK_BACK);
    EXPECT_EQ(std::string(current_file), Work("doc.txt"));
    EXPECT_EQ(Text(), "one [*] two [*] three\n");
    // Going back drops the entry for the notes and loads the one before it; loading it again must
    // not add a second entry for the same document.
    EXPECT_EQ(link_history(), std::vector<std::string>{Work("doc.txt")});
    // One entry: nothing happens.
    Menu(LINK_BACK);
    EXPECT_EQ(std::string(current_file), Work("doc.txt"));

    // After the second marker: the command's output, from a private file.
    XmTextSetInsertionPosition(main_text, 15);
    Menu(LINK_IN_PLACE);
    EXPECT_EQ(Text(), "A\nB\n");
    const std::string shown = current_file;
    EXPECT_EQ(shown.rfind(stubs_->tmp() + "/pruv", 0), 0u) << shown;
    struct stat st;
    // lstat looks at the name itself and does not follow a symbolic link, so a link in place of
    // the file would show its own mode instead of 0600, which gives access to the owner alone.
    ASSERT_EQ(lstat(shown.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(Calls("ls").size(), 1u);
    // The "-" in the link stands where other links name a file; the command is run without any
    // argument and the "-" is not passed on.
    EXPECT_TRUE(Calls("ls")[0].args.empty());
}

TEST_F(Remnants, ThreeHistoryEntriesGoBackToTheSecond)
{
    hypertext_mode = 1;
    // Placeholder contents: Load writes "a" again with a link to b, and b is given its link to c
    // before it is followed.
    for (const char *f : {"a", "b", "c"}) WriteFile(Work(f), std::string(f) + "\n");
    Load("[{local:b:pruv}]\n", "a");
    WriteFile(Work("b"), "[{local:c:pruv}]\n");
    // The text shown is "[*]\n", so 3 is the position just behind the only marker. The same holds
    // for b after the first link is followed.
    XmTextSetInsertionPosition(main_text, 3);
    Menu(LINK_IN_PLACE);
    XmTextSetInsertionPosition(main_text, 3);
    Menu(LINK_IN_PLACE);
    EXPECT_EQ(std::string(current_file), "c");
    ASSERT_EQ(link_history().size(), 3u);
    Menu(LINK_BACK);
    EXPECT_EQ(std::string(current_file), "b");
    // Entries keep the name each file was opened by: the full path that Load gave for a, and the
    // bare name from the link for b.
    EXPECT_EQ(link_history(), (std::vector<std::string>{Work("a"), "b"}));
    // Open empties both tables.
    Menu(CMD_OPEN);
    EXPECT_TRUE(link_history().empty());
    EXPECT_TRUE(link_table().empty());
    // TearDown takes down only the save and open-error dialogs, so the file selection dialog is
    // dismissed here.
    if (dialogs.file_selection) XtUnmanageChild(dialogs.file_selection);
}

TEST_F(Remnants, LinksToProgramsAndErrors)
{
    hypertext_mode = 1;
    stubs_->add({"viewer", "pruv", "ls"});
    // Five links are parsed, and the [*] typed as text looks like a sixth marker. The markers
    // begin at 0, 4, 8, 12, 16 and 20. At 19 five precede the cursor, so the fifth link, notes
    // with pruv, is taken; at 23 there are six, more than the table's five.
    Load("[{local:notes:viewer}] [{local:a'b; touch INJECTED $(touch INJECTED):viewer}] [{http://h/x}] "
         "[{local:-:ls}] [*] [{local:notes:pruv}]\n");
    // The echoed line quotes an argument for a shell where it needs it, so a'b appears as 'a'\''b.
    // The argv column is what the program really receives: the same text with no quoting left in
    // it.
    struct Case {
        XmTextPosition pos;
        int code;
        std::string out, err;
        std::vector<std::string> argv;  // of the one program started
    } cases[] = {
        {3, LINK_IN_PLACE, "viewer notes &\n", "", {"viewer", "notes"}},
        {3, LINK_NEW_PROCESS, "viewer notes &\n", "", {"viewer", "notes"}},
        {7, LINK_IN_PLACE, "viewer 'a'\\''b; touch INJECTED $(touch INJECTED)' &\n", "",
         {"viewer", "a'b; touch INJECTED $(touch INJECTED)"}},
        {11, LINK_IN_PLACE, "", "PRUV: err 2: No anon ftp support yet\n", {}},
        // In a new process even the viewer itself is started.
        {19, LINK_NEW_PROCESS, "pruv notes &\n", "", {"pruv", "notes"}},
        // The marker typed by hand makes the count exceed the table.
        {23, LINK_IN_PLACE, "", "PRUV: err 1: No links before insertion pt?\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pos);
        // Cleared for each case, so the call counts below refer to this case alone.
        stubs_->clear_calls();
        StreamCapture out(1), err(2);
        XmTextSetInsertionPosition(main_text, c.pos);
        Menu(c.code);
        EXPECT_EQ(err.Finish(), c.err);
        EXPECT_EQ(out.Finish(), c.out);
        // A program in the background may record its call after the menu callback has returned, so
        // the test waits for it before reading the list. A case that starts nothing waits for zero
        // calls.
        ASSERT_TRUE(stubs_->wait_calls(c.argv.empty() ? 0 : 1));
        auto calls = stubs_->calls();
        if (c.argv.empty()) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, c.argv[0]);
        EXPECT_EQ(calls[0].args, std::vector<std::string>(c.argv.begin() + 1, c.argv.end()));
        // A direct child would report this process as its parent, and would remain as a zombie
        // until someone waited for it.
        EXPECT_NE(calls[0].ppid, getpid());  // in the background
    }
    // None of the cases above may replace the document: the programs run beside the editor and the
    // errors change nothing.
    EXPECT_EQ(std::string(current_file), Work("doc.txt"));

    // The command's output in a new process: the viewer gets the private file.
    stubs_->clear_calls();
    StreamCapture out(1);
    // Position 15 lies just behind the fourth marker, which covers 12 to 14 and is the ls link.
    XmTextSetInsertionPosition(main_text, 15);
    Menu(LINK_NEW_PROCESS);
    out.Finish();
    // Two runs are expected: ls, which produces the text, and then the viewer, which is given the
    // file holding it.
    ASSERT_TRUE(stubs_->wait_calls(2));
    auto pruv = Calls("pruv");
    ASSERT_EQ(pruv.size(), 1u);
    ASSERT_EQ(pruv[0].args.size(), 1u);
    EXPECT_EQ(pruv[0].args[0].rfind(stubs_->tmp() + "/pruv", 0), 0u);
    EXPECT_EQ(std::string(current_file), Work("doc.txt"));
}

TEST_F(Remnants, UnsavedChangesAreAskedAboutBeforeFollowing)
{
    hypertext_mode = 1;
    stubs_->add({"ls"});
    WriteFile(Work("notes"), "n\n");
    Load("[{local:notes:pruv}] [{local:-:ls}]\n");
    // The blank moves everything by one: the markers now cover 1 to 3 and 5 to 7, which makes 4
    // and 8 the positions behind the first and the second link. One link names a file and the
    // other runs a command, and both must ask first.
    XmTextInsert(main_text, 0, const_cast<char *>(" "));
    ASSERT_EQ(text_saved, 0);
    for (XmTextPosition p : {4, 8}) {
        XmTextSetInsertionPosition(main_text, p);
        Menu(LINK_IN_PLACE);
        EXPECT_TRUE(Managed(dialogs.save_warning));
        EXPECT_EQ(std::string(current_file), Work("doc.txt"));
        EXPECT_EQ(Text(), " [*] [*]\n");
        // Taken down by hand so that the next round proves that the question was put up again, not
        // merely left standing.
        XtUnmanageChild(dialogs.save_warning);
    }
}

// ---------------------------------------------------------------------------
// Composer
// ---------------------------------------------------------------------------

TEST_F(Remnants, ComposerTemplateSendAndReset)
{
    composer_mode = 1;
    stubs_->add({"send"});
    // Written under the test's HOME, where the reset below picks it up and appends it to the
    // template.
    WriteFile(Home() + "/.sig", "-- \nme\n");
    // The composer's own window: three buttons calling the dispatcher.
    Widget shell = XtAppCreateShell("composer", "ZARvex", applicationShellWidgetClass, zvtest::XDisplay(), nullptr, 0);
    Widget form = XmCreateForm(shell, const_cast<char *>("extra_layer"), nullptr, 0);
    Widget text = create_send_buttons(form);
    ASSERT_NE(text, nullptr);
    // Edges in XmForm positions: three equal buttons side by side, send at 1 to 10, reset at 11 to
    // 20 and close at 21 to 30, all in the strip from 91 to 100 at the bottom.
    const struct {
        const char *name;
        int left, right;
    } buttons[] = {{"zsendCloseButton", 21, 30}, {"zsendSendButton", 1, 10}, {"zsendResetButton", 11, 20}};
    for (const auto &b : buttons) {
        Widget w = XtNameToWidget(form, b.name);
        ASSERT_NE(w, nullptr) << b.name;
        int left = 0, right = 0, top = 0, bottom = 0;
        XtVaGetValues(w, XmNleftPosition, &left, XmNrightPosition, &right, XmNtopPosition, &top, XmNbottomPosition,
                      &bottom, nullptr);
        EXPECT_EQ(left, b.left);
        EXPECT_EQ(right, b.right);
        EXPECT_EQ(top, 91);
        EXPECT_EQ(bottom, 100);
    }
    Widget send = send_button();
    ASSERT_EQ(send, XtNameToWidget(form, "zsendSendButton"));

    // A path with shell characters reaches send as its one argument.
    Load("draft\n", "mail|`x`<y>");
    XmTextInsert(main_text, 0, const_cast<char *>("x"));
    XtCallCallbacks(send, XmNactivateCallback, nullptr);
    zvtest::ProcessPending();
    auto calls = Calls("send");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{Work("mail|`x`<y>")});
    // The inserted x is in the file, so the text is saved before send is run on it.
    EXPECT_EQ(ReadFile(Work("mail|`x`<y>")), "xdraft\n");
    // Once sent, the button stays off until the text changes; the insertion of y right after this
    // turns it on again.
    EXPECT_FALSE(XtIsSensitive(send));
    XmTextInsert(main_text, 0, const_cast<char *>("y"));
    EXPECT_TRUE(XtIsSensitive(send));
    // Save sends too.
    Menu(CMD_SAVE);
    EXPECT_EQ(Calls("send").size(), 2u);
    EXPECT_FALSE(XtIsSensitive(send));

    // Reset: the template and the signature, the cursor after "To: ".
    XtCallCallbacks(XtNameToWidget(form, "zsendResetButton"), XmNactivateCallback, nullptr);
    zvtest::ProcessPending();
    EXPECT_EQ(Text(), "To: \nCc: \nSubject: \n----------\n\n-- \nme\n");
    // A reset reaches the file as well as the text on display, so the two are equal without a
    // separate save.
    EXPECT_EQ(ReadFile(Work("mail|`x`<y>")), Text());
    EXPECT_EQ(XmTextGetInsertionPosition(main_text), 4);
    // The reset is recorded as an undoable step, with its own label.
    EXPECT_EQ(undo_label(), "Undo Reset");
    EXPECT_TRUE(XtIsSensitive(items.undo));

    // A save that fails sends nothing.
    stubs_->clear_calls();
    // A directory under the document's name makes writing it impossible, whatever rights the test
    // process has.
    fs::remove(Work("mail|`x`<y>"));
    fs::create_directory(Work("mail|`x`<y>"));
    Menu(COMPOSER_SEND);
    EXPECT_TRUE(Calls("send").empty());
    EXPECT_TRUE(Managed(dialogs.save_error));
    // This shell is the test's own and not part of the editor, so TearDown does not know of it.
    XtDestroyWidget(shell);
}

TEST_F(Remnants, ResetOfAFileThatCannotBeWrittenChangesNothing)
{
    composer_mode = 1;
    Load("keep me\n");
    // Copied before the name is replaced, and put back at the end so that TearDown closes the
    // document under a path that exists.
    const std::string path = current_file;
    // The directory nodir is never made, so no file can be created at this path.
    replace_current_file(Work("nodir/x"));
    StreamCapture err(2);
    Menu(COMPOSER_RESET);
    err.Finish();
    EXPECT_EQ(Text(), "keep me\n");
    EXPECT_TRUE(Managed(dialogs.save_error));
    // Undo must not offer a reset that did not happen: the write is tried before the text is
    // replaced, or the text would already be lost.
    EXPECT_NE(undo_label(), "Undo Reset");
    replace_current_file(path);
}

TEST_F(Remnants, ModeCodesWarnWhileTheModesAreOff)
{
    // The fixture leaves both flags at 0, so the marker stays text and the dispatcher answers each
    // of these codes with its general warning.
    Load("[{local:x:pruv}]\n");
    for (int code : {100, 101, 102, 860, 861, 862}) {
        StreamCapture err(2);
        Menu(code);
        EXPECT_EQ(err.Finish(), "Warning: in menu callback\n") << code;
    }
    EXPECT_EQ(Text(), "[{local:x:pruv}]\n");  // no links parsed with the mode off
    EXPECT_TRUE(stubs_->calls().empty());
}

// ---------------------------------------------------------------------------
// Notifier
// ---------------------------------------------------------------------------

TEST(Notifier, NextCheckDelay)
{
    // The cases fit (60 - seconds % 60) * 3000 ms: 59 gives 1 * 3000 and 30 gives 30 * 3000. A
    // second of 60, which a clock may show at a leap second, counts as 0 and gives 180000, so the
    // delay is never zero.
    const struct {
        int seconds;
        unsigned long ms;
    } cases[] = {{59, 3000}, {0, 180000}, {30, 90000}, {1, 177000}, {60, 180000}};
    for (const auto &c : cases) EXPECT_EQ(next_check_delay(c.seconds), c.ms) << c.seconds;
}

TEST_F(Remnants, NotifierIndicatorIconAndStatusFile)
{
    // A reference to the notifier that check_new_mail itself uses, so the fields set here steer
    // the program, and everything must be put back at the end.
    Notifier &n = notifier();
    stubs_->add({"biffstub"});
    Widget indicator = XtVaCreateWidget("indicator", xmFormWidgetClass, XtParent(main_window), nullptr);
    Display *dpy = XtDisplay(top_level_shell);
    Window root = DefaultRootWindow(dpy);
    n.indicator = indicator;
    // Only the ids of the two pixmaps are compared, so one pixel each will do.
    n.new_mail_icon = XCreatePixmap(dpy, root, 1, 1, 1);
    n.no_mail_icon = XCreatePixmap(dpy, root, 1, 1, 1);
    n.status_command = "biffstub --check";
    n.force = 1;
    // The window's other hints stay.
    XWMHints keep{};
    // Setting WM hints replaces the whole property. With the input hint present beforehand, the
    // test can tell whether the icon was merged into the existing hints or written over them.
    keep.flags = InputHint;
    keep.input = True;
    XSetWMHints(dpy, XtWindow(top_level_shell), &keep);

    // A symbolic link planted where an old, predictable name would be.
    const std::string victim = Work("victim");
    WriteFile(victim, "untouched");
    const std::string planted = stubs_->tmp() + "/zbiffer" + std::to_string(getpid());
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

    // XGetWMHints returns an allocated copy, or null when the property is missing, hence the tests
    // before use and the XFree. The lambda also checks on each call that the input hint survived.
    auto icon = [&] {
        XWMHints *h = XGetWMHints(dpy, XtWindow(top_level_shell));
        Pixmap p = h && (h->flags & IconPixmapHint) ? h->icon_pixmap : None;
        EXPECT_TRUE(h && (h->flags & InputHint) && h->input);
        if (h) XFree(h);
        return p;
    };
    auto check = [&](size_t calls_before) {
        // Called as its timer would call it: the timer is used up.
        if (n.timer) XtRemoveTimeOut(n.timer);
        n.timer = 0;
        check_new_mail(nullptr, nullptr);
        ASSERT_TRUE(stubs_->wait_calls(calls_before + 1));
        // The background run has written its output once it recorded the
        // call and ended; wait for the file to hold what it printed.
        EXPECT_TRUE(zvtest::SleepUntil(
            [&] { return ReadFile(mail_check_file_name()) == ReadFile(stubs_->dir() + "/biffstub.out"); }));
    };

    // First check: no status file yet, the force flag updates at once.
    stubs_->output("biffstub", "You have new mail.\n");
    // Each check reads what the previous run of the command left in the status file and then
    // starts the command again for the next one. The mail line set above is therefore not seen
    // yet, and the indicator stays hidden.
    check(0);
    EXPECT_FALSE(XtIsManaged(indicator));
    EXPECT_EQ(icon(), n.no_mail_icon);
    EXPECT_EQ(n.force, 0);
    EXPECT_NE(n.timer, 0u);
    const std::string status = mail_check_file_name();
    // The status file must not sit at the name built from the process id, where the link is
    // waiting.
    EXPECT_NE(status, planted);
    EXPECT_EQ(status.rfind(stubs_->tmp() + "/zbiffer", 0), 0u);
    struct stat st;
    ASSERT_EQ(lstat(status.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto calls = stubs_->calls();
    EXPECT_EQ(calls.at(0).args, std::vector<std::string>{"--check"});

    // Second: the status says mail.
    stubs_->output("biffstub", "");
    // The command already prints nothing, but this check reads the line from the first run, so the
    // indicator comes up. The empty output of this run takes effect in the third check.
    check(1);
    EXPECT_TRUE(XtIsManaged(indicator));
    EXPECT_EQ(n.shown, 1);
    EXPECT_EQ(icon(), n.new_mail_icon);
    // Third: empty, hidden again.
    check(2);
    EXPECT_FALSE(XtIsManaged(indicator));
    EXPECT_EQ(icon(), n.no_mail_icon);

    // Incorporating resets the indicator and deletes the status file.
    n.shown = 1;
    // The third check left the indicator hidden, so it is shown by hand to give the reset
    // something to undo.
    XtManageChild(indicator);
    notifier_reset();
    EXPECT_FALSE(XtIsManaged(indicator));
    EXPECT_FALSE(fs::exists(status));
    EXPECT_EQ(ReadFile(victim), "untouched");
    EXPECT_TRUE(fs::is_symlink(planted));

    // The timer goes before the structure is overwritten, because its id would be lost with it and
    // check_new_mail would later fire inside another test.
    XtRemoveTimeOut(n.timer);
    n = Notifier();
    XtDestroyWidget(indicator);
}

// ---------------------------------------------------------------------------
// Mail handler
// ---------------------------------------------------------------------------

// The mail handler's window as a test fixture: lists, texts and menu.
class Mail : public Remnants {
protected:
    void SetUp() override
    {
        Remnants::SetUp();
        // A fatal failure or a skip in the base SetUp only leaves that function, so it has to be
        // asked about here before the rest relies on stubs_ and the editor.
        if (HasFatalFailure() || IsSkipped()) return;
        shell_ = XtAppCreateShell("qrx", "Qrx", applicationShellWidgetClass, zvtest::XDisplay(), nullptr, 0);
        Widget mw = XmCreateMainWindow(shell_, const_cast<char *>("qrx"), nullptr, 0);
        XtManageChild(mw);
        XtManageChild(mail_create_menu_bar(mw));
        Widget form = XmCreateForm(mw, const_cast<char *>("work"), nullptr, 0);
        XtManageChild(form);
        MailWidgets &w = mail_widgets();
        w.folder_list = XmCreateList(form, const_cast<char *>("folders"), nullptr, 0);
        Arg a[1];
        // Extended selection lets several messages be chosen at once, and it is the policy under
        // which the list calls the extended selection callback added below.
        XtSetArg(a[0], XmNselectionPolicy, XmEXTENDED_SELECT);
        w.message_list = XmCreateList(form, const_cast<char *>("messages"), a, 1);
        w.folder_name = XmCreateText(form, const_cast<char *>("folder_name"), nullptr, 0);
        w.message_text = XmCreateText(form, const_cast<char *>("message"), nullptr, 0);
        for (Widget x : {w.folder_list, w.message_list, w.folder_name, w.message_text}) XtManageChild(x);
        XtAddCallback(w.message_list, XmNextendedSelectionCallback, mail_show_message_callback, nullptr);
        XtRealizeWidget(shell_);
        zvtest::ProcessPending();

        MailConfig &c = mail_config();
        // Starts from the defaults, since the configuration is shared by the whole process, then
        // names the commands after the stubs so that each run is recorded.
        c = MailConfig();
        c.summary_command = "scan";
        c.folders_command = "folders";
        c.delete_command = "rmm";
        c.incorporate_command = "inc";
        stubs_->add({"scan", "folders", "rmm", "inc", "refile", "folder", "qrx_lpr", "xloadimage", "qrx_init",
                     "zsend", "rec", "visual"});
        mail_state() = MailState();
    }
    // The widget pointers are cleared because destroying the shell leaves them dangling. The base
    // TearDown comes last, as it ends the stubs. shell_ is still null when SetUp returned early.
    void TearDown() override
    {
        if (shell_) XtDestroyWidget(shell_);
        mail_widgets() = MailWidgets();
        mail_config() = MailConfig();
        Remnants::TearDown();
    }
    // Asks the list widget itself for its count, so the tests can compare what is on display with
    // the rows kept in mail_state().
    static int Items(Widget list)
    {
        int n = 0;
        XtVaGetValues(list, XmNitemCount, &n, nullptr);
        return n;
    }
    // Summaries(2, 3) gives the lines for messages 3 and 4, in the form the scan stub prints:
    // number, plus sign, date, subject. The leading number is what ties a row to its message file.
    static std::string Summaries(int n, int from = 1)
    {
        std::string s;
        for (int i = from; i < from + n; ++i) s += "  " + std::to_string(i) + "+ 03/04 subject " + std::to_string(i) + "\n";
        return s;
    }
    // A message is a file named by its number in the folder's directory, so message 12 of inbox is
    // Mail/inbox/12.
    void Message(const std::string &folder, int number, const std::string &text)
    {
        fs::create_directories(Home() + "/Mail/" + folder);
        WriteFile(Home() + "/Mail/" + folder + "/" + std::to_string(number), text);
    }
    // Shows the message of summary row `row` as a selection would.
    void Select(std::vector<int> positions)
    {
        // Positions count from 1, as in XmList, while the vector counts from 0. The row is copied
        // so that the pointer passed on does not lead into the state that the call may change.
        const std::string line = mail_state().messages.at(positions[0] - 1);
        mail_show_message(line.c_str(), positions.data(), static_cast<int>(positions.size()));
    }

    Widget shell_ = nullptr;
};

TEST_F(Mail, FolderListing)
{
    std::string listing;
    for (int i = 0; i < 120; ++i) listing += "folder" + std::to_string(i) + "\n";
    stubs_->output("folders", listing);
    mail_refresh_folders();
    // Of the 120 folders the first 100 are kept, folder0 to folder99, and four empty rows follow,
    // which makes 104.
    EXPECT_EQ(Items(mail_widgets().folder_list), 104);
    EXPECT_EQ(mail_state().folders[99], "folder99");
    EXPECT_EQ(mail_state().folders[100], "");
    mail_config().recursive = true;
    mail_refresh_folders();
    auto calls = Calls("folders");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, Args({"-fast"}));
    EXPECT_EQ(calls[1].args, Args({"-fast", "-recurs"}));
    // A click selects a folder (the last equal row) and enables Open.
    mail_folder_click("folder7");
    // The listing begins with folder0, so folder7 is the eighth row; the index is a list position
    // counted from 1.
    EXPECT_EQ(mail_state().selected_folder_index, 8);
    EXPECT_TRUE(XtIsSensitive(mail_widgets().open_folder));
}

TEST_F(Mail, FolderListCallbacksAndAnEnteredFolder)
{
    stubs_->output("folders", "drafts\ninbox\n");
    stubs_->output("scan", Summaries(2));
    mail_refresh_folders();
    XmListCallbackStruct cb{};
    cb.reason = XmCR_DEFAULT_ACTION;
    cb.item = make_string("drafts");
    cb.item_position = 1;
    mail_folder_clicked(mail_widgets().folder_list, nullptr, &cb);
    EXPECT_EQ(mail_state().selected_folder, "drafts");
    // The one call is the folders listing from above; a scan would show that the click had opened
    // the folder.
    EXPECT_TRUE(stubs_->calls().size() == 1u);  // a click opens nothing
    // The same callback data given to the selection callback does open the folder, and the folder
    // name goes to scan with a plus in front.
    mail_folder_selected(mail_widgets().folder_list, nullptr, &cb);
    XmStringFree(cb.item);
    EXPECT_EQ(mail_state().current_folder, "drafts");
    EXPECT_EQ(Calls("scan").at(0).args, Args({"+drafts"}));

    XmSelectionBoxCallbackStruct entered{};
    entered.reason = XmCR_OK;
    entered.value = make_string("inbox");
    mail_dialog_ok(nullptr, Code(300), &entered);
    XmStringFree(entered.value);
    EXPECT_EQ(mail_state().current_folder, "inbox");
    // With a folder open, its name can no longer be edited and Open is off, while Close and the
    // message text are on.
    EXPECT_EQ(std::string(XmTextGetString(mail_widgets().folder_name)), "inbox");
    EXPECT_FALSE(XtIsSensitive(mail_widgets().folder_name));
    EXPECT_TRUE(XtIsSensitive(mail_widgets().close_folder));
    EXPECT_FALSE(XtIsSensitive(mail_widgets().open_folder));
    EXPECT_TRUE(XtIsSensitive(mail_widgets().message_text));
    mail_menu_callback(nullptr, Code(204), nullptr);
    EXPECT_EQ(mail_state().current_folder, "");
    // Closing leaves no rows at all, whereas an open folder without messages still lists four
    // empty ones.
    EXPECT_EQ(Items(mail_widgets().message_list), 0);
}

TEST_F(Mail, MessageListings)
{
    // Each listing ends in four empty rows. Three messages make 7 rows; two plus one without a
    // line end also make 7, as the # line is dropped; 580 make 584 and bring the first warning. Of
    // 600 only 594 are kept, giving 598 rows and both warnings.
    struct Case {
        std::string output;
        int items;
        bool lot, too_many;
        std::string last;  // the last summary listed
    } cases[] = {
        {Summaries(3), 7, false, false, "  3+ 03/04 subject 3"},
        {"# comment\n" + Summaries(2) + "  9+ no line end", 7, false, false, "  9+ no line end"},
        {Summaries(580), 584, true, false, "  580+ 03/04 subject 580"},
        {Summaries(600), 598, true, true, "  594+ 03/04 subject 594"},
        {"", 4, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        stubs_->clear_calls();
        stubs_->output("scan", c.output);
        StreamCapture err(2);
        mail_open_folder("inbox");
        std::string e = err.Finish();
        EXPECT_EQ(Items(mail_widgets().message_list), c.items);
        const auto &rows = mail_state().messages;
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.items));
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(rows[rows.size() - i], "");
        // With four rows or fewer there is no summary, and the index below would run off the front
        // of the list.
        if (rows.size() > 4) {
            EXPECT_EQ(rows[rows.size() - 5], c.last);
        }
        EXPECT_EQ(e.find("You have a LOT of messages in folder inbox\nI recommend you move some of the messages to "
                         "other\nfolders or else start deleting some messages.\n") != std::string::npos,
                  c.lot) << e;
        EXPECT_EQ(e.find("There are too many messages in the folder inbox for me to\ncontinue.  Please send this "
                         "error message to\n") != std::string::npos,
                  c.too_many);
        EXPECT_EQ(e.find("error 7") != std::string::npos, c.too_many);
        // Opening a folder selects no message, so there is nothing to reply to yet.
        EXPECT_FALSE(XtIsSensitive(mail_widgets().reply));
        EXPECT_EQ(Calls("scan").at(0).args, Args({"+inbox"}));
    }
}

TEST_F(Mail, ShowingMessages)
{
    stubs_->output("scan", "  12+ 03/04 foo\n");
    Message("inbox", 12,
            "Received: from somewhere\nFrom: a@x\nX-Other: y\nSubject: hi\nDate: today\n\nbody From: c@z\n");
    mail_open_folder("inbox");
    Select({1});
    EXPECT_EQ(mail_state().selected_message, 1);
    EXPECT_EQ(XmTextGetString(mail_widgets().message_text), ReadFile(Home() + "/Mail/inbox/12"));
    EXPECT_TRUE(XtIsSensitive(mail_widgets().reply));

    // Brief headers keep From, Subject and Date and drop the others. Filtering ends at the first
    // blank line, so the "From:" in the body stays, and the result has one more blank line before
    // the body than the file.
    mail_config().brief_headers = true;
    Select({1});
    EXPECT_EQ(std::string(XmTextGetString(mail_widgets().message_text)),
              "From: a@x\nSubject: hi\nDate: today\n\n\nbody From: c@z\n");

    // The image viewer gets the header's value as one argument; a value
    // that would be an option is refused.
    mail_config().show_images = true;
    for (const std::string value : {"pic.gif; touch INJECTED", "-display foo"}) {
        stubs_->clear_calls();
        Message("inbox", 12, "From: a\nX-Xloadimage: " + value + "\n\nx\n");
        StreamCapture err(2);
        Select({1});
        err.Finish();
        if (value[0] == '-') {
            EXPECT_TRUE(Calls("xloadimage").empty());
        } else {
            // The viewer runs in the background, so its record may arrive after the message is
            // shown. The value comes without the blank that follows the colon.
            ASSERT_TRUE(stubs_->wait_calls(1));
            EXPECT_EQ(Calls("xloadimage").at(0).args, std::vector<std::string>{value});
        }
    }

    // A missing message file: the inconsistent-state dialog.
    fs::remove(Home() + "/Mail/inbox/12");
    Select({1});
    Widget d = mail_widgets().inconsistent;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(XtIsManaged(d));
    XmString s = nullptr;
    // Motif hands out a copy of the message string, which is why both strings are freed below.
    XtVaGetValues(d, XmNmessageString, &s, nullptr);
    XmString expected = make_string(
        "QRX has entered an inconsistent state.\nYou probably have two QRXs running,\nand they're interefering "
        "with each other.\n\nTry quitting all of them and running\none from scratch.");
    EXPECT_TRUE(XmStringCompare(s, expected));
    XmStringFree(expected);
    XmStringFree(s);
    XtUnmanageChild(d);

    // An empty row gives no path; no positions print the notice.
    mail_show_message("", (const int[]){2}, 1);
    StreamCapture out(1);
    mail_show_message("x", nullptr, 0);
    EXPECT_EQ(out.Finish(), "Null selection\n");
}

TEST_F(Mail, DeletingMovingAndPrintingSelectedMessages)
{
    // A name with a blank and a quote would break into pieces on a shell's command line; the calls
    // below must show it as a single argument.
    mail_state().current_folder = "a b'c";
    stubs_->output("scan", Summaries(60));
    mail_open_folder("a b'c");
    for (int i = 1; i <= 60; ++i) Message("a b'c", i, "Subject: " + std::to_string(i) + "\n\nbody\n");
    stubs_->clear_calls();

    // With 51 messages selected nothing is deleted at all, rather than some of them.
    std::vector<int> many;
    for (int i = 1; i <= 51; ++i) many.push_back(i);
    Select(many);
    mail_delete_selected();
    EXPECT_TRUE(Calls("rmm").empty());

    Select({2, 5});
    mail_menu_callback(nullptr, Code(804), nullptr);
    auto rmm = Calls("rmm");
    // One run for each selected row, with the message number read from the row's text and not
    // taken from its position.
    ASSERT_EQ(rmm.size(), 2u);
    EXPECT_EQ(rmm[0].args, Args({"+a b'c", "2"}));
    EXPECT_EQ(rmm[1].args, Args({"+a b'c", "5"}));

    // Move needs a selected folder.
    mail_menu_callback(nullptr, Code(802), nullptr);
    EXPECT_TRUE(Calls("refile").empty());
    // The name must reach refile literally, behind the plus sign, with the $(...) not expanded.
    mail_state().selected_folder = "$(touch INJECTED)";
    Select({3});
    mail_menu_callback(nullptr, Code(802), nullptr);
    EXPECT_EQ(Calls("refile").at(0).args, Args({"3", "+$(touch INJECTED)"}));

    Select({4});
    mail_menu_callback(nullptr, Code(700), nullptr);
    EXPECT_EQ(Calls("qrx_lpr").size(), 1u);
    // The print program is given no file name, so the message must reach it by another way than
    // its arguments.
    EXPECT_TRUE(Calls("qrx_lpr")[0].args.empty());

    mail_menu_callback(nullptr, Code(806), nullptr);
    EXPECT_EQ(Calls("folder").at(0).args, Args({"+a b'c", "-pack"}));

    // Save to a file: the dialog's answer, an in-process copy.
    Select({4});
    mail_menu_callback(nullptr, Code(830), nullptr);
    ASSERT_NE(mail_widgets().save_selection, nullptr);
    EXPECT_TRUE(XtIsManaged(mail_widgets().save_selection));
    // While the dialog is up the message text is disabled; the answer passed to mail_dialog_ok
    // further down enables it again.
    EXPECT_FALSE(XtIsSensitive(mail_widgets().message_text));
    XmSelectionBoxCallbackStruct cb{};
    cb.reason = XmCR_OK;
    cb.value = make_string(Work("-saved; touch INJECTED").c_str());
    mail_dialog_ok(mail_widgets().save_selection, Code(921), &cb);
    XmStringFree(cb.value);
    EXPECT_EQ(ReadFile(Work("-saved; touch INJECTED")), "Subject: 4\n\nbody\n");
    EXPECT_TRUE(XtIsSensitive(mail_widgets().message_text));
}

TEST_F(Mail, StartListsFoldersOpensInboxAndIncorporates)
{
    stubs_->output("folders", "drafts\ninbox\n");
    stubs_->output("scan", Summaries(1));
    mail_start();
    // Waits for all four programs, since a program started in the background may record its call
    // late.
    ASSERT_TRUE(stubs_->wait_calls(4));
    std::vector<std::string> order;
    for (const auto &c : stubs_->calls()) order.push_back(c.name);
    EXPECT_EQ(order, Args({"folders", "scan", "inc", "qrx_init"}));
    EXPECT_EQ(mail_state().current_folder, "inbox");
    int *positions = nullptr, count = 0;
    ASSERT_TRUE(XmListGetSelectedPos(mail_widgets().folder_list, &positions, &count));
    EXPECT_EQ(count, 1);
    // Opening inbox at the start also marks it in the folder list, where it is the second name.
    // The array returned by XmListGetSelectedPos belongs to the caller and is freed with XtFree.
    EXPECT_EQ(positions[0], 2);
    XtFree(reinterpret_cast<char *>(positions));
    // One summary and the four empty rows; the inc stub prints nothing, so incorporating adds no
    // row.
    EXPECT_EQ(mail_state().messages.size(), 5u);
}

TEST_F(Mail, Incorporating)
{
    stubs_->output("scan", Summaries(2));
    mail_open_folder("inbox");
    // The first two lines are a notice and a blank line and must not become rows. The two
    // summaries go in before the empty rows: 2 old + 2 new + 4 empty = 8.
    stubs_->output("inc", "Incorporating new mail into inbox...\n\n" + Summaries(2, 3));
    notifier().shown = 1;
    const std::string status = mail_check_file_name();
    // Asking for the name is enough for the file to exist, so there is something for the
    // incorporation to remove.
    ASSERT_TRUE(fs::exists(status));
    mail_menu_callback(nullptr, Code(803), nullptr);
    const auto &rows = mail_state().messages;
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[2], "  3+ 03/04 subject 3");
    EXPECT_EQ(rows[3], "  4+ 03/04 subject 4");
    EXPECT_EQ(rows[4], "");
    EXPECT_EQ(Items(mail_widgets().message_list), 8);
    EXPECT_FALSE(fs::exists(status));
    EXPECT_EQ(notifier().shown, 0);
    EXPECT_TRUE(Calls("inc").at(0).args.empty());

    // More new mail than the list holds stops at 600 rows, 4 empty last.
    stubs_->output("inc", "x\n\n" + Summaries(700, 5));
    StreamCapture err(2);
    mail_incorporate();
    EXPECT_NE(err.Finish().find("Warning"), std::string::npos);
    // Four empty rows leave room for 596 summaries. Four were listed already, so 592 of the 700
    // new ones are taken.
    EXPECT_EQ(mail_state().messages.size(), 600u);
    EXPECT_EQ(mail_state().messages[599], "");
}

TEST_F(Mail, FoldersMadeAndRemovedSafely)
{
    const std::string mail = Home() + "/Mail";
    fs::create_directories(mail + "/old");
    fs::create_directories(mail + "/full");
    WriteFile(mail + "/full/1", "m");
    WriteFile(Work("outside"), "keep");
    fs::create_directories(mail + "/linked");
    fs::create_symlink(stubs_->work(), mail + "/linked/escape");

    // None of these can name a folder directly below Mail: "." and ".." would be Mail itself and
    // the home directory, and "a/b" would lead into another folder.
    for (const char *bad : {".", "..", "a/b", "-rf", ""}) {
        SCOPED_TRACE(bad);
        mail_state().selected_folder = bad;
        StreamCapture err(2);
        mail_menu_callback(nullptr, Code(901), nullptr);
        // Called directly after the menu code, so the name has to be refused at the confirmed step
        // too, not only when the question would be asked.
        mail_remove_folder_confirmed();
        EXPECT_NE(std::string(bad).empty() ? "x" : err.Finish(), "");
        EXPECT_TRUE(fs::exists(mail + "/inbox"));
        EXPECT_TRUE(fs::exists(Home()));
        mail_make_folder(bad);
    }
    EXPECT_FALSE(fs::exists(Home() + "/rf"));
    // Taken as a path, this would make a directory beside Mail in the home directory.
    mail_make_folder("../x");
    EXPECT_FALSE(fs::exists(Home() + "/x"));
    mail_make_folder("new one");
    EXPECT_TRUE(fs::is_directory(mail + "/new one"));

    // A folder with messages is not removed.
    mail_state().selected_folder = "full";
    mail_menu_callback(nullptr, Code(901), nullptr);
    ASSERT_NE(mail_widgets().zap_not_empty, nullptr);
    EXPECT_TRUE(XtIsManaged(mail_widgets().zap_not_empty));

    // An empty one only after OK; a link inside is removed, not followed.
    mail_state().selected_folder = "linked";
    mail_menu_callback(nullptr, Code(901), nullptr);
    ASSERT_NE(mail_widgets().zap_certain, nullptr);
    EXPECT_TRUE(XtIsManaged(mail_widgets().zap_certain));
    // The question alone changes nothing; the folder goes only with the OK that follows.
    EXPECT_TRUE(fs::exists(mail + "/linked"));
    mail_dialog_ok(nullptr, Code(1072), nullptr);
    EXPECT_FALSE(fs::exists(mail + "/linked"));
    EXPECT_EQ(ReadFile(Work("outside")), "keep");

    // Removing the current folder reopens inbox.
    stubs_->clear_calls();
    mail_state().current_folder = "old";
    mail_state().selected_folder = "old";
    mail_dialog_ok(nullptr, Code(1072), nullptr);
    EXPECT_FALSE(fs::exists(mail + "/old"));
    EXPECT_EQ(mail_state().current_folder, "inbox");
    EXPECT_EQ(Calls("scan").at(0).args, Args({"+inbox"}));
    // The folder list is fetched again, once, so the removed folder does not stay on display.
    EXPECT_EQ(Calls("folders").size(), 1u);
}

// The folder is looked at again at OK: what came into it since the question
// keeps it, and only what that look found goes with it.
TEST_F(Mail, RemovingAFolderChecksAgainAtOk)
{
    const std::string gone = Home() + "/Mail/gone";
    fs::create_directories(gone);
    // This file is not a message, so the folder still counts as empty and the question is asked.
    WriteFile(gone + "/.mh_sequences", "cur: 1\n");
    mail_state().selected_folder = "gone";
    mail_menu_callback(nullptr, Code(901), nullptr);
    ASSERT_TRUE(Managed(mail_widgets().zap_certain));
    XtUnmanageChild(mail_widgets().zap_certain);

    // A message filed, then a folder made in it, while the question was up.
    WriteFile(gone + "/3", "m");
    StreamCapture err(2);
    mail_dialog_ok(nullptr, Code(1072), nullptr);
    EXPECT_EQ(ReadFile(gone + "/3"), "m");
    // The new message keeps the whole folder: none of its other files may be deleted before the
    // refusal.
    EXPECT_TRUE(fs::exists(gone + "/.mh_sequences"));
    EXPECT_TRUE(Managed(mail_widgets().zap_not_empty));
    XtUnmanageChild(mail_widgets().zap_not_empty);
    fs::remove(gone + "/3");
    // A folder inside counts like a message, even though its name is no number, and what it holds
    // must stay.
    fs::create_directories(gone + "/sub");
    WriteFile(gone + "/sub/1", "m");
    mail_dialog_ok(nullptr, Code(1072), nullptr);
    EXPECT_EQ(ReadFile(gone + "/sub/1"), "m");
    EXPECT_TRUE(Managed(mail_widgets().zap_not_empty));
    XtUnmanageChild(mail_widgets().zap_not_empty);

    // Empty again: it goes, with the files of its own.
    fs::remove_all(gone + "/sub");
    mail_dialog_ok(nullptr, Code(1072), nullptr);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(Managed(mail_widgets().zap_not_empty));

    // A folder that is a link to a directory elsewhere is not looked into.
    fs::create_directories(Work("elsewhere"));
    WriteFile(Work("elsewhere/.keep"), "k");
    fs::create_directory_symlink(Work("elsewhere"), Home() + "/Mail/linkdir");
    mail_state().selected_folder = "linkdir";
    mail_dialog_ok(nullptr, Code(1072), nullptr);
    EXPECT_EQ(ReadFile(Work("elsewhere/.keep")), "k");
    EXPECT_TRUE(fs::is_symlink(Home() + "/Mail/linkdir"));
    // The capture began before the first OK, so it holds the messages of all the steps; only the
    // refusal of linkdir is searched for.
    EXPECT_NE(err.Finish().find("cannot read folder linkdir"), std::string::npos);
}

// Saving a message to a file the user names: a new name is written at once
// with the message's bytes; an existing one (a link, even a dangling one)
// only after the question, and a link is then replaced, never written
// through.
TEST_F(Mail, SavingAMessageAsksBeforeReplacing)
{
    stubs_->output("scan", "  12+ x\n");
    // Without a final newline, a copy made line by line could add one; the saved file must have
    // the same bytes.
    Message("inbox", 12, "Subject: s\n\nno final newline");
    mail_open_folder("inbox");
    Select({1});
    const std::string message = "Subject: s\n\nno final newline";
    auto question = [] { return Managed(mail_widgets().overwrite); };

    mail_save_message(Work("new"));
    EXPECT_FALSE(question());
    EXPECT_EQ(ReadFile(Work("new")), message);

    WriteFile(Work("old"), "old");
    mail_save_message(Work("old"));
    ASSERT_TRUE(question());
    EXPECT_EQ(ReadFile(Work("old")), "old");
    XtUnmanageChild(mail_widgets().overwrite);
    // Cancelling must forget the destination that was waiting. The OK sent straight after it
    // therefore finds nothing to write, and the old contents stay.
    mail_dialog_cancel(nullptr, Code(922), nullptr);
    EXPECT_EQ(ReadFile(Work("old")), "old");
    mail_dialog_ok(nullptr, Code(922), nullptr);  // no question pending
    EXPECT_EQ(ReadFile(Work("old")), "old");
    mail_save_message(Work("old"));
    ASSERT_TRUE(question());
    // The callback is called directly and not through the dialog's button, so the dialog is taken
    // down by hand.
    XtUnmanageChild(mail_widgets().overwrite);
    mail_dialog_ok(nullptr, Code(922), nullptr);
    EXPECT_EQ(ReadFile(Work("old")), message);

    WriteFile(Work("victim"), "victim");
    fs::create_symlink(Work("victim"), Work("link"));
    fs::create_symlink(Work("nowhere"), Work("dangling"));
    // The dangling link is the harder case: a test that follows links would report no such file
    // and skip the question. The name itself has to be looked at.
    for (const char *name : {"link", "dangling"}) {
        SCOPED_TRACE(name);
        mail_save_message(Work(name));
        ASSERT_TRUE(question());
        XtUnmanageChild(mail_widgets().overwrite);
        mail_dialog_ok(nullptr, Code(922), nullptr);
        EXPECT_FALSE(fs::is_symlink(Work(name)));
        EXPECT_EQ(ReadFile(Work(name)), message);
    }
    EXPECT_EQ(ReadFile(Work("victim")), "victim");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(Work("nowhere")));
}

// Runs `body` in a child process given `seconds` (a bound against a hang)
// to return true; false when it fails or never returns (the body must not
// touch X).
template <typename F>
bool ReturnsInTime(F body, unsigned seconds = zvtest::kHangSeconds)
{
    // Anything still buffered would be copied into the child by fork and could then be written
    // twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // If the body hangs, the alarm signal ends the child. _exit leaves without running exit
        // handlers or flushing buffers, which belong to the parent, as does the X connection.
        alarm(seconds);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by the alarm did not exit normally, so a hang gives false just as a failing
    // body does.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A pipe (or a device) where a message or the signature is expected is not
// read: reading it would wait for a writer, or forever.
TEST_F(Mail, APipeIsNoMessage)
{
    // Held open for writing here, so that only the read would wait.
    ASSERT_EQ(mkfifo(Work("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((Home() + "/.sig").c_str(), 0600), 0);
    fs::create_directories(Home() + "/Mail/inbox");
    ASSERT_EQ(mkfifo((Home() + "/Mail/inbox/7").c_str(), 0600), 0);
    // Opening a pipe for both reading and writing does not wait on Linux. While these descriptors
    // stay open a reader sees no end of file, so a read would really block; they are closed at the
    // end of the test.
    std::vector<int> held;
    for (const std::string &f : {Work("fifo"), Home() + "/.sig", Home() + "/Mail/inbox/7"})
        held.push_back(open(f.c_str(), O_RDWR | O_CLOEXEC));

    EXPECT_TRUE(ReturnsInTime([this] {
        // Starts non-empty, so the test also shows that a refused read leaves the output cleared.
        std::string out = "x";
        return !read_whole_file(Work("fifo"), out) && out.empty();
    }));
    EXPECT_TRUE(ReturnsInTime([] { return signature().empty(); }));
    std::string plain;
    WriteFile(Work("plain"), "abc");
    EXPECT_TRUE(read_whole_file(Work("plain"), plain));
    EXPECT_EQ(plain, "abc");

    // Printed: the print program is not handed the pipe.
    MailState &s = mail_state();
    // The state is filled in by hand, in the form a listing leaves: one summary and four empty
    // rows, with the first row selected.
    s.current_folder = "inbox";
    s.messages = {"  7+ x", "", "", "", ""};
    s.selected_positions = {1};
    StreamCapture err(2);
    mail_print_selected();
    EXPECT_TRUE(Calls("qrx_lpr").empty());
    EXPECT_NE(err.Finish().find("not a plain file"), std::string::npos);
    // Replied to: nothing is written or sent.
    s.selected_line = "  7+ x";
    // Runs in a child because a reply that opened the pipe would hang the whole test program; an
    // empty file name means that no composition was made.
    EXPECT_TRUE(ReturnsInTime([] { return mail_reply().empty(); }));
    for (int fd : held) close(fd);
}

// ---------------------------------------------------------------------------
// Composing, replying, forwarding
// ---------------------------------------------------------------------------

TEST_F(Mail, CompositionTexts)
{
    const std::string msg = "Reply-To: a@x\nfrom: b@y\nTo: me\n  you\nCc: c\nSubject: hi\n\nline 1\nFrom: q@q\n";
    // Reply-To and the lower-case from each give a To line, and the blank after the colon is kept,
    // hence two blanks. Headers end at the first blank line, so the later "From: q@q" is quoted
    // like any body line.
    EXPECT_EQ(reply_text(msg), "To:  a@x\nTo:  b@y\nSubject: Re:  hi\nCc: \n----------\n> line 1\n> From: q@q\n");
    // Without the headers the lines are still there but empty, and no "Re:" is put before a
    // missing subject.
    EXPECT_EQ(reply_text("X: 1\n\nbody"), "To: \nSubject: \nCc: \n----------\n> body\n");
    // Replying to all copies the original To, with its continuation line, and Cc as they stand,
    // ahead of the subject. The Fcc line follows the empty Cc in replies and forwards, and comes
    // before Subject in a new message.
    mail_config().reply_to_all = true;
    mail_config().fcc = true;
    mail_config().fcc_folder = "sent";
    EXPECT_EQ(reply_text(msg), "To:  a@x\nTo:  b@y\nTo: me\n  you\nCc: c\nSubject: Re:  hi\nCc: \nFcc: sent\n"
                               "----------\n> line 1\n> From: q@q\n");
    EXPECT_EQ(compose_text(), "To: \nCc: \nFcc: sent\nSubject: \n----------\n\n");
    EXPECT_EQ(forward_text(msg), "To: \nSubject: Forwarded (re:)  hi\nCc: \nFcc: sent\n----------\n"
                                 "=================BEGIN FORWARDED MESSAGE============\n" +
                                     msg + "\n=================END OF FORWARDED MESSAGE============\n");
}

TEST_F(Mail, SendersGetTheCompositionFile)
{
    WriteFile(Home() + "/.sig", "-- \nsig\n");
    stubs_->output("scan", "  12+ x\n");
    Message("inbox", 12, "From: b@y\nSubject: s\n\nhello\n");
    mail_open_folder("inbox");
    Select({1});

    // The offset is the VOXOFFSET the sender sees: 4, just behind "To: ", where the address is
    // still to be filled in, and 0 for a reply, which has one already. mail_reply stands here
    // twice so that two replies to the same message must get two files.
    struct Case {
        std::string (*writer)();
        const char *offset;
        std::string starts;
    } cases[] = {
        {mail_compose, "4", "To: \nCc: \nSubject: \n----------\n\n-- \nsig\n"},
        {mail_reply, "0", "To:  b@y\nSubject: Re:  s\nCc: \n----------\n> hello\n-- \nsig\n"},
        {mail_reply, "0", "To:  b@y\n"},
        {mail_forward, "4", "To: \nSubject: Forwarded (re:)  s\n"},
    };
    std::vector<std::string> files;
    for (bool visual : {false, true}) {
        // The command brings a flag of its own: it is split into program and argument, and the
        // composition file is added as the last argument.
        if (visual) setenv("XVISUAL", "visual --flag", 1);
        for (const auto &c : cases) {
            stubs_->clear_calls();
            const std::string file = c.writer();
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(ReadFile(file).rfind(c.starts, 0), 0u) << ReadFile(file);
            struct stat st;
            ASSERT_EQ(lstat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(file.rfind(stubs_->tmp() + "/qrxCompose", 0), 0u);
            // Compared each time round, so the remembered name must follow the latest composition
            // and not stay with the first.
            EXPECT_EQ(last_composition(), file);
            files.push_back(file);
            ASSERT_TRUE(stubs_->wait_calls(1));
            auto calls = stubs_->calls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].name, visual ? "visual" : "zsend");
            EXPECT_EQ(calls[0].args, visual ? Args({"--flag", file.c_str()}) : Args({file.c_str()}));
            EXPECT_EQ(calls[0].voxoffset, c.offset);
        }
    }
    // std::unique only finds equal neighbours, so the names are sorted first; all eight files must
    // differ.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(std::unique(files.begin(), files.end()), files.end());
    unsetenv("XVISUAL");

    // An unreadable message: nothing written, nothing started.
    stubs_->clear_calls();
    // The row is still selected but its file is gone, so reply and forward fail when they read the
    // message.
    fs::remove(Home() + "/Mail/inbox/12");
    StreamCapture err(2);
    EXPECT_EQ(mail_reply(), "");
    EXPECT_EQ(mail_forward(), "");
    EXPECT_NE(err.Finish(), "");
    EXPECT_TRUE(stubs_->calls().empty());
}

TEST_F(Mail, UserCommandsAndExpansion)
{
    stubs_->output("scan", "  12+ x\n");
    mail_open_folder("inbox");
    Select({1});
    // %f becomes the folder and %m the number of the selected message, 12. "%%", a single % at the
    // end and an unknown "%x" stay as they are, and a %f right after "%x" is still replaced. The
    // long template shows that the result is not cut at 3000 bytes.
    struct Case {
        std::string templ, folder, expanded;
    } cases[] = {
        {"echo %f %m %%", "inbox", "echo inbox 12 %%"},
        {"a%", "f", "a%"},
        {"%x%f", "f", "%xf"},
        {"", "f", ""},
        {std::string(3000, 'y') + "%f", "f", std::string(3000, 'y') + "f"},
    };
    for (const auto &c : cases) EXPECT_EQ(mail_expand_command(c.templ, c.folder), c.expanded);

    mail_config().user_commands[1] = "rec %f %m %%";
    for (const auto &folder : zvtest::hostile_values()) {
        SCOPED_TRACE(folder);
        stubs_->clear_calls();
        // Set directly, without opening a folder of that name, so the selected message stays 12
        // while only the folder changes.
        mail_state().current_folder = folder;
        mail_button_callback(nullptr, Code(2002), nullptr);
        auto calls = stubs_->calls();
        ASSERT_EQ(calls.size(), 1u);
        // The folder has to arrive unchanged as one argument, whatever characters it holds, and
        // "%%" arrives as two signs.
        EXPECT_EQ(calls[0].args, Args({folder.c_str(), "12", "%%"}));
    }
    EXPECT_FALSE(mail_user_command(1));  // none set
}

TEST_F(Mail, PipesAreReaped)
{
    // Prints two lines, of which only the first is read. Closing must still wait for the child and
    // return its exit status, 0, leaving no zombie behind.
    std::FILE *f = mail_open_pipe("printf 'one\\ntwo\\n'");
    ASSERT_NE(f, nullptr);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(mail_close_pipe(f), 0);
    EXPECT_TRUE(zvtest::zombie_children().empty());
}

}  // namespace
