// The editor's built-in bitmaps (images.cpp).
#ifndef ZARVEX_EDITOR_IMAGES_H
#define ZARVEX_EDITOR_IMAGES_H

// Declares bitmaps whose array sizes follow from one bit per pixel: 48 x 48 / 8 = 288.
constexpr int icon_width = 48, icon_height = 48;
extern const unsigned char icon_bits[288];

constexpr int warning_width = 32, warning_height = 32;
extern const unsigned char warning_bits[128];

#endif
