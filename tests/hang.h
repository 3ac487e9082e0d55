// Waits in the tests for what must come are bounded only against a hang:
// a loaded machine may be slower by any factor short of that, so no bound
// here judges how fast the program is.  The bound stays well inside the
// test's own time limit in ctest (kTestSeconds).
#ifndef ZARVEX_TESTS_HANG_H
#define ZARVEX_TESTS_HANG_H

#include <unistd.h>

#include <chrono>

namespace zvtest {

constexpr int kHangSeconds = 120;
constexpr int kHangMs = kHangSeconds * 1000;

// Asks `done` every few milliseconds until it holds; false only when it
// still does not after `ms`.
template <typename F>
bool SleepUntil(F done, int ms = kHangMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(5000);
    }
}

}  // namespace zvtest

#endif
