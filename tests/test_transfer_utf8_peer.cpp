// Arabic between our text widget or text field and a program of today: a
// peer built only on the installed toolkit's own XmText, running in
// C.UTF-8, so that its text and Xlib's conversions in it are UTF-8.  Through
// PRIMARY, the clipboard and a drag, both ways, the peer's XmTextGetString
// holds the UTF-8 of the word our widget holds in ISO 8859-6; our compound
// text is judged by the peer's own XmbTextPropertyToTextList.
#include "drag_drive.h"
#include "our_widget.h"
#include "program.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>

using namespace texttest;

namespace {

const std::string kUtf8 = "\u0633\u0644\u0627\u0645";  // the same word in UTF-8
const std::string kIso = "\xd3\xe4\xc7\xe5";            // and in ISO 8859-6
constexpr int kPeerX = 400;

struct Point {
    int x, y;
};

using Ours = OurWidget;

struct Utf8Peer : ToolkitPeer {
    explicit Utf8Peer(const std::string &text) : ToolkitPeer(ZV_PEER_PATH, kPeerX, text, false, "C.UTF-8") {}
};

class TransferUtf8Peer : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { ZV_REQUIRE_X(); }
    bool field() const { return GetParam(); }
};

}  // namespace

TEST_P(TransferUtf8Peer, ThroughPrimaryBothWays) {
    {
        Ours ours(field(), "ab" + kIso + "cd");
        Utf8Peer peer("<>");
        ASSERT_TRUE(peer.Ready());
        ours.Select(2, 6);
        // Our compound text, decoded by Xlib in the peer's UTF-8 locale.
        EXPECT_EQ(peer.Compound("PRIMARY"), kUtf8);
        peer.Command("cursor 1");
        peer.Command("copy-primary");
        EXPECT_TRUE(peer.WaitValue("<" + kUtf8 + ">")) << peer.Value();
    }
    {
        Ours ours(field(), "ab");
        Utf8Peer peer("x" + kUtf8 + "y");
        ASSERT_TRUE(peer.Ready());
        peer.Select(1, 5);
        XmTextSetInsertionPosition(ours.w, 1);
        ours.Act("copy-primary");
        EXPECT_TRUE(RunUntil([&] { return ours.Value() == "a" + kIso + "b"; })) << ours.Value();
    }
}

TEST_P(TransferUtf8Peer, ThroughTheClipboardBothWays) {
    {
        Ours ours(field(), "ab" + kIso + "cd");
        Utf8Peer peer("<>");
        ASSERT_TRUE(peer.Ready());
        ours.Select(2, 6);
        ASSERT_TRUE(XmTextCopy(ours.w, ours.Key().xkey.time));
        peer.Command("cursor 1");
        peer.Command("paste");
        EXPECT_TRUE(peer.WaitValue("<" + kUtf8 + ">")) << peer.Value();
    }
    {
        Ours ours(field(), "ab");
        Utf8Peer peer("x" + kUtf8 + "y");
        ASSERT_TRUE(peer.Ready());
        peer.Select(1, 5);
        peer.Command("copy");
        peer.Value();  // answered once the copy is made
        XmTextSetInsertionPosition(ours.w, 1);
        ours.Act("paste-clipboard");
        EXPECT_TRUE(RunUntil([&] { return ours.Value() == "a" + kIso + "b"; })) << ours.Value();
    }
}

// A copy drag each way, driven step by step (drag_drive.h).
TEST_P(TransferUtf8Peer, ThroughADragBothWays) {
    zvtest::DragDynamic();
    for (bool from_us : {true, false}) {
        SCOPED_TRACE(from_us ? "from us" : "to us");
        Ours ours(field(), from_us ? "ab" + kIso + "cd" : "ab");
        Utf8Peer peer(from_us ? "<>" : "x" + kUtf8 + "y");
        ASSERT_TRUE(peer.Ready());
        zvtest::DragMessageCount messages(ours.shell);
        zvtest::DragPlan plan;
        plan.operation = zvtest::DragPlan::kCopy;
        Point from, to;
        if (from_us) {
            ours.Select(2, 6);
            from = {ours.Root(3).first, ours.Root(3).second};
            std::pair<int, int> p = peer.RootXY(1);
            to = {p.first, p.second};
            plan.at_last_step = [&] { peer.MarkDrag(); };
            plan.receiver_saw = [&] { return peer.SawDragMotion(); };
        } else {
            peer.Select(1, 5);
            std::pair<int, int> p = peer.RootXY(2);
            from = {p.first, p.second};
            to = {ours.Root(1).first, ours.Root(1).second};
            plan.at_last_step = [&] { messages.Reset(); };
            plan.receiver_saw = [&] { return messages.motions() > 0; };
        }
        plan.from_x = from.x;
        plan.from_y = from.y;
        plan.to_x = to.x;
        plan.to_y = to.y;
        zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
        ASSERT_TRUE(outcome.ok) << outcome.failed;
        if (from_us)
            EXPECT_TRUE(peer.WaitValue("<" + kUtf8 + ">")) << peer.Value();
        else
            EXPECT_TRUE(RunUntil([&] { return ours.Value() == "a" + kIso + "b"; })) << ours.Value();
        zvtest::ProcessPending();
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndField, TransferUtf8Peer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Field" : "Text"; });
