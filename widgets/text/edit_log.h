/*
 * The replacements made to a string source's text, kept as the edits they
 * are (where, how many bytes went in, the bytes they replaced), so that the
 * text as it was at a mark can be built again later.  An undo that costs
 * what the edits changed, instead of a copy of the whole text made ahead of
 * every change that might come: a run of typing is one edit.  A whole text
 * replaced is one edit too, holding the whole old text (the old buffer
 * itself when the source takes a new one), and the marks before it need
 * nothing after it.
 *
 * Marks count the edits made since the log began.  The log keeps what its
 * marks need and nothing else; a mark it was not told to keep may be lost.
 * Without the memory to keep an edit, the edit is lost and so is every
 * mark that needs it (asked for, it gives nothing).  X-free; one thread.
 */
#ifndef ZARVEX_WIDGETS_TEXT_EDIT_LOG_H
#define ZARVEX_WIDGETS_TEXT_EDIT_LOG_H

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "../common/text_blocks.h"

namespace zvtext {

class StringSourceCore;

class EditLog {
  public:
    EditLog();
    ~EditLog();
    EditLog(const EditLog &) = delete;
    EditLog &operator=(const EditLog &) = delete;

    // Tells this log from every other of the process, so that a mark is
    // never read in a log it does not belong to.
    unsigned long Id() const { return id_; }
    // A mark for the text as it is now (the next edit starts after it).
    long Mark();
    // Keeps what the `count` marks need; everything else goes.
    void KeepOnly(const long *marks, size_t count);
    // Some kept mark still needs the edits to come.
    bool Recording() const;

    // Before `text` replaces start..end (normalised) by `count` bytes.
    void Record(const StringSourceCore &text, long start, long end, long count);
    // The whole text of `length` bytes replaced by `count` bytes in a new
    // buffer: `old`, the old buffer (a text block of `room` bytes holding
    // the old text and a NUL), is the log's from now on.
    void RecordWhole(char *old, size_t room, long length, long count);

    // The text as it was at `mark`, built from `now` and the edits since:
    // a NUL-terminated text block (zvcommon) of `*room` bytes holding
    // `*length` bytes, the caller's; NULL when it cannot be built (a lost
    // or unknown mark, no memory).  With `last_use` the mark is not asked
    // for again, and a whole old text that no other kept mark needs is
    // handed over instead of copied.
    char *TextAt(long mark, const StringSourceCore &now, bool last_use, size_t *room, long *length);

    // One step back towards a mark: start..end of the text as it is goes
    // back to `text`, held in a text block (a large one goes back to the
    // system once the step is taken).
    using Bytes = std::basic_string<char, std::char_traits<char>, zvcommon::TextBlockAllocator<char>>;
    struct Reversal {
        long start = 0;
        long end = 0;
        Bytes text;
    };
    // The steps that bring the text back to `mark`, newest edit first,
    // when every edit since is a kept edit of part of the text, at most
    // `most_edits` of them putting in and taking out at most `most_bytes`
    // bytes in all; else false, and `steps` is left as it was.  Throws
    // std::bad_alloc.
    bool Reversals(long mark, size_t most_edits, size_t most_bytes, std::vector<Reversal> *steps) const;

    // Bytes held for edits that are not whole texts (a whole text is a
    // snapshot in itself).
    size_t PartBytes() const { return part_bytes_; }
    // Edits kept (merged runs count once).
    size_t EditCount() const { return edits_.size(); }

  private:
    struct Edit {
        long start = 0;        // where the inserted bytes begin, after the edit
        long inserted = 0;     // bytes the edit put in
        char *removed = nullptr;  // a text block: the bytes it replaced, and a NUL
        size_t room = 0;       // bytes of `removed`
        long length = 0;       // bytes it replaced
        bool whole = false;    // it replaced the whole text
        bool lost = false;     // what it replaced could not be kept
        bool dead = false;     // no kept mark needs it: holds nothing
    };
    unsigned long id_;
    // The edit made at mark m is edits_[m - first_]; first_ + size is the
    // mark of the text as it is.
    std::deque<Edit> edits_;
    long first_ = 0;
    // Marks below this are lost (an edit could not even be noted).
    long lost_below_ = 0;
    std::vector<long> marks_;
    // The mark of the last whole edit (-1: none yet).
    long last_whole_ = -1;
    // The next edit may merge into the last one: no mark lies between.
    bool merge_ = false;
    size_t part_bytes_ = 0;

    long End() const { return first_ + static_cast<long>(edits_.size()); }
    Edit &At(long m) { return edits_[static_cast<size_t>(m - first_)]; }
    const Edit &At(long m) const { return edits_[static_cast<size_t>(m - first_)]; }
    // The first whole edit at or after `mark`, or End().
    long WholeFrom(long mark) const;
    // Whether the new edit of start..end merges into the last one.
    bool Merges(long start, long end) const;
    void Merge(const StringSourceCore &text, long start, long end, long count);
    void Append(Edit &&e);
    // Frees what an edit holds and counts it out.
    void Drop(Edit &e);
    // An edit could not be noted: every mark before it is lost.
    void LoseAll();
    // Whether some kept mark other than one instance of `mark` needs the
    // whole edit at `whole`.
    bool WholeNeededByOthers(long mark, long whole) const;
};

}  // namespace zvtext

#endif
