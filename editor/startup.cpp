// The main window with its document text, the editor's resources and
// command line, the window-manager hints and the busy cursor.
#include "editor.h"
#include "remnants.h"
#include "images.h"

#include "ara.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <Xm/Form.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Builds the editor's main window and brings it to its starting state, then offers a few helpers
// for Motif strings, the popup menu and the busy cursor. create_main_window drives the start:
// actions and key tables first, then the widgets, then realization, and after that the resources,
// the command line and the window-manager hints, which need a display, a window or the finished
// text widget. The globals here are shared with the other modules; read_resources gives the
// options their starting values and the formatting dialog may change them later.
Widget top_level_shell = nullptr;
Widget main_window = nullptr;
Widget main_text = nullptr;

int programming_tab = 0;
int word_wrap = 0;
int line_length = 78;
int tab_width = 4;
const char default_help_file[] = "./help/ZARvexHelpFile";
std::string help_file = default_help_file;
// Both tables stay null until create_main_window parses them; whoever switches the Tab behaviour
// must run after that.
XtTranslations default_translations = nullptr;
XtTranslations progtab_translations = nullptr;

unsigned char start_iconic = 0;

namespace {

// The key bindings the editor lays over the document's own.  The two
// tables differ only in which of Tab and Ctrl+i inserts blanks.
const char default_translation_text[] =
    "<Key>Tab: tabbit()\n"
    "Ctrl<Key>i: process-tab()\n";
const char progtab_translation_text[] =
    "<Key>Tab: process-tab()\n"
    "Ctrl<Key>i: tabbit()\n";
// Appended to one of the two tables above, so those must end in a newline for the first binding
// here to start its own line. A leading "!" means that no modifiers beyond the listed ones may be
// down. The doubled backslash leaves one for Xt, which would otherwise read "<" as the start of an
// event type.
const char common_translation_text[] =
    "!Ctrl<Key>g: report-line()\n"
    "Shift Meta<Key>g: debug-hook()\n"
    "Ctrl<Key>f: forward-character()\n"
    "Ctrl<Key>b: backward-character()\n"
    "Meta<Key>f: forward-word()\n"
    "Meta<Key>b: backward-word()\n"
    "Meta<Key>]: forward-paragraph()\n"
    "Ctrl<Key>[: backward-paragraph()\n"
    "Ctrl<Key>a: beginning-of-line()\n"
    "Ctrl<Key>e: end-of-line()\n"
    "!Shift Meta<Key>l: center-line()\n"
    "Ctrl<Key>n:next-line()\n"
    "Ctrl<Key>p: previous-line()\n"
    "Ctrl<Key>v: next-page()\n"
    "Meta<Key>v: previous-page()\n"
    "Meta<Key>\\<: beginning-of-file()\n"
    "Meta<Key>\\>: end-of-file()\n"
    "Ctrl<Key>z:scroll-one-line-up()\n"
    "Meta<Key>z: scroll-one-line-down()\n"
    "Ctrl<Key>d:delete-next-character()\n"
    "Ctrl<Key>h:delete-previous-character()\n"
    "<Key>osfDelete: delete-previous-character()\n"
    "Ctrl<Key>y:unkill()\n"
    "Ctrl<Key>m:newline()\n"
    "Ctrl<Key>l:redraw-display()\n"
    "Ctrl<Key>j:newline-and-indent()\n"
    "Ctrl<Key>k:kill-to-end-of-line()\n"
    "Ctrl<Key>o:newline-and-backup()\n"
    "Shift Ctrl<Key>!: kill-selection()\n"
    "Meta<Key>.: end-of-file()\n";

// XmInstallImage keeps the pointer: the image lives as long as the program.
XImage warning_image;

void install_warning_image()
{
    XImage &im = warning_image;
    std::memset(&im, 0, sizeof im);
    im.width = warning_width;
    im.height = warning_height;
    im.xoffset = 0;
    im.format = XYBitmap;
    // The data are the static array itself, not a copy, so this image must never go to
    // XDestroyImage, which would free them.
    im.data = reinterpret_cast<char *>(const_cast<unsigned char *>(warning_bits));
    im.byte_order = LSBFirst;
    im.bitmap_unit = 8;
    im.bitmap_bit_order = LSBFirst;
    im.bitmap_pad = 8;
    im.depth = 1;
    // Rounds up to whole bytes, in step with the 8-bit pad: a width of 9 gives (9 + 7) / 8 = 2
    // bytes a row.
    im.bytes_per_line = (warning_width + 7) / 8;
    im.bits_per_pixel = 1;
    XmInstallImage(&im, const_cast<char *>("warning_image"));
}

// XGetDefault returns null for a resource that is not set, which counts as no here; so does a
// value such as "on".
bool begins_with_a(const char *v) { return v && (v[0] == 'A' || v[0] == 'a'); }
// A sign or a leading blank fails the test, so "-5" makes the caller take its default instead of a
// number.
bool begins_with_digit(const char *v) { return v && v[0] >= '0' && v[0] <= '9'; }

// Needs main_text and the parsed tables. The default bindings are already installed by then, so
// just the programming-tab case has to override them.
void read_resources()
{
    Display *dpy = XtDisplay(top_level_shell);
    const char *v = XGetDefault(dpy, "ZARvex", "progtab");
    programming_tab = 0;
    if (begins_with_a(v)) {
        programming_tab = 1;
        XtOverrideTranslations(main_text, progtab_translations);
    }
    word_wrap = begins_with_a(XGetDefault(dpy, "ZARvex", "wordwrap")) ? 1 : 0;
    // The line length has always been read under this spelling.
    v = XGetDefault(dpy, "ZARrvex", "linelen");
    line_length = begins_with_digit(v) ? zv_atoi(v) : 78;
    v = XGetDefault(dpy, "ZARvex", "tabwidth");
    tab_width = begins_with_digit(v) ? zv_atoi(v) : 4;
    // A tab width of 0 would make the Tab action divide by zero.
    if (tab_width == 0) tab_width = 4;
    v = XGetDefault(dpy, "ZARvex", "ZARvexHELPFILE");
    // Assigning to the std::string copies the value, so nothing here depends on the storage Xlib
    // returned.
    help_file = v ? v : default_help_file;
}

void handle_command_line(int argc, char **argv)
{
    Window win = XtWindow(top_level_shell);
    Display *dpy = XtDisplay(top_level_shell);
    const bool option = argc >= 2 && (argv[1][0] == '+' || argv[1][0] == '=');
    // A lone "+N" or "=word" has no file to act on: start without a document.
    if (argc < 2 || (option && argc < 3)) {
        XStoreName(dpy, win, "ZARvex");
        XSetIconName(dpy, win, "(no file)");
        return;
    }
    const char *arg = option ? argv[2] : argv[1];
    std::string path = arg;
    // A name containing a slash is taken as it stands, even a relative one such as "docs/a.txt"; a
    // bare name gets the working directory in front.
    if (!std::strchr(arg, '/')) {
        std::string cwd(1024, '\0');
        while (!getcwd(&cwd[0], cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
        // If the directory cannot be had, the path stays the bare name. Going through c_str()
        // drops the unused zero bytes after the directory, which would otherwise end up in the
        // middle of the path.
        if (getcwd(&cwd[0], cwd.size())) path = std::string(cwd.c_str()) + "/" + arg;
    }
    replace_current_file(path);
    load_file(1);

    const char *offset = std::getenv("ZARVEXOFFSET");
    // Placed before the option is handled: "+N" then moves on from here, and the "=word" search
    // starts from this offset, so earlier matches are not found.
    XmTextSetInsertionPosition(main_text, offset ? zv_atoi(offset) : 0);

    if (argv[1][0] == '+') {
        int line;
        // If no number follows the plus, the cursor stays where the offset put it.
        if (std::sscanf(argv[1], "+%d", &line) == 1) goto_line(line);
    } else if (argv[1][0] == '=') {
        const char *word = argv[1] + 1;
        // The word ends at the first white space, so "=foo bar" given as one argument searches for
        // "foo". A bare "=" gives length 0 and leaves find_string alone.
        size_t n = std::strcspn(word, " \t\n\v\f\r");
        if (n > 0) {
            // find_string is owned heap memory that the find dialog also frees and replaces, so it
            // must come from malloc or strndup, never from a literal.
            std::free(find_string);
            find_string = strndup(word, n);
            // With 0 a failed search brings up no message; the document just opens with the cursor
            // unmoved.
            find_next(0);
        }
    }
}

void set_wm_hints()
{
    Display *dpy = XtDisplay(top_level_shell);
    Window win = XtWindow(top_level_shell);
    XWMHints hints;
    std::memset(&hints, 0, sizeof hints);
    // The hint passes the pixmap's id to the window manager, so the pixmap must not be freed while
    // the window uses it.
    hints.icon_pixmap = XCreateBitmapFromData(dpy, win, reinterpret_cast<const char *>(icon_bits), icon_width,
                                              icon_height);
    hints.flags = IconPixmapHint;
    if (start_iconic == 1) {
        hints.flags |= StateHint;
        hints.initial_state = IconicState;
    }
    XSetWMHints(dpy, win, &hints);
}

}  // namespace

std::string editor_translation_text(bool progtab)
{
    return std::string(progtab ? progtab_translation_text : default_translation_text) + common_translation_text;
}

// Null gives an empty string, and newlines in the text become line separators. The result is the
// caller's to release with XmStringFree.
XmString make_string(const char *text)
{
    return XmStringCreateLtoR(const_cast<char *>(text ? text : ""), const_cast<char *>(XmSTRING_DEFAULT_CHARSET));
}

// Gives an empty string for null or when no text is held under the default character set;
// string_lines reads the segments whatever their tag.
std::string string_text(XmString s)
{
    char *t = nullptr;
    if (!s || !XmStringGetLtoR(s, const_cast<char *>(XmSTRING_DEFAULT_CHARSET), &t) || !t) return std::string();
    std::string r = t;
    XtFree(t);
    return r;
}

std::string string_lines(XmString s)
{
    std::string text;
    XmStringContext context = nullptr;
    if (!s || !XmStringInitContext(&context, s)) return text;
    char *segment = nullptr;
    XmStringCharSet tag = nullptr;
    XmStringDirection direction;
    Boolean separator = False;
    // Segment and tag are allocated anew for each step and belong to us. A segment followed by a
    // separator gets a newline, so "ab", separator, "cd" comes out as "ab\ncd".
    while (XmStringGetNextSegment(context, &segment, &tag, &direction, &separator)) {
        text += segment ? segment : "";
        XtFree(segment);
        XtFree(tag);
        if (separator) text += '\n';
    }
    XmStringFreeContext(context);
    return text;
}

// Passed as a function to remnant_main_text. It returns the text itself, unmanaged; the scrolled
// window made around it is its parent. The two resize resources keep the text from asking for a
// new size as its content grows.
Widget create_main_text(Widget parent)
{
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNresizeWidth, False), ++n;
    XtSetArg(args[n], XmNresizeHeight, False), ++n;
    XtSetArg(args[n], XmNscrollVertical, True), ++n;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    Widget text = XmCreateScrolledText(parent, const_cast<char *>("text"), args, n);
    XtAddCallback(text, XmNmodifyVerifyCallback, text_modify_verify, nullptr);
    return text;
}

void create_main_window(int argc, char **argv)
{
    XtAppAddActions(XtWidgetToApplicationContext(top_level_shell), editor_actions, editor_action_count);
    show_widget_warnings();
    progtab_translations = XtParseTranslationTable(editor_translation_text(true).c_str());
    default_translations = XtParseTranslationTable(editor_translation_text(false).c_str());

    main_window = XmCreateMainWindow(top_level_shell, const_cast<char *>("zarvex"), nullptr, 0);
    XtManageChild(main_window);
    XtManageChild(create_menu_bar(main_window));

    // Installed ahead of the dialogs, since Motif looks an image up by name when a widget asks for
    // it.
    install_warning_image();

    Widget form = XmCreateForm(main_window, const_cast<char *>("extra_layer"), nullptr, 0);
    XtManageChild(form);
    main_text = remnant_main_text(form, create_main_text);
    // The text's scrolled window fills the form, so that it follows every
    // size the window is given (a child without attachments keeps its
    // first size and place).
    XtVaSetValues(XtParent(main_text), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(main_text);
    // The text starts insensitive, and nothing in this function turns it on directly.
    XtSetSensitive(main_text, False);
    XtOverrideTranslations(main_text, default_translations);

    // Creates the windows; before this XtWindow gives None, which the command line and the hints
    // could not use.
    XtRealizeWidget(top_level_shell);
    read_resources();
    handle_command_line(argc, argv);
    set_wm_hints();
    reset_dialog_pointers();
}

void post_popup_menu(Widget, Widget popup, XButtonEvent *event)
{
    unsigned char which = 0;
    XtVaGetValues(popup, XmNwhichButton, &which, nullptr);
    if (event->button != which) return;
    // Positioned from the event before being managed, so the menu comes up at the pointer.
    XmMenuPosition(popup, event);
    XtManageChild(popup);
}

namespace {
Cursor busy_cursor = None;
}

void show_busy_cursor()
{
    if (!top_level_shell || !XtIsRealized(top_level_shell)) return;
    Display *dpy = XtDisplay(top_level_shell);
    // Made at the first use and kept for later ones, so repeated busy spells do not create more
    // cursors.
    if (busy_cursor == None) busy_cursor = XCreateFontCursor(dpy, XC_watch);
    XDefineCursor(dpy, XtWindow(top_level_shell), busy_cursor);
    // The work that follows may not return to the event loop for a while; without the flush the
    // request would sit in Xlib's buffer and the watch would appear too late.
    XFlush(dpy);
}

// Calls are not counted: one hide undoes any number of shows, so an inner busy section ends the
// outer one's cursor too.
void hide_busy_cursor()
{
    if (!top_level_shell || !XtIsRealized(top_level_shell)) return;
    XUndefineCursor(XtDisplay(top_level_shell), XtWindow(top_level_shell));
}

