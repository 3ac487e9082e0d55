// The children of a process that have ended but not been reaped, read
// from /proc.
#ifndef ZARVEX_TESTS_ZOMBIES_H
#define ZARVEX_TESTS_ZOMBIES_H

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zvtest {

// Matches state and parent pid from each process's stat line and reaps nothing; an unopenable
// /proc also gives an empty list.
inline std::vector<int> zombie_children(pid_t parent = getpid())
{
    std::vector<int> z;
    DIR *d = opendir("/proc");
    if (!d) return z;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream st(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        std::getline(st, line);
        // The command name may itself hold spaces or ')', so parsing starts after the last one:
        // "12 (a) b) Z 7" gives Z and 7.
        size_t close = line.rfind(')');
        // A process gone since readdir leaves the line empty and is skipped.
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state == 'Z')
            z.push_back(std::atoi(e->d_name));
    }
    closedir(d);
    return z;
}

}  // namespace zvtest

#endif
