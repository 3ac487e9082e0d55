// Reading text back from a window drawn in the "zvcodes" test font, where
// every code shows as its own two hex digits (and in binary on one row):
// where a code is drawn, and where an insertion cursor stands, from pixels
// alone.
#ifndef ZARVEX_TESTS_GLYPH_CELLS_H
#define ZARVEX_TESTS_GLYPH_CELLS_H

#include <gtest/gtest.h>
#include "xfixture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zvtest {

class CodeCells {
  public:
    static constexpr int kWidth = 8, kHeight = 16, kAscent = 14;

    // The font's 256 glyphs, as the server draws them.
    CodeCells() {
        Display *dpy = XDisplay();
        XFontStruct *fs = XLoadQueryFont(dpy, "zvcodes");
        EXPECT_NE(fs, nullptr);
        if (!fs) return;
        const unsigned w = 256 * kWidth;
        Pixmap pm = XCreatePixmap(dpy, DefaultRootWindow(dpy), w, kHeight,
                                  static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))));
        XGCValues gv;
        gv.font = fs->fid;
        gv.foreground = 0;
        GC gc = XCreateGC(dpy, pm, GCFont | GCForeground, &gv);
        XFillRectangle(dpy, pm, gc, 0, 0, w, kHeight);
        XSetForeground(dpy, gc, 0xFFFFFF);
        for (int c = 0; c < 256; ++c) {
            char ch = static_cast<char>(c);
            XTextItem item = {&ch, 1, 0, None};
            XDrawText(dpy, pm, gc, c * kWidth, kAscent, &item, 1);
        }
        std::vector<uint32_t> px = Pixels(dpy, pm, 0, 0, w, kHeight);
        std::vector<Bits> glyphs(256);
        int first = kHeight, last = -1;
        for (int c = 0; c < 256 && !px.empty(); ++c)
            for (int r = 0; r < kHeight; ++r)
                for (int k = 0; k < kWidth; ++k)
                    if (px[static_cast<size_t>(r) * w + c * kWidth + k] != 0) {
                        glyphs[c][r] |= 0x80u >> k;
                        first = std::min(first, r);
                        last = std::max(last, r);
                    }
        // Only the rows that hold ink: the blank ones overlap the lines
        // above and below where lines are spaced by the ink's height.
        first_ = first;
        rows_ = last - first + 1;
        for (int c = 0; c < 256 && rows_ > 0; ++c)
            std::copy(glyphs[c].begin() + first, glyphs[c].begin() + last + 1, glyph_[c].begin());
        XFreeGC(dpy, gc);
        XFreePixmap(dpy, pm);
        XFreeFont(dpy, fs);
    }

    // The band to read a line from: InkRows() rows, from AboveBaseline()
    // rows above its baseline.
    int AboveBaseline() const { return kAscent - first_; }
    int InkRows() const { return rows_; }

    // Where the glyph of `code` is drawn in `ink` on a band of `width`
    // pixels (as above): the left edge of each cell found, left to right.
    // The font draws a code's two hex digits in the halves of its cell and
    // the code in binary across it, so that half a cell and half of its
    // neighbour also read as a code: only a code whose halves do not
    // occur as the halves of neighbours in the text is found for sure.
    std::vector<int> Find(const std::vector<uint32_t> &band, int width, uint32_t ink, unsigned char code) const {
        std::vector<int> out;
        if (rows_ <= 0 || static_cast<int>(band.size()) < width * rows_) return out;
        const Bits &want = glyph_[code];
        for (int x = 0; x + kWidth <= width; ++x) {
            bool same = true;
            for (int r = 0; r < rows_ && same; ++r) {
                unsigned bits = 0;
                for (int k = 0; k < kWidth; ++k)
                    if (band[static_cast<size_t>(r) * width + x + k] == ink) bits |= 0x80u >> k;
                same = bits == want[r];
            }
            if (same) out.push_back(x);
        }
        return out;
    }

    // The one code drawn on a band that holds a single glyph (nothing on
    // either side of it); -1 when there is not exactly one.
    int Single(const std::vector<uint32_t> &band, int width, uint32_t ink) const {
        int found = -1, count = 0;
        for (int c = 0; c < 256; ++c) {
            const std::vector<int> at = Find(band, width, ink, static_cast<unsigned char>(c));
            count += static_cast<int>(at.size());
            if (!at.empty()) found = c;
        }
        return count == 1 ? found : -1;
    }

  private:
    using Bits = std::array<unsigned char, kHeight>;
    std::array<Bits, 256> glyph_{};
    int first_ = 0, rows_ = 0;
};

// Where a cursor is drawn, from two pictures of the same window with it
// shown and hidden: the column its stem (the I-beam's middle) covers
// most, and the row band it spans.  Found is false when they are equal.
struct DrawnCursor {
    bool found = false;
    int stem = 0, top = 0, bottom = 0;
};

inline DrawnCursor FindDrawnCursor(const std::vector<uint32_t> &shown,
                                   const std::vector<uint32_t> &hidden, int width) {
    DrawnCursor c;
    if (shown.size() != hidden.size() || width <= 0) return c;
    std::vector<int> per_column(static_cast<size_t>(width), 0);
    const int height = static_cast<int>(shown.size()) / width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (shown[i] == hidden[i]) continue;
            ++per_column[static_cast<size_t>(x)];
            if (!c.found) c.top = y;
            c.found = true;
            c.bottom = y;
        }
    int best = 0;
    for (int x = 0; x < width; ++x)
        if (per_column[static_cast<size_t>(x)] > best) {
            best = per_column[static_cast<size_t>(x)];
            c.stem = x;
        }
    return c;
}

}  // namespace zvtest

#endif
