/*
 * Converts text between the locale's multibyte encoding and wide characters through the C library,
 * so both directions depend on the locale in force. Each first makes a NUL-terminated copy of its
 * input.
 */
#include "wide.h"

#include <X11/Intrinsic.h>

#include <cstdlib>

namespace zvcommon {

bool BytesToWide(const char *bytes, int count, wchar_t **out, int *out_count) {
    // A null pointer or a count of 0 or less becomes the empty text, which still yields an
    // allocated string.
    std::string copy(bytes && count > 0 ? bytes : "", bytes && count > 0 ? count : 0);
    size_t n = std::mbstowcs(nullptr, copy.c_str(), 0);
    if (n == static_cast<size_t>(-1)) return false;
    wchar_t *ws = reinterpret_cast<wchar_t *>(XtMalloc(static_cast<Cardinal>((n + 1) * sizeof(wchar_t))));
    std::mbstowcs(ws, copy.c_str(), n + 1);
    ws[n] = L'\0';
    *out = ws;
    *out_count = static_cast<int>(n);
    return true;
}

bool WideToBytes(const wchar_t *ws, int count, std::string *out) {
    out->clear();
    if (ws == nullptr) return true;
    std::wstring copy = count < 0 ? std::wstring(ws) : std::wstring(ws, static_cast<size_t>(count));
    // Where MB_CUR_MAX is 4, 3 characters get 13 bytes.
    size_t room = copy.size() * MB_CUR_MAX + 1;
    std::string buffer(room, '\0');
    size_t n = std::wcstombs(&buffer[0], copy.c_str(), room);
    if (n == static_cast<size_t>(-1)) return false;
    out->assign(buffer.data(), n);
    return true;
}

}  // namespace zvcommon
