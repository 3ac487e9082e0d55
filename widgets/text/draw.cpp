// Shaped line drawing: every visible line is repainted whole, in visual
// order, right-aligned in a right-to-left base.  At most one marked range
// per line is overdrawn, as the (at most three) visual runs the layer
// finds for it.  The glyph codes are drawn with the layer's contextual
// processing off, so that XDrawString shows them as they are.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ara.h"
#include "layer_calls.h"
#include "layout_p.h"
#include "output_p.h"
#include "source_p.h"

using zvtext::Data;
using zvtext::LineLayout;
using zvtext::W;

namespace {

// Some highlight record of a marked mode lies in from..to, or a normal
// record strictly inside it.
bool LineHasHighlight(XmTextWidget tw, XmTextPosition from, XmTextPosition to) {
    const _XmHighlightData &h = tw->text.highlight;
    for (Cardinal i = 0; i < h.number; ++i) {
        XmTextPosition p = h.list[i].position;
        if (h.list[i].mode != XmHIGHLIGHT_NORMAL ? (p >= from && p <= to) : (p > from && p < to))
            return true;
    }
    return false;
}

// The one marked range of the line start..end, relative to start: from the
// last marked record before the first normal record after the line start,
// to that normal record, both clamped to the line.
void FindMarkedRange(XmTextWidget tw, XmTextPosition start, XmTextPosition end, AraPair *in,
                     XmHighlightMode *mode) {
    const _XmHighlightData &h = tw->text.highlight;
    in->start = 0;
    in->end = 0;
    *mode = XmHIGHLIGHT_SELECTED;
    bool marked = false, closed = false;
    for (Cardinal i = h.number; i-- > 0;)
        zvtext::Trace("    Highlight Rec %u pos = %ld mode = %d (start=%ld < pos <= end=%ld)\n", i,
                      static_cast<long>(h.list[i].position), h.list[i].mode,
                      static_cast<long>(start), static_cast<long>(end));
    for (Cardinal i = 0; i < h.number; ++i) {
        XmTextPosition p = h.list[i].position;
        if (h.list[i].mode != XmHIGHLIGHT_NORMAL) {
            zvtext::Trace("      Loop : %u :Mode pos %ld <= end %ld ?\n", i, static_cast<long>(p),
                          static_cast<long>(end));
            if (p <= end) {
                in->start = static_cast<int>((p > start ? p : start) - start);
                *mode = h.list[i].mode;
                marked = true;
                zvtext::Trace("                OK : r.in.start=MAX(%ld,%ld)-linestart= %d\n",
                              static_cast<long>(start), static_cast<long>(p), in->start);
            }
        } else {
            zvtext::Trace("      Loop : %u :NoMode pos %ld > linestart %ld ?\n", i,
                          static_cast<long>(p), static_cast<long>(start));
            if (p > start) {
                in->end = static_cast<int>((p < end ? p : end) - start);
                zvtext::Trace("                OK : r.in.end=MIN(%ld,%ld)-linestart= %d\n",
                              static_cast<long>(end), static_cast<long>(p), in->end);
                closed = true;
                break;
            }
        }
    }
    // A marked range with no normal record after it runs to the line end
    // (the range is never given reversed to the layer).
    if (marked && !closed) in->end = static_cast<int>(end - start);
    zvtext::Trace("    --> inrange = %d %d\n", in->start, in->end);
}

// One piece of a line to paint: visual bytes from..to in a mode.
struct Block {
    int from, to;
    XmHighlightMode mode;
};

class LinePainter {
   public:
    LinePainter(XmTextWidget tw, const LineLayout &layout, int baseline)
        : tw_(tw),
          data_(Data(tw)),
          dpy_(XtDisplay(W(tw))),
          win_(XtWindow(W(tw))),
          layout_(layout),
          y_(baseline),
          shift_(zvtext::ScrollShift(tw)),
          width_(tw->core.width),
          greyed_(!XtIsSensitive(W(tw))) {}

    // Paints a block from its line x; answers the line x reached.
    int Paint(const Block &b) {
        const int right_limit = width_ - data_->right_margin + shift_;
        // Only the cells the window shows are looked at, however long the
        // line: x is non-decreasing, so the cells wholly left of the window
        // and the first one past its right edge are found by halving.
        const auto xs = layout_.x.begin();
        const int first =
            static_cast<int>(std::lower_bound(xs + b.from + 1, xs + b.to + 1, data_->left_margin + shift_) - xs) - 1;
        const int last = static_cast<int>(std::upper_bound(xs + first, xs + b.to, right_limit) - xs);
        if (last < b.to) {
            Block shown = {first, last, b.mode};
            PaintRun(shown, right_limit);
            return layout_.x[last];
        }
        return PaintRun({first, b.to, b.mode}, right_limit);
    }

   private:
    int PaintRun(const Block &b, int right_limit) {
        const char *const bytes = layout_.visual.data();
        int i = b.from;
        while (i < b.to) {
            if (bytes[i] == '\t') {
                PaintTab(i, b.mode);
                ++i;
                continue;
            }
            const void *tab = std::memchr(bytes + i, '\t', static_cast<size_t>(b.to - i));
            int a = i, e = tab ? static_cast<int>(static_cast<const char *>(tab) - bytes) : b.to;
            i = e;
            // Cells scrolled out on the left are dropped before any X call.
            while (a < e && layout_.x[a + 1] - shift_ < data_->left_margin) ++a;
            bool cut = false;
            if (a < e && layout_.x[e] > right_limit) {
                // Keep the cells up to the one that crosses the right edge.
                int k = a;
                while (k < e && layout_.x[k] <= right_limit) ++k;
                e = k;
                cut = true;
            }
            if (a < e) PaintText(a, e, b.mode);
            if (cut) return layout_.x[e];
        }
        return layout_.x[b.to];
    }

    int BoxHeight(int top) const {
        int h = data_->font_ascent + data_->font_descent;
        int limit = static_cast<int>(tw_->core.height) - data_->bottom_margin - top;
        return h < limit ? h : limit;
    }

    void Fill(int x, int top, int w, int h) {
        if (w > 0 && h > 0)
            XFillRectangle(dpy_, win_, data_->gc, x, top, static_cast<unsigned>(w),
                           static_cast<unsigned>(h));
    }

    void Underline(int x, int w) {
        if (w > 0) XDrawLine(dpy_, win_, data_->gc, x, y_, x + w - 1, y_);
    }

    void PaintTab(int i, XmHighlightMode mode) {
        int wx = layout_.x[i] - shift_;
        int w = layout_.x[i + 1] - layout_.x[i];
        if (wx + w < data_->left_margin) return;
        int limit = width_ - data_->right_margin - wx;
        int top = y_ - data_->font_ascent;
        if (mode == XmHIGHLIGHT_SELECTED)
            zvtext::SetNormGC(tw_, data_->gc, False, False);
        else
            zvtext::SetInvGC(tw_, data_->gc);
        zvtext::SetMarginGC(tw_, data_->gc);
        Fill(wx, top, w < limit ? w : limit, BoxHeight(top));
        zvtext::SetTextClipGC(tw_, data_->gc);
        if (mode == XmHIGHLIGHT_SECONDARY_SELECTED) {
            zvtext::SetNormGC(tw_, data_->gc, False, False);
            Underline(wx, w);
        }
    }

    void PaintText(int a, int e, XmHighlightMode mode) {
        int wx = layout_.x[a] - shift_;
        int w = layout_.x[e] - layout_.x[a];
        int top = y_ - data_->font_ascent;
        const char *bytes = layout_.visual.data() + a;
        int n = e - a;
        if (mode == XmHIGHLIGHT_SELECTED) {
            int limit = width_ - data_->right_margin - wx;
            zvtext::SetNormGC(tw_, data_->gc, False, False);
            zvtext::SetMarginGC(tw_, data_->gc);
            Fill(wx, top, w < limit ? w : limit, BoxHeight(top));
            zvtext::SetInvGC(tw_, data_->gc);
            zvtext::SetTextClipGC(tw_, data_->gc);
            DrawBytes(wx, bytes, n);
        } else {
            zvtext::SetInvGC(tw_, data_->gc);
            Fill(wx, top, w, BoxHeight(top));
            zvtext::SetNormGC(tw_, data_->gc, greyed_, greyed_);
            DrawBytes(wx, bytes, n);
            if (greyed_) zvtext::SetNormGC(tw_, data_->gc, True, False);
        }
        if (mode == XmHIGHLIGHT_SECONDARY_SELECTED) Underline(wx, w);
    }

    void DrawBytes(int x, const char *bytes, int n) {
        if (data_->use_fontset)
            XmbDrawString(dpy_, win_, static_cast<XFontSet>(data_->font), data_->gc, x, y_, bytes,
                          n);
        else
            XDrawString(dpy_, win_, data_->gc, x, y_, bytes, n);
    }

    XmTextWidget tw_;
    OutputData data_;
    Display *dpy_;
    Window win_;
    const LineLayout &layout_;
    int y_, shift_, width_;
    bool greyed_;
};

// Draw's line layout, kept between calls so that its buffers are not
// allocated again for every line drawn; a nested call (none is expected:
// nothing Draw calls reaches back into a widget) gets a fresh one.
class KeptLayout {
   public:
    KeptLayout() : own_(!busy_) { busy_ = true; }
    ~KeptLayout() {
        if (own_) busy_ = false;
    }
    KeptLayout(const KeptLayout &) = delete;
    KeptLayout &operator=(const KeptLayout &) = delete;
    LineLayout &Get() { return own_ ? kept_ : local_; }

   private:
    static LineLayout kept_;
    static bool busy_;
    const bool own_;
    LineLayout local_;
};

LineLayout KeptLayout::kept_;
bool KeptLayout::busy_ = false;

void ClearArea(XmTextWidget tw, int x, int y, int w, int h) {
    // A zero width or height would clear to the window's edge.
    if (w > 0 && h > 0)
        XClearArea(XtDisplay(W(tw)), XtWindow(W(tw)), x, y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h), False);
}

// One call of Draw: the line's positions and layout, the blocks to paint
// and what is cleared after them.
struct LineDraw {
    XmTextPosition S = 0, E = 0, N = 0;  // line start, end of the text shown, next line
    bool clear_to_end = true, clear_below = true;
    const LineLayout *layout = nullptr;
    int y = 0;                           // baseline
    Block blocks[1 + ARA_MAX_RANGES];    // block 0 the whole line, then the marked runs
    int nblocks = 0;
    int end_x = 0;                       // line x reached by block 0
};

// Steps 1-5: the line's bounds and what is cleared after it, and its text
// fetched, converted and measured (an empty layout below the text).
void LayOutLine(XmTextWidget tw, int line, XmTextPosition end, LineLayout &scratch,
                XmHighlightMode *highlight, LineDraw *d) {
    OutputData data = Data(tw);
    d->layout = &scratch;
    if (!zvtext::LineBounds(tw, line, &d->S, &d->E, &d->N)) {
        d->S = d->E = d->N = PASTENDPOS;
        scratch.start = 0;
        scratch.logical.clear();
        scratch.visual.clear();
        scratch.total_width = 0;
        scratch.from = scratch.vis_from = scratch.length = 0;
        scratch.rtl = AraGetDirection() == ARA_DIR_RTL;
        int x0 = scratch.rtl ? static_cast<int>(tw->core.width) - data->right_margin
                             : data->left_margin;
        scratch.x.assign(1, x0);
    } else {
        if (d->N == PASTENDPOS) {
            if (d->E <= d->S) *highlight = XmHIGHLIGHT_NORMAL;
        } else {
            d->clear_below = false;
            d->clear_to_end = d->N <= end;
        }
        zvtext::Trace("XmText Draw  -- New value start = %ld, end=%ld\n", static_cast<long>(d->S),
                      static_cast<long>(d->E));
        // A long line is laid out about what the window shows.
        const int shift = zvtext::ScrollShift(tw);
        d->layout = &zvtext::LayoutLine(
            tw, d->S, d->E,
            zvtext::LayoutNeed::Span(data->left_margin + shift,
                                     static_cast<int>(tw->core.width) - data->right_margin + shift));
        zvtext::Trace("XmText Draw  -- readsrc finalstr = [%s], len=%d\n",
                      d->layout->logical.c_str(), static_cast<int>(d->layout->logical.size()));
    }
    d->y = data->top_margin + line * static_cast<int>(data->line_height) + data->font_ascent;
}

// Steps 6-9: block 0 is the whole line; the visual runs of the line's
// marked range overdraw it.
void ChooseBlocks(XmTextWidget tw, XmHighlightMode highlight, LineDraw *d) {
    const LineLayout &layout = *d->layout;
    const int length = static_cast<int>(layout.visual.size());
    d->nblocks = 0;
    d->blocks[d->nblocks++] = {0, length, XmHIGHLIGHT_NORMAL};
    if (d->S == PASTENDPOS) return;
    if (highlight == XmHIGHLIGHT_NORMAL && !LineHasHighlight(tw, d->S, d->E)) {
        zvtext::Trace("XmText Draw Normal --> finalstrc= [%s], len=%d\n", layout.visual.c_str(),
                      length);
        if (layout.rtl) zvtext::Trace("Draw Arabic reg Totalwidth = %d\n", layout.total_width);
        return;
    }
    AraRange range = {};
    XmHighlightMode mode;
    FindMarkedRange(tw, d->S, d->E, &range.in, &mode);
    zvtext::LineMarkedRuns(tw, layout, &range);
    if (layout.rtl) zvtext::Trace("Draw Arabic Totalwidth = %d  ", layout.total_width);
    zvtext::Trace("XmText Draw H Norm --> finalstrc= [%s], len=%d x=%d nbrange = %d\n",
                  layout.visual.c_str(), length, layout.x[0], range.nbrange);
    int runs = range.nbrange < ARA_MAX_RANGES ? range.nbrange : ARA_MAX_RANGES;
    for (int k = runs - 1; k >= 0; --k) {
        // In the layout's own visual indexes (a long line's window).
        int a = range.range[k].start - layout.vis_from, b = range.range[k].end - layout.vis_from;
        a = a < 0 ? 0 : (a > length ? length : a);
        b = b < a ? a : (b > length ? length : b);
        zvtext::Trace("          H range %d : start=%d end=%d x=%x\n", k, a, b,
                      static_cast<unsigned>(layout.x[a]));
        d->blocks[d->nblocks++] = {a, b, highlight != XmHIGHLIGHT_NORMAL ? highlight : mode};
    }
}

// Steps 10-12: the blocks in turn, with the layer's processing off (the
// glyph codes are final and must not be converted again).
void PaintBlocks(XmTextWidget tw, LineDraw *d) {
    zvcommon::ContextOff bracket;
    LinePainter painter(tw, *d->layout, d->y);
    d->end_x = painter.Paint(d->blocks[0]);
    for (int i = 1; i < d->nblocks; ++i) painter.Paint(d->blocks[i]);
}

// Step 13, the clear to the line's end: filled in the background colour
// inside shadow and highlight.
void ClearToEnd(XmTextWidget tw, const LineDraw &d) {
    OutputData data = Data(tw);
    const int W_ = tw->core.width, H = tw->core.height;
    int x = d.end_x - zvtext::ScrollShift(tw);
    if (x > W_ - data->right_margin) x = W_ - data->right_margin;
    if (x < data->left_margin) x = data->left_margin;
    int width = W_ - x - data->right_margin;
    if (width <= 0 || data->line_height == 0) return;
    int top = d.y - data->font_ascent;
    int h = data->font_ascent + data->font_descent;
    int limit = H - data->bottom_margin - top;
    if (h > limit) h = limit;
    zvtext::SetInvGC(tw, data->gc);
    // The gc clips to the text area; only a fill that reaches outside it
    // needs the wider clip inside shadow and highlight.
    XRectangle text_area;
    zvtext::GetRect(tw, &text_area);
    const bool inside = x >= text_area.x && top >= text_area.y &&
                        x + width <= text_area.x + text_area.width &&
                        top + h <= text_area.y + text_area.height;
    if (!inside) zvtext::SetMarginGC(tw, data->gc);
    if (h > 0)
        XFillRectangle(XtDisplay(W(tw)), XtWindow(W(tw)), data->gc, x, top,
                       static_cast<unsigned>(width), static_cast<unsigned>(h));
    if (!inside) zvtext::SetTextClipGC(tw, data->gc);
}

// Step 13: what the text does not cover.
void ClearUncovered(XmTextWidget tw, const LineDraw &d) {
    OutputData data = Data(tw);
    const int W_ = tw->core.width, H = tw->core.height;
    const int border = tw->primitive.shadow_thickness + tw->primitive.highlight_thickness;
    const int y = d.y;
    if (data->left_margin - border > 0 && y + data->font_descent > 0)
        ClearArea(tw, border, border, data->left_margin - border, y + data->font_descent - border);
    if (d.layout->rtl) {
        // Left of the line's left end, within the text area (a long
        // line's window that does not reach the left end starts left of
        // the window, and leaves nothing).
        int gap = std::min(d.layout->x.front() + data->h_offset, W_ - data->right_margin) -
                  data->left_margin;
        int ascent = data->font_ascent, descent = data->font_descent;
        if (!data->use_fontset && data->font) {
            ascent = static_cast<XFontStruct *>(data->font)->ascent;
            descent = static_cast<XFontStruct *>(data->font)->descent;
        }
        ClearArea(tw, data->left_margin, y - ascent, gap, ascent + descent);
    }
    if (d.clear_to_end) ClearToEnd(tw, d);
    if (d.clear_below)
        ClearArea(tw, data->left_margin, y + data->font_descent,
                  W_ - data->left_margin - data->right_margin,
                  H - (y + data->font_descent + data->bottom_margin));
}

}  // namespace

namespace zvtext {

void Draw(XmTextWidget tw, int line, XmTextPosition start, XmTextPosition end,
          XmHighlightMode highlight) {
    Trace("XmText : call Draw from %ld to %ld highlight=%d\n", static_cast<long>(start),
          static_cast<long>(end), highlight);
    if (!XtIsRealized(W(tw))) return;
    CheckHasRect(tw);
    if (!Data(tw)->has_clip_rect) _XmTextAdjustGC(tw);

    KeptLayout kept;
    LineDraw d;
    LayOutLine(tw, line, end, kept.Get(), &highlight, &d);
    ChooseBlocks(tw, highlight, &d);
    PaintBlocks(tw, &d);
    ClearUncovered(tw, d);
    Data(tw)->refresh_ibeam_off = True;
}

}  // namespace zvtext
