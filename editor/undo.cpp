// Single-level undo by whole-text snapshots: the state before the last
// menu command and the state at the last Undo.  Undo swaps between them,
// so a second Undo brings back what the first removed.
#include "editor.h"

#include <Xm/Text.h>

#include <cstdlib>
#include <cstring>
#include <string>

UndoSnapshot undo_previous;
UndoSnapshot undo_current;
unsigned char typed_since_command = 0;
int setting_codeset_toggles = 0;
int current_codeset = 1;

namespace {

std::string shown_undo_label = "undo";
// The label last given to the item, and the item: setting a menu item's
// label asks the server where the focus is and lays the menu out again,
// which every typed key and every replacement of Replace All would pay
// for the same label.
std::string applied_undo_label;
Widget applied_undo_item = nullptr;

extern "C" void forget_undo_item(Widget w, XtPointer, XtPointer)
{
    if (w == applied_undo_item) applied_undo_item = nullptr;
}

void release(std::string &text) { std::string().swap(text); }

void take(UndoSnapshot &s)
{
    if (!main_text) {
        release(s.text);
        s.codeset = current_codeset;
        return;
    }
    s.cursor = XmTextGetInsertionPosition(main_text);
    // The block is read into again when the text fills more than half of
    // it; a much smaller text gets a block of its own size.
    const XmTextPosition last = XmTextGetLastPosition(main_text);
    const size_t need = (last > 0 ? static_cast<size_t>(last) : 0) + 1;
    if (s.text.capacity() / 2 > need) release(s.text);
    text_read_into(s.text);
    s.codeset = current_codeset;
}

}  // namespace

void snapshot_current() { take(undo_current); }
void take_over_snapshot(UndoSnapshot &to, UndoSnapshot &from)
{
    // Every reader of `from` takes it anew first: its text moves, a whole
    // copy of the document saved.
    to.text.swap(from.text);
    release(from.text);
    to.cursor = from.cursor;
    to.codeset = from.codeset;
}
void snapshot_previous() { take(undo_previous); }

void release_snapshot_texts()
{
    release(undo_previous.text);
    release(undo_current.text);
}

void set_undo_label(const char *label)
{
    shown_undo_label = label;
    if (!items.undo) return;
    if (items.undo == applied_undo_item && applied_undo_label == label) return;
    XmString s = make_string(label);
    XtVaSetValues(items.undo, XmNlabelString, s, nullptr);
    XmStringFree(s);
    if (applied_undo_item != items.undo) XtAddCallback(items.undo, XmNdestroyCallback, forget_undo_item, nullptr);
    applied_undo_item = items.undo;
    applied_undo_label = label;
}

std::string undo_label() { return shown_undo_label; }

void set_sensitive(Widget w, Boolean flag)
{
    if (w) XtSetSensitive(w, flag);
}

void undo_command()
{
    // The current snapshot was taken by the dispatcher.
    const bool typed = typed_since_command != 0;
    if (!typed) snapshot_current();

    {
        DocumentRewrite rewrite;
        XmTextSetString(main_text, const_cast<char *>(undo_previous.text.c_str()));
    }
    XmTextSetInsertionPosition(main_text, undo_previous.cursor);
    current_codeset = undo_previous.codeset;

    take_over_snapshot(undo_previous, undo_current);

    if (!typed) {
        setting_codeset_toggles = 1;
        set_codeset_toggles(current_codeset);
        setting_codeset_toggles = 0;
    }
    set_undo_label("Undo the last Undo");
    set_sensitive(items.undo, True);
}
