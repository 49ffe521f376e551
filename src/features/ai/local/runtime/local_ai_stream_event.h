// The events of one model reply as the chat consumes them (text, reasoning, status lines, tool
// activity, context usage, provider state, completion), with the values they carry: inference
// totals, tool activity lines and the timing of a relay request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrova::ai {

// Reading and generation totals of a generation (or of a whole turn).
struct AiInferenceMetrics {
    std::int64_t readTokens = 0;
    std::int64_t generatedTokens = 0;
    std::int64_t readDurationMs = 0;
    std::int64_t generationDurationMs = 0;

    AiInferenceMetrics add(const AiInferenceMetrics& other) const {
        return {readTokens + other.readTokens, generatedTokens + other.generatedTokens,
                readDurationMs + other.readDurationMs,
                generationDurationMs + other.generationDurationMs};
    }
    bool operator==(const AiInferenceMetrics&) const = default;
};

// Timing of one request to the hosted AI relay; every time in whole milliseconds, absent when
// not measured. The two maps hold the relay's and the provider's own phase times.
struct AiRequestLatency {
    std::optional<std::int64_t> requestSaveMs;
    std::optional<std::int64_t> signInTokenMs;
    std::optional<std::int64_t> relayResponseMs;
    std::optional<std::int64_t> appFirstEventMs;
    std::optional<std::int64_t> appFirstOutputMs;
    std::map<std::string, std::int64_t> relayTiming;     // setupMs, authMs, readMs, modelMs, holdMs
    std::map<std::string, std::int64_t> providerTiming;  // headersMs, firstEventMs, ...
};

// One compact line of the activity list.
struct AiActivityLine {
    std::string tool;
    std::string verb;
    std::string preview;
    std::optional<std::int64_t> elapsedMs;
    std::optional<std::string> error;
    std::vector<std::string> notes;
    bool operator==(const AiActivityLine&) const = default;
};

enum class AiToolActivityState { running, done, failed };

// One step of the tool loop as the chat shows it; a later activity with the same id updates it.
struct AiToolActivity {
    std::string id;
    std::string message;
    AiToolActivityState state = AiToolActivityState::running;
    std::string details;
    std::optional<AiActivityLine> line;
    // Text the model wrote before calling functions, which the chat removes from the reply.
    std::optional<std::string> leftOutText;
    bool operator==(const AiToolActivity&) const = default;
};

struct LocalAiTextEvent {
    std::string text;
};
struct LocalAiThinkingEvent {
    std::string text;
};
struct LocalAiStatusEvent {
    std::string message;
};
struct LocalAiToolActivityEvent {
    AiToolActivity activity;
};
struct LocalAiContextUsageEvent {
    std::int64_t usedTokens = 0;
    std::int64_t windowTokens = 0;
    std::optional<std::int64_t> compactAtTokens;
    std::int64_t compactions = 0;
};
struct LocalAiProviderStateEvent {
    std::string providerStateJson;
};
struct LocalAiCompletionEvent {
    bool mayBeIncomplete = false;
    AiInferenceMetrics metrics;
};

using LocalAiStreamEvent = std::variant<LocalAiTextEvent, LocalAiThinkingEvent, LocalAiStatusEvent,
                                        LocalAiToolActivityEvent, LocalAiContextUsageEvent,
                                        LocalAiProviderStateEvent, LocalAiCompletionEvent>;

}  // namespace kestrova::ai
