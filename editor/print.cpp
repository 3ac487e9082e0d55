// Printing: the document's saved file handed to the print command, the
// configured ZARVEX_PRINTCMD (with whatever options it carries) or the
// default print program.  The path reaches the command as one argument,
// whatever bytes it holds: the shell sees only the configured command,
// and the path as its positional parameter.
//
// A print command may take its time (a spooler that waits for the
// printer, a dialog of its own): the editor does not wait for it.  The
// command runs as the editor's child while the event loop goes on; a
// time-out asks now and then whether it has ended, and its outcome is
// shown then.  One print runs at a time.  The editor may exit meanwhile:
// the print runs on, and whoever inherits it reaps it.
#include "editor.h"
#include "runner.h"

#include <Xm/SelectioB.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char default_print_command[] = "kuprt";
// How often a running print is asked whether it has ended.
const unsigned long kPrintPollMs = 100;

// The print under way (pid 0: none).
struct PrintJob {
    pid_t pid = 0;
    std::string path;
    std::string line;  // the command line, as messages show it
};
PrintJob job;

// Read at every Print.  A command of blanks only would make the shell run
// the document itself: it counts as unset.
std::string configured_print_command()
{
    const char *v = std::getenv("ZARVEX_PRINTCMD");
    if (v && std::string(v).find_first_not_of(" \t\n") != std::string::npos) return v;
    return default_print_command;
}

void show_print_status(const std::string &message) { show_message(&Dialogs::print_status, message.c_str()); }

// The outcome, on standard error (failures) and in the print dialog.
void report_outcome(const PrintJob &done, const std::string &failure)
{
    if (failure.empty()) {
        show_print_status("Printed " + done.path + ".");
        return;
    }
    std::fprintf(stderr, "print command '%s' failed\n", done.line.c_str());
    show_print_status("Printing " + done.path + " failed:\nprint command '" + done.line + "' " + failure + ".");
}

std::string status_failure(int status)
{
    if (status == 0) return "";
    if (status < 0) return "ended, its status unknown";
    if (status > 128) return "was killed by signal " + std::to_string(status - 128);
    return "exited with status " + std::to_string(status);
}

void watch_print();

extern "C" void print_poll(XtPointer, XtIntervalId *)
{
    guarded("print", [] {
        int status = -1;
        if (!zv::finished(job.pid, &status)) {
            watch_print();
            return;
        }
        const PrintJob done = job;
        job = PrintJob{};
        report_outcome(done, status_failure(status));
    });
}

void watch_print()
{
    XtAppAddTimeOut(XtWidgetToApplicationContext(top_level_shell), kPrintPollMs, print_poll, nullptr);
}

// A print asked for while one runs is refused.
bool refuse_while_printing()
{
    if (!job.pid) return false;
    show_print_status("A print is already under way.\nWait until it ends before printing again.");
    return true;
}

void print_file(const std::string &path)
{
    if (refuse_while_printing()) return;
    const std::string command = configured_print_command();
    PrintJob started;
    started.path = path;
    started.line = command + " " + zv::shell_quote(path);
    const zv::RunResult r = zv::run_async(zv::shell_argv(zv::with_arguments(command), {path}));
    if (!r.started) {
        report_outcome(started, "could not be started (" + r.error + ")");
        return;
    }
    started.pid = r.pid;
    job = started;
    show_print_status("Printing " + path + " ...");
    watch_print();
}

}  // namespace

void print_document()
{
    if (refuse_while_printing()) return;
    if (!text_saved) {
        Widget d = dialog_for(&Dialogs::print_warning);
        XmString label = make_string("Print saved copy");
        XtVaSetValues(XmSelectionBoxGetChild(d, XmDIALOG_APPLY_BUTTON), XmNlabelString, label, nullptr);
        XmStringFree(label);
        XtManageChild(d);
        return;
    }
    if (current_file) print_file(current_file);
}

void print_warning_answer(Widget w, bool save_first)
{
    // Apply does not close the dialog by itself.
    if (dialogs.print_warning) XtUnmanageChild(dialogs.print_warning);
    // The document may have been closed while the question was up.
    if (!document_loaded() || !current_file) {
        XBell(XtDisplay(w), 0);
        return;
    }
    // Nothing is saved for a print that cannot start now.
    if (refuse_while_printing()) return;
    if (save_first && held_for_disk_question(DLG_PRINT_WARNING, w)) return;
    if (save_first && !save_file(current_file)) {
        show_save_error("File not printed");
        return;
    }
    print_file(current_file);
}

bool print_running() { return job.pid != 0; }

void dump_print_state(std::FILE *f)
{
    std::fprintf(f, "printing=%d\n", print_running() ? 1 : 0);
    if (!dialogs.print_warning) return;
    dump_box(f, "print_warning_ok", XmSelectionBoxGetChild(dialogs.print_warning, XmDIALOG_OK_BUTTON));
    dump_box(f, "print_warning_apply", XmSelectionBoxGetChild(dialogs.print_warning, XmDIALOG_APPLY_BUTTON));
}
