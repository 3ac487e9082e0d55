#include "incoming_text.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "text_blocks.h"

namespace zvcommon {

namespace {

// How many bytes a UTF-8 sequence with this lead byte has (1 for any byte
// that starts none).
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

bool IsUtf8Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the longest start of `bytes` that ends with a whole
// character: a character that the end cuts off waits for the next piece.
size_t WholeUtf8Prefix(const char *bytes, size_t length) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    size_t lead = length;
    while (lead > 0 && length - lead < 3 && IsUtf8Continuation(s[lead - 1])) --lead;
    if (lead == 0) return length;
    --lead;  // the byte before the continuation bytes
    return lead + Utf8SequenceLength(s[lead]) > length ? lead : length;
}

}  // namespace

void IncomingText::Block::Append(const char *from, size_t length) {
    if (length == 0) return;
    if (length > room - size) {
        size_t want = room + room / 2;
        if (want < size + length) want = size + length;
        if (want < 4096) want = 4096;
        char *grown = ReallocTextBlock(bytes, size, want);
        if (grown == nullptr) throw std::bad_alloc();
        bytes = grown;
        room = want;
    }
    std::memcpy(bytes + size, from, length);
    size += length;
}

void IncomingText::Block::Free() {
    FreeTextBlock(bytes);
    bytes = nullptr;
    size = room = 0;
}

IncomingText::~IncomingText() { Free(); }

IncomingText::IncomingText(IncomingText &&other) noexcept { *this = std::move(other); }

IncomingText &IncomingText::operator=(IncomingText &&other) noexcept {
    if (this != &other) {
        Free();
        kind_ = other.kind_;
        decoded_ = other.decoded_;
        pending_ = other.pending_;
        other.decoded_ = Block();
        other.pending_ = Block();
        other.kind_ = TextKind::kNone;
    }
    return *this;
}

void IncomingText::Free() {
    decoded_.Free();
    pending_.Free();
}

void IncomingText::Begin(TextKind kind) {
    Free();
    kind_ = kind;
}

void IncomingText::Keep(const char *bytes, size_t length) {
    if (length > kMaxSize - decoded_.size) throw std::length_error("text too long");
    decoded_.Append(bytes, length);
}

// Decodes whole characters of the kind into the text.
void IncomingText::Decode(const char *bytes, size_t length) {
    if (length == 0) return;
    if (kind_ == TextKind::kString || kind_ == TextKind::kText) {
        // The bytes as they are, without their NULs, straight into the text.
        const char *end = bytes + length;
        while (bytes < end) {
            const char *nul = static_cast<const char *>(std::memchr(bytes, '\0', end - bytes));
            const char *stop = nul ? nul : end;
            Keep(bytes, stop - bytes);
            bytes = nul ? nul + 1 : end;
        }
        return;
    }
    const std::string text = ReceivedPiece(kind_, bytes, length);
    Keep(text.data(), text.size());
}

void IncomingText::Add(const char *bytes, size_t length) {
    if (kind_ == TextKind::kCompound) {
        // Its designations hold across pieces: read once it is whole.
        if (length > kMaxSize - pending_.size) throw std::length_error("text too long");
        pending_.Append(bytes, length);
        return;
    }
    if (kind_ != TextKind::kUtf8) {
        Decode(bytes, length);
        return;
    }
    if (pending_.size > 0) {
        // The end of a character the last piece cut off.
        const size_t need = Utf8SequenceLength(static_cast<unsigned char>(pending_.bytes[0]));
        size_t take = 0;
        while (take < length && pending_.size + take < need &&
               IsUtf8Continuation(static_cast<unsigned char>(bytes[take])))
            ++take;
        pending_.Append(bytes, take);
        bytes += take;
        length -= take;
        if (pending_.size < need && length == 0) return;
        Decode(pending_.bytes, pending_.size);
        pending_.size = 0;
    }
    const size_t whole = WholeUtf8Prefix(bytes, length);
    Decode(bytes, whole);
    pending_.Append(bytes + whole, length - whole);
}

void IncomingText::Finish() {
    if (pending_.size > 0) {
        Block raw = pending_;
        pending_ = Block();
        try {
            Decode(raw.bytes, raw.size);
        } catch (...) {
            raw.Free();
            throw;
        }
        raw.Free();
    }
    // A bracket's direction depends on the text around it: decided once
    // the text is whole.
    if (kind_ == TextKind::kUtf8 || kind_ == TextKind::kCompound) SettleBrackets(decoded_.bytes, decoded_.size);
}

}  // namespace zvcommon
