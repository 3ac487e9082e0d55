// Conversions between the widgets' one-byte text and wide characters, for
// their wide-character interfaces.
#ifndef ZARVEX_WIDGETS_COMMON_WIDE_H
#define ZARVEX_WIDGETS_COMMON_WIDE_H

#include <cwchar>
#include <string>

namespace zvcommon {

// `count` bytes (no NUL needed) as a new XtMalloc'd wide string; False
// when the locale has no wide form for them.
bool BytesToWide(const char *bytes, int count, wchar_t **out, int *out_count);
// A wide string (count characters, or up to its NUL when count < 0) as
// bytes; False when a character has no form in the locale.
bool WideToBytes(const wchar_t *ws, int count, std::string *out);

}  // namespace zvcommon

#endif
