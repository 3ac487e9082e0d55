// Text blocks: large ones mapped and given back when freed, small ones and
// any block from malloc handled alike by every function.
#include <gtest/gtest.h>

#include "text_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zvcommon::AllocTextBlock;
using zvcommon::FreeTextBlock;
using zvcommon::IsMappedTextBlock;
using zvcommon::ReallocTextBlock;

// The sanitizer build keeps every block in malloc, where it is watched.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMaps = false;
#else
constexpr bool kMaps = true;
#endif

constexpr size_t kMB = size_t(1) << 20;

void Fill(char *p, size_t n, char seed) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>(seed + i % 251);
}
bool Holds(const char *p, size_t n, char seed) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != static_cast<char>(seed + i % 251)) return false;
    return true;
}

TEST(TextBlocks, GrowAndShrinkKeepingTheirBytesWhateverTheirKind) {
    struct Case {
        const char *name;
        bool from_malloc;  // the block comes from malloc (a callback's, a test's)
        size_t size, keep, grown;
        bool mapped_after;
    };
    const Case cases[] = {
        {"small grows small", false, 100, 100, 4000, false},
        {"small grows past a megabyte", false, 1000, 1000, 3 * kMB, kMaps},
        {"malloc'd grows past a megabyte, part kept", true, 5000, 3000, 2 * kMB, kMaps},
        {"mapped grows", false, 2 * kMB, 2 * kMB, 9 * kMB, kMaps},
        {"mapped shrinks", false, 9 * kMB, 9 * kMB, 2 * kMB, kMaps},
        {"large mapped grows by a page", false, 9 * kMB, 9 * kMB, 9 * kMB + 4096, kMaps},
        {"malloc'd stays small", true, 64, 64, 32, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *block = c.from_malloc ? static_cast<char *>(std::malloc(c.size)) : AllocTextBlock(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(IsMappedTextBlock(block), !c.from_malloc && kMaps && c.size >= kMB);
        Fill(block, c.size, 'a');
        char *grown = ReallocTextBlock(block, c.keep, c.grown);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(IsMappedTextBlock(grown), c.mapped_after);
        EXPECT_TRUE(Holds(grown, std::min(c.keep, c.grown), 'a'));
        // The whole new size is there to write.
        std::memset(grown, 'z', c.grown);
        FreeTextBlock(grown);
        EXPECT_FALSE(IsMappedTextBlock(grown));
    }
    FreeTextBlock(nullptr);
    char *fresh = ReallocTextBlock(nullptr, 0, 2 * kMB);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(IsMappedTextBlock(fresh), kMaps);
    FreeTextBlock(fresh);
}

// A table of a large text grows by a few kilobytes at a time, many times
// over: every step must succeed and keep what the block held.
TEST(TextBlocks, ALargeBlockGrowsInSmallStepsAgainAndAgain) {
    // Not a whole number of huge pages: advice over part of the mapping
    // would split it.
    size_t size = 12 * kMB + 3 * 4096;
    char *block = AllocTextBlock(size);
    Fill(block, size, 'q');
    for (int step = 0; step < 200; ++step) {
        char *grown = ReallocTextBlock(block, size, size + 4096);
        ASSERT_NE(grown, nullptr) << "step " << step;
        block = grown;
        Fill(block + size, 4096, static_cast<char>('q' + size % 251));
        size += 4096;
    }
    EXPECT_EQ(IsMappedTextBlock(block), kMaps);
    EXPECT_TRUE(Holds(block, 12 * kMB + 3 * 4096, 'q'));
    FreeTextBlock(block);
}

TEST(TextBlocks, AContainerOfThemHoldsWhatItIsGiven) {
    std::vector<unsigned, zvcommon::TextBlockAllocator<unsigned>> v;
    for (unsigned i = 0; i < 1000000; ++i) v.push_back(i * 7);
    EXPECT_EQ(IsMappedTextBlock(v.data()), kMaps);
    for (unsigned i = 0; i < 1000000; i += 99991) EXPECT_EQ(v[i], i * 7);
}

}  // namespace
