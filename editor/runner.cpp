// Starting other programs: fork + execvp from an argument vector, standard
// streams attached by dup2, every other descriptor closed at the exec, and
// a close-on-exec pipe that tells the caller whether the exec happened.
#include "runner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zv {

namespace {

// Marks every descriptor from 3 up close-on-exec, so the program gets
// only its three standard streams.
void close_others_at_exec()
{
#ifdef SYS_close_range
    // CLOSE_RANGE_CLOEXEC (4): mark, do not close, so the error pipe
    // still works until the exec.
    if (syscall(SYS_close_range, 3u, ~0u, 4u) == 0) return;
#endif
    struct rlimit rl;
    long top = 1024;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        top = static_cast<long>(rl.rlim_cur);
    if (top > 65536) top = 65536;
    for (int fd = 3; fd < top; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// What the child tells its parent down the report pipe when it cannot go
// on: the step that failed and its errno.  Nothing comes when the exec
// happened.
enum ChildStep : int { step_exec = 1, step_streams = 2 };
struct Report {
    int step = 0;
    int error = 0;
};

[[noreturn]] void child_fails(int report, int step, int error)
{
    const Report r{step, error};
    ssize_t n;
    do n = write(report, &r, sizeof r);
    while (n < 0 && errno == EINTR);
    _exit(127);
}

// Signals the editor's own parent may have left ignored (a shell starting
// it in the background, nohup's caller, a desktop launcher): an ignored
// disposition survives the exec, so the program would run deaf to an
// interrupt, never see a broken pipe, or lose its own children's status.
const int kSignalsToDefault[] = {SIGINT, SIGQUIT, SIGPIPE, SIGCHLD};

// In the child: attach the streams and exec.  Never returns; on failure
// the step and errno go down `report` and the child ends with 127.
[[noreturn]] void exec_child(char *const *argv, const int streams[3], int report)
{
    // Each stream first to a high descriptor, so that a source that is
    // itself 0, 1 or 2 is not overwritten before it is used.  With the
    // descriptors used up, the program would keep the editor's own
    // streams instead of the ones asked for: it is not run at all.
    int high[3];
    for (int i = 0; i < 3; ++i) {
        high[i] = -1;
        if (streams[i] < 0) continue;
        high[i] = fcntl(streams[i], F_DUPFD_CLOEXEC, 10);
        if (high[i] < 0) child_fails(report, step_streams, errno);
    }
    for (int i = 0; i < 3; ++i)  // dup2 clears close-on-exec on the copy
        if (high[i] >= 0 && dup2(high[i], i) < 0) child_fails(report, step_streams, errno);

    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : kSignalsToDefault) signal(sig, SIG_DFL);
    close_others_at_exec();

    execvp(argv[0], argv);
    child_fails(report, step_exec, errno);
}

// Reads the child's report: nothing (step 0) when the exec happened.
Report read_report(int fd)
{
    Report r;
    size_t got = 0;
    while (got < sizeof r) {
        ssize_t n = read(fd, reinterpret_cast<char *>(&r) + got, sizeof r - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got == sizeof r ? r : Report{};
}

// A child's end as a status: its exit status, or 128 + the signal.
int decode_status(int st)
{
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

// With SIGCHLD ignored (as an ignored disposition is inherited from
// whoever started the editor), the kernel reaps every child at once and
// no status is ever seen: the run of a program that succeeded would read
// as failed.  The runner waits for each of its children, so nothing is
// left behind by taking the default back.
void keep_children_status()
{
    struct sigaction sa;
    if (sigaction(SIGCHLD, nullptr, &sa) != 0) return;
    if (sa.sa_handler != SIG_IGN && !(sa.sa_flags & SA_NOCLDWAIT)) return;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGCHLD, &dfl, nullptr);
}

int wait_for(pid_t pid)
{
    int st = 0;
    for (;;) {
        pid_t r = waitpid(pid, &st, 0);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
    }
    return decode_status(st);
}

enum class Mode { wait, background, async };

RunResult start(const std::vector<std::string> &argv, const RunOptions &options, Mode mode)
{
    RunResult result;
    if (argv.empty() || argv[0].empty()) {
        result.error = "cannot run an empty command";
        return result;
    }
    const std::string name = argv[0];

    // Everything the child needs is made before the fork.
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    keep_children_status();
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) {
        result.error = "cannot run " + name + ": /dev/null: " + std::strerror(errno);
        return result;
    }
    int streams[3];
    streams[0] = options.in >= 0 ? options.in : null_fd;
    streams[1] = options.discard_out ? null_fd : options.out;
    streams[2] = options.discard_err ? null_fd : options.err;

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        result.error = "cannot run " + name + ": " + std::strerror(errno);
        close(null_fd);
        return result;
    }

    const bool background = mode == Mode::background;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        if (background) {
            // A new session, and a second fork: the program's parent is
            // gone at once, so nobody of ours has to wait for it.
            setsid();
            pid_t grandchild = fork();
            if (grandchild != 0) _exit(grandchild < 0 ? 126 : 0);
        }
        exec_child(args.data(), streams, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    close(null_fd);
    if (pid < 0) {
        result.error = "cannot run " + name + ": " + std::strerror(errno);
        close(pipe_fds[0]);
        return result;
    }

    int intermediate = 0;
    if (background) intermediate = wait_for(pid);
    const Report report = read_report(pipe_fds[0]);
    close(pipe_fds[0]);

    if (background && intermediate == 126) {
        result.error = "cannot run " + name + ": cannot fork";
        return result;
    }
    if (report.step != 0) {
        if (!background) wait_for(pid);
        result.error = "cannot run " + name + ": ";
        if (report.step == step_streams) result.error += "cannot attach its standard streams: ";
        result.error += std::strerror(report.error);
        return result;
    }
    result.started = true;
    if (mode == Mode::wait) result.status = wait_for(pid);
    if (mode == Mode::async) result.pid = pid;
    return result;
}

bool plain_word(const std::string &s)
{
    if (s.empty()) return false;
    for (unsigned char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::strchr("_-./:=+,@%", c) != nullptr;
        if (!ok) return false;
    }
    return true;
}

}  // namespace

RunResult run(const std::vector<std::string> &argv, const RunOptions &options)
{
    return start(argv, options, Mode::wait);
}

RunResult run_background(const std::vector<std::string> &argv, const RunOptions &options)
{
    return start(argv, options, Mode::background);
}

RunResult run_async(const std::vector<std::string> &argv, const RunOptions &options)
{
    return start(argv, options, Mode::async);
}

bool finished(pid_t pid, int *status)
{
    int st = 0;
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return false;
    // Not ours (any more): nothing is left to wait for, and no status.
    *status = r == pid ? decode_status(st) : -1;
    return true;
}

std::vector<std::string> shell_argv(const std::string &script, const std::vector<std::string> &args)
{
    std::vector<std::string> v{"sh", "-c", script, "sh"};
    v.insert(v.end(), args.begin(), args.end());
    return v;
}

std::string with_arguments(const std::string &line)
{
    return line + " \"$@\"";
}

std::string shell_quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    q += '\'';
    return q;
}

std::string show_command(const std::vector<std::string> &argv)
{
    std::string line;
    for (const auto &a : argv) {
        if (!line.empty()) line += ' ';
        line += plain_word(a) ? a : shell_quote(a);
    }
    return line;
}

TempFile::TempFile(const std::string &prefix)
{
    std::string tried;
    for (const std::string &dir : temp_dirs()) {
        std::string name = dir + "/" + prefix + "XXXXXX";
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        // mkostemp creates with O_EXCL and mode 0600: an existing name (a
        // planted symbolic link included) is never opened.
        fd_ = mkostemp(buf.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            path_ = buf.data();
            return;
        }
        tried += (tried.empty() ? "" : ", ") + dir + ": " + std::strerror(errno);
    }
    error_ = "cannot make a temporary file in " + tried;
}

TempFile::~TempFile()
{
    close();
    if (!keep_ && !path_.empty()) unlink(path_.c_str());
}

void TempFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string TempFile::contents() const
{
    std::string s;
    if (fd_ < 0) return s;
    char buf[8192];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        s.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return s;
}

}  // namespace zv
