// The neutral-character list the neutral dialog hands to the Arabic layer.
// No X here.
#ifndef ZARVEX_EDITOR_NEUTRAL_H
#define ZARVEX_EDITOR_NEUTRAL_H

#include <string>

// 1 when `c` does not occur in `s` or `s` is NULL, else 0.
int char_absent(const char *s, int c);

// The list made of typed text: bytes up to 0x80, each once, in the order
// typed, at most as many as the layer keeps (95).
std::string neutral_list_from(const char *typed);

// Not reached from any menu: add a blank to the layer's list when it has
// none, or take every blank out of it.
void neutral_add_blank();
void neutral_remove_blank();

#endif
