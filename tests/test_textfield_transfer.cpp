// Selection transfer of the text field with programs this project did not
// write (xclip and xsel in other processes): a peer's PRIMARY pasted by a
// button-2 click, a double-clicked Arabic word read back by the peer byte
// for byte, the clipboard both ways; the secondary selection's targets; no
// keyboard grab left behind by a button-2 gesture with modifiers held;
// INSERT_SELECTION from peers (NUL bytes dropped, malformed requests
// refused, a requestor that vanishes).  Every wait on a peer is
// bounded and runs the toolkit meanwhile; a peer left running is stopped.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "field_pointer.h"
#include "field_view.h"
#include "program.h"

using texttest::Program;
using texttest::RunUntil;
using zvtest::Button;
using zvtest::Click;
using zvtest::Dispatch;
using zvtest::FieldView;
using zvtest::ServerNow;
using zvtest::TimesFromNow;

namespace {

std::string Value(Widget w) {
    char *s = XmTextFieldGetString(w);
    std::string out = s;
    XtFree(s);
    return out;
}

bool Have(const char *program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A program owning `selection` with `text`, until it is stopped.
std::vector<std::string> Owner(const std::string &program, const char *selection) {
    if (program == "xsel") return {"xsel", "--nodetach", std::string("--") + selection, "--input"};
    // In the foreground (so it can be stopped), its chatter dropped.
    return {"sh", "-c", std::string("exec xclip -quiet -i -selection ") + selection + " 2>/dev/null"};
}

// Runs the toolkit until a client other than this one owns `selection`,
// and then until idle: a loss of the selection by a widget here reached
// this connection before the answer that shows the new owner, and is
// handled before a paste called directly could overtake it (asking with
// a time older than the new owner's, which the owner refuses).
bool PeerOwns(Widget w, Atom selection, Window before) {
    const bool owned = RunUntil([&] {
        Window owner = XGetSelectionOwner(XtDisplay(w), selection);
        return owner != None && owner != before && XtWindowToWidget(XtDisplay(w), owner) == nullptr;
    });
    zvtest::ProcessPending();
    return owned;
}

// What xclip reads from `selection` as `target`, while the toolkit here
// serves the request; "<no end>" when xclip did not end in time.
std::string PeerReads(const char *selection, const char *target) {
    Program xclip({"xclip", "-o", "-selection", selection, "-target", target});
    std::string out = xclip.Finish(8000);
    return xclip.Ended() ? out : "<no end>";
}

TEST(TextFieldTransfer, PeerPrimaryPastedByButtonTwo) {
    ZV_REQUIRE_X();
    for (const char *peer : {"xclip", "xsel"}) {
        SCOPED_TRACE(peer);
        if (!Have(peer)) GTEST_SKIP() << peer << " is not installed";
        FieldView v("abcdef");
        Widget w = v.widget();
        // The peer owns PRIMARY with Latin and Arabic text in UTF-8, its
        // default target, which arrives as ISO 8859-6.
        Window before = XGetSelectionOwner(XtDisplay(w), XA_PRIMARY);
        Program owner(Owner(peer, "primary"));
        owner.Send("xy\u0628\u0627");
        owner.CloseInput();
        ASSERT_TRUE(PeerOwns(w, XA_PRIMARY, before));
        Time t = ServerNow(w);
        int x = v.margin() + 2 * v.cell();  // between b and c
        Dispatch(w, {Button(w, ButtonPress, Button2, x, t), Button(w, ButtonRelease, Button2, x, t + 1, Button2Mask)});
        // Served asynchronously: wait until the value changed.
        ASSERT_TRUE(RunUntil([&] { return Value(w) != "abcdef"; })) << "nothing was pasted";
        EXPECT_EQ(ara_test::Hex(Value(w)), ara_test::Hex("abxy\xC8\xC7" "cdef"));
        EXPECT_EQ(XmTextFieldGetCursorPosition(w), 6);
    }
}

TEST(TextFieldTransfer, DoubleClickedArabicWordReadByPeer) {
    ZV_REQUIRE_X();
    if (!Have("xclip")) GTEST_SKIP() << "xclip is not installed";
    const std::string word = "\xC8\xC7\xD1";  // ISO 8859-6
    FieldView v("foo " + word + " baz");
    Widget w = v.widget();
    const int x = v.margin() + 5 * v.cell() + v.cell() / 4;  // inside the word
    const Time t = TimesFromNow(w, 300);
    Click(w, x, t);
    Click(w, x, t + 50);
    XmTextPosition l = 0, r = 0;
    ASSERT_TRUE(XmTextFieldGetSelectionPosition(w, &l, &r));
    ASSERT_EQ(l, 4);
    ASSERT_EQ(r, 7);
    ASSERT_EQ(XGetSelectionOwner(XtDisplay(w), XA_PRIMARY), XtWindow(w));
    for (const char *target : {"STRING", "TEXT"})
        EXPECT_EQ(ara_test::Hex(PeerReads("primary", target)), ara_test::Hex(word)) << target;
    // With their default target, xclip and xsel read the word in UTF-8.
    const std::string utf8 = "\u0628\u0627\u0631";
    Program xclip({"xclip", "-o", "-selection", "primary"});
    EXPECT_EQ(xclip.Finish(), utf8);
    if (Have("xsel")) {
        Program xsel({"xsel", "-o", "--primary"});
        EXPECT_EQ(xsel.Finish(), utf8);
    }
}

// Copied and cut text read by xclip; text owned by xsel pasted here.
TEST(TextFieldTransfer, ClipboardBothWaysWithPeers) {
    ZV_REQUIRE_X();
    if (!Have("xclip") || !Have("xsel")) GTEST_SKIP() << "xclip or xsel is not installed";
    FieldView v("copy \xC8\xC7\xD1 rest");
    Widget w = v.widget();
    XmTextFieldSetSelection(w, 5, 8, ServerNow(w));
    ASSERT_TRUE(XmTextFieldCopy(w, ServerNow(w)));
    EXPECT_EQ(ara_test::Hex(PeerReads("clipboard", "STRING")), ara_test::Hex("\xC8\xC7\xD1"));
    EXPECT_EQ(PeerReads("clipboard", "UTF8_STRING"), "\u0628\u0627\u0631");
    XmTextFieldSetSelection(w, 0, 4, ServerNow(w));
    ASSERT_TRUE(XmTextFieldCut(w, ServerNow(w)));
    EXPECT_EQ(ara_test::Hex(Value(w)), ara_test::Hex(" \xC8\xC7\xD1 rest"));
    EXPECT_EQ(PeerReads("clipboard", "STRING"), "copy");
    Atom clipboard = XInternAtom(XtDisplay(w), "CLIPBOARD", False);
    Window before = XGetSelectionOwner(XtDisplay(w), clipboard);
    Program xsel(Owner("xsel", "clipboard"));
    xsel.Send("PEER\u0644");  // UTF-8 lam
    xsel.CloseInput();
    ASSERT_TRUE(PeerOwns(w, clipboard, before));
    XmTextFieldSetInsertionPosition(w, 0);
    // Another program's text comes when it comes: the paste does not wait.
    ASSERT_TRUE(XmTextFieldPaste(w));
    RunUntil([&] { return Value(w) != " \xC8\xC7\xD1 rest"; });
    EXPECT_EQ(ara_test::Hex(Value(w)), ara_test::Hex("PEER\xE4 \xC8\xC7\xD1 rest"));
}

// An owner's reply is taken by the type it came with when that is a text
// type, converted to the field's ISO 8859-6; another type inserts nothing.
TEST(TextFieldTransfer, RepliesOfEveryTextTypeAreTakenByTheirType) {
    ZV_REQUIRE_X();
    std::unique_ptr<FieldView> v;
    texttest::ExpectRepliesTakenByTheirType(
        [&] {
            v.reset();
            v.reset(new FieldView("ab"));
            XmTextFieldSetInsertionPosition(v->widget(), 1);
            return v->widget();
        },
        [&] {
            XKeyEvent key = zvtest::KeyEvent(XtDisplay(v->widget()), XtWindow(v->widget()), XK_Insert, ControlMask);
            XtCallActionProc(v->widget(), "copy-primary", reinterpret_cast<XEvent *>(&key), nullptr, 0);
        },
        [&] { return Value(v->widget()); });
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
    EXPECT_EQ(length, 8u);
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
        RunUntil([&] { return Value(w) == want; });
        EXPECT_EQ(Value(w), want) << (move ? "move" : "copy");
        EXPECT_EQ(XmTextFieldGetCursorPosition(w), move ? 7 : 9) << (move ? "move" : "copy");
        EXPECT_FALSE(v.t().has_secondary);
    }
}

// Requests to insert into the destination from other clients: a peer's
// value arrives without its NUL bytes; malformed requests are refused and
// insert nothing; a requestor that vanishes before its property is read
// ends nothing (no X error ends this process).
TEST(TextFieldTransfer, InsertSelectionFromPeers) {
    ZV_REQUIRE_X();
    FieldView v("abc");
    Widget w = v.widget();
    XmTextFieldInsert(w, 3, const_cast<char *>("d"));  // takes MOTIF_DESTINATION
    Display *dpy = XtDisplay(w);
    ASSERT_EQ(XGetSelectionOwner(dpy, XInternAtom(dpy, "MOTIF_DESTINATION", False)), XtWindow(w));
    XmTextFieldSetInsertionPosition(w, 1);
    const long pair[2] = {static_cast<long>(XA_SECONDARY), static_cast<long>(XA_STRING)};
    EXPECT_EQ(texttest::InPeerProcess(
                  [&] { return texttest::InsertFromPeer(std::string("x\0y", 3), {pair, pair + 2}); }),
              0);
    EXPECT_EQ(Value(w), "axybcd");
    EXPECT_EQ(XmTextFieldGetCursorPosition(w), 3);
    // Offered UTF8_STRING, the field takes it, asked for TEXT or for it.
    for (const char *target : {"TEXT", "UTF8_STRING"}) {
        const long utf8_pair[2] = {static_cast<long>(XA_SECONDARY),
                                   static_cast<long>(XInternAtom(XtDisplay(w), target, False))};
        EXPECT_EQ(texttest::InPeerProcess(
                      [&] { return texttest::InsertFromPeer("WRONG", {utf8_pair, utf8_pair + 2}, "\u0644"); }),
                  0)
            << target;
    }
    EXPECT_EQ(Value(w), "axy\xe4\xe4" "bcd");
    XmTextFieldReplace(w, 3, 5, const_cast<char *>(""));
    XmTextFieldSetInsertionPosition(w, 3);

    texttest::ExpectMalformedInsertSelectionsRefused([&] { return Value(w); }, "axybcd");

    texttest::InsertSelectionForAVanishedWindow();
    EXPECT_EQ(Value(w), "axybcd");
    XmTextFieldInsert(w, 0, const_cast<char *>("!"));
    EXPECT_EQ(Value(w), "!axybcd") << "the field still works";
}

// An INSERT_SELECTION whose owner answers late replaces the range named
// when it came, not a selection made meanwhile; a value edited meanwhile
// refuses it (the range may no longer hold what the requestor meant), and
// nothing changes.
TEST(TextFieldTransfer, ALateInsertSelectionReplacesOnlyTheRangeItNamed) {
    ZV_REQUIRE_X();
    struct Case {
        const char *what;
        const char *asked;           // the selection asked to insert
        XmTextPosition left, right;  // selected first; the cursor at `left` when empty
        std::function<void(Widget)> meanwhile;
        int answer;                  // 0 taken, 1 refused
        const char *after;
    };
    auto select_three = [](Widget w) { XmTextFieldSetSelection(w, 8, 13, ServerNow(w)); };
    const Case cases[] = {
        {"the destination, another range selected", "MOTIF_DESTINATION", 4, 4, select_three, 0,
         "one PEERtwo three"},
        {"PRIMARY, another range selected", "PRIMARY", 4, 7, select_three, 0, "one PEER three"},
        {"PRIMARY, its range edited and selected again", "PRIMARY", 4, 7,
         [](Widget w) {
             XmTextFieldReplace(w, 4, 7, const_cast<char *>("2"));
             XmTextFieldSetSelection(w, 4, 5, ServerNow(w));
         },
         1, "one 2 three"},
        {"the destination, the value before it edited", "MOTIF_DESTINATION", 4, 4,
         [](Widget w) { XmTextFieldInsert(w, 0, const_cast<char *>("X")); }, 1, "Xone two three"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FieldView v("one two thre");
        Widget w = v.widget();
        XmTextFieldInsert(w, 12, const_cast<char *>("e"));  // takes MOTIF_DESTINATION
        if (c.left == c.right)
            XmTextFieldSetInsertionPosition(w, c.left);
        else
            XmTextFieldSetSelection(w, c.left, c.right, ServerNow(w));
        EXPECT_EQ(texttest::InsertAnsweredLate(c.asked, "PEER", [&] { c.meanwhile(w); }), c.answer);
        EXPECT_EQ(Value(w), c.after);
    }
}

}  // namespace
