// The text field's resources and lifecycle: defaults, validation warnings,
// the preferred size and set-values of what changes geometry or drawing,
// a new value through set-values with its callbacks, the synthetic get,
// the cursor pixmaps per font height, GCs shared between fields, the
// class extension procedures, the automatic width, and destruction with
// timers and selections pending.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Xatom.h>
#include <Xm/Form.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "field_pointer.h"
#include "field_view.h"

using zvtest::A;
using zvtest::FieldOptions;
using zvtest::FieldView;

namespace {

Time Now() { return XtLastTimestampProcessed(zvtest::XDisplay()); }

std::string Value(Widget w) {
    char *s = XmTextFieldGetString(w);
    std::string out = s;
    XtFree(s);
    return out;
}

TEST(TextFieldResources, Defaults) {
    ZV_REQUIRE_X();
    FieldView v("");
    Widget w = v.widget();
    short columns = 0;
    int max_length = 0, blink = 0, count = 0, threshold = 0;
    Dimension mw = 0, mh = 0, shadow = 0, highlight = 0;
    Boolean pending = False, editable = False, resize = True, visible = False, bell = False;
    unsigned char navigation = 0;
    XtVaGetValues(w, XmNmaxLength, &max_length, XmNblinkRate, &blink, XmNselectionArrayCount, &count,
                  XmNselectThreshold, &threshold, XmNmarginWidth, &mw, XmNmarginHeight, &mh,
                  XmNshadowThickness, &shadow, XmNhighlightThickness, &highlight, XmNpendingDelete,
                  &pending, XmNeditable, &editable, XmNresizeWidth, &resize, XmNcursorPositionVisible,
                  &visible, XmNverifyBell, &bell, XmNnavigationType, &navigation, nullptr);
    EXPECT_EQ(max_length, INT_MAX);
    EXPECT_EQ(blink, 0);  // the view sets 0
    EXPECT_EQ(count, 3);
    EXPECT_EQ(threshold, 5);
    EXPECT_EQ(mw, 5);
    EXPECT_EQ(mh, 5);
    EXPECT_EQ(shadow, 2);
    EXPECT_EQ(highlight, 2);
    EXPECT_TRUE(pending);
    EXPECT_TRUE(editable);
    EXPECT_FALSE(resize);
    EXPECT_TRUE(bell);  // the shell's default audible warning rings
    EXPECT_EQ(navigation, XmTAB_GROUP);
    EXPECT_EQ(v.t().selection_array[0], XmSELECT_POSITION);
    EXPECT_EQ(v.t().selection_array[1], XmSELECT_WORD);
    EXPECT_EQ(v.t().selection_array[2], XmSELECT_LINE);
    XtVaGetValues(w, XmNcolumns, &columns, nullptr);
    EXPECT_EQ(columns, 20);
    // A default selection array with a larger count is not read past.
    FieldOptions o;
    o.args = {A(XmNselectionArrayCount, 8)};
    FieldView more("", o);
    EXPECT_EQ(more.t().selection_array_count, 3);
    // verifyBell left unset follows the shell's audible warning.
    zvtest::TopLevel();
    Widget shell = XtVaAppCreateShell("quiet", "ZvTest", applicationShellWidgetClass, zvtest::XDisplay(),
                                      XmNaudibleWarning, XmNONE, nullptr);
    Widget quiet = XtCreateWidget("tf", xmTextFieldWidgetClass, shell, nullptr, 0);
    EXPECT_FALSE(reinterpret_cast<XmTextFieldWidget>(quiet)->text.verify_bell);
    XtDestroyWidget(shell);
}

TEST(TextFieldResources, ValidationWarnings) {
    ZV_REQUIRE_X();
    struct Case {
        std::vector<Arg> args;
        const char *warning;
        short columns;
        long cursor;
    } cases[] = {
        {{A(XmNcolumns, 0)}, "Invalid columns, must be > 0.", 20, 0},
        {{A(XmNcolumns, -3)}, "Invalid columns, must be > 0.", 20, 0},
        {{A(XmNcursorPosition, -1)}, "Invalid cursor position, must be >= 0.", 20, 0},
        {{A(XmNvalue, reinterpret_cast<XtArgVal>("abc")), A(XmNcursorPosition, 10)}, nullptr, 20, 3},
    };
    for (const Case &c : cases) {
        zvtest::WarningCatcher warnings;
        FieldOptions o;
        o.args = c.args;
        o.realize = false;
        std::string value = "";
        for (const Arg &a : c.args)
            if (std::strcmp(a.name, XmNvalue) == 0) value = reinterpret_cast<const char *>(a.value);
        FieldView v(value, o);
        if (c.warning) {
            EXPECT_TRUE(warnings.Saw(c.warning)) << c.warning;
            EXPECT_EQ(warnings.messages().size(), 1u);
        } else {
            EXPECT_TRUE(warnings.messages().empty());
        }
        EXPECT_EQ(v.t().columns, c.columns);
        EXPECT_EQ(v.t().cursor_position, c.cursor);
    }
    FieldView v("abc");
    Widget w = v.widget();
    zvtest::WarningCatcher warnings;
    XtVaSetValues(w, XmNcolumns, 0, nullptr);
    EXPECT_TRUE(warnings.messages().empty());
    EXPECT_EQ(v.t().columns, 0);
    XtVaSetValues(w, XmNcolumns, -1, nullptr);
    EXPECT_TRUE(warnings.Saw("Invalid columns, must be >= 0."));
    EXPECT_EQ(v.t().columns, 0);
    XmTextFieldSetCursorPosition(w, 2);
    XtVaSetValues(w, XmNcursorPosition, -2L, nullptr);
    EXPECT_TRUE(warnings.Saw("Invalid cursor position, must be >= 0."));
    EXPECT_EQ(XmTextFieldGetCursorPosition(w), 2);
}

TEST(TextFieldResources, GeometryAndSetValues) {
    ZV_REQUIRE_X();
    FieldView v("abc");
    Widget w = v.widget();
    XtVaSetValues(v.shell(), XmNallowShellResize, True, nullptr);
    const int avg = v.t().average_char_width;
    const int M = v.margin();
    const int text_height = v.t().font_ascent + v.t().font_descent;
    EXPECT_EQ(v.width(), 20 * avg + 2 * M);
    EXPECT_EQ(v.height(), text_height + 2 * (5 + 2 + 2));
    XtWidgetGeometry reply;
    XtQueryGeometry(w, nullptr, &reply);
    EXPECT_EQ(reply.width, v.width());
    EXPECT_EQ(reply.height, v.height());
    // The width alone: kept as requested.
    XtVaSetValues(w, XmNwidth, 300, nullptr);
    EXPECT_EQ(v.width(), 300);
    // Columns with width and height unchanged: both recomputed.
    XtVaSetValues(w, XmNcolumns, 10, nullptr);
    EXPECT_EQ(v.width(), 10 * avg + 2 * M);
    // Margins and a taller font change the height.
    XtVaSetValues(w, XmNmarginHeight, 8, nullptr);
    EXPECT_EQ(v.height(), text_height + 2 * (8 + 2 + 2));
    EXPECT_EQ(v.t().margin_top, 8);
    XmFontList big = zvtest::FieldFontList("10x20");
    XtVaSetValues(w, XmNfontList, big, nullptr);
    XmFontListFree(big);
    EXPECT_EQ(v.t().font_ascent + v.t().font_descent, 20);
    EXPECT_EQ(v.height(), 20 + 2 * (8 + 2 + 2));
    EXPECT_EQ(v.t().cursor_width, 6);
    // Extension procedures.
    Dimension *baselines = nullptr;
    int lines = 0;
    ASSERT_TRUE(XmWidgetGetBaselines(w, &baselines, &lines));
    ASSERT_EQ(lines, 1);
    EXPECT_EQ(baselines[0], v.top() + v.t().font_ascent);
    XtFree(reinterpret_cast<char *>(baselines));
    XRectangle rect;
    ASSERT_TRUE(XmWidgetGetDisplayRect(w, &rect));
    EXPECT_EQ(rect.x, M);
    EXPECT_EQ(rect.y, v.top());
    EXPECT_EQ(rect.width, v.width() - 2 * M);
    EXPECT_EQ(rect.height, v.height() - 2 * v.top());
}

// A new value through set-values: cursor at 0, the line back at its
// resting offset, one value-changed; a refusing callback keeps the old
// value, an altering one's text is taken.
int value_changed_count = 0;
bool refuse_set_values = false;
const char *alter_to = nullptr;
void CountValueChanged(Widget, XtPointer, XtPointer call) {
    ++value_changed_count;
    EXPECT_EQ(static_cast<XmAnyCallbackStruct *>(call)->reason, XmCR_VALUE_CHANGED);
    EXPECT_EQ(static_cast<XmAnyCallbackStruct *>(call)->event, nullptr);
}
void VerifySetValues(Widget, XtPointer, XtPointer call) {
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    if (refuse_set_values) cb->doit = False;
    if (alter_to) {
        cb->text->ptr = XtNewString(alter_to);
        cb->text->length = static_cast<int>(std::strlen(alter_to));
    }
}

TEST(TextFieldResources, NewValueThroughSetValues) {
    ZV_REQUIRE_X();
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        zvtest::FieldLayerSettings keep;
        AraSetDirection(direction);
        FieldView v("a much longer old value than fits");
        Widget w = v.widget();
        XmTextFieldSetInsertionPosition(w, 30);
        XtAddCallback(w, XmNvalueChangedCallback, CountValueChanged, nullptr);
        value_changed_count = 0;
        XtVaSetValues(w, XmNvalue, "hello", nullptr);
        zvtest::ProcessPending();
        EXPECT_EQ(Value(w), "hello");
        EXPECT_EQ(XmTextFieldGetCursorPosition(w), 0);
        EXPECT_EQ(value_changed_count, 1);
        EXPECT_EQ(v.t().h_offset, v.margin());
        std::string glyphs = zvtest::FieldGlyphs("hello");
        int total = static_cast<int>(glyphs.size()) * v.cell();
        int x = direction == ARA_DIR_RTL ? v.width() - v.margin() - total : v.margin();
        EXPECT_EQ(v.Band(), zvtest::ExpectedBand(v, {{x, glyphs}}));

        XtAddCallback(w, XmNmodifyVerifyCallback, VerifySetValues, nullptr);
        refuse_set_values = true;
        value_changed_count = 0;
        XtVaSetValues(w, XmNvalue, "refused", nullptr);
        EXPECT_EQ(Value(w), "hello");
        EXPECT_EQ(value_changed_count, 0);
        refuse_set_values = false;
        alter_to = "altered";
        XtVaSetValues(w, XmNvalue, "given", nullptr);
        alter_to = nullptr;
        EXPECT_EQ(Value(w), "altered");
        EXPECT_EQ(value_changed_count, 1);
    }
    // The synthetic get hands out a fresh copy each time.
    FieldView v("copy me");
    char *a = nullptr, *b = nullptr;
    XtVaGetValues(v.widget(), XmNvalue, &a, nullptr);
    XtVaGetValues(v.widget(), XmNvalue, &b, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a, "copy me");
    XtFree(a);
    XtFree(b);
    EXPECT_EQ(Value(v.widget()), "copy me");
    wchar_t *wide = nullptr;
    XtVaGetValues(v.widget(), XmNvalueWcs, &wide, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(wide, L"copy me");
    XtFree(reinterpret_cast<char *>(wide));
    // A wide value at creation.
    FieldOptions o;
    o.args = {A(XmNvalueWcs, reinterpret_cast<XtArgVal>(L"wide"))};
    FieldView wv("ignored", o);
    EXPECT_EQ(Value(wv.widget()), "wide");
}

// A value and a cursor position in one set-values call, as the installed
// toolkit's field takes them: the cursor is first moved (and verified) on
// the old value, clamped to its length, then put where it was asked on the
// new one.  A longer value was measured with the old length (a write past
// the layer's buffer).

TEST(TextFieldResources, ValueAndCursorInOneSetValues) {
    ZV_REQUIRE_X();
    struct Case {
        const char *old_value;
        long old_cursor;
        const char *value;
        long cursor;
        std::vector<std::pair<long, long>> moves;  // what the toolkit's field verifies
    } cases[] = {
        {"", 0, "x", 1, {}},
        {"abc", 0, "abcdef", 5, {{0, 3}}},
        {"abcdef", 6, "ab", 1, {{6, 1}}},
        {"abcdef", 0, "abcdefghij", 3, {{0, 3}}},
        {"", 0, "a value much longer than the field is wide", 40, {}},
    };
    for (int direction : {ARA_DIR_LTR, ARA_DIR_RTL}) {
        zvtest::FieldLayerSettings keep;
        AraSetDirection(direction);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.old_value) + " -> " + c.value);
            FieldView v(c.old_value);
            Widget w = v.widget();
            XmTextFieldSetCursorPosition(w, c.old_cursor);
            zvtest::FieldMoves seen;
            seen.Watch(w);
            XtVaSetValues(w, XmNvalue, c.value, XmNcursorPosition, static_cast<XmTextPosition>(c.cursor),
                          nullptr);
            zvtest::ProcessPending();
            EXPECT_EQ(Value(w), c.value);
            EXPECT_EQ(XmTextFieldGetCursorPosition(w), c.cursor);
            EXPECT_EQ(seen.seen, c.moves);
            // The cursor's place is in view.
            Position x = 0, y = 0;
            ASSERT_TRUE(XmTextFieldPosToXY(w, c.cursor, &x, &y));
            EXPECT_GE(x, v.margin() - 1);
            EXPECT_LE(x, v.width() - v.margin());
        }
    }
}

// A modify-verify callback that edits the field while a new value is being
// set edits the new value, and that edit stays: the value-changed callbacks
// reported it.  A refusal puts the old value back.  (The toolkit's field
// ends the same way in each case.)
struct EditInVerify {
    enum Deed { kReplace, kReplaceAndRefuse, kReplaceAndChangeBlock, kSetString } deed;
    bool inside = false;
    std::vector<std::string> field_seen, block_seen, changed_seen;
};
void VerifyAndEdit(Widget w, XtPointer client, XtPointer call) {
    auto *r = static_cast<EditInVerify *>(client);
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    r->field_seen.push_back(Value(w));
    r->block_seen.push_back(std::string(cb->text->ptr ? cb->text->ptr : "", cb->text->length));
    if (r->inside) return;
    r->inside = true;
    if (r->deed == EditInVerify::kSetString)
        XmTextFieldSetString(w, const_cast<char *>("own"));
    else
        XmTextFieldReplace(w, 0, 1, const_cast<char *>("Z"));
    r->inside = false;
    if (r->deed == EditInVerify::kReplaceAndRefuse) cb->doit = False;
    if (r->deed == EditInVerify::kReplaceAndChangeBlock) {
        cb->text->ptr = XtNewString("blk");
        cb->text->length = 3;
    }
}
void ValueReported(Widget w, XtPointer client, XtPointer) {
    static_cast<EditInVerify *>(client)->changed_seen.push_back(Value(w));
}

TEST(TextFieldResources, EditByAVerifyCallbackDuringSetValuesStays) {
    ZV_REQUIRE_X();
    zvtest::FieldLayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    struct Case {
        EditInVerify::Deed deed;
        const char *value;
        std::vector<std::string> changed;
    } cases[] = {
        {EditInVerify::kReplace, "Zew value", {"Zew value", "Zew value"}},
        {EditInVerify::kReplaceAndChangeBlock, "Zew value", {"Zew value", "Zew value"}},
        {EditInVerify::kSetString, "own", {"own", "own"}},
        {EditInVerify::kReplaceAndRefuse, "old value", {"Zew value"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        FieldView v("old value");
        Widget w = v.widget();
        EditInVerify r;
        r.deed = c.deed;
        XtAddCallback(w, XmNmodifyVerifyCallback, VerifyAndEdit, &r);
        XtAddCallback(w, XmNvalueChangedCallback, ValueReported, &r);
        XtVaSetValues(w, XmNvalue, "new value", nullptr);
        zvtest::ProcessPending();
        EXPECT_EQ(Value(w), c.value);
        EXPECT_EQ(r.changed_seen, c.changed);
        // The callbacks see the new value in the field and in the block.
        ASSERT_EQ(r.field_seen.size(), 2u);
        EXPECT_EQ(r.field_seen[0], "new value");
        EXPECT_EQ(r.block_seen[0], "new value");
        EXPECT_EQ(v.t().string_length, static_cast<int>(std::strlen(c.value)));
        // Drawn as it is.
        v.Redraw();
        EXPECT_EQ(v.Band(), zvtest::ExpectedBand(v, {{v.margin(), zvtest::FieldGlyphs(c.value)}}));
    }
}

// renderTable, the toolkit's current name of the font list, names the same
// resource: at creation, in set-values and get-values, from an argument list
// or a resource file, and the later of the two names given wins (as the
// toolkit's field takes them).  Heights: "12x24" 24 + 18, "6x13" 13 + 18,
// "9x15" 15 + 18.
TEST(TextFieldResources, RenderTableIsTheFontList) {
    ZV_REQUIRE_X();
    Display *dpy = zvtest::XDisplay();
    zvtest::TopLevel();
    XmFontList big = zvtest::FieldFontList("12x24"), small = zvtest::FieldFontList("6x13");
    XrmDatabase db = XtDatabase(dpy);
    XrmPutLineResource(&db, "ZvTest*rtDb.renderTable: 12x24");
    XrmPutLineResource(&db, "ZvTest*flDb.fontList: 12x24");
    XrmPutLineResource(&db, "ZvTest*bothDb.renderTable: 12x24");
    XrmPutLineResource(&db, "ZvTest*bothDb.fontList: 9x15");
    struct Case {
        const char *name;
        std::vector<Arg> args;
        int height;
    } cases[] = {
        {"plain", {}, 31},
        {"rt", {A(XmNrenderTable, reinterpret_cast<XtArgVal>(big))}, 42},
        {"fl", {A(XmNfontList, reinterpret_cast<XtArgVal>(big))}, 42},
        {"flThenRt", {A(XmNfontList, reinterpret_cast<XtArgVal>(big)), A(XmNrenderTable, reinterpret_cast<XtArgVal>(small))}, 31},
        {"rtThenFl", {A(XmNrenderTable, reinterpret_cast<XtArgVal>(small)), A(XmNfontList, reinterpret_cast<XtArgVal>(big))}, 42},
        {"rtDb", {}, 42},
        {"flDb", {A(XmNrenderTable, reinterpret_cast<XtArgVal>(small))}, 42},
        {"bothDb", {}, 42},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Widget shell = XtVaAppCreateShell("rtshell", "ZvTest", applicationShellWidgetClass, dpy,
                                          XmNallowShellResize, True, nullptr);
        Widget w = XtCreateManagedWidget(c.name, xmTextFieldWidgetClass, shell, c.args.data(),
                                         static_cast<Cardinal>(c.args.size()));
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        EXPECT_EQ(w->core.height, c.height);
        XmFontList by_rt = nullptr, by_fl = nullptr;
        XtVaGetValues(w, XmNrenderTable, &by_rt, XmNfontList, &by_fl, nullptr);
        EXPECT_NE(by_rt, nullptr);
        EXPECT_EQ(by_rt, by_fl);
        EXPECT_EQ(by_rt, reinterpret_cast<XmTextFieldWidget>(w)->text.font_list);
        XtDestroyWidget(shell);
    }
    // Set-values under either name; of both, the later one.
    Widget shell = XtVaAppCreateShell("rtshell", "ZvTest", applicationShellWidgetClass, dpy,
                                      XmNallowShellResize, True, nullptr);
    Widget w = XtVaCreateManagedWidget("set", xmTextFieldWidgetClass, shell, XmNvalue, "abc", nullptr);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    struct Step {
        std::vector<Arg> args;
        int height;
    } steps[] = {
        {{A(XmNrenderTable, reinterpret_cast<XtArgVal>(big))}, 42},
        {{A(XmNfontList, reinterpret_cast<XtArgVal>(small))}, 31},
        {{A(XmNfontList, reinterpret_cast<XtArgVal>(small)), A(XmNrenderTable, reinterpret_cast<XtArgVal>(big))}, 42},
        {{A(XmNrenderTable, reinterpret_cast<XtArgVal>(big)), A(XmNfontList, reinterpret_cast<XtArgVal>(small))}, 31},
    };
    for (Step &step : steps) {
        XtSetValues(w, step.args.data(), static_cast<Cardinal>(step.args.size()));
        zvtest::ProcessPending();
        EXPECT_EQ(w->core.height, step.height);
        EXPECT_EQ(reinterpret_cast<XmTextFieldWidget>(w)->text.font_ascent +
                      reinterpret_cast<XmTextFieldWidget>(w)->text.font_descent,
                  step.height - 18);
    }
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
    XmFontListFree(big);
    XmFontListFree(small);
}

// Fonts written for one test as BDF into a directory of their own, which
// joins the server's font path while the test runs.
class ExtraFonts {
public:
    struct Glyph {
        int code, width;
    };
    ExtraFonts() {
        char name[] = "/tmp/zv-fonts-XXXXXX";
        if (mkdtemp(name)) dir_ = name;
    }
    ~ExtraFonts() {
        Display *dpy = zvtest::XDisplay();
        if (!saved_.empty()) {
            std::vector<char *> path;
            for (std::string &p : saved_) path.push_back(&p[0]);
            XSetFontPath(dpy, path.data(), static_cast<int>(path.size()));
            XSync(dpy, False);
        }
        for (const std::string &f : files_) std::remove((dir_ + "/" + f).c_str());
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    ExtraFonts(const ExtraFonts &) = delete;
    ExtraFonts &operator=(const ExtraFonts &) = delete;
    // A 13-pixel font of the given glyphs (solid boxes), QUAD_WIDTH 0.
    void Add(const std::string &family, const std::vector<Glyph> &glyphs) {
        std::string xlfd = "-zv-" + family + "-medium-r-normal--13-120-75-75-p-70-iso8859-1";
        std::string file = family + ".bdf";
        std::FILE *f = std::fopen((dir_ + "/" + file).c_str(), "w");
        ASSERT_NE(f, nullptr);
        int widest = 1;
        for (const Glyph &g : glyphs) widest = std::max(widest, g.width);
        std::fprintf(f, "STARTFONT 2.1\nFONT %s\nSIZE 12 75 75\nFONTBOUNDINGBOX %d 13 0 -2\n", xlfd.c_str(),
                     widest);
        std::fprintf(f, "STARTPROPERTIES 4\nFONT_ASCENT 11\nFONT_DESCENT 2\nDEFAULT_CHAR %d\nQUAD_WIDTH 0\n"
                        "ENDPROPERTIES\nCHARS %zu\n",
                     glyphs.front().code, glyphs.size());
        for (const Glyph &g : glyphs) {
            std::fprintf(f, "STARTCHAR c%02x\nENCODING %d\nSWIDTH %d 0\nDWIDTH %d 0\nBBX %d 13 0 -2\nBITMAP\n",
                         g.code, g.code, g.width * 1000 / 12, g.width, g.width);
            for (int row = 0; row < 13; ++row) {
                for (int bit = 0; bit < (g.width + 7) / 8 * 8; bit += 8) {
                    int n = std::min(8, g.width - bit);
                    std::fprintf(f, "%02X", (0xFF << (8 - n)) & 0xFF);
                }
                std::fprintf(f, "\n");
            }
            std::fprintf(f, "ENDCHAR\n");
        }
        std::fprintf(f, "ENDFONT\n");
        ASSERT_EQ(std::fclose(f), 0);
        files_.push_back(file);
        fonts_dir_ += file + " " + xlfd + "\n";
    }
    // Writes fonts.dir and puts the directory at the end of the font path.
    void Install() {
        std::FILE *f = std::fopen((dir_ + "/fonts.dir").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%zu\n%s", files_.size(), fonts_dir_.c_str());
        ASSERT_EQ(std::fclose(f), 0);
        files_.push_back("fonts.dir");
        Display *dpy = zvtest::XDisplay();
        int n = 0;
        char **path = XGetFontPath(dpy, &n);
        for (int i = 0; i < n; ++i) saved_.push_back(path[i]);
        XFreeFontPath(path);
        std::vector<std::string> grown = saved_;
        grown.push_back(dir_);
        std::vector<char *> p;
        for (std::string &s : grown) p.push_back(&s[0]);
        XSetFontPath(dpy, p.data(), static_cast<int>(p.size()));
        XSync(dpy, False);
    }

private:
    std::string dir_, fonts_dir_;
    std::vector<std::string> files_, saved_;
};

// The average character width of a font without a usable QUAD_WIDTH is
// the width of "0", or its maximum width when it has no "0"; the preferred
// width and the auto-scroll's reach past the edge follow it.
TEST(TextFieldResources, AverageWidthWithoutQuadWidth) {
    ZV_REQUIRE_X();
    ExtraFonts fonts;
    std::vector<ExtraFonts::Glyph> letters;
    for (int c = 'a'; c <= 'z'; ++c) letters.push_back({c, c == 'm' ? 11 : 7});
    fonts.Add("zvnozero", letters);
    std::vector<ExtraFonts::Glyph> with_zero = letters;
    with_zero.insert(with_zero.begin(), {'0', 9});
    fonts.Add("zvzero", with_zero);
    fonts.Install();
    struct Case {
        const char *font;
        int average;
    } cases[] = {{"-zv-zvnozero-*", 11}, {"-zv-zvzero-*", 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        FieldOptions o;
        o.font = c.font;
        o.columns = 10;
        FieldView v("abcdefghijklmnopqrstuvwxyz", o);
        ASSERT_NE(v.t().font, nullptr);
        EXPECT_EQ(static_cast<XFontStruct *>(v.t().font)->max_bounds.width, 11);
        EXPECT_EQ(v.t().average_char_width, c.average);
        EXPECT_EQ(v.width(), 10 * c.average + 2 * v.margin());
        // Dragged past either edge, the selection reaches one average
        // character beyond it.
        Widget w = v.widget();
        const int M = v.margin(), y = v.height() / 2;
        Time t = zvtest::TimesFromNow(w, 50);
        zvtest::Dispatch(w, {zvtest::Button(w, ButtonPress, Button1, M + 20, t),
                             zvtest::Motion(w, v.width() - 2, y, t + 5, Button1Mask)});
        EXPECT_EQ(v.t().select_pos_x, v.width() + c.average - M + 1);
        zvtest::Dispatch(w, {zvtest::Motion(w, 1, y, t + 10, Button1Mask)});
        EXPECT_EQ(v.t().select_pos_x, M - c.average - 1);
        zvtest::Dispatch(w, {zvtest::Button(w, ButtonRelease, Button1, 1, t + 15, Button1Mask)});
        EXPECT_EQ(v.t().select_id, 0u);
    }
}

// Cursor pixmaps by font height; fields with the same font and colours
// share their GCs and stencils.
TEST(TextFieldResources, CursorSizeAndSharing) {
    ZV_REQUIRE_X();
    struct Case {
        const char *font;
        int height, width;
    } cases[] = {{"fixed", 13, 5}, {"ara0915f8X", 16, 5}, {"10x20", 20, 6}};
    for (const Case &c : cases) {
        FieldOptions o;
        o.font = c.font;
        FieldView v("abc", o);
        EXPECT_EQ(v.t().cursor_height, c.height) << c.font;
        EXPECT_EQ(v.t().cursor_width, c.width) << c.font;
    }
    FieldView a("one"), b("two");
    EXPECT_EQ(a.t().gc, b.t().gc);
    EXPECT_EQ(a.t().image_gc, b.t().image_gc);
    EXPECT_EQ(a.t().save_gc, b.t().save_gc);
    EXPECT_EQ(a.t().cursor, b.t().cursor);
    EXPECT_EQ(a.t().add_mode_cursor, b.t().add_mode_cursor);
    // Drawing one field then the other leaves the first one's pixels.
    std::vector<uint32_t> before = a.Band();
    XmTextFieldSetString(b.widget(), const_cast<char *>("changed"));
    zvtest::ProcessPending();
    a.Redraw();
    EXPECT_EQ(a.Band(), before);
}

// A set-values call hides the cursor on the toolkit's copy of the record,
// freed when the call returns: drawing another field and this one again
// afterwards must not reach that copy (the address sanitizer's check).
TEST(TextFieldResources, SetValuesWhileTheCursorShows) {
    ZV_REQUIRE_X();
    FieldOptions o;
    o.cursor = true;
    FieldView a("one", o), b("two", o);
    XSetInputFocus(zvtest::XDisplay(), XtWindow(a.shell()), RevertToParent, CurrentTime);
    XmProcessTraversal(a.widget(), XmTRAVERSE_CURRENT);
    zvtest::ProcessPending();
    ASSERT_TRUE(a.t().has_focus);
    for (Arg arg : {A(XmNcursorPositionVisible, False), A(XmNmarginWidth, 7), A(XmNcursorPositionVisible, True)}) {
        XtSetValues(a.widget(), &arg, 1);
        zvtest::ProcessPending();
        b.Redraw();
        XmTextFieldSetString(b.widget(), const_cast<char *>("three"));
        a.Redraw();
        XmTextFieldSetInsertionPosition(a.widget(), 1);
        zvtest::ProcessPending();
    }
    EXPECT_EQ(a.t().margin_width, 7);
}

// resizeWidth: a value longer than the field grows it by its overflow.
TEST(TextFieldResources, ResizeWidthGrowsWithTheText) {
    ZV_REQUIRE_X();
    FieldOptions o;
    o.columns = 5;
    o.args = {A(XmNresizeWidth, True)};
    FieldView v("abc", o);
    XtVaSetValues(v.shell(), XmNallowShellResize, True, nullptr);
    XmTextFieldSetString(v.widget(), const_cast<char *>("a value of thirty characters!!"));
    zvtest::ProcessPending();
    EXPECT_EQ(v.width(), 30 * v.cell() + 2 * v.margin());
}

// Destroying a field that blinks, owns the selection and the destination:
// timers and ownership go with it.
TEST(TextFieldResources, DestroyWithTimersPending) {
    ZV_REQUIRE_X();
    Display *dpy = zvtest::XDisplay();
    zvtest::TopLevel();
    Widget shell = XtVaAppCreateShell("blink", "ZvTest", applicationShellWidgetClass, dpy, nullptr);
    Widget w = XtVaCreateManagedWidget("tf", xmTextFieldWidgetClass, shell, XmNvalue, "blinking",
                                       XmNblinkRate, 0, nullptr);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    XmTextFieldWidget tf = reinterpret_cast<XmTextFieldWidget>(w);
    tf->text.has_focus = True;  // as the focus actions leave it
    XtVaSetValues(w, XmNblinkRate, 50, nullptr);
    EXPECT_NE(tf->text.timer_id, 0u);
    XmTextFieldSetSelection(w, 0, 4, Now());
    XmTextFieldInsert(w, 0, const_cast<char *>("x"));
    EXPECT_EQ(XmGetDestination(dpy), w);
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
    EXPECT_EQ(XmGetDestination(dpy), nullptr);
    // Let any timer the field left fire: none may touch it.
    XtAppContext app = zvtest::App();
    bool fired = false;
    XtAppAddTimeOut(app, 150, [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; }, &fired);
    while (!fired) XtAppProcessEvent(app, XtIMAll);
    zvtest::ProcessPending();
}

}  // namespace
