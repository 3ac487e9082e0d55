/*
 * Calls out of a widget (text, text field, list).  A callback list, the
 * toolkit, the layer or a peer may destroy the widget, give it another
 * source or change its text or items.  The one rule for every such call:
 * afterwards, re-read what it may have changed (the source, positions, the
 * length, the items), or leave at once when the widget is gone.
 *
 * A CallOutWatch taken before the call answers Gone() afterwards without
 * reading a widget the toolkit has already freed (outside event dispatch
 * a destroyed widget is freed before XtDestroyWidget returns; inside
 * dispatch it is freed when the dispatch ends).  Each widget's Destroy
 * method calls NoteDestroyed.
 */
#ifndef ZARVEX_WIDGETS_COMMON_CALLOUT_H
#define ZARVEX_WIDGETS_COMMON_CALLOUT_H

#include <X11/Intrinsic.h>

namespace zvcommon {

class CallOutWatch {
  public:
    explicit CallOutWatch(Widget w);
    ~CallOutWatch();
    CallOutWatch(const CallOutWatch &) = delete;
    CallOutWatch &operator=(const CallOutWatch &) = delete;
    // The widget was destroyed, or is being destroyed.
    bool Gone() const;

  private:
    friend void NoteDestroyed(Widget w);
    Widget widget_;
    bool destroyed_ = false;
    CallOutWatch *next_;
};

// The widget's Destroy method tells every watch on it.
void NoteDestroyed(Widget w);

// Calls a callback list of the widget; false when the widget is gone
// afterwards.  Nothing is called for an empty list.
bool CallList(Widget w, XtCallbackList list, XtPointer call_data);

}  // namespace zvcommon

#endif
