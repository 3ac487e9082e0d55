// The document and its file: loading (optionally creating), saving through
// a temporary file renamed over the target, closing, inserting another
// file, and the window title and menu states that follow the document.
#include "editor.h"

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

// The whole content of an open file.  Reads to its end, whatever its size
// was when the read began.
std::string read_all(std::FILE *f)
{
    std::string s;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

void set_editable(bool on) { XtVaSetValues(main_text, XmNeditable, on ? True : False, nullptr); }

enum class WriteError { none, open, flush, close };

const char *message_for(WriteError e)
{
    switch (e) {
    case WriteError::open: return "Warning: unable to open file, text not saved.\n";
    case WriteError::flush: return "Warning: unable to flush file.\n";
    case WriteError::close: return "Warning: unable to close file.\n";
    case WriteError::none: break;
    }
    return "";
}

// Writes the bytes and, when they do not end with one, a newline; checks
// every step down to the disk.
WriteError write_stream(std::FILE *f, const std::string &text)
{
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) return WriteError::flush;
    if (!text.empty() && text.back() != '\n' && std::fputc('\n', f) == EOF) return WriteError::flush;
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) return WriteError::flush;
    return WriteError::none;
}

WriteError write_in_place(const std::string &path, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return WriteError::open;
    WriteError e = write_stream(f, text);
    if (std::fclose(f) != 0 && e == WriteError::none) e = WriteError::close;
    return e;
}

mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A failed write never leaves a truncated document behind: the text goes
// to a temporary file beside the target, which then replaces it.  Targets
// that a rename would change in another way (not a plain file, more than
// one link, another owner) are written in place.
WriteError write_document(const char *path, const std::string &text)
{
    std::string target = path;
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = realpath(path, nullptr)) {
            target = real;
            std::free(real);
        } else {
            return write_in_place(target, text);
        }
    }
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1 || st.st_uid != geteuid()))
        return write_in_place(target, text);
    const mode_t mode = exists ? (st.st_mode & 07777) : new_file_mode();

    const size_t slash = target.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string(".") : target.substr(0, slash)) + "/.zarvex-XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) return write_in_place(target, text);
    std::FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        return write_in_place(target, text);
    }
    WriteError e = write_stream(f, text);
    if (e == WriteError::none && fchmod(fd, mode) != 0) e = WriteError::flush;
    if (std::fclose(f) != 0 && e == WriteError::none) e = WriteError::close;
    if (e == WriteError::none && std::rename(temp.c_str(), target.c_str()) != 0) e = WriteError::close;
    if (e != WriteError::none) unlink(temp.c_str());
    return e;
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
    const char *path = current_file ? current_file : "";
    std::FILE *f = std::fopen(path, "r+");
    if (!f) {
        f = std::fopen(path, "r");
        if (f) {
            show_open_error("This file is read only.\nYou cannot change it.");
            set_editable(false);
            read_only = 1;
        } else {
            hide_busy_cursor();
            if (!create) {
                show_open_error("File name specified does not exist.");
                return;
            }
            std::FILE *made = std::fopen(path, "w");
            if (!made) {
                show_open_error("Files cannot be written to current directory.");
                return;
            }
            std::fclose(made);
            f = std::fopen(path, "r+");
            if (!f) {
                show_open_error("Files cannot be written to current directory.");
                return;
            }
        }
    }
    std::string text = read_all(f);
    if (std::fclose(f) != 0) std::fprintf(stderr, "Warning: unable to close file.\n");
    if (!read_only) set_editable(true);

    // The widget holds a C string: a NUL would silently cut every later
    // save short, so such a file is only shown.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
        show_open_error("This file contains NUL bytes.\nIt is opened read only.");
        set_editable(false);
        read_only = 1;
    }
    if (current_codeset != 1) not_built_yet("Codeset conversion on opening");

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

int is_legal_file_name(const char *name)
{
    const size_t n = std::strlen(name);
    if (n >= 8 && std::strcmp(name + n - 8, "untitled") == 0) return 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
        if (*p < 0x20) return 0;
        if (*p == ' ' || std::strchr("!#$%^&*(){}[]?'\";@", *p)) return 0;
    }
    return 1;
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
        std::fputs(message_for(e), stderr);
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
    std::string text = read_all(f);
    if (std::fclose(f) != 0) std::fprintf(stderr, "Warning: unable to close file.\n");
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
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
