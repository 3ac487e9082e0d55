// Single-level undo by whole-text snapshots: the state before the last
// menu command and the state at the last Undo.  Undo swaps between them,
// so a second Undo brings back what the first removed.
#include "editor.h"

#include <Xm/Text.h>

#include <cstdlib>
#include <cstring>

UndoSnapshot undo_previous;
UndoSnapshot undo_current;
unsigned char typed_since_command = 0;
int setting_codeset_toggles = 0;
int current_codeset = 1;

namespace {

std::string shown_undo_label = "undo";

void take(UndoSnapshot &s)
{
    std::free(s.text);
    s.text = nullptr;
    if (main_text) {
        s.cursor = XmTextGetInsertionPosition(main_text);
        s.text = XmTextGetString(main_text);
    }
    s.codeset = current_codeset;
}

}  // namespace

void snapshot_current() { take(undo_current); }
void snapshot_previous() { take(undo_previous); }

void set_undo_label(const char *label)
{
    shown_undo_label = label;
    if (!items.undo) return;
    XmString s = make_string(label);
    XtVaSetValues(items.undo, XmNlabelString, s, nullptr);
    XmStringFree(s);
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
        XmTextSetString(main_text, const_cast<char *>(undo_previous.text ? undo_previous.text : ""));
    }
    XmTextSetInsertionPosition(main_text, undo_previous.cursor);
    current_codeset = undo_previous.codeset;

    std::free(undo_previous.text);
    const char *cur = undo_current.text ? undo_current.text : "";
    size_t n = std::strlen(cur);
    undo_previous.text = static_cast<char *>(std::malloc(n + 10));
    if (undo_previous.text) std::memcpy(undo_previous.text, cur, n + 1);
    undo_previous.cursor = undo_current.cursor;
    undo_previous.codeset = undo_current.codeset;

    if (!typed) {
        setting_codeset_toggles = 1;
        set_codeset_toggles(current_codeset);
        setting_codeset_toggles = 0;
    }
    set_undo_label("Undo the last Undo");
    set_sensitive(items.undo, True);
}
