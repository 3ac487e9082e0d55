// The editor's dialogs: made on first use from one table, kept for the life
// of the process and managed again on later use.  Also the save-changes
// dialog with its warning image and the focus hook of the prompt dialogs.
#include "editor.h"

#include <Xm/FileSB.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Each dialog is reached through a member pointer into this struct, which serves both as the place
// its widget is kept and as the key of its row in the table below. dialog_for makes the dialog on
// the first request and hands back the stored widget after that. The rows say which constructor to
// use, which text to set, which children to hide and which callbacks to attach, and those
// callbacks receive the row's code. The show and ask functions set the text anew before managing
// the widget, as it may still carry an earlier message.
Dialogs dialogs;

namespace {

// Besides choosing the constructor, this decides how children are looked up: all but message are
// treated as selection boxes.
enum class Maker { file_selection, prompt, message, save_changes, other };

// Which buttons a dialog answers.
enum Buttons : unsigned { ok = 1, cancel = 2, apply = 4 };

// Children taken away after creation.
enum Hidden : unsigned { help_button = 1, cancel_button = 2 };

struct DialogSpec {
    // Also the lookup key in spec_of, so a slot may stand in one row only; a second row for it
    // would never be found.
    Widget Dialogs::*slot;
    const char *name;
    Maker maker;
    const char *text_resource;  // resource set from `text` at creation
    // The save_changes rows have a text without a resource, since their builder takes it as an
    // argument. ask_again reads this again as the standing part of its label.
    const char *text;
    unsigned hidden;
    unsigned buttons;
    // Handed to the callbacks as client data. Rows may share one: open_error, save_error and
    // print_status all use DLG_MESSAGE.
    int code;
    bool focus_hook;
};

// slot                        name                    maker                  resource                   text
const DialogSpec dialog_specs[] = {
    {&Dialogs::file_selection, "file selection dialog", Maker::file_selection, nullptr, nullptr,
     help_button, ok | cancel, DLG_FILE_SELECTION, false},
    {&Dialogs::insert,         "insert dialog",         Maker::file_selection, nullptr, nullptr,
     help_button, ok | cancel, DLG_INSERT, false},
    {&Dialogs::new_file,       "new file dialog",       Maker::prompt, XmNselectionLabelString,
     "Enter name of new file.", help_button, ok | cancel, DLG_NEW_FILE, true},
    {&Dialogs::save_copy,      "save dialog",           Maker::prompt, XmNselectionLabelString,
     "Enter file name that copy should be saved as:", help_button, ok | cancel, DLG_SAVE_COPY, true},
    {&Dialogs::jump,           "jump dialog",           Maker::prompt, nullptr, nullptr,
     help_button, ok | cancel, DLG_JUMP, true},
    {&Dialogs::find,           "find dialog",           Maker::prompt, XmNselectionLabelString,
     "Enter string you wish to find:", help_button, ok | cancel, DLG_FIND, true},
    {&Dialogs::replace,        "replace dialog",        Maker::prompt, XmNselectionLabelString,
     "Enter replacement string:", help_button, ok | cancel, DLG_REPLACE, true},
    {&Dialogs::legal_name,     "bogus_name_dialog",     Maker::prompt, XmNselectionLabelString,
     "Enter LEGAL file name (no spaces, no punctuation)", help_button, ok | cancel, DLG_LEGAL_NAME, true},
    {&Dialogs::replace_all,    "replace_all_dialog",    Maker::message, XmNmessageString,
     "Replace all will replace ALL coccurences of\nthe find string with the\nreplace string, starting at the "
     "current\ncursor position.\n\nYou may want to save first.",
     help_button, ok | cancel, DLG_REPLACE_ALL, false},
    {&Dialogs::overwrite,      "overwrite_error",       Maker::message, XmNmessageString,
     "The file name choosen already exists.\nOK to overwrite?", help_button, ok | cancel, DLG_OVERWRITE, false},
    {&Dialogs::changed_on_disk, "changed_on_disk",      Maker::message, XmNmessageString,
     "Another program has changed this file\nsince it was opened or last saved.\n"
     "Overwrite it with this text?", help_button, ok | cancel, DLG_CHANGED_ON_DISK, false},
    {&Dialogs::find_error,     "fr_error",              Maker::message, nullptr, nullptr,
     help_button | cancel_button, ok, DLG_FIND_ERROR, false},
    {&Dialogs::open_error,     "open_err",              Maker::message, nullptr, nullptr,
     help_button | cancel_button, ok, DLG_MESSAGE, false},
    {&Dialogs::save_error,     "save_err",              Maker::message, nullptr, nullptr,
     help_button | cancel_button, ok, DLG_MESSAGE, false},
    {&Dialogs::line_report,    "linenum",               Maker::message, nullptr, nullptr,
     help_button | cancel_button, ok, DLG_LINE_REPORT, false},
    {&Dialogs::save_warning,   "save_warning",          Maker::save_changes, nullptr, "Save Changes?",
     0, apply | ok, DLG_SAVE_WARNING, false},
    {&Dialogs::exit_warning,   "exit_warning",          Maker::save_changes, nullptr, "Save Changes?",
     0, apply | ok, DLG_EXIT_WARNING, false},
    {&Dialogs::print_warning,  "print_warning",         Maker::save_changes, nullptr, "Save changes before printing?",
     0, apply | ok, DLG_PRINT_WARNING, false},
    {&Dialogs::print_status,   "print_status",          Maker::message, nullptr, nullptr,
     help_button | cancel_button, ok, DLG_MESSAGE, false},
};

// The integer travels in the pointer itself and nothing is allocated; going through intptr_t
// matches the pointer's width first.
XtPointer code_data(int code) { return reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)); }

void prompt_focus_timeout(XtPointer field, XtIntervalId *)
{
    // Unlike the other traversal directions, this one moves the focus to the very widget it is
    // given.
    XmProcessTraversal(static_cast<Widget>(field), XmTRAVERSE_CURRENT);
}

// The first time a prompt dialog gets the focus, the focus moves into its
// text field once the dialog has settled; later openings keep theirs.
void prompt_focus_callback(Widget w, XtPointer field, XtPointer)
{
    // Xt removes a callback only when procedure and client data both match, so `field` must be the
    // same pointer that create_dialog registered.
    XtRemoveCallback(w, XmNfocusCallback, prompt_focus_callback, field);
    // A delay of 0 still waits for the event loop, so the move happens after the focus change now
    // being handled.
    XtAppAddTimeOut(XtWidgetToApplicationContext(w), 0, prompt_focus_timeout, field);
}

// The toolkit's selection boxes hand their fields' Home and End to the
// box's list: in a prompt, which has none, and in the file dialog's
// filter they did nothing.  There they move in the field, as in any field.
void keep_line_keys_in_field(Widget field)
{
    // Parsed once and shared by all fields. The shifted lines come first because a line without
    // modifiers also matches with Shift held, and the earlier match wins.
    static const XtTranslations line_keys = XtParseTranslationTable(
        ":s <Key>osfBeginLine:beginning-of-line(extend)\n"
        ":<Key>osfBeginLine:beginning-of-line()\n"
        ":s <Key>osfEndLine:end-of-line(extend)\n"
        ":<Key>osfEndLine:end-of-line()\n");
    // Overriding replaces only the bindings of these keys; the field's other translations stay.
    if (field) XtOverrideTranslations(field, line_keys);
}

// Builds the dialog unmanaged and leaves storing and showing it to the callers. The child lookups
// below rely on the maker having run first.
Widget create_dialog(const DialogSpec &s)
{
    char *name = const_cast<char *>(s.name);
    Widget d = nullptr;
    switch (s.maker) {
    case Maker::file_selection:
        d = XmCreateFileSelectionDialog(top_level_shell, name, nullptr, 0);
        keep_line_keys_in_field(XmFileSelectionBoxGetChild(d, XmDIALOG_FILTER_TEXT));
        break;
    case Maker::prompt:
        d = XmCreatePromptDialog(top_level_shell, name, nullptr, 0);
        keep_line_keys_in_field(XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
        break;
    case Maker::message:
        d = XmCreateMessageDialog(top_level_shell, name, nullptr, 0);
        break;
    case Maker::save_changes:
        d = build_save_changes_dialog(top_level_shell, name, "warning_image", s.text, nullptr, 0);
        break;
    case Maker::other:
        return nullptr;
    }
    // The widget keeps its own copy of the compound string, so ours is freed at once.
    if (s.text_resource) {
        XmString text = make_string(s.text);
        XtVaSetValues(d, s.text_resource, text, nullptr);
        XmStringFree(text);
    }
    // A file selection box is a kind of selection box, and the save-changes dialog is built on a
    // prompt, so only message dialogs need the message box lookup.
    const bool selection = s.maker != Maker::message;
    if (s.hidden & help_button)
        XtUnmanageChild(selection ? XmSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON)
                                  : XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
    if (s.hidden & cancel_button)
        XtUnmanageChild(selection ? XmSelectionBoxGetChild(d, XmDIALOG_CANCEL_BUTTON)
                                  : XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
    // In the save_changes rows, apply is the button labelled Discard and ok the one labelled Save.
    if (s.buttons & apply) XtAddCallback(d, XmNapplyCallback, apply_callback, code_data(s.code));
    if (s.buttons & ok) XtAddCallback(d, XmNokCallback, accept_callback, code_data(s.code));
    if (s.buttons & cancel) XtAddCallback(d, XmNcancelCallback, cancel_callback, code_data(s.code));
    if (s.focus_hook)
        XtAddCallback(d, XmNfocusCallback, prompt_focus_callback, XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
    // The one dialog with settings outside the table. Its row must keep the Cancel button, because
    // that is made the default here.
    if (s.slot == &Dialogs::changed_on_disk) {
        // Return answers with what loses nothing; and nothing else is done
        // while the file's fate is open.
        XmString overwrite = make_string("Overwrite");
        XtVaSetValues(d, XmNokLabelString, overwrite, XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON, XmNdialogStyle,
                      XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
        XmStringFree(overwrite);
    }
    return d;
}

// Null for a slot without a row, such as `codeset`, whose dialog the codeset menu creates and
// stores itself.
const DialogSpec *spec_of(Widget Dialogs::*slot)
{
    for (const DialogSpec &s : dialog_specs)
        if (s.slot == slot) return &s;
    return nullptr;
}

}  // namespace

// Only forgets the widgets and destroys none; the next dialog_for call for a slot creates a new
// dialog.
void reset_dialog_pointers() { dialogs = Dialogs{}; }

// Needs top_level_shell to exist, as it is the parent of what is created.
Widget dialog_for(Widget Dialogs::*slot)
{
    // A reference, so that the assignment below fills the slot itself and later calls return
    // early.
    Widget &d = dialogs.*slot;
    if (d) return d;
    const DialogSpec *s = spec_of(slot);
    return s ? d = create_dialog(*s) : nullptr;
}

// For prompt slots that have a row, since it sets the selection label. The label is rebuilt from
// the table each time, so reasons don't pile up: for new_file and "Bad name" it reads "Bad name",
// then "Enter name of new file." on the next line. A null `why` brings back the plain text.
void ask_again(Widget Dialogs::*slot, const char *why)
{
    Widget d = dialog_for(slot);
    const DialogSpec *s = spec_of(slot);
    std::string label = s && s->text ? s->text : "";
    if (why) label = std::string(why) + "\n" + label;
    XmString text = make_string(label.c_str());
    XtVaSetValues(d, XmNselectionLabelString, text, nullptr);
    XmStringFree(text);
    XtManageChild(d);
}

// The slot must belong to a message dialog with a row in the table, because the text goes into
// XmNmessageString.
void show_message(Widget Dialogs::*slot, const char *message)
{
    Widget d = dialog_for(slot);
    XmString text = make_string(message);
    XtVaSetValues(d, XmNmessageString, text, nullptr);
    XmStringFree(text);
    XtManageChild(d);
}

void show_open_error(const char *message) { show_message(&Dialogs::open_error, message); }

void show_no_memory(const char *undone)
{
    // Joining the strings and making the dialog both need memory themselves, so a second failure
    // is caught here and does not reach the caller.
    try {
        show_open_error((std::string(undone) + ": not enough memory").c_str());
    } catch (...) {
        // No memory left even for that: standard error is all there is.
        std::fprintf(stderr, "%s: not enough memory\n", undone);
    }
}

namespace {

// The handler that was installed before ours; it is still called for each warning.
XtErrorMsgHandler toolkit_warning_handler = nullptr;
// The text waiting to be shown. Being non-empty also means that a timeout is already scheduled.
std::string widget_failure;

void show_widget_failure(XtPointer, XtIntervalId *)
{
    guarded("dialog", [] {
        // Copied and cleared before the dialog is made, so a warning raised meanwhile can schedule
        // a timeout of its own.
        const std::string message = widget_failure;
        widget_failure.clear();
        show_open_error(message.c_str());
    });
}

// Every warning goes where it went; those by which a text or a field tells
// that a paste inserted nothing (a widget has no window to say it in) are
// shown in a dialog as well, once the toolkit is back in its loop.
extern "C" void tell_widget_warnings(String name, String type, String cls, String message, String *params,
                                     Cardinal *count)
{
    if (toolkit_warning_handler) toolkit_warning_handler(name, type, cls, message, params, count);
    // Without the shell there is no application context to schedule the dialog in.
    if (!message || !top_level_shell) return;
    // The match is on the exact wording, so a change to that sentence in the widgets' warnings
    // must be made here too.
    const char *end = std::strstr(message, "nothing was inserted.");
    if (!end) return;
    try {
        // Walks back to the start of the line holding the phrase and then past its indent: from
        // "Name: text\n  Too long; nothing was inserted." it keeps "Too long; nothing was
        // inserted."
        const char *start = end;
        while (start > message && start[-1] != '\n') --start;
        while (*start == ' ') ++start;
        // Must be read before the assignment below makes the string non-empty. Several warnings
        // before the loop runs again thus give one dialog, showing the last.
        const bool pending = !widget_failure.empty();
        widget_failure.assign(start, end + std::strlen("nothing was inserted."));
        if (!pending)
            XtAppAddTimeOut(XtWidgetToApplicationContext(top_level_shell), 0, show_widget_failure, nullptr);
    } catch (...) {
        // The warning on standard error is all there is.
    }
}

}  // namespace

// Call once, after top_level_shell exists. A second call would get our own handler back as the
// previous one, and it would then call itself without end.
void show_widget_warnings()
{
    toolkit_warning_handler =
        XtAppSetWarningMsgHandler(XtWidgetToApplicationContext(top_level_shell), tell_widget_warnings);
}

void show_save_error(const char *detail)
{
    // The flag holds for one report: it is cleared here, so the next failed save is shown again.
    if (save_stopped_to_ask) {
        save_stopped_to_ask = false;
        return;
    }
    std::string message = "An error occurred during saving.\n";
    message += save_problem;
    message += detail ? detail : "";
    show_message(&Dialogs::save_error, message.c_str());
}

// Turns a prompt dialog into a question with an image: OK becomes Save, Apply becomes Discard, and
// the field and its label are hidden. Callbacks are left to the caller.
Widget build_save_changes_dialog(Widget parent, const char *name, const char *image_name, const char *message,
                                 ArgList args, Cardinal n)
{
    Widget d = XmCreatePromptDialog(parent, const_cast<char *>(name), args, n);
    Widget work = XtVaCreateManagedWidget("workarea", xmRowColumnWidgetClass, d, XmNorientation, XmHORIZONTAL,
                                          nullptr);
    // The dialog's own colours are fetched first because the image is made with them and should
    // match its background.
    Pixel fg = 0, bg = 0;
    XtVaGetValues(d, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    Pixmap image = XmGetPixmap(XtScreen(d), const_cast<char *>(image_name), fg, bg);
    XtVaCreateManagedWidget("pixmap_label", xmLabelWidgetClass, work, XmNlabelType, XmPIXMAP, XmNlabelPixmap, image,
                            nullptr);
    XmString text = make_string(message);
    XtVaCreateManagedWidget("text_label", xmLabelWidgetClass, work, XmNlabelString, text, nullptr);
    XmStringFree(text);

    Widget apply_button = XmSelectionBoxGetChild(d, XmDIALOG_APPLY_BUTTON);
    XmString discard = make_string("Discard");
    XtVaSetValues(apply_button, XmNlabelString, discard, nullptr);
    XmStringFree(discard);
    // A prompt dialog creates its Apply button but leaves it unmanaged, so Discard would not
    // appear without this.
    XtManageChild(apply_button);
    XmString save = make_string("Save");
    XtVaSetValues(XmSelectionBoxGetChild(d, XmDIALOG_OK_BUTTON), XmNlabelString, save, nullptr);
    XmStringFree(save);
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_SELECTION_LABEL));
    return d;
}
