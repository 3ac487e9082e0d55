// Printing: the document's saved file handed to the print command, the
// configured ZARVEX_PRINTCMD (with whatever options it carries) or the
// default print program.  The path reaches the command as one argument,
// whatever bytes it holds: the shell sees only the configured command,
// and the path as its positional parameter.
#include "editor.h"
#include "runner.h"

#include <Xm/SelectioB.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char default_print_command[] = "kuprt";

// Read at every Print.  A command of blanks only would make the shell run
// the document itself: it counts as unset.
std::string configured_print_command()
{
    const char *v = std::getenv("ZARVEX_PRINTCMD");
    if (v && std::string(v).find_first_not_of(" \t\n") != std::string::npos) return v;
    return default_print_command;
}

void print_file(const std::string &path)
{
    const std::string command = configured_print_command();
    const zv::RunResult r = zv::run(zv::shell_argv(zv::with_arguments(command), {path}));
    if (!r.ok()) {
        const std::string line = command + " " + zv::shell_quote(path);
        std::fprintf(stderr, "print command '%s' failed\n", line.c_str());
    }
}

}  // namespace

void print_document()
{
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
    if (save_first && !save_file(current_file, 0)) {
        show_save_error("File not printed");
        return;
    }
    print_file(current_file);
}

void dump_print_state(std::FILE *f)
{
    if (!dialogs.print_warning) return;
    dump_box(f, "print_warning_ok", XmSelectionBoxGetChild(dialogs.print_warning, XmDIALOG_OK_BUTTON));
    dump_box(f, "print_warning_apply", XmSelectionBoxGetChild(dialogs.print_warning, XmDIALOG_APPLY_BUTTON));
}
