// Asking a selection's owner for its text, for a paste: one request for
// TARGETS, one for the best text target offered, the reply read by the
// type it came with.  The transfer is taken here rather than by Xt: an
// owner's incremental (INCR) reply is read piece by piece and decoded as
// it comes, so that a paste holds little more than its text, the size an
// owner announces is never trusted, and a paste that cannot get memory
// ends without text instead of ending the process (Xt exits when its
// allocation fails).  An owner that stays silent ends the transfer after
// one selection time-out.
#ifndef ZARVEX_WIDGETS_COMMON_TEXT_REQUEST_H
#define ZARVEX_WIDGETS_COMMON_TEXT_REQUEST_H

#include <X11/Intrinsic.h>

#include <cstddef>
#include <functional>

#include "textcodec.h"

namespace zvcommon {

// Text received from a selection, decoded into the widgets' codeset (no
// NUL bytes) as its pieces come in, held in one text block.
class IncomingText {
  public:
    // The most a text of the widgets can hold.
    static constexpr size_t kMaxSize = 0x7FFFFFFE;

    IncomingText() = default;
    ~IncomingText();
    IncomingText(IncomingText &&other) noexcept;
    IncomingText &operator=(IncomingText &&other) noexcept;
    IncomingText(const IncomingText &) = delete;
    IncomingText &operator=(const IncomingText &) = delete;

    // Starts over, for a reply of this kind (not kNone).
    void Begin(TextKind kind);
    // One piece of the reply.  Throws std::bad_alloc, and std::length_error
    // past kMaxSize.
    void Add(const char *bytes, size_t length);
    // The reply is whole (compound text is decoded here).  Throws as Add.
    void Finish();

    const char *data() const { return decoded_.size ? decoded_.bytes : ""; }
    size_t size() const { return decoded_.size; }

  private:
    // A growing text block.
    struct Block {
        char *bytes = nullptr;
        size_t size = 0, room = 0;
        void Append(const char *from, size_t length);
        void Free();
    };
    void Decode(const char *bytes, size_t length);
    void Keep(const char *bytes, size_t length);
    void Free();

    TextKind kind_ = TextKind::kNone;
    Block decoded_;
    Block pending_;  // an unfinished UTF-8 character; all compound text so far
};

// How a request ended.
enum class RequestOutcome {
    kText,      // text came (it may be empty)
    kNoText,    // no owner, a refusal, or a reply that is not text
    kSilent,    // the owner did not answer within the selection time-out
    kNoMemory,  // the text could not be held: nothing of it is kept
    kTooLong,   // longer than a text can hold
};

using TextArrived = std::function<void(RequestOutcome, IncomingText &)>;

// Asks the owner of `selection` for its text on behalf of `w` (realized),
// with the event time `time`: TARGETS first, then the best text target it
// offers (PreferredTextTarget; STRING when it offers none or answers no
// TARGETS).  `arrived` runs once, from the event loop, when the transfer
// ends; never when `w` is destroyed first.
void RequestText(Widget w, Atom selection, Time time, TextArrived arrived);

// The same, waiting for the end: meanwhile only the transfer's own events
// are taken from the queue, every other one stays for the event loop.
// For an owner in another process (an owner in this one would never be
// served while this waits).
RequestOutcome RequestTextNow(Widget w, Atom selection, Time time, IncomingText *text);

// A paste of `selection` into `w` that does not wait: RequestText, then
// `insert` with the text (under the widgets' guard) unless `w` is being
// destroyed; a failure that needs telling is told (ReportFailedPaste).
void PasteSelection(Widget w, Atom selection, Time time, std::function<void(const IncomingText &)> insert);

// Tells the user why a paste into `w` inserted nothing, for the outcomes
// that need telling (no memory, too long): a toolkit warning and the bell.
void ReportFailedPaste(Widget w, RequestOutcome outcome);

}  // namespace zvcommon

#endif
