// Find and replace steps.
#include "findtext.h"

#include <algorithm>
#include <cstring>

size_t lower_case_ascii(char *s)
{
    size_t n = 0;
    for (; s[n]; ++n)
        if (s[n] >= 'A' && s[n] <= 'Z') s[n] = static_cast<char>(s[n] - 'A' + 'a');
    return n;
}

namespace {

unsigned char fold_byte(unsigned char c) { return c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0); }

}  // namespace

void lower_case_ascii(std::string &s, size_t from)
{
    // A search folds whole pieces of the document: 32 bytes at a time,
    // without a branch, a loop of fixed length the compiler vectorises.
    size_t i = from;
    for (; i + 32 <= s.size(); i += 32) {
        unsigned char v[32];
        std::memcpy(v, &s[i], sizeof v);
        for (unsigned char &c : v) c = fold_byte(c);
        std::memcpy(&s[i], v, sizeof v);
    }
    for (; i < s.size(); ++i) s[i] = static_cast<char>(fold_byte(static_cast<unsigned char>(s[i])));
}

size_t search_start(size_t cursor, bool selected, size_t left, size_t length)
{
    const size_t start = selected && left == cursor ? cursor + 1 : cursor;
    return std::min(start, length);
}

namespace {

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(char a, char b) { return fold_ascii(a) == fold_ascii(b); }

}  // namespace

size_t find_in_text(const std::string &text, const std::string &pattern, size_t start, bool case_sensitive)
{
    // An empty pattern would match everywhere and never move on.
    if (pattern.empty() || start > text.size()) return std::string::npos;
    if (case_sensitive) return text.find(pattern, start);
    // Compared folded byte by byte: the same as folding both first, without
    // a copy of the document per search.
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), pattern.begin(),
                                pattern.end(), equal_folded);
    return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

size_t find_in_target(SearchTarget &doc, const std::string &pattern, size_t start, bool case_sensitive)
{
    const size_t length = doc.length();
    if (pattern.empty() || start > length) return std::string::npos;
    // Pieces overlap by one byte less than the pattern, so no match is
    // cut in two; they grow, so a far match costs few reads.
    const size_t overlap = pattern.size() - 1;
    // Each piece is our own copy: folded whole, it is searched as plain
    // bytes, which is many times faster than comparing folded byte pairs.
    std::string folded = pattern;
    if (!case_sensitive) lower_case_ascii(folded);
    size_t piece = 256;
    for (size_t at = start; at < length && length - at >= pattern.size();) {
        const size_t count = std::min(piece + overlap, length - at);
        std::string text = doc.substring(at, count);
        if (!case_sensitive) lower_case_ascii(text);
        const size_t p = text.find(folded);
        if (p != std::string::npos) return at + p;
        if (at + count >= length) break;
        at += count - overlap;
        piece = std::min(piece * 2, size_t(1) << 20);
    }
    return std::string::npos;
}

bool find_next_in(SearchTarget &doc, const std::string &pattern, bool case_sensitive)
{
    const size_t c = doc.cursor();
    size_t left = 0, right = 0;
    const bool selected = doc.selection(&left, &right);
    const size_t p = find_in_target(doc, pattern, search_start(c, selected, left, doc.length()), case_sensitive);
    if (p == std::string::npos) return false;
    doc.select(p, p + pattern.size());
    doc.set_cursor(p);
    return true;
}

bool replace_next_in(SearchTarget &doc, const char *pattern, const std::string &with, bool case_sensitive)
{
    if (!pattern || !*pattern) return false;
    const size_t c = doc.cursor();
    const size_t n = std::strlen(pattern);
    const size_t length = doc.length();
    if (c > length || length - c < n) return false;
    const std::string text = doc.substring(c, n);
    if (text.size() != n) return false;
    const bool here = case_sensitive ? text.compare(0, n, pattern) == 0
                                     : std::equal(pattern, pattern + n, text.begin(), equal_folded);
    if (!here) return false;
    doc.replace(c, c + n, with);
    doc.select(c, c + with.size());
    doc.set_cursor(c + with.size());
    return true;
}

size_t replace_all_in(SearchTarget &doc, const std::string &pattern, const std::string &with, bool case_sensitive)
{
    size_t n = 0;
    while (find_next_in(doc, pattern, case_sensitive) && replace_next_in(doc, pattern.c_str(), with, case_sensitive))
        ++n;
    return n;
}
