/* Visual reordering and the conversion operations.  Strings are in the
 * notation of ara_notation.h: capitals are Arabic letters, `1 an
 * Arabic-Indic digit, `, the separator. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ara.h"
#include "ara_model.h"
#include "ara_notation.h"

using ara_test::Ar;
using ara_test::Hex;
using ara_test::Notation;

extern "C" void *(*ara_cell_alloc)(size_t);

namespace {

using Runs = std::vector<std::pair<int, int>>;

class Reorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ara_test::UnsetArEnvironment();
        ara_need_init = 1; /* fresh defaults from an empty AR_ environment */
        ASSERT_EQ(AraGetState(), ARA_DEFAULT_STATE);
    }

    /* The visual order, read back through the visual-to-logical map. */
    static std::string Order(const std::string &logical)
    {
        std::string out;
        for (int v = 0; v < static_cast<int>(logical.size()); ++v) {
            int p = -1;
            EXPECT_EQ(AraVisualToLogicalPos(nullptr, logical.c_str(), v, &p), 0);
            out += p >= 0 && p < static_cast<int>(logical.size()) ? logical[p] : '?';
        }
        return Notation(out);
    }

    static Runs LogicalRange(const std::string &logical, int start, int end)
    {
        AraRange r{};
        r.in = {start, end};
        EXPECT_EQ(AraLogicalToVisualRange(nullptr, logical.c_str(), &r), 0);
        EXPECT_EQ(Collect(r), ara_model::LogicalRangeToVisual(Model(), logical, start, end)) << "model";
        return Collect(r);
    }

    /* The model of the rules under the context's settings. */
    static ara_model::Settings Model() { return ara_model::Settings::Of(ara_cntx); }

    static Runs Collect(const AraRange &r)
    {
        Runs out;
        for (int i = 0; i < r.nbrange && i < ARA_MAX_RANGES; ++i) out.emplace_back(r.range[i].start, r.range[i].end);
        return out;
    }

    static int CursorToVisual(const std::string &logical, int p, int kbd)
    {
        std::vector<char> buf(logical.size() + 1);
        int v = -99;
        EXPECT_EQ(AraCursorLogicalToVisual(buf.data(), logical.c_str(), p, &v, kbd), 0);
        return v;
    }

    static int CursorToLogical(const std::string &logical, int v, int kbd)
    {
        std::vector<char> buf(logical.size() + 1);
        int p = -99;
        EXPECT_EQ(AraCursorVisualToLogical(buf.data(), logical.c_str(), v, &p, kbd), 0);
        return p;
    }
};

struct OrderCase {
    int direction;
    const char *neutral;
    const char *logical;
    const char *visual;
};

const OrderCase kOrders[] = {
    {ARA_DIR_LTR, "", "abARBcd", "abBRAcd"},
    {ARA_DIR_RTL, "", "ARB xy", " xyBRA"},
    {ARA_DIR_RTL, " ", "ARB xy", "xy BRA"},
    {ARA_DIR_LTR, "", "A`1`2R", "R`1`2A"},
    {ARA_DIR_RTL, "", "A`1`2R", "R`1`2A"},
    {ARA_DIR_LTR, "", "A`1`,`2R", "R`1`,`2A"},
    {ARA_DIR_RTL, "", "A`1`,`2R", "R`1`,`2A"},
    {ARA_DIR_LTR, "", "A`,`1R", "R`1`,A"},
    {ARA_DIR_RTL, "", "A`,`1R", "R`1`,A"},
    /* a doubled separator ends the number */
    {ARA_DIR_LTR, "", "A`1`,`,`2R", "R`2`,`,`1A"},
    {ARA_DIR_LTR, "", "a(b", "a(b"},
    {ARA_DIR_LTR, "(", "a(b", "a(b"},
    /* neutral characters take the base direction */
    {ARA_DIR_RTL, "", "AB(c)", "(c)BA"},
    {ARA_DIR_RTL, "()", "AB(c)", ")c(BA"},
    {ARA_DIR_RTL, "", "ab AB cd", " cdBAab "},
    {ARA_DIR_RTL, " ", "ab AB cd", "cd BA ab"},
    {ARA_DIR_RTL, "", "12 AB", "BA12 "},
    {ARA_DIR_LTR, "", "12 AB 34", "12 BA 34"},
    {ARA_DIR_LTR, "", "", ""},
    /* harakat and the no-break space are Arabic */
    {ARA_DIR_LTR, "", "xB`fA`_Cy", "xC`_A`fBy"},
};

}  // namespace

TEST_F(Reorder, VisualOrder)
{
    for (const OrderCase &c : kOrders) {
        SCOPED_TRACE(c.logical);
        AraSetDirection(c.direction);
        AraSetNeutral(c.neutral);
        EXPECT_EQ(Order(Ar(c.logical)), c.visual);
        EXPECT_EQ(Notation(ara_model::VisualChars(Model(), Ar(c.logical))), c.visual) << "model";
    }
}

TEST_F(Reorder, PositionsBothWays)
{
    const std::string s = Ar("abARBcd");
    int v = -1, p = -1;
    EXPECT_EQ(AraLogicalToVisualPos(nullptr, s.c_str(), 2, &v), 0);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(AraVisualToLogicalPos(nullptr, s.c_str(), 2, &p), 0);
    EXPECT_EQ(p, 4);
    /* outside the string: negative is 0, at or past the end maps to itself */
    EXPECT_EQ(AraLogicalToVisualPos(nullptr, s.c_str(), -3, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(AraLogicalToVisualPos(nullptr, s.c_str(), 9, &v), 0);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(AraVisualToLogicalPos(nullptr, s.c_str(), 7, &p), 0);
    EXPECT_EQ(p, 7);
    EXPECT_EQ(AraLogicalToVisualPos(nullptr, "", 5, &v), 0);
    EXPECT_EQ(v, 5);
    /* the global form that sets the direction for good */
    EXPECT_EQ(AraLogicalToVisualPosDir(nullptr, Ar("ab AB").c_str(), 0, &v, ARA_DIR_RTL), 0);
    EXPECT_EQ(v, 2); /* visual BAab_ */
    EXPECT_EQ(AraGetDirection(), ARA_DIR_RTL);
}

TEST_F(Reorder, StringForms)
{
    const std::string s = Ar("abARBcd");
    std::vector<char> a(s.size() + 1, 'x'), b(s.size() + 1, 'x');
    EXPECT_EQ(AraLogicalToVisual(a.data(), s.c_str()), 0);
    EXPECT_EQ(AraConvertKeepOp(b.data(), s.c_str()), 0);
    EXPECT_EQ(a, b);
    std::string inplace = s;
    EXPECT_EQ(AraConvertInPlace(&inplace[0]), 0);
    EXPECT_EQ(inplace, std::string(a.data()));
    EXPECT_EQ(Hex(inplace), "61 62 c8 d1 c7 63 64");
    /* the empty string */
    char e[1] = {'x'};
    EXPECT_EQ(AraLogicalToVisual(e, ""), 0);
    EXPECT_EQ(e[0], 0);
    e[0] = 'x';
    EXPECT_EQ(AraLogicalToVisualN(e, "abc", 0), 0);
    EXPECT_EQ(e[0], 0);
}

TEST_F(Reorder, Ranges)
{
    const std::string s = Ar("abARBcd");
    EXPECT_EQ(LogicalRange(s, 3, 6), (Runs{{2, 4}, {5, 6}}));
    EXPECT_EQ(LogicalRange(s, 6, 3), (Runs{{2, 4}, {5, 6}}));
    EXPECT_EQ(LogicalRange(s, 0, 99), (Runs{{0, 7}}));
    EXPECT_EQ(LogicalRange(s, -5, 0), Runs{});
    EXPECT_EQ(LogicalRange(s, 4, 4), Runs{});
    /* three runs: the range starts and ends inside reversed runs */
    EXPECT_EQ(LogicalRange(Ar("ABcDE"), 1, 4), (Runs{{0, 1}, {2, 3}, {4, 5}}));
    /* more than three runs: the rest merge into the third */
    EXPECT_EQ(LogicalRange(Ar("xA`1`2RxA`1`2Rx"), 3, 8), (Runs{{1, 2}, {3, 4}, {5, 10}}));

    AraRange r{};
    r.in = {4, 2}; /* visual indexes, both ends included: B R A */
    EXPECT_EQ(AraVisualToLogicalRange(nullptr, s.c_str(), &r), 0);
    EXPECT_EQ(Collect(r), (Runs{{2, 4}}));
    r.in = {1, 5}; /* b B R A c */
    EXPECT_EQ(AraVisualToLogicalRange(nullptr, s.c_str(), &r), 0);
    EXPECT_EQ(Collect(r), (Runs{{1, 5}}));
    r.in = {-9, 99};
    EXPECT_EQ(AraVisualToLogicalRange(nullptr, s.c_str(), &r), 0);
    EXPECT_EQ(Collect(r), (Runs{{0, 6}}));
    r.in = {0, 3};
    r.nbrange = 7;
    EXPECT_EQ(AraVisualToLogicalRange(nullptr, "", &r), 0);
    EXPECT_EQ(r.nbrange, 0);

    /* the counted form with a destination */
    std::unique_ptr<char[]> src(new char[s.size()]);
    std::unique_ptr<char[]> dst(new char[s.size() + 1]);
    s.copy(src.get(), s.size());
    r.in = {3, 6};
    EXPECT_EQ(AraLogicalToVisualRangeN(dst.get(), src.get(), &r, static_cast<int>(s.size())), 0);
    EXPECT_EQ(Collect(r), (Runs{{2, 4}, {5, 6}}));
    EXPECT_EQ(Hex(dst.get()), "61 62 c8 d1 c7 63 64");
}

TEST_F(Reorder, DirectionAt)
{
    const std::string s = Ar("abARBcd");
    const int expect[] = {1, 1, 2, 2, 2, 1, 1};
    for (int v = 0; v < 7; ++v) EXPECT_EQ(AraDirectionAt(nullptr, s.c_str(), v), expect[v]) << v;
    EXPECT_EQ(AraDirectionAt(nullptr, s.c_str(), 99), 1); /* the last cell */
    EXPECT_EQ(AraDirectionAt(nullptr, Ar("abAR").c_str(), 99), 2);
    EXPECT_EQ(AraDirectionAt(nullptr, Ar("Rab").c_str(), -4), 2); /* the first cell */
    EXPECT_EQ(AraDirectionAt(nullptr, "", 0), 1);
    /* Arabic-Indic digits are not right-to-left; neutrals follow the base */
    EXPECT_EQ(AraDirectionAt(nullptr, Ar("`1").c_str(), 0), 1);
    AraSetDirection(ARA_DIR_RTL);
    AraSetNeutral("(");
    EXPECT_EQ(AraDirectionAt(nullptr, "(", 0), 2);
}

TEST_F(Reorder, RtlTests)
{
    EXPECT_EQ(AraIsRtl(0xC8), 1);
    EXPECT_EQ(AraIsRtl(0xAC), 1);
    EXPECT_EQ(AraIsRtl(0xB1), 0);
    EXPECT_EQ(AraIsRtl('('), 0);
    AraSetNeutral("(");
    EXPECT_EQ(AraIsRtl('('), 0); /* left-to-right base */
    AraSetDirection(ARA_DIR_RTL);
    EXPECT_EQ(AraIsRtl('('), 1);
    EXPECT_EQ(AraIsRtl(0), 0);
    /* glyph codes: the separator glyph 0xBA and digits are not, a mark is */
    EXPECT_EQ(AraIsRtlGlyph(0xBC), 1);
    EXPECT_EQ(AraIsRtlGlyph(0xBB), 0);
    EXPECT_EQ(AraIsRtlGlyph(0xAC), 0);
    EXPECT_EQ(AraIsRtlGlyph(0xF3), 1);
    EXPECT_EQ(AraIsRtlGlyph('('), 1);
}

TEST_F(Reorder, DirectionBoundary)
{
    const std::string s = Ar("abARBcd");
    const int expect[] = {0, 0, 2, 0, 0, 1, 0, 0};
    for (int p = 0; p <= 7; ++p) EXPECT_EQ(AraCntxDirBoundary(&ara_cntx, s.c_str(), p, 0), expect[p]) << p;
    EXPECT_EQ(AraCntxDirBoundary(&ara_cntx, s.c_str(), 8, 0), 0);
    EXPECT_EQ(AraCntxDirBoundary(&ara_cntx, s.c_str(), -1, 0), 0);
    EXPECT_EQ(AraCntxDirBoundary(&ara_cntx, nullptr, 1, 0), 0);
    EXPECT_EQ(AraCntxDirBoundary(&ara_cntx, Ar("aB").c_str(), 2, 0), 1); /* the NUL is left-to-right */
    EXPECT_EQ(AraCntxDirBoundary(&ara_cntx, "a\xbc", 1, 1), 2);
}

struct CursorCase {
    int direction;
    const char *logical;
    int p;
    int kbd;
    int v;
};

const CursorCase kCursors[] = {
    {ARA_DIR_LTR, "abARBcd", 2, ARA_KBD_LATIN, 2},
    {ARA_DIR_LTR, "abARBcd", 2, ARA_KBD_ARABIC, 5},
    {ARA_DIR_LTR, "abARB", 5, ARA_KBD_LATIN, 5},
    {ARA_DIR_LTR, "abARB", 5, ARA_KBD_ARABIC, 2},
    {ARA_DIR_LTR, "abARB", 99, ARA_KBD_LATIN, 5},
    {ARA_DIR_RTL, "ARB", 3, ARA_KBD_ARABIC, 0},
    {ARA_DIR_RTL, "ARB", 0, ARA_KBD_ARABIC, 3},
    {ARA_DIR_RTL, "ARB", 1, ARA_KBD_ARABIC, 2},
    {ARA_DIR_LTR, "abc", 1, ARA_KBD_LATIN, 1},
    {ARA_DIR_LTR, "", 0, ARA_KBD_LATIN, 0},
    {ARA_DIR_LTR, "", 0, ARA_KBD_ARABIC, 0},
    {ARA_DIR_RTL, "", 0, ARA_KBD_ARABIC, 0},
    /* where the next letter typed shows: at the start of a line that begins
     * in the other language, at the line's own start */
    {ARA_DIR_LTR, "ARB", 0, ARA_KBD_LATIN, 0},
    {ARA_DIR_LTR, "ARB", 0, ARA_KBD_ARABIC, 3},
    {ARA_DIR_RTL, "xy ARB", 0, ARA_KBD_ARABIC, 6},
    {ARA_DIR_RTL, "xy ARB", 0, ARA_KBD_LATIN, 3},
    /* inside a word of the other language, where the word splits */
    {ARA_DIR_LTR, "ARBS", 1, ARA_KBD_LATIN, 1},
    {ARA_DIR_LTR, "ARBS", 1, ARA_KBD_ARABIC, 3},
    {ARA_DIR_RTL, "abcd", 1, ARA_KBD_ARABIC, 3},
    {ARA_DIR_RTL, "abcd", 1, ARA_KBD_LATIN, 1},
    /* the end of a right-to-left line ending in Latin text: after that text
     * for Latin, at the far left for Arabic */
    {ARA_DIR_RTL, "ARB xy", 6, ARA_KBD_LATIN, 3},
    {ARA_DIR_RTL, "ARB xy", 6, ARA_KBD_ARABIC, 0},
    /* next to an Arabic-Indic number */
    {ARA_DIR_LTR, "`1`2", 0, ARA_KBD_ARABIC, 2},
    {ARA_DIR_RTL, "A`1`2", 3, ARA_KBD_LATIN, 0},
    /* positions outside the line are its ends; keyboard values other than
     * Arabic are Latin */
    {ARA_DIR_LTR, "ARB", -5, ARA_KBD_LATIN, 0},
    {ARA_DIR_LTR, "ARB", 99, ARA_KBD_ARABIC, 0},
    {ARA_DIR_LTR, "abARB", 2, 7, 2},
    {ARA_DIR_LTR, "", -5, ARA_KBD_LATIN, 0},
};

TEST_F(Reorder, CursorLogicalToVisual)
{
    for (const CursorCase &c : kCursors) {
        SCOPED_TRACE(std::string(c.logical) + " p=" + std::to_string(c.p) + " kbd=" + std::to_string(c.kbd));
        AraSetDirection(c.direction);
        EXPECT_EQ(CursorToVisual(Ar(c.logical), c.p, c.kbd), c.v);
        EXPECT_EQ(ara_model::CursorToVisual(Model(), Ar(c.logical), c.p, c.kbd), c.v) << "model";
    }
}

TEST_F(Reorder, CursorVisualToLogical)
{
    const std::string s = Ar("abARBcd");
    /* the inverse of the logical-to-visual cases above */
    EXPECT_EQ(CursorToLogical(s, 2, ARA_KBD_LATIN), 2);
    EXPECT_EQ(CursorToLogical(s, 5, ARA_KBD_ARABIC), 2);
    EXPECT_EQ(CursorToLogical(s, 0, ARA_KBD_LATIN), 0);
    EXPECT_EQ(CursorToLogical(s, 7, ARA_KBD_LATIN), 7);
    EXPECT_EQ(CursorToLogical(s, 99, ARA_KBD_LATIN), 7);
    /* the right end of abBRA: a Latin letter typed there is appended */
    EXPECT_EQ(CursorToLogical(Ar("abARB"), 5, ARA_KBD_LATIN), 5);
    /* inside an Arabic word a Latin letter splits it */
    EXPECT_EQ(CursorToLogical(Ar("ARBS"), 1, ARA_KBD_LATIN), 1);
    EXPECT_EQ(CursorToLogical(Ar("ARBS"), 1, ARA_KBD_ARABIC), 3);
    EXPECT_EQ(CursorToLogical(Ar("abARB"), 2, ARA_KBD_ARABIC), 5);
    EXPECT_EQ(CursorToLogical("", 0, ARA_KBD_LATIN), 0);
    EXPECT_EQ(CursorToLogical("", 0, ARA_KBD_ARABIC), 0);
    EXPECT_EQ(CursorToLogical(s, -3, ARA_KBD_LATIN), 0);
    AraSetDirection(ARA_DIR_RTL);
    EXPECT_EQ(CursorToLogical(Ar("ARB"), 0, ARA_KBD_ARABIC), 3);
    EXPECT_EQ(CursorToLogical(Ar("ARB"), 3, ARA_KBD_ARABIC), 0);
}

/* With contextual processing off nothing is reordered or shaped. */
TEST_F(Reorder, ContextOff)
{
    AraContextOff();
    const std::string s = Ar("abARBcd");
    std::string inplace = s;
    EXPECT_EQ(AraConvertInPlace(&inplace[0]), 0);
    EXPECT_EQ(inplace, s);
    std::vector<char> d(s.size() + 1, 'x');
    EXPECT_EQ(AraLogicalToVisual(d.data(), s.c_str()), 0);
    EXPECT_EQ(std::string(d.data()), s);
    int v = -1;
    EXPECT_EQ(AraLogicalToVisualPos(nullptr, s.c_str(), 2, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(AraVisualToLogicalPos(nullptr, s.c_str(), -4, &v), 0);
    EXPECT_EQ(v, -4);
    AraRange r{};
    r.in = {6, 3};
    EXPECT_EQ(AraLogicalToVisualRange(nullptr, s.c_str(), &r), 0);
    EXPECT_EQ(Collect(r), (Runs{{6, 3}}));
    r.in = {-1, 99};
    EXPECT_EQ(AraVisualToLogicalRange(nullptr, s.c_str(), &r), 0);
    EXPECT_EQ(Collect(r), (Runs{{-1, 99}}));
    EXPECT_EQ(AraDirectionAt(nullptr, s.c_str(), 3), 1);
    /* the text is shown in logical order, so the cursor stays where it is */
    EXPECT_EQ(CursorToVisual(s, 3, ARA_KBD_ARABIC), 3);
    EXPECT_EQ(CursorToLogical(s, 3, ARA_KBD_LATIN), 3);

    /* counted forms keep every byte, NULs included, and terminate */
    const char src[3] = {'a', 0, 'b'};
    std::unique_ptr<char[]> dst(new char[4]);
    std::memset(dst.get(), 'x', 4);
    EXPECT_EQ(AraLogicalToVisualN(dst.get(), src, 3), 0);
    EXPECT_EQ(Hex(std::string(dst.get(), 4)), "61 00 62 00");
    std::memset(dst.get(), 'x', 4);
    r.in = {0, 2};
    EXPECT_EQ(AraLogicalToVisualRangeN(dst.get(), src, &r, 3), 0);
    EXPECT_EQ(Hex(std::string(dst.get(), 4)), "61 00 62 00");
}

namespace {
void *FailingAlloc(size_t) { return nullptr; }

struct AllocationFails {
    AllocationFails() { ara_cell_alloc = FailingAlloc; }
    ~AllocationFails() { ara_cell_alloc = std::malloc; }
};
}  // namespace

/* Without a cell array: the answers of an empty string, an unconverted copy
 * of at most the given length, and -1.  Only a long string needs the heap;
 * a line of ordinary length converts all the same. */
TEST_F(Reorder, AllocationFailure)
{
    AllocationFails fail;
    std::string s;
    while (s.size() < 600) s += Ar("abARB");
    const int n = static_cast<int>(s.size());
    std::unique_ptr<char[]> src(new char[n]);
    s.copy(src.get(), n);
    std::unique_ptr<char[]> dst(new char[n + 1]);
    EXPECT_EQ(AraLogicalToVisualN(dst.get(), src.get(), n), -1);
    EXPECT_EQ(std::string(dst.get(), n + 1), s + '\0');
    std::vector<char> d(n + 1, 'x');
    EXPECT_EQ(AraLogicalToVisual(d.data(), s.c_str()), -1);
    EXPECT_EQ(std::string(d.data()), s);
    int v = 42;
    EXPECT_EQ(AraLogicalToVisualPos(nullptr, s.c_str(), 2, &v), -1);
    EXPECT_EQ(v, 42);
    AraRange r{};
    r.in = {0, 5};
    r.nbrange = 3;
    EXPECT_EQ(AraLogicalToVisualRangeN(nullptr, src.get(), &r, n), -1);
    EXPECT_EQ(r.nbrange, 0);
    EXPECT_EQ(AraDirectionAt(nullptr, s.c_str(), 3), 1);
    EXPECT_EQ(AraCursorLogicalToVisual(d.data(), s.c_str(), 1, &v, ARA_KBD_LATIN), -1);
    EXPECT_EQ(AraCursorVisualToLogical(d.data(), s.c_str(), 1, &v, ARA_KBD_LATIN), -1);

    std::vector<char> line(8, 'x');
    EXPECT_EQ(AraLogicalToVisual(line.data(), Ar("abARB").c_str()), 0);
    EXPECT_EQ(AraVisualToLogicalPos(nullptr, Ar("abARB").c_str(), 2, &v), 0);
    EXPECT_EQ(v, 4);
}

TEST_F(Reorder, SimpleVisual)
{
    std::vector<char> d(32);
    EXPECT_EQ(AraSimpleVisual(d.data(), Ar("abARBcd").c_str()), 0);
    EXPECT_EQ(Notation(d.data()), "abBRAcd");
    EXPECT_EQ(AraSimpleVisual(d.data(), Ar("xA`1`2Ry").c_str()), 0);
    EXPECT_EQ(Notation(d.data()), "xR`1`2Ay");
    /* reversed bytes pass through the map: fathatan 0xEB becomes 0xC8 */
    EXPECT_EQ(AraSimpleVisual(d.data(), Ar("A`F").c_str()), 0);
    EXPECT_EQ(Notation(d.data()), "BA");
    AraSetDirection(ARA_DIR_RTL);
    EXPECT_EQ(AraSimpleVisual(d.data(), Ar("AB cd R").c_str()), 0);
    EXPECT_EQ(Notation(d.data()), "R cd BA");
    std::string inplace = Ar("ab AB");
    EXPECT_EQ(AraSimpleVisual(&inplace[0], inplace.c_str()), 0);
    EXPECT_EQ(Notation(inplace), "BAab ");
    AraContextOff();
    EXPECT_EQ(AraSimpleVisual(d.data(), Ar("AB cd").c_str()), 0);
    EXPECT_EQ(Notation(d.data()), "AB cd");
}

/* ---- invariants over random strings ---- */

namespace {

const std::vector<std::string> &Alphabet()
{
    static const std::vector<std::string> a = [] {
        std::vector<std::string> v;
        for (const char *n : {"A", "B", "L", "S", "R", "U", "`h", "`m", "`,", "`_", "`f", "`s", "`o", "`F",
                              "`1", "`2", "`9", "a", "b", "z", "1", "2", ".", " ", " ", "(", ")", "-", "`xf5", "`xff"})
            v.push_back(Ar(n));
        return v;
    }();
    return a;
}

}  // namespace

TEST_F(Reorder, RandomStringInvariants)
{
    std::mt19937 rng(20241217);
    const int kStrings = 2500;
    for (int k = 0; k < kStrings; ++k) {
        const int dir = rng() % 2 ? ARA_DIR_RTL : ARA_DIR_LTR;
        AraSetDirection(dir);
        AraSetNeutral(rng() % 2 ? " ()-" : "");
        AraSetState(ARA_FLAG_CONTEXT | (rng() % 2 ? ARA_FLAG_HINDI : 0) | (rng() % 2 ? ARA_FLAG_DATA_PROC : 0) |
                    (rng() % 2 ? ARA_FLAG_TASHKIL : 0));
        std::string s;
        const int len = static_cast<int>(rng() % 24);
        while (static_cast<int>(s.size()) < len) s += Alphabet()[rng() % Alphabet().size()];
        const int n = static_cast<int>(s.size());
        SCOPED_TRACE(Notation(s) + (dir == ARA_DIR_RTL ? " rtl" : " ltr"));

        /* exact-size buffers: no terminator after the source */
        std::unique_ptr<char[]> src(new char[n ? n : 1]);
        std::unique_ptr<char[]> dst(new char[n + 1]);
        s.copy(src.get(), n);
        ASSERT_EQ(AraLogicalToVisualN(dst.get(), src.get(), n), 0);
        ASSERT_EQ(dst[n], 0);

        /* the visual order is a permutation, and the two maps are inverse */
        std::vector<int> log_of(n), vis_of(n);
        std::vector<bool> seen(n, false);
        for (int v = 0; v < n; ++v) {
            ASSERT_EQ(AraVisualToLogicalPos(nullptr, s.c_str(), v, &log_of[v]), 0);
            ASSERT_GE(log_of[v], 0);
            ASSERT_LT(log_of[v], n);
            ASSERT_FALSE(seen[log_of[v]]);
            seen[log_of[v]] = true;
            ASSERT_EQ(AraLogicalToVisualPos(nullptr, s.c_str(), log_of[v], &vis_of[log_of[v]]), 0);
            ASSERT_EQ(vis_of[log_of[v]], v);
            EXPECT_EQ(AraDirectionAt(nullptr, s.c_str(), v), AraIsRtl(static_cast<unsigned char>(s[log_of[v]])) ? 2 : 1);
        }

        /* a logical range covers exactly its visual cells */
        int a = static_cast<int>(rng() % (n + 3)) - 1, b = static_cast<int>(rng() % (n + 3)) - 1;
        AraRange r{};
        r.in = {a, b};
        ASSERT_EQ(AraLogicalToVisualRangeN(dst.get(), src.get(), &r, n), 0);
        ASSERT_LE(r.nbrange, ARA_MAX_RANGES);
        std::vector<bool> sel(n, false);
        for (int j = std::max(0, std::min(a, b)); j < std::min(n, std::max(a, b)); ++j) sel[vis_of[j]] = true;
        EXPECT_EQ(Collect(r), ara_model::RunsOf(sel, false));

        /* a visual range covers exactly its logical cells */
        if (n > 0) {
            std::fill(sel.begin(), sel.end(), false);
            int va = std::min(std::max(a, 0), n - 1), vb = std::min(std::max(b, 0), n - 1);
            for (int v = std::min(va, vb); v <= std::max(va, vb); ++v) sel[log_of[v]] = true;
            r.in = {a, b};
            ASSERT_EQ(AraVisualToLogicalRange(nullptr, s.c_str(), &r), 0);
            EXPECT_EQ(Collect(r), ara_model::RunsOf(sel, true));
        }

        /* cursors stay inside the line, and the place a cursor is drawn
         * at maps back to its position */
        for (int kbd : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
            int p = static_cast<int>(rng() % (n + 2));
            int v = CursorToVisual(s, p, kbd);
            EXPECT_GE(v, 0);
            EXPECT_LE(v, n);
            EXPECT_EQ(CursorToLogical(s, v, kbd), std::min(p, n));
        }
    }
}

/* ---- the layer against the plain model of its rules ---- */

/* Lines short enough for the stack and long ones on the heap, with every
 * setting the conversion reads: the engine's order, output, positions,
 * ranges, directions and cursors are the model's. */
TEST_F(Reorder, EngineFollowsTheModel)
{
    std::mt19937 rng(4711);
    const char *neutrals[] = {"", " ", " ()-", "(`,1"};
    for (int k = 0; k < 1200; ++k) {
        const bool rtl = rng() % 3 != 0;
        AraSetDirection(rtl ? ARA_DIR_RTL : ARA_DIR_LTR);
        const std::string neutral = Ar(neutrals[rng() % 4]);
        AraSetNeutral(neutral.c_str());
        AraSetSeparator(rng() % 4 ? 0xAC : '.');
        AraSetState(ARA_FLAG_CONTEXT | (rng() % 2 ? ARA_FLAG_HINDI : 0) | (rng() % 2 ? ARA_FLAG_DATA_PROC : 0) |
                    (rng() % 2 ? ARA_FLAG_TASHKIL : 0));
        ara_cntx.blank = rng() % 5 ? ' ' : '_';
        /* words of one script or the other, sometimes with marks and numbers */
        const bool marks = rng() % 2, numbers = rng() % 2;
        /* mostly short lines; every tenth of any length up to past the
         * stack's limit, every tenth at a block size the reordering works
         * in (eight and sixty-four bytes, the stack's 512) or one off */
        const int len = k % 10 == 0   ? static_cast<int>(rng() % 700)
                        : k % 10 == 5 ? 64 * (1 + static_cast<int>(rng() % 11)) - 1 + static_cast<int>(rng() % 3)
                        : k % 10 == 7 ? 8 * (1 + static_cast<int>(rng() % 8)) - 1 + static_cast<int>(rng() % 3)
                                      : static_cast<int>(rng() % 40);
        std::string s;
        while (static_cast<int>(s.size()) < len) {
            const std::string &piece = Alphabet()[rng() % Alphabet().size()];
            const unsigned char first = static_cast<unsigned char>(piece[0]);
            if (!marks && (ara_char_props[first] & ARA_CP_HARAKA)) continue;
            if (!numbers && (ara_char_props[first] & ARA_CP_HINDI)) continue;
            s += piece;
        }
        const int n = static_cast<int>(s.size());
        SCOPED_TRACE(Notation(s) + (rtl ? " rtl" : " ltr") + " neutral \"" + Notation(neutral) + "\"");
        const ara_model::Settings m = ara_model::Settings::Of(ara_cntx);

        const std::vector<int> order = ara_model::Order(m, s);
        ASSERT_EQ(static_cast<int>(order.size()), n);
        /* every visual index of a short line, every seventh of a long one
         * (each look is a whole conversion) */
        for (int v = n > 64 ? k % 7 : 0; v < n; v += n > 64 ? 7 : 1) {
            int j = -1;
            ASSERT_EQ(AraVisualToLogicalPos(nullptr, s.c_str(), v, &j), 0);
            ASSERT_EQ(j, order[v]) << "visual " << v;
            ASSERT_EQ(AraDirectionAt(nullptr, s.c_str(), v), ara_model::Rtl(m, static_cast<unsigned char>(s[j])) ? 2 : 1)
                << "visual " << v;
        }
        std::vector<char> dst(n + 1, 'x');
        ASSERT_EQ(AraLogicalToVisualN(dst.data(), s.data(), n), 0);
        EXPECT_EQ(Hex(std::string(dst.data(), n)), Hex(ara_model::Convert(m, s)));
        EXPECT_EQ(dst[n], 0);

        const int a = static_cast<int>(rng() % (n + 3)) - 1, b = static_cast<int>(rng() % (n + 3)) - 1;
        EXPECT_EQ(AraDirectionAt(nullptr, s.c_str(), a), ara_model::DirectionAt(m, s, a));
        AraRange r{};
        r.in = {a, b};
        ASSERT_EQ(AraLogicalToVisualRange(nullptr, s.c_str(), &r), 0);
        EXPECT_EQ(Collect(r), ara_model::LogicalRangeToVisual(m, s, a, b));
        r.in = {a, b};
        ASSERT_EQ(AraVisualToLogicalRange(nullptr, s.c_str(), &r), 0);
        EXPECT_EQ(Collect(r), ara_model::VisualRangeToLogical(m, s, a, b));
        /* the counted forms read an exact-size source, no terminator */
        std::unique_ptr<char[]> exact(new char[n ? n : 1]);
        s.copy(exact.get(), n);
        for (int kbd : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
            const int p = static_cast<int>(rng() % (n + 3)) - 1;
            const int v = CursorToVisual(s, p, kbd);
            EXPECT_EQ(v, ara_model::CursorToVisual(m, s, p, kbd)) << "p " << p;
            /* the model searches every position: on long lines the answer
             * is checked through the model's own forward mapping */
            const int q = CursorToLogical(s, p, kbd);
            if (n <= 64)
                EXPECT_EQ(q, ara_model::CursorToLogical(m, s, p, kbd)) << "v " << p;
            else
                EXPECT_EQ(ara_model::CursorToVisual(m, s, q, kbd), std::max(0, std::min(p, n))) << "v " << p;
            int vn = -1, qn = -1;
            std::fill(dst.begin(), dst.end(), 'x');
            ASSERT_EQ(AraCursorLogicalToVisualN(dst.data(), exact.get(), p, &vn, kbd, n), 0);
            EXPECT_EQ(vn, v) << "counted, p " << p;
            EXPECT_EQ(Hex(std::string(dst.data(), n)), Hex(ara_model::Convert(m, s)));
            EXPECT_EQ(dst[n], 0);
            ASSERT_EQ(AraCursorVisualToLogicalN(nullptr, exact.get(), p, &qn, kbd, n), 0);
            EXPECT_EQ(qn, q) << "counted, v " << p;
        }
    }
}

/* A right-to-left line is classified eight characters at a time by code
 * ranges where it can: every byte, alone or twice, at every place of such
 * a group, among Arabic letters and Latin text, with and without a neutral
 * list, is ordered and shaped as the model says. */
TEST_F(Reorder, EveryByteInEveryPlaceOfAGroup)
{
    AraSetDirection(ARA_DIR_RTL);
    const std::string backgrounds[] = {Ar("ABCDEFGHIJKLMNOPQRSTUVWX"), Ar("ab cdefg hijk lmnopq rstu"),
                                       Ar("AB cd EF gh IJ kl MN op QR")};
    for (const char *neutral : {"", " ()"}) {
        AraSetNeutral(neutral);
        const ara_model::Settings m = Model();
        for (const std::string &background : backgrounds)
            for (int b = 1; b < 256; ++b)
                for (size_t at = 0; at < 32; ++at) {
                    /* the byte alone, or twice (a number of two digits) */
                    std::string s = background;
                    s[at % 16] = static_cast<char>(b);
                    if (at >= 16) s[at % 16 + 1] = static_cast<char>(b);
                    std::vector<char> dst(s.size() + 1);
                    ASSERT_EQ(AraLogicalToVisualN(dst.data(), s.data(), static_cast<int>(s.size())), 0);
                    ASSERT_EQ(Hex(std::string(dst.data(), s.size())), Hex(ara_model::Convert(m, s)))
                        << Notation(s) << " neutral \"" << neutral << "\"";
                }
    }
}

/* The right-to-left reordering of a short line finds its Latin runs in
 * sixty-four-bit masks, eight characters at a time where the code ranges
 * allow.  A Latin word of one to three letters (or one spanning blocks)
 * starting at each block boundary or one off it, in lines whose length is
 * at a boundary or one off it, up to past the stack's limit, with and
 * without neutral characters: ordered and shaped as the model says, and a
 * visual index in the word maps to the logical one the model gives. */
TEST_F(Reorder, LatinWordsAtBlockBoundaries)
{
    AraSetDirection(ARA_DIR_RTL);
    std::vector<int> lengths;
    for (int block = 64; block <= 576; block += 64)
        for (int d : {-1, 0, 1}) lengths.push_back(block + d);
    std::vector<int> starts = {0, 1, 7, 8, 9, 15, 16, 17};
    for (int block = 64; block < 576; block += 64)
        for (int d : {-2, -1, 0, 1}) starts.push_back(block + d);
    const std::string arabic = Ar("BLSRAUMNOEH");
    int checked = 0;
    for (const char *neutral : {"", " ()"}) {
        AraSetNeutral(neutral);
        const ara_model::Settings m = Model();
        for (int len : lengths)
            for (int start : starts)
                for (int word : {1, 2, 3, 70}) {
                    if (start + word > len) continue;
                    std::string s;
                    for (int j = 0; j < len; ++j) s += arabic[static_cast<size_t>(j) % arabic.size()];
                    for (int j = 0; j < word; ++j) s[static_cast<size_t>(start + j)] = static_cast<char>('a' + j % 26);
                    SCOPED_TRACE("length " + std::to_string(len) + ", word of " + std::to_string(word) + " at " +
                                 std::to_string(start) + ", neutral \"" + neutral + "\"");
                    std::vector<char> dst(s.size() + 1);
                    ASSERT_EQ(AraLogicalToVisualN(dst.data(), s.data(), len), 0);
                    ASSERT_EQ(Hex(std::string(dst.data(), s.size())), Hex(ara_model::Convert(m, s)));
                    const std::vector<int> order = ara_model::Order(m, s);
                    const int v = ara_model::Inverse(order)[static_cast<size_t>(start)];
                    int j = -1;
                    ASSERT_EQ(AraVisualToLogicalPos(nullptr, s.c_str(), v, &j), 0);
                    ASSERT_EQ(j, start);
                    ++checked;
                }
    }
    EXPECT_GT(checked, 1000);
}
