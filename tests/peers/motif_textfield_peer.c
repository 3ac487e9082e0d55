/*
 * A peer for the text field's transfer tests, built only on the installed
 * toolkit: its own XmTextField in a shell at a given place, driven by lines
 * on standard input and reporting on standard output (commands and reports:
 * peer_common.h, and one more report:
 *             "drop O T..." something was dropped on the field (O: operation,
 *                           T: the drag's export targets)).
 *
 *   motif_textfield_peer X Y TEXT [refuse-delete] [multi-line] [toolkit options]
 */
#include <Xm/DragDrop.h>
#include <Xm/TextF.h>

#include "peer_common.h"

static Widget field;
static XtCallbackProc field_drop_proc;

static const ZvPeerKind kField = {"field", &xmTextFieldWidgetClass, XmTextFieldGetString,
                                  XmTextFieldSetSelection, XmTextFieldPosToXY};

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

int main(int argc, char **argv) {
    Widget shell;
    Arg a[1];
    field = ZvCreatePeer(&kField, &argc, argv, &shell);
    if (field == NULL) return 2;
    XtSetArg(a[0], XmNdropProc, &field_drop_proc);
    XmDropSiteRetrieve(field, a, 1);
    XtSetArg(a[0], XmNdropProc, DropProc);
    XmDropSiteUpdate(field, a, 1);
    return ZvRunPeer(shell);
}
