// The visual order of a line and the cursor mapping on it.  The layer
// answers a cursor question by converting the whole line; a long line
// would be converted again for every cursor paint, scroll and click.
// Here the layer's own run rule places one index from its neighbours, and
// the layer's rules for the side of a direction boundary are applied to
// it.  The tests compare each answer with the layer's.
#include <cstring>

#include "ara.h"
#include "layout_p.h"

namespace zvtext {

namespace {

inline unsigned char Byte(const std::string &s, int i) { return static_cast<unsigned char>(s[static_cast<size_t>(i)]); }

// The run rule of the layer's reordering, answered for one index at a
// time.  In a left-to-right base an Arabic run (Arabic-Indic digits
// included) is shown reversed in its own place; in a right-to-left base
// the whole line is, except runs of Latin text; a number of Arabic-Indic
// digits (single separators between digits included) keeps its
// left-to-right order either way.  So where an index goes depends only on
// the run and the number around it, found by looking at its neighbours:
// no pass over the line.
class Runs {
   public:
    Runs(const VisualOrder &order, const std::string &s)
        : o_(order), s_(reinterpret_cast<const unsigned char *>(s.data())), n_(static_cast<int>(s.size())) {}

    int VisualOf(int j) const {
        int lo, hi;
        if (o_.direction != ARA_DIR_RTL) {
            if (!Arabic(j)) return j;
            Around(j, &Runs::Arabic, &lo, &hi);
            int na, nb;
            if (Number(j, lo, hi, &na, &nb)) return lo + (hi - 1 - nb) + (j - na);
            return lo + (hi - 1 - j);
        }
        int na, nb;
        if (Number(j, 0, n_, &na, &nb)) return n_ - 1 - nb + (j - na);
        if (RtlSide(j)) return n_ - 1 - j;
        Around(j, &Runs::Latin, &lo, &hi);
        return n_ - hi + (j - lo);
    }

    int LogicalOf(int v) const {
        // A run or number takes the same places in both orders (left-to-
        // right base) or the mirrored ones (right-to-left base).
        int lo, hi, na, nb;
        if (o_.direction != ARA_DIR_RTL) {
            if (!Arabic(v)) return v;
            Around(v, &Runs::Arabic, &lo, &hi);
            const int j = lo + (hi - 1 - v);
            if (Number(j, lo, hi, &na, &nb)) return na + (v - (lo + (hi - 1 - nb)));
            return j;
        }
        const int j = n_ - 1 - v;
        if (Number(j, 0, n_, &na, &nb)) return na + (v - (n_ - 1 - nb));
        if (RtlSide(j)) return j;
        Around(j, &Runs::Latin, &lo, &hi);
        return lo + (v - (n_ - hi));
    }

   private:
    static constexpr unsigned kNeutralBit = VisualOrder::kNeutralBit;

    bool Arabic(int i) const { return ara_char_props[s_[i]] & ARA_CP_ARABIC; }
    bool Hindi(int i) const { return ara_char_props[s_[i]] & ARA_CP_HINDI; }
    bool RtlSide(int i) const { return o_.props[s_[i]] & (ARA_CP_ARABIC | kNeutralBit); }
    bool Latin(int i) const { return !RtlSide(i); }

    // The run lo..hi - 1 of indexes around i where `in` holds.
    void Around(int i, bool (Runs::*in)(int) const, int *lo, int *hi) const {
        int a = i, e = i + 1;
        while (a > 0 && (this->*in)(a - 1)) --a;
        while (e < n_ && (this->*in)(e)) ++e;
        *lo = a;
        *hi = e;
    }

    // A separator between two digits, inside lo..hi - 1.
    bool Joins(int i, int lo, int hi) const {
        return i > lo && i + 1 < hi && s_[i] == o_.separator && Hindi(i - 1) && Hindi(i + 1);
    }

    // The number na..nb around j, inside lo..hi - 1; false when j is in none.
    bool Number(int j, int lo, int hi, int *na, int *nb) const {
        if (!Hindi(j) && !Joins(j, lo, hi)) return false;
        int a = j, b = j;
        for (;;) {
            if (a - 1 >= lo && Hindi(a - 1))
                --a;
            else if (Joins(a - 1, lo, hi))
                a -= 2;
            else
                break;
        }
        for (;;) {
            if (b + 1 < hi && Hindi(b + 1))
                ++b;
            else if (Joins(b + 1, lo, hi))
                b += 2;
            else
                break;
        }
        *na = a;
        *nb = b;
        return true;
    }

    const VisualOrder &o_;
    const unsigned char *const s_;
    const int n_;
};

// 2 where a right-to-left character follows one that is not, 1 for the
// reverse, 0 elsewhere, at the string's start and past its end.  The
// layout's strings hold no NUL byte.
int Boundary(const std::string &s, int p, bool glyphs) {
    const int len = static_cast<int>(s.size());
    if (p <= 0 || p > len) return 0;
    auto rtl = [glyphs](unsigned char ch) { return (glyphs ? AraIsRtlGlyph(ch) : AraIsRtl(ch)) != 0; };
    const bool here = p < len && rtl(Byte(s, p));
    const bool before = rtl(Byte(s, p - 1));
    if (here && !before) return 2;
    if (!here && before) return 1;
    return 0;
}

}  // namespace

void OrderLine(VisualOrder *out) {
    AraSelectSlot(1);
    out->direction = AraGetDirection();
    // Without contextual processing the layer shows the line as it is.
    out->converted = (AraGetState() & ARA_FLAG_CONTEXT) != 0;
    out->separator = static_cast<unsigned char>(AraGetSeparator());
    char neutral[96] = {0};
    AraGetNeutral(neutral);
    std::memcpy(out->props, ara_char_props, sizeof out->props);
    // Neutral characters take the right-to-left side of the base.
    for (size_t k = 0; k < sizeof neutral && neutral[k]; ++k) {
        const unsigned char ch = static_cast<unsigned char>(neutral[k]);
        if (!(ara_char_props[ch] & ARA_CP_ARABIC)) out->props[ch] |= VisualOrder::kNeutralBit;
    }
}

// As the layer's cursor mapping: the cursor at logical index p stands
// before the character at p; at a direction boundary a keyboard of the
// other direction keeps it attached to the character before p.
int CursorToVisual(const VisualOrder &order, const std::string &logical, int p, int kbd) {
    if (!order.converted) return p < 0 ? 0 : p;
    AraSelectSlot(1);
    const int len = static_cast<int>(logical.size());
    int back = 0, plus = 0;
    bool at_end = false;
    if (p < 0) {
        p = 0;
    } else if (p < len) {
        const int b = Boundary(logical, p, false);
        if (b != 0 && b != kbd && p > 0) back = 1;
        if (AraIsRtl(Byte(logical, p))) plus = 1;
    }
    if (p >= len) {
        p = len - 1;
        at_end = kbd == order.direction;
        if (p >= 0 && !AraIsRtl(Byte(logical, p))) plus = 1;
    }
    int at = p - back;
    if (at < 0) at = 0;
    const int mapped = at < len ? Runs(order, logical).VisualOf(at) : at;
    int v = mapped + plus;
    if (v < 0) v = 0;
    if (at_end) v = order.direction == ARA_DIR_RTL ? 0 : len;
    return v;
}

int CursorToLogical(const VisualOrder &order, const std::string &logical, const std::string &visual, int v,
                    int kbd) {
    if (!order.converted) return v < 0 ? 0 : v;
    AraSelectSlot(1);
    const int len = static_cast<int>(logical.size());
    if (len == 0) return 0;
    const Runs runs(order, logical);
    // The direction of the character shown at visual index i.
    auto rtl_at = [&](int i) {
        i = i < 0 ? 0 : (i > len - 1 ? len - 1 : i);
        return AraIsRtl(Byte(logical, runs.LogicalOf(i))) != 0;
    };
    int back = 0, plus = 0;
    if (v < len) {
        const int b = Boundary(visual, v, true);
        if (b == 2) plus = 1;
        if (b != 0 && b != kbd && v > 0) back = 1;
        if (rtl_at(v)) plus = 1;
    } else {
        v = len - 1;
        if (!rtl_at(v)) plus = 1;
    }
    int at = v - back;
    if (at < 0) at = 0;
    const int mapped = at < len ? runs.LogicalOf(at) : at;
    const int p = mapped + plus;
    return p < 0 ? 0 : p;
}

}  // namespace zvtext
