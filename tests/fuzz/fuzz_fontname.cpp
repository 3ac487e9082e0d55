// Font-name forcing and the XLFD field helpers on any name: every result
// fits the 256-character name buffers, a replaced field leaves the rest of
// the name as it was, a forced name carries the Arabic charset (or is the
// fallback font), and the fuller rewrite stays inside the caller's buffer
// and writes every field by its rule (the name as a plain model rewrites it
// step by step, each step only when its result fits).
#include "fuzz_layer.h"

#include <algorithm>

namespace {

const size_t kNameMax = 256;

// Where field k starts in a name, or npos with fewer than k+1 dashes.
size_t FieldAt(const std::string &name, int k)
{
    if (k < 0) return std::string::npos;
    size_t p = 0;
    for (int d = 0; d <= k; ++d) {
        p = name.find('-', p);
        if (p == std::string::npos) return p;
        ++p;
    }
    return p;
}

// The name with field k replaced, or false when it has too few dashes or
// the result would not fit.
bool Replaced(const std::string &name, int k, const std::string &text, std::string *out)
{
    const size_t at = FieldAt(name, k);
    if (at == std::string::npos) return false;
    const size_t end = name.find('-', at);
    std::string r = name.substr(0, at) + text + (end == std::string::npos ? "" : name.substr(end));
    if (r.size() > kNameMax) return false;
    *out = r;
    return true;
}

std::string Field(const std::string &name, int k)
{
    const size_t at = FieldAt(name, k);
    if (at == std::string::npos) return "";
    const size_t end = name.find('-', at);
    return name.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The pixel size as the table writes it: one- and two-digit numbers snap,
// any other number is written whole.
std::string PixelSize(const std::string &field)
{
    size_t p = 0;
    while (p < field.size() && field[p] == '0') ++p;
    size_t e = p;
    while (e < field.size() && field[e] >= '0' && field[e] <= '9') ++e;
    if (e - p > 2) return field.substr(p, e - p);
    const int v = e == p ? 0 : std::stoi(field.substr(p, e - p));
    int to = v;
    if (v == 9) to = 8;
    else if (v == 11) to = 10;
    else if (v == 13) to = 12;
    else if (v == 15 || v == 16) to = 14;
    else if (v == 17 || (v >= 19 && v <= 22)) to = 18;
    else if (v >= 23 && v <= 31) to = 24;
    else if (v == 32 || v == 33) to = 34;
    return std::to_string(to);
}

std::string Lower(std::string s)
{
    for (char &ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

bool Begins(const std::string &s, const char *prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The fuller rewrite of a name into a buffer of `size` bytes: the name cut
// to the buffer and lower-cased; with forcing on and another charset,
// "fixed" becomes the default name (or the fallback) when it fits, any
// other name has its fields set in order, each only when the result fits
// the buffer and the 256-character names.
std::string Rewrite(const std::string &name, int size, bool force, const char *defaultName)
{
    std::string buf = Lower(name.substr(0, static_cast<size_t>(size - 1)));
    const size_t room = std::min(static_cast<size_t>(size - 1), kNameMax);
    const size_t charset = FieldAt(buf, 12);
    if (!force || (charset != std::string::npos && buf.substr(charset) == "iso8859-6")) return buf;
    if (buf == "fixed") {
        if (defaultName && std::strlen(defaultName) <= static_cast<size_t>(size - 1)) return defaultName;
        return std::strlen("ara0915_96") <= static_cast<size_t>(size - 1) ? "ara0915_96" : buf;
    }
    auto set = [&](int k, const std::string &text) {
        std::string r;
        if (Replaced(buf, k, text, &r) && r.size() <= room) buf = r;
    };
    set(0, "tvk");
    set(1, "*");
    if (Begins(Field(buf, 3), "o") && Begins(Field(buf, 2), "bold")) set(3, "r");
    set(4, "*");
    set(5, "*");
    if (FieldAt(buf, 6) != std::string::npos && !Begins(Field(buf, 6), "*")) set(6, PixelSize(Field(buf, 6)));
    set(7, "*");
    set(8, "*");
    set(9, "*");
    if (Begins(Field(buf, 10), "c")) set(10, "m");
    set(11, "*");
    set(12, "iso8859");
    set(13, "6");
    return buf;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zvfuzz::CleanEnvironment(nullptr);
    AraGetState();  // the lazy initialisation, once
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool force = in.ConsumeBool();
    const int k = in.ConsumeIntegralInRange(-2, 16);
    const int bufSize = in.ConsumeIntegralInRange(1, 300);
    const std::string text(in.ConsumeRandomLengthString(300).c_str());
    const int defaultKind = in.ConsumeIntegralInRange(0, 3);
    const std::string defaultName(in.ConsumeRandomLengthString(300).c_str());
    const std::string name(in.ConsumeRemainingBytesAsString().c_str());
    auto cname = zvfuzz::Exact(name, true);
    ara_cntx.forcefont = force ? 1 : 0;

    // A field is the rest of the name from its opening dash.
    const char *f = AraXlfdField(cname.get(), k);
    const size_t at = FieldAt(name, k);
    if (at == std::string::npos)
        ZV_FUZZ_CHECK(*f == '\0');
    else
        ZV_FUZZ_CHECK(f == cname.get() + at);

    // Replacing a field, into a buffer and in place.
    std::unique_ptr<char[]> out(new char[kNameMax + 1]);
    std::string want;
    const bool fits = Replaced(name, k, text, &want);
    const int r = AraXlfdReplaceField(cname.get(), k, text.c_str(), out.get());
    ZV_FUZZ_CHECK(r == (fits ? 0 : 1));
    if (fits)
        ZV_FUZZ_CHECK(want == out.get());
    else
        ZV_FUZZ_CHECK(std::string(out.get()) == (name.size() <= kNameMax ? name : ""));
    if (name.size() <= kNameMax) {
        std::unique_ptr<char[]> own(new char[kNameMax + 1]);
        std::memcpy(own.get(), name.c_str(), name.size() + 1);
        ZV_FUZZ_CHECK(AraXlfdSetField(own.get(), k, text.c_str()) == (fits ? 0 : 1));
        ZV_FUZZ_CHECK(std::string(own.get()) == (fits ? want : name));
    }

    // Forcing.
    const char *forced = AraForceFontName(cname.get());
    ZV_FUZZ_CHECK(forced != nullptr);
    std::string w1, w2;
    if (!force || std::string(AraXlfdCharset(cname.get())) == "iso8859-6") {
        ZV_FUZZ_CHECK(forced == cname.get());
    } else if (Replaced(name, 12, "iso8859", &w1) && Replaced(w1, 13, "6", &w2)) {
        ZV_FUZZ_CHECK(w2 == forced);
        // Dashes past the encoding stay, so only a name of exactly fourteen
        // fields ends in the Arabic charset.
        if (std::count(name.begin(), name.end(), '-') == 14)
            ZV_FUZZ_CHECK(std::string(AraXlfdCharset(forced)) == "iso8859-6");
    } else {
        ZV_FUZZ_CHECK(std::string(forced) == "ara0915f8X");
    }

    // The fuller rewrite, into a buffer of exactly the size given, with or
    // without a default name for "fixed".
    if (defaultKind == 0)
        setenv("AR_DEFAULTFONTNAME", defaultName.c_str(), 1);
    else
        unsetenv("AR_DEFAULTFONTNAME");
    std::unique_ptr<char[]> buf(new char[static_cast<size_t>(bufSize)]);
    AraRewriteFontName(cname.get(), buf.get(), bufSize);
    const std::string got(buf.get());  // terminated inside the buffer, or the sanitizer stops here
    ZV_FUZZ_CHECK(got.size() < static_cast<size_t>(bufSize));
    ZV_FUZZ_CHECK(got == Rewrite(name, bufSize, force, defaultKind == 0 ? defaultName.c_str() : nullptr));
    return 0;
}
