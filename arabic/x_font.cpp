/*
 * The layer's versions of the X library's font opening calls.  Every font
 * the process opens by name (the toolkit's font conversions, the X
 * library's own font-set loading, the editor's font dialog) passes here, so
 * that with forcing on it is opened in the Arabic charset the shaping
 * output needs.  Apart from the name, the X library's own function does the
 * work: it owns the output method of a font set and absorbs the error of a
 * font the server does not have.
 */
#include "ara.h"
#include "ara_x.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using LoadQueryFontFn = XFontStruct *(*)(Display *, const char *);
using CreateFontSetFn = XFontSet (*)(Display *, const char *, char ***, int *, char **);

LoadQueryFontFn OrigLoadQueryFont()
{
    static const LoadQueryFontFn fn = AraXNext<LoadQueryFontFn>("XLoadQueryFont");
    return fn;
}

CreateFontSetFn OrigCreateFontSet()
{
    static const CreateFontSetFn fn = AraXNext<CreateFontSetFn>("XCreateFontSet");
    return fn;
}

const char *Shown(const char *name)
{
    return name != nullptr ? name : "(null)";
}

/* The forced name in storage of the caller's own: the forcing buffer is
 * shared, and the X library opens fonts through XLoadQueryFont again while
 * it builds a font set. */
class ForcedName {
public:
    explicit ForcedName(const char *name)
    {
        const char *forced = AraForceFontName(name);
        if (forced == nullptr || forced == name) {
            name_ = forced;
        } else {
            std::snprintf(buf_, sizeof buf_, "%s", forced);
            name_ = buf_;
        }
    }
    const char *get() const { return name_; }

private:
    char buf_[257];
    const char *name_;
};

/* True when the list names no font: none, empty, or only blanks and
 * commas.  The X library frees the caller's string for some of these. */
bool NamesNoFont(const char *list)
{
    if (list == nullptr)
        return true;
    for (const char *p = list; *p != '\0'; ++p)
        if (*p != ',' && !std::isspace(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

/* A copy of a string list that XFreeStringList releases: the array, and
 * one block holding every string, whose start is the first entry. */
char **CopyStringList(char *const *list, int count)
{
    size_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += std::strlen(list[i]) + 1;
    char **copy = static_cast<char **>(std::malloc(sizeof(char *) * (static_cast<size_t>(count) + 1)));
    char *block = static_cast<char *>(std::malloc(bytes));
    if (copy == nullptr || block == nullptr) {
        std::free(copy);
        std::free(block);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        size_t n = std::strlen(list[i]) + 1;
        std::memcpy(block, list[i], n);
        copy[i] = block;
        block += n;
    }
    copy[count] = nullptr;
    return copy;
}

/* The X library's answer for a list it cannot use: no font set, and every
 * charset the locale requires reported missing (nothing when the locale
 * has no output method). */
XFontSet NoFontSet(Display *dpy, char ***missing_charset_list, int *missing_charset_count)
{
    XOM om = XOpenOM(dpy, nullptr, nullptr, nullptr);
    if (om == nullptr)
        return nullptr;
    XOMCharSetList required{};
    if (XGetOMValues(om, XNRequiredCharSet, &required, nullptr) == nullptr && required.charset_count > 0 &&
        missing_charset_list != nullptr) {
        *missing_charset_list = CopyStringList(required.charset_list, required.charset_count);
        if (*missing_charset_list != nullptr && missing_charset_count != nullptr)
            *missing_charset_count = required.charset_count;
    }
    XCloseOM(om);
    return nullptr;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) XFontStruct *XLoadQueryFont(Display *dpy, _Xconst char *name)
{
    LoadQueryFontFn orig = OrigLoadQueryFont();
    if (orig == nullptr)
        return nullptr;
    int trace = AraGetTrace();
    if (trace)
        std::printf("XLoadQueryFont: with font=[%s]\n", Shown(name));
    if (!AraGetForceFont())
        return orig(dpy, name);
    ForcedName forced(name);
    if (trace)
        std::printf("    --> Force new name [%s]\n", Shown(forced.get()));
    return orig(dpy, forced.get());
}

__attribute__((visibility("default"))) XFontSet XCreateFontSet(Display *dpy, _Xconst char *base_font_name_list,
                                                               char ***missing_charset_list,
                                                               int *missing_charset_count, char **def_string)
{
    if (missing_charset_list != nullptr)
        *missing_charset_list = nullptr;
    if (missing_charset_count != nullptr)
        *missing_charset_count = 0;
    CreateFontSetFn orig = OrigCreateFontSet();
    if (orig == nullptr)
        return nullptr;
    if (!AraGetForceFont()) {
        if (NamesNoFont(base_font_name_list))
            return NoFontSet(dpy, missing_charset_list, missing_charset_count);
        return orig(dpy, base_font_name_list, missing_charset_list, missing_charset_count, def_string);
    }
    /* The whole list is forced as one name. */
    ForcedName forced(base_font_name_list);
    if (AraGetTrace()) {
        std::printf("XCreateFontSet: open font [%s]\n", Shown(base_font_name_list));
        std::printf("         -- force it with [%s]\n", Shown(forced.get()));
    }
    if (NamesNoFont(forced.get()))
        return NoFontSet(dpy, missing_charset_list, missing_charset_count);
    return orig(dpy, forced.get(), missing_charset_list, missing_charset_count, def_string);
}

} // extern "C"
