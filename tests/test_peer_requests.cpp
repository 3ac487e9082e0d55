// Other clients' requests to what the text widget, the text field and the
// list own: requests naming atoms, properties and windows that do not
// exist or are gone, malformed MULTIPLE and INSERT_SELECTION parameters,
// forged requests, alone and in a burst of 10,000, on every selection the
// widgets own (PRIMARY, SECONDARY, MOTIF_DESTINATION, the clipboard, a
// drag's).  Each is refused (or dropped when nobody is there to hear), the
// process lives on, answers a plain request afterwards, and its text is
// unchanged.  The same against the real editor.
#include "hostile_peer.h"
#include "text_pointer.h"

#include <Xm/List.h>
#include <Xm/TextF.h>

#include "actions_p.h"
#include "input_p.h"
#include "textfield_p.h"

using namespace texttest;
using hostile::ExpectEachRefusedOrDropped;

namespace {

class PeerRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        zvtest::TopLevel();
        ASSERT_NE(peer.dpy, nullptr);
    }
    RawClient peer;
};

// A field holding `value` in a shell of its own.
struct FieldBox {
    Widget shell = nullptr, field = nullptr;
    explicit FieldBox(const std::string &value) {
        shell = XtVaAppCreateShell("fieldbox", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), nullptr);
        field = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, shell, XmNvalue, value.c_str(),
                                        XmNblinkRate, 0, nullptr);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
    }
    ~FieldBox() {
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    std::string Value() const {
        char *v = XmTextFieldGetString(field);
        std::string s = v ? v : "";
        XtFree(v);
        return s;
    }
};

// A list of three items in a shell of its own, the middle one selected.
struct ListBox {
    Widget shell = nullptr, list = nullptr;
    ListBox() {
        shell = XtVaAppCreateShell("listbox", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), nullptr);
        XmString items[3] = {XmStringCreateLocalized(const_cast<char *>("one")),
                             XmStringCreateLocalized(const_cast<char *>("two")),
                             XmStringCreateLocalized(const_cast<char *>("three"))};
        list = XtVaCreateManagedWidget("list", xmListWidgetClass, shell, XmNitems, items, XmNitemCount, 3,
                                       XmNvisibleItemCount, 3, nullptr);
        for (XmString item : items) XmStringFree(item);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
        XmListSelectPos(list, 2, False);
    }
    ~ListBox() {
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    // The list's own clipboard copy, as its key binding runs it.
    void Copy() {
        XKeyEvent key = zvtest::KeyEvent(XtDisplay(list), XtWindow(list), XK_Insert, ControlMask);
        XtCallActionProc(list, const_cast<char *>("ListCopyToClipboard"), reinterpret_cast<XEvent *>(&key),
                         nullptr, 0);
    }
};

// The editor's text, field and list each own what they would after a
// user's gestures.
TEST_F(PeerRequests, TheTextRefusesOnEachOfItsSelections) {
    TextBox a("one two three");
    XmTextSetSelection(a.text, 4, 7, Now());
    ASSERT_TRUE(_XmTextSetSel2(a.tw(), 8, 13, Now()));
    ASSERT_TRUE(_XmTextSetDestinationSelection(a.text, 3, False, Now()));
    for (const char *name : {"PRIMARY", "SECONDARY", "MOTIF_DESTINATION"}) {
        SCOPED_TRACE(name);
        ExpectEachRefusedOrDropped(peer, peer.A(name), [&] {
            EXPECT_EQ(a.Value(), "one two three");
            EXPECT_EQ(Selection(a.text), std::make_pair(XmTextPosition(4), XmTextPosition(7)));
        });
    }
}

TEST_F(PeerRequests, TheFieldRefusesOnEachOfItsSelections) {
    FieldBox f("one two three");
    XmTextFieldSetSelection(f.field, 4, 7, Now());
    zvtf::SetSel2(zvtf::Tf(f.field), 8, 13, False, Now());
    ASSERT_TRUE(_XmTextFieldSetDestination(f.field, 3, Now()));
    for (const char *name : {"PRIMARY", "SECONDARY", "MOTIF_DESTINATION"}) {
        SCOPED_TRACE(name);
        ExpectEachRefusedOrDropped(peer, peer.A(name), [&] {
            EXPECT_EQ(f.Value(), "one two three");
            XmTextPosition left = 0, right = 0;
            EXPECT_TRUE(XmTextFieldGetSelectionPosition(f.field, &left, &right));
            EXPECT_EQ(left, 4);
            EXPECT_EQ(right, 7);
        });
    }
}

// The toolkit's clipboard answers for the window of the widget that
// copied.
TEST_F(PeerRequests, TheClipboardOfEachWidgetRefuses) {
    TextBox a("one two three");
    FieldBox f("one two three");
    ListBox l;
    const Atom clipboard = peer.A("CLIPBOARD");
    const std::function<void()> copies[] = {
        [&] {
            XmTextSetSelection(a.text, 4, 7, Now());
            ASSERT_TRUE(XmTextCopy(a.text, Now()));
        },
        [&] {
            XmTextFieldSetSelection(f.field, 4, 7, Now());
            ASSERT_TRUE(XmTextFieldCopy(f.field, Now()));
        },
        [&] { l.Copy(); },
    };
    const Widget owners[] = {a.text, f.field, l.list};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(XtName(owners[i]));
        copies[i]();
        zvtest::ProcessPending();
        ASSERT_EQ(XGetSelectionOwner(peer.dpy, clipboard), XtWindow(owners[i]));
        ExpectEachRefusedOrDropped(peer, clipboard, [&] {
            EXPECT_EQ(a.Value(), "one two three");
            EXPECT_EQ(f.Value(), "one two three");
        });
    }
}

TEST_F(PeerRequests, ABurstOf10000BadRequestsEndsWithThePlainOneAnswered) {
    TextBox a("one two three");
    XmTextSetSelection(a.text, 4, 7, Now());
    const int count = 10000;
    hostile::Hearing h = hostile::Burst(peer, XA_PRIMARY, XGetSelectionOwner(peer.dpy, XA_PRIMARY), count);
    ASSERT_TRUE(h.answered);
    // Every request that a requestor could hear was answered once, as a
    // refusal where the whole request was refused.
    int refusals = 0, answers = 0;
    const auto &cases = hostile::HostileRequests();
    for (int i = 0; i < count; ++i) {
        hostile::Heard heard = cases[static_cast<size_t>(i) % cases.size()].heard;
        refusals += heard == hostile::Heard::kRefusal;
        answers += heard == hostile::Heard::kRefusal || heard == hostile::Heard::kPairsRefused;
    }
    EXPECT_EQ(h.Refusals(), refusals);
    EXPECT_GE(static_cast<int>(h.before.size()), answers);
    EXPECT_EQ(a.Value(), "one two three");
}

}  // namespace
