// The string source's method record: the widgets that share a text, the
// PRIMARY selection their first widget owns, and the replacement that
// tells every sharing widget about a change.  The text itself is the
// X-free core of source_core.cpp.
#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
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
#include "wide.h"

using zvtext::Core;
using zvtext::StringSourceCore;
using zvtext::TW;
using zvtext::W;

namespace {

// ---- Method prototypes. ----
void AddWidget(XmTextSource source, XmTextWidget tw);
int CountLines(XmTextSource source, XmTextPosition start, unsigned long length);
void RemoveWidget(XmTextSource source, XmTextWidget tw);
XmTextPosition ReadSource(XmTextSource source, XmTextPosition position, XmTextPosition last,
                          XmTextBlock block);
XmTextStatus Replace(XmTextWidget tw, XEvent *event, XmTextPosition *start, XmTextPosition *end,
                     XmTextBlock block, Boolean call_callbacks);
XmTextPosition Scan(XmTextSource source, XmTextPosition pos, XmTextScanType type,
                    XmTextScanDirection dir, int count, Boolean include);
Boolean GetSelection(XmTextSource source, XmTextPosition *left, XmTextPosition *right);
void SetSelection(XmTextSource source, XmTextPosition left, XmTextPosition right, Time set_time);

// ---- Helpers. ----

void CallGainPrimary(XmTextWidget tw) {
    XmAnyCallbackStruct cb;
    cb.reason = XmCR_GAIN_PRIMARY;
    cb.event = nullptr;
    zvcommon::CallList(W(tw), tw->text.gain_primary_callback, &cb);
}

// The core's state changes only once Xt has granted the selection, so a refusal returns false with
// hasselection and prim_time as they were. The callbacks run last and so find the selection
// already recorded as held.
bool TakePrimary(XmTextSource source, XmTextWidget first, Time t) {
    if (!XtOwnSelection(W(first), XA_PRIMARY, t, _XmTextConvert, _XmTextLoseSelection, nullptr))
        return false;
    StringSourceCore &core = Core(source);
    core.prim_time = t;
    core.hasselection = true;
    CallGainPrimary(first);
    return true;
}

// A new wide string (XtMalloc) of count bytes; an unconvertible text gives
// an empty string.  The bytes are copied first: gap-buffer blocks carry no
// terminating NUL.
wchar_t *BytesToNewWide(const std::string &bytes) {
    // A multibyte string never converts to more wide characters than it has bytes, so size + 1
    // slots hold the longest result and its NUL. Two bytes that form one character leave one slot
    // of the three unused.
    wchar_t *ws = reinterpret_cast<wchar_t *>(XtMalloc((bytes.size() + 1) * sizeof(wchar_t)));
    size_t n = std::mbstowcs(ws, bytes.c_str(), bytes.size() + 1);
    if (n == static_cast<size_t>(-1)) n = 0;
    ws[n] = L'\0';
    return ws;
}

// ---- Methods. ----

void AddWidget(XmTextSource source, XmTextWidget tw) {
    // The widget goes to the end of the list. Slot 0 matters: SetSelection claims PRIMARY for the
    // widget there, and later widgets copy their highlights from it.
    XmSourceData d = source->data;
    // Doubling keeps the number of reallocations low as widgets join: room for 1 becomes 2, then
    // 4, then 8. The zero case starts the series, since doubling 0 would give no slot.
    if (d->numwidgets == d->maxwidgets) {
        d->maxwidgets = d->maxwidgets ? d->maxwidgets * 2 : 1;
        d->widgets = reinterpret_cast<XmTextWidget *>(
            XtRealloc(reinterpret_cast<char *>(d->widgets), d->maxwidgets * sizeof(XmTextWidget)));
    }
    d->widgets[d->numwidgets++] = tw;
    if (d->numwidgets == 1) {
        XmTextSetHighlight(W(tw), 0, tw->text.last_position, XmHIGHLIGHT_NORMAL);
    } else {
        // Show the same highlights as the widgets already there.
        const _XmHighlightData &from = d->widgets[0]->text.highlight;
        _XmHighlightData &to = tw->text.highlight;
        to.maximum = from.maximum;
        to.number = from.number;
        // The list gets room for `maximum` records although only `number` of them are copied, so
        // that both counts taken over above stay true for this widget's own list. The lists are
        // separate blocks; sharing one would let a change in one widget show up in the other.
        to.list = reinterpret_cast<_XmHighlightRec *>(XtRealloc(
            reinterpret_cast<char *>(to.list), from.maximum * sizeof(_XmHighlightRec)));
        std::memcpy(to.list, from.list, from.number * sizeof(_XmHighlightRec));
    }
    // A source can still be marked as holding a selection when its list was empty, because
    // SetSelection changes nothing while the first widget is unrealized. The new first widget then
    // claims PRIMARY itself.
    if (Core(source).hasselection && d->numwidgets == 1) {
        Time t = zvtext::LastTime(W(tw));
        // Cleared before asking, so that a refused claim leaves the source without a selection.
        // TakePrimary sets it again on success.
        Core(source).hasselection = false;
        if (!TakePrimary(source, tw, t)) SetSelection(source, 1, 0, t);
    }
}

int CountLines(XmTextSource source, XmTextPosition start, unsigned long length) {
    // The cap comes before the conversion to signed, as a huge unsigned length could turn negative
    // and the core counts nothing for a negative count. The core then cuts the range at the end of
    // the text, so a length far beyond it simply means "to the end".
    long n = length > 2147483647UL ? 2147483647L : static_cast<long>(length);
    return static_cast<int>(Core(source).CountLines(start, n));
}

void RemoveWidget(XmTextSource source, XmTextWidget tw) {
    XmSourceData d = source->data;
    int i = 0;
    while (i < d->numwidgets && d->widgets[i] != tw) ++i;
    // A widget that is not in the list changes nothing, so a second removal is harmless to the
    // count.
    if (i == d->numwidgets) return;
    StringSourceCore &core = Core(source);
    // Copied out now because the SetSelection call below overwrites left and right and may clear
    // hasselection.
    bool had = core.hasselection;
    long left = core.left, right = core.right;
    Time t = zvtext::LastTime(W(tw));
    // This runs while the widget is still in the list, since SetSelection works through the listed
    // widgets and takes its highlights away. With CLEAR_SELECTION_MARK as the right end,
    // XtDisownSelection is not called.
    if (had) SetSelection(source, 1, CLEAR_SELECTION_MARK, t);
    // The last widget fills the freed slot, so the order is not kept: removing A from A, B, C
    // leaves C, B. C is then the first widget.
    d->widgets[i] = d->widgets[--d->numwidgets];
    // Only the loss of the first widget moves the selection. The saved range is set again so that
    // the new first widget can claim PRIMARY.
    if (i == 0 && d->numwidgets > 0 && had) SetSelection(source, left, right, t);
    // A source lives as long as a widget shows it, or a call out of the
    // widget that was editing it has not yet returned.
    if (d->numwidgets == 0 && d->holds == 0) _XmStringSourceDestroy(source);
}

// One call returns at most the text up to the gap, so a reader must go on from the returned
// position. With "hello" and the gap at 2, reading 0 to 5 gives "he" and returns 2; reading on
// from 2 gives "llo". A start outside the range gives length 0 and returns 0, so the length is
// what tells that nothing was read. The pointer leads into the buffer itself and does not outlast
// a change to the text.
XmTextPosition ReadSource(XmTextSource source, XmTextPosition position, XmTextPosition last,
                          XmTextBlock block) {
    zvtext::TextBlock b;
    long next = Core(source).Read(position, last, &b);
    block->ptr = const_cast<char *>(b.ptr);
    block->length = b.length;
    block->format = XmFMT_8_BIT;
    return next;
}

// Whether `w` still shares the source: a widget destroyed or given
// another source by a call-out has left the list.
bool StillShares(XmSourceData d, XmTextWidget w) {
    // Only pointer values are compared and `w` is never dereferenced, so the test also works for a
    // widget that no longer exists.
    for (int i = 0; i < d->numwidgets; ++i)
        if (d->widgets[i] == w) return true;
    return false;
}

// The edit runs in phases: check the range, reserve room, switch redisplay off, change the text,
// update every sharing widget, and only then move cursors, which calls out to the application. A
// status other than done returns before anything has changed, including the caller's start and
// end.
XmTextStatus Replace(XmTextWidget tw, XEvent *, XmTextPosition *start, XmTextPosition *end,
                     XmTextBlock block, Boolean) {
    XmTextSource source = tw->text.source;
    XmSourceData d = source->data;
    StringSourceCore &core = Core(source);
    // A null block, or one with a null pointer, is a plain deletion of the range.
    const char *bytes = block ? block->ptr : nullptr;
    int count = bytes ? block->length : 0;
    long s = *start, e = *end;
    int status = core.CheckReplace(&s, &e, count);
    if (status != zvtext::kReplaceDone) return static_cast<XmTextStatus>(status);
    // The change in length: putting 5 bytes in place of positions 2 to 5 gives 5 - 3 = 2.
    long delta = count - (e - s);
    *start = s;
    *end = e;
    // The room a longer text needs is had before anything changes: without
    // it the edit is not made (std::bad_alloc).  A whole text the core takes
    // as its buffer needs none.
    const bool takes_whole = core.offered != nullptr && bytes == core.offered && s == 0 && e == core.Length();
    if (delta > 0 && !takes_whole) core.Reserve(core.Length() + delta);

    // Declared before the watch and so released after it. If the callbacks take away the last
    // widget, the source is destroyed only when this function returns, which keeps `d` and `core`
    // usable to the end.
    zvtext::SourceHold hold(source);
    zvcommon::CallOutWatch watch(W(tw));
    zvtext::CursorOff(tw);
    // A whole text replaced by a block the core takes needs no gap here.
    const bool had_offer = core.offered != nullptr;
    // The gap is moved to the start of the edit unless a block is on offer for the whole text.
    if (!had_offer || s != 0 || e != core.Length()) core.SetGappedBuffer(s);
    for (int i = 0; i < d->numwidgets; ++i) {
        // Redisplay stays off until the last loop turns it on again. The old selection's highlight
        // is removed here because ApplyReplace moves left and right, after which the old range is
        // no longer known.
        _XmTextDisableRedisplay(d->widgets[i], False);
        if (core.hasselection)
            XmTextSetHighlight(W(d->widgets[i]), core.left, core.right, XmHIGHLIGHT_NORMAL);
    }
    // This also carries the selection along with the text. Replacing 2 to 5 by 5 bytes turns a
    // selection of 10 to 20 into 12 to 22.
    core.ApplyReplace(s, e, bytes, count);
    // A block the source took is its whole text now (and may have moved).
    if (had_offer && core.offer_taken) bytes = core.ptr;
    XmTextBlockRec inserted = {const_cast<char *>(bytes ? bytes : ""), count, XmFMT_8_BIT};
    // Every sharing widget takes in the change before any of them calls
    // out.
    std::vector<XmTextWidget> sharing(d->widgets, d->widgets + d->numwidgets);
    // -1 marks a widget whose cursor stays where it is. The loops walk the copied list because
    // callbacks may add or remove widgets and so change `d->widgets` under them.
    std::vector<XmTextPosition> cursors(sharing.size(), -1);
    std::vector<std::unique_ptr<zvcommon::CallOutWatch>> watches;
    for (size_t i = 0; i < sharing.size(); ++i) {
        XmTextWidget w = sharing[i];
        watches.emplace_back(new zvcommon::CallOutWatch(W(w)));
        _XmTextInvalidate(w, s, e, delta);
        zvtext::UpdateLineTableAndView(W(w), s, e, &inserted, true);
        if (core.hasselection)
            XmTextSetHighlight(W(w), core.left, core.right, XmHIGHLIGHT_SELECTED);
        XmTextPosition moved;
        // The new position is only noted here. Setting it now would run callbacks while later
        // widgets still had line tables for the old text.
        if (zvtext::CursorAfterReplace(w, s, e, count, &moved)) cursors[i] = moved;
    }
    // The cursor moves call the motion-verify callbacks.
    for (size_t i = 0; i < sharing.size(); ++i) {
        XmTextWidget w = sharing[i];
        if (watches[i]->Gone()) continue;
        // A callback of an earlier widget may have given this one another source, where the noted
        // position would mean nothing.
        if (cursors[i] >= 0 && StillShares(d, w)) _XmTextSetCursorPosition(W(w), cursors[i]);
        // Asked again because the cursor move just made may itself have destroyed the widget. A
        // widget that merely changed source still gets its redisplay back, as it was switched off
        // above.
        if (!watches[i]->Gone()) _XmTextEnableRedisplay(w);
    }
    // The text has been changed by now, so the edit counts as done even though its widget is gone.
    if (watch.Gone()) return EditDone;
    if (tw->text.source == source) {
        if (e <= tw->text.cursor_position)
            _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
        // Shrinking can move the buffer, so it waits until the widgets have finished with
        // `inserted`, which may point into it.
        core.ShrinkIfSparse();
    }
    zvtext::CursorOn(tw);
    return EditDone;
}

// Each direction other than XmsdRight scans left. The scan type is handed on as a plain number, so
// the core's constants have to agree with XmTextScanType.
XmTextPosition Scan(XmTextSource source, XmTextPosition pos, XmTextScanType type,
                    XmTextScanDirection dir, int count, Boolean include) {
    return Core(source).Scan(pos, type, dir == XmsdRight ? zvtext::kScanRight : zvtext::kScanLeft,
                             count, include);
}

// With no selection both ends come back as 0. The query can also change state: the core drops
// hasselection when its stored ends are negative or out of order.
Boolean GetSelection(XmTextSource source, XmTextPosition *left, XmTextPosition *right) {
    long l, r;
    bool held = Core(source).GetSelection(&l, &r);
    *left = l;
    *right = r;
    return held;
}

// A right end below the left one clears the selection, which is why callers pass 1, 0. Equal ends
// are an empty selection that still claims PRIMARY, but nothing is highlighted.
void SetSelection(XmTextSource source, XmTextPosition left, XmTextPosition right, Time set_time) {
    XmSourceData d = source->data;
    StringSourceCore &core = Core(source);
    if (d->numwidgets == 0) return;
    XmTextWidget first = d->widgets[0];
    // Nothing is stored either in this case, so the earlier range and hasselection stay in force.
    if (!XtIsRealized(W(first))) return;
    // Clearing what is not held ends here, which also stops the nested call below from recursing
    // further.
    if (right < left && !core.hasselection) return;
    if (left < 0) left = right = 0;

    // Taking PRIMARY calls the gain-primary callbacks: the source and the
    // widgets are watched across them.
    zvtext::SourceHold hold(source);
    std::vector<XmTextWidget> sharing(d->widgets, d->widgets + d->numwidgets);
    std::vector<std::unique_ptr<zvcommon::CallOutWatch>> watches;
    for (XmTextWidget w : sharing) {
        watches.emplace_back(new zvcommon::CallOutWatch(W(w)));
        zvtext::CursorOff(w);
        _XmTextDisableRedisplay(w, False);
        // The old range must be unhighlighted before left and right are overwritten below.
        if (core.hasselection)
            XmTextSetHighlight(W(w), core.left, core.right, XmHIGHLIGHT_NORMAL);
        zvtext::RetakeCursorBackground(w);
    }
    core.left = left;
    core.right = right;
    if (right < left) {
        // The mark tells this method to forget the selection without giving up PRIMARY through Xt.
        if (right != CLEAR_SELECTION_MARK) XtDisownSelection(W(first), XA_PRIMARY, set_time);
        core.hasselection = false;
        XmTextSetAddMode(W(first), False);
    } else {
        // PRIMARY is claimed only on the change from no selection to one; extending a held
        // selection does not call the gain-primary callbacks again. After the claim, `first` may
        // be gone, so its watch is read before the widget itself.
        if (!core.hasselection && !TakePrimary(source, first, set_time) && !watches[0]->Gone() &&
            first->text.source == source)
            SetSelection(source, 1, 0, set_time);
        if (core.hasselection && left < right)
            for (int i = 0; i < d->numwidgets; ++i)
                XmTextSetHighlight(W(d->widgets[i]), left, right, XmHIGHLIGHT_SELECTED);
        // watches[0] belongs to `first`, as the copied list began with the same widget.
        if (left == right && !watches[0]->Gone()) XmTextSetAddMode(W(first), False);
    }
    // Undoes the cursor and redisplay changes of the first loop for the same widgets, from the
    // copied list, leaving out those destroyed meanwhile.
    for (size_t i = 0; i < sharing.size(); ++i) {
        if (watches[i]->Gone()) continue;
        _XmTextEnableRedisplay(sharing[i]);
        zvtext::CursorOn(sharing[i]);
    }
}

XmTextWidget WidgetOf(Widget w) { return TW(w); }

}  // namespace

namespace zvtext {

SourceHold::SourceHold(XmTextSource source) : source_(source) { ++source->data->holds; }

// The counterpart of the test in RemoveWidget: whichever goes last, the final widget or the final
// hold, destroys the source. Holds nest, so an inner one ending leaves the source to the outer
// one.
SourceHold::~SourceHold() {
    XmSourceData d = source_->data;
    if (--d->holds == 0 && d->numwidgets == 0) _XmStringSourceDestroy(source_);
}

}  // namespace zvtext

extern "C" {

// With `wide` set, `value` is really a wchar_t string passed through a char pointer. A null narrow
// value gives an empty text.
XmTextSource _XmStringSourceCreate(char *value, Boolean wide) {
    std::string bytes;
    if (wide) {
        // An unconvertible value gives an empty text.
        if (!zvcommon::WideToBytes(reinterpret_cast<wchar_t *>(value), -1, &bytes)) bytes.clear();
    } else if (value) {
        const size_t n = std::strlen(value);
        if (n <= static_cast<size_t>(StringSourceCore::kMaxLength))
            bytes.assign(value, n);
        else
            XtWarning("XmText: the text would be too long to hold: the text is empty.");
    }
    // XtCalloc clears both records, so the widget and hold counts start at 0. The creator gets a
    // source without widgets, which lives until a widget or hold that used it goes.
    XmTextSource source = reinterpret_cast<XmTextSource>(XtCalloc(1, sizeof(XmSourceRec)));
    XmSourceData d = reinterpret_cast<XmSourceData>(XtCalloc(1, sizeof(XmSourceDataRec)));
    d->text = new StringSourceCore(bytes.data(), static_cast<int>(bytes.size()));
    d->source = source;
    d->maxwidgets = 1;
    d->widgets = reinterpret_cast<XmTextWidget *>(XtCalloc(1, sizeof(XmTextWidget)));
    source->data = d;
    source->AddWidget = AddWidget;
    source->CountLines = CountLines;
    source->RemoveWidget = RemoveWidget;
    source->ReadSource = ReadSource;
    source->Replace = Replace;
    source->Scan = Scan;
    source->GetSelection = GetSelection;
    source->SetSelection = SetSelection;
    return source;
}

void _XmStringSourceDestroy(XmTextSource source) {
    if (source == nullptr) return;
    // The core was made with new and needs delete; the other blocks came from Xt's allocator and
    // go back through XtFree. Neither widgets nor holds are checked here, so callers must know
    // that both counts are 0.
    delete source->data->text;
    XtFree(reinterpret_cast<char *>(source->data->widgets));
    XtFree(reinterpret_cast<char *>(source->data));
    XtFree(reinterpret_cast<char *>(source));
}

// The result is a new XtMalloc block that the caller must XtFree. With want_wchar it holds wchar_t
// values despite its char type.
char *_XmStringSourceGetValue(XmTextSource source, Boolean want_wchar) {
    std::string text = Core(source).Text();
    if (want_wchar) return reinterpret_cast<char *>(BytesToNewWide(text));
    char *copy = XtMalloc(text.size() + 1);
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void _XmStringSourceSetValue(XmTextWidget tw, char *value) {
    const size_t count = value ? std::strlen(value) : 0;
    if (count > static_cast<size_t>(StringSourceCore::kMaxLength)) {
        zvtext::Warn(W(tw), "The text would be too long to hold: text unchanged.");
        return;
    }
    XmTextSource source = tw->text.source;
    // The callbacks may destroy the widget or give it another source: the
    // one edited here stays until the limits set aside are back on it.
    zvtext::SourceHold hold(source);
    zvcommon::CallOutWatch watch(W(tw));
    StringSourceCore &core = Core(source);
    // Clearing the selection can reach application code, hence the check that follows before the
    // widget is used again.
    source->SetSelection(source, 1, 0, zvtext::LastTime(W(tw)));
    if (watch.Gone() || tw->text.source != source) return;
    XmTextBlockRec block = {value ? value : const_cast<char *>(""), static_cast<int>(count),
                            XmFMT_8_BIT};
    // A whole-text set ignores "editable" and "maxLength", not the verify
    // callbacks.
    bool editable = core.editable;
    // CheckReplace reads both limits from the core, so they are lifted there for the length of
    // this edit and put back at the end on every path from here on.
    long maxallowed = core.maxallowed;
    core.editable = true;
    core.maxallowed = StringSourceCore::kMaxAllowed;
    XmTextSetHighlight(W(tw), 0, tw->text.last_position, XmHIGHLIGHT_NORMAL);
    XmTextPosition start = 0, end = core.length, cursor = 0;
    XmTextBlockRec newblock;
    Boolean free_block = False;
    bool allowed =
        _XmTextModifyVerify(tw, nullptr, &start, &end, &cursor, &block, &newblock, &free_block);
    if (allowed && !watch.Gone() && tw->text.source == source) {
        // Our own copy of the new text becomes the buffer as it is: a large
        // text is not copied once more.
        size_t handed_room = 0;
        // A block that is not already ours to free may have been handed over. Only a block we own
        // can be offered to the core, since the core will later free it.
        if (!free_block && zvtext::TakeHandedOver(newblock.ptr, &handed_room)) free_block = True;
        const bool offered = free_block && newblock.ptr != nullptr;
        core.offered = offered ? newblock.ptr : nullptr;
        core.offered_room = offered ? zvtext::VerifyCopyRoom(newblock.ptr) : 0;
        core.offer_taken = false;
        // Replace knows the offer by its pointer: the block's address must equal core.offered and
        // the range must cover the whole text.
        source->Replace(tw, nullptr, &start, &end, &newblock, False);
        // Once taken, the block is the core's buffer, and freeing it below would leave the source
        // with a dangling pointer.
        if (offered && core.offer_taken) free_block = False;
        // Replace can return before the core has looked at the offer, so it is withdrawn here; a
        // later edit must not find it.
        core.offered = nullptr;
        if (!watch.Gone()) _XmTextValueChanged(tw, nullptr);
    }
    // Reached also when the change was refused, since the verify step may have made a block before
    // that.
    if (free_block && newblock.ptr) zvcommon::FreeTextBlock(newblock.ptr);
    core.editable = editable;
    core.maxallowed = maxallowed;
}

char *_XmStringSourceGetString(XmTextWidget tw, XmTextPosition from, XmTextPosition to,
                               Boolean want_wchar) {
    // The ends may be reversed or out of range. For "hello", 4 and 1 give "ell".
    std::string text = Core(tw->text.source).Substring(from, to);
    if (want_wchar) return reinterpret_cast<char *>(BytesToNewWide(text));
    char *copy = XtMalloc(text.size() + 1);
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

Boolean _XmStringSourceHasSelection(XmTextSource source) { return Core(source).hasselection; }
Boolean _XmStringSourceGetEditable(XmTextSource source) { return Core(source).editable; }
void _XmStringSourceSetEditable(XmTextSource source, Boolean editable) {
    Core(source).editable = editable;
}
int _XmStringSourceGetMaxLength(XmTextSource source) {
    return static_cast<int>(Core(source).maxallowed);
}
// Lowering the limit does not cut text already held. The core only refuses edits that would make
// the text grow past it.
void _XmStringSourceSetMaxLength(XmTextSource source, int max) { Core(source).maxallowed = max; }

// The pointer leads into the buffer, and the text after it may break off at the gap without a NUL.
// Outside the text it points to an empty constant string, so callers must not write through it.
char *_XmStringSourceGetChar(XmSourceData data, XmTextPosition position) {
    return const_cast<char *>(data->text->GetChar(position));
}

void _XmStringSourceSetGappedBuffer(XmSourceData data, XmTextPosition position) {
    data->text->SetGappedBuffer(position);
}

// `size` is the width of one character in dest: 1, 2, or otherwise an unsigned int. The result
// counts characters without the terminator, for which dest needs one more place.
int _XmTextBytesToCharacters(char *dest, char *bytes, int count, Boolean terminate, int size) {
    if (bytes == nullptr || count <= 0) count = 0;
    if (size == 1) {
        if (count) std::memmove(dest, bytes, count);
        if (terminate) dest[count] = '\0';
        return count;
    }
    // Each multibyte character packed into one value, first byte highest.
    int n = 0;
    for (int i = 0; i < count;) {
        int len = std::mblen(bytes + i, count - i);
        // An invalid sequence or a NUL byte is taken as a single byte, so the loop always moves
        // on.
        if (len <= 0) len = 1;
        unsigned long v = 0;
        // The bytes C3 A9 become 0xC3A9.
        for (int k = 0; k < len; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[i + k]);
        if (size == 2)
            reinterpret_cast<unsigned short *>(dest)[n++] = static_cast<unsigned short>(v);
        else
            reinterpret_cast<unsigned int *>(dest)[n++] = static_cast<unsigned int>(v);
        i += len;
    }
    if (terminate) {
        if (size == 2)
            reinterpret_cast<unsigned short *>(dest)[n] = 0;
        else
            reinterpret_cast<unsigned int *>(dest)[n] = 0;
    }
    return n;
}

// Reverses the packing above and returns the number of bytes. Only empty input writes a NUL;
// otherwise the caller must terminate dest, which may need up to count * size bytes.
int _XmTextCharactersToBytes(char *dest, void *chars, int count, int size) {
    if (chars == nullptr || count <= 0) {
        dest[0] = '\0';
        return 0;
    }
    if (size == 1) {
        std::memmove(dest, chars, count);
        return count;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        unsigned long v = size == 2 ? reinterpret_cast<unsigned short *>(chars)[i]
                                    : reinterpret_cast<unsigned int *>(chars)[i];
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
            unsigned char b = static_cast<unsigned char>(v >> shift);
            // Zero bytes are padding from the packing and are dropped: 0x0041 gives the one byte
            // 41, and 0xC3A9 gives C3 A9.
            if (b) dest[n++] = static_cast<char>(b);
        }
    }
    return n;
}

void _XmStringSourceNormalize(XmTextPosition *start, XmTextPosition *end, XmTextPosition length) {
    long s = *start, e = *end;
    // Each end is clamped first, then the two are swapped if reversed: 7 and 3 in a text of length
    // 5 become 5 and 3, then 3 and 5.
    zvtext::NormalizeRange(&s, &e, length);
    *start = s;
    *end = e;
}

// `position` is written only on a match. A null or empty string is never found.
Boolean _XmTextFindStringForwards(Widget w, XmTextPosition start, char *string,
                                  XmTextPosition *position) {
    long found;
    if (string == nullptr ||
        !Core(WidgetOf(w)->text.source).FindForwards(start, string, std::strlen(string), &found))
        return False;
    *position = found;
    return True;
}

// Finds the last match that begins at or before `start`. In "abcabc", "abc" is found at 3 from 6,
// and at 0 from 2.
Boolean _XmTextFindStringBackwards(Widget w, XmTextPosition start, char *string,
                                   XmTextPosition *position) {
    long found;
    if (string == nullptr ||
        !Core(WidgetOf(w)->text.source).FindBackwards(start, string, std::strlen(string), &found))
        return False;
    *position = found;
    return True;
}

Boolean _XmStringSourceFindString(Widget w, XmTextPosition start, char *string,
                                  XmTextPosition *position) {
    long length = Core(WidgetOf(w)->text.source).length;
    return _XmTextFindStringForwards(w, start < 0 ? 0 : (start > length ? length : start), string,
                                     position);
}

}  // extern "C"
