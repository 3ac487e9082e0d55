// tools/run.sh on an X server of its own that no other client holds, as
// on a user's first session: such a server resets when its last client
// leaves and forgets a font path added just before.  The script's set-up
// runs as it stands on this build tree; in the editor's place runs
// xlsfonts, asking for the Arabic font as the editor would when it starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hang.h"
#include "xvfb_launch.h"

namespace {

using Clock = std::chrono::steady_clock;

bool OnPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

std::string TempDir()
{
    char name[] = "/tmp/zvtest-run-XXXXXX";
    return mkdtemp(name) ? name : "";
}

std::string Slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Waits for `pid` until `deadline`; its exit status, or -1 past the
// deadline (the child is then killed with its process group).
int WaitUntil(pid_t pid, Clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 && errno != EINTR) return -1;
        if (Clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A fresh Xvfb with its default font path, resetting as servers do by
// default; no client of ours ever connects to it.
class FreshServer {
public:
    FreshServer() { pid_ = zvtest::LaunchXvfb({"-screen", "0", "640x480x24"}, -1, zvtest::kTestSeconds, &display_, &why_); }
    ~FreshServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    FreshServer(const FreshServer &) = delete;
    FreshServer &operator=(const FreshServer &) = delete;
    const std::string &display() const { return display_; }
    const std::string &why() const { return why_; }

private:
    pid_t pid_ = -1;
    std::string display_, why_;
};

struct ScriptRun {
    int status = -1;
    std::string out, err;
    bool left_running = false;  // a process of the script outlived it
};

// run.sh on `display` with `build` as its built tree, `program` (with
// `args`) in the editor's place, started from the directory `cwd`.
ScriptRun RunScript(const std::string &display, const std::string &build, const std::string &dir,
                    const std::string &program = "xlsfonts",
                    const std::vector<std::string> &args = {"-fn", "ara0915f8X"}, const std::string &cwd = "")
{
    ScriptRun run;
    const std::string out = dir + "/out", err = dir + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(o, 1);
        dup2(e, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("ZV_RUN_BUILD_DIR", build.c_str(), 1);
        setenv("ZV_RUN_PROGRAM", program.c_str(), 1);
        setenv("AR_ROOT", dir.c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        const std::string script = std::string(ZV_SOURCE_DIR) + "/tools/run.sh";
        std::vector<char *> argv = {const_cast<char *>("bash"), const_cast<char *>(script.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp("bash", argv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    setpgid(pid, pid);
    run.status = WaitUntil(pid, Clock::now() + std::chrono::seconds(zvtest::kHangSeconds));
    // The holder goes when the script ends: nothing of it stays behind
    // (however slowly a loaded machine lets it go).
    const auto deadline = Clock::now() + std::chrono::seconds(zvtest::kHangSeconds);
    while (kill(-pid, 0) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.left_running = kill(-pid, 0) == 0;
    if (run.left_running) kill(-pid, SIGKILL);
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

}  // namespace

TEST(RunScript, TheArabicFontIsThereWhenTheEditorStarts)
{
    for (const char *tool : {"Xvfb", "xset", "xprop", "xlsfonts", "bash"})
        if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    const struct {
        const char *name;
        std::string build;
        bool found;
    } cases[] = {
        {"this build tree", ZV_BUILD_DIR, true},
        // No fonts there: the script says what to do and starts anyway.
        {"a tree without fonts", dir, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FreshServer server;
        ASSERT_FALSE(server.display().empty()) << server.why();
        const ScriptRun run = RunScript(server.display(), c.build, dir);
        EXPECT_FALSE(run.left_running);
        if (c.found) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(Lower(run.out).find("ara0915f8x"), std::string::npos) << run.out << run.err;
            EXPECT_EQ(run.err.find("does not find"), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.status, -1) << "the script did not end";
            EXPECT_EQ(Lower(run.out).find("ara0915f8x"), std::string::npos) << run.out;
            EXPECT_NE(run.err.find("the X server does not find the Arabic font ara0915f8X"), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("add it with: xset +fp '" + dir + "/fonts:unscaled'"), std::string::npos)
                << run.err;
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The editor starts where the user stands: a relative file name, and the
// options before it, reach it as typed and name the user's files, not the
// source tree's.
TEST(RunScript, RelativeNamesAreTheUsersOwn)
{
    for (const char *tool : {"Xvfb", "xset", "xprop", "xlsfonts", "bash"})
        if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    const std::string docs = dir + "/docs";
    ASSERT_EQ(mkdir(docs.c_str(), 0755), 0);
    // In the editor's place: a program that writes where it runs and what
    // it was given.
    const std::string probe = dir + "/probe";
    {
        std::ofstream out(probe);
        out << "#!/bin/sh\n{ pwd; for a; do echo \"$a\"; done; } > \"$HOME/seen\"\n";
    }
    ASSERT_EQ(chmod(probe.c_str(), 0755), 0);
    FreshServer server;
    ASSERT_FALSE(server.display().empty()) << server.why();
    const ScriptRun run =
        RunScript(server.display(), ZV_BUILD_DIR, dir, probe, {"+3", "notes.txt", "-xrm", "x: y"}, docs);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Slurp(dir + "/seen"), docs + "\n+3\nnotes.txt\n-xrm\nx: y\n") << run.err;
    std::system(("rm -rf '" + dir + "'").c_str());
}
