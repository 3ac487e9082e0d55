// The first text widget of a screen makes sure the root window's cut
// buffers exist.  A buffer another client stored with another type must
// neither end the program nor be touched.  Its own executable: the check
// runs once per screen and process.
#include <gtest/gtest.h>
#include "xfixture.h"

#include <X11/Xatom.h>

#include <string>

#include "source_p.h"

namespace {

struct Prop {
    Atom type = None;
    int format = 0;
    std::string data;
};

Prop Read(Display *dpy, Atom a) {
    Prop p;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(dpy, DefaultRootWindow(dpy), a, 0, 1000, False, AnyPropertyType, &p.type,
                       &p.format, &n, &after, &data);
    if (data) {
        p.data.assign(reinterpret_cast<char *>(data), n);
        XFree(data);
    }
    return p;
}

TEST(TextCutBuffers, CreatesMissingOnesAndLeavesOthersAlone) {
    ZV_REQUIRE_X();
    Display *dpy = zvtest::XDisplay();
    Window root = DefaultRootWindow(dpy);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    for (int i = 0; i < 8; ++i) XDeleteProperty(dpy, root, XA_CUT_BUFFER0 + i);
    const char kept[] = "caf\xC3\xA9";
    XChangeProperty(dpy, root, XA_CUT_BUFFER1, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(kept), sizeof kept - 1);
    XSync(dpy, False);

    Widget w = XmCreateText(zvtest::TopLevel(), const_cast<char *>("cut"), nullptr, 0);
    ASSERT_NE(w, nullptr);
    XSync(dpy, False);

    Prop one = Read(dpy, XA_CUT_BUFFER1);
    EXPECT_EQ(one.type, utf8);
    EXPECT_EQ(one.data, std::string(kept));
    for (int i = 0; i < 8; ++i) {
        if (i == 1) continue;
        Prop p = Read(dpy, XA_CUT_BUFFER0 + i);
        EXPECT_EQ(p.type, XA_STRING) << "buffer " << i;
        EXPECT_EQ(p.format, 8) << "buffer " << i;
        EXPECT_EQ(p.data, "") << "buffer " << i;
    }
    XtDestroyWidget(w);
}

}  // namespace
