// Bound-parameter lists for IN (...) clauses. Long id lists are read in chunks so that no
// statement exceeds SQLite's limit on bound parameters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace kestrova::db::detail {

inline constexpr std::size_t kMaxIdsPerStatement = 900;

// "?, ?, ?" for n parameters.
inline std::string placeholders(std::size_t n) {
    std::string out;
    out.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        out += i == 0 ? "?" : ", ?";
    }
    return out;
}

// Calls fn(first, last) for consecutive ranges of at most `chunk` elements.
template <typename Container, typename F>
void forEachChunk(const Container& items, std::size_t chunk, F&& fn) {
    auto it = items.begin();
    std::size_t left = items.size();
    while (left > 0) {
        const std::size_t n = std::min(left, chunk);
        auto end = std::next(it, static_cast<std::ptrdiff_t>(n));
        fn(it, end);
        it = end;
        left -= n;
    }
}

}  // namespace kestrova::db::detail
