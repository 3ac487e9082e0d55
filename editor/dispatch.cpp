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

// Set at the start of menu_command, before the code is looked up, so it also holds a code that
// turns out to have no row or whose step fails. Dialog answers leave it alone, even when one of
// them runs a held menu save again.
int last_menu_code = 0;


namespace {

// The toolkit's client data is a pointer that carries a small integer. Going through intptr_t
// first is needed because a direct cast from a pointer to a narrower int does not compile on
// 64-bit systems.
int code_of(XtPointer client) { return static_cast<int>(reinterpret_cast<intptr_t>(client)); }

// The time of the event that activated a menu item; an item activated
// without an event uses the last time the toolkit saw.
Time event_time(XtPointer call_data)
{
    // Reading xbutton.time also works when the item was activated from the keyboard, since Xlib's
    // key and button events have the same layout up to and including the time.
    auto *cb = static_cast<XmAnyCallbackStruct *>(call_data);
    if (cb && cb->event) return cb->event->xbutton.time;
    return XtLastTimestampProcessed(XtDisplay(top_level_shell));
}

// The text typed into a prompt or chosen in a file-selection dialog.
std::string typed_value(XtPointer call_data)
{
    // The file-selection callback structure begins with the same reason, event, value and length
    // as the selection-box one, so this cast serves both kinds of dialog. Null call data gives an
    // empty string, which callers treat as no name.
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

// The counterpart of offer_undo. Label and sensitivity change together, so the item never names a
// command it can't undo while still being selectable.
void can_not_undo(const char *label)
{
    set_undo_label(label);
    set_sensitive(items.undo, False);
}

void take_previous_before_command() { snapshot_previous(); }

void open_command()
{
    show_busy_cursor();
    // The mask matters from the second Open on: an existing dialog still lists what it last
    // searched, while the working directory may have moved since, for instance through the chdir
    // in accept_file_selection.
    std::string mask = current_directory() + "/*";
    if (!dialogs.file_selection)
        dialog_for(&Dialogs::file_selection);
    else
        search_directory(dialogs.file_selection, mask);
    // The widget that dialog_for returned was not kept, so this line relies on that call having
    // filled the file_selection slot.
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

// What a menu command is given: the item, its code and the call data.
struct MenuCall {
    Widget w;
    int code;
    // Null when run_held_save repeats a Save, so a step that can be held up must not depend on it.
    XtPointer call_data;
};
using MenuStep = void (*)(const MenuCall &);

// The undo item offers to undo the command just run.
void offer_undo(const char *label)
{
    set_undo_label(label);
    set_sensitive(items.undo, True);
}

// The dialog is a template argument rather than a run-time one, so each instance is a plain
// function that fits the MenuStep pointer in the table.
template <Widget Dialogs::*Slot>
void manage_dialog(const MenuCall &)
{
    XtManageChild(dialog_for(Slot));
}

// With nothing unsaved the editor ends here. Otherwise this just shows the question, and the exit
// itself happens in accept_exit_warning (save first) or in apply_answer (discard).
void exit_command(const MenuCall &)
{
    if (text_saved) {
        close_file();
        std::exit(0);
    }
    XtManageChild(dialog_for(&Dialogs::exit_warning));
}

void new_command(const MenuCall &)
{
    XtManageChild(dialog_for(&Dialogs::new_file));
    can_not_undo("Can't undo New");
}

void close_command(const MenuCall &)
{
    if (text_saved)
        close_file();
    else
        XtManageChild(dialog_for(&Dialogs::save_warning));
    // Undo goes off even when the save warning has merely been shown. An edit made before the
    // answer turns it on again through text_modify_verify, so the answers call closed_by_answer
    // once the document is really closed.
    can_not_undo("Can't undo Close");
    hide_busy_cursor();
}

void save_command(const MenuCall &c)
{
    // This comes before the busy cursor is shown, because a held save returns at once and would
    // otherwise leave that cursor up behind the question.
    if (held_for_disk_question(CMD_SAVE, c.w)) return;
    show_busy_cursor();
    if (save_file(current_file))
        composer_after_save();
    else
        show_save_error("");
    hide_busy_cursor();
}

void save_copy_as_command(const MenuCall &)
{
    Widget d = dialog_for(&Dialogs::save_copy);
    // The prompt starts with the current file's name, or empty when there is none. Motif copies
    // the string when the resource is set, so the one made here is freed straight after.
    XmString path = make_string(current_file ? current_file : "");
    XtVaSetValues(d, XmNtextString, path, nullptr);
    XmStringFree(path);
    ask_again(&Dialogs::save_copy, nullptr);
}

void cut_command(const MenuCall &c)
{
    // The cut must come before offer_undo: text_modify_verify labels an edit "Undo Typing", which
    // would replace "Undo Cut". The snapshot comes last so that it records the text after the cut.
    // Paste, Find Again and Replace Again keep the same order.
    XmTextCut(main_text, event_time(c.call_data));
    offer_undo("Undo Cut");
    snapshot_current();
}

void paste_command(const MenuCall &)
{
    paste_clipboard();
    offer_undo("Undo Paste");
    snapshot_current();
}

void find_again_command(const MenuCall &)
{
    find_next(1);
    offer_undo("Undo Find Again");
    snapshot_current();
}

void replace_again_command(const MenuCall &)
{
    replace_next();
    offer_undo("Undo Replace Again");
    snapshot_current();
}

void reformat_command(const MenuCall &)
{
    reformat_paragraphs();
    offer_undo("Undo Reformat");
}

void insert_file_command(const MenuCall &)
{
    show_busy_cursor();
    XtManageChild(dialog_for(&Dialogs::insert));
    hide_busy_cursor();
}

// Every menu command, what the dispatcher does for it once the undo
// snapshot before the command is taken, and what the user is told did not
// happen when it fails for want of memory.
constexpr struct {
    int code;
    MenuStep run;
    // Null for a step with no failure worth its own words; undone_in then supplies the general
    // sentence.
    const char *undone;
} kMenuCommands[] = {
    // code                  step                                                     undone
    {CMD_NONE,               [](const MenuCall &) {},                                 nullptr},
    {CMD_EXIT,               exit_command,                                            "The editor did not exit"},
    {CMD_OPEN,               [](const MenuCall &) { hypertext_before_open(); open_command(); },
                                                                                      "The Open dialog was not shown"},
    {CMD_NEW,                new_command,                                             "The New dialog was not shown"},
    {CMD_CLOSE,              close_command,                                           "The document was not closed"},
    {CMD_SAVE,               save_command,                                            "The file was not saved"},
    {CMD_SAVE_COPY_AS,       save_copy_as_command,                                    "The Save Copy As dialog was not shown"},
    {CMD_CUT,                cut_command,                                             "The selection was not cut"},
    {CMD_COPY,               [](const MenuCall &c) { copy_selection(event_time(c.call_data)); },
                                                                                      "The selection was not copied"},
    {CMD_PASTE,              paste_command,                                           "Nothing was pasted"},
    {CMD_CLEAR,              [](const MenuCall &) { clear_selection(); },             "The selection was not cleared"},
    {CMD_TOP,                [](const MenuCall &c) { cursor_command(c.code); },       "The cursor was not moved"},
    {CMD_BOTTOM,             [](const MenuCall &c) { cursor_command(c.code); },       "The cursor was not moved"},
    {CMD_JUMP_TO_CURSOR,     [](const MenuCall &c) { cursor_command(c.code); },       "The cursor was not shown"},
    {CMD_JUMP_TO_LINE,       manage_dialog<&Dialogs::jump>,                           "The Jump to Line dialog was not shown"},
    {CMD_HELP,               [](const MenuCall &) { help_command(); },                "Help was not shown"},
    {CMD_FIND,               manage_dialog<&Dialogs::find>,                           "The Find dialog was not shown"},
    {CMD_FIND_AGAIN,         find_again_command,                                      "The text was not searched"},
    {CMD_REPLACE,            manage_dialog<&Dialogs::replace>,                        "The Replace dialog was not shown"},
    {CMD_REPLACE_AGAIN,      replace_again_command,                                   "Nothing was replaced"},
    {CMD_REPLACE_ALL,        manage_dialog<&Dialogs::replace_all>,                    "The Replace All dialog was not shown"},
    {CMD_CASE_SENSITIVITY,   [](const MenuCall &) { toggle_case_sensitivity(); },     "The case sensitivity was not changed"},
    {CMD_ARABIC_DIRECTION,   [](const MenuCall &c) { arabic_command(c.code); },       "The direction was not changed"},
    {CMD_DATA_PROCESSING,    [](const MenuCall &c) { arabic_command(c.code); },       "Data processing was not changed"},
    {CMD_HINDI_DIGITS,       [](const MenuCall &c) { arabic_command(c.code); },       "Hindi digits were not changed"},
    {CMD_TASHKIL,            [](const MenuCall &c) { arabic_command(c.code); },       "Tashkil was not changed"},
    {CMD_NEUTRAL_SETTING,    [](const MenuCall &) { show_neutral_dialog(); },         "The neutral characters dialog was not shown"},
    {CMD_CODESET_ISO,        [](const MenuCall &c) { codeset_command(c.code); },      "The codeset was not changed"},
    {CMD_CODESET_CP1256,     [](const MenuCall &c) { codeset_command(c.code); },      "The codeset was not changed"},
    {CMD_CODESET_ISIRI,      [](const MenuCall &c) { codeset_command(c.code); },      "The codeset was not changed"},
    {CMD_PRINT,              [](const MenuCall &) { print_document(); },              "The file was not printed"},
    {CMD_REFORMAT,           reformat_command,                                        "The text was not reformatted"},
    {CMD_FORMAT_OPTIONS,     [](const MenuCall &) { show_format_options_dialog(); },  "The Formatting Options dialog was not shown"},
    {CMD_FONT_SELECTION,     [](const MenuCall &) { show_font_dialog(); },            "The font dialog was not shown"},
    {CMD_INSERT_FILE,        insert_file_command,                                     "The Insert File dialog was not shown"},
    {CMD_UNDO,               [](const MenuCall &) { undo_command(); },                "Nothing was undone"},
};

// What did not happen when the step for `code` in `table` (rows of a code
// and its `undone`) failed; the general words for a row without any.
template <typename Table>
const char *undone_in(const Table &table, int code)
{
    // A template because the menu and accept tables have different unnamed row types; a row needs
    // just the fields code and undone. CMD_NONE, for example, matches on its code, but its null
    // undone lets the loop run out to the general words.
    for (const auto &row : table)
        if (row.code == code && row.undone) return row.undone;
    return "The command was not done";
}

void menu_command(Widget w, int code, XtPointer call_data)
{
    last_menu_code = code;
    // Undo needs the text as it stands now, whereas other commands need the state before they run.
    // That is why the snapshot is taken before the lookup. While setting_codeset_toggles is set no
    // such snapshot is made, but the command still runs.
    if (code == CMD_UNDO)
        snapshot_current();
    else if (!setting_codeset_toggles)
        take_previous_before_command();

    for (const auto &command : kMenuCommands) {
        if (command.code == code) {
            command.run({w, code, call_data});
            return;
        }
    }
    // Asked after the table has no match, so a row in kMenuCommands takes precedence over a
    // remnant command with the same code. A true answer means the code was dealt with and
    // suppresses the warning.
    if (remnant_menu_command(w, code)) return;
    std::fprintf(stderr, "Warning: in menu callback\n");
}

// What a dialog's OK button gives: the dialog's widget and the call data.
struct Answer {
    Widget w;
    XtPointer call_data;
};
using AnswerStep = void (*)(const Answer &);

void accept_file_selection(const Answer &a)
{
    // Another document may have been loaded since the dialog came up.
    if (document_loaded()) {
        XBell(XtDisplay(a.w), 0);
        XtUnmanageChild(dialogs.file_selection);
        return;
    }
    std::string path = typed_value(a.call_data);
    replace_current_file(path);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (chdir(path.c_str()) == 0) search_directory(dialogs.file_selection, path + "/*");
        XtManageChild(dialogs.file_selection);
        return;
    }
    XtUnmanageChild(dialogs.file_selection);
    // load_file is not given the path, so replace_current_file has to come before it. An empty
    // name just closes the dialog.
    if (!path.empty()) load_file(0);
}

void accept_save_warning(const Answer &a)
{
    // When the file changed on disk this returns with nothing saved or closed. The code passed
    // here lets run_held_save come back to this function, which then saves and closes in one go.
    if (held_for_disk_question(DLG_SAVE_WARNING, a.w)) return;
    if (save_file(current_file)) {
        close_file();
        closed_by_answer();
    } else {
        show_save_error("Unable to close.");
    }
    hide_busy_cursor();
}

void accept_exit_warning(const Answer &a)
{
    if (held_for_disk_question(DLG_EXIT_WARNING, a.w)) return;
    // The editor exits only after a successful save; on failure the document stays open and the
    // user is told that the exit was given up.
    if (save_file(current_file)) {
        close_file();
        std::exit(0);
    }
    show_save_error("Exit aborted.");
}

void accept_new_file(const Answer &a)
{
    if (document_loaded()) {
        XBell(XtDisplay(a.w), 0);
        XtUnmanageChild(dialogs.new_file);
        return;
    }
    std::string path = typed_value(a.call_data);
    replace_current_file(path);
    XtUnmanageChild(dialogs.new_file);
    if (!path.empty()) load_file(1);
}

void accept_save_copy(const Answer &a)
{
    // The dialog goes down before the checks, so a missing document ends quietly, while an empty
    // name brings it back through ask_again with the reason.
    XtUnmanageChild(dialogs.save_copy);
    if (!document_loaded()) return;
    const std::string path = typed_value(a.call_data);
    if (path.empty()) {
        ask_again(&Dialogs::save_copy, "No file name was given.");
        return;
    }
    save_copy_answer(path);
}

void accept_jump(const Answer &a)
{
    std::string text = typed_value(a.call_data);
    // The Arabic keyboard types its digits with the high bit set.
    for (char &c : text) c = static_cast<char>(c & 0x7F);
    // Clearing the high bit turns 0xB3 into 0x33, the ASCII digit 3, before the number is read.
    // goto_line takes 1 or less as the start of the text, and a line beyond the last as its end.
    if (document_loaded()) goto_line(zv_atoi(text.c_str()));
    XtUnmanageChild(dialogs.jump);
}

void accept_replace_all(const Answer &)
{
    XtUnmanageChild(dialogs.replace_all);
    if (document_loaded()) replace_all();
}

void accept_overwrite(const Answer &)
{
    XtUnmanageChild(dialogs.overwrite);
    if (document_loaded()) overwrite_answer();
}

// The save the question about the file changed on disk holds up: run
// again, with no second question, when the user says to overwrite.
struct HeldSave {
    // Holds a menu code or a dialog code, whichever save was interrupted. Both kinds meet in the
    // switch of run_held_save, so the codes listed there must differ from one another.
    int code = 0;
    Widget w = nullptr;
    // The file's name when the question was asked, kept as a copy so that it can be compared after
    // current_file has been replaced.
    std::string path;
    // Permission for one save. accept_changed_on_disk sets it, and the next held_for_disk_question
    // uses it up.
    bool overwrite = false;
} held_save;

void run_held_save(int code, Widget w);

void accept_changed_on_disk(const Answer &)
{
    XtUnmanageChild(dialogs.changed_on_disk);
    // The request is copied and cleared first, so a second OK finds nothing to run and the
    // repeated save starts from an empty record.
    const HeldSave held = held_save;
    held_save = HeldSave{};
    // Closed or renamed meanwhile: the question was about another file.
    if (!document_loaded() || !current_file || held.path != current_file) return;
    held_save.overwrite = true;
    try {
        run_held_save(held.code, held.w);
    } catch (...) {
        // Without this, a failure before the permission was used would let some later save
        // overwrite a changed file with no question.
        held_save.overwrite = false;
        throw;
    }
    held_save.overwrite = false;
}

void accept_insert(const Answer &a)
{
    std::string path = typed_value(a.call_data);
    // An empty name leaves the dialog up for another try, unlike in accept_new_file, where the
    // dialog closes.
    if (path.empty()) return;
    XtUnmanageChild(dialogs.insert);
    if (document_loaded()) insert_file(path);
}

// Every dialog whose OK the editor handles, what it does, and what did not
// happen when that fails for want of memory.
constexpr struct {
    int code;
    AnswerStep run;
    const char *undone;
} kAcceptAnswers[] = {
    // code                  step                                                              undone
    {DLG_FILE_SELECTION,     accept_file_selection,                                            "The file was not opened"},
    {DLG_SAVE_WARNING,       accept_save_warning,                                              "The file was not saved"},
    {DLG_EXIT_WARNING,       accept_exit_warning,                                              "The file was not saved"},
    {DLG_NEW_FILE,           accept_new_file,                                                  "The file was not opened"},
    {DLG_SAVE_COPY,          accept_save_copy,                                                 "The copy was not saved"},
    {DLG_JUMP,               accept_jump,                                                      "The cursor was not moved"},
    {DLG_FIND,               [](const Answer &a) { find_answer(typed_value(a.call_data)); },    "The text was not searched"},
    {DLG_REPLACE,            [](const Answer &a) { replace_answer(typed_value(a.call_data)); }, "Nothing was replaced"},
    {DLG_REPLACE_ALL,        accept_replace_all,                                               "Nothing was replaced"},
    {DLG_FIND_ERROR,         [](const Answer &) { XtUnmanageChild(dialogs.find_error); },      nullptr},
    {DLG_MESSAGE,            [](const Answer &) {},                                            nullptr},
    {DLG_OVERWRITE,          accept_overwrite,                                                 "The copy was not saved"},
    {DLG_CHANGED_ON_DISK,    accept_changed_on_disk,                                           "The file was not saved"},
    {DLG_LEGAL_NAME,         [](const Answer &a) { legal_name_answer(typed_value(a.call_data)); },
                                                                                               "The file was not saved"},
    {DLG_INSERT,             accept_insert,                                                    "The file was not inserted"},
    {DLG_LINE_REPORT,        [](const Answer &) {},                                            nullptr},
    {DLG_PRINT_WARNING,      [](const Answer &a) { print_warning_answer(a.w, true); },         "The file was not printed"},
};

// Starts the interrupted save from the top. The steps get null call data, since the original
// structure was valid only during its own callback. A new caller of held_for_disk_question needs a
// case here, or its save is dropped silently after the user agrees to overwrite.
void run_held_save(int code, Widget w)
{
    switch (code) {
    case CMD_SAVE: save_command({w, code, nullptr}); break;
    case DLG_SAVE_WARNING: accept_save_warning({w, nullptr}); break;
    case DLG_EXIT_WARNING: accept_exit_warning({w, nullptr}); break;
    case DLG_PRINT_WARNING: print_warning_answer(w, true); break;
    default: break;
    }
}

void accept_answer(Widget w, int code, XtPointer call_data)
{
    for (const auto &answer : kAcceptAnswers) {
        if (answer.code == code) {
            answer.run({w, call_data});
            return;
        }
    }
    std::fprintf(stderr, "Warning: in accept callback\n");
}

void cancel_answer(int code)
{
    switch (code) {
    case DLG_FILE_SELECTION:
        XtUnmanageChild(dialogs.file_selection);
        break;
    // These need no work on Cancel, but must be listed, or the default branch would print a
    // warning for them.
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
    case DLG_CHANGED_ON_DISK:
        // Nothing is written; the document stays unsaved.
        XtUnmanageChild(dialogs.changed_on_disk);
        // Forgetting the request also ensures that the next question starts with no permission to
        // overwrite.
        held_save = HeldSave{};
        break;
    case DLG_INSERT:
        XtUnmanageChild(dialogs.insert);
        break;
    default:
        std::fprintf(stderr, "Warning: in cancel callback\n");
        break;
    }
}

// What did not happen when a Discard (or Print saved copy) failed.
const char *apply_undone(int code)
{
    switch (code) {
    case DLG_SAVE_WARNING: return "The document was not closed";
    case DLG_EXIT_WARNING: return "The editor did not exit";
    case DLG_PRINT_WARNING: return "The file was not printed";
    default: return "The command was not done";
    }
}

void apply_answer(Widget w, int code)
{
    switch (code) {
    case DLG_SAVE_WARNING:
        close_file();
        // Set after close_file because text_modify_verify clears the flag when a writable document
        // is edited, so a value set earlier could be lost during the close. With it set, a
        // following Exit asks nothing.
        text_saved = 1;
        XtUnmanageChild(w);
        hide_busy_cursor();
        closed_by_answer();
        break;
    case DLG_EXIT_WARNING:
        close_file();
        // std::exit does not return, so control can't fall into the print case below.
        std::exit(0);
    case DLG_PRINT_WARNING:
        // False prints the saved copy; the OK button passes true through kAcceptAnswers.
        print_warning_answer(w, false);
        break;
    default:
        std::fprintf(stderr, "Warning: in apply callback\n");
        break;
    }
}

}  // namespace

// Called by a save before it writes. True means the question is now showing and the caller must
// return without saving; accept_changed_on_disk repeats the save if the user agrees. False means
// go ahead, either because the file has not changed or because permission was just given.
bool held_for_disk_question(int code, Widget w)
{
    if (held_save.overwrite) {
        // Cleared on use, so that the permission covers this save and the next one checks the disk
        // again.
        held_save.overwrite = false;
        return false;
    }
    if (!document_changed_on_disk()) return false;
    // Recorded before the dialog is shown, so an answer finds the request complete. A newer held
    // save replaces an older one.
    held_save = HeldSave{code, w, current_file, false};
    XtManageChild(dialog_for(&Dialogs::changed_on_disk));
    return true;
}

extern "C" void menu_callback(Widget w, XtPointer code, XtPointer call_data)
{
    // The code runs inside guarded because a C++ exception must not unwind through the toolkit's C
    // frames. The failure text is looked up beforehand, from the same table that menu_command
    // searches.
    guarded("in menu callback", [&] { menu_command(w, code_of(code), call_data); },
            undone_in(kMenuCommands, code_of(code)));
    // Has to follow the command: edits the command makes set this flag through text_modify_verify,
    // and they don't count as typing. The dialog callbacks leave the flag as it is.
    typed_since_command = 0;
}

extern "C" void accept_callback(Widget w, XtPointer code, XtPointer call_data)
{
    guarded("in accept callback", [&] { accept_answer(w, code_of(code), call_data); },
            undone_in(kAcceptAnswers, code_of(code)));
}

extern "C" void cancel_callback(Widget, XtPointer code, XtPointer)
{
    // No failure text is passed, since a Cancel has no command whose loss the user would need to
    // hear about.
    guarded("in cancel callback", [&] { cancel_answer(code_of(code)); });
}

extern "C" void apply_callback(Widget w, XtPointer code, XtPointer)
{
    guarded("in apply callback", [&] { apply_answer(w, code_of(code)); }, apply_undone(code_of(code)));
}
