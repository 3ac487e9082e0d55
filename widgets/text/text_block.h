/*
 * XmText, a whole new text handed over rather than copied: for a program
 * of this project that builds a large new text itself (the editor's
 * codeset switch) and has no use for it once it is set.  The widget's own
 * copy for its verify callbacks is then that block, and it stays as the
 * widget's buffer; everything a caller and the callbacks see is as for
 * XmTextSetString.
 */
#ifndef ZARVEX_WIDGETS_TEXT_TEXT_BLOCK_H
#define ZARVEX_WIDGETS_TEXT_TEXT_BLOCK_H

#include <X11/Intrinsic.h>

#include <cstddef>

namespace zvtext {

// A block from malloc for a text of `length` bytes and its NUL, with the
// room the widget's buffer for that text gets (`*room` bytes in all).
char *NewTextBlock(long length, size_t *room);

// XmTextSetString of the NUL-terminated text in `block` (from NewTextBlock,
// `room` bytes), which the widget takes over in every case.
void SetStringTaking(Widget w, char *block, size_t room);

}  // namespace zvtext

#endif
