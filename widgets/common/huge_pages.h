// Large text blocks (the text of a document of megabytes, its copies for
// the verify callbacks and for undo) are written whole right after they
// are allocated.  Fresh memory faults in page by page, which for tens of
// megabytes costs several times the copy itself; asked for huge pages it
// faults in 2 MB at a time.  X-free, header only: the text's core uses it.
#ifndef ZARVEX_WIDGETS_COMMON_HUGE_PAGES_H
#define ZARVEX_WIDGETS_COMMON_HUGE_PAGES_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace zvcommon {

// Asks for huge pages over the whole 2 MB pages inside `block`; nothing
// for blocks under 8 MB, or where the system does not offer them.
inline void PreferHugePages(void *block, size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (block == nullptr || size < 4 * kHuge) return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

}  // namespace zvcommon

#endif
