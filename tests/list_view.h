// An XmList of ours in a shell of its own, for the list tests: items
// "item0".."itemN-1" by default, the "fixed" font (13 px rows), and helpers
// to read its state and to send it pointer and key events with explicit
// times through its real translation table.
#ifndef ZARVEX_TESTS_LIST_VIEW_H
#define ZARVEX_TESTS_LIST_VIEW_H

#include <gtest/gtest.h>
#include "xfixture.h"
#include "pointer_events.h"

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/List.h>

#include <string>
#include <vector>

#include "ara.h"
#include "list_p.h"

namespace zvtest {

// The caller owns the result and frees it with XmStringFree, or hands it to a Strings, which does.
// The casts are there because the Motif call takes plain char pointers, although it only reads
// them.
inline XmString Str(const std::string &s) {
    return XmStringCreateLtoR(const_cast<char *>(s.c_str()), const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

// A null string and one with no text under the default tag both come back as "<null>", so a test
// can tell them from an item whose text is empty. The text is copied before the toolkit's buffer
// is freed.
inline std::string Text(XmString s) {
    char *t = nullptr;
    if (!s || !XmStringGetLtoR(s, const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &t)) return "<null>";
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

// An owned array of compound strings.
struct Strings {
    // The destructor frees each string in here exactly once, so an instance must stay the sole
    // owner: don't copy it, and don't free a string that was pushed in.
    std::vector<XmString> v;
    Strings() = default;
    explicit Strings(const std::vector<std::string> &texts) {
        for (const auto &t : texts) v.push_back(Str(t));
    }
    ~Strings() {
        for (XmString s : v) XmStringFree(s);
    }
    XmString *data() { return v.data(); }
    int size() const { return static_cast<int>(v.size()); }
};

// Numbered(3) gives item0, item1, item2. List positions count from 1, so "item0" sits at position
// 1 and "itemN" at position N + 1.
inline std::vector<std::string> Numbered(int n, const char *prefix = "item") {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// The layer's direction, put back as it was.
class DirectionGuard {
  public:
    DirectionGuard() : direction_(AraGetDirection()) {}
    ~DirectionGuard() { AraSetDirection(direction_); }

  private:
    int direction_;
};

// A button event for any list (the toolkit's dialogs' too), dispatched
// through its real translation table at an explicit time.
inline void SendButton(Widget list, int type, int y, unsigned state, Time time, int x = 10, unsigned button = 1) {
    // Dispatching directly skips the server's queue: the list's actions have run by the time this
    // returns, and they see the given time rather than the real one.
    XEvent e = PointerEvent(list, type, x, y, state, time, button);
    XtDispatchEvent(&e);
}

// The middle of the row of a 1-based position of any of our lists.
inline int RowMiddle(Widget list, int pos) {
    Position x, y;
    Dimension w, h;
    // A position that is not in view has no bounds. The -100 lies above the widget, so an event
    // sent there lands on no row. Otherwise a row at y 18 with height 13 gives 18 + 6 = 24.
    if (!XmListPosToBounds(list, pos, &x, &y, &w, &h)) return -100;
    return y + h / 2;
}

inline void ClickRow(Widget list, int pos, Time time) {
    SendButton(list, ButtonPress, RowMiddle(list, pos), 0, time);
    // An X event's state tells what was held just before it, so the release carries Button1Mask
    // and the press does not.
    SendButton(list, ButtonRelease, RowMiddle(list, pos), Button1Mask, time + 1);
}

struct ListOptions {
    int items = 10;
    std::vector<std::string> texts;  // when set, these instead of itemN
    int visible = 3;
    unsigned char policy = XmBROWSE_SELECT;
    bool scrolled = true;
    unsigned char size_policy = XmVARIABLE;
    int width = 0;  // 0: the preferred width
    const char *font = "fixed";
    // Added after the settings above, so an entry here for the same resource is the one that takes
    // effect.
    std::vector<Arg> extra;
    bool realize = true;
};

class ListView {
  public:
    explicit ListView(ListOptions o = ListOptions()) {
        Display *dpy = XDisplay();
        TopLevel();
        shell_ = XtVaAppCreateShell("listview", "ZvTest", applicationShellWidgetClass, dpy, XmNx, 0, XmNy, 0,
                                    nullptr);
        XmFontList fonts = FontList(o.font);
        // This array and the font list live only as long as the constructor needs them; the widget
        // has to hold its own copies once it is created.
        Strings items(o.texts.empty() ? Numbered(o.items) : o.texts);
        std::vector<Arg> args = {
            A(XmNfontList, reinterpret_cast<XtArgVal>(fonts)),
            A(XmNselectionPolicy, o.policy),
            A(XmNvisibleItemCount, o.visible),
            A(XmNlistSizePolicy, o.size_policy),
        };
        // With no items both resources are left out, and the list starts from its own defaults
        // instead of an empty vector's pointer.
        if (items.size() > 0) {
            args.push_back(A(XmNitems, reinterpret_cast<XtArgVal>(items.data())));
            args.push_back(A(XmNitemCount, items.size()));
        }
        if (o.width > 0) args.push_back(A(XmNwidth, o.width));
        for (const Arg &a : o.extra) args.push_back(a);
        // Either call returns the list itself, but a scrolled one has a scrolled window between it
        // and the shell. That is why the shell is kept separately.
        if (o.scrolled)
            list_ = XmCreateScrolledList(shell_, const_cast<char *>("list"), args.data(), args.size());
        else
            list_ = XmCreateList(shell_, const_cast<char *>("list"), args.data(), args.size());
        XmFontListFree(fonts);
        XtManageChild(list_);
        // Without this the list has no window yet, and the test must realize the shell before it
        // sends events.
        if (o.realize) {
            XtRealizeWidget(shell_);
            ProcessPending();
        }
    }
    ~ListView() {
        // After Forget() there is nothing left to destroy, and only pending events are handled.
        if (shell_) XtDestroyWidget(shell_);
        ProcessPending();
    }
    // The list was destroyed with its shell by the code under test.
    void Forget() { shell_ = nullptr; }
    Widget w() const { return list_; }
    Widget shell() const { return shell_; }
    // The widget's live internals, not a copy: the reference is good only while the list exists.
    XmListPart &part() const { return zvlist::L(list_); }

    int Top() const {
        int top = 0;
        XtVaGetValues(list_, XmNtopItemPosition, &top, nullptr);
        return top;
    }
    int Count() const {
        int n = 0;
        XtVaGetValues(list_, XmNitemCount, &n, nullptr);
        return n;
    }
    std::vector<std::string> Items() const {
        XmString *items = nullptr;
        int n = 0;
        // The array belongs to the widget, so its strings are read here and not freed.
        XtVaGetValues(list_, XmNitems, &items, XmNitemCount, &n, nullptr);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(Text(items[i]));
        return out;
    }
    std::vector<int> Selected() const {
        int *pos = nullptr, n = 0;
        std::vector<int> out;
        // The toolkit allocates the positions only when it returns true; with nothing selected the
        // result is empty.
        if (XmListGetSelectedPos(list_, &pos, &n)) {
            out.assign(pos, pos + n);
            XtFree(reinterpret_cast<char *>(pos));
        }
        return out;
    }
    // The y of the middle of the row of a 1-based position, when visible.
    int RowY(int pos) const { return RowMiddle(list_, pos); }

    // A button event through the real translation table, at an explicit time.
    void Button(int type, int pos_or_y, unsigned state, Time time, bool is_y = false, int x = 10,
                unsigned button = 1) {
        // With is_y the value is used as a raw y, which can reach points outside the rows;
        // otherwise it is a position that must be in view.
        SendButton(list_, type, is_y ? pos_or_y : RowY(pos_or_y), state, time, x, button);
    }
    // Modifiers go on both events: with ShiftMask the press has Shift and the release has Shift
    // and Button1Mask.
    void Click(int pos, Time time, unsigned state = 0) {
        Button(ButtonPress, pos, state, time);
        Button(ButtonRelease, pos, state | Button1Mask, time + 1);
    }
    void Motion(int y, Time time, int x = 10) {
        XEvent e = PointerEvent(list_, MotionNotify, x, y, Button1Mask, time);
        XtDispatchEvent(&e);
    }
    void Key(KeySym sym, unsigned state = 0) {
        XKeyEvent k = KeyEvent(XtDisplay(list_), XtWindow(list_), sym, state, KeyPress);
        XtDispatchEvent(reinterpret_cast<XEvent *>(&k));
        XKeyEvent r = KeyEvent(XtDisplay(list_), XtWindow(list_), sym, state, KeyRelease);
        XtDispatchEvent(reinterpret_cast<XEvent *>(&r));
    }
    // Gives the list the keyboard focus the way the toolkit does.
    void Focus() {
        // The server's focus goes to the shell, then traversal picks the list inside it, and the
        // pending events carry this out. The shell must be on screen, since X refuses to focus a
        // window that is not viewable.
        XSetInputFocus(XtDisplay(list_), XtWindow(shell_), RevertToParent, CurrentTime);
        XmProcessTraversal(list_, XmTRAVERSE_CURRENT);
        ProcessPending();
        // If the focus has still not arrived, a FocusIn is dispatched by hand. It is marked as
        // sent, as Motif marks the focus events it makes itself.
        if (!part().hasFocus) {
            XEvent e = {};
            e.xfocus.type = FocusIn;
            e.xfocus.display = XtDisplay(list_);
            e.xfocus.window = XtWindow(list_);
            e.xfocus.send_event = True;
            e.xfocus.mode = NotifyNormal;
            e.xfocus.detail = NotifyAncestor;
            XtDispatchEvent(&e);
        }
    }

  private:
    Widget shell_ = nullptr;
    Widget list_ = nullptr;
};

// Records every selection callback's data.
struct CallRecord {
    int reason;
    int item_position;
    std::string item;
    std::vector<int> positions;
    std::vector<std::string> selected;
    int count;
    int selection_type;
    // False when the callback came without an X event behind it.
    bool has_event;
};

class Recorder {
  public:
    explicit Recorder(Widget list) : list_(list) {
        for (const char *cb : Lists()) XtAddCallback(list_, cb, Record, this);
    }
    ~Recorder() {
        // This reads the widget, so its memory must still be there: declare the recorder after its
        // ListView, so that it is destroyed first. The callbacks hold this object's address, so it
        // must not be copied or moved.
        if (!list_->core.being_destroyed)
            for (const char *cb : Lists()) XtRemoveCallback(list_, cb, Record, this);
    }
    std::vector<CallRecord> calls;

  private:
    static std::vector<const char *> Lists() {
        // Which list runs depends on the selection policy, so one handler is on all five and the
        // reason tells them apart.
        return {XmNsingleSelectionCallback, XmNmultipleSelectionCallback, XmNextendedSelectionCallback,
                XmNbrowseSelectionCallback, XmNdefaultActionCallback};
    }
    static void Record(Widget, XtPointer self, XtPointer data) {
        auto *cb = static_cast<XmListCallbackStruct *>(data);
        CallRecord r;
        r.reason = cb->reason;
        r.item_position = cb->item_position;
        // Callback data lasts only for the call, so strings and positions are copied out.
        r.item = Text(cb->item);
        r.count = cb->selected_item_count;
        r.selection_type = cb->selection_type;
        r.has_event = cb->event != nullptr;
        // The arrays may be null; the record's vectors then stay empty while count keeps the
        // number as it was given.
        if (cb->selected_items)
            for (int i = 0; i < cb->selected_item_count; ++i) r.selected.push_back(Text(cb->selected_items[i]));
        if (cb->selected_item_positions)
            r.positions.assign(cb->selected_item_positions, cb->selected_item_positions + cb->selected_item_count);
        static_cast<Recorder *>(self)->calls.push_back(r);
    }
    Widget list_;
};

}  // namespace zvtest

#endif
