/*
 * The Arabic layer: one process-wide context of settings, visual reordering
 * and contextual shaping of ISO 8859-6 text, typed-character translation and
 * font-name forcing.  This header has no X dependency; the layer's versions
 * of the X library's entry points live in x_text.cpp (text drawing and
 * measuring), x_font.cpp (font opening) and x_key.cpp (key lookup).
 *
 * Every operation comes in two forms: AraCntx... takes a context first,
 * Ara... works on the one global context ara_cntx.  Other parts of the
 * program use only the global forms.  Operations report 0 on success and -1
 * on failure (255 for getters of character values).
 */
#ifndef ZARVEX_ARABIC_ARA_H
#define ZARVEX_ARABIC_ARA_H

#ifdef __cplusplus
extern "C" {
#endif

/* Base direction; keyboard languages share the values so that the cursor
 * mapping can compare a keyboard language with a direction. */
#define ARA_DIR_LTR 1
#define ARA_DIR_RTL 2
#define ARA_KBD_LATIN 1
#define ARA_KBD_ARABIC 2

/* Bits of ArabCntx.state. */
#define ARA_FLAG_HINDI     0x02 /* Arabic-Indic digits shown as such */
#define ARA_FLAG_DATA_PROC 0x04 /* typed Arabic digits/punctuation fold to ASCII */
#define ARA_FLAG_CONTEXT   0x08 /* reordering and shaping on */
#define ARA_FLAG_TASHKIL   0x10 /* harakat typed and shown */
#define ARA_DEFAULT_STATE  0x1A

#define ARA_TOGGLE_CHAR 0x14 /* Ctrl-T */
#define ARA_NSLOTS 3
#define ARA_MAX_RANGES 3
#define ARA_NEUTRAL_MAX 95 /* characters in the neutral list, NUL not counted */
#define ARA_ROOT_MAX 255   /* characters in the root directory, NUL not counted */
#define ARA_MAP_SIZE 224   /* imap/omap entries: codes 0x20..0xFF */

/* Operation codes of the conversion engine (ArabCntx.op). */
#define ARA_OP_IN_PLACE 0
#define ARA_OP_STRING 1
#define ARA_OP_LOG_TO_VIS_POS 2
#define ARA_OP_VIS_TO_LOG_POS 3
#define ARA_OP_LOG_TO_VIS_RANGE 4
#define ARA_OP_VIS_TO_LOG_RANGE 5
#define ARA_OP_DIR_AT 6

/* Character property bits (ara_char_props, ara_glyph_props). */
#define ARA_CP_LTR    0x02
#define ARA_CP_SPACE  0x04
#define ARA_CP_DIGIT  0x08 /* ASCII digit or "." */
#define ARA_CP_ARABIC 0x10
#define ARA_CP_NBSP   0x20
#define ARA_CP_HINDI  0x40 /* Arabic-Indic digit 0xB0..0xB9 */
#define ARA_CP_HARAKA 0x80 /* 0xEB..0xF2 */

/* Joining classes (ara_join_class, codes 0x80..0xFF). */
#define ARA_JC_HAMZA  0x01
#define ARA_JC_RIGHT  0x02
#define ARA_JC_DUAL   0x04
#define ARA_JC_HARAKA 0x10
#define ARA_JC_WIDE   0x20
#define ARA_JC_ALEF   0x40
#define ARA_JC_LAM    0x80

/* Record kinds of a compiled map file. */
#define ARA_MAP_IMAP 0
#define ARA_MAP_OMAP 1

/* One cell per character of the string being converted; read both by
 * logical and by visual index. */
typedef struct AraCell {
    unsigned char log_char; /* character at this logical index */
    unsigned char vis_char; /* character shown at this visual index */
    int vis_index;          /* visual index of the character at this logical index */
    int log_index;          /* logical index of the character shown at this visual index */
    unsigned char selected; /* range operations: index lies in the range */
} AraCell;

typedef struct AraPair {
    int start;
    int end;
} AraPair;

/* A marked range given by a widget, and the (at most three) runs found. */
typedef struct AraRange {
    AraPair in;                    /* the range given; either order */
    AraPair range[ARA_MAX_RANGES]; /* runs found, ascending */
    int nbrange;                   /* runs written to range */
} AraRange;

typedef struct ArabCntx {
    unsigned char state;     /* ARA_FLAG_* bits */
    unsigned char direction; /* ARA_DIR_LTR or ARA_DIR_RTL */
    unsigned char blank;     /* treated as a space by the shaping: 0x20 */
    unsigned char separator; /* kept inside Arabic-Indic numbers: 0xAC */
    char neutral[ARA_NEUTRAL_MAX + 1]; /* characters taking the base direction */
    unsigned char *omap;     /* font map: glyph id - 0x20 -> font code */
    unsigned char *imap;     /* keyboard map: typed code - 0x20 -> ISO 8859-6 */
    unsigned char kbd_flag;  /* ARA_KBD_LATIN or ARA_KBD_ARABIC */
    unsigned char toggle_char;
    int toggle_enabled;
    /* work fields of the conversion under way */
    AraCell *cells;
    int count;
    int log_pos;
    int vis_pos;
    AraRange *ranges;
    unsigned int op;
    int forcefont;
    int dir_at;
    char root[ARA_ROOT_MAX + 1];
    unsigned char global_mode;
} ArabCntx;

/* ---- process-wide state ---- */
extern ArabCntx ara_cntx;
extern unsigned char ara_need_init;
extern int ara_slot;
extern unsigned char ara_slot_need_init[ARA_NSLOTS];
extern int ara_trace;
extern int ara_root_warned;

/* ---- tables (each in its own data file) ---- */
extern const unsigned char ara_char_props[256];
extern const unsigned char ara_glyph_props[256];
extern const unsigned char ara_join_class[128];
extern const unsigned char ara_form_isolated[96];
extern const unsigned char ara_form_initial[96];
extern const unsigned char ara_form_medial[96];
extern const unsigned char ara_form_final[96];
extern const unsigned char ara_simple_map[96];
/* Writable: a map file replaces the contents of the table in use. */
extern unsigned char ara_omap_default[ARA_MAP_SIZE];
extern unsigned char ara_omap_96[ARA_MAP_SIZE];
extern unsigned char ara_imap_mswin[ARA_MAP_SIZE];
extern unsigned char ara_imap_asmo[ARA_MAP_SIZE];

/* ---- context: initialisation, slots, root, trace ---- */
int ArabCntxInit(ArabCntx *cntx);
int AraCntxEnsure(ArabCntx *cntx);
void AraCntxCopy(const ArabCntx *src, ArabCntx *dst);
char *AraStrLower(char *s);
void AraGetRootDir(char *buf /* 256 bytes */);
void AraSelectSlot(unsigned int slot);
int AraGetTrace(void);
ArabCntx *AraInfoInit(ArabCntx *cntx);
void AraCntxSave(ArabCntx *cntx);
void AraCntxActivate(const ArabCntx *cntx);
void AraCntxFree(ArabCntx *cntx);

/* ---- settings ---- */
int AraGetDirection(void);
int AraCntxGetDirection(ArabCntx *c);
int AraSetDirection(int dir);
int AraCntxSetDirection(ArabCntx *c, int dir);
int AraSetDirLtr(void);
int AraCntxSetDirLtr(ArabCntx *c);
int AraResetDir(void);
int AraCntxResetDir(ArabCntx *c);
int AraSetDirRtl(void);
int AraCntxSetDirRtl(ArabCntx *c);
int AraGetKbdLang(void);
int AraCntxGetKbdLang(ArabCntx *c);
int AraSetKbdLang(int lang);
int AraCntxSetKbdLang(ArabCntx *c, int lang);
int AraToggleKbdLang(void);
int AraCntxToggleKbdLang(ArabCntx *c);
int AraGetToggleEnabled(void);
int AraCntxGetToggleEnabled(ArabCntx *c);
int AraSetToggleEnabled(int on);
int AraCntxSetToggleEnabled(ArabCntx *c, int on);
int AraGetToggleChar(void);
int AraCntxGetToggleChar(ArabCntx *c);
int AraSetToggleChar(int ch);
int AraCntxSetToggleChar(ArabCntx *c, int ch);
int AraGetState(void);
int AraCntxGetState(ArabCntx *c);
int AraSetState(int state);
int AraCntxSetState(ArabCntx *c, int state);
int AraHindiOn(void);
int AraCntxHindiOn(ArabCntx *c);
int AraHindiOff(void);
int AraCntxHindiOff(ArabCntx *c);
int AraDataProcOn(void);
int AraCntxDataProcOn(ArabCntx *c);
int AraDataProcOff(void);
int AraCntxDataProcOff(ArabCntx *c);
int AraContextOn(void);
int AraCntxContextOn(ArabCntx *c);
int AraContextOff(void);
int AraCntxContextOff(ArabCntx *c);
int AraTashkilOn(void);
int AraCntxTashkilOn(ArabCntx *c);
int AraTashkilOff(void);
int AraCntxTashkilOff(ArabCntx *c);
int AraGetNeutral(char *buf /* 96 bytes */);
int AraCntxGetNeutral(ArabCntx *c, char *buf);
int AraSetNeutral(const char *list);
int AraCntxSetNeutral(ArabCntx *c, const char *list);
int AraGetSeparator(void);
int AraCntxGetSeparator(ArabCntx *c);
int AraSetSeparator(int ch);
int AraCntxSetSeparator(ArabCntx *c, int ch);
int AraGetForceFont(void);
int AraCntxGetForceFont(ArabCntx *c);
int AraGetGlobalMode(void);
int AraCntxGetGlobalMode(ArabCntx *c);
int AraSetGlobalMode(int mode);
int AraCntxSetGlobalMode(ArabCntx *c, int mode);
unsigned char *AraGetFontMap(void);
unsigned char *AraCntxGetFontMap(ArabCntx *c);
int AraSetFontMap(unsigned char *map);
int AraCntxSetFontMap(ArabCntx *c, unsigned char *map);

/* ---- compiled map files ---- */
int AraMapReadWord(int fd, long offset);
int AraMapReadTable(int fd, unsigned char *table, int kind);
/* Reads the map file named `name` below the context's root into `table`
 * (kind ARA_MAP_IMAP for AR_KBDMAPFILE, ARA_MAP_OMAP for AR_FONTMAPFILE),
 * printing that variable's warnings; returns the AraMapReadTable result,
 * or -1 when the file cannot be opened. */
int AraMapReadFile(const ArabCntx *c, const char *name, unsigned char *table, int kind);

/* ---- conversion engine and conversions ---- */
int AraCntxProcess(ArabCntx *c, unsigned char *dest, const unsigned char *src, int n);
int AraConvertInPlace(char *s);
int AraCntxConvertInPlace(ArabCntx *c, char *s);
int AraLogicalToVisual(char *dest, const char *src);
int AraCntxLogicalToVisual(ArabCntx *c, char *dest, const char *src);
int AraLogicalToVisualN(char *dest, const char *src, int n);
int AraCntxLogicalToVisualN(ArabCntx *c, char *dest, const char *src, int n);
int AraLogicalToVisualPos(char *dest, const char *src, int log_pos, int *vis_pos);
int AraCntxLogicalToVisualPos(ArabCntx *c, char *dest, const char *src, int log_pos, int *vis_pos);
int AraVisualToLogicalPos(char *dest, const char *src, int vis_pos, int *log_pos);
int AraCntxVisualToLogicalPos(ArabCntx *c, char *dest, const char *src, int vis_pos, int *log_pos);
int AraLogicalToVisualRange(char *dest, const char *src, AraRange *r);
int AraCntxLogicalToVisualRange(ArabCntx *c, char *dest, const char *src, AraRange *r);
int AraLogicalToVisualRangeN(char *dest, const char *src, AraRange *r, int n);
int AraCntxLogicalToVisualRangeN(ArabCntx *c, char *dest, const char *src, AraRange *r, int n);
int AraVisualToLogicalRange(char *dest, const char *src, AraRange *r);
int AraCntxVisualToLogicalRange(ArabCntx *c, char *dest, const char *src, AraRange *r);
int AraDirectionAt(char *dest, const char *src, int vis_pos);
int AraCntxDirectionAt(ArabCntx *c, char *dest, const char *src, int vis_pos);
int AraCursorLogicalToVisual(char *dest, const char *src, int log_pos, int *vis_pos, int kbd);
int AraCntxCursorLogicalToVisual(ArabCntx *c, char *dest, const char *src, int log_pos, int *vis_pos, int kbd);
int AraCursorVisualToLogical(char *dest, const char *src, int vis_pos, int *log_pos, int kbd);
int AraCntxCursorVisualToLogical(ArabCntx *c, char *dest, const char *src, int vis_pos, int *log_pos, int kbd);
/* The cursor mappings on a counted source (no terminator needed). */
int AraCursorLogicalToVisualN(char *dest, const char *src, int log_pos, int *vis_pos, int kbd, int n);
int AraCntxCursorLogicalToVisualN(ArabCntx *c, char *dest, const char *src, int log_pos, int *vis_pos, int kbd, int n);
int AraCursorVisualToLogicalN(char *dest, const char *src, int vis_pos, int *log_pos, int kbd, int n);
int AraCntxCursorVisualToLogicalN(ArabCntx *c, char *dest, const char *src, int vis_pos, int *log_pos, int kbd, int n);
int AraIsRtl(int ch);
int AraCntxIsRtl(ArabCntx *c, int ch);
int AraIsRtlGlyph(int glyph);
int AraCntxIsRtlGlyph(ArabCntx *c, int glyph);
int AraCntxDirBoundary(ArabCntx *c, const char *s, int p, int glyph);
int AraLogicalToVisualPosDir(char *dest, const char *src, int log_pos, int *vis_pos, int dir);
int AraConvertKeepOp(char *dest, const char *src);
int AraSimpleVisual(char *dest, const char *src);
int AraCntxSimpleVisual(ArabCntx *c, char *dest, const char *src);

/* ---- contextual shaping ---- */
void AraShapeChar(unsigned char *out, ArabCntx *c, int left, int ch, int right);
int AraIsolatedForm(int ch);
int AraInitialForm(int ch);
int AraMedialForm(int ch);
int AraFinalForm(int ch);
int AraShapeLetter(ArabCntx *c, int prev, int ch, int next);
int AraShapeWide(int prev, int ch, int next);
int AraShapeWideAlt(int prev, int ch, int next);
int AraShapeLamAlef(int prev, int ch, int next);
int AraLamAlefGlyph(int alef);
int AraShapeHaraka(ArabCntx *c, int prev, int ch, int next);
int AraShapeJoining(int prev, int ch, int next);
int AraShaddaHaraka(int ch);
int AraHindiDigitForm(int ch);
int AraMirrorChar(int ch);
int AraIsNeutral(ArabCntx *c, int ch);
int AraJoinClass(int ch);
int AraIsArabic(int ch);
int AraInitialGlyph(int ch);
int AraCntxInitialGlyph(ArabCntx *c, int ch);
int AraMedialGlyph(int ch);
int AraCntxMedialGlyph(ArabCntx *c, int ch);
int AraFinalGlyph(int ch);
int AraCntxFinalGlyph(ArabCntx *c, int ch);
int AraIsolatedGlyph(int ch);
int AraCntxIsolatedGlyph(ArabCntx *c, int ch);

/* ---- typed-character translation ---- */
int AraMapKbdChar(int code);
char *AraExpandChar(int code);
char *AraCntxExpandChar(ArabCntx *c, int code);
int AraTranslateChar(int code);
int AraCntxTranslateChar(ArabCntx *c, int code);

/* ---- font-name forcing ---- */
const char *AraXlfdField(const char *name, int k);
const char *AraXlfdCharset(const char *name);
int AraXlfdReplaceField(const char *name, int k, const char *text, char *out /* 257 bytes */);
int AraXlfdSetField(char *name /* 257 bytes */, int k, const char *text);
char *AraForceFontName(const char *name);
void AraRewriteFontName(const char *name, char *buf, int size);
void AraCntxRewriteFontName(ArabCntx *c, const char *name, char *buf, int size);

#ifdef __cplusplus
}
#endif

#endif
