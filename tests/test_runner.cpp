// The runner of outside programs: arguments reach the program byte for
// byte with no shell, configured command lines see data only as
// positional parameters, output files are private, and nothing is left
// behind (no zombie, no inherited descriptor).
#include "runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "test_runner_stubs.h"

namespace {

using zvtest::Stubs;

// Runs the test body with the current directory in the stubs' scratch
// directory, so that an injected "touch INJECTED" would show there.
class InWork {
public:
    explicit InWork(const Stubs &s)
    {
        char buf[4096];
        old_ = getcwd(buf, sizeof buf) ? buf : "/";
        if (chdir(s.work().c_str()) != 0) ADD_FAILURE() << "chdir";
    }
    ~InWork()
    {
        if (chdir(old_.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }

private:
    std::string old_;
};

bool injected(const Stubs &s)
{
    return std::filesystem::exists(s.work() + "/INJECTED");
}

TEST(Runner, HostileArgumentsReachTheProgramAsOneWord)
{
    Stubs stubs;
    stubs.add({"rec"});
    InWork in(stubs);
    for (const auto &value : zvtest::hostile_values()) {
        SCOPED_TRACE(value);
        stubs.clear_calls();
        // Directly, and through a configured command line with its own
        // option word.
        zv::RunResult a = zv::run({"rec", value});
        zv::RunResult b = zv::run(zv::shell_argv(zv::with_arguments("rec --opt"), {value}));
        ASSERT_TRUE(a.ok()) << a.error;
        ASSERT_TRUE(b.ok()) << b.error;
        auto calls = stubs.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].args, std::vector<std::string>{value});
        EXPECT_EQ(calls[1].args, (std::vector<std::string>{"--opt", value}));
    }
    EXPECT_FALSE(injected(stubs));
}

TEST(Runner, ExitStatusAndSignals)
{
    struct Case {
        std::vector<std::string> argv;
        int status;
    } cases[] = {
        {{"true"}, 0},
        {{"false"}, 1},
        {{"sh", "-c", "exit 42"}, 42},
        {{"sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"/bin/sh", "-c", "exit 3"}, 3},
    };
    for (const auto &c : cases) {
        zv::RunResult r = zv::run(c.argv);
        EXPECT_TRUE(r.started) << zv::show_command(c.argv);
        EXPECT_EQ(r.status, c.status) << zv::show_command(c.argv);
    }
}

TEST(Runner, AProgramThatCannotStartIsReported)
{
    Stubs stubs;
    std::string not_exec = stubs.dir() + "/plainfile";
    std::ofstream(not_exec) << "#!/bin/sh\n";
    chmod(not_exec.c_str(), 0644);
    struct Case {
        std::vector<std::string> argv;
        const char *error;
    } cases[] = {
        {{"zv-no-such-program"}, "cannot run zv-no-such-program: No such file or directory"},
        {{"/nonexistent/dir/prog", "x"}, "cannot run /nonexistent/dir/prog: No such file or directory"},
        {{not_exec}, "Permission denied"},
        {{}, "empty"},
        {{""}, "empty"},
    };
    for (const auto &c : cases) {
        for (bool background : {false, true}) {
            zv::RunResult r = background ? zv::run_background(c.argv) : zv::run(c.argv);
            EXPECT_FALSE(r.started);
            EXPECT_FALSE(r.ok());
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
    EXPECT_TRUE(zvtest::zombie_children().empty());
}

TEST(Runner, StreamsAttachAsAsked)
{
    Stubs stubs;
    zv::TempFile out("out"), err("err"), in("in");
    ASSERT_TRUE(out.ok() && err.ok() && in.ok());
    ASSERT_EQ(write(in.fd(), "fed\n", 4), 4);
    lseek(in.fd(), 0, SEEK_SET);

    zv::RunOptions o;
    o.in = in.fd();
    o.out = out.fd();
    o.err = err.fd();
    zv::RunResult r = zv::run({"sh", "-c", "cat; echo to-err >&2"}, o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(out.contents(), "fed\n");
    EXPECT_EQ(err.contents(), "to-err\n");

    // No input given: the program reads an empty stream, not ours.
    zv::TempFile out2("out");
    zv::RunOptions o2;
    o2.out = out2.fd();
    o2.discard_err = true;
    r = zv::run({"sh", "-c", "cat; echo done; echo hidden >&2"}, o2);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(out2.contents(), "done\n");

    // Discarded output wins over a given descriptor.
    zv::TempFile out3("out");
    zv::RunOptions o3;
    o3.out = out3.fd();
    o3.discard_out = true;
    EXPECT_TRUE(zv::run({"echo", "x"}, o3).ok());
    EXPECT_EQ(out3.contents(), "");
}

TEST(Runner, TemporaryFilesArePrivateAndGo)
{
    Stubs stubs;  // TMPDIR is its tmp/ directory
    std::string path;
    {
        zv::TempFile t("zbiffer");
        ASSERT_TRUE(t.ok()) << t.error();
        path = t.path();
        EXPECT_EQ(path.rfind(stubs.tmp() + "/zbiffer", 0), 0u) << path;
        EXPECT_NE(path, stubs.tmp() + "/zbiffer" + std::to_string(getpid()));
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(fcntl(t.fd(), F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        zv::TempFile t("kept");
        t.keep();
        path = t.path();
    }
    EXPECT_TRUE(std::filesystem::exists(path));

    // A $TMPDIR that cannot hold files: /tmp serves instead.
    setenv("TMPDIR", "/nonexistent/zv", 1);
    zv::TempFile fallback("x");
    ASSERT_TRUE(fallback.ok()) << fallback.error();
    EXPECT_EQ(fallback.path().rfind("/tmp/x", 0), 0u) << fallback.path();
}

// The temporary directory of the runner and of the rescue copy: $TMPDIR
// only when it is an absolute path, and /tmp after it.
TEST(Runner, TemporaryDirectoryIsAnAbsoluteTmpdirElseTmp)
{
    Stubs stubs;  // puts TMPDIR back afterwards
    const struct {
        const char *tmpdir;  // nullptr: unset
        const char *dir;
    } cases[] = {
        {nullptr,         "/tmp"},
        {"",              "/tmp"},
        {"relative/dir",  "/tmp"},
        {"./here",        "/tmp"},
        {"/var/tmp",      "/var/tmp"},
        {"/nonexistent",  "/nonexistent"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(zv::temp_dir(), c.dir);
    }
    // Tried in turn: $TMPDIR, then /tmp (once).
    const struct {
        const char *tmpdir;
        std::vector<std::string> dirs;
    } lists[] = {
        {nullptr, {"/tmp"}},
        {"/tmp", {"/tmp"}},
        {"/tmp/", {"/tmp/"}},
        {"relative", {"/tmp"}},
        {"/var/tmp", {"/var/tmp", "/tmp"}},
    };
    for (const auto &c : lists) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(zv::temp_dirs(), c.dirs);
    }
}

TEST(Runner, BackgroundLeavesNoZombieAndNoDescriptor)
{
    Stubs stubs;
    stubs.add({"bg"});
    stubs.waits("bg");
    // Descriptors of ours without close-on-exec, which a careless fork
    // would hand on.
    int open_plain = open("/dev/null", O_RDONLY);
    int keep_pipe[2];
    ASSERT_EQ(pipe(keep_pipe), 0);
    int feed[2];
    ASSERT_EQ(pipe2(feed, O_CLOEXEC), 0);

    zv::RunOptions o;
    o.in = feed[0];
    zv::RunResult r = zv::run_background({"bg", "one arg"}, o);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.status, -1);
    close(feed[0]);
    // The intermediate process is reaped before the call returns.
    EXPECT_TRUE(zvtest::zombie_children().empty());

    ASSERT_TRUE(stubs.wait_calls(1));
    auto c = stubs.calls().at(0);
    EXPECT_EQ(c.args, std::vector<std::string>{"one arg"});
    EXPECT_EQ(c.fds, "0,1,2");
    EXPECT_NE(c.ppid, getpid());
    // While it runs, its descriptors seen from outside are the three.
    std::vector<std::string> fds;
    for (const auto &e : std::filesystem::directory_iterator("/proc/" + std::to_string(c.pid) + "/fd"))
        fds.push_back(e.path().filename());
    std::sort(fds.begin(), fds.end());
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));

    close(feed[1]);  // it ends; whoever reaps it, it is not us
    auto running = [&c] {
        std::ifstream st("/proc/" + std::to_string(c.pid) + "/stat");
        std::string line;
        std::getline(st, line);
        size_t close = line.rfind(')');
        return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
    };
    EXPECT_TRUE(zvtest::SleepUntil([&] { return !running(); }));
    EXPECT_TRUE(zvtest::zombie_children().empty());
    close(open_plain);
    close(keep_pipe[0]);
    close(keep_pipe[1]);
}

TEST(Runner, ForegroundProgramSeesOnlyItsStreams)
{
    Stubs stubs;
    stubs.add({"fg"});
    int open_plain = open("/dev/null", O_RDONLY);
    ASSERT_TRUE(zv::run({"fg"}).ok());
    auto calls = stubs.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].fds, "0,1,2");
    EXPECT_EQ(calls[0].ppid, getpid());
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_TRUE(zvtest::zombie_children().empty());
    close(open_plain);
}

// Asks whether the run `pid` has finished, until it has (bounded against a
// hang); its status in *status.
bool AwaitFinished(pid_t pid, int *status)
{
    return zvtest::SleepUntil([&] { return zv::finished(pid, status); });
}

// Each way of running a program, for tests that must hold for all three.
enum class How { wait, background, async };
const How kAllWays[] = {How::wait, How::background, How::async};

// Runs `argv` the given way; an async run is waited for (bounded) and its
// status put in the result.
zv::RunResult RunThe(How how, const std::vector<std::string> &argv, const zv::RunOptions &o = {})
{
    if (how == How::wait) return zv::run(argv, o);
    if (how == How::background) return zv::run_background(argv, o);
    zv::RunResult r = zv::run_async(argv, o);
    if (!r.started) return r;
    EXPECT_GT(r.pid, 0);
    EXPECT_EQ(r.status, -1);
    int status = -1;
    EXPECT_TRUE(AwaitFinished(r.pid, &status));
    r.status = status;
    return r;
}

// With every descriptor in use, the child cannot move its streams into
// place: it would keep ours (our standard output instead of the capture
// file).  The run fails and says why, and nothing runs.
TEST(Runner, StreamsThatCannotBeAttachedFailTheRun)
{
    Stubs stubs;
    stubs.add({"leak"});
    for (How how : kAllWays) {
        stubs.clear_calls();
        zv::TempFile out("out");
        ASSERT_TRUE(out.ok());
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
        struct rlimit low = old;
        low.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<int> filler;
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
        // Room for the runner's own /dev/null and report pipe, no more.
        for (int i = 0; i < 3; ++i) {
            close(filler.front());
            filler.erase(filler.begin());
        }
        zv::RunOptions o;
        o.out = out.fd();
        const zv::RunResult r = RunThe(how, {"leak"}, o);
        for (int fd : filler) close(fd);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);

        EXPECT_FALSE(r.started) << static_cast<int>(how);
        EXPECT_NE(r.error.find("cannot run leak: cannot attach its standard streams: "), std::string::npos) << r.error;
        EXPECT_TRUE(stubs.calls().empty()) << static_cast<int>(how);
        EXPECT_EQ(out.contents(), "");
    }
    EXPECT_TRUE(zvtest::zombie_children().empty());
}

// Dispositions of the signals a parent of ours may have left ignored.
class IgnoredByOurParent {
public:
    explicit IgnoredByOurParent(int extra_flags = 0)
    {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction ign {};
            ign.sa_handler = SIG_IGN;
            ign.sa_flags = kSignals[i] == SIGCHLD ? extra_flags : 0;
            sigemptyset(&ign.sa_mask);
            sigaction(kSignals[i], &ign, &saved_[i]);
        }
    }
    ~IgnoredByOurParent()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    }
    static constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD};

private:
    struct sigaction saved_[std::size(kSignals)];
};

// The ignored signals of a process, from its status in /proc.
unsigned long long IgnoredIn(const std::string &status)
{
    const size_t at = status.find("SigIgn:");
    return at == std::string::npos ? ~0ull : std::strtoull(status.c_str() + at + 7, nullptr, 16);
}

TEST(Runner, SignalsIgnoredByOurParentAreDefaultsInTheProgram)
{
    for (How how : {How::wait, How::async}) {
        IgnoredByOurParent ignored;
        zv::TempFile out("status");
        zv::RunOptions o;
        o.out = out.fd();
        ASSERT_TRUE(RunThe(how, {"cat", "/proc/self/status"}, o).ok());
        const unsigned long long mask = IgnoredIn(out.contents());
        for (int sig : IgnoredByOurParent::kSignals)
            EXPECT_FALSE(mask & (1ull << (sig - 1))) << "signal " << sig << " ignored in the program";
    }
}

// With SIGCHLD ignored the kernel would reap the program itself and its
// status would be lost: a success would read as a failure.
TEST(Runner, StatusWhateverSigchldDisposition)
{
    for (int flags : {0, SA_NOCLDWAIT}) {
        for (How how : {How::wait, How::async}) {
            IgnoredByOurParent ignored(flags);
            EXPECT_EQ(RunThe(how, {"true"}).status, 0) << flags << " " << static_cast<int>(how);
            EXPECT_EQ(RunThe(how, {"false"}).status, 1) << flags << " " << static_cast<int>(how);
            EXPECT_EQ(RunThe(how, {"sh", "-c", "exit 42"}).status, 42) << flags << " " << static_cast<int>(how);
            // A background run still learns whether it started.
            EXPECT_TRUE(zv::run_background({"true"}).started);
            EXPECT_FALSE(zv::run_background({"zv-no-such-program"}).started);
        }
    }
    EXPECT_TRUE(zvtest::zombie_children().empty());
}

// A program run without waiting: it is ours until it ends, asked about
// without blocking, and reaped by the question that sees its end.
TEST(Runner, AsyncRunIsAskedAboutUntilItEnds)
{
    Stubs stubs;
    stubs.add({"job"});
    stubs.waits("job");
    stubs.status("job", 5);
    int feed[2];
    ASSERT_EQ(pipe2(feed, O_CLOEXEC), 0);
    zv::RunOptions o;
    o.in = feed[0];
    zv::RunResult r = zv::run_async({"job", "one arg"}, o);
    close(feed[0]);
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_GT(r.pid, 0);
    ASSERT_TRUE(stubs.wait_calls(1));
    const auto c = stubs.calls().at(0);
    EXPECT_EQ(c.args, std::vector<std::string>{"one arg"});
    EXPECT_EQ(c.ppid, getpid());
    EXPECT_EQ(c.fds, "0,1,2");
    int status = -2;
    // It reads its input to the end: it cannot end while we hold the pipe.
    EXPECT_FALSE(zv::finished(r.pid, &status));
    EXPECT_EQ(status, -2);
    close(feed[1]);
    ASSERT_TRUE(AwaitFinished(r.pid, &status));
    EXPECT_EQ(status, 5);
    EXPECT_TRUE(zvtest::zombie_children().empty());

    // One that cannot start is known at once, with no process to ask about.
    zv::RunResult bad = zv::run_async({"zv-no-such-program"});
    EXPECT_FALSE(bad.started);
    EXPECT_EQ(bad.pid, 0);
    EXPECT_NE(bad.error.find("No such file or directory"), std::string::npos) << bad.error;
    EXPECT_TRUE(zvtest::zombie_children().empty());
}

TEST(Runner, QuotingForShownCommands)
{
    struct Case {
        std::string in, quoted;
    } cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"it's", "'it'\\''s'"},
        {"''", "''\\'''\\'''"},
        {"\xe4\xc7 $x", "'\xe4\xc7 $x'"},
    };
    for (const auto &c : cases) EXPECT_EQ(zv::shell_quote(c.in), c.quoted);
    // Every quoted word reads back through the shell as itself.
    Stubs stubs;
    stubs.add({"rec"});
    for (const auto &v : zvtest::hostile_values()) {
        stubs.clear_calls();
        ASSERT_TRUE(zv::run({"sh", "-c", "rec " + zv::shell_quote(v)}).ok());
        auto calls = stubs.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, std::vector<std::string>{v});
    }
    EXPECT_EQ(zv::show_command({"lpr", "-P", "my file", "it's"}), "lpr -P 'my file' 'it'\\''s'");
    EXPECT_EQ(zv::with_arguments("lpr -P x"), "lpr -P x \"$@\"");
}

}  // namespace
