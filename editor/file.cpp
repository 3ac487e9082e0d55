// The document and its file: loading (optionally creating), saving through
// a temporary file renamed over the target, closing, inserting another
// file, and the window title and menu states that follow the document.
#include "editor.h"

#include "codeset.h"
#include "fileio.h"
#include "remnants.h"

#include <Xm/Text.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

char *current_file = nullptr;
unsigned char text_saved = 1;
unsigned char read_only = 0;

namespace {

bool loaded = false;
std::string copy_file_path;

void set_editable(bool on) { XtVaSetValues(main_text, XmNeditable, on ? True : False, nullptr); }

// Creates the file only when there is none: a file that exists but cannot
// be opened must never be truncated by an attempt to create it.
std::FILE *create_empty(const char *path)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    std::FILE *f = fdopen(fd, "r+");
    if (!f) close(fd);
    return f;
}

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

void load_file(int create)
{
    read_only = 0;
    show_busy_cursor();
    hypertext_before_load();
    const char *path = current_file ? current_file : "";
    std::FILE *f = std::fopen(path, "r+");
    if (!f) {
        f = std::fopen(path, "r");
        if (f) {
            if (hypertext_shows_read_only_notice()) show_open_error("This file is read only.\nYou cannot change it.");
            set_editable(false);
            read_only = 1;
        } else {
            hide_busy_cursor();
            if (!create) {
                show_open_error("File name specified does not exist.");
                return;
            }
            f = create_empty(path);
            if (!f) {
                show_open_error("Files cannot be written to current directory.");
                return;
            }
        }
    }
    std::string text = read_stream(f);
    if (std::fclose(f) != 0) std::fprintf(stderr, "Warning: unable to close file.\n");
    if (!read_only) set_editable(true);

    // The widget holds a C string: a NUL would silently cut every later
    // save short, so such a file is only shown.
    if (cut_at_nul(text)) {
        show_open_error("This file contains NUL bytes.\nIt is opened read only.");
        set_editable(false);
        read_only = 1;
    }
    hypertext_filter_loaded_text(text);
    decode_input(&text[0], current_codeset);

    XtSetSensitive(main_text, True);
    XmTextSetString(main_text, const_cast<char *>(text.c_str()));
    text_saved = 1;
    loaded = true;
    set_document_sensitivities(true);
    XmTextSetInsertionPosition(main_text, 0);
    set_title(current_file);
    // A second Open or New left up would replace this document unasked.
    if (dialogs.file_selection) XtUnmanageChild(dialogs.file_selection);
    if (dialogs.new_file) XtUnmanageChild(dialogs.new_file);
    snapshot_previous();
    hide_busy_cursor();
}

int save_file(const char *path, int)
{
    // Nothing to save under when no document is shown.
    if (!path) return 0;
    if (!is_legal_file_name(path)) {
        XtManageChild(dialog_for(&Dialogs::legal_name));
        return 0;
    }
    show_busy_cursor();
    const WriteError e = write_document(path, text_copy());
    hide_busy_cursor();
    if (e != WriteError::none) {
        std::fputs(write_error_message(e), stderr);
        return 0;
    }
    text_saved = 1;
    return 1;
}

void close_file()
{
    XmTextSetInsertionPosition(main_text, 0);
    XmTextSetString(main_text, const_cast<char *>(""));
    text_saved = 1;
    std::free(current_file);
    current_file = nullptr;
    loaded = false;
    set_document_sensitivities(false);
    set_title(nullptr);
    XtSetSensitive(main_text, False);
}

void insert_file(const std::string &path)
{
    const XmTextPosition c = XmTextGetInsertionPosition(main_text);
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "Can't include the specified file %s \n", path.c_str());
        return;
    }
    std::string text = read_stream(f);
    if (std::fclose(f) != 0) std::fprintf(stderr, "Warning: unable to close file.\n");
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
    if (!save_file(copy_file_path.c_str(), 0)) show_save_error("Copy of file not saved");
}

void overwrite_answer()
{
    if (!save_file(copy_file_path.c_str(), 0)) show_save_error("Copy of file not saved.");
}

void legal_name_answer(const std::string &path)
{
    if (!loaded) return;
    replace_current_file(path);
    if (dialogs.new_file) XtUnmanageChild(dialogs.new_file);
    if (is_legal_file_name(current_file))
        save_file(current_file, 0);
    else
        XtManageChild(dialog_for(&Dialogs::legal_name));
}
