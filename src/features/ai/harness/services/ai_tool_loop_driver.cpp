/*
 * Gives a runtime's driver its fallback behaviour for the calls it need not override. Both
 * clearing entry points run the hook first, then clear results one by one through
 * clearResultContent and report the tokens that stay. A model-backed result goes through the
 * driver's own submitResult like any other, and the remaining defaults do nothing or return an
 * empty answer.
 */
#include "features/ai/harness/services/ai_tool_loop_driver.h"

namespace kestrova::ai {
namespace {

Task<std::optional<AiCompactionReport>> defaultClear(AiToolLoopDriver* driver,
                                                     std::vector<AiSubmittedToolResult> toClear,
                                                     std::vector<AiSubmittedToolResult> toKeep,
                                                     void (*clear)(AiToolLoopDriver*, int)) {
    // No report means no compaction took place, so the caller keeps its live results and counters
    // as they are.
    if (toClear.empty()) {
        co_return std::nullopt;
    }
    for (const auto& result : toClear) {
        clear(driver, result.ordinal);
    }
    // Only the kept results count: two of 300 and 500 tokens report 800. The flag is false because
    // the conversation was edited in place, not rebuilt, so the caller keeps its count of
    // generated tokens.
    int retained = 0;
    for (const auto& result : toKeep) {
        retained += result.tokens;
    }
    co_return AiCompactionReport{retained, false};
}

}  // namespace

Task<std::optional<AiCompactionReport>> AiToolLoopDriver::submitAfterUtility(
    AiFunctionCall call, std::vector<AiSubmittedToolResult> roundResults,
    std::optional<std::string> providerCallId, Json result,
    std::vector<AiToolWorkLogEntry> workLog) {
    (void)roundResults;
    (void)workLog;
    co_await submitResult(std::move(call), std::move(providerCallId), std::move(result));
    co_return std::nullopt;
}

Task<std::optional<AiCompactionReport>> AiToolLoopDriver::compactAfterOverflow(
    std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
    std::vector<AiToolWorkLogEntry> workLog) {
    (void)workLog;
    clearingHook();
    co_return co_await defaultClear(
        this, std::move(toClear), std::move(toKeep),
        [](AiToolLoopDriver* d, int ordinal) { d->clearResultContent(ordinal); });
}

Task<std::optional<AiCompactionReport>> AiToolLoopDriver::clearResults(
    std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
    std::vector<AiToolWorkLogEntry> workLog) {
    (void)workLog;
    clearingHook();
    co_return co_await defaultClear(
        this, std::move(toClear), std::move(toKeep),
        [](AiToolLoopDriver* d, int ordinal) { d->clearResultContent(ordinal); });
}

Task<void> AiToolLoopDriver::suspendForUtility() {
    co_return;
}

Task<void> AiToolLoopDriver::resumeAfterUtility(std::vector<AiSubmittedToolResult> liveResults,
                                                std::vector<AiToolWorkLogEntry> workLog) {
    (void)liveResults;
    (void)workLog;
    co_return;
}

std::optional<std::string> AiToolLoopDriver::describeUtilityError(std::exception_ptr error) const {
    (void)error;
    return std::nullopt;
}

void AiToolLoopDriver::setToolUseEnded(bool ended) {
    (void)ended;
}

std::chrono::milliseconds AiToolLoopDriver::capacityWait() const {
    return std::chrono::milliseconds(0);
}

// Does nothing by itself: a driver that uses the default clearing has to override this for the
// content to change.
void AiToolLoopDriver::clearResultContent(int ordinal) {
    (void)ordinal;
}

}  // namespace kestrova::ai
