// Find and replace on the document's logical bytes: a plain substring
// search forward from the cursor, folding only A-Z when case does not
// matter, so Arabic letters always match exactly.  The document is reached
// through a small interface, so the same steps run on the text widget and,
// in the unit tests, on a plain string.  No X here.
#ifndef ZARVEX_EDITOR_FINDTEXT_H
#define ZARVEX_EDITOR_FINDTEXT_H

#include <cstddef>
#include <string>

// Turns A-Z into a-z in place; returns the string's length.
size_t lower_case_ascii(char *s);
// The same over [from, end) of a string.
void lower_case_ascii(std::string &s, size_t from = 0);

// What the search steps need of the document.  Positions are byte
// offsets into the logical text.
class SearchTarget {
public:
    virtual ~SearchTarget() = default;
    virtual std::string text() = 0;
    // The length of the text, and `count` bytes of it from `from` (fewer
    // at its end): a search reads only as far as its match.
    virtual size_t length() = 0;
    virtual std::string substring(size_t from, size_t count) = 0;
    virtual size_t cursor() = 0;
    // False when nothing is selected.
    virtual bool selection(size_t *left, size_t *right) = 0;
    virtual void replace(size_t from, size_t to, const std::string &with) = 0;
    virtual void select(size_t from, size_t to) = 0;
    virtual void set_cursor(size_t pos) = 0;
};

// Where a search starts: at the cursor, or one past it when a selection
// begins there (a match just found), so that Find again moves on.  Never
// beyond the end of the text.
size_t search_start(size_t cursor, bool selected, size_t left, size_t length);

// The first occurrence of `pattern` in `text` at or after `start`
// (std::string::npos when none, or when the pattern is empty).
size_t find_in_text(const std::string &text, const std::string &pattern, size_t start, bool case_sensitive);

// The same search on a document, reading it piece by piece from `start`
// on, so that its cost follows the distance to the match rather than the
// document's size.
size_t find_in_target(SearchTarget &doc, const std::string &pattern, size_t start, bool case_sensitive);

// Finds `pattern` forward from the cursor; a match is selected with the
// cursor at its start.  False (nothing changed) when there is none.
bool find_next_in(SearchTarget &doc, const std::string &pattern, bool case_sensitive);

// Replaces `pattern` at the cursor by `with`, selects the replacement and
// puts the cursor after it.  False (nothing changed) when the text at the
// cursor does not begin with the pattern, or the pattern is NULL or empty.
bool replace_next_in(SearchTarget &doc, const char *pattern, const std::string &with, bool case_sensitive);

// Finds and replaces again and again from the cursor until no match is
// left; each search starts after the previous replacement.  Returns the
// number of replacements.
size_t replace_all_in(SearchTarget &doc, const std::string &pattern, const std::string &with, bool case_sensitive);

#endif
