// The program's decimal reader.  It differs from the C library's on
// purpose: only blanks are skipped (a tab stops it), there is no sign, and
// a number too large for an int is held at the largest one.
#include "editor.h"

#include <climits>

int zv_atoi(const char *s)
{
    if (!s) return 0;
    while (*s == ' ') ++s;
    long long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(value);
}
