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
#include <vector>

#include "source_core.h"
#include "../widgets/common/text_blocks.h"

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

// The text at a mark, however it was replaced since: a whole text by an
// offered block hands over the old buffer itself (gap closed), anything
// else is kept as the bytes it replaced; a mark asked for a second time
// (not its last use) still gives the same text, and nothing is kept while
// no mark is.
TEST(SourceLog, GivesTheTextAtAMarkHoweverItWasReplaced) {
    struct Case {
        const char *name;
        bool marked;
        long start, end;  // replaced range of the old text
        bool offered;     // the bytes are an offered block
        bool buffer_kept; // the old buffer itself comes back
    };
    const Case cases[] = {
        {"whole text by an offered block", true, 0, -1, true, true},
        {"whole text by other bytes", true, 0, -1, false, false},
        {"part of the text, offered", true, 3, -1, true, false},
        {"an insertion", true, 5, 5, false, false},
        {"not marked", false, 0, -1, true, false},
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
        long mark = 0;
        if (c.marked) {
            src->log.reset(new EditLog);
            mark = src->log->Mark();
            src->log->KeepOnly(&mark, 1);
        }
        ASSERT_EQ(src->Replace(c.start, end, block, static_cast<int>(value.size())), kReplaceDone);
        if (!src->offer_taken) std::free(block);
        ExpectSound(*src);
        if (!c.marked) continue;
        ASSERT_EQ(src->log->EditCount(), 1u);
        // More edits after it are undone too.
        ASSERT_EQ(src->Replace(0, 1, "x", 1), kReplaceDone);
        for (bool last_use : {false, true}) {
            size_t text_room = 0;
            long length = 0;
            char *text = src->log->TextAt(mark, *src, last_use, &text_room, &length);
            ASSERT_NE(text, nullptr);
            if (c.buffer_kept && last_use) {
                EXPECT_EQ(text, old_buffer);
            }
            EXPECT_EQ(length, static_cast<long>(old.size()));
            EXPECT_GE(text_room, old.size() + 1);
            EXPECT_EQ(std::string(text), old);
            zvcommon::FreeTextBlock(text);
            if (c.buffer_kept && last_use) {
                // Handed over: the mark gives nothing more.
                EXPECT_EQ(src->log->TextAt(mark, *src, false, &text_room, &length), nullptr);
            }
        }
    }
}

// A run of typing (keys, deletions back into what was there) is one edit;
// a mark between two keys starts another, and after a whole text is
// replaced no mark needs the edits that follow: none is kept.
TEST(SourceLog, ARunOfTypingIsOneEdit) {
    std::unique_ptr<StringSourceCore> src(Make("0123456789"));
    src->log.reset(new EditLog);
    long marks[2] = {src->log->Mark(), 0};
    src->log->KeepOnly(marks, 1);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(src->Replace(5 + i, 5 + i, "k", 1), kReplaceDone);
    for (int i = 0; i < 204; ++i) ASSERT_EQ(src->Replace(204 - i, 205 - i, "", 0), kReplaceDone);  // back to 1
    ASSERT_EQ(src->Replace(1, 1, "ab", 2), kReplaceDone);
    EXPECT_EQ(src->Text(), "0ab56789");
    EXPECT_EQ(src->log->EditCount(), 1u);
    marks[1] = src->log->Mark();
    src->log->KeepOnly(marks, 2);
    ASSERT_EQ(src->Replace(3, 3, "c", 1), kReplaceDone);
    EXPECT_EQ(src->log->EditCount(), 2u);
    for (long m : marks) {
        size_t room = 0;
        long length = 0;
        char *text = src->log->TextAt(m, *src, false, &room, &length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), m == marks[0] ? "0123456789" : "0ab56789");
        zvcommon::FreeTextBlock(text);
    }

    ASSERT_EQ(src->Replace(0, src->Length(), "whole", 5), kReplaceDone);
    const size_t held = src->log->PartBytes();
    const size_t edits = src->log->EditCount();
    EXPECT_FALSE(src->log->Recording());
    for (int i = 0; i < 50; ++i) ASSERT_EQ(src->Replace(i % 3, i % 3, "t", 1), kReplaceDone);
    EXPECT_EQ(src->log->PartBytes(), held);
    EXPECT_EQ(src->log->EditCount(), edits);
    // The later mark alone needs only its edit and the whole text.
    src->log->KeepOnly(marks + 1, 1);
    EXPECT_EQ(src->log->EditCount(), 2u);
}

// The steps back to a mark, applied as edits of their own, bring its text
// back, and a mark taken before them still gives the text they undid.
// The log declines (and gives no step) when a whole text was replaced
// since, when the edits are more or hold more than asked, and for a mark
// it lost.
TEST(SourceLog, StepsBackToAMarkUndoItsEditsInPlace) {
    const std::string old = "alpha beta gamma\ndelta\n";
    struct Case {
        const char *name;
        bool whole;            // a whole text replaced among the edits
        size_t edits, bytes;   // the bounds asked
        bool reverts;
    };
    const Case cases[] = {
        {"edits of parts", false, 10, 1000, true},
        {"exactly at the bounds", false, 3, 22, true},
        {"one edit too many", false, 2, 1000, false},
        {"one byte too many", false, 3, 21, false},
        {"a whole text among them", true, 10, 1000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StringSourceCore> src(Make(old));
        src->log.reset(new EditLog);
        long marks[2] = {src->log->Mark(), 0};
        src->log->KeepOnly(marks, 1);
        // A run of typing (one edit), a deletion, a replacement: 3 edits
        // putting in 7 + 0 + 3 bytes and taking out 0 + 6 + 6.
        ASSERT_EQ(src->Replace(5, 5, "abc", 3), kReplaceDone);
        ASSERT_EQ(src->Replace(8, 8, "defg", 4), kReplaceDone);
        marks[1] = src->log->Mark();  // breaks the run
        src->log->KeepOnly(marks, 2);
        ASSERT_EQ(src->Replace(0, 6, "", 0), kReplaceDone);
        if (c.whole) {
            ASSERT_EQ(src->Replace(0, src->Length(), "new", 3), kReplaceDone);
        }
        marks[1] = src->log->Mark();
        src->log->KeepOnly(marks, 2);
        ASSERT_EQ(src->Replace(3, 9, "XYZ", 3), kReplaceDone);
        const std::string now = src->Text();
        // The later mark is the one taken just now.
        marks[1] = src->log->Mark();
        src->log->KeepOnly(marks, 2);
        std::vector<EditLog::Reversal> steps(1);
        const bool reverts = src->log->Reversals(marks[0], c.edits, c.bytes, &steps);
        EXPECT_EQ(reverts, c.reverts);
        if (!reverts) {
            EXPECT_EQ(steps.size(), 1u) << "steps given although declined";
            continue;
        }
        for (const EditLog::Reversal &r : steps)
            ASSERT_EQ(src->Replace(r.start, r.end, r.text.data(), static_cast<int>(r.text.size())), kReplaceDone);
        EXPECT_EQ(src->Text(), old);
        ExpectSound(*src);
        // The mark taken before the steps gives the text they undid, and
        // the steps back to it undo them in turn.
        size_t room = 0;
        long length = 0;
        char *text = src->log->TextAt(marks[1], *src, false, &room, &length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), now);
        zvcommon::FreeTextBlock(text);
        src->log->KeepOnly(marks + 1, 1);
        ASSERT_TRUE(src->log->Reversals(marks[1], 10, 1000, &steps));
        for (const EditLog::Reversal &r : steps)
            ASSERT_EQ(src->Replace(r.start, r.end, r.text.data(), static_cast<int>(r.text.size())), kReplaceDone);
        EXPECT_EQ(src->Text(), now);
    }
    // A mark the log was told to keep no longer.
    std::unique_ptr<StringSourceCore> src(Make(old));
    src->log.reset(new EditLog);
    const long kept = src->log->Mark();
    ASSERT_EQ(src->Replace(0, 1, "z", 1), kReplaceDone);
    src->log->KeepOnly(&kept, 1);
    ASSERT_EQ(src->Replace(2, 3, "z", 1), kReplaceDone);
    const long later = src->log->Mark();
    src->log->KeepOnly(&later, 1);
    std::vector<EditLog::Reversal> steps;
    EXPECT_FALSE(src->log->Reversals(kept, 10, 1000, &steps));
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(src->log->Reversals(later, 10, 1000, &steps));
}

// Marks taken and kept as the editor keeps them (one or two at a time),
// through a seeded run of every kind of edit: typing runs, deletions,
// replacements across the gap, whole texts set by offered blocks and by
// other bytes, a text that grows past a megabyte and shrinks again.  Every
// kept mark gives the text it was taken on, before and after the marks
// that follow are given up, and the log holds only what they need.
TEST(SourceLog, EveryKeptMarkGivesItsTextThroughARandomRun) {
    std::mt19937 rng(20250117u);
    auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
    std::unique_ptr<StringSourceCore> src(Make("start of the text\nsecond line\n"));
    std::string model = src->Text();
    src->log.reset(new EditLog);
    struct Kept {
        long mark;
        std::string text;
    };
    std::vector<Kept> kept;
    auto keep = [&] {
        std::vector<long> marks;
        for (const Kept &k : kept) marks.push_back(k.mark);
        src->log->KeepOnly(marks.data(), marks.size());
    };
    auto check_all = [&](const char *when) {
        for (const Kept &k : kept) {
            size_t room = 0;
            long length = 0;
            char *text = src->log->TextAt(k.mark, *src, false, &room, &length);
            ASSERT_NE(text, nullptr) << when << ", mark " << k.mark;
            ASSERT_EQ(length, static_cast<long>(k.text.size())) << when;
            ASSERT_TRUE(std::string(text, static_cast<size_t>(length)) == k.text) << when << ", mark " << k.mark;
            ASSERT_EQ(text[length], '\0');
            zvcommon::FreeTextBlock(text);
        }
    };
    long typing_at = -1;
    for (int step = 0; step < 3000; ++step) {
        const long n = static_cast<long>(model.size());
        const int op = static_cast<int>(pick(0, 99));
        std::string bytes;
        long from = 0, to = 0;
        bool offer = false;
        if (op < 35) {  // a typed key or a backspace, mostly at the run's end
            if (typing_at < 0 || typing_at > n || pick(0, 9) == 0) typing_at = pick(0, n);
            if (pick(0, 3) == 0 && typing_at > 0) {
                from = typing_at - 1;
                to = typing_at;
                --typing_at;
            } else {
                from = to = typing_at;
                bytes = std::string(1, static_cast<char>('a' + pick(0, 25)));
                ++typing_at;
            }
        } else if (op < 60) {  // a replacement anywhere
            from = pick(0, n);
            to = std::min(n, from + pick(0, 40));
            bytes = std::string(static_cast<size_t>(pick(0, 30)), static_cast<char>('A' + pick(0, 25)));
        } else if (op < 63) {  // a whole new text
            const size_t size = pick(0, 4) == 0 ? (size_t(1) << 20) + static_cast<size_t>(pick(0, 5000))
                                                : static_cast<size_t>(pick(1, 400));
            bytes = std::string(size, static_cast<char>('0' + pick(0, 9)));
            for (size_t i = 0; i < bytes.size(); i += 1 + static_cast<size_t>(pick(0, 60))) bytes[i] = '\n';
            from = 0;
            to = n;
            offer = pick(0, 1) == 0;
        } else if (op < 75) {  // a mark, kept with at most one older one
            if (kept.size() == 2) kept.erase(kept.begin() + pick(0, 1));
            kept.push_back({src->log->Mark(), model});
            keep();
            typing_at = -1;
            continue;
        } else if (op < 80) {  // a mark given up
            if (!kept.empty()) kept.erase(kept.begin() + pick(0, static_cast<long>(kept.size()) - 1));
            keep();
            continue;
        } else if (op < 83) {  // a mark asked for the last time
            if (kept.empty()) continue;
            const size_t i = static_cast<size_t>(pick(0, static_cast<long>(kept.size()) - 1));
            size_t room = 0;
            long length = 0;
            char *text = src->log->TextAt(kept[i].mark, *src, true, &room, &length);
            ASSERT_NE(text, nullptr);
            ASSERT_TRUE(std::string(text, static_cast<size_t>(length)) == kept[i].text);
            zvcommon::FreeTextBlock(text);
            kept.erase(kept.begin() + static_cast<long>(i));
            keep();
            check_all("after a last use");
            continue;
        } else {
            check_all("along the run");
            continue;
        }
        char *block = nullptr;
        if (offer) {
            const size_t room = StringSourceCore::BlockRoomFor(static_cast<long>(bytes.size()));
            block = static_cast<char *>(std::malloc(room));
            std::memcpy(block, bytes.c_str(), bytes.size() + 1);
            src->offered = block;
            src->offered_room = room;
            src->offer_taken = false;
        }
        const char *data = block ? block : bytes.data();
        const int status = src->Replace(from, to, data, static_cast<int>(bytes.size()));
        if (block && !src->offer_taken) std::free(block);
        src->offered = nullptr;
        if (status == kReplaceDone) model.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), bytes);
        ASSERT_TRUE(src->Text() == model);
        ExpectSound(*src);
    }
    check_all("at the end");
    kept.clear();
    keep();
    EXPECT_EQ(src->log->EditCount(), 0u);
    EXPECT_EQ(src->log->PartBytes(), 0u);
}

// Without the memory to keep what a replacement replaces, the replacement
// is made all the same and the marks that need it give nothing; a mark
// after it is whole.
TEST(SourceLog, AReplacementWithNoMemoryToKeepTheOldTextIsMadeAndItsMarksLost) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ends the process instead of failing";
#else
    std::unique_ptr<StringSourceCore> src(Make(std::string(size_t(96) << 20, 'm')));
    src->log.reset(new EditLog);
    long marks[2] = {src->log->Mark(), 0};
    src->log->KeepOnly(marks, 1);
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
            // The whole text replaced by other bytes: a copy would be kept.
            if (src->Replace(0, src->Length(), "xy", 2) != kReplaceDone) _exit(4);
            marks[1] = src->log->Mark();
            src->log->KeepOnly(marks, 2);
            if (src->Replace(1, 1, "z", 1) != kReplaceDone) _exit(4);
        } catch (...) {
            _exit(7);  // the failure escaped the replacement
        }
        if (src->Text() != "xzy") _exit(6);
        size_t room = 0;
        long length = 0;
        if (src->log->TextAt(marks[0], *src, false, &room, &length) != nullptr) _exit(5);
        char *after = src->log->TextAt(marks[1], *src, false, &room, &length);
        if (after == nullptr || std::string(after) != "xy") _exit(8);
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
