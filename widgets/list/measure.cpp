// XmList item measuring and item text drawing.
//
// Most lists hold plain items: one line, one piece of text, in the one
// font of a one-font font list.  Those are measured and drawn here with the
// X text calls the toolkit's compound-string routines would end in (the
// layer's, which reorder and shape), without the toolkit's per-call
// overhead; every other item goes through the toolkit's routines.  With a
// font in which every character code advances by the same width (the
// character-cell fonts Arabic terminals use) an item's width does not
// depend on the glyphs the layer chooses, as the layer converts byte for
// byte, so such an item is measured without converting it at all.
#include <cstdlib>
#include <cstring>

#include "fonts.h"
#include "list_p.h"

namespace zvlist {

namespace {

bool IsNoLine(unsigned char type) { return type == XmAS_IS || type == XmNO_LINE; }

// The width every code advances by as the server draws it, or 0 when
// they differ.
int UniformAdvance(const XFontStruct *f) {
    const int first = zvcommon::DrawnAdvance(f, 0);
    if (first <= 0) return 0;
    for (unsigned c = 1; c < 256; ++c)
        if (zvcommon::DrawnAdvance(f, c) != first) return 0;
    return first;
}

// The one font of a one-rendition table without colours or lines of its
// own, or nullptr.  The walk goes through the font-list context: font
// lists made by XmFontListCreate or from entries of a loaded font have no
// display, which the render-table tag and rendition lookups need.
XFontStruct *PlainFontOf(XmFontList table, char **tag) {
    *tag = nullptr;
    XmFontContext context;
    if (!table || !XmFontListInitFontContext(&context, table)) return nullptr;
    XmFontListEntry only = XmFontListNextEntry(context);
    const bool one = only && !XmFontListNextEntry(context);
    XmFontListFreeFontContext(context);
    if (!one) return nullptr;
    XmFontType type = XmFONT_IS_FONTSET;
    XtPointer given = XmFontListEntryGetFont(only, &type);
    Pixel fg = 0, bg = 0;
    unsigned char underline = 0, strike = 0;
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNrenditionForeground, &fg), ++n;
    XtSetArg(args[n], XmNrenditionBackground, &bg), ++n;
    XtSetArg(args[n], XmNunderlineType, &underline), ++n;
    XtSetArg(args[n], XmNstrikethruType, &strike), ++n;
    // An entry is a rendition: its colours and lines are read from it.
    XmRenditionRetrieve(static_cast<XmRendition>(only), args, n);
    if (type != XmFONT_IS_FONT || !given || given == reinterpret_cast<XtPointer>(XmAS_IS) ||
        fg != XmUNSPECIFIED_PIXEL || bg != XmUNSPECIFIED_PIXEL || !IsNoLine(underline) || !IsNoLine(strike))
        return nullptr;
    XFontStruct *font = static_cast<XFontStruct *>(given);
    // Two-byte fonts are measured and drawn by the 16-bit calls.
    if (font->min_byte1 != 0 || font->max_byte1 != 0) return nullptr;
    *tag = XmFontListEntryGetTag(only);  // a copy of our own
    return *tag ? font : nullptr;
}

// The text of a plain item, XtMalloc'd, and its length; false for any
// other item.  Plain: a left-to-right direction at most, then exactly one
// non-empty piece of text in the plain font's tag, nothing else.
bool PlainText(const PlainFont &p, XmString item, char **text, int *length) {
    *text = nullptr;
    *length = 0;
    if (!p.font || !item) return false;
    XmStringContext context = nullptr;
    if (!XmStringInitContext(&context, item)) return false;
    bool plain = true, tagged = false;
    for (bool more = true; more && plain;) {
        unsigned int size = 0;
        XtPointer value = nullptr;
        const XmStringComponentType type = XmStringGetNextTriple(context, &size, &value);
        switch (type) {
        case XmSTRING_COMPONENT_END:
            more = false;
            break;
        case XmSTRING_COMPONENT_DIRECTION:
            plain = size == 1 && value && *static_cast<unsigned char *>(value) == XmSTRING_DIRECTION_L_TO_R;
            break;
        case XmSTRING_COMPONENT_TAG:
            tagged = value && std::strcmp(static_cast<char *>(value), p.tag) == 0;
            plain = tagged;
            break;
        case XmSTRING_COMPONENT_TEXT:
        case XmSTRING_COMPONENT_LOCALE_TEXT: {
            // Locale text takes the default tag (in a multibyte locale the
            // toolkit may measure it otherwise); other text its own.
            const bool fits = type == XmSTRING_COMPONENT_TEXT ? tagged : p.defaultTag && MB_CUR_MAX == 1;
            plain = fits && !*text && size > 0 && value;
            if (plain) {
                *text = static_cast<char *>(value);
                *length = static_cast<int>(size);
                value = nullptr;
            }
            break;
        }
        default:
            plain = false;
            break;
        }
        XtFree(static_cast<char *>(value));
    }
    XmStringFreeContext(context);
    if (plain && *text) return true;
    XtFree(*text);
    *text = nullptr;
    *length = 0;
    return false;
}

}  // namespace

void ResetPlainFont(Widget w) {
    XmListPart &l = L(w);
    XtFree(l.plain.tag);
    l.plain = PlainFont();
    l.plain.font = PlainFontOf(l.fontList, &l.plain.tag);
    if (!l.plain.font) return;
    l.plain.advance = UniformAdvance(l.plain.font);
    l.plain.defaultTag = std::strcmp(l.plain.tag, XmFONTLIST_DEFAULT_TAG) == 0;
}

void FreePlainFont(Widget w) {
    XmListPart &l = L(w);
    XtFree(l.plain.tag);
    l.plain = PlainFont();
}

void MeasureElement(Widget w, Element e) {
    XmListPart &l = L(w);
    e->width = e->height = 0;
    // Line count and external length are read by no drawing or sizing
    // step; they are filled in when a callback reports the item.
    e->lineCount = -1;
    e->length = -1;
    if (!l.fontList || !e->name) return;
    char *text = nullptr;
    int length = 0;
    if (PlainText(l.plain, e->name, &text, &length)) {
        XFontStruct *f = l.plain.font;
        e->height = f->ascent + f->descent;
        // Through the layer unless no glyph it may choose changes the width.
        e->width = l.plain.advance ? l.plain.advance * length : XTextWidth(f, text, length);
        XtFree(text);
        return;
    }
    Dimension width = 0, height = 0;
    XmStringExtent(l.fontList, e->name, &width, &height);
    e->width = width;
    e->height = height;
}

void DrawElementText(Widget w, Element e, GC gc, int x, int y, int width) {
    XmListPart &l = L(w);
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(w);
    char *text = nullptr;
    int length = 0;
    if (PlainText(l.plain, e->name, &text, &length)) {
        XSetFont(dpy, gc, l.plain.font->fid);
        XDrawString(dpy, win, gc, x, y + l.plain.font->ascent, text, length);
        XtFree(text);
        return;
    }
    XmStringDraw(dpy, win, l.fontList, e->name, gc, static_cast<Position>(x), static_cast<Position>(y),
                 static_cast<Dimension>(width), XmALIGNMENT_BEGINNING, XmSTRING_DIRECTION_L_TO_R, nullptr);
}

}  // namespace zvlist
