// Drives a drag and drop with the real pointer (XTest, from a connection
// of its own) one step at a time, waiting before each next step for what
// shows that the last one was taken, so that a loaded machine only slows
// the drag down:
//   1. the pointer at the start, the button pressed there;
//   2. the drag has begun and holds the pointer: the toolkit's initiator
//      wrote its drag information (a "_MOTIF_ATOM_n" property on the
//      source's top-level window, or the atom table on the shared drag
//      window) and the cursor turned into the drag's (XFixes; a pressed
//      button alone grabs the pointer too, but keeps the cursor);
//   3. the motion in steps, the last one onto the drop site, with the
//      Control (copy) or Shift (move) key held from before that step;
//   4. the receiver has seen the drag there (a predicate of the caller,
//      e.g. a peer reporting a drag message over its pipe);
//   5. the release; the drag has ended (the initiator gave its atom back);
//   6. the drop has ended in this process: no drag context is left here.
//      An initiator's lives until the receiver reports the drop's end, a
//      receiver's until the initiator has answered that report.  A test
//      that went on earlier (to the next drag, or to ending a peer or the
//      drop site) would race the toolkit, which fails on a receiver's drag
//      context left over from a drag ended by then: its drag selection
//      finds a drag context by the drag's atom alone, and once the atom is
//      given out again to a drag of this process, a request for that
//      drag's data may reach the old receiver's, whose conversion
//      procedure is NULL (a call through a NULL pointer); and the old
//      transfer's request, unanswered by a peer that was ended, times out
//      later on its requestor, the drop site's shell, freed by then.
// Every wait has a deadline.  On a missed one the button and the key are
// released (which ends any drag), the toolkit of this process is run a
// little longer, and the step that failed is reported: a test fails, it
// never hangs.
//
// The toolkit of this process is run throughout (also from a timer, so
// that the drive goes on when the toolkit's drag loop runs nested inside
// an event dispatch).  Predicates and hooks run from that timer too: they
// must not run the toolkit themselves (the toolkit's drag loop does not
// survive being entered again).
#ifndef ZARVEX_TESTS_DRAG_DRIVE_H
#define ZARVEX_TESTS_DRAG_DRIVE_H

#include "xfixture.h"
#include "hang.h"

#include <functional>
#include <string>
#include <vector>

namespace zvtest {

struct DragPlan {
    int from_x = 0, from_y = 0;  // root point inside the source's selection
    int to_x = 0, to_y = 0;      // root point over the drop site
    unsigned int button = 2;
    enum Operation { kDefault, kCopy, kMove } operation = kDefault;
    int steps = 6;  // motion steps from the start to the drop site
    // Called as the last motion step is sent (e.g. to mark where the
    // receiver's reports stand), then the receiver has seen the drag at the
    // drop site once `receiver_saw` holds; empty: not waited for.
    std::function<void()> at_last_step;
    // Called once the drag has begun, with the selection through which the
    // drop's receiver will ask for the data (a request may be sent here;
    // its answer comes while the drag runs, to be read after it).
    std::function<void(Atom)> on_begun;
    std::function<bool()> receiver_saw;
    int deadline_ms = kHangMs;  // for each wait: only a hang runs it out
};

struct DragOutcome {
    bool ok = false;
    std::string failed;  // the step whose wait ran out
};

DragOutcome DriveDrag(const DragPlan &plan);

// The drag contexts this process holds whose destruction has not begun
// (step 6 of the drive waits for none).
int LiveDragContexts();

// Drags between top-level windows reach their drop sites without a window
// manager only with the dynamic protocol on both ends.
void DragDynamic();

// The drags both ways between one of our widgets holding "hello world"
// and a peer built on the installed toolkit holding "peer": ours drags
// its "hello" onto the peer's start, the peer drags its whole text onto
// our start; a refused move is refused by the side the text comes from
// (RefuseDeletions), so the copy stays and nothing is deleted.
struct PeerDragCase {
    const char *what;
    bool from_us, copy, refuse;
    const char *ours_after, *peer_after;
};
extern const PeerDragCase kPeerDragCases[6];

// A modify-verify callback that refuses every deletion (a move's DELETE).
void RefuseDeletions(Widget, XtPointer, XtPointer call);

// Counts the drag messages a top-level window of this process receives
// from a drag's initiator (top-level enter, drag motion, drop start...):
// an in-process receiver's "has seen the drag".
class DragMessageCount {
  public:
    explicit DragMessageCount(Widget shell);
    ~DragMessageCount();
    DragMessageCount(const DragMessageCount &) = delete;
    DragMessageCount &operator=(const DragMessageCount &) = delete;
    // Drag motion messages since construction or the last Reset().
    int motions() const { return motions_; }
    int drops() const { return drops_; }
    void Reset() { motions_ = drops_ = 0; }

  private:
    static void Handler(Widget, XtPointer, XEvent *, Boolean *);
    Widget shell_;
    int motions_ = 0, drops_ = 0;
};

// The reason byte of a drag message (the protocol's first byte without
// the originator bit), or -1 when `e` is no drag message from an initiator.
int DragMessageReason(Display *dpy, const XEvent &e);
constexpr int kDragMotionReason = 2;
constexpr int kDropStartReason = 5;

// A drag source of the test's own, in a top-level window at (x, 0): a
// button-2 press on it starts a drag (copy or move) offering `exports`
// (STRING unless set before the press), each answered with `text` as
// STRING; the DELETE requests that complete a move are counted, and every
// target asked for is noted.
struct DragSource {
    Widget shell = nullptr, area = nullptr;
    std::string text;
    int deletes = 0;
    std::vector<std::string> exports = {"STRING"};
    std::vector<std::string> asked;
    std::vector<Atom> export_atoms;  // while a drag runs
    // Called with the drag context of each drag as it has started.
    std::function<void(Widget)> started;
    DragSource(const std::string &value, int x);
    ~DragSource();
    DragSource(const DragSource &) = delete;
    DragSource &operator=(const DragSource &) = delete;
    // The root point to press on.
    void Root(int *x, int *y) const;
};

}  // namespace zvtest

#endif
