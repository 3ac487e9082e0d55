// The text targets the text widget, the text field and the list share
// with other programs: which target to ask an owner for, what a reply
// holds, and the replies in UTF8_STRING and COMPOUND_TEXT.  The
// conversions themselves are in textcodec.h.
#ifndef ZARVEX_WIDGETS_COMMON_TRANSFER_TEXT_H
#define ZARVEX_WIDGETS_COMMON_TRANSFER_TEXT_H

#include <X11/Intrinsic.h>

#include <string>

#include "textcodec.h"

namespace zvcommon {

// The atom of the locale's text encoding; STRING when it cannot be found,
// so that no made-up atom reaches a peer.
Atom LocaleEncoding(Display *dpy);

// The text targets of drops and drags, in this order: the locale's
// encoding, UTF8_STRING, COMPOUND_TEXT, STRING and TEXT.
constexpr int kNumTextTargets = 5;
void TextTargets(Display *dpy, Atom targets[kNumTextTargets]);

// The kind of text a reply of this type holds: STRING, TEXT, UTF8_STRING,
// COMPOUND_TEXT, and the locale's encoding taken as STRING; kNone for any
// other type.
TextKind KindOfType(Display *dpy, Atom type);

// The text of a received value, taken by the type it came with (an owner
// may answer a request for STRING with UTF8_STRING); false for a value
// that is missing, not of 8-bit format or not text.
bool ReceivedValue(Display *dpy, Atom type, const void *value, unsigned long length, int format,
                   std::string *out);

// What to ask an owner for among the targets it offers: UTF8_STRING, else
// `locale` (the locale's encoding), else COMPOUND_TEXT, else STRING, else
// TEXT when `text_too`; None when it offers none of them.
Atom PreferredTextTarget(Display *dpy, const Atom *offered, unsigned long count, Atom locale,
                         bool text_too);

// A conversion's value for UTF8_STRING or COMPOUND_TEXT (any other kind:
// the bytes as they are): XtMalloc'd, with a NUL after its *length bytes.
char *TextReply(TextKind kind, const char *bytes, size_t length, unsigned long *reply_length);

// The clipboard formats a copy stores, in this order: UTF8_STRING,
// COMPOUND_TEXT and STRING, each holding the text as other programs read
// that format.
struct ClipboardFormat {
    const char *name;
    TextKind kind;
};
constexpr ClipboardFormat kClipboardFormats[] = {
    {"UTF8_STRING", TextKind::kUtf8},
    {"COMPOUND_TEXT", TextKind::kCompound},
    {"STRING", TextKind::kString},
};

// Copies `bytes` into an open clipboard item in every format above;
// false when one failed.
bool CopyToClipboard(Display *dpy, Window window, long item_id, const char *bytes, size_t length);

// Reads the clipboard's text in the first format it holds among
// UTF8_STRING, STRING and COMPOUND_TEXT, converted; false when it holds
// none of them.  Runs under its own retrieve lock.
bool ReadClipboardText(Display *dpy, Window window, Time time, std::string *text);

}  // namespace zvcommon

#endif
