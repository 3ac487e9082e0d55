// The help window: topic titles in a list beside a read-only text showing
// the selected topic's body.  The help file is read at the first Help that
// finds it and kept for the life of the process.
#include "editor.h"
#include "fileio.h"
#include "helpfile.h"

#include "ara.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<HelpTopic> topics;
Widget help_list = nullptr;
Widget help_text = nullptr;

// The whole file, or false when it cannot be opened or read (only a
// plain file is read: a directory or a pipe is refused without waiting).
bool read_whole_file(const std::string &path, std::string &bytes)
{
    ReadError why = ReadError::none;
    const int fd = open_regular(path.c_str(), O_RDONLY, &why);
    if (fd < 0) return false;
    const bool ok = read_regular(fd, bytes) == ReadError::none;
    close(fd);
    return ok;
}

// The help file installed with this program (empty in a build tree,
// where no such file lies beside the program).
std::string installed_copy()
{
#ifdef ZV_HELP_FROM_BINDIR
    std::string program(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", &program[0], program.size());
    if (n <= 0 || static_cast<size_t>(n) >= program.size()) return std::string();
    program.resize(static_cast<size_t>(n));
    return installed_help_file(program, ZV_HELP_FROM_BINDIR);
#else
    return std::string();
#endif
}

std::string layer_root()
{
    char root[256] = {0};
    AraGetRootDir(root);
    return root;
}

void show_topic(const std::string &title)
{
    for (const HelpTopic &t : topics)
        if (t.title == title) {
            XmTextSetString(help_text, const_cast<char *>(t.body.c_str()));
            return;
        }
}

}  // namespace

extern "C" void help_topic_selected(Widget, XtPointer, XtPointer call_data)
{
    guarded("in help topic selection", [&] {
        auto *cb = static_cast<XmListCallbackStruct *>(call_data);
        if (cb && cb->item && help_text) show_topic(string_text(cb->item));
    }, "The topic was not shown");
}

Widget build_help_dialog(Widget parent, const char *name, const std::string &path, ArgList args, Cardinal n)
{
    // Below an empty root nothing can be opened.
    const std::string full = help_file_path(path, layer_root());
    std::string bytes;
    bool read = !full.empty() && read_whole_file(full, bytes);
    // Without a help file of the user's own, the default is the one
    // installed with the program.
    if (!read && path == default_help_file) {
        const std::string installed = installed_copy();
        read = !installed.empty() && read_whole_file(installed, bytes);
    }
    if (!read) {
        // Said in the window too: a user who asked for help sees why none came.
        const std::string problem = "Cannot open Help file " + (full.empty() ? path : full);
        std::fprintf(stderr, "%s\n", problem.c_str());
        show_open_error(problem.c_str());
        return nullptr;
    }
    topics = parse_help_file(bytes);

    Widget d = XmCreatePromptDialog(parent, const_cast<char *>(name), args, n);
    Widget work = XtVaCreateManagedWidget("workarea", xmFormWidgetClass, d, nullptr);
    // The list on the left from top to bottom, the text filling the rest.
    Widget list_frame = XtVaCreateManagedWidget(
        "help_list", xmFrameWidgetClass, work, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_FORM, nullptr);

    std::vector<XmString> titles;
    titles.reserve(topics.size());
    for (const HelpTopic &t : topics)
        titles.push_back(XmStringCreate(const_cast<char *>(t.title.c_str()),
                                        const_cast<char *>(XmSTRING_DEFAULT_CHARSET)));
    Arg la[4];
    Cardinal ln = 0;
    XtSetArg(la[ln], XmNitemCount, static_cast<int>(titles.size())), ++ln;
    XtSetArg(la[ln], XmNitems, titles.empty() ? nullptr : titles.data()), ++ln;
    XtSetArg(la[ln], XmNvisibleItemCount, 20), ++ln;
    help_list = XmCreateScrolledList(list_frame, const_cast<char *>("help_list_list"), la, ln);
    for (XmString s : titles) XmStringFree(s);
    XtAddCallback(help_list, XmNbrowseSelectionCallback, help_topic_selected, nullptr);
    XtManageChild(help_list);

    Widget text_frame = XtVaCreateManagedWidget(
        "help_text", xmFrameWidgetClass, work, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, list_frame,
        XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
        nullptr);
    Arg ta[3];
    Cardinal tn = 0;
    XtSetArg(ta[tn], XmNeditMode, XmMULTI_LINE_EDIT), ++tn;
    XtSetArg(ta[tn], XmNrows, 20), ++tn;
    XtSetArg(ta[tn], XmNcolumns, 72), ++tn;
    help_text = XmCreateScrolledText(text_frame, const_cast<char *>("help_text_text"), ta, tn);
    XtManageChild(help_text);
    XmTextSetString(help_text, const_cast<char *>(topics.empty() ? "" : topics[0].body.c_str()));
    XtVaSetValues(help_text, XmNeditable, False, nullptr);

    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_APPLY_BUTTON));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_SELECTION_LABEL));
    return d;
}

void create_help_dialog() { dialogs.help = build_help_dialog(top_level_shell, "About", help_file, nullptr, 0); }

void help_command()
{
    if (!dialogs.help) create_help_dialog();
    if (dialogs.help) XtManageChild(dialogs.help);
}

void dump_help_state(std::FILE *f)
{
    int count = 0, *selected = nullptr, selected_count = 0;
    if (help_list) {
        XtVaGetValues(help_list, XmNitemCount, &count, nullptr);
        XmListGetSelectedPos(help_list, &selected, &selected_count);
    }
    std::string positions;
    for (int i = 0; i < selected_count; ++i) positions += (i ? "," : "") + std::to_string(selected[i]);
    XtFree(reinterpret_cast<char *>(selected));
    std::fprintf(f, "help_items=%d\nhelp_selected=%s\n", count, positions.c_str());
    // Where the first items and the OK button lie on the screen, for
    // pointer tests.
    for (int i = 1; i <= 4 && i <= count; ++i) dump_item_box(f, ("help_item" + std::to_string(i)).c_str(), help_list, i);
    if (dialogs.help) dump_box(f, "help_ok", XmSelectionBoxGetChild(dialogs.help, XmDIALOG_OK_BUTTON));
    char *text = help_text ? XmTextGetString(help_text) : nullptr;
    std::string body = text ? text : "";
    XtFree(text);
    std::fprintf(f, "help_text_length=%zu\n", body.size());
    std::fprintf(f, "font_help_text=%s\nfont_help_list=%s\n", font_of(help_text).c_str(), font_of(help_list).c_str());
    std::string head;
    for (char c : body.substr(0, 200)) head += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::fprintf(f, "help_text_head=%s\n", head.c_str());
}
