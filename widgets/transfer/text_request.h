// Asking a selection's owner for its text, for a paste: one request for
// TARGETS, one for the best text target offered, the reply read by the
// type it came with.  The transfer is taken here rather than by Xt: an
// owner's incremental (INCR) reply is read piece by piece and decoded as
// it comes, so that a paste holds little more than its text, the size an
// owner announces is never trusted, and a paste that cannot get memory
// ends without text instead of ending the process (Xt exits when its
// allocation fails).  An owner that stays silent ends the transfer after
// one selection time-out.  No request here holds the event loop.
#ifndef ZARVEX_WIDGETS_TRANSFER_TEXT_REQUEST_H
#define ZARVEX_WIDGETS_TRANSFER_TEXT_REQUEST_H

#include <X11/Intrinsic.h>

#include <cstddef>
#include <functional>

#include "incoming_text.h"

namespace zvcommon {

// How a request ended.
enum class RequestOutcome {
    kText,      // text came (it may be empty)
    kNoText,    // no owner, a refusal, or a reply that is not text
    kSilent,    // the owner did not answer within the selection time-out
    kNoMemory,  // the text could not be held: nothing of it is kept
    kTooLong,   // longer than a text can hold
};

using TextArrived = std::function<void(RequestOutcome, IncomingText &)>;

// What a request asks the owner for: `target` at once when one is given
// (a drop knows the drag's targets, INSERT_SELECTION may name one), else
// TARGETS first and then what `choose` picks among the targets offered
// (none when the owner answered no list of atoms); a `choose` that picks
// None ends the request without text.  Without either: TARGETS, then the
// best text target offered (PreferredTextTarget; STRING when it offers
// none or answers no TARGETS), as a paste asks.
struct TextAsk {
    Atom target = None;
    std::function<Atom(Display *, const Atom *offered, unsigned long count)> choose;
};

// Asks the owner of `selection` for its text on behalf of `w` (realized),
// with the event time `time`, as `ask` says.  `arrived` runs once, from
// the event loop, when the transfer ends; never when `w` is destroyed
// first.
void RequestText(Widget w, Atom selection, Time time, const TextAsk &ask, TextArrived arrived);
// The same, asking as a paste does.
void RequestText(Widget w, Atom selection, Time time, TextArrived arrived);

// The same, waiting for the end, for a call that must have the text
// before it returns: the event loop runs meanwhile (the widget's own
// events, the program's other work and input, other transfers), and the
// whole wait is bounded by one selection time-out however the owner
// parcels its answer out (kSilent).  kNoText when `w` is destroyed
// meanwhile: the caller must look before it touches `w` again.
RequestOutcome RequestTextNow(Widget w, Atom selection, Time time, const TextAsk &ask, IncomingText *text);

// A paste of `selection` into `w` that does not wait: RequestText, then
// `insert` with the text (under the widgets' guard) unless `w` is being
// destroyed; a failure that needs telling is told (ReportFailedPaste).
void PasteSelection(Widget w, Atom selection, Time time, std::function<void(const IncomingText &)> insert);

// A paste of the clipboard into `w` (realized) when it is another
// program's (its owner is no window of this process): asked as
// PasteSelection does, without waiting; `insert` runs when the text came.
// False, with nothing asked, when the clipboard is not another program's:
// ReadClipboard then reads it at once.
bool PasteOtherProgramsClipboard(Widget w, Time time, std::function<void(const IncomingText &)> insert);

// The clipboard's text for a paste into `w` (realized).  An item of this
// process is read from the toolkit's clipboard, in the first of the
// formats it holds (kClipboardFormats); another program's CLIPBOARD is
// asked once and waited for (RequestTextNow), its reply read by its own
// type.
RequestOutcome ReadClipboard(Widget w, Time time, IncomingText *text);

// Xt's own requests that are left (a move's DELETE, and those the
// toolkit's drop transfer makes: a drop's DELETE and its end told to the
// drag's initiator) expect short answers, and Xt would trust the size an
// answer in pieces announces: such an answer to one of them is made a
// refusal (its property None) before Xt sees it.  For every
// SelectionNotify before it is dispatched; true when refused.
bool RefuseIncrementalToXt(XSelectionEvent *notify);

// The properties the transfers on a display receive into: made at most
// kMaxTransferSlots, more only while that many transfers are under way
// at once; retired ones wait for their silent owners (text_request.cpp).
constexpr size_t kMaxTransferSlots = 16;
struct TransferSlots {
    size_t made = 0, busy = 0, retired = 0;
};
TransferSlots CountTransferSlots(Display *dpy);

// Tells the user why a paste into `w` inserted nothing, for the outcomes
// that need telling (no memory, too long): a toolkit warning and the bell.
void ReportFailedPaste(Widget w, RequestOutcome outcome);

}  // namespace zvcommon

#endif
