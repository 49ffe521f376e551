// Small hand-made notes graphs for the star map's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "notes/logic/notes_graph.h"

namespace kestrova::constellation::testing {

inline notes::GraphNode node(std::int64_t id, std::optional<std::int64_t> river = std::nullopt) {
    notes::GraphNode n;
    n.id = id;
    n.title = "Note " + std::to_string(id);
    n.riverId = river;
    return n;
}

// Nodes 1..count (or the given ones) and the links between them, counts filled in.
inline notes::GraphSnapshot snapshotOf(std::vector<notes::GraphNode> nodes,
                                       std::vector<std::pair<std::int64_t, std::int64_t>> links) {
    notes::GraphSnapshot s;
    s.nodes = std::move(nodes);
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        s.indexById[s.nodes[i].id] = i;
    }
    for (auto [a, b] : links) {
        s.edges.push_back({a, b});
        if (auto it = s.indexById.find(b); it != s.indexById.end()) {
            ++s.nodes[it->second].backlinkCount;
            ++s.nodes[it->second].linkCount;
        }
        if (auto it = s.indexById.find(a); it != s.indexById.end()) {
            ++s.nodes[it->second].linkCount;
        }
    }
    return s;
}

inline std::vector<notes::GraphNode> nodes(std::int64_t count) {
    std::vector<notes::GraphNode> out;
    for (std::int64_t i = 1; i <= count; ++i) {
        out.push_back(node(i));
    }
    return out;
}

}  // namespace kestrova::constellation::testing
