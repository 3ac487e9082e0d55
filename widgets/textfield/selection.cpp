// The field's primary selection range and its ownership, and the
// conversion of what the field owns for other clients.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/DragDrop.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "textfield_p.h"

namespace zvtf {

namespace {

Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

// The locale's text encoding; STRING when it cannot be found.

int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

// The (selection, target) pair a requester put in its property: at most
// two items of format 32, type ATOM_PAIR or ATOM; anything else, or a
// window that vanished, is refused.
bool ReadAtomPair(Display *dpy, Window window, Atom property, Atom *selection, Atom *target) {
    XSync(dpy, False);
    int (*previous)(Display *, XErrorEvent *) = XSetErrorHandler(IgnoreErrors);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    int status = XGetWindowProperty(dpy, window, property, 0, 2, False, AnyPropertyType, &type, &format,
                                    &items, &after, &data);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    bool ok = status == Success && data != nullptr && format == 32 && items >= 2 &&
              (type == Intern(dpy, "ATOM_PAIR") || type == XA_ATOM);
    if (ok) {
        const long *pair = reinterpret_cast<const long *>(data);
        *selection = static_cast<Atom>(pair[0]);
        *target = static_cast<Atom>(pair[1]);
    }
    if (data) XFree(data);
    return ok;
}

struct InsertSelection {
    bool done = false;
    bool success = false;
    bool destination = false;
    bool destroyed = false;
    Widget widget = nullptr;
    XEvent event;
    Atom selection = None;
    Time time = 0;
};

void InsertDestroyed(Widget, XtPointer client, XtPointer) { static_cast<InsertSelection *>(client)->destroyed = true; }

void InsertValue(Widget w, XtPointer closure, Atom *, Atom *type, XtPointer value, unsigned long *length, int *) {
    InsertSelection *ins = static_cast<InsertSelection *>(closure);
    ins->done = true;
    if (ins->destroyed || value == nullptr || *length == 0) {
        XtFree(static_cast<char *>(value));
        return;
    }
    Guarded(w, "insert selection", [&] {
        TF tf = Tf(w);
        XmTextFieldPart &t = T(tf);
        Display *dpy = XtDisplay(w);
        std::string text;
        if (*type == XA_STRING || *type == Intern(dpy, "COMPOUND_TEXT")) {
            XTextProperty prop;
            prop.value = static_cast<unsigned char *>(value);
            prop.encoding = *type;
            prop.format = 8;
            prop.nitems = *length;
            char **list = nullptr;
            int count = 0;
            if (XmbTextPropertyToTextList(dpy, &prop, &list, &count) >= 0)
                for (int i = 0; i < count; ++i) text += list[i];
            if (list) XFreeStringList(list);
        } else {
            const char *bytes = static_cast<const char *>(value);
            for (unsigned long i = 0; i < *length; ++i)
                if (bytes[i] != '\0') text.push_back(bytes[i]);
        }
        bool selection = t.has_primary && t.prim_pos_left != t.prim_pos_right;
        XmTextPosition from = t.cursor_position, to = t.cursor_position;
        bool replaced_selection = false;
        if (!ins->destination) {
            if (!selection) {
                XBell(dpy, 0);
                return;
            }
            from = t.prim_pos_left, to = t.prim_pos_right;
        } else if (selection && t.pending_delete && t.cursor_position >= t.prim_pos_left &&
                   t.cursor_position <= t.prim_pos_right) {
            from = t.prim_pos_left, to = t.prim_pos_right;
            replaced_selection = true;
        }
        bool contained = replaced_selection;
        if (!_XmTextFieldReplaceText(tf, &ins->event, from, to, &text[0], static_cast<int>(text.size()), True))
            return;
        if (BeingDestroyed(w)) return;
        ins->success = true;
        if (!t.add_mode) t.prim_anchor = from;
        t.pending_off = True;
        _XmTextFieldSetCursorPosition(tf, nullptr, from + static_cast<long>(text.size()), False, True);
        if (BeingDestroyed(w)) return;
        SetDestination(w, t.cursor_position, False, ins->event.xselectionrequest.time);
        if (ins->destination && replaced_selection && (contained || !t.add_mode))
            XmTextFieldSetSelection(w, t.cursor_position, t.cursor_position, ins->event.xselectionrequest.time);
        if (BeingDestroyed(w)) return;
        ValueChanged(tf, &ins->event);
    });
    XtFree(static_cast<char *>(value));
}

// The owner's targets: compound text if offered, else STRING, else TEXT.
void InsertTargets(Widget w, XtPointer closure, Atom *, Atom *type, XtPointer value, unsigned long *length,
                   int *format) {
    InsertSelection *ins = static_cast<InsertSelection *>(closure);
    Display *dpy = XtDisplay(w);
    Atom chosen = None;
    if (!ins->destroyed && value && *format == 32 && (*type == XA_ATOM || *type == Intern(dpy, "TARGETS"))) {
        const Atom *atoms = static_cast<const Atom *>(value);
        Atom prefs[3] = {Intern(dpy, "COMPOUND_TEXT"), XA_STRING, Intern(dpy, "TEXT")};
        for (Atom want : prefs) {
            for (unsigned long i = 0; i < *length && chosen == None; ++i)
                if (atoms[i] == want) chosen = want;
            if (chosen != None) break;
        }
    }
    XtFree(static_cast<char *>(value));
    if (chosen == None) {
        ins->done = true;
        return;
    }
    XtGetSelectionValue(w, ins->selection, chosen, InsertValue, ins, ins->time);
}

// INSERT_SELECTION as holder of MOTIF_DESTINATION or PRIMARY: fetches the
// named selection and inserts it, running the event loop until it came.
bool HandleInsertSelection(Widget w, Atom selection, bool destination) {
    static unsigned long last_serial = 0;
    XSelectionRequestEvent *request = XtGetSelectionRequest(w, selection, nullptr);
    if (request == nullptr) return false;
    if (request->serial == last_serial && last_serial != 0) return false;
    last_serial = request->serial;
    Display *dpy = XtDisplay(w);
    Atom from_selection = None, target = None;
    if (!ReadAtomPair(dpy, request->requestor, request->property, &from_selection, &target)) return false;
    InsertSelection ins;
    ins.widget = w;
    ins.destination = destination;
    ins.event.xselectionrequest = *request;
    XtAddCallback(w, XmNdestroyCallback, InsertDestroyed, &ins);
    ins.selection = from_selection;
    ins.time = request->time;
    if (target == LocaleEncoding(dpy))
        XtGetSelectionValue(w, from_selection, target, InsertValue, &ins, request->time);
    else
        XtGetSelectionValue(w, from_selection, Intern(dpy, "TARGETS"), InsertTargets, &ins, request->time);
    XtAppContext app = XtWidgetToApplicationContext(w);
    while (!ins.done) {
        XEvent event;
        XtAppNextEvent(app, &event);
        XtDispatchEvent(&event);
    }
    if (!ins.destroyed) XtRemoveCallback(w, XmNdestroyCallback, InsertDestroyed, &ins);
    return ins.success && !ins.destroyed;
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
    if (XtOwnSelection(w, XA_PRIMARY, sel_time, _XmTextFieldConvert, _XmTextFieldLoseSelection, nullptr)) {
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
        Atom motif_drop = Intern(dpy, "_MOTIF_DROP");
        Atom destination = Intern(dpy, "MOTIF_DESTINATION");
        Widget field = w;
        if (*selection == motif_drop) {
            XtPointer client = nullptr;
            XtVaGetValues(w, XmNclientData, &client, nullptr);
            field = static_cast<Widget>(client);
        }
        if (field == nullptr) return;
        TF tf = Tf(field);
        XmTextFieldPart &t = T(tf);
        bool has;
        XmTextPosition left = 0, right = 0;
        Time time;
        enum { kPrimary, kDestination, kSecondary, kDrop } kind;
        if (*selection == XA_PRIMARY) {
            kind = kPrimary, has = t.has_primary, left = t.prim_pos_left, right = t.prim_pos_right, time = t.prim_time;
        } else if (*selection == destination) {
            kind = kDestination, has = t.has_destination, time = t.dest_time;
        } else if (*selection == XA_SECONDARY) {
            kind = kSecondary, has = t.has_secondary, left = t.sec_pos_left, right = t.sec_pos_right, time = t.sec_time;
        } else if (*selection == motif_drop) {
            kind = kDrop, has = t.has_primary, left = t.prim_pos_left, right = t.prim_pos_right, time = t.prim_time;
        } else {
            return;
        }
        Atom encoding = LocaleEncoding(dpy);
        Atom targets_atom = Intern(dpy, "TARGETS"), compound = Intern(dpy, "COMPOUND_TEXT");
        Atom text_atom = Intern(dpy, "TEXT"), delete_atom = Intern(dpy, "DELETE");
        Atom insert = Intern(dpy, "INSERT_SELECTION"), timestamp = Intern(dpy, "TIMESTAMP");
        Atom multiple = Intern(dpy, "MULTIPLE");
        auto selected = [&] {
            left = std::max<XmTextPosition>(0, std::min<XmTextPosition>(left, t.string_length));
            right = std::max<XmTextPosition>(left, std::min<XmTextPosition>(right, t.string_length));
            return std::string(t.value + left, static_cast<size_t>(right - left));
        };
        if (*target == targets_atom) {
            Atom *list = reinterpret_cast<Atom *>(XtMalloc(10 * sizeof(Atom)));
            int n = 0;
            list[n++] = encoding;
            list[n++] = targets_atom;
            list[n++] = multiple;
            list[n++] = timestamp;
            if (kind == kPrimary || kind == kDestination) list[n++] = insert;
            if (kind != kDestination) {
                list[n++] = compound;
                list[n++] = text_atom;
                list[n++] = XA_STRING;
            }
            if (kind == kPrimary || kind == kDrop) list[n++] = delete_atom;
            *type = XA_ATOM;
            *value = list;
            *length = static_cast<unsigned long>(n);
            *format = 32;
            converted = True;
        } else if (*target == timestamp) {
            long *stamp = reinterpret_cast<long *>(XtMalloc(sizeof(long)));
            *stamp = static_cast<long>(time);
            *type = XA_INTEGER;
            *value = stamp;
            *length = 1;
            *format = 32;
            converted = True;
        } else if (*target == XA_STRING || *target == compound) {
            if (kind == kDestination || !has) return;
            std::string bytes = selected();
            char *list[1] = {&bytes[0]};
            XTextProperty prop;
            int status = XmbTextListToTextProperty(dpy, list, 1,
                                                   *target == XA_STRING ? XStringStyle : XCompoundTextStyle, &prop);
            if (status < 0) return;
            char *copy = XtMalloc(static_cast<Cardinal>(prop.nitems) + 1);
            std::memcpy(copy, prop.value, prop.nitems);
            copy[prop.nitems] = '\0';
            if (prop.value) XFree(prop.value);
            *type = *target;
            *value = copy;
            *length = prop.nitems;
            *format = 8;
            converted = True;
        } else if (*target == text_atom || *target == encoding) {
            if (kind == kDestination || !has) return;
            std::string bytes = selected();
            char *copy = XtMalloc(static_cast<Cardinal>(bytes.size()) + 1);
            std::memcpy(copy, bytes.data(), bytes.size());
            copy[bytes.size()] = '\0';
            *type = encoding;
            *value = copy;
            *length = bytes.size();
            *format = 8;
            converted = True;
        } else if (*target == delete_atom && (kind == kPrimary || kind == kDrop)) {
            XSelectionRequestEvent *request =
                kind == kPrimary ? XtGetSelectionRequest(w, *selection, nullptr) : nullptr;
            bool self = request != nullptr && request->requestor == XtWindow(field);
            if (kind == kDrop && _XmTextFieldGetDropReciever(field) == field) self = true;
            XmTextPosition old_left = t.prim_pos_left, old_right = t.prim_pos_right;
            _XmTextFieldStartSelection(tf, t.prim_anchor, t.prim_anchor, time);
            XEvent event;
            XEvent *ev = nullptr;
            if (request) {
                event.xselectionrequest = *request;
                ev = &event;
            }
            if (_XmTextFieldReplaceText(tf, ev, old_left, old_right, nullptr, 0, !self)) {
                if (BeingDestroyed(field)) return;
                ValueChanged(tf, ev);
                if (t.has_destination) t.prim_anchor = t.cursor_position;
            }
            *type = Intern(dpy, "NULL");
            *value = nullptr;
            *length = 0;
            *format = 8;
            converted = True;
        }
        else if (*target == insert && (kind == kPrimary || kind == kDestination)) {
            bool ok = HandleInsertSelection(field, *selection, kind == kDestination);
            *type = Intern(dpy, "NULL");
            *value = nullptr;
            *length = 0;
            *format = 8;
            converted = ok;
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
