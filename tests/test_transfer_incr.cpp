// Owners in another process whose text comes in without a paste: an
// INSERT_SELECTION another client asks of our text or field, and a drop
// onto either.  They answer in pieces (INCR) announcing a size they never
// send (0xFFFFFFFF) or none at all (xclip's INCR is empty), send an empty
// first piece or never finish, or answer in a format text never has.  The
// process lives, takes exactly what the owner really sends (nothing when
// it sends no text), and the widget serves a plain request afterwards;
// the drop's initiator is told the outcome, and asked to DELETE only what
// a move took.  Every call-out of those insertions may destroy the widget
// or change its text.
#include "foreign_owner.h"
#include "transfer_ours.h"

#include <Xm/DragC.h>
#include <Xm/DragDrop.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace texttest;

// An allocation of the size such an owner announces fails, as it does
// under the editor's allocator and on a machine without that much to
// give: whoever trusted the size would end the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char *__asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=1";
}
namespace {
void LimitMemory() {}
}  // namespace
#else
namespace {
// Once the server runs (it is not held to the limit).
void LimitMemory() {
    struct rlimit limit = {3UL << 30, 3UL << 30};
    setrlimit(RLIMIT_AS, &limit);
}
}  // namespace
#endif

namespace {

// ---- The toolkit's drop transfer, as the drop sites start it. ----

// The toolkit's own transfer needs a drag context it made from a real
// drag's messages: one made here would not serve it.  This one does what
// the toolkit's does towards the drag's initiator, through Xt as the
// toolkit does: each transfer asked in turn (its answer handed to the
// transfer procedure), then the drop's end told (XmTRANSFER_SUCCESS or
// XmTRANSFER_FAILURE asked of the initiator), then the transfer's destroy
// callbacks, and the drag context goes.  Xt asks on behalf of the widget
// that is the drag context's client data.  The drag context stands for
// the transfer widget: a failure a transfer procedure sets on it is told.
// The widgets' calls reach it through the linker's wrapping (the process
// exports its own XmDropTransferStart and XmDropTransferAdd, which go on
// to the toolkit's).
struct DropTransfer {
    Widget drag = nullptr, requestor = nullptr;
    Atom selection = None;
    unsigned char status = XmTRANSFER_SUCCESS;
    std::vector<XmDropTransferEntryRec> entries;
    size_t asked = 0;  // entries asked so far
    XtSelectionCallbackProc transfer_proc = nullptr;
    std::vector<XtCallbackRec> destroy;
};

void AskNext(DropTransfer *t);

// The transfers under way, by their drag context (which stands for the
// transfer widget too).
std::vector<DropTransfer *> transfers;

void Answered(Widget, XtPointer closure, Atom *selection, Atom *type, XtPointer value, unsigned long *length,
              int *format) {
    DropTransfer *t = static_cast<DropTransfer *>(closure);
    if (t->asked <= t->entries.size()) {
        if (t->transfer_proc)
            t->transfer_proc(t->drag, t->entries[t->asked - 1].client_data, selection, type, value, length, format);
        else
            XtFree(static_cast<char *>(value));
        AskNext(t);
        return;
    }
    XtFree(static_cast<char *>(value));  // the end was told
    for (const XtCallbackRec &cb : t->destroy) cb.callback(t->drag, cb.closure, nullptr);
    XtDestroyWidget(t->drag);
    transfers.erase(std::find(transfers.begin(), transfers.end(), t));
    delete t;
}

void AskNext(DropTransfer *t) {
    Display *dpy = XtDisplay(t->requestor);
    Atom target = XInternAtom(dpy, t->status == XmTRANSFER_SUCCESS ? "XmTRANSFER_SUCCESS" : "XmTRANSFER_FAILURE",
                              False);
    if (t->asked < t->entries.size()) target = t->entries[t->asked].target;
    ++t->asked;
    XtGetSelectionValue(t->requestor, t->selection, target, Answered, t, CurrentTime);
}

}  // namespace

extern "C" Widget __wrap_XmDropTransferStart(Widget drag, ArgList args, Cardinal n) {
    DropTransfer *t = new DropTransfer;
    t->drag = drag;
    XtVaGetValues(drag, XmNiccHandle, &t->selection, XmNclientData, &t->requestor, nullptr);
    XmDropTransferEntry entries = nullptr;
    Cardinal count = 0;
    for (Cardinal i = 0; i < n; ++i) {
        const char *name = args[i].name;
        if (std::strcmp(name, XmNtransferStatus) == 0)
            t->status = static_cast<unsigned char>(args[i].value);
        else if (std::strcmp(name, XmNdropTransfers) == 0)
            entries = reinterpret_cast<XmDropTransferEntry>(args[i].value);
        else if (std::strcmp(name, XmNnumDropTransfers) == 0)
            count = static_cast<Cardinal>(args[i].value);
        else if (std::strcmp(name, XmNtransferProc) == 0)
            t->transfer_proc = reinterpret_cast<XtSelectionCallbackProc>(args[i].value);
        else if (std::strcmp(name, XmNdestroyCallback) == 0)
            for (XtCallbackList cb = reinterpret_cast<XtCallbackList>(args[i].value); cb && cb->callback; ++cb)
                t->destroy.push_back(*cb);
    }
    if (entries) t->entries.assign(entries, entries + count);
    transfers.push_back(t);
    AskNext(t);
    return drag;
}

// More transfers asked by a transfer procedure, after those under way.
extern "C" void __wrap_XmDropTransferAdd(Widget transfer, XmDropTransferEntry entries, Cardinal count) {
    for (DropTransfer *t : transfers)
        if (t->drag == transfer) t->entries.insert(t->entries.end(), entries, entries + count);
}

// A transfer procedure tells a failure by setting the transfer's status
// (and ends the transfers left); the rest goes to the toolkit.
extern "C" void XtSetValues(Widget w, ArgList args, Cardinal n) {
    using Fn = void (*)(Widget, ArgList, Cardinal);
    static Fn xt = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "XtSetValues"));
    for (DropTransfer *t : transfers) {
        if (t->drag != w) continue;
        for (Cardinal i = 0; i < n; ++i) {
            if (std::strcmp(args[i].name, XmNtransferStatus) == 0) t->status = static_cast<unsigned char>(args[i].value);
            if (std::strcmp(args[i].name, XmNnumDropTransfers) == 0 && args[i].value == 0)
                t->entries.resize(std::min(t->entries.size(), t->asked));
        }
    }
    xt(w, args, n);
}

namespace {

// How the owner answers the request for its text.
struct Answer {
    const char *what;
    bool incremental;
    bool announces;           // INCR with a size (else an empty INCR)
    unsigned long announced;  // the size it announces
    bool pieces;              // the pieces come (else never)
    int format;               // of the reply or its pieces
    bool text;                // it sends its text (else an empty one)
    bool inserts;             // our widget takes it
    bool ends_in_pieces = false;  // DELETE and the drop's end answered in pieces too
};
const Answer kAnswers[] = {
    {"INCR announcing 0xFFFFFFFF bytes, then its text in pieces", true, true, 0xFFFFFFFF, true, 8, true, true},
    {"INCR announcing no size, then its text in pieces", true, false, 0, true, 8, true, true},
    {"INCR announcing 0xFFFFFFFF bytes for its text, for DELETE and for the drop's end", true, true, 0xFFFFFFFF,
     true, 8, true, true, true},
    {"INCR announcing 0xFFFFFFFF bytes, then no piece ever", true, true, 0xFFFFFFFF, false, 8, true, false},
    {"INCR announcing no size, then no piece ever", true, false, 0, false, 8, true, false},
    {"INCR announcing 0xFFFFFFFF bytes, then an empty first piece", true, true, 0xFFFFFFFF, true, 8, false, false},
    {"INCR announcing 0xFFFFFFFF bytes, then pieces of format 16", true, true, 0xFFFFFFFF, true, 16, true, false},
    {"a reply of format 16", false, false, 0, false, 16, true, false},
    {"a reply of format 32", false, false, 0, false, 32, true, false},
    {"an empty reply", false, false, 0, false, 8, false, false},
};

// Arabic in UTF-8, sent in pieces that cut its characters, and the same
// as our widgets hold it.
std::string Words(bool utf8) {
    std::string words;
    for (int i = 0; i < 300; ++i) words += utf8 ? "\u0633\u0644\u0627\u0645 " : "\xd3\xe4\xc7\xe5 ";
    return words;
}

// The owner of `selection` in another process, offering UTF8_STRING and
// answering as `answer` says (plainly without one).
ForeignOwner::Options Owner(const char *selection, const Answer *answer) {
    ForeignOwner::Options o = ForeignOwner::Utf8(selection, Words(true));
    if (answer) {
        o.incremental = answer->incremental;
        o.announces = answer->announces;
        o.announced = answer->announced;
        o.pieces = answer->pieces;
        o.format = answer->format;
        o.ends_in_pieces = answer->ends_in_pieces;
        if (!answer->text) o.bytes.clear();
        o.piece = 1001;
    }
    return o;
}

// A selection time-out that a transfer whose owner falls silent runs out
// of; one whose pieces come never waits that long between two events.
unsigned long TimeoutFor(const Answer &a) { return a.incremental && !a.pieces ? 500 : 5000; }

// Our text widget or field holding "abc" with "b" selected: it owns
// PRIMARY.
struct Target : Ours {
    explicit Target(bool field) : Ours(field, "abc") { Select(1, 2); }
};

// Another client asks our widget, owner of PRIMARY, to put the text of
// `selection` in place of its own, naming `target`; true when it answered
// that it did.
bool AskToInsert(const char *selection, const char *target) {
    RawClient asker;
    if (asker.dpy == nullptr) return false;
    const Atom property = asker.A("ZV_INSERT_PAIR");
    const long pair[2] = {static_cast<long>(asker.A(selection)), static_cast<long>(asker.A(target))};
    XChangeProperty(asker.dpy, asker.win, property, asker.A("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(pair), 2);
    RawClient::Reply reply = asker.Convert(XA_PRIMARY, asker.A("INSERT_SELECTION"), property);
    EXPECT_TRUE(reply.notified);
    return reply.property != None;
}

// What another client gets when it asks our widget's PRIMARY for STRING.
std::string PrimaryString() {
    RawClient asker;
    if (asker.dpy == nullptr) return "(no connection)";
    RawClient::Reply reply = asker.Convert(XA_PRIMARY, XA_STRING);
    return reply.property == None ? "(refused)" : reply.bytes;
}

// The drag context of a drag from another program whose selection is
// `selection`, offering UTF8_STRING; the drop ends with it.  The transfer
// asks on behalf of `requestor`.
struct Drag {
    Widget context = nullptr;
    bool ended = false;
    Drag(const char *selection, Widget requestor) {
        Display *dpy = zvtest::XDisplay();
        static Atom offered[1];
        offered[0] = XInternAtom(dpy, "UTF8_STRING", False);
        context = XtVaCreateWidget("drag", xmDragContextClass, XmGetXmDisplay(dpy), XmNiccHandle,
                                   XInternAtom(dpy, selection, False), XmNexportTargets, offered,
                                   XmNnumExportTargets, 1, XmNclientData, requestor, nullptr);
        XtAddCallback(context, XtNdestroyCallback, [](Widget, XtPointer e, XtPointer) { *static_cast<bool *>(e) = true; },
                      &ended);
    }
};

// Drops the drag onto position 1 of our widget, as the toolkit calls the
// drop site's procedure.
void DropOnto(Ours &ours, Drag &drag, unsigned char operation) {
    XtCallbackProc drop = nullptr;
    Arg a;
    XtSetArg(a, XmNdropProc, &drop);
    XmDropSiteRetrieve(ours.w, &a, 1);
    ASSERT_NE(drop, nullptr);
    Position x = 0, y = 0;
    ASSERT_TRUE(XmTextPosToXY(ours.w, 1, &x, &y));
    XmDropProcCallbackStruct cb = {};
    cb.reason = XmCR_DROP_MESSAGE;
    cb.timeStamp = CurrentTime;
    cb.dragContext = drag.context;
    cb.x = x;
    cb.y = y;
    cb.dropSiteStatus = XmVALID_DROP_SITE;
    cb.operation = operation;
    cb.operations = XmDROP_COPY | XmDROP_MOVE;
    cb.dropAction = XmDROP;
    drop(ours.w, nullptr, &cb);
}

class HostileOwners : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        LimitMemory();
    }
    bool field() const { return GetParam(); }
};

}  // namespace

TEST_P(HostileOwners, InsertSelection) {
    for (const Answer &c : kAnswers) {
        for (const char *target : {"UTF8_STRING", "TEXT"}) {
            SCOPED_TRACE(std::string(c.what) + ", asked for " + target);
            SelectionTimeout timeout(TimeoutFor(c));
            Target ours(field());
            ForeignOwner owner(Owner("ZV_HOSTILE", &c));
            ASSERT_TRUE(owner.Ready());
            EXPECT_EQ(AskToInsert("ZV_HOSTILE", target), c.inserts);
            // The owner tells what it was asked as it reads it.
            EXPECT_TRUE(RunUntil([&] { return owner.Asked("UTF8_STRING") > 0; }));
            EXPECT_EQ(owner.Asked("UTF8_STRING"), 1);
            if (c.inserts) {
                EXPECT_EQ(ours.Value(), "a" + Words(false) + "c");
            } else {
                EXPECT_EQ(ours.Value(), "abc");
                EXPECT_EQ(PrimaryString(), "b");
            }
        }
    }
    // A plain owner afterwards.
    Target ours(field());
    ForeignOwner owner(Owner("ZV_PLAIN", nullptr));
    ASSERT_TRUE(owner.Ready());
    EXPECT_TRUE(AskToInsert("ZV_PLAIN", "UTF8_STRING"));
    EXPECT_EQ(ours.Value(), "a" + Words(false) + "c");
}

// A move: the initiator is asked to DELETE what the widget took, and
// told whether it took it.
TEST_P(HostileOwners, Drop) {
    for (const Answer &c : kAnswers) {
        SCOPED_TRACE(c.what);
        SelectionTimeout timeout(TimeoutFor(c));
        Target ours(field());
        ForeignOwner owner(Owner("ZV_HOSTILE", &c));
        ASSERT_TRUE(owner.Ready());
        Drag drag("ZV_HOSTILE", ours.shell);
        DropOnto(ours, drag, XmDROP_MOVE);
        EXPECT_TRUE(RunUntil([&] { return drag.ended; }));
        // The end is asked last; the owner tells what it was asked as it
        // reads it.  A DELETE not done fails the drop.
        const char *told = c.inserts && !c.ends_in_pieces ? "XmTRANSFER_SUCCESS" : "XmTRANSFER_FAILURE";
        EXPECT_TRUE(RunUntil([&] { return owner.Asked(told) > 0; }));
        EXPECT_EQ(owner.Asked(told), 1);
        EXPECT_EQ(owner.Asked("UTF8_STRING"), 1);
        EXPECT_EQ(owner.Asked("DELETE"), c.inserts ? 1 : 0);
        if (c.inserts) {
            EXPECT_EQ(ours.Value(), "a" + Words(false) + "bc");
        } else {
            EXPECT_EQ(ours.Value(), "abc");
            EXPECT_EQ(PrimaryString(), "b");
        }
    }
    // A plain copy afterwards.
    Target ours(field());
    ForeignOwner owner(Owner("ZV_PLAIN", nullptr));
    ASSERT_TRUE(owner.Ready());
    Drag drag("ZV_PLAIN", ours.shell);
    DropOnto(ours, drag, XmDROP_COPY);
    EXPECT_TRUE(RunUntil([&] { return drag.ended; }));
    EXPECT_TRUE(RunUntil([&] { return owner.Asked("XmTRANSFER_SUCCESS") > 0; }));
    EXPECT_EQ(owner.Asked("DELETE"), 0);
    EXPECT_EQ(ours.Value(), "a" + Words(false) + "bc");
}

// A drop whose site is destroyed while its text is still on the way (the
// owner does not answer; it never writes to the site's window, which
// would end it with an X error): the drop ends without the site (no
// transfer is made for it any more), the initiator is told it failed and
// asked for no DELETE.  The selection time-out is long enough that the
// wait for the text is still on when the site goes.
TEST_P(HostileOwners, ADropWhoseSiteIsDestroyedWhileItsTextComesEndsWithoutIt) {
    SelectionTimeout timeout(zvtest::kHangMs);
    // Not destroyed again once the test destroyed it.
    alignas(Target) unsigned char room[sizeof(Target)];
    Target *ours = new (room) Target(field());
    ForeignOwner::Options silent = Owner("ZV_HOSTILE", nullptr);
    silent.silent = true;
    ForeignOwner owner(silent);
    ASSERT_TRUE(owner.Ready());
    Drag drag("ZV_HOSTILE", ours->shell);
    DropOnto(*ours, drag, XmDROP_MOVE);
    ASSERT_TRUE(RunUntil([&] { return owner.Asked("UTF8_STRING") > 0; }));
    XtDestroyWidget(ours->shell);
    EXPECT_TRUE(RunUntil([&] { return drag.ended; }));
    EXPECT_TRUE(RunUntil([&] { return owner.Asked("XmTRANSFER_FAILURE") > 0; }));
    zvtest::ProcessPending();
    EXPECT_EQ(owner.Asked("XmTRANSFER_FAILURE"), 1);
    EXPECT_EQ(owner.Asked("XmTRANSFER_SUCCESS"), 0);
    EXPECT_EQ(owner.Asked("DELETE"), 0);
}

namespace {

// What a callback of the insertion does, once.
enum Deed { kDestroy, kChangeText };
struct Hook {
    Ours *ours;
    Deed deed;
    bool done = false, destroyed = false;
};

void Act(Widget w, XtPointer closure, XtPointer) {
    Hook *h = static_cast<Hook *>(closure);
    if (h->done) return;
    h->done = true;
    if (h->deed == kDestroy)
        XtDestroyWidget(w);
    else
        XmTextSetString(w, const_cast<char *>("changed"));
}

void Destroyed(Widget, XtPointer closure, XtPointer) { static_cast<Hook *>(closure)->destroyed = true; }

}  // namespace

// The text arrives in pieces; a modify-verify or value-changed callback
// of its insertion destroys the widget or changes its text.  The widget
// carries on or leaves; the drop's initiator is never asked to DELETE
// text the widget did not take.
TEST_P(HostileOwners, CallOutsOfTheInsertionMayDestroyOrChangeTheWidget) {
    const Answer &pieces = kAnswers[1];
    for (bool drop : {false, true}) {
        for (const char *list : {XmNmodifyVerifyCallback, XmNvalueChangedCallback}) {
            for (Deed deed : {kDestroy, kChangeText}) {
                SCOPED_TRACE(std::string(drop ? "a drop" : "INSERT_SELECTION") + ", " + list + " " +
                             (deed == kDestroy ? "destroys the widget" : "changes its text"));
                SelectionTimeout timeout(TimeoutFor(pieces));
                Target ours(field());
                ForeignOwner owner(Owner("ZV_HOSTILE", &pieces));
                ASSERT_TRUE(owner.Ready());
                Hook hook{&ours, deed};
                XtAddCallback(ours.w, const_cast<char *>(list), Act, &hook);
                XtAddCallback(ours.w, XmNdestroyCallback, Destroyed, &hook);
                if (drop) {
                    Drag drag("ZV_HOSTILE", ours.shell);
                    DropOnto(ours, drag, XmDROP_MOVE);
                    EXPECT_TRUE(RunUntil([&] { return drag.ended; }));
                    // Destroyed before its text went in, or after, the widget
                    // took nothing: the drop failed, the initiator keeps its text.
                    if (deed == kDestroy) {
                        EXPECT_TRUE(RunUntil([&] { return owner.Asked("XmTRANSFER_FAILURE") > 0; }));
                        EXPECT_EQ(owner.Asked("DELETE"), 0);
                    }
                } else {
                    const bool inserted = AskToInsert("ZV_HOSTILE", "UTF8_STRING");
                    if (deed == kDestroy) {
                        EXPECT_FALSE(inserted);
                    }
                }
                zvtest::ProcessPending();
                EXPECT_TRUE(hook.done) << "the call-out never came";
                EXPECT_EQ(hook.destroyed, deed == kDestroy);
                if (hook.destroyed) continue;
                XtRemoveCallback(ours.w, const_cast<char *>(list), Act, &hook);
                XtRemoveCallback(ours.w, XmNdestroyCallback, Destroyed, &hook);
                // The widget still holds a consistent text and edits.
                const std::string value = ours.Value();
                EXPECT_EQ(XmTextGetLastPosition(ours.w), static_cast<XmTextPosition>(value.size()));
                EXPECT_LE(XmTextGetInsertionPosition(ours.w), XmTextGetLastPosition(ours.w));
                XmTextInsert(ours.w, 0, const_cast<char *>("!"));
                EXPECT_EQ(ours.Value(), "!" + value);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndField, HostileOwners, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Field" : "Text"; });
