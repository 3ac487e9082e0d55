// One editor per test process, as in the program: the application shell and
// the main window, made once for a test suite that calls the editor's
// functions directly.
#ifndef ZARVEX_TESTS_EDITOR_IN_PROCESS_H
#define ZARVEX_TESTS_EDITOR_IN_PROCESS_H

#include <X11/Shell.h>

#include "editor.h"
#include "xfixture.h"

namespace zvtest {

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
