// The text widget as a drop site, with real drags driven through XTest in
// one process: a drag source of the test's own (it offers a fixed STRING
// and counts the DELETE requests that make a move), and drags of a text's
// selection within the text.  Copy and move, a text that is not editable,
// pendingDelete, a drop inside the dragged selection, verification that
// refuses.  (Callbacks of the drop transfer that destroy the text, give it
// another source or change its text: test_text_reentry.)
#include "drag_drive.h"
#include "hang.h"
#include "text_peer.h"
#include "text_pointer.h"

using namespace texttest;

namespace {

using zvtest::DragSource;

class TextDrop : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        zvtest::TopLevel();
        AraSetDirection(ARA_DIR_LTR);
        zvtest::DragDynamic();
    }
    LayerSettings saved_;
};

// Drives a drag from `from` onto `to`.  Initiator and receiver are one
// process here: the toolkit hands the drag to the drop site directly, in
// the order of the pointer's events, so there is no message to wait for
// before the release.
zvtest::DragOutcome DragOnto(Point from, Point to, zvtest::DragPlan::Operation operation) {
    zvtest::DragPlan plan;
    plan.from_x = from.x;
    plan.from_y = from.y;
    plan.to_x = to.x;
    plan.to_y = to.y;
    plan.operation = operation;
    return zvtest::DriveDrag(plan);
}

void RefuseAll(Widget, XtPointer, XtPointer call) {
    static_cast<XmTextVerifyCallbackStruct *>(call)->doit = False;
}

}  // namespace

TEST_F(TextDrop, WhatADropDoesToTheText) {
    using Op = zvtest::DragPlan::Operation;
    struct Case {
        const char *what;
        Op operation;
        bool editable, pending_delete, refuse;
        XmTextPosition select_left, select_right, at;
        std::string after;
        int deletes;
    } cases[] = {
        {"copy", Op::kCopy, true, true, false, 0, 0, 3, "012DROP3456789", 0},
        {"move", Op::kMove, true, true, false, 0, 0, 3, "012DROP3456789", 1},
        {"not editable", Op::kMove, false, true, false, 0, 0, 3, "0123456789", 0},
        {"into a selection, pendingDelete", Op::kCopy, true, true, false, 2, 6, 4, "01DROP6789",
         0},
        {"into a selection, no pendingDelete", Op::kCopy, true, false, false, 2, 6, 4,
         "0123DROP456789", 0},
        {"refused by verification", Op::kMove, true, true, true, 0, 0, 3, "0123456789", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextBox target("0123456789", {zvtest::A(XmNeditable, c.editable),
                                      zvtest::A(XmNpendingDelete, c.pending_delete)});
        if (c.refuse) XtAddCallback(target.text, XmNmodifyVerifyCallback, RefuseAll, nullptr);
        if (c.select_left < c.select_right)
            XmTextSetSelection(target.text, c.select_left, c.select_right, Now());
        DragSource source("DROP", 300);
        Point from;
        source.Root(&from.x, &from.y);
        zvtest::DragOutcome outcome = DragOnto(from, RootOf(target.text, c.at), c.operation);
        ASSERT_TRUE(outcome.ok) << outcome.failed;
        RunUntil([&] { return target.Value() == c.after && source.deletes == c.deletes; }, zvtest::kHangMs);
        EXPECT_EQ(target.Value(), c.after);
        EXPECT_EQ(source.deletes, c.deletes);
    }
}

// A drag of another of our processes offers the target of our own, and
// the drop asks for it first: its bytes arrive as they are.
TEST_F(TextDrop, ADropAsksForTheExactTargetFirst) {
    TextBox target("ab");
    DragSource source("\xb0\xb9\xa1\x85", 300);
    source.exports = {"UTF8_STRING", "STRING", "ISO8859-6.8X"};
    Point from;
    source.Root(&from.x, &from.y);
    zvtest::DragOutcome outcome = DragOnto(from, RootOf(target.text, 1), zvtest::DragPlan::kCopy);
    ASSERT_TRUE(outcome.ok) << outcome.failed;
    ASSERT_TRUE(RunUntil([&] { return target.Value() != "ab"; }, zvtest::kHangMs));
    EXPECT_EQ(source.asked, std::vector<std::string>{"ISO8859-6.8X"});
    EXPECT_EQ(target.Value(), "a\xb0\xb9\xa1\x85" "b");
}

TEST_F(TextDrop, DraggingWithinOneText) {
    using Op = zvtest::DragPlan::Operation;
    struct Case {
        const char *what;
        Op operation;
        XmTextPosition at;
        std::string after;
    } cases[] = {
        {"a move to after the selection", Op::kMove, 8, " wohellorld"},
        {"a copy to after the selection", Op::kCopy, 8, "hello wohellorld"},
        {"a move inside the selection", Op::kMove, 4, "hello world"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextBox a("hello world");
        XmTextSetSelection(a.text, 0, 5, Now());
        zvtest::DragOutcome outcome =
            DragOnto(RootOf(a.text, 2), RootOf(a.text, c.at), c.operation);
        ASSERT_TRUE(outcome.ok) << outcome.failed;
        RunUntil([&] { return a.Value() == c.after; }, zvtest::kHangMs);
        EXPECT_EQ(a.Value(), c.after);
    }
}

