#include "temp_dir.h"

#include <cstdlib>

namespace zv {

std::string temp_dir()
{
    const char *t = std::getenv("TMPDIR");
    if (t && t[0] == '/') return t;
    return "/tmp";
}

}  // namespace zv
