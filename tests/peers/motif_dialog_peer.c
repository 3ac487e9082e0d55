/*
 * A peer for the key tests in dialogs, built only on the installed
 * toolkit: its own prompt dialog or file selection dialog, driven through
 * the commands of peer_common.h ("window", "state", ...) on the dialog's
 * field: the selection field, or the file dialog's filter field.
 *
 *   motif_dialog_peer prompt|file|filter DIRECTORY [toolkit options]
 */
#include <Xm/FileSB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include "peer_common.h"

static const ZvPeerKind kDialogField = {"field", &xmTextFieldWidgetClass, XmTextFieldGetString,
                                        XmTextFieldSetSelection, XmTextFieldPosToXY};

int main(int argc, char **argv) {
    Widget top, dialog;
    XmString directory;
    zv_peer_kind = &kDialogField;
    top = XtVaOpenApplication(&zv_app, "ZvPeer", NULL, 0, &argc, argv, NULL, applicationShellWidgetClass,
                              XmNwidth, 10, XmNheight, 10, NULL);
    if (argc < 3) {
        fprintf(stderr, "usage: %s prompt|file|filter DIRECTORY\n", argv[0]);
        return 2;
    }
    XtRealizeWidget(top);
    if (strcmp(argv[1], "prompt") == 0) {
        dialog = XmCreatePromptDialog(top, "dialog", NULL, 0);
        zv_peer_widget = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
    } else {
        directory = XmStringCreateLocalized(argv[2]);
        dialog = XmCreateFileSelectionDialog(top, "dialog", NULL, 0);
        XtVaSetValues(dialog, XmNdirectory, directory, NULL);
        XmStringFree(directory);
        zv_peer_widget = XmFileSelectionBoxGetChild(
            dialog, strcmp(argv[1], "filter") == 0 ? XmDIALOG_FILTER_TEXT : XmDIALOG_TEXT);
    }
    /* The field takes the keys once the dialog has the focus. */
    XtVaSetValues(dialog, XmNinitialFocus, zv_peer_widget, NULL);
    XtManageChild(dialog);
    return ZvRunPeer(XtParent(dialog));
}
