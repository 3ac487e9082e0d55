// The fixture of a test of the editor made in the test's own process.
#ifndef ZARVEX_TESTS_EDITOR_TEST_H
#define ZARVEX_TESTS_EDITOR_TEST_H

#include "editor_in_process.h"
#include "test_editor_session.h"

#include <Xm/Text.h>

#include <string>

namespace zvtest {

// The message a dialog shows ("" when it is not up).
inline std::string Shown(Widget Dialogs::*slot)
{
    Widget d = dialogs.*slot;
    if (!d || !XtIsManaged(d)) return "";
    XmString s = nullptr;
    XtVaGetValues(d, XmNmessageString, &s, nullptr);
    std::string text = string_lines(s);
    XmStringFree(s);
    return text;
}

// A test of the editor made in this process: the settings the program
// starts with, a directory of the test's own for its files, and no
// document or dialog left for the next test.
class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (MakeEditorInProcess()) ProcessPending();
    }
    void SetUp() override
    {
        ZV_REQUIRE_X();
        ASSERT_NE(main_text, nullptr);
        dir_ = TempDir();
        line_length = 78;
        tab_width = 4;
        word_wrap = 0;
    }
    void TearDown() override
    {
        word_wrap = 0;
        if (document_loaded()) {
            text_saved = 1;
            close_file();
        }
        for (Widget Dialogs::*slot : {&Dialogs::save_warning, &Dialogs::file_selection, &Dialogs::new_file,
                                      &Dialogs::jump, &Dialogs::line_report, &Dialogs::save_error,
                                      &Dialogs::open_error})
            if (dialogs.*slot) XtUnmanageChild(dialogs.*slot);
        ProcessPending();
        if (!HasFailure()) RemoveTree(dir_);
    }

    // Loads `content` as the document, from a file of this test.
    void Load(const std::string &content, const std::string &name = "doc.txt")
    {
        path_ = dir_ + "/" + name;
        WriteFile(path_, content);
        replace_current_file(path_);
        load_file(0);
        ProcessPending();
        ASSERT_TRUE(document_loaded());
    }
    static XmTextPosition Cursor() { return XmTextGetInsertionPosition(main_text); }
    static void SetCursor(XmTextPosition p) { XmTextSetInsertionPosition(main_text, p); }

    std::string dir_, path_;
};

}  // namespace zvtest

#endif
