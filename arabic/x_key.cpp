// The layer's key lookup: XLookupString and its two inner steps, exported
// under the X library's names so that every caller in the process gets the
// keyboard-language toggle and, with the Arabic keyboard, the translated
// characters.  Also the two input-method hooks that look keys up for their own
// purposes, and the toolkit's input-method lookup.
#include "ara.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/Xlibint.h>  // struct _XDisplay: key_bindings only
#include <Xm/XmIm.h>
#include <dlfcn.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define ZV_EXPORT __attribute__((visibility("default")))

// Exported by the X library but declared by none of its headers.
extern "C" {
ZV_EXPORT int _XTranslateKey(Display *dpy, KeyCode keycode, unsigned int modifiers,
                             unsigned int *modifiers_return, KeySym *keysym_return);
ZV_EXPORT int _XTranslateKeySym(Display *dpy, KeySym symbol, unsigned int modifiers,
                                char *buffer, int nbytes);
ZV_EXPORT Bool _XimLocalFilter(Display *dpy, Window win, XEvent *ev, XPointer client_data);
ZV_EXPORT int _XimLookupMBText(void *ic, XKeyEvent *event, char *buffer, int nbytes,
                               KeySym *keysym, XComposeStatus *status);
}

namespace {

// ---- state of the key lookup ----------------------------------------------

// Queued key events share a serial number, so an event is told apart by all
// of these together.
struct AraKeyEventId {
    unsigned long serial;
    Time time;
    unsigned int keycode;
    int type;
    Window window;

    bool operator==(const AraKeyEventId &o) const
    {
        return serial == o.serial && time == o.time && keycode == o.keycode &&
               type == o.type && window == o.window;
    }
};

AraKeyEventId ara_toggle_serial;  // the key event that last toggled
bool ara_toggled_once = false;    // ara_toggle_serial holds a real event
AraKeyEventId ara_lookup_serial;  // the key event being looked up
int ara_toggle_allowed = 1;       // 0 while this event may not toggle
int ara_lookup_depth = 0;         // > 0 while the layer's XLookupString runs
int ara_keysym_map = 0;           // AR_KEYSYM_MAP: 0 not read, 1 off, 2 on

void Trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char *fmt, ...)
{
    if (!AraGetTrace()) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
}

// ---- the X library's originals ---------------------------------------------

using TranslateKeyFn = int (*)(Display *, KeyCode, unsigned int, unsigned int *, KeySym *);
using TranslateKeySymFn = int (*)(Display *, KeySym, unsigned int, char *, int);
using LocalFilterFn = Bool (*)(Display *, Window, XEvent *, XPointer);
using LookupMBTextFn = int (*)(void *, XKeyEvent *, char *, int, KeySym *, XComposeStatus *);

template <typename Fn>
Fn Original(Fn &slot, bool &looked_up, const char *name)
{
    if (!looked_up) {
        slot = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        looked_up = true;
    }
    return slot;
}

TranslateKeyFn OriginalTranslateKey()
{
    static TranslateKeyFn fn;
    static bool done;
    return Original(fn, done, "_XTranslateKey");
}

TranslateKeySymFn OriginalTranslateKeySym()
{
    static TranslateKeySymFn fn;
    static bool done;
    return Original(fn, done, "_XTranslateKeySym");
}

LocalFilterFn OriginalLocalFilter()
{
    static LocalFilterFn fn;
    static bool done;
    return Original(fn, done, "_XimLocalFilter");
}

LookupMBTextFn OriginalLookupMBText()
{
    static LookupMBTextFn fn;
    static bool done;
    return Original(fn, done, "_XimLookupMBText");
}

// ---- stages of the lookup ---------------------------------------------------

AraKeyEventId IdOf(const XKeyEvent *ev)
{
    return AraKeyEventId{ev->serial, ev->time, ev->keycode, ev->type, ev->window};
}

// Records the event being looked up and whether it may still toggle: only a
// key press toggles, and only once however often it is looked up.
void NoteLookupEvent(const XKeyEvent *ev)
{
    ara_lookup_serial = IdOf(ev);
    if (ev->type != KeyPress || (ara_toggled_once && ara_lookup_serial == ara_toggle_serial))
        ara_toggle_allowed = 0;
}

void ToggleForLookupEvent()
{
    AraToggleKbdLang();
    ara_toggle_serial = ara_lookup_serial;
    ara_toggled_once = true;
}

bool ToggleAllowedNow() { return ara_lookup_depth > 0 && ara_toggle_allowed == 1; }

bool IsToggleKeysym(KeySym sym, unsigned int state)
{
    if (sym == XK_Multi_key) return true;
    return (state & Mod1Mask) && (sym == XK_Alt_L || sym == XK_Alt_R);
}

bool KeysymMapOn()
{
    if (ara_keysym_map == 0) {
        const char *v = std::getenv("AR_KEYSYM_MAP");
        ara_keysym_map = (v && std::strcmp(v, "on") == 0) ? 2 : 1;
    }
    return ara_keysym_map == 2;
}

// The character a keysym types before any keyboard mapping: Latin-1 keysyms
// and the function keys that have an ASCII meaning; 0 for no text.
bool KeysymChar(KeySym sym, unsigned *c)
{
    if (sym <= 0xFF) {
        *c = static_cast<unsigned>(sym);
        return true;
    }
    if (sym == XK_KP_Space) {
        *c = ' ';
        return true;
    }
    if ((sym >= XK_BackSpace && sym <= XK_Clear) || sym == XK_Return || sym == XK_Escape ||
        sym == XK_KP_Tab || sym == XK_KP_Enter || (sym >= XK_KP_Multiply && sym <= XK_KP_9) ||
        sym == XK_KP_Equal || sym == XK_Delete) {
        *c = static_cast<unsigned>(sym & 0x7F);
        return true;
    }
    return false;
}

unsigned ControlChar(unsigned c)
{
    if ((c >= 0x40 && c <= 0x7E) || c == ' ') return c & 0x1F;
    if (c == '2') return 0;
    if (c >= '3' && c <= '7') return c - 0x18;
    if (c == '8') return 0x7F;
    if (c == '/') return 0x1F;
    return c;
}

// A keysym that XRebindKeysym bound to a string for this state: the X
// library keeps that list privately, so ask its own translation and see
// whether the answer differs from the plain Latin-1 one.
bool LookupRebound(Display *dpy, KeySym sym, unsigned int state, char *buf, int size,
                   bool plain_has_char, unsigned plain_char, int *count)
{
    if (!dpy || !dpy->key_bindings) return false;
    TranslateKeySymFn orig = OriginalTranslateKeySym();
    if (!orig || size <= 0 || !buf) return false;
    int n = orig(dpy, sym, state, buf, size);
    bool plain = plain_has_char ? (n == 1 && static_cast<unsigned char>(buf[0]) == plain_char)
                                : n == 0;
    if (plain) return false;
    *count = n;
    return true;
}

int StoreArabic(KeySym sym, unsigned c, char *buf, int size)
{
    const char *s = AraExpandChar(AraMapKbdChar(static_cast<int>(c)));
    int n = 0;
    for (; s[n] != '\0' && n < size; ++n) {
        buf[n] = s[n];
        Trace("X11 XkbTranslateKeySym --> mapped char : 0x%x keysym=%lx\n",
              static_cast<unsigned char>(s[n]), static_cast<unsigned long>(sym));
    }
    return n;
}

int FirstByte(const char *buf, int size)
{
    return (buf && size > 0) ? static_cast<unsigned char>(buf[0]) : 0;
}

}  // namespace

// ---- the entry points -------------------------------------------------------

extern "C" {

ZV_EXPORT int _XTranslateKey(Display *dpy, KeyCode keycode, unsigned int modifiers,
                             unsigned int *modifiers_return, KeySym *keysym_return)
{
    unsigned int mods = 0;
    KeySym sym = NoSymbol;
    TranslateKeyFn orig = OriginalTranslateKey();
    if (!dpy || !orig || !orig(dpy, keycode, modifiers, &mods, &sym)) return 0;
    if (modifiers_return) *modifiers_return = mods;

    // Without XKB the toolkit's own keycode translation comes here many
    // times per key; only the layer's lookup may toggle.
    if (sym != NoSymbol && ToggleAllowedNow() && AraGetToggleEnabled() &&
        IsToggleKeysym(sym, modifiers)) {
        ToggleForLookupEvent();
        Trace("X11 XTranslateKey toggle kbd to  %d\n", AraGetKbdLang());
    } else if (sym == XK_VoidSymbol) {
        sym = NoSymbol;
    }
    if (keysym_return) *keysym_return = sym;
    return 1;
}

ZV_EXPORT int _XTranslateKeySym(Display *dpy, KeySym symbol, unsigned int modifiers,
                                char *buffer, int nbytes)
{
    if (symbol == NoSymbol) return 0;

    unsigned c = 0;
    bool has_char = KeysymChar(symbol, &c);
    if (has_char && (modifiers & ControlMask)) c = ControlChar(c);

    int rebound = 0;
    if (LookupRebound(dpy, symbol, modifiers, buffer, nbytes, has_char, c, &rebound))
        return rebound;
    if (nbytes <= 0 || !buffer || !has_char) return 0;

    // The toggle character gives no text while toggling is on, also when the
    // event already toggled or is the key's release.
    if (ara_lookup_depth > 0 && AraGetToggleEnabled() && c < 0x1F &&
        c == static_cast<unsigned>(AraGetToggleChar())) {
        if (ara_toggle_allowed == 1) {
            ToggleForLookupEvent();
            Trace("X11 XTranslateKeySym toggle kbd to  %d\n", AraGetKbdLang());
        }
        buffer[0] = '\0';
        return 0;
    }

    if (AraGetKbdLang() != ARA_KBD_ARABIC) {
        buffer[0] = static_cast<char>(c);
        return 1;
    }
    return StoreArabic(symbol, c, buffer, nbytes);
}

ZV_EXPORT int XLookupString(XKeyEvent *event, char *buffer, int nbytes, KeySym *keysym,
                            XComposeStatus * /* status: not used */)
{
    if (!event) return 0;
    ++ara_lookup_depth;
    NoteLookupEvent(event);
    unsigned int mods = 0;
    KeySym sym = NoSymbol;
    if (!_XTranslateKey(event->display, static_cast<KeyCode>(event->keycode), event->state,
                        &mods, &sym)) {
        ara_toggle_allowed = 1;
        --ara_lookup_depth;
        if (keysym) *keysym = NoSymbol;
        return 0;
    }
    ara_toggle_allowed = 1;
    if (keysym) *keysym = sym;
    Trace("-----Before XTranslateKeySym: symbol=%lx buf=[%x] nbytes=%d\n",
          static_cast<unsigned long>(sym), FirstByte(buffer, nbytes), nbytes);

    // A toggle by the keysym above counts for the character too.
    NoteLookupEvent(event);
    int count = _XTranslateKeySym(event->display, sym, event->state, buffer, nbytes);
    ara_toggle_allowed = 1;
    --ara_lookup_depth;

    if (keysym && KeysymMapOn() && count != 0 && sym <= 0xFE)
        *keysym = static_cast<unsigned char>(buffer[0]);
    Trace("-----After  XTranslateKeySym: symbol=%lx buf=[%x] nbytes=%d keysym=%lx ret=%d\n",
          static_cast<unsigned long>(sym), FirstByte(buffer, nbytes), nbytes,
          keysym ? static_cast<unsigned long>(*keysym) : 0UL, count);
    return count;
}

// The local input method looks up every key press and release itself; its
// lookups must not toggle, or one key would toggle twice.  (The XIM-protocol
// trigger check does the same, but the X library does not export it, so it
// cannot be replaced: its lookups reach XLookupString with toggling on.)
ZV_EXPORT Bool _XimLocalFilter(Display *dpy, Window win, XEvent *ev, XPointer client_data)
{
    LocalFilterFn orig = OriginalLocalFilter();
    if (!orig) return False;
    bool is_key = ev && (ev->type == KeyPress || ev->type == KeyRelease);

    // The compose table would swallow Multi_key, which is also a toggle key:
    // let the press reach the widget.
    if (is_key && ev->type == KeyPress && ev->xkey.keycode != 0 && AraGetToggleEnabled()) {
        unsigned int mods = 0;
        KeySym sym = NoSymbol;
        TranslateKeyFn translate = OriginalTranslateKey();
        if (translate &&
            translate(dpy, static_cast<KeyCode>(ev->xkey.keycode), ev->xkey.state, &mods, &sym) &&
            sym == XK_Multi_key)
            return False;
    }

    int was_enabled = AraGetToggleEnabled();
    AraSetToggleEnabled(0);
    if (is_key) Trace("_XimLocalFilter : toggle disabled, state=%d\n", ev->xkey.state);
    Bool used = orig(dpy, win, ev, client_data);
    AraSetToggleEnabled(was_enabled);
    return used;
}

ZV_EXPORT int _XimLookupMBText(void *ic, XKeyEvent *event, char *buffer, int nbytes,
                               KeySym *keysym, XComposeStatus *status)
{
    LookupMBTextFn orig = OriginalLookupMBText();
    KeySym own = NoSymbol;
    KeySym *sym = keysym ? keysym : &own;
    int count = orig ? orig(ic, event, buffer, nbytes, sym, status)
                     : XLookupString(event, buffer, nbytes, sym, status);
    // The line shows typed keys: only on request.
    if (nbytes != 0 && *sym != NoSymbol)
        Trace("IMConv:  count = %d symb=%lx \n", count, static_cast<unsigned long>(*sym));
    return count;
}

// The Arabic keyboard must apply whether or not an input method is open, so
// the input context's own lookup is never used.
ZV_EXPORT int XmImMbLookupString(Widget /* w */, XKeyPressedEvent *event, char *buf, int nbytes,
                                 KeySym *keysym, int *status)
{
    int count = XLookupString(event, buf, nbytes, keysym, nullptr);
    if (status) *status = XLookupBoth;
    return count;
}

}  // extern "C"
