// Pointer and dialog helpers for end-to-end editor tests that reach into
// the help window and the font dialog: the editor's test hook writes where
// their widgets lie on the screen ("name=x y width height").
#ifndef ZARVEX_TESTS_TEST_EDITOR_POINTER_H
#define ZARVEX_TESTS_TEST_EDITOR_POINTER_H

#include "test_editor_session.h"

#include <X11/extensions/XTest.h>

#include <sstream>
#include <string>

namespace zvtest {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool valid = false;
};

inline Box BoxOf(const EditorState &st, const std::string &name)
{
    Box b;
    std::istringstream in(st[name]);
    b.valid = static_cast<bool>(in >> b.x >> b.y >> b.width >> b.height) && b.width > 0 && b.height > 0;
    return b;
}

// Clicks the middle of a box `count` times (two: a double click).  The
// clicks go to the server in one batch, so that their times lie within the
// multi-click time however busy the machine is (xdotool's pause between
// clicks could stretch past it).
inline void ClickBox(const Box &b, int count = 1)
{
    // Past the multi-click time (200 ms here) since any earlier click, so
    // that separate clicks never make a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Display *dpy = XDisplay();
    XTestFakeMotionEvent(dpy, -1, b.x + b.width / 2, b.y + b.height / 2, CurrentTime);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XSync(dpy, False);
}

// Clicks the widget the hook names once it is on the screen; false when
// it never came.
inline bool Click(EditorSession &ed, const std::string &name, int count = 1)
{
    EditorState st = ed.DumpUntil([&](const EditorState &x) { return BoxOf(x, name).valid; });
    Box b = BoxOf(st, name);
    if (!b.valid) return false;
    ClickBox(b, count);
    return true;
}

// A top-level window named exactly `name` once it is mapped (0 when it
// does not come within `ms`).
inline Window WaitMapped(EditorSession &ed, const std::string &name, int ms = zvtest::kHangMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Window w = ed.FindWindow(name)) {
            XWindowAttributes a;
            if (WindowName(XDisplay(), w) == name && XGetWindowAttributes(XDisplay(), w, &a) &&
                a.map_state == IsViewable)
                return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

const char font_dialog_title[] = "Zarvex - Select a Font";

// Utilities > Font selection, then the dialog focused and its state.
inline EditorState OpenFontDialog(EditorSession &ed)
{
    ed.FocusMain();
    ed.Menu('u', "o");
    Window d = WaitMapped(ed, font_dialog_title);
    EXPECT_NE(d, 0u) << "the font dialog did not come up";
    if (d) ed.Focus(d);
    return ed.DumpUntil([](const EditorState &x) { return x["font_dialog"] == "1" && !x["font_label"].empty(); });
}

// Replaces a field's text by typing, then presses Return in it (or not).
inline void TypeInto(EditorSession &ed, const std::string &field, const std::string &text, bool enter = true)
{
    ASSERT_TRUE(Click(ed, field)) << field;
    EditorSession::Keys("ctrl+slash BackSpace");
    if (!text.empty()) EditorSession::Type(text);
    if (enter) EditorSession::Keys("Return");
}

}  // namespace zvtest

#endif
