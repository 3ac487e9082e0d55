// Reading and writing the document's file.
#include "fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Characters that may not appear anywhere in a name saved under.
constexpr char kIllegalPunctuation[] = "!#$%^&*(){}[]?'\";@";
constexpr char kUntitled[] = "untitled";

// fsync on a device or pipe written in place may not be supported: that is
// no failure of the write.
bool sync_failed(int fd)
{
    if (fsync(fd) == 0) return false;
    return errno != EINVAL && errno != EROFS && errno != ENOTSUP;
}

// The bytes, then the final newline; every step checked down to the disk.
WriteError write_stream(std::FILE *f, const std::string &text)
{
    if (!text.empty()) {
        if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) return WriteError::flush;
        if (text.back() != '\n' && std::fputc('\n', f) == EOF) return WriteError::flush;
    }
    if (std::fflush(f) != 0 || sync_failed(fileno(f))) return WriteError::flush;
    return WriteError::none;
}

WriteError write_in_place(const std::string &path, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return WriteError::open;
    WriteError e = write_stream(f, text);
    if (std::fclose(f) != 0 && e == WriteError::none) e = WriteError::close;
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
    case WriteError::none: break;
    }
    return "";
}

WriteError write_document(const char *path, const std::string &text)
{
    std::string target = path;
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link stays a link: the file it names gets the new bytes.  A
        // dangling one is written through, which creates its file.
        char *real = realpath(path, nullptr);
        if (!real) return write_in_place(target, text);
        target = real;
        std::free(real);
    }
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1 || st.st_uid != geteuid()))
        return write_in_place(target, text);

    const std::string dir = directory_of(target);
    std::string temp = dir + "/.zarvex-XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return write_in_place(target, text);
    std::FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return write_in_place(target, text);
    }
    WriteError e = write_stream(f, text);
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
    sync_directory(dir);
    return WriteError::none;
}

std::string read_stream(std::FILE *f)
{
    std::string s;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        s.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

bool cut_at_nul(std::string &text)
{
    const size_t nul = text.find('\0');
    if (nul == std::string::npos) return false;
    text.resize(nul);
    return true;
}
