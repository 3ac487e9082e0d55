// One editor per test process, as in the program: the application shell and
// the main window, made once for a test suite that calls the editor's
// functions directly.
#ifndef ZARVEX_TESTS_EDITOR_IN_PROCESS_H
#define ZARVEX_TESTS_EDITOR_IN_PROCESS_H

#include <X11/Shell.h>
#include <Xm/SelectioB.h>

#include <cstdint>
#include <cstring>

#include "editor.h"
#include "xfixture.h"

namespace zvtest {

inline XtPointer CodeData(int code) { return reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)); }

// A menu command, as its item runs it, and what follows from it.
inline void RunMenu(int code)
{
    menu_callback(main_text, CodeData(code), nullptr);
    ProcessPending();
}

// One of the document's key actions, as a key runs it.
inline void RunAction(const char *name)
{
    XKeyEvent e = KeyEvent(XtDisplay(main_text), XtWindow(main_text), XK_a, 0);
    XtCallActionProc(main_text, const_cast<char *>(name), reinterpret_cast<XEvent *>(&e), nullptr, 0);
    ProcessPending();
}

// A dialog's OK with `value` typed (a prompt) or chosen (a file selection).
inline void AnswerOk(int code, const char *value)
{
    XmSelectionBoxCallbackStruct cb;
    std::memset(&cb, 0, sizeof cb);
    cb.reason = XmCR_OK;
    cb.value = make_string(value);
    accept_callback(top_level_shell, CodeData(code), &cb);
    XmStringFree(cb.value);
    ProcessPending();
}

// False when there is no X server or the editor is already made.
inline bool MakeEditorInProcess() {
    if (!XAvailable() || !XStarted() || top_level_shell) return false;
    App();
    top_level_shell =
        XtAppCreateShell("zarvex", "ZARvex", applicationShellWidgetClass, XDisplay(), nullptr, 0);
    char name[] = "zarvex";
    char *argv[] = {name, nullptr};
    create_main_window(1, argv);
    return true;
}

}  // namespace zvtest

#endif
