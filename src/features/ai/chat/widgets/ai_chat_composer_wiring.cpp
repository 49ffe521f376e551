/*
 * Binds the composer and the chat settings view to the provider container through lambdas that
 * read it when they are called, so each call sees the current state. The composer's facts come in
 * two passes: containerComposerFacts works them out for the unsent text, then applyReplyFigures
 * lays a conversation's measured usage and a running reply's numbers over them. The watch
 * functions hand back their subscriptions as one opaque handle, which the caller holds for as long
 * as it wants change calls. The container is captured by reference and must outlive the sources.
 */
#include "features/ai/chat/widgets/ai_chat_composer_wiring.h"

#include <algorithm>

#include "features/ai/chat/application/ai_chat_reply_state.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/services/ai_token_usage.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/cloud/services/cloud_chat_credits.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"

namespace kestrova::ai {

namespace {

// The cloud price list as the picker reads it (empty while it loads).
AiPricing pricingOf(ProviderContainer& container) {
    AiPricing pricing;
    if (auto account = container.read(cloudAiAccountStateProvider)) {
        for (const auto& [key, weight] : account->pricing().creditWeights)
            pricing.creditWeights[key] = static_cast<int>(weight);
        pricing.inactiveKeys = account->pricing().inactiveModelKeys;
    }
    return pricing;
}

// The listing's failure as the menu says it: the client's own texts ("Ollama is not running at
// …"), else what the reading reported.
std::string listingFailure(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the stored exception gets its type back for the handlers. The pointer
        // must not be null, which the caller ensures by asking hasError() first. The Ollama
        // handler stands before the general one so that its text is returned without the "Ollama:
        // " prefix, and anything that is not a std::exception falls through to the fixed sentence.
        std::rethrow_exception(error);
    } catch (const OllamaException& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("Ollama: ") + e.what();
    } catch (...) {
    }
    return "Ollama could not list its models.";
}

}  // namespace

std::optional<AiServerModelsState> containerServerModels(ProviderContainer& container,
                                                         const std::string& chosenId) {
    const auto endpoint = container.read(ollamaEndpointProvider);
    if (!endpoint)
        return std::nullopt;
    const auto listing = container.read(ollamaModelsProvider);
    std::optional<std::string> failure;
    if (listing.hasError())
        failure = listingFailure(listing.error());
    // The listing's value and the failure text are passed side by side, so serverModelsState can
    // be given both, either or neither; neither means that the listing has no result yet.
    return serverModelsState(*endpoint, listing.valueOrNull(), failure, chosenId);
}

namespace {

void addServerModels(ProviderContainer& container, const std::string& chosenId,
                     AiChatComposerFacts& f) {
    auto listed = containerServerModels(container, chosenId);
    if (!listed)
        return;
    auto& server = *listed;
    // Between the on-device models and the cloud's, as the menu lists them.
    const auto firstCloud =
        std::find_if(f.choices.begin(), f.choices.end(),
                     [](const AiModelChoice& c) { return c.kind == AiModelChoiceKind::cloud; });
    // With no cloud choice the search ends at end() and the server's models go last. For example,
    // on-device A and cloud X with server model S become A, S, X. This relies on the cloud choices
    // standing after the on-device ones.
    f.choices.insert(firstCloud, server.choices.begin(), server.choices.end());
    f.serverLabel = std::move(server.label);
    f.serverMessage = std::move(server.message);
}

// Gives an empty list while the decisions have no value, so callers need no separate loading case.
std::vector<LocalModelCompatibilityDecision> decisionsOf(ProviderContainer& container) {
    const auto value = container.read(localModelCompatibilityDecisionsProvider);
    if (const auto* decisions = value.valueOrNull())
        return *decisions;
    return {};
}

}  // namespace

// Settles first which model would answer, then sizes its context window, and last estimates how
// much of that window the next message would fill. The estimate needs the budget, and the budget
// needs both the model and its thinking options, so the steps keep this order.
AiChatComposerFacts containerComposerFacts(ProviderContainer& container,
                                           const AiChatSessionController& controller,
                                           const std::string& text) {
    AiChatComposerFacts f;
    const AiChatModelSettings settings = controller.currentSettings();
    const std::string& id = settings.chatModelId;
    const bool cloudAvailable = container.read(cloudAiAvailableProvider);
    const auto decisions = decisionsOf(container);
    std::set<std::string> installed;
    for (const auto& [modelId, state] : container.read(localModelDownloadsProvider)) {
        if (state.status == LocalModelDownloadStatus::ready)
            installed.insert(modelId);
    }
    f.choices = chatModelChoices(cloudAvailable, decisions, pricingOf(container), installed);
    // Runs after the choices are assigned, because it inserts into that list.
    addServerModels(container, id, f);
    // Stays null when cloud AI is unavailable, even if the chosen id names a cloud model. In that
    // case runsOnDevice below becomes true, and the label, image support and budget come from the
    // effective local model instead.
    const CloudChatModel* cloud = cloudAvailable ? cloudChatModelForId(id) : nullptr;
    f.cloud = cloud != nullptr;
    f.runsOnDevice = isCloudChatModelId(id) && !cloudAvailable;
    const LocalChatModel effective = container.read(effectiveLocalChatModelProvider(id)).model;
    f.thinking = chatThinkingOptions(id, cloudAvailable, effective);
    f.thinkingLevel = f.thinking.optionFor(settings.thinking).level;
    if (!cloud && !effective.supportsImages)
        f.textOnlyModel = effective.displayName;
    f.modelLabel = cloud ? cloud->displayName : effective.displayName;
    // Stays 0 when no decision matches the effective model, and composerBudget is then given that
    // 0.
    int decisionContext = 0;
    for (const auto& d : decisions) {
        if (d.spec.id == effective.id)
            decisionContext = d.contextTokens;
    }
    std::vector<LocalAiChatMessage> history;
    for (const auto& m : controller.messages()) {
        if (!m.content.empty())
            history.push_back({m.role, m.content});
    }
    const auto attachments = controller.pendingAttachments();
    // Asks whether the model offers a level other than off, not whether the user has chosen one.
    const bool thinks =
        std::any_of(f.thinking.options.begin(), f.thinking.options.end(),
                    [](const AiThinkingOption& o) { return o.level != AiThinkingLevel::off; });
    const AiRuntimeBudget budget = composerBudget(
        effective, decisionContext, cloud, composerProfile(text, !attachments.empty(), thinks));
    const int window = budget.contextTokens;
    const auto estimate =
        estimateNextMessageUsage(attachments, window, text, history, budget.toolsEnabled, settings);
    // No measured usage is given here, so the figures rest on the estimate alone until
    // applyReplyFigures replaces them.
    f.figures = contextFigures(std::nullopt, window, estimate.tokens);
    f.cloudAvailable = cloudAvailable;
    if (auto account = container.read(cloudAiAccountStateProvider))
        f.creditSnapshot = account->snapshot();
    const auto& conversation = controller.conversationId();
    // A chat without an id yet has no credits to look up. creditsUsed then stays unset, as it does
    // while the amount has no value, which keeps "unknown" apart from a real 0.
    if (conversation && !conversation->empty()) {
        const auto credits = container.read(aiChatCreditsUsedProvider(*conversation));
        if (const double* used = credits.valueOrNull())
            f.creditsUsed = *used;
    }
    return f;
}

// Measured usage is looked up by conversation whether or not a reply is running, while the run's
// own window, estimate and model name count only during generation. Each of those three is
// optional by itself, and a missing one keeps the value from the facts. With facts of window 8192
// and used 300, a running reply with a budget of 32768 and no estimate yet gives 32768 and 300.
void applyReplyFigures(AiChatComposerFacts& facts, const AiChatReplyState& state) {
    std::optional<AiMeasuredContext> usage;
    if (state.conversationId) {
        const auto it = state.contextUsage.find(*state.conversationId);
        if (it != state.contextUsage.end()) {
            usage = AiMeasuredContext{it->second.usedTokens, it->second.windowTokens,
                                      it->second.compactAtTokens,
                                      static_cast<int>(it->second.compactions)};
        }
    }
    // Both starting values are read from the figures that are overwritten below, so the facts
    // should be freshly built; a second pass over the same facts would start from the first pass's
    // result.
    std::int64_t window = facts.figures.window;
    std::int64_t estimate = facts.figures.used;
    if (state.isGenerating) {
        if (state.runBudget)
            window = state.runBudget->contextTokens;
        if (state.usageEstimate)
            estimate = *state.usageEstimate;
        if (state.runModel)
            facts.modelLabel = state.runModel->displayName;
    }
    facts.figures = contextFigures(usage, window, estimate);
    facts.hasUsage = usage.has_value();
    facts.compactions = usage ? usage->compactions : 0;
}

AiChatComposerSources appComposerSources(ProviderContainer& container,
                                         std::function<Gtk::Widget*()> pendingEdits,
                                         AiChatReplyStateOf replyState) {
    AiChatComposerSources sources;
    // The open conversation's credits are watched while it is open, so the bar follows a reply's
    // cost as it is written.
    struct CreditsWatch {
        std::string conversationId;
        ProviderSubscription subscription;
        std::function<void()> changed;
    };
    // Shared by the facts and watch lambdas: facts moves the subscription to the open
    // conversation, and watch supplies the callback that it fires.
    auto credits = std::make_shared<CreditsWatch>();
    sources.facts = [&container, replyState, credits](const AiChatSessionController& controller,
                                                      const std::string& text) {
        const std::string id = controller.conversationId().value_or("");
        // Facts may be asked for often, so the subscription changes only when the conversation
        // does. The id starts out empty, so a chat without an id subscribes to nothing.
        if (id != credits->conversationId) {
            // Stored before listening, so a facts call made from within a change callback finds
            // the id already matching and does not subscribe again.
            credits->conversationId = id;
            credits->subscription = {};
            if (!id.empty()) {
                credits->subscription = container.listen(
                    aiChatCreditsUsedProvider(id),
                    [weak = std::weak_ptr<CreditsWatch>(credits)](const AsyncValue<double>&) {
                        // The watch owns the subscription and the subscription owns this callback,
                        // so a strong pointer here would form a cycle that keeps both alive.
                        // `changed` is empty until watch has been called, hence the second check.
                        const auto watch = weak.lock();
                        if (watch && watch->changed)
                            watch->changed();
                    });
            }
        }
        AiChatComposerFacts facts = containerComposerFacts(container, controller, text);
        if (replyState) {
            // A null state leaves the unsent text's facts as they are.
            if (auto state = replyState(controller))
                applyReplyFigures(facts, *state);
        }
        return facts;
    };
    sources.pendingEdits = std::move(pendingEdits);
    // Invalidating drops the current listing; the watch below listens to the same provider, so the
    // composer hears of the new one.
    sources.refreshServer = [&container] { container.invalidate(ollamaModelsProvider); };
    sources.watch = [&container, credits](std::function<void()> changed) -> std::shared_ptr<void> {
        credits->changed = changed;
        auto held = std::make_shared<std::vector<ProviderSubscription>>();
        held->push_back(
            container.listen(ollamaEndpointProvider, [changed](const auto&) { changed(); }));
        held->push_back(
            container.listen(ollamaModelsProvider, [changed](const auto&) { changed(); }));
        held->push_back(
            container.listen(localModelDownloadsProvider, [changed](const auto&) { changed(); }));
        return held;
    };
    return sources;
}

// Besides the container, `from` is captured by reference, so that widget must live as long as
// deleteDownload can be called.
AiChatSettingsViewSources appChatSettingsSources(
    ProviderContainer& container, Gtk::Widget& from,
    std::function<void(const std::string&, bool)> notify,
    std::function<void()> showSkillsAndMemory) {
    AiChatSettingsViewSources s;
    s.decisions = [&container] { return decisionsOf(container); };
    s.cloudAvailable = [&container] { return container.read(cloudAiAvailableProvider); };
    s.catalogueEmpty = [&container] { return container.read(localModelCatalogProvider).empty(); };
    s.pricing = [&container] { return pricingOf(container); };
    s.downloadState = [&container](const std::string& id) {
        (void)container.read(localModelDownloadsProvider);
        return container.notifier(localModelDownloadsProvider)->stateFor(id);
    };
    // Starts the download task without waiting for it; the view follows its progress through the
    // downloads subscription in watch.
    s.ensureDownload = [&container](const std::string& id) {
        spawn(container.notifier(localModelDownloadsProvider)->ensureDownload(id),
              "chat settings download");
    };
    s.cancelDownload = [&container](const std::string& id) {
        container.notifier(localModelDownloadsProvider)->cancelDownload(id);
    };
    s.deleteDownload = [&container, &from, notify = std::move(notify)](const std::string& id) {
        confirmDeleteLocalModel(from, container, id, notify);
    };
    s.showSkillsAndMemory = std::move(showSkillsAndMemory);
    s.ollamaAddress = [&container] { return container.read(ollamaEndpointProvider); };
    s.setOllamaAddress = [&container](const std::string& address) {
        container.notifier(ollamaEndpointProvider)->setPreference(address);
    };
    // Without an endpoint the view gets a default state instead of an empty optional, so it has no
    // separate case to handle.
    s.serverModels = [&container](const std::string& chosenId) {
        return containerServerModels(container, chosenId).value_or(AiServerModelsState{});
    };
    s.effectiveModel = [&container](const std::string& id) {
        return container.read(effectiveLocalChatModelProvider(id)).model;
    };
    // Covers the providers behind the view's lists: downloads, cloud availability, compatibility
    // decisions, and the server's address and models. Each listener keeps its own copy of
    // `changed`, and releasing the returned handle lets go of all the subscriptions together.
    s.watch = [&container](std::function<void()> changed) -> std::shared_ptr<void> {
        auto held = std::make_shared<std::vector<ProviderSubscription>>();
        held->push_back(
            container.listen(localModelDownloadsProvider, [changed](const auto&) { changed(); }));
        held->push_back(
            container.listen(cloudAiAvailableProvider, [changed](const bool&) { changed(); }));
        held->push_back(container.listen(localModelCompatibilityDecisionsProvider,
                                         [changed](const auto&) { changed(); }));
        held->push_back(
            container.listen(ollamaEndpointProvider, [changed](const auto&) { changed(); }));
        held->push_back(
            container.listen(ollamaModelsProvider, [changed](const auto&) { changed(); }));
        return held;
    };
    return s;
}

}  // namespace kestrova::ai
