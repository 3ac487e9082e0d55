// bench_hold: the peer of the editor's opening figures, built only on the
// installed toolkit: it reads a file whole and shows it in the toolkit's
// own scrolled XmText (30 rows x 80 columns in the Arabic font, as the
// editor's defaults give its document), then waits to be killed.
// bench_editor starts it and the editor in turn and times both from the
// process start to the first screen of text.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_x.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_hold FILE\n");
        return 2;
    }
    XtAppContext app;
    Display *dpy = benchx::OpenMeasuringDisplay(&app, "bench_hold", "BenchHold");
    Widget shell = XtVaAppCreateShell("bench_hold", "BenchHold", applicationShellWidgetClass, dpy, nullptr);
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNrows, 30), ++n;
    XtSetArg(args[n], XmNcolumns, 80), ++n;
    XtSetArg(args[n], XmNfontList, benchx::FontList(dpy, "bench_hold")), ++n;
    Widget text = XmCreateScrolledText(shell, const_cast<char *>("text"), args, n);
    XtManageChild(text);
    XtRealizeWidget(shell);

    // As a program reads a document: whole, into one block, handed over.
    std::FILE *f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 2;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    char *buffer = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
    if (!buffer || std::fread(buffer, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
        std::fprintf(stderr, "bench_hold: cannot read %s\n", argv[1]);
        return 2;
    }
    std::fclose(f);
    buffer[size] = '\0';
    XmTextSetString(text, buffer);
    std::free(buffer);
    XtAppMainLoop(app);
}
