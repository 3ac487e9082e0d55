// Action names in long slots, the Arabic switches, the direction chord and
// the focus policy.
#include "actions.h"

#include <X11/keysym.h>
#include <Xm/Xm.h>

#include <cstring>

#include "ara.h"

namespace zvcommon {

namespace {
// A slot holds a name of at most 63 characters plus its terminating zero.
constexpr size_t kActionNameSlot = 64;
}  // namespace

void KeepActionNamesInLongSlots(XtActionsRec *actions, Cardinal count) {
    if (actions == nullptr || count == 0) return;
    // Never freed: the toolkit keeps the names for the life of the process.
    char(*slots)[kActionNameSlot] = new char[count][kActionNameSlot]();
    for (Cardinal i = 0; i < count; ++i) {
        const char *name = actions[i].string;
        // A name of 63 characters fills its slot exactly, since the copy below takes the
        // terminator too. A missing or longer name is skipped and its table entry is left alone.
        if (name == nullptr || std::strlen(name) >= kActionNameSlot) continue;
        std::memcpy(slots[i], name, std::strlen(name) + 1);
        actions[i].string = slots[i];
    }
}

bool ShiftChordContinues(const XEvent *event) {
    // X reports in `state` the modifiers held just before the event. The first Shift pressed
    // therefore arrives without ShiftMask and gives false, and the second arrives with it.
    if (!event || event->type != KeyPress || !(event->xkey.state & ShiftMask)) return false;
    // Index 0 gives the key's unshifted keysym, so the held Shift does not affect the lookup.
    const KeySym sym = XLookupKeysym(const_cast<XKeyEvent *>(&event->xkey), 0);
    return sym == XK_Shift_L || sym == XK_Shift_R;
}

void SwitchKbdLang(const String *params, Cardinal num_params) {
    if (!AraGetToggleEnabled()) return;
    if (num_params == 0)
        AraSetKbdLang(AraGetKbdLang() == ARA_KBD_LATIN ? ARA_KBD_ARABIC : ARA_KBD_LATIN);
    else if (std::strcmp(params[0], "arabic") == 0)
        AraSetKbdLang(ARA_KBD_ARABIC);
    else if (std::strcmp(params[0], "latin") == 0)
        AraSetKbdLang(ARA_KBD_LATIN);
}

void SwitchTextDirection(const String *params, Cardinal num_params) {
    if (num_params == 0)
        AraSetDirection(AraGetDirection() == ARA_DIR_LTR ? ARA_DIR_RTL : ARA_DIR_LTR);
    else if (std::strcmp(params[0], "arabic") == 0)
        AraSetDirection(ARA_DIR_RTL);
    else if (std::strcmp(params[0], "latin") == 0)
        AraSetDirection(ARA_DIR_LTR);
}

unsigned char FocusPolicy(Widget w) {
    // The walk starts at `w` itself, so a vendor shell passed in answers with its own policy.
    Widget shell = w;
    while (shell && !XtIsVendorShell(shell)) shell = XtParent(shell);
    unsigned char policy = XmEXPLICIT;
    if (shell) XtVaGetValues(shell, XmNkeyboardFocusPolicy, &policy, nullptr);
    return policy;
}

}  // namespace zvcommon
