// The properties our transfers receive another program's text into: an
// owner that never answers does not make them grow without end, a late
// answer frees its property (one in pieces does not), a late answer
// written into a property used again is never taken for the new
// transfer's, and telling our properties from others' costs no round trip
// however many there are.  The owners are raw clients of this process;
// the transfers (RequestText) do not wait.
#include "text_peer.h"
#include "transfer_ours.h"

#include <algorithm>
#include <memory>

#include "text_request.h"

using namespace texttest;
using zvcommon::RequestOutcome;

namespace {

// How a transfer ended.
struct Outcome {
    bool ended = false;
    RequestOutcome outcome = RequestOutcome::kNoText;
    std::string text;
};

// Asks the owner of `selection` for STRING on behalf of `w` at `time`.
std::shared_ptr<Outcome> Ask(Widget w, Atom selection, Time time) {
    auto out = std::make_shared<Outcome>();
    zvcommon::TextAsk ask;
    ask.target = XA_STRING;
    zvcommon::RequestText(w, selection, time, ask, [out](RequestOutcome outcome, zvcommon::IncomingText &text) {
        out->ended = true;
        out->outcome = outcome;
        out->text.assign(text.data(), text.size());
    });
    return out;
}

bool AllEnded(const std::vector<std::shared_ptr<Outcome>> &outs) {
    return std::all_of(outs.begin(), outs.end(), [](const std::shared_ptr<Outcome> &o) { return o->ended; });
}

// An owner of `name` that notes what it is asked and answers nothing
// unless the test makes it.
struct SilentOwner {
    RawClient client;
    Atom selection;
    std::vector<XSelectionRequestEvent> asked;
    explicit SilentOwner(const char *name) : selection(client.A(name)) { EXPECT_TRUE(client.Own(selection)); }
    // Takes in the requests that came.
    size_t Asked() {
        while (XPending(client.dpy)) {
            XEvent e;
            XNextEvent(client.dpy, &e);
            if (e.type == SelectionRequest) asked.push_back(e.xselectionrequest);
        }
        return asked.size();
    }
    const XSelectionRequestEvent *AskedInto(Atom property) const {
        for (const XSelectionRequestEvent &r : asked)
            if (r.property == property) return &r;
        return nullptr;
    }
};

zvcommon::TransferSlots Slots() { return zvcommon::CountTransferSlots(zvtest::XDisplay()); }

// Everything the server sent this process so far is dispatched.
void TakeEverything() {
    XSync(zvtest::XDisplay(), False);
    zvtest::ProcessPending();
}

class TransferSlots : public ::testing::Test {
  protected:
    void SetUp() override { ZV_REQUIRE_X(); }
};

}  // namespace

// A transfer whose widget is destroyed while it waits: its property goes
// with the window, and is free at once.
TEST_F(TransferSlots, AWidgetDestroyedWhileItsTransferWaitsFreesItsProperty) {
    const zvcommon::TransferSlots before = Slots();
    auto ours = std::make_unique<Ours>(false, "ab");
    SilentOwner owner("ZV_GONE");
    std::shared_ptr<Outcome> out = Ask(ours->w, owner.selection, CurrentTime);
    ASSERT_TRUE(RunUntil([&] { return owner.Asked() == 1; }));
    EXPECT_EQ(Slots().busy, before.busy + 1);
    ours.reset();
    EXPECT_FALSE(out->ended);
    EXPECT_EQ(Slots().busy, before.busy);
    // (Run after others, some of theirs may have waited their time.)
    EXPECT_LE(Slots().retired, before.retired);
}

// Three times as many silent owners as slots may be made, one after
// another: no more are made.  Once the retired ones waited their time,
// none is retired any more and the next transfer takes one of them.
TEST_F(TransferSlots, SilentOwnersInARowTakeABoundedNumberOfProperties) {
    const unsigned long timeout = 20;
    SelectionTimeout shorter(timeout);
    Ours ours(false, "ab");
    const size_t before = Slots().made;
    for (size_t i = 0; i < 3 * zvcommon::kMaxTransferSlots; ++i) {
        SilentOwner owner("ZV_SILENT");
        std::shared_ptr<Outcome> out = Ask(ours.w, owner.selection, CurrentTime);
        ASSERT_TRUE(RunUntil([&] { return out->ended; })) << i;
        EXPECT_EQ(out->outcome, RequestOutcome::kSilent);
        EXPECT_EQ(owner.Asked(), 1u);
    }
    const size_t made = Slots().made;
    EXPECT_LE(made, std::max(before, zvcommon::kMaxTransferSlots));
    EXPECT_GE(Slots().retired, 1u);
    // Longer than any wait of a retired one in these tests (four
    // time-outs of at most 100 ms).
    ASSERT_TRUE(RunFor(1000));
    SilentOwner owner("ZV_SILENT");
    std::shared_ptr<Outcome> out = Ask(ours.w, owner.selection, CurrentTime);
    EXPECT_EQ(Slots().made, made);
    EXPECT_EQ(Slots().retired, 0u);
    EXPECT_EQ(Slots().busy, 1u);
    ASSERT_TRUE(RunUntil([&] { return out->ended; }));
}

// Every slot is left retired by one silent owner; the selection's next
// owner is then asked into one of those properties, and the silent owner
// answers its old request there late, before the new owner: the new
// transfer takes the new owner's text, not the late one.
TEST_F(TransferSlots, ALateAnswerIntoAPropertyUsedAgainIsNotTheNewTransfers) {
    SelectionTimeout shorter(100);
    Ours ours(false, "ab");
    SilentOwner old_owner("ZV_LATE");
    const Time old_time = old_owner.client.ServerTime();
    const size_t n = std::max(Slots().made + 1, zvcommon::kMaxTransferSlots);
    std::vector<std::shared_ptr<Outcome>> silent;
    for (size_t i = 0; i < n; ++i) silent.push_back(Ask(ours.w, old_owner.selection, old_time));
    ASSERT_TRUE(RunUntil([&] { return old_owner.Asked() == n && AllEnded(silent); }));
    for (const std::shared_ptr<Outcome> &o : silent) EXPECT_EQ(o->outcome, RequestOutcome::kSilent);

    RawClient new_owner;
    ASSERT_TRUE(new_owner.Own(old_owner.selection));
    const Time new_time = new_owner.ServerTime();
    ASSERT_NE(new_time, old_time);
    std::shared_ptr<Outcome> out = Ask(ours.w, old_owner.selection, new_time);
    XSelectionRequestEvent request = {};
    ASSERT_TRUE(RunUntil([&] {
        while (XPending(new_owner.dpy)) {
            XEvent e;
            XNextEvent(new_owner.dpy, &e);
            if (e.type == SelectionRequest) request = e.xselectionrequest;
        }
        return request.type == SelectionRequest;
    }));
    const XSelectionRequestEvent *old_request = old_owner.AskedInto(request.property);
    ASSERT_NE(old_request, nullptr) << "asked into a property no silent owner had";
    XSelectionRequestEvent late = *old_request;
    old_owner.client.Answer(late, XA_STRING, 8, "late", 4);
    TakeEverything();
    EXPECT_FALSE(out->ended) << "the late answer was taken: " << out->text;
    new_owner.Answer(request, XA_STRING, 8, "right", 5);
    ASSERT_TRUE(RunUntil([&] { return out->ended; }));
    EXPECT_EQ(out->outcome, RequestOutcome::kText);
    EXPECT_EQ(out->text, "right");
}

// A late answer to a request left by a silent owner: its property is
// freed, and its data deleted from our window, unless it comes in pieces
// (the owner would send the next one on the deletion).
TEST_F(TransferSlots, ALateAnswerFreesItsPropertyUnlessItComesInPieces) {
    struct Case {
        const char *what;
        const char *type;  // of the answer; nullptr: a refusal
        bool frees;
    };
    const Case cases[] = {
        {"text", "STRING", true},
        {"a refusal", nullptr, true},
        {"in pieces", "INCR", false},
    };
    SelectionTimeout shorter(100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Ours ours(false, "ab");
        SilentOwner owner("ZV_LATE");
        std::shared_ptr<Outcome> out = Ask(ours.w, owner.selection, owner.client.ServerTime());
        ASSERT_TRUE(RunUntil([&] { return owner.Asked() == 1 && out->ended; }));
        EXPECT_EQ(out->outcome, RequestOutcome::kSilent);
        const size_t retired = Slots().retired;
        ASSERT_GE(retired, 1u);
        XSelectionRequestEvent &r = owner.asked[0];
        const long size = 100000;
        if (c.type == nullptr)
            owner.client.Answer(r, None, 8, nullptr, 0);
        else if (std::string(c.type) == "INCR")
            owner.client.Answer(r, owner.client.A("INCR"), 32, &size, 1);
        else
            owner.client.Answer(r, XA_STRING, 8, "late", 4);
        TakeEverything();
        EXPECT_EQ(Slots().retired, c.frees ? retired - 1 : retired);
        // What the owner left on our window.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(owner.client.dpy, r.requestor, r.property, 0, 0, False, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (data) XFree(data);
        EXPECT_EQ(type, c.type && !c.frees ? owner.client.A(c.type) : static_cast<Atom>(None));
    }
}

// A hundred transfers under way at once; a SelectionNotify naming the
// last one's property is told ours without a request to the server.
TEST_F(TransferSlots, TellingOurPropertiesCostsNoRoundTrip) {
    SelectionTimeout shorter(100);
    Ours ours(false, "ab");
    SilentOwner owner("ZV_MANY");
    std::vector<std::shared_ptr<Outcome>> outs;
    for (int i = 0; i < 100; ++i) outs.push_back(Ask(ours.w, owner.selection, CurrentTime));
    ASSERT_TRUE(RunUntil([&] { return owner.Asked() == outs.size(); }));
    Display *dpy = zvtest::XDisplay();
    const size_t made = Slots().made;
    ASSERT_GE(made, outs.size());
    const Atom last = XInternAtom(dpy, ("_ZV_SELECTION_" + std::to_string(made - 1)).c_str(), False);
    XEvent e = {};
    e.xselection.type = SelectionNotify;
    e.xselection.send_event = True;
    e.xselection.display = dpy;
    e.xselection.requestor = XtWindow(ours.w);
    e.xselection.selection = XA_SECONDARY;
    e.xselection.target = XA_STRING;
    e.xselection.property = last;
    e.xselection.time = CurrentTime;
    const unsigned long before = NextRequest(dpy);
    XtDispatchEvent(&e);
    EXPECT_EQ(NextRequest(dpy), before);
    ASSERT_TRUE(RunUntil([&] { return AllEnded(outs); }));
}
