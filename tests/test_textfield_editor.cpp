// The editor's New dialog on our text field: Arabic typed with the Arabic
// keyboard (real key events from the server) is shown shaped, at the left
// margin and then right-aligned once the direction is switched, and OK
// (Return) creates the file whose name is those ISO 8859-6 bytes.
#include "field_view.h"
#include "own_code.h"

#include "editor.h"
#include "editor_in_process.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/FileSB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

using namespace zvtest;

namespace {

// Down in order, up in reverse, as a hand on a keyboard does; then the
// toolkit handles what the server sent.
void Tap(std::initializer_list<KeySym> keys) {
    Display *dpy = XDisplay();
    for (KeySym k : keys) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *k), False, CurrentTime);
    ProcessPending();
}

// The editor of this process, made by the first test that needs it.
bool Editor() { return top_level_shell || MakeEditorInProcess(); }

TEST(TextFieldEditor, NewDialogTakesTypedArabicAndCreatesThatFile) {
    ZV_REQUIRE_X();
    FieldLayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    char tmpl[] = "/tmp/zvnewXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;

    // The program's own application defaults: Arabic fonts for fields.
    App();
    XrmDatabase db = XtScreenDatabase(DefaultScreenOfDisplay(XDisplay()));
    ASSERT_TRUE(XrmCombineFileDatabase(ZV_APPDEFAULTS_DIR "/ZARvex", &db, True));
    ASSERT_TRUE(Editor());
    ProcessPending();

    menu_callback(main_text, reinterpret_cast<XtPointer>(static_cast<intptr_t>(CMD_NEW)), nullptr);
    ProcessPending();
    ASSERT_NE(dialogs.new_file, nullptr);
    Widget field = XmSelectionBoxGetChild(dialogs.new_file, XmDIALOG_TEXT);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(XmIsTextField(field));
    EXPECT_TRUE(DefinedInProgram(XtClass(field))) << "the dialog's field is the toolkit's";
    XSetInputFocus(XDisplay(), XtWindow(XtParent(dialogs.new_file)), RevertToParent, CurrentTime);
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    // The cursor would cover glyphs of the drawing compared below.
    XtVaSetValues(field, XmNcursorPositionVisible, False, nullptr);
    ProcessPending();

    // Control+T: the Arabic keyboard; the keys then type Arabic letters.
    Tap({XK_Control_L, XK_t});
    ASSERT_EQ(AraGetKbdLang(), ARA_KBD_ARABIC);
    const std::string keys = "lhgf";
    std::string expected;
    for (char c : keys) expected += AraExpandChar(AraMapKbdChar(static_cast<unsigned char>(c)));
    for (unsigned char b : expected) EXPECT_GE(b, 0xC1) << "not an Arabic letter: " << ara_test::Hex(expected);
    for (char c : keys) Tap({static_cast<KeySym>(c)});
    char *value = XmTextFieldGetString(field);
    EXPECT_EQ(ara_test::Hex(value), ara_test::Hex(expected));
    XtFree(value);

    // Shaped, in visual order: at the left margin, then right-aligned
    // once Control+o switches the direction.
    FieldView view(field);
    const std::string glyphs = FieldGlyphs(expected);
    EXPECT_NE(glyphs, expected);
    const int total = static_cast<int>(glyphs.size()) * view.cell();
    EXPECT_EQ(view.Band(), ExpectedBand(view, {{view.margin(), glyphs}}));
    Tap({XK_Control_L, XK_o});
    ASSERT_EQ(AraGetDirection(), ARA_DIR_RTL);
    EXPECT_EQ(view.Band(), ExpectedBand(view, {{view.width() - view.margin() - total, glyphs}}));

    // Return is the dialog's OK: the file is created under those bytes.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Tap({XK_Return});
    ASSERT_EQ(chdir(old), 0);
    struct stat st {};
    EXPECT_EQ(stat((dir + "/" + expected).c_str(), &st), 0) << "no file " << ara_test::Hex(expected);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_NE(current_file, nullptr);
    EXPECT_EQ(ara_test::Hex(current_file), ara_test::Hex(expected));
    std::system(("rm -rf '" + dir + "'").c_str());
}

// In the prompts and in the file dialog's filter, Home and End move in the
// field and Shift extends the selection, as in a field of its own: the
// toolkit's selection box would hand them to a list these have not or do
// not use there.
TEST(TextFieldEditor, HomeAndEndMoveInTheDialogsFields) {
    ZV_REQUIRE_X();
    FieldLayerSettings keep;
    AraSetDirection(ARA_DIR_LTR);
    AraSetKbdLang(ARA_KBD_LATIN);
    ASSERT_TRUE(Editor());
    ProcessPending();
    const struct {
        Widget Dialogs::*slot;
        const char *name;
        bool filter;
    } cases[] = {
        {&Dialogs::find, "find", false},          {&Dialogs::replace, "replace", false},
        {&Dialogs::jump, "jump", false},          {&Dialogs::save_copy, "save copy", false},
        {&Dialogs::file_selection, "filter", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Widget d = dialog_for(c.slot);
        ASSERT_NE(d, nullptr);
        XtManageChild(d);
        ProcessPending();
        Widget field = c.filter ? XmFileSelectionBoxGetChild(d, XmDIALOG_FILTER_TEXT)
                                : XmSelectionBoxGetChild(d, XmDIALOG_TEXT);
        ASSERT_NE(field, nullptr);
        XmTextFieldSetString(field, const_cast<char *>(""));
        XSetInputFocus(XDisplay(), XtWindow(XtParent(d)), RevertToParent, CurrentTime);
        XmProcessTraversal(field, XmTRAVERSE_CURRENT);
        ProcessPending();
        for (KeySym k : {XK_a, XK_b, XK_z, XK_Home, XK_q}) Tap({k});
        char *value = XmTextFieldGetString(field);
        EXPECT_STREQ(value, "qabz");
        XtFree(value);
        EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 1);
        Tap({XK_End});
        EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 4);
        Tap({XK_Shift_L, XK_Home});
        XmTextPosition left = -1, right = -1;
        EXPECT_TRUE(XmTextFieldGetSelectionPosition(field, &left, &right));
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 4);
        Tap({XK_Shift_L, XK_End});
        EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 4);
        XtUnmanageChild(d);
        ProcessPending();
    }
}

}  // namespace
