// The editor's decimal reader: blanks only, no sign, clamped.
#include <gtest/gtest.h>

// Checks zv_atoi against a table of inputs, null included, and expected values.
int zv_atoi(const char *s);

TEST(EditorDecimalReader, ReadsLikeTheEditorNotLikeTheCLibrary)
{
    // A tab does not count as a blank, so "\t42" gives 0, while 99999999999 exceeds int and yields
    // 2147483647.
    const struct {
        const char *in;
        int out;
    } cases[] = {
        {"  42x", 42},  {"\t42", 0}, {"-3", 0},   {"+5", 0},  {"", 0},
        {"007", 7},     {"99999999999", 2147483647}, {"2147483647", 2147483647},
        {"12 3", 12},   {" ", 0},    {"0", 0},    {nullptr, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(zv_atoi(c.in), c.out) << (c.in ? c.in : "(null)");
}
