// The help file's topics read from whole files: the format's edge cases as
// a table of input and expected topics, then sizes far past any fixed
// table.
#include "helpfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Topics = std::vector<std::pair<std::string, std::string>>;

// Flattens each topic to a title and body pair, so a whole parse can be compared with a table row
// in one EXPECT_EQ, order and duplicates included.
Topics Parse(const std::string &bytes)
{
    Topics out;
    for (const HelpTopic &t : parse_help_file(bytes)) out.emplace_back(t.title, t.body);
    return out;
}

// `file` is a std::string rather than a C string so that a row can hold NUL bytes; `what` is
// printed when the row fails.
struct Case {
    const char *what;
    std::string file;
    Topics topics;
};

TEST(HelpFile, TopicsOfSmallFiles)
{
    const std::string long_title(300, 'T');
    // The marker text starts at offset 253 of its line, so it must stay body text. A reader that
    // took lines in pieces of 253 bytes would see it at the start of a piece and end the topic
    // there.
    const std::string long_body_line = std::string(253, 'b') + "***END tail\n";
    // The row with NUL bytes gives its lengths explicitly, 15 for the file, because construction
    // from a plain literal would stop at the first NUL.
    const Case cases[] = {
        {"empty file", "", {}},
        {"two closed topics", "Intro\nline1\n***END\nKeys\nk1\nk2\n***END\n",
         {{"Intro", "line1\n"}, {"Keys", "k1\nk2\n"}}},
        {"last topic ends at the end of the file", "A\na1\n***END\nB\nb1\nb2\n", {{"A", "a1\n"}, {"B", "b1\nb2\n"}}},
        {"last body line without newline", "A\na1", {{"A", "a1"}}},
        {"title without newline keeps its last character", "Title", {{"Title", ""}}},
        {"title then marker only", "T\n***END\n", {{"T", ""}}},
        {"rest of the marker line ignored", "A\nx\n***END of A, more\nB\ny\n***ENDZ\n", {{"A", "x\n"}, {"B", "y\n"}}},
        {"marker only at the start of a line", "A\n ***END\n**END\n***EN\n***END\n",
         {{"A", " ***END\n**END\n***EN\n"}}},
        {"a marker line as a title line is a title", "***END\nbody\n***END\n", {{"***END", "body\n"}}},
        {"empty title line", "\nbody\n***END\n", {{"", "body\n"}}},
        {"blank line after the last marker is a topic", "A\n***END\n\n", {{"A", ""}, {"", ""}}},
        {"blank body lines kept", "A\n\n\nx\n\n***END\n", {{"A", "\n\nx\n\n"}}},
        {"duplicate titles both kept", "A\n1\n***END\nA\n2\n***END\n", {{"A", "1\n"}, {"A", "2\n"}}},
        {"carriage returns are bytes", "A\r\nx\r\n***END\r\n", {{"A\r", "x\r\n"}}},
        {"a long title line is one title", long_title + "\nbody\n***END\n", {{long_title, "body\n"}}},
        {"a marker past a long line's first piece is text", "A\n" + long_body_line + "***END\n",
         {{"A", long_body_line}}},
        {"NUL bytes kept", std::string("A\0B\nx\0y\n***END\n", 15), {{std::string("A\0B", 3), std::string("x\0y\n", 4)}}},
        {"high bytes kept", "\xc7\xe4\n\xe4\xc7\n***END\n", {{"\xc7\xe4", "\xe4\xc7\n"}}},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const Case &c : cases) EXPECT_EQ(Parse(c.file), c.topics) << c.what;
}

// Far past the old tables: 2,000 topics and a body of 1 MB read whole.
TEST(HelpFile, ManyTopicsAndAHugeBody)
{
    std::string file;
    for (int i = 0; i < 2000; ++i) file += "Topic " + std::to_string(i) + "\nbody " + std::to_string(i) + "\n***END\n";
    // Each line carries the offset at which it starts, so a dropped, repeated or reordered piece
    // changes the text and shows in the comparison below.
    std::string huge;
    while (huge.size() < (1u << 20)) huge += "a line of the big topic, numbered " + std::to_string(huge.size()) + "\n";
    // `huge` ends with a newline, which puts the marker at the start of a line, where it closes
    // the topic.
    file += "Big\n" + huge + "***END\n";

    const std::vector<HelpTopic> topics = parse_help_file(file);
    // Must be an ASSERT: the checks below index up to 2000, past the end if topics were lost.
    ASSERT_EQ(topics.size(), 2001u);
    EXPECT_EQ(topics[0].title, "Topic 0");
    EXPECT_EQ(topics[1999].title, "Topic 1999");
    EXPECT_EQ(topics[1999].body, "body 1999\n");
    EXPECT_EQ(topics[2000].title, "Big");
    EXPECT_EQ(topics[2000].body, huge);
}

TEST(HelpFile, PathBelowTheRootUnlessAbsolute)
{
    // The root and the name are joined with a slash and not normalised, so the "./" stays in the
    // result.
    EXPECT_EQ(help_file_path("./help/ZARvexHelpFile", "/r"), "/r/./help/ZARvexHelpFile");
    EXPECT_EQ(help_file_path("h.txt", "/r"), "/r/h.txt");
    EXPECT_EQ(help_file_path("/abs/h.txt", "/r"), "/abs/h.txt");
    // At 603 characters, this checks that a long absolute path comes back whole.
    const std::string deep = "/" + std::string(600, 'd') + "/h";
    EXPECT_EQ(help_file_path(deep, "/r"), deep);
    EXPECT_EQ(help_file_path(std::string(600, 'x'), "/r"), "/r/" + std::string(600, 'x'));
    // An empty root (a home directory too long for the layer) names no
    // directory: nothing below it, not the top of the file system.
    EXPECT_EQ(help_file_path("./help/ZARvexHelpFile", ""), "");
    EXPECT_EQ(help_file_path("h.txt", ""), "");
    // An absolute path does not need the root, so an empty one leaves it unchanged.
    EXPECT_EQ(help_file_path("/abs/h.txt", ""), "/abs/h.txt");
}

TEST(HelpFile, InstalledBesideTheProgram)
{
    // A relative help path is taken from the program's directory, with the ".." left in the
    // result.
    EXPECT_EQ(installed_help_file("/opt/z/bin/zarvex", "../share/zarvex/ZARvexHelpFile"),
              "/opt/z/bin/../share/zarvex/ZARvexHelpFile");
    EXPECT_EQ(installed_help_file("/usr/bin/zarvex", "/usr/share/zarvex/ZARvexHelpFile"),
              "/usr/share/zarvex/ZARvexHelpFile");
    EXPECT_EQ(installed_help_file("", "../share/zarvex/ZARvexHelpFile"), "");
    // A program name without a slash gives no directory to start from, so the result is empty
    // rather than a path relative to the current directory.
    EXPECT_EQ(installed_help_file("zarvex", "../share/zarvex/ZARvexHelpFile"), "");
    EXPECT_EQ(installed_help_file("/usr/bin/zarvex", ""), "");
}

}  // namespace
