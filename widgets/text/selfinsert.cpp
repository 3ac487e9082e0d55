// Typing: self-insert takes the bytes a key types (the layer's key
// translation has already given the Arabic keyboard's codes), optionally
// maps them once more through the keyboard map, and inserts them at the
// cursor under pending delete or overstrike; insert-string inserts its
// parameters.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ara.h"
#include "text_blocks.h"
#include "kbdmap.h"
#include "callout.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::TW;

namespace {

constexpr int kLookupSize = 512;    // the text one keystroke may type
constexpr int kMappedSize = 1024;   // each typed byte maps to at most two

using zvcommon::ReadMotifKbdMap;

// The widget's own keyboard mapping: bytes below 0xA0 typed while the
// Arabic keyboard is active go through the keyboard map (a lam-alef
// becomes two characters, a vowel mark nothing while Tashkil is off).
int MapTyped(const char *typed, int n, char *out) {
    bool trace = AraGetTrace() != 0;
    if (trace) std::printf("TRACE: Before mapping char n=%d\n", n);
    int m = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char byte = static_cast<unsigned char>(typed[i]);
        // Going through unsigned char matters here: as a signed char, 0xC7 would be negative and
        // pass the 0x9F test, while as 200-odd it is copied unchanged. The language is asked for
        // each byte, and bytes from 0xA0 up are left alone even when the Arabic keyboard is
        // active.
        if (AraGetKbdLang() == ARA_KBD_ARABIC && byte <= 0x9F) {
            for (const char *p = AraExpandChar(AraMapKbdChar(byte)); *p; ++p) {
                out[m++] = *p;
                if (trace)
                    std::printf("Xm TextIn   --> mapped char : 0x%x\n",
                                static_cast<unsigned char>(*p));
            }
        } else {
            out[m++] = static_cast<char>(byte);
            if (trace) std::printf("Xm TextIn   --> Unmapped char : 0x%x\n", byte);
        }
    }
    if (trace) std::fflush(stdout);
    // The output carries no terminator, so the caller must use this count. It can be 0 when every
    // byte expands to an empty string.
    return m;
}

void DoSelfInsert(Widget w, XEvent *event) {
    XmTextWidget tw = TW(w);
    if (AraGetTrace()) {
        std::printf("Text SelfInsert: status=%d\n", event ? static_cast<int>(event->xkey.state) : 0);
        std::fflush(stdout);
    }
    // A key release is accepted as well as a press; other event types have no xkey data for the
    // lookup.
    if (event == nullptr || (event->type != KeyPress && event->type != KeyRelease)) return;

    // The extra byte leaves room for the terminator when the lookup fills all 512.
    char typed[kLookupSize + 1];
    Status status = 0;
    int n = XmImMbLookupString(w, &event->xkey, typed, kLookupSize, nullptr, &status);
    // The key may have been a keyboard toggle.
    zvtext::FollowKeyboardLanguage(tw);
    // These tests come after the keyboard language has been followed, so a toggle key that types
    // nothing still takes effect.
    if (status == XBufferOverflow || n > kLookupSize) return;
    // One NUL among the bytes drops the whole keystroke, not just that byte.
    if (n > 0 && std::memchr(typed, '\0', n)) n = 0;
    if (n <= 0) return;

    // From here each return with the widget still alive must turn the cursor on again; the returns
    // after watch.Gone() skip that because the widget may no longer be touched.
    zvtext::CursorOff(tw);
    typed[n] = '\0';
    // A tab shows nothing in the font but is typed all the same.
    if (!zvtext::ShowsInFont(tw, typed, n) && !std::memchr(typed, '\t', n)) {
        zvtext::CursorOn(tw);
        return;
    }

    XmTextSource source = tw->text.source;
    XmTextPosition cursor = tw->text.cursor_position;
    XmTextPosition begin, end;
    // The call fills begin and end with the selection even when it answers False, hence the reset
    // to the cursor just below.
    bool pending = zvtext::NeedsPendingDelete(tw, &begin, &end, False);
    if (!pending) {
        begin = end = cursor;
        if (tw->text.input->data->overstrike) {
            end += n;  // one byte per character, counted before any mapping
            XmTextPosition line_end = source->Scan(source, begin, XmSELECT_LINE, XmsdRight, 1, True);
            if (tw->text.edit_mode == XmSINGLE_LINE_EDIT) {
                if (line_end < end) end = line_end;
            } else if (line_end <= end) {
                // The newline stays, the text's last one too.
                const bool newline = line_end > begin && zvtext::CharAt(source, line_end - 1) == '\n';
                // On "abc\n" with the cursor at 3, one typed byte gives end 4 and line_end 4, so
                // end drops back to 3 and the byte goes in before the newline. With the cursor at
                // 2, end is 3 and 'c' is replaced. At the very end of the text line_end equals
                // begin; without the line_end > begin test, the previous line's newline would pull
                // end below begin.
                end = newline ? line_end - 1 : line_end;
            }
        }
    }

    ReadMotifKbdMap();
    char mapped[kMappedSize];
    XmTextBlockRec block;
    block.format = XmFMT_8_BIT;
    if (_XmTextMotifKbdMap == 1) {
        block.length = MapTyped(typed, n, mapped);
        block.ptr = mapped;
    } else {
        block.length = n;
        block.ptr = typed;
    }

    XmTextBlockRec newblock;
    Boolean free_block = False;
    XmTextPosition new_insert = begin;
    Time time = event->xkey.time;
    // Taken before the callbacks run, while the selection is still the user's. Passing -1, which
    // lies inside no selection, turns restoring off when text is being replaced rather than purely
    // inserted.
    const zvtext::SelectionAround around(tw, pending || begin != end ? -1 : begin);
    zvcommon::CallOutWatch watch(w);
    // The positions and the text go in by address because the verify step can change them; what
    // follows must use newblock, begin, end and new_insert, not the typed bytes.
    if (!_XmTextModifyVerify(tw, event, &begin, &end, &new_insert, &block, &newblock,
                             &free_block)) {
        if (watch.Gone()) return;
        zvtext::RingBell(tw);
    } else {
        if (pending) source->SetSelection(source, new_insert, new_insert, time);
        const bool done =
            !watch.Gone() && source->Replace(tw, nullptr, &begin, &end, &newblock, False) == EditDone;
        // The block is freed before the check for a destroyed widget, so that early return does
        // not leak it.
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        if (watch.Gone()) return;
        if (!done) {
            zvtext::RingBell(tw);
        } else {
            around.Restore(tw, time);
            if (watch.Gone()) return;
            _XmTextSetCursorPosition(w, new_insert);
            if (watch.Gone()) return;
            zvtext::CheckDisjointSelection(tw, tw->text.cursor_position, time);
            _XmTextValueChanged(tw, event);
            if (watch.Gone()) return;
        }
    }
    zvtext::CursorOn(tw);
}

void DoInsertString(Widget w, XEvent *event, String *params, Cardinal num_params) {
    XmTextWidget tw = TW(w);
    XmTextSource source = tw->text.source;
    Time time = zvtext::EventTime(w, event);
    // Redisplay stays off across all the parameters and is enabled again at the end, so each path
    // that leaves a live widget must reach that call.
    _XmTextDisableRedisplay(tw, False);
    XmTextPosition started_at = tw->text.cursor_position;
    XmTextPosition begin, end;
    bool pending = zvtext::NeedsPendingDelete(tw, &begin, &end, False);
    if (!pending) begin = end = started_at;
    const zvtext::SelectionAround around(tw, pending ? -1 : started_at);
    bool inserted = false;
    XmTextPosition new_insert = begin;
    zvcommon::CallOutWatch watch(w);
    for (Cardinal i = 0; i < num_params; ++i) {
        XmTextBlockRec block, newblock;
        block.ptr = params[i];
        block.length = static_cast<int>(std::strlen(params[i]));
        block.format = XmFMT_8_BIT;
        Boolean free_block = False;
        if (!_XmTextModifyVerify(tw, event, &begin, &end, &new_insert, &block, &newblock,
                                 &free_block)) {
            if (watch.Gone()) return;
            zvtext::RingBell(tw);
            // Parameters already inserted stay, and the steps after the loop still run for them.
            break;
        }
        if (pending) {
            source->SetSelection(source, started_at, started_at, time);
            // Only the first parameter replaces the selection. With 4 to 9 selected and parameters
            // "ab" and "c", accepted unchanged, "ab" replaces 4 to 9 and "c" goes in at 6.
            pending = false;
        }
        if (source->Replace(tw, nullptr, &begin, &end, &newblock, False) != EditDone) {
            zvtext::RingBell(tw);
            if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
            break;
        }
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        inserted = true;
        // The next parameter follows this one.
        begin = end = new_insert;
    }
    if (inserted) {
        around.Restore(tw, time);
        if (watch.Gone()) return;
        _XmTextSetCursorPosition(w, new_insert);
        if (watch.Gone()) return;
        zvtext::CheckDisjointSelection(tw, tw->text.cursor_position, time);
        _XmTextValueChanged(tw, event);
        if (watch.Gone()) return;
    }
    _XmTextEnableRedisplay(tw);
}

}  // namespace

namespace zvtext {

Boolean NeedsPendingDelete(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right,
                           Boolean check_add_mode) {
    XmTextSource source = tw->text.source;
    XmTextPosition cursor = tw->text.cursor_position;
    if (!source->GetSelection(source, left, right)) {
        *left = *right = cursor;
        return False;
    }
    if (check_add_mode && !tw->text.add_mode) return *left != *right;
    // The cursor may sit on either edge: for a selection from 4 to 9, cursor 4 or 9 qualifies and
    // 10 does not. The branch above asks only for a non-empty selection, wherever the cursor is.
    return tw->text.input->data->pending_delete && *left != *right && *left <= cursor &&
           cursor <= *right;
}

SelectionAround::SelectionAround(XmTextWidget tw, XmTextPosition at) {
    XmTextSource source = tw->text.source;
    // Both comparisons are strict: with 4 to 9 selected, inserting at 6 is held, but inserting at
    // 4 or 9 is not. When there is no selection, left and right stay unset, so they may be read
    // only if held is true.
    held = source->GetSelection(source, &left, &right) && left < at && at < right;
}

void SelectionAround::Restore(XmTextWidget tw, Time time) const {
    if (!held) return;
    // Only the selection the insertion emptied: a callback may have set
    // another one, or shortened the text.
    XmTextSource source = tw->text.source;
    XmTextPosition l, r;
    if (!source->GetSelection(source, &l, &r) || l != left || r != left) return;
    // The old positions are reused without adding the inserted length: after one character goes in
    // at 6, a selection of 4 to 9 covers that character and four of the old five. The scan gives
    // the end of the text, which right must not pass.
    if (right <= source->Scan(source, 0, XmSELECT_ALL, XmsdRight, 1, True))
        source->SetSelection(source, left, right, time);
}

void SelfInsert(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "self-insert", [&] { DoSelfInsert(w, event); });
}

void InsertString(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Guarded(w, "insert-string", [&] { DoInsertString(w, event, params, *num_params); });
}

}  // namespace zvtext
