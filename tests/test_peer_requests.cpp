// Other clients' requests to what the text widget, the text field and the
// list own: requests naming atoms, properties and windows that do not
// exist or are gone, malformed MULTIPLE and INSERT_SELECTION parameters,
// forged requests, alone and in a burst of 10,000, on every selection the
// widgets own (PRIMARY, SECONDARY, MOTIF_DESTINATION, the clipboard, a
// drag's).  Each is refused (or dropped when nobody is there to hear), the
// process lives on, answers a plain request afterwards, and its text is
// unchanged.  The same against the real editor.
#include "drag_drive.h"
#include "foreign_owner.h"
#include "hostile_peer.h"
#include "program.h"
#include "test_editor_session.h"
#include "text_pointer.h"

#include <Xm/DragDrop.h>
#include <Xm/DrawingA.h>
#include <Xm/List.h>
#include <Xm/TextF.h>

#include <set>

#include "actions_p.h"
#include "input_p.h"
#include "peer_errors.h"
#include "textfield_p.h"

extern "C" int _XDefaultError(Display *, XErrorEvent *);  // Xlib's default: prints and exits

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
    explicit FieldBox(const std::string &value, Position x = 0) {
        shell = XtVaAppCreateShell("fieldbox", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), XmNx, x,
                                   XmNy, 0, nullptr);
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
    // The root point of a position.
    Point RootOf(XmTextPosition p) const {
        Position x = 0, y = 0, rx = 0, ry = 0;
        EXPECT_TRUE(XmTextFieldPosToXY(field, p, &x, &y));
        XtTranslateCoords(field, x + 1, y - 2, &rx, &ry);
        return {rx, ry};
    }
};

// A list of three items in a shell of its own, the middle one selected.
struct ListBox {
    Widget shell = nullptr, list = nullptr;
    explicit ListBox(Position x = 0) {
        shell = XtVaAppCreateShell("listbox", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), XmNx, x,
                                   XmNy, 0, nullptr);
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
    // The root point in the middle of an item.
    Point RootOf(int position) const {
        Position x = 0, y = 0, rx = 0, ry = 0;
        Dimension w = 0, h = 0;
        EXPECT_TRUE(XmListPosToBounds(list, position, &x, &y, &w, &h));
        XtTranslateCoords(list, x + 5, y + h / 2, &rx, &ry);
        return {rx, ry};
    }
    // The list's own clipboard copy, as its key binding runs it.
    void Copy() {
        XKeyEvent key = zvtest::KeyEvent(XtDisplay(list), XtWindow(list), XK_Insert, ControlMask);
        XtCallActionProc(list, const_cast<char *>("ListCopyToClipboard"), reinterpret_cast<XEvent *>(&key),
                         nullptr, 0);
    }
};

// ---- The filter of errors: what other clients cause, never the rest. ----

std::vector<unsigned long> own_errors;
int NoteError(Display *, XErrorEvent *e) {
    own_errors.push_back(e->serial);
    return 0;
}

// A request on a window that does not exist: BadWindow.
unsigned long BadRequestOf(Display *dpy) {
    const unsigned long serial = NextRequest(dpy);
    XChangeProperty(dpy, hostile::kNoSuchWindow, XA_STRING, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>("x"), 1);
    return serial;
}

TEST_F(PeerRequests, OnlyErrorsOfRequestsMadeForOtherClientsAreDropped) {
    TextBox a("x");  // the filter is in place with the first widget
    Display *dpy = zvtest::XDisplay();
    // A handler set now stands behind the filter; it gets back what was set
    // before it, and with none set that is Xlib's default, which exits.
    XErrorHandler before = XSetErrorHandler(NoteError);
    EXPECT_EQ(before, &_XDefaultError);
    own_errors.clear();
    const unsigned long dropped = zvcommon::DroppedPeerErrors(dpy);

    const unsigned long own = BadRequestOf(dpy);
    unsigned long own_again = 0;
    {
        zvcommon::PeerRequests marked(dpy);
        BadRequestOf(dpy);
        {
            zvcommon::OwnRequests own_wait(dpy);  // a wait inside: the program's own
            own_again = BadRequestOf(dpy);
        }
        BadRequestOf(dpy);
        EXPECT_TRUE(marked.Failed());
    }
    // An error that arrives after its range closed is still the peer's.
    {
        zvcommon::PeerRequests marked(dpy);
        BadRequestOf(dpy);
    }
    XSync(dpy, False);
    EXPECT_EQ(own_errors, (std::vector<unsigned long>{own, own_again}));
    EXPECT_EQ(zvcommon::DroppedPeerErrors(dpy) - dropped, 3u);
    {
        zvcommon::PeerRequests marked(dpy);
        XSync(dpy, False);
        EXPECT_FALSE(marked.Failed());
    }
    EXPECT_EQ(XSetErrorHandler(before), &NoteError);
    // The toolkit's own handlers come and go behind the filter too: the
    // program's handler is back, and the filter still in front.
    EXPECT_EQ(XSetErrorHandler(nullptr), &_XDefaultError);
    EXPECT_EQ(XSetErrorHandler(before), &_XDefaultError);
}

// The program's own conversion procedure, reached while another client's
// request is served, makes one bad request: the program's handler hears
// it, and nothing is dropped.  Through XtOwnSelection and its incremental
// form alike.
int program_conversions = 0;
unsigned long program_bad_request = 0;
Boolean ProgramConvert(Widget w, Atom *, Atom *target, Atom *type, XtPointer *value, unsigned long *length,
                       int *format) {
    ++program_conversions;
    program_bad_request = BadRequestOf(XtDisplay(w));
    *type = *target;
    *value = XtNewString("ok");
    *length = 2;
    *format = 8;
    return True;
}
Boolean ProgramConvertIncremental(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                                  unsigned long *length, int *format, unsigned long *, XtPointer, XtRequestId *) {
    static bool ended = false;  // the empty piece that ends the answer
    if (ended) {
        ended = false;
        *type = *target;
        *value = XtMalloc(1);
        *length = 0;
        *format = 8;
        return True;
    }
    ended = true;
    return ProgramConvert(w, selection, target, type, value, length, format);
}

// Reads the pieces of an incremental answer into `property` of the peer's
// window until the empty one, deleting each: the owner's transfer ends.
// One left unread would leave Xt waiting for its deletion until the
// selection time-out, and Xt does not forget the transfer when the owner
// is destroyed: its time-out would then touch the destroyed widget.
bool ReadPiecesToTheEnd(RawClient &peer, Atom property) {
    bool ended = false;
    const bool done = RunUntil([&] {
        while (!ended && XPending(peer.dpy)) {
            XEvent e;
            XNextEvent(peer.dpy, &e);
            if (e.type != PropertyNotify || e.xproperty.window != peer.win || e.xproperty.atom != property ||
                e.xproperty.state != PropertyNewValue)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            XGetWindowProperty(peer.dpy, peer.win, property, 0, 100000, True, AnyPropertyType, &type, &format,
                               &count, &after, &data);
            if (data) XFree(data);
            ended = type != None && count == 0;
        }
        XFlush(peer.dpy);
        return ended;
    });
    // Xt hears the last deletion before the test goes on.
    XSync(peer.dpy, False);
    XSync(zvtest::XDisplay(), False);
    zvtest::ProcessPending();
    return done;
}

TEST_F(PeerRequests, TheProgramsOwnConversionsStayLoud) {
    TextBox a("x");  // the filter is in place with the first widget
    Display *dpy = zvtest::XDisplay();
    XErrorHandler before = XSetErrorHandler(NoteError);
    Widget shell = XtVaAppCreateShell("owner", "ZvTest", topLevelShellWidgetClass, dpy, XmNwidth, 10, XmNheight, 10,
                                      nullptr);
    XtRealizeWidget(shell);
    const Atom selection = XInternAtom(dpy, "ZV_PROGRAMS_OWN", False);
    for (bool incremental : {false, true}) {
        SCOPED_TRACE(incremental ? "incremental" : "whole");
        const Time time = zvtest::KeyEvent(dpy, None, XK_F12, 0).time;
        if (incremental)
            ASSERT_TRUE(XtOwnSelectionIncremental(shell, selection, time, ProgramConvertIncremental, nullptr, nullptr,
                                                  nullptr, nullptr));
        else
            ASSERT_TRUE(XtOwnSelection(shell, selection, time, ProgramConvert, nullptr, nullptr));
        own_errors.clear();
        program_conversions = 0;
        const unsigned long dropped = zvcommon::DroppedPeerErrors(dpy);
        const RawClient::Reply reply = peer.Convert(selection, XA_STRING);
        EXPECT_TRUE(reply.notified);  // an incremental owner answers INCR first
        if (incremental) {
            ASSERT_EQ(reply.type, peer.A("INCR"));
            ASSERT_TRUE(ReadPiecesToTheEnd(peer, reply.property));
        }
        XSync(dpy, False);
        zvtest::ProcessPending();
        EXPECT_EQ(program_conversions, 1);
        EXPECT_EQ(own_errors, std::vector<unsigned long>{program_bad_request});
        EXPECT_EQ(zvcommon::DroppedPeerErrors(dpy), dropped);
        XtDisownSelection(shell, selection, time);
    }
    XtDestroyWidget(shell);
    XSetErrorHandler(before);
}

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

// Counts the calls of a drop site's drag procedure (the toolkit calls it
// for each drag message over the site, from this process's drags too).
struct DragProcCount {
    Widget site;
    XtCallbackProc original = nullptr;
    int calls = 0;
    static DragProcCount *current;

    explicit DragProcCount(Widget w) : site(w) {
        Arg a;
        XtSetArg(a, XmNdragProc, &original);
        XmDropSiteRetrieve(site, &a, 1);
        current = this;
        XtSetArg(a, XmNdragProc, Proc);
        XmDropSiteUpdate(site, &a, 1);
    }
    ~DragProcCount() {
        Arg a;
        XtSetArg(a, XmNdragProc, original);
        XmDropSiteUpdate(site, &a, 1);
        current = nullptr;
    }
    static void Proc(Widget w, XtPointer closure, XtPointer call) {
        if (current == nullptr) return;
        ++current->calls;
        if (current->original) current->original(w, closure, call);
    }
};
DragProcCount *DragProcCount::current = nullptr;

// Drags (a copy) from `from` onto `to`, over the drop site `to_site`; once
// the drag has begun, every bad request and then the plain one go to the
// drag's selection, and the drop waits until the plain one was answered
// and the site has seen the drag at its last step.
void DragUnderFire(RawClient &peer, Point from, Point to, Widget to_site) {
    zvtest::DragPlan plan;
    plan.from_x = from.x;
    plan.from_y = from.y;
    plan.to_x = to.x;
    plan.to_y = to.y;
    plan.operation = zvtest::DragPlan::kCopy;
    hostile::Hearing h;
    const int count = static_cast<int>(hostile::HostileRequests().size());
    plan.on_begun = [&](Atom selection) {
        hostile::SendBurst(peer, selection, XGetSelectionOwner(peer.dpy, selection), count, &h);
    };
    DragProcCount site(to_site);
    int calls_before = 0;
    plan.at_last_step = [&] { calls_before = site.calls; };
    bool answered = false;
    plan.receiver_saw = [&] {
        answered = answered || h.Listen(peer);
        return answered && site.calls > calls_before;
    };
    zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
    ASSERT_TRUE(outcome.ok) << outcome.failed;
    hostile::ExpectBurstHeard(h, count);
    EXPECT_EQ(zvtest::LiveDragContexts(), 0);
}

TEST_F(PeerRequests, EachWidgetsDragRefuses) {
    zvtest::DragDynamic();
    TextBox a("one two three");
    FieldBox f("one two three", 400);
    ListBox l(800);
    XmTextSetSelection(a.text, 4, 7, Now());
    {
        SCOPED_TRACE("the text's");
        DragUnderFire(peer, RootOf(a.text, 5), f.RootOf(0), f.field);
        EXPECT_TRUE(RunUntil([&] { return f.Value() == "twoone two three"; })) << f.Value();
    }
    XmTextFieldSetSelection(f.field, 7, 10, Now());
    {
        SCOPED_TRACE("the field's");
        DragUnderFire(peer, f.RootOf(8), RootOf(a.text, 0), a.text);
        EXPECT_TRUE(RunUntil([&] { return a.Value() == "twoone two three"; })) << a.Value();
    }
    {
        SCOPED_TRACE("the list's");
        DragUnderFire(peer, l.RootOf(2), RootOf(a.text, 0), a.text);
        EXPECT_TRUE(RunUntil([&] { return a.Value() == "twotwoone two three"; })) << a.Value();
    }
}

using hostile::DragMessage;

// Drag messages from an initiator that is not there: its window and the
// selection of its drag do not exist or are gone.  The drop sites of the
// text and the field take nothing and the process lives on.
TEST_F(PeerRequests, ForgedDragMessagesToEachDropSite) {
    zvtest::DragDynamic();
    TextBox a("one two three");
    FieldBox f("one two three", 400);
    XmTextSetSelection(a.text, 4, 7, Now());
    Window gone = XCreateSimpleWindow(peer.dpy, DefaultRootWindow(peer.dpy), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(peer.dpy, gone);
    const struct {
        const char *what;
        Window source;
        Atom handle;
    } initiators[] = {
        {"a window and a selection that do not exist", hostile::kNoSuchWindow, hostile::kNoSuchAtom},
        {"a window that is gone", gone, peer.A("ZV_GONE_DRAG")},
        {"no window, no selection", None, None},
    };
    const struct {
        Widget shell;
        Point at;
    } sites[] = {{a.shell, RootOf(a.text, 1)}, {f.shell, f.RootOf(1)}};
    for (const auto &site : sites) {
        for (const auto &initiator : initiators) {
            SCOPED_TRACE(initiator.what);
            const Window to = XtWindow(site.shell);
            DragMessage(peer, to, 0, 0, 0, initiator.source, initiator.handle);
            for (int reason : {2, 5})
                DragMessage(peer, to, reason, static_cast<Position>(site.at.x), static_cast<Position>(site.at.y),
                            initiator.source, initiator.handle);
            DragMessage(peer, to, 1, 0, 0, initiator.source, initiator.handle);
            hostile::Hearing h;
            hostile::AskPlain(peer, XA_PRIMARY);
            hostile::ListenUntilAnswered(peer, &h);
            ASSERT_TRUE(h.answered);
        }
    }
    EXPECT_EQ(a.Value(), "one two three");
    EXPECT_EQ(f.Value(), "one two three");
}

// A drop site of the program's own, on a drawing area in a shell at
// (x, 0), taking STRING: each call of its drag and drop procedures makes
// one bad request; a drop takes the text, or with `destroy` fails and
// destroys the drawing area.
struct ProgramSite {
    Widget shell = nullptr, area = nullptr;
    int drags = 0, drops = 0;
    bool destroy = false;
    std::string dropped;
    std::vector<unsigned long> bad;  // the serials of its bad requests
    static ProgramSite *site;

    explicit ProgramSite(Position x) {
        site = this;
        shell = XtVaAppCreateShell("programsite", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), XmNx, x,
                                   XmNy, 0, nullptr);
        area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, shell, XmNwidth, 120, XmNheight, 80, nullptr);
        XtRealizeWidget(shell);
        static Atom targets[1] = {XA_STRING};
        Arg args[4];
        XtSetArg(args[0], XmNimportTargets, targets);
        XtSetArg(args[1], XmNnumImportTargets, 1);
        XtSetArg(args[2], XmNdragProc, Drag);
        XtSetArg(args[3], XmNdropProc, Drop);
        XmDropSiteRegister(area, args, 4);
        zvtest::ProcessPending();
    }
    ~ProgramSite() {
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
        site = nullptr;
    }
    Point Root() const {
        Position x = 0, y = 0;
        XtTranslateCoords(area, 60, 40, &x, &y);
        return {x, y};
    }
    static void Drag(Widget w, XtPointer, XtPointer) {
        ++site->drags;
        site->bad.push_back(BadRequestOf(XtDisplay(w)));
    }
    static void Transfer(Widget, XtPointer, Atom *, Atom *type, XtPointer value, unsigned long *length, int *) {
        if (site && value && *type == XA_STRING) site->dropped.assign(static_cast<char *>(value), *length);
        XtFree(static_cast<char *>(value));
    }
    static void Drop(Widget w, XtPointer, XtPointer call) {
        auto *cb = static_cast<XmDropProcCallbackStruct *>(call);
        ++site->drops;
        site->bad.push_back(BadRequestOf(XtDisplay(w)));
        static XmDropTransferEntryRec entry = {nullptr, XA_STRING};
        Arg args[3];
        Cardinal n = 0;
        if (site->destroy || cb->dropAction != XmDROP) {
            XtSetArg(args[n], XmNtransferStatus, XmTRANSFER_FAILURE); ++n;
            XtSetArg(args[n], XmNnumDropTransfers, 0); ++n;
        } else {
            XtSetArg(args[n], XmNdropTransfers, &entry); ++n;
            XtSetArg(args[n], XmNnumDropTransfers, 1); ++n;
            XtSetArg(args[n], XmNtransferProc, Transfer); ++n;
        }
        XmDropTransferStart(cb->dragContext, args, n);
        if (site->destroy) XtDestroyWidget(w);
    }
};
ProgramSite *ProgramSite::site = nullptr;

// The drag and drop procedures of a drop site of the program's own,
// reached by another program's drag and by forged drag messages: the
// program's handler hears each bad request they make, and only those;
// the program gets its procedures back; a forged drop that the procedure
// answers with a transfer ends nothing, nor one whose procedure destroys
// the site.
TEST_F(PeerRequests, TheProgramsOwnDropProceduresStayLoud) {
    zvtest::DragDynamic();
    TextBox a("x");  // the filter is in place with the first widget
    Display *dpy = zvtest::XDisplay();
    XErrorHandler before = XSetErrorHandler(NoteError);
    const unsigned long dropped = zvcommon::DroppedPeerErrors(dpy);
    {
        ProgramSite site(800);
        XtCallbackProc drag = nullptr, drop = nullptr;
        Arg args[2];
        XtSetArg(args[0], XmNdragProc, &drag);
        XtSetArg(args[1], XmNdropProc, &drop);
        XmDropSiteRetrieve(site.area, args, 2);
        EXPECT_EQ(drag, &ProgramSite::Drag);
        EXPECT_EQ(drop, &ProgramSite::Drop);

        ToolkitPeer toolkit(ZV_PEER_PATH, 400, "peer", false);
        ASSERT_TRUE(toolkit.Ready());
        toolkit.Select(0, 4);
        zvtest::DragPlan plan;
        plan.operation = zvtest::DragPlan::kCopy;
        const std::pair<int, int> from = toolkit.RootXY(2);
        const Point to = site.Root();
        plan.from_x = from.first;
        plan.from_y = from.second;
        plan.to_x = to.x;
        plan.to_y = to.y;
        // Released only once the site's answer to the last motion is out:
        // the peer drops on what it last heard.
        zvtest::DragMessageCount messages(site.shell);
        int drags_before = 0;
        plan.at_last_step = [&] {
            drags_before = site.drags;
            messages.Reset();
        };
        plan.receiver_saw = [&] {
            if (site.drags == drags_before || messages.motions() == 0) return false;
            XSync(dpy, False);
            return true;
        };
        own_errors.clear();
        // Under heavy load the toolkit's initiator now and then ends a
        // drag with no drop although the site answered it: what is tested
        // here is whose requests are marked, so such a drag is made again.
        // Once the drive is done, a drop the peer sent has reached us.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
            ASSERT_TRUE(outcome.ok) << outcome.failed;
            XSync(dpy, False);
            zvtest::ProcessPending();
            if (messages.drops() > 0 || site.drops > 0) break;
        }
        EXPECT_TRUE(RunUntil([&] { return site.dropped == "peer"; })) << site.dropped;
        XSync(dpy, False);
        zvtest::ProcessPending();
        EXPECT_GT(site.drags, 0);
        EXPECT_EQ(site.drops, 1);
        EXPECT_EQ(own_errors, site.bad);
        EXPECT_EQ(zvcommon::DroppedPeerErrors(dpy), dropped);
    }
    // Forged drags; their errors are dropped, never the program's.  A drop
    // procedure that destroys its site makes the toolkit tell the
    // initiator at once, inside the procedure: a live window here.
    XmTextSetSelection(a.text, 0, 1, Now());  // answers the plain request
    Window gone = XCreateSimpleWindow(peer.dpy, DefaultRootWindow(peer.dpy), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(peer.dpy, gone);
    const struct {
        const char *what;
        Window source;
        Atom handle;
        bool destroy;
    } initiators[] = {
        {"a window and a selection that do not exist", hostile::kNoSuchWindow, hostile::kNoSuchAtom, false},
        {"a window that is gone", gone, peer.A("ZV_GONE_DRAG"), false},
        {"a selection that does not exist, the site destroyed", peer.win, hostile::kNoSuchAtom, true},
        {"a selection nobody holds, the site destroyed", peer.win, peer.A("ZV_GONE_DRAG"), true},
    };
    for (const auto &initiator : initiators) {
        SCOPED_TRACE(initiator.what);
        ProgramSite site(800);
        site.destroy = initiator.destroy;
        own_errors.clear();
        const Window to = XtWindow(site.shell);
        const Point at = site.Root();
        DragMessage(peer, to, 0, 0, 0, initiator.source, initiator.handle);
        for (int reason : {2, 5})
            DragMessage(peer, to, reason, static_cast<Position>(at.x), static_cast<Position>(at.y),
                        initiator.source, initiator.handle);
        DragMessage(peer, to, 1, 0, 0, initiator.source, initiator.handle);
        hostile::Hearing h;
        hostile::AskPlain(peer, XA_PRIMARY);
        hostile::ListenUntilAnswered(peer, &h);
        ASSERT_TRUE(h.answered);
        XSync(dpy, False);
        zvtest::ProcessPending();
        EXPECT_EQ(site.drops, 1);
        EXPECT_EQ(own_errors, site.bad);
        EXPECT_EQ(site.dropped, "");
        // The toolkit fails on a drop site destroyed before its drop ended.
        EXPECT_TRUE(RunUntil([] { return zvtest::LiveDragContexts() == 0; }));
    }
    XSetErrorHandler(before);
}

// The callbacks of a drag of the program's own, dropped on another
// program: the program's handler hears each bad request they make, and
// only those.
TEST_F(PeerRequests, TheProgramsOwnDragCallbacksStayLoud) {
    zvtest::DragDynamic();
    TextBox a("x");  // the filter is in place with the first widget
    Display *dpy = zvtest::XDisplay();
    XErrorHandler before = XSetErrorHandler(NoteError);
    const unsigned long dropped = zvcommon::DroppedPeerErrors(dpy);
    static std::vector<unsigned long> bad;
    static std::set<std::string> called;
    bad.clear();
    called.clear();
    zvtest::DragSource source("drag", 800);
    source.started = [](Widget context) {
        for (const char *list : {XmNtopLevelEnterCallback, XmNtopLevelLeaveCallback, XmNdropSiteEnterCallback,
                                 XmNdropSiteLeaveCallback, XmNdragMotionCallback, XmNoperationChangedCallback,
                                 XmNdropStartCallback, XmNdropFinishCallback, XmNdragDropFinishCallback})
            XtAddCallback(
                context, list,
                [](Widget w, XtPointer name, XtPointer) {
                    called.insert(static_cast<const char *>(name));
                    bad.push_back(BadRequestOf(XtDisplay(w)));
                },
                const_cast<char *>(list));
    };
    ToolkitPeer toolkit(ZV_PEER_PATH, 400, "peer", false);
    ASSERT_TRUE(toolkit.Ready());
    zvtest::DragPlan plan;
    plan.operation = zvtest::DragPlan::kCopy;
    source.Root(&plan.from_x, &plan.from_y);
    const std::pair<int, int> to = toolkit.RootXY(0);
    plan.to_x = to.first;
    plan.to_y = to.second;
    plan.at_last_step = [&] { toolkit.MarkDrag(); };
    plan.receiver_saw = [&] { return toolkit.SawDragMotion(); };
    own_errors.clear();
    const zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
    ASSERT_TRUE(outcome.ok) << outcome.failed;
    EXPECT_TRUE(toolkit.WaitValue("dragpeer")) << toolkit.Value();
    XSync(dpy, False);
    zvtest::ProcessPending();
    std::string lists;
    for (const std::string &name : called) lists += name + " ";
    for (const char *list : {"dragMotionCallback", "dropStartCallback", "dragDropFinishCallback"})
        EXPECT_NE(lists.find(list), std::string::npos) << lists;
    EXPECT_EQ(own_errors, bad);
    EXPECT_EQ(zvcommon::DroppedPeerErrors(dpy), dropped);
    XSetErrorHandler(before);
}

// A transfer in pieces (INCR) to a requestor that vanishes after the
// first piece: the owner's next piece goes to a window that is gone.
TEST_F(PeerRequests, ATransferInPiecesToARequestorThatVanishes) {
    SelectionTimeout shorter(200);
    const std::string big(700000, 'x');
    TextBox a(big);
    XmTextSetSelection(a.text, 0, static_cast<XmTextPosition>(big.size()), Now());
    for (int round = 0; round < 3; ++round) {
        Window gone = XCreateSimpleWindow(peer.dpy, DefaultRootWindow(peer.dpy), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(peer.dpy, gone, PropertyChangeMask);
        const Atom prop = peer.A("ZV_PIECES");
        XConvertSelection(peer.dpy, XA_PRIMARY, XA_STRING, prop, gone, CurrentTime);
        XFlush(peer.dpy);
        // The owner answers INCR; deleting it asks for the first piece,
        // deleting the first piece for the next: the window goes instead.
        int pieces = 0;
        bool started = false;
        ASSERT_TRUE(RunUntil([&] {
            while (XPending(peer.dpy)) {
                XEvent e;
                XNextEvent(peer.dpy, &e);
                if (e.type == SelectionNotify && e.xselection.property == prop) {
                    Atom type = None;
                    int format = 0;
                    unsigned long n = 0, after = 0;
                    unsigned char *data = nullptr;
                    XGetWindowProperty(peer.dpy, gone, prop, 0, 1, True, AnyPropertyType, &type, &format, &n,
                                       &after, &data);
                    if (data) XFree(data);
                    started = type == peer.A("INCR");
                } else if (started && e.type == PropertyNotify && e.xproperty.atom == prop &&
                           e.xproperty.state == PropertyNewValue) {
                    ++pieces;
                }
            }
            XFlush(peer.dpy);
            return pieces > 0;
        })) << "no piece came";
        XDestroyWindow(peer.dpy, gone);
        XSync(peer.dpy, False);
        hostile::Hearing h;
        hostile::AskPlain(peer, XA_PRIMARY);
        hostile::ListenUntilAnswered(peer, &h);
        ASSERT_TRUE(h.answered) << "round " << round;
    }
    EXPECT_EQ(a.Value(), big);
    // The toolkit gives the transfers up at its time-out, and must do so
    // before their owner goes (it does not forget them with the widget):
    // a time-out set later than its own ends the wait.
    EXPECT_TRUE(RunFor(400));
}

// In a child process: INSERT_SELECTION requests to the holder of
// MOTIF_DESTINATION from a selection of the child's, each sent once the
// last was taken up (the owner asked the child, or refused the request),
// then a plain request.  The child holds its answers back until the plain
// request was answered, then refuses.  Exits 0 when each INSERT_SELECTION
// was refused and the plain one answered before the last refusal (the
// first request's, which waited); 1 when refusals are missing or late, 2
// when the holder went silent.
int InsertFromASlowOwner(int count) {
    RawClient peer;
    if (peer.dpy == nullptr) return 3;
    const Atom slow = peer.A("ZV_SLOW"), destination = peer.A("MOTIF_DESTINATION");
    XSetSelectionOwner(peer.dpy, slow, peer.win, CurrentTime);
    hostile::SetAtoms(peer, peer.win, peer.A("ZV_FROM_SLOW"), {static_cast<long>(slow), XA_STRING});
    std::vector<XSelectionRequestEvent> held;
    int sent = 0, taken_up = 0, refused = 0, taken = 0, refused_before_plain = -1;
    for (int idle = 0; idle < 6000;) {
        while (sent < count && sent <= taken_up) {
            hostile::Ask(peer, destination, "INSERT_SELECTION", peer.A("ZV_FROM_SLOW"));
            if (++sent == count) hostile::AskPlain(peer, destination);
            XFlush(peer.dpy);
        }
        if (refused_before_plain >= 0) {
            for (XSelectionRequestEvent &r : held) peer.Answer(r, None, 0, nullptr, 0);
            held.clear();
        }
        if (!XPending(peer.dpy)) {
            struct pollfd fd = {ConnectionNumber(peer.dpy), POLLIN, 0};
            idle += poll(&fd, 1, 10) == 0;
            continue;
        }
        XEvent e;
        XNextEvent(peer.dpy, &e);
        if (e.type == SelectionRequest && e.xselectionrequest.selection == slow) {
            ++taken_up;
            held.push_back(e.xselectionrequest);
        } else if (e.type == SelectionNotify) {
            if (e.xselection.target == peer.A("TARGETS"))
                refused_before_plain = refused;
            else if (e.xselection.property == None)
                ++refused, ++taken_up;
            else
                ++taken, ++taken_up;
        }
        if (refused + taken == count && refused_before_plain >= 0)
            return refused == count && refused_before_plain == count - 1 ? 0 : 1;
    }
    return 2;
}

// In a child process: one INSERT_SELECTION to the holder of
// MOTIF_DESTINATION from a selection whose owner (the child) never
// answers.  Exits 0 when it was refused; otherwise, once the child has
// waited long enough, it wakes the holder (an event for its window) and
// exits 2.
int InsertFromASilentOwner() {
    RawClient peer;
    if (peer.dpy == nullptr) return 3;
    const Atom silent = peer.A("ZV_SILENT"), destination = peer.A("MOTIF_DESTINATION");
    XSetSelectionOwner(peer.dpy, silent, peer.win, CurrentTime);
    hostile::SetAtoms(peer, peer.win, peer.A("ZV_FROM_SILENT"), {static_cast<long>(silent), XA_STRING});
    hostile::Ask(peer, destination, "INSERT_SELECTION", peer.A("ZV_FROM_SILENT"));
    XFlush(peer.dpy);
    for (int idle = 0; idle < 3000;) {
        if (!XPending(peer.dpy)) {
            struct pollfd fd = {ConnectionNumber(peer.dpy), POLLIN, 0};
            idle += poll(&fd, 1, 10) == 0;
            continue;
        }
        XEvent e;
        XNextEvent(peer.dpy, &e);
        if (e.type == SelectionNotify) return e.xselection.property == None ? 0 : 1;
    }
    XEvent wake;
    std::memset(&wake, 0, sizeof wake);
    wake.xclient.type = ClientMessage;
    wake.xclient.window = XGetSelectionOwner(peer.dpy, destination);
    wake.xclient.message_type = peer.A("ZV_WAKE");
    wake.xclient.format = 32;
    XSendEvent(peer.dpy, wake.xclient.window, False, NoEventMask, &wake);
    XSync(peer.dpy, False);
    return 2;
}

// INSERT_SELECTION to the destination of the text and of the field.
struct DestinationCase {
    const char *what;
    std::function<void(TextBox &, FieldBox &)> take;  // the destination
};
const DestinationCase kDestinations[] = {
    {"the text", [](TextBox &a, FieldBox &) { ASSERT_TRUE(_XmTextSetDestinationSelection(a.text, 3, False, Now())); }},
    {"the field", [](TextBox &, FieldBox &f) { ASSERT_TRUE(_XmTextFieldSetDestination(f.field, 3, Now())); }},
};

// The first INSERT_SELECTION waits in the event loop for the slow owner;
// every one that comes meanwhile is refused at once (never a wait inside
// a wait), and plain requests are answered.
TEST_F(PeerRequests, InsertSelectionsFromASlowOwnerNeverWaitInsideAWait) {
    for (const DestinationCase &c : kDestinations) {
        SCOPED_TRACE(c.what);
        TextBox a("one two three");
        FieldBox f("one two three", 400);
        c.take(a, f);
        EXPECT_EQ(InPeerProcess([] { return InsertFromASlowOwner(10000); }, 240000), 0);
        EXPECT_EQ(a.Value(), "one two three");
        EXPECT_EQ(f.Value(), "one two three");
    }
}

// The selection's time-out ends the wait by itself: no other event has
// to come.
TEST_F(PeerRequests, AnInsertSelectionFromASilentOwnerEndsAtTheTimeOut) {
    SelectionTimeout shorter(300);
    for (const DestinationCase &c : kDestinations) {
        SCOPED_TRACE(c.what);
        TextBox a("one two three");
        FieldBox f("one two three", 400);
        c.take(a, f);
        EXPECT_EQ(InPeerProcess(InsertFromASilentOwner, 60000), 0);
        EXPECT_EQ(a.Value(), "one two three");
        EXPECT_EQ(f.Value(), "one two three");
    }
}

// The serials of the INSERT_SELECTION requests dispatched in this
// process; with `redeliver` set, each is dispatched a second time once the
// first dispatch ended (a request delivered again), after `redeliver` ran
// (the answer to the first overwrote the request's parameters).
XtEventDispatchProc dispatch_before = nullptr;
std::vector<unsigned long> insert_serials;
std::function<void()> redeliver;
Boolean NoteInsertRequests(XEvent *e) {
    const XSelectionRequestEvent &r = e->xselectionrequest;
    const bool insert = r.target == XInternAtom(r.display, "INSERT_SELECTION", False);
    if (insert) insert_serials.push_back(r.serial);
    Boolean handled = dispatch_before(e);
    if (insert && redeliver) {
        redeliver();
        XEvent again = *e;
        insert_serials.push_back(again.xselectionrequest.serial);
        handled = dispatch_before(&again);
    }
    return handled;
}

// Requests sent together reach this process with one serial when it made
// no request in between: two INSERT_SELECTION requests, the first naming
// a selection nobody holds (refused), the second another program's
// selection, which is inserted.  One request delivered twice is served
// once and then refused.
TEST_F(PeerRequests, AnInsertSelectionIsKnownByWhatItNamesNotByItsSerial) {
    ForeignOwner source(ForeignOwner::Utf8("ZV_SOURCE", "XYZ"));
    ASSERT_TRUE(source.Ready());
    Display *tk = zvtest::XDisplay();
    const Atom destination = peer.A("MOTIF_DESTINATION");
    const Atom from_nobody = peer.A("ZV_FROM_NOBODY"), from_source = peer.A("ZV_FROM_SOURCE");
    // The answers overwrite them.
    auto set_pairs = [&] {
        hostile::SetAtoms(peer, peer.win, from_nobody, {static_cast<long>(peer.A("ZV_NOBODYS_SELECTION")), XA_STRING});
        hostile::SetAtoms(peer, peer.win, from_source,
                          {static_cast<long>(peer.A("ZV_SOURCE")), static_cast<long>(peer.A("UTF8_STRING"))});
        XSync(peer.dpy, False);
    };
    for (const DestinationCase &c : kDestinations) {
        for (const bool again : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (again ? ", one request twice" : ", two requests"));
            TextBox a("one two three");
            FieldBox f("one two three", 400);
            c.take(a, f);
            set_pairs();
            insert_serials.clear();
            if (again) redeliver = set_pairs;
            dispatch_before = XtSetEventDispatcher(tk, SelectionRequest, NoteInsertRequests);
            // Nothing of this process's reaches the server between them.
            XSync(tk, False);
            if (!again) hostile::Ask(peer, destination, "INSERT_SELECTION", from_nobody);
            hostile::Ask(peer, destination, "INSERT_SELECTION", from_source);
            XSync(peer.dpy, False);
            std::vector<XSelectionEvent> heard;
            RunUntil([&] {
                while (XPending(peer.dpy)) {
                    XEvent e;
                    XNextEvent(peer.dpy, &e);
                    if (e.type == SelectionNotify) heard.push_back(e.xselection);
                }
                return heard.size() >= 2;
            });
            XtSetEventDispatcher(tk, SelectionRequest, dispatch_before);
            redeliver = nullptr;
            ASSERT_EQ(insert_serials.size(), 2u);
            EXPECT_EQ(insert_serials[0], insert_serials[1]);
            ASSERT_EQ(heard.size(), 2u);
            // Answered in the order dispatched.
            EXPECT_EQ(heard[0].property, again ? from_source : None);
            EXPECT_EQ(heard[1].property, again ? None : from_source);
            // Inserted once, where the destination's cursor is.
            std::string value = c.what == std::string("the text") ? a.Value() : f.Value();
            const std::string other = c.what == std::string("the text") ? f.Value() : a.Value();
            const size_t at = value.find("XYZ");
            ASSERT_NE(at, std::string::npos) << value;
            EXPECT_EQ(value.erase(at, 3), "one two three");
            EXPECT_EQ(other, "one two three");
        }
    }
}

// Between the check of a MULTIPLE's pairs and the toolkit's own reading of
// them, the pairs change: a dispatcher of the test's, which the check
// hands the request to (it stands behind the check on a display opened
// for this), turns the first target into one that does not exist.
Display *changing_display = nullptr;
XtEventDispatchProc toolkit_dispatch = nullptr;
RawClient *changer = nullptr;
Boolean ChangePairs(XEvent *e) {
    const XSelectionRequestEvent &r = e->xselectionrequest;
    if (changer && r.target == XInternAtom(r.display, "MULTIPLE", False)) {
        const long bad[2] = {static_cast<long>(hostile::kNoSuchAtom), static_cast<long>(changer->A("ZV_CHANGED_1"))};
        hostile::SetAtoms(*changer, r.requestor, r.property, {bad, bad + 2});
        XSync(changer->dpy, False);
    }
    return toolkit_dispatch(e);
}

// The owners: the text's PRIMARY, and the list's clipboard copy (the
// toolkit's conversion, which takes a target's name for granted).
TEST_F(PeerRequests, AMultipleWhosePairsChangeAfterTheCheck) {
    int argc = 0;
    changing_display = XtOpenDisplay(zvtest::App(), zvtest::DisplayName().c_str(), "changing", "ZvTest", nullptr, 0,
                                     &argc, nullptr);
    ASSERT_NE(changing_display, nullptr);
    toolkit_dispatch = XtSetEventDispatcher(changing_display, SelectionRequest, ChangePairs);
    {
        Widget shell = XtVaAppCreateShell("changing", "ZvTest", topLevelShellWidgetClass, changing_display, XmNx,
                                          400, XmNy, 0, nullptr);
        Widget text = XtVaCreateManagedWidget("text", xmTextWidgetClass, shell, XmNvalue, "one two three", nullptr);
        XmString item = XmStringCreateLocalized(const_cast<char *>("two"));
        Widget list = XtVaCreateManagedWidget("list", xmListWidgetClass, shell, XmNitems, &item, XmNitemCount, 1,
                                              XmNy, 100, nullptr);
        XmStringFree(item);
        XtRealizeWidget(shell);
        XSync(changing_display, False);
        zvtest::ProcessPending();
        XmTextSetSelection(text, 4, 7, XtLastTimestampProcessed(changing_display));
        XmListSelectPos(list, 1, False);
        XKeyEvent key = zvtest::KeyEvent(changing_display, XtWindow(list), XK_Insert, ControlMask);
        XtCallActionProc(list, const_cast<char *>("ListCopyToClipboard"), reinterpret_cast<XEvent *>(&key), nullptr,
                         0);
        XSync(changing_display, False);
        zvtest::ProcessPending();
        changer = &peer;
        for (const char *name : {"PRIMARY", "CLIPBOARD"}) {
            SCOPED_TRACE(name);
            const Atom selection = peer.A(name);
            ASSERT_NE(XGetSelectionOwner(peer.dpy, selection), static_cast<Window>(None));
            hostile::SetAtoms(peer, peer.win, peer.A("ZV_CHANGED"),
                              {XA_STRING, static_cast<long>(peer.A("ZV_CHANGED_1"))});
            hostile::Ask(peer, selection, "MULTIPLE", peer.A("ZV_CHANGED"));
            hostile::Hearing h;
            hostile::AskPlain(peer, selection);
            for (int i = 0; i < 2000 && !h.answered; ++i) {
                XSync(changing_display, False);
                hostile::ListenUntilAnswered(peer, &h, 10);
            }
            ASSERT_TRUE(h.answered);
            // The pair whose target is no atom was refused.
            ASSERT_EQ(h.before.size(), 1u);
            RawClient::Reply pairs = peer.Read(h.before[0]);
            ASSERT_EQ(pairs.items.size(), 2u);
            EXPECT_EQ(pairs.items[0], None);
        }
        changer = nullptr;
        char *value = XmTextGetString(text);
        EXPECT_STREQ(value, "one two three");
        XtFree(value);
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    XtCloseDisplay(changing_display);
}

// The text's and the field's PRIMARY, the list's clipboard copy.
TEST_F(PeerRequests, ABurstOf10000BadRequestsEndsWithThePlainOneAnswered) {
    TextBox a("one two three");
    FieldBox f("one two three", 400);
    ListBox l(800);
    const int count = 10000;
    const struct {
        const char *what;
        const char *selection;
        std::function<void()> take;
    } owners[] = {
        {"the text", "PRIMARY", [&] { XmTextSetSelection(a.text, 4, 7, Now()); }},
        {"the field", "PRIMARY", [&] { XmTextFieldSetSelection(f.field, 4, 7, Now()); }},
        {"the list", "CLIPBOARD", [&] { l.Copy(); }},
    };
    for (const auto &o : owners) {
        SCOPED_TRACE(o.what);
        o.take();
        zvtest::ProcessPending();
        const Atom selection = peer.A(o.selection);
        hostile::ExpectBurstHeard(hostile::Burst(peer, selection, XGetSelectionOwner(peer.dpy, selection), count),
                                  count);
        EXPECT_EQ(a.Value(), "one two three");
        EXPECT_EQ(f.Value(), "one two three");
    }
}

// The real editor with a change not saved yet: first a word of its
// document selected (the text owns PRIMARY), then the word in the Find
// dialog's field (the field owns it).
TEST_F(PeerRequests, TheEditorLivesOnWithItsDocumentUnchanged) {
    zvtest::EditorSession ed;
    zvtest::WriteFile(ed.Path("doc.txt"), "one two three\n");
    ASSERT_TRUE(ed.Start({ed.Path("doc.txt")})) << ed.Stderr();
    ed.FocusMain();
    zvtest::EditorSession::Keys("End x ctrl+Home shift+F3");
    Window find = ed.WaitDialog("find dialog");
    ASSERT_NE(find, 0u);
    ed.Focus(find);
    zvtest::EditorSession::Type("two");
    zvtest::EditorSession::Keys("Return");
    zvtest::EditorState before =
        ed.DumpUntil([](const zvtest::EditorState &st) { return st["saved"] == "0" && st["selection"] == "4 7"; });
    ASSERT_EQ(before.text, "one two threex\n");
    ASSERT_EQ(before["selection"], "4 7");
    const Window text_owner = XGetSelectionOwner(peer.dpy, XA_PRIMARY);
    ASSERT_NE(text_owner, static_cast<Window>(None));

    ExpectEachRefusedOrDropped(peer, XA_PRIMARY, [] {});
    hostile::ExpectBurstHeard(hostile::Burst(peer, XA_PRIMARY, text_owner, 10000), 10000);
    zvtest::EditorState after = ed.Dump();
    ASSERT_TRUE(after.valid) << "the editor ended: " << ed.Stderr();
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after["selection"], "4 7");
    EXPECT_EQ(after["saved"], "0");

    // The Find dialog again: its field still holds the word; selected.
    ed.FocusMain();
    zvtest::EditorSession::Keys("shift+F3");
    find = ed.WaitDialog("find dialog");
    ASSERT_NE(find, 0u);
    ed.Focus(find);
    zvtest::EditorSession::Keys("ctrl+slash");  // select-all
    for (int i = 0; i < 200 && XGetSelectionOwner(peer.dpy, XA_PRIMARY) == text_owner; ++i) ed.Dump();
    const Window field_owner = XGetSelectionOwner(peer.dpy, XA_PRIMARY);
    ASSERT_NE(field_owner, text_owner);
    ASSERT_NE(field_owner, static_cast<Window>(None));
    ExpectEachRefusedOrDropped(peer, XA_PRIMARY, [] {});
    hostile::ExpectBurstHeard(hostile::Burst(peer, XA_PRIMARY, field_owner, 10000), 10000);
    after = ed.Dump();
    ASSERT_TRUE(after.valid) << "the editor ended: " << ed.Stderr();
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after["saved"], "0");
}

}  // namespace

