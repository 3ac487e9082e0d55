// XmText under the private Xvfb: the class record, creation with the
// resources' defaults, set and get values, a source shared by two widgets,
// and what destruction frees.
#include <gtest/gtest.h>

#include <unistd.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/Display.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "input_p.h"
#include "output_p.h"
#include "source_p.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZV_ASAN 1
#endif
#ifdef ZV_ASAN
// Declared by hand with C linkage so that the name matches the symbol in the sanitizer's runtime.
// AllocatedBytes calls it under the same macro.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// ---- Helpers. ----

using zvtest::FontList;

using zvtest::WarningCatcher;

// Destroys its widget when the scope ends, also when a failed ASSERT returns early from the test.
// A test that destroys the widget itself must set w to nullptr afterwards, or the destructor would
// destroy it a second time. Several of them in one scope go in reverse order of declaration.
struct Owned {
    Widget w = nullptr;
    ~Owned() {
        if (w) XtDestroyWidget(w);
    }
};

// Takes the vector by value because the toolkit wants a writable Arg array, which a braced list
// could not give. The text comes back unmanaged, so a test that does nothing more sees the
// geometry as creation left it.
Widget MakeText(Widget parent, const char *name, std::vector<Arg> args) {
    return XmCreateText(parent, const_cast<char *>(name), args.data(), args.size());
}

using zvtest::A;

// The toolkit hands out a fresh copy of the text for XmNvalue, so it is copied into the string
// first and then freed. A null comes back as "(null)", which makes a comparison fail with a
// readable message instead of building a string from a null pointer.
std::string Value(Widget w) {
    char *v = nullptr;
    XtVaGetValues(w, XmNvalue, &v, nullptr);
    std::string s = v ? v : "(null)";
    XtFree(v);
    return s;
}

// Starts from -1, which is no position in a text, so a fetch that stores nothing cannot pass for a
// cursor at 0.
XmTextPosition Cursor(Widget w) {
    XmTextPosition p = -1;
    XtVaGetValues(w, XmNcursorPosition, &p, nullptr);
    return p;
}

// An unchecked cast to the private record: the widget must be an XmText, because the tests then
// read fields of its text part directly.
XmTextWidget T(Widget w) { return reinterpret_cast<XmTextWidget>(w); }


// A shell apart from the shared top level, for tests that realize their widgets and then destroy a
// whole tree. The caller must destroy it.
Widget NewShell(const char *name) {
    return XtAppCreateShell(name, "ZvTest", applicationShellWidgetClass, zvtest::XDisplay(),
                            nullptr, 0);
}

// ---- Class. ----

TEST(TextClass, IsAPrimitiveWithTheToolkitLayout) {
    ZV_REQUIRE_X();
    Owned t;
    t.w = MakeText(zvtest::TopLevel(), "layout", {});
    ASSERT_NE(t.w, nullptr);
    EXPECT_TRUE(XtIsSubclass(t.w, xmPrimitiveWidgetClass));
    EXPECT_TRUE(XmIsText(t.w));
    // The toolkit's quick class test looks at a flag bit rather than walking up the superclasses,
    // so a right superclass alone would not satisfy it.
    EXPECT_TRUE(_XmIsFastSubclass(XtClass(t.w), XmTEXT_BIT));
    EXPECT_STREQ(xmTextWidgetClass->core_class.class_name, "XmText");
    // Our text part starts where the toolkit's Primitive record ends.
    EXPECT_EQ(xmPrimitiveWidgetClass->core_class.widget_size, offsetof(XmTextRec, text));
    // Primitive resources land in our copy of its part.
    XtVaSetValues(t.w, XmNforeground, 0x123456UL, XmNuserData, reinterpret_cast<XtPointer>(0x77),
                  XmNtraversalOn, False, XmNhighlightOnEnter, True, nullptr);
    // The values are read from the record and not fetched back: a get would use the same resource
    // offsets as the set and agree with it even if both pointed at the wrong field.
    XmTextWidget tw = T(t.w);
    EXPECT_EQ(tw->primitive.foreground, 0x123456UL);
    EXPECT_EQ(tw->primitive.user_data, reinterpret_cast<XtPointer>(0x77));
    EXPECT_FALSE(tw->primitive.traversal_on);
    EXPECT_TRUE(tw->primitive.highlight_on_enter);
    // A navigation type set is what the toolkit's traversal reads.
    XtVaSetValues(t.w, XmNnavigationType, XmSTICKY_TAB_GROUP, nullptr);
    EXPECT_EQ(tw->primitive.navigation_type, XmSTICKY_TAB_GROUP);

    // The toolkit (and a resource editor) finds the input's and the
    // output's resources through the class's base extension, input first:
    // every name a program may set, each reaching that module's record.
    XmSecondaryResourceData *blocks = nullptr;
    // The call allocates the array, each block and each block's resource list, and all of them are
    // the caller's to free. The count is asserted because blocks[0] and blocks[1] are used without
    // a further check.
    ASSERT_EQ(XmGetSecondaryResourceData(xmTextWidgetClass, &blocks), 2u);
    // Gathers the names in a set, so the order of the resource list does not matter while a
    // missing or an extra name still fails.
    auto names = [](XmSecondaryResourceData b) {
        std::set<std::string> out;
        for (Cardinal i = 0; i < b->num_resources; ++i) out.insert(b->resources[i].resource_name);
        return out;
    };
    EXPECT_EQ(names(blocks[0]), (std::set<std::string>{"pendingDelete", "selectThreshold",
                                                       "selectionArray", "selectionArrayCount"}));
    EXPECT_EQ(names(blocks[1]),
              (std::set<std::string>{"fontList", "wordWrap", "blinkRate", "columns", "rows",
                                     "resizeWidth", "resizeHeight", "scrollVertical",
                                     "scrollHorizontal", "scrollLeftSide", "scrollTopSide",
                                     "cursorPositionVisible"}));
    // base_proc gives the record that a block's resource offsets are counted from. If the two were
    // exchanged, a set of an output resource would write into the input's data.
    EXPECT_EQ(blocks[1]->base_proc(t.w, nullptr), tw->text.output->data);
    EXPECT_EQ(blocks[0]->base_proc(t.w, nullptr), tw->text.input->data);
    // Inner memory goes first: the resource list is reached through its block, and the block
    // through the array.
    for (int i = 0; i < 2; ++i) {
        XtFree(reinterpret_cast<char *>(blocks[i]->resources));
        XtFree(reinterpret_cast<char *>(blocks[i]));
    }
    XtFree(reinterpret_cast<char *>(blocks));
}

// The toolkit exports most internal text names too: one our objects
// failed to define would bind to the toolkit's code silently.
TEST(TextClass, ImportsNoTextNameFromTheToolkit) {
    // A name this widget defines but the link left out would bind silently
    // to the toolkit's own definition: the binary must import none.
    char self[4096];
    // readlink writes no terminating NUL, so one byte is held back for it. The assertion must come
    // before the terminator is stored, since a failure returns -1 and would index in front of the
    // buffer.
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    self[len] = '\0';
    // Lists the names the running binary expects shared libraries to supply. The quotes keep a
    // path with spaces in one piece. Errors are thrown away here, so a missing nm shows up as no
    // output, which the line count catches at the end.
    FILE *nm = popen(("nm -D --undefined-only '" + std::string(self) + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    char line[512];
    int lines = 0;
    while (fgets(line, sizeof line, nm)) {
        ++lines;
        std::string name(line);
        // The symbol is the last word of the line: "   U XtFree" leaves "XtFree". A line without a
        // space stays whole, because npos + 1 is 0.
        name = name.substr(name.find_last_of(' ') + 1);
        // Cuts the newline that fgets keeps. For a line of nothing else npos + 1 wraps to 0 and
        // the whole string is erased.
        name.erase(name.find_last_not_of("\n") + 1);
        // rfind with position 0 can match at the very start and nowhere else, so a result of 0
        // means that the name begins with the prefix. A version suffix after the name does not
        // disturb the test.
        for (const char *prefix : {"_XmText", "_XmStringSource", "XmText", "xmText", "XmCreateTextField",
                                   "XmCreateText", "XmCreateScrolledText", "_XmRedisplay"})
            EXPECT_NE(name.rfind(prefix, 0), 0u) << name;
    }
    pclose(nm);
    // Without a single line the loop above would have checked nothing and the test would pass for
    // the wrong reason.
    EXPECT_GT(lines, 0) << "nm found nothing";
}

// ---- Creation. ----

TEST(TextCreate, DefaultsOfEveryResource) {
    ZV_REQUIRE_X();
    Owned t;
    // The font is named so that the pixel sizes checked below do not hang on a default font.
    t.w = MakeText(zvtest::TopLevel(), "defaults", {A(XmNfontList, (XtArgVal)FontList("fixed"))});
    Widget w = t.w;
    // The variables here, and those for the second fetch below, start with values that differ from
    // the expected defaults, so a resource that the fetch leaves untouched fails its check.
    XmTextSource source = nullptr;
    int max_length = 0, edit_mode = -1;
    Dimension mh = 0, mw = 0, shadow = 0, highlight = 0;
    XmTextPosition top = -1, cursor = -1;
    Boolean auto_show = False, editable = False, bell = False;
    unsigned char nav = 0;
    XtPointer output_create = nullptr, input_create = nullptr;
    XtVaGetValues(w, XmNsource, &source, XmNmaxLength, &max_length, XmNmarginHeight, &mh,
                  XmNmarginWidth, &mw, XmNtopCharacter, &top, XmNcursorPosition, &cursor,
                  XmNeditMode, &edit_mode, XmNautoShowCursorPosition, &auto_show, XmNeditable,
                  &editable, XmNverifyBell, &bell, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, XmNnavigationType, &nav, XmNoutputCreate,
                  &output_create, XmNinputCreate, &input_create, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->data, nullptr);  // a string source, not the null one
    EXPECT_EQ(Value(w), "");
    EXPECT_EQ(max_length, 2147483647);
    EXPECT_EQ(mh, 5);
    EXPECT_EQ(mw, 5);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(edit_mode, XmSINGLE_LINE_EDIT);
    EXPECT_TRUE(auto_show);
    EXPECT_TRUE(editable);
    EXPECT_TRUE(bell);  // the shell's audibleWarning is XmBELL
    EXPECT_EQ(shadow, 2);
    EXPECT_EQ(highlight, 2);
    EXPECT_EQ(nav, XmTAB_GROUP);
    // The creators must be the very functions linked into the test, which shows that the defaults
    // lead to this output and input.
    EXPECT_EQ(output_create, reinterpret_cast<XtPointer>(_XmTextOutputCreate));
    EXPECT_EQ(input_create, reinterpret_cast<XtPointer>(_XmTextInputCreate));

    // The output's and the input's resources.
    Boolean word_wrap = True, resize_w = True, resize_h = True, sv = False, sh = False;
    Boolean sl = True, st = True, cpv = False, pending_delete = False;
    int blink = 0, threshold = 0, array_count = 0;
    short columns = 0, rows = 0;
    XtVaGetValues(w, XmNwordWrap, &word_wrap, XmNblinkRate, &blink, XmNcolumns, &columns,
                  XmNrows, &rows, XmNresizeWidth, &resize_w, XmNresizeHeight, &resize_h,
                  XmNscrollVertical, &sv, XmNscrollHorizontal, &sh, XmNscrollLeftSide, &sl,
                  XmNscrollTopSide, &st, XmNcursorPositionVisible, &cpv, XmNpendingDelete,
                  &pending_delete, XmNselectThreshold, &threshold, XmNselectionArrayCount,
                  &array_count, nullptr);
    EXPECT_FALSE(word_wrap);
    EXPECT_EQ(blink, 500);
    EXPECT_EQ(columns, 20);
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(resize_w);
    EXPECT_FALSE(resize_h);
    EXPECT_TRUE(sv);
    EXPECT_TRUE(sh);
    EXPECT_FALSE(sl);
    EXPECT_FALSE(st);
    EXPECT_TRUE(cpv);
    EXPECT_TRUE(pending_delete);
    EXPECT_EQ(threshold, 5);
    EXPECT_EQ(array_count, 4);
    // The kinds of selection are read from the input's record in array order, from a position up
    // to the whole text; the count of 4 checked above covers these four entries.
    XmTextScanType *array = T(w)->text.input->data->selection_array;
    EXPECT_EQ(array[0], XmSELECT_POSITION);
    EXPECT_EQ(array[1], XmSELECT_WORD);
    EXPECT_EQ(array[2], XmSELECT_LINE);
    EXPECT_EQ(array[3], XmSELECT_ALL);

    // "fixed": 20 columns of 6 px and one 13-px line inside 9 px margins.
    EXPECT_EQ(w->core.width, 20 * 6 + 18);
    EXPECT_EQ(w->core.height, 13 + 18);
    XtWidgetGeometry reply;
    // With no request given, the widget just states the size it would like: 20 * 6 + 18 = 138 by
    // 13 + 18 = 31.
    EXPECT_EQ(XtQueryGeometry(w, nullptr, &reply), XtGeometryAlmost);
    EXPECT_EQ(reply.width, 138);
    EXPECT_EQ(reply.height, 31);
    // A proposal that names both dimensions and matches the preferred size exactly is accepted.
    XtWidgetGeometry exact = {CWWidth | CWHeight, 0, 0, 138, 31, 0, nullptr, 0};
    EXPECT_EQ(XtQueryGeometry(w, &exact, &reply), XtGeometryYes);
    // The mask now names x and width. The 31 in the height field carries no mask bit and so is no
    // part of the proposal, and the expected answer turns to No.
    XtWidgetGeometry moved = {CWX | CWWidth, 4, 0, 138, 31, 0, nullptr, 0};
    EXPECT_EQ(XtQueryGeometry(w, &moved, &reply), XtGeometryNo);
    OutputData out = T(w)->text.output->data;
    // A margin of 9 is the 5 of the margin resource, 2 of shadow and 2 of highlight, the same on
    // each side. That makes the 18 in the sizes above.
    EXPECT_EQ(out->left_margin, 9);
    EXPECT_EQ(out->top_margin, 9);
    EXPECT_EQ(out->line_height, 13);
    EXPECT_EQ(out->average_char_width, 6);
    // Eight average characters: 8 * 6 = 48.
    EXPECT_EQ(out->tab_stop_width, 48);
    EXPECT_EQ(out->cursor_width, 5);
    EXPECT_EQ(out->cursor_height, 13);
    EXPECT_EQ(out->number_lines, 1);
    // The three GCs are expected although the text has been neither managed nor realized.
    EXPECT_NE(out->gc, nullptr);
    EXPECT_NE(out->image_gc, nullptr);
    EXPECT_NE(out->save_gc, nullptr);
    EXPECT_EQ(T(w)->text.total_lines, 1);
    EXPECT_EQ(T(w)->text.table_size, 1u);  // single-line mode
}

TEST(TextCreate, ClampsAndRepairsGivenValues) {
    ZV_REQUIRE_X();
    WarningCatcher warnings;
    struct Case {
        const char *value;
        XmTextPosition cursor, want_cursor;
        XmTextPosition top, want_top;
    };
    // "hello" has positions 0 to 5, so 99 comes down to 5 and -4 goes up to 0. In "ab\ncdef\ngh"
    // the lines start at 0, 3 and 8: a top of 5 falls in the second line and becomes 3, a top of 9
    // falls in the third and becomes 8. A cursor of 10 is the end of that text and stays.
    const Case cases[] = {
        {"hello", 99, 5, 0, 0},
        {"hello", -4, 0, 0, 0},
        {"ab\ncdef\ngh", 4, 4, 5, 3},  // a top in mid-line shows that line from its start
        {"ab\ncdef\ngh", 10, 10, 9, 8},
    };
    for (const Case &c : cases) {
        Owned t;
        t.w = MakeText(zvtest::TopLevel(), "clamp",
                       {A(XmNvalue, (XtArgVal)c.value), A(XmNcursorPosition, c.cursor),
                        A(XmNtopCharacter, c.top), A(XmNeditMode, XmMULTI_LINE_EDIT)});
        EXPECT_EQ(Value(t.w), c.value);
        EXPECT_EQ(Cursor(t.w), c.want_cursor) << c.value << " cursor " << c.cursor;
        EXPECT_EQ(T(t.w)->text.new_top, c.want_top) << c.value << " top " << c.top;
        // The destination starts at the repaired cursor, not at the number that was given.
        EXPECT_EQ(T(t.w)->text.dest_position, c.want_cursor);
    }
    // The repairs above are made without a warning. This has to be checked before the next widget,
    // whose edit mode is no valid one and may produce a message.
    EXPECT_TRUE(warnings.messages().empty());

    Owned bad;
    bad.w = MakeText(zvtest::TopLevel(), "bad",
                     {A(XmNeditMode, 7), A(XmNmaxLength, 10), A(XmNeditable, False)});
    int mode = -1;
    XtVaGetValues(bad.w, XmNeditMode, &mode, nullptr);
    // The unknown mode 7 is replaced by single-line editing, while the valid maximum length and
    // editable flag given beside it are kept.
    EXPECT_EQ(mode, XmSINGLE_LINE_EDIT);
    EXPECT_EQ(XmTextGetMaxLength(bad.w), 10);
    EXPECT_FALSE(XmTextGetEditable(bad.w));
}

TEST(TextCreate, InvalidRowsAndColumnsWarnAndAreReplaced) {
    ZV_REQUIRE_X();
    WarningCatcher warnings;
    Owned t;
    t.w = MakeText(zvtest::TopLevel(), "rc",
                   {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 0), A(XmNcolumns, -3),
                    A(XmNfontList, (XtArgVal)FontList("fixed"))});
    EXPECT_TRUE(warnings.Saw("Invalid rows, must be > 0"));
    EXPECT_TRUE(warnings.Saw("Invalid columns, must be > 0."));
    short rows = 0, columns = 0;
    XtVaGetValues(t.w, XmNrows, &rows, XmNcolumns, &columns, nullptr);
    // The replacements, 1 row and 20 columns, are the same numbers as the defaults of a text
    // created without these resources.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 20);

    // Five rows of "9x15": 5 x 15 + 18 high; 10 columns of 9 px.
    Owned five;
    five.w = MakeText(zvtest::TopLevel(), "five",
                      {A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNrows, 5), A(XmNcolumns, 10),
                       A(XmNfontList, (XtArgVal)FontList("9x15"))});
    EXPECT_EQ(five.w->core.height, 5 * 15 + 18);
    EXPECT_EQ(five.w->core.width, 10 * 9 + 18);
    EXPECT_EQ(T(five.w)->text.output->data->number_lines, 5);
}

// The walk prefers a font set, and among font sets the default-tagged one.
TEST(TextCreate, FontListWalkPrefersFontSets) {
    ZV_REQUIRE_X();
    zvtest::TopLevel();
    Display *dpy = zvtest::XDisplay();
    auto entry = [&](const char *font, XmFontType type, const char *tag) {
        return XmFontListEntryLoad(dpy, const_cast<char *>(font), type, const_cast<char *>(tag));
    };
    // The average width tells which entry was taken, because the fonts differ in it: 6 for
    // "fixed", 9 for "9x15" and 12 for "12x24".
    struct Case {
        const char *name;
        std::vector<XmFontListEntry> entries;
        bool fontset;
        int average;
    };
    std::vector<Case> cases;
    cases.push_back({"struct then set", {entry("fixed", XmFONT_IS_FONT, "a"), entry("9x15", XmFONT_IS_FONTSET, "b")}, true, 9});
    cases.push_back({"two sets, default second", {entry("9x15", XmFONT_IS_FONTSET, "a"), entry("12x24", XmFONT_IS_FONTSET, XmFONTLIST_DEFAULT_TAG)}, true, 12});
    cases.push_back({"two sets, default first", {entry("12x24", XmFONT_IS_FONTSET, XmFONTLIST_DEFAULT_TAG), entry("9x15", XmFONT_IS_FONTSET, "a")}, true, 12});
    // With no font set in the list the first struct stays, even though the second carries the
    // default tag: 9 is expected, not 6.
    cases.push_back({"two structs", {entry("9x15", XmFONT_IS_FONT, "a"), entry("fixed", XmFONT_IS_FONT, XmFONTLIST_DEFAULT_TAG)}, false, 9});
    for (Case &c : cases) {
        XmFontList list = nullptr;
        for (XmFontListEntry &e : c.entries) {
            ASSERT_NE(e, nullptr) << c.name;
            // Appending consumes the old list, starting from null, and returns the new one. The
            // entry itself remains the caller's, so it is freed right after; freeing also clears
            // the pointer, which is why the loops use non-const references.
            list = XmFontListAppendEntry(list, e);
            XmFontListEntryFree(&e);
        }
        Owned t;
        t.w = MakeText(zvtest::TopLevel(), "walk", {A(XmNfontList, (XtArgVal)list)});
        // Freed while the widget lives on, so the widget has to hold a list of its own for the
        // checks that follow.
        XmFontListFree(list);
        OutputData out = T(t.w)->text.output->data;
        EXPECT_EQ(bool(out->use_fontset), c.fontset) << c.name;
        EXPECT_EQ(out->average_char_width, c.average) << c.name;
        EXPECT_EQ(out->tab_stop_width, 8 * c.average) << c.name;
    }
}

// The average width of a font struct: its QUAD_WIDTH, else the width of
// its "0", else its maximum width.  Copies of "fixed" with the property or
// the "0" taken away (and a maximum of its own, to tell them apart).
TEST(TextCreate, AverageWidthFallsBackToTheZeroThenTheMaximum) {
    ZV_REQUIRE_X();
    zvtest::TopLevel();
    XFontStruct *fixed = XLoadQueryFont(zvtest::XDisplay(), "fixed");
    ASSERT_NE(fixed, nullptr);
    // The first code must be 0, because c.first serves below both as a character code and as an
    // index into per_char.
    ASSERT_EQ(fixed->min_char_or_byte2, 0u);
    struct Case {
        const char *name;
        bool quad;
        unsigned first;  // first code kept
        // In the last case the font starts at 'A', code 65, which leaves out '0', code 48. Without
        // the property too, what remains is the maximum width of 11 set below.
        int average;
    } cases[] = {{"with QUAD_WIDTH", true, 0, 6}, {"with a 0", false, 0, 6}, {"neither", false, 'A', 11}};
    for (const Case &c : cases) {
        // A shallow copy: it shares the glyph metrics and the server's font with the original.
        // Both the copy and the property vector must outlive the widget, which they do because the
        // Owned is declared after them in the loop body and so is destroyed first.
        XFontStruct copy = *fixed;
        std::vector<XFontProp> props;
        for (int i = 0; i < fixed->n_properties; ++i)
            if (c.quad || fixed->properties[i].name != XA_QUAD_WIDTH) props.push_back(fixed->properties[i]);
        copy.properties = props.data();
        copy.n_properties = static_cast<int>(props.size());
        copy.min_char_or_byte2 = c.first;
        // Glyph metrics are found at code minus first code, so the pointer moves along with the
        // first code. With 'A' as the first code, index 0 must be the metrics of 'A'.
        copy.per_char = fixed->per_char + c.first;
        // Set to a number other than the 6 px of the characters, so that a result of 11 can come
        // from the maximum alone.
        copy.max_bounds.width = 11;
        XmFontListEntry e = XmFontListEntryCreate(const_cast<char *>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONT, &copy);
        XmFontList list = XmFontListAppendEntry(nullptr, e);
        XmFontListEntryFree(&e);
        Owned t;
        t.w = MakeText(zvtest::TopLevel(), "average", {A(XmNfontList, (XtArgVal)list)});
        XmFontListFree(list);
        EXPECT_EQ(T(t.w)->text.output->data->average_char_width, c.average) << c.name;
    }
    // Freed after the loop, when the widgets that drew on the shared metrics and font are gone.
    XFreeFont(zvtest::XDisplay(), fixed);
}

// A render table without any font the widget can draw with falls back to
// a core font instead of leaving none.
TEST(TextCreate, NoUsableFontFallsBack) {
    ZV_REQUIRE_X();
    WarningCatcher warnings;
    Arg ra[2];
    // The rendition asks for an Xft font and puts off loading it, and it names no font. The render
    // table therefore holds an entry but nothing the text can draw with.
    XtSetArg(ra[0], XmNfontType, XmFONT_IS_XFT);
    XtSetArg(ra[1], XmNloadModel, XmLOAD_DEFERRED);
    XmRendition r = XmRenditionCreate(zvtest::TopLevel(), const_cast<char *>(XmFONTLIST_DEFAULT_TAG), ra, 2);
    XmRenderTable table = XmRenderTableAddRenditions(nullptr, &r, 1, XmMERGE_REPLACE);
    XmRenditionFree(r);
    Owned t;
    t.w = MakeText(zvtest::TopLevel(), "xftonly", {A(XmNfontList, (XtArgVal)table)});
    XmRenderTableFree(table);
    OutputData out = T(t.w)->text.output->data;
    EXPECT_TRUE(warnings.Saw("XmFontListGetNextFont Failed."));
    ASSERT_NE(out->font, nullptr);
    // The fallback font may differ between servers, so its sizes have lower bounds in place of
    // exact numbers. A height above 18 means that at least one pixel of line fits between the
    // margins of 9.
    EXPECT_GE(out->line_height, 1);
    EXPECT_GE(out->average_char_width, 1);
    EXPECT_GT(t.w->core.height, 18);
}

// ---- Set and get values. ----

TEST(TextValues, ValueCursorEditableMaxLength) {
    ZV_REQUIRE_X();
    Owned t;
    t.w = MakeText(zvtest::TopLevel(), "values", {A(XmNvalue, (XtArgVal) "first")});
    Widget w = t.w;
    // A lambda must capture nothing to become a toolkit callback, so the counter is static. It is
    // set to 0 separately because the initialization of a static does not happen again if the test
    // is repeated.
    static int changed;
    changed = 0;
    XtAddCallback(w, XmNvalueChangedCallback, [](Widget, XtPointer, XtPointer) { ++changed; },
                  nullptr);

    XtVaSetValues(w, XmNcursorPosition, 3, nullptr);
    EXPECT_EQ(Cursor(w), 3);
    XtVaSetValues(w, XmNvalue, "second value", nullptr);
    EXPECT_EQ(Value(w), "second value");
    EXPECT_EQ(Cursor(w), 0);  // a new text puts the cursor at 0
    EXPECT_EQ(changed, 1);
    // "second value" has 12 characters, which is also where the cursor request of 100 ends up
    // below.
    EXPECT_EQ(T(w)->text.last_position, 12);
    XtVaSetValues(w, XmNcursorPosition, 100, nullptr);
    EXPECT_EQ(Cursor(w), 12);
    XtVaSetValues(w, XmNvalue, "short", nullptr);
    EXPECT_EQ(Cursor(w), 0);

    // Two fetches are two copies; changing one leaves the widget alone.
    char *a = nullptr, *b = nullptr;
    XtVaGetValues(w, XmNvalue, &a, nullptr);
    XtVaGetValues(w, XmNvalue, &b, nullptr);
    // Both must be there before a[0] is written and the two pointers are compared.
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    a[0] = 'X';
    EXPECT_EQ(Value(w), "short");
    XtFree(a);
    XtFree(b);

    // From here the text is read-only with a maximum of 3, and the checks go by which path a
    // change takes.
    XtVaSetValues(w, XmNeditable, False, XmNmaxLength, 3, nullptr);
    // A whole-text set ignores both.
    XtVaSetValues(w, XmNvalue, "longer than three", nullptr);
    EXPECT_EQ(Value(w), "longer than three");
    // But the source's own replacement keeps to them: nothing while not
    // editable; once editable, no growth past the maximum (a text already
    // longer may still be changed without growing).
    auto replace = [w](XmTextPosition s, XmTextPosition e, const char *text) {
        XmTextBlockRec block = {const_cast<char *>(text), static_cast<int>(std::strlen(text)), XmFMT_8_BIT};
        // Replace gets the addresses of s and e and may change them. They are the lambda's own
        // copies, so each call starts from the positions written at the call.
        XmTextSource src = T(w)->text.source;
        return src->Replace(T(w), nullptr, &s, &e, &block, False);
    };
    EXPECT_EQ(replace(0, 0, "x"), EditError);
    // A pure deletion is refused as well while the text is not editable, although it would make
    // the text shorter.
    EXPECT_EQ(replace(0, 15, ""), EditError);
    EXPECT_EQ(Value(w), "longer than three");
    XtVaSetValues(w, XmNeditable, True, nullptr);
    // The text has 17 characters and the maximum is 3, so an insertion that would make 18 fails.
    // Exchanging one character for one keeps it at 17 and is accepted.
    EXPECT_EQ(replace(0, 0, "x"), EditError);
    EXPECT_EQ(replace(0, 1, "L"), EditDone);
    EXPECT_EQ(Value(w), "Longer than three");
    // Taking 15 of 17 characters away leaves "ee". One more makes 3, exactly the maximum, and the
    // fourth is refused.
    EXPECT_EQ(replace(0, 15, ""), EditDone);
    EXPECT_EQ(Value(w), "ee");
    EXPECT_EQ(replace(2, 2, "e"), EditDone);
    EXPECT_EQ(replace(3, 3, "e"), EditError);
    EXPECT_EQ(Value(w), "eee");
}

TEST(TextValues, ModifyVerifyCanRefuseAWholeTextSet) {
    ZV_REQUIRE_X();
    Owned t;
    t.w = MakeText(zvtest::TopLevel(), "verify", {A(XmNvalue, (XtArgVal) "keep")});
    static bool allow;
    allow = false;
    XtAddCallback(
        t.w, XmNmodifyVerifyCallback,
        [](Widget, XtPointer, XtPointer call) {
            auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
            // The reason tells a set of the whole text from an edit, and a callback may depend on
            // it.
            EXPECT_EQ(cb->reason, XmCR_MODIFYING_TEXT_VALUE);
            // The verdict follows the flag, so one callback covers both a refused and an accepted
            // set.
            cb->doit = allow;
        },
        nullptr);
    XtVaSetValues(t.w, XmNvalue, "lost", nullptr);
    EXPECT_EQ(Value(t.w), "keep");
    allow = true;
    XtVaSetValues(t.w, XmNvalue, "taken", nullptr);
    EXPECT_EQ(Value(t.w), "taken");
}

TEST(TextValues, WideValues) {
    ZV_REQUIRE_X();
    WarningCatcher warnings;
    Owned t;
    t.w = MakeText(zvtest::TopLevel(), "wide", {A(XmNvalueWcs, (XtArgVal)L"wide text")});
    EXPECT_EQ(Value(t.w), "wide text");
    wchar_t *ws = nullptr;
    XtVaGetValues(t.w, XmNvalueWcs, &ws, nullptr);
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(std::wstring(ws), L"wide text");
    XtFree(reinterpret_cast<char *>(ws));

    // The C locale has no form for U+0627: nothing changes, with a warning.
    XtVaSetValues(t.w, XmNvalueWcs, L"\x0627\x0644", nullptr);
    EXPECT_EQ(Value(t.w), "wide text");
    EXPECT_FALSE(warnings.messages().empty());
    // Arabic bytes fetched in wide form give an empty wide string.
    XtVaSetValues(t.w, XmNvalue, "\xC7\xE4", nullptr);
    XtVaGetValues(t.w, XmNvalueWcs, &ws, nullptr);
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws[0], L'\0');
    XtFree(reinterpret_cast<char *>(ws));
    // The failed conversion touches the fetched wide copy and not the stored bytes.
    EXPECT_EQ(Value(t.w), "\xC7\xE4");
}

TEST(TextValues, MarginsAndFontChangeTheGeometry) {
    ZV_REQUIRE_X();
    Owned t;
    t.w = MakeText(zvtest::TopLevel(), "margins", {A(XmNfontList, (XtArgVal)FontList("fixed"))});
    XtVaSetValues(t.w, XmNmarginWidth, 3, XmNmarginHeight, 1, nullptr);
    // The pointer is taken once and used again after the font change, so the checks also expect
    // the output's record to be updated in place.
    OutputData out = T(t.w)->text.output->data;
    // 3 + 2 + 2 = 7 at the sides and 1 + 2 + 2 = 5 at the top, which gives the 14 and the 10 added
    // to the sizes below.
    EXPECT_EQ(out->left_margin, 7);
    EXPECT_EQ(out->right_margin, 7);
    EXPECT_EQ(out->top_margin, 5);
    EXPECT_EQ(t.w->core.width, 20 * 6 + 14);
    EXPECT_EQ(t.w->core.height, 13 + 10);
    XtVaSetValues(t.w, XmNfontList, FontList("9x15"), nullptr);
    EXPECT_EQ(out->line_height, 15);
    EXPECT_EQ(out->average_char_width, 9);
    // The width follows the new font with the columns unchanged: 20 * 9 + 14 = 194.
    EXPECT_EQ(t.w->core.width, 20 * 9 + 14);
    Dimension mw = 0;
    XtVaGetValues(t.w, XmNmarginWidth, &mw, nullptr);
    // The resource keeps the number that was set. The 7 with shadow and highlight added lives in
    // the output's record.
    EXPECT_EQ(mw, 3);
}

// ---- Shared source. ----

TEST(TextSource, AnExplicitSourceKeepsItsTextUnlessValueIsGiven) {
    ZV_REQUIRE_X();
    Owned a, b, c;
    a.w = MakeText(zvtest::TopLevel(), "a", {A(XmNvalue, (XtArgVal) "shared text")});
    XmTextSource src = nullptr;
    XtVaGetValues(a.w, XmNsource, &src, nullptr);
    b.w = MakeText(zvtest::TopLevel(), "b", {A(XmNsource, (XtArgVal)src)});
    EXPECT_EQ(Value(b.w), "shared text");
    c.w = MakeText(zvtest::TopLevel(), "c",
                   {A(XmNsource, (XtArgVal)src), A(XmNvalue, (XtArgVal) "replaced")});
    // A value given together with a source is written into that source, so the widgets already
    // showing it change too.
    EXPECT_EQ(Value(a.w), "replaced");
    EXPECT_EQ(Value(b.w), "replaced");
    // Each widget keeps its own last position, so agreement on the text alone would not show that
    // both were told.
    EXPECT_EQ(XmTextGetLastPosition(a.w), 8);
    EXPECT_EQ(XmTextGetLastPosition(b.w), 8);

    // An edit through one widget reaches the positions of all; a widget
    // gone from the source is no longer told (the sanitizer build sees a
    // freed one told).
    auto insert_front = [src](Widget through, const char *text) {
        XmTextPosition s = 0, e = 0;
        XmTextBlockRec block = {const_cast<char *>(text), static_cast<int>(std::strlen(text)), XmFMT_8_BIT};
        return src->Replace(T(through), nullptr, &s, &e, &block, False);
    };
    // Three characters in front of the 8 of "replaced" make 11 for all three widgets, whichever
    // one the edit came through.
    ASSERT_EQ(insert_front(b.w, "re-"), EditDone);
    for (Widget w : {a.w, b.w, c.w}) EXPECT_EQ(XmTextGetLastPosition(w), 11);

    // The widget that created the source goes first: the source has to stay alive for the two that
    // still use it. The pointer is cleared so that the Owned does not destroy the widget again.
    XtDestroyWidget(a.w);
    a.w = nullptr;
    EXPECT_EQ(Value(b.w), "re-replaced");
    ASSERT_EQ(insert_front(c.w, "1"), EditDone);
    for (Widget w : {b.w, c.w}) EXPECT_EQ(XmTextGetLastPosition(w), 12);
    XtDestroyWidget(b.w);
    b.w = nullptr;
    ASSERT_EQ(insert_front(c.w, "2"), EditDone);
    EXPECT_EQ(XmTextGetLastPosition(c.w), 13);
    EXPECT_EQ(Value(c.w), "21re-replaced");
}

TEST(TextSource, SetSourceMovesAWidgetAndNullIsRefused) {
    ZV_REQUIRE_X();
    WarningCatcher warnings;
    Owned a, b;
    a.w = MakeText(zvtest::TopLevel(), "one",
                   {A(XmNvalue, (XtArgVal) "one\ntwo\n"), A(XmNeditMode, XmMULTI_LINE_EDIT)});
    b.w = MakeText(zvtest::TopLevel(), "two", {A(XmNvalue, (XtArgVal) "other")});
    XmTextSource src_b = T(b.w)->text.source;
    XtVaSetValues(a.w, XmNsource, src_b, nullptr);
    EXPECT_EQ(Value(a.w), "other");
    // The line count is worked out again for the new text, though the widget stays in multi-line
    // mode.
    EXPECT_EQ(T(a.w)->text.total_lines, 1);
    XmTextInsert(b.w, 5, const_cast<char *>("!"));
    EXPECT_EQ(XmTextGetLastPosition(a.w), 6) << "an edit through b reaches a";
    // The first nullptr is the value of the resource, the second ends the argument list.
    XtVaSetValues(a.w, XmNsource, nullptr, nullptr);
    EXPECT_TRUE(warnings.Saw("Invalid source, source ignored."));
    EXPECT_EQ(Value(a.w), "other!");
}

// Two realized widgets share a selection; when the first goes, the other
// keeps it and owns PRIMARY.
TEST(TextSource, RemovingTheFirstWidgetKeepsTheSelection) {
    ZV_REQUIRE_X();
    // One shell for each widget, so that the first can be destroyed with its window while the
    // second stays realized and able to own a selection.
    Widget shell1 = NewShell("sel1"), shell2 = NewShell("sel2");
    Widget a = MakeText(shell1, "a", {A(XmNvalue, (XtArgVal) "select me please")});
    XmTextSource src = T(a)->text.source;
    Widget b = MakeText(shell2, "b", {A(XmNsource, (XtArgVal)src)});
    XtManageChild(a);
    XtManageChild(b);
    XtRealizeWidget(shell1);
    XtRealizeWidget(shell2);
    zvtest::ProcessPending();
    static int gained;
    gained = 0;
    XtAddCallback(b, XmNgainPrimaryCallback, [](Widget, XtPointer, XtPointer) { ++gained; },
                  nullptr);
    Time t = XtLastTimestampProcessed(zvtest::XDisplay());
    // Selects "me" in "select me please": positions 7 and 8, with 9 as the end that is not
    // included.
    src->SetSelection(src, 7, 9, t);
    XmTextPosition l = 0, r = 0;
    ASSERT_TRUE(src->GetSelection(src, &l, &r));
    EXPECT_EQ(l, 7);
    EXPECT_EQ(r, 9);
    // The selection was set on the source and not on a widget; of the two widgets that share it,
    // the first one becomes the owner.
    EXPECT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY), XtWindow(a));
    for (Widget w : {a, b}) {
        const _XmHighlightData &h = T(w)->text.highlight;
        // Three records: the text before the selection, the selected part from 7, and the rest
        // from 9. The count is asserted because list[1] and list[2] are read next.
        ASSERT_EQ(h.number, 3u);
        EXPECT_EQ(h.list[1].position, 7);
        EXPECT_EQ(h.list[1].mode, XmHIGHLIGHT_SELECTED);
        EXPECT_EQ(h.list[2].position, 9);
    }
    // An edit before the selection shifts it in the source and in both
    // widgets' highlights.
    XmTextPosition s = 0, e = 0;
    XmTextBlockRec block = {const_cast<char *>(">>"), 2, XmFMT_8_BIT};
    // The edit goes through b, while the highlight checked below is that of a. Two characters in
    // front move 7 and 9 to 9 and 11.
    ASSERT_EQ(src->Replace(T(b), nullptr, &s, &e, &block, False), EditDone);
    ASSERT_TRUE(src->GetSelection(src, &l, &r));
    EXPECT_EQ(l, 9);
    EXPECT_EQ(r, 11);
    EXPECT_EQ(T(a)->text.highlight.list[1].position, 9);

    XtDestroyWidget(shell1);
    zvtest::ProcessPending();
    ASSERT_TRUE(src->GetSelection(src, &l, &r));
    EXPECT_EQ(l, 9);
    EXPECT_EQ(r, 11);
    EXPECT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY), XtWindow(b));
    // The callback was added to b alone, so a count of 1 says that b took PRIMARY over once, when
    // the first widget went.
    EXPECT_EQ(gained, 1);
    // Clearing with the marker keeps PRIMARY.
    src->SetSelection(src, 1, CLEAR_SELECTION_MARK, t);
    EXPECT_FALSE(src->GetSelection(src, &l, &r));
    EXPECT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY), XtWindow(b));
    XtDestroyWidget(shell2);
    zvtest::ProcessPending();
}

// ---- Scrolled text. ----

TEST(TextCreate, ScrolledTextNamesItsWindowAndGoesWithIt) {
    ZV_REQUIRE_X();
    Widget shell = NewShell("scrolled");
    Arg args[1];
    XtSetArg(args[0], XmNtranslations, XtParseTranslationTable("<Key>F9: beep()"));
    Widget text = XmCreateScrolledText(shell, const_cast<char *>("text"), args, 1);
    Widget sw = XtParent(text);
    // The scrolled window's name is the text's name with "SW" added. A null name counts as empty,
    // which leaves "SW" for the second one below.
    EXPECT_STREQ(XtName(sw), "textSW");
    EXPECT_TRUE(XmIsScrolledWindow(sw));
    EXPECT_TRUE(XtIsManaged(sw));
    // The window comes managed and the text does not, so a caller has to manage the text itself.
    EXPECT_FALSE(XtIsManaged(text));
    static bool sw_gone;
    sw_gone = false;
    XtAddCallback(sw, XmNdestroyCallback, [](Widget, XtPointer, XtPointer) { sw_gone = true; },
                  nullptr);
    XtDestroyWidget(text);
    // Destroying the text takes the scrolled window around it along, and it has happened by the
    // time XtDestroyWidget returns.
    EXPECT_TRUE(sw_gone);
    Widget unnamed = XmCreateScrolledText(shell, nullptr, nullptr, 0);
    EXPECT_STREQ(XtName(XtParent(unnamed)), "SW");
    XtDestroyWidget(shell);
}

// ---- Destruction. ----

size_t AllocatedBytes() {
#ifdef ZV_ASAN
    // The sanitizer puts its own allocator in place of the C library's, so the count has to come
    // from there.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A whole life in each cycle: two texts sharing a large source are
// realized, drawn, typed into (keys through the translations), scrolled,
// given a selection and a blinking cursor, then destroyed with their
// shell.  What stays behind per cycle must be less than a GC's client
// record, a cursor-stencil cache entry or a line table would take.
TEST(TextDestroy, ALifeCycleGivesBackWhatItTook) {
    ZV_REQUIRE_X();
    std::string big(200000, 'x');
    // A newline at 100, 200 and so on up to 199900 makes 2000 lines, enough for a line table whose
    // loss would stand out.
    for (size_t i = 100; i < big.size(); i += 100) big[i] = '\n';
    // Made once and kept across the cycles, so the font list itself does not enter the difference
    // that is measured.
    static XmFontList fonts = zvtest::FontList("fixed");
    auto cycle = [&] {
        Widget shell = NewShell("life");
        Widget box = XtVaCreateManagedWidget("box", xmRowColumnWidgetClass, shell, nullptr);
        Widget a = MakeText(box, "big",
                            {A(XmNvalue, (XtArgVal)big.c_str()), A(XmNeditMode, XmMULTI_LINE_EDIT),
                             A(XmNfontList, (XtArgVal)fonts), A(XmNrows, 6), A(XmNcolumns, 30),
                             A(XmNblinkRate, 20)});
        Widget b = MakeText(box, "big2",
                            {A(XmNsource, (XtArgVal)T(a)->text.source),
                             A(XmNeditMode, XmMULTI_LINE_EDIT), A(XmNfontList, (XtArgVal)fonts),
                             A(XmNrows, 3), A(XmNwordWrap, True)});
        XtManageChild(a);
        XtManageChild(b);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        // Moves the focus to the first text, so that the keys are handled by a text that has it.
        XmProcessTraversal(a, XmTRAVERSE_CURRENT);
        Display *dpy = XtDisplay(a);
        for (KeySym k : {XK_h, XK_i, XK_Return, XK_BackSpace, XK_Right, XK_Down}) {
            XKeyEvent e = zvtest::KeyEvent(dpy, XtWindow(a), k, 0);
            // Each event is put at the head of the queue, so they are handled in reverse: Down
            // first and h last. What matters here is that each key is worked through, not the text
            // it leaves.
            XPutBackEvent(dpy, reinterpret_cast<XEvent *>(&e));
        }
        zvtest::ProcessPending();
        XmTextSetSelection(a, 5, 900, XtLastTimestampProcessed(dpy));
        XmTextScroll(b, 40);
        // The replaced range overlaps the selection made through the other widget, so the edit has
        // to adjust the selection, the highlights and the line tables of both.
        XmTextReplace(b, 10, 5000, const_cast<char *>("a\nb\nc"));
        zvtest::ProcessPending();
        XtDestroyWidget(shell);
        // Works off what the destruction left in the queue, so that it is not counted against the
        // next cycle.
        zvtest::ProcessPending();
    };
    for (int i = 0; i < 3; ++i) cycle();  // the toolkit's caches settle
    const int cycles = 30;
    size_t before = AllocatedBytes();
    for (int i = 0; i < cycles; ++i) cycle();
    size_t after = AllocatedBytes();
    // Both counts are made signed before the subtraction, since memory use may also fall and an
    // unsigned difference would wrap to a huge number. A single block of 1000 bytes taken once
    // counts as 33 per cycle and passes, while 64 bytes lost in each cycle fail.
    const long per_cycle = (static_cast<long>(after) - static_cast<long>(before)) / cycles;
    // The C library's per-thread cache counts freed blocks as in use; the
    // test command turns it off (GLIBC_TUNABLES), and a run without that
    // gets a rougher bound.
    long allowance = 64;
#ifndef ZV_ASAN
    // getenv returns null for an unset variable, so that is tested before the search. Without
    // tcache_count=0 in the settings the bound rises from 64 to 4096 bytes a cycle.
    const char *tunables = getenv("GLIBC_TUNABLES");
    if (!tunables || !std::strstr(tunables, "tcache_count=0")) allowance = 4096;
#endif
    EXPECT_LT(per_cycle, allowance) << "before " << before << " after " << after;
}

}  // namespace
