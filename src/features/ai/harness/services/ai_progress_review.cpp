/*
 * Builds the prompt for a side generation that judges a long run of tool calls, runs it on the
 * tool loop's driver and reads a verdict from the answer. reviewProgress suspends the driver,
 * generates with the text from progressReviewRequest, reads the answer through readProgressReview
 * and then resumes the driver with the live results and work log. An exception while generating or
 * reading leaves the verdict at continue.
 */
#include "features/ai/harness/services/ai_progress_review.h"

#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

constexpr const char* kTask =
    "Task: review an assistant's work in progress. It is answering the user's request by calling "
    "tools, and it has made many calls. You see the request and a log of its calls.\n"
    "Decide whether the work is still useful. Answer continue when the calls keep finding new, "
    "relevant things or work steadily through a long task the request asks for. Answer stop when "
    "the calls repeat each other, go in circles, or drift away from the request.\n"
    "Reply with one word, continue or stop, then one short sentence why.";

constexpr std::size_t kShownEntries = 60;

}  // namespace

AiUtilityGenerationRequest progressReviewRequest(const std::string& request, int toolCalls,
                                                 const std::vector<AiToolWorkLogEntry>& workLog) {
    const std::string trimmed(text::trim(request));
    std::string prompt = "Request:\n" + (trimmed.empty() ? std::string("(not given)") : trimmed);
    prompt += "\nCalls so far: " + std::to_string(toolCalls) + ". ";
    // Index of the oldest entry shown: with 75 entries it is 15 and the heading says "The last
    // 60:", with 60 or fewer it is 0 and the heading says "All of them:".
    const std::size_t first = workLog.size() > kShownEntries ? workLog.size() - kShownEntries : 0;
    prompt += workLog.size() <= kShownEntries ? std::string("All of them:")
                                              : "The last " + std::to_string(kShownEntries) + ":";
    for (std::size_t i = first; i < workLog.size(); ++i) {
        prompt += "\n- " + formatWorkLogEntry(workLog[i]);
    }
    return AiUtilityGenerationRequest{kTask, prompt, 512};
}

// "Stop: repeats the same search." gives stop with the reason "repeats the same search.", while
// "Stopping now" counts as continue because the whole run of letters is compared. An answer
// without letters also means continue.
AiProgressReviewResult readProgressReview(const std::string& visibleAnswer) {
    const std::string answer(text::trim(visibleAnswer));
    // Only a to z matter for the first word, so lower-casing ASCII keeps the offsets.
    std::string lower = answer;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    std::size_t start = 0;
    while (start < lower.size() && !(lower[start] >= 'a' && lower[start] <= 'z')) {
        ++start;
    }
    AiProgressReviewResult out;
    std::string rest;
    if (start < lower.size()) {
        std::size_t end = start;
        while (end < lower.size() && lower[end] >= 'a' && lower[end] <= 'z') {
            ++end;
        }
        out.stop = lower.substr(start, end - start) == "stop";
        // Cut from the original answer, not the lower-cased copy, so the reason keeps its
        // capitals.
        rest = answer.substr(end);
    } else {
        rest = answer;
    }
    std::size_t skip = 0;
    while (skip < rest.size() && (rest[skip] == ' ' || rest[skip] == '\t' || rest[skip] == ':' ||
                                  rest[skip] == '.' || rest[skip] == ',' || rest[skip] == '-')) {
        ++skip;
    }
    out.reason = std::string(text::trim(std::string_view(rest).substr(skip)));
    return out;
}

// The arguments are taken by value because a coroutine can outlive the caller's variables, and the
// lists are still needed after the first suspension.
Task<AiProgressReviewResult> reviewProgress(std::shared_ptr<AiToolLoopDriver> driver,
                                            std::vector<AiSubmittedToolResult> liveResults,
                                            std::string request, int toolCalls,
                                            std::vector<AiToolWorkLogEntry> workLog,
                                            AiModelOutputFilterFactory filterFactory) {
    AiProgressReviewResult out;
    try {
        co_await driver->suspendForUtility();
        const AiUtilityGenerationResult generated =
            co_await driver->generateUtility(progressReviewRequest(request, toolCalls, workLog));
        // Stored before the answer is read, so the cost of the generation is still reported when
        // reading it throws.
        out.metrics = generated.metrics;
        const auto filter = filterFactory ? filterFactory() : nullptr;
        std::string visible = generated.text;
        if (filter) {
            visible = filter->add(generated.text).text + filter->finish().text;
        }
        const AiProgressReviewResult read = readProgressReview(visible);
        out.reason = read.reason;
        out.stop = read.stop;
    } catch (...) {
        out.reason.clear();
        out.stop = false;
    }
    try {
        // Stands outside the first try so that it runs after success and failure alike; co_await
        // is not allowed inside a catch handler. The work log may be moved here because the prompt
        // has already been built from it.
        co_await driver->resumeAfterUtility(std::move(liveResults), std::move(workLog));
    } catch (...) {
        // The review never fails the loop; the next segment reports a broken conversation.
    }
    co_return out;
}

}  // namespace kestrova::ai
