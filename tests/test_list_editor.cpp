// The editor's Open dialog on our list: a directory holding files with
// Arabic (ISO 8859-6) names is listed, each name drawn shaped, as the
// layer gives its glyphs, where the list puts the row.
#include "list_view.h"

#include "editor.h"
#include "editor_in_process.h"

#include <Xm/FileSB.h>
#include <Xm/TextF.h>

#include <fstream>
#include <unistd.h>

using namespace zvtest;

namespace {

// The buffer is one byte longer than the text, so the conversion has room for a terminating NUL.
// Cutting it back to the logical length leaves as many glyph codes as the item has bytes.
std::string GlyphsOf(const std::string &logical) {
    std::string out(logical.size() + 1, '\0');
    AraLogicalToVisual(&out[0], logical.c_str());
    out.resize(logical.size());
    return out;
}

// The row of a 0-based index as drawn, and as the glyph codes drawn by
// hand with the list's own font at the list's own x.
std::vector<uint32_t> Row(Widget list, int i) {
    // This reads the same rectangle that ExpectedRow copies from its pixmap, so the two vectors
    // can be compared pixel by pixel.
    XmListPart &l = zvlist::L(list);
    return Pixels(XtDisplay(list), XtWindow(list), l.baseX, zvlist::RowTop(list, i),
                  zvlist::InnerRight(list) - l.baseX, l.maxItemHeight);
}

std::vector<uint32_t> ExpectedRow(Widget list, int i, const std::string &glyphs) {
    Display *dpy = XtDisplay(list);
    XmListPart &l = zvlist::L(list);
    // The pixmap has the size and depth of the list's window, so the list's own coordinates serve
    // unchanged.
    Pixmap pm = XCreatePixmap(dpy, XtWindow(list), list->core.width, list->core.height, list->core.depth);
    XFontStruct *fs = nullptr;
    XmeRenderTableGetDefaultFont(l.fontList, &fs);
    XGCValues gv;
    gv.font = fs->fid;
    GC gc = XCreateGC(dpy, pm, GCFont, &gv);
    XSetForeground(dpy, gc, list->core.background_pixel);
    XFillRectangle(dpy, pm, gc, 0, 0, list->core.width, list->core.height);
    XSetForeground(dpy, gc, zvlist::LW(list)->primitive.foreground);
    // A right-to-left row is placed by its right end, the item's width back from the inner edge,
    // so xOrigin is added there and subtracted in the other direction.
    const int x = zvlist::IsRightToLeft(list) ? zvlist::InnerRight(list) - l.elements[i]->width + l.xOrigin
                                              : l.baseX - l.xOrigin;
    const int top = zvlist::RowTop(list, i);
    XTextItem item = {const_cast<char *>(glyphs.data()), static_cast<int>(glyphs.size()), 0, None};
    // XDrawText takes a baseline, hence the ascent. An item lower than the tallest one is centred:
    // with a row of 15 and an item of 13 it starts one pixel down.
    XDrawText(dpy, pm, gc, x, top + (l.maxItemHeight - l.elements[i]->height) / 2 + fs->ascent, &item, 1);
    XFreeGC(dpy, gc);
    auto out = Pixels(dpy, pm, l.baseX, top, zvlist::InnerRight(list) - l.baseX, l.maxItemHeight);
    XFreePixmap(dpy, pm);
    return out;
}

TEST(ListEditor, OpenDialogListsArabicNamesShaped) {
    ZV_REQUIRE_X();
    char tmpl[] = "/tmp/zvopenXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::vector<std::string> names = {"\xC8\xD3\xE5.txt", "\xD9\xE4\xEA\xE3\xE5", "plain.txt"};
    for (const auto &n : names) std::ofstream(dir + "/" + n) << "x";

    ASSERT_TRUE(MakeEditorInProcess());
    ProcessPending();

    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The dialog is opened with the new directory as the working one, and the old one is restored
    // before the checks on the dialog, which may leave the test early.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    menu_callback(main_text, reinterpret_cast<XtPointer>(static_cast<intptr_t>(CMD_OPEN)), nullptr);
    ProcessPending();
    ASSERT_EQ(chdir(old), 0);
    ASSERT_NE(dialogs.file_selection, nullptr);
    Widget list = XmFileSelectionBoxGetChild(dialogs.file_selection, XmDIALOG_LIST);
    ASSERT_EQ(XtClass(list), reinterpret_cast<WidgetClass>(&xmListClassRec));
    XSync(XDisplay(), False);
    ProcessPending();

    XmListPart &l = zvlist::L(list);
    ASSERT_EQ(l.itemCount, 3);
    int arabic = 0;
    for (int i = 0; i < l.itemCount; ++i) {
        const std::string item = Text(l.items[i]);
        SCOPED_TRACE(item);
        bool found = false;
        // A search instead of equality lets an item carry a directory in front of the file name.
        for (const auto &n : names) found = found || item.find(n) != std::string::npos;
        EXPECT_TRUE(found);
        // One of these two bytes occurs in each Arabic name and neither in plain.txt, which gives
        // the count of 2 below.
        if (item.find('\xC8') != std::string::npos || item.find('\xD9') != std::string::npos) {
            ++arabic;
            EXPECT_NE(GlyphsOf(item), item);  // shaped glyphs, not the logical bytes
        }
        // Row reads pixels from the window, so the item has to be among the rows shown.
        ASSERT_LT(i, l.topPosition + l.visibleItemCount);
        EXPECT_EQ(Row(list, i), ExpectedRow(list, i, GlyphsOf(item)));
    }
    EXPECT_EQ(arabic, 2);
    XtUnmanageChild(dialogs.file_selection);
    ProcessPending();
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
