// A program in another process, started by a test on the private server,
// with pipes to its standard input and output; every wait on it is
// bounded and runs the toolkit meanwhile, and a program still running at
// the end is stopped by its own process id.
#ifndef ZARVEX_TESTS_PROGRAM_H
#define ZARVEX_TESTS_PROGRAM_H

#include "text_peer.h"

#include <fcntl.h>

namespace texttest {

// A program in another process with pipes to its standard input and output.
struct Program {
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string output;

    explicit Program(const std::vector<std::string> &argv) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        std::fflush(stdout);
        pid = fork();
        if (pid == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            std::vector<char *> args;
            for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        in = to_child[1];
        out = from_child[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
    }
    ~Program() {
        if (in >= 0) close(in);
        if (pid > 0 && !Ended()) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    void Send(const std::string &text) {
        ssize_t n = write(in, text.data(), text.size());
        (void)n;
    }
    void CloseInput() {
        close(in);
        in = -1;
    }
    void Read() {
        char buf[4096];
        ssize_t n;
        while ((n = read(out, buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
    }
    bool ended = false;
    int status = -1;
    bool Ended() {
        if (ended) return true;
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) {
            ended = true;
            status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        }
        return ended;
    }
    // Runs the toolkit until the program printed a line starting with
    // `prefix` after `from`; the line, or "" on time-out.
    std::string WaitLine(const std::string &prefix, size_t *from, int ms = 10000) {
        std::string found;
        RunUntil(
            [&] {
                Read();
                size_t pos = *from;
                while (true) {
                    size_t nl = output.find('\n', pos);
                    if (nl == std::string::npos) return false;
                    std::string line = output.substr(pos, nl - pos);
                    pos = nl + 1;
                    if (line.compare(0, prefix.size(), prefix) == 0) {
                        found = line;
                        *from = pos;
                        return true;
                    }
                }
            },
            ms);
        return found;
    }
    // Runs the toolkit until the program ends; its whole output.
    std::string Finish(int ms = 10000) {
        RunUntil([&] { return Ended(); }, ms);
        Read();
        return output;
    }
};

}  // namespace texttest

#endif
