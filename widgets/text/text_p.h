/*
 * XmText, private header: the class and instance records, the records
 * they hold (line table, visible lines, repaint ranges, highlights), and
 * the small helpers every file of the widget uses.  Each module's own
 * records and routines are in its header: source_p.h, output_p.h,
 * layout_p.h (drawing, mapping, cursor), linetable_p.h, input_p.h,
 * actions_p.h and redisplay_p.h.
 *
 * The toolkit's private headers of its own text classes are never included
 * (their records of the same names have other layouts); the Primitive
 * records come from the toolkit's Primitive header.
 */
#ifndef ZARVEX_WIDGETS_TEXT_TEXT_P_H
#define ZARVEX_WIDGETS_TEXT_TEXT_P_H

#include <Xm/PrimitiveP.h>
#include <Xm/XmP.h>
#include <X11/Xutil.h>
#include "text.h"

#include <Xm/ScrolledW.h>

#include "../common/actions.h"
#include "../common/guard.h"
#include "../common/toolkit.h"

/* ------------------------------------------------------------------ */
/* Constants.                                                           */
/* ------------------------------------------------------------------ */

#define PASTENDPOS 2147483647L    /* past the end of the text */
#define NODELTA 2147483647L       /* an invalidation without a change of length */
#define NOLINE 30000              /* a position that is not shown */
#define CLEAR_SELECTION_MARK (-999L) /* empties the selection, keeps PRIMARY */

/* ------------------------------------------------------------------ */
/* The modules' records (source_p.h, output_p.h, input_p.h).            */
/* ------------------------------------------------------------------ */

typedef struct _XmSourceDataRec *XmSourceData;
typedef struct _OutputRec *Output;
typedef struct _OutputDataRec *OutputData;
typedef struct _InputRec *Input;
typedef struct _InputDataRec *InputData;

/* Methods both the output and the input records have. */
typedef void (*InvalidateProc)(XmTextWidget, XmTextPosition, XmTextPosition, long);
typedef void (*GetValuesProc)(Widget, ArgList, Cardinal);
typedef Boolean (*SetValuesProc)(Widget, Widget, Widget, ArgList, Cardinal *);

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
/* The widget.                                                          */
/* ------------------------------------------------------------------ */

typedef void (*OutputCreateProc)(Widget, ArgList, Cardinal);
typedef void (*InputCreateProc)(Widget, ArgList, Cardinal);

typedef struct {
    XtPointer extension;
} XmTextClassPart;

typedef struct _XmTextClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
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
    XmPrimitivePart primitive;
    XmTextPart text;
} XmTextRec;

extern "C" {
extern XmTextClassRec xmTextClassRec;
}

/* ------------------------------------------------------------------ */
/* Shared inside this widget.                                           */
/* ------------------------------------------------------------------ */

namespace zvtext {

inline Display *Dpy(XmTextWidget tw) { return XtDisplay(reinterpret_cast<Widget>(tw)); }
inline Widget W(XmTextWidget tw) { return reinterpret_cast<Widget>(tw); }
inline XmTextWidget TW(Widget w) { return reinterpret_cast<XmTextWidget>(w); }
inline XmTextSource Src(XmTextWidget tw) { return tw->text.source; }
inline bool MultiLine(XmTextWidget tw) { return tw->text.edit_mode != XmSINGLE_LINE_EDIT; }
inline bool InScrolledWindow(XmTextWidget tw) { return XmIsScrolledWindow(XtParent(W(tw))); }
// The time of the last event the toolkit processed.
inline Time LastTime(Widget w) { return XtLastTimestampProcessed(XtDisplay(w)); }

using zvcommon::EventTime;
using zvcommon::FocusPolicy;
using zvcommon::Guarded;
using zvcommon::GuardedValue;
using zvcommon::Trace;
using zvcommon::Warn;
}  // namespace zvtext

extern "C" {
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

#endif
