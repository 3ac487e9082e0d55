// Cursor, position, range and direction mappings with indexes anywhere in
// the int range: the answers stay inside the line (or follow the rule for
// positions past it), ranges keep to three ascending runs inside the line,
// each mapping writes the same visual string as the plain conversion, and
// every answer is the plain model's of the rules (a visual cursor's
// position is the one the model places there).
#include "ara_model.h"
#include "fuzz_layer.h"

#include <algorithm>
#include <climits>

namespace {

// An index chosen before the text is known: raw, near the start, near
// the end, or an extreme.
struct Index {
    int kind;
    int value;
    int Resolve(int n) const
    {
        switch (kind) {
        case 0: return value;
        case 1: return value % 4;
        case 2: return n + value % 4;
        default: return value & 1 ? INT_MAX : INT_MIN;
        }
    }
};

Index TakeIndex(FuzzedDataProvider &in)
{
    return {in.ConsumeIntegralInRange(0, 3), in.ConsumeIntegral<int>()};
}

struct Query {
    int op;
    Index a, b;
    int kbd;
};

// Runs of a range: at most three, ascending, inside [0, n] (exclusive
// ends) or [0, n - 1] (inclusive ends).
void CheckRuns(const AraRange &r, int n, bool inclusive)
{
    ZV_FUZZ_CHECK(r.nbrange >= 0 && r.nbrange <= ARA_MAX_RANGES);
    int prev = -1;
    for (int k = 0; k < r.nbrange; ++k) {
        const AraPair &p = r.range[k];
        ZV_FUZZ_CHECK(p.start >= 0 && p.start > prev);
        ZV_FUZZ_CHECK(inclusive ? p.end >= p.start && p.end < n : p.end > p.start && p.end <= n);
        prev = p.end;
    }
}

// The runs a set of selected cells makes, those past the third merged into
// it.
std::vector<AraPair> Runs(const std::vector<char> &sel, bool inclusive)
{
    std::vector<AraPair> all;
    const int n = static_cast<int>(sel.size());
    for (int s = 0; s < n;) {
        if (!sel[static_cast<size_t>(s)]) {
            ++s;
            continue;
        }
        int t = s;
        while (t < n && sel[static_cast<size_t>(t)]) ++t;
        all.push_back({s, inclusive ? t - 1 : t});
        s = t;
    }
    if (all.size() > ARA_MAX_RANGES) {
        all[ARA_MAX_RANGES - 1].end = all.back().end;
        all.resize(ARA_MAX_RANGES);
    }
    return all;
}

// A short line's range answer covers exactly the cells of the range.
void CheckCoverage(const std::string &s, const AraRange &r, int a, int b, bool toVisual)
{
    const int n = static_cast<int>(s.size());
    if (n == 0 || n > 200) return;
    std::vector<char> sel(static_cast<size_t>(n), 0);
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    if (toVisual) {
        int lo = clamp(std::min(a, b), 0, n), hi = clamp(std::max(a, b), 0, n);
        for (int j = lo; j < hi; ++j) {
            int v = -1;
            ZV_FUZZ_CHECK(AraLogicalToVisualPos(nullptr, s.c_str(), j, &v) == 0);
            sel[static_cast<size_t>(v)] = 1;
        }
    } else {
        int lo = clamp(std::min(a, b), 0, n - 1), hi = clamp(std::max(a, b), 0, n - 1);
        for (int v = lo; v <= hi; ++v) {
            int l = -1;
            ZV_FUZZ_CHECK(AraVisualToLogicalPos(nullptr, s.c_str(), v, &l) == 0);
            sel[static_cast<size_t>(l)] = 1;
        }
    }
    const std::vector<AraPair> want = Runs(sel, !toVisual);
    ZV_FUZZ_CHECK(static_cast<int>(want.size()) == r.nbrange);
    for (size_t k = 0; k < want.size(); ++k)
        ZV_FUZZ_CHECK(want[k].start == r.range[k].start && want[k].end == r.range[k].end);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zvfuzz::CleanEnvironment(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    zvfuzz::ApplySettings(in);
    const bool on = (AraGetState() & ARA_FLAG_CONTEXT) != 0;
    std::vector<Query> queries(static_cast<size_t>(in.ConsumeIntegralInRange(1, 8)));
    for (Query &q : queries) {
        q.op = in.ConsumeIntegralInRange(0, 7);
        q.a = TakeIndex(in);
        q.b = TakeIndex(in);
        q.kbd = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(1, 2);
    }
    const std::string cs(zvfuzz::TakeText(in).c_str());
    const int n = static_cast<int>(cs.size());
    auto src = zvfuzz::Exact(cs, true);
    std::unique_ptr<char[]> visual(new char[cs.size() + 1]);
    ZV_FUZZ_CHECK(AraLogicalToVisual(visual.get(), src.get()) == 0);
    std::unique_ptr<char[]> dest(new char[cs.size() + 1]);
    auto sameVisual = [&] { ZV_FUZZ_CHECK(std::memcmp(dest.get(), visual.get(), cs.size() + 1) == 0); };
    const ara_model::Settings model = ara_model::Settings::Of(ara_cntx);
    if (on) ZV_FUZZ_CHECK(std::string(visual.get(), cs.size()) == ara_model::Convert(model, cs));

    for (const Query &q : queries) {
        const int a = q.a.Resolve(n), b = q.b.Resolve(n);
        int got = INT_MIN;
        switch (q.op) {
        case 0:  // logical cursor to visual; the counted form answers alike
            ZV_FUZZ_CHECK(AraCursorLogicalToVisualN(dest.get(), src.get(), a, &got, q.kbd, n) == 0);
            sameVisual();
            {
                int plain = INT_MIN;
                ZV_FUZZ_CHECK(AraCursorLogicalToVisual(nullptr, src.get(), a, &plain, q.kbd) == 0);
                ZV_FUZZ_CHECK(plain == got);
            }
            if (on)
                ZV_FUZZ_CHECK(got >= 0 && got <= n && got == ara_model::CursorToVisual(model, cs, a, q.kbd));
            else
                ZV_FUZZ_CHECK(got == (a < 0 ? 0 : a));
            break;
        case 1:  // visual cursor to logical: the position whose cursor stands there
            ZV_FUZZ_CHECK(AraCursorVisualToLogical(dest.get(), src.get(), a, &got, q.kbd) == 0);
            sameVisual();
            {
                int counted = INT_MIN;
                ZV_FUZZ_CHECK(AraCursorVisualToLogicalN(nullptr, src.get(), a, &counted, q.kbd, n) == 0);
                ZV_FUZZ_CHECK(counted == got);
            }
            if (on)
                ZV_FUZZ_CHECK(got >= 0 && got <= n &&
                              ara_model::CursorToVisual(model, cs, got, q.kbd) == std::max(0, std::min(a, n)));
            else
                ZV_FUZZ_CHECK(got == (a < 0 ? 0 : a));
            break;
        case 2:  // positions: inside the line a cell, at or past its end itself
        case 3: {
            const bool toVisual = q.op == 2;
            ZV_FUZZ_CHECK((toVisual ? AraLogicalToVisualPos(dest.get(), src.get(), a, &got)
                                    : AraVisualToLogicalPos(dest.get(), src.get(), a, &got)) == 0);
            sameVisual();
            if (!on || n == 0 || a >= n)
                ZV_FUZZ_CHECK(got == a);
            else
                ZV_FUZZ_CHECK(got >= 0 && got < n);
            if (on)
                ZV_FUZZ_CHECK(got == (toVisual ? ara_model::LogicalToVisual(model, cs, a)
                                               : ara_model::VisualToLogical(model, cs, a)));
            break;
        }
        case 4:  // ranges: logical to visual runs, visual to logical runs
        case 5: {
            const bool toVisual = q.op == 4;
            AraRange r{};
            r.in = {a, b};
            ZV_FUZZ_CHECK((toVisual ? AraLogicalToVisualRange(dest.get(), src.get(), &r)
                                    : AraVisualToLogicalRange(dest.get(), src.get(), &r)) == 0);
            sameVisual();
            if (on) {
                CheckRuns(r, n, !toVisual);
                CheckCoverage(cs, r, a, b, toVisual);
                const ara_model::Runs runs = toVisual ? ara_model::LogicalRangeToVisual(model, cs, a, b)
                                                      : ara_model::VisualRangeToLogical(model, cs, a, b);
                ZV_FUZZ_CHECK(static_cast<int>(runs.size()) == r.nbrange);
                for (size_t k = 0; k < runs.size(); ++k)
                    ZV_FUZZ_CHECK(runs[k].first == r.range[k].start && runs[k].second == r.range[k].end);
            } else {
                ZV_FUZZ_CHECK(r.nbrange == 1 && r.range[0].start == a && r.range[0].end == b);
            }
            break;
        }
        case 6: {  // direction at a visual index
            const int d = AraDirectionAt(dest.get(), src.get(), a);
            sameVisual();
            ZV_FUZZ_CHECK(d == ARA_DIR_LTR || d == ARA_DIR_RTL);
            ZV_FUZZ_CHECK(d == (on ? ara_model::DirectionAt(model, cs, a) : ARA_DIR_LTR));
            break;
        }
        default: {  // direction boundary, logical and visual
            const int d = AraCntxDirBoundary(&ara_cntx, src.get(), a, q.kbd & 1);
            ZV_FUZZ_CHECK(d >= 0 && d <= 2);
            if (a <= 0 || a > n) ZV_FUZZ_CHECK(d == 0);
            ZV_FUZZ_CHECK(d == ara_model::Boundary(model, cs, a, q.kbd & 1));
            break;
        }
        }
    }
    return 0;
}
