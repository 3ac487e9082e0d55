// The Codeset menu: choosing another input codeset re-decodes the shown
// document, warns in the codeset dialog and offers to undo the conversion.
// The three toggles are kept exclusive by the editor itself.
#include "editor.h"

#include "codeset.h"
#include "text_block.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

Widget codeset_label = nullptr;

void set_label(Widget w, const std::string &text)
{
    XmString s = make_string(text.c_str());
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// A child held at positions of the form on all four sides.
Widget positioned(Widget child, int top, int bottom, int left, int right)
{
    XtVaSetValues(child, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, top, XmNbottomAttachment,
                  XmATTACH_POSITION, XmNbottomPosition, bottom, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    XtManageChild(child);
    return child;
}

// The toggles follow the codeset without calling the menu back.
void resync_toggles(int codeset)
{
    setting_codeset_toggles = 1;
    set_codeset_toggles(codeset);
    setting_codeset_toggles = 0;
}

extern "C" void codeset_ok_callback(Widget, XtPointer, XtPointer)
{
    guarded("codeset dialog", codeset_ok, "The codeset was not changed");
}

extern "C" void codeset_undo_callback(Widget, XtPointer, XtPointer)
{
    guarded("codeset dialog", codeset_undo, "Nothing was undone");
}

}  // namespace

void set_codeset_toggles(int codeset)
{
    if (items.code_iso) XmToggleButtonSetState(items.code_iso, codeset == CODESET_ISO8859_6, False);
    if (items.code_msc) XmToggleButtonSetState(items.code_msc, codeset == CODESET_CP1256, False);
    if (items.code_isi) XmToggleButtonSetState(items.code_isi, codeset == CODESET_ISIRI3342, False);
    current_codeset = codeset;
}

void create_codeset_dialog(int codeset)
{
    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNautoUnmanage, False), ++n;
    XtSetArg(args[n], XmNwidth, 750), ++n;
    XtSetArg(args[n], XmNheight, 225), ++n;
    Widget d = XmCreateFormDialog(top_level_shell, const_cast<char *>("codeset_select_dialog"), args, n);
    Widget ok = positioned(XmCreatePushButtonGadget(d, const_cast<char *>("OK"), nullptr, 0), 80, 94, 4, 20);
    XtAddCallback(ok, XmNactivateCallback, codeset_ok_callback, nullptr);
    Widget undo = positioned(XmCreatePushButtonGadget(d, const_cast<char *>("Undo"), nullptr, 0), 80, 94, 80, 96);
    XtAddCallback(undo, XmNactivateCallback, codeset_undo_callback, nullptr);
    codeset_label = positioned(XmCreateLabelGadget(d, const_cast<char *>("codeset_label"), nullptr, 0), 12, 20, 1, 99);
    set_label(codeset_label, codeset_label_text(codeset));
    Widget second = positioned(XmCreateLabelGadget(d, const_cast<char *>("codeset_label2"), nullptr, 0), 28, 78, 1, 99);
    set_label(second, codeset_label2_text());
    dialogs.codeset = d;
}

void update_codeset_label(int codeset)
{
    if (codeset_label) set_label(codeset_label, codeset_label_text(codeset));
}

void codeset_command(int code)
{
    if (setting_codeset_toggles) return;
    const int k = code == CMD_CODESET_CP1256 ? CODESET_CP1256
                  : code == CMD_CODESET_ISIRI ? CODESET_ISIRI3342
                                              : CODESET_ISO8859_6;
    const int j = current_codeset;
    if (j != k) {
        if (!dialogs.codeset)
            create_codeset_dialog(k);
        else
            update_codeset_label(k);
        XtManageChild(dialogs.codeset);
        // With no document there is nothing to re-decode; setting the empty
        // text would only mark a document that does not exist as changed.
        if (document_loaded()) {
            // Read once, converted where it lies, handed over whole: the
            // widget keeps the block as its text instead of a copy of it.
            const XmTextPosition last = XmTextGetLastPosition(main_text);
            const long n = last > 0 ? static_cast<long>(last) : 0;
            size_t room = 0;
            char *text = zvtext::NewTextBlock(n, &room);
            const bool read = XmTextGetSubstring(main_text, 0, static_cast<int>(n), static_cast<int>(n + 1), text) ==
                              XmCOPY_SUCCEEDED;
            if (!read) text[0] = '\0';
            redecode(text, read ? static_cast<size_t>(n) : 0, j, k);
            {
                // The widget keeps its old buffer for Undo.
                DocumentRewrite rewrite;
                zvtext::SetStringTaking(main_text, text, room);
            }
        }
    }
    // Also when j equals k: clicking the set toggle has just unset it.
    resync_toggles(k);
}

void codeset_ok()
{
    set_undo_label("Undo the codeset conversion");
    set_sensitive(items.undo, True);
    if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
}

void codeset_undo()
{
    if (!document_loaded()) {
        // The document is gone: only the codeset comes back.
        resync_toggles(undo_previous.codeset);
        if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
        return;
    }
    // Edit > Undo, the toggles following even after typing.
    snapshot_current();
    undo_to_previous(true);
    if (dialogs.codeset) XtUnmanageChild(dialogs.codeset);
}
