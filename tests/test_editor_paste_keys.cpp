// The real editor: a paste into the document (a middle click on another
// program's PRIMARY, or Shift+Insert on its clipboard) followed at once by
// File > Save through the menu bar's keys.  The keys go to the menu alone:
// the paste leaves nothing behind (grab, key state) through which the
// mnemonic's key would also reach the document.  Repeated, since the fault
// showed only in some runs (a release the server stamped before it saw
// the grab the press made).
#include "hang.h"
#include "test_editor_session.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

using zvtest::EditorSession;
using zvtest::EditorState;
using zvtest::ReadFile;
using zvtest::WriteFile;

namespace {

// A program owning `selection` ("primary", "clipboard") with `text`.
struct Xsel {
    pid_t pid = -1;
    Xsel(const char *selection, const std::string &text)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[0], 0);
            close(fds[1]);
            setenv("DISPLAY", zvtest::DisplayName().c_str(), 1);
            execlp("xsel", "xsel", "--nodetach", (std::string("--") + selection).c_str(), "--input",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        ssize_t n = write(fds[1], text.data(), text.size());
        (void)n;
        close(fds[1]);
    }
    ~Xsel()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Returns once the server's clock has moved on by a few milliseconds
// (asked through this client's own requests, which a server grab lets by).
void PassServerTime(Display *dpy)
{
    const Time from = zvtest::KeyEvent(dpy, None, XK_F12, 0).time;
    for (int i = 0; i < 100000 && zvtest::KeyEvent(dpy, None, XK_F12, 0).time < from + 3; ++i) {
    }
}

// True once another program than the editor owns `selection`: each change
// of owner is told by the server (XFixes), none is polled for.
bool OwnedByOther(Atom selection, Window editor)
{
    Display *dpy = zvtest::XDisplay();
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(dpy, &event_base, &error_base)) return false;
    const Window root = DefaultRootWindow(dpy);
    XFixesSelectSelectionInput(dpy, root, selection, XFixesSetSelectionOwnerNotifyMask);
    XSync(dpy, False);
    // Bounded only against a hang: xsel may be slow to start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(zvtest::kHangSeconds);
    bool owned = false;
    for (;;) {
        const Window owner = XGetSelectionOwner(dpy, selection);
        if (owner != None && owner != editor) {
            owned = true;
            break;
        }
        // Until the next change of owner, or the deadline.
        XEvent e;
        bool told = false;
        while (!(told = XCheckTypedEvent(dpy, event_base + XFixesSelectionNotify, &e))) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        }
        if (!told) break;
    }
    XFixesSelectSelectionInput(dpy, root, selection, 0);
    return owned;
}

}  // namespace

TEST(EditorPasteKeys, ASaveByTheMenuKeysRightAfterAPasteTypesNothing)
{
    ZV_REQUIRE_X();
    if (std::system("command -v xsel >/dev/null 2>&1") != 0) GTEST_SKIP() << "xsel is not installed";
    Display *dpy = zvtest::XDisplay();
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    for (int round = 0; round < 5; ++round) {
        for (bool click : {true, false}) {
            SCOPED_TRACE(std::string(click ? "middle click" : "Shift+Insert") + ", round " + std::to_string(round));
            EditorSession ed;
            WriteFile(ed.Path("doc.txt"), "first line\nsecond line\n");
            ASSERT_TRUE(ed.Start({ed.Path("doc.txt")})) << ed.Stderr();
            ed.FocusMain();
            Xsel owner(click ? "primary" : "clipboard", "XSEL");
            ASSERT_TRUE(OwnedByOther(click ? XA_PRIMARY : clipboard, ed.Shell()));
            // The cursor after "seco" on the second line; the middle click
            // on the second line's text (the pasted text goes in there).
            EditorSession::Keys("ctrl+Home Down Right Right Right Right");
            ASSERT_EQ(ed.DumpUntil([](const EditorState &x) { return x.Number("cursor") == 15; }).Number("cursor"),
                      15);
            if (click) {
                // On the text's one visible line, below the menu bar, as a
                // busy editor meets it: the server stamps the release while
                // the editor's answer to the press (its keyboard grab) still
                // waits, held back by this client's grab of the server.
                XGrabServer(dpy);
                XTestFakeMotionEvent(dpy, -1, 40, 45, CurrentTime);
                XTestFakeButtonEvent(dpy, 2, True, CurrentTime);
                XSync(dpy, False);
                PassServerTime(dpy);
                XTestFakeButtonEvent(dpy, 2, False, CurrentTime);
                XSync(dpy, False);
                PassServerTime(dpy);
                XUngrabServer(dpy);
                XSync(dpy, False);
            } else {
                EditorSession::Keys("shift+Insert");
            }
            const EditorState pasted =
                ed.DumpUntil([](const EditorState &x) { return x.text.find("XSEL") != std::string::npos; });
            ASSERT_NE(pasted.text.find("XSEL"), std::string::npos) << pasted.text;
            // File > Save by its keys: the document is saved as it stands.
            ed.Menu('i', "s");
            EditorState st = ed.DumpUntil([](const EditorState &x) { return x.Number("last_menu_code") == 205; });
            ASSERT_EQ(st.Number("last_menu_code"), 205);
            st = ed.Dump();
            EXPECT_EQ(st.text, pasted.text);
            EXPECT_EQ(ReadFile(ed.Path("doc.txt")), pasted.text);
            EditorSession::Keys("alt+q");
            ed.WaitExit();
        }
    }
}
