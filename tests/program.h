// A program in another process, started by a test on the private server,
// with pipes to its standard input and output; every wait on it is
// bounded and runs the toolkit meanwhile, and a program still running at
// the end is stopped by its own process id.
#ifndef ZARVEX_TESTS_PROGRAM_H
#define ZARVEX_TESTS_PROGRAM_H

#include "hang.h"
#include "text_peer.h"

#include <fcntl.h>

#include <cstdio>
#include <string>
#include <utility>

namespace texttest {

// The bytes a peer's report gives in hex, two digits each ("-" for none).
inline std::string FromHex(const std::string &hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned int byte = 0;
        if (std::sscanf(hex.c_str() + i, "%2x", &byte) != 1) break;
        out += static_cast<char>(byte);
    }
    return out;
}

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
    // `prefix` after `from`; the line, or "" on time-out (by default only
    // a hang: a program on a loaded machine may be slow to answer).
    std::string WaitLine(const std::string &prefix, size_t *from, int ms = zvtest::kHangMs) {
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
    std::string Finish(int ms = zvtest::kHangMs) {
        RunUntil([&] { return Ended(); }, ms);
        Read();
        return output;
    }
};

// A peer built only on the installed toolkit (tests/peers), in a shell at
// root x `x`, with drags between processes on (both protocol styles
// dynamic); its commands and reports are described in its source.  With
// `locale`, it runs in that locale (LC_ALL and LANG).
struct ToolkitPeer {
    Program program;
    size_t seen = 0;
    ToolkitPeer(const char *path, int x, const std::string &text, bool refuse_delete, const char *locale = nullptr)
        : program(Args(path, x, text, refuse_delete, locale)) {}
    static std::vector<std::string> Args(const char *path, int x, const std::string &text, bool refuse,
                                         const char *locale) {
        std::vector<std::string> a;
        if (locale) a = {"env", std::string("LC_ALL=") + locale, std::string("LANG=") + locale};
        for (const std::string &arg : {std::string(path), std::to_string(x), std::string("0"), text}) a.push_back(arg);
        if (refuse) a.push_back("refuse-delete");
        for (const char *r : {"*dragInitiatorProtocolStyle: drag_dynamic",
                              "*dragReceiverProtocolStyle: drag_dynamic"}) {
            a.push_back("-xrm");
            a.push_back(r);
        }
        return a;
    }
    bool Ready() { return program.WaitLine("ready", &seen) == "ready"; }
    std::string Value() {
        program.Send("value\n");
        std::string line = program.WaitLine("value ", &seen);
        return line.empty() ? "<no answer>" : line.substr(6);
    }
    // The peer's text as bytes, whatever they are ("<no answer>" without one).
    std::string Bytes() {
        program.Send("hex\n");
        std::string line = program.WaitLine("hex ", &seen);
        if (line.empty()) return "<no answer>";
        std::string bytes;
        for (size_t i = 4; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        return bytes;
    }
    // Waits for the peer's text to be `bytes`: it reports every change.
    bool WaitBytes(const std::string &bytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Bytes() == bytes) return true;
            program.WaitLine("value ", &seen, 500);
        }
        return Bytes() == bytes;
    }
    // Waits for the peer to report `value` (it reports every change).
    bool WaitValue(const std::string &value) {
        size_t from = seen;
        std::string wanted = "value " + value;
        // Quiet for a while and already holding it: no report was due.
        // Otherwise a report is still on its way, however late.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(zvtest::kHangMs);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string line = program.WaitLine("value ", &from, 1500);
            if (line == wanted) {
                seen = from;
                return true;
            }
            if (line.empty() && Value() == value) return true;
        }
        return false;
    }
    // The root point just inside position p ({-1, -1} without an answer).
    std::pair<int, int> RootXY(long p) {
        program.Send("xy " + std::to_string(p) + "\n");
        std::string line = program.WaitLine("xy ", &seen);
        int x = -1, y = -1;
        std::sscanf(line.c_str(), "xy %d %d", &x, &y);
        return {x + 1, y - 2};
    }
    std::string Targets(const char *selection) {
        program.Send(std::string("targets ") + selection + "\n");
        return program.WaitLine("targets", &seen);
    }
    // Makes [left, right) the peer's primary selection, and waits for it.
    void Select(long left, long right) {
        program.Send("select " + std::to_string(left) + " " + std::to_string(right) + "\n");
        Value();  // answered once the selection is made
    }
    void Command(const std::string &line) { program.Send(line + "\n"); }
    // SEL's compound text as the peer's Xlib decodes it ("none" when not).
    std::string Compound(const char *selection) {
        program.Send(std::string("ct ") + selection + "\n");
        std::string line = program.WaitLine("ct ", &seen);
        return line.empty() ? "<no answer>" : line.substr(3);
    }
    // For the drag driver's receiver step: marks where the reports stand;
    // then whether a drag motion message has reached the peer since.
    void MarkDrag() {
        program.Read();
        drag_mark_ = program.output.size();
    }
    bool SawDragMotion() {
        program.Read();
        return program.output.find("dnd 2\n", drag_mark_) != std::string::npos;
    }

  private:
    size_t drag_mark_ = 0;
};

}  // namespace texttest

#endif
