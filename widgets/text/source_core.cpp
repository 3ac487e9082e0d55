// The gap buffer, scanning and search of a string source; no X here.
#include "source_core.h"

#include "../common/text_blocks.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zvtext {

namespace {

bool IsWhite(unsigned char c) { return std::isspace(c) != 0; }

// Walks over the text in one direction: `step` +1 looks at the character
// at a position, -1 at the one before it.  A missing character at either
// edge is never looked at.
struct Walker {
    const StringSourceCore &src;
    int step;
    bool Has(long p) const { return step > 0 ? p < src.length : p > 0; }
    unsigned char At(long p) const { return src.CharAt(step > 0 ? p : p - 1); }
};

}  // namespace

void NormalizeRange(long *start, long *end, long length) {
    *start = Clamp(*start, 0, length);
    *end = Clamp(*end, 0, length);
    if (*end < *start) {
        long t = *start;
        *start = *end;
        *end = t;
    }
}

int StringSourceCore::NextCapacity(int capacity) {
    return capacity < 1024 ? capacity * 2 : capacity + 1024;
}

int StringSourceCore::CapacityFor(int needed) {
    int m = kFirstCapacity;
    while (m <= needed && m < 1024) m = NextCapacity(m);
    // From 1024 on the series steps by 1024: its first value above
    // `needed`, without walking a long text's thousands of steps.
    if (m <= needed) m = (needed / 1024 + 1) * 1024;
    return m;
}

size_t StringSourceCore::RoomFor(int capacity) {
    const size_t c = static_cast<size_t>(capacity);
    return capacity < kRoomFrom ? c : c + c / 16;
}

bool StringSourceCore::Fits(int capacity) const {
    const size_t c = static_cast<size_t>(capacity);
    if (c > room) return false;
    return room == c || (capacity >= kRoomFrom && room <= 2 * c);
}

char *StringSourceCore::NewBlock(int capacity) {
    return zvcommon::AllocTextBlock(RoomFor(capacity));
}

bool StringSourceCore::TakeBlock(char *block, size_t size, long count) {
    const int capacity = CapacityFor(static_cast<int>(count));
    char *grown = size >= RoomFor(capacity) ? block : zvcommon::ReallocTextBlock(block, static_cast<size_t>(count), RoomFor(capacity));
    if (grown == nullptr) return false;
    UseBlock(grown, capacity, count);
    return true;
}

void StringSourceCore::UseBlock(char *block, int capacity, long count) {
    if (giving_old) {
        giving_old = false;
        log->RecordWhole(ptr, room, length, count);
    } else {
        zvcommon::FreeTextBlock(ptr);
    }
    ptr = block;
    room = RoomFor(capacity);
    maxlength = capacity;
    gap_start = ptr + count;
    gap_end = ptr + maxlength - 1;
}

unsigned long StringSourceCore::changes = 0;

StringSourceCore::StringSourceCore(const char *value, int count) {
    ++changes;
    if (value == nullptr || count < 0 || count > kMaxLength) count = 0;
    maxlength = CapacityFor(count + 1);
    ptr = NewBlock(maxlength);
    room = RoomFor(maxlength);
    if (count > 0) std::memcpy(ptr, value, count);
    length = count;
    gap_start = ptr + count;
    gap_end = ptr + maxlength - 1;
}

StringSourceCore *StringSourceCore::Taking(char *block, size_t room, long count) {
    if (block == nullptr || count < 0 || count > kMaxLength) return nullptr;
    StringSourceCore *core = nullptr;
    try {
        core = new StringSourceCore(nullptr, 0);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    if (!core->TakeBlock(block, room, count)) {
        delete core;
        return nullptr;
    }
    core->length = count;
    return core;
}

StringSourceCore::~StringSourceCore() {
    ++changes;
    zvcommon::FreeTextBlock(ptr);
}

char *StringSourceCore::ReleaseText(size_t *room_out, long *length_out) {
    SetGappedBuffer(length);
    ptr[length] = '\0';
    char *text = ptr;
    *room_out = room;
    *length_out = length;
    ptr = gap_start = gap_end = nullptr;
    length = 0;
    maxlength = 0;
    room = 0;
    return text;
}

size_t StringSourceCore::BlockRoomFor(long count) {
    // Beyond what a buffer holds there is no capacity to give room for.
    if (count < kRoomFrom || count > kMaxLength) return static_cast<size_t>(count < 0 ? 0 : count) + 1;
    return RoomFor(CapacityFor(static_cast<int>(count)));
}

unsigned char StringSourceCore::CharAt(long pos) const {
    if (pos < 0 || pos >= length) return 0;
    long before = gap_start - ptr;
    return static_cast<unsigned char>(pos < before ? ptr[pos] : gap_end[pos - before]);
}

const char *StringSourceCore::GetChar(long pos) const {
    if (pos < 0 || pos >= length) return "";
    long before = gap_start - ptr;
    return pos < before ? ptr + pos : gap_end + (pos - before);
}

void StringSourceCore::SetGappedBuffer(long pos) {
    pos = Clamp(pos, 0, length);
    char *target = ptr + pos;
    if (target < gap_start) {
        long n = gap_start - target;
        std::memmove(gap_end - n, target, n);
        gap_start -= n;
        gap_end -= n;
    } else if (target > gap_start) {
        long n = target - gap_start;
        std::memmove(gap_start, gap_end, n);
        gap_start += n;
        gap_end += n;
    }
}

long StringSourceCore::Read(long pos, long last, TextBlock *block) const {
    // A read that starts outside the text gets an empty block.
    last = Clamp(last, 0, length);
    block->ptr = "";
    block->length = 0;
    if (pos < 0 || pos >= last) return 0;
    long before = gap_start - ptr;
    if (pos < before) {
        long end = last < before ? last : before;
        block->ptr = ptr + pos;
        block->length = static_cast<int>(end - pos);
    } else {
        block->ptr = gap_end + (pos - before);
        block->length = static_cast<int>(last - pos);
    }
    return pos + block->length;
}

std::string StringSourceCore::Substring(long from, long to) const {
    NormalizeRange(&from, &to, length);
    std::string out(static_cast<size_t>(to - from), '\0');
    out.resize(static_cast<size_t>(CopyOut(from, to, &out[0])));
    return out;
}

long StringSourceCore::CountLines(long start, long count) const {
    start = Clamp(start, 0, length);
    long end = count < 0 ? start : (count > length - start ? length : start + count);
    long n = 0;
    for (long p = start; p < end; ++p)
        if (CharAt(p) == '\n') ++n;
    return n;
}

int StringSourceCore::CheckReplace(long *start, long *end, int count) const {
    if (*start == *end && count <= 0) return kReplaceNothing;
    NormalizeRange(start, end, length);
    long delta = count - (*end - *start);
    if (!editable || (delta > 0 && length + delta > maxallowed)) return kReplaceRefused;
    if (count < 0 || length + delta > kMaxLength) return kReplaceRefused;
    return kReplaceDone;
}

void StringSourceCore::Reallocate(int capacity) {
    // Text before the gap keeps its offset; the part after it, with the
    // spare slot, keeps its distance from the end.
    long before = gap_start - ptr;
    long after = (ptr + maxlength) - gap_end;
    if (Fits(capacity)) {
        // Within the block: only the part after the gap moves.
        char *to = ptr + capacity - after;
        std::memmove(to, gap_end, after);
        gap_end = to;
        maxlength = capacity;
        return;
    }
    char *fresh = NewBlock(capacity);
    std::memcpy(fresh, ptr, before);
    std::memcpy(fresh + capacity - after, gap_end, after);
    zvcommon::FreeTextBlock(ptr);
    ptr = fresh;
    room = RoomFor(capacity);
    gap_start = ptr + before;
    gap_end = ptr + capacity - after;
    maxlength = capacity;
}

void StringSourceCore::CopyInReplacement(long start, long end, const char *bytes, int count,
                                         long newLength) {
    // The capacity is always a value of the series: growing along it ends
    // at the series' first value above the new length.
    const int capacity = maxlength > newLength ? maxlength : CapacityFor(static_cast<int>(newLength));

    // A shrink to the size the buffer already has changes nothing but the
    // gap's place: it is done by moving the gap (ShrinkIfSparse).
    const int shrunk = CapacityFor(static_cast<int>(newLength));
    if (Sparse(capacity, newLength) && shrunk != maxlength && !Fits(shrunk)) {
        // The shrink after this replacement would copy the whole text once
        // more into a new block: build the buffer it leaves (gap at the
        // end) in one pass.
        char *fresh = NewBlock(shrunk);
        char *out = fresh + CopyOut(0, start, fresh);
        if (count > 0) std::memcpy(out, bytes, count);
        CopyOut(end, length, out + count);
        UseBlock(fresh, shrunk, newLength);
    } else {
        // Open the gap over the replaced range from whichever side moves
        // fewer bytes; grow only then, so that only the text that stays is
        // copied.
        if (gap_start - ptr >= end) {
            SetGappedBuffer(end);
            gap_start -= end - start;
        } else {
            SetGappedBuffer(start);
            gap_end += end - start;
        }
        if (capacity != maxlength) Reallocate(capacity);
        if (count > 0) {
            std::memcpy(gap_start, bytes, count);
            gap_start += count;
        }
    }
}

void StringSourceCore::Reserve(long new_length) {
    if (new_length < maxlength || new_length > kMaxLength) return;
    Reallocate(CapacityFor(static_cast<int>(new_length)));
}

void StringSourceCore::ApplyReplace(long start, long end, const char *bytes, int count) {
    ++changes;
    if (bytes == nullptr || count < 0) count = 0;
    const long delta = count - (end - start);
    const long newLength = length + delta;
    char *offer = offered;
    offered = nullptr;
    const bool whole = offer != nullptr && bytes == offer && start == 0 && end == length && count > 0;
    const bool logging = log && log->Recording();
    if (whole && logging) {
        // The buffer the offered block replaces is the old text once its
        // gap is closed: it goes to the log, not a copy of it.
        SetGappedBuffer(length);
        ptr[length] = '\0';
        giving_old = true;
    }
    if (whole && TakeBlock(offer, offered_room, count)) {
        offer_taken = true;
    } else {
        // Not taken: the buffer is edited in place.
        giving_old = false;
        if (logging) log->Record(*this, start, end, count);
        CopyInReplacement(start, end, bytes, count, newLength);
    }
    length = newLength;

    // Clip the selection against the replaced range, then move it with
    // the text after the range.
    if (hasselection && start < right && left < end) {
        if (left < start)
            right = right < end ? start : left;
        else
            left = end < right ? end : right;
    }
    if (hasselection && left != right) {
        if (end <= left) {
            left += delta;
            right += delta;
        }
        if (right < left) right = left;
    }
    // A selection emptied by a replacement that covered it stays at its old
    // right end, which may now lie past the text: keep it inside.
    if (hasselection) {
        if (left > length) left = length;
        if (right > length) right = length;
    }
}

long StringSourceCore::CopyOut(long from, long to, char *out) const {
    long n = 0;
    TextBlock b;
    while (from < to) {
        long next = Read(from, to, &b);
        if (b.length == 0) break;
        std::memcpy(out + n, b.ptr, b.length);
        n += b.length;
        from = next;
    }
    return n;
}

bool StringSourceCore::Sparse(int capacity, long len) {
    if (capacity == kFirstCapacity) return false;
    return (capacity > 1024 && len <= capacity - 1024) || len <= capacity / 2;
}

void StringSourceCore::ShrinkIfSparse() {
    if (Sparse(maxlength, length)) {
        SetGappedBuffer(length);
        int m = CapacityFor(static_cast<int>(length));
        if (m == maxlength) return;  // same size: the gap at the end is all
        Reallocate(m);
    }
}

int StringSourceCore::Replace(long start, long end, const char *bytes, int count) {
    if (bytes == nullptr) count = 0;
    int status = CheckReplace(&start, &end, count);
    if (status != kReplaceDone) return status;
    ApplyReplace(start, end, bytes, count);
    ShrinkIfSparse();
    return kReplaceDone;
}

long StringSourceCore::ScanParagraphOnce(long p, int step, long *recorded) const {
    Walker w{*this, step};
    *recorded = p;
    while (w.Has(p)) {
        unsigned char c = w.At(p);
        if (!IsWhite(c)) {
            p += step;
            *recorded = p;
            continue;
        }
        if (c == '\n') {
            // A newline whose white run holds a second newline ends the
            // paragraph: stop past that run.
            long q = p;
            int newlines = 0;
            while (w.Has(q) && IsWhite(w.At(q))) {
                if (w.At(q) == '\n') ++newlines;
                q += step;
            }
            if (newlines >= 2) return q;
        }
        p += step;
    }
    return p;
}

long StringSourceCore::LineStop(long pos, int step) const {
    // Each side of the gap is searched as one block.
    const long before = gap_start - ptr;
    if (step > 0) {
        if (pos < 0) pos = 0;
        if (pos < before) {
            const void *hit = std::memchr(ptr + pos, '\n', static_cast<size_t>(before - pos));
            if (hit) return static_cast<const char *>(hit) - ptr;
            pos = before;
        }
        if (pos < length) {
            const void *hit = std::memchr(gap_end + (pos - before), '\n', static_cast<size_t>(length - pos));
            if (hit) return before + (static_cast<const char *>(hit) - gap_end);
        }
        return length;
    }
    if (pos > length) pos = length;
    if (pos > before) {
        const void *hit = memrchr(gap_end, '\n', static_cast<size_t>(pos - before));
        if (hit) return before + (static_cast<const char *>(hit) - gap_end) + 1;
        pos = before;
    }
    if (pos > 0) {
        const void *hit = memrchr(ptr, '\n', static_cast<size_t>(pos));
        if (hit) return static_cast<const char *>(hit) - ptr + 1;
    }
    return 0;
}

long StringSourceCore::Scan(long pos, int type, int dir, int count, bool include) const {
    const int step = dir == kScanRight ? 1 : -1;
    Walker w{*this, step};
    pos = Clamp(pos, 0, length);
    switch (type) {
    case kScanPosition: {
        long n = count;
        if (!include && n > 0) --n;
        pos += step * n;
        break;
    }
    case kScanWhiteSpace:
    case kScanWord: {
        // A word is any run of non-white bytes.
        bool met = false;
        long white_start = pos;
        for (int i = 0; i < count; ++i) {
            met = false;
            while (w.Has(pos) && !IsWhite(w.At(pos))) pos += step;
            if (w.Has(pos)) {
                met = true;
                white_start = pos;
                while (w.Has(pos) && IsWhite(w.At(pos))) pos += step;
            }
        }
        if (!include && count > 0) pos = met ? white_start : (step > 0 ? length : 0);
        break;
    }
    case kScanLine:
        for (int i = 0; i < count; ++i) {
            if (i > 0) pos += step;
            pos = LineStop(pos, step);
        }
        if (include) pos += step;
        break;
    case kScanAll:
        pos = step > 0 ? length : 0;
        break;
    case kScanParagraph:
        for (int i = 0; i < count; ++i) {
            if (i > 0) pos += step;
            pos = Clamp(pos, 0, length);
            long start = pos;
            if (step > 0)
                while (pos > 0 && pos < length && IsWhite(CharAt(pos))) --pos;
            long recorded;
            long stop = ScanParagraphOnce(pos, step, &recorded);
            if (step > 0) {
                pos = stop;
            } else {
                if (recorded == start) ScanParagraphOnce(stop, step, &recorded);
                pos = recorded;
            }
        }
        if (include) pos += step;
        break;
    default:
        return pos;
    }
    return Clamp(pos, 0, length);
}

bool StringSourceCore::FindForwards(long start, const char *pattern, long count,
                                    long *found) const {
    if (pattern == nullptr || count <= 0 || length == 0 || count > length) return false;
    for (long p = Clamp(start, 0, length); p + count <= length; ++p) {
        long i = 0;
        while (i < count && CharAt(p + i) == static_cast<unsigned char>(pattern[i])) ++i;
        if (i == count) {
            *found = p;
            return true;
        }
    }
    return false;
}

bool StringSourceCore::FindBackwards(long start, const char *pattern, long count,
                                     long *found) const {
    if (pattern == nullptr || count <= 0 || length == 0 || count > length) return false;
    long p = Clamp(start, 0, length - count);
    for (; p >= 0; --p) {
        long i = 0;
        while (i < count && CharAt(p + i) == static_cast<unsigned char>(pattern[i])) ++i;
        if (i == count) {
            *found = p;
            return true;
        }
    }
    return false;
}

bool StringSourceCore::GetSelection(long *l, long *r) {
    if (hasselection && 0 <= left && left <= right) {
        *l = left;
        *r = right;
        return true;
    }
    *l = *r = 0;
    hasselection = false;
    return false;
}

std::string StringSourceCore::Check() const {
    if (ptr == nullptr) return "no buffer";
    if (maxlength != kFirstCapacity) {
        int m = kFirstCapacity;
        while (m < maxlength) m = NextCapacity(m);
        if (m != maxlength) return "capacity off the growth series";
    }
    if (room < static_cast<size_t>(maxlength)) return "buffer smaller than its capacity";
    if (gap_start < ptr || gap_start > gap_end || gap_end > ptr + maxlength - 1)
        return "gap outside the buffer";
    if ((gap_start - ptr) + (maxlength - 1 - (gap_end - ptr)) != length)
        return "gap and length disagree";
    if (length > maxlength - 1) return "text larger than the buffer";
    if (hasselection && (left < 0 || left > right || right > length))
        return "selection outside the text";
    return "";
}

}  // namespace zvtext
