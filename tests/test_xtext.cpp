// The layer's X text drawing and measuring entry points: what the toolkit
// and any other caller draws comes out reordered and shaped, exactly as
// the X library would draw the converted bytes.
#include "capture.h"
#include "xfixture.h"

#include "ara.h"
#include "ara_x.h"

#include <Xm/Label.h>
#include <Xm/Xm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Test notation: capitals are Arabic letters (ISO 8859-6), everything else
// stands for itself.
std::string Ar(const char *notation)
{
    // A capital without a row here, such as C or G, passes through as plain ASCII, so a new test
    // text that needs another letter needs a row first.
    static const struct {
        char letter;
        unsigned char code;
    } kLetters[] = {
        {'A', 0xC7}, {'B', 0xC8}, {'T', 0xCA}, {'J', 0xCC}, {'D', 0xCF}, {'R', 0xD1},
        {'S', 0xD3}, {'E', 0xD9}, {'F', 0xE1}, {'Q', 0xE2}, {'K', 0xE3}, {'L', 0xE4},
        {'M', 0xE5}, {'N', 0xE6}, {'H', 0xE7}, {'W', 0xE8}, {'Y', 0xEA},
    };
    std::string s;
    for (const char *p = notation; *p; ++p) {
        char ch = *p;
        // The comparison reads the notation character, not ch, so a code already stored cannot
        // match a later row. One byte comes out per character: Ar("abARB") gives a, b, 0xC7, 0xD1,
        // 0xC8.
        for (const auto &l : kLetters)
            if (l.letter == *p)
                ch = static_cast<char>(l.code);
        s += ch;
    }
    return s;
}

// The visual, shaped bytes of a logical text (contextual processing on).
std::string Visual(const std::string &logical)
{
    // The extra byte leaves room for a terminator. The result is cut back to the logical length,
    // and the measuring tests rely on that when they pass one n for both the logical and the
    // visual text.
    std::vector<char> out(logical.size() + 1, '\0');
    AraLogicalToVisualN(out.data(), logical.data(), static_cast<int>(logical.size()));
    return std::string(out.data(), logical.size());
}

using DrawFn = int (*)(Display *, Drawable, GC, int, int, const char *, int);
using WidthFn = int (*)(XFontStruct *, const char *, int);
using ExtentsFn = int (*)(XFontStruct *, const char *, int, int *, int *, int *, XCharStruct *);

// The X library's own functions, which the program's definitions hide.
DrawFn LibDrawString() { return reinterpret_cast<DrawFn>(dlsym(RTLD_NEXT, "XDrawString")); }
// RTLD_NEXT starts the symbol search after the object that holds this code, so it passes over the
// program's own definition and finds the shared library's. A plain call to the same name reaches
// the layer instead, which is how the tests can compare the two.
DrawFn LibDrawImageString() { return reinterpret_cast<DrawFn>(dlsym(RTLD_NEXT, "XDrawImageString")); }
WidthFn LibTextWidth() { return reinterpret_cast<WidthFn>(dlsym(RTLD_NEXT, "XTextWidth")); }
ExtentsFn LibTextExtents() { return reinterpret_cast<ExtentsFn>(dlsym(RTLD_NEXT, "XTextExtents")); }

// Holds the font and, for tests that draw, an off-screen canvas. Canvas must be called once before
// Clear, Drawn, DrawnN or Blank, because these use gc_ and pixmap_; tests that just measure text
// leave it out.
class XTextTest : public ::testing::Test {
protected:
    // A baseline at 18 of 24 rows leaves 18 rows above it and 6 from it downwards. Ink outside the
    // pixmap is lost to the pixel comparisons, so a taller font would need larger values.
    static constexpr int kHeight = 24;
    static constexpr int kBaseline = 18;

    void SetUp() override
    {
        ZV_REQUIRE_X();
        dpy_ = zvtest::XDisplay();
        font_ = XLoadQueryFont(dpy_, "ara0915f8X");
        ASSERT_NE(font_, nullptr) << "the generated Arabic font is not on the font path";
        // The tests start with contextual processing on; those that need it off switch it
        // themselves.
        AraContextOn();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp or the test body stopped at a fatal assertion,
        // so these members may still be null or zero.
        if (gc_)
            XFreeGC(dpy_, gc_);
        if (pixmap_)
            XFreePixmap(dpy_, pixmap_);
        if (font_)
            XFreeFont(dpy_, font_);
        // The setting belongs to the process, not to the fixture, so a test that ended with it off
        // would otherwise pass that on to the next one.
        AraContextOn();
        if (traced_) {
            // An unset variable leaves the flag as it was: say "off".
            setenv("AR_TRACE", "off", 1);
            // Raising this flag makes the layer read its environment again, and AraGetTrace is
            // called for that effect. It has to run before unsetenv, while the variable still says
            // "off".
            ara_need_init = 1;
            AraGetTrace();
            unsetenv("AR_TRACE");
        }
    }

    // A white canvas wide enough for `chars` characters of the font.
    void Canvas(int chars)
    {
        // Text is drawn from x = 4, so the 16 spare pixels leave 12 on the right of a full line.
        // With a font 8 pixels wide, Canvas(10) would be 96 pixels wide.
        width_ = chars * font_->max_bounds.width + 16;
        int screen = DefaultScreen(dpy_);
        // The pixmap takes the screen's default depth so that the black and white pixel values fit
        // it. Its first contents are undefined, which is why drawing and reading go through Clear.
        pixmap_ = XCreatePixmap(dpy_, RootWindow(dpy_, screen), static_cast<unsigned>(width_), kHeight,
                                static_cast<unsigned>(DefaultDepth(dpy_, screen)));
        XGCValues v;
        v.foreground = BlackPixel(dpy_, screen);
        v.background = WhitePixel(dpy_, screen);
        v.font = font_->fid;
        gc_ = XCreateGC(dpy_, pixmap_, GCForeground | GCBackground | GCFont, &v);
    }
    void Clear()
    {
        XGCValues v;
        // XFillRectangle paints in the foreground colour, so the GC's background is lent to it for
        // the fill. Without putting the foreground back, the text that follows would be drawn in
        // the canvas colour and vanish.
        XGetGCValues(dpy_, gc_, GCForeground | GCBackground, &v);
        XSetForeground(dpy_, gc_, v.background);
        XFillRectangle(dpy_, pixmap_, gc_, 0, 0, static_cast<unsigned>(width_), kHeight);
        XSetForeground(dpy_, gc_, v.foreground);
    }
    // The canvas after one drawing call on a cleared canvas.
    std::vector<uint32_t> Drawn(DrawFn draw, const std::string &text)
    {
        return DrawnN(draw, text.data(), static_cast<int>(text.size()));
    }
    // Takes the length separately from the text so that a test can pass zero or a negative count,
    // which a std::string cannot express.
    std::vector<uint32_t> DrawnN(DrawFn draw, const char *text, int length)
    {
        Clear();
        draw(dpy_, pixmap_, gc_, 4, kBaseline, text, length);
        return zvtest::Pixels(dpy_, pixmap_, 0, 0, static_cast<unsigned>(width_), kHeight);
    }
    std::vector<uint32_t> Blank()
    {
        Clear();
        return zvtest::Pixels(dpy_, pixmap_, 0, 0, static_cast<unsigned>(width_), kHeight);
    }
    // Tracing on, through the environment, for the rest of the test.
    void TraceOn()
    {
        setenv("AR_TRACE", "on", 1);
        ara_need_init = 1;
        // Set before the assertion, so that TearDown switches tracing off even when the assertion
        // fails. A failed ASSERT here leaves this helper, not the calling test.
        traced_ = true;
        ASSERT_EQ(AraGetTrace(), 1);
    }

    Display *dpy_ = nullptr;
    XFontStruct *font_ = nullptr;
    Pixmap pixmap_ = 0;
    GC gc_ = nullptr;
    int width_ = 0;
    bool traced_ = false;
};

// A 300-character mixed line: longer than one PolyText8 item (254) and one
// ImageText8 request (255), so both are split by the library.
std::string LongLine()
{
    // The piece is 28 characters long: ten make 280, the eleventh makes 308, and the cut to 300
    // ends the line inside the word LBNAN, after its first two letters.
    std::string line;
    while (line.size() < 300)
        line += Ar("abc SLAM KTAB 123 LBNAN xyz ");
    return line.substr(0, 300);
}

TEST_F(XTextTest, LabelOfTheToolkitIsDrawnReorderedAndShaped)
{
    const std::string text = Ar("ab MRHBA cd SLAM");
    // If conversion left this text as it was, the comparisons below could not tell a converting
    // label from one that draws its bytes directly.
    ASSERT_NE(Visual(text), text);

    Widget top = zvtest::TopLevel();
    ASSERT_NE(top, nullptr);
    XmString label_string = XmStringCreate(const_cast<char *>(text.c_str()),
                                           const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    // With margins, shadow and highlight at zero the window is just the text, so its width can be
    // compared with XTextWidth and the redraw can start at x = 0. The typed argument has Xt
    // convert the font name to a render table; its size counts the terminating NUL.
    Widget label = XtVaCreateManagedWidget(
        "label", xmLabelWidgetClass, top, XtVaTypedArg, XmNrenderTable, XmRString, "ara0915f8X",
        sizeof("ara0915f8X"), XmNlabelString, label_string, XmNmarginWidth, 0, XmNmarginHeight, 0,
        XmNshadowThickness, 0, XmNhighlightThickness, 0, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XtRealizeWidget(top);
    // The label paints in answer to exposure, so its events must be handled before its pixels are
    // read.
    zvtest::ProcessPending();

    XmRenderTable table = nullptr;
    Dimension w = 0, h = 0;
    Pixel fg = 0, bg = 0;
    XtVaGetValues(label, XmNrenderTable, &table, XmNwidth, &w, XmNheight, &h, XmNforeground, &fg,
                  XmNbackground, &bg, nullptr);
    const int baseline = XmStringBaseline(table, label_string);
    // The label measured its text through the layer: the converted width.
    EXPECT_EQ(w, XTextWidth(font_, text.data(), static_cast<int>(text.size())));
    // The generated font is fixed-width, so equal widths do not show which bytes were measured
    // here; the pixel comparison below does that for drawing.
    EXPECT_EQ(XTextWidth(font_, text.data(), static_cast<int>(text.size())),
              LibTextWidth()(font_, Visual(text).data(), static_cast<int>(text.size())));

    // Must be taken before the first redraw, which paints over the label's own window.
    const std::vector<uint32_t> shown = zvtest::Pixels(dpy_, XtWindow(label), 0, 0, w, h);

    // The same place redrawn by the test: the converted bytes, drawn with
    // contextual processing off so that they are not converted again.
    XGCValues v;
    v.foreground = fg;
    v.background = bg;
    v.font = font_->fid;
    GC gc = XCreateGC(dpy_, XtWindow(label), GCForeground | GCBackground | GCFont, &v);
    auto redraw = [&](const std::string &bytes) {
        XSetForeground(dpy_, gc, bg);
        XFillRectangle(dpy_, XtWindow(label), gc, 0, 0, w, h);
        XSetForeground(dpy_, gc, fg);
        AraContextOff();
        XDrawString(dpy_, XtWindow(label), gc, 0, baseline, bytes.data(), static_cast<int>(bytes.size()));
        AraContextOn();
        return zvtest::Pixels(dpy_, XtWindow(label), 0, 0, w, h);
    };
    EXPECT_EQ(shown, redraw(Visual(text)));
    // The counterpart of the check above: it shows that the pixels really differ between logical
    // and visual bytes in this font.
    EXPECT_NE(shown, redraw(text)) << "the label drew the logical bytes";

    XFreeGC(dpy_, gc);
    XmStringFree(label_string);
    XtDestroyWidget(label);
    zvtest::ProcessPending();
}

TEST_F(XTextTest, LongLinesDrawAsTheLibraryDrawsTheConvertedText)
{
    Canvas(300);
    const std::string line = LongLine();
    const std::string visual = Visual(line);
    ASSERT_EQ(visual.size(), 300u);

    const auto blank = Blank();
    const auto drawn = Drawn(XDrawString, line);
    // Two empty canvases would also compare equal, so the line must first be shown to leave ink.
    EXPECT_NE(drawn, blank);
    EXPECT_EQ(drawn, Drawn(LibDrawString(), visual));
    // Without this difference, the equality above would also hold for a layer that converted
    // nothing.
    EXPECT_NE(drawn, Drawn(LibDrawString(), line));

    const auto image = Drawn(XDrawImageString, line);
    EXPECT_EQ(image, Drawn(LibDrawImageString(), visual));
    EXPECT_NE(image, Drawn(LibDrawImageString(), line));
}

TEST_F(XTextTest, ContextualProcessingOffDrawsAndMeasuresTheBytesUnchanged)
{
    Canvas(40);
    const std::string text = Ar("abARBcd SLAM");
    AraContextOff();
    EXPECT_EQ(Drawn(XDrawString, text), Drawn(LibDrawString(), text));
    EXPECT_EQ(Drawn(XDrawImageString, text), Drawn(LibDrawImageString(), text));
    EXPECT_EQ(XTextWidth(font_, text.data(), static_cast<int>(text.size())),
              LibTextWidth()(font_, text.data(), static_cast<int>(text.size())));
    AraContextOn();
}

TEST_F(XTextTest, NothingToDrawOrMeasure)
{
    Canvas(10);
    const std::string text = Ar("abARB");
    const auto blank = Blank();
    // Negative counts are treated like zero: nothing is drawn and the width is 0, although the
    // pointer refers to real text.
    for (int length : {0, -1, -300}) {
        EXPECT_EQ(DrawnN(XDrawString, text.data(), length), blank) << length;
        EXPECT_EQ(DrawnN(XDrawImageString, text.data(), length), blank) << length;
        EXPECT_EQ(XTextWidth(font_, text.data(), length), 0) << length;

        int dir = -1, ascent = -1, descent = -1;
        XCharStruct overall;
        // The filler makes each short field 0x5555, or 21845, and the integers start at -1, so a
        // result left unwritten cannot pass for the expected zero. Ascent and descent are still
        // the font's own, even for no text.
        std::memset(&overall, 0x55, sizeof overall);
        EXPECT_EQ(XTextExtents(font_, text.data(), length, &dir, &ascent, &descent, &overall), 0);
        EXPECT_EQ(ascent, font_->ascent);
        EXPECT_EQ(descent, font_->descent);
        EXPECT_EQ(overall.width, 0);
        EXPECT_EQ(overall.lbearing, 0);
        EXPECT_EQ(overall.rbearing, 0);
        EXPECT_EQ(overall.ascent, 0);
        EXPECT_EQ(overall.descent, 0);
    }
    // A null string of no length is not read.
    EXPECT_EQ(XTextWidth(font_, nullptr, 0), 0);
    EXPECT_EQ(XDrawString(dpy_, pixmap_, gc_, 0, kBaseline, nullptr, 0), 0);
}

// A proportional font of the misc directory, so that a width tells which
// bytes were measured (the generated Arabic fonts are fixed-width).
const char kProportional[] = "-mutt-clearlyu arabic extra-medium-r-normal--17-120-100-100-p-101-fontspecific-0";

TEST_F(XTextTest, MeasuresAreThoseOfTheConvertedText)
{
    XFontStruct *prop = XLoadQueryFont(dpy_, kProportional);
    ASSERT_NE(prop, nullptr) << kProportional;
    // In a font with a single width, measuring the wrong bytes would go unnoticed.
    ASSERT_NE(prop->min_bounds.width, prop->max_bounds.width);
    int telling = 0; // texts whose shaped width differs from the logical one
    for (XFontStruct *font : {prop, font_}) {
        for (const std::string &text : {Ar("abARBcd"), Ar("SLAM ELYKM"), LongLine()}) {
            const int n = static_cast<int>(text.size());
            const std::string visual = Visual(text);
            EXPECT_EQ(XTextWidth(font, text.data(), n), LibTextWidth()(font, visual.data(), n));
            // Counts for the proportional font alone, since a fixed-width font gives both texts
            // the same width. At least two of the three texts must differ, or the width checks
            // would prove little.
            if (font == prop && LibTextWidth()(font, text.data(), n) != LibTextWidth()(font, visual.data(), n))
                ++telling;

            // Index 0 holds the layer's answer for the logical text, index 1 the library's for the
            // visual text.
            int dir[2], ascent[2], descent[2];
            XCharStruct overall[2];
            EXPECT_EQ(XTextExtents(font, text.data(), n, &dir[0], &ascent[0], &descent[0], &overall[0]), 0);
            LibTextExtents()(font, visual.data(), n, &dir[1], &ascent[1], &descent[1], &overall[1]);
            EXPECT_EQ(dir[0], dir[1]);
            EXPECT_EQ(ascent[0], ascent[1]);
            EXPECT_EQ(descent[0], descent[1]);
            EXPECT_EQ(overall[0].width, overall[1].width);
            EXPECT_EQ(overall[0].lbearing, overall[1].lbearing);
            EXPECT_EQ(overall[0].rbearing, overall[1].rbearing);
            EXPECT_EQ(overall[0].ascent, overall[1].ascent);
            EXPECT_EQ(overall[0].descent, overall[1].descent);
        }
    }
    EXPECT_GE(telling, 2);
    // Contextual processing off: the bytes as given.
    const std::string text = Ar("abARBcd");
    AraContextOff();
    EXPECT_EQ(XTextWidth(prop, text.data(), 7), LibTextWidth()(prop, text.data(), 7));
    AraContextOn();
    XFreeFont(dpy_, prop);
}

TEST_F(XTextTest, FixedWidthFontMeasuresLengthTimesWidth)
{
    XFontStruct *fixed = XLoadQueryFont(dpy_, "fixed");
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(fixed->min_bounds.width, fixed->max_bounds.width);
    // "LA LA LA" repeats lam followed by alef, a pair usually written as one joined shape. The
    // converted text must still measure as 8 characters: 48 pixels in a font 6 wide.
    for (const std::string &text : {Ar("abARBcd"), Ar("LA LA LA"), LongLine()})
        EXPECT_EQ(XTextWidth(fixed, text.data(), static_cast<int>(text.size())),
                  static_cast<int>(text.size()) * fixed->max_bounds.width);
    XFreeFont(dpy_, fixed);
}

TEST_F(XTextTest, TracingWritesTheGivenAndTheConvertedText)
{
    Canvas(20);
    TraceOn();
    const std::string text = Ar("abARBcd");
    // Converted before the capture starts, so that whatever this call might write to standard
    // error stays out of the compared output.
    const std::string visual = Visual(text);
    // Counted strings need no terminator: the trace shows `length` bytes.
    const char unterminated[4] = {'x', 'y', 'z', 'w'};

    zvtest::StreamCapture capture(2);
    XDrawString(dpy_, pixmap_, gc_, 4, kBaseline, text.data(), 7);
    // Just 2 of the 4 bytes are passed, so "zw" must not appear in the trace.
    XDrawString(dpy_, pixmap_, gc_, 4, kBaseline, unterminated, 2);
    XDrawImageString(dpy_, pixmap_, gc_, 4, kBaseline, text.data(), 7);
    // Measuring, and the drawing of no characters below, must add no line: the expected output
    // holds just the three drawings that have text.
    XTextWidth(font_, text.data(), 7);
    int dir, ascent, descent;
    XCharStruct overall;
    XTextExtents(font_, text.data(), 7, &dir, &ascent, &descent, &overall);
    XDrawString(dpy_, pixmap_, gc_, 4, kBaseline, text.data(), 0);
    // The round trip brings in errors caused by these requests while standard error is still
    // captured, so a message about them would spoil the comparison instead of appearing later.
    XSync(dpy_, False);
    const std::string err = capture.Finish();

    EXPECT_EQ(err, "XDrawString(" + text + ")->(" + visual + ")\n" + "XDrawString(xy)->(xy)\n" +
                       "XDrawImageString(" + text + ")->(" + visual + ")\n");
}

TEST_F(XTextTest, UnconvertedDrawingIsOffered)
{
    Canvas(20);
    const std::string text = Ar("abARBcd");
    // Contextual processing is still on here, as SetUp left it, so the raw entry point must pass
    // the logical bytes on regardless of that setting.
    EXPECT_EQ(Drawn(AraXDrawStringRaw, text), Drawn(LibDrawString(), text));
    // Shows that this text looks different once converted, so the equality above does tell raw
    // drawing from converted drawing.
    EXPECT_NE(Drawn(AraXDrawStringRaw, text), Drawn(XDrawString, text));
}

}  // namespace
