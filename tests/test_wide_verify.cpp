// The wide modify-verify step, one rule for the text and the field: the
// text the wide callbacks leave goes in, and one that has no byte form in
// the locale puts nothing in while the edit still replaces the range they
// left.  The installed toolkit's own XmText and XmTextField, run in a peer
// built only on it, give the same table.
#include "program.h"
#include "xfixture.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cwchar>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Replacement {
    const wchar_t *text;
    bool move;  // the callback also moves startPos to 0
};

// Each on "hello", the callback leaving doit True.  replace: Replace(1, 3,
// "Q"); move: Insert(2, "ab").  U+0100 has no byte form in the C locale.
struct Case {
    const char *widget, *replacement, *shape;
    const char *value;
};
constexpr Case kCases[] = {
    // widget  replacement      shape      value
    {"text",   "convertible",   "replace", "hXYlo"},
    {"text",   "unconvertible", "replace", "hlo"},
    {"text",   "convertible",   "move",    "XYllo"},
    {"text",   "unconvertible", "move",    "llo"},
    {"field",  "convertible",   "replace", "hXYlo"},
    {"field",  "unconvertible", "replace", "hlo"},
    {"field",  "convertible",   "move",    "XYllo"},
    {"field",  "unconvertible", "move",    "llo"},
};

void WideVerify(Widget, XtPointer closure, XtPointer call) {
    const auto *r = static_cast<const Replacement *>(closure);
    auto *cb = static_cast<XmTextVerifyCallbackStructWcs *>(call);
    const size_t n = std::wcslen(r->text);
    auto *ws = reinterpret_cast<wchar_t *>(XtMalloc(static_cast<Cardinal>((n + 1) * sizeof(wchar_t))));
    std::wcscpy(ws, r->text);
    cb->text->wcsptr = ws;  // the widget frees it
    cb->text->length = static_cast<int>(n);
    if (r->move) cb->startPos = 0;
}

void Changed(Widget, XtPointer closure, XtPointer) { ++*static_cast<int *>(closure); }

// "WIDGET REPLACEMENT SHAPE" -> "[VALUE] CHANGES", as the peer prints them.
std::map<std::string, std::string> ToolkitTable() {
    texttest::Program peer({ZV_WIDE_VERIFY_PEER_PATH, "-display", zvtest::DisplayName()});
    std::istringstream lines(peer.Finish());
    EXPECT_EQ(peer.status, 0) << "the toolkit's peer did not finish";
    std::map<std::string, std::string> table;
    for (std::string line; std::getline(lines, line);) {
        const size_t bracket = line.find(" [");
        if (bracket != std::string::npos) table[line.substr(0, bracket)] = line.substr(bracket + 1);
    }
    return table;
}

TEST(WideVerify, BothWidgetsAndTheToolkitPutInWhatTheWideListLeaves) {
    ZV_REQUIRE_X();
    static const wchar_t convertible[] = L"XY";
    static const wchar_t unconvertible[] = {0x100, 0};
    const std::map<std::string, std::string> toolkit = ToolkitTable();
    for (const Case &c : kCases) {
        const std::string name = std::string(c.widget) + " " + c.replacement + " " + c.shape;
        SCOPED_TRACE(name);
        const bool field = std::string(c.widget) == "field";
        const bool move = std::string(c.shape) == "move";
        const bool lost = std::string(c.replacement) == "unconvertible";
        Replacement r{lost ? unconvertible : convertible, move};
        int changes = 0;
        Widget w = XtVaCreateManagedWidget(c.widget, field ? xmTextFieldWidgetClass : xmTextWidgetClass,
                                           zvtest::TopLevel(), XmNvalue, "hello", nullptr);
        XtAddCallback(w, XmNmodifyVerifyCallbackWcs, WideVerify, &r);
        XtAddCallback(w, XmNvalueChangedCallback, Changed, &changes);
        zvtest::WarningCatcher warnings;
        if (move)
            XmTextInsert(w, 2, const_cast<char *>("ab"));
        else
            XmTextReplace(w, 1, 3, const_cast<char *>("Q"));
        char *value = XmTextGetString(w);
        EXPECT_STREQ(value, c.value);
        XtFree(value);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(warnings.Saw("Cannot convert"), lost);
        XtDestroyWidget(w);

        const auto found = toolkit.find(name);
        ASSERT_NE(found, toolkit.end()) << "the toolkit's peer gave no such case";
        EXPECT_EQ(found->second, "[" + std::string(c.value) + "] 1");
    }
}

}  // namespace
