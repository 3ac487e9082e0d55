// The field's font metrics, its three graphics contexts from the shared
// cache, its cursor pixmaps, its preferred size and the automatic width,
// and the per-screen records it keeps for all fields of a screen.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "fonts.h"
#include "screen_context.h"
#include "stencils.h"
#include "textfield_p.h"

namespace zvtf {

namespace {

// Measures the font, builds the drawing contexts from it, and derives cursor size and preferred
// size from the same metrics. LoadFontMetrics therefore has to run before LoadGCs, MakeCursors and
// ComputeSize, and MakeCursors needs the image GC that LoadGCs allocates. When the text changes,
// AdjustSize compares its pixel width with the field's and either asks the parent for a new width
// or scrolls. Records stored per screen are shared by its fields and registered together with the
// callback that frees them.
XContext cache_pixmap_context = 0;

// Dimension is an unsigned short, so sums are made in long and cut here instead of wrapping: -3
// becomes 0 and 70000 becomes 65535.
Dimension ClampDim(long v) { return static_cast<Dimension>(std::max<long>(0, std::min<long>(v, USHRT_MAX))); }

// The 1-by-1 pixmap that keeps the field's GCs apart in the shared cache.
Pixmap CachePixmap(TF tf) {
    Screen *screen = XtScreen(W(tf));
    if (cache_pixmap_context == 0) cache_pixmap_context = XrmUniqueQuark();
    XPointer p = zvcommon::FindScreenContext(screen, cache_pixmap_context);
    if (p) return static_cast<Pixmap>(reinterpret_cast<uintptr_t>(p));
    // Made on the root window, so the field need not be realized yet; depth 1 is what a clip mask
    // requires.
    Pixmap pixmap = XCreatePixmap(XtDisplay(W(tf)), RootWindowOfScreen(screen), 1, 1, 1);
    SaveContext(W(tf), cache_pixmap_context, reinterpret_cast<XPointer>(static_cast<uintptr_t>(pixmap)),
                kCachePixmap);
    return pixmap;
}

// Kind 0 (the destination record) is plain storage like kind 1.
void FreeContextData(Widget w, XtPointer client_data, XtPointer call_data) {
    zvcommon::FreeScreenContext(w, client_data, call_data);
}

}  // namespace

// The kind decides how the data is released: the cache pixmap as a pixmap, everything else as
// memory.
void SaveContext(Widget w, XContext context, XPointer data, ContextKind kind) {
    zvcommon::ContextKind k = kind == kCachePixmap ? zvcommon::kContextPixmap : zvcommon::kContextMemory;
    zvcommon::SaveScreenContext(w, context, data, k, FreeContextData);
}

Boolean LoadFontMetrics(TF tf) {
    XmTextFieldPart &t = T(tf);
    bool fontset = false;
    // The font list and font are passed by address, so both may be replaced here; GCs made earlier
    // still carry the old font until LoadGCs runs.
    zvcommon::LoadFont(W(tf), &t.font_list, &t.font, &fontset);
    t.have_fontset = fontset;
    zvcommon::FontMetrics m = zvcommon::MeasureFont(t.font, fontset);
    t.font_ascent = ClampDim(m.ascent);
    t.font_descent = ClampDim(m.descent);
    t.average_char_width = ClampDim(m.average);
    return True;
}

// Replaces all three GCs, releasing each old one just before its successor is allocated. They come
// from the toolkit's shared cache, so values the field changes later must be named in the
// modifiable mask, the fifth argument of XtAllocateGC.
void LoadGCs(TF tf, Pixel background, Pixel foreground) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    Pixmap mask = CachePixmap(tf);
    XGCValues v;
    v.clip_mask = mask;
    v.arc_mode = ArcPieSlice;
    v.dash_offset = INT_MAX;
    v.function = GXcopy;
    v.foreground = foreground;
    v.background = background;
    const unsigned long common = GCClipMask | GCArcMode | GCDashOffset;

    if (t.save_gc) XtReleaseGC(w, t.save_gc);
    t.save_gc = XtAllocateGC(w, tf->core.depth, common | GCFunction | GCForeground | GCBackground, &v,
                             GCClipMask, 0);

    unsigned long mask_gc = common | GCForeground | GCBackground | GCGraphicsExposures;
    // The foreground is the XOR of both colours: applied with XOR to one of them it gives the
    // other.
    v.foreground = foreground ^ background;
    v.background = 0;
    v.graphics_exposures = True;
    // Only a single font has an id to put in a GC; a font set brings its fonts along when it
    // draws.
    if (!t.have_fontset && t.font) {
        v.font = static_cast<XFontStruct *>(t.font)->fid;
        mask_gc |= GCFont;
    }
    if (t.gc) XtReleaseGC(w, t.gc);
    t.gc = XtAllocateGC(w, tf->core.depth, mask_gc, &v,
                        GCClipMask | GCForeground | GCBackground | GCFillStyle | GCTile, 0);

    v.foreground = foreground;
    v.background = background;
    unsigned long mask_image = common | GCForeground | GCBackground;
    if (!t.have_fontset && t.font) mask_image |= GCFont;
    if (t.stipple_tile != XmUNSPECIFIED_PIXMAP) {
        v.tile = t.stipple_tile;
        mask_image |= GCTile;
    }
    if (t.image_gc) XtReleaseGC(w, t.image_gc);
    t.image_gc = XtAllocateGC(w, tf->core.depth, mask_image, &v,
                              GCForeground | GCBackground | GCStipple | GCFillStyle | GCTileStipXOrigin |
                                  GCTileStipYOrigin | GCFunction | GCClipMask | GCClipXOrigin |
                                  GCClipYOrigin,
                              0);
    // The new GCs have no clip rectangle yet, so the flag makes the field set it again.
    t.has_rect = False;
}

void ReleaseCursors(TF tf) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    // The saved background belongs to this field alone and is freed directly, while the three
    // stencils are shared and go back through ReleaseStencil. Resetting the members keeps a second
    // call from freeing the pixmap again.
    if (t.ibeam_off != XmUNSPECIFIED_PIXMAP) XFreePixmap(XtDisplay(w), t.ibeam_off);
    t.ibeam_off = XmUNSPECIFIED_PIXMAP;
    zvcommon::ReleaseStencil(w, t.cursor);
    zvcommon::ReleaseStencil(w, t.image_clip);
    zvcommon::ReleaseStencil(w, t.add_mode_cursor);
    t.cursor = t.image_clip = t.add_mode_cursor = XmUNSPECIFIED_PIXMAP;
    ForgetCursorPlace(tf);
}

void MakeCursors(TF tf) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    // The pixmaps are created for the field's window, so nothing happens before it is realized.
    if (!XtIsRealized(w)) return;
    Display *dpy = XtDisplay(w);
    // A zero-height font never makes a zero-height pixmap.
    int height = std::max(1, t.font_ascent + t.font_descent);
    // The stroke doubles at 20 pixels: a height of 19 gives 1, 20 gives 2.
    int lw = height >= 20 ? 2 : 1;
    t.cursor_height = height;
    t.cursor_width = zvcommon::CursorWidthFor(lw);
    ReleaseCursors(tf);

    // The background under the cursor.
    int area = std::max(height / 2, height);
    t.ibeam_off = XCreatePixmap(dpy, XtWindow(w), static_cast<unsigned>(area), static_cast<unsigned>(height),
                                tf->core.depth);
    // A new pixmap has undefined contents, so it is filled with the background colour first.
    XGCValues v;
    v.foreground = tf->core.background_pixel;
    GC scratch = XCreateGC(dpy, t.ibeam_off, GCForeground, &v);
    XFillRectangle(dpy, t.ibeam_off, scratch, 0, 0, static_cast<unsigned>(area), static_cast<unsigned>(height));
    XFreeGC(dpy, scratch);
    t.refresh_ibeam_off = True;

    CheckHasRect(tf);
    _XmTextFieldSetClipRect(tf);
    t.cursor = zvcommon::AcquireStencil(w, zvcommon::kIBeam, height, lw);
    t.image_clip = zvcommon::AcquireStencil(w, zvcommon::kClipMask, height, lw);
    Pixel fg = tf->primitive.foreground, bg = tf->core.background_pixel;
    v.foreground = t.overstrike ? fg ^ bg : fg;
    v.background = t.overstrike ? fg ^ bg : bg;
    v.clip_mask = t.image_clip;
    v.stipple = t.cursor;
    v.fill_style = FillStippled;
    // Changing this GC is allowed only because LoadGCs declared these five values modifiable;
    // another one added here must be added there too.
    XChangeGC(dpy, t.image_gc, GCForeground | GCBackground | GCClipMask | GCStipple | GCFillStyle, &v);
    t.add_mode_cursor = zvcommon::AcquireStencil(w, zvcommon::kAddMode, height, lw);
    ResetClipOrigin(tf, False);
    // The clip mask replaced the clip rectangles: set them again before the
    // next drawing.
    t.has_rect = False;
    // The overstrike cursor is a block half as wide as it is high, so a height of 15 gives 7. This
    // overrides the width set for the I-beam above.
    if (t.overstrike) t.cursor_width = t.cursor_height / 2;
}

// Width comes from the columns, or from the text itself when resize_width is on and the text has
// more characters than columns. With 20 columns of 8 pixels, margin 5 and ss 4 it is 160 + 18 =
// 178. Either pointer may be null if that size is not wanted.
void ComputeSize(TF tf, Dimension *width, Dimension *height) {
    XmTextFieldPart &t = T(tf);
    const long ss = tf->primitive.highlight_thickness + tf->primitive.shadow_thickness;
    long text_width;
    if (t.resize_width && t.columns < t.string_length)
        text_width = FindPixelLength(tf, t.value, t.string_length);
    else
        text_width = static_cast<long>(t.columns) * t.average_char_width;
    if (width) *width = ClampDim(text_width + 2 * (ss + t.margin_width));
    if (height) *height = ClampDim(static_cast<long>(t.font_descent) + t.font_ascent + 2 * (t.margin_height + ss));
}

XtGeometryResult TryResize(TF tf, Dimension width, Dimension height) {
    Widget w = W(tf);
    Dimension old_width = tf->core.width;
    Dimension rw = 0, rh = 0;
    XtGeometryResult result = XtMakeResizeRequest(w, width, height, &rw, &rh);
    if (result == XtGeometryAlmost) {
        // The parent offered a compromise, which is accepted as it stands. If its width equals the
        // old one, nothing was gained and the caller is told No, so that it scrolls instead.
        result = XtMakeResizeRequest(w, rw, rh, nullptr, nullptr);
        if (rw == old_width) result = XtGeometryNo;
    } else if (tf->core.width != width && tf->core.height != height) {
        result = XtGeometryNo;
    }
    return result;
}

void AdjustSize(TF tf) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    if (!(t.resize_width && t.do_resize)) return;
    const long M = MarginSum(tf);
    // How much the text and both margins exceed the present width; zero or less means that
    // everything fits.
    long diff = FindPixelLength(tf, t.value, t.string_length) + 2 * M - tf->core.width;
    XmTextFieldClassRec *wc = reinterpret_cast<XmTextFieldClassRec *>(XtClass(w));
    if (diff > 0) {
        // During set_values the width is only written to the widget, because the toolkit makes the
        // geometry request itself afterwards.
        if (t.in_setvalues) {
            tf->core.width = ClampDim(tf->core.width + diff);
            t.new_h_offset = M - diff;
            return;
        }
        if (TryResize(tf, ClampDim(tf->core.width + diff), tf->core.height) == XtGeometryYes) {
            // A granted request does not make the toolkit call the widget's own resize method, so
            // it is called here.
            if (wc->core_class.resize) wc->core_class.resize(w);
            return;
        }
        // No more room: the text is shifted so that its end meets the right margin. With text 200,
        // M 10 and width 180, diff is 40 and the offset -30, so the text ends at 170.
        t.h_offset = M - diff;
    } else {
        Dimension pw, ph;
        ComputeSize(tf, &pw, &ph);
        // The field shrinks only as far as ComputeSize allows, so short text does not take it
        // below the width of its columns.
        if (pw < tf->core.width) {
            if (t.in_setvalues) {
                tf->core.width = pw;
                return;
            }
            if (TryResize(tf, pw, tf->core.height) == XtGeometryYes) {
                if (wc->core_class.resize) wc->core_class.resize(w);
                return;
            }
        }
    }
    if (!AdjustText(tf, t.cursor_position, False)) RedisplayText(tf, 0, t.string_length);
}

Boolean TextFieldGetBaselines(Widget w, Dimension **baselines, int *line_count) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    // The caller receives this one-element array and must release it with XtFree. The baseline is
    // measured from the field's top edge: margin 5, shadow 2, highlight 2 and ascent 12 give 21.
    Dimension *b = reinterpret_cast<Dimension *>(XtMalloc(sizeof(Dimension)));
    b[0] = ClampDim(static_cast<long>(t.margin_top) + tf->primitive.shadow_thickness +
                    tf->primitive.highlight_thickness + t.font_ascent);
    *baselines = b;
    *line_count = 1;
    return True;
}

Boolean TextFieldGetDisplayRect(Widget w, XRectangle *display_rect) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    const int ss = tf->primitive.shadow_thickness + tf->primitive.highlight_thickness;
    int x = t.margin_width + ss, y = t.margin_top + ss;
    display_rect->x = static_cast<Position>(x);
    display_rect->y = static_cast<Position>(y);
    // A field smaller than its margins gets an extent of 0 instead of a wrapped, huge one. With
    // width 100 and x 9 the result is 82.
    display_rect->width = ClampDim(tf->core.width - 2L * x);
    display_rect->height = ClampDim(static_cast<long>(tf->core.height) - y - (t.margin_bottom + ss));
    return True;
}

void TextFieldMarginsProc(Widget w, XmBaselineMargins *margins_rec) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    // Setting takes over just the top and bottom margins and redraws nothing; any other request
    // fills the record from the field's current values.
    if (margins_rec->get_or_set == XmBASELINE_SET) {
        t.margin_top = margins_rec->margin_top;
        t.margin_bottom = margins_rec->margin_bottom;
    } else {
        margins_rec->margin_top = t.margin_top;
        margins_rec->margin_bottom = t.margin_bottom;
        margins_rec->text_height = ClampDim(static_cast<long>(t.font_ascent) + t.font_descent);
        margins_rec->shadow = tf->primitive.shadow_thickness;
        margins_rec->highlight = tf->primitive.highlight_thickness;
        margins_rec->margin_height = t.margin_height;
    }
}

}  // namespace zvtf
