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

// In the child: attach the streams and exec.  Never returns; on failure
// the errno goes down `report` and the child ends with 127.
[[noreturn]] void exec_child(char *const *argv, const int streams[3], int report)
{
    // Each stream first to a high descriptor, so that a source that is
    // itself 0, 1 or 2 is not overwritten before it is used.
    int high[3];
    for (int i = 0; i < 3; ++i) high[i] = streams[i] < 0 ? -1 : fcntl(streams[i], F_DUPFD_CLOEXEC, 10);
    for (int i = 0; i < 3; ++i)
        if (high[i] >= 0) dup2(high[i], i);  // dup2 clears close-on-exec on the copy

    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    close_others_at_exec();

    execvp(argv[0], argv);
    int e = errno;
    ssize_t n;
    do n = write(report, &e, sizeof e);
    while (n < 0 && errno == EINTR);
    _exit(127);
}

// Reads the child's exec report: 0 when the exec happened, else its errno.
int read_report(int fd)
{
    int e = 0;
    size_t got = 0;
    while (got < sizeof e) {
        ssize_t n = read(fd, reinterpret_cast<char *>(&e) + got, sizeof e - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got == sizeof e ? e : 0;
}

int wait_for(pid_t pid)
{
    int st = 0;
    for (;;) {
        pid_t r = waitpid(pid, &st, 0);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
    }
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

RunResult start(const std::vector<std::string> &argv, const RunOptions &options, bool background)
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
    int e = read_report(pipe_fds[0]);
    close(pipe_fds[0]);

    if (background && intermediate == 126) {
        result.error = "cannot run " + name + ": cannot fork";
        return result;
    }
    if (e != 0) {
        if (!background) wait_for(pid);
        result.error = "cannot run " + name + ": " + std::strerror(e);
        return result;
    }
    result.started = true;
    result.status = background ? -1 : wait_for(pid);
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
    return start(argv, options, false);
}

RunResult run_background(const std::vector<std::string> &argv, const RunOptions &options)
{
    return start(argv, options, true);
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

std::string temp_dir()
{
    const char *t = std::getenv("TMPDIR");
    if (t && t[0] == '/') return t;
    return "/tmp";
}

TempFile::TempFile(const std::string &prefix)
{
    std::string name = temp_dir() + "/" + prefix + "XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    // mkostemp creates with O_EXCL and mode 0600: an existing name (a
    // planted symbolic link included) is never opened.
    fd_ = mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = "cannot make a temporary file in " + temp_dir() + ": " + std::strerror(errno);
        return;
    }
    path_ = buf.data();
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
