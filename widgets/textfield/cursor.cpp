// The field's insertion cursor: an I-beam painted through a stencil over a
// saved copy of the background, hidden and shown in nested pairs, blinking
// on a time-out while the field has the focus.  Solid with the Latin
// keyboard, dotted with the Arabic one.
#include <algorithm>
#include <climits>
#include <map>

#include "ara.h"
#include "textfield_p.h"

namespace zvtf {

namespace {

// Where each field's saved background was taken, which is where its
// cursor was painted: erasing puts it back there, however the place moved
// since (a keyboard language or a direction changed behind the field's
// back moves it).  Released with the field's cursor pixmaps.
struct SavedPlace {
    int x, y;
    // Written when the entry is made and afterwards by FollowKeyboardLanguage alone, so a change
    // of language is still noticed there after the cursor has been repainted.
    int kbd;  // the keyboard language the field last followed
};
std::map<TF, SavedPlace> &SavedPlaces() {
    static std::map<TF, SavedPlace> places;
    return places;
}

bool Active(TF tf) {
    XmTextFieldPart &t = T(tf);
    return Sensitive(tf) && !t.add_mode && (t.has_focus || t.has_destination);
}

void HandleTimer(XtPointer closure, XtIntervalId *) {
    TF tf = static_cast<TF>(closure);
    Guarded(W(tf), "HandleTimer", [&] {
        XmTextFieldPart &t = T(tf);
        // An Xt time-out fires once, so the id is already spent; clearing it keeps
        // ChangeBlinkBehavior from removing a dead timer. The next one is armed even without the
        // focus, in which case only the blinking is skipped.
        t.timer_id = 0;
        if (t.blink_rate != 0)
            t.timer_id = XtAppAddTimeOut(XtWidgetToApplicationContext(W(tf)),
                                         static_cast<unsigned long>(t.blink_rate), HandleTimer, closure);
        if (t.has_focus && Sensitive(tf)) BlinkInsertionPoint(tf);
    });
}

}  // namespace

Boolean CurrentCursorState(TF tf) {
    XmTextFieldPart &t = T(tf);
    if (t.cursor_on < 0) return False;
    return t.blink_on || !Sensitive(tf);
}

void BlinkInsertionPoint(TF tf) {
    XmTextFieldPart &t = T(tf);
    FollowKeyboardLanguage(tf);
    // In a sensitive field the two states agree once cursor_on is 0 or more, so each call flips
    // the phase. In an insensitive one the state reads True, so only a lit phase flips.
    if (t.cursor_on >= 0 && t.blink_on == CurrentCursorState(tf) && XtIsRealized(W(tf))) {
        t.blink_on = !t.blink_on;
        PaintCursor(tf);
    }
}

void ChangeBlinkBehavior(TF tf, Boolean turn_on) {
    XmTextFieldPart &t = T(tf);
    if (turn_on) {
        // A pending timer is kept, since a second one would overwrite its id and leave the first
        // beyond removal. Nothing is painted here; the lit phase shows at the next PaintCursor.
        if (t.blink_rate != 0 && t.timer_id == 0)
            t.timer_id = XtAppAddTimeOut(XtWidgetToApplicationContext(W(tf)),
                                         static_cast<unsigned long>(t.blink_rate), HandleTimer, tf);
        t.blink_on = True;
    } else {
        if (t.timer_id) XtRemoveTimeOut(t.timer_id);
        t.timer_id = 0;
    }
}

void PaintCursor(TF tf) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    if (!t.cursor_position_visible || !XtIsRealized(w)) return;
    if (t.cursor == XmUNSPECIFIED_PIXMAP || t.ibeam_off == XmUNSPECIFIED_PIXMAP) return;
    CheckHasRect(tf);
    if (!t.has_rect) _XmTextFieldSetClipRect(tf);
    Display *dpy = XtDisplay(w);
    const bool on = t.cursor_on >= 0 && t.blink_on;
    auto saved = SavedPlaces().find(tf);
    int x, y;
    if (!on && saved != SavedPlaces().end()) {
        x = saved->second.x;
        y = saved->second.y;
    } else {
        Position px, py;
        GetXYFromPos(tf, t.cursor_position, &px, &py);
        // GetXYFromPos clamps x to 16 bits, which would hide how far away the place is, so the
        // unclamped x is fetched too and only py is used from the first call.
        long lx = 0;
        GetXFromPos(tf, t.cursor_position, &lx);
        // A place far outside the window is not painted.
        if (lx < -1000 || lx > tf->core.width + 1000) return;
        x = static_cast<int>(lx);
        y = py;
        if (!t.overstrike) {
            // Moves the I-beam left so that it straddles the place: with lx 50 and a cursor_width
            // of 5, x becomes 50 - 3 = 47 and the cursor covers 47 to 51.
            x -= (t.cursor_width >> 1) + 1;
        } else {
            // Centres the cursor across the character it stands on: a 9-pixel character and a
            // cursor_width of 5 move x by 2. At the end of the value there is no character, and x
            // stays.
            int cw = t.cursor_position < t.string_length
                         ? FindPixelLength(tf, t.value + t.cursor_position, 1)
                         : 0;
            if (cw > t.cursor_width) x += (cw - t.cursor_width) >> 1;
        }
        // Goes from the baseline to the cursor's top, so that its bottom meets the font's descent:
        // baseline 20, descent 4 and height 16 give 8, covering rows 8 to 23.
        y = y + t.font_descent - t.cursor_height;
    }
    unsigned cw = static_cast<unsigned>(std::max(1, t.cursor_width));
    unsigned ch = static_cast<unsigned>(std::max(1, t.cursor_height));
    const bool moved = saved == SavedPlaces().end() || saved->second.x != x || saved->second.y != y;
    // Copying again at an unchanged place could pick up the painted cursor as background. The copy
    // is therefore taken only when the cursor is lit somewhere new, or when refresh_ibeam_off says
    // the old copy is out of date.
    if (t.refresh_ibeam_off || (on && moved)) {
        // An empty fill brings the GC's clip to the server before the copy.
        XFillRectangle(dpy, XtWindow(w), t.save_gc, 0, 0, 0, 0);
        XCopyArea(dpy, XtWindow(w), t.ibeam_off, t.save_gc, x, y, cw, ch, 0, 0);
        t.refresh_ibeam_off = False;
        if (saved == SavedPlaces().end()) {
            SavedPlaces()[tf] = {x, y, AraGetKbdLang()};
        } else {
            saved->second.x = x;
            saved->second.y = y;
        }
    }
    if (on) {
        // The stencil is aligned with the cursor's corner wherever the
        // cursor moved since the origin was last set.
        XGCValues v;
        v.stipple = AraGetKbdLang() == ARA_KBD_ARABIC ? t.add_mode_cursor : t.cursor;
        v.ts_x_origin = x;
        v.ts_y_origin = y;
        unsigned long mask = GCTileStipXOrigin | GCTileStipYOrigin;
        if (v.stipple != XmUNSPECIFIED_PIXMAP) mask |= GCStipple;
        XChangeGC(dpy, t.image_gc, mask, &v);
        XFillRectangle(dpy, XtWindow(w), t.image_gc, x, y, cw, ch);
    } else {
        XCopyArea(dpy, t.ibeam_off, XtWindow(w), t.save_gc, 0, 0, cw, ch, x, y);
    }
}

// The next PaintCursor then finds no entry and works out the place from the cursor position; until
// a new one is saved, FollowKeyboardLanguage does nothing.
void ForgetCursorPlace(TF tf) { SavedPlaces().erase(tf); }

void FollowKeyboardLanguage(TF tf) {
    XmTextFieldPart &t = T(tf);
    auto saved = SavedPlaces().find(tf);
    if (saved == SavedPlaces().end() || saved->second.kbd == AraGetKbdLang() || !XtIsRealized(W(tf))) return;
    // The cursor moves to where the new keyboard's next character goes,
    // and the value scrolls to keep it in sight.
    _XmTextFieldDrawInsertionPoint(tf, False);
    saved->second.kbd = AraGetKbdLang();
    AdjustText(tf, t.cursor_position, False);
    _XmTextFieldDrawInsertionPoint(tf, True);
}

void ToggleCursorGC(Widget w) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    if (!XtIsRealized(w) || t.image_gc == nullptr) return;
    Display *dpy = XtDisplay(w);
    Pixel fg = tf->primitive.foreground, bg = tf->core.background_pixel;
    XGCValues v;
    unsigned long mask;
    if (t.overstrike) {
        v.fill_style = Active(tf) ? FillSolid : FillTiled;
        if (v.fill_style == FillTiled && t.stipple_tile == XmUNSPECIFIED_PIXMAP) v.fill_style = FillSolid;
        // XOR with fg ^ bg swaps the two colours under the cursor: bg ^ (fg ^ bg) is fg, and fg ^
        // (fg ^ bg) is bg.
        v.foreground = v.background = fg ^ bg;
        v.function = GXxor;
        mask = GCFunction | GCForeground | GCBackground | GCFillStyle;
        if (v.fill_style == FillTiled) {
            v.tile = t.stipple_tile;
            mask |= GCTile;
        }
    } else {
        v.stipple = Active(tf) ? t.cursor : t.add_mode_cursor;
        if (v.stipple == XmUNSPECIFIED_PIXMAP) return;
        v.fill_style = FillStippled;
        v.function = GXcopy;
        // Within a selection the text's colours are swapped, so the cursor takes the background
        // colour to stay visible.
        v.foreground = t.have_inverted_image_gc ? bg : fg;
        v.background = t.have_inverted_image_gc ? fg : bg;
        mask = GCStipple | GCFillStyle | GCFunction | GCForeground | GCBackground;
    }
    XChangeGC(dpy, t.image_gc, mask, &v);
}

void ResetClipOrigin(TF tf, Boolean clip_mask_reset) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    Position px, py;
    GetXYFromPos(tf, t.cursor_position, &px, &py);
    if (!XtIsRealized(w) || t.image_gc == nullptr) return;
    long lx = 0;
    GetXFromPos(tf, t.cursor_position, &lx);
    lx = std::max<long>(SHRT_MIN, std::min<long>(SHRT_MAX, lx));
    int x = static_cast<int>(lx) - ((t.cursor_width >> 1) + 1);
    int y = py + t.font_descent - t.cursor_height;
    Display *dpy = XtDisplay(w);
    if (clip_mask_reset) {
        XGCValues v;
        v.ts_x_origin = x;
        v.ts_y_origin = y;
        v.clip_x_origin = std::max(x, MarginSum(tf));
        v.clip_y_origin = y;
        XChangeGC(dpy, t.image_gc,
                  GCTileStipXOrigin | GCTileStipYOrigin | GCClipXOrigin | GCClipYOrigin, &v);
    } else {
        XSetTSOrigin(dpy, t.image_gc, x, y);
    }
}

void InvertImageGC(TF tf) {
    XmTextFieldPart &t = T(tf);
    if (t.have_inverted_image_gc) return;
    if (t.image_gc && XtIsRealized(W(tf))) {
        CheckHasRect(tf);
        if (!t.has_rect) _XmTextFieldSetClipRect(tf);
        if (!t.overstrike) {
            XGCValues v;
            v.foreground = tf->core.background_pixel;
            v.background = tf->primitive.foreground;
            XChangeGC(XtDisplay(W(tf)), t.image_gc, GCForeground | GCBackground, &v);
        }
    }
    // Recorded even when no GC could be changed: _XmTextFieldSetClipRect and ToggleCursorGC read
    // the flag and apply the colours later.
    t.have_inverted_image_gc = True;
}

void ResetImageGC(TF tf) {
    XmTextFieldPart &t = T(tf);
    if (!t.have_inverted_image_gc) return;
    if (t.image_gc && XtIsRealized(W(tf))) {
        CheckHasRect(tf);
        if (!t.has_rect) _XmTextFieldSetClipRect(tf);
        if (!t.overstrike) {
            XGCValues v;
            v.foreground = tf->primitive.foreground;
            v.background = tf->core.background_pixel;
            XChangeGC(XtDisplay(W(tf)), t.image_gc, GCForeground | GCBackground, &v);
        }
    }
    t.have_inverted_image_gc = False;
}

}  // namespace zvtf

// cursor_on counts the nesting. From 0 and lit, without blinking, two hides give -1 and -2 with
// one erase; the first show gives -1 and paints nothing, the second gives 0 and paints. Each hide
// needs its matching show, or the cursor stays hidden.
extern "C" void _XmTextFieldDrawInsertionPoint(XmTextFieldWidget tf, Boolean turn_on) {
    using namespace zvtf;
    XmTextFieldPart &t = T(tf);
    if (turn_on) {
        ++t.cursor_on;
        // With the focus and a blink rate the phase is left alone. A hide that erased a lit cursor
        // has made it dark, so it comes back with the next blink or through ChangeBlinkBehavior.
        if (t.blink_rate == 0 || !t.has_focus) t.blink_on = True;
    } else {
        if (t.blink_on && t.cursor_on == 0 && t.blink_on == CurrentCursorState(tf) &&
            XtIsRealized(W(tf))) {
            t.blink_on = !t.blink_on;
            PaintCursor(tf);
        }
        --t.cursor_on;
    }
    if (t.cursor_on >= 0 && XtIsRealized(W(tf))) PaintCursor(tf);
}
