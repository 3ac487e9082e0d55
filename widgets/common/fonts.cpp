/*
 * Chooses the font a text widget draws with and derives from it the numbers that layout needs.
 * LoadFont runs PickFont over the widget's list and then over up to two fallback lists, and hands
 * back the font together with a flag telling a font set from a font struct. That pair goes on to
 * MeasureFont, whose widest character in turn sets the margin KeepTypedCellInBand takes off. The
 * flag must stay with its font, because the untyped pointer is cast by it.
 */
#include "fonts.h"

#include <X11/Xatom.h>
#include <Xm/XmP.h>

#include <cstring>

namespace zvcommon {

namespace {
void Warn(Widget w, const char *message) { XmeWarning(w, const_cast<char *>(message)); }
}  // namespace

// The outputs are written only on success, so after false the caller still has its old values.
bool PickFont(Widget w, XmFontList list, XtPointer *font_out, bool *fontset_out) {
    XmFontContext context;
    bool taken = false, fontset = false;
    XtPointer font = nullptr;
    if (list == nullptr || !XmFontListInitFontContext(&context, list)) {
        Warn(w, "XmFontListInitFontContext Failed.");
        return false;
    }
    for (XmFontListEntry entry; (entry = XmFontListNextEntry(context)) != nullptr;) {
        XmFontType type;
        XtPointer f = XmFontListEntryGetFont(entry, &type);
        // Entries without a loaded font are skipped along with the other kinds.
        if (f == nullptr || (type != XmFONT_IS_FONT && type != XmFONT_IS_FONTSET)) continue;
        char *tag = XmFontListEntryGetTag(entry);
        bool default_tag = tag && std::strcmp(tag, XmFONTLIST_DEFAULT_TAG) == 0;
        XtFree(tag);
        if (type == XmFONT_IS_FONTSET) {
            // A font set replaces a font struct taken earlier, because `fontset` is still false
            // then. A second font set gets in only with the default tag. Among font structs the
            // first one stays, whatever its tag.
            if (!fontset || default_tag) {
                font = f;
                taken = fontset = true;
                if (default_tag) break;
            }
        } else if (!taken) {
            font = f;
            taken = true;
        }
    }
    // The early stop above leaves only the loop, so the context is freed on that path too.
    XmFontListFreeFontContext(context);
    if (!taken) return false;
    *font_out = font;
    *fontset_out = fontset;
    return true;
}

void LoadFont(Widget w, XmFontList *list, XtPointer *font, bool *fontset) {
    if (PickFont(w, *list, font, fontset)) return;
    Warn(w, "XmFontListGetNextFont Failed.");
    // No usable font: the toolkit's text font list, then "fixed".
    XmFontList fallback = XmFontListCopy(XmeGetDefaultRenderTable(w, XmTEXT_FONTLIST));
    // The default table is copied above because this list is either freed here or becomes the
    // widget's own.
    if (!PickFont(w, fallback, font, fontset)) {
        XmFontListFree(fallback);
        XmFontListEntry entry =
            XmFontListEntryLoad(XtDisplay(w), const_cast<char *>("fixed"), XmFONT_IS_FONT,
                                const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
        fallback = entry ? XmFontListAppendEntry(nullptr, entry) : nullptr;
        if (entry) XmFontListEntryFree(&entry);
        if (fallback == nullptr || !PickFont(w, fallback, font, fontset)) {
            if (fallback) XmFontListFree(fallback);
            fallback = nullptr;
            *font = nullptr;
            *fontset = false;
        }
    }
    // The old list is freed only once a usable replacement exists. If even "fixed" failed, `*list`
    // stays as it was.
    if (fallback) {
        if (*list) XmFontListFree(*list);
        *list = fallback;
    }
}

void KeepFontListDefault(Widget w, int offset, XrmValue *value) {
    // Static because the toolkit reads the value through `addr` after this procedure has returned.
    // Each call overwrites it.
    static XmFontList current;
    std::memcpy(&current, reinterpret_cast<char *>(w) + offset, sizeof current);
    value->addr = reinterpret_cast<XPointer>(&current);
    value->size = sizeof current;
}

FontMetrics MeasureFont(XtPointer font, bool fontset) {
    int ascent = 1, descent = 0, average = 0, widest = 0;
    if (font && fontset) {
        // The extent's y is measured from the baseline and is negative above it: y -12 with height
        // 16 gives ascent 12 and descent 4.
        XFontSetExtents *ext = XExtentsOfFontSet(static_cast<XFontSet>(font));
        average = widest = ext->max_logical_extent.width;
        ascent = -ext->max_logical_extent.y;
        descent = ext->max_logical_extent.height + ext->max_logical_extent.y;
    } else if (font) {
        XFontStruct *fs = static_cast<XFontStruct *>(font);
        ascent = fs->max_bounds.ascent;
        descent = fs->max_bounds.descent;
        widest = fs->max_bounds.width;
        unsigned long quad = 0;
        if (XGetFontProperty(fs, XA_QUAD_WIDTH, &quad) && quad != 0) {
            average = static_cast<int>(quad);
        } else if (fs->per_char && '0' >= fs->min_char_or_byte2 && '0' <= fs->max_char_or_byte2) {
            average = fs->per_char['0' - fs->min_char_or_byte2].width;
        } else {
            average = fs->max_bounds.width;
        }
    }
    if (ascent < 0) ascent = 0;
    if (descent < 0) descent = 0;
    // A font reporting no height at all still gets a line one pixel high.
    if (ascent + descent < 1) ascent = 1;
    return {ascent, descent, average > 0 ? average : 1, widest > 0 ? widest : 1};
}

void KeepTypedCellInBand(XtPointer font, bool fontset, bool rtl, bool extending, int *low, int *high) {
    // With a band of 0 to 100 and a widest character of 10, right-to-left gives 10 to 100 and
    // left-to-right 0 to 90. The width test keeps low below high.
    const int room = MeasureFont(font, fontset).widest;
    if (extending || *high - *low <= room) return;
    if (rtl)
        *low += room;
    else
        *high -= room;
}

int DrawnAdvance(const XFontStruct *f, unsigned code) {
    auto glyph = [f](unsigned c) -> const XCharStruct * {
        if (c < f->min_char_or_byte2 || c > f->max_char_or_byte2) return nullptr;
        // Without a per-character table all glyphs share the same bounds, so the minimum bounds
        // serve for any code in range.
        if (!f->per_char) return &f->min_bounds;
        const XCharStruct *cs = &f->per_char[c - f->min_char_or_byte2];
        // An all-zero entry marks a code the font lacks. A space has no ink but does have a width,
        // so it counts as present.
        const bool missing = cs->width == 0 && (cs->rbearing | cs->lbearing | cs->ascent | cs->descent) == 0;
        return missing ? nullptr : cs;
    };
    const XCharStruct *cs = glyph(code);
    // The default character can be missing as well, which leaves the result at -1.
    if (!cs) cs = glyph(f->default_char);
    return cs ? cs->width : -1;
}

}  // namespace zvcommon
