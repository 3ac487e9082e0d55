// Carries Debian's dmalloc archive into a shared library: the archive's
// objects are the whole content; this file only gives the target a source.
extern "C" int zv_dmalloc_library;
int zv_dmalloc_library = 0;
