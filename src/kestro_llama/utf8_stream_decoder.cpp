#include "kestro_llama/utf8_stream_decoder.h"

#include <cstdint>

namespace kestrova::llama {
namespace {

[[noreturn]] void fail(const char* what, std::size_t offset) {
    throw Utf8DecodeError(std::string(what) + " (at offset " + std::to_string(offset) + ")");
}

// The allowed range of the second byte, which rules out overlong forms, surrogates and values
// above U+10FFFF.
bool secondByteAllowed(uint8_t lead, uint8_t second) {
    switch (lead) {
        case 0xE0:
            return second >= 0xA0 && second <= 0xBF;
        case 0xED:
            return second >= 0x80 && second <= 0x9F;
        case 0xF0:
            return second >= 0x90 && second <= 0xBF;
        case 0xF4:
            return second >= 0x80 && second <= 0x8F;
        default:
            return second >= 0x80 && second <= 0xBF;
    }
}

}  // namespace

void Utf8StreamDecoder::feed(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        const std::size_t at = offset_++;
        if (need_ == 0) {
            if (byte < 0x80) {
                out += c;
                continue;
            }
            if (byte >= 0xC2 && byte <= 0xDF) {
                need_ = 2;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                need_ = 3;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                need_ = 4;
            } else {
                fail(byte >= 0x80 && byte <= 0xBF ? "Unexpected continuation byte"
                                                  : "Invalid UTF-8 start byte",
                     at);
            }
            pending_.assign(1, c);
            continue;
        }
        const bool allowed = pending_.size() == 1
                                 ? secondByteAllowed(static_cast<uint8_t>(pending_[0]), byte)
                                 : (byte >= 0x80 && byte <= 0xBF);
        if (!allowed) {
            fail("Missing continuation byte", at);
        }
        pending_ += c;
        if (pending_.size() == need_) {
            out += pending_;
            pending_.clear();
            need_ = 0;
        }
    }
}

}  // namespace kestrova::llama
