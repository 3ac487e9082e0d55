// Calls into the Arabic layer that the text widgets make alike.
#ifndef ZARVEX_WIDGETS_COMMON_LAYER_CALLS_H
#define ZARVEX_WIDGETS_COMMON_LAYER_CALLS_H

#include "ara.h"

namespace zvcommon {

// Text the widget converted itself must not be converted again by the
// layer's X entry points: contextual processing is switched off for the
// scope when it is on, and back on at its end.  The conversions themselves
// run outside, with the flag as the user set it.
class ContextOff {
public:
    ContextOff() : flag_((AraGetState() & ARA_FLAG_CONTEXT) != 0) { Open(); }
    ~ContextOff() { Close(); }
    // Switches processing back on before the scope ends (for a conversion
    // in the middle of drawing), and off again.
    void Close() {
        if (off_) AraContextOn();
        off_ = false;
    }
    void Open() {
        if (flag_ && !off_) AraContextOff();
        off_ = flag_;
    }
    ContextOff(const ContextOff &) = delete;
    ContextOff &operator=(const ContextOff &) = delete;

private:
    bool flag_;
    bool off_ = false;
};

}  // namespace zvcommon

#endif
