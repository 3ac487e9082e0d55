/*
 * Other clients' requests that cannot be served are refused before any
 * work or wait: a selection request naming atoms that do not exist, a
 * MULTIPLE whose parameters are malformed (the toolkit serves MULTIPLE
 * itself, so these are answered before it sees them), an INSERT_SELECTION
 * whose parameters name nothing that could answer, and a drop from a drag
 * whose selection does not exist.  A refusal never waits for a transfer,
 * so a burst of such requests costs one answer each.  Above the requests
 * for text (text_request.h), below the process's hooks (process_hooks.h).
 */
#ifndef ZARVEX_WIDGETS_TRANSFER_PEER_REQUESTS_H
#define ZARVEX_WIDGETS_TRANSFER_PEER_REQUESTS_H

#include <X11/Intrinsic.h>

#include <functional>
#include <vector>

#include "callout.h"
#include "text_request.h"

namespace zvcommon {

// Refuses a request no owner can serve, answering the requestor: one sent
// straight to the owner that names an atom that does not exist, and a
// MULTIPLE whose parameter is no list of (target, property) pairs of atoms
// that exist (None is none).  True when refused
// (the toolkit must not see the request).  Inside marked requests.
bool RefuseUnservable(const XSelectionRequestEvent &request);

// First in each drop procedure: a drop whose drag names a selection atom
// that does not exist (a forged drag) is pointed at a selection nobody
// holds.  The toolkit asks the drag's selection for the data, and at the
// end for the drop's outcome, from a time-out, outside any marked
// dispatch, where the error would end the process; now the drop fails as
// one from an initiator that has gone.
void DisarmForgedDrop(Widget drag_context);

// Another client's INSERT_SELECTION: the selection to take text from and
// the target its parameters name.
struct InsertRequest {
    XSelectionRequestEvent *event = nullptr;
    Atom selection = None, target = None;
};

// Reads the INSERT_SELECTION request that `w` converts for `selection`;
// false when it cannot be served: one inside a MULTIPLE (its parameters
// lie elsewhere), the request just taken up delivered again (known by
// everything it names, not by its serial), another one still being
// served in this process (each waits in the event loop), parameters that
// are no pair of 32-bit atoms, or a selection nobody holds (also one whose
// atom does not exist).
bool ReadInsertRequest(Widget w, Atom selection, InsertRequest *out);

// Serves the INSERT_SELECTION `request` that `w` read: asks the owner of
// the selection it names for its text as `ask` says and waits for it
// (RequestTextNow: the event loop runs meanwhile, the whole wait bounded
// by one selection time-out), then runs `arrived` once with how it ended,
// unless `w` went meanwhile.  Every other INSERT_SELECTION is refused
// until then, and the requests made while waiting are the program's own.
// False when `w` went.
bool ServeInsertion(Widget w, const InsertRequest &request, const TextAsk &ask, const TextArrived &arrived);

// The conversion procedure to hand Xt for an owner `w` of `selection`:
// one that refuses, inside a MULTIPLE, a target that is no atom and then
// calls `convert` (the toolkit reads the pairs again after they were
// checked here, and another client may have changed them); `convert`
// itself when there is none, or `w` is being destroyed.
XtConvertSelectionProc CheckedConversion(Widget w, Atom selection, XtConvertSelectionProc convert);
XtConvertSelectionIncrProc CheckedConversion(Widget w, Atom selection, XtConvertSelectionIncrProc convert);

// The calling program's own drag and drop code, reached while another
// client's drag message is dispatched, makes its requests as the
// program's own (its mistakes reach its handler): the drag and drop
// procedures of its drop sites and the callbacks of its drags.  Those of
// the widgets these transfers serve, and the toolkit's own procedures,
// stay marked.
//
// For XmDropSiteRegister (`registering`) and XmDropSiteUpdate of `w`:
// `args` with the program's drag and drop procedures replaced by ones
// that call them so.  A forged drop is disarmed (DisarmForgedDrop) before
// the program's drop procedure sees it: the transfer it starts asks the
// drag's selection.
std::vector<Arg> ProgramsDropProcs(Widget w, ArgList args, Cardinal count, bool registering);
// For XmDropSiteRetrieve of `w`: the program's procedures are answered,
// not those that call them.
void RetrievedDropProcs(Widget w, ArgList args, Cardinal count);
// Whether callbacks of `w` called now are those of a drag of the
// program's own, reached inside marked requests.
bool ProgramsDragCallbacks(Widget w);

}  // namespace zvcommon

#endif
