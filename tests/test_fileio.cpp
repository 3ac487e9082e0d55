// The document's file: the legal-name rule, saving through a temporary file
// (links, modes, owners, failures that must leave the old bytes) and
// reading a whole file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "ara_notation.h"
#include "fileio.h"
#include "../widgets/common/text_blocks.h"

namespace {

using ara_test::Ar;

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Root without the rights that let it ignore file modes, for as long as an
// instance lives: the effective set loses them, the permitted set keeps
// them so that they come back.  Ok() is false where that cannot be done.
class ModesBind {
public:
    ModesBind()
    {
        if (geteuid() != 0) {
            ok_ = true;
            return;
        }
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            less[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        ok_ = dropped_ = syscall(SYS_capset, &header_, less) == 0;
    }
    ~ModesBind()
    {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
    }
    ModesBind(const ModesBind &) = delete;
    ModesBind &operator=(const ModesBind &) = delete;
    bool Ok() const { return ok_; }

private:
    __user_cap_header_struct header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool ok_ = false, dropped_ = false;
};

// A fresh directory per test, removed with what is left in it.
class FileIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/zvfileio-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        old_mask_ = umask(022);
    }
    void TearDown() override
    {
        umask(old_mask_);
        chmod(dir_.c_str(), 0755);
        const std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir_;
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    // The names in the directory, so that a left-over temporary file shows.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> v;
        if (DIR *d = opendir(dir_.c_str())) {
            while (dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") v.push_back(e->d_name);
            closedir(d);
        }
        std::sort(v.begin(), v.end());
        return v;
    }
    static mode_t Mode(const std::string &path)
    {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st.st_mode;
    }

    std::string dir_;
    mode_t old_mask_ = 022;
};

// Writes beyond `bytes` fail with EFBIG for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

}  // namespace

TEST(LegalName, Table)
{
    struct Case {
        std::string name;
        int legal;
    };
    const Case cases[] = {
        {"notes.txt", 1},
        {"/tmp/dir-1/a_b+c=d,e.f~", 1},
        {"/home/x/" + Ar("ABC") + ".txt", 1},   // Arabic bytes are legal
        {"\x80\xFF", 1},
        {"untitled", 0},
        {"/tmp/myuntitled", 0},
        {"untitled.txt", 1},                     // only the ending counts
        {"Untitled", 1},                         // and only in lower case
        {"titled", 1},
        {"a b", 0},
        {"a\tb", 0},
        {"a\nb", 0},
        {"a\x01" "b", 0},
        {"a\x1F" "b", 0},
        {"a\x7F" "b", 1},
        {"/dir with blank/file", 0},             // the whole path is tested
        {"", 1},
    };
    for (const Case &c : cases) EXPECT_EQ(is_legal_file_name(c.name.c_str()), c.legal) << ara_test::Hex(c.name);
    for (char c : std::string("!#$%^&*(){}[]?'\";@")) {
        const std::string name = std::string("a") + c + "b";
        EXPECT_EQ(is_legal_file_name(name.c_str()), 0) << name;
    }
}

TEST(WriteErrors, Messages)
{
    EXPECT_STREQ(write_error_message(WriteError::open), "Warning: unable to open file, text not saved.\n");
    EXPECT_STREQ(write_error_message(WriteError::flush), "Warning: unable to flush file.\n");
    EXPECT_STREQ(write_error_message(WriteError::close), "Warning: unable to close file.\n");
    EXPECT_STREQ(write_error_message(WriteError::rename),
                 "Warning: unable to rename the new file over the old one, text not saved.\n");
    EXPECT_STREQ(write_error_message(WriteError::none), "");
}

TEST_F(FileIo, NewFilesGetTheFinalNewlineAndTheUmaskMode)
{
    struct Case {
        std::string text, file;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc\n"},
        {"abc\n", "abc\n"},
        {"abc\n\n", "abc\n\n"},
        {Ar("ABC 12"), Ar("ABC 12") + "\n"},
    };
    int i = 0;
    for (const Case &c : cases) {
        const std::string path = Path("new" + std::to_string(i++));
        ASSERT_EQ(write_document(path.c_str(), c.text), WriteError::none);
        EXPECT_EQ(Slurp(path), c.file) << ara_test::Hex(c.text);
        EXPECT_EQ(Mode(path) & 07777, 0644u);
    }
    EXPECT_EQ(Names().size(), 5u);  // no temporary file left
}

TEST_F(FileIo, ReplacesAPlainFileKeepingItsMode)
{
    const std::string path = Path("doc");
    Spit(path, "old bytes\n");
    chmod(path.c_str(), 0640);
    struct stat before {};
    stat(path.c_str(), &before);
    ASSERT_EQ(write_document(path.c_str(), "new"), WriteError::none);
    EXPECT_EQ(Slurp(path), "new\n");
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took its place
    EXPECT_EQ(Names(), std::vector<std::string>{"doc"});
}

TEST_F(FileIo, ASymlinkStaysALinkAndItsFileGetsTheBytes)
{
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    Spit(Path("real/doc"), "old\n");
    chmod(Path("real/doc").c_str(), 0600);
    ASSERT_EQ(symlink("real/doc", Path("link").c_str()), 0);
    ASSERT_EQ(write_document(Path("link").c_str(), "new"), WriteError::none);
    EXPECT_TRUE(S_ISLNK(Mode(Path("link"))));
    EXPECT_EQ(Slurp(Path("real/doc")), "new\n");
    EXPECT_EQ(Mode(Path("real/doc")) & 07777, 0600u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"link", "real"}));

    // A dangling link creates the file it names.
    ASSERT_EQ(symlink("real/other", Path("dangling").c_str()), 0);
    ASSERT_EQ(write_document(Path("dangling").c_str(), "x"), WriteError::none);
    EXPECT_TRUE(S_ISLNK(Mode(Path("dangling"))));
    EXPECT_EQ(Slurp(Path("real/other")), "x\n");
}

// A name that comes from outside: a link there is replaced, never written
// through, and the bytes are written as given when asked.
TEST_F(FileIo, NotFollowingLinksReplacesTheLinkItself)
{
    const WriteOptions own{false, false, false};
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    Spit(Path("real/victim"), "victim\n");
    ASSERT_EQ(symlink("real/victim", Path("link").c_str()), 0);
    ASSERT_EQ(write_document(Path("link").c_str(), "new", nullptr, own), WriteError::none);
    EXPECT_TRUE(S_ISREG(Mode(Path("link"))));
    EXPECT_EQ(Slurp(Path("link")), "new");
    EXPECT_EQ(Slurp(Path("real/victim")), "victim\n");

    // A dangling link creates nothing where it points.
    ASSERT_EQ(symlink("real/none", Path("dangling").c_str()), 0);
    ASSERT_EQ(write_document(Path("dangling").c_str(), "x", nullptr, own), WriteError::none);
    EXPECT_TRUE(S_ISREG(Mode(Path("dangling"))));
    EXPECT_EQ(Names(), (std::vector<std::string>{"dangling", "link", "real"}));
    EXPECT_EQ(Slurp(Path("dangling")), "x");

    // Written in place (no temporary file can be made beside it): a link
    // is refused, not followed.
    ModesBind binding;
    if (!binding.Ok()) GTEST_SKIP() << "file modes cannot bind here";
    ASSERT_EQ(symlink("victim", Path("real/link").c_str()), 0);
    ASSERT_EQ(chmod(Path("real").c_str(), 0555), 0);
    EXPECT_NE(write_document(Path("real/link").c_str(), "new", nullptr, own), WriteError::none);
    chmod(Path("real").c_str(), 0755);
    EXPECT_EQ(Slurp(Path("real/victim")), "victim\n");
    EXPECT_TRUE(S_ISLNK(Mode(Path("real/link"))));
}

TEST_F(FileIo, AHardLinkedFileKeepsItsLink)
{
    Spit(Path("a"), "old\n");
    ASSERT_EQ(link(Path("a").c_str(), Path("b").c_str()), 0);
    ASSERT_EQ(write_document(Path("a").c_str(), "new"), WriteError::none);
    EXPECT_EQ(Slurp(Path("b")), "new\n");
    struct stat st {};
    stat(Path("a").c_str(), &st);
    EXPECT_EQ(st.st_nlink, 2u);
}

TEST_F(FileIo, AFileOfAnotherOwnerIsWrittenInPlace)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    const std::string path = Path("theirs");
    Spit(path, "old\n");
    ASSERT_EQ(chown(path.c_str(), 12345, 12345), 0);
    struct stat before {};
    stat(path.c_str(), &before);
    ASSERT_EQ(write_document(path.c_str(), "new"), WriteError::none);
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_EQ(Slurp(path), "new\n");
    EXPECT_EQ(after.st_uid, 12345u);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(FileIo, AFailedWriteLeavesTheOldFileByteForByte)
{
    const std::string path = Path("doc");
    const std::string old = "the old document\n" + Ar("ABC") + "\n";
    Spit(path, old);
    chmod(path.c_str(), 0604);
    const std::string big(256 * 1024, 'x');
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(write_document(path.c_str(), big), WriteError::flush);
    }
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(Mode(path) & 07777, 0604u);
    EXPECT_EQ(Names(), std::vector<std::string>{"doc"});  // the temporary file is gone

    // And a save of the same text succeeds once there is room.
    EXPECT_EQ(write_document(path.c_str(), big), WriteError::none);
    EXPECT_EQ(Slurp(path), big + "\n");
}

// A text made up as it is read (a byte's value from its position), that
// notes the largest piece asked for and, once `fail_at` bytes have been
// asked for, fails as a text that cannot be had does.
class MadeUpText : public TextPieces {
public:
    explicit MadeUpText(size_t size, size_t fail_at = SIZE_MAX) : size_(size), fail_at_(fail_at) {}
    size_t size() const override { return size_; }
    void read(size_t from, size_t n, char *out) const override
    {
        largest_ = std::max(largest_, n);
        asked_ += n;
        if (asked_ > fail_at_) throw std::bad_alloc();
        for (size_t i = 0; i < n; ++i) out[i] = Byte(from + i);
    }
    static char Byte(size_t at) { return at % 61 == 60 ? '\n' : static_cast<char>('a' + at % 26); }
    std::string Whole() const
    {
        std::string s(size_, '\0');
        for (size_t i = 0; i < size_; ++i) s[i] = Byte(i);
        return s;
    }
    size_t largest() const { return largest_; }

private:
    size_t size_, fail_at_;
    mutable size_t largest_ = 0, asked_ = 0;
};

// The writer takes its text a piece at a time, never more than its buffer
// (a quarter of a megabyte), whatever the text's size; the file holds the
// text and the final newline rule applies to its last byte.
TEST_F(FileIo, ATextGivenInPiecesIsWrittenWhole)
{
    const size_t kBuffer = size_t(1) << 18;
    for (size_t size : {size_t(0), size_t(1), size_t(60), size_t(61), kBuffer - 1, kBuffer, kBuffer + 1,
                        size_t(3) * kBuffer + 7 * 61}) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (in_place ? " in place" : ""));
            const std::string path = Path("doc");
            Spit(path, "old\n");
            // A second link: written in place.
            if (in_place) {
                ASSERT_EQ(link(path.c_str(), Path("link").c_str()), 0);
            }
            const MadeUpText text(size);
            ASSERT_EQ(write_document(path.c_str(), text), WriteError::none);
            const std::string want = text.Whole();
            const bool newline = !want.empty() && want.back() != '\n';
            EXPECT_TRUE(Slurp(path) == want + (newline ? "\n" : "")) << "the file differs";
            EXPECT_LE(text.largest(), kBuffer);
            unlink(Path("link").c_str());
        }
    }
    // The rescue copy too.
    setenv("TMPDIR", dir_.c_str(), 1);
    const MadeUpText text(size_t(2) * kBuffer + 5);
    const std::string copy = save_rescue_copy(text);
    unsetenv("TMPDIR");
    ASSERT_FALSE(copy.empty());
    EXPECT_TRUE(Slurp(copy) == text.Whole() + "\n");
    EXPECT_LE(text.largest(), kBuffer);
}

// A text that cannot be had (the widget holding it fails a read for want
// of memory) is no save: the old file stays byte for byte, nothing is left
// beside it, and no rescue copy is made of a text that cannot be read.
TEST_F(FileIo, ATextThatCannotBeReadLeavesTheOldFile)
{
    const std::string path = Path("doc");
    const std::string old = "the old document\n";
    setenv("TMPDIR", dir_.c_str(), 1);
    for (size_t fail_at : {size_t(0), size_t(1) << 18, size_t(3) << 18}) {
        SCOPED_TRACE(fail_at);
        Spit(path, old);
        std::string rescue = "unset";
        errno = 0;
        EXPECT_EQ(write_document(path.c_str(), MadeUpText(size_t(4) << 18, fail_at), &rescue), WriteError::no_memory);
        EXPECT_EQ(errno, ENOMEM);
        EXPECT_TRUE(Slurp(path) == old);
        EXPECT_EQ(rescue, "unset");
        EXPECT_EQ(Names(), std::vector<std::string>{"doc"});
        EXPECT_EQ(save_rescue_copy(MadeUpText(size_t(4) << 18, fail_at)), "");
        EXPECT_EQ(Names(), std::vector<std::string>{"doc"});
    }
    unsetenv("TMPDIR");
    EXPECT_STREQ(write_error_message(WriteError::no_memory), "Warning: not enough memory, text not saved.\n");
}

// A failed write leaves the system's reason in errno, for the message.
TEST_F(FileIo, AFailedWriteSaysWhy)
{
    errno = 0;
    EXPECT_EQ(write_document(Path("missing/doc").c_str(), "x"), WriteError::open);
    EXPECT_EQ(errno, ENOENT);
    Spit(Path("doc"), "old\n");
    {
        FileSizeLimit limit(4096);
        errno = 0;
        EXPECT_EQ(write_document(Path("doc").c_str(), std::string(8192, 'x')), WriteError::flush);
        EXPECT_EQ(errno, EFBIG);
        // In place, the room is reserved first.
        ASSERT_EQ(link(Path("doc").c_str(), Path("link").c_str()), 0);
        errno = 0;
        EXPECT_EQ(write_document(Path("doc").c_str(), std::string(8192, 'x')), WriteError::no_room);
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(Slurp(Path("doc")), "old\n");
}

TEST_F(FileIo, TargetsThatCannotBeWritten)
{
    // No such directory: no temporary file, no file.
    EXPECT_EQ(write_document(Path("missing/doc").c_str(), "x"), WriteError::open);
    // A directory is no document.
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    EXPECT_EQ(write_document(Path("sub").c_str(), "x"), WriteError::not_regular);
    EXPECT_TRUE(S_ISDIR(Mode(Path("sub"))));
    // Devices and pipes are no documents: refused before anything is
    // written, and a pipe with no reader does not block the save.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", Path("null").c_str()), 0);
    for (const std::string &p : {std::string("/dev/full"), std::string("/dev/null"), Path("fifo"), Path("null")})
        EXPECT_EQ(write_document(p.c_str(), "x"), WriteError::not_regular) << p;
    EXPECT_TRUE(S_ISFIFO(Mode(Path("fifo"))));
}

TEST_F(FileIo, InPlaceWithoutRoomLeavesTheOldBytes)
{
    // A hard-linked file is written in place; the new text does not fit
    // under the limit, so nothing at all is written.
    const std::string path = Path("doc");
    const std::string old(3000, 'o');
    Spit(path, old);
    ASSERT_EQ(link(path.c_str(), Path("link").c_str()), 0);
    std::string rescue = "unset";
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(write_document(path.c_str(), std::string(6000, 'n'), &rescue), WriteError::no_room);
    }
    EXPECT_TRUE(Slurp(path) == old);
    EXPECT_EQ(rescue, "unset");
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc", "link"}));
}

// Writes at or past `bytes` fail once; the failure lifts the limit, so
// what the writer does next (its rescue copy) has room again.
class FileSizeLimitOnce {
public:
    explicit FileSizeLimitOnce(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        saved_ = old_;
        struct sigaction sa {};
        sa.sa_handler = Lift;
        sigaction(SIGXFSZ, &sa, &old_action_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimitOnce()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &old_action_, nullptr);
    }

private:
    static void Lift(int) { setrlimit(RLIMIT_FSIZE, &saved_); }
    static rlimit saved_;
    rlimit old_{};
    struct sigaction old_action_ {};
};
rlimit FileSizeLimitOnce::saved_{};

TEST_F(FileIo, AWriteInPlaceThatStopsMidwaySavesACopy)
{
    // The old file is larger than the new text, so its room is there; the
    // writes stop at the limit all the same.
    const std::string path = Path("doc");
    Spit(path, std::string(8192, 'o'));
    ASSERT_EQ(link(path.c_str(), Path("link").c_str()), 0);
    const std::string text = std::string(3000, 'a') + std::string(3000, 'b');
    setenv("TMPDIR", dir_.c_str(), 1);
    std::string rescue;
    {
        FileSizeLimitOnce limit(4096);
        EXPECT_EQ(write_document(path.c_str(), text, &rescue), WriteError::damaged);
    }
    unsetenv("TMPDIR");
    ASSERT_EQ(rescue.compare(0, dir_.size() + 15, dir_ + "/zarvex-rescue-"), 0) << rescue;
    EXPECT_TRUE(Slurp(rescue) == text + "\n");
    EXPECT_EQ(Mode(rescue) & 077, 0u);  // a private copy
    EXPECT_STREQ(write_error_message(WriteError::damaged), "Warning: the write stopped midway, the file is damaged.\n");
}

TEST_F(FileIo, ReadOnlyDirectory)
{
    Spit(Path("doc"), "old\n");
    chmod(dir_.c_str(), 0555);
    {
        // Root writes into read-only directories: here it must not.
        ModesBind modes;
        ASSERT_TRUE(modes.Ok()) << "cannot drop root's file rights";
        // A new file cannot be made; an existing writable one is written in place.
        EXPECT_EQ(write_document(Path("new").c_str(), "x"), WriteError::open);
        EXPECT_EQ(write_document(Path("doc").c_str(), "new"), WriteError::none);
    }
    EXPECT_EQ(Slurp(Path("doc")), "new\n");
    chmod(dir_.c_str(), 0755);
    EXPECT_EQ(Names(), std::vector<std::string>{"doc"});
}

TEST_F(FileIo, ReadsAWholeFileOfAnySize)
{
    // 20 MB of every byte value but NUL: more than any first guess.
    std::string big;
    big.reserve(20u << 20);
    for (size_t i = 0; big.size() < (20u << 20); ++i) big += static_cast<char>(1 + i % 255);
    Spit(Path("big"), big);
    ReadError why = ReadError::read;
    const int fd = open_regular(Path("big").c_str(), O_RDONLY, &why);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(why, ReadError::none);
    std::string got;
    EXPECT_EQ(read_regular(fd, got), ReadError::none);
    close(fd);
    EXPECT_TRUE(got == big) << got.size();
    EXPECT_FALSE(cut_at_nul(got));
    EXPECT_EQ(got.size(), big.size());

    // Into a block a text widget takes as it is: NUL-terminated, with the
    // room asked for the file's size.
    static size_t asked = 0;
    BlockText block([](long n) {
        asked = static_cast<size_t>(n);
        return static_cast<size_t>(n) + 4096;
    });
    const int again = open(Path("big").c_str(), O_RDONLY);
    ASSERT_GE(again, 0);
    EXPECT_EQ(read_regular(again, block), ReadError::none);
    close(again);
    EXPECT_EQ(asked, big.size());
    ASSERT_EQ(block.size(), big.size());
    EXPECT_EQ(std::memcmp(block.data(), big.data(), big.size()), 0);
    EXPECT_EQ(block.data()[big.size()], '\0');
    EXPECT_FALSE(cut_at_nul(block));
    size_t room = 0;
    char *taken = block.release(&room);
    EXPECT_EQ(room, big.size() + 4096);
    EXPECT_EQ(block.size(), 0u);
    EXPECT_STREQ(block.data(), "");
    zvcommon::FreeTextBlock(taken);
}

TEST_F(FileIo, ABlockGivenTooLittleRoomIsReportedNotOverrun)
{
    // A room function that answers less than the text and its NUL (as one
    // that cannot count that high would): the read reports no memory.
    Spit(Path("plain"), std::string(1000, 'p'));
    const int fd = open(Path("plain").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    BlockText block([](long) { return size_t(16); });
    EXPECT_EQ(read_regular(fd, block), ReadError::no_memory);
    EXPECT_EQ(block.size(), 0u);
    close(fd);
}

TEST_F(FileIo, ABlockGrowsWithAFileThatGrowsWhileRead)
{
    // The size known at the start is only a first guess: appended bytes
    // past it are read too, the block growing by half again.
    BlockText block;
    block.reserve(4);
    for (int i = 0; i < 100; ++i) block.append("0123456789", 10);
    EXPECT_EQ(block.size(), 1000u);
    EXPECT_GE(block.capacity(), 1000u);
    EXPECT_EQ(block.data()[1000], '\0');
    EXPECT_EQ(std::string(block.data(), 10), "0123456789");
    block.clear();
    EXPECT_STREQ(block.data(), "");
}

TEST_F(FileIo, OnlyPlainFilesAreRead)
{
    // None of these may block, be read without end or be taken for an
    // empty document.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
    Spit(Path("plain"), "abc\n");
    ASSERT_EQ(symlink(Path("plain").c_str(), Path("tolink").c_str()), 0);
    const struct {
        std::string path;
        int flags;
        ReadError why;
    } cases[] = {
        {Path("fifo"), O_RDWR, ReadError::not_regular},   {Path("fifo"), O_RDONLY, ReadError::not_regular},
        {Path("zero"), O_RDONLY, ReadError::not_regular}, {"/dev/zero", O_RDWR, ReadError::not_regular},
        {Path("dir"), O_RDONLY, ReadError::not_regular},  {Path("missing"), O_RDONLY, ReadError::missing},
        {Path("tolink"), O_RDWR, ReadError::none},
    };
    for (const auto &c : cases) {
        ReadError why = ReadError::read;
        const int fd = open_regular(c.path.c_str(), c.flags, &why);
        EXPECT_EQ(why, c.why) << c.path;
        EXPECT_EQ(fd >= 0, c.why == ReadError::none) << c.path;
        if (fd >= 0) {
            std::string got;
            EXPECT_EQ(read_regular(fd, got), ReadError::none);
            EXPECT_EQ(got, "abc\n");
            ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
            BlockText block;
            EXPECT_EQ(read_regular(fd, block), ReadError::none);
            EXPECT_STREQ(block.data(), "abc\n");
            close(fd);
        }
    }
    // An open descriptor of something else is not read either.
    const int fd = open("/dev/zero", O_RDONLY);
    std::string got = "x";
    EXPECT_EQ(read_regular(fd, got), ReadError::not_regular);
    EXPECT_EQ(got, "");
    BlockText block;
    block.append("x", 1);
    EXPECT_EQ(read_regular(fd, block), ReadError::not_regular);
    EXPECT_STREQ(block.data(), "");
    close(fd);
}

TEST_F(FileIo, AFileTooLargeForAnyTextIsRefusedUnread)
{
    // Sparse: no disk is used, and nothing is read or allocated.
    const int fd = open(Path("huge").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kMaxDocumentBytes + 1), 0);
    std::string got;
    EXPECT_EQ(read_regular(fd, got), ReadError::too_large);
    EXPECT_EQ(got.capacity() < 4096, true);
    BlockText block;
    EXPECT_EQ(read_regular(fd, block), ReadError::too_large);
    EXPECT_EQ(block.capacity(), 0u);
    close(fd);
}

TEST_F(FileIo, AFileThatDoesNotFitInMemoryIsReportedNotThrown)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ends the process instead of failing";
#else
    const int fd = open(Path("big").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 1L << 30), 0);
    // A child with little address space: the reservation fails there.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit lim{512L << 20, 512L << 20};
        setrlimit(RLIMIT_AS, &lim);
        std::string got;
        const ReadError e = read_regular(fd, got);
        BlockText block;
        const ReadError b = read_regular(fd, block);
        _exit(e == ReadError::no_memory && got.empty() && b == ReadError::no_memory && block.size() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the child died: " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(fd);
#endif
}

TEST(NulBytes, TextIsCutAtTheFirst)
{
    struct Case {
        std::string in, out;
        bool cut;
    };
    const Case cases[] = {
        {"abc", "abc", false},
        {"", "", false},
        {std::string("ab\0cd\0e", 7), "ab", true},
        {std::string("\0abc", 4), "", true},
        {std::string("abc\0", 4), "abc", true},
    };
    for (const Case &c : cases) {
        std::string s = c.in;
        EXPECT_EQ(cut_at_nul(s), c.cut) << ara_test::Hex(c.in);
        EXPECT_EQ(s, c.out);
        BlockText block;
        block.append(c.in.data(), c.in.size());
        EXPECT_EQ(cut_at_nul(block), c.cut) << ara_test::Hex(c.in);
        EXPECT_EQ(std::string(block.data(), block.size()), c.out);
    }
}

// A new file written whole that cannot be renamed over its name (too long
// for the directory) is a rename's failure, with the system's reason;
// nothing is left beside it.
TEST_F(FileIo, AFailedRenameIsReportedAsARename)
{
    errno = 0;
    EXPECT_EQ(write_document(Path(std::string(300, 'n')).c_str(), "text"), WriteError::rename);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_TRUE(Names().empty());
}

// The rescue copy goes to the first directory that takes it: $TMPDIR,
// /tmp, the home directory.
TEST_F(FileIo, TheRescueCopyFallsBackToTmpThenHome)
{
    const char *home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    ASSERT_EQ(mkdir(Path("home").c_str(), 0700), 0);
    Spit(Path("file"), "");
    const struct {
        std::string tmpdir;
        bool home_set;
        std::string dir;
    } cases[] = {
        {Path("home"), false, Path("home")},
        {Path("missing"), false, "/tmp"},
        {Path("file"), false, "/tmp"},
        {Path("missing"), true, "/tmp"},
    };
    for (const auto &c : cases) {
        setenv("TMPDIR", c.tmpdir.c_str(), 1);
        if (c.home_set)
            setenv("HOME", Path("home").c_str(), 1);
        else
            unsetenv("HOME");
        const std::string copy = save_rescue_copy("rescued");
        EXPECT_EQ(copy.compare(0, c.dir.size() + 15, c.dir + "/zarvex-rescue-"), 0) << c.tmpdir << ": " << copy;
        EXPECT_EQ(Slurp(copy), "rescued\n") << c.tmpdir;
        if (copy.rfind("/tmp/zarvex-rescue-", 0) == 0) unlink(copy.c_str());
    }
    unsetenv("TMPDIR");
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}
