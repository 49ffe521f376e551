// The notes as a graph for the star map: which notes are drawn, what each node carries and the
// links between them as directed edges (the star map walks its own neighbour lists built from
// them). Body-derived values (word count, kind, link targets) are cached per note by a signature
// of times, version and lengths, so a rebuild after one edit re-reads one body. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"

namespace kestrova::notes {

enum class GraphNodeKind { thought, note, project, task };

struct GraphNode {
    std::int64_t id = 0;
    GraphNodeKind kind = GraphNodeKind::thought;
    bool isInsight = false;
    std::int64_t absorbedCount = 0;
    std::string title;
    std::string excerpt;  // plain text, at most 1600 UTF-16 units
    bool hasSchedule = false;
    bool hasReminder = false;
    std::int64_t wordCount = 0;
    std::int64_t absorbedWordCount = 0;
    std::int64_t backlinkCount = 0;
    std::int64_t linkCount = 0;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<std::int64_t> riverId;
    std::optional<std::int64_t> riverColor;
};

struct GraphEdge {
    std::int64_t from = 0;
    std::int64_t to = 0;
    friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

struct GraphSnapshot {
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;
    std::map<std::int64_t, std::size_t> indexById;  // into `nodes`
    const GraphNode* node(std::int64_t id) const;
};

// The trimmed title; else the plain text's first line; else "Untitled"; cut to 60 units + "…".
std::string graphTitleOf(const db::Thought& note);

GraphSnapshot buildGraphSnapshot(const std::vector<db::River>& rivers, bool includeSensitive,
                                 const std::vector<db::Thought>& thoughts);

// For tests: how many notes had their body-derived values computed.
std::int64_t graphDerivationCount();

}  // namespace kestrova::notes
