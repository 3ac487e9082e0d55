// Starts a private Xvfb on a display it picks itself, for the tests and the
// benchmarks.  Xvfb writes its display number, and then the newline after
// it, in two writes once it accepts clients, and dies when the second write
// finds the pipe closed: the number counts only with its newline.  A loaded
// machine may take long to start a server, so the wait lasts as long as the
// test may (kTestSeconds), and a server that fails says why.
#ifndef ZARVEX_TESTS_XVFB_LAUNCH_H
#define ZARVEX_TESTS_XVFB_LAUNCH_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {

// The time limit ctest gives a test (its TIMEOUT property), in seconds:
// a wait that only a hang could outlast may take all of it.
#ifdef ZV_TEST_TIMEOUT
constexpr int kTestSeconds = ZV_TEST_TIMEOUT;
#else
constexpr int kTestSeconds = 600;
#endif

// How a child ended, from its wait status.
inline std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char *name = strsignal(WTERMSIG(status));
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (") + name + ")" : "");
    }
    return "ended with wait status " + std::to_string(status);
}

// `args` follow Xvfb's own (-displayfd, -nolisten tcp); its standard output
// and error go to `output` (a private file when -1).  The server goes with
// the calling process, however that ends.  Its process id with `*display`
// set, or -1 with `*why` (when given) saying how the server ended and what
// it printed (a server that gave no number in `seconds` is stopped).
inline pid_t LaunchXvfb(const std::vector<std::string> &args, int output, int seconds, std::string *display,
                        std::string *why = nullptr) {
    int own = -1;
    if (output < 0) {
        char name[] = "/tmp/zvtest-xvfb-XXXXXX";
        own = mkostemp(name, O_CLOEXEC);
        if (own >= 0) unlink(name);
        output = own;
    }
    auto fail = [&](const std::string &how) {
        if (why) {
            *why = "Xvfb " + how;
            if (output >= 0) {
                std::string said;
                char buf[512];
                ssize_t n;
                for (off_t at = 0; (n = pread(output, buf, sizeof buf, at)) > 0; at += n) said.append(buf, static_cast<size_t>(n));
                *why += said.empty() ? "; it printed nothing" : "; it printed:\n" + said;
            }
        }
        if (own >= 0) close(own);
        return pid_t(-1);
    };
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("could not be given a pipe: ") + strerror(errno));
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char *> argv = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp"};
    for (const std::string &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        fcntl(fds[1], F_SETFD, 0);
        const int devnull = open("/dev/null", O_RDWR);
        const int out = output >= 0 ? output : devnull;
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp("Xvfb", const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return fail(std::string("could not be forked: ") + strerror(errno));
    }
    std::string number;
    bool complete = false, closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!complete && !closed && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1)
            closed = true;  // the server closed it: it ended, or is ending
        else if (c == '\n')
            complete = true;
        else
            number += c;
    }
    close(fds[0]);
    if (complete && !number.empty()) {
        if (own >= 0) close(own);  // the server keeps writing to it
        *display = ":" + number;
        return pid;
    }
    // A server that closed the pipe ends by itself; one that is still
    // silent is stopped.
    int status = 0;
    pid_t r = 0;
    for (int i = 0; closed && i < 500 && (r = waitpid(pid, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool ended = r == pid;
    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    std::string how;
    if (ended)
        how = DescribeStatus(status) + (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? " (not run)" : "") +
              " before giving a display number" + (number.empty() ? "" : " (it wrote \"" + number + "\")");
    else if (closed)
        how = "closed the display pipe without a number and was stopped";
    else
        how = "gave no display number in " + std::to_string(seconds) + " s and was stopped";
    return fail(how);
}

}  // namespace zvtest

#endif
