// The editor's shared state and the functions its files call in each other.
// One process, one event loop, no threads: the globals below are touched
// only from Xt callbacks, actions and time-outs.
#ifndef ZARVEX_EDITOR_EDITOR_H
#define ZARVEX_EDITOR_EDITOR_H

#include "fileio.h"

#include <Xm/Xm.h>

#include <csignal>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "../widgets/text/text_block.h"

// Tells the user, in a message dialog, that `undone` did not happen for
// want of memory ("The file was not saved": "...: not enough memory").
// Never throws.
void show_no_memory(const char *undone);
// Shows in a dialog, besides where they go, the warnings by which the text
// widgets tell that a paste inserted nothing.
void show_widget_warnings();

// Runs a callback's body so that nothing thrown unwinds through the
// toolkit: a failure becomes one warning line, and one for want of memory
// is also shown in the window, saying what did not happen (`undone`).
template <typename F>
void guarded(const char *where, F body, const char *undone = "The command was not done")
{
    try {
        body();
    } catch (const std::bad_alloc &e) {
        std::fprintf(stderr, "Warning: %s: %s\n", where, e.what());
        show_no_memory(undone);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Warning: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "Warning: %s failed\n", where);
    }
}

// ---------------------------------------------------------------------------
// Command and dialog codes (client data of the dispatchers)
// ---------------------------------------------------------------------------

enum Command {
    CMD_NONE = 200,
    CMD_EXIT = 201,
    CMD_OPEN = 202,
    CMD_NEW = 203,
    CMD_CLOSE = 204,
    CMD_SAVE = 205,
    CMD_SAVE_COPY_AS = 206,
    CMD_CUT = 208,
    CMD_COPY = 209,
    CMD_PASTE = 210,
    CMD_CLEAR = 211,
    CMD_TOP = 220,
    CMD_BOTTOM = 221,
    CMD_JUMP_TO_LINE = 223,
    CMD_JUMP_TO_CURSOR = 224,
    CMD_HELP = 230,
    CMD_FIND = 400,
    CMD_FIND_AGAIN = 401,
    CMD_REPLACE = 402,
    CMD_REPLACE_AGAIN = 403,
    CMD_REPLACE_ALL = 404,
    CMD_CASE_SENSITIVITY = 405,
    CMD_ARABIC_DIRECTION = 602,
    CMD_DATA_PROCESSING = 603,
    CMD_HINDI_DIGITS = 604,
    CMD_TASHKIL = 605,
    CMD_NEUTRAL_SETTING = 606,
    CMD_CODESET_ISO = 610,
    CMD_CODESET_CP1256 = 611,
    CMD_CODESET_ISIRI = 612,
    CMD_PRINT = 700,
    CMD_REFORMAT = 701,
    CMD_FORMAT_OPTIONS = 702,
    CMD_FONT_SELECTION = 704,
    CMD_INSERT_FILE = 801,
    CMD_UNDO = 902,
};

enum DialogCode {
    DLG_FILE_SELECTION = 300,
    DLG_SAVE_WARNING = 301,
    DLG_EXIT_WARNING = 302,
    DLG_NEW_FILE = 303,
    DLG_SAVE_COPY = 304,
    DLG_PRINT_WARNING = 306,
    DLG_JUMP = 308,
    DLG_FIND = 314,
    DLG_REPLACE = 315,
    DLG_REPLACE_ALL = 316,
    DLG_FIND_ERROR = 317,
    DLG_MESSAGE = 318,
    DLG_OVERWRITE = 319,
    DLG_CHANGED_ON_DISK = 320,
    DLG_LEGAL_NAME = 710,
    DLG_INSERT = 1077,
    DLG_LINE_REPORT = 1079,
};

// ---------------------------------------------------------------------------
// Start-up and main window (startup.cpp, menus.cpp)
// ---------------------------------------------------------------------------

// The program's decimal reader: blanks (0x20 only) skipped, then decimal
// digits; no sign, so "-1" reads 0.  Clamped at 2147483647.
int zv_atoi(const char *s);

extern Widget top_level_shell;
extern Widget main_window;
extern Widget main_text;
extern unsigned char start_iconic;

extern int programming_tab;
extern int word_wrap;
extern int line_length;
extern int tab_width;
extern std::string help_file;
// The help file when no resource names one: below the layer's root.
extern const char default_help_file[];
extern XtTranslations default_translations;
// The text of the key bindings laid over the document's (with "progtab"
// on, or not), as parsed into the two tables.
std::string editor_translation_text(bool progtab);
extern XtTranslations progtab_translations;

// The menu items other parts enable, disable or relabel.
struct MenuItems {
    Widget open, new_file, save, save_copy_as, close, print;
    Widget undo, cut, copy, paste, clear, reformat, insert_file;
    Widget top, bottom, jump_to_line, jump_to_cursor;
    Widget find, find_again, replace, replace_again, replace_all, case_sensitive;
    Widget format_options;
    Widget arabic_direction, data_processing, hindi_digits, tashkil;
    Widget code_iso, code_msc, code_isi;
};
extern MenuItems items;

Widget create_menu_bar(Widget parent);
Widget create_menu_item(const char *label, char mnemonic, int code, int sensitive, XtCallbackProc callback,
                        Widget pane, const char *accel_text, const char *accel);
void create_main_window(int argc, char **argv);
Widget create_main_text(Widget parent);
void post_popup_menu(Widget w, Widget popup, XButtonEvent *event);
void show_busy_cursor();
void hide_busy_cursor();

// Every string shown goes through the one charset.
XmString make_string(const char *text);
// The text of a compound string ("" when it has none).
std::string string_text(XmString s);
// Every line of a compound string, joined by newlines.
std::string string_lines(XmString s);

// ---------------------------------------------------------------------------
// Dispatch and dialogs (dispatch.cpp, dialogs.cpp)
// ---------------------------------------------------------------------------

extern "C" {
void menu_callback(Widget w, XtPointer code, XtPointer call_data);
void accept_callback(Widget w, XtPointer code, XtPointer call_data);
void cancel_callback(Widget w, XtPointer code, XtPointer call_data);
void apply_callback(Widget w, XtPointer code, XtPointer call_data);
}

// The lazily created dialogs, kept for the life of the process.
struct Dialogs {
    Widget file_selection, insert, new_file, save_copy, jump, find, replace, legal_name;
    Widget replace_all, overwrite, find_error, open_error, save_error, line_report;
    Widget save_warning, exit_warning, help, codeset, neutral, format_options;
    Widget print_warning, print_status, changed_on_disk;
};
extern Dialogs dialogs;

void reset_dialog_pointers();
// The dialog behind `slot`, created on first use.
Widget dialog_for(Widget Dialogs::*slot);
void show_open_error(const char *message);
// The save error dialog: "An error occurred during saving.", the
// save_problem and `detail`.  Nothing, once, when the last save_file
// stopped to ask a question instead: that question is the one dialog
// shown.
void show_save_error(const char *detail);
// Manages the prompt behind `slot` with its label saying `why` first (the
// label alone when null): a prompt whose answer is refused asks again.
void ask_again(Widget Dialogs::*slot, const char *why);
// Before a save replaces the document's own file (`code`: the command or
// answer that saves, which is run again with `w` when the user says to
// overwrite): true, with the question shown, when another program changed
// the file since it was read or last saved; the caller then stops.
bool held_for_disk_question(int code, Widget w);
void show_message(Widget Dialogs::*slot, const char *message);
Widget build_save_changes_dialog(Widget parent, const char *name, const char *image_name, const char *message,
                                 ArgList args, Cardinal n);
// The code of the last menu command (shown by the test hook).
extern int last_menu_code;

// ---------------------------------------------------------------------------
// Undo (undo.cpp)
// ---------------------------------------------------------------------------

// A whole text in a text block (text_blocks.h), NUL-terminated, freed with
// it.
struct SnapshotText {
    char *block = nullptr;
    size_t room = 0;
    SnapshotText() = default;
    SnapshotText(const SnapshotText &) = delete;
    SnapshotText &operator=(const SnapshotText &) = delete;
    ~SnapshotText();
};
struct UndoSnapshot {
    // The whole text when held, shared when both snapshots hold the same
    // one.  Else, while `marked`, the document as it was at `mark`: the
    // text widget keeps the edits made since (a run of typing is one, a
    // whole text replaced keeps its old buffer) and the text is built again
    // only when Undo asks, so that no change copies the document ahead.
    std::shared_ptr<SnapshotText> text;
    bool marked = false;
    zvtext::TextMark mark;
    XmTextPosition cursor = 0;
    int codeset = 0;
    // Its text was lost for want of memory (Undo says so when asked).
    bool lost = false;
};
extern UndoSnapshot undo_previous;
extern UndoSnapshot undo_current;
extern unsigned char typed_since_command;
extern int setting_codeset_toggles;
extern int current_codeset;

void snapshot_current();
void snapshot_previous();
// `to` becomes `from`, whose text moves to it (`from` is left empty).
void take_over_snapshot(UndoSnapshot &to, UndoSnapshot &from);
// The texts of both snapshots go; their cursors and codesets stay.
void release_snapshot_texts();
// Before the document changes (the text's modify-verify callback): when
// the edits kept for the marked snapshots have grown past a copy of the
// document, the snapshots take their whole text instead.
void bound_undo_edits();
// Sets the document's text to the snapshot's (under DocumentRewrite); the
// snapshot gives up its text (a text held nowhere else becomes the
// widget's buffer).  False, changing nothing, when the snapshot has no
// text to give (it could not be kept).
bool set_text_from_snapshot(UndoSnapshot &s);
// At most this many edits since a marked snapshot are taken back one by
// one; more (or with 0, any), and its text is built whole and set.
extern size_t most_edits_undone_in_place;
void set_undo_label(const char *label);
void set_sensitive(Widget w, Boolean flag);
// Edit > Undo, once the dispatcher has taken the current snapshot.
void undo_command();
// The one Undo: brings back the previous snapshot (text, cursor, codeset)
// and keeps the current one, taken by the caller, for the next Undo.  With
// `follow_toggles` the codeset toggles show the codeset brought back.
void undo_to_previous(bool follow_toggles);
// The undo item's label and sensitivity as they stand.
std::string undo_label();

// ---------------------------------------------------------------------------
// Editing commands and actions (edit.cpp)
// ---------------------------------------------------------------------------

extern XtActionsRec editor_actions[];
extern const Cardinal editor_action_count;
extern int wrap_in_progress;

// Whether the column of the document's byte at `p` (counted back to the
// last newline after its first byte; a line's first byte has column 1)
// passes line_length, read from the widget only as far back as that needs.
bool past_wrap_column(XmTextPosition p);
// The start (`direction` < 0) or the end of the paragraph at `position`
// in the document (a position outside the text counts as its nearest
// end).
XmTextPosition paragraph_boundary(XmTextPosition position, int direction);
void reformat_paragraphs();
void goto_line(int n);
void show_line_report(int line, XmTextPosition pos);
void copy_selection(Time time);
void clear_selection();
void paste_clipboard();
void cursor_command(int code);
extern "C" void text_modify_verify(Widget w, XtPointer client, XtPointer call_data);
// The document's text as the widget holds it, read a piece at a time
// (for a writer, fileio.h).  A piece the widget cannot give throws
// std::bad_alloc: it fails a read only for want of memory.
class DocumentPieces : public TextPieces {
  public:
    size_t size() const override;
    void read(size_t from, size_t n, char *out) const override;
};
// A copy of the whole text ("" when the widget gives none).  Not for the
// editor's own commands: a document may be larger than one block of
// memory can be.
std::string text_copy();
// The whole text read into `buffer` in one copy, followed by `spare` more
// NUL bytes after its terminator; returns the text's length.
size_t text_read_into(std::string &buffer, size_t spare = 0);

// ---------------------------------------------------------------------------
// Files (file.cpp)
// ---------------------------------------------------------------------------

extern char *current_file;
extern unsigned char text_saved;
extern unsigned char read_only;

void load_file(int create);
int save_file(const char *path);
void close_file();
int is_legal_file_name(const char *name);
void set_title(const char *path);
void set_document_sensitivities(bool loaded);
// Why the last save failed, beyond the caller's own words ("" when it
// has nothing to add); the save error dialog shows it.
extern std::string save_problem;
// The last save_file wrote nothing because it asked for a legal name.
extern bool save_stopped_to_ask;
// The document's file differs (device, inode, size or modification time)
// from when it was read or last saved; false when it is gone, or was
// never read (another program's text cannot be lost then).
bool document_changed_on_disk();
// Non-zero while the editor itself sets the whole text (loading, closing,
// re-decoding, undo): the only changes a read-only document accepts.
extern int rewriting_document;
struct DocumentRewrite {
    DocumentRewrite() { ++rewriting_document; }
    ~DocumentRewrite() { --rewriting_document; }
    DocumentRewrite(const DocumentRewrite &) = delete;
    DocumentRewrite &operator=(const DocumentRewrite &) = delete;
};
// Replaces `current_file` (the title follows when a document is shown).
void replace_current_file(const std::string &path);
// A document is shown (loaded and not closed since).
bool document_loaded();
void insert_file(const std::string &path);
// Writes the whole text, as a save would, to a new private file
// "zarvex-rescue-*" in $TMPDIR, /tmp or the home directory (save_rescue_copy),
// never over the document's own file; its path, or "" when none could be
// written.  Reads the text from the widget's memory a piece at a time and
// makes no X request, so it serves when the display is gone too.  Adds one
// to `*pieces` (when given) as each piece is read: a signal handler can
// tell a slow rescue from one that stands still.
std::string rescue_unsaved_document(volatile sig_atomic_t *pieces = nullptr);
void save_copy_answer(const std::string &path);
void overwrite_answer();
void legal_name_answer(const std::string &path);

// ---------------------------------------------------------------------------
// Search (search.cpp)
// ---------------------------------------------------------------------------

extern char *find_string;
extern char *replace_string;
extern unsigned char case_sensitive;
int find_next(int report);
void replace_next();
void replace_all();
void toggle_case_sensitivity();
void find_answer(const std::string &text);
void replace_answer(const std::string &text);

// ---------------------------------------------------------------------------
// The Codeset menu (codeset.h) and the Arabic menu with its dialogs
// (settings.h)
// ---------------------------------------------------------------------------

void arabic_command(int code);
void codeset_command(int code);
void set_codeset_toggles(int codeset);

// ---------------------------------------------------------------------------
// Help window (help.cpp), font selection (font.cpp), printing (print.cpp)
// ---------------------------------------------------------------------------

// Help: the window made on first use from the help file (nothing when the
// file cannot be read; the next Help tries again).
void help_command();
void show_font_dialog();
// Print: the saved document to the print command; with unsaved changes
// the question comes first, whose answer prints after saving (Save) or
// prints the file as last saved.  The command runs while the editor goes
// on; "print_status" says that it runs and, at its end, how it went.  A
// second print while one runs is refused.
void print_document();
void print_warning_answer(Widget w, bool save_first);
// A print command is running.
bool print_running();
// Their state for the test hook.
void dump_help_state(std::FILE *f);
void dump_font_state(std::FILE *f);
void dump_print_state(std::FILE *f);
// "name=x y width height" of a widget on the screen (nothing when it has
// no window), and of a list's item.
void dump_box(std::FILE *f, const char *name, Widget w);
void dump_item_box(std::FILE *f, const char *name, Widget list, int position);
// The name of the first font of a widget's font list ("" without one).
std::string font_of(Widget w);

// ---------------------------------------------------------------------------
// Endings the user did not choose (endings.cpp)
// ---------------------------------------------------------------------------

// Once the main window stands: the window manager's close asks as File >
// Exit does; SIGTERM, SIGHUP and SIGINT (unless started ignored), the loss
// of the display connection and an X error of the editor's own requests
// first write unsaved changes to a rescue copy, say where on standard
// error, then end as they would have.  Signals after the first are only
// noted: the process ends by the first, once the copy is written, or when
// the ending stands still for ten seconds (the copy not begun, or no piece
// of it read).
void guard_unchosen_endings();

// ---------------------------------------------------------------------------
// Test hook (testhook.cpp): off unless ZARVEX_TEST_DUMP names a file
// ---------------------------------------------------------------------------

void install_test_hook();
// Only when ZARVEX_TEST_HOLD_RESCUE names a file (a FIFO): waits there,
// after a signal's ending has begun and before its rescue copy is
// written, until the file's writer closes it.
void test_hold_before_rescue();

#endif
