/*
 * XmText, the string source's internals (source.cpp): its method record,
 * the record of the widgets sharing it, and the routines the widget's
 * files call on it.
 */
#ifndef ZARVEX_WIDGETS_TEXT_SOURCE_P_H
#define ZARVEX_WIDGETS_TEXT_SOURCE_P_H

#include "source_core.h"
#include "text_p.h"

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
struct _XmTextSourceRec {
    XmSourceData data;
    AddWidgetProc AddWidget;
    CountLinesProc CountLines;
    RemoveWidgetProc RemoveWidget;
    ReadProc ReadSource;
    ReplaceProc Replace;
    ScanProc Scan;
    GetSelectionProc GetSelection;
    SetSelectionProc SetSelection;
};
typedef struct _XmTextSourceRec XmSourceRec;

/* The widgets sharing the text, and the text itself (gap buffer,
 * selection bounds, editable, maxallowed, prim_time: see source_core.h). */
struct _XmSourceDataRec {
    XmTextSource source;       /* back pointer to the method record */
    XmTextWidget *widgets;     /* in order of joining; the first owns PRIMARY */
    int numwidgets;            /* entries in use in widgets */
    int maxwidgets;            /* entries allocated */
    int holds;                 /* calls out in progress that keep the source (SourceHold) */
    zvtext::StringSourceCore *text;
};
typedef struct _XmSourceDataRec XmSourceDataRec;

namespace zvtext {

// Keeps a source's records alive across a call out of the widget, even
// when its last widget leaves it, so that what was set aside on it can be
// put back; the source goes when the last hold is released.
class SourceHold {
  public:
    explicit SourceHold(XmTextSource source);
    ~SourceHold();
    SourceHold(const SourceHold &) = delete;
    SourceHold &operator=(const SourceHold &) = delete;

  private:
    XmTextSource source_;
};

inline StringSourceCore &Core(XmTextSource s) { return *s->data->text; }
// The length of a source's text: its last position.
inline XmTextPosition LastPosition(XmTextSource source) {
    return source->Scan(source, 0, XmSELECT_ALL, XmsdRight, 1, False);
}
// One unit from `from` in the widget's source.
inline XmTextPosition Scan(XmTextWidget tw, XmTextPosition from, XmTextScanType unit,
                           XmTextScanDirection dir, Boolean include) {
    return Src(tw)->Scan(Src(tw), from, unit, dir, 1, include);
}
// When the source's widgets took PRIMARY.
inline Time PrimaryTime(XmTextSource s) { return static_cast<Time>(Core(s).prim_time); }
// The widget owns PRIMARY for the source: it is the first to show it and
// the source holds a selection.
inline bool OwnsPrimary(XmTextSource s, XmTextWidget tw) {
    return s->data->numwidgets > 0 && s->data->widgets[0] == tw && Core(s).hasselection;
}
// The widgets showing the source, in order of joining.
inline int SharingCount(XmTextSource s) { return s->data->numwidgets; }
inline XmTextWidget SharingWidget(XmTextSource s, int i) { return s->data->widgets[i]; }
inline unsigned char CharAt(XmTextSource s, XmTextPosition position) {
    return Core(s).CharAt(position);
}
// The non-empty primary selection, if there is one.
inline bool NonEmptySelection(XmTextWidget tw, XmTextPosition *left, XmTextPosition *right) {
    return Src(tw)->GetSelection(Src(tw), left, right) && *left < *right;
}

// The room of the block when it is the copy of a new text the widget made
// for its verify callbacks (public.cpp), else 0.
size_t VerifyCopyRoom(const char *block);
// Whether `block` is a text handed over whole (text_block.h) that no verify
// callback has taken: then it is the edit's own from now on, with `*room`.
bool TakeHandedOver(const char *block, size_t *room);

}  // namespace zvtext

extern "C" {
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
}  // extern "C"

#endif
