/*
 * A peer for the text widget's transfer tests, built only on the installed
 * toolkit: its own XmText in a shell at a given place, driven by lines on
 * standard input and reporting on standard output (commands and reports:
 * peer_common.h).
 *
 *   motif_text_peer X Y TEXT [refuse-delete] [multi-line] [toolkit options]
 */
#include <Xm/Text.h>

#include "peer_common.h"

static const ZvPeerKind kText = {"text", &xmTextWidgetClass, XmTextGetString,
                                 XmTextSetSelection, XmTextPosToXY};

int main(int argc, char **argv) {
    Widget shell;
    if (ZvCreatePeer(&kText, &argc, argv, &shell) == NULL) return 2;
    return ZvRunPeer(shell);
}
