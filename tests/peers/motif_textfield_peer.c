/*
 * A peer for the text field's transfer tests, built only on the installed
 * toolkit: its own XmTextField in a shell at a given place, driven by lines
 * on standard input and reporting on standard output.
 *
 *   motif_textfield_peer X Y TEXT [refuse-delete] [toolkit options]
 *
 * Commands:   select L R    make [L, R) the primary selection
 *             xy P          answer "xy RX RY": the root point of position P
 *             value         answer "value TEXT"
 *             targets SEL   answer "targets A B ...": what SEL's owner offers
 *             quit
 * Reports:    "ready"       once the window is mapped
 *             "value TEXT"  after every change of the text
 *             "dnd R"       a drag message reached the shell (dnd_report.h)
 *             "drop O T..." something was dropped on the field (O: operation,
 *                           T: the drag's export targets)
 * With refuse-delete, the modify-verify callback refuses every deletion.
 */
#include <X11/Xatom.h>
#include <Xm/DragDrop.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "dnd_report.h"

static Widget field;
static XtAppContext app;
static char line[4096];
static size_t used;
static XtCallbackProc field_drop_proc;

static void Say(const char *fmt, const char *arg) {
    printf(fmt, arg);
    fflush(stdout);
}

static void SayValue(void) {
    char *v = XmTextFieldGetString(field);
    Say("value %s\n", v ? v : "");
    XtFree(v);
}

static void Changed(Widget w, XtPointer c, XtPointer d) {
    (void)w;
    (void)c;
    (void)d;
    SayValue();
}

static void RefuseDelete(Widget w, XtPointer c, XtPointer d) {
    XmTextVerifyCallbackStruct *cb = (XmTextVerifyCallbackStruct *)d;
    (void)w;
    (void)c;
    if (cb->text == NULL || cb->text->length == 0) cb->doit = False;
}

/* The field's own drop procedure, reported around. */
static void DropProc(Widget w, XtPointer c, XtPointer d) {
    XmDropProcCallbackStruct *cb = (XmDropProcCallbackStruct *)d;
    char out[4096];
    Atom *targets = NULL;
    Cardinal n = 0, i;
    XtVaGetValues(cb->dragContext, XmNexportTargets, &targets, XmNnumExportTargets, &n, NULL);
    snprintf(out, sizeof out, "drop %d", cb->operation);
    for (i = 0; i < n; ++i) {
        char *name = XGetAtomName(XtDisplay(w), targets[i]);
        if (strlen(out) + strlen(name) + 2 < sizeof out) {
            strcat(out, " ");
            strcat(out, name);
        }
        XFree(name);
    }
    Say("%s\n", out);
    if (field_drop_proc) field_drop_proc(w, c, d);
}

/* A server time stamp: an empty append comes back as PropertyNotify. */
static Time ServerTime(void) {
    Display *dpy = XtDisplay(field);
    Window win = XtWindow(XtParent(field));
    Atom prop = XInternAtom(dpy, "ZV_PEER_TIME", False);
    XEvent ev;
    XChangeProperty(dpy, win, prop, XA_STRING, 8, PropModeAppend, (unsigned char *)"", 0);
    for (;;) {
        XWindowEvent(dpy, win, PropertyChangeMask, &ev);
        if (ev.xproperty.atom == prop) return ev.xproperty.time;
    }
}

static void Noop(Widget w, XtPointer c, XEvent *e, Boolean *cont) {
    (void)w;
    (void)c;
    (void)e;
    (void)cont;
}

static void TargetsReply(Widget w, XtPointer c, Atom *sel, Atom *type, XtPointer value,
                         unsigned long *length, int *format) {
    char out[4096] = "targets";
    unsigned long i;
    (void)c;
    (void)sel;
    if (value != NULL && *type == XA_ATOM && *format == 32) {
        for (i = 0; i < *length; ++i) {
            char *name = XGetAtomName(XtDisplay(w), ((Atom *)value)[i]);
            if (strlen(out) + strlen(name) + 2 < sizeof out) {
                strcat(out, " ");
                strcat(out, name);
            }
            XFree(name);
        }
    }
    XtFree((char *)value);
    Say("%s\n", out);
}

static void Command(char *cmd) {
    long a, b;
    char name[256];
    if (sscanf(cmd, "select %ld %ld", &a, &b) == 2) {
        XmTextFieldSetSelection(field, a, b, ServerTime());
    } else if (sscanf(cmd, "xy %ld", &a) == 1) {
        Position x = 0, y = 0, rx = 0, ry = 0;
        char buf[64];
        XmTextFieldPosToXY(field, a, &x, &y);
        XtTranslateCoords(field, x, y, &rx, &ry);
        snprintf(buf, sizeof buf, "%d %d", rx, ry);
        Say("xy %s\n", buf);
    } else if (strcmp(cmd, "value") == 0) {
        SayValue();
    } else if (sscanf(cmd, "targets %255s", name) == 1) {
        XtGetSelectionValue(field, XInternAtom(XtDisplay(field), name, False),
                            XInternAtom(XtDisplay(field), "TARGETS", False), TargetsReply, NULL,
                            ServerTime());
    } else if (strcmp(cmd, "quit") == 0) {
        exit(0);
    }
}

static void Input(XtPointer c, int *fd, XtInputId *id) {
    ssize_t n;
    char *nl;
    (void)c;
    (void)id;
    n = read(*fd, line + used, sizeof line - 1 - used);
    if (n <= 0) exit(0);
    used += (size_t)n;
    line[used] = '\0';
    while ((nl = strchr(line, '\n')) != NULL) {
        *nl = '\0';
        Command(line);
        memmove(line, nl + 1, used - (size_t)(nl + 1 - line) + 1);
        used -= (size_t)(nl + 1 - line);
    }
}

int main(int argc, char **argv) {
    Widget shell;
    int i;
    Boolean refuse = False;
    XEvent ev;
    Arg a[1];
    shell = XtVaOpenApplication(&app, "ZvPeer", NULL, 0, &argc, argv, NULL,
                                applicationShellWidgetClass, NULL);
    if (argc < 4) {
        fprintf(stderr, "usage: motif_textfield_peer X Y TEXT [refuse-delete]\n");
        return 2;
    }
    for (i = 4; i < argc; ++i)
        if (strcmp(argv[i], "refuse-delete") == 0) refuse = True;
    XtVaSetValues(shell, XmNx, atoi(argv[1]), XmNy, atoi(argv[2]), NULL);
    field = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, shell, XmNvalue, argv[3],
                                    XmNcolumns, 30, NULL);
    XtAddCallback(field, XmNvalueChangedCallback, Changed, NULL);
    if (refuse) XtAddCallback(field, XmNmodifyVerifyCallback, RefuseDelete, NULL);
    ZvReportDragMessages(shell);
    XtRealizeWidget(shell);
    XtSetArg(a[0], XmNdropProc, &field_drop_proc);
    XmDropSiteRetrieve(field, a, 1);
    XtSetArg(a[0], XmNdropProc, DropProc);
    XmDropSiteUpdate(field, a, 1);
    /* Mapped and exposed before the first report. */
    XtAddEventHandler(shell, StructureNotifyMask | PropertyChangeMask, False, Noop, NULL);
    do {
        XtAppNextEvent(app, &ev);
        XtDispatchEvent(&ev);
    } while (!(ev.type == MapNotify && ev.xmap.window == XtWindow(shell)));
    XtAppAddInput(app, 0, (XtPointer)XtInputReadMask, Input, NULL);
    Say("%s\n", "ready");
    XtAppMainLoop(app);
    return 0;
}
