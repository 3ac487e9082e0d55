// The real editor's Print under Xvfb: a stand-in program first on PATH
// records how it was called (the runner tests' probe, linked under the
// names of the print programs and of anything a hostile path might try to
// run).  The document's path must arrive as one argument, whatever it
// holds, and nothing else may run.
#include "test_editor_pointer.h"
#include "hang.h"
#include "zombies.h"

#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>


using namespace zvtest;

namespace {

struct Call {
    std::string name;
    std::vector<std::string> args;
};

// Everything the stand-ins recorded, in order.
std::vector<Call> Calls(const std::string &probe_dir)
{
    const std::string all = ReadFile(probe_dir + "/calls");
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at; (at = all.find('\0', from)) != std::string::npos; from = at + 1)
        fields.push_back(all.substr(from, at - from));
    std::vector<Call> calls;
    for (size_t i = 0; i + 6 <= fields.size();) {
        Call c;
        c.name = fields[i];
        const size_t argc = std::strtoul(fields[i + 5].c_str(), nullptr, 10);
        i += 6;
        for (size_t k = 0; k < argc && i < fields.size(); ++k) c.args.push_back(fields[i++]);
        calls.push_back(c);
    }
    return calls;
}

// An editor with stand-ins first on PATH for the print programs and for
// the commands a path might smuggle in.
class PrintSession {
public:
    PrintSession()
    {
        bin_ = ed.Path("bin");
        probe_ = ed.Path("probe");
        mkdir(bin_.c_str(), 0755);
        mkdir(probe_.c_str(), 0755);
        for (const char *name : {"kuprt", "stub", "lp", "touch", "id", "rm"})
            EXPECT_EQ(symlink(ZV_PROBE_PATH, (bin_ + "/" + name).c_str()), 0) << name;
    }

    void Start(const std::string &document, const std::string &print_command = "", bool with_document = true)
    {
        EditorSession::Env env = {{"PATH", bin_ + ":" + std::getenv("PATH")}, {"ZV_PROBE_DIR", probe_}};
        if (!print_command.empty()) env.push_back({"ZARVEX_PRINTCMD", print_command});
        std::vector<std::string> args;
        if (with_document) {
            WriteFile(document, "to print\n");
            args.push_back(document);
        }
        ASSERT_TRUE(ed.Start(args, env)) << ed.Stderr();
        ed.FocusMain();
    }

    // File > Print through its accelerator; the state once the print
    // command has ended (or the question came up).
    EditorState Print()
    {
        // One print at a time: an earlier one has ended first.
        ed.DumpUntil([](const EditorState &x) { return x["printing"] == "0"; });
        ed.FocusMain();
        EditorSession::Keys("alt+p");
        return ed.DumpUntil(
            [](const EditorState &x) { return x.Number("last_menu_code") == 700 && x["printing"] == "0"; });
    }

    std::vector<Call> Recorded() const { return Calls(probe_); }
    void ExitStatus(const std::string &name, int status) { WriteFile(probe_ + "/" + name + ".status", std::to_string(status)); }

    EditorSession ed;
    std::string bin_, probe_;
};

// A gate a print command waits at ("read x < GATE"): a FIFO held open here
// for reading and writing, so that the command's open never blocks and its
// read waits for the line Release writes, however late it comes.
class Gate {
public:
    explicit Gate(const std::string &path) : path_(path)
    {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
    }
    ~Gate()
    {
        // Whoever still waits goes on before the FIFO closes.
        if (!released_) Release();
        int left = 0;
        SleepUntil([&] { return ioctl(fd_, FIONREAD, &left) != 0 || left == 0; });
        close(fd_);
    }
    void Release()
    {
        released_ = true;
        EXPECT_EQ(write(fd_, "go\n", 3), 3);
    }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    bool released_ = false;
};

// Waits (bounded against a hang) for `pid`, our child, to end; its wait
// status, or -1.
int WaitChild(pid_t pid)
{
    int status = 0;
    return SleepUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }) ? status : -1;
}

// The print command runs while the editor goes on: the dump is answered and
// typing edits the document while the command waits; a second Print is
// refused with a message; the outcome is shown when the command ends, and
// nothing is left behind.
TEST(EditorPrint, TheEditorGoesOnWhileAPrintRuns)
{
    ZV_REQUIRE_X();
    PrintSession s;
    Gate gate(s.ed.Path("gate"));
    const std::string doc = s.ed.Path("a.txt");
    s.Start(doc, "read x < '" + gate.Path() + "'; stub");
    EditorSession::Keys("alt+p");
    EditorState st = s.ed.DumpUntil([](const EditorState &x) { return x["printing"] == "1"; });
    ASSERT_EQ(st["printing"], "1") << "the editor did not answer while the print command ran";
    EXPECT_TRUE(st.Lists("managed", "print_status"));
    EXPECT_EQ(st["message_print_status"], "Printing " + doc + " ...");

    s.ed.FocusMain();
    EditorSession::Keys("ctrl+End");
    EditorSession::Type("more");
    st = s.ed.DumpUntil([](const EditorState &x) { return x.text == "to print\nmore"; });
    EXPECT_EQ(st.text, "to print\nmore");
    EXPECT_EQ(st["printing"], "1");

    // Refused at once, before any question about the unsaved changes.
    EditorSession::Keys("alt+p");
    st = s.ed.DumpUntil(
        [](const EditorState &x) { return x["message_print_status"].find("already") != std::string::npos; });
    EXPECT_EQ(st["message_print_status"], "A print is already under way.\\nWait until it ends before printing again.");
    EXPECT_FALSE(st.Lists("managed", "print_warning"));
    EXPECT_EQ(st["printing"], "1");
    EXPECT_EQ(s.Recorded().size(), 0u);

    gate.Release();
    st = s.ed.DumpUntil([](const EditorState &x) { return x["printing"] == "0"; });
    EXPECT_EQ(st["printing"], "0");
    EXPECT_TRUE(st.Lists("managed", "print_status"));
    EXPECT_EQ(st["message_print_status"], "Printed " + doc + ".");
    ASSERT_EQ(s.Recorded().size(), 1u);
    EXPECT_EQ(s.Recorded()[0].args, std::vector<std::string>{doc});
    EXPECT_TRUE(zombie_children(s.ed.Pid()).empty());
    EXPECT_EQ(s.ed.Stderr(), "");
}

// Exit while the print command runs: the editor ends, the print goes on to
// its end (it is not killed) and is reaped by whoever inherits it (here
// this test, made the subreaper of its descendants).
TEST(EditorPrint, ExitWhileAPrintRunsLeavesThePrintRunning)
{
    ZV_REQUIRE_X();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Unreap {
        ~Unreap() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } unreap;
    PrintSession s;
    Gate gate(s.ed.Path("gate"));
    const std::string doc = s.ed.Path("a.txt");
    const std::string pid_file = s.ed.Path("print.pid");
    s.Start(doc, "echo $$ > '" + pid_file + "'; read x < '" + gate.Path() + "'; stub");
    EditorSession::Keys("alt+p");
    EditorState st = s.ed.DumpUntil([](const EditorState &x) { return x["printing"] == "1"; });
    ASSERT_EQ(st["printing"], "1");
    pid_t print = 0;
    SleepUntil([&] { return (print = std::atoi(ReadFile(pid_file).c_str())) != 0; });
    ASSERT_GT(print, 0);

    EditorSession::Keys("alt+q");
    ASSERT_EQ(s.ed.WaitExit(), 0);
    // Still running, now ours.
    const std::string stat = ReadFile("/proc/" + std::to_string(print) + "/stat");
    const size_t close = stat.rfind(')');
    char state = 0;
    int ppid = 0;
    ASSERT_EQ(std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid), 2);
    EXPECT_NE(state, 'Z');
    EXPECT_EQ(ppid, getpid());

    gate.Release();
    const int status = WaitChild(print);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(s.Recorded().size(), 1u);
    EXPECT_EQ(s.Recorded()[0].args, std::vector<std::string>{doc});
}

// Started by a parent that left SIGCHLD (and the interrupt, quit and pipe
// signals) ignored: a print that succeeds is reported as done, and the
// command runs with those signals at their defaults.
TEST(EditorPrint, SignalsIgnoredByTheEditorsParent)
{
    ZV_REQUIRE_X();
    PrintSession s;
    s.ed.ignored_signals = {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD};
    const std::string doc = s.ed.Path("a.txt");
    const std::string sigs = s.ed.Path("sigs");
    s.Start(doc, "grep SigIgn /proc/self/status > '" + sigs + "'; stub");
    EditorState st = s.Print();
    EXPECT_EQ(st["message_print_status"], "Printed " + doc + ".");
    EXPECT_EQ(s.ed.Stderr(), "");
    ASSERT_EQ(s.Recorded().size(), 1u);
    const std::string line = ReadFile(sigs);
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const unsigned long long ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD})
        EXPECT_FALSE(ignored & (1ull << (sig - 1))) << "signal " << sig << " ignored by the print command";
}

TEST(EditorPrint, PathReachesTheCommandAsItsOneLastArgument)
{
    ZV_REQUIRE_X();
    const struct {
        const char *what;
        std::string print_command;  // "" : ZARVEX_PRINTCMD unset
        std::string file;           // in the test's directory
        std::string program;
        std::vector<std::string> options;
    } cases[] = {
        {"the default program", "", "a.txt", "kuprt", {}},
        {"a configured command with its own options", "stub -P lp0", "a.txt", "stub", {"-P", "lp0"}},
        {"a configured command by its path", "@bin/stub", "a.txt", "stub", {}},
        {"blank-only command counts as unset", "   ", "a.txt", "kuprt", {}},
        {"quotes, blanks, $(...), ; and backquotes", "", "it's; touch PWNED $(id) `id` \"q\".txt", "kuprt", {}},
        {"a leading dash", "stub", "-n x; rm -rf y'", "stub", {}},
        {"a newline and a glob", "", "two\nlines *.txt", "kuprt", {}},
    };
    for (const auto &c : cases) {
        PrintSession s;
        std::string command = c.print_command;
        if (command.rfind("@", 0) == 0) command = s.ed.Path(command.substr(1));
        // A leading dash needs a relative name: made by New in the test's
        // directory, where the editor runs.
        const bool relative = c.file[0] == '-';
        const std::string path = relative ? c.file : s.ed.Path(c.file);
        if (relative) WriteFile(s.ed.Path(c.file), "to print\n");
        s.Start(s.ed.Path(relative ? "placeholder" : c.file), command, !relative);
        if (relative) {
            s.ed.Menu('i', "n");
            Window d = s.ed.WaitDialog("new file dialog");
            ASSERT_NE(d, 0u) << c.what;
            s.ed.Focus(d);
            EditorSession::Type(c.file);
            EditorSession::Keys("Return");
            ASSERT_TRUE(s.ed.DumpUntil([&](const EditorState &x) { return x["current_file"] == c.file && x["document"] == "1"; })
                            .valid);
        }
        s.Print();
        const std::vector<Call> calls = s.Recorded();
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].name, c.program) << c.what;
        std::vector<std::string> expected = c.options;
        expected.push_back(path);
        EXPECT_EQ(calls[0].args, expected) << c.what;
        EXPECT_NE(access(s.ed.Path("PWNED").c_str(), F_OK), 0) << c.what;
        EXPECT_EQ(s.ed.Stderr(), "") << c.what;
    }
}

TEST(EditorPrint, FailingCommandIsReportedWithItsCommandLine)
{
    ZV_REQUIRE_X();
    {
        PrintSession s;
        const std::string doc = s.ed.Path("it's a.txt");
        s.Start(doc, s.ed.Path("bin/stub"));
        s.ExitStatus("stub", 3);
        EditorState before = s.ed.Dump();
        EditorState st = s.Print();
        const std::string line = s.ed.Path("bin/stub") + " '" + s.ed.Path("it'\\''s a.txt") + "'";
        EXPECT_EQ(s.ed.Stderr(), "print command '" + line + "' failed\n");
        EXPECT_EQ(st["message_print_status"],
                  "Printing " + doc + " failed:\\nprint command '" + line + "' exited with status 3.");
        EXPECT_EQ(st["saved"], before["saved"]);
        EXPECT_EQ(st.text, before.text);
        EXPECT_EQ(st["current_file"], doc);
    }
    {
        // A program that does not exist fails too.
        PrintSession s;
        const std::string doc = s.ed.Path("a.txt");
        s.Start(doc, "no-such-print-program -x");
        s.Print();
        EXPECT_EQ(s.Recorded().size(), 0u);
        const std::string err = s.ed.Stderr();
        EXPECT_NE(err.find("print command 'no-such-print-program -x '" + doc + "'' failed\n"), std::string::npos)
            << err;
    }
}

// Unsaved changes are not printed as they stand: the question comes first,
// Save saves and prints, "Print saved copy" prints the file on disk, and
// Cancel prints nothing.
TEST(EditorPrint, UnsavedChangesAskFirst)
{
    ZV_REQUIRE_X();
    PrintSession s;
    const std::string doc = s.ed.Path("a.txt");
    s.Start(doc);
    EditorSession::Keys("End");
    EditorSession::Type("X");
    ASSERT_EQ(s.ed.DumpUntil([](const EditorState &x) { return x["saved"] == "0"; })["saved"], "0");

    EditorState st = s.Print();
    ASSERT_NE(s.ed.WaitDialog("print_warning"), 0u);
    st = s.ed.DumpUntil([](const EditorState &x) { return x.Lists("managed", "print_warning"); });
    EXPECT_TRUE(st.Lists("managed", "print_warning"));
    EXPECT_EQ(s.Recorded().size(), 0u) << "nothing is printed before the answer";

    // Cancel: nothing printed, nothing saved.
    s.ed.Focus(s.ed.WaitDialog("print_warning"));
    EditorSession::Keys("Escape");
    st = s.ed.DumpUntil([](const EditorState &x) { return !x.Lists("managed", "print_warning"); });
    EXPECT_FALSE(st.Lists("managed", "print_warning"));
    EXPECT_EQ(s.Recorded().size(), 0u);
    EXPECT_EQ(ReadFile(doc), "to print\n");

    // Print saved copy: the file as it is on disk, unsaved changes kept.
    s.Print();
    ASSERT_TRUE(Click(s.ed, "print_warning_apply"));
    st = s.ed.DumpUntil([&](const EditorState &) { return s.Recorded().size() == 1; });
    ASSERT_EQ(s.Recorded().size(), 1u);
    EXPECT_EQ(s.Recorded()[0].args, std::vector<std::string>{doc});
    EXPECT_EQ(ReadFile(doc), "to print\n");
    EXPECT_EQ(st["saved"], "0");

    // Save: saved, then printed.
    s.Print();
    s.ed.Focus(s.ed.WaitDialog("print_warning"));
    EditorSession::Keys("Return");
    st = s.ed.DumpUntil([&](const EditorState &x) { return s.Recorded().size() == 2 && x["saved"] == "1"; });
    ASSERT_EQ(s.Recorded().size(), 2u);
    EXPECT_EQ(s.Recorded()[1].args, std::vector<std::string>{doc});
    EXPECT_EQ(ReadFile(doc), "to printX\n");
    EXPECT_EQ(st["saved"], "1");
    EXPECT_EQ(s.ed.Stderr(), "");
}

TEST(EditorPrint, InsensitiveWithoutADocument)
{
    ZV_REQUIRE_X();
    PrintSession s;
    s.Start("", "", false);
    EditorState st = s.ed.Dump();
    EXPECT_FALSE(st.Lists("sensitive", "Print"));
    EditorSession::Keys("alt+p");
    st = s.ed.Dump();
    EXPECT_NE(st.Number("last_menu_code"), 700);
    EXPECT_EQ(s.Recorded().size(), 0u);
}

}  // namespace
