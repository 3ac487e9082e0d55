/*
 * XmText, the input module's internals (input.cpp): its record and data
 * (selection gestures, the destination, key bursts) and what the widget's
 * lifecycle and selections need of it.
 */
#ifndef ZARVEX_WIDGETS_TEXT_INPUT_P_H
#define ZARVEX_WIDGETS_TEXT_INPUT_P_H

#include "../common/kbdmap.h"
#include "text_p.h"

struct _InputRec {
    InputData data;
    InvalidateProc Invalidate;
    GetValuesProc GetValues;
    SetValuesProc SetValues;
    XtWidgetProc destroy;
};
typedef struct _InputRec InputRec;

struct _InputDataRec {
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
};
typedef struct _InputDataRec InputDataRec;

namespace zvtext {
// The input module's data (selection gestures, destination, bursts).
inline InputData InData(XmTextWidget tw) { return tw->text.input->data; }
// The end of the selection that stays when it is extended.
inline void SetSelectionAnchor(XmTextWidget tw, XmTextPosition position) {
    InData(tw)->anchor = position;
}
// Typing replaces the selection it falls in.
inline bool PendingDelete(XmTextWidget tw) { return InData(tw)->pending_delete; }
// Typing replaces the characters after the cursor (false before the
// input module exists).
inline bool Overstrike(XmTextWidget tw) {
    return tw->text.input && tw->text.input->data && InData(tw)->overstrike;
}
// Ends a burst of queued keys: redisplay is no longer held.
void EndKeyBurst(XmTextWidget tw);
}  // namespace zvtext

extern "C" {
void _XmTextInputCreate(Widget w, ArgList args, Cardinal num_args);
Cardinal _XmTextInputGetSecResData(XmSecondaryResourceData **data);
Boolean _XmTextHasDestination(Widget w);
Boolean _XmTextSetDestinationSelection(Widget w, XmTextPosition position, Boolean disown,
                                       Time set_time);
Boolean _XmTextConvert(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                       unsigned long *length, int *format);
void _XmTextLoseSelection(Widget w, Atom *selection);
XmTextPosition _XmTextGetAnchor(Widget w);
}

#endif
