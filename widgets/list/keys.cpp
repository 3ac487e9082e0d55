// XmList keyboard navigation and transfer: moving the keyboard item (one
// item, a page, the first or last item), scrolling it to a chosen row,
// copying the selected items to the clipboard, dragging them, and the
// conversion the toolkit's selection box asks of its list.  None of it
// depends on the text direction.
#include <X11/Xatom.h>
#include <Xm/CutPaste.h>
#include <Xm/DragC.h>
#include <Xm/TraitP.h>
#include <Xm/TransferT.h>
#include <Xm/Transfer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "list_p.h"
#include "transfer_text.h"

namespace zvlist {

namespace {

// Bits of pressState. For an extending or adding move OneItem sets kShift, kControl or both before
// the selection step runs, and clears the whole field after it.
enum : unsigned char { kButton = 1, kShift = 2, kControl = 4, kBit8 = 8 };

bool Extended(const XmListPart &l) { return l.selectionPolicy == XmEXTENDED_SELECT; }
bool Browse(const XmListPart &l) { return l.selectionPolicy == XmBROWSE_SELECT; }

template <typename F>
void Action(Widget w, const char *name, F &&f) {
    // Translation tables can bind these actions to other widgets, and L(w) reads the list's own
    // part of the record, so the class is checked first.
    if (!XtIsSubclass(w, xmListWidgetClass)) return;
    Guarded(w, name, f);
}

// The selection step that follows a move of the keyboard item.
void FollowKeyboardItem(Widget w, int n, XEvent *event) {
    XmListPart &l = L(w);
    // Single and multiple selection take neither branch: there the keyboard item moves and the
    // selection stays.
    if (l.automaticSelection && Browse(l))
        HandleNewItem(w, n, event);
    else if (Extended(l) || Browse(l))
        HandleExtendedItem(w, n, event);
}

// The old highlight is erased after the scroll, at the place it then has, and before
// currentKbdItem changes. The selection step comes last because it may run callbacks that destroy
// the widget; nothing here reads it afterwards.
void MoveTo(Widget w, int n, XEvent *event) {
    XmListPart &l = L(w);
    MakeItemVisible(w, n);
    DrawHighlight(w, l.currentKbdItem, false);
    l.currentKbdItem = n;
    DrawHighlight(w, l.currentKbdItem, true);
    FollowKeyboardItem(w, n, event);
}

void NextElement(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0) return;
    const int n = l.currentKbdItem + 1;
    if (n >= l.itemCount) return;
    // There is no wrapping, and a list without a scrolled window cannot bring hidden rows in, so
    // the move stops at the last visible row.
    if (!l.scrolledWindow && n >= l.topPosition + l.visibleItemCount) return;
    MoveTo(w, n, event);
}

void PrevElement(Widget w, XEvent *event) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0) return;
    const int n = l.currentKbdItem - 1;
    if (n < 0) return;
    if (!l.scrolledWindow && n < l.topPosition) return;
    MoveTo(w, n, event);
}

enum class Variant { kPlain, kExtend, kAdd, kExtendAdd };

void OneItem(Widget w, XEvent *event, Variant v, bool next) {
    XmListPart &l = L(w);
    if (!l.hasFocus) return;
    // The two extending variants are dropped outside extended selection; an adding move is let
    // through under the other policies.
    if ((v == Variant::kExtend || v == Variant::kExtendAdd) && !Extended(l)) return;
    switch (v) {
    case Variant::kPlain:
        l.appendInProgress = False;
        l.pressState &= ~(kShift | kControl | kBit8);
        l.selectionType = XmINITIAL;
        break;
    case Variant::kExtend:
        l.appendInProgress = True;
        l.pressState |= kShift;
        l.selectionType = XmMODIFICATION;
        break;
    case Variant::kAdd:
        l.appendInProgress = True;
        l.pressState |= kControl;
        l.selectionType = XmADDITION;
        break;
    case Variant::kExtendAdd:
        l.appendInProgress = True;
        l.pressState |= kShift | kControl;
        l.selectionType = XmMODIFICATION;
        break;
    }
    // Selection callbacks can destroy the list. After that neither l nor L(w) may be touched, so
    // the temporary state is cleared only while the widget lives.
    CallOutWatch watch(w);
    if (next) NextElement(w, event);
    else PrevElement(w, event);
    if (watch.Gone() || v == Variant::kPlain) return;
    L(w).pressState = 0;
    L(w).appendInProgress = False;
}

void Page(Widget w, XEvent *event, bool down) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0 || !l.scrolledWindow) return;
    int top, item;
    if (down) {
        if (l.topPosition >= l.itemCount - l.visibleItemCount) return;
        // One row stays in view between pages: with 20 items, 5 visible and top 0, the next top is
        // 4, and from 13 it is 15 rather than 17, so the last page is full. The keyboard item
        // moves by the same 4 rows, up to the last item.
        top = std::min(l.topPosition + l.visibleItemCount - 1, l.itemCount - l.visibleItemCount);
        item = std::min(l.currentKbdItem + l.visibleItemCount - 1, l.itemCount - 1);
    } else {
        if (l.topPosition <= 0) return;
        top = std::max(0, l.topPosition - l.visibleItemCount + 1);
        item = std::max(0, l.currentKbdItem - l.visibleItemCount + 1);
    }
    top = std::max(0, top);
    DrawHighlight(w, l.currentKbdItem, false);
    if (l.vScrollBar) {
        l.topPosition = top;
        l.currentKbdItem = item;
        DrawList(w);
        SetVerticalScrollbar(w);
    } else {
        DrawHighlight(w, l.currentKbdItem, true);
    }
    FollowKeyboardItem(w, item, event);
}

// Moves the keyboard item to the beginning or end of the list and, in extended selection, extends
// to it; multiple selection gets the move alone. Browse and single selection are left as they are.
void DataExtend(Widget w, XEvent *event, bool end) {
    XmListPart &l = L(w);
    if (l.itemCount <= 0) return;
    if (!(Extended(l) || l.selectionPolicy == XmMULTIPLE_SELECT)) return;
    l.pressState |= kShift;
    int top, item;
    if (!end) {
        // Without a scrolled window the top cannot move, so the first visible row stands for the
        // beginning.
        top = item = l.scrolledWindow ? 0 : l.topPosition;
    } else if (l.scrolledWindow) {
        item = l.itemCount - 1;
        top = std::max(0, l.itemCount - l.visibleItemCount);
    } else {
        top = l.topPosition;
        item = std::min(l.topPosition + l.visibleItemCount, l.itemCount - 1);
    }
    DrawHighlight(w, l.currentKbdItem, false);
    l.currentKbdItem = item;
    l.topPosition = top;
    DrawList(w);
    if (l.vScrollBar) SetVerticalScrollbar(w);
    if (Extended(l)) {
        CallOutWatch watch(w);
        HandleExtendedItem(w, item, event);
        if (watch.Gone()) return;
    }
    L(w).pressState = 0;
}

// What an item's tabs and line breaks are written as: an item made from
// text holds them as components of their own, which are otherwise lost.
XmParseTable ItemUnparseTable(Cardinal *count) {
    // Built on first use and kept for the life of the process; a non-null first entry marks it as
    // done. Later calls share both entries, so callers must not free them.
    static XmParseMapping table[2];
    if (table[0] == nullptr) {
        const struct {
            const char *pattern;
            XmStringComponentType component;
        } marks[] = {{"\t", XmSTRING_COMPONENT_TAB}, {"\n", XmSTRING_COMPONENT_SEPARATOR}};
        for (int i = 0; i < 2; ++i) {
            XmString substitute = XmStringComponentCreate(marks[i].component, 0, nullptr);
            Arg args[3];
            XtSetArg(args[0], XmNpattern, const_cast<char *>(marks[i].pattern));
            XtSetArg(args[1], XmNsubstitute, substitute);
            XtSetArg(args[2], XmNincludeStatus, XmINSERT);
            table[i] = XmParseMappingCreate(args, 3);
            XmStringFree(substitute);
        }
    }
    *count = 2;
    return table;
}

// The selected items' bytes (ISO 8859-6, like the text widgets' text),
// each item followed by a newline (a single one alone when `bare_single`);
// *any: some item had text.
std::string SelectedBytes(XmString *strings, int count, bool bare_single, bool *any) {
    // Items A and B give A, newline, B, newline; A alone with bare_single gives just A. An item
    // that cannot be unparsed adds neither text nor newline, and bare_single looks at the number
    // of items given, not at how many had text.
    std::string bytes;
    *any = false;
    Cardinal marks = 0;
    XmParseTable table = ItemUnparseTable(&marks);
    for (int i = 0; i < count; ++i) {
        char *text = static_cast<char *>(
            XmStringUnparse(strings[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, table, marks, XmOUTPUT_ALL));
        if (!text) continue;
        bytes += text;
        XtFree(text);
        *any = true;
        if (!(bare_single && count == 1)) bytes += '\n';
    }
    return bytes;
}

// The same in the given kind (compound text or UTF-8).
std::string SelectedAsText(XmString *strings, int count, bool bare_single, zvcommon::TextKind kind,
                           bool *any) {
    const std::string bytes = SelectedBytes(strings, count, bare_single, any);
    return zvcommon::OutgoingText(kind, bytes.data(), bytes.size());
}

// ---- Drag. ----

struct DragRecord {
    Widget list;
    // Copies the record owns, so items changed or deleted during the drag do not affect what is
    // dropped.
    XmString *strings;
    int count;
};

// Frees the strings, their array and the record. A record comes here from DragFinished when the
// drag ends, or from ListProcessDrag when it could not start.
void FreeDragRecord(DragRecord *rec) {
    if (!rec) return;
    for (int i = 0; i < rec->count; ++i) XmStringFree(rec->strings[i]);
    XtFree(reinterpret_cast<char *>(rec->strings));
    delete rec;
}

// w is the drag context, not the list; its client data is the record with the strings. False
// refuses the request.
Boolean DragConvert(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                    unsigned long *length, int *format) {
    Display *dpy = XtDisplay(w);
    if (*selection != XInternAtom(dpy, "_MOTIF_DROP", False)) return False;
    XtPointer client = nullptr;
    XtVaGetValues(w, XmNclientData, &client, nullptr);
    auto *rec = static_cast<DragRecord *>(client);
    if (!rec) return False;
    const Atom targets = XInternAtom(dpy, "TARGETS", False);
    const Atom exact = zvcommon::ExactTarget(dpy);
    const Atom ct = XInternAtom(dpy, "COMPOUND_TEXT", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    if (*target == targets) {
        // Each once, the exact target and UTF-8 first.
        Atom *list = reinterpret_cast<Atom *>(XtMalloc(sizeof(Atom) * 10));
        list[0] = exact;
        list[1] = utf8;
        list[2] = targets;
        list[3] = XInternAtom(dpy, "TIMESTAMP", False);
        list[4] = ct;
        *type = XA_ATOM;
        *value = list;
        *length = 5;
        *format = 32;
        return True;
    }
    if (*target == ct || *target == utf8 || *target == exact) {
        bool any = false;
        const zvcommon::TextKind kind = *target == ct     ? zvcommon::TextKind::kCompound
                                        : *target == utf8 ? zvcommon::TextKind::kUtf8
                                                          : zvcommon::TextKind::kString;
        // A single item goes without a newline here, unlike a copy to the clipboard, so a drop
        // into a text field adds no line break.
        std::string text = SelectedAsText(rec->strings, rec->count, true, kind, &any);
        // Nothing to give when no item had text, so the request is refused rather than answered
        // with an empty value.
        if (!any) return False;
        char *bytes = XtMalloc(text.size() + 1);
        std::memcpy(bytes, text.data(), text.size() + 1);
        *type = *target;
        *value = bytes;
        *length = text.size();
        *format = 8;
        return True;
    }
    return False;  // TIMESTAMP too, although it is listed
}

void DragFinished(Widget, XtPointer client, XtPointer) { FreeDragRecord(static_cast<DragRecord *>(client)); }

// ---- The selection box's request for the selected item. ----

void TransferConvert(Widget w, XtPointer, XtPointer call) {
    auto *cs = static_cast<XmConvertCallbackStruct *>(call);
    if (!cs || !XtIsSubclass(w, xmListWidgetClass)) return;
    Guarded(w, "TransferConvert", [&] {
        Display *dpy = XtDisplay(w);
        XmListPart &l = L(w);
        // One private target is answered; any other, or an empty selection, is refused.
        if (cs->target != XInternAtom(dpy, "_MOTIF_SELECTION_TEXT", False) || l.selectedItemCount <= 0 ||
            !l.selectedItems) {
            cs->status = XmCONVERT_REFUSE;
            return;
        }
        std::string text;
        for (int i = 0; i < l.selectedItemCount; ++i) {
            char *t = nullptr;
            if (!XmStringGetLtoR(l.selectedItems[i], const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &t)) continue;
            // Newlines go between items, not after the last: A and B give A, newline, B. Since the
            // test is on the text so far, empty items at the start add no line break.
            if (!text.empty()) text += '\n';
            text += t ? t : "";
            XtFree(t);
        }
        char *bytes = XtMalloc(text.size() + 1);
        std::memcpy(bytes, text.data(), text.size() + 1);
        cs->value = bytes;
        cs->type = XA_STRING;
        cs->format = 8;
        cs->length = text.size();
        cs->status = XmCONVERT_DONE;
    });
}

XmTransferTraitRec transfer_trait = {0, TransferConvert, nullptr, nullptr};

}  // namespace

void InstallTransferTrait(WidgetClass wc) {
    XmeTraitSet(reinterpret_cast<XtPointer>(wc), XmQTtransfer, &transfer_trait);
}

// Scrolls as little as needed. With 5 visible rows and top 0, item 7 gives top 3 and so becomes
// the last row; item 2 with top 4 gives top 2 and becomes the first. Without a vertical bar the
// list stays put.
void MakeItemVisible(Widget w, int i) {
    XmListPart &l = L(w);
    if (!l.vScrollBar) return;
    int top = l.topPosition;
    if (i < l.topPosition) top = i;
    else if (i >= l.topPosition + l.visibleItemCount) top = i - l.visibleItemCount + 1;
    if (top == l.topPosition) return;
    DrawHighlight(w, l.currentKbdItem, false);
    l.topPosition = std::max(0, top);
    DrawList(w);
    SetVerticalScrollbar(w);
}

// ---- Actions. ----

void ListNextItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListNextItem", [&] { OneItem(w, e, Variant::kPlain, true); });
}
void ListPrevItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListPrevItem", [&] { OneItem(w, e, Variant::kPlain, false); });
}
void ListExtendNextItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListExtendNextItem", [&] { OneItem(w, e, Variant::kExtend, true); });
}
void ListExtendPrevItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListExtendPrevItem", [&] { OneItem(w, e, Variant::kExtend, false); });
}
void ListAddNextItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListAddNextItem", [&] { OneItem(w, e, Variant::kAdd, true); });
}
void ListAddPrevItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListAddPrevItem", [&] { OneItem(w, e, Variant::kAdd, false); });
}
void ListExtendAddNextItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListExtendAddNextItem", [&] { OneItem(w, e, Variant::kExtendAdd, true); });
}
void ListExtendAddPrevItem(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListExtendAddPrevItem", [&] { OneItem(w, e, Variant::kExtendAdd, false); });
}
void ListPrevPage(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListPrevPage", [&] { Page(w, e, false); });
}
void ListNextPage(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListNextPage", [&] { Page(w, e, true); });
}

void ListBeginData(Widget w, XEvent *, String *, Cardinal *) {
    Action(w, "ListBeginData", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0) return;
        // The first item, or the first visible one where the list cannot scroll. n counts from 0
        // while the XmList calls count from 1, hence n + 1 below.
        const int n = l.scrolledWindow ? 0 : l.topPosition;
        DrawHighlight(w, l.currentKbdItem, false);
        l.currentKbdItem = n;
        XmListSetPos(w, n + 1);
        // In add mode the keyboard item moves without changing the selection.
        if (!L(w).addMode) {
            CallOutWatch watch(w);
            XmListSelectPos(w, n + 1, True);
            if (watch.Gone()) return;
        }
        // The selection callback may have removed items, so n is checked against the present count
        // before it becomes the start.
        if (n < L(w).itemCount) L(w).startItem = n;
    });
}

void ListEndData(Widget w, XEvent *, String *, Cardinal *) {
    Action(w, "ListEndData", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0) return;
        // With top 3 and 5 visible rows of 20, a list that cannot scroll goes to item 7; a shorter
        // list stops at its last item.
        const int n = l.scrolledWindow ? l.itemCount - 1
                                       : std::min(l.topPosition + l.visibleItemCount - 1, l.itemCount - 1);
        DrawHighlight(w, l.currentKbdItem, false);
        l.currentKbdItem = n;
        XmListSetBottomPos(w, n + 1);
        DrawHighlight(w, L(w).currentKbdItem, true);
        // This stays last, as its callback may destroy the widget and nothing may be read after
        // that.
        if (!L(w).addMode) XmListSelectPos(w, n + 1, True);
    });
}

void ListBeginDataExtend(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListBeginDataExtend", [&] { DataExtend(w, e, false); });
}
void ListEndDataExtend(Widget w, XEvent *e, String *, Cardinal *) {
    Action(w, "ListEndDataExtend", [&] { DataExtend(w, e, true); });
}

void ListScrollCursorVertically(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Action(w, "ListScrollCursorVertically", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || !l.scrolledWindow) return;
        int rows;
        if (num_params && *num_params > 0 && params && params[0]) {
            int p = 0;
            if (std::sscanf(params[0], "%d", &p) != 1) p = 0;
            p = std::max(0, std::min(p, 99));  // a table's value outside 0..100 is clamped
            // The limit of 99 keeps the item in view: with 10 visible rows 99 gives row 9, the
            // last, where 100 would give row 10, just below it.
            rows = l.visibleItemCount * p / 100;
        } else {
            // Without a parameter the pointer's height at the event picks the row; an event of
            // another kind leaves -1.
            int y = -1;
            if (event && (event->type == ButtonPress || event->type == ButtonRelease)) y = event->xbutton.y;
            else if (event && (event->type == KeyPress || event->type == KeyRelease)) y = event->xkey.y;
            int r = WhichItem(w, y);
            if (r > 0) r -= l.topPosition;
            if (r < 0 || r > l.itemCount) return;
            rows = r;
        }
        DrawHighlight(w, l.currentKbdItem, false);
        // Item 12 on row 4 needs top 8. With 20 items and 10 visible rows the top cannot pass 10,
        // so item 18 on row 2 gets top 10 and sits on row 8 instead.
        int top = l.currentKbdItem - rows;
        top = std::min(top, std::max(0, l.itemCount - l.visibleItemCount));
        l.topPosition = std::max(0, top);
        DrawList(w);
        SetVerticalScrollbar(w);
    });
}

void ListCopyToClipboard(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListCopyToClipboard", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || l.selectedItemCount <= 0 || !l.selectedItems || !XtIsRealized(w)) return;
        bool any = false;
        const std::string bytes = SelectedBytes(l.selectedItems, l.selectedItemCount, false, &any);
        if (!any) return;
        Display *dpy = XtDisplay(w);
        Window win = XtWindow(w);
        XmString label = XmStringCreateLtoR(const_cast<char *>("XM_LIST"),
                                            const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
        // The clipboard wants the time of the user's action; for an event that is no key event,
        // the last time Xt processed stands in.
        const Time time = event && (event->type == KeyPress || event->type == KeyRelease)
                              ? event->xkey.time
                              : XtLastTimestampProcessed(dpy);
        long item = 0;
        // An open clipboard item must be ended or cancelled. It is cancelled when a format fails,
        // so no copy lacking a format is stored.
        if (XmClipboardStartCopy(dpy, win, label, time, w, nullptr, &item) == ClipboardSuccess) {
            // The formats of the text widgets' copies, in their order.
            if (zvcommon::CopyToClipboard(dpy, win, item, bytes.data(), bytes.size()))
                XmClipboardEndCopy(dpy, win, item);
            else
                XmClipboardCancelCopy(dpy, win, item);
        }
        XmStringFree(label);
    });
}

void ListProcessDrag(Widget w, XEvent *event, String *, Cardinal *) {
    Action(w, "ListProcessDrag", [&] {
        XmListPart &l = L(w);
        if (l.itemCount <= 0 || !event || event->type != ButtonPress) return;
        const int i = WhichItem(w, event->xbutton.y);
        if (i < 0 || i >= l.itemCount || i >= l.elementCount) return;
        auto *rec = new DragRecord{w, nullptr, 0};
        // A press on a selected item drags the whole selection; a press on another item drags that
        // one alone and leaves the selection as it is.
        if (l.elements[i]->selected) {
            for (int k = 0; k < l.elementCount; ++k)
                if (l.elements[k]->selected) ++rec->count;
            rec->strings = reinterpret_cast<XmString *>(XtMalloc(sizeof(XmString) * rec->count));
            int n = 0;
            for (int k = 0; k < l.elementCount; ++k)
                if (l.elements[k]->selected) rec->strings[n++] = XmStringCopy(l.items[k]);
        } else {
            rec->count = 1;
            rec->strings = reinterpret_cast<XmString *>(XtMalloc(sizeof(XmString)));
            rec->strings[0] = XmStringCopy(l.items[i]);
        }
        // Static, so the arrays outlast this action: the drag goes on after XmDragStart returns.
        // Each drag fills them again.
        static Atom targets[3];
        // The three targets DragConvert answers with text; a change here needs one there, and in
        // the count below.
        targets[0] = zvcommon::ExactTarget(XtDisplay(w));
        targets[1] = XInternAtom(XtDisplay(w), "UTF8_STRING", False);
        targets[2] = XInternAtom(XtDisplay(w), "COMPOUND_TEXT", False);
        static XtCallbackRec finish[2];
        finish[0].callback = DragFinished;
        finish[0].closure = rec;
        finish[1].callback = nullptr;
        finish[1].closure = nullptr;
        Arg args[9];
        Cardinal n = 0;
        XtSetArg(args[n], XmNcursorForeground, LW(w)->primitive.foreground); ++n;
        XtSetArg(args[n], XmNcursorBackground, w->core.background_pixel); ++n;
        XtSetArg(args[n], XmNsourceCursorIcon, XmeGetTextualDragIcon(w)); ++n;
        XtSetArg(args[n], XmNexportTargets, targets); ++n;
        XtSetArg(args[n], XmNnumExportTargets, 3); ++n;
        XtSetArg(args[n], XmNconvertProc, DragConvert); ++n;
        XtSetArg(args[n], XmNclientData, rec); ++n;
        XtSetArg(args[n], XmNdragDropFinishCallback, finish); ++n;
        // Copy alone is offered, so a drop takes nothing out of the list.
        XtSetArg(args[n], XmNdragOperations, XmDROP_COPY); ++n;
        // Without a drag context no finish callback will come to free the record.
        if (!XmDragStart(w, event, args, n)) FreeDragRecord(rec);
    });
}

}  // namespace zvlist
