// Blocks for whole texts (a text widget's buffer, the texts handed to it
// or kept for undo, a text being received, a file read whole): from 128 KiB
// on mapped from the system rather than taken from malloc, so that freed
// they go back to the system at once, whatever the process's malloc does
// with what it is given back (the editor's allocator keeps all it ever
// had).  Smaller blocks come from malloc.  Every function also takes a block from malloc, so that a block
// may be passed on without its maker being known (a verify callback's own
// text, a test's block).  X-free; one thread.
#ifndef ZARVEX_WIDGETS_COMMON_TEXT_BLOCKS_H
#define ZARVEX_WIDGETS_COMMON_TEXT_BLOCKS_H

#include <cstddef>

namespace zvcommon {

// A block of `size` bytes; throws std::bad_alloc.
char *AllocTextBlock(size_t size);
// The block grown or shrunk to `size` bytes (NULL: a new one), the first
// `keep` of its bytes kept (all of a mapped block's that fit; a block from
// malloc grown to a size that is mapped moves to a mapped one).  NULL when
// it cannot be, the block then unchanged.
char *ReallocTextBlock(char *block, size_t keep, size_t size);
// Frees a block of either kind; NULL does nothing.
void FreeTextBlock(void *block);
// The block was mapped here (not from malloc).
bool IsMappedTextBlock(const void *block);

// For a container that may grow to megabytes (a table built for a whole
// text): its storage is text blocks.
template <typename T>
struct TextBlockAllocator {
    using value_type = T;
    TextBlockAllocator() = default;
    template <typename U>
    TextBlockAllocator(const TextBlockAllocator<U> &) {}
    T *allocate(size_t n) { return reinterpret_cast<T *>(AllocTextBlock(n * sizeof(T))); }
    void deallocate(T *p, size_t) { FreeTextBlock(p); }
    template <typename U>
    bool operator==(const TextBlockAllocator<U> &) const { return true; }
    template <typename U>
    bool operator!=(const TextBlockAllocator<U> &) const { return false; }
};

}  // namespace zvcommon

#endif
