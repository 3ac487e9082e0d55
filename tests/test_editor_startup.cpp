// Start-up of the real editor: banner, window names and hints, the command
// line, ZARVEXOFFSET and the editor's X resources.
#include "test_editor_session.h"

#include <X11/Xatom.h>

#include <functional>

using zvtest::EditorSession;
using zvtest::EditorState;

namespace {

// Lines 1 to 30, each "line N" padded: line N starts at 10 * (N - 1).
std::string NumberedLines()
{
    std::string s;
    for (int i = 1; i <= 30; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "line %-4d\n", i);
        s += buf;
    }
    return s;
}

}  // namespace

TEST(EditorStartup, BannerTitleAndIconNameWithAFile)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    zvtest::WriteFile(ed.Path("doc.txt"), "hello\n");
    // The relative name works because Start changes to the session's directory before it runs the
    // editor. Start returns true only once the main window exists and a first state dump has been
    // answered.
    ASSERT_TRUE(ed.Start({"doc.txt"})) << ed.Stderr();
    const std::string out = ed.Stdout();
    // Compares the first line with its newline. If the output holds no newline, npos + 1 wraps to
    // 0, the substring is empty and the check fails.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "ZArvex 1.2 Free Arabic Editor for Linux - Linked with XTALVEK-ARA\n");
    // A bare file name is made absolute from the current directory.
    const std::string path = ed.Dir() + "/doc.txt";
    EXPECT_EQ(ed.Property(XA_WM_NAME), "ZARvex - " + path);
    EXPECT_EQ(ed.Property(XA_WM_ICON_NAME), "doc.txt");
    EditorState st = ed.Dump();
    EXPECT_EQ(st["current_file"], path);
    EXPECT_EQ(st.text, "hello\n");
    EXPECT_EQ(st["saved"], "1");
    EXPECT_EQ(st["text_sensitive"], "1");
    // Loading makes the document's items available and Open and New not.
    EXPECT_TRUE(st.Lists("sensitive", "Save"));
    // Lists compares whole entries between commas, so "Find" cannot be satisfied by "Find again",
    // which must be absent here.
    EXPECT_TRUE(st.Lists("sensitive", "Find"));
    EXPECT_FALSE(st.Lists("sensitive", "Open"));
    EXPECT_FALSE(st.Lists("sensitive", "Find again"));
}

TEST(EditorStartup, NoFileGivesTheEmptyStateNames)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    ASSERT_TRUE(ed.Start({}));
    EXPECT_EQ(ed.Property(XA_WM_NAME), "ZARvex");
    EXPECT_EQ(ed.Property(XA_WM_ICON_NAME), "(no file)");
    EditorState st = ed.Dump();
    EXPECT_EQ(st["document"], "0");
    EXPECT_EQ(st["text_sensitive"], "0");
    EXPECT_TRUE(st.Lists("sensitive", "Open"));
    EXPECT_FALSE(st.Lists("sensitive", "Save"));
    EXPECT_EQ(st["undo_label"], "undo");
    EXPECT_EQ(st["undo_sensitive"], "0");
}

TEST(EditorStartup, MissingFileIsCreatedEmpty)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    // TempDir gave this session a new directory, so the file cannot exist before the editor
    // starts.
    ASSERT_TRUE(ed.Start({ed.Path("new.txt")}));
    struct stat sb;
    // This must be an ASSERT: sb is filled in only when stat succeeds, and the size is read from
    // it next.
    ASSERT_EQ(stat(ed.Path("new.txt").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_size, 0);
    EXPECT_EQ(ed.Property(XA_WM_NAME), "ZARvex - " + ed.Path("new.txt"));
}

TEST(EditorStartup, IconicAnywhereSetsTheIconicHintAndIsNoFileName)
{
    ZV_REQUIRE_X();
    for (bool iconic : {false, true}) {
        // Declared inside the loop, so each pass has its own editor and directory, and the first
        // editor is stopped before the second one starts.
        EditorSession ed;
        zvtest::WriteFile(ed.Path("a.txt"), "x\n");
        std::vector<std::string> args = {"a.txt"};
        // The option goes after the file name on purpose: it has to be recognised in any position,
        // not just first.
        if (iconic) args.push_back("-iconic");
        ASSERT_TRUE(ed.Start(args));
        XWMHints *h = XGetWMHints(zvtest::XDisplay(), ed.Shell());
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->flags & IconPixmapHint);
        EXPECT_NE(h->icon_pixmap, 0u);
        if (iconic) {
            // Masking with both bits checks that the iconic state was added without losing the
            // icon pixmap hint, whatever other hints are set.
            EXPECT_EQ(h->flags & (StateHint | IconPixmapHint), StateHint | IconPixmapHint);
            EXPECT_EQ(h->initial_state, IconicState);
        } else {
            EXPECT_FALSE(h->flags & StateHint);
        }
        XFree(h);
        EXPECT_EQ(ed.Dump()["current_file"], ed.Path("a.txt"));
    }
}

TEST(EditorStartup, PlusLineEqualsWordAndOffset)
{
    ZV_REQUIRE_X();
    const struct {
        const char *first;  // nullptr: the file alone
        const char *offset; // ZARVEXOFFSET, nullptr: unset
        long cursor;
        long sel_left, sel_right;
    } cases[] = {
        {"+12", nullptr, 110, 0, 0},
        {"+1", nullptr, 0, 0, 0},
        {"+999", nullptr, 300, 0, 0},
        {"+abc", "25", 25, 0, 0},      // no number: only the offset applies
        {nullptr, "250", 250, 0, 0},
        {"=line", nullptr, 0, 0, 4},
        {"=LINE 2", "15", 20, 20, 24},  // from the offset on, any case
        {"=nothere", "7", 7, 0, 0},
    };
    for (const auto &c : cases) {
        EditorSession ed;
        zvtest::WriteFile(ed.Path("n.txt"), NumberedLines());
        std::vector<std::string> args;
        if (c.first) args.push_back(c.first);
        args.push_back(ed.Path("n.txt"));
        EditorSession::Env env;
        // Start removes any inherited ZARVEXOFFSET before it applies env, so a row without an
        // offset really runs without one.
        if (c.offset) env.push_back({"ZARVEXOFFSET", c.offset});
        ASSERT_TRUE(ed.Start(args, env)) << ed.Stderr();
        EditorState st = ed.Dump();
        const std::string what = std::string(c.first ? c.first : "(file)") + " offset " + (c.offset ? c.offset : "-");
        EXPECT_EQ(st.Number("cursor"), c.cursor) << what;
        // Rows with 0, 0 name no range, and the selection is not compared for them.
        if (c.sel_right > c.sel_left) {
            EXPECT_EQ(st["selection"], std::to_string(c.sel_left) + " " + std::to_string(c.sel_right)) << what;
        }
        EXPECT_EQ(st.text, NumberedLines()) << what;
    }
}

TEST(EditorStartup, OptionWithoutAFileStartsWithNoDocument)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    ASSERT_TRUE(ed.Start({"+12"}));
    EXPECT_EQ(ed.Property(XA_WM_NAME), "ZARvex");
    EXPECT_EQ(ed.Dump()["document"], "0");
}

// The row without resources gives the defaults, 78, 4 and both switches off. Rows with unusable
// values, such as "x5", "-3" or a tab width of 0, must end up with those same defaults.
TEST(EditorStartup, ResourcesThroughXrm)
{
    ZV_REQUIRE_X();
    const struct {
        std::vector<std::string> xrm;
        const char *wrap, *len, *tab, *progtab;
    } cases[] = {
        {{}, "0", "78", "4", "0"},
        {{"*wordwrap: Always", "*progtab: a", "*linelen: 20", "*tabwidth: 8"}, "1", "20", "8", "1"},
        {{"ZARvex.wordwrap: yes", "ZARvex.progtab: on"}, "0", "78", "4", "0"},
        // The line length is read under another program name.
        {{"ZARvex.linelen: 20"}, "0", "78", "4", "0"},
        {{"ZARrvex.linelen: 33"}, "0", "33", "4", "0"},
        {{"*linelen: x5", "*tabwidth: -3"}, "0", "78", "4", "0"},
        {{"*tabwidth: 0"}, "0", "78", "4", "0"},
        {{"*ZARvexHELPFILE: /x/help"}, "0", "78", "4", "0"},
    };
    for (const auto &c : cases) {
        EditorSession ed;
        std::vector<std::string> args;
        std::string what;
        // Each resource line needs its own -xrm. The text collected in what labels failures and
        // also picks out the help file row below.
        for (const std::string &r : c.xrm) {
            args.push_back("-xrm");
            args.push_back(r);
            what += r + "; ";
        }
        ASSERT_TRUE(ed.Start(args)) << what;
        EditorState st = ed.Dump();
        EXPECT_EQ(st["word_wrap"], c.wrap) << what;
        EXPECT_EQ(st["line_length"], c.len) << what;
        EXPECT_EQ(st["tab_width"], c.tab) << what;
        EXPECT_EQ(st["programming_tab"], c.progtab) << what;
        if (what.find("HELPFILE") != std::string::npos)
            EXPECT_EQ(st["help_file"], "/x/help");
        else
            EXPECT_EQ(st["help_file"], "./help/ZARvexHelpFile");
    }
}

TEST(EditorStartup, ArabicTogglesFollowTheLayer)
{
    ZV_REQUIRE_X();
    EditorSession ed;
    ASSERT_TRUE(ed.Start({}, {{"AR_DIRECTION", "rtl"}}));
    EditorState st = ed.Dump();
    EXPECT_EQ(st["direction"], "2");
}

// The help file shipped beside the program: topics of a title line, body
// lines and a closing "***END" line.
TEST(EditorHelpFile, IsMadeOfClosedTopics)
{
    const std::string help = zvtest::ReadFile(ZV_HELP_FILE);
    // ReadFile returns an empty string for a file it cannot open, so this catches a missing file
    // as well as an empty one.
    ASSERT_FALSE(help.empty());
    std::istringstream in(help);
    int topics = 0;
    bool in_topic = false;
    std::string body;
    for (std::string line; std::getline(in, line);) {
        EXPECT_LE(line.size(), 253u) << line;
        if (!in_topic) {
            // Outside a topic the next line must be a title, so a blank line between topics or a
            // second "***END" in a row fails here.
            EXPECT_FALSE(line.empty());
            EXPECT_NE(line.compare(0, 6, "***END"), 0);
            in_topic = true;
            body.clear();
        } else if (line.compare(0, 6, "***END") == 0) {
            // The title is not part of body, so a topic of just a title and its end line fails.
            // The size limit below counts the newlines put back after getline.
            EXPECT_FALSE(body.empty());
            EXPECT_LT(body.size(), 3000u);
            ++topics;
            in_topic = false;
        } else {
            body += line + "\n";
        }
    }
    EXPECT_FALSE(in_topic) << "the last topic has no ***END line";
    EXPECT_GE(topics, 5);
}

TEST(EditorStartup, ApplicationDefaultsGiveSizeFontsAndReadableLabels)
{
    ZV_REQUIRE_X();
    // Each dialog once, its state read, then dismissed.
    auto visit = [](EditorSession &ed, std::function<void()> keys, const char *dialog) {
        // Needed before every visit, because the previous one left the focus on its dialog and no
        // window manager gives it back.
        ed.FocusMain();
        keys();
        Window d = ed.WaitDialog(dialog);
        EXPECT_NE(d, 0u) << dialog;
        // Read while the dialog is still up, before Escape dismisses it, so the state describes
        // the open dialog.
        EditorState st = ed.Dump();
        if (d) {
            ed.Focus(d);
            EditorSession::Keys("Escape");
        }
        return st;
    };
    for (bool with_file : {true, false}) {
        EditorSession ed;
        zvtest::WriteFile(ed.Path("doc.txt"), "hello\n");
        EditorSession::Env env;
        if (with_file) env.push_back({"XAPPLRESDIR", ZV_APPDEFAULTS_DIR});
        ASSERT_TRUE(ed.Start({"-xrm", std::string("ZARvex.ZARvexHELPFILE: ") + ZV_HELP_FILE, "doc.txt"}, env))
            << ed.Stderr();
        EditorState st = ed.Dump();
        const std::string fonts = visit(ed, [] { EditorSession::Keys("shift+F3"); }, "find dialog")["font_find_field"];
        const std::string jump = visit(ed, [] { EditorSession::Keys("shift+F2"); }, "jump dialog")["label_jump"];
        const std::string format = visit(ed, [&ed] { ed.Menu('u', "f"); }, "format_options_dialog")["labels_format"];
        // An empty key string makes Menu stop after the cascade's mnemonic, since Help opens its
        // window without a pane. The whole state is kept because two fonts are read from it.
        const EditorState help = visit(ed, [&ed] { ed.Menu('h', ""); }, "About");
        if (with_file) {
            EXPECT_EQ(st["text_size"], "30 80");
            EXPECT_NE(st["font_text"].find("-iso8859-6"), std::string::npos) << st["font_text"];
            EXPECT_EQ(fonts, st["font_text"]);
            // The help window's topics and body, in the Arabic font alike.
            EXPECT_EQ(help["font_help_text"], st["font_text"]);
            EXPECT_EQ(help["font_help_list"], st["font_text"]);
            EXPECT_EQ(jump, "Enter the line number to go to:");
            EXPECT_EQ(format, "fod_ok:OK,fod_cancel:Cancel,fod_progtab:Programming tab,fod_wrapper:Word wrap,"
                              "fod_tab_label:Tab width,fod_linelen_label:Line length,"
                              "fod_top_label:Formatting options");
        } else {
            // Without it the widgets' own defaults and names show: one
            // row of the toolkit's 6-pixel font, as wide as the window the
            // menu bar asks for (the text fills it).
            int text_width = 0;
            // Skips two numbers and stores the third, the width. If the field is missing nothing
            // is stored, text_width stays 0 and the next check fails.
            std::sscanf(st["tree_main /zarvex/extra_layer/textSW/text"].c_str(), "%*d %*d %d", &text_width);
            EXPECT_GT(text_width, 20 * 6 + 18);
            // Rows come first, then columns: a width of 618 gives (618 - 18) / 6 = 100 columns,
            // and the division drops a partial column, so 620 gives 100 too.
            EXPECT_EQ(st["text_size"], "1 " + std::to_string((text_width - 18) / 6));
            EXPECT_EQ(st["font_text"].find("-iso8859-6"), std::string::npos) << st["font_text"];
            EXPECT_EQ(jump, "Selection");
            EXPECT_EQ(format, "fod_ok:fod_ok,fod_cancel:fod_cancel,fod_progtab:fod_progtab,fod_wrapper:fod_wrapper,"
                              "fod_tab_label:fod_tab_label,fod_linelen_label:fod_linelen_label,"
                              "fod_top_label:fod_top_label");
        }
        // None of it changes what the editor does.
        EXPECT_EQ(st["line_length"], "78");
        EXPECT_EQ(st["tab_width"], "4");
    }
}
