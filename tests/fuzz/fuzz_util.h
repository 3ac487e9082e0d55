// Shared pieces of the fuzz targets: a failed invariant aborts with its
// reason (libFuzzer then keeps the input), a clean environment, texts of the
// lengths that matter (empty, one byte, past 512, past 64K) and copies in
// blocks of exactly their size.
#ifndef ZARVEX_TESTS_FUZZ_UTIL_H
#define ZARVEX_TESTS_FUZZ_UTIL_H

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define ZV_FUZZ_CHECK(cond)                                                                     \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond);   \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

namespace zvfuzz {

// The layer reads its settings from the environment once: every run starts
// from the same clean one (with the layer's root directory when given).
inline void CleanEnvironment(const char *root)
{
    std::vector<std::string> names;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "AR_", 3) == 0) names.emplace_back(*e, std::strcspn(*e, "="));
    for (const auto &n : names) unsetenv(n.c_str());
    if (root) setenv("AR_ROOT", root, 1);
    setenv("LC_ALL", "C", 1);
}

// A text from the rest of the input: mostly as it is, sometimes one byte,
// or repeated to just past 512 or (rarely: such a text is slow under the
// sanitizers) just past 64K bytes.
inline std::string TakeText(FuzzedDataProvider &in)
{
    const int mode = in.ConsumeIntegralInRange(0, 31);
    const int extra = in.ConsumeIntegralInRange(0, 600);
    std::string body = in.ConsumeRemainingBytesAsString();
    switch (mode) {
    case 29: return body.substr(0, 1);
    case 30:
    case 31: {
        if (body.empty()) body = "\xC7 a";
        const size_t want = (mode == 30 ? 513 : 65537) + static_cast<size_t>(extra);
        std::string s;
        s.reserve(want);
        while (s.size() < want) s += body;
        s.resize(want);
        return s;
    }
    default: return body;
    }
}

// A copy in a block of exactly its size (plus the terminator when asked),
// so that the sanitizer sees any access past it.
inline std::unique_ptr<char[]> Exact(const std::string &s, bool terminated)
{
    std::unique_ptr<char[]> p(new char[s.size() + (terminated ? 1 : 0)]);
    if (!s.empty()) std::memcpy(p.get(), s.data(), s.size());
    if (terminated) p[s.size()] = '\0';
    return p;
}

}  // namespace zvfuzz

#endif
