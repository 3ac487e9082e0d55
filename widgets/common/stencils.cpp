/*
 * Keeps a process-wide list of one-bit cursor pixmaps, keyed by display, screen, kind, height and
 * line width. AcquireStencil returns a matching entry with one more reference or builds a new one,
 * and ReleaseStencil frees the pixmap when the count reaches zero. An add-mode stencil is made
 * from an I-beam that is acquired and released during the build, so building can itself change the
 * list. The first stencil of a display also registers a callback that drops that display's
 * entries.
 */
#include "stencils.h"

#include <Xm/Xm.h>

#include <algorithm>
#include <vector>

namespace zvcommon {
namespace {

struct Stencil {
    Display *display;
    int screen;
    StencilKind kind;
    int height, line_width;
    Pixmap pixmap;
    int refs;
};

std::vector<Stencil> &Stencils() {
    static std::vector<Stencil> stencils;
    return stencils;
}

// The stencils of a display go with its toolkit display object.
void ForgetDisplay(Widget, XtPointer client_data, XtPointer) {
    // Entries go whatever their reference count. A later ReleaseStencil for this display finds no
    // match and does nothing.
    Display *dpy = static_cast<Display *>(client_data);
    std::vector<Stencil> &s = Stencils();
    s.erase(std::remove_if(s.begin(), s.end(), [dpy](const Stencil &e) { return e.display == dpy; }),
            s.end());
}

Pixmap BuildStencil(Widget w, StencilKind kind, int height, int lw) {
    Display *dpy = XtDisplay(w);
    Window root = RootWindowOfScreen(XtScreen(w));
    int cw = CursorWidthFor(lw);
    Pixmap p = XCreatePixmap(dpy, root, static_cast<unsigned>(cw), static_cast<unsigned>(height), 1);
    XGCValues v;
    // A clip mask is filled with ones and is then complete. The I-beam starts from zeros and has
    // its strokes drawn in ones.
    v.foreground = kind == kClipMask ? 1 : 0;
    v.line_width = lw;
    GC gc = XCreateGC(dpy, p, GCForeground | GCLineWidth, &v);
    XFillRectangle(dpy, p, gc, 0, 0, static_cast<unsigned>(cw), static_cast<unsigned>(height));
    if (kind == kIBeam) {
        XSetForeground(dpy, gc, 1);
        // Top bar, bottom bar and stem. For height 16 and line width 1 the pixmap is 5 wide, the
        // bars lie at y 0 and 15, and the stem runs at x 2 from y 1 to 15. With line width 2 it is
        // 6 wide, the top bar is at y 1 and the stem at x 3.
        XSegment segments[3] = {
            {0, static_cast<short>(lw - 1), static_cast<short>(cw), static_cast<short>(lw - 1)},
            {0, static_cast<short>(height - 1), static_cast<short>(cw),
             static_cast<short>(height - 1)},
            {static_cast<short>(cw / 2), static_cast<short>(lw), static_cast<short>(cw / 2),
             static_cast<short>(height - 1)},
        };
        XDrawSegments(dpy, p, gc, segments, 3);
    }
    XFreeGC(dpy, gc);
    return p;
}

// The I-beam ANDed with the toolkit's 50% pattern: a dotted I-beam.
Pixmap BuildAddModeStencil(Widget w, int height, int lw) {
    Display *dpy = XtDisplay(w);
    Screen *screen = XtScreen(w);
    int cw = CursorWidthFor(lw);
    Pixmap ibeam = AcquireStencil(w, kIBeam, height, lw);
    Pixmap p = XCreatePixmap(dpy, RootWindowOfScreen(screen), static_cast<unsigned>(cw),
                             static_cast<unsigned>(height), 1);
    GC gc = XCreateGC(dpy, p, 0, nullptr);
    // This copy needs the context's default copy function, so it comes before the switch to GXand.
    XCopyArea(dpy, ibeam, p, gc, 0, 0, static_cast<unsigned>(cw), static_cast<unsigned>(height), 0, 0);
    Pixmap pattern = XmGetPixmapByDepth(screen, const_cast<char *>("50_foreground"), 1, 0, 1);
    // Without the pattern the result is a plain, undotted I-beam.
    if (pattern != XmUNSPECIFIED_PIXMAP) {
        XGCValues v;
        v.function = GXand;
        v.fill_style = FillTiled;
        v.tile = pattern;
        XChangeGC(dpy, gc, GCFunction | GCFillStyle | GCTile, &v);
        // A pixel stays set only where both the I-beam and the tiled pattern have a one.
        XFillRectangle(dpy, p, gc, 0, 0, static_cast<unsigned>(cw), static_cast<unsigned>(height));
        XmDestroyPixmap(screen, pattern);
    }
    XFreeGC(dpy, gc);
    // The add-mode stencil does not keep the I-beam it was made from.
    ReleaseStencil(w, ibeam);
    return p;
}

}  // namespace

int CursorWidthFor(int line_width) { return line_width == 2 ? 6 : 5; }

Pixmap AcquireStencil(Widget w, StencilKind kind, int height, int lw) {
    Display *dpy = XtDisplay(w);
    int screen = XScreenNumberOfScreen(XtScreen(w));
    std::vector<Stencil> &s = Stencils();
    for (Stencil &e : s)
        if (e.display == dpy && e.screen == screen && e.kind == kind && e.height == height &&
            e.line_width == lw) {
            ++e.refs;
            return e.pixmap;
        }
    // Tested before the build, which may itself add an I-beam entry for this display.
    bool first_of_display = std::none_of(s.begin(), s.end(),
                                         [dpy](const Stencil &e) { return e.display == dpy; });
    // An add-mode build re-enters this function and may grow or shrink the list, so no reference
    // to a single entry may be held across this call.
    Pixmap p = kind == kAddMode ? BuildAddModeStencil(w, height, lw) : BuildStencil(w, kind, height, lw);
    if (first_of_display)
        XtAddCallback(XmGetXmDisplay(dpy), XmNdestroyCallback, ForgetDisplay, dpy);
    Stencils().push_back({dpy, screen, kind, height, lw, p, 1});
    return p;
}

void ReleaseStencil(Widget w, Pixmap p) {
    // Both values mean there is no pixmap to give back.
    if (p == XmUNSPECIFIED_PIXMAP || p == None) return;
    Display *dpy = XtDisplay(w);
    std::vector<Stencil> &s = Stencils();
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].display == dpy && s[i].pixmap == p) {
            // Erasing shifts the later entries, which does no harm because the search ends here.
            if (--s[i].refs == 0) {
                XFreePixmap(dpy, p);
                s.erase(s.begin() + static_cast<long>(i));
            }
            return;
        }
}

// Takes no reference, so the result must not be passed to ReleaseStencil on its account, and it
// lasts only as long as someone else holds the mask. The line width is not compared: the first
// mask of that height is returned, whether 5 or 6 pixels wide.
Pixmap FindClipMask(Widget w, int height) {
    Display *dpy = XtDisplay(w);
    int screen = XScreenNumberOfScreen(XtScreen(w));
    for (const Stencil &e : Stencils())
        if (e.display == dpy && e.screen == screen && e.kind == kClipMask && e.height == height)
            return e.pixmap;
    return None;
}

}  // namespace zvcommon
