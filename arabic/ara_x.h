/*
 * Shared by the layer's versions of X library entry points: reaching the
 * X library's own definitions, which the executable's definitions hide
 * from every caller in the process.
 */
#ifndef ZARVEX_ARABIC_ARA_X_H
#define ZARVEX_ARABIC_ARA_X_H

#include <X11/Xlib.h>
#include <dlfcn.h>

/* The next definition of `name` after the executable (the X library's, or
 * the toolkit's); null when there is none.  Callers keep the result in a
 * function-local static so that each is looked up once. */
template <typename F>
inline F AraXNext(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" {
/* Draws the given bytes as the X library does, without conversion. */
int AraXDrawStringRaw(Display *dpy, Drawable d, GC gc, int x, int y, const char *string, int length);
}

#endif
