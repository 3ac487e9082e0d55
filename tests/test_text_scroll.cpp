// XmText scrolling, scroll bars, resizing, exposure and automatic size,
// under the private Xvfb with the installed "fixed" font (6 x 13 cells,
// margins 9 on every side of the text).
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ara.h"
#include "layout_p.h"
#include "output_p.h"
#include "source_p.h"

namespace {

constexpr int kCell = 6;     // "fixed": every cell 6 px wide
constexpr int kLine = 13;    // and 13 px high
constexpr int kMargin = 9;   // marginWidth/Height 5 + shadow 2 + highlight 2

using zvtest::FontList;

using zvtest::A;

XmTextWidget T(Widget w) { return reinterpret_cast<XmTextWidget>(w); }
OutputData Out(Widget w) { return T(w)->text.output->data; }

// Lines whose every column differs from its neighbours: "000 abcd...".
std::string Lines(int count, int width) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += '\n';
        char head[16];
        std::snprintf(head, sizeof head, "%03d ", i);
        std::string line = head;
        for (int c = 4; c < width; ++c) line += static_cast<char>('a' + (c * 7 + i) % 26);
        s += line;
    }
    return s;
}

struct Bar {
    int value, maximum, slider, page;
};

Bar Read(Widget bar) {
    Bar b{};
    XtVaGetValues(bar, XmNvalue, &b.value, XmNmaximum, &b.maximum, XmNsliderSize, &b.slider,
                  XmNpageIncrement, &b.page, nullptr);
    return b;
}

// A text widget in its own realized shell: scrolled (XmCreateScrolledText)
// or a plain child of the shell.
struct Shown {
    Widget shell = nullptr;
    Widget w = nullptr;
    Shown(const std::string &value, std::vector<Arg> args, bool scrolled = true,
           const char *font = "fixed") {
        zvtest::TopLevel();
        shell = XtVaAppCreateShell("scroll", "ZvTest", applicationShellWidgetClass,
                                   zvtest::XDisplay(), XmNallowShellResize, True, nullptr);
        args.push_back(A(XmNfontList, (XtArgVal)FontList(font)));
        args.push_back(A(XmNvalue, (XtArgVal)value.c_str()));
        if (scrolled)
            w = XmCreateScrolledText(shell, const_cast<char *>("text"), args.data(), args.size());
        else
            w = XmCreateText(shell, const_cast<char *>("text"), args.data(), args.size());
        XtManageChild(w);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
    }
    ~Shown() {
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    XmTextWidget tw() const { return T(w); }
    OutputData out() const { return Out(w); }
    Widget hbar() const { return out()->hbar; }
    Widget vbar() const { return out()->vbar; }
    int TextWidth() const { return w->core.width - 2 * kMargin; }
    // Pixels of the text area (inside the margins), row by row.
    std::vector<uint32_t> Area() const {
        return zvtest::Pixels(zvtest::XDisplay(), XtWindow(w), kMargin, kMargin, TextWidth(),
                              w->core.height - 2 * kMargin);
    }
    // Repaints everything through a real exposure of the whole window.
    void ExposeAll() const {
        XClearArea(zvtest::XDisplay(), XtWindow(w), 0, 0, 0, 0, True);
        zvtest::ProcessPending();
    }
};

// Columns [from, from + width) of every row of an area `area_width` wide.
std::vector<uint32_t> Columns(const std::vector<uint32_t> &area, int area_width, int from,
                              int width) {
    std::vector<uint32_t> out;
    for (size_t row = 0; row + area_width <= area.size(); row += area_width)
        out.insert(out.end(), area.begin() + row + from, area.begin() + row + from + width);
    return out;
}

// Rows [from, from + count) of an area `area_width` wide.
std::vector<uint32_t> Rows(const std::vector<uint32_t> &area, int area_width, int from,
                           int count) {
    return std::vector<uint32_t>(area.begin() + from * area_width,
                                 area.begin() + (from + count) * area_width);
}

bool Inked(const std::vector<uint32_t> &pixels) {
    for (uint32_t p : pixels)
        if (p != pixels.front()) return true;
    return false;
}

class Direction {
public:
    explicit Direction(int dir) { AraSetDirection(dir); }
    ~Direction() { AraSetDirection(ARA_DIR_LTR); }
};

// ---- Scroll bars. ----

TEST(ScrollBars, MadeForAVariableScrolledWindowAndPlacedAsAsked) {
    ZV_REQUIRE_X();
    struct Case {
        Boolean left, top;
        unsigned char placement;
    };
    const Case cases[] = {{False, False, XmBOTTOM_RIGHT},
                          {True, False, XmBOTTOM_LEFT},
                          {False, True, XmTOP_RIGHT},
                          {True, True, XmTOP_LEFT}};
    for (const Case &c : cases) {
        Shown win("abc", {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 10),
                           A(XmNresizeWidth, True), A(XmNresizeHeight, True),
                           A(XmNscrollLeftSide, c.left), A(XmNscrollTopSide, c.top)});
        Widget sw = XtParent(win.w);
        ASSERT_NE(win.hbar(), nullptr);
        ASSERT_NE(win.vbar(), nullptr);
        EXPECT_STREQ(XtName(win.hbar()), "HorScrollBar");
        EXPECT_STREQ(XtName(win.vbar()), "VertScrollBar");
        EXPECT_TRUE(XtIsManaged(win.hbar()));
        EXPECT_TRUE(XtIsManaged(win.vbar()));
        // The bars take over the sizing.
        EXPECT_FALSE(win.out()->resize_width);
        EXPECT_FALSE(win.out()->resize_height);
        Widget h = nullptr, v = nullptr, work = nullptr;
        unsigned char placement = 99;
        XtVaGetValues(sw, XmNhorizontalScrollBar, &h, XmNverticalScrollBar, &v, XmNworkWindow,
                      &work, XmNscrollBarPlacement, &placement, nullptr);
        EXPECT_EQ(h, win.hbar());
        EXPECT_EQ(v, win.vbar());
        EXPECT_EQ(work, win.w);
        EXPECT_EQ(placement, c.placement) << "left " << int(c.left) << " top " << int(c.top);
        Boolean traversal = True;
        XtVaGetValues(win.vbar(), XmNtraversalOn, &traversal, nullptr);
        EXPECT_FALSE(traversal);
        EXPECT_EQ(Read(win.vbar()).page, 9);  // 10 lines, one kept
    }
}

TEST(ScrollBars, ConstantScrolledWindowResizesInsteadOfScrolling) {
    ZV_REQUIRE_X();
    zvtest::TopLevel();
    Widget shell = XtVaAppCreateShell("constant", "ZvTest", applicationShellWidgetClass,
                                      zvtest::XDisplay(), nullptr);
    Widget sw = XtVaCreateManagedWidget("sw", xmScrolledWindowWidgetClass, shell,
                                        XmNscrollingPolicy, XmAUTOMATIC,
                                        XmNvisualPolicy, XmCONSTANT, nullptr);
    Arg args[] = {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNfontList, (XtArgVal)FontList("fixed"))};
    Widget w = XmCreateText(sw, const_cast<char *>("text"), args, XtNumber(args));
    EXPECT_EQ(Out(w)->hbar, nullptr);
    EXPECT_EQ(Out(w)->vbar, nullptr);
    EXPECT_FALSE(Out(w)->scroll_horizontal);
    EXPECT_FALSE(Out(w)->scroll_vertical);
    EXPECT_TRUE(Out(w)->resize_width);
    EXPECT_TRUE(Out(w)->resize_height);
    XtDestroyWidget(shell);
}

// ---- Vertical scrolling. ----

TEST(VerticalScroll, BarFollowsTheTopAndASliderDragScrollsExactly) {
    ZV_REQUIRE_X();
    Shown win(Lines(100, 120), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 10),
                                 A(XmNcolumns, 30)});
    Bar b = Read(win.vbar());
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(b.maximum, 100);
    EXPECT_EQ(b.slider, 10);

    XmTextScroll(win.w, 5);
    zvtest::ProcessPending();
    b = Read(win.vbar());
    EXPECT_EQ(b.value, 5);
    EXPECT_EQ(b.maximum, 100);
    EXPECT_EQ(b.slider, 10);
    EXPECT_EQ(XmTextGetTopCharacter(win.w), 5 * 121);

    // Scrolled sideways first: the drag must leave that alone.
    XmScrollBarSetValues(win.hbar(), 40, Read(win.hbar()).slider, kCell, 60, True);
    zvtest::ProcessPending();
    ASSERT_EQ(win.out()->h_offset, 40);
    std::vector<uint32_t> before = win.Area();

    // The user drags the slider 3 lines down.
    XmScrollBarSetValues(win.vbar(), 8, 10, 1, 9, True);
    zvtest::ProcessPending();
    EXPECT_EQ(XmTextGetTopCharacter(win.w), 8 * 121);
    EXPECT_EQ(win.out()->h_offset, 40);
    EXPECT_EQ(Read(win.vbar()).value, 8);

    // The lines that stayed were moved up by 3 rows, and what the copy
    // and the redraw left equals a full repaint.
    const int width = win.TextWidth();
    std::vector<uint32_t> after = win.Area();
    EXPECT_EQ(Rows(after, width, 0, 7 * kLine), Rows(before, width, 3 * kLine, 7 * kLine));
    win.ExposeAll();
    EXPECT_EQ(win.Area(), after);

    // The bar's own value-changed callback, raised while the widget sets
    // it, is not taken as a drag.
    XmTextScroll(win.w, -2);
    zvtest::ProcessPending();
    EXPECT_EQ(XmTextGetTopCharacter(win.w), 6 * 121);
    EXPECT_EQ(Read(win.vbar()).value, 6);
}

TEST(VerticalScroll, MovedLinesAreCopiedAndTheCopyCountersSaturate) {
    ZV_REQUIRE_X();
    Shown win(Lines(20, 20), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 10)});
    XmTextWidget tw = win.tw();
    // Many copies before any answer arrives: the 8-bit counter holds.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(tw->text.output->MoveLines(tw, 1, 2, 0));
    EXPECT_EQ(win.out()->expose_vscroll, 255);
    zvtest::ProcessPending();
    EXPECT_EQ(win.out()->expose_vscroll, 0);
    // An unrealized widget copies nothing and says so.
    Arg args[] = {A(XmNfontList, (XtArgVal)FontList("fixed"))};
    Widget loose = XmCreateText(zvtest::TopLevel(), const_cast<char *>("loose"), args, 1);
    EXPECT_FALSE(T(loose)->text.output->MoveLines(T(loose), 0, 0, 1));
    XtDestroyWidget(loose);
}

// ---- Horizontal scrolling. ----

// The text moves left in a left-to-right base and right (mirrored) in a
// right-to-left one; what the copy keeps plus the strip redrawn equals a
// full repaint.
TEST(HorizontalScroll, BarScrollsBothDirectionsWithCopiedPixels) {
    ZV_REQUIRE_X();
    for (int dir : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        Direction direction(dir);
        Shown win(Lines(8, 100), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 8),
                                   A(XmNcolumns, 40)});
        const int width = win.TextWidth();
        ASSERT_EQ(width, 40 * kCell);
        Bar b = Read(win.hbar());
        EXPECT_EQ(b.maximum, 100 * kCell) << "widest line, margins excluded";
        EXPECT_EQ(b.slider, width);
        EXPECT_EQ(b.value, 0);
        EXPECT_EQ(b.page, static_cast<int>(win.w->core.width));

        std::vector<uint32_t> before = win.Area();
        ASSERT_TRUE(Inked(before));
        const int d = 5 * kCell;
        XmScrollBarSetValues(win.hbar(), d, b.slider, kCell, b.page, True);
        zvtest::ProcessPending();
        EXPECT_EQ(win.out()->h_offset, d);
        std::vector<uint32_t> after = win.Area();
        if (dir == ARA_DIR_LTR)
            EXPECT_EQ(Columns(after, width, 0, width - d), Columns(before, width, d, width - d));
        else
            EXPECT_EQ(Columns(after, width, d, width - d), Columns(before, width, 0, width - d));
        win.ExposeAll();
        EXPECT_EQ(win.Area(), after) << "direction " << dir;

        // And back: the bar's value is the offset in both directions.
        XmScrollBarSetValues(win.hbar(), 0, b.slider, kCell, b.page, True);
        zvtest::ProcessPending();
        EXPECT_EQ(win.out()->h_offset, 0);
        EXPECT_EQ(win.Area(), before) << "direction " << dir;
    }
}

TEST(HorizontalScroll, OffsetLimitsAndWordWrapReset) {
    ZV_REQUIRE_X();
    Shown win(Lines(3, 100), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 3),
                               A(XmNcolumns, 40)});
    XmTextWidget tw = win.tw();
    const int most = 100 * kCell - win.TextWidth();
    struct Case {
        int asked, got;
    };
    for (Case c : {Case{-5, 0}, Case{17, 17}, Case{most + 50, most}, Case{most, most}}) {
        zvtext::ChangeHOffset(tw, c.asked, True);
        zvtest::ProcessPending();
        EXPECT_EQ(win.out()->h_offset, c.got) << "asked " << c.asked;
        EXPECT_EQ(Read(win.hbar()).value, c.got) << "asked " << c.asked;
    }
    // Paging by the widget's width stops at the widest visible line.
    zvtext::ChangeHOffset(tw, 0, True);
    _XmTextChangeHOffset(tw, win.w->core.width);
    EXPECT_EQ(win.out()->h_offset, win.w->core.width);
    _XmTextChangeHOffset(tw, 10 * win.w->core.width);
    EXPECT_EQ(win.out()->h_offset, 100 * kCell - (win.w->core.width - 2 * kMargin));
    _XmTextChangeHOffset(tw, -100000);
    EXPECT_EQ(win.out()->h_offset, 0);

    // Turning wrapping on resets the offset; the bar's lines stay
    // unwrapped, so the bar then shows them again from the left.
    zvtext::ChangeHOffset(tw, 30, True);
    XtVaSetValues(win.w, XmNwordWrap, True, nullptr);
    zvtest::ProcessPending();
    EXPECT_EQ(win.out()->h_offset, 0);
    EXPECT_EQ(Read(win.hbar()).value, 0);
    EXPECT_EQ(Read(win.hbar()).maximum, 100 * kCell);
}

// A line far wider than 16 bits of pixels: the bar's range covers it and
// its end can be shown.
TEST(HorizontalScroll, TwelveThousandCellLineReachesItsEnd) {
    ZV_REQUIRE_X();
    std::string line = Lines(1, 12000);
    Shown win(line + "\nshort", {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 4),
                                  A(XmNcolumns, 40)});
    const int full = 12000 * kCell;
    EXPECT_EQ(win.out()->scroll_width, full);
    EXPECT_EQ(Read(win.hbar()).maximum, full);

    // By the bar: its last value shows the end of the line.
    Bar b = Read(win.hbar());
    XmScrollBarSetValues(win.hbar(), full - b.slider, b.slider, kCell, b.page, True);
    zvtest::ProcessPending();
    EXPECT_EQ(win.out()->h_offset, full - win.TextWidth());
    Position x = 0, y = 0;
    ASSERT_TRUE(XmTextPosToXY(win.w, 11999, &x, &y));
    EXPECT_EQ(x, win.w->core.width - kMargin - kCell);

    // By a program showing a position: from the start to the end in one
    // call.
    zvtext::ChangeHOffset(win.tw(), 0, True);
    XmTextShowPosition(win.w, 12000);
    zvtest::ProcessPending();
    EXPECT_EQ(win.out()->h_offset, full - win.TextWidth());
    ASSERT_TRUE(XmTextPosToXY(win.w, 12000, &x, &y));
    EXPECT_EQ(x, win.w->core.width - kMargin);
}

TEST(HorizontalScroll, ShownPositionLandsOnTheMarginItCrossed) {
    ZV_REQUIRE_X();
    for (int dir : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        Direction direction(dir);
        Shown win(Lines(2, 200), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 2),
                                   A(XmNcolumns, 40)});
        const int right = win.w->core.width - kMargin;
        // Left to right: position 150 lies right of the window.  Right to
        // left: the Latin line keeps its order but is right-aligned, so
        // position 10 lies left of the window.
        XmTextPosition far = dir == ARA_DIR_LTR ? 150 : 10;
        XmTextShowPosition(win.w, far);
        zvtest::ProcessPending();
        Position x = 0, y = 0;
        ASSERT_TRUE(XmTextPosToXY(win.w, far, &x, &y));
        // It lands by the margin, with room for the cell the next typed
        // character takes: right of the cursor in a left-aligned line,
        // left of it in a right-aligned one.
        if (dir == ARA_DIR_LTR)
            EXPECT_EQ(x, right - kCell) << "crossed the right margin";
        else
            EXPECT_EQ(x, kMargin + kCell) << "crossed the left margin";
        EXPECT_GT(win.out()->h_offset, 0);
        // Already visible: nothing moves.
        int offset = win.out()->h_offset;
        XmTextPosition near = dir == ARA_DIR_LTR ? far - 3 : far + 3;
        XmTextShowPosition(win.w, near);
        EXPECT_EQ(win.out()->h_offset, offset);
    }
}

// ---- Resize. ----

TEST(Resize, NewSizeRecountsLinesBarsAndRowsColumns) {
    ZV_REQUIRE_X();
    Shown win(Lines(50, 60), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 10),
                              A(XmNcolumns, 30)});
    XmTextScroll(win.w, 7);
    zvtest::ProcessPending();
    // The scrolled window lays the text out in its new size.
    XtVaSetValues(win.shell, XmNwidth, win.shell->core.width + 20 * kCell, XmNheight,
                  win.shell->core.height + 10 * kLine + 5, nullptr);
    zvtest::ProcessPending();
    const int lines = (win.w->core.height - 2 * kMargin) / kLine;
    const int columns = (win.w->core.width - 2 * kMargin) / kCell;
    ASSERT_GE(lines, 19);
    ASSERT_GE(columns, 49);
    EXPECT_EQ(win.out()->number_lines, lines);
    EXPECT_EQ(static_cast<int>(win.tw()->text.number_lines), lines);
    EXPECT_EQ(win.tw()->text.top_line, 7);
    EXPECT_EQ(Read(win.vbar()).page, lines - 1);
    EXPECT_EQ(Read(win.vbar()).slider, lines);
    EXPECT_EQ(Read(win.vbar()).value, 7);
    EXPECT_EQ(Read(win.hbar()).page, static_cast<int>(win.w->core.width));
    EXPECT_EQ(Read(win.hbar()).slider, win.TextWidth());
    short rows = 0, cols = 0;
    XtVaGetValues(win.w, XmNrows, &rows, XmNcolumns, &cols, nullptr);
    EXPECT_EQ(rows, lines);
    EXPECT_EQ(cols, columns);
    // The lines now shown are drawn down to the last row, as a full
    // repaint draws them.
    std::vector<uint32_t> shown = win.Area();
    EXPECT_TRUE(Inked(Rows(shown, win.TextWidth(), (lines - 1) * kLine, kLine)));
    win.ExposeAll();
    EXPECT_EQ(win.Area(), shown);
}

TEST(Resize, SingleLineNarrowerThanItsTextKeepsTheEndAtTheRightEdge) {
    ZV_REQUIRE_X();
    Shown win(std::string(60, 'x') + "end", {A(XmNcolumns, 80)}, false);
    EXPECT_EQ(win.out()->h_offset, 0);
    XtConfigureWidget(win.w, 0, 0, 2 * kMargin + 40 * kCell, win.w->core.height, 0);
    zvtest::ProcessPending();
    EXPECT_EQ(win.out()->h_offset, 63 * kCell - 40 * kCell);
    Position x = 0, y = 0;
    ASSERT_TRUE(XmTextPosToXY(win.w, 63, &x, &y));
    EXPECT_EQ(x, win.w->core.width - kMargin);
    // Wide again: the offset goes back to 0.
    XtConfigureWidget(win.w, 0, 0, 2 * kMargin + 80 * kCell, win.w->core.height, 0);
    EXPECT_EQ(win.out()->h_offset, 0);
}

// ---- Exposure. ----

TEST(Exposure, WholeAndPartialExposuresRepaintWhatWasShown) {
    ZV_REQUIRE_X();
    Shown win(Lines(10, 50), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 10),
                               A(XmNcolumns, 40)});
    std::vector<uint32_t> shown = win.Area();
    ASSERT_TRUE(Inked(shown));
    Display *dpy = zvtest::XDisplay();
    // Whole window.
    XClearArea(dpy, XtWindow(win.w), 0, 0, 0, 0, False);
    EXPECT_FALSE(Inked(win.Area()));
    win.ExposeAll();
    EXPECT_EQ(win.Area(), shown);
    // A window mapped over part of the text, then taken away.
    XSetWindowAttributes attrs;
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(dpy, XtWindow(win.w), DefaultRootWindow(dpy), 40, 30, &wx, &wy,
                          &child);
    Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), wx, wy, 70, 40, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    zvtest::ProcessPending();
    XUnmapWindow(dpy, cover);
    XSync(dpy, False);
    zvtest::ProcessPending();
    EXPECT_EQ(win.Area(), shown);
    XDestroyWindow(dpy, cover);
    // An exposure empties the mapping cache: a stale entry is not used.
    Position x = 0, y = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(XmTextPosToXY(win.w, 3, &x, &y));
    zvtext::PosToXYCache = {win.tw(), 3, x + 100, y, AraGetKbdLang(), AraGetDirection()};
    win.ExposeAll();
    ASSERT_TRUE(XmTextPosToXY(win.w, 3, &x2, &y2));
    EXPECT_EQ(x2, x);
}

// An exposure of the whole window repaints however far into the text the
// view is: a document above 10 MB scrolled to its end shows a direction
// switch at the next expose.
TEST(Exposure, WholeRepaintReachesTheEndOfALongDocument) {
    ZV_REQUIRE_X();
    std::string text = Lines(12 * 1024 * 1024 / 64, 63);
    Shown win(text, {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 5), A(XmNcolumns, 80)});
    ASSERT_GT(XmTextGetLastPosition(win.w), 10000000);
    XmTextSetTopCharacter(win.w, XmTextGetLastPosition(win.w));
    zvtest::ProcessPending();
    ASSERT_GT(XmTextGetTopCharacter(win.w), 10000000);
    std::vector<uint32_t> ltr = win.Area();
    ASSERT_TRUE(Inked(ltr));
    {
        Direction direction(ARA_DIR_RTL);
        win.ExposeAll();
        std::vector<uint32_t> rtl = win.Area();
        EXPECT_NE(rtl, ltr) << "right-aligned after the switch";
        // Right-aligned: ink reaches the right edge of the text area.
        const int width = win.TextWidth();
        EXPECT_TRUE(Inked(Columns(rtl, width, width - kCell, kCell)));
    }
    win.ExposeAll();
    EXPECT_EQ(win.Area(), ltr);
}

// ---- Automatic size. ----

TEST(AutoSize, WidthAndHeightFollowTheText) {
    ZV_REQUIRE_X();
    Shown win("abc", {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 1), A(XmNcolumns, 5),
                       A(XmNresizeWidth, True), A(XmNresizeHeight, True)},
               false);
    const int min_width = 2 * kMargin + 5 * kCell;
    EXPECT_EQ(win.w->core.width, min_width);
    XmTextSetString(win.w, const_cast<char *>("0123456789\nab\n0123456789012\nx"));
    zvtest::ProcessPending();
    EXPECT_EQ(win.w->core.width, 2 * kMargin + 13 * kCell);
    EXPECT_EQ(win.w->core.height, 2 * kMargin + 4 * kLine);
    EXPECT_EQ(XmTextGetTopCharacter(win.w), 0);
    // Never narrower than at creation.
    XmTextSetString(win.w, const_cast<char *>("a"));
    zvtest::ProcessPending();
    EXPECT_EQ(win.w->core.width, min_width);
    EXPECT_EQ(win.w->core.height, 2 * kMargin + kLine);
}

TEST(AutoSize, HeightRequestStaysWithinSixteenBits) {
    ZV_REQUIRE_X();
    Shown win("x", {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 1),
                     A(XmNresizeHeight, True)},
               false);
    std::string many = Lines(3000, 4);  // 3000 x 13 px: past 32767
    XmTextSetString(win.w, const_cast<char *>(many.c_str()));
    zvtest::ProcessPending();
    EXPECT_EQ(win.w->core.height, 32767);
    EXPECT_EQ(zvtext::TextFindNewHeight(win.tw()), 32767);
}

// ---- Resource changes and the toolkit's questions. ----

TEST(Geometry, RowsColumnsBaselinesAndDisplayRect) {
    ZV_REQUIRE_X();
    Shown win(Lines(10, 10), {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 3),
                               A(XmNcolumns, 10)},
               false);
    XtVaSetValues(win.w, XmNrows, 5, nullptr);
    zvtest::ProcessPending();
    EXPECT_EQ(win.w->core.height, 2 * kMargin + 5 * kLine);
    EXPECT_EQ(win.out()->number_lines, 5);
    // Invalid values keep the old ones.
    XtVaSetValues(win.w, XmNrows, 0, XmNcolumns, -3, nullptr);
    short rows = 0, columns = 0;
    XtVaGetValues(win.w, XmNrows, &rows, XmNcolumns, &columns, nullptr);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(win.w->core.height, 2 * kMargin + 5 * kLine);

    Dimension *baselines = nullptr;
    int count = 0;
    ASSERT_TRUE(_XmTextGetBaselines(win.w, &baselines, &count));
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i) EXPECT_EQ(baselines[i], kMargin + 11 + i * kLine);
    XtFree(reinterpret_cast<char *>(baselines));
    XRectangle r;
    ASSERT_TRUE(_XmTextGetDisplayRect(win.w, &r));
    EXPECT_EQ(r.x, kMargin);
    EXPECT_EQ(r.y, kMargin);
    EXPECT_EQ(r.width, 10 * kCell);
    EXPECT_EQ(r.height, 5 * kLine);

    // A new margin height through the toolkit's margins hook.
    XmBaselineMargins m{};
    m.get_or_set = XmBASELINE_SET;
    m.margin_top = 10;
    m.margin_bottom = 1;
    _XmTextMarginsProc(win.w, &m);
    EXPECT_EQ(win.out()->top_margin, 14);
    EXPECT_EQ(win.out()->bottom_margin, 5);
    XmBaselineMargins got{};
    got.get_or_set = XmBASELINE_GET;
    _XmTextMarginsProc(win.w, &got);
    EXPECT_EQ(got.margin_top, 10);
    EXPECT_EQ(got.margin_bottom, 1);
    EXPECT_EQ(got.text_height, kLine);
}

// A new font, margin or shadow moves every line.  Where the cursor lies is
// asked anew (a caller, and the cursor's own painting, would get the old
// place, above the first line), and the window shows what a text made
// with them shows: lines clipped at the new margins.
TEST(Geometry, NewFontOrMarginsMoveTheCursorAndTheClip) {
    ZV_REQUIRE_X();
    struct Case {
        const char *what;
        const char *resource;
        XtArgVal value;
        const char *font;  // the text's font after the change
        bool picture;      // a text made with it is laid out alike
    };
    const Case cases[] = {
        {"a taller font", XmNfontList, (XtArgVal)FontList("12x24"), "12x24", true},
        {"a wider margin", XmNmarginHeight, 20, "fixed", true},
        {"a thicker shadow", XmNshadowThickness, 6, "fixed", false},
    };
    const std::string text = " MMM\nMMMM";
    const std::vector<Arg> args = {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 3), A(XmNcolumns, 10)};
    auto picture = [](const Shown &win) {
        zvtest::ProcessPending();
        XSync(zvtest::XDisplay(), False);
        zvtest::ProcessPending();
        return zvtest::Pixels(zvtest::XDisplay(), XtWindow(win.w), 0, 0, win.w->core.width, win.w->core.height);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> changed;
        Dimension width = 0, height = 0;
        {
            Shown win(text, args);
            // The window keeps its size, as a main window does.
            XtVaSetValues(win.shell, XmNallowShellResize, False, nullptr);
            // The cursor's place is known, as after any caller asked for it.
            Position x = 0, y = 0;
            ASSERT_TRUE(XmTextPosToXY(win.w, 0, &x, &y));
            XtVaSetValues(win.w, c.resource, c.value, nullptr);
            ASSERT_TRUE(XmTextPosToXY(win.w, 0, &x, &y));
            EXPECT_EQ(x, win.out()->left_margin);
            EXPECT_EQ(y, win.out()->top_margin + win.out()->font_ascent);
            changed = picture(win);
            width = win.shell->core.width;
            height = win.shell->core.height;
        }
        if (!c.picture) continue;
        std::vector<Arg> made = args;
        if (c.resource != XmNfontList) made.push_back(A(c.resource, c.value));
        Shown fresh(text, made, true, c.font);
        XtVaSetValues(fresh.shell, XmNwidth, width, XmNheight, height, nullptr);
        EXPECT_TRUE(picture(fresh) == changed);
    }
}

}  // namespace
