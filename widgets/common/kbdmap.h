// AR_MOTIFKBDMAP, shared by both text widgets: read at the first key that
// reaches the mapping step of either, and never again.
#ifndef ZARVEX_WIDGETS_COMMON_KBDMAP_H
#define ZARVEX_WIDGETS_COMMON_KBDMAP_H

extern "C" {
extern int _XmTextMotifKbdMap; /* 0 not read, 1 "on", 2 off */
}

namespace zvcommon {
// Reads the variable once (tracing the answer).
void ReadMotifKbdMap();
}  // namespace zvcommon

#endif
