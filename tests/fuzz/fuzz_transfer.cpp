// Selection replies from any client, into the text widgets: a reply of
// every text type (STRING, TEXT, UTF8_STRING, COMPOUND_TEXT, another
// type), broken compound text and UTF-8, NULs, texts past 70 KB, taken by
// the conversion the widgets use and inserted over a range of a string
// source.  The text that arrives holds no NUL, is never more than six
// times as long as the reply (U+FDFA, three bytes of UTF-8, is eighteen
// letters), and from UTF-8 or compound text holds no byte the codeset gives
// no meaning; STRING and TEXT arrive byte for byte.  Whatever arrived
// leaves as UTF-8 and as compound text (with no C1 byte) and comes back as
// the bytes of what it means (checked up to 4 KB; compound text without
// ESC), text that came as Unicode with its brackets as they arrived; the
// same reply cut into pieces, as an incremental transfer brings it, arrives
// as the whole does; the source afterwards holds the plain
// splice and keeps its invariants.
#include "fuzz_util.h"
#include "incoming_text.h"
#include "source_core.h"
#include "textcodec.h"

#include <algorithm>
#include <vector>

using zvcommon::TextKind;

namespace {

// STRING and TEXT replies: the bytes without NULs.
std::string WithoutNuls(const std::string &s)
{
    std::string out;
    for (char c : s)
        if (c != '\0') out.push_back(c);
    return out;
}

// A byte the codeset gives no meaning: the C1 controls, 0xF3-0xFA, 0xFF.
bool WithoutMeaning(unsigned char b)
{
    return zvcommon::Iso8859_6ToUnicode(b) == 0xFFFD;
}

// The text as it comes back from another program: a punctuation copy as
// its ASCII character, a byte without meaning as "?".
std::string Settled(const std::string &text)
{
    std::string out;
    for (unsigned char b : text) {
        const uint32_t c = zvcommon::Iso8859_6ToUnicode(b);
        out.push_back(c == 0xFFFD ? '?' : c < 0x80 ? static_cast<char>(c) : static_cast<char>(b));
    }
    return out;
}

// The Arabic half's copies of the ASCII brackets.
bool IsBracketCopy(unsigned char b)
{
    return b == 0xA8 || b == 0xA9 || b == 0xBC || b == 0xBE || b == 0xDB || b == 0xDD || b == 0xFB || b == 0xFD;
}

void CheckReceived(TextKind kind, const std::string &reply, const std::string &text)
{
    ZV_FUZZ_CHECK(text.find('\0') == std::string::npos);
    ZV_FUZZ_CHECK(text.size() <= 6 * reply.size());
    switch (kind) {
    case TextKind::kNone:
        ZV_FUZZ_CHECK(text.empty());
        return;
    case TextKind::kString:
    case TextKind::kText:
        ZV_FUZZ_CHECK(text == WithoutNuls(reply));
        break;
    default:
        for (unsigned char b : text) ZV_FUZZ_CHECK(!WithoutMeaning(b));
        break;
    }
    // Plain ASCII without ESC arrives as it is, whatever its label.
    bool plain = true;
    for (unsigned char c : reply) plain &= c < 0x80 && c != 0x1b;
    if (plain) ZV_FUZZ_CHECK(text == WithoutNuls(reply));
    // Whatever arrived leaves as UTF-8 and comes back as what it means
    // (checked on the shorter texts: the long ones are there for the
    // decoders).
    if (text.size() > 4096) return;
    const std::string settled = Settled(text);
    const std::string utf8 = zvcommon::Iso8859_6ToUtf8(text.data(), text.size());
    ZV_FUZZ_CHECK(zvcommon::Utf8ToIso8859_6(utf8.data(), utf8.size()) == settled);
    // Text that came in as Unicode, its brackets settled, comes back so:
    // each bracket as it arrived, the rest as what it means.
    if (kind == TextKind::kUtf8 || kind == TextKind::kCompound) {
        std::string kept = settled;
        for (size_t i = 0; i < text.size(); ++i)
            if (IsBracketCopy(static_cast<unsigned char>(text[i]))) kept[i] = text[i];
        ZV_FUZZ_CHECK(zvcommon::ReceivedText(TextKind::kUtf8, utf8.data(), utf8.size()) == kept);
    }
    // As compound text too, which never holds a C1 byte (its readers take
    // 0x9B for a control sequence), unless the text holds ESC, which
    // starts compound text's own sequences.
    const std::string ct = zvcommon::Iso8859_6ToCompoundText(text.data(), text.size());
    for (unsigned char c : ct) ZV_FUZZ_CHECK(c < 0x80 || c >= 0xA0);
    if (text.find('\x1b') == std::string::npos)
        ZV_FUZZ_CHECK(zvcommon::CompoundTextToIso8859_6(ct.data(), ct.size()) == settled);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const TextKind kind = in.PickValueInArray(
        {TextKind::kNone, TextKind::kString, TextKind::kText, TextKind::kUtf8, TextKind::kCompound});
    const std::string document = in.ConsumeRandomLengthString(300);
    long from = in.ConsumeIntegralInRange<long>(-2, 310);
    long to = in.ConsumeIntegralInRange<long>(-2, 310);
    // Where the pieces of an incremental transfer end.
    std::vector<size_t> cuts;
    for (int i = 0; i < 16 && in.remaining_bytes() > 0; ++i) cuts.push_back(in.ConsumeIntegralInRange<size_t>(0, 8));
    std::string reply = zvfuzz::TakeText(in);
    // The long texts go past 70 KB, more than one request of the protocol.
    if (reply.size() > 65536) {
        const std::string unit = reply.substr(0, 4096);
        while (reply.size() < 72 * 1024) reply += unit;
    }

    auto exact = zvfuzz::Exact(reply, false);
    const std::string text = zvcommon::ReceivedText(kind, exact.get(), reply.size());
    CheckReceived(kind, reply, text);

    if (kind != TextKind::kNone) {
        zvcommon::IncomingText pieces;
        pieces.Begin(kind);
        size_t at = 0;
        for (size_t i = 0; at < reply.size(); ++i) {
            size_t n = cuts.empty() ? reply.size() : cuts[i % cuts.size()] + (i >= cuts.size() ? 4096 : 0);
            n = std::min(n, reply.size() - at);
            pieces.Add(exact.get() + at, n);
            at += n;
        }
        pieces.Finish();
        ZV_FUZZ_CHECK(std::string(pieces.data(), pieces.size()) == text);
    }

    // The insertion over [from, to) of the source.
    zvtext::StringSourceCore source(document.data(), static_cast<int>(document.size()));
    long start = from, end = to;
    zvtext::NormalizeRange(&start, &end, static_cast<long>(document.size()));
    const std::string expected = document.substr(0, static_cast<size_t>(start)) + text +
                                 document.substr(static_cast<size_t>(end));
    auto bytes = zvfuzz::Exact(text, false);
    source.Replace(from, to, bytes.get(), static_cast<int>(text.size()));
    ZV_FUZZ_CHECK(source.Check().empty());
    ZV_FUZZ_CHECK(source.Text() == expected);
    return 0;
}
