/*
 * XmText, a whole new text handed over rather than copied: for a program
 * of this project that builds a large new text itself (the editor's
 * codeset switch, Undo, Reformat, a file read) and has no use for it once
 * it is set.  Blocks are text blocks (text_blocks.h: large ones are mapped
 * and go back to the system when freed).  The widget's own
 * copy for its verify callbacks is then that block, and it stays as the
 * widget's buffer; everything a caller and the callbacks see is as for
 * XmTextSetString.
 */
#ifndef ZARVEX_WIDGETS_TEXT_TEXT_BLOCK_H
#define ZARVEX_WIDGETS_TEXT_TEXT_BLOCK_H

#include <X11/Intrinsic.h>

#include <cstddef>

namespace zvtext {

// A text block for a text of `length` bytes and its NUL, with the room the
// widget's buffer for that text gets (`*room` bytes in all); throws
// std::bad_alloc.
char *NewTextBlock(long length, size_t *room);
// The bytes NewTextBlock gives a text of `length` bytes.
size_t TextBlockRoom(long length);

// XmTextSetString of the NUL-terminated text in `block` (from NewTextBlock,
// `room` bytes), which the widget takes over in every case.  The block is
// the verify callbacks' `text->ptr`, which they may change in place or
// replace by an XtMalloc'd text, but not free or reallocate (a large block
// is mapped, not from malloc): as for any text the widget owns.
void SetStringTaking(Widget w, char *block, size_t room);

// XmTextReplace of `from`..`to` by the NUL-terminated text in `block`
// (from NewTextBlock, `room` bytes), which the widget takes over in every
// case: its copy for the verify callbacks, and its buffer when the range
// is the whole text.
void ReplaceTaking(Widget w, XmTextPosition from, XmTextPosition to, char *block, size_t room);

// The text of XmText `w` as it is before its next change, kept for a
// caller that may need it afterwards (the editor's undo) rather than
// copied ahead of every change that might come.  A whole-text set whose
// block the widget takes (SetStringTaking, or the widget's own copy for
// its verify callbacks) hands over the buffer it replaces; any other
// change copies the text first.
void KeepTextBeforeChange(Widget w);
// The text kept since KeepTextBeforeChange: a NUL-terminated text block of
// `*room` bytes holding `*length` bytes, which the caller frees
// (zvcommon::FreeTextBlock); NULL when nothing changed (or `w` is no
// XmText), or, with `*length` -1, when the text changed but there was no
// memory to keep what it replaced.  Nothing stays armed.
char *TakeKeptText(Widget w, size_t *room, long *length);

}  // namespace zvtext

#endif
