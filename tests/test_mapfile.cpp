// Compiled map files: the header's padding rules, records of both kinds,
// malformed files, and the warnings of the initialisation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ara.h"
#include "child.h"

using zvtest::InChild;

namespace {

// One record of a map file. The cases below ask for kind 0 as the keyboard map and kind 1 as the
// font map; records of other kinds have to be passed over.
struct Record {
    int kind;
    unsigned char fill;  // every table byte
};

// A compiled map file: header, a body of the given section sizes, records.
std::vector<unsigned char> MapFile(int n, int b, int m, int s, int t, const std::vector<Record> &recs,
                                   int kCount = -2 /* default: recs.size() */)
{
    std::vector<unsigned char> f;
    // Appends the low byte first, so 0x011A is stored as 1A 01. Only the low 16 bits are kept.
    auto word = [&f](int w) {
        f.push_back(static_cast<unsigned char>(w & 0xFF));
        f.push_back(static_cast<unsigned char>((w >> 8) & 0xFF));
    };
    word(0x011A);  // magic: any value
    word(n);
    word(b);
    word(m);
    word(s);
    word(t);
    // A count given by the caller is written as it stands, so the header can promise more records
    // than follow, such as 5 with one present.
    word(kCount == -2 ? static_cast<int>(recs.size()) : kCount);
    f.insert(f.end(), n + b, 'x');
    // The seven header words take 14 bytes, so only n + b decides whether the numbers would start
    // at an odd offset. With n = 5 and b = 2 the names end at 21 and one byte brings them to 22.
    if ((n + b) % 2) f.push_back(0);
    f.insert(f.end(), 2 * m + 2 * s + t, 'y');
    // The numbers and offsets are two bytes each, so only an odd t leaves an odd size. With n = 3,
    // b = 0, m = 2, s = 1 and t = 5 the first pad gives 18, the body ends at 29, and the records
    // start at 30.
    if (f.size() % 2) f.push_back(0);
    for (const auto &r : recs) {
        word(r.kind);
        // These 32 bytes stand between the kind and the table. They differ from the fills used
        // below, so a reader that took them for table bytes would fail the check of every byte.
        f.insert(f.end(), 32, 'z');
        f.insert(f.end(), ARA_MAP_SIZE, r.fill);
    }
    return f;
}

// A directory of its own for a test, used as AR_ROOT and removed with all its contents when the
// object goes out of scope. It must therefore outlive each child that reads from it.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/zvmapXXXXXX";
        path_ = mkdtemp(tmpl);
    }
    // rm removes symbolic links without following them, so the links some tests make do not cost
    // their targets anything.
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string &path() const { return path_; }
    // Writes root/aterminfo/<first char>/<name>.
    std::string Put(const std::string &name, const std::vector<unsigned char> &bytes) const
    {
        std::string dir = path_ + "/aterminfo/" + name.substr(0, 1);
        std::system(("mkdir -p '" + dir + "'").c_str());
        std::string file = dir + "/" + name;
        std::FILE *fp = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), fp);
        std::fclose(fp);
        return file;
    }

private:
    std::string path_;
};

// Reads a file with AraMapReadTable into a table preset to 0x55.
int ReadInto(const std::vector<unsigned char> &bytes, int kind, unsigned char *table)
{
    char name[] = "/tmp/zvmapfileXXXXXX";
    int fd = mkstemp(name);
    // -9 is a result no case expects, so a failed write cannot pass for an answer of the reader.
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -9;
    // The preset lets a table that was left alone be told from one that was filled.
    std::fill(table, table + ARA_MAP_SIZE, 0x55);
    // The descriptor stands at the end of what was just written and is not rewound here, so the
    // expected tables come out only if the reader sets its own position.
    int r = AraMapReadTable(fd, table, kind);
    close(fd);
    unlink(name);
    return r;
}

// Compares every byte, so a table read from a wrong offset, with a neighbouring byte at one end,
// is noticed too.
bool Filled(const unsigned char *table, unsigned char v)
{
    for (int i = 0; i < ARA_MAP_SIZE; ++i)
        if (table[i] != v) return false;
    return true;
}

}  // namespace

TEST(MapFile, RecordsAndPadding)
{
    struct Case {
        const char *what;
        std::vector<unsigned char> file;
        int kind;
        int result;
        unsigned char table;  // every byte afterwards
    };
    // Result 0 means that a table of the wanted kind was read, and 1 that none was found, in which
    // case the preset 0x55 must remain. A count that is too high still gives 0 when the file ends
    // between two records.
    const Case cases[] = {
        {"even sections", MapFile(4, 2, 1, 1, 4, {{0, 0xA1}}), 0, 0, 0xA1},
        {"names+booleans odd: pad before numbers", MapFile(5, 2, 1, 0, 0, {{0, 0xA2}}), 0, 0, 0xA2},
        {"odd string table: pad before records", MapFile(2, 2, 0, 0, 3, {{1, 0xA3}}), 1, 0, 0xA3},
        {"both pads", MapFile(3, 0, 2, 1, 5, {{0, 0xA4}}), 0, 0, 0xA4},
        {"two records of the kind: last wins", MapFile(2, 0, 0, 0, 0, {{0, 0x11}, {0, 0x22}}), 0, 0, 0x22},
        {"other kinds skipped", MapFile(2, 0, 0, 0, 0, {{0xFFFF, 1}, {2, 2}, {1, 3}, {0, 4}}), 0, 0, 4},
        {"font map among keyboard maps", MapFile(2, 0, 0, 0, 0, {{0, 1}, {1, 7}, {0, 2}}), 1, 0, 7},
        {"no records", MapFile(2, 0, 0, 0, 0, {}), 0, 1, 0x55},
        {"only the other kind", MapFile(2, 0, 0, 0, 0, {{1, 9}}), 0, 1, 0x55},
        {"record count past the end of the file", MapFile(2, 0, 0, 0, 0, {{0, 6}}, 5), 0, 0, 6},
        {"header cut short", std::vector<unsigned char>(7, 0), 0, 1, 0x55},
        {"empty file", {}, 1, 1, 0x55},
    };
    unsigned char table[ARA_MAP_SIZE];
    for (const auto &c : cases) {
        EXPECT_EQ(ReadInto(c.file, c.kind, table), c.result) << c.what;
        EXPECT_TRUE(Filled(table, c.table)) << c.what;
    }
}

TEST(MapFile, ShortRecordLeavesTheLastCompleteTable)
{
    auto file = MapFile(2, 0, 0, 0, 0, {{0, 0x31}, {0, 0x32}});
    file.resize(file.size() - 100);  // the second record loses its tail
    unsigned char table[ARA_MAP_SIZE];
    // 2 marks a file that ends inside a record, unlike one that ends between records. The 0x31
    // checked next shows that the bytes of the broken record do not reach the caller's table.
    EXPECT_EQ(ReadInto(file, 0, table), 2);
    EXPECT_TRUE(Filled(table, 0x31));
}

TEST(MapFile, WordsReadLittleEndianAndAllOnesIsMinusOne)
{
    std::vector<unsigned char> bytes = {0x34, 0x12, 0xFF, 0xFF, 0x01};
    char name[] = "/tmp/zvwordXXXXXX";
    int fd = mkstemp(name);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), 5);
    // The second argument is an offset in bytes, so the words can be read in any order.
    EXPECT_EQ(AraMapReadWord(fd, 0), 0x1234);
    EXPECT_EQ(AraMapReadWord(fd, 2), -1);
    // A word cut short gives the same -1 as a stored FF FF, so the value alone does not tell a
    // caller which of the two it met.
    EXPECT_EQ(AraMapReadWord(fd, 4), -1);  // only one byte left
    close(fd);
    unlink(name);
}

TEST(MapFile, InitialisationReadsBothVariablesWithTheirWarnings)
{
    TempDir root;
    root.Put("arab", MapFile(2, 0, 0, 0, 0, {{0, 0xC8}, {1, 0xD0}}));
    // A well-formed header without records: the file opens, but has no table for either variable.
    root.Put("latinonly", MapFile(2, 0, 0, 0, 0, {}));

    // Both variables may name one file: each takes its own kind.
    auto r = InChild({{"AR_ROOT", root.path().c_str()}, {"AR_KBDMAPFILE", "arab"}, {"AR_FONTMAPFILE", "arab"}},
                     [] {
                         // There is no AraGetState before this, so the first key mapped has to
                         // bring the initialisation about. The call stands in a statement of its
                         // own because the order in which printf's arguments are evaluated is not
                         // fixed, and the tables must be read after it.
                         int h = AraMapKbdChar('h');
                         std::printf("%d %d %d %d", h, ara_cntx.imap[0], ara_cntx.omap[5],
                                     ara_imap_asmo[0x48]);
                         return 0;
                     });
    EXPECT_EQ(r.exitCode, 0);
    // 200 is 0xC8 from the keyboard record, 208 is 0xD0 from the font record and 199 is 0xC7. The
    // tables start at the blank, so 'h' (0x68) has index 0x48.
    EXPECT_EQ(r.out, "200 200 208 199");  // asmo untouched: 'h' is 0xC7 there
    EXPECT_EQ(r.err, "");

    std::string dir = root.path() + "/aterminfo/";
    struct Case {
        const char *kbd;
        const char *font;
        std::string err;
    };
    // The keyboard warnings name the file and the font warnings do not. An empty name has no first
    // character for the subdirectory, so its path ends in two slashes: dir already ends in one.
    const Case cases[] = {
        {"missing", nullptr,
         "XTALVEK-ARA Warning: AR_KBDMAPFILE bad value, unable to open file " + dir + "m/missing\n"},
        {nullptr, "missing", "XTALVEK-ARA Warning: AR_FONTMAPFILE bad value, unable to open file\n"},
        {"latinonly", nullptr,
         "XTALVEK-ARA Warning: AR_KBDMAPFILE doesn't include an imap definition in " + dir + "l/latinonly\n"},
        {nullptr, "latinonly", "XTALVEK-ARA Warning: AR_FONTMAPFILE doesn't include an omap definition\n"},
        {"", nullptr, "XTALVEK-ARA Warning: AR_KBDMAPFILE bad value, unable to open file " + dir + "/\n"},
    };
    for (const auto &c : cases) {
        zvtest::EnvList env = {{"AR_ROOT", root.path().c_str()}};
        // A null leaves the variable unset, which must give no warning; an empty string sets it
        // and does.
        if (c.kbd) env.emplace_back("AR_KBDMAPFILE", c.kbd);
        if (c.font) env.emplace_back("AR_FONTMAPFILE", c.font);
        // Each case needs a fresh process, because the tables and the memory of warnings already
        // printed last as long as the process does.
        auto res = InChild(env, [] {
            AraGetState();
            // the built-in tables stay as they were
            return ara_cntx.imap[0x48] == 0xC7 && ara_cntx.omap[0] == 0xA0 ? 0 : 1;
        });
        EXPECT_EQ(res.err, c.err);
        EXPECT_EQ(res.exitCode, 0);
    }
}

// The second initialisation of a process (the text widget's slot) reads
// the files again, but a warning once printed is not printed again.
TEST(MapFile, SecondInitialisationReadsAgainAndWarnsOnce)
{
    TempDir root;
    root.Put("latinonly", MapFile(2, 0, 0, 0, 0, {}));
    auto r = InChild({{"AR_ROOT", root.path().c_str()}, {"AR_FONTMAPFILE", "nothing"},
                      {"AR_KBDMAPFILE", "latinonly"}},
                     [] {
                         AraGetState();
                         // Moves to the second slot, whose tables are not set up yet, so the next
                         // AraGetState initialises again.
                         AraSelectSlot(1);
                         AraGetState();
                         return 0;
                     });
    // Each warning appears once although two initialisations ran. The keyboard one comes first,
    // whatever the order of the variables in the environment.
    EXPECT_EQ(r.err, "XTALVEK-ARA Warning: AR_KBDMAPFILE doesn't include an imap definition in " + root.path() +
                         "/aterminfo/l/latinonly\nXTALVEK-ARA Warning: AR_FONTMAPFILE bad value, unable to open file\n");

    // The file is read again all the same: one that appears in between
    // is used.
    root.Put("arab", MapFile(2, 0, 0, 0, 0, {{0, 0xC8}}));
    const std::string hidden = root.path() + "/aterminfo/a/arab";
    const std::string aside = hidden + ".aside";
    // Moved aside so that the first initialisation in the child finds no file under the name.
    ASSERT_EQ(rename(hidden.c_str(), aside.c_str()), 0);
    r = InChild({{"AR_ROOT", root.path().c_str()}, {"AR_KBDMAPFILE", "arab"}}, [&] {
        AraGetState();
        const int first = ara_cntx.imap[0];
        // 2 tells a rename that failed from tables that came out wrong, which give 1.
        if (rename(aside.c_str(), hidden.c_str()) != 0) return 2;
        AraSelectSlot(1);
        AraGetState();
        // Both halves are needed: the first slot must not have had the file's table, and the
        // second must have it.
        return first != 0xC8 && ara_cntx.imap[0] == 0xC8 ? 0 : 1;
    });
    EXPECT_EQ(r.exitCode, 0);
    // Only the first initialisation warns; the second finds the file and has nothing to say.
    EXPECT_EQ(r.err, "XTALVEK-ARA Warning: AR_KBDMAPFILE bad value, unable to open file " + hidden + "\n");
}

TEST(MapFile, OverlongPathIsNotOpened)
{
    TempDir root;
    // 250 characters still fit the usual limit of 255 for one file name, so the file can be
    // created. With the directories before it the whole path comes to 279.
    std::string name(250, 'q');
    // The file exists, but its path is longer than the layer allows.
    root.Put(name, MapFile(2, 0, 0, 0, 0, {{0, 0x41}}));
    auto r = InChild({{"AR_ROOT", root.path().c_str()}, {"AR_KBDMAPFILE", name.c_str()}}, [] {
        AraGetState();
        // Had the file been read, this entry would be 0x41.
        return ara_cntx.imap[0x48] == 0xC7 ? 0 : 1;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("AR_KBDMAPFILE bad value, unable to open file"), std::string::npos);
}

// Only a regular file is read: a FIFO (which would wait for a writer for
// ever), a directory or a device is refused like a missing file, without
// waiting.  A symbolic link to a map file still counts as that file.
TEST(MapFile, OnlyRegularFilesAreRead)
{
    TempDir root;
    root.Put("arab", MapFile(2, 0, 0, 0, 0, {{0, 0xC8}, {1, 0xD0}}));
    const std::string dir = root.path() + "/aterminfo/";
    // Put writes regular files only, so the subdirectories for the other names are made by hand,
    // each called after the first letter of its entry. d/dir is itself the entry to be refused.
    std::system(("mkdir -p '" + dir + "f' '" + dir + "d/dir' '" + dir + "z' '" + dir + "l'").c_str());
    ASSERT_EQ(mkfifo((dir + "f/fifo").c_str(), 0600), 0);
    // A device reached through a link: the refusal has to go by what the link leads to, just as
    // the link to arab is accepted for its target.
    ASSERT_EQ(symlink("/dev/zero", (dir + "z/zero").c_str()), 0);
    ASSERT_EQ(symlink((dir + "a/arab").c_str(), (dir + "l/link").c_str()), 0);

    const std::string kbdOpen = "XTALVEK-ARA Warning: AR_KBDMAPFILE bad value, unable to open file ";
    const std::string fontOpen = "XTALVEK-ARA Warning: AR_FONTMAPFILE bad value, unable to open file\n";
    struct Case {
        const char *kbd;
        const char *font;
        std::string err;
        int h, omap5;  // the tables afterwards; -1: the built-in value
    };
    // The case with the FIFO under both variables shows that refusing the keyboard file does not
    // keep the font file from being tried and reported.
    const Case cases[] = {
        {"fifo", nullptr, kbdOpen + dir + "f/fifo\n", -1, -1},
        {nullptr, "fifo", fontOpen, -1, -1},
        {"fifo", "fifo", kbdOpen + dir + "f/fifo\n" + fontOpen, -1, -1},
        {"dir", nullptr, kbdOpen + dir + "d/dir\n", -1, -1},
        {nullptr, "zero", fontOpen, -1, -1},
        {"link", "link", "", 0xC8, 0xD0},
    };
    for (const auto &c : cases) {
        zvtest::EnvList env = {{"AR_ROOT", root.path().c_str()}};
        if (c.kbd) env.emplace_back("AR_KBDMAPFILE", c.kbd);
        if (c.font) env.emplace_back("AR_FONTMAPFILE", c.font);
        auto res = InChild(env, [] {
            alarm(10);  // a blocked open ends the child instead of the test run
            AraGetState();
            std::printf("%d %d", ara_cntx.imap['h' - 0x20], ara_cntx.omap[5]);
            return 0;
        });
        SCOPED_TRACE(std::string(c.kbd ? c.kbd : "-") + " " + (c.font ? c.font : "-"));
        EXPECT_EQ(res.exitCode, 0);
        EXPECT_EQ(res.err, c.err);
        // Puts the built-in values in place of -1. The font value is taken from the layer's
        // default table, so it need not be repeated here.
        const int h = c.h < 0 ? 0xC7 : c.h;
        const int omap5 = c.omap5 < 0 ? ara_omap_default[5] : c.omap5;
        EXPECT_EQ(res.out, std::to_string(h) + " " + std::to_string(omap5));
    }
}
