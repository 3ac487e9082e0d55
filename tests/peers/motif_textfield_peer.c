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
#include <Xm/DragDrop.h>
#include <Xm/TextF.h>

#include "peer_common.h"

static Widget field;
static XtCallbackProc field_drop_proc;

static void SayValue(void) {
    char *v = XmTextFieldGetString(field);
    ZvSay("value %s\n", v ? v : "");
    XtFree(v);
}

static void Changed(Widget w, XtPointer c, XtPointer d) {
    (void)w;
    (void)c;
    (void)d;
    SayValue();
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
    ZvSay("%s\n", out);
    if (field_drop_proc) field_drop_proc(w, c, d);
}

static void Command(char *cmd) {
    long a, b;
    if (sscanf(cmd, "select %ld %ld", &a, &b) == 2) {
        XmTextFieldSetSelection(field, a, b, ZvServerTime());
    } else if (sscanf(cmd, "xy %ld", &a) == 1) {
        Position x = 0, y = 0, rx = 0, ry = 0;
        char buf[64];
        XmTextFieldPosToXY(field, a, &x, &y);
        XtTranslateCoords(field, x, y, &rx, &ry);
        snprintf(buf, sizeof buf, "%d %d", rx, ry);
        ZvSay("xy %s\n", buf);
    } else if (strcmp(cmd, "value") == 0) {
        SayValue();
    }
}

int main(int argc, char **argv) {
    Widget shell;
    int i;
    Boolean refuse = False;
    Arg a[1];
    shell = XtVaOpenApplication(&zv_app, "ZvPeer", NULL, 0, &argc, argv, NULL,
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
    if (refuse) XtAddCallback(field, XmNmodifyVerifyCallback, ZvRefuseDelete, NULL);
    XtSetArg(a[0], XmNdropProc, &field_drop_proc);
    XmDropSiteRetrieve(field, a, 1);
    XtSetArg(a[0], XmNdropProc, DropProc);
    XmDropSiteUpdate(field, a, 1);
    return ZvRunPeer(shell, field, Command);
}
