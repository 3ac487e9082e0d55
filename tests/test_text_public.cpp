// XmText's public functions under the private Xvfb: text, substrings,
// selection, positions and search as a table of cases; the modify-verify,
// motion-verify and value-changed callbacks, including callbacks that
// change the text or set it anew from inside the verification; the
// clipboard between two widgets; wide-character forms; sources; the
// hand-over of a text field to the field's own functions.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <Xm/CutPaste.h>
#include <Xm/TextF.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "ara_notation.h"
#include "own_code.h"
#include "text_keys.h"
#include "input_p.h"
#include "output_p.h"
#include "source_p.h"
#include "text_block.h"

extern "C" int XmTextGetBaseLine(Widget w);

using ara_test::Ar;

// The input-method calls of the widget, recorded: no input method runs on
// the test server, so the toolkit's versions show nothing.  Only this
// executable's own calls reach these.
namespace {
struct ImLog {
    int registered = 0, unregistered = 0;
    std::vector<std::vector<std::string>> set_values;  // resource names per call
    XPoint spot = {-1, -1};
};
ImLog &Im() {
    static ImLog log;
    return log;
}
}  // namespace
extern "C" {
void XmImRegister(Widget, unsigned int) { ++Im().registered; }
void XmImUnregister(Widget) { ++Im().unregistered; }
void XmImSetValues(Widget, ArgList args, Cardinal n) {
    std::vector<std::string> names;
    for (Cardinal i = 0; i < n; ++i) {
        names.push_back(args[i].name);
        if (std::strcmp(args[i].name, XmNspotLocation) == 0)
            Im().spot = *reinterpret_cast<XPoint *>(args[i].value);
    }
    Im().set_values.push_back(names);
}
}

namespace {

// ---- Helpers. ----

using zvtest::FontList;

using zvtest::A;

using zvtest::WarningCatcher;

// A multi-line text of 5 rows of 30 columns in a shell of its own.
struct Text : texttest::ShellText {
    explicit Text(const std::string &value, std::vector<Arg> extra = {}, bool realize = true)
        : ShellText(value, std::move(extra), 5, 30, realize) {}
};

std::string Selection(Widget w) {
    char *s = XmTextGetSelection(w);
    std::string r = s ? s : "(null)";
    XtFree(s);
    return r;
}

Time Now() { return XtLastTimestampProcessed(zvtest::XDisplay()); }

// Callback lists built from std::function, for callbacks with state.
using VerifyFn = std::function<void(Widget, XmTextVerifyCallbackStruct *)>;
void CallVerify(Widget w, XtPointer closure, XtPointer call) {
    (*static_cast<VerifyFn *>(closure))(w, static_cast<XmTextVerifyCallbackStruct *>(call));
}
void AddVerify(Widget w, const char *list, VerifyFn *fn) {
    XtAddCallback(w, const_cast<char *>(list), CallVerify, fn);
}
void CountCall(Widget, XtPointer closure, XtPointer) { ++*static_cast<int *>(closure); }

// ---- A table of cases over the text functions. ----

struct Case {
    const char *name;
    const char *text;
    XmTextPosition cursor;  // set before the operation
    std::function<void(Widget)> op;
    const char *want_text;
    XmTextPosition want_cursor;
};

TEST(TextPublic, TableOfTextOperations) {
    ZV_REQUIRE_X();
    const Case cases[] = {
        {"set replaces all, cursor to 0", "abc", 2,
         [](Widget w) { XmTextSetString(w, const_cast<char *>("hello\nworld")); },
         "hello\nworld", 0},
        {"set NULL empties", "abc", 3, [](Widget w) { XmTextSetString(w, nullptr); }, "", 0},
        {"replace a middle range", "abcdef", 0,
         [](Widget w) { XmTextReplace(w, 1, 4, const_cast<char *>("XY")); }, "aXYef", 0},
        {"replace with reversed ends", "abcdef", 0,
         [](Widget w) { XmTextReplace(w, 4, 1, const_cast<char *>("-")); }, "a-ef", 0},
        {"replace clamps past the end", "abc", 0,
         [](Widget w) { XmTextReplace(w, 2, 99, const_cast<char *>("Z")); }, "abZ", 0},
        {"replace with NULL deletes", "abcdef", 6,
         [](Widget w) { XmTextReplace(w, 0, 3, nullptr); }, "def", 3},
        {"insert at the cursor moves it behind", "abc", 1,
         [](Widget w) { XmTextInsert(w, 1, const_cast<char *>("12")); }, "a12bc", 3},
        {"insert before the cursor shifts it", "abc", 3,
         [](Widget w) { XmTextInsert(w, 0, const_cast<char *>(">")); }, ">abc", 4},
        {"insert after the cursor leaves it", "abc", 1,
         [](Widget w) { XmTextInsert(w, 3, const_cast<char *>("!")); }, "abc!", 1},
        {"Arabic bytes pass unchanged", "ab", 2,
         [](Widget w) { XmTextInsert(w, 2, const_cast<char *>(Ar("SLAM").c_str())); },
         nullptr, 6},
        // A range clamped onto the cursor is an insertion at the cursor.
        {"insert past the end at the cursor moves it", "abc", 3,
         [](Widget w) { XmTextInsert(w, 5, const_cast<char *>("XY")); }, "abcXY", 5},
        {"replace past the end at the cursor moves it", "abc", 3,
         [](Widget w) { XmTextReplace(w, 9, 12, const_cast<char *>("Z")); }, "abcZ", 4},
        {"insert before the start at the cursor moves it", "abc", 0,
         [](Widget w) { XmTextInsert(w, -4, const_cast<char *>("<")); }, "<abc", 1},
        {"insertion position clamps", "abc", 0,
         [](Widget w) { XmTextSetInsertionPosition(w, 50); }, "abc", 3},
        {"cursor position clamps below", "abc", 2,
         [](Widget w) { XmTextSetCursorPosition(w, -4); }, "abc", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Text t(c.text);
        XmTextSetInsertionPosition(t.w, c.cursor);
        c.op(t.w);
        std::string want = c.want_text ? c.want_text : "ab" + Ar("SLAM");
        EXPECT_EQ(t.value(), want);
        EXPECT_EQ(t.cursor(), c.want_cursor);
        EXPECT_EQ(XmTextGetLastPosition(t.w), static_cast<XmTextPosition>(want.size()));
    }
}

TEST(TextPublic, SubstringStatusAndBuffer) {
    ZV_REQUIRE_X();
    Text t("0123456789");
    struct Sub {
        XmTextPosition start;
        int count, size;
        int status;
        const char *want;  // nullptr: buffer untouched
    } cases[] = {
        {2, 3, 4, XmCOPY_SUCCEEDED, "234"},   // count + 1 fits
        {2, 3, 3, XmCOPY_FAILED, nullptr},    // exactly count does not
        {8, 5, 10, XmCOPY_TRUNCATED, "89"},   // runs past the end
        {10, 2, 10, XmCOPY_TRUNCATED, ""},    // starts at the end
        {40, 2, 10, XmCOPY_TRUNCATED, ""},    // starts past it
        {-3, 5, 6, XmCOPY_FAILED, nullptr},   // nothing written
        {0, -1, 6, XmCOPY_FAILED, nullptr},
        {0, 2, 0, XmCOPY_FAILED, nullptr},
        {0, 0, 1, XmCOPY_SUCCEEDED, ""},
    };
    for (const Sub &s : cases) {
        SCOPED_TRACE(std::to_string(s.start) + "," + std::to_string(s.count) + "," +
                     std::to_string(s.size));
        char buf[32];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(XmTextGetSubstring(t.w, s.start, s.count, s.size, buf), s.status);
        if (s.want) {
            EXPECT_STREQ(buf, s.want);
        } else if (s.start < 0 || s.count < 0 || s.size < 1) {
            EXPECT_EQ(buf[0], '#');
        }
    }
    wchar_t wbuf[8];
    EXPECT_EQ(XmTextGetSubstringWcs(t.w, 3, 4, 5, wbuf), XmCOPY_SUCCEEDED);
    EXPECT_EQ(std::wstring(wbuf), L"3456");
    EXPECT_EQ(XmTextGetSubstringWcs(t.w, 3, 4, 4, wbuf), XmCOPY_FAILED);
}

TEST(TextPublic, SelectionFunctions) {
    ZV_REQUIRE_X();
    Text t("alpha beta gamma");
    Display *dpy = zvtest::XDisplay();
    XmTextPosition l = -1, r = -1;

    EXPECT_FALSE(XmTextGetSelectionPosition(t.w, &l, &r));
    EXPECT_EQ(XmTextGetSelection(t.w), nullptr);
    EXPECT_EQ(XmTextGetSelectionWcs(t.w), nullptr);

    XmTextSetSelection(t.w, 6, 10, Now());
    EXPECT_EQ(Selection(t.w), "beta");
    ASSERT_TRUE(XmTextGetSelectionPosition(t.w, &l, &r));
    EXPECT_EQ(l, 6);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(t.cursor(), 10);
    EXPECT_EQ(XGetSelectionOwner(dpy, XA_PRIMARY), XtWindow(t.w));
    wchar_t *ws = XmTextGetSelectionWcs(t.w);
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(std::wstring(ws), L"beta");
    XtFree(reinterpret_cast<char *>(ws));

    // Out of the text: nothing happens.
    XmTextSetSelection(t.w, -1, 3, Now());
    XmTextSetSelection(t.w, 2, 17, Now());
    EXPECT_EQ(Selection(t.w), "beta");

    // Cleared: empty, PRIMARY kept.
    XmTextClearSelection(t.w, Now());
    EXPECT_EQ(XmTextGetSelection(t.w), nullptr);
    EXPECT_EQ(XGetSelectionOwner(dpy, XA_PRIMARY), XtWindow(t.w));

    // An empty selection: NULL bytes, an empty wide string; PRIMARY taken.
    XtDisownSelection(t.w, XA_PRIMARY, Now());
    zvtest::ProcessPending();
    XmTextSetSelection(t.w, 0, 0, Now());
    EXPECT_EQ(XmTextGetSelection(t.w), nullptr);
    ws = XmTextGetSelectionWcs(t.w);
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws[0], L'\0');
    XtFree(reinterpret_cast<char *>(ws));
    EXPECT_EQ(XGetSelectionOwner(dpy, XA_PRIMARY), XtWindow(t.w));

    // An edit over the selection empties it at the cursor.
    XmTextSetSelection(t.w, 11, 16, Now());
    XmTextReplace(t.w, 12, 14, const_cast<char *>("--"));
    EXPECT_EQ(XmTextGetSelection(t.w), nullptr);
    EXPECT_EQ(t.value(), "alpha beta g--ma");
}

TEST(TextPublic, RemoveCutAndNotEditable) {
    ZV_REQUIRE_X();
    Text t("one two three");
    // Nothing selected: False, the text stays.
    EXPECT_FALSE(XmTextRemove(t.w));
    XmTextSetSelection(t.w, 4, 8, Now());
    EXPECT_TRUE(XmTextRemove(t.w));
    EXPECT_EQ(t.value(), "one three");
    EXPECT_EQ(t.cursor(), 4);
    EXPECT_EQ(t.tw()->text.input->data->anchor, 4);

    // Not editable: Remove, Cut and Paste refuse; Replace and SetString
    // still change the text, and maxLength does not limit them.
    XmTextSetEditable(t.w, False);
    XmTextSetMaxLength(t.w, 3);
    EXPECT_FALSE(XmTextGetEditable(t.w));
    EXPECT_EQ(XmTextGetMaxLength(t.w), 3);
    XmTextSetSelection(t.w, 0, 3, Now());
    EXPECT_FALSE(XmTextRemove(t.w));
    EXPECT_FALSE(XmTextCut(t.w, Now()));
    EXPECT_FALSE(XmTextPaste(t.w));
    EXPECT_EQ(t.value(), "one three");
    XmTextReplace(t.w, 0, 3, const_cast<char *>("ONE"));
    XmTextInsert(t.w, 9, const_cast<char *>(" four"));
    EXPECT_EQ(t.value(), "ONE three four");
    XmTextSetString(t.w, const_cast<char *>("a longer text"));
    EXPECT_EQ(t.value(), "a longer text");
    // The source's flags are back after each change.
    EXPECT_FALSE(XmTextGetEditable(t.w));
    EXPECT_EQ(XmTextGetMaxLength(t.w), 3);
    XmTextSetEditable(t.w, True);
    EXPECT_TRUE(XmTextGetEditable(t.w));
}

TEST(TextPublic, ShowPositionScrollAndTop) {
    ZV_REQUIRE_X();
    std::string text;
    for (int i = 0; i < 20; ++i) text += "line" + std::to_string(i) + "\n";
    Text t(text);  // 5 rows
    auto line_start = [&](int n) {
        return static_cast<XmTextPosition>(text.find("line" + std::to_string(n) + "\n"));
    };
    EXPECT_EQ(XmTextGetTopCharacter(t.w), 0);
    // A position below the window ends up on its last row.
    XmTextShowPosition(t.w, line_start(12) + 2);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), line_start(8));
    // A position above it: its line on the top row.
    XmTextShowPosition(t.w, line_start(3) + 1);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), line_start(3));
    // Visible positions change nothing.
    XmTextShowPosition(t.w, line_start(6));
    EXPECT_EQ(XmTextGetTopCharacter(t.w), line_start(3));
    XmTextScroll(t.w, 4);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), line_start(7));
    XmTextScroll(t.w, -100);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), 0);
    XmTextSetTopCharacter(t.w, line_start(9) + 3);
    EXPECT_EQ(XmTextGetTopCharacter(t.w), line_start(9));
    // Moving the cursor shows it (autoShowCursorPosition).
    XmTextSetInsertionPosition(t.w, line_start(17));
    EXPECT_EQ(XmTextGetTopCharacter(t.w), line_start(13));
}

TEST(TextPublic, FindString) {
    ZV_REQUIRE_X();
    Text t("abc abc abc");
    struct Find {
        XmTextPosition start;
        const char *s;
        XmTextDirection dir;
        bool found;
        XmTextPosition at;
    } cases[] = {
        {0, "abc", XmTEXT_FORWARD, true, 0},   {1, "abc", XmTEXT_FORWARD, true, 4},
        {9, "abc", XmTEXT_FORWARD, false, 0},  {11, "abc", XmTEXT_BACKWARD, true, 8},
        {7, "abc", XmTEXT_BACKWARD, true, 4},  {-5, "c a", XmTEXT_FORWARD, true, 2},
        {99, "c a", XmTEXT_BACKWARD, true, 6}, {0, "zz", XmTEXT_FORWARD, false, 0},
    };
    for (const Find &f : cases) {
        SCOPED_TRACE(std::string(f.s) + " from " + std::to_string(f.start));
        XmTextPosition at = -1;
        EXPECT_EQ(XmTextFindString(t.w, f.start, const_cast<char *>(f.s), f.dir, &at), f.found);
        if (f.found) {
            EXPECT_EQ(at, f.at);
        }
    }
    XmTextPosition at = -1;
    EXPECT_TRUE(XmTextFindStringWcs(t.w, 0, const_cast<wchar_t *>(L"c a"), XmTEXT_FORWARD, &at));
    EXPECT_EQ(at, 2);
}

// ---- A text field is handed on to the field's own functions. ----

TEST(TextPublic, TextFieldGoesToItsOwnFunctions) {
    ZV_REQUIRE_X();
    Widget shell = XtVaAppCreateShell("field", "ZvTest", applicationShellWidgetClass, zvtest::XDisplay(),
                                      nullptr);
    Widget f = XmCreateTextField(shell, const_cast<char *>("field"), nullptr, 0);
    XtManageChild(f);
    // The field is the program's own class, not the toolkit's.
    EXPECT_TRUE(zvtest::DefinedInProgram(XtClass(f)));
    XtRealizeWidget(shell);
    zvtest::ProcessPending();

    XmTextSetString(f, const_cast<char *>("field text"));
    char *v = XmTextFieldGetString(f);
    EXPECT_STREQ(v, "field text");
    XtFree(v);
    v = XmTextGetString(f);
    EXPECT_STREQ(v, "field text");
    XtFree(v);
    XmTextInsert(f, 5, const_cast<char *>("-"));
    EXPECT_EQ(XmTextGetLastPosition(f), 11);
    XmTextReplace(f, 0, 5, const_cast<char *>("FIELD"));
    char sub[8] = {};
    EXPECT_EQ(XmTextGetSubstring(f, 0, 5, sizeof sub, sub), XmCOPY_SUCCEEDED);
    EXPECT_STREQ(sub, "FIELD");
    XmTextSetInsertionPosition(f, 3);
    EXPECT_EQ(XmTextGetInsertionPosition(f), 3);
    EXPECT_EQ(XmTextFieldGetCursorPosition(f), 3);
    XmTextSetCursorPosition(f, 4);
    EXPECT_EQ(XmTextGetCursorPosition(f), 4);
    XmTextSetMaxLength(f, 40);
    EXPECT_EQ(XmTextGetMaxLength(f), 40);
    EXPECT_EQ(XmTextFieldGetMaxLength(f), 40);
    XmTextSetAddMode(f, True);
    EXPECT_TRUE(XmTextFieldGetAddMode(f));
    XmTextSetAddMode(f, False);
    EXPECT_FALSE(XmTextGetAddMode(f));

    // Selection through the text functions, read back through the field's
    // (at a server time later than any owner's so far).
    const Time t = zvtest::KeyEvent(zvtest::XDisplay(), None, XK_F12, 0).time;
    XmTextSetSelection(f, 7, 11, t);
    XmTextPosition left = -1, right = -1;
    EXPECT_TRUE(XmTextFieldGetSelectionPosition(f, &left, &right));
    EXPECT_EQ(left, 7);
    EXPECT_EQ(right, 11);
    v = XmTextGetSelection(f);
    EXPECT_STREQ(v, "text");
    XtFree(v);
    XmTextClearSelection(f, t);
    EXPECT_FALSE(XmTextGetSelectionPosition(f, &left, &right));
    XmTextSetSelection(f, 0, 7, t);
    EXPECT_TRUE(XmTextRemove(f));
    v = XmTextFieldGetString(f);
    EXPECT_STREQ(v, "text");
    XtFree(v);

    // Geometry agrees both ways; the baseline is the field's.
    Position x = 0, y = 0;
    ASSERT_TRUE(XmTextPosToXY(f, 2, &x, &y));
    Position fx = 0, fy = 0;
    ASSERT_TRUE(XmTextFieldPosToXY(f, 2, &fx, &fy));
    EXPECT_EQ(x, fx);
    EXPECT_EQ(y, fy);
    EXPECT_EQ(XmTextXYToPos(f, x, y), 2);
    EXPECT_EQ(XmTextGetBaseline(f), XmTextFieldGetBaseline(f));
    EXPECT_GT(XmTextGetBaseline(f), 0);

    XmTextSetEditable(f, False);
    EXPECT_FALSE(XmTextFieldGetEditable(f));
    EXPECT_FALSE(XmTextGetEditable(f));
    XmTextSetEditable(f, True);

    XmTextPosition at = -1;
    EXPECT_FALSE(XmTextFindString(f, 0, const_cast<char *>("text"), XmTEXT_FORWARD, &at));
    EXPECT_FALSE(
        XmTextFindStringWcs(f, 0, const_cast<wchar_t *>(L"text"), XmTEXT_FORWARD, &at));
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
}

// ---- Verification and value-changed callbacks. ----

TEST(TextVerify, ModifyCallbackSeesTheChangeAndCanRefuseIt) {
    ZV_REQUIRE_X();
    Text t("hello");
    int changed = 0;
    XtAddCallback(t.w, XmNvalueChangedCallback, CountCall, &changed);
    std::vector<std::string> seen;
    bool refuse = false;
    VerifyFn fn = [&](Widget, XmTextVerifyCallbackStruct *cb) {
        EXPECT_EQ(cb->reason, XmCR_MODIFYING_TEXT_VALUE);
        EXPECT_EQ(cb->event, nullptr);
        seen.push_back(std::to_string(cb->startPos) + "-" + std::to_string(cb->endPos) + ":" +
                       std::string(cb->text->ptr ? cb->text->ptr : "", cb->text->length) + "@" +
                       std::to_string(cb->currInsert));
        if (refuse) cb->doit = False;
    };
    AddVerify(t.w, XmNmodifyVerifyCallback, &fn);

    XmTextReplace(t.w, 1, 3, const_cast<char *>("EL"));
    XmTextInsert(t.w, 5, const_cast<char *>("!"));
    XmTextSetString(t.w, const_cast<char *>("new"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "1-3:EL@0");
    EXPECT_EQ(seen[1], "5-5:!@0");
    EXPECT_EQ(seen[2], "0-6:new@0");
    EXPECT_EQ(changed, 3);

    // Refused: nothing changes, no value-changed call, no bell.
    refuse = true;
    zvtest::ResetBells();
    XtVaSetValues(t.w, XmNverifyBell, True, nullptr);
    XmTextReplace(t.w, 0, 3, const_cast<char *>("x"));
    XmTextSetString(t.w, const_cast<char *>("other"));
    EXPECT_EQ(t.value(), "new");
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(zvtest::Bells(), 0);
    // An empty change is not an edit: no callback.
    seen.clear();
    XmTextReplace(t.w, 2, 2, const_cast<char *>(""));
    EXPECT_TRUE(seen.empty());
}

// An edit the verification accepts counts as a change even when it turns
// out empty (a range past the end, a callback that drops the text), as
// with the toolkit's own widget.
TEST(TextVerify, AnAcceptedEmptyEditStillCallsValueChangedOnce) {
    ZV_REQUIRE_X();
    Text t("abc");
    int changed = 0;
    XtAddCallback(t.w, XmNvalueChangedCallback, CountCall, &changed);
    XmTextReplace(t.w, 5, 7, const_cast<char *>(""));
    EXPECT_EQ(changed, 1);
    VerifyFn drop = [](Widget, XmTextVerifyCallbackStruct *cb) { cb->text->length = 0; };
    AddVerify(t.w, XmNmodifyVerifyCallback, &drop);
    XmTextInsert(t.w, 1, const_cast<char *>("XY"));
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(t.value(), "abc");
}

// The cursor never lies past the end of the text, also when the
// motion-verify callbacks refuse the move a replacement makes, or set the
// text anew while it is asked.
TEST(TextVerify, ARefusedCursorMoveInsideAReplacementKeepsTheCursorInTheText) {
    ZV_REQUIRE_X();
    struct Case {
        const char *name;
        bool set_string;
    } cases[] = {{"refused", false}, {"refused after setting the text", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Text t("abcdef");
        XmTextSetInsertionPosition(t.w, 6);
        bool inside = false;
        VerifyFn refuse = [&](Widget w, XmTextVerifyCallbackStruct *cb) {
            cb->doit = False;
            if (c.set_string && !inside) {
                inside = true;
                XmTextSetString(w, const_cast<char *>("x"));
            }
        };
        AddVerify(t.w, XmNmotionVerifyCallback, &refuse);
        XmTextReplace(t.w, 0, 6, const_cast<char *>("ab"));
        EXPECT_EQ(t.value(), c.set_string ? "x" : "ab");
        EXPECT_LE(t.cursor(), XmTextGetLastPosition(t.w));
        XmTextSetString(t.w, const_cast<char *>(""));
        EXPECT_EQ(t.cursor(), 0);
        // Still drawable and editable.
        XmTextInsert(t.w, 0, const_cast<char *>("ok"));
        zvtest::ProcessPending();
        EXPECT_EQ(t.value(), "ok");
    }
}

TEST(TextVerify, RefusedCursorMoveRingsOnlyWithVerifyBell) {
    ZV_REQUIRE_X();
    for (Boolean bell : {True, False}) {
        SCOPED_TRACE(bell ? "verifyBell" : "no verifyBell");
        Text t("abcdef", {A(XmNverifyBell, bell)});
        int calls = 0;
        VerifyFn fn = [&](Widget, XmTextVerifyCallbackStruct *cb) {
            ++calls;
            EXPECT_EQ(cb->reason, XmCR_MOVING_INSERT_CURSOR);
            EXPECT_EQ(cb->currInsert, 0);
            EXPECT_EQ(cb->newInsert, 4);
            cb->doit = False;
        };
        AddVerify(t.w, XmNmotionVerifyCallback, &fn);
        zvtest::ResetBells();
        XmTextSetInsertionPosition(t.w, 4);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(t.cursor(), 0);
        EXPECT_EQ(zvtest::Bells(), bell ? 1 : 0);
        XmTextSetInsertionPosition(t.w, 0);  // no move: not asked
        EXPECT_EQ(calls, 1);
    }
}

// A typed key whose verification the callbacks change: the key lands as
// the callbacks left it.
TEST(TextVerify, CallbacksThatChangeTheText) {
    ZV_REQUIRE_X();
    struct Change {
        const char *name;
        std::function<void(XmTextVerifyCallbackStruct *)> edit;
        const char *want;
        XmTextPosition cursor;
    };
    static XmTextBlockRec other_block;
    static char other_text[] = "OTHER";
    const Change changes[] = {
        {"in place",
         [](XmTextVerifyCallbackStruct *cb) {
             for (int i = 0; i < cb->text->length; ++i)
                 cb->text->ptr[i] = static_cast<char>(toupper(cb->text->ptr[i]));
         },
         "abXcd", 3},
        {"own pointer from XtMalloc",
         [](XmTextVerifyCallbackStruct *cb) {
             cb->text->ptr = XtNewString("longer");
             cb->text->length = 6;
         },
         "ablongercd", 8},
        {"another block",
         [](XmTextVerifyCallbackStruct *cb) {
             other_block.ptr = other_text;
             other_block.length = 5;
             other_block.format = XmFMT_8_BIT;
             cb->text = &other_block;
         },
         "abOTHERcd", 7},
        {"moved range", [](XmTextVerifyCallbackStruct *cb) { cb->startPos = 0; }, "xcd", 1},
        {"moved cursor", [](XmTextVerifyCallbackStruct *cb) { cb->newInsert = 1; }, "abxcd", 1},
        {"cursor past the end clamps",
         [](XmTextVerifyCallbackStruct *cb) { cb->newInsert = 400; }, "abxcd", 5},
        {"range past the end clamps",
         [](XmTextVerifyCallbackStruct *cb) { cb->endPos = 99; }, "abx", 3},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        Text t("abcd");
        XmProcessTraversal(t.w, XmTRAVERSE_CURRENT);
        XmTextSetInsertionPosition(t.w, 2);
        int calls = 0, changed = 0;
        XtAddCallback(t.w, XmNvalueChangedCallback, CountCall, &changed);
        VerifyFn fn = [&](Widget, XmTextVerifyCallbackStruct *cb) {
            ++calls;
            EXPECT_NE(cb->event, nullptr);  // typed: the key event comes along
            c.edit(cb);
        };
        AddVerify(t.w, XmNmodifyVerifyCallback, &fn);
        texttest::TypeEach(t.w, {{XK_x, 0}});
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(t.value(), c.want);
        EXPECT_EQ(t.cursor(), c.cursor);
    }
}

TEST(TextVerify, ReplaceKeepsTheCallersTextApartFromTheCallbacks) {
    ZV_REQUIRE_X();
    // The callbacks change their copy, and write over the caller's text:
    // the caller's text stays its own, the copy is what goes in.
    for (const char *list : {XmNmodifyVerifyCallback, XmNmodifyVerifyCallbackWcs}) {
        SCOPED_TRACE(list);
        Text t("abcd");
        char value[] = "xyz";
        VerifyFn bytes = [&](Widget, XmTextVerifyCallbackStruct *cb) {
            for (int i = 0; i < cb->text->length; ++i)
                cb->text->ptr[i] = static_cast<char>(toupper(cb->text->ptr[i]));
            value[0] = 'Q';
        };
        std::function<void(XmTextVerifyCallbackStructWcs *)> wide = [&](XmTextVerifyCallbackStructWcs *cb) {
            for (int i = 0; i < cb->text->length; ++i) cb->text->wcsptr[i] = towupper(cb->text->wcsptr[i]);
            value[0] = 'Q';
        };
        if (std::strcmp(list, XmNmodifyVerifyCallback) == 0)
            AddVerify(t.w, list, &bytes);
        else
            XtAddCallback(t.w, const_cast<char *>(list),
                          [](Widget, XtPointer closure, XtPointer call) {
                              (*static_cast<std::function<void(XmTextVerifyCallbackStructWcs *)> *>(closure))(
                                  static_cast<XmTextVerifyCallbackStructWcs *>(call));
                          },
                          &wide);
        XmTextReplace(t.w, 1, 2, value);
        EXPECT_EQ(t.value(), "aXYZcd");
        EXPECT_STREQ(value, "Qyz");
    }
}

// Typing and deleting call the value-changed callbacks once per change;
// a key that changes nothing calls none.
TEST(TextVerify, ValueChangedAfterTypingAndDeleting) {
    ZV_REQUIRE_X();
    Text t("abc");
    XmProcessTraversal(t.w, XmTRAVERSE_CURRENT);
    XmTextSetInsertionPosition(t.w, 3);
    int changed = 0;
    XtAddCallback(t.w, XmNvalueChangedCallback, CountCall, &changed);
    texttest::TypeEach(t.w, {{XK_d, 0}, {XK_e, 0}});
    EXPECT_EQ(changed, 2);
    texttest::TypeEach(t.w, {{XK_BackSpace, 0}, {XK_Home, 0}, {XK_Delete, 0}});
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(t.value(), "bcd");
    texttest::TypeEach(t.w, {{XK_Left, 0}, {XK_BackSpace, 0}});  // nothing before the cursor
    EXPECT_EQ(changed, 4);
}

// The editor's word wrap: its modify-verify callback sets the whole text
// again (a blank turned into a newline) while the typed change is being
// verified; the typed change then lands in the new text.
TEST(TextVerify, CallbackSetsTheWholeTextAgain) {
    ZV_REQUIRE_X();
    Text t("aaaa bbbb", {A(XmNeditable, False), A(XmNmaxLength, 9)});
    int depth = 0, nested_calls = 0, changed = 0;
    XtAddCallback(t.w, XmNvalueChangedCallback, CountCall, &changed);
    VerifyFn wrap = [&](Widget w, XmTextVerifyCallbackStruct *cb) {
        if (depth > 0) {
            ++nested_calls;
            return;
        }
        ++depth;
        EXPECT_EQ(cb->startPos, 9);
        char *all = XmTextGetString(w);
        std::string s = all;
        XtFree(all);
        s[4] = '\n';
        s += "cc";  // the wrap may also change the length
        XmTextSetString(w, const_cast<char *>(s.c_str()));
        --depth;
    };
    AddVerify(t.w, XmNmodifyVerifyCallback, &wrap);
    XmTextSetInsertionPosition(t.w, 9);
    XmTextInsert(t.w, 9, const_cast<char *>("x"));
    EXPECT_EQ(nested_calls, 1);
    EXPECT_EQ(t.value(), "aaaa\nbbbbxcc");
    EXPECT_EQ(t.cursor(), 10);
    EXPECT_EQ(changed, 2);
    // The saved flags came back in order.
    EXPECT_FALSE(XmTextGetEditable(t.w));
    EXPECT_EQ(XmTextGetMaxLength(t.w), 9);

    // A wrap that shortens the text below the verified range: the range
    // is clamped to the text the callback left.
    VerifyFn shorten = [&](Widget w, XmTextVerifyCallbackStruct *) {
        if (depth > 0) return;
        ++depth;
        XmTextSetString(w, const_cast<char *>("ab"));
        --depth;
    };
    XtRemoveAllCallbacks(t.w, XmNmodifyVerifyCallback);
    AddVerify(t.w, XmNmodifyVerifyCallback, &shorten);
    XmTextReplace(t.w, 5, 12, const_cast<char *>("END"));
    EXPECT_EQ(t.value(), "abEND");
}

// A large whole-text set with verify callbacks: the widget's copy for the
// callbacks becomes its buffer.  Whatever the callbacks do with the copy,
// the text is what they left, and edits afterwards work on it.
TEST(TextVerify, LargeWholeTextSetWithCallbacks) {
    ZV_REQUIRE_X();
    const std::string big(size_t(2) << 20, 'b');
    struct Change {
        const char *name;
        std::function<void(Widget, XmTextVerifyCallbackStruct *)> edit;
        std::string want;
    };
    int depth = 0;
    const Change changes[] = {
        {"nothing", [](Widget, XmTextVerifyCallbackStruct *) {}, big},
        {"in place",
         [](Widget, XmTextVerifyCallbackStruct *cb) {
             if (cb->text->length > 0) cb->text->ptr[0] = 'U';
         },
         "U" + big.substr(1)},
        {"own pointer from XtMalloc",
         [](Widget, XmTextVerifyCallbackStruct *cb) {
             cb->text->ptr = XtNewString("own");
             cb->text->length = 3;
         },
         "own"},
        {"the whole text set again inside",
         [&](Widget w, XmTextVerifyCallbackStruct *) {
             if (depth > 0) return;
             ++depth;
             XmTextSetString(w, const_cast<char *>(("inner" + big).c_str()));
             --depth;
         },
         // The verified range 0..4 lands in the text the callback left.
         big + ("inner" + big).substr(4)},
    };
    // Also refused: the text stays.
    const Change refused = {"refused", [](Widget, XmTextVerifyCallbackStruct *cb) { cb->doit = False; }, "abcd"};
    std::vector<const Change *> all;
    for (const Change &c : changes) all.push_back(&c);
    all.push_back(&refused);
    for (bool handed : {false, true})
    for (const Change *cp : all) {
        const Change &c = *cp;
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(handed ? "handed over" : "XmTextSetString");
        Text t("abcd");
        VerifyFn fn = [&](Widget w, XmTextVerifyCallbackStruct *cb) { c.edit(w, cb); };
        AddVerify(t.w, XmNmodifyVerifyCallback, &fn);
        std::string value = big;
        if (handed) {
            size_t room = 0;
            char *block = zvtext::NewTextBlock(static_cast<long>(big.size()), &room);
            std::memcpy(block, big.c_str(), big.size() + 1);
            zvtext::SetStringTaking(t.w, block, room);
        } else {
            XmTextSetString(t.w, &value[0]);
        }
        EXPECT_TRUE(value == big) << "the caller's text was changed";
        EXPECT_TRUE(t.value() == c.want) << t.value().size() << " bytes, " << c.want.size() << " wanted";
        XtRemoveAllCallbacks(t.w, XmNmodifyVerifyCallback);
        XmTextInsert(t.w, 1, const_cast<char *>("xyz"));
        XmTextReplace(t.w, 0, 1, const_cast<char *>(""));
        XmTextInsert(t.w, XmTextGetLastPosition(t.w), const_cast<char *>("end"));
        std::string want = c.want;
        want.insert(1, "xyz");
        want.erase(0, 1);
        want += "end";
        EXPECT_TRUE(t.value() == want) << t.value().size() << " bytes, " << want.size() << " wanted";
    }
}

// A text handed over whole is taken in every case: by a text without
// verify callbacks as its buffer, by a text field as a copy (the block is
// freed; the sanitizer build checks it is freed once).
TEST(TextVerify, TextHandedOverWhole) {
    ZV_REQUIRE_X();
    const std::string big(size_t(2) << 20, 'h');
    for (const std::string &text : {std::string("small"), big}) {
        Text t("abcd");
        size_t room = 0;
        char *block = zvtext::NewTextBlock(static_cast<long>(text.size()), &room);
        std::memcpy(block, text.c_str(), text.size() + 1);
        zvtext::SetStringTaking(t.w, block, room);
        EXPECT_TRUE(t.value() == text);
        XmTextInsert(t.w, 2, const_cast<char *>("in"));
        EXPECT_TRUE(t.value() == text.substr(0, 2) + "in" + text.substr(2));
    }
    Widget shell = XtVaAppCreateShell("handed", "Handed", applicationShellWidgetClass, zvtest::XDisplay(), nullptr);
    Widget field = XmCreateTextField(shell, const_cast<char *>("field"), nullptr, 0);
    size_t room = 0;
    char *block = zvtext::NewTextBlock(5, &room);
    std::memcpy(block, "field", 6);
    zvtext::SetStringTaking(field, block, room);
    char *got = XmTextFieldGetString(field);
    EXPECT_STREQ(got, "field");
    XtFree(got);
    XtDestroyWidget(shell);
}

// The room of the verify copy, which a whole-text set takes as the buffer's,
// is known for the copy of the verification under way alone: once that
// copy is gone (it became the buffer, or an edit without text was
// verified, or the wide list replaced the bytes) nothing is known for its
// address, where another block may come to lie.
TEST(TextVerify, TheVerifyCopyRoomHoldsForItsOwnVerificationAlone) {
    ZV_REQUIRE_X();
    const std::string big(size_t(2) << 20, 'v');
    const char *copy = nullptr;
    VerifyFn note = [&](Widget, XmTextVerifyCallbackStruct *cb) {
        if (cb->text->length > 0) copy = cb->text->ptr;
        EXPECT_GT(zvtext::VerifyCopyRoom(cb->text->ptr), big.size()) << "asked during its own verification";
    };
    auto wide = [](Widget, XtPointer, XtPointer) {};
    for (bool wide_list : {false, true}) {
        SCOPED_TRACE(wide_list ? "then text verified by the wide list" : "then a deletion verified");
        Text t("abcd");
        AddVerify(t.w, XmNmodifyVerifyCallback, &note);
        std::string value = big;
        XmTextSetString(t.w, &value[0]);
        ASSERT_NE(copy, nullptr);
        XtRemoveAllCallbacks(t.w, XmNmodifyVerifyCallback);
        if (wide_list) {
            XtAddCallback(t.w, XmNmodifyVerifyCallbackWcs, wide, nullptr);
            XmTextInsert(t.w, 0, const_cast<char *>("w"));
        } else {
            VerifyFn nothing = [](Widget, XmTextVerifyCallbackStruct *) {};
            AddVerify(t.w, XmNmodifyVerifyCallback, &nothing);
            XmTextReplace(t.w, 0, 1, const_cast<char *>(""));
            XtRemoveAllCallbacks(t.w, XmNmodifyVerifyCallback);
        }
        EXPECT_EQ(zvtext::VerifyCopyRoom(copy), 0u);
        copy = nullptr;
    }
}

TEST(TextVerify, WideListAndFailedConversions) {
    ZV_REQUIRE_X();
    Text t("abc");
    WarningCatcher warnings;
    // The C locale has no wide form of Arabic: nothing changes, a warning.
    wchar_t arabic[] = {0x0627, 0x0644, 0};
    XmTextSetStringWcs(t.w, arabic);
    EXPECT_EQ(t.value(), "abc");
    EXPECT_TRUE(warnings.Saw("Cannot convert"));
    XmTextReplaceWcs(t.w, 0, 3, arabic);
    XmTextInsertWcs(t.w, 1, arabic);
    EXPECT_EQ(t.value(), "abc");
    XmTextPosition at;
    EXPECT_FALSE(XmTextFindStringWcs(t.w, 0, arabic, XmTEXT_FORWARD, &at));

    XmTextSetStringWcs(t.w, const_cast<wchar_t *>(L"wide"));
    EXPECT_EQ(t.value(), "wide");
    XmTextInsertWcs(t.w, 4, const_cast<wchar_t *>(L"!"));
    EXPECT_EQ(t.value(), "wide!");
    wchar_t *all = XmTextGetStringWcs(t.w);
    EXPECT_EQ(std::wstring(all), L"wide!");
    XtFree(reinterpret_cast<char *>(all));

    // A wide list that changes the text and moves the cursor.
    int wide_calls = 0;
    auto wide = [](Widget, XtPointer closure, XtPointer call) {
        ++*static_cast<int *>(closure);
        auto *cb = static_cast<XmTextVerifyCallbackStructWcs *>(call);
        for (int i = 0; i < cb->text->length; ++i) cb->text->wcsptr[i] = towupper(cb->text->wcsptr[i]);
    };
    XtAddCallback(t.w, XmNmodifyVerifyCallbackWcs, wide, &wide_calls);
    XmTextInsert(t.w, 0, const_cast<char *>("up "));
    EXPECT_EQ(wide_calls, 1);
    EXPECT_EQ(t.value(), "UP wide!");
    // Arabic bytes cannot be shown to the wide list: it is skipped and
    // the byte text goes in.
    std::string ar = Ar("SLAM");
    XmTextInsert(t.w, 0, const_cast<char *>(ar.c_str()));
    EXPECT_EQ(wide_calls, 1);
    EXPECT_EQ(t.value(), ar + "UP wide!");
    // Wide getters of Arabic give an empty wide string.
    all = XmTextGetStringWcs(t.w);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[0], L'\0');
    XtFree(reinterpret_cast<char *>(all));

    // A wide list that refuses.
    auto refuse = [](Widget, XtPointer, XtPointer call) {
        static_cast<XmTextVerifyCallbackStructWcs *>(call)->doit = False;
    };
    XtAddCallback(t.w, XmNmodifyVerifyCallbackWcs, refuse, nullptr);
    XmTextInsert(t.w, 0, const_cast<char *>("no"));
    EXPECT_EQ(t.value(), ar + "UP wide!");
}

// ---- Clipboard. ----

TEST(TextClipboard, CopyCutAndPasteBetweenTwoWidgets) {
    ZV_REQUIRE_X();
    Text from("copy " + Ar("SLAM") + " here");
    Text to("target");
    Display *dpy = zvtest::XDisplay();

    // Nothing selected: nothing copied.
    EXPECT_FALSE(XmTextCopy(from.w, Now()));

    XmTextSetSelection(from.w, 5, 9, Now());
    ASSERT_TRUE(XmTextCopy(from.w, Now()));
    // The clipboard holds the bytes as STRING, labelled as ours.
    ASSERT_EQ(XmClipboardStartRetrieve(dpy, XtWindow(to.w), Now()), ClipboardSuccess);
    unsigned long length = 0;
    EXPECT_EQ(XmClipboardInquireLength(dpy, XtWindow(to.w), const_cast<char *>("STRING"), &length),
              ClipboardSuccess);
    EXPECT_EQ(length, 4u);
    XmClipboardEndRetrieve(dpy, XtWindow(to.w));

    XmTextSetInsertionPosition(to.w, 3);
    int changed = 0;
    XtAddCallback(to.w, XmNvalueChangedCallback, CountCall, &changed);
    ASSERT_TRUE(XmTextPaste(to.w));
    EXPECT_EQ(to.value(), "tar" + Ar("SLAM") + "get");
    EXPECT_EQ(to.cursor(), 7);
    EXPECT_EQ(changed, 1);

    // Cut: copied, then removed from the source widget.
    XmTextSetSelection(from.w, 0, 5, Now());
    ASSERT_TRUE(XmTextCut(from.w, Now()));
    EXPECT_EQ(from.value(), Ar("SLAM") + " here");
    EXPECT_EQ(from.cursor(), 0);

    // Paste with the cursor inside the selection replaces it (pending
    // delete); outside it, it inserts at the cursor.
    XmTextSetSelection(to.w, 0, 3, Now());  // cursor 3, inside 0..3
    ASSERT_TRUE(XmTextPaste(to.w));
    EXPECT_EQ(to.value(), "copy " + Ar("SLAM") + "get");
    EXPECT_EQ(XmTextGetSelection(to.w), nullptr);
    EXPECT_EQ(to.cursor(), 5);
    XmTextSetSelection(to.w, 0, 2, Now());
    XmTextSetInsertionPosition(to.w, 9);  // the selection stays, cursor outside
    ASSERT_EQ(Selection(to.w), "co");
    ASSERT_TRUE(XmTextPaste(to.w));
    EXPECT_EQ(to.value(), "copy " + Ar("SLAM") + "copy get");
    EXPECT_EQ(XmTextGetSelection(to.w), nullptr);

    // Refused by the verification: nothing inserted, False.
    auto refuse = [](Widget, XtPointer, XtPointer call) {
        static_cast<XmTextVerifyCallbackStruct *>(call)->doit = False;
    };
    XtAddCallback(to.w, XmNmodifyVerifyCallback, refuse, nullptr);
    std::string before = to.value();
    EXPECT_FALSE(XmTextPaste(to.w));
    EXPECT_EQ(to.value(), before);
}

// A cut without the destination ends add mode in the widget that cut,
// also when it is not the first of the widgets sharing its source (the
// emptied selection ends only the first one's).
TEST(TextClipboard, CutWithoutTheDestinationEndsAddMode) {
    ZV_REQUIRE_X();
    Text first("one two three");
    Text second("");
    XmTextSetSource(second.w, XmTextGetSource(first.w), 0, 0);
    for (Widget cutter : {first.w, second.w}) {
        XmTextSetSelection(cutter, 0, 4, Now());
        XmTextSetAddMode(cutter, True);
        Widget other = cutter == first.w ? second.w : first.w;
        _XmTextSetDestinationSelection(other, 0, False, Now());  // the other takes it
        zvtest::ProcessPending();
        ASSERT_FALSE(_XmTextHasDestination(cutter));
        ASSERT_TRUE(XmTextCut(cutter, Now()));
        EXPECT_FALSE(XmTextGetAddMode(cutter)) << (cutter == first.w ? "first" : "second");
    }
    EXPECT_EQ(first.value(), "three");
}

TEST(TextClipboard, PasteBeyondMaxLengthRingsWithVerifyBell) {
    ZV_REQUIRE_X();
    Text from("0123456789");
    Text to("ab", {A(XmNmaxLength, 5), A(XmNverifyBell, True)});
    XmTextSetSelection(from.w, 0, 10, Now());
    ASSERT_TRUE(XmTextCopy(from.w, Now()));
    zvtest::ResetBells();
    EXPECT_FALSE(XmTextPaste(to.w));
    EXPECT_EQ(to.value(), "ab");
    EXPECT_EQ(zvtest::Bells(), 1);
}

TEST(TextClipboard, UnrealizedWidgetHasNoClipboard) {
    ZV_REQUIRE_X();
    Text t("abc", {}, false);
    EXPECT_FALSE(XmTextPaste(t.w));
    EXPECT_FALSE(XmTextCopy(t.w, CurrentTime));
}

// ---- Sources, small functions. ----

TEST(TextPublic, SetSource) {
    ZV_REQUIRE_X();
    Text a("first text\nsecond line");
    Text b("other");
    WarningCatcher warnings;
    XmTextSetInsertionPosition(a.w, 4);
    XmTextSetSource(a.w, nullptr, 0, 0);
    EXPECT_TRUE(warnings.Saw("Invalid source, source ignored."));
    EXPECT_EQ(a.value(), "first text\nsecond line");
    EXPECT_EQ(a.cursor(), 4);

    // Sharing b's source: a shows b's text; its old source goes.
    XmTextSetSource(a.w, XmTextGetSource(b.w), 0, 99);
    EXPECT_EQ(a.value(), "other");
    EXPECT_EQ(a.cursor(), 5);
    // An edit through b is laid out in a: "another" on one line, its end
    // seven cells from its start.
    auto xy = [](Widget w, XmTextPosition p) {
        Position x = -1, y = -1;
        EXPECT_TRUE(XmTextPosToXY(w, p, &x, &y)) << p;
        return std::make_pair(x, y);
    };
    XmTextInsert(b.w, 0, const_cast<char *>("an"));
    EXPECT_EQ(a.value(), "another");
    EXPECT_EQ(xy(a.w, 7).first - xy(a.w, 0).first, 7 * 6);
    EXPECT_EQ(xy(a.w, 7).second, xy(a.w, 0).second);
    // The source it already shows is kept.
    XmTextSetSource(a.w, XmTextGetSource(a.w), 0, 2);
    EXPECT_EQ(a.value(), "another");
    EXPECT_EQ(a.cursor(), 2);
    XmTextInsert(a.w, 7, const_cast<char *>("\nline"));
    EXPECT_EQ(b.value(), "another\nline");
    EXPECT_EQ(xy(b.w, 8).first, xy(b.w, 0).first) << "the new line starts at the margin";
    EXPECT_EQ(xy(b.w, 8).second - xy(b.w, 0).second, 13) << "one line of \"fixed\" down";
}

// Two texts on one source: an edit through one moves the other's cursor
// and its selection highlight with the text.
TEST(TextPublic, AnEditThroughOneTextMovesTheOthersCursorAndHighlight) {
    ZV_REQUIRE_X();
    Text a("0123456789abcdef");
    // The fixture always names a value: the same text.
    Text b("0123456789abcdef", {A(XmNsource, (XtArgVal)XmTextGetSource(a.w))});
    XmTextSetSelection(b.w, 8, 12, Now());  // b's cursor at 12; a's stays at 0
    XmTextInsert(a.w, 2, const_cast<char *>("XYZ"));
    zvtest::ProcessPending();
    EXPECT_EQ(b.value(), "01XYZ23456789abcdef");
    EXPECT_EQ(a.cursor(), 0);
    EXPECT_EQ(b.cursor(), 15);
    XmTextPosition left = 0, right = 0;
    ASSERT_TRUE(XmTextGetSelectionPosition(b.w, &left, &right));
    EXPECT_EQ(left, 11);
    EXPECT_EQ(right, 15);
    auto mode_at = [](Widget w, XmTextPosition p) {
        const _XmHighlightData &h = reinterpret_cast<XmTextWidget>(w)->text.highlight;
        XmHighlightMode m = XmHIGHLIGHT_NORMAL;
        for (Cardinal i = 0; i < h.number && h.list[i].position <= p; ++i) m = h.list[i].mode;
        return m;
    };
    for (Widget w : {a.w, b.w}) {
        EXPECT_EQ(mode_at(w, 10), XmHIGHLIGHT_NORMAL);
        EXPECT_EQ(mode_at(w, 11), XmHIGHLIGHT_SELECTED);
        EXPECT_EQ(mode_at(w, 14), XmHIGHLIGHT_SELECTED);
        EXPECT_EQ(mode_at(w, 15), XmHIGHLIGHT_NORMAL);
    }
    // A deletion before both pulls them back.
    XmTextReplace(a.w, 0, 4, nullptr);
    EXPECT_EQ(b.cursor(), 11);
    EXPECT_EQ(mode_at(b.w, 7), XmHIGHLIGHT_SELECTED);
    EXPECT_EQ(mode_at(b.w, 6), XmHIGHLIGHT_NORMAL);
}

TEST(TextPublic, EditableFollowsTheInputMethod) {
    ZV_REQUIRE_X();
    Text t("abc\ndef");
    Im() = ImLog();
    XmTextSetEditable(t.w, False);
    EXPECT_EQ(Im().unregistered, 1);
    EXPECT_EQ(Im().registered, 0);
    XmTextSetEditable(t.w, False);  // no change: nothing more
    EXPECT_EQ(Im().unregistered, 1);
    XmTextSetEditable(t.w, True);
    EXPECT_EQ(Im().registered, 1);
    ASSERT_EQ(Im().set_values.size(), 1u);
    EXPECT_EQ(Im().set_values[0],
              std::vector<std::string>({XmNfontList, XmNbackground, XmNforeground,
                                        XmNbackgroundPixmap, XmNspotLocation, XmNlineSpace}));
    // Set-values changes the resource first; the switch is still seen.
    XtVaSetValues(t.w, XmNeditable, False, nullptr);
    EXPECT_EQ(Im().unregistered, 2);
    EXPECT_FALSE(XmTextGetEditable(t.w));

    // Every cursor move gives the input method its new spot.
    Im().set_values.clear();
    XmTextSetInsertionPosition(t.w, 5);
    ASSERT_FALSE(Im().set_values.empty());
    EXPECT_EQ(Im().set_values.back(), std::vector<std::string>({XmNspotLocation}));
    Position x = 0, y = 0;
    ASSERT_TRUE(XmTextPosToXY(t.w, 5, &x, &y));
    EXPECT_EQ(Im().spot.x, x);
    EXPECT_EQ(Im().spot.y, y);
}

TEST(TextPublic, SmallFunctions) {
    ZV_REQUIRE_X();
    Text t("abc");
    EXPECT_FALSE(XmTextCopyLink(t.w, Now()));
    EXPECT_FALSE(XmTextPasteLink(t.w));
    EXPECT_EQ(XmTextGetCenterline(t.w), 0);
    // "fixed": margins 9, ascent 11.
    EXPECT_EQ(XmTextGetBaseline(t.w), 20);
    EXPECT_EQ(XmTextGetBaseLine(t.w), 20);
    EXPECT_FALSE(XmTextGetAddMode(t.w));
    // The cursor's two names set and answer the same position.
    XmTextSetCursorPosition(t.w, 2);
    EXPECT_EQ(XmTextGetInsertionPosition(t.w), 2);
    XmTextSetInsertionPosition(t.w, 1);
    EXPECT_EQ(XmTextGetCursorPosition(t.w), 1);
}

}  // namespace
