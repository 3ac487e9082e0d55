// Position mapping: between a logical position and a window point, on the
// line exactly as it is drawn.  A visible line is laid out once (logical
// text, visual glyph string, the x of every visual cell) and drawing, the
// cursor and hit-testing all read that layout.  Coordinates are computed in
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

}  // namespace

const LineLayout &LayoutLine(XmTextWidget tw, XmTextPosition start, XmTextPosition end, LineLayout *) {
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

    LineLayout scratch;
    const LineLayout &layout = LayoutLine(tw, start, end, &scratch);
    if (layout.rtl) {
        x -= 2 * data->h_offset;
        Trace("XYToPos Arabic Totalwidth = %d t=%d \n", layout.total_width,
              layout.x[0] - data->left_margin);
    }
    // The first cell edge at or past the point, found by halving (the
    // edges never decrease), or the one before it when that is nearer (a
    // tie goes right).
    const int length = static_cast<int>(layout.visual.size());
    int i = static_cast<int>(std::lower_bound(layout.x.begin(), layout.x.begin() + length, x) - layout.x.begin());
    const int cur = layout.x[static_cast<size_t>(i)], prev = i > 0 ? layout.x[static_cast<size_t>(i - 1)] : cur;
    if (std::abs(prev - x) < std::abs(cur - x)) --i;
    XmTextPosition c = source->Scan(source, start, XmSELECT_POSITION, XmsdRight, i, True) - start;
    int p = LogicalCursor(layout, static_cast<int>(c));
    Trace("XYToPos : cposition=%ld lastsratr=%ld --> pos=%ld\n", static_cast<long>(start + c),
          static_cast<long>(start), static_cast<long>(start + p));
    return start + p;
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

    LineLayout scratch;
    const LineLayout &layout = LayoutLine(tw, start, end, &scratch);
    const int length = static_cast<int>(layout.logical.size());
    const int index = static_cast<int>(position - start);
    if (length == 0) {
        if (layout.rtl) {
            x = static_cast<int>(tw->core.width) - data->right_margin;
            Trace("PosToXY string empty x=%d\n", x);
        }
    } else {
        // The end of a line too: at the end of a right-to-left line
        // ending in Latin text a Latin letter is typed after that text,
        // not at the line's far left.
        const int v = VisualCursor(layout, index);
        x = layout.x[v];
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
