#include "kestro_llama/utf8_stream_decoder.h"

#include <cstdint>

namespace kestrova::llama {
namespace {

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

void Utf8StreamDecoder::start(unsigned char byte, std::string& out) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
        return;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        need_ = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        need_ = 3;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        need_ = 4;
    } else {
        out += kReplacementCharacter;  // a stray continuation byte or a byte never used
        return;
    }
    pending_.assign(1, static_cast<char>(byte));
}

void Utf8StreamDecoder::feed(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (need_ == 0) {
            start(byte, out);
            continue;
        }
        const bool allowed = pending_.size() == 1
                                 ? secondByteAllowed(static_cast<uint8_t>(pending_[0]), byte)
                                 : (byte >= 0x80 && byte <= 0xBF);
        if (!allowed) {
            // The sequence so far is one ill-formed subpart; this byte starts afresh.
            out += kReplacementCharacter;
            pending_.clear();
            need_ = 0;
            start(byte, out);
            continue;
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
