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

// A text from the rest of the input.  One flag byte chooses its length: as
// it is (most values), one byte, or repeated to just past 512 (eight
// values) or past 64K (one value, and then only for one body in sixteen).
// A mutation keeps its parent's flag but mostly changes the body, so a
// text past 64K (slow under the sanitizers: a second or more) stays rare
// in a run however many of them the corpus holds.
inline std::string TakeText(FuzzedDataProvider &in)
{
    const unsigned flag = in.ConsumeIntegral<unsigned char>();
    const int extra = in.ConsumeIntegralInRange(0, 600);
    std::string body = in.ConsumeRemainingBytesAsString();
    unsigned hash = 2166136261u;  // FNV-1a
    for (unsigned char ch : body) hash = (hash ^ ch) * 16777619u;
    const bool page = flag >= 0x60 && flag < 0x68, huge = flag == 0x5A && hash % 16 == 0;
    if (flag >= 0x01 && flag <= 0x04) return body.substr(0, 1);
    if (!page && !huge) return body;
    if (body.empty()) body = "\xC7 a";
    const size_t want = (huge ? 65537 : 513) + static_cast<size_t>(extra);
    std::string s;
    s.reserve(want);
    while (s.size() < want) s += body;
    s.resize(want);
    return s;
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
