// A drop site destroyed while another client's drag over its window has
// not left: the initiator sent the top-level enter, maybe a motion onto the
// site and a drop, and never the leave (a forged drag, or an initiator that
// died).  The text's and the field's drop sites, and a drop site of the
// program's own, go alone or with their shell, as a dialog's do; the
// process lives on, tells nobody of its own mistakes, serves the next drag
// and still answers other clients.
#include "drag_drive.h"
#include "hostile_peer.h"
#include "text_pointer.h"

#include <Xm/DragDrop.h>
#include <Xm/DrawingA.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using texttest::Now;
using texttest::Point;
using texttest::RawClient;

namespace {

enum Reason { kEnter = 0, kLeave = 1, kMotion = 2, kDropStart = 5 };

using hostile::DragMessage;

enum class SiteKind { kText, kField, kProgramsArea };

int program_drops = 0;
void ProgramsDrop(Widget, XtPointer, XtPointer call) {
    ++program_drops;
    auto *cb = static_cast<XmDropProcCallbackStruct *>(call);
    Arg a[2];
    XtSetArg(a[0], XmNtransferStatus, XmTRANSFER_FAILURE);
    XtSetArg(a[1], XmNnumDropTransfers, 0);
    XmDropTransferStart(cb->dragContext, a, 2);
}

// A dialog-like shell: the drop site and a field of ours beside it.
struct Dialog {
    Widget shell = nullptr, site = nullptr, beside = nullptr;
    explicit Dialog(SiteKind kind) {
        shell = XtVaAppCreateShell("dialog", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), XmNx, 0,
                                   XmNy, 0, nullptr);
        Widget box = XtVaCreateManagedWidget("box", xmRowColumnWidgetClass, shell, nullptr);
        if (kind == SiteKind::kText) {
            site = XtVaCreateManagedWidget("text", xmTextWidgetClass, box, XmNvalue, "one two",
                                           XmNeditMode, XmMULTI_LINE_EDIT, XmNrows, 3, XmNblinkRate, 0, nullptr);
        } else if (kind == SiteKind::kField) {
            site = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, box, XmNvalue, "one two",
                                           XmNblinkRate, 0, nullptr);
        } else {
            site = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, box, XmNwidth, 120, XmNheight, 60,
                                           nullptr);
            Atom targets[1] = {XA_STRING};
            Arg a[4];
            XtSetArg(a[0], XmNimportTargets, targets);
            XtSetArg(a[1], XmNnumImportTargets, 1);
            XtSetArg(a[2], XmNdropSiteOperations, XmDROP_COPY);
            XtSetArg(a[3], XmNdropProc, ProgramsDrop);
            XmDropSiteRegister(site, a, 4);
        }
        beside = XtVaCreateManagedWidget("beside", xmTextFieldWidgetClass, box, XmNvalue, "beside",
                                         XmNblinkRate, 0, nullptr);
        XtRealizeWidget(shell);
        zvtest::ProcessPending();
    }
    ~Dialog() {
        if (shell) XtDestroyWidget(shell);
        zvtest::ProcessPending();
    }
    static Point Inside(Widget w) {
        Position x = 0, y = 0;
        XtTranslateCoords(w, 4, 4, &x, &y);
        return {x, y};
    }
};

// Every message the peer sent has been dispatched here: the server
// queued them before its answer to a request of ours.
void Settle(RawClient &peer) {
    XSync(peer.dpy, False);
    XSync(zvtest::XDisplay(), False);
    zvtest::ProcessPending();
}

class DyingSite : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        zvtest::TopLevel();
        ASSERT_NE(peer.dpy, nullptr);
        zvtest::DragDynamic();
        // What the peer's plain request asks for, and the process's own
        // widgets before any drop site of the program's.
        owner = XtVaAppCreateShell("owner", "ZvTest", topLevelShellWidgetClass, zvtest::XDisplay(), XmNx, 600,
                                   XmNy, 0, nullptr);
        Widget field = XtVaCreateManagedWidget("owner", xmTextFieldWidgetClass, owner, XmNvalue, "owner",
                                               XmNblinkRate, 0, nullptr);
        XtRealizeWidget(owner);
        zvtest::ProcessPending();
        XmTextFieldSetSelection(field, 0, 5, Now());
        zvtest::ProcessPending();
    }
    void TearDown() override {
        if (owner) XtDestroyWidget(owner);
        zvtest::ProcessPending();
    }
    RawClient peer;
    Widget owner = nullptr;
};

TEST_F(DyingSite, AnUnfinishedDragOverItEndsWithIt) {
    Window gone = XCreateSimpleWindow(peer.dpy, DefaultRootWindow(peer.dpy), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(peer.dpy, gone);
    const struct {
        const char *what;
        Window source;
        Atom handle;
    } initiators[] = {
        {"a window and a selection that do not exist", hostile::kNoSuchWindow, hostile::kNoSuchAtom},
        {"a live window, a selection nobody holds", peer.win, peer.A("ZV_FORGED_DRAG")},
        {"a window that is gone", gone, peer.A("ZV_GONE_DRAG")},
        {"no window, no selection", None, None},
    };
    const struct {
        const char *what;
        SiteKind kind;
    } kinds[] = {{"text", SiteKind::kText}, {"field", SiteKind::kField}, {"program's area", SiteKind::kProgramsArea}};
    const struct {
        const char *what;
        bool motion, drop, leave;
    } sequences[] = {
        {"enter", false, false, false},
        {"enter, motion onto the site", true, false, false},
        {"enter, motion, drop on the site", true, true, false},
        {"enter, motion, drop, leave", true, true, true},
    };
    for (const auto &kind : kinds) {
        for (const auto &initiator : initiators) {
            for (const auto &sequence : sequences) {
                for (bool with_shell : {false, true}) {
                    SCOPED_TRACE(std::string(kind.what) + "; " + initiator.what + "; " + sequence.what +
                                 (with_shell ? "; the shell destroyed" : "; the site destroyed alone"));
                    zvtest::WarningCatcher warnings;
                    auto dialog = std::make_unique<Dialog>(kind.kind);
                    const Window to = XtWindow(dialog->shell);
                    const Point at = Dialog::Inside(dialog->site);
                    DragMessage(peer, to, kEnter, 0, 0, initiator.source, initiator.handle);
                    if (sequence.motion) DragMessage(peer, to, kMotion, at.x, at.y, initiator.source, initiator.handle);
                    if (sequence.drop)
                        DragMessage(peer, to, kDropStart, at.x, at.y, initiator.source, initiator.handle);
                    if (sequence.leave) DragMessage(peer, to, kLeave, 0, 0, initiator.source, initiator.handle);
                    Settle(peer);
                    // The drop fails at once (nobody serves the drag's selection)
                    // and its context goes; the receiver still has the drag over
                    // the site.
                    if (sequence.drop) {
                        EXPECT_TRUE(texttest::RunUntil([] { return zvtest::LiveDragContexts() == 0; }));
                    }
                    if (with_shell) {
                        XtDestroyWidget(dialog->shell);
                        dialog->shell = nullptr;
                        zvtest::ProcessPending();
                    } else {
                        XtDestroyWidget(dialog->site);
                        zvtest::ProcessPending();
                        // The initiator goes on over what is left of the dialog,
                        // or drags there anew.
                        const Point beside = Dialog::Inside(dialog->beside);
                        if (sequence.drop || sequence.leave)
                            DragMessage(peer, to, kEnter, 0, 0, initiator.source, initiator.handle);
                        DragMessage(peer, to, kMotion, beside.x, beside.y, initiator.source, initiator.handle);
                        DragMessage(peer, to, kDropStart, beside.x, beside.y, initiator.source, initiator.handle);
                        DragMessage(peer, to, kLeave, 0, 0, initiator.source, initiator.handle);
                        Settle(peer);
                        EXPECT_TRUE(texttest::RunUntil([] { return zvtest::LiveDragContexts() == 0; }));
                        char *value = XmTextFieldGetString(dialog->beside);
                        EXPECT_STREQ(value, "beside");
                        XtFree(value);
                    }
                    dialog.reset();
                    // Still serving other clients.
                    hostile::Hearing h;
                    hostile::AskPlain(peer, XA_PRIMARY);
                    hostile::ListenUntilAnswered(peer, &h);
                    ASSERT_TRUE(h.answered);
                    EXPECT_EQ(zvtest::LiveDragContexts(), 0);
                    EXPECT_TRUE(warnings.messages().empty()) << warnings.messages().front();
                }
            }
        }
    }
}

// The next drag, a real one from this process, still reaches a new site
// in the window the forged drag was left over.
TEST_F(DyingSite, TheNextDragStillDrops) {
    auto dialog = std::make_unique<Dialog>(SiteKind::kField);
    const Window to = XtWindow(dialog->shell);
    const Point at = Dialog::Inside(dialog->site);
    DragMessage(peer, to, kEnter, 0, 0, peer.win, peer.A("ZV_FORGED_DRAG"));
    DragMessage(peer, to, kMotion, at.x, at.y, peer.win, peer.A("ZV_FORGED_DRAG"));
    DragMessage(peer, to, kDropStart, at.x, at.y, peer.win, peer.A("ZV_FORGED_DRAG"));
    Settle(peer);
    ASSERT_TRUE(texttest::RunUntil([] { return zvtest::LiveDragContexts() == 0; }));
    XtDestroyWidget(dialog->site);
    zvtest::ProcessPending();

    zvtest::DragSource source("dragged", 300);
    zvtest::DragPlan plan;
    source.Root(&plan.from_x, &plan.from_y);
    const Point beside = Dialog::Inside(dialog->beside);
    plan.to_x = beside.x;
    plan.to_y = beside.y;
    plan.operation = zvtest::DragPlan::kCopy;
    const zvtest::DragOutcome outcome = zvtest::DriveDrag(plan);
    ASSERT_TRUE(outcome.ok) << outcome.failed;
    EXPECT_TRUE(texttest::RunUntil([&] {
        char *value = XmTextFieldGetString(dialog->beside);
        const bool dropped = std::string(value).find("dragged") != std::string::npos;
        XtFree(value);
        return dropped;
    }));
}

}  // namespace
