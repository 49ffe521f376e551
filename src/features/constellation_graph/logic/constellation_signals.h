// The light of a selected star: the links it crosses hop by hop, breadth first, each link once.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "notes/logic/notes_graph.h"

namespace kestrova::constellation {

struct SignalHop {
    std::int64_t from = 0;
    std::int64_t to = 0;
    int hop = 0;
    friend bool operator==(const SignalHop&, const SignalHop&) = default;
};

using HopList = std::vector<SignalHop>;

class ConstellationSignals {
  public:
    ConstellationSignals() = default;
    explicit ConstellationSignals(const notes::GraphSnapshot& snapshot);

    // Neighbour ids of each linked note, in link order; notes without links have no entry.
    const std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>>& neighbours() const {
        return order_;
    }
    const std::vector<std::int64_t>* neighboursOf(std::int64_t id) const;
    HopList hopsFrom(std::int64_t start, int maxHops) const;

  private:
    std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> order_;
    std::map<std::int64_t, std::size_t> index_;
};

}  // namespace kestrova::constellation
