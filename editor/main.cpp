// Start-up of the editor.  Until the editor itself is built, the program
// only carries the Arabic layer's X entry points and says so.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "zarvex: the editor is not built yet; only the Arabic layer is.\n");
    return 1;
}
