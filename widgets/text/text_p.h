/*
 * XmText, private header: the class and instance records, the method
 * records of the string source, the output module and the input module,
 * and the routines shared between the widget's files.
 *
 * The toolkit's private headers are never included (their records of the
 * same names have other layouts); the few toolkit structures a Primitive
 * subclass needs are declared below with the layout of the installed
 * toolkit (Motif 2.3, x86_64), under names of our own.
 */
#ifndef ZARVEX_WIDGETS_TEXT_TEXT_P_H
#define ZARVEX_WIDGETS_TEXT_TEXT_P_H

#include <X11/IntrinsicP.h>
#include <X11/Xutil.h>
#include <X11/CoreP.h>
#include "text.h"

#include <Xm/ScrolledW.h>

#include "../common/actions.h"
#include "../common/guard.h"
#include "../common/toolkit.h"
#include "callout.h"
#include "source_core.h"

/* ------------------------------------------------------------------ */
/* The toolkit's Primitive records and extensions (installed layout).  */
/* ------------------------------------------------------------------ */

typedef enum { ZvSYNTHETIC_NONE, ZvSYNTHETIC_LOAD } ZvImportOperator;
typedef void (*ZvExportProc)(Widget, int, XtArgVal *);
typedef ZvImportOperator (*ZvImportProc)(Widget, int, XtArgVal *);

typedef struct {
    String resource_name;
    Cardinal resource_size;
    Cardinal resource_offset;
    ZvExportProc export_proc;
    ZvImportProc import_proc;
} ZvSyntheticResource;

typedef struct {
    XtWidgetProc border_highlight;
    XtWidgetProc border_unhighlight;
    String translations;
    XtActionProc arm_and_activate;
    ZvSyntheticResource *syn_resources;
    int num_syn_resources;
    XtPointer extension;
} ZvPrimitiveClassPart;

typedef struct {
    Pixel foreground;
    Dimension shadow_thickness;
    Pixel top_shadow_color;
    Pixmap top_shadow_pixmap;
    Pixel bottom_shadow_color;
    Pixmap bottom_shadow_pixmap;
    Dimension highlight_thickness;
    Pixel highlight_color;
    Pixmap highlight_pixmap;
    XtCallbackList help_callback;
    XtPointer user_data;
    Boolean traversal_on;
    Boolean highlight_on_enter;
    Boolean have_traversal;
    unsigned char unit_type;
    XmNavigationType navigation_type;
    Boolean highlight_drawn;
    Boolean highlighted;
    GC highlight_GC;
    GC top_shadow_GC;
    GC bottom_shadow_GC;
    XtCallbackList convert_callback;
    XtCallbackList popup_handler_callback;
    XmDirection layout_direction;
    XmString tool_tip_string;  /* the installed toolkit is built with it */
} ZvPrimitivePart;

typedef struct {
    unsigned char get_or_set;
    Dimension margin_top;
    Dimension margin_bottom;
    Dimension shadow;
    Dimension highlight;
    Dimension text_height;
    Dimension margin_height;
} ZvBaselineMargins;
enum { ZvBASELINE_GET, ZvBASELINE_SET };

typedef Boolean (*ZvWidgetBaselineProc)(Widget, Dimension **, int *);
typedef Boolean (*ZvWidgetDisplayRectProc)(Widget, XRectangle *);
typedef void (*ZvWidgetMarginsProc)(Widget, ZvBaselineMargins *);

typedef struct {
    XtPointer next_extension;
    XrmQuark record_type;
    long version;
    Cardinal record_size;
    ZvWidgetBaselineProc widget_baseline;
    ZvWidgetDisplayRectProc widget_display_rect;
    ZvWidgetMarginsProc widget_margins;
} ZvPrimitiveClassExtRec;
#define ZvPrimitiveClassExtVersion 1L

typedef Cardinal (*ZvGetSecResDataFunc)(WidgetClass, XmSecondaryResourceData **);

typedef struct {
    XtPointer next_extension;
    XrmQuark record_type;
    long version;
    Cardinal record_size;
    XtInitProc initializePrehook;
    XtSetValuesFunc setValuesPrehook;
    XtInitProc initializePosthook;
    XtSetValuesFunc setValuesPosthook;
    WidgetClass secondaryObjectClass;
    XtInitProc secondaryObjectCreate;
    ZvGetSecResDataFunc getSecResData;
    unsigned char flags[32];
    XtArgsProc getValuesPrehook;
    XtArgsProc getValuesPosthook;
    XtWidgetClassProc classPartInitPrehook;
    XtWidgetClassProc classPartInitPosthook;
    XtResourceList ext_resources;
    XtResourceList compiled_ext_resources;
    Cardinal num_ext_resources;
    Boolean use_sub_resources;
    XtPointer widgetNavigable;
    XtPointer focusChange;
    XtPointer wrapperData;
} ZvBaseClassExtRec;
#define ZvBaseClassExtVersion 2L
#define ZvTEXT_BIT 24
#define ZvTEXT_FONTLIST 3
#define ZvSHADOW_OUT 8

/* Highlight records, in ascending position order; the first is at 0. */
typedef struct {
    XmTextPosition position;
    XmHighlightMode mode;
} _XmHighlightRec;

typedef struct {
    Cardinal number;
    Cardinal maximum;
    _XmHighlightRec *list;
} _XmHighlightData;

typedef enum { XmsdLeft, XmsdRight } XmTextScanDirection;

/* Toolkit routines declared only in its private headers. */
extern "C" {
extern WidgetClass xmPrimitiveWidgetClass;
extern XrmQuark XmQmotif;
void _XmFastSubclassInit(WidgetClass, unsigned int);
void _XmDestroyParentCallback(Widget, XtPointer, XtPointer);
void XmeWarning(Widget, char *);
XmFontList XmeGetDefaultRenderTable(Widget, unsigned char);
void XmeDrawShadows(Display *, Drawable, GC, GC, Position, Position, Dimension, Dimension,
                    Dimension, unsigned int);
XtGeometryResult XmeReplyToQueryGeometry(Widget, XtWidgetGeometry *, XtWidgetGeometry *);
ZvImportOperator XmeToHorizontalPixels(Widget, int, XtArgVal *);
ZvImportOperator XmeToVerticalPixels(Widget, int, XtArgVal *);
void XmeFromHorizontalPixels(Widget, int, XtArgVal *);
void XmeFromVerticalPixels(Widget, int, XtArgVal *);
}

/* ------------------------------------------------------------------ */
/* Constants.                                                           */
/* ------------------------------------------------------------------ */

#define PASTENDPOS 2147483647L    /* past the end of the text */
#define NODELTA 2147483647L       /* an invalidation without a change of length */
#define NOLINE 30000              /* a position that is not shown */
#define CLEAR_SELECTION_MARK (-999L) /* empties the selection, keeps PRIMARY */

/* ------------------------------------------------------------------ */
/* The string source.                                                   */
/* ------------------------------------------------------------------ */

typedef struct _XmSourceDataRec *XmSourceData;

typedef void (*AddWidgetProc)(XmTextSource, XmTextWidget);
typedef int (*CountLinesProc)(XmTextSource, XmTextPosition, unsigned long);
typedef void (*RemoveWidgetProc)(XmTextSource, XmTextWidget);
typedef XmTextPosition (*ReadProc)(XmTextSource, XmTextPosition, XmTextPosition, XmTextBlock);
typedef XmTextStatus (*ReplaceProc)(XmTextWidget, XEvent *, XmTextPosition *, XmTextPosition *,
                                    XmTextBlock, Boolean);
typedef XmTextPosition (*ScanProc)(XmTextSource, XmTextPosition, XmTextScanType,
                                   XmTextScanDirection, int, Boolean);
typedef Boolean (*GetSelectionProc)(XmTextSource, XmTextPosition *, XmTextPosition *);
typedef void (*SetSelectionProc)(XmTextSource, XmTextPosition, XmTextPosition, Time);

/* The method record: the only way text leaves the source. */
typedef struct _XmTextSourceRec {
    XmSourceData data;
    AddWidgetProc AddWidget;
    CountLinesProc CountLines;
    RemoveWidgetProc RemoveWidget;
    ReadProc ReadSource;
    ReplaceProc Replace;
    ScanProc Scan;
    GetSelectionProc GetSelection;
    SetSelectionProc SetSelection;
} XmSourceRec;

/* The widgets sharing the text, and the text itself (gap buffer,
 * selection bounds, editable, maxallowed, prim_time: see source_core.h). */
typedef struct _XmSourceDataRec {
    XmTextSource source;       /* back pointer to the method record */
    XmTextWidget *widgets;     /* in order of joining; the first owns PRIMARY */
    int numwidgets;            /* entries in use in widgets */
    int maxwidgets;            /* entries allocated */
    int holds;                 /* calls out in progress that keep the source (callout.h) */
    zvtext::StringSourceCore *text;
} XmSourceDataRec;

/* ------------------------------------------------------------------ */
/* Line table, visible lines, repaint ranges.                           */
/* ------------------------------------------------------------------ */

/* One line start: bits 0-30 the position, bit 31 set when the line
 * continues a wrapped line rather than following a newline. */
typedef struct {
    unsigned int start_pos : 31;
    unsigned int virt_line : 1;
} XmTextLineTableRec, *XmTextLineTable;

typedef struct _LineTableExtraRec {
    int width;         /* pixel width from x 0, margins included (wider than 16 bits) */
    Boolean wrappedbychar;
} LineTableExtraRec, *LineTableExtra;

typedef struct {
    XmTextPosition start;   /* PASTENDPOS: past the text */
    Boolean changed;
    XmTextPosition changed_position;
    Boolean past_end;
    LineTableExtra extra;
} LineRec, *Line;

typedef struct {
    XmTextPosition from, to;  /* to is exclusive */
} RangeRec;

typedef struct {
    Cardinal number;
    Cardinal maximum;
    RangeRec *range;
} Ranges;

/* ------------------------------------------------------------------ */
/* Output module.                                                       */
/* ------------------------------------------------------------------ */

typedef struct _OutputDataRec *OutputData;

typedef XmTextPosition (*XYToPosProc)(XmTextWidget, Position, Position);
typedef Boolean (*PosToXYProc)(XmTextWidget, XmTextPosition, Position *, Position *);
typedef Boolean (*MeasureLineProc)(XmTextWidget, int, XmTextPosition, XmTextPosition *,
                                   LineTableExtra *);
typedef void (*DrawProc)(XmTextWidget, int, XmTextPosition, XmTextPosition, XmHighlightMode);
typedef void (*DrawInsertionPointProc)(XmTextWidget, XmTextPosition, int);
typedef void (*MakePositionVisibleProc)(XmTextWidget, XmTextPosition);
typedef Boolean (*MoveLinesProc)(XmTextWidget, int, int, int);
typedef void (*InvalidateProc)(XmTextWidget, XmTextPosition, XmTextPosition, long);
typedef void (*GetPreferredSizeProc)(Widget, Dimension *, Dimension *);
typedef void (*GetValuesProc)(Widget, ArgList, Cardinal);
typedef Boolean (*SetValuesProc)(Widget, Widget, Widget, ArgList, Cardinal *);
typedef void (*OutputRealizeProc)(Widget, XtValueMask *, XSetWindowAttributes *);
typedef void (*OutputDestroyProc)(Widget);
typedef void (*ResizeProc)(Widget, Boolean);
typedef void (*OutputExposeProc)(Widget, XEvent *, Region);

typedef struct _OutputRec {
    OutputData data;
    XYToPosProc XYToPos;
    PosToXYProc PosToXY;
    MeasureLineProc MeasureLine;
    DrawProc Draw;
    DrawInsertionPointProc DrawInsertionPoint;
    MakePositionVisibleProc MakePositionVisible;
    MoveLinesProc MoveLines;
    InvalidateProc Invalidate;
    GetPreferredSizeProc GetPreferredSize;
    GetValuesProc GetValues;
    SetValuesProc SetValues;
    OutputRealizeProc realize;
    OutputDestroyProc destroy;
    ResizeProc resize;
    OutputExposeProc expose;
} OutputRec, *Output;

typedef struct _OutputDataRec {
    XmFontList font_list;       /* our own copy */
    int blink_rate;             /* milliseconds */
    Boolean word_wrap;
    Boolean cursor_visible;
    Boolean has_focus;
    Boolean has_clip_rect;      /* our set-up of the shared GCs is current */
    Boolean handling_exposures;
    unsigned char expose_vscroll, expose_hscroll;
    Boolean resize_width, resize_height;
    Boolean scroll_vertical, scroll_horizontal;
    Boolean scroll_left_side, scroll_top_side;
    Boolean ignore_vbar, ignore_hbar;
    short cursor_on;            /* nesting counter of cursor off requests */
    Boolean refresh_ibeam_off;
    Boolean suspend_hoffset;
    Boolean use_fontset;
    Boolean inverted_image_gc;
    int blink_state;            /* 0 on, 1 off */
    Position insert_x, insert_y;
    int number_lines;           /* whole lines that fit, at least 1 */
    int left_margin, right_margin, top_margin, bottom_margin;
    int scroll_width;
    int h_offset;               /* at least 0 */
    int average_char_width;     /* at least 1 */
    int tab_stop_width;         /* 8 x average_char_width */
    short columns, rows;
    Dimension line_height;      /* font_ascent + font_descent, at least 1 */
    Dimension min_width;
    Dimension cursor_width, cursor_height, font_ascent, font_descent;
    XtIntervalId blink_timer;
    Pixmap ibeam_stipple, add_mode_stipple, ibeam_off, stipple_tile;
    GC gc, image_gc;
    Widget vbar, hbar;
    XtPointer font;             /* XFontStruct* or XFontSet, by use_fontset */
    GC save_gc;
    short columns_set, rows_set;
} OutputDataRec;

/* ------------------------------------------------------------------ */
/* Input module (the record and what the widget's lifecycle needs).     */
/* ------------------------------------------------------------------ */

typedef struct _InputDataRec *InputData;

typedef struct _InputRec {
    InputData data;
    InvalidateProc Invalidate;
    GetValuesProc GetValues;
    SetValuesProc SetValues;
    XtWidgetProc destroy;
} InputRec, *Input;

typedef struct _InputDataRec {
    XmTextWidget widget;
    XmTextScanType *selection_array;
    int selection_array_count;
    int threshold;
    int selection_hint_x, selection_hint_y;
    int sec_hint_x, sec_hint_y;
    XtIntervalId select_id;
    XmTextScanType select_type;
    int extend_dir;
    int sec_extend_dir;
    XmTextPosition orig_left, orig_right;
    XmTextPosition sec_orig_left, sec_orig_right;
    XmTextPosition sec_pos_left, sec_pos_right;
    XmTextPosition anchor;
    Position select_pos_x, select_pos_y;
    Boolean pending_delete;
    Boolean syncing;
    Boolean extending;
    Boolean sec_extending;
    Boolean has_secondary;
    Boolean has_destination;
    Boolean selection_move;
    Boolean cancel;
    Boolean overstrike;
    Boolean sel_start;
    Time dest_time, sec_time, last_time;
    XtIntervalId sync_timer;   /* ends a burst once its last key is handled */
} InputDataRec;

/* ------------------------------------------------------------------ */
/* The widget.                                                          */
/* ------------------------------------------------------------------ */

typedef void (*OutputCreateProc)(Widget, ArgList, Cardinal);
typedef void (*InputCreateProc)(Widget, ArgList, Cardinal);

typedef struct {
    XtPointer extension;
} XmTextClassPart;

typedef struct _XmTextClassRec {
    CoreClassPart core_class;
    ZvPrimitiveClassPart primitive_class;
    XmTextClassPart text_class;
} XmTextClassRec;

typedef struct {
    /* resources */
    XmTextSource source;
    XtCallbackList activate_callback;
    XtCallbackList focus_callback;
    XtCallbackList losing_focus_callback;
    XtCallbackList value_changed_callback;
    XtCallbackList modify_verify_callback;
    XtCallbackList wcs_modify_verify_callback;
    XtCallbackList motion_verify_callback;
    XtCallbackList gain_primary_callback;
    XtCallbackList lose_primary_callback;
    char *value;                /* consumed at creation and set-values */
    wchar_t *wc_value;          /* likewise */
    Dimension margin_height;
    Dimension margin_width;
    Position cursor_position_x; /* window x of the cursor */
    OutputCreateProc output_create;
    InputCreateProc input_create;
    XmTextPosition top_character;
    XmTextPosition bottom_position;
    XmTextPosition cursor_position;
    int max_length;             /* mirrored into the source */
    int edit_mode;
    Boolean auto_show_cursor_position;
    Boolean editable;           /* mirrored into the source */
    Boolean verify_bell;

    /* private state */
    Boolean add_mode;
    Boolean traversed;
    Boolean in_redisplay;
    Boolean needs_redisplay;
    Boolean in_refigure_lines;
    Boolean needs_refigure_lines;
    Boolean in_setvalues;
    Boolean in_resize;
    Boolean in_expose;
    Boolean highlight_changed;
    Boolean pending_off;
    char char_size;             /* always 1 */
    unsigned char cursor_hold;  /* 1 while a transfer inserts text */
    Output output;
    Input input;
    XmTextPosition first_position, last_position;
    XmTextPosition redraw_from;     /* PASTENDPOS when nothing is pending */
    XmTextPosition force_position;  /* -1 none */
    XmTextPosition new_top;
    XmTextPosition dest_position;
    int disable_depth;
    int pending_scroll;
    int total_lines;            /* line-table entries in use, at least 1 */
    int top_line;
    int vsbar_scrolling;
    Cardinal number_lines;      /* visible lines in line */
    Cardinal maximum_lines;     /* entries allocated in line */
    Line line;
    Ranges repaint;
    _XmHighlightData highlight, old_highlight;
    Widget inner_widget;
    XmTextLineTable line_table;
    unsigned int table_size;    /* entries allocated, >= total_lines */
    unsigned int table_index;   /* where the last search ended */
} XmTextPart;

typedef struct _XmTextRec {
    CorePart core;
    ZvPrimitivePart primitive;
    XmTextPart text;
} XmTextRec;

extern "C" {
extern XmTextClassRec xmTextClassRec;
}

/* ------------------------------------------------------------------ */
/* Shared inside this widget.                                           */
/* ------------------------------------------------------------------ */

namespace zvtext {

inline zvtext::StringSourceCore &Core(XmTextSource s) { return *s->data->text; }
inline Display *Dpy(XmTextWidget tw) { return XtDisplay(reinterpret_cast<Widget>(tw)); }
inline Widget W(XmTextWidget tw) { return reinterpret_cast<Widget>(tw); }
inline XmTextWidget TW(Widget w) { return reinterpret_cast<XmTextWidget>(w); }
inline XmTextSource Src(XmTextWidget tw) { return tw->text.source; }
// The output module's data (fonts, GCs, margins, cursor, scrolling).
inline OutputData Data(XmTextWidget tw) { return tw->text.output->data; }
// The input module's data (selection gestures, destination, bursts).
inline InputData InData(XmTextWidget tw) { return tw->text.input->data; }
inline bool MultiLine(XmTextWidget tw) { return tw->text.edit_mode != XmSINGLE_LINE_EDIT; }
inline bool InScrolledWindow(XmTextWidget tw) { return XmIsScrolledWindow(XtParent(W(tw))); }
// The time of the last event the toolkit processed.
inline Time LastTime(Widget w) { return XtLastTimestampProcessed(XtDisplay(w)); }
// The length of a source's text: its last position.
inline XmTextPosition LastPosition(XmTextSource source) {
    return source->Scan(source, 0, XmSELECT_ALL, XmsdRight, 1, False);
}
// One unit from `from` in the widget's source.
inline XmTextPosition Scan(XmTextWidget tw, XmTextPosition from, XmTextScanType unit,
                           XmTextScanDirection dir, Boolean include) {
    return Src(tw)->Scan(Src(tw), from, unit, dir, 1, include);
}
// The non-empty primary selection, if there is one.
inline bool NonEmptySelection(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right) {
    return Src(tw)->GetSelection(Src(tw), left, right) && *left < *right;
}

// Cursor off (1) / on (0) through the output module.
void CursorOff(XmTextWidget tw);
void CursorOn(XmTextWidget tw);

using zvcommon::EventTime;
using zvcommon::FocusPolicy;
using zvcommon::Guarded;
using zvcommon::GuardedValue;
using zvcommon::Trace;
using zvcommon::Warn;

// Per-screen context entries freed with the toolkit's display object.
enum ContextKind { kContextNone = 0, kContextMemory = 1, kContextPixmap = 2 };
XPointer FindScreenContext(Screen *screen, XContext context);
void SaveScreenContext(Widget w, XContext context, XPointer data, ContextKind kind);

// Output helpers (output.cpp, measure.cpp).
int FindWidth(XmTextWidget tw, int x, XmTextBlock block, int from, int to);
// x[i] = the width of bytes[0..i) for i = 0..n, in one pass, when no byte
// is a tab and the font is not a font set (a cell's width then does not
// depend on where it stands); false, x untouched, otherwise.
bool RunningWidths(XmTextWidget tw, const char *bytes, int n, int *x);
// Pixel width of from..to, read block by block and measured in logical
// order from line x `x` (tab stops count from the left margin).
int MeasureRange(XmTextWidget tw, XmTextPosition from, XmTextPosition to, int x);
Boolean MeasureLine(XmTextWidget tw, int line, XmTextPosition position, XmTextPosition *next,
                    LineTableExtra *extra);
void GetRect(XmTextWidget tw, XRectangle *rect);
void SetTextClipGC(XmTextWidget tw, GC gc);
void SetMarginGC(XmTextWidget tw, GC gc);
void SetFullGC(XmTextWidget tw, GC gc);
void SetNormGC(XmTextWidget tw, GC gc, Boolean change_fill, Boolean stippled);
void SetInvGC(XmTextWidget tw, GC gc);
void TextDrawShadow(XmTextWidget tw);

// A zeroed line table of `size` entries (linetable.cpp).
void InitializeLineTable(XmTextWidget tw, int size);
// Where a replacement of start..end by `length` characters moves the
// widget's cursor; false when the cursor stays (linetable.cpp).
bool CursorAfterReplace(XmTextWidget tw, XmTextPosition start, XmTextPosition end, long length,
                        XmTextPosition *cursor);
// _XmTextUpdateLineTable without the cursor move, which calls out: the
// source moves the cursors once every sharing widget has the change.
void UpdateLineTableAndView(Widget w, XmTextPosition start, XmTextPosition end, XmTextBlock block,
                            bool update_view);
}  // namespace zvtext

extern "C" {
/* Source (source.cpp). */
XmTextSource _XmStringSourceCreate(char *value, Boolean wide);
void _XmStringSourceDestroy(XmTextSource source);
char *_XmStringSourceGetValue(XmTextSource source, Boolean want_wchar);
void _XmStringSourceSetValue(XmTextWidget tw, char *value);
char *_XmStringSourceGetString(XmTextWidget tw, XmTextPosition from, XmTextPosition to,
                               Boolean want_wchar);
Boolean _XmStringSourceHasSelection(XmTextSource source);
Boolean _XmStringSourceGetEditable(XmTextSource source);
void _XmStringSourceSetEditable(XmTextSource source, Boolean editable);
int _XmStringSourceGetMaxLength(XmTextSource source);
void _XmStringSourceSetMaxLength(XmTextSource source, int max);
char *_XmStringSourceGetChar(XmSourceData data, XmTextPosition position);
void _XmStringSourceSetGappedBuffer(XmSourceData data, XmTextPosition position);
int _XmTextBytesToCharacters(char *dest, char *bytes, int count, Boolean terminate, int size);
int _XmTextCharactersToBytes(char *dest, void *chars, int count, int size);
void _XmStringSourceNormalize(XmTextPosition *start, XmTextPosition *end, XmTextPosition length);
Boolean _XmTextFindStringForwards(Widget w, XmTextPosition start, char *string,
                                  XmTextPosition *position);
Boolean _XmTextFindStringBackwards(Widget w, XmTextPosition start, char *string,
                                   XmTextPosition *position);
Boolean _XmStringSourceFindString(Widget w, XmTextPosition start, char *string,
                                  XmTextPosition *position);

/* Core (text.cpp). */
void _XmCreateCutBuffers(Widget w);
}  // extern "C"
namespace zvtext {
/* Creates the missing cut buffers on `root`, leaving others alone. */
bool EnsureCutBuffers(Display *dpy, Window root);
/* An XtMalloc'd copy of a module's resource list: the toolkit compiles a
 * list in place, so each user gets its own. */
XtResourceList CopyResourceList(const XtResource *list, Cardinal n);
/* The one-record secondary-resource answer of a module (caller frees). */
Cardinal SecondaryResources(XmResourceBaseProc base, const XtResource *list, Cardinal n,
                            XmSecondaryResourceData **out);
}
extern "C" {

/* Line table (linetable.cpp). */
unsigned int _XmTextGetTableIndex(XmTextWidget tw, XmTextPosition pos);
XmTextPosition _XmTextFindScroll(XmTextWidget tw, XmTextPosition start, int delta);
void _XmTextRealignLineTable(XmTextWidget tw, XmTextLineTable *temp_table, int *temp_table_size,
                             unsigned int cur_index, XmTextPosition cur_start,
                             XmTextPosition cur_end);
void _XmTextUpdateLineTable(Widget w, XmTextPosition start, XmTextPosition end,
                            XmTextBlock block, Boolean update);
int _XmTextGetTotalLines(Widget w);
XmTextLineTable _XmTextGetLineTable(Widget w, int *total_lines);

/* Output (output.cpp, measure.cpp). */
void _XmTextOutputCreate(Widget w, ArgList args, Cardinal num_args);
Cardinal _XmTextOutputGetSecResData(XmSecondaryResourceData **data);
void _XmTextAdjustGC(XmTextWidget tw);
void _XmTextFreeContextData(Widget w, XtPointer client_data, XtPointer call_data);
Boolean _XmTextShouldWordWrap(XmTextWidget tw);
XmTextPosition _XmTextFindLineEnd(XmTextWidget tw, XmTextPosition position,
                                  LineTableExtra *extra);
Boolean _XmTextGetBaselines(Widget w, Dimension **baselines, int *line_count);
Boolean _XmTextGetDisplayRect(Widget w, XRectangle *display_rect);
void _XmTextMarginsProc(Widget w, ZvBaselineMargins *margins);

/* Input (input.cpp). */
void _XmTextInputCreate(Widget w, ArgList args, Cardinal num_args);
Cardinal _XmTextInputGetSecResData(XmSecondaryResourceData **data);
Boolean _XmTextHasDestination(Widget w);
Boolean _XmTextSetDestinationSelection(Widget w, XmTextPosition position, Boolean disown,
                                       Time set_time);
Boolean _XmTextConvert(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                       unsigned long *length, int *format);
void _XmTextLoseSelection(Widget w, Atom *selection);
/* The secondary selection (select.cpp); the drop being received
 * (transfer.cpp). */
Boolean _XmTextSetSel2(XmTextWidget tw, XmTextPosition left, XmTextPosition right, Time set_time);
Boolean _XmTextGetSel2(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right);
Widget _XmTextGetDropReceiver(Widget w);

/* Redisplay and edit path (redisplay.cpp, public.cpp); cursor helpers
 * (cursor.cpp). */
void _XmTextInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos,
                       long delta);
void _XmTextDisableRedisplay(XmTextWidget tw, Boolean losesbackingstore);
void _XmTextEnableRedisplay(XmTextWidget tw);
void _XmTextSetTopCharacter(Widget w, XmTextPosition top_character);
Boolean _XmTextModifyVerify(XmTextWidget tw, XEvent *event, XmTextPosition *start,
                            XmTextPosition *end, XmTextPosition *cursorPos, XmTextBlock block,
                            XmTextBlock newblock, Boolean *freeBlock);
void _XmTextValueChanged(XmTextWidget tw, XEvent *event);
void _XmTextSetCursorPosition(Widget w, XmTextPosition position);
void _XmTextResetClipOrigin(XmTextWidget tw, XmTextPosition position, Boolean clip_mask_reset);
void _XmTextMovingCursorPosition(XmTextWidget tw, XmTextPosition position);
void _XmTextToggleCursorGC(Widget w);
}

/* ------------------------------------------------------------------ */
/* Shared inside this widget: line drawing, position mapping and the    */
/* insertion cursor (draw.cpp, posmap.cpp, cursor.cpp).                 */
/* ------------------------------------------------------------------ */

#include <string>
#include <vector>

namespace zvtext {

// One visible line as it is shown.  Drawing and position mapping both
// read this record, so the cursor never disagrees with the glyphs.
// Invariant: x.size() == visual.size() + 1; x is non-decreasing.
struct LineLayout {
    XmTextPosition start = 0;  // the line's first position
    std::string logical;       // the positions shown, in logical order (a NUL ends them)
    std::string visual;        // the same, in visual order, as glyph codes
    std::vector<int> x;        // line x of the left edge of visual byte i; x.back(): right end
    int total_width = 0;       // width of the visual string measured from x 0
    bool rtl = false;          // right-to-left base: right-aligned
};

// The positions visible line `line` shows: its start, the first position
// not shown and the next line's start (PASTENDPOS below the text).
// False when the line lies below the text.
bool LineBounds(XmTextWidget tw, int line, XmTextPosition *start, XmTextPosition *end,
                XmTextPosition *next);
// Fetches start..end, converts it and measures it from its line x.  The
// layout is built in `scratch`, or, for a long line, kept for as long as
// nothing it depends on changes; the answer is valid until the next call.
const LineLayout &LayoutLine(XmTextWidget tw, XmTextPosition start, XmTextPosition end, LineLayout *scratch);
// Horizontal scrolling: window x = line x - ScrollShift (h_offset in a
// left-to-right base, -h_offset in a right-to-left one).
int ScrollShift(XmTextWidget tw);
// Takes the shared GCs for this widget (output.cpp).
void CheckHasRect(XmTextWidget tw);

// The one cached answer of PosToXY, shared by every XmText.
struct PosToXYCacheRec {
    XmTextWidget widget;       // nullptr: empty
    XmTextPosition position;   // -1 never matches
    Position x, y;
};
extern PosToXYCacheRec PosToXYCache;
inline void EmptyPosToXYCache() { PosToXYCache.widget = nullptr; }

// The output record's methods (draw.cpp, posmap.cpp, cursor.cpp).
void Draw(XmTextWidget tw, int line, XmTextPosition start, XmTextPosition end,
          XmHighlightMode highlight);
XmTextPosition XYToPos(XmTextWidget tw, Position x, Position y);
Boolean PosToXY(XmTextWidget tw, XmTextPosition position, Position *x, Position *y);
void DrawInsertionPoint(XmTextWidget tw, XmTextPosition position, int off);
// The position of visible line `line` nearest to window x.
XmTextPosition XYToPosInLine(XmTextWidget tw, Position x, int line);

// Cursor stencils and the saved background (realize, font and colour
// changes), and their release at destroy.
void MakeCursors(XmTextWidget tw);
void ReleaseCursors(XmTextWidget tw);
// Focus change, enter and leave handler of the output.
void HandleFocusEvents(Widget w, XtPointer client_data, XEvent *event, Boolean *cont);
}  // namespace zvtext

extern "C" {
extern int _XmTextSwitchingDirection;  /* 1 while ara-switch-direction redraws */
extern int _XmTextLastKbdLang;         /* keyboard language at the last blink */
void _XmTextChangeBlinkBehavior(XmTextWidget tw, Boolean newvalue);
}

/* ---- shared inside this widget: visible lines, redisplay and the edit
 * path (redisplay.cpp, public.cpp). ---- */
extern "C" {
void _XmTextMarkRedraw(XmTextWidget tw, XmTextPosition left, XmTextPosition right);
int _XmTextNumLines(XmTextWidget tw);
void _XmTextLineInfo(XmTextWidget tw, int line, XmTextPosition *startpos, LineTableExtra *extra);
int _XmTextPosToLine(XmTextWidget tw, XmTextPosition position);
void _XmTextReplace(Widget w, XmTextPosition from, XmTextPosition to, char *value,
                    Boolean is_wchar);
void _XmTextSetString(Widget w, char *value);
int _XmTextGetSubstring(Widget w, XmTextPosition start, int num_chars, int buf_size,
                        char *buffer, Boolean want_wchar);
int _XmTextCountCharacters(char *str, int num_count_bytes);
/* Scroll bars (scroll.cpp). */
void _XmRedisplayHBar(XmTextWidget tw);
void _XmRedisplayVBar(XmTextWidget tw);
}
namespace zvtext {
// The deferred redisplay: draws what changes recorded, unless redisplay
// is disabled, the widget is unrealized or already redisplaying.
void Redisplay(XmTextWidget tw);
// True for the toolkit's text field: the public functions hand it on.
bool IsTextField(Widget w);
}  // namespace zvtext

/* ---- shared inside this widget: scrolling, scroll bars, automatic size
 * and the output's geometry (scroll.cpp, geometry.cpp; the output
 * record's helpers they share with output.cpp). ---- */
namespace zvtext {
// output.cpp
void CheckHasRect(XmTextWidget tw);
void LoadFontMetrics(XmTextWidget tw);
void LoadGCs(XmTextWidget tw, Pixel background, Pixel foreground);
void SetMargins(XmTextWidget tw);
XtResourceList OutputResources(Cardinal *count);
// scroll.cpp
void CreateScrollBars(XmTextWidget tw);
void HandleGraphicsExposure(Widget w, XtPointer client_data, XEvent *event, Boolean *cont);
void MakePositionVisible(XmTextWidget tw, XmTextPosition position);
Boolean MoveLines(XmTextWidget tw, int from, int to, int dest);
void ChangeHOffset(XmTextWidget tw, int offset, Boolean update_bar);
void RedrawRegion(XmTextWidget tw, int x, int y, int width, int height);
void CheckForNewSize(XmTextWidget tw, XmTextPosition position);
int TextFindNewWidth(XmTextWidget tw);
int TextFindNewHeight(XmTextWidget tw);
int CountLinesInRange(XmTextWidget tw, XmTextPosition from, XmTextPosition to);
// geometry.cpp
void SizeFromRowsCols(XmTextWidget tw, Dimension *width, Dimension *height);
void UpdateRowsColumns(XmTextWidget tw);
int LinesThatFit(XmTextWidget tw);
void GetPreferredSize(Widget w, Dimension *width, Dimension *height);
void NotifyResized(Widget w, Boolean no_invalidate);
void OutputExpose(Widget w, XEvent *event, Region region);
Boolean OutputSetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args);
void OutputGetValues(Widget w, ArgList args, Cardinal num_args);
void OutputInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos, long delta);
Boolean HasColumnsArg(ArgList args, Cardinal count);
Boolean HasRowsArg(ArgList args, Cardinal count);
}  // namespace zvtext

extern "C" {
void _XmTextChangeHOffset(XmTextWidget tw, int delta);
Boolean _XmTextScrollable(XmTextWidget tw);
}

/* ---- shared inside this widget: input and actions (input.cpp,
 * selfinsert.cpp, actions_move.cpp, actions_edit.cpp). ---- */
namespace zvtext {
typedef void ActionProc(Widget w, XEvent *event, String *params, Cardinal *num_params);

// Typing (selfinsert.cpp).
ActionProc SelfInsert, InsertString;
// Whether typing replaces the primary selection; without one, both ends
// are the cursor.
Boolean NeedsPendingDelete(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right,
                           Boolean check_add_mode);

// Movement and scrolling (actions_move.cpp).
ActionProc SetInsertionPoint, ForwardChar, BackwardChar, ForwardWord, BackwardWord,
    ForwardParagraph, BackwardParagraph, BeginningOfLine, EndOfLine, NextLine, PreviousLine,
    NextPage, PreviousPage, PageLeft, PageRight, BeginningOfFile, EndOfFile, ScrollOneLineUp,
    ScrollOneLineDown, ScrollCursorVertically, ProcessUp, ProcessDown, ProcessShiftUp,
    ProcessShiftDown, ProcessHome;
// The start of the word before the cursor, as backward-word finds it.
XmTextPosition PreviousWordStart(XmTextWidget tw, XmTextPosition cursor);
// Where end-of-line moves from `cursor` without scrolling; `found` false
// when the cursor is on no visible line.
XmTextPosition LineEndOf(XmTextWidget tw, XmTextPosition cursor, bool *found);

// Editing, focus and traversal (actions_edit.cpp).
ActionProc DeleteSelection, DeleteNextChar, DeletePrevChar, DeleteNextWord, DeletePrevWord,
    DeleteToEndOfLine, DeleteToStartOfLine, KillSelection, KillNextChar, KillPrevChar,
    KillNextWord, KillPrevWord, KillToEndOfLine, KillToStartOfLine, Unkill, NewlineAndIndent,
    NewlineAndBackup, Newline, ClearSelection, Beep, RedrawDisplay, Activate, ToggleOverstrike,
    ToggleAddMode, TextLeave, TextFocusIn, TextFocusOut, ProcessReturn, ProcessTab, TraverseNext,
    TraversePrev, TraverseHome, NextTabGroup, PrevTabGroup;
// After an edit: pending-off, destination and anchor at `position`.
void CheckDisjointSelection(XmTextWidget tw, XmTextPosition position, Time time);
// The bell of a refused edit: only when verifyBell is set.
void RingBell(XmTextWidget tw);

// Hands an input action (activate 0, cancel 1) to a manager parent.
bool ParentInputAction(Widget w, XEvent *event, int action, String *params,
                       Cardinal *num_params);
// The selection end that stays when extending from `position`, and a
// line move that extends the selection (actions_move.cpp).
void SetAnchorBalancing(XmTextWidget tw, XmTextPosition position);
void MoveLineExtending(Widget w, XEvent *event, bool down);

// Selection actions (select.cpp) and transfer actions (transfer.cpp).
ActionProc GrabFocus, SelectStart, SelectAdjust, SetSelectionHint, ExtendStart, ExtendAdjust,
    ExtendEnd, KeySelect, SetAnchor, SelectAll, DeselectAll, MoveDestination, ProcessBDrag,
    SecondaryStart, SecondaryAdjust, ProcessPress, ProcessCancel;
ActionProc Stuff, CopyPrimary, CutPrimary, CopyTo, MoveTo, SecondaryNotify, SecondaryDrag,
    CutClipboard, CopyClipboard, PasteClipboard;
// Button-2 releases end the keyboard grab of a secondary gesture whatever
// the modifiers (select.cpp).
void SecondaryReleaseHandler(Widget w, XtPointer, XEvent *event, Boolean *cont);
// Shared by the selection and transfer actions (select.cpp).
bool Dragged(int x, int y, XEvent *event, int threshold);
void StopScrollTimer(InputData data);
// The button-1 transfer translations, by the display's setting (select.cpp).
void OverrideTransferTranslations(Widget w);
// The drop site of a text widget (transfer.cpp).
void RegisterDropSite(Widget w);
// Ends a burst of queued keys: redisplay is no longer held (input.cpp).
void EndKeyBurst(XmTextWidget tw);
}  // namespace zvtext

extern "C" {
extern int _XmTextMotifKbdMap;  /* AR_MOTIFKBDMAP: 0 not read, 1 "on", 2 off */
XmTextPosition _XmTextGetAnchor(Widget w);
}


#endif
