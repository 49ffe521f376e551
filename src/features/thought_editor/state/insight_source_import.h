// Dropping a source note onto its insight's document: the blocks the source becomes (its title
// as a small heading, its text line by line, the last line ending with the linked citation
// "[n]"), where they go, and the import's order of writes behind the insight store's two calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "db/gen/thoughts.h"
#include "document/document.h"

namespace kestrova::thought_editor {

// The text, a blank when it is not empty, then "[n]" carrying the citation link.
AttributedText citedText(const std::string& text, int n);

// The blocks for a source and its citation number, each with a new id.
std::vector<BlockPtr> sourceImportNodes(const db::Thought& source, int n);

// A source is taken only by its own insight, and not while a cloud version is previewed.
bool acceptsInsightSource(const db::Thought& source, std::int64_t openNoteId,
                          bool previewingRemoteChange);

// What a dragged source carries while it is dragged ("<source id>,<insight id>", the insight
// part empty for a note that belongs to none): enough to accept or refuse it while it hovers.
inline constexpr const char* kInsightSourceDragTarget = "application/x-kestrova-insight-source";
struct InsightSourceDrag {
    std::int64_t sourceId = 0;
    std::optional<std::int64_t> insightId;
    friend bool operator==(const InsightSourceDrag&, const InsightSourceDrag&) = default;
};
std::string encodeInsightSourceDrag(const db::Thought& source);
// None for anything that is not two decimal ids (the second may be empty).
std::optional<InsightSourceDrag> decodeInsightSourceDrag(std::string_view text);
bool acceptsInsightSourceDrag(const InsightSourceDrag& drag, std::int64_t openNoteId,
                              bool previewingRemoteChange);

// The insight store's calls the import needs (the insights feature provides them).
struct InsightSourcePorts {
    // The source's citation number, given now when it has none.
    std::function<Task<int>(std::int64_t sourceId)> ensureCitationNumber;
    std::function<Task<void>(std::int64_t sourceId)> markSourceIngested;
    // The live source of `insightId` cited as [n]; none when no source holds that number.
    std::function<Task<std::optional<std::int64_t>>(std::int64_t insightId, int n)> citedSource;
};

}  // namespace kestrova::thought_editor
