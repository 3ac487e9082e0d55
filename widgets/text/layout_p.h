/*
 * XmText, line drawing, position mapping and the insertion cursor
 * (draw.cpp, posmap.cpp, cursor.cpp): the layout record of a visible line
 * that drawing and both mappings read, and the output record's methods
 * these files implement.
 */
#ifndef ZARVEX_WIDGETS_TEXT_LAYOUT_P_H
#define ZARVEX_WIDGETS_TEXT_LAYOUT_P_H

#include <string>
#include <vector>

#include "ara.h"
#include "text_p.h"

namespace zvtext {

// One visible line as it is shown.  Drawing and position mapping both
// read this record, so the cursor never disagrees with the glyphs.
// Invariant: x.size() == visual.size() + 1; x is non-decreasing.
struct LineLayout {
    XmTextPosition start = 0;  // the line's first position
    std::string logical;       // the positions shown, in logical order (a NUL ends them)
    std::string visual;        // the same, in visual order, as glyph codes
    std::vector<int> x;        // line x of the left edge of visual byte i; x.back(): right end
    int total_width = 0;       // width of the visual string measured from x 0
    bool rtl = false;          // right-to-left base: right-aligned
};

// The positions visible line `line` shows: its start, the first position
// not shown and the next line's start (PASTENDPOS below the text).
// False when the line lies below the text.
bool LineBounds(XmTextWidget tw, int line, XmTextPosition *start, XmTextPosition *end,
                XmTextPosition *next);
// Fetches start..end, converts it and measures it from its line x.  The
// layout is kept for as long as nothing it depends on changes (`scratch`
// is not used); the answer is valid until the next call.
const LineLayout &LayoutLine(XmTextWidget tw, XmTextPosition start, XmTextPosition end, LineLayout *scratch);
// Horizontal scrolling: window x = line x - ScrollShift (h_offset in a
// left-to-right base, -h_offset in a right-to-left one).
int ScrollShift(XmTextWidget tw);

// The one cached answer of PosToXY, shared by every XmText.  The cursor's
// place depends on the keyboard language and the direction too: an answer
// for others is not given, whoever changed them.
struct PosToXYCacheRec {
    XmTextWidget widget;       // nullptr: empty
    XmTextPosition position;   // -1 never matches
    int x, y;                  // as computed; PosToXY clamps them to 16 bits
    int kbd, direction;        // the layer's when it was computed
};
extern PosToXYCacheRec PosToXYCache;
inline void EmptyPosToXYCache() { PosToXYCache.widget = nullptr; }

// The output record's methods (draw.cpp, posmap.cpp, cursor.cpp).
void Draw(XmTextWidget tw, int line, XmTextPosition start, XmTextPosition end,
          XmHighlightMode highlight);
XmTextPosition XYToPos(XmTextWidget tw, Position x, Position y);
Boolean PosToXY(XmTextWidget tw, XmTextPosition position, Position *x, Position *y);
// PosToXY's answer before it is clamped to 16 bits: a long line's far
// positions are reached in one step.
bool PositionPoint(XmTextWidget tw, XmTextPosition position, int *x, int *y);
void DrawInsertionPoint(XmTextWidget tw, XmTextPosition position, int off);
// After the keyboard language changed (by a key, the menu or the layer's
// key translation): the cursor moves to the side of the new language and
// the view scrolls to keep it in sight.  Nothing when it did not change.
void FollowKeyboardLanguage(XmTextWidget tw);
// The position of visible line `line` nearest to window x.
XmTextPosition XYToPosInLine(XmTextWidget tw, Position x, int line);

// Cursor stencils and the saved background (realize, font and colour
// changes), and their release at destroy.
void MakeCursors(XmTextWidget tw);
void ReleaseCursors(XmTextWidget tw);
// The text under the cursor changed: the background its off state shows
// is taken again at the next draw.
void RetakeCursorBackground(XmTextWidget tw);
// The cursor's width for overstrike (half its height) or insertion.
void ShapeCursorForOverstrike(XmTextWidget tw, bool overstrike);
// Focus and blinking after the widget's sensitivity changed (cursor off).
void CursorFollowsSensitivity(XmTextWidget tw, bool sensitive);
// Focus change, enter and leave handler of the output.
void HandleFocusEvents(Widget w, XtPointer client_data, XEvent *event, Boolean *cont);
}  // namespace zvtext

extern "C" {
extern int _XmTextSwitchingDirection;  /* 1 while ara-switch-direction redraws */
extern int _XmTextLastKbdLang;         /* keyboard language at the last blink */
void _XmTextChangeBlinkBehavior(XmTextWidget tw, Boolean newvalue);
void _XmTextResetClipOrigin(XmTextWidget tw, XmTextPosition position, Boolean clip_mask_reset);
void _XmTextMovingCursorPosition(XmTextWidget tw, XmTextPosition position);
void _XmTextToggleCursorGC(Widget w);
}

#endif
