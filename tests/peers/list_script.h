/*
 * One script of list calls and keys, run the same way on the installed
 * toolkit's XmList (motif_list_peer, built only on the toolkit) and on
 * ours (tests/test_list_peers.cpp, in the test's own process), so that
 * the two reports can be compared line by line.
 *
 * The list: a scrolled list of ITEMS items "item0", "item1", ... in the
 * "fixed" font, VISIBLE rows, with the given selection policy and
 * automatic selection, in a shell at (0, 0) that has the keyboard focus.
 *
 * Steps, one word each (P and Q are 1-based positions):
 *   select:P                XmListSelectPos, no callbacks
 *   kbd:P                   XmListSetKbdItemPos
 *   add:P                   XmListAddItem of "new"
 *   add-unselected:P        XmListAddItemUnselected of "new"
 *   add-items:P             XmListAddItems of "newA", "newB"
 *   add-items-unselected:P  XmListAddItemsUnselected of the same
 *   add-copy:Q:P            XmListAddItem of a copy of the item at Q
 *   delete:P                XmListDeletePos
 *   delete-items:P          XmListDeleteItemsPos of two items
 *   items:N                 XtSetValues of N items "new0", "new1", ...
 *   size:W:H                the shell's width and height
 *   Up Down Shift-Up Shift-Down space Ctrl-space
 *                           the key pressed and released through XTEST
 *   Shift-click-below       button 1 with Shift, through XTEST, 3 pixels
 *                           above the list's bottom edge (below its last
 *                           item when it shows more rows than items)
 * Report, after each step:
 *   "STEP kbd K selected P..."             the keyboard item, the selection
 *   "STEP bar B width W row-width R"       after items: and size: steps:
 *                                          the vertical scroll bar managed
 *                                          (1) or not (0), the list's width,
 *                                          XmListPosToBounds' width of 1
 * and before it, for each selection callback made during the step:
 *   "callback REASON position P item TEXT count C selected P..."
 * where an extended selection's callback ends in " type T", its
 * selection_type (XmINITIAL 0, XmMODIFICATION 1, XmADDITION 2).
 */
#ifndef ZARVEX_TESTS_PEERS_LIST_SCRIPT_H
#define ZARVEX_TESTS_PEERS_LIST_SCRIPT_H

#include <X11/Intrinsic.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <Xm/List.h>
#include <Xm/Xm.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE *zv_script_out;

static void ZvScriptPending(Display *dpy) {
    XtAppContext app = XtDisplayToApplicationContext(dpy);
    int i;
    for (i = 0; i < 100000; ++i) {
        XSync(dpy, False);
        if (!XtAppPending(app)) return;
        XtAppProcessEvent(app, XtIMAll);
    }
}

static XmString ZvScriptString(const char *text) {
    return XmStringCreateLtoR((char *)text, (char *)XmFONTLIST_DEFAULT_TAG);
}

static void ZvScriptPositions(const int *positions, int count) {
    int i;
    for (i = 0; positions && i < count; ++i) fprintf(zv_script_out, " %d", positions[i]);
    fprintf(zv_script_out, "\n");
}

static void ZvScriptCallback(Widget w, XtPointer client, XtPointer data) {
    XmListCallbackStruct *cb = (XmListCallbackStruct *)data;
    char *text = NULL;
    int i;
    (void)w;
    (void)client;
    if (cb->item) XmStringGetLtoR(cb->item, (char *)XmFONTLIST_DEFAULT_TAG, &text);
    fprintf(zv_script_out, "callback %d position %d item %s count %d selected", cb->reason, cb->item_position,
            text ? text : "-", cb->selected_item_count);
    for (i = 0; cb->selected_item_positions && i < cb->selected_item_count; ++i)
        fprintf(zv_script_out, " %d", cb->selected_item_positions[i]);
    if (cb->reason == XmCR_EXTENDED_SELECT) fprintf(zv_script_out, " type %d", cb->selection_type);
    fprintf(zv_script_out, "\n");
    XtFree(text);
}

static XmString *ZvScriptItems(const char *prefix, int count) {
    XmString *items = (XmString *)XtMalloc(sizeof(XmString) * (count > 0 ? count : 1));
    char text[64];
    int i;
    for (i = 0; i < count; ++i) {
        snprintf(text, sizeof text, "%s%d", prefix, i);
        items[i] = ZvScriptString(text);
    }
    return items;
}

static void ZvScriptFreeItems(XmString *items, int count) {
    int i;
    for (i = 0; i < count; ++i) XmStringFree(items[i]);
    XtFree((char *)items);
}

static unsigned char ZvScriptPolicy(const char *name) {
    if (strcmp(name, "single") == 0) return XmSINGLE_SELECT;
    if (strcmp(name, "multiple") == 0) return XmMULTIPLE_SELECT;
    if (strcmp(name, "extended") == 0) return XmEXTENDED_SELECT;
    return XmBROWSE_SELECT;
}

/* The list in `shell`, which is realized, mapped and given the focus. */
static Widget ZvScriptCreate(Widget shell, const char *policy, int automatic, int count, int visible) {
    static const char *lists[] = {XmNsingleSelectionCallback, XmNmultipleSelectionCallback,
                                  XmNextendedSelectionCallback, XmNbrowseSelectionCallback,
                                  XmNdefaultActionCallback};
    Display *dpy = XtDisplay(shell);
    XmFontList fonts = XmFontListCreate(XLoadQueryFont(dpy, "fixed"), (char *)XmFONTLIST_DEFAULT_TAG);
    XmString *items = ZvScriptItems("item", count);
    XWindowAttributes attributes;
    Widget list;
    Arg a[6];
    int n = 0, i;
    XtSetArg(a[n], XmNitems, items), ++n;
    XtSetArg(a[n], XmNitemCount, count), ++n;
    XtSetArg(a[n], XmNvisibleItemCount, visible), ++n;
    XtSetArg(a[n], XmNselectionPolicy, ZvScriptPolicy(policy)), ++n;
    XtSetArg(a[n], XmNautomaticSelection, automatic ? True : False), ++n;
    XtSetArg(a[n], XmNfontList, fonts), ++n;
    list = XmCreateScrolledList(shell, (char *)"list", a, n);
    ZvScriptFreeItems(items, count);
    XmFontListFree(fonts);
    for (i = 0; i < 5; ++i) XtAddCallback(list, lists[i], ZvScriptCallback, NULL);
    XtManageChild(list);
    XtRealizeWidget(shell);
    /* No window manager: the shell is mapped at once, its MapNotify follows. */
    for (i = 0; i < 1000; ++i) {
        ZvScriptPending(dpy);
        if (XGetWindowAttributes(dpy, XtWindow(shell), &attributes) && attributes.map_state == IsViewable) break;
        XtAppProcessEvent(XtWidgetToApplicationContext(shell), XtIMAll);
    }
    XSetInputFocus(dpy, XtWindow(shell), RevertToParent, CurrentTime);
    XmProcessTraversal(list, XmTRAVERSE_CURRENT);
    ZvScriptPending(dpy);
    return list;
}

/* `modifier`: the keysym held down around the key, or NoSymbol. */
static void ZvScriptKey(Display *dpy, KeySym sym, KeySym modifier) {
    KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(dpy, modifier) : 0, key = XKeysymToKeycode(dpy, sym);
    if (held) XTestFakeKeyEvent(dpy, held, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    if (held) XTestFakeKeyEvent(dpy, held, False, CurrentTime);
    ZvScriptPending(dpy);
}

static void ZvScriptShiftClickBelow(Widget list) {
    Display *dpy = XtDisplay(list);
    KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    Dimension height = 0;
    int x = 0, y = 0;
    Window child;
    XtVaGetValues(list, XmNheight, &height, NULL);
    XTranslateCoordinates(dpy, XtWindow(list), DefaultRootWindow(dpy), 10, height - 3, &x, &y, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    ZvScriptPending(dpy);
}

static void ZvScriptState(Widget list, const char *step) {
    int *positions = NULL, count = 0;
    fprintf(zv_script_out, "%s kbd %d selected", step, XmListGetKbdItemPos(list));
    XmListGetSelectedPos(list, &positions, &count);
    ZvScriptPositions(positions, count);
    XtFree((char *)positions);
}

static void ZvScriptGeometry(Widget list, const char *step) {
    Widget bar = NULL;
    Dimension width = 0, row = 0;
    XtVaGetValues(list, XmNverticalScrollBar, &bar, XmNwidth, &width, NULL);
    XmListPosToBounds(list, 1, NULL, NULL, &row, NULL);
    fprintf(zv_script_out, "%s bar %d width %d row-width %d\n", step, bar && XtIsManaged(bar) ? 1 : 0, width, row);
}

/* Runs one step; 0 when the step is not known. */
static int ZvScriptStep(Widget list, Widget shell, const char *step) {
    Display *dpy = XtDisplay(list);
    int p = 0, q = 0;
    if (sscanf(step, "select:%d", &p) == 1) {
        XmListSelectPos(list, p, False);
    } else if (sscanf(step, "kbd:%d", &p) == 1) {
        XmListSetKbdItemPos(list, p);
    } else if (sscanf(step, "add-copy:%d:%d", &q, &p) == 2) {
        XmString *items = NULL;
        XmString copy;
        XtVaGetValues(list, XmNitems, &items, NULL);
        copy = XmStringCopy(items[q - 1]);
        XmListAddItem(list, copy, p);
        XmStringFree(copy);
    } else if (sscanf(step, "add-items-unselected:%d", &p) == 1 || sscanf(step, "add-items:%d", &p) == 1) {
        XmString *items = ZvScriptItems("new", 2);
        if (strncmp(step, "add-items-unselected:", 21) == 0)
            XmListAddItemsUnselected(list, items, 2, p);
        else
            XmListAddItems(list, items, 2, p);
        ZvScriptFreeItems(items, 2);
    } else if (sscanf(step, "add-unselected:%d", &p) == 1 || sscanf(step, "add:%d", &p) == 1) {
        XmString item = ZvScriptString("new");
        if (strncmp(step, "add-unselected:", 15) == 0)
            XmListAddItemUnselected(list, item, p);
        else
            XmListAddItem(list, item, p);
        XmStringFree(item);
    } else if (sscanf(step, "delete-items:%d", &p) == 1) {
        XmListDeleteItemsPos(list, 2, p);
    } else if (sscanf(step, "delete:%d", &p) == 1) {
        XmListDeletePos(list, p);
    } else if (sscanf(step, "items:%d", &p) == 1) {
        XmString *items = ZvScriptItems("new", p);
        XtVaSetValues(list, XmNitems, items, XmNitemCount, p, NULL);
        ZvScriptFreeItems(items, p);
    } else if (sscanf(step, "size:%d:%d", &p, &q) == 2) {
        XtVaSetValues(shell, XmNwidth, p, XmNheight, q, NULL);
    } else if (strcmp(step, "Up") == 0 || strcmp(step, "Shift-Up") == 0) {
        ZvScriptKey(dpy, XK_Up, step[0] == 'S' ? XK_Shift_L : NoSymbol);
    } else if (strcmp(step, "Down") == 0 || strcmp(step, "Shift-Down") == 0) {
        ZvScriptKey(dpy, XK_Down, step[0] == 'S' ? XK_Shift_L : NoSymbol);
    } else if (strcmp(step, "space") == 0 || strcmp(step, "Ctrl-space") == 0) {
        ZvScriptKey(dpy, XK_space, step[0] == 'C' ? XK_Control_L : NoSymbol);
    } else if (strcmp(step, "Shift-click-below") == 0) {
        ZvScriptShiftClickBelow(list);
    } else {
        return 0;
    }
    ZvScriptPending(dpy);
    if (strncmp(step, "items:", 6) == 0 || strncmp(step, "size:", 5) == 0)
        ZvScriptGeometry(list, step);
    else
        ZvScriptState(list, step);
    return 1;
}

/* Creates the list in `shell` and runs the steps, reporting to `out`;
 * the list, or NULL after an unknown step (reported too). */
static Widget ZvScriptRun(Widget shell, const char *policy, int automatic, int count, int visible,
                          const char *const *steps, int nsteps, FILE *out) {
    Widget list;
    int i;
    zv_script_out = out;
    list = ZvScriptCreate(shell, policy, automatic, count, visible);
    for (i = 0; i < nsteps; ++i) {
        if (!ZvScriptStep(list, shell, steps[i])) {
            fprintf(out, "unknown step %s\n", steps[i]);
            return NULL;
        }
    }
    fflush(out);
    return list;
}

#endif
