/*
 * What the peers built on the installed toolkit share: commands read as
 * lines from standard input, reports written as lines to standard output,
 * a server time stamp, the TARGETS of a selection's owner, a verification
 * that refuses deletions, and the start once the shell is mapped.
 */
#ifndef ZARVEX_TESTS_PEERS_PEER_COMMON_H
#define ZARVEX_TESTS_PEERS_PEER_COMMON_H

#include <X11/Intrinsic.h>
#include <X11/Xatom.h>
#include <Xm/Xm.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "dnd_report.h"

static XtAppContext zv_app;
static Widget zv_peer_widget;
static void (*zv_peer_command)(char *cmd);
static char zv_line[4096];
static size_t zv_used;

static void ZvSay(const char *fmt, const char *arg) {
    printf(fmt, arg);
    fflush(stdout);
}

/* A server time stamp: an empty append comes back as PropertyNotify. */
static Time ZvServerTime(void) {
    Display *dpy = XtDisplay(zv_peer_widget);
    Window win = XtWindow(XtParent(zv_peer_widget));
    Atom prop = XInternAtom(dpy, "ZV_PEER_TIME", False);
    XEvent ev;
    XChangeProperty(dpy, win, prop, XA_STRING, 8, PropModeAppend, (unsigned char *)"", 0);
    for (;;) {
        XWindowEvent(dpy, win, PropertyChangeMask, &ev);
        if (ev.xproperty.atom == prop) return ev.xproperty.time;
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

/* The commands every peer knows: "targets SEL" and "quit". */
static int ZvCommonCommand(char *cmd) {
    char name[256];
    if (sscanf(cmd, "targets %255s", name) == 1) {
        Display *dpy = XtDisplay(zv_peer_widget);
        XtGetSelectionValue(zv_peer_widget, XInternAtom(dpy, name, False),
                            XInternAtom(dpy, "TARGETS", False), ZvTargetsReply, NULL,
                            ZvServerTime());
        return 1;
    }
    if (strcmp(cmd, "quit") == 0) exit(0);
    return 0;
}

static void ZvInput(XtPointer c, int *fd, XtInputId *id) {
    ssize_t n;
    char *nl;
    (void)c;
    (void)id;
    n = read(*fd, zv_line + zv_used, sizeof zv_line - 1 - zv_used);
    if (n <= 0) exit(0);
    zv_used += (size_t)n;
    zv_line[zv_used] = '\0';
    while ((nl = strchr(zv_line, '\n')) != NULL) {
        *nl = '\0';
        if (!ZvCommonCommand(zv_line)) zv_peer_command(zv_line);
        memmove(zv_line, nl + 1, zv_used - (size_t)(nl + 1 - zv_line) + 1);
        zv_used -= (size_t)(nl + 1 - zv_line);
    }
}

/* Realizes the shell of `widget`, reports its drag messages, says "ready"
 * once it is mapped, and serves `command` lines until the input ends. */
static int ZvRunPeer(Widget shell, Widget widget, void (*command)(char *)) {
    XEvent ev;
    zv_peer_widget = widget;
    zv_peer_command = command;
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
