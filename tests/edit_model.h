// The editor's line commands worked out over a whole text held in a
// string, byte by byte, as their rules state them: the model the editor,
// which reads only what each command needs, is held to.  A position at
// the text's end reads as the NUL after it.
#ifndef ZARVEX_TESTS_EDIT_MODEL_H
#define ZARVEX_TESTS_EDIT_MODEL_H

#include <string>

namespace zvtest {

// The column of the byte at p: 1 for a line's first byte, 0 for a newline
// (but 1 for one at position 0).
inline long ModelColumn(const std::string &text, long p)
{
    const char *t = text.c_str();
    long n = 0, q = p;
    while (t[q] != '\n' && q > 0) {
        ++n;
        --q;
    }
    if (q == 0) ++n;
    return n;
}

// The line around p: its first byte, and its newline (one past the end
// of a last line without one).
inline void ModelLine(const std::string &text, long p, long *start, long *end)
{
    const char *t = text.c_str();
    const long len = static_cast<long>(text.size());
    if (t[p] == '\n') {
        *end = p;
    } else {
        long q = p;
        while (q < len && t[q] != '\n') ++q;
        *end = q < len ? q : len + 1;
    }
    if (p == 0) {
        *start = 0;
    } else if (t[p - 1] == '\n') {
        *start = p;
    } else {
        long q = p - 1;
        while (q > 0 && t[q] != '\n') --q;
        *start = q > 0 ? q + 1 : 0;
    }
}

// The blanks Tab inserts at p, before any limit.
inline long ModelTabBlanks(const std::string &text, long p, long width)
{
    long col = ModelColumn(text, p), n = 0;
    while (col % width != 0) {
        ++col;
        ++n;
    }
    return n == 0 ? width - 1 : n;
}

// The blanks centring inserts for the line at p, before any limit (none
// when 0 or less).
inline long ModelCentreBlanks(const std::string &text, long p, long line_length)
{
    long start = 0, end = 0;
    ModelLine(text, p, &start, &end);
    return (end - start - line_length) / 2;
}

// The line number of position p.
inline long ModelLineNumber(const std::string &text, long p)
{
    long line = 1;
    for (long i = 0; i < p && i < static_cast<long>(text.size()); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Where Jump to Line puts the cursor for line n.
inline long ModelLineStart(const std::string &text, long n)
{
    const long len = static_cast<long>(text.size());
    long j = 0, passed = 0;
    while (j < len && passed < n - 1) {
        if (text[j] == '\n') ++passed;
        ++j;
    }
    return j;
}

// Where word wrap puts a newline when a key is typed at c (the text
// before the key): the last blank before c, when the column at c - 1
// passes the line length and no newline or tab comes after that blank;
// else -1.
inline long ModelWrappedBlank(const std::string &text, long c, long line_length)
{
    if (c <= 0 || ModelColumn(text, c - 1) <= line_length) return -1;
    long q = c - 1;
    while (q > 0 && text[q] != '\n' && text[q] != ' ' && text[q] != '\t') --q;
    return text[q] == ' ' ? q : -1;
}

}  // namespace zvtest

#endif
