#include "text_blocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <utility>

namespace zvcommon {

namespace {

// Under the address sanitizer every block comes from malloc, where it
// checks every access; mapped blocks would escape it.  Elsewhere blocks
// are mapped from 128 KiB (where the C library's malloc maps too): a text
// that grows through malloc leaves every smaller size it passed through
// in an allocator that keeps what it is given back, three times the last
// one in all.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMapFrom = SIZE_MAX;
#else
constexpr size_t kMapFrom = size_t(128) << 10;
#endif

// The mapped blocks and their mapped sizes.
std::unordered_map<const void *, size_t> &Mapped()
{
    static auto *mapped = new std::unordered_map<const void *, size_t>;
    return *mapped;
}

size_t PageRound(size_t size)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

char *Map(size_t size)
{
    const size_t mapped = PageRound(size);
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    try {
        Mapped().emplace(p, mapped);
    } catch (...) {
        munmap(p, mapped);
        return nullptr;
    }
    // The whole mapping, so that it stays one area that can be remapped
    // (advice over a part of it would split it).
#ifdef MADV_HUGEPAGE
    madvise(p, mapped, MADV_HUGEPAGE);
#endif
    return static_cast<char *>(p);
}

}  // namespace

char *AllocTextBlock(size_t size)
{
    char *block = size >= kMapFrom ? Map(size) : static_cast<char *>(std::malloc(size > 0 ? size : 1));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

char *ReallocTextBlock(char *block, size_t keep, size_t size)
{
    if (block == nullptr) {
        try {
            return AllocTextBlock(size);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    auto &mapped = Mapped();
    auto it = mapped.find(block);
    if (it == mapped.end()) {
        if (size < kMapFrom) return static_cast<char *>(std::realloc(block, size > 0 ? size : 1));
        char *moved = Map(size);
        if (moved == nullptr) return nullptr;
        std::memcpy(moved, block, std::min(keep, size));
        std::free(block);
        return moved;
    }
    const size_t want = PageRound(size > 0 ? size : 1);
    void *p = mremap(block, it->second, want, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return nullptr;
    // The same entry, moved: nothing to allocate, nothing to fail.
    auto entry = mapped.extract(it);
    entry.key() = p;
    entry.mapped() = want;
    mapped.insert(std::move(entry));
    return static_cast<char *>(p);
}

void FreeTextBlock(void *block)
{
    if (block == nullptr) return;
    auto &mapped = Mapped();
    auto it = mapped.find(block);
    if (it == mapped.end()) {
        std::free(block);
        return;
    }
    munmap(block, it->second);
    mapped.erase(it);
}

bool IsMappedTextBlock(const void *block) { return block != nullptr && Mapped().count(block) > 0; }

}  // namespace zvcommon
