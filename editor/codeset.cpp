// Conversion between the input codesets and the internal ISO 8859-6.
#include "codeset.h"

#include <cstring>

const char *const codeset_names[4] = {"Automatic detection", "ISO 8859-6", "MS CP-1256", "ISIRI 3342"};

namespace {

using codeset_maps::kMapFirst;

const char *name_of(int codeset)
{
    return codeset >= 0 && codeset < 4 ? codeset_names[codeset] : "";
}

void apply_map(const unsigned char *map, char *text)
{
    if (!text) return;
    for (unsigned char *p = reinterpret_cast<unsigned char *>(text); *p; ++p)
        if (*p >= kMapFirst) *p = map[*p - kMapFirst];
}

// The map that undoes a codeset's decoding (NULL: nothing to undo).
const unsigned char *reverse_map(int codeset)
{
    switch (codeset) {
    case CODESET_CP1256: return codeset_maps::kIsoToCp1256;
    case CODESET_ISIRI3342: return codeset_maps::kIsoToIsiri;
    default: return nullptr;
    }
}

// The map that decodes a codeset (NULL: already the internal form).
const unsigned char *input_map(int codeset)
{
    switch (codeset) {
    case CODESET_CP1256: return codeset_maps::kCp1256ToIso;
    case CODESET_ISIRI3342: return codeset_maps::kIsiriToIso;
    default: return nullptr;
    }
}

bool is_menu_codeset(int codeset) { return codeset >= CODESET_ISO8859_6 && codeset <= CODESET_ISIRI3342; }

}  // namespace

void cp1256_to_iso8859_6(char *text) { apply_map(codeset_maps::kCp1256ToIso, text); }
void iso8859_6_to_cp1256(char *text) { apply_map(codeset_maps::kIsoToCp1256, text); }
void isiri3342_to_iso8859_6(char *text) { apply_map(codeset_maps::kIsiriToIso, text); }
void iso8859_6_to_isiri3342(char *text) { apply_map(codeset_maps::kIsoToIsiri, text); }

void decode_input(char *text, int codeset)
{
    if (const unsigned char *map = input_map(codeset)) apply_map(map, text);
}

void redecode(char *text, int from, int to)
{
    if (text) redecode(text, std::strlen(text), from, to);
}

void redecode(char *text, size_t length, int from, int to)
{
    // Only switches between the three menu codesets convert anything.
    if (from == to || !is_menu_codeset(from) || !is_menu_codeset(to)) return;
    // Both maps in one table, so the text is passed over once.  No map
    // gives a NUL, so none would have ended the second pass early.
    unsigned char table[256];
    const unsigned char *first = reverse_map(from), *second = input_map(to);
    for (int b = 0; b < 256; ++b) {
        unsigned char c = static_cast<unsigned char>(b);
        if (first && c >= kMapFirst) c = first[c - kMapFirst];
        if (second && c >= kMapFirst) c = second[c - kMapFirst];
        table[b] = c;
    }
    unsigned char *p = reinterpret_cast<unsigned char *>(text);
    for (size_t i = 0; i < length; ++i) p[i] = table[p[i]];
}

int detect_codeset(const char *text)
{
    if (!text) return 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        const unsigned char c = *p;
        if (c < 0xA0) continue;
        // Letters that sit at these codes only in ISO 8859-6 ...
        if (c == 0xD7 || c == 0xE0 || c == 0xE2 || (c >= 0xE7 && c <= 0xEB) || c == 0xEE || c == 0xEF) {
            current_codeset = CODESET_ISO8859_6;
            return 1;
        }
        // ... and only in CP-1256.
        if (c >= 0xDB && c <= 0xDF) {
            current_codeset = CODESET_CP1256;
            return 1;
        }
    }
    return 0;
}

void detect_and_convert(char *text)
{
    if (current_codeset == CODESET_AUTO) detect_codeset(text);
    if (current_codeset == CODESET_CP1256) cp1256_to_iso8859_6(text);
    else if (current_codeset == CODESET_ISIRI3342) isiri3342_to_iso8859_6(text);
}

std::string codeset_label_text(int codeset)
{
    return std::string("WARNING: You have select the input codeset ") + name_of(codeset) + ".";
}

std::string codeset_label2_text()
{
    return std::string("Any new \"file/open\" operation will apply this codeset\nfilter conversion. Saving are forced "
                       "in codeset ") +
           codeset_names[CODESET_ISO8859_6] +
           ".\n\nThe current document has been dynamically converted:\nDo you want to keep this codeset settings ?";
}
