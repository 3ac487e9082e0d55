/*
 * Takes one edit through a wide-character callback list: the bytes are widened, lent to the
 * callbacks in a struct on the stack, and what they leave is turned back into bytes. The caller's
 * fields are written on acceptance alone, so a skipped or refused edit leaves them as they were.
 */
#include "wide_verify.h"

#include <memory>

#include "callout.h"
#include "toolkit.h"
#include "wide.h"

namespace zvcommon {

namespace {
// Memory from XtMalloc must go back through XtFree, not delete.
struct XtFreeWide {
    void operator()(wchar_t *ws) const { XtFree(reinterpret_cast<char *>(ws)); }
};
using WideText = std::unique_ptr<wchar_t, XtFreeWide>;
}  // namespace

WideVerdict CallWideVerify(Widget w, XtCallbackList list, XEvent *event, const char *bytes, int count,
                           WideVerifyFields *fields, std::string *out) {
    out->clear();
    wchar_t *shown = nullptr;
    int shown_count = 0;
    if (!BytesToWide(bytes, count, &shown, &shown_count)) return WideVerdict::kSkipped;
    WideText wide(shown);
    XmTextBlockRecWcs block;
    block.wcsptr = shown;
    block.length = shown_count;
    XmTextVerifyCallbackStructWcs cb;
    cb.reason = XmCR_MODIFYING_TEXT_VALUE;
    cb.event = event;
    cb.doit = True;
    cb.currInsert = fields->curr_insert;
    cb.newInsert = fields->new_insert;
    cb.startPos = fields->start;
    cb.endPos = fields->end;
    cb.text = &block;
    // The watch is set before the list runs, because a callback may destroy the widget and w must
    // not be used after that.
    CallOutWatch watch(w);
    XtCallCallbackList(w, list, &cb);
    // A pointer a callback put in our block is its XtMalloc'd text; a block
    // of its own stays its own.
    WideText given(cb.text == &block && block.wcsptr != shown ? block.wcsptr : nullptr);
    if (watch.Gone() || !cb.doit) return WideVerdict::kRefused;
    const wchar_t *result = cb.text ? cb.text->wcsptr : nullptr;
    const int result_count = cb.text ? cb.text->length : 0;
    if (!WideToBytes(result, result_count, out)) {
        out->clear();
        Warn(w, "Cannot convert the wide-character text to bytes: nothing inserted.");
    }
    fields->new_insert = cb.newInsert;
    fields->start = cb.startPos;
    fields->end = cb.endPos;
    return WideVerdict::kAccepted;
}

}  // namespace zvcommon
