// A realized text field in a shell of its own, for the text field's
// tests, and what is expected on its window: glyph codes the layer gives,
// painted with the raw PolyText request (which the layer does not convert)
// on a pixmap of the same size, compared with the field's text band.
#ifndef ZARVEX_TESTS_FIELD_VIEW_H
#define ZARVEX_TESTS_FIELD_VIEW_H

#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <Xm/Xm.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ara.h"
#include "ara_notation.h"
#include "textfield_p.h"

namespace zvtest {

// The layer's process-wide settings, put back as they were.
class FieldLayerSettings {
public:
    FieldLayerSettings() : direction_(AraGetDirection()), kbd_(AraGetKbdLang()), state_(AraGetState()) {}
    ~FieldLayerSettings() {
        AraSetDirection(direction_);
        AraSetKbdLang(kbd_);
        AraSetState(state_);
    }

private:
    int direction_, kbd_, state_;
};

inline XmFontList FieldFontList(const char *name) {
    TopLevel();
    XmFontListEntry e = XmFontListEntryLoad(XDisplay(), const_cast<char *>(name), XmFONT_IS_FONT,
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    XmFontList list = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    return list;
}

struct FieldOptions {
    const char *font = "ara0915f8X";
    short columns = 20;
    bool cursor = false;  // cursor painted (off by default: it covers glyphs)
    bool realize = true;
    std::vector<Arg> args;  // more creation resources
};

// A field of the given value in a shell of its own, realized and drawn.
class FieldView {
public:
    explicit FieldView(const std::string &value, FieldOptions o = FieldOptions()) {
        Display *dpy = XDisplay();
        TopLevel();  // the toolkit knows the display from here on
        shell_ = XtVaAppCreateShell("field", "ZvTest", applicationShellWidgetClass, dpy, XmNx, 0, XmNy, 0,
                                    nullptr);
        font_list_ = FieldFontList(o.font);
        std::vector<Arg> args = {A(XmNfontList, reinterpret_cast<XtArgVal>(font_list_)),
                                 A(XmNcolumns, o.columns),
                                 A(XmNvalue, reinterpret_cast<XtArgVal>(value.c_str())),
                                 A(XmNcursorPositionVisible, o.cursor),
                                 A(XmNblinkRate, 0)};
        args.insert(args.end(), o.args.begin(), o.args.end());
        field_ = XtCreateManagedWidget("tf", xmTextFieldWidgetClass, shell_, args.data(),
                                       static_cast<Cardinal>(args.size()));
        if (o.realize) Realize();
    }
    // A field made elsewhere (a dialog's), looked at but not owned.
    explicit FieldView(Widget field) : field_(field) {}
    ~FieldView() {
        if (shell_) XtDestroyWidget(shell_);
        ProcessPending();
        if (font_list_) XmFontListFree(font_list_);
    }
    FieldView(const FieldView &) = delete;
    FieldView &operator=(const FieldView &) = delete;

    // The shell was destroyed elsewhere (by a callback under test).
    void Forget() { shell_ = nullptr; }
    void Realize() {
        XtRealizeWidget(shell_);
        ProcessPending();
    }
    // Redraws the whole window as an expose would, and waits for it.
    void Redraw() {
        XClearArea(XDisplay(), XtWindow(field_), 0, 0, 0, 0, True);
        ProcessPending();
    }
    Widget widget() const { return field_; }
    Widget shell() const { return shell_; }
    XmTextFieldWidget tf() const { return reinterpret_cast<XmTextFieldWidget>(field_); }
    XmTextFieldPart &t() const { return tf()->text; }
    int width() const { return field_->core.width; }
    int height() const { return field_->core.height; }
    int margin() const {
        return t().margin_width + tf()->primitive.shadow_thickness + tf()->primitive.highlight_thickness;
    }
    int top() const {
        return t().margin_top + tf()->primitive.shadow_thickness + tf()->primitive.highlight_thickness;
    }
    int baseline() const { return top() + t().font_ascent; }
    int cell() const { return static_cast<XFontStruct *>(t().font)->max_bounds.width; }
    Pixel foreground() const { return tf()->primitive.foreground; }
    Pixel background() const { return field_->core.background_pixel; }
    // The text band inside the margins, as drawn on the window.
    std::vector<uint32_t> Band() const {
        return Pixels(XDisplay(), XtWindow(field_), margin(), top(),
                      static_cast<unsigned>(width() - 2 * margin()),
                      static_cast<unsigned>(t().font_ascent + t().font_descent));
    }

private:
    Widget shell_ = nullptr;
    Widget field_ = nullptr;
    XmFontList font_list_ = nullptr;
};

// The cursor moves a field's motion-verify callbacks are asked about, in
// order, as (current, new) positions.
struct FieldMoves {
    std::vector<std::pair<long, long>> seen;
    void Watch(Widget w) { XtAddCallback(w, XmNmotionVerifyCallback, Record, this); }
    static void Record(Widget, XtPointer client, XtPointer call) {
        auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
        static_cast<FieldMoves *>(client)->seen.push_back({cb->currInsert, cb->newInsert});
    }
};

// Glyph codes the layer shows for a logical value.
inline std::string FieldGlyphs(const std::string &logical) {
    std::string out(logical.size() + 1, '\0');
    AraLogicalToVisual(&out[0], logical.c_str());
    out.resize(logical.size());
    return out;
}

// A piece of expected drawing: glyph codes at window x; selected pieces
// are drawn in reverse colours.
struct FieldPiece {
    int x;
    std::string glyphs;
    bool selected = false;
};

// What the text band should hold when it shows `pieces` on an otherwise
// empty background.
inline std::vector<uint32_t> ExpectedBand(const FieldView &v, const std::vector<FieldPiece> &pieces) {
    Display *dpy = XDisplay();
    Window win = XtWindow(v.widget());
    Pixmap pm = XCreatePixmap(dpy, win, static_cast<unsigned>(v.width()), static_cast<unsigned>(v.height()),
                              static_cast<unsigned>(v.widget()->core.depth));
    XFontStruct *fs = static_cast<XFontStruct *>(v.t().font);
    XGCValues gv;
    gv.font = fs->fid;
    gv.foreground = v.background();
    GC gc = XCreateGC(dpy, pm, GCFont | GCForeground, &gv);
    XFillRectangle(dpy, pm, gc, 0, 0, static_cast<unsigned>(v.width()), static_cast<unsigned>(v.height()));
    for (const FieldPiece &p : pieces) {
        int w = static_cast<int>(p.glyphs.size()) * v.cell();
        XSetForeground(dpy, gc, p.selected ? v.foreground() : v.background());
        XFillRectangle(dpy, pm, gc, p.x, v.top(), static_cast<unsigned>(w),
                       static_cast<unsigned>(v.t().font_ascent + v.t().font_descent));
        XSetForeground(dpy, gc, p.selected ? v.background() : v.foreground());
        XTextItem item = {const_cast<char *>(p.glyphs.data()), static_cast<int>(p.glyphs.size()), 0, None};
        XDrawText(dpy, pm, gc, p.x, v.baseline(), &item, 1);
    }
    XFreeGC(dpy, gc);
    std::vector<uint32_t> out =
        Pixels(dpy, pm, v.margin(), v.top(), static_cast<unsigned>(v.width() - 2 * v.margin()),
               static_cast<unsigned>(v.t().font_ascent + v.t().font_descent));
    XFreePixmap(dpy, pm);
    return out;
}

}  // namespace zvtest

#endif
