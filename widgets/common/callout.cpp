// Watches over calls out of the widget (see callout.h).  The watches form
// a stack, innermost first; Destroy marks every watch on the widget before
// the toolkit frees it.
#include "callout.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

namespace zvcommon {

namespace {
CallOutWatch *watches = nullptr;
}

CallOutWatch::CallOutWatch(Widget w) : widget_(w), next_(watches) { watches = this; }

CallOutWatch::~CallOutWatch() {
    for (CallOutWatch **link = &watches; *link; link = &(*link)->next_)
        if (*link == this) {
            *link = next_;
            break;
        }
}

bool CallOutWatch::Gone() const { return destroyed_ || widget_->core.being_destroyed; }

void NoteDestroyed(Widget w) {
    for (CallOutWatch *watch = watches; watch; watch = watch->next_)
        if (watch->widget_ == w) watch->destroyed_ = true;
}

bool CallList(Widget w, XtCallbackList list, XtPointer call_data) {
    if (list == nullptr) return !w->core.being_destroyed;
    CallOutWatch watch(w);
    XtCallCallbackList(w, list, call_data);
    return !watch.Gone();
}

}  // namespace zvcommon
