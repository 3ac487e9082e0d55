/*
 * Chooses among the X text targets and carries text between the widgets' codeset and selections or
 * the clipboard. KindOfType maps a received type to a TextKind, by which ReceivedText decodes the
 * bytes; outgoing text goes through OutgoingText first. The functions that fill a string clear it
 * at the start, so a false return leaves it empty.
 */
#include "transfer_text.h"

#include <X11/Xatom.h>
#include <Xm/CutPaste.h>

#include <cstring>

namespace zvcommon {

namespace {

Atom Intern(Display *dpy, const char *name) { return XInternAtom(dpy, name, False); }

}  // namespace

Atom LocaleEncoding(Display *dpy) {
    char abc[] = "ABC";
    char *list[] = {abc};
    XTextProperty prop;
    Atom encoding = XA_STRING;
    // The text itself does not matter: XTextStyle converts to the locale's encoding, and only the
    // atom naming it is kept. A failed conversion leaves STRING.
    if (XmbTextListToTextProperty(dpy, list, 1, XTextStyle, &prop) == Success) {
        if (prop.encoding != None) encoding = prop.encoding;
        XFree(prop.value);
    }
    return encoding;
}

void TextTargets(Display *dpy, Atom targets[kNumTextTargets]) {
    targets[0] = LocaleEncoding(dpy);
    targets[1] = Intern(dpy, "UTF8_STRING");
    targets[2] = Intern(dpy, "COMPOUND_TEXT");
    targets[3] = XA_STRING;
    targets[4] = Intern(dpy, "TEXT");
}

TextKind KindOfType(Display *dpy, Atom type) {
    // The fixed names come before the locale's encoding: where that is UTF8_STRING, say, the bytes
    // must be decoded as UTF-8, not taken as STRING.
    if (type == XA_STRING) return TextKind::kString;
    if (type == Intern(dpy, "UTF8_STRING")) return TextKind::kUtf8;
    if (type == Intern(dpy, "COMPOUND_TEXT")) return TextKind::kCompound;
    if (type == Intern(dpy, "TEXT")) return TextKind::kText;
    // The locale's own encoding: today's bytes, as STRING.
    return type != None && type == LocaleEncoding(dpy) ? TextKind::kString : TextKind::kNone;
}

bool ReceivedValue(Display *dpy, Atom type, const void *value, unsigned long length, int format,
                   std::string *out) {
    out->clear();
    // Only in format 8 is length a count of bytes.
    if (value == nullptr || format != 8) return false;
    TextKind kind = KindOfType(dpy, type);
    if (kind == TextKind::kNone) return false;
    *out = ReceivedText(kind, static_cast<const char *>(value), length);
    return true;
}

Atom PreferredTextTarget(Display *dpy, const Atom *offered, unsigned long count, Atom locale,
                         bool text_too) {
    const Atom order[] = {Intern(dpy, "UTF8_STRING"), locale, Intern(dpy, "COMPOUND_TEXT"), XA_STRING,
                          text_too ? Intern(dpy, "TEXT") : None};
    // The outer loop runs over the preferences, so the owner's order has no say: offered STRING,
    // then UTF8_STRING, the result is UTF8_STRING.
    for (Atom want : order) {
        if (want == None) continue;
        for (unsigned long i = 0; offered && i < count; ++i)
            if (offered[i] == want) return want;
    }
    return None;
}

char *TextReply(TextKind kind, const char *bytes, size_t length, unsigned long *reply_length) {
    std::string text = OutgoingText(kind, bytes, length);
    // The closing NUL is not counted in the reply: three bytes of text take four here and report
    // 3.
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
        // A refusal ends the loop with the earlier formats already copied to the item; ending or
        // cancelling it is left to the caller.
        if (XmClipboardCopy(dpy, window, item_id, const_cast<char *>(f.name),
                            const_cast<char *>(text.data()), text.size(), 0,
                            &data_id) != ClipboardSuccess)
            return false;
    }
    return true;
}

bool ReadClipboardText(Display *dpy, Window window, Time time, std::string *text) {
    text->clear();
    if (XmClipboardStartRetrieve(dpy, window, time) != ClipboardSuccess) return false;
    static const struct {
        const char *name;
        TextKind kind;
    } kRead[] = {
        {"UTF8_STRING", TextKind::kUtf8},
        {"STRING", TextKind::kString},
        {"COMPOUND_TEXT", TextKind::kCompound},
    };
    bool got_text = false;
    for (const auto &f : kRead) {
        unsigned long length = 0;
        // A format that is absent, empty or fails to be retrieved gives way to the next. None of
        // these returns early, since XmClipboardEndRetrieve must follow a successful start.
        if (XmClipboardInquireLength(dpy, window, const_cast<char *>(f.name), &length) !=
                ClipboardSuccess ||
            length == 0)
            continue;
        std::string buffer(length, '\0');
        unsigned long got = 0;
        long private_id = 0;
        if (XmClipboardRetrieve(dpy, window, const_cast<char *>(f.name), &buffer[0], length, &got,
                                &private_id) != ClipboardSuccess)
            continue;
        *text = ReceivedText(f.kind, buffer.data(), got < length ? got : length);
        got_text = true;
        break;
    }
    XmClipboardEndRetrieve(dpy, window);
    return got_text;
}

}  // namespace zvcommon
