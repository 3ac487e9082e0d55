// XmText's public functions and the edit path they share with the
// actions: every change passes the modify-verify callbacks, then the
// source's Replace, then the value-changed callbacks.  Most functions hand
// a text field on to its own function of the same name.
//
// The edit path is re-entrant: a modify-verify callback may itself set
// the whole text (the editor's word wrap does), so positions are taken
// again from the source after the callbacks, and every save of the
// source's editable flag and maximum length is undone by the same call.
#include <X11/Xatom.h>
#include <Xm/CutPaste.h>
#include <Xm/DropSMgr.h>
#include <Xm/TextF.h>
#include <Xm/XmIm.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "callout.h"
#include "text_blocks.h"
#include "input_p.h"
#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"
#include "text_block.h"
#include "text_request.h"
#include "transfer_text.h"
#include "wide.h"
#include "wide_verify.h"

using zvtext::LastPosition;
using zvtext::LastTime;
using zvtext::TW;
using zvtext::W;

extern "C" {
int XmTextGetBaseLine(Widget w);
}

namespace {

void WarnUnconvertible(Widget w) {
    zvtext::Warn(w, "Cannot convert the wide-character text to the text's encoding: text unchanged.");
}

// ---- Conversions between the text's bytes and wide characters. ----

using zvcommon::BytesToWide;
using zvcommon::WideToBytes;

wchar_t *NewEmptyWide() {
    wchar_t *ws = reinterpret_cast<wchar_t *>(XtMalloc(sizeof(wchar_t)));
    ws[0] = L'\0';
    return ws;
}

char *CopyBytes(const char *bytes, int count) {
    char *copy = XtMalloc(count + 1);
    if (count > 0) std::memcpy(copy, bytes, count);
    copy[count] = '\0';
    return copy;
}

// The copy of a new text made for the verify callbacks: a large one gets
// the room the source's buffer for that text would have, so that a
// whole-text set can take it as the buffer as it is (source.cpp) instead
// of copying the text once more.
// It describes the block of the verification under way alone: a new
// verification starts without one, and a block the callbacks freed or
// replaced (a nested verification may have made and freed its own
// meanwhile) is forgotten, so that no later block at a reused address
// is taken for it.
struct VerifyCopy {
    const char *ptr = nullptr;
    size_t room = 0;
} verify_copy;

// A text handed over whole (SetStringTaking) serves as that copy as it is.
struct {
    char *ptr = nullptr;
    size_t room = 0;
} handed_over;

char *CopyForVerify(const char *bytes, int count) {
    if (bytes != nullptr && bytes == handed_over.ptr) {
        char *block = handed_over.ptr;
        verify_copy = {block, handed_over.room};
        handed_over = {};
        return block;
    }
    // A text block: a large one goes back to the system once the edit is
    // done, where the process's malloc would keep it for good.
    const size_t room = zvtext::StringSourceCore::BlockRoomFor(count);
    char *copy = zvcommon::AllocTextBlock(room);
    if (count > 0) std::memcpy(copy, bytes, count);
    copy[count] = '\0';
    verify_copy = {copy, room};
    return copy;
}

void DropVerifyCopy(char *copy) {
    if (copy == verify_copy.ptr) verify_copy = {};
    zvcommon::FreeTextBlock(copy);
}

// ---- Modify verification. ----

struct Verification {
    XmTextPosition start, end;
    XmTextPosition wished;  // the cursor a callback asked for
    bool moved = false;     // a callback moved the cursor
};

// start and end after a callback, against the text as it is now: the
// callback may have changed it.
void Reclamp(XmTextSource source, XmTextPosition *start, XmTextPosition *end) {
    _XmStringSourceNormalize(start, end, LastPosition(source));
}

bool FitsMaximum(XmTextSource source, XmTextPosition start, XmTextPosition end, int length) {
    long delta = length - (end - start);
    return !(delta > 0 && LastPosition(source) + delta > _XmStringSourceGetMaxLength(source));
}

// The byte list.  `newblock` holds a copy of the text (owned when
// *free_block) that the callbacks may change in place, replace by another
// pointer (from XtMalloc: freed after the edit) or by another block.
bool CallByteList(XmTextWidget tw, XEvent *event, Verification *v, XmTextBlock block,
                  XmTextBlock newblock, Boolean *free_block) {
    XmTextSource source = tw->text.source;
    char *copy = nullptr;
    VerifyCopy ours;
    if (block->length > 0) {
        copy = CopyForVerify(block->ptr, block->length);
        ours = verify_copy;
        newblock->ptr = copy;
        *free_block = True;
    }
    char *given = newblock->ptr;
    XmTextVerifyCallbackStruct cb;
    cb.reason = XmCR_MODIFYING_TEXT_VALUE;
    cb.event = event;
    cb.doit = True;
    cb.currInsert = cb.newInsert = tw->text.cursor_position;
    cb.startPos = v->start;
    cb.endPos = v->end;
    cb.text = newblock;
    const XmTextPosition cursor = tw->text.cursor_position;
    zvcommon::CallOutWatch watch(W(tw));
    XtCallCallbackList(W(tw), tw->text.modify_verify_callback, &cb);
    // A widget that is gone, or shows another text now, takes no edit
    // verified for the old one.
    if (watch.Gone() || tw->text.source != source) cb.doit = False;

    if (cb.text != newblock && cb.text != nullptr) {
        // Another block: its text is copied, the callback keeps it.
        char *other = cb.text->length > 0 && cb.text->ptr
                          ? CopyBytes(cb.text->ptr, cb.text->length)
                          : nullptr;
        DropVerifyCopy(copy);
        newblock->ptr = other;
        newblock->length = other ? cb.text->length : 0;
        newblock->format = cb.text->format;
        *free_block = other != nullptr;
    } else if (newblock->ptr != given) {
        // A pointer of the callback's own: ours goes, theirs is freed
        // after the edit.
        DropVerifyCopy(copy);
        *free_block = newblock->ptr != nullptr;
        if (newblock->ptr == nullptr) newblock->length = 0;
    }
    verify_copy = copy != nullptr && newblock->ptr == copy ? ours : VerifyCopy{};
    if (!cb.doit) {
        if (*free_block) zvcommon::FreeTextBlock(newblock->ptr);
        *free_block = False;
        return false;
    }
    v->start = cb.startPos;
    v->end = cb.endPos;
    Reclamp(tw->text.source, &v->start, &v->end);
    if (cb.newInsert != cursor) {
        v->moved = true;
        v->wished = cb.newInsert;
    }
    source = tw->text.source;
    if (!FitsMaximum(source, v->start, v->end, newblock->length)) {
        if (*free_block) zvcommon::FreeTextBlock(newblock->ptr);
        *free_block = False;
        return false;
    }
    return true;
}

// The wide list, on the text the byte list left (wide_verify.h).
bool CallWideList(XmTextWidget tw, XEvent *event, Verification *v, XmTextBlock newblock,
                  Boolean *free_block) {
    const XmTextPosition cursor = tw->text.cursor_position;
    zvcommon::WideVerifyFields fields{cursor, v->moved ? v->wished : cursor, v->start, v->end};
    XmTextSource source = tw->text.source;
    zvcommon::CallOutWatch watch(W(tw));
    std::string bytes;
    const zvcommon::WideVerdict verdict = zvcommon::CallWideVerify(
        W(tw), tw->text.wcs_modify_verify_callback, event, newblock->ptr, newblock->length, &fields, &bytes);
    if (verdict == zvcommon::WideVerdict::kSkipped) return true;
    // The byte block is freed or replaced below.
    verify_copy = {};
    if (*free_block) zvcommon::FreeTextBlock(newblock->ptr);
    *free_block = False;
    // A widget that is gone, or shows another text now, takes no edit
    // verified for the old one.
    if (verdict == zvcommon::WideVerdict::kRefused || watch.Gone() || tw->text.source != source) return false;
    newblock->ptr = bytes.empty() ? nullptr : CopyBytes(bytes.data(), static_cast<int>(bytes.size()));
    newblock->length = static_cast<int>(bytes.size());
    newblock->format = XmFMT_8_BIT;
    *free_block = newblock->ptr != nullptr;
    v->start = fields.start;
    v->end = fields.end;
    Reclamp(tw->text.source, &v->start, &v->end);
    if (fields.new_insert != cursor) {
        v->moved = true;
        v->wished = fields.new_insert;
    }
    if (!FitsMaximum(tw->text.source, v->start, v->end, newblock->length)) {
        if (*free_block) zvcommon::FreeTextBlock(newblock->ptr);
        *free_block = False;
        return false;
    }
    return true;
}

// Whether replacing from..to by `count` bytes leaves a text the widget can
// hold; otherwise a warning, and the text stays as it is.
bool FitsInText(Widget w, XmTextSource source, XmTextPosition from, XmTextPosition to,
                size_t count) {
    XmTextPosition length = LastPosition(source);
    _XmStringSourceNormalize(&from, &to, length);
    const size_t kept = static_cast<size_t>(length - (to - from));
    if (count <= static_cast<size_t>(zvtext::StringSourceCore::kMaxLength) &&
        kept + count <= static_cast<size_t>(zvtext::StringSourceCore::kMaxLength))
        return true;
    zvtext::Warn(w, "The text would be too long to hold: text unchanged.");
    return false;
}

// ---- Clipboard. ----

// The clipboard lives on the root window; a widget without a window has
// nothing to name itself with.
bool ClipboardWindow(Widget w, Window *window) {
    if (!XtIsRealized(w)) return false;
    *window = XtWindow(w);
    return true;
}

// Pasted text goes in at the cursor, over the selection when the cursor
// lies in it and pending delete is on: modify-verify, the source's
// Replace, the cursor, the destination, value-changed.  True when it
// went in.
bool InsertPasted(Widget w, XmTextSource source, const zvcommon::IncomingText &text) {
    XmTextWidget tw = TW(w);
    XmTextPart &t = tw->text;
    XmTextPosition start = t.cursor_position, end = t.cursor_position;
    XmTextPosition left, right;
    bool replaces_selection = false;
    if (source->GetSelection(source, &left, &right) && zvtext::PendingDelete(tw) &&
        left <= t.cursor_position && t.cursor_position <= right) {
        start = left;
        end = right;
        replaces_selection = true;
    }
    XmTextBlockRec block;
    block.ptr = const_cast<char *>(text.data());
    block.length = static_cast<int>(text.size());
    block.format = XmFMT_8_BIT;
    XmTextBlockRec newblock;
    Boolean free_block = False;
    XmTextPosition insert;
    bool inserted = false;
    zvtext::SourceHold hold(source);
    zvcommon::CallOutWatch watch(w);
    bool verified = false, replaced = false;
    try {
        verified = _XmTextModifyVerify(tw, nullptr, &start, &end, &insert, &block, &newblock, &free_block);
        replaced = verified && source->Replace(tw, nullptr, &start, &end, &newblock, False) == EditDone;
    } catch (const std::bad_alloc &) {
        // No memory for the callbacks' copy of the text or for its room in
        // the source: nothing went in.
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        if (!watch.Gone()) zvcommon::ReportFailedPaste(w, zvcommon::RequestOutcome::kNoMemory);
        return false;
    }
    if (verified) {
        if (replaced) {
            inserted = true;
            if (watch.Gone()) {
                if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
                return true;
            }
            zvtext::SetSelectionAnchor(tw, start);
            _XmTextSetCursorPosition(w, insert);
            if (watch.Gone() || t.source != source) {
                if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
                return true;
            }
            _XmTextSetDestinationSelection(w, t.cursor_position, False, LastTime(w));
            XmTextPosition sl, sr;
            if (source->GetSelection(source, &sl, &sr) && (replaces_selection || !t.add_mode))
                source->SetSelection(source, t.dest_position, t.dest_position, LastTime(w));
            _XmTextValueChanged(tw, nullptr);
        } else if (t.verify_bell) {
            XBell(XtDisplay(w), 0);
        }
    }
    if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
    return inserted;
}

}  // namespace

namespace zvtext {

size_t VerifyCopyRoom(const char *block) {
    return block != nullptr && block == verify_copy.ptr ? verify_copy.room : 0;
}

bool TakeHandedOver(const char *block, size_t *room) {
    if (block == nullptr || block != handed_over.ptr) return false;
    *room = handed_over.room;
    verify_copy = {handed_over.ptr, handed_over.room};
    handed_over = {};
    return true;
}

void SetStringTaking(Widget w, char *block, size_t room) {
    handed_over = {block, room};
    XmTextSetString(w, block);
    // Nothing took it (a text field, a text too long to hold, a set refused
    // before its callbacks): it is still to be freed here.
    if (handed_over.ptr == block) {
        handed_over = {};
        zvcommon::FreeTextBlock(block);
    }
}

namespace {
StringSourceCore *CoreOf(Widget w) {
    if (w == nullptr || !XmIsText(w) || TW(w)->text.source == nullptr) return nullptr;
    return &Core(TW(w)->text.source);
}
}  // namespace

TextMark MarkText(Widget w) {
    StringSourceCore *core = CoreOf(w);
    if (core == nullptr) return {};
    try {
        if (!core->log) core->log.reset(new EditLog);
        return {core->log->Id(), core->log->Mark()};
    } catch (const std::bad_alloc &) {
        return {};  // a mark that gives nothing
    }
}

void KeepTextMarks(Widget w, const TextMark *marks, size_t count) {
    StringSourceCore *core = CoreOf(w);
    if (core == nullptr || !core->log) return;
    try {
        std::vector<long> kept;
        for (size_t i = 0; i < count; ++i)
            if (marks[i].log == core->log->Id()) kept.push_back(marks[i].at);
        if (!kept.empty()) {
            core->log->KeepOnly(kept.data(), kept.size());
            return;
        }
    } catch (const std::bad_alloc &) {
        // Without room to sort out what the marks need, none is kept.
    }
    core->log.reset();
}

char *TextAtMark(Widget w, TextMark mark, bool last_use, size_t *room, long *length) {
    StringSourceCore *core = CoreOf(w);
    if (core == nullptr || !core->log || mark.log != core->log->Id()) return nullptr;
    return core->log->TextAt(mark.at, *core, last_use, room, length);
}

bool RevertToMark(Widget w, TextMark mark, size_t most_edits, size_t most_bytes) {
    StringSourceCore *core = CoreOf(w);
    if (core == nullptr || !core->log || mark.log != core->log->Id()) return false;
    // The steps are copied out: the callbacks of each edit may change
    // which edits the log keeps.
    std::vector<EditLog::Reversal> steps;
    try {
        if (!core->log->Reversals(mark.at, most_edits, most_bytes, &steps)) return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    // From here on the text has begun to change: true in every case.
    return GuardedValue<bool>(w, "RevertToMark", true, [&] {
        XmTextWidget tw = TW(w);
        XmTextSource source = tw->text.source;
        SourceHold hold(source);
        zvcommon::CallOutWatch watch(w);
        // What a whole-text set does before its edit.
        tw->text.pending_off = True;
        source->SetSelection(source, 1, 0, LastTime(w));
        if (watch.Gone() || tw->text.source != source) return true;
        XmTextSetHighlight(w, 0, tw->text.last_position, XmHIGHLIGHT_NORMAL);
        {
            // Drawn once, when all the steps are done.
            struct Disabled {
                XmTextWidget tw;
                zvcommon::CallOutWatch &watch;
                ~Disabled() {
                    if (!watch.Gone()) _XmTextEnableRedisplay(tw);
                }
            } disabled{tw, watch};
            _XmTextDisableRedisplay(tw, False);
            for (EditLog::Reversal &r : steps) {
                XmTextReplace(w, r.start, r.end, &r.text[0]);
                if (watch.Gone() || tw->text.source != source) return true;
            }
        }
        if (!watch.Gone()) _XmTextSetCursorPosition(w, 0);
        return true;
    });
}

size_t TextMarksBytes(Widget w) {
    StringSourceCore *core = CoreOf(w);
    return core && core->log ? core->log->PartBytes() : 0;
}

void ReplaceTaking(Widget w, XmTextPosition from, XmTextPosition to, char *block, size_t room) {
    handed_over = {block, room};
    XmTextReplace(w, from, to, block);
    if (handed_over.ptr == block) {
        handed_over = {};
        zvcommon::FreeTextBlock(block);
    }
}

size_t TextBlockRoom(long length) { return StringSourceCore::BlockRoomFor(length); }

char *NewTextBlock(long length, size_t *room) {
    *room = StringSourceCore::BlockRoomFor(length);
    return zvcommon::AllocTextBlock(*room);
}

bool IsTextField(Widget w) {
    return w != nullptr && _XmIsFastSubclass(XtClass(w), XmTEXT_FIELD_BIT);
}

}  // namespace zvtext

using zvtext::IsTextField;

extern "C" {

// ---- The edit path. ----

Boolean _XmTextModifyVerify(XmTextWidget tw, XEvent *event, XmTextPosition *start,
                            XmTextPosition *end, XmTextPosition *cursorPos, XmTextBlock block,
                            XmTextBlock newblock, Boolean *freeBlock) {
    *freeBlock = False;
    verify_copy = {};
    if (*start == *end && block->length <= 0) return False;
    XmTextSource source = tw->text.source;
    _XmStringSourceNormalize(start, end, LastPosition(source));
    *newblock = *block;
    if (newblock->length < 0) newblock->length = 0;
    *cursorPos = *start + _XmTextCountCharacters(block->ptr, block->length);
    if (tw->text.modify_verify_callback == nullptr && tw->text.wcs_modify_verify_callback == nullptr)
        return True;
    if (!_XmStringSourceGetEditable(source)) return False;
    if (!FitsMaximum(source, *start, *end, newblock->length)) return False;

    Verification v;
    v.start = *start;
    v.end = *end;
    v.wished = *cursorPos;
    if (tw->text.modify_verify_callback &&
        !CallByteList(tw, event, &v, block, newblock, freeBlock))
        return False;
    if (tw->text.wcs_modify_verify_callback && !CallWideList(tw, event, &v, newblock, freeBlock))
        return False;

    *start = v.start;
    *end = v.end;
    // The text as the callbacks left it.
    const long length = LastPosition(tw->text.source);
    const long delta = newblock->length - (v.end - v.start);
    if (!v.moved) {
        *cursorPos = v.start + _XmTextCountCharacters(newblock->ptr, newblock->length);
    } else {
        XmTextPosition p = v.wished;
        if (p > length + delta) p = length + delta;
        if (p < 0) p = 0;
        *cursorPos = p;
    }
    return True;
}

void _XmTextValueChanged(XmTextWidget tw, XEvent *event) {
    if (tw->text.value_changed_callback == nullptr) return;
    XmAnyCallbackStruct cb;
    cb.reason = XmCR_VALUE_CHANGED;
    cb.event = event;
    zvcommon::CallList(W(tw), tw->text.value_changed_callback, &cb);
}

int _XmTextCountCharacters(char *, int num_count_bytes) {
    return num_count_bytes <= 0 ? 0 : num_count_bytes;
}

void _XmTextSetCursorPosition(Widget w, XmTextPosition position) {
    XmTextWidget tw = TW(w);
    XmTextPart &t = tw->text;
    XmTextSource source = t.source;
    const XmTextPosition last = LastPosition(source);
    if (position > last) position = last;
    if (position < 0) position = 0;
    if (position != t.cursor_position && t.motion_verify_callback) {
        XmTextVerifyCallbackStruct cb;
        cb.reason = XmCR_MOVING_INSERT_CURSOR;
        cb.event = nullptr;
        cb.doit = True;
        cb.currInsert = t.cursor_position;
        cb.newInsert = position;
        cb.startPos = cb.endPos = 0;
        cb.text = nullptr;
        if (!zvcommon::CallList(w, t.motion_verify_callback, &cb)) return;
        // The callback may have changed the text: the cursor never lies
        // past its end, refused or not.
        const XmTextPosition now_last = LastPosition(t.source);
        if (!cb.doit) {
            if (t.verify_bell) XBell(XtDisplay(w), 0);
            if (t.cursor_position <= now_last) return;
            position = now_last;
        } else if (position > now_last) {
            position = now_last;
        }
    }
    source = t.source;  // the callbacks may have given the widget another
    zvtext::CursorOff(tw);
    t.cursor_position = position;
    if (!t.add_mode && t.pending_off && _XmStringSourceHasSelection(source))
        source->SetSelection(source, position, position, LastTime(w));
    _XmTextMovingCursorPosition(tw, position);
    if (t.auto_show_cursor_position) XmTextShowPosition(w, position);
    if (t.needs_redisplay && t.disable_depth == 0) zvtext::Redisplay(tw);
    Position x = 0, y = 0;
    bool shown = t.output->PosToXY(tw, position, &x, &y);
    if (shown) t.cursor_position_x = x;
    _XmTextResetClipOrigin(tw, position, False);
    zvtext::RetakeCursorBackground(tw);
    if (shown) {
        XPoint spot = {x, y};
        Arg arg;
        XtSetArg(arg, XmNspotLocation, &spot);
        XmImSetValues(w, &arg, 1);
    }
    zvtext::CursorOn(tw);
}

void _XmTextReplace(Widget w, XmTextPosition from, XmTextPosition to, char *value,
                    Boolean is_wchar) {
    XmTextWidget tw = TW(w);
    XmTextPart &t = tw->text;
    XmTextSource source = t.source;
    // The callbacks may destroy the widget or give it another source: the
    // source edited here stays until its limits are back.
    zvtext::SourceHold hold(source);
    zvcommon::CallOutWatch watch(w);
    zvtext::CursorOff(tw);

    XmTextPosition left, right;
    if (source->GetSelection(source, &left, &right) &&
        ((from < left && left < to) || (from < right && right < to) ||
         (left <= from && right >= to))) {
        source->SetSelection(source, t.cursor_position, t.cursor_position, LastTime(w));
        if (zvtext::PendingDelete(tw)) t.pending_off = False;
    }

    // A byte value is passed on as it is, not copied: the verify callbacks
    // get a copy of their own, and the source copies it before anything
    // else can run.
    std::string bytes;
    const char *text = value;
    size_t count = 0;
    if (is_wchar) {
        if (!WideToBytes(reinterpret_cast<wchar_t *>(value), -1, &bytes)) {
            WarnUnconvertible(w);
            zvtext::CursorOn(tw);
            return;
        }
        text = bytes.c_str();
        count = bytes.size();
    } else if (value) {
        count = std::strlen(value);
        if (!FitsInText(w, source, from, to, count)) {
            zvtext::CursorOn(tw);
            return;
        }
    }
    XmTextBlockRec block;
    // No text at all (XmTextRemove) reaches the callbacks as NULL.
    block.ptr = value == nullptr ? nullptr : const_cast<char *>(text);
    block.length = static_cast<int>(count);
    block.format = XmFMT_8_BIT;

    // An insertion at the cursor, once the range is clamped to the text,
    // moves the cursor behind it.
    XmTextPosition clamped_from = from, clamped_to = to;
    _XmStringSourceNormalize(&clamped_from, &clamped_to, LastPosition(source));
    const bool at_cursor = clamped_from == clamped_to && clamped_from == t.cursor_position;

    // Programmatic changes ignore "editable" and "maxLength".
    const Boolean editable = _XmStringSourceGetEditable(source);
    const int max_length = _XmStringSourceGetMaxLength(source);
    _XmStringSourceSetEditable(source, True);
    _XmStringSourceSetMaxLength(source, INT_MAX);

    XmTextPosition start = from, end = to, insert;
    XmTextBlockRec newblock;
    Boolean free_block = False;
    if (_XmTextModifyVerify(tw, nullptr, &start, &end, &insert, &block, &newblock,
                            &free_block)) {
        // Our own copy of a new whole text becomes the buffer as it is.
        zvtext::StringSourceCore &core = zvtext::Core(source);
        const bool offered = free_block && newblock.ptr != nullptr && t.source == source;
        core.offered = offered ? newblock.ptr : nullptr;
        core.offered_room = offered ? zvtext::VerifyCopyRoom(newblock.ptr) : 0;
        core.offer_taken = false;
        // An accepted edit that turns out empty still counts as a change.
        const XmTextStatus status = source->Replace(tw, nullptr, &start, &end, &newblock, False);
        if (offered && core.offer_taken) free_block = False;
        core.offered = nullptr;
        if (status != static_cast<XmTextStatus>(zvtext::kReplaceRefused) && !watch.Gone()) {
            if (at_cursor) _XmTextSetCursorPosition(w, start + newblock.length);
            if (!watch.Gone()) _XmTextValueChanged(tw, nullptr);
        }
    }
    if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
    _XmStringSourceSetEditable(source, editable);
    _XmStringSourceSetMaxLength(source, max_length);
    if (watch.Gone()) return;
    if (_XmTextHasDestination(w))
        _XmTextSetDestinationSelection(w, t.cursor_position, False, LastTime(w));
    zvtext::CursorOn(tw);
}

void _XmTextSetString(Widget w, char *value) {
    if (IsTextField(w)) {
        XmTextFieldSetString(w, value);
        return;
    }
    XmTextWidget tw = TW(w);
    if (value && !FitsInText(w, tw->text.source, 0, LastPosition(tw->text.source),
                             std::strlen(value)))
        return;
    tw->text.pending_off = True;
    zvcommon::CallOutWatch watch(w);
    _XmStringSourceSetValue(tw, value ? value : const_cast<char *>(""));
    if (!watch.Gone()) _XmTextSetCursorPosition(w, 0);
}

int _XmTextGetSubstring(Widget w, XmTextPosition start, int num_chars, int buf_size,
                        char *buffer, Boolean want_wchar) {
    if (start < 0 || num_chars < 0 || buf_size < 1 || buffer == nullptr) return XmCOPY_FAILED;
    XmTextSource source = TW(w)->text.source;
    wchar_t *wbuf = reinterpret_cast<wchar_t *>(buffer);
    int copied = 0;
    auto terminate = [&] {
        if (want_wchar)
            wbuf[copied] = L'\0';
        else
            buffer[copied] = '\0';
    };
    if (start >= LastPosition(source)) {
        terminate();
        return XmCOPY_TRUNCATED;
    }
    const XmTextPosition end = start + num_chars;
    XmTextPosition pos = start;
    while (pos < end) {
        XmTextBlockRec block;
        XmTextPosition next = source->ReadSource(source, pos, end, &block);
        if (block.length == 0) {
            terminate();
            return XmCOPY_TRUNCATED;
        }
        if (want_wchar) {
            wchar_t *wide = nullptr;
            int count = 0;
            if (!BytesToWide(block.ptr, block.length, &wide, &count)) {
                copied = 0;
                terminate();
                return XmCOPY_FAILED;
            }
            if (copied + count >= buf_size) {
                XtFree(reinterpret_cast<char *>(wide));
                return XmCOPY_FAILED;
            }
            std::memcpy(wbuf + copied, wide, count * sizeof(wchar_t));
            XtFree(reinterpret_cast<char *>(wide));
            copied += count;
        } else {
            if (copied + block.length >= buf_size) return XmCOPY_FAILED;
            std::memcpy(buffer + copied, block.ptr, block.length);
            copied += block.length;
        }
        pos = next;
    }
    terminate();
    return XmCOPY_SUCCEEDED;
}

// ---- Text. ----

XM_TEXT_EXPORT char *XmTextGetString(Widget w) {
    return zvtext::GuardedValue<char *>(w, "XmTextGetString", nullptr, [&]() -> char * {
        if (IsTextField(w)) return XmTextFieldGetString(w);
        return _XmStringSourceGetValue(TW(w)->text.source, False);
    });
}

XM_TEXT_EXPORT wchar_t *XmTextGetStringWcs(Widget w) {
    return zvtext::GuardedValue<wchar_t *>(w, "XmTextGetStringWcs", nullptr, [&]() -> wchar_t * {
        if (IsTextField(w)) return XmTextFieldGetStringWcs(w);
        return reinterpret_cast<wchar_t *>(_XmStringSourceGetValue(TW(w)->text.source, True));
    });
}

XM_TEXT_EXPORT int XmTextGetSubstring(Widget w, XmTextPosition start, int num_chars, int buf_size,
                       char *buffer) {
    return zvtext::GuardedValue<int>(w, "XmTextGetSubstring", 0, [&]() -> int {
        if (IsTextField(w)) return XmTextFieldGetSubstring(w, start, num_chars, buf_size, buffer);
        return _XmTextGetSubstring(w, start, num_chars, buf_size, buffer, False);
    });
}

XM_TEXT_EXPORT int XmTextGetSubstringWcs(Widget w, XmTextPosition start, int num_chars, int buf_size,
                          wchar_t *buffer) {
    return zvtext::GuardedValue<int>(w, "XmTextGetSubstringWcs", 0, [&]() -> int {
        if (IsTextField(w)) return XmTextFieldGetSubstringWcs(w, start, num_chars, buf_size, buffer);
        return _XmTextGetSubstring(w, start, num_chars, buf_size, reinterpret_cast<char *>(buffer),
                                   True);
    });
}

XM_TEXT_EXPORT XmTextPosition XmTextGetLastPosition(Widget w) {
    return zvtext::GuardedValue<XmTextPosition>(w, "XmTextGetLastPosition", 0, [&]() -> XmTextPosition {
        if (IsTextField(w)) return XmTextFieldGetLastPosition(w);
        return LastPosition(TW(w)->text.source);
    });
}

XM_TEXT_EXPORT void XmTextSetString(Widget w, char *value) {
    zvtext::Guarded(w, "XmTextSetString", [&] {
        _XmTextSetString(w, value);
    });
}


XM_TEXT_EXPORT void XmTextSetStringWcs(Widget w, wchar_t *wc_value) {
    zvtext::Guarded(w, "XmTextSetStringWcs", [&] {
        if (IsTextField(w)) {
            XmTextFieldSetStringWcs(w, wc_value);
            return;
        }
        std::string bytes;
        if (!WideToBytes(wc_value, -1, &bytes)) {
            WarnUnconvertible(w);
            return;
        }
        _XmTextSetString(w, const_cast<char *>(bytes.c_str()));
    });
}

XM_TEXT_EXPORT void XmTextReplace(Widget w, XmTextPosition frompos, XmTextPosition topos, char *value) {
    zvtext::Guarded(w, "XmTextReplace", [&] {
        if (IsTextField(w)) {
            XmTextFieldReplace(w, frompos, topos, value);
            return;
        }
        _XmTextReplace(w, frompos, topos, value, False);
    });
}

XM_TEXT_EXPORT void XmTextReplaceWcs(Widget w, XmTextPosition frompos, XmTextPosition topos, wchar_t *value) {
    zvtext::Guarded(w, "XmTextReplaceWcs", [&] {
        if (IsTextField(w)) {
            XmTextFieldReplaceWcs(w, frompos, topos, value);
            return;
        }
        _XmTextReplace(w, frompos, topos, reinterpret_cast<char *>(value), True);
    });
}

XM_TEXT_EXPORT void XmTextInsert(Widget w, XmTextPosition position, char *value) {
    if (IsTextField(w)) {
        XmTextFieldInsert(w, position, value);
        return;
    }
    XmTextReplace(w, position, position, value);
}

XM_TEXT_EXPORT void XmTextInsertWcs(Widget w, XmTextPosition position, wchar_t *wc_value) {
    if (IsTextField(w)) {
        XmTextFieldInsertWcs(w, position, wc_value);
        return;
    }
    XmTextReplaceWcs(w, position, position, wc_value);
}

XM_TEXT_EXPORT Boolean XmTextFindString(Widget w, XmTextPosition start, char *search_string,
                         XmTextDirection direction, XmTextPosition *position) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextFindString", False, [&]() -> Boolean {
        if (IsTextField(w)) return False;
        XmTextPosition length = LastPosition(TW(w)->text.source);
        if (start < 0) start = 0;
        if (start > length) start = length;
        if (direction == XmTEXT_BACKWARD)
            return _XmTextFindStringBackwards(w, start, search_string, position);
        return _XmTextFindStringForwards(w, start, search_string, position);
    });
}

XM_TEXT_EXPORT Boolean XmTextFindStringWcs(Widget w, XmTextPosition start, wchar_t *wc_string,
                            XmTextDirection direction, XmTextPosition *position) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextFindStringWcs", False, [&]() -> Boolean {
        if (IsTextField(w) || wc_string == nullptr) return False;
        std::string bytes;
        if (!WideToBytes(wc_string, -1, &bytes)) return False;
        return XmTextFindString(w, start, const_cast<char *>(bytes.c_str()), direction, position);
    });
}

// ---- Selection and clipboard. ----

XM_TEXT_EXPORT char *XmTextGetSelection(Widget w) {
    return zvtext::GuardedValue<char *>(w, "XmTextGetSelection", nullptr, [&]() -> char * {
        if (IsTextField(w)) return XmTextFieldGetSelection(w);
        XmTextWidget tw = TW(w);
        XmTextSource source = tw->text.source;
        XmTextPosition left, right;
        if (!source->GetSelection(source, &left, &right) || left == right) return nullptr;
        return _XmStringSourceGetString(tw, left, right, False);
    });
}

XM_TEXT_EXPORT wchar_t *XmTextGetSelectionWcs(Widget w) {
    return zvtext::GuardedValue<wchar_t *>(w, "XmTextGetSelectionWcs", nullptr, [&]() -> wchar_t * {
        if (IsTextField(w)) return XmTextFieldGetSelectionWcs(w);
        XmTextWidget tw = TW(w);
        XmTextSource source = tw->text.source;
        XmTextPosition left, right;
        if (!source->GetSelection(source, &left, &right)) return nullptr;
        if (left == right) return NewEmptyWide();
        return reinterpret_cast<wchar_t *>(_XmStringSourceGetString(tw, left, right, True));
    });
}

XM_TEXT_EXPORT void XmTextSetSelection(Widget w, XmTextPosition first, XmTextPosition last, Time set_time) {
    zvtext::Guarded(w, "XmTextSetSelection", [&] {
        if (IsTextField(w)) {
            XmTextFieldSetSelection(w, first, last, set_time);
            return;
        }
        XmTextWidget tw = TW(w);
        XmTextSource source = tw->text.source;
        if (first < 0 || last > LastPosition(source)) return;
        zvcommon::CallOutWatch watch(w);
        source->SetSelection(source, first, last, set_time);
        if (watch.Gone()) return;
        tw->text.pending_off = False;
        _XmTextSetCursorPosition(w, last);
        if (watch.Gone()) return;
        _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, set_time);
    });
}

XM_TEXT_EXPORT void XmTextClearSelection(Widget w, Time clear_time) {
    zvtext::Guarded(w, "XmTextClearSelection", [&] {
        if (IsTextField(w)) {
            XmTextFieldClearSelection(w, clear_time);
            return;
        }
        // The selection's own time: the caller's may be older than PRIMARY.
        XmTextWidget tw = TW(w);
        XmTextSource source = tw->text.source;
        source->SetSelection(source, 1, CLEAR_SELECTION_MARK, zvtext::PrimaryTime(source));
        if (zvtext::PendingDelete(tw)) tw->text.pending_off = False;
    });
}

XM_TEXT_EXPORT Boolean XmTextGetSelectionPosition(Widget w, XmTextPosition *left, XmTextPosition *right) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextGetSelectionPosition", False, [&]() -> Boolean {
        if (IsTextField(w)) return XmTextFieldGetSelectionPosition(w, left, right);
        XmTextSource source = TW(w)->text.source;
        return source->GetSelection(source, left, right);
    });
}

XM_TEXT_EXPORT Boolean XmTextRemove(Widget w) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextRemove", False, [&]() -> Boolean {
        if (IsTextField(w)) return XmTextFieldRemove(w);
        XmTextWidget tw = TW(w);
        XmTextSource source = tw->text.source;
        if (!_XmStringSourceGetEditable(source)) return False;
        XmTextPosition left, right;
        if (!source->GetSelection(source, &left, &right) || left == right) {
            zvtext::SetSelectionAnchor(tw, tw->text.cursor_position);
            return False;
        }
        zvcommon::CallOutWatch watch(w);
        XmTextReplace(w, left, right, nullptr);
        if (watch.Gone()) return True;
        if (tw->text.cursor_position > left) _XmTextSetCursorPosition(w, left);
        if (watch.Gone()) return True;
        zvtext::SetSelectionAnchor(tw, tw->text.cursor_position);
        return True;
    });
}

XM_TEXT_EXPORT Boolean XmTextCopy(Widget w, Time copy_time) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextCopy", False, [&]() -> Boolean {
        if (IsTextField(w)) return XmTextFieldCopy(w, copy_time);
        Window window;
        if (!ClipboardWindow(w, &window)) return False;
        char *text = XmTextGetSelection(w);
        if (text == nullptr) return False;
        Display *dpy = XtDisplay(w);
        XmString label = XmStringCreateLtoR(const_cast<char *>("XM_TEXT"),
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
        long item_id = 0;
        bool ok = false;
        if (XmClipboardStartCopy(dpy, window, label, copy_time, w, nullptr, &item_id) ==
            ClipboardSuccess) {
            // Every program finds the text in a format it reads.
            if (zvcommon::CopyToClipboard(dpy, window, item_id, text, std::strlen(text)))
                ok = XmClipboardEndCopy(dpy, window, item_id) == ClipboardSuccess;
            else
                XmClipboardCancelCopy(dpy, window, item_id);
        }
        XmStringFree(label);
        XtFree(text);
        return ok;
    });
}

XM_TEXT_EXPORT Boolean XmTextCut(Widget w, Time cut_time) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextCut", False, [&]() -> Boolean {
        if (IsTextField(w)) return XmTextFieldCut(w, cut_time);
        XmTextWidget tw = TW(w);
        if (!_XmStringSourceGetEditable(tw->text.source)) return False;
        zvcommon::CallOutWatch watch(w);
        if (!XmTextCopy(w, cut_time) || watch.Gone() || !XmTextRemove(w)) return False;
        if (watch.Gone()) return True;
        if (_XmTextHasDestination(w))
            _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, cut_time);
        else
            XmTextSetAddMode(w, False);
        return True;
    });
}

XM_TEXT_EXPORT Boolean XmTextPaste(Widget w) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextPaste", False, [&]() -> Boolean {
        if (IsTextField(w)) return XmTextFieldPaste(w);
        XmTextSource source = TW(w)->text.source;
        Window window;
        if (!_XmStringSourceGetEditable(source) || !ClipboardWindow(w, &window)) return False;
        // Another program's text goes in when it came, at the cursor then,
        // as a middle-button paste does: nothing waits for its owner.
        if (zvcommon::PasteOtherProgramsClipboard(w, LastTime(w), [w](const zvcommon::IncomingText &text) {
                XmTextSource now = TW(w)->text.source;
                if (_XmStringSourceGetEditable(now)) InsertPasted(w, now, text);
            }))
            return True;
        zvcommon::IncomingText text;
        const zvcommon::RequestOutcome outcome = zvcommon::ReadClipboard(w, LastTime(w), &text);
        if (outcome != zvcommon::RequestOutcome::kText) {
            zvcommon::ReportFailedPaste(w, outcome);
            return False;
        }
        return InsertPasted(w, source, text);
    });
}

XM_TEXT_EXPORT Boolean XmTextCopyLink(Widget, Time) { return False; }

XM_TEXT_EXPORT Boolean XmTextPasteLink(Widget) { return False; }

// ---- Cursor, view and mapping. ----

XM_TEXT_EXPORT XmTextPosition XmTextGetInsertionPosition(Widget w) {
    if (IsTextField(w)) return XmTextFieldGetCursorPosition(w);
    return TW(w)->text.cursor_position;
}

XM_TEXT_EXPORT XmTextPosition XmTextGetCursorPosition(Widget w) { return XmTextGetInsertionPosition(w); }

XM_TEXT_EXPORT void XmTextSetInsertionPosition(Widget w, XmTextPosition position) {
    zvtext::Guarded(w, "XmTextSetInsertionPosition", [&] {
        if (IsTextField(w)) {
            XmTextFieldSetInsertionPosition(w, position);
            return;
        }
        zvcommon::CallOutWatch watch(w);
        _XmTextSetCursorPosition(w, position);
        if (watch.Gone()) return;
        _XmTextSetDestinationSelection(w, TW(w)->text.cursor_position, False, LastTime(w));
    });
}

XM_TEXT_EXPORT void XmTextSetCursorPosition(Widget w, XmTextPosition position) {
    if (IsTextField(w)) {
        XmTextFieldSetCursorPosition(w, position);
        return;
    }
    XmTextSetInsertionPosition(w, position);
}

XM_TEXT_EXPORT XmTextPosition XmTextGetTopCharacter(Widget w) {
    return zvtext::GuardedValue<XmTextPosition>(w, "XmTextGetTopCharacter", 0, [&]() -> XmTextPosition {
        XmTextWidget tw = TW(w);
        _XmTextNumLines(tw);  // refigures when needed
        return tw->text.top_character;
    });
}

XM_TEXT_EXPORT void XmTextSetTopCharacter(Widget w, XmTextPosition top_character) {
    zvtext::Guarded(w, "XmTextSetTopCharacter", [&] {
        XmTextWidget tw = TW(w);
        if (zvtext::HeightFollowsText(tw)) {
            if (tw->text.top_character == 0) return;
            top_character = 0;
        }
        _XmTextSetTopCharacter(w, top_character);
    });
}

XM_TEXT_EXPORT void XmTextScroll(Widget w, int n) {
    zvtext::Guarded(w, "XmTextScroll", [&] {
        XmTextWidget tw = TW(w);
        // Lines to scroll pile up while redisplay is held: saturate, as no
        // text has that many lines anyway.
        const long sum = static_cast<long>(tw->text.pending_scroll) + n;
        tw->text.pending_scroll = static_cast<int>(sum > INT_MAX ? INT_MAX : sum < -INT_MAX ? -INT_MAX : sum);
        tw->text.needs_refigure_lines = True;
        tw->text.needs_redisplay = True;
        if (tw->text.disable_depth == 0) zvtext::Redisplay(tw);
    });
}

XM_TEXT_EXPORT void XmTextShowPosition(Widget w, XmTextPosition position) {
    zvtext::Guarded(w, "XmTextShowPosition", [&] {
        if (IsTextField(w)) {
            XmTextFieldShowPosition(w, position);
            return;
        }
        XmTextWidget tw = TW(w);
        XmTextPart &t = tw->text;
        if (!t.needs_refigure_lines &&
            (position < 0 || (position >= t.top_character && position < t.bottom_position))) {
            t.output->MakePositionVisible(tw, position);
            return;
        }
        t.force_position = position;
        t.needs_refigure_lines = True;
        t.needs_redisplay = True;
        if (t.disable_depth == 0) zvtext::Redisplay(tw);
    });
}

XM_TEXT_EXPORT XmTextPosition XmTextXYToPos(Widget w, Position x, Position y) {
    return zvtext::GuardedValue<XmTextPosition>(w, "XmTextXYToPos", 0, [&]() -> XmTextPosition {
        if (IsTextField(w)) return XmTextFieldXYToPos(w, x, y);
        XmTextWidget tw = TW(w);
        return tw->text.output->XYToPos(tw, x, y);
    });
}

XM_TEXT_EXPORT Boolean XmTextPosToXY(Widget w, XmTextPosition position, Position *x, Position *y) {
    return zvtext::GuardedValue<Boolean>(w, "XmTextPosToXY", False, [&]() -> Boolean {
        if (IsTextField(w)) return XmTextFieldPosToXY(w, position, x, y);
        XmTextWidget tw = TW(w);
        return tw->text.output->PosToXY(tw, position, x, y);
    });
}

XM_TEXT_EXPORT int XmTextGetBaseline(Widget w) {
    return zvtext::GuardedValue<int>(w, "XmTextGetBaseline", 0, [&]() -> int {
        if (IsTextField(w)) return XmTextFieldGetBaseline(w);
        Dimension *baselines = nullptr;
        int count = 0;
        int result = 0;
        if (_XmTextGetBaselines(w, &baselines, &count) && count > 0) result = baselines[0];
        XtFree(reinterpret_cast<char *>(baselines));
        return result;
    });
}

XM_TEXT_EXPORT int XmTextGetBaseLine(Widget w) { return XmTextGetBaseline(w); }

// Text is written horizontally only.
XM_TEXT_EXPORT int XmTextGetCenterline(Widget) { return 0; }

// ---- Resources with their own functions. ----

XM_TEXT_EXPORT Boolean XmTextGetEditable(Widget w) {
    if (IsTextField(w)) return XmTextFieldGetEditable(w);
    return _XmStringSourceGetEditable(TW(w)->text.source);
}

XM_TEXT_EXPORT void XmTextSetEditable(Widget w, Boolean editable) {
    zvtext::Guarded(w, "XmTextSetEditable", [&] {
        if (IsTextField(w)) {
            XmTextFieldSetEditable(w, editable);
            return;
        }
        XmTextWidget tw = TW(w);
        XmTextPart &t = tw->text;
        // The source's flag still holds the old setting, also when the
        // widget's resource was already changed by set-values.
        const bool was = _XmStringSourceGetEditable(t.source);
        if (!was && editable) {
            XmImRegister(w, 0);
            // Before the widget has a window there is no spot to give yet.
            Position x = 0, y = 0;
            if (XtIsRealized(w)) t.output->PosToXY(tw, t.cursor_position, &x, &y);
            zvtext::TellInputMethodLooks(tw, XPoint{x, y});
        } else if (was && !editable) {
            XmImUnregister(w);
        }
        t.editable = editable;
        Arg arg;
        XtSetArg(arg, XmNdropSiteActivity, editable ? XmDROP_SITE_ACTIVE : XmDROP_SITE_INACTIVE);
        XmDropSiteUpdate(w, &arg, 1);
        _XmStringSourceSetEditable(t.source, editable);
    });
}

XM_TEXT_EXPORT int XmTextGetMaxLength(Widget w) {
    if (IsTextField(w)) return XmTextFieldGetMaxLength(w);
    return _XmStringSourceGetMaxLength(TW(w)->text.source);
}

XM_TEXT_EXPORT void XmTextSetMaxLength(Widget w, int max_length) {
    zvtext::Guarded(w, "XmTextSetMaxLength", [&] {
        if (IsTextField(w)) {
            XmTextFieldSetMaxLength(w, max_length);
            return;
        }
        XmTextWidget tw = TW(w);
        tw->text.max_length = max_length;
        _XmStringSourceSetMaxLength(tw->text.source, max_length);
    });
}

XM_TEXT_EXPORT Boolean XmTextGetAddMode(Widget w) {
    if (IsTextField(w)) return XmTextFieldGetAddMode(w);
    return TW(w)->text.add_mode;
}

XM_TEXT_EXPORT void XmTextSetAddMode(Widget w, Boolean state) {
    zvtext::Guarded(w, "XmTextSetAddMode", [&] {
        if (IsTextField(w)) {
            XmTextFieldSetAddMode(w, state);
            return;
        }
        XmTextWidget tw = TW(w);
        if (tw->text.add_mode == state) return;
        zvtext::CursorOff(tw);
        tw->text.add_mode = state;
        _XmTextToggleCursorGC(w);
        zvtext::CursorOn(tw);
    });
}

// ---- Source. ----

XM_TEXT_EXPORT XmTextSource XmTextGetSource(Widget w) { return TW(w)->text.source; }

XM_TEXT_EXPORT void XmTextSetSource(Widget w, XmTextSource source, XmTextPosition top_character,
                     XmTextPosition cursor_position) {
    zvtext::Guarded(w, "XmTextSetSource", [&] {
        XmTextWidget tw = TW(w);
        XmTextPart &t = tw->text;
        zvtext::CursorOff(tw);
        if (source == nullptr) {
            zvtext::Warn(w, "Invalid source, source ignored.");
            zvtext::CursorOn(tw);
            return;
        }
        // Nothing is drawn while the lines belong to neither text.
        _XmTextDisableRedisplay(tw, False);
        t.total_lines = 1;
        if (t.line_table) {
            t.line_table[0].start_pos = 0;
            t.line_table[0].virt_line = 0;
        }
        t.table_index = 0;
        XmTextSource old = t.source;
        // Leaving the last widget of a string source destroys it: the source
        // the widget already shows is kept.
        if (old != source) old->RemoveWidget(old, tw);
        t.source = source;

        const XmTextPosition last = LastPosition(source);
        if (cursor_position < 0) cursor_position = 0;
        if (cursor_position > last) cursor_position = last;
        t.cursor_position = cursor_position;
        _XmTextMovingCursorPosition(tw, cursor_position);
        _XmTextResetClipOrigin(tw, cursor_position, False);
        zvtext::RetakeCursorBackground(tw);
        zvcommon::CallOutWatch watch(w);
        if (old != source) source->AddWidget(source, tw);
        // Joining may take PRIMARY and call the gain-primary callbacks.
        if (watch.Gone() || t.source != source) return;
        _XmStringSourceSetGappedBuffer(source->data, cursor_position);

        t.new_top = source->Scan(source, top_character, XmSELECT_LINE, XmsdLeft, 1, False);
        t.top_character = 0;
        XmTextBlockRec block;
        for (XmTextPosition pos = 0; pos < last;) {
            XmTextPosition next = source->ReadSource(source, pos, last, &block);
            if (block.length == 0) break;
            _XmTextUpdateLineTable(w, pos, pos, &block, False);
            pos = next;
        }
        _XmTextInvalidate(tw, t.new_top, t.new_top, NODELTA);
        _XmTextEnableRedisplay(tw);

        Position x = 0, y = 0;
        if (t.output->PosToXY(tw, t.cursor_position, &x, &y)) {
            XPoint spot = {x, y};
            Arg arg;
            XtSetArg(arg, XmNspotLocation, &spot);
            XmImSetValues(w, &arg, 1);
        }
        zvtext::CursorOn(tw);
    });
}

}  // extern "C"
