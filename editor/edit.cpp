// The editor's own editing on top of the text widget: its four key actions,
// paragraph reformatting, going to a line, the cursor and clipboard
// commands, and the typing hook that marks the document modified and
// wraps long lines.  The text is read from the widget a piece at a time,
// only as far as each needs: a document may be larger than any one block
// of memory the process can have.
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

size_t DocumentPieces::size() const
{
    const XmTextPosition last = main_text ? XmTextGetLastPosition(main_text) : 0;
    return last > 0 ? static_cast<size_t>(last) : 0;
}

// ---------------------------------------------------------------------------
// Reading the document a piece at a time.  A position at the text's end
// reads as the NUL after it, as in a C string: never a newline.
// ---------------------------------------------------------------------------

namespace {

constexpr XmTextPosition kPiece = XmTextPosition(1) << 16;

// text[from, from + n) into `out` (n + 1 bytes: a NUL follows).
void read_text(XmTextPosition from, XmTextPosition n, char *out)
{
    if (XmTextGetSubstring(main_text, from, static_cast<int>(n), static_cast<int>(n + 1), out) != XmCOPY_SUCCEEDED)
        throw std::bad_alloc();
}

// Calls visit(bytes, at, n) with text[at, at + n) for the pieces of
// [from, to), front to back; a true answer ends the walk.
template <typename Visit>
void walk_forward(XmTextPosition from, XmTextPosition to, Visit visit)
{
    std::string piece(static_cast<size_t>(kPiece) + 1, '\0');
    for (XmTextPosition at = from; at < to; at += kPiece) {
        const XmTextPosition n = std::min(kPiece, to - at);
        read_text(at, n, &piece[0]);
        if (visit(piece.data(), at, n)) return;
    }
}

// The same back to front.
template <typename Visit>
void walk_backward(XmTextPosition from, XmTextPosition to, Visit visit)
{
    std::string piece(static_cast<size_t>(kPiece) + 1, '\0');
    for (XmTextPosition end = to; end > from; end -= kPiece) {
        const XmTextPosition at = std::max(from, end - kPiece);
        read_text(at, end - at, &piece[0]);
        if (visit(piece.data(), at, end - at)) return;
    }
}

XmTextPosition last_position() { return XmTextGetLastPosition(main_text); }

// The first newline in [from, to), else -1.
XmTextPosition newline_after(XmTextPosition from, XmTextPosition to)
{
    XmTextPosition found = -1;
    walk_forward(from, to, [&](const char *bytes, XmTextPosition at, XmTextPosition n) {
        const void *nl = std::memchr(bytes, '\n', static_cast<size_t>(n));
        if (nl) found = at + (static_cast<const char *>(nl) - bytes);
        return nl != nullptr;
    });
    return found;
}

// The last newline in [from, to), else -1.
XmTextPosition newline_before(XmTextPosition from, XmTextPosition to)
{
    XmTextPosition found = -1;
    walk_backward(from, to, [&](const char *bytes, XmTextPosition at, XmTextPosition n) {
        const void *nl = memrchr(bytes, '\n', static_cast<size_t>(n));
        if (nl) found = at + (static_cast<const char *>(nl) - bytes);
        return nl != nullptr;
    });
    return found;
}

// The column of the byte at p, counted back to the last newline after
// the text's first byte (whatever that is, it counts as a character), so
// that a newline has column 0 and a line's first byte column 1.
long column_in_document(XmTextPosition p)
{
    const XmTextPosition q = newline_before(1, std::min(p + 1, last_position()));
    return q >= 1 ? static_cast<long>(p - q) : static_cast<long>(p) + 1;
}

// The line around p: `start`, its first byte; `end`, its newline, or one
// past the text's end for a last line without one.  A newline at p ends
// the line at p; a newline at position 0 ends nothing unless p is 1.
void line_in_document(XmTextPosition p, XmTextPosition *start, XmTextPosition *end)
{
    const XmTextPosition last = last_position();
    const XmTextPosition nl = newline_after(p, last);
    *end = nl >= 0 ? nl : last + 1;
    if (p == 0) {
        *start = 0;
        return;
    }
    const XmTextPosition q = newline_before(0, p);
    *start = q >= 1 || (q == 0 && p == 1) ? q + 1 : 0;
}

// The newlines in [0, to).
long newlines_before(XmTextPosition to)
{
    long count = 0;
    walk_forward(0, to, [&](const char *bytes, XmTextPosition, XmTextPosition n) {
        count += std::count(bytes, bytes + n, '\n');
        return false;
    });
    return count;
}

// The position after the n-th newline (n >= 1), else the text's end.
XmTextPosition after_newline(long n)
{
    const XmTextPosition last = last_position();
    XmTextPosition found = last;
    walk_forward(0, last, [&](const char *bytes, XmTextPosition at, XmTextPosition len) {
        for (const char *c = bytes, *end = bytes + len;
             (c = static_cast<const char *>(std::memchr(c, '\n', static_cast<size_t>(end - c)))) != nullptr; ++c)
            if (--n == 0) {
                found = at + (c - bytes) + 1;
                return true;
            }
        return false;
    });
    return found;
}

// The last blank, tab or newline in [from, to), else -1; its byte into
// `*byte`.
XmTextPosition word_break_before(XmTextPosition from, XmTextPosition to, char *byte)
{
    XmTextPosition found = -1;
    walk_backward(from, to, [&](const char *bytes, XmTextPosition at, XmTextPosition n) {
        for (XmTextPosition i = n; i-- > 0;)
            if (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n') {
                found = at + i;
                *byte = bytes[i];
                return true;
            }
        return false;
    });
    return found;
}

}  // namespace

void DocumentPieces::read(size_t from, size_t n, char *out) const
{
    // Straight into `out` but for its last byte: the widget ends what it
    // copies with a NUL, for which `out` has no room.
    constexpr size_t kMost = size_t(1) << 30;
    while (n > 1) {
        const size_t k = std::min(n - 1, kMost);
        read_text(static_cast<XmTextPosition>(from), static_cast<XmTextPosition>(k), out);
        from += k;
        out += k;
        n -= k;
    }
    if (n == 1) {
        char last[2];
        read_text(static_cast<XmTextPosition>(from), 1, last);
        *out = last[0];
    }
}

namespace {

// The paragraph's start and end on the widget's text, read a piece at a
// time: a boundary near the position costs a piece, not a copy of the
// whole document.  Both look for two newlines in a row, the second at q,
// and read the text's end as a NUL, as in a C string.

// The first q in max(p, 1) .. last - 1 with a newline at q and at q - 1,
// else last.
XmTextPosition newline_pair_after(XmTextPosition p, XmTextPosition last)
{
    std::string piece(static_cast<size_t>(kPiece) + 1, '\0');
    for (XmTextPosition from = std::max<XmTextPosition>(p, 1) - 1; from + 1 < last; from += kPiece - 1) {
        // Each piece starts with the byte before its first candidate.
        const XmTextPosition n = std::min(kPiece, last - from);
        read_text(from, n, &piece[0]);
        for (const char *c = piece.data() + 1, *end = piece.data() + n;
             (c = static_cast<const char *>(std::memchr(c, '\n', static_cast<size_t>(end - c)))) != nullptr; ++c)
            if (c[-1] == '\n') return from + (c - piece.data());
    }
    return last;
}

// The last q in 2 .. p with a newline at q and at q - 1, else 0.
XmTextPosition newline_pair_before(XmTextPosition p, XmTextPosition size)
{
    std::string piece(static_cast<size_t>(kPiece) + 1, '\0');
    // Position `size` reads as the NUL after the text: never a newline.
    for (XmTextPosition to = std::min(p, size - 1); to >= 2;) {
        // text[from .. to], with the byte before `from + 1` in the piece.
        const XmTextPosition from = std::max<XmTextPosition>(to - kPiece + 1, 1);
        const XmTextPosition n = to - from + 1;
        read_text(from, n, &piece[0]);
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

void insert_blanks(XmTextPosition at, long n)
{
    std::string blanks(n > 0 ? static_cast<size_t>(n) : 0, ' ');
    XmTextReplace(main_text, at, at, const_cast<char *>(blanks.c_str()));
}

// The longest blank runs one Tab and one centring insert.
constexpr long kTabBlanks = 151;
constexpr long kCentreBlanks = 79;

// A tab width of 0 would never reach a tab stop.
int effective_tab_width() { return tab_width > 0 ? tab_width : 4; }

void tabbit_action()
{
    const XmTextPosition c = cursor_position();
    const long width = effective_tab_width();
    // To the next multiple of the width; a byte already at one (a newline
    // included, whose column is 0) gets a width less one.
    long n = (width - column_in_document(c) % width) % width;
    if (n == 0) n = width - 1;
    insert_blanks(c, std::min(n, kTabBlanks));
}

void report_line_action()
{
    const XmTextPosition c = std::min(cursor_position(), last_position());
    show_line_report(static_cast<int>(1 + newlines_before(c)), c);
}

void debug_hook_action()
{
    const XmTextPosition c = cursor_position();
    XmTextPosition start, end;
    line_in_document(c, &start, &end);
    std::printf("left = %ld   right = %ld\n", static_cast<long>(start), static_cast<long>(end));
    // From start through end, but never past the text's last byte.
    walk_forward(start, std::min(end + 1, last_position()), [](const char *bytes, XmTextPosition, XmTextPosition n) {
        std::fwrite(bytes, 1, static_cast<size_t>(n), stdout);
        return false;
    });
    std::printf("\n");
    std::fflush(stdout);
}

void center_line_action()
{
    XmTextPosition start, end;
    line_in_document(cursor_position(), &start, &end);
    // Truncates towards zero: only lines longer than the line length move.
    const long n = (static_cast<long>(end - start) - line_length) / 2;
    insert_blanks(start, std::min(n, kCentreBlanks));
    // The widget skips the verification of an empty edit; the command has
    // always counted as a change of the document all the same.
    if (n <= 0) text_modify_verify(main_text, nullptr, nullptr);
    std::printf("did a center-line() \n");
    std::fflush(stdout);
}

extern "C" void tabbit(Widget, XEvent *, String *, Cardinal *)
{
    guarded("tabbit", tabbit_action, "No blanks were inserted");
}
extern "C" void report_line(Widget, XEvent *, String *, Cardinal *)
{
    guarded("report-line", report_line_action, "The line number was not shown");
}
extern "C" void debug_hook(Widget, XEvent *, String *, Cardinal *)
{
    guarded("debug-hook", debug_hook_action, "The line was not printed");
}
extern "C" void center_line(Widget, XEvent *, String *, Cardinal *)
{
    guarded("center-line", center_line_action, "The line was not centred");
}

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
    XmTextSetInsertionPosition(main_text, n > 1 ? after_newline(static_cast<long>(n) - 1) : 0);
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
    if (!main_text || p < 0 || p >= last_position()) return false;
    if (line_length < 0) return true;  // no column is less than 0
    // Only as far back as the answer needs: past line_length + 1 bytes
    // without a newline, the column is past it whatever comes before (and
    // so is p + 1, the column with none at all).
    const XmTextPosition from = std::max<XmTextPosition>(1, p - line_length - 1);
    const XmTextPosition q = newline_before(from, p + 1);
    return q >= 0 ? p - q > line_length : p + 1 > line_length;
}

namespace {

// The last blank before the cursor, on a line past the line length,
// becomes a newline.  Only that byte is replaced, inside the verification
// of the change under way: the text, the cursor and the undo label come
// out as when the whole text was set again, with no copy of it.
void wrap_long_line()
{
    wrap_in_progress = 1;
    const XmTextPosition c = XmTextGetInsertionPosition(main_text);
    if (c <= 0 || !past_wrap_column(c - 1)) {
        wrap_in_progress = 0;
        return;
    }
    char byte = 0;
    const XmTextPosition q = word_break_before(0, c, &byte);
    if (q >= 0 && byte == ' ') XmTextReplace(main_text, q, q + 1, const_cast<char *>("\n"));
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
    }, "The line was not wrapped");
}
