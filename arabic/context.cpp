// The one Arabic context of the process: its lazy initialisation from the
// AR_ environment variables, the three initialisation slots, the layer's
// root directory and the get/set operations.
#include "ara.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Settings are read from the environment once, on first use, into the single global context, and
// are then read or changed through short get/set operations. Those operations start with
// ARA_ENSURE: while ara_need_init is set, it runs ArabCntxInit on ara_cntx and copies the result
// over a caller's own context; once the flag is clear, the context is used as it stands. The
// global forms pass &ara_cntx to the context forms. Slots hold only the need-init flags, not
// settings, so AraCntxSave and AraCntxActivate are the way to keep and restore a set of settings.
ArabCntx ara_cntx;
unsigned char ara_need_init = 1;
int ara_slot = 0;
// The selected slot's live flag is ara_need_init; its entry here is brought up to date only when
// AraSelectSlot leaves the slot.
unsigned char ara_slot_need_init[ARA_NSLOTS] = {1, 1, 1};
int ara_trace = 0;
int ara_root_warned = 0;

namespace {

// Lazy initialisation at the head of every context operation.
#define ARA_ENSURE(c, fail)                                   \
    do {                                                      \
        if (ara_need_init && AraCntxEnsure(c) == -1) return (fail); \
    } while (0)

// Direction and keyboard-language setters only ever store 1 or 2.
unsigned char OneOrTwo(int v)
{
    // Only the low byte counts: 2 and 0x102 give 2, while 0, 1 and 3 give 1.
    return (v & 0xFF) == 2 ? 2 : 1;
}

// An 8-bit field as the getters return it: signed.
int Signed8(unsigned char v)
{
    // Bytes from 0x80 up come back negative, so a stored 0x80 reads as -128, while the default
    // state 0x1A reads as 26.
    return static_cast<signed char>(v);
}

// The value of an environment variable, lower-cased.  The environment is
// given the lower-cased value too (later initialisations and child
// programs see it), but through setenv: the string getenv returns may be
// read-only.
const char *LowerEnv(const char *name)
{
    const char *v = std::getenv(name);
    if (!v) return nullptr;
    std::string lower(v);
    AraStrLower(&lower[0]);
    if (lower != v) setenv(name, lower.c_str(), 1);
    // Fetched again because setenv may have replaced the string that v points to.
    return std::getenv(name);
}

// An unset variable matches nothing, so callers can test without a null check and fall through to
// their defaults.
bool EnvIs(const char *value, const char *want)
{
    return value && std::strcmp(value, want) == 0;
}

// A null list counts as empty, and a longer one is cut: of 120 characters the first 95 are kept
// and the NUL goes to index 95, the last byte of the array.
void CopyNeutral(ArabCntx *c, const char *list)
{
    if (!list) list = "";
    std::size_t n = std::strlen(list);
    if (n > ARA_NEUTRAL_MAX) n = ARA_NEUTRAL_MAX;
    std::memcpy(c->neutral, list, n);
    c->neutral[n] = '\0';
}

}  // namespace

// Works in place on ASCII letters only, whatever the locale, so ISO 8859-6 bytes pass through
// unchanged.
char *AraStrLower(char *s)
{
    if (!s) return s;
    for (char *p = s; *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

// The default is written first and replaced only when AR_ROOT passes its tests, so buf holds a
// terminated string on each return. The suffix is 13 characters, so a HOME of up to 242 characters
// fits the limit of 255.
void AraGetRootDir(char *buf)
{
    const char *home = std::getenv("HOME");
    std::string def = std::string(home ? home : "") + "/.xtalvek-ara";
    // A default that does not fit is never cut short: an empty root makes
    // every lookup below it fail instead of reaching a wrong directory.
    if (def.size() > ARA_ROOT_MAX) def.clear();
    std::memcpy(buf, def.c_str(), def.size() + 1);

    const char *root = std::getenv("AR_ROOT");
    if (!root) return;
    struct stat st;
    if (std::strlen(root) <= ARA_ROOT_MAX && stat(root, &st) == 0) {
        std::strcpy(buf, root);
        return;
    }
    // Initialisation can run again for another slot; this flag keeps the warning to one per
    // process. A name that is too long ends up here as well.
    if (!ara_root_warned) {
        ara_root_warned = 1;
        std::fprintf(stderr,
                     "XTALVEK-ARA Warning: cannot stat AR_ROOT directory, set to default %s\n",
                     def.c_str());
    }
}

// The order matters: the tables and the root must be settled before the map files are read,
// because those are looked up below c->root and loaded into the tables that c->imap and c->omap
// point to at that moment.
int ArabCntxInit(ArabCntx *c)
{
    c->omap = ara_omap_default;
    c->imap = ara_imap_mswin;
    const char *v = LowerEnv("AR_KBDLAYOUT");
    if (EnvIs(v, "asmo"))
        c->imap = ara_imap_asmo;
    else if (EnvIs(v, "mswin"))
        c->imap = ara_imap_mswin;

    c->direction = ARA_DIR_LTR;
    c->state = ARA_DEFAULT_STATE;
    // A variable that is set but holds any other word selects left to right.
    if ((v = LowerEnv("AR_DIRECTION")))
        c->direction = (EnvIs(v, "arabic") || EnvIs(v, "rtl")) ? ARA_DIR_RTL : ARA_DIR_LTR;

    // These three bits make up the default 0x1A (0x10 + 0x08 + 0x02), so their variables can only
    // switch them off; AR_HINDI=off leaves 0x18.
    static const struct {
        const char *var;
        unsigned char flag;
    } offSwitches[] = {
        {"AR_TASHKIL", ARA_FLAG_TASHKIL},
        {"AR_HINDI", ARA_FLAG_HINDI},
        {"AR_CONTEXT", ARA_FLAG_CONTEXT},
    };
    for (const auto &s : offSwitches)
        if (EnvIs(LowerEnv(s.var), "off")) c->state &= static_cast<unsigned char>(~s.flag);
    // This bit is clear by default, so its variable only switches it on: 0x1A becomes 0x1E.
    if (EnvIs(LowerEnv("AR_DATA_PROC"), "on")) c->state |= ARA_FLAG_DATA_PROC;

    CopyNeutral(c, std::getenv("AR_NEUTRAL"));
    c->blank = 0x20;
    c->separator = 0xAC;
    // Compared as given, without lower-casing, so only the exact word selects Arabic.
    c->kbd_flag = EnvIs(std::getenv("AR_KBDLANG"), "arabic") ? ARA_KBD_ARABIC : ARA_KBD_LATIN;
    c->toggle_char = ARA_TOGGLE_CHAR;
    c->toggle_enabled = 1;
    c->forcefont = EnvIs(std::getenv("AR_FORCEFONTNAME"), "on") ? 1 : 0;
    v = LowerEnv("AR_FONTSET");
    // Must come before AR_FONTMAPFILE is handled, or the file would be loaded into the default
    // table instead of the one in use.
    if (EnvIs(v, "iso8859-6-8") || EnvIs(v, "96")) c->omap = ara_omap_96;

    AraGetRootDir(c->root);
    if ((v = std::getenv("AR_KBDMAPFILE")))
        AraMapReadFile(c, v, c->imap, ARA_MAP_IMAP);
    if ((v = std::getenv("AR_FONTMAPFILE")))
        AraMapReadFile(c, v, c->omap, ARA_MAP_OMAP);

    c->global_mode = EnvIs(std::getenv("AR_GLOBALMODE"), "off") ? 0 : 1;
    // When AR_TRACE is unset the current ara_trace stays, even if initialisation runs again for
    // another slot.
    if ((v = std::getenv("AR_TRACE"))) ara_trace = EnvIs(v, "on") ? 1 : 0;
    if (ara_trace)
        std::printf("XTALVEK-ARA 2.0 ArabCntx Init : Global state = 0x%x, kbd_flag=%d forcefont=%d\n",
                    c->state, c->kbd_flag, c->forcefont);
    return 0;
}

// Called directly, this copies the global settings over a private context each time, even when
// nothing needed initialising. ARA_ENSURE therefore tests ara_need_init first; otherwise each
// operation would wipe out the changes made to that context. A null c just initialises the global
// one.
int AraCntxEnsure(ArabCntx *c)
{
    if (ara_need_init) {
        if (ArabCntxInit(&ara_cntx) == -1) return -1;
        // Cleared only after success, so a failed initialisation is tried again by the next
        // operation.
        ara_need_init = 0;
    }
    if (c && c != &ara_cntx) AraCntxCopy(&ara_cntx, c);
    return 0;
}

// A shallow copy: both contexts then share the same omap and imap tables, so loading a map file
// into one of them affects both. Copying a context onto itself is skipped because memcpy must not
// be given overlapping memory.
void AraCntxCopy(const ArabCntx *src, ArabCntx *dst)
{
    if (src && dst && src != dst) std::memcpy(dst, src, sizeof *dst);
}

// Parks the current flag under the old slot and loads the new slot's flag; ara_cntx itself is not
// swapped. Going from an initialised slot 0 to a fresh slot 1 makes the next operation rebuild
// ara_cntx from the environment, while going back to slot 0 does not. Numbers above 2 select slot
// 0.
void AraSelectSlot(unsigned int slot)
{
    int old = ara_slot;
    ara_slot = slot <= 2 ? static_cast<int>(slot) : 0;
    ara_slot_need_init[old] = ara_need_init;
    ara_need_init = ara_slot_need_init[ara_slot];
}

int AraGetTrace(void)
{
    // ara_trace gets its value from AR_TRACE during initialisation, so that has to run before the
    // read.
    ARA_ENSURE(&ara_cntx, 0);
    return ara_trace;
}

// Fills the given context, or a newly allocated one when c is null, with the current global
// settings. The caller owns an allocated context and releases it with AraCntxFree.
ArabCntx *AraInfoInit(ArabCntx *c)
{
    if (!c) {
        c = static_cast<ArabCntx *>(std::calloc(1, sizeof(ArabCntx)));
        if (!c) {
            std::fprintf(stderr, "InfoInit alloc error\n");
            return nullptr;
        }
    }
    if (AraCntxEnsure(c) == -1) return nullptr;
    return c;
}

void AraCntxSave(ArabCntx *c)
{
    AraCntxCopy(&ara_cntx, c);
}

// Use it once the selected slot is initialised: while ara_need_init is set, the next operation
// rebuilds ara_cntx and the activated settings are lost.
void AraCntxActivate(const ArabCntx *c)
{
    AraCntxCopy(c, &ara_cntx);
}

// For contexts allocated by AraInfoInit; null is harmless. The map tables are left alone because
// other contexts may point to them.
void AraCntxFree(ArabCntx *c)
{
    std::free(c);
}

// ---- settings: context forms ----

int AraCntxGetDirection(ArabCntx *c) { ARA_ENSURE(c, -1); return Signed8(c->direction); }
int AraCntxSetDirection(ArabCntx *c, int d) { ARA_ENSURE(c, -1); c->direction = OneOrTwo(d); return 0; }
int AraCntxSetDirLtr(ArabCntx *c) { ARA_ENSURE(c, -1); c->direction = ARA_DIR_LTR; return 0; }
int AraCntxResetDir(ArabCntx *c) { ARA_ENSURE(c, -1); c->direction = ARA_DIR_LTR; return 0; }
int AraCntxSetDirRtl(ArabCntx *c) { ARA_ENSURE(c, -1); c->direction = ARA_DIR_RTL; return 0; }
int AraCntxGetKbdLang(ArabCntx *c) { ARA_ENSURE(c, -1); return Signed8(c->kbd_flag); }
int AraCntxSetKbdLang(ArabCntx *c, int l) { ARA_ENSURE(c, -1); c->kbd_flag = OneOrTwo(l); return 0; }

// Unlike the plain setters, it returns the new language, 1 or 2, rather than 0.
int AraCntxToggleKbdLang(ArabCntx *c)
{
    ARA_ENSURE(c, -1);
    c->kbd_flag = c->kbd_flag == ARA_KBD_LATIN ? ARA_KBD_ARABIC : ARA_KBD_LATIN;
    return c->kbd_flag;
}

int AraCntxGetToggleEnabled(ArabCntx *c) { ARA_ENSURE(c, -1); return c->toggle_enabled; }
int AraCntxSetToggleEnabled(ArabCntx *c, int on) { ARA_ENSURE(c, -1); c->toggle_enabled = on ? 1 : 0; return 0; }
int AraCntxGetToggleChar(ArabCntx *c) { ARA_ENSURE(c, 255); return c->toggle_char; }
int AraCntxSetToggleChar(ArabCntx *c, int ch) { ARA_ENSURE(c, -1); c->toggle_char = static_cast<unsigned char>(ch); return 0; }
int AraCntxGetState(ArabCntx *c) { ARA_ENSURE(c, -1); return Signed8(c->state); }
int AraCntxSetState(ArabCntx *c, int s) { ARA_ENSURE(c, -1); c->state = static_cast<unsigned char>(s); return 0; }

namespace {
int SetFlag(ArabCntx *c, unsigned char flag, bool on)
{
    ARA_ENSURE(c, -1);
    if (on)
        c->state |= flag;
    else
        c->state &= static_cast<unsigned char>(~flag);
    return 0;
}
}  // namespace

int AraCntxHindiOn(ArabCntx *c) { return SetFlag(c, ARA_FLAG_HINDI, true); }
int AraCntxHindiOff(ArabCntx *c) { return SetFlag(c, ARA_FLAG_HINDI, false); }
int AraCntxDataProcOn(ArabCntx *c) { return SetFlag(c, ARA_FLAG_DATA_PROC, true); }
int AraCntxDataProcOff(ArabCntx *c) { return SetFlag(c, ARA_FLAG_DATA_PROC, false); }
int AraCntxContextOn(ArabCntx *c) { return SetFlag(c, ARA_FLAG_CONTEXT, true); }
int AraCntxContextOff(ArabCntx *c) { return SetFlag(c, ARA_FLAG_CONTEXT, false); }
int AraCntxTashkilOn(ArabCntx *c) { return SetFlag(c, ARA_FLAG_TASHKIL, true); }
int AraCntxTashkilOff(ArabCntx *c) { return SetFlag(c, ARA_FLAG_TASHKIL, false); }

int AraCntxGetNeutral(ArabCntx *c, char *buf)
{
    ARA_ENSURE(c, -1);
    if (!buf) return -1;
    // Copies the terminator too, so buf needs room for up to 96 bytes.
    std::memcpy(buf, c->neutral, std::strlen(c->neutral) + 1);
    return 0;
}

int AraCntxSetNeutral(ArabCntx *c, const char *list)
{
    ARA_ENSURE(c, -1);
    CopyNeutral(c, list);
    return 0;
}

int AraCntxGetSeparator(ArabCntx *c) { ARA_ENSURE(c, 255); return c->separator; }
int AraCntxSetSeparator(ArabCntx *c, int ch) { ARA_ENSURE(c, -1); c->separator = static_cast<unsigned char>(ch); return 0; }
// Failure gives 0, which callers read as forcing being off.
int AraCntxGetForceFont(ArabCntx *c) { ARA_ENSURE(c, 0); return c->forcefont; }
int AraCntxGetGlobalMode(ArabCntx *c) { ARA_ENSURE(c, -1); return Signed8(c->global_mode); }
int AraCntxSetGlobalMode(ArabCntx *c, int m) { ARA_ENSURE(c, -1); c->global_mode = m ? 1 : 0; return 0; }

unsigned char *AraCntxGetFontMap(ArabCntx *c)
{
    // Failure is the pointer value -1, not null, so a null check does not detect it.
    ARA_ENSURE(c, reinterpret_cast<unsigned char *>(-1));
    return c->omap;
}

int AraCntxSetFontMap(ArabCntx *c, unsigned char *map)
{
    ARA_ENSURE(c, -1);
    // Only the pointer is kept, so the map must outlive this context and any copies of it.
    c->omap = map;
    return 0;
}

// ---- settings: global forms ----

int AraGetDirection(void) { return AraCntxGetDirection(&ara_cntx); }
// Passing &ara_cntx makes AraCntxEnsure skip its copy step, so the first call just initialises the
// global context and then works on it.
int AraSetDirection(int d) { return AraCntxSetDirection(&ara_cntx, d); }
int AraSetDirLtr(void) { return AraCntxSetDirLtr(&ara_cntx); }
int AraResetDir(void) { return AraCntxResetDir(&ara_cntx); }
int AraSetDirRtl(void) { return AraCntxSetDirRtl(&ara_cntx); }
int AraGetKbdLang(void) { return AraCntxGetKbdLang(&ara_cntx); }
int AraSetKbdLang(int l) { return AraCntxSetKbdLang(&ara_cntx, l); }
int AraToggleKbdLang(void) { return AraCntxToggleKbdLang(&ara_cntx); }
int AraGetToggleEnabled(void) { return AraCntxGetToggleEnabled(&ara_cntx); }
int AraSetToggleEnabled(int on) { return AraCntxSetToggleEnabled(&ara_cntx, on); }
int AraGetToggleChar(void) { return AraCntxGetToggleChar(&ara_cntx); }
int AraSetToggleChar(int ch) { return AraCntxSetToggleChar(&ara_cntx, ch); }
int AraGetState(void) { return AraCntxGetState(&ara_cntx); }
int AraSetState(int s) { return AraCntxSetState(&ara_cntx, s); }
int AraHindiOn(void) { return AraCntxHindiOn(&ara_cntx); }
int AraHindiOff(void) { return AraCntxHindiOff(&ara_cntx); }
int AraDataProcOn(void) { return AraCntxDataProcOn(&ara_cntx); }
int AraDataProcOff(void) { return AraCntxDataProcOff(&ara_cntx); }
int AraContextOn(void) { return AraCntxContextOn(&ara_cntx); }
int AraContextOff(void) { return AraCntxContextOff(&ara_cntx); }
int AraTashkilOn(void) { return AraCntxTashkilOn(&ara_cntx); }
int AraTashkilOff(void) { return AraCntxTashkilOff(&ara_cntx); }
int AraGetNeutral(char *buf) { return AraCntxGetNeutral(&ara_cntx, buf); }
int AraSetNeutral(const char *list) { return AraCntxSetNeutral(&ara_cntx, list); }
int AraGetSeparator(void) { return AraCntxGetSeparator(&ara_cntx); }
int AraSetSeparator(int ch) { return AraCntxSetSeparator(&ara_cntx, ch); }
int AraGetForceFont(void) { return AraCntxGetForceFont(&ara_cntx); }
int AraGetGlobalMode(void) { return AraCntxGetGlobalMode(&ara_cntx); }
int AraSetGlobalMode(int m) { return AraCntxSetGlobalMode(&ara_cntx, m); }
unsigned char *AraGetFontMap(void) { return AraCntxGetFontMap(&ara_cntx); }
int AraSetFontMap(unsigned char *map) { return AraCntxSetFontMap(&ara_cntx, map); }
