// The insertion cursor is drawn where the next character typed on the
// active keyboard appears, and the view keeps that place in sight.  Read
// back from the window in the "zvcodes" font (every code drawn as its own
// hex number): the cursor's drawn place against the cell the typed
// character is then drawn in, for both keyboards, both directions, mixed
// lines, lines longer than the window, word wrap on and off; in the
// multi-line text and in the text field.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "ara.h"
#include "ara_notation.h"
#include "editor.h"
#include "editor_in_process.h"
#include "glyph_cells.h"
#include "key_events.h"
#include "layout_p.h"
#include "output_p.h"
#include "textfield_p.h"

using ara_test::Ar;

namespace {

const zvtest::CodeCells &Codes() {
    static const zvtest::CodeCells codes;
    return codes;
}

// The layer's settings, put back as they were.
struct Settings {
    Settings() {
        ara_test::UnsetArEnvironment();
        AraSelectSlot(1);  // the context is read from the environment first
    }
    ~Settings() {
        AraSetDirection(direction);
        AraSetKbdLang(kbd);
        AraSetState(state);
        _XmTextLastKbdLang = AraGetKbdLang();
        zvtext::EmptyPosToXYCache();
    }
    int direction = AraGetDirection(), kbd = AraGetKbdLang(), state = AraGetState();
};

void UseKeyboard(int kbd) {
    AraSetKbdLang(kbd);
    _XmTextLastKbdLang = kbd;
}

// The key typing one character on a keyboard: "q" on the Latin one, and
// on the Arabic one the key the keyboard map turns into waw, which joins
// nothing, so that no neighbour changes its shape (the lines below use
// only letters that join nothing either: alef, dal, reh, zain).
KeySym KeyFor(int kbd) {
    if (kbd == ARA_KBD_LATIN) return XK_q;
    for (int c = 0x21; c < 0x7F; ++c)
        if (AraMapKbdChar(c) == 0xE8) return static_cast<KeySym>(c);
    ADD_FAILURE() << "no key types waw";
    return XK_q;
}

uint32_t Rgb(Pixel p) { return static_cast<uint32_t>(p & 0xFFFFFF); }

// A widget typed into, seen through its window's pixels.
class Typed {
  public:
    virtual ~Typed() = default;
    virtual Widget w() const = 0;
    // The window, with the cursor shown and with it hidden.
    virtual void Pictures(std::vector<uint32_t> *shown, std::vector<uint32_t> *hidden) const = 0;
    // The band of each text row of a picture.
    virtual std::vector<std::vector<uint32_t>> Rows(const std::vector<uint32_t> &px) const = 0;
    virtual Pixel Ink() const = 0;
    virtual int RowAt(int y) const = 0;
    // The glyph boundary a cursor whose stem is in column `stem` marks.
    virtual int Boundary(int stem) const = 0;
    // Line x minus window x: what scrolling has moved the text by.
    virtual int Shift() const = 0;
    // The text area's left and right edges.
    virtual int Left() const = 0;
    virtual int Right() const = 0;
    virtual bool Rtl() const { return AraGetDirection() == ARA_DIR_RTL; }
    // The view cannot scroll further towards the end of the widest line
    // (a scroll bar's range ends there).
    virtual bool ScrolledToTheEnd() const { return false; }

    int width() const { return w()->core.width; }
    std::vector<uint32_t> Window() const {
        zvtest::ProcessPending();
        XSync(zvtest::XDisplay(), False);
        zvtest::ProcessPending();
        return zvtest::Pixels(zvtest::XDisplay(), XtWindow(w()), 0, 0, static_cast<unsigned>(width()),
                              w()->core.height);
    }
    // The band of a row of text whose baseline is at `baseline`.
    std::vector<uint32_t> Band(const std::vector<uint32_t> &px, int baseline) const {
        const int top = baseline - Codes().AboveBaseline(), wd = width();
        if (top < 0 || top + Codes().InkRows() > w()->core.height) return {};
        return std::vector<uint32_t>(px.begin() + static_cast<long>(top) * wd,
                                     px.begin() + static_cast<long>(top + Codes().InkRows()) * wd);
    }
};

// A focused multi-line text drawn in "zvcodes", not blinking.
class TypedText : public Typed {
  public:
    TypedText(const std::string &value, bool wrap, int columns, bool scrolled) {
        zvtest::TopLevel();
        shell_ = XtVaAppCreateShell("typed", "ZvTest", applicationShellWidgetClass, zvtest::XDisplay(),
                                    XmNx, 0, XmNy, 0, nullptr);
        fonts_ = zvtest::FontList("zvcodes");
        std::vector<Arg> args = {zvtest::A(XmNfontList, (XtArgVal)fonts_),
                                 zvtest::A(XmNvalue, (XtArgVal)value.c_str()),
                                 zvtest::A(XmNeditMode, XmMULTI_LINE_EDIT),
                                 zvtest::A(XmNrows, 4),
                                 zvtest::A(XmNcolumns, columns),
                                 zvtest::A(XmNwordWrap, wrap),
                                 zvtest::A(XmNblinkRate, 0),
                                 zvtest::A(XmNcursorPositionVisible, True)};
        w_ = scrolled ? XmCreateScrolledText(shell_, const_cast<char *>("text"), args.data(), args.size())
                      : XmCreateText(shell_, const_cast<char *>("text"), args.data(), args.size());
        XtManageChild(w_);
        XtRealizeWidget(shell_);
        zvtest::ProcessPending();
        XmProcessTraversal(w_, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    // A text made elsewhere (the editor's), looked at but not owned.
    explicit TypedText(Widget text) : w_(text) {}
    ~TypedText() override {
        if (!shell_) return;
        XtDestroyWidget(shell_);
        zvtest::ProcessPending();
        XmFontListFree(fonts_);
    }
    TypedText(const TypedText &) = delete;
    TypedText &operator=(const TypedText &) = delete;

    Widget w() const override { return w_; }
    XmTextWidget tw() const { return reinterpret_cast<XmTextWidget>(w_); }
    OutputData data() const { return tw()->text.output->data; }
    void Pictures(std::vector<uint32_t> *shown, std::vector<uint32_t> *hidden) const override {
        *shown = Window();
        zvtext::CursorOff(tw());
        *hidden = Window();
        zvtext::CursorOn(tw());
        zvtest::ProcessPending();
    }
    std::vector<std::vector<uint32_t>> Rows(const std::vector<uint32_t> &px) const override {
        std::vector<std::vector<uint32_t>> rows;
        for (int row = 0; row < data()->number_lines; ++row)
            rows.push_back(Band(px, data()->top_margin + row * data()->line_height + data()->font_ascent));
        return rows;
    }
    Pixel Ink() const override { return tw()->primitive.foreground; }
    int RowAt(int y) const override { return (y - data()->top_margin) / data()->line_height; }
    // The I-beam's stem is the column left of the boundary.
    int Boundary(int stem) const override { return stem + 1; }
    int Shift() const override { return zvtext::ScrollShift(tw()); }
    int Left() const override { return data()->left_margin; }
    int Right() const override { return width() - data()->right_margin; }
    bool ScrolledToTheEnd() const override {
        return data()->hbar && data()->h_offset >= data()->scroll_width - (Right() - Left());
    }

  private:
    Widget shell_ = nullptr, w_ = nullptr;
    XmFontList fonts_ = nullptr;
};

// A focused text field drawn in "zvcodes", not blinking.
class TypedField : public Typed {
  public:
    TypedField(const std::string &value, int columns) {
        zvtest::TopLevel();
        shell_ = XtVaAppCreateShell("typedfield", "ZvTest", applicationShellWidgetClass, zvtest::XDisplay(),
                                    XmNx, 0, XmNy, 0, nullptr);
        fonts_ = zvtest::FontList("zvcodes");
        std::vector<Arg> args = {zvtest::A(XmNfontList, (XtArgVal)fonts_),
                                 zvtest::A(XmNvalue, (XtArgVal)value.c_str()),
                                 zvtest::A(XmNcolumns, columns),
                                 zvtest::A(XmNblinkRate, 0),
                                 zvtest::A(XmNcursorPositionVisible, True)};
        w_ = XtCreateManagedWidget("tf", xmTextFieldWidgetClass, shell_, args.data(),
                                   static_cast<Cardinal>(args.size()));
        XtRealizeWidget(shell_);
        zvtest::ProcessPending();
        XmProcessTraversal(w_, XmTRAVERSE_CURRENT);
        zvtest::ProcessPending();
    }
    ~TypedField() override {
        XtDestroyWidget(shell_);
        zvtest::ProcessPending();
        XmFontListFree(fonts_);
    }
    TypedField(const TypedField &) = delete;
    TypedField &operator=(const TypedField &) = delete;

    Widget w() const override { return w_; }
    XmTextFieldWidget tf() const { return reinterpret_cast<XmTextFieldWidget>(w_); }
    XmTextFieldPart &t() const { return tf()->text; }
    int Margin() const {
        return t().margin_width + tf()->primitive.shadow_thickness + tf()->primitive.highlight_thickness;
    }
    void Pictures(std::vector<uint32_t> *shown, std::vector<uint32_t> *hidden) const override {
        *shown = Window();
        _XmTextFieldDrawInsertionPoint(tf(), False);
        *hidden = Window();
        _XmTextFieldDrawInsertionPoint(tf(), True);
        zvtest::ProcessPending();
    }
    std::vector<std::vector<uint32_t>> Rows(const std::vector<uint32_t> &px) const override {
        const int top = t().margin_top + tf()->primitive.shadow_thickness + tf()->primitive.highlight_thickness;
        return {Band(px, top + t().font_ascent)};
    }
    Pixel Ink() const override { return tf()->primitive.foreground; }
    int RowAt(int) const override { return 0; }
    // The field places its cursor one pixel left of the boundary in a
    // left-to-right line.
    int Boundary(int stem) const override { return Rtl() ? stem + 1 : stem + 2; }
    // A right-to-left value ends at the width less the offset, a
    // left-to-right one starts at the offset.
    int Shift() const override { return Rtl() ? static_cast<int>(t().h_offset) : -static_cast<int>(t().h_offset); }
    int Left() const override { return Margin(); }
    int Right() const override { return width() - Margin(); }

  private:
    Widget shell_ = nullptr, w_ = nullptr;
    XmFontList fonts_ = nullptr;
};

// Where the cursor is drawn: its boundary, on which text row.
struct Place {
    bool found = false;
    int boundary = 0, row = -1, shift = 0;
};

Place CursorPlace(const Typed &v, std::vector<std::vector<uint32_t>> *rows = nullptr) {
    std::vector<uint32_t> shown, hidden;
    v.Pictures(&shown, &hidden);
    zvtest::DrawnCursor c = zvtest::FindDrawnCursor(shown, hidden, v.width());
    Place p;
    p.found = c.found;
    p.boundary = v.Boundary(c.stem);
    p.row = v.RowAt((c.top + c.bottom) / 2);
    p.shift = v.Shift();
    if (rows) *rows = v.Rows(hidden);
    return p;
}

// The code of the glyph one key on keyboard `kbd` types, alone on a line:
// the lines typed into hold neither it nor a pair of neighbours that would
// read as it.
int TypedCode(int kbd) {
    static int codes[3] = {-1, -1, -1};
    int &code = codes[kbd == ARA_KBD_ARABIC ? 2 : 1];
    if (code >= 0) return code;
    const int keep = AraGetKbdLang();
    UseKeyboard(kbd);
    {
        TypedText v("", false, 10, false);
        zvkeys::TypeEach(v.w(), {{KeyFor(kbd), 0}});
        std::vector<uint32_t> shown, hidden;
        v.Pictures(&shown, &hidden);
        std::vector<std::vector<uint32_t>> rows = v.Rows(hidden);
        code = rows.empty() ? -1 : Codes().Single(rows[0], v.width(), Rgb(v.Ink()));
    }
    UseKeyboard(keep);
    EXPECT_GE(code, 0) << "the typed glyph is not found";
    return code;
}

// Reads where the cursor is drawn, types one character on keyboard `kbd`
// and finds where it is drawn: the new cell must end (right-to-left) or
// start (left-to-right) where the cursor stood, in line coordinates, and
// both must lie inside the text area.  With `room`, the cell the character
// takes must be in sight before it is typed as well, unless a scroll bar's
// range keeps it beyond the end of the widest line (the character typed is
// brought in view by the scroll that follows it).
void TypeAndCompare(Typed &v, int kbd, bool room) {
    const int cell = zvtest::CodeCells::kWidth;
    const int code = TypedCode(kbd);
    ASSERT_GE(code, 0);
    const Place at = CursorPlace(v);
    ASSERT_TRUE(at.found) << "no cursor drawn";
    EXPECT_GE(at.boundary, v.Left()) << "cursor left of the text area";
    EXPECT_LE(at.boundary, v.Right()) << "cursor right of the text area";
    const bool rtl = v.Rtl();
    if (room && !v.ScrolledToTheEnd()) {
        const int from = rtl ? at.boundary - cell : at.boundary;
        EXPECT_TRUE(from >= v.Left() && from + cell <= v.Right())
            << "the next character's cell " << from << " is out of sight";
    }

    zvkeys::TypeEach(v.w(), {{KeyFor(kbd), 0}});
    std::vector<std::vector<uint32_t>> rows;
    const Place then = CursorPlace(v, &rows);
    int found = 0, x = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::vector<int> xs = Codes().Find(rows[row], v.width(), Rgb(v.Ink()), static_cast<unsigned char>(code));
        found += static_cast<int>(xs.size());
        if (static_cast<int>(row) == at.row && xs.size() == 1) x = xs[0];
    }
    ASSERT_EQ(found, 1) << "the typed character is not drawn once";
    ASSERT_NE(x, 0) << "the typed character is not on the cursor's row";
    const int glyph = x + then.shift, edge = at.boundary + at.shift;
    EXPECT_EQ(rtl ? glyph + cell : glyph, edge)
        << "typed at window x " << x << ", cursor drawn at " << at.boundary << " (scrolled by "
        << then.shift - at.shift << ")";
    EXPECT_TRUE(x >= v.Left() && x + cell <= v.Right()) << "the typed character at " << x << " is out of sight";
    ASSERT_TRUE(then.found);
    EXPECT_TRUE(then.boundary >= v.Left() && then.boundary <= v.Right()) << "cursor afterwards at " << then.boundary;
}

// ---- The multi-line text. ----

// A line in one set-up; every listed position (-1: the End key from the
// line's start) is tried with both keyboards.
struct TextLine {
    int direction;
    const char *line;  // notation; neither "q" nor waw ("W") occurs in it
    bool wrap;
    int columns;
    bool scrolled;
    std::vector<int> positions;  // empty: every position
};

std::string Describe(const TextLine &c) {
    return std::string(c.direction == ARA_DIR_RTL ? "rtl" : "ltr") + " \"" + c.line + "\"" +
           (c.wrap ? " wrapped" : "") + " in " + std::to_string(c.columns) + " columns" +
           (c.scrolled ? " scrolled" : "");
}

void CheckTextLine(const TextLine &c) {
    SCOPED_TRACE(Describe(c));
    AraSetDirection(c.direction);
    const std::string value = Ar(c.line);
    std::vector<int> positions = c.positions;
    if (positions.empty())
        for (int p = 0; p <= static_cast<int>(value.size()); ++p) positions.push_back(p);
    TypedText v(value, c.wrap, c.columns, c.scrolled);
    for (int kbd : {ARA_KBD_LATIN, ARA_KBD_ARABIC})
        for (int p : positions) {
            SCOPED_TRACE(std::string(kbd == ARA_KBD_ARABIC ? "arabic" : "latin") + " keyboard at " +
                         (p < 0 ? std::string("End") : std::to_string(p)));
            UseKeyboard(kbd);
            XmTextSetString(v.w(), const_cast<char *>(value.c_str()));
            XmTextSetInsertionPosition(v.w(), p < 0 ? 0 : p);
            if (p < 0) zvkeys::TypeEach(v.w(), {{XK_End, 0}});
            TypeAndCompare(v, kbd, !c.wrap);
        }
}

const char kLongRtl[] = "DAR ZAD RAZ DRA ZAR DAD RAD ZARA DARA latin words that scrolls";

// The reported case: a right-to-left line longer than the window,
// ending in Latin words; End, then typing, in a plain and a scrolled text.
TEST(CursorInsertion, EndOfARightToLeftLineEndingInLatin) {
    ZV_REQUIRE_X();
    Settings keep;
    for (bool scrolled : {false, true}) CheckTextLine({ARA_DIR_RTL, kLongRtl, false, 30, scrolled, {-1}});
}

TEST(CursorInsertion, TextEveryPlaceOfMixedLines) {
    ZV_REQUIRE_X();
    Settings keep;
    const TextLine lines[] = {
        // Mixed lines, both directions, every position.
        {ARA_DIR_RTL, "DAR ab ZAD cd", false, 30, false, {}},
        {ARA_DIR_LTR, "DAR ab ZAD cd", false, 30, false, {}},
        {ARA_DIR_RTL, "ab DARZ cd", false, 30, false, {}},
        {ARA_DIR_LTR, "ab DARZ cd", false, 30, false, {}},
        // Arabic-Indic numbers.
        {ARA_DIR_RTL, "DA `1`2 ab", false, 30, false, {}},
        {ARA_DIR_LTR, "ab `1`2 DA", false, 30, false, {}},
        // Several lines.
        {ARA_DIR_RTL, "ab\nZAD\n\nDAR cd", false, 30, false, {}},
    };
    for (const TextLine &l : lines) CheckTextLine(l);
}

TEST(CursorInsertion, TextLinesLongerThanTheWindow) {
    ZV_REQUIRE_X();
    Settings keep;
    const std::string ltr_long = "latin words then DAR ZAD RAZ DRA ZAR DAD RAD ZARA DARA";
    const std::string rtl_start = "latin words first DAR ZAD RAZ DRA ZAR DAD RAD ZARA DARA";
    const TextLine lines[] = {
        {ARA_DIR_RTL, kLongRtl, false, 30, false, {-1, 0, 20, 37, 38, 44, 50, 61, 62}},
        {ARA_DIR_RTL, kLongRtl, false, 30, true, {-1, 0, 20, 37, 38, 50, 61}},
        {ARA_DIR_RTL, rtl_start.c_str(), false, 30, false, {-1, 0, 6, 17, 18, 30, 55}},
        {ARA_DIR_LTR, ltr_long.c_str(), false, 30, false, {-1, 0, 10, 17, 25, 40, 54}},
        {ARA_DIR_LTR, ltr_long.c_str(), false, 30, true, {0, 17, 25, 40}},
        // Word wrap: the long lines broken into rows that fit.
        {ARA_DIR_RTL, kLongRtl, true, 30, false, {-1, 0, 3, 12, 20, 28, 37, 44, 50, 61, 62}},
        {ARA_DIR_LTR, ltr_long.c_str(), true, 30, false, {-1, 0, 5, 16, 17, 25, 40, 54}},
    };
    for (const TextLine &l : lines) CheckTextLine(l);
}

// A keyboard switched by a key moves the cursor at once to where that
// keyboard's next character goes, and the view follows it, also without
// blinking: the text's own Alt+Shift bindings and the layer's toggle key
// (Ctrl+T) reaching self-insert.
TEST(CursorInsertion, TextKeyboardSwitchMovesTheCursorAtOnce) {
    ZV_REQUIRE_X();
    Settings keep;
    struct Switch {
        const char *what;
        int from, to;
        zvkeys::Key key;
    } switches[] = {
        {"Alt+Shift_R", ARA_KBD_LATIN, ARA_KBD_ARABIC, {XK_Shift_R, Mod1Mask}},
        {"Alt+Shift_L", ARA_KBD_ARABIC, ARA_KBD_LATIN, {XK_Shift_L, Mod1Mask}},
        {"Ctrl+T", ARA_KBD_LATIN, ARA_KBD_ARABIC, {XK_t, ControlMask}},
        {"Ctrl+T", ARA_KBD_ARABIC, ARA_KBD_LATIN, {XK_t, ControlMask}},
    };
    struct Where {
        int direction;
        const char *line;
        int position;
    } places[] = {
        {ARA_DIR_RTL, kLongRtl, static_cast<int>(sizeof kLongRtl) - 1},  // the line's end
        {ARA_DIR_RTL, kLongRtl, 37},                                    // Arabic meets Latin
        {ARA_DIR_LTR, "ab DAR ZAD RAZ DRA ZAR DAD RAD ZARA DARA cd", 3},
    };
    for (const Where &at : places)
        for (const Switch &s : switches) {
            SCOPED_TRACE(std::string(at.line) + " at " + std::to_string(at.position) + ", " + s.what);
            AraSetDirection(at.direction);
            UseKeyboard(s.from);
            TypedText v(Ar(at.line), false, 20, false);
            XmTextSetInsertionPosition(v.w(), at.position);
            zvtest::ProcessPending();
            zvkeys::TypeEach(v.w(), {s.key});
            ASSERT_EQ(AraGetKbdLang(), s.to);
            TypeAndCompare(v, s.to, true);
        }
}

// The reported case in the editor itself: a file whose right-to-left line,
// longer than the window, ends in Latin words; its own Ctrl+E binding;
// typing, then saving; then the Arabic keyboard by Alt+Shift.
TEST(CursorInsertion, EditorCtrlEOnARightToLeftLineEndingInLatin) {
    ZV_REQUIRE_X();
    Settings keep;
    TypedCode(ARA_KBD_LATIN);  // calibrated before the editor takes the keyboard
    TypedCode(ARA_KBD_ARABIC);
    ASSERT_TRUE(zvtest::MakeEditorInProcess());
    XmFontList fonts = zvtest::FontList("zvcodes");
    XtVaSetValues(main_text, XmNrows, 4, XmNcolumns, 30, XmNfontList, fonts, XmNblinkRate, 0, nullptr);
    XmFontListFree(fonts);
    XtRealizeWidget(top_level_shell);
    zvtest::ProcessPending();
    AraSetDirection(ARA_DIR_RTL);
    UseKeyboard(ARA_KBD_LATIN);

    char dir[] = "/tmp/zv_cursor-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/line.txt", line = Ar(kLongRtl);
    {
        std::ofstream out(path, std::ios::binary);
        out << line << "\n";
    }
    replace_current_file(path);
    load_file(0);
    ASSERT_TRUE(document_loaded());
    XmProcessTraversal(main_text, XmTRAVERSE_CURRENT);
    zvtest::ProcessPending();
    TypedText v(main_text);
    zvkeys::TypeEach(main_text, {{XK_e, ControlMask}});
    ASSERT_EQ(XmTextGetInsertionPosition(main_text), static_cast<XmTextPosition>(line.size()));
    TypeAndCompare(v, ARA_KBD_LATIN, true);
    ASSERT_EQ(save_file(path.c_str()), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, line + "q\n") << "typed after the last Latin word";

    zvkeys::TypeEach(main_text, {{XK_Shift_R, Mod1Mask}});
    ASSERT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    TypeAndCompare(v, ARA_KBD_ARABIC, true);

    text_saved = 1;
    close_file();
    std::remove(path.c_str());
    rmdir(dir);
}

// ---- The text field. ----

struct FieldLine {
    int direction;
    const char *value;
    int columns;
    std::vector<int> positions;  // empty: every position; -1: the End key
};

void CheckFieldLine(const FieldLine &c) {
    SCOPED_TRACE(std::string(c.direction == ARA_DIR_RTL ? "rtl" : "ltr") + " field \"" + c.value + "\" in " +
                 std::to_string(c.columns) + " columns");
    AraSetDirection(c.direction);
    const std::string value = Ar(c.value);
    std::vector<int> positions = c.positions;
    if (positions.empty())
        for (int p = 0; p <= static_cast<int>(value.size()); ++p) positions.push_back(p);
    TypedField v(value, c.columns);
    for (int kbd : {ARA_KBD_LATIN, ARA_KBD_ARABIC})
        for (int p : positions) {
            SCOPED_TRACE(std::string(kbd == ARA_KBD_ARABIC ? "arabic" : "latin") + " keyboard at " +
                         (p < 0 ? std::string("End") : std::to_string(p)));
            UseKeyboard(kbd);
            XmTextFieldSetString(v.w(), const_cast<char *>(value.c_str()));
            XmTextFieldSetInsertionPosition(v.w(), p < 0 ? 0 : p);
            if (p < 0) zvkeys::TypeEach(v.w(), {{XK_End, 0}});
            TypeAndCompare(v, kbd, true);
        }
}

TEST(CursorInsertion, FieldEveryPlaceOfMixedValues) {
    ZV_REQUIRE_X();
    Settings keep;
    const FieldLine lines[] = {
        {ARA_DIR_RTL, "DAR ab ZAD cd", 30, {}},
        {ARA_DIR_LTR, "DAR ab ZAD cd", 30, {}},
        {ARA_DIR_RTL, "ab DARZ cd", 30, {}},
        {ARA_DIR_LTR, "ab DARZ cd", 30, {}},
        {ARA_DIR_RTL, "DA `1`2 ab", 30, {}},
    };
    for (const FieldLine &l : lines) CheckFieldLine(l);
}

TEST(CursorInsertion, FieldValuesLongerThanTheWindow) {
    ZV_REQUIRE_X();
    Settings keep;
    const FieldLine lines[] = {
        {ARA_DIR_RTL, kLongRtl, 20, {-1, 0, 20, 37, 38, 50, 61}},
        {ARA_DIR_RTL, "latin words first DAR ZAD RAZ DRA ZAR DAD RAD ZARA DARA", 20, {-1, 0, 6, 17, 30}},
        {ARA_DIR_LTR, "latin words then DAR ZAD RAZ DRA ZAR DAD RAD ZARA DARA", 20, {-1, 0, 17, 25, 40}},
    };
    for (const FieldLine &l : lines) CheckFieldLine(l);
}

TEST(CursorInsertion, FieldKeyboardSwitchMovesTheCursorAtOnce) {
    ZV_REQUIRE_X();
    Settings keep;
    const int end = static_cast<int>(sizeof kLongRtl) - 1;
    for (int position : {end, 37})
        for (int from : {ARA_KBD_LATIN, ARA_KBD_ARABIC}) {
            for (bool toggle_key : {false, true}) {
                SCOPED_TRACE(std::string("at ") + std::to_string(position) + (toggle_key ? " Ctrl+T" : " Alt+Shift") +
                             " from " + std::to_string(from));
                AraSetDirection(ARA_DIR_RTL);
                UseKeyboard(from);
                TypedField v(Ar(kLongRtl), 20);
                XmTextFieldSetInsertionPosition(v.w(), position);
                zvtest::ProcessPending();
                const int to = from == ARA_KBD_LATIN ? ARA_KBD_ARABIC : ARA_KBD_LATIN;
                zvkeys::Key key = {XK_t, ControlMask};
                if (!toggle_key) key = {static_cast<KeySym>(to == ARA_KBD_ARABIC ? XK_Shift_R : XK_Shift_L), Mod1Mask};
                zvkeys::TypeEach(v.w(), {key});
                ASSERT_EQ(AraGetKbdLang(), to);
                TypeAndCompare(v, to, true);
            }
        }
}

// A keyboard changed behind the field's back (by another widget or the
// menu) moves its cursor; the old one is erased where it was drawn, and
// the text under it is left as it was.
TEST(CursorInsertion, FieldCursorErasedWhereItWasDrawn) {
    ZV_REQUIRE_X();
    Settings keep;
    AraSetDirection(ARA_DIR_LTR);
    UseKeyboard(ARA_KBD_LATIN);
    TypedField v(Ar("ab DAR cd"), 20);
    std::vector<uint32_t> shown, plain;
    _XmTextFieldDrawInsertionPoint(v.tf(), False);
    plain = v.Window();
    _XmTextFieldDrawInsertionPoint(v.tf(), True);
    XmTextFieldSetInsertionPosition(v.w(), 3);  // where Latin meets Arabic
    zvtest::ProcessPending();
    AraSetKbdLang(ARA_KBD_ARABIC);
    _XmTextFieldDrawInsertionPoint(v.tf(), False);
    EXPECT_EQ(v.Window(), plain) << "a cursor is left drawn, or the background put elsewhere";
    _XmTextFieldDrawInsertionPoint(v.tf(), True);
}

}  // namespace
