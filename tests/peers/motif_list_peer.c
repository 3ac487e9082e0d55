/*
 * A peer for the list tests, built only on the installed toolkit: its own
 * XmList runs one script of calls and keys (list_script.h, where the steps
 * and the report are described) and the report goes to standard output.
 *
 *   motif_list_peer POLICY AUTOMATIC ITEMS VISIBLE STEP...
 *
 * POLICY: single, multiple, extended or browse; AUTOMATIC: 0 or 1.
 */
#include "list_script.h"

int main(int argc, char **argv) {
    XtAppContext app;
    Widget shell;
    int toolkit_argc = 1;
    if (argc < 5) {
        fprintf(stderr, "usage: %s POLICY AUTOMATIC ITEMS VISIBLE STEP...\n", argv[0]);
        return 2;
    }
    shell = XtAppInitialize(&app, "ZvListPeer", NULL, 0, &toolkit_argc, argv, NULL, NULL, 0);
    XtVaSetValues(shell, XmNx, 0, XmNy, 0, NULL);
    return ZvScriptRun(shell, argv[1], atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), (const char *const *)argv + 5,
                       argc - 5, stdout)
               ? 0
               : 1;
}
