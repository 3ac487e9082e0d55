// The field's one line: the value converted by the layer into visual,
// shaped order and drawn whole, right-aligned in a right-to-left base; the
// mapping between logical positions and window x through the same
// conversion, so the cursor never disagrees with the glyphs; horizontal
// scrolling; the shared GCs' clipping and the highlight list.
//
// Coordinates are computed in int and clamped only when stored into a
// 16-bit value, so long values do not wrap.
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "ara.h"
#include "fonts.h"
#include "layer_calls.h"
#include "screen_context.h"
#include "textfield_p.h"

namespace zvtf {

namespace {

bool Rtl() { return AraGetDirection() == ARA_DIR_RTL; }

Position Clamp16(long v) {
    return static_cast<Position>(std::max<long>(SHRT_MIN, std::min<long>(SHRT_MAX, v)));
}

// Width of n bytes already converted (call inside the bracket).
int Width(TF tf, const char *s, int n) {
    XmTextFieldPart &t = T(tf);
    if (n <= 0 || t.font == nullptr) return 0;
    // t.font holds either an XFontSet or an XFontStruct, and have_fontset tells which; a cast that
    // ignores it hands Xlib the wrong kind of pointer.
    if (t.have_fontset) return XmbTextEscapement(static_cast<XFontSet>(t.font), s, n);
    return XTextWidth(static_cast<XFontStruct *>(t.font), s, n);
}

// Draws n converted bytes from window x on (call inside the bracket): in
// pieces, each measured to place the next, and only those that reach into
// the window.  A value of megabytes drawn whole passes the largest request
// the server takes (and its error ends the process), and an x beyond 16
// bits wraps around.
void DrawBytes(TF tf, GC gc, long x, int y, const char *s, int n) {
    XmTextFieldPart &t = T(tf);
    if (t.font == nullptr) return;
    Widget w = W(tf);
    constexpr int kPiece = 1024;
    const long right = tf->core.width;
    // Pieces left of the window are measured but not drawn. With 6-pixel glyphs, x -5000 and a
    // window 300 wide, the first piece of 1024 bytes ends at 1144 and is drawn; x then passes 300
    // and the rest is not even measured.
    for (int i = 0; i < n && x < right;) {
        const int m = std::min(kPiece, n - i);
        const long width = Width(tf, s + i, m);
        if (x + width > 0) {
            if (t.have_fontset)
                XmbDrawString(XtDisplay(w), XtWindow(w), static_cast<XFontSet>(t.font), gc, static_cast<int>(x), y,
                              s + i, m);
            else
                XDrawString(XtDisplay(w), XtWindow(w), gc, static_cast<int>(x), y, s + i, m);
        }
        x += width;
        i += m;
    }
}

void Fill(TF tf, GC gc, long x, long y, long width, long height) {
    if (width <= 0 || height <= 0) return;
    Widget w = W(tf);
    XFillRectangle(XtDisplay(w), XtWindow(w), gc, Clamp16(x), Clamp16(y),
                   static_cast<unsigned>(std::min<long>(width, USHRT_MAX)),
                   static_cast<unsigned>(std::min<long>(height, USHRT_MAX)));
}

// The visual buffer of a call: the value's length plus a NUL.
class VisualBuffer {
public:
    // XtMalloc does not return on failure, so there is no null check. Both ends are terminated,
    // which keeps the buffer a valid string even if a conversion writes nothing; a length of 0
    // still gets one byte.
    explicit VisualBuffer(int length) : p_(static_cast<char *>(XtMalloc(static_cast<Cardinal>(length) + 1))) {
        p_[0] = '\0';
        p_[length] = '\0';
    }
    ~VisualBuffer() { XtFree(p_); }
    char *get() { return p_; }
    VisualBuffer(const VisualBuffer &) = delete;
    VisualBuffer &operator=(const VisualBuffer &) = delete;

private:
    char *p_;
};

XContext gc_owner_context = 0;

}  // namespace

// ---- Drawing. ----

namespace {

// The one highlighted range: from the last marked entry before the first
// normal boundary after 0, up to that boundary.
void HighlightedRange(TF tf, AraRange *range, int *mode) {
    XmTextFieldPart &t = T(tf);
    const int len = t.string_length;
    *range = AraRange{};
    *mode = XmHIGHLIGHT_SELECTED;
    // The list holds boundaries, each starting a mode that lasts to the next entry. Normal at 0,
    // selected at 3 and normal at 7 give the range 3 to 7. A marked entry overwrites the start, so
    // two before the first normal one leave only the later.
    for (int i = 0; i < static_cast<int>(t.highlight.number); ++i) {
        const _XmHighlightRec &h = t.highlight.list[i];
        if (h.mode != XmHIGHLIGHT_NORMAL && h.position <= len) {
            range->in.start = static_cast<int>(std::max<XmTextPosition>(h.position, 0));
            *mode = h.mode;
        } else if (h.mode == XmHIGHLIGHT_NORMAL && h.position > 0) {
            range->in.end = static_cast<int>(std::min<XmTextPosition>(h.position, len));
            break;
        }
    }
}

// Draws the highlighted range over the text drawn at `x0`, one visual run
// at a time; `buf` gets the range's visual order.
void DrawHighlight(TF tf, char *buf, long x0, long total, int y, zvcommon::ContextOff &bracket) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    const int len = t.string_length;
    const Boolean stipple = !Sensitive(tf);
    AraRange range;
    int mode;
    HighlightedRange(tf, &range, &mode);
    // The layer's conversions here run with the bracket closed, while measuring and drawing need
    // it open. It is open again on return, as the caller goes on measuring.
    bracket.Close();
    AraLogicalToVisualRangeN(buf, t.value, &range, len);
    buf[len] = '\0';
    Trace("TF Redisplay : Select %d-%d -> %d zone to display in %d mode\n", range.in.start,
          range.in.end, range.nbrange, mode);
    bracket.Open();
    int runs = std::min(range.nbrange, ARA_MAX_RANGES);
    for (int k = runs - 1; k >= 0; --k) {
        int rs = std::max(0, std::min(range.range[k].start, len));
        int re = std::max(rs, std::min(range.range[k].end, len));
        // Measured from the start of the visual line, so the run lands on the glyphs already
        // drawn. With x0 10 and 6-pixel glyphs, a run 3 to 7 starts at 10 + 18 = 28 and is 24
        // wide.
        long zx = Width(tf, buf, rs);
        Trace("         --> zone %d : x=%ld, totalwidth=%ld corewi=%d hoff=%ld\n", k, zx, total,
              static_cast<int>(tf->core.width), static_cast<long>(t.h_offset));
        zx += x0;
        Trace("         --> zone %d : from %d to %d [%c...] x=%ld\n", k, rs, re, buf[rs], zx);
        long zw = Width(tf, buf + rs, re - rs);
        if (mode == XmHIGHLIGHT_SELECTED) {
            SetNormGC(tf, t.gc, False, False);
            Fill(tf, t.gc, zx, y - t.font_ascent, zw, t.font_ascent + t.font_descent);
            SetInvGC(tf, t.gc);
        } else {
            SetInvGC(tf, t.gc);
            Fill(tf, t.gc, zx, y - t.font_ascent, zw, t.font_ascent + t.font_descent);
            SetNormGC(tf, t.gc, True, stipple);
        }
        DrawBytes(tf, t.gc, zx, y, buf + rs, re - rs);
        if (mode == XmHIGHLIGHT_SECONDARY_SELECTED && zw > 0)
            XDrawLine(XtDisplay(w), XtWindow(w), t.gc, Clamp16(zx), static_cast<int>(y),
                      Clamp16(zx + zw - 1), static_cast<int>(y));
    }
}

// Clears the side beyond the end of the text drawn at `x0`.
void ClearBeyondText(TF tf, const char *buf, long x0, bool rtl, const XRectangle &rect) {
    XmTextFieldPart &t = T(tf);
    const int len = t.string_length;
    if (rtl) {
        long gap = x0 - rect.x;
        if (gap > 0) {
            SetInvGC(tf, t.gc);
            Fill(tf, t.gc, rect.x, rect.y, gap, rect.height);
        }
    } else {
        long xe = x0 + ((len > 0 || !t.have_fontset) ? Width(tf, buf, len) : 0);
        if (xe < rect.x + rect.width) {
            SetInvGC(tf, t.gc);
            Fill(tf, t.gc, xe, rect.y, rect.x + rect.width - xe, rect.height);
        }
    }
}

}  // namespace

// The two positions are ignored: shaping and reordering can change glyphs well away from an edited
// character, so the whole line is drawn.
void RedisplayText(TF tf, XmTextPosition, XmTextPosition) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    const int ss = tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
    const int M = t.margin_width + ss;
    const int top = t.margin_top + ss;
    const int bottom = t.margin_bottom + ss;
    const int Wd = tf->core.width;
    if (!XtIsRealized(w)) return;
    if (t.in_setvalues) {
        t.redisplay = True;
        return;
    }
    if (Wd - 2 * M <= 0 || tf->core.height - top - bottom <= 0) return;

    const int len = t.string_length;
    CheckHasRect(tf);
    if (!t.has_rect) _XmTextFieldSetClipRect(tf);
    // The cursor is taken off before the text changes, while its saved background still matches
    // the window, and put back at the end. The early returns come before this hide, so the nesting
    // stays balanced.
    _XmTextFieldDrawInsertionPoint(tf, False);
    XRectangle rect;
    GetRect(tf, &rect);
    const int y = top + t.font_ascent;
    const Boolean stipple = !Sensitive(tf);

    VisualBuffer buffer(len);
    char *buf = buffer.get();
    AraLogicalToVisualN(buf, t.value, len);
    buf[len] = '\0';
    Trace("TF Redisplay  [%s] -> [%s]\n", t.value, buf);

    zvcommon::ContextOff bracket;
    const bool rtl = Rtl();
    long total = 0, x0;
    if (rtl) {
        total = Width(tf, buf, len);
        // h_offset moves the text left here and right in the other base. A width of 200, text of
        // 60 and an offset of 10 put x0 at 130, and the text ends at 190.
        x0 = Wd - total - t.h_offset;
    } else {
        x0 = t.h_offset;
    }

    SetInvGC(tf, t.gc);
    Fill(tf, t.gc, M, top, Wd, t.font_ascent + t.font_descent);
    SetNormGC(tf, t.gc, True, stipple);
    DrawBytes(tf, t.gc, x0, y, buf, len);

    if (t.highlight.number > 1) DrawHighlight(tf, buf, x0, total, y, bracket);
    ClearBeyondText(tf, buf, x0, rtl, rect);
    // Closed before the cursor comes back, because PaintCursor can call GetXFromPos, which
    // converts and opens a bracket of its own.
    bracket.Close();
    // Must precede the show: the pixels under the cursor are new, and PaintCursor takes a fresh
    // copy only when this is set or the cursor has moved.
    t.refresh_ibeam_off = True;
    _XmTextFieldDrawInsertionPoint(tf, True);
}

// ---- Mapping. ----

Boolean GetXFromPos(TF tf, XmTextPosition position, long *x) {
    XmTextFieldPart &t = T(tf);
    *x = 0;
    if (position < 0 || position > t.string_length) return False;
    const int len = t.string_length;
    VisualBuffer buffer(len);
    char *buf = buffer.get();
    int visual = 0;
    // The keyboard language takes part, so one position can map to another place after it changes,
    // which is why FollowKeyboardLanguage repaints. The same call fills buf with the visual line
    // measured below.
    if (AraCursorLogicalToVisual(buf, t.value, static_cast<int>(position), &visual,
                                 AraGetKbdLang()) == -1)
        visual = 0;
    buf[len] = '\0';
    visual = std::max(0, std::min(visual, len));
    zvcommon::ContextOff bracket;
    if (Rtl()) {
        // In a 200-pixel field with text 60 wide, 20 of it before the place and an offset of 10,
        // this gives 20 + 200 - 60 - 10 = 150. The other base gives 10 - 1 + 20 = 29, one pixel
        // left of the glyph boundary.
        long total = Width(tf, buf, len);
        *x = Width(tf, buf, visual) + tf->core.width - total - t.h_offset;
    } else {
        *x = t.h_offset - 1 + Width(tf, buf, visual);
    }
    return True;
}

// y is the baseline, not the top of the line. x is clamped to 16 bits, so callers that must see
// how far off a place is use GetXFromPos.
Boolean GetXYFromPos(TF tf, XmTextPosition position, Position *x, Position *y) {
    XmTextFieldPart &t = T(tf);
    long px = 0;
    *x = 0;
    *y = 0;
    if (!GetXFromPos(tf, position, &px)) return False;
    *x = Clamp16(px);
    *y = Clamp16(tf->primitive.highlight_thickness + tf->primitive.shadow_thickness + t.margin_top +
                 t.font_ascent);
    return True;
}

XmTextPosition GetPosFromX(TF tf, Position x) {
    XmTextFieldPart &t = T(tf);
    const int len = t.string_length;
    VisualBuffer buffer(len);
    char *buf = buffer.get();
    AraLogicalToVisual(buf, t.value);
    buf[len] = '\0';
    int i = 0;
    {
        zvcommon::ContextOff bracket;
        long w = len > 0 ? Width(tf, buf, 1) : 0;
        long x0;
        if (Rtl()) {
            long total = Width(tf, buf, len);
            x0 = tf->core.width - total - t.h_offset + 1;
            Trace("TF GetPosFromX : totalwidth=%ld temp_x=%ld\n", total, x0);
        } else {
            x0 = t.h_offset - 1;
        }
        Trace("TF GetPosFromX : [%s] -> [%s] x=%d { ", t.value, buf, x);
        // A glyph counts as left of x when its middle lies strictly left.
        while (x0 + w / 2 < x && i < len) {
            // With x0 starting at 9, 6-pixel glyphs and x 20, the middles are 12, 18 and 24: two
            // glyphs lie to the left, so i ends at 2.
            x0 += w;
            Trace("%ld ", x0);
            if (i + 1 < len) w = Width(tf, buf + i + 1, 1);
            ++i;
        }
        Trace("}\n");
    }
    // The conversion gets the cursor's position as its starting value, and if it fails the same
    // position, held within the value, is the answer.
    int position = t.cursor_position > len ? len : static_cast<int>(t.cursor_position);
    if (AraCursorVisualToLogical(buf, t.value, i, &position, AraGetKbdLang()) == -1)
        position = static_cast<int>(std::min<XmTextPosition>(t.cursor_position, len));
    position = std::max(0, std::min(position, len));
    Trace("TF GetPosFromX : x=%d -> Cpos = %d -> Pos = %d\n", x, i, position);
    return position;
}

int FindPixelLength(TF tf, const char *text, int n) {
    XmTextFieldPart &t = T(tf);
    if (n <= 0 || t.font == nullptr) return 0;
    if (t.have_fontset) return XmbTextEscapement(static_cast<XFontSet>(t.font), text, n);
    return XTextWidth(static_cast<XFontStruct *>(t.font), text, n);
}

// ---- Scrolling. ----

Boolean AdjustText(TF tf, XmTextPosition position, Boolean redisplay) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    const int ss = tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
    const int M = t.margin_width + ss;
    const int Tt = 2 * ss;
    long left = 0;
    GetXFromPos(tf, position, &left);
    CheckHasRect(tf);
    if (!t.has_rect) _XmTextFieldSetClipRect(tf);
    const bool rtl = Rtl();
    // In left-to-right the cursor's place is one pixel left of its glyph
    // boundary; the boundary is what must lie inside, or a line at its
    // resting offset would always scroll by a pixel.
    const long boundary = rtl ? left : left + 1;
    // The place lands on the edge it crossed, but keeps the cell the next
    // typed character takes in view.
    int low = M, high = tf->core.width - M;
    zvcommon::KeepTypedCellInBand(t.font, t.have_fontset, rtl, t.extending || t.sec_extending, &low, &high);
    // With a field 200 wide and M 10 the band starts as 10 to 190, before KeepTypedCellInBand
    // adjusts it. In left-to-right a boundary at 230 gives diff 40 against that high edge, and
    // h_offset drops by 40. Right-to-left adds diff instead, since GetXFromPos subtracts h_offset
    // there.
    long diff = boundary - low;
    long strip_x;
    if (diff < 0) {
        strip_x = ss;
    } else {
        diff = boundary - high;
        if (diff <= 0) {
            if (redisplay) RedisplayText(tf, 0, t.string_length);
            return False;
        }
        strip_x = tf->core.width - M;
    }
    if (rtl)
        t.h_offset += diff;
    else
        t.h_offset -= diff;
    if (!XtIsRealized(w)) return True;
    // Starting from 0, this outer pair keeps cursor_on negative through the pair inside
    // RedisplayText, so the cursor is painted once, after the strip and the text.
    _XmTextFieldDrawInsertionPoint(tf, False);
    SetInvGC(tf, t.gc);
    // The text clip leaves out the margins, so it is widened to clear the margin strip on the side
    // that was crossed. SetMarginGC narrows it again before the text is drawn, or long text would
    // run into the margins.
    SetFullGC(tf, t.gc);
    Fill(tf, t.gc, strip_x, ss, t.margin_width, std::max(0, tf->core.height - Tt));
    SetMarginGC(tf, t.gc);
    RedisplayText(tf, 0, t.string_length);
    _XmTextFieldDrawInsertionPoint(tf, True);
    return True;
}

// ---- The shared GCs' owner and clipping. ----

namespace {
// One cell per screen names the field whose clip and colours the shared GCs carry. An empty cell
// is claimed by the caller at once, so the cell returned holds a widget.
Widget *GetTextFGCData(TF tf) {
    Screen *screen = XtScreen(W(tf));
    if (gc_owner_context == 0) gc_owner_context = XrmUniqueQuark();
    Widget *cell = reinterpret_cast<Widget *>(zvcommon::FindScreenContext(screen, gc_owner_context));
    if (cell == nullptr) {
        cell = reinterpret_cast<Widget *>(XtCalloc(1, sizeof(Widget)));
        SaveContext(W(tf), gc_owner_context, reinterpret_cast<XPointer>(cell), kGCData);
    }
    if (*cell == nullptr) *cell = W(tf);
    return cell;
}
}  // namespace

// has_rect means that the GCs still carry this field's settings. When another field used them
// last, both flags are cleared, and callers follow with _XmTextFieldSetClipRect to load the clip
// and colours again.
void CheckHasRect(TF tf) {
    Widget *cell = GetTextFGCData(tf);
    if (*cell != W(tf)) {
        T(Tf(*cell)).has_rect = False;
        T(tf).has_rect = False;
    }
    *cell = W(tf);
}

// A field must be taken out of the cell before it is destroyed, because CheckHasRect writes
// through the old owner's pointer.
void ForgetGCOwner(TF tf) {
    if (gc_owner_context == 0) return;
    Widget *cell = reinterpret_cast<Widget *>(
        zvcommon::FindScreenContext(XtScreen(W(tf)), gc_owner_context));
    if (cell && *cell == W(tf)) *cell = nullptr;
    T(tf).has_rect = False;
}

// Puts one widget in another's place in the cell. The new one's has_rect is cleared so that its
// own clip is set at the next use; if `from` is not the owner, nothing changes.
void HandOverGCOwner(TF from, TF to) {
    if (gc_owner_context == 0) return;
    Widget *cell = reinterpret_cast<Widget *>(
        zvcommon::FindScreenContext(XtScreen(W(to)), gc_owner_context));
    if (cell && *cell == W(from)) {
        *cell = W(to);
        T(to).has_rect = False;
    }
}

void GetRect(TF tf, XRectangle *rect) {
    XmTextFieldPart &t = T(tf);
    const int ss = tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
    const int M = t.margin_width + ss;
    const int top = t.margin_top + ss, bottom = t.margin_bottom + ss;
    const int Wd = tf->core.width, H = tf->core.height;
    rect->x = static_cast<Position>(M < Wd ? M : Wd);
    rect->y = static_cast<Position>(top < H ? top : H);
    rect->width = static_cast<Dimension>(Wd - 2 * M > 0 ? Wd - 2 * M : 0);
    rect->height = static_cast<Dimension>(H - top - bottom > 0 ? H - top - bottom : 0);
}

void SetFullGC(TF tf, GC gc) {
    if (gc == nullptr) return;
    const int s = tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
    int w = tf->core.width - 2 * s, h = tf->core.height - 2 * s;
    XRectangle r = {static_cast<short>(s), static_cast<short>(s),
                    static_cast<unsigned short>(w > 0 ? w : 0),
                    static_cast<unsigned short>(h > 0 ? h : 0)};
    XSetClipRectangles(XtDisplay(W(tf)), gc, 0, 0, &r, 1, Unsorted);
}

void SetMarginGC(TF tf, GC gc) {
    if (gc == nullptr) return;
    XRectangle r;
    GetRect(tf, &r);
    XSetClipRectangles(XtDisplay(W(tf)), gc, 0, 0, &r, 1, Unsorted);
}

// save_gc also copies into the pixmap at 0, 0, and a clip applies to whatever is drawn on; one
// starting at the margin would cut off the top left of the saved copy.
void ResetSaveGC(TF tf, GC gc) {
    if (gc == nullptr) return;
    XRectangle r = {0, 0, tf->core.width, tf->core.height};
    XSetClipRectangles(XtDisplay(W(tf)), gc, 0, 0, &r, 1, Unsorted);
}

void SetNormGC(TF tf, GC gc, Boolean change_stipple, Boolean stipple) {
    XmTextFieldPart &t = T(tf);
    if (gc == nullptr) return;
    CheckHasRect(tf);
    if (!t.has_rect) _XmTextFieldSetClipRect(tf);
    XGCValues v;
    unsigned long mask = GCForeground | GCBackground;
    v.foreground = tf->primitive.foreground;
    v.background = tf->core.background_pixel;
    if (change_stipple) {
        if (stipple && t.stipple_tile != XmUNSPECIFIED_PIXMAP) {
            v.tile = t.stipple_tile;
            v.fill_style = FillTiled;
            mask |= GCTile | GCFillStyle;
        } else {
            v.fill_style = FillSolid;
            mask |= GCFillStyle;
        }
    }
    XChangeGC(XtDisplay(W(tf)), gc, mask, &v);
}

void SetInvGC(TF tf, GC gc) {
    XmTextFieldPart &t = T(tf);
    if (gc == nullptr) return;
    CheckHasRect(tf);
    if (!t.has_rect) _XmTextFieldSetClipRect(tf);
    XGCValues v;
    v.foreground = tf->core.background_pixel;
    v.background = tf->primitive.foreground;
    // The fill is set solid each time, so clearing with the background is not tiled by an earlier
    // SetNormGC.
    v.fill_style = FillSolid;
    XChangeGC(XtDisplay(W(tf)), gc, GCForeground | GCBackground | GCFillStyle, &v);
}

// ---- The highlight list. ----

_XmHighlightRec *FindHighlight(TF tf, XmTextPosition position) {
    // Scans from the end for the last entry at or before the position, whose mode covers it. The
    // list must be sorted and hold at least one entry: a position before the first still gets
    // list[0].
    _XmHighlightData &h = T(tf).highlight;
    for (int i = static_cast<int>(h.number) - 1; i >= 0; --i)
        if (h.list[i].position <= position) return &h.list[i];
    return &h.list[0];
}

namespace {
void InsertHighlight(TF tf, XmTextPosition position, XmHighlightMode mode) {
    _XmHighlightData &h = T(tf).highlight;
    _XmHighlightRec *at = FindHighlight(tf, position);
    if (at->position == position) {
        at->mode = mode;
        return;
    }
    // Kept as an index because XtRealloc may move the list and leave `at` dangling.
    long index = at - h.list;
    // Grown before the new entry is written.
    if (h.number + 1 > h.maximum) {
        h.maximum = h.number + 1;
        h.list = reinterpret_cast<_XmHighlightRec *>(XtRealloc(
            reinterpret_cast<char *>(h.list), static_cast<Cardinal>(h.maximum * sizeof(_XmHighlightRec))));
    }
    for (long i = static_cast<long>(h.number); i > index + 1; --i) h.list[i] = h.list[i - 1];
    h.list[index + 1].position = position;
    h.list[index + 1].mode = mode;
    ++h.number;
}
}  // namespace

void TextFieldSetHighlight(TF tf, XmTextPosition left, XmTextPosition right, XmHighlightMode mode) {
    XmTextFieldPart &t = T(tf);
    if (left >= right || right <= 0) return;
    _XmTextFieldDrawInsertionPoint(tf, False);
    // Read before the inserts, since the entry for left could change the mode found at right. Over
    // a list with normal at 0 alone, selecting 3 to 7 gives normal at 0, selected at 3 and normal
    // at 7.
    XmHighlightMode end_mode = FindHighlight(tf, right)->mode;
    InsertHighlight(tf, left, mode);
    InsertHighlight(tf, right, end_mode);
    _XmHighlightData &h = t.highlight;
    const int number = static_cast<int>(h.number);
    for (int i = 1; i < number; ++i)
        if (h.list[i].position >= left && h.list[i].position < right) h.list[i].mode = mode;
    // Merges neighbours of equal mode. After a removal i stays put, since the next entry has moved
    // into its slot and must be compared too.
    for (int i = 1; i < static_cast<int>(h.number);) {
        if (h.list[i].mode == h.list[i - 1].mode) {
            for (int j = i; j + 1 < static_cast<int>(h.number); ++j) h.list[j] = h.list[j + 1];
            --h.number;
        } else {
            ++i;
        }
    }
    if (t.cursor_position > left && t.cursor_position < right) {
        if (mode == XmHIGHLIGHT_SELECTED)
            InvertImageGC(tf);
        else
            ResetImageGC(tf);
    }
    // Only the list and the cursor change here; the text shows the new mode at the next
    // RedisplayText.
    t.refresh_ibeam_off = True;
    _XmTextFieldDrawInsertionPoint(tf, True);
}

}  // namespace zvtf

// Fields share these GCs, so this loads one field's clips, colours, font and cursor style into
// them and then sets has_rect. If a GC is missing it returns with the flag untouched. Nothing it
// calls goes through CheckHasRect, so SetNormGC and SetInvGC can call it without looping.
extern "C" void _XmTextFieldSetClipRect(XmTextFieldWidget tf) {
    using namespace zvtf;
    XmTextFieldPart &t = T(tf);
    Widget w = W(tf);
    if (t.gc == nullptr || t.image_gc == nullptr || t.save_gc == nullptr) return;
    Display *dpy = XtDisplay(w);
    Pixel fg = tf->primitive.foreground, bg = tf->core.background_pixel;
    SetMarginGC(tf, t.gc);
    SetFullGC(tf, t.image_gc);
    ResetSaveGC(tf, t.save_gc);
    ResetClipOrigin(tf, False);
    XGCValues v;
    v.function = GXcopy;
    v.foreground = fg;
    v.background = bg;
    XChangeGC(dpy, t.save_gc, GCFunction | GCForeground | GCBackground, &v);
    unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures;
    v.foreground = fg ^ bg;
    v.background = 0;
    v.graphics_exposures = True;
    if (!t.have_fontset && t.font) {
        v.font = static_cast<XFontStruct *>(t.font)->fid;
        mask |= GCFont;
    }
    XChangeGC(dpy, t.gc, mask, &v);
    if (t.overstrike) {
        v.foreground = v.background = fg ^ bg;
    } else if (t.have_inverted_image_gc) {
        v.foreground = bg;
        v.background = fg;
    } else {
        v.foreground = fg;
        v.background = bg;
    }
    XChangeGC(dpy, t.image_gc, GCForeground | GCBackground, &v);
    ToggleCursorGC(w);
    t.has_rect = True;
}
