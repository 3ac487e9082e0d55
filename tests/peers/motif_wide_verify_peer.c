/*
 * The installed toolkit's XmText and XmTextField under a wide modify-verify
 * callback that replaces the text, built only on the toolkit: the reference
 * for the widgets' shared wide verify step.  For every case it prints
 *
 *   WIDGET REPLACEMENT SHAPE [VALUE] CHANGES
 *
 * WIDGET: text or field, each made with the value "hello";
 * REPLACEMENT: what the callback puts in, leaving doit True:
 *   convertible    L"XY";
 *   unconvertible  U+0100, which has no byte form in the C locale;
 * SHAPE: the edit:
 *   replace  Replace(1, 3, "Q"), the callback changes the text alone;
 *   move     Insert(2, "ab"), the callback also moves startPos to 0;
 * VALUE: the widget's value afterwards; CHANGES: valueChanged calls.
 *
 *   motif_wide_verify_peer [toolkit options]
 */
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

typedef struct {
    const wchar_t *text;
    int move;
} Replacement;

static void WideVerify(Widget w, XtPointer closure, XtPointer call) {
    const Replacement *r = (const Replacement *)closure;
    XmTextVerifyCallbackStructWcs *cb = (XmTextVerifyCallbackStructWcs *)call;
    size_t n = wcslen(r->text);
    wchar_t *ws = (wchar_t *)XtMalloc((Cardinal)((n + 1) * sizeof(wchar_t)));
    (void)w;
    wcscpy(ws, r->text);
    cb->text->wcsptr = ws; /* the widget frees it */
    cb->text->length = (int)n;
    if (r->move) cb->startPos = 0;
}

static void Changed(Widget w, XtPointer closure, XtPointer call) {
    (void)w;
    (void)call;
    ++*(int *)closure;
}

int main(int argc, char **argv) {
    static const wchar_t convertible[] = {L'X', L'Y', 0};
    static const wchar_t unconvertible[] = {0x100, 0};
    XtAppContext app;
    Widget shell = XtVaAppInitialize(&app, "ZvWideVerifyPeer", NULL, 0, &argc, argv, NULL, NULL);
    int field, which, move;
    for (field = 0; field < 2; ++field)
        for (which = 0; which < 2; ++which)
            for (move = 0; move < 2; ++move) {
                Replacement r;
                int changes = 0;
                Widget w = XtVaCreateManagedWidget(field ? "field" : "text",
                                                   field ? xmTextFieldWidgetClass : xmTextWidgetClass, shell,
                                                   XmNvalue, "hello", NULL);
                char *value;
                r.text = which ? unconvertible : convertible;
                r.move = move;
                XtAddCallback(w, XmNmodifyVerifyCallbackWcs, WideVerify, &r);
                XtAddCallback(w, XmNvalueChangedCallback, Changed, &changes);
                if (move) {
                    if (field) XmTextFieldInsert(w, 2, "ab");
                    else XmTextInsert(w, 2, "ab");
                } else {
                    if (field) XmTextFieldReplace(w, 1, 3, "Q");
                    else XmTextReplace(w, 1, 3, "Q");
                }
                value = field ? XmTextFieldGetString(w) : XmTextGetString(w);
                printf("%s %s %s [%s] %d\n", field ? "field" : "text", which ? "unconvertible" : "convertible",
                       move ? "move" : "replace", value, changes);
                XtFree(value);
                XtDestroyWidget(w);
            }
    fflush(stdout);
    return 0;
}
