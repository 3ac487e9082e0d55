// Whether code or data lies in the test program itself rather than in a
// library it loaded: a class record of ours, not the toolkit's.
#ifndef ZARVEX_TESTS_OWN_CODE_H
#define ZARVEX_TESTS_OWN_CODE_H

#include <dlfcn.h>

namespace zvtest {

inline bool DefinedInProgram(const void *p) {
    Dl_info what{}, program{};
    static const int anchor = 0;
    return dladdr(p, &what) != 0 && dladdr(&anchor, &program) != 0 && what.dli_fbase == program.dli_fbase;
}

}  // namespace zvtest

#endif
