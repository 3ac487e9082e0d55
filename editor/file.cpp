// The document and its file: loading (optionally creating), saving through
// a temporary file renamed over the target, closing, inserting another
// file, and the window title and menu states that follow the document.
#include "editor.h"

#include "codeset.h"
#include "fileio.h"
#include "remnants.h"
#include "text_block.h"

#include <Xm/Text.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

char *current_file = nullptr;
unsigned char text_saved = 1;
unsigned char read_only = 0;
std::string save_problem;
int rewriting_document = 0;

namespace {

bool loaded = false;
std::string copy_file_path;

// The document's file as it was read or last saved: another program that
// changes it in between is found out before a save replaces its text.
struct DiskState {
    bool known = false;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
} disk;

void remember_disk(const char *path, const struct stat &st)
{
    disk.known = true;
    disk.path = path;
    disk.dev = st.st_dev;
    disk.ino = st.st_ino;
    disk.size = st.st_size;
    disk.mtime = st.st_mtim;
}

void set_editable(bool on) { XtVaSetValues(main_text, XmNeditable, on ? True : False, nullptr); }

// Creates the file only when there is none: a file that exists but cannot
// be opened must never be truncated by an attempt to create it.
int create_empty(const char *path) { return open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

}  // namespace

bool document_loaded() { return loaded; }

void set_title(const char *path)
{
    if (!top_level_shell || !XtIsRealized(top_level_shell)) return;
    Display *dpy = XtDisplay(top_level_shell);
    Window win = XtWindow(top_level_shell);
    if (!path) {
        XStoreName(dpy, win, "ZARvex");
        XSetIconName(dpy, win, "(no file)");
        return;
    }
    const std::string title = std::string("ZARvex") + " - " + path;
    XStoreName(dpy, win, title.c_str());
    const size_t slash = title.rfind('/');
    XSetIconName(dpy, win, slash == std::string::npos ? title.c_str() : title.c_str() + slash + 1);
}

void replace_current_file(const std::string &path)
{
    std::free(current_file);
    current_file = strdup(path.c_str());
    if (loaded) set_title(current_file);
}

void set_document_sensitivities(bool doc)
{
    const Boolean on = doc ? True : False;
    const Boolean writable = doc && !read_only ? True : False;
    set_sensitive(items.open, !on);
    set_sensitive(items.new_file, !on);
    for (Widget w : {items.close, items.print, items.save_copy_as, items.reformat, items.insert_file, items.top,
                     items.bottom, items.jump_to_line, items.jump_to_cursor, items.find, items.case_sensitive,
                     items.format_options})
        set_sensitive(w, on);
    for (Widget w : {items.save, items.cut, items.copy, items.paste, items.clear}) set_sensitive(w, writable);
    if (!doc)
        for (Widget w : {items.find_again, items.replace, items.replace_again, items.replace_all})
            set_sensitive(w, False);
}

namespace {

// Why a file could not be opened or inserted, for the user.
const char *read_problem(ReadError why, bool inserting)
{
    switch (why) {
    case ReadError::not_regular:
        return inserting ? "This is not a regular file.\nIt cannot be inserted."
                         : "This is not a regular file.\nIt cannot be opened.";
    case ReadError::too_large:
        return inserting ? "This file is too large to edit.\nIt was not inserted."
                         : "This file is too large to edit.\nIt was not opened.";
    case ReadError::no_memory:
        return inserting ? "Not enough memory to read this file.\nIt was not inserted."
                         : "Not enough memory to read this file.\nIt was not opened.";
    default:
        return inserting ? "This file could not be read.\nIt was not inserted."
                         : "This file could not be read.\nIt was not opened.";
    }
}

}  // namespace

void load_file(int create)
{
    read_only = 0;
    show_busy_cursor();
    hypertext_before_load();
    const char *path = current_file ? current_file : "";
    ReadError why = ReadError::none;
    int fd = open_regular(path, O_RDWR, &why);
    if (fd < 0 && why == ReadError::missing) {
        fd = open_regular(path, O_RDONLY, &why);
        if (fd >= 0) {
            if (hypertext_shows_read_only_notice()) show_open_error("This file is read only.\nYou cannot change it.");
            set_editable(false);
            read_only = 1;
        } else if (why == ReadError::missing) {
            hide_busy_cursor();
            if (!create) {
                show_open_error("File name specified does not exist.");
                return;
            }
            fd = create_empty(path);
            if (fd < 0) {
                show_open_error("Files cannot be written to current directory.");
                return;
            }
        }
    }
    // Read into a block the widget takes over as its buffer: the document
    // is held once, not read and then copied.
    BlockText text(zvtext::TextBlockRoom);
    disk.known = false;
    if (fd >= 0) {
        why = read_regular(fd, text);
        struct stat st;
        if (why == ReadError::none && fstat(fd, &st) == 0) remember_disk(path, st);
        if (close(fd) != 0) std::fprintf(stderr, "Warning: unable to close file.\n");
    }
    if (why != ReadError::none) {
        // Nothing is shown: the editor stays without a document.
        read_only = 0;
        hide_busy_cursor();
        show_open_error(read_problem(why, false));
        return;
    }
    if (!read_only) set_editable(true);

    // The widget holds a C string: a NUL would silently cut every later
    // save short, so such a file is only shown.
    if (cut_at_nul(text)) {
        show_open_error("This file contains NUL bytes.\nIt is opened read only.");
        set_editable(false);
        read_only = 1;
    }
    if (hypertext_mode) {
        std::string filtered(text.data(), text.size());
        hypertext_filter_loaded_text(filtered);
        text.clear();
        text.append(filtered.data(), filtered.size());
    }
    decode_input(text.data(), current_codeset);

    XtSetSensitive(main_text, True);
    // The old document is not kept for Undo: nothing before an Open is.
    release_snapshot_texts();
    {
        DocumentRewrite rewrite;
        size_t room = 0;
        if (char *block = text.release(&room))
            zvtext::SetStringTaking(main_text, block, room);
        else
            XmTextSetString(main_text, const_cast<char *>(""));
    }
    text_saved = 1;
    loaded = true;
    set_document_sensitivities(true);
    XmTextSetInsertionPosition(main_text, 0);
    set_title(current_file);
    // A second Open or New left up would replace this document unasked.
    if (dialogs.file_selection) XtUnmanageChild(dialogs.file_selection);
    if (dialogs.new_file) XtUnmanageChild(dialogs.new_file);
    // The snapshot stands for the text as the widget holds it (its verify
    // callbacks have had their say) and is read only before it changes.
    snapshot_previous();
    hide_busy_cursor();
}

namespace {

constexpr char kNoMemoryToSave[] = "The file was not saved: not enough memory\n";

// A read-only document is never written back: not by Save, nor as a copy
// over its own file.
bool is_document_file(const char *path)
{
    if (!current_file) return false;
    if (std::strcmp(path, current_file) == 0) return true;
    struct stat a, b;
    return stat(path, &a) == 0 && stat(current_file, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "The file was not saved: " the step that failed, and the system's reason
// when there is one.
std::string failed_step(const char *step, int cause)
{
    std::string s = std::string("The file was not saved: ") + step;
    if (cause != 0) s += std::string(" (") + std::strerror(cause) + ")";
    return s + ".\n";
}

// What the save error dialog adds to its own words: what failed and the
// reason, where there is one (`cause`: the system's, from errno).
std::string problem_of(WriteError e, int cause, const std::string &rescue)
{
    switch (e) {
    case WriteError::not_regular: return "This is not a regular file: nothing was saved.\n";
    case WriteError::no_room: return "There is no room for the new text: nothing was saved.\n";
    case WriteError::no_memory: return kNoMemoryToSave;
    case WriteError::damaged:
        return rescue.empty() ? "The write stopped midway: the file is damaged.\nNo copy of the text could be saved.\n"
                              : "The write stopped midway: the file is damaged.\nA full copy of the text is in " +
                                    rescue + "\n";
    case WriteError::open: return failed_step("it could not be opened for writing", cause);
    case WriteError::flush: return failed_step("the text could not be written", cause);
    case WriteError::close: return failed_step("the new file could not be closed", cause);
    case WriteError::rename: return failed_step("the new file could not be renamed over the old one", cause);
    case WriteError::none: break;
    }
    return "";
}

// The document's text, straight from the widget a piece at a time.
int write_document_file(const char *path)
{
    show_busy_cursor();
    std::string rescue;
    errno = 0;
    const WriteError e = write_document(path, DocumentPieces(), &rescue);
    const int cause = errno;
    hide_busy_cursor();
    if (e != WriteError::none) {
        std::fputs(write_error_message(e), stderr);
        save_problem = problem_of(e, cause, rescue);
        return 0;
    }
    text_saved = 1;
    // What was written is the file's text now, its own or a copy over it.
    struct stat st;
    if (is_document_file(path) && stat(current_file, &st) == 0) remember_disk(current_file, st);
    return 1;
}

}  // namespace

bool save_stopped_to_ask = false;

int save_file(const char *path)
{
    save_problem.clear();
    save_stopped_to_ask = false;
    // Nothing to save under when no document is shown.
    if (!path) return 0;
    if (!*path) {
        save_problem = "No file name was given: nothing was saved.\n";
        return 0;
    }
    if (read_only && is_document_file(path)) {
        save_problem = "This document is read only: nothing was saved.\n";
        return 0;
    }
    if (!is_legal_file_name(path)) {
        // The question is the one dialog: no error beside it.
        ask_again(&Dialogs::legal_name, nullptr);
        save_stopped_to_ask = true;
        return 0;
    }
    try {
        return write_document_file(path);
    } catch (const std::bad_alloc &) {
        hide_busy_cursor();
        std::fputs(write_error_message(WriteError::no_memory), stderr);
        save_problem = kNoMemoryToSave;
        return 0;
    }
}

namespace {

// The document's pieces, counted as they are read.
class CountedPieces : public DocumentPieces {
  public:
    explicit CountedPieces(volatile sig_atomic_t *count) : count_(count) {}
    void read(size_t from, size_t n, char *out) const override
    {
        DocumentPieces::read(from, n, out);
        if (count_) *count_ = *count_ + 1;
    }

  private:
    volatile sig_atomic_t *count_;
};

}  // namespace

std::string rescue_unsaved_document(volatile sig_atomic_t *pieces)
{
    return save_rescue_copy(CountedPieces(pieces));
}

void close_file()
{
    XmTextSetInsertionPosition(main_text, 0);
    // Nothing reads the snapshots once the document is gone (Undo stays
    // unavailable until a document is shown again, and the codeset
    // dialog's Undo takes only their codeset): not read before it goes.
    release_snapshot_texts();
    {
        DocumentRewrite rewrite;
        XmTextSetString(main_text, const_cast<char *>(""));
    }
    text_saved = 1;
    std::free(current_file);
    current_file = nullptr;
    disk.known = false;
    loaded = false;
    set_document_sensitivities(false);
    set_title(nullptr);
    XtSetSensitive(main_text, False);
    // What the document's copies used goes back to the system.
    malloc_trim(0);
}

void insert_file(const std::string &path)
{
    const XmTextPosition c = XmTextGetInsertionPosition(main_text);
    ReadError why = ReadError::none;
    const int fd = open_regular(path.c_str(), O_RDONLY, &why);
    if (fd < 0 && why == ReadError::missing) {
        std::fprintf(stderr, "Can't include the specified file %s \n", path.c_str());
        return;
    }
    std::string text;
    if (fd >= 0) {
        why = read_regular(fd, text);
        if (close(fd) != 0) std::fprintf(stderr, "Warning: unable to close file.\n");
    }
    if (why != ReadError::none) {
        std::fprintf(stderr, "Can't include the specified file %s \n", path.c_str());
        show_open_error(read_problem(why, true));
        return;
    }
    if (cut_at_nul(text)) {
        std::fprintf(stderr,
                     "Warning: inserted file contains NUL bytes, text after the first one not inserted.\n");
    }
    XmTextReplace(main_text, c, c, const_cast<char *>(text.c_str()));
}

void save_copy_answer(const std::string &path)
{
    copy_file_path = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        XtManageChild(dialog_for(&Dialogs::overwrite));
        return;
    }
    if (!save_file(copy_file_path.c_str())) show_save_error("Copy of file not saved");
}

void overwrite_answer()
{
    if (!save_file(copy_file_path.c_str())) show_save_error("Copy of file not saved.");
}

bool document_changed_on_disk()
{
    if (!loaded || !current_file || !disk.known || disk.path != current_file) return false;
    struct stat st;
    // Gone: there is no text of another program's to lose.
    if (stat(current_file, &st) != 0) return false;
    return st.st_dev != disk.dev || st.st_ino != disk.ino || st.st_size != disk.size ||
           st.st_mtim.tv_sec != disk.mtime.tv_sec || st.st_mtim.tv_nsec != disk.mtime.tv_nsec;
}

void legal_name_answer(const std::string &path)
{
    if (!loaded) return;
    // An empty name would leave the document with none: asked again.
    if (path.empty()) {
        ask_again(&Dialogs::legal_name, "No file name was given.");
        return;
    }
    replace_current_file(path);
    if (dialogs.new_file) XtUnmanageChild(dialogs.new_file);
    if (is_legal_file_name(current_file)) {
        if (!save_file(current_file)) show_save_error("");
    } else {
        ask_again(&Dialogs::legal_name, "This name is not legal.");
    }
}
