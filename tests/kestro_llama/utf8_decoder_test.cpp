#include <gtest/gtest.h>

#include <vector>

#include "kestro_llama/utf8_stream_decoder.h"

namespace kestrova::llama {
namespace {

TEST(Utf8StreamDecoder, ReplacesEachIllFormedSubpartAndGoesOn) {
    struct Case {
        std::vector<std::string> pieces;
        std::string expected;
        std::size_t pending;
    };
    const std::string r(kReplacementCharacter);
    const std::vector<Case> cases{
        {{"\xC3", "\xA9"}, "\xC3\xA9", 0},              // split across pieces
        {{"a\xC3", "b"}, "a" + r + "b", 0},             // missing continuation
        {{"\x80x"}, r + "x", 0},                        // stray continuation
        {{"\xE0\x80"}, r + r, 0},                       // overlong: lead and byte apart
        {{"\xE2\x82", "\xC3\xA9"}, r + "\xC3\xA9", 0},  // cut sequence, then a whole one
        {{"\xFF\xFE"}, r + r, 0},
        {{"ok\xF0\x9F"}, "ok", 2},  // unfinished at the end is held
    };
    for (const auto& c : cases) {
        Utf8StreamDecoder decoder;
        std::string out;
        for (const auto& piece : c.pieces) {
            decoder.feed(piece, out);
        }
        EXPECT_EQ(out, c.expected) << c.pieces.front();
        EXPECT_EQ(decoder.pending(), c.pending);
    }
}

}  // namespace
}  // namespace kestrova::llama
