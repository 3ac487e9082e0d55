// AR_MOTIFKBDMAP in the keyboard tests of both text widgets: the setting
// for the life of an instance, and the bytes a widget should insert for
// keys typed under it.
#ifndef ZARVEX_TESTS_MOTIF_KBDMAP_H
#define ZARVEX_TESTS_MOTIF_KBDMAP_H

#include <Xm/XmIm.h>

#include <cstdlib>
#include <string>

#include "../widgets/common/kbdmap.h"
#include "ara.h"
#include "key_events.h"

namespace zvkeys {

// AR_MOTIFKBDMAP set to `value` (unset for nullptr) until the instance
// goes; the widgets read it again at their next key either way.
class MotifKbdMapSetting {
public:
    explicit MotifKbdMapSetting(const char *value) {
        const char *v = std::getenv("AR_MOTIFKBDMAP");
        had_ = v != nullptr;
        if (had_) saved_ = v;
        Put(value);
    }
    ~MotifKbdMapSetting() { Put(had_ ? saved_.c_str() : nullptr); }
    MotifKbdMapSetting(const MotifKbdMapSetting &) = delete;
    MotifKbdMapSetting &operator=(const MotifKbdMapSetting &) = delete;

private:
    static void Put(const char *value) {
        if (value)
            setenv("AR_MOTIFKBDMAP", value, 1);
        else
            unsetenv("AR_MOTIFKBDMAP");
        _XmTextMotifKbdMap = 0;
    }
    std::string saved_;
    bool had_ = false;
};

// What the layer's lookup gives for a key, without the widget.
inline std::string LayerBytes(Widget w, Key k) {
    XEvent e = Press(w, k);
    char buf[64];
    Status status;
    int n = XmImMbLookupString(w, &e.xkey, buf, sizeof buf, nullptr, &status);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// The text `keys` (plain characters) should insert: the layer's bytes,
// those below 0xA0 mapped once more when the widget maps (`mapping`) and
// the Arabic keyboard is active.
inline std::string MotifKbdMapExpected(Widget w, const std::string &keys, bool mapping) {
    std::string expected;
    for (char c : keys) {
        for (char b : LayerBytes(w, {static_cast<KeySym>(static_cast<unsigned char>(c)), 0})) {
            unsigned char u = static_cast<unsigned char>(b);
            if (mapping && AraGetKbdLang() == ARA_KBD_ARABIC && u <= 0x9F)
                expected += AraExpandChar(AraMapKbdChar(u));
            else
                expected += b;
        }
    }
    return expected;
}

}  // namespace zvkeys

#endif
