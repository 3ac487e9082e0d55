// A realized XmText in a shell of its own, for the drawing, mapping and
// cursor tests, and what is expected on its window: the glyph codes the
// layer gives for a line, painted with the raw PolyText request (which the
// layer does not convert) on a pixmap of the same size, then compared
// with the widget's window band by band.
#ifndef ZARVEX_TESTS_TEXT_VIEW_H
#define ZARVEX_TESTS_TEXT_VIEW_H

#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ara.h"
#include "ara_notation.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "linetable_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

namespace zvtest {

inline XmFontList TextFontList(const char *name) {
    TopLevel();  // the toolkit knows the display from here on
    XmFontListEntry e = XmFontListEntryLoad(XDisplay(), const_cast<char *>(name), XmFONT_IS_FONT,
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    XmFontList list = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    return list;
}

// The layer's process-wide settings, put back as they were.
class LayerSettings {
  public:
    LayerSettings()
        : direction_(AraGetDirection()), kbd_(AraGetKbdLang()), state_(AraGetState()) {
        AraGetNeutral(neutral_);
    }
    ~LayerSettings() {
        AraSetDirection(direction_);
        AraSetKbdLang(kbd_);
        AraSetState(state_);
        AraSetNeutral(neutral_);
    }

  private:
    int direction_, kbd_, state_;
    char neutral_[96] = {0};
};

struct ViewOptions {
    const char *font = "ara0915f8X";
    int width = 200;   // of the text widget
    int rows = 3;
    bool word_wrap = false;
    bool cursor = false;  // cursor painted (off by default: it covers glyphs)
    int blink_rate = 0;
    bool scrolled = false;  // XmCreateScrolledText
};

class TextView {
  public:
    explicit TextView(const std::string &value, ViewOptions o = ViewOptions()) {
        Display *dpy = XDisplay();
        TopLevel();
        shell_ = XtVaAppCreateShell("view", "ZvTest", applicationShellWidgetClass, dpy,
                                    XmNx, 0, XmNy, 0, nullptr);
        XmFontList fonts = TextFontList(o.font);
        Arg args[10];
        Cardinal n = 0;
        XtSetArg(args[n], XmNfontList, fonts); ++n;
        XtSetArg(args[n], XmNvalue, const_cast<char *>(value.c_str())); ++n;
        XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); ++n;
        XtSetArg(args[n], XmNrows, o.rows); ++n;
        XtSetArg(args[n], XmNwidth, o.width); ++n;
        XtSetArg(args[n], XmNwordWrap, o.word_wrap); ++n;
        XtSetArg(args[n], XmNcursorPositionVisible, o.cursor); ++n;
        XtSetArg(args[n], XmNblinkRate, o.blink_rate); ++n;
        text_ = o.scrolled ? XmCreateScrolledText(shell_, const_cast<char *>("text"), args, n)
                           : XmCreateText(shell_, const_cast<char *>("text"), args, n);
        XmFontListFree(fonts);
        XtManageChild(text_);
        XtRealizeWidget(shell_);
        Settle();
    }
    ~TextView() {
        XtDestroyWidget(shell_);
        ProcessPending();
    }
    TextView(const TextView &) = delete;
    TextView &operator=(const TextView &) = delete;

    Widget widget() const { return text_; }
    XmTextWidget tw() const { return reinterpret_cast<XmTextWidget>(text_); }
    OutputData data() const { return tw()->text.output->data; }
    int width() const { return text_->core.width; }
    int height() const { return text_->core.height; }
    int baseline(int line) const {
        return data()->top_margin + line * data()->line_height + data()->font_ascent;
    }
    int top(int line) const { return data()->top_margin + line * data()->line_height; }
    int cell() const { return static_cast<XFontStruct *>(data()->font)->max_bounds.width; }

    // Waits until the server has drawn everything asked so far.
    void Settle() const {
        ProcessPending();
        XSync(XDisplay(), False);
        ProcessPending();
    }

    // Repaints the whole window the way an uncovered window is repainted.
    void Uncover() const {
        XClearArea(XDisplay(), XtWindow(text_), 0, 0, 0, 0, True);
        Settle();
    }

    // Pixels of a band of the window.
    std::vector<uint32_t> Band(int x, int y, int w, int h) const {
        return Pixels(XDisplay(), XtWindow(text_), x, y, static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
    }
    // Pixels of the text area of a line (between the margins).
    std::vector<uint32_t> Line(int line) const {
        return Band(data()->left_margin, top(line),
                    width() - data()->left_margin - data()->right_margin, data()->line_height);
    }

    Pixel foreground() const { return tw()->primitive.foreground; }
    Pixel background() const { return text_->core.background_pixel; }

  private:
    Widget shell_ = nullptr;
    Widget text_ = nullptr;
};

// A focus change on the text's window, dispatched through the toolkit
// to whatever the widget listens with: `synthetic` as the shell forwards
// the focus to its child, else as the server reports a pointer crossing.
inline void SendFocus(const TextView &v, bool in, bool synthetic = true) {
    XEvent ev = {};
    ev.xfocus.type = in ? FocusIn : FocusOut;
    ev.xfocus.send_event = synthetic;
    ev.xfocus.display = XDisplay();
    ev.xfocus.window = XtWindow(v.widget());
    ev.xfocus.mode = NotifyNormal;
    ev.xfocus.detail = NotifyAncestor;
    XtDispatchEvent(&ev);
    v.Settle();
}

// Glyph codes the layer shows for a logical line.
inline std::string GlyphsOf(const std::string &logical) {
    std::string out(logical.size() + 1, '\0');
    AraSelectSlot(1);
    AraLogicalToVisual(&out[0], logical.c_str());
    out.resize(logical.size());
    return out;
}

// A piece of expected drawing: glyph codes at window x on a line;
// selected pieces are drawn in reverse colours.
struct Piece {
    int x;
    std::string glyphs;
    bool selected = false;
};

// What the text area of `line` should hold when it shows `pieces` on an
// otherwise empty background.
inline std::vector<uint32_t> ExpectedLine(const TextView &v, int line,
                                          const std::vector<Piece> &pieces) {
    Display *dpy = XDisplay();
    Window win = XtWindow(v.widget());
    Pixmap pm = XCreatePixmap(dpy, win, static_cast<unsigned>(v.width()),
                              static_cast<unsigned>(v.height()),
                              static_cast<unsigned>(v.widget()->core.depth));
    XFontStruct *fs = static_cast<XFontStruct *>(v.data()->font);
    XGCValues gv;
    gv.font = fs->fid;
    gv.foreground = v.background();
    GC gc = XCreateGC(dpy, pm, GCFont | GCForeground, &gv);
    XFillRectangle(dpy, pm, gc, 0, 0, static_cast<unsigned>(v.width()),
                   static_cast<unsigned>(v.height()));
    int y = v.baseline(line);
    for (const Piece &p : pieces) {
        int w = static_cast<int>(p.glyphs.size()) * v.cell();
        XSetForeground(dpy, gc, p.selected ? v.foreground() : v.background());
        XFillRectangle(dpy, pm, gc, p.x, y - v.data()->font_ascent, static_cast<unsigned>(w),
                       v.data()->line_height);
        XSetForeground(dpy, gc, p.selected ? v.background() : v.foreground());
        XTextItem item = {const_cast<char *>(p.glyphs.data()), static_cast<int>(p.glyphs.size()),
                          0, None};
        XDrawText(dpy, pm, gc, p.x, y, &item, 1);
    }
    XFreeGC(dpy, gc);
    std::vector<uint32_t> out =
        Pixels(dpy, pm, v.data()->left_margin, v.top(line),
               static_cast<unsigned>(v.width() - v.data()->left_margin - v.data()->right_margin),
               v.data()->line_height);
    XFreePixmap(dpy, pm);
    return out;
}

// Pixels of a band that differ from `color`.
inline int CountNot(const std::vector<uint32_t> &px, uint32_t color) {
    int n = 0;
    for (uint32_t p : px) n += p != color;
    return n;
}

// The 0xRRGGBB value of a pixel of the widget's visual (depth 24 TrueColor).
inline uint32_t Rgb(Pixel p) { return static_cast<uint32_t>(p & 0xFFFFFF); }

}  // namespace zvtest

#endif
