// The text field's public functions and editing primitives: substrings in
// and out of range, set/replace/insert/remove with their cursor rules, the
// verify and value-changed callbacks (refusing, altering, re-entrant and
// destroying ones), maximum length, editable, the selection and its
// adjustment by edits, the wide-character forms in the C locale, the
// clipboard, the destination and the word finders.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Xatom.h>
#include <Xm/CutPaste.h>
#include <Xm/AccTextT.h>
#include <Xm/DragDrop.h>
#include <Xm/TraitP.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "field_view.h"

using zvtest::FieldOptions;
using zvtest::FieldView;

namespace {

// Selection requests take the timestamp of the last event Xt handled; before Xt has seen a timed
// event this is zero, which X reads as the current time.
Time Now() { return XtLastTimestampProcessed(zvtest::XDisplay()); }

// The string from the field is allocated for the caller, so it is copied into a std::string and
// freed here; comparisons can then use the result without owning anything.
std::string Value(Widget w) {
    char *s = XmTextFieldGetString(w);
    std::string out = s;
    XtFree(s);
    return out;
}

// Records of the callbacks, and what a test wants them to do.
struct Recorder {
    // The modify, value-changed and motion callbacks all append here, so front() and back() show
    // the order of calls across the three lists. The wide callback does not append.
    std::vector<int> reasons;
    // Filled by the value-changed callback alone, so its entries do not line up with those of
    // reasons.
    std::vector<bool> null_events;
    int value_changed = 0;
    int motion = 0;
    // modify-verify behaviour
    bool refuse = false;
    // Null leaves the text of the edit alone, while an empty string would turn the edit into a
    // deletion.
    const char *replace_text = nullptr;
    // A negative value leaves the matching member of the callback structure as the field filled it
    // in.
    long start = -1, end = -1, new_insert = -1;
    // wide modify-verify
    std::vector<std::wstring> wide_seen;
    const wchar_t *wide_replace = nullptr;
};

// The reason is recorded before anything is altered, so a refused edit still shows up in reasons.
// Refusing and altering are independent: whatever the recorder asks for is applied in the same
// call.
void OnModify(Widget, XtPointer client, XtPointer call) {
    Recorder *r = static_cast<Recorder *>(client);
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    r->reasons.push_back(cb->reason);
    if (r->refuse) cb->doit = False;
    if (r->start >= 0) cb->startPos = r->start;
    if (r->end >= 0) cb->endPos = r->end;
    if (r->new_insert >= 0) cb->newInsert = r->new_insert;
    if (r->replace_text) {
        cb->text->ptr = XtNewString(r->replace_text);  // the field frees the swapped block
        cb->text->length = static_cast<int>(std::strlen(r->replace_text));
    }
}

void OnModifyWcs(Widget, XtPointer client, XtPointer call) {
    Recorder *r = static_cast<Recorder *>(client);
    auto *cb = static_cast<XmTextVerifyCallbackStructWcs *>(call);
    // The text is taken by pointer and length, not up to a terminator, and is stored before the
    // swap below, so wide_seen holds what the field offered and not what the test put in its
    // place.
    r->wide_seen.push_back(std::wstring(cb->text->wcsptr ? cb->text->wcsptr : L"", cb->text->length));
    if (r->wide_replace) {
        // The field frees the swapped block.
        size_t n = std::wcslen(r->wide_replace);
        // The block has room for the terminator, but the length reported to the field leaves it
        // out: L"xy" takes three wide characters of memory and reports 2.
        wchar_t *copy = reinterpret_cast<wchar_t *>(XtMalloc(static_cast<Cardinal>((n + 1) * sizeof(wchar_t))));
        std::wcscpy(copy, r->wide_replace);
        cb->text->wcsptr = copy;
        cb->text->length = static_cast<int>(n);
    }
}

void OnValueChanged(Widget, XtPointer client, XtPointer call) {
    Recorder *r = static_cast<Recorder *>(client);
    auto *cb = static_cast<XmAnyCallbackStruct *>(call);
    r->reasons.push_back(cb->reason);
    // A change made by a program's call has no X event behind it, and this lets a test check that
    // the callback was told so.
    r->null_events.push_back(cb->event == nullptr);
    ++r->value_changed;
}

void OnMotion(Widget, XtPointer client, XtPointer call) {
    Recorder *r = static_cast<Recorder *>(client);
    r->reasons.push_back(static_cast<XmTextVerifyCallbackStruct *>(call)->reason);
    ++r->motion;
}

// The lists keep the recorder's address, so a test resets it by assigning a new Recorder() to the
// same variable; nothing has to be registered again. The recorder must exist for as long as the
// field can call back.
void Watch(Widget w, Recorder *r) {
    XtAddCallback(w, XmNmodifyVerifyCallback, OnModify, r);
    XtAddCallback(w, XmNvalueChangedCallback, OnValueChanged, r);
    XtAddCallback(w, XmNmotionVerifyCallback, OnMotion, r);
}

// The size given counts the terminator: three bytes from position 1 need size 4. The byte form
// demands room for the whole count even when the value ends sooner, so 5 from position 3 fails
// with size 3 although "lo" would fit.
TEST(TextFieldPublic, SubstringTable) {
    ZV_REQUIRE_X();
    FieldView v("hello");
    Widget w = v.widget();
    struct Case {
        long start;
        int count, size, result;
        const char *text;
    } cases[] = {
        {1, 3, 4, XmCOPY_SUCCEEDED, "ell"},
        {1, 3, 3, XmCOPY_FAILED, nullptr},   // the size is checked against the count asked
        {3, 5, 6, XmCOPY_TRUNCATED, "lo"},
        {3, 5, 3, XmCOPY_FAILED, nullptr},
        {0, 0, 1, XmCOPY_FAILED, nullptr},   // nothing to copy
        {-1, 2, 10, XmCOPY_FAILED, nullptr}, // before the value
        {6, 1, 10, XmCOPY_FAILED, nullptr},  // after it
        {5, 1, 10, XmCOPY_FAILED, nullptr},  // truncated to nothing
    };
    for (const Case &c : cases) {
        char buffer[16];
        // The fill holds no zero byte, so a matching string shows that the call wrote the
        // terminator itself.
        std::memset(buffer, 'Z', sizeof buffer);
        int result = XmTextFieldGetSubstring(w, c.start, c.count, c.size, buffer);
        EXPECT_EQ(result, c.result) << c.start << "," << c.count << "," << c.size;
        if (c.text) {
            EXPECT_STREQ(buffer, c.text);
        }
    }
    wchar_t wide[16];
    // The wide form differs from the byte form here: a count of zero succeeds and yields an empty
    // string.
    EXPECT_EQ(XmTextFieldGetSubstringWcs(w, 0, 0, 1, wide), XmCOPY_SUCCEEDED);
    EXPECT_STREQ(wide, L"");
    // The wide form measures the room against what is really copied: two characters and a
    // terminator fit into 3, so the result is truncated, where the byte form fails with the same
    // numbers.
    EXPECT_EQ(XmTextFieldGetSubstringWcs(w, 3, 5, 3, wide), XmCOPY_TRUNCATED);
    EXPECT_STREQ(wide, L"lo");
    EXPECT_EQ(XmTextFieldGetSubstringWcs(w, -2, 1, 16, wide), XmCOPY_FAILED);
    EXPECT_EQ(XmTextFieldGetLastPosition(w), 5);
}

TEST(TextFieldPublic, SetStringAndCallbacks) {
    ZV_REQUIRE_X();
    FieldView v("abc");
    Widget w = v.widget();
    Recorder r;
    Watch(w, &r);
    // The cursor is moved off the start so that its return to 0 after the set can be seen. The
    // recorder is reset next because this move may call the motion callback.
    XmTextFieldSetInsertionPosition(w, 2);
    r = Recorder();
    XmTextFieldSetString(w, const_cast<char *>("hello"));
    EXPECT_EQ(Value(w), "hello");
    EXPECT_EQ(XmTextFieldGetCursorPosition(w), 0);
    EXPECT_EQ(r.value_changed, 1);
    ASSERT_FALSE(r.null_events.empty());
    EXPECT_TRUE(r.null_events.back());
    // Verification comes before the value-changed notice, whatever motion is reported between
    // them.
    EXPECT_EQ(r.reasons.front(), XmCR_MODIFYING_TEXT_VALUE);
    EXPECT_EQ(r.reasons.back(), XmCR_VALUE_CHANGED);
    // A null string sets the empty value, and reading it back still gives an allocated string that
    // must be freed, not null.
    XmTextFieldSetString(w, nullptr);
    EXPECT_EQ(Value(w), "");
    char *empty = XmTextFieldGetString(w);
    EXPECT_STREQ(empty, "");
    XtFree(empty);

    // A refusing callback keeps the value, with the bell only when
    // verifyBell is set.
    for (Boolean bell : {True, False}) {
        // On the second pass the recorder still refuses from the first, so this set is turned
        // down, but the value is already "keep". A bell it may ring is drained and cleared below,
        // before the set that is measured.
        XmTextFieldSetString(w, const_cast<char *>("keep"));
        XtVaSetValues(w, XmNverifyBell, bell, nullptr);
        r = Recorder();
        r.refuse = true;
        zvtest::ProcessPending();
        zvtest::ResetBells();
        XmTextFieldSetString(w, const_cast<char *>("other"));
        // The round trip makes the server handle a bell request before the count is read.
        XSync(zvtest::XDisplay(), False);
        EXPECT_EQ(Value(w), "keep");
        EXPECT_EQ(r.value_changed, 0);
        EXPECT_EQ(zvtest::Bells(), bell ? 1 : 0) << "verifyBell " << int(bell);
    }
    // An altering callback's text is the new value.
    r = Recorder();
    r.replace_text = "changed";
    XmTextFieldSetString(w, const_cast<char *>("given"));
    EXPECT_EQ(Value(w), "changed");
}

TEST(TextFieldPublic, ReplaceCursorTable) {
    ZV_REQUIRE_X();
    // A cursor behind the replaced range shifts by the change in length: 5 + 4 - 2 = 7 in the
    // first row. One inside the range goes to the end of the new text, so 2 becomes 1 when [1,3)
    // is deleted. One before the range stays, as does one before an insertion at 6.
    struct Case {
        long cursor, from, to;
        const char *text, *value;
        long after;
    } cases[] = {
        {5, 1, 3, "WXYZ", "aWXYZdef", 7},
        {2, 1, 3, "", "adef", 1},
        {0, 1, 3, "Q", "aQdef", 0},
        {3, 3, 1, "", "adef", 1},      // ends given in either order
        {6, -5, 99, "x", "x", 1},      // clamped to the value
        {2, 6, 6, "gh", "abcdefgh", 2},
    };
    for (const Case &c : cases) {
        FieldView v("abcdef");
        Widget w = v.widget();
        // The cursor is placed before the callbacks are added, so the motion count below belongs
        // to the replace alone.
        XmTextFieldSetInsertionPosition(w, c.cursor);
        Recorder r;
        Watch(w, &r);
        XmTextFieldReplace(w, c.from, c.to, const_cast<char *>(c.text));
        EXPECT_EQ(Value(w), c.value) << c.from << ".." << c.to;
        EXPECT_EQ(XmTextFieldGetInsertionPosition(w), c.after) << c.from << ".." << c.to;
        // The motion callback is expected only when the position really changes: an edit behind
        // the cursor reports a new value but no motion.
        EXPECT_EQ(r.motion, c.after != c.cursor ? 1 : 0);
        EXPECT_EQ(r.value_changed, 1);
    }
    // The public replace works in a non-editable field and past maxLength.
    FieldView v("abcdef");
    Widget w = v.widget();
    XmTextFieldSetEditable(w, False);
    // Lowering the limit below the present length does not trim the value; six characters stay and
    // the insert makes them eight.
    XmTextFieldSetMaxLength(w, 3);
    XmTextFieldInsert(w, 6, const_cast<char *>("gh"));
    EXPECT_EQ(Value(w), "abcdefgh");
    EXPECT_EQ(XmTextFieldGetMaxLength(w), 3);
    EXPECT_FALSE(XmTextFieldGetEditable(w));
}

// The replace path: maxLength and editable refuse (with the bell only when
// verifyBell is set), callbacks move the range, change the text or the
// cursor.
TEST(TextFieldPublic, ReplacePathVerification) {
    ZV_REQUIRE_X();
    FieldOptions o;
    o.args = {zvtest::A(XmNmaxLength, 5), zvtest::A(XmNverifyBell, True)};
    FieldView v("abcde", o);
    Widget w = v.widget();
    XmTextFieldWidget tf = v.tf();
    zvtest::ProcessPending();
    zvtest::ResetBells();
    // The value already fills the limit of 5, so one more character is refused. The replace after
    // it passes because the resulting length counts: 5 - 2 + 1 = 4.
    EXPECT_FALSE(_XmTextFieldReplaceText(tf, nullptr, 5, 5, const_cast<char *>("x"), 1, True));
    XSync(zvtest::XDisplay(), False);
    EXPECT_EQ(zvtest::Bells(), 1);
    EXPECT_TRUE(_XmTextFieldReplaceText(tf, nullptr, 1, 3, const_cast<char *>("x"), 1, True));
    EXPECT_EQ(Value(w), "axde");
    EXPECT_EQ(XmTextFieldGetCursorPosition(w), 2);

    Recorder r;
    Watch(w, &r);
    // The callback turns an insert of "q" at 3 into a replacement of [0,1) by "ZZ". "axde" becomes
    // "ZZxde", which just reaches the limit of 5.
    r.start = 0;
    r.end = 1;
    r.replace_text = "ZZ";
    EXPECT_TRUE(_XmTextFieldReplaceText(tf, nullptr, 3, 3, const_cast<char *>("q"), 1, True));
    EXPECT_EQ(Value(w), "ZZxde");
    r = Recorder();
    r.new_insert = 99;
    // The value stands at the old limit of 5, so without more room the insert would be refused
    // before the cursor rule could be seen. The requested cursor 99 is then clamped to the new
    // length, 6.
    XtVaSetValues(w, XmNmaxLength, 100, nullptr);
    EXPECT_TRUE(_XmTextFieldReplaceText(tf, nullptr, 0, 0, const_cast<char *>("y"), 1, True));
    EXPECT_EQ(XmTextFieldGetCursorPosition(w), 6);
    r = Recorder();
    r.refuse = true;
    EXPECT_FALSE(_XmTextFieldReplaceText(tf, nullptr, 0, 0, const_cast<char *>("n"), 1, True));
    EXPECT_EQ(Value(w), "yZZxde");
    EXPECT_EQ(r.value_changed, 0);
    XmTextFieldSetEditable(w, False);
    // This recorder no longer refuses, so the False below comes from the field itself, and the
    // empty record shows that editable is checked before a callback runs.
    r = Recorder();
    EXPECT_FALSE(_XmTextFieldReplaceText(tf, nullptr, 0, 0, const_cast<char *>("n"), 1, True));
    EXPECT_TRUE(r.reasons.empty());

    // Ten thousand one-byte inserts grow the value correctly.
    XmTextFieldSetEditable(w, True);
    XtVaSetValues(w, XmNmaxLength, INT_MAX, nullptr);
    XtRemoveAllCallbacks(w, XmNmodifyVerifyCallback);
    XmTextFieldSetString(w, nullptr);
    std::string model;
    for (int i = 0; i < 10000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        // The positions are scattered over the value, with the end allowed: at i = 3 the model has
        // three characters and 21 % 4 gives 1. Adding one also keeps the divisor above zero while
        // the model is empty.
        long at = (i * 7) % (static_cast<long>(model.size()) + 1);
        // The address of a single char is passed with no terminator after it, so the edit has to
        // go by the length given.
        ASSERT_TRUE(_XmTextFieldReplaceText(tf, nullptr, at, at, &c, 1, False));
        model.insert(static_cast<size_t>(at), 1, c);
    }
    EXPECT_EQ(Value(w), model);
    EXPECT_EQ(v.t().value[model.size()], '\0');
}

// Callbacks that change the value again, or destroy the field, in the
// middle of an edit: nothing is touched afterwards (run under the
// sanitizers).
Widget destroy_target = nullptr;
void DestroyIt(Widget, XtPointer, XtPointer) {
    if (destroy_target) XtDestroyWidget(destroy_target);
}
// Runs from the shell's destroy callback, so the flag reports that the destruction was carried out
// and not merely asked for.
void MarkGone(Widget, XtPointer client, XtPointer) { *static_cast<bool *>(client) = true; }
void RunOp(Widget w, XtPointer client, XEvent *event, Boolean *) {
    // The handler is registered for nonmaskable events, which include other types than the one the
    // test sends; those must not start the edit.
    if (event->type != ClientMessage) return;
    switch (*static_cast<int *>(client)) {
    case 0: XmTextFieldSetString(w, const_cast<char *>("xyz")); break;
    case 1: XmTextFieldReplace(w, 0, 2, const_cast<char *>("q")); break;
    case 2: XmTextFieldSetInsertionPosition(w, 5); break;
    case 3: XmTextFieldRemove(w); break;
    }
}
void ReenterSetString(Widget w, XtPointer, XtPointer call) {
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    // The inner set calls this same callback again. The depth is then 1, so the nested call just
    // accepts, which ends the recursion after one level.
    static int depth = 0;
    if (depth++ == 0) XmTextFieldSetString(w, const_cast<char *>("inner value"));
    --depth;
    cb->doit = True;
}

TEST(TextFieldPublic, CallbacksThatReenterOrDestroy) {
    ZV_REQUIRE_X();
    const char *lists[] = {XmNmodifyVerifyCallback, XmNvalueChangedCallback, XmNmotionVerifyCallback};
    for (const char *list : lists) {
        for (int op = 0; op < 4; ++op) {
            zvtest::TopLevel();
            // The callback may destroy the whole tree, so a fresh shell and field are built for
            // each pair of list and operation.
            Widget shell = XtVaAppCreateShell("doomed", "ZvTest", applicationShellWidgetClass,
                                              zvtest::XDisplay(), nullptr);
            Widget w = XtVaCreateManagedWidget("tf", xmTextFieldWidgetClass, shell, XmNvalue, "abcdef",
                                               XmNblinkRate, 0, nullptr);
            XtRealizeWidget(shell);
            zvtest::ProcessPending();
            bool gone = false;
            XtAddCallback(shell, XmNdestroyCallback, MarkGone, &gone);
            destroy_target = shell;
            // Set before the destroying callback is added, so that it cannot fire early. The
            // selection gives the remove something to delete and leaves the cursor at 3, from
            // where all four operations move it; the motion list is therefore called in each of
            // them.
            XmTextFieldSetSelection(w, 1, 3, Now());
            XtAddCallback(w, const_cast<char *>(list), DestroyIt, nullptr);
            // As from a user's event: the toolkit defers the destruction to
            // the end of the dispatch.
            static int current_op;
            // The event handler keeps this address, so the variable is static and outlives the
            // loop body.
            current_op = op;
            XtAddEventHandler(w, NoEventMask, True, RunOp, &current_op);
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = XtWindow(w);
            e.xclient.format = 8;
            e.xclient.message_type = XA_STRING;
            // With an empty event mask the server sends the event to the client that created the
            // window, which is this one, so it comes back through the normal dispatch.
            XSendEvent(zvtest::XDisplay(), XtWindow(w), False, NoEventMask, &e);
            zvtest::ProcessPending();
            // Moving the cursor calls no modify or value-changed callback.
            bool called = !(op == 2 && std::strcmp(list, XmNmotionVerifyCallback) != 0);
            EXPECT_EQ(gone, called) << list << " op " << op;
            // When the callback was not called the shell still exists and is destroyed here; the
            // next pass starts without it either way.
            if (!gone) XtDestroyWidget(shell);
            zvtest::ProcessPending();
            destroy_target = nullptr;
        }
    }
    FieldView v("abcdef");
    Widget w = v.widget();
    XtAddCallback(w, XmNmodifyVerifyCallback, ReenterSetString, nullptr);
    XmTextFieldReplace(w, 0, 1, const_cast<char *>("Z"));
    // The inner value was set first; the outer replace then applied to it.
    std::string value = Value(w);
    // The exact text is not pinned down. What must hold after the nested set is that the stored
    // length and the place of the terminator agree.
    EXPECT_EQ(value.size(), std::strlen(v.t().value));
    EXPECT_EQ(static_cast<int>(value.size()), v.t().string_length);
}

TEST(TextFieldPublic, SelectionAndItsAdjustment) {
    ZV_REQUIRE_X();
    {
        FieldView v("abcdef");
        Widget w = v.widget();
        XmTextPosition l, r;
        EXPECT_FALSE(XmTextFieldGetSelectionPosition(w, &l, &r));
        EXPECT_EQ(XmTextFieldGetSelection(w), nullptr);
        XmTextFieldSetSelection(w, 1, 4, Now());
        char *s = XmTextFieldGetSelection(w);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, "bcd");
        XtFree(s);
        wchar_t *ws = XmTextFieldGetSelectionWcs(w);
        ASSERT_NE(ws, nullptr);
        EXPECT_STREQ(ws, L"bcd");
        XtFree(reinterpret_cast<char *>(ws));
        // Making a selection also puts the cursor at its right end.
        EXPECT_EQ(XmTextFieldGetCursorPosition(w), 4);
        EXPECT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY), XtWindow(w));
        // A cursor strictly inside the selection inverts the cursor colours,
        // on its first position it does not.
        XmTextFieldSetCursorPosition(w, 2);
        EXPECT_TRUE(v.t().have_inverted_image_gc);
        XmTextFieldSetCursorPosition(w, 1);
        EXPECT_FALSE(v.t().have_inverted_image_gc);
        XmTextFieldClearSelection(w, Now());
        EXPECT_EQ(XmTextFieldGetSelection(w), nullptr);
        // Clearing empties the selection but keeps ownership of PRIMARY. This is the owned empty
        // selection whose adjustment is tested further down.
        EXPECT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY), XtWindow(w));
    }
    // What an edit leaves of selection [2,6) of "abcdefgh".
    struct Case {
        // Deleting [0,3) pulls the left end to 0 and shifts the right end to 6 - 3 = 3. Deleting
        // [5,8) cuts the right end back to 5. An edit strictly inside the selection, or one that
        // swallows it, leaves it empty, and an insertion in front shifts both ends.
        long from, to;
        const char *text;
        long left, right;
    } cases[] = {
        {0, 3, "", 0, 3}, {5, 8, "", 2, 5}, {3, 4, "XY", 2, 2}, {1, 7, "", 1, 1}, {0, 0, "QQ", 4, 8},
    };
    for (const Case &c : cases) {
        FieldView v("abcdefgh");
        Widget w = v.widget();
        XmTextFieldSetSelection(w, 2, 6, Now());
        ASSERT_TRUE(_XmTextFieldReplaceText(v.tf(), nullptr, c.from, c.to, const_cast<char *>(c.text),
                                            static_cast<int>(std::strlen(c.text)), False));
        XmTextPosition l, r;
        ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
        // Equal ends in the table ask only that the selection became empty, not where it lies.
        if (c.left == c.right) {
            EXPECT_EQ(l, r) << c.from << ".." << c.to;
        } else {
            EXPECT_EQ(l, c.left) << c.from << ".." << c.to;
            EXPECT_EQ(r, c.right) << c.from << ".." << c.to;
        }
    }
    // An owned empty selection moves with the text after it as a selection's
    // left end does, and goes to the end of the new text when the edit
    // covers it; a selection the edit empties lies inside the value too.
    struct EmptyCase {
        // An edit in front shifts the position: 6 - 3 = 3. Text inserted exactly at the selection
        // pushes it along, 6 + 2 = 8, while an edit behind leaves it. When the edit covers it, it
        // lands at the start of the edit plus the new length: 5 + 1 = 6 for "Q" over [5,7).
        long left, right;  // before
        long from, to;
        const char *text;
        long at;  // the empty selection after
    } empty_cases[] = {
        {6, 6, 0, 3, "", 3},  {6, 6, 7, 8, "", 6},   {6, 6, 6, 6, "XY", 8}, {6, 6, 4, 8, "", 4},
        {6, 6, 5, 7, "Q", 6}, {6, 6, 0, 8, "", 0},   {8, 8, 2, 8, "", 2},   {5, 8, 4, 8, "", 4},
        {2, 6, 1, 7, "", 1},  {2, 6, 2, 6, "ZZ", 4},
    };
    for (const EmptyCase &c : empty_cases) {
        FieldView v("abcdefgh");
        Widget w = v.widget();
        XmTextFieldSetSelection(w, c.left, c.right, Now());
        ASSERT_TRUE(_XmTextFieldReplaceText(v.tf(), nullptr, c.from, c.to, const_cast<char *>(c.text),
                                            static_cast<int>(std::strlen(c.text)), False));
        // Starting from -1 keeps a position that was not filled in from passing as a valid one.
        XmTextPosition l = -1, r = -1;
        ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
        EXPECT_EQ(l, c.at) << c.left << ".." << c.right << " edited " << c.from << ".." << c.to;
        EXPECT_EQ(r, c.at) << c.left << ".." << c.right << " edited " << c.from << ".." << c.to;
    }
    // A program's shortening replace.
    FieldView v("0123456789abcdefghijk");
    Widget w = v.widget();
    // The empty selection sits at the very end, 21. Removing ten characters leaves a length of 11,
    // so a position left unadjusted would lie outside the value.
    XmTextFieldSetSelection(w, 21, 21, Now());
    XmTextFieldReplace(w, 0, 10, const_cast<char *>(""));
    XmTextPosition l = -1, r = -1;
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    EXPECT_EQ(XmTextFieldGetLastPosition(w), 11);
    EXPECT_EQ(l, 11);
    EXPECT_EQ(r, 11);
}

TEST(TextFieldPublic, RemoveCutCopyPaste) {
    ZV_REQUIRE_X();
    FieldView v("abcdef");
    Widget w = v.widget();
    Display *dpy = zvtest::XDisplay();
    // Without a selection nothing is removed, and Remove says so.
    EXPECT_FALSE(XmTextFieldRemove(w));
    EXPECT_FALSE(XmTextFieldCopy(w, Now()));
    XmTextFieldSetSelection(w, 1, 4, Now());
    ASSERT_TRUE(XmTextFieldCopy(w, Now()));
    unsigned long length = 0;
    ASSERT_EQ(XmClipboardInquireLength(dpy, XtWindow(w), const_cast<char *>("STRING"), &length),
              XmClipboardSuccess);
    std::string got(length, '\0');
    unsigned long n = 0;
    long id = 0;
    ASSERT_EQ(XmClipboardRetrieve(dpy, XtWindow(w), const_cast<char *>("STRING"), &got[0], length, &n, &id),
              XmClipboardSuccess);
    // The retrieve reports in n how many bytes it delivered, and only that part of the buffer is
    // compared.
    EXPECT_EQ(got.substr(0, n), "bcd");
    // A refused remove is reported.
    Recorder r;
    r.refuse = true;
    XtAddCallback(w, XmNmodifyVerifyCallback, OnModify, &r);
    EXPECT_FALSE(XmTextFieldRemove(w));
    EXPECT_EQ(Value(w), "abcdef");
    XtRemoveAllCallbacks(w, XmNmodifyVerifyCallback);
    // Cut on a non-editable field copies nothing.
    XmTextFieldSetEditable(w, False);
    EXPECT_FALSE(XmTextFieldCut(w, Now()));
    EXPECT_FALSE(XmTextFieldPaste(w));
    EXPECT_EQ(Value(w), "abcdef");
    XmTextFieldSetEditable(w, True);
    // The cut stores "bcd" and removes it; the cursor falls back from 4 to 1, where the removed
    // text began. The pastes below rely on this clipboard content.
    ASSERT_TRUE(XmTextFieldCut(w, Now()));
    EXPECT_EQ(Value(w), "aef");
    EXPECT_EQ(XmTextFieldGetCursorPosition(w), 1);
    // Paste with pending delete and the cursor inside the selection
    // replaces the selection.
    XmTextFieldSetSelection(w, 1, 3, Now());
    // Moving the cursor keeps the selection, so the paste finds it at 2, inside [1,3). "ef" is
    // replaced by the clipboard's "bcd", and "aef" becomes "abcd".
    XmTextFieldSetCursorPosition(w, 2);
    ASSERT_TRUE(XmTextFieldPaste(w));
    EXPECT_EQ(Value(w), "abcd");
    // A paste the callbacks refuse reports False.
    r = Recorder();
    r.refuse = true;
    XtAddCallback(w, XmNmodifyVerifyCallback, OnModify, &r);
    EXPECT_FALSE(XmTextFieldPaste(w));
    EXPECT_EQ(Value(w), "abcd");
}

TEST(TextFieldPublic, EditableDropSiteAndDestination) {
    ZV_REQUIRE_X();
    FieldView v("abc");
    Widget w = v.widget();
    auto activity = [&] {
        // The retrieval writes through the address in the argument, so the variable needs the
        // resource's own type, unsigned char. The odd starting value makes an answer that was not
        // written fail the comparison.
        unsigned char a = 99;
        Arg arg;
        XtSetArg(arg, XmNdropSiteActivity, &a);
        XmDropSiteRetrieve(w, &arg, 1);
        return a;
    };
    EXPECT_EQ(activity(), XmDROP_SITE_ACTIVE);
    XmTextFieldSetEditable(w, False);
    EXPECT_EQ(activity(), XmDROP_SITE_INACTIVE);
    XmTextFieldSetEditable(w, True);
    EXPECT_EQ(activity(), XmDROP_SITE_ACTIVE);
    // A field created non-editable is an inactive drop site from the start.
    FieldOptions o;
    o.args = {zvtest::A(XmNeditable, False)};
    FieldView fixed("abc", o);
    unsigned char a = 99;
    Arg arg;
    XtSetArg(arg, XmNdropSiteActivity, &a);
    XmDropSiteRetrieve(fixed.widget(), &arg, 1);
    EXPECT_EQ(a, XmDROP_SITE_INACTIVE);

    // A replace takes MOTIF_DESTINATION; disowning gives it up.
    Display *dpy = zvtest::XDisplay();
    Atom dest = XInternAtom(dpy, "MOTIF_DESTINATION", False);
    XmTextFieldInsert(w, 0, const_cast<char *>("x"));
    // Ownership is recorded twice, as the selection owner in the server and as the destination
    // widget in Motif; both must change together, here and after the disowning.
    EXPECT_EQ(XGetSelectionOwner(dpy, dest), XtWindow(w));
    EXPECT_EQ(XmGetDestination(dpy), w);
    zvtf::SetDestination(w, 0, True, Now());
    EXPECT_EQ(XGetSelectionOwner(dpy, dest), static_cast<Window>(None));
    EXPECT_EQ(XmGetDestination(dpy), nullptr);
}

TEST(TextFieldPublic, HighlightBaselineShowPosition) {
    ZV_REQUIRE_X();
    FieldView v("hello");
    Widget w = v.widget();
    // The right end 99 is clamped to 5, which gives three runs starting at 0, 2 and 5. An empty
    // range such as 3..3 adds no run, and setting the whole value to normal merges them into one.
    XmTextFieldSetHighlight(w, 2, 99, XmHIGHLIGHT_SELECTED);
    ASSERT_EQ(v.t().highlight.number, 3u);
    EXPECT_EQ(v.t().highlight.list[1].position, 2);
    EXPECT_EQ(v.t().highlight.list[2].position, 5);
    XmTextFieldSetHighlight(w, 3, 3, XmHIGHLIGHT_SECONDARY_SELECTED);
    EXPECT_EQ(v.t().highlight.number, 3u);
    XmTextFieldSetHighlight(w, 0, 5, XmHIGHLIGHT_NORMAL);
    EXPECT_EQ(v.t().highlight.number, 1u);
    EXPECT_EQ(XmTextFieldGetBaseline(w), v.top() + v.t().font_ascent);
    XmTextPosition offset = v.t().h_offset;
    XmTextFieldShowPosition(w, -1);
    EXPECT_EQ(v.t().h_offset, offset);
    XmTextFieldSetAddMode(w, True);
    EXPECT_TRUE(XmTextFieldGetAddMode(w));
    XmTextFieldSetAddMode(w, False);
    EXPECT_FALSE(XmTextFieldGetAddMode(w));
}

// The wide forms in the C locale: ASCII converts both ways, Arabic bytes
// have no wide form there.
TEST(TextFieldPublic, WideFormsInTheCLocale) {
    ZV_REQUIRE_X();
    FieldView v("abc");
    Widget w = v.widget();
    XmTextFieldSetStringWcs(w, const_cast<wchar_t *>(L"xyz"));
    EXPECT_EQ(Value(w), "xyz");
    // One character that cannot be converted makes the whole value empty; the "a" before it is not
    // kept.
    XmTextFieldSetStringWcs(w, const_cast<wchar_t *>(L"a\x0645"));
    EXPECT_EQ(Value(w), "");
    XmTextFieldInsertWcs(w, 0, const_cast<wchar_t *>(L"ab"));
    XmTextFieldReplaceWcs(w, 1, 2, const_cast<wchar_t *>(L"QR"));
    EXPECT_EQ(Value(w), "aQR");
    wchar_t *ws = XmTextFieldGetStringWcs(w);
    EXPECT_STREQ(ws, L"aQR");
    XtFree(reinterpret_cast<char *>(ws));
    XmTextFieldSetString(w, const_cast<char *>("\xC8\xC7"));
    ws = XmTextFieldGetStringWcs(w);
    // A value with no wide form reads back as an allocated empty string rather than null, so the
    // caller frees it as usual.
    EXPECT_STREQ(ws, L"");
    XtFree(reinterpret_cast<char *>(ws));

    // A wide verify list sees the insert and may change it; a text with no
    // wide form skips it and still goes in.
    XmTextFieldSetString(w, nullptr);
    Recorder r;
    XtAddCallback(w, XmNmodifyVerifyCallbackWcs, OnModifyWcs, &r);
    XmTextFieldInsert(w, 0, const_cast<char *>("abc"));
    ASSERT_EQ(r.wide_seen.size(), 1u);
    EXPECT_EQ(r.wide_seen[0], L"abc");
    // The callback is still offered "def" but swaps in L"xy", which is converted back to bytes and
    // inserted at 3.
    r.wide_replace = L"xy";
    XmTextFieldInsert(w, 3, const_cast<char *>("def"));
    EXPECT_EQ(Value(w), "abcxy");
    r.wide_replace = nullptr;
    {
        zvtest::WarningCatcher warnings;
        XmTextFieldInsert(w, 0, const_cast<char *>("\xC8"));
    }
    // The literal is split because a hex escape takes all the hex digits that follow, and the
    // "abc" would otherwise become part of it.
    EXPECT_EQ(Value(w), "\xC8" "abcxy");
}

// The selection boxes of the toolkit fill the field through its textual
// access trait, with compound strings.
TEST(TextFieldPublic, TextualAccessTrait) {
    ZV_REQUIRE_X();
    FieldView v("abc");
    Widget w = v.widget();
    auto *trait = static_cast<XmAccessTextualTrait>(XmeTraitGet(xmTextFieldWidgetClass, XmQTaccessTextual));
    ASSERT_NE(trait, nullptr);
    EXPECT_EQ(trait->preferredFormat(w), XmFORMAT_MBYTE);
    XmString s = XmStringCreateLocalized(const_cast<char *>("/tmp/file \xC8\xC7"));
    trait->setValue(w, s, XmFORMAT_XmSTRING);
    // The compound string is freed before the value is read, so the field must hold its own
    // converted copy.
    XmStringFree(s);
    EXPECT_EQ(Value(w), "/tmp/file \xC8\xC7");
    trait->setValue(w, const_cast<char *>("bytes"), XmFORMAT_MBYTE);
    char *got = static_cast<char *>(trait->getValue(w, XmFORMAT_MBYTE));
    EXPECT_STREQ(got, "bytes");
    XtFree(got);
    trait->setValue(w, const_cast<wchar_t *>(L"wide"), XmFORMAT_WCS);
    EXPECT_EQ(Value(w), "wide");
}

TEST(TextFieldPrimitives, WordFinders) {
    ZV_REQUIRE_X();
    FieldView v("ab cd");
    XmTextPosition l, r;
    zvtf::FindWord(v.tf(), 3, &l, &r);
    // The right end lies just past the word: "cd" is [3,5), and position 1 inside "ab" gives
    // [0,2), without the space.
    EXPECT_EQ(l, 3);
    EXPECT_EQ(r, 5);
    zvtf::FindWord(v.tf(), 1, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 2);
    // Positions 1 and 3 hold "b" and "c", and the space between them does not count. A space at
    // one of the two positions makes a boundary, as with 2 and 3.
    EXPECT_FALSE(_XmTextFieldIsWordBoundary(v.tf(), 1, 3));
    EXPECT_TRUE(_XmTextFieldIsWordBoundary(v.tf(), 2, 3));
    EXPECT_FALSE(_XmTextFieldIsWordBoundary(v.tf(), 0, 1));
    XmTextFieldSetString(v.widget(), const_cast<char *>("ab  cd"));
    XmTextFieldSetCursorPosition(v.widget(), 0);
    zvtf::FindNextWord(v.tf(), &l, &r);
    EXPECT_EQ(l, 0);
    // With two spaces the right end is 3, the last space before "cd" at 4. Going back from 4, both
    // spaces are skipped and the word found is [0,2).
    EXPECT_EQ(r, 3);
    XmTextFieldSetCursorPosition(v.widget(), 4);
    zvtf::FindPrevWord(v.tf(), &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(_XmTextFieldCountCharacters(v.tf(), const_cast<char *>("abc"), 3), 3);
    // A null text or a negative length counts as no characters.
    EXPECT_EQ(_XmTextFieldCountCharacters(v.tf(), nullptr, 3), 0);
    EXPECT_EQ(_XmTextFieldCountCharacters(v.tf(), const_cast<char *>("abc"), -1), 0);
}

}  // namespace
