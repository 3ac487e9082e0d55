/*
 * Font-name forcing: X Logical Font Description names are rewritten so that
 * any font the process opens carries the ISO 8859-6 charset whose glyph
 * layout the shaping output expects.  Field k of a name is the text after
 * its (k+1)-th dash; field 12 is the charset registry, field 13 the
 * encoding.  Every copy is bounded by the 256-character name buffers; a
 * result that would not fit is refused like a name with too few dashes.
 */
#include "ara.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kNameMax = 256; /* characters of a font name, NUL not counted */
constexpr int kFields = 14;
constexpr const char *kForcedFallback = "ara0915f8X";
constexpr const char *kRewriteFallback = "ara0915_96";
constexpr const char *kArabicCharset = "iso8859-6";

/* Where field k starts (just past its opening dash), or null when the name
 * has fewer than k+1 dashes. */
const char *FieldStart(const char *name, int k)
{
    if (name == nullptr || k < 0)
        return nullptr;
    const char *p = name;
    for (int dashes = 0; dashes <= k; ++dashes) {
        p = std::strchr(p, '-');
        if (p == nullptr)
            return nullptr;
        ++p;
    }
    return p;
}

/* The name with field k replaced by text, written into out (room for
 * `room` characters and a NUL).  False, with out untouched, when the name
 * has too few dashes or the result would not fit. */
bool ReplaceField(const char *name, int k, const char *text, char *out, size_t room)
{
    const char *start = FieldStart(name, k);
    if (start == nullptr || text == nullptr)
        return false;
    /* The rest begins at the dash that closes the field; an unclosed last
     * field has no rest. */
    const char *rest = std::strchr(start, '-');
    size_t head = static_cast<size_t>(start - name);
    size_t mid = std::strlen(text);
    size_t tail = rest != nullptr ? std::strlen(rest) : 0;
    if (head + mid + tail > room)
        return false;
    /* out may be the name itself: build in a scratch buffer first. */
    char work[kNameMax + 1];
    std::memcpy(work, name, head);
    std::memcpy(work + head, text, mid);
    if (tail != 0)
        std::memcpy(work + head + mid, rest, tail);
    work[head + mid + tail] = '\0';
    std::memcpy(out, work, head + mid + tail + 1);
    return true;
}

/* Copies src into dst (room characters and a NUL) only when it fits. */
bool CopyWhole(char *dst, const char *src, size_t room)
{
    size_t n = std::strlen(src);
    if (n > room)
        return false;
    std::memcpy(dst, src, n + 1);
    return true;
}

/* Pixel sizes the Arabic fonts exist in: odd and in-between sizes move to
 * the nearest available one. */
struct PixelSnap {
    long lo, hi, to;
};
constexpr PixelSnap kPixelSnap[] = {
    /* read     written */
    {9, 9, 8},
    {11, 11, 10},
    {13, 13, 12},
    {15, 16, 14},
    {17, 17, 18},
    {19, 22, 18},
    {23, 31, 24},
    {32, 33, 34},
};

long SnapPixelSize(long px)
{
    for (const PixelSnap &s : kPixelSnap)
        if (px >= s.lo && px <= s.hi)
            return s.to;
    return px;
}

/* The pixel-size field as written back: its leading decimal digits read as
 * a number (0 when there are none), snapped, in decimal.  Only one- and
 * two-digit sizes snap; any longer number is written back whole, without
 * its leading zeros, however many digits it has. */
void PixelSizeText(const char *field, char *out, size_t size)
{
    const char *p = field;
    while (*p == '0')
        ++p;
    size_t digits = 0;
    while (p[digits] >= '0' && p[digits] <= '9')
        ++digits;
    if (digits <= 2) {
        long v = 0;
        for (size_t i = 0; i < digits; ++i)
            v = v * 10 + (p[i] - '0');
        std::snprintf(out, size, "%ld", SnapPixelSize(v));
        return;
    }
    std::snprintf(out, size, "%.*s", static_cast<int>(digits), p);
}

/* Sets field k of the name held in buf (size bytes), when it fits. */
void SetFieldIn(char *buf, size_t size, int k, const char *text)
{
    size_t room = size - 1 < static_cast<size_t>(kNameMax) ? size - 1 : kNameMax;
    ReplaceField(buf, k, text, buf, room);
}

bool StartsWith(const char *s, const char *prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

} // namespace

extern "C" {

static char ara_font_name[kNameMax + 1];

const char *AraXlfdField(const char *name, int k)
{
    const char *start = FieldStart(name, k);
    return start != nullptr ? start : "";
}

const char *AraXlfdCharset(const char *name)
{
    return AraXlfdField(name, kFields - 2);
}

int AraXlfdReplaceField(const char *name, int k, const char *text, char *out)
{
    if (out == nullptr)
        return 1;
    if (ReplaceField(name, k, text, out, kNameMax))
        return 0;
    /* Refused: the name itself, when it fits, else nothing. */
    if (name == nullptr || !CopyWhole(out, name, kNameMax))
        out[0] = '\0';
    return 1;
}

int AraXlfdSetField(char *name, int k, const char *text)
{
    if (name == nullptr)
        return 1;
    return ReplaceField(name, k, text, name, kNameMax) ? 0 : 1;
}

char *AraForceFontName(const char *name)
{
    if (name == nullptr)
        return nullptr;
    ara_font_name[0] = '\0';
    /* Callers have run the lazy initialisation through AraGetForceFont. */
    if (!ara_cntx.forcefont)
        return const_cast<char *>(name);
    if (std::strcmp(AraXlfdCharset(name), kArabicCharset) == 0)
        return const_cast<char *>(name);
    char work[kNameMax + 1];
    if (!ReplaceField(name, kFields - 2, "iso8859", work, kNameMax) ||
        !ReplaceField(work, kFields - 1, "6", ara_font_name, kNameMax))
        std::strcpy(ara_font_name, kForcedFallback);
    return ara_font_name;
}

void AraCntxRewriteFontName(ArabCntx *c, const char *name, char *buf, int size)
{
    if (buf == nullptr || size <= 0)
        return;
    buf[0] = '\0';
    if (name == nullptr)
        return;
    size_t cap = static_cast<size_t>(size);
    size_t n = std::strlen(name);
    if (n > cap - 1)
        n = cap - 1;
    std::memcpy(buf, name, n);
    buf[n] = '\0';
    AraStrLower(buf);

    if (ara_need_init && AraCntxEnsure(c) != 0)
        return;
    if (!c->forcefont || std::strcmp(AraXlfdCharset(buf), kArabicCharset) == 0)
        return;

    if (std::strcmp(buf, "fixed") == 0) {
        /* A default name that would not fit is ignored, never cut. */
        const char *def = std::getenv("AR_DEFAULTFONTNAME");
        if (def == nullptr || !CopyWhole(buf, def, cap - 1))
            CopyWhole(buf, kRewriteFallback, cap - 1);
        return;
    }

    SetFieldIn(buf, cap, 0, "tvk");
    SetFieldIn(buf, cap, 1, "*");
    /* No bold oblique Arabic face: bold upright instead. */
    if (StartsWith(AraXlfdField(buf, 3), "o") && StartsWith(AraXlfdField(buf, 2), "bold"))
        SetFieldIn(buf, cap, 3, "r");
    SetFieldIn(buf, cap, 4, "*");
    SetFieldIn(buf, cap, 5, "*");
    if (FieldStart(buf, 6) != nullptr && !StartsWith(AraXlfdField(buf, 6), "*")) {
        char px[kNameMax + 1];
        PixelSizeText(AraXlfdField(buf, 6), px, sizeof px);
        SetFieldIn(buf, cap, 6, px);
    }
    SetFieldIn(buf, cap, 7, "*");
    SetFieldIn(buf, cap, 8, "*");
    SetFieldIn(buf, cap, 9, "*");
    if (StartsWith(AraXlfdField(buf, 10), "c"))
        SetFieldIn(buf, cap, 10, "m");
    SetFieldIn(buf, cap, 11, "*");
    SetFieldIn(buf, cap, 12, "iso8859");
    SetFieldIn(buf, cap, 13, "6");
}

void AraRewriteFontName(const char *name, char *buf, int size)
{
    AraCntxRewriteFontName(&ara_cntx, name, buf, size);
}

} // extern "C"
