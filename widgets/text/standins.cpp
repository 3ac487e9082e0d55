// Minimal versions of the redisplay and edit-path routines that the
// widget's lifecycle, the source and the line table call.  They keep the
// widget's state right (positions, highlights, flags, callbacks) but draw
// nothing: the visible-line redisplay and the full edit path replace this
// file.
#include <X11/Xatom.h>

#include <cstring>

#include "text_p.h"

using zvtext::Core;
using zvtext::TW;
using zvtext::W;

namespace {

// The record in force at a position: the last one at or before it.
Cardinal HighlightIndexAt(const _XmHighlightData &h, XmTextPosition pos) {
    Cardinal i = h.number;
    while (i > 1 && h.list[i - 1].position > pos) --i;
    return i - 1;
}

void InsertHighlight(_XmHighlightData &h, XmTextPosition pos, XmHighlightMode mode) {
    Cardinal i = HighlightIndexAt(h, pos);
    if (h.list[i].position == pos) {
        h.list[i].mode = mode;
        return;
    }
    if (h.number == h.maximum) {
        h.maximum = h.number + 1;
        h.list = reinterpret_cast<_XmHighlightRec *>(
            XtRealloc(reinterpret_cast<char *>(h.list), h.maximum * sizeof(_XmHighlightRec)));
    }
    std::memmove(h.list + i + 2, h.list + i + 1, (h.number - i - 1) * sizeof(_XmHighlightRec));
    h.list[i + 1].position = pos;
    h.list[i + 1].mode = mode;
    ++h.number;
}

}  // namespace

extern "C" {

void _XmTextInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos,
                       long delta) {
    XmTextSource source = tw->text.source;
    tw->text.first_position = source->Scan(source, 0, XmSELECT_ALL, XmsdLeft, 1, False);
    tw->text.last_position = source->Scan(source, 0, XmSELECT_ALL, XmsdRight, 1, False);
    if (position < tw->text.redraw_from) tw->text.redraw_from = position;
    (void)topos;
    if (tw->text.output && tw->text.output->Invalidate)
        tw->text.output->Invalidate(tw, position, topos, delta);
    if (tw->text.input && tw->text.input->Invalidate)
        tw->text.input->Invalidate(tw, position, topos, delta);
    tw->text.needs_redisplay = True;
    tw->text.needs_refigure_lines = True;
}

void _XmTextDisableRedisplay(XmTextWidget tw, Boolean) {
    tw->text.disable_depth++;
    zvtext::CursorOff(tw);
}

void _XmTextEnableRedisplay(XmTextWidget tw) {
    if (tw->text.disable_depth > 0) tw->text.disable_depth--;
    zvtext::CursorOn(tw);
}

void XmTextSetHighlight(Widget w, XmTextPosition left, XmTextPosition right,
                        XmHighlightMode mode) {
    XmTextWidget tw = TW(w);
    if (left >= right || right <= 0 || right > tw->text.last_position) return;
    if (left < 0) left = 0;
    zvtext::CursorOff(tw);
    _XmHighlightData &h = tw->text.highlight;
    if (!tw->text.highlight_changed) {
        tw->text.highlight_changed = True;
        _XmHighlightData &old = tw->text.old_highlight;
        if (old.maximum < h.number) {
            old.maximum = h.number;
            old.list = reinterpret_cast<_XmHighlightRec *>(XtRealloc(
                reinterpret_cast<char *>(old.list), old.maximum * sizeof(_XmHighlightRec)));
        }
        std::memcpy(old.list, h.list, h.number * sizeof(_XmHighlightRec));
        old.number = h.number;
    }
    XmHighlightMode at_right = h.list[HighlightIndexAt(h, right)].mode;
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
    tw->text.needs_redisplay = True;
    tw->text.output->data->refresh_ibeam_off = True;
    zvtext::CursorOn(tw);
}

void _XmTextSetTopCharacter(Widget w, XmTextPosition top_character) {
    XmTextWidget tw = TW(w);
    XmTextSource source = tw->text.source;
    if (tw->text.edit_mode != XmSINGLE_LINE_EDIT)
        top_character = source->Scan(source, top_character, XmSELECT_LINE, XmsdLeft, 1, False);
    tw->text.new_top = top_character;
    tw->text.needs_redisplay = True;
    tw->text.needs_refigure_lines = True;
}

// Verification without the wide-character list (that arrives with the
// edit path): the byte list may refuse the edit, move its ends or give
// other text.
Boolean _XmTextModifyVerify(XmTextWidget tw, XEvent *event, XmTextPosition *start,
                            XmTextPosition *end, XmTextPosition *cursorPos, XmTextBlock block,
                            XmTextBlock newblock, Boolean *freeBlock) {
    *freeBlock = False;
    if (*start == *end && block->length == 0) return False;
    zvtext::StringSourceCore &core = Core(tw->text.source);
    _XmStringSourceNormalize(start, end, core.length);
    *newblock = *block;
    *cursorPos = *start + block->length;
    if (tw->text.modify_verify_callback == nullptr) return True;
    if (!core.editable) return False;
    long delta = block->length - (*end - *start);
    if (delta > 0 && core.length + delta > core.maxallowed) return False;
    if (block->length > 0) {
        newblock->ptr = XtMalloc(block->length + 1);
        std::memcpy(newblock->ptr, block->ptr, block->length);
        newblock->ptr[block->length] = '\0';
        *freeBlock = True;
    }
    XmTextVerifyCallbackStruct cb;
    cb.reason = XmCR_MODIFYING_TEXT_VALUE;
    cb.event = event;
    cb.doit = True;
    cb.currInsert = cb.newInsert = tw->text.cursor_position;
    cb.startPos = *start;
    cb.endPos = *end;
    cb.text = newblock;
    XtCallCallbackList(W(tw), tw->text.modify_verify_callback, &cb);
    if (!cb.doit) {
        if (*freeBlock) XtFree(newblock->ptr);
        *freeBlock = False;
        return False;
    }
    *start = cb.startPos;
    *end = cb.endPos;
    _XmStringSourceNormalize(start, end, core.length);
    delta = newblock->length - (*end - *start);
    if (delta > 0 && core.length + delta > core.maxallowed) {
        if (*freeBlock) XtFree(newblock->ptr);
        *freeBlock = False;
        return False;
    }
    *cursorPos = cb.newInsert != tw->text.cursor_position ? cb.newInsert
                                                          : *start + newblock->length;
    if (*cursorPos < 0) *cursorPos = 0;
    if (*cursorPos > core.length + delta) *cursorPos = core.length + delta;
    return True;
}

void _XmTextValueChanged(XmTextWidget tw, XEvent *event) {
    if (tw->text.value_changed_callback == nullptr) return;
    XmAnyCallbackStruct cb;
    cb.reason = XmCR_VALUE_CHANGED;
    cb.event = event;
    XtCallCallbackList(W(tw), tw->text.value_changed_callback, &cb);
}

void _XmTextSetCursorPosition(Widget w, XmTextPosition position) {
    XmTextWidget tw = TW(w);
    if (position < 0) position = 0;
    if (position > tw->text.last_position) position = tw->text.last_position;
    if (position != tw->text.cursor_position && tw->text.motion_verify_callback) {
        XmTextVerifyCallbackStruct cb;
        cb.reason = XmCR_MOVING_INSERT_CURSOR;
        cb.event = nullptr;
        cb.doit = True;
        cb.currInsert = tw->text.cursor_position;
        cb.newInsert = position;
        cb.startPos = cb.endPos = 0;
        cb.text = nullptr;
        XtCallCallbackList(w, tw->text.motion_verify_callback, &cb);
        if (!cb.doit) {
            if (tw->text.verify_bell) XBell(XtDisplay(w), 0);
            return;
        }
    }
    zvtext::CursorOff(tw);
    tw->text.cursor_position = position;
    XmTextSource source = tw->text.source;
    if (!tw->text.add_mode && tw->text.pending_off && Core(source).hasselection)
        source->SetSelection(source, position, position, XtLastTimestampProcessed(XtDisplay(w)));
    Position x, y;
    if (tw->text.output->PosToXY(tw, position, &x, &y)) tw->text.cursor_position_x = x;
    tw->text.output->data->refresh_ibeam_off = True;
    zvtext::CursorOn(tw);
}

void _XmTextResetClipOrigin(XmTextWidget, XmTextPosition, Boolean) {}
void _XmTextMovingCursorPosition(XmTextWidget, XmTextPosition) {}
void _XmTextToggleCursorGC(Widget) {}

void XmTextSetEditable(Widget w, Boolean editable) {
    XmTextWidget tw = TW(w);
    tw->text.editable = editable;
    _XmStringSourceSetEditable(tw->text.source, editable);
}

void XmTextSetMaxLength(Widget w, int max_length) {
    XmTextWidget tw = TW(w);
    tw->text.max_length = max_length;
    _XmStringSourceSetMaxLength(tw->text.source, max_length);
}

void XmTextSetAddMode(Widget w, Boolean state) {
    XmTextWidget tw = TW(w);
    if (tw->text.add_mode == state) return;
    zvtext::CursorOff(tw);
    tw->text.add_mode = state;
    _XmTextToggleCursorGC(w);
    zvtext::CursorOn(tw);
}

void XmTextSetSource(Widget w, XmTextSource source, XmTextPosition top_character,
                     XmTextPosition cursor_position) {
    XmTextWidget tw = TW(w);
    zvtext::CursorOff(tw);
    if (source == nullptr) {
        zvtext::Warn(w, "Invalid source, source ignored.");
        zvtext::CursorOn(tw);
        return;
    }
    tw->text.total_lines = 1;
    if (tw->text.line_table) {
        tw->text.line_table[0].start_pos = 0;
        tw->text.line_table[0].virt_line = 0;
    }
    XmTextSource old = tw->text.source;
    tw->text.source = source;
    old->RemoveWidget(old, tw);
    XmTextPosition last = source->Scan(source, 0, XmSELECT_ALL, XmsdRight, 1, False);
    if (cursor_position < 0) cursor_position = 0;
    if (cursor_position > last) cursor_position = last;
    tw->text.cursor_position = cursor_position;
    _XmTextMovingCursorPosition(tw, cursor_position);
    _XmTextResetClipOrigin(tw, cursor_position, False);
    tw->text.output->data->refresh_ibeam_off = True;
    source->AddWidget(source, tw);
    _XmStringSourceSetGappedBuffer(source->data, cursor_position);
    tw->text.new_top = source->Scan(source, top_character, XmSELECT_LINE, XmsdLeft, 1, False);
    tw->text.top_character = 0;
    XmTextBlockRec block;
    XmTextPosition pos = 0;
    while (pos < last) {
        XmTextPosition next = source->ReadSource(source, pos, last, &block);
        if (block.length == 0) break;
        _XmTextUpdateLineTable(w, pos, pos, &block, False);
        pos = next;
    }
    _XmTextInvalidate(tw, tw->text.new_top, tw->text.new_top, NODELTA);
    zvtext::CursorOn(tw);
}

}  // extern "C"
