// The three dispatchers: menu commands, and the OK, Cancel and Apply
// answers of the dialogs.  Each switches on the integer code given as
// client data; a code with no branch says so on standard error.
#include "editor.h"
#include "remnants.h"
#include "settings.h"

#include <Xm/FileSB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int last_menu_code = 0;


namespace {

int code_of(XtPointer client) { return static_cast<int>(reinterpret_cast<intptr_t>(client)); }

// The time of the event that activated a menu item; an item activated
// without an event uses the last time the toolkit saw.
Time event_time(XtPointer call_data)
{
    auto *cb = static_cast<XmAnyCallbackStruct *>(call_data);
    if (cb && cb->event) return cb->event->xbutton.time;
    return XtLastTimestampProcessed(XtDisplay(top_level_shell));
}

// The text typed into a prompt or chosen in a file-selection dialog.
std::string typed_value(XtPointer call_data)
{
    auto *cb = static_cast<XmSelectionBoxCallbackStruct *>(call_data);
    return cb ? string_text(cb->value) : std::string();
}

std::string current_directory()
{
    std::string cwd(1024, '\0');
    while (!getcwd(&cwd[0], cwd.size())) {
        if (errno != ERANGE) return ".";
        cwd.resize(cwd.size() * 2);
    }
    return cwd.c_str();
}

void search_directory(Widget fsd, const std::string &mask)
{
    XmString m = make_string(mask.c_str());
    XmFileSelectionDoSearch(fsd, m);
    XmStringFree(m);
}

void can_not_undo(const char *label)
{
    set_undo_label(label);
    set_sensitive(items.undo, False);
}

void take_previous_before_command() { snapshot_previous(); }

void open_command()
{
    show_busy_cursor();
    std::string mask = current_directory() + "/*";
    if (!dialogs.file_selection)
        dialog_for(&Dialogs::file_selection);
    else
        search_directory(dialogs.file_selection, mask);
    XtManageChild(dialogs.file_selection);
    hide_busy_cursor();
    can_not_undo("Can't undo Open");
}

// After a Close answered in the save-changes dialog the document is gone:
// nothing is left to undo.
void closed_by_answer()
{
    can_not_undo("Can't undo Close");
}

void menu_command(Widget w, int code, XtPointer call_data)
{
    last_menu_code = code;
    if (code == CMD_UNDO)
        snapshot_current();
    else if (!setting_codeset_toggles)
        take_previous_before_command();

    switch (code) {
    case CMD_NONE:
        break;
    case CMD_EXIT:
        if (text_saved) {
            close_file();
            std::exit(0);
        }
        XtManageChild(dialog_for(&Dialogs::exit_warning));
        break;
    case CMD_OPEN:
        hypertext_before_open();
        open_command();
        break;
    case CMD_NEW:
        XtManageChild(dialog_for(&Dialogs::new_file));
        can_not_undo("Can't undo New");
        break;
    case CMD_CLOSE:
        if (text_saved)
            close_file();
        else
            XtManageChild(dialog_for(&Dialogs::save_warning));
        can_not_undo("Can't undo Close");
        hide_busy_cursor();
        break;
    case CMD_SAVE:
        show_busy_cursor();
        if (save_file(current_file, 0))
            composer_after_save();
        else
            show_save_error("");
        hide_busy_cursor();
        break;
    case CMD_SAVE_COPY_AS: {
        Widget d = dialog_for(&Dialogs::save_copy);
        XmString path = make_string(current_file ? current_file : "");
        XtVaSetValues(d, XmNtextString, path, nullptr);
        XmStringFree(path);
        XtManageChild(d);
        break;
    }
    case CMD_CUT:
        XmTextCut(main_text, event_time(call_data));
        set_undo_label("Undo Cut");
        set_sensitive(items.undo, True);
        snapshot_current();
        break;
    case CMD_COPY:
        copy_selection(event_time(call_data));
        break;
    case CMD_PASTE:
        paste_clipboard();
        set_undo_label("Undo Paste");
        set_sensitive(items.undo, True);
        snapshot_current();
        break;
    case CMD_CLEAR:
        clear_selection();
        break;
    case CMD_TOP:
    case CMD_BOTTOM:
    case CMD_JUMP_TO_CURSOR:
        cursor_command(code);
        break;
    case CMD_JUMP_TO_LINE:
        XtManageChild(dialog_for(&Dialogs::jump));
        break;
    case CMD_HELP:
        help_command();
        break;
    case CMD_FIND:
        XtManageChild(dialog_for(&Dialogs::find));
        break;
    case CMD_FIND_AGAIN:
        find_next(1);
        set_undo_label("Undo Find Again");
        set_sensitive(items.undo, True);
        snapshot_current();
        break;
    case CMD_REPLACE:
        XtManageChild(dialog_for(&Dialogs::replace));
        break;
    case CMD_REPLACE_AGAIN:
        replace_next();
        set_undo_label("Undo Replace Again");
        set_sensitive(items.undo, True);
        snapshot_current();
        break;
    case CMD_REPLACE_ALL:
        XtManageChild(dialog_for(&Dialogs::replace_all));
        break;
    case CMD_CASE_SENSITIVITY:
        toggle_case_sensitivity();
        break;
    case CMD_ARABIC_DIRECTION:
    case CMD_DATA_PROCESSING:
    case CMD_HINDI_DIGITS:
    case CMD_TASHKIL:
        arabic_command(code);
        break;
    case CMD_NEUTRAL_SETTING:
        show_neutral_dialog();
        break;
    case CMD_CODESET_ISO:
    case CMD_CODESET_CP1256:
    case CMD_CODESET_ISIRI:
        codeset_command(code);
        break;
    case CMD_PRINT:
        print_document();
        break;
    case CMD_REFORMAT:
        reformat_paragraphs();
        set_undo_label("Undo Reformat");
        set_sensitive(items.undo, True);
        break;
    case CMD_FORMAT_OPTIONS:
        show_format_options_dialog();
        break;
    case CMD_FONT_SELECTION:
        show_font_dialog();
        break;
    case CMD_INSERT_FILE:
        show_busy_cursor();
        XtManageChild(dialog_for(&Dialogs::insert));
        hide_busy_cursor();
        break;
    case CMD_UNDO:
        undo_command();
        break;
    default:
        if (remnant_menu_command(w, code)) break;
        std::fprintf(stderr, "Warning: in menu callback\n");
        break;
    }
}

void accept_answer(Widget w, int code, XtPointer call_data)
{
    switch (code) {
    case DLG_FILE_SELECTION: {
        // Another document may have been loaded since the dialog came up.
        if (document_loaded()) {
            XBell(XtDisplay(w), 0);
            XtUnmanageChild(dialogs.file_selection);
            break;
        }
        std::string path = typed_value(call_data);
        replace_current_file(path);
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (chdir(path.c_str()) == 0) search_directory(dialogs.file_selection, path + "/*");
            XtManageChild(dialogs.file_selection);
            break;
        }
        XtUnmanageChild(dialogs.file_selection);
        if (!path.empty()) load_file(0);
        break;
    }
    case DLG_SAVE_WARNING:
        if (save_file(current_file, 0)) {
            close_file();
            closed_by_answer();
        } else {
            show_save_error("Unable to close.");
        }
        hide_busy_cursor();
        break;
    case DLG_EXIT_WARNING:
        if (save_file(current_file, 0)) {
            close_file();
            std::exit(0);
        }
        show_save_error("Exit aborted.");
        break;
    case DLG_NEW_FILE: {
        if (document_loaded()) {
            XBell(XtDisplay(w), 0);
            XtUnmanageChild(dialogs.new_file);
            break;
        }
        std::string path = typed_value(call_data);
        replace_current_file(path);
        XtUnmanageChild(dialogs.new_file);
        if (!path.empty()) load_file(1);
        break;
    }
    case DLG_SAVE_COPY: {
        XtUnmanageChild(dialogs.save_copy);
        if (!document_loaded()) break;
        save_copy_answer(typed_value(call_data));
        break;
    }
    case DLG_JUMP: {
        std::string text = typed_value(call_data);
        // The Arabic keyboard types its digits with the high bit set.
        for (char &c : text) c = static_cast<char>(c & 0x7F);
        if (document_loaded()) goto_line(zv_atoi(text.c_str()));
        XtUnmanageChild(dialogs.jump);
        break;
    }
    case DLG_FIND:
        find_answer(typed_value(call_data));
        break;
    case DLG_REPLACE:
        replace_answer(typed_value(call_data));
        break;
    case DLG_REPLACE_ALL:
        XtUnmanageChild(dialogs.replace_all);
        if (document_loaded()) replace_all();
        break;
    case DLG_FIND_ERROR:
        XtUnmanageChild(dialogs.find_error);
        break;
    case DLG_MESSAGE:
        break;
    case DLG_OVERWRITE:
        XtUnmanageChild(dialogs.overwrite);
        if (document_loaded()) overwrite_answer();
        break;
    case DLG_LEGAL_NAME:
        legal_name_answer(typed_value(call_data));
        break;
    case DLG_INSERT: {
        std::string path = typed_value(call_data);
        if (path.empty()) break;
        XtUnmanageChild(dialogs.insert);
        if (document_loaded()) insert_file(path);
        break;
    }
    case DLG_LINE_REPORT:
        break;
    case DLG_PRINT_WARNING:
        print_warning_answer(w, true);
        break;
    default:
        std::fprintf(stderr, "Warning: in accept callback\n");
        break;
    }
}

void cancel_answer(int code)
{
    switch (code) {
    case DLG_FILE_SELECTION:
        XtUnmanageChild(dialogs.file_selection);
        break;
    case DLG_NEW_FILE:
    case DLG_SAVE_COPY:
    case DLG_JUMP:
    case DLG_FIND:
    case DLG_REPLACE:
    case DLG_LEGAL_NAME:
        break;
    case DLG_REPLACE_ALL:
        XtUnmanageChild(dialogs.replace_all);
        break;
    case DLG_OVERWRITE:
        XtUnmanageChild(dialogs.overwrite);
        break;
    case DLG_INSERT:
        XtUnmanageChild(dialogs.insert);
        break;
    default:
        std::fprintf(stderr, "Warning: in cancel callback\n");
        break;
    }
}

void apply_answer(Widget w, int code)
{
    switch (code) {
    case DLG_SAVE_WARNING:
        close_file();
        text_saved = 1;
        XtUnmanageChild(w);
        hide_busy_cursor();
        closed_by_answer();
        break;
    case DLG_EXIT_WARNING:
        close_file();
        std::exit(0);
    case DLG_PRINT_WARNING:
        print_warning_answer(w, false);
        break;
    default:
        std::fprintf(stderr, "Warning: in apply callback\n");
        break;
    }
}

}  // namespace

extern "C" void menu_callback(Widget w, XtPointer code, XtPointer call_data)
{
    guarded("in menu callback", [&] { menu_command(w, code_of(code), call_data); });
    typed_since_command = 0;
}

extern "C" void accept_callback(Widget w, XtPointer code, XtPointer call_data)
{
    guarded("in accept callback", [&] { accept_answer(w, code_of(code), call_data); });
}

extern "C" void cancel_callback(Widget, XtPointer code, XtPointer)
{
    guarded("in cancel callback", [&] { cancel_answer(code_of(code)); });
}

extern "C" void apply_callback(Widget w, XtPointer code, XtPointer)
{
    guarded("in apply callback", [&] { apply_answer(w, code_of(code)); });
}
