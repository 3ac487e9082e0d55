/*
 * The layer's versions of the X library's 8-bit text drawing and measuring
 * calls.  Defined in the executable, they take the place of the X library's
 * for every caller in the process, the toolkit included, so that any widget
 * shows Arabic reordered and shaped.  Each call is a pipeline of two stages:
 * convert the logical string into its visual, shaped bytes (one byte per
 * byte, so the length stays), then hand those bytes to the X library's own
 * function.  With contextual processing off the conversion is a copy, which
 * is how callers that convert for themselves avoid a second conversion.
 */
#include "ara.h"
#include "ara_x.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using DrawFn = int (*)(Display *, Drawable, GC, int, int, const char *, int);
using ExtentsFn = int (*)(XFontStruct *, const char *, int, int *, int *, int *, XCharStruct *);
using WidthFn = int (*)(XFontStruct *, const char *, int);

DrawFn OrigDrawString()
{
    static const DrawFn fn = AraXNext<DrawFn>("XDrawString");
    return fn;
}

DrawFn OrigDrawImageString()
{
    static const DrawFn fn = AraXNext<DrawFn>("XDrawImageString");
    return fn;
}

ExtentsFn OrigTextExtents()
{
    static const ExtentsFn fn = AraXNext<ExtentsFn>("XTextExtents");
    return fn;
}

WidthFn OrigTextWidth()
{
    static const WidthFn fn = AraXNext<WidthFn>("XTextWidth");
    return fn;
}

/* The conversion stage: the visual form of a counted logical string, held
 * for the duration of one call.  With contextual processing off the form
 * is the string itself (the conversion would be a copy), so nothing is
 * copied; a short string is converted on the stack.  When a copy cannot be
 * allocated the given bytes are used unconverted, after `complaint` (if
 * any) on standard error. */
class VisualText {
public:
    VisualText(const char *logical, int length, const char *complaint)
        : logical_(logical), length_(length), visual_(logical)
    {
        if (!(AraGetState() & ARA_FLAG_CONTEXT))
            return;
        const size_t size = static_cast<size_t>(length) + 1;
        char *copy = local_;
        if (size > sizeof local_) {
            copy = heap_ = static_cast<char *>(std::malloc(size));
            if (copy == nullptr) {
                if (complaint != nullptr)
                    std::fputs(complaint, stderr);
                converted_ = false;
                return;
            }
        }
        /* Bytes a short conversion leaves unwritten are defined too. */
        std::memset(copy, 0, size);
        AraLogicalToVisualN(copy, logical, length);
        visual_ = copy;
    }
    ~VisualText() { std::free(heap_); }
    VisualText(const VisualText &) = delete;
    VisualText &operator=(const VisualText &) = delete;

    const char *bytes() const { return visual_; }

    /* One trace line: the given and the converted text, each counted. */
    void Trace(const char *fn) const
    {
        if (converted_ && AraGetTrace())
            std::fprintf(stderr, "%s(%.*s)->(%.*s)\n", fn, length_, logical_, length_, visual_);
    }

private:
    const char *logical_;
    int length_;
    const char *visual_;
    bool converted_ = true;
    char *heap_ = nullptr;
    char local_[256];
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) int XDrawString(Display *dpy, Drawable d, GC gc, int x, int y,
                                                       _Xconst char *string, int length)
{
    if (length <= 0)
        return 0;
    VisualText text(string, length, "XDrawString : error Xmalloc return -1\n");
    text.Trace("XDrawString");
    if (DrawFn orig = OrigDrawString())
        orig(dpy, d, gc, x, y, text.bytes(), length);
    return 0;
}

__attribute__((visibility("default"))) int XDrawImageString(Display *dpy, Drawable d, GC gc, int x, int y,
                                                            _Xconst char *string, int length)
{
    if (length <= 0)
        return 0;
    VisualText text(string, length, nullptr);
    text.Trace("XDrawImageString");
    if (DrawFn orig = OrigDrawImageString())
        orig(dpy, d, gc, x, y, text.bytes(), length);
    return 0;
}

__attribute__((visibility("default"))) int XTextExtents(XFontStruct *font, _Xconst char *string, int nchars,
                                                        int *direction, int *font_ascent, int *font_descent,
                                                        XCharStruct *overall)
{
    ExtentsFn orig = OrigTextExtents();
    if (orig == nullptr)
        return 0;
    /* Nothing to measure: the font's figures and zero metrics. */
    if (nchars <= 0)
        return orig(font, string, 0, direction, font_ascent, font_descent, overall);
    VisualText text(string, nchars, "XTextExtents : error Xmalloc return -1\n");
    orig(font, text.bytes(), nchars, direction, font_ascent, font_descent, overall);
    return 0;
}

__attribute__((visibility("default"))) int XTextWidth(XFontStruct *font, _Xconst char *string, int count)
{
    if (count <= 0)
        return 0;
    WidthFn orig = OrigTextWidth();
    if (orig == nullptr)
        return 0;
    VisualText text(string, count, "XTextWidth : error Xmalloc return -1\n");
    return orig(font, text.bytes(), count);
}

int AraXDrawStringRaw(Display *dpy, Drawable d, GC gc, int x, int y, const char *string, int length)
{
    if (length <= 0)
        return 0;
    if (DrawFn orig = OrigDrawString())
        orig(dpy, d, gc, x, y, string, length);
    return 0;
}

} // extern "C"
