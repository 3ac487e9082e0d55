// Moving text between selections, widgets and programs: the quick primary
// transfer (stuff, copy-primary, cut-primary, a button-2 click), the
// secondary transfer at button-2 release over MOTIF_DESTINATION and
// INSERT_SELECTION on both sides, the answers to selection requests, the
// clipboard actions, and drag and drop as source and as drop site.
//
// Peers are other programs: their properties are read with bounded
// lengths and checked types, nothing they name can end the process
// (peer_errors.h), and NUL bytes never enter the text.  Every insertion
// and deletion passes the modify-verify callbacks, which may destroy the
// widget: each step after a call-out checks for that.
#include <X11/Xatom.h>
#include <Xm/DragDrop.h>
#include <Xm/XmAll.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "callout.h"
#include "drop_request.h"
#include "peer_requests.h"
#include "text_blocks.h"
#include "text_request.h"
#include "transfer_text.h"
#include "actions_p.h"
#include "input_p.h"
#include "layout_p.h"
#include "output_p.h"
#include "redisplay_p.h"
#include "source_p.h"

using zvtext::InData;
using zvtext::NonEmptySelection;
using zvtext::Src;
using zvtext::TW;
using zvtext::W;

extern "C" {
// The toolkit's textual drag icon (exported, declared in a private header).
Widget XmeGetTextualDragIcon(Widget w);
}

namespace {

using zvcommon::CallOutWatch;
using zvtext::SourceHold;

Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

using zvcommon::kNumTextTargets;
using zvcommon::LocaleEncoding;
using zvcommon::TextTargets;

// Inserts `text` over [from, to) the way every transfer does: the
// verification callbacks, then the source.  False when refused or failed
// (the bell rings when verifyBell is set), or when the callbacks destroyed
// the widget or gave it another source (the edit was verified for the old
// one); *cursor is where the cursor goes after the text, *count the
// characters inserted.
bool InsertText(XmTextWidget tw, XEvent *event, XmTextPosition from, XmTextPosition to,
                const char *text, size_t length, XmTextPosition *cursor, int *count) {
    XmTextBlockRec block, newblock;
    block.ptr = const_cast<char *>(text);
    block.length = static_cast<int>(length);
    block.format = XmFMT_8_BIT;
    Boolean free_block = False;
    XmTextPosition start = from, end = to;
    XmTextSource source = Src(tw);
    SourceHold hold(source);
    CallOutWatch watch(W(tw));
    bool ok = false;
    try {
        ok = _XmTextModifyVerify(tw, event, &start, &end, cursor, &block, &newblock, &free_block);
        if (ok && (watch.Gone() || Src(tw) != source)) ok = false;
        if (ok) ok = source->Replace(tw, nullptr, &start, &end, &newblock, False) == EditDone;
    } catch (const std::bad_alloc &) {
        // No memory for the callbacks' copy of the text or for its room in
        // the source: nothing went in.
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        if (!watch.Gone()) zvcommon::ReportFailedPaste(W(tw), zvcommon::RequestOutcome::kNoMemory);
        return false;
    }
    if (ok && !watch.Gone()) *count = _XmTextCountCharacters(newblock.ptr, newblock.length);
    if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
    if (watch.Gone()) return false;
    if (!ok) zvtext::RingBell(tw);
    return ok;
}

// A move lifts the source's length limit for the insertion (the moved
// text leaves it again); the limit comes back on that source even when a
// callback destroyed the widget or gave it another source.
class LiftedLimit {
  public:
    LiftedLimit(XmTextSource source, bool lift)
        : hold_(source), source_(source), max_length_(_XmStringSourceGetMaxLength(source)),
          lifted_(lift && _XmStringSourceHasSelection(source)) {
        if (lifted_) _XmStringSourceSetMaxLength(source_, 0x7FFFFFFF);
    }
    ~LiftedLimit() {
        if (lifted_) _XmStringSourceSetMaxLength(source_, max_length_);
    }
    LiftedLimit(const LiftedLimit &) = delete;
    LiftedLimit &operator=(const LiftedLimit &) = delete;

  private:
    SourceHold hold_;
    XmTextSource source_;
    int max_length_;
    bool lifted_;
};

// ---- Quick primary transfer. ----

// What a quick transfer was started with: its event (a button release
// inserts at the pointer, anything else at the cursor), its time, and
// whether it moves the text.
struct StuffAsked {
    XEvent event;
    Time time;
    bool move;
};

// A move, after its insertion, until the owner has deleted the moved text;
// it watches its widget meanwhile.
struct PrimaryMove {
    explicit PrimaryMove(XmTextWidget tw) : widget(tw), watch(W(tw)) {}
    XmTextWidget widget;
    CallOutWatch watch;
    XmTextPosition position = 0;
    int num_chars = 0;
    Time time = CurrentTime;
};

// The owner deleted the moved text: it becomes the primary selection
// where it now stands.
void FinishMove(XmTextWidget tw, XmTextPosition position, int count, Time time) {
    Widget w = W(tw);
    CallOutWatch watch(w);
    InData(tw)->anchor = position;
    _XmTextSetCursorPosition(w, position + count);
    if (watch.Gone()) return;
    _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, time);
    if (watch.Gone()) return;
    Src(tw)->SetSelection(Src(tw), position, position + count, time);
}

void DeleteReplied(Widget, XtPointer closure, Atom *, Atom *type, XtPointer value, unsigned long *, int *) {
    PrimaryMove *rec = static_cast<PrimaryMove *>(closure);
    if (!rec->watch.Gone()) {
        XmTextWidget tw = rec->widget;
        zvtext::Guarded(W(tw), "stuff", [&] {
            if (*type == Intern(XtDisplay(W(tw)), "NULL") && rec->num_chars > 0)
                FinishMove(tw, rec->position, rec->num_chars, rec->time);
        });
    }
    XtFree(static_cast<char *>(value));
    delete rec;
}

void InsertPrimary(XmTextWidget tw, const StuffAsked &asked, const zvcommon::IncomingText &text) {
    Widget w = W(tw);
    Display *dpy = XtDisplay(w);
    CallOutWatch watch(w);
    XmTextPosition position = tw->text.cursor_position;
    if (asked.event.type == ButtonRelease)
        position = tw->text.output->XYToPos(tw, asked.event.xbutton.x, asked.event.xbutton.y);
    XmTextPosition left, right;
    if (NonEmptySelection(tw, &left, &right) && left < position && position < right) return;
    if (!zvtext::HasFocus(tw) && zvtext::FocusPolicy(w) == XmEXPLICIT) {
        XmProcessTraversal(w, XmTRAVERSE_CURRENT);
        if (watch.Gone()) return;
    }
    tw->text.cursor_hold = True;
    LiftedLimit limit(Src(tw), asked.move);
    const Boolean pending_off = tw->text.pending_off;
    tw->text.pending_off = False;
    XmTextPosition cursor = position;
    int count = 0;
    if (!InsertText(tw, nullptr, position, position, text.data(), text.size(), &cursor, &count)) {
        if (watch.Gone()) return;
        tw->text.pending_off = pending_off;
    } else {
        if (!asked.move && count > 0) {
            _XmTextSetCursorPosition(w, cursor);
            if (watch.Gone()) return;
            _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, asked.time);
            if (watch.Gone()) return;
        }
        if (Src(tw)->GetSelection(Src(tw), &left, &right)) {
            if (asked.move && left < position) position -= count;
            XmTextPosition c = tw->text.cursor_position;
            if (c < left || c > right) tw->text.pending_off = True;
        } else if (!asked.move && !tw->text.add_mode && count > 0) {
            InData(tw)->anchor = position;
        }
        if (asked.move) {
            PrimaryMove *rec = new PrimaryMove(tw);
            rec->position = position;
            rec->num_chars = count;
            rec->time = asked.time;
            XtGetSelectionValue(w, XA_PRIMARY, Intern(dpy, "DELETE"), DeleteReplied, rec, asked.time);
        }
        _XmTextValueChanged(tw, nullptr);
        if (watch.Gone()) return;
    }
    tw->text.cursor_hold = False;
}

// ---- Secondary transfer, source side. ----

struct TextDestDataRec {
    Boolean has_destination;
    XmTextPosition position;
    int replace_length;
    Boolean quick_key;
    Window window;  // of the destination text: found again by it, or gone
};

// The destination text of a secondary transfer, while it still exists.
Widget DestinationText(Widget w, const TextDestDataRec *dest) {
    Widget dw = XtWindowToWidget(XtDisplay(w), dest->window);
    if (dw == nullptr || !XmIsText(dw) || dw->core.being_destroyed) return nullptr;
    return dw;
}

TextDestDataRec *GetTextDestData(Widget w) {
    static XContext context = 0;
    if (context == 0) context = XUniqueContext();
    TextDestDataRec *rec = reinterpret_cast<TextDestDataRec *>(
        zvtext::FindScreenContext(XtScreen(w), context));
    if (rec == nullptr) {
        rec = reinterpret_cast<TextDestDataRec *>(XtCalloc(1, sizeof(TextDestDataRec)));
        zvtext::SaveScreenContext(w, context, reinterpret_cast<XPointer>(rec),
                                  zvtext::kContextMemory);
    }
    return rec;
}

void SecondaryReplyHandler(Widget w, XtPointer closure, XEvent *event, Boolean *) {
    if (event->type != SelectionNotify) return;
    Display *dpy = XtDisplay(w);
    if (event->xselection.selection != Intern(dpy, "MOTIF_DESTINATION") ||
        event->xselection.target != Intern(dpy, "INSERT_SELECTION"))
        return;
    Atom property = static_cast<Atom>(reinterpret_cast<uintptr_t>(closure));
    XtRemoveEventHandler(w, NoEventMask, True, SecondaryReplyHandler, closure);
    CallOutWatch watch(w);
    zvtext::Guarded(w, "secondary transfer", [&] {
        XmTextWidget tw = TW(w);
        if (watch.Gone() || tw->text.input == nullptr) return;
        InputData data = InData(tw);
        Time time = event->xselection.time;
        if (event->xselection.property == None) {
            _XmTextSetSel2(tw, 1, 0, XtLastTimestampProcessed(dpy));
            if (!watch.Gone()) data->selection_move = False;
            return;
        }
        TextDestDataRec *dest = GetTextDestData(w);
        XmTextPosition d = data->sec_pos_right - data->sec_pos_left;
        if (dest->has_destination &&
            (data->sec_pos_left >= dest->position ||
             (data->sec_pos_left < dest->position && dest->position < data->sec_pos_right))) {
            data->sec_pos_left -= dest->replace_length;
            data->sec_pos_right += d - dest->replace_length;
        }
        _XmTextSetSel2(tw, 1, 0, time);
        if (watch.Gone()) return;
        if (data->selection_move) {
            XmTextPosition left = data->sec_pos_left, right = data->sec_pos_right;
            if (dest->has_destination && left >= dest->position) left += d;
            XmTextBlockRec block, newblock;
            block.ptr = nullptr;
            block.length = 0;
            block.format = XmFMT_8_BIT;
            Boolean free_block = False;
            XmTextPosition cursor;
            XmTextSource source = Src(tw);
            SourceHold hold(source);
            bool ok = _XmTextModifyVerify(tw, event, &left, &right, &cursor, &block, &newblock,
                                          &free_block);
            // Verified for the source it had: not for another one.
            if (ok && (watch.Gone() || Src(tw) != source)) ok = false;
            if (ok) ok = source->Replace(tw, nullptr, &left, &right, &newblock, False) == EditDone;
            if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
            if (watch.Gone()) return;
            if (!ok) {
                zvtext::RingBell(tw);
            } else {
                Widget dw = DestinationText(w, dest);
                if (dest->has_destination && right <= dest->position && dw) {
                    CallOutWatch dest_watch(dw);
                    XmTextWidget dtw = TW(dw);
                    if (!dest->quick_key) _XmTextSetCursorPosition(dw, dest->position);
                    if (!dest_watch.Gone())
                        _XmTextSetDestinationSelection(dw, dtw->text.cursor_position, False, time);
                    if (!dest_watch.Gone() && !_XmStringSourceHasSelection(Src(dtw)))
                        InData(dtw)->anchor = dest->position;
                    if (watch.Gone()) return;
                }
                dw = DestinationText(w, dest);
                if (!dest->has_destination && dw) XmTextSetAddMode(dw, False);
                if (watch.Gone()) return;
                _XmTextValueChanged(tw, event);
                if (watch.Gone()) return;
            }
        }
        data->selection_move = False;
    });
    if (!watch.Gone()) XDeleteProperty(dpy, XtWindow(w), property);
}

void SendSecondary(Widget w, XEvent *event, String *, Cardinal *num_params) {
    XmTextWidget tw = TW(w);
    InputData data = InData(tw);
    Display *dpy = XtDisplay(w);
    Time time = zvtext::EventTime(w, event);
    if (data->selection_move && data->has_destination &&
        data->sec_pos_left <= tw->text.dest_position &&
        tw->text.dest_position <= data->sec_pos_right) {
        _XmTextSetSel2(tw, 1, 0, time);
        return;
    }
    Atom property = Intern(dpy, "_XM_TEXT_I_S_PROP");
    Atom pair[2] = {XA_SECONDARY, LocaleEncoding(dpy)};
    XChangeProperty(dpy, XtWindow(w), property, Intern(dpy, "ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(pair), 2);
    TextDestDataRec *dest = GetTextDestData(w);
    XmTextWidget dtw = tw;
    XmTextSource source = Src(tw);
    if (!data->has_destination && zvtext::SharingCount(source) > 1) {
        for (int i = 0; i < zvtext::SharingCount(source); ++i) {
            XmTextWidget other = zvtext::SharingWidget(source, i);
            if (other->text.input && InData(other)->has_destination) {
                dtw = other;
                break;
            }
        }
    }
    dest->has_destination = InData(dtw)->has_destination;
    dest->position = dtw->text.dest_position;
    dest->window = XtWindow(W(dtw));
    dest->quick_key = num_params && *num_params == 1;
    dest->replace_length = 0;
    XmTextPosition left, right;
    if (NonEmptySelection(dtw, &left, &right) && left <= dest->position &&
        dest->position <= right)
        dest->replace_length = static_cast<int>(right - left);
    XtAddEventHandler(w, NoEventMask, True, SecondaryReplyHandler,
                      reinterpret_cast<XtPointer>(static_cast<uintptr_t>(property)));
    XmTextSetHighlight(w, data->sec_pos_left, data->sec_pos_right, XmHIGHLIGHT_NORMAL);
    XConvertSelection(dpy, Intern(dpy, "MOTIF_DESTINATION"), Intern(dpy, "INSERT_SELECTION"),
                      property, XtWindow(w), time);
}

void FinishSecondary(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    XmTextWidget tw = TW(w);
    InputData data = InData(tw);
    Time time = zvtext::EventTime(w, event);
    if (!data->cancel) XtUngrabKeyboard(w, time);
    if (event && event->type == ButtonRelease) {
        int x = event->xbutton.x, y = event->xbutton.y;
        if ((x > w->core.width || x < 0 || y > w->core.height || y < 0) && data->sec_extending) {
            data->cancel = True;
            CallOutWatch watch(w);
            _XmTextSetSel2(tw, 1, 0, time);
            if (watch.Gone()) return;
        }
    }
    bool dragged = data->sec_extending ||
                   ((data->sec_hint_x || data->sec_hint_y) &&
                    zvtext::Dragged(data->sec_hint_x, data->sec_hint_y, event, data->threshold));
    if (dragged && !data->cancel) {
        _XmTextGetSel2(tw, &data->sec_orig_left, &data->sec_orig_right);
        CallOutWatch watch(w);
        SendSecondary(w, event, params, num_params);
        if (watch.Gone()) return;
    }
    data->select_pos_x = data->select_pos_y = 0;
    data->sec_extending = False;
    data->sec_hint_x = data->sec_hint_y = 0;
    zvtext::StopScrollTimer(data);
    data->cancel = True;
}

// ---- Secondary transfer, destination side. ----

// What a text held, told apart from another text cheaply: its length and
// a hash of its bytes.
struct TextPrint {
    long length = 0;
    uint64_t hash = 0;
    unsigned long changes = 0;  // of every source, when taken
    bool operator==(const TextPrint &o) const { return length == o.length && hash == o.hash; }
};

TextPrint PrintOf(XmTextSource source) {
    const zvtext::StringSourceCore &core = zvtext::Core(source);
    TextPrint print;
    print.changes = zvtext::StringSourceCore::changes;
    print.length = core.Length();
    uint64_t hash = 14695981039346656037ull;
    zvtext::TextBlock block;
    for (long pos = 0; pos < print.length && (pos = core.Read(pos, print.length, &block)) != 0;)
        for (int i = 0; i < block.length; ++i) hash = (hash ^ static_cast<unsigned char>(block.ptr[i])) * 1099511628211ull;
    print.hash = hash;
    return print;
}

// An INSERT_SELECTION being served: shared by the wait and the transfer,
// which may outlive the wait when the widget goes meanwhile.  The range it
// replaces is the one named when it came (the user may select another
// meanwhile), in the text as it was then.
struct InsertClosure {
    InsertClosure(Widget w, XmTextSource s) : watch(w), hold(s), source(s) {}
    bool success = false;
    CallOutWatch watch;  // the insertion's call-outs may destroy the widget
    SourceHold hold;     // a source swapped in meanwhile is told apart
    XmTextSource source;
    int select_type = 0;  // 0 MOTIF_DESTINATION, 1 PRIMARY
    XEvent request;       // the selection request
    XmTextPosition left = 0, right = 0;
    TextPrint print;
};

// Inserts the text that came for an INSERT_SELECTION over the range the
// request named; refused when the text changed meanwhile (the range may
// no longer hold what the requestor meant to replace).
void InsertSelection(Widget w, InsertClosure *c, const zvcommon::IncomingText &text) {
    if (text.size() == 0) return;
    XmTextWidget tw = TW(w);
    if (Src(tw) != c->source ||
        (zvtext::StringSourceCore::changes != c->print.changes && !(PrintOf(c->source) == c->print))) {
        zvtext::RingBell(tw);
        return;
    }
    const XmTextPosition left = c->left, right = c->right;
    // The selection collapses only when it is still the range replaced.
    XmTextPosition sel_left, sel_right;
    const bool named_selected =
        left < right && NonEmptySelection(tw, &sel_left, &sel_right) && sel_left == left && sel_right == right;
    zvtext::CursorOff(tw);
    XmTextPosition new_cursor;
    int count = 0;
    Time time = c->request.xselectionrequest.time;
    const CallOutWatch &watch = c->watch;
    if (InsertText(tw, nullptr, left, right, text.data(), text.size(), &new_cursor, &count)) {
        c->success = true;
        if (!tw->text.add_mode) InData(tw)->anchor = left;
        tw->text.pending_off = !(tw->text.add_mode && left <= new_cursor && new_cursor <= right);
        _XmTextSetCursorPosition(w, new_cursor);
        if (watch.Gone()) return;
        _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, time);
        if (watch.Gone()) return;
        if (c->select_type == 0 && named_selected)
            Src(tw)->SetSelection(Src(tw), tw->text.cursor_position, tw->text.cursor_position, time);
        if (watch.Gone()) return;
        _XmTextValueChanged(tw, &c->request);
        if (watch.Gone()) return;
    }
    if (watch.Gone()) return;
    zvtext::CursorOn(tw);
}

Boolean ConvertInsertSelection(Widget w, Atom *selection, Atom *type, XtPointer *value,
                               unsigned long *length, int *format, Atom encoding) {
    Display *dpy = XtDisplay(w);
    XmTextWidget tw = TW(w);
    zvcommon::InsertRequest request;
    if (!zvcommon::ReadInsertRequest(w, *selection, &request)) return False;
    InsertClosure closure(w, Src(tw));
    InsertClosure *c = &closure;
    c->select_type = *selection == XA_PRIMARY ? 1 : 0;
    c->request.xselectionrequest = *request.event;
    // The range named: for PRIMARY its selection; for the destination the
    // cursor, or the selection holding it when typing would replace it.
    XmTextPosition cursor = tw->text.cursor_position;
    bool selected = NonEmptySelection(tw, &c->left, &c->right);
    if (c->select_type == 1) {
        if (!selected) {
            XBell(dpy, 0);
            return False;
        }
    } else if (!(selected && c->left <= cursor && cursor <= c->right && !tw->text.pending_off)) {
        c->left = c->right = cursor;
    }
    c->print = PrintOf(c->source);
    // The target named when it is the locale's or UTF-8; else the best
    // text target the owner offers, TEXT when it offers none.
    zvcommon::TextAsk ask;
    if (request.target == encoding || request.target == Intern(dpy, "UTF8_STRING"))
        ask.target = request.target;
    else
        ask.choose = [encoding](Display *d, const Atom *offered, unsigned long count) {
            Atom target = zvcommon::PreferredTextTarget(d, offered, count, encoding, true);
            return target != None ? target : Intern(d, "TEXT");
        };
    const bool stayed = zvcommon::ServeInsertion(
        w, request, ask, [w, c](zvcommon::RequestOutcome outcome, zvcommon::IncomingText &text) {
            zvtext::Guarded(w, "INSERT_SELECTION", [&] {
                if (outcome == zvcommon::RequestOutcome::kText)
                    InsertSelection(w, c, text);
                else
                    zvcommon::ReportFailedPaste(w, outcome);
            });
        });
    if (!stayed) return False;
    *type = Intern(dpy, "NULL");
    *format = 8;
    *value = nullptr;
    *length = 0;
    return c->success;
}

// ---- Drag and drop. ----

XContext DropContext() {
    static XContext context = 0;
    if (context == 0) context = XUniqueContext();
    return context;
}

void SetDropContext(Widget w) {
    Screen *screen = XtScreen(w);
    XSaveContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), DropContext(),
                 reinterpret_cast<XPointer>(w));
}

struct DropTransferRec {
    explicit DropTransferRec(Widget w)
        : widget(w), watch(w), display(XtDisplay(w)), root(RootWindowOfScreen(XtScreen(w))),
          app(XtWidgetToApplicationContext(w)) {}
    Widget widget;
    CallOutWatch watch;
    Display *display;  // where the receiver is noted, read without the widget
    Window root;
    XtAppContext app;
    XmTextPosition position = 0;
    int num_chars = 0;
    Time time = CurrentTime;
    bool move = false;
    bool deleted = false;  // the source deleted the moved text
};

// After a move's drop: the moved text becomes the primary selection
// where it now stands.
void MoveDropped(XtPointer closure, XtIntervalId *) {
    DropTransferRec *rec = static_cast<DropTransferRec *>(closure);
    if (!rec->watch.Gone())
        zvtext::Guarded(rec->widget, "drop", [&] { FinishMove(TW(rec->widget), rec->position, rec->num_chars, rec->time); });
    delete rec;
}

// The transfer ended: the receiver is forgotten, also when it is gone.  A
// move whose text the source deleted selects it only now, from the event
// loop: the selection's call-outs may destroy the text, and its shell with
// it, which the toolkit's transfer uses until it has ended.
void DropDestroyCB(Widget, XtPointer closure, XtPointer) {
    DropTransferRec *rec = static_cast<DropTransferRec *>(closure);
    XPointer noted = nullptr;
    if (XFindContext(rec->display, rec->root, DropContext(), &noted) == 0 &&
        noted == reinterpret_cast<XPointer>(rec->widget))
        XDeleteContext(rec->display, rec->root, DropContext());
    if (rec->deleted && rec->move && rec->num_chars > 0 && !rec->watch.Gone()) {
        XtAppAddTimeOut(rec->app, 0, MoveDropped, rec);
        return;
    }
    delete rec;
}

// The answer to a move's DELETE: the source deleted the moved text.
void DropTransferCallback(Widget transfer, XtPointer closure, Atom *, Atom *type,
                          XtPointer value, unsigned long *, int *) {
    DropTransferRec *rec = static_cast<DropTransferRec *>(closure);
    XtFree(static_cast<char *>(value));
    if (rec->watch.Gone() || *type != Intern(rec->display, "NULL")) {
        zvcommon::FailDrop(transfer);
        return;
    }
    rec->deleted = true;
}

// Inserts the dropped text; what the initiator is told.
zvcommon::DropEnd InsertDropped(DropTransferRec *rec, const zvcommon::IncomingText &text) {
    zvcommon::DropEnd end;
    end.success = true;
    const CallOutWatch &watch = rec->watch;
    Widget w = rec->widget;
    XmTextWidget tw = TW(w);
    XmTextPosition left, right;
    XmTextPosition from = rec->position, to = rec->position;
    if (InData(tw)->pending_delete && NonEmptySelection(tw, &left, &right) &&
        left < rec->position && rec->position < right) {
        from = left;
        to = right;
    }
    const Boolean pending_off = tw->text.pending_off;
    tw->text.pending_off = False;
    XmTextPosition cursor;
    int count = 0;
    bool ok;
    {
        LiftedLimit limit(Src(tw), rec->move);
        ok = InsertText(tw, nullptr, from, to, text.data(), text.size(), &cursor, &count);
    }
    // Nothing was inserted: a move must not delete at the source.
    if (watch.Gone()) return zvcommon::DropEnd();
    if (!ok) {
        tw->text.pending_off = pending_off;
        return end;
    }
    rec->num_chars = count;
    // The inserted text leaves its source, whatever the call-outs below do
    // to the text; a text destroyed by them took nothing (the drop ends
    // without it, see ReceiveDrop).
    end.delete_source = rec->move;
    if (!rec->move && count > 0) {
        _XmTextSetCursorPosition(w, cursor);
        if (watch.Gone()) return zvcommon::DropEnd();
        _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, rec->time);
        if (watch.Gone()) return zvcommon::DropEnd();
    }
    if (Src(tw)->GetSelection(Src(tw), &left, &right)) {
        if (rec->move && left < from) rec->position = from - count;
        XmTextPosition c = tw->text.cursor_position;
        if (c < left || c > right) tw->text.pending_off = True;
    } else if (!rec->move && !tw->text.add_mode && count > 0) {
        InData(tw)->anchor = from;
    }
    _XmTextValueChanged(tw, nullptr);
    if (watch.Gone()) return zvcommon::DropEnd();
    return end;
}

void HandleDrop(Widget w, XmDropProcCallbackStruct *cb) {
    XmTextWidget tw = TW(w);
    Widget source_widget = nullptr;
    XtVaGetValues(cb->dragContext, XmNsourceWidget, &source_widget, nullptr);
    XmTextPosition position = tw->text.output->XYToPos(tw, cb->x, cb->y);
    bool move = (cb->operation & XmDROP_MOVE) != 0;
    XmTextPosition left, right;
    if (move && source_widget == w && NonEmptySelection(tw, &left, &right) && left <= position &&
        position <= right) {
        SetDropContext(w);
        zvcommon::RefuseDrop(cb->dragContext);
        return;
    }
    DropTransferRec *rec = new DropTransferRec(w);
    rec->position = position;
    rec->time = cb->timeStamp;
    rec->move = move;
    SetDropContext(w);
    zvcommon::TakeDrop({w, DropTransferCallback, DropDestroyCB, rec}, *cb,
                       [rec](const zvcommon::IncomingText &text) { return InsertDropped(rec, text); });
}

}  // namespace

namespace zvtext {

// Drop-site procedures, outside the anonymous namespace so that tests can
// call them with a made-up drag.
void DragProcCallback(Widget w, XtPointer, XtPointer call_data) {
    XmDragProcCallbackStruct *cb = static_cast<XmDragProcCallbackStruct *>(call_data);
    Guarded(w, "drag", [&] {
        Atom *exports = nullptr;
        Cardinal num_exports = 0;
        XtVaGetValues(cb->dragContext, XmNexportTargets, &exports, XmNnumExportTargets,
                      &num_exports, nullptr);
        switch (cb->reason) {
        case XmCR_DROP_SITE_LEAVE_MESSAGE:
        case XmCR_DROP_SITE_MOTION_MESSAGE:
        case XmCR_OPERATION_CHANGED:
            break;
        case XmCR_DROP_SITE_ENTER_MESSAGE: {
            Atom imports[kNumTextTargets];
            TextTargets(XtDisplay(w), imports);
            cb->dropSiteStatus =
                XmTargetsAreCompatible(XtDisplay(w), exports, num_exports, imports, kNumTextTargets)
                    ? XmVALID_DROP_SITE
                    : XmINVALID_DROP_SITE;
            break;
        }
        default:
            cb->dropSiteStatus = XmINVALID_DROP_SITE;
            break;
        }
    });
}

void DropProcCallback(Widget w, XtPointer, XtPointer call_data) {
    XmDropProcCallbackStruct *cb = static_cast<XmDropProcCallbackStruct *>(call_data);
    Guarded(w, "drop", [&] {
        zvcommon::DisarmForgedDrop(cb->dragContext);
        if (cb->dropAction == XmDROP_HELP) {
            zvcommon::RefuseDrop(cb->dragContext);
            return;
        }
        HandleDrop(w, cb);
    });
}

void RegisterDropSite(Widget w) {
    Atom targets[kNumTextTargets];
    TextTargets(XtDisplay(w), targets);
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNimportTargets, targets); ++n;
    XtSetArg(args[n], XmNnumImportTargets, kNumTextTargets); ++n;
    XtSetArg(args[n], XmNdragProc, DragProcCallback); ++n;
    XtSetArg(args[n], XmNdropProc, DropProcCallback); ++n;
    // An update before registration is ignored: register with the activity
    // the editable setting already chose.
    XtSetArg(args[n], XmNdropSiteActivity,
             TW(w)->text.editable ? XmDROP_SITE_ACTIVE : XmDROP_SITE_INACTIVE); ++n;
    XmDropSiteRegister(w, args, n);
}

// ---- Actions. ----

void Stuff(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "stuff", [&] {
        XmTextWidget tw = TW(w);
        if (tw->text.input == nullptr) return;
        StuffAsked asked;
        if (event)
            asked.event = *event;
        else
            std::memset(&asked.event, 0, sizeof asked.event);
        asked.time = EventTime(w, event);
        asked.move = InData(tw)->selection_move;
        zvcommon::PasteSelection(w, XA_PRIMARY, asked.time,
                                 [tw, asked](const zvcommon::IncomingText &text) { InsertPrimary(tw, asked, text); });
    });
}

// copy-primary and cut-primary: the quick transfer to the cursor.
static void StuffPrimary(Widget w, XEvent *event, String *params, Cardinal *num_params, bool move) {
    Guarded(w, move ? "cut-primary" : "copy-primary", [&] {
        XmTextWidget tw = TW(w);
        InData(tw)->selection_move = move;
        CursorOff(tw);
        CallOutWatch watch(w);
        Stuff(w, event, params, num_params);
        if (!watch.Gone()) CursorOn(tw);
    });
}

void CopyPrimary(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    StuffPrimary(w, event, params, num_params, false);
}

void CutPrimary(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    StuffPrimary(w, event, params, num_params, true);
}

void SecondaryNotify(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    Guarded(w, "secondary-notify", [&] {
        XmTextWidget tw = TW(w);
        InputData data = InData(tw);
        Time time = EventTime(w, event);
        XtUngrabPointer(w, time);
        CursorOff(tw);
        if (data->sel_start) {
            bool hint = data->sec_hint_x || data->sec_hint_y;
            if (hint && !Dragged(data->sec_hint_x, data->sec_hint_y, event, data->threshold)) {
                Stuff(w, event, params, num_params);
                if (!data->cancel) XtUngrabKeyboard(w, time);
            } else if (data->sec_extending) {
                FinishSecondary(w, event, params, num_params);
            } else if (!data->cancel) {
                XtUngrabKeyboard(w, time);
            }
        }
        data->sel_start = False;
        CursorOn(tw);
    });
}

// copy-to and move-to: the end of a secondary gesture.
static void SecondaryTo(Widget w, XEvent *event, String *params, Cardinal *num_params, bool move) {
    Guarded(w, move ? "move-to" : "copy-to", [&] {
        XmTextWidget tw = TW(w);
        if (tw->text.input == nullptr) return;
        InData(tw)->selection_move = move;
        CursorOff(tw);
        CallOutWatch watch(w);
        SecondaryNotify(w, event, params, num_params);
        if (watch.Gone()) return;
        CursorOn(tw);
        InData(tw)->cancel = True;
    });
}

void CopyTo(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    SecondaryTo(w, event, params, num_params, false);
}

void MoveTo(Widget w, XEvent *event, String *params, Cardinal *num_params) {
    SecondaryTo(w, event, params, num_params, true);
}

void SecondaryDrag(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "secondary-drag", [&] {
        XmTextWidget tw = TW(w);
        Display *dpy = XtDisplay(w);
        static Atom targets[kNumTextTargets];
        TextTargets(dpy, targets);
        Arg args[8];
        Cardinal n = 0;
        XtSetArg(args[n], XmNcursorBackground, w->core.background_pixel); ++n;
        XtSetArg(args[n], XmNcursorForeground, tw->primitive.foreground); ++n;
        XtSetArg(args[n], XmNsourceCursorIcon, XmeGetTextualDragIcon(w)); ++n;
        XtSetArg(args[n], XmNexportTargets, targets); ++n;
        XtSetArg(args[n], XmNnumExportTargets, kNumTextTargets); ++n;
        XtSetArg(args[n], XmNconvertProc, _XmTextConvert); ++n;
        XtSetArg(args[n], XmNclientData, w); ++n;
        XtSetArg(args[n], XmNdragOperations,
                 tw->text.editable ? (XmDROP_MOVE | XmDROP_COPY) : XmDROP_COPY); ++n;
        XmDragStart(w, event, args, n);
    });
}

void CutClipboard(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "cut-clipboard", [&] {
        CursorOff(TW(w));
        CallOutWatch watch(w);
        XmTextCut(w, EventTime(w, event));
        if (!watch.Gone()) CursorOn(TW(w));
    });
}

void CopyClipboard(Widget w, XEvent *event, String *, Cardinal *) {
    Guarded(w, "copy-clipboard", [&] {
        XmTextWidget tw = TW(w);
        Time time = EventTime(w, event);
        CursorOff(tw);
        CallOutWatch watch(w);
        XmTextCopy(w, time);
        if (watch.Gone()) return;
        _XmTextSetDestinationSelection(w, tw->text.cursor_position, False, time);
        if (!watch.Gone()) CursorOn(tw);
    });
}

void PasteClipboard(Widget w, XEvent *, String *, Cardinal *) {
    Guarded(w, "paste-clipboard", [&] {
        CursorOff(TW(w));
        CallOutWatch watch(w);
        XmTextPaste(w);
        if (!watch.Gone()) CursorOn(TW(w));
    });
}

}  // namespace zvtext

namespace {

// ---- Converting a selection, one step per kind of target. ----

// One request: whose selection, which one, and what it holds.
struct Conversion {
    Display *dpy;
    Widget text;       // the text widget (for a drop, the drag's client data)
    XmTextWidget tw;
    bool primary, dest, secondary, dropped;
    bool has = false;  // the selection holds text (the destination: is held)
    XmTextPosition left = 0, right = 0;
    Atom encoding, compound;
};

// Where an answer goes; Give fills it and answers True.
struct ConversionReply {
    Atom *type;
    XtPointer *value;
    unsigned long *length;
    int *format;
    Boolean Give(Atom t, XtPointer v, unsigned long n, int f) const {
        *type = t;
        *value = v;
        *length = n;
        *format = f;
        return True;
    }
};

// Finds the text widget and the selection asked; false when the request
// is none of this widget's.
bool StartConversion(Widget w, Atom *selection, Conversion *c) {
    Display *dpy = XtDisplay(w);
    Atom drop = Intern(dpy, "_MOTIF_DROP"), destination = Intern(dpy, "MOTIF_DESTINATION");
    Widget text = w;
    if (*selection == drop) {
        text = nullptr;
        XtVaGetValues(w, XmNclientData, &text, nullptr);
    }
    if (text == nullptr || !XmIsText(text) || text->core.being_destroyed ||
        TW(text)->text.input == nullptr)
        return false;
    c->dpy = dpy;
    c->text = text;
    c->tw = TW(text);
    c->primary = *selection == XA_PRIMARY;
    c->dest = *selection == destination;
    c->secondary = *selection == XA_SECONDARY;
    c->dropped = *selection == drop;
    if (!c->primary && !c->dest && !c->secondary && !c->dropped) return false;
    if (c->primary || c->dropped)
        c->has = Src(c->tw)->GetSelection(Src(c->tw), &c->left, &c->right);
    else if (c->dest)
        c->has = InData(c->tw)->has_destination;
    else
        c->has = _XmTextGetSel2(c->tw, &c->left, &c->right);
    c->encoding = LocaleEncoding(dpy);
    c->compound = Intern(dpy, "COMPOUND_TEXT");
    return true;
}

// TARGETS: what this selection can be converted to.
Boolean ConvertTargets(const Conversion &c, const ConversionReply &reply) {
    unsigned long n = 0;
    Atom *atoms = zvcommon::SelectionTargets(c.dpy, c.primary || c.secondary || c.dropped, c.primary || c.dest,
                                             c.primary || c.dropped, &n);
    return reply.Give(XA_ATOM, atoms, n, 32);
}

// TIMESTAMP: when the selection was taken.
Boolean ConvertTimestamp(const Conversion &c, const ConversionReply &reply) {
    InputData data = InData(c.tw);
    long *stamp = reinterpret_cast<long *>(XtMalloc(sizeof(long)));
    *stamp = static_cast<long>(c.primary ? zvtext::PrimaryTime(Src(c.tw))
                               : c.dest  ? data->dest_time
                                         : data->sec_time);
    return reply.Give(XA_INTEGER, stamp, 1, 32);
}

// UTF8_STRING or COMPOUND_TEXT: the selected text as other programs read
// them, Arabic included.
Boolean ConvertToOtherText(const Conversion &c, Atom target, const ConversionReply &reply) {
    if (c.dest || !c.has) return False;
    char *text = _XmStringSourceGetString(c.tw, c.left, c.right, False);
    unsigned long length = 0;
    char *value = zvcommon::TextReply(
        target == c.compound ? zvcommon::TextKind::kCompound : zvcommon::TextKind::kUtf8, text,
        std::strlen(text), &length);
    XtFree(text);
    return reply.Give(target, value, length, 8);
}

// STRING: the selected text as an X text property.
Boolean ConvertToTextProperty(const Conversion &c, Atom target, const ConversionReply &reply) {
    if (c.dest || !c.has) return False;
    char *text = _XmStringSourceGetString(c.tw, c.left, c.right, False);
    XTextProperty prop;
    int status = XmbTextListToTextProperty(
        c.dpy, &text, 1, target == XA_STRING ? XStringStyle : XCompoundTextStyle, &prop);
    XtFree(text);
    if (status < 0) return False;
    // Xt frees the value with XtFree.
    char *copy = XtMalloc(static_cast<Cardinal>(prop.nitems + 1));
    std::memcpy(copy, prop.value, prop.nitems);
    copy[prop.nitems] = '\0';
    XFree(prop.value);
    return reply.Give(target, copy, prop.nitems, 8);
}

// TEXT, the locale's encoding or the exact target: the selected bytes as
// they are stored (TEXT answered in the locale's encoding).
Boolean ConvertToLocaleText(const Conversion &c, Atom target, const ConversionReply &reply) {
    if (c.dest || !c.has) return False;
    return reply.Give(target == zvcommon::ExactTarget(c.dpy) ? target : c.encoding,
                      _XmStringSourceGetString(c.tw, c.left, c.right, False),
                      static_cast<unsigned long>(c.right - c.left), 8);
}

// DELETE: the selected text leaves, through modify-verify, the source's
// Replace and value-changed.  `w` is the widget asked (for a drop, the
// drag context).
Boolean ConvertDelete(Conversion &c, Widget w, Atom *selection, const ConversionReply &reply) {
    if (!(c.primary || c.dropped) || !c.has) return False;
    XmTextWidget tw = c.tw;
    CallOutWatch watch(c.text);
    XmTextBlockRec block, newblock;
    block.ptr = nullptr;
    block.length = 0;
    block.format = XmFMT_8_BIT;
    Boolean free_block = False;
    XmTextPosition cursor;
    // A drop's deletion is asked through the drag context, which keeps no
    // request of Xt's to look at.
    XSelectionRequestEvent *request =
        c.dropped ? nullptr : XtGetSelectionRequest(w, *selection, nullptr);
    Window requestor = request ? request->requestor : None;
    // A refused deletion is reported as one: the requestor must not
    // believe the text moved.
    XmTextSource source = Src(tw);
    SourceHold hold(source);
    if (!_XmTextModifyVerify(tw, reinterpret_cast<XEvent *>(request), &c.left, &c.right, &cursor,
                             &block, &newblock, &free_block))
        return False;
    // Verified for the text that was selected: not for another.
    if (watch.Gone() || Src(tw) != source) {
        if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
        return False;
    }
    XmTextStatus status = source->Replace(tw, nullptr, &c.left, &c.right, &newblock, False);
    if (free_block) zvcommon::FreeTextBlock(newblock.ptr);
    if (status != EditDone) return False;
    // The text left: the answer says so, whatever the call-outs below do.
    reply.Give(Intern(c.dpy, "NULL"), nullptr, 0, 8);
    if (watch.Gone()) return True;
    bool elsewhere = c.dropped ? _XmTextGetDropReceiver(c.text) != c.text
                               : requestor != XtWindow(c.text);
    if (elsewhere) _XmTextSetCursorPosition(c.text, c.left);
    if (watch.Gone()) return True;
    _XmTextValueChanged(tw, reinterpret_cast<XEvent *>(request));
    if (watch.Gone()) return True;
    if (!InData(tw)->has_destination) InData(tw)->anchor = tw->text.cursor_position;
    Src(tw)->SetSelection(Src(tw), tw->text.cursor_position, tw->text.cursor_position,
                          XtLastTimestampProcessed(c.dpy));
    return True;
}

}  // namespace

extern "C" {

Widget _XmTextGetDropReceiver(Widget w) {
    Screen *screen = XtScreen(w);
    XPointer data = nullptr;
    if (XFindContext(DisplayOfScreen(screen), RootWindowOfScreen(screen), DropContext(), &data) != 0)
        return nullptr;
    return reinterpret_cast<Widget>(data);
}

Boolean _XmTextConvert(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                       unsigned long *length, int *format) {
    Boolean result = False;
    zvtext::Guarded(w, "selection conversion", [&] {
        Conversion c;
        if (!StartConversion(w, selection, &c)) return;
        ConversionReply reply = {type, value, length, format};
        Display *dpy = c.dpy;
        const Atom t = *target;
        if (t == Intern(dpy, "TARGETS"))
            result = ConvertTargets(c, reply);
        else if (t == Intern(dpy, "TIMESTAMP"))
            result = ConvertTimestamp(c, reply);
        else if (t == XA_STRING)
            result = ConvertToTextProperty(c, t, reply);
        else if (t == c.compound || t == Intern(dpy, "UTF8_STRING"))
            result = ConvertToOtherText(c, t, reply);
        else if (t == Intern(dpy, "TEXT") || t == c.encoding || t == zvcommon::ExactTarget(dpy))
            result = ConvertToLocaleText(c, t, reply);
        else if (t == Intern(dpy, "INSERT_SELECTION"))
            // Only PRIMARY and the destination take text from a peer.
            result = !c.secondary && !c.dropped &&
                     ConvertInsertSelection(c.text, selection, type, value, length, format,
                                            c.encoding);
        else if (t == Intern(dpy, "DELETE"))
            result = ConvertDelete(c, w, selection, reply);
    });
    return result;
}

// Another client took a selection from this widget.
void _XmTextLoseSelection(Widget w, Atom *selection) {
    zvtext::Guarded(w, "selection lost", [&] {
        XmTextWidget tw = TW(w);
        if (tw->text.input == nullptr) return;
        Display *dpy = XtDisplay(w);
        InputData data = InData(tw);
        if (*selection == Intern(dpy, "MOTIF_DESTINATION")) {
            if (data->has_destination) {
                zvtext::CursorOff(tw);
                data->has_destination = False;
                _XmTextToggleCursorGC(w);
                zvtext::CursorOn(tw);
            }
        } else if (*selection == XA_SECONDARY) {
            if (data->has_secondary)
                _XmTextSetSel2(tw, 1, CLEAR_SELECTION_MARK, XtLastTimestampProcessed(dpy));
        } else if (*selection == XA_PRIMARY && tw->text.source) {
            // Only the first widget of a source owns PRIMARY.
            XmTextSource source = tw->text.source;
            if (!zvtext::OwnsPrimary(source, tw)) return;
            source->SetSelection(source, 1, CLEAR_SELECTION_MARK, XtLastTimestampProcessed(dpy));
            XmAnyCallbackStruct cb;
            cb.reason = XmCR_LOSE_PRIMARY;
            cb.event = nullptr;
            zvcommon::CallList(w, tw->text.lose_primary_callback, &cb);
        }
    });
}

}  // extern "C"
