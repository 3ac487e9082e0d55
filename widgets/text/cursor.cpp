// The insertion cursor: a stippled I-beam painted over a saved copy of the
// background, blinking on a time-out while the widget has the focus.  Its
// pattern shows the keyboard language (dotted while the Arabic keyboard is
// active), and since its place at a direction boundary depends on that
// language too, every blink step checks whether the language changed.
#include <Xm/XmIm.h>

#include <algorithm>
#include <vector>

#include "ara.h"
#include "stencils.h"
#include "callout.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "source_p.h"

using zvtext::Data;
using zvtext::Overstrike;
using zvtext::TW;
using zvtext::W;

extern "C" {
// Tracks whether the cursor shows with two values: cursor_on, a count that is negative while the
// cursor is hidden, and blink_state, the phase the timer flips. PaintCursor turns both into
// pixels, drawing through image_gc or copying ibeam_off back at insert_x, insert_y. The cursor
// therefore has to be erased before those coordinates change, and refresh_ibeam_off set whenever
// the pixels underneath are new. Focus, sensitivity, overstrike and highlight changes only adjust
// this state and image_gc; the next paint shows the result.
int _XmTextLastKbdLang = ARA_KBD_LATIN;
}

namespace {

// These values and those of the cursor state below must stay equal pair by pair, because
// CurrentCursorState's result is compared directly with blink_state.
enum { kBlinkOn = 0, kBlinkOff = 1 };
enum { kCursorOn = 0, kCursorOff = 1 };

// The cursor stencils are the shared per-screen ones.
using zvcommon::AcquireStencil;
using zvcommon::CursorWidthFor;
using zvcommon::kAddMode;
using zvcommon::kClipMask;
using zvcommon::kIBeam;

// ---- Painting. ----

int CurrentCursorState(XmTextWidget tw) {
    // A negative count wins over everything else. An insensitive widget reports the cursor as on
    // in either phase, so a phase of off then fails the comparison in BlinkInsertionPoint and is
    // not flipped.
    OutputData data = Data(tw);
    if (data->cursor_on < 0) return kCursorOff;
    if (data->blink_state == kBlinkOn || !XtIsSensitive(W(tw))) return kCursorOn;
    return kCursorOff;
}

// Brings the window into line with cursor_on and blink_state, so the same call both shows and
// hides. It trusts insert_x and insert_y to be up to date and does nothing until MakeCursors has
// created ibeam_off.
void PaintCursor(XmTextWidget tw) {
    OutputData data = Data(tw);
    Widget w = W(tw);
    if (!data->cursor_visible || data->ibeam_off == XmUNSPECIFIED_PIXMAP) return;
    zvtext::CheckHasRect(tw);
    if (!data->has_clip_rect) _XmTextAdjustGC(tw);
    // The I-beam straddles the insertion point: with width 5 and insert_x 100 it covers 97 to 101.
    // _XmTextResetClipOrigin uses the same formula, and the two must agree or pattern and shape
    // drift apart.
    int x = data->insert_x - data->cursor_width / 2 - 1;
    if (Overstrike(tw)) {
        x = data->insert_x;
        XmTextSource source = tw->text.source;
        XmTextBlockRec block;
        // In overstrike mode the block sits on the character it would replace, centred when that
        // is wider: a 12 pixel character and an 8 pixel cursor give a shift of 2. With no
        // character to read, the block stays at insert_x.
        source->ReadSource(source, tw->text.cursor_position, tw->text.cursor_position + 1, &block);
        if (block.length > 0) {
            int cw = zvtext::FindWidth(tw, data->insert_x, &block, 0, 1);
            if (cw > data->cursor_width) x += (cw - data->cursor_width) / 2;
        }
    }
    // insert_y is the baseline. With ascent 12, descent 4 and insert_y 50, the top is 50 + 4 - 16
    // = 38, which is the baseline less the ascent.
    int y = data->insert_y + data->font_descent - data->cursor_height;
    XmTextPosition pos = tw->text.cursor_position;
    if (pos < tw->text.top_character || pos > tw->text.bottom_position) return;
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(w);
    // The background has to be saved before the cursor is drawn over it, otherwise a later hide
    // would put cursor pixels or stale text back. When this call is itself a hide, the copy goes
    // out and straight back, changing nothing.
    if (data->refresh_ibeam_off) {
        // An empty fill puts the save GC's clip in force first.
        XFillRectangle(dpy, win, data->save_gc, 0, 0, 0, 0);
        XCopyArea(dpy, win, data->ibeam_off, data->save_gc, x, y, data->cursor_width,
                  data->cursor_height, 0, 0);
        data->refresh_ibeam_off = False;
    }
    if (data->cursor_on < 0 || data->blink_state == kBlinkOff) {
        XCopyArea(dpy, data->ibeam_off, win, data->save_gc, 0, 0, data->cursor_width,
                  data->cursor_height, x, y);
        return;
    }
    // The pattern follows the keyboard language; it is aligned with the
    // cursor's corner wherever the shared GC was used last.
    XGCValues v;
    v.stipple = AraGetKbdLang() == ARA_KBD_ARABIC ? data->add_mode_stipple : data->ibeam_stipple;
    v.ts_x_origin = x;
    v.ts_y_origin = y;
    XChangeGC(dpy, data->image_gc, GCStipple | GCTileStipXOrigin | GCTileStipYOrigin, &v);
    XFillRectangle(dpy, win, data->image_gc, x, y, data->cursor_width, data->cursor_height);
}

// Flips the phase only when the cursor is not held hidden and its state matches the phase. The
// language check comes first because it may move the cursor and set the phase to on.
void BlinkInsertionPoint(XmTextWidget tw) {
    OutputData data = Data(tw);
    Widget w = W(tw);
    zvtext::FollowKeyboardLanguage(tw);
    if (data->cursor_on >= 0 && CurrentCursorState(tw) == data->blink_state && XtIsRealized(w)) {
        data->blink_state = data->blink_state == kBlinkOn ? kBlinkOff : kBlinkOn;
        PaintCursor(tw);
    }
}

void HandleTimer(XtPointer closure, XtIntervalId *) {
    XmTextWidget tw = static_cast<XmTextWidget>(closure);
    zvtext::Guarded(W(tw), "HandleTimer", [&] {
        // Clearing the id first keeps _XmTextChangeBlinkBehavior from removing a dead time-out,
        // and lets it start a new one if the rate is 0 here and the chain ends.
        OutputData data = Data(tw);
        // This time-out has fired: its id is no longer valid.
        data->blink_timer = 0;
        if (data->blink_rate != 0)
            data->blink_timer = XtAppAddTimeOut(XtWidgetToApplicationContext(W(tw)),
                                                static_cast<unsigned long>(data->blink_rate),
                                                HandleTimer, closure);
        if (data->has_focus && XtIsSensitive(W(tw))) BlinkInsertionPoint(tw);
    });
}

// Swaps the cursor's colours so that it stays visible on selected text. The flag flips even when
// the GC is left alone, since _XmTextToggleCursorGC reads it later to choose the I-beam colours.
// Because this is a toggle, callers must first check that a change is wanted.
void InvertImageGC(XmTextWidget tw) {
    OutputData data = Data(tw);
    if (!Overstrike(tw) && XtIsRealized(W(tw))) {
        XGCValues v;
        XGetGCValues(XtDisplay(W(tw)), data->image_gc, GCForeground | GCBackground, &v);
        XGCValues swapped;
        swapped.foreground = v.background;
        swapped.background = v.foreground;
        XChangeGC(XtDisplay(W(tw)), data->image_gc, GCForeground | GCBackground, &swapped);
    }
    data->inverted_image_gc = !data->inverted_image_gc;
}

// Tells the input method where the cursor is, in the widget's coordinates. The zeros give the spot
// a defined value should PosToXY not set one.
void GiveImSpot(XmTextWidget tw) {
    Position x = 0, y = 0;
    zvtext::PosToXY(tw, tw->text.cursor_position, &x, &y);
    XPoint spot = {x, y};
    XmImVaSetFocusValues(W(tw), XmNspotLocation, &spot, nullptr);
}

}  // namespace

namespace zvtext {

void FollowKeyboardLanguage(XmTextWidget tw) {
    OutputData data = Data(tw);
    Widget w = W(tw);
    int lang = AraGetKbdLang();
    if (lang == _XmTextLastKbdLang) return;
    // The cursor moves to where the new keyboard's next character goes,
    // and the view follows it.
    XmTextPosition p = tw->text.cursor_position;
    // Erases at the old coordinates, so this must precede PosToXY. Lowering the count along with
    // the phase sends PaintCursor down its restoring path.
    data->blink_state = kBlinkOff;
    data->cursor_on--;
    if (XtIsRealized(w)) PaintCursor(tw);
    PosToXY(tw, p, &data->insert_x, &data->insert_y);
    _XmTextResetClipOrigin(tw, p, False);
    // The saved pixels belong to the old place, so new ones are taken before the cursor is drawn.
    // If the count was already -1 it goes to -2 and back to -1, and the cursor stays hidden.
    data->refresh_ibeam_off = True;
    data->blink_state = kBlinkOn;
    data->cursor_on++;
    if (XtIsRealized(w)) PaintCursor(tw);
    tw->text.output->MakePositionVisible(tw, tw->text.cursor_position);
    _XmTextLastKbdLang = lang;
}

// Hides and shows nest through cursor_on, so each hide needs a matching show. From 0, two hides
// give -1 and -2; the first show gives -1 and paints nothing, and the second gives 0 and paints.
void DrawInsertionPoint(XmTextWidget tw, XmTextPosition position, int off) {
    OutputData data = Data(tw);
    Widget w = W(tw);
    if (off == kCursorOn) {
        data->cursor_on++;
        // With no timer to bring the cursor back, the phase must be on here, or the cursor would
        // stay invisible after a hide.
        if (data->blink_rate == 0 || !data->has_focus) data->blink_state = kBlinkOn;
    } else {
        // Only the outermost hide of a visible cursor erases, and it does so before the count
        // drops. Further hides just count.
        if (data->blink_state == kBlinkOn && data->cursor_on == 0 &&
            CurrentCursorState(tw) == data->blink_state && XtIsRealized(w)) {
            data->blink_state = kBlinkOff;
            PaintCursor(tw);
        }
        data->cursor_on--;
    }
    // PosToXY also refreshes insert_x and insert_y for the paint; when it returns false, nothing
    // is drawn.
    if (data->cursor_on >= 0 && XtIsRealized(w) &&
        PosToXY(tw, position, &data->insert_x, &data->insert_y))
        PaintCursor(tw);
}

// Builds the pixmaps and stencils for the current font height and loads them into image_gc. It
// needs a window, so it does nothing before the widget is realized.
void MakeCursors(XmTextWidget tw) {
    Widget w = W(tw);
    if (!XtIsRealized(w)) return;
    OutputData data = Data(tw);
    Display *dpy = XtDisplay(w);
    // Must run before cursor_height changes, because the old clip mask is looked up by the old
    // height.
    ReleaseCursors(tw);

    int height = data->font_ascent + data->font_descent;
    if (height < 1) height = 1;
    int lw = height >= 20 ? 2 : 1;
    data->cursor_height = static_cast<Dimension>(height);
    data->cursor_width = static_cast<Dimension>(CursorWidthFor(lw));

    // The background under the cursor.
    int area_width = std::max<int>(data->cursor_width, height / 2);
    data->ibeam_off = XCreatePixmap(dpy, XtWindow(w), static_cast<unsigned>(area_width),
                                    static_cast<unsigned>(height), tw->core.depth);
    XGCValues v;
    // A new pixmap's contents are undefined, so it is cleared in case it is copied to the window
    // before a background has been saved.
    v.foreground = 0;
    GC gc = XCreateGC(dpy, data->ibeam_off, GCForeground, &v);
    XFillRectangle(dpy, data->ibeam_off, gc, 0, 0, static_cast<unsigned>(area_width),
                   static_cast<unsigned>(height));
    XFreeGC(dpy, gc);
    data->refresh_ibeam_off = True;

    data->ibeam_stipple = AcquireStencil(w, kIBeam, height, lw);
    Pixmap clip = AcquireStencil(w, kClipMask, height, lw);
    data->add_mode_stipple = AcquireStencil(w, kAddMode, height, lw);

    Pixel fg = tw->primitive.foreground, bg = tw->core.background_pixel;
    v.stipple = data->ibeam_stipple;
    v.clip_mask = clip;
    v.fill_style = FillStippled;
    // Overstrike draws with exclusive or, and fg ^ bg exchanges the two colours: with fg 1 and bg
    // 6 the value is 7, and 6 ^ 7 gives 1.
    v.foreground = Overstrike(tw) ? fg ^ bg : fg;
    v.background = Overstrike(tw) ? fg ^ bg : bg;
    XChangeGC(dpy, data->image_gc, GCStipple | GCClipMask | GCFillStyle | GCForeground | GCBackground,
              &v);
    // The clip mask replaced the clip rectangles: set them up again before
    // the next drawing.
    data->has_clip_rect = False;
    _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
    // Set last, since the stencils, the pixmap size and the origin above are worked out from the
    // I-beam width.
    if (Overstrike(tw)) data->cursor_width = static_cast<Dimension>(height / 2);
}

void ReleaseCursors(XmTextWidget tw) {
    OutputData data = Data(tw);
    Widget w = W(tw);
    if (data->ibeam_off != XmUNSPECIFIED_PIXMAP) XFreePixmap(XtDisplay(w), data->ibeam_off);
    data->ibeam_off = XmUNSPECIFIED_PIXMAP;
    if (data->ibeam_stipple != XmUNSPECIFIED_PIXMAP) {
        // The clip mask is not kept in the output data, so it is found again by cursor_height,
        // which must still be the height it was acquired with.
        zvcommon::ReleaseStencil(w, zvcommon::FindClipMask(w, data->cursor_height));
        zvcommon::ReleaseStencil(w, data->ibeam_stipple);
    }
    zvcommon::ReleaseStencil(w, data->add_mode_stipple);
    data->ibeam_stipple = data->add_mode_stipple = XmUNSPECIFIED_PIXMAP;
}

// Works out the new focus state from the event, then applies it only if it differs from has_focus.
// Crossing events count under the pointer policy alone, and focus events only when send_event is
// set.
void HandleFocusEvents(Widget w, XtPointer, XEvent *event, Boolean *) {
    Guarded(w, "HandleFocusEvents", [&] {
        XmTextWidget tw = TW(w);
        OutputData data = Data(tw);
        Boolean focus = data->has_focus;
        bool gone = false;
        auto gain = [&] {
            XmAnyCallbackStruct cb;
            cb.reason = XmCR_FOCUS;
            cb.event = event;
            // The callback may destroy the widget, so when it is gone neither the input method nor
            // the widget's data is touched again.
            gone = !zvcommon::CallList(w, tw->text.focus_callback, &cb);
            if (gone) return;
            focus = True;
            GiveImSpot(tw);
        };
        switch (event->type) {
            case LeaveNotify:
                if (FocusPolicy(w) == XmPOINTER && data->has_focus && event->xcrossing.focus &&
                    event->xcrossing.detail != NotifyInferior) {
                    focus = False;
                    XmImUnsetFocus(w);
                }
                break;
            case EnterNotify:
                if (FocusPolicy(w) == XmPOINTER && !data->has_focus && event->xcrossing.focus &&
                    event->xcrossing.detail != NotifyInferior)
                    gain();
                break;
            case FocusIn:
                if (event->xfocus.send_event && !data->has_focus) gain();
                break;
            case FocusOut:
                if (event->xfocus.send_event && data->has_focus) {
                    focus = False;
                    XmImUnsetFocus(w);
                }
                break;
            default:
                break;
        }
        if (gone || focus == data->has_focus) return;
        data->has_focus = focus;
        CheckHasRect(tw);
        if (!data->has_clip_rect) _XmTextAdjustGC(tw);
        if (!focus || !XtIsSensitive(w)) {
            // Without focus, or while insensitive, the cursor stands still: the timer stops, the
            // old image is erased, the GC takes its new look, and the phase is fixed at on before
            // redrawing.
            _XmTextChangeBlinkBehavior(tw, False);
            CursorOff(tw);
            _XmTextToggleCursorGC(w);
            data->blink_state = kBlinkOn;
            CursorOn(tw);
        } else {
            _XmTextToggleCursorGC(w);
            CursorOff(tw);
            // _XmTextChangeBlinkBehavior sets the phase back to on as it starts the timer, so
            // CursorOn shows the cursor at once rather than after the first time-out.
            data->blink_state = kBlinkOff;
            _XmTextChangeBlinkBehavior(tw, True);
            CursorOn(tw);
        }
    });
}

// For use after the text under the cursor has been redrawn; otherwise the next hide would restore
// the old pixels.
void RetakeCursorBackground(XmTextWidget tw) { Data(tw)->refresh_ibeam_off = True; }

void ShapeCursorForOverstrike(XmTextWidget tw, bool overstrike) {
    OutputData od = Data(tw);
    od->refresh_ibeam_off = True;
    if (overstrike) {
        od->cursor_width = od->cursor_height / 2;
    } else {
        // The threshold matches the line width chosen in MakeCursors: height 20 gives an I-beam of
        // 6 and an overstrike block of 10, height 19 gives 5 and 9.
        od->cursor_width = od->cursor_height > 19 ? 6 : 5;
        _XmTextResetClipOrigin(tw, tw->text.cursor_position, False);
    }
}

// Losing sensitivity also drops the focus and leaves a steady cursor. Regaining it does not
// restore has_focus; a later focus event has to do that. has_focus is cleared before
// _XmTextToggleCursorGC, which reads it.
void CursorFollowsSensitivity(XmTextWidget tw, bool sensitive) {
    OutputData data = Data(tw);
    if (!sensitive && data->has_focus) {
        data->has_focus = False;
        _XmTextChangeBlinkBehavior(tw, False);
        _XmTextToggleCursorGC(W(tw));
        data->blink_state = 0;
    } else if (sensitive) {
        data->blink_state = 1;
        _XmTextToggleCursorGC(W(tw));
    }
}

}  // namespace zvtext

extern "C" {

// Keeps at most one time-out pending, since a second would double the blink speed. The widget is
// the timer's closure, so the timer must be stopped before the widget is freed. Stopping leaves
// the phase alone, so callers set the one they want.
void _XmTextChangeBlinkBehavior(XmTextWidget tw, Boolean newvalue) {
    OutputData data = Data(tw);
    if (newvalue) {
        if (data->blink_rate != 0 && data->blink_timer == 0)
            data->blink_timer = XtAppAddTimeOut(XtWidgetToApplicationContext(W(tw)),
                                                static_cast<unsigned long>(data->blink_rate),
                                                HandleTimer, tw);
        data->blink_state = kBlinkOn;
    } else {
        if (data->blink_timer) XtRemoveTimeOut(data->blink_timer);
        data->blink_timer = 0;
    }
}

// Aligns image_gc with the cursor. The position argument is ignored in favour of cursor_position,
// and nothing changes when that has no place on the display.
void _XmTextResetClipOrigin(XmTextWidget tw, XmTextPosition, Boolean clip_mask_reset) {
    Widget w = W(tw);
    if (!XtIsRealized(w)) return;
    OutputData data = Data(tw);
    Position x, y;
    if (!zvtext::PosToXY(tw, tw->text.cursor_position, &x, &y)) return;
    int x0 = x - 1 - data->cursor_width / 2;
    int y0 = y + data->font_descent - data->cursor_height;
    if (!clip_mask_reset) {
        XSetTSOrigin(XtDisplay(w), data->image_gc, x0, y0);
        return;
    }
    int left = tw->text.margin_width + tw->primitive.shadow_thickness +
               tw->primitive.highlight_thickness;
    XGCValues v;
    v.ts_x_origin = x0;
    v.ts_y_origin = y0;
    // The clip starts no further left than the text area, while the pattern keeps its true origin:
    // with x 10, width 5 and left 9, the pattern starts at 7 and the clip at 9.
    v.clip_x_origin = x0 > left ? x0 : left;
    v.clip_y_origin = y0;
    XChangeGC(XtDisplay(w), data->image_gc,
              GCTileStipXOrigin | GCTileStipYOrigin | GCClipXOrigin | GCClipYOrigin, &v);
}

// Recomputes the GC from the present state rather than flipping it, so repeated calls do no harm.
// It must follow any change of focus, sensitivity, add mode or destination that should show.
void _XmTextToggleCursorGC(Widget w) {
    if (!XtIsRealized(w)) return;
    XmTextWidget tw = TW(w);
    OutputData data = Data(tw);
    bool sensitive = XtIsSensitive(w);
    bool engaged = data->has_focus || _XmTextHasDestination(w);
    Pixel fg = tw->primitive.foreground, bg = tw->core.background_pixel;
    XGCValues v;
    unsigned long mask = GCFunction | GCForeground | GCBackground | GCFillStyle;
    if (!Overstrike(tw)) {
        Pixmap stencil = (!sensitive || tw->text.add_mode || !engaged) ? data->add_mode_stipple
                                                                        : data->ibeam_stipple;
        if (stencil != XmUNSPECIFIED_PIXMAP) {
            v.stipple = stencil;
            mask |= GCStipple;
        }
        v.foreground = data->inverted_image_gc ? bg : fg;
        v.background = data->inverted_image_gc ? fg : bg;
        v.function = GXcopy;
        v.fill_style = FillStippled;
    } else {
        v.function = GXxor;
        v.foreground = v.background = fg ^ bg;
        // An overstrike cursor is a solid block only when typing would go here normally; otherwise
        // the tile thins it out.
        if (sensitive && !tw->text.add_mode && engaged) {
            v.fill_style = FillSolid;
        } else {
            v.fill_style = FillTiled;
            v.tile = data->stipple_tile;
            mask |= GCTile;
        }
    }
    XChangeGC(XtDisplay(w), data->image_gc, mask, &v);
}

void _XmTextMovingCursorPosition(XmTextWidget tw, XmTextPosition position) {
    const _XmHighlightData &h = tw->text.highlight;
    if (h.number == 0) return;
    // Finds the last highlight record starting at or before the position, relying on the list
    // being sorted; the first record is the fallback.
    Cardinal i = h.number;
    while (i > 1 && h.list[i - 1].position > position) --i;
    const _XmHighlightRec &r = h.list[i - 1];
    OutputData data = Data(tw);
    // Only a position strictly inside a selected run inverts. With a selected run from 10 to 20,
    // position 15 inverts, while 10 and 20 do not, as each begins a record.
    bool want_inverted = r.position != position && r.mode == XmHIGHLIGHT_SELECTED;
    if (want_inverted != static_cast<bool>(data->inverted_image_gc)) InvertImageGC(tw);
}

}  // extern "C"
