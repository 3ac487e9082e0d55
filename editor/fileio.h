// The document's bytes on disk: the legal-name rule, reading a whole file
// and writing one without ever leaving a half-written document behind.
// No X here: the unit tests link this alone.
#ifndef ZARVEX_EDITOR_FILEIO_H
#define ZARVEX_EDITOR_FILEIO_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// 1 when the document may be saved under `name` (the whole path is
// tested), else 0.
int is_legal_file_name(const char *name);

// Where a write failed; each has its own warning on standard error.
// `rename`: the new file, written whole, could not take the old one's
// place, which is as it was; `no_room`: the new size could not be
// reserved, the file is as it was; `damaged`: a write in place stopped
// midway; `no_memory`: the text could not be read or no room for the
// writing was had, the file is as it was.
enum class WriteError { none, open, flush, close, rename, not_regular, no_room, damaged, no_memory };
// The warning for a failure ("" for none).
const char *write_error_message(WriteError e);

// How write_document treats a name and the bytes.
struct WriteOptions {
    // A symbolic link is followed to the file it names.  Where the name
    // comes from outside (what a link names is not ours to change), false:
    // the link itself is replaced and never written through.
    bool follow_links = true;
    // A newline is added after a text that does not end with one.  False:
    // the bytes exactly as given.
    bool final_newline = true;
    // The bytes reach the disk before the call returns.  False for a
    // scratch file that nothing depends on after a crash.
    bool sync = true;
};

// A text to be written, read a piece at a time: a writer never holds it
// whole (its owner, a text widget, holds it once already).
class TextPieces {
  public:
    virtual ~TextPieces() = default;
    // Its length in bytes.
    virtual size_t size() const = 0;
    // Copies its bytes [from, from + n), all within it, into `out`; throws
    // std::bad_alloc when they cannot be had.
    virtual void read(size_t from, size_t n, char *out) const = 0;
};

// A text held whole in a string.
class StringPieces : public TextPieces {
  public:
    explicit StringPieces(const std::string &text) : text_(text) {}
    size_t size() const override { return text_.size(); }
    void read(size_t from, size_t n, char *out) const override { text_.copy(out, n, from); }

  private:
    const std::string &text_;
};

// Writes `text`, and a newline after it when it does not end with one (an
// empty text gives an empty file), to `path`.  A plain file of ours is
// replaced through a temporary file in its directory, so a failure leaves
// it as it was; a symbolic link is followed to the file it names; anything
// but a plain file is refused; a file that renaming would change in
// another way (more than one link, another owner) is written in place,
// after its new size has been reserved.  When a write in place fails
// midway, the whole text is saved in a new file whose path goes to
// `rescue` ("" when no copy could be made either).  Never throws.  On a
// failure of `open`, `flush`, `close`, `rename`, `no_room` or `damaged`,
// errno holds the system's reason.
WriteError write_document(const char *path, const TextPieces &text, std::string *rescue = nullptr,
                          const WriteOptions &options = {});
WriteError write_document(const char *path, const std::string &text, std::string *rescue = nullptr,
                          const WriteOptions &options = {});

// Writes `text` as write_document would into a new private file in the
// first directory that takes it: $TMPDIR, /tmp (zv::temp_dirs), the home
// directory.  Its path, or "" when none could be written.  Never throws.
std::string save_rescue_copy(const TextPieces &text);
std::string save_rescue_copy(const std::string &text);

// Why a file could not be read whole.
enum class ReadError { none, missing, not_regular, too_large, no_memory, read };

// Opens an existing plain file with `flags` (O_RDONLY or O_RDWR) without
// ever blocking: anything else (a directory, a pipe, a device) is refused
// with `not_regular` before it is opened for real.  -1 on failure, with
// `why` set (`missing` for any failure of open itself, errno kept).
int open_regular(const char *path, int flags, ReadError *why);

// A text in one text block (text_blocks.h), always NUL-terminated, that a
// text widget can take over as its buffer instead of copying it.  `room_for`
// gives the bytes a block for a text of that length gets (at least one
// more); none: exactly one more.
class BlockText {
  public:
    explicit BlockText(size_t (*room_for)(long length) = nullptr) : room_for_(room_for) {}
    ~BlockText();
    BlockText(const BlockText &) = delete;
    BlockText &operator=(const BlockText &) = delete;

    char *data() { return data_ ? data_ : empty_; }
    size_t size() const { return size_; }
    size_t capacity() const { return room_ > 0 ? room_ - 1 : 0; }
    // Room for at least `n` bytes; throws std::bad_alloc.
    void reserve(size_t n);
    // Throws std::bad_alloc (growing by half again each time it must).
    void append(const char *bytes, size_t n);
    void clear();
    // Cuts the text to its first `n` bytes.
    void truncate(size_t n);
    // The block is the caller's now (`*room` bytes), the text empty.
    char *release(size_t *room);

  private:
    char *data_ = nullptr;
    size_t size_ = 0, room_ = 0;
    size_t (*room_for_)(long);
    char empty_[1] = {'\0'};
};

// The whole content of a plain file open on `fd`, into `out`.  Never
// throws: a file larger than a text can hold or one that does not fit in
// memory is reported, `out` left empty.
ReadError read_regular(int fd, std::string &out);
ReadError read_regular(int fd, BlockText &out);

// The largest document a text holds, in bytes.
constexpr long kMaxDocumentBytes = 2147483646L;

// Cuts `text` at its first NUL byte: the text widgets hold C strings, so
// nothing after it could be kept.  True when there was one.
bool cut_at_nul(std::string &text);
bool cut_at_nul(BlockText &text);

#endif
