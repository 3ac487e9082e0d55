// Runs a piece of a test in a child process with a chosen environment.
// The Arabic context is initialised once per process from the environment,
// so every case that depends on AR_ variables runs in a fresh child; its
// standard output and error are captured for the parent to check.
#ifndef ZARVEX_TESTS_CHILD_H
#define ZARVEX_TESTS_CHILD_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"

extern char **environ;

namespace zvtest {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

using EnvList = std::vector<std::pair<std::string, const char *>>;  // nullptr value: unset

// Clears every AR_ variable, applies `env`, runs `body` and exits with
// its result.  `body` must not use gtest assertions: it prints or returns.
inline ChildResult InChild(const EnvList &env, const std::function<int()> &body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    ChildResult r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        std::vector<std::string> ar;
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "AR_", 3) == 0) ar.emplace_back(*e, std::strcspn(*e, "="));
        for (const auto &name : ar) unsetenv(name.c_str());
        for (const auto &[name, value] : env) {
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
        int code = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = ReadWhole(out);
    r.err = ReadWhole(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

}  // namespace zvtest

#endif
