// Stand-ins for outside programs: a private directory first on PATH in
// which each stand-in is a link to the probe program (test_runner_probe),
// and the records of every call the probes received.
#ifndef ZARVEX_TESTS_TEST_RUNNER_STUBS_H
#define ZARVEX_TESTS_TEST_RUNNER_STUBS_H

#include <unistd.h>

#include "hang.h"
#include "zombies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZV_PROBE_PATH
#error "ZV_PROBE_PATH names the probe program"
#endif

namespace zvtest {

struct ProbeCall {
    std::string name;
    int pid = 0;
    int ppid = 0;
    std::string fds;        // the descriptors it had open, "0,1,2"
    std::string voxoffset;  // "-" when unset
    std::vector<std::string> args;
};

class Stubs {
public:
    // A fresh directory first on PATH; also the tests' scratch directory
    // ("work/" below it) and the temporary directory (TMPDIR).
    Stubs()
    {
        char tmpl[] = "/tmp/zvstubsXXXXXX";
        dir_ = mkdtemp(tmpl);
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(tmp());
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        had_tmpdir_ = std::getenv("TMPDIR") != nullptr;
        setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
        setenv("ZV_PROBE_DIR", dir_.c_str(), 1);
        setenv("TMPDIR", tmp().c_str(), 1);
    }
    ~Stubs()
    {
        setenv("PATH", old_path_.c_str(), 1);
        if (had_tmpdir_)
            setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        unsetenv("ZV_PROBE_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Stubs(const Stubs &) = delete;
    Stubs &operator=(const Stubs &) = delete;

    const std::string &dir() const { return dir_; }
    std::string work() const { return dir_ + "/work"; }
    std::string tmp() const { return dir_ + "/tmp"; }

    // Stand-ins for each name; each records its calls and exits 0.
    void add(std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            std::string link = dir_ + "/" + n;
            unlink(link.c_str());
            if (symlink(ZV_PROBE_PATH, link.c_str()) != 0) std::perror(link.c_str());
        }
    }
    // What `name` prints, its exit status, and whether it waits for the
    // end of its standard input.
    void output(const char *name, const std::string &text) { put(std::string(name) + ".out", text); }
    void status(const char *name, int code) { put(std::string(name) + ".status", std::to_string(code)); }
    void waits(const char *name) { put(std::string(name) + ".wait", ""); }

    std::vector<ProbeCall> calls() const
    {
        std::vector<ProbeCall> v;
        std::ifstream in(dir_ + "/calls", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string all = ss.str();
        std::vector<std::string> f;
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\0', at);
            if (end == std::string::npos) break;
            f.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        for (size_t i = 0; i + 6 <= f.size();) {
            ProbeCall c;
            c.name = f[i];
            c.pid = std::atoi(f[i + 1].c_str());
            c.ppid = std::atoi(f[i + 2].c_str());
            c.fds = f[i + 3];
            c.voxoffset = f[i + 4];
            size_t n = std::strtoul(f[i + 5].c_str(), nullptr, 10);
            i += 6;
            for (size_t k = 0; k < n && i < f.size(); ++k) c.args.push_back(f[i++]);
            v.push_back(c);
        }
        return v;
    }
    // Forgets the calls recorded so far.
    void clear_calls() const { unlink((dir_ + "/calls").c_str()); }

    // Waits until `count` calls are recorded (bounded against a hang); for
    // background runs.
    bool wait_calls(size_t count) const
    {
        return zvtest::SleepUntil([&] { return calls().size() >= count; });
    }

private:
    void put(const std::string &file, const std::string &text)
    {
        std::ofstream(dir_ + "/" + file, std::ios::binary) << text;
    }

    std::string dir_;
    std::string old_path_;
    std::string old_tmpdir_;
    bool had_tmpdir_ = false;
};

// The hostile file names and values every stand-in must get as one
// argument, byte for byte.
inline const std::vector<std::string> &hostile_values()
{
    static const std::vector<std::string> v = {
        "plain",         "two words",        "it's",       "\"double\"",   "$(touch INJECTED)", "`touch INJECTED`",
        "a; touch INJECTED", "a && touch INJECTED", "line\nbreak", "-rf",          "--help",            "*",
        "$HOME",         "a|touch INJECTED", "'; touch INJECTED; '", "tab\there", "back\\slash",
    };
    return v;
}

}  // namespace zvtest

#endif
