#include "features/settings_screen/data_hub/services/export_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstddef>

namespace kestrova::settings_data {
namespace {

// The smallest power of two (as a bit count) that holds `size`.
int bitsFor(std::size_t size) {
    return static_cast<int>(std::bit_width(std::max<std::size_t>(size, 1) - 1));
}

}  // namespace

DeflatedBytes deflateExportBytes(std::string_view text) {
    DeflatedBytes out;
    out.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    // A window longer than the text (zlib keeps 262 bytes of look-ahead out of it) finds every
    // match a full one would; a symbol buffer (2^(memLevel + 6)) that holds the whole text
    // keeps it one block.
    const int windowBits = std::clamp(bitsFor(text.size() + 262), 9, MAX_WBITS);
    const int memLevel = std::clamp(bitsFor(text.size()) - 6, 1, MAX_MEM_LEVEL);
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -windowBits, memLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return out;
    }
    out.data.resize(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data.data());
    z.avail_out = static_cast<uInt>(out.data.size());
    out.ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.data.resize(z.total_out);
    deflateEnd(&z);
    if (!out.ok) {
        out.data.clear();
    }
    return out;
}

}  // namespace kestrova::settings_data
