// The edits made to a text since its marks, and the text at a mark built
// again from them; no X here.
#include "edit_log.h"

#include "source_core.h"
#include "../common/text_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zvtext {

namespace {
unsigned long logs_made = 0;
}  // namespace

EditLog::EditLog() : id_(++logs_made) {}

EditLog::~EditLog() {
    for (Edit &e : edits_) Drop(e);
}

long EditLog::Mark() {
    merge_ = false;
    marks_.push_back(End());
    return End();
}

bool EditLog::Recording() const {
    // A mark after the last whole text replaced needs every edit to come.
    for (long m : marks_)
        if (m >= lost_below_ && m >= first_ && m > last_whole_) return true;
    return false;
}

long EditLog::WholeFrom(long mark) const {
    for (long m = std::max(mark, first_); m < End(); ++m)
        if (At(m).whole) return m;
    return End();
}

void EditLog::Drop(Edit &e) {
    if (e.dead) return;
    zvcommon::FreeTextBlock(e.removed);
    if (!e.whole) part_bytes_ -= e.room + sizeof(Edit);
    e.removed = nullptr;
    e.room = 0;
    e.dead = true;
}

void EditLog::LoseAll() {
    for (Edit &e : edits_) Drop(e);
    const long next = End() + 1;
    edits_.clear();
    first_ = lost_below_ = next;
    merge_ = false;
}

void EditLog::KeepOnly(const long *marks, size_t count) {
    marks_.assign(marks, marks + count);
    // A mark needs the edits from it up to the first whole text replaced
    // after it (which holds the text at the mark), or all of them.
    std::vector<bool> needed(edits_.size(), false);
    for (long m : marks_) {
        if (m < first_ || m < lost_below_) continue;
        const long whole = WholeFrom(m);
        const long last = whole < End() ? whole : End() - 1;
        for (long k = m; k <= last; ++k) needed[static_cast<size_t>(k - first_)] = true;
    }
    for (size_t i = 0; i < edits_.size(); ++i)
        if (!needed[i]) Drop(edits_[i]);
    while (!edits_.empty() && edits_.front().dead) {
        edits_.pop_front();
        ++first_;
    }
}

bool EditLog::Merges(long start, long end) const {
    if (!merge_ || edits_.empty()) return false;
    const Edit &last = edits_.back();
    if (last.whole || last.lost || last.dead) return false;
    // The new edit touches what the last one put in.
    return start <= last.start + last.inserted && end >= last.start;
}

void EditLog::Append(Edit &&e) {
    const size_t counted = e.whole ? 0 : e.room + sizeof(Edit);
    try {
        edits_.push_back(e);
    } catch (...) {
        zvcommon::FreeTextBlock(e.removed);
        throw;
    }
    part_bytes_ += counted;
    merge_ = true;
    if (edits_.back().whole) last_whole_ = End() - 1;
}

void EditLog::Merge(const StringSourceCore &text, long start, long end, long count) {
    // The last edit put its bytes at a..b; the new one replaces start..end,
    // which overlaps or touches a..b.  Bytes it replaces outside a..b were
    // there before the last edit: they join what that edit replaced.
    Edit &last = edits_.back();
    const long a = last.start, b = last.start + last.inserted;
    const long before = start < a ? a - start : 0;
    const long after = end > b ? end - b : 0;
    if (before > 0 || after > 0) {
        const long length = last.length + before + after;
        const size_t needed = static_cast<size_t>(length) + 1;
        if (last.room < needed) {
            // Room to spare: a run of deletions grows it a byte at a time.
            const size_t room = needed + needed / 2 + 16;
            char *grown = zvcommon::ReallocTextBlock(last.removed, static_cast<size_t>(last.length) + 1, room);
            if (grown == nullptr) {
                Drop(last);
                last.dead = false;
                last.lost = true;
                part_bytes_ += sizeof(Edit);
                return;
            }
            part_bytes_ += room - last.room;
            last.removed = grown;
            last.room = room;
        }
        std::memmove(last.removed + before, last.removed, static_cast<size_t>(last.length));
        text.CopyOut(start, a, last.removed);
        text.CopyOut(b, end, last.removed + before + last.length);
        last.length = length;
        last.removed[length] = '\0';
    }
    const long from = std::min(start, a);
    last.inserted = std::max(end, b) - from - (end - start) + count;
    last.start = from;
}

void EditLog::Record(const StringSourceCore &text, long start, long end, long count) {
    if (!Recording()) return;
    const bool whole = start == 0 && end == text.Length();
    try {
        if (!whole && Merges(start, end)) {
            Merge(text, start, end, count);
            return;
        }
        Edit e;
        e.start = start;
        e.inserted = count;
        e.length = end - start;
        e.whole = whole;
        try {
            e.room = static_cast<size_t>(e.length) + 1;
            e.removed = zvcommon::AllocTextBlock(e.room);
            text.CopyOut(start, end, e.removed);
            e.removed[e.length] = '\0';
        } catch (const std::bad_alloc &) {
            e.removed = nullptr;
            e.room = 0;
            e.lost = true;
        }
        Append(std::move(e));
    } catch (...) {
        LoseAll();
    }
}

void EditLog::RecordWhole(char *old, size_t room, long length, long count) {
    if (!Recording()) {
        zvcommon::FreeTextBlock(old);
        return;
    }
    Edit e;
    e.inserted = count;
    e.removed = old;
    e.room = room;
    e.length = length;
    e.whole = true;
    try {
        Append(std::move(e));
    } catch (...) {
        LoseAll();
    }
}

bool EditLog::Reversals(long mark, size_t most_edits, size_t most_bytes, std::vector<Reversal> *steps) const {
    if (mark < first_ || mark < lost_below_ || mark > End()) return false;
    if (static_cast<size_t>(End() - mark) > most_edits) return false;
    size_t bytes = 0;
    for (long m = mark; m < End(); ++m) {
        const Edit &e = At(m);
        if (e.whole || e.lost || e.dead) return false;
        bytes += static_cast<size_t>(e.inserted) + static_cast<size_t>(e.length);
        if (bytes > most_bytes) return false;
    }
    std::vector<Reversal> found;
    found.reserve(static_cast<size_t>(End() - mark));
    for (long m = End() - 1; m >= mark; --m) {
        const Edit &e = At(m);
        found.push_back({e.start, e.start + e.inserted, e.removed ? Bytes(e.removed, static_cast<size_t>(e.length)) : Bytes()});
    }
    steps->swap(found);
    return true;
}

bool EditLog::WholeNeededByOthers(long mark, long whole) const {
    bool skipped = false;
    for (long m : marks_) {
        if (m == mark && !skipped) {
            skipped = true;
            continue;
        }
        if (m >= first_ && m >= lost_below_ && m <= whole && WholeFrom(m) == whole) return true;
    }
    return false;
}

char *EditLog::TextAt(long mark, const StringSourceCore &now, bool last_use, size_t *room, long *length) {
    if (mark < first_ || mark < lost_below_ || mark > End()) return nullptr;
    const long whole = WholeFrom(mark);
    for (long m = mark; m <= whole && m < End(); ++m)
        if (At(m).lost || At(m).dead) return nullptr;

    // The text the edits from `mark` on are undone on: the whole text the
    // first whole replacement took away, or the text as it is.
    char *base = nullptr;
    size_t base_room = 0;
    long base_length = 0;
    if (whole < End() && last_use && !WholeNeededByOthers(mark, whole)) {
        Edit &w = At(whole);
        base = w.removed;
        base_room = w.room;
        base_length = w.length;
        w.removed = nullptr;
        Drop(w);
    } else {
        const char *from = whole < End() ? At(whole).removed : nullptr;
        base_length = whole < End() ? At(whole).length : now.Length();
        base_room = StringSourceCore::BlockRoomFor(base_length);
        try {
            base = zvcommon::AllocTextBlock(base_room);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        if (from)
            std::memcpy(base, from, static_cast<size_t>(base_length));
        else
            now.CopyOut(0, base_length, base);
        base[base_length] = '\0';
    }
    if (whole == mark) {
        *room = base_room;
        *length = base_length;
        return base;
    }
    // The edits undone from the last to the first, on a gap buffer: each
    // puts back what it replaced.
    StringSourceCore *undone = StringSourceCore::Taking(base, base_room, base_length);
    if (undone == nullptr) {
        zvcommon::FreeTextBlock(base);
        return nullptr;
    }
    char *text = nullptr;
    try {
        for (long m = whole - 1; m >= mark; --m) {
            const Edit &e = At(m);
            undone->Replace(e.start, e.start + e.inserted, e.removed, static_cast<int>(e.length));
        }
        text = undone->ReleaseText(room, length);
    } catch (const std::bad_alloc &) {
        text = nullptr;
    }
    delete undone;
    return text;
}

}  // namespace zvtext
