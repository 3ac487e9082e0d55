// Arabic digits, punctuation copies and letters between our text, text
// field and list and programs this project did not write: xclip and xsel
// with their default and explicit targets, and a peer built only on the
// installed toolkit, in C.UTF-8 and in C, whose Xlib converts what it
// receives.  Each byte must arrive as what it means in the layer's codeset
// (codeset_meaning.h judges, from the layer's drawing and the C library),
// every key of both keyboard layouts included; what comes in takes the
// byte of each character or "?".  STRING and TEXT carry the bytes as they
// are.  Exact bytes on both sides.
#include "codeset_meaning.h"
#include "program.h"
#include "transfer_ours.h"

#include <algorithm>
#include <memory>

using namespace texttest;

namespace {

constexpr int kPeerX = 400;

bool Have(const char *program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

using Kind = OurKind;

const char *KindName(Kind k) { return k == Kind::kText ? "Text" : k == Kind::kField ? "Field" : "List"; }

// Whether another program owns `selection` (not this process).
bool OwnedElsewhere(Atom selection) {
    Display *dpy = zvtest::XDisplay();
    return RunUntil([&] {
        Window owner = XGetSelectionOwner(dpy, selection);
        return owner != None && XtWindowToWidget(dpy, owner) == nullptr;
    });
}

Atom Clipboard() { return XInternAtom(zvtest::XDisplay(), "CLIPBOARD", False); }

// A peer on the installed toolkit in `locale`; its Xlib's reading of a
// selection's value for a target, as the locale's bytes ("<none>" when
// Xlib could not read it).
struct ToolkitReader : ToolkitPeer {
    ToolkitReader(const std::string &text, const char *locale)
        : ToolkitPeer(ZV_PEER_PATH, kPeerX, text, false, locale) {}
    std::string Xlib(const char *selection, const char *target) {
        Command(std::string("xlib ") + selection + " " + target);
        std::string line = program.WaitLine("xlib ", &seen);
        size_t space = line.find(' ', 5);
        if (line.empty() || line == "xlib none" || space == std::string::npos) return "<none>";
        return FromHex(line.substr(space + 1));
    }
};

// What Xlib in the C locale makes of our UTF-8: Latin-1, without the
// characters Latin-1 has not (measured: they are dropped, not replaced).
// Of our compound text it drops every character of the ISO 8859-6 half,
// the no-break space included (`no_break_space` false).
std::string InTheCLocale(const std::string &utf8, bool no_break_space = true) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const unsigned c = n == 1 ? b : n == 2 ? ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu) : 0x100;
        if (c < 0x100 && (c != 0xA0 || no_break_space)) out.push_back(static_cast<char>(c));
        i += n;
    }
    return out;
}

// U+FFFD as compound text carries it: "?".
std::string Questioned(const std::string &utf8) {
    std::string out = utf8;
    for (size_t p; (p = out.find("\ufffd")) != std::string::npos;) out.replace(p, 3, "?");
    return out;
}

// Digits typed on the Arabic keyboard, punctuation copies (brackets,
// percent, "@", "~", "$", "-"), letters, Arabic punctuation, the no-break
// space and two bytes without meaning.
const std::string kOutgoing =
    "abc \xb1\xb2\xb3 \xa5 \xb4\xb5\xa1 \xa8x\xa9 \xc0\xfe\xa4\xad "
    "\xc7\xe4\xd3\xe4\xc7\xe5\xa0\xac\xbb\xbf \x85\xff";

// Signs and letters of Latin-1, both sets of Arabic-Indic digits, Arabic
// forms of copied punctuation, two presentation forms A and a word; and
// what our text takes in for them.
const std::string kIncoming = "25°C ±5 x² ©2024 50¥ ü ß À é ñ × ١٢٣ ۱۲۳ ٪ ٭ ﷲ ﱞ السلام abc!";
const std::string kIncomingBytes =
    "25?C ?5 x? ?2024 50? ? ? ? ? ? ? \xb1\xb2\xb3 \xb1\xb2\xb3 \xa5 \xaa \xc7\xe4\xe4\xe7  \xec\xf1 "
    "\xc7\xe4\xd3\xe4\xc7\xe5 abc!";

// The characters of a UTF-8 text (the peer's positions).
long Characters(const std::string &utf8) {
    long n = 0;
    for (unsigned char b : utf8) n += (b & 0xC0) != 0x80;
    return n;
}

class CodecPeers : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override { ZV_REQUIRE_X(); }
    Kind kind() const { return GetParam(); }
};

// The widgets that take text in: the text and the field.
class CodecPeersIn : public CodecPeers {};

class CodecPeersKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ZV_REQUIRE_X();
        if (!Have("xclip")) GTEST_SKIP() << "xclip is not installed";
    }
};

}  // namespace

// Out: each reader gets what each byte means, as its target carries it.
TEST_P(CodecPeers, EachByteLeavesAsWhatItMeans) {
    if (!Have("xclip") || !Have("xsel")) GTEST_SKIP() << "xclip or xsel is not installed";
    // The list's item is copied with a newline after it.
    const std::string bytes = kOutgoing + (kind() == Kind::kList ? "\n" : "");
    const std::string meaning = zvtest::MeaningOf(bytes);
    for (Atom selection : {XA_PRIMARY, Clipboard()}) {
        if (kind() == Kind::kList && selection == XA_PRIMARY) continue;  // a list owns no PRIMARY
        const std::string name = selection == XA_PRIMARY ? "primary" : "clipboard";
        const char *sel = selection == XA_PRIMARY ? "PRIMARY" : "CLIPBOARD";
        SCOPED_TRACE(name);
        Ours ours(kind(), kOutgoing);
        if (selection == XA_PRIMARY)
            ours.SelectAll();
        else
            ours.CopyAll();
        struct Reader {
            std::vector<std::string> argv;
            std::string expected;
        };
        std::vector<Reader> readers = {
            {{"xclip", "-o", "-selection", name}, meaning},
            {{"xclip", "-o", "-selection", name, "-target", "UTF8_STRING"}, meaning},
            {{"xsel", "-o", "--" + name}, meaning},
        };
        // STRING and TEXT: the bytes as they are.
        readers.push_back({{"xclip", "-o", "-selection", name, "-target", "STRING"}, bytes});
        readers.push_back({{"xclip", "-o", "-selection", name, "-target", "TEXT"}, bytes});
        for (const Reader &r : readers) {
            Program reader(r.argv);
            std::string got = reader.Finish();
            std::string what;
            for (const std::string &a : r.argv) what += a + " ";
            EXPECT_EQ(got, r.expected) << what;
        }
        // Xlib's own reading, in C.UTF-8 and in C.
        {
            ToolkitReader peer("<>", "C.UTF-8");
            ASSERT_TRUE(peer.Ready());
            EXPECT_EQ(peer.Xlib(sel, "UTF8_STRING"), meaning);
            EXPECT_EQ(peer.Xlib(sel, "COMPOUND_TEXT"), Questioned(meaning));
        }
        {
            ToolkitReader peer("<>", "C");
            ASSERT_TRUE(peer.Ready());
            EXPECT_EQ(peer.Xlib(sel, "UTF8_STRING"), InTheCLocale(meaning));
            EXPECT_EQ(peer.Xlib(sel, "COMPOUND_TEXT"), InTheCLocale(Questioned(meaning), false));
        }
        // The installed toolkit's own paste, which chooses its target: in
        // C, TEXT from either selection (the bytes as they are, which
        // older Arabic programs read).
        if (kind() != Kind::kList) {
            for (const char *locale : {"C.UTF-8", "C"}) {
                SCOPED_TRACE(locale);
                const bool utf8 = std::string(locale) == "C.UTF-8";
                const std::string expected = utf8 ? meaning : bytes;
                ToolkitReader peer("<>", locale);
                ASSERT_TRUE(peer.Ready());
                peer.Command("cursor 1");
                peer.Command(selection == XA_PRIMARY ? "copy-primary" : "paste");
                EXPECT_TRUE(peer.WaitValue("<" + expected + ">")) << peer.Value();
            }
        }
    }
}

// The clipboard offers every target the toolkit's own text offers on its
// clipboard, TEXT among them, and serves TEXT as the toolkit does and as
// PRIMARY does: the bytes as they are, in the locale's encoding.
TEST_P(CodecPeers, TheClipboardOffersAndServesTextAsTheToolkitsOwn) {
    auto names = [](RawClient &c, const RawClient::Reply &r) {
        std::vector<std::string> out;
        for (long a : r.items) {
            char *n = XGetAtomName(c.dpy, static_cast<Atom>(a));
            out.push_back(n ? n : "");
            XFree(n);
        }
        return out;
    };
    std::vector<std::string> theirs;
    Atom their_text = None;
    {
        ToolkitReader peer("abc", "C");
        ASSERT_TRUE(peer.Ready());
        peer.Select(0, 3);
        peer.Command("copy");
        peer.Value();  // answered once the copy is made
        ASSERT_TRUE(OwnedElsewhere(Clipboard()));
        RawClient c;
        ASSERT_NE(c.dpy, nullptr);
        theirs = names(c, c.Convert(Clipboard(), c.A("TARGETS")));
        const RawClient::Reply text = c.Convert(Clipboard(), c.A("TEXT"));
        EXPECT_EQ(text.bytes, "abc");
        their_text = text.type;
    }
    ASSERT_NE(std::find(theirs.begin(), theirs.end(), "TEXT"), theirs.end());
    const std::string bytes = kOutgoing + (kind() == Kind::kList ? "\n" : "");
    Ours ours(kind(), kOutgoing);
    ours.CopyAll();
    RawClient c;
    ASSERT_NE(c.dpy, nullptr);
    const std::vector<std::string> offered = names(c, c.Convert(Clipboard(), c.A("TARGETS")));
    for (const std::string &target : theirs)
        EXPECT_NE(std::find(offered.begin(), offered.end(), target), offered.end()) << target;
    const RawClient::Reply text = c.Convert(Clipboard(), c.A("TEXT"));
    EXPECT_EQ(text.type, their_text);
    EXPECT_EQ(text.format, 8);
    EXPECT_EQ(text.bytes, bytes);
    if (kind() != Kind::kList) {
        ours.SelectAll();
        const RawClient::Reply primary = c.Convert(XA_PRIMARY, c.A("TEXT"));
        EXPECT_EQ(primary.type, text.type);
        EXPECT_EQ(primary.bytes, text.bytes);
    }
}

// In: whatever another program sends, in UTF-8 or as compound text, each
// character takes its byte or "?", on PRIMARY and on the clipboard.
TEST_P(CodecPeersIn, EachCharacterArrivesAsItsByteOrAQuestionMark) {
    if (!Have("xclip") || !Have("xsel")) GTEST_SKIP() << "xclip or xsel is not installed";
    // Xlib's own compound text of the text, as the installed toolkit's
    // peer in C.UTF-8 gives it (UTF-8 segments and Latin-1).
    std::string compound;
    {
        ToolkitReader peer(kIncoming, "C.UTF-8");
        ASSERT_TRUE(peer.Ready());
        peer.Select(0, Characters(kIncoming));
        RawClient asker;
        ASSERT_NE(asker.dpy, nullptr);
        RawClient::Reply reply = asker.Convert(XA_PRIMARY, asker.A("COMPOUND_TEXT"));
        ASSERT_EQ(reply.type, asker.A("COMPOUND_TEXT"));
        compound = reply.bytes;
    }
    for (Atom selection : {XA_PRIMARY, Clipboard()}) {
        const std::string name = selection == XA_PRIMARY ? "primary" : "clipboard";
        SCOPED_TRACE(name);
        struct Owner {
            const char *what;
            std::vector<std::string> argv;  // empty: the toolkit's peer
            std::string text, expected;
        };
        std::vector<Owner> owners = {
            {"xclip", {"sh", "-c", "exec xclip -quiet -i -selection " + name + " 2>/dev/null"}, kIncoming,
             kIncomingBytes},
            {"xsel", {"xsel", "--nodetach", "--" + name, "--input"}, kIncoming, kIncomingBytes},
            {"the toolkit's peer", {}, kIncoming, kIncomingBytes},
        };
        // xclip answers every request with compound text, which a paste
        // takes by the type answered.
        const std::vector<std::string> xclip_ct = {
            "sh", "-c", "exec xclip -quiet -i -selection " + name + " -target COMPOUND_TEXT 2>/dev/null"};
        owners.push_back({"xclip with Xlib's compound text", xclip_ct, compound, kIncomingBytes});
        // Brackets after an Arabic word run right to left: their copies.
        owners.push_back({"xclip with a bracketed number",
                          {"sh", "-c", "exec xclip -quiet -i -selection " + name + " 2>/dev/null"},
                          "\u0643\u062a\u0627\u0628 (\u0661) f(x)", "\xe3\xca\xc7\xc8 \xa8\xb1\xa9 f(x)"});
        // JIS Roman has a yen sign and an overline where ASCII has "\\"
        // and "~".
        owners.push_back({"xclip with JIS Roman", xclip_ct, "a\x1b(J\\~b\x1b(B\\~", "a??b\\~"});
        for (const Owner &o : owners) {
            SCOPED_TRACE(o.what);
            Ours ours(kind(), "ab");
            // Nobody owns it before the owner starts: not the last owner
            // on its way out, nor this process.
            XSetSelectionOwner(zvtest::XDisplay(), selection, None, CurrentTime);
            XSync(zvtest::XDisplay(), False);
            std::unique_ptr<Program> program;
            std::unique_ptr<ToolkitReader> peer;
            if (!o.argv.empty()) {
                program.reset(new Program(o.argv));
                program->Send(o.text);
                program->CloseInput();
            } else {
                peer.reset(new ToolkitReader(o.text, "C.UTF-8"));
                ASSERT_TRUE(peer->Ready());
                peer->Select(0, Characters(o.text));
                if (selection != XA_PRIMARY) {
                    peer->Command("copy");
                    peer->Value();  // answered once the copy is made
                }
            }
            ASSERT_TRUE(OwnedElsewhere(selection));
            XmTextSetInsertionPosition(ours.w, 1);
            ours.Paste(selection);
            EXPECT_TRUE(RunUntil([&] { return ours.Value() == "a" + o.expected + "b"; })) << ours.Value();
        }
    }
}

// A document of each bracket pair goes to the installed toolkit's own text
// in C.UTF-8 (PRIMARY, as UTF-8) and comes back from it (the clipboard,
// as it offers it) with its bytes.
TEST_P(CodecPeersIn, BracketsComeBackFromAUnicodeProgramAsTheyLeft) {
    const std::string doc = "\xe3\xca\xc7\xc8\xa0\xa8\xb1\xa9 \xbc\xb2\xbe \xdb\xb3\xdd \xfb\xb4\xfd f(x)";
    const std::string meaning = zvtest::MeaningOf(doc);
    ToolkitReader peer("<>", "C.UTF-8");
    ASSERT_TRUE(peer.Ready());
    {
        Ours ours(kind(), doc);
        ours.SelectAll();
        peer.Command("cursor 1");
        peer.Command("copy-primary");
        ASSERT_TRUE(peer.WaitValue("<" + meaning + ">")) << peer.Value();
    }
    peer.Select(1, Characters(meaning) + 1);
    peer.Command("copy");
    peer.Value();  // answered once the copy is made
    ASSERT_TRUE(OwnedElsewhere(Clipboard()));
    Ours ours(kind(), "ab");
    XmTextSetInsertionPosition(ours.w, 1);
    ours.Paste(Clipboard());
    EXPECT_TRUE(RunUntil([&] { return ours.Value() == "a" + doc + "b"; })) << ours.Value();
}

// Latin-1 from the installed toolkit in the C locale: each letter and
// sign is "?", none becomes an Arabic-Indic digit or a punctuation copy.
TEST_P(CodecPeersIn, LatinOneFromTheCLocaleArrivesAsQuestionMarks) {
    const std::string latin1 = "caf\xe9 25\xb0" "C \xb1" "5 x\xb2 \xa9 50\xa5 abc";
    for (Atom selection : {XA_PRIMARY, Clipboard()}) {
        SCOPED_TRACE(selection == XA_PRIMARY ? "primary" : "clipboard");
        Ours ours(kind(), "ab");
        ToolkitReader peer(latin1, "C");
        ASSERT_TRUE(peer.Ready());
        peer.Select(0, static_cast<long>(latin1.size()));
        if (selection != XA_PRIMARY) {
            peer.Command("copy");
            peer.Value();
        }
        ASSERT_TRUE(OwnedElsewhere(selection));
        XmTextSetInsertionPosition(ours.w, 1);
        ours.Paste(selection);
        EXPECT_TRUE(RunUntil([&] { return ours.Value() == "acaf? 25?C ?5 x? ? 50? abcb"; })) << ours.Value();
    }
}

// Every key of both layouts of the Arabic keyboard, as the layer types it
// (data processing off), reaches a UTF-8 program as the character the key
// shows: through UTF8_STRING and compound text, as Xlib reads them, and
// through the installed toolkit's own paste.
TEST_F(CodecPeersKeys, EveryKeyOfBothLayoutsReachesAUtf8ProgramAsItShows) {
    ArabCntx typing;
    ASSERT_EQ(AraCntxEnsure(&typing), 0);
    typing.state = static_cast<unsigned char>(typing.state & ~ARA_FLAG_DATA_PROC);
    for (unsigned char *imap : {ara_imap_mswin, ara_imap_asmo}) {
        SCOPED_TRACE(imap == ara_imap_mswin ? "mswin" : "asmo");
        // The keys' characters, one word each.
        std::string typed;
        int keys = 0;
        for (int code = 0x20; code < 0x7F; ++code) {
            const unsigned char mapped = imap[code - 0x20];
            if (mapped == 0) continue;  // the key types nothing
            typed += std::string(AraCntxExpandChar(&typing, mapped)) + " ";
            ++keys;
        }
        EXPECT_GT(keys, 85);
        const std::string meaning = zvtest::MeaningOf(typed);
        ASSERT_EQ(meaning.find("\ufffd"), std::string::npos) << "a key types a byte without meaning";
        Ours ours(Kind::kText, typed);
        ours.SelectAll();
        {
            Program xclip({"xclip", "-o", "-selection", "primary"});
            EXPECT_EQ(xclip.Finish(), meaning);
        }
        ToolkitReader peer("<>", "C.UTF-8");
        ASSERT_TRUE(peer.Ready());
        EXPECT_EQ(peer.Xlib("PRIMARY", "UTF8_STRING"), meaning);
        EXPECT_EQ(peer.Xlib("PRIMARY", "COMPOUND_TEXT"), meaning);
        peer.Command("cursor 1");
        peer.Command("copy-primary");
        EXPECT_TRUE(peer.WaitValue("<" + meaning + ">")) << peer.Value();
    }
}

INSTANTIATE_TEST_SUITE_P(TextFieldAndList, CodecPeers, ::testing::Values(Kind::kText, Kind::kField, Kind::kList),
                         [](const ::testing::TestParamInfo<Kind> &info) { return KindName(info.param); });
INSTANTIATE_TEST_SUITE_P(TextAndField, CodecPeersIn, ::testing::Values(Kind::kText, Kind::kField),
                         [](const ::testing::TestParamInfo<Kind> &info) { return KindName(info.param); });
