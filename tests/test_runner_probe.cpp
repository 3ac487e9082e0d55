// A stand-in for any outside program.  Linked under the name of the
// program it replaces (a symbolic link in a directory first on PATH), it
// appends one record of how it was called to $ZV_PROBE_DIR/calls:
//     name NUL pid NUL ppid NUL fds NUL VOXOFFSET NUL argc NUL args... NUL
// (fds: its open descriptors, comma-separated; VOXOFFSET "-" when unset),
// in one write.  Then, when the files exist in the same directory:
//     NAME.out     is copied to standard output;
//     NAME.wait    makes it read standard input to its end first;
//     NAME.status  holds its exit status.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string &path, bool *found)
{
    std::string s;
    *found = false;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return s;
    *found = true;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}

std::string open_fds()
{
    std::vector<int> fds;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return "?";
    int own = dirfd(d);
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        int fd = std::atoi(e->d_name);
        if (fd != own) fds.push_back(fd);
    }
    closedir(d);
    std::sort(fds.begin(), fds.end());
    std::string s;
    for (int fd : fds) s += (s.empty() ? "" : ",") + std::to_string(fd);
    return s;
}

void write_all(int fd, const std::string &s)
{
    size_t at = 0;
    while (at < s.size()) {
        ssize_t n = write(fd, s.data() + at, s.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const char *dir = std::getenv("ZV_PROBE_DIR");
    if (!dir) return 120;
    std::string name = argv[0];
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);

    std::string fds = open_fds();
    const char *vox = std::getenv("VOXOFFSET");
    std::string rec;
    auto field = [&rec](const std::string &f) {
        rec += f;
        rec += '\0';
    };
    field(name);
    field(std::to_string(getpid()));
    field(std::to_string(getppid()));
    field(fds);
    field(vox ? vox : "-");
    field(std::to_string(argc - 1));
    for (int i = 1; i < argc; ++i) field(argv[i]);

    std::string base = std::string(dir) + "/";
    int log = open((base + "calls").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log < 0) return 121;
    write_all(log, rec);
    close(log);

    bool found = false;
    std::string out = read_file(base + name + ".out", &found);
    if (found) write_all(1, out);
    read_file(base + name + ".wait", &found);
    if (found) {
        char buf[256];
        while (read(0, buf, sizeof buf) > 0) {
        }
    }
    std::string status = read_file(base + name + ".status", &found);
    return found ? std::atoi(status.c_str()) : 0;
}
