// Action names in long slots, the direction chord and the focus policy.
#include "actions.h"

#include <X11/keysym.h>
#include <Xm/Xm.h>

#include <cstring>

namespace zvcommon {

namespace {
constexpr size_t kActionNameSlot = 64;
}  // namespace

void KeepActionNamesInLongSlots(XtActionsRec *actions, Cardinal count) {
    if (actions == nullptr || count == 0) return;
    // Never freed: the toolkit keeps the names for the life of the process.
    char(*slots)[kActionNameSlot] = new char[count][kActionNameSlot]();
    for (Cardinal i = 0; i < count; ++i) {
        const char *name = actions[i].string;
        if (name == nullptr || std::strlen(name) >= kActionNameSlot) continue;
        std::memcpy(slots[i], name, std::strlen(name) + 1);
        actions[i].string = slots[i];
    }
}

bool ShiftChordContinues(const XEvent *event) {
    if (!event || event->type != KeyPress || !(event->xkey.state & ShiftMask)) return false;
    const KeySym sym = XLookupKeysym(const_cast<XKeyEvent *>(&event->xkey), 0);
    return sym == XK_Shift_L || sym == XK_Shift_R;
}

unsigned char FocusPolicy(Widget w) {
    Widget shell = w;
    while (shell && !XtIsVendorShell(shell)) shell = XtParent(shell);
    unsigned char policy = XmEXPLICIT;
    if (shell) XtVaGetValues(shell, XmNkeyboardFocusPolicy, &policy, nullptr);
    return policy;
}

}  // namespace zvcommon
