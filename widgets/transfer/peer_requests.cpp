// Refusals of other clients' requests that cannot be served, and the
// parameters of INSERT_SELECTION.  Everything here reads another client's
// window inside marked requests (peer_errors.h): a window or atom that is
// gone makes a read fail, never the process.
#include "peer_requests.h"

#include <X11/IntrinsicP.h>
#include <X11/Xatom.h>
#include <Xm/DragC.h>
#include <Xm/DragDrop.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "peer_errors.h"

namespace zvcommon {

namespace {

Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

// The most atoms of a MULTIPLE's parameters read: a longer list is refused.
constexpr long kMaxMultipleAtoms = 1000000;

bool AtomPairType(Display *dpy, Atom type) { return type == Intern(dpy, "ATOM_PAIR") || type == XA_ATOM; }

// Whether every atom exists (one round trip for all).
bool AtomsExist(Display *dpy, std::vector<Atom> atoms) {
    std::sort(atoms.begin(), atoms.end());
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    if (atoms.empty()) return true;
    std::vector<char *> names(atoms.size(), nullptr);
    // Xlib's status misses a failure of the last name: a name is missing.
    bool ok = XGetAtomNames(dpy, atoms.data(), static_cast<int>(atoms.size()), names.data()) != 0;
    for (char *name : names) {
        ok = ok && name != nullptr;
        if (name) XFree(name);
    }
    return ok;
}

// The parameters of the MULTIPLE request last found well formed, its
// atoms sorted: the toolkit reads them again to serve the request.
struct CheckedPairs {
    Display *dpy = nullptr;
    unsigned long serial = 0;
    Window requestor = None;
    Atom property = None;
    std::vector<Atom> atoms;
    bool Of(const XSelectionRequestEvent &r) const {
        return r.display == dpy && r.serial == serial && r.requestor == requestor && r.property == property;
    }
} checked;

// A MULTIPLE's parameters: an even number of atoms, (target, property)
// pairs of atoms that exist (the toolkit's clipboard takes a target's name
// for granted).
bool WellFormedPairs(const XSelectionRequestEvent &request) {
    Display *dpy = request.display;
    if (request.property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(dpy, request.requestor, request.property, 0, kMaxMultipleAtoms, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data);
    bool ok = status == Success && data != nullptr && format == 32 && after == 0 && count >= 2 &&
              count % 2 == 0 && AtomPairType(dpy, type);
    std::vector<Atom> named;
    if (ok) {
        const long *atoms = reinterpret_cast<const long *>(data);
        named.assign(atoms, atoms + count);
    }
    if (data) XFree(data);
    // None is no atom: AtomsExist refuses it.
    if (!ok || !AtomsExist(dpy, named)) return false;
    std::sort(named.begin(), named.end());
    checked = {dpy, request.serial, request.requestor, request.property, std::move(named)};
    return true;
}

void Refuse(const XSelectionRequestEvent &r) {
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = r.display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = None;
    reply.xselection.time = r.time;
    XSendEvent(r.display, r.requestor, False, NoEventMask, &reply);
}

// The (selection, target) pair a requestor put in its property: at most
// two atoms are read, and anything but 32-bit atoms of type ATOM_PAIR or
// ATOM is refused.
bool ReadAtomPair(Display *dpy, Window requestor, Atom property, Atom *first, Atom *second) {
    PeerRequests peer(dpy);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(dpy, requestor, property, 0, 2, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
    const bool ok = status == Success && data != nullptr && format == 32 && count >= 2 && AtomPairType(dpy, type);
    if (ok) {
        const long *pair = reinterpret_cast<const long *>(data);
        *first = static_cast<Atom>(pair[0]);
        *second = static_cast<Atom>(pair[1]);
    }
    if (data) XFree(data);
    return ok;
}

bool inserting = false;  // an INSERT_SELECTION waits for its text

// The INSERT_SELECTION request last taken up, by everything it names.
// Its serial alone does not tell it: events queued while this process
// made no request all carry the same one.  Two requests alike in every
// field, serial included, came before anything was answered, into the
// same property: their answers could not be told apart, so they are one
// request delivered twice.  A requestor that asks again after the answer
// asks with a later serial.
struct TakenRequest {
    Display *dpy = nullptr;
    unsigned long serial = 0;
    Bool send_event = False;
    Window owner = None, requestor = None;
    Atom selection = None, target = None, property = None;
    Time time = CurrentTime;

    bool Is(const XSelectionRequestEvent &r) const {
        return r.display == dpy && r.serial == serial && r.send_event == send_event && r.owner == owner &&
               r.requestor == requestor && r.selection == selection && r.target == target &&
               r.property == property && r.time == time;
    }
    void Take(const XSelectionRequestEvent &r) {
        *this = {r.display, r.serial, r.send_event, r.owner, r.requestor, r.selection, r.target, r.property, r.time};
    }
} last_insert;

}  // namespace

bool RefuseUnservable(const XSelectionRequestEvent &request) {
    Display *dpy = request.display;
    PeerRequests peer(dpy);
    bool unservable = false;
    // The server passes on atoms that exist only; a request another client
    // sent straight to the owner may name any number (the toolkit's
    // clipboard takes a target's name for granted).
    if (request.send_event) {
        std::vector<Atom> named = {request.selection, request.target};
        if (request.property != None) named.push_back(request.property);
        unservable = !AtomsExist(dpy, named);
    }
    if (!unservable && request.target == Intern(dpy, "MULTIPLE"))
        unservable = !WellFormedPairs(request);
    if (unservable) Refuse(request);
    return unservable;
}

void DisarmForgedDrop(Widget drag_context) {
    Display *dpy = XtDisplay(drag_context);
    Atom selection = None;
    XtVaGetValues(drag_context, XmNiccHandle, &selection, nullptr);
    PeerRequests peer(dpy);
    if (!AtomsExist(dpy, {selection}))
        XtVaSetValues(drag_context, XmNiccHandle, Intern(dpy, "_ZV_NOBODYS_DRAG"), nullptr);
}

bool ReadInsertRequest(Widget w, Atom selection, InsertRequest *out) {
    if (inserting) return false;
    Display *dpy = XtDisplay(w);
    XSelectionRequestEvent *request = XtGetSelectionRequest(w, selection, nullptr);
    if (request == nullptr || request->target != Intern(dpy, "INSERT_SELECTION")) return false;
    if (last_insert.Is(*request)) return false;
    last_insert.Take(*request);
    if (!ReadAtomPair(dpy, request->requestor, request->property, &out->selection, &out->target)) return false;
    {
        PeerRequests peer(dpy);
        if (XGetSelectionOwner(dpy, out->selection) == None) return false;
    }
    out->event = request;
    return true;
}

bool ServeInsertion(Widget w, const InsertRequest &request, const TextAsk &ask, const TextArrived &arrived) {
    struct Inserting {
        Inserting() { inserting = true; }
        ~Inserting() { inserting = false; }
    } serving;
    CallOutWatch watch(w);
    IncomingText text;
    RequestOutcome outcome;
    {
        OwnRequests own(XtDisplay(w));
        outcome = RequestTextNow(w, request.selection, request.event->time, ask, &text);
    }
    if (watch.Gone()) return false;
    arrived(outcome, text);
    return !watch.Gone();
}

// ---- Conversions inside a MULTIPLE. ----

namespace {

// The toolkit reads a MULTIPLE's pairs again after they were checked and
// converts each target as it reads it then: another client may have
// changed them in between.  So every owner's conversion procedure is
// reached through a check that refuses, inside a MULTIPLE, a target that
// is no atom.  The procedures of the selections owned in this process:
struct Owner {
    Widget widget;
    Atom selection;
    XtConvertSelectionProc convert;
    XtConvertSelectionIncrProc convert_incremental;
};

std::vector<Owner> &Owners() {
    static std::vector<Owner> owners;
    return owners;
}

Owner *FindOwner(Widget w, Atom selection) {
    for (Owner &o : Owners())
        if (o.widget == w && o.selection == selection) return &o;
    return nullptr;
}

void ForgetOwner(Widget w, XtPointer, XtPointer) {
    auto &owners = Owners();
    owners.erase(std::remove_if(owners.begin(), owners.end(), [w](const Owner &o) { return o.widget == w; }),
                 owners.end());
}

void RememberOwner(Widget w, Atom selection, XtConvertSelectionProc convert, XtConvertSelectionIncrProc incremental) {
    if (Owner *o = FindOwner(w, selection)) {
        o->convert = convert;
        o->convert_incremental = incremental;
        return;
    }
    const bool known = std::any_of(Owners().begin(), Owners().end(), [w](const Owner &o) { return o.widget == w; });
    Owners().push_back({w, selection, convert, incremental});
    if (!known) XtAddCallback(w, XtNdestroyCallback, ForgetOwner, nullptr);
}

// A widget being destroyed would never forget its procedure (its destroy
// callbacks may have run): it owns a selection for no longer than that.
template <typename Convert>
bool Checkable(Widget w, Convert convert) {
    return convert != nullptr && !w->core.being_destroyed;
}

// Whether `w` is one of the widgets these transfers serve for other
// clients: the text, the field and the list (in this process the classes
// of those names are ours), or a drag one of them started.  Any other
// owner's conversion is the calling program's own code (or the toolkit's
// for it): its requests are the program's, and its mistakes stay loud.
bool OurClass(Widget w) {
    const char *name = w ? XtClass(w)->core_class.class_name : nullptr;
    return name && (std::strcmp(name, "XmText") == 0 || std::strcmp(name, "XmTextField") == 0 ||
                    std::strcmp(name, "XmList") == 0);
}
bool ServedByUs(Widget w) {
    if (OurClass(w)) return true;
    if (!XmIsDragContext(w)) return false;
    Widget source = nullptr;
    XtVaGetValues(w, XmNsourceWidget, &source, nullptr);
    return OurClass(source);
}

// Whether `target`, asked by `request`, is an atom that exists.
bool ConvertibleTarget(Widget w, Atom target, const XSelectionRequestEvent *request) {
    Display *dpy = XtDisplay(w);
    if (request == nullptr || request->target != Intern(dpy, "MULTIPLE")) return true;
    if (checked.Of(*request)) return std::binary_search(checked.atoms.begin(), checked.atoms.end(), target);
    PeerRequests peer(dpy);
    return AtomsExist(dpy, {target});
}

Boolean CheckedConvert(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                       unsigned long *length, int *format) {
    Owner *o = FindOwner(w, *selection);
    if (o == nullptr || o->convert == nullptr) return False;
    XtConvertSelectionProc convert = o->convert;
    if (!ConvertibleTarget(w, *target, XtGetSelectionRequest(w, *selection, nullptr))) return False;
    if (ServedByUs(w)) return convert(w, selection, target, type, value, length, format);
    OwnRequests own(XtDisplay(w));
    return convert(w, selection, target, type, value, length, format);
}

Boolean CheckedConvertIncremental(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                                  unsigned long *length, int *format, unsigned long *max_length,
                                  XtPointer client_data, XtRequestId *request_id) {
    Owner *o = FindOwner(w, *selection);
    if (o == nullptr || o->convert_incremental == nullptr) return False;
    XtConvertSelectionIncrProc convert = o->convert_incremental;
    if (!ConvertibleTarget(w, *target, XtGetSelectionRequest(w, *selection, *request_id))) return False;
    if (ServedByUs(w))
        return convert(w, selection, target, type, value, length, format, max_length, client_data, request_id);
    OwnRequests own(XtDisplay(w));
    return convert(w, selection, target, type, value, length, format, max_length, client_data, request_id);
}

// ---- The drag and drop procedures of the program's drop sites. ----

// Whether `proc` is the toolkit's own code (its widgets' drop sites:
// their transfers are made for the other client).
bool ToolkitCode(XtCallbackProc proc) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(proc), &info) == 0 || info.dli_fname == nullptr) return false;
    return std::strstr(info.dli_fname, "/libXm.") != nullptr || std::strstr(info.dli_fname, "/libXt.") != nullptr;
}

// The program's procedures of a drop site, by its widget.
struct ProgramSite {
    Widget widget;
    XtCallbackProc drop, drag;
};

std::vector<ProgramSite> &ProgramSites() {
    static std::vector<ProgramSite> sites;
    return sites;
}

ProgramSite *FindSite(Widget w) {
    for (ProgramSite &s : ProgramSites())
        if (s.widget == w) return &s;
    return nullptr;
}

void ForgetSite(Widget w, XtPointer, XtPointer) {
    auto &sites = ProgramSites();
    sites.erase(std::remove_if(sites.begin(), sites.end(), [w](const ProgramSite &s) { return s.widget == w; }),
                sites.end());
}

ProgramSite *KeepSite(Widget w) {
    if (ProgramSite *site = FindSite(w)) return site;
    ProgramSites().push_back({w, nullptr, nullptr});
    XtAddCallback(w, XtNdestroyCallback, ForgetSite, nullptr);
    return &ProgramSites().back();
}

// The procedure may destroy the site's widget: nothing of it is read after.
void ProgramsDrop(Widget w, XtPointer client, XtPointer call) {
    const ProgramSite *site = FindSite(w);
    XtCallbackProc drop = site ? site->drop : nullptr;
    if (drop == nullptr) return;
    auto *cb = static_cast<XmDropProcCallbackStruct *>(call);
    if (cb && cb->dragContext) DisarmForgedDrop(cb->dragContext);
    OwnRequests own(XtDisplayOfObject(w));
    drop(w, client, call);
}

void ProgramsDrag(Widget w, XtPointer client, XtPointer call) {
    const ProgramSite *site = FindSite(w);
    XtCallbackProc drag = site ? site->drag : nullptr;
    if (drag == nullptr) return;
    OwnRequests own(XtDisplayOfObject(w));
    drag(w, client, call);
}

}  // namespace

XtConvertSelectionProc CheckedConversion(Widget w, Atom selection, XtConvertSelectionProc convert) {
    if (!Checkable(w, convert)) return convert;
    RememberOwner(w, selection, convert, nullptr);
    return CheckedConvert;
}

XtConvertSelectionIncrProc CheckedConversion(Widget w, Atom selection, XtConvertSelectionIncrProc convert) {
    if (!Checkable(w, convert)) return convert;
    RememberOwner(w, selection, nullptr, convert);
    return CheckedConvertIncremental;
}

std::vector<Arg> ProgramsDropProcs(Widget w, ArgList args, Cardinal count, bool registering) {
    std::vector<Arg> out(args, args + count);
    if (w == nullptr || OurClass(w)) return out;
    // A new registration starts from the toolkit's defaults.
    if (registering)
        if (ProgramSite *site = FindSite(w)) site->drop = site->drag = nullptr;
    for (Arg &a : out) {
        const bool drop = std::strcmp(a.name, XmNdropProc) == 0;
        if (!drop && std::strcmp(a.name, XmNdragProc) != 0) continue;
        auto proc = reinterpret_cast<XtCallbackProc>(a.value);
        if (proc == ProgramsDrop || proc == ProgramsDrag) continue;
        if (proc == nullptr || ToolkitCode(proc)) {
            if (ProgramSite *site = FindSite(w)) (drop ? site->drop : site->drag) = nullptr;
            continue;
        }
        (drop ? KeepSite(w)->drop : KeepSite(w)->drag) = proc;
        a.value = reinterpret_cast<XtArgVal>(drop ? ProgramsDrop : ProgramsDrag);
    }
    return out;
}

void RetrievedDropProcs(Widget w, ArgList args, Cardinal count) {
    const ProgramSite *site = FindSite(w);
    if (site == nullptr) return;
    for (Cardinal i = 0; i < count; ++i) {
        auto *where = reinterpret_cast<XtCallbackProc *>(args[i].value);
        if (where == nullptr) continue;
        if (std::strcmp(args[i].name, XmNdropProc) == 0 && *where == ProgramsDrop) *where = site->drop;
        if (std::strcmp(args[i].name, XmNdragProc) == 0 && *where == ProgramsDrag) *where = site->drag;
    }
}

bool ProgramsDragCallbacks(Widget w) {
    return w != nullptr && XmIsDragContext(w) && MarkingPeerRequests(XtDisplayOfObject(w)) && !ServedByUs(w);
}

}  // namespace zvcommon
