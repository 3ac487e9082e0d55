// The boundary between the widgets and the toolkit: no C++ failure may
// unwind through Xt, so every class method, action, callback and exported
// function of a widget runs its body through one of these.
#ifndef ZARVEX_WIDGETS_COMMON_GUARD_H
#define ZARVEX_WIDGETS_COMMON_GUARD_H

#include <exception>

#include "toolkit.h"

namespace zvcommon {

// Runs `f`; a C++ failure becomes a toolkit warning instead of unwinding
// through the toolkit.
template <typename F>
void Guarded(Widget w, const char *where, F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        Warn(w, e.what());
    } catch (...) {
        Warn(w, where);
    }
}

// The same for a function with a result: `fallback` when `f` failed.
template <typename R, typename F>
R GuardedValue(Widget w, const char *where, R fallback, F &&f) {
    try {
        return f();
    } catch (const std::exception &e) {
        Warn(w, e.what());
    } catch (...) {
        Warn(w, where);
    }
    return fallback;
}

}  // namespace zvcommon

#endif
