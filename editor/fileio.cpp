// Reading and writing the document's file.
#include "fileio.h"

#include "../widgets/common/huge_pages.h"
#include "../widgets/common/text_blocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Characters that may not appear anywhere in a name saved under.
constexpr char kIllegalPunctuation[] = "!#$%^&*(){}[]?'\";@";
constexpr char kUntitled[] = "untitled";

// fsync on a device or pipe written in place may not be supported: that is
// no failure of the write.
bool sync_failed(int fd, const WriteOptions &o)
{
    if (!o.sync || fsync(fd) == 0) return false;
    return errno != EINVAL && errno != EROFS && errno != ENOTSUP;
}

// The text lacks the final newline the file is to end with.
bool needs_newline(const std::string &text, const WriteOptions &o)
{
    return o.final_newline && !text.empty() && text.back() != '\n';
}

// The bytes, then the final newline; every step checked down to the disk.
WriteError write_stream(std::FILE *f, const std::string &text, const WriteOptions &o)
{
    if (!text.empty()) {
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) return WriteError::flush;
        if (needs_newline(text, o) && std::fputc('\n', f) == EOF) return WriteError::flush;
    }
    if (std::fflush(f) != 0 || sync_failed(fileno(f), o)) return WriteError::flush;
    return WriteError::none;
}

// The bytes the file will hold: the text and, when it lacks one, the final
// newline.
size_t document_size(const std::string &text, const WriteOptions &o)
{
    return text.size() + (needs_newline(text, o) ? 1 : 0);
}

bool write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Over the file's own inode, for links and other owners.  The new size is
// reserved first, so a full disk leaves the old bytes; only a failure after
// that can leave a mixture, which the caller then reports.
WriteError write_in_place(const std::string &path, const std::string &text, const WriteOptions &o)
{
    // Never blocks on a pipe with no reader; a new file is made here only
    // when no temporary file could be (its directory takes no new names
    // from us, so this one fails too unless it exists already).
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (o.follow_links ? 0 : O_NOFOLLOW);
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return errno == ENXIO ? WriteError::not_regular : WriteError::open;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return WriteError::not_regular;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const size_t size = document_size(text, o);
    if (size > 0 && posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) {
        close(fd);
        return WriteError::no_room;
    }
    WriteError e = WriteError::none;
    if (!write_all(fd, text.data(), text.size()) || (size > text.size() && !write_all(fd, "\n", 1)) ||
        ftruncate(fd, static_cast<off_t>(size)) != 0 || sync_failed(fd, o))
        e = WriteError::damaged;
    if (close(fd) != 0 && e == WriteError::none) e = WriteError::damaged;
    return e;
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
    case WriteError::not_regular: return "Warning: not a regular file, text not saved.\n";
    case WriteError::no_room: return "Warning: no room for the new text, nothing saved.\n";
    case WriteError::damaged: return "Warning: the write stopped midway, the file is damaged.\n";
    case WriteError::none: break;
    }
    return "";
}

namespace {

WriteError write_document_to(const char *path, const std::string &text, const WriteOptions &o)
{
    std::string target = path;
    struct stat st;
    const bool link = lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
    if (link && o.follow_links) {
        // A link stays a link: the file it names gets the new bytes.  A
        // dangling one is written through, which creates its file.
        char *real = realpath(path, nullptr);
        if (!real) return write_in_place(target, text, o);
        target = real;
        std::free(real);
    }
    // Not followed, a link is replaced like a missing file: the new file
    // takes its name, and whatever it named is left alone.
    const bool exists = !(link && !o.follow_links) && stat(target.c_str(), &st) == 0;
    // A pipe, a device or a directory is no document.
    if (exists && !S_ISREG(st.st_mode)) return WriteError::not_regular;
    if (exists && (st.st_nlink > 1 || st.st_uid != geteuid())) return write_in_place(target, text, o);

    const std::string dir = directory_of(target);
    std::string temp = dir + "/.zarvex-XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return write_in_place(target, text, o);
    std::FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return write_in_place(target, text, o);
    }
    WriteError e = write_stream(f, text, o);
    if (e == WriteError::none) {
        if (exists) {
            // The old file's group where we may (not keeping it fails no
            // save), then its mode, which a change of group may clear.
            if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) errno = 0;
            if (fchmod(fd, st.st_mode & 07777) != 0) e = WriteError::flush;
        } else if (fchmod(fd, new_file_mode()) != 0) {
            e = WriteError::flush;
        }
    }
    if (std::fclose(f) != 0 && e == WriteError::none) e = WriteError::close;
    if (e == WriteError::none && std::rename(temp.c_str(), target.c_str()) != 0) e = WriteError::close;
    if (e != WriteError::none) {
        unlink(temp.c_str());
        return e;
    }
    if (o.sync) sync_directory(dir);
    return WriteError::none;
}

// A new private file in `dir` holding the text; its path or "".
std::string rescue_into(const std::string &dir, const std::string &text)
{
    if (dir.empty()) return "";
    std::string path = dir + "/zarvex-rescue-XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0) return "";
    std::FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(path.c_str());
        return "";
    }
    const bool ok = write_stream(f, text, WriteOptions{}) == WriteError::none;
    if (std::fclose(f) != 0 || !ok) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

}  // namespace

WriteError write_document(const char *path, const std::string &text, std::string *rescue, const WriteOptions &options)
{
    const WriteError e = write_document_to(path, text, options);
    if (e == WriteError::damaged) {
        const std::string copy = save_rescue_copy(text);
        if (rescue) *rescue = copy;
    }
    return e;
}

std::string save_rescue_copy(const std::string &text)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string copy = rescue_into(tmp && *tmp ? tmp : "/tmp", text);
    if (copy.empty()) {
        const char *home = std::getenv("HOME");
        copy = rescue_into(home ? home : "", text);
    }
    return copy;
}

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
