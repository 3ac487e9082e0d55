/*
 * The editor's windows laid out as the editor lays them out, built from
 * this one source twice: on the installed toolkit's own widgets only, and
 * with the project's text, field and list linked in their place.  A test
 * resizes them, changes a font and compares where everything lies.
 *
 *   PEER LAYOUT [FILE] [toolkit options]
 *
 * Layouts:    main     the main window: menu bar, form "extra_layer" and
 *                      the scrolled text "text" filling it (FILE's text)
 *             help     the help window (FILE: a help file)
 *             prompt   a prompt dialog (Find, Jump to Line)
 *             file     a file selection dialog (Open) on the directory FILE
 *             font     the font selection dialog (FILE: the filter)
 * Commands:   size W H  resize the layout's shell window; "sized" once the
 *                       shell has taken the size and every widget followed
 *             font NAME the layout's text, list or field in that font;
 *                       "font" once it has followed
 *             tree      "w PATH=X Y W H [extra]" for every managed widget
 *                       below the shell (x and y in it), then "end"
 *             quit
 * Reports:    "ready WINDOW" once the layout's shell is mapped.
 * The application class is "ZARvex": the editor's defaults file applies.
 */
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "line_input.h"

static XtAppContext app;
static Widget layout_shell; /* the shell the test resizes */
static Widget document;     /* what "font" changes */

static char *read_file(const char *path) {
    FILE *f = path ? fopen(path, "rb") : NULL;
    char *bytes;
    long n;
    if (!f) return XtNewString("");
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    fseek(f, 0, SEEK_SET);
    bytes = XtMalloc((Cardinal)n + 1);
    n = (long)fread(bytes, 1, (size_t)n, f);
    bytes[n] = '\0';
    fclose(f);
    return bytes;
}

/* ---- The layouts, built as the editor builds them. ---- */

static void main_layout(Widget top, const char *file) {
    static const char *cascades[] = {"File", "Edit", "Search", "Utilities", "Arabic", "Codeset"};
    Widget mw, bar, form, help, sw;
    char *text;
    Arg a[4];
    Cardinal n = 0, i;
    mw = XmCreateMainWindow(top, "zarvex", NULL, 0);
    XtManageChild(mw);
    bar = XmCreateMenuBar(mw, "menu_bar", NULL, 0);
    for (i = 0; i < XtNumber(cascades); ++i) {
        Widget pane = XmCreatePulldownMenu(bar, "menu_pane", NULL, 0);
        XtVaCreateManagedWidget(cascades[i], xmCascadeButtonWidgetClass, bar, XmNsubMenuId, pane, NULL);
    }
    help = XtVaCreateManagedWidget("Help", xmCascadeButtonWidgetClass, bar, NULL);
    XtVaSetValues(bar, XmNmenuHelpWidget, help, NULL);
    XtManageChild(bar);
    form = XmCreateForm(mw, "extra_layer", NULL, 0);
    XtManageChild(form);
    XtSetArg(a[n], XmNresizeWidth, False), ++n;
    XtSetArg(a[n], XmNresizeHeight, False), ++n;
    XtSetArg(a[n], XmNscrollVertical, True), ++n;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    document = XmCreateScrolledText(form, "text", a, n);
    sw = XtParent(document);
    XtVaSetValues(sw, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, NULL);
    XtManageChild(document);
    text = read_file(file);
    XmTextSetString(document, text);
    XtFree(text);
    layout_shell = top;
}

/* The help file's titles and the first body: a title line, body lines,
 * "***END". */
static void help_layout(Widget top, const char *file) {
    char *all = read_file(file), *p = all, *body = NULL;
    size_t body_length = 0;
    XmString titles[1000];
    int count = 0, in_body = 0;
    Widget d, work, list_frame, text_frame, list, text;
    Arg a[4];
    Cardinal n = 0;
    while (*p) {
        char *end = strchr(p, '\n');
        char *next = end ? end + 1 : p + strlen(p);
        if (!in_body) {
            if (end) *end = '\0';
            if (count < 1000) titles[count++] = XmStringCreate(p, XmSTRING_DEFAULT_CHARSET);
            if (count == 1) body = next;
            in_body = 1;
        } else if (strncmp(p, "***END", 6) == 0) {
            if (count == 1) body_length = (size_t)(p - body);
            in_body = 0;
        }
        p = next;
    }
    if (body && count == 1 && in_body) body_length = strlen(body);
    if (body) body[body_length] = '\0';
    d = XmCreatePromptDialog(top, "About", NULL, 0);
    work = XtVaCreateManagedWidget("workarea", xmFormWidgetClass, d, NULL);
    list_frame = XtVaCreateManagedWidget("help_list", xmFrameWidgetClass, work, XmNtopAttachment, XmATTACH_FORM,
                                         XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, NULL);
    XtSetArg(a[n], XmNitemCount, count), ++n;
    XtSetArg(a[n], XmNitems, count ? titles : NULL), ++n;
    XtSetArg(a[n], XmNvisibleItemCount, 20), ++n;
    list = XmCreateScrolledList(list_frame, "help_list_list", a, n);
    XtManageChild(list);
    text_frame = XtVaCreateManagedWidget("help_text", xmFrameWidgetClass, work, XmNleftAttachment, XmATTACH_WIDGET,
                                         XmNleftWidget, list_frame, XmNtopAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, NULL);
    n = 0;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(a[n], XmNrows, 20), ++n;
    XtSetArg(a[n], XmNcolumns, 72), ++n;
    text = XmCreateScrolledText(text_frame, "help_text_text", a, n);
    XtManageChild(text);
    XmTextSetString(text, body ? body : "");
    XtVaSetValues(text, XmNeditable, False, NULL);
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_APPLY_BUTTON));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_SELECTION_LABEL));
    while (count > 0) XmStringFree(titles[--count]);
    XtFree(all);
    XtManageChild(d);
    document = text;
    layout_shell = XtParent(d);
}

static void prompt_layout(Widget top) {
    Widget d = XmCreatePromptDialog(top, "find dialog", NULL, 0);
    XtManageChild(d);
    document = XmSelectionBoxGetChild(d, XmDIALOG_TEXT);
    layout_shell = XtParent(d);
}

static void file_layout(Widget top, const char *dir) {
    Arg a[1];
    Cardinal n = 0;
    Widget d;
    XmString s = XmStringCreateLocalized(dir ? (char *)dir : ".");
    XtSetArg(a[n], XmNdirectory, s), ++n;
    d = XmCreateFileSelectionDialog(top, "file dialog", a, n);
    XmStringFree(s);
    XtManageChild(d);
    document = XmFileSelectionBoxGetChild(d, XmDIALOG_LIST);
    layout_shell = XtParent(d);
}

static Widget titled_frame(const char *name, const char *title, Widget form, Widget above) {
    Widget frame = XtVaCreateManagedWidget(
        name, xmFrameWidgetClass, form, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget,
        above, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNmarginWidth, 2,
        XmNmarginHeight, 2, NULL);
    XtVaCreateManagedWidget(title, xmLabelWidgetClass, frame, XmNframeChildType, XmFRAME_TITLE_CHILD, NULL);
    return frame;
}

static void font_layout(Widget top, const char *pattern) {
    static const char *buttons[] = {"Get Font", "Filter", "Close"};
    Widget shell, form, filter, list_frame, selection, button_frame, button_form;
    char **names;
    int count = 0, i;
    XmString items[100];
    Arg a[5];
    Cardinal n = 0;
    shell = XtVaCreatePopupShell("zarvex_font_shell", xmDialogShellWidgetClass, top, XmNtitle,
                                 "Zarvex - Select a Font", XmNallowShellResize, True, XmNdeleteResponse, XmUNMAP,
                                 NULL);
    form = XtVaCreateWidget("zarvex_font_form", xmFormWidgetClass, shell, XmNverticalSpacing, 5, XmNmarginWidth, 2,
                            XmNmarginHeight, 2, NULL);
    filter = titled_frame("zarvex_font_filter_frame", "Filter", form, NULL);
    XtVaCreateManagedWidget("zarvex_font_filter", xmTextFieldWidgetClass, filter, XmNvalue, pattern, NULL);
    list_frame = titled_frame("zarvex_font_fontlist_frame", "Font List", form, filter);
    names = XListFonts(XtDisplay(top), pattern, 100, &count);
    for (i = 0; i < count; ++i) items[i] = XmStringCreateSimple(names[i]);
    XtSetArg(a[n], XmNvisibleItemCount, 8), ++n;
    XtSetArg(a[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    XtSetArg(a[n], XmNlistSizePolicy, XmVARIABLE), ++n;
    XtSetArg(a[n], XmNitems, count ? items : NULL), ++n;
    XtSetArg(a[n], XmNitemCount, count), ++n;
    document = XmCreateScrolledList(list_frame, "zarvex_font_fontlist", a, n);
    XtManageChild(document);
    for (i = 0; i < count; ++i) XmStringFree(items[i]);
    if (names) XFreeFontNames(names);
    selection = titled_frame("zarvex_font_selection_frame", "Selection", form, list_frame);
    XtVaCreateManagedWidget("zarvex_font_selection", xmTextFieldWidgetClass, selection, NULL);
    button_frame = XtVaCreateManagedWidget(
        "zarvex_font_button_frame", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
        selection, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_FORM, NULL);
    button_form = XtVaCreateManagedWidget("zarvex_font_button_form", xmFormWidgetClass, button_frame,
                                          XmNfractionBase, 3, NULL);
    for (i = 0; i < 3; ++i)
        XtVaCreateManagedWidget(buttons[i], xmPushButtonWidgetClass, button_form, XmNtopAttachment, XmATTACH_FORM,
                                XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION,
                                XmNleftPosition, i, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, i + 1,
                                NULL);
    XtManageChild(form);
    XtPopup(shell, XtGrabNone);
    layout_shell = shell;
}

/* ---- Reports. ---- */

static void say(const char *s) {
    fputs(s, stdout);
    fflush(stdout);
}

/* As the editor's test hook prints its windows: the place in the shell,
 * the size, and what follows the size (rows and columns, visible items,
 * the vertical bars' range). */
static void print_widget(Widget w, const char *path) {
    Position sx = 0, sy = 0, x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtTranslateCoords(layout_shell, 0, 0, &sx, &sy);
    XtTranslateCoords(w, 0, 0, &x, &y);
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, NULL);
    printf("w %s=%d %d %d %d", path, x - sx, y - sy, width, height);
    if (XtIsSubclass(w, xmTextWidgetClass)) {
        short rows = 0, columns = 0;
        XtVaGetValues(w, XmNrows, &rows, XmNcolumns, &columns, NULL);
        printf(" rows %d columns %d", rows, columns);
    } else if (XtIsSubclass(w, xmTextFieldWidgetClass)) {
        short columns = 0;
        XtVaGetValues(w, XmNcolumns, &columns, NULL);
        printf(" columns %d", columns);
    } else if (XtIsSubclass(w, xmListWidgetClass)) {
        int visible = 0, top = 0;
        XtVaGetValues(w, XmNvisibleItemCount, &visible, XmNtopItemPosition, &top, NULL);
        printf(" visible %d top %d", visible, top);
    } else if (XtIsSubclass(w, xmScrollBarWidgetClass)) {
        int min = 0, max = 0, value = 0, slider = 0;
        unsigned char orientation = 0;
        XtVaGetValues(w, XmNorientation, &orientation, XmNminimum, &min, XmNmaximum, &max, XmNvalue, &value,
                      XmNsliderSize, &slider, NULL);
        if (orientation == XmVERTICAL) printf(" bar %d %d %d %d", min, max, value, slider);
    }
    printf("\n");
}

/* Every managed widget below the shell, PATH its names from the shell's
 * child down ("/zarvex/extra_layer"). */
static void print_tree(Widget w, const char *parent) {
    char path[1024];
    WidgetList children = NULL;
    Cardinal n = 0, i;
    if (w == layout_shell) {
        path[0] = '\0';
    } else {
        if (!XtIsManaged(w)) return;
        snprintf(path, sizeof path, "%s/%s", parent, XtName(w));
        print_widget(w, path);
    }
    if (!XtIsComposite(w)) return;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &n, NULL);
    for (i = 0; i < n; ++i) print_tree(children[i], path);
}

/* ---- Commands. ---- */

/* Every event the server has for us, until none is left after a round
 * trip: what a configure or a font change set off has run. */
static void drain(void) {
    Display *dpy = XtDisplay(layout_shell);
    do {
        XSync(dpy, False);
        while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
        XSync(dpy, False);
    } while (XtAppPending(app));
}

static void resize(int width, int height) {
    Display *dpy = XtDisplay(layout_shell);
    Window win = XtWindow(layout_shell);
    XEvent ev;
    XWindowAttributes now;
    /* No notice comes for the size the window has. */
    if (XGetWindowAttributes(dpy, win, &now) && now.width == width && now.height == height) {
        drain();
        return;
    }
    XResizeWindow(dpy, win, (unsigned)width, (unsigned)height);
    do {
        XtAppNextEvent(app, &ev);
        XtDispatchEvent(&ev);
    } while (!(ev.type == ConfigureNotify && ev.xconfigure.window == win && ev.xconfigure.width == width &&
               ev.xconfigure.height == height));
    drain();
}

static void set_font(const char *name) {
    XFontStruct *font = XLoadQueryFont(XtDisplay(document), name);
    XmFontList list;
    if (!font) return;
    list = XmFontListCreate(font, XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(document, XmNfontList, list, NULL);
    XmFontListFree(list);
    drain();
}

static void command(char *cmd) {
    int width, height;
    char name[1024];
    if (sscanf(cmd, "size %d %d", &width, &height) == 2) {
        resize(width, height);
        say("sized\n");
    } else if (sscanf(cmd, "font %1023s", name) == 1) {
        set_font(name);
        say("font\n");
    } else if (strcmp(cmd, "tree") == 0) {
        print_tree(layout_shell, "");
        say("end\n");
    } else if (strcmp(cmd, "quit") == 0) {
        exit(0);
    }
}

static void input(XtPointer c, int *fd, XtInputId *id) {
    (void)c;
    (void)id;
    ZvReadCommands(*fd, command);
}

static void no_op(Widget w, XtPointer c, XEvent *e, Boolean *cont) {
    (void)w;
    (void)c;
    (void)e;
    (void)cont;
}

int main(int argc, char **argv) {
    Widget top;
    XEvent ev;
    const char *layout, *file;
    char said[64];
    top = XtVaOpenApplication(&app, "ZARvex", NULL, 0, &argc, argv, NULL, applicationShellWidgetClass, NULL);
    if (argc < 2) {
        fprintf(stderr, "usage: %s main|help|prompt|file|font [FILE]\n", argv[0]);
        return 2;
    }
    layout = argv[1];
    file = argc > 2 && argv[2][0] ? argv[2] : NULL;
    if (strcmp(layout, "main") == 0) {
        main_layout(top, file);
    } else {
        /* The dialogs' parent has a window but stays out of sight. */
        XtVaSetValues(top, XmNmappedWhenManaged, False, XmNwidth, 1, XmNheight, 1, NULL);
        XtRealizeWidget(top);
        if (strcmp(layout, "help") == 0)
            help_layout(top, file);
        else if (strcmp(layout, "prompt") == 0)
            prompt_layout(top);
        else if (strcmp(layout, "file") == 0)
            file_layout(top, file);
        else if (strcmp(layout, "font") == 0)
            font_layout(top, file ? file : "-tvk-*-*-*-*-*-*-*-*-*-*-*-iso8859-6.8x");
        else
            return 2;
    }
    XtAddEventHandler(layout_shell, StructureNotifyMask, False, no_op, NULL);
    XtRealizeWidget(layout_shell);
    do {
        XtAppNextEvent(app, &ev);
        XtDispatchEvent(&ev);
    } while (!(ev.type == MapNotify && ev.xmap.window == XtWindow(layout_shell)));
    drain();
    XtAppAddInput(app, 0, (XtPointer)XtInputReadMask, input, NULL);
    snprintf(said, sizeof said, "ready %lu\n", (unsigned long)XtWindow(layout_shell));
    say(said);
    XtAppMainLoop(app);
    return 0;
}
