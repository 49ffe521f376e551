// The filters between a LiteRT-LM chat's reply pieces and the tool loop's segment events: the
// guard that turns a tool call written as plain JSON text into calls, the stitcher that removes
// the overlap when a cut reply is continued, and the policy that says whether a reply was cut.
// Characters are counted in UTF-16 code units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/local/functions/ai_function_types.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

struct GemmaToolCallGuardResult {
    std::vector<AiFunctionCall> calls;
    std::string text;  // shown after the calls
};

// Holds back text that may be a JSON object with a "tool_calls" list.
class GemmaToolCallStreamGuard {
  public:
    std::vector<std::string> add(const std::string& chunk);
    GemmaToolCallGuardResult finish(bool hasNativeCalls);

  private:
    std::string held_;
    bool released_ = false;
    bool sawToolCall_ = false;
};

// The calls of a JSON object with a "tool_calls" list at the start of `text`, and the text after
// it; none when the text holds no such object.
std::optional<GemmaToolCallGuardResult> parseJsonToolCall(const std::string& text);
// Same name and deeply equal arguments.
bool sameCall(const AiFunctionCall& a, const AiFunctionCall& b);

class GemmaContinuationStreamStitcher {
  public:
    static constexpr std::size_t kPendingThreshold = 256;
    static constexpr std::size_t kMaxOverlap = 2048;

    explicit GemmaContinuationStreamStitcher(std::string base) : base_(std::move(base)) {}
    std::vector<std::string> add(const std::string& text);
    std::vector<std::string> finish();

  private:
    std::vector<std::string> flush();

    std::string base_;
    std::string pending_;
    bool resolved_ = false;
};

// Ends inside a code block, an open tag, an open brace, or without closing punctuation.
bool looksTruncated(const std::string& text);

struct GemmaContinuationDecision {
    bool needsContinuation = false;
};

struct GemmaGenerationContinuationPolicy {
    static GemmaContinuationDecision decide(const std::string& rawText, std::int64_t generatedAfter,
                                            std::int64_t generatedBefore, int outputReserve);
};

// The chat's running totals at one moment.
struct LiteRtRuntimeStats {
    std::int64_t tokensRead = 0;
    std::int64_t tokensGenerated = 0;
    std::optional<double> timeToFirstTokenMs;
    std::optional<double> decodeTokensPerSecond;
};

// What one segment read and generated, from the totals before and after it and its duration.
AiInferenceMetrics liteRtSegmentMetrics(const LiteRtRuntimeStats& before,
                                        const LiteRtRuntimeStats& after, std::int64_t elapsedMs);

// Line breaks unified, control characters removed, whitespace runs other than line feeds made
// one space, trimmed.
std::string normalizeLiteRtText(const std::string& text);

}  // namespace kestrova::ai
