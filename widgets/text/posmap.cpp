// Position mapping: between a logical position and a window point, on the
// line exactly as it is drawn.  A visible line is laid out once (logical
// text, visual glyph string, the x of every visual cell), a long one only
// about the part asked for, and drawing, the cursor and hit-testing all
// read that layout.  Coordinates are computed in
// int and clamped to 16 bits only when handed out, so lines wider than
// 32767 pixels map correctly.
#include <climits>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <utility>

#include "ara.h"
#include "source_core.h"
#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::Data;
using zvtext::LastPosition;
using zvtext::LineLayout;
using zvtext::W;

namespace zvtext {
PosToXYCacheRec PosToXYCache = {nullptr, -1, 0, 0, 0, 0};
bool LayoutLongLinesByWindows = true;
}

extern "C" {
int _XmTextSwitchingDirection = 0;
}

namespace {

Position ClampPosition(int v) {
    return static_cast<Position>(v < SHRT_MIN ? SHRT_MIN : (v > SHRT_MAX ? SHRT_MAX : v));
}

// Makes room in a layout buffer for `n` elements, and an eighth more when
// it must grow: a line that grows by a key would otherwise move its
// buffers to fresh memory at every step of their growth, a long line's
// megabytes copied and their pages faulted in at the first typed key.
// What they held is not kept.
template <class Buffer>
void MakeRoom(Buffer *buffer, size_t n) {
    if (buffer->capacity() >= n) return;
    buffer->clear();
    buffer->shrink_to_fit();
    buffer->reserve(n + n / 8);
}

// Logical position start..end as a C string, read block by block (the
// source may return a short block at its gap); a NUL byte ends the line.
void FetchLine(XmTextWidget tw, XmTextPosition start, XmTextPosition end, std::string *out) {
    out->clear();
    if (end <= start) return;
    MakeRoom(out, static_cast<size_t>(end - start) + 1);
    XmTextSource source = tw->text.source;
    XmTextBlockRec block;
    while (start < end) {
        XmTextPosition next = source->ReadSource(source, start, end, &block);
        if (block.length <= 0) break;
        const char *nul = static_cast<const char *>(std::memchr(block.ptr, '\0', block.length));
        if (nul) {
            out->append(block.ptr, static_cast<size_t>(nul - block.ptr));
            break;
        }
        out->append(block.ptr, static_cast<size_t>(block.length));
        start = next;
    }
}

// A line is converted and measured once for as long as nothing it
// depends on changes: every drawing, cursor placing and click on it reads
// the same layout.  A long line has a place of its own, so that its large
// buffers are reused; shorter lines share a few places, the least recently
// used given up first (a cursor move lays out the cursor's line several
// times: to show it, to place the cursor, to tell the input method).
constexpr size_t kCachedLineLength = 2048;
constexpr int kShortLayouts = 4;

// Everything a layout depends on besides the bytes (which the source
// change count covers).
struct LayoutKey {
    XmTextWidget tw = nullptr;
    XmTextSource source = nullptr;
    XmTextPosition start = 0, end = 0;
    unsigned long changes = 0;
    int direction = 0, state = 0, separator = 0, global = 0;
    const unsigned char *fontmap = nullptr;
    std::string neutral;
    XtPointer font = nullptr;
    Boolean use_fontset = False;
    int tab = 0, left = 0, right = 0;
    Dimension width = 0;

    bool operator==(const LayoutKey &o) const {
        return tw == o.tw && source == o.source && start == o.start && end == o.end && changes == o.changes &&
               direction == o.direction && state == o.state && separator == o.separator && global == o.global &&
               fontmap == o.fontmap && neutral == o.neutral && font == o.font && use_fontset == o.use_fontset &&
               tab == o.tab && left == o.left && right == o.right && width == o.width;
    }
};

LayoutKey KeyFor(XmTextWidget tw, XmTextPosition start, XmTextPosition end) {
    OutputData data = Data(tw);
    LayoutKey k;
    k.tw = tw;
    k.source = tw->text.source;
    k.start = start;
    k.end = end;
    k.changes = zvtext::StringSourceCore::changes;
    AraSelectSlot(1);
    k.direction = AraGetDirection();
    k.state = AraGetState();
    k.separator = AraGetSeparator();
    k.global = AraGetGlobalMode();
    k.fontmap = AraGetFontMap();
    char neutral[96] = {0};
    AraGetNeutral(neutral);
    k.neutral = neutral;
    k.font = data->font;
    k.use_fontset = data->use_fontset;
    k.tab = data->tab_stop_width;
    k.left = data->left_margin;
    k.right = data->right_margin;
    k.width = tw->core.width;
    return k;
}

struct LayoutCache {
    bool valid = false;
    LayoutKey key;
    LineLayout layout;
    // When it was last asked for (short lines).
    unsigned long used = 0;
};
LayoutCache layout_cache;
LayoutCache short_layouts[kShortLayouts];
unsigned long layout_clock = 0;

// The visual cursor index of logical index `index` of the line: the cell
// edge where the next character typed on the active keyboard shows.  The
// layer answers from the runs around the index, without converting the
// line again or scanning it to its end.
int VisualCursor(const LineLayout &layout, int index) {
    int v = index;
    AraSelectSlot(1);
    const int len = static_cast<int>(layout.logical.size());
    AraCursorLogicalToVisualN(nullptr, layout.logical.data(), index, &v, AraGetKbdLang(), len);
    return v < 0 ? 0 : (v > len ? len : v);
}

// The logical index of visual cursor index `index` of the line.
int LogicalCursor(const LineLayout &layout, int index) {
    int p = index;
    AraSelectSlot(1);
    const int len = static_cast<int>(layout.logical.size());
    AraCursorVisualToLogicalN(nullptr, layout.logical.data(), index, &p, AraGetKbdLang(), len);
    return p < 0 ? 0 : (p > len ? len : p);
}

}  // namespace

namespace zvtext {

int ScrollShift(XmTextWidget tw) {
    int h = Data(tw)->h_offset;
    return AraGetDirection() == ARA_DIR_RTL ? -h : h;
}

bool LineBounds(XmTextWidget tw, int line, XmTextPosition *start, XmTextPosition *end,
                XmTextPosition *next) {
    XmTextSource source = tw->text.source;
    XmTextPosition s, n;
    LineTableExtra extra = nullptr;
    _XmTextLineInfo(tw, line + 1, &n, nullptr);
    _XmTextLineInfo(tw, line, &s, &extra);
    *start = s;
    *next = n;
    if (s == PASTENDPOS) {
        *end = *next = PASTENDPOS;
        return false;
    }
    if (n == PASTENDPOS) {
        // The last line of the text runs to its end.
        *end = LastPosition(tw->text.source);
    } else if (extra && extra->wrappedbychar) {
        // A line broken inside a word ends at a character of the word,
        // not at a blank or a newline: show it.
        *end = n;
    } else {
        *end = source->Scan(source, n, XmSELECT_POSITION, XmsdLeft, 1, True);
    }
    if (*end < s) *end = s;
    return true;
}

namespace {

// The line x of a laid-out line's first cell: right-aligned in a
// right-to-left base.
int LineX(XmTextWidget tw, const LineLayout &layout) {
    OutputData data = Data(tw);
    return layout.rtl ? static_cast<int>(tw->core.width) - data->right_margin - layout.total_width
                      : data->left_margin;
}

void LayoutAfresh(XmTextWidget tw, XmTextPosition start, XmTextPosition end, LineLayout *layout) {
    layout->start = start;
    FetchLine(tw, start, end, &layout->logical);
    layout->from = layout->vis_from = 0;
    layout->length = static_cast<int>(layout->logical.size());
    MakeRoom(&layout->visual, layout->logical.size() + 1);
    layout->visual.assign(layout->logical.size() + 1, '\0');
    AraSelectSlot(1);
    AraLogicalToVisual(&layout->visual[0], layout->logical.c_str());
    layout->visual.resize(std::strlen(layout->visual.c_str()));
    layout->rtl = AraGetDirection() == ARA_DIR_RTL;

    XmTextBlockRec block;
    block.ptr = &layout->visual[0];
    block.length = static_cast<int>(layout->visual.size());
    block.format = XmFMT_8_BIT;
    MakeRoom(&layout->x, layout->visual.size() + 1);
    layout->x.resize(layout->visual.size() + 1);
    int *const xs = layout->x.data();
    if (RunningWidths(tw, block.ptr, block.length, xs)) {
        layout->total_width = xs[block.length];
        const int x = LineX(tw, *layout);
        for (int i = 0; i <= block.length; ++i) xs[i] += x;
        return;
    }
    // A tab's width depends on where it stands: the total is measured
    // from x 0, the cells from the line's own x.
    layout->total_width = FindWidth(tw, 0, &block, 0, block.length);
    int x = LineX(tw, *layout);
    xs[0] = x;
    for (int i = 0; i < block.length; ++i) {
        x += FindWidth(tw, x, &block, i, i + 1);
        xs[i + 1] = x;
    }
}

// Lays out start..end into `cache`.
void Fill(LayoutCache *cache, XmTextWidget tw, XmTextPosition start, XmTextPosition end, LayoutKey &&key) {
    cache->valid = false;
    LayoutAfresh(tw, start, end, &cache->layout);
    cache->key = std::move(key);
    cache->valid = true;
}


// ---- Long lines, laid out by windows. ----
//
// A line of kWindowFrom bytes or more is never converted whole: only the
// chunks about what is asked for.  The line is cut into chunks of about
// kChunk bytes where the layer's reordering is local (no run it reverses
// or keeps whole, and no number, crosses the cut), so a chunk's cells fill
// the same block of visual indexes whether the line is converted whole or
// the chunk alone.  The shaping reads the nearest cell on each side that is
// not a mark (and the very next one), so a chunk is converted between
// neighbour chunks that hold such a cell, and their cells are dropped.  A
// window's x follows from the widths of the chunks before it on the line's
// start side (the left in a left-to-right base, the right otherwise),
// measured once and kept across edits after them.  Tabs (whose width
// depends on where they stand) and font sets keep the whole-line layout.
constexpr int kWindowFrom = 1 << 16;
constexpr int kChunk = 4096;
constexpr int kWidthBatch = 8;  // chunks measured by one conversion
constexpr int kLongLines = 2;   // two long lines in view do not evict each other

struct LongLine {
    bool valid = false;
    bool windowed = false;          // no tab, a font struct
    LayoutKey key;                  // end -1: edited, to be measured again from edit_at
    int edit_at = 0;                // bytes before it are known free of tabs and NULs
    int length = 0;                 // up to the first NUL
    bool rtl = false;               // right-to-left base: right-aligned
    bool context = false;           // converted: else shown as it is
    bool reversed = false;          // visual order runs from the logical end (rtl and context)
    unsigned char separator = 0;
    unsigned char rtl_side[256];    // Arabic or neutral: the right-to-left base's side
    std::vector<int> cuts;          // cuts[0] == 0, ascending; the last is length once all are found
    // Chunk i is logical cuts[i]..cuts[i + 1]: the width of its cells (-1:
    // not measured) and the bytes its measure was read from.
    std::vector<long long> widths;
    std::vector<int> read_from, read_to;
    std::vector<long long> before;  // before[i]: width of the cells of logical 0..cuts[i]
    LineLayout window;
    bool has_window = false;
    unsigned long used = 0;
};
LongLine long_lines[kLongLines];
std::string long_scratch, long_visual;

bool SameLine(const LayoutKey &a, const LayoutKey &b) {
    return a.tw == b.tw && a.source == b.source && a.start == b.start && a.direction == b.direction &&
           a.state == b.state && a.separator == b.separator && a.global == b.global && a.fontmap == b.fontmap &&
           a.neutral == b.neutral && a.font == b.font && a.use_fontset == b.use_fontset && a.tab == b.tab &&
           a.left == b.left && a.right == b.right && a.width == b.width;
}

// Reads the line's bytes from..to (indexes of the line).
void ReadLine(const LongLine &e, XmTextWidget tw, int from, int to, std::string *out) {
    FetchLine(tw, e.key.start + from, e.key.start + to, out);
}

// The line's length up to its first NUL, and whether it has a tab, read
// from index `from` on (the bytes before it are known).
void ScanLine(LongLine *e, XmTextWidget tw, int from) {
    XmTextSource source = tw->text.source;
    XmTextBlockRec block;
    XmTextPosition p = e->key.start + from, end = e->key.end;
    e->length = static_cast<int>(end - e->key.start);
    while (p < end) {
        XmTextPosition next = source->ReadSource(source, p, end, &block);
        if (block.length <= 0) {
            e->length = static_cast<int>(p - e->key.start);
            break;
        }
        const char *nul = static_cast<const char *>(std::memchr(block.ptr, '\0', block.length));
        const int n = nul ? static_cast<int>(nul - block.ptr) : block.length;
        if (std::memchr(block.ptr, '\t', static_cast<size_t>(n))) e->windowed = false;
        if (nul) {
            e->length = static_cast<int>(p - e->key.start) + n;
            break;
        }
        p = next;
    }
}

void StartLine(LongLine *e, XmTextWidget tw, LayoutKey &&key) {
    e->valid = true;
    e->key = std::move(key);
    OutputData data = Data(tw);
    e->windowed = !(data->use_fontset && data->font);
    e->rtl = e->key.direction == ARA_DIR_RTL;
    e->context = (e->key.state & ARA_FLAG_CONTEXT) != 0;
    e->reversed = e->rtl && e->context;
    e->separator = static_cast<unsigned char>(e->key.separator);
    for (int ch = 0; ch < 256; ++ch) {
        const bool arabic = (ara_char_props[ch] & ARA_CP_ARABIC) != 0;
        const bool neutral = ch != 0 && !arabic && !e->key.neutral.empty() &&
                             e->key.neutral.find(static_cast<char>(ch)) != std::string::npos;
        e->rtl_side[ch] = arabic || neutral;
    }
    e->cuts.assign(1, 0);
    e->widths.clear();
    e->read_from.clear();
    e->read_to.clear();
    e->before.assign(1, 0);
    e->has_window = false;
    ScanLine(e, tw, 0);
}

// The conversion of the line is the conversion of the two sides of a cut
// between `a` and `b` put together.  In a left-to-right base Arabic runs
// are reversed (numbers inside them kept); in a right-to-left base the
// line is reversed but for its Latin runs and its numbers of Arabic-Indic
// digits (with their separators).
bool SafeCut(const LongLine &e, unsigned char a, unsigned char b) {
    auto arabic = [](unsigned char ch) { return (ara_char_props[ch] & ARA_CP_ARABIC) != 0; };
    if (!e.context) return true;
    if (!e.rtl) return !(arabic(a) && arabic(b));
    auto number = [&e](unsigned char ch) { return (ara_char_props[ch] & ARA_CP_HINDI) || ch == e.separator; };
    if (number(a) || number(b)) return false;
    return e.rtl_side[a] || e.rtl_side[b];
}

void AddCut(LongLine *e, int cut) {
    e->cuts.push_back(cut);
    e->widths.push_back(-1);
    e->read_from.push_back(0);
    e->read_to.push_back(0);
}

void NextCut(LongLine *e, XmTextWidget tw) {
    int p = e->cuts.back() + kChunk;
    while (p < e->length) {
        const int to = std::min(e->length, p + kChunk);
        ReadLine(*e, tw, p - 1, to, &long_scratch);
        const int got = static_cast<int>(long_scratch.size());
        const unsigned char *b = reinterpret_cast<const unsigned char *>(long_scratch.data());
        for (int k = 1; k < got; ++k)
            if (SafeCut(*e, b[k - 1], b[k])) {
                AddCut(e, p - 1 + k);
                return;
            }
        if (got < to - (p - 1)) break;
        p = to;
    }
    AddCut(e, e->length);
}

// A chunk left by edits that is longer than two is cut again (its width
// is not known anyway).
void SplitEdited(LongLine *e, XmTextWidget tw) {
    for (size_t i = 0; i + 1 < e->cuts.size(); ++i) {
        if (e->widths[i] >= 0 || e->cuts[i + 1] - e->cuts[i] <= 2 * kChunk) continue;
        const int from = e->cuts[i] + kChunk, to = e->cuts[i + 1] - kChunk;
        ReadLine(*e, tw, from - 1, to, &long_scratch);
        const unsigned char *b = reinterpret_cast<const unsigned char *>(long_scratch.data());
        const int got = static_cast<int>(long_scratch.size());
        for (int k = 1; k < got; ++k)
            if (SafeCut(*e, b[k - 1], b[k])) {
                e->cuts.insert(e->cuts.begin() + static_cast<long>(i) + 1, from - 1 + k);
                e->widths.insert(e->widths.begin() + static_cast<long>(i) + 1, -1);
                e->read_from.insert(e->read_from.begin() + static_cast<long>(i) + 1, 0);
                e->read_to.insert(e->read_to.begin() + static_cast<long>(i) + 1, 0);
                break;
            }
    }
}

// Whether cut i exists (found on demand).
bool HasCut(LongLine *e, XmTextWidget tw, int i) {
    while (static_cast<int>(e->cuts.size()) <= i && e->cuts.back() < e->length) NextCut(e, tw);
    return static_cast<int>(e->cuts.size()) > i;
}

bool NoMarkIn(const std::string &s, int from, int to) {
    for (int i = from; i < to; ++i)
        if (!(ara_char_props[static_cast<unsigned char>(s[i])] & ARA_CP_HARAKA)) return true;
    return false;
}

// The cells of chunks i0..i1 as the whole line shows them, into `vis`
// (and their logical bytes into `logical`); answers the line indexes the
// bytes read start and end at.
std::pair<int, int> ConvertChunks(LongLine *e, XmTextWidget tw, int i0, int i1, std::string *logical,
                                  std::string *vis) {
    int ml = i0 > 0 ? i0 - 1 : 0;
    int mr = HasCut(e, tw, i1 + 1) ? i1 + 1 : i1;
    for (;;) {
        ReadLine(*e, tw, e->cuts[ml], e->cuts[mr], &long_scratch);
        const int lo = e->cuts[i0] - e->cuts[ml], hi = e->cuts[i1] - e->cuts[ml];
        if (ml > 0 && !NoMarkIn(long_scratch, 0, lo)) {
            --ml;
            continue;
        }
        if (mr > i1 && !NoMarkIn(long_scratch, hi, static_cast<int>(long_scratch.size())) &&
            HasCut(e, tw, mr + 1)) {
            ++mr;
            continue;
        }
        break;
    }
    const int n = static_cast<int>(long_scratch.size());
    MakeRoom(&long_visual, static_cast<size_t>(n) + 1);
    long_visual.assign(static_cast<size_t>(n) + 1, '\0');
    AraSelectSlot(1);
    AraLogicalToVisualN(&long_visual[0], long_scratch.data(), n);
    const int len = e->cuts[i1] - e->cuts[i0];
    const int lo = e->cuts[i0] - e->cuts[ml];
    const int at = e->reversed ? e->cuts[mr] - e->cuts[i1] : lo;
    if (logical) logical->assign(long_scratch, static_cast<size_t>(lo), static_cast<size_t>(len));
    vis->assign(long_visual, static_cast<size_t>(at), static_cast<size_t>(len));
    return {e->cuts[ml], e->cuts[mr]};
}

// The width of the cells of logical 0..cuts[i] (cut i must exist).
long long Before(LongLine *e, XmTextWidget tw, int i) {
    const short *const width = Data(tw)->char_width;
    std::string vis;
    while (static_cast<int>(e->before.size()) <= i) {
        const int j = static_cast<int>(e->before.size()) - 1;
        if (e->widths[static_cast<size_t>(j)] < 0) {
            // The chunks not measured from j on, a few at a time.
            int k1 = j + 1;
            while (k1 < j + kWidthBatch && HasCut(e, tw, k1 + 1) && e->widths[static_cast<size_t>(k1)] < 0) ++k1;
            const std::pair<int, int> read = ConvertChunks(e, tw, j, k1, nullptr, &vis);
            const unsigned char *v = reinterpret_cast<const unsigned char *>(vis.data());
            for (int k = j; k < k1; ++k) {
                const int a = e->reversed ? e->cuts[k1] - e->cuts[k + 1] : e->cuts[k] - e->cuts[j];
                const int b = e->reversed ? e->cuts[k1] - e->cuts[k] : e->cuts[k + 1] - e->cuts[j];
                long long w = 0;
                for (int q = a; q < b; ++q) w += width[v[q]];
                e->widths[static_cast<size_t>(k)] = w;
                e->read_from[static_cast<size_t>(k)] = read.first;
                e->read_to[static_cast<size_t>(k)] = read.second;
            }
        }
        e->before.push_back(e->before.back() + e->widths[static_cast<size_t>(j)]);
    }
    return e->before[static_cast<size_t>(i)];
}

// The line x of cut i: the edge between the cells of the chunks before
// it and after it.
long long CutX(LongLine *e, XmTextWidget tw, int i) {
    OutputData data = Data(tw);
    const long long w = Before(e, tw, i);
    const long long right = static_cast<long long>(tw->core.width) - data->right_margin;
    if (!e->rtl) return data->left_margin + w;
    if (e->reversed) return right - w;
    // Right-aligned in logical order: the whole line's width places it.
    HasCut(e, tw, INT_MAX);
    return right - (Before(e, tw, static_cast<int>(e->cuts.size()) - 1) - w);
}

void BuildWindow(LongLine *e, XmTextWidget tw, int w0, int w1) {
    OutputData data = Data(tw);
    const long long edge = CutX(e, tw, w0);
    LineLayout &l = e->window;
    e->has_window = false;
    ConvertChunks(e, tw, w0, w1, &l.logical, &l.visual);
    l.start = e->key.start;
    l.rtl = e->rtl;
    l.from = e->cuts[w0];
    l.length = e->length;
    l.vis_from = e->reversed ? e->length - e->cuts[w1] : e->cuts[w0];
    const bool all = e->cuts.back() == e->length && e->before.size() == e->cuts.size();
    l.total_width = all ? static_cast<int>(e->before.back()) : -1;
    const int n = static_cast<int>(l.visual.size());
    MakeRoom(&l.x, static_cast<size_t>(n) + 1);
    l.x.resize(static_cast<size_t>(n) + 1);
    const short *const width = data->char_width;
    const unsigned char *v = reinterpret_cast<const unsigned char *>(l.visual.data());
    if (!e->reversed) {
        int x = static_cast<int>(edge);
        l.x[0] = x;
        for (int i = 0; i < n; ++i) l.x[static_cast<size_t>(i) + 1] = x += width[v[i]];
    } else {
        int x = static_cast<int>(edge);
        l.x[static_cast<size_t>(n)] = x;
        for (int i = n; i-- > 0;) l.x[static_cast<size_t>(i)] = x -= width[v[i]];
    }
    e->has_window = true;
}

// Whether the kept window holds what `need` asks.
bool WindowHolds(const LineLayout &l, const LayoutNeed &need) {
    if (need.guard > 0) return false;
    if (need.at_index) {
        const int end = l.from + static_cast<int>(l.logical.size());
        return (need.index > l.from || l.from == 0) && (need.index < end || end == l.length) &&
               need.index >= l.from && need.index <= end;
    }
    return (l.vis_from == 0 || l.x.front() < need.x0) && (l.ReachesVisualEnd() || l.x.back() > need.x1);
}

void WindowFor(LongLine *e, XmTextWidget tw, const LayoutNeed &need) {
    int w0, w1;
    if (need.at_index) {
        const int p = std::max(0, std::min(need.index, e->length));
        while (e->cuts.back() <= p && e->cuts.back() < e->length) NextCut(e, tw);
        int k = static_cast<int>(std::upper_bound(e->cuts.begin(), e->cuts.end(), p) - e->cuts.begin()) - 1;
        k = std::min(k, static_cast<int>(e->cuts.size()) - 2);
        w0 = std::max(0, k - 1 - need.guard);
        w1 = k + 1;
        for (int g = 0; g < need.guard && HasCut(e, tw, w1 + 1); ++g) ++w1;
    } else {
        // The view's edges by the x of the cuts: x grows with the cut's
        // index, or falls where the line is shown from its logical end.
        auto outside_start = [&](int i) {
            const long long x = CutX(e, tw, i);
            return e->reversed ? x > need.x1 : x < need.x0;
        };
        auto past_end = [&](int i) {
            const long long x = CutX(e, tw, i);
            return e->reversed ? x < need.x0 : x > need.x1;
        };
        w0 = 0;
        while (HasCut(e, tw, w0 + 1) && e->cuts[static_cast<size_t>(w0) + 1] < e->length && outside_start(w0 + 1)) ++w0;
        w1 = w0 + 1;
        while (e->cuts[static_cast<size_t>(w1)] < e->length && !past_end(w1) && HasCut(e, tw, w1 + 1)) ++w1;
        w0 = std::max(0, w0 - need.guard);
        for (int g = 0; g < need.guard && HasCut(e, tw, w1 + 1); ++g) ++w1;
    }
    BuildWindow(e, tw, w0, w1);
}

// The window of a long line holding what `need` asks, or null when the
// line is laid out whole.
LineLayout *LongLineWindow(XmTextWidget tw, XmTextPosition start, XmTextPosition end, const LayoutNeed &need) {
    LayoutKey key = KeyFor(tw, start, end);
    LongLine *e = nullptr;
    for (LongLine &c : long_lines)
        if (c.valid && SameLine(c.key, key) && c.key.changes == key.changes && (c.key.end == end || c.key.end == -1))
            e = &c;
    if (e && e->key.end == -1) {
        // Edited after edit_at: what lies before it is known.
        e->key.end = end;
        ScanLine(e, tw, std::min(e->edit_at, static_cast<int>(end - start)));
        // Cuts past the line's new end go (a newline or a NUL typed).
        while (e->cuts.size() > 1 && e->cuts.back() > e->length) {
            e->cuts.pop_back();
            e->widths.pop_back();
            e->read_from.pop_back();
            e->read_to.pop_back();
        }
        if (e->before.size() > e->cuts.size()) e->before.resize(e->cuts.size());
        SplitEdited(e, tw);
        e->has_window = false;
    }
    if (!e) {
        e = &long_lines[0];
        for (LongLine &c : long_lines)
            if (!c.valid || c.used < e->used) e = &c;
        StartLine(e, tw, std::move(key));
    }
    e->used = ++layout_clock;
    if (!e->windowed || e->length < kWindowFrom) return nullptr;
    if (!e->has_window || !WindowHolds(e->window, need)) WindowFor(e, tw, need);
    return &e->window;
}

const LongLine *OwnerOf(const LineLayout &layout) {
    for (const LongLine &c : long_lines)
        if (c.valid && c.has_window && &c.window == &layout) return &c;
    return nullptr;
}

}  // namespace
}  // namespace zvtext

namespace {

// The runs the layer finds for logical s..t of one chunk's bytes, moved by
// `offset`; a range the layer answers with three runs is asked again in
// halves (its third run may stand for several).
void ChunkRuns(const std::string &bytes, int s, int t, int offset, std::vector<AraPair> *out) {
    AraRange r = {};
    r.in.start = s;
    r.in.end = t;
    AraLogicalToVisualRangeN(nullptr, bytes.data(), &r, static_cast<int>(bytes.size()));
    if (r.nbrange >= ARA_MAX_RANGES && t - s > 1) {
        const int m = s + (t - s) / 2;
        ChunkRuns(bytes, s, m, offset, out);
        ChunkRuns(bytes, m, t, offset, out);
        return;
    }
    for (int k = 0; k < r.nbrange && k < ARA_MAX_RANGES; ++k)
        out->push_back({r.range[k].start + offset, r.range[k].end + offset});
}

}  // namespace

namespace zvtext {

void LineMarkedRuns(XmTextWidget tw, const LineLayout &layout, AraRange *range) {
    AraSelectSlot(1);
    LongLine *e = const_cast<LongLine *>(OwnerOf(layout));
    if (layout.Whole() || e == nullptr) {
        AraLogicalToVisualRange(nullptr, layout.logical.c_str(), range);
        return;
    }
    if (!(AraGetState() & ARA_FLAG_CONTEXT)) {
        // The layer's unconverted answer.
        range->range[0] = range->in;
        range->nbrange = 1;
        return;
    }
    const int L = e->length;
    int a = std::max(0, std::min(range->in.start, L)), b = std::max(0, std::min(range->in.end, L));
    if (a > b) std::swap(a, b);
    std::vector<AraPair> cells;
    if (a < b) {
        while (e->cuts.back() <= b - 1 && e->cuts.back() < L) NextCut(e, tw);
        const auto chunk_of = [e](int p) {
            return static_cast<int>(std::upper_bound(e->cuts.begin(), e->cuts.end(), p) - e->cuts.begin()) - 1;
        };
        const int ka = chunk_of(a), kb = chunk_of(b - 1);
        std::string bytes;
        const auto part = [&](int k, int s, int t) {
            ReadLine(*e, tw, e->cuts[k], e->cuts[k + 1], &bytes);
            const int offset = e->reversed ? L - e->cuts[k + 1] : e->cuts[k];
            ChunkRuns(bytes, s - e->cuts[k], t - e->cuts[k], offset, &cells);
        };
        if (ka == kb) {
            part(ka, a, b);
        } else {
            part(ka, a, e->cuts[ka + 1]);
            // Whole chunks between: one block of visual indexes.
            if (kb > ka + 1) {
                if (e->reversed)
                    cells.push_back({L - e->cuts[kb], L - e->cuts[ka + 1]});
                else
                    cells.push_back({e->cuts[ka + 1], e->cuts[kb]});
            }
            part(kb, e->cuts[kb], b);
        }
    }
    std::sort(cells.begin(), cells.end(), [](const AraPair &p, const AraPair &q) { return p.start < q.start; });
    range->nbrange = 0;
    int k = 0;
    while (k < static_cast<int>(cells.size())) {
        AraPair run = cells[k++];
        if (run.start >= run.end) continue;
        while (k < static_cast<int>(cells.size()) && cells[k].start <= run.end) {
            run.end = std::max(run.end, cells[k].end);
            ++k;
        }
        if (range->nbrange < ARA_MAX_RANGES) {
            range->range[range->nbrange++] = run;
        } else {
            range->range[ARA_MAX_RANGES - 1].end = run.end;
        }
    }
}

void LongLinesEdited(XmTextWidget tw, XmTextPosition position, XmTextPosition topos, long delta) {
    if (delta == NODELTA) return;
    for (LongLine &e : long_lines) {
        if (!e.valid || e.key.tw != tw) continue;
        e.has_window = false;
        // Only a change this one call reports may be taken in.
        if (!e.windowed || e.key.source != tw->text.source || e.key.changes + 1 != StringSourceCore::changes) {
            e.valid = false;
            continue;
        }
        e.key.changes = StringSourceCore::changes;
        const XmTextPosition s = e.key.start;
        const bool pending = e.key.end == -1;
        if (topos < s) {
            e.key.start += delta;
            if (!pending) e.key.end += delta;
            continue;
        }
        if (!pending && position > s + e.length) continue;
        const int p = static_cast<int>(std::max<XmTextPosition>(0, position - s));
        const int q = static_cast<int>(std::max<XmTextPosition>(p, topos - s));
        const int d = static_cast<int>(delta);
        e.edit_at = pending ? std::min(e.edit_at, p) : p;
        e.key.end = -1;
        // A cut reads the bytes on both sides of it, a chunk's width the
        // bytes it was measured from: those clear of p..q stay (moved by
        // delta past the edit); the chunk the edit falls in is measured
        // again.
        std::vector<int> cuts;
        std::vector<long long> widths;
        std::vector<int> read_from, read_to;
        size_t kept = 0;  // the old index of the last cut kept
        for (size_t i = 0; i < e.cuts.size(); ++i) {
            const int k = e.cuts[i];
            if (i > 0 && k >= p && k <= q) continue;
            if (!cuts.empty()) {
                const size_t j = i - 1;
                const bool same = kept == j && e.widths[j] >= 0 && (e.read_to[j] < p || e.read_from[j] > q);
                widths.push_back(same ? e.widths[j] : -1);
                const int moved = e.read_from[j] > q ? d : 0;
                read_from.push_back(e.read_from[j] + moved);
                read_to.push_back(e.read_to[j] + moved);
            }
            cuts.push_back(k > q ? k + d : k);
            kept = i;
        }
        size_t valid = 1;
        while (valid < cuts.size() && valid <= widths.size() && valid < e.before.size() &&
               widths[valid - 1] >= 0 && cuts[valid] == e.cuts[valid])
            ++valid;
        e.before.resize(std::min(valid, e.before.size()));
        e.cuts.swap(cuts);
        e.widths.swap(widths);
        e.read_from.swap(read_from);
        e.read_to.swap(read_to);
    }
}

}  // namespace zvtext

namespace zvtext {

const LineLayout &LayoutLine(XmTextWidget tw, XmTextPosition start, XmTextPosition end,
                             const LayoutNeed &need) {
    if (LayoutLongLinesByWindows && end - start >= static_cast<XmTextPosition>(kWindowFrom)) {
        LineLayout *window = LongLineWindow(tw, start, end, need);
        if (window) return *window;
    }
    LayoutKey key = KeyFor(tw, start, end);
    if (end - start >= static_cast<XmTextPosition>(kCachedLineLength)) {
        if (!layout_cache.valid || !(layout_cache.key == key)) Fill(&layout_cache, tw, start, end, std::move(key));
        return layout_cache.layout;
    }
    LayoutCache *oldest = &short_layouts[0];
    for (LayoutCache &c : short_layouts) {
        if (c.valid && c.key == key) {
            c.used = ++layout_clock;
            return c.layout;
        }
        if (!c.valid || (oldest->valid && c.used < oldest->used)) oldest = &c;
    }
    Fill(oldest, tw, start, end, std::move(key));
    oldest->used = ++layout_clock;
    return oldest->layout;
}

XmTextPosition XYToPos(XmTextWidget tw, Position wx, Position wy) {
    OutputData data = Data(tw);
    XmTextSource source = tw->text.source;
    Trace("XYToPos : x=%d y=%d\n", wx, wy);
    int x = wx + data->h_offset;
    int y = wy - data->top_margin;
    int delta = 0;
    if (data->line_height != 0 && y < 0) {
        delta = (y + 1) / static_cast<int>(data->line_height) - 1;
        y = 0;
    }
    int line = data->line_height ? y / static_cast<int>(data->line_height) : 0;
    int lines = _XmTextNumLines(tw);
    if (line > lines) line = lines;

    XmTextPosition start, end, next;
    if (!LineBounds(tw, line, &start, &end, &next)) return LastPosition(tw->text.source);
    if (start >= end && delta == 0) return start;
    if (delta != 0 && start > 0) {
        // A point above the window: the line delta lines above the top,
        // which ends where the line after it starts.
        XmTextPosition above = _XmTextFindScroll(tw, start, delta);
        XmTextPosition after = _XmTextFindScroll(tw, start, delta + 1);
        end = source->Scan(source, after, XmSELECT_POSITION, XmsdLeft, 1, True);
        start = above;
        if (end < start) end = start;
        if (start >= end) return start;
    }

    AraSelectSlot(1);
    if (AraGetDirection() == ARA_DIR_RTL) x -= 2 * data->h_offset;
    // A long line's window must hold the cells on both sides of the edge
    // found, else it is taken wider.
    for (int guard = 0;; ++guard) {
        const LineLayout &layout = LayoutLine(tw, start, end, LayoutNeed::Span(x, x, guard));
        if (layout.rtl)
            Trace("XYToPos Arabic Totalwidth = %d t=%d \n", layout.total_width,
                  layout.x[0] - data->left_margin);
        // The first cell edge at or past the point, found by halving (the
        // edges never decrease), or the one before it when that is nearer
        // (a tie goes right).
        const int length = static_cast<int>(layout.visual.size());
        int i = static_cast<int>(std::lower_bound(layout.x.begin(), layout.x.begin() + length, x) - layout.x.begin());
        const int cur = layout.x[static_cast<size_t>(i)], prev = i > 0 ? layout.x[static_cast<size_t>(i - 1)] : cur;
        if (std::abs(prev - x) < std::abs(cur - x)) --i;
        if (!layout.Whole() && ((i == 0 && layout.vis_from > 0) || (i == length && !layout.ReachesVisualEnd())))
            continue;
        XmTextPosition c =
            source->Scan(source, start, XmSELECT_POSITION, XmsdRight, layout.vis_from + i, True) - start;
        int p = layout.from + LogicalCursor(layout, static_cast<int>(c) - layout.vis_from);
        Trace("XYToPos : cposition=%ld lastsratr=%ld --> pos=%ld\n", static_cast<long>(start + c),
              static_cast<long>(start), static_cast<long>(start + p));
        return start + p;
    }
}

bool PositionPoint(XmTextWidget tw, XmTextPosition position, int *out_x, int *out_y) {
    OutputData data = Data(tw);
    AraSelectSlot(1);
    const int kbd = AraGetKbdLang(), direction = AraGetDirection();
    if (_XmTextSwitchingDirection == 0 && PosToXYCache.widget == tw &&
        PosToXYCache.position == position && position != -1 && PosToXYCache.kbd == kbd &&
        PosToXYCache.direction == direction) {
        *out_x = PosToXYCache.x;
        *out_y = PosToXYCache.y;
        return true;
    }
    int line = _XmTextPosToLine(tw, position);
    if (line == NOLINE || line >= data->number_lines) return false;
    XmTextPosition start, end, next;
    if (!LineBounds(tw, line, &start, &end, &next)) return false;

    int y = data->top_margin + line * static_cast<int>(data->line_height) + data->font_ascent;
    int x = data->left_margin;
    Trace("PosToXY pos=%ld", static_cast<long>(position));
    Trace(" x=%d y=%d\n", x, y);

    const int index = static_cast<int>(position - start);
    const LineLayout &layout = LayoutLine(tw, start, end, LayoutNeed::Index(index));
    const int length = layout.length;
    if (length == 0) {
        if (layout.rtl) {
            x = static_cast<int>(tw->core.width) - data->right_margin;
            Trace("PosToXY string empty x=%d\n", x);
        }
    } else {
        // The end of a line too: at the end of a right-to-left line
        // ending in Latin text a Latin letter is typed after that text,
        // not at the line's far left.
        const int v = VisualCursor(layout, std::min(index, length) - layout.from);
        x = layout.x[static_cast<size_t>(v)];
        if (layout.rtl) {
            Trace("totalwidth=%d strlen(theCtxString)=%d\n", layout.total_width,
                  static_cast<int>(layout.visual.size()));
            Trace("PosToXY Arabic Totalwidth = %d x=%d\n", layout.total_width, x);
        }
    }
    x -= ScrollShift(tw);

    PosToXYCache.widget = tw;
    PosToXYCache.position = position;
    PosToXYCache.kbd = kbd;
    PosToXYCache.direction = direction;
    PosToXYCache.x = x;
    PosToXYCache.y = y;
    *out_x = x;
    *out_y = y;
    return true;
}

Boolean PosToXY(XmTextWidget tw, XmTextPosition position, Position *out_x, Position *out_y) {
    int x, y;
    if (!PositionPoint(tw, position, &x, &y)) return False;
    *out_x = ClampPosition(x);
    *out_y = ClampPosition(y);
    return True;
}

XmTextPosition XYToPosInLine(XmTextWidget tw, Position x, int line) {
    OutputData data = Data(tw);
    int y = data->top_margin + line * static_cast<int>(data->line_height);
    XmTextPosition position = XYToPos(tw, x, ClampPosition(y));
    Position px, py;
    if (PosToXY(tw, position, &px, &py) && position > 0 && x < px) --position;
    return position;
}

}  // namespace zvtext
