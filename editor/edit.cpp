// The editor's own editing on top of the text widget: its four key actions,
// paragraph reformatting, going to a line, the cursor and clipboard
// commands, and the typing hook that marks the document modified and
// wraps long lines.  Everything works on a copy of the whole text.
#include "actions.h"
#include "editor.h"

#include "text_block.h"
#include "text_blocks.h"
#include "huge_pages.h"
#include "remnants.h"

#include <Xm/Text.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

int wrap_in_progress = 0;

size_t text_read_into(std::string &buffer, size_t spare)
{
    if (!main_text) {
        buffer.clear();
        return 0;
    }
    const XmTextPosition last = XmTextGetLastPosition(main_text);
    const size_t n = last > 0 ? static_cast<size_t>(last) : 0;
    if (buffer.capacity() < n + spare) {
        // Exactly as much as asked and a little room to grow: the string's
        // own growth would double a large block.
        std::string fresh;
        fresh.reserve(n + spare + n / 64 + 64);
        zvcommon::PreferHugePages(&fresh[0], fresh.capacity());
        buffer.swap(fresh);
    }
    // The copy below overwrites what the block held: blanking it first
    // would be one more pass over a whole document.
    buffer.resize(n + spare);
    // Straight out of the widget into the buffer, its terminator included.
    if (XmTextGetSubstring(main_text, 0, static_cast<int>(n), static_cast<int>(n + 1), &buffer[0]) !=
        XmCOPY_SUCCEEDED) {
        buffer.assign(spare, '\0');
        return 0;
    }
    if (spare > 1) std::fill(buffer.begin() + static_cast<long>(n) + 1, buffer.end(), '\0');
    return n;
}

std::string text_copy()
{
    std::string s;
    text_read_into(s);
    return s;
}

// ---------------------------------------------------------------------------
// Positions in the text.  `text` is NUL-terminated; a position at its end
// reads the NUL like any other byte.
// ---------------------------------------------------------------------------

int column_at(const char *text, XmTextPosition p)
{
    int n = 0;
    XmTextPosition q = p;
    while (text[q] != '\n' && q > 0) {
        ++n;
        --q;
    }
    if (q == 0) ++n;
    return n;
}

void line_bounds(const char *text, XmTextPosition p, XmTextPosition *start, XmTextPosition *end)
{
    const XmTextPosition len = static_cast<XmTextPosition>(std::char_traits<char>::length(text));
    if (text[p] == '\n') {
        *end = p;
    } else {
        XmTextPosition q = p;
        while (q < len && text[q] != '\n') ++q;
        *end = q < len ? q : len + 1;
    }
    if (p == 0) {
        *start = 0;
    } else if (text[p - 1] == '\n') {
        *start = p;
    } else {
        XmTextPosition q = p - 1;
        while (q > 0 && text[q] != '\n') --q;
        *start = (q > 0) ? q + 1 : 0;
    }
}

namespace {

// The paragraph's start and end on the widget's text, read a piece at a
// time: a boundary near the position costs a piece, not a copy of the
// whole document.  Both look for two newlines in a row, the second at q,
// and read the text's end as a NUL, as in a C string.
constexpr XmTextPosition kPiece = XmTextPosition(1) << 16;

// text[from, from + n) into `piece`; false when it cannot be read.
bool read_piece(XmTextPosition from, XmTextPosition n, std::string &piece)
{
    piece.resize(static_cast<size_t>(n) + 1);
    const bool read = XmTextGetSubstring(main_text, from, static_cast<int>(n), static_cast<int>(n + 1), &piece[0]) ==
                      XmCOPY_SUCCEEDED;
    piece.resize(static_cast<size_t>(n));
    return read;
}

// The first q in max(p, 1) .. last - 1 with a newline at q and at q - 1,
// else last.
XmTextPosition newline_pair_after(XmTextPosition p, XmTextPosition last)
{
    std::string piece;
    for (XmTextPosition from = std::max<XmTextPosition>(p, 1) - 1; from + 1 < last; from += kPiece - 1) {
        // Each piece starts with the byte before its first candidate.
        const XmTextPosition n = std::min(kPiece, last - from);
        if (!read_piece(from, n, piece)) return last;
        for (const char *c = piece.data() + 1, *end = piece.data() + n;
             (c = static_cast<const char *>(std::memchr(c, '\n', static_cast<size_t>(end - c)))) != nullptr; ++c)
            if (c[-1] == '\n') return from + (c - piece.data());
    }
    return last;
}

// The last q in 2 .. p with a newline at q and at q - 1, else 0.
XmTextPosition newline_pair_before(XmTextPosition p, XmTextPosition size)
{
    std::string piece;
    // Position `size` reads as the NUL after the text: never a newline.
    for (XmTextPosition to = std::min(p, size - 1); to >= 2;) {
        // text[from .. to], with the byte before `from + 1` in the piece.
        const XmTextPosition from = std::max<XmTextPosition>(to - kPiece + 1, 1);
        const XmTextPosition n = to - from + 1;
        if (!read_piece(from, n, piece)) return 0;
        for (const char *c = piece.data() + n;
             c > piece.data() + 1 &&
             (c = static_cast<const char *>(memrchr(piece.data() + 1, '\n', static_cast<size_t>(c - piece.data() - 1)))) !=
                 nullptr;)
            if (c[-1] == '\n') return from + (c - piece.data());
        to = from;
    }
    return 0;
}

}  // namespace

XmTextPosition paragraph_boundary(XmTextPosition position, int direction)
{
    const XmTextPosition last = XmTextGetLastPosition(main_text);
    const XmTextPosition p = std::clamp<XmTextPosition>(position, 0, last);
    if (direction < 0) return p == 0 ? 0 : newline_pair_before(p, last);
    return newline_pair_after(p, last);
}

namespace {

XmTextPosition cursor_position()
{
    XmTextPosition c = 0;
    XtVaGetValues(main_text, XmNcursorPosition, &c, nullptr);
    return c;
}

void insert_blanks(XmTextPosition at, int n)
{
    std::string blanks(n > 0 ? static_cast<size_t>(n) : 0, ' ');
    XmTextReplace(main_text, at, at, const_cast<char *>(blanks.c_str()));
}

// A tab width of 0 would never reach a tab stop.
int effective_tab_width() { return tab_width > 0 ? tab_width : 4; }

void tabbit_action()
{
    const XmTextPosition c = cursor_position();
    const std::string text = text_copy();
    if (c > static_cast<XmTextPosition>(text.size())) return;
    int col = column_at(text.c_str(), c);
    const int width = effective_tab_width();
    int n = 0;
    while (col % width != 0) {
        ++col;
        ++n;
    }
    if (n == 0) n = width - 1;
    insert_blanks(c, n);
}

void report_line_action()
{
    const XmTextPosition c = cursor_position();
    const std::string text = text_copy();
    int line = 1;
    for (XmTextPosition i = 0; i < c && i < static_cast<XmTextPosition>(text.size()); ++i)
        if (text[i] == '\n') ++line;
    show_line_report(line, c);
}

void debug_hook_action()
{
    const XmTextPosition c = cursor_position();
    const std::string text = text_copy();
    if (c > static_cast<XmTextPosition>(text.size())) return;
    XmTextPosition start, end;
    line_bounds(text.c_str(), c, &start, &end);
    std::printf("left = %ld   right = %ld\n", static_cast<long>(start), static_cast<long>(end));
    const XmTextPosition last = std::min<XmTextPosition>(end, static_cast<XmTextPosition>(text.size()) - 1);
    if (last >= start) std::fwrite(text.data() + start, 1, static_cast<size_t>(last - start + 1), stdout);
    std::printf("\n");
    std::fflush(stdout);
}

void center_line_action()
{
    const XmTextPosition c = cursor_position();
    const std::string text = text_copy();
    if (c > static_cast<XmTextPosition>(text.size())) return;
    XmTextPosition start, end;
    line_bounds(text.c_str(), c, &start, &end);
    // Truncates towards zero: only lines longer than the line length move.
    const long n = (static_cast<long>(end - start) - line_length) / 2;
    insert_blanks(start, static_cast<int>(n));
    // The widget skips the verification of an empty edit; the command has
    // always counted as a change of the document all the same.
    if (n <= 0) text_modify_verify(main_text, nullptr, nullptr);
    std::printf("did a center-line() \n");
    std::fflush(stdout);
}

extern "C" void tabbit(Widget, XEvent *, String *, Cardinal *) { guarded("tabbit", tabbit_action); }
extern "C" void report_line(Widget, XEvent *, String *, Cardinal *) { guarded("report-line", report_line_action); }
extern "C" void debug_hook(Widget, XEvent *, String *, Cardinal *) { guarded("debug-hook", debug_hook_action); }
extern "C" void center_line(Widget, XEvent *, String *, Cardinal *) { guarded("center-line", center_line_action); }

}  // namespace

XtActionsRec editor_actions[] = {
    {const_cast<char *>("tabbit"), tabbit},
    {const_cast<char *>("report-line"), report_line},
    {const_cast<char *>("debug-hook"), debug_hook},
    {const_cast<char *>("center-line"), center_line},
};
const Cardinal editor_action_count = XtNumber(editor_actions);

namespace {
// Before the table reaches the toolkit (see KeepActionNamesInLongSlots).
struct ActionNameSlots {
    ActionNameSlots() { zvcommon::KeepActionNamesInLongSlots(editor_actions, editor_action_count); }
} action_name_slots;
}  // namespace

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void show_line_report(int line, XmTextPosition pos)
{
    char message[64];
    std::snprintf(message, sizeof message, "line %d   char %d", line, static_cast<int>(pos));
    show_message(&Dialogs::line_report, message);
}

void reformat_paragraphs()
{
    const XmTextPosition c = cursor_position();
    XmTextPosition left = 0, right = 0;
    // The text holds no NUL, so the selected text is as long as its range.
    const bool selected = XmTextGetSelectionPosition(main_text, &left, &right) && right > left;
    const XmTextPosition start = paragraph_boundary(selected ? left : c, -1);
    const XmTextPosition end = paragraph_boundary(selected ? right : c, 1);
    if (end < start) return;
    // The range start..end inclusive, read alone and reformatted where it
    // lies; at the end of the text its last byte is the terminating NUL,
    // which may turn into a newline: one spare byte keeps a NUL after it.
    const long len = static_cast<long>(end - start + 1);
    const XmTextPosition last = XmTextGetLastPosition(main_text);
    const long present = std::min<long>(len, static_cast<long>(last - start));
    // A block the widget takes over: the copy its verify callbacks see,
    // and its buffer when the paragraph is the whole text.
    size_t room = 0;
    char *buf = zvtext::NewTextBlock(len, &room);
    std::memset(buf + std::max(present, 0L), 0, static_cast<size_t>(len - std::max(present, 0L)) + 1);
    if (present > 0 && XmTextGetSubstring(main_text, start, static_cast<int>(present), static_cast<int>(present + 1),
                                          buf) != XmCOPY_SUCCEEDED) {
        zvcommon::FreeTextBlock(buf);
        return;
    }
    for (long i = 1; i < len; ++i)
        if (buf[i] == '\n') buf[i] = ' ';

    const long width = line_length;
    long i = 0;
    for (;;) {
        if (i >= len) break;
        if (i + width >= len) {
            buf[len - 1] = '\n';
            break;
        }
        long w = width;
        while (w >= 1 && buf[i + w] != ' ') --w;
        if (w >= 1) {
            buf[i + w] = '\n';
            i += w;
        } else {
            i += width + 1;  // a word longer than a line stays whole
        }
    }
    // Up to the first NUL, as the widget takes a C string.  The text it
    // replaces is kept for Undo by the widget (the old buffer itself when
    // the paragraph is the whole text).
    zvtext::ReplaceTaking(main_text, start, end, buf, room);
}

void goto_line(int n)
{
    const std::string text = text_copy();
    const long len = static_cast<long>(text.size());
    long j = 0;
    long passed = 0;
    while (j < len && passed < static_cast<long>(n) - 1) {
        if (text[j] == '\n') ++passed;
        ++j;
    }
    XmTextSetInsertionPosition(main_text, j);
}

void cursor_command(int code)
{
    if (code == CMD_TOP) {
        XmTextSetInsertionPosition(main_text, 0);
    } else if (code == CMD_BOTTOM) {
        XmTextSetInsertionPosition(main_text, XmTextGetLastPosition(main_text));
    } else {
        // Moving the cursor away and back makes the widget show it.
        const XmTextPosition p = cursor_position();
        XtVaSetValues(main_text, XmNcursorPosition, p > 0 ? p - 1 : p + 1, nullptr);
        XtVaSetValues(main_text, XmNcursorPosition, p, nullptr);
    }
    set_undo_label("Undo to old cursor location");
    set_sensitive(items.undo, True);
    snapshot_current();
}

void copy_selection(Time time) { XmTextCopy(main_text, time); }
void clear_selection() { XmTextRemove(main_text); }
void paste_clipboard() { XmTextPaste(main_text); }

bool past_wrap_column(XmTextPosition p)
{
    if (!main_text || p < 0 || p >= XmTextGetLastPosition(main_text)) return false;
    if (line_length < 0) return true;  // no column is less than 0
    // Only as far back as the answer needs: past line_length + 1 bytes
    // without a newline, the column is past it whatever comes before.
    const XmTextPosition from = std::max<XmTextPosition>(0, p - line_length - 1);
    const int count = static_cast<int>(p - from + 1);
    std::string window(static_cast<size_t>(count) + 1, '\0');
    if (XmTextGetSubstring(main_text, from, count, count + 1, &window[0]) != XmCOPY_SUCCEEDED)
        return column_at(text_copy().c_str(), p) > line_length;
    // column_at counts back to the last newline after the first byte (the
    // first byte itself never counts as one), else to the start plus one.
    // With no newline in the window the column is p + 1 when the window
    // starts the text, and past line_length otherwise, as p + 1 is then.
    for (XmTextPosition q = p; q >= std::max<XmTextPosition>(from, 1); --q)
        if (window[static_cast<size_t>(q - from)] == '\n') return p - q > line_length;
    return p + 1 > line_length;
}

namespace {

void wrap_long_line()
{
    wrap_in_progress = 1;
    const XmTextPosition c = XmTextGetInsertionPosition(main_text);
    // Most keys leave the line short enough: the whole text is read only
    // when the line is to be wrapped.
    if (c <= 0 || !past_wrap_column(c - 1)) {
        wrap_in_progress = 0;
        return;
    }
    std::string text = text_copy();
    if (c > 0 && c <= static_cast<XmTextPosition>(text.size()) && column_at(text.c_str(), c - 1) > line_length) {
        XmTextPosition q = c - 1;
        while (q > 0 && text[q] != '\n' && text[q] != ' ' && text[q] != '\t') --q;
        if (text[q] == ' ') text[q] = '\n';
        XmTextSetString(main_text, const_cast<char *>(text.c_str()));
    }
    wrap_in_progress = 0;
}

}  // namespace

extern "C" void text_modify_verify(Widget, XtPointer, XtPointer call_data)
{
    if (read_only && document_loaded() && !rewriting_document) {
        // Whatever asks (a key, an editor command, a caller of the text's
        // functions): a read-only document never changes, so it never
        // has anything to save either.
        if (call_data) static_cast<XmTextVerifyCallbackStruct *>(call_data)->doit = False;
        return;
    }
    bound_undo_edits();
    if (!read_only) text_saved = 0;
    typed_since_command = 1;
    guarded("text_modify_verify", [] {
        set_undo_label("Undo Typing");
        set_sensitive(items.undo, True);
        composer_text_changed();
        if (!word_wrap || wrap_in_progress) return;
        struct Done {
            ~Done() { wrap_in_progress = 0; }
        } done;
        wrap_long_line();
    });
}
