/*
 * For the peers built on the installed toolkit: reports on standard output
 * every drag message the peer's top-level window receives from a drag's
 * initiator, as "dnd R" (R: the message's reason, 2 for a drag motion, 5
 * for a drop start).  The report is written after the toolkit has handled
 * the message and the server has its answer, so that a test reading it may
 * take the next step of the drag at once.
 */
#ifndef ZARVEX_TESTS_PEERS_DND_REPORT_H
#define ZARVEX_TESTS_PEERS_DND_REPORT_H

#include <X11/Intrinsic.h>
#include <stdio.h>

static Widget zv_dnd_shell;

static void ZvDndSay(XtPointer closure, XtIntervalId *id) {
    (void)id;
    XSync(XtDisplay(zv_dnd_shell), False);
    printf("dnd %ld\n", (long)closure);
    fflush(stdout);
}

static void ZvDndMessage(Widget w, XtPointer c, XEvent *e, Boolean *cont) {
    unsigned char first;
    (void)c;
    (void)cont;
    if (e->type != ClientMessage || e->xclient.format != 8 ||
        e->xclient.message_type !=
            XInternAtom(XtDisplay(w), "_MOTIF_DRAG_AND_DROP_MESSAGE", False))
        return;
    first = (unsigned char)e->xclient.data.b[0];
    if (first & 0x80) return; /* a receiver's answer */
    /* After this dispatch, when the toolkit has answered. */
    XtAppAddTimeOut(XtWidgetToApplicationContext(w), 0, ZvDndSay, (XtPointer)(long)(first & 0x7f));
}

/* Reports the drag messages `shell` receives. */
static void ZvReportDragMessages(Widget shell) {
    zv_dnd_shell = shell;
    XtAddEventHandler(shell, NoEventMask, True, ZvDndMessage, NULL);
}

#endif
