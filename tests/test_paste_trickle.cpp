// A paste of another program's clipboard whose owner answers in pieces,
// one piece for each tick of the test (a trickle): the paste waits for
// nothing, so keys typed meanwhile are handled and the text comes in
// after them; in the real editor a SIGTERM meanwhile writes the rescue
// copy at once.
#include "foreign_owner.h"
#include "test_editor_session.h"
#include "transfer_ours.h"

#include <dirent.h>
#include <signal.h>

#include <algorithm>

using namespace texttest;
using zvtest::EditorSession;
using zvtest::EditorState;
using zvtest::ReadFile;
using zvtest::WriteFile;

namespace {

// An owner of CLIPBOARD answering UTF-8 "xyz" as INCR, one byte a tick.
ForeignOwner::Options Trickle() {
    ForeignOwner::Options o = ForeignOwner::Utf8("CLIPBOARD", "xyz");
    o.incremental = true;
    o.announced = 3;
    o.piece = 1;
    o.ticked = true;
    return o;
}

class PasteTrickle : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { ZV_REQUIRE_X(); }
    bool field() const { return GetParam(); }
};

// The rescue copies in `dir`.
std::vector<std::string> Rescues(const std::string &dir) {
    std::vector<std::string> v;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind("zarvex-rescue-", 0) == 0) v.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return v;
}

}  // namespace

// Shift+Insert in the text and in a field: the key returns at once, a key
// typed after the first piece came is handled while the paste is
// pending, and the text goes in at the cursor once its last piece came.
TEST_P(PasteTrickle, KeysTypedDuringTheTrickleAreHandled) {
    Ours ours(field(), "ab", 0);
    XmTextSetInsertionPosition(ours.w, 1);
    ForeignOwner owner(Trickle());
    ASSERT_TRUE(owner.Ready());
    ours.Paste(XInternAtom(zvtest::XDisplay(), "CLIPBOARD", False));
    ASSERT_TRUE(RunUntil([&] { return owner.Asked("UTF8_STRING") == 1; }));
    owner.Tick();
    ASSERT_TRUE(RunUntil([&] { return owner.Pieces() == 1; }));
    zvkeys::TypeEach(ours.w, {{XK_k, 0}});
    EXPECT_EQ(ours.Value(), "akb");  // handled; the paste still pending
    // "y", "z" and the empty end.
    for (int piece = 2; piece <= 4; ++piece) {
        owner.Tick();
        ASSERT_TRUE(RunUntil([&] { return owner.Pieces() == piece; }));
    }
    EXPECT_TRUE(RunUntil([&] { return ours.Value() != "akb"; }));
    EXPECT_EQ(ours.Value(), "akxyzb");
    EXPECT_EQ(owner.Requests(), (std::vector<std::string>{"TARGETS", "UTF8_STRING"}));
}

INSTANTIATE_TEST_SUITE_P(TextAndField, PasteTrickle, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Field" : "Text"; });

// The real editor, Shift+Insert on the trickle: it answers, takes keys,
// and a SIGTERM while the paste is pending writes the rescue copy of what
// was typed, then ends it by that signal.
TEST(EditorPasteTrickle, TheEditorStaysLiveAndASignalRescuesTheText) {
    ZV_REQUIRE_X();
    EditorSession ed;
    WriteFile(ed.Path("doc.txt"), "doc\n");
    ASSERT_TRUE(ed.Start({ed.Path("doc.txt")})) << ed.Stderr();
    ed.FocusMain();
    ForeignOwner owner(Trickle());
    ASSERT_TRUE(owner.Ready());
    EditorSession::Keys("shift+Insert");
    ASSERT_TRUE(RunUntil([&] { return owner.Asked("UTF8_STRING") == 1; }));
    owner.Tick();
    ASSERT_TRUE(RunUntil([&] { return owner.Pieces() == 1; }));
    EditorSession::Type("q");
    const EditorState st = ed.DumpUntil([](const EditorState &x) { return x.text == "qdoc\n"; });
    ASSERT_EQ(st.text, "qdoc\n");
    EXPECT_EQ(st["saved"], "0");
    kill(ed.Pid(), SIGTERM);
    EXPECT_EQ(ed.WaitExit(), -1);
    EXPECT_EQ(ed.EndingSignal(), SIGTERM);
    const std::vector<std::string> rescues = Rescues(ed.Dir());
    ASSERT_EQ(rescues.size(), 1u) << ed.Stderr();
    EXPECT_EQ(ReadFile(rescues[0]), "qdoc\n");
    EXPECT_EQ(ReadFile(ed.Path("doc.txt")), "doc\n");
}

// An INSERT_SELECTION must have its text before it answers: its wait for
// a trickle is bounded as a whole, not piece by piece.  The owner's pieces
// come far more often than the selection time-out (a tick from the event
// loop's own time-outs), thousands of them: the wait ends at the time-out
// with most of them never sent, the text unchanged (one time-out per piece
// would take them all, unless a piece were late by a whole time-out).
TEST(InsertSelectionTrickle, TheWholeWaitIsBounded) {
    ZV_REQUIRE_X();
    SelectionTimeout timeout(2000);
    Ours ours(false, "ab", 0);
    ours.Select(0, 1);  // the text owns PRIMARY
    ForeignOwner::Options o = Trickle();
    o.bytes = std::string(3000, 'x');
    o.announced = static_cast<unsigned long>(o.bytes.size());
    ForeignOwner owner(o);
    ASSERT_TRUE(owner.Ready());
    struct Ticker {
        ForeignOwner *owner;
        static void Tick(XtPointer closure, XtIntervalId *) {
            Ticker *t = static_cast<Ticker *>(closure);
            t->owner->Tick();
            t->id = XtAppAddTimeOut(zvtest::App(), 5, Tick, closure);
        }
        XtIntervalId id = 0;
    } ticker{&owner};
    ticker.id = XtAppAddTimeOut(zvtest::App(), 5, Ticker::Tick, &ticker);
    RawClient peer;
    ASSERT_NE(peer.dpy, nullptr);
    const Atom pair[2] = {peer.A("CLIPBOARD"), peer.A("UTF8_STRING")};
    const Atom property = peer.A("ZV_INSERT_PAIR");
    XChangeProperty(peer.dpy, peer.win, property, peer.A("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(pair), 2);
    const RawClient::Reply reply = peer.Convert(XA_PRIMARY, peer.A("INSERT_SELECTION"), property);
    XtRemoveTimeOut(ticker.id);
    EXPECT_TRUE(reply.notified);
    EXPECT_GT(owner.Pieces(), 0);  // the trickle had begun
    EXPECT_LT(owner.Pieces(), 3000);
    EXPECT_EQ(ours.Value(), "ab");
}
