/* A plain model of the layer's conversion rules, for the tests and the fuzz
 * targets: the run rule of each base direction, the digit runs, the
 * neighbours and rules of the cell shaping, the position, range, direction
 * and cursor answers.  It is written from the rules, one step after the
 * other, with none of the layer's shortcuts (no precomputed letter tables,
 * no fast paths), and calls nothing of the layer: it shares only the data
 * tables (character and joining classes, form tables, the font map), which
 * test_tables checks on their own.  Slow on purpose; compare, never ship.
 *
 * The settings are passed in (Settings::Of copies them from a context);
 * texts are byte strings that may hold NULs, as the counted forms take
 * them. */
#ifndef ZARVEX_TESTS_ARA_MODEL_H
#define ZARVEX_TESTS_ARA_MODEL_H

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ara.h"

namespace ara_model {

struct Settings {
    bool rtl = false;
    bool hindi = true, data = false, tashkil = true;
    unsigned char separator = 0xAC, blank = 0x20;
    std::string neutral;
    const unsigned char *omap = ara_omap_default;

    static Settings Of(const ArabCntx &c)
    {
        Settings s;
        s.rtl = c.direction == ARA_DIR_RTL;
        s.hindi = (c.state & ARA_FLAG_HINDI) != 0;
        s.data = (c.state & ARA_FLAG_DATA_PROC) != 0;
        s.tashkil = (c.state & ARA_FLAG_TASHKIL) != 0;
        s.separator = c.separator;
        s.blank = c.blank;
        s.neutral.assign(c.neutral, strnlen(c.neutral, sizeof c.neutral));
        s.omap = c.omap ? c.omap : ara_omap_default;
        return s;
    }
};

/* ---- classes ---- */

inline int Props(int ch) { return ara_char_props[ch & 0xFF]; }
inline bool Arabic(int ch) { return (Props(ch) & ARA_CP_ARABIC) != 0; }
inline bool Hindi(int ch) { return (Props(ch) & ARA_CP_HINDI) != 0; }
inline bool Haraka(int ch) { return (Props(ch) & ARA_CP_HARAKA) != 0; }
inline bool Space(int ch) { return (Props(ch) & (ARA_CP_SPACE | ARA_CP_NBSP)) != 0; }
inline int JoinClass(int ch) { return ch >= 0x80 && ch <= 0xFF ? ara_join_class[ch - 0x80] : 0; }
inline bool JoinsForward(int ch) { return (JoinClass(ch) & ARA_JC_DUAL) != 0; }
inline bool AcceptsJoin(int ch) { return (JoinClass(ch) & (ARA_JC_DUAL | ARA_JC_RIGHT)) != 0; }
inline bool Wide(int ch) { return (JoinClass(ch) & ARA_JC_WIDE) != 0; }

inline bool Neutral(const Settings &s, int ch)
{
    return ch != 0 && !Arabic(ch) && s.neutral.find(static_cast<char>(ch)) != std::string::npos;
}

/* Right-to-left: an Arabic character other than a digit, or a neutral one
 * in a right-to-left base; by the character table or, for the characters of
 * a shaped string, the glyph table. */
inline bool RtlBy(const Settings &s, const unsigned char *props, int ch)
{
    ch &= 0xFF;
    const bool arabic = (props[ch] & ARA_CP_ARABIC) != 0;
    if (arabic && !(props[ch] & ARA_CP_HINDI)) return true;
    return s.rtl && ch != 0 && !arabic && s.neutral.find(static_cast<char>(ch)) != std::string::npos;
}
inline bool Rtl(const Settings &s, int ch) { return RtlBy(s, ara_char_props, ch); }
inline bool RtlGlyph(const Settings &s, int ch) { return RtlBy(s, ara_glyph_props, ch); }

/* ---- reordering: the logical index shown at each visual index ---- */

inline std::vector<int> Order(const Settings &s, const std::string &t)
{
    const int n = static_cast<int>(t.size());
    auto at = [&](int j) { return static_cast<unsigned char>(t[static_cast<size_t>(j)]); };
    std::vector<int> order;
    /* A number of Arabic-Indic digits, with single separators between its
     * digits, keeps its own order; v is its high end, lo the lowest index
     * it may reach.  Returns the index below it. */
    auto number = [&](int v, int lo) {
        int i = v;
        for (;;) {
            if (i < lo) break;
            if (Hindi(at(i))) {
                i -= 1;
            } else if (at(i) == s.separator && i > lo && Hindi(at(i - 1))) {
                i -= 2;
            } else {
                break;
            }
        }
        for (int j = i + 1; j <= v; ++j) order.push_back(j);
        return i;
    };
    if (!s.rtl) {
        /* Latin in order; each Arabic run reversed */
        int i = 0;
        while (i < n) {
            if (!Arabic(at(i))) {
                order.push_back(i);
                i += 1;
                continue;
            }
            int e = i;
            while (e < n && Arabic(at(e))) e += 1;
            int v = e - 1;
            while (v >= i) {
                if (Hindi(at(v))) {
                    v = number(v, i);
                } else {
                    order.push_back(v);
                    v -= 1;
                }
            }
            i = e;
        }
    } else {
        /* from the logical end: Arabic and neutral characters one by one,
         * each Latin run in its own order */
        auto rtlSide = [&](int j) { return Arabic(at(j)) || Neutral(s, at(j)); };
        int i = n - 1;
        while (i >= 0) {
            if (rtlSide(i)) {
                if (Hindi(at(i))) {
                    i = number(i, 0);
                } else {
                    order.push_back(i);
                    i -= 1;
                }
                continue;
            }
            int start = i;
            while (start > 0 && !rtlSide(start - 1)) start -= 1;
            for (int j = start; j <= i; ++j) order.push_back(j);
            i = start - 1;
        }
    }
    return order;
}

/* The visual index of each logical index. */
inline std::vector<int> Inverse(const std::vector<int> &order)
{
    std::vector<int> vis(order.size());
    for (size_t v = 0; v < order.size(); ++v) vis[static_cast<size_t>(order[v])] = static_cast<int>(v);
    return vis;
}

/* ---- shaping of one cell ---- */

const int kNone = 0xFF;

inline int FormOf(const unsigned char *table, int ch) { return ch >= 0xA0 && ch <= 0xFF ? table[ch - 0xA0] : kNone; }
inline int Isolated(int ch) { return FormOf(ara_form_isolated, ch); }
inline int Initial(int ch) { return FormOf(ara_form_initial, ch); }
inline int Medial(int ch) { return FormOf(ara_form_medial, ch); }
inline int Final(int ch) { return FormOf(ara_form_final, ch); }

/* The letter rules, the first that gives a form wins; p is the logically
 * previous character (the right-hand neighbour), q the next one. */
inline int Letter(const Settings &s, int p, int c, int q)
{
    if (JoinClass(c) == 0) return Isolated(c);
    /* wide-tailed letters */
    if (Wide(c)) {
        if (!Space(q) && AcceptsJoin(q)) return JoinsForward(p) ? Medial(c) : Initial(c);
        return JoinsForward(p) ? Final(c) : Isolated(c);
    }
    if (Space(c)) return Wide(p) ? 0xF7 : (c & 0x7F);
    /* lam-alef */
    int g = kNone;
    const bool lam = (JoinClass(c) & ARA_JC_LAM) != 0, alef = (JoinClass(c) & ARA_JC_ALEF) != 0;
    if (lam && (JoinClass(q) & ARA_JC_ALEF)) {
        g = JoinsForward(p) ? 0xF2 : 0xF1;
    } else if (alef && (JoinClass(p) & ARA_JC_LAM)) {
        if (c == 0xC7) g = 0xF3;
        if (c == 0xC2) g = 0xF4;
        if (c == 0xC3) g = 0xF5;
        if (c == 0xC5) g = 0xF6;
    }
    if (g != kNone) return g;
    /* harakat */
    if (JoinClass(c) & ARA_JC_HARAKA) {
        if (JoinsForward(p) && AcceptsJoin(q)) g = s.tashkil ? Medial(c) : 0x60;
        else g = s.tashkil ? Isolated(c) : Isolated(0xA0);
        if (g != kNone) return g;
    }
    /* joining */
    if (JoinsForward(c)) {
        if (AcceptsJoin(q)) return JoinsForward(p) ? Medial(c) : Initial(c);
        return JoinsForward(p) ? Final(c) : Isolated(c);
    }
    if ((JoinClass(c) & ARA_JC_RIGHT) && JoinsForward(p)) return Final(c);
    return Isolated(c);
}

inline unsigned char Font(const Settings &s, int glyph)
{
    return glyph >= 0x20 && glyph <= 0xFF ? s.omap[glyph - 0x20] : 0xFF;
}

inline unsigned char Mirror(int ch)
{
    const char *pairs = "()<>[]{}";
    for (int k = 0; k < 8; ++k)
        if (pairs[k] == ch) return static_cast<unsigned char>(pairs[k ^ 1]);
    return static_cast<unsigned char>(ch);
}

/* The output byte of a visual cell c between its left and right
 * neighbours. */
inline unsigned char Cell(const Settings &s, int left, int c, int right)
{
    if (c == s.blank) c = 0x20;
    if (left == s.blank) left = 0x20;
    if (c == s.separator) {
        if (!s.hindi && Hindi(left) && Hindi(right)) return '.';
        return Font(s, Isolated(s.separator));
    }
    if (c == '.') {
        const bool between = (Props(left) & ARA_CP_DIGIT) && (Props(right) & ARA_CP_DIGIT);
        if (s.hindi && s.data && between) return Font(s, Isolated(s.separator));
        return '.';
    }
    if (Props(c) & (ARA_CP_DIGIT | ARA_CP_HINDI)) {
        if (s.hindi && (c > 0x80 || s.data)) return Font(s, Isolated(c | 0x80));
        return static_cast<unsigned char>(c & 0x7F);
    }
    if (Space(c)) return Wide(right) ? Font(s, 0xF7) : static_cast<unsigned char>(c);
    if (Arabic(c) || (JoinClass(c) & ARA_JC_HARAKA)) return Font(s, Letter(s, right, c, left));
    if (s.rtl && Neutral(s, c)) return Mirror(c);
    return static_cast<unsigned char>(c);
}

/* The shaped form of the visual characters: each cell with its nearest
 * neighbours that are not harakat (a space: the very next cell on its
 * right); a shadda followed by a haraka 0xEB-0xF0 is the two halves of a
 * combined mark (0xF9 and the haraka + 8), both with the shadda cell's
 * neighbours. */
inline std::string Shape(const Settings &s, const std::string &vis)
{
    const int n = static_cast<int>(vis.size());
    auto at = [&](int j) { return static_cast<unsigned char>(vis[static_cast<size_t>(j)]); };
    /* nearest non-haraka below and above each cell, 0 when none */
    std::vector<int> below(static_cast<size_t>(n), 0), above(static_cast<size_t>(n), 0);
    for (int i = 1; i < n; ++i)
        below[static_cast<size_t>(i)] = Haraka(at(i - 1)) ? below[static_cast<size_t>(i - 1)] : at(i - 1);
    for (int i = n - 2; i >= 0; --i)
        above[static_cast<size_t>(i)] = Haraka(at(i + 1)) ? above[static_cast<size_t>(i + 1)] : at(i + 1);
    std::string out(static_cast<size_t>(n), '\0');
    int i = 0;
    while (i < n) {
        const int c = at(i);
        const int left = below[static_cast<size_t>(i)];
        const int right = Space(c) ? (i + 1 < n ? at(i + 1) : 0) : above[static_cast<size_t>(i)];
        if (c == 0xF1 && i + 1 < n && at(i + 1) >= 0xEB && at(i + 1) <= 0xF0) {
            out[static_cast<size_t>(i)] = static_cast<char>(Cell(s, left, 0xF9, right));
            out[static_cast<size_t>(i + 1)] = static_cast<char>(Cell(s, left, at(i + 1) + 8, right));
            i += 2;
            continue;
        }
        out[static_cast<size_t>(i)] = static_cast<char>(Cell(s, left, c, right));
        i += 1;
    }
    return out;
}

/* ---- whole conversions and their answers ---- */

inline std::string VisualChars(const Settings &s, const std::string &t)
{
    std::string vis;
    for (int j : Order(s, t)) vis += t[static_cast<size_t>(j)];
    return vis;
}

/* The shaped visual string of a text (without the terminator). */
inline std::string Convert(const Settings &s, const std::string &t) { return Shape(s, VisualChars(s, t)); }

/* Positions: a negative one is 0, one at or past the end maps to itself
 * (the empty text answers with the position given). */
inline int LogicalToVisual(const Settings &s, const std::string &t, int p)
{
    const int n = static_cast<int>(t.size());
    if (n == 0) return p;
    if (p < 0) p = 0;
    return p < n ? Inverse(Order(s, t))[static_cast<size_t>(p)] : p;
}

inline int VisualToLogical(const Settings &s, const std::string &t, int v)
{
    const int n = static_cast<int>(t.size());
    if (n == 0) return v;
    if (v < 0) v = 0;
    return v < n ? Order(s, t)[static_cast<size_t>(v)] : v;
}

/* The direction of the character shown at a visual index (limited to the
 * text); 1 for the empty text. */
inline int DirectionAt(const Settings &s, const std::string &t, int v)
{
    const int n = static_cast<int>(t.size());
    if (n == 0) return ARA_DIR_LTR;
    v = std::max(0, std::min(v, n - 1));
    return Rtl(s, static_cast<unsigned char>(t[static_cast<size_t>(Order(s, t)[static_cast<size_t>(v)])])) ? ARA_DIR_RTL
                                                                                                            : ARA_DIR_LTR;
}

using Runs = std::vector<std::pair<int, int>>;

/* Runs of marked indexes, ascending, with exclusive or inclusive ends; the
 * record holds three, and further runs merge into the third. */
inline Runs RunsOf(const std::vector<bool> &marked, bool inclusive)
{
    Runs runs;
    const int n = static_cast<int>(marked.size());
    for (int i = 0; i < n; ++i) {
        if (!marked[static_cast<size_t>(i)]) continue;
        int end = i;
        while (end < n && marked[static_cast<size_t>(end)]) end += 1;
        runs.emplace_back(i, inclusive ? end - 1 : end);
        i = end;
    }
    if (runs.size() > ARA_MAX_RANGES) {
        runs[ARA_MAX_RANGES - 1].second = runs.back().second;
        runs.resize(ARA_MAX_RANGES);
    }
    return runs;
}

/* The visual runs of the logical range [a, b) (either order, limited to
 * the text). */
inline Runs LogicalRangeToVisual(const Settings &s, const std::string &t, int a, int b)
{
    const int n = static_cast<int>(t.size());
    a = std::max(0, std::min(a, n));
    b = std::max(0, std::min(b, n));
    if (a > b) std::swap(a, b);
    const std::vector<int> vis = Inverse(Order(s, t));
    std::vector<bool> marked(static_cast<size_t>(n), false);
    for (int j = a; j < b; ++j) marked[static_cast<size_t>(vis[static_cast<size_t>(j)])] = true;
    return RunsOf(marked, false);
}

/* The logical runs of the visual range [a, b], both ends included. */
inline Runs VisualRangeToLogical(const Settings &s, const std::string &t, int a, int b)
{
    const int n = static_cast<int>(t.size());
    if (n == 0) return {};
    a = std::max(0, std::min(a, n - 1));
    b = std::max(0, std::min(b, n - 1));
    if (a > b) std::swap(a, b);
    const std::vector<int> order = Order(s, t);
    std::vector<bool> marked(static_cast<size_t>(n), false);
    for (int v = a; v <= b; ++v) marked[static_cast<size_t>(order[static_cast<size_t>(v)])] = true;
    return RunsOf(marked, true);
}

/* 2 where a right-to-left character follows one that is not, 1 for the
 * reverse, 0 at the start, past the end (of the string up to its first
 * NUL) and elsewhere; the end itself counts as left-to-right. */
inline int Boundary(const Settings &s, const std::string &str, int p, bool glyph)
{
    const int len = static_cast<int>(std::strlen(str.c_str()));
    if (p <= 0 || p > len) return 0;
    auto rtl = [&](int j) {
        if (j >= len) return false;
        const int ch = static_cast<unsigned char>(str[static_cast<size_t>(j)]);
        return glyph ? RtlGlyph(s, ch) : Rtl(s, ch);
    };
    if (rtl(p) && !rtl(p - 1)) return 2;
    if (!rtl(p) && rtl(p - 1)) return 1;
    return 0;
}

/* A letter typed on keyboard k: some Latin letter, or some Arabic one
 * (neither neutral nor the separator, so that it only ever joins a run of
 * its own language). */
inline unsigned char TypedLetter(const Settings &s, int k)
{
    const char *latin = "xyzwvu", *arabic = "\xC8\xC7\xD1";
    for (const char *c = k == ARA_KBD_ARABIC ? arabic : latin; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch != s.separator && !Neutral(s, ch)) return ch;
    }
    return 0;
}

/* The visual cursor index (the left edge of that cell) of the logical
 * cursor position p (before the character at p), with keyboard language k:
 * where a letter typed on that keyboard at p shows.  Positions outside
 * the text are its ends. */
inline int CursorToVisual(const Settings &s, const std::string &t, int p, int k)
{
    const int len = static_cast<int>(t.size());
    p = std::max(0, std::min(p, len));
    std::string typed = t;
    typed.insert(static_cast<size_t>(p), 1, static_cast<char>(TypedLetter(s, k)));
    return Inverse(Order(s, typed))[static_cast<size_t>(p)];
}

/* The logical cursor position whose typed letter shows at visual index v
 * (limited to the text): searched, one insertion after the other. */
inline int CursorToLogical(const Settings &s, const std::string &t, int v, int k)
{
    const int len = static_cast<int>(t.size());
    v = std::max(0, std::min(v, len));
    for (int p = 0; p <= len; ++p)
        if (CursorToVisual(s, t, p, k) == v) return p;
    return -1;
}

}  // namespace ara_model

#endif
