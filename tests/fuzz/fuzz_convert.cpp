// The layer's conversions under any settings and text: the counted form
// writes exactly n bytes and a terminator, every form agrees with it, the
// same call twice gives the same answer, the visual order is a permutation
// whose two position maps are inverse, and the output, the order, the
// directions and the range runs are those of the plain model of the rules.
#include "ara_model.h"
#include "fuzz_layer.h"

#include <algorithm>

namespace {

// Checks the position maps of a NUL-free text at a few visual indexes, or
// at all of them (with the permutation) for a short one.
void CheckPositions(const std::vector<unsigned> &picks, const std::string &s, bool on)
{
    const ara_model::Settings model = ara_model::Settings::Of(ara_cntx);
    const std::vector<int> order = on ? ara_model::Order(model, s) : std::vector<int>();
    const int n = static_cast<int>(s.size());
    std::vector<int> sample;
    if (n <= 300) {
        for (int v = 0; v < n; ++v) sample.push_back(v);
    } else {
        sample = {0, n - 1, 512};
        for (unsigned p : picks) sample.push_back(static_cast<int>(p % static_cast<unsigned>(n)));
        if (n > 4096) sample.resize(4);  // each look is a whole conversion
    }
    std::vector<char> seen(static_cast<size_t>(n), 0);
    for (int v : sample) {
        int l = -1, back = -1;
        ZV_FUZZ_CHECK(AraVisualToLogicalPos(nullptr, s.c_str(), v, &l) == 0);
        ZV_FUZZ_CHECK(l >= 0 && l < n);
        if (!on) ZV_FUZZ_CHECK(l == v);
        if (on) ZV_FUZZ_CHECK(l == order[static_cast<size_t>(v)]);
        if (n <= 300) {
            ZV_FUZZ_CHECK(!seen[static_cast<size_t>(l)]);
            seen[static_cast<size_t>(l)] = 1;
        }
        ZV_FUZZ_CHECK(AraLogicalToVisualPos(nullptr, s.c_str(), l, &back) == 0);
        ZV_FUZZ_CHECK(back == v);
        const int dir = AraDirectionAt(nullptr, s.c_str(), v);
        if (on)
            ZV_FUZZ_CHECK(dir == (ara_model::Rtl(model, static_cast<unsigned char>(s[static_cast<size_t>(l)]))
                                      ? ARA_DIR_RTL
                                      : ARA_DIR_LTR));
        else
            ZV_FUZZ_CHECK(dir == ARA_DIR_LTR);
    }
}

// Runs of bytes from 0xA0 up reversed (in a left-to-right base with their
// Arabic-Indic digit runs in their own order), other runs kept in order,
// the runs themselves in reverse order in a right-to-left base, and the
// reversed bytes passed through the plain glyph table.
std::string SimpleVisual(const std::string &s, bool on)
{
    if (!on) return s;
    auto high = [](char ch) { return static_cast<unsigned char>(ch) >= 0xA0; };
    auto digit = [](char ch) { return (ara_char_props[static_cast<unsigned char>(ch)] & ARA_CP_HINDI) != 0; };
    std::vector<std::string> runs;
    for (size_t i = 0; i < s.size();) {
        size_t e = i;
        while (e < s.size() && high(s[e]) == high(s[i])) ++e;
        runs.push_back(s.substr(i, e - i));
        i = e;
    }
    const bool rtl = AraGetDirection() == ARA_DIR_RTL;
    std::string out;
    for (size_t r = 0; r < runs.size(); ++r) {
        std::string run = runs[rtl ? runs.size() - 1 - r : r];
        if (!high(run[0])) {
            out += run;
            continue;
        }
        std::vector<std::string> parts;  // digit runs whole, other bytes one by one
        for (size_t i = 0; i < run.size();) {
            size_t e = i + 1;
            if (!rtl && digit(run[i]))
                while (e < run.size() && digit(run[e])) ++e;
            parts.push_back(run.substr(i, e - i));
            i = e;
        }
        for (auto p = parts.rbegin(); p != parts.rend(); ++p)
            for (char ch : *p) out += static_cast<char>(ara_simple_map[static_cast<unsigned char>(ch) - 0xA0]);
    }
    return out;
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
    AraRange r{};
    r.in = {in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>()};
    std::vector<unsigned> picks;
    for (int k = 0; k < 4; ++k) picks.push_back(in.ConsumeIntegral<unsigned>());
    const std::string text = zvfuzz::TakeText(in);
    const int n = static_cast<int>(text.size());

    // The counted form: exactly n bytes and a terminator, NULs included.
    auto src = zvfuzz::Exact(text, false);
    std::unique_ptr<char[]> out(new char[text.size() + 1]);
    ZV_FUZZ_CHECK(AraLogicalToVisualN(out.get(), src.get(), n) == 0);
    ZV_FUZZ_CHECK(out[text.size()] == '\0');
    if (!on) ZV_FUZZ_CHECK(std::memcmp(out.get(), src.get(), text.size()) == 0);
    const ara_model::Settings model = ara_model::Settings::Of(ara_cntx);
    if (on) ZV_FUZZ_CHECK(std::string(out.get(), text.size()) == ara_model::Convert(model, text));
    // Every further form is a whole conversion again: a long text (slow
    // under the sanitizers) goes through the ones that differ most.
    const bool all = n <= 4096;
    std::unique_ptr<char[]> again(new char[text.size() + 1]);
    if (all) {
        ZV_FUZZ_CHECK(AraLogicalToVisualN(again.get(), src.get(), n) == 0);
        ZV_FUZZ_CHECK(std::memcmp(out.get(), again.get(), text.size() + 1) == 0);
    }

    // A range through the counted form converts the same way.
    ZV_FUZZ_CHECK(AraLogicalToVisualRangeN(again.get(), src.get(), &r, n) == 0);
    ZV_FUZZ_CHECK(std::memcmp(out.get(), again.get(), text.size() + 1) == 0);
    ZV_FUZZ_CHECK(r.nbrange >= 0 && r.nbrange <= ARA_MAX_RANGES);
    if (on) {
        const ara_model::Runs runs = ara_model::LogicalRangeToVisual(model, text, r.in.start, r.in.end);
        ZV_FUZZ_CHECK(static_cast<int>(runs.size()) == r.nbrange);
        for (size_t k = 0; k < runs.size(); ++k)
            ZV_FUZZ_CHECK(runs[k].first == r.range[k].start && runs[k].second == r.range[k].end);
    }

    // The string forms on the text up to its first NUL agree with it.
    const std::string cs(text.c_str());
    const size_t m = cs.size();
    auto csrc = zvfuzz::Exact(cs, true);
    std::unique_ptr<char[]> counted(new char[m + 1]);
    ZV_FUZZ_CHECK(AraLogicalToVisualN(counted.get(), csrc.get(), static_cast<int>(m)) == 0);
    std::unique_ptr<char[]> str(new char[m + 1]);
    ZV_FUZZ_CHECK(AraLogicalToVisual(str.get(), csrc.get()) == 0);
    ZV_FUZZ_CHECK(std::memcmp(str.get(), counted.get(), m + 1) == 0);
    if (all) {
        ZV_FUZZ_CHECK(AraConvertKeepOp(str.get(), csrc.get()) == 0);
        ZV_FUZZ_CHECK(std::memcmp(str.get(), counted.get(), m + 1) == 0);
    }
    auto inPlace = zvfuzz::Exact(cs, true);
    ZV_FUZZ_CHECK(AraConvertInPlace(inPlace.get()) == 0);
    ZV_FUZZ_CHECK(std::memcmp(inPlace.get(), counted.get(), m + 1) == 0);
    // The position forms write the same visual string.
    if (all && m > 0) {
        int v = 0;
        ZV_FUZZ_CHECK(AraLogicalToVisualPos(str.get(), csrc.get(), 0, &v) == 0);
        ZV_FUZZ_CHECK(std::memcmp(str.get(), counted.get(), m + 1) == 0);
    }

    // The plain reversal without shaping, against its rule written out.
    std::unique_ptr<char[]> simple(new char[m + 1]);
    ZV_FUZZ_CHECK(AraSimpleVisual(simple.get(), csrc.get()) == 0);
    ZV_FUZZ_CHECK(std::string(simple.get(), m + 1) == SimpleVisual(cs, on) + std::string(1, '\0'));

    CheckPositions(picks, cs, on);
    return 0;
}
