// The loop guard (repeats, failures, idle rounds, forgetting and restoring) and the progress
// review (prompt, reading the answer, failure as "continue").
#include <gtest/gtest.h>

#include "ai_harness/kit/fake_tool_loop_driver.h"
#include "core/async/run_until_complete.h"
#include "features/ai/harness/services/ai_model_output_filter.h"
#include "features/ai/harness/services/ai_progress_review.h"
#include "features/ai/harness/services/ai_tool_loop_guard.h"

namespace kestrova::ai {
namespace {

// Shows the model's text as it came, so a review sees exactly what the driver streamed.
class PassThroughOutputFilter final : public AiOutputFilter {
  public:
    // Hands over the whole piece at once and holds nothing back, which is why finish has nothing
    // left to give.
    AiFilteredOutput add(const std::string& text) override {
        return AiFilteredOutput{text, {}, {}};
    }
    AiFilteredOutput finish() override { return {}; }
};

AiModelOutputFilterFactory passThroughFilterFactory() {
    return [] { return std::make_unique<PassThroughOutputFilter>(); };
}

Json parse(const char* text) {
    return Json::parse(text);
}

// The failed result shared by the streak checks; its "ok": false is what marks the call as failed.
const Json kFailed = parse(R"({"ok": false, "error": "x"})");

TEST(AiToolLoopGuardTest, RefusesTheThirdIdenticalCall) {
    AiToolLoopGuard guard;
    const Json a = parse(R"({"q": "x", "n": {"b": 1, "a": 2}})");
    // The same arguments with the keys in another order, in the nested object as well. The guard
    // must count both as one call, or a model could repeat itself by shuffling keys.
    const Json reordered = parse(R"({"n": {"a": 2, "b": 1}, "q": "x"})");
    EXPECT_FALSE(guard.refuseRepeat("search", a));
    EXPECT_FALSE(guard.refuseRepeat("search", reordered));
    // Other arguments are counted apart and do not reset the first count, so the next call with a
    // is refused as the third although it does not directly follow the second.
    EXPECT_FALSE(guard.refuseRepeat("search", parse(R"({"q": "y"})")));
    EXPECT_TRUE(guard.refuseRepeat("search", a));
    // One refusal does not end the turn; the second one gives a reason to stop.
    EXPECT_EQ(guard.stopReason(), std::nullopt);
    EXPECT_TRUE(guard.refuseRepeat("search", a));
    EXPECT_EQ(guard.stopReason(), "The model repeated calls it had already made (2 refused).");

    // Saved after two admissions and restored, the third is still refused; after forgetting,
    // the call runs again.
    AiToolLoopGuard restored;
    restored.restore(guard.toJson());
    // Three calls were admitted: a, its reordered twin and the one with "y". The two refused calls
    // are not added to the list.
    EXPECT_EQ(guard.toJson()["calls"].size(), 3U);
    EXPECT_TRUE(restored.refuseRepeat("search", a));
    restored.forgetCalls();
    EXPECT_FALSE(restored.refuseRepeat("search", a));
    // A record holding nothing but the calls is rejected with an exception instead of being filled
    // up with defaults.
    EXPECT_THROW(AiToolLoopGuard().restore(parse(R"({"calls": []})")), std::invalid_argument);
}

TEST(AiToolLoopGuardTest, FailureStreaksAndIdleRounds) {
    AiToolLoopGuard refused;
    refused.recordResult(kFailed);
    refused.recordResult(kFailed);
    // The first two identical calls are admitted and leave the streak at two failures. The third
    // is refused and counts as the third bad call, so the reason reads "failed or repeated".
    refused.refuseRepeat("f", Json::object());
    refused.refuseRepeat("f", Json::object());
    EXPECT_FALSE(refused.stopReason());
    EXPECT_TRUE(refused.refuseRepeat("f", Json::object()));
    EXPECT_EQ(refused.stopReason(), "The last 3 calls failed or repeated.");

    AiToolLoopGuard failing;
    failing.recordResult(kFailed);
    failing.recordResult(kFailed);
    // A success starts the count again: two failures, a success and two more failures make a
    // streak of two, not four. The next failure makes three and gives a reason, and a further one
    // raises the number in the text to four.
    failing.recordResult(parse(R"({"ok": true, "n": 1})"));
    failing.recordResult(kFailed);
    failing.recordResult(kFailed);
    EXPECT_FALSE(failing.stopReason());
    failing.recordResult(kFailed);
    EXPECT_EQ(failing.stopReason(), "The last 3 calls failed.");
    failing.recordResult(kFailed);
    EXPECT_EQ(failing.stopReason(), "The last 4 calls failed.");

    AiToolLoopGuard idle;
    const Json found = parse(R"({"ok": true, "result": "line one"})");
    // The return value tells whether the result brought something new, so the same result recorded
    // again below gives false.
    EXPECT_TRUE(idle.recordResult(found));
    idle.endRound();
    idle.endRound();  // every call refused: not counted
    // The first round found something and the second had no results, so neither is idle. This
    // round repeats a known result and is the first idle one; the next is the second and gives the
    // stop reason.
    EXPECT_FALSE(idle.recordResult(found));
    idle.endRound();
    EXPECT_FALSE(idle.stopReason());
    idle.recordResult(found);
    idle.endRound();
    EXPECT_EQ(idle.stopReason(), "2 rounds in a row returned nothing new.");

    AiToolLoopGuard evidence;
    // A successful call with an empty list is no new evidence, while a plain count is.
    EXPECT_FALSE(evidence.recordResult(parse(R"({"ok": true, "results": []})")));
    EXPECT_TRUE(evidence.recordResult(parse(R"({"ok": true, "count": 3})")));
}

TEST(AiProgressReviewTest, PromptListsTheLastSixtyCalls) {
    std::vector<AiToolWorkLogEntry> log;
    // One entry more than the prompt shows. Entry 1 is dropped, so the list must begin with n 2
    // and end with n 61, while the total still says 61.
    for (int i = 1; i <= 61; ++i) {
        log.push_back(AiToolWorkLogEntry{"search", Json::object({{"n", i}}), "succeeded."});
    }
    const AiUtilityGenerationRequest request = progressReviewRequest("  find it ", 61, log);
    EXPECT_EQ(request.maxOutputTokens, 512);
    EXPECT_TRUE(request.prompt.starts_with(
        "Request:\nfind it\nCalls so far: 61. The last 60:\n- search {\"n\":2}: succeeded.\n"));
    EXPECT_TRUE(request.prompt.ends_with("- search {\"n\":61}: succeeded."));
    // A blank request is replaced by "(not given)", and with no calls the text ends right after
    // the colon.
    EXPECT_TRUE(progressReviewRequest(" ", 0, {}).prompt ==
                "Request:\n(not given)\nCalls so far: 0. All of them:");
    EXPECT_TRUE(request.system.starts_with("Task: review an assistant's work in progress."));
}

TEST(AiProgressReviewTest, ReadsTheFirstWord) {
    struct Case {
        const char* answer;
        bool stop;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"STOP - The calls repeat.", true, "The calls repeat."},
        {"continue. Still finding new notes.", false, "Still finding new notes."},
        {"I think stop", false, "think stop"},
        {"", false, ""},
        {"  Stop: going in circles", true, "going in circles"},
    };
    for (const Case& c : cases) {
        const AiProgressReviewResult read = readProgressReview(c.answer);
        EXPECT_EQ(read.stop, c.stop) << c.answer;
        EXPECT_EQ(read.reason, c.reason) << c.answer;
    }
}

TEST(AiProgressReviewTest, FailedGenerationContinuesAndRestoresTheDriver) {
    auto driver = std::make_shared<testing::FakeToolLoopDriver>();
    // The failure must not escape the review: it becomes a plain "continue" with an empty reason
    // and default metrics.
    driver->failNextUtility();
    const AiProgressReviewResult result =
        runUntilComplete(reviewProgress(driver, {}, "request", 50, {}, passThroughFilterFactory()));
    EXPECT_FALSE(result.stop);
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(result.metrics, AiInferenceMetrics{});
    // One suspend is matched by one resume even though the generation failed, so the driver is not
    // left suspended.
    EXPECT_EQ(driver->suspends, 1);
    EXPECT_EQ(driver->resumes, 1);

    // The same driver works again after the failure, and this time the metrics of the generation
    // are passed on with the verdict.
    driver->addUtilityResult(AiUtilityGenerationResult{"stop. Loops.", {1, 2, 3, 4}});
    const AiProgressReviewResult stop =
        runUntilComplete(reviewProgress(driver, {}, "request", 50, {}, passThroughFilterFactory()));
    EXPECT_TRUE(stop.stop);
    EXPECT_EQ(stop.reason, "Loops.");
    EXPECT_EQ(stop.metrics, (AiInferenceMetrics{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kestrova::ai

namespace kestrova::ai {
namespace {

// A driver that keeps only what the interface's defaults need.
class DefaultsDriver final : public testing::FakeToolLoopDriver {
  public:
    Task<std::optional<AiCompactionReport>> compactAfterOverflow(
        std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
        std::vector<AiToolWorkLogEntry> workLog) override {
        // The qualified name calls the interface's own version directly, whatever
        // FakeToolLoopDriver does with this method.
        co_return co_await AiToolLoopDriver::compactAfterOverflow(
            std::move(toClear), std::move(toKeep), std::move(workLog));
    }
};

TEST(AiToolLoopDriverTest, DefaultClearingAddressesSubmittedOrdinalsOnly) {
    auto driver = std::make_shared<DefaultsDriver>();
    // Five results give the ordinals 0 to 4, which are also the positions in submissions.
    for (int i = 0; i < 5; ++i) {
        runUntilComplete(driver->submitResult(AiFunctionCall{"f", Json::object(), {}}, std::nullopt,
                                              Json::object({{"ok", true}})));
    }
    EXPECT_EQ(runUntilComplete(driver->compactAfterOverflow({}, {}, {})), std::nullopt);
    // Ordinal 7 was never submitted and is passed over without an error. The retained tokens are
    // summed from the second list: 40 + 2 = 42.
    const auto report = runUntilComplete(driver->clearResults(
        {AiSubmittedToolResult{0, {}, {}, 10}, AiSubmittedToolResult{7, {}, {}, 10}},
        {AiSubmittedToolResult{3, {}, {}, 40}, AiSubmittedToolResult{4, {}, {}, 2}}, {}));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->retainedTokens, 42);
    EXPECT_FALSE(report->rebuilt);
    EXPECT_EQ(driver->submissions[0].content, kClearedResultText);
    // Results 1 and 2 stand in neither list and must keep their text, just like the two that were
    // named as kept.
    for (int i = 1; i < 5; ++i) {
        EXPECT_NE(driver->submissions[static_cast<std::size_t>(i)].content, kClearedResultText);
    }
    EXPECT_EQ(driver->describeUtilityError(std::make_exception_ptr(std::runtime_error("x"))),
              std::nullopt);
}

}  // namespace
}  // namespace kestrova::ai
