// Building the neutral-character list.
#include "neutral.h"

#include "ara.h"

#include <cstring>

// Handles the neutral list as a NUL-terminated byte string; char_absent keeps typed characters
// unique and lets the blank helpers return early when nothing would change.
int char_absent(const char *s, int c)
{
    if (!s) return 1;
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) == static_cast<unsigned char>(c)) return 0;
    return 1;
}

std::string neutral_list_from(const char *typed)
{
    std::string list;
    if (!typed) return list;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(typed); *p; ++p) {
        if (list.size() >= ARA_NEUTRAL_MAX) break;
        // Arabic letters and the other upper bytes cannot be neutral.
        if (*p <= 0x80 && char_absent(list.c_str(), *p)) list += static_cast<char>(*p);
    }
    return list;
}

void neutral_add_blank()
{
    char list[ARA_NEUTRAL_MAX + 1] = {0};
    AraGetNeutral(list);
    if (!char_absent(list, ' ')) return;
    const size_t n = std::strlen(list);
    // The blank goes to index n and the terminator to n + 1. With 95 as the limit the buffer's
    // last index is 95, so n may be at most 94.
    if (n >= ARA_NEUTRAL_MAX) return;
    list[n] = ' ';
    list[n + 1] = '\0';
    AraSetNeutral(list);
}

void neutral_remove_blank()
{
    char list[ARA_NEUTRAL_MAX + 1] = {0};
    AraGetNeutral(list);
    if (char_absent(list, ' ')) return;
    std::string kept;
    for (const char *p = list; *p; ++p)
        if (*p != ' ') kept += *p;
    AraSetNeutral(kept.c_str());
}
