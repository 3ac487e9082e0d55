/*
 * What the peers built on the installed toolkit share: commands read as
 * lines from standard input, reports written as lines to standard output,
 * a server time stamp, the TARGETS of a selection's owner, a verification
 * that refuses deletions, the text widget's commands and reports given the
 * widget's own functions, and the start once the shell is mapped.
 *
 *   PEER X Y TEXT [refuse-delete] [multi-line] [toolkit options]
 *
 * Commands:   select L R    make [L, R) the primary selection
 *             xy P          answer "xy RX RY": the root point of position P
 *             value         answer "value TEXT"
 *             hex           answer "hex HEX": the text's bytes in hex
 *             targets SEL   answer "targets A B ...": what SEL's owner offers
 *             cursor P      put the insertion cursor at position P
 *             copy          copy the selection to the clipboard (XmTextCopy)
 *             paste         paste the clipboard (XmTextPaste)
 *             copy-primary  insert PRIMARY at the cursor (the widget's action)
 *             ct SEL        answer "ct TEXT": SEL's COMPOUND_TEXT decoded by
 *                           Xlib in the peer's locale, or "ct none"
 *             xlib SEL T    answer "xlib TYPE HEX": SEL's value for target T
 *                           decoded by Xlib in the peer's locale, each byte
 *                           in two hex digits, or "xlib none"
 *             window        answer "window ID": the widget's shell's window
 *             fresh HEX C L R  a new widget in place of the old one (a
 *                           fresh state), holding the bytes HEX (hex
 *                           digits, "-" for none), the cursor at C and,
 *                           when L < R, [L, R) selected; with the focus
 *             state         handle every event already sent to the peer,
 *                           then answer "state C L R HEX": cursor,
 *                           selection (-1 -1 for none) and the text in hex
 *             quit
 * Reports:    "ready"       once the window is mapped
 *             "value TEXT"  after every change of the text
 *             "dnd R"       a drag message received (see dnd_report.h)
 * With refuse-delete, the modify-verify callback refuses every deletion;
 * with multi-line, a text widget edits several lines (5 rows).
 * The peer runs in the locale its environment names (LANG=C.UTF-8: its
 * text and Xlib's conversions are UTF-8).
 */
#ifndef ZARVEX_TESTS_PEERS_PEER_COMMON_H
#define ZARVEX_TESTS_PEERS_PEER_COMMON_H

#include <X11/Intrinsic.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "dnd_report.h"
#include "line_input.h"

/* The peer's widget class and its own functions for the commands. */
typedef struct {
    const char *name; /* of the widget */
    WidgetClass *widget_class;
    char *(*get_string)(Widget);
    void (*set_selection)(Widget, XmTextPosition, XmTextPosition, Time);
    Boolean (*pos_to_xy)(Widget, XmTextPosition, Position *, Position *);
} ZvPeerKind;

static XtAppContext zv_app;
static Widget zv_peer_widget;
static const ZvPeerKind *zv_peer_kind;
static Boolean zv_refuse, zv_multi_line;

static void ZvSay(const char *fmt, const char *arg) {
    printf(fmt, arg);
    fflush(stdout);
}

/* A server time stamp: an empty append comes back as PropertyNotify,
 * which goes through Xt so that its last processed time is as fresh as a
 * user's event would leave it (the toolkit's transfers ask with it). */
static Time ZvServerTime(void) {
    Display *dpy = XtDisplay(zv_peer_widget);
    Window win = XtWindow(XtParent(zv_peer_widget));
    Atom prop = XInternAtom(dpy, "ZV_PEER_TIME", False);
    XEvent ev;
    XChangeProperty(dpy, win, prop, XA_STRING, 8, PropModeAppend, (unsigned char *)"", 0);
    for (;;) {
        XWindowEvent(dpy, win, PropertyChangeMask, &ev);
        if (ev.xproperty.atom == prop) {
            XtDispatchEvent(&ev);
            return ev.xproperty.time;
        }
    }
}

static void ZvNoop(Widget w, XtPointer c, XEvent *e, Boolean *cont) {
    (void)w;
    (void)c;
    (void)e;
    (void)cont;
}

/* A modify-verify callback refusing every deletion. */
static void ZvRefuseDelete(Widget w, XtPointer c, XtPointer d) {
    XmTextVerifyCallbackStruct *cb = (XmTextVerifyCallbackStruct *)d;
    (void)w;
    (void)c;
    if (cb->text == NULL || cb->text->length == 0) cb->doit = False;
}

static void ZvTargetsReply(Widget w, XtPointer c, Atom *sel, Atom *type, XtPointer value,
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
    ZvSay("%s\n", out);
}

/* Compound text decoded by Xlib in the peer's locale. */
static void ZvCompoundReply(Widget w, XtPointer c, Atom *sel, Atom *type, XtPointer value,
                            unsigned long *length, int *format) {
    XTextProperty prop;
    char **list = NULL;
    int count = 0, i;
    char out[4096] = "ct ";
    (void)c;
    (void)sel;
    if (value != NULL && *format == 8 && *type == XInternAtom(XtDisplay(w), "COMPOUND_TEXT", False)) {
        prop.value = (unsigned char *)value;
        prop.encoding = *type;
        prop.format = 8;
        prop.nitems = *length;
        if (XmbTextPropertyToTextList(XtDisplay(w), &prop, &list, &count) == Success) {
            for (i = 0; i < count; ++i)
                if (strlen(out) + strlen(list[i]) + 1 < sizeof out) strcat(out, list[i]);
        } else {
            strcat(out, "none");
        }
        if (list) XFreeStringList(list);
    } else {
        strcat(out, "none");
    }
    XtFree((char *)value);
    ZvSay("%s\n", out);
}

/* Any text reply decoded by Xlib in the peer's locale, as hex. */
static void ZvXlibReply(Widget w, XtPointer c, Atom *sel, Atom *type, XtPointer value,
                        unsigned long *length, int *format) {
    XTextProperty prop;
    char **list = NULL;
    int count = 0, i;
    (void)c;
    (void)sel;
    prop.value = (unsigned char *)value;
    prop.encoding = *type;
    prop.format = 8;
    prop.nitems = *length;
    if (value != NULL && *format == 8 &&
        XmbTextPropertyToTextList(XtDisplay(w), &prop, &list, &count) >= Success) {
        char *name = XGetAtomName(XtDisplay(w), *type);
        const char *p;
        printf("xlib %s ", name);
        XFree(name);
        for (i = 0; i < count; ++i)
            for (p = list[i]; *p; ++p) printf("%02x", (unsigned char)*p);
        printf("\n");
        fflush(stdout);
    } else {
        ZvSay("%s\n", "xlib none");
    }
    if (list) XFreeStringList(list);
    XtFree((char *)value);
}

static void ZvSayValue(void) {
    char *v = zv_peer_kind->get_string(zv_peer_widget);
    ZvSay("value %s\n", v ? v : "");
    XtFree(v);
}

/* The text's bytes two hex digits each, for texts with any byte. */
static void ZvSayHex(void) {
    char *v = zv_peer_kind->get_string(zv_peer_widget);
    size_t i, n = v ? strlen(v) : 0;
    char *hex = (char *)malloc(2 * n + 1);
    for (i = 0; i < n; ++i) sprintf(hex + 2 * i, "%02x", (unsigned char)v[i]);
    hex[2 * n] = '\0';
    ZvSay("hex %s\n", hex);
    free(hex);
    XtFree(v);
}

static void ZvChanged(Widget w, XtPointer c, XtPointer d) {
    (void)w;
    (void)c;
    (void)d;
    ZvSayValue();
}

/* Handles every event the server has sent so far, selection transfers
 * within this process included (each step is one more round trip). */
static void ZvDrain(void) {
    Display *dpy = XtDisplay(zv_peer_widget);
    int round;
    for (round = 0; round < 8; ++round) {
        XSync(dpy, False);
        while (XtAppPending(zv_app) & (XtIMXEvent | XtIMTimer))
            XtAppProcessEvent(zv_app, XtIMXEvent | XtIMTimer);
    }
}

static void ZvSayState(void) {
    XmTextPosition left = -1, right = -1;
    char *v = zv_peer_kind->get_string(zv_peer_widget);
    char *out = malloc(2 * (v ? strlen(v) : 0) + 128);
    size_t i, n;
    if (!XmTextGetSelectionPosition(zv_peer_widget, &left, &right)) left = right = -1;
    n = (size_t)sprintf(out, "state %ld %ld %ld ", (long)XmTextGetInsertionPosition(zv_peer_widget), (long)left,
                        (long)right);
    for (i = 0; v && v[i]; ++i) n += (size_t)sprintf(out + n, "%02x", (unsigned char)v[i]);
    ZvSay("%s\n", out);
    free(out);
    XtFree(v);
}

static Widget ZvMakeWidget(Widget shell, const char *value);

/* "fresh HEX C L R": the bytes of HEX in a new widget. */
static void ZvFresh(const char *hex, long cursor, long left, long right) {
    Widget shell = XtParent(zv_peer_widget);
    char *value = malloc(strlen(hex) / 2 + 1);
    size_t n = 0;
    unsigned int byte;
    while (hex[0] != '-' && hex[0] && hex[1] && sscanf(hex, "%2x", &byte) == 1) {
        value[n++] = (char)byte;
        hex += 2;
    }
    value[n] = '\0';
    XtDestroyWidget(zv_peer_widget);
    zv_peer_widget = ZvMakeWidget(shell, value);
    free(value);
    XmProcessTraversal(zv_peer_widget, XmTRAVERSE_CURRENT);
    ZvDrain();
    XmTextSetInsertionPosition(zv_peer_widget, cursor);
    if (left < right) XmTextSetSelection(zv_peer_widget, left, right, ZvServerTime());
    ZvDrain();
}

static void ZvCommand(char *cmd) {
    char name[256], target[256];
    long a, b, c;
    if (sscanf(cmd, "select %ld %ld", &a, &b) == 2) {
        zv_peer_kind->set_selection(zv_peer_widget, a, b, ZvServerTime());
    } else if (sscanf(cmd, "xy %ld", &a) == 1) {
        Position x = 0, y = 0, rx = 0, ry = 0;
        char buf[64];
        zv_peer_kind->pos_to_xy(zv_peer_widget, a, &x, &y);
        XtTranslateCoords(zv_peer_widget, x, y, &rx, &ry);
        snprintf(buf, sizeof buf, "%d %d", rx, ry);
        ZvSay("xy %s\n", buf);
    } else if (strcmp(cmd, "value") == 0) {
        ZvSayValue();
    } else if (strcmp(cmd, "hex") == 0) {
        ZvSayHex();
    } else if (sscanf(cmd, "targets %255s", name) == 1) {
        Display *dpy = XtDisplay(zv_peer_widget);
        XtGetSelectionValue(zv_peer_widget, XInternAtom(dpy, name, False),
                            XInternAtom(dpy, "TARGETS", False), ZvTargetsReply, NULL,
                            ZvServerTime());
    } else if (sscanf(cmd, "cursor %ld", &a) == 1) {
        XmTextSetInsertionPosition(zv_peer_widget, a);
    } else if (strcmp(cmd, "copy") == 0) {
        XmTextCopy(zv_peer_widget, ZvServerTime());
    } else if (strcmp(cmd, "paste") == 0) {
        ZvServerTime();  /* the paste asks with the last processed time */
        XmTextPaste(zv_peer_widget);
    } else if (strcmp(cmd, "copy-primary") == 0) {
        XEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.xkey.type = KeyPress;
        ev.xkey.display = XtDisplay(zv_peer_widget);
        ev.xkey.window = XtWindow(zv_peer_widget);
        ev.xkey.time = ZvServerTime();
        XtCallActionProc(zv_peer_widget, "copy-primary", &ev, NULL, 0);
    } else if (sscanf(cmd, "ct %255s", name) == 1) {
        Display *dpy = XtDisplay(zv_peer_widget);
        XtGetSelectionValue(zv_peer_widget, XInternAtom(dpy, name, False),
                            XInternAtom(dpy, "COMPOUND_TEXT", False), ZvCompoundReply, NULL,
                            ZvServerTime());
    } else if (sscanf(cmd, "xlib %255s %255s", name, target) == 2) {
        Display *dpy = XtDisplay(zv_peer_widget);
        XtGetSelectionValue(zv_peer_widget, XInternAtom(dpy, name, False), XInternAtom(dpy, target, False),
                            ZvXlibReply, NULL, ZvServerTime());
    } else if (strcmp(cmd, "window") == 0) {
        char buf[32];
        Widget shell = XtParent(zv_peer_widget);
        while (!XtIsShell(shell)) shell = XtParent(shell);
        snprintf(buf, sizeof buf, "%lu", (unsigned long)XtWindow(shell));
        ZvSay("window %s\n", buf);
    } else if (strncmp(cmd, "fresh ", 6) == 0) {
        static char hex[sizeof zv_line];
        if (sscanf(cmd, "fresh %8000s %ld %ld %ld", hex, &a, &b, &c) == 4) ZvFresh(hex, a, b, c);
        ZvSayState();
    } else if (strcmp(cmd, "state") == 0) {
        ZvDrain();
        ZvSayState();
    } else if (strcmp(cmd, "quit") == 0) {
        exit(0);
    }
}

static void ZvInput(XtPointer c, int *fd, XtInputId *id) {
    (void)c;
    (void)id;
    ZvReadCommands(*fd, ZvCommand);
}

/* The peer's widget holding `value`, reporting every change of its text. */
static Widget ZvMakeWidget(Widget shell, const char *value) {
    Arg args[4];
    Cardinal n = 0;
    Widget w;
    XtSetArg(args[n], XmNvalue, value), ++n;
    XtSetArg(args[n], XmNcolumns, 30), ++n;
    if (zv_multi_line) {
        XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
        XtSetArg(args[n], XmNrows, 5), ++n;
    }
    w = XtCreateManagedWidget(zv_peer_kind->name, *zv_peer_kind->widget_class, shell, args, n);
    XtAddCallback(w, XmNvalueChangedCallback, ZvChanged, NULL);
    if (zv_refuse) XtAddCallback(w, XmNmodifyVerifyCallback, ZvRefuseDelete, NULL);
    return w;
}

/* Opens the display and makes the peer's widget from the command line
 * (X Y TEXT [refuse-delete] [multi-line]); NULL after a usage message. */
static inline Widget ZvCreatePeer(const ZvPeerKind *kind, int *argc, char **argv, Widget *shell) {
    int i;
    zv_peer_kind = kind;
    XtSetLanguageProc(NULL, NULL, NULL);
    *shell = XtVaOpenApplication(&zv_app, "ZvPeer", NULL, 0, argc, argv, NULL,
                                 applicationShellWidgetClass, NULL);
    if (*argc < 4) {
        fprintf(stderr, "usage: %s X Y TEXT [refuse-delete] [multi-line]\n", argv[0]);
        return NULL;
    }
    for (i = 4; i < *argc; ++i) {
        if (strcmp(argv[i], "refuse-delete") == 0) zv_refuse = True;
        if (strcmp(argv[i], "multi-line") == 0) zv_multi_line = True;
    }
    XtVaSetValues(*shell, XmNx, atoi(argv[1]), XmNy, atoi(argv[2]), NULL);
    zv_peer_widget = ZvMakeWidget(*shell, argv[3]);
    return zv_peer_widget;
}

/* Realizes the peer's shell, reports its drag messages, says "ready" once
 * it is mapped, and serves command lines until the input ends. */
static int ZvRunPeer(Widget shell) {
    XEvent ev;
    XtRealizeWidget(shell);
    ZvReportDragMessages(shell);
    /* Mapped and exposed before the first report. */
    XtAddEventHandler(shell, StructureNotifyMask | PropertyChangeMask, False, ZvNoop, NULL);
    do {
        XtAppNextEvent(zv_app, &ev);
        XtDispatchEvent(&ev);
    } while (!(ev.type == MapNotify && ev.xmap.window == XtWindow(shell)));
    XtAppAddInput(zv_app, 0, (XtPointer)XtInputReadMask, ZvInput, NULL);
    ZvSay("%s\n", "ready");
    XtAppMainLoop(zv_app);
    return 0;
}

#endif
