// The field's actions: the action table and default translations with the
// Arabic bindings at their head, the keyboard and direction switches,
// self-insert through the layer's key translation, editing, movement,
// focus and traversal.  Positions are logical: movement keys walk the
// value in typing order whatever the direction.
#include <X11/Xatom.h>
#include <Xm/ManagerP.h>
#include <Xm/XmIm.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "ara.h"
#include "kbdmap.h"
#include "textfield_p.h"

// Turns the events bound in the translation table into edits, moves, focus changes and clipboard
// calls on one text field. Handlers run their work inside Guarded under the action's name, and
// take a CallOutWatch before calls that can run application callbacks, so that they stop touching
// the field once it is gone. An edit goes through one sequence: replace the text, check the
// selection, set the cursor, report the changed value. Character, word and line moves work out a
// target and give it to SimpleMovement, while paging scrolls first and then finds the cursor's new
// place. InstallActions has to run before the class is initialised; InstallBtn1Transfer then
// adjusts single widgets.
extern "C" Boolean _XmShellIsExclusive(Widget w);

namespace zvtf {

namespace {

// Counted in bytes. A longer text is dropped whole, never cut to fit, so no part of a sequence
// gets inserted.
constexpr int kInsertSize = 64;  // the text of one keystroke



// Hide and Show belong in pairs around any change to the text, the cursor's shape or its drawing
// state: the old cursor has to be taken off before those values change.
void Hide(TF tf) { _XmTextFieldDrawInsertionPoint(tf, False); }
void Show(TF tf) { _XmTextFieldDrawInsertionPoint(tf, True); }

// Hides the cursor for the scope, unless the field was destroyed meanwhile.
class CursorHidden {
public:
    explicit CursorHidden(TF tf) : tf_(tf), watch_(W(tf)) { Hide(tf_); }
    // Runs on early returns too. The members outlive this body, so the watch can still be asked
    // here, even when a callback destroyed the widget inside the scope.
    ~CursorHidden() {
        if (!watch_.Gone()) Show(tf_);
    }
    // A copy would show the cursor a second time for a single hide.
    CursorHidden(const CursorHidden &) = delete;
    CursorHidden &operator=(const CursorHidden &) = delete;

private:
    TF tf_;
    CallOutWatch watch_;
};



// ---- The Arabic actions. ----

// Both Shift keys toggle: a Shift pressed while the other is held belongs
// to the chord that toggled already (tools that type Alt+Shift_R press
// Shift_L first), as for the direction.
void AraSwitchKbd(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    if (zvcommon::ShiftChordContinues(event)) return;
    Guarded(w, "ara_switch_kbd", [&] {
        TF tf = Tf(w);
        {
            // The inner block ends before FollowKeyboardLanguage is called, so the cursor is
            // already shown again when the field follows the new language.
            CursorHidden hidden(tf);
            zvcommon::SwitchKbdLang(params, *num_params);
            Trace("XmTextF Ara_switch_kbd_proc: Toggle to kbd %d\n", AraGetKbdLang());
            // Set while the cursor is still hidden, so that the Show at the end of the block
            // already sees it.
            T(tf).refresh_ibeam_off = True;
        }
        FollowKeyboardLanguage(tf);
    });
}

void AraSwitchDirection(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    if (zvcommon::ShiftChordContinues(event)) return;
    Guarded(w, "ara_switch_direction", [&] {
        TF tf = Tf(w);
        CursorHidden hidden(tf);
        zvcommon::SwitchTextDirection(params, *num_params);
        Trace("XmTextF Ara_switch_direction: Toggle to direction %d\n", AraGetDirection());
        T(tf).refresh_ibeam_off = True;
        // The direction changes where every character is drawn, so the whole value is redrawn from
        // position 0, not just the part near the cursor.
        RedisplayText(tf, 0, T(tf).string_length);
    });
}

// ---- self-insert. ----

void InsertChar(Widget w, XEvent *event, String *, Cardinal *) {
    // Looks the key up, maps its bytes for the Arabic keyboard if that mapping is on, checks the
    // result, and then replaces either the pending selection, the overstruck characters or an
    // empty range at the cursor. Nothing in the value changes until the text has passed all the
    // checks.
    Guarded(w, "self-insert", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        // The lookup reads event->xkey, which holds valid data for key events alone. Bound to
        // another event type, the action does nothing.
        if (event == nullptr || (event->type != KeyPress && event->type != KeyRelease)) return;
        bool pending = false;
        // The bell does not end the action: the lookup and the keyboard follow-up below still run
        // for a field that is not editable.
        if (!t.editable && t.verify_bell) XBell(XtDisplay(w), 0);
        char typed[kInsertSize + 1];
        Status status = 0;
        // The lookup may fill 64 bytes, which leaves the 65th for the terminator. On overflow the
        // returned count can exceed the buffer, so n is compared with kInsertSize before the bytes
        // are used.
        int n = XmImMbLookupString(w, &event->xkey, typed, kInsertSize, nullptr, &status);
        if (watch.Gone()) return;
        // The key may have been a keyboard toggle.
        FollowKeyboardLanguage(tf);
        // Has to come before the test of _XmTextMotifKbdMap on the next line, which depends on the
        // map setting having been read.
        zvcommon::ReadMotifKbdMap();
        if (_XmTextMotifKbdMap == 1 && n > 0 && n <= kInsertSize) {
            Trace("TF InsertChar : %d char : %x .. \n", n, static_cast<int>(static_cast<signed char>(typed[0])));
            // Here m counts the bytes wanted, not those stored. With 63 bytes stored and an
            // expansion of 4, indexes 63 and 64 are written, the other two are skipped and m ends
            // at 67; the test after the loop then discards the key. The largest index written is
            // 64, within the 66 bytes.
            char mapped[kInsertSize + 2];
            int m = 0;
            for (int i = 0; i < n && m <= kInsertSize; ++i) {
                unsigned char byte = static_cast<unsigned char>(typed[i]);
                // Bytes from 0xA0 up pass through unmapped, as does everything while the Arabic
                // keyboard is off. One byte can expand to several, or to none if the expansion is
                // null or empty; a key that yields nothing leaves n at 0 and is dropped below.
                if (AraGetKbdLang() == ARA_KBD_ARABIC && byte <= 0x9F) {
                    const char *expansion = AraExpandChar(AraMapKbdChar(byte));
                    for (const char *p = expansion; p && *p; ++p) {
                        // Nothing beyond the buffer: a longer text is discarded below.
                        if (m <= kInsertSize) mapped[m] = *p;
                        ++m;
                        Trace("          --> mapped char : 0x%x\n", static_cast<unsigned char>(*p));
                    }
                } else {
                    if (m <= kInsertSize) mapped[m] = typed[i];
                    ++m;
                }
            }
            if (m > kInsertSize) return;
            std::memcpy(typed, mapped, static_cast<size_t>(m));
            n = m;
        }
        // Needed although the mapping checked its own length: with the mapping off, or skipped
        // because n was too large, this is the first test of the count.
        if (status == XBufferOverflow || n > kInsertSize) return;
        // The text is handled as a C string further on, so a NUL among the bytes rejects the whole
        // keystroke instead of inserting what stands before it.
        if (n > 0 && std::memchr(typed, '\0', static_cast<size_t>(n))) n = 0;
        if (n <= 0) return;
        // n is between 1 and 64 here, so the terminator falls inside the 65-byte buffer.
        typed[n] = '\0';
        if (!PrintableString(tf, typed, n)) return;

        CursorHidden hidden(tf);
        // Both ends at the cursor mean a plain insertion. A pending selection or overstrike widens
        // the range: with the cursor at 9 in a value of 10, overstriking 2 bytes gives min(11,
        // 10), so one character is replaced and the value grows by one.
        XmTextPosition from = t.cursor_position, to = t.cursor_position;
        if (NeedsPendingDeleteDisjoint(tf)) {
            XmTextFieldGetSelectionPosition(w, &from, &to);
            // The selection is about to disappear, so the anchor moves to the cursor and no later
            // extension starts from an end that no longer exists.
            t.prim_anchor = t.cursor_position;
            pending = true;
        }
        // Overstrike types over as many characters as it inserts, but never
        // over a selection it already replaces.
        if (t.overstrike && from == to) to = std::min<XmTextPosition>(to + n, t.string_length);
        // Kept for the width test after the replacement, when the selection that gave this range
        // is gone.
        XmTextPosition replaced_from = from, replaced_to = to;
        // The change can be refused, in which case the action ends without a cursor move or a
        // value-changed report.
        if (!_XmTextFieldReplaceText(tf, event, from, to, typed, n, True)) return;
        if (watch.Gone()) return;
        Time time = EventTime(w, event);
        if (pending) {
            // No move to verify before the one below, as in the toolkit's field.
            if (!CollapseSelectionAtCursor(tf, time)) return;
            // Applies when a selection longer than the visible columns gave way to text ending the
            // value. With 20 columns, replacing 0 to 30 by one character leaves the cursor at 1,
            // equal to the length, and 30 exceeds 20, so AdjustText is called for position 0.
            if (t.cursor_position == t.string_length && t.cursor_position > replaced_from &&
                replaced_to - replaced_from > t.columns)
                AdjustText(tf, t.cursor_position - 1, True);
        }
        CheckDisjointSelection(w, t.cursor_position, time);
        if (watch.Gone()) return;
        _XmTextFieldSetCursorPosition(tf, event, t.cursor_position, False, True);
        if (watch.Gone()) return;
        // Comes last because its callbacks may destroy the field. After it only the destructor of
        // `hidden` runs, and that asks its own watch first.
        ValueChanged(tf, event);
    });
}

// ---- Deleting. ----

enum DeleteKind { kPrevChar, kNextChar, kPrevWord, kNextWord, kToEnd, kToStart };

// Shared body of the six delete actions: `kind` picks the range, and the rest is the same edit
// sequence as self-insert, with empty text.
void DeleteRange(Widget w, XEvent *event, DeleteKind kind) {
    Guarded(w, "delete", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        CursorHidden hidden(tf);
        // A selection pending deletion takes precedence: it is removed whatever kind was asked
        // for, and the character, word or line range is left alone.
        if (NeedsPendingDelete(tf)) {
            TextFieldRemove(w, event);
            return;
        }
        // Taken before the replacement, so that every case works from the same cursor and length.
        const XmTextPosition c = t.cursor_position, len = t.string_length;
        XmTextPosition from = c, to = c, left, right;
        bool go = false;
        switch (kind) {
        // The comma separates two assignments, so `from` is set even when `go` is false. At cursor
        // 0 it becomes -1, but the test after the switch returns before it is used.
        case kPrevChar: go = c > 0, from = c - 1; break;
        case kNextChar: go = c < len, to = c + 1; break;
        // A selection lets the word cases through even at the end of the value where no character
        // is left. If the search then finds nothing to cover, `from` equals `to` and the action
        // still stops.
        case kPrevWord:
            FindPrevWord(tf, &left, &right);
            go = HasSelection(tf) || c > 0, from = left;
            break;
        case kNextWord:
            FindNextWord(tf, &left, &right);
            go = HasSelection(tf) || c < len, to = right;
            break;
        case kToEnd: go = c < len, to = len; break;
        case kToStart: go = c > 0, from = 0; break;
        }
        // Stops at the ends of the value and on an empty range, so pressing delete there runs no
        // verification and reports no change.
        if (!go || from == to) return;
        if (!_XmTextFieldReplaceText(tf, event, from, to, nullptr, 0, True)) return;
        if (watch.Gone()) return;
        CheckDisjointSelection(w, t.cursor_position, EventTime(w, event));
        if (watch.Gone()) return;
        _XmTextFieldSetCursorPosition(tf, event, t.cursor_position, False, True);
        if (watch.Gone()) return;
        ValueChanged(tf, event);
    });
}

// Gives each delete kind its own function with the signature the action table needs. Event
// parameters are ignored.
#define DELETE_ACTION(name, kind) \
    void name(Widget w, XEvent *event, String *, Cardinal *) { DeleteRange(w, event, kind); }
DELETE_ACTION(DeletePrevChar, kPrevChar)
DELETE_ACTION(DeleteNextChar, kNextChar)
DELETE_ACTION(DeletePrevWord, kPrevWord)
DELETE_ACTION(DeleteNextWord, kNextWord)
DELETE_ACTION(DeleteToEndOfLine, kToEnd)
DELETE_ACTION(DeleteToStartOfLine, kToStart)
#undef DELETE_ACTION

void DeleteSelection(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "delete-selection", [&] { TextFieldRemove(w, event); });
}

// Overwrites the selection with spaces instead of removing it. The length stays the same, so
// positions after the selection keep their meaning.
void ClearSelection(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "clear-selection", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        XmTextPosition left = t.prim_pos_left, right = t.prim_pos_right;
        // An empty selection returns here, before blanks[0] is taken from a string with no
        // characters.
        if (right - left == 0) return;
        CursorHidden hidden(tf);
        // One blank for each selected position: a selection from 3 to 7 becomes 4 spaces.
        std::string blanks(static_cast<size_t>(right - left), ' ');
        if (_XmTextFieldReplaceText(tf, event, left, right, &blanks[0], static_cast<int>(blanks.size()),
                                    False)) {
            // The replacement can run callbacks, so the field is checked before its cursor
            // position is read again.
            if (watch.Gone()) return;
            if (left < t.cursor_position) ResetClipOrigin(tf, False);
            ValueChanged(tf, event);
        }
    });
}

// ---- Movement. ----

}  // namespace

// Anchor balancing: with no selection the anchor becomes `offset`; else
// the side of the selection's middle the offset lies on picks the far end.
// The ends are the selection's own, not those an earlier gesture left: a
// program may have set the selection since, and extending from a stale
// end would leave it empty or unrelated.
void BalanceAnchor(TF tf, XmTextPosition offset) {
    XmTextFieldPart &t = T(tf);
    if (!HasSelection(tf)) {
        t.prim_anchor = offset;
        return;
    }
    // Dividing by 2.0 keeps the half. For a selection from 2 to 7 the middle is 4.5: an offset of
    // 3 sets the anchor to 7, an offset of 6 sets it to 2. For 2 to 6, an offset of exactly 4
    // matches neither side and the anchor stays as it was.
    double middle = t.prim_pos_left + (t.prim_pos_right - t.prim_pos_left) / 2.0;
    if (offset < middle)
        t.prim_anchor = t.prim_pos_right;
    else if (offset > middle)
        t.prim_anchor = t.prim_pos_left;
}

namespace {

bool Extends(String *params, Cardinal *num_params) {
    // The count is tested first, so params[0] is not read when the binding has no parameters. Just
    // the first parameter counts, and its case matters.
    return *num_params > 0 && std::strcmp(params[0], "extend") == 0;
}

// `cursor` is where the move starts and `position` where it ends; callers have already ruled out a
// move that goes nowhere. The anchor is fixed from the start point before the cursor moves.
// Extending from 5 to 6 with no selection, for example, sets the anchor to 5 and selects 5 to 6.
void SimpleMovement(Widget w, XEvent *event, String *params, Cardinal *num_params, XmTextPosition cursor,
                    XmTextPosition position) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    bool extend = Extends(params, num_params);
    CursorHidden hidden(tf);
    // Outside add mode a plain move empties the selection and takes the anchor along. In add mode
    // a plain move leaves both as they are, so the cursor can travel while the selection stands.
    if (!t.add_mode) {
        if (extend) {
            BalanceAnchor(tf, cursor);
        } else if (HasSelection(tf)) {
            SetSelection(tf, cursor, cursor, True);
            t.prim_anchor = cursor;
        }
    } else if (extend) {
        BalanceAnchor(tf, cursor);
    }
    // Both ends count as inside, so in add mode a cursor resting right at the edge of the
    // selection still belongs to it.
    bool inside = HasSelection(tf) && position >= t.prim_pos_left && position <= t.prim_pos_right;
    // Stays False for an extending move, and in add mode for a move that ends within the
    // selection; any other move sets it. It is written before the cursor call, whose callbacks may
    // already look at it.
    t.pending_off = !(extend || (t.add_mode && inside));
    _XmTextFieldSetCursorPosition(tf, event, position, True, True);
    if (watch.Gone()) return;
    if (extend) {
        // The selection reaches from the anchor to the new position; the
        // cursor stays where the verified move put it, also before the
        // anchor (as the toolkit's field leaves it), with no second move.
        XmTextPosition left = std::min(t.prim_anchor, position), right = std::max(t.prim_anchor, position);
        _XmTextFieldStartSelection(tf, left, right, EventTime(w, event));
        if (watch.Gone()) return;
        t.pending_off = False;
        // These become the ends that process-cancel restores if a later extension is cancelled.
        t.orig_left = t.prim_pos_left;
        t.orig_right = t.prim_pos_right;
    }
}

void BackwardChar(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "backward-character", [&] {
        XmTextPosition c = T(Tf(w)).cursor_position;
        // At position 0 the action does nothing at all, so a selection there is not dropped
        // either, even by a plain move.
        if (c > 0) SimpleMovement(w, event, params, n, c, c - 1);
    });
}

void ForwardChar(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "forward-character", [&] {
        XmTextFieldPart &t = T(Tf(w));
        XmTextPosition c = t.cursor_position;
        if (c < t.string_length) SimpleMovement(w, event, params, n, c, c + 1);
    });
}

void BackwardWord(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "backward-word", [&] {
        TF tf = Tf(w);
        XmTextPosition c = T(tf).cursor_position, left, right;
        if (c == 0) return;
        FindPrevWord(tf, &left, &right);
        SimpleMovement(w, event, params, n, c, left);
    });
}

void ForwardWord(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "forward-word", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        // A refused move may have left the cursor past a shortened value.
        XmTextPosition c = std::min<XmTextPosition>(t.cursor_position, t.string_length), left, right;
        // Also guards the read of t.value[c] below: past this line c is inside the value.
        if (c == t.string_length) return;
        // Either search yields an end in `right`, and the loop then steps over blanks, so the
        // target is a nonblank character or the end of the value. If `right` comes back as 2 in
        // "ab  cd", it moves on to 4. The casts are needed because isspace is undefined for
        // negative values, which plain char gives for high bytes where it is signed.
        if (std::isspace(static_cast<unsigned char>(t.value[c])))
            FindWord(tf, c, &left, &right);
        else
            FindNextWord(tf, &left, &right);
        while (right < t.string_length && std::isspace(static_cast<unsigned char>(t.value[right]))) ++right;
        SimpleMovement(w, event, params, n, c, right);
    });
}

void EndOfLine(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "end-of-line", [&] {
        XmTextFieldPart &t = T(Tf(w));
        if (t.cursor_position != t.string_length)
            SimpleMovement(w, event, params, n, t.cursor_position, t.string_length);
    });
}

void BeginningOfLine(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "beginning-of-line", [&] {
        XmTextFieldPart &t = T(Tf(w));
        if (t.cursor_position != 0) SimpleMovement(w, event, params, n, t.cursor_position, 0);
    });
}

// Scrolls by one visible width and keeps the cursor at the same place on the screen, so it lands
// on another character of the value.
void Page(Widget w, XEvent *event, String *params, Cardinal *num_params, bool left) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    CursorHidden hidden(tf);
    bool extend = Extends(params, num_params);
    // Done before the scroll, while cursor_position is still the start point of the extension.
    if (extend) BalanceAnchor(tf, t.cursor_position);
    const long M = MarginSum(tf);
    // V is the visible width without the margins and L, below, the pixel length of the value.
    // h_offset is the x at which the text starts: at most M, and smaller the further the text is
    // scrolled.
    const long V = tf->core.width - 2 * M;
    const long L = FindPixelLength(tf, t.value, t.string_length);
    Position x, y;
    // x is taken before scrolling and turned back into a position afterwards. Taking it later
    // would give the scrolled place of the old character, and the cursor would not move by a page.
    GetXYFromPos(tf, t.cursor_position, &x, &y);
    if (left) {
        // Capped at M, so paging left stops with the start of the value at the margin.
        t.h_offset = std::min<long>(t.h_offset + V, M);
    } else {
        // With M 5, V 100 and L 250, the first page goes from 5 to -95, since 100 is less than
        // 155. On the next, 100 is not less than 55, so the offset becomes 100 - 250 = -150 and
        // paging stops at the end of the value.
        if (V < L + t.h_offset - V)
            t.h_offset -= V;
        else
            t.h_offset = V - L;
        // A value that fits stays where it rests, as page-left keeps it.
        t.h_offset = std::min<long>(t.h_offset, M);
    }
    RedisplayText(tf, 0, t.string_length);
    _XmTextFieldSetCursorPosition(tf, event, GetPosFromX(tf, x), True, True);
    if (watch.Gone()) return;
    // Has to follow the cursor move: the anchor was fixed above, and the selection is now to reach
    // the new cursor.
    if (extend) KeySelect(w, event, params, num_params);
}

void PageLeft(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "page-left", [&] { Page(w, event, params, n, true); });
}
void PageRight(Widget w, XEvent *event, String *params, Cardinal *n) {
    Guarded(w, "page-right", [&] { Page(w, event, params, n, false); });
}

void ToggleOverstrike(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "toggle-overstrike", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        // The cursor must be hidden at its old width before the width changes, and comes back in
        // the new shape when the scope ends.
        CursorHidden hidden(tf);
        t.overstrike = !t.overstrike;
        t.refresh_ibeam_off = True;
        if (t.overstrike) {
            // Half the height gives a block: a height of 18 makes it 9 wide. The insert cursor is
            // 6 wide from a height of 20 up, and 5 below that.
            t.cursor_width = t.cursor_height / 2;
        } else {
            t.cursor_width = t.cursor_height >= 20 ? 6 : 5;
            ResetClipOrigin(tf, False);
        }
        ToggleCursorGC(w);
    });
}

// ---- Activation, cancel and traversal. ----

void Activate(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    // The field's own callbacks run before the parent hears of the key. One of them may destroy
    // the field, in which case the parent is not told.
    Guarded(w, "activate", [&] {
        CallOutWatch watch(w);
        XmAnyCallbackStruct cb;
        cb.reason = XmCR_ACTIVATE;
        cb.event = event;
        XtCallCallbackList(w, T(Tf(w)).activate_callback, &cb);
        if (watch.Gone()) return;
        zvcommon::ParentProcess(w, zvcommon::kParentActivate, event, params, num_params);
    });
}

// Undoes the gesture in progress, secondary or primary, and passes the cancel on to the parent
// only if the `cancel` flag is clear. So a key that ends a selection gesture does not also dismiss
// the dialog around the field.
void ProcessCancel(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Guarded(w, "process-cancel", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        CursorHidden hidden(tf);
        Time time = EventTime(w, event);
        if (t.has_secondary) {
            t.cancel = True;
            // The highlight has to be removed while the old ends are still known; they are zeroed
            // on the next line.
            XmTextFieldSetHighlight(w, t.sec_pos_left, t.sec_pos_right, XmHIGHLIGHT_NORMAL);
            t.sec_pos_left = t.sec_pos_right = 0;
            t.has_secondary = False;
            XtUngrabKeyboard(w, time);
        }
        // `extending` marks a selection still being stretched. It goes back to the ends saved in
        // orig_left and orig_right.
        if (t.has_primary && t.extending) {
            t.cancel = True;
            XmTextFieldSetSelection(w, t.orig_left, t.orig_right, time);
            if (watch.Gone()) return;
        }
        // The parent may press a cancel button whose callbacks destroy us.
        if (!t.cancel) zvcommon::ParentProcess(w, zvcommon::kParentCancel, event, params, num_params);
        if (watch.Gone()) return;
        // Stops the pending timer, so its procedure cannot run after the cancel. Zeroing the id
        // keeps it from being removed a second time.
        if (t.select_id) {
            XtRemoveTimeOut(t.select_id);
            t.select_id = 0;
        }
    });
}

// Leaves the field by keyboard, provided the value is accepted first. The plain directions are
// refused unless the field is no tab group, or is one inside an exclusive shell; the tab group
// actions skip that test.
void Traverse(Widget w, XmTraversalDirection direction, bool tab_group_action) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    if (!tab_group_action) {
        unsigned char nav = tf->primitive.navigation_type;
        if (!(nav == XmNONE || (nav == XmTAB_GROUP && _XmShellIsExclusive(w)))) return;
    }
    // A refused value keeps the focus here, since no traversal has been started yet.
    if (!VerifyLeave(tf, nullptr)) return;
    if (watch.Gone()) return;
    // Must be set before the traversal, because focusOut can run inside it. focusOut reads the
    // flag as a sign that the value was verified already, clears it and does not verify again. If
    // the traversal fails, no focusOut will use the flag, so it is taken back below.
    t.traversed = True;
    // Traversal runs focus actions and callbacks, ours among them.
    if (!XmProcessTraversal(w, direction) && !watch.Gone()) t.traversed = False;
}

void TraverseNext(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "traverse-next", [&] { Traverse(w, XmTRAVERSE_DOWN, false); });
}
void TraversePrev(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "traverse-prev", [&] { Traverse(w, XmTRAVERSE_UP, false); });
}
void TraverseHome(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "traverse-home", [&] { Traverse(w, XmTRAVERSE_HOME, false); });
}
void NextTabGroup(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "next-tab-group", [&] { Traverse(w, XmTRAVERSE_NEXT_TAB_GROUP, true); });
}
void PrevTabGroup(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "prev-tab-group", [&] { Traverse(w, XmTRAVERSE_PREV_TAB_GROUP, true); });
}

// ---- Focus and crossing. ----

void GainFocus(TF tf, XEvent *event, bool explicit_policy) {
    // Cursor state is changed between Hide and Show, the input method is told the spot, and the
    // focus callbacks run last, since they may destroy the field and nothing touches it after
    // them. Under the pointer policy the border highlight and the destination are left alone.
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    CheckHasRect(tf);
    if (!t.has_rect) _XmTextFieldSetClipRect(tf);
    // Set before ToggleCursorGC and the redraw, so that both see the field as focused.
    t.has_focus = True;
    if (Sensitive(tf)) ToggleCursorGC(w);
    Hide(tf);
    t.blink_on = False;
    t.refresh_ibeam_off = True;
    if (explicit_policy) {
        // The procedure is taken from the widget's actual class, so a subclass gets its own
        // highlight. It may be null.
        XmTextFieldClassRec *wc = reinterpret_cast<XmTextFieldClassRec *>(XtClass(w));
        if (wc->primitive_class.border_highlight) wc->primitive_class.border_highlight(w);
        if (!t.has_destination) SetDestination(w, t.cursor_position, False, XtLastTimestampProcessed(XtDisplay(w)));
        // Taking the destination may run another widget's lose procedure.
        if (watch.Gone()) return;
    }
    if (Sensitive(tf)) ChangeBlinkBehavior(tf, True);
    Show(tf);
    Position x, y;
    GetXYFromPos(tf, t.cursor_position, &x, &y);
    // Tells the input method where the cursor is, so that text being composed can appear there.
    XPoint spot = {x, y};
    XmImVaSetFocusValues(w, XmNspotLocation, &spot, nullptr);
    XmAnyCallbackStruct cb;
    cb.reason = XmCR_FOCUS;
    cb.event = event;
    XtCallCallbackList(w, t.focus_callback, &cb);
}

// Changes the drawing alone. Border, input method and verification are left to the callers, which
// treat them differently. Blinking is stopped before the cursor is hidden, and blink_on is set
// before Show, so the cursor is left steady.
void LoseFocusLook(TF tf) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    t.has_focus = False;
    ChangeBlinkBehavior(tf, False);
    Hide(tf);
    ToggleCursorGC(w);
    t.blink_on = True;
    Show(tf);
}

void FocusInAction(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    // Declared outside the guarded body because it is asked again after that body has ended.
    CallOutWatch watch(w);
    Guarded(w, "focusIn", [&] {
        TF tf = Tf(w);
        // Events straight from the server have send_event clear and are passed over; synthetic
        // ones are acted on. The has_focus test keeps a repeated event from running the focus
        // callbacks twice.
        if (event && event->xfocus.send_event && !T(tf).has_focus)
            GainFocus(tf, event, FocusPolicy(w) == XmEXPLICIT);
    });
    // The base class action runs even when the event was passed over above, unless a callback
    // destroyed the widget.
    if (!watch.Gone()) zvcommon::CallPrimitiveAction(w, "PrimitiveFocusIn", event, params, num_params);
}

void FocusOutAction(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "focusOut", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        if (!(event && event->xfocus.send_event)) return;
        if (t.has_focus) {
            LoseFocusLook(tf);
            XmTextFieldClassRec *wc = reinterpret_cast<XmTextFieldClassRec *>(XtClass(w));
            if (wc->primitive_class.border_unhighlight) wc->primitive_class.border_unhighlight(w);
            XmImUnsetFocus(w);
        }
        // Under the explicit policy, leaving verifies the value once. After a keyboard traversal
        // that has been done, so the flag is just cleared. Otherwise it is done here, where the
        // focus has already moved, and a refusal can do no more than ring the bell.
        if (FocusPolicy(w) == XmEXPLICIT) {
            if (t.traversed) {
                t.traversed = False;
            } else if (!VerifyLeave(tf, event) && !watch.Gone()) {
                RingBell(tf);
            }
        }
    });
}

// The server's focus flag tells whether the window, or one above it, holds the keyboard focus.
// Crossings to or from a child window are left out, since the pointer is then still within the
// field.
bool CrossingCarriesFocus(XEvent *event) {
    return event && (event->type == EnterNotify || event->type == LeaveNotify) && event->xcrossing.focus &&
           event->xcrossing.detail != NotifyInferior;
}

void Enter(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    CallOutWatch watch(w);
    Guarded(w, "enter", [&] {
        TF tf = Tf(w);
        // Under the explicit policy a crossing changes nothing here; focus then comes through
        // focusIn. The has_focus test makes a second enter harmless.
        if (FocusPolicy(w) == XmPOINTER && !T(tf).has_focus && CrossingCarriesFocus(event))
            GainFocus(tf, event, false);
    });
    if (!watch.Gone()) zvcommon::CallPrimitiveAction(w, "PrimitiveEnter", event, params, num_params);
}

void Leave(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    CallOutWatch watch(w);
    Guarded(w, "leave", [&] {
        TF tf = Tf(w);
        if (FocusPolicy(w) == XmPOINTER && T(tf).has_focus && CrossingCarriesFocus(event)) {
            LoseFocusLook(tf);
            // The answer is ignored because the pointer has already left and cannot be held back.
            // The call may still run callbacks, so the watch is asked before the input method is
            // released.
            VerifyLeave(tf, event);
            if (!watch.Gone()) XmImUnsetFocus(w);
        }
    });
    if (!watch.Gone()) zvcommon::CallPrimitiveAction(w, "PrimitiveLeave", event, params, num_params);
}

// ---- Clipboard. ----

void CutClipboard(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "cut-clipboard", [&] {
        TF tf = Tf(w);
        CursorHidden hidden(tf);
        XmTextFieldCut(w, EventTime(w, event));
    });
}

void CopyClipboard(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "copy-clipboard", [&] {
        CallOutWatch watch(w);
        XmTextFieldCopy(w, EventTime(w, event));
        // After a copy the field also becomes the destination, at its current cursor, if the
        // copy's callbacks left it alive.
        if (!watch.Gone()) SetDestination(w, T(Tf(w)).cursor_position, False, EventTime(w, event));
    });
}

void PasteClipboard(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "paste-clipboard", [&] { XmTextFieldPaste(w); });
}

// Keeps the quick-transfer names resolvable: Xt warns about translations that name an unknown
// action, and this lets such bindings stay in place without effect.
void QuickNothing(Widget, XEvent *, String *, Cardinal *) {}

// ---- The action table and the translations. ----

XtActionsRec actions[] = {
    {const_cast<char *>("self-insert"), InsertChar},
    {const_cast<char *>("ara_switch_kbd"), AraSwitchKbd},
    {const_cast<char *>("ara_switch_direction"), AraSwitchDirection},
    {const_cast<char *>("delete-previous-character"), DeletePrevChar},
    {const_cast<char *>("delete-next-character"), DeleteNextChar},
    {const_cast<char *>("delete-previous-word"), DeletePrevWord},
    {const_cast<char *>("delete-next-word"), DeleteNextWord},
    {const_cast<char *>("delete-to-end-of-line"), DeleteToEndOfLine},
    {const_cast<char *>("delete-to-start-of-line"), DeleteToStartOfLine},
    {const_cast<char *>("activate"), Activate},
    {const_cast<char *>("process-cancel"), ProcessCancel},
    {const_cast<char *>("process-bdrag"), ProcessBDrag},
    {const_cast<char *>("backward-character"), BackwardChar},
    {const_cast<char *>("forward-character"), ForwardChar},
    {const_cast<char *>("backward-word"), BackwardWord},
    {const_cast<char *>("forward-word"), ForwardWord},
    {const_cast<char *>("end-of-line"), EndOfLine},
    {const_cast<char *>("beginning-of-line"), BeginningOfLine},
    {const_cast<char *>("page-left"), PageLeft},
    {const_cast<char *>("page-right"), PageRight},
    {const_cast<char *>("key-select"), KeySelect},
    {const_cast<char *>("grab-focus"), GrabFocus},
    {const_cast<char *>("move-destination"), MoveDestination},
    {const_cast<char *>("extend-start"), ExtendSelection},
    {const_cast<char *>("extend-adjust"), ExtendSelection},
    {const_cast<char *>("extend-end"), ExtendEnd},
    {const_cast<char *>("delete-selection"), DeleteSelection},
    {const_cast<char *>("clear-selection"), ClearSelection},
    {const_cast<char *>("cut-primary"), CutPrimary},
    {const_cast<char *>("copy-primary"), CopyPrimary},
    {const_cast<char *>("set-anchor"), SetAnchor},
    {const_cast<char *>("toggle-overstrike"), ToggleOverstrike},
    {const_cast<char *>("toggle-add-mode"), ToggleAddMode},
    {const_cast<char *>("select-all"), SelectAll},
    {const_cast<char *>("deselect-all"), DeselectAll},
    {const_cast<char *>("secondary-start"), SecondaryStart},
    {const_cast<char *>("secondary-adjust"), SecondaryAdjust},
    {const_cast<char *>("copy-to"), CopyTo},
    {const_cast<char *>("move-to"), MoveTo},
    {const_cast<char *>("quick-cut-set"), QuickNothing},
    {const_cast<char *>("quick-copy-set"), QuickNothing},
    {const_cast<char *>("do-quick-action"), QuickNothing},
    {const_cast<char *>("cut-clipboard"), CutClipboard},
    {const_cast<char *>("copy-clipboard"), CopyClipboard},
    {const_cast<char *>("paste-clipboard"), PasteClipboard},
    {const_cast<char *>("traverse-next"), TraverseNext},
    {const_cast<char *>("traverse-prev"), TraversePrev},
    {const_cast<char *>("traverse-home"), TraverseHome},
    {const_cast<char *>("next-tab-group"), NextTabGroup},
    {const_cast<char *>("prev-tab-group"), PrevTabGroup},
    {const_cast<char *>("focusIn"), FocusInAction},
    {const_cast<char *>("focusOut"), FocusOutAction},
    {const_cast<char *>("enter"), Enter},
    {const_cast<char *>("leave"), Leave},
    {const_cast<char *>("process-press"), ProcessPress},
    // The button-1 transfer translations name it for a press that drags.
    {const_cast<char *>("secondary-drag"), SecondaryDrag},
};

// Xt takes the first entry that matches, so for each key the entries with modifiers stand before
// the one without. Were ":<Key>osfCut" to come first, it would also catch the Meta and Alt forms.
// The leading colon makes Xt apply the standard modifiers when it works out the keysym.
const char kTranslations1[] =
    ":c <Key>o:ara_switch_direction()\n"
    ":c <Key>Shift_R:ara_switch_direction()\n"
    ":c <Key>Shift_L:ara_switch_direction()\n"
    ":a <Key>Shift_R:ara_switch_kbd()\n"
    ":a <Key>Shift_L:ara_switch_kbd()\n"
    ":m <Key>osfPrimaryPaste:cut-primary()\n"
    ":a <Key>osfPrimaryPaste:cut-primary()\n"
    ":<Key>osfPrimaryPaste:copy-primary()\n"
    ":m <Key>osfCut:cut-primary()\n"
    ":a <Key>osfCut:cut-primary()\n"
    ":<Key>osfCut:cut-clipboard()\n"
    ":<Key>osfPaste:paste-clipboard()\n"
    ":m <Key>osfCopy:copy-primary()\n"
    ":a <Key>osfCopy:copy-primary()\n"
    ":<Key>osfCopy:copy-clipboard()\n"
    ":s <Key>osfBeginLine:beginning-of-line(extend)\n"
    ":<Key>osfBeginLine:beginning-of-line()\n"
    ":s <Key>osfEndLine:end-of-line(extend)\n"
    ":<Key>osfEndLine:end-of-line()\n"
    ":s <Key>osfPageLeft:page-left(extend)\n"
    ":<Key>osfPageLeft:page-left()\n"
    ":s c<Key>osfPageUp:page-left(extend)\n"
    ":c <Key>osfPageUp:page-left()\n"
    ":s <Key>osfPageRight:page-right(extend)\n"
    ":<Key>osfPageRight:page-right()\n"
    ":s c <Key>osfPageDown:page-right(extend)\n"
    ":c <Key>osfPageDown:page-right()\n"
    ":<Key>osfClear:clear-selection()\n"
    ":<Key>osfBackSpace:delete-previous-character()\n"
    ":s m <Key>osfDelete:cut-primary()\n"
    ":s a <Key>osfDelete:cut-primary()\n"
    ":s <Key>osfDelete:cut-clipboard()\n"
    ":c <Key>osfDelete:delete-to-end-of-line()\n"
    ":<Key>osfDelete:delete-next-character()\n";

// Like the first part it must end in a newline, because the parts are joined as they are. The bare
// "<Key>" entry matches any key, so it has to stay behind all other key bindings.
const char kTranslations2[] =
    ":c m <Key>osfInsert:copy-primary()\n"
    ":c a <Key>osfInsert:copy-primary()\n"
    ":s <Key>osfInsert:paste-clipboard()\n"
    ":c <Key>osfInsert:copy-clipboard()\n"
    ":s <Key>osfSelect:key-select()\n"
    ":<Key>osfSelect:set-anchor()\n"
    ":<Key>osfActivate:activate()\n"
    ":<Key>osfAddMode:toggle-add-mode()\n"
    ":<Key>osfHelp:Help()\n"
    ":<Key>osfCancel:process-cancel()\n"
    ":s c <Key>osfLeft:backward-word(extend)\n"
    ":c <Key>osfLeft:backward-word()\n"
    ":s <Key>osfLeft:key-select(left)\n"
    ":<Key>osfLeft:backward-character()\n"
    ":s c <Key>osfRight:forward-word(extend)\n"
    ":c <Key>osfRight:forward-word()\n"
    ":s <Key>osfRight:key-select(right)\n"
    ":<Key>osfRight:forward-character()\n"
    ":<Key>osfUp:traverse-prev()\n"
    ":<Key>osfDown:traverse-next()\n"
    "c ~m ~a <Key>slash:select-all()\n"
    "c ~m ~a <Key>backslash:deselect-all()\n"
    "s ~m ~a <Key>Tab:prev-tab-group()\n"
    "~m ~a <Key>Tab:next-tab-group()\n"
    "~s ~m ~a <Key>Return:activate()\n"
    "c ~s ~m ~a <Key>space:set-anchor()\n"
    "c s ~m ~a <Key>space:key-select()\n"
    "s ~c ~m ~a <Key>space:self-insert()\n"
    "<Key>:self-insert()\n";

// For the release of button 2 the order decides: without Shift the first entry copies, with Shift
// but no Control the second moves, and with both held neither matches.
const char kTranslations3[] =
    "<Unmap>:unmap()\n"
    "<Enter>:enter()\n"
    "<Leave>:leave()\n"
    "<FocusIn>:focusIn()\n"
    "<FocusOut>:focusOut()\n"
    "~c s ~m ~a <Btn1Down>:extend-start()\n"
    "c ~s ~m ~a <Btn1Down>:move-destination()\n"
    "~c ~s ~m ~a <Btn1Down>:grab-focus()\n"
    "~c ~m ~a <Btn1Motion>:extend-adjust()\n"
    "~c ~m ~a <Btn1Up>:extend-end()\n"
    "<Btn2Down>:process-bdrag()\n"
    "m ~a <Btn2Motion>:secondary-adjust()\n"
    "~m a <Btn2Motion>:secondary-adjust()\n"
    "~s <Btn2Up>:copy-to()\n"
    "~c <Btn2Up>:move-to()";

// Each press entry names two actions, one for a plain click and one for a drag, and repeats the
// modifiers of the default binding it replaces.
const char kBtn1Transfer[] =
    "~c ~s ~m ~a <Btn1Down>:process-press(grab-focus,secondary-drag)\n"
    "c ~s ~m ~a <Btn1Down>:process-press(move-destination,secondary-drag)\n"
    "~c s ~m ~a <Btn1Down>:process-press(extend-start,secondary-drag)\n"
    "~c ~m ~a <Btn1Motion>:extend-adjust()\n"
    "~c ~m ~a <Btn1Up>:extend-end()";

// Replaces the transfer role of button 2: the button then stretches the selection, using the same
// three actions as button 1 with Shift.
const char kBtn2Extend[] =
    "<Btn2Down>:extend-start()\n"
    "<Btn2Motion>:extend-adjust()\n"
    "<Btn2Up>:extend-end()";

}  // namespace

// Called before the class is first initialised: the toolkit compiles the
// action table and parses the translations of the class record then.
void InstallActions(WidgetClass wc) {
    zvcommon::KeepActionNamesInLongSlots(actions, XtNumber(actions));
    wc->core_class.actions = actions;
    wc->core_class.num_actions = XtNumber(actions);
    // Static because the class record keeps just the pointer, so the joined text has to outlive
    // this call.
    static const std::string table = std::string(kTranslations1) + kTranslations2 + kTranslations3;
    wc->core_class.tm_table = const_cast<char *>(table.c_str());
}

void InstallBtn1Transfer(Widget w) {
    // Starts as False, so if the display object does not fill the value in, the default bindings
    // stay.
    Boolean enable = False;
    XtVaGetValues(XmGetXmDisplay(XtDisplay(w)), "enableBtn1Transfer", &enable, nullptr);
    unsigned char value = static_cast<unsigned char>(enable);
    // The value is compared as a number, not as a flag: 0 changes nothing, 1 installs both tables,
    // and 2, for example, installs the button 1 table but leaves button 2 as it was. Overriding
    // replaces matching entries and keeps the rest of the widget's translations.
    if (value != 0) XtOverrideTranslations(w, XtParseTranslationTable(kBtn1Transfer));
    if (value == 1) XtOverrideTranslations(w, XtParseTranslationTable(kBtn2Extend));
}

// The array is private to this source, so its size is handed out through a function.
int ActionCount() { return static_cast<int>(XtNumber(actions)); }

}  // namespace zvtf
