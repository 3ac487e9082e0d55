// What the list puts on the screen, read back from Xvfb: Arabic items
// shaped and flush right in a right-to-left list, Latin items flush left
// in a left-to-right one, the selected row in reverse colours, and the
// horizontal scroll mirrored.  Expected rows are painted with the raw
// PolyText request (which the layer does not convert) from the glyph codes
// the layer gives for each item.
#include "list_view.h"

#include <Xm/ScrollBar.h>

#include <functional>

using namespace zvtest;

namespace {

// Converts logical bytes to the glyph codes that ExpectedRow paints. The extra byte gives the
// converter room for its terminator; the resize drops it again, so the result has one code for
// each input byte.
std::string GlyphsOf(const std::string &logical) {
    std::string out(logical.size() + 1, '\0');
    AraLogicalToVisual(&out[0], logical.c_str());
    out.resize(logical.size());
    return out;
}

// Waits until the list has finished drawing. The first pass handles queued events and sends the
// drawing requests, XSync waits for the server to carry them out and keeps the events that come
// back, and the second pass handles those. Pixels read without this may show a half-painted row.
void Settle(Widget w) {
    ProcessPending();
    XSync(XtDisplay(w), False);
    ProcessPending();
}

// The font struct belongs to the list's font list, so callers must not free it and may use it only
// while the list keeps that font list.
XFontStruct *DefaultFont(const ListView &v) {
    XFontStruct *fs = nullptr;
    XmeRenderTableGetDefaultFont(v.part().fontList, &fs);
    return fs;
}

// The inner band of the row at a 0-based index, as drawn by the list.
std::vector<uint32_t> RowPixels(const ListView &v, int i) {
    const XmListPart &l = v.part();
    const int top = zvlist::RowTop(v.w(), i);
    // The band runs from baseX to the inner right edge, so borders and margins stay out of the
    // comparison. ExpectedRow reads the same rectangle, and the two vectors compare pixel for
    // pixel.
    return Pixels(XtDisplay(v.w()), XtWindow(v.w()), l.baseX, top,
                  zvlist::InnerRight(v.w()) - l.baseX, l.maxItemHeight);
}

// The same band painted by hand: `glyphs` at window x, reversed when selected.
std::vector<uint32_t> ExpectedRow(const ListView &v, int i, const std::string &glyphs, int x, bool selected) {
    Display *dpy = XtDisplay(v.w());
    Widget w = v.w();
    const XmListPart &l = v.part();
    // The pixmap has the window's size and depth, so window coordinates, row tops included, apply
    // to it unchanged.
    Pixmap pm = XCreatePixmap(dpy, XtWindow(w), w->core.width, w->core.height, w->core.depth);
    XFontStruct *fs = DefaultFont(v);
    XGCValues gv;
    gv.font = fs->fid;
    GC gc = XCreateGC(dpy, pm, GCFont, &gv);
    const Pixel fg = zvlist::LW(w)->primitive.foreground, bg = w->core.background_pixel;
    // Selection swaps the two colours: the ground takes the foreground colour and the text the
    // background colour.
    XSetForeground(dpy, gc, selected ? fg : bg);
    XFillRectangle(dpy, pm, gc, 0, 0, w->core.width, w->core.height);
    XSetForeground(dpy, gc, selected ? bg : fg);
    const int top = zvlist::RowTop(w, i);
    // With None as its font, the item keeps the font set in the GC.
    XTextItem item = {const_cast<char *>(glyphs.data()), static_cast<int>(glyphs.size()), 0, None};
    // An item lower than the tallest one is centred in its row, and the ascent then leads from its
    // top to the baseline. An item 13 high in a row of 15 starts 1 pixel down.
    XDrawText(dpy, pm, gc, x, top + (l.maxItemHeight - l.elements[i]->height) / 2 + fs->ascent, &item, 1);
    XFreeGC(dpy, gc);
    auto out = Pixels(dpy, pm, l.baseX, top, zvlist::InnerRight(w) - l.baseX, l.maxItemHeight);
    XFreePixmap(dpy, pm);
    return out;
}

// Leftmost and rightmost columns of a band holding the foreground colour.
std::pair<int, int> InkColumns(const std::vector<uint32_t> &px, int width, uint32_t ink) {
    // A band without ink returns {width, -1}, so a negative second value means that nothing was
    // drawn.
    int lo = width, hi = -1;
    for (size_t k = 0; k < px.size(); ++k)
        if (px[k] == ink) {
            // Pixels are stored row by row: in a band 190 wide, index 195 is column 5 of the
            // second row.
            const int x = static_cast<int>(k % width);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    return {lo, hi};
}

// Shows as many rows as there are texts, so every row is on screen and can be read back. With no
// texts the visible count is 0, and the caller has to supply its own.
ListOptions Items(std::vector<std::string> texts, const char *font, int width) {
    ListOptions o;
    o.texts = std::move(texts);
    o.font = font;
    o.width = width;
    o.scrolled = false;
    o.visible = static_cast<int>(o.texts.size());
    return o;
}

const std::string kBism = "\xC8\xD3\xE5";              // three joining letters
const std::string kLong = "\xD9\xE4\xEA\xE3\xE5 \xC8\xD3";  // two words

TEST(ListDraw, ArabicShapedAndFlushRightInARightToLeftList) {
    ZV_REQUIRE_X();
    DirectionGuard guard;
    AraSetDirection(ARA_DIR_RTL);
    ListView v(Items({kBism, kLong}, "ara0915f8X", 200));
    Settle(v.w());
    const int r = zvlist::InnerRight(v.w());
    EXPECT_EQ(r, 200 - 5);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string logical = i == 0 ? kBism : kLong;
        const int width = v.part().elements[i]->width;
        // Each byte takes a cell 8 pixels wide: 24 for the three bytes of kBism, 64 for the eight
        // of kLong, its space included.
        EXPECT_EQ(width, static_cast<int>(logical.size()) * 8);
        // Shaped glyphs (not the logical bytes), ending at the inner right edge.
        const std::string glyphs = GlyphsOf(logical);
        // Without this check, a conversion that changed nothing could go unnoticed, as the
        // expected row is painted from its result.
        EXPECT_NE(glyphs, logical);
        // The text starts at the inner edge less its width: 195 - 24 = 171 for the first item, 195
        // - 64 = 131 for the second.
        EXPECT_EQ(RowPixels(v, i), ExpectedRow(v, i, glyphs, r - width, false));
    }
}

TEST(ListDraw, AlignmentByDirection) {
    ZV_REQUIRE_X();
    DirectionGuard guard;
    const uint32_t ink = 0;  // black foreground on the default background
    // Either source alone turns the list right to left: the second case sets only the layer's
    // direction, the third only the list's own.
    struct Row {
        const char *name;
        int layer;
        unsigned char own;
        bool right;
    } rows[] = {
        {"left to right", ARA_DIR_LTR, XmSTRING_DIRECTION_L_TO_R, false},
        {"the layer right to left", ARA_DIR_RTL, XmSTRING_DIRECTION_L_TO_R, true},
        {"the list's own direction", ARA_DIR_LTR, XmSTRING_DIRECTION_R_TO_L, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AraSetDirection(row.layer);
        ListOptions o = Items({"ab", "abcdef"}, "fixed", 200);
        o.extra = {A(XmNstringDirection, row.own)};
        ListView v(o);
        Settle(v.w());
        const int width = zvlist::InnerRight(v.w()) - v.part().baseX;
        auto a = InkColumns(RowPixels(v, 0), width, ink);
        auto b = InkColumns(RowPixels(v, 1), width, ink);
        ASSERT_GE(a.second, 0);
        if (row.right) {
            // The items end in different letters, so this relies on "b" and "f" inking the same
            // last column of their cells.
            EXPECT_EQ(a.second, b.second);
            EXPECT_GE(a.second, width - 6);  // the last cell ends at the inner edge
            // At 6 pixels a cell the items are 12 and 36 wide, so their starts lie 24 apart. Both
            // begin with "a", so the blank columns inside the cell cancel out.
            EXPECT_EQ(a.first - b.first, 24);
        } else {
            EXPECT_EQ(a.first, b.first);
            EXPECT_LT(a.first, 6);
        }
    }
}

TEST(ListDraw, LateDirectionSwitchShowsAtTheNextRedraw) {
    ZV_REQUIRE_X();
    DirectionGuard guard;
    AraSetDirection(ARA_DIR_LTR);
    ListView v(Items({"ab", "abcdef"}, "fixed", 200));
    Settle(v.w());
    const auto before = RowPixels(v, 0);
    AraSetDirection(ARA_DIR_RTL);
    Settle(v.w());
    // Changing the direction sends no expose event, so the row on screen stays as it was.
    EXPECT_EQ(RowPixels(v, 0), before);
    // Zero width and height clear to the window's edges, and True asks for an expose event, which
    // makes the list repaint in the new direction.
    XClearArea(XtDisplay(v.w()), XtWindow(v.w()), 0, 0, 0, 0, True);
    Settle(v.w());
    const int r = zvlist::InnerRight(v.w());
    EXPECT_EQ(RowPixels(v, 0), ExpectedRow(v, 0, "ab", r - 12, false));
}

TEST(ListDraw, SelectedRowInReverse) {
    ZV_REQUIRE_X();
    DirectionGuard guard;
    AraSetDirection(ARA_DIR_RTL);
    ListView v(Items({kBism, kLong, "abc"}, "ara0915f8X", 200));
    // List positions count from 1, so position 2 is the row at index 1. False keeps the selection
    // callbacks from running.
    XmListSelectPos(v.w(), 2, False);
    Settle(v.w());
    const int r = zvlist::InnerRight(v.w());
    EXPECT_EQ(RowPixels(v, 1), ExpectedRow(v, 1, GlyphsOf(kLong), r - v.part().elements[1]->width, true));
    EXPECT_EQ(RowPixels(v, 0), ExpectedRow(v, 0, GlyphsOf(kBism), r - v.part().elements[0]->width, false));
    XmListDeselectPos(v.w(), 2);
    Settle(v.w());
    EXPECT_EQ(RowPixels(v, 1), ExpectedRow(v, 1, GlyphsOf(kLong), r - v.part().elements[1]->width, false));
}

// A 300-pixel item in a 100-pixel list: the scroll bar's values, and the
// item moving the mirrored way in a right-to-left list.
TEST(ListDraw, HorizontalScrollMirrored) {
    ZV_REQUIRE_X();
    DirectionGuard guard;
    for (int dir : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        SCOPED_TRACE(dir == ARA_DIR_RTL ? "right to left" : "left to right");
        AraSetDirection(dir);
        ListOptions o;
        o.texts = {std::string(50, 'M'), "ab"};
        // A constant size policy keeps the list from growing to fit the long item, which would
        // leave nothing to scroll.
        o.size_policy = XmCONSTANT;
        o.width = 100;
        o.visible = 2;
        ListView v(o);
        XtVaSetValues(v.w(), XmNwidth, 100, nullptr);
        Settle(v.w());
        Widget hbar = v.part().hScrollBar;
        ASSERT_NE(hbar, nullptr);
        int max = 0, value = -1, slider = 0, inc = 0, page = 0;
        unsigned char pdir = 0;
        XtVaGetValues(hbar, XmNmaximum, &max, XmNvalue, &value, XmNsliderSize, &slider, XmNincrement, &inc,
                      XmNpageIncrement, &page, XmNprocessingDirection, &pdir, nullptr);
        // The maximum is the 300-pixel item plus 5 pixels on either side. With a slider of 100 the
        // largest value is 310 - 100 = 210, the far end checked below.
        EXPECT_EQ(max, 310);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(slider, 100);
        EXPECT_EQ(inc, 10);
        EXPECT_EQ(page, 80);
        // With the maximum on the left, value 0 puts the slider at the right, where right-to-left
        // items begin.
        EXPECT_EQ(pdir, dir == ARA_DIR_RTL ? XmMAX_ON_LEFT : XmMAX_ON_RIGHT);

        const int r = zvlist::InnerRight(v.w());
        const int base = v.part().baseX;
        // Scrolling moves items left in a left-to-right list and right in a right-to-left one. At
        // origin 60 the long item starts at 5 - 60 = -55, or at 95 - 300 + 60 = -145.
        auto x_at = [&](int origin, int width) { return dir == ARA_DIR_RTL ? r - width + origin : base - origin; };
        EXPECT_EQ(RowPixels(v, 1), ExpectedRow(v, 1, "ab", x_at(0, 12), false));
        XmListSetHorizPos(v.w(), 60);
        Settle(v.w());
        EXPECT_EQ(RowPixels(v, 0), ExpectedRow(v, 0, std::string(50, 'M'), x_at(60, 300), false));
        // The short item has now left the view on either side: it starts at -55 and ends at -43,
        // or starts at 95 - 12 + 60 = 143. The expected band is plain background.
        EXPECT_EQ(RowPixels(v, 1), ExpectedRow(v, 1, "ab", x_at(60, 12), false));
        // The ends, by key and by value.
        v.Focus();
        v.Key(XK_End);
        XtVaGetValues(hbar, XmNvalue, &value, nullptr);
        EXPECT_EQ(value, 210);
        // Positions out of range are clamped rather than refused: -5 becomes 0 and 5000 becomes
        // 210.
        XmListSetHorizPos(v.w(), -5);
        XtVaGetValues(hbar, XmNvalue, &value, nullptr);
        EXPECT_EQ(value, 0);
        XmListSetHorizPos(v.w(), 5000);
        XtVaGetValues(hbar, XmNvalue, &value, nullptr);
        EXPECT_EQ(value, 210);
        // The Left key lowers the value by one increment in both directions; it is not mirrored.
        v.Key(XK_Left);
        XtVaGetValues(hbar, XmNvalue, &value, nullptr);
        EXPECT_EQ(value, 200);
        // Widening keeps the far end in view.
        XtResizeWidget(v.w(), 250, v.w()->core.height, 0);
        Settle(v.w());
        // The origin was 200, but 240 inner pixels leave only 60 of the item's 300 to scroll, so
        // it drops to 60.
        EXPECT_EQ(v.part().xOrigin, 300 - (250 - 10));
        XtResizeWidget(v.w(), 400, v.w()->core.height, 0);
        Settle(v.w());
        // The 390 inner pixels now hold the whole item, so there is nothing left to scroll.
        EXPECT_EQ(v.part().xOrigin, 0);
    }
}

}  // namespace

namespace {

// The tag picks the font list entry that draws the text. The caller frees the string.
XmString Tagged(const char *text, const char *tag) {
    return XmStringCreate(const_cast<char *>(text), const_cast<char *>(tag));
}

XmFontList TwoFonts() {
    XmFontList a = FontList("ara0915f8X");
    XmFontListEntry e = XmFontListEntryLoad(XDisplay(), const_cast<char *>("fixed"), XmFONT_IS_FONT,
                                            const_cast<char *>("other"));
    // Appending frees the old list, so `a` must not be used or freed after this. The entry stays
    // ours and is freed here; the caller frees the combined list.
    XmFontList both = XmFontListAppendEntry(a, e);
    XmFontListEntryFree(&e);
    return both;
}

// Underlining is a property of a rendition and not of a plain font entry, so the table is built
// from one. It carries the default tag, so that untagged text finds it. The caller frees the
// table.
XmFontList Underlined() {
    Arg args[3];
    XtSetArg(args[0], XmNfontName, "ara0915f8X");
    XtSetArg(args[1], XmNfontType, XmFONT_IS_FONT);
    XtSetArg(args[2], XmNunderlineType, XmSINGLE_LINE);
    XmRendition r = XmRenditionCreate(TopLevel(), const_cast<char *>(XmFONTLIST_DEFAULT_TAG), args, 3);
    XmRenderTable table = XmRenderTableAddRenditions(nullptr, &r, 1, XmMERGE_REPLACE);
    XmRenditionFree(r);
    return table;
}

}  // namespace

// Whatever the item and the font list, the list measures and draws an item
// as the toolkit's compound-string routines do through the layer (the list
// takes a shorter way for plain items): the same width and height, the
// same pixels; and again after the font list changes.
TEST(ListDraw, ItemsMeasuredAndDrawnAsTheCompoundStringRoutinesDo) {
    ZV_REQUIRE_X();
    const std::string mixed = kLong + " 12 (file).txt " + kBism;
    struct Case {
        const char *name;
        std::function<XmFontList()> fonts;
        std::function<XmString()> item;
    } cases[] = {
        {"cell font, Arabic and Latin", [] { return FontList("ara0915f8X"); }, [&] { return Str(mixed); }},
        {"cell font, localized text", [] { return FontList("ara0915f8X"); },
         [&] { return XmStringCreateLocalized(const_cast<char *>(mixed.c_str())); }},
        {"misc fixed font", [] { return FontList("fixed"); }, [&] { return Str(mixed); }},
        {"proportional font", [] { return FontList("-sun-open look glyph-----12-120-75-75-p-113-sunolglyph-1"); },
         [&] { return Str("\x01\x05\x0a" + kBism + "\x30\x31"); }},
        {"a tag no font has", [] { return FontList("ara0915f8X"); }, [&] { return Tagged(mixed.c_str(), "nosuch"); }},
        {"two lines", [] { return FontList("ara0915f8X"); }, [&] { return Str(kBism + "\n" + kLong); }},
        {"two fonts", TwoFonts,
         [&] {
             XmString a = Tagged(kBism.c_str(), XmFONTLIST_DEFAULT_TAG), b = Tagged("abc", "other");
             XmString both = XmStringConcat(a, b);
             XmStringFree(a);
             XmStringFree(b);
             return both;
         }},
        {"second font alone", TwoFonts, [&] { return Tagged(mixed.c_str(), "other"); }},
        {"right-to-left component", [] { return FontList("ara0915f8X"); },
         [&] {
             // The direction component comes first so that it governs the text after it.
             // Concatenation makes a new string, so both parts are freed here.
             XmString d = XmStringDirectionCreate(XmSTRING_DIRECTION_R_TO_L), t = Str(mixed);
             XmString both = XmStringConcat(d, t);
             XmStringFree(d);
             XmStringFree(t);
             return both;
         }},
        {"empty item", [] { return FontList("ara0915f8X"); }, [] { return Str(""); }},
        {"underlined rendition", Underlined, [&] { return Str(mixed); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XmFontList fonts = c.fonts();
        XmString item = c.item();
        ListOptions o = Items({}, "ara0915f8X", 400);
        // The item goes in as a ready compound string, because plain texts could not carry its
        // tags, fonts or direction. The visible count is given here too, since Items({}) sets it
        // to 0.
        o.extra = {A(XmNfontList, reinterpret_cast<XtArgVal>(fonts)), A(XmNitems, reinterpret_cast<XtArgVal>(&item)),
                   A(XmNitemCount, 1), A(XmNvisibleItemCount, 1)};
        ListView v(o);
        Settle(v.w());
        // Compares the list's stored size with the toolkit's own measurement, then its pixels with
        // the toolkit's drawing in the same place. It leaves the toolkit's drawing on the window.
        auto check = [&](XmFontList expected_fonts) {
            const XmListPart &l = v.part();
            Dimension width = 0, height = 0;
            XmStringExtent(expected_fonts, item, &width, &height);
            EXPECT_EQ(l.elements[0]->width, width);
            EXPECT_EQ(l.elements[0]->height, height);
            if (height == 0) return;  // no row to read
            Settle(v.w());
            const auto drawn = RowPixels(v, 0);
            Display *dpy = XtDisplay(v.w());
            const int top = zvlist::RowTop(v.w(), 0);
            // The list's pixels are already saved, so the row can be wiped. False suppresses the
            // expose event; with one, the list would repaint the row and could end up compared
            // with itself.
            XClearArea(dpy, XtWindow(v.w()), l.baseX, top, zvlist::InnerRight(v.w()) - l.baseX, l.maxItemHeight,
                       False);
            // Drawn with the list's own font list and GC, so only the drawing routine differs. A
            // single item fills its row, so no centring offset is needed.
            XmStringDraw(dpy, XtWindow(v.w()), l.fontList, item, l.normalGC, l.baseX, top,
                         zvlist::InnerRight(v.w()), XmALIGNMENT_BEGINNING, XmSTRING_DIRECTION_L_TO_R, nullptr);
            Settle(v.w());
            EXPECT_EQ(drawn, RowPixels(v, 0));
        };
        check(fonts);
        // A new font list alone, then new items with a new font list.
        XmFontList cell = FontList("ara0915f8X");
        XtVaSetValues(v.w(), XmNfontList, cell, nullptr);
        // The last check left the toolkit's drawing on the window. Clearing with an expose event
        // makes the list paint the row itself before it is read again.
        XClearArea(XtDisplay(v.w()), XtWindow(v.w()), 0, 0, 0, 0, True);
        check(cell);
        // Items and font list change in one call, so the new item has to be measured with the new
        // fonts and not with those being replaced.
        XtVaSetValues(v.w(), XmNfontList, fonts, XmNitems, &item, XmNitemCount, 1, nullptr);
        XClearArea(XtDisplay(v.w()), XtWindow(v.w()), 0, 0, 0, 0, True);
        check(fonts);
        // The list is still alive here, so these frees rely on it holding its own copies of the
        // item and the font lists.
        XmFontListFree(cell);
        XmStringFree(item);
        XmFontListFree(fonts);
    }
}
