// The layer's settings taken from a fuzz input.
#ifndef ZARVEX_TESTS_FUZZ_LAYER_H
#define ZARVEX_TESTS_FUZZ_LAYER_H

#include "ara.h"
#include "fuzz_util.h"

namespace zvfuzz {

// Every setting the conversions read, from the input.
inline void ApplySettings(FuzzedDataProvider &in)
{
    static unsigned char fontMap[ARA_MAP_SIZE];
    AraSetDirection(in.ConsumeBool() ? ARA_DIR_RTL : ARA_DIR_LTR);
    // Any state byte, the undefined bits included; contextual processing
    // on most of the time, since off is a plain copy.
    int state = in.ConsumeIntegral<unsigned char>();
    if (in.ConsumeIntegralInRange(0, 3) != 0) state |= ARA_FLAG_CONTEXT;
    AraSetState(state);
    AraSetSeparator(in.ConsumeBool() ? 0xAC : in.ConsumeIntegral<unsigned char>());
    AraSetKbdLang(in.ConsumeBool() ? ARA_KBD_ARABIC : ARA_KBD_LATIN);
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: AraSetNeutral(""); break;
    case 1: AraSetNeutral(" ()-.,"); break;
    default: AraSetNeutral(in.ConsumeRandomLengthString(140).c_str()); break;  // past the 95 kept
    }
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: AraSetFontMap(ara_omap_default); break;
    case 1: AraSetFontMap(ara_omap_96); break;
    default:
        for (unsigned char &b : fontMap) b = in.ConsumeIntegral<unsigned char>();
        AraSetFontMap(fontMap);
        break;
    }
}

}  // namespace zvfuzz

#endif
