// `cmake --install` of this build tree into a temporary prefix (and staged
// through DESTDIR), then the installed editor started from another
// directory, on a server whose font path has only the installed Arabic
// fonts, with the installed defaults file and, by default, the installed
// help file.
#include "test_editor_session.h"

#include <X11/Xlib.h>

#include <array>

using zvtest::EditorSession;
using zvtest::EditorState;

namespace {

// A command's exit status and its standard output and error, together.
struct CommandRun {
    int status = -1;
    std::string out;
};

CommandRun RunCommand(const std::string &command)
{
    CommandRun run;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return run;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) run.out.append(buf.data(), n);
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool IsFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Install(const std::string &prefix, const std::string &destdir = "")
{
    const std::string env = destdir.empty() ? "" : "DESTDIR='" + destdir + "' ";
    const CommandRun run = RunCommand(env + "cmake --install '" ZV_BUILD_DIR "' --prefix '" + prefix + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    return run.out;
}

// The files an installed editor needs, below `root` + `prefix`, with the
// defaults file in `defaults` (by default below the prefix).
void ExpectInstalled(const std::string &root, const std::string &prefix, std::string defaults = "")
{
    const std::string p = root + prefix;
    if (defaults.empty()) defaults = prefix + "/share/zarvex/app-defaults";
    for (const char *f : {"/bin/zarvex", "/share/zarvex/ZARvexHelpFile", "/share/zarvex/fonts/fonts.dir",
                          "/share/zarvex/fonts/fonts.alias", "/share/zarvex/fonts/ara-default.pcf",
                          "/share/man/man1/zarvex.1"})
        EXPECT_TRUE(IsFile(p + f)) << p + f;
    EXPECT_TRUE(IsFile(root + defaults + "/ZARvex")) << root + defaults;
    EXPECT_EQ(access((p + "/bin/zarvex").c_str(), X_OK), 0);
}

int Topics(const std::string &help)
{
    int n = 0;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) n += line.compare(0, 6, "***END") == 0;
    return n;
}

TEST(Install, StagedThroughDestdirNamesTheFinalPlaces)
{
    EditorSession scratch;
    const std::string stage = scratch.Path("stage");
    const std::string out = Install("/opt/zarvex-test", stage);
    ExpectInstalled(stage, "/opt/zarvex-test");
    // Nothing lands outside the stage, and what the step says names where
    // the files will be, not the stage.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Installing: ") != std::string::npos) {
            EXPECT_NE(line.find("Installing: " + stage + "/"), std::string::npos) << line;
        }
    }
    EXPECT_NE(out.find("xset +fp /opt/zarvex-test/share/zarvex/fonts:unscaled && xset fp rehash"), std::string::npos)
        << out;
    EXPECT_NE(out.find("XAPPLRESDIR=/opt/zarvex-test/share/zarvex/app-defaults"), std::string::npos) << out;
}

// The defaults file goes where the toolkit reads it for the prefix given
// at install time, not the one this build was configured with.
TEST(Install, TheDefaultsFollowThePrefixGivenToTheInstall)
{
    struct Case {
        const char *prefix, *installed_as, *defaults;
    };
    const Case cases[] = {
        {"/usr", "/usr", "/etc/X11/app-defaults"},
        {"/usr/", "/usr", "/etc/X11/app-defaults"},
        {"/usr/local", "/usr/local", "/usr/local/share/zarvex/app-defaults"},
    };
    for (const Case &c : cases) {
        EditorSession scratch;
        const std::string stage = scratch.Path("stage");
        const std::string out = Install(c.prefix, stage);
        ExpectInstalled(stage, c.installed_as, c.defaults);
        const std::string elsewhere = std::string(c.defaults) == "/etc/X11/app-defaults"
                                          ? stage + c.installed_as + "/share/zarvex/app-defaults"
                                          : stage + "/etc/X11/app-defaults";
        EXPECT_FALSE(IsFile(elsewhere + "/ZARvex")) << c.prefix;
        // Only a place the toolkit does not read by itself needs naming.
        const bool named = out.find("XAPPLRESDIR=") != std::string::npos;
        EXPECT_EQ(named, std::string(c.defaults) != "/etc/X11/app-defaults") << c.prefix << "\n" << out;
    }
}

TEST(Install, TheInstalledEditorRunsWithItsFontsDefaultsAndHelp)
{
    ZV_REQUIRE_X();
    EditorSession scratch;
    const std::string prefix = scratch.Path("prefix");
    const std::string out = Install(prefix);
    ExpectInstalled("", prefix);
    EXPECT_NE(out.find("xset +fp " + prefix + "/share/zarvex/fonts:unscaled"), std::string::npos) << out;

    // The server finds the Arabic fonts only in the installed directory,
    // as the install step says.
    Display *dpy = zvtest::XDisplay();
    int old_count = 0;
    char **old_path = XGetFontPath(dpy, &old_count);
    const std::string fonts = prefix + "/share/zarvex/fonts:unscaled";
    char *path[] = {const_cast<char *>(fonts.c_str()), const_cast<char *>("/usr/share/fonts/X11/misc"),
                    const_cast<char *>("built-ins")};
    XSetFontPath(dpy, path, 3);
    XSync(dpy, False);

    {
        EditorSession ed(prefix + "/bin/zarvex");
        zvtest::WriteFile(ed.Path("doc.txt"), "hello\n");
        const std::string root = ed.Path("empty root");
        mkdir(root.c_str(), 0755);
        ASSERT_TRUE(ed.Start({"doc.txt"}, {{"XAPPLRESDIR", prefix + "/share/zarvex/app-defaults"},
                                           {"AR_ROOT", root},
                                           {"HOME", ed.Dir()}}))
            << ed.Stderr();
        EditorState st = ed.Dump();
        EXPECT_EQ(st["current_file"], ed.Dir() + "/doc.txt");
        EXPECT_EQ(st["text_size"], "30 80");
        EXPECT_NE(st["font_text"].find("-iso8859-6"), std::string::npos) << st["font_text"];
        // No help file below the layer's root: the installed one is read.
        ed.FocusMain();
        ed.Menu('h', "");
        EXPECT_NE(ed.WaitDialog("About"), 0u) << ed.Stderr();
        st = ed.DumpUntil([](const EditorState &x) { return x.Lists("managed", "About"); });
        EXPECT_EQ(st.Number("help_items"), Topics(zvtest::ReadFile(prefix + "/share/zarvex/ZARvexHelpFile")));
        EXPECT_GT(st.Number("help_items"), 5);
        EXPECT_EQ(st["font_help_text"], st["font_text"]);
        EXPECT_EQ(ed.Stderr(), "");
    }
    XSetFontPath(dpy, old_path, old_count);
    XFreeFontPath(old_path);
    XSync(dpy, False);
}

// The README's install commands, run as they stand with this build tree
// for "build-release" and a temporary directory for "~/.local": the
// install, the font path line the install step prints, and the start.
TEST(Install, TheReadmeCommandsAreTheOnesThatWork)
{
    EditorSession scratch;
    const std::string prefix = scratch.Path("local");
    std::vector<std::string> block;
    {
        std::istringstream readme(zvtest::ReadFile(ZV_SOURCE_DIR "/README.md"));
        bool in = false;
        for (std::string line; std::getline(readme, line);) {
            if (line.compare(0, 20, "    cmake --install ") == 0) in = true;
            if (in && line.compare(0, 4, "    ") != 0) break;
            if (in) block.push_back(line.substr(4));
        }
    }
    ASSERT_EQ(block.size(), 3u);
    auto local = [&](std::string s) {
        for (size_t at; (at = s.find("~/.local")) != std::string::npos;) s.replace(at, 8, prefix);
        return s;
    };
    std::string install = local(block[0]);
    const size_t at = install.find(" build-release ");
    ASSERT_NE(at, std::string::npos) << block[0];
    install.replace(at, 15, " '" ZV_BUILD_DIR "' ");
    const CommandRun run = RunCommand(install);
    ASSERT_EQ(run.status, 0) << install << "\n" << run.out;
    ExpectInstalled("", prefix);
    // The font path line is the one the install step prints.
    EXPECT_NE(run.out.find(local(block[1])), std::string::npos) << block[1] << "\n" << run.out;
    // The start names the installed defaults directory and program.
    const std::string start = local(block[2]);
    EXPECT_EQ(start, "XAPPLRESDIR=" + prefix + "/share/zarvex/app-defaults " + prefix + "/bin/zarvex notes.txt");
}

// The manual page is well formed: groff reads it without a warning.
TEST(Install, TheManualPageFormatsCleanly)
{
    const CommandRun groff = RunCommand("command -v groff");
    if (groff.status != 0) GTEST_SKIP() << "groff is not installed";
    const CommandRun run = RunCommand("groff -man -Tutf8 -ww -z '" ZV_SOURCE_DIR "/man/zarvex.1'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

}  // namespace
