// The text targets the text widget, the text field and the list share
// with other programs: which target to ask an owner for, what a reply
// holds, the TARGETS they offer, and the replies in UTF8_STRING and
// COMPOUND_TEXT.  The conversions themselves are in textcodec.h.
#ifndef ZARVEX_WIDGETS_TRANSFER_TRANSFER_TEXT_H
#define ZARVEX_WIDGETS_TRANSFER_TRANSFER_TEXT_H

#include <X11/Intrinsic.h>

#include <string>

#include "textcodec.h"

namespace zvcommon {

// The target that carries the widgets' bytes exactly as they are stored.
// Named after the codeset of the layer's fonts (registry "iso8859-6.8x"),
// not plain ISO 8859-6: 0xB0-0xB9 and the punctuation copies mean what the
// layer gives them, so only a program of this codeset should take it.
constexpr char kExactTargetName[] = "ISO8859-6.8X";
Atom ExactTarget(Display *dpy);

// The atom of the locale's text encoding; STRING when it cannot be found,
// so that no made-up atom reaches a peer.
Atom LocaleEncoding(Display *dpy);

// The text targets of drops and drags, in this order: the exact target,
// UTF8_STRING, COMPOUND_TEXT, STRING and TEXT.
constexpr int kNumTextTargets = 5;
void TextTargets(Display *dpy, Atom targets[kNumTextTargets]);

// The answer to TARGETS for a selection, each target once: with `text`
// (it converts to text) the exact target and UTF8_STRING first, then
// TARGETS, MULTIPLE, TIMESTAMP, INSERT_SELECTION with `insert`,
// COMPOUND_TEXT, TEXT, STRING, the locale's encoding (in the C locale:
// STRING), DELETE with `deletes`; without `text`, the
// locale's encoding, TARGETS, MULTIPLE, TIMESTAMP and INSERT_SELECTION
// with `insert`.  XtMalloc'd (Xt frees a conversion's value), *count set.
Atom *SelectionTargets(Display *dpy, bool text, bool insert, bool deletes, unsigned long *count);

// The kind of text a reply of this type holds: STRING, TEXT, UTF8_STRING,
// COMPOUND_TEXT, and the exact target and the locale's encoding taken as
// STRING (the bytes as they are); kNone for any other type.
TextKind KindOfType(Display *dpy, Atom type);

// What to ask an owner for among the targets it offers: the exact target,
// else UTF8_STRING, else `locale` (the locale's encoding), else
// COMPOUND_TEXT, else STRING, else TEXT when `text_too`; None when it
// offers none of them.
Atom PreferredTextTarget(Display *dpy, const Atom *offered, unsigned long count, Atom locale,
                         bool text_too);

// A conversion's value for UTF8_STRING or COMPOUND_TEXT (any other kind:
// the bytes as they are): XtMalloc'd, with a NUL after its *length bytes.
char *TextReply(TextKind kind, const char *bytes, size_t length, unsigned long *reply_length);

// The clipboard formats a copy stores, in this order: the exact target,
// UTF8_STRING, COMPOUND_TEXT, TEXT and STRING, each holding the text as the
// programs that read that format take it (TEXT, as on PRIMARY, the bytes
// as they are, which the toolkit's clipboard answers in the locale's
// encoding).  A paste reads them in the same order, TEXT aside: it holds
// what STRING holds.
struct ClipboardFormat {
    const char *name;
    TextKind kind;
};
constexpr ClipboardFormat kClipboardFormats[] = {
    {kExactTargetName, TextKind::kString},
    {"UTF8_STRING", TextKind::kUtf8},
    {"COMPOUND_TEXT", TextKind::kCompound},
    {"TEXT", TextKind::kText},
    {"STRING", TextKind::kString},
};

// Copies `bytes` into an open clipboard item in every format above;
// false when one failed.
bool CopyToClipboard(Display *dpy, Window window, long item_id, const char *bytes, size_t length);

}  // namespace zvcommon

#endif
