// Text received from another program, decoded into the widgets' codeset
// as its pieces come in (an incremental selection reply comes in many),
// so that a big paste never holds its raw bytes and its text at once.
// X-free, so that the decoding in pieces can be fuzzed against the whole.
#ifndef ZARVEX_WIDGETS_TRANSFER_INCOMING_TEXT_H
#define ZARVEX_WIDGETS_TRANSFER_INCOMING_TEXT_H

#include <cstddef>

#include "textcodec.h"

namespace zvcommon {

// Text received from a selection, decoded into the widgets' codeset (no
// NUL bytes) as its pieces come in, held in one text block.
class IncomingText {
  public:
    // The most a text of the widgets can hold.
    static constexpr size_t kMaxSize = 0x7FFFFFFE;

    IncomingText() = default;
    ~IncomingText();
    IncomingText(IncomingText &&other) noexcept;
    IncomingText &operator=(IncomingText &&other) noexcept;
    IncomingText(const IncomingText &) = delete;
    IncomingText &operator=(const IncomingText &) = delete;

    // Starts over, for a reply of this kind (not kNone).
    void Begin(TextKind kind);
    // One piece of the reply.  Throws std::bad_alloc, and std::length_error
    // past kMaxSize.
    void Add(const char *bytes, size_t length);
    // The reply is whole (compound text is decoded here, and the brackets
    // of UTF-8 and compound text settled).  Throws as Add.
    void Finish();

    const char *data() const { return decoded_.size ? decoded_.bytes : ""; }
    size_t size() const { return decoded_.size; }

  private:
    // A growing text block.
    struct Block {
        char *bytes = nullptr;
        size_t size = 0, room = 0;
        void Append(const char *from, size_t length);
        void Free();
    };
    void Decode(const char *bytes, size_t length);
    void Keep(const char *bytes, size_t length);
    void Free();

    TextKind kind_ = TextKind::kNone;
    Block decoded_;
    Block pending_;  // an unfinished UTF-8 character; all compound text so far
};

}  // namespace zvcommon

#endif
