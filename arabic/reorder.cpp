/* Visual reordering and the conversion operations.  One engine call runs a
 * pipeline of stages: load the logical bytes, reorder them by the run rule of
 * the base direction, answer the operation's question, shape each visual
 * cell.  The reordering writes the visual bytes, and for an operation with a
 * question also a cell array (one cell per character) that maps the indexes
 * both ways; a plain conversion needs only the bytes. */
#include "ara.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

/* Allocation of the cell array; a test may swap it to provoke failure. */
extern "C" void *(*ara_cell_alloc)(size_t);
void *(*ara_cell_alloc)(size_t) = std::malloc;

/* The shaping stage, beside the shaping rules: vis holds the n visual
 * characters and a 0 at vis[n]. */
extern "C" void AraShapeVisual(ArabCntx *c, const unsigned char *vis, int n, unsigned char *dest);

namespace {

/* Cells of a string short enough to be converted without the heap. */
const int kLocalCells = 512;

/* The visual bytes of a long line converted without a question go to a block
 * kept for the next such conversion: a text widget converts its long line
 * again at every typed key, and a fresh block of the line's size costs more
 * in page faults than the conversion itself (the first key on a megabyte
 * line took ten times the next).  The block grows to an eighth more than it
 * is asked for, so that a line growing by a key fits; what it keeps is the
 * longest such line yet. */
const size_t kKeepVisualFrom = size_t(1) << 16;
struct KeptVisual {
    void *block = nullptr;
    size_t size = 0;
};
KeptVisual kept_visual;

/* A block of at least `bytes` for visual bytes (NULL without memory), and
 * whether it is the kept one (not to be freed). */
void *VisualBlock(size_t bytes, bool *kept)
{
    *kept = bytes >= kKeepVisualFrom;
    if (!*kept) return ara_cell_alloc(bytes);
    if (kept_visual.size < bytes) {
        const size_t size = bytes + bytes / 8;
        void *grown = ara_cell_alloc(size);
        if (!grown) return nullptr;
        std::free(kept_visual.block);
        kept_visual.block = grown;
        kept_visual.size = size;
    }
    return kept_visual.block;
}

inline bool Ready(ArabCntx *c) { return !ara_need_init || AraCntxEnsure(c) != -1; }
inline bool ContextOn(const ArabCntx *c) { return (c->state & ARA_FLAG_CONTEXT) != 0; }
inline int Length(const char *s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
inline const unsigned char *Bytes(const char *s) { return reinterpret_cast<const unsigned char *>(s); }
inline unsigned char *Bytes(char *s) { return reinterpret_cast<unsigned char *>(s); }

/* ---- classification ---- */

/* A bit that ara_char_props leaves free, marking neutral characters in the
 * right-to-left reordering's copy of the table. */
const unsigned kNeutralBit = 0x01;

/* The reordering's view of a byte: Arabic (Arabic-Indic digits included),
 * neutral (in the context's list, not Arabic) or Latin (everything else). */
struct Classes {
    const char *neutral;
    size_t nneutral;
    unsigned char separator;

    explicit Classes(const ArabCntx *c)
        : neutral(c->neutral), nneutral(strnlen(c->neutral, sizeof c->neutral)), separator(c->separator) {}

    static bool Arabic(unsigned char ch) { return ara_char_props[ch] & ARA_CP_ARABIC; }
    static bool Hindi(unsigned char ch) { return ara_char_props[ch] & ARA_CP_HINDI; }
    bool Neutral(unsigned char ch) const
    {
        return nneutral && ch && !Arabic(ch) && std::memchr(neutral, ch, nneutral);
    }
};

bool IsRtlChar(const ArabCntx *c, const unsigned char *props, int ch)
{
    ch &= 0xFF;
    int p = props[ch];
    if ((p & ARA_CP_ARABIC) && !(p & ARA_CP_HINDI)) return true;
    if (c->direction != ARA_DIR_RTL || ch == 0 || (p & ARA_CP_ARABIC)) return false;
    return std::memchr(c->neutral, ch, strnlen(c->neutral, sizeof c->neutral)) != nullptr;
}

/* ---- reordering ---- */

/* Where the reordering puts the character ch of logical index j when it
 * shows at visual index v: the visual bytes only (a plain conversion), or
 * the cells as well (an operation with a question). */
struct VisualSink {
    unsigned char *vis;
    void Place(int, int v, unsigned char ch) const { vis[v] = ch; }
};

struct CellSink {
    unsigned char *vis;
    AraCell *cells;
    void Place(int j, int v, unsigned char ch) const
    {
        vis[v] = ch;
        cells[j].log_char = ch;
        cells[j].vis_index = v;
        cells[v].vis_char = ch;
        cells[v].log_index = j;
    }
};

/* Classes of the right-to-left rule as bits: Latin, and Arabic-Indic digit. */
const unsigned kLatin = 1, kHindi = 2;

/* The classes by ara_char_props, for a context without neutral
 * characters. */
const unsigned char *RtlClasses()
{
    static const struct Table {
        unsigned char cls[256];
        Table()
        {
            for (int ch = 0; ch < 256; ++ch)
                cls[ch] = static_cast<unsigned char>(((ara_char_props[ch] & ARA_CP_ARABIC) ? 0 : kLatin) |
                                                     ((ara_char_props[ch] & ARA_CP_HINDI) ? kHindi : 0));
        }
    } table;
    return table.cls;
}

/* The Latin bits of eight characters by the character table's ranges
 * (Arabic from 0xA0 up), or -1 when one of them needs the table itself: an
 * Arabic-Indic digit 0xB0-0xB9, or a byte from 0xF3 up, where Latin and
 * Arabic codes mix.  Each byte is compared on its own (no carry crosses a
 * byte), and the eight top bits are gathered by one multiplication. */
inline int LatinBits8(uint64_t w)
{
    const uint64_t hi = 0x8080808080808080ull, top = w & hi, low = w & ~hi;
    const uint64_t from_f3 = top & (low + 0x0D0D0D0D0D0D0D0Dull);
    const uint64_t hindi = top & (low + 0x5050505050505050ull) & ~(low + 0x4646464646464646ull);
    if ((from_f3 | hindi) & hi) return -1;
    const uint64_t arabic = top & (low + 0x6060606060606060ull);
    return ~static_cast<int>(((arabic >> 7) * 0x0102040810204080ull) >> 56) & 0xFF;
}

/* The right-to-left rule for a plain conversion (only the visual bytes)
 * of a short line without Arabic-Indic digits: the line reversed whole,
 * eight bytes at a time, then each run of two or more Latin characters put
 * back in its own order (a single one is in place already).  The runs are
 * found in a bit mask of the Latin characters, built without a branch per
 * character: eight at a time by code ranges where the classes allow it
 * (by_ranges: no neutral characters), else one table look-up each.
 * Returns false, with vis unspecified, when the line has Arabic-Indic
 * digits. */
bool AraReverseRtlPlain(const unsigned char *cls, bool by_ranges, const unsigned char *text, int len,
                        unsigned char *vis)
{
    const int kWords = kLocalCells / 64 + 1;
    uint64_t latin[kWords] = {}; /* bit j: character j is Latin */
    unsigned seen = 0;
    for (int base = 0; base < len; base += 64) {
        const unsigned char *const t = text + base;
        const int end = len - base < 64 ? len - base : 64;
        uint64_t m = 0;
        int k = 0;
        if (by_ranges) {
            for (; k + 8 <= end; k += 8) {
                uint64_t w;
                std::memcpy(&w, t + k, 8);
                const int bits = LatinBits8(w);
                if (bits < 0) break;
                m |= static_cast<uint64_t>(bits) << k;
            }
        }
        uint64_t rest = 0;
        for (int q = end - 1; q >= k; --q) {
            const unsigned c = cls[t[q]];
            seen |= c;
            rest = (rest << 1) | (c & kLatin);
        }
        latin[base >> 6] = m | (k < 64 ? rest << k : 0);
    }
    if (seen & kHindi) return false;

    int j = 0;
    for (; j + 8 <= len; j += 8) {
        uint64_t w;
        std::memcpy(&w, text + j, 8);
        w = __builtin_bswap64(w);
        std::memcpy(vis + len - 8 - j, &w, 8);
    }
    for (; j < len; ++j) vis[len - 1 - j] = text[j];

    /* bit j: characters j and j + 1 are both Latin; the first such bit of a
     * run is its start */
    uint64_t pairs[kWords];
    const int words = (len + 63) / 64;
    for (int w = 0; w < words; ++w)
        pairs[w] = latin[w] & ((latin[w] >> 1) | (w + 1 < words ? latin[w + 1] << 63 : 0));
    auto next = [&](const uint64_t *bits, int from, bool set) {
        while (from < len) {
            const uint64_t word = (set ? bits[from >> 6] : ~bits[from >> 6]) >> (from & 63);
            if (word) return std::min(len, from + __builtin_ctzll(word));
            from = (from | 63) + 1;
        }
        return len;
    };
    for (int start = next(pairs, 0, true); start < len; start = next(pairs, start, true)) {
        const int end = next(latin, start, false); /* exclusive */
        std::memcpy(vis + len - end, text + start, static_cast<size_t>(end - start));
        start = end;
    }
    return true;
}

template <class Sink>
struct Reorderer {
    Sink sink;
    const unsigned char *src;
    int n;
    int count;
    Classes cls;

    unsigned char At(int j) const { return src[j]; }

    /* Appends logical index j to the visual sequence. */
    void Emit(int j)
    {
        sink.Place(j, count, src[j]);
        ++count;
    }

    /* A number of Arabic-Indic digits, single separators between digits
     * included, keeps its left-to-right order inside a reversed run.  v is
     * its high end, lo the lowest index the run may reach; returns the index
     * below the number, where the run's emission goes on. */
    int AraEmitDigits(int v, int lo)
    {
        int i = v;
        while (i >= lo) {
            if (Classes::Hindi(At(i)))
                --i;
            else if (At(i) == cls.separator && i > lo && Classes::Hindi(At(i - 1)))
                i -= 2;
            else
                break;
        }
        for (int j = i + 1; j <= v; ++j) Emit(j);
        return i;
    }

    /* An Arabic run is shown reversed. */
    int AraLtrEmitArabic(int i)
    {
        int e = i + 1;
        while (e < n && Classes::Arabic(At(e))) ++e;
        for (int v = e - 1; v >= i;) {
            if (Classes::Hindi(At(v)))
                v = AraEmitDigits(v, i);
            else
                Emit(v--);
        }
        return e;
    }

    int AraLtrEmitLatin(int i)
    {
        while (i < n && !Classes::Arabic(At(i))) Emit(i++);
        return i;
    }

    void AraReorderLtr()
    {
        for (int i = 0; i < n;) i = Classes::Arabic(At(i)) ? AraLtrEmitArabic(i) : AraLtrEmitLatin(i);
    }

    /* From the logical end: Arabic and neutral characters right to left.
     * `props` is ara_char_props with kNeutralBit on the neutral characters. */
    static bool RtlSide(const unsigned char *props, unsigned char ch)
    {
        return (props[ch] & (ARA_CP_ARABIC | kNeutralBit)) != 0;
    }

    int AraRtlEmitArabic(const unsigned char *props, int i)
    {
        while (i >= 0 && RtlSide(props, At(i))) {
            if (Classes::Hindi(At(i)))
                i = AraEmitDigits(i, 0);
            else
                Emit(i--);
        }
        return i;
    }

    /* A Latin run keeps its own order. */
    int AraRtlEmitLatin(const unsigned char *props, int i)
    {
        int s = i;
        while (s > 0 && !RtlSide(props, At(s - 1))) --s;
        for (int j = s; j <= i; ++j) Emit(j);
        return s - 1;
    }

    void AraReorderRtlRuns(const unsigned char *props)
    {
        for (int i = n - 1; i >= 0;)
            i = RtlSide(props, At(i)) ? AraRtlEmitArabic(props, i) : AraRtlEmitLatin(props, i);
    }

    /* Without Arabic-Indic digits the rule reverses the line except for its
     * Latin runs, which keep their order: one pass places every character
     * reversed and notes where runs of two or more Latin characters start
     * and end (a branch-free append), a second puts those runs back in
     * order.  A branch at every change between Arabic and Latin text would
     * cost more than the whole placement.  Returns false, with the cells
     * unspecified, when the line has Arabic-Indic digits. */
    bool AraReorderRtlReversed(const unsigned char *props)
    {
        /* The byte stores may alias everything: the loop works on locals. */
        const Sink out = sink;
        const unsigned char *const text = src;
        const int len = n;
        int bounds[kLocalCells + 1]; /* start, end, start, end, ... */
        int nbounds = 0;
        unsigned seen = 0, latin_before = 0, in_run = 0;
        for (int j = 0; j < len; ++j) {
            const unsigned char ch = text[j];
            const unsigned p = props[ch];
            seen |= p;
            const unsigned latin = (p & (ARA_CP_ARABIC | kNeutralBit)) == 0;
            const unsigned run = latin & latin_before; /* j continues a Latin run */
            bounds[nbounds] = j - 1;
            nbounds += static_cast<int>(run ^ in_run);
            in_run = run;
            latin_before = latin;
            out.Place(j, len - 1 - j, ch);
        }
        if (seen & ARA_CP_HINDI) return false;
        bounds[nbounds] = len - 1;
        nbounds += static_cast<int>(in_run);
        for (int k = 0; k < nbounds; k += 2) {
            const int start = bounds[k], end = bounds[k + 1];
            for (int j = start, v = len - 1 - end; j <= end; ++j, ++v) out.Place(j, v, text[j]);
        }
        count = len;
        return true;
    }

    void AraReorderRtl(const unsigned char *props, const unsigned char *classes)
    {
        if constexpr (std::is_same_v<Sink, VisualSink>) {
            if (n <= kLocalCells && AraReverseRtlPlain(classes, classes == RtlClasses(), src, n, sink.vis)) {
                count = n;
                return;
            }
        }
        if (n <= kLocalCells && AraReorderRtlReversed(props)) return;
        AraReorderRtlRuns(props);
    }
};

template <class Sink>
void AraReorder(ArabCntx *c, Sink sink, const unsigned char *src, int n)
{
    Reorderer<Sink> r{sink, src, n, 0, Classes(c)};
    if (c->direction == ARA_DIR_LTR) {
        r.AraReorderLtr();
    } else if (r.cls.nneutral == 0) {
        r.AraReorderRtl(ara_char_props, RtlClasses());
    } else {
        /* the neutral list folded into the tables once per call */
        unsigned char props[256], classes[256];
        std::memcpy(props, ara_char_props, sizeof props);
        std::memcpy(classes, RtlClasses(), sizeof classes);
        for (size_t k = 0; k < r.cls.nneutral; ++k) {
            const unsigned char ch = static_cast<unsigned char>(r.cls.neutral[k]);
            if (!r.cls.Neutral(ch)) continue;
            props[ch] |= kNeutralBit;
            classes[ch] &= static_cast<unsigned char>(~kLatin);
        }
        r.AraReorderRtl(props, classes);
    }
    c->count = r.count;
}

/* ---- question answering ---- */

/* The range record holds three runs: any further run is merged into the
 * third, so a range is never reported narrower than it is. */
void AddRun(AraRange *r, int start, int end)
{
    if (r->nbrange < ARA_MAX_RANGES) {
        r->range[r->nbrange].start = start;
        r->range[r->nbrange].end = end;
        ++r->nbrange;
    } else {
        r->range[ARA_MAX_RANGES - 1].end = end;
    }
}

/* Runs of selected cells; end is exclusive, or inclusive with last_index. */
void CollectRuns(AraRange *r, const AraCell *cells, int n, bool last_index)
{
    r->nbrange = 0;
    for (int s = 0; s < n;) {
        if (!cells[s].selected) {
            ++s;
            continue;
        }
        int t = s;
        while (t < n && cells[t].selected) ++t;
        AddRun(r, s, last_index ? t - 1 : t);
        s = t;
    }
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

/* A plain conversion (and an unknown code) asks nothing: no cells. */
bool AraHasQuestion(unsigned op)
{
    switch (op) {
    case ARA_OP_LOG_TO_VIS_POS:
    case ARA_OP_VIS_TO_LOG_POS:
    case ARA_OP_LOG_TO_VIS_RANGE:
    case ARA_OP_VIS_TO_LOG_RANGE:
    case ARA_OP_DIR_AT: return true;
    default: return false;
    }
}

void AraAnswerEmpty(ArabCntx *c)
{
    switch (c->op) {
    case ARA_OP_LOG_TO_VIS_POS: c->vis_pos = c->log_pos; break;
    case ARA_OP_VIS_TO_LOG_POS: c->log_pos = c->vis_pos; break;
    case ARA_OP_LOG_TO_VIS_RANGE:
    case ARA_OP_VIS_TO_LOG_RANGE:
        if (c->ranges) c->ranges->nbrange = 0;
        break;
    case ARA_OP_DIR_AT: c->dir_at = ARA_DIR_LTR; break;
    default: break;
    }
}

void AraAnswer(ArabCntx *c, AraCell *cells, int n)
{
    switch (c->op) {
    case ARA_OP_LOG_TO_VIS_POS:
        if (c->log_pos < 0) c->log_pos = 0;
        c->vis_pos = c->log_pos < n ? cells[c->log_pos].vis_index : c->log_pos;
        break;
    case ARA_OP_VIS_TO_LOG_POS:
        if (c->vis_pos < 0) c->vis_pos = 0;
        c->log_pos = c->vis_pos < n ? cells[c->vis_pos].log_index : c->vis_pos;
        break;
    case ARA_OP_LOG_TO_VIS_RANGE: {
        AraRange *r = c->ranges;
        if (!r) break;
        int a = Clamp(r->in.start, 0, n), b = Clamp(r->in.end, 0, n);
        if (a > b) std::swap(a, b);
        for (int k = 0; k < n; ++k) cells[k].selected = 0;
        for (int j = a; j < b; ++j) cells[cells[j].vis_index].selected = 1;
        CollectRuns(r, cells, n, false);
        break;
    }
    case ARA_OP_VIS_TO_LOG_RANGE: {
        AraRange *r = c->ranges;
        if (!r) break;
        int a = Clamp(r->in.start, 0, n - 1), b = Clamp(r->in.end, 0, n - 1);
        if (a > b) std::swap(a, b);
        for (int k = 0; k < n; ++k) cells[k].selected = 0;
        for (int k = a; k <= b; ++k) cells[cells[k].log_index].selected = 1;
        CollectRuns(r, cells, n, true);
        break;
    }
    case ARA_OP_DIR_AT: {
        int v = Clamp(c->vis_pos, 0, n - 1);
        c->vis_pos = v;
        c->dir_at = IsRtlChar(c, ara_char_props, cells[cells[v].log_index].log_char) ? ARA_DIR_RTL : ARA_DIR_LTR;
        break;
    }
    default: break;
    }
}

/* ---- unconverted answers: contextual processing off, or no context ---- */

void CopyString(char *dest, const char *src)
{
    if (dest && src && dest != src) std::memmove(dest, src, std::strlen(src) + 1);
    else if (dest && !src) dest[0] = 0;
}

/* A counted copy keeps every byte (NULs included) and is terminated. */
void CopyCounted(unsigned char *dest, const unsigned char *src, int n)
{
    if (!dest) return;
    if (n > 0 && dest != src) std::memmove(dest, src, static_cast<size_t>(n));
    dest[n > 0 ? n : 0] = 0;
}

inline void Put(int *out, int v)
{
    if (out) *out = v;
}

void UnconvertedRange(AraRange *r)
{
    if (!r) return;
    r->range[0] = r->in;
    r->nbrange = 1;
}

}  // namespace

extern "C" {

int AraCntxProcess(ArabCntx *c, unsigned char *dest, const unsigned char *src, int n)
{
    if (n <= 0) {
        AraAnswerEmpty(c);
        c->count = 0;
        if (dest) dest[0] = 0;
        return 0;
    }
    /* Not zero-filled: the stages write every field before reading it
     * (the reordering is a permutation; the range answers clear `selected`).
     * A line of ordinary length lives on the stack: a heap block of its size
     * costs as much as the whole conversion.  A longer one takes one block,
     * the cells (when there is a question) followed by the visual bytes. */
    const bool question = AraHasQuestion(c->op);
    const size_t cell_bytes = question ? static_cast<size_t>(n) * sizeof(AraCell) : 0;
    AraCell local_cells[kLocalCells];
    unsigned char local_vis[kLocalCells + 1];
    void *block = nullptr;
    bool kept = false;
    AraCell *cells = question ? local_cells : nullptr;
    unsigned char *vis = local_vis;
    if (n > kLocalCells) {
        block = question ? ara_cell_alloc(cell_bytes + static_cast<size_t>(n) + 1)
                         : VisualBlock(static_cast<size_t>(n) + 1, &kept);
        if (!block) {
            AraAnswerEmpty(c);
            CopyCounted(dest, src, n);
            return -1;
        }
        cells = question ? static_cast<AraCell *>(block) : nullptr;
        vis = static_cast<unsigned char *>(block) + cell_bytes;
    }
    if (question) {
        c->cells = cells;
        AraReorder(c, CellSink{vis, cells}, src, n);
        AraAnswer(c, cells, n);
    } else {
        AraReorder(c, VisualSink{vis}, src, n);
    }
    vis[n] = 0;
    if (dest) AraShapeVisual(c, vis, n, dest);
    if (!kept) std::free(block);
    c->cells = nullptr;
    return 0;
}

/* ---- string conversions ---- */

/* Every operation starts with the lazy initialisation; without a context, or
 * with contextual processing off, it gives the unconverted answer (with -1
 * for the former). */
#define ARA_UNCONVERTED(c, answer)        \
    do {                                  \
        if (!Ready(c)) {                  \
            answer;                       \
            return -1;                    \
        }                                 \
        if (!ContextOn(c)) {              \
            answer;                       \
            return 0;                     \
        }                                 \
    } while (0)

int AraCntxConvertInPlace(ArabCntx *c, char *s)
{
    ARA_UNCONVERTED(c, (void)0);
    if (!s) return 0;
    c->op = ARA_OP_IN_PLACE;
    return AraCntxProcess(c, Bytes(s), Bytes(s), Length(s));
}

int AraCntxLogicalToVisual(ArabCntx *c, char *dest, const char *src)
{
    ARA_UNCONVERTED(c, CopyString(dest, src));
    c->op = ARA_OP_STRING;
    return AraCntxProcess(c, Bytes(dest), Bytes(src), Length(src));
}

int AraCntxLogicalToVisualN(ArabCntx *c, char *dest, const char *src, int n)
{
    if (!src) n = 0;
    ARA_UNCONVERTED(c, CopyCounted(Bytes(dest), Bytes(src), n));
    c->op = ARA_OP_STRING;
    return AraCntxProcess(c, Bytes(dest), Bytes(src), n);
}

int AraConvertInPlace(char *s) { return AraCntxConvertInPlace(&ara_cntx, s); }
int AraLogicalToVisual(char *dest, const char *src) { return AraCntxLogicalToVisual(&ara_cntx, dest, src); }
int AraLogicalToVisualN(char *dest, const char *src, int n) { return AraCntxLogicalToVisualN(&ara_cntx, dest, src, n); }

/* Same effect as AraLogicalToVisual. */
int AraConvertKeepOp(char *dest, const char *src) { return AraCntxLogicalToVisual(&ara_cntx, dest, src); }

/* ---- positions ---- */

int AraCntxLogicalToVisualPos(ArabCntx *c, char *dest, const char *src, int log_pos, int *vis_pos)
{
    ARA_UNCONVERTED(c, (CopyString(dest, src), Put(vis_pos, log_pos)));
    c->op = ARA_OP_LOG_TO_VIS_POS;
    c->log_pos = log_pos;
    int r = AraCntxProcess(c, Bytes(dest), Bytes(src), Length(src));
    if (r == 0 && vis_pos) *vis_pos = c->vis_pos;
    return r;
}

int AraCntxVisualToLogicalPos(ArabCntx *c, char *dest, const char *src, int vis_pos, int *log_pos)
{
    ARA_UNCONVERTED(c, (CopyString(dest, src), Put(log_pos, vis_pos)));
    c->op = ARA_OP_VIS_TO_LOG_POS;
    c->vis_pos = vis_pos;
    int r = AraCntxProcess(c, Bytes(dest), Bytes(src), Length(src));
    if (r == 0 && log_pos) *log_pos = c->log_pos;
    return r;
}

int AraLogicalToVisualPos(char *dest, const char *src, int log_pos, int *vis_pos)
{
    return AraCntxLogicalToVisualPos(&ara_cntx, dest, src, log_pos, vis_pos);
}

int AraVisualToLogicalPos(char *dest, const char *src, int vis_pos, int *log_pos)
{
    return AraCntxVisualToLogicalPos(&ara_cntx, dest, src, vis_pos, log_pos);
}

/* Sets the base direction of the global context for good, then maps. */
int AraLogicalToVisualPosDir(char *dest, const char *src, int log_pos, int *vis_pos, int dir)
{
    if (Ready(&ara_cntx)) ara_cntx.direction = (dir & 0xFF) == ARA_DIR_RTL ? ARA_DIR_RTL : ARA_DIR_LTR;
    return AraCntxLogicalToVisualPos(&ara_cntx, dest, src, log_pos, vis_pos);
}

/* ---- ranges ---- */

int AraCntxLogicalToVisualRangeN(ArabCntx *c, char *dest, const char *src, AraRange *r, int n)
{
    if (!src) n = 0;
    ARA_UNCONVERTED(c, (CopyCounted(Bytes(dest), Bytes(src), n), UnconvertedRange(r)));
    c->op = ARA_OP_LOG_TO_VIS_RANGE;
    c->ranges = r;
    return AraCntxProcess(c, Bytes(dest), Bytes(src), n);
}

int AraCntxLogicalToVisualRange(ArabCntx *c, char *dest, const char *src, AraRange *r)
{
    ARA_UNCONVERTED(c, (CopyString(dest, src), UnconvertedRange(r)));
    c->op = ARA_OP_LOG_TO_VIS_RANGE;
    c->ranges = r;
    return AraCntxProcess(c, Bytes(dest), Bytes(src), Length(src));
}

int AraCntxVisualToLogicalRange(ArabCntx *c, char *dest, const char *src, AraRange *r)
{
    ARA_UNCONVERTED(c, (CopyString(dest, src), UnconvertedRange(r)));
    c->op = ARA_OP_VIS_TO_LOG_RANGE;
    c->ranges = r;
    return AraCntxProcess(c, Bytes(dest), Bytes(src), Length(src));
}

int AraLogicalToVisualRange(char *dest, const char *src, AraRange *r)
{
    return AraCntxLogicalToVisualRange(&ara_cntx, dest, src, r);
}

int AraLogicalToVisualRangeN(char *dest, const char *src, AraRange *r, int n)
{
    return AraCntxLogicalToVisualRangeN(&ara_cntx, dest, src, r, n);
}

int AraVisualToLogicalRange(char *dest, const char *src, AraRange *r)
{
    return AraCntxVisualToLogicalRange(&ara_cntx, dest, src, r);
}

/* ---- directions ---- */

int AraCntxDirectionAt(ArabCntx *c, char *dest, const char *src, int vis_pos)
{
    if (!Ready(c) || !ContextOn(c)) {
        CopyString(dest, src);
        return ARA_DIR_LTR;
    }
    c->op = ARA_OP_DIR_AT;
    c->vis_pos = vis_pos;
    AraCntxProcess(c, Bytes(dest), Bytes(src), Length(src));
    return c->dir_at;
}

int AraDirectionAt(char *dest, const char *src, int vis_pos)
{
    return AraCntxDirectionAt(&ara_cntx, dest, src, vis_pos);
}

int AraCntxIsRtl(ArabCntx *c, int ch)
{
    if (!Ready(c)) return 0;
    return IsRtlChar(c, ara_char_props, ch) ? 1 : 0;
}

int AraCntxIsRtlGlyph(ArabCntx *c, int glyph)
{
    if (!Ready(c)) return 0;
    return IsRtlChar(c, ara_glyph_props, glyph) ? 1 : 0;
}

int AraIsRtl(int ch) { return AraCntxIsRtl(&ara_cntx, ch); }
int AraIsRtlGlyph(int glyph) { return AraCntxIsRtlGlyph(&ara_cntx, glyph); }

/* 2 where a right-to-left character follows one that is not, 1 for the
 * reverse, 0 elsewhere (and at the string's start or past its end). */
int AraCntxDirBoundary(ArabCntx *c, const char *s, int p, int glyph)
{
    if (!Ready(c) || !s || p <= 0) return 0;
    int len = Length(s);
    if (p > len) return 0;
    const unsigned char *props = glyph ? ara_glyph_props : ara_char_props;
    bool here = p < len && IsRtlChar(c, props, Bytes(s)[p]);
    bool before = IsRtlChar(c, props, Bytes(s)[p - 1]);
    if (here && !before) return 2;
    if (!here && before) return 1;
    return 0;
}

/* ---- cursor ---- */

namespace {

/* The cursor stands where the next letter typed on the keyboard shows.  A
 * letter of the base's own language (Latin in a left-to-right base, Arabic
 * in a right-to-left one) inserted at p keeps to the base order: it shows
 * at p counted from the line's start side.  A letter of the other language
 * joins the run of that language around p, which is shown mirrored, so it
 * shows at the mirror of p within that run.  Counted from the start side,
 * the visual index of the letter typed at p is therefore p itself or its
 * mirror in the run, and the same rule read backwards answers which
 * position a visual index belongs to. */
class TypedLetter {
public:
    TypedLetter(const ArabCntx *c, const char *s, int n, int kbd)
        : cls_(c), s_(Bytes(s)), len_(s ? n : 0), rtl_(c->direction == ARA_DIR_RTL),
          mirrored_((kbd == ARA_KBD_ARABIC) != rtl_)
    {
    }

    int Size() const { return len_; }

    /* Visual index of a letter typed at logical position p (0..len). */
    int VisualOf(int p) const { return FromStart(Along(p)); }
    /* Logical position whose typed letter shows at visual index v. */
    int LogicalOf(int v) const { return Along(FromStart(v)); }

private:
    /* The other language's characters: Arabic ones (Arabic-Indic digits
     * included) in a left-to-right base; in a right-to-left base the
     * Latin ones, which are neither Arabic nor neutral. */
    bool Other(int j) const
    {
        const unsigned char ch = s_[j];
        if (!rtl_) return Classes::Arabic(ch);
        return !Classes::Arabic(ch) && !cls_.Neutral(ch);
    }

    /* The mirror of gap g in the run of the other language around it (g
     * itself when the letter keeps to the base order). */
    int Along(int g) const
    {
        if (!mirrored_) return g;
        int lo = g, hi = g;
        while (lo > 0 && Other(lo - 1)) --lo;
        while (hi < len_ && Other(hi)) ++hi;
        return lo + hi - g;
    }

    /* A right-to-left line starts at its right end. */
    int FromStart(int i) const { return rtl_ ? len_ - i : i; }

    const Classes cls_;
    const unsigned char *s_;
    int len_;
    bool rtl_;
    bool mirrored_;
};

inline int ClampTo(int v, int len) { return v < 0 ? 0 : (v > len ? len : v); }

}  // namespace

/* The logical cursor position p stands before the character at p; the
 * visual cursor index v at the left edge of visual cell v.  The visual
 * string is written when a destination is given.  The counted forms take
 * the line's length: a long line is not scanned to its end for each
 * question. */
int AraCntxCursorLogicalToVisualN(ArabCntx *c, char *dest, const char *src, int p, int *vis, int kbd, int n)
{
    if (!src || n < 0) n = 0;
    ARA_UNCONVERTED(c, (CopyCounted(Bytes(dest), Bytes(src), n), Put(vis, p < 0 ? 0 : p)));
    if (dest && AraCntxLogicalToVisualN(c, dest, src, n) == -1) return -1;
    const TypedLetter letter(c, src, n, kbd);
    Put(vis, letter.VisualOf(ClampTo(p, letter.Size())));
    return 0;
}

int AraCntxCursorVisualToLogicalN(ArabCntx *c, char *dest, const char *src, int v, int *log, int kbd, int n)
{
    if (!src || n < 0) n = 0;
    ARA_UNCONVERTED(c, (CopyCounted(Bytes(dest), Bytes(src), n), Put(log, v < 0 ? 0 : v)));
    if (dest && AraCntxLogicalToVisualN(c, dest, src, n) == -1) return -1;
    const TypedLetter letter(c, src, n, kbd);
    Put(log, letter.LogicalOf(ClampTo(v, letter.Size())));
    return 0;
}

int AraCntxCursorLogicalToVisual(ArabCntx *c, char *dest, const char *src, int p, int *vis, int kbd)
{
    ARA_UNCONVERTED(c, (CopyString(dest, src), Put(vis, p < 0 ? 0 : p)));
    return AraCntxCursorLogicalToVisualN(c, dest, src, p, vis, kbd, Length(src));
}

int AraCntxCursorVisualToLogical(ArabCntx *c, char *dest, const char *src, int v, int *log, int kbd)
{
    ARA_UNCONVERTED(c, (CopyString(dest, src), Put(log, v < 0 ? 0 : v)));
    return AraCntxCursorVisualToLogicalN(c, dest, src, v, log, kbd, Length(src));
}

int AraCursorLogicalToVisual(char *dest, const char *src, int log_pos, int *vis_pos, int kbd)
{
    return AraCntxCursorLogicalToVisual(&ara_cntx, dest, src, log_pos, vis_pos, kbd);
}

int AraCursorVisualToLogical(char *dest, const char *src, int vis_pos, int *log_pos, int kbd)
{
    return AraCntxCursorVisualToLogical(&ara_cntx, dest, src, vis_pos, log_pos, kbd);
}

int AraCursorLogicalToVisualN(char *dest, const char *src, int log_pos, int *vis_pos, int kbd, int n)
{
    return AraCntxCursorLogicalToVisualN(&ara_cntx, dest, src, log_pos, vis_pos, kbd, n);
}

int AraCursorVisualToLogicalN(char *dest, const char *src, int vis_pos, int *log_pos, int kbd, int n)
{
    return AraCntxCursorVisualToLogicalN(&ara_cntx, dest, src, vis_pos, log_pos, kbd, n);
}

/* ---- plain reversal without shaping ---- */

namespace {

void Reverse(unsigned char *s, int from, int to /* exclusive */)
{
    for (--to; from < to; ++from, --to) std::swap(s[from], s[to]);
}

inline bool High(unsigned char ch) { return ch >= 0xA0; }

}  // namespace

/* Runs of bytes from 0xA0 up are reversed (in a left-to-right base with their
 * Arabic-Indic digit runs kept in order) and passed through ara_simple_map;
 * other runs keep their order.  Done in place on the copy. */
int AraCntxSimpleVisual(ArabCntx *c, char *dest, const char *src)
{
    CopyString(dest, src);
    if (!dest || !Ready(c) || !ContextOn(c)) return 0;
    unsigned char *s = Bytes(dest);
    const int n = Length(dest);
    if (c->direction == ARA_DIR_LTR) {
        for (int i = 0; i < n;) {
            if (!High(s[i])) {
                ++i;
                continue;
            }
            int e = i;
            while (e < n && High(s[e])) ++e;
            Reverse(s, i, e);
            for (int k = i; k < e;) {
                int d = k;
                while (d < e && (ara_char_props[s[d]] & ARA_CP_HINDI)) ++d;
                if (d > k) Reverse(s, k, d);
                k = d > k ? d : k + 1;
            }
            i = e;
        }
    } else {
        Reverse(s, 0, n);
        for (int i = 0; i < n;) {
            int e = i;
            while (e < n && !High(s[e])) ++e;
            if (e > i) Reverse(s, i, e);
            i = e < n ? e + 1 : e;
        }
    }
    for (int i = 0; i < n; ++i)
        if (High(s[i])) s[i] = ara_simple_map[s[i] - 0xA0];
    return 0;
}

int AraSimpleVisual(char *dest, const char *src) { return AraCntxSimpleVisual(&ara_cntx, dest, src); }

}  // extern "C"
