// The neutral-character list as the neutral dialog builds it, and the
// blank helpers on the layer's list.
#include <gtest/gtest.h>

#include <string>

#include "ara.h"
#include "ara_notation.h"
#include "neutral.h"

using ara_test::Ar;

TEST(Neutral, CharAbsent)
{
    EXPECT_EQ(char_absent(nullptr, 'a'), 1);
    EXPECT_EQ(char_absent("", 'a'), 1);
    EXPECT_EQ(char_absent("abc", 'b'), 0);
    EXPECT_EQ(char_absent("abc", 'B'), 1);
    EXPECT_EQ(char_absent("\xC7", 0xC7), 0);
    EXPECT_EQ(char_absent("\xC7", static_cast<char>(0xC7)), 0);
}

TEST(Neutral, ListFromTypedText)
{
    struct Case {
        std::string typed, list;
    };
    const Case cases[] = {
        {"ab a", "ab "},
        {"a" + Ar("ABC") + "b", "ab"},      // Arabic letters are dropped
        {"\x7F\x80\x81\xFF", "\x7F\x80"},   // up to 0x80 only
        {"", ""},
        {"..--//", ".-/"},
    };
    for (const Case &c : cases) EXPECT_EQ(neutral_list_from(c.typed.c_str()), c.list) << ara_test::Hex(c.typed);
    EXPECT_EQ(neutral_list_from(nullptr), "");

    // More than 95 distinct characters: cut at 95.
    std::string many;
    for (int c = 0x01; c <= 0x80; ++c) many += static_cast<char>(c);
    const std::string list = neutral_list_from(many.c_str());
    ASSERT_EQ(list.size(), 95u);
    EXPECT_EQ(list, many.substr(0, 95));
}

TEST(Neutral, BlankHelpers)
{
    char buf[ARA_NEUTRAL_MAX + 1];
    AraSetNeutral("a b c ");
    neutral_remove_blank();
    AraGetNeutral(buf);
    EXPECT_STREQ(buf, "abc");
    neutral_remove_blank();
    AraGetNeutral(buf);
    EXPECT_STREQ(buf, "abc");
    neutral_add_blank();
    AraGetNeutral(buf);
    EXPECT_STREQ(buf, "abc ");
    neutral_add_blank();
    AraGetNeutral(buf);
    EXPECT_STREQ(buf, "abc ");

    // A full list has no room for the blank.
    std::string full;
    for (int c = 0x21; full.size() < ARA_NEUTRAL_MAX; ++c) full += static_cast<char>(c);
    AraSetNeutral(full.c_str());
    neutral_add_blank();
    AraGetNeutral(buf);
    EXPECT_EQ(std::string(buf), full);
}
