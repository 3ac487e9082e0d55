// Text moving through selections: the quick primary transfer (button-2
// click, Shift move, keyboard copy), the secondary transfer in one text and
// between two, the answers to TARGETS, TIMESTAMP and DELETE, the clipboard
// keys, and a raw Xlib client that sends well-formed and malformed
// INSERT_SELECTION requests and vanishes in the middle of one.
#include <memory>
#include "text_peer.h"
#include "text_pointer.h"

using namespace texttest;

namespace {

class TextTransfer : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        zvtest::TopLevel();
        AraSetDirection(ARA_DIR_LTR);
        multi_ = XtGetMultiClickTime(zvtest::XDisplay());
        XtSetMultiClickTime(zvtest::XDisplay(), 1);  // every press is a first click
    }
    void TearDown() override {
        if (zvtest::XDisplay()) XtSetMultiClickTime(zvtest::XDisplay(), multi_);
    }
    LayerSettings saved_;
    int multi_ = 200;
};

InputData Data(const TextBox &box) { return box.tw()->text.input->data; }

// A button-2 click (press and release at one point) with modifiers.
void Button2Click(Widget w, Point p, unsigned int state = 0) { Click(w, p, Button2, state); }

// An Alt+button-2 drag over [from, to), released with `release_state`.
void SecondaryDrag(Widget w, XmTextPosition from, XmTextPosition to, unsigned int release_state) {
    Dispatch(w, {Pointer(w, ButtonPress, At(w, from), Button2, Mod1Mask, Now())});
    Dispatch(w, {Pointer(w, MotionNotify, At(w, to), 0, Mod1Mask | Button2Mask, Now())});
    Dispatch(w, {Pointer(w, ButtonRelease, At(w, to), Button2, release_state | Button2Mask,
                         Now())});
}

// Takes the destination with a click at `position`.
void Destination(Widget w, XmTextPosition position) {
    Click(w, At(w, position));
    ASSERT_TRUE(zvtext::TW(w)->text.input->data->has_destination);
}

bool ValueIs(const TextBox &box, const std::string &value) { return box.Value() == value; }

// modify-verify callbacks.
void Refuse(Widget, XtPointer, XtPointer call) {
    static_cast<XmTextVerifyCallbackStruct *>(call)->doit = False;
}
void DestroyShell(Widget w, XtPointer, XtPointer) { XtDestroyWidget(XtParent(w)); }

}  // namespace

// ---- Quick primary transfer. ----

TEST_F(TextTransfer, AButton2ClickPastesThePrimarySelectionAtThePointer) {
    TextBox a("abcdefgh"), b("--XYZ--");
    XmTextSetSelection(b.text, 2, 5, Now());
    Button2Click(a.text, At(a.text, 4));
    ASSERT_TRUE(RunUntil([&] { return ValueIs(a, "abcdXYZefgh"); })) << a.Value();
    EXPECT_EQ(a.Cursor(), 7);
    EXPECT_TRUE(Data(a)->has_destination);
    EXPECT_EQ(b.Value(), "--XYZ--");
    EXPECT_TRUE(KeyboardFree());
}

// The server may stamp a click's release before it sees the grab the
// press made: the release still lets the keyboard go (else the keys that
// follow reach the text whatever has the focus).
TEST_F(TextTransfer, AButton2ClickWhoseReleaseIsOlderThanItsGrabFreesTheKeyboard) {
    TextBox a("abcdefgh"), b("XYZ");
    // Taken before the clicks' time (an owner refuses a request older than
    // its selection): the server's clock is let run past it first.
    const Time taken = Now();
    XmTextSetSelection(b.text, 0, 3, taken);
    for (int i = 0; i < 100000 && Now() < taken + 60; ++i) {
    }
    for (int i = 0; i < 3; ++i) {
        // Both events a moment old, queued at once: the grab comes later.
        const Time then = Now() - 50;
        Click(a.text, At(a.text, 4), Button2, 0, then);
        EXPECT_TRUE(KeyboardFree()) << "click " << i;
    }
    ASSERT_TRUE(RunUntil([&] { return a.Value() == "abcdXYZXYZXYZefgh"; })) << a.Value();
}

TEST_F(TextTransfer, AShiftButton2ClickMovesThePrimarySelection) {
    TextBox a("abcdefgh"), b("--XYZ--");
    XmTextSetSelection(b.text, 2, 5, Now());
    Button2Click(a.text, At(a.text, 4), ShiftMask);
    ASSERT_TRUE(RunUntil([&] { return ValueIs(b, "----"); })) << b.Value();
    EXPECT_EQ(a.Value(), "abcdXYZefgh");
    // The moved text is the new primary selection.
    ASSERT_TRUE(RunUntil([&] { return Selection(a.text).first == 4; }));
    EXPECT_EQ(Selection(a.text), std::make_pair(XmTextPosition(4), XmTextPosition(7)));
    EXPECT_EQ(a.Cursor(), 7);
}

TEST_F(TextTransfer, MovingWithinOneTextLeavesTheTextOnceAtTheNewPlace) {
    TextBox a("abc DEF ghi");
    XmTextSetSelection(a.text, 4, 7, Now());
    Button2Click(a.text, At(a.text, 11), ShiftMask);
    ASSERT_TRUE(RunUntil([&] { return ValueIs(a, "abc  ghiDEF"); })) << a.Value();
    ASSERT_TRUE(RunUntil([&] { return Selection(a.text).first == 8; }));
    EXPECT_EQ(Selection(a.text), std::make_pair(XmTextPosition(8), XmTextPosition(11)));
}

TEST_F(TextTransfer, KeyboardCopyInsertsAtTheCursorAndInsideTheSelectionNothing) {
    TextBox a("abcdefgh"), b("XYZ");
    XmTextSetSelection(b.text, 0, 3, Now());
    XmTextSetInsertionPosition(a.text, 1);
    Act(a.text, "copy-primary");
    ASSERT_TRUE(RunUntil([&] { return ValueIs(a, "aXYZbcdefgh"); })) << a.Value();
    EXPECT_EQ(a.Cursor(), 4);

    // Into its own selection, strictly inside: nothing.
    TextBox c("0123456789");
    XmTextSetSelection(c.text, 2, 8, Now());
    XmTextSetAddMode(c.text, True);  // the cursor moves, the selection stays
    XmTextSetInsertionPosition(c.text, 5);
    Act(c.text, "copy-primary");
    // The transfer runs between this process and the server only: once the
    // toolkit is idle it has ended.
    zvtest::ProcessPending();
    EXPECT_EQ(c.Value(), "0123456789");
    // At its end it is not inside.
    XmTextSetInsertionPosition(c.text, 8);
    Act(c.text, "copy-primary");
    ASSERT_TRUE(RunUntil([&] { return ValueIs(c, "0123456723456789"); })) << c.Value();
}

TEST_F(TextTransfer, NulBytesOfAPeersTextAreDropped) {
    TextBox a("ab");
    RawClient peer;
    ASSERT_NE(peer.dpy, nullptr);
    peer.serve = [&](XSelectionRequestEvent &r) {
        if (r.target == peer.A("TARGETS")) {
            Atom t[] = {XA_STRING};
            peer.Answer(r, XA_ATOM, 32, t, 1);
        } else if (r.target == XA_STRING) {
            peer.Answer(r, XA_STRING, 8, "x\0y\0z", 5);
        } else {
            peer.Answer(r, None, 0, nullptr, 0);
        }
    };
    ASSERT_TRUE(peer.Own(XA_PRIMARY));
    XmTextSetInsertionPosition(a.text, 1);
    Act(a.text, "copy-primary");
    ASSERT_TRUE(peer.PumpUntil([&] { return a.Value() != "ab"; }));
    EXPECT_EQ(a.Value(), "axyzb");
}

// An owner's reply is taken by the type it came with when that is a text
// type, converted to the widget's ISO 8859-6.
TEST_F(TextTransfer, RepliesOfEveryTextTypeAreTakenByTheirType) {
    std::unique_ptr<TextBox> a;
    ExpectRepliesTakenByTheirType(
        [&] {
            a.reset();
            a.reset(new TextBox("ab"));
            XmTextSetInsertionPosition(a->text, 1);
            return a->text;
        },
        [&] { Act(a->text, "copy-primary"); }, [&] { return a->Value(); });
}

// ---- Secondary transfer. ----

TEST_F(TextTransfer, ASecondarySelectionIsCopiedAndMovedToTheDestination) {
    {   // Copy into another text.
        TextBox a("hello world"), b("[]");
        Destination(b.text, 1);
        SecondaryDrag(a.text, 6, 11, 0);
        ASSERT_TRUE(RunUntil([&] { return ValueIs(b, "[world]"); })) << b.Value();
        EXPECT_EQ(a.Value(), "hello world");
        EXPECT_FALSE(Data(a)->has_secondary);
        EXPECT_TRUE(KeyboardFree());
    }
    {   // Move into another text.
        TextBox a("hello world"), b("[]");
        Destination(b.text, 1);
        SecondaryDrag(a.text, 5, 11, ShiftMask);
        ASSERT_TRUE(RunUntil([&] { return ValueIs(a, "hello"); })) << a.Value();
        EXPECT_EQ(b.Value(), "[ world]");
    }
    {   // Move within one text, from after the destination.
        TextBox a("abc DEF");
        Destination(a.text, 0);
        SecondaryDrag(a.text, 4, 7, ShiftMask);
        ASSERT_TRUE(RunUntil([&] { return ValueIs(a, "DEFabc "); })) << a.Value();
    }
    {   // A move onto itself does nothing.
        TextBox a("abc DEF");
        Destination(a.text, 5);
        SecondaryDrag(a.text, 4, 7, ShiftMask);
        zvtest::ProcessPending();  // idle: the transfer has ended
        EXPECT_EQ(a.Value(), "abc DEF");
        EXPECT_FALSE(Data(a)->has_secondary);
    }
}

TEST_F(TextTransfer, ADestinationThatRefusesLeavesEverythingInPlace) {
    TextBox a("abc DEF"), b("fixed", {zvtest::A(XmNeditable, False)});
    Destination(b.text, 2);
    SecondaryDrag(a.text, 4, 7, ShiftMask);
    ASSERT_TRUE(RunUntil([&] { return !Data(a)->has_secondary; }));
    zvtest::ProcessPending();  // idle: the transfer has ended
    EXPECT_EQ(a.Value(), "abc DEF");
    EXPECT_EQ(b.Value(), "fixed");
    EXPECT_FALSE(Data(a)->selection_move);
}

// ---- Answers to requests. ----

TEST_F(TextTransfer, TargetsListWhatEachSelectionOffers) {
    TextBox a("hello world");
    RawClient peer;
    ASSERT_NE(peer.dpy, nullptr);
    Destination(a.text, 7);
    Time taken = Now();
    XmTextSetSelection(a.text, 0, 5, taken);
    Dispatch(a.text, {Pointer(a.text, ButtonPress, At(a.text, 6), Button2, Mod1Mask, Now()),
                      Pointer(a.text, MotionNotify, At(a.text, 11), 0, Mod1Mask | Button2Mask,
                              Now())});
    ASSERT_TRUE(Data(a)->has_secondary);
    typedef std::vector<std::string> L;
    struct Case {
        const char *selection;
        L targets;
    } cases[] = {
        // Each once; the bytes as they are, and UTF-8, first.
        {"SECONDARY", L{"ISO8859-6.8X", "UTF8_STRING", "TARGETS", "MULTIPLE", "TIMESTAMP", "COMPOUND_TEXT", "TEXT",
                        "STRING"}},
        {"PRIMARY", L{"ISO8859-6.8X", "UTF8_STRING", "TARGETS", "MULTIPLE", "TIMESTAMP", "INSERT_SELECTION",
                      "COMPOUND_TEXT", "TEXT", "STRING", "DELETE"}},
        {"MOTIF_DESTINATION", L{"STRING", "TARGETS", "MULTIPLE", "TIMESTAMP", "INSERT_SELECTION"}},
    };
    for (const Case &c : cases) {
        RawClient::Reply r = peer.Convert(peer.A(c.selection), peer.A("TARGETS"));
        ASSERT_TRUE(r.notified) << c.selection;
        EXPECT_EQ(r.type, XA_ATOM);
        EXPECT_EQ(Names(peer.dpy, r.items), c.targets) << c.selection;
    }
    RawClient::Reply stamp = peer.Convert(XA_PRIMARY, peer.A("TIMESTAMP"));
    EXPECT_EQ(stamp.type, XA_INTEGER);
    ASSERT_EQ(stamp.items.size(), 1u);
    EXPECT_EQ(static_cast<Time>(stamp.items[0]), taken);
    // The texts of the selections; none of the destination.
    EXPECT_EQ(peer.Convert(XA_PRIMARY, XA_STRING).bytes, "hello");
    EXPECT_EQ(peer.Convert(XA_PRIMARY, peer.A("TEXT")).bytes, "hello");
    RawClient::Reply exact = peer.Convert(XA_PRIMARY, peer.A("ISO8859-6.8X"));
    EXPECT_EQ(exact.type, peer.A("ISO8859-6.8X"));
    EXPECT_EQ(exact.bytes, "hello");
    EXPECT_EQ(peer.Convert(XA_SECONDARY, XA_STRING).bytes, "world");
    RawClient::Reply ct = peer.Convert(XA_SECONDARY, peer.A("COMPOUND_TEXT"));
    EXPECT_EQ(ct.type, peer.A("COMPOUND_TEXT"));
    EXPECT_EQ(ct.bytes, "world");
    EXPECT_EQ(peer.Convert(peer.A("MOTIF_DESTINATION"), XA_STRING).property, None);
    EXPECT_EQ(peer.Convert(XA_PRIMARY, peer.A("PIXMAP")).property, None);
    TypeEach(a.text, {{XK_Escape, 0}});
}

TEST_F(TextTransfer, DeleteRemovesTheSelectionUnlessVerificationRefuses) {
    RawClient peer;
    ASSERT_NE(peer.dpy, nullptr);
    {
        TextBox a("keep CUT keep");
        XmTextSetSelection(a.text, 5, 9, Now());
        RawClient::Reply r = peer.Convert(XA_PRIMARY, peer.A("DELETE"));
        EXPECT_EQ(r.type, peer.A("NULL"));
        EXPECT_EQ(a.Value(), "keep keep");
        EXPECT_EQ(a.Cursor(), 5) << "asked from another window: the cursor goes to the gap";
    }
    {
        TextBox a("keep CUT keep");
        XtAddCallback(a.text, XmNmodifyVerifyCallback, Refuse, nullptr);
        XmTextSetSelection(a.text, 5, 9, Now());
        RawClient::Reply r = peer.Convert(XA_PRIMARY, peer.A("DELETE"));
        EXPECT_TRUE(r.notified);
        EXPECT_EQ(r.property, None) << "a refused deletion is not reported as done";
        EXPECT_EQ(a.Value(), "keep CUT keep");
    }
    {   // A callback that destroys the text during the deletion.
        Widget shell = XtVaAppCreateShell("gone", "ZvTest", topLevelShellWidgetClass,
                                          zvtest::XDisplay(), nullptr);
        Widget text = XtVaCreateManagedWidget("text", xmTextWidgetClass, shell, XmNvalue,
                                              "keep CUT keep", nullptr);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        XtAddCallback(text, XmNmodifyVerifyCallback, DestroyShell, nullptr);
        XmTextSetSelection(text, 5, 9, Now());
        RawClient::Reply r = peer.Convert(XA_PRIMARY, peer.A("DELETE"));
        EXPECT_TRUE(r.notified);
        EXPECT_EQ(r.property, None);
    }
}

// ---- INSERT_SELECTION from a raw client. ----

TEST_F(TextTransfer, AWellFormedInsertSelectionInsertsThePeersSecondary) {
    TextBox a("ab");
    Destination(a.text, 1);
    long pair[] = {static_cast<long>(XA_SECONDARY), static_cast<long>(XA_STRING)};
    EXPECT_EQ(InPeerProcess([&] { return InsertFromPeer("PEER", {pair, pair + 2}); }), 0);
    EXPECT_EQ(a.Value(), "aPEERb");
    EXPECT_EQ(a.Cursor(), 5);
    // A long list of atoms: only the first pair is read.
    std::vector<long> many(200000, static_cast<long>(XA_STRING));
    many[0] = static_cast<long>(XA_SECONDARY);
    EXPECT_EQ(InPeerProcess([&] { return InsertFromPeer("#", many); }), 0);
    EXPECT_EQ(a.Value(), "aPEER#b");
    // A text with NUL bytes arrives without them.
    EXPECT_EQ(InPeerProcess([&] { return InsertFromPeer(std::string("x\0y", 3), {pair, pair + 2}); }), 0);
    EXPECT_EQ(a.Value(), "aPEER#xyb");
    // Offered UTF8_STRING, the destination takes it: asked for TEXT (it
    // chooses among the offered) or for UTF8_STRING itself.
    TextBox b("ab");
    Destination(b.text, 1);
    for (const char *target : {"TEXT", "UTF8_STRING"}) {
        long utf8_pair[] = {static_cast<long>(XA_SECONDARY), static_cast<long>(XInternAtom(zvtest::XDisplay(), target, False))};
        EXPECT_EQ(InPeerProcess([&] { return InsertFromPeer("WRONG", {utf8_pair, utf8_pair + 2}, "\u0644\u0627"); }), 0)
            << target;
    }
    EXPECT_EQ(b.Value(), "a\xe4\xc7\xe4\xc7" "b");
}

// An INSERT_SELECTION whose owner answers late replaces the range named
// when it came, not a selection made meanwhile; a text edited meanwhile
// refuses it (the range may no longer hold what the requestor meant), and
// nothing changes.
TEST_F(TextTransfer, ALateInsertSelectionReplacesOnlyTheRangeItNamed) {
    struct Case {
        const char *what;
        const char *asked;           // the selection asked to insert
        XmTextPosition left, right;  // selected first; the destination at `left` when empty
        std::function<void(Widget)> meanwhile;
        int answer;                  // 0 taken, 1 refused
        const char *after;
    };
    auto select_three = [](Widget w) { XmTextSetSelection(w, 8, 13, Now()); };
    const Case cases[] = {
        {"the destination, another range selected", "MOTIF_DESTINATION", 4, 4, select_three, 0,
         "one PEERtwo three"},
        {"PRIMARY, another range selected", "PRIMARY", 4, 7, select_three, 0, "one PEER three"},
        {"PRIMARY, its range edited and selected again", "PRIMARY", 4, 7,
         [](Widget w) {
             XmTextReplace(w, 4, 7, const_cast<char *>("2"));
             XmTextSetSelection(w, 4, 5, Now());
         },
         1, "one 2 three"},
        {"the destination, the text before it edited", "MOTIF_DESTINATION", 4, 4,
         [](Widget w) { XmTextInsert(w, 0, const_cast<char *>("X")); }, 1, "Xone two three"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextBox a("one two three");
        if (c.left == c.right)
            Destination(a.text, c.left);
        else
            XmTextSetSelection(a.text, c.left, c.right, Now());
        EXPECT_EQ(InsertAnsweredLate(c.asked, "PEER", [&] { c.meanwhile(a.text); }), c.answer);
        EXPECT_EQ(a.Value(), c.after);
    }
}

TEST_F(TextTransfer, MalformedInsertSelectionRequestsAreRefused) {
    TextBox a("ab");
    Destination(a.text, 1);
    ExpectMalformedInsertSelectionsRefused([&] { return a.Value(); }, "ab");
}

TEST_F(TextTransfer, ARequestorThatVanishesMidTransferEndsNothing) {
    TextBox a("ab");
    Destination(a.text, 1);
    // The whole client went too.  The request is served into nothing.
    InsertSelectionForAVanishedWindow();
    EXPECT_EQ(a.Value(), "ab");
    TypeEach(a.text, {{XK_x, 0}});
    EXPECT_EQ(a.Value(), "axb");
}

// ---- Clipboard keys. ----

TEST_F(TextTransfer, ClipboardKeysCutCopyAndPaste) {
    TextBox a("one two"), b("");
    XmTextSetSelection(a.text, 4, 7, Now());
    TypeEach(a.text, {{XK_Delete, ShiftMask}});  // cut-clipboard
    EXPECT_EQ(a.Value(), "one ");
    TypeEach(b.text, {{XK_Insert, ShiftMask}});  // paste-clipboard
    EXPECT_EQ(b.Value(), "two");
    XmTextSetSelection(b.text, 0, 2, Now());
    TypeEach(b.text, {{XK_Insert, ControlMask}});  // copy-clipboard
    XmTextSetInsertionPosition(a.text, 4);
    TypeEach(a.text, {{XK_Insert, ShiftMask}});
    EXPECT_EQ(a.Value(), "one tw");
}
