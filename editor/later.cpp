// Menu commands whose work is built elsewhere or not yet: the Arabic
// settings toggles, and plain notices for what is not built yet.
#include "editor.h"

#include "ara.h"

#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstring>

void not_built_yet(const char *what)
{
    std::fprintf(stderr, "zarvex: %s is not built yet.\n", what);
}

namespace {

int setting_direction_toggle = 0;

// The text widget repaints its whole area when the event comes back.
void redraw_text(Widget w)
{
    if (!w || !XtIsRealized(w)) return;
    XExposeEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = Expose;
    ev.display = XtDisplay(w);
    ev.window = XtWindow(w);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
    ev.x = x;
    ev.y = y;
    ev.width = width;
    ev.height = height;
    ev.count = 0;
    XSendEvent(ev.display, ev.window, True, NoEventMask, reinterpret_cast<XEvent *>(&ev));
}

bool toggle_set(Widget w) { return w && XmToggleButtonGetState(w); }

}  // namespace

void arabic_command(int code)
{
    switch (code) {
    case CMD_ARABIC_DIRECTION:
        if (setting_direction_toggle) return;
        setting_direction_toggle = 1;
        if (AraGetDirection() == ARA_DIR_LTR) {
            AraSetDirection(ARA_DIR_RTL);
            if (!toggle_set(items.arabic_direction)) XmToggleButtonSetState(items.arabic_direction, True, False);
        } else {
            AraSetDirection(ARA_DIR_LTR);
            if (toggle_set(items.arabic_direction)) XmToggleButtonSetState(items.arabic_direction, False, False);
        }
        redraw_text(main_text);
        setting_direction_toggle = 0;
        break;
    case CMD_DATA_PROCESSING:
        toggle_set(items.data_processing) ? AraDataProcOn() : AraDataProcOff();
        redraw_text(main_text);
        break;
    case CMD_HINDI_DIGITS:
        toggle_set(items.hindi_digits) ? AraHindiOn() : AraHindiOff();
        redraw_text(main_text);
        break;
    case CMD_TASHKIL:
        toggle_set(items.tashkil) ? AraTashkilOn() : AraTashkilOff();
        redraw_text(main_text);
        break;
    default:
        break;
    }
}

void set_codeset_toggles(int codeset)
{
    if (items.code_iso) XmToggleButtonSetState(items.code_iso, codeset == 1, False);
    if (items.code_msc) XmToggleButtonSetState(items.code_msc, codeset == 2, False);
    if (items.code_isi) XmToggleButtonSetState(items.code_isi, codeset == 3, False);
    current_codeset = codeset;
}

// Switching the input codeset is not built yet: the toggles keep showing
// the codeset in force.
void codeset_command(int)
{
    if (setting_codeset_toggles) return;
    not_built_yet("Codeset conversion");
    setting_codeset_toggles = 1;
    set_codeset_toggles(current_codeset);
    setting_codeset_toggles = 0;
}
