// One archive entry deflated ahead of libzip: the raw deflate stream with the size and CRC the
// ZIP records, so the encoder copies it instead of compressing on its one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::settings_data {

struct DeflatedBytes {
    std::string data;  // raw deflate (no zlib header)
    std::uint32_t crc = 0;
    bool ok = false;  // false: not deflated, the encoder leaves it to libzip
};

// Deflated at libzip's level, with a window and tables sized to the text: a note of a few
// hundred bytes needs none of the 256 KB state a full window sets up and clears.
DeflatedBytes deflateExportBytes(std::string_view text);

}  // namespace kestrova::settings_data
