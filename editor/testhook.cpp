// Test hook.  Only when ZARVEX_TEST_DUMP names a file: a ClientMessage of
// type "_ZARVEX_DUMP" sent to the main window's shell makes the editor
// write its state to that file (whole, through a rename; a link at that
// name is replaced, never written through).  Events reach the editor in
// the order the server sent them, so a dump asked for after some input
// shows the state after that input.  ZARVEX_TEST_DUMP_TEXT=0 leaves the
// document's text out (a test of a huge document compares its files).
// And only when ZARVEX_TEST_HOLD_RESCUE names a FIFO: an ending by a
// signal waits there before it writes its rescue copy, so that a test can
// send a second signal meanwhile.
#include "editor.h"
#include "fileio.h"

#include "ara.h"

#include <Xm/List.h>
#include <X11/Xatom.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/ScrollBar.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string dump_path;
Atom dump_atom = None;
bool dump_text = true;

void append_if(std::string &list, Widget w, bool on)
{
    if (!w || !on) return;
    if (!list.empty()) list += ',';
    list += XtName(w);
}

int toggle_state(Widget w) { return w && XmToggleButtonGetState(w) ? 1 : 0; }

// Newlines written as \n so that a message stays on its line.
std::string one_line(const std::string &s)
{
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::string label_of(Widget w)
{
    if (!w) return "";
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    std::string text = string_text(s);
    XmStringFree(s);
    return one_line(text);
}

// The message of a message dialog, every line of it ("" when the dialog
// was never made).
std::string message_of(Widget d)
{
    if (!d) return "";
    XmString s = nullptr;
    XtVaGetValues(d, XmNmessageString, &s, nullptr);
    std::string text = string_lines(s);
    if (s) XmStringFree(s);
    return one_line(text);
}

void print_box(std::FILE *f, const char *name, Widget w, Position x, Position y, Dimension width, Dimension height)
{
    Position rx = 0, ry = 0;
    XtTranslateCoords(w, x, y, &rx, &ry);
    std::fprintf(f, "%s=%d %d %d %d\n", name, rx, ry, width, height);
}

}  // namespace

// The name of the first font of a widget's font list ("" without one).
std::string font_of(Widget w)
{
    if (!w) return "";
    XmFontList list = nullptr;
    XtVaGetValues(w, XmNfontList, &list, nullptr);
    XmFontContext context = nullptr;
    std::string name;
    if (!list || !XmFontListInitFontContext(&context, list)) return name;
    XmStringCharSet charset = nullptr;
    XFontStruct *font = nullptr;
    if (XmFontListGetNextFont(context, &charset, &font) && font) {
        unsigned long atom = 0;
        if (XGetFontProperty(font, XA_FONT, &atom) && atom) {
            char *s = XGetAtomName(XtDisplay(w), static_cast<Atom>(atom));
            if (s) name = s;
            XFree(s);
        }
    }
    XtFree(charset);
    XmFontListFreeFontContext(context);
    return name;
}

namespace {

// name:label of every labelled child of a dialog.
std::string child_labels(Widget d)
{
    std::string out;
    if (!d) return out;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(d, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) {
        if (!XtIsSubclass(children[i], xmLabelGadgetClass) && !XtIsSubclass(children[i], xmLabelWidgetClass))
            continue;
        if (!out.empty()) out += ',';
        out += std::string(XtName(children[i])) + ":" + label_of(children[i]);
    }
    return out;
}

// What follows a widget's size: rows and columns, visible items, a
// vertical bar's range.
std::string size_details(Widget w)
{
    char out[128] = "";
    if (XtIsSubclass(w, xmTextWidgetClass)) {
        short rows = 0, columns = 0;
        XtVaGetValues(w, XmNrows, &rows, XmNcolumns, &columns, nullptr);
        std::snprintf(out, sizeof out, " rows %d columns %d", rows, columns);
    } else if (XtIsSubclass(w, xmTextFieldWidgetClass)) {
        short columns = 0;
        XtVaGetValues(w, XmNcolumns, &columns, nullptr);
        std::snprintf(out, sizeof out, " columns %d", columns);
    } else if (XtIsSubclass(w, xmListWidgetClass)) {
        int visible = 0, top = 0;
        XtVaGetValues(w, XmNvisibleItemCount, &visible, XmNtopItemPosition, &top, nullptr);
        std::snprintf(out, sizeof out, " visible %d top %d", visible, top);
    } else if (XtIsSubclass(w, xmScrollBarWidgetClass)) {
        int min = 0, max = 0, value = 0, slider = 0;
        unsigned char orientation = 0;
        XtVaGetValues(w, XmNorientation, &orientation, XmNminimum, &min, XmNmaximum, &max, XmNvalue, &value,
                      XmNsliderSize, &slider, nullptr);
        if (orientation == XmVERTICAL) std::snprintf(out, sizeof out, " bar %d %d %d %d", min, max, value, slider);
    }
    return out;
}

// Every managed widget below a shell as "tree_NAME PATH=X Y WIDTH HEIGHT"
// and its size details, PATH the names from the shell's child down and
// X, Y in the shell: the tests' layout peer prints the toolkit's the same
// way.
void dump_tree(std::FILE *f, const char *name, Widget shell, Widget w = nullptr, const std::string &path = "")
{
    if (!shell || !XtIsRealized(shell)) return;
    std::string here = path;
    if (!w) {
        w = shell;
    } else {
        if (!XtIsManaged(w)) return;
        here += "/" + std::string(XtName(w));
        Position sx = 0, sy = 0, x = 0, y = 0;
        Dimension width = 0, height = 0;
        XtTranslateCoords(shell, 0, 0, &sx, &sy);
        XtTranslateCoords(w, 0, 0, &x, &y);
        XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
        std::fprintf(f, "tree_%s %s=%d %d %d %d%s\n", name, here.c_str(), x - sx, y - sy, width, height,
                     size_details(w).c_str());
    }
    if (!XtIsComposite(w)) return;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) dump_tree(f, name, shell, children[i], here);
}

// The menu bar's cascades whose pane is posted (it then holds the
// keyboard: keys sent after it reach the pane).
std::string posted_menus()
{
    std::string out;
    Widget bar = main_window ? XtNameToWidget(main_window, "menu_bar") : nullptr;
    if (!bar) return out;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(bar, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) {
        Widget pane = nullptr;
        XtVaGetValues(children[i], XmNsubMenuId, &pane, nullptr);
        append_if(out, children[i], pane && XtIsManaged(pane));
    }
    return out;
}

// The dump: its fields, then the document's text as the widget gives it,
// a piece at a time (a document may be larger than any one copy of it).
class DumpPieces : public TextPieces {
  public:
    explicit DumpPieces(const std::string &head) : head_(head) {}
    size_t size() const override { return head_.size() + text_.size(); }
    void read(size_t from, size_t n, char *out) const override
    {
        if (from < head_.size()) {
            const size_t k = std::min(n, head_.size() - from);
            head_.copy(out, k, from);
            from += k;
            out += k;
            n -= k;
        }
        if (n > 0) text_.read(from - head_.size(), n, out);
    }

  private:
    const std::string &head_;
    DocumentPieces text_;
};

void write_dump(long serial)
{
    std::string managed, sensitive;
    const Widget Dialogs::*all[] = {
        &Dialogs::file_selection, &Dialogs::insert,      &Dialogs::new_file,    &Dialogs::save_copy,
        &Dialogs::jump,           &Dialogs::find,        &Dialogs::replace,     &Dialogs::legal_name,
        &Dialogs::replace_all,    &Dialogs::overwrite,   &Dialogs::find_error,  &Dialogs::open_error,
        &Dialogs::save_error,     &Dialogs::line_report, &Dialogs::save_warning, &Dialogs::exit_warning,
        &Dialogs::codeset,        &Dialogs::neutral,     &Dialogs::format_options, &Dialogs::help,
        &Dialogs::print_warning,  &Dialogs::print_status, &Dialogs::changed_on_disk,
    };
    for (auto slot : all) append_if(managed, dialogs.*slot, dialogs.*slot && XtIsManaged(dialogs.*slot));
    const Widget MenuItems::*menu[] = {
        &MenuItems::open,          &MenuItems::new_file,      &MenuItems::save,           &MenuItems::save_copy_as,
        &MenuItems::close,         &MenuItems::print,         &MenuItems::undo,           &MenuItems::cut,
        &MenuItems::copy,          &MenuItems::paste,         &MenuItems::clear,          &MenuItems::reformat,
        &MenuItems::insert_file,   &MenuItems::top,           &MenuItems::bottom,         &MenuItems::jump_to_line,
        &MenuItems::jump_to_cursor, &MenuItems::find,         &MenuItems::find_again,     &MenuItems::replace,
        &MenuItems::replace_again, &MenuItems::replace_all,   &MenuItems::case_sensitive, &MenuItems::format_options,
    };
    for (auto slot : menu) append_if(sensitive, items.*slot, items.*slot && XtIsSensitive(items.*slot));

    XmTextPosition left = 0, right = 0;
    XmTextGetSelectionPosition(main_text, &left, &right);
    XmTextPosition cursor = 0;
    XtVaGetValues(main_text, XmNcursorPosition, &cursor, nullptr);

    char *bytes = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&bytes, &size);
    if (!f) return;
    std::fprintf(f, "dump_serial=%ld\n", serial);
    std::fprintf(f, "cursor=%ld\n", static_cast<long>(cursor));
    std::fprintf(f, "selection=%ld %ld\n", static_cast<long>(left), static_cast<long>(right));
    std::fprintf(f, "saved=%d\n", text_saved);
    std::fprintf(f, "document=%d\n", document_loaded() ? 1 : 0);
    std::fprintf(f, "current_file=%s\n", current_file ? current_file : "");
    std::fprintf(f, "undo_label=%s\n", undo_label().c_str());
    std::fprintf(f, "undo_sensitive=%d\n", items.undo && XtIsSensitive(items.undo) ? 1 : 0);
    std::fprintf(f, "word_wrap=%d\nline_length=%d\ntab_width=%d\nprogramming_tab=%d\n", word_wrap, line_length,
                 tab_width, programming_tab);
    std::fprintf(f, "help_file=%s\n", help_file.c_str());
    std::fprintf(f, "find_string=%s\n", find_string ? find_string : "");
    std::fprintf(f, "last_menu_code=%d\n", last_menu_code);
    std::fprintf(f, "direction=%d\nstate=%d\n", AraGetDirection(), AraGetState());
    std::fprintf(f, "text_sensitive=%d\n", XtIsSensitive(main_text) ? 1 : 0);
    std::fprintf(f, "editable=%d\nread_only=%d\n", XmTextGetEditable(main_text) ? 1 : 0, read_only);
    std::fprintf(f, "codeset=%d\ncodeset_toggles=%d%d%d\n", current_codeset, toggle_state(items.code_iso),
                 toggle_state(items.code_msc), toggle_state(items.code_isi));
    std::fprintf(f, "arabic_toggles=%d%d%d%d\n", toggle_state(items.arabic_direction),
                 toggle_state(items.data_processing), toggle_state(items.hindi_digits), toggle_state(items.tashkil));
    std::fprintf(f, "case_sensitive=%d\ncase_label=%s\n", case_sensitive, label_of(items.case_sensitive).c_str());
    std::fprintf(f, "replace_string=%s\n", replace_string ? replace_string : "");
    char neutral[ARA_NEUTRAL_MAX + 1] = {0};
    AraGetNeutral(neutral);
    std::fprintf(f, "neutral=%s\n", neutral);
    std::fprintf(f, "message_fr_error=%s\n", message_of(dialogs.find_error).c_str());
    std::fprintf(f, "message_open_err=%s\n", message_of(dialogs.open_error).c_str());
    std::fprintf(f, "message_save_err=%s\n", message_of(dialogs.save_error).c_str());
    std::fprintf(f, "message_print_status=%s\n", message_of(dialogs.print_status).c_str());
    dump_help_state(f);
    dump_font_state(f);
    dump_print_state(f);
    short rows = 0, columns = 0;
    XtVaGetValues(main_text, XmNrows, &rows, XmNcolumns, &columns, nullptr);
    std::fprintf(f, "text_size=%d %d\n", rows, columns);
    std::fprintf(f, "font_text=%s\n", font_of(main_text).c_str());
    Widget find_field = dialogs.find ? XmSelectionBoxGetChild(dialogs.find, XmDIALOG_TEXT) : nullptr;
    std::fprintf(f, "font_find_field=%s\n", font_of(find_field).c_str());
    std::fprintf(f, "labels_format=%s\n", child_labels(dialogs.format_options).c_str());
    std::fprintf(f, "label_jump=%s\n",
                 dialogs.jump ? label_of(XmSelectionBoxGetChild(dialogs.jump, XmDIALOG_SELECTION_LABEL)).c_str() : "");
    dump_tree(f, "main", top_level_shell);
    if (dialogs.help && XtIsManaged(dialogs.help)) dump_tree(f, "help", XtParent(dialogs.help));
    std::fprintf(f, "managed=%s\n", managed.c_str());
    std::fprintf(f, "posted_menus=%s\n", posted_menus().c_str());
    std::fprintf(f, "sensitive=%s\n", sensitive.c_str());
    std::fprintf(f, "text=");
    const bool complete = std::fclose(f) == 0;
    const std::string head(bytes ? bytes : "", bytes ? size : 0);
    std::free(bytes);
    if (!complete) return;
    // Whatever the editor drew before this answer is on the screen once it
    // is read.
    XSync(XtDisplay(top_level_shell), False);
    WriteOptions scratch;
    scratch.follow_links = false;
    scratch.final_newline = false;
    scratch.sync = false;
    if (dump_text && write_document(dump_path.c_str(), DumpPieces(head), nullptr, scratch) == WriteError::none)
        return;
    // No room for it all (a full disk, a file-size limit): the state
    // without the document's text.
    if (write_document(dump_path.c_str(), head, nullptr, scratch) != WriteError::none)
        std::fprintf(stderr, "zarvex: the test dump could not be written to %s\n", dump_path.c_str());
}

void dump_request(Widget, XtPointer, XEvent *event, Boolean *)
{
    if (event->type != ClientMessage || event->xclient.message_type != dump_atom) return;
    try {
        write_dump(event->xclient.data.l[0]);
    } catch (...) {
        std::fprintf(stderr, "zarvex: the test dump failed\n");
    }
}

}  // namespace

void dump_box(std::FILE *f, const char *name, Widget w)
{
    if (!w || !XtIsRealized(w) || !XtIsManaged(w)) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    print_box(f, name, w, 0, 0, width, height);
}

void dump_item_box(std::FILE *f, const char *name, Widget list, int position)
{
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    if (list && XtIsRealized(list) && XmListPosToBounds(list, position, &x, &y, &width, &height))
        print_box(f, name, list, x, y, width, height);
}

void install_test_hook()
{
    const char *path = std::getenv("ZARVEX_TEST_DUMP");
    if (!path || !*path) return;
    dump_path = path;
    const char *text = std::getenv("ZARVEX_TEST_DUMP_TEXT");
    dump_text = !text || std::string(text) != "0";
    dump_atom = XInternAtom(XtDisplay(top_level_shell), "_ZARVEX_DUMP", False);
    XtAddEventHandler(top_level_shell, NoEventMask, True, dump_request, nullptr);
}

void test_hold_before_rescue()
{
    const char *path = std::getenv("ZARVEX_TEST_HOLD_RESCUE");
    if (!path || !*path) return;
    // A FIFO: the open waits for the test to open its end, the reads for
    // the test to close it.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
}
