// The input module: its record and four resources, the class's action
// table and default translations, the key-burst batching, the
// MOTIF_DESTINATION selection and the two Arabic actions (keyboard
// language and text direction, both process-wide).
#include <X11/Xatom.h>
#include <Xm/XmIm.h>

#include <cstdio>
#include <cstring>

#include "actions.h"
#include "ara.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"
#include "toolkit.h"

using zvtext::TW;
using zvtext::W;

extern "C" {
// The Primitive class's own actions, and the display's destination slot
// (exported by the toolkit, declared in no public header).
void _XmPrimitiveHelp(Widget, XEvent *, String *, Cardinal *);
void _XmPrimitiveEnter(Widget, XEvent *, String *, Cardinal *);
void _XmPrimitiveUnmap(Widget, XEvent *, String *, Cardinal *);
void _XmSetDestination(Display *, Widget);
}

namespace {

// ---- Method prototypes. ----
void InputInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos, long delta);
void InputGetValues(Widget w, ArgList args, Cardinal num_args);
Boolean InputSetValues(Widget oldw, Widget reqw, Widget neww, ArgList args, Cardinal *num_args);
void InputDestroy(Widget w);
XtPointer InputBaseProc(Widget w, XtPointer client_data);
void CheckSync(Widget w, XtPointer client_data, XEvent *event, Boolean *cont);
void EndSyncHandler(Widget w, XtPointer client_data, XEvent *event, Boolean *cont);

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
    // Copied once, on the first call, and then shared by every widget of the class.
    // _XmTextInputCreate has it compiled through XtGetSubresources, so it is ready for use when
    // values are later read or set.
    static XtResourceList list = zvtext::CopyResourceList(kInputResources, kNumInputResources);
    return list;
}

// The copy belongs to the input record and is released with XtFree. The count has to be at least 1
// and no larger than the array, which the callers see to by adjusting it first.
XmTextScanType *CopySelectionArray(const XmTextScanType *array, int count) {
    XmTextScanType *copy =
        reinterpret_cast<XmTextScanType *>(XtMalloc(count * sizeof(XmTextScanType)));
    std::memcpy(copy, array, count * sizeof(XmTextScanType));
    return copy;
}

// ---- Methods. ----

// The ends of the range recorded for an extension follow the edit: ends
// past the replaced range move with it, ends inside it fall back to its
// start (the deleted text cannot hold them).
void InputInvalidate(XmTextWidget tw, XmTextPosition position, XmTextPosition topos, long delta) {
    InputData data = tw->text.input->data;
    auto follow = [&](XmTextPosition &end) {
        // When positions 10 to 20 are replaced by 5 characters, delta is -5: an end at 30 moves to
        // 25, one at 20 moves to 15, and one at 15 falls back to 10.
        end = end >= topos ? end + delta : position;
        if (end < 0) end = 0;
    };
    if (delta != NODELTA) {
        // The two tests differ on purpose at the edge. For a range from 5 to 10, inserting 3
        // characters at 5 leaves the left end at 5 and moves the right end to 13; inserting them
        // at 10 also moves the right end to 13. Text put in at either edge thus becomes part of
        // the range.
        if (data->orig_left > position) follow(data->orig_left);
        if (data->orig_right >= position) follow(data->orig_right);
    }
    // A shorter text (also a new source) leaves no place an extension
    // starts from past its end.
    const XmTextPosition last = tw->text.last_position;
    // The anchor and the destination are only held within the text here; unlike the two ends
    // above, they are not moved along with the edit.
    for (XmTextPosition *p : {&data->orig_left, &data->orig_right, &data->anchor, &tw->text.dest_position})
        if (*p > last) *p = last;
}

void InputGetValues(Widget w, ArgList args, Cardinal num_args) {
    XtResourceList res = WorkingResources();
    XtGetSubvalues(TW(w)->text.input->data, res, kNumInputResources, args, num_args);
}

Boolean InputSetValues(Widget, Widget, Widget neww, ArgList args, Cardinal *num_args) {
    InputData data = TW(neww)->text.input->data;
    // XtSetSubvalues overwrites the pointer, so the old one is kept both to notice a change and to
    // free the earlier copy.
    XmTextScanType *old_array = data->selection_array;
    int old_count = data->selection_array_count;
    XtResourceList res = WorkingResources();
    XtSetSubvalues(data, res, kNumInputResources, args, *num_args);
    if (data->selection_array != old_array) {
        // A null array stands for the default cycle, so a caller can return to it without knowing
        // its contents.
        if (data->selection_array == nullptr) data->selection_array = kDefaultSelectionArray;
        // The default holds four units, and copying more would read past its end. A null array
        // with a count of 9 therefore becomes the default with a count of 4. An application's own
        // array has to hold as many units as the count says after these checks.
        if (data->selection_array == kDefaultSelectionArray && data->selection_array_count > 4)
            data->selection_array_count = 4;
        if (data->selection_array_count < 1) data->selection_array_count = 4;
        data->selection_array =
            CopySelectionArray(data->selection_array, data->selection_array_count);
        // Only a copy made by this module is ever stored, so it can be freed without asking where
        // the array came from. It goes after the new copy is made, never before.
        XtFree(reinterpret_cast<char *>(old_array));
    } else if (data->selection_array_count > old_count || data->selection_array_count < 1) {
        // Only the units already copied exist.
        data->selection_array_count = old_count;
    }
    // None of these four resources changes what is drawn, so no redisplay is asked for.
    return False;
}

void InputDestroy(Widget w) {
    XmTextWidget tw = TW(w);
    Input input = tw->text.input;
    InputData data = input->data;
    Display *dpy = XtDisplay(w);
    // Comes first, while the input record still exists: it removes the pending timer, whose
    // callback reads that record, and lets redisplay go again if a burst was holding it.
    zvtext::EndKeyBurst(tw);
    // The toolkit finds a handler by its procedure and client data, so these three removals have
    // to match the registrations in _XmTextInputCreate. A handler added there needs its removal
    // here.
    XtRemoveEventHandler(w, KeyPressMask, False, CheckSync, nullptr);
    XtRemoveEventHandler(w, FocusChangeMask | StructureNotifyMask, False, EndSyncHandler,
                         nullptr);
    XtRemoveEventHandler(w, ButtonReleaseMask, False, zvtext::SecondaryReleaseHandler, nullptr);
    // A timer that fired after this point would work on a freed record.
    if (data->select_id) XtRemoveTimeOut(data->select_id);
    data->select_id = 0;
    // A selection still being dragged holds the keyboard, and without this release the grab would
    // outlast the drag.
    if (data->sel_start || data->sec_extending) XtUngrabKeyboard(w, XtLastTimestampProcessed(dpy));
    // The display's slot would otherwise go on naming a widget that no longer exists.
    if (XmGetDestination(dpy) == w) _XmSetDestination(dpy, nullptr);
    // Without a window the widget cannot own a selection. The server is asked about each one, and
    // they are given up before the records are freed, because XtDisownSelection can call the
    // widget's lose procedure.
    if (XtWindow(w)) {
        const Atom selections[] = {XInternAtom(dpy, "MOTIF_DESTINATION", False), XA_PRIMARY,
                                   XA_SECONDARY};
        for (Atom a : selections)
            if (XGetSelectionOwner(dpy, a) == XtWindow(w))
                XtDisownSelection(w, a, XtLastTimestampProcessed(dpy));
    }
    XtFree(reinterpret_cast<char *>(data->selection_array));
    XtFree(reinterpret_cast<char *>(data));
    XtFree(reinterpret_cast<char *>(input));
    // A null input is what CheckSync, EndKeyBurst and the destination functions test for, so calls
    // that still arrive during destruction find nothing to do.
    tw->text.input = nullptr;
    XmImUnregister(w);
}

// The offsets in kInputResources count from the start of this record, so it is the base the
// toolkit needs when it reads them as secondary resources.
XtPointer InputBaseProc(Widget w, XtPointer) { return TW(w)->text.input->data; }

// ---- Key bursts. ----

// Whether the next queued event is a key press for this widget's window.
bool KeyPressQueued(Widget w) {
    Display *dpy = XtDisplay(w);
    // XPeekEvent waits when the queue is empty, so without this test a single key press would
    // stall the program until the next event came.
    if (!XPending(dpy)) return false;
    XEvent next;
    XPeekEvent(dpy, &next);
    // Only the event at the head of the queue is looked at. A key press behind some other event,
    // or one for another window, does not count, and the burst is taken to be over.
    return next.type == KeyPress && next.xkey.window == XtWindow(w);
}

void EndBurstTimer(XtPointer client_data, XtIntervalId *) {
    XmTextWidget tw = static_cast<XmTextWidget>(client_data);
    zvtext::Guarded(W(tw), "CheckSync", [&] {
        // The timer has fired and its id is spent. It is cleared first so that EndKeyBurst does
        // not try to remove it.
        tw->text.input->data->sync_timer = 0;
        zvtext::EndKeyBurst(tw);
    });
}

// While more presses for the window wait in the queue, edits pile up with
// redisplay held off.  This handler runs before the key's own action, so
// the press that ends the burst lets the widget draw once that action is
// done, from the event loop's next turn.
void CheckSync(Widget w, XtPointer, XEvent *, Boolean *) {
    zvtext::Guarded(w, "CheckSync", [&] {
        XmTextWidget tw = TW(w);
        if (tw->text.input == nullptr) return;
        InputData data = tw->text.input->data;
        bool queued = KeyPressQueued(w);
        // Take three presses A, B and C waiting together. At A, B is queued, so the burst starts
        // and redisplay is held off. At B, C is queued and nothing changes. At C the queue is
        // empty, so a timer of 0 milliseconds is set; C's action runs, and then the timer ends the
        // burst. A single press with nothing behind it starts no burst at all.
        if (data->syncing) {
            if (!queued && !data->sync_timer)
                data->sync_timer =
                    XtAppAddTimeOut(XtWidgetToApplicationContext(w), 0, EndBurstTimer, tw);
        } else if (queued) {
            // Redisplay is held off once per burst, however many keys it has. The flag records
            // that one hold, and EndKeyBurst releases it exactly once.
            data->syncing = True;
            _XmTextDisableRedisplay(tw, False);
        }
    });
}

// The presses that would end a burst may never come to this widget: focus
// leaving and unmapping end it too.
void EndSyncHandler(Widget w, XtPointer, XEvent *event, Boolean *) {
    zvtext::Guarded(w, "CheckSync", [&] {
        // The masks this handler is registered with also bring FocusIn and changes of size or
        // position, which must not end a burst, so the type is checked. EndKeyBurst does nothing
        // when no burst is under way.
        if (event->type == FocusOut || event->type == UnmapNotify) zvtext::EndKeyBurst(TW(w));
    });
}

// ---- Time stamps. ----

using zvcommon::GetServerTime;

// ---- The Arabic actions. ----

void SwitchKbd(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    zvtext::Guarded(w, "ara_switch_kbd", [&] {
        XmTextWidget tw = TW(w);
        // The cursor is off while the language changes and its background is taken again, and
        // comes back only when both are done. The keyboard language belongs to the process, not to
        // this widget.
        zvtext::CursorOff(tw);
        zvcommon::SwitchKbdLang(params, *num_params);
        if (AraGetTrace()) {
            std::printf("XmText In Ara_switch_kbd_proc: Toggle to kbd %d\n", AraGetKbdLang());
            std::fflush(stdout);
        }
        // The layer's key translation sees the key too.
        if (event && event->type == KeyPress) {
            // The translated bytes are dropped and nothing is inserted. An action started without
            // an event, or bound to something other than a key, skips the lookup.
            char bytes[10];
            Status status;
            XmImMbLookupString(w, &event->xkey, bytes, sizeof bytes, nullptr, &status);
        }
        zvtext::RetakeCursorBackground(tw);
        zvtext::CursorOn(tw);
        zvtext::FollowKeyboardLanguage(tw);
    });
}

void SwitchDirection(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    // Tested before anything is touched, so an event this call turns away leaves the direction,
    // the cursor and the redisplay count as they were.
    if (zvcommon::ShiftChordContinues(event)) return;
    zvtext::Guarded(w, "ara_switch_direction", [&] {
        XmTextWidget tw = TW(w);
        zvtext::CursorOff(tw);
        _XmTextDisableRedisplay(tw, False);
        zvcommon::SwitchTextDirection(params, *num_params);
        // Stays set through both releases of redisplay below, so whatever is drawn there can tell
        // that the direction is changing. It is cleared before the cursor comes back on.
        _XmTextSwitchingDirection = 1;
        if (AraGetTrace()) {
            std::printf("XmText Ara_switch_direction: Toggle to direction %d\n", AraGetDirection());
            std::fflush(stdout);
        }
        _XmTextEnableRedisplay(tw);
        // Every position of the text, however long: each visible line is
        // converted and drawn again.  Within a burst of keys the drawing
        // waits for the burst's end like every other change.
        _XmTextMarkRedraw(tw, 0, PASTENDPOS);
        // The work is marked as pending, and the empty hold and release that follows makes the
        // release carry it out, provided nobody else is holding redisplay off.
        tw->text.needs_redisplay = True;
        _XmTextDisableRedisplay(tw, False);
        _XmTextEnableRedisplay(tw);
        // At depth 0 the release above has drawn and the mark is spent. During a key burst the
        // depth is still above 0, so the mark stays for the release at the end of the burst.
        if (tw->text.disable_depth == 0) tw->text.needs_redisplay = False;
        zvtext::RetakeCursorBackground(tw);
        _XmTextSwitchingDirection = 0;
        zvtext::CursorOn(tw);
    });
}

// quick-cut-set, quick-copy-set and do-quick-action.
void DoNothing(Widget, XEvent *, String *, Cardinal *) {}

// ---- Action table and default translations. ----

// Compiled in place by the toolkit when the class is first initialised.
XtActionsRec kActions[] = {
    {const_cast<char *>("self-insert"), zvtext::SelfInsert},
    {const_cast<char *>("insert-string"), zvtext::InsertString},
    {const_cast<char *>("ara_switch_kbd"), SwitchKbd},
    {const_cast<char *>("ara_switch_direction"), SwitchDirection},
    {const_cast<char *>("grab-focus"), zvtext::GrabFocus},
    {const_cast<char *>("set-insertion-point"), zvtext::SetInsertionPoint},
    {const_cast<char *>("forward-character"), zvtext::ForwardChar},
    {const_cast<char *>("backward-character"), zvtext::BackwardChar},
    {const_cast<char *>("forward-word"), zvtext::ForwardWord},
    {const_cast<char *>("backward-word"), zvtext::BackwardWord},
    {const_cast<char *>("forward-paragraph"), zvtext::ForwardParagraph},
    {const_cast<char *>("backward-paragraph"), zvtext::BackwardParagraph},
    {const_cast<char *>("beginning-of-line"), zvtext::BeginningOfLine},
    {const_cast<char *>("end-of-line"), zvtext::EndOfLine},
    {const_cast<char *>("next-line"), zvtext::NextLine},
    {const_cast<char *>("previous-line"), zvtext::PreviousLine},
    {const_cast<char *>("next-page"), zvtext::NextPage},
    {const_cast<char *>("previous-page"), zvtext::PreviousPage},
    {const_cast<char *>("page-left"), zvtext::PageLeft},
    {const_cast<char *>("page-right"), zvtext::PageRight},
    {const_cast<char *>("beginning-of-file"), zvtext::BeginningOfFile},
    {const_cast<char *>("end-of-file"), zvtext::EndOfFile},
    {const_cast<char *>("move-destination"), zvtext::MoveDestination},
    {const_cast<char *>("scroll-one-line-up"), zvtext::ScrollOneLineUp},
    {const_cast<char *>("scroll-one-line-down"), zvtext::ScrollOneLineDown},
    {const_cast<char *>("scroll-cursor-vertically"), zvtext::ScrollCursorVertically},
    {const_cast<char *>("delete-selection"), zvtext::DeleteSelection},
    {const_cast<char *>("delete-next-character"), zvtext::DeleteNextChar},
    {const_cast<char *>("delete-previous-character"), zvtext::DeletePrevChar},
    {const_cast<char *>("delete-next-word"), zvtext::DeleteNextWord},
    {const_cast<char *>("delete-previous-word"), zvtext::DeletePrevWord},
    {const_cast<char *>("delete-to-end-of-line"), zvtext::DeleteToEndOfLine},
    {const_cast<char *>("delete-to-start-of-line"), zvtext::DeleteToStartOfLine},
    {const_cast<char *>("kill-selection"), zvtext::KillSelection},
    {const_cast<char *>("kill-next-character"), zvtext::KillNextChar},
    {const_cast<char *>("kill-previous-character"), zvtext::KillPrevChar},
    {const_cast<char *>("kill-next-word"), zvtext::KillNextWord},
    {const_cast<char *>("kill-previous-word"), zvtext::KillPrevWord},
    {const_cast<char *>("kill-to-end-of-line"), zvtext::KillToEndOfLine},
    {const_cast<char *>("kill-to-start-of-line"), zvtext::KillToStartOfLine},
    {const_cast<char *>("unkill"), zvtext::Unkill},
    {const_cast<char *>("stuff"), zvtext::Stuff},
    {const_cast<char *>("newline-and-indent"), zvtext::NewlineAndIndent},
    {const_cast<char *>("newline-and-backup"), zvtext::NewlineAndBackup},
    {const_cast<char *>("newline"), zvtext::Newline},
    {const_cast<char *>("select-all"), zvtext::SelectAll},
    {const_cast<char *>("deselect-all"), zvtext::DeselectAll},
    {const_cast<char *>("select-start"), zvtext::SelectStart},
    {const_cast<char *>("quick-cut-set"), DoNothing},
    {const_cast<char *>("quick-copy-set"), DoNothing},
    {const_cast<char *>("do-quick-action"), DoNothing},
    {const_cast<char *>("key-select"), zvtext::KeySelect},
    {const_cast<char *>("set-anchor"), zvtext::SetAnchor},
    {const_cast<char *>("select-adjust"), zvtext::SelectAdjust},
    {const_cast<char *>("select-end"), zvtext::SelectAdjust},
    {const_cast<char *>("extend-start"), zvtext::ExtendStart},
    {const_cast<char *>("extend-adjust"), zvtext::ExtendAdjust},
    {const_cast<char *>("extend-end"), zvtext::ExtendEnd},
    {const_cast<char *>("set-selection-hint"), zvtext::SetSelectionHint},
    {const_cast<char *>("process-bdrag"), zvtext::ProcessBDrag},
    {const_cast<char *>("secondary-start"), zvtext::SecondaryStart},
    {const_cast<char *>("secondary-drag"), zvtext::SecondaryDrag},
    {const_cast<char *>("secondary-adjust"), zvtext::SecondaryAdjust},
    {const_cast<char *>("secondary-notify"), zvtext::SecondaryNotify},
    {const_cast<char *>("clear-selection"), zvtext::ClearSelection},
    {const_cast<char *>("copy-to"), zvtext::CopyTo},
    {const_cast<char *>("move-to"), zvtext::MoveTo},
    {const_cast<char *>("copy-primary"), zvtext::CopyPrimary},
    {const_cast<char *>("cut-primary"), zvtext::CutPrimary},
    {const_cast<char *>("copy-clipboard"), zvtext::CopyClipboard},
    {const_cast<char *>("cut-clipboard"), zvtext::CutClipboard},
    {const_cast<char *>("paste-clipboard"), zvtext::PasteClipboard},
    {const_cast<char *>("beep"), zvtext::Beep},
    {const_cast<char *>("redraw-display"), zvtext::RedrawDisplay},
    {const_cast<char *>("activate"), zvtext::Activate},
    {const_cast<char *>("toggle-overstrike"), zvtext::ToggleOverstrike},
    {const_cast<char *>("toggle-add-mode"), zvtext::ToggleAddMode},
    {const_cast<char *>("Help"), _XmPrimitiveHelp},
    {const_cast<char *>("enter"), _XmPrimitiveEnter},
    {const_cast<char *>("leave"), zvtext::TextLeave},
    {const_cast<char *>("focusIn"), zvtext::TextFocusIn},
    {const_cast<char *>("focusOut"), zvtext::TextFocusOut},
    {const_cast<char *>("unmap"), _XmPrimitiveUnmap},
    {const_cast<char *>("process-cancel"), zvtext::ProcessCancel},
    {const_cast<char *>("process-return"), zvtext::ProcessReturn},
    {const_cast<char *>("process-tab"), zvtext::ProcessTab},
    {const_cast<char *>("process-up"), zvtext::ProcessUp},
    {const_cast<char *>("process-down"), zvtext::ProcessDown},
    {const_cast<char *>("process-shift-up"), zvtext::ProcessShiftUp},
    {const_cast<char *>("process-shift-down"), zvtext::ProcessShiftDown},
    {const_cast<char *>("process-home"), zvtext::ProcessHome},
    {const_cast<char *>("traverse-next"), zvtext::TraverseNext},
    {const_cast<char *>("traverse-prev"), zvtext::TraversePrev},
    {const_cast<char *>("traverse-home"), zvtext::TraverseHome},
    {const_cast<char *>("next-tab-group"), zvtext::NextTabGroup},
    {const_cast<char *>("prev-tab-group"), zvtext::PrevTabGroup},
    {const_cast<char *>("process-press"), zvtext::ProcessPress},
};

// The default translations: head, middle and tail joined.  The Arabic
// bindings come first so that they win over self-insert for the same keys.
char kTranslations[] =
    /* head */
    ":c <Key>o:ara_switch_direction()\n"
    ":c <Key>Shift_R:ara_switch_direction()\n"
    ":c <Key>Shift_L:ara_switch_direction()\n"
    ":a <Key>Shift_R:ara_switch_kbd(arabic)\n"
    ":a <Key>Shift_L:ara_switch_kbd(latin)\n"
    ":m <Key>osfPrimaryPaste:cut-primary()\n"
    ":a <Key>osfPrimaryPaste:cut-primary()\n"
    ":<Key>osfPrimaryPaste:copy-primary()\n"
    ":m <Key>osfCut:cut-primary()\n"
    ":a <Key>osfCut:cut-primary()\n"
    ":<Key>osfCut:cut-clipboard()\n"
    ":<Key>osfPaste:paste-clipboard()\n"
    ":m <Key>osfCopy:copy-primary()\n"
    ":a <Key>osfCopy:copy-primary()\n"
    ":<Key>osfCopy:copy-clipboard()\n"
    ":s c <Key>osfBeginLine:beginning-of-file(extend)\n"
    ":c <Key>osfBeginLine:beginning-of-file()\n"
    ":s <Key>osfBeginLine:beginning-of-line(extend)\n"
    ":<Key>osfBeginLine:beginning-of-line()\n"
    ":s c <Key>osfEndLine:end-of-file(extend)\n"
    ":c <Key>osfEndLine:end-of-file()\n"
    ":s <Key>osfEndLine:end-of-line(extend)\n"
    ":<Key>osfEndLine:end-of-line()\n"
    ":s <Key>osfPageLeft:page-left(extend)\n"
    ":<Key>osfPageLeft:page-left()\n"
    ":s c <Key>osfPageUp:page-left(extend)\n"
    ":c <Key>osfPageUp:page-left()\n"
    ":s <Key>osfPageUp:previous-page(extend)\n"
    ":<Key>osfPageUp:previous-page()\n"
    ":s <Key>osfPageRight:page-right(extend)\n"
    ":<Key>osfPageRight:page-right()\n"
    ":s c <Key>osfPageDown:page-right(extend)\n"
    ":c <Key>osfPageDown:page-right()\n"
    ":s <Key>osfPageDown:next-page(extend)\n"
    ":<Key>osfPageDown:next-page()\n"
    ":<Key>osfClear:clear-selection()\n"
    ":<Key>osfBackSpace:delete-previous-character()\n"
    ":s m <Key>osfDelete:cut-primary()\n"
    ":s a <Key>osfDelete:cut-primary()\n"
    ":s <Key>osfDelete:cut-clipboard()\n"
    ":c <Key>osfDelete:delete-to-end-of-line()\n"
    ":<Key>osfDelete:delete-next-character()\n"
    /* middle */
    ":c m <Key>osfInsert:copy-primary()\n"
    ":c a <Key>osfInsert:copy-primary()\n"
    ":s <Key>osfInsert:paste-clipboard()\n"
    ":c <Key>osfInsert:copy-clipboard()\n"
    ":s <Key>osfSelect:key-select()\n"
    ":<Key>osfSelect:set-anchor()\n"
    ":<Key>osfActivate:activate()\n"
    ":<Key>osfAddMode:toggle-add-mode()\n"
    ":<Key>osfHelp:Help()\n"
    ":<Key>osfCancel:process-cancel()\n"
    ":s c <Key>osfLeft:backward-word(extend)\n"
    ":c <Key>osfLeft:backward-word()\n"
    ":s <Key>osfLeft:key-select(left)\n"
    ":<Key>osfLeft:backward-character()\n"
    ":s c <Key>osfRight:forward-word(extend)\n"
    ":c <Key>osfRight:forward-word()\n"
    ":s <Key>osfRight:key-select(right)\n"
    ":<Key>osfRight:forward-character()\n"
    ":s c <Key>osfUp:backward-paragraph(extend)\n"
    ":c <Key>osfUp:backward-paragraph()\n"
    ":s <Key>osfUp:process-shift-up()\n"
    ":<Key>osfUp:process-up()\n"
    ":s c <Key>osfDown:forward-paragraph(extend)\n"
    ":c <Key>osfDown:forward-paragraph()\n"
    ":s <Key>osfDown:process-shift-down()\n"
    ":<Key>osfDown:process-down()\n"
    "c ~m ~a <Key>slash:select-all()\n"
    "c ~m ~a <Key>backslash:deselect-all()\n"
    "s ~m ~a <Key>Tab:prev-tab-group()\n"
    "c ~m ~a <Key>Tab:next-tab-group()\n"
    "~m ~a <Key>Tab:process-tab()\n"
    "c ~s ~m ~a <Key>Return:activate()\n"
    "~c ~s ~m ~a <Key>Return:process-return()\n"
    "c ~s ~m ~a <Key>space:set-anchor()\n"
    "c s ~m ~a <Key>space:key-select()\n"
    "s ~c ~m ~a <Key>space:self-insert()\n"
    "<Key>:self-insert()\n"
    /* tail */
    "<Unmap>:unmap()\n"
    "<EnterWindow>:enter()\n"
    "<LeaveWindow>:leave()\n"
    "<FocusIn>:focusIn()\n"
    "<FocusOut>:focusOut()\n"
    "~c s ~m ~a <Btn1Down>:extend-start()\n"
    "c ~s ~m ~a <Btn1Down>:move-destination()\n"
    "~c ~s ~m ~a <Btn1Down>:grab-focus()\n"
    "~c ~m ~a <Btn1Motion>:extend-adjust()\n"
    "~c ~m ~a <Btn1Up>:extend-end()\n"
    "<Btn2Down>:process-bdrag()\n"
    "m ~a <Btn2Motion>:secondary-adjust()\n"
    "~m a <Btn2Motion>:secondary-adjust()\n"
    "~s <Btn2Up>:copy-to()\n"
    "~c <Btn2Up>:move-to()";

// The class record is constant-initialised, so its tables are in place
// before any widget of the class is made; the toolkit's core class-part
// initialisation compiles both.  The Primitive's traversal translations
// are not merged in: they would take the arrow and Home keys from the
// text's own bindings.
struct ClassTables {
    // The constructor runs during static initialization. The object is defined below both tables
    // in the same source, so it never hands over a table that is not yet set up.
    ClassTables() {
        zvcommon::KeepActionNamesInLongSlots(kActions, XtNumber(kActions));
        xmTextClassRec.core_class.actions = kActions;
        // The count is taken from the array, so an action added to the table needs no other change
        // here.
        xmTextClassRec.core_class.num_actions = XtNumber(kActions);
        xmTextClassRec.core_class.tm_table = kTranslations;
        xmTextClassRec.primitive_class.translations = nullptr;
    }
} install_class_tables;

}  // namespace

namespace zvtext {

// Reached from the timer, from loss of focus or unmapping, and from InputDestroy, in any order and
// more than once. The flags make a repeated call harmless: the second one finds no timer and no
// burst and returns.
void EndKeyBurst(XmTextWidget tw) {
    if (tw->text.input == nullptr) return;
    InputData data = tw->text.input->data;
    if (data->sync_timer) XtRemoveTimeOut(data->sync_timer);
    data->sync_timer = 0;
    if (!data->syncing) return;
    // Cleared before redisplay is let go, because that call may draw. Code reached from the
    // drawing then sees the burst as over and cannot release redisplay a second time.
    data->syncing = False;
    _XmTextEnableRedisplay(tw);
}

}  // namespace zvtext

extern "C" {

void _XmTextInputCreate(Widget w, ArgList args, Cardinal num_args) {
    XmTextWidget tw = TW(w);
    // XtCalloc fills both records with zeros. The code relies on this: no timer is pending, no
    // burst is under way, and the destination is not owned until something says so.
    Input input = reinterpret_cast<Input>(XtCalloc(1, sizeof(InputRec)));
    InputData data = reinterpret_cast<InputData>(XtCalloc(1, sizeof(InputDataRec)));
    input->data = data;
    // Attached before the rest is set up, because functions called further down find the record
    // through the widget.
    tw->text.input = input;
    XtResourceList res = WorkingResources();
    // The parent together with the widget's own name and the class name makes the resources
    // resolve as if they were the widget's own, so the user's resource settings and the creation
    // arguments both reach this record.
    XtGetSubresources(XtParent(w), data, XtName(w), const_cast<char *>("XmText"), res,
                      kNumInputResources, args, num_args);
    data->widget = tw;
    if (data->selection_array == nullptr) data->selection_array = kDefaultSelectionArray;
    // The same limits as in InputSetValues: the default cycle with a count of 9 is cut to 4, and a
    // count of 0 becomes 4.
    if (data->selection_array == kDefaultSelectionArray && data->selection_array_count > 4)
        data->selection_array_count = 4;
    if (data->selection_array_count < 1) data->selection_array_count = 4;
    // Even the default cycle is copied, so that InputSetValues and InputDestroy can free the array
    // in every case.
    data->selection_array = CopySelectionArray(data->selection_array, data->selection_array_count);
    data->cancel = True;
    // Selection starts with the first unit of the cycle, which is why the array has to be settled,
    // with at least one entry, before this line.
    data->select_type = data->selection_array[0];
    data->extend_dir = 1;
    XtAddEventHandler(w, KeyPressMask, False, CheckSync, nullptr);
    XtAddEventHandler(w, FocusChangeMask | StructureNotifyMask, False, EndSyncHandler, nullptr);
    XtAddEventHandler(w, ButtonReleaseMask, False, zvtext::SecondaryReleaseHandler, nullptr);
    // The rest of the widget reaches these functions through the pointers, so they have to be set
    // before the first edit or set-values.
    input->Invalidate = InputInvalidate;
    input->GetValues = InputGetValues;
    input->SetValues = InputSetValues;
    input->destroy = InputDestroy;
    // Only an editable text is registered with the input method here. The cursor's place comes
    // from the output, so the output has to be created before the input.
    if (tw->text.editable) {
        XmImRegister(w, 0);
        Position x = 0, y = 0;
        tw->text.output->PosToXY(tw, tw->text.cursor_position, &x, &y);
        zvtext::TellInputMethodLooks(tw, XPoint{x, y});
    }
    zvtext::RegisterDropSite(w);
}

Cardinal _XmTextInputGetSecResData(XmSecondaryResourceData **data) {
    // Hands out the constant table and not the working list, which the toolkit has compiled into a
    // form of its own.
    return zvtext::SecondaryResources(InputBaseProc, kInputResources, kNumInputResources, data);
}

Boolean _XmTextHasDestination(Widget w) {
    Input input = TW(w)->text.input;
    // A widget whose input is already gone, or not yet made, simply does not have the destination.
    return input ? input->data->has_destination : False;
}

// Takes or gives up the MOTIF_DESTINATION selection. Giving it up answers True even when it was
// not held; taking it answers whether the widget owns it afterwards. An unrealized widget has no
// window to own a selection with, and gets False.
Boolean _XmTextSetDestinationSelection(Widget w, XmTextPosition position, Boolean disown,
                                       Time set_time) {
    XmTextWidget tw = TW(w);
    if (!XtIsRealized(w) || tw->text.input == nullptr) return False;
    Display *dpy = XtDisplay(w);
    Atom destination = XInternAtom(dpy, "MOTIF_DESTINATION", False);
    InputData data = tw->text.input->data;
    Boolean result = False;
    // The cursor's graphics context changes with ownership, so the cursor is taken off in its old
    // look and put back in the new one at the end.
    zvtext::CursorOff(tw);
    if (disown) {
        if (data->has_destination) {
            // A time of 0 is the protocol's CurrentTime, which the selection conventions do not
            // allow for changes of ownership, so a real time stamp is fetched from the server.
            if (set_time == 0) set_time = GetServerTime(w);
            XtDisownSelection(w, destination, set_time);
            if (XmGetDestination(dpy) == w) _XmSetDestination(dpy, nullptr);
            data->has_destination = False;
            _XmTextToggleCursorGC(w);
        }
        result = True;
    } else {
        // A widget that already owns the selection does not claim it again: only the position is
        // updated and the answer is True.
        if (!data->has_destination) {
            if (set_time == 0) set_time = GetServerTime(w);
            data->has_destination = XtOwnSelection(w, destination, set_time, _XmTextConvert,
                                                   _XmTextLoseSelection, nullptr);
            data->dest_time = set_time;
            // The claim can be refused, for instance when its time is older than the present
            // owner's. The display's slot and the cursor then stay as they were, and the caller
            // gets False.
            if (data->has_destination) {
                _XmSetDestination(dpy, w);
                _XmTextToggleCursorGC(w);
            }
        }
        result = data->has_destination;
        tw->text.dest_position = position;
    }
    zvtext::CursorOn(tw);
    return result;
}

// Needs a live input record, unlike _XmTextHasDestination, which also answers for a widget without
// one.
XmTextPosition _XmTextGetAnchor(Widget w) { return TW(w)->text.input->data->anchor; }

}  // extern "C"
