// Where the search model's work runs, as shares per compute unit ("gpu", "cpu").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::embeddings {

struct SearchModelPlacement {
    std::vector<std::pair<std::string, double>> shares;  // in report order

    // The largest share; the first among equals. None when empty.
    std::optional<std::pair<std::string, double>> dominant() const {
        std::optional<std::pair<std::string, double>> best;
        for (const auto& share : shares) {
            if (!best || share.second > best->second) {
                best = share;
            }
        }
        return best;
    }
    bool operator==(const SearchModelPlacement&) const = default;
};

// llama.cpp runs every layer on one device: all the work is there.
inline SearchModelPlacement placementOnDevice(const std::string& device) {
    return {{{device, 1.0}}};
}

}  // namespace kestrova::embeddings
