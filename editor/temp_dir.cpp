/*
 * Both functions work from TMPDIR as it stands at each call.
 */
#include "temp_dir.h"

#include <cstdlib>

namespace zv {

std::string temp_dir()
{
    const char *t = std::getenv("TMPDIR");
    if (t && t[0] == '/') return t;
    return "/tmp";
}

std::vector<std::string> temp_dirs()
{
    std::vector<std::string> dirs{temp_dir()};
    // Compared without trailing slashes, so /tmp/ does not add /tmp again.
    std::string first = dirs[0];
    while (first.size() > 1 && first.back() == '/') first.pop_back();
    if (first != "/tmp") dirs.push_back("/tmp");
    return dirs;
}

}  // namespace zv
