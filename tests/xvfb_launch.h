// Starts a private Xvfb on a display it picks itself, for the tests and the
// benchmarks.  Xvfb writes its display number, and then the newline after
// it, in two writes once it accepts clients, and dies when the second write
// finds the pipe closed: the number counts only with its newline, and the
// wait for it is bounded.
#ifndef ZARVEX_TESTS_XVFB_LAUNCH_H
#define ZARVEX_TESTS_XVFB_LAUNCH_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace zvtest {

// `args` follow Xvfb's own (-displayfd, -nolisten tcp); its standard output
// and error go to `output` (/dev/null when -1).  The server goes with the
// calling process, however that ends.  Its process id with `*display` set,
// or -1 (a server that started but gave no number is stopped).
inline pid_t LaunchXvfb(const std::vector<std::string> &args, int output, int seconds, std::string *display) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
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
        return -1;
    }
    std::string number;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!complete && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;  // closed: the server ended
        if (c == '\n')
            complete = true;
        else
            number += c;
    }
    close(fds[0]);
    if (!complete || number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    *display = ":" + number;
    return pid;
}

}  // namespace zvtest

#endif
