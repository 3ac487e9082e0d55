// The editor's windows as their size changes, beside the same layouts on
// the installed toolkit's own widgets (peers/motif_layout_peer.c): every
// widget in the same place, with the same rows, columns and vertical bar,
// and the same pixels, after growing, shrinking and a larger font.  The
// dialogs that hold our text, field or list are compared the same way,
// the layout peer built once on the toolkit's widgets and once on ours.
// No window manager: a test gives a shell's window its size as one would,
// and waits for the server's notice of it.
#include "program.h"
#include "test_editor_pointer.h"

#include <map>

using namespace zvtest;

namespace {

// Path from the shell's child down -> "x y width height [details]".
using Tree = std::map<std::string, std::string>;

std::string Show(const Tree &t)
{
    std::string s;
    for (const auto &[path, box] : t) s += path + "=" + box + "\n";
    return s;
}

// "PATH=VALUE" after `prefix` in each line of `lines`.
void AddTreeLine(Tree &t, const std::string &line, const std::string &prefix)
{
    if (line.compare(0, prefix.size(), prefix) != 0) return;
    const size_t eq = line.find('=');
    if (eq != std::string::npos) t[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
}

Tree EditorTree(const EditorState &st, const std::string &window)
{
    Tree t;
    for (const auto &[key, value] : st.fields) AddTreeLine(t, key + "=" + value, "tree_" + window + " ");
    return t;
}

// A number in a tree's box ("x y width height ..."): 0 x, 1 y, 2 width, 3 height.
int BoxPart(const Tree &t, const std::string &path, int part)
{
    auto it = t.find(path);
    if (it == t.end()) return -1;
    std::istringstream in(it->second);
    int v = -1;
    for (int i = 0; i <= part; ++i) in >> v;
    return v;
}

// A layout of the editor's built by the layout peer, with the editor's
// defaults file.
class LayoutPeer {
public:
    LayoutPeer(const char *program, const std::string &layout, const std::string &file)
        : program_({"env", "XAPPLRESDIR=" ZV_APPDEFAULTS_DIR, "LC_ALL=C", "LANG=C", program, layout, file})
    {
        const std::string line = program_.WaitLine("ready ", &seen_, 60000);
        if (!line.empty()) window_ = std::strtoul(line.c_str() + 6, nullptr, 10);
    }
    Window Shell() const { return window_; }
    bool Size(int width, int height)
    {
        program_.Send("size " + std::to_string(width) + " " + std::to_string(height) + "\n");
        return program_.WaitLine("sized", &seen_, zvtest::kHangMs) == "sized";
    }
    bool Font(const std::string &name)
    {
        program_.Send("font " + name + "\n");
        return program_.WaitLine("font", &seen_, zvtest::kHangMs) == "font";
    }
    // A tree without a widget is a failure (two such trees would agree).
    Tree Layout()
    {
        const size_t from = seen_;
        program_.Send("tree\n");
        Tree t;
        if (program_.WaitLine("end", &seen_, zvtest::kHangMs) == "end") {
            std::istringstream lines(program_.output.substr(from, seen_ - from));
            for (std::string line; std::getline(lines, line);) AddTreeLine(t, line, "w ");
        }
        if (t.empty()) ADD_FAILURE() << "the layout peer gave no tree";
        return t;
    }

private:
    texttest::Program program_;
    size_t seen_ = 0;
    Window window_ = 0;
};

// Events of this connection for `w` until `done` says one is the awaited
// one; false after `ms`.
template <typename Done>
bool AwaitEvent(Window w, Done done, int ms = zvtest::kHangMs)
{
    Display *dpy = XDisplay();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent ev;
        while (XCheckWindowEvent(dpy, w, StructureNotifyMask, &ev))
            if (done(ev)) return true;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 100);
    }
    return false;
}

// Gives another client's top-level window a place or a size, as a window
// manager would, and waits for the server's notice that it has it.
bool Configure(Window w, unsigned mask, int x, int y, int width, int height)
{
    Display *dpy = XDisplay();
    XWindowAttributes now;
    if (!XGetWindowAttributes(dpy, w, &now)) return false;
    // No notice comes for what the window has already.
    if ((!(mask & CWX) || now.x == x) && (!(mask & CWY) || now.y == y) && (!(mask & CWWidth) || now.width == width) &&
        (!(mask & CWHeight) || now.height == height))
        return true;
    XSelectInput(dpy, w, StructureNotifyMask);
    XWindowChanges c;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    XConfigureWindow(dpy, w, mask, &c);
    XSync(dpy, False);
    return AwaitEvent(w, [&](const XEvent &ev) {
        const XConfigureEvent &e = ev.xconfigure;
        return ev.type == ConfigureNotify && (!(mask & CWX) || e.x == x) && (!(mask & CWY) || e.y == y) &&
               (!(mask & CWWidth) || e.width == width) && (!(mask & CWHeight) || e.height == height);
    });
}
bool Resize(Window w, int width, int height) { return Configure(w, CWWidth | CWHeight, 0, 0, width, height); }
bool Move(Window w, int x, int y) { return Configure(w, CWX | CWY, x, y, 0, 0); }

// The pointer where no window of the tests lies, the keyboard following
// it: no widget holds the focus (its highlight and cursor look unfocused).
void FocusNowhere()
{
    Display *dpy = XDisplay();
    const Screen *s = DefaultScreenOfDisplay(dpy);
    XWarpPointer(dpy, None, RootWindow(dpy, DefaultScreen(dpy)), 0, 0, 0, 0, s->width - 1, s->height - 1);
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
}

// The editor's state once every event sent before has been handled and
// what that drew is on the screen: a configure makes exposures, which are
// queued ahead of the second request.
EditorState Settled(EditorSession &ed)
{
    ed.Dump();
    return ed.Dump();
}

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x < x1, y0 <= y < y1
    bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Where two windows' pixels differ, from row `top` down, outside `skip`
// ("" when alike).
std::string PixelDifference(Window a, Window b, int top, int width, int height, const Rect &skip)
{
    Display *dpy = XDisplay();
    const auto pa = Pixels(dpy, a, 0, top, static_cast<unsigned>(width), static_cast<unsigned>(height - top));
    const auto pb = Pixels(dpy, b, 0, top, static_cast<unsigned>(width), static_cast<unsigned>(height - top));
    if (pa.size() != pb.size() || pa.empty()) return "no picture";
    int count = 0, x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (size_t i = 0; i < pa.size(); ++i) {
        const int x = static_cast<int>(i % width), y = top + static_cast<int>(i / width);
        if (pa[i] == pb[i] || skip.Holds(x, y)) continue;
        ++count;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ in x " + std::to_string(x0) + ".." + std::to_string(x1) + ", y " +
           std::to_string(y0) + ".." + std::to_string(y1);
}

// The cell of the insertion cursor at the start of a text: ours shows the
// keyboard's language there whether or not the text has the focus, the
// toolkit's shows the focus.
Rect FirstCursorCell(const Tree &t, const std::string &text)
{
    const int x = BoxPart(t, text, 0), y = BoxPart(t, text, 1);
    return {x + 4, y + 4, x + 14, y + 40};
}

// Long lines of M, more of them than any window shows.
std::string Document()
{
    std::string doc;
    for (int i = 0; i < 80; ++i) doc += std::to_string(i) + " " + std::string(60 + i % 7 * 10, 'M') + "\n";
    return doc;
}

const char main_form[] = "/zarvex/extra_layer";
const char main_text[] = "/zarvex/extra_layer/textSW/text";
const char main_vbar[] = "/zarvex/extra_layer/textSW/VertScrollBar";

// The editor's main window and the toolkit's text in the same layout,
// side by side, compared after each step: everything in the same place,
// the scroll bars inside the window, rows and columns following the size,
// and the same pixels below the menu bar.
TEST(EditorLayout, TheMainWindowFollowsItsSizeAsTheToolkitsTextDoes)
{
    ZV_REQUIRE_X();
    FocusNowhere();
    EditorSession ed;
    const std::string doc = ed.Path("doc.txt");
    WriteFile(doc, Document());
    ASSERT_TRUE(ed.Start({"-geometry", "560x420+0+0", doc}, {{"XAPPLRESDIR", ZV_APPDEFAULTS_DIR}})) << ed.Stderr();
    LayoutPeer peer(ZV_TOOLKIT_LAYOUT_PEER, "main", doc);
    ASSERT_NE(peer.Shell(), 0u);
    ASSERT_TRUE(Move(peer.Shell(), 640, 0));

    struct Step {
        const char *what;
        int width, height;  // 0: a font instead
        const char *font;
    };
    const Step steps[] = {
        {"as started", 560, 420, nullptr}, {"grown", 620, 700, nullptr},  {"shrunk", 300, 200, nullptr},
        {"a larger font", 0, 0, "12x24"},  {"grown again", 600, 760, nullptr},
    };
    int width = 560, height = 420;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.font) {
            ASSERT_TRUE(peer.Font(s.font));
            OpenFontDialog(ed);
            TypeInto(ed, "font_selection_field", s.font);
            ed.DumpUntil([&](const EditorState &x) { return x["applied_font"] == s.font && x["font_dialog"] == "0"; });
            FocusNowhere();
        } else {
            width = s.width, height = s.height;
            ASSERT_TRUE(Resize(ed.Shell(), width, height));
            ASSERT_TRUE(peer.Size(width, height));
        }
        const EditorState st = Settled(ed);
        const Tree ours = EditorTree(st, "main"), theirs = peer.Layout();
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(Show(ours), Show(theirs));
        // The form fills the window below the menu bar and the scroll bar
        // lies inside it, along its right edge.
        EXPECT_EQ(BoxPart(ours, main_form, 1) + BoxPart(ours, main_form, 3), height);
        EXPECT_EQ(BoxPart(ours, main_vbar, 0) + BoxPart(ours, main_vbar, 2), width);
        EXPECT_EQ(PixelDifference(ed.Shell(), peer.Shell(), BoxPart(ours, main_form, 1), width, height,
                                  FirstCursorCell(ours, main_text)),
                  "");
    }
    EXPECT_EQ(ed.Stderr(), "");
}

// The help window beside the toolkit's list and text in the same layout.
// Its prompt dialog keeps the work area at its own height when the window
// grows and lets it pass the window's bottom when it shrinks, as it does
// for the toolkit's widgets; the text and the list follow the width.
TEST(EditorLayout, TheHelpWindowFollowsItsSizeAsTheToolkitsWidgetsDo)
{
    ZV_REQUIRE_X();
    FocusNowhere();
    const std::string help = ZV_SOURCE_DIR "/help/ZARvexHelpFile";
    EditorSession ed;
    ASSERT_TRUE(ed.Start({"-geometry", "100x100+0+0", "-xrm", "ZARvex.ZARvexHELPFILE: " + help},
                         {{"XAPPLRESDIR", ZV_APPDEFAULTS_DIR}}))
        << ed.Stderr();
    ed.FocusMain();
    ed.Menu('h', "");
    const Window dialog = ed.WaitDialog("About");
    ASSERT_NE(dialog, 0u) << ed.Stderr();
    FocusNowhere();
    ASSERT_TRUE(Move(dialog, 0, 0));
    LayoutPeer peer(ZV_TOOLKIT_LAYOUT_PEER, "help", help);
    ASSERT_NE(peer.Shell(), 0u);
    ASSERT_TRUE(Move(peer.Shell(), 0, 512));

    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(XDisplay(), dialog, &a));
    struct Step {
        const char *what;
        int width, height;
    };
    const Step steps[] = {{"as opened", a.width, a.height}, {"grown", 1000, 500}, {"shrunk", 400, 300}};
    int width = a.width, height = a.height;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        width = s.width, height = s.height;
        ASSERT_TRUE(Resize(dialog, width, height));
        ASSERT_TRUE(peer.Size(width, height));
        const EditorState st = Settled(ed);
        const Tree ours = EditorTree(st, "help"), theirs = peer.Layout();
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(Show(ours), Show(theirs));
        EXPECT_EQ(PixelDifference(dialog, peer.Shell(), 0, width, height,
                                  FirstCursorCell(ours, "/About/workarea/help_text/help_text_textSW/help_text_text")),
                  "");
    }
    EXPECT_EQ(ed.Stderr(), "");
}

// The toolkit's dialogs around our field and list and around its own, as
// the editor makes them (Find and Jump to Line, Open, Font selection): the
// same places, columns, visible items and bars as they grow and shrink.
// (What the fields draw differs by design: the layer's glyphs for some
// punctuation, and a cursor that shows the keyboard, not the focus.)
TEST(EditorLayout, DialogsHoldOurFieldAndListAsTheToolkitsOwn)
{
    ZV_REQUIRE_X();
    FocusNowhere();
    struct Case {
        const char *layout, *file;
        bool font;  // its field or list given a larger font too
    };
    const Case cases[] = {
        {"prompt", "", true}, {"font", "", true}, {"file", ZV_SOURCE_DIR "/app-defaults", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        LayoutPeer theirs(ZV_TOOLKIT_LAYOUT_PEER, c.layout, c.file);
        LayoutPeer ours(ZV_OUR_LAYOUT_PEER, c.layout, c.file);
        ASSERT_NE(theirs.Shell(), 0u);
        ASSERT_NE(ours.Shell(), 0u);
        EXPECT_EQ(Show(ours.Layout()), Show(theirs.Layout())) << "as made";
        const std::pair<int, int> sizes[] = {{620, 700}, {200, 150}, {0, 0}, {500, 400}};
        for (const auto &[width, height] : sizes) {
            if (width == 0 && !c.font) continue;
            SCOPED_TRACE(width ? std::to_string(width) + "x" + std::to_string(height) : std::string("12x24"));
            if (width == 0) {
                ASSERT_TRUE(theirs.Font("12x24"));
                ASSERT_TRUE(ours.Font("12x24"));
            } else {
                ASSERT_TRUE(theirs.Size(width, height));
                ASSERT_TRUE(ours.Size(width, height));
            }
            EXPECT_EQ(Show(ours.Layout()), Show(theirs.Layout()));
        }
    }
}

}  // namespace
