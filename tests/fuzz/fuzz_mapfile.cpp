// The map-file reader against a plain model of the format: the result and
// the table after reading any bytes, words at any offset, and, through the
// initialisation's file lookup, the right warning for every kind of file
// (a FIFO, a directory or a device is refused at once, never waited on),
// each printed once in a process.
#include "fuzz_layer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <set>
#include <string>

namespace {

const int kRecord = 258, kTableAt = 34;

// The format read from memory.
struct Model {
    const std::string &f;
    bool Word(long off, int *v) const
    {
        if (off < 0 || off + 2 > static_cast<long>(f.size())) return false;
        const unsigned char lo = static_cast<unsigned char>(f[static_cast<size_t>(off)]);
        const unsigned char hi = static_cast<unsigned char>(f[static_cast<size_t>(off) + 1]);
        *v = lo == 0xFF && hi == 0xFF ? -1 : lo | hi << 8;
        return true;
    }
    int Read(unsigned char *table, int kind) const
    {
        int h[6];
        for (int i = 0; i < 6; ++i)
            if (!Word(2 + 2 * i, &h[i]) || h[i] < 0) return 1;
        long r = 14L + h[0] + h[1];
        if ((h[0] + h[1]) % 2) ++r;
        r += 2L * h[2] + 2L * h[3] + h[4];
        if (r % 2) ++r;
        bool found = false;
        for (int i = 0; i < h[5]; ++i) {
            const long rec = r + static_cast<long>(kRecord) * i;
            int k;
            if (!Word(rec, &k)) break;
            if (k != kind) continue;
            if (rec + kTableAt + ARA_MAP_SIZE > static_cast<long>(f.size())) return 2;
            std::memcpy(table, f.data() + rec + kTableAt, ARA_MAP_SIZE);
            found = true;
        }
        return found ? 0 : 1;
    }
};

std::string g_root;

void RemoveRoot()
{
    const std::string d = g_root + "/aterminfo/";
    for (const char *f : {"r/reg", "f/fifo", "l/link", "z/zero"}) unlink((d + f).c_str());
    for (const char *f : {"d/dir", "r", "f", "l", "z", "d", ""}) rmdir((d + f).c_str());
    rmdir(g_root.c_str());
}

// Standard error of one call, for checking its warnings.
class ErrCapture {
public:
    ErrCapture() : fd_(memfd_create("zv-stderr", 0)), saved_(dup(2))
    {
        std::fflush(stderr);
        dup2(fd_, 2);
    }
    std::string Finish()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::string s;
        char buf[512];
        lseek(fd_, 0, SEEK_SET);
        for (ssize_t k; (k = read(fd_, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(k));
        close(fd_);
        return s;
    }

private:
    int fd_, saved_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char tmpl[] = "/tmp/zv-fuzz-mapXXXXXX";
    g_root = mkdtemp(tmpl);
    zvfuzz::CleanEnvironment(g_root.c_str());
    const std::string d = g_root + "/aterminfo/";
    mkdir(d.c_str(), 0700);
    for (const char *sub : {"r", "f", "l", "z", "d", "d/dir"}) mkdir((d + sub).c_str(), 0700);
    mkfifo((d + "f/fifo").c_str(), 0600);
    symlink((d + "r/reg").c_str(), (d + "l/link").c_str());
    symlink("/dev/zero", (d + "z/zero").c_str());
    std::atexit(RemoveRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeBool() ? ARA_MAP_OMAP : ARA_MAP_IMAP;
    const int where = in.ConsumeIntegralInRange(0, 6);
    const long wordAt = in.ConsumeIntegralInRange<long>(-2, 70000);
    const std::string name(in.ConsumeRandomLengthString(300).c_str());
    const std::string file = in.ConsumeRemainingBytesAsString();
    const Model model{file};

    // The reader on the bytes themselves.
    const int fd = memfd_create("zv-map", 0);
    ZV_FUZZ_CHECK(fd >= 0);
    ZV_FUZZ_CHECK(write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()));
    unsigned char table[ARA_MAP_SIZE], want[ARA_MAP_SIZE];
    std::memset(table, 0x5A, sizeof table);
    std::memset(want, 0x5A, sizeof want);
    const int result = AraMapReadTable(fd, table, kind);
    ZV_FUZZ_CHECK(result == model.Read(want, kind));
    ZV_FUZZ_CHECK(std::memcmp(table, want, sizeof table) == 0);
    int w = -1;
    if (wordAt >= 0) ZV_FUZZ_CHECK(AraMapReadWord(fd, wordAt) == (model.Word(wordAt, &w) ? w : -1));
    close(fd);

    // The lookup below the root: only a regular file (also through a link)
    // is read; anything else gets the open warning at once.
    ArabCntx c{};
    std::snprintf(c.root, sizeof c.root, "%s", g_root.c_str());
    const std::string d = g_root + "/aterminfo/";
    std::string path;
    const char *given = nullptr;
    bool regular = false;
    switch (where) {
    case 0:
    case 1: {
        FILE *f = std::fopen((d + "r/reg").c_str(), "wb");
        ZV_FUZZ_CHECK(f != nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        given = where == 0 ? "reg" : "link";
        path = d + (where == 0 ? "r/reg" : "l/link");
        regular = true;
        break;
    }
    case 2: given = "fifo"; path = d + "f/fifo"; break;
    case 3: given = "dir"; path = d + "d/dir"; break;
    case 4: given = "zero"; path = d + "z/zero"; break;
    default:  // any name, most of them missing, some too long
        given = name.c_str();
        path = d + name.substr(0, name.empty() ? 0 : 1) + "/" + name;
        break;
    }
    std::memset(table, 0x5A, sizeof table);
    ErrCapture err;
    const int got = AraMapReadFile(&c, given, table, kind);
    const std::string warned = err.Finish();

    const bool kbd = kind == ARA_MAP_IMAP;
    const std::string cannotOpen = kbd ? "XTALVEK-ARA Warning: AR_KBDMAPFILE bad value, unable to open file " + path + "\n"
                                       : "XTALVEK-ARA Warning: AR_FONTMAPFILE bad value, unable to open file\n";
    const std::string noRecord = kbd ? "XTALVEK-ARA Warning: AR_KBDMAPFILE doesn't include an imap definition in " + path + "\n"
                                     : "XTALVEK-ARA Warning: AR_FONTMAPFILE doesn't include an omap definition\n";
    // Each warning is printed the first time only.
    static std::set<std::string> printed;
    auto once = [](const std::string &warning) { return printed.insert(warning).second ? warning : ""; };
    if (regular) {
        ZV_FUZZ_CHECK(got == result);
        ZV_FUZZ_CHECK(std::memcmp(table, want, sizeof table) == 0);
        ZV_FUZZ_CHECK(warned == (got == 0 ? "" : once(noRecord)));
    } else if (where != 5 && where != 6) {
        ZV_FUZZ_CHECK(got == -1);
        ZV_FUZZ_CHECK(warned == once(cannotOpen));
    } else {
        // A name of ours may happen to exist; a missing one warns.
        ZV_FUZZ_CHECK(got == -1 ? warned == once(cannotOpen) : got >= 0);
        if (got > 0) ZV_FUZZ_CHECK(warned == once(noRecord));
    }
    if (got == -1) {
        for (unsigned char b : table) ZV_FUZZ_CHECK(b == 0x5A);
    }
    return 0;
}
