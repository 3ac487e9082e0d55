// The mail handler's folders and messages: folders are directories under
// $HOME/Mail, messages numbered files in them.  Listings come from the
// configured mail commands (the folder and message number as their
// arguments), read back from private temporary files.
#include "remnants.h"

#include "editor.h"
#include "fileio.h"
#include "runner.h"

#include <Xm/CascadeBG.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Blank rows added after the real ones in both lists. They are stored in the state vectors too, so
// s.messages.size() is the message count plus four; code that appends messages must strip them
// first, as mail_incorporate does.
const size_t empty_rows = 4;
// Ceiling for the message list once new mail is appended, padding included: at most 596 messages
// and 4 blank rows.
const size_t message_rows = 600;
const size_t summary_limit = 595;  // a listing reaching this many rows is cut
// From this many rows on, a warning is printed but the listing is still shown in full.
const size_t lot_of_messages = 580;
const size_t folder_lines = 100;

// Menu and dialog codes travel inside the client data pointer itself, not behind it. This undoes
// the casts made where the callbacks are registered, so the pointer must not be dereferenced.
int code_of(XtPointer p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : ""; }
std::string mail_dir() { return home() + "/Mail/"; }
// Folder "inbox" and number "12" give $HOME/Mail/inbox/12. Nothing is checked here; callers pass a
// number from message_number, which holds digits only, and skip empty ones.
std::string message_path(const std::string &folder, const std::string &number)
{
    return mail_dir() + folder + "/" + number;
}

void report(const std::string &what) { std::fprintf(stderr, "zarvex: %s\n", what.c_str()); }

// Runs a configured command line with `args` as its arguments; its
// output, read back from a private file ("" when it failed).
std::string command_output(const std::string &line, const std::vector<std::string> &args)
{
    // An unconfigured command counts as one that printed nothing, so callers get an empty listing
    // and need no test of their own.
    if (line.empty()) return "";
    zv::TempFile out("qrx");
    if (!out.ok()) {
        report(out.error());
        return "";
    }
    zv::RunOptions o;
    o.out = out.fd();
    o.discard_err = true;
    // The arguments stay a separate list instead of being pasted into the configured line. Only a
    // failure to start is reported; the exit status is not looked at, and whatever was written is
    // returned.
    zv::RunResult r = zv::run(zv::shell_argv(zv::with_arguments(line), args), o);
    if (!r.started) report(r.error);
    return out.contents();
}

void run_program(const std::vector<std::string> &argv, const zv::RunOptions &o = {})
{
    zv::RunResult r = zv::run(argv, o);
    if (!r.started) report(r.error);
}

void sensitive(Widget w, bool on) { set_sensitive(w, on ? True : False); }

// Switches every control that acts on a selected message as one group. mail_open_folder and
// mail_close_folder turn it off because the selection is gone; mail_show_message turns it on once
// a message has been read.
void message_items(bool on)
{
    MailWidgets &w = mail_widgets();
    for (Widget x : {w.move, w.remove, w.print, w.save, w.reply, w.forward, w.delete_button, w.reply_button,
                     w.forward_button})
        sensitive(x, on);
}

void fill_list(Widget list, const std::vector<std::string> &rows)
{
    if (!list) return;
    std::vector<XmString> items;
    items.reserve(rows.size());
    for (const auto &r : rows) items.push_back(make_string(r.c_str()));
    XmListDeleteAllItems(list);
    // Count and items are set in one call so that the list does not see a count that disagrees
    // with its array. An empty vector passes a null array with count 0.
    XtVaSetValues(list, XmNitemCount, static_cast<int>(items.size()), XmNitems, items.empty() ? nullptr : items.data(),
                  nullptr);
    // The list widget keeps its own copies of the items, so the strings made above are still ours
    // to free.
    for (XmString s : items) XmStringFree(s);
}

void set_text(Widget w, const std::string &s)
{
    if (w) XmTextSetString(w, const_cast<char *>(s.c_str()));
}

// The row of the last equal entry, 1-based; 0 for none.
int row_of(const std::vector<std::string> &rows, const std::string &s)
{
    // The scan runs to the end, so a later duplicate wins: for "a", "b", "a" the answer for "a" is
    // 3. The 1-based result matches Motif list positions, which leaves 0 free to mean "not found".
    int found = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == s) found = static_cast<int>(i) + 1;
    return found;
}

// Turns a Motif list position into a message number by reading the summary row shown there.
// Positions out of range and the blank padding rows both give "", which callers take as "skip this
// one".
std::string number_at(int position)
{
    const auto &rows = mail_state().messages;
    if (position < 1 || static_cast<size_t>(position) > rows.size()) return "";
    return message_number(rows[position - 1]);
}

// Reselects the message that was selected before a folder was reread.
void reselect(int index)
{
    Widget list = mail_widgets().message_list;
    if (!list) return;
    XmProcessTraversal(list, XmTRAVERSE_CURRENT);
    if (index > 0) {
        // True makes the list run its selection callbacks, just as a click by the user would, so
        // the reselected message can be shown again.
        XmListSelectPos(list, index, True);
        // Keeps three rows visible above the selection: row 10 puts row 7 at the top. Rows 1 to 3
        // are left alone, since row 3 would give 0, which XmListSetPos takes as the last item.
        if (index > 3) XmListSetPos(list, index - 3);
    }
}

void busy(bool on)
{
    if (!top_level_shell) return;
    if (on)
        show_busy_cursor();
    else
        hide_busy_cursor();
}

// Builds a prompt whose OK and Cancel buttons both carry `code`; dialog_answer switches on that
// code, so a new prompt needs a case there. The dialog is created unmanaged and appears when the
// caller manages it.
Widget make_prompt(Widget parent, const char *name, const char *label, int code, unsigned char modality)
{
    Arg args[2];
    Cardinal n = 0;
    XmString s = make_string(label);
    // The increment stands outside the macro because XtSetArg evaluates its first argument more
    // than once.
    XtSetArg(args[n], XmNselectionLabelString, s), ++n;
    XtSetArg(args[n], XmNdialogStyle, modality), ++n;
    Widget d = XmCreatePromptDialog(parent, const_cast<char *>(name), args, n);
    XmStringFree(s);
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON));
    XtAddCallback(d, XmNokCallback, mail_dialog_ok, reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)));
    XtAddCallback(d, XmNcancelCallback, mail_dialog_cancel, reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)));
    return d;
}

// The yes/no counterpart of make_prompt, with the same routing of `code` to dialog_answer but no
// text to enter.
Widget make_message(Widget parent, const char *name, const char *text, int code)
{
    XmString s = make_string(text);
    Arg args[1];
    XtSetArg(args[0], XmNmessageString, s);
    Widget d = XmCreateQuestionDialog(parent, const_cast<char *>(name), args, 1);
    XmStringFree(s);
    XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
    XtAddCallback(d, XmNokCallback, mail_dialog_ok, reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)));
    XtAddCallback(d, XmNcancelCallback, mail_dialog_cancel, reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)));
    return d;
}

Widget dialog_parent() { return top_level_shell; }

// The dialogs, made on first use when mail_create_dialogs was not called.
Widget &ensure(Widget &slot, Widget (*make)())
{
    // Without a top-level shell nothing is made and the slot stays null, so callers test the
    // result before managing it. Once made, the widget stays in its slot and later calls return
    // the same one.
    if (!slot && dialog_parent()) slot = make();
    return slot;
}

// What a folder holds, judged on the directory itself, never through a
// link: a numbered entry is a message, a directory another folder; the
// rest (links, the mail system's own files) may go with the folder.
struct FolderContents {
    int messages = 0;
    int folders = 0;
    std::vector<std::string> others;
    // `others` does not count against emptiness: a folder holding only such entries may be
    // removed, and mail_remove_folder_confirmed unlinks them before its rmdir.
    bool empty() const { return messages == 0 && folders == 0; }
};

// The folder's directory, open for looking inside it (-1 with the reason
// reported when it cannot be).
int open_folder_dir(const std::string &name)
{
    // O_NOFOLLOW fails when the folder name itself is a symbolic link, and O_DIRECTORY when it is
    // not a directory. O_CLOEXEC keeps the descriptor out of the programs started from here. The
    // caller must close it.
    const int fd = open((mail_dir() + name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) report("cannot read folder " + name + ": " + std::strerror(errno));
    return fd;
}

// Sorts the entries of the open directory into `c`, adding to what is already there, so callers
// hand in a fresh FolderContents. False means the directory could not be listed at all.
bool list_folder(int fd, FolderContents &c)
{
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // `fd` stays usable for unlinkat. Both share one read position: a second listing through the
    // same `fd` would start at the end, which is why each look opens the folder anew.
    const int listing = dup(fd);
    DIR *d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        // fdopendir takes over the descriptor only when it succeeds; after a failure the duplicate
        // is still ours.
        if (listing >= 0) close(listing);
        return false;
    }
    while (dirent *e = readdir(d)) {
        const char *p = e->d_name;
        if (std::strcmp(p, ".") == 0 || std::strcmp(p, "..") == 0) continue;
        struct stat st;
        // The type is asked of the entry itself, so a link to a directory is not counted as a
        // folder. Otherwise the name decides: "12" is all digits and counts as a message, while
        // "12a" has a digit run of 2 against a length of 3 and goes to `others`.
        if (fstatat(fd, p, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            ++c.folders;
        else if (std::strspn(p, "0123456789") == std::strlen(p))
            ++c.messages;
        else
            c.others.push_back(p);
    }
    closedir(d);
    return true;
}

void show_not_empty()
{
    Widget q = ensure(mail_widgets().zap_not_empty, [] {
        Widget m = XmCreateInformationDialog(dialog_parent(), const_cast<char *>("zap_certain_dialog"), nullptr, 0);
        XmString t = make_string("Folder to be deleted must be completely empty.");
        XtVaSetValues(m, XmNmessageString, t, nullptr);
        XmStringFree(t);
        return m;
    });
    if (q) XtManageChild(q);
}

// The folder's directory, open, when the folder is empty (what it holds
// in `c`); -1 when it cannot be read (reported) or is not empty (said).
int open_empty_folder(const std::string &name, FolderContents &c)
{
    // Ownership of the descriptor passes to the caller only on success; both later failure paths
    // close it before they return -1.
    const int fd = open_folder_dir(name);
    if (fd < 0) return -1;
    if (!list_folder(fd, c)) {
        close(fd);
        report("cannot read folder " + name);
        return -1;
    }
    if (!c.empty()) {
        close(fd);
        show_not_empty();
        return -1;
    }
    return fd;
}

// A copy of a message in a file of the user's choice: the name is the
// user's, so a link there is replaced, never written through.
void write_message_copy(const std::string &source, const std::string &path)
{
    std::string text;
    if (!read_whole_file(source, text)) {
        report("cannot read message " + source);
        return;
    }
    WriteOptions exact;
    exact.follow_links = false;
    exact.final_newline = false;
    const WriteError e = write_document(path.c_str(), text, nullptr, exact);
    if (e != WriteError::none) {
        std::fputs(write_error_message(e), stderr);
        report("cannot write " + path);
    }
}

}  // namespace

// A static inside the function is built on the first call, so it does not depend on the order in
// which files initialise their globals. The reference stays good for the rest of the run;
// mail_widgets and mail_state work the same way.
MailConfig &mail_config()
{
    static MailConfig c;
    return c;
}

MailWidgets &mail_widgets()
{
    static MailWidgets w;
    return w;
}

// The shared record of folder, rows and selection. Clicks write the selection here and the
// commands read it later, so a command acts on what was last recorded, not on what the list widget
// reports.
MailState &mail_state()
{
    static MailState s;
    return s;
}

// ---------------------------------------------------------------------------
// Pure helpers
// ---------------------------------------------------------------------------

std::vector<std::string> output_lines(const std::string &out)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // A final newline does not add a row: "a\nb\n" and "a\nb" both give two lines. Empty lines in
    // the middle are kept, so row positions follow the output.
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(out.substr(at));
            break;
        }
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Reads the number at the start of a summary row: "  12+ text" gives "12". Only spaces are
// skipped, at most 90, and digits are taken up to column 100. A row that starts with anything
// else, or a blank padding row, gives "".
std::string message_number(const std::string &summary)
{
    size_t i = 0;
    while (i < summary.size() && i < 90 && summary[i] == ' ') ++i;
    std::string digits;
    while (i < summary.size() && i < 100 && summary[i] >= '0' && summary[i] <= '9') digits += summary[i++];
    return digits;
}

// Accepts a single path component only. A slash or ".." would lead out of the mail directory, "."
// would name that directory itself, and a leading '-' could be taken for an option by a command.
bool safe_folder_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name[0] != '-';
}

std::string brief_headers(const std::string &message)
{
    // "From" has no colon so that it matches both the "From " envelope line and the "From:"
    // header. The match is a case-sensitive prefix test on each line by itself.
    static const char *const kept[] = {"From", "Date:", "To:", "Cc:", "Subject:"};
    std::string out;
    size_t at = 0;
    while (at < message.size()) {
        size_t end = message.find('\n', at);
        size_t next = end == std::string::npos ? message.size() : end + 1;
        std::string line = message.substr(at, next - at);
        // The first blank line ends the headers; from there on everything is copied unchanged, so
        // a body line beginning with "To:" or "X-" is not filtered. A message without a blank line
        // yields just its kept headers.
        if (line == "\n" || line.empty()) {
            out += "\n";
            out += message.substr(at);
            return out;
        }
        for (const char *k : kept)
            if (line.compare(0, std::strlen(k), k) == 0) {
                out += line;
                break;
            }
        at = next;
    }
    return out;
}

bool read_whole_file(const std::string &path, std::string &out)
{
    // Cleared first, so a file that cannot be opened does not leave the caller with the text of an
    // earlier one.
    out.clear();
    // A plain file only: a pipe or a device put where a message or the
    // signature is expected would stop everything while it is read.
    ReadError why = ReadError::none;
    const int fd = open_regular(path.c_str(), O_RDONLY, &why);
    if (fd < 0) return false;
    const bool read = read_regular(fd, out) == ReadError::none;
    if (close(fd) != 0) std::fprintf(stderr, "Warning: unable to close file.\n");
    return read;
}

// ---------------------------------------------------------------------------
// Folders and messages
// ---------------------------------------------------------------------------

void mail_refresh_folders()
{
    MailState &s = mail_state();
    // Each output line becomes a folder name exactly as printed; mail_folder_click and mail_start
    // later look for rows equal to a name.
    std::vector<std::string> args{"-fast"};
    if (mail_config().recursive) args.push_back("-recurs");
    std::vector<std::string> lines = output_lines(command_output(mail_config().folders_command, args));
    // Cut before the padding is added, so the list never grows beyond 100 folders and 4 blank
    // rows.
    if (lines.size() > folder_lines) lines.resize(folder_lines);
    lines.insert(lines.end(), empty_rows, std::string());
    s.folders = lines;
    fill_list(mail_widgets().folder_list, s.folders);
}

// Makes `name` the current folder and rebuilds the message list from the summary command. It
// resets the selected message, so a caller that wants the same row back must save selected_message
// beforehand, as on_selected does. `name` may be s.current_folder itself, since assigning it to
// itself changes nothing.
void mail_open_folder(const std::string &name)
{
    MailState &s = mail_state();
    MailWidgets &w = mail_widgets();
    s.current_folder = name;
    set_text(w.message_text, "");
    set_text(w.folder_name, name);

    std::vector<std::string> rows;
    for (std::string &line : output_lines(command_output(mail_config().summary_command, {"+" + name}))) {
        if (rows.size() >= summary_limit) break;
        // Lines starting with '#' are dropped before they are counted, so they use up neither a
        // row nor part of the limit.
        if (!line.empty() && line[0] == '#') continue;
        rows.push_back(std::move(line));
    }
    if (rows.size() >= lot_of_messages) {
        std::fprintf(stderr, "You have a LOT of messages in folder %s\n", name.c_str());
        std::fprintf(stderr, "I recommend you move some of the messages to other\n");
        std::fprintf(stderr, "folders or else start deleting some messages.\n");
    }
    if (rows.size() >= summary_limit) {
        std::fprintf(stderr, "There are too many messages in the folder %s for me to\n", name.c_str());
        std::fprintf(stderr, "continue.  Please send this error message to\n");
        std::fprintf(stderr, "the maintainer of this program (error 7).\n");
        // The loop stopped at 595 rows, which does not tell whether more followed. One is dropped,
        // and 594 rows plus 4 blank ones make 598, within message_rows.
        rows.resize(summary_limit - 1);
    }
    rows.insert(rows.end(), empty_rows, std::string());
    s.messages = rows;
    fill_list(w.message_list, s.messages);
    // Row numbers from the old list mean nothing in the new one; 0 stands for no selection, and
    // the message controls go off with it.
    s.selected_message = 0;
    message_items(false);
}

// Only remembers the clicked folder and enables the folder commands. Opening it is a separate
// step, taken by mail_folder_selected or by the menu through open_selected_folder.
void mail_folder_click(const std::string &name)
{
    MailState &s = mail_state();
    s.selected_folder = name;
    s.selected_folder_index = row_of(s.folders, name);
    sensitive(mail_widgets().open_folder, true);
    sensitive(mail_widgets().close_folder, true);
}

void mail_incorporate()
{
    MailState &s = mail_state();
    MailWidgets &w = mail_widgets();
    busy(true);
    // The new rows are appended to the list on display, so that list has to be the inbox. After
    // mail_close_folder the current folder is "", and this reopens the inbox as well.
    if (s.current_folder != "inbox") mail_open_folder("inbox");
    sensitive(w.message_text, false);

    std::vector<std::string> lines = output_lines(command_output(mail_config().incorporate_command, {}));
    const size_t old_count = s.messages.size();
    std::vector<std::string> rows = s.messages;
    // Takes the padding off so that new rows follow the last message directly: 14 rows hold 10
    // messages, and the first new one gets position 11. The test keeps the unsigned subtraction
    // from wrapping on a list shorter than the padding.
    rows.resize(old_count >= empty_rows ? old_count - empty_rows : 0);
    const size_t first_new = rows.size() + 1;
    if (lines.size() > 2) {
        bool cut = false;
        // The first two lines of the command's output are not treated as messages; rows begin with
        // the third, so output of two lines or fewer adds nothing.
        for (size_t i = 2; i < lines.size(); ++i) {
            // Leaves room for the padding added below: 596 messages and 4 blank rows fill the 600
            // exactly.
            if (rows.size() >= message_rows - empty_rows) {
                cut = true;
                break;
            }
            rows.push_back(lines[i]);
        }
        if (cut)
            std::fprintf(stderr, "Warning: more new mail than the message list holds; rescan the folder to see the "
                                 "rest.\n");
    }
    rows.insert(rows.end(), empty_rows, std::string());
    s.messages = rows;
    fill_list(w.message_list, s.messages);
    const int position = static_cast<int>(first_new);
    // With no new mail the position is that of the first blank row: 10 messages give position 11
    // among 14 rows. The padding therefore keeps it in range.
    if (w.message_list && position > 0 && static_cast<size_t>(position) <= rows.size()) {
        XmListSelectPos(w.message_list, position, True);
        if (position > 3) XmListSetPos(w.message_list, position - 3);
    }
    sensitive(w.message_text, true);
    notifier_reset();
    busy(false);
}

void mail_show_message(const char *item_text, const int *positions, int count)
{
    MailState &s = mail_state();
    MailWidgets &w = mail_widgets();
    s.selected_positions.clear();
    // Positions are recorded for at most 50 selected rows. Beyond that the vector stays empty, and
    // the commands that loop over it act on no message.
    if (count <= 50 && positions)
        for (int i = 0; i < count; ++i) s.selected_positions.push_back(positions[i]);
    if (!positions) {
        std::printf("Null selection\n");
        std::fflush(stdout);
        return;
    }
    s.selected_line = item_text ? item_text : "";
    // The row is found again by its text, so of several identical rows the last one is remembered.
    s.selected_message = row_of(s.messages, s.selected_line);
    const std::string number = message_number(s.selected_line);
    // A click on a blank padding row ends here: the text shown and the state of the message
    // controls stay as they were.
    if (s.selected_line.empty() || number.empty()) return;

    std::string text;
    // The list named a message that cannot be read from disk, so the list and the folder no longer
    // agree. The notice is shown and the previous text stays in place.
    if (!read_whole_file(message_path(s.current_folder, number), text)) {
        Widget d = ensure(w.inconsistent, [] {
            Widget m = XmCreateInformationDialog(dialog_parent(), const_cast<char *>("About this program"), nullptr, 0);
            XmString t = make_string(
                "QRX has entered an inconsistent state.\nYou probably have two QRXs running,\nand they're "
                "interefering with each other.\n\nTry quitting all of them and running\none from scratch.");
            XtVaSetValues(m, XmNmessageString, t, nullptr);
            XmStringFree(t);
            return m;
        });
        if (d) XtManageChild(d);
        return;
    }

    // This has to come before brief_headers, which would drop the header looked for here.
    if (mail_config().show_images) {
        static const std::string key = "X-Xloadimage:";
        size_t at = text.find(key);
        if (at != std::string::npos) {
            size_t end = text.find('\n', at);
            std::string value = text.substr(at + key.size(), end == std::string::npos ? std::string::npos
                                                                                     : end - at - key.size());
            std::fprintf(stderr, "%s\n", value.c_str());
            // Strips the blanks after the colon: " pic.gif" becomes "pic.gif". A value of blanks
            // only becomes empty and is passed over without a message.
            size_t b = value.find_first_not_of(" \t");
            value = b == std::string::npos ? "" : value.substr(b);
            // A value from received mail must never become an option.
            if (!value.empty() && value[0] != '-') {
                // The value goes in as one argument, and the viewer runs in the background so that
                // the message itself appears without waiting for it.
                zv::RunResult r = zv::run_background({"xloadimage", value});
                if (!r.started) report(r.error);
            } else if (!value.empty()) {
                report("refused to show an image named " + zv::shell_quote(value));
            }
        }
    }
    if (mail_config().brief_headers) text = brief_headers(text);

    if (w.message_text) {
        XtVaSetValues(w.message_text, XmNeditable, True, nullptr);
        XmTextSetTopCharacter(w.message_text, 0);
        XmTextSetInsertionPosition(w.message_text, 0);
        set_text(w.message_text, text);
    }
    message_items(true);
}

// Runs `each` for every selected message under the busy cursor, then
// rereads the folder and selects the same row again.
template <typename F>
void on_selected(F each)
{
    MailState &s = mail_state();
    busy(true);
    // Walks a copy, so the loop does not depend on the shared selection staying the same while the
    // commands run.
    const std::vector<int> positions = s.selected_positions;
    for (int p : positions) {
        // The number comes from the rows as they were listed, and the folder is reread only after
        // the loop. Positions therefore still match their messages although earlier rounds may
        // have removed some files.
        const std::string number = number_at(p);
        if (!number.empty()) each(number);
    }
    // Saved here because mail_open_folder sets it to 0. The row is restored, not the message:
    // after row 5 is deleted, row 5 shows the one that followed it.
    const int previous = s.selected_message;
    mail_open_folder(s.current_folder);
    reselect(previous);
    busy(false);
}

// The command's output is ignored; the reread in on_selected shows the result. With no delete
// command configured, the folder is simply listed again.
void mail_delete_selected()
{
    const std::string folder = mail_state().current_folder;
    on_selected([&folder](const std::string &number) {
        command_output(mail_config().delete_command, {"+" + folder, number});
    });
}

void mail_move_selected()
{
    // Without a clicked folder there is no target, so nothing is run and the list is not reread.
    if (mail_state().selected_folder.empty()) return;
    const std::string target = mail_state().selected_folder;
    on_selected([&target](const std::string &number) { run_program({"refile", number, "+" + target}); });
}

void mail_print_selected()
{
    MailState &s = mail_state();
    busy(true);
    for (int p : s.selected_positions) {
        const std::string number = number_at(p);
        if (number.empty()) continue;
        const std::string path = message_path(s.current_folder, number);
        ReadError why = ReadError::none;
        const int fd = open_regular(path.c_str(), O_RDONLY, &why);
        if (fd < 0) {
            // errno carries no reason when the file was opened but turned out not to be a plain
            // one, so that case gets its own words. Other failures read errno before a further
            // call can change it, and the loop goes on to the next message.
            const std::string reason = why == ReadError::not_regular ? "not a plain file" : std::strerror(errno);
            report("cannot print " + path + ": " + reason);
            continue;
        }
        zv::RunOptions o;
        // The message becomes the standard input of the print program, which is given no file
        // name. The descriptor remains ours and is closed after the run.
        o.in = fd;
        run_program({"qrx_lpr"}, o);
        close(fd);
    }
    busy(false);
}

void mail_close_folder()
{
    MailState &s = mail_state();
    MailWidgets &w = mail_widgets();
    if (w.message_list) XmListDeleteAllItems(w.message_list);
    set_text(w.message_text, "");
    set_text(w.folder_name, "");
    // An empty name marks that no folder is open; mail_incorporate sees that it is not "inbox" and
    // opens the inbox again.
    s.current_folder.clear();
    sensitive(w.open_folder, true);
    sensitive(w.close_folder, false);
    message_items(false);
    // Emptied without padding, so number_at finds nothing at any position until a folder is
    // opened.
    s.messages.clear();
}

void mail_make_folder(const std::string &name)
{
    if (!safe_folder_name(name)) {
        report("refused to make a folder named " + zv::shell_quote(name));
        return;
    }
    // The umask narrows these permissions. A failure, such as a name already taken, is reported,
    // and the list is reread either way.
    if (mkdir((mail_dir() + name).c_str(), 0777) != 0)
        report("cannot make folder " + name + ": " + std::strerror(errno));
    mail_refresh_folders();
}

// The first of two steps: it checks and asks but removes nothing. OK in the dialog arrives in
// dialog_answer under code 1072, which calls mail_remove_folder_confirmed.
void mail_remove_folder()
{
    const std::string name = mail_state().selected_folder;
    if (!safe_folder_name(name)) {
        report("refused to remove a folder named " + zv::shell_quote(name));
        return;
    }
    FolderContents c;
    const int fd = open_empty_folder(name, c);
    if (fd < 0) return;
    // The descriptor is not held while the question is open; the second step opens and lists the
    // folder again.
    close(fd);
    Widget q = ensure(mail_widgets().zap_certain, [] {
        return make_message(dialog_parent(), "zap_certain_dialog",
                            "Are you sure you want to\ndelete the selected folder?", 1072);
    });
    if (q) XtManageChild(q);
}

void mail_remove_folder_confirmed()
{
    MailState &s = mail_state();
    const std::string name = s.selected_folder;
    if (!safe_folder_name(name)) return;
    // Looked at again: a message may have been filed into it since the
    // question.  Only what this look found goes, one entry at a time and
    // never through a link; anything that came after it keeps the folder.
    FolderContents c;
    const int fd = open_empty_folder(name, c);
    if (fd < 0) return;
    // Names are resolved against the open directory, so the entries go from the folder that was
    // listed even if its path is changed meanwhile. With flags 0 unlinkat does not remove
    // directories, and an entry already gone is no error.
    for (const std::string &entry : c.others)
        if (unlinkat(fd, entry.c_str(), 0) != 0 && errno != ENOENT)
            report("cannot remove " + name + "/" + entry + ": " + std::strerror(errno));
    close(fd);
    // rmdir refuses a directory that still holds anything, so an entry that arrived late or could
    // not be unlinked keeps the folder in place.
    if (rmdir((mail_dir() + name).c_str()) != 0)
        report("cannot remove folder " + name + ": " + std::strerror(errno));
    mail_refresh_folders();
    if (name == s.current_folder) {
        mail_open_folder("inbox");
        int row = row_of(s.folders, "inbox");
        // False selects the row without running the callbacks, as the inbox has just been opened.
        if (row > 0 && mail_widgets().folder_list) XmListSelectPos(mail_widgets().folder_list, row, False);
    }
}

void mail_save_message(const std::string &path)
{
    MailState &s = mail_state();
    // Works from the last selected line, so one message is saved even when several rows are
    // selected.
    const std::string number = message_number(s.selected_line);
    if (number.empty() || path.empty()) return;
    const std::string source = message_path(s.current_folder, number);
    // A name that exists (whatever it is) is replaced only after asking.
    struct stat st;
    // lstat looks at the name itself, so a link whose target is missing also counts as existing
    // and leads to the question.
    if (lstat(path.c_str(), &st) == 0) {
        // Both paths are fixed now because the answer comes later, after the user may have clicked
        // another message or folder.
        s.save_source = source;
        s.save_path = path;
        Widget q = ensure(mail_widgets().overwrite, [] {
            return make_message(dialog_parent(), "overwrite_error",
                                "The file name choosen already exists.\nOK to overwrite?", 922);
        });
        if (q) XtManageChild(q);
        return;
    }
    write_message_copy(source, path);
}

void mail_save_message_confirmed()
{
    MailState &s = mail_state();
    const std::string source = s.save_source, path = s.save_path;
    // Cleared before writing, so that the request is used up and a second confirmation has nothing
    // left to write.
    s.save_source.clear();
    s.save_path.clear();
    if (!source.empty() && !path.empty()) write_message_copy(source, path);
}

// The order matters: the folder list must be filled before the inbox row can be looked up in it,
// and with the inbox already open mail_incorporate adds to it without listing it a second time.
void mail_start()
{
    mail_refresh_folders();
    mail_open_folder("inbox");
    int row = row_of(mail_state().folders, "inbox");
    if (row > 0 && mail_widgets().folder_list) XmListSelectPos(mail_widgets().folder_list, row, False);
    mail_incorporate();
    zv::RunResult r = zv::run_background({"qrx_init"});
    if (!r.started) report(r.error);
}

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

namespace {

std::string item_text(XtPointer call_data)
{
    auto *cb = static_cast<XmListCallbackStruct *>(call_data);
    return cb ? string_text(cb->item) : std::string();
}

void open_selected_folder()
{
    MailState &s = mail_state();
    if (s.selected_folder.empty()) return;
    mail_open_folder(s.selected_folder);
}

// The codes are those in the table of mail_create_menu_bar, plus 230 from its Help button; a
// change on one side needs the same change on the other. Unknown codes do nothing.
void menu_command(int code)
{
    MailState &s = mail_state();
    MailWidgets &w = mail_widgets();
    switch (code) {
    case 201:
        if (top_level_shell) XtCloseDisplay(XtDisplay(top_level_shell));
        // std::exit does not return, so this case needs no break to stay out of the next one.
        std::exit(0);
    case 202:
        open_selected_folder();
        break;
    case 203: {
        Widget d = ensure(w.new_folder,
                          [] { return make_prompt(dialog_parent(), "new file dialog", "Enter name of new folder:", 303,
                                                  XmDIALOG_MODELESS); });
        if (d) XtManageChild(d);
        break;
    }
    case 204:
        mail_close_folder();
        break;
    case 230:
        if (w.about) XtManageChild(w.about);
        break;
    case 700:
        mail_print_selected();
        break;
    case 802:
        mail_move_selected();
        break;
    case 803:
        mail_incorporate();
        break;
    case 804:
        mail_delete_selected();
        break;
    case 805:
    case 806: {
        busy(true);
        sensitive(w.message_text, false);
        // Both codes reread the folder; 806 first has it packed, which renumbers the messages, so
        // the summary rows on display would no longer name the right files.
        if (code == 806) {
            zv::RunOptions o;
            o.discard_out = true;
            o.discard_err = true;
            run_program({"folder", "+" + s.current_folder, "-pack"}, o);
        }
        // The row is remembered instead of the message number, since packing changes the numbers.
        const int previous = s.selected_message;
        mail_open_folder(s.current_folder);
        reselect(previous);
        sensitive(w.message_text, true);
        busy(false);
        break;
    }
    case 824:
        mail_compose();
        break;
    case 825:
        mail_reply();
        break;
    case 826:
        mail_forward();
        break;
    case 830: {
        // The message text stays disabled while the prompt is up. dialog_answer enables it again
        // for code 921, after OK and Cancel alike.
        sensitive(w.message_text, false);
        Widget d = ensure(w.save_selection, [] {
            return make_prompt(dialog_parent(), "Save Selection Dialog", "Enter filename to save message in:", 921,
                               XmDIALOG_MODELESS);
        });
        if (d) XtManageChild(d);
        break;
    }
    case 901:
        mail_remove_folder();
        break;
    default:
        break;
    }
}

// Single end point for the dialogs made by make_prompt and make_message: `code` tells which one
// answered and `ok` which button. Cancel needs work of its own only where a request is pending.
void dialog_answer(int code, XtPointer call_data, bool ok)
{
    MailWidgets &w = mail_widgets();
    std::string value;
    if (auto *cb = static_cast<XmSelectionBoxCallbackStruct *>(call_data); cb && ok && cb->reason == XmCR_OK)
        value = string_text(cb->value);
    if (ok) {
        switch (code) {
        case 300:
            mail_open_folder(value);
            sensitive(w.folder_name, false);
            sensitive(w.close_folder, true);
            sensitive(w.open_folder, false);
            message_items(false);
            break;
        case 303:
            mail_make_folder(value);
            break;
        case 830:
            std::fprintf(stderr, "Please report this to the maintainer of this program (error 6).\n");
            break;
        case 921:
            mail_save_message(value);
            break;
        case 922:
            mail_save_message_confirmed();
            break;
        case 1072:
            mail_remove_folder_confirmed();
            break;
        default:
            break;
        }
    } else if (code == 922) {
        // A refused overwrite drops the stored paths, so no later confirmation can act on them.
        mail_state().save_source.clear();
        mail_state().save_path.clear();
    }
    // Runs for OK and Cancel alike, since the text was disabled when the prompt was opened and
    // must come back in both cases.
    if (code == 300 || code == 303 || code == 830 || code == 921) sensitive(w.message_text, true);
}

}  // namespace

extern "C" void mail_menu_callback(Widget, XtPointer code, XtPointer)
{
    guarded("in mail menu callback", [code] { menu_command(code_of(code)); });
}

extern "C" void mail_dialog_ok(Widget, XtPointer code, XtPointer call_data)
{
    guarded("in mail dialog", [&] { dialog_answer(code_of(code), call_data, true); });
}

extern "C" void mail_dialog_cancel(Widget, XtPointer code, XtPointer call_data)
{
    guarded("in mail dialog", [&] { dialog_answer(code_of(code), call_data, false); });
}

extern "C" void mail_folder_clicked(Widget, XtPointer, XtPointer call_data)
{
    guarded("in folder list", [call_data] { mail_folder_click(item_text(call_data)); });
}

extern "C" void mail_folder_selected(Widget, XtPointer, XtPointer call_data)
{
    guarded("in folder list", [call_data] {
        busy(true);
        mail_folder_click(item_text(call_data));
        // mail_folder_click has just set the index; 0 means that the text matches no row of the
        // folder list, and then nothing is opened.
        if (mail_state().selected_folder_index > 0) mail_open_folder(mail_state().selected_folder);
        busy(false);
    });
}

extern "C" void mail_show_message_callback(Widget, XtPointer, XtPointer call_data)
{
    guarded("in message list", [call_data] {
        auto *cb = static_cast<XmListCallbackStruct *>(call_data);
        if (!cb) return;
        const std::string text = string_text(cb->item);
        const int *positions = cb->selected_item_positions;
        int count = cb->selected_item_count;
        if (!positions && cb->reason != XmCR_MULTIPLE_SELECT && cb->reason != XmCR_EXTENDED_SELECT) {
            // Single and browse selection give the one position.
            static int one;
            // The variable is static because `positions` still points to it after this block has
            // ended; mail_show_message copies the value out.
            one = cb->item_position;
            positions = &one;
            count = 1;
        }
        mail_show_message(text.c_str(), positions, count);
    });
}

// ---------------------------------------------------------------------------
// Menu bar and dialogs
// ---------------------------------------------------------------------------

Widget mail_create_menu_bar(Widget parent)
{
    struct Item {
        const char *label;  // nullptr: a separator named by `accel_text`
        char mnemonic;
        int code;
        // State at creation. Items that need a selected message or folder start disabled and are
        // switched later through the widget kept by `slot`.
        bool sensitive;
        const char *accel_text;
        const char *accel;
        // Names the MailWidgets field that receives the finished item, or nullptr when nothing has
        // to reach the item again.
        Widget MailWidgets::*slot;
    };
    struct Pane {
        const char *name, *label;
        char mnemonic;
        std::vector<Item> items;
    };
    // label                                mn   code  sens   accel text  accelerator
    const Pane panes[] = {
        {"Folders", "File ", 'F',
         {{"Incorporate from Server",           'I', 803, true,  "Meta+O", "Meta<Key>o", nullptr},
          {"Rescan Folder",                     'R', 805, true,  "Meta+R", "Meta<Key>r", nullptr},
          {"Pack Folder",                       'P', 806, true,  "Meta+L", "Meta<Key>l", nullptr},
          {"Print Selected Message",            'P', 700, false, "Meta+P", "Meta<Key>p", &MailWidgets::print},
          {"Save Selected Message to File",     'S', 830, false, "Meta+S", "Meta<Key>s", &MailWidgets::save},
          {nullptr,                             0,   0,   true,  "Sep2",   nullptr,      nullptr},
          {"Exit",                              0,   201, true,  "Meta+Q", "Meta<Key>q", nullptr}}},
        {"Folders", "Folders ", 'o',
         {{"Open Selected Folder",              'O', 202, false, "Meta+O", "Meta<Key>o", &MailWidgets::open_folder},
          {"Make a New Folder",                 'N', 203, true,  "Meta+N", "Meta<Key>n", nullptr},
          {"Close",                             'C', 204, false, "Meta+C", "Meta<Key>c", &MailWidgets::close_folder},
          {"Remove Selected Folder",            'R', 901, true,  "Meta+A", "Meta<Key>a", nullptr}}},
        {"Messages", "Messages ", 'M',
         {{"Move Selection to Selected Folder", 'M', 802, false, "Meta+V", "Meta<Key>v", &MailWidgets::move},
          {"Delete Selected Message",           'D', 804, false, "Meta+D", "Meta<Key>d", &MailWidgets::remove},
          {nullptr,                             0,   0,   true,  "Sep3",   nullptr,      nullptr},
          {"Compose a New Message",             'C', 824, true,  "Meta+M", "Meta<Key>m", nullptr},
          {"Reply to Selection",                'R', 825, false, "Meta+R", "Meta<Key>r", &MailWidgets::reply},
          {"Forward Selection to Another User", 'A', 826, false, "Meta+B", "Meta<Key>b", &MailWidgets::forward}}},
    };
    Widget bar = XmCreateMenuBar(parent, const_cast<char *>("menu_bar"), nullptr, 0);
    for (const Pane &p : panes) {
        Widget pane = XmCreatePulldownMenu(bar, const_cast<char *>("menu_pane"), nullptr, 0);
        XmString label = make_string(p.label);
        // The submenu is tied to its button through XmNsubMenuId, which is why the pane has to be
        // created first.
        XtVaCreateManagedWidget(p.name, xmCascadeButtonGadgetClass, bar, XmNlabelString, label, XmNmnemonic,
                                static_cast<KeySym>(p.mnemonic), XmNsubMenuId, pane, nullptr);
        XmStringFree(label);
        for (const Item &i : p.items) {
            if (!i.label) {
                XtVaCreateManagedWidget(i.accel_text, xmSeparatorGadgetClass, pane, nullptr);
                continue;
            }
            Widget w = create_menu_item(i.label, i.mnemonic, i.code, i.sensitive, mail_menu_callback, pane,
                                        i.accel_text, i.accel);
            if (i.slot) mail_widgets().*(i.slot) = w;
        }
    }
    XmString help = make_string("Help");
    Widget h = XtVaCreateManagedWidget("Help", xmCascadeButtonGadgetClass, bar, XmNlabelString, help, XmNmnemonic,
                                       static_cast<KeySym>('H'), XmNaccelerator, "<Key>F1", nullptr);
    XmStringFree(help);
    // The Help button has no pane and calls the menu callback directly. Code 230 shows the about
    // dialog, or does nothing while mail_create_dialogs has not made it.
    XtAddCallback(h, XmNactivateCallback, mail_menu_callback, reinterpret_cast<XtPointer>(230));
    // Motif sets the widget named here apart from the other buttons, at the far end of the bar.
    XtVaSetValues(bar, XmNmenuHelpWidget, h, nullptr);
    return bar;
}

// Makes these dialogs ahead of use; ensure then finds their slots filled and does not build them
// again. The question and notice dialogs are still made when first needed. Each call fills the
// slots anew, so one call is enough.
void mail_create_dialogs(Widget parent)
{
    MailWidgets &w = mail_widgets();
    w.about = XmCreateInformationDialog(parent, const_cast<char *>("About"), nullptr, 0);
    w.new_folder = make_prompt(parent, "new file dialog", "Enter name of new folder:", 303, XmDIALOG_MODELESS);
    w.bogus_name = make_prompt(parent, "bogus_name_dialog", "Enter LEGAL file name (no spaces, no punctuation)", 710,
                               XmDIALOG_PRIMARY_APPLICATION_MODAL);
    w.save_selection =
        make_prompt(parent, "Save Selection Dialog", "Enter filename to save message in:", 921, XmDIALOG_MODELESS);
}
