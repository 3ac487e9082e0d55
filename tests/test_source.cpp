// The string source's text core: gap buffer, capacity, selection clipping,
// scanning and search, checked against a plain std::string model.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "source_core.h"

using zvtext::StringSourceCore;
using zvtext::TextBlock;
using namespace zvtext;

namespace {

// Builds a source from a test string.
StringSourceCore *Make(const std::string &s) {
    return new StringSourceCore(s.data(), static_cast<int>(s.size()));
}

void ExpectSound(const StringSourceCore &src) {
    std::string why = src.Check();
    EXPECT_TRUE(why.empty()) << why;
}

// ---- A plain model of the scans, on a std::string. ----

bool Sp(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

long ModelScan(const std::string &s, long pos, int type, int dir, int count, bool inc) {
    const long n = static_cast<long>(s.size());
    const bool right = dir == kScanRight;
    auto has = [&](long p) { return right ? p < n : p > 0; };
    auto ch = [&](long p) { return static_cast<unsigned char>(right ? s[p] : s[p - 1]); };
    auto clamp = [&](long p) { return p < 0 ? 0 : (p > n ? n : p); };
    const int step = right ? 1 : -1;
    pos = clamp(pos);
    switch (type) {
    case kScanPosition:
        return clamp(pos + step * (!inc && count > 0 ? count - 1 : count));
    case kScanWord:
    case kScanWhiteSpace: {
        long white = -1;
        for (int r = 0; r < count; ++r) {
            white = -1;
            while (has(pos) && !Sp(ch(pos))) pos += step;
            if (!has(pos)) break;
            white = pos;
            while (has(pos) && Sp(ch(pos))) pos += step;
        }
        if (inc || count <= 0) return clamp(pos);
        return white >= 0 ? white : (right ? n : 0);
    }
    case kScanLine:
        for (int r = 0; r < count; ++r) {
            if (r) pos += step;
            if (right) {
                size_t nl = s.find('\n', clamp(pos));
                pos = nl == std::string::npos ? n : static_cast<long>(nl);
            } else {
                long p = clamp(pos);
                size_t nl = p == 0 ? std::string::npos : s.rfind('\n', p - 1);
                pos = nl == std::string::npos ? 0 : static_cast<long>(nl) + 1;
            }
        }
        return clamp(inc ? pos + step : pos);
    case kScanAll:
        return right ? n : 0;
    }
    return pos;
}

long ModelFind(const std::string &s, long start, const std::string &pat, bool backward) {
    if (pat.empty() || s.empty() || pat.size() > s.size()) return -1;
    if (backward) {
        size_t r = s.rfind(pat, start);
        return r == std::string::npos ? -1 : static_cast<long>(r);
    }
    size_t r = s.find(pat, start);
    return r == std::string::npos ? -1 : static_cast<long>(r);
}

}  // namespace

TEST(SourceCapacity, FollowsTheGrowthSeries) {
    struct Case { int length; int capacity; };
    const Case cases[] = {
        {0, 64}, {1, 64}, {62, 64}, {63, 128}, {64, 128}, {127, 256},
        {511, 1024}, {1022, 1024}, {1023, 2048}, {2047, 3072}, {3071, 4096},
    };
    for (const Case &c : cases) {
        std::string s(c.length, 'x');
        std::unique_ptr<StringSourceCore> src(Make(s));
        EXPECT_EQ(src->Capacity(), c.capacity) << "length " << c.length;
        EXPECT_EQ(src->Text(), s);
        EXPECT_EQ(src->GapPosition(), c.length);
        ExpectSound(*src);
    }
    StringSourceCore null_value(nullptr, 5);
    EXPECT_EQ(null_value.Length(), 0);
    EXPECT_EQ(null_value.Capacity(), 64);
    // The series' first value above a count, found without walking it,
    // is the one the walk finds, up to the largest text.
    std::vector<long> counts;
    for (long n = 0; n <= 5000; ++n) counts.push_back(n);
    const long max = StringSourceCore::kMaxLength;
    for (long n : {8191L, 8192L, 1L << 20, (1L << 20) + 1, 52428800L, max - 1024, max - 1, max, max + 1})
        counts.push_back(n);
    int walked = StringSourceCore::kFirstCapacity;
    for (long needed : counts) {
        while (walked <= needed) walked = StringSourceCore::NextCapacity(walked);
        ASSERT_EQ(StringSourceCore::CapacityFor(static_cast<int>(needed)), walked) << needed;
    }
}

TEST(SourceCapacity, GrowsAndShrinksAtTheThresholds) {
    std::unique_ptr<StringSourceCore> src(Make(std::string(70, 'a')));
    ASSERT_EQ(src->Capacity(), 128);
    // Down to 63 characters: 63 <= 128 / 2, so the buffer shrinks to 64.
    ASSERT_EQ(src->Replace(0, 7, "", 0), kReplaceDone);
    EXPECT_EQ(src->Length(), 63);
    EXPECT_EQ(src->Capacity(), 64);
    ExpectSound(*src);
    // One more character does not fit the spare-slot rule: 128.
    ASSERT_EQ(src->Replace(10, 10, "b", 1), kReplaceDone);
    EXPECT_EQ(src->Capacity(), 128);
    // At length 64 a same-size replacement shrinks and regrows to 128.
    ASSERT_EQ(src->Replace(0, 1, "c", 1), kReplaceDone);
    EXPECT_EQ(src->Capacity(), 128);
    EXPECT_EQ(src->Length(), 64);
    ExpectSound(*src);
    // A large insertion steps over several capacities at once.
    std::string big(5000, 'z');
    ASSERT_EQ(src->Replace(3, 3, big.data(), 5000), kReplaceDone);
    EXPECT_EQ(src->Capacity(), 5120);
    EXPECT_EQ(src->Text().substr(3, 5000), big);
    ExpectSound(*src);
    // Dropping 1024 or more below a capacity above 1024 shrinks it.
    ASSERT_EQ(src->Replace(0, 1100, "", 0), kReplaceDone);
    EXPECT_EQ(src->Capacity(), StringSourceCore::CapacityFor(5064 - 1100));
    ExpectSound(*src);
}

// A large text grows along the series inside its block: only the text
// after the gap moves, never the whole text into a new block (which costs
// a page fault per 4 KB of fresh memory).  It moves to a new block when
// the block is too small, or over twice what its capacity needs.
TEST(SourceCapacity, LargeTextsGrowAndShrinkWithinTheirBlock) {
    const int big = StringSourceCore::kRoomFrom;
    std::string model(static_cast<size_t>(big) + 5000, 'a');
    for (size_t i = 0; i < model.size(); i += 97) model[i] = static_cast<char>('b' + i % 20);
    std::unique_ptr<StringSourceCore> src(Make(model));
    EXPECT_GT(src->Room(), static_cast<size_t>(src->Capacity()));
    const char *block = src->ptr;
    // The whole text is compared whenever the capacity changed.
    auto replace = [&](long from, long to, const std::string &with) {
        const int capacity = src->Capacity();
        ASSERT_EQ(src->Replace(from, to, with.data(), static_cast<int>(with.size())), kReplaceDone);
        model.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), with);
        ASSERT_EQ(src->Length(), static_cast<long>(model.size()));
        if (src->Capacity() != capacity) {
            ASSERT_EQ(src->Text(), model);
        }
        ExpectSound(*src);
    };
    // Replace All's pattern: one byte longer at each match, from the top,
    // through several steps of the series, among them the step where the
    // text reaches its capacity exactly (grow, then shrink to that size).
    int grown = 0;
    for (long at = 10; at < 600000; at += 97) {
        const int before = src->Capacity();
        replace(at, at + 6, "MARKERS");
        if (src->Capacity() != before) ++grown;
    }
    EXPECT_GE(grown, 5);
    EXPECT_EQ(src->Text(), model);
    EXPECT_EQ(src->ptr, block) << "the text was copied into a new block";
    // Deleting a little keeps the block, shrinking along the series.
    replace(0, 3000, "");
    EXPECT_EQ(src->Capacity(), StringSourceCore::CapacityFor(static_cast<int>(model.size())));
    EXPECT_EQ(src->ptr, block);
    // A text under half of the block moves to a smaller one...
    replace(1000, static_cast<long>(model.size()) - 1000, std::string(600, 'q'));
    EXPECT_NE(src->ptr, block);
    EXPECT_EQ(src->Room(), StringSourceCore::RoomFor(src->Capacity()));
    // ... and a small one is sized exactly, as every small text is.
    EXPECT_LT(src->Capacity(), big);
    EXPECT_EQ(src->Room(), static_cast<size_t>(src->Capacity()));
    // Growing back past the threshold gives room again.
    replace(5, 5, std::string(static_cast<size_t>(big), 'r'));
    EXPECT_EQ(src->Room(), StringSourceCore::RoomFor(src->Capacity()));
}

TEST(SourceReplace, NormalisesAndRefuses) {
    std::unique_ptr<StringSourceCore> src(Make("hello world"));
    EXPECT_EQ(src->Replace(3, 3, "", 0), kReplaceNothing);
    EXPECT_EQ(src->Replace(5, 0, "HELLO", 5), kReplaceDone);  // start > end: swapped
    EXPECT_EQ(src->Text(), "HELLO world");
    EXPECT_EQ(src->Replace(99, 120, "!", 1), kReplaceDone);   // beyond the end: clamped
    EXPECT_EQ(src->Text(), "HELLO world!");
    EXPECT_EQ(src->Replace(-4, 1, "", 0), kReplaceDone);      // below 0: clamped
    EXPECT_EQ(src->Text(), "ELLO world!");

    src->editable = false;
    EXPECT_EQ(src->Replace(0, 1, "x", 1), kReplaceRefused);
    src->editable = true;
    src->maxallowed = 12;
    EXPECT_EQ(src->Replace(0, 0, "xy", 2), kReplaceRefused);  // would pass 12
    EXPECT_EQ(src->Replace(0, 0, "x", 1), kReplaceDone);      // exactly 12
    EXPECT_EQ(src->Replace(0, 2, "ab", 2), kReplaceDone);     // no growth: allowed
    src->maxallowed = 5;
    EXPECT_EQ(src->Replace(0, 3, "q", 1), kReplaceDone);      // shrinking is always allowed
    EXPECT_EQ(src->Text(), "qLO world!");
    // Beyond what a buffer can hold, whatever maxallowed says: refused
    // before any byte is read or any growth is tried.
    src->maxallowed = StringSourceCore::kMaxAllowed;
    long s = 0, e = 0;
    const int too_long = static_cast<int>(StringSourceCore::kMaxLength - 5);
    EXPECT_EQ(src->CheckReplace(&s, &e, too_long), kReplaceRefused);
    s = 0, e = 10;
    EXPECT_EQ(src->CheckReplace(&s, &e, too_long), kReplaceDone);  // fits once 10 go
    EXPECT_EQ(src->CheckReplace(&s, &e, -1), kReplaceRefused);
    // The largest capacity is still on the growth series.
    EXPECT_GT(StringSourceCore::CapacityFor(static_cast<int>(StringSourceCore::kMaxLength) + 1),
              StringSourceCore::kMaxLength + 1);
    EXPECT_EQ(src->Text(), "qLO world!");
    ExpectSound(*src);
}

TEST(SourceReplace, ClipsAndShiftsTheSelection) {
    struct Case {
        long l, r, start, end;
        const char *text;
        long want_l, want_r;
    };
    // Text "0123456789", selection l..r, then start..end replaced by text.
    const Case cases[] = {
        {4, 8, 5, 6, "", 4, 4},     // range inside the selection: empty
        {4, 8, 5, 6, "xyz", 4, 4},
        {4, 8, 0, 2, "", 2, 6},     // before the selection: shifted
        {4, 8, 0, 2, "abcd", 6, 10},
        {4, 8, 0, 4, "", 0, 4},     // ends at the selection: shifted
        {4, 8, 3, 9, "", 4, 4},     // covers the selection: empty, kept inside the text
        {4, 8, 3, 9, "abcdefghij", 8, 8},
        {4, 8, 2, 6, "", 2, 4},     // overlaps its left end
        {4, 8, 2, 6, "ab", 4, 6},
        {4, 8, 6, 9, "", 4, 6},     // overlaps its right end
        {4, 8, 8, 10, "", 4, 8},    // after it: unchanged
        {4, 8, 8, 8, "x", 4, 8},
        {4, 4, 0, 2, "", 4, 4},     // an empty selection does not move
    };
    for (const Case &c : cases) {
        std::unique_ptr<StringSourceCore> src(Make("0123456789"));
        src->hasselection = true;
        src->left = c.l;
        src->right = c.r;
        ASSERT_EQ(src->Replace(c.start, c.end, c.text, static_cast<int>(strlen(c.text))),
                  kReplaceDone);
        EXPECT_EQ(src->left, c.want_l) << c.l << ".." << c.r << " by " << c.start << ".." << c.end;
        EXPECT_EQ(src->right, c.want_r) << c.l << ".." << c.r << " by " << c.start << ".." << c.end;
        ExpectSound(*src);
    }
}

// A block offered for the next replacement of the whole text by exactly its
// bytes becomes the buffer (the widget's copy of a new text made for its
// verify callbacks); any other replacement copies and withdraws the offer.
TEST(SourceReplace, TakesAnOfferedBlockOnlyForTheWholeText) {
    struct Case {
        const char *name;
        long start, end;      // replaced range of "0123456789"
        bool same_pointer;    // the replacement's bytes are the offered block
        bool size_known;
        bool taken;
    };
    const Case cases[] = {
        {"whole text, size known", 0, 10, true, true, true},
        {"whole text, size grown in place or moved", 0, 10, true, false, true},
        {"part of the text", 2, 10, true, true, false},
        {"other bytes", 0, 10, false, true, false},
    };
    const std::string value(static_cast<size_t>(StringSourceCore::kRoomFrom) + 3000, 'v');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StringSourceCore> src(Make("0123456789"));
        src->hasselection = true;
        src->left = 2;
        src->right = 4;
        const size_t room = StringSourceCore::RoomFor(StringSourceCore::CapacityFor(static_cast<int>(value.size())));
        char *block = static_cast<char *>(std::malloc(c.size_known ? room : value.size() + 1));
        std::memcpy(block, value.c_str(), value.size() + 1);
        std::string other = value;
        src->offered = block;
        src->offered_room = c.size_known ? room : 0;
        src->offer_taken = false;
        const char *bytes = c.same_pointer ? block : other.c_str();
        ASSERT_EQ(src->Replace(c.start, c.end, bytes, static_cast<int>(value.size())), kReplaceDone);
        EXPECT_EQ(src->offered, nullptr);
        EXPECT_EQ(src->offer_taken, c.taken);
        if (c.taken && c.size_known) {
            EXPECT_EQ(src->ptr, block);
        }
        if (!c.taken) std::free(block);
        std::string model = "0123456789";
        model.replace(static_cast<size_t>(c.start), static_cast<size_t>(c.end - c.start), value);
        EXPECT_EQ(src->Text(), model);
        // The replacement covered the selection: emptied, kept inside.
        EXPECT_EQ(src->left, src->right);
        ExpectSound(*src);
        // The taken block serves as any buffer does.
        ASSERT_EQ(src->Replace(5, 5, "abc", 3), kReplaceDone);
        ASSERT_EQ(src->Replace(0, 1, "", 0), kReplaceDone);
        model.insert(5, "abc");
        model.erase(0, 1);
        EXPECT_EQ(src->Text(), model);
        ExpectSound(*src);
    }
}

// Armed, the next replacement keeps the text it replaces: the old buffer
// itself (gap closed) when an offered block becomes the whole text, else a
// copy; only that replacement, and nothing when not armed.
TEST(SourceReplace, KeepsTheTextBeforeTheNextReplacement) {
    struct Case {
        const char *name;
        bool armed;
        long start, end;  // replaced range of the old text
        bool offered;     // the bytes are an offered block
        bool buffer_kept; // the old buffer itself is kept
    };
    const Case cases[] = {
        {"whole text by an offered block", true, 0, -1, true, true},
        {"whole text by other bytes", true, 0, -1, false, false},
        {"part of the text, offered", true, 3, -1, true, false},
        {"an insertion", true, 5, 5, false, false},
        {"not armed", false, 0, -1, true, false},
    };
    const std::string old = std::string(3000, 'o') + "middle" + std::string(2000, 'p');
    const std::string value(static_cast<size_t>(StringSourceCore::kRoomFrom) + 10, 'v');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StringSourceCore> src(Make(old));
        src->SetGappedBuffer(3001);  // the gap inside the text
        const char *old_buffer = src->ptr;
        const long end = c.end < 0 ? src->Length() : c.end;
        const size_t room = StringSourceCore::BlockRoomFor(static_cast<long>(value.size()));
        char *block = static_cast<char *>(std::malloc(room));
        std::memcpy(block, value.c_str(), value.size() + 1);
        if (c.offered) {
            src->offered = block;
            src->offered_room = room;
            src->offer_taken = false;
        }
        src->keep_old = c.armed;
        ASSERT_EQ(src->Replace(c.start, end, block, static_cast<int>(value.size())), kReplaceDone);
        if (!src->offer_taken) std::free(block);
        EXPECT_FALSE(src->keep_old);
        if (!c.armed) {
            EXPECT_EQ(src->kept, nullptr);
            continue;
        }
        ASSERT_NE(src->kept, nullptr);
        EXPECT_EQ(src->kept == old_buffer, c.buffer_kept);
        EXPECT_EQ(src->kept_length, static_cast<long>(old.size()));
        EXPECT_GE(src->kept_room, old.size() + 1);
        EXPECT_EQ(std::string(src->kept), old);
        ExpectSound(*src);
        // Only the first replacement is kept.
        char *kept = src->kept;
        ASSERT_EQ(src->Replace(0, 1, "x", 1), kReplaceDone);
        EXPECT_EQ(src->kept, kept);
        // What is kept and not taken goes with the source.
    }
}

// Without the memory to keep a copy of the old text, the replacement is
// made all the same and the loss is told: never a change with the old text
// silently gone.
TEST(SourceReplace, AReplacementWithNoMemoryToKeepTheOldTextIsMadeAndTheLossTold) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ends the process instead of failing";
#else
    std::unique_ptr<StringSourceCore> src(Make(std::string(size_t(96) << 20, 'm')));
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Room for what is mapped now and a little more, not for a copy.
        long pages = 0;
        if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t(16) << 20);
        rlimit lim{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
        try {
            src->keep_old = true;
            if (src->Replace(5, 6, "xy", 2) != kReplaceDone) _exit(4);
        } catch (...) {
            _exit(7);  // the failure escaped the replacement
        }
        if (src->kept != nullptr || !src->kept_lost) _exit(5);
        if (src->Length() != (long(96) << 20) + 1 || src->CharAt(5) != 'x' || src->CharAt(6) != 'y') _exit(6);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// The room of a block for a whole text, at every size a text may have
// and beyond: never less than the text and its NUL.
TEST(SourceBlocks, TheRoomForAWholeTextHoldsItAndItsNul) {
    const long sizes[] = {0,
                          1,
                          StringSourceCore::kRoomFrom - 1,
                          StringSourceCore::kRoomFrom,
                          StringSourceCore::kMaxLength,
                          StringSourceCore::kMaxLength + 1,
                          2147483647L,
                          3000000000L};
    for (long n : sizes) {
        const size_t room = StringSourceCore::BlockRoomFor(n);
        EXPECT_GE(room, static_cast<size_t>(n) + 1) << n;
        if (n >= StringSourceCore::kRoomFrom && n <= StringSourceCore::kMaxLength) {
            EXPECT_EQ(room, StringSourceCore::RoomFor(StringSourceCore::CapacityFor(static_cast<int>(n)))) << n;
        }
    }
}

TEST(SourceRead, BlocksStopAtTheGapAndNeverLeaveTheText) {
    std::unique_ptr<StringSourceCore> src(Make("abcdefgh"));
    src->SetGappedBuffer(3);
    TextBlock b;
    EXPECT_EQ(src->Read(0, 8, &b), 3);
    EXPECT_EQ(std::string(b.ptr, b.length), "abc");
    EXPECT_EQ(src->Read(3, 8, &b), 8);
    EXPECT_EQ(std::string(b.ptr, b.length), "defgh");
    EXPECT_EQ(src->Read(4, 6, &b), 6);
    EXPECT_EQ(std::string(b.ptr, b.length), "ef");
    EXPECT_EQ(src->Read(2, 100, &b), 3);  // last cut to the length
    EXPECT_EQ(b.length, 1);
    // Outside the text: empty blocks, never a read beyond the buffer.
    const long bad[][2] = {{9, 12}, {8, 8}, {5, 5}, {6, 4}, {-2, 6}, {-2, -1}};
    for (const auto &r : bad) {
        EXPECT_EQ(src->Read(r[0], r[1], &b), 0) << r[0] << ".." << r[1];
        EXPECT_EQ(b.length, 0);
    }
    EXPECT_STREQ(src->GetChar(8), "");
    EXPECT_STREQ(src->GetChar(-1), "");
    EXPECT_EQ(*src->GetChar(3), 'd');
    src->SetGappedBuffer(99);  // clamped to the end
    EXPECT_EQ(src->GapPosition(), 8);
    src->SetGappedBuffer(-5);
    EXPECT_EQ(src->GapPosition(), 0);
    EXPECT_EQ(src->Text(), "abcdefgh");
    EXPECT_EQ(src->Substring(6, 2), "cdef");
    EXPECT_EQ(src->CountLines(0, 8), 0);
    ExpectSound(*src);
}

TEST(SourceScan, Table) {
    struct Case {
        const char *text;
        long pos;
        int type;
        int dir;
        int count;
        bool include;
        long want;
    };
    const int R = kScanRight, L = kScanLeft;
    const Case cases[] = {
        // Positions: count-1 without include; never past the ends.
        {"abcdef", 2, kScanPosition, R, 1, true, 3},
        {"abcdef", 2, kScanPosition, R, 1, false, 2},
        {"abcdef", 2, kScanPosition, L, 3, true, 0},
        {"abcdef", 5, kScanPosition, R, 4, false, 6},
        // Words: any run of non-white bytes.
        {"abc  def", 0, kScanWord, R, 1, false, 3},
        {"abc  def", 0, kScanWord, R, 1, true, 5},
        {"abc  def", 0, kScanWord, R, 2, true, 8},
        {"abc  def", 0, kScanWord, R, 2, false, 8},   // no white in the last walk
        {"abc  def", 6, kScanWord, R, 1, false, 8},
        {"abc  def", 6, kScanWord, L, 1, false, 5},
        {"abc  def", 6, kScanWord, L, 1, true, 3},
        {"abc  def", 2, kScanWord, L, 1, false, 0},
        {"a,b. c", 0, kScanWhiteSpace, R, 1, false, 4},
        {"\xC7\xE4\xD3 x", 0, kScanWord, R, 1, false, 3},  // Arabic bytes are not white
        // Lines.
        {"ab\ncd\nef", 3, kScanLine, R, 1, false, 5},
        {"ab\ncd\nef", 3, kScanLine, R, 1, true, 6},
        {"ab\ncd\nef", 4, kScanLine, L, 1, false, 3},
        {"ab\ncd\nef", 4, kScanLine, L, 1, true, 2},
        {"ab\ncd\nef", 0, kScanLine, R, 2, false, 5},
        {"ab\ncd\nef", 7, kScanLine, L, 2, false, 3},
        {"ab\ncd\nef", 6, kScanLine, R, 1, true, 8},   // last line: clamped
        {"ab\n", 3, kScanLine, L, 1, false, 3},        // empty last line
        {"ab\ncd\nef", -3, kScanLine, R, 1, false, 2},  // outside the text: clamped first
        {"ab\ncd\nef", 99, kScanLine, L, 1, false, 6},
        {"ab\ncd\nef", 99, kScanLine, R, 2, true, 8},
        {"\n\n", 1, kScanLine, L, 3, false, 0},
        {"\n\n", 0, kScanLine, R, 2, true, 2},
        // Whole text.
        {"ab\ncd", 1, kScanAll, L, 1, false, 0},
        {"ab\ncd", 1, kScanAll, R, 1, false, 5},
        // Paragraphs: separated by a blank line.
        {"ab cd\nef\n\ngh ij\n\n\nkl", 1, kScanParagraph, R, 1, false, 10},
        {"ab cd\nef\n\ngh ij\n\n\nkl", 12, kScanParagraph, L, 1, false, 10},
        {"ab cd\nef\n\ngh ij\n\n\nkl", 10, kScanParagraph, L, 1, false, 0},
        {"ab cd\nef\n\ngh ij\n\n\nkl", 12, kScanParagraph, R, 1, false, 18},
        {"ab cd\nef\n\ngh ij\n\n\nkl", 18, kScanParagraph, R, 1, false, 20},
        {"ab cd\nef\n\ngh ij\n\n\nkl", 1, kScanParagraph, R, 2, false, 18},
        {"ab cd\nef\n\ngh ij\n\n\nkl", 19, kScanParagraph, L, 1, false, 18},
        {"ab cd\nef", 3, kScanParagraph, L, 1, false, 0},
        // An unknown type leaves the position alone.
        {"abc", 2, 9, R, 1, false, 2},
    };
    for (const Case &c : cases) {
        std::unique_ptr<StringSourceCore> src(Make(c.text));
        // Scans must see through the gap, wherever it lies.
        for (long gap = 0; gap <= static_cast<long>(std::strlen(c.text)); ++gap) {
            src->SetGappedBuffer(gap);
            EXPECT_EQ(src->Scan(c.pos, c.type, c.dir, c.count, c.include), c.want)
                << "\"" << c.text << "\" from " << c.pos << " type " << c.type << " dir " << c.dir
                << " count " << c.count << " include " << c.include << " gap at " << gap;
        }
    }
}

TEST(SourceFind, BothDirectionsAcrossTheGap) {
    std::unique_ptr<StringSourceCore> src(Make("abcabcab"));
    long p = -1;
    for (long gap = 0; gap <= 8; ++gap) {
        src->SetGappedBuffer(gap);
        EXPECT_TRUE(src->FindForwards(1, "cab", 3, &p));
        EXPECT_EQ(p, 2);
        EXPECT_TRUE(src->FindForwards(3, "cab", 3, &p));
        EXPECT_EQ(p, 5);
        EXPECT_FALSE(src->FindForwards(6, "cab", 3, &p));
        EXPECT_TRUE(src->FindBackwards(8, "abc", 3, &p));
        EXPECT_EQ(p, 3);
        EXPECT_TRUE(src->FindBackwards(2, "abc", 3, &p));
        EXPECT_EQ(p, 0);
        EXPECT_FALSE(src->FindBackwards(8, "x", 1, &p));
    }
    EXPECT_FALSE(src->FindForwards(0, "", 0, &p));
    EXPECT_FALSE(src->FindForwards(0, "abcabcabc", 9, &p));
    StringSourceCore empty(nullptr, 0);
    EXPECT_FALSE(empty.FindForwards(0, "a", 1, &p));
    EXPECT_FALSE(empty.FindBackwards(0, "a", 1, &p));
}

TEST(SourceSelection, GetSelectionDropsAnInvalidOne) {
    std::unique_ptr<StringSourceCore> src(Make("abcdef"));
    long l = 7, r = 7;
    EXPECT_FALSE(src->GetSelection(&l, &r));
    EXPECT_EQ(l, 0);
    src->hasselection = true;
    src->left = 2;
    src->right = 2;  // an empty selection still counts
    EXPECT_TRUE(src->GetSelection(&l, &r));
    EXPECT_EQ(r, 2);
    src->left = 4;
    src->right = 3;
    EXPECT_FALSE(src->GetSelection(&l, &r));
    EXPECT_FALSE(src->hasselection);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
}

// A long seeded run of inserts, deletes and replaces; after every step the
// source agrees with a std::string model and its invariants hold.
TEST(SourceRandom, AgreesWithAStringModel) {
    std::mt19937 rng(20261217);
    const char alphabet[] = "ab cd\n\t\xC7\xE4xy  \n";
    const int nalpha = sizeof alphabet - 1;
    auto pick = [&](long n) { return static_cast<long>(rng() % (n + 1)); };
    StringSourceCore src(nullptr, 0);
    std::string model;
    bool grew_past_1024 = false;
    for (int step = 0; step < 10000; ++step) {
        // Growth early, shrinking late.
        const bool late = step >= 6000;
        long a = pick(model.size());
        long b = std::min<long>(model.size(), a + rng() % (late ? 90 : 12));
        int kind = rng() % 3;  // 0 delete, 1 insert, 2 replace
        if (kind == 1) b = a;
        int len = kind == 0 ? 0 : static_cast<int>(rng() % (late ? 8 : 40));
        std::string ins;
        for (int i = 0; i < len; ++i) ins += alphabet[rng() % nalpha];
        int status = src.Replace(a, b, ins.data(), len);
        if (a == b && len == 0) {
            ASSERT_EQ(status, kReplaceNothing);
        } else {
            ASSERT_EQ(status, kReplaceDone);
            model.replace(a, b - a, ins);
        }
        grew_past_1024 = grew_past_1024 || src.Capacity() > 1024;
        ASSERT_EQ(src.Check(), "") << "step " << step;
        ASSERT_EQ(src.Length(), static_cast<long>(model.size()));
        ASSERT_EQ(src.Text(), model) << "step " << step;
        if (step % 5 == 0) src.SetGappedBuffer(pick(model.size()));

        long p = pick(model.size());
        for (int type : {kScanPosition, kScanWord, kScanLine, kScanAll}) {
            for (int dir : {kScanLeft, kScanRight}) {
                int count = 1 + rng() % 3;
                bool inc = rng() & 1;
                ASSERT_EQ(src.Scan(p, type, dir, count, inc), ModelScan(model, p, type, dir, count, inc))
                    << "step " << step << " type " << type << " dir " << dir << " from " << p;
            }
        }
        if (model.size() > 3) {
            long from = pick(model.size() - 3);
            std::string pat = model.substr(pick(model.size() - 2), 1 + rng() % 2);
            long found = -1;
            long want = ModelFind(model, from, pat, false);
            ASSERT_EQ(src.FindForwards(from, pat.data(), pat.size(), &found), want >= 0);
            if (want >= 0) {
                ASSERT_EQ(found, want);
            }
            want = ModelFind(model, from, pat, true);
            ASSERT_EQ(src.FindBackwards(from, pat.data(), pat.size(), &found), want >= 0);
            if (want >= 0) {
                ASSERT_EQ(found, want);
            }
        }
    }
    EXPECT_TRUE(grew_past_1024);
    EXPECT_LT(src.Capacity(), 1024);  // and gave the memory back
}
