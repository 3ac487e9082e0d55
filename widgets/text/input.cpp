// The input module's record: its four resources, creation and
// destruction, and its reaction to text changes.  The event handling,
// actions, translations and selection transfers build on this record.
#include <X11/Xatom.h>

#include <cstring>

#include "text_p.h"

using zvtext::TW;

namespace {

// ---- Method prototypes. ----
void InputInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos, long delta);
void InputGetValues(Widget w, ArgList args, Cardinal num_args);
Boolean InputSetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args);
void InputDestroy(Widget w);
XtPointer InputBaseProc(Widget w, XtPointer client_data);

// ---- Resources. ----

// The default cycle of selection units; whitespace is not in it.
XmTextScanType kDefaultSelectionArray[] = {XmSELECT_POSITION, XmSELECT_WORD, XmSELECT_LINE,
                                           XmSELECT_ALL};

// Never handed to XtGetSubresources: the toolkit gets copies of it.
const XtResource kInputResources[] = {
    {const_cast<char *>("selectionArray"), const_cast<char *>("SelectionArray"),
     const_cast<char *>(XmRPointer), sizeof(XtPointer), XtOffsetOf(InputDataRec, selection_array),
     const_cast<char *>(XmRImmediate), reinterpret_cast<XtPointer>(kDefaultSelectionArray)},
    {const_cast<char *>("selectionArrayCount"), const_cast<char *>("SelectionArrayCount"),
     const_cast<char *>(XmRInt), sizeof(int), XtOffsetOf(InputDataRec, selection_array_count),
     const_cast<char *>(XmRImmediate), reinterpret_cast<XtPointer>(4)},
    {const_cast<char *>("pendingDelete"), const_cast<char *>("PendingDelete"),
     const_cast<char *>(XmRBoolean), sizeof(Boolean), XtOffsetOf(InputDataRec, pending_delete),
     const_cast<char *>(XmRImmediate), reinterpret_cast<XtPointer>(True)},
    {const_cast<char *>("selectThreshold"), const_cast<char *>("SelectThreshold"),
     const_cast<char *>(XmRInt), sizeof(int), XtOffsetOf(InputDataRec, threshold),
     const_cast<char *>(XmRImmediate), reinterpret_cast<XtPointer>(5)},
};
const Cardinal kNumInputResources = XtNumber(kInputResources);

// The list Xt works on: XtGetSubresources compiles it in place, and
// XtGetSubvalues and XtSetSubvalues need it compiled.
XtResourceList WorkingResources() {
    static XtResource *list = nullptr;
    if (list == nullptr) {
        list = reinterpret_cast<XtResource *>(XtMalloc(sizeof kInputResources));
        std::memcpy(list, kInputResources, sizeof kInputResources);
    }
    return list;
}

XtResourceList CopyResources() {
    XtResourceList copy =
        reinterpret_cast<XtResourceList>(XtMalloc(sizeof kInputResources));
    std::memcpy(copy, kInputResources, sizeof kInputResources);
    return copy;
}

XmTextScanType *CopySelectionArray(const XmTextScanType *array, int count) {
    XmTextScanType *copy =
        reinterpret_cast<XmTextScanType *>(XtMalloc(count * sizeof(XmTextScanType)));
    std::memcpy(copy, array, count * sizeof(XmTextScanType));
    return copy;
}

// ---- Methods. ----

void InputInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition, long delta) {
    if (delta == NODELTA) return;
    InputData data = tw->text.input->data;
    if (data->orig_left > position) data->orig_left += delta;
    if (data->orig_right >= position) data->orig_right += delta;
}

void InputGetValues(Widget w, ArgList args, Cardinal num_args) {
    XtResourceList res = WorkingResources();
    XtGetSubvalues(TW(w)->text.input->data, res, kNumInputResources, args, num_args);
}

Boolean InputSetValues(Widget, Widget, Widget neww, ArgList args, Cardinal *num_args) {
    InputData data = TW(neww)->text.input->data;
    XmTextScanType *old_array = data->selection_array;
    XtResourceList res = WorkingResources();
    XtSetSubvalues(data, res, kNumInputResources, args, *num_args);
    if (data->selection_array != old_array) {
        if (data->selection_array_count < 1) data->selection_array_count = 4;
        data->selection_array =
            CopySelectionArray(data->selection_array, data->selection_array_count);
        XtFree(reinterpret_cast<char *>(old_array));
    }
    return False;
}

void InputDestroy(Widget w) {
    XmTextWidget tw = TW(w);
    Input input = tw->text.input;
    if (input->data->select_id) XtRemoveTimeOut(input->data->select_id);
    XtFree(reinterpret_cast<char *>(input->data->selection_array));
    XtFree(reinterpret_cast<char *>(input->data));
    XtFree(reinterpret_cast<char *>(input));
    tw->text.input = nullptr;
}

XtPointer InputBaseProc(Widget w, XtPointer) { return TW(w)->text.input->data; }

}  // namespace

extern "C" {

void _XmTextInputCreate(Widget w, ArgList args, Cardinal num_args) {
    XmTextWidget tw = TW(w);
    Input input = reinterpret_cast<Input>(XtCalloc(1, sizeof(InputRec)));
    InputData data = reinterpret_cast<InputData>(XtCalloc(1, sizeof(InputDataRec)));
    input->data = data;
    tw->text.input = input;
    XtResourceList res = WorkingResources();
    XtGetSubresources(XtParent(w), data, XtName(w), const_cast<char *>("XmText"), res,
                      kNumInputResources, args, num_args);
    data->widget = tw;
    if (data->selection_array == nullptr) data->selection_array = kDefaultSelectionArray;
    if (data->selection_array_count < 1) data->selection_array_count = 4;
    data->selection_array = CopySelectionArray(data->selection_array, data->selection_array_count);
    data->cancel = True;
    data->select_type = data->selection_array[0];
    data->extend_dir = 1;
    input->Invalidate = InputInvalidate;
    input->GetValues = InputGetValues;
    input->SetValues = InputSetValues;
    input->destroy = InputDestroy;
}

Cardinal _XmTextInputGetSecResData(XmSecondaryResourceData **data) {
    XmSecondaryResourceData block =
        reinterpret_cast<XmSecondaryResourceData>(XtCalloc(1, sizeof(XmSecondaryResourceDataRec)));
    block->base_proc = InputBaseProc;
    block->resources = CopyResources();
    block->num_resources = kNumInputResources;
    *data = reinterpret_cast<XmSecondaryResourceData *>(
        XtMalloc(sizeof(XmSecondaryResourceData)));
    (*data)[0] = block;
    return 1;
}

Boolean _XmTextHasDestination(Widget w) {
    Input input = TW(w)->text.input;
    return input ? input->data->has_destination : False;
}

// Records the destination position; owning MOTIF_DESTINATION comes with
// the selection transfers, so this never takes it yet.
Boolean _XmTextSetDestinationSelection(Widget w, XmTextPosition position, Boolean disown, Time) {
    XmTextWidget tw = TW(w);
    if (!disown) tw->text.dest_position = position;
    return False;
}

// PRIMARY conversion arrives with the selection transfers; until then
// every request is refused.
Boolean _XmTextConvert(Widget, Atom *, Atom *, Atom *, XtPointer *, unsigned long *, int *) {
    return False;
}

// Another client took PRIMARY: the selection goes, PRIMARY is not
// disowned again.
void _XmTextLoseSelection(Widget w, Atom *selection) {
    XmTextWidget tw = TW(w);
    if (*selection != XA_PRIMARY || tw->text.source == nullptr) return;
    XmTextSource source = tw->text.source;
    XmSourceData d = source->data;
    if (d->numwidgets == 0 || d->widgets[0] != tw || !zvtext::Core(source).hasselection) return;
    source->SetSelection(source, 1, CLEAR_SELECTION_MARK, XtLastTimestampProcessed(XtDisplay(w)));
    XmAnyCallbackStruct cb;
    cb.reason = XmCR_LOSE_PRIMARY;
    cb.event = nullptr;
    XtCallCallbackList(w, tw->text.lose_primary_callback, &cb);
}

}  // extern "C"
