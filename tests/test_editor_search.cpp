// Replace All on the editor's shown window, inside the test process: what a
// calling program's callbacks see at each replacement, and what the window
// shows at the end, are those of the single steps a Find and a Replace
// make, taken one after the other through the text's public functions.
#include "xfixture.h"
#include "editor_in_process.h"

#include "editor.h"

#include <X11/Shell.h>
#include <Xm/Text.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// What a program sees of one run: every callback with the text's state
// at that moment, then the end state and the window's pixels.
struct Seen {
    std::vector<std::string> calls;
    std::string text, undo;
    XmTextPosition cursor = -1, left = -1, right = -1, top = -1;
    std::vector<uint32_t> pixels;
};

Seen *seen = nullptr;

void Note(Widget w, XtPointer what, XtPointer data)
{
    if (!seen) return;
    auto *cb = static_cast<XmAnyCallbackStruct *>(data);
    std::ostringstream line;
    line << static_cast<const char *>(what);
    if (cb->reason != XmCR_VALUE_CHANGED) {
        auto *v = static_cast<XmTextVerifyCallbackStruct *>(data);
        line << " " << v->currInsert << "->" << v->newInsert << " [" << v->startPos << "," << v->endPos << ")";
        if (v->text) line << " '" << std::string(v->text->ptr ? v->text->ptr : "", v->text->length) << "'";
    }
    XmTextPosition l = 0, r = 0;
    const bool selected = XmTextGetSelectionPosition(w, &l, &r);
    line << " cursor " << XmTextGetInsertionPosition(w) << " top " << XmTextGetTopCharacter(w) << " last "
         << XmTextGetLastPosition(w);
    if (selected) line << " sel " << l << "-" << r;
    seen->calls.push_back(line.str());
}

class EditorSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!zvtest::MakeEditorInProcess()) return;
        // A small window, so that the matches scroll it both ways.
        XtVaSetValues(main_text, XmNrows, 8, XmNcolumns, 30, XmNfontList, zvtest::FontList("ara0915f8X"), nullptr);
        XtRealizeWidget(top_level_shell);
        zvtest::ProcessPending();
    }

    void SetUp() override
    {
        ZV_REQUIRE_X();
        ASSERT_NE(main_text, nullptr);
        char dir[] = "/tmp/zv_search-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override
    {
        if (document_loaded()) {
            text_saved = 1;
            close_file();
        }
        const std::string path = dir_ + "/doc.txt";
        std::remove(path.c_str());
        rmdir(dir_.c_str());
        zvtest::ProcessPending();
    }

    // `body` run on `content` loaded afresh with the cursor at `from`.
    Seen Run(const std::string &content, XmTextPosition from, const std::function<void()> &body)
    {
        const std::string path = dir_ + "/doc.txt";
        std::ofstream(path, std::ios::binary) << content;
        replace_current_file(path);
        load_file(0);
        XmTextSetInsertionPosition(main_text, from);
        zvtest::ProcessPending();
        Seen s;
        seen = &s;
        const struct {
            const char *resource, *name;
        } lists[] = {{XmNmotionVerifyCallback, "motion"},
                     {XmNmodifyVerifyCallback, "modify"},
                     {XmNvalueChangedCallback, "changed"}};
        for (const auto &l : lists)
            XtAddCallback(main_text, l.resource, Note, const_cast<char *>(l.name));
        body();
        for (const auto &l : lists)
            XtRemoveCallback(main_text, l.resource, Note, const_cast<char *>(l.name));
        seen = nullptr;
        zvtest::ProcessPending();
        s.text = text_copy();
        s.undo = undo_label();
        s.cursor = XmTextGetInsertionPosition(main_text);
        XmTextGetSelectionPosition(main_text, &s.left, &s.right);
        s.top = XmTextGetTopCharacter(main_text);
        XSync(XtDisplay(main_text), False);
        Dimension width = 0, height = 0;
        XtVaGetValues(main_text, XmNwidth, &width, XmNheight, &height, nullptr);
        s.pixels = zvtest::Pixels(XtDisplay(main_text), XtWindow(main_text), 0, 0, width, height);
        text_saved = 1;
        close_file();
        return s;
    }

    std::string dir_;
};

// Find and Replace as single steps of the public functions: the search
// starts one past a selection that begins at the cursor; a match is
// selected with the cursor at its start, a replacement selected with the
// cursor after it.  A-Z fold unless case matters.
void SingleSteps(const std::string &pattern, const std::string &with, bool case_sensitive)
{
    auto fold = [&](std::string s) {
        if (!case_sensitive)
            for (char &c : s)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    XmTextDisableRedisplay(main_text);
    for (;;) {
        char *all = XmTextGetString(main_text);
        const std::string text = fold(all ? all : "");
        XtFree(all);
        const XmTextPosition c = XmTextGetInsertionPosition(main_text);
        XmTextPosition l = 0, r = 0;
        char *selection = XmTextGetSelection(main_text);
        XmTextGetSelectionPosition(main_text, &l, &r);
        const size_t start = std::min<size_t>(selection && l == c ? c + 1 : c, text.size());
        XtFree(selection);
        const size_t p = text.find(fold(pattern), start);
        if (p == std::string::npos) break;
        const XmTextPosition at = static_cast<XmTextPosition>(p);
        const XmTextPosition n = static_cast<XmTextPosition>(pattern.size());
        const XmTextPosition m = static_cast<XmTextPosition>(with.size());
        XmTextSetSelection(main_text, at, at + n, 0);
        XmTextSetInsertionPosition(main_text, at);
        XmTextReplace(main_text, at, at + n, const_cast<char *>(with.c_str()));
        XmTextSetSelection(main_text, at, at + m, 0);
        XmTextSetInsertionPosition(main_text, at + m);
    }
    XmTextEnableRedisplay(main_text);
}

void Set(char **slot, const char *value)
{
    std::free(*slot);
    *slot = strdup(value);
}

TEST_F(EditorSearch, ReplaceAllTakesTheStepsOfSingleFindsAndReplaces)
{
    // Matches in both cases, among Arabic, on lines longer than the window
    // (it scrolls sideways), further down than it shows (it scrolls down),
    // two on one line, one at the very end; the cursor starts past the
    // first, which stays.
    std::string doc = "word first\n";
    for (int i = 0; i < 30; ++i) {
        doc += "\xC7\xE4\xD3\xE4\xC7\xE5 line ";
        doc += std::to_string(i);
        if (i % 4 == 1) doc += " a Word";
        if (i % 7 == 3) doc += std::string(60, 'x') + " WORD and word";
        doc += "\n";
    }
    doc += "last word";
    const struct {
        const char *pattern, *with;
        bool case_sensitive;
    } cases[] = {
        {"word", "WORDS", false},  // longer
        {"word", "w", false},      // shorter
        {"Word", "drow", true},    // same length, case matters
        {"o", "oo", false},        // the replacement holds the pattern
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.with);
        Set(&find_string, c.pattern);
        Set(&replace_string, c.with);
        case_sensitive = c.case_sensitive ? 1 : 0;
        const Seen all = Run(doc, 3, replace_all);
        const Seen steps = Run(doc, 3, [&] { SingleSteps(c.pattern, c.with, c.case_sensitive); });
        ASSERT_FALSE(steps.calls.empty());
        EXPECT_EQ(all.calls, steps.calls);
        EXPECT_EQ(all.text, steps.text);
        EXPECT_NE(all.text, doc);
        EXPECT_EQ(all.undo, steps.undo);
        EXPECT_EQ(all.cursor, steps.cursor);
        EXPECT_EQ(all.left, steps.left);
        EXPECT_EQ(all.right, steps.right);
        EXPECT_EQ(all.top, steps.top);
        EXPECT_GT(all.top, 0);
        ASSERT_FALSE(all.pixels.empty());
        EXPECT_TRUE(all.pixels == steps.pixels) << "the window shows something else";
    }
    case_sensitive = 0;
}

}  // namespace

namespace {

// A key typed into the document, as the keyboard sends it.
void Type(KeySym key)
{
    XKeyEvent e = zvtest::KeyEvent(XtDisplay(main_text), XtWindow(main_text), key, 0);
    XtCallActionProc(main_text, const_cast<char *>("self-insert"), reinterpret_cast<XEvent *>(&e), nullptr, 0);
    zvtest::ProcessPending();
}

}  // namespace

// Find leaves the cursor at the start of the match it selects: the next
// key typed replaces the match, as it would with the cursor at its end.
TEST_F(EditorSearch, TypingAfterAFindReplacesTheMatch)
{
    Set(&find_string, "def");
    case_sensitive = 0;
    XmTextPosition found_left = -1, found_right = -1, found_at = -1;
    const Seen s = Run("abc def ghi\n", 0, [&] {
        find_next(0);
        XmTextGetSelectionPosition(main_text, &found_left, &found_right);
        found_at = XmTextGetInsertionPosition(main_text);
        Type(XK_x);
    });
    ASSERT_EQ(found_left, 4);
    ASSERT_EQ(found_right, 7);
    ASSERT_EQ(found_at, 4);
    EXPECT_EQ(s.text, "abc x ghi\n");
    EXPECT_EQ(s.cursor, 5);
}
