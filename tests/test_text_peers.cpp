// The text widget against programs this project did not write, each
// started by the test on the private server: xsel and xclip owning and
// reading PRIMARY and CLIPBOARD, and a peer built only on the installed
// toolkit's own XmText for drag and drop in both directions (the pointer
// is driven through XTest from a connection of its own).
#include "program.h"
#include "hang.h"
#include "text_peer.h"
#include "text_pointer.h"
#include "drag_drive.h"

#include <Xm/DragDrop.h>
#include <fcntl.h>

#include <new>

using namespace texttest;

namespace {

bool Have(const char *program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

class TextPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        zvtest::TopLevel();
        AraSetDirection(ARA_DIR_LTR);
        multi_ = XtGetMultiClickTime(zvtest::XDisplay());
    }
    void TearDown() override {
        if (zvtest::XDisplay()) XtSetMultiClickTime(zvtest::XDisplay(), multi_);
    }
    LayerSettings saved_;
    int multi_ = 200;
};

}  // namespace

// ---- xsel and xclip. ----

TEST_F(TextPeers, AButton2ClickPastesAnotherProgramsPrimary) {
    if (!Have("xsel")) GTEST_SKIP() << "xsel is not installed";
    TextBox a("abcdefgh");
    Program xsel({"xsel", "--nodetach", "--primary", "--input"});
    xsel.Send("XYZ");
    xsel.CloseInput();
    ASSERT_TRUE(RunUntil([&] {
        Window owner = XGetSelectionOwner(zvtest::XDisplay(), XA_PRIMARY);
        return owner != None && XtWindowToWidget(zvtest::XDisplay(), owner) == nullptr;
    }));
    Click(a.text, At(a.text, 4), Button2);
    ASSERT_TRUE(RunUntil([&] { return a.Value() == "abcdXYZefgh"; })) << a.Value();
    EXPECT_EQ(a.Cursor(), 7);
}

TEST_F(TextPeers, ADoubleClickedWordIsWhatAnotherProgramReadsByteForByte) {
    if (!Have("xclip")) GTEST_SKIP() << "xclip is not installed";
    const std::string word = "\xc7\xe4\xd3\xe4\xc7\xe5";  // Arabic letters, ISO 8859-6
    TextBox a(word + " abc");
    const std::vector<Time> times = ClickTimes(2);
    Click(a.text, At(a.text, 2), Button1, 0, times[0]);
    Click(a.text, At(a.text, 2), Button1, 0, times[1]);
    ASSERT_EQ(Selection(a.text), std::make_pair(XmTextPosition(0), XmTextPosition(6)));
    for (const char *target : {"STRING", "TEXT"}) {
        Program xclip({"xclip", "-o", "-selection", "primary", "-target", target});
        EXPECT_EQ(xclip.Finish(), word) << target;
    }
}

TEST_F(TextPeers, TheClipboardGoesBothWaysWithAnotherProgram) {
    if (!Have("xclip") || !Have("xsel")) GTEST_SKIP() << "xclip or xsel is not installed";
    TextBox a("copy cut rest");
    XmTextSetSelection(a.text, 0, 4, Now());
    Act(a.text, "copy-clipboard");
    {
        Program xclip({"xclip", "-o", "-selection", "clipboard", "-target", "STRING"});
        EXPECT_EQ(xclip.Finish(), "copy");
    }
    XmTextSetSelection(a.text, 5, 8, Now());
    Act(a.text, "cut-clipboard");
    EXPECT_EQ(a.Value(), "copy  rest");
    {
        Program xclip({"xclip", "-o", "-selection", "clipboard", "-target", "STRING"});
        EXPECT_EQ(xclip.Finish(), "cut");
    }
    Program xsel({"xsel", "--nodetach", "--clipboard", "--input"});
    xsel.Send("PEER");
    xsel.CloseInput();
    ASSERT_TRUE(RunUntil([&] {
        Window owner = XGetSelectionOwner(zvtest::XDisplay(), XInternAtom(zvtest::XDisplay(), "CLIPBOARD", False));
        return owner != None && XtWindowToWidget(zvtest::XDisplay(), owner) == nullptr;
    }));
    // The text's loss of the clipboard reached this connection before the
    // owner's answer: it is handled before the action, called directly,
    // could overtake it (the server's own key events never do).
    zvtest::ProcessPending();
    XmTextSetInsertionPosition(a.text, 0);
    Act(a.text, "paste-clipboard");
    ASSERT_TRUE(RunUntil([&] { return a.Value() == "PEERcopy  rest"; }, zvtest::kHangMs)) << a.Value();
}

// xclip and xsel with their default target (UTF8_STRING) both ways:
// Arabic in UTF-8 arrives as its ISO 8859-6 bytes, and leaves as UTF-8.
TEST_F(TextPeers, ArabicInUtf8WithXclipAndXselBothWays) {
    if (!Have("xclip") || !Have("xsel")) GTEST_SKIP() << "xclip or xsel is not installed";
    const std::string utf8 = "\u0627\u0644\u0633\u0644\u0627\u0645", iso = "\xc7\xe4\xd3\xe4\xc7\xe5";
    Display *dpy = zvtest::XDisplay();
    Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    auto owned_elsewhere = [&](Atom selection) {
        const bool owned = RunUntil([&] {
            Window owner = XGetSelectionOwner(dpy, selection);
            return owner != None && XtWindowToWidget(dpy, owner) == nullptr;
        });
        zvtest::ProcessPending();  // a loss of ours told before, handled before the paste
        return owned;
    };
    for (const char *peer : {"xclip", "xsel"}) {
        SCOPED_TRACE(peer);
        for (Atom selection : {XA_PRIMARY, clipboard}) {
            const char *name = selection == XA_PRIMARY ? "primary" : "clipboard";
            SCOPED_TRACE(name);
            // In: the peer owns the selection with UTF-8 text.
            TextBox a("ab");
            std::vector<std::string> argv =
                std::string(peer) == "xsel"
                    ? std::vector<std::string>{"xsel", "--nodetach", std::string("--") + name, "--input"}
                    : std::vector<std::string>{"sh", "-c", std::string("exec xclip -quiet -i -selection ") + name +
                                                               " 2>/dev/null"};
            // Cleared at the server before the peer starts: left in the
            // output buffer, the clearing (at CurrentTime) could reach the
            // server after the peer took the selection, and take it away.
            XSetSelectionOwner(dpy, selection, None, CurrentTime);
            XSync(dpy, False);
            Program owner(argv);
            owner.Send(utf8 + " XYZ");
            owner.CloseInput();
            ASSERT_TRUE(owned_elsewhere(selection));
            if (selection == XA_PRIMARY) {
                Click(a.text, At(a.text, 1), Button2);
            } else {
                // Pasted by its key: the request carries the key's time,
                // which xsel checks against its own.
                XmTextSetInsertionPosition(a.text, 1);
                TypeEach(a.text, {{XK_Insert, ShiftMask}});
            }
            EXPECT_TRUE(RunUntil([&] { return a.Value() == "a" + iso + " XYZb"; }, zvtest::kHangMs)) << a.Value();
            // Out: the peer reads our Arabic as UTF-8.
            TextBox b(iso + " abc");
            XmTextSetSelection(b.text, 0, 6, Now());
            if (selection == clipboard) Act(b.text, "copy-clipboard");
            std::vector<std::string> reader =
                std::string(peer) == "xsel" ? std::vector<std::string>{"xsel", "-o", std::string("--") + name}
                                            : std::vector<std::string>{"xclip", "-o", "-selection", name};
            Program read(reader);
            EXPECT_EQ(read.Finish(), utf8);
        }
    }
}

// ---- A peer built on the installed toolkit: drag and drop. ----

namespace {

// The peer's shell stands right of ours.
constexpr int kPeerX = 400;

struct Peer : ToolkitPeer {
    Peer(const std::string &text, bool refuse_delete) : ToolkitPeer(ZV_PEER_PATH, kPeerX, text, refuse_delete) {}
    Point RootXY(XmTextPosition p) {
        std::pair<int, int> root = ToolkitPeer::RootXY(p);
        return {root.first, root.second};
    }
};

}  // namespace

TEST_F(TextPeers, TheInstalledToolkitReadsOurTargets) {
    TextBox a("hello world");
    Peer peer("peer", false);
    ASSERT_TRUE(peer.Ready());
    XmTextSetSelection(a.text, 0, 5, Now());
    EXPECT_EQ(peer.Targets("PRIMARY"),
              "targets ISO8859-6.8X UTF8_STRING TARGETS MULTIPLE TIMESTAMP INSERT_SELECTION COMPOUND_TEXT TEXT "
              "STRING DELETE");
    _XmTextSetDestinationSelection(a.text, 1, False, Now());
    EXPECT_EQ(peer.Targets("MOTIF_DESTINATION"),
              "targets STRING TARGETS MULTIPLE TIMESTAMP INSERT_SELECTION");
}

// Each step of the drag waits for the last one to show (see drag_drive.h).
// Copy and move both ways, a move refused by the source's verification,
// and the TARGETS each drag offers.
TEST_F(TextPeers, DragAndDropWithTheInstalledToolkitsText) {
    zvtest::DragDynamic();
    for (const zvtest::PeerDragCase &c : zvtest::kPeerDragCases) {
        SCOPED_TRACE(c.what);
        TextBox a("hello world");
        // Our refusals come from our own verification, the peer's from its.
        if (c.refuse && c.from_us) XtAddCallback(a.text, XmNmodifyVerifyCallback, zvtest::RefuseDeletions, nullptr);
        Peer peer("peer", c.refuse && !c.from_us);
        ASSERT_TRUE(peer.Ready());
        zvtest::DragMessageCount ours(a.shell);
        zvtest::DragPlan plan;
        plan.operation = c.copy ? zvtest::DragPlan::kCopy : zvtest::DragPlan::kMove;
        Point from, to;
        if (c.from_us) {
            XmTextSetSelection(a.text, 0, 5, Now());
            from = RootOf(a.text, 2);
            to = peer.RootXY(0);
            plan.at_last_step = [&] { peer.MarkDrag(); };
            plan.receiver_saw = [&] { return peer.SawDragMotion(); };
        } else {
            peer.Select(0, 4);
            from = peer.RootXY(2);
            to = RootOf(a.text, 0);
            plan.at_last_step = [&] { ours.Reset(); };
            plan.receiver_saw = [&] { return ours.motions() > 0; };
        }
        plan.from_x = from.x;
        plan.from_y = from.y;
        plan.to_x = to.x;
        plan.to_y = to.y;
        // The request goes out while the drag runs; its answer is read after.
        RawClient asker;
        ASSERT_NE(asker.dpy, nullptr);
        plan.on_begun = [&](Atom selection) {
            XConvertSelection(asker.dpy, selection, asker.A("TARGETS"), asker.A("ZV_RAW_REPLY"),
                              asker.win, asker.ServerTime());
            XFlush(asker.dpy);
        };
        zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
        std::vector<std::string> drag_targets;
        XSelectionEvent answer;
        if (asker.WaitNotify(asker.A("TARGETS"), &answer))
            drag_targets = Names(asker.dpy, asker.Read(answer).items);
        ASSERT_TRUE(outcome.ok) << outcome.failed;
        // The drop has ended on both sides before the peer and our text go.
        EXPECT_EQ(zvtest::LiveDragContexts(), 0);
        // The drag's TARGETS, asked through its own selection: ours are the
        // drop's list; the toolkit's hold what our drop site takes.
        std::string targets;
        for (const std::string &t : drag_targets) targets += t + " ";
        if (c.from_us) {
            EXPECT_EQ(targets,
                      "ISO8859-6.8X UTF8_STRING TARGETS MULTIPLE TIMESTAMP COMPOUND_TEXT TEXT STRING DELETE ");
        } else {
            for (const char *t : {"TARGETS ", "COMPOUND_TEXT ", "TEXT ", "STRING ", "DELETE "})
                EXPECT_NE(targets.find(t), std::string::npos) << targets;
        }
        EXPECT_TRUE(peer.WaitValue(c.peer_after)) << peer.Value();
        EXPECT_TRUE(RunUntil([&] { return a.Value() == c.ours_after; }, zvtest::kHangMs)) << a.Value();
        zvtest::ProcessPending();
    }
}

// A drop from the installed toolkit's text onto ours whose callback
// destroys our shell while the text goes in: the drop ends without our
// text (no transfer of the toolkit's is started for the shell being
// freed), the peer keeps its text, and no drag context is left behind.
TEST_F(TextPeers, ADropWhoseCallbackDestroysTheReceivingShellMovesNothing) {
    zvtest::DragDynamic();
    for (const char *list : {XmNmodifyVerifyCallback, XmNvalueChangedCallback}) {
        for (bool copy : {false, true}) {
            SCOPED_TRACE(std::string(list) + (copy ? ", copy" : ", move"));
            // Neither is destroyed again once the callback destroyed the shell.
            alignas(TextBox) unsigned char box_room[sizeof(TextBox)];
            alignas(zvtest::DragMessageCount) unsigned char count_room[sizeof(zvtest::DragMessageCount)];
            TextBox *a = new (box_room) TextBox("hello world");
            bool destroyed = false;
            XtAddCallback(
                a->text, XmNdestroyCallback, [](Widget, XtPointer d, XtPointer) { *static_cast<bool *>(d) = true; },
                &destroyed);
            XtAddCallback(
                a->text, list,
                [](Widget w, XtPointer, XtPointer) {
                    if (!XtParent(w)->core.being_destroyed) XtDestroyWidget(XtParent(w));
                },
                nullptr);
            auto *ours = new (count_room) zvtest::DragMessageCount(a->shell);
            Peer peer("peer", false);
            ASSERT_TRUE(peer.Ready());
            peer.Select(0, 4);
            zvtest::DragPlan plan;
            plan.operation = copy ? zvtest::DragPlan::kCopy : zvtest::DragPlan::kMove;
            Point from = peer.RootXY(2), to = RootOf(a->text, 0);
            plan.from_x = from.x;
            plan.from_y = from.y;
            plan.to_x = to.x;
            plan.to_y = to.y;
            plan.at_last_step = [&] { ours->Reset(); };
            plan.receiver_saw = [&] { return ours->motions() > 0; };
            zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
            EXPECT_TRUE(outcome.ok) << outcome.failed;
            EXPECT_TRUE(RunUntil([&] { return destroyed; }));
            EXPECT_EQ(zvtest::LiveDragContexts(), 0);
            EXPECT_TRUE(peer.WaitValue("peer")) << peer.Value();
            if (!destroyed) {
                ours->~DragMessageCount();
                a->~TextBox();
            }
        }
    }
}

// A step whose wait runs out fails the drive; the drag is released and
// ends, and no grab is left behind for the next test.
TEST_F(TextPeers, ADriveThatMissesAStepEndsTheDrag) {
    zvtest::DragDynamic();
    TextBox a("hello world");
    XmTextSetSelection(a.text, 0, 5, Now());
    Point from = RootOf(a.text, 2);
    zvtest::DragPlan plan;
    plan.from_x = from.x;
    plan.from_y = from.y;
    plan.to_x = 700;
    plan.to_y = 600;
    plan.receiver_saw = [] { return false; };
    plan.deadline_ms = 1500;
    zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.failed.find("receiver"), std::string::npos) << outcome.failed;
    Display *other = XOpenDisplay(zvtest::DisplayName().c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(RunUntil([&] {
        int status = XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
        if (status == GrabSuccess) XUngrabPointer(other, CurrentTime);
        XSync(other, False);
        return status == GrabSuccess;
    }, zvtest::kHangMs));
    XCloseDisplay(other);
    EXPECT_EQ(a.Value(), "hello world");
}
