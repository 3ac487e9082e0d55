// Compiled map files: a compiled terminal-description file with one more
// header word (the record count) and keyboard-map / font-map records
// appended after its body.  Only read, never written.
#include "ara.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

const long kHeaderSize = 14;
const long kRecordSize = 258;
const long kTableOffset = 34;  // within a record

// One little-endian word at `offset`.  False when it cannot be read whole:
// bytes past the end of the file are never used.
bool ReadWord(int fd, long offset, int *value)
{
    unsigned char b[2];
    if (lseek(fd, offset, SEEK_SET) != offset) return false;
    if (read(fd, b, 2) != 2) return false;
    *value = (b[0] == 0xFF && b[1] == 0xFF) ? -1 : (b[0] | (b[1] << 8));
    return true;
}

// Reads exactly n bytes at offset; a short read leaves the caller's data
// untouched apart from `buf`.
long ReadAt(int fd, long offset, unsigned char *buf, long n)
{
    if (lseek(fd, offset, SEEK_SET) != offset) return 0;
    long got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, static_cast<size_t>(n - got));
        if (r <= 0) break;
        got += r;
    }
    return got;
}

// Opens a map file for reading.  Only a regular file counts: the open
// never waits (a FIFO without a writer would hold up start-up for good),
// and anything else, a device or a directory, is refused like a missing
// file.
int OpenRegular(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Prints a map file's warning the first time it comes up: the context is
// initialised more than once in a process (the text widget's slot), and
// each reads the files again.
void WarnOnce(const std::string &warning)
{
    static std::set<std::string> printed;
    if (printed.insert(warning).second) std::fputs(warning.c_str(), stderr);
}

}  // namespace

int AraMapReadWord(int fd, long offset)
{
    int v;
    return ReadWord(fd, offset, &v) ? v : -1;
}

int AraMapReadTable(int fd, unsigned char *table, int kind)
{
    // names, booleans, numbers, string offsets, string table, records
    int n, b, m, s, t, k;
    if (!ReadWord(fd, 2, &n) || !ReadWord(fd, 4, &b) || !ReadWord(fd, 6, &m) ||
        !ReadWord(fd, 8, &s) || !ReadWord(fd, 10, &t) || !ReadWord(fd, 12, &k))
        return 1;
    if (n < 0 || b < 0 || m < 0 || s < 0 || t < 0 || k < 0) return 1;

    long r = kHeaderSize + n + b;
    if ((n + b) % 2) ++r;  // the numbers start on an even offset
    r += 2L * m + 2L * s + t;
    if (r % 2) ++r;  // so do the records

    int found = 0;
    for (int i = 0; i < k; ++i) {
        long rec = r + kRecordSize * i;
        int recKind;
        if (!ReadWord(fd, rec, &recKind)) break;
        if (recKind != kind) continue;
        // A record cut short by the end of the file must not spoil the
        // table: read it aside, copy it only when whole.
        unsigned char scratch[ARA_MAP_SIZE];
        if (ReadAt(fd, rec + kTableOffset, scratch, ARA_MAP_SIZE) != ARA_MAP_SIZE) return 2;
        std::memcpy(table, scratch, ARA_MAP_SIZE);
        found = 1;
    }
    return found ? 0 : 1;
}

int AraMapReadFile(const ArabCntx *c, const char *name, unsigned char *table, int kind)
{
    std::string path = std::string(c->root) + "/aterminfo/" +
                       (name[0] ? std::string(1, name[0]) : std::string()) + "/" + name;
    bool isKbd = kind == ARA_MAP_IMAP;

    // An empty root or name, or a path that would not fit the layer's
    // 255 characters, names nothing.
    int fd = -1;
    if (c->root[0] && name[0] && path.size() <= ARA_ROOT_MAX) fd = OpenRegular(path.c_str());
    if (fd < 0) {
        WarnOnce(isKbd ? "XTALVEK-ARA Warning: AR_KBDMAPFILE bad value, unable to open file " + path + "\n"
                       : "XTALVEK-ARA Warning: AR_FONTMAPFILE bad value, unable to open file\n");
        return -1;
    }
    int result = AraMapReadTable(fd, table, kind);
    close(fd);
    if (result != 0)
        WarnOnce(isKbd ? "XTALVEK-ARA Warning: AR_KBDMAPFILE doesn't include an imap definition in " + path + "\n"
                       : "XTALVEK-ARA Warning: AR_FONTMAPFILE doesn't include an omap definition\n");
    return result;
}
