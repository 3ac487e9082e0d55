// The editor's codeset maps on any text: every map keeps the length and
// the bytes below 0xA0 and maps a byte the same wherever it stands; a
// document decoded with one codeset and re-decoded with another equals the
// same bytes read with the other, wherever the first decoding lost nothing.
#include "codeset.h"
#include "fuzz_util.h"

// The editor keeps this with its undo snapshots; the maps only read it.
int current_codeset = CODESET_ISO8859_6;

namespace {

using Convert = void (*)(char *);

std::string Applied(Convert f, const std::string &s)
{
    auto buf = zvfuzz::Exact(s, true);
    f(buf.get());
    return buf.get();
}

std::string Decoded(const std::string &s, int codeset)
{
    auto buf = zvfuzz::Exact(s, true);
    decode_input(buf.get(), codeset);
    return buf.get();
}

std::string Redecoded(const std::string &s, int from, int to)
{
    auto buf = zvfuzz::Exact(s, true);
    redecode(buf.get(), from, to);
    return buf.get();
}

void CheckMap(Convert f, const std::string &s)
{
    const std::string out = Applied(f, s);
    ZV_FUZZ_CHECK(out.size() == s.size());
    unsigned char image[256] = {};
    bool seen[256] = {};
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]), o = static_cast<unsigned char>(out[i]);
        if (b < 0xA0) ZV_FUZZ_CHECK(o == b);
        if (seen[b]) ZV_FUZZ_CHECK(image[b] == o);
        seen[b] = true;
        image[b] = o;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int from = in.ConsumeIntegralInRange(-1, 5);
    const int to = in.ConsumeIntegralInRange(-1, 5);
    const int start = in.ConsumeIntegralInRange(-1, 4);
    const std::string raw(zvfuzz::TakeText(in).c_str());

    for (Convert f : {cp1256_to_iso8859_6, iso8859_6_to_cp1256, isiri3342_to_iso8859_6, iso8859_6_to_isiri3342})
        CheckMap(f, raw);
    for (Convert f : {cp1256_to_iso8859_6, iso8859_6_to_cp1256, isiri3342_to_iso8859_6, iso8859_6_to_isiri3342})
        f(nullptr);

    // Decoding: the codeset's own map, nothing for the others.
    const std::string dFrom = Decoded(raw, from);
    if (from == CODESET_CP1256)
        ZV_FUZZ_CHECK(dFrom == Applied(cp1256_to_iso8859_6, raw));
    else if (from == CODESET_ISIRI3342)
        ZV_FUZZ_CHECK(dFrom == Applied(isiri3342_to_iso8859_6, raw));
    else
        ZV_FUZZ_CHECK(dFrom == raw);

    // Re-decoding between menu codesets gives what reading with the new
    // one gives, when undoing the old one restores every byte.
    const std::string re = Redecoded(dFrom, from, to);
    ZV_FUZZ_CHECK(re.size() == raw.size());
    const bool menu = from >= CODESET_ISO8859_6 && from <= CODESET_ISIRI3342 && to >= CODESET_ISO8859_6 &&
                      to <= CODESET_ISIRI3342;
    if (!menu || from == to) {
        ZV_FUZZ_CHECK(re == dFrom);
    } else {
        bool present[256] = {};
        for (char ch : raw) present[static_cast<unsigned char>(ch)] = true;
        bool lossless = true;
        for (int b = 1; b < 256 && lossless; ++b) {
            const std::string one(1, static_cast<char>(b));
            lossless = !present[b] || Redecoded(Decoded(one, from), from, CODESET_ISO8859_6) == one;
        }
        if (lossless) ZV_FUZZ_CHECK(re == Decoded(raw, to));
    }

    // Detection decides at most once, for one of the two codesets it knows.
    current_codeset = start;
    const int decided = detect_codeset(raw.c_str());
    ZV_FUZZ_CHECK(decided == 0 || decided == 1);
    if (decided)
        ZV_FUZZ_CHECK(current_codeset == CODESET_ISO8859_6 || current_codeset == CODESET_CP1256);
    else
        ZV_FUZZ_CHECK(current_codeset == start);
    current_codeset = start;
    auto buf = zvfuzz::Exact(raw, true);
    detect_and_convert(buf.get());
    ZV_FUZZ_CHECK(std::strlen(buf.get()) == raw.size());
    ZV_FUZZ_CHECK(detect_codeset(nullptr) == 0);
    (void)codeset_label_text(from);
    return 0;
}
