// What a paste into our text widget or text field asks of another
// program's selection, counted on the owner's side (foreign_owner.h): the
// clipboard's reply read by the type it came with, each transfer made
// once, and one selection time-out for an owner that never answers, on
// the clipboard and on PRIMARY.  Also the clipboard of today's programs:
// xclip answering every request in the one target it was given.
#include "foreign_owner.h"
#include "transfer_ours.h"
#include "program.h"

#include <memory>

using namespace texttest;

namespace {

// Our text widget or field holding "ab", the cursor at 1.
struct Target : Ours {
    explicit Target(bool field) : Ours(field, "ab", 1) { XmTextSetInsertionPosition(w, 1); }
};

class PasteRequests : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { ZV_REQUIRE_X(); }
    bool field() const { return GetParam(); }
};

bool Have(const char *program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

// Every reply type of the PRIMARY cases, now from another program's
// CLIPBOARD: the text by the reply's own type, and nothing asked but
// TARGETS and the one target chosen, each once, a megabyte included.
TEST_P(PasteRequests, TheClipboardIsReadByTheReplysTypeAndAskedOnce) {
    std::vector<ReplyTypeCase> cases = ReplyTypeCases();
    // A megabyte into the text; the field draws its one line whole, which
    // the server takes only up to a point.
    const size_t size = field() ? 1u << 14 : 1u << 20;
    std::string big, big_iso;
    while (big.size() < size) {
        big += "\u0633\u0644\u0627\u0645 ";
        big_iso += "\xd3\xe4\xc7\xe5 ";
    }
    cases.push_back({"much UTF-8", {"TARGETS", "UTF8_STRING"}, "UTF8_STRING", big, big_iso, "UTF8_STRING"});
    for (const ReplyTypeCase &c : cases) {
        SCOPED_TRACE(c.what);
        Target ours(field());
        ForeignOwner::Options o;
        for (const char *t : c.offered) o.offered.push_back(t);
        o.reply_type = c.reply_type;
        o.bytes = c.bytes;
        ForeignOwner owner(o);
        ASSERT_TRUE(owner.Ready());
        ours.Act("paste-clipboard");
        // The paste does not wait: its text comes later.
        RunUntil([&] { return owner.Requests().size() >= 2 && ours.Value() == "a" + c.inserted + "b"; });
        EXPECT_EQ(ours.Value(), "a" + c.inserted + "b");
        EXPECT_EQ(owner.Requests(), (std::vector<std::string>{"TARGETS", c.asked}));
    }
}

// An owner that never answers: the clipboard's paste does not wait for
// it, and asks it once (a time-out of the test, set after the transfer's
// own, has fired, so a second request would have come by then).
TEST_P(PasteRequests, ASilentClipboardOwnerIsAskedOnce) {
    SelectionTimeout timeout(100);
    Target ours(field());
    ForeignOwner::Options o;
    o.silent = true;
    ForeignOwner owner(o);
    ASSERT_TRUE(owner.Ready());
    EXPECT_TRUE(XmTextPaste(ours.w));  // asked
    ASSERT_TRUE(RunUntil([&] { return !owner.Requests().empty(); }));
    ASSERT_TRUE(RunFor(300));
    zvtest::ProcessPending();
    EXPECT_EQ(ours.Value(), "ab");
    EXPECT_EQ(owner.Requests(), std::vector<std::string>{"TARGETS"});
}

// The same for PRIMARY.
TEST_P(PasteRequests, ASilentPrimaryOwnerIsAskedOnce) {
    SelectionTimeout timeout(100);
    Target ours(field());
    ForeignOwner::Options o;
    o.selection = "PRIMARY";
    o.silent = true;
    ForeignOwner owner(o);
    ASSERT_TRUE(owner.Ready());
    ours.Act("copy-primary");
    ASSERT_TRUE(RunUntil([&] { return !owner.Requests().empty(); }));
    ASSERT_TRUE(RunFor(300));
    zvtest::ProcessPending();
    EXPECT_EQ(owner.Requests(), std::vector<std::string>{"TARGETS"});
    EXPECT_EQ(ours.Value(), "ab");
}

// A widget destroyed while its paste waits for the owner: the transfer
// ends with it, and the time-out it had set never comes.
TEST_P(PasteRequests, AWidgetDestroyedWhileItsPasteWaits) {
    SelectionTimeout timeout(100);
    ForeignOwner::Options o;
    o.selection = "PRIMARY";
    o.silent = true;
    ForeignOwner owner(o);
    ASSERT_TRUE(owner.Ready());
    {
        Target ours(field());
        ours.Act("copy-primary");
        ASSERT_TRUE(RunUntil([&] { return !owner.Requests().empty(); }));
    }
    EXPECT_TRUE(RunFor(300));
}

// xclip answers any request with the one target it was given.
TEST_P(PasteRequests, XclipsClipboardInOneTarget) {
    if (!Have("xclip")) GTEST_SKIP() << "xclip is not installed";
    const std::string salam = "\xd3\xe4\xc7\xe5";
    const struct {
        const char *target;
        std::string sent, inserted;
    } cases[] = {
        {"COMPOUND_TEXT", "\x1b-G" + salam + " end", salam + " end"},
        {"STRING", "caf\xe9", "caf\xe9"},  // STRING keeps its bytes
        {"UTF8_STRING", "\u0633\u0644\u0627\u0645 caf\u00e9", salam + " caf?"},
    };
    Display *dpy = zvtest::XDisplay();
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        Target ours(field());
        Program xclip({"xclip", "-quiet", "-selection", "clipboard", "-target", c.target, "-i"});
        xclip.Send(c.sent);
        xclip.CloseInput();
        ASSERT_TRUE(RunUntil([&] {
            Window owner = XGetSelectionOwner(dpy, clipboard);
            return owner != None && XtWindowToWidget(dpy, owner) == nullptr;
        }));
        ASSERT_TRUE(XmTextPaste(ours.w));
        RunUntil([&] { return ours.Value() == "a" + c.inserted + "b"; });
        EXPECT_EQ(ours.Value(), "a" + c.inserted + "b");
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndField, PasteRequests, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Field" : "Text"; });
