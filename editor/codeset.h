// Input codesets: the byte maps between the internal ISO 8859-6 and
// MS CP-1256 / ISIRI 3342, decoding on opening, re-decoding a shown
// document when the input codeset changes, and the automatic guess that
// no menu entry offers.  No X here: the unit tests link this alone.
#ifndef ZARVEX_EDITOR_CODESET_H
#define ZARVEX_EDITOR_CODESET_H

#include <cstddef>
#include <string>

enum Codeset {
    CODESET_AUTO = 0,       // named, but nothing selects it
    CODESET_ISO8859_6 = 1,  // the internal and saving form; the initial input codeset
    CODESET_CP1256 = 2,
    CODESET_ISIRI3342 = 3,
};

// Indexed by Codeset.
extern const char *const codeset_names[4];

// The input codeset (also kept in every undo snapshot).
extern int current_codeset;

namespace codeset_maps {
// Indexed by byte minus 0xA0; bytes below 0xA0 are never mapped.
constexpr int kMapFirst = 0xA0;
constexpr int kMapSize = 96;
extern const unsigned char kCp1256ToIso[kMapSize];
extern const unsigned char kIsoToCp1256[kMapSize];
extern const unsigned char kIsiriToIso[kMapSize];
extern const unsigned char kIsoToIsiri[kMapSize];
}  // namespace codeset_maps

// Each converts a NUL-terminated byte string in place; NULL is left alone.
void cp1256_to_iso8859_6(char *text);
void iso8859_6_to_cp1256(char *text);
void isiri3342_to_iso8859_6(char *text);
void iso8859_6_to_isiri3342(char *text);

// Decodes freshly read bytes from `codeset` into the internal form
// (ISO 8859-6 and unknown codesets: nothing).
void decode_input(char *text, int codeset);

// Re-decodes a document decoded with `from` as if it had been read with
// `to`: `from`'s input map is undone first, then `to`'s applied.  Lossy
// where several input bytes fold onto one internal byte.
void redecode(char *text, int from, int to);
// The same over `length` bytes.
void redecode(char *text, size_t length, int from, int to);

// Guesses the codeset from the first deciding byte at or above 0xA0 and
// stores it in `current_codeset`; 1 when it decided, else 0 (unchanged).
int detect_codeset(const char *text);
// With the codeset still automatic, guesses it; then decodes.
void detect_and_convert(char *text);

// The codeset dialog's two label texts for the newly chosen codeset.
std::string codeset_label_text(int codeset);
std::string codeset_label2_text();

// The Codeset menu and its dialog (codeset_menu.cpp, with X).
void codeset_command(int code);
void set_codeset_toggles(int codeset);
void create_codeset_dialog(int codeset);
void update_codeset_label(int codeset);
void codeset_ok();
void codeset_undo();

#endif
