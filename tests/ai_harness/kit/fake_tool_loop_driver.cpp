/*
 * Plays back scripted segments and utility results while recording what the tool loop asks for.
 * Segments and utility results are taken from the front of their queues, and an empty queue gives
 * a plain ending instead of an error. Submissions are numbered by their place in the list, and
 * clearing uses that number to replace a stored text. The two clearing methods wrap the base
 * class's versions to note which ordinals were touched.
 */
#include "ai_harness/kit/fake_tool_loop_driver.h"

#include <stdexcept>

#include "core/async/stream_controller.h"

namespace kestrova::ai::testing {

Stream<AiSegmentEvent> FakeToolLoopDriver::nextSegment() {
    ++segmentsRequested;
    if (segments_.empty()) {
        // Past the end of the script the loop gets a bare, untruncated completion, so a run that
        // asks for more segments still ends.
        return streamFromValues<AiSegmentEvent>({done()});
    }
    std::vector<AiSegmentEvent> events = std::move(segments_.front());
    segments_.pop_front();
    return streamFromValues(std::move(events));
}

Task<void> FakeToolLoopDriver::stopGeneration() {
    ++stopGenerations;
    co_return;
}

Task<void> FakeToolLoopDriver::submitResult(AiFunctionCall call,
                                            std::optional<std::string> providerCallId,
                                            Json result) {
    // Read before the push, so it equals the index of the new entry: the third submission gets 2.
    const int ordinal = static_cast<int>(submissions.size());
    submissions.push_back(FakeSubmission{ordinal, std::move(call), std::move(providerCallId),
                                         result, jsonTextForEstimate(result), false});
    co_return;
}

Task<std::optional<AiCompactionReport>> FakeToolLoopDriver::submitAfterUtility(
    AiFunctionCall call, std::vector<AiSubmittedToolResult> roundResults,
    std::optional<std::string> providerCallId, Json result,
    std::vector<AiToolWorkLogEntry> workLog) {
    (void)roundResults;
    (void)workLog;
    const int ordinal = static_cast<int>(submissions.size());
    submissions.push_back(FakeSubmission{ordinal, std::move(call), std::move(providerCallId),
                                         result, jsonTextForEstimate(result), true});
    // The scripted report is copied, not consumed, so later calls return it again until a test
    // changes it.
    co_return utilityReport_;
}

Task<void> FakeToolLoopDriver::addInstruction(std::string text) {
    instructions.push_back(std::move(text));
    co_return;
}

Task<void> FakeToolLoopDriver::continueReply(std::string text) {
    continuations.push_back(std::move(text));
    co_return;
}

Task<std::optional<AiCompactionReport>> FakeToolLoopDriver::compactAfterOverflow(
    std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
    std::vector<AiToolWorkLogEntry> workLog) {
    // Declining returns before the base class runs, so no text changes and no entry is added to
    // the list of clearings.
    if (declineClearing_) {
        co_return std::nullopt;
    }
    // Starts an empty group; clearResultContent adds to it while the base method runs, and the
    // finished group is stored as one clearing, even if it stayed empty.
    clearing_.clear();
    auto report = co_await AiToolLoopDriver::compactAfterOverflow(toClear, toKeep, workLog);
    clears.push_back(clearing_);
    co_return report;
}

Task<std::optional<AiCompactionReport>> FakeToolLoopDriver::clearResults(
    std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
    std::vector<AiToolWorkLogEntry> workLog) {
    if (declineClearing_) {
        co_return std::nullopt;
    }
    clearing_.clear();
    auto report = co_await AiToolLoopDriver::clearResults(toClear, toKeep, workLog);
    clears.push_back(clearing_);
    co_return report;
}

void FakeToolLoopDriver::clearResultContent(int ordinal) {
    // Recorded before the range check, so a test also sees an ordinal that matches no submission.
    clearing_.push_back(ordinal);
    if (ordinal >= 0 && ordinal < static_cast<int>(submissions.size())) {
        // Only the text is replaced; the JSON result stays as submitted for later checks.
        submissions[static_cast<std::size_t>(ordinal)].content = kClearedResultText;
    }
}

Task<void> FakeToolLoopDriver::suspendForUtility() {
    ++suspends;
    co_return;
}

Task<void> FakeToolLoopDriver::resumeAfterUtility(std::vector<AiSubmittedToolResult> liveResults,
                                                  std::vector<AiToolWorkLogEntry> workLog) {
    (void)liveResults;
    (void)workLog;
    ++resumes;
    co_return;
}

Task<AiUtilityGenerationResult> FakeToolLoopDriver::generateUtility(
    AiUtilityGenerationRequest request) {
    // Kept before a possible failure, so a failed request is recorded too.
    utilityRequests.push_back(std::move(request));
    if (failUtility_) {
        // The failure applies once. It leaves the queued results alone, so the next request gets
        // the one this call would have had.
        failUtility_ = false;
        throw std::runtime_error("utility generation failed");
    }
    if (utilityResults_.empty()) {
        co_return AiUtilityGenerationResult{"continue", {}};
    }
    AiUtilityGenerationResult result = std::move(utilityResults_.front());
    utilityResults_.pop_front();
    co_return result;
}

}  // namespace kestrova::ai::testing
