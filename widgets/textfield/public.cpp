// The public functions of XmTextField.  Positions are logical byte
// positions; everything that maps them to the screen goes through the
// drawing module, so PosToXY and XYToPos work in visual order.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/CutPaste.h>
#include <Xm/DragDrop.h>
#include <Xm/XmIm.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textfield_p.h"
#include "wide.h"

using namespace zvtf;

namespace {

// Selection ownership and clipboard requests need a server time. This gives the time of the last
// timestamped event Xt dispatched on the display, for functions whose callers pass no time of
// their own.
Time LastTime(Widget w) { return XtLastTimestampProcessed(XtDisplay(w)); }

// An allocated empty string rather than null, so callers can use and free the result in the same
// way as real text.
wchar_t *NewEmptyWide() {
    wchar_t *ws = reinterpret_cast<wchar_t *>(XtMalloc(sizeof(wchar_t)));
    ws[0] = L'\0';
    return ws;
}

// A wide string in the field's one byte per character; False when it has
// no such form.
bool WideToFieldBytes(const wchar_t *ws, std::string *out) {
    // The output is emptied first, so a null input counts as valid empty text. On failure its
    // content is unspecified here, and the callers clear it again before use.
    out->clear();
    if (ws == nullptr) return true;
    // The length test catches text that converts but not one byte to a character: if 2 wide
    // characters became 3 bytes, 3 == 2 fails and the text is refused. Positions are byte offsets,
    // so such text would break the position arithmetic.
    if (!zvcommon::WideToBytes(ws, -1, out)) return false;
    // One byte per character: a longer form is not the field's.
    return out->size() == std::wcslen(ws);
}

// Empty input and a failed conversion both end in a fresh empty string. A caller therefore gets a
// pointer it can read in either case, but can't tell the two apart.
wchar_t *WideCopy(const char *bytes, int count) {
    wchar_t *ws = nullptr;
    int n = 0;
    if (count > 0 && zvcommon::BytesToWide(bytes, count, &ws, &n)) return ws;
    return NewEmptyWide();
}


}  // namespace

extern "C" {

// XtCreateWidget leaves the widget unmanaged, so the caller has to manage it before it can appear.
XM_TEXTFIELD_EXPORT Widget XmCreateTextField(Widget parent, char *name, ArgList arglist, Cardinal argcount) {
    return XtCreateWidget(name, xmTextFieldWidgetClass, parent, arglist, argcount);
}

// The caller owns the copy and releases it with XtFree. Its size comes from string_length, plus
// one byte for the terminator, so an empty value still gives a valid empty string.
XM_TEXTFIELD_EXPORT char *XmTextFieldGetString(Widget w) {
    XmTextFieldPart &t = T(Tf(w));
    char *copy = XtMalloc(static_cast<Cardinal>(t.string_length) + 1);
    if (t.string_length > 0) std::memcpy(copy, t.value, static_cast<size_t>(t.string_length));
    copy[t.string_length] = '\0';
    return copy;
}

// Copies into the caller's buffer and reports whether the request was met in full. With 5
// characters, start 3 and num_chars 10, count becomes 2 and the result is XmCOPY_TRUNCATED.
XM_TEXTFIELD_EXPORT int XmTextFieldGetSubstring(Widget w, XmTextPosition start, int num_chars, int buf_size,
                                                char *buffer) {
    XmTextFieldPart &t = T(Tf(w));
    // A start outside the value would read outside it.
    if (start < 0 || start > t.string_length) return XmCOPY_FAILED;
    // The buffer is measured against the number asked for, before any clipping: asking for 10
    // characters needs room for 11 even if 2 remain. The long arithmetic keeps num_chars + 1 from
    // being computed in int.
    if (static_cast<long>(buf_size) < static_cast<long>(num_chars) + 1) return XmCOPY_FAILED;
    int result = XmCOPY_SUCCEEDED;
    long count = num_chars;
    if (start + count > t.string_length) {
        count = t.string_length - start;
        result = XmCOPY_TRUNCATED;
    }
    // A start at the very end leaves nothing to copy and counts as a failure here, unlike in the
    // wide version. Negative requests end here too.
    if (count <= 0) return XmCOPY_FAILED;
    std::memcpy(buffer, t.value + start, static_cast<size_t>(count));
    buffer[count] = '\0';
    return result;
}

XM_TEXTFIELD_EXPORT wchar_t *XmTextFieldGetStringWcs(Widget w) {
    XmTextFieldPart &t = T(Tf(w));
    return WideCopy(t.value, t.string_length);
}

// Follows the narrow version, but clips before it measures the buffer. With 5 characters, start 3
// and num_chars 10, a buffer of 3 is enough: 2 characters and the terminator.
XM_TEXTFIELD_EXPORT int XmTextFieldGetSubstringWcs(Widget w, XmTextPosition start, int num_chars,
                                                   int buf_size, wchar_t *buffer) {
    XmTextFieldPart &t = T(Tf(w));
    if (start < 0 || start > t.string_length) return XmCOPY_FAILED;
    int result = XmCOPY_SUCCEEDED;
    long count = num_chars;
    if (start + count > t.string_length) {
        count = t.string_length - start;
        result = XmCOPY_TRUNCATED;
    }
    if (static_cast<long>(buf_size) < count + 1) return XmCOPY_FAILED;
    if (count < 0) return XmCOPY_FAILED;
    if (count > 0) {
        // mbstowcs needs a terminated source, and the wanted range may end in the middle of the
        // value, so the range is copied out first.
        std::string bytes(t.value + start, static_cast<size_t>(count));
        size_t n = std::mbstowcs(buffer, bytes.c_str(), static_cast<size_t>(count));
        // mbstowcs returns (size_t)-1 for bytes that are invalid in the locale. Count then becomes
        // 0, so the terminator goes to the start of the buffer and not to a huge index.
        count = n == static_cast<size_t>(-1) ? 0 : static_cast<long>(n);
    }
    buffer[count] = L'\0';
    return result;
}

// This is the position after the last character, so a value of 5 characters gives 5 and an empty
// one gives 0.
XM_TEXTFIELD_EXPORT XmTextPosition XmTextFieldGetLastPosition(Widget w) { return T(Tf(w)).string_length; }

// Replaces the whole value: asks the modify-verify callbacks, swaps the text, puts the cursor at
// 0, then fits or redraws the field and reports the change. A null value is taken as an empty
// string.
XM_TEXTFIELD_EXPORT void XmTextFieldSetString(Widget w, char *value) {
    Guarded(w, "XmTextFieldSetString", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        // Callbacks may destroy the widget, and t refers into its record. After a step that can
        // run them, Gone() has to be tested before t or tf is touched again.
        CallOutWatch watch(w);
        std::string text = value ? value : "";
        bool blinking = Sensitive(tf) && t.has_focus;
        // Blinking stops and the cursor is taken off the screen before the text changes. The
        // refusal path and the normal end both have to restore these two states.
        if (blinking) ChangeBlinkBehavior(tf, False);
        _XmTextFieldDrawInsertionPoint(tf, False);
        char *verified = const_cast<char *>(text.c_str());
        int length = static_cast<int>(text.size());
        Boolean allocated = False;
        // The callbacks see the change as a replacement of 0 to string_length. They may substitute
        // other text, in which case allocated says that verified must be freed here, on the
        // refused and destroyed paths as well.
        if (t.modify_verify_callback || t.wcs_modify_verify_callback) {
            XmTextPosition from = 0, to = t.string_length, cursor = 0;
            if (!ModifyVerify(tf, nullptr, &from, &to, &verified, &length, &cursor, &allocated)) {
                if (allocated) XtFree(verified);
                if (watch.Gone()) return;
                RingBell(tf);
                _XmTextFieldDrawInsertionPoint(tf, True);
                if (blinking) ChangeBlinkBehavior(tf, True);
                return;
            }
            if (watch.Gone()) {
                if (allocated) XtFree(verified);
                return;
            }
        }
        // The text is copied before verified is freed, so the steps below don't depend on who
        // owned the buffer.
        std::string final_text(verified, static_cast<size_t>(length));
        if (allocated) XtFree(verified);
        // The value is a C string: nothing after a NUL.
        final_text.resize(std::strlen(final_text.c_str()));
        // Highlighting is cleared while string_length still describes the old text; after
        // ValidateString the old range would no longer be known.
        XmTextFieldSetHighlight(w, 0, t.string_length, XmHIGHLIGHT_NORMAL);
        // The old buffer is kept aside and freed after ValidateString has run. By then t.value
        // must point to different storage.
        char *old = t.value;
        ValidateString(tf, final_text.c_str(), False);
        XtFree(old);
        // The field keeps PRIMARY, but its range must fit the new value: a selection of 2 to 8
        // becomes 2 to 5 when the new text has 5 characters.
        if (t.has_primary) {
            t.prim_pos_left = std::min<XmTextPosition>(t.prim_pos_left, t.string_length);
            t.prim_pos_right = std::min<XmTextPosition>(t.prim_pos_right, t.string_length);
        }
        t.pending_off = True;
        SetCursorPosition(tf, nullptr, 0, True, True, False);
        if (watch.Gone()) return;
        if (t.resize_width && t.do_resize) {
            AdjustSize(tf);
        } else {
            // The scroll offset goes back to the left margin before AdjustText brings the cursor
            // into view. When AdjustText returns false, the text is redrawn here, so the new value
            // still reaches the screen.
            t.h_offset = MarginSum(tf);
            if (!AdjustText(tf, t.cursor_position, False)) RedisplayText(tf, 0, t.string_length);
        }
        ValueChanged(tf, nullptr);
        if (watch.Gone()) return;
        t.refresh_ibeam_off = True;
        // Sensitivity and focus are read again instead of reusing blinking, because the callbacks
        // run since then may have changed them.
        if (Sensitive(tf) && t.has_focus) ChangeBlinkBehavior(tf, True);
        _XmTextFieldDrawInsertionPoint(tf, True);
    });
}

// Wide text that has no one-byte form is passed on as an empty string, so the field is emptied.
XM_TEXTFIELD_EXPORT void XmTextFieldSetStringWcs(Widget w, wchar_t *wc_value) {
    std::string bytes;
    if (!WideToFieldBytes(wc_value, &bytes)) bytes.clear();
    XmTextFieldSetString(w, const_cast<char *>(bytes.c_str()));
}

XM_TEXTFIELD_EXPORT void XmTextFieldReplace(Widget w, XmTextPosition from, XmTextPosition to, char *value) {
    Guarded(w, "XmTextFieldReplace", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        std::string text = value ? value : "";
        VerifyBounds(tf, &from, &to);
        bool deselected = false;
        if (t.has_primary) {
            XmTextPosition l = t.prim_pos_left, r = t.prim_pos_right;
            // True when an end of the selection lies strictly inside the replaced range, or when a
            // non-empty selection covers that range. With a selection of 3 to 6, inserting at 3 or
            // 6 deselects it, while replacing 6 to 8 leaves it alone.
            if ((l > from && l < to) || (r > from && r < to) || (l <= from && r >= to && l != r)) {
                _XmTextFieldDeselectSelection(w, False, LastTime(w));
                deselected = true;
            }
        }
        // Cursor and length are saved before the replacement, as the new cursor position is worked
        // out from the old state.
        XmTextPosition cursor = t.cursor_position;
        int old_length = t.string_length;
        // A program's replace works in a non-editable field and beyond maxLength.
        Boolean replaced = ReplaceText(tf, nullptr, from, to, const_cast<char *>(text.c_str()),
                                       static_cast<int>(text.size()), False, kSkipEditableAndMaxLength);
        if (watch.Gone()) return;
        if (replaced) {
            // The inserted length is derived from how much the value grew, not from text.size(),
            // since a verify callback may have changed the text. If 3 characters are replaced and
            // the length goes from 10 to 11, new_length is 11 - 10 + 3 = 4.
            long new_length = t.string_length - old_length + (to - from);
            if (cursor >= from) {
                // A cursor at or behind the range moves with the text after it: at 7, with 2 to 5
                // replaced by 4 characters, it becomes 7 - 3 + 4 = 8. A cursor inside the range
                // moves only if the new text is too short to hold it: at 4, with 1 new character,
                // it becomes 3.
                if (cursor >= to)
                    cursor = cursor - (to - from) + new_length;
                else if (cursor > from + new_length)
                    cursor = from + new_length;
                XmTextFieldSetInsertionPosition(w, cursor);
                if (watch.Gone()) return;
            }
        }
        if (deselected) AdjustText(tf, from, True);
        SetDestination(w, t.cursor_position, False, LastTime(w));
        if (replaced && !watch.Gone()) ValueChanged(tf, nullptr);
    });
}

XM_TEXTFIELD_EXPORT void XmTextFieldReplaceWcs(Widget w, XmTextPosition from, XmTextPosition to,
                                               wchar_t *wc_value) {
    std::string bytes;
    if (!WideToFieldBytes(wc_value, &bytes)) bytes.clear();
    XmTextFieldReplace(w, from, to, const_cast<char *>(bytes.c_str()));
}

// An insertion is a replacement of an empty range. A cursor standing at the position therefore
// ends up behind the inserted text.
XM_TEXTFIELD_EXPORT void XmTextFieldInsert(Widget w, XmTextPosition position, char *value) {
    XmTextFieldReplace(w, position, position, value);
}

XM_TEXTFIELD_EXPORT void XmTextFieldInsertWcs(Widget w, XmTextPosition position, wchar_t *wc_value) {
    XmTextFieldReplaceWcs(w, position, position, wc_value);
}

XM_TEXTFIELD_EXPORT void XmTextFieldSetAddMode(Widget w, Boolean state) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    if (static_cast<bool>(t.add_mode) == static_cast<bool>(state)) return;
    // The cursor is erased before the mode and its GC change and drawn again afterwards, so that
    // erasing still uses the state it was drawn with.
    _XmTextFieldDrawInsertionPoint(tf, False);
    t.add_mode = state ? True : False;
    ToggleCursorGC(w);
    _XmTextFieldDrawInsertionPoint(tf, True);
}

XM_TEXTFIELD_EXPORT Boolean XmTextFieldGetAddMode(Widget w) { return T(Tf(w)).add_mode; }
XM_TEXTFIELD_EXPORT Boolean XmTextFieldGetEditable(Widget w) { return T(Tf(w)).editable; }

XM_TEXTFIELD_EXPORT void XmTextFieldSetEditable(Widget w, Boolean editable) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    // Input method registration follows real transitions only, so setting the same state twice
    // does not register or unregister twice. The flag is set before SetImValues, which therefore
    // meets the field as editable.
    if (!t.editable && editable) {
        XmImRegister(w, 0);
        T(tf).editable = True;
        SetImValues(tf, true);
    } else if (t.editable && !editable) {
        XmImUnregister(w);
    }
    t.editable = editable ? True : False;
    Arg a;
    // A field that can't be edited must not accept drops, so its drop site follows the flag.
    XtSetArg(a, XmNdropSiteActivity, editable ? XmDROP_SITE_ACTIVE : XmDROP_SITE_INACTIVE);
    XmDropSiteUpdate(w, &a, 1);
}

XM_TEXTFIELD_EXPORT int XmTextFieldGetMaxLength(Widget w) { return T(Tf(w)).max_length; }
// Stores the limit without touching the present value, even when that is already longer.
XM_TEXTFIELD_EXPORT void XmTextFieldSetMaxLength(Widget w, int max_length) { T(Tf(w)).max_length = max_length; }
XM_TEXTFIELD_EXPORT XmTextPosition XmTextFieldGetCursorPosition(Widget w) { return T(Tf(w)).cursor_position; }
XM_TEXTFIELD_EXPORT XmTextPosition XmTextFieldGetInsertionPosition(Widget w) {
    return XmTextFieldGetCursorPosition(w);
}

// Differs from XmTextFieldSetInsertionPosition in a single argument to SetCursorPosition: the
// fifth is False here and True there.
XM_TEXTFIELD_EXPORT void XmTextFieldSetCursorPosition(Widget w, XmTextPosition position) {
    Guarded(w, "XmTextFieldSetCursorPosition",
            [&] { SetCursorPosition(Tf(w), nullptr, position, True, False, False); });
}

XM_TEXTFIELD_EXPORT void XmTextFieldSetInsertionPosition(Widget w, XmTextPosition position) {
    Guarded(w, "XmTextFieldSetInsertionPosition",
            [&] { SetCursorPosition(Tf(w), nullptr, position, True, True, False); });
}

// True means that the field owns PRIMARY, and the range may still be empty, so callers compare the
// two ends as well. On False, left and right are not written.
XM_TEXTFIELD_EXPORT Boolean XmTextFieldGetSelectionPosition(Widget w, XmTextPosition *left,
                                                            XmTextPosition *right) {
    XmTextFieldPart &t = T(Tf(w));
    if (!t.has_primary) return False;
    *left = t.prim_pos_left;
    *right = t.prim_pos_right;
    return True;
}

XM_TEXTFIELD_EXPORT char *XmTextFieldGetSelection(Widget w) {
    XmTextPosition left, right;
    if (!XmTextFieldGetSelectionPosition(w, &left, &right) || left == right) return nullptr;
    XmTextFieldPart &t = T(Tf(w));
    // Both ends are clamped to the value, and right is kept from falling below left. With 5
    // characters, 3 to 9 gives 3 to 5, and 7 to 9 gives 5 to 5, which yields an empty string
    // rather than null.
    left = std::max<XmTextPosition>(0, std::min<XmTextPosition>(left, t.string_length));
    right = std::max<XmTextPosition>(left, std::min<XmTextPosition>(right, t.string_length));
    char *copy = XtMalloc(static_cast<Cardinal>(right - left) + 1);
    std::memcpy(copy, t.value + left, static_cast<size_t>(right - left));
    copy[right - left] = '\0';
    return copy;
}

// Null means no selection. Selected text that can't be converted comes back as an empty wide
// string from WideCopy.
XM_TEXTFIELD_EXPORT wchar_t *XmTextFieldGetSelectionWcs(Widget w) {
    XmTextPosition left, right;
    if (!XmTextFieldGetSelectionPosition(w, &left, &right) || left == right) return nullptr;
    char *bytes = XmTextFieldGetSelection(w);
    if (bytes == nullptr) return nullptr;
    wchar_t *ws = WideCopy(bytes, static_cast<int>(std::strlen(bytes)));
    XtFree(bytes);
    return ws;
}

XM_TEXTFIELD_EXPORT Boolean XmTextFieldRemove(Widget w) { return TextFieldRemove(w, nullptr); }

XM_TEXTFIELD_EXPORT Boolean XmTextFieldCopy(Widget w, Time clip_time) {
    // The lambda returns nothing, so the outcome leaves through this variable. It stays False on
    // the early returns and is set once the clipboard transaction has finished.
    Boolean result = False;
    Guarded(w, "XmTextFieldCopy", [&] {
        char *selected = XmTextFieldGetSelection(w);
        if (selected == nullptr) return;
        Display *dpy = XtDisplay(w);
        Window window = XtWindow(w);
        if (window == None) {
            XtFree(selected);
            return;
        }
        XmString label = XmStringCreateLocalized(const_cast<char *>("XM_TEXT_FIELD"));
        long item_id = 0;
        // A successful start opens a transaction that has to be closed below: XmClipboardEndCopy
        // after the data was stored, XmClipboardCancelCopy when it was not.
        int status = XmClipboardStartCopy(dpy, window, label, clip_time, w, nullptr, &item_id);
        XmStringFree(label);
        if (status != XmClipboardSuccess) {
            XtFree(selected);
            return;
        }
        // Every program finds the text in a format it reads.
        bool ok = zvcommon::CopyToClipboard(dpy, window, item_id, selected, std::strlen(selected));
        if (ok)
            ok = XmClipboardEndCopy(dpy, window, item_id) == XmClipboardSuccess;
        else
            XmClipboardCancelCopy(dpy, window, item_id);
        XtFree(selected);
        result = ok;
    });
    return result;
}

XM_TEXTFIELD_EXPORT Boolean XmTextFieldCut(Widget w, Time clip_time) {
    // Tested before copying, so a refused cut leaves the clipboard as it was. The text is removed
    // only after the copy succeeded, so a clipboard failure doesn't lose it.
    if (!T(Tf(w)).editable) return False;
    if (!XmTextFieldCopy(w, clip_time)) return False;
    return XmTextFieldRemove(w);
}

namespace {

// Pasted text goes in at the cursor, over the selection when the cursor
// lies in it and pending delete is on.  True when it went in.
bool InsertPasted(Widget w, const zvcommon::IncomingText &joined) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    CallOutWatch watch(w);
    if (joined.size() == 0) return false;
    // An empty range at the cursor means plain insertion. With pending delete on and a selection
    // of 2 to 6, a cursor at 6 still counts as inside and the paste replaces 2 to 6; a cursor at 9
    // inserts there.
    XmTextPosition from = t.cursor_position, to = t.cursor_position;
    bool selection = HasSelection(tf);
    XmTextPosition sel_left = t.prim_pos_left, sel_right = t.prim_pos_right;
    bool replaced_selection = false;
    if (selection && t.pending_delete && t.cursor_position >= sel_left && t.cursor_position <= sel_right) {
        from = sel_left;
        to = sel_right;
        replaced_selection = true;
    }
    // Room is checked before the replacement, so a paste that is refused here leaves value and
    // selection unchanged.
    if (!RoomForPaste(tf, joined.size())) return false;
    Boolean replaced = _XmTextFieldReplaceText(tf, nullptr, from, to, const_cast<char *>(joined.data()),
                                               static_cast<int>(joined.size()), True);
    if (watch.Gone()) return false;
    if (replaced) {
        // Uses the left end saved before the replacement, because the selection's own positions
        // may have changed with the text.
        t.prim_anchor = selection ? sel_left : 0;
        SetDestination(w, t.cursor_position, False, LastTime(w));
        if (selection && (replaced_selection || !t.add_mode))
            XmTextFieldSetSelection(w, t.cursor_position, t.cursor_position, LastTime(w));
        ValueChanged(tf, nullptr);
    }
    // The paste succeeded only when the text went in.
    return replaced;
}

}  // namespace

XM_TEXTFIELD_EXPORT Boolean XmTextFieldPaste(Widget w) {
    Boolean result = False;
    Guarded(w, "XmTextFieldPaste", [&] {
        XmTextFieldPart &t = T(Tf(w));
        if (!t.editable || XtWindow(w) == None) return;
        // Another program's text goes in when it came, at the cursor then,
        // as a middle-button paste does: nothing waits for its owner.
        if (zvcommon::PasteOtherProgramsClipboard(w, LastTime(w), [w](const zvcommon::IncomingText &text) {
                // This can run after XmTextFieldPaste has returned, so editability is tested again
                // when the text arrives.
                if (T(Tf(w)).editable) InsertPasted(w, text);
            })) {
            // The request was taken over, but the text may not be in the field yet. True here does
            // not promise an insertion.
            result = True;
            return;
        }
        zvcommon::IncomingText joined;
        const zvcommon::RequestOutcome outcome = zvcommon::ReadClipboard(w, LastTime(w), &joined);
        if (outcome != zvcommon::RequestOutcome::kText) {
            zvcommon::ReportFailedPaste(w, outcome);
            return;
        }
        result = InsertPasted(w, joined);
    });
    return result;
}

// Links are not supported: both link functions ignore their arguments and report failure.
XM_TEXTFIELD_EXPORT Boolean XmTextFieldCopyLink(Widget, Time) { return False; }
XM_TEXTFIELD_EXPORT Boolean XmTextFieldPasteLink(Widget) { return False; }

XM_TEXTFIELD_EXPORT void XmTextFieldClearSelection(Widget w, Time sel_time) {
    Guarded(w, "XmTextFieldClearSelection", [&] { _XmTextFieldDeselectSelection(w, False, sel_time); });
}

XM_TEXTFIELD_EXPORT void XmTextFieldSetSelection(Widget w, XmTextPosition first, XmTextPosition last,
                                                 Time sel_time) {
    Guarded(w, "XmTextFieldSetSelection", [&] {
        TF tf = Tf(w);
        CallOutWatch watch(w);
        // Taking PRIMARY can run lose-primary and gain-primary callbacks, hence the test below.
        // The range may be given in either order, while the cursor goes to last: 8 and 3 select 3
        // to 8 with the cursor at 3. In an unrealized field no selection is made, but the cursor
        // still moves.
        _XmTextFieldStartSelection(tf, first, last, sel_time);
        if (watch.Gone()) return;
        T(tf).pending_off = False;
        SetCursorPosition(tf, nullptr, last, True, True, False);
    });
}

// The field has one line, so the y coordinate is ignored.
XM_TEXTFIELD_EXPORT XmTextPosition XmTextFieldXYToPos(Widget w, Position x, Position) {
    XmTextPosition position = 0;
    Guarded(w, "XmTextFieldXYToPos", [&] { position = GetPosFromX(Tf(w), x); });
    return position;
}

XM_TEXTFIELD_EXPORT Boolean XmTextFieldPosToXY(Widget w, XmTextPosition position, Position *x, Position *y) {
    Boolean result = False;
    Guarded(w, "XmTextFieldPosToXY", [&] { result = GetXYFromPos(Tf(w), position, x, y); });
    return result;
}

XM_TEXTFIELD_EXPORT void XmTextFieldShowPosition(Widget w, XmTextPosition position) {
    if (position < 0) return;
    Guarded(w, "XmTextFieldShowPosition", [&] { AdjustText(Tf(w), position, True); });
}

XM_TEXTFIELD_EXPORT void XmTextFieldSetHighlight(Widget w, XmTextPosition left, XmTextPosition right,
                                                 XmHighlightMode mode) {
    Guarded(w, "XmTextFieldSetHighlight", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        // Empty, reversed and wholly negative ranges are dropped before clipping. The second test
        // catches a range beyond the end: with 5 characters, 7 to 9 becomes 7 to 5 and is ignored,
        // while -2 to 9 becomes 0 to 5.
        if (left >= right || right <= 0) return;
        if (left < 0) left = 0;
        if (right > t.string_length) right = t.string_length;
        if (left >= right) return;
        TextFieldSetHighlight(tf, left, right, mode);
        RedisplayText(tf, left, right);
    });
}

// Measured from the widget's top edge. A top margin of 5, shadow 2, highlight 2 and ascent 11 give
// 9 + 11 = 20.
XM_TEXTFIELD_EXPORT int XmTextFieldGetBaseline(Widget w) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    Dimension margins = static_cast<Dimension>(t.margin_top + tf->primitive.shadow_thickness +
                                               tf->primitive.highlight_thickness);
    return margins + t.font_ascent;
}

XM_TEXTFIELD_EXPORT int XmTextFieldGetBaseLine(Widget w) { return XmTextFieldGetBaseline(w); }

}  // extern "C"

namespace zvtf {

// False without a non-empty selection, and when the replace was refused.
Boolean TextFieldRemove(Widget w, XEvent *event) {
    Boolean result = False;
    Guarded(w, "TextFieldRemove", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        CallOutWatch watch(w);
        if (!t.editable) return;
        if (HasSelection(tf)) {
            // A null text of length 0 makes the replacement a deletion. The event is handed on to
            // the callbacks and is null when the call came through XmTextFieldRemove.
            if (_XmTextFieldReplaceText(tf, event, t.prim_pos_left, t.prim_pos_right, nullptr, 0, True)) {
                if (watch.Gone()) return;
                // No second move to verify, as in the toolkit's field.
                if (!CollapseSelectionAtCursor(tf, LastTime(w))) return;
                ValueChanged(tf, event);
                result = True;
            }
            if (watch.Gone()) return;
        }
        // Reached after a completed removal, without a selection and after a refusal while the
        // field still exists, so the next selection is extended from the cursor.
        t.prim_anchor = t.cursor_position;
    });
    return result;
}

}  // namespace zvtf
