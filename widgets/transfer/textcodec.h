// The widgets' text is single-byte ISO 8859-6; other programs speak UTF-8
// (UTF8_STRING), compound text (COMPOUND_TEXT) or STRING.  These
// conversions need no X, so that the decoders can be tested and fuzzed
// alone.
//
// The text's codeset is the Arabic layer's: ISO 8859-6, in which the
// layer's fonts and keyboard give the bytes ISO 8859-6 leaves empty a
// meaning of their own: 0xB0-0xB9 are the Arabic-Indic digits, and most
// others of the Arabic half are copies of ASCII punctuation ("45!" typed on
// the Arabic keyboard is B4 B5 A1).  Text leaves as what each byte means,
// and what comes in takes the byte of each character, or "?" when the
// codeset has none; a bracket takes its copy where it is laid out right to
// left (SettleBrackets).  STRING and TEXT carry the bytes as they are.
#ifndef ZARVEX_WIDGETS_TRANSFER_TEXTCODEC_H
#define ZARVEX_WIDGETS_TRANSFER_TEXTCODEC_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvcommon {

// The kinds of text a selection reply carries.
enum class TextKind { kNone, kString, kText, kUtf8, kCompound };

// The Unicode character a byte of the text means: U+0660-U+0669 for the
// digits, the ASCII character (or U+066A, the Arabic percent sign) for a
// punctuation copy, U+FFFD for a byte without meaning (the C1 controls,
// 0xF3-0xFA and 0xFF).
uint32_t Iso8859_6ToUnicode(unsigned char byte);

// The byte of a Unicode character: the Arabic-Indic digits of both sets
// give 0xB0-0xB9, the Arabic forms of punctuation their copy (the decimal
// separator the comma), a presentation form its letter; ASCII stays
// ASCII; 0 when the character has no one byte (the lam-alef ligatures and
// the other forms of several letters: see Utf8ToIso8859_6).
unsigned char UnicodeToIso8859_6(uint32_t c);

// UTF-8 of the text: a byte without meaning becomes U+FFFD.
std::string Iso8859_6ToUtf8(const char *bytes, size_t length);

// UTF-8 to the text: a presentation form becomes the letters it stands
// for; a character without a byte (or a form with one letter that has
// none) and every malformed sequence become "?".  ASCII stays ASCII, the
// brackets too (see SettleBrackets).
std::string Utf8ToIso8859_6(const char *bytes, size_t length);

// Compound text of the text: the letters and signs of ISO 8859-6 after
// its right-half designation (ESC - G), the digits and the Arabic percent
// sign in UTF-8 segments (ESC % G ... ESC % @, as Xlib writes them), ASCII
// and the punctuation copies as ASCII; a byte without meaning becomes "?"
// (a reader takes 0x9B as the start of a control sequence).
std::string Iso8859_6ToCompoundText(const char *bytes, size_t length);

// Compound text to the text, by its designations: ASCII, JIS Roman, the
// right halves of ISO 8859-6 and Latin-1 and UTF-8 segments are read, and
// each character takes its byte as from UTF-8; the characters of any other
// set become "?"; direction and extension sequences carry no text.
std::string CompoundTextToIso8859_6(const char *bytes, size_t length);

// The ASCII brackets of text converted from UTF-8 or compound text, in
// place: each one the Unicode bidirectional algorithm lays out right to
// left (each paragraph in the direction of its first letter) becomes its
// copy in the Arabic half, which the layer lays out right to left and
// draws with the mirrored glyph, as the sending program showed it.  So
// the layer shows another program's bracketed Arabic as that program did,
// and a text of ours comes back with the bytes it left with wherever its
// brackets were laid out as the algorithm lays them out.
void SettleBrackets(char *text, size_t length);

// The text a reply of that kind brings into a widget, without NUL bytes:
// STRING and TEXT byte for byte, UTF-8 and compound text converted and
// their brackets settled.  Empty for kNone.
std::string ReceivedText(TextKind kind, const char *bytes, size_t length);

// ReceivedText of one piece of a reply, brackets not settled: they depend
// on the whole text, settled once it is whole.
std::string ReceivedPiece(TextKind kind, const char *bytes, size_t length);

// The reply to a request for text of that kind (kString and kText: the
// bytes as they are).
std::string OutgoingText(TextKind kind, const char *bytes, size_t length);

}  // namespace zvcommon

#endif
