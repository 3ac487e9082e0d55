/* Readable test notation for ISO 8859-6 text.
 *
 * Ar("abARBcd") turns a notation into the bytes the layer sees:
 *   - lower-case letters, ASCII digits, space and ASCII punctuation (except
 *     the backquote) stand for themselves;
 *   - capitals stand for Arabic letters (table below);
 *   - a backquote starts an escape for the rest:
 *       `0 .. `9   Arabic-Indic digits 0xB0..0xB9
 *       `,         Arabic comma 0xAC (the default separator)
 *       `;  `?     Arabic semicolon 0xBB, question mark 0xBF
 *       `_         no-break space 0xA0          `-   tatweel 0xE0
 *       `F `D `K   fathatan, dammatan, kasratan 0xEB..0xED
 *       `f `d `k   fatha, damma, kasra 0xEE..0xF0
 *       `s `o      shadda 0xF1, sukun 0xF2
 *       `h         hamza 0xC1                    `m   alef with madda 0xC2
 *       `a `i      alef with hamza above 0xC3, below 0xC5
 *       `w `y      waw with hamza 0xC4, yeh with hamza 0xC6
 *       `xHH       any byte, two hex digits
 *       ``         a backquote
 * Notation(bytes) writes bytes back in the notation (for failure messages);
 * Hex(bytes) writes them as "c8 20 a1".
 *
 *   A alef C7   B beh C8    C sheen D4  D dal CF    E heh E7    F feh E1
 *   G ghain DA  H hah CD    I alef maksura E9       J jeem CC   K kaf E3
 *   L lam E4    M meem E5   N noon E6   O ain D9    P sad D5    Q qaf E2
 *   R reh D1    S seen D3   T teh CA    U teh marbuta C9        V dad D6
 *   W waw E8    X khah CE   Y yeh EA    Z zain D2
 */
#ifndef ZARVEX_TESTS_ARA_NOTATION_H
#define ZARVEX_TESTS_ARA_NOTATION_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" char **environ;

namespace ara_test {

/* Capitals A..Z. */
inline const unsigned char *CapitalTable()
{
    static const unsigned char t[26] = {
        0xC7, 0xC8, 0xD4, 0xCF, 0xE7, 0xE1, 0xDA, 0xCD, 0xE9, 0xCC, 0xE3, 0xE4, 0xE5,
        0xE6, 0xD9, 0xD5, 0xE2, 0xD1, 0xD3, 0xCA, 0xC9, 0xD6, 0xE8, 0xCE, 0xEA, 0xD2,
    };
    return t;
}

struct Escape {
    char key;
    unsigned char code;
};

inline const std::vector<Escape> &EscapeTable()
{
    static const std::vector<Escape> t = {
        {',', 0xAC}, {';', 0xBB}, {'?', 0xBF}, {'_', 0xA0}, {'-', 0xE0}, {'F', 0xEB}, {'D', 0xEC},
        {'K', 0xED}, {'f', 0xEE}, {'d', 0xEF}, {'k', 0xF0}, {'s', 0xF1}, {'o', 0xF2}, {'h', 0xC1},
        {'m', 0xC2}, {'a', 0xC3}, {'i', 0xC5}, {'w', 0xC4}, {'y', 0xC6}, {'`', '`'},
    };
    return t;
}

inline int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Notation to ISO 8859-6 bytes. */
inline std::string Ar(const char *s)
{
    std::string out;
    for (; *s; ++s) {
        char c = *s;
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(CapitalTable()[c - 'A']);
        } else if (c != '`') {
            out += c;
        } else {
            char k = *++s;
            if (k >= '0' && k <= '9') {
                out += static_cast<char>(0xB0 + (k - '0'));
                continue;
            }
            if (k == 'x' && HexDigit(s[1]) >= 0 && HexDigit(s[2]) >= 0) {
                out += static_cast<char>(HexDigit(s[1]) * 16 + HexDigit(s[2]));
                s += 2;
                continue;
            }
            bool found = false;
            for (const Escape &e : EscapeTable())
                if (e.key == k) {
                    out += static_cast<char>(e.code);
                    found = true;
                    break;
                }
            if (!found) throw std::invalid_argument(std::string("bad escape in notation: `") + k);
        }
    }
    return out;
}

inline std::string Ar(const std::string &s) { return Ar(s.c_str()); }

/* Bytes back to the notation. */
inline std::string Notation(const std::string &bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        bool done = false;
        for (int i = 0; i < 26 && !done; ++i)
            if (CapitalTable()[i] == b) {
                out += static_cast<char>('A' + i);
                done = true;
            }
        if (!done && b >= 0xB0 && b <= 0xB9) {
            out += '`';
            out += static_cast<char>('0' + (b - 0xB0));
            done = true;
        }
        for (const Escape &e : EscapeTable())
            if (!done && e.code == b && b != '`') {
                out += '`';
                out += e.key;
                done = true;
            }
        if (done) continue;
        if (b == '`') {
            out += "``";
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "`x%02x", b);
            out += buf;
        }
    }
    return out;
}

inline std::string Hex(const std::string &bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02x", out.empty() ? "" : " ", b);
        out += buf;
    }
    return out;
}

/* Removes every AR_ variable, so that the layer's lazy initialisation gives
 * its defaults whatever the developer's environment holds. */
inline void UnsetArEnvironment()
{
    std::vector<std::string> names;
    for (char **e = environ; e && *e; ++e)
        if (std::strncmp(*e, "AR_", 3) == 0) {
            const char *eq = std::strchr(*e, '=');
            names.emplace_back(*e, eq ? static_cast<size_t>(eq - *e) : std::strlen(*e));
        }
    for (const std::string &n : names) unsetenv(n.c_str());
}

}  // namespace ara_test

#endif
