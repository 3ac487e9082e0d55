// The line table: where every line of the whole text starts, wrapped
// continuations flagged, kept up to date across edits.  Entry 0 starts at
// position 0; starts increase; total_lines <= table_size.
#include <Xm/ScrolledW.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

#include "linetable_p.h"
#include "text_blocks.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::TW;
using zvtext::W;

namespace {

XmTextPosition StartOf(XmTextWidget tw, unsigned int i) { return zvtext::LineStart(tw, i); }

// The line holding `pos`: the last entry starting at or before it (the
// first line for a position before the text).  Line starts ascend, so a
// binary search keeps edits in a large document independent of its size.
unsigned int LineIndexAt(XmTextWidget tw, XmTextPosition pos) {
    unsigned int lo = 0, hi = tw->text.total_lines;  // answer in [lo, hi)
    while (hi - lo > 1) {
        unsigned int mid = lo + (hi - lo) / 2;
        if (StartOf(tw, mid) <= pos)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Doubles below 1024, then grows by 1024, until `needed` fits.
unsigned int GrownSize(unsigned int size, unsigned int needed) {
    if (size == 0) size = 1;
    while (size < needed) size = size < 1024 ? size * 2 : size + 1024;
    return size;
}

// A table of a large text is a text block: freed, it goes back to the
// system whatever malloc does.
void Resize(XmTextLineTable *table, unsigned int old_size, unsigned int size) {
    const size_t keep = std::min(old_size, size) * sizeof(XmTextLineTableRec);
    char *grown =
        zvcommon::ReallocTextBlock(reinterpret_cast<char *>(*table), keep, size * sizeof(XmTextLineTableRec));
    if (grown == nullptr) XtError("Cannot perform realloc");
    *table = reinterpret_cast<XmTextLineTable>(grown);
}

void ShrinkTable(XmTextWidget tw) {
    unsigned int size = tw->text.table_size;
    unsigned int total = tw->text.total_lines;
    if ((size > 1024 && total <= size - 1024) || total <= size / 2) {
        unsigned int fresh = 64;
        while (fresh <= total) fresh = fresh < 1024 ? fresh * 2 : fresh + 1024;
        Resize(&tw->text.line_table, size, fresh);
        tw->text.table_size = fresh;
    }
}

void Settle(XmTextWidget tw);

// A pending shift whose entries are gone (the table was emptied or cut)
// is dropped.
void ForgetDeadStep(XmTextWidget tw) {
    if (tw->text.table_step >= static_cast<unsigned int>(tw->text.total_lines)) tw->text.table_step_delta = 0;
}

// Opens `count` entries at `index`, copying `entries` (real starts) in
// when given.
void AddLines(XmTextWidget tw, const XmTextLineTableRec *entries, unsigned int count,
              unsigned int index) {
    ForgetDeadStep(tw);
    if (tw->text.table_step_delta != 0) {
        if (tw->text.table_step >= index)
            tw->text.table_step += count;  // the entries moved up keep their shift
        else
            Settle(tw);
    }
    unsigned int total = tw->text.total_lines;
    if (total + count > tw->text.table_size) {
        const unsigned int old_size = tw->text.table_size;
        tw->text.table_size = GrownSize(old_size, total + count);
        Resize(&tw->text.line_table, old_size, tw->text.table_size);
    }
    XmTextLineTable t = tw->text.line_table;
    std::memmove(t + index + count, t + index, (total - index) * sizeof(XmTextLineTableRec));
    tw->text.total_lines += count;
    if (entries) std::memcpy(t + index, entries, count * sizeof(XmTextLineTableRec));
}

// Removes the `count` entries just before `index`.
void RemoveLines(XmTextWidget tw, unsigned int count, unsigned int index) {
    if (count == 0) return;
    ForgetDeadStep(tw);
    if (tw->text.table_step_delta != 0) {
        if (tw->text.table_step >= index)
            tw->text.table_step -= count;
        else if (tw->text.table_step > index - count)
            tw->text.table_step = index - count;
    }
    XmTextLineTable t = tw->text.line_table;
    unsigned int total = tw->text.total_lines;
    std::memmove(t + index - count, t + index, (total - index) * sizeof(XmTextLineTableRec));
    tw->text.total_lines -= count;
    if (tw->text.table_index > static_cast<unsigned int>(tw->text.total_lines - 1))
        tw->text.table_index = tw->text.total_lines - 1;
    ShrinkTable(tw);
}

// True when an entry is one 32-bit word with the start in its low 31 bits
// and the continuation flag on top, as the compiler lays it out here.
bool EntryIsPlainWord() {
    static const bool plain = [] {
        XmTextLineTableRec rec;
        rec.start_pos = 0x12345;
        rec.virt_line = 1;
        uint32_t v;
        std::memcpy(&v, &rec, sizeof v);
        return v == (0x80000000u | 0x12345u);
    }();
    return plain;
}

// Adds delta to the stored starts of entries from..to - 1: word-wise, so
// the compiler can vectorise it, when the layout allows.
void AddTo(XmTextWidget tw, unsigned int from, unsigned int to, long delta) {
    static_assert(sizeof(XmTextLineTableRec) == sizeof(uint32_t), "one word per line");
    XmTextLineTable t = tw->text.line_table;
    const unsigned int n = to;
    if (EntryIsPlainWord()) {
        const uint32_t d = static_cast<uint32_t>(delta);
        unsigned int k = from;
        // Eight at a time: a loop of fixed length is vectorised even where
        // the compiler will not vectorise one of unknown length.
        for (; k + 8 <= n; k += 8) {
            uint32_t v[8];
            std::memcpy(v, &t[k], sizeof v);
            for (uint32_t &x : v) x = (x & 0x80000000u) | ((x + d) & 0x7FFFFFFFu);
            std::memcpy(&t[k], v, sizeof v);
        }
        for (; k < n; ++k) {
            uint32_t v;
            std::memcpy(&v, &t[k], sizeof v);
            v = (v & 0x80000000u) | ((v + d) & 0x7FFFFFFFu);
            std::memcpy(&t[k], &v, sizeof v);
        }
        return;
    }
    for (unsigned int k = from; k < n; ++k)
        t[k].start_pos = static_cast<unsigned int>(t[k].start_pos + delta) & 0x7FFFFFFFu;
}

// Moves the point of the pending shift to `from`: the entries before it
// then hold their real starts.  Costs the distance moved, so a run of
// edits at one place costs nothing per edit however long the text
// (Scintilla's partitioning does the same).
void MoveStep(XmTextWidget tw, unsigned int from) {
    XmTextPart &t = tw->text;
    ForgetDeadStep(tw);
    const unsigned int n = static_cast<unsigned int>(t.total_lines);
    if (t.table_step_delta != 0) {
        if (from > t.table_step)
            AddTo(tw, t.table_step, from < n ? from : n, t.table_step_delta);
        else if (from < t.table_step)
            AddTo(tw, from, t.table_step, -t.table_step_delta);
    }
    t.table_step = from;
}

// Every entry from `from` on moves by delta.
void ShiftEntries(XmTextWidget tw, unsigned int from, long delta) {
    MoveStep(tw, from);
    tw->text.table_step_delta += delta;
}

// No shift pending: every entry holds its real start.
void Settle(XmTextWidget tw) { MoveStep(tw, static_cast<unsigned int>(tw->text.total_lines)); }

// While a wrapping widget inside a scrolled window is not realized its
// width is not final: the table is built at its first resize.
bool WrapWaitsForSize(XmTextWidget tw) {
    Widget parent = XtParent(W(tw));
    return !XtIsRealized(W(tw)) && XmIsScrolledWindow(parent) && XtParent(parent) &&
           XtIsShell(XtParent(parent));
}

XmTextPosition LineStartAfter(XmTextSource source, XmTextPosition pos) {
    return source->Scan(source, pos, XmSELECT_LINE, XmsdRight, 1, True);
}

}  // namespace

namespace zvtext {

void InitializeLineTable(XmTextWidget tw, int size) {
    zvcommon::FreeTextBlock(tw->text.line_table);
    tw->text.line_table =
        reinterpret_cast<XmTextLineTable>(XtCalloc(size, sizeof(XmTextLineTableRec)));
    tw->text.table_size = size;
    tw->text.table_index = 0;
    tw->text.table_step = 0;
    tw->text.table_step_delta = 0;
}

}  // namespace zvtext

extern "C" {

unsigned int _XmTextGetTableIndex(XmTextWidget tw, XmTextPosition pos) {
    return LineIndexAt(tw, pos);
}

XmTextPosition _XmTextFindScroll(XmTextWidget tw, XmTextPosition start, int delta) {
    long last = tw->text.total_lines - 1;
    long target = static_cast<long>(LineIndexAt(tw, start)) + delta;
    if (target < 0) target = 0;
    if (target > last) target = last;
    tw->text.table_index = static_cast<unsigned int>(target);
    return StartOf(tw, target);
}

void _XmTextRealignLineTable(XmTextWidget tw, XmTextLineTable *temp_table, int *temp_table_size,
                             unsigned int cur_index, XmTextPosition cur_start,
                             XmTextPosition cur_end) {
    XmTextSource source = tw->text.source;
    if (!temp_table) Settle(tw);  // the entries are written directly
    XmTextLineTable table = temp_table ? *temp_table : tw->text.line_table;
    unsigned int size = temp_table ? *temp_table_size : tw->text.table_size;
    if (size <= cur_index) {
        const unsigned int old_size = size;
        size = GrownSize(size, cur_index + 1);
        Resize(&table, old_size, size);
    }
    unsigned int i = cur_index;
    table[i].start_pos = static_cast<unsigned int>(cur_start);
    XmTextPosition next_real = LineStartAfter(source, cur_start);
    while (cur_start < cur_end) {
        XmTextPosition pos = _XmTextFindLineEnd(tw, cur_start, nullptr);
        if (pos == PASTENDPOS || pos == cur_end) break;
        if (pos == cur_start)
            pos = source->Scan(source, cur_start, XmSELECT_POSITION, XmsdRight, 1, True);
        if (++i >= size) {
            const unsigned int old_size = size;
            size = GrownSize(size, i + 1);
            Resize(&table, old_size, size);
        }
        table[i].start_pos = static_cast<unsigned int>(pos);
        if (pos == next_real) {
            table[i].virt_line = 0;
            next_real = LineStartAfter(source, next_real);
        } else {
            table[i].virt_line = 1;
        }
        cur_start = pos;
    }
    if (temp_table) {
        *temp_table = table;
        *temp_table_size = static_cast<int>(i + 1);
    } else {
        tw->text.line_table = table;
        tw->text.table_size = size;
        tw->text.total_lines = static_cast<int>(i + 1);
        if (tw->text.table_index >= i + 1) tw->text.table_index = i;
    }
}

void _XmTextUpdateLineTable(Widget w, XmTextPosition start, XmTextPosition end,
                            XmTextBlock block, Boolean update) {
    XmTextPosition cursor;
    zvtext::UpdateLineTableAndView(w, start, end, block, update);
    if (update && zvtext::CursorAfterReplace(zvtext::TW(w), start, end, block ? block->length : 0,
                                             &cursor))
        _XmTextSetCursorPosition(w, cursor);
}

}  // extern "C"

namespace {

// 4. The entries an edit of start..end replaces: s is the line of start,
// r the entries after it up to `mark` (start < end only).
void FindReplacedLines(XmTextWidget tw, XmTextPosition start, XmTextPosition end,
                       XmTextPosition mark, unsigned int *s, unsigned int *r) {
    *s = _XmTextGetTableIndex(tw, start);
    *r = 0;
    if (start < end)
        while (*s + *r + 1 < static_cast<unsigned int>(tw->text.total_lines) &&
               StartOf(tw, *s + *r + 1) <= mark)
            ++*r;
}

// 5. Without wrapping: the entries after the replaced ones shift by
// delta; each newline of the block takes a replaced entry while any is
// left, then new ones; replaced entries left over go.
void UpdateUnwrapped(XmTextWidget tw, XmTextPosition start, XmTextBlock block, long length,
                     long delta, unsigned int s, unsigned int r) {
    const unsigned int j = s + r;
    ShiftEntries(tw, j + 1, delta);
    std::vector<XmTextLineTableRec, zvcommon::TextBlockAllocator<XmTextLineTableRec>> added;
    // Newlines found with memchr: a whole-text set is one pass.
    const char *text = block->ptr;
    const char *stop = text + (length > 0 ? length : 0);
    for (const char *nl = text;
         (nl = static_cast<const char *>(std::memchr(nl, '\n', static_cast<size_t>(stop - nl))));
         ++nl) {
        const long i = nl - text;
        XmTextLineTableRec rec;
        rec.start_pos = static_cast<unsigned int>(start + i + 1);
        rec.virt_line = 0;
        if (r > 0) {
            tw->text.line_table[++s] = rec;
            --r;
        } else {
            added.push_back(rec);
        }
    }
    if (!added.empty()) AddLines(tw, added.data(), added.size(), s + 1);
    RemoveLines(tw, r, j + 1);
}

// 6. With wrapping: where a wrapped line breaks depends on the word that
// follows, which may begin lines earlier (a long word broken by
// character): the lines s..j are wrapped again from the start of the
// logical line to the next line that follows a newline.
void Rewrap(XmTextWidget tw, unsigned int s, unsigned int j, long delta) {
    Settle(tw);  // the entries are written directly
    const unsigned int last = tw->text.total_lines - 1;
    while (s > 0 && tw->text.line_table[s].virt_line) --s;
    XmTextPosition from = StartOf(tw, s);
    // When only continuations follow, none is left to anchor on: the rest
    // of the text is wrapped anew, as for the last line.
    if (j != last) {
        ++j;
        while (j < last && tw->text.line_table[j].virt_line) ++j;
        if (tw->text.line_table[j].virt_line) j = last;
    }
    if (j == last) {
        _XmTextRealignLineTable(tw, nullptr, nullptr, s, from, PASTENDPOS);
        return;
    }
    XmTextPosition to = StartOf(tw, j) + delta;
    int n = static_cast<int>(j - s > 0 ? j - s : 1);
    XmTextLineTable work = reinterpret_cast<XmTextLineTable>(XtCalloc(n, sizeof(XmTextLineTableRec)));
    _XmTextRealignLineTable(tw, &work, &n, 0, from, to);
    long net = n - static_cast<long>(j - s);
    if (net < 0)
        RemoveLines(tw, static_cast<unsigned int>(-net), j);
    else if (net > 0)
        AddLines(tw, nullptr, static_cast<unsigned int>(net), j);
    for (int k = 1; k < n; ++k) tw->text.line_table[s + k] = work[k];
    zvcommon::FreeTextBlock(work);
    ShiftEntries(tw, s + n, delta);
}

// 7. The view follows an edit that begins above its top: a top below the
// edit moves with the text, a top inside it keeps its line's index.
void KeepTopAfterEdit(XmTextWidget tw, XmTextPosition start, XmTextPosition end, long delta,
                      unsigned int top_index) {
    XmTextPart &t = tw->text;
    if (start < t.top_character) {
        XmTextPosition top;
        if (end < t.top_character) {
            top = t.top_character + delta;
        } else {
            long line = top_index;
            if (line > t.total_lines - 1) line = t.total_lines - 1;
            if (line < 0) line = 0;
            top = StartOf(tw, line);
        }
        t.top_character = t.new_top = top;
        if (top < t.redraw_from) t.redraw_from = top;
        long line = _XmTextGetTableIndex(tw, top);
        t.top_line = static_cast<int>(line > t.total_lines - 1 ? t.total_lines - 1 : line);
    }
    if (t.table_index > static_cast<unsigned int>(t.total_lines - 1))
        t.table_index = t.total_lines - 1;
}

}  // namespace

namespace zvtext {

void UpdateLineTableAndView(Widget w, XmTextPosition start, XmTextPosition end, XmTextBlock block,
                            bool update_view) {
    XmTextWidget tw = TW(w);
    // 1, 2.
    const long length = block ? block->length : 0;
    const long delta = length - (end - start);
    const bool wrap = _XmTextShouldWordWrap(tw);
    if (tw->text.line_table == nullptr)
        zvtext::InitializeLineTable(tw, tw->text.edit_mode == XmSINGLE_LINE_EDIT ? 1 : 64);
    if (start == end && length == 0) return;

    const unsigned int top_index = _XmTextGetTableIndex(tw, tw->text.top_character);
    // 3. An unsized wrapping widget leaves the table to its first resize;
    // the cursor and top still follow the edit.
    if (!(wrap && WrapWaitsForSize(tw))) {
        unsigned int s, r;
        FindReplacedLines(tw, start, end, wrap && delta > 0 ? end + delta : end, &s, &r);
        if (!wrap)
            UpdateUnwrapped(tw, start, block, length, delta, s, r);
        else
            Rewrap(tw, s, s + r, delta);
    }
    if (update_view) KeepTopAfterEdit(tw, start, end, delta, top_index);
}

}  // namespace zvtext

extern "C" {

int _XmTextGetTotalLines(Widget w) { return TW(w)->text.total_lines; }

XmTextLineTable _XmTextGetLineTable(Widget w, int *total_lines) {
    XmTextWidget tw = TW(w);
    *total_lines = tw->text.total_lines;
    XmTextLineTable copy = reinterpret_cast<XmTextLineTable>(
        XtMalloc(tw->text.total_lines * sizeof(XmTextLineTableRec)));
    std::memcpy(copy, tw->text.line_table, tw->text.total_lines * sizeof(XmTextLineTableRec));
    for (int i = 0; i < tw->text.total_lines; ++i) copy[i].start_pos = zvtext::LineStart(tw, i);
    return copy;
}

}  // extern "C"

namespace zvtext {

bool CursorAfterReplace(XmTextWidget tw, XmTextPosition start, XmTextPosition end, long length,
                        XmTextPosition *cursor) {
    const XmTextPosition at = tw->text.cursor_position;
    if (!(start < at && tw->text.cursor_hold == 0)) return false;
    *cursor = at >= end ? at + (length - (end - start)) : (at > start + length ? start + length : at);
    return true;
}

}  // namespace zvtext
