// Editing, focus and traversal: deletion by character, word, line or
// selection (killing keeps the text in cut buffer 0), unkill, new lines,
// clearing the selection, overstrike and add mode, activation, and the
// focus and traversal actions.  Every edit passes the modify-verify
// callbacks and the source's replace.
#include <X11/Xatom.h>
#include <Xm/XmAll.h>

#include <cstring>
#include <string>
#include <utility>

#include "callout.h"
#include "peer_errors.h"
#include "text_blocks.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::MultiLine;
using zvtext::Scan;
using zvtext::Src;
using zvtext::TW;
using zvtext::W;

extern "C" {
// These toolkit internals are declared by hand with C linkage, so the linker matches them by name
// alone. A wrong parameter or return type here would still link and then misbehave at run time.
Boolean _XmShellIsExclusive(Widget w);
void _XmPrimitiveLeave(Widget, XEvent *, String *, Cardinal *);
void _XmPrimitiveFocusIn(Widget, XEvent *, String *, Cardinal *);
void _XmPrimitiveFocusOut(Widget, XEvent *, String *, Cardinal *);
}

namespace {

// ---- Cut buffers. ----

// Rotates the cut buffers and keeps [from, to) in buffer 0.
void KeepInCutBuffer(XmTextWidget tw, XmTextPosition from, XmTextPosition to) {
    Display *dpy = zvtext::Dpy(tw);
    // The source hands back a copy that belongs to this function, hence the XtFree at the end.
    // Without a copy nothing is stored and the cut buffers stay as they were.
    char *text = _XmStringSourceGetString(tw, from, to, False);
    if (text == nullptr) return;
    if (zvtext::EnsureCutBuffers(dpy, RootWindowOfScreen(XtScreen(W(tw))))) {
        // Another client may delete a buffer in the meantime.
        zvcommon::PeerRequests peer(dpy);
        // Rotating by one moves the old buffer 0 to buffer 1, so an earlier kill survives. The
        // server refuses to rotate unless all eight buffers exist, so EnsureCutBuffers comes
        // first. If it fails, the new text simply overwrites buffer 0.
        XRotateBuffers(dpy, 1);
    }
    // The span is used as the byte count, one byte per position: killing [3, 8) stores 5 bytes.
    XStoreBuffer(dpy, text, static_cast<int>(to - from), 0);
    XtFree(text);
}

// ---- The edit primitives. ----

bool DeleteOrKill(XmTextWidget tw, XEvent *event, XmTextPosition from, XmTextPosition to,
                  bool kill) {
    // Redisplay is held from here until each exit that still has a live widget, so every such path
    // needs its own enable. A false result means refused, failed or destroyed. Callers that go on
    // afterwards need a watch of their own to tell these apart.
    Widget w = W(tw);
    _XmTextDisableRedisplay(tw, False);
    // Before verification: a refused kill still fills the cut buffer.
    if (kill && from < to) KeepInCutBuffer(tw, from, to);
    // The deletion keys hand the callbacks an empty text, not NULL, as the
    // toolkit's own widget does.
    static char nothing[1] = "";
    XmTextBlockRec block, newblock;
    block.ptr = nothing;
    block.length = 0;
    block.format = XmFMT_8_BIT;
    Boolean free_block = False;
    XmTextPosition new_insert;
    zvcommon::CallOutWatch watch(w);
    // The callbacks may change the range and the text, so only from, to and newblock count after
    // this call, not block. When free_block comes back True, newblock.ptr is ours to free, on the
    // failure paths as well.
    if (!_XmTextModifyVerify(tw, event, &from, &to, &new_insert, &block, &newblock,
                             &free_block)) {
        if (watch.Gone()) return false;
        _XmTextEnableRedisplay(tw);
        zvtext::RingBell(tw);
        return false;
    }
    const bool done = Src(tw)->Replace(tw, nullptr, &from, &to, &newblock, False) == EditDone;
    // Replace can run application code that destroys the widget. The block does not belong to the
    // widget, so it is still freed, but tw may no longer be touched: no enable and no bell.
    if (watch.Gone()) {
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        return false;
    }
    if (!done) {
        _XmTextEnableRedisplay(tw);
        zvtext::RingBell(tw);
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        return false;
    }
    // Both flags are set while redisplay is still held, so the enable that follows already finds
    // the lines marked for refiguring.
    tw->text.needs_refigure_lines = True;
    tw->text.needs_redisplay = True;
    _XmTextEnableRedisplay(tw);
    _XmTextSetDestinationSelection(w, tw->text.cursor_position, False,
                                   zvtext::EventTime(w, event));
    if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
    return true;
}

// Deletes [from, to) and leaves the cursor at from.
void DeleteRange(XmTextWidget tw, XEvent *event, XmTextPosition from, XmTextPosition to,
                 bool kill) {
    Widget w = W(tw);
    zvcommon::CallOutWatch watch(w);
    if (!DeleteOrKill(tw, event, from, to, kill)) return;
    // DeleteOrKill took its range by value, so this from is the caller's own start, even where a
    // verify callback shifted the range actually deleted.
    _XmTextSetCursorPosition(w, from);
    if (watch.Gone()) return;
    zvtext::CheckDisjointSelection(tw, tw->text.cursor_position, zvtext::EventTime(w, event));
    // The value-changed callbacks run last because they may destroy the widget. Nothing after them
    // touches tw.
    _XmTextValueChanged(tw, event);
}

// Deletes the primary selection wherever the cursor is. Having no selection rings the bell
// directly, without asking verify_bell as RingBell does, while an empty selection is passed over
// in silence.
void DeleteCurrentSelection(Widget w, XEvent *event, bool kill) {
    XmTextWidget tw = TW(w);
    XmTextPosition left, right;
    Time time = zvtext::EventTime(w, event);
    if (!Src(tw)->GetSelection(Src(tw), &left, &right)) {
        XBell(XtDisplay(w), 0);
        return;
    }
    if (left >= right) return;
    XmTextPosition cursor = tw->text.cursor_position;
    zvcommon::CallOutWatch watch(w);
    // The selection is collapsed at the cursor before its text goes, so it never spans deleted
    // text. left and right keep the old ends for the deletion, and for putting the selection back
    // if the deletion is refused.
    Src(tw)->SetSelection(Src(tw), cursor, cursor, time);
    if (watch.Gone()) return;
    if (DeleteOrKill(tw, event, left, right, kill)) {
        // A cursor inside the deleted text or at its right end goes to the left end. With [4, 9)
        // deleted, a cursor at 9 or 6 moves to 4, while one at 4 or 12 is not moved here. The
        // destination is set again because DeleteOrKill set it from the cursor before this move.
        if (left < cursor && cursor <= right) {
            _XmTextSetCursorPosition(w, left);
            if (watch.Gone()) return;
            _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, time);
        }
        _XmTextValueChanged(tw, event);
    } else if (!watch.Gone()) {
        // Only a refusal or failure with the widget still alive gets here. The text is still
        // there, so the user gets the old selection back.
        Src(tw)->SetSelection(Src(tw), left, right, time);
    }
}

// Outside add mode any selection goes instead of the character or word;
// in add mode only a pending-delete selection holding the cursor.
bool DeletedSelectionInstead(Widget w, XEvent *event, bool kill) {
    XmTextPosition left, right;
    // The two ends serve only the test, since DeleteCurrentSelection asks the source for them
    // again. The result is true even if that deletion was refused, so a veto does not make the
    // caller delete a character or word instead.
    if (!zvtext::NeedsPendingDelete(TW(w), &left, &right, True)) return false;
    DeleteCurrentSelection(w, event, kill);
    return true;
}

// The character and word units give way to a pending selection. The two line units measure from
// the cursor first and reach that rule only through the single-character action they fall back on.
enum class Unit { kPrevChar, kNextChar, kNextWord, kPrevWord, kEndOfLine, kStartOfLine };

// Turns a unit into a range next to the cursor and gives it to DeleteRange. The event parameters
// matter only to the line units, which pass them on to another action when the cursor is already
// at the line's edge.
void DeleteUnit(Widget w, XEvent *event, String *params, Cardinal *num_params, Unit unit,
                bool kill) {
    XmTextWidget tw = TW(w);
    zvtext::CursorOff(tw);
    XmTextPosition cursor = tw->text.cursor_position;
    switch (unit) {
    case Unit::kPrevChar:
        if (!DeletedSelectionInstead(w, event, kill))
            DeleteRange(tw, event, Scan(tw, cursor, XmSELECT_POSITION, XmsdLeft, True), cursor,
                        kill);
        break;
    case Unit::kNextChar:
        if (!DeletedSelectionInstead(w, event, kill))
            DeleteRange(tw, event, cursor, Scan(tw, cursor, XmSELECT_POSITION, XmsdRight, True),
                        kill);
        break;
    case Unit::kNextWord:
    case Unit::kPrevWord: {
        if (DeletedSelectionInstead(w, event, kill)) break;
        // Redisplay is held while the word is measured and removed. DeleteOrKill has its own
        // disable and enable inside this pair, so the two must stay balanced.
        _XmTextDisableRedisplay(tw, False);
        XmTextPosition from = cursor, to = cursor;
        if (unit == Unit::kNextWord)
            to = Scan(tw, cursor, XmSELECT_WORD, XmsdRight, True);
        else
            from = zvtext::PreviousWordStart(tw, cursor);
        if (from < to) DeleteRange(tw, event, from, to, kill);
        _XmTextEnableRedisplay(tw);
        break;
    }
    case Unit::kEndOfLine: {
        _XmTextDisableRedisplay(tw, False);
        bool found;
        XmTextPosition to = zvtext::LineEndOf(tw, cursor, &found);
        // With a line starting at 10, the next at 18 and the cursor at 12, to is 17: [12, 17) goes
        // and the newline at 17 stays. A second call, now with the cursor in front of the newline,
        // takes the other branch and joins the lines.
        if (to > cursor)
            DeleteRange(tw, event, cursor, to, kill);
        else
            zvtext::DeleteNextChar(w, event, params, num_params);  // the newline: never killed
        _XmTextEnableRedisplay(tw);
        break;
    }
    case Unit::kStartOfLine: {
        _XmTextDisableRedisplay(tw, False);
        // The line table covers what is displayed, so the cursor is scrolled into view before its
        // line is looked up. Without this a cursor off screen would give NOLINE and only a beep.
        XmTextShowPosition(w, cursor);
        int line = _XmTextPosToLine(tw, cursor);
        if (line == NOLINE) {
            XBell(XtDisplay(w), 0);
        } else {
            XmTextPosition start = 0;
            LineTableExtra extra = nullptr;
            _XmTextLineInfo(tw, line, &start, &extra);
            // With a displayed line starting at 20 and the cursor at 26, [20, 26) goes. With the
            // cursor at 20 one character before it goes instead, and that is a plain deletion even
            // when the action was a kill.
            if (start < cursor)
                DeleteRange(tw, event, start, cursor, kill);
            else
                zvtext::DeletePrevChar(w, event, params, num_params);
        }
        _XmTextEnableRedisplay(tw);
        break;
    }
    }
    zvtext::CursorOn(tw);
}

// Inserts one newline (replacing a pending-delete selection); `replaced`
// gets the left end of a selection it replaced, else -1.
bool InsertNewLine(XmTextWidget tw, XEvent *event, bool cursor_after, XmTextPosition *replaced) {
    Widget w = W(tw);
    Time time = zvtext::EventTime(w, event);
    bool done = false;
    *replaced = -1;
    zvtext::CursorOff(tw);
    char newline[] = "\n";
    XmTextBlockRec block, newblock;
    block.ptr = newline;
    block.length = 1;
    block.format = XmFMT_8_BIT;
    XmTextPosition left, right;
    bool pending = zvtext::NeedsPendingDelete(tw, &left, &right, False);
    // Without a pending selection the range is empty and lies at the cursor, so the same replace
    // serves as a plain insertion.
    if (!pending) left = right = tw->text.cursor_position;
    // The selection around the insertion point is noted before the text changes, so that Restore
    // can bring it back afterwards. When the selection is itself being replaced there is none to
    // keep, and -1 is passed as no position.
    const zvtext::SelectionAround around(tw, pending ? -1 : left);
    Boolean free_block = False;
    XmTextPosition new_insert;
    zvcommon::CallOutWatch watch(w);
    if (!_XmTextModifyVerify(tw, event, &left, &right, &new_insert, &block, &newblock,
                             &free_block)) {
        if (watch.Gone()) return false;
        zvtext::RingBell(tw);
    } else {
        // A selection about to be replaced is first collapsed at the new insertion point. This may
        // run application code, which is why the watch is asked again before Replace.
        if (pending) Src(tw)->SetSelection(Src(tw), new_insert, new_insert, time);
        const bool replaced_ok =
            !watch.Gone() && Src(tw)->Replace(tw, nullptr, &left, &right, &newblock, False) == EditDone;
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        if (watch.Gone()) return false;
        if (!replaced_ok) {
            zvtext::RingBell(tw);
        } else {
            // left is read after verification, so the caller learns where the replacement really
            // began, including any change a callback made to the range.
            if (pending) *replaced = left;
            around.Restore(tw, time);
            if (watch.Gone()) return false;
            // With the cursor at 5 the newline lands at 5 and new_insert is normally 6. newline
            // leaves the cursor at 6, at the start of the new line, and newline-and-backup at 5,
            // in front of the break.
            _XmTextSetCursorPosition(w, cursor_after ? new_insert : left);
            if (watch.Gone()) return false;
            zvtext::CheckDisjointSelection(tw, tw->text.cursor_position, time);
            _XmTextValueChanged(tw, event);
            if (watch.Gone()) return false;
            done = true;
        }
    }
    // Refusal and success both end here and show the cursor again. The early returns skip it
    // because they are taken only once the widget is gone.
    zvtext::CursorOn(tw);
    return done;
}

// Copies the leading white space [start, stop) to the cursor, piece by
// piece as the source hands it out.
void CopyIndentation(XmTextWidget tw, XEvent *event, XmTextPosition start, XmTextPosition stop) {
    Widget w = W(tw);
    XmTextPosition at = tw->text.cursor_position;
    bool copied = false;
    zvcommon::CallOutWatch watch(w);
    for (XmTextPosition pos = start; pos < stop;) {
        XmTextBlockRec piece;
        // One read may return less than [pos, stop), so the loop goes on from the position the
        // source gives back. An empty piece ends it, since pos might otherwise stand still for
        // ever.
        XmTextPosition next = Src(tw)->ReadSource(Src(tw), pos, stop, &piece);
        if (piece.length <= 0) break;
        // The piece points into the text, which the insertion moves.
        std::string bytes(piece.ptr, piece.length);
        XmTextBlockRec block, newblock;
        block.ptr = &bytes[0];
        block.length = static_cast<int>(bytes.size());
        block.format = XmFMT_8_BIT;
        XmTextPosition from = at, to = at, new_insert;
        Boolean free_block = False;
        if (!_XmTextModifyVerify(tw, event, &from, &to, &new_insert, &block, &newblock,
                                 &free_block)) {
            if (watch.Gone()) return;
            zvtext::RingBell(tw);
            break;
        }
        XmTextStatus status = Src(tw)->Replace(tw, nullptr, &from, &to, &newblock, False);
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        if (watch.Gone()) return;
        if (status != EditDone) {
            zvtext::RingBell(tw);
            break;
        }
        // Each piece goes behind the one before: pieces of 3 and 1 bytes starting at 20 move at to
        // 23 and then 24. The insertions lie after stop, so pos and stop still point at the
        // original indentation.
        at = new_insert;
        copied = true;
        pos = next;
    }
    // If a later piece is refused, the earlier ones stay and still need the cursor move and the
    // callbacks. If none went in there is nothing to report, as the newline has already announced
    // itself.
    if (!copied) return;
    _XmTextSetCursorPosition(w, at);
    if (watch.Gone()) return;
    zvtext::CheckDisjointSelection(tw, tw->text.cursor_position, zvtext::EventTime(w, event));
    _XmTextValueChanged(tw, event);
}

// Finds the indentation first, inserts the newline, then copies the indentation behind it. The
// positions stay usable because the newline goes in at or after them. The one exception, a
// replaced selection reaching into the indentation, is trimmed below.
void DoNewlineAndIndent(Widget w, XEvent *event) {
    XmTextWidget tw = TW(w);
    zvtext::CursorOff(tw);
    _XmTextDisableRedisplay(tw, False);
    XmTextPosition cursor = tw->text.cursor_position;
    XmTextPosition start = Scan(tw, cursor, XmSELECT_LINE, XmsdLeft, False);
    XmTextPosition word = Scan(tw, start, XmSELECT_WHITESPACE, XmsdRight, False);
    XmTextPosition replaced;
    zvcommon::CallOutWatch watch(w);
    // Looking for white space from the line's start finds it right there only when the line is
    // indented. Otherwise there is nothing to copy and a plain newline will do.
    if (word == start) {
        XmTextPosition stop = Scan(tw, start, XmSELECT_WHITESPACE, XmsdRight, True);
        // Only white space before the cursor is copied, because the rest moves down with the text.
        // In a line at 30 indented by four with the cursor at 32, stop drops from 34 to 32: two
        // blanks are copied and two follow by themselves.
        if (stop > cursor) stop = cursor;
        if (InsertNewLine(tw, event, true, &replaced)) {
            // A replaced selection may have taken part of the indentation.
            if (replaced >= 0 && stop > replaced) stop = replaced;
            CopyIndentation(tw, event, start, stop);
        }
    } else {
        InsertNewLine(tw, event, true, &replaced);
    }
    if (watch.Gone()) return;
    _XmTextEnableRedisplay(tw);
    zvtext::CursorOn(tw);
}

void DoUnkill(Widget w, XEvent *event) {
    XmTextWidget tw = TW(w);
    Display *dpy = XtDisplay(w);
    int n = 0;
    // An empty buffer or a failed fetch gives a null pointer, which the loop and the XFree both
    // test for. The bytes are copied into text, so the fetched memory can go before any callback
    // runs.
    char *fetched = XFetchBuffer(dpy, &n, 0);
    // Text from outside: NUL bytes would cut the document short.
    std::string text;
    for (int i = 0; fetched && i < n; ++i)
        if (fetched[i] != '\0') text.push_back(fetched[i]);
    if (fetched) XFree(fetched);
    XmTextBlockRec block, newblock;
    block.ptr = text.empty() ? nullptr : &text[0];
    block.length = static_cast<int>(text.size());
    block.format = XmFMT_8_BIT;
    // The range is empty at the cursor: unkill inserts and does not replace a selection. An empty
    // cut buffer still goes through verification, as an insertion of length 0.
    XmTextPosition from = tw->text.cursor_position, to = from, new_insert;
    Boolean free_block = False;
    zvcommon::CallOutWatch watch(w);
    if (!_XmTextModifyVerify(tw, event, &from, &to, &new_insert, &block, &newblock,
                             &free_block)) {
        if (!watch.Gone()) zvtext::RingBell(tw);
        return;
    }
    const bool done = Src(tw)->Replace(tw, nullptr, &from, &to, &newblock, False) == EditDone;
    if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
    if (watch.Gone()) return;
    if (!done) {
        zvtext::RingBell(tw);
    } else {
        _XmTextSetCursorPosition(w, new_insert);
        if (watch.Gone()) return;
        _XmTextSetDestinationSelection(w, tw->text.cursor_position, False,
                                       zvtext::EventTime(w, event));
        _XmTextValueChanged(tw, event);
    }
}

void DoClearSelection(Widget w, XEvent *event) {
    XmTextWidget tw = TW(w);
    XmTextPosition left, right;
    if (!Src(tw)->GetSelection(Src(tw), &left, &right)) {
        XBell(XtDisplay(w), 0);
        return;
    }
    if (left >= right) return;
    char *text = _XmStringSourceGetString(tw, left, right, False);
    if (text == nullptr) return;
    // Every character but the newlines becomes a blank, so length and line breaks stay the same:
    // "ab", newline, "cd" turns into two blanks, newline, two blanks. Positions after the
    // selection therefore do not shift unless a callback changes the text.
    for (XmTextPosition i = 0; i < right - left; ++i)
        if (text[i] != '\n') text[i] = ' ';
    XmTextBlockRec block, newblock;
    block.ptr = text;
    block.length = static_cast<int>(right - left);
    block.format = XmFMT_8_BIT;
    XmTextPosition new_insert;
    Boolean free_block = False;
    zvcommon::CallOutWatch watch(w);
    if (!_XmTextModifyVerify(tw, event, &left, &right, &new_insert, &block, &newblock,
                             &free_block)) {
        if (!watch.Gone()) zvtext::RingBell(tw);
    } else {
        const bool done = Src(tw)->Replace(tw, nullptr, &left, &right, &newblock, False) == EditDone;
        if (watch.Gone()) {
            // Nothing more to do for a widget that is gone.
        } else if (!done) {
            zvtext::RingBell(tw);
        } else {
            _XmTextSetDestinationSelection(w, tw->text.cursor_position, False,
                                           zvtext::EventTime(w, event));
            _XmTextValueChanged(tw, event);
        }
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
    }
    // text is freed last because newblock may still point into it when the callbacks left the text
    // alone.
    XtFree(text);
}

// ---- Focus and traversal. ----

}  // namespace

namespace {
using zvtext::FocusPolicy;

// Walks the whole parent chain and keeps the last shell met, so a text in a dialog yields the
// application's outermost shell rather than the dialog's. The result is null for a null widget.
Widget TopMostShell(Widget w) {
    Widget shell = nullptr;
    for (; w; w = XtParent(w))
        if (XtIsShell(w)) shell = w;
    return shell;
}

// The losing-focus callbacks may keep the focus here.
bool VerifyLeave(XmTextWidget tw, XEvent *event) {
    XmTextVerifyCallbackStruct cb;
    cb.reason = XmCR_LOSING_FOCUS;
    cb.event = event;
    // Leaving is allowed unless a callback clears doit. The positions all name the present cursor
    // and text is null, since no edit is proposed.
    cb.doit = True;
    cb.currInsert = cb.newInsert = tw->text.cursor_position;
    cb.startPos = cb.endPos = tw->text.cursor_position;
    cb.text = nullptr;
    // A widget gone in the callbacks has nothing left to traverse from.
    return zvcommon::CallList(W(tw), tw->text.losing_focus_callback, &cb) && cb.doit;
}

void Traverse(Widget w, XEvent *event, XmTraversalDirection direction, bool tab_group) {
    XmTextWidget tw = TW(w);
    XmNavigationType nav = tw->primitive.navigation_type;
    // The arrow-style moves work only for a text that is no tab group, or a plain tab group alone
    // in its shell. Moves between tab groups skip this test.
    if (!tab_group && !(nav == XmNONE || (nav == XmTAB_GROUP && _XmShellIsExclusive(w)))) return;
    if (!VerifyLeave(tw, event)) return;
    // Set before the traversal, because the focus-out it causes reads the flag and then does not
    // ask the losing-focus callbacks a second time. If the traversal fails, the flag is taken back
    // so that the next real focus-out does ask them.
    tw->text.traversed = True;
    if (!XmProcessTraversal(w, direction)) tw->text.traversed = False;
}

template <typename F>
void Action(Widget w, const char *name, F &&f) {
    zvtext::Guarded(w, name, std::forward<F>(f));
}

}  // namespace

namespace zvtext {

void RingBell(XmTextWidget tw) {
    if (tw->text.verify_bell) XBell(Dpy(tw), 0);
}

void CheckDisjointSelection(XmTextWidget tw, XmTextPosition position, Time time) {
    XmTextPosition left, right;
    bool selected = Src(tw)->GetSelection(Src(tw), &left, &right) && left < right;
    // Both ends count as inside: with [4, 9) selected outside add mode, position 9 keeps pending
    // delete on and 12 turns it off. Add mode keeps it on wherever the cursor is.
    tw->text.pending_off =
        !(tw->text.add_mode || (selected && left <= position && position <= right));
    _XmTextSetDestinationSelection(W(tw), position, False, time);
    // The anchor follows the cursor, except in add mode with a selection, where a later extension
    // still needs the old one.
    if (!(tw->text.add_mode && selected)) tw->text.input->data->anchor = position;
}

// Each line below becomes one action procedure that runs DeleteUnit inside Action. The C++ name,
// turned into a string, is the name given to the guard.
#define ZV_DELETE_ACTION(name, unit, kill)                                           \
    void name(Widget w, XEvent *e, String *p, Cardinal *n) {                         \
        Action(w, #name, [&] { DeleteUnit(w, e, p, n, unit, kill); });               \
    }
ZV_DELETE_ACTION(DeletePrevChar, Unit::kPrevChar, false)
ZV_DELETE_ACTION(DeleteNextChar, Unit::kNextChar, false)
ZV_DELETE_ACTION(DeleteNextWord, Unit::kNextWord, false)
ZV_DELETE_ACTION(DeletePrevWord, Unit::kPrevWord, false)
ZV_DELETE_ACTION(DeleteToEndOfLine, Unit::kEndOfLine, false)
ZV_DELETE_ACTION(DeleteToStartOfLine, Unit::kStartOfLine, false)
ZV_DELETE_ACTION(KillPrevChar, Unit::kPrevChar, true)
ZV_DELETE_ACTION(KillNextChar, Unit::kNextChar, true)
ZV_DELETE_ACTION(KillNextWord, Unit::kNextWord, true)
ZV_DELETE_ACTION(KillPrevWord, Unit::kPrevWord, true)
ZV_DELETE_ACTION(KillToEndOfLine, Unit::kEndOfLine, true)
ZV_DELETE_ACTION(KillToStartOfLine, Unit::kStartOfLine, true)
#undef ZV_DELETE_ACTION

void DeleteSelection(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "delete-selection", [&] { DeleteCurrentSelection(w, e, false); });
}
void KillSelection(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "kill-selection", [&] { DeleteCurrentSelection(w, e, true); });
}
void Unkill(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "unkill", [&] { DoUnkill(w, e); });
}

void Newline(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "newline", [&] {
        XmTextPosition replaced;
        // Only the indenting variant needs to know what was replaced, so the value is dropped
        // here.
        InsertNewLine(TW(w), e, true, &replaced);
    });
}
void NewlineAndBackup(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "newline-and-backup", [&] {
        XmTextPosition replaced;
        InsertNewLine(TW(w), e, false, &replaced);
    });
}
void NewlineAndIndent(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "newline-and-indent", [&] { DoNewlineAndIndent(w, e); });
}

void ClearSelection(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "clear-selection", [&] {
        CursorOff(TW(w));
        DoClearSelection(w, e);
        CursorOn(TW(w));
    });
}

void ToggleOverstrike(Widget w, XEvent *, String *, Cardinal *) {
    Action(w, "toggle-overstrike", [&] {
        XmTextWidget tw = TW(w);
        InputData data = tw->text.input->data;
        // The cursor is taken off the screen before its shape and graphics context change, and
        // drawn again in the new form. Changing them while it shows could leave the old shape
        // behind.
        CursorOff(tw);
        data->overstrike = !data->overstrike;
        zvtext::ShapeCursorForOverstrike(tw, data->overstrike);
        _XmTextToggleCursorGC(w);
        CursorOn(tw);
    });
}

void ToggleAddMode(Widget w, XEvent *, String *, Cardinal *) {
    Action(w, "toggle-add-mode", [&] {
        XmTextWidget tw = TW(w);
        CursorOff(tw);
        tw->text.add_mode = !tw->text.add_mode;
        _XmTextToggleCursorGC(w);
        CursorOn(tw);
        XmTextPosition left, right;
        // Add mode switched on without a selection starts its anchor at the destination, so a
        // later extension begins there. An existing selection keeps its anchor.
        if (tw->text.add_mode &&
            !(Src(tw)->GetSelection(Src(tw), &left, &right) && left < right))
            tw->text.input->data->anchor = tw->text.dest_position;
    });
}

void Beep(Widget w, XEvent *, String *, Cardinal *) { RingBell(TW(w)); }

void RedrawDisplay(Widget w, XEvent *, String *, Cardinal *) {
    Action(w, "redraw-display", [&] {
        XmTextPosition top = XmTextGetTopCharacter(w);
        _XmTextInvalidate(TW(w), top, top, NODELTA);
    });
}

void Activate(Widget w, XEvent *e, String *p, Cardinal *n) {
    Action(w, "activate", [&] {
        XmAnyCallbackStruct cb;
        cb.reason = XmCR_ACTIVATE;
        cb.event = e;
        // A false result means the callbacks destroyed the widget, so the parent is not told.
        if (!zvcommon::CallList(w, TW(w)->text.activate_callback, &cb)) return;
        // So that a dialog can press its default button.
        zvcommon::ParentProcess(w, zvcommon::kParentActivate, e, p, n);
    });
}

void ProcessReturn(Widget w, XEvent *e, String *p, Cardinal *n) {
    XmTextWidget tw = TW(w);
    if (!MultiLine(tw)) {
        Activate(w, e, p, n);
        return;
    }
    CursorOff(tw);
    Newline(w, e, p, n);
    CursorOn(tw);
}

void ProcessTab(Widget w, XEvent *e, String *p, Cardinal *n) {
    XmTextWidget tw = TW(w);
    // An editable multi-line text takes Tab as a character. A read-only or single-line one moves
    // to the next tab group, so the user is not caught in it.
    if (MultiLine(tw) && tw->text.editable)
        SelfInsert(w, e, p, n);
    else
        NextTabGroup(w, e, p, n);
}

// The primitive's own focus and crossing actions run after ours only
// while the text lives: our callbacks may have destroyed it.
void TextLeave(Widget w, XEvent *e, String *p, Cardinal *n) {
    zvcommon::CallOutWatch watch(w);
    Action(w, "leave", [&] {
        // Only under pointer focus does leaving the window mean losing the focus. The answer is
        // ignored because the pointer has already left.
        if (FocusPolicy(w) == XmPOINTER) VerifyLeave(TW(w), e);
    });
    if (!watch.Gone()) _XmPrimitiveLeave(w, e, p, n);
}

void TextFocusIn(Widget w, XEvent *e, String *p, Cardinal *n) {
    // Only focus events sent by a client, as the toolkit does when it moves the focus, are acted
    // on. Others end here, before the primitive's action too.
    if (e == nullptr || !e->xany.send_event) return;
    zvcommon::CallOutWatch watch(w);
    Action(w, "focusIn", [&] {
        XmTextWidget tw = TW(w);
        if (FocusPolicy(w) != XmEXPLICIT || _XmTextHasDestination(w)) return;
        Widget holder = XmGetDestination(XtDisplay(w));
        // The destination is taken over only if it is free or held under the same outermost shell,
        // so getting the focus does not take it from a separate window. Focus events carry no
        // time, hence the last timestamp the toolkit processed.
        if (holder == nullptr || TopMostShell(holder) == TopMostShell(w))
            _XmTextSetDestinationSelection(w, tw->text.cursor_position, False,
                                           XtLastTimestampProcessed(XtDisplay(w)));
    });
    if (!watch.Gone()) _XmPrimitiveFocusIn(w, e, p, n);
}

void TextFocusOut(Widget w, XEvent *e, String *p, Cardinal *n) {
    zvcommon::CallOutWatch watch(w);
    Action(w, "focusOut", [&] {
        XmTextWidget tw = TW(w);
        EndKeyBurst(tw);
        // Traverse has already asked the callbacks when traversed is set, so that case only clears
        // the flag. A focus lost in another way under explicit focus is asked about here.
        if (e && e->xany.send_event && FocusPolicy(w) == XmEXPLICIT && !tw->text.traversed)
            VerifyLeave(tw, e);
        else if (tw->text.traversed)
            tw->text.traversed = False;
    });
    if (!watch.Gone()) _XmPrimitiveFocusOut(w, e, p, n);
}

void TraverseNext(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "traverse-next", [&] { Traverse(w, e, XmTRAVERSE_DOWN, false); });
}
void TraversePrev(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "traverse-prev", [&] { Traverse(w, e, XmTRAVERSE_UP, false); });
}
void TraverseHome(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "traverse-home", [&] { Traverse(w, e, XmTRAVERSE_HOME, false); });
}
void NextTabGroup(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "next-tab-group", [&] { Traverse(w, e, XmTRAVERSE_NEXT_TAB_GROUP, true); });
}
void PrevTabGroup(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "prev-tab-group", [&] { Traverse(w, e, XmTRAVERSE_PREV_TAB_GROUP, true); });
}

}  // namespace zvtext
