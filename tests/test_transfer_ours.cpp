// Two of our processes: this one, and a peer built on our own widgets
// (tests/peers, linked with the layer and the widgets as the editor is).
// Every byte of the codeset goes through PRIMARY and the clipboard both
// ways exactly as it was, from the text and the field, and from the list
// to the clipboard: the target of our own carries the stored bytes.
#include "ara_notation.h"
#include "transfer_ours.h"
#include "program.h"

#include <Xm/List.h>

using namespace texttest;

namespace {

// Every byte but NUL; a field's single line takes no newline.
std::string EveryByte(bool field) {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (!(field && b == '\n')) bytes += static_cast<char>(b);
    return bytes;
}

constexpr int kPeerX = 400;

class TransferOurs : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { ZV_REQUIRE_X(); }
    bool field() const { return GetParam(); }
    // Our peer, of our own widget of the same kind, holding `text`.
    std::unique_ptr<ToolkitPeer> Peer(const std::string &text) {
        return std::make_unique<ToolkitPeer>(field() ? ZV_OUR_FIELD_PEER_PATH : ZV_OUR_TEXT_PEER_PATH, kPeerX, text,
                                             false);
    }
};

}  // namespace

TEST_P(TransferOurs, EveryByteThroughPrimaryBothWays) {
    const std::string bytes = EveryByte(field());
    {
        Ours ours(field(), "<" + bytes + ">", 1);
        std::unique_ptr<ToolkitPeer> peer = Peer("()");
        ASSERT_TRUE(peer->Ready());
        XmTextSetSelection(ours.w, 1, static_cast<XmTextPosition>(1 + bytes.size()), ours.Key().xkey.time);
        peer->Command("cursor 1");
        peer->Command("copy-primary");
        EXPECT_TRUE(peer->WaitBytes("(" + bytes + ")"));
    }
    {
        Ours ours(field(), "()", 1);
        std::unique_ptr<ToolkitPeer> peer = Peer("<" + bytes + ">");
        ASSERT_TRUE(peer->Ready());
        peer->Select(1, static_cast<long>(1 + bytes.size()));
        XmTextSetInsertionPosition(ours.w, 1);
        ours.Act("copy-primary");
        EXPECT_TRUE(RunUntil([&] { return ours.Value() == "(" + bytes + ")"; }));
    }
}

TEST_P(TransferOurs, EveryByteThroughTheClipboardBothWays) {
    const std::string bytes = EveryByte(field());
    {
        Ours ours(field(), "<" + bytes + ">", 1);
        std::unique_ptr<ToolkitPeer> peer = Peer("()");
        ASSERT_TRUE(peer->Ready());
        XmTextSetSelection(ours.w, 1, static_cast<XmTextPosition>(1 + bytes.size()), ours.Key().xkey.time);
        ASSERT_TRUE(XmTextCopy(ours.w, ours.Key().xkey.time));
        peer->Command("cursor 1");
        peer->Command("paste");
        EXPECT_TRUE(peer->WaitBytes("(" + bytes + ")"));
    }
    {
        Ours ours(field(), "()", 1);
        std::unique_ptr<ToolkitPeer> peer = Peer("<" + bytes + ">");
        ASSERT_TRUE(peer->Ready());
        peer->Select(1, static_cast<long>(1 + bytes.size()));
        peer->Command("copy");
        peer->Value();  // answered once the copy is made
        XmTextSetInsertionPosition(ours.w, 1);
        ours.Act("paste-clipboard");
        EXPECT_TRUE(RunUntil([&] { return ours.Value() == "(" + bytes + ")"; }));
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndField, TransferOurs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Field" : "Text"; });

// The list's copy, pasted by our text in the other process.
TEST(TransferOursList, EveryByteOfAListsCopy) {
    ZV_REQUIRE_X();
    std::string bytes = EveryByte(true);
    zvtest::TopLevel();
    Widget shell = XtAppCreateShell("list", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), nullptr, 0);
    Widget list = XmCreateList(shell, const_cast<char *>("list"), nullptr, 0);
    XmString items[2] = {XmStringCreateLocalized(const_cast<char *>(bytes.c_str())),
                         XmStringCreateLocalized(const_cast<char *>("x"))};
    XtVaSetValues(list, XmNitems, items, XmNitemCount, 2, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    XmStringFree(items[0]);
    XmStringFree(items[1]);
    XtManageChild(list);
    XtRealizeWidget(shell);
    zvtest::ProcessPending();
    XmListSelectPos(list, 1, False);
    XmListSelectPos(list, 2, False);
    XEvent e;
    e.xkey = zvtest::KeyEvent(XtDisplay(list), XtWindow(list), XK_F12, 0);
    XtCallActionProc(list, "ListCopyToClipboard", &e, nullptr, 0);
    ToolkitPeer peer(ZV_OUR_TEXT_PEER_PATH, kPeerX, "()", false);
    ASSERT_TRUE(peer.Ready());
    peer.Command("cursor 1");
    peer.Command("paste");
    EXPECT_TRUE(peer.WaitBytes("(" + bytes + "\nx\n)")) << ara_test::Hex(peer.Bytes());
    XtDestroyWidget(shell);
    zvtest::ProcessPending();
}
