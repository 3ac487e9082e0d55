// Single-level undo by whole-text snapshots: the state before the last
// menu command and the state at the last Undo.  Undo swaps between them,
// so a second Undo brings back what the first removed.  A snapshot holds a
// text only once it is needed: until then it is a mark on the document,
// whose edits since the text widget keeps as the edits they are, so that
// typing and commands cost what they change.
#include "editor.h"

#include <Xm/Text.h>

#include "text_block.h"
#include "text_blocks.h"

#include <algorithm>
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

// Edits kept for the snapshots may grow past this before they give way to
// whole texts, whatever the document's size.
constexpr size_t kEditsAlwaysKept = size_t(1) << 20;

// While an Undo takes the edits back one by one: they change the text
// only to bring back one that was, so they neither give way to whole
// texts nor wrap lines.
bool undoing_in_place = false;

// The bytes kept edits may hold before the snapshots take whole texts:
// as much as a copy of the document, and never less than the floor.
size_t edits_bound()
{
    const XmTextPosition last = XmTextGetLastPosition(main_text);
    return std::max(kEditsAlwaysKept, static_cast<size_t>(last > 0 ? last : 0));
}

// The widget keeps what the marks of the marked snapshots need, and no
// more.
void keep_marks()
{
    if (!main_text) return;
    zvtext::TextMark marks[2];
    size_t n = 0;
    for (const UndoSnapshot *s : {&undo_previous, &undo_current})
        if (s->marked) marks[n++] = s->mark;
    zvtext::KeepTextMarks(main_text, marks, n);
}

void take(UndoSnapshot &s)
{
    s.text.reset();
    s.lost = false;
    s.marked = main_text != nullptr;
    if (main_text) {
        s.mark = zvtext::MarkText(main_text);
        s.cursor = XmTextGetInsertionPosition(main_text);
    }
    s.codeset = current_codeset;
    keep_marks();
}

// The marked snapshot `s` takes its text, built from the edits the widget
// kept.  False when the text cannot be had (told on standard error): the
// snapshot then has none.
bool hold_text(UndoSnapshot &s)
{
    size_t room = 0;
    long length = 0;
    char *block = zvtext::TextAtMark(main_text, s.mark, true, &room, &length);
    s.marked = false;
    std::shared_ptr<SnapshotText> text;
    if (block) {
        try {
            text = std::make_shared<SnapshotText>();
            text->block = block;
            text->room = room;
        } catch (...) {
            zvcommon::FreeTextBlock(block);
        }
    }
    if (!text) std::fputs(kNoMemoryForUndo, stderr);
    s.text = text;
    s.lost = !text;
    keep_marks();
    return text != nullptr;
}

}  // namespace

size_t most_edits_undone_in_place = 10000;

SnapshotText::~SnapshotText() { zvcommon::FreeTextBlock(block); }

void snapshot_current() { take(undo_current); }
void snapshot_previous() { take(undo_previous); }

void take_over_snapshot(UndoSnapshot &to, UndoSnapshot &from)
{
    to.text = std::move(from.text);
    to.marked = from.marked;
    to.mark = from.mark;
    from.text.reset();
    from.marked = false;
    to.cursor = from.cursor;
    to.codeset = from.codeset;
    to.lost = from.lost;
    from.lost = false;
    keep_marks();
}

void release_snapshot_texts()
{
    for (UndoSnapshot *s : {&undo_previous, &undo_current}) {
        s->text.reset();
        s->marked = false;
        s->lost = false;
    }
    keep_marks();
}

void bound_undo_edits()
{
    if (undoing_in_place || !main_text || (!undo_previous.marked && !undo_current.marked)) return;
    if (zvtext::TextMarksBytes(main_text) <= edits_bound()) return;
    // Two snapshots of one mark share one text.
    if (undo_previous.marked && undo_current.marked && undo_previous.mark == undo_current.mark) {
        undo_current.marked = false;
        keep_marks();
        hold_text(undo_previous);
        undo_current.text = undo_previous.text;
        return;
    }
    for (UndoSnapshot *s : {&undo_previous, &undo_current})
        if (s->marked) hold_text(*s);
}

bool set_text_from_snapshot(UndoSnapshot &s)
{
    // Edits of part of the text, few enough, are taken back where they
    // lie: what was typed, not a copy of the document.
    if (s.marked && main_text && most_edits_undone_in_place > 0) {
        DocumentRewrite rewrite;
        struct InPlace {
            int wrapping = wrap_in_progress;
            InPlace() { undoing_in_place = true, wrap_in_progress = 1; }
            ~InPlace() { undoing_in_place = false, wrap_in_progress = wrapping; }
        } in_place;
        if (zvtext::RevertToMark(main_text, s.mark, most_edits_undone_in_place, edits_bound())) {
            // What the whole text's verify does, also when no edit came
            // between (the document counts as changed).
            text_modify_verify(main_text, nullptr, nullptr);
            s.marked = false;
            keep_marks();
            return true;
        }
    }
    // Built for this one snapshot, even when the other stands at the same
    // mark: the other then takes the widget's old buffer, not a copy.
    if (s.marked && !hold_text(s)) return false;
    if (!s.text) return false;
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

void undo_to_previous(bool follow_toggles)
{
    if (!set_text_from_snapshot(undo_previous)) {
        set_sensitive(items.undo, False);
        if (undo_previous.lost) show_no_memory("Undo was not done");
        return;
    }
    XmTextSetInsertionPosition(main_text, undo_previous.cursor);
    current_codeset = undo_previous.codeset;

    take_over_snapshot(undo_previous, undo_current);

    if (follow_toggles) {
        setting_codeset_toggles = 1;
        set_codeset_toggles(current_codeset);
        setting_codeset_toggles = 0;
    }
    set_undo_label("Undo the last Undo");
    set_sensitive(items.undo, True);
}

void undo_command()
{
    // Typing since the last menu command leaves the toggles showing the
    // codeset it was typed in.
    undo_to_previous(typed_since_command == 0);
}
