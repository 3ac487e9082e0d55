// Cursor stencils shared by the text widgets: the I-beam, its clip mask and
// the dotted (add-mode) I-beam, built directly and kept per screen with
// reference counts.  They are never looked up by name: the toolkit's pixmap
// cache searches the file system on a miss, so a file named like a stencil
// would become the cursor.
#ifndef ZARVEX_WIDGETS_COMMON_STENCILS_H
#define ZARVEX_WIDGETS_COMMON_STENCILS_H

#include <X11/Intrinsic.h>

namespace zvcommon {

enum StencilKind { kIBeam, kClipMask, kAddMode };

// Width of the I-beam for a bar width: 5 pixels, 6 for 2-pixel bars.
int CursorWidthFor(int line_width);
// The stencil of `kind` for `height` and `line_width` on the widget's
// screen, made on first use; every acquisition takes one reference.
Pixmap AcquireStencil(Widget w, StencilKind kind, int height, int line_width);
// Drops one reference; the pixmap is freed with the last.  Ignores None and
// XmUNSPECIFIED_PIXMAP.
void ReleaseStencil(Widget w, Pixmap p);
// The clip mask of `height` already made on the widget's screen, or None.
Pixmap FindClipMask(Widget w, int height);

}  // namespace zvcommon

#endif
