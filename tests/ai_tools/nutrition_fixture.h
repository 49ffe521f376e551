// Shared helpers of the nutrition tests: the small checked-in table, gzip-compressed the way
// the shipped snapshot is, and a table built from a JSON text in a test.
#pragma once

#include <zlib.h>
#include "support/test_paths.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "features/nutrition/nutrition_dataset.h"

namespace kestrova::nutrition::testing {

inline std::string gzip(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

inline std::string fixtureJson() {
    std::ifstream in(std::string(KESTROVA_SOURCE_DIR) +
                     "/tests/ai_tools/fixtures/matvaretabellen_small.json");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string fixtureGzip() {
    return gzip(fixtureJson());
}

inline NutritionDataset fixtureDataset() {
    return decodeNutritionSnapshot(fixtureGzip());
}

}  // namespace kestrova::nutrition::testing
