/*
 * XmText, a whole new text handed over rather than copied: for a program
 * of this project that builds a large new text itself (the editor's
 * codeset switch, Undo, Reformat, a file read) and has no use for it once
 * it is set.  Blocks are text blocks (text_blocks.h: large ones are mapped
 * and go back to the system when freed).  The widget's own
 * copy for its verify callbacks is then that block, and it stays as the
 * widget's buffer; everything a caller and the callbacks see is as for
 * XmTextSetString.  And marks on the text, from which the text as it was
 * can be had again later without a copy made ahead (the editor's undo).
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

// Marks on the text of XmText `w`, for a caller that may need the text as
// it was at a mark (the editor's undo) and should not copy it ahead of every
// change that might come: the widget keeps the edits made since, as the
// edits they are (a run of typing is one), and builds the text again only
// when asked.  A whole text set from a block the widget takes
// (SetStringTaking, or its own copy for the verify callbacks) keeps the
// buffer it replaces, not a copy.
struct TextMark {
    unsigned long log = 0;  // 0: no mark
    long at = 0;
    bool operator==(const TextMark &o) const { return log == o.log && at == o.at; }
};
// A mark for the text as it is now (no mark when `w` is no XmText).
TextMark MarkText(Widget w);
// Keeps what the `count` marks need, and nothing for any other mark;
// with none, the widget keeps no edits at all.
void KeepTextMarks(Widget w, const TextMark *marks, size_t count);
// The text as it was at `mark`: a NUL-terminated text block of `*room`
// bytes holding `*length` bytes, which the caller frees
// (zvcommon::FreeTextBlock) or hands back (SetStringTaking); NULL when it
// cannot be built (a mark not kept or not of this widget's text, an edit
// that could not be kept, no memory).  With `last_use` the mark is not
// asked for again: a whole text only it needs is handed over, not copied.
char *TextAtMark(Widget w, TextMark mark, bool last_use, size_t *room, long *length);
// Brings the text back to how it was at `mark` where it lies: undoes the
// edits made since, newest first, each an edit of its own (which the
// kept marks record like any other), when they are all edits of part of
// the text, at most `most_edits` of them putting in and taking out at most
// `most_bytes` bytes in all.  The rest is as for XmTextSetString of that
// text: no selection, the cursor at 0.  False, changing nothing, when the
// edits are not such (then TextAtMark builds the text).  Each edit passes
// the modify-verify callbacks: the caller keeps them from refusing one,
// or the text is left part way back (true all the same).
bool RevertToMark(Widget w, TextMark mark, size_t most_edits, size_t most_bytes);
// The bytes the kept edits hold beyond whole texts.
size_t TextMarksBytes(Widget w);

}  // namespace zvtext

#endif
