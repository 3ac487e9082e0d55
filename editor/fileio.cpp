// Reading and writing the document's file.
#include "fileio.h"
#include "temp_dir.h"

#include "../widgets/common/huge_pages.h"
#include "../widgets/common/text_blocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// Characters that may not appear anywhere in a name saved under.
constexpr char kIllegalPunctuation[] = "!#$%^&*(){}[]?'\";@";
constexpr char kUntitled[] = "untitled";

// The text goes to the file through one buffer of this size, taken before
// anything on disk is touched: no copy of the whole text is ever made.
constexpr size_t kWritePiece = size_t(1) << 18;

// Keeps errno, the reason of a failure, across the clean-up after it.
class KeepErrno {
  public:
    KeepErrno() : saved_(errno) {}
    ~KeepErrno() { errno = saved_; }
    KeepErrno(const KeepErrno &) = delete;
    KeepErrno &operator=(const KeepErrno &) = delete;

  private:
    int saved_;
};

// fsync on a device or pipe written in place may not be supported: that is
// no failure of the write.
bool sync_failed(int fd, const WriteOptions &o)
{
    if (!o.sync || fsync(fd) == 0) return false;
    return errno != EINVAL && errno != EROFS && errno != ENOTSUP;
}

// The text lacks the final newline the file is to end with.
bool needs_newline(const TextPieces &text, const WriteOptions &o, char *buffer)
{
    if (!o.final_newline || text.size() == 0) return false;
    text.read(text.size() - 1, 1, buffer);
    return buffer[0] != '\n';
}

bool write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k == 0) errno = EIO;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// One write: the text, whether the final newline follows it, the buffer
// its pieces pass through, and the options.
struct Job {
    const TextPieces &text;
    bool newline;
    char *buffer;
    const WriteOptions &o;
    size_t file_size() const { return text.size() + (newline ? 1 : 0); }
};

// The bytes a piece at a time, then the final newline; false at the first
// write that fails.  Throws std::bad_alloc when the text cannot be read.
bool write_pieces(int fd, const Job &job)
{
    const size_t size = job.text.size();
    for (size_t at = 0; at < size;) {
        const size_t n = std::min(kWritePiece, size - at);
        job.text.read(at, n, job.buffer);
        if (!write_all(fd, job.buffer, n)) return false;
        at += n;
    }
    return !job.newline || write_all(fd, "\n", 1);
}

// A new file made for a write: closed, and removed unless kept, however
// the write ends (a text that cannot be read throws).
class StagedFile {
  public:
    StagedFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~StagedFile()
    {
        KeepErrno keep;
        if (fd_ >= 0) close(fd_);
        if (!kept_) unlink(path_.c_str());
    }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;
    int fd() const { return fd_; }
    bool close_file()
    {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }
    void keep() { kept_ = true; }

  private:
    std::string path_;
    int fd_;
    bool kept_ = false;
};

// Over the file's own inode, for links and other owners.  The new size is
// reserved first, so a full disk leaves the old bytes; only a failure after
// that can leave a mixture, which the caller then reports.
WriteError write_in_place(const std::string &path, const Job &job)
{
    // Never blocks on a pipe with no reader; a new file is made here only
    // when no temporary file could be (its directory takes no new names
    // from us, so this one fails too unless it exists already).
    const int flags =
        O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (job.o.follow_links ? 0 : O_NOFOLLOW);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return errno == ENXIO ? WriteError::not_regular : WriteError::open;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return WriteError::not_regular;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const size_t size = job.file_size();
    if (size > 0) {
        const int failed = posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (failed != 0) {
            close(fd);
            errno = failed;
            return WriteError::no_room;
        }
    }
    bool written = false;
    try {
        written = write_pieces(fd, job) && ftruncate(fd, static_cast<off_t>(size)) == 0 && !sync_failed(fd, job.o);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
    }
    if (!written) {
        KeepErrno keep;
        close(fd);
        return WriteError::damaged;
    }
    return close(fd) == 0 ? WriteError::none : WriteError::damaged;
}

mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string directory_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself survive a crash; a directory that cannot be
// synced costs nothing worse than before.
void sync_directory(const std::string &dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

int is_legal_file_name(const char *name)
{
    const size_t n = std::strlen(name);
    const size_t k = sizeof kUntitled - 1;
    if (n >= k && std::strcmp(name + n - k, kUntitled) == 0) return 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
        // Blanks and every control byte (tab and newline among them).
        if (*p <= 0x20) return 0;
        if (std::strchr(kIllegalPunctuation, *p)) return 0;
    }
    return 1;
}

const char *write_error_message(WriteError e)
{
    switch (e) {
    case WriteError::open: return "Warning: unable to open file, text not saved.\n";
    case WriteError::flush: return "Warning: unable to flush file.\n";
    case WriteError::close: return "Warning: unable to close file.\n";
    case WriteError::rename: return "Warning: unable to rename the new file over the old one, text not saved.\n";
    case WriteError::not_regular: return "Warning: not a regular file, text not saved.\n";
    case WriteError::no_room: return "Warning: no room for the new text, nothing saved.\n";
    case WriteError::damaged: return "Warning: the write stopped midway, the file is damaged.\n";
    case WriteError::no_memory: return "Warning: not enough memory, text not saved.\n";
    case WriteError::none: break;
    }
    return "";
}

namespace {

WriteError write_document_to(const char *path, const Job &job)
{
    std::string target = path;
    struct stat st;
    const bool link = lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
    if (link && job.o.follow_links) {
        // A link stays a link: the file it names gets the new bytes.  A
        // dangling one is written through, which creates its file.
        char *real = realpath(path, nullptr);
        if (!real && errno == ENOMEM) throw std::bad_alloc();
        if (!real) return write_in_place(target, job);
        target = real;
        std::free(real);
    }
    // Not followed, a link is replaced like a missing file: the new file
    // takes its name, and whatever it named is left alone.
    const bool exists = !(link && !job.o.follow_links) && stat(target.c_str(), &st) == 0;
    // A pipe, a device or a directory is no document.
    if (exists && !S_ISREG(st.st_mode)) return WriteError::not_regular;
    if (exists && (st.st_nlink > 1 || st.st_uid != geteuid())) return write_in_place(target, job);

    const std::string dir = directory_of(target);
    std::string temp = dir + "/.zarvex-XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return write_in_place(target, job);
    StagedFile staged(temp, fd);
    if (!write_pieces(fd, job) || sync_failed(fd, job.o)) return WriteError::flush;
    if (exists) {
        // The old file's group where we may (not keeping it fails no
        // save), then its mode, which a change of group may clear.
        if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) errno = 0;
        if (fchmod(fd, st.st_mode & 07777) != 0) return WriteError::flush;
    } else if (fchmod(fd, new_file_mode()) != 0) {
        return WriteError::flush;
    }
    if (!staged.close_file()) return WriteError::close;
    if (std::rename(temp.c_str(), target.c_str()) != 0) return WriteError::rename;
    staged.keep();
    if (job.o.sync) sync_directory(dir);
    return WriteError::none;
}

// A new private file in `dir` holding the text; its path or "".
std::string rescue_into(const std::string &dir, const Job &job)
{
    if (dir.empty()) return "";
    std::string path = dir + "/zarvex-rescue-XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0) return "";
    StagedFile staged(path, fd);
    if (!write_pieces(fd, job) || sync_failed(fd, job.o) || !staged.close_file()) return "";
    staged.keep();
    return path;
}

// The rescue copy through a buffer already had.
std::string rescue_copy(const TextPieces &text, char *buffer)
{
    try {
        const WriteOptions o;
        const Job job{text, needs_newline(text, o, buffer), buffer, o};
        for (const std::string &dir : zv::temp_dirs()) {
            std::string copy = rescue_into(dir, job);
            if (!copy.empty()) return copy;
        }
        const char *home = std::getenv("HOME");
        return rescue_into(home ? home : "", job);
    } catch (const std::bad_alloc &) {
        return "";
    }
}

}  // namespace

WriteError write_document(const char *path, const TextPieces &text, std::string *rescue, const WriteOptions &options)
{
    std::unique_ptr<char[]> buffer;
    WriteError e = WriteError::none;
    try {
        buffer.reset(new char[kWritePiece]);
        e = write_document_to(path, Job{text, needs_newline(text, options, buffer.get()), buffer.get(), options});
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return WriteError::no_memory;
    }
    if (e == WriteError::damaged) {
        KeepErrno keep;
        try {
            const std::string copy = rescue_copy(text, buffer.get());
            if (rescue) *rescue = copy;
        } catch (const std::bad_alloc &) {
            if (rescue) rescue->clear();
        }
    }
    return e;
}

WriteError write_document(const char *path, const std::string &text, std::string *rescue, const WriteOptions &options)
{
    return write_document(path, StringPieces(text), rescue, options);
}

std::string save_rescue_copy(const TextPieces &text)
{
    try {
        const std::unique_ptr<char[]> buffer(new char[kWritePiece]);
        return rescue_copy(text, buffer.get());
    } catch (const std::bad_alloc &) {
        return "";
    }
}

std::string save_rescue_copy(const std::string &text) { return save_rescue_copy(StringPieces(text)); }

int open_regular(const char *path, int flags, ReadError *why)
{
    // Looked at before it is opened: opening a device or a pipe may wait,
    // or do something of its own.
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = ReadError::not_regular;
        return -1;
    }
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = ReadError::missing;
        return -1;
    }
    // It may have been swapped for something else in between.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *why = ReadError::not_regular;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *why = ReadError::none;
    return fd;
}

namespace {

// Room for a file of `size` bytes, with a little beyond it: the buffer may
// be used again for the document as it grows.
void reserve_for_file(std::string &out, size_t size)
{
    if (out.capacity() >= size) return;
    std::string fresh;
    fresh.reserve(size + size / 64 + 64);
    zvcommon::PreferHugePages(&fresh[0], fresh.capacity());
    out.swap(fresh);
}
void reserve_for_file(BlockText &out, size_t size) { out.reserve(size); }

void discard(std::string &out) { std::string().swap(out); }
void discard(BlockText &out)
{
    size_t room = 0;
    zvcommon::FreeTextBlock(out.release(&room));
}

template <typename Text>
ReadError read_whole(int fd, Text &out)
{
    out.clear();
    struct stat st;
    if (fstat(fd, &st) != 0) return ReadError::read;
    if (!S_ISREG(st.st_mode)) return ReadError::not_regular;
    if (st.st_size > kMaxDocumentBytes) return ReadError::too_large;
    try {
        reserve_for_file(out, static_cast<size_t>(st.st_size));
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                out.clear();
                return ReadError::read;
            }
            if (n == 0) break;
            // It may grow while it is read.
            if (static_cast<long>(out.size()) + n > kMaxDocumentBytes) {
                discard(out);
                return ReadError::too_large;
            }
            out.append(buf, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc &) {
        discard(out);
        return ReadError::no_memory;
    } catch (const std::length_error &) {
        discard(out);
        return ReadError::no_memory;
    }
    return ReadError::none;
}

}  // namespace

ReadError read_regular(int fd, std::string &out) { return read_whole(fd, out); }
ReadError read_regular(int fd, BlockText &out) { return read_whole(fd, out); }

BlockText::~BlockText() { zvcommon::FreeTextBlock(data_); }

void BlockText::reserve(size_t n)
{
    if (data_ != nullptr && n <= capacity()) return;
    const size_t room = room_for_ ? room_for_(static_cast<long>(n)) : n + 1;
    if (room <= n) throw std::bad_alloc();  // no room for the text and its NUL
    char *grown = zvcommon::ReallocTextBlock(data_, data_ ? size_ + 1 : 0, room);
    if (grown == nullptr) throw std::bad_alloc();
    if (data_ == nullptr) grown[0] = '\0';
    data_ = grown;
    room_ = room;
}

void BlockText::append(const char *bytes, size_t n)
{
    // Growing by half again, but never past the longest document, which
    // the room asked for would not cover.
    if (data_ == nullptr || size_ + n > capacity())
        reserve(std::max(size_ + n, std::min(size_ + size_ / 2, static_cast<size_t>(kMaxDocumentBytes))));
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
    data_[size_] = '\0';
}

void BlockText::clear()
{
    size_ = 0;
    if (data_) data_[0] = '\0';
}

void BlockText::truncate(size_t n)
{
    if (n >= size_) return;
    size_ = n;
    data_[n] = '\0';
}

char *BlockText::release(size_t *room)
{
    char *block = data_;
    *room = room_;
    data_ = nullptr;
    size_ = room_ = 0;
    return block;
}

bool cut_at_nul(std::string &text)
{
    const size_t nul = text.find('\0');
    if (nul == std::string::npos) return false;
    text.resize(nul);
    return true;
}

bool cut_at_nul(BlockText &text)
{
    const void *nul = std::memchr(text.data(), '\0', text.size());
    if (nul == nullptr) return false;
    text.truncate(static_cast<size_t>(static_cast<const char *>(nul) - text.data()));
    return true;
}
