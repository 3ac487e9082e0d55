// Drag and drop of the text field with a real drag context: both ways with
// a peer built only on the installed toolkit's own XmTextField (another
// process), as copy and as move, a move refused by the source; and the
// drop side in this process: a drag offering only TEXT, a move onto the
// field's own selection, maxLength on move and copy, a pendingDelete drop.
// The pointer is driven step by step by the shared drag driver
// (drag_drive.h): each step waits, with a deadline, for the last to show,
// and the receiver's step for the drag messages it reports.
#include "drag_drive.h"
#include "hang.h"
#include "field_view.h"
#include "program.h"

#include <X11/keysym.h>
#include <Xm/DragDrop.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

using texttest::Program;
using texttest::RunUntil;
using zvtest::FieldOptions;
using zvtest::FieldView;

namespace {

constexpr int kWait = zvtest::kHangMs;  // ms for each step of a drag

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

// ---- This process: drops on our fields. ----

struct Seen {
    int drops = 0;
    int site_messages = 0;  // enter and motion messages at our drop sites
    unsigned char last_operation = 0, last_status = 0;
    std::string exports;  // the last dropped drag's export targets
};
Seen seen;
std::map<Widget, std::pair<XtCallbackProc, XtCallbackProc>> site_procs;

void WatchedDragProc(Widget w, XtPointer c, XtPointer d) {
    auto *cb = static_cast<XmDragProcCallbackStruct *>(d);
    XtCallbackProc proc = site_procs[w].first;
    if (proc) proc(w, c, d);
    if (cb->reason == XmCR_DROP_SITE_ENTER_MESSAGE || cb->reason == XmCR_DROP_SITE_MOTION_MESSAGE)
        ++seen.site_messages;
    if (cb->reason == XmCR_DROP_SITE_ENTER_MESSAGE) {
        seen.last_status = cb->dropSiteStatus;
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

// ---- The peer: the installed toolkit's own XmTextField. ----

constexpr int kPeerX = 400;

struct FieldPeer : texttest::ToolkitPeer {
    FieldPeer(const std::string &text, bool refuse_delete)
        : ToolkitPeer(ZV_FIELD_PEER_PATH, kPeerX, text, refuse_delete) {}
    Point RootXY(XmTextPosition p) {
        std::pair<int, int> root = ToolkitPeer::RootXY(p);
        return {root.first, root.second};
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
};

// Drags from `from` to `to` with button 2, as a copy (Control) or a move
// (the default); `mark` is called at the last step and `saw` then tells
// that the receiver has seen the drag at the drop site.
::testing::AssertionResult DragAndDrop(Point from, Point to, bool copy, std::function<void()> mark,
                                       std::function<bool()> saw) {
    zvtest::DragPlan plan;
    plan.from_x = from.x;
    plan.from_y = from.y;
    plan.to_x = to.x;
    plan.to_y = to.y;
    plan.operation = copy ? zvtest::DragPlan::kCopy : zvtest::DragPlan::kDefault;
    plan.at_last_step = std::move(mark);
    plan.receiver_saw = std::move(saw);
    plan.deadline_ms = kWait;
    zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
    if (!outcome.ok) return ::testing::AssertionFailure() << outcome.failed;
    return ::testing::AssertionSuccess();
}

// Onto the peer: it reports every drag message it receives.
::testing::AssertionResult DragToPeer(Point from, FieldPeer &peer, Point to, bool copy) {
    return DragAndDrop(
        from, to, copy, [&peer] { peer.MarkDrag(); }, [&peer] { return peer.SawDragMotion(); });
}

// Onto a field of ours: its drop site has been told of the drag (a drag
// from this process sends no messages between windows).
::testing::AssertionResult DragToUs(Point from, Point to, bool copy) {
    auto mark = std::make_shared<int>(0);
    return DragAndDrop(
        from, to, copy, [mark] { *mark = seen.site_messages; }, [mark] { return seen.site_messages > *mark; });
}

class FieldDnd : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        zvtest::TopLevel();
        zvtest::DragDynamic();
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
        RunUntil([&] { return XtIsRealized(view.widget()); }, zvtest::kHangMs);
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
              "targets ISO8859-6.8X UTF8_STRING TARGETS MULTIPLE TIMESTAMP INSERT_SELECTION COMPOUND_TEXT TEXT STRING "
              "DELETE");
    XmTextFieldInsert(a.w(), 11, const_cast<char *>("!"));  // takes the destination
    ASSERT_EQ(XGetSelectionOwner(zvtest::XDisplay(), XInternAtom(zvtest::XDisplay(), "MOTIF_DESTINATION", False)),
              XtWindow(a.w()));
    EXPECT_EQ(peer.Targets("MOTIF_DESTINATION"), "targets STRING TARGETS MULTIPLE TIMESTAMP INSERT_SELECTION");
}

TEST_F(FieldDnd, DragAndDropBothWaysWithTheInstalledToolkitsField) {
    for (const zvtest::PeerDragCase &c : zvtest::kPeerDragCases) {
        SCOPED_TRACE(c.what);
        Ours a("hello world");
        // Our refusals come from our own verification, the peer's from its.
        if (c.refuse && c.from_us) XtAddCallback(a.w(), XmNmodifyVerifyCallback, zvtest::RefuseDeletions, nullptr);
        FieldPeer peer("peer", c.refuse && !c.from_us);
        ASSERT_TRUE(peer.Ready());
        if (c.from_us) {
            XmTextFieldSetSelection(a.w(), 0, 5, texttest::RawClient().ServerTime());
            ASSERT_TRUE(DragToPeer(RootOf(a.w(), 2), peer, peer.RootXY(0), c.copy))
                << peer.program.output;
            EXPECT_TRUE(peer.WaitValue(c.peer_after)) << peer.Value();
            // The peer's drop site sees our five export targets (the
            // protocol's table keeps them in atom order).
            EXPECT_EQ(peer.Last("drop "), std::string("drop ") + (c.copy ? "2" : "1") +
                                              " STRING COMPOUND_TEXT TEXT ISO8859-6.8X UTF8_STRING");
            if (!c.copy && !c.refuse) {
                EXPECT_TRUE(RunUntil([&] { return Value(a.w()) == c.ours_after; }));
            }
        } else {
            peer.Select(0, 4);
            ASSERT_TRUE(DragToUs(peer.RootXY(2), RootOf(a.w(), 0), c.copy))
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

// A drag source of the test's own, right of our fields.
struct Source : zvtest::DragSource {
    Source(const std::string &value, std::vector<std::string> targets) : DragSource(value, 300) {
        exports = std::move(targets);
    }
    Point Root() const {
        Point p;
        DragSource::Root(&p.x, &p.y);
        return p;
    }
};

}  // namespace

TEST_F(FieldDnd, ADragOfferingOnlyTextIsTransferredAsText) {
    Ours a("abc");
    Source source("dropped", {"TEXT"});
    ASSERT_TRUE(DragToUs(source.Root(), RootOf(a.w(), 1), true));
    EXPECT_EQ(seen.exports, "TEXT");
    EXPECT_EQ(seen.last_status, XmVALID_DROP_SITE) << "TEXT is among the field's import targets";
    EXPECT_EQ(source.asked, std::vector<std::string>{"TEXT"});
    EXPECT_EQ(Value(a.w()), "adroppedbc");
    EXPECT_EQ(XmTextFieldGetCursorPosition(a.w()), 8);
}

// A drag of another of our processes offers the target of our own, and
// the drop asks for it first: its bytes arrive as they are.
TEST_F(FieldDnd, ADropAsksForTheExactTargetFirst) {
    Ours a("ab");
    Source source("\xb0\xb9\xa1\x85", {"UTF8_STRING", "STRING", "ISO8859-6.8X"});
    ASSERT_TRUE(DragToUs(source.Root(), RootOf(a.w(), 1), true));
    ASSERT_TRUE(RunUntil([&] { return Value(a.w()) != "ab"; }, zvtest::kHangMs));
    EXPECT_EQ(source.asked, std::vector<std::string>{"ISO8859-6.8X"});
    EXPECT_EQ(ara_test::Hex(Value(a.w())), ara_test::Hex("a\xb0\xb9\xa1\x85" "b"));
}

// A dropped value loses its NUL bytes; the rest is inserted.
TEST_F(FieldDnd, ADroppedValueLosesItsNulBytes) {
    Ours a("ab");
    Source source(std::string("x\0y", 3), {"STRING"});
    ASSERT_TRUE(DragToUs(source.Root(), RootOf(a.w(), 1), true));
    ASSERT_TRUE(RunUntil([&] { return Value(a.w()) != "ab"; }, zvtest::kHangMs));
    EXPECT_EQ(Value(a.w()), "axyb");
}

// Over right-to-left text the drop lands at the logical position of the
// glyph boundary under the pointer.
TEST_F(FieldDnd, ADropIntoRightToLeftTextLandsWhereThePointerIs) {
    AraSetDirection(ARA_DIR_RTL);
    const std::string value = "\xC8\xC7\xD1\xD3";  // four Arabic letters
    for (XmTextPosition at : {1, 3}) {
        SCOPED_TRACE(at);
        Ours a(value);
        Position x0 = 0, x1 = 0, y = 0;
        XmTextFieldPosToXY(a.w(), 0, &x0, &y);
        XmTextFieldPosToXY(a.w(), 1, &x1, &y);
        ASSERT_LT(x1, x0) << "logical order runs right to left";
        Source source("x", {"STRING"});
        ASSERT_TRUE(DragToUs(source.Root(), RootOf(a.w(), at), true));
        ASSERT_TRUE(RunUntil([&] { return Value(a.w()) != value; }, zvtest::kHangMs));
        EXPECT_EQ(ara_test::Hex(Value(a.w())), ara_test::Hex(value.substr(0, at) + "x" + value.substr(at)));
    }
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
        Source source("XY", {"STRING"});
        ASSERT_TRUE(DragToUs(source.Root(), RootOf(a.w(), c.at), true));
        EXPECT_TRUE(RunUntil([&] { return Value(a.w()) != "abcdef"; }, zvtest::kHangMs));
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
        ASSERT_TRUE(DragToUs(RootOf(a.w(), 2), RootOf(a.w(), c.to), c.copy));
        RunUntil([&] { return Value(a.w()) == c.after; }, zvtest::kHangMs);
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
            Source source("XY", {"STRING"});
            ::testing::AssertionResult dropped = DragToUs(source.Root(), RootOf(w, 4), operation == XmDROP_COPY);
            // Let the move's DELETE answer and the transfer's end come in.
            RunUntil([&] { return destroyed || !source.asked.empty(); }, zvtest::kHangMs);
            zvtest::ProcessPending();
            if (destroyed) a->view.Forget();
            ASSERT_TRUE(dropped);
            if (destroyed) continue;
            EXPECT_LE(XmTextFieldGetCursorPosition(w), XmTextFieldGetLastPosition(w));
            XmTextPosition l = 0, r = 0;
            if (XmTextFieldGetSelectionPosition(w, &l, &r)) {
                EXPECT_LE(r, XmTextFieldGetLastPosition(w));
            }
        }
    }
}
