/*
 * The text of an XmText string source without any X: a gap buffer of
 * single-byte characters in logical order, scanning by position, word,
 * line, paragraph and whole text, search, and the primary selection bounds
 * that edits clip and shift.  The X side (widgets sharing the source,
 * PRIMARY ownership, redisplay) lives in source.cpp and reaches the text
 * only through this class.
 *
 * Out-of-range arguments are clamped: positions to 0..length, reads past
 * the end give an empty block.  Positions are long (XmTextPosition) but
 * stay within 0..2147483647.
 */
#ifndef ZARVEX_WIDGETS_TEXT_SOURCE_CORE_H
#define ZARVEX_WIDGETS_TEXT_SOURCE_CORE_H

#include <cstddef>
#include <memory>
#include <string>

#include "edit_log.h"

namespace zvtext {

// v brought into lo..hi: lo when below it, else hi when above it (so lo
// wins when hi < lo, where std::clamp is undefined).
template <typename T, typename Lo, typename Hi>
constexpr T Clamp(T v, Lo lo, Hi hi) {
    return v < lo ? static_cast<T>(lo) : (v > hi ? static_cast<T>(hi) : v);
}

// Scan units, the values of the toolkit's XmTextScanType.
enum ScanType {
    kScanPosition = 0,
    kScanWhiteSpace = 1,
    kScanWord = 2,
    kScanLine = 3,
    kScanAll = 4,
    kScanParagraph = 5,
};

// Scan directions, the values of XmTextScanDirection: right (1) goes
// towards the end of the text, anything else towards its start.
enum ScanDirection { kScanLeft = 0, kScanRight = 1 };

// Replace results.
enum ReplaceStatus { kReplaceDone = 0, kReplaceRefused = 1, kReplaceNothing = 2 };

// A piece of the text read out of the buffer: it points into the buffer
// and stays valid until the next change.
struct TextBlock {
    const char *ptr;
    int length;
};

// Clamps both ends to 0..length and orders them.
void NormalizeRange(long *start, long *end, long length);

class StringSourceCore {
  public:
    static constexpr int kFirstCapacity = 64;
    static constexpr long kMaxAllowed = 2147483647;
    // The longest text a buffer can hold: its capacity, one more than the
    // text, stays on the growth series within 31 bits.
    static constexpr long kMaxLength = 2147482622;
    // The capacity step: doubles below 1024, then grows by 1024.
    static int NextCapacity(int capacity);
    // Whether a buffer of `capacity` slots holding `len` characters is to
    // be shrunk.
    static bool Sparse(int capacity, long len);
    // Smallest capacity of the series from 64 on that is larger than
    // `needed`.
    static int CapacityFor(int needed);
    // Bytes allocated for a capacity: a large buffer gets room beyond it,
    // so that growing along the series (1024 slots a step) moves the text
    // after the gap within the block instead of copying the whole text
    // into fresh memory at every step.  Small buffers are sized exactly.
    static constexpr int kRoomFrom = 1 << 20;
    static size_t RoomFor(int capacity);
    // Bytes for a block holding a whole text of `count` bytes and its NUL
    // that a buffer can take as it is: a large one gets the room its
    // buffer would have.
    static size_t BlockRoomFor(long count);

    // A source holding `count` bytes of `value` (NULL, 0 or more than
    // kMaxLength: empty).
    StringSourceCore(const char *value, int count);
    // A source whose buffer is `block` (a text block of `room` bytes
    // holding `count` bytes of text), taken over; NULL, the block left to
    // the caller, when it cannot be given the room a buffer needs.
    static StringSourceCore *Taking(char *block, size_t room, long count);
    ~StringSourceCore();
    StringSourceCore(const StringSourceCore &) = delete;
    StringSourceCore &operator=(const StringSourceCore &) = delete;

    // Counts every change of the text of any source (made, edited,
    // destroyed), so that work derived from a text can tell it is stale.
    static unsigned long changes;

    long Length() const { return length; }
    int Capacity() const { return maxlength; }
    size_t Room() const { return room; }
    long GapPosition() const { return gap_start - ptr; }

    // The byte at a position (0 past either end).
    unsigned char CharAt(long pos) const;
    // Address of the character at a position, skipping the gap; "" for a
    // position outside the text.
    const char *GetChar(long pos) const;
    // Moves the gap so that it starts at the position (clamped).
    void SetGappedBuffer(long pos);

    // Points `block` at the text from `pos` up to `last` or the gap,
    // whichever comes first.  Returns the position after the block, or 0
    // when the block is empty.
    long Read(long pos, long last, TextBlock *block) const;
    // A copy of positions from..to (clamped and ordered).
    std::string Substring(long from, long to) const;
    std::string Text() const { return Substring(0, length); }
    // Newlines in start..start+count, cut at the end of the text.
    long CountLines(long start, long count) const;

    // The replacement in three steps (a text that would grow past
    // kMaxLength is refused), so that the X side can act between
    // them: CheckReplace normalises the range and answers whether anything
    // is to be done, ApplyReplace edits the buffer and the selection,
    // ShrinkIfSparse gives memory back.
    int CheckReplace(long *start, long *end, int count) const;
    // Room for a text of `new_length` bytes made ahead of an edit, so that
    // the edit needs no memory on the way; throws std::bad_alloc, changing
    // nothing.
    void Reserve(long new_length);
    void ApplyReplace(long start, long end, const char *bytes, int count);
    void ShrinkIfSparse();

    // A text block (zvcommon::AllocTextBlock or malloc) holding a whole
    // new text, which the next ApplyReplace of the whole text by exactly
    // these bytes takes as the buffer (it may grow it in place) instead of copying them: the
    // widget's own copy of a new text made for its verify callbacks.
    // ApplyReplace withdraws the offer whether it takes the block or not,
    // and sets `offer_taken` (never clears it) when it takes it: the block
    // is the source's then.
    char *offered = nullptr;
    size_t offered_room = 0;  // its size when known, else 0
    bool offer_taken = false;
    // The edits made since the marks a caller keeps (the editor's undo),
    // so that the text at a mark can be built again: while it records,
    // every ApplyReplace notes what it replaces, and a whole text replaced
    // by an offered block hands over the old buffer itself (its gap
    // closed).  None while nobody marks the text.
    std::unique_ptr<EditLog> log;
    // All three at once.
    int Replace(long start, long end, const char *bytes, int count);

    long Scan(long pos, int type, int dir, int count, bool include) const;

    // Byte-for-byte search of the logical text.
    bool FindForwards(long start, const char *pattern, long count, long *found) const;
    bool FindBackwards(long start, const char *pattern, long count, long *found) const;

    // True with the bounds while a selection is held and 0 <= left <=
    // right; otherwise drops it and answers False with both 0.
    bool GetSelection(long *l, long *r);

    // Empty when every invariant holds, else what is wrong.
    std::string Check() const;

    // Copies the text from..to (within the text) to `out`; returns the
    // number of bytes copied.
    long CopyOut(long from, long to, char *out) const;
    // The buffer handed out as a NUL-terminated text block of `*room` bytes
    // holding the `*length` bytes of the text; the source is left without
    // one, only to be destroyed.
    char *ReleaseText(size_t *room, long *length);

    // The buffer.  Text = slots 0..gap_start and gap_end..maxlength-2;
    // slot maxlength-1 stays spare, so (gap_start - ptr) +
    // (maxlength - 1 - (gap_end - ptr)) == length at all times.
    char *ptr = nullptr;
    char *gap_start = nullptr;
    char *gap_end = nullptr;
    long length = 0;
    int maxlength = 0;
    // Bytes allocated at ptr: maxlength <= room.
    size_t room = 0;
    // The newline in character form.
    char newline_char[2] = {'\n', '\0'};

    // Primary selection: left <= right while held (an empty one counts).
    long left = 0;
    long right = 0;
    bool hasselection = false;
    unsigned long prim_time = 0;
    // Edits are allowed; the text may not grow past maxallowed.
    bool editable = true;
    long maxallowed = kMaxAllowed;

  private:
    // Rightwards: the first newline at or after pos (the length when
    // none); leftwards: the position after the last newline before pos
    // (0 when none).
    long LineStop(long pos, int step) const;
    long ScanParagraphOnce(long pos, int step, long *recorded) const;
    // Whether the block at ptr may serve `capacity` slots: it is large
    // enough, and not over twice the size a block of that capacity gets.
    bool Fits(int capacity) const;
    // Gives the buffer `capacity` slots; text before the gap keeps its
    // offset, the part after it keeps its distance from the end.
    void Reallocate(int capacity);
    // A new text block of RoomFor(capacity) bytes.
    static char *NewBlock(int capacity);
    // Takes `block` (a text block, `size` bytes when known, else 0, holding
    // `count` bytes) as the whole text with the gap at its end; false,
    // changing nothing, when it cannot be given the room a buffer of that
    // capacity has.
    bool TakeBlock(char *block, size_t size, long count);
    // `block` (RoomFor(capacity) bytes, `count` bytes of text at its start)
    // replaces the buffer, with the gap at the end of the text.
    void UseBlock(char *block, int capacity, long count);
    // The replacement's bytes copied into the buffer, which grows, or is
    // built anew when the shrink that would follow copies it anyway.
    void CopyInReplacement(long start, long end, const char *bytes, int count, long newLength);
    // The next UseBlock hands the buffer it replaces to the log instead of
    // freeing it.
    bool giving_old = false;
};

}  // namespace zvtext

#endif
