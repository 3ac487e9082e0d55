/*
 * X errors that other clients cause.  A selection request, a drag message
 * or the property changes of a transfer name windows, atoms and
 * properties of another client's choosing: any of them may be gone or
 * never have existed, and the server answers a request that uses one with
 * an X error, whose default handling ends the process.
 *
 * The requests made for another client are marked (by their serial
 * numbers, no round trip needed); an error of a marked request is
 * dropped, and every other error goes on to the handler the program set
 * (Xlib's default unless it set one), so that the program's own mistakes
 * stay as loud as ever.  The lowest layer of the transfers: it includes
 * none of their headers.
 */
#ifndef ZARVEX_WIDGETS_TRANSFER_PEER_ERRORS_H
#define ZARVEX_WIDGETS_TRANSFER_PEER_ERRORS_H

#include <X11/Intrinsic.h>

namespace zvcommon {

// Puts the error filter in front of the program's handler (once) and
// keeps the marks of `dpy`.  Idempotent; PeerRequests calls it.
void FilterPeerErrors(Display *dpy);

// What XSetErrorHandler does once the filter stands: `handler` (None:
// Xlib's default) takes the program's place behind the filter; the one it
// replaces is answered.  Before the filter stands, Xlib's own.
XErrorHandler SetProgramErrorHandler(XErrorHandler handler);

// Marks the requests made while it lives as made for another client.
class PeerRequests {
  public:
    explicit PeerRequests(Display *dpy);
    ~PeerRequests();
    PeerRequests(const PeerRequests &) = delete;
    PeerRequests &operator=(const PeerRequests &) = delete;
    // Whether a request made since it began failed; waits for the server
    // to answer everything sent (one round trip).
    bool Failed();

  private:
    Display *dpy_;
    unsigned long first_;
};

// Inside a marked dispatch, around a wait that runs the event loop or a
// call into the program's own code (a conversion procedure of its own):
// the requests made meanwhile are the program's own again.
class OwnRequests {
  public:
    explicit OwnRequests(Display *dpy);
    ~OwnRequests();
    OwnRequests(const OwnRequests &) = delete;
    OwnRequests &operator=(const OwnRequests &) = delete;

  private:
    Display *dpy_;
    int depth_;
};

// Whether the requests made now on `dpy` are marked.
bool MarkingPeerRequests(Display *dpy);

// Errors of marked requests dropped on `dpy` so far.
unsigned long DroppedPeerErrors(Display *dpy);

}  // namespace zvcommon

#endif
