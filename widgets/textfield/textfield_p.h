/*
 * XmTextField, private header: the class and instance records and the
 * routines shared between the field's files.
 *
 * The toolkit's private header of its own text field is never included
 * (its record of the same name has another layout); the Primitive records
 * come from the toolkit's Primitive header.
 */
#ifndef ZARVEX_WIDGETS_TEXTFIELD_TEXTFIELD_P_H
#define ZARVEX_WIDGETS_TEXTFIELD_TEXTFIELD_P_H

#include <Xm/PrimitiveP.h>
#include <Xm/XmP.h>


#include "../common/actions.h"
#include "../common/callout.h"
#include "../common/guard.h"
#include "../transfer/text_request.h"
#include "../transfer/transfer_text.h"
#include "textfield.h"

/* ---- Class record. ---- */

typedef struct {
    XtPointer extension;
} XmTextFieldClassPart;

typedef struct _XmTextFieldClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    XmTextFieldClassPart text_class;
} XmTextFieldClassRec;

/* ---- Instance record. ----
 * Field order and types follow the toolkit's installed record up to
 * `extension` (its text wrappers read `value`, `cursor_position`,
 * `string_length` and `add_mode` directly; the offsets test checks them). */

typedef struct {
    /* Resources: callback lists. */
    XtCallbackList activate_callback;
    XtCallbackList focus_callback;
    XtCallbackList losing_focus_callback;
    XtCallbackList modify_verify_callback;
    XtCallbackList wcs_modify_verify_callback;
    XtCallbackList motion_verify_callback;
    XtCallbackList gain_primary_callback;
    XtCallbackList lose_primary_callback;
    XtCallbackList value_changed_callback;

    /* The value: string_length bytes and a NUL in size_allocd bytes,
     * logical order, one byte per character. */
    char *value;
    wchar_t *wc_value;          /* valueWcs given; taken over, then NULL */
    XmFontList font_list;       /* the field's own copy */
    XtPointer font;             /* XFontStruct*, or XFontSet when have_fontset */
    XmTextScanType *selection_array;  /* the field's own copy */
    /* Ascending positions, the first at 0, no two neighbours alike. */
    _XmHighlightData highlight;
    GC gc, image_gc, save_gc;
    Pixmap ibeam_off, add_mode_cursor, cursor, putback, stipple_tile, image_clip;

    XmTextPosition cursor_position;
    XmTextPosition new_h_offset;  /* pending offset of a resize in SetValues */
    XmTextPosition h_offset;      /* start edge of the text from the start side */
    XmTextPosition orig_left, orig_right;
    XmTextPosition prim_pos_left, prim_pos_right, prim_anchor;
    XmTextPosition sec_pos_left, sec_pos_right, sec_anchor;
    XmTextPosition stuff_pos;

    Position select_pos_x;
    Time prim_time, dest_time, sec_time, last_time;
    XtIntervalId timer_id, select_id;

    int blink_rate;
    int selection_array_count;
    int threshold;
    int size_allocd;
    int string_length;
    int cursor_height;
    int cursor_width;
    int sarray_index;
    int max_length;
    int max_char_size;          /* always 1 */
    short columns;
    Dimension margin_width;
    Dimension margin_height;
    Dimension average_char_width;
    Dimension margin_top;
    Dimension margin_bottom;
    Dimension font_ascent;
    Dimension font_descent;

    Boolean resize_width;
    Boolean pending_delete;
    Boolean editable;
    Boolean verify_bell;
    Boolean cursor_position_visible;

    Boolean traversed;
    Boolean add_mode;
    Boolean has_focus;
    Boolean blink_on;
    short cursor_on;            /* hide/show nesting: drawn only while >= 0 */
    Boolean refresh_ibeam_off;
    Boolean have_inverted_image_gc;
    Boolean has_primary;
    Boolean has_secondary;
    Boolean has_destination;
    Boolean sec_drag;
    Boolean selection_move;
    Boolean pending_off;
    Boolean fontlist_created;
    Boolean has_rect;
    Boolean do_drop;
    Boolean cancel;
    Boolean extending;
    Boolean sec_extending;
    Boolean changed_visible;
    Boolean have_fontset;
    Boolean in_setvalues;
    Boolean do_resize;
    Boolean redisplay;
    Boolean overstrike;
    Boolean sel_start;
    XtPointer extension;
} XmTextFieldPart;

typedef struct _XmTextFieldRec {
    CorePart core;
    XmPrimitivePart primitive;
    XmTextFieldPart text;
} XmTextFieldRec;

extern "C" {
extern XmTextFieldClassRec xmTextFieldClassRec;
}

/* ---- Shared inside the field. ---- */

namespace zvtf {

using TF = XmTextFieldWidget;
inline TF Tf(Widget w) { return reinterpret_cast<TF>(w); }
inline Widget W(TF tf) { return reinterpret_cast<Widget>(tf); }
inline XmTextFieldPart &T(TF tf) { return tf->text; }

constexpr XmTextPosition kMaxLengthLifted = 2147483647;

using zvcommon::CallOutWatch;
using zvcommon::EventTime;
using zvcommon::FocusPolicy;
using zvcommon::Guarded;
using zvcommon::Trace;
using zvcommon::Warn;

// Margin sum M = margin width + shadow + highlight.
int MarginSum(TF tf);
// True when the field and its ancestors are sensitive.
bool Sensitive(TF tf);
// A non-empty primary selection owned by the field.
bool HasSelection(TF tf);
using zvcommon::kNumTextTargets;
using zvcommon::LocaleEncoding;
using zvcommon::PreferredTextTarget;
using zvcommon::TextTargets;

/* Drawing, mapping, scrolling and the cursor (draw.cpp, cursor.cpp). */
void RedisplayText(TF tf, XmTextPosition start, XmTextPosition end);
Boolean GetXYFromPos(TF tf, XmTextPosition position, Position *x, Position *y);
// The cursor place's x without the 16-bit limit of the public value.
Boolean GetXFromPos(TF tf, XmTextPosition position, long *x);
XmTextPosition GetPosFromX(TF tf, Position x);
Boolean AdjustText(TF tf, XmTextPosition position, Boolean redisplay);
int FindPixelLength(TF tf, const char *text, int n);
void PaintCursor(TF tf);
// The place the cursor was painted at is no longer kept (its pixmaps go).
void ForgetCursorPlace(TF tf);
// After the keyboard language changed (by a key, the menu or the layer's
// key translation): the cursor moves to the side of the new language and
// the value scrolls to keep it in sight.  Nothing when it did not change.
void FollowKeyboardLanguage(TF tf);
Boolean CurrentCursorState(TF tf);
void BlinkInsertionPoint(TF tf);
void ChangeBlinkBehavior(TF tf, Boolean turn_on);
void ToggleCursorGC(Widget w);
void ResetClipOrigin(TF tf, Boolean clip_mask_reset);
void InvertImageGC(TF tf);
void ResetImageGC(TF tf);
void CheckHasRect(TF tf);
void GetRect(TF tf, XRectangle *rect);
void SetFullGC(TF tf, GC gc);
void SetMarginGC(TF tf, GC gc);
void ResetSaveGC(TF tf, GC gc);
void SetNormGC(TF tf, GC gc, Boolean change_stipple, Boolean stipple);
void SetInvGC(TF tf, GC gc);
_XmHighlightRec *FindHighlight(TF tf, XmTextPosition position);
void TextFieldSetHighlight(TF tf, XmTextPosition left, XmTextPosition right,
                           XmHighlightMode mode);
// Releases the shared-GC owner record's claim on this field.
void ForgetGCOwner(TF tf);
// Moves that claim from a record to another: the toolkit frees the copies
// a set-values call draws with.
void HandOverGCOwner(TF from, TF to);

/* Fonts, GCs, cursor pixmaps and size (fonts.cpp). */
Boolean LoadFontMetrics(TF tf);
void LoadGCs(TF tf, Pixel background, Pixel foreground);
void MakeCursors(TF tf);
void ReleaseCursors(TF tf);
void ComputeSize(TF tf, Dimension *width, Dimension *height);
XtGeometryResult TryResize(TF tf, Dimension width, Dimension height);
void AdjustSize(TF tf);
Boolean TextFieldGetBaselines(Widget w, Dimension **baselines, int *line_count);
Boolean TextFieldGetDisplayRect(Widget w, XRectangle *display_rect);
void TextFieldMarginsProc(Widget w, XmBaselineMargins *margins_rec);
// Per-screen records: what FreeContextData releases.
enum ContextKind { kDestData = 0, kGCData = 1, kCachePixmap = 2 };
void SaveContext(Widget w, XContext context, XPointer data, ContextKind kind);

/* Editing primitives (edit.cpp). */
Boolean ModifyVerify(TF tf, XEvent *event, XmTextPosition *from, XmTextPosition *to,
                     char **text, int *length, XmTextPosition *new_cursor, Boolean *freed);
void VerifyBounds(TF tf, XmTextPosition *from, XmTextPosition *to);
// What the replace step checks: everything; not maxLength (a move's drop
// or transfer, whose source loses as much); neither editable nor maxLength
// (a program's replace).  The field's own settings are never lifted, so a
// callback that sets them meanwhile keeps its values.
enum ReplaceChecks { kCheckAll, kSkipMaxLength, kSkipEditableAndMaxLength };
// The value given room for `length` more bytes ahead of a paste; false,
// the user told that the pasted text cannot be held, when there is no
// memory for it.
bool RoomForPaste(TF tf, size_t length);
// Room in the value for `length` more bytes and the NUL; throws
// std::bad_alloc.
void GrowValue(TF tf, long delta, int length);
// _XmTextFieldReplaceText with the checks given.
Boolean ReplaceText(TF tf, XEvent *event, XmTextPosition from, XmTextPosition to, char *insert,
                    int insert_length, Boolean move_cursor, ReplaceChecks checks);
void SetCursorPosition(TF tf, XEvent *event, XmTextPosition position, Boolean adjust,
                       Boolean call_cb, Boolean set_dest);
Boolean SetDestination(Widget w, XmTextPosition position, Boolean disown, Time time);
Boolean VerifyLeave(TF tf, XEvent *event);
void CheckDisjointSelection(Widget w, XmTextPosition position, Time time);
// Empties the primary selection where the cursor stands without moving the
// cursor (an edit has moved it, or its motion-verify callbacks refused
// the move and are not asked again).  False when the field was destroyed.
bool CollapseSelectionAtCursor(TF tf, Time time);
Boolean NeedsPendingDelete(TF tf);
Boolean NeedsPendingDeleteDisjoint(TF tf);
Boolean PrintableString(TF tf, const char *text, int length);
void FindWord(TF tf, XmTextPosition begin, XmTextPosition *left, XmTextPosition *right);
void FindPrevWord(TF tf, XmTextPosition *left, XmTextPosition *right);
void FindNextWord(TF tf, XmTextPosition *left, XmTextPosition *right);
// Destination record of a screen (created when missing).
struct TextFDestDataRec {
    Boolean has_destination;
    XmTextPosition position;
    int replace_length;
    Boolean quick_key;
};
TextFDestDataRec *GetTextFDestData(Widget w);
// The value as a validated copy (characters without a glyph dropped, with
// their warnings): replaces `value`, `string_length`, `size_allocd`.
void ValidateString(TF tf, const char *text, Boolean is_wide);
void ValidateWide(TF tf, const wchar_t *text);
// Rings the bell when verifyBell is set.
void RingBell(TF tf);
// Calls the value-changed callbacks with reason XmCR_VALUE_CHANGED.
void ValueChanged(TF tf, XEvent *event);
Boolean TextFieldRemove(Widget w, XEvent *event);

/* Selection (selection.cpp). */
void SetSelection(TF tf, XmTextPosition left, XmTextPosition right, Boolean redisplay);
/* The secondary selection (transfer.cpp): set, or cleared when empty. */
void SetSel2(TF tf, XmTextPosition left, XmTextPosition right, Boolean disown, Time time);
void SecondaryExtendStep(TF tf, Time time);
/* The selection auto-scroll timer (selection_actions.cpp), started unless running. */
void StartSelectScroll(TF tf);

/* Actions and translations (actions.cpp, selection_actions.cpp). */
void InstallActions(WidgetClass wc);
void InstallBtn1Transfer(Widget w);
int ActionCount();
void BalanceAnchor(TF tf, XmTextPosition offset);
#define ZV_TF_ACTION(name) void name(Widget w, XEvent *event, String *params, Cardinal *num_params)
ZV_TF_ACTION(GrabFocus);
ZV_TF_ACTION(MoveDestination);
ZV_TF_ACTION(ExtendSelection);
ZV_TF_ACTION(ExtendEnd);
ZV_TF_ACTION(KeySelect);
ZV_TF_ACTION(SetAnchor);
ZV_TF_ACTION(ToggleAddMode);
ZV_TF_ACTION(SelectAll);
ZV_TF_ACTION(DeselectAll);
ZV_TF_ACTION(ProcessPress);
ZV_TF_ACTION(SecondaryDrag);
ZV_TF_ACTION(ProcessBDrag);
ZV_TF_ACTION(SecondaryStart);
ZV_TF_ACTION(SecondaryAdjust);
ZV_TF_ACTION(CopyTo);
ZV_TF_ACTION(MoveTo);
ZV_TF_ACTION(CopyPrimary);
ZV_TF_ACTION(CutPrimary);
#undef ZV_TF_ACTION

/* Drop site (drop.cpp). */
void RegisterDropSite(Widget w);

/* Input method (textfield.cpp). */
void SetImValues(TF tf, bool with_font);

}  // namespace zvtf

/* Routines of the field with the toolkit's internal names; never exported
 * (the toolkit's own copies serve only its own, unused, text field). */
extern "C" {
Boolean _XmTextFieldReplaceText(XmTextFieldWidget tf, XEvent *event, XmTextPosition replace_prev,
                                XmTextPosition replace_next, char *insert, int insert_length,
                                Boolean move_cursor);
void _XmTextFieldSetCursorPosition(XmTextFieldWidget tf, XEvent *event, XmTextPosition position,
                                   Boolean adjust_flag, Boolean call_cb);
void _XmTextFieldDeselectSelection(Widget w, Boolean disown, Time sel_time);
Boolean _XmTextFieldSetDestination(Widget w, XmTextPosition position, Time set_time);
void _XmTextFieldDrawInsertionPoint(XmTextFieldWidget tf, Boolean turn_on);
void _XmTextFieldSetClipRect(XmTextFieldWidget tf);
void _XmTextFieldStartSelection(XmTextFieldWidget tf, XmTextPosition left, XmTextPosition right,
                                Time sel_time);
Boolean _XmTextFieldIsWordBoundary(XmTextFieldWidget tf, XmTextPosition pos1, XmTextPosition pos2);
int _XmTextFieldCountCharacters(XmTextFieldWidget tf, char *ptr, int n_bytes);
int _XmTextFieldCountBytes(XmTextFieldWidget tf, wchar_t *wc_value, int num_chars);
Boolean _XmTextFieldConvert(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                            unsigned long *length, int *format);
void _XmTextFieldLoseSelection(Widget w, Atom *selection);
Widget _XmTextFieldGetDropReciever(Widget w);
/* The toolkit stores the display's destination widget (no header). */
void _XmSetDestination(Display *dpy, Widget w);
}

#endif
