// Plain notices for the commands whose work is not built yet.
#include "editor.h"

#include <cstdio>

void not_built_yet(const char *what)
{
    std::fprintf(stderr, "zarvex: %s is not built yet.\n", what);
}
