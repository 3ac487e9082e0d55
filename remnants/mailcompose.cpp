// The mail handler's composing, replying and forwarding: each writes a
// composition file of its own and hands it to the sending program in the
// background; also the user commands and the relaunch.
#include "remnants.h"

#include "editor.h"
#include "runner.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Goes into the composition file's name together with the process id. It advances only after a
// complete write, in the same place where last_file is set, so a failed attempt changes neither.
int composition_counter = 0;
std::string last_file;

// The callback pointer holds the number itself, not an address; going through intptr_t makes
// narrowing to int legal where pointers are wider.
int code_of(XtPointer p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

void report(const std::string &what) { std::fprintf(stderr, "zarvex: %s\n", what.c_str()); }

// The message's lines, each with its line end (the last may lack one).
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> v;
    size_t at = 0;
    // "a\n\nb" gives "a\n", "\n" and "b", and an empty text gives no lines. No element is ever
    // empty, which lets reply_text look at a line's first character unchecked.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        v.push_back(text.substr(at, next - at));
        at = next;
    }
    return v;
}

// Keeps a last line without a line end from running into whatever is appended after it.
std::string with_line_end(std::string s)
{
    if (s.empty() || s.back() != '\n') s += '\n';
    return s;
}

bool starts_nocase(const std::string &line, const char *prefix)
{
    return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string fcc_line()
{
    const MailConfig &c = mail_config();
    return c.fcc && !c.fcc_folder.empty() ? "Fcc: " + c.fcc_folder + "\n" : "";
}

// The rest of the first "Subject:" line ("" with no such line).
bool subject_of(const std::string &message, std::string &rest)
{
    for (const std::string &line : lines_of(message))
        if (line.compare(0, 8, "Subject:") == 0) {
            // 8 is the length of "Subject:", so the blank after the colon stays: "Subject: Hi\n"
            // gives " Hi\n". Without a match `rest` is left as it was.
            rest = with_line_end(line.substr(8));
            return true;
        }
    return false;
}

std::string selected_message_path()
{
    const MailState &s = mail_state();
    const std::string number = message_number(s.selected_line);
    // Without a number the path would name the folder itself, so "" tells read_selected that
    // nothing is selected.
    if (number.empty()) return "";
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/Mail/" + s.current_folder + "/" + number;
}

// Writes `text` to a new composition file; its name, "" on failure (no
// file is left behind then).
std::string write_composition(const std::string &text)
{
    zv::TempFile f("qrxCompose" + std::to_string(getpid()) + "_" + std::to_string(composition_counter) + "_");
    if (!f.ok()) {
        report(f.error());
        return "";
    }
    size_t at = 0;
    while (at < text.size()) {
        // write may take only part of the data, so `at` advances by what was accepted and the loop
        // offers the remainder.
        ssize_t n = write(f.fd(), text.data() + at, text.size() - at);
        if (n <= 0) {
            report("cannot write the composition file " + f.path());
            return "";
        }
        at += static_cast<size_t>(n);
    }
    // Only a completely written file is kept; the early returns above leave it to f's own cleanup.
    f.keep();
    ++composition_counter;
    last_file = f.path();
    return f.path();
}

// The sender: $XVISUAL's command line with the file as its one argument,
// else zsend; started in the background.
void start_sender(const std::string &file, const char *offset)
{
    // Set in this process's own environment, so it must come before the start for the sender to
    // inherit it. Each composition overwrites the previous value, and a failure here does not stop
    // the sending.
    if (setenv("VOXOFFSET", offset, 1) != 0) std::fprintf(stderr, "Can't putenv\n");
    const char *visual = std::getenv("XVISUAL");
    // XVISUAL may carry options, while the file name stays one argument whatever it contains: "vi
    // -R" becomes the script vi -R "$1". An empty XVISUAL counts as unset.
    std::vector<std::string> argv = visual && *visual ? zv::shell_argv(std::string(visual) + " \"$1\"", {file})
                                                      : std::vector<std::string>{"zsend", file};
    zv::RunResult r = zv::run_background(argv);
    if (!r.started) report(r.error);
}

// Writes the composition and starts the sender; "" when nothing was sent.
std::string send_composition(const std::string &text, const char *offset)
{
    // The signature is added here, for new messages, replies and forwards alike. A returned name
    // means that the file was written; a sender that fails to start is only reported.
    const std::string file = write_composition(text + signature());
    if (!file.empty()) start_sender(file, offset);
    return file;
}

bool read_selected(std::string &message)
{
    const std::string path = selected_message_path();
    if (path.empty() || !read_whole_file(path, message)) {
        report("cannot read the selected message" + (path.empty() ? std::string() : " " + path));
        return false;
    }
    return true;
}

}  // namespace

std::string compose_text() { return "To: \nCc: \n" + fcc_line() + "Subject: \n----------\n\n"; }

std::string reply_text(const std::string &message)
{
    // Traced for "From: ann\nSubject: Hi\n\nYes\n" without an Fcc: the header loop writes "To:
    // ann", then come "Subject: Re:  Hi", an empty "Cc: ", the dashes and "> Yes".
    const std::vector<std::string> lines = lines_of(message);
    std::string out;
    bool to_written = false;
    // Addresses come from the header only: quoted text adds no recipient.
    for (size_t i = 0; i < lines.size() && lines[i] != "\n"; ++i) {
        const std::string &line = lines[i];
        if (starts_nocase(line, "Reply-to:")) {
            out += "To: " + with_line_end(line.substr(9));
            to_written = true;
        } else if (starts_nocase(line, "From:")) {
            out += "To: " + with_line_end(line.substr(5));
            to_written = true;
        } else if (mail_config().reply_to_all && (starts_nocase(line, "To:") || starts_nocase(line, "Cc:"))) {
            out += with_line_end(line);
            // A copied Cc line does not count as a recipient line, so a header with nothing but Cc
            // still gets the empty "To: " below.
            to_written = to_written || starts_nocase(line, "To:");
            // Lines starting with a blank or tab continue the address list above them. Advancing
            // `i` here also moves the outer loop past them, and the empty line ending the header
            // stops the copying.
            while (i + 1 < lines.size() && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t'))
                out += with_line_end(lines[++i]);
        }
    }
    if (!to_written) out += "To: \n";
    std::string subject;
    out += subject_of(message, subject) ? "Subject: Re: " + subject : "Subject: \n";
    out += "Cc: \n" + fcc_line() + "----------\n";
    size_t i = 0;
    while (i < lines.size() && lines[i] != "\n") ++i;
    // The first ++i steps over the empty line between header and body. In a message without one,
    // `i` is already at the end and nothing is quoted.
    for (++i; i < lines.size(); ++i) out += "> " + with_line_end(lines[i]);
    return out;
}

std::string forward_text(const std::string &message)
{
    std::string out = "To: \n";
    std::string subject;
    out += subject_of(message, subject) ? "Subject: Forwarded (re:) " + subject : "Subject: \n";
    out += "Cc: \n" + fcc_line() + "----------\n=================BEGIN FORWARDED MESSAGE============\n";
    // The message goes in whole, header included and without quote marks; the markers alone
    // delimit it.
    out += message;
    // The leading line end puts the marker on its own line even when the message lacks a final
    // one; otherwise it leaves an empty line.
    out += "\n=================END OF FORWARDED MESSAGE============\n";
    return out;
}

std::string mail_compose() { return send_composition(compose_text(), "4"); }

std::string mail_reply()
{
    std::string message;
    if (!read_selected(message)) return "";
    return send_composition(reply_text(message), "0");
}

std::string mail_forward()
{
    std::string message;
    if (!read_selected(message)) return "";
    return send_composition(forward_text(message), "4");
}

// The reference follows the shared string, so its contents change with the next composition
// written; copy it to keep a name.
const std::string &last_composition() { return last_file; }

std::string mail_expand_command(const std::string &templ, const std::string &folder)
{
    const std::string number = message_number(mail_state().selected_line);
    std::string out;
    for (size_t i = 0; i < templ.size(); ++i) {
        // A '%' as the last character has nothing after it to select a value and is copied as it
        // stands.
        if (templ[i] != '%' || i + 1 == templ.size()) {
            out += templ[i];
            continue;
        }
        const char c = templ[++i];
        if (c == 'f')
            out += folder;
        else if (c == 'm')
            out += number;
        else {
            // Unknown pairs stay unchanged, and "%%" is such a pair: "%%m" comes out as "%%m",
            // because the second '%' is consumed before the 'm' is seen.
            out += '%';
            out += c;
        }
    }
    return out;
}

bool mail_user_command(int n)
{
    if (n < 1 || n > 4) return false;
    const std::string &templ = mail_config().user_commands[n - 1];
    if (templ.empty()) return false;
    // The folder stands as "$1"; the message number is digits only.
    const std::string script = mail_expand_command(templ, "\"$1\"");
    // With message 12 selected, the template "show %f %m" becomes show "$1" 12. The shell receives
    // the folder name as an argument, so blanks or shell signs in it are not parsed.
    zv::RunResult r = zv::run(zv::shell_argv(script, {mail_state().current_folder}));
    if (!r.started) report(r.error);
    // Tells whether the command started, not whether it succeeded; its exit status is not looked
    // at.
    return r.started;
}

void mail_relaunch()
{
    // The document is closed first as Close would: unsaved changes are
    // asked about, and nothing is relaunched until they are settled.
    if (main_text && document_loaded()) {
        if (!text_saved) {
            // The dialog is only put up here, and this call ends without waiting for the answer.
            XtManageChild(dialog_for(&Dialogs::save_warning));
            return;
        }
        close_file();
    }
    if (top_level_shell) show_busy_cursor();
    const std::string &program = mail_config().relaunch_program;
    if (!program.empty()) {
        zv::RunResult r = zv::run_background({program, last_file});
        if (!r.started) report(r.error);
    }
    // Reached with no program configured as well, in which case the relaunch is a plain exit.
    std::exit(0);
}

std::FILE *mail_open_pipe(const std::string &command)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started while the stream is open; the
    // command gets the write end through o.out.
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    zv::RunOptions o;
    o.out = fds[1];
    zv::RunResult r = zv::run_background(zv::shell_argv(command, {}), o);
    // This process must drop its copy of the write end, or the reader would never see the end of
    // the output.
    close(fds[1]);
    if (!r.started) {
        report(r.error);
        close(fds[0]);
        return nullptr;
    }
    std::FILE *f = fdopen(fds[0], "r");
    // fdopen takes over the descriptor only on success, so after a failure it still has to be
    // closed here.
    if (!f) close(fds[0]);
    return f;
}

// Closes the stream only: unlike pclose, it neither waits for the command nor returns its exit
// status. A null stream gives -1.
int mail_close_pipe(std::FILE *f) { return f ? std::fclose(f) : -1; }

extern "C" void mail_button_callback(Widget, XtPointer code, XtPointer)
{
    guarded("in mail button", [code] {
        const int c = code_of(code);
        switch (c) {
        case 1001: mail_delete_selected(); break;
        case 1002: mail_reply(); break;
        case 1003: mail_compose(); break;
        case 1004: mail_incorporate(); break;
        case 1005: mail_forward(); break;
        // The codes map onto user commands 1 to 4; 2003, for example, runs command 3.
        case 2001: case 2002: case 2003: case 2004: mail_user_command(c - 2000); break;
        default: break;
        }
    });
}

extern "C" void mail_relaunch_callback(Widget, XtPointer code, XtPointer)
{
    guarded("in relaunch", [code] {
        switch (code_of(code)) {
        case 910:
            mail_relaunch();
            break;
        case 920:
            // Unlike 910, which may return with the window still open, this code ends the process
            // directly; the display is closed first if there is a window.
            if (top_level_shell) XtCloseDisplay(XtDisplay(top_level_shell));
            std::exit(0);
        default:
            break;
        }
    });
}
