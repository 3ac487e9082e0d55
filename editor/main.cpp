// Start-up: the banner, the Arabic layer and the toolkit, then the main
// window and the event loop, which never returns.
#include "editor.h"

#include "ara.h"
#include "remnants.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    start_iconic = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-iconic") == 0) start_iconic = 1;

    std::string app_name = argv[0];
    std::printf("ZArvex 1.2 Free Arabic Editor for Linux - Linked with XTALVEK-ARA\n");
    std::printf("The ZARvex developers: an editor for Arabic and mixed Arabic/Latin text\n");
    std::fflush(stdout);

    AraSetGlobalMode(1);

    top_level_shell = XtInitialize(const_cast<char *>(app_name.c_str()), const_cast<char *>("ZARvex"), nullptr, 0,
                                   &argc, argv);
    // The modes of the sibling programs whose code the editor carries:
    // always off.
    hypertext_mode = 0;
    composer_mode = 0;

    install_test_hook();
    create_main_window(argc, argv);
    guard_unchosen_endings();
    XtMainLoop();
    return 0;
}
