// Drag and drop of the text field with a real drag context: both ways with
// a peer built only on the installed toolkit's own XmTextField (another
// process), as copy and as move, a move refused by the source; and the
// drop side in this process: a drag offering only TEXT, a move onto the
// field's own selection, maxLength on move and copy, a pendingDelete drop.
// The pointer is driven through XTest from a connection of its own, one
// step at a time: each step waits, with a deadline, for what the other
// side reports (the drag started, the drag entered the drop site, the
// operation changed, the drop arrived, the drag ended).
#include "field_view.h"
#include "program.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/DragDrop.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>

using texttest::Program;
using texttest::RunUntil;
using zvtest::FieldOptions;
using zvtest::FieldView;

namespace {

constexpr int kWait = 8000;  // ms for each step of a drag

struct Point {
    int x, y;
};

std::string Value(Widget w) {
    char *s = XmTextFieldGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

// The root point just right of position p's boundary in a field of ours.
Point RootOf(Widget w, XmTextPosition p) {
    Position x = 0, y = 0, rx = 0, ry = 0;
    XmTextFieldPosToXY(w, p, &x, &y);
    XtTranslateCoords(w, static_cast<Position>(x + 1), static_cast<Position>(y - 2), &rx, &ry);
    return {rx, ry};
}

void DragDynamic() {
    XtVaSetValues(XmGetXmDisplay(zvtest::XDisplay()), XmNdragInitiatorProtocolStyle, XmDRAG_DYNAMIC,
                  XmNdragReceiverProtocolStyle, XmDRAG_DYNAMIC, nullptr);
}

// One side of a drag, as the driver sees it.  The checks never block: a
// drag started in this process runs the toolkit's own loop until it ends,
// so the driver steps from a time-out inside that loop.
struct DragEnd {
    virtual ~DragEnd() = default;
    virtual void Reset() = 0;
    virtual bool Started() = 0;    // a drag started here
    virtual bool Entered() = 0;    // a drag entered this drop site
    virtual bool Dropped() = 0;    // something was dropped here
    virtual bool Finished() = 0;   // the drag started here has ended
};

// ---- This process: drags started here and drops on our fields. ----

struct Seen {
    int started = 0, finished = 0, entered = 0, operations = 0, drops = 0;
    unsigned char last_operation = 0, last_status = 0;
    std::string exports;  // the last dropped drag's export targets
};
Seen seen;
std::map<Widget, std::pair<XtCallbackProc, XtCallbackProc>> site_procs;

void WatchedDragProc(Widget w, XtPointer c, XtPointer d) {
    auto *cb = static_cast<XmDragProcCallbackStruct *>(d);
    XtCallbackProc proc = site_procs[w].first;
    if (proc) proc(w, c, d);
    if (cb->reason == XmCR_DROP_SITE_ENTER_MESSAGE) {
        ++seen.entered;
        seen.last_status = cb->dropSiteStatus;
    }
    if (cb->reason == XmCR_OPERATION_CHANGED) {
        ++seen.operations;
        seen.last_operation = cb->operation;
    }
}

void WatchedDropProc(Widget w, XtPointer c, XtPointer d) {
    auto *cb = static_cast<XmDropProcCallbackStruct *>(d);
    ++seen.drops;
    seen.last_operation = cb->operation;
    Atom *targets = nullptr;
    Cardinal n = 0;
    XtVaGetValues(cb->dragContext, XmNexportTargets, &targets, XmNnumExportTargets, &n, nullptr);
    seen.exports.clear();
    for (Cardinal i = 0; i < n; ++i) {
        char *name = XGetAtomName(XtDisplay(w), targets[i]);
        seen.exports += std::string(i ? " " : "") + name;
        XFree(name);
    }
    XtCallbackProc proc = site_procs[w].second;
    if (proc) proc(w, c, d);
}

// Counts what reaches the field's own drop-site procedures.
void WatchDropSite(Widget w) {
    XtCallbackProc drag = nullptr, drop = nullptr;
    Arg a[2];
    XtSetArg(a[0], XmNdragProc, &drag);
    XtSetArg(a[1], XmNdropProc, &drop);
    XmDropSiteRetrieve(w, a, 2);
    ASSERT_NE(drop, nullptr);
    site_procs[w] = {drag, drop};
    XtSetArg(a[0], XmNdragProc, WatchedDragProc);
    XtSetArg(a[1], XmNdropProc, WatchedDropProc);
    XmDropSiteUpdate(w, a, 2);
}

void DragFinished(Widget, XtPointer, XtPointer) { ++seen.finished; }

void WatchDragContext(XtPointer time, XtIntervalId *) {
    Widget dc = XmGetDragContext(zvtest::TopLevel(), static_cast<Time>(reinterpret_cast<uintptr_t>(time)));
    if (dc) XtAddCallback(dc, XmNdragDropFinishCallback, DragFinished, nullptr);
}

void DragStarts(Widget, XtPointer, XtPointer d) {
    auto *cb = static_cast<XmDragStartCallbackStruct *>(d);
    if (!cb->doit) return;
    ++seen.started;
    XtAppAddTimeOut(zvtest::App(), 0, WatchDragContext,
                    reinterpret_cast<XtPointer>(static_cast<uintptr_t>(cb->event->xbutton.time)));
}

void WatchDragStarts() {
    static bool done = false;
    if (done) return;
    done = true;
    XtAddCallback(XmGetXmDisplay(zvtest::XDisplay()), XmNdragStartCallback, DragStarts, nullptr);
}

struct Here : DragEnd {
    Seen at;
    void Reset() override { at = seen; }
    bool Started() override { return seen.started > at.started; }
    bool Entered() override { return seen.entered > at.entered; }
    bool Dropped() override { return seen.drops > at.drops; }
    bool Finished() override { return seen.finished > at.finished; }
};

// ---- The peer: the installed toolkit's own XmTextField. ----

constexpr int kPeerX = 400;

struct FieldPeer : DragEnd {
    Program program;
    size_t seen_at = 0;
    FieldPeer(const std::string &text, bool refuse_delete) : program(Args(text, refuse_delete)) {}
    static std::vector<std::string> Args(const std::string &text, bool refuse) {
        std::vector<std::string> a = {ZV_FIELD_PEER_PATH, std::to_string(kPeerX), "0", text};
        if (refuse) a.push_back("refuse-delete");
        for (const char *r : {"*dragInitiatorProtocolStyle: drag_dynamic",
                              "*dragReceiverProtocolStyle: drag_dynamic"}) {
            a.push_back("-xrm");
            a.push_back(r);
        }
        return a;
    }
    bool Ready() { return program.WaitLine("ready", &seen_at) == "ready"; }
    std::string Line(const std::string &prefix) { return program.WaitLine(prefix, &seen_at, kWait); }
    std::string Value() {
        program.Send("value\n");
        std::string line = Line("value ");
        return line.empty() ? "<no answer>" : line.substr(6);
    }
    // Waits for the peer to report `value` (it reports every change).
    bool WaitValue(const std::string &value) {
        size_t from = seen_at;
        for (int i = 0; i < 10; ++i) {
            std::string line = program.WaitLine("value ", &from, 2000);
            if (line == "value " + value) {
                seen_at = from;
                return true;
            }
            if (line.empty()) break;
        }
        return Value() == value;
    }
    Point RootXY(XmTextPosition p) {
        program.Send("xy " + std::to_string(p) + "\n");
        Point pt = {-1, -1};
        std::sscanf(Line("xy ").c_str(), "xy %d %d", &pt.x, &pt.y);
        return {pt.x + 1, pt.y - 2};
    }
    std::string Targets(const char *selection) {
        program.Send(std::string("targets ") + selection + "\n");
        return Line("targets");
    }
    void Select(int left, int right) {
        program.Send("select " + std::to_string(left) + " " + std::to_string(right) + "\n");
        Value();  // the selection is made once this is answered
    }
    // Whether the peer reported a line starting with `prefix` since Reset.
    size_t reports = 0;
    bool Report(const char *prefix) {
        program.Read();
        for (size_t pos = reports; pos < program.output.size();) {
            size_t nl = program.output.find('\n', pos);
            if (nl == std::string::npos) break;
            if (program.output.compare(pos, std::strlen(prefix), prefix) == 0) return true;
            pos = nl + 1;
        }
        return false;
    }
    void Reset() override {
        program.Read();
        reports = program.output.size();
    }
    // The last line starting with `prefix`.
    std::string Last(const char *prefix) {
        program.Read();
        std::string found;
        for (size_t pos = 0, nl; (nl = program.output.find('\n', pos)) != std::string::npos; pos = nl + 1)
            if (program.output.compare(pos, std::strlen(prefix), prefix) == 0)
                found = program.output.substr(pos, nl - pos);
        return found;
    }
    bool Started() override { return Report("dragging"); }
    bool Entered() override { return Report("enter "); }
    bool Dropped() override { return Report("drop "); }
    bool Finished() override { return Report("finished"); }
};

// ---- The pointer, from a connection of its own. ----

struct Pointer {
    Display *dpy = XOpenDisplay(zvtest::DisplayName().c_str());
    ~Pointer() {
        if (dpy) XCloseDisplay(dpy);
    }
    Pointer() = default;
    Pointer(const Pointer &) = delete;
    Pointer &operator=(const Pointer &) = delete;
    void Move(Point p) {
        XTestFakeMotionEvent(dpy, -1, p.x, p.y, 0);
        XSync(dpy, False);
    }
    void Button(unsigned int b, bool down) {
        XTestFakeButtonEvent(dpy, b, down, 0);
        XSync(dpy, False);
    }
    void Key(KeySym k, bool down) {
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), down, 0);
        XSync(dpy, False);
    }
};

// Drags from `from` (in the source) to `to` (in the receiver) with button
// 2, as a copy (Control held) or a move, one step at
// a time: a step that waits goes on once the side it waits for reported
// it, and fails after kWait, cancelling the drag (Escape, release).  The
// steps run from a 10 ms time-out, which the toolkit's own drag loop keeps
// running too; the result is ready once the source's drag has ended.
class DragDriver {
public:
    DragDriver(Pointer &pointer, DragEnd &source, Point from, DragEnd &receiver, Point to, bool copy)
        : pointer_(pointer), source_(source), receiver_(receiver) {
        source.Reset();
        receiver.Reset();
        auto act = [this](std::function<void()> f) { steps_.push_back({nullptr, std::move(f), nullptr}); };
        auto wait = [this](const char *what, std::function<bool()> f) { steps_.push_back({what, nullptr, f}); };
        // Control held from the press on: the drag starts as a copy.
        if (copy) act([=] { pointer_.Key(XK_Control_L, true); });
        act([=] { pointer_.Move(from); });
        act([=] { pointer_.Button(2, true); });
        wait("no drag started", [this] { return source_.Started(); });
        for (int i = 1; i <= 4; ++i)
            act([=] { pointer_.Move({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}); });
        wait("the drag never entered the drop site", [this] { return receiver_.Entered(); });
        act([=] { pointer_.Button(2, false); });
        wait("nothing was dropped", [this] { return receiver_.Dropped(); });
        if (copy) act([=] { pointer_.Key(XK_Control_L, false); });
        wait("the drag did not end", [this] { return source_.Finished(); });
    }

    ::testing::AssertionResult Run() {
        deadline_ = Clock::now() + std::chrono::milliseconds(kWait);
        id_ = XtAppAddTimeOut(zvtest::App(), 1, Tick, this);
        // The deadlines are the driver's; this bound only keeps a test
        // from waiting on a driver that stopped.
        RunUntil([this] { return done_; }, 20 * kWait);
        if (!done_) {
            XtRemoveTimeOut(id_);
            return ::testing::AssertionFailure() << "the drag driver stopped";
        }
        if (failure_) return ::testing::AssertionFailure() << failure_;
        return ::testing::AssertionSuccess();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Step {
        const char *what;
        std::function<void()> act;
        std::function<bool()> ready;
    };

    static void Tick(XtPointer closure, XtIntervalId *) {
        auto *d = static_cast<DragDriver *>(closure);
        d->Step1();
        if (!d->done_) d->id_ = XtAppAddTimeOut(zvtest::App(), 10, Tick, d);
    }

    void Step1() {
        while (next_ < steps_.size()) {
            Step &s = steps_[next_];
            if (s.act) {
                s.act();
                ++next_;
                continue;
            }
            if (s.ready()) {
                ++next_;
                deadline_ = Clock::now() + std::chrono::milliseconds(kWait);
                continue;
            }
            if (Clock::now() < deadline_) return;
            Fail(s.what);
            return;
        }
        done_ = true;
    }

    // Ends a drag that went wrong: Escape cancels it, the release lets
    // the pointer go; then waits (bounded) for the source to end it.
    void Fail(const char *what) {
        if (!failure_) {
            failure_ = what;
            pointer_.Key(XK_Escape, true);
            pointer_.Key(XK_Escape, false);
            pointer_.Button(2, false);
            pointer_.Key(XK_Control_L, false);
            steps_.clear();
            next_ = 0;
            deadline_ = Clock::now() + std::chrono::milliseconds(kWait);
            steps_.push_back({"", nullptr, [this] { return !source_.Started() || source_.Finished(); }});
            return;
        }
        done_ = true;  // the cancel did not end it either
    }

    Pointer &pointer_;
    DragEnd &source_, &receiver_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    Clock::time_point deadline_;
    XtIntervalId id_ = 0;
    const char *failure_ = nullptr;
    bool done_ = false;
};

::testing::AssertionResult DragAndDrop(Pointer &pointer, DragEnd &source, Point from, DragEnd &receiver,
                                       Point to, bool copy) {
    DragDriver driver(pointer, source, from, receiver, to, copy);
    return driver.Run();
}

class FieldDnd : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        zvtest::TopLevel();
        DragDynamic();
        WatchDragStarts();
    }
    zvtest::FieldLayerSettings layer_;
};

// Our field, in a shell at (x, y), watched as a drop site.
struct Ours {
    FieldView view;
    explicit Ours(const std::string &value, int x = 0, int y = 0, std::vector<Arg> args = {})
        : view(value, Options(args)) {
        XtVaSetValues(view.shell(), XmNx, x, XmNy, y, nullptr);
        view.Realize();
        WatchDropSite(view.widget());
        XtAddCallback(
            view.widget(), XmNvalueChangedCallback,
            [](Widget, XtPointer c, XtPointer) { ++*static_cast<int *>(c); }, &changes);
        RunUntil([&] { return XtIsRealized(view.widget()); }, 2000);
    }
    static FieldOptions Options(std::vector<Arg> args) {
        FieldOptions o;
        o.realize = false;
        o.font = "fixed";
        o.args = std::move(args);
        return o;
    }
    Widget w() const { return view.widget(); }
    int changes = 0;  // value-changed calls
};

}  // namespace

// ---- With the installed toolkit's own text field in another process. ----

TEST_F(FieldDnd, TheInstalledToolkitReadsOurTargets) {
    Ours a("hello world");
    FieldPeer peer("peer", false);
    ASSERT_TRUE(peer.Ready());
    XmTextFieldSetSelection(a.w(), 0, 5, texttest::RawClient().ServerTime());
    EXPECT_EQ(peer.Targets("PRIMARY"),
              "targets STRING TARGETS MULTIPLE TIMESTAMP INSERT_SELECTION COMPOUND_TEXT TEXT STRING DELETE");
}

TEST_F(FieldDnd, DragAndDropBothWaysWithTheInstalledToolkitsField) {
    struct Case {
        const char *what;
        bool from_us, copy, refuse;
        std::string ours_after, peer_after;
    } cases[] = {
        {"copy to the peer", true, true, false, "hello world", "hellopeer"},
        {"move to the peer", true, false, false, " world", "hellopeer"},
        {"copy from the peer", false, true, false, "peerhello world", "peer"},
        {"move from the peer", false, false, false, "peerhello world", ""},
        {"refused move to the peer", true, false, true, "hello world", "hellopeer"},
        {"refused move from the peer", false, false, true, "peerhello world", "peer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Ours a("hello world");
        // Our refusals come from our own verification, the peer's from its.
        if (c.refuse && c.from_us)
            XtAddCallback(
                a.w(), XmNmodifyVerifyCallback,
                [](Widget, XtPointer, XtPointer call) {
                    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
                    if (cb->text->length == 0) cb->doit = False;
                },
                nullptr);
        FieldPeer peer("peer", c.refuse && !c.from_us);
        ASSERT_TRUE(peer.Ready());
        Pointer pointer;
        ASSERT_NE(pointer.dpy, nullptr);
        Here here;
        if (c.from_us) {
            XmTextFieldSetSelection(a.w(), 0, 5, texttest::RawClient().ServerTime());
            ASSERT_TRUE(DragAndDrop(pointer, here, RootOf(a.w(), 2), peer, peer.RootXY(0), c.copy))
                << peer.program.output;
            EXPECT_TRUE(peer.WaitValue(c.peer_after)) << peer.Value();
            // The peer's drop site sees our four export targets (the
            // protocol's table keeps them in atom order).
            EXPECT_EQ(peer.Last("drop "), std::string("drop ") + (c.copy ? "2" : "1") +
                                              " STRING STRING COMPOUND_TEXT TEXT");
            if (!c.copy && !c.refuse) {
                EXPECT_TRUE(RunUntil([&] { return Value(a.w()) == c.ours_after; }));
            }
        } else {
            peer.Select(0, 4);
            ASSERT_TRUE(DragAndDrop(pointer, peer, peer.RootXY(2), here, RootOf(a.w(), 0), c.copy))
                << peer.program.output;
            EXPECT_TRUE(RunUntil([&] { return Value(a.w()) == c.ours_after; })) << Value(a.w());
            EXPECT_TRUE(peer.WaitValue(c.peer_after)) << peer.Value();
            EXPECT_EQ(seen.last_operation, c.copy ? XmDROP_COPY : XmDROP_MOVE);
        }
        EXPECT_EQ(Value(a.w()), c.ours_after);
        EXPECT_EQ(peer.Value(), c.peer_after);
    }
}

// ---- The drop side in this process, with a real drag context. ----

namespace {

// A drag source of the test's own: a button-2 press on its window starts a
// drag offering `exports`, answering every text target with `text` as
// STRING and DELETE with nothing; the targets it was asked for are noted.
struct TestSource {
    Widget shell = nullptr, area = nullptr;
    std::string text;
    std::vector<Atom> exports;
    unsigned char operations = XmDROP_COPY;
    std::vector<std::string> asked;
    static TestSource *current;

    TestSource(const std::string &value, std::vector<const char *> targets, int x, int y) : text(value) {
        current = this;
        Display *dpy = zvtest::XDisplay();
        for (const char *t : targets) exports.push_back(XInternAtom(dpy, t, False));
        shell = XtVaAppCreateShell("source", "ZvTest", applicationShellWidgetClass, dpy, XmNx, x, XmNy, y,
                                   nullptr);
        area = XtVaCreateManagedWidget("area", widgetClass, shell, XmNwidth, 80, XmNheight, 30, nullptr);
        XtAddEventHandler(area, ButtonPressMask, False, Press, this);
        XtRealizeWidget(shell);
        RunUntil([&] { return XtIsRealized(area); }, 2000);
        zvtest::ProcessPending();
    }
    ~TestSource() {
        current = nullptr;
        XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    TestSource(const TestSource &) = delete;
    TestSource &operator=(const TestSource &) = delete;

    Point Root() const {
        Position rx = 0, ry = 0;
        XtTranslateCoords(area, 40, 15, &rx, &ry);
        return {rx, ry};
    }

    static Boolean Convert(Widget dc, Atom *, Atom *target, Atom *type, XtPointer *value, unsigned long *length,
                           int *format) {
        TestSource *s = current;
        if (s == nullptr) return False;
        char *name = XGetAtomName(XtDisplay(dc), *target);
        s->asked.push_back(name);
        XFree(name);
        if (*target == XInternAtom(XtDisplay(dc), "DELETE", False)) {
            *type = XInternAtom(XtDisplay(dc), "NULL", False);
            *value = nullptr;
            *length = 0;
            *format = 8;
            return True;
        }
        *type = XA_STRING;
        *value = XtMalloc(static_cast<Cardinal>(s->text.size() + 1));
        std::memcpy(*value, s->text.c_str(), s->text.size() + 1);
        *length = s->text.size();
        *format = 8;
        return True;
    }

    static void Press(Widget w, XtPointer closure, XEvent *event, Boolean *) {
        auto *s = static_cast<TestSource *>(closure);
        if (event->xbutton.button != Button2) return;
        Arg a[4];
        XtSetArg(a[0], XmNexportTargets, s->exports.data());
        XtSetArg(a[1], XmNnumExportTargets, s->exports.size());
        XtSetArg(a[2], XmNconvertProc, Convert);
        XtSetArg(a[3], XmNdragOperations, s->operations);
        XmDragStart(w, event, a, 4);
    }
};
TestSource *TestSource::current = nullptr;

}  // namespace

TEST_F(FieldDnd, ADragOfferingOnlyTextIsTransferredAsText) {
    Ours a("abc");
    TestSource source("dropped", {"TEXT"}, 0, 100);
    Pointer pointer;
    ASSERT_NE(pointer.dpy, nullptr);
    Here here;
    ASSERT_TRUE(DragAndDrop(pointer, here, source.Root(), here, RootOf(a.w(), 1), false));
    EXPECT_EQ(seen.exports, "TEXT");
    EXPECT_EQ(source.asked, std::vector<std::string>{"TEXT"});
    EXPECT_EQ(Value(a.w()), "adroppedbc");
    EXPECT_EQ(XmTextFieldGetCursorPosition(a.w()), 8);
}

// With pendingDelete, a drop strictly inside the selection replaces it; a
// drop on its first or last position inserts beside it.
TEST_F(FieldDnd, APendingDeleteDropReplacesOnlyStrictlyInside) {
    struct Case {
        XmTextPosition at;
        const char *after;
    } cases[] = {{3, "abXYef"}, {2, "abXYcdef"}, {4, "abcdXYef"}, {5, "abcdeXYf"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        Ours a("abcdef");
        ASSERT_TRUE(reinterpret_cast<XmTextFieldWidget>(a.w())->text.pending_delete);
        XmTextFieldSetSelection(a.w(), 2, 4, texttest::RawClient().ServerTime());
        TestSource source("XY", {"STRING"}, 0, 100);
        Pointer pointer;
        Here here;
        ASSERT_TRUE(DragAndDrop(pointer, here, source.Root(), here, RootOf(a.w(), c.at), false));
        EXPECT_TRUE(RunUntil([&] { return Value(a.w()) != "abcdef"; }, 2000));
        EXPECT_EQ(Value(a.w()), c.after);
    }
}

// The field's own selection dragged within the field: a move onto the
// selection (ends included) is refused; a move elsewhere moves it, even
// with maxLength reached; a copy past maxLength inserts nothing.
TEST_F(FieldDnd, DragsWithinTheFieldItself) {
    struct Case {
        const char *what;
        XmTextPosition to;
        bool copy;
        int max_length;
        const char *after;
    } cases[] = {
        {"move inside the selection", 3, false, 100, "hello world"},
        {"move onto its start", 0, false, 100, "hello world"},
        {"move onto its end", 5, false, 100, "hello world"},
        {"move elsewhere", 8, false, 100, " wohellorld"},
        {"move at maxLength", 8, false, 11, " wohellorld"},
        {"copy elsewhere", 8, true, 100, "hello wohellorld"},
        {"copy past maxLength", 8, true, 11, "hello world"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Ours a("hello world", 0, 0, {zvtest::A(XmNmaxLength, c.max_length)});
        XmTextFieldSetSelection(a.w(), 0, 5, texttest::RawClient().ServerTime());
        Pointer pointer;
        Here here;
        ASSERT_TRUE(DragAndDrop(pointer, here, RootOf(a.w(), 2), here, RootOf(a.w(), c.to), c.copy));
        RunUntil([&] { return Value(a.w()) == c.after; }, 2000);
        EXPECT_EQ(Value(a.w()), c.after);
        if (std::string(c.after) == "hello world") {
            EXPECT_EQ(a.changes, 0) << "nothing was transferred";
        }
    }
}

// A drop calls out (modify-verify, value-changed, motion-verify): a
// callback that destroys the field or changes its text leaves the drop
// and the move's DELETE answer with nothing freed read and no position
// beyond the text.
TEST_F(FieldDnd, CallbacksDuringADropMayDestroyTheFieldOrChangeItsText) {
    struct Case {
        const char *what;
        const char *list;
        bool destroy;
    } cases[] = {
        {"modify-verify destroys", XmNmodifyVerifyCallback, true},
        {"value-changed destroys", XmNvalueChangedCallback, true},
        {"motion-verify destroys", XmNmotionVerifyCallback, true},
        {"modify-verify changes the text", XmNmodifyVerifyCallback, false},
        {"value-changed changes the text", XmNvalueChangedCallback, false},
        {"motion-verify changes the text", XmNmotionVerifyCallback, false},
    };
    for (const Case &c : cases) {
        for (unsigned char operation : {XmDROP_MOVE, XmDROP_COPY}) {
            SCOPED_TRACE(std::string(c.what) + (operation == XmDROP_MOVE ? ", move" : ", copy"));
            auto a = std::make_unique<Ours>("abcdef");
            Widget w = a->w();
            struct Act {
                bool destroy;
                Widget shell;
                int calls = 0;
            } act{c.destroy, a->view.shell()};
            XtAddCallback(
                w, c.list,
                [](Widget field, XtPointer closure, XtPointer) {
                    auto *x = static_cast<Act *>(closure);
                    if (++x->calls > 1) return;
                    if (x->destroy)
                        XtDestroyWidget(x->shell);
                    else
                        XmTextFieldSetString(field, const_cast<char *>("x"));
                },
                &act);
            bool destroyed = false;
            XtAddCallback(
                w, XmNdestroyCallback, [](Widget, XtPointer d, XtPointer) { *static_cast<bool *>(d) = true; },
                &destroyed);
            TestSource source("XY", {"STRING"}, 0, 100);
            source.operations = XmDROP_MOVE | XmDROP_COPY;
            Pointer pointer;
            Here here;
            ASSERT_TRUE(
                DragAndDrop(pointer, here, source.Root(), here, RootOf(w, 4), operation == XmDROP_COPY));
            // Let the move's DELETE answer and the transfer's end come in.
            RunUntil([&] { return destroyed || !source.asked.empty(); }, 2000);
            zvtest::ProcessPending();
            if (destroyed) {
                a->view.Forget();
                continue;
            }
            EXPECT_LE(XmTextFieldGetCursorPosition(w), XmTextFieldGetLastPosition(w));
            XmTextPosition l = 0, r = 0;
            if (XmTextFieldGetSelectionPosition(w, &l, &r)) {
                EXPECT_LE(r, XmTextFieldGetLastPosition(w));
            }
        }
    }
}
