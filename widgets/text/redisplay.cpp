// Visible lines, repaint ranges, highlights and the one deferred
// redisplay.  Changes only record what must be shown again; Redisplay
// refigures the visible lines from the top position, keeps lines that are
// still right, has the output copy lines that only moved, and draws the
// rest line by line through the output's Draw.
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>

#include <cstring>
#include <vector>

#include "input_p.h"
#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::TW;
using zvtext::W;

namespace {

// p within the positions of the text (first_position..last_position).
XmTextPosition ClampToText(XmTextWidget tw, XmTextPosition p) {
    if (p < tw->text.first_position) return tw->text.first_position;
    if (p > tw->text.last_position) return tw->text.last_position;
    return p;
}

// Room for `count` entries in the visible-line array; new entries start
// past the text, unchanged and without extra.
void EnsureLines(XmTextWidget tw, Cardinal count) {
    XmTextPart &t = tw->text;
    if (t.maximum_lines >= count) return;
    t.line = reinterpret_cast<Line>(
        XtRealloc(reinterpret_cast<char *>(t.line), count * sizeof(LineRec)));
    for (Cardinal k = t.maximum_lines; k < count; ++k) {
        t.line[k].start = PASTENDPOS;
        t.line[k].changed = False;
        t.line[k].changed_position = PASTENDPOS;
        t.line[k].past_end = True;
        t.line[k].extra = nullptr;
    }
    t.maximum_lines = count;
}

// ---- Repaint ranges. ----

void AddRedraw(XmTextWidget tw, XmTextPosition from, XmTextPosition to) {
    XmTextPart &t = tw->text;
    // The end of the text has no character of its own: repaint the line
    // of the last one.
    if (from == t.last_position && zvtext::RowsShown(tw) >= 1) {
        XmTextSource source = t.source;
        from = source->Scan(source, from, XmSELECT_POSITION, XmsdLeft, 1, True);
    }
    if (from >= to) return;
    Ranges &r = t.repaint;
    for (Cardinal i = 0; i < r.number; ++i) {
        RangeRec &range = r.range[i];
        if (from <= range.to && range.from <= to) {
            if (from < range.from) range.from = from;
            if (to > range.to) range.to = to;
            return;
        }
    }
    if (r.number == r.maximum) {
        r.maximum = r.number + 1;
        r.range = reinterpret_cast<RangeRec *>(
            XtRealloc(reinterpret_cast<char *>(r.range), r.maximum * sizeof(RangeRec)));
    }
    r.range[r.number].from = from;
    r.range[r.number].to = to;
    ++r.number;
}

// ---- Highlights. ----

// The record in force at a position: searching down from the last, the
// first below it (strict) or at or below it; the first record otherwise.
Cardinal FindHighlight(const _XmHighlightData &h, XmTextPosition position, bool strict) {
    for (Cardinal i = h.number; i-- > 0;) {
        if (strict ? h.list[i].position < position : h.list[i].position <= position) return i;
    }
    return 0;
}

void InsertHighlight(_XmHighlightData &h, XmTextPosition position, XmHighlightMode mode) {
    Cardinal i = FindHighlight(h, position, false);
    if (h.list[i].position == position) {
        h.list[i].mode = mode;
        return;
    }
    if (h.number == h.maximum) {
        h.maximum = h.number + 1;
        h.list = reinterpret_cast<_XmHighlightRec *>(
            XtRealloc(reinterpret_cast<char *>(h.list), h.maximum * sizeof(_XmHighlightRec)));
    }
    std::memmove(h.list + i + 2, h.list + i + 1, (h.number - i - 1) * sizeof(_XmHighlightRec));
    h.list[i + 1].position = position;
    h.list[i + 1].mode = mode;
    ++h.number;
}

// After a deletion: records past the deleted text move back with it;
// records inside it collapse onto its start, where the last of them holds
// (its mode covers the text that now follows), so the list stays sorted.
void ShiftHighlights(XmTextWidget tw, _XmHighlightData &h, XmTextPosition position, long delta) {
    if (h.number == 0) return;
    for (Cardinal i = 0; i < h.number; ++i) {
        XmTextPosition &p = h.list[i].position;
        if (p > position - delta)
            p = ClampToText(tw, p + delta);
        else if (p > position)
            p = position;
    }
    Cardinal out = 0;
    for (Cardinal i = 0; i < h.number; ++i) {
        if (out > 0 && h.list[i].position <= h.list[out - 1].position) {
            h.list[out - 1].mode = h.list[i].mode;
            continue;
        }
        h.list[out++] = h.list[i];
    }
    h.list[0].position = 0;
    Cardinal merged = 1;
    for (Cardinal i = 1; i < out; ++i)
        if (h.list[i].mode != h.list[merged - 1].mode) h.list[merged++] = h.list[i];
    h.number = merged;
}

// Repaints every stretch whose mode differs between the list shown by
// the last redisplay and the current one.
void FindHighlightingChanges(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    const _XmHighlightData &o = t.old_highlight, &n = t.highlight;
    if (o.number == 0 || n.number == 0) return;
    const XmTextPosition last = t.last_position;
    Cardinal i = 0, j = 0;
    XmTextPosition pos = 0;
    while (pos < last) {
        while (i + 1 < o.number && o.list[i + 1].position <= pos) ++i;
        while (j + 1 < n.number && n.list[j + 1].position <= pos) ++j;
        XmTextPosition next = last;
        if (i + 1 < o.number && o.list[i + 1].position < next) next = o.list[i + 1].position;
        if (j + 1 < n.number && n.list[j + 1].position < next) next = n.list[j + 1].position;
        if (o.list[i].mode != n.list[j].mode) AddRedraw(tw, pos, next);
        if (next <= pos) break;
        pos = next;
    }
}

// ---- Refiguring the visible lines. ----

// Pixels of lines that only moved are copied; what cannot be copied is
// repainted.
void DoMove(XmTextWidget tw, int first_old, int last_old, int first_new) {
    XmTextPart &t = tw->text;
    zvtext::CursorOff(tw);
    bool moved = t.disable_depth == 0 && XtIsRealized(W(tw)) &&
                 t.output->MoveLines(tw, first_old, last_old, first_new);
    if (!moved) {
        for (int k = first_new; k <= first_new + last_old - first_old; ++k)
            AddRedraw(tw, t.line[k].start, t.line[k + 1].start);
    }
    _XmTextResetClipOrigin(tw, t.cursor_position, False);
    zvtext::CursorOn(tw);
}

// The top line follows the top position.
void SetTopLine(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    if (t.line_table == nullptr || t.total_lines < 1) return;
    t.top_line = static_cast<int>(_XmTextGetTableIndex(tw, t.top_character));
}

// The request to show `position` after a refigure: a new top, and True
// when the lines must be refigured again.
bool ApplyForcedPosition(XmTextWidget tw, XmTextPosition position) {
    XmTextPart &t = tw->text;
    if (position < t.top_character) {
        t.new_top = t.line_table[_XmTextGetTableIndex(tw, position)].start_pos;
        return true;
    }
    bool below = position > t.bottom_position ||
                 (t.number_lines > 0 && position == t.line[t.number_lines].start);
    if (!below) return false;
    // The position's line becomes the last row.
    if (position > t.last_position) position = t.last_position;
    long index = _XmTextGetTableIndex(tw, position);
    long top = index - (zvtext::RowsShown(tw) - 1);
    if (top < 0) top = 0;
    t.new_top = t.line_table[top].start_pos;
    t.pending_scroll = 0;
    return true;
}

// The visible lines of the last pass, walked in step with the new ones.
class OldLines {
  public:
    // The lines as they were; their extras now belong to this copy.
    explicit OldLines(XmTextPart &t) : lines_(t.line, t.line + t.number_lines + 1) {
        for (Cardinal k = 0; k <= t.number_lines; ++k) t.line[k].extra = nullptr;
    }
    ~OldLines() {
        for (LineRec &l : lines_) XtFree(reinterpret_cast<char *>(l.extra));
    }
    OldLines(const OldLines &) = delete;
    OldLines &operator=(const OldLines &) = delete;

    // Moves to the first old line that does not start before `start` and
    // answers its start; -1 once the old lines give out or stop rising.
    XmTextPosition Advance(XmTextPosition start) {
        const Cardinal count = static_cast<Cardinal>(lines_.size());
        while (!exhausted_ && j_ < count && lines_[j_].start < start) {
            if (j_ + 1 < count && lines_[j_ + 1].start <= lines_[j_].start) exhausted_ = true;
            else ++j_;
        }
        if (j_ >= count) exhausted_ = true;
        return exhausted_ ? -1 : lines_[j_].start;
    }
    // The old line reached has one after it (its end is known).
    bool HasNext() const { return !exhausted_ && j_ + 1 < lines_.size(); }
    int Index() const { return static_cast<int>(j_); }
    LineRec &Current() { return lines_[j_]; }
    const LineRec &Next() const { return lines_[j_ + 1]; }

  private:
    std::vector<LineRec> lines_;
    Cardinal j_ = 0;
    bool exhausted_ = false;
};

// Lines that kept their pixels but moved: a run of them is copied at once.
class MoveRun {
  public:
    // Old line `oi` shows again as line `ni` (start..next).
    void Add(XmTextWidget tw, int oi, int ni, XmTextPosition start, XmTextPosition next) {
        if (open_ && oi == old_last_ + 1 && ni == new_first_ + (oi - old_first_)) {
            old_last_ = oi;
        } else if (!open_ || oi > new_first_ + (old_last_ - old_first_)) {
            Flush(tw);
            open_ = true;
            old_first_ = old_last_ = oi;
            new_first_ = ni;
        } else {
            // Its old pixels lie where the open run will be copied: repaint.
            AddRedraw(tw, start, next);
        }
    }
    void Flush(XmTextWidget tw) {
        if (open_) DoMove(tw, old_first_, old_last_, new_first_);
        open_ = false;
    }

  private:
    bool open_ = false;
    int old_first_ = 0, old_last_ = 0, new_first_ = 0;
};

// The top of the view: a pending scroll applied, never above the text;
// the visible lines start over from it.
void SettleTop(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    if (t.pending_scroll != 0) {
        t.new_top = _XmTextFindScroll(tw, t.new_top, t.pending_scroll);
        t.pending_scroll = 0;
    }
    if (t.new_top < t.first_position) t.new_top = t.first_position;
    t.top_character = t.new_top;
    SetTopLine(tw);
    t.line[0].start = t.top_character;
    t.line[0].past_end = False;
    t.line[0].extra = nullptr;
    t.line[0].changed = False;
    t.number_lines = 0;
}

// The line that starts where an old line started, above the first
// change, is the same line as before.
bool SameAsBefore(XmTextWidget tw, XmTextPosition start, XmTextPosition old_start,
                  bool has_old_next) {
    return start < tw->text.redraw_from && old_start == start && has_old_next;
}

// Measures visible line i from `start` and answers where the next one
// starts.  An unchanged old line (`kept`) keeps its measurement.
XmTextPosition MeasureVisibleLine(XmTextWidget tw, Cardinal i, XmTextPosition start,
                                  OldLines *kept, XmTextPosition last) {
    XmTextPart &t = tw->text;
    if (kept) {
        t.line[i].extra = kept->Current().extra;
        kept->Current().extra = nullptr;
        t.line[i].past_end = !t.output->MeasureLine(tw, i, start, nullptr, nullptr);
        return kept->Next().start;
    }
    XmTextPosition next;
    LineTableExtra extra = nullptr;
    t.line[i].past_end = !t.output->MeasureLine(tw, i, start, &next, &extra);
    t.line[i].extra = extra;
    if (!t.line[i].past_end && next == PASTENDPOS && start != PASTENDPOS)
        AddRedraw(tw, start, last);
    return next;
}

// What line i (start..next) needs shown: nothing when it is the old line
// in place, a copy when it only moved (`matched`: the old line had the
// same start and end), else a repaint.
void NoteLineChange(XmTextWidget tw, Cardinal i, XmTextPosition start, XmTextPosition next,
                    bool matched, OldLines &old, MoveRun &run, XmTextPosition last) {
    if (!matched) {
        AddRedraw(tw, start, next);
        return;
    }
    const int oi = old.Index(), ni = static_cast<int>(i);
    if (oi != ni && next >= last) AddRedraw(tw, last, last);
    if (old.Current().changed) AddRedraw(tw, old.Current().changed_position, next);
    if (oi != ni && start != PASTENDPOS) run.Add(tw, oi, ni, start, next);
}

// The entry after line i starts at `next`, unchanged.
void StartLineAfter(XmTextPart &t, Cardinal i, XmTextPosition next) {
    t.line[i].changed = False;
    LineRec &following = t.line[i + 1];
    following.start = next;
    following.changed = False;
    following.changed_position = PASTENDPOS;
    following.past_end = False;
    following.extra = nullptr;
}

// After a pass: True when the top must move and the lines be refigured
// again (a top at the end of a text that has more lines, a position that
// must be shown); `pending` receives that position.
bool NeedsAnotherPass(XmTextWidget tw, XmTextPosition last, XmTextPosition *pending) {
    XmTextPart &t = tw->text;
    bool again = false;
    if (t.top_character >= last && last > t.first_position && zvtext::RowsShown(tw) > 1) {
        t.pending_scroll -= 1;
        again = true;
    }
    if (t.force_position >= 0) {
        if (ApplyForcedPosition(tw, t.force_position)) again = true;
        *pending = t.force_position;
        t.force_position = -1;
    }
    return again;
}

// One pass over the visible lines from new_top.  Returns True when
// another pass is needed; `pending` receives a position to make visible.
bool RefigureOnce(XmTextWidget tw, XmTextPosition *pending) {
    XmTextPart &t = tw->text;
    t.in_refigure_lines = True;
    t.needs_refigure_lines = False;
    if (XtIsRealized(W(tw))) zvtext::CursorOff(tw);
    const XmTextPosition last = t.last_position;
    {
        OldLines old(t);
        MoveRun run;
        SettleTop(tw);
        // Line by line from the top until a line lies past the end.
        for (Cardinal i = 0;; ++i) {
            EnsureLines(tw, i + 2);
            const XmTextPosition start = t.line[i].start;
            const XmTextPosition old_start = old.Advance(start);
            const bool has_old_next = old.HasNext();
            const bool unchanged = SameAsBefore(tw, start, old_start, has_old_next) &&
                                   !old.Current().changed && !old.Next().changed;
            const XmTextPosition next =
                MeasureVisibleLine(tw, i, start, unchanged ? &old : nullptr, last);
            if (!t.line[i].past_end) {
                const bool matched = SameAsBefore(tw, start, old_start, has_old_next) &&
                                     old.Next().start == next;
                NoteLineChange(tw, i, start, next, matched, old, run, last);
            }
            StartLineAfter(t, i, next);
            if (t.line[i].past_end) {
                t.bottom_position = start < last ? start : last;
                break;
            }
            t.number_lines++;
        }
        // The entry past the last visible line is only a start.
        t.line[t.number_lines].past_end = True;
        run.Flush(tw);
    }
    t.in_refigure_lines = False;
    return NeedsAnotherPass(tw, last, pending);
}

void RefigureLines(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    if (t.in_refigure_lines || !t.needs_refigure_lines) return;
    const bool realized = XtIsRealized(W(tw));
    XmTextPosition pending = -1;
    // Each pass settles the top a little more; a few always suffice, the
    // bound only keeps a broken measure from looping.
    for (int pass = 0;; ++pass) {
        bool again = RefigureOnce(tw, &pending);
        if (again && pass < 16) {
            t.needs_refigure_lines = True;
            if (realized) zvtext::CursorOn(tw);
            continue;
        }
        t.needs_refigure_lines = False;
        AddRedraw(tw, t.redraw_from, t.bottom_position);
        t.redraw_from = PASTENDPOS;
        if (pending >= 0) t.output->MakePositionVisible(tw, pending);
        if (realized) zvtext::CursorOn(tw);
        return;
    }
}

// ---- Drawing. ----

// Ranges end before `to`: the line starting at `to` is drawn only when
// the range is empty (a line of its own, such as an empty last line).
void DrawLines(XmTextWidget tw, XmTextPosition from, XmTextPosition to, XmHighlightMode mode) {
    XmTextPart &t = tw->text;
    int line = _XmTextPosToLine(tw, from);
    // An empty range draws its line once.  A range ending where the empty
    // last line starts draws that line too: its drawing clears the rows
    // below the text, which a shorter text no longer covers.
    for (bool first = true;
         (from < to || (from == to && (first || from == t.last_position))) && line != NOLINE &&
         line < static_cast<int>(t.number_lines);
         first = false) {
        XmTextPosition next = t.line[line + 1].start;
        t.output->Draw(tw, line, from, next < to ? next : to, mode);
        from = next;
        ++line;
    }
}

// Draws from..to, each stretch of one highlight mode on its own.
void DisplayText(XmTextWidget tw, XmTextPosition from, XmTextPosition to) {
    XmTextPart &t = tw->text;
    if (from < t.top_character) from = t.top_character;
    if (to > t.bottom_position) to = t.bottom_position;
    if (to < from) return;
    const _XmHighlightData &h = t.highlight;
    Cardinal a = FindHighlight(h, from, false);
    Cardinal b = FindHighlight(h, to, true);
    if (b < a) b = a;
    for (Cardinal k = a; k <= b; ++k) {
        XmTextPosition seg_from = k == a ? from : h.list[k].position;
        XmTextPosition seg_to = k == b ? to : h.list[k + 1].position;
        DrawLines(tw, seg_from, seg_to, h.list[k].mode);
    }
}

void RedrawChanges(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    zvtext::CursorOff(tw);
    while (t.repaint.number > 0) {
        Ranges &r = t.repaint;
        XmTextPosition from = r.range[0].from, to = r.range[0].to;
        for (Cardinal i = 1; i < r.number; ++i) {
            if (r.range[i].from < from) from = r.range[i].from;
            if (r.range[i].to > to) to = r.range[i].to;
        }
        r.number = 0;
        DisplayText(tw, from, to);
    }
    if (t.last_position == t.first_position)
        t.output->Draw(tw, 0, t.first_position, t.last_position, XmHIGHLIGHT_NORMAL);
    zvtext::CursorOn(tw);
}

void RedisplayUnlessDisabled(XmTextWidget tw) {
    if (tw->text.disable_depth == 0) zvtext::Redisplay(tw);
}

void RefigureIfNeeded(XmTextWidget tw) {
    if (tw->text.needs_refigure_lines) RefigureLines(tw);
}

// ---- Reaction to a change of the text. ----

// A change whose extent is not given (creation, a new source, a full
// redraw, the output's own requests).
void InvalidateWhole(XmTextWidget tw, XmTextPosition position, XmTextPosition topos) {
    XmTextPart &t = tw->text;
    if (topos == t.top_character && position != topos) {
        t.pending_scroll -= 1;
        if (position < t.redraw_from) t.redraw_from = position;
    }
    if (position < t.top_character && topos > t.bottom_position) {
        t.new_top = position;
        t.pending_scroll -= 1;
        if (position < t.redraw_from) t.redraw_from = position;
    }
    if (t.in_resize && t.line_table && t.top_line > 0) {
        // A taller window shows lines above the top instead of empty rows.
        const int rows = zvtext::RowsShown(tw);
        const int below = t.total_lines - t.top_line;
        if (below < rows) {
            int top = t.top_line - (rows - below);
            if (top < 0) top = 0;
            t.top_line = top;
            t.top_character = t.new_top = t.line_table[top].start_pos;
        }
    }
    if (position < t.redraw_from) t.redraw_from = position;
}

// position..topos was replaced by delta more characters.
void InvalidateChange(XmTextWidget tw, XmTextPosition position, XmTextPosition topos,
                      long delta) {
    XmTextPart &t = tw->text;

    Ranges &r = t.repaint;
    for (Cardinal i = 0; i < r.number; ++i) {
        RangeRec &range = r.range[i];
        if ((range.from > position && range.from != PASTENDPOS) ||
            (range.from == position && delta > 0))
            range.from += delta;
        if (range.to > position || (range.to == position && delta < 0)) range.to += delta;
        range.from = ClampToText(tw, range.from);
        range.to = ClampToText(tw, range.to);
    }

    if (delta < 0) {
        ShiftHighlights(tw, t.highlight, position, delta);
        if (t.highlight_changed) ShiftHighlights(tw, t.old_highlight, position, delta);
    }

    // Line starts move with the text; lines whose start was deleted go.
    int deleted = 0, first_deleted = -1;
    for (Cardinal i = 0; i <= t.number_lines && i < t.maximum_lines; ++i) {
        LineRec &l = t.line[i];
        if (l.start == PASTENDPOS) break;
        if (delta <= 0) {
            if (i > 0 && l.start > position && l.start <= topos) {
                ++deleted;
                if (first_deleted < 0) first_deleted = static_cast<int>(i);
            } else if (l.start > position) {
                l.start = ClampToText(tw, l.start + delta);
            }
            if (l.changed && l.changed_position > position && l.changed_position != PASTENDPOS)
                l.changed_position = ClampToText(tw, l.changed_position + delta);
        } else {
            if (l.start >= position) l.start = ClampToText(tw, l.start + delta);
            if (l.changed && l.changed_position >= position && l.changed_position != PASTENDPOS)
                l.changed_position = ClampToText(tw, l.changed_position + delta);
        }
    }
    if (deleted > 0) {
        const int count = static_cast<int>(t.number_lines) + 1;
        for (int i = first_deleted; i < first_deleted + deleted && i < count; ++i) {
            XtFree(reinterpret_cast<char *>(t.line[i].extra));
            t.line[i].extra = nullptr;
        }
        for (int i = first_deleted; i < count; ++i) {
            int from = i + deleted;
            if (from < count) {
                t.line[i].start = t.line[from].start;
                t.line[i].extra = t.line[from].extra;
                t.line[from].extra = nullptr;
            } else {
                t.line[i].start = PASTENDPOS;
                t.line[i].extra = nullptr;
            }
        }
        for (int i = first_deleted; i < count; ++i) {
            t.line[i].changed = True;
            if (t.line[i].start == PASTENDPOS || i + 1 >= count ||
                t.line[i + 1].start == PASTENDPOS)
                t.line[i].changed_position = PASTENDPOS;
            else
                t.line[i].changed_position = t.line[i + 1].start - 1;
        }
    }

    if (t.bottom_position > position || (t.bottom_position == position && delta < 0))
        t.bottom_position = ClampToText(tw, t.bottom_position + delta);

    _XmTextResetClipOrigin(tw, t.cursor_position, False);
    zvtext::RetakeCursorBackground(tw);

    // Mark the lines that show the change.
    XmTextPosition end = topos;
    if (topos > position || (topos == position && delta > 0)) end = ClampToText(tw, topos + delta);
    t.needs_refigure_lines = False;
    int line = _XmTextPosToLine(tw, position);
    if (line == NOLINE) return;
    for (int i = line; i < static_cast<int>(t.number_lines); ++i) {
        LineRec &l = t.line[i];
        if (l.start > end) break;
        XmTextPosition from = i == line ? position : l.start;
        if (!l.changed || from < l.changed_position) l.changed_position = from;
        l.changed = True;
    }
}

}  // namespace

namespace zvtext {

void Redisplay(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    Widget w = W(tw);
    if (t.in_redisplay || w->core.being_destroyed || t.disable_depth > 0 || !XtIsRealized(w))
        return;
    zvtext::SetUpSharedGCs(tw);
    zvtext::CursorOff(tw);
    t.in_redisplay = True;
    RefigureLines(tw);
    t.needs_redisplay = False;
    if (t.highlight_changed) {
        FindHighlightingChanges(tw);
        t.highlight_changed = False;
    }
    RedrawChanges(tw);
    if (t.needs_redisplay) {
        RedrawChanges(tw);
        t.needs_redisplay = False;
    }
    t.in_redisplay = False;
    zvtext::CursorOn(tw);
}

}  // namespace zvtext

extern "C" {

void _XmTextMarkRedraw(XmTextWidget tw, XmTextPosition left, XmTextPosition right) {
    if (left >= right) return;
    AddRedraw(tw, left, right);
    tw->text.needs_redisplay = True;
    RedisplayUnlessDisabled(tw);
}

void _XmTextInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos,
                       long delta) {
    XmTextPart &t = tw->text;
    XmTextSource source = t.source;
    t.first_position = source->Scan(source, 0, XmSELECT_ALL, XmsdLeft, 1, False);
    t.last_position = source->Scan(source, 0, XmSELECT_ALL, XmsdRight, 1, False);
    if (delta == NODELTA)
        InvalidateWhole(tw, position, topos);
    else
        InvalidateChange(tw, position, topos, delta);
    if (t.output && t.output->Invalidate) t.output->Invalidate(tw, position, topos, delta);
    if (t.input && t.input->Invalidate) t.input->Invalidate(tw, position, topos, delta);
    t.needs_redisplay = True;
    t.needs_refigure_lines = True;
    RedisplayUnlessDisabled(tw);
}

void _XmTextDisableRedisplay(XmTextWidget tw, Boolean) {
    tw->text.disable_depth++;
    zvtext::CursorOff(tw);
}

void _XmTextEnableRedisplay(XmTextWidget tw) {
    XmTextPart &t = tw->text;
    if (t.disable_depth > 0) t.disable_depth--;
    if (t.disable_depth == 0) {
        if (t.needs_redisplay) zvtext::Redisplay(tw);
        // The bars follow once redisplay is enabled again.
        zvtext::RedisplayScrollBars(tw);
    }
    zvtext::CursorOn(tw);
}

XM_TEXT_EXPORT void XmTextDisableRedisplay(Widget w) {
    zvtext::Guarded(w, "XmTextDisableRedisplay", [&] {
        _XmTextDisableRedisplay(TW(w), False);
    });
}

XM_TEXT_EXPORT void XmTextEnableRedisplay(Widget w) {
    zvtext::Guarded(w, "XmTextEnableRedisplay", [&] {
        _XmTextEnableRedisplay(TW(w));
    });
}

int _XmTextNumLines(XmTextWidget tw) {
    RefigureIfNeeded(tw);
    return static_cast<int>(tw->text.number_lines);
}

void _XmTextLineInfo(XmTextWidget tw, int line, XmTextPosition *startpos, LineTableExtra *extra) {
    XmTextPart &t = tw->text;
    RefigureIfNeeded(tw);
    if (line >= 0 && line <= static_cast<int>(t.number_lines) &&
        static_cast<Cardinal>(line) < t.maximum_lines) {
        if (startpos) *startpos = t.line[line].start;
        if (extra) *extra = t.line[line].extra;
        return;
    }
    // Below the visible lines: the line-table line after the last shown.
    XmTextPosition start = t.last_position;
    if (t.number_lines > 0 && t.line_table) {
        XmTextPosition shown = t.line[t.number_lines - 1].start;
        if (shown != PASTENDPOS) {
            unsigned int index = _XmTextGetTableIndex(tw, shown);
            if (index + 1 < static_cast<unsigned int>(t.total_lines))
                start = t.line_table[index + 1].start_pos;
        }
    }
    if (startpos) *startpos = start;
    if (extra) *extra = nullptr;
}

int _XmTextPosToLine(XmTextWidget tw, XmTextPosition position) {
    XmTextPart &t = tw->text;
    RefigureIfNeeded(tw);
    if (position < t.top_character || position > t.bottom_position) return NOLINE;
    for (Cardinal i = 0; i < t.number_lines; ++i)
        if (t.line[i + 1].start > position) return static_cast<int>(i);
    if (t.line[t.number_lines].start == position) return static_cast<int>(t.number_lines);
    return NOLINE;
}

XM_TEXT_EXPORT void XmTextSetHighlight(Widget w, XmTextPosition left, XmTextPosition right,
                        XmHighlightMode mode) {
    zvtext::Guarded(w, "XmTextSetHighlight", [&] {
        if (zvtext::IsTextField(w)) {
            XmTextFieldSetHighlight(w, left, right, mode);
            return;
        }
        XmTextWidget tw = TW(w);
        XmTextPart &t = tw->text;
        if (left >= right || right <= 0 || right > t.last_position) return;
        if (left < 0) left = 0;  // the first record stays at 0
        zvtext::CursorOff(tw);
        _XmHighlightData &h = t.highlight;
        if (!t.highlight_changed) {
            t.highlight_changed = True;
            _XmHighlightData &old = t.old_highlight;
            if (old.maximum < h.number) {
                old.maximum = h.number;
                old.list = reinterpret_cast<_XmHighlightRec *>(XtRealloc(
                    reinterpret_cast<char *>(old.list), old.maximum * sizeof(_XmHighlightRec)));
            }
            std::memcpy(old.list, h.list, h.number * sizeof(_XmHighlightRec));
            old.number = h.number;
        }
        XmHighlightMode at_right = h.list[FindHighlight(h, right, false)].mode;
        InsertHighlight(h, left, mode);
        InsertHighlight(h, right, at_right);
        Cardinal out = 1;
        for (Cardinal i = 1; i < h.number; ++i) {
            _XmHighlightRec r = h.list[i];
            if (r.position >= left && r.position < right) r.mode = mode;
            if (r.mode == h.list[out - 1].mode) continue;
            h.list[out++] = r;
        }
        h.number = out;
        _XmTextMovingCursorPosition(tw, t.cursor_position);
        t.needs_redisplay = True;
        RedisplayUnlessDisabled(tw);
        zvtext::RetakeCursorBackground(tw);
        zvtext::CursorOn(tw);
    });
}

void _XmTextSetTopCharacter(Widget w, XmTextPosition top_character) {
    XmTextWidget tw = TW(w);
    XmTextPart &t = tw->text;
    if (t.edit_mode != XmSINGLE_LINE_EDIT && t.line_table)
        top_character = t.line_table[_XmTextGetTableIndex(tw, top_character)].start_pos;
    if (top_character == t.new_top) return;
    zvtext::CursorOff(tw);
    t.new_top = top_character;
    t.pending_scroll = 0;
    t.needs_redisplay = True;
    t.needs_refigure_lines = True;
    RedisplayUnlessDisabled(tw);
    _XmTextResetClipOrigin(tw, t.cursor_position, False);
    zvtext::CursorOn(tw);
}

}  // extern "C"
