/*
 * Settles which atoms name the widgets' text in selections and on the clipboard, and builds the
 * bytes that go out under them. An incoming type atom is turned into a TextKind, which picks the
 * conversion in the codec; outgoing text passes through OutgoingText before it is handed to Xt or
 * Motif. Nothing is kept between calls.
 */
#include "transfer_text.h"

#include <X11/Xatom.h>
#include <Xm/CutPaste.h>

#include <cstring>

namespace zvcommon {

namespace {

Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

}  // namespace

Atom ExactTarget(Display *dpy) { return Intern(dpy, kExactTargetName); }

// Converts a plain ASCII sample in the current locale and reads the encoding the property was
// given; a conversion that does not return Success leaves STRING.
Atom LocaleEncoding(Display *dpy) {
    char abc[] = "ABC";
    char *list[] = {abc};
    XTextProperty prop;
    Atom encoding = XA_STRING;
    if (XmbTextListToTextProperty(dpy, list, 1, XTextStyle, &prop) == Success) {
        if (prop.encoding != None) encoding = prop.encoding;
        XFree(prop.value);
    }
    return encoding;
}

void TextTargets(Display *dpy, Atom targets[kNumTextTargets]) {
    targets[0] = ExactTarget(dpy);
    targets[1] = Intern(dpy, "UTF8_STRING");
    targets[2] = Intern(dpy, "COMPOUND_TEXT");
    targets[3] = XA_STRING;
    targets[4] = Intern(dpy, "TEXT");
}

// The array comes from XtMalloc, so the caller releases it with XtFree; *count may be smaller than
// the room allocated.
Atom *SelectionTargets(Display *dpy, bool text, bool insert, bool deletes, unsigned long *count) {
    const Atom locale = LocaleEncoding(dpy);
    const Atom candidates[] = {
        text ? ExactTarget(dpy) : locale,
        text ? Intern(dpy, "UTF8_STRING") : None,
        Intern(dpy, "TARGETS"),
        Intern(dpy, "MULTIPLE"),
        Intern(dpy, "TIMESTAMP"),
        insert ? Intern(dpy, "INSERT_SELECTION") : None,
        text ? Intern(dpy, "COMPOUND_TEXT") : None,
        text ? Intern(dpy, "TEXT") : None,
        text ? XA_STRING : None,
        text ? locale : None,  // listed already, unless another locale's own
        deletes ? Intern(dpy, "DELETE") : None,
    };
    constexpr size_t kMost = sizeof candidates / sizeof candidates[0];
    Atom *atoms = reinterpret_cast<Atom *>(XtMalloc(kMost * sizeof(Atom)));
    unsigned long n = 0;
    for (Atom a : candidates) {
        if (a == None) continue;
        bool listed = false;
        for (unsigned long i = 0; i < n; ++i) listed = listed || atoms[i] == a;
        // With text in a locale whose encoding is STRING, that atom comes up twice and is kept
        // once, at its first place.
        if (!listed) atoms[n++] = a;
    }
    *count = n;
    return atoms;
}

// The locale's encoding is tried last, so a locale that encodes as UTF8_STRING still gives kUtf8.
TextKind KindOfType(Display *dpy, Atom type) {
    if (type == XA_STRING || type == ExactTarget(dpy)) return TextKind::kString;
    if (type == Intern(dpy, "UTF8_STRING")) return TextKind::kUtf8;
    if (type == Intern(dpy, "COMPOUND_TEXT")) return TextKind::kCompound;
    if (type == Intern(dpy, "TEXT")) return TextKind::kText;
    // The locale's own encoding: today's bytes, as STRING.
    return type != None && type == LocaleEncoding(dpy) ? TextKind::kString : TextKind::kNone;
}

Atom PreferredTextTarget(Display *dpy, const Atom *offered, unsigned long count, Atom locale,
                         bool text_too) {
    const Atom order[] = {ExactTarget(dpy), Intern(dpy, "UTF8_STRING"), locale, Intern(dpy, "COMPOUND_TEXT"),
                          XA_STRING, text_too ? Intern(dpy, "TEXT") : None};
    // Our order decides, not the owner's: an offer of STRING, UTF8_STRING yields UTF8_STRING.
    for (Atom want : order) {
        if (want == None) continue;
        for (unsigned long i = 0; offered && i < count; ++i)
            if (offered[i] == want) return want;
    }
    return None;
}

char *TextReply(TextKind kind, const char *bytes, size_t length, unsigned long *reply_length) {
    std::string text = OutgoingText(kind, bytes, length);
    // The extra byte holds a NUL that *reply_length leaves out: B4 B5 A1 as UTF-8 is 5 bytes in a
    // block of 6.
    char *copy = XtMalloc(static_cast<Cardinal>(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    *reply_length = text.size();
    return copy;
}

bool CopyToClipboard(Display *dpy, Window window, long item_id, const char *bytes, size_t length) {
    for (const ClipboardFormat &f : kClipboardFormats) {
        std::string text = OutgoingText(f.kind, bytes, length);
        long data_id = 0;
        // The data pointer is not null even for empty text; Motif would take null as a promise to
        // supply the data later.
        if (XmClipboardCopy(dpy, window, item_id, const_cast<char *>(f.name),
                            const_cast<char *>(text.data()), text.size(), 0,
                            &data_id) != ClipboardSuccess)
            return false;
    }
    return true;
}

}  // namespace zvcommon
