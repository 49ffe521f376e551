// A scripted tool-loop driver for tests: each segment is a list of events given in advance;
// every submission (with its ordinal), instruction, continuation, clearing, utility generation
// and the tool-use-ended flag is recorded for the test to check.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/services/ai_tool_loop_driver.h"

namespace kestrova::ai::testing {

// One tool result as the loop handed it over. It holds the result twice because clearing
// overwrites the text and leaves the JSON.
struct FakeSubmission {
    // Equal to the entry's index in submissions, which clearing relies on; removing or reordering
    // entries would break it.
    int ordinal = 0;
    AiFunctionCall call;
    std::optional<std::string> providerCallId;
    Json result;
    std::string content;  // the result's JSON text, or the cleared placeholder
    // Tells which of the two submit methods delivered the result.
    bool afterUtility = false;
};

// A test scripts this driver first, runs the loop against it, then reads the public records. The
// records are never reset by the driver, so they add up over its whole life.
class FakeToolLoopDriver : public AiToolLoopDriver {
  public:
    // Scripting.
    void addSegment(std::vector<AiSegmentEvent> events) { segments_.push_back(std::move(events)); }
    // Results are handed out in the order added, one for each utility request that doesn't fail.
    void addUtilityResult(AiUtilityGenerationResult result) {
        utilityResults_.push_back(std::move(result));
    }
    // A flag, not a count: calling it twice before a request still causes one failure.
    void failNextUtility() { failUtility_ = true; }
    void setUtilityReport(std::optional<AiCompactionReport> report) { utilityReport_ = report; }
    // Stays in force until set back, unlike the single utility failure, and covers both ways of
    // clearing.
    void setClearingDeclined(bool declined) { declineClearing_ = declined; }
    // Takes a function instead of a value, so the wait can change between queries, for example
    // from a long wait to zero.
    void setCapacityWait(std::function<std::chrono::milliseconds()> wait) {
        capacity_ = std::move(wait);
    }

    // Segment helpers.
    static AiSegmentEvent text(std::string text) { return AiSegmentTextEvent{std::move(text)}; }
    static AiSegmentEvent thinking(std::string text) {
        return AiSegmentThinkingEvent{std::move(text)};
    }
    // Without an id the call carries none, which lets a test cover providers that don't number
    // their calls.
    static AiSegmentEvent call(std::string name, Json arguments = Json::object(),
                               std::optional<std::string> id = std::nullopt) {
        return AiSegmentToolCallEvent{
            AiFunctionCall{std::move(name), std::move(arguments), std::move(id)}};
    }
    // Pass true to play a segment that was cut off; the default is a normal ending.
    static AiSegmentEvent done(bool truncated = false) {
        return AiSegmentCompletionEvent{truncated, {}, std::nullopt};
    }

    // Records.
    std::vector<FakeSubmission> submissions;
    std::vector<std::string> instructions;
    std::vector<std::string> continuations;
    // Two clearings of results 0 and 1, then 2, are kept as {{0, 1}, {2}}, so a test can tell them
    // from a single larger one.
    std::vector<std::vector<int>> clears;  // ordinals asked to clear, per clearing
    std::vector<AiUtilityGenerationRequest> utilityRequests;
    // Also counts requests made after the script ran out, so it can exceed the number of segments
    // added.
    int segmentsRequested = 0;
    int stopGenerations = 0;
    int suspends = 0;
    int resumes = 0;
    // Holds the latest value only; earlier changes are not kept.
    bool toolUseEnded = false;

    Stream<AiSegmentEvent> nextSegment() override;
    Task<void> stopGeneration() override;
    Task<void> submitResult(AiFunctionCall call, std::optional<std::string> providerCallId,
                            Json result) override;
    Task<std::optional<AiCompactionReport>> submitAfterUtility(
        AiFunctionCall call, std::vector<AiSubmittedToolResult> roundResults,
        std::optional<std::string> providerCallId, Json result,
        std::vector<AiToolWorkLogEntry> workLog) override;
    Task<void> addInstruction(std::string text) override;
    Task<void> continueReply(std::string text) override;
    Task<std::optional<AiCompactionReport>> compactAfterOverflow(
        std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
        std::vector<AiToolWorkLogEntry> workLog) override;
    Task<std::optional<AiCompactionReport>> clearResults(
        std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
        std::vector<AiToolWorkLogEntry> workLog) override;
    Task<void> suspendForUtility() override;
    Task<void> resumeAfterUtility(std::vector<AiSubmittedToolResult> liveResults,
                                  std::vector<AiToolWorkLogEntry> workLog) override;
    Task<AiUtilityGenerationResult> generateUtility(AiUtilityGenerationRequest request) override;
    void setToolUseEnded(bool ended) override { toolUseEnded = ended; }
    std::chrono::milliseconds capacityWait() const override {
        // Calling an empty std::function would throw, so an unset wait is reported as zero.
        return capacity_ ? capacity_() : std::chrono::milliseconds(0);
    }

  protected:
    // Reached through the base class's clearing methods, which is why those are wrapped and not
    // replaced.
    void clearResultContent(int ordinal) override;

  private:
    std::deque<std::vector<AiSegmentEvent>> segments_;
    std::deque<AiUtilityGenerationResult> utilityResults_;
    bool failUtility_ = false;
    bool declineClearing_ = false;
    std::optional<AiCompactionReport> utilityReport_;
    std::function<std::chrono::milliseconds()> capacity_;
    // The group being collected by the clearing in progress. There is just one, so two clearings
    // must not overlap on the same driver.
    std::vector<int> clearing_;
};

}  // namespace kestrova::ai::testing
