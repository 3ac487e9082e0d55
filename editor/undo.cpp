// Single-level undo by whole-text snapshots: the state before the last
// menu command and the state at the last Undo.  Undo swaps between them,
// so a second Undo brings back what the first removed.
#include "editor.h"

#include <Xm/Text.h>

#include "text_block.h"
#include "text_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

constexpr char kNoMemoryForUndo[] = "Warning: no memory to keep the text for Undo.\n";

// Set while the widget hands over the text its next change replaces.
bool replaced_text_handed_over = false;

// Every pending snapshot takes `text`.
void give_to_pending(const std::shared_ptr<SnapshotText> &text)
{
    for (UndoSnapshot *s : {&undo_previous, &undo_current}) {
        if (!s->pending) continue;
        s->text = text;
        s->pending = false;
    }
}

void take(UndoSnapshot &s)
{
    s.text.reset();
    s.pending = main_text != nullptr;
    if (main_text) s.cursor = XmTextGetInsertionPosition(main_text);
    s.codeset = current_codeset;
}

}  // namespace

SnapshotText::~SnapshotText() { zvcommon::FreeTextBlock(block); }

void snapshot_current() { take(undo_current); }
void snapshot_previous() { take(undo_previous); }

void take_over_snapshot(UndoSnapshot &to, UndoSnapshot &from)
{
    to.text = std::move(from.text);
    to.pending = from.pending;
    from.text.reset();
    from.pending = false;
    to.cursor = from.cursor;
    to.codeset = from.codeset;
}

void release_snapshot_texts()
{
    for (UndoSnapshot *s : {&undo_previous, &undo_current}) {
        s->text.reset();
        s->pending = false;
    }
}

void keep_pending_snapshots()
{
    if (replaced_text_handed_over || !main_text || (!undo_previous.pending && !undo_current.pending)) return;
    try {
        const XmTextPosition last = XmTextGetLastPosition(main_text);
        const long n = last > 0 ? static_cast<long>(last) : 0;
        auto text = std::make_shared<SnapshotText>();
        text->block = zvtext::NewTextBlock(n, &text->room);
        if (XmTextGetSubstring(main_text, 0, static_cast<int>(n), static_cast<int>(n + 1), text->block) !=
            XmCOPY_SUCCEEDED)
            text->block[0] = '\0';
        give_to_pending(text);
    } catch (...) {
        // Without room for the copy the text before the change is lost:
        // the snapshots give nothing (Undo then does nothing).
        give_to_pending(nullptr);
        std::fputs(kNoMemoryForUndo, stderr);
    }
}

ReplacedTextToSnapshots::ReplacedTextToSnapshots()
{
    if (!main_text || (!undo_previous.pending && !undo_current.pending)) return;
    zvtext::KeepTextBeforeChange(main_text);
    replaced_text_handed_over = true;
}

ReplacedTextToSnapshots::~ReplacedTextToSnapshots()
{
    if (!replaced_text_handed_over) return;
    replaced_text_handed_over = false;
    size_t room = 0;
    long length = 0;
    // Nothing kept: the text did not change, and the pending snapshots
    // still hold it.
    char *kept = zvtext::TakeKeptText(main_text, &room, &length);
    if (!kept && length < 0) {
        // The text changed, but what it replaced could not be kept.
        give_to_pending(nullptr);
        std::fputs(kNoMemoryForUndo, stderr);
        return;
    }
    if (!kept) return;
    std::shared_ptr<SnapshotText> text;
    try {
        text = std::make_shared<SnapshotText>();
    } catch (...) {
        zvcommon::FreeTextBlock(kept);
        give_to_pending(nullptr);
        std::fputs(kNoMemoryForUndo, stderr);
        return;
    }
    text->block = kept;
    text->room = room;
    give_to_pending(text);
}

bool set_text_from_snapshot(UndoSnapshot &s)
{
    if (s.pending) keep_pending_snapshots();
    if (!s.text) return false;
    ReplacedTextToSnapshots keep;
    DocumentRewrite rewrite;
    if (s.text.use_count() == 1) {
        // Held nowhere else: the widget takes the block as its buffer.
        char *block = s.text->block;
        const size_t room = s.text->room;
        s.text->block = nullptr;
        s.text.reset();
        zvtext::SetStringTaking(main_text, block, room);
    } else {
        XmTextSetString(main_text, s.text->block);
    }
    return true;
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

    if (!set_text_from_snapshot(undo_previous)) {
        set_sensitive(items.undo, False);
        return;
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
