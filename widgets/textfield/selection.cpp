// The field's primary selection range and its ownership, and the
// conversion of what the field owns for other clients.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/DragDrop.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "peer_requests.h"
#include "text_request.h"
#include "textfield_p.h"

namespace zvtf {

namespace {

Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

// An INSERT_SELECTION being served: shared by the wait and the transfer,
// which may outlive the wait when the field goes meanwhile.  The range it
// replaces is the one named when it came (the user may select another
// meanwhile), in the value as it was then.
struct InsertSelection {
    explicit InsertSelection(Widget w) : watch(w) {}
    bool success = false;
    bool destination = false;
    CallOutWatch watch;   // the insertion's call-outs may destroy the field
    XEvent event;         // the selection request
    XmTextPosition from = 0, to = 0;
    bool replaced_selection = false;  // the range is the selection holding the cursor
    std::string value;    // the value when the request came
};

// The range an INSERT_SELECTION names: for PRIMARY the selection, for the
// destination the cursor, or the selection holding it when typing would
// replace it; false (the bell rung) for PRIMARY without a selection.
bool NameRange(Widget w, InsertSelection *ins) {
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
    ins->from = ins->to = t.cursor_position;
    if (!ins->destination) {
        if (!selection) {
            XBell(XtDisplay(w), 0);
            return false;
        }
        ins->from = t.prim_pos_left, ins->to = t.prim_pos_right;
    } else if (selection && t.pending_delete && t.cursor_position >= t.prim_pos_left &&
               t.cursor_position <= t.prim_pos_right) {
        ins->from = t.prim_pos_left, ins->to = t.prim_pos_right;
        ins->replaced_selection = true;
    }
    ins->value.assign(t.value, static_cast<size_t>(t.string_length));
    return true;
}

// Inserts the text that came for an INSERT_SELECTION over the range the
// request named; refused when the value changed meanwhile (the range may
// no longer hold what the requestor meant to replace).
void InsertValue(Widget w, InsertSelection *ins, const zvcommon::IncomingText &text) {
    if (text.size() == 0) return;
    const CallOutWatch &watch = ins->watch;
    TF tf = Tf(w);
    XmTextFieldPart &t = T(tf);
    if (ins->value.compare(0, std::string::npos, t.value, static_cast<size_t>(t.string_length)) != 0) {
        if (t.verify_bell) XBell(XtDisplay(w), 0);
        return;
    }
    const XmTextPosition from = ins->from, to = ins->to;
    // The selection collapses only when it is still the range replaced.
    const bool replaced_selection = ins->replaced_selection && t.has_primary && t.prim_pos_left == from &&
                                    t.prim_pos_right == to;
    bool contained = replaced_selection;
    const long length = static_cast<long>(text.size());
    if (!RoomForPaste(tf, text.size())) return;
    if (!_XmTextFieldReplaceText(tf, &ins->event, from, to, const_cast<char *>(text.data()), static_cast<int>(length),
                                 True))
        return;
    ins->success = true;  // inserted, even if a callback then destroyed the field
    if (watch.Gone()) return;
    if (!t.add_mode) t.prim_anchor = from;
    t.pending_off = True;
    _XmTextFieldSetCursorPosition(tf, nullptr, from + length, False, True);
    if (watch.Gone()) return;
    SetDestination(w, t.cursor_position, False, ins->event.xselectionrequest.time);
    if (watch.Gone()) return;
    if (ins->destination && replaced_selection && (contained || !t.add_mode))
        XmTextFieldSetSelection(w, t.cursor_position, t.cursor_position, ins->event.xselectionrequest.time);
    if (watch.Gone()) return;
    ValueChanged(tf, &ins->event);
}

// INSERT_SELECTION as holder of MOTIF_DESTINATION or PRIMARY: fetches the
// named selection and inserts it, running the event loop until it came.
bool HandleInsertSelection(Widget w, Atom selection, bool destination) {
    zvcommon::InsertRequest request;
    if (!zvcommon::ReadInsertRequest(w, selection, &request)) return false;
    Display *dpy = XtDisplay(w);
    InsertSelection insertion(w);
    InsertSelection *ins = &insertion;
    ins->destination = destination;
    ins->event.xselectionrequest = *request.event;
    if (!NameRange(w, ins)) return false;
    // The target named when it is the locale's or UTF-8; else UTF8_STRING
    // if offered, else compound text, else STRING, else TEXT.
    zvcommon::TextAsk ask;
    if (request.target == LocaleEncoding(dpy) || request.target == Intern(dpy, "UTF8_STRING"))
        ask.target = request.target;
    else
        ask.choose = [](Display *d, const Atom *offered, unsigned long count) {
            return PreferredTextTarget(d, offered, count, None, true);
        };
    const bool stayed = zvcommon::ServeInsertion(
        w, request, ask, [w, ins](zvcommon::RequestOutcome outcome, zvcommon::IncomingText &text) {
            Guarded(w, "insert selection", [&] {
                if (outcome == zvcommon::RequestOutcome::kText)
                    InsertValue(w, ins, text);
                else
                    zvcommon::ReportFailedPaste(w, outcome);
            });
        });
    return stayed && ins->success;
}

// ---- Converting a selection, step by step. ----

enum ConvertKind { kPrimary, kDestination, kSecondary, kDrop };

// What a conversion request asks of which field.
struct ConvertRequest {
    Atom selection;
    Widget field = nullptr;  // the field itself, or a drag's field
    ConvertKind kind = kPrimary;
    bool has = false;        // the field holds that selection
    XmTextPosition left = 0, right = 0;
    Time time = 0;
};

// The conversion's out parameters.
struct ConvertAnswer {
    Atom *type;
    XtPointer *value;
    unsigned long *length;
    int *format;
    Boolean Set(Atom t, XtPointer v, unsigned long n, int f) {
        *type = t, *value = v, *length = n, *format = f;
        return True;
    }
};

// Finds the field and which of its selections is asked for; false for a
// selection the field does not serve.
bool FindConvertSource(Widget w, ConvertRequest *r) {
    Display *dpy = XtDisplay(w);
    Atom motif_drop = Intern(dpy, "_MOTIF_DROP");
    r->field = w;
    if (r->selection == motif_drop) {
        XtPointer client = nullptr;
        XtVaGetValues(w, XmNclientData, &client, nullptr);
        r->field = static_cast<Widget>(client);
    }
    if (r->field == nullptr) return false;
    XmTextFieldPart &t = T(Tf(r->field));
    if (r->selection == XA_PRIMARY || r->selection == motif_drop) {
        r->kind = r->selection == XA_PRIMARY ? kPrimary : kDrop;
        r->has = t.has_primary, r->left = t.prim_pos_left, r->right = t.prim_pos_right, r->time = t.prim_time;
    } else if (r->selection == Intern(dpy, "MOTIF_DESTINATION")) {
        r->kind = kDestination, r->has = t.has_destination, r->time = t.dest_time;
    } else if (r->selection == XA_SECONDARY) {
        r->kind = kSecondary, r->has = t.has_secondary, r->left = t.sec_pos_left, r->right = t.sec_pos_right;
        r->time = t.sec_time;
    } else {
        return false;
    }
    return true;
}

// The selected text, its ends clamped to the value.
std::string Selected(ConvertRequest &r) {
    XmTextFieldPart &t = T(Tf(r.field));
    r.left = std::max<XmTextPosition>(0, std::min<XmTextPosition>(r.left, t.string_length));
    r.right = std::max<XmTextPosition>(r.left, std::min<XmTextPosition>(r.right, t.string_length));
    return std::string(t.value + r.left, static_cast<size_t>(r.right - r.left));
}

Boolean ConvertTargets(Display *dpy, const ConvertRequest &r, ConvertAnswer &answer) {
    unsigned long n = 0;
    Atom *list = zvcommon::SelectionTargets(dpy, r.kind != kDestination, r.kind == kPrimary || r.kind == kDestination,
                                            r.kind == kPrimary || r.kind == kDrop, &n);
    return answer.Set(XA_ATOM, list, n, 32);
}

// UTF8_STRING or COMPOUND_TEXT of the selected text, as other programs
// read them, Arabic included.
Boolean ConvertOtherText(ConvertRequest &r, Atom target, zvcommon::TextKind kind, ConvertAnswer &answer) {
    if (r.kind == kDestination || !r.has) return False;
    std::string bytes = Selected(r);
    unsigned long length = 0;
    char *value = zvcommon::TextReply(kind, bytes.data(), bytes.size(), &length);
    return answer.Set(target, value, length, 8);
}

// STRING of the selected text.
Boolean ConvertTextProperty(Display *dpy, ConvertRequest &r, Atom target, ConvertAnswer &answer) {
    if (r.kind == kDestination || !r.has) return False;
    std::string bytes = Selected(r);
    char *list[1] = {&bytes[0]};
    XTextProperty prop;
    int status = XmbTextListToTextProperty(dpy, list, 1, target == XA_STRING ? XStringStyle : XCompoundTextStyle,
                                           &prop);
    if (status < 0) return False;
    char *copy = XtMalloc(static_cast<Cardinal>(prop.nitems) + 1);
    std::memcpy(copy, prop.value, prop.nitems);
    copy[prop.nitems] = '\0';
    if (prop.value) XFree(prop.value);
    return answer.Set(target, copy, prop.nitems, 8);
}

// DELETE: the selected text goes; the cursor moves with the deletion
// unless the requester is the field itself.
void ConvertDelete(Widget w, const ConvertRequest &r) {
    Widget field = r.field;
    TF tf = Tf(field);
    XmTextFieldPart &t = T(tf);
    XSelectionRequestEvent *request =
        r.kind == kPrimary ? XtGetSelectionRequest(w, r.selection, nullptr) : nullptr;
    bool self = request != nullptr && request->requestor == XtWindow(field);
    if (r.kind == kDrop && _XmTextFieldGetDropReciever(field) == field) self = true;
    XmTextPosition old_left = t.prim_pos_left, old_right = t.prim_pos_right;
    CallOutWatch watch(field);
    _XmTextFieldStartSelection(tf, t.prim_anchor, t.prim_anchor, r.time);
    if (watch.Gone()) return;
    XEvent event;
    XEvent *ev = nullptr;
    if (request) {
        event.xselectionrequest = *request;
        ev = &event;
    }
    if (!_XmTextFieldReplaceText(tf, ev, old_left, old_right, nullptr, 0, !self) || watch.Gone()) return;
    ValueChanged(tf, ev);
    if (!watch.Gone() && t.has_destination) t.prim_anchor = t.cursor_position;
}

}  // namespace

void SetSelection(TF tf, XmTextPosition left, XmTextPosition right, Boolean redisplay) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    const XmTextPosition len = t.string_length;
    left = std::max<XmTextPosition>(0, std::min(left, len));
    right = std::max<XmTextPosition>(0, std::min(right, len));
    if (left > right) std::swap(left, right);
    if (left == right && t.prim_pos_left != t.prim_pos_right) XmTextFieldSetAddMode(w, False);
    if (left == t.prim_pos_left && right == t.prim_pos_right) return;
    TextFieldSetHighlight(tf, t.prim_pos_left, t.prim_pos_right, XmHIGHLIGHT_NORMAL);
    t.prim_pos_left = left;
    t.prim_pos_right = right;
    TextFieldSetHighlight(tf, left, right, XmHIGHLIGHT_SELECTED);
    if (redisplay) RedisplayText(tf, 0, t.string_length);
    t.refresh_ibeam_off = True;
}

}  // namespace zvtf

using namespace zvtf;

extern "C" {

void _XmTextFieldStartSelection(XmTextFieldWidget tf, XmTextPosition left, XmTextPosition right,
                                Time sel_time) {
    Widget w = W(tf);
    XmTextFieldPart &t = T(tf);
    if (!XtIsRealized(w)) return;
    auto collapse_and_set = [&] {
        _XmTextFieldDrawInsertionPoint(tf, False);
        XmTextFieldSetHighlight(w, t.prim_pos_left, t.prim_pos_right, XmHIGHLIGHT_NORMAL);
        t.prim_pos_left = t.prim_pos_right = t.prim_anchor = t.cursor_position;
        SetSelection(tf, left, right, True);
        _XmTextFieldDrawInsertionPoint(tf, True);
    };
    if (t.has_primary) {
        collapse_and_set();
        return;
    }
    // Taking PRIMARY from another widget of this process runs its
    // lose-primary callbacks, which may destroy this field.
    CallOutWatch watch(w);
    Boolean owned = XtOwnSelection(w, XA_PRIMARY, sel_time, _XmTextFieldConvert, _XmTextFieldLoseSelection, nullptr);
    if (watch.Gone()) return;
    if (owned) {
        t.prim_time = sel_time;
        t.has_primary = True;
        collapse_and_set();
        XmAnyCallbackStruct cb;
        cb.reason = XmCR_GAIN_PRIMARY;
        cb.event = nullptr;
        XtCallCallbackList(w, t.gain_primary_callback, &cb);
    } else {
        _XmTextFieldDeselectSelection(w, True, sel_time);
    }
}

Boolean _XmTextFieldConvert(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                            unsigned long *length, int *format) {
    Boolean converted = False;
    Guarded(w, "Convert", [&] {
        Display *dpy = XtDisplay(w);
        ConvertRequest r;
        r.selection = *selection;
        if (!FindConvertSource(w, &r)) return;
        ConvertAnswer answer{type, value, length, format};
        Atom encoding = LocaleEncoding(dpy);
        if (*target == Intern(dpy, "TARGETS")) {
            converted = ConvertTargets(dpy, r, answer);
        } else if (*target == Intern(dpy, "TIMESTAMP")) {
            long *stamp = reinterpret_cast<long *>(XtMalloc(sizeof(long)));
            *stamp = static_cast<long>(r.time);
            converted = answer.Set(XA_INTEGER, stamp, 1, 32);
        } else if (*target == XA_STRING) {
            converted = ConvertTextProperty(dpy, r, *target, answer);
        } else if (*target == Intern(dpy, "COMPOUND_TEXT")) {
            converted = ConvertOtherText(r, *target, zvcommon::TextKind::kCompound, answer);
        } else if (*target == Intern(dpy, "UTF8_STRING")) {
            converted = ConvertOtherText(r, *target, zvcommon::TextKind::kUtf8, answer);
        } else if (*target == Intern(dpy, "TEXT") || *target == encoding || *target == zvcommon::ExactTarget(dpy)) {
            // The bytes as they are (TEXT answered in the locale's encoding).
            if (r.kind == kDestination || !r.has) return;
            std::string bytes = Selected(r);
            char *copy = XtMalloc(static_cast<Cardinal>(bytes.size()) + 1);
            std::memcpy(copy, bytes.data(), bytes.size());
            copy[bytes.size()] = '\0';
            converted = answer.Set(*target == zvcommon::ExactTarget(dpy) ? *target : encoding, copy, bytes.size(), 8);
        } else if (*target == Intern(dpy, "DELETE") && (r.kind == kPrimary || r.kind == kDrop)) {
            ConvertDelete(w, r);
            converted = answer.Set(Intern(dpy, "NULL"), nullptr, 0, 8);
        } else if (*target == Intern(dpy, "INSERT_SELECTION") && (r.kind == kPrimary || r.kind == kDestination)) {
            bool ok = HandleInsertSelection(r.field, *selection, r.kind == kDestination);
            converted = answer.Set(Intern(dpy, "NULL"), nullptr, 0, 8) && ok;
        }
    });
    return converted;
}

void _XmTextFieldLoseSelection(Widget w, Atom *selection) {
    Guarded(w, "LoseSelection", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        Display *dpy = XtDisplay(w);
        if (*selection == XA_PRIMARY && t.has_primary) {
            _XmTextFieldDeselectSelection(w, False, 0);
            XmAnyCallbackStruct cb;
            cb.reason = XmCR_LOSE_PRIMARY;
            cb.event = nullptr;
            XtCallCallbackList(w, t.lose_primary_callback, &cb);
        } else if (*selection == XInternAtom(dpy, "MOTIF_DESTINATION", False)) {
            t.has_destination = False;
            if (t.has_rect) _XmTextFieldSetClipRect(tf);
            t.refresh_ibeam_off = False;
            _XmTextFieldDrawInsertionPoint(tf, False);
            t.blink_on = True;
            _XmTextFieldDrawInsertionPoint(tf, True);
        } else if (*selection == XA_SECONDARY && t.has_secondary) {
            XmTextFieldSetHighlight(w, t.sec_pos_left, t.sec_pos_right, XmHIGHLIGHT_NORMAL);
            t.sec_pos_left = t.sec_pos_right = 0;
            XtDisownSelection(w, XA_SECONDARY, XtLastTimestampProcessed(dpy));
            t.has_secondary = False;
        }
    });
}

}  // extern "C"
