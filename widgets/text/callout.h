/*
 * XmText, calls out of the widget.  A callback list, the toolkit or a peer
 * may destroy the widget, give it another source or change its text.  The
 * one rule for every such call: afterwards, re-read what it may have
 * changed (the source, positions, the length), or leave at once when the
 * widget is gone.
 *
 * A CallOutWatch taken before the call answers Gone() afterwards without
 * reading a widget the toolkit has already freed (outside event dispatch
 * a destroyed widget is freed before XtDestroyWidget returns).  A
 * SourceHold keeps a source's records alive across the call, even when
 * its last widget leaves it, so that what was set aside on it can be put
 * back; the source goes when the last hold is released.
 */
#ifndef ZARVEX_WIDGETS_TEXT_CALLOUT_H
#define ZARVEX_WIDGETS_TEXT_CALLOUT_H

#include <X11/Intrinsic.h>
#include <Xm/Text.h>

namespace zvtext {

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

class SourceHold {
  public:
    explicit SourceHold(XmTextSource source);
    ~SourceHold();
    SourceHold(const SourceHold &) = delete;
    SourceHold &operator=(const SourceHold &) = delete;

  private:
    XmTextSource source_;
};

}  // namespace zvtext

#endif
