// The output's answers to the widget's geometry: the size it would like,
// what a new size or an exposure does, how the output's resources change,
// and the baselines, text rectangle and margins the toolkit asks about.
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/XmIm.h>

#include <algorithm>
#include <cstring>

#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::Data;
using zvtext::TW;
using zvtext::W;

namespace {

// Names are compared by their text, not by pointer, so a name the caller built at run time matches
// as well as the toolkit's own constant. A count of 0 answers false without looking at the list.
bool NamesArg(ArgList args, Cardinal n, const char *name) {
    for (Cardinal i = 0; i < n; ++i)
        if (std::strcmp(args[i].name, name) == 0) return true;
    return false;
}

// The bar may be null, since a text without scroll bars has none. A scroll bar takes no page
// increment below 1, so one visible line, which gives a page of 1 - 1 = 0, is raised to 1.
void SetPageIncrement(Widget bar, int page) {
    if (bar) XtVaSetValues(bar, XmNpageIncrement, std::max(page, 1), nullptr);
}

// Width of the first line in a single-line widget, from the left margin
// (where tab stops count from) to its end.
int FirstLineWidth(XmTextWidget tw) {
    XmTextSource source = tw->text.source;
    // The last argument leaves the line's newline out, so the measured range ends just before it.
    XmTextPosition end = source->Scan(source, 0, XmSELECT_LINE, XmsdRight, 1, False);
    return zvtext::MeasureRange(tw, 0, end, Data(tw)->left_margin);
}

// Sends only what is known: the spot goes out when PosToXY finds a place for the cursor, the area
// when the caller asks for it. With neither, the input method is told nothing and keeps its
// earlier values.
void SetSpotAndArea(XmTextWidget tw, bool area) {
    Position x, y;
    XPoint spot = {0, 0};
    bool have_spot = tw->text.output->PosToXY(tw, tw->text.cursor_position, &x, &y);
    if (have_spot) spot = {x, y};
    XRectangle rect = {0, 0, tw->core.width, tw->core.height};
    if (area && have_spot)
        XmImVaSetValues(W(tw), XmNarea, &rect, XmNspotLocation, &spot, nullptr);
    else if (area)
        XmImVaSetValues(W(tw), XmNarea, &rect, nullptr);
    else if (have_spot)
        XmImVaSetValues(W(tw), XmNspotLocation, &spot, nullptr);
}

}  // namespace

namespace zvtext {

// Works from columns_set and rows_set, the size asked for, and not from columns and rows, which
// UpdateRowsColumns derives from the present size. With margins of 5 and 5, 20 columns and an
// average character width of 8, the width is 5 + 160 + 5 = 170. The sums are made in long and then
// held within 1 to 32767, so a huge row or column count cannot wrap round in a Dimension.
void SizeFromRowsCols(XmTextWidget tw, Dimension *width, Dimension *height) {
    OutputData data = Data(tw);
    int rows = tw->text.edit_mode == XmSINGLE_LINE_EDIT ? 1 : data->rows_set;
    long w = static_cast<long>(data->left_margin) +
             static_cast<long>(data->columns_set) * data->average_char_width + data->right_margin;
    long h = static_cast<long>(data->top_margin) + static_cast<long>(rows) * data->line_height +
             data->bottom_margin;
    *width = static_cast<Dimension>(w < 1 ? 1 : (w > 32767 ? 32767 : w));
    *height = static_cast<Dimension>(h < 1 ? 1 : (h > 32767 ? 32767 : h));
}

// The reverse of SizeFromRowsCols. It copies number_lines as it stands, so after a change of
// height that count has to be renewed first, as NotifyResized does.
void UpdateRowsColumns(XmTextWidget tw) {
    OutputData data = Data(tw);
    data->rows = static_cast<short>(std::min(data->number_lines, 32767));
    // Whole columns only: a width of 177 with margins of 5 and 5 and an average of 8 gives 167 / 8
    // = 20. A widget narrower than its margins gives zero or less and is counted as 1 column.
    int columns = (static_cast<int>(tw->core.width) - data->left_margin - data->right_margin) /
                  data->average_char_width;
    data->columns = static_cast<short>(columns < 1 ? 1 : (columns > 32767 ? 32767 : columns));
}

int LinesThatFit(XmTextWidget tw) {
    OutputData data = Data(tw);
    // Without a line height there is nothing to divide by, so one line is assumed. Otherwise a
    // height of 100 with margins of 4 and 4 and lines of 15 gives 92 / 15 = 6, and a partly
    // visible seventh line does not count.
    if (data->line_height == 0) return 1;
    int n = (static_cast<int>(tw->core.height) - data->top_margin - data->bottom_margin) /
            data->line_height;
    return n < 1 ? 1 : n;
}

// Rows and columns give the starting size; each dimension the widget may resize by itself is then
// replaced by what the text needs. The width found that way never falls below min_width, and
// neither result is left at 0, which X does not accept for a window.
void GetPreferredSize(Widget w, Dimension *width, Dimension *height) {
    XmTextWidget tw = TW(w);
    OutputData data = Data(tw);
    SizeFromRowsCols(tw, width, height);
    if (data->resize_width) {
        int found = std::max(TextFindNewWidth(tw), static_cast<int>(data->min_width));
        *width = static_cast<Dimension>(std::min(found, 32767));
    }
    if (data->resize_height) *height = static_cast<Dimension>(TextFindNewHeight(tw));
    if (*width == 0) *width = 1;
    if (*height == 0) *height = 1;
}

void NotifyResized(Widget w, Boolean no_invalidate) {
    XmTextWidget tw = TW(w);
    OutputData data = Data(tw);
    // The widget reacts to its new size without asking its parent again.
    Boolean rw = data->resize_width, rh = data->resize_height;
    // Both flags stay off until the end of the function, where the saved copies are put back. A
    // return added in between would leave the widget unable to resize itself from then on.
    data->resize_width = data->resize_height = False;

    // The line count comes first because the page increment and, through UpdateRowsColumns, the
    // rows are taken from it.
    data->number_lines = LinesThatFit(tw);
    // In a wrapped text a new width changes how many lines lie above the top character, so they
    // are counted again. At position 0 there are none to count.
    if (tw->text.top_character != 0)
        tw->text.top_line = CountLinesInRange(tw, 0, tw->text.top_character);
    SetPageIncrement(data->vbar, data->number_lines - 1);
    SetPageIncrement(data->hbar, tw->core.width);

    UpdateRowsColumns(tw);
    // The saved flags are tested, since the ones in the record are off by now. A widget that
    // resizes itself takes its new size as the size it asks for; otherwise columns_set and
    // rows_set keep what was asked before.
    if (rw) data->columns_set = data->columns;
    if (rh) data->rows_set = data->rows;

    // Before realization there is no window to clear. XClearWindow sends no Expose event, so the
    // text it wipes does not come back through OutputExpose by itself.
    if (XtIsRealized(w)) {
        XClearWindow(XtDisplay(w), XtWindow(w));
        data->refresh_ibeam_off = True;
        _XmTextAdjustGC(tw);
    }
    if (!no_invalidate) _XmTextInvalidate(tw, 0, 0, NODELTA);

    if (tw->text.edit_mode == XmSINGLE_LINE_EDIT) {
        // The end of the text stays at the right edge.
        int shift = FirstLineWidth(tw) -
                    (tw->core.width - data->left_margin - data->right_margin);
        if (tw->text.auto_show_cursor_position && shift != data->h_offset)
            ChangeHOffset(tw, std::max(shift, 0), True);
    } else {
        _XmRedisplayHBar(tw);
    }

    data->resize_width = rw;
    data->resize_height = rh;
    if (XtIsRealized(w)) TextDrawShadow(tw);
    data->refresh_ibeam_off = True;
    // Comes last because the cursor's place depends on the line layout and the horizontal offset
    // settled above.
    SetSpotAndArea(tw, true);
}

// The region is not used: the area to paint comes from the event's own rectangle. A missing event,
// or one of another type, is ignored.
void OutputExpose(Widget w, XEvent *event, Region) {
    if (event == nullptr || event->type != Expose) return;
    XmTextWidget tw = TW(w);
    OutputData data = Data(tw);
    // The flag is read and cleared in one go. The saved copy decides further down whether the clip
    // origin and the input method's spot are renewed after a set-values.
    const Boolean was_in_setvalues = tw->text.in_setvalues;
    tw->text.in_setvalues = False;

    CheckHasRect(tw);
    if (!data->has_clip_rect) _XmTextAdjustGC(tw);
    // The answer is kept so that the stop here and the restart at the end go together, even if the
    // focus or sensitivity should change in between.
    const bool blinking = XtIsSensitive(w) && data->has_focus;
    if (blinking) _XmTextChangeBlinkBehavior(tw, False);
    data->refresh_ibeam_off = False;
    // This call and the CursorOn on the last line enclose the whole painting. The pair in the
    // set-values branch is nested inside and balanced, so a return added between them would leave
    // the cursor off.
    CursorOff(tw);

    int lines = LinesThatFit(tw);
    if (lines != data->number_lines) {
        data->number_lines = lines;
        SetPageIncrement(data->vbar, lines - 1);
    }

    // Only the outermost call holds redisplay off and lets it go again. The mark is cleared after
    // _XmTextEnableRedisplay, so an exposure handled while that call draws still counts as nested
    // and leaves the pairing alone.
    const bool outermost = !data->handling_exposures;
    if (outermost) {
        _XmTextDisableRedisplay(tw, False);
        data->handling_exposures = True;
    }
    const XExposeEvent &e = event->xexpose;
    int x = e.x, y = e.y, width = e.width, height = e.height;
    // Each of the two flags stretches the rectangle over the full width or height. With both set
    // it covers the widget, and the test below picks the full redraw.
    if (data->expose_hscroll) {
        x = 0;
        width = tw->core.width;
    }
    if (data->expose_vscroll) {
        y = 0;
        height = tw->core.height;
    }
    // In a widget of 200 by 100, an exposure at 0, 0 of 200 by 100 passes; one at 10, 0 of 190 by
    // 100 does not and goes to RedrawRegion.
    if (x <= 0 && y <= 0 && x + width >= tw->core.width && y + height >= tw->core.height)
        _XmTextMarkRedraw(tw, 0, PASTENDPOS);  // all of it, however long the text
    else
        RedrawRegion(tw, x, y, width, height);
    _XmTextInvalidate(tw, tw->text.top_character, tw->text.top_character, NODELTA);
    if (outermost) {
        _XmTextEnableRedisplay(tw);
        data->handling_exposures = False;
    }
    TextDrawShadow(tw);

    if (was_in_setvalues) {
        CursorOff(tw);
        _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
        CursorOn(tw);
        SetSpotAndArea(tw, false);
    }
    if (data->cursor_on < 0 || data->blink_state != 0) data->refresh_ibeam_off = True;
    if (blinking) _XmTextChangeBlinkBehavior(tw, True);
    CursorOn(tw);
}

namespace {

// What the output's set-values compares, collects for the input method and
// decides, step by step.
struct OutputChange {
    XmTextWidget tw, old;
    OutputData data;
    // A copy by value, taken before the new resources are written. Its font_list is the old
    // pointer, which TakeColoursAndFont still has to free.
    OutputDataRec before;
    // Six entries at most are used: background, foreground and font list from the first step, then
    // pixmap, spot and line spacing from TellInputMethod. A new entry has to fit within the 8.
    Arg im[8];
    Cardinal nim = 0;
    // What the steps leave for later ones: looks makes RemakeLooks rebuild the graphics contexts,
    // geometry makes SizeFollowsRowsAndColumns compute the size anew, and redisplay is the answer
    // given to the toolkit.
    Boolean redisplay = False, geometry = False, looks = False;
};

// 1, 2. Colours and font.
void TakeColoursAndFont(OutputChange &c) {
    XmTextWidget tw = c.tw;
    OutputData data = c.data;
    if (tw->core.background_pixel != c.old->core.background_pixel) {
        XtSetArg(c.im[c.nim], XmNbackground, tw->core.background_pixel), ++c.nim;
        c.looks = True;
    }
    if (tw->primitive.foreground != c.old->primitive.foreground) {
        XtSetArg(c.im[c.nim], XmNforeground, tw->primitive.foreground), ++c.nim;
        c.looks = True;
    }
    if (data->font_list != c.before.font_list) {
        XmFontList fresh = data->font_list ? data->font_list
                                           : XmeGetDefaultRenderTable(W(tw), XmTEXT_FONTLIST);
        // The widget keeps a copy, and the caller's list stays the caller's. The list held before
        // is freed on the next line, so font_list must at all times be one the widget owns.
        data->font_list = fresh ? XmFontListCopy(fresh) : nullptr;
        if (c.before.font_list) XmFontListFree(c.before.font_list);
        LoadFontMetrics(tw);
        // Every place was measured in the old font: the cursor is painted
        // from a place found anew.
        EmptyPosToXYCache();
        data->cursor_height = data->line_height;
        // One step of the horizontal bar is one average character, so the step has to follow the
        // font.
        if (data->hbar) XtVaSetValues(data->hbar, XmNincrement, data->average_char_width, nullptr);
        XtSetArg(c.im[c.nim], XmNfontList, data->font_list), ++c.nim;
        c.looks = c.geometry = True;
    }
}

// 3. Edit mode.
void TakeEditMode(OutputChange &c) {
    XmTextWidget tw = c.tw;
    OutputData data = c.data;
    if (tw->text.edit_mode == c.old->text.edit_mode) return;
    if (tw->text.edit_mode == XmSINGLE_LINE_EDIT) {
        data->rows = 1;
        c.redisplay = True;
        if (data->vbar) XtUnmanageChild(data->vbar);
    } else if (data->vbar) {
        XtManageChild(data->vbar);
    }
}

// 4. Margins.
void TakeMargins(OutputChange &c) {
    XmTextWidget tw = c.tw, old = c.old;
    // Shadow and highlight count as well, because the output's margins include both;
    // _XmTextMarginsProc subtracts them to get the bare margins back.
    if (tw->text.margin_width != old->text.margin_width ||
        tw->text.margin_height != old->text.margin_height ||
        tw->primitive.shadow_thickness != old->primitive.shadow_thickness ||
        tw->primitive.highlight_thickness != old->primitive.highlight_thickness) {
        SetMargins(tw);
        // Places and the text's clip rectangle follow the new margins.
        EmptyPosToXYCache();
        _XmTextAdjustGC(tw);
        c.redisplay = c.geometry = True;
    }
}

// 5. Word wrap: the offset is reset under the old mode, then the mode
// switches and the line table and top line are taken again.
void TakeWordWrap(OutputChange &c, Boolean new_wrap) {
    XmTextWidget tw = c.tw;
    OutputData data = c.data;
    if (new_wrap != c.before.word_wrap) {
        // Wrapped text has no horizontal offset. The reset has to happen while word_wrap still
        // holds the old value, which is why OutputSetValues puts that value back before the steps
        // run.
        if (!c.before.word_wrap) ChangeHOffset(tw, 0, True);
        if (data->hbar) {
            if (!new_wrap) {
                data->word_wrap = new_wrap;
                _XmRedisplayHBar(tw);
            } else {
                // A slider of size 1 on a maximum of 1 fills the bar, so there is nothing left to
                // scroll. The three values go in one call because the bar checks them against each
                // other, and ignore_hbar is held around it.
                data->ignore_hbar = True;
                XtVaSetValues(data->hbar, XmNvalue, 0, XmNsliderSize, 1, XmNmaximum, 1, nullptr);
                data->ignore_hbar = False;
                data->h_offset = 0;
            }
        }
        data->word_wrap = new_wrap;
        _XmTextRealignLineTable(tw, nullptr, nullptr, 0, 0, PASTENDPOS);
        if (new_wrap) {
            XmTextSource source = tw->text.source;
            // A text that sets its own height starts at its beginning. Otherwise the top moves
            // left to the start of the line it stands in, since a place in the middle of an
            // unwrapped line need not begin a wrapped one.
            XmTextPosition top =
                data->resize_height
                    ? 0
                    : source->Scan(source, tw->text.top_character, XmSELECT_LINE, XmsdLeft, 1,
                                   False);
            tw->text.top_character = tw->text.new_top = top;
        }
        tw->text.top_line = tw->text.top_character == 0
                                ? 0
                                : CountLinesInRange(tw, 0, tw->text.top_character);
        c.redisplay = True;
    }
    data->word_wrap = new_wrap;
}

// 6. Blinking.
void TakeBlinkRate(OutputChange &c) {
    XmTextWidget tw = c.tw;
    OutputData data = c.data;
    // Without focus or sensitivity nothing is started or stopped here. A timer already pending is
    // left to run, so a second one is not added to it.
    if (data->blink_rate != c.before.blink_rate && data->has_focus && XtIsSensitive(W(tw))) {
        if (data->blink_rate == 0) {
            _XmTextChangeBlinkBehavior(tw, False);
            data->blink_state = 0;
        } else if (data->blink_timer == 0) {
            _XmTextChangeBlinkBehavior(tw, True);
        }
    }
}

// 7. Graphics contexts and cursors for new colours or font.
void RemakeLooks(OutputChange &c) {
    if (!c.looks) return;
    XmTextWidget tw = c.tw;
    // The cursor is taken off with the graphics contexts it was drawn with, before LoadGCs changes
    // them.
    CursorOff(tw);
    LoadGCs(tw, tw->core.background_pixel, tw->primitive.foreground);
    if (XtIsRealized(W(tw))) {
        MakeCursors(tw);
        _XmTextAdjustGC(tw);
    }
    CursorOn(tw);
    c.redisplay = True;
}

// 8. Rows and columns: a value below 1 is refused with a warning.
void CheckRowsAndColumns(OutputChange &c, ArgList args, Cardinal num_args) {
    OutputData data = c.data;
    if (data->rows < 1) {
        Warn(W(c.tw), "Invalid rows, must be > 0");
        data->rows = c.before.rows;
    }
    if (data->columns < 1) {
        Warn(W(c.tw), "Invalid columns, must be > 0.");
        data->columns = c.before.columns;
    }
    // Follows the checks above, so a refused value is not stored: columns of 0 with 20 before
    // gives a warning, and both columns and columns_set are 20.
    if (HasColumnsArg(args, num_args)) data->columns_set = data->columns;
    if (HasRowsArg(args, num_args)) data->rows_set = data->rows;
}

// 9. A dimension the caller left alone follows rows and columns.
void SizeFollowsRowsAndColumns(OutputChange &c, Widget oldw, Widget reqw) {
    XmTextWidget tw = c.tw;
    OutputData data = c.data;
    // Left alone means that the requested size equals the old one. If the caller sets a width and
    // new rows together, the width stays as given and only the height is computed.
    const bool width_kept = reqw->core.width == oldw->core.width;
    const bool height_kept = reqw->core.height == oldw->core.height;
    if ((width_kept || height_kept) &&
        (data->columns != c.before.columns || data->rows != c.before.rows || c.geometry)) {
        // SizeFromRowsCols reads the two _set fields, so they have to take the new values before
        // it is called.
        data->columns_set = data->columns;
        data->rows_set = data->rows;
        Dimension w, h;
        SizeFromRowsCols(tw, &w, &h);
        if (width_kept) tw->core.width = w;
        if (height_kept) tw->core.height = h;
        c.redisplay = True;
    }
}

// 10. The input method.
void TellInputMethod(OutputChange &c) {
    XmTextWidget tw = c.tw;
    XtSetArg(c.im[c.nim], XmNbackgroundPixmap, tw->core.background_pixmap), ++c.nim;
    Position x = 0, y = 0;
    // The argument list holds the address of this local, so the call that reads the list has to be
    // made before the function returns. A cursor without a place is reported at 0, 0.
    XPoint spot = {0, 0};
    if (tw->text.output->PosToXY(tw, tw->text.cursor_position, &x, &y)) spot = {x, y};
    XtSetArg(c.im[c.nim], XmNspotLocation, &spot), ++c.nim;
    XtSetArg(c.im[c.nim], XmNlineSpace, c.data->line_height), ++c.nim;
    XmImSetValues(W(tw), c.im, c.nim);
}

}  // namespace

Boolean OutputSetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args) {
    OutputChange c;
    c.tw = TW(neww);
    c.old = TW(oldw);
    c.data = Data(c.tw);
    // Has to precede XtSetSubvalues, which writes the new values straight into the record that
    // c.data points to.
    c.before = *c.data;
    Cardinal nres = 0;
    XtResourceList res = OutputResources(&nres);
    XtSetSubvalues(c.data, res, nres, args, *num_args);
    // Wrapping switches in step 5, once the offset was reset under the old mode.
    const Boolean new_wrap = c.data->word_wrap;
    c.data->word_wrap = c.before.word_wrap;

    // The order matters: colours, font and margins set the marks that RemakeLooks and
    // SizeFollowsRowsAndColumns read, and wrapping lays out lines with the new font and margins.
    // The input method comes last, when the cursor's place is settled.
    TakeColoursAndFont(c);
    TakeEditMode(c);
    TakeMargins(c);
    TakeWordWrap(c, new_wrap);
    TakeBlinkRate(c);
    RemakeLooks(c);
    CheckRowsAndColumns(c, args, *num_args);
    SizeFollowsRowsAndColumns(c, oldw, reqw);
    TellInputMethod(c);
    return c.redisplay;
}

void OutputGetValues(Widget w, ArgList args, Cardinal num_args) {
    // Rows and columns are derived from the present size first, so the caller reads what the
    // widget shows now and not what was last set.
    UpdateRowsColumns(TW(w));
    Cardinal nres = 0;
    XtResourceList res = OutputResources(&nres);
    XtGetSubvalues(Data(TW(w)), res, nres, args, num_args);
}

void OutputInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos, long delta) {
    EmptyPosToXYCache();
    LongLinesEdited(tw, position, topos, delta);
}

Boolean HasColumnsArg(ArgList args, Cardinal count) { return NamesArg(args, count, XmNcolumns); }
Boolean HasRowsArg(ArgList args, Cardinal count) { return NamesArg(args, count, XmNrows); }

}  // namespace zvtext

extern "C" {

Boolean _XmTextGetBaselines(Widget w, Dimension **baselines, int *line_count) {
    OutputData data = Data(TW(w));
    int n = data->number_lines;
    // The caller owns the list and releases it with XtFree. Room for one entry is taken even when
    // there are no lines.
    Dimension *list = reinterpret_cast<Dimension *>(XtMalloc((n > 0 ? n : 1) * sizeof(Dimension)));
    for (int i = 0; i < n; ++i) {
        // With a top margin of 5, an ascent of 12 and lines of 16, the first baseline is at 17 and
        // the third at 5 + 12 + 32 = 49.
        long y = static_cast<long>(data->top_margin) + data->font_ascent +
                 static_cast<long>(i) * data->line_height;
        list[i] = static_cast<Dimension>(y > 65535 ? 65535 : y);
    }
    *baselines = list;
    *line_count = n;
    return True;
}

Boolean _XmTextGetDisplayRect(Widget w, XRectangle *rect) {
    XmTextWidget tw = TW(w);
    OutputData data = Data(tw);
    // Margins wider than the widget give a negative number here, which is reported as a width of
    // 0. The height covers whole lines only, not the strip left below the last one.
    int width = tw->core.width - data->left_margin - data->right_margin;
    long height = static_cast<long>(data->line_height) * data->number_lines;
    rect->x = static_cast<short>(data->left_margin);
    rect->y = static_cast<short>(data->top_margin);
    rect->width = static_cast<unsigned short>(width > 0 ? width : 0);
    rect->height = static_cast<unsigned short>(height > 65535 ? 65535 : height);
    return True;
}

void _XmTextMarginsProc(Widget w, XmBaselineMargins *m) {
    XmTextWidget tw = TW(w);
    OutputData data = Data(tw);
    // The toolkit's margins leave out shadow and highlight, while the output's include them. With
    // a shadow of 2 and a highlight of 1, a margin of 4 is stored as 7 and read back as 4.
    int border = tw->primitive.shadow_thickness + tw->primitive.highlight_thickness;
    if (m->get_or_set == XmBASELINE_SET) {
        data->top_margin = m->margin_top + border;
        data->bottom_margin = m->margin_bottom + border;
        // The remembered places were worked out with the old top margin and no longer hold.
        zvtext::EmptyPosToXYCache();
    } else {
        m->margin_top = static_cast<Dimension>(data->top_margin - border);
        m->margin_bottom = static_cast<Dimension>(data->bottom_margin - border);
        m->text_height = static_cast<Dimension>(data->font_ascent + data->font_descent);
        m->shadow = tw->primitive.shadow_thickness;
        m->highlight = tw->primitive.highlight_thickness;
    }
}

}  // extern "C"
