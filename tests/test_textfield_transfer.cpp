// Selection transfer of the text field with programs this project did not
// write (xclip in another process): a peer's PRIMARY pasted by a button-2
// click, a double-clicked word read back by the peer byte for byte, the
// clipboard read by the peer; the secondary selection's targets; no
// keyboard grab left behind by a button-2 gesture with modifiers held; a
// malformed INSERT_SELECTION request refused.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "field_view.h"

using zvtest::FieldView;

namespace {

std::string Value(Widget w) {
    char *s = XmTextFieldGetString(w);
    std::string out = s;
    XtFree(s);
    return out;
}

bool HaveXclip() { return std::system("command -v xclip >/dev/null 2>&1") == 0; }

// Output of a shell command (the display is the private server's).
std::string RunShell(const std::string &command) {
    std::string out;
    FILE *p = popen(("DISPLAY=" + zvtest::DisplayName() + " " + command).c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Runs the toolkit while a peer process works: the field must answer its
// selection requests meanwhile.
std::string RunServing(const std::string &command) {
    std::string out;
    FILE *p = popen(("DISPLAY=" + zvtest::DisplayName() + " " + command).c_str(), "r");
    if (!p) return out;
    int fd = fileno(p);
    XtAppContext app = zvtest::App();
    bool eof = false;
    std::pair<std::string *, bool *> ctx(&out, &eof);
    XtInputId id = XtAppAddInput(
        app, fd, reinterpret_cast<XtPointer>(XtInputReadMask),
        [](XtPointer closure, int *source, XtInputId *) {
            auto *c = static_cast<std::pair<std::string *, bool *> *>(closure);
            char buf[256];
            ssize_t n = read(*source, buf, sizeof buf);
            if (n <= 0)
                *c->second = true;
            else
                c->first->append(buf, static_cast<size_t>(n));
        },
        &ctx);
    while (!eof) XtAppProcessEvent(app, XtIMAll);
    XtRemoveInput(id);
    pclose(p);
    return out;
}

XEvent Button(Widget w, int type, unsigned int button, int x, Time time, unsigned int state = 0) {
    XEvent e = {};
    e.xbutton.type = type;
    e.xbutton.display = XtDisplay(w);
    e.xbutton.window = XtWindow(w);
    e.xbutton.root = DefaultRootWindow(XtDisplay(w));
    e.xbutton.x = x;
    e.xbutton.y = w->core.height / 2;
    e.xbutton.button = button;
    e.xbutton.state = state;
    e.xbutton.time = time;
    e.xbutton.same_screen = True;
    return e;
}

// Runs the toolkit until `done` holds, checking every 20 ms, at most 4 s.
template <typename F>
void WaitFor(F done) {
    XtAppContext app = zvtest::App();
    for (int i = 0; i < 200 && !done(); ++i) {
        bool fired = false;
        XtAppAddTimeOut(app, 20, [](XtPointer f, XtIntervalId *) { *static_cast<bool *>(f) = true; }, &fired);
        while (!fired) XtAppProcessEvent(app, XtIMAll);
    }
}

Time ServerNow(Widget w) { return zvtest::KeyEvent(XtDisplay(w), XtWindow(w), XK_F12, 0).time; }

TEST(TextFieldTransfer, PeerPrimaryPastedByButtonTwo) {
    ZV_REQUIRE_X();
    if (!HaveXclip()) GTEST_SKIP() << "xclip is not installed";
    FieldView v("abcdef");
    Widget w = v.widget();
    // The peer owns PRIMARY with Latin and Arabic bytes.
    Window before = XGetSelectionOwner(XtDisplay(w), XA_PRIMARY);
    RunShell("printf 'xy\\310\\307' | xclip -i -selection primary >/dev/null 2>&1");
    WaitFor([&] {
        Window now = XGetSelectionOwner(XtDisplay(w), XA_PRIMARY);
        return now != None && now != before;
    });
    Time t = ServerNow(w);
    int x = v.margin() + 2 * v.cell();  // between b and c
    XEvent press = Button(w, ButtonPress, Button2, x, t);
    XEvent release = Button(w, ButtonRelease, Button2, x, t + 1, Button2Mask);
    XPutBackEvent(XtDisplay(w), &release);
    XPutBackEvent(XtDisplay(w), &press);
    // Serve until the value changed (the peer answers asynchronously).
    WaitFor([&] { return Value(w) != "abcdef"; });
    EXPECT_EQ(ara_test::Hex(Value(w)), ara_test::Hex("abxy\xC8\xC7" "cdef"));
    EXPECT_EQ(XmTextFieldGetCursorPosition(w), 6);
}

TEST(TextFieldTransfer, DoubleClickedWordReadByPeer) {
    ZV_REQUIRE_X();
    if (!HaveXclip()) GTEST_SKIP() << "xclip is not installed";
    FieldView v("foo \xC8\xC7\xD1 baz");
    Widget w = v.widget();
    zvtest::ProcessPending();
    XmTextFieldSetSelection(w, 4, 7, ServerNow(w));
    ASSERT_EQ(XGetSelectionOwner(XtDisplay(w), XA_PRIMARY), XtWindow(w));
    std::string got = RunServing("xclip -o -selection primary -target STRING");
    EXPECT_EQ(ara_test::Hex(got), ara_test::Hex("\xC8\xC7\xD1"));
    // The clipboard: a copy is read by the peer too.
    ASSERT_TRUE(XmTextFieldCopy(w, ServerNow(w)));
    std::string clip = RunServing("xclip -o -selection clipboard -target STRING");
    EXPECT_EQ(ara_test::Hex(clip), ara_test::Hex("\xC8\xC7\xD1"));
}

TEST(TextFieldTransfer, SecondaryTargetsAndConversion) {
    ZV_REQUIRE_X();
    FieldView v("abcdef");
    Widget w = v.widget();
    zvtf::SetSel2(v.tf(), 1, 4, False, ServerNow(w));
    ASSERT_TRUE(v.t().has_secondary);
    Atom selection = XA_SECONDARY, target = XInternAtom(XtDisplay(w), "TARGETS", False), type;
    XtPointer value = nullptr;
    unsigned long length = 0;
    int format = 0;
    ASSERT_TRUE(_XmTextFieldConvert(w, &selection, &target, &type, &value, &length, &format));
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(format, 32);
    XtFree(static_cast<char *>(value));
    target = XA_STRING;
    ASSERT_TRUE(_XmTextFieldConvert(w, &selection, &target, &type, &value, &length, &format));
    EXPECT_EQ(std::string(static_cast<char *>(value), length), "bcd");
    XtFree(static_cast<char *>(value));
    // The destination converts no text.
    selection = XInternAtom(XtDisplay(w), "MOTIF_DESTINATION", False);
    EXPECT_FALSE(_XmTextFieldConvert(w, &selection, &target, &type, &value, &length, &format));
}

// A button-2 press that starts a secondary selection grabs the keyboard;
// the release with Shift and Control held (which neither copy-to nor
// move-to binds) still lets it go.
TEST(TextFieldTransfer, NoKeyboardGrabLeftBehind) {
    ZV_REQUIRE_X();
    FieldView v("abcdef");
    Widget w = v.widget();
    Time t = ServerNow(w);
    int x = v.margin() + 3 * v.cell();
    XEvent press = Button(w, ButtonPress, Button2, x, t, ShiftMask | ControlMask);
    XPutBackEvent(XtDisplay(w), &press);
    zvtest::ProcessPending();
    Display *other = XOpenDisplay(zvtest::DisplayName().c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess)
        << "the press grabbed the keyboard";
    XEvent release = Button(w, ButtonRelease, Button2, x, t, Button2Mask | ShiftMask | ControlMask);
    XPutBackEvent(XtDisplay(w), &release);
    zvtest::ProcessPending();
    XSync(XtDisplay(w), False);
    EXPECT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(other, CurrentTime);
    XCloseDisplay(other);
}

// A secondary selection made with button 2 goes to the destination in the
// same field: copied with a plain release, moved with Shift held (the
// moved range lies before the destination, so the cursor follows it).
TEST(TextFieldTransfer, SecondaryCopyAndMoveToTheDestination) {
    ZV_REQUIRE_X();
    for (bool move : {false, true}) {
        FieldView v("abcdef");
        Widget w = v.widget();
        XmTextFieldInsert(w, 6, const_cast<char *>("g"));  // destination and cursor at the end
        XmTextFieldSetInsertionPosition(w, 7);
        Time t = ServerNow(w);
        unsigned int state = Mod1Mask | (move ? ShiftMask : 0);  // Alt: the secondary binding
        XEvent press = Button(w, ButtonPress, Button2, v.margin() + 0 * v.cell() + 1, t, state);
        XEvent motion = {};
        motion.xmotion.type = MotionNotify;
        motion.xmotion.display = XtDisplay(w);
        motion.xmotion.window = XtWindow(w);
        motion.xmotion.x = v.margin() + 2 * v.cell() + 1;
        motion.xmotion.y = w->core.height / 2;
        motion.xmotion.state = Button2Mask | state;
        motion.xmotion.time = t;
        motion.xmotion.same_screen = True;
        XEvent release = Button(w, ButtonRelease, Button2, v.margin() + 2 * v.cell() + 1, t, Button2Mask | state);
        XPutBackEvent(XtDisplay(w), &release);
        XPutBackEvent(XtDisplay(w), &motion);
        XPutBackEvent(XtDisplay(w), &press);
        const std::string want = move ? "cdefgab" : "abcdefgab";
        WaitFor([&] { return Value(w) == want; });
        EXPECT_EQ(Value(w), want) << (move ? "move" : "copy");
        EXPECT_EQ(XmTextFieldGetCursorPosition(w), move ? 7 : 9) << (move ? "move" : "copy");
        EXPECT_FALSE(v.t().has_secondary);
    }
}

// A peer asking the destination to INSERT_SELECTION with a malformed
// property (format 8) is refused, and nothing is inserted.
TEST(TextFieldTransfer, MalformedInsertSelectionRefused) {
    ZV_REQUIRE_X();
    FieldView v("abc");
    Widget w = v.widget();
    XmTextFieldInsert(w, 3, const_cast<char *>("d"));  // takes MOTIF_DESTINATION
    Display *dpy = XtDisplay(w);
    Atom dest = XInternAtom(dpy, "MOTIF_DESTINATION", False);
    ASSERT_EQ(XGetSelectionOwner(dpy, dest), XtWindow(w));
    Display *peer = XOpenDisplay(zvtest::DisplayName().c_str());
    ASSERT_NE(peer, nullptr);
    Window win = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    Atom prop = XInternAtom(peer, "ZV_PROP", False);
    XChangeProperty(peer, win, prop, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char *>("xx"), 2);
    XConvertSelection(peer, XInternAtom(peer, "MOTIF_DESTINATION", False),
                      XInternAtom(peer, "INSERT_SELECTION", False), prop, win, CurrentTime);
    XFlush(peer);
    XEvent e;
    bool answered = false;
    for (int i = 0; i < 200 && !answered; ++i) {
        zvtest::ProcessPending();
        while (XPending(peer)) {
            XNextEvent(peer, &e);
            if (e.type == SelectionNotify) answered = true;
        }
        if (!answered) {
            bool fired = false;
            XtAppAddTimeOut(zvtest::App(), 10, [](XtPointer f, XtIntervalId *) { *static_cast<bool *>(f) = true; },
                            &fired);
            while (!fired) XtAppProcessEvent(zvtest::App(), XtIMAll);
        }
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(e.xselection.property, static_cast<Atom>(None));
    EXPECT_EQ(Value(w), "abcd");
    XDestroyWindow(peer, win);
    XCloseDisplay(peer);
}

}  // namespace
