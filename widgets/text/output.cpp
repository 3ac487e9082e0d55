// The output module's record: its twelve resources, creation and
// destruction, the font metrics, the three graphics contexts that every
// XmText of a screen shares, the clip and colour set-ups, and the size
// the widget asks for.
#include <X11/Xatom.h>
#include <Xm/DrawP.h>
#include <Xm/ScrolledW.h>

#include <cstdint>
#include <cstring>

#include "fonts.h"
#include "screen_context.h"
#include "layout_p.h"
#include "output_p.h"
#include "source_p.h"

using zvtext::CheckHasRect;
using zvtext::Data;
using zvtext::LinesThatFit;
using zvtext::LoadFontMetrics;
using zvtext::LoadGCs;
using zvtext::SetMargins;
using zvtext::SizeFromRowsCols;
using zvtext::TW;
using zvtext::UpdateRowsColumns;
using zvtext::W;

namespace {

// ---- Method prototypes. ----
void OutputRealize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs);
void OutputDestroy(Widget w);
XtPointer OutputBaseProc(Widget w, XtPointer client_data);

// ---- Resources. ----

#define OFFSET(field) XtOffsetOf(OutputDataRec, field)
// Xt declares the strings of a resource record as plain char pointers, so each literal loses its
// const here.
#define S(text) const_cast<char *>(text)
// Fills the last two members of an entry: with XmRImmediate as the default's type, the pointer
// member holds the value itself, not the address of one.
#define IMM(v) S(XmRImmediate), reinterpret_cast<XtPointer>(v)
// Never handed to XtGetSubresources: the toolkit gets copies of it.
const XtResource kOutputResources[] = {
    /* name                      class                     type         size                offset                 default */
    {S("fontList"),              S("FontList"),            S(XmRFontList), sizeof(XmFontList), OFFSET(font_list),  IMM(0)},
    {S("wordWrap"),              S("WordWrap"),            S(XmRBoolean), sizeof(Boolean),   OFFSET(word_wrap),      IMM(False)},
    {S("blinkRate"),             S("BlinkRate"),           S(XmRInt),     sizeof(int),       OFFSET(blink_rate),     IMM(500)},
    {S("columns"),               S("Columns"),             S(XmRShort),   sizeof(short),     OFFSET(columns),        IMM(20)},
    {S("rows"),                  S("Rows"),                S(XmRShort),   sizeof(short),     OFFSET(rows),           IMM(1)},
    {S("resizeWidth"),           S("ResizeWidth"),         S(XmRBoolean), sizeof(Boolean),   OFFSET(resize_width),   IMM(False)},
    {S("resizeHeight"),          S("ResizeHeight"),        S(XmRBoolean), sizeof(Boolean),   OFFSET(resize_height),  IMM(False)},
    {S("scrollVertical"),        S("Scroll"),              S(XmRBoolean), sizeof(Boolean),   OFFSET(scroll_vertical), IMM(True)},
    {S("scrollHorizontal"),      S("Scroll"),              S(XmRBoolean), sizeof(Boolean),   OFFSET(scroll_horizontal), IMM(True)},
    {S("scrollLeftSide"),        S("ScrollSide"),          S(XmRBoolean), sizeof(Boolean),   OFFSET(scroll_left_side), IMM(False)},
    {S("scrollTopSide"),         S("ScrollSide"),          S(XmRBoolean), sizeof(Boolean),   OFFSET(scroll_top_side), IMM(False)},
    {S("cursorPositionVisible"), S("CursorPositionVisible"), S(XmRBoolean), sizeof(Boolean), OFFSET(cursor_visible), IMM(True)},
};
#undef IMM
#undef OFFSET
const Cardinal kNumOutputResources = XtNumber(kOutputResources);

// The list Xt works on: XtGetSubresources compiles it in place, and
// XtGetSubvalues and XtSetSubvalues need it compiled.
XtResourceList WorkingResources() {
    // The copy is made on the first call and shared by the widgets created after it, so the
    // compiled form is reused and the caller must not free the list.
    static XtResourceList list = zvtext::CopyResourceList(kOutputResources, kNumOutputResources);
    return list;
}

// ---- Per-screen shared state. ----

XContext gc_owner_context = 0;
// For both contexts 0 means that no id has been drawn yet. One id serves the whole process; the
// value stored under it is looked up per screen.
XContext clip_mask_context = 0;

// The cell recording which widget's set-up is loaded into the shared GCs.
Widget *GetTextGCData(XmTextWidget tw) {
    // Returns the screen's one cell, making it on first use. XtCalloc zeroes it, so a new cell
    // reads as "no owner", and callers test for null before following it.
    Screen *screen = XtScreen(W(tw));
    if (gc_owner_context == 0) gc_owner_context = XUniqueContext();
    Widget *cell = reinterpret_cast<Widget *>(zvtext::FindScreenContext(screen, gc_owner_context));
    if (cell == nullptr) {
        cell = reinterpret_cast<Widget *>(XtCalloc(1, sizeof(Widget)));
        zvtext::SaveScreenContext(W(tw), gc_owner_context, reinterpret_cast<XPointer>(cell),
                                  zvtext::kContextMemory);
    }
    return cell;
}

// Returns the 1x1 bitmap that serves as the clip mask when the GCs are allocated, one per screen
// and made on first use. The area that really clips comes later, when _XmTextAdjustGC sets
// rectangles over it.
Pixmap ClipMask(XmTextWidget tw) {
    Screen *screen = XtScreen(W(tw));
    if (clip_mask_context == 0) clip_mask_context = XUniqueContext();
    XPointer p = zvtext::FindScreenContext(screen, clip_mask_context);
    // The pixmap id itself is stored in the pointer, not the address of one. None is 0, so a null
    // result can only mean that nothing was saved yet.
    if (p) return static_cast<Pixmap>(reinterpret_cast<uintptr_t>(p));
    Pixmap mask = XCreatePixmap(XtDisplay(W(tw)), RootWindowOfScreen(screen), 1, 1, 1);
    zvtext::SaveScreenContext(W(tw), clip_mask_context,
                              reinterpret_cast<XPointer>(static_cast<uintptr_t>(mask)),
                              zvtext::kContextPixmap);
    return mask;
}

}  // namespace

namespace zvtext {

// Makes this widget the recorded owner of the shared GCs. If its flag claims a loaded clip while
// the cell names another widget, neither flag can be relied on: both are dropped, and each widget
// loads its set-up again before it next draws through SetUpSharedGCs.
void CheckHasRect(XmTextWidget tw) {
    Widget *cell = GetTextGCData(tw);
    OutputData data = Data(tw);
    if (data->has_clip_rect && *cell && *cell != W(tw)) {
        Data(TW(*cell))->has_clip_rect = False;
        data->has_clip_rect = False;
    }
    *cell = W(tw);
}

// ---- Fonts: the shared font-list walk. ----

void LoadFontMetrics(XmTextWidget tw) {
    // Derives every text measure from data->font_list, which has to be set beforehand. LoadFont
    // gets the addresses of the list and the font and may replace both.
    OutputData data = Data(tw);
    bool fontset = false;
    zvcommon::LoadFont(W(tw), &data->font_list, &data->font, &fontset);
    // Has to be stored before FillCharWidths, which reads it together with the font to choose
    // between real widths and a zeroed table.
    data->use_fontset = fontset;
    FillCharWidths(tw);
    zvcommon::FontMetrics m = zvcommon::MeasureFont(data->font, fontset);
    int ascent = m.ascent, descent = m.descent, average = m.average;
    data->font_ascent = static_cast<Dimension>(ascent);
    data->font_descent = static_cast<Dimension>(descent);
    data->line_height = static_cast<Dimension>(ascent + descent);
    // Kept at 1 or more because the tab stop is derived from it and tab measuring takes a
    // remainder by the tab stop; 0 would divide by zero. An average of 7 gives stops every 56
    // pixels.
    data->average_char_width = average > 0 ? average : 1;
    data->tab_stop_width = 8 * data->average_char_width;
}

// ---- Graphics contexts. ----

void LoadGCs(XmTextWidget tw, Pixel background, Pixel foreground) {
    // Trades the widget's three GCs for ones that fit the given colours and the current font.
    // XtAllocateGC may return a GC other widgets hold too, so what it lists as modifiable must be
    // loaded again by _XmTextAdjustGC before drawing. The stipple tile and the font must be in
    // place before the call.
    OutputData data = Data(tw);
    Widget w = W(tw);
    Pixmap mask = ClipMask(tw);
    CheckHasRect(tw);
    // Null on the call from creation. Xt counts references, so a release leaves the GC intact for
    // other widgets that share it.
    if (data->save_gc) XtReleaseGC(w, data->save_gc);
    if (data->gc) XtReleaseGC(w, data->gc);
    if (data->image_gc) XtReleaseGC(w, data->image_gc);

    XGCValues v;
    v.function = GXcopy;
    v.foreground = foreground;
    v.background = background;
    v.clip_mask = mask;
    v.dash_offset = 2147483647;  // keeps these GCs apart from others
    v.arc_mode = 0;
    XtGCMask mask_bits = GCFunction | GCForeground | GCBackground | GCClipMask | GCDashOffset |
                         GCArcMode;
    // Only the clip mask is modifiable here. The colours are part of the match, so widgets with
    // different colours get different save GCs.
    data->save_gc = XtAllocateGC(w, 0, mask_bits, &v, GCClipMask, 0);

    // The xor of two pixel values turns either into the other: for 5 and 3 it is 6, and 5 ^ 6 = 3
    // while 3 ^ 6 = 5.
    v.foreground = foreground ^ background;
    v.background = 0;
    // Lets a copy whose source is partly covered report the missing area by events, which the
    // handler added at creation receives.
    v.graphics_exposures = True;
    mask_bits |= GCGraphicsExposures;
    // A font set brings its own fonts when it draws, so the GC names a font only when data->font
    // is a plain XFontStruct.
    if (data->font && !data->use_fontset) {
        v.font = static_cast<XFontStruct *>(data->font)->fid;
        mask_bits |= GCFont;
    }
    // Foreground and background are modifiable here, so widgets that differ in colour can still
    // share this GC. The font is not, so widgets with different plain fonts stay apart.
    data->gc = XtAllocateGC(w, 0, mask_bits, &v,
                            GCClipMask | GCTile | GCFillStyle | GCForeground | GCBackground, 0);

    v.tile = data->stipple_tile;
    // The modifiable list also names fields that get no value here, such as the fill style and the
    // tile origins, so that they may be changed later on a shared GC.
    data->image_gc = XtAllocateGC(
        w, 0, mask_bits | GCTile, &v,
        GCFunction | GCForeground | GCBackground | GCFillStyle | GCStipple | GCTile |
            GCTileStipXOrigin | GCTileStipYOrigin | GCClipXOrigin | GCClipYOrigin | GCClipMask,
        0);
}

// Margins count from the widget's edge and include highlight and shadow: with a margin width of 5,
// a shadow of 2 and a highlight of 1, text starts at x = 8. Has to run again when one of these
// changes.
void SetMargins(XmTextWidget tw) {
    OutputData data = Data(tw);
    int border = tw->primitive.shadow_thickness + tw->primitive.highlight_thickness;
    data->left_margin = data->right_margin = tw->text.margin_width + border;
    data->top_margin = data->bottom_margin = tw->text.margin_height + border;
    // The text area moved: the gc's clip rectangle is set again before
    // the next drawing (drawing relies on it being the current area).
    data->has_clip_rect = False;
}

XtResourceList OutputResources(Cardinal *count) {
    *count = kNumOutputResources;
    // Hands out the compiled list, not the constant table, since XtGetSubvalues and XtSetSubvalues
    // need it in that form.
    return WorkingResources();
}

// A snapshot by value, out of date after a resize or font change. The bottom counts whole lines
// and not the widget's height: a top margin of 8 and 4 lines of 15 pixels end at 68, even if part
// of another line would fit below.
TextArea TextAreaOf(XmTextWidget tw) {
    OutputData o = Data(tw);
    TextArea a;
    a.left = o->left_margin;
    a.right = tw->core.width - o->right_margin;
    a.top = o->top_margin;
    a.bottom = o->top_margin + o->line_height * o->number_lines;
    a.char_width = o->average_char_width;
    a.line_height = o->line_height;
    return a;
}

// To be called before drawing with the shared GCs. On an unrealized widget _XmTextAdjustGC returns
// early and the flag stays False, so the next call tries again.
void SetUpSharedGCs(XmTextWidget tw) {
    if (!Data(tw)->has_clip_rect) _XmTextAdjustGC(tw);
}

// Judges by width: text that measures 0 pixels counts as not shown. Without a font there is
// nothing to measure, and the answer is true.
bool ShowsInFont(XmTextWidget tw, const char *bytes, int length) {
    OutputData od = Data(tw);
    char *text = const_cast<char *>(bytes);
    if (od->font == nullptr) return true;
    if (od->use_fontset)
        return XmbTextEscapement(reinterpret_cast<XFontSet>(od->font), text, length) != 0;
    return XTextWidth(reinterpret_cast<XFontStruct *>(od->font), text, length) != 0;
}

// The spot is passed as the address of this function's own copy, so it is valid only until the
// return. The six settings fill args exactly; another one needs a larger array.
void TellInputMethodLooks(XmTextWidget tw, XPoint spot) {
    Widget w = W(tw);
    OutputData od = Data(tw);
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNfontList, od->font_list); ++n;
    XtSetArg(args[n], XmNbackground, w->core.background_pixel); ++n;
    XtSetArg(args[n], XmNforeground, tw->primitive.foreground); ++n;
    XtSetArg(args[n], XmNbackgroundPixmap, w->core.background_pixmap); ++n;
    XtSetArg(args[n], XmNspotLocation, &spot); ++n;
    XtSetArg(args[n], XmNlineSpace, static_cast<int>(od->line_height)); ++n;
    XmImSetValues(w, args, n);
}

}  // namespace zvtext

namespace {

// ---- Methods. ----

void OutputRealize(Widget w, XtValueMask *mask, XSetWindowAttributes *attrs) {
    // The window must come first: _XmTextAdjustGC does nothing for an unrealized widget.
    XtCreateWindow(w, InputOutput, CopyFromParent, *mask, attrs);
    zvtext::MakeCursors(TW(w));
    _XmTextAdjustGC(TW(w));
}

void OutputDestroy(Widget w) {
    XmTextWidget tw = TW(w);
    OutputData data = Data(tw);
    Widget *cell = GetTextGCData(tw);
    // Other widgets follow the cell to this widget's record to clear its flag, so it must not go
    // on naming a widget that is being destroyed.
    if (*cell == w) *cell = nullptr;
    // A timer still pending would fire with a widget whose output record has been freed.
    if (data->blink_timer) XtRemoveTimeOut(data->blink_timer);
    XtRemoveEventHandler(w, FocusChangeMask | EnterWindowMask | LeaveWindowMask, False,
                         zvtext::HandleFocusEvents, nullptr);
    zvtext::ReleaseCursors(tw);
    zvtext::EmptyPosToXYCache();
    if (data->stipple_tile != XmUNSPECIFIED_PIXMAP)
        XmDestroyPixmap(XtScreen(w), data->stipple_tile);
    if (data->save_gc) XtReleaseGC(w, data->save_gc);
    if (data->gc) XtReleaseGC(w, data->gc);
    if (data->image_gc) XtReleaseGC(w, data->image_gc);
    // Ours to free, because creation stored a copy and not the resource value itself.
    if (data->font_list) XmFontListFree(data->font_list);
    // The data goes last because the releases above read it. The pointer in the widget is then
    // cleared, which CursorOff, CursorOn and _XmTextAdjustGC test.
    XtFree(reinterpret_cast<char *>(data));
    XtFree(reinterpret_cast<char *>(tw->text.output));
    tw->text.output = nullptr;
}

// Gives the base address that the offsets in the resource table count from, which is the data
// record and not the widget.
XtPointer OutputBaseProc(Widget w, XtPointer) { return Data(TW(w)); }

}  // namespace

namespace zvtext {

// Draws at the cursor_position of the moment, so around a cursor move this call belongs before the
// change and CursorOn after it.
void CursorOff(XmTextWidget tw) {
    if (tw->text.output) tw->text.output->DrawInsertionPoint(tw, tw->text.cursor_position, 1);
}

void CursorOn(XmTextWidget tw) {
    if (tw->text.output) tw->text.output->DrawInsertionPoint(tw, tw->text.cursor_position, 0);
}

// The area inside highlight, shadow and margin, clamped for tiny widgets. With borders of 8 in
// total, a width of 100 gives x = 8 and width 84; a width of 10 gives 0, where the bare -6 would
// turn into 65530 in the unsigned field.
void GetRect(XmTextWidget tw, XRectangle *rect) {
    int W_ = tw->core.width, H = tw->core.height;
    int xs = tw->primitive.highlight_thickness + tw->text.margin_width +
             tw->primitive.shadow_thickness;
    int ys = tw->primitive.highlight_thickness + tw->text.margin_height +
             tw->primitive.shadow_thickness;
    rect->x = static_cast<short>(xs < W_ ? xs : W_);
    rect->y = static_cast<short>(ys < H ? ys : H);
    rect->width = static_cast<unsigned short>(W_ - 2 * xs > 0 ? W_ - 2 * xs : 0);
    rect->height = static_cast<unsigned short>(H - 2 * ys > 0 ? H - 2 * ys : 0);
}

// Setting rectangles replaces the GC's clip mask. An empty rectangle lets nothing through, so a
// widget smaller than its borders draws no text.
void SetTextClipGC(XmTextWidget tw, GC gc) {
    XRectangle r;
    GetRect(tw, &r);
    XSetClipRectangles(Dpy(tw), gc, 0, 0, &r, 1, Unsorted);
}

// Clips to the area inside shadow and highlight, which takes in the margins that SetTextClipGC
// leaves out. A border of 3 on a 100 by 40 widget gives 94 by 34 at (3, 3).
void SetMarginGC(XmTextWidget tw, GC gc) {
    int b = tw->primitive.shadow_thickness + tw->primitive.highlight_thickness;
    int w = tw->core.width - 2 * b, h = tw->core.height - 2 * b;
    XRectangle r = {static_cast<short>(b), static_cast<short>(b),
                    static_cast<unsigned short>(w > 0 ? w : 0),
                    static_cast<unsigned short>(h > 0 ? h : 0)};
    XSetClipRectangles(Dpy(tw), gc, 0, 0, &r, 1, Unsorted);
}

void SetFullGC(XmTextWidget tw, GC gc) {
    XRectangle r = {0, 0, tw->core.width, tw->core.height};
    XSetClipRectangles(Dpy(tw), gc, 0, 0, &r, 1, Unsorted);
}

// Normal colours. Without change_fill the GC keeps its tile and fill style, and `stippled` has no
// effect. The stippled look comes from a tile that already holds both colours, hence FillTiled.
void SetNormGC(XmTextWidget tw, GC gc, Boolean change_fill, Boolean stippled) {
    XGCValues v;
    unsigned long mask = GCForeground | GCBackground;
    v.foreground = tw->primitive.foreground;
    v.background = tw->core.background_pixel;
    if (change_fill) {
        mask |= GCTile | GCFillStyle;
        v.tile = Data(tw)->stipple_tile;
        v.fill_style = stippled ? FillTiled : FillSolid;
    }
    XChangeGC(Dpy(tw), gc, mask, &v);
}

// The colours of SetNormGC swapped; the fill style stays as the last caller left it.
void SetInvGC(XmTextWidget tw, GC gc) {
    XGCValues v;
    v.foreground = tw->core.background_pixel;
    v.background = tw->primitive.foreground;
    XChangeGC(Dpy(tw), gc, GCForeground | GCBackground, &v);
}

void TextDrawShadow(XmTextWidget tw) {
    Widget w = W(tw);
    if (!XtIsRealized(w)) return;
    int ht = tw->primitive.highlight_thickness;
    if (tw->primitive.shadow_thickness != 0) {
        int wd = tw->core.width - 2 * ht, hg = tw->core.height - 2 * ht;
        // Bottom shadow on top: a sunken look.
        XmeDrawShadows(XtDisplay(w), XtWindow(w), tw->primitive.bottom_shadow_GC,
                       tw->primitive.top_shadow_GC, static_cast<Position>(ht),
                       static_cast<Position>(ht), static_cast<Dimension>(wd > 0 ? wd : 0),
                       static_cast<Dimension>(hg > 0 ? hg : 0), tw->primitive.shadow_thickness,
                       XmSHADOW_OUT);
    }
    // The border methods are taken from the widget's actual class, so a subclass's own versions
    // are used; either may be null.
    XmTextClassRec *wc = reinterpret_cast<XmTextClassRec *>(XtClass(w));
    // An unhighlighted border is repainted only where the widget's background differs from its
    // parent's. Where they agree, the ring already looks like the parent.
    if (tw->primitive.highlighted) {
        if (wc->primitive_class.border_highlight) wc->primitive_class.border_highlight(w);
    } else if (XtParent(w) && (tw->core.background_pixel != XtParent(w)->core.background_pixel ||
                               tw->core.background_pixmap != XtParent(w)->core.background_pixmap)) {
        if (wc->primitive_class.border_unhighlight) wc->primitive_class.border_unhighlight(w);
    }
}

XPointer FindScreenContext(Screen *screen, XContext context) {
    return zvcommon::FindScreenContext(screen, context);
}

void SaveScreenContext(Widget w, XContext context, XPointer data, ContextKind kind) {
    // The kind is converted by number, so the two ContextKind enumerations must keep the same
    // values.
    zvcommon::SaveScreenContext(w, context, data, static_cast<zvcommon::ContextKind>(kind),
                                _XmTextFreeContextData);
}

}  // namespace zvtext

extern "C" {

void _XmTextOutputCreate(Widget w, ArgList args, Cardinal num_args) {
    XmTextWidget tw = TW(w);
    Output output = reinterpret_cast<Output>(XtCalloc(1, sizeof(OutputRec)));
    OutputData data = reinterpret_cast<OutputData>(XtCalloc(1, sizeof(OutputDataRec)));
    output->data = data;
    // Must be set before the helpers below run, since they find the data record through the
    // widget.
    tw->text.output = output;
    XtResourceList res = WorkingResources();
    // Looked up from the parent under this widget's own name and the class XmText, so the resource
    // database is searched with the same path as for the widget itself.
    XtGetSubresources(XtParent(w), data, XtName(w), const_cast<char *>("XmText"), res,
                      kNumOutputResources, args, num_args);
    output->XYToPos = zvtext::XYToPos;
    output->PosToXY = zvtext::PosToXY;
    output->MeasureLine = zvtext::MeasureLine;
    output->Draw = zvtext::Draw;
    output->DrawInsertionPoint = zvtext::DrawInsertionPoint;
    output->MakePositionVisible = zvtext::MakePositionVisible;
    output->MoveLines = zvtext::MoveLines;
    output->Invalidate = zvtext::OutputInvalidate;
    output->GetPreferredSize = zvtext::GetPreferredSize;
    output->GetValues = zvtext::OutputGetValues;
    output->SetValues = zvtext::OutputSetValues;
    output->realize = OutputRealize;
    output->destroy = OutputDestroy;
    output->resize = zvtext::NotifyResized;
    output->expose = zvtext::OutputExpose;

    data->insert_x = data->insert_y = -99;
    data->suspend_hoffset = False;
    data->h_offset = 0;
    data->scroll_width = 1;
    data->expose_vscroll = data->expose_hscroll = 0;

    // Built from the widget's two colours at its own depth, as a tile requires. LoadGCs below puts
    // it into the image GC, so it has to come first.
    data->stipple_tile = XmGetPixmapByDepth(XtScreen(w), const_cast<char *>("50_foreground"),
                                            tw->primitive.foreground, tw->core.background_pixel,
                                            tw->core.depth);
    data->ibeam_stipple = data->add_mode_stipple = data->ibeam_off = XmUNSPECIFIED_PIXMAP;
    data->blink_timer = 0;
    data->font = nullptr;

    XmFontList list = data->font_list ? data->font_list
                                      : XmeGetDefaultRenderTable(w, XmTEXT_FONTLIST);
    // A private copy, whether the list came from the resource or is the default, so destruction
    // can free it without touching the caller's.
    data->font_list = list ? XmFontListCopy(list) : nullptr;
    LoadFontMetrics(tw);

    data->cursor_width = 5;
    data->cursor_height = static_cast<Dimension>(data->font_ascent + data->font_descent);
    tw->text.inner_widget = w;
    SetMargins(tw);

    // One line means one row, whatever was asked for. With several lines, word wrap beats
    // resizeWidth, because _XmTextShouldWordWrap refuses to wrap while resize_width is set.
    if (tw->text.edit_mode == XmSINGLE_LINE_EDIT)
        data->rows = 1;
    else if (data->word_wrap)
        data->resize_width = False;
    if (data->rows < 1) {
        zvtext::Warn(w, "Invalid rows, must be > 0");
        data->rows = 1;
    }
    if (data->columns < 1) {
        zvtext::Warn(w, "Invalid columns, must be > 0.");
        data->columns = 20;
    }
    data->columns_set = data->columns;
    data->rows_set = data->rows;

    Dimension width, height;
    SizeFromRowsCols(tw, &width, &height);
    // Each dimension is filled in only if it is still 0, so a size given by the application wins.
    // With a width of 300 and no height, only the height comes from the rows.
    if (tw->core.width == 0) tw->core.width = width;
    if (tw->core.height == 0) tw->core.height = height;
    // Needs the final height, so it follows the defaults above. MeasureLine stops at this count.
    data->number_lines = LinesThatFit(tw);
    // The size differs from what rows and columns asked for, so both are worked out again from the
    // real size and recorded as the new settings.
    if (tw->core.width != width || tw->core.height != height) {
        UpdateRowsColumns(tw);
        data->columns_set = data->columns;
        data->rows_set = data->rows;
    }
    data->min_width = tw->core.width;

    // LoadGCs releases whatever these three hold, so they must be null before its first call.
    data->gc = data->image_gc = data->save_gc = nullptr;
    data->has_clip_rect = False;
    LoadGCs(tw, tw->core.background_pixel, tw->primitive.foreground);

    data->vbar = data->hbar = nullptr;
    zvtext::CreateScrollBars(tw);
    data->has_focus = False;
    data->blink_state = 0;
    data->cursor_on = 0;
    data->refresh_ibeam_off = True;
    data->inverted_image_gc = False;
    data->handling_exposures = False;
    XtAddEventHandler(w, FocusChangeMask | EnterWindowMask | LeaveWindowMask, False,
                      zvtext::HandleFocusEvents, nullptr);
    // An empty mask with the nonmaskable flag selects events that have no mask bit, among them the
    // GraphicsExpose and NoExpose sent after copies.
    XtAddEventHandler(w, 0, True, zvtext::HandleGraphicsExposure, nullptr);
    CheckHasRect(tw);
}

Cardinal _XmTextOutputGetSecResData(XmSecondaryResourceData **out) {
    // Passes the constant table, since the working list is changed in place once compiled.
    return zvtext::SecondaryResources(OutputBaseProc, kOutputResources, kNumOutputResources, out);
}

// Loads this widget's clips, colours and font into the GCs and takes over ownership from the
// widget that had them. Needs a window; before realization it changes nothing, not even the flag.
void _XmTextAdjustGC(XmTextWidget tw) {
    Widget w = W(tw);
    if (!XtIsRealized(w)) return;
    OutputData data = Data(tw);
    Widget *cell = GetTextGCData(tw);
    // Three nested areas: text only for gc, text and margins for image_gc, the whole widget for
    // save_gc.
    zvtext::SetTextClipGC(tw, data->gc);
    zvtext::SetMarginGC(tw, data->image_gc);
    zvtext::SetFullGC(tw, data->save_gc);
    XGCValues v;
    v.function = GXcopy;
    v.foreground = tw->primitive.foreground;
    v.background = tw->core.background_pixel;
    XChangeGC(XtDisplay(w), data->save_gc, GCFunction | GCForeground | GCBackground, &v);
    // Must give the same value as in LoadGCs; another widget sharing this GC may have left its own
    // colours in it.
    v.foreground = tw->primitive.foreground ^ tw->core.background_pixel;
    v.background = 0;
    v.graphics_exposures = True;
    unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures;
    if (data->font && !data->use_fontset) {
        v.font = static_cast<XFontStruct *>(data->font)->fid;
        mask |= GCFont;
    }
    XChangeGC(XtDisplay(w), data->gc, mask, &v);
    _XmTextToggleCursorGC(w);
    // The previous owner's clip and colours are gone, so its flag is dropped and it loads them
    // again before its next drawing. The output test skips an owner whose record has been freed.
    if (*cell && *cell != w && TW(*cell)->text.output) Data(TW(*cell))->has_clip_rect = False;
    *cell = w;
    // Set last, once the whole set-up is loaded; SetUpSharedGCs skips the work as long as it
    // holds.
    data->has_clip_rect = True;
}

// Has the shape of an Xt callback, as SaveScreenContext passes it on as the routine that frees a
// context's data.
void _XmTextFreeContextData(Widget w, XtPointer client_data, XtPointer call_data) {
    zvcommon::FreeScreenContext(w, client_data, call_data);
}

}  // extern "C"
