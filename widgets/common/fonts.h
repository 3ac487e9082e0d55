// The font-list walk shared by the text widgets: which entry of a font
// list a widget draws with, the fallback when none is usable, and the
// metrics taken from it.
#ifndef ZARVEX_WIDGETS_COMMON_FONTS_H
#define ZARVEX_WIDGETS_COMMON_FONTS_H

#include <Xm/Xm.h>

namespace zvcommon {

// Takes the entry the walk settles on: the first font set (stopping at one
// with the default tag), a later font set with the default tag, or a font
// struct when nothing else was found.  Renditions of other kinds (Xft) are
// passed over.  False, with the toolkit warning when the walk cannot start,
// when nothing usable was found.
bool PickFont(Widget w, XmFontList list, XtPointer *font, bool *fontset);

// PickFont on *list; when nothing is usable, warns "XmFontListGetNextFont
// Failed." and falls back to the toolkit's default text font list, then to
// "fixed".  A fallback list replaces *list (the old one is freed).  *font is
// NULL only when even "fixed" cannot be loaded.
void LoadFont(Widget w, XmFontList *list, XtPointer *font, bool *fontset);

// The default procedure of a font list resource whose field another name
// shares ("fontList" and "renderTable", the toolkit's current name): it
// keeps what the other name put there, so either name given at creation,
// in an argument list or a resource file, is taken.
void KeepFontListDefault(Widget w, int offset, XrmValue *value);

struct FontMetrics {
    int ascent, descent;  // never negative; together at least 1
    int average;          // average character width, at least 1
    int widest;           // the widest character's width, at least 1
};
// Ascent and descent of the maximal bounds (of the font set's logical
// extent); the average width from QUAD_WIDTH, else the width of "0", else
// the maximal width; the widest from the maximal bounds (the logical
// extent).
FontMetrics MeasureFont(XtPointer font, bool fontset);

// Narrows the band of window x [*low, *high] a cursor place is kept in, so
// that the cell the next typed character takes is in view too: that cell
// lies left of the cursor in a right-aligned (right-to-left) line, whose
// text left of it moves left, and right of it in a left-aligned one.  The
// band stays as it is while the pointer extends a selection (that scrolls
// by its own steps) and when it is no wider than the widest character.
void KeepTypedCellInBand(XtPointer font, bool fontset, bool rtl, bool extending, int *low, int *high);

// The advance of one code of a one-byte font as the server draws it: the
// code's glyph, or the font's default glyph for a code it lacks; -1 when
// nothing is drawn for it.
int DrawnAdvance(const XFontStruct *font, unsigned code);

}  // namespace zvcommon

#endif
