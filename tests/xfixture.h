// Shared fixture of the X tests: one private Xvfb per test executable, with
// the generated Arabic fonts on its font path, the C locale and no window
// manager; helpers for synthetic key events, pixel read-back and bells.
#ifndef ZARVEX_TESTS_XFIXTURE_H
#define ZARVEX_TESTS_XFIXTURE_H

// gtest first: the X headers define macros (None, Bool, Status) that
// clash with its templates.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>
#include <cstdint>
#include <string>
#include <vector>

// The server's font path holds, besides the misc fonts ("fixed", "9x15"...),
// the generated 8x16 fonts (ascent 14, descent 2):
//   "ara0915f8X" = -tvk-fixed-medium-r-normal--16-160-75-75-c-80-iso8859-6.8x
//                  (and the same name ending in iso8859-6): ara_omap_default;
//   "ara0915_96" = -tvk-fixed-medium-r-normal-96-16-160-75-75-c-80-iso8859-6.8x
//                  (and ...-iso8859-6): ara_omap_96;
//   "zvcodes"    = -zv-codes-medium-r-normal--16-160-75-75-c-80-iso8859-6:
//                  every code 0x00..0xFF drawn as its own hex number.
// Draw raw font codes with XDrawText: XDrawString goes through the layer.

namespace zvtest {

// Starts the server on first use (a free display number, DISPLAY set for
// the process) and stops it at exit.  False when Xvfb is not installed.
bool XAvailable();
// True once the server runs; XStartError() says why it did not start.
bool XStarted();
const std::string &XStartError();
// The display name of the private server, e.g. ":57".
const std::string &DisplayName();
// One Xlib connection to the private server, shared by the process.
Display *XDisplay();
// The toolkit on the private server, on the XDisplay() connection: an
// application context and a top-level shell (created once, class "ZvTest").
XtAppContext App();
Widget TopLevel();
// A font list of one core font, loaded on the private server (the
// toolkit must know the display first: this makes the top-level shell).
XmFontList FontList(const char *name);

// One resource argument, for argument lists built as vectors.
inline Arg A(const char *name, XtArgVal v)
{
    Arg a;
    XtSetArg(a, const_cast<char *>(name), v);
    return a;
}

// Collects the toolkit's warnings issued while an instance lives.
class WarningCatcher {
public:
    WarningCatcher()
    {
        messages().clear();
        previous_ = XtAppSetWarningMsgHandler(App(), Handler);
    }
    ~WarningCatcher() { XtAppSetWarningMsgHandler(App(), previous_); }
    static std::vector<std::string> &messages()
    {
        static std::vector<std::string> m;
        return m;
    }
    bool Saw(const std::string &text) const
    {
        for (const std::string &m : messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static void Handler(String, String, String, String def, String *, Cardinal *)
    {
        messages().push_back(def ? def : "");
    }
    XtErrorMsgHandler previous_;
};

// Runs the toolkit's event loop until no event is pending (and the server
// has answered everything sent so far).
void ProcessPending();

// A key event with a serial number and time distinct from every earlier
// one made here; the time is the server's own (not ahead of it, so that a
// selection owned with it takes).  `keysym` is turned into the server's
// keycode; a keysym with no key (Multi_key on Xvfb) is first bound to a
// spare keycode, for Xlib and the toolkit alike.
XKeyEvent KeyEvent(Display *dpy, Window w, KeySym keysym, unsigned int state,
                   int type = KeyPress);

// Pixels of a rectangle of a drawable, one 0xRRGGBB value per pixel,
// row by row.  An X error (e.g. an unmapped window) fails the test and
// gives an empty vector.
std::vector<uint32_t> Pixels(Display *dpy, Drawable d, int x, int y,
                             unsigned int width, unsigned int height);

// Bells rung on the private server since the last reset (counted from the
// first use of the display on; another client's bells count once that
// client has synced).
void ResetBells();
int Bells();

}  // namespace zvtest

// Skips the current test with a clear message when Xvfb is absent; an
// installed Xvfb that does not start fails the test.
#define ZV_REQUIRE_X()                                                  \
    do {                                                                \
        if (!zvtest::XAvailable()) GTEST_SKIP() << "Xvfb is not installed"; \
        ASSERT_TRUE(zvtest::XStarted())                                 \
            << "Xvfb did not start: " << zvtest::XStartError();         \
        ASSERT_NE(zvtest::XDisplay(), nullptr)                          \
            << "cannot open " << zvtest::DisplayName();                 \
    } while (0)

#endif
