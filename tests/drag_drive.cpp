/*
 * Plays a real pointer drag against the toolkit under test, using faked input on a second X
 * connection, and supplies the drag sources, message counters and cases the tests use with it. A
 * small state machine presses, moves and releases the button, passing each waiting stage only when
 * the server or toolkit shows that it was reached. It advances from the drive's own loop and from
 * a toolkit timer, which share its state. The source widget's event handler starts the toolkit
 * drag and answers the requests for its data, while the counter listens to the messages reaching a
 * shell.
 */
#include "drag_drive.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/IntrinsicP.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <Xm/Display.h>
#include <Xm/DragC.h>
#include <Xm/DragDrop.h>
#include <Xm/DrawingA.h>
#include <poll.h>

#include <chrono>
#include <cstring>

namespace zvtest {

namespace {

using Clock = std::chrono::steady_clock;

// One drag from press to end, used once. It must outlive its timer, whose closure is this object.
class Drive {
  public:
    explicit Drive(const DragPlan &plan) : plan_(plan) {}
    ~Drive() {
        if (timer_) XtRemoveTimeOut(timer_);
        if (dpy_) XCloseDisplay(dpy_);
    }

    // Alternates toolkit events with steps of the machine until a step finishes it. The timer also
    // calls Step, so the drag still advances if a dispatch inside ProcessPending runs an event
    // loop of its own.
    DragOutcome Run() {
        if (!Open()) return outcome_;
        timer_ = XtAppAddTimeOut(App(), kTick, Tick, this);
        Display *tk = XDisplay();
        while (!finished_) {
            ProcessPending();
            Step();
            if (finished_) break;
            struct pollfd fds[2] = {{ConnectionNumber(tk), POLLIN, 0},
                                    {ConnectionNumber(dpy_), POLLIN, 0}};
            // XPending may already have read events into Xlib's queue, where poll cannot see them,
            // so it sleeps only when both queues are empty. The timeout keeps the deadlines
            // checked when nothing arrives.
            if (!XPending(tk) && !XPending(dpy_)) poll(fds, 2, kTick);
        }
        // Handles what the drag left queued before the caller looks at the widgets.
        ProcessPending();
        return outcome_;
    }

  private:
    // The normal path runs from kPressed to kEnding in this order. A missed deadline leads to
    // kCleanup instead, and kDone is the value before Open has pressed the button.
    enum State { kPressed, kMoving, kAtSite, kReleased, kEnding, kCleanup, kDone };
    static constexpr unsigned long kTick = 5;

    // Watches are set up before the press, so that no sign of the drag's start is missed. Every
    // failure here comes before the press and leaves no button to release.
    bool Open() {
        dpy_ = XOpenDisplay(DisplayName().c_str());
        if (dpy_ == nullptr) return Fail("open a connection for the pointer");
        int ev = 0, err = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor)) return Fail("find XTest");
        Window root = DefaultRootWindow(dpy_);
        atom_table_ = XInternAtom(dpy_, "_MOTIF_DRAG_ATOMS", False);
        drag_window_ = SharedDragWindow();
        if (drag_window_ != None) XSelectInput(dpy_, drag_window_, PropertyChangeMask);
        Window child = None;
        int x = 0, y = 0;
        // Translating from the root to itself leaves the coordinates alone, but reports the root's
        // child under that point. This is the top-level window, a window manager's frame if there
        // is one.
        XTranslateCoordinates(dpy_, root, root, plan_.from_x, plan_.from_y, &x, &y, &child);
        if (child == None) return Fail("find the source's window");
        source_top_ = child;
        XSelectInput(dpy_, source_top_, PropertyChangeMask);
        // The drag's pointer grab shows as the cursor changing to the drag
        // icon (a button press alone grabs the pointer too, but keeps it).
        int fixes_error = 0;
        if (XFixesQueryExtension(dpy_, &fixes_event_, &fixes_error))
            XFixesSelectCursorInput(dpy_, root, XFixesDisplayCursorNotifyMask);
        else
            fixes_event_ = -1;
        XTestFakeMotionEvent(dpy_, -1, plan_.from_x, plan_.from_y, 0);
        XSync(dpy_, False);
        // Throws away events from before the press, such as a cursor change from moving onto the
        // source, which would otherwise count as the drag's start.
        Drain();
        XTestFakeButtonEvent(dpy_, plan_.button, True, 0);
        XSync(dpy_, False);
        button_down_ = true;
        state_ = kPressed;
        Arm();
        return true;
    }

    // The window the toolkit keeps its drag tables on, named on the root.
    Window SharedDragWindow() {
        // Gives None when the property is absent or malformed. Xlib hands over format 32 data as
        // longs, even where these have 64 bits, hence the read through unsigned long.
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        Window w = None;
        if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_),
                               XInternAtom(dpy_, "_MOTIF_DRAG_WINDOW", False), 0, 1, False,
                               XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
            data != nullptr && n == 1 && format == 32)
            w = static_cast<Window>(*reinterpret_cast<unsigned long *>(data));
        if (data) XFree(data);
        return w;
    }

    void Drain() {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
        }
    }

    // Reads the drive's connection: a drag started, or the table changed.
    void Watch() {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (fixes_event_ >= 0 && e.type == fixes_event_ + XFixesCursorNotify) {
                ++cursor_changes_;
                continue;
            }
            // Deleted properties are no sign of progress, only newly written values are.
            if (e.type != PropertyNotify || e.xproperty.state != PropertyNewValue) continue;
            if (e.xproperty.window == drag_window_ && e.xproperty.atom == atom_table_) {
                ++table_writes_;
            } else if (e.xproperty.window == source_top_) {
                // A property with this prefix, 12 characters long, appearing on the source's
                // top-level window marks the start, and its atom is kept as the drag's selection.
                char *name = XGetAtomName(dpy_, e.xproperty.atom);
                if (name && std::strncmp(name, "_MOTIF_ATOM_", 12) == 0) {
                    started_ = true;
                    drag_selection_ = e.xproperty.atom;
                }
                if (name) XFree(name);
            }
        }
    }

    // Restarts the one deadline that the waiting states share, so each wait gets the full time.
    void Arm() { since_ = Clock::now(); }
    bool Late() const {
        return Clock::now() - since_ > std::chrono::milliseconds(plan_.deadline_ms);
    }

    static void Tick(XtPointer closure, XtIntervalId *) {
        Drive *d = static_cast<Drive *>(closure);
        // Xt timeouts fire once. The id is cleared first so that the destructor cannot remove a
        // spent timer, and a new one is set only while the drive runs.
        d->timer_ = 0;
        d->Step();
        if (!d->finished_) d->timer_ = XtAppAddTimeOut(App(), kTick, Tick, d);
    }

    // Zero means that the plan asks for no particular operation and no key is held.
    KeyCode ModifierKey() const {
        if (plan_.operation == DragPlan::kCopy) return XKeysymToKeycode(dpy_, XK_Control_L);
        if (plan_.operation == DragPlan::kMove) return XKeysymToKeycode(dpy_, XK_Shift_L);
        return 0;
    }

    // Goes to point i of n on the straight line. From x 10 to 50 in 4 steps, i = 1 gives 20 and i
    // = 4 gives 50: multiplying before dividing makes the last step land exactly on the target.
    void Move(int i) {
        int n = plan_.steps < 1 ? 1 : plan_.steps;
        if (i == n && plan_.at_last_step) plan_.at_last_step();
        // The key goes down before the last motion, so that this motion already carries the
        // modifier.
        if (i == n && ModifierKey() != 0) {
            XTestFakeKeyEvent(dpy_, ModifierKey(), True, 0);
            key_down_ = true;
        }
        int x = plan_.from_x + (plan_.to_x - plan_.from_x) * i / n;
        int y = plan_.from_y + (plan_.to_y - plan_.from_y) * i / n;
        XTestFakeMotionEvent(dpy_, -1, x, y, 0);
        XSync(dpy_, False);
    }

    void Release() {
        // The button goes up before the key, so the drop still happens with the modifier held. The
        // flags make a second call harmless, as when a miss follows the release.
        if (button_down_) XTestFakeButtonEvent(dpy_, plan_.button, False, 0);
        if (key_down_) XTestFakeKeyEvent(dpy_, ModifierKey(), False, 0);
        button_down_ = key_down_ = false;
        XSync(dpy_, False);
    }

    void Step() {
        // The plan's callbacks may dispatch toolkit events, and the timer could then enter here
        // again in the middle of a step.
        if (finished_ || stepping_) return;
        stepping_ = true;
        Watch();
        switch (state_) {
        case kPressed:
            // Needs both a property sign and a cursor change, since the button press alone proves
            // no drag. Without XFixes the property sign has to do.
            if ((started_ || table_writes_ > 0) && (cursor_changes_ > 0 || fixes_event_ < 0)) {
                if (plan_.on_begun) {
                    // The drag's selection is named by the initiator's
                    // information, which follows the drag's start closely.
                    if (!started_) {
                        if (Late()) Miss("the drag's selection");
                        break;
                    }
                    plan_.on_begun(drag_selection_);
                }
                state_ = kMoving;
                step_ = 0;
            } else if (Late()) {
                Miss("the drag to begin");
            }
            break;
        case kMoving:
            // One motion for each step, with toolkit events handled in between. Nothing is waited
            // for here, so no deadline applies.
            Move(++step_);
            if (step_ >= (plan_.steps < 1 ? 1 : plan_.steps)) {
                state_ = kAtSite;
                Arm();
            }
            break;
        case kAtSite:
            if (!plan_.receiver_saw || plan_.receiver_saw()) {
                // What the receiver answered reaches the server before the release.
                XSync(XDisplay(), False);
                // Noted before the release, so that a table write caused by it, however quick,
                // counts as new in kReleased.
                writes_before_release_ = table_writes_;
                Release();
                state_ = kReleased;
                Arm();
            } else if (Late()) {
                Miss("the receiver to see the drag");
            }
            break;
        case kReleased:
            if (table_writes_ > writes_before_release_) {
                state_ = kEnding;
                Arm();
            } else if (Late()) {
                Miss("the drag to end");
            }
            break;
        case kEnding:
            // The table write may come before the data has been transferred, so success also waits
            // until no live drag context remains.
            if (LiveDragContexts() == 0) {
                outcome_.ok = true;
                finished_ = true;
            } else if (Late()) {
                Miss("the drop's transfer to end");
            }
            break;
        case kCleanup:
            // After a miss: the released drag gets a moment to end.
            if ((table_writes_ > writes_before_release_ && LiveDragContexts() == 0) || Late())
                finished_ = true;
            break;
        case kDone:
            finished_ = true;
            break;
        }
        stepping_ = false;
    }

    // Lets go of the button and key even on failure, so that later tests do not start with them
    // held. The outcome stays failed however the cleanup goes.
    void Miss(const std::string &what) {
        outcome_.ok = false;
        outcome_.failed = "waited in vain for " + what;
        writes_before_release_ = table_writes_;
        Release();
        state_ = kCleanup;
        // Backdates the start so that Late() turns true in 2000 ms whatever the deadline. With a
        // deadline of 10000 ms, the wait appears to have begun 8000 ms ago.
        since_ = Clock::now() - std::chrono::milliseconds(plan_.deadline_ms) +
                 std::chrono::milliseconds(2000);
    }

    bool Fail(const std::string &what) {
        outcome_.failed = "could not " + what;
        finished_ = true;
        return false;
    }

    DragPlan plan_;
    DragOutcome outcome_;
    Display *dpy_ = nullptr;
    Window drag_window_ = None, source_top_ = None;
    Atom atom_table_ = None;
    // An event base of -1 means that XFixes is missing.
    int fixes_event_ = -1, cursor_changes_ = 0;
    XtIntervalId timer_ = 0;
    State state_ = kDone;
    int step_ = 0;
    int table_writes_ = 0, writes_before_release_ = 0;
    Atom drag_selection_ = None;
    bool started_ = false, button_down_ = false, key_down_ = false;
    bool finished_ = false, stepping_ = false;
    Clock::time_point since_;
};

}  // namespace

// Drag contexts are children of the toolkit's display widget. The list belongs to that widget and
// is not freed here.
int LiveDragContexts() {
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(XmGetXmDisplay(XDisplay()), XmNchildren, &children, XmNnumChildren, &n, nullptr);
    // One whose destruction has begun has ended its part: inside a dispatch
    // Xt finishes destroying it only when the outermost dispatch returns.
    int live = 0;
    for (Cardinal i = 0; i < n; ++i)
        if (XmIsDragContext(children[i]) && !children[i]->core.being_destroyed) ++live;
    return live;
}

DragOutcome DriveDrag(const DragPlan &plan) {
    Drive drive(plan);
    return drive.Run();
}

// Gives the reason in the low seven bits of the first byte, or -1 for any other event. A first
// byte of 0x02 gives 2, while 0x82 has the answer bit set and gives -1. The atom is looked up
// again only when the display changes.
int DragMessageReason(Display *dpy, const XEvent &e) {
    static Atom message = None;
    static Display *seen = nullptr;
    if (seen != dpy) {
        message = XInternAtom(dpy, "_MOTIF_DRAG_AND_DROP_MESSAGE", False);
        seen = dpy;
    }
    if (e.type != ClientMessage || e.xclient.message_type != message || e.xclient.format != 8)
        return -1;
    unsigned char first = static_cast<unsigned char>(e.xclient.data.b[0]);
    if (first & 0x80) return -1;  // a receiver's answer
    return first & 0x7f;
}

DragMessageCount::DragMessageCount(Widget shell) : shell_(shell) {
    // Client messages have no event mask, so the handler is registered as nonmaskable. The removal
    // must repeat the same arguments to match it.
    XtAddEventHandler(shell_, NoEventMask, True, Handler, this);
}

DragMessageCount::~DragMessageCount() {
    XtRemoveEventHandler(shell_, NoEventMask, True, Handler, this);
}

void DragMessageCount::Handler(Widget w, XtPointer closure, XEvent *e, Boolean *) {
    auto *self = static_cast<DragMessageCount *>(closure);
    int reason = DragMessageReason(XtDisplay(w), *e);
    if (reason == kDragMotionReason) ++self->motions_;
    if (reason == kDropStartReason) ++self->drops_;
}

namespace {

void StartSourceDrag(Widget w, XtPointer closure, XEvent *e, Boolean *) {
    if (e->xbutton.button != Button2) return;
    DragSource *source = static_cast<DragSource *>(closure);
    // Rebuilt for each drag, so changes to the exports take effect. The list lives in the source
    // because the convert procedure reads it after this handler has returned.
    source->export_atoms.clear();
    for (const std::string &name : source->exports)
        source->export_atoms.push_back(XInternAtom(XtDisplay(w), name.c_str(), False));
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNexportTargets, source->export_atoms.data()); ++n;
    XtSetArg(args[n], XmNnumExportTargets, source->export_atoms.size()); ++n;
    // The plus sign turns the lambda into a plain function pointer, as the argument list needs. It
    // can capture nothing, so it finds its source through the context's client data.
    XtSetArg(args[n], XmNconvertProc, +[](Widget dc, Atom *, Atom *target, Atom *type,
                                          XtPointer *value, unsigned long *length,
                                          int *format) -> Boolean {
        DragSource *self = nullptr;
        XtVaGetValues(dc, XmNclientData, &self, nullptr);
        Display *dpy = XtDisplay(dc);
        if (self == nullptr) return False;
        char *name = XGetAtomName(dpy, *target);
        // Records each request before deciding on it, refused ones and DELETE included.
        self->asked.push_back(name ? name : "");
        if (name) XFree(name);
        // A move asks for this after the data. It is counted and answered with an empty value, and
        // the source's text stays as it is.
        if (*target == XInternAtom(dpy, "DELETE", False)) {
            ++self->deletes;
            *type = XInternAtom(dpy, "NULL", False);
            *value = nullptr;
            *length = 0;
            *format = 8;
            return True;
        }
        for (Atom offered : self->export_atoms) {
            if (offered != *target) continue;
            // Xt frees the value with XtFree when no done procedure is given, so it must be an
            // XtMalloc copy. The extra byte holds the NUL, which the reported length leaves out.
            char *copy = XtMalloc(static_cast<Cardinal>(self->text.size() + 1));
            std::memcpy(copy, self->text.c_str(), self->text.size() + 1);
            *type = XA_STRING;
            *value = copy;
            *length = self->text.size();
            *format = 8;
            return True;
        }
        return False;
    }); ++n;
    XtSetArg(args[n], XmNclientData, closure); ++n;
    XtSetArg(args[n], XmNdragOperations, XmDROP_COPY | XmDROP_MOVE); ++n;
    Widget context = XmDragStart(w, e, args, n);
    // XmDragStart gives null when no drag could start, and the callback is then skipped.
    if (context && source->started) source->started(context);
}

}  // namespace

DragSource::DragSource(const std::string &value, int x) : text(value) {
    Arg args[2];
    XtSetArg(args[0], XmNx, x);
    XtSetArg(args[1], XmNy, 0);
    shell = XtAppCreateShell("dragsource", "ZvTest", topLevelShellWidgetClass, XDisplay(), args,
                             2);
    area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, shell, XmNwidth, 60,
                                   XmNheight, 40, nullptr);
    XtAddEventHandler(area, ButtonPressMask, False, StartSourceDrag, this);
    XtRealizeWidget(shell);
    // Lets the toolkit handle the events of the new window before a test aims a pointer at it.
    ProcessPending();
}

DragSource::~DragSource() {
    XtDestroyWidget(shell);
    ProcessPending();
}

// The middle of the 60 by 40 area in root coordinates, which is what a plan's starting point
// needs.
void DragSource::Root(int *x, int *y) const {
    Position rx = 0, ry = 0;
    XtTranslateCoords(area, 30, 20, &rx, &ry);
    *x = rx;
    *y = ry;
}

void DragDynamic() {
    XtVaSetValues(XmGetXmDisplay(XDisplay()), XmNdragInitiatorProtocolStyle, XmDRAG_DYNAMIC,
                  XmNdragReceiverProtocolStyle, XmDRAG_DYNAMIC, nullptr);
}

// The two strings are the texts expected afterwards, here and in the peer. Moving "hello" out of
// "hello world" leaves " world" and makes "peer" into "hellopeer". A refused move ends like a
// copy, as the text arrives but the original stays.
const PeerDragCase kPeerDragCases[6] = {
    {"copy to the peer", true, true, false, "hello world", "hellopeer"},
    {"move to the peer", true, false, false, " world", "hellopeer"},
    {"copy from the peer", false, true, false, "peerhello world", "peer"},
    {"move from the peer", false, false, false, "peerhello world", ""},
    {"refused move to the peer", true, false, true, "hello world", "hellopeer"},
    {"refused move from the peer", false, false, true, "peerhello world", "peer"},
};

// An edit with no new text is a deletion and is turned down, while insertions pass. This is how a
// move can deliver its text and still fail to remove the original.
void RefuseDeletions(Widget, XtPointer, XtPointer call) {
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    if (cb->text == nullptr || cb->text->length == 0) cb->doit = False;
}

}  // namespace zvtest
