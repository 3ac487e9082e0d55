// The Arabic settings live in the layer: each toggle calls its setter and
// then has the text redrawn.  The neutral and formatting dialogs are made
// once and keep what was typed into them.
#include "settings.h"

#include "editor.h"
#include "neutral.h"

#include "ara.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Carries the Arabic toggles and two option dialogs from the widgets to the settings behind them.
// The toggles go to the Ara layer at once and have the text repainted, while what is typed in a
// dialog waits for its OK handler, which sends the neutral list to the layer or the formatting
// values to the editor's globals. A dialog is built the first time it is shown and is then hidden
// and shown again, so the static widgets below stay valid between openings. The flag here stops a
// direction change from starting another one.
int setting_direction_toggle = 0;
Widget neutral_field = nullptr;
Widget format_linelen = nullptr, format_spaces = nullptr, format_progtab = nullptr, format_wrapper = nullptr;

// A null widget counts as unset, so a toggle that has not been created yet can be asked about.
bool toggle_set(Widget w) { return w && XmToggleButtonGetState(w); }

// A child held at positions of its form; -1 leaves a side unattached.
Widget positioned(Widget child, int t, int b, int l, int r)
{
    const struct {
        int position;
        const char *attachment, *resource;
    } sides[] = {
        {t, XmNtopAttachment, XmNtopPosition},
        {b, XmNbottomAttachment, XmNbottomPosition},
        {l, XmNleftAttachment, XmNleftPosition},
        {r, XmNrightAttachment, XmNrightPosition},
    };
    // With the form's default fraction base of 100 a position is a percentage: top 85 and bottom
    // 98 in a form 200 high put the edges at 170 and 196. 0 is a real position, hence the test for
    // >= 0. A side left out keeps the child's natural size in that direction.
    for (const auto &s : sides)
        if (s.position >= 0) XtVaSetValues(child, s.attachment, XmATTACH_POSITION, s.resource, s.position, nullptr);
    XtManageChild(child);
    return child;
}

Widget form_dialog(const char *name, Dimension width, Dimension height)
{
    Arg args[3];
    Cardinal n = 0;
    // Motif would otherwise take the dialog down on any button press. With this off, the OK and
    // Cancel handlers must unmanage it themselves.
    XtSetArg(args[n], XmNautoUnmanage, False), ++n;
    XtSetArg(args[n], XmNwidth, width), ++n;
    XtSetArg(args[n], XmNheight, height), ++n;
    return XmCreateFormDialog(top_level_shell, const_cast<char *>(name), args, n);
}

Widget button(Widget form, const char *name, void (*action)())
{
    Widget b = XmCreatePushButtonGadget(form, const_cast<char *>(name), nullptr, 0);
    // The plain function travels as the callback's client data and is cast back to exactly the
    // same type; an action of another signature cannot be passed this way.
    XtAddCallback(
        b, XmNactivateCallback,
        [](Widget, XtPointer client, XtPointer) {
            auto act = reinterpret_cast<void (*)()>(client);
            guarded("dialog button", act);
        },
        reinterpret_cast<XtPointer>(action));
    return b;
}

// Labels show their widget names unless resources say otherwise.
Widget label(Widget form, const char *name)
{
    return XmCreateLabelGadget(form, const_cast<char *>(name), nullptr, 0);
}

Widget text_field(Widget form, const char *name)
{
    return XmCreateText(form, const_cast<char *>(name), nullptr, 0);
}

// XmTextGetString returns an allocated copy, so it is moved into a std::string and released here.
// A missing widget gives an empty string, and XtFree accepts the null that goes with it.
std::string field_text(Widget w)
{
    char *s = w ? XmTextGetString(w) : nullptr;
    std::string value = s ? s : "";
    XtFree(s);
    return value;
}

}  // namespace

void redraw_text(Widget w)
{
    // Before realization there is no window to send the event to, and a first drawing will come
    // anyway.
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
    // Comes back through the event loop; the text repaints its whole view.
    XSendEvent(ev.display, ev.window, True, NoEventMask, reinterpret_cast<XEvent *>(&ev));
}

// For the direction the layer's state is flipped and the toggle is made to agree; for the other
// three the toggle's state decides and the layer follows. An unknown code changes nothing and
// repaints nothing.
void arabic_command(int code)
{
    switch (code) {
    case CMD_ARABIC_DIRECTION:
        if (setting_direction_toggle) return;
        setting_direction_toggle = 1;
        // The toggle shows "set" exactly when the direction is right-to-left.
        if (AraGetDirection() == ARA_DIR_LTR) {
            AraSetDirection(ARA_DIR_RTL);
            // The last argument, False, keeps the toggle's value-changed callback from running.
            // The state is touched just when it disagrees: if a click has already set the toggle,
            // nothing is left to do here.
            if (!toggle_set(items.arabic_direction)) XmToggleButtonSetState(items.arabic_direction, True, False);
        } else {
            AraSetDirection(ARA_DIR_LTR);
            if (toggle_set(items.arabic_direction)) XmToggleButtonSetState(items.arabic_direction, False, False);
        }
        redraw_text(main_text);
        // Must be reached on every path that set the flag, or later direction commands would
        // return at once.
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

// ---------------------------------------------------------------------------
// Neutral characters
// ---------------------------------------------------------------------------

void create_neutral_dialog()
{
    Widget d = form_dialog("neutral_dialog", 350, 200);
    positioned(button(d, "Ok", neutral_ok), 85, 98, 5, 25);
    positioned(button(d, "Cancel", neutral_cancel), 85, 98, 75, 95);
    positioned(label(d, "Enter the Neutral list"), 5, 20, 10, 90);
    neutral_field = positioned(text_field(d, "neu_neutral"), 20, 40, 5, 95);
    positioned(label(d, "Neutral char are LTR Latin char taking a RTL\nwriting direction under a RTL Screen direction"),
               50, 70, 10, 90);
    // The layer's list once; later openings show the field as it was left.
    char list[ARA_NEUTRAL_MAX + 1] = {0};
    // The buffer is zeroed and one byte longer than ARA_NEUTRAL_MAX, leaving room for the
    // terminator after a full list.
    AraGetNeutral(list);
    XmTextSetString(neutral_field, list);
    // Set last, once the field exists; show_neutral_dialog tests this pointer to decide whether to
    // build.
    dialogs.neutral = d;
}

void show_neutral_dialog()
{
    if (!dialogs.neutral) create_neutral_dialog();
    XtManageChild(dialogs.neutral);
}

void neutral_ok()
{
    if (dialogs.neutral) XtUnmanageChild(dialogs.neutral);
    // Hiding the dialog does not destroy the field, so its text can still be read afterwards.
    const std::string typed = field_text(neutral_field);
    // Applies from the next drawing on; nothing is redrawn now.
    AraSetNeutral(neutral_list_from(typed.c_str()).c_str());
}

// The field is not put back, so text typed before Cancel is there at the next opening and a later
// OK would apply it.
void neutral_cancel()
{
    if (dialogs.neutral) XtUnmanageChild(dialogs.neutral);
}

// ---------------------------------------------------------------------------
// Formatting options
// ---------------------------------------------------------------------------

void create_format_options_dialog()
{
    // The fields are not filled from line_length and tab_width, so the dialog does not show the
    // values in force when it first opens.
    Widget d = form_dialog("format_options_dialog", 350, 300);
    positioned(button(d, "fod_ok", format_options_ok), 90, 98, 4, 16);
    positioned(button(d, "fod_cancel", format_options_cancel), 90, 98, 80, 96);
    format_progtab = positioned(XmCreateToggleButtonGadget(d, const_cast<char *>("fod_progtab"), nullptr, 0), 80, 88,
                                -1, -1);
    format_wrapper = positioned(XmCreateToggleButtonGadget(d, const_cast<char *>("fod_wrapper"), nullptr, 0), 20, 28,
                                -1, -1);
    format_spaces = positioned(text_field(d, "fod_spaces"), 78, 90, 50, 75);
    format_linelen = positioned(text_field(d, "fod_linelen"), 20, 32, 50, 75);
    positioned(label(d, "fod_tab_label"), 64, 75, 50, 75);
    positioned(label(d, "fod_linelen_label"), 30, 41, 50, 75);
    positioned(label(d, "fod_top_label"), 2, 13, 10, 90);
    positioned(XmCreateSeparatorGadget(d, const_cast<char *>("fod_sep"), nullptr, 0), 50, -1, 10, 90);
    dialogs.format_options = d;
}

void show_format_options_dialog()
{
    if (!dialogs.format_options) create_format_options_dialog();
    XtManageChild(dialogs.format_options);
}

void format_options_ok()
{
    if (dialogs.format_options) XtUnmanageChild(dialogs.format_options);
    line_length = zv_atoi(field_text(format_linelen).c_str());
    tab_width = zv_atoi(field_text(format_spaces).c_str());
    // The replacement is also written into the field, so that the dialog shows the value in use: a
    // tab field reading 0 becomes "4", a line length of 0 becomes "78".
    if (tab_width == 0) {
        XmTextSetString(format_spaces, const_cast<char *>("4"));
        tab_width = 4;
    }
    if (line_length == 0) {
        XmTextSetString(format_linelen, const_cast<char *>("78"));
        line_length = 78;
    }
    if (toggle_set(format_progtab)) {
        programming_tab = 1;
        XtOverrideTranslations(main_text, progtab_translations);
    } else {
        programming_tab = 0;
        // Overriding merges into the bindings already there, so clearing the option needs the
        // default table laid over the other one. Both bind the same events, which makes the swap
        // complete.
        XtOverrideTranslations(main_text, default_translations);
    }
    word_wrap = toggle_set(format_wrapper) ? 1 : 0;
}

void format_options_cancel()
{
    if (dialogs.format_options) XtUnmanageChild(dialogs.format_options);
}
