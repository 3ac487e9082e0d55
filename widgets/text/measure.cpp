// Line measuring and word wrap: pixel widths of logical text (tabs to tab
// stops) and where a displayed line ends.  One byte is one character
// whatever the locale; widths are computed in int and clamped only where
// they are stored in 16 bits.
#include <Xm/ScrolledW.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ara.h"
#include "fonts.h"
#include "layout_p.h"
#include "output_p.h"
#include "source_p.h"

using zvtext::Data;
using zvtext::InScrolledWindow;
using zvtext::MeasureRange;
using zvtext::TW;
using zvtext::W;

namespace {

// A tab at x, with `counted` pixels already measured in this call,
// advances to the next tab stop counted from the left margin.  The
// remainder keeps the dividend's sign, so a tab left of the margin is
// wider than one stop.
int TabWidth(OutputData data, int x, int counted) {
    return data->tab_stop_width - ((x + counted - data->left_margin) % data->tab_stop_width);
}

int FindFontStructWidth(XmTextWidget tw, int x, XmTextBlock block, int from, int to) {
    OutputData data = Data(tw);
    const short *const width = data->char_width;
    int w = 0;
    for (int i = from; i < to; ++i) {
        unsigned char c = static_cast<unsigned char>(block->ptr[i]);
        w += c == '\t' ? TabWidth(data, x, w) : width[c];
    }
    return w;
}

int FindFontSetWidth(XmTextWidget tw, int x, XmTextBlock block, int from, int to) {
    OutputData data = Data(tw);
    if (to > block->length) to = block->length;
    if (to < from) {
        int t = to;
        to = from;
        from = t;
    }
    if (to == from || to == 0) return 0;
    // Measure the bytes given, not their shaped form: the layer's width
    // entry point converts while contextual processing is on.
    int state = AraGetState();
    if (state & ARA_FLAG_CONTEXT) AraSetState(state & ~ARA_FLAG_CONTEXT);
    int w = 0;
    for (int i = from; i < to; ++i) {
        if (block->ptr[i] == '\t')
            w += TabWidth(data, x, w);
        else
            w += XmbTextEscapement(static_cast<XFontSet>(data->font), block->ptr + i, 1);
    }
    if (state & ARA_FLAG_CONTEXT) AraSetState(state);
    return w;
}

LineTableExtra NewExtra(Boolean wrapped, int width) {
    LineTableExtra extra = reinterpret_cast<LineTableExtra>(XtMalloc(sizeof(LineTableExtraRec)));
    extra->wrappedbychar = wrapped;
    extra->width = width < 0 ? 0 : width;
    return extra;
}

}  // namespace

namespace zvtext {
int MeasureRange(XmTextWidget tw, XmTextPosition from, XmTextPosition to, int x) {
    XmTextSource source = tw->text.source;
    XmTextBlockRec block;
    int start_x = x;
    while (from < to) {
        XmTextPosition next = source->ReadSource(source, from, to, &block);
        if (block.length <= 0) break;
        x += FindWidth(tw, x, &block, 0, block.length);
        from = next;
    }
    return x - start_x;
}
}  // namespace zvtext

namespace {

XmTextPosition LineEnd(XmTextSource source, XmTextPosition pos) {
    return source->Scan(source, pos, XmSELECT_LINE, XmsdRight, 1, False);
}

// The start of the logical line after the one ending at `end`, or past the
// end when no newline follows.
XmTextPosition NextLineStart(XmTextSource source, XmTextPosition end) {
    XmTextPosition next = source->Scan(source, end, XmSELECT_LINE, XmsdRight, 1, True);
    return next == end ? PASTENDPOS : next;
}

}  // namespace

namespace zvtext {

int FindWidth(XmTextWidget tw, int x, XmTextBlock block, int from, int to) {
    if (Data(tw)->use_fontset && Data(tw)->font) return FindFontSetWidth(tw, x, block, from, to);
    return FindFontStructWidth(tw, x, block, from, to);
}

bool RunningWidths(XmTextWidget tw, const char *bytes, int n, int *x) {
    OutputData data = Data(tw);
    if ((data->use_fontset && data->font) || std::memchr(bytes, '\t', static_cast<size_t>(n)))
        return false;
    const short *const width = data->char_width;
    int sum = 0;
    x[0] = 0;
    for (int i = 0; i < n; ++i) x[i + 1] = sum += width[static_cast<unsigned char>(bytes[i])];
    return true;
}

void FillCharWidths(XmTextWidget tw) {
    OutputData data = Data(tw);
    if (data->use_fontset || data->font == nullptr) {
        std::fill(std::begin(data->char_width), std::end(data->char_width), 0);
        return;
    }
    // As the server draws: a code the font lacks takes the default
    // character's width (nothing drawn: 0).
    const XFontStruct *font = static_cast<const XFontStruct *>(data->font);
    for (unsigned c = 0; c < 256; ++c)
        data->char_width[c] = static_cast<short>(std::max(0, zvcommon::DrawnAdvance(font, c)));
}

Boolean MeasureLine(XmTextWidget tw, int line, XmTextPosition position, XmTextPosition *next,
                    LineTableExtra *extra) {
    OutputData data = Data(tw);
    // Lines are being laid out again: a cached cursor place may be stale.
    zvtext::EmptyPosToXYCache();
    if (extra) *extra = nullptr;
    if (line >= data->number_lines) {
        // Asked about the line after the last visible one: the view is
        // complete, so the bars and the automatic size catch up.
        if (data->resize_width || data->resize_height ||
            (InScrolledWindow(tw) && (data->scroll_vertical || data->scroll_horizontal)))
            zvtext::CheckForNewSize(tw, position);
        return False;
    }
    if (next == nullptr) return True;
    if (position == PASTENDPOS) {
        *next = PASTENDPOS;
        return True;
    }
    XmTextSource source = tw->text.source;
    if (!_XmTextShouldWordWrap(tw)) {
        XmTextPosition end = LineEnd(source, position);
        *next = NextLineStart(source, end);
        if (extra && (data->resize_width || (InScrolledWindow(tw) && data->scroll_horizontal))) {
            int width = data->left_margin +
                        MeasureRange(tw, position, end, data->left_margin) + data->right_margin;
            *extra = NewExtra(False, width);
        }
    } else {
        *next = _XmTextFindLineEnd(tw, position, extra);
    }
    // Every line holds at least one position.
    if (*next == position) *next = source->Scan(source, position, XmSELECT_POSITION, XmsdRight, 1, True);
    return True;
}

}  // namespace zvtext

extern "C" {

Boolean _XmTextShouldWordWrap(XmTextWidget tw) {
    OutputData data = Data(tw);
    return data->word_wrap && !(data->scroll_horizontal && InScrolledWindow(tw)) &&
           tw->text.edit_mode != XmSINGLE_LINE_EDIT && !data->resize_width;
}

XmTextPosition _XmTextFindLineEnd(XmTextWidget tw, XmTextPosition start, LineTableExtra *extra) {
    OutputData data = Data(tw);
    XmTextSource source = tw->text.source;
    const int limit = static_cast<int>(tw->core.width) - data->right_margin;
    const XmTextPosition end = LineEnd(source, start);
    XmTextPosition last_break = start;
    XmTextPosition p = start;
    int x = data->left_margin;
    XmTextBlockRec block;
    for (;;) {
        const int word_x = x;
        if (p >= end) return NextLineStart(source, end);
        XmTextPosition word_end = source->Scan(source, p, XmSELECT_WHITESPACE, XmsdRight, 1, False);
        XmTextPosition next_word = source->Scan(source, p, XmSELECT_WHITESPACE, XmsdRight, 1, True);
        while (p < word_end) {
            XmTextPosition after = source->ReadSource(source, p, word_end, &block);
            if (block.length == 0) break;
            x += zvtext::FindWidth(tw, x, &block, 0, block.length);
            p = after;
            if (x <= limit) continue;
            if (last_break == start) {
                // A word wider than the line: break it at the last
                // character that fits.
                if (extra) *extra = NewExtra(True, 0);
                for (int i = block.length; x > limit && i > 0; --i) {
                    x -= zvtext::FindWidth(tw, x, &block, i - 1, i);
                    --p;
                }
                return p;
            }
            if (word_x <= limit) return last_break;  // the word moves down whole
            // The blanks before the word already pass the edge: end the
            // line inside them.
            x = word_x;
            p = last_break;
            XmTextPosition r = last_break;
            while (x > limit && p > start) {
                r = p;
                --p;
                XmTextBlockRec one;
                source->ReadSource(source, p, p + 1, &one);
                x -= zvtext::FindWidth(tw, x, &one, 0, one.length);
            }
            if (extra) *extra = NewExtra(True, 0);
            return r;
        }
        x += MeasureRange(tw, word_end, next_word, x);
        last_break = next_word;
        p = next_word;
    }
}

}  // extern "C"
