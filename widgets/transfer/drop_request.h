// A drop's text, taken from the drag's initiator by the widgets' own
// request (text_request.h) rather than by the toolkit's drop transfer,
// which asks through Xt: Xt trusts the size an incremental reply
// announces and ends the process when it cannot allocate it.  The text is
// read by the type it came with, in pieces as it comes; a drop that cannot
// get memory inserts nothing and says so.  The toolkit's drop transfer is
// then started with no data to fetch, only to tell the initiator the
// drop's outcome, and for a move to ask it to DELETE the text.
#ifndef ZARVEX_WIDGETS_TRANSFER_DROP_REQUEST_H
#define ZARVEX_WIDGETS_TRANSFER_DROP_REQUEST_H

#include <X11/Intrinsic.h>
#include <Xm/DragDrop.h>

#include <functional>

#include "incoming_text.h"

namespace zvcommon {

// The drop site's part in the toolkit's drop transfer: the procedure that
// receives the answer to DELETE, and the transfer's destroy callback (the
// end of the drop), both given `closure` (the site's record of the drop).
struct DropSite {
    Widget widget;
    XtSelectionCallbackProc transfer_proc;
    XtCallbackProc ended;
    XtPointer closure;
};

// How a drop's insertion ended: what the initiator is told, and whether
// it is asked to DELETE its text (a move whose text was taken).
struct DropEnd {
    bool success = false;
    bool delete_source = false;
};

// Starts the toolkit's drop transfer with nothing to fetch: the outcome,
// and DELETE as its one transfer when asked.
void FinishDrop(Widget drag_context, const DropSite &site, DropEnd end);

// Asks the initiator of the drag for its text in `target` on behalf of
// the drop site (realized), runs `insert` with the text under the
// widgets' guard, then finishes the drop with what `insert` answered.  An
// initiator that sends no text (or an empty one), and a text that cannot
// be held (told by ReportFailedPaste) finish it as a failure.  A site
// destroyed first, or by `insert`, ends it without the toolkit's drop
// transfer (which would use the site's freed shell): the initiator is told
// it failed, a drag context made here for another program's drag is
// destroyed, `ended` is called.  A drag
// context destroyed meanwhile is not finished, its drop ends (`ended` is
// called) at once.
void ReceiveDrop(const DropSite &site, Widget drag_context, Atom target, Time time,
                 std::function<DropEnd(const IncomingText &)> insert);

// From a transfer procedure: the drop failed (its DELETE was not done),
// and no transfer is left to ask.
void FailDrop(Widget transfer);

// A drop the site refuses at once (a help drop, a move onto its own
// selection): the initiator is told it failed.
void RefuseDrop(Widget drag_context);

// A drop onto the site: a move or copy of a drag that offers a text
// target is received (ReceiveDrop, the best text target offered, TEXT
// too); any other is finished at once as a failure.
void TakeDrop(const DropSite &site, const XmDropProcCallbackStruct &drop,
              std::function<DropEnd(const IncomingText &)> insert);

}  // namespace zvcommon

#endif
