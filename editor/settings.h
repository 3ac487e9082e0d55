// The Arabic menu, the neutral-characters dialog and the formatting
// options dialog (settings.cpp).
#ifndef ZARVEX_EDITOR_SETTINGS_H
#define ZARVEX_EDITOR_SETTINGS_H

#include <X11/Intrinsic.h>

// The Arabic toggles: direction, data processing, Hindi digits, Tashkil.
void arabic_command(int code);
// Makes the text widget repaint its whole area with the layer's settings
// as they now stand (nothing for NULL).
void redraw_text(Widget w);

void show_neutral_dialog();
void create_neutral_dialog();
void neutral_ok();
void neutral_cancel();

void show_format_options_dialog();
void create_format_options_dialog();
void format_options_ok();
void format_options_cancel();

#endif
