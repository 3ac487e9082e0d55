// The toolkit's own dialogs on our list and our text field: a selection
// box, a file selection box and a prompt dialog made here with the
// toolkit's creators (no code of ours but the exported classes) show their
// items through our list, and selecting an item fills their text, our
// field; a directory double-clicked in the file selection box refills its
// lists from inside the list's own callback.
#include "list_view.h"
#include "own_code.h"

#include <Xm/FileSB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <fstream>
#include <sys/stat.h>

using namespace zvtest;

namespace {

Time Later() {
    static Time t = 700000;
    t += 10000;
    return t;
}

std::string FieldText(Widget field) {
    char *t = XmTextFieldGetString(field);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

std::vector<std::string> ListItems(Widget list) {
    XmString *items = nullptr;
    int n = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &n, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(Text(items[i]));
    return out;
}

void Settle() {
    ProcessPending();
    XSync(XDisplay(), False);
    ProcessPending();
}

void Count(Widget, XtPointer n, XtPointer) { ++*static_cast<int *>(n); }

// A class record of the program's own (not the toolkit's).
bool OwnClass(Widget w) { return DefinedInProgram(XtClass(w)); }

const std::string kArabic = "\xC8\xD3\xE5";

TEST(ListDialogs, SelectionBoxFillsItsTextFromOurList) {
    ZV_REQUIRE_X();
    Strings items({"alpha", kArabic, "gamma"});
    Arg args[] = {A(XmNlistItems, reinterpret_cast<XtArgVal>(items.data())), A(XmNlistItemCount, 3)};
    Widget dialog = XmCreateSelectionDialog(TopLevel(), const_cast<char *>("sel"), args, 2);
    Widget list = XmSelectionBoxGetChild(dialog, XmDIALOG_LIST);
    Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
    ASSERT_EQ(XtClass(list), reinterpret_cast<WidgetClass>(&xmListClassRec));
    ASSERT_TRUE(XmIsTextField(field));
    EXPECT_TRUE(OwnClass(field));
    EXPECT_EQ(zvlist::L(list).itemCount, 3);
    int ok = 0, defaults = 0;
    XtAddCallback(dialog, XmNokCallback, Count, &ok);
    XtAddCallback(list, XmNdefaultActionCallback, Count, &defaults);
    XtManageChild(dialog);
    Settle();

    ClickRow(list, 3, Later());
    EXPECT_EQ(FieldText(field), "gamma");
    // Arabic bytes arrive unchanged.
    ClickRow(list, 2, Later());
    EXPECT_EQ(FieldText(field), kArabic);

    // Return in the list: the default action, then the dialog's OK.
    XmProcessTraversal(list, XmTRAVERSE_CURRENT);
    Settle();
    XKeyEvent k = KeyEvent(XDisplay(), XtWindow(list), XK_Return, 0);
    XtDispatchEvent(reinterpret_cast<XEvent *>(&k));
    Settle();
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(ok, 1);
    XtDestroyWidget(XtParent(dialog));
    Settle();
}

class FileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        char tmpl[] = "/tmp/zvlistXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        for (const char *f : {"a.txt", "b.txt"}) std::ofstream(dir_ + "/" + f) << "x";
        mkdir((dir_ + "/sub").c_str(), 0755);
        std::ofstream(dir_ + "/sub/c.txt") << "y";
        std::ofstream(dir_ + "/" + kArabic + ".txt") << "z";
    }
    void TearDown() override {
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string dir_;
};

TEST_F(FileDialog, ListsThroughOurListAndFollowsADirectoryDoubleClick) {
    XmString dir = Str(dir_);
    Arg args[] = {A(XmNdirectory, reinterpret_cast<XtArgVal>(dir))};
    Widget fsb = XmCreateFileSelectionDialog(TopLevel(), const_cast<char *>("files"), args, 1);
    XmStringFree(dir);
    Widget files = XmFileSelectionBoxGetChild(fsb, XmDIALOG_LIST);
    Widget dirs = XmFileSelectionBoxGetChild(fsb, XmDIALOG_DIR_LIST);
    Widget field = XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT);
    ASSERT_EQ(XtClass(files), reinterpret_cast<WidgetClass>(&xmListClassRec));
    ASSERT_EQ(XtClass(dirs), reinterpret_cast<WidgetClass>(&xmListClassRec));
    Widget filter = XmFileSelectionBoxGetChild(fsb, XmDIALOG_FILTER_TEXT);
    for (Widget f : {field, filter}) {
        ASSERT_TRUE(XmIsTextField(f));
        EXPECT_TRUE(OwnClass(f)) << XtName(f);
    }
    XtManageChild(fsb);
    Settle();

    const auto names = ListItems(files);
    ASSERT_EQ(names.size(), 3u);
    auto ends_with = [](const std::string &s, const std::string &tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    int b = 0, arabic = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (ends_with(names[i], "b.txt")) b = static_cast<int>(i) + 1;
        if (ends_with(names[i], kArabic + ".txt")) arabic = static_cast<int>(i) + 1;
    }
    ASSERT_GT(b, 0);
    ASSERT_GT(arabic, 0);
    EXPECT_TRUE(ends_with(names[0], "a.txt") || ends_with(names[0], kArabic + ".txt"));

    // Selecting a file fills the selection with its path; Arabic bytes
    // arrive unchanged, the cursor at the end.
    ClickRow(files, b, Later());
    EXPECT_EQ(FieldText(field), dir_ + "/b.txt");
    ClickRow(files, arabic, Later());
    EXPECT_EQ(FieldText(field), dir_ + "/" + kArabic + ".txt");
    EXPECT_EQ(XmTextFieldGetCursorPosition(field), XmTextFieldGetLastPosition(field));

    // A double click on "sub" refills both lists from inside the callback.
    const auto subdirs = ListItems(dirs);
    int sub = 0;
    for (size_t i = 0; i < subdirs.size(); ++i)
        if (ends_with(subdirs[i], "sub") || ends_with(subdirs[i], "sub/")) sub = static_cast<int>(i) + 1;
    ASSERT_GT(sub, 0) << "directories: " << subdirs.size();
    const Time t = Later();
    ClickRow(dirs, sub, t);
    ClickRow(dirs, sub, t + 20);
    Settle();
    const auto after = ListItems(files);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(ends_with(after[0], "c.txt")) << after[0];
    XmListPart &l = zvlist::L(dirs);
    EXPECT_EQ(l.elementCount, l.itemCount);
    EXPECT_LT(l.lastTouchedItem, std::max(l.itemCount, 1));
    EXPECT_LT(l.currentKbdItem, std::max(l.itemCount, 1));
    XtDestroyWidget(XtParent(fsb));
    Settle();
}

// The file selection box scrolls its lists so that the ends of long paths,
// the names, show; it does so in a right-to-left list as well.
TEST_F(FileDialog, ListsShowTheNamesOfLongPathsInBothDirections) {
    const std::string deep = dir_ + "/a-rather-long-directory-name/and-another-long-directory-name";
    ASSERT_EQ(std::system(("mkdir -p '" + deep + "/last-directory'").c_str()), 0);
    std::ofstream(deep + "/the-file-name.txt") << "x";
    struct Row {
        const char *name;
        int layer;
    };
    for (const Row &r : std::vector<Row>{{"left to right", ARA_DIR_LTR}, {"right to left", ARA_DIR_RTL}}) {
        SCOPED_TRACE(r.name);
        DirectionGuard guard;
        AraSetDirection(r.layer);
        XmString dir = Str(deep);
        Arg args[] = {A(XmNdirectory, reinterpret_cast<XtArgVal>(dir)), A(XmNwidth, 300),
                      A(XmNresizePolicy, XmRESIZE_NONE)};
        Widget fsb = XmCreateFileSelectionDialog(TopLevel(), const_cast<char *>("files"), args, 3);
        XmStringFree(dir);
        XtManageChild(fsb);
        Settle();
        for (unsigned char child : {XmDIALOG_LIST, XmDIALOG_DIR_LIST}) {
            Widget list = XmFileSelectionBoxGetChild(fsb, child);
            XmListPart &l = zvlist::L(list);
            ASSERT_GT(l.itemCount, 0) << XtName(list);
            // The widest item is wider than the list: only its end can show.
            ASSERT_GT(l.maxWidth, zvlist::ListWidth(list)) << XtName(list);
            int widest = 0;
            for (int i = 1; i < l.itemCount; ++i)
                if (l.elements[i]->width > l.elements[widest]->width) widest = i;
            const int w = l.elements[widest]->width;
            const int left = zvlist::IsRightToLeft(list) ? zvlist::InnerRight(list) - w + l.xOrigin
                                                           : l.baseX - l.xOrigin;
            EXPECT_EQ(left + w, zvlist::InnerRight(list)) << XtName(list) << ": the widest item ends at the inner edge";
        }
        XtDestroyWidget(XtParent(fsb));
        Settle();
    }
}

TEST(ListDialogs, PromptDialogShowsItsTextInOurField) {
    ZV_REQUIRE_X();
    XmString text = Str("hello.txt");
    Arg args[] = {A(XmNtextString, reinterpret_cast<XtArgVal>(text))};
    Widget dialog = XmCreatePromptDialog(TopLevel(), const_cast<char *>("prompt"), args, 1);
    XmStringFree(text);
    Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
    ASSERT_TRUE(XmIsTextField(field));
    EXPECT_TRUE(OwnClass(field));
    XtManageChild(dialog);
    Settle();
    EXPECT_EQ(FieldText(field), "hello.txt");
    EXPECT_EQ(XmTextFieldGetCursorPosition(field), 9);
    // The dialog reads back what is typed (our field, through its public
    // functions).
    XmTextFieldSetString(field, const_cast<char *>(kArabic.c_str()));
    XmString got = nullptr;
    XtVaGetValues(dialog, XmNtextString, &got, nullptr);
    EXPECT_EQ(Text(got), kArabic);
    XmStringFree(got);
    XtDestroyWidget(XtParent(dialog));
    Settle();
}

}  // namespace
