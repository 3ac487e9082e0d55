// The list's transfer: the selected items copied to the clipboard as
// compound text under the label "XM_LIST", and a drag of the selected
// items (or of the unselected item pressed).  The drag start is this
// file's XmDragStart (the program's own call binds to it): it converts
// through the list's procedure on a drag context of its own and refuses
// the drag, so the list must free what it handed over.
#include "list_view.h"

#include <X11/Xatom.h>
#include <Xm/CutPaste.h>
#include <Xm/DragC.h>
#include <Xm/Display.h>

#include <cstring>

using namespace zvtest;

namespace {

// What the XmDragStart below saw of the list. A test assigns a fresh DragSeen before the press it
// examines, so counts and names from an earlier drag do not add up. targets stays at -1 when the
// list refuses TARGETS, which differs from an empty list of targets (0).
struct DragSeen {
    int calls = 0;
    int targets = -1;
    std::vector<std::string> target_names;
    std::string compound_text;
    bool timestamp_refused = false;
    unsigned char operations = 0;
} seen;

// The name is copied before XFree, because Xlib allocates it for the caller.
std::string AtomName(Display *dpy, Atom a) {
    char *n = XGetAtomName(dpy, a);
    std::string s = n ? n : "";
    XFree(n);
    return s;
}

}  // namespace

// Plays the whole drag inside this one call: it picks the client data, the procedure and the
// operations out of the argument list, then asks for three targets in turn as a drop site would.
// The answers go into seen, which the test reads once the button events have returned.
extern "C" Widget XmDragStart(Widget w, XEvent *, ArgList args, Cardinal n) {
    Display *dpy = XtDisplay(w);
    XtPointer client = nullptr;
    XtConvertSelectionProc convert = nullptr;
    for (Cardinal i = 0; i < n; ++i) {
        if (std::strcmp(args[i].name, XmNclientData) == 0) client = reinterpret_cast<XtPointer>(args[i].value);
        if (std::strcmp(args[i].name, XmNconvertProc) == 0)
            convert = reinterpret_cast<XtConvertSelectionProc>(args[i].value);
        if (std::strcmp(args[i].name, XmNdragOperations) == 0)
            seen.operations = static_cast<unsigned char>(args[i].value);
    }
    ++seen.calls;
    // The call is already counted here, so a drag started without a procedure still shows in
    // seen.calls.
    if (!convert) return nullptr;
    // The procedure is handed this widget and not the list, so the client data has to be set on it
    // as it would be on a real drag context.
    Widget dc = XtVaCreateWidget("dc", xmDragContextClass, XmGetXmDisplay(dpy), XmNclientData, client, nullptr);
    Atom drop = XInternAtom(dpy, "_MOTIF_DROP", False);
    Atom type = 0;
    XtPointer value = nullptr;
    unsigned long length = 0;
    int format = 0;
    Atom target = XInternAtom(dpy, "TARGETS", False);
    if (convert(dc, &drop, &target, &type, &value, &length, &format)) {
        // For TARGETS the length counts atoms, not bytes, and value is an array of Atom.
        seen.targets = static_cast<int>(length);
        for (unsigned long k = 0; k < length; ++k) seen.target_names.push_back(AtomName(dpy, static_cast<Atom *>(value)[k]));
        XtFree(static_cast<char *>(value));
    }
    target = XInternAtom(dpy, "COMPOUND_TEXT", False);
    if (convert(dc, &drop, &target, &type, &value, &length, &format)) {
        // Here the length counts bytes and no NUL is relied on, so a stray one at the end would
        // show up in the comparison.
        seen.compound_text.assign(static_cast<char *>(value), length);
        XtFree(static_cast<char *>(value));
    }
    target = XInternAtom(dpy, "TIMESTAMP", False);
    seen.timestamp_refused = !convert(dc, &drop, &target, &type, &value, &length, &format);
    // Destroyed only after the last conversion, since each of them is handed this widget.
    XtDestroyWidget(dc);
    return nullptr;  // refused: the list frees its record at once
}

namespace {

TEST(ListTransfer, CopyToClipboard) {
    ZV_REQUIRE_X();
    ListOptions o;
    o.texts = {"a", "b", "c", "d"};
    o.policy = XmMULTIPLE_SELECT;
    ListView v(o);
    // Motif counts list positions from 1, so this selects a, b and c and leaves d out. False keeps
    // the selection callbacks from being called.
    for (int p : {1, 2, 3}) XmListSelectPos(v.w(), p, False);
    v.Focus();
    v.Key(XK_Insert, ControlMask);
    ProcessPending();
    Display *dpy = XtDisplay(v.w());
    Window win = XtWindow(v.w());
    // The text widgets' formats, in their order, each without a NUL.
    ASSERT_EQ(XmClipboardStartRetrieve(dpy, win, CurrentTime), ClipboardSuccess);
    int count = 0;
    unsigned long longest = 0;
    ASSERT_EQ(XmClipboardInquireCount(dpy, win, &count, &longest), ClipboardSuccess);
    std::vector<std::string> formats;
    // Clipboard formats are numbered from 1 to count, not from 0.
    for (int i = 1; i <= count; ++i) {
        char name[64] = {0};
        unsigned long length = 0;
        // One byte less than the buffer is offered, so the zeroed last byte ends the name whatever
        // its length.
        if (XmClipboardInquireFormat(dpy, win, i, name, sizeof name - 1, &length) == ClipboardSuccess)
            formats.push_back(name);
    }
    EXPECT_EQ(formats,
              (std::vector<std::string>{"ISO8859-6.8X", "UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING"}));
    for (const std::string &format : formats) {
        unsigned long length = 0;
        ASSERT_EQ(XmClipboardInquireLength(dpy, win, const_cast<char *>(format.c_str()), &length), ClipboardSuccess);
        // Three letters and three newlines make 6; a NUL counted in would make 7.
        EXPECT_EQ(length, 6u) << format;
        char buf[64] = {0};
        unsigned long got = 0;
        long id = 0;
        ASSERT_EQ(XmClipboardRetrieve(dpy, win, const_cast<char *>(format.c_str()), buf, sizeof buf, &got, &id),
                  ClipboardSuccess);
        EXPECT_EQ(std::string(buf, got), "a\nb\nc\n") << format;
    }
    // Gives up the clipboard lock taken by XmClipboardStartRetrieve before the next copy is tried.
    XmClipboardEndRetrieve(dpy, win);
    // Nothing selected: nothing copied over the clipboard.
    XmListDeselectAllItems(v.w());
    v.Key(XK_Insert, ControlMask);
    char buf[64] = {0};
    unsigned long got = 0;
    long id = 0;
    ASSERT_EQ(XmClipboardRetrieve(dpy, win, const_cast<char *>("COMPOUND_TEXT"), buf, sizeof buf, &got, &id),
              ClipboardSuccess);
    // The earlier text still being there shows that Ctrl+Insert with no selection does not replace
    // it with an empty item.
    EXPECT_EQ(std::string(buf, got), "a\nb\nc\n");
}

// Arabic items leave in compound text labelled ISO 8859-6 and in UTF-8.
TEST(ListTransfer, ArabicItemsCopiedForEveryProgram) {
    ZV_REQUIRE_X();
    ListOptions o;
    o.texts = {"\xc7\xe4\xd3\xe4\xc7\xe5", "x"};
    o.policy = XmMULTIPLE_SELECT;
    ListView v(o);
    for (int p : {1, 2}) XmListSelectPos(v.w(), p, False);
    v.Focus();
    v.Key(XK_Insert, ControlMask);
    ProcessPending();
    Display *dpy = XtDisplay(v.w());
    Window win = XtWindow(v.w());
    // Uses EXPECT_EQ because the ASSERT macros return without a value, which a lambda returning a
    // string cannot do.
    auto retrieve = [&](const char *format) {
        char buf[64] = {0};
        unsigned long got = 0;
        long id = 0;
        EXPECT_EQ(XmClipboardRetrieve(dpy, win, const_cast<char *>(format), buf, sizeof buf, &got, &id),
                  ClipboardSuccess);
        return std::string(buf, got);
    };
    EXPECT_EQ(retrieve("ISO8859-6.8X"), "\xc7\xe4\xd3\xe4\xc7\xe5\nx\n");
    // ESC - G announces the right half of ISO 8859-6 for the bytes above 0x7F. The newlines and
    // the x are ASCII and need no further escape.
    EXPECT_EQ(retrieve("COMPOUND_TEXT"), "\x1b-G\xc7\xe4\xd3\xe4\xc7\xe5\nx\n");
    // Each Arabic letter moves up by 0x560: 0xC7 becomes U+0627 and 0xE4 becomes U+0644.
    EXPECT_EQ(retrieve("UTF8_STRING"), "\u0627\u0644\u0633\u0644\u0627\u0645\nx\n");
}

TEST(ListTransfer, DragOfTheSelectionOrOfThePressedItem) {
    ZV_REQUIRE_X();
    ListOptions o;
    o.policy = XmEXTENDED_SELECT;
    o.visible = 8;
    ListView v(o);
    const Time t = 900000;
    seen = DragSeen();
    // Nothing is selected yet, so the pressed item goes alone. Position 4 is item3, because the
    // names count from 0.
    v.Button(ButtonPress, 4, 0, t, false, 10, 2);  // button 2 drags
    v.Button(ButtonRelease, 4, Button2Mask, t + 1, false, 10, 2);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.compound_text, "item3");  // alone, no newline
    EXPECT_EQ(seen.targets, 5);
    EXPECT_EQ(seen.target_names,
              (std::vector<std::string>{"ISO8859-6.8X", "UTF8_STRING", "TARGETS", "TIMESTAMP", "COMPOUND_TEXT"}));
    EXPECT_TRUE(seen.timestamp_refused);
    // Copy is the only operation offered, so a drop cannot ask for the items to be moved out of
    // the list.
    EXPECT_EQ(seen.operations, XmDROP_COPY);

    XmListSelectPos(v.w(), 1, False);
    // Control adds item 2 to the selection. The times lie ten seconds apart so that no two presses
    // pass for a multiple click.
    v.Click(2, t + 10000, ControlMask);
    seen = DragSeen();
    v.Button(ButtonPress, 2, 0, t + 20000, false, 10, 2);
    v.Button(ButtonRelease, 2, Button2Mask, t + 20001, false, 10, 2);
    // The pressed item belongs to the selection, so both items travel, each with its newline,
    // unlike the lone item above.
    EXPECT_EQ(seen.compound_text, "item0\nitem1\n");
    EXPECT_EQ(v.Selected(), (std::vector<int>{1, 2}));  // a drag changes no selection
}

}  // namespace
