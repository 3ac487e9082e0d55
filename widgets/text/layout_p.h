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

// One visible line as it is shown, or the part of it around what is
// asked for (a long line's window).  Drawing and position mapping both
// read this record, so the cursor never disagrees with the glyphs.
// logical holds the line's positions from..from+logical.size(), visual the
// same cells as the whole line shows them, its visual indexes
// vis_from..vis_from+visual.size(); x[i] is the line x of visual[i]'s left
// edge, as in the whole line.
// Invariant: x.size() == visual.size() + 1; x is non-decreasing.
struct LineLayout {
    XmTextPosition start = 0;  // the line's first position
    std::string logical;       // the positions held, in logical order (a NUL ends a line)
    std::string visual;        // the same, in visual order, as glyph codes
    std::vector<int> x;        // line x of the left edge of visual byte i; x.back(): right end
    int total_width = 0;       // width of the whole line's visual string (-1: not measured)
    bool rtl = false;          // right-to-left base: right-aligned
    int from = 0;              // the line index of logical[0]
    int vis_from = 0;          // the line's visual index of visual[0]
    int length = 0;            // the whole line's length

    bool Whole() const { return static_cast<int>(logical.size()) == length; }
    bool ReachesVisualEnd() const { return vis_from + static_cast<int>(visual.size()) == length; }
};

// What a laid-out line must hold: a logical index of the line (the cursor
// there and the cells around it), or the cells about line x x0..x1 (a
// window's view, a click), wider by `guard` steps on each side.
struct LayoutNeed {
    bool at_index = true;
    int index = 0;
    int x0 = 0, x1 = 0;
    int guard = 0;
    static LayoutNeed Index(int i) { return LayoutNeed{true, i, 0, 0, 0}; }
    static LayoutNeed Span(int a, int b, int g = 0) { return LayoutNeed{false, 0, a, b, g}; }
};

// The positions visible line `line` shows: its start, the first position
// not shown and the next line's start (PASTENDPOS below the text).
// False when the line lies below the text.
bool LineBounds(XmTextWidget tw, int line, XmTextPosition *start, XmTextPosition *end,
                XmTextPosition *next);
// Fetches start..end (or the part `need` asks for, for a long line),
// converts it and measures it from its line x.  The layout is kept for
// as long as nothing it depends on changes; the answer is valid until the
// next call.
const LineLayout &LayoutLine(XmTextWidget tw, XmTextPosition start, XmTextPosition end,
                             const LayoutNeed &need);
// Lines of this length and more are laid out by windows (a test may
// turn it off to compare with the whole line).
extern bool LayoutLongLinesByWindows;
// The visual runs (at most three, as the layer gives them for the whole
// line) of the line's logical range in->start..in->end, in the line's
// visual indexes.
void LineMarkedRuns(XmTextWidget tw, const LineLayout &layout, AraRange *range);
// The line was edited at position..topos (delta bytes more): the kept
// measures of long lines before the edit stay.
void LongLinesEdited(XmTextWidget tw, XmTextPosition position, XmTextPosition topos, long delta);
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
