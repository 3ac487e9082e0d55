// The visual order of a line and the cursor mapping on it.  The layer
// answers a cursor question by converting the whole line; a long line
// would be converted again for every cursor paint, scroll and click.  The
// line's order is taken here once, by the layer's own run rule, and every
// later question on the unchanged line is answered from it, with the
// layer's rules for the side of a direction boundary.  The tests compare
// each answer with the layer's.
#include <cstring>

#include "ara.h"
#include "layout_p.h"

namespace zvtext {

namespace {

inline unsigned char Byte(const std::string &s, int i) { return static_cast<unsigned char>(s[static_cast<size_t>(i)]); }

// The run rule of the layer's reordering, placing logical indexes in
// visual order.  Arabic runs (Arabic-Indic digits included) are reversed
// in a left-to-right base; in a right-to-left base everything is, except
// runs of Latin text; a number of Arabic-Indic digits (single separators
// between digits included) keeps its left-to-right order either way.
class Orderer {
   public:
    Orderer(const std::string &s, VisualOrder *out)
        : s_(reinterpret_cast<const unsigned char *>(s.data())),
          n_(static_cast<int>(s.size())),
          out_(out),
          separator_(static_cast<unsigned char>(AraGetSeparator())) {
        char neutral[96] = {0};
        AraGetNeutral(neutral);
        std::memcpy(props_, ara_char_props, sizeof props_);
        // Neutral characters take the right-to-left side of the base.
        for (size_t k = 0; k < sizeof neutral && neutral[k]; ++k) {
            const unsigned char ch = static_cast<unsigned char>(neutral[k]);
            if (!Arabic(ch)) props_[ch] |= kNeutralBit;
        }
    }

    void Run(bool rtl) {
        // Every slot is written below (the order is a permutation): a
        // line that only grew keeps its storage and nothing is cleared.
        if (out_->visual_of.size() != static_cast<size_t>(n_)) {
            out_->visual_of.resize(static_cast<size_t>(n_));
            out_->logical_of.resize(static_cast<size_t>(n_));
        }
        visual_of_ = out_->visual_of.data();
        logical_of_ = out_->logical_of.data();
        count_ = 0;
        if (rtl)
            for (int i = n_ - 1; i >= 0;) i = RtlSide(At(i)) ? RtlArabic(i) : RtlLatin(i);
        else
            for (int i = 0; i < n_;) i = Arabic(At(i)) ? LtrArabic(i) : LtrLatin(i);
    }

   private:
    static constexpr unsigned kNeutralBit = 0x01;  // a bit the property table leaves free

    unsigned char At(int i) const { return s_[i]; }
    static bool Arabic(unsigned char ch) { return ara_char_props[ch] & ARA_CP_ARABIC; }
    static bool Hindi(unsigned char ch) { return ara_char_props[ch] & ARA_CP_HINDI; }
    bool RtlSide(unsigned char ch) const { return props_[ch] & (ARA_CP_ARABIC | kNeutralBit); }

    void Emit(int j) {
        visual_of_[j] = count_;
        logical_of_[count_] = j;
        ++count_;
    }

    // The number whose high end is v, reaching down to lo at most, in
    // its own order; answers the index below it.
    int Digits(int v, int lo) {
        int i = v;
        while (i >= lo) {
            if (Hindi(At(i)))
                --i;
            else if (At(i) == separator_ && i > lo && Hindi(At(i - 1)))
                i -= 2;
            else
                break;
        }
        for (int j = i + 1; j <= v; ++j) Emit(j);
        return i;
    }

    int LtrArabic(int i) {
        unsigned seen = ara_char_props[At(i)];
        int e = i + 1;
        for (unsigned p; e < n_ && ((p = ara_char_props[At(e)]) & ARA_CP_ARABIC); ++e) seen |= p;
        if (seen & ARA_CP_HINDI) {
            for (int v = e - 1; v >= i;) v = Hindi(At(v)) ? Digits(v, i) : (Emit(v), v - 1);
        } else {
            int c = count_;  // a local count: the stores below cannot touch it
            for (int v = e - 1; v >= i; --v, ++c) {
                visual_of_[v] = c;
                logical_of_[c] = v;
            }
            count_ = c;
        }
        return e;
    }

    int LtrLatin(int i) {
        int c = count_;
        for (; i < n_ && !Arabic(At(i)); ++i, ++c) {
            visual_of_[i] = c;
            logical_of_[c] = i;
        }
        count_ = c;
        return i;
    }

    int RtlArabic(int i) {
        while (i >= 0 && RtlSide(At(i))) i = Hindi(At(i)) ? Digits(i, 0) : (Emit(i), i - 1);
        return i;
    }

    int RtlLatin(int i) {
        int s = i;
        while (s > 0 && !RtlSide(At(s - 1))) --s;
        for (int j = s; j <= i; ++j) Emit(j);
        return s - 1;
    }

    const unsigned char *const s_;
    const int n_;
    VisualOrder *out_;
    int *visual_of_ = nullptr, *logical_of_ = nullptr;
    const unsigned char separator_;
    unsigned char props_[256];
    int count_ = 0;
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

void OrderLine(const std::string &logical, VisualOrder *out) {
    AraSelectSlot(1);
    out->direction = AraGetDirection();
    // Without contextual processing the layer shows the line as it is.
    out->converted = (AraGetState() & ARA_FLAG_CONTEXT) != 0;
    if (out->converted) {
        Orderer(logical, out).Run(out->direction == ARA_DIR_RTL);
    } else {
        out->visual_of.clear();
        out->logical_of.clear();
    }
}

// As the layer's cursor mapping: the cursor at logical index p stands
// before the character at p; at a direction boundary a keyboard of the
// other direction keeps it attached to the character before p.
int CursorToVisual(const VisualOrder &order, const std::string &logical, int p, int kbd) {
    if (!order.converted) return p < 0 ? 0 : p;
    AraSelectSlot(1);
    const int len = static_cast<int>(order.visual_of.size());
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
    const int mapped = at < len ? order.visual_of[static_cast<size_t>(at)] : at;
    int v = mapped + plus;
    if (v < 0) v = 0;
    if (at_end) v = order.direction == ARA_DIR_RTL ? 0 : len;
    return v;
}

int CursorToLogical(const VisualOrder &order, const std::string &logical, const std::string &visual, int v,
                    int kbd) {
    if (!order.converted) return v < 0 ? 0 : v;
    AraSelectSlot(1);
    const int len = static_cast<int>(order.logical_of.size());
    if (len == 0) return 0;
    // The direction of the character shown at visual index i.
    auto rtl_at = [&](int i) {
        i = i < 0 ? 0 : (i > len - 1 ? len - 1 : i);
        return AraIsRtl(Byte(logical, order.logical_of[static_cast<size_t>(i)])) != 0;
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
    const int mapped = at < len ? order.logical_of[static_cast<size_t>(at)] : at;
    const int p = mapped + plus;
    return p < 0 ? 0 : p;
}

}  // namespace zvtext
