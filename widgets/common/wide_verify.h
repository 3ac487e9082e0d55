// The wide-character modify-verify step that the text widget and the text
// field share: the XmNmodifyVerifyCallbackWcs list, called on the text the
// byte list left.
#ifndef ZARVEX_WIDGETS_COMMON_WIDE_VERIFY_H
#define ZARVEX_WIDGETS_COMMON_WIDE_VERIFY_H

#include <Xm/Xm.h>

#include <string>

namespace zvcommon {

// The verify struct's positions: shown to the list, and as it left them.
struct WideVerifyFields {
    XmTextPosition curr_insert;
    XmTextPosition new_insert;
    XmTextPosition start, end;
};

enum class WideVerdict {
    kSkipped,   // the text has no wide form: the list was not called
    kRefused,   // a callback set doit False, or the widget is gone
    kAccepted,  // *out holds the text to put in
};

// Calls `list` of `w` on the wide form of `count` bytes at `bytes`.
// A text the locale cannot show as wide characters skips the list, and the
// byte result stands.  A text the callbacks leave that has no byte form
// in the locale puts nothing in: the edit still replaces the range they
// left (the toolkit's own XmText and XmTextField do the same), with a
// warning.
WideVerdict CallWideVerify(Widget w, XtCallbackList list, XEvent *event, const char *bytes, int count,
                           WideVerifyFields *fields, std::string *out);

}  // namespace zvcommon

#endif
