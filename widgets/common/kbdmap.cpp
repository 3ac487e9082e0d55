/*
 * Turns the AR_MOTIFKBDMAP setting into a process-wide 1 or 2, whose nonzero value makes later
 * calls return at once.
 */
#include "kbdmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ara.h"

extern "C" {
int _XmTextMotifKbdMap = 0;
}

namespace zvcommon {

void ReadMotifKbdMap() {
    if (_XmTextMotifKbdMap != 0) return;
    const char *value = std::getenv("AR_MOTIFKBDMAP");
    // Only the exact lowercase word gives 1; an unset variable or "ON" gives 2.
    _XmTextMotifKbdMap = value && std::strcmp(value, "on") == 0 ? 1 : 2;
    if (AraGetTrace()) std::printf("AR_MOTIFKBDMAP read : %d\n", _XmTextMotifKbdMap);
}

}  // namespace zvcommon
