// The widgets' text is single-byte ISO 8859-6; other programs speak UTF-8
// (UTF8_STRING), compound text (COMPOUND_TEXT) or STRING.  These
// conversions need no X, so that the decoders can be tested and fuzzed
// alone.
//
// ISO 8859-6 leaves some bytes of the upper half without a character;
// each of them stands for the Latin-1 character of the same code, so that
// every byte has one character and text makes the round trip to UTF-8 and
// back unchanged.
#ifndef ZARVEX_WIDGETS_COMMON_TEXTCODEC_H
#define ZARVEX_WIDGETS_COMMON_TEXTCODEC_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvcommon {

// The kinds of text a selection reply carries.
enum class TextKind { kNone, kString, kText, kUtf8, kCompound };

// The Unicode character of an ISO 8859-6 byte.
uint32_t Iso8859_6ToUnicode(unsigned char byte);

// The ISO 8859-6 byte of a Unicode character: presentation forms give
// their letter, Arabic-Indic digits the ASCII digit; 0 when the character
// has none (the lam-alef ligatures have two bytes: see Utf8ToIso8859_6).
unsigned char UnicodeToIso8859_6(uint32_t c);

std::string Iso8859_6ToUtf8(const char *bytes, size_t length);

// UTF-8 to ISO 8859-6: lam-alef ligatures become lam and alef, a
// character without a byte and every malformed sequence become "?".
std::string Utf8ToIso8859_6(const char *bytes, size_t length);

// Compound text of the text: bytes of the upper half after the ISO 8859-6
// right-half designation (ESC - G), everything else as it is.
std::string Iso8859_6ToCompoundText(const char *bytes, size_t length);

// Compound text to ISO 8859-6, by its designations: ASCII and the right
// halves of ISO 8859-6 and Latin-1 are read, the characters of any other
// set become "?"; direction and extension sequences carry no text.
std::string CompoundTextToIso8859_6(const char *bytes, size_t length);

// The text a reply of that kind brings into a widget, without NUL bytes:
// STRING and TEXT byte for byte, UTF-8 and compound text converted.
// Empty for kNone.
std::string ReceivedText(TextKind kind, const char *bytes, size_t length);

// The reply to a request for text of that kind (kString and kText: the
// bytes as they are).
std::string OutgoingText(TextKind kind, const char *bytes, size_t length);

}  // namespace zvcommon

#endif
