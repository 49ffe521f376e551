/*
 * Carries a chat reply from the chosen model to a harness ready to run. A turn passes through
 * model choice, preparation with its pipeline, and the sensitivity lookup; their results come back
 * together in the assembly that the last step turns into a harness and a turn. Each step derives
 * its facts from the turn's inputs again, so the engine itself keeps nothing between calls except
 * its injected parts. The adapter then holds the harness parts for what follows the reply, such as
 * cards and background review.
 */
#include "features/ai/chat/application/ai_chat_turn_engine.h"

#include "db/tables/turn_history_scope.h"
#include "features/ai/chat/application/ai_chat_turn_facts.h"
#include "features/ai/chat/services/ai_chat_turn_assembly.h"
#include "features/ai/harness/common/ai_thinking.h"

namespace kestrova::ai {

// Sets only the score of each rating; whatever else a rating holds keeps its default.
AiTurnModel AiChatTurnEngine::turnModelOf(const AiChatModelFacts& facts) {
    AiTurnModel model;
    model.id = facts.id;
    model.displayName = facts.displayName;
    model.contextTokens = facts.contextTokens;
    model.maxContextTokens = facts.maxContextTokens;
    model.maxOutputTokens = facts.maxOutputTokens;
    model.supportsThinking = facts.supportsThinking;
    model.thinkingOptional = facts.thinkingOptional;
    model.supportsImages = facts.supportsImages;
    model.rating.score = facts.ratingScore;
    model.ratingWithoutThinking.score = facts.ratingWithoutThinkingScore;
    model.parameterBillions = facts.parameterBillions;
    return model;
}

// The cloud model is the caller's decision and passes through unchanged. The chooser still runs
// for a cloud turn, so the model, its device context size and the fallback texts are filled either
// way.
Task<AiChatRunModel> AiChatTurnEngine::chooseModel(std::shared_ptr<const AiChatTurnInputs> inputs,
                                                   std::optional<CloudChatModel> cloudModel) {
    const AiChatTurnFacts facts = turnFactsOf(*inputs);
    auto pending = parts_.chooseModel(facts.chatModelId);
    const AiChatModelChoiceFacts choice = co_await std::move(pending);
    AiChatRunModel model;
    model.cloudModel = std::move(cloudModel);
    model.ollama = choice.ollama;
    model.model = turnModelOf(choice.model);
    model.deviceContextSize = choice.deviceContextSize;
    model.fallbackMessage = choice.fallbackMessage;
    model.fallbackDetails = choice.fallbackDetails;
    // With no thinking level in the settings this stays empty, and the empty level is still passed
    // to optionFor below.
    const std::optional<AiThinkingLevel> level =
        facts.thinkingLevel ? tryParseThinkingLevel(*facts.thinkingLevel) : std::nullopt;
    if (model.cloudModel) {
        model.cloudLabel = model.cloudModel->modelLabel;
        const auto cloud =
            parts_.cloudTurnModel ? parts_.cloudTurnModel(model.cloudModel->id) : std::nullopt;
        // The review score belongs to the model that answers, at the chosen thinking level. A
        // cloud model without turn facts gets no score rather than the score of the model the
        // chooser returned.
        model.reviewScore = cloud ? cloud->thinking.optionFor(level).rating.score : std::nullopt;
    } else {
        model.reviewScore = AiThinkingOptions::forModel(model.model).optionFor(level).rating.score;
    }
    co_return model;
}

// Needs the turnService factory to be set, whereas cloudTurnModel may be empty and then leaves the
// cloud facts out of the preparation.
AiChatPreparedRun AiChatTurnEngine::prepare(const AiChatTurnInputs& inputs,
                                            const AiChatRunModel& model, const std::string& text) {
    const AiChatTurnFacts facts = turnFactsOf(inputs);
    std::optional<AiCloudTurnModel> cloud;
    if (model.cloudModel && parts_.cloudTurnModel) {
        cloud = parts_.cloudTurnModel(model.cloudModel->id);
    }
    AiChatPreparedRun run;
    run.prepared = AiTurnEngine{}.prepare(
        turnInputsOf(facts, text, cloud, model.model, model.deviceContextSize));
    // Two ids are in play: the runtime is looked up by the model id from the settings, while the
    // pipeline carries the id of the model that answers, which is the cloud id on a cloud turn.
    run.pipeline = std::make_shared<AiTurnGenerationPipeline>(
        parts_.turnService(facts.chatModelId),
        model.cloudModel ? model.cloudModel->id : model.model.id);
    return run;
}

Task<AiChatSensitiveScope> AiChatTurnEngine::sensitiveScope(
    std::string conversationId, std::shared_ptr<const AiChatTurnInputs> inputs) {
    const AiChatTurnFacts facts = turnFactsOf(*inputs);
    // This copy of the shared pointer lives in the coroutine frame, so the database stays open to
    // the query while the task is suspended.
    const auto database = parts_.database;
    // Without a sensitiveNotesShown function, sensitive notes count as hidden.
    auto pending = db::resolveTurnSensitivity(
        *database, parts_.sensitiveNotesShown ? parts_.sensitiveNotesShown() : false,
        facts.includeSensitiveThoughts, std::move(conversationId));
    const db::TurnSensitivity scope = co_await std::move(pending);
    co_return AiChatSensitiveScope{scope.includesSensitive,
                                   scope.side == db::SensitiveSide::sensitive};
}

// Passes the history through the database's replay scoping and takes back only the provider state;
// roles and texts are returned as they came in.
Task<std::vector<AiTurnMessage>> AiChatTurnEngine::scoped(std::vector<AiTurnMessage> history,
                                                          bool includeArchived,
                                                          bool includeSensitive) {
    std::vector<db::ReplayMessage> replay;
    replay.reserve(history.size());
    for (const auto& message : history) {
        replay.push_back({message.role, message.content, {}, message.providerStateJson});
    }
    const auto database = parts_.database;
    auto pending =
        db::scopeReplayHistory(*database, std::move(replay), includeArchived, includeSensitive);
    const std::vector<db::ReplayMessage> kept = co_await std::move(pending);
    // Messages are paired by position, so with five messages kept[4] supplies the state of
    // history[4]. This relies on the scoping keeping their order.
    for (std::size_t i = 0; i < history.size() && i < kept.size(); ++i) {
        history[i].providerStateJson = kept[i].providerStateJson;
    }
    co_return history;
}

// The engine must outlive this task, because parts_ is read again after the awaits.
Task<AiChatAssembledTurn> AiChatTurnEngine::assemble(AiChatAssembly assembly) {
    const AiChatTurnFacts facts = turnFactsOf(*assembly.inputs);
    const bool cloud = assembly.model.isCloud();

    AiChatHarnessRequest request;
    request.conversationId = assembly.conversationId;
    request.includesSensitive = assembly.scope.includesSensitive;
    request.sensitiveSide = assembly.scope.sensitiveSide;
    request.includeArchivedThoughts = facts.includeArchivedThoughts;
    request.cloud = cloud;
    request.readsMemory = assembly.model.readsMemory;
    request.tier = chatHarnessTier(cloud, assembly.model.model, assembly.prepared.onDeviceThinking);
    // Replaces the request's default of 6000 with the limit from this turn's budget.
    request.maxFunctionResultCharacters = assembly.prepared.budget.maxFunctionResultCharacters;
    request.summaryLimits = chatSummaryLimits(cloud, assembly.model.model);
    request.onDraft = assembly.onDraft;
    request.onEdit = assembly.onEdit;
    request.onPlan = assembly.onPlan;
    if (assembly.restored) {
        request.savedHarnessState = assembly.restored->harnessState();
    }
    auto pendingParts = parts_.harness(std::move(request));
    AiChatHarnessParts harnessParts = co_await std::move(pendingParts);
    // The pipeline and memory flag must be in the dependencies before the harness is built from
    // them. The parts are moved into the adapter only afterwards, so its copy, which a review
    // later receives, carries both too.
    harnessParts.dependencies.pipeline = assembly.pipeline;
    harnessParts.dependencies.readsMemory = assembly.model.readsMemory;
    auto harness = std::make_shared<AiHarness>(harnessParts.dependencies);

    AiChatAssembledTurn turn;
    auto adapter = std::make_shared<AiChatHarnessAdapter>(harness, std::move(harnessParts));
    // If this is skipped, the adapter has no service and reviewWork returns null.
    if (assembly.pipeline && parts_.turnService) {
        adapter->setReviewRuntime(parts_.turnService(facts.chatModelId),
                                  assembly.pipeline->modelId(),
                                  assembly.prepared.budget.contextTokens);
    }
    turn.harness = std::move(adapter);
    turn.usage = estimateTurnTokens(*assembly.inputs, assembly.prepared.budget.contextTokens,
                                    assembly.prepared.budget.outputTokens, assembly.text);
    if (assembly.restored) {
        // Saved history is scoped again with the archive setting and sensitive scope of this
        // assembly, not taken as the checkpoint left it.
        auto pending = scoped(savedHistoryOf(*assembly.restored), facts.includeArchivedThoughts,
                              assembly.scope.includesSensitive);
        std::vector<AiTurnMessage> history = co_await std::move(pending);
        turn.turn = restoredHarnessTurn(*assembly.restored, std::move(history));
        // The restart checkpoint and execution state are set on this path alone; a new turn leaves
        // them at their defaults.
        turn.restartCheckpoint = AiHarnessCheckpoint{assembly.restored->harnessState()};
        turn.restartExecution = restartExecutionOf(*assembly.restored);
        co_return turn;
    }
    auto pending = scoped(turnMessagesOf(facts.history), facts.includeArchivedThoughts,
                          assembly.scope.includesSensitive);
    AiChatNewTurnParts parts;
    parts.scopedHistory = co_await std::move(pending);
    parts.text = assembly.text;
    // Points into this coroutine's frame. It is valid for the newHarnessTurn call below, but
    // nothing in the returned turn may keep it.
    parts.facts = &facts;
    parts.prepared = assembly.prepared;
    parts.cloud = cloud;
    parts.model = assembly.model.model;
    parts.conversationId = assembly.conversationId;
    parts.openNoteIds = assembly.openNoteIds;
    parts.contextThoughtIds = assembly.contextThoughtIds;
    parts.openFolderId = assembly.openFolderId;
    parts.now = parts_.now ? parts_.now() : DateTime::now();
    turn.turn = newHarnessTurn(parts);
    co_return turn;
}

// The result is type-erased, so its reader must cast it back to AiChatReviewWork. It owns or
// shares what it holds and can outlive the adapter. The trace is taken at the moment of the call,
// so call this once the run has ended to get all its function calls.
std::shared_ptr<const void> AiChatHarnessAdapter::reviewWork(const AiHarnessTurn& turn) const {
    if (!service_) {
        return nullptr;
    }
    auto work = std::make_shared<AiChatReviewWork>();
    work->dependencies = parts_.dependencies;
    work->agentMemory = parts_.agentMemory;
    work->skillHandlers = parts_.skillHandlers;
    work->service = service_;
    work->modelId = modelId_;
    work->contextTokens = contextTokens_;
    work->turn = turn;
    work->trace = harness_->trace();
    return work;
}

// Gives no value when the harness parts came without a card builder.
Task<std::optional<std::string>> AiChatHarnessAdapter::replyCardsJson() {
    if (!parts_.replyCards) {
        co_return std::nullopt;
    }
    auto pending = parts_.replyCards(harness_->trace());
    co_return co_await std::move(pending);
}

}  // namespace kestrova::ai
