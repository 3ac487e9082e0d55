/*
 * What the selection transfers replace in the whole process, and why.
 *
 * Other clients' selection requests, drag messages and transfers name
 * windows, atoms and properties of their choosing; an X error of a request
 * that uses one ends the process under Xlib's default handler, and the
 * toolkit's own selection code trusts what such a client says.  So the
 * process, not only our widgets, is changed in these places:
 *
 * - XSetErrorHandler (exported in place of Xlib's): an error filter stands
 *   in front of the handler the program sets, and drops the errors of the
 *   requests the widgets mark as made for another client (peer_errors.h);
 *   every other error reaches the program's handler.  A handler set later,
 *   by the program, Xt or the toolkit, takes the program's place behind
 *   the filter and never removes it.
 *
 * - XtOwnSelection and XtOwnSelectionIncremental (exported in place of
 *   Xt's): every owner in the process, the toolkit's clipboard and drags
 *   too, converts through a check that refuses, inside a MULTIPLE, a
 *   target that is no atom (peer_requests.h): the toolkit reads the pairs
 *   again after they were checked, and another client may have changed
 *   them in between.
 *
 * - XmDropSiteRegister, XmDropSiteUpdate and XmDropSiteRetrieve, and
 *   XtCallCallbackList and XtCallCallbacks (exported in place of the
 *   toolkit's and Xt's): the drag and drop procedures of the program's
 *   own drop sites, and the callbacks of its own drags, run as its own
 *   code although the toolkit reaches them while it handles another
 *   client's drag message, so their mistakes reach its handler; the
 *   program gets back the procedures it gave.  Every other callback list
 *   is called as it is; the procedures of our widgets' and the toolkit's
 *   own drop sites are left as they are.
 *   Every drop site registered (ours and the program's), as it is
 *   destroyed under another client's drag that never left its window (a
 *   forged drag, or an initiator that died), ends that drag as its
 *   initiator would have; only a drag still received over a window that
 *   stays goes on, the toolkit's ending of the site's part marked.  The
 *   toolkit's receiver would use the drag's freed context, or keep it
 *   past its window, and tell the initiator outside any marked request.
 *
 * - XmDropTransferStart and XmDropTransferAdd (exported in place of the
 *   toolkit's): a drop's transfer is made for the drag's other side (its
 *   selection, its window) even when the program's drop procedure starts
 *   it, so its requests are marked.
 *
 * - Xt's event dispatch of SelectionRequest (a request no owner can serve
 *   is refused before the toolkit sees it), of SelectionNotify (an answer
 *   in pieces to one of Xt's own requests is made a refusal: Xt would
 *   trust the size it announces; text_request.h), and of the drag
 *   messages and the property changes on other clients' windows, whose
 *   handling by the toolkit is for another client (XtSetEventDispatcher,
 *   chained to the dispatchers set before).
 *
 * The layers include one way: the text conversions (textcodec.h,
 * incoming_text.h, transfer_text.h) and the error filter (peer_errors.h)
 * below, the requests for another program's text (text_request.h,
 * drop_request.h) on them, the refusals (peer_requests.h) on those, and
 * these hooks at the top.
 */
#ifndef ZARVEX_WIDGETS_TRANSFER_PROCESS_HOOKS_H
#define ZARVEX_WIDGETS_TRANSFER_PROCESS_HOOKS_H

#include <X11/Intrinsic.h>

namespace zvcommon {

// Once per display (each widget calls it as it is made): the dispatchers
// above are set, and the error filter stands in front of the program's
// handler.
void GuardPeerRequests(Display *dpy);

}  // namespace zvcommon

#endif
