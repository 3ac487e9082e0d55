// The one way the field's value, cursor, destination and pending-delete
// state change: the replace path with its modify verification, cursor
// moves with motion verification, MOTIF_DESTINATION ownership, and the
// word finder of the word actions.
#include <X11/Xatom.h>
#include <Xm/XmIm.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "screen_context.h"
#include "text_request.h"
#include "textfield_p.h"
#include "toolkit.h"
#include "wide_verify.h"

namespace zvtf {

namespace {
// An edit enters at ReplaceText, which clamps the range, checks editability and length, lets the
// modify callbacks change or refuse the edit, stores it, then moves the cursor and redraws.
// Callbacks may destroy the field, so code that runs them asks a CallOutWatch before it touches
// the field again. Value, selection bounds and cursor live in the shared field part, so every step
// clamps positions against the current string length. Cursor moves pass through SetCursorPosition,
// which may collapse the selection and claim the destination. Positions count bytes, since one
// byte is one character here.
XContext dest_context = 0;

Time LastTime(Widget w) { return XtLastTimestampProcessed(XtDisplay(w)); }

// The cast matters: isspace is undefined for negative values, which a plain char above 127 can be.
bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The result is NUL-terminated and comes from XtMalloc, so it is released with XtFree; a count of
// 0 gives an empty string, not null.
char *CopyBytes(const char *bytes, int count) {
    char *copy = XtMalloc(static_cast<Cardinal>(count) + 1);
    if (count > 0) std::memcpy(copy, bytes, static_cast<size_t>(count));
    copy[count] = '\0';
    return copy;
}
}  // namespace

// Both ends are clamped before they are ordered, so reversed and out-of-range input still gives a
// valid range: with length 5, from 9 and to -2 become 5 and 0, then swap to 0 and 5.
void VerifyBounds(TF tf, XmTextPosition *from, XmTextPosition *to) {
    const XmTextPosition len = T(tf).string_length;
    *from = std::max<XmTextPosition>(0, std::min(*from, len));
    *to = std::max<XmTextPosition>(0, std::min(*to, len));
    if (*from > *to) std::swap(*from, *to);
}

// Runs the byte callbacks first and the wide ones second, the latter starting from whatever the
// former left. The answer comes back through the pointers; when *allocated is True, *text is a
// fresh XtMalloc'd copy the caller must free. Without callbacks it returns True and leaves range
// and text as they were. The range it returns is not clamped: VerifyEdit does that.
Boolean ModifyVerify(TF tf, XEvent *event, XmTextPosition *from, XmTextPosition *to, char **text,
                     int *length, XmTextPosition *new_cursor, Boolean *allocated) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    *new_cursor = t.cursor_position;
    *allocated = False;
    // Both lists are read up front, so the choices below rest on the lists as they stood before a
    // callback ran.
    XtCallbackList byte_list = t.modify_verify_callback, wide_list = t.wcs_modify_verify_callback;
    if (!byte_list && !wide_list) return True;

    XmTextBlockRec block;
    char *copy = nullptr;
    // Callbacks get a private copy they may overwrite, which keeps the caller's text intact. A
    // pure deletion has no copy, and they see a null pointer with length 0.
    if (*length > 0 && byte_list) copy = CopyBytes(*text, *length);
    block.ptr = copy;
    block.length = *length;
    block.format = XmFMT_8_BIT;
    XmTextVerifyCallbackStruct cb;
    cb.reason = XmCR_MODIFYING_TEXT_VALUE;
    cb.event = event;
    cb.doit = True;
    cb.currInsert = cb.newInsert = t.cursor_position;
    cb.startPos = *from;
    cb.endPos = *to;
    cb.text = &block;
    if (byte_list) XtCallCallbackList(w, byte_list, &cb);

    Boolean doit = cb.doit;
    zvcommon::WideVerdict verdict = zvcommon::WideVerdict::kSkipped;
    zvcommon::WideVerifyFields fields{};
    std::string bytes;
    // A refusal by the byte callbacks ends the matter: the wide ones are not asked, and the
    // verdict stays kSkipped with doit already False.
    if (wide_list && cb.doit && !watch.Gone()) {
        // The (possibly changed) block, or the caller's text.
        const char *src = copy ? block.ptr : *text;
        int n = copy ? block.length : *length;
        fields = {t.cursor_position, cb.newInsert, cb.startPos, cb.endPos};
        verdict = zvcommon::CallWideVerify(w, wide_list, event, src, n, &fields, &bytes);
    }

    if (verdict == zvcommon::WideVerdict::kRefused) {
        doit = False;
    } else if (verdict == zvcommon::WideVerdict::kAccepted) {
        *text = CopyBytes(bytes.data(), static_cast<int>(bytes.size()));
        *length = static_cast<int>(bytes.size());
        *allocated = True;
        *from = fields.start;
        *to = fields.end;
        *new_cursor = fields.new_insert;
    } else if (doit) {
        // With only wide callbacks there is no byte answer to read back, so the caller's text and
        // length stand.
        if (byte_list) {
            *length = block.length;
            // The block is copied because its storage is released below; a block without text
            // turns the edit into a deletion.
            if (block.length > 0 && block.ptr) {
                *text = CopyBytes(block.ptr, block.length);
                *allocated = True;
            } else {
                *length = 0;
            }
        }
        *from = cb.startPos;
        *to = cb.endPos;
        *new_cursor = cb.newInsert;
    }
    // The callbacks may have swapped the block's storage for their own.
    if (copy && block.ptr != copy) XtFree(block.ptr);
    XtFree(copy);
    return doit;
}

// A string counts as printable when it measures more or less than zero pixels in the field's font.
Boolean PrintableString(TF tf, const char *text, int length) {
    return FindPixelLength(tf, text, length) != 0;
}

// ---- Cursor. ----

void SetCursorPosition(TF tf, XEvent *event, XmTextPosition position, Boolean adjust, Boolean call_cb,
                       Boolean set_dest) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    // Clamping comes first, so the callbacks are offered a position that exists, and a request
    // past the end that resolves to the current position asks nobody.
    position = std::max<XmTextPosition>(0, std::min<XmTextPosition>(position, t.string_length));
    if (position != t.cursor_position && call_cb && t.motion_verify_callback) {
        XmTextVerifyCallbackStruct cb;
        cb.reason = XmCR_MOVING_INSERT_CURSOR;
        cb.event = event;
        cb.currInsert = t.cursor_position;
        cb.newInsert = position;
        cb.startPos = cb.endPos = t.cursor_position;
        cb.text = nullptr;
        cb.doit = True;
        XtCallCallbackList(w, t.motion_verify_callback, &cb);
        // Nothing of the field may be read once a callback has destroyed it, not even to ring the
        // bell.
        if (watch.Gone()) return;
        // Callbacks can veto the move but not redirect it: newInsert is not read back. A veto
        // leaves cursor, selection and destination as they were.
        if (!cb.doit) {
            RingBell(tf);
            return;
        }
        // A callback may have shortened the value, so the position is fitted to the new length.
        position = std::max<XmTextPosition>(0, std::min<XmTextPosition>(position, t.string_length));
    }
    // The cursor is taken off the screen while cursor_position still names its old place, and
    // drawn again once position, GC and scrolling are settled.
    _XmTextFieldDrawInsertionPoint(tf, False);
    t.cursor_position = position;
    Boolean redraw = False;
    // Outside add mode, a pending_off set by CheckDisjointSelection is acted on here: the
    // selection shrinks to nothing at the new position, and AdjustText is told that a redraw is
    // due.
    if (!t.add_mode && t.pending_off && t.has_primary) {
        SetSelection(tf, position, position, True);
        redraw = True;
    }
    _XmHighlightRec *h = FindHighlight(tf, position);
    // The cursor is inverted only past the start of a selected segment; right at its start it
    // keeps the normal look.
    if (h->mode == XmHIGHLIGHT_SELECTED && h->position != position)
        InvertImageGC(tf);
    else
        ResetImageGC(tf);
    if (adjust) AdjustText(tf, position, redraw);
    ResetClipOrigin(tf, False);
    t.refresh_ibeam_off = True;
    _XmTextFieldDrawInsertionPoint(tf, True);
    Position x, y;
    // The input method is told where the cursor now stands, so that its pre-edit text can appear
    // there. This follows AdjustText, which may scroll the text and so change the coordinates.
    GetXYFromPos(tf, t.cursor_position, &x, &y);
    XPoint spot = {x, y};
    XmImVaSetValues(w, XmNspotLocation, &spot, nullptr);
    if (set_dest) SetDestination(w, t.cursor_position, False, LastTime(w));
}

// ---- Destination. ----

TextFDestDataRec *GetTextFDestData(Widget w) {
    // One record serves all fields of a screen. The first call creates it zero-filled and stores
    // it, later calls return the same pointer, and callers must not free it.
    Screen *screen = XtScreen(w);
    if (dest_context == 0) dest_context = XrmUniqueQuark();
    TextFDestDataRec *d =
        reinterpret_cast<TextFDestDataRec *>(zvcommon::FindScreenContext(screen, dest_context));
    if (d == nullptr) {
        d = reinterpret_cast<TextFDestDataRec *>(XtCalloc(1, sizeof(TextFDestDataRec)));
        SaveContext(w, dest_context, reinterpret_cast<XPointer>(d), kDestData);
    }
    return d;
}

// Claims or gives up MOTIF_DESTINATION; the position argument is ignored. Returns False for an
// unrealized field or when the selection could not be owned. A field that already owns it returns
// True without asking again, so dest_time keeps the time of the first claim.
Boolean SetDestination(Widget w, XmTextPosition, Boolean disown, Time time) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    if (!XtIsRealized(w)) return False;
    Display *dpy = XtDisplay(w);
    Atom destination = XInternAtom(dpy, "MOTIF_DESTINATION", False);
    Boolean result = True;
    _XmTextFieldDrawInsertionPoint(tf, False);
    if (disown) {
        // A time of 0 is replaced by a real server time, since selection ownership is ordered by
        // timestamps. The lookup is spared when there is no ownership to give up.
        if (t.has_destination && time == 0) time = zvcommon::GetServerTime(w);
        XtDisownSelection(w, destination, time);
        // The display's destination widget is cleared only while it is this field, so another
        // field that has taken over is not dropped.
        if (XmGetDestination(dpy) == w) _XmSetDestination(dpy, nullptr);
        t.has_destination = False;
        ToggleCursorGC(w);
    } else if (!t.has_destination) {
        if (time == 0) time = zvcommon::GetServerTime(w);
        result = XtOwnSelection(w, destination, time, _XmTextFieldConvert, _XmTextFieldLoseSelection,
                                nullptr);
        t.dest_time = time;
        // A failed claim leaves has_destination False, so the next call tries again.
        t.has_destination = result;
        if (result) _XmSetDestination(dpy, w);
        ToggleCursorGC(w);
    }
    _XmTextFieldDrawInsertionPoint(tf, True);
    return result;
}

// Asks the losing-focus callbacks whether focus may leave. With no callbacks, doit keeps its True
// and the answer is yes.
Boolean VerifyLeave(TF tf, XEvent *event) {
    XmTextFieldPart &t = T(tf);
    XmTextVerifyCallbackStruct cb;
    cb.reason = XmCR_LOSING_FOCUS;
    cb.event = event;
    cb.doit = True;
    cb.currInsert = cb.newInsert = cb.startPos = cb.endPos = t.cursor_position;
    cb.text = nullptr;
    XtCallCallbackList(W(tf), t.losing_focus_callback, &cb);
    return cb.doit;
}

// Decides whether a cursor about to go to `position` keeps the selection. With 2..6 selected,
// position 6 still counts as inside and clears pending_off; position 7 sets it, and the next
// SetCursorPosition then collapses the selection, unless add mode is on.
void CheckDisjointSelection(Widget w, XmTextPosition position, Time time) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
    if (t.add_mode || (selection && position >= t.prim_pos_left && position <= t.prim_pos_right))
        t.pending_off = False;
    else
        t.pending_off = True;
    SetDestination(w, position, False, time);
    // In add mode an existing selection keeps its anchor, so the cursor can move about without
    // disturbing it.
    if (!(t.add_mode && selection)) t.prim_anchor = position;
}

// Returns false when the field was destroyed on the way; the caller must then leave it alone.
bool CollapseSelectionAtCursor(TF tf, Time time) {
    CallOutWatch watch(W(tf));
    _XmTextFieldStartSelection(tf, T(tf).cursor_position, T(tf).cursor_position, time);
    if (watch.Gone()) return false;
    T(tf).pending_off = False;
    return true;
}

// Outside add mode a non-empty selection is enough, whatever pending_delete says. In add mode
// pending_delete must be set and the cursor must lie in the selection or at one of its edges.
Boolean NeedsPendingDelete(TF tf) {
    XmTextFieldPart &t = T(tf);
    bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
    if (t.add_mode)
        return t.pending_delete && selection && t.cursor_position >= t.prim_pos_left &&
               t.cursor_position <= t.prim_pos_right;
    return selection;
}

// Stricter than NeedsPendingDelete: pending_delete and a cursor within the selection, edges
// included, are required in either mode.
Boolean NeedsPendingDeleteDisjoint(TF tf) {
    XmTextFieldPart &t = T(tf);
    return t.pending_delete && t.has_primary && t.prim_pos_left != t.prim_pos_right &&
           t.cursor_position >= t.prim_pos_left && t.cursor_position <= t.prim_pos_right;
}

// ---- Words. ----

void FindWord(TF tf, XmTextPosition begin, XmTextPosition *left, XmTextPosition *right) {
    // Grows outwards from `begin` to the nearest white space on both sides. In "ab cd", 4 gives
    // 3..5, and 2, the space itself, gives 0..2 because the word touches it. Between two spaces
    // the range is empty.
    XmTextFieldPart &t = T(tf);
    const XmTextPosition len = t.string_length;
    begin = std::max<XmTextPosition>(0, std::min(begin, len));
    XmTextPosition l = begin;
    while (l > 0 && !IsWhite(t.value[l - 1])) --l;
    XmTextPosition r = begin;
    while (r < len && !IsWhite(t.value[r])) ++r;
    *left = l;
    *right = r;
}

void FindPrevWord(TF tf, XmTextPosition *left, XmTextPosition *right) {
    XmTextFieldPart &t = T(tf);
    // A refused move may have left the cursor past a shortened value.
    XmTextPosition p = std::min<XmTextPosition>(t.cursor_position, t.string_length);
    // After white space the search goes back onto the last character of the word before: in "ab cd
    // " a cursor at 7 moves to 4, and FindWord gives 3..5. With nothing but white space before the
    // cursor it ends at 0.
    if (p > 0 && IsWhite(t.value[p - 1])) {
        while (p > 0 && IsWhite(t.value[p - 1])) --p;
        if (p > 0) --p;
    }
    FindWord(tf, p, left, right);
}

void FindNextWord(TF tf, XmTextPosition *left, XmTextPosition *right) {
    XmTextFieldPart &t = T(tf);
    const XmTextPosition len = t.string_length;
    XmTextPosition p = t.cursor_position;
    // On white space the next word is taken, otherwise the word under the cursor.
    if (p < len && IsWhite(t.value[p]))
        while (p < len && IsWhite(t.value[p])) ++p;
    FindWord(tf, p, left, right);
    while (*right < len && IsWhite(t.value[*right])) ++*right;
    // The right end covers the white space after the word except its last character: "ab  cd" from
    // 0 gives 0..3. When the value ends first, the right end is the value's length.
    if (*right < len) --*right;
}

// ---- The replace step. ----

namespace {

// One edit on its way through the verify callbacks into the value.
struct Edit {
    XmTextPosition from, to;
    // The caller's storage until the callbacks answer with a copy; only that copy is freed here.
    char *text;
    int length;
    Boolean allocated = False;  // `text` is the callbacks' XtMalloc'd answer
    XmTextPosition new_cursor;
    bool cursor_moved = false;  // the callbacks chose the cursor
    Edit(XmTextPosition f, XmTextPosition t, char *tx, int n) : from(f), to(t), text(tx), length(n) {}
    ~Edit() {
        if (allocated) XtFree(text);
    }
    // A copied Edit would free the same text twice.
    Edit(const Edit &) = delete;
    Edit &operator=(const Edit &) = delete;
};

// Whether the edit would make the value too long: never above INT_MAX,
// and a growing edit not beyond maxLength unless that check is skipped.
bool TooLong(TF tf, const Edit &e, ReplaceChecks checks) {
    const XmTextFieldPart &t = T(tf);
    // The sum is done in long long so that it cannot overflow before it is compared with INT_MAX.
    // With maxLength 10 and 10 bytes present, replacing 3 bytes by 5 gives 12 and is refused. A
    // value already at 12 may still shrink: growth of -1 passes although 11 exceeds the limit.
    const long long growth = static_cast<long long>(e.length) - (e.to - e.from);
    const long long total = static_cast<long long>(t.string_length) + growth;
    if (total > INT_MAX) return true;
    return checks == kCheckAll && growth >= 0 && total > t.max_length;
}

// Runs the modify-verify callbacks; false when they refused the edit or
// the field is gone.  The callbacks may have changed the value or
// maxLength: the range and the limit are checked again on what is there.
bool VerifyEdit(TF tf, XEvent *event, Edit &e, ReplaceChecks checks, const CallOutWatch &watch) {
    XmTextFieldPart &t = T(tf);
    e.new_cursor = t.cursor_position;
    if (!t.modify_verify_callback && !t.wcs_modify_verify_callback) return true;
    XmTextPosition target = t.cursor_position;
    Boolean doit = ModifyVerify(tf, event, &e.from, &e.to, &e.text, &e.length, &target, &e.allocated);
    if (watch.Gone()) return false;
    if (!doit) {
        RingBell(tf);
        return false;
    }
    // Compared with the cursor as it stands now, so a callback's choice counts only if it differs;
    // otherwise ReplaceText puts the cursor after the new text.
    e.cursor_moved = target != t.cursor_position;
    e.new_cursor = target;
    VerifyBounds(tf, &e.from, &e.to);
    if (TooLong(tf, e, checks)) {
        RingBell(tf);
        return false;
    }
    return true;
}

}  // namespace

// Room in the value for `length` more bytes and the terminating NUL.
// Throws std::bad_alloc, the value unchanged (XtRealloc would end the
// process).
void GrowValue(TF tf, long delta, int length) {
    XmTextFieldPart &t = T(tf);
    // Strictly less, because the terminating NUL needs a byte too. With 30 bytes allocated, 28
    // used and 5 to add, 33 does not fit: grow is max(37, 60), so the new size is 90 while 34
    // would do.
    if (static_cast<long long>(t.string_length) + delta < t.size_allocd) return;
    size_t grow = std::max<size_t>(static_cast<size_t>(length) + 32, 2 * static_cast<size_t>(t.size_allocd));
    size_t size = static_cast<size_t>(t.size_allocd) + grow;
    size_t needed = static_cast<size_t>(t.string_length + delta) + 1;
    if (size > static_cast<size_t>(INT_MAX)) size = std::max<size_t>(needed, INT_MAX);
    char *grown = static_cast<char *>(std::realloc(t.value, size));
    // Short of memory, no room to spare: only what is needed.
    if (grown == nullptr && size > needed) grown = static_cast<char *>(std::realloc(t.value, size = needed));
    // A failed realloc leaves the old block in place, so t.value and size_allocd are still a
    // matching pair.
    if (grown == nullptr) throw std::bad_alloc();
    t.value = grown;
    t.size_allocd = static_cast<int>(size);
}

// Reserves space for the whole paste without counting the bytes it will replace, so memory
// shortage is reported before the edit starts. False means the report has been made and the paste
// must stop.
bool RoomForPaste(TF tf, size_t length) {
    if (length > static_cast<size_t>(INT_MAX)) return true;  // refused as too long on its way in
    try {
        GrowValue(tf, static_cast<long>(length), static_cast<int>(length));
        return true;
    } catch (const std::bad_alloc &) {
        zvcommon::ReportFailedPaste(W(tf), zvcommon::RequestOutcome::kNoMemory);
        return false;
    }
}

namespace {

// Puts the verified edit into the value; the selection keeps what lies
// outside the replaced range and moves with the text after it.
void StoreEdit(TF tf, const Edit &e) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    const XmTextPosition from = e.from, to = e.to;
    const long delta = static_cast<long>(e.length) - (to - from);
    bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
    // The old highlight has to go while the bounds still describe the old text; the new one is set
    // at the end.
    if (selection) XmTextFieldSetHighlight(w, t.prim_pos_left, t.prim_pos_right, XmHIGHLIGHT_NORMAL);
    _XmTextFieldDrawInsertionPoint(tf, False);
    // This may throw, so it runs before the bounds, the text or the length change.
    GrowValue(tf, delta, e.length);
    // Trims a selection the edit overlaps. With 2..6 selected, replacing 1..4 leaves 4..6, still
    // in old positions, and a one-byte replacement later shifts it by -2 to 2..4. An edit that
    // covers the selection empties it at its right end; one lying inside it empties it at its left
    // end.
    if (t.has_primary && from < t.prim_pos_right && to > t.prim_pos_left) {
        if (from <= t.prim_pos_left) {
            if (to < t.prim_pos_right)
                t.prim_pos_left = to;
            else
                t.prim_pos_left = t.prim_pos_right;
        } else {
            if (to > t.prim_pos_right)
                t.prim_pos_right = from;
            else
                t.prim_pos_right = t.prim_pos_left;
        }
    }
    // The tail moves first, or a longer insertion would overwrite it; the extra byte is the NUL.
    // Replacing 2..4 of "abcdef" by "XYZ" moves "ef" from 4 to 5, then writes at 2, giving
    // "abXYZef".
    std::memmove(t.value + to + delta, t.value + to, static_cast<size_t>(t.string_length - to) + 1);
    if (e.length > 0) std::memcpy(t.value + from, e.text, static_cast<size_t>(e.length));
    t.string_length += static_cast<int>(delta);
    if (t.has_primary && t.prim_pos_left == t.prim_pos_right) {
        // An empty selection (owned, or emptied above) moves with the text
        // after it, or to the end of the new text when the edit covered
        // it: it never lies past the end.
        XmTextPosition &p = t.prim_pos_left;
        if (p >= to)
            p += delta;
        else if (p >= from)
            p = from + e.length;
        t.prim_pos_right = p;
    } else if (t.has_primary) {
        // Text inserted exactly at the left edge goes before the selection, which moves right by
        // delta; an edit that starts further right leaves the left edge alone.
        if (from <= t.prim_pos_left) {
            t.prim_pos_left += delta;
            t.prim_pos_right += delta;
        }
        if (t.prim_pos_right < t.prim_pos_left) t.prim_pos_right = t.prim_pos_left;
        XmTextFieldSetHighlight(w, t.prim_pos_left, t.prim_pos_right, XmHIGHLIGHT_SELECTED);
    }
}

}  // namespace

// Returns True as soon as the value has changed, even if a later call-out destroys the field, so
// callers that go on using it need their own watch. Refusals ring the bell and return False.
// kSkipMaxLength lifts only the limit; kSkipEditableAndMaxLength also admits edits to a read-only
// field.
Boolean ReplaceText(TF tf, XEvent *event, XmTextPosition from, XmTextPosition to, char *insert,
                    int insert_length, Boolean move_cursor, ReplaceChecks checks) {
    Boolean result = False;
    Widget w = W(tf);
    Guarded(w, "ReplaceText", [&] {
        XmTextFieldPart &t = T(tf);
        if (insert == nullptr || insert_length < 0) insert_length = 0;
        VerifyBounds(tf, &from, &to);
        if (!t.editable && checks != kSkipEditableAndMaxLength) {
            RingBell(tf);
            return;
        }
        Edit e(from, to, insert, insert_length);
        // Tested before the callbacks, so they are not asked about an edit that cannot go in;
        // VerifyEdit repeats the test on their answer.
        if (TooLong(tf, e, checks)) {
            RingBell(tf);
            return;
        }
        CallOutWatch watch(w);
        if (!VerifyEdit(tf, event, e, checks, watch)) return;
        StoreEdit(tf, e);
        result = True;
        if (move_cursor) {
            // By default the cursor goes behind the new text: 3 bytes at 2 give 5. A callback's
            // own choice is clamped, since it may exceed the new length.
            XmTextPosition c = e.cursor_moved ? std::max<XmTextPosition>(0, std::min<XmTextPosition>(e.new_cursor, t.string_length))
                                              : e.from + e.length;
            SetDestination(w, c, False, event ? event->xkey.time : LastTime(w));
            if (watch.Gone()) return;
            // No adjusting here: scrolling and redrawing follow below, once for the whole edit.
            _XmTextFieldSetCursorPosition(tf, event, c, False, True);
            if (watch.Gone()) return;
        }
        if (t.resize_width && t.do_resize) {
            AdjustSize(tf);
        } else {
            AdjustText(tf, t.cursor_position, False);
            RedisplayText(tf, 0, t.string_length);
        }
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
    return result;
}

}  // namespace zvtf

using namespace zvtf;

extern "C" {

Boolean _XmTextFieldReplaceText(XmTextFieldWidget tf, XEvent *event, XmTextPosition from, XmTextPosition to,
                                char *insert, int insert_length, Boolean move_cursor) {
    return ReplaceText(tf, event, from, to, insert, insert_length, move_cursor, kCheckAll);
}

void _XmTextFieldSetCursorPosition(XmTextFieldWidget tf, XEvent *event, XmTextPosition position,
                                   Boolean adjust_flag, Boolean call_cb) {
    // Every move made through this entry also claims the destination, unless a callback refuses
    // it.
    SetCursorPosition(tf, event, position, adjust_flag, call_cb, True);
}

void _XmTextFieldDeselectSelection(Widget w, Boolean disown, Time sel_time) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    if (disown) XtDisownSelection(w, XA_PRIMARY, sel_time);
    _XmTextFieldDrawInsertionPoint(tf, False);
    t.has_primary = False;
    // The highlight is cleared with the old bounds, so this must come before they collapse onto
    // the cursor.
    TextFieldSetHighlight(tf, t.prim_pos_left, t.prim_pos_right, XmHIGHLIGHT_NORMAL);
    t.prim_anchor = t.prim_pos_left = t.prim_pos_right = t.cursor_position;
    if (!t.has_focus) XmTextFieldSetAddMode(w, False);
    RedisplayText(tf, 0, t.string_length);
    _XmTextFieldDrawInsertionPoint(tf, True);
}

Boolean _XmTextFieldSetDestination(Widget w, XmTextPosition position, Time set_time) {
    return SetDestination(w, position, False, set_time);
}

// True only for neighbouring positions, in either order, of which at least one holds white space.
// In "ab cd", 1 and 2 are a boundary, 3 and 4 are not. Positions outside the value count as not
// white.
Boolean _XmTextFieldIsWordBoundary(XmTextFieldWidget tf, XmTextPosition pos1, XmTextPosition pos2) {
    XmTextFieldPart &t = T(tf);
    if (pos1 > pos2) std::swap(pos1, pos2);
    if (pos2 != pos1 + 1) return False;
    auto white = [&](XmTextPosition p) { return p >= 0 && p < t.string_length && IsWhite(t.value[p]); };
    return white(pos1) || white(pos2);
}

// One byte is one character, so n_bytes is returned as given; the text is not searched for a NUL
// beyond its first byte.
int _XmTextFieldCountCharacters(XmTextFieldWidget, char *ptr, int n_bytes) {
    if (ptr == nullptr || *ptr == '\0' || n_bytes <= 0) return 0;
    return n_bytes;
}

int _XmTextFieldCountBytes(XmTextFieldWidget, wchar_t *wc_value, int num_chars) {
    if (wc_value == nullptr || *wc_value == L'\0' || num_chars <= 0) return 0;
    return num_chars;
}

}  // extern "C"
