/*
 * XmText, the output module's internals: its method record and data
 * (fonts, GCs, margins, the cursor's state, scrolling), and the routines
 * of output.cpp and measure.cpp (fonts, GCs, measuring, word wrap),
 * scroll.cpp (scrolling, scroll bars, automatic size) and geometry.cpp
 * (the output's size, set-values and exposure).
 */
#ifndef ZARVEX_WIDGETS_TEXT_OUTPUT_P_H
#define ZARVEX_WIDGETS_TEXT_OUTPUT_P_H

#include "text_p.h"

typedef XmTextPosition (*XYToPosProc)(XmTextWidget, Position, Position);
typedef Boolean (*PosToXYProc)(XmTextWidget, XmTextPosition, Position *, Position *);
typedef Boolean (*MeasureLineProc)(XmTextWidget, int, XmTextPosition, XmTextPosition *,
                                   LineTableExtra *);
typedef void (*DrawProc)(XmTextWidget, int, XmTextPosition, XmTextPosition, XmHighlightMode);
typedef void (*DrawInsertionPointProc)(XmTextWidget, XmTextPosition, int);
typedef void (*MakePositionVisibleProc)(XmTextWidget, XmTextPosition);
typedef Boolean (*MoveLinesProc)(XmTextWidget, int, int, int);
typedef void (*GetPreferredSizeProc)(Widget, Dimension *, Dimension *);
typedef void (*OutputRealizeProc)(Widget, XtValueMask *, XSetWindowAttributes *);
typedef void (*OutputDestroyProc)(Widget);
typedef void (*ResizeProc)(Widget, Boolean);
typedef void (*OutputExposeProc)(Widget, XEvent *, Region);

struct _OutputRec {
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
};
typedef struct _OutputRec OutputRec;

struct _OutputDataRec {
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
    /* The width of every byte in `font` when it is a font struct (0 without
     * a font), filled whenever `font` is loaded: the measuring loops read
     * one entry per byte. */
    short char_width[256];
};
typedef struct _OutputDataRec OutputDataRec;

namespace zvtext {

// The output module's data (fonts, GCs, margins, cursor, scrolling).
inline OutputData Data(XmTextWidget tw) { return tw->text.output->data; }

// Cursor off (1) / on (0) through the output module.
void CursorOff(XmTextWidget tw);
void CursorOn(XmTextWidget tw);

// What the other modules ask of the output.
inline bool HasFocus(XmTextWidget tw) { return Data(tw)->has_focus; }
// Whole lines that fit in the text area, at least 1.
inline int RowsShown(XmTextWidget tw) { return Data(tw)->number_lines; }
// The height follows the text, whose first line is then always the top.
inline bool HeightFollowsText(XmTextWidget tw) { return Data(tw)->resize_height; }
inline Widget VerticalScrollBar(XmTextWidget tw) { return Data(tw)->vbar; }
// The text area within the margins (top..bottom spans the whole rows)
// and the steps of one character and one line.
struct TextArea {
    int left, right, top, bottom;
    int char_width, line_height;
};
TextArea TextAreaOf(XmTextWidget tw);
// Sets the shared GCs up for this widget unless its set-up is current.
void SetUpSharedGCs(XmTextWidget tw);
// Whether the bytes show anything in the widget's font.
bool ShowsInFont(XmTextWidget tw, const char *bytes, int length);
// Gives the input method the font, colours, background pixmap, the
// cursor's spot and the line height.
void TellInputMethodLooks(XmTextWidget tw, XPoint spot);
// The scroll bars of a ScrolledWindow parent follow the view.
void RedisplayScrollBars(XmTextWidget tw);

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

// output.cpp
// Takes the shared GCs for this widget.
void CheckHasRect(XmTextWidget tw);
void LoadFontMetrics(XmTextWidget tw);
// Fills char_width from the font just loaded (measure.cpp).
void FillCharWidths(XmTextWidget tw);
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
void _XmTextMarginsProc(Widget w, XmBaselineMargins *margins);
/* Scrolling (scroll.cpp). */
void _XmTextChangeHOffset(XmTextWidget tw, int delta);
Boolean _XmTextScrollable(XmTextWidget tw);
void _XmRedisplayHBar(XmTextWidget tw);
void _XmRedisplayVBar(XmTextWidget tw);
}

#endif
