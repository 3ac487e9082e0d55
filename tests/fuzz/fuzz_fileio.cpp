// The editor's whole-file reader on any bytes, from part-way through a
// plain file and from what is not a plain file: it gives back exactly the
// bytes left or refuses, and the NUL cut keeps exactly the bytes before
// the first NUL.
#include "fileio.h"
#include "fuzz_util.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

namespace {

int PlainFile(const std::string &bytes, long skip)
{
    const int fd = memfd_create("zv-file", 0);
    ZV_FUZZ_CHECK(fd >= 0);
    ZV_FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ZV_FUZZ_CHECK(lseek(fd, skip, SEEK_SET) == skip);
    return fd;
}

#if ZV_READ_REGULAR
// The reader of the open file (the part after `skip`), and that a pipe
// is refused without being read.
std::string ReadBack(const std::string &bytes, long skip, int how)
{
    std::string got = "untouched";
    if (how == 1) {
        int p[2];
        ZV_FUZZ_CHECK(pipe(p) == 0);
        std::thread writer([&] {
            (void)!write(p[1], bytes.data(), bytes.size() < 4096 ? bytes.size() : 4096);
            close(p[1]);
        });
        ZV_FUZZ_CHECK(read_regular(p[0], got) == ReadError::not_regular);
        ZV_FUZZ_CHECK(got.empty());
        writer.join();
        close(p[0]);
    }
    const int fd = PlainFile(bytes, skip);
    ZV_FUZZ_CHECK(read_regular(fd, got) == ReadError::none);
    close(fd);
    return got;
}
#else
std::string ReadBack(const std::string &bytes, long skip, int how)
{
    if (how == 1) {  // a stream without a descriptor
        std::string copy = bytes + "x";
        std::FILE *f = fmemopen(&copy[0], copy.size(), "rb");
        ZV_FUZZ_CHECK(f != nullptr);
        ZV_FUZZ_CHECK(std::fseek(f, skip, SEEK_SET) == 0);
        std::string got = read_stream(f);
        std::fclose(f);
        ZV_FUZZ_CHECK(!got.empty() && got.back() == 'x');
        got.pop_back();
        return got;
    }
    std::FILE *f = fdopen(PlainFile(bytes, skip), "rb");
    ZV_FUZZ_CHECK(f != nullptr);
    std::string got = read_stream(f);
    std::fclose(f);
    return got;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int how = in.ConsumeIntegralInRange(0, 1);
    const unsigned long skipPick = in.ConsumeIntegral<unsigned long>();
    const std::string bytes = zvfuzz::TakeText(in);
    const long skip = static_cast<long>(skipPick % (bytes.size() + 1));

    const std::string got = ReadBack(bytes, skip, how);
    ZV_FUZZ_CHECK(got == bytes.substr(static_cast<size_t>(skip)));

    const size_t nul = got.find('\0');
    std::string cut = got;
    ZV_FUZZ_CHECK(cut_at_nul(cut) == (nul != std::string::npos));
    ZV_FUZZ_CHECK(cut == got.substr(0, nul));
    ZV_FUZZ_CHECK(!cut_at_nul(cut));
#if ZV_READ_REGULAR
    // The same into a block a text widget takes: the same bytes, a NUL after
    // them, cut alike.
    BlockText block([](long n) { return static_cast<size_t>(n) + 1 + static_cast<size_t>(n) % 7; });
    const int fd = PlainFile(bytes, skip);
    ZV_FUZZ_CHECK(read_regular(fd, block) == ReadError::none);
    close(fd);
    ZV_FUZZ_CHECK(std::string(block.data(), block.size()) == got);
    ZV_FUZZ_CHECK(block.data()[block.size()] == '\0');
    ZV_FUZZ_CHECK(cut_at_nul(block) == (nul != std::string::npos));
    ZV_FUZZ_CHECK(std::string(block.data(), block.size()) == got.substr(0, nul));
#endif
    return 0;
}
