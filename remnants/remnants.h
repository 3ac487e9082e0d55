// Code of sibling programs that the editor carries: a hypertext link mode,
// a mail composer mode with a mail-arrival notifier, and the window logic
// of a mail handler.  The editor clears both mode flags at start and
// nothing sets them, no widget sends their command codes and nothing
// creates the mail handler's windows: with the flags clear, every branch
// the editor has into this code does nothing.
//
// Every outside program is started through the runner (editor/runner.h):
// argument vectors, no data ever read as shell syntax, private temporary
// files.
#ifndef ZARVEX_REMNANTS_REMNANTS_H
#define ZARVEX_REMNANTS_REMNANTS_H

#include <Xm/Xm.h>

#include <string>
#include <vector>

// The two mode flags; 0 at start (main clears them again), never set by
// the editor.
extern unsigned char hypertext_mode;
extern unsigned char composer_mode;

// Command codes that only the modes know.
enum RemnantCode {
    LINK_NEW_PROCESS = 100,
    LINK_IN_PLACE = 101,
    LINK_BACK = 102,
    COMPOSER_SEND = 860,
    COMPOSER_CLOSE = 861,
    COMPOSER_RESET = 862,
};

// ---------------------------------------------------------------------------
// The editor's branches (each does nothing while its mode is off)
// ---------------------------------------------------------------------------

// A menu code of the modes: true when it was handled (only while its mode
// is on); the caller warns about any other code.
bool remnant_menu_command(Widget w, int code);
// load_file, before the file is opened.
void hypertext_before_load();
// load_file: whether the read-only notice is shown.
bool hypertext_shows_read_only_notice();
// load_file: the text read, before its codeset is converted.
void hypertext_filter_loaded_text(std::string &text);
// Open: the link table and the history are emptied.
void hypertext_before_open();
// Save: after the document was saved, the composer sends it.
void composer_after_save();
// Every change of the text makes Send available again.
void composer_text_changed();
// Creates the main text in `form` (the composer's buttons under it while
// the composer mode is on).
Widget remnant_main_text(Widget form, Widget (*plain)(Widget));

// ---------------------------------------------------------------------------
// Hypertext link mode (hypertext.cpp)
// ---------------------------------------------------------------------------

// Replaces every link "[{target}]" by "[*]" and appends the targets to
// `links`.
std::string parse_links(const std::string &text, std::vector<std::string> &links);
// Follows the link before the cursor: 102 goes back, 100 in a new
// process, any other code in place.
void follow_link(Widget w, int code);
void link_back();
// The mode's tables, for the test hook and the tests.
std::vector<std::string> &link_table();
std::vector<std::string> &link_history();

// ---------------------------------------------------------------------------
// Mail composer and notifier (composer.cpp)
// ---------------------------------------------------------------------------

Widget create_send_buttons(Widget form);
// The Send, Reset and Close buttons (null until created).
Widget send_button();
// Rewrites the current file as an empty message and loads it; false (the
// document unchanged, the save error shown) when it cannot be written.
bool write_mail_template();
// The message template followed by the signature file's lines.
std::string mail_template();
// The contents of $HOME/.sig ("" when it cannot be read).
std::string signature();

// The notifier.  Nothing in the editor starts it; the pieces are given by
// whoever would.
struct Notifier {
    std::string status_command;  // a configured command line
    Pixmap new_mail_icon = None;
    Pixmap no_mail_icon = None;
    Widget indicator = nullptr;
    unsigned char shown = 0;
    unsigned char force = 1;
    XtIntervalId timer = 0;
};
Notifier &notifier();
// The status file (made on first use; "" while there is none).
std::string mail_check_file_name();
// Milliseconds to the next check at second `seconds` of the minute.
unsigned long next_check_delay(int seconds);
// The time-out procedure; re-arms itself.
extern "C" void check_new_mail(XtPointer client, XtIntervalId *id);
// Incorporating mail resets the indicator and deletes the status file.
void notifier_reset();
// Sets the top-level window's icon pixmap, keeping its other hints.
void set_icon_pixmap(Pixmap p);

// ---------------------------------------------------------------------------
// Mail handler (mail.cpp, mailcompose.cpp)
// ---------------------------------------------------------------------------

struct MailConfig {
    // Configured command lines; the data (folder, message number) are
    // passed as their arguments.
    std::string summary_command;
    std::string folders_command;
    std::string delete_command;
    std::string incorporate_command;
    bool recursive = false;
    bool show_images = false;
    bool brief_headers = false;
    // Composing.
    bool fcc = false;
    std::string fcc_folder;
    bool reply_to_all = false;
    std::string user_commands[4];
    std::string relaunch_program;
};
MailConfig &mail_config();

// The widgets of the mail handler's window: never created by the editor.
struct MailWidgets {
    Widget folder_list = nullptr, message_list = nullptr;
    Widget folder_name = nullptr, message_text = nullptr;
    // Menu items whose sensitivity changes.
    Widget open_folder = nullptr, close_folder = nullptr;
    Widget move = nullptr, remove = nullptr, print = nullptr, save = nullptr, reply = nullptr, forward = nullptr;
    // Buttons of the button bar, when one exists.
    Widget delete_button = nullptr, reply_button = nullptr, forward_button = nullptr;
    // Dialogs.
    Widget about = nullptr, inconsistent = nullptr, new_folder = nullptr, bogus_name = nullptr;
    Widget save_selection = nullptr, zap_certain = nullptr, zap_not_empty = nullptr, overwrite = nullptr;
};
MailWidgets &mail_widgets();

struct MailState {
    std::string current_folder;
    std::string selected_folder;
    std::vector<std::string> folders;   // listed rows, 4 empty ones last
    int selected_folder_index = 0;      // 1-based, 0 for none
    std::vector<std::string> messages;  // listed rows, 4 empty ones last
    std::string selected_line;
    int selected_message = 0;           // 1-based, 0 for none
    std::vector<int> selected_positions;
    // The message and the existing file the overwrite question is about.
    std::string save_source, save_path;
};
MailState &mail_state();

// Pure helpers, tested alone.
// Lines of a command's output: the line end only is taken off.
std::vector<std::string> output_lines(const std::string &out);
// The message number of a summary line ("" for none).
std::string message_number(const std::string &summary);
// A folder or file name that may be made or removed under the mail
// directory: not empty, not "." or "..", no '/', no leading '-'.
bool safe_folder_name(const std::string &name);
// The message shown with brief headers.
std::string brief_headers(const std::string &message);
// The whole plain file, read to its end; false when it is no plain file
// or cannot be opened or read (nothing waits on a pipe or a device).
bool read_whole_file(const std::string &path, std::string &out);

void mail_start();
void mail_refresh_folders();
void mail_open_folder(const std::string &name);
void mail_incorporate();
void mail_show_message(const char *item_text, const int *positions, int count);
void mail_delete_selected();
void mail_move_selected();
void mail_print_selected();
void mail_remove_folder();
void mail_remove_folder_confirmed();
void mail_make_folder(const std::string &name);
// Saves the selected message to a file; an existing name is asked about
// first ("overwrite_error", code 922), whose OK replaces it.
void mail_save_message(const std::string &path);
void mail_save_message_confirmed();
void mail_close_folder();
// Selects `name` in the folder list, as a click would.
void mail_folder_click(const std::string &name);
Widget mail_create_menu_bar(Widget parent);
void mail_create_dialogs(Widget parent);
extern "C" {
void mail_menu_callback(Widget w, XtPointer code, XtPointer call_data);
void mail_dialog_ok(Widget w, XtPointer code, XtPointer call_data);
void mail_dialog_cancel(Widget w, XtPointer code, XtPointer call_data);
void mail_folder_clicked(Widget w, XtPointer client, XtPointer call_data);
void mail_folder_selected(Widget w, XtPointer client, XtPointer call_data);
void mail_show_message_callback(Widget w, XtPointer client, XtPointer call_data);
void mail_button_callback(Widget w, XtPointer code, XtPointer call_data);
void mail_relaunch_callback(Widget w, XtPointer code, XtPointer call_data);
}

// Composing (mailcompose.cpp).  The texts are built by pure functions.
std::string compose_text();
std::string reply_text(const std::string &message);
std::string forward_text(const std::string &message);
// Writes a new composition file and starts the sender; the file's name,
// or "" when nothing was written (the reason on standard error).
std::string mail_compose();
std::string mail_reply();
std::string mail_forward();
// The last composition file written ("" before the first).
const std::string &last_composition();
// `templ` with %f as `folder`, %m as the selected message's number.
std::string mail_expand_command(const std::string &templ, const std::string &folder);
// Runs user command 1 to 4 and waits; false when none is set or it
// could not be started.
bool mail_user_command(int n);
void mail_relaunch();
// A stream on the output of a configured command line; close it with
// mail_close_pipe.
std::FILE *mail_open_pipe(const std::string &command);
int mail_close_pipe(std::FILE *f);

#endif
