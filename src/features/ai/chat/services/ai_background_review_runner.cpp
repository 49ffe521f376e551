/*
 * Runs the two jobs that follow a finished reply: a review turn and a naming request.
 * reviewContextOf packs the finished turn into a context whose type-erased `work` pointer carries
 * the runtime, and runChatReview and nameChat cast that pointer back before they build a pipeline.
 * The pipeline's stop function goes into the job's control before any generation starts, so the
 * holder of the control can end a job that is still awaiting its answer.
 */
#include "features/ai/chat/services/ai_background_review_runner.h"

#include "features/ai/chat/application/ai_chat_turn_engine.h"
#include "features/ai/harness/common/ai_title_prompt.h"
#include "features/ai/harness/memory/ai_memory_function.h"
#include "features/ai/harness/run/ai_turn_generation_pipeline.h"

namespace kestrova::ai {
namespace {

constexpr int kNamingOutputTokens = 512;

// The cast is unchecked: `work` must hold an AiChatReviewWork or be null. Null stays null, and
// both jobs test for it before they use the result.
std::shared_ptr<const AiChatReviewWork> workOf(const AiReviewContext& context) {
    return std::static_pointer_cast<const AiChatReviewWork>(context.work);
}

// Taking the pointer by value keeps the pipeline alive in the coroutine frame until the stop has
// finished, even when the job has already let go of it.
Task<void> stopPipeline(std::shared_ptr<AiTurnGenerationPipeline> pipeline) {
    auto stopping = pipeline->stop();
    co_await std::move(stopping);
}

// The job's own pipeline, which a competing chat turn stops through the job's control.
std::shared_ptr<AiTurnGenerationPipeline> pipelineFor(
    const AiChatReviewWork& work,
    const std::shared_ptr<AiBackgroundReviewNotifier::JobControl>& control) {
    auto pipeline = std::make_shared<AiTurnGenerationPipeline>(work.service, work.modelId);
    if (control) {
        // The lambda shares ownership, so a stop that comes after the job ended still reaches a
        // live pipeline.
        control->stop = [pipeline] { return stopPipeline(pipeline); };
    }
    return pipeline;
}

}  // namespace

std::string chatNamingRequest(std::string_view prompt, std::string_view reply) {
    return "Name this conversation.\n\n<user>\n" + clipForTitlePrompt(prompt) +
           "\n</user>\n\n<assistant>\n" + clipForTitlePrompt(reply) + "\n</assistant>";
}

AiReviewContext reviewContextOf(const AiChatFinishedTurn& turn) {
    AiReviewContext context;
    context.conversationId = turn.conversationId;
    context.messageId = turn.replyId;
    context.modelId = turn.modelId;
    context.isCloud = turn.isCloud;
    context.reviewAllowed = turn.reviewAllowed;
    context.sensitive = turn.sensitive;
    context.firstExchange = turn.firstExchange;
    context.prompt = turn.prompt;
    context.replyText = turn.finalText;
    context.work = turn.work;
    // A turn without work leaves `trace` at its default.
    if (const auto work = std::static_pointer_cast<const AiChatReviewWork>(turn.work)) {
        context.trace = work->trace;
    }
    return context;
}

Task<AiReviewOutcome> runChatReview(AiReviewJob job,
                                    std::shared_ptr<AiBackgroundReviewNotifier::JobControl> control,
                                    bool foodNutrition) {
    const auto work = workOf(job.context);
    // This return comes before pipelineFor, so the control's stop function stays as the caller
    // left it.
    if (!work || !work->service) {
        co_return AiReviewOutcome{};
    }
    AiReviewDependencies deps;
    deps.pipeline = pipelineFor(*work, control);
    deps.notes = work->dependencies.notes;
    deps.memory = work->dependencies.memory;
    deps.skills = work->dependencies.skills;
    deps.skillHandlers = work->skillHandlers;
    // The handler and the writable flag come from the same agent memory; without one, both keep
    // their defaults.
    if (work->agentMemory) {
        deps.memoryHandler = AiMemoryFunction::handler(work->agentMemory, {});
        deps.writableMemory = work->agentMemory->access().writable;
    }
    deps.foodNutrition = foodNutrition;
    // The plan's own trace wins over the one of the finished reply. Either way it is a copy, so
    // moving it on leaves the shared work unchanged.
    AiTurnTrace trace = job.plan.trace ? *job.plan.trace : work->trace;
    Task<AiReviewOutcome> reviewing =
        runReview(std::move(deps), work->turn, job.context.replyText, job.plan, std::move(trace));
    co_return co_await std::move(reviewing);
}

Task<std::string> nameChat(AiReviewContext context,
                           std::shared_ptr<AiBackgroundReviewNotifier::JobControl> control) {
    const auto work = workOf(context);
    if (!work || !work->service) {
        co_return std::string();
    }
    const auto pipeline = pipelineFor(*work, control);
    // A context size of 0 means unknown and is passed as no value. An absent answer becomes an
    // empty string, the same result as having no runtime.
    Task<std::optional<std::string>> asking = pipeline->generateUtility(
        kNamingOutputTokens, chatNamingRequest(context.prompt, context.replyText),
        kChatNamingSystemPrompt,
        work->contextTokens > 0 ? std::optional<int>(work->contextTokens) : std::nullopt);
    co_return (co_await std::move(asking)).value_or("");
}

}  // namespace kestrova::ai
