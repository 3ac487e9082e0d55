// The real editor's help window under Xvfb, driven by keys and the
// pointer: the topics of the help file listed, the first one shown, the
// selected one's body, duplicates, the last topic without its marker, a
// file read once, a missing file, and far more topics and text than any
// fixed table would hold.
#include "test_editor_pointer.h"

using namespace zvtest;

namespace {

const char help_name[] = "help/ZARvexHelpFile";

// An editor whose layer root is `root` (the default help file is looked
// for below it), with the main window focused.
void StartWithRoot(EditorSession &ed, const std::string &root, const std::vector<std::string> &args = {})
{
    mkdir(root.c_str(), 0755);
    ASSERT_TRUE(ed.Start(args, {{"AR_ROOT", root}})) << ed.Stderr();
    ed.FocusMain();
}

void WriteHelp(const std::string &root, const std::string &bytes)
{
    mkdir(root.c_str(), 0755);
    mkdir((root + "/help").c_str(), 0755);
    WriteFile(root + "/" + help_name, bytes);
}

// Help from the menu bar, then the state once the window is up.
EditorState OpenHelp(EditorSession &ed)
{
    ed.FocusMain();
    ed.Menu('h', "");
    Window d = ed.WaitDialog("About");
    EXPECT_NE(d, 0u) << ed.Stderr();
    // Keys go to the window that has the focus; no window manager gives it.
    if (d) ed.Focus(d);
    return ed.DumpUntil([](const EditorState &x) { return x.Lists("managed", "About"); });
}

// Help when it finds no file: the state once the command has run.
EditorState HelpWithoutFile(EditorSession &ed)
{
    ed.FocusMain();
    ed.Menu('h', "");
    return ed.DumpUntil([](const EditorState &x) { return x.Number("last_menu_code") == 230; });
}

EditorState ClickTopic(EditorSession &ed, int item)
{
    EXPECT_TRUE(Click(ed, "help_item" + std::to_string(item)));
    return ed.DumpUntil([&](const EditorState &x) { return x.Number("help_selected") == item; });
}

TEST(EditorHelp, ListsTheTopicsShowsTheFirstAndTheSelected)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    const std::string root = ed.Path("r");
    WriteHelp(root, "Intro\nline1\n***END\nKeys\nk1\nk2\n***END\nKeys\nsecond keys\n***END\nLast\nno marker");
    StartWithRoot(ed, root);

    EditorState st = OpenHelp(ed);
    EXPECT_EQ(st.Number("help_items"), 4);
    EXPECT_EQ(st["help_selected"], "");
    EXPECT_EQ(st["help_text_head"], "line1\\n");

    st = ClickTopic(ed, 2);
    EXPECT_EQ(st["help_selected"], "2");
    EXPECT_EQ(st["help_text_head"], "k1\\nk2\\n");
    // The keyboard moves in the list too.
    EditorSession::Keys("Up");
    st = ed.DumpUntil([](const EditorState &x) { return x["help_selected"] == "1"; });
    EXPECT_EQ(st["help_text_head"], "line1\\n");
    // A second topic of the same title shows the first one's body.
    EXPECT_TRUE(Click(ed, "help_item3"));
    st = ed.DumpUntil([](const EditorState &x) { return x["help_text_head"] != "line1\\n"; });
    EXPECT_EQ(st["help_text_head"], "k1\\nk2\\n");
    // The last topic ends at the end of the file.
    st = ClickTopic(ed, 4);
    EXPECT_EQ(st["help_text_head"], "no marker");

    // OK closes it; the file is read once, so a changed file is not seen.
    ASSERT_TRUE(Click(ed, "help_ok"));
    st = ed.DumpUntil([](const EditorState &x) { return !x.Lists("managed", "About"); });
    EXPECT_FALSE(st.Lists("managed", "About"));
    WriteHelp(root, "Changed\nnew\n***END\n");
    st = OpenHelp(ed);
    EXPECT_EQ(st.Number("help_items"), 4);
    EXPECT_EQ(ed.Stderr(), "");
}

TEST(EditorHelp, MissingFileSaysSoShowsNothingAndIsTriedAgain)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    const std::string root = ed.Path("r");
    StartWithRoot(ed, root);
    EditorState st = HelpWithoutFile(ed);
    EXPECT_EQ(st.Number("last_menu_code"), 230);
    const std::string problem = "Cannot open Help file " + root + "/./" + help_name;
    EXPECT_EQ(ed.Stderr(), problem + "\n");
    EXPECT_FALSE(st.Lists("managed", "About"));
    EXPECT_EQ(ed.FindWindow("About_popup"), 0u);
    // Said in the window too, where the user asked.
    EXPECT_TRUE(st.Lists("managed", "open_err"));
    EXPECT_EQ(st["message_open_err"], problem);
    EXPECT_NE(ed.WaitDialog("open_err"), 0u);
    ed.Focus(ed.WaitDialog("open_err"));
    EditorSession::Keys("Return");
    ed.DumpUntil([](const EditorState &x) { return !x.Lists("managed", "open_err"); });

    WriteHelp(root, "Now here\nat last\n***END\n");
    st = OpenHelp(ed);
    EXPECT_EQ(st.Number("help_items"), 1);
    EXPECT_EQ(st["help_text_head"], "at last\\n");
}

// A home directory too long for the layer's root leaves the root empty:
// the default help file is then below nothing, never "/./help/..." at the
// top of the file system.
TEST(EditorHelp, AnEmptyRootNamesNoHelpFile)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    unsetenv("AR_ROOT");
    const std::string home = "/nonexistent/" + std::string(300, 'h');
    ASSERT_TRUE(ed.Start({}, {{"HOME", home}})) << ed.Stderr();
    const EditorState st = HelpWithoutFile(ed);
    EXPECT_EQ(ed.Stderr(), "Cannot open Help file ./help/ZARvexHelpFile\n");
    EXPECT_EQ(st["message_open_err"], "Cannot open Help file ./help/ZARvexHelpFile");
    EXPECT_EQ(ed.FindWindow("About_popup"), 0u);
}

// An absolute help file from the resource is used as it stands: a
// directory cannot be read, an empty file gives an empty window.
TEST(EditorHelp, AbsoluteResourcePathUnreadableAndEmptyFiles)
{
    ZV_REQUIRE_X();
    {
        EditorSession ed;
        const std::string dir = ed.Path("a dir");
        mkdir(dir.c_str(), 0755);
        StartWithRoot(ed, ed.Path("r"), {"-xrm", "ZARvex.ZARvexHELPFILE: " + dir});
        const EditorState st = HelpWithoutFile(ed);
        EXPECT_EQ(ed.Stderr(), "Cannot open Help file " + dir + "\n");
        EXPECT_EQ(st["message_open_err"], "Cannot open Help file " + dir);
        EXPECT_EQ(ed.FindWindow("About_popup"), 0u);
    }
    {
        EditorSession ed;
        const std::string empty = ed.Path("empty help");
        WriteFile(empty, "");
        StartWithRoot(ed, ed.Path("r"), {"-xrm", "ZARvex.ZARvexHELPFILE: " + empty});
        EditorState st = OpenHelp(ed);
        EXPECT_EQ(st.Number("help_items"), 0);
        EXPECT_EQ(st.Number("help_text_length"), 0);
        EXPECT_EQ(ed.Stderr(), "");
    }
}

TEST(EditorHelp, TwoThousandTopicsAndAMegabyteBody)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    const std::string root = ed.Path("r");
    std::string huge;
    while (huge.size() < (1u << 20)) huge += "A long help line, at byte " + std::to_string(huge.size()) + "\n";
    std::string file = "Big\n" + huge + "***END\n";
    for (int i = 1; i < 2000; ++i) file += "Topic " + std::to_string(i) + "\nbody " + std::to_string(i) + "\n***END\n";
    WriteHelp(root, file);
    StartWithRoot(ed, root);

    EditorState st = OpenHelp(ed);
    EXPECT_EQ(st.Number("help_items"), 2000);
    EXPECT_EQ(st.Number("help_text_length"), static_cast<long>(huge.size()));
    st = ClickTopic(ed, 2);
    EXPECT_EQ(st["help_text_head"], "body 1\\n");
    EditorSession::Keys("ctrl+End");
    st = ed.DumpUntil([](const EditorState &x) { return x["help_selected"] == "2000"; });
    EXPECT_EQ(st["help_text_head"], "body 1999\\n");
}

}  // namespace
