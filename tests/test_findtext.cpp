// Find and replace on a plain string standing in for the text widget:
// where a search starts, what is selected, ASCII-only case folding, and
// Replace All from the cursor to the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ara_notation.h"
#include "findtext.h"

namespace {

using ara_test::Ar;

// The text widget as the search steps see it: an empty selection counts as
// none, and a replacement drops the selection.
class StringDoc : public SearchTarget {
public:
    explicit StringDoc(std::string text, size_t cursor = 0) : text_(std::move(text)), cursor_(cursor) {}
    std::string text() override
    {
        ++fetches;
        return text_;
    }
    size_t length() override { return text_.size(); }
    std::string substring(size_t from, size_t count) override
    {
        std::string piece = from < text_.size() ? text_.substr(from, count) : std::string();
        bytes_read += piece.size();
        return piece;
    }
    size_t cursor() override { return cursor_; }
    bool selection(size_t *left, size_t *right) override
    {
        *left = left_;
        *right = right_;
        return left_ < right_;
    }
    void replace(size_t from, size_t to, const std::string &with) override
    {
        text_.replace(from, to - from, with);
        left_ = right_ = 0;
    }
    void select(size_t from, size_t to) override
    {
        left_ = from;
        right_ = to;
    }
    void set_cursor(size_t pos) override { cursor_ = pos; }

    const std::string &str() const { return text_; }
    std::string selected() const { return text_.substr(left_, right_ - left_); }
    size_t left() const { return left_; }
    size_t right() const { return right_; }

    int fetches = 0;
    size_t bytes_read = 0;

private:
    std::string text_;
    size_t cursor_;
    size_t left_ = 0, right_ = 0;
};

}  // namespace

TEST(FindText, LowerCaseAsciiOnly)
{
    std::string s = "AbZ@[`{" + Ar("ABC") + "\xC1\xDA";
    const std::string arabic = s.substr(7);
    EXPECT_EQ(lower_case_ascii(&s[0]), s.size());
    EXPECT_EQ(s.substr(0, 7), "abz@[`{");
    EXPECT_EQ(s.substr(7), arabic);  // Arabic bytes are never folded

    std::string t = "ABC DEF";
    lower_case_ascii(t, 4);
    EXPECT_EQ(t, "ABC def");
}

TEST(FindText, SearchStart)
{
    struct Case {
        size_t cursor;
        bool selected;
        size_t left, length, start;
    };
    const Case cases[] = {
        {5, false, 0, 10, 5},    // no selection: at the cursor
        {5, true, 5, 10, 6},     // a match just found: past its start
        {5, true, 2, 10, 5},     // a selection elsewhere: at the cursor
        {10, true, 10, 10, 10},  // never beyond the end
        {12, false, 0, 10, 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search_start(c.cursor, c.selected, c.left, c.length), c.start) << c.cursor << " " << c.left;
}

TEST(FindText, MatchingAndFolding)
{
    struct Case {
        std::string text, pattern;
        bool case_sensitive;
        size_t start, found;
    };
    const size_t none = std::string::npos;
    const Case cases[] = {
        {"xx ABC abc", "abc", false, 0, 3},
        {"xx ABC abc", "abc", true, 0, 7},
        {"xx ABC abc", "ABC", false, 4, 7},
        {"xx aBc", "AbC", false, 0, 3},
        {"xx aBc", "AbC", true, 0, none},
        {"abc", "abc", false, 1, none},
        {"abc", "", false, 0, none},                        // an empty string never matches
        {"abc", "c", false, 3, none},
        {"abc", "c", false, 9, none},
        {"x " + Ar("SLAM") + " y", Ar("LAM"), false, 0, 3},  // Arabic: exact bytes
        // Hamza C1 and feh E1 differ by 0x20 as A and a do: no folding.
        {"\xC1", "\xE1", false, 0, none},
        {"\xE1", "\xC1", false, 0, none},
        {"@`", "`", false, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find_in_text(c.text, c.pattern, c.start, c.case_sensitive), c.found)
            << ara_test::Hex(c.text) << " / " << ara_test::Hex(c.pattern);
}

TEST(FindText, FindSelectsAndFindAgainMovesOn)
{
    StringDoc doc("one Two two TWO");
    ASSERT_TRUE(find_next_in(doc, "two", false));
    EXPECT_EQ(doc.cursor(), 4u);
    EXPECT_EQ(doc.selected(), "Two");
    ASSERT_TRUE(find_next_in(doc, "two", false));
    EXPECT_EQ(doc.cursor(), 8u);
    ASSERT_TRUE(find_next_in(doc, "two", false));
    EXPECT_EQ(doc.cursor(), 12u);
    // None left: cursor and selection stay.
    EXPECT_FALSE(find_next_in(doc, "two", false));
    EXPECT_EQ(doc.cursor(), 12u);
    EXPECT_EQ(doc.selected(), "TWO");

    // The cursor moved elsewhere (selection left behind): from the cursor.
    doc.set_cursor(5);
    ASSERT_TRUE(find_next_in(doc, "two", false));
    EXPECT_EQ(doc.cursor(), 8u);

    // Case-sensitive: only the exact bytes.
    StringDoc exact("one Two two TWO");
    ASSERT_TRUE(find_next_in(exact, "TWO", true));
    EXPECT_EQ(exact.cursor(), 12u);

    // A match at the cursor with nothing selected is found where it is.
    StringDoc here("abcabc", 3);
    ASSERT_TRUE(find_next_in(here, "abc", true));
    EXPECT_EQ(here.cursor(), 3u);
}

TEST(FindText, ReplaceNeedsAMatchAtTheCursor)
{
    StringDoc doc("one two", 0);
    // Not preceded by a find: nothing at the cursor.
    EXPECT_FALSE(replace_next_in(doc, "two", "2", false));
    EXPECT_FALSE(replace_next_in(doc, nullptr, "2", false));
    EXPECT_FALSE(replace_next_in(doc, "", "2", false));
    EXPECT_EQ(doc.str(), "one two");

    ASSERT_TRUE(find_next_in(doc, "TWO", false));
    ASSERT_TRUE(replace_next_in(doc, "TWO", "three", false));
    EXPECT_EQ(doc.str(), "one three");
    EXPECT_EQ(doc.selected(), "three");
    EXPECT_EQ(doc.cursor(), 9u);
    // Again at the end of the text: nothing there.
    EXPECT_FALSE(replace_next_in(doc, "TWO", "three", false));

    // Case-sensitive compares the exact bytes at the cursor.
    StringDoc exact("ABC", 0);
    EXPECT_FALSE(replace_next_in(exact, "abc", "x", true));
    EXPECT_TRUE(replace_next_in(exact, "ABC", "x", true));
    EXPECT_EQ(exact.str(), "x");

    // Past the end or a match cut short by the end.
    StringDoc shortdoc("ab", 1);
    EXPECT_FALSE(replace_next_in(shortdoc, "bc", "x", false));
    StringDoc beyond("ab", 5);
    EXPECT_FALSE(replace_next_in(beyond, "b", "x", false));
}

TEST(FindText, ReplaceAllFromTheCursorOn)
{
    struct Case {
        std::string text;
        size_t cursor;
        std::string pattern, with;
        bool case_sensitive;
        std::string result;
        size_t count;
    };
    const Case cases[] = {
        // Each search starts after the previous replacement: a -> aa ends.
        {"banana", 0, "a", "aa", false, "baanaanaa", 3},
        {"banana", 2, "a", "aa", false, "banaanaa", 2},  // none before the cursor
        {"aAaA", 0, "a", "b", false, "bbbb", 4},
        {"aAaA", 0, "a", "b", true, "bAbA", 2},
        {"abab", 0, "ab", "", false, "", 2},
        {"xyz", 0, "q", "r", false, "xyz", 0},
        {"aaa", 0, "aa", "a", false, "aa", 1},
        {Ar("SALAM SALAM"), 0, Ar("SALAM"), "peace", false, "peace peace", 2},
    };
    for (const Case &c : cases) {
        StringDoc doc(c.text, c.cursor);
        EXPECT_EQ(replace_all_in(doc, c.pattern, c.with, c.case_sensitive), c.count) << ara_test::Hex(c.text);
        EXPECT_EQ(doc.str(), c.result) << ara_test::Hex(c.text);
    }
    // An empty pattern replaces nothing and ends.
    StringDoc doc("abc");
    EXPECT_EQ(replace_all_in(doc, "", "x", false), 0u);
    EXPECT_EQ(doc.str(), "abc");
}

TEST(FindText, SearchingPieceByPieceFindsWhatAWholeSearchFinds)
{
    // Matches on both sides of piece edges (pieces of 256 bytes and more,
    // doubling), folded and exact, at and near the end.
    std::string text(40000, '.');
    for (size_t at : {0u, 254u, 255u, 256u, 766u, 767u, 4094u, 4096u, 12285u, 20000u, 39996u})
        text.replace(at, 4, at % 2 ? "NeEd" : "need");
    const char *patterns[] = {"need", "NEED", "NeEd", "d.", ".n", "eed.", "x", "....", "need....."};
    for (const char *pattern : patterns)
        for (bool cs : {false, true})
            for (size_t start : {0u, 1u, 253u, 256u, 257u, 4093u, 4097u, 12287u, 39990u, 39997u, 40000u, 40001u}) {
                StringDoc doc(text);
                EXPECT_EQ(find_in_target(doc, pattern, start, cs), find_in_text(text, pattern, start, cs))
                    << pattern << " cs " << cs << " from " << start;
            }
}

TEST(FindText, ReplaceAllReadsTheTextAboutOnce)
{
    // 1,000 matches in 200 KB: every step reads only up to its match.
    std::string text;
    for (int i = 0; i < 1000; ++i) text += std::string(195, 'x') + " word";
    StringDoc doc(text);
    EXPECT_EQ(replace_all_in(doc, "word", "WORDS", false), 1000u);
    EXPECT_EQ(doc.fetches, 0);
    EXPECT_LT(doc.bytes_read, 3 * text.size()) << "read " << doc.bytes_read << " bytes";
}
