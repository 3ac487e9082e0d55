// The editor inside the test process: its main window built on the private
// display, its dispatchers, undo, actions and editing commands called
// directly.  Faster than driving the program, and it reaches codes that
// no widget sends.
#include "xfixture.h"
#include "editor_test.h"
#include "capture.h"
#include "edit_model.h"
#include "test_editor_session.h"

#include "codeset.h"
#include "editor.h"
#include "source_p.h"
#include "text_block.h"

#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

using zvtest::ReadFile;
using zvtest::CodeData;
using zvtest::Shown;
using zvtest::StreamCapture;
using zvtest::WriteFile;

namespace {

// One editor per test process, as in the program.
class EditorInProcess : public zvtest::EditorTest {
protected:
    static void Menu(int code) { zvtest::RunMenu(code); }
    static void Action(const char *name) { zvtest::RunAction(name); }
    static void Accept(int code, const char *value) { zvtest::AnswerOk(code, value); }
    // The label the undo item shows, and the one the editor noted.
    static void ExpectUndoLabel(const std::string &want)
    {
        EXPECT_EQ(undo_label(), want);
        XmString s = nullptr;
        XtVaGetValues(items.undo, XmNlabelString, &s, nullptr);
        char *t = static_cast<char *>(
            XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        EXPECT_EQ(std::string(t ? t : ""), want);
        XtFree(t);
        XmStringFree(s);
    }
    std::string SavedBytes()
    {
        EXPECT_EQ(save_file(current_file), 1);
        return ReadFile(path_);
    }
};

TEST_F(EditorInProcess, UnknownCodesWarnAndChangeNothing)
{
    Load("abc\n");
    const struct {
        void (*cb)(Widget, XtPointer, XtPointer);
        int code;
        const char *warning;
    } cases[] = {
        {menu_callback, 9999, "Warning: in menu callback\n"},
        {menu_callback, 207, "Warning: in menu callback\n"},
        {menu_callback, 860, "Warning: in menu callback\n"},
        {accept_callback, 9999, "Warning: in accept callback\n"},
        {accept_callback, 307, "Warning: in accept callback\n"},
        {cancel_callback, 9999, "Warning: in cancel callback\n"},
        {cancel_callback, DLG_FIND_ERROR, "Warning: in cancel callback\n"},
        {cancel_callback, DLG_SAVE_WARNING, "Warning: in cancel callback\n"},
        {apply_callback, 9999, "Warning: in apply callback\n"},
        {apply_callback, DLG_JUMP, "Warning: in apply callback\n"},
    };
    for (const auto &c : cases) {
        StreamCapture err(2);
        c.cb(main_text, CodeData(c.code), nullptr);
        EXPECT_EQ(err.Finish(), c.warning) << c.code;
    }
    zvtest::ProcessPending();
    EXPECT_EQ(text_copy(), "abc\n");
    EXPECT_EQ(text_saved, 1);
    EXPECT_TRUE(document_loaded());
}

TEST_F(EditorInProcess, UndoOfTypingAndUndoOfUndo)
{
    Load("one\n");
    EXPECT_EQ(undo_label(), "Undo Typing");  // loading set the text
    SetCursor(3);
    XmTextInsert(main_text, 3, const_cast<char *>(" two"));
    EXPECT_EQ(undo_label(), "Undo Typing");
    EXPECT_EQ(text_saved, 0);
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "one\n");
    EXPECT_EQ(undo_label(), "Undo the last Undo");
    EXPECT_TRUE(XtIsSensitive(items.undo));
    // Undo never restores the saved state.
    EXPECT_EQ(text_saved, 0);
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "one two\n");
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "one\n");
}

TEST_F(EditorInProcess, UndoAfterCommandsAndTheirLabels)
{
    Load("alpha beta\n\ngamma\n");
    // Cursor commands: the cursor comes back.
    SetCursor(4);
    Menu(CMD_BOTTOM);
    EXPECT_EQ(Cursor(), 18);
    ExpectUndoLabel("Undo to old cursor location");
    Menu(CMD_UNDO);
    EXPECT_EQ(Cursor(), 4);
    Menu(CMD_TOP);
    EXPECT_EQ(Cursor(), 0);
    Menu(CMD_JUMP_TO_CURSOR);
    EXPECT_EQ(Cursor(), 0);
    ExpectUndoLabel("Undo to old cursor location");

    // Reformat, then undo and redo it.
    line_length = 5;
    SetCursor(2);
    Menu(CMD_REFORMAT);
    ExpectUndoLabel("Undo Reformat");
    EXPECT_EQ(text_copy(), "alpha\nbeta\n\n\ngamma\n");
    Menu(CMD_UNDO);
    ExpectUndoLabel("Undo the last Undo");
    EXPECT_EQ(text_copy(), "alpha beta\n\ngamma\n");
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "alpha\nbeta\n\n\ngamma\n");

    // Copy keeps the label; Clear leaves the one its removal set.
    set_undo_label("Undo Reformat");
    XmTextSetSelection(main_text, 0, 5, XtLastTimestampProcessed(XtDisplay(main_text)));
    Menu(CMD_COPY);
    ExpectUndoLabel("Undo Reformat");
    Menu(CMD_CLEAR);
    ExpectUndoLabel("Undo Typing");
    EXPECT_EQ(text_copy(), "\nbeta\n\n\ngamma\n");
}

TEST_F(EditorInProcess, UndoSnapshotsOfAShrinkingThenGrowingText)
{
    // A snapshot read again into its own block ends where the text does.
    Load("0123456789abcdef\n");
    XmTextReplace(main_text, 4, 12, const_cast<char *>(""));
    Menu(CMD_TOP);
    XmTextInsert(main_text, 0, const_cast<char *>("zz"));
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "0123cdef\n");
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "zz0123cdef\n");
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "0123cdef\n");
}

// A step of the undo model: an edit, a menu command (which notes the
// text), or an Undo (which brings the noted text back and notes the one it
// replaced).
struct UndoStep {
    const char *name;
    enum { kEdit, kMenu, kUndo } kind;
    std::function<void()> run;
};

void RunAgainstTheUndoModel(const UndoStep *steps, size_t count)
{
    std::string noted = text_copy();
    for (size_t i = 0; i < count; ++i) {
        const UndoStep &step = steps[i];
        SCOPED_TRACE(step.name);
        const std::string before = text_copy();
        step.run();
        zvtest::ProcessPending();
        if (step.kind == UndoStep::kMenu) noted = before;
        if (step.kind == UndoStep::kUndo) {
            EXPECT_TRUE(text_copy() == noted) << "the text differs from the one noted";
            noted = before;
        }
        EXPECT_EQ(wrap_in_progress, 0);
    }
    // The commands did change the text: the model was not trivially met.
    EXPECT_NE(noted, text_copy());
}

// Undo brings back the text as it was before the last menu command, and a
// second Undo the text the first replaced, whatever changed the text in
// between: typing, a command that changes nothing, whole-text commands
// (the codeset switch, Reformat of the whole text) and a callback's own
// change during Undo (word wrap).  The model is only that: every menu
// command but Undo notes the text; Undo swaps the text and the note.
TEST_F(EditorInProcess, UndoBringsBackTheTextBeforeTheLastCommand)
{
    Load("alpha beta\n\n\xC7\xE4\xD3\xE4\xC7\xE5 \xD9\xE4\xEA\xE3\xE5\n\ngamma delta\n");
    auto type = [](XmTextPosition at, const char *s) {
        XmTextInsert(main_text, at, const_cast<char *>(s));
        SetCursor(at + static_cast<XmTextPosition>(std::strlen(s)));
    };
    const UndoStep steps[] = {
        {"type", UndoStep::kEdit, [&] { type(3, "x"); }},
        {"Top", UndoStep::kMenu, [] { Menu(CMD_TOP); }},
        {"type after Top", UndoStep::kEdit, [&] { type(0, "y"); }},
        {"Undo", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"Undo the Undo", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"type: the gap moves inside the text", UndoStep::kEdit, [&] { type(2, "w"); }},
        {"codeset switch", UndoStep::kMenu, [] { Menu(CMD_CODESET_CP1256); codeset_ok(); }},
        {"Undo the switch", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"Undo again", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"switch back", UndoStep::kMenu, [] { Menu(CMD_CODESET_ISO); }},
        {"the codeset dialog's Undo", UndoStep::kUndo, [] { codeset_undo(); }},
        {"type after it", UndoStep::kEdit, [&] { type(1, "z"); }},
        {"Undo of the typing", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"a caller sets the whole text", UndoStep::kEdit,
         [] { XmTextSetString(main_text, const_cast<char *>("one two three four five\nsix seven")); }},
        {"Reformat of the whole text", UndoStep::kMenu, [] {
             line_length = 9;
             SetCursor(0);
             Menu(CMD_REFORMAT);
             line_length = 78;
         }},
        {"Undo the Reformat", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"Undo again", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"a long line", UndoStep::kEdit,
         [] { XmTextSetString(main_text, const_cast<char *>("abcdefghij klmnop\n")); SetCursor(16); }},
        {"Jump to cursor", UndoStep::kMenu, [] { Menu(CMD_JUMP_TO_CURSOR); }},
        {"type past the wrap column", UndoStep::kEdit, [&] { type(16, "q"); }},
        {"Undo, wrapping as it verifies", UndoStep::kUndo, [] {
             word_wrap = 1;
             line_length = 10;
             Menu(CMD_UNDO);
         }},
        {"Undo again, wrapping", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
    };
    RunAgainstTheUndoModel(steps, std::size(steps));
}

// Edit > Undo and the codeset dialog's Undo are one Undo: both bring back
// the text and the codeset from before the switch.  The toggles follow,
// except that Edit > Undo after typing leaves them showing the codeset
// the typing was done in.
TEST_F(EditorInProcess, BothUndosOfACodesetSwitchAndTheToggles)
{
    auto toggles = [] {
        std::string shown;
        for (Widget t : {items.code_iso, items.code_msc, items.code_isi})
            shown += t && XmToggleButtonGetState(t) ? '1' : '0';
        return shown;
    };
    const std::string doc = "x\xE1\xA2 abc\n";
    const struct {
        const char *name;
        bool type;
        std::function<void()> undo;
        const char *toggles;
    } cases[] = {
        {"Edit > Undo",                   false, [] { Menu(CMD_UNDO); }, "100"},
        {"Edit > Undo after typing",      true,  [] { Menu(CMD_UNDO); }, "010"},
        {"the dialog's Undo",             false, [] { codeset_undo(); }, "100"},
        {"the dialog's Undo after typing", true, [] { codeset_undo(); }, "100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set_codeset_toggles(CODESET_ISO8859_6);
        Load(doc);
        Menu(CMD_CODESET_CP1256);
        ASSERT_NE(text_copy(), doc);
        if (c.type) XmTextInsert(main_text, 0, const_cast<char *>("t"));
        c.undo();
        zvtest::ProcessPending();
        EXPECT_TRUE(text_copy() == doc);
        EXPECT_EQ(current_codeset, CODESET_ISO8859_6);
        EXPECT_EQ(toggles(), c.toggles);
        ExpectUndoLabel("Undo the last Undo");
        EXPECT_TRUE(XtIsSensitive(items.undo));
        if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
    }
}

// The same on a document of megabytes, whose copies are mapped blocks:
// the widget's buffer, the texts handed to it and kept for Undo, its line
// table (grown by typed lines), a paragraph reformatted in place and the
// whole text reformatted as one paragraph.
TEST_F(EditorInProcess, UndoOfLargeDocumentsBringsBackTheirText)
{
    std::string doc;
    for (int i = 0; doc.size() < (size_t(3) << 20); ++i)
        doc += i % 7 == 6 ? "\n" : "\xC7\xE4 " + std::to_string(i) + "\n";  // short lines: a long table
    Load(doc, "large.txt");
    const XmTextPosition middle = static_cast<XmTextPosition>(doc.size() / 2);
    auto type = [](XmTextPosition at, const char *s) {
        XmTextInsert(main_text, at, const_cast<char *>(s));
        SetCursor(at + static_cast<XmTextPosition>(std::strlen(s)));
    };
    std::string one_paragraph(size_t(2) << 20, 'w');
    for (size_t i = 7; i < one_paragraph.size(); i += 9) one_paragraph[i] = ' ';
    const UndoStep steps[] = {
        {"type", UndoStep::kEdit, [&] { type(middle, "typed"); }},
        {"Top", UndoStep::kMenu, [] { Menu(CMD_TOP); }},
        {"typed lines grow the line table", UndoStep::kEdit, [&] {
             for (int i = 0; i < 3000; ++i) type(middle + 5 * i, "a\nb\nc");
         }},
        {"Undo", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"Undo again", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"codeset switch", UndoStep::kMenu, [] { Menu(CMD_CODESET_CP1256); codeset_ok(); }},
        {"type after the switch", UndoStep::kEdit, [&] { type(3, "x"); }},
        {"Undo the switch", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"Undo again", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"Reformat a paragraph", UndoStep::kMenu, [&] {
             line_length = 20;
             SetCursor(middle);
             Menu(CMD_REFORMAT);
             line_length = 78;
         }},
        {"Undo the Reformat", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"one paragraph", UndoStep::kEdit,
         [&] { XmTextSetString(main_text, const_cast<char *>(one_paragraph.c_str())); }},
        {"Reformat of the whole text", UndoStep::kMenu, [] {
             line_length = 30;
             SetCursor(0);
             Menu(CMD_REFORMAT);
             line_length = 78;
         }},
        {"Undo it", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
        {"and again", UndoStep::kUndo, [] { Menu(CMD_UNDO); }},
    };
    RunAgainstTheUndoModel(steps, std::size(steps));
}

// A seeded run of typing through the text's own actions (keys, deletions,
// kills, newlines, moves; with word wrap on now and then, whose whole-text
// set comes inside the key's own verify callback), menu commands that change
// nothing, part of the text or all of it, and Undo, against the undo model.
// Typing keeps no copy of the document for Undo.
TEST_F(EditorInProcess, UndoOfRandomTypingRunsFollowsTheModel)
{
    std::string doc;
    for (int i = 0; doc.size() < 3000; ++i) doc += i % 5 == 4 ? "\n" : "word \xC7\xE4\xD3 " + std::to_string(i) + " ";
    Load(doc);
    std::mt19937 rng(777u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char *const kKeys[] = {"self-insert", "self-insert", "self-insert", "self-insert",
                                        "delete-previous-character", "delete-next-character", "kill-previous-word",
                                        "kill-to-end-of-line", "newline", "backward-character", "forward-character",
                                        "next-line"};
    // At `at`, or where the cursor is (-1).
    auto typing_run = [](std::vector<const char *> keys, XmTextPosition at, bool wrap) {
        return [keys, at, wrap] {
            const SnapshotText *held = undo_previous.text.get();
            if (at >= 0) SetCursor(std::min(at, XmTextGetLastPosition(main_text)));
            word_wrap = wrap;
            line_length = 20;
            for (const char *k : keys) Action(k);
            word_wrap = 0;
            line_length = 78;
            EXPECT_EQ(undo_previous.text.get(), held) << "typing copied the document";
        };
    };
    std::vector<UndoStep> steps;
    for (int i = 0; i < 300; ++i) {
        const int kind = pick(0, 19);
        if (kind < 11) {
            std::vector<const char *> keys(static_cast<size_t>(pick(1, 8)));
            for (const char *&k : keys) k = kKeys[pick(0, static_cast<int>(std::size(kKeys)) - 1)];
            // Half the runs go on where the cursor is, after whatever came
            // between.
            const XmTextPosition at = pick(0, 1) ? -1 : pick(0, 3200);
            steps.push_back({"a typing run", UndoStep::kEdit, typing_run(keys, at, pick(0, 3) == 0)});
        } else if (kind < 13) {
            // Copy alone leaves the current snapshot where it was.
            static const int kNoChange[] = {CMD_TOP, CMD_BOTTOM, CMD_JUMP_TO_CURSOR, CMD_COPY, CMD_COPY};
            const int code = kNoChange[pick(0, 4)];
            steps.push_back({"a command that changes nothing", UndoStep::kMenu, [code] { Menu(code); }});
        } else if (kind < 14) {
            const XmTextPosition from = pick(0, 3000), length = pick(0, 40);
            steps.push_back({"Cut", UndoStep::kMenu, [from, length] {
                                 const XmTextPosition last = XmTextGetLastPosition(main_text);
                                 const XmTextPosition a = std::min(from, last);
                                 XmTextSetSelection(main_text, a, std::min(a + length, last),
                                                    XtLastTimestampProcessed(XtDisplay(main_text)));
                                 Menu(CMD_CUT);
                             }});
        } else if (kind < 15) {
            const XmTextPosition at = pick(0, 3000);
            steps.push_back({"Paste", UndoStep::kMenu, [at] {
                                 SetCursor(std::min(at, XmTextGetLastPosition(main_text)));
                                 Menu(CMD_PASTE);
                             }});
        } else if (kind < 16) {
            const XmTextPosition at = pick(0, 3000);
            steps.push_back({"Reformat", UndoStep::kMenu, [at] {
                                 line_length = 30;
                                 SetCursor(std::min(at, XmTextGetLastPosition(main_text)));
                                 Menu(CMD_REFORMAT);
                                 line_length = 78;
                             }});
        } else if (kind < 17) {
            const int code = pick(0, 1) ? CMD_CODESET_CP1256 : CMD_CODESET_ISO;
            steps.push_back({"a codeset switch", UndoStep::kMenu, [code] {
                                 Menu(code);
                                 codeset_ok();
                             }});
        } else {
            steps.push_back({"Undo", UndoStep::kUndo, [] { Menu(CMD_UNDO); }});
        }
    }
    steps.push_back({"a last key", UndoStep::kEdit, typing_run({"self-insert"}, 0, false)});
    RunAgainstTheUndoModel(steps.data(), steps.size());
}

// Typing in a large document keeps no copy of it for Undo (the widget keeps
// the typed run as one edit); edits that come to hold more than a copy
// would give way to whole texts, and Undo stays right either way.
TEST_F(EditorInProcess, UndoKeepsEditsWhileTheyCostLessThanACopy)
{
    std::string doc;
    for (int i = 0; doc.size() < (size_t(3) << 20); ++i) doc += "\xC7\xE4 " + std::to_string(i) + (i % 9 ? " " : "\n");
    Load(doc, "large.txt");
    const XmTextPosition middle = static_cast<XmTextPosition>(doc.size() / 2);
    SetCursor(middle);
    for (int i = 0; i < 100; ++i) Action(i % 10 == 9 ? "delete-previous-character" : "self-insert");
    EXPECT_EQ(undo_previous.text, nullptr);
    EXPECT_LT(zvtext::TextMarksBytes(main_text), size_t(4096));
    Menu(CMD_UNDO);
    EXPECT_TRUE(text_copy() == doc);

    // Scattered replacements of 64 KB each, none touching the one before:
    // once what they replaced outgrows the document (and a megabyte), the
    // snapshots take their text.
    Menu(CMD_TOP);
    std::string model = text_copy();
    const std::string chunk(size_t(64) << 10, 'c');
    for (int i = 0; i < 60; ++i) {
        const XmTextPosition at = static_cast<XmTextPosition>((i * 23 % 47) * chunk.size());
        XmTextReplace(main_text, at, at + static_cast<XmTextPosition>(chunk.size()), const_cast<char *>(chunk.c_str()));
        model.replace(static_cast<size_t>(at), chunk.size(), chunk);
    }
    EXPECT_NE(undo_previous.text, nullptr) << "the edits were kept past a copy of the document";
    EXPECT_EQ(zvtext::TextMarksBytes(main_text), 0u);
    EXPECT_TRUE(text_copy() == model);
    Menu(CMD_UNDO);
    EXPECT_TRUE(text_copy() == doc);
    Menu(CMD_UNDO);
    EXPECT_TRUE(text_copy() == model);
}

// What a user or a caller sees of the document after an Undo.
struct SeenAfterUndo {
    std::string text;
    XmTextPosition top = 0, cursor = 0, left = 0, right = 0;
    bool selected = false;
    int saved = 0, codeset = 0;
    std::string label;
    bool sensitive = false;
    bool operator==(const SeenAfterUndo &o) const
    {
        return text == o.text && top == o.top && cursor == o.cursor && selected == o.selected && left == o.left &&
               right == o.right && saved == o.saved && codeset == o.codeset && label == o.label &&
               sensitive == o.sensitive;
    }
};

SeenAfterUndo SeeDocument()
{
    zvtest::ProcessPending();
    SeenAfterUndo s;
    s.text = text_copy();
    s.top = XmTextGetTopCharacter(main_text);
    s.cursor = XmTextGetInsertionPosition(main_text);
    s.selected = XmTextGetSelectionPosition(main_text, &s.left, &s.right);
    s.saved = text_saved;
    s.codeset = current_codeset;
    s.label = undo_label();
    s.sensitive = XtIsSensitive(items.undo);
    return s;
}

std::string Describe(const SeenAfterUndo &s)
{
    return std::to_string(s.text.size()) + " bytes, top " + std::to_string(s.top) + ", cursor " +
           std::to_string(s.cursor) + ", selection " + (s.selected ? "" : "none ") + std::to_string(s.left) + ".." +
           std::to_string(s.right) + ", saved " + std::to_string(s.saved) + ", codeset " +
           std::to_string(s.codeset) + ", " + s.label + (s.sensitive ? "" : " (insensitive)");
}

// Undo of edits of part of the text takes them back where they lie; what
// is seen afterwards (the view of a document longer than the window, the
// cursor, the selection, the saved state, the label) is what setting the
// whole text gives, for Undo and for the Undo of that Undo.  The whole
// path is the one taken when no edit may be taken back in place.
TEST_F(EditorInProcess, UndoInPlaceShowsWhatSettingTheWholeTextShows)
{
    std::string doc;
    for (int i = 0; i < 600; ++i) doc += "line " + std::to_string(i) + " \xC7\xE4\xD3\n";
    const XmTextPosition middle = static_cast<XmTextPosition>(doc.size() / 2);
    const XmTextPosition end = static_cast<XmTextPosition>(doc.size());
    auto type = [](XmTextPosition at, const char *s) {
        SetCursor(at);
        XmTextInsert(main_text, at, const_cast<char *>(s));
        SetCursor(at + static_cast<XmTextPosition>(std::strlen(s)));
    };
    auto select = [](XmTextPosition a, XmTextPosition b) {
        XmTextSetSelection(main_text, a, b, XtLastTimestampProcessed(XtDisplay(main_text)));
    };
    const struct {
        const char *name;
        std::function<void()> before;  // after loading, before the command
        int command;
        std::function<void()> after;   // the edits Undo takes back, and the view then
    } cases[] = {
        {"typing in the middle, seen there from a few lines above", [&] { SetCursor(middle); },
         CMD_JUMP_TO_CURSOR,
         [&] {
             type(middle + 3, "typed");
             XmTextSetTopCharacter(main_text, middle - 26);
         }},
        {"typing at the top, the view at the bottom, a selection", [] {}, CMD_BOTTOM,
         [&] {
             type(4, "ab\ncd");
             XmTextReplace(main_text, 100, 120, const_cast<char *>(""));
             XmTextSetTopCharacter(main_text, end - 400);
             select(end - 300, end - 200);
         }},
        {"typing at the bottom, the cursor noted at the top", [] { SetCursor(0); }, CMD_TOP,
         [&] {
             type(end - 10, "x");
             type(end - 5, "yy");
             select(middle, middle + 40);
             XmTextSetTopCharacter(main_text, middle);
         }},
        {"no edit since the command", [&] { SetCursor(middle); }, CMD_TOP, [] {}},
        {"the cursor noted in the middle, edits far apart, the view at the top", [&] { SetCursor(middle); },
         CMD_JUMP_TO_CURSOR,
         [&] {
             type(10, "\n\n\n");
             XmTextReplace(main_text, end - 50, end - 20, const_cast<char *>("short"));
             XmTextReplace(main_text, middle - 100, middle + 100, const_cast<char *>("q"));
             SetCursor(0);
         }},
    };
    const size_t in_place = most_edits_undone_in_place;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SeenAfterUndo> seen[2];
        for (int whole = 0; whole < 2; ++whole) {
            Load(doc);
            text_saved = 1;
            c.before();
            Menu(c.command);
            c.after();
            zvtest::ProcessPending();
            const char *buffer = zvtext::Core(XmTextGetSource(main_text)).ptr;
            most_edits_undone_in_place = whole ? 0 : in_place;
            Menu(CMD_UNDO);
            seen[whole].push_back(SeeDocument());
            // The in-place Undo kept the widget's buffer.
            if (!whole) {
                EXPECT_EQ(zvtext::Core(XmTextGetSource(main_text)).ptr, buffer);
            }
            XmTextSetTopCharacter(main_text, middle);
            Menu(CMD_UNDO);
            seen[whole].push_back(SeeDocument());
            most_edits_undone_in_place = in_place;
        }
        EXPECT_TRUE(seen[0][0].text == doc);
        for (size_t i = 0; i < seen[0].size(); ++i) {
            SCOPED_TRACE(i == 0 ? "Undo" : "the Undo of the Undo");
            EXPECT_TRUE(seen[0][i] == seen[1][i]) << "in place: " << Describe(seen[0][i])
                                                  << "\nwhole:    " << Describe(seen[1][i]);
        }
    }
}

// Undo of a run of typing in a large document copies nothing of it: the
// widget's buffer stays, the edits kept do not grow by the document, and
// the Undo of the Undo comes from the edits Undo made.
TEST_F(EditorInProcess, UndoOfTypingInALargeDocumentMakesNoCopy)
{
    std::string doc;
    for (int i = 0; doc.size() < (size_t(8) << 20); ++i) doc += "\xC7\xE4 " + std::to_string(i) + (i % 9 ? " " : "\n");
    Load(doc, "large.txt");
    const XmTextPosition middle = static_cast<XmTextPosition>(doc.size() / 2);
    SetCursor(middle);
    for (int i = 0; i < 100; ++i) Action(i % 10 == 9 ? "delete-previous-character" : "self-insert");
    const std::string typed = text_copy();
    const char *buffer = zvtext::Core(XmTextGetSource(main_text)).ptr;
    const std::string *const wants[] = {&doc, &typed, &doc};
    for (const std::string *want : wants) {
        Menu(CMD_UNDO);
        EXPECT_TRUE(text_copy() == *want);
        EXPECT_EQ(zvtext::Core(XmTextGetSource(main_text)).ptr, buffer) << "the text was set whole";
        EXPECT_LT(zvtext::TextMarksBytes(main_text), size_t(4096));
        EXPECT_EQ(undo_previous.text, nullptr);
        EXPECT_TRUE(undo_previous.marked);
    }
    // Past the bound on the edits taken back in place, the text is built.
    most_edits_undone_in_place = 0;
    Menu(CMD_UNDO);
    most_edits_undone_in_place = 10000;
    EXPECT_TRUE(text_copy() == typed);
    EXPECT_NE(zvtext::Core(XmTextGetSource(main_text)).ptr, buffer);
}

TEST_F(EditorInProcess, CutPasteAndTheirUndo)
{
    Load("keep cut me\n");
    Time t = XtLastTimestampProcessed(XtDisplay(main_text));
    XmTextSetSelection(main_text, 5, 11, t);
    SetCursor(11);
    Menu(CMD_CUT);
    EXPECT_EQ(text_copy(), "keep \n");
    EXPECT_EQ(undo_label(), "Undo Cut");
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "keep cut me\n");
    EXPECT_EQ(Cursor(), 11);
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "keep \n");
    SetCursor(0);
    Menu(CMD_PASTE);
    EXPECT_EQ(text_copy(), "cut mekeep \n");
    EXPECT_EQ(undo_label(), "Undo Paste");
    Menu(CMD_UNDO);
    EXPECT_EQ(text_copy(), "keep \n");
}

TEST_F(EditorInProcess, TabbitInsertsBlanksToTheNextStop)
{
    const struct {
        const char *text;
        XmTextPosition at;
        int width;
        std::string after;
    } cases[] = {
        {"abcdefgh\n", 0, 4, "   abcdefgh\n"},   // first character: column 1 -> 4
        {"abcdefgh\n", 3, 4, "abc   defgh\n"},   // already at column 4
        {"abcdefgh\n", 4, 4, "abcd   efgh\n"},   // column 5 -> 8
        {"ab\ncd\n", 2, 4, "ab   \ncd\n"},        // the newline ending a line
        {"abcdefgh\n", 0, 8, "       abcdefgh\n"},
        // One Tab inserts at most 151 blanks, whatever the width.
        {"x\n", 0, 200, std::string(151, ' ') + "x\n"},
        {"x\n", 0, 152, std::string(151, ' ') + "x\n"},
        {"x\n", 0, 151, std::string(150, ' ') + "x\n"},
        {"yyyx\n", 3, 50000000, "yyy" + std::string(151, ' ') + "x\n"},
    };
    for (const auto &c : cases) {
        Load(c.text);
        tab_width = c.width;
        SetCursor(c.at);
        Action("tabbit");
        EXPECT_EQ(text_copy(), c.after) << c.text << " at " << c.at;
        text_saved = 1;
        close_file();
    }
}

TEST_F(EditorInProcess, CenterLineAndReportLine)
{
    const std::string long_line = std::string(98, 'x') + "\n";
    Load(long_line + "short\n");
    line_length = 78;
    {
        StreamCapture out(1);
        SetCursor(5);
        Action("center-line");
        EXPECT_EQ(out.Finish(), "did a center-line() \n");
    }
    EXPECT_EQ(text_copy(), std::string(10, ' ') + long_line + "short\n");
    text_saved = 1;
    SetCursor(110);
    Action("center-line");
    EXPECT_EQ(text_copy(), std::string(10, ' ') + long_line + "short\n");
    EXPECT_EQ(text_saved, 0);  // even a line that stays counts as a change

    // Centring inserts at most 79 blanks: a 300-character line would take
    // 111, a 236-character line 79.
    close_file();
    Load(std::string(300, 'y') + "\n" + std::string(236, 'z') + "\n");
    SetCursor(0);
    Action("center-line");
    SetCursor(79 + 301);
    Action("center-line");
    EXPECT_EQ(text_copy(), std::string(79, ' ') + std::string(300, 'y') + "\n" + std::string(79, ' ') +
                               std::string(236, 'z') + "\n");

    const struct {
        XmTextPosition at;
        const char *message;
    } reports[] = {{0, "line 1   char 0"}, {301, "line 1   char 301"}, {380, "line 2   char 380"}};
    for (const auto &r : reports) {
        SetCursor(r.at);
        Action("report-line");
        ASSERT_NE(dialogs.line_report, nullptr);
        EXPECT_TRUE(XtIsManaged(dialogs.line_report));
        XmString s = nullptr;
        XtVaGetValues(dialogs.line_report, XmNmessageString, &s, nullptr);
        EXPECT_EQ(string_text(s), r.message);
        XmStringFree(s);
    }
}

TEST_F(EditorInProcess, DebugHookPrintsTheLineBounds)
{
    Load("ab\ncdef\ngh");
    const struct {
        XmTextPosition at;
        const char *out;
    } cases[] = {
        {4, "left = 3   right = 7\ncdef\n\n"},
        {0, "left = 0   right = 2\nab\n\n"},
        {9, "left = 8   right = 11\ngh\n"},  // a last line without newline
    };
    for (const auto &c : cases) {
        StreamCapture out(1);
        SetCursor(c.at);
        Action("debug-hook");
        EXPECT_EQ(out.Finish(), c.out) << c.at;
    }
}

TEST_F(EditorInProcess, ParagraphBoundaryOfTheDocument)
{
    // 0123 4 5678 901234 5 678
    // one\n\ntwo\nlines\n\nend   (19 bytes)
    Load("one\n\ntwo\nlines\n\nend");
    const struct {
        XmTextPosition at;
        int direction;
        XmTextPosition boundary;
    } cases[] = {
        {7, -1, 4},   {7, 1, 15},     // inside a paragraph: the second newline of each gap
        {12, -1, 4},  {12, 1, 15},    // a line further down, the same paragraph
        {0, -1, 0},   {0, 1, 4},      // the start of the text
        {2, -1, 0},   {17, 1, 19},    // the first and the last paragraph end at the text's ends
        {17, -1, 15}, {4, -1, 4},
        {-5, -1, 0},  {-5, 1, 4},     // outside the text: its nearest end
        {1000, 1, 19}, {1000, -1, 15},
        {7, 0, 15},                   // any direction but a negative one looks forward
    };
    for (const auto &c : cases)
        EXPECT_EQ(paragraph_boundary(c.at, c.direction), c.boundary) << c.at << " " << c.direction;
    // Of the document as it stands.
    XmTextReplace(main_text, 5, 5, const_cast<char *>("x\n\n"));
    EXPECT_EQ(paragraph_boundary(9, -1), 7);
}

// The paragraph boundaries by a scan over the whole text, a byte at a time
// (a position past the text reads as its terminating NUL).
XmTextPosition WholeTextParagraphStart(const std::string &text, XmTextPosition p)
{
    if (p == 0) return 0;
    XmTextPosition q = p;
    while (!(text[q] == '\n' && text[q - 1] == '\n') && q > 1) --q;
    return q == 1 ? 0 : q;
}

XmTextPosition WholeTextParagraphEnd(const std::string &text, XmTextPosition p)
{
    const XmTextPosition last = static_cast<XmTextPosition>(text.size());
    XmTextPosition q = p == 0 ? 1 : p;
    while (q < last && !(text[q] == '\n' && text[q - 1] == '\n')) ++q;
    return q < last ? q : last;
}

// The boundaries are found in the widget's text a piece at a time (64 KB,
// counted from the position): they agree with the scans over the whole
// text, also where a pair of newlines falls on a piece's edge, either way.
TEST_F(EditorInProcess, ParagraphBoundariesOfALargeText)
{
    std::mt19937 rng(7);
    std::string text(300000, 'a');
    for (size_t i = 0; i < text.size(); i += 1000 + rng() % 5000) text[i] = rng() % 2 ? ' ' : '\n';
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] == '\n' && text[i - 1] == '\n') text[i] = ' ';
    // Two pairs far from any other, and one at each end of the text.
    const std::vector<XmTextPosition> pairs = {1, 100000, 200000, 299999};
    for (XmTextPosition q : pairs) text[q] = text[q - 1] = '\n';
    Load(text);
    const std::string shown = text_copy();
    ASSERT_EQ(shown, text);
    std::vector<XmTextPosition> positions = {0, 1, 2, 3, 299998, 299999, 300000};
    for (XmTextPosition q : pairs)
        for (XmTextPosition d = -3; d <= 3; ++d)
            for (XmTextPosition edge : {XmTextPosition(0), XmTextPosition(65535), XmTextPosition(-65535)})
                positions.push_back(q + edge + d);
    for (int i = 0; i < 200; ++i) positions.push_back(static_cast<XmTextPosition>(rng() % 300001));
    for (XmTextPosition p : positions) {
        if (p < 0 || p > 300000) continue;
        EXPECT_EQ(paragraph_boundary(p, -1), WholeTextParagraphStart(shown, p)) << p;
        EXPECT_EQ(paragraph_boundary(p, 1), WholeTextParagraphEnd(shown, p)) << p;
    }
}

TEST_F(EditorInProcess, ReformatWritesTheseBytes)
{
    const struct {
        const char *text;
        XmTextPosition cursor;
        int length;
        const char *saved;
        XmTextPosition select_to = 0;  // 0: nothing selected
    } cases[] = {
        // Rejoined and broken at blanks, counting from the newline before
        // each line; the paragraph's closing newline and the empty line
        // after it both stay.
        {"top\n\none two three\nfour five six seven\n\nend\n", 6, 10,
         "top\n\none two\nthree\nfour five\nsix seven\n\n\nend\n"},
        // A word longer than the line stays whole (and the scan skips past it).
        {"x\n\nshort averyveryverylongword end\n\ny\n", 4, 8, "x\n\nshort\naveryveryverylongword end\n\n\ny\n"},
        // The last paragraph of the text: a blank before the final newline.
        {"aa bb cc dd\n", 0, 5, "aa bb\ncc\ndd \n"},
        // A selection reformats every paragraph it touches as one.
        {"ab cd\n\nef gh ij\n\nkl\n", 1, 5, "ab cd\n ef\ngh\nij \n\nkl\n", 9},
        // Without one, only the paragraph at the cursor.
        {"ab cd\n\nef gh ij\n\nkl\n", 1, 5, "ab cd\n\n\nef gh ij\n\nkl\n"},
    };
    for (const auto &c : cases) {
        Load(c.text);
        line_length = c.length;
        SetCursor(c.cursor);
        if (c.select_to > 0) XmTextSetSelection(main_text, c.cursor, c.select_to, 0);
        Menu(CMD_REFORMAT);
        EXPECT_EQ(SavedBytes(), c.saved) << c.text;
        close_file();
    }
}

TEST_F(EditorInProcess, ReformatOfALargeParagraph)
{
    std::string para;
    while (para.size() < 100000) para += "word ";
    Load("head\n\n" + para + "\n\ntail\n");
    line_length = 78;
    SetCursor(10);
    Menu(CMD_REFORMAT);
    const std::string t = text_copy();
    EXPECT_EQ(t.substr(0, 6), "head\n\n");
    EXPECT_EQ(t.substr(t.size() - 6), "\ntail\n");
    size_t longest = 0, start = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    EXPECT_LE(longest, 78u);
    EXPECT_GT(t.size(), para.size());
}

TEST_F(EditorInProcess, ReplaceAllAsksTheServerNothingPerReplacement)
{
    // Each replacement is drawn at the end, not talked over with the
    // server: ten times the matches, hardly more requests.
    auto requests = [&](int matches) {
        std::string text;
        for (int i = 0; i < matches; ++i) text += "a word here\n";
        Load(text);
        std::free(find_string);
        std::free(replace_string);
        find_string = strdup("word");
        replace_string = strdup("WORDS");
        SetCursor(0);
        zvtest::ProcessPending();
        Display *dpy = XtDisplay(main_text);
        const unsigned long before = XNextRequest(dpy);
        replace_all();
        const unsigned long used = XNextRequest(dpy) - before;
        zvtest::ProcessPending();
        const std::string t = text_copy();
        size_t done = 0;
        for (size_t at = t.find("WORDS"); at != std::string::npos; at = t.find("WORDS", at + 1)) ++done;
        EXPECT_EQ(done, static_cast<size_t>(matches));
        EXPECT_EQ(undo_label(), "Undo Typing");
        close_file();
        return used;
    };
    const unsigned long few = requests(20), many = requests(200);
    EXPECT_LT(many, few + 40) << few << " requests for 20 matches, " << many << " for 200";
}

TEST_F(EditorInProcess, GoToLine)
{
    Load("l1\nl2\nl3\n");
    const struct {
        const char *typed;
        XmTextPosition cursor;
    } cases[] = {
        {"2", 3},
        {"\xB3", 6},  // the Arabic keyboard's digit three
        {"0", 0},
        {"", 0},
        {"-2", 0},
        {"99", 9},
        {"  3", 6},
    };
    for (const auto &c : cases) {
        SetCursor(4);
        Menu(CMD_JUMP_TO_LINE);
        ASSERT_NE(dialogs.jump, nullptr);
        EXPECT_TRUE(XtIsManaged(dialogs.jump));
        Accept(DLG_JUMP, c.typed);
        EXPECT_EQ(Cursor(), c.cursor) << c.typed;
        EXPECT_FALSE(XtIsManaged(dialogs.jump));
    }
    // Line 12 through the Arabic digits, in a longer text.
    close_file();
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line\n";
    Load(text);
    Accept(DLG_JUMP, "\xB1\xB2");
    EXPECT_EQ(Cursor(), 55);
}

TEST_F(EditorInProcess, WordWrapTurnsTheLastBlankIntoANewline)
{
    Load("\n");
    word_wrap = 1;
    line_length = 10;
    const std::string typed = "abcde fghijk";
    for (size_t i = 0; i < typed.size(); ++i) {
        XmTextPosition c = Cursor();
        XmTextInsert(main_text, c, const_cast<char *>(typed.substr(i, 1).c_str()));
        SetCursor(c + 1);
    }
    zvtest::ProcessPending();
    EXPECT_EQ(text_copy(), "abcde\nfghijk\n");
    EXPECT_EQ(wrap_in_progress, 0);
}

// Word wrap asks at every key whether the cursor's column passes the line
// length, reading only the end of the line: the same answer as the column
// counted over the whole text, at every position, for lines longer and
// shorter than the window read, a newline first, and at the ends.
TEST_F(EditorInProcess, TheWrapColumnIsFoundFromTheEndOfTheLineAlone)
{
    Load("x\n");
    std::mt19937 random(7);
    const std::string texts[] = {
        "",
        "\n",
        "\nabc def\n",
        "abcdefghijklmnop",
        "a\nbc\n\ndefghijklmnopqrstu vwxyz\n",
        std::string(40, 'w') + "\n" + std::string(3, 'v'),
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    for (int k = 0; k < 4; ++k) {
        std::string t;
        for (int i = 0; i < 200; ++i) t += "ab \n"[random() % 4 == 3 ? 3 : random() % 3];
        all.push_back(t);
    }
    for (const std::string &text : all) {
        XmTextSetString(main_text, const_cast<char *>(text.c_str()));
        for (int length : {0, 1, 2, 3, 4, 5, 10, 78}) {
            line_length = length;
            for (XmTextPosition p = 0; p < static_cast<XmTextPosition>(text.size()); ++p)
                ASSERT_EQ(past_wrap_column(p), zvtest::ModelColumn(text, p) > length)
                    << "at " << p << ", line length " << length << ", in \"" << text << "\"";
        }
    }
    line_length = 78;
}

TEST_F(EditorInProcess, CloseWithChangesAndDiscardLeavesNothingToUndo)
{
    Load("text\n");
    XmTextInsert(main_text, 0, const_cast<char *>("more "));
    Menu(CMD_CLOSE);
    ASSERT_NE(dialogs.save_warning, nullptr);
    EXPECT_TRUE(XtIsManaged(dialogs.save_warning));
    apply_callback(dialogs.save_warning, CodeData(DLG_SAVE_WARNING), nullptr);
    zvtest::ProcessPending();
    EXPECT_FALSE(document_loaded());
    EXPECT_EQ(text_copy(), "");
    EXPECT_EQ(undo_label(), "Can't undo Close");
    EXPECT_FALSE(XtIsSensitive(items.undo));
    EXPECT_EQ(text_saved, 1);
    EXPECT_EQ(ReadFile(path_), "text\n");
}

TEST_F(EditorInProcess, CloseWithChangesAndSaveWritesThenCloses)
{
    Load("text\n");
    XmTextInsert(main_text, 4, const_cast<char *>("!"));
    Menu(CMD_CLOSE);
    accept_callback(dialogs.save_warning, CodeData(DLG_SAVE_WARNING), nullptr);
    zvtest::ProcessPending();
    EXPECT_EQ(ReadFile(path_), "text!\n");
    EXPECT_FALSE(document_loaded());
    EXPECT_EQ(undo_label(), "Can't undo Close");
    EXPECT_FALSE(XtIsSensitive(items.undo));
}

TEST_F(EditorInProcess, DialogsDoNotOutliveTheirState)
{
    // Open and New both up: the New document loads, the file selection
    // goes away, and its OK later neither replaces nor reloads anything.
    close_file();
    Menu(CMD_OPEN);
    Menu(CMD_NEW);
    ASSERT_NE(dialogs.file_selection, nullptr);
    const std::string made = dir_ + "/made.txt";
    Accept(DLG_NEW_FILE, made.c_str());
    ASSERT_TRUE(document_loaded());
    EXPECT_FALSE(XtIsManaged(dialogs.file_selection));
    WriteFile(dir_ + "/other.txt", "other\n");
    zvtest::ResetBells();
    Accept(DLG_FILE_SELECTION, (dir_ + "/other.txt").c_str());
    EXPECT_EQ(std::string(current_file), made);
    EXPECT_EQ(text_copy(), "");
    EXPECT_EQ(zvtest::Bells(), 1);

    // After Close, the document dialogs do nothing.
    XmTextInsert(main_text, 0, const_cast<char *>("abc\nxyz\n"));
    text_saved = 1;
    Menu(CMD_JUMP_TO_LINE);
    close_file();
    Accept(DLG_JUMP, "2");
    EXPECT_EQ(Cursor(), 0);
    EXPECT_EQ(text_copy(), "");
    EXPECT_FALSE(XtIsSensitive(main_text));
}

TEST_F(EditorInProcess, SavingAddsOneNewlineOnlyWhenMissing)
{
    const struct {
        const char *text, *saved;
    } cases[] = {{"abc", "abc\n"}, {"abc\n", "abc\n"}, {"", ""}, {"a\n\n", "a\n\n"}};
    for (const auto &c : cases) {
        Load("seed\n");
        XmTextSetString(main_text, const_cast<char *>(c.text));
        EXPECT_EQ(SavedBytes(), c.saved);
        EXPECT_EQ(text_saved, 1);
        close_file();
    }
}


TEST_F(EditorInProcess, AReadOnlyDocumentRefusesEveryChangeAndIsNeverWrittenBack)
{
    const std::string bytes("abc\0def\nghi\n", 12);
    Load(bytes, "nul.txt");
    ASSERT_EQ(read_only, 1);
    EXPECT_EQ(Shown(&Dialogs::open_error), "This file contains NUL bytes.\nIt is opened read only.");
    XtUnmanageChild(dialogs.open_error);
    WriteFile(dir_ + "/other.txt", "inserted\n");
    line_length = 2;  // every line is long enough to centre and to reformat
    word_wrap = 1;

    // Every way in: the editor's actions and commands, the widget's own
    // keys, and a caller of the text's functions.
    const std::function<void()> attempts[] = {
        [] { Action("tabbit"); },
        [] { Action("center-line"); },
        [] { Menu(CMD_REFORMAT); },
        [this] { insert_file(dir_ + "/other.txt"); },
        [] { Action("newline"); },
        [] { Action("kill-to-end-of-line"); },
        [] { XmTextInsert(main_text, 1, const_cast<char *>("x")); },
        [] { XmTextReplace(main_text, 0, 3, const_cast<char *>("xyz")); },
        [] {
            std::free(find_string);
            std::free(replace_string);
            find_string = strdup("b");
            replace_string = strdup("X");
            replace_all();
        },
    };
    for (size_t i = 0; i < std::size(attempts); ++i) {
        SetCursor(1);
        attempts[i]();
        EXPECT_EQ(text_copy(), "abc") << "attempt " << i;
        EXPECT_EQ(text_saved, 1) << "attempt " << i;
    }

    // Nothing writes it back: not Save, not a copy over its own file (by
    // another name for it, too).
    Menu(CMD_SAVE);
    EXPECT_EQ(Shown(&Dialogs::save_error),
              "An error occurred during saving.\nThis document is read only: nothing was saved.\n");
    XtUnmanageChild(dialogs.save_error);
    ASSERT_EQ(symlink(path_.c_str(), (dir_ + "/alias").c_str()), 0);
    for (const std::string &target : {path_, dir_ + "/alias"}) {
        save_copy_answer(target);
        overwrite_answer();
        zvtest::ProcessPending();
    }
    EXPECT_TRUE(ReadFile(path_) == bytes);

    // Close asks nothing: there is nothing to save.
    Menu(CMD_CLOSE);
    EXPECT_FALSE(dialogs.save_warning && XtIsManaged(dialogs.save_warning));
    EXPECT_FALSE(document_loaded());
    EXPECT_TRUE(ReadFile(path_) == bytes);
    word_wrap = 0;
}

TEST_F(EditorInProcess, SpecialFilesAreRefusedWithoutBlocking)
{
    // Each would block for ever, read without end, or open as an empty
    // document.
    const std::string fifo = dir_ + "/fifo", zero = dir_ + "/zero", sub = dir_ + "/sub";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    for (const std::string &path : {fifo, zero, sub}) {
        for (int create : {0, 1}) {  // Open, then New
            replace_current_file(path);
            load_file(create);
            zvtest::ProcessPending();
            EXPECT_FALSE(document_loaded()) << path;
            EXPECT_EQ(Shown(&Dialogs::open_error), "This is not a regular file.\nIt cannot be opened.") << path;
            XtUnmanageChild(dialogs.open_error);
        }
    }
    Load("doc\n");
    for (const std::string &path : {fifo, zero, sub}) {
        insert_file(path);
        zvtest::ProcessPending();
        EXPECT_EQ(Shown(&Dialogs::open_error), "This is not a regular file.\nIt cannot be inserted.") << path;
        XtUnmanageChild(dialogs.open_error);
        save_copy_answer(path);
        overwrite_answer();
        zvtest::ProcessPending();
        EXPECT_EQ(Shown(&Dialogs::save_error),
                  "An error occurred during saving.\nThis is not a regular file: nothing was saved.\n"
                  "Copy of file not saved.")
            << path;
        XtUnmanageChild(dialogs.save_error);
    }
    EXPECT_EQ(text_copy(), "doc\n");
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(zero.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(EditorInProcess, AFileTooLargeForTheTextIsReportedNotRead)
{
    const std::string huge = dir_ + "/huge";
    const int fd = open(huge.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 3L << 30), 0);  // sparse
    close(fd);
    replace_current_file(huge);
    load_file(0);
    zvtest::ProcessPending();
    EXPECT_FALSE(document_loaded());
    EXPECT_EQ(Shown(&Dialogs::open_error), "This file is too large to edit.\nIt was not opened.");
    XtUnmanageChild(dialogs.open_error);
}

}  // namespace

// Undoing typed lines shortens the document: the window shows what a full
// repaint shows, without the undone lines below the text.
TEST_F(EditorInProcess, UndoOfTypedLinesClearsThemFromTheWindow)
{
    Display *dpy = XtDisplay(main_text);
    const Window win = XtWindow(main_text);
    short rows = 0, columns = 0;
    XtVaGetValues(main_text, XmNrows, &rows, XmNcolumns, &columns, nullptr);
    XtVaSetValues(main_text, XmNrows, 8, XmNcolumns, 30, nullptr);
    XWindowAttributes wa;
    Load("one\ntwo\n");
    auto shown = [&] {
        zvtest::ProcessPending();
        XSync(dpy, False);
        zvtest::ProcessPending();
        XGetWindowAttributes(dpy, win, &wa);
        return zvtest::Pixels(dpy, win, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height));
    };
    const std::vector<uint32_t> loaded = shown();
    SetCursor(8);
    XmTextInsert(main_text, 8, const_cast<char *>("typed 1\ntyped 2\ntyped 3\ntyped 4\n"));
    const std::vector<uint32_t> typed = shown();
    EXPECT_NE(typed, loaded);
    Menu(CMD_UNDO);
    ASSERT_EQ(text_copy(), "one\ntwo\n");
    const std::vector<uint32_t> after = shown();
    XClearArea(dpy, win, 0, 0, 0, 0, True);
    EXPECT_EQ(after, shown());
    EXPECT_EQ(after, loaded);
    XtVaSetValues(main_text, XmNrows, rows, XmNcolumns, columns, nullptr);
}

namespace {

// The label of a prompt dialog.
std::string PromptLabel(Widget d)
{
    XmString s = nullptr;
    XtVaGetValues(d, XmNselectionLabelString, &s, nullptr);
    std::string text = string_lines(s);
    XmStringFree(s);
    return text;
}

bool Up(Widget Dialogs::*slot) { return dialogs.*slot && XtIsManaged(dialogs.*slot); }

void Unmanage(std::initializer_list<Widget Dialogs::*> slots)
{
    for (Widget Dialogs::*slot : slots)
        if (dialogs.*slot) XtUnmanageChild(dialogs.*slot);
    zvtest::ProcessPending();
}

// Another program's hand on a file.
void RewriteInPlace(const std::string &path) { WriteFile(path, "another program's longer text\n"); }
void ReplaceByRename(const std::string &path)
{
    // The same size and time: only the inode tells.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const std::string temp = path + ".new";
    WriteFile(temp, std::string(static_cast<size_t>(st.st_size), 'o'));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, temp.c_str(), times, 0), 0);
    ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
}
void TouchOnly(const std::string &path)
{
    // The same bytes and inode: only the time tells.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// Before Save (or the save of Close or of Print) replaces the document's
// file that another program changed since it was read or last saved, the
// user is asked; Cancel, the default, writes nothing and leaves the
// document unsaved, Overwrite writes and goes on as the save would have.
TEST_F(EditorInProcess, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSays)
{
    const struct {
        const char *what;
        void (*change)(const std::string &);
    } changes[] = {
        {"rewritten in place", RewriteInPlace},
        {"replaced by a rename", ReplaceByRename},
        {"touched", TouchOnly},
    };
    const struct {
        const char *what;
        std::function<void()> save;
        bool closes;
    } saves[] = {
        {"Save", [] { Menu(CMD_SAVE); }, false},
        {"Close, Save",
         [] {
             Menu(CMD_CLOSE);
             accept_callback(dialogs.save_warning, CodeData(DLG_SAVE_WARNING), nullptr);
             zvtest::ProcessPending();
         },
         true},
    };
    for (const auto &change : changes) {
        for (const auto &save : saves) {
            for (bool overwrite : {false, true}) {
                const std::string what =
                    std::string(change.what) + ", " + save.what + (overwrite ? ", Overwrite" : ", Cancel");
                Load("text\n");
                XmTextInsert(main_text, 4, const_cast<char *>("!"));
                change.change(path_);
                const std::string theirs = ReadFile(path_);
                save.save();
                ASSERT_TRUE(Up(&Dialogs::changed_on_disk)) << what;
                EXPECT_FALSE(Up(&Dialogs::save_error)) << what;
                EXPECT_EQ(ReadFile(path_), theirs) << what;
                Widget d = dialogs.changed_on_disk;
                Widget default_button = nullptr;
                XtVaGetValues(d, XmNdefaultButton, &default_button, nullptr);
                EXPECT_EQ(default_button, XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON)) << what;
                if (overwrite)
                    accept_callback(d, CodeData(DLG_CHANGED_ON_DISK), nullptr);
                else
                    cancel_callback(d, CodeData(DLG_CHANGED_ON_DISK), nullptr);
                zvtest::ProcessPending();
                EXPECT_FALSE(Up(&Dialogs::changed_on_disk)) << what;
                EXPECT_FALSE(Up(&Dialogs::save_error)) << what;
                if (overwrite) {
                    EXPECT_EQ(ReadFile(path_), "text!\n") << what;
                    EXPECT_EQ(document_loaded(), !save.closes) << what;
                } else {
                    EXPECT_EQ(ReadFile(path_), theirs) << what;
                    ASSERT_TRUE(document_loaded()) << what;
                    EXPECT_EQ(text_saved, 0) << what;
                    EXPECT_EQ(text_copy(), "text!\n") << what;
                }
                if (document_loaded()) {
                    // Once overwritten, or answered, the next save asks only
                    // if the file changed again.
                    Menu(CMD_SAVE);
                    EXPECT_EQ(Up(&Dialogs::changed_on_disk), !overwrite) << what;
                    Unmanage({&Dialogs::changed_on_disk});
                    text_saved = 1;
                    close_file();
                }
            }
        }
    }
}

// A file as it was read, or as the editor last saved it, is saved with no
// question; so is one that another program removed (no text of its own is
// lost).  A copy saved over the document's file counts as its last save.
TEST_F(EditorInProcess, AnUnchangedOrRemovedFileSavesWithNoQuestion)
{
    Load("text\n");
    for (const char *typed : {"a", "b"}) {
        XmTextInsert(main_text, 0, const_cast<char *>(typed));
        Menu(CMD_SAVE);
        EXPECT_FALSE(Up(&Dialogs::changed_on_disk)) << typed;
        EXPECT_FALSE(Up(&Dialogs::save_error)) << typed;
        EXPECT_EQ(text_saved, 1) << typed;
    }
    EXPECT_EQ(ReadFile(path_), "batext\n");

    ASSERT_EQ(unlink(path_.c_str()), 0);
    XmTextInsert(main_text, 0, const_cast<char *>("c"));
    Menu(CMD_SAVE);
    EXPECT_FALSE(Up(&Dialogs::changed_on_disk));
    EXPECT_EQ(ReadFile(path_), "cbatext\n");

    // Over itself through Save Copy As (it asks whether to overwrite).
    XmTextInsert(main_text, 0, const_cast<char *>("d"));
    save_copy_answer(path_);
    overwrite_answer();
    zvtest::ProcessPending();
    XmTextInsert(main_text, 0, const_cast<char *>("e"));
    Menu(CMD_SAVE);
    EXPECT_FALSE(Up(&Dialogs::changed_on_disk));
    EXPECT_EQ(ReadFile(path_), "edcbatext\n");
    Unmanage({&Dialogs::overwrite});
}

// A save under an illegal name asks for a legal one and shows nothing
// else; an empty answer is refused in the prompt, which says why and keeps
// the document's name; a legal one saves, and a failure of that save is
// shown once the name is given.
TEST_F(EditorInProcess, ANameIsAskedForOneDialogAtATime)
{
    const std::function<void()> saves[] = {
        [] { Menu(CMD_SAVE); },
        [] {
            Menu(CMD_CLOSE);
            accept_callback(dialogs.save_warning, CodeData(DLG_SAVE_WARNING), nullptr);
            zvtest::ProcessPending();
        },
    };
    for (size_t i = 0; i < std::size(saves); ++i) {
        Load("text\n", "untitled");
        XmTextInsert(main_text, 0, const_cast<char *>("x"));
        saves[i]();
        ASSERT_TRUE(Up(&Dialogs::legal_name)) << i;
        EXPECT_FALSE(Up(&Dialogs::save_error)) << i;
        EXPECT_EQ(PromptLabel(dialogs.legal_name), "Enter LEGAL file name (no spaces, no punctuation)") << i;

        Accept(DLG_LEGAL_NAME, "");
        EXPECT_TRUE(Up(&Dialogs::legal_name)) << i;
        EXPECT_FALSE(Up(&Dialogs::save_error)) << i;
        EXPECT_EQ(PromptLabel(dialogs.legal_name),
                  "No file name was given.\nEnter LEGAL file name (no spaces, no punctuation)")
            << i;
        EXPECT_EQ(std::string(current_file), path_) << i;
        EXPECT_EQ(text_saved, 0) << i;

        Accept(DLG_LEGAL_NAME, (dir_ + "/not legal").c_str());
        EXPECT_TRUE(Up(&Dialogs::legal_name)) << i;
        EXPECT_EQ(PromptLabel(dialogs.legal_name),
                  "This name is not legal.\nEnter LEGAL file name (no spaces, no punctuation)")
            << i;

        // A legal name whose save fails: the error now, alone.
        Accept(DLG_LEGAL_NAME, (dir_ + "/missing/doc.txt").c_str());
        EXPECT_TRUE(Up(&Dialogs::save_error)) << i;
        EXPECT_EQ(Shown(&Dialogs::save_error).rfind("An error occurred during saving.\nThe file was not saved: ", 0),
                  0u)
            << Shown(&Dialogs::save_error);
        Unmanage({&Dialogs::save_error, &Dialogs::legal_name});

        const std::string saved = dir_ + "/saved" + std::to_string(i) + ".txt";
        Accept(DLG_LEGAL_NAME, saved.c_str());
        EXPECT_FALSE(Up(&Dialogs::save_error)) << i;
        EXPECT_EQ(ReadFile(saved), "xtext\n") << i;
        EXPECT_EQ(std::string(current_file), saved) << i;
        EXPECT_EQ(text_saved, 1) << i;
        Unmanage({&Dialogs::legal_name});
        if (document_loaded()) close_file();
    }
}

// Save Copy As refuses an empty name in its prompt; a save that fails
// names the step that failed with the system's reason, a rename as a
// rename.
TEST_F(EditorInProcess, SaveErrorsNameWhatFailed)
{
    Load("text\n");
    Menu(CMD_SAVE_COPY_AS);
    Accept(DLG_SAVE_COPY, "");
    EXPECT_TRUE(Up(&Dialogs::save_copy));
    EXPECT_FALSE(Up(&Dialogs::save_error));
    EXPECT_EQ(PromptLabel(dialogs.save_copy), "No file name was given.\nEnter file name that copy should be saved as:");
    Unmanage({&Dialogs::save_copy});
    Menu(CMD_SAVE_COPY_AS);
    EXPECT_EQ(PromptLabel(dialogs.save_copy), "Enter file name that copy should be saved as:");
    Unmanage({&Dialogs::save_copy});

    // A name too long for the directory: the new file is written under a
    // short one, and renaming it fails.
    const std::string too_long = dir_ + "/" + std::string(300, 'n');
    StreamCapture err(2);
    save_copy_answer(too_long);
    zvtest::ProcessPending();
    EXPECT_EQ(Shown(&Dialogs::save_error),
              "An error occurred during saving.\nThe file was not saved: the new file could not be renamed over the "
              "old one (" + std::string(std::strerror(ENAMETOOLONG)) + ").\nCopy of file not saved");
    EXPECT_EQ(err.Finish(), "Warning: unable to rename the new file over the old one, text not saved.\n");
    Unmanage({&Dialogs::save_error});

    // Not opened: a directory that takes no new file.
    save_copy_answer(dir_ + "/missing/copy.txt");
    zvtest::ProcessPending();
    EXPECT_EQ(Shown(&Dialogs::save_error),
              "An error occurred during saving.\nThe file was not saved: it could not be opened for writing (" +
                  std::string(std::strerror(ENOENT)) + ").\nCopy of file not saved");
    Unmanage({&Dialogs::save_error});
}
