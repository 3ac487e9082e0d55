#include "text_request.h"

#include <X11/Xatom.h>
#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <Xm/CutPaste.h>

#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "guard.h"
#include "peer_errors.h"
#include "per_display.h"
#include "text_blocks.h"
#include "toolkit.h"
#include "transfer_text.h"

namespace zvcommon {

namespace {

Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

using Clock = std::chrono::steady_clock;

// The properties transfers receive into ("_ZV_SELECTION_n" on the
// requesting widget's window), one per transfer under way, per display;
// each name is interned once, when its slot is made.
//
// An owner that was not heard to the end (silent until the time-out, or
// left in the middle of an answer in pieces) may still write into the
// property: its slot is retired.  A retired slot is free again once
//  - its late answer came and was whole (its data is deleted), or the
//    owner refused late; an answer in pieces keeps it retired, counted
//    from then: the owner waits for a deletion and gives up after a
//    time-out of its own;
//  - kQuarantineTimeouts selection time-outs passed since it retired;
//  - its window is being destroyed (nothing can be written there).
// When no slot is free and kMaxSlots are made, a new transfer takes the
// retired slot that has waited longest, rather than one more name: the
// slots grow beyond it only with transfers under way at once.  A reused
// slot's property is deleted before the new transfer asks, and a reader
// takes only the answer to its own request, by its time and its serial
// (Reader::Mine): a late answer is not the new transfer's unless that
// one asks by the same window for the same selection at the same time,
// which the choice above avoids where it can.  Pieces that an owner
// answering in pieces sends late cannot be told from the new owner's:
// that is what the wait is for.
constexpr size_t kMaxSlots = kMaxTransferSlots;
constexpr int kQuarantineTimeouts = 4;

struct Slot {
    enum class State : char { kFree, kBusy, kRetired };
    Atom property = None;
    State state = State::kFree;
    // The request made into it (busy: as far as known; retired: the one
    // left unanswered, which a late answer names), and until when a
    // retired slot waits.
    Window window = None;
    Atom selection = None, target = None;
    Time time = CurrentTime;
    Clock::duration quarantine{};
    Clock::time_point until{};

    bool Retired() const { return state == State::kRetired; }
    // Whether an answer to the request made into it would also match one
    // by `window` for `selection` at `time`.
    bool Alike(Window w, Atom sel, Time t) const { return window == w && selection == sel && time == t; }
};

struct SlotTable {
    Display *dpy = nullptr;
    std::vector<Slot> slots;
};

SlotTable *FindSlots(Display *dpy) { return PerDisplay<SlotTable>::Find(dpy); }

SlotTable &SlotsOf(Display *dpy) {
    if (SlotTable *t = FindSlots(dpy)) return *t;
    auto t = std::make_unique<SlotTable>();
    t->dpy = dpy;
    return *PerDisplay<SlotTable>::Keep(std::move(t));
}

// A slot for a transfer by `window` for `selection` at `time`.
int TakeSlot(Display *dpy, Window window, Atom selection, Time time) {
    std::vector<Slot> &slots = SlotsOf(dpy).slots;
    const Clock::time_point now = Clock::now();
    int chosen = -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot &s = slots[i];
        if (s.Retired() && s.until <= now) s.state = Slot::State::kFree;
        if (chosen < 0 && s.state == Slot::State::kFree) chosen = static_cast<int>(i);
    }
    if (chosen < 0 && slots.size() >= kMaxSlots) {
        // The one retired longest ago, one whose late answer could not
        // pass for this transfer's first.
        bool chosen_alike = false;
        for (size_t i = 0; i < slots.size(); ++i) {
            const Slot &s = slots[i];
            if (!s.Retired()) continue;
            const bool alike = s.Alike(window, selection, time);
            if (chosen < 0 || (chosen_alike && !alike) ||
                (chosen_alike == alike && s.until < slots[static_cast<size_t>(chosen)].until)) {
                chosen = static_cast<int>(i);
                chosen_alike = alike;
            }
        }
    }
    if (chosen < 0) {
        Slot s;
        s.property = Intern(dpy, ("_ZV_SELECTION_" + std::to_string(slots.size())).c_str());
        slots.push_back(s);
        chosen = static_cast<int>(slots.size() - 1);
    }
    Slot &s = slots[static_cast<size_t>(chosen)];
    s.state = Slot::State::kBusy;
    s.window = window;
    s.selection = selection;
    s.target = None;
    s.time = time;
    return chosen;
}

Atom SlotProperty(Display *dpy, int slot) { return SlotsOf(dpy).slots[static_cast<size_t>(slot)].property; }

// The transfer in `slot` ended: `whole` when its owner's answer was heard
// to the end (or the window goes), else the request `target` by `window`
// for `selection` at `time` may still be answered.
void ReleaseSlot(Display *dpy, int slot, bool whole, Window window, Atom selection, Atom target, Time time,
                 Clock::duration quarantine) {
    SlotTable *t = FindSlots(dpy);
    if (t == nullptr || slot < 0 || static_cast<size_t>(slot) >= t->slots.size()) return;
    Slot &s = t->slots[static_cast<size_t>(slot)];
    if (whole) {
        s.state = Slot::State::kFree;
        return;
    }
    s.state = Slot::State::kRetired;
    s.window = window;
    s.selection = selection;
    s.target = target;
    s.time = time;
    s.quarantine = quarantine;
    s.until = Clock::now() + quarantine;
}

// Whether a transfer of ours receives into `property`.
bool SlotOf(Display *dpy, Atom property) {
    if (const SlotTable *t = FindSlots(dpy))
        for (const Slot &s : t->slots)
            if (s.property == property) return true;
    return false;
}

// Takes `notify` when it is the late answer to a request a retired slot
// was left with: a whole one is deleted and frees the slot; one in pieces
// is left for its owner to give up, and the slot waits from now.  A
// refusal names no property: it frees a slot only when it can answer no
// other request, retired or under way.
void TakeLateAnswer(const XSelectionEvent &notify) {
    SlotTable *t = FindSlots(notify.display);
    if (t == nullptr) return;
    auto answers = [&notify](const Slot &s) {
        return s.window == notify.requestor && s.selection == notify.selection && s.time == notify.time &&
               (notify.property == None || notify.property == s.property);
    };
    Slot *late = nullptr;
    int could = 0;
    for (Slot &s : t->slots) {
        if (s.Retired() && s.target == notify.target && answers(s)) {
            late = &s;
            ++could;
        } else if (s.state == Slot::State::kBusy && answers(s)) {
            ++could;
        }
    }
    if (late == nullptr) return;
    if (notify.property == None) {
        if (could == 1) late->state = Slot::State::kFree;
        return;
    }
    Display *dpy = notify.display;
    // The window may have been destroyed meanwhile, from outside too.
    PeerRequests marked(dpy);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(dpy, late->window, late->property, 0, 0, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
    if (data) XFree(data);
    if (status == Success && type == Intern(dpy, "INCR")) {
        late->until = Clock::now() + late->quarantine;
        return;
    }
    XDeleteProperty(dpy, late->window, late->property);
    late->state = Slot::State::kFree;
}

// A reply is read 64 KiB at a time: Xlib and xcb each take a block of
// the slice's size from malloc for every slice, and an allocator that
// keeps what it is given back keeps a few of every size it was asked for.
constexpr long kSliceLongs = 1L << 14;
// The most targets an owner's TARGETS is read for.
constexpr long kMaxTargets = 1024;

// The reader of one transfer: it asks the owner, reads the answer (in
// pieces when it comes so) and decodes it.  How long it lives and how its
// end is waited for are its owner's: one that does not wait (on the heap,
// deleting itself at the end) and one that waits (on the caller's stack).
class Reader {
  public:
    Reader(Widget w, Atom selection, Time time, const TextAsk &ask)
        : widget_(w), dpy_(XtDisplay(w)), window_(XtWindow(w)), selection_(selection), time_(time), ask_(ask),
          slot_(TakeSlot(dpy_, window_, selection, time)), property_(SlotProperty(dpy_, slot_)) {}
    virtual ~Reader() { Detach(); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    void Start() {
        // PropertyChangeMask: the pieces of an incremental reply.
        XtAddEventHandler(widget_, PropertyChangeMask, True, EventProc, this);
        XtAddCallback(widget_, XtNdestroyCallback, DestroyedProc, this);
        // What an earlier transfer's owner left there is no answer.
        XDeleteProperty(dpy_, window_, property_);
        Ask(ask_.target != None ? ask_.target : Intern(dpy_, "TARGETS"));
    }

    bool Ended() const { return ended_; }
    RequestOutcome Outcome() const { return outcome_; }
    IncomingText &Text() { return text_; }
    Widget widget() const { return widget_; }

    // The owner's time for the owner ran out.
    void TimedOut() { End(RequestOutcome::kSilent); }

  protected:
    // Leaves the widget alone.
    void Detach() {
        if (detached_) return;
        detached_ = true;
        XtRemoveEventHandler(widget_, PropertyChangeMask, True, EventProc, this);
        XtRemoveCallback(widget_, XtNdestroyCallback, DestroyedProc, this);
        // An owner that was not heard to the end may still write into it,
        // unless the window goes with the widget.
        XtAppContext app = XtWidgetToApplicationContext(widget_);
        const Clock::duration quarantine =
            std::chrono::milliseconds(XtAppGetSelectionTimeout(app)) * kQuarantineTimeouts;
        ReleaseSlot(dpy_, slot_, step_ == Step::kDone || widget_->core.being_destroyed, window_, selection_, asked_,
                    time_, quarantine);
    }

  private:
    // What the owner is told: a request was made or a piece came (more is
    // awaited); the transfer ended (its last call on the reader, which it
    // may delete); the widget is being destroyed (the reader has left it;
    // it ends no more).
    virtual void Progressed() = 0;
    virtual void Finished() = 0;
    virtual void WidgetGone() = 0;

    enum class Step { kTargets, kValue, kIncremental, kDone };

    // Whether an event belongs to this transfer.  An answer names the
    // request's time and comes after it (its serial): a late answer to an
    // earlier request into the same property is not this one's.
    bool Mine(const XEvent &e) const {
        if (e.type == SelectionNotify)
            return e.xselection.requestor == window_ && e.xselection.selection == selection_ &&
                   e.xselection.target == asked_ && e.xselection.time == time_ &&
                   e.xselection.serial >= asked_serial_ &&
                   (e.xselection.property == property_ || e.xselection.property == None);
        // A new value told before the server saw our last deletion is an
        // old one (the owner's INCR, a piece already read).
        return e.type == PropertyNotify && step_ == Step::kIncremental && e.xproperty.window == window_ &&
               e.xproperty.atom == property_ && e.xproperty.state == PropertyNewValue &&
               e.xproperty.serial >= deleted_;
    }

    // One event of the transfer.
    void Handle(const XEvent &e) {
        try {
            if (e.type == SelectionNotify)
                Notified(e.xselection.property);
            else
                ReadReply();
        } catch (const std::bad_alloc &) {
            End(RequestOutcome::kNoMemory);
        } catch (const std::length_error &) {
            End(RequestOutcome::kTooLong);
        } catch (...) {
            End(RequestOutcome::kNoText);
        }
    }

    void Ask(Atom target) {
        asked_ = target;
        step_ = target == Intern(dpy_, "TARGETS") ? Step::kTargets : Step::kValue;
        first_piece_ = true;
        asked_serial_ = NextRequest(dpy_);
        XConvertSelection(dpy_, selection_, target, property_, window_, time_);
        Progressed();
    }

    // The owner's answer to the last request.
    void Notified(Atom property) {
        if (step_ == Step::kTargets) {
            const Atom target = ChooseTarget(property);
            if (target != None) {
                Ask(target);
                return;
            }
            step_ = Step::kDone;
            End(RequestOutcome::kNoText);
            return;
        }
        if (property == None) {
            step_ = Step::kDone;
            End(RequestOutcome::kNoText);
            return;
        }
        ReadReply();
    }

    // The text target to ask for among those the owner offers in
    // `property` (None: it answered no TARGETS).
    Atom ChooseTarget(Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (property != None &&
            (XGetWindowProperty(dpy_, window_, property_, 0, kMaxTargets, True, AnyPropertyType, &type, &format,
                                &count, &after, &data) != Success ||
             data == nullptr || format != 32 || (type != XA_ATOM && type != Intern(dpy_, "TARGETS"))))
            count = 0;
        // Freed however the choice ends.
        std::unique_ptr<unsigned char, int (*)(void *)> hold(data, XFree);
        if (after > 0) XDeleteProperty(dpy_, window_, property_);
        const Atom *offered = count > 0 ? reinterpret_cast<const Atom *>(data) : nullptr;
        if (ask_.choose) return ask_.choose(dpy_, offered, count);
        const Atom chosen = PreferredTextTarget(dpy_, offered, count, LocaleEncoding(dpy_), false);
        return chosen != None ? chosen : XA_STRING;
    }

    // Reads the reply in the property (the whole value, or one piece of an
    // incremental one) and deletes it.
    void ReadReply() {
        Progressed();
        long offset = 0;
        unsigned long piece = 0;
        for (;;) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char *data = nullptr;
            const int status = XGetWindowProperty(dpy_, window_, property_, offset, kSliceLongs, False,
                                                  AnyPropertyType, &type, &format, &count, &after, &data);
            if (status == BadAlloc) throw std::bad_alloc();  // Xlib's room for the piece
            if (status != Success) {
                step_ = Step::kDone;
                End(RequestOutcome::kNoText);
                return;
            }
            // Freed however the reading below ends.
            std::unique_ptr<unsigned char, int (*)(void *)> hold(data, XFree);
            if (offset == 0 && step_ == Step::kValue && type == Intern(dpy_, "INCR")) {
                // The size it announces is not needed: pieces come until an
                // empty one.
                step_ = Step::kIncremental;
                Delete();
                return;
            }
            // The first piece says what the reply is; an incremental reply
            // that ends at once is empty text.
            const bool empty_end = step_ == Step::kIncremental && count == 0 && after == 0;
            if (offset == 0 && first_piece_ && !empty_end) {
                TextKind kind = KindOfType(dpy_, type);
                if (kind == TextKind::kNone || format != 8) {
                    XDeleteProperty(dpy_, window_, property_);
                    step_ = Step::kDone;
                    End(RequestOutcome::kNoText);
                    return;
                }
                text_.Begin(kind);
                first_piece_ = false;
            }
            if (format != 8) count = 0;  // a later piece of another format brings nothing
            if (data) text_.Add(reinterpret_cast<const char *>(data), count);
            piece += count;
            if (after == 0 || count == 0) break;
            offset += static_cast<long>(count / 4);
        }
        Delete();
        if (step_ == Step::kIncremental && piece > 0) return;  // more to come
        text_.Finish();
        step_ = Step::kDone;
        End(RequestOutcome::kText);
    }

    // Deletes the reply read; for an incremental one, the owner's cue.
    void Delete() {
        deleted_ = NextRequest(dpy_);
        XDeleteProperty(dpy_, window_, property_);
    }

    // The owner is told last: it may delete the reader.
    void End(RequestOutcome outcome) {
        if (ended_) return;
        ended_ = true;
        outcome_ = outcome;
        if (outcome != RequestOutcome::kText) text_.Begin(TextKind::kNone);  // nothing of it is kept
        Finished();
    }

    static void EventProc(Widget, XtPointer closure, XEvent *e, Boolean *) {
        Reader *r = static_cast<Reader *>(closure);
        if (!r->ended_ && r->Mine(*e)) r->Handle(*e);
    }
    static void DestroyedProc(Widget, XtPointer closure, XtPointer) {
        Reader *r = static_cast<Reader *>(closure);
        r->Detach();
        r->WidgetGone();
    }

    Widget widget_;
    Display *dpy_;
    Window window_;
    Atom selection_;
    Time time_;
    TextAsk ask_;
    int slot_;
    Atom property_;
    Atom asked_ = None;
    Step step_ = Step::kTargets;
    bool first_piece_ = false;
    bool ended_ = false;
    bool detached_ = false;
    RequestOutcome outcome_ = RequestOutcome::kNoText;
    unsigned long asked_serial_ = 0;  // the request serial of the last request to the owner
    unsigned long deleted_ = 0;       // the request serial of the last deletion
    IncomingText text_;
};

// The owner of a transfer that does not wait: on the heap, it deletes
// itself at the end and then calls back.  An owner silent for one
// selection time-out at any step ends it.
class EventDrivenRead final : public Reader {
  public:
    EventDrivenRead(Widget w, Atom selection, Time time, const TextAsk &ask, TextArrived arrived)
        : Reader(w, selection, time, ask), arrived_(std::move(arrived)) {}

  private:
    ~EventDrivenRead() override { StopTimer(); }

    void Progressed() override {
        XtAppContext app = XtWidgetToApplicationContext(widget());
        StopTimer();
        timer_ = XtAppAddTimeOut(app, XtAppGetSelectionTimeout(app), TimerProc, this);
    }
    void Finished() override {
        // The caller's code runs last: it may destroy the widget.
        StopTimer();
        Detach();
        TextArrived done = std::move(arrived_);
        const RequestOutcome outcome = Outcome();
        IncomingText text = std::move(Text());
        delete this;
        try {
            done(outcome, text);
        } catch (...) {
            // The caller's own guard has spoken; nothing unwinds through Xt.
        }
    }
    void WidgetGone() override { delete this; }

    void StopTimer() {
        if (timer_) XtRemoveTimeOut(timer_);
        timer_ = 0;
    }
    static void TimerProc(XtPointer closure, XtIntervalId *) {
        EventDrivenRead *r = static_cast<EventDrivenRead *>(closure);
        r->timer_ = 0;
        r->TimedOut();
    }

    TextArrived arrived_;
    XtIntervalId timer_ = 0;
};

// The owner of a transfer waited for: on the caller's stack, it runs the
// event loop until the transfer ended or its widget went, so that
// everything else goes on meanwhile.  The whole wait is bounded by one
// selection time-out, however the owner parcels its answer out.
class BlockingRead final : public Reader {
  public:
    BlockingRead(Widget w, Atom selection, Time time, const TextAsk &ask) : Reader(w, selection, time, ask) {}
    ~BlockingRead() override {
        if (timer_) XtRemoveTimeOut(timer_);
    }

    // False when the widget went first.
    bool Wait() {
        XtAppContext app = XtWidgetToApplicationContext(widget());
        timer_ = XtAppAddTimeOut(app, XtAppGetSelectionTimeout(app), TimerProc, this);
        Start();
        while (!Ended() && !gone_) XtAppProcessEvent(app, XtIMAll);
        if (timer_) XtRemoveTimeOut(timer_);
        timer_ = 0;
        return !gone_;
    }

  private:
    void Progressed() override {}
    void Finished() override {}
    void WidgetGone() override { gone_ = true; }

    static void TimerProc(XtPointer closure, XtIntervalId *) {
        BlockingRead *r = static_cast<BlockingRead *>(closure);
        r->timer_ = 0;
        r->TimedOut();
    }

    bool gone_ = false;
    XtIntervalId timer_ = 0;
};

}  // namespace

void RequestText(Widget w, Atom selection, Time time, const TextAsk &ask, TextArrived arrived) {
    (new EventDrivenRead(w, selection, time, ask, std::move(arrived)))->Start();
}

void RequestText(Widget w, Atom selection, Time time, TextArrived arrived) {
    RequestText(w, selection, time, TextAsk(), std::move(arrived));
}

RequestOutcome RequestTextNow(Widget w, Atom selection, Time time, const TextAsk &ask, IncomingText *text) {
    BlockingRead r(w, selection, time, ask);
    if (!r.Wait()) return RequestOutcome::kNoText;
    *text = std::move(r.Text());
    return r.Outcome();
}

void PasteSelection(Widget w, Atom selection, Time time, std::function<void(const IncomingText &)> insert) {
    RequestText(w, selection, time, [w, insert](RequestOutcome outcome, IncomingText &text) {
        if (w->core.being_destroyed) return;
        Guarded(w, "paste", [&] {
            if (outcome == RequestOutcome::kText)
                insert(text);
            else
                ReportFailedPaste(w, outcome);
        });
    });
}

bool RefuseIncrementalToXt(XSelectionEvent *notify) {
    Display *dpy = notify->display;
    TakeLateAnswer(*notify);
    if (notify->property == None || SlotOf(dpy, notify->property)) return false;
    // The requestor is named by whoever sent the event.
    PeerRequests marked(dpy);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(dpy, notify->requestor, notify->property, 0, 0, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    if (data) XFree(data);
    if (status != Success || type != Intern(dpy, "INCR")) return false;
    // Left as it is: the owner waits for its deletion and sends nothing.
    notify->property = None;
    return true;
}

namespace {

// The toolkit's clipboard: its item in the first of the formats it holds,
// read by that format.  The clipboard is locked meanwhile.
RequestOutcome ReadToolkitClipboard(Display *dpy, Window window, Time time, IncomingText *text) {
    if (XmClipboardStartRetrieve(dpy, window, time) != ClipboardSuccess) return RequestOutcome::kNoText;
    RequestOutcome outcome = RequestOutcome::kNoText;
    char *buffer = nullptr;
    try {
        for (const ClipboardFormat &f : kClipboardFormats) {
            if (f.kind == TextKind::kText) continue;  // read as STRING, which follows it
            unsigned long length = 0;
            if (XmClipboardInquireLength(dpy, window, const_cast<char *>(f.name), &length) != ClipboardSuccess ||
                length == 0)
                continue;
            buffer = AllocTextBlock(length);
            unsigned long got = 0;
            long private_id = 0;
            if (XmClipboardRetrieve(dpy, window, const_cast<char *>(f.name), buffer, length, &got, &private_id) !=
                ClipboardSuccess) {
                FreeTextBlock(buffer);
                buffer = nullptr;
                continue;
            }
            text->Begin(f.kind);
            text->Add(buffer, got < length ? got : length);
            text->Finish();
            outcome = RequestOutcome::kText;
            break;
        }
    } catch (const std::bad_alloc &) {
        outcome = RequestOutcome::kNoMemory;
    } catch (const std::length_error &) {
        outcome = RequestOutcome::kTooLong;
    }
    FreeTextBlock(buffer);
    if (outcome != RequestOutcome::kText) text->Begin(TextKind::kNone);
    XmClipboardEndRetrieve(dpy, window);
    return outcome;
}

}  // namespace

namespace {

// Whether another program owns CLIPBOARD: the toolkit would ask it once
// per format, and again for the data after its length, each with its own
// wait.
bool ClipboardOfAnotherProgram(Display *dpy) {
    const Window owner = XGetSelectionOwner(dpy, Intern(dpy, "CLIPBOARD"));
    return owner != None && XtWindowToWidget(dpy, owner) == nullptr;
}

}  // namespace

bool PasteOtherProgramsClipboard(Widget w, Time time, std::function<void(const IncomingText &)> insert) {
    Display *dpy = XtDisplay(w);
    if (!ClipboardOfAnotherProgram(dpy)) return false;
    PasteSelection(w, Intern(dpy, "CLIPBOARD"), time, std::move(insert));
    return true;
}

RequestOutcome ReadClipboard(Widget w, Time time, IncomingText *text) {
    Display *dpy = XtDisplay(w);
    if (ClipboardOfAnotherProgram(dpy)) return RequestTextNow(w, Intern(dpy, "CLIPBOARD"), time, TextAsk(), text);
    return ReadToolkitClipboard(dpy, XtWindow(w), time, text);
}

TransferSlots CountTransferSlots(Display *dpy) {
    TransferSlots n;
    if (const SlotTable *t = FindSlots(dpy)) {
        n.made = t->slots.size();
        for (const Slot &s : t->slots) {
            n.busy += s.state == Slot::State::kBusy;
            n.retired += s.Retired();
        }
    }
    return n;
}

void ReportFailedPaste(Widget w, RequestOutcome outcome) {
    const char *message = outcome == RequestOutcome::kNoMemory ? "Not enough memory for the pasted text: nothing was inserted."
                          : outcome == RequestOutcome::kTooLong ? "The pasted text is too long to hold: nothing was inserted."
                                                                : nullptr;
    if (message == nullptr) return;
    Warn(w, message);
    if (AudibleWarning(w)) XBell(XtDisplay(w), 0);
}

}  // namespace zvcommon
