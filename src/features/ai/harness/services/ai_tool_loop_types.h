// The values that cross between the tool loop and a runtime's driver: the events of one model
// segment, results handed to the model, compaction reports, and the work log that stands in for
// results once they have left the model's context.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"
#include "features/ai/local/functions/ai_function_types.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

// A piece of raw model output, not yet filtered.
struct AiSegmentTextEvent {
    std::string text;
};
// A piece of reasoning the runtime delivered apart from the text.
struct AiSegmentThinkingEvent {
    std::string text;
};
// A call the runtime parsed itself; `call.providerCallId` is the id its answer must carry.
struct AiSegmentToolCallEvent {
    AiFunctionCall call;
};
// The segment ended; `truncated` when generation stopped at the output limit.
struct AiSegmentCompletionEvent {
    bool truncated = false;
    AiInferenceMetrics metrics;
    std::optional<AiRequestLatency> latency;
};

using AiSegmentEvent = std::variant<AiSegmentTextEvent, AiSegmentThinkingEvent,
                                    AiSegmentToolCallEvent, AiSegmentCompletionEvent>;

// A result as the model saw it; `ordinal` is its place in the order of submission (-1 inside a
// compaction) and `tokens` ceil(characters of its JSON text ÷ 3).
struct AiSubmittedToolResult {
    int ordinal = 0;
    AiFunctionCall call;
    Json result;
    int tokens = 0;
};

struct AiCompactionReport {
    int retainedTokens = 0;
    bool rebuilt = false;
};

// One finished call, in one line.
struct AiToolWorkLogEntry {
    std::string name;
    Json arguments = Json::object();
    std::string summary;
};

// name + " " + arguments as JSON + ": " + summary.
std::string formatWorkLogEntry(const AiToolWorkLogEntry& entry);

}  // namespace kestrova::ai
