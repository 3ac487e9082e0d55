/*
 * A peer for the text widget's transfer tests, built only on the installed
 * toolkit: its own XmText in a shell at a given place, driven by lines on
 * standard input and reporting on standard output.
 *
 *   motif_text_peer X Y TEXT [refuse-delete] [toolkit options]
 *
 * Commands:   select L R    make [L, R) the primary selection
 *             xy P          answer "xy RX RY": the root point of position P
 *             value         answer "value TEXT"
 *             targets SEL   answer "targets A B ...": what SEL's owner offers
 *             quit
 * Reports:    "ready"       once the window is mapped
 *             "value TEXT"  after every change of the text
 *             "dnd R"       a drag message received (see dnd_report.h)
 * With refuse-delete, the modify-verify callback refuses every deletion.
 */
#include <Xm/Text.h>

#include "peer_common.h"

static Widget text;

static void SayValue(void) {
    char *v = XmTextGetString(text);
    ZvSay("value %s\n", v ? v : "");
    XtFree(v);
}

static void Changed(Widget w, XtPointer c, XtPointer d) {
    (void)w;
    (void)c;
    (void)d;
    SayValue();
}

static void Command(char *cmd) {
    long a, b;
    if (sscanf(cmd, "select %ld %ld", &a, &b) == 2) {
        XmTextSetSelection(text, a, b, ZvServerTime());
    } else if (sscanf(cmd, "xy %ld", &a) == 1) {
        Position x = 0, y = 0, rx = 0, ry = 0;
        char buf[64];
        XmTextPosToXY(text, a, &x, &y);
        XtTranslateCoords(text, x, y, &rx, &ry);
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
    shell = XtVaOpenApplication(&zv_app, "ZvPeer", NULL, 0, &argc, argv, NULL,
                                applicationShellWidgetClass, NULL);
    if (argc < 4) {
        fprintf(stderr, "usage: motif_text_peer X Y TEXT [refuse-delete]\n");
        return 2;
    }
    for (i = 4; i < argc; ++i)
        if (strcmp(argv[i], "refuse-delete") == 0) refuse = True;
    XtVaSetValues(shell, XmNx, atoi(argv[1]), XmNy, atoi(argv[2]), NULL);
    text = XtVaCreateManagedWidget("text", xmTextWidgetClass, shell, XmNvalue, argv[3],
                                   XmNcolumns, 30, NULL);
    XtAddCallback(text, XmNvalueChangedCallback, Changed, NULL);
    if (refuse) XtAddCallback(text, XmNmodifyVerifyCallback, ZvRefuseDelete, NULL);
    return ZvRunPeer(shell, text, Command);
}
