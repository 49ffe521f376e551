/*
 * Connects the markdown formatter to the app's providers, settings and database through a struct
 * of callbacks. chooseModel reads the stored default model and what is available now; requestFor
 * turns the ready model into a function that streams one answer to a text callback; failureMessage
 * turns a thrown error into words for the user. The callbacks hold the container, and one the
 * database, by reference, so both must outlive the ports and every task started from them.
 */
#include "features/thought_editor/ai/ai_format_app_ports.h"

#include "core/async/stream_iterator.h"
#include "core/prefs/preferences_provider.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "features/ai/chat/services/ai_failure_messages.h"
#include "features/ai/cloud/models/cloud_runtime_policy.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/harness/common/ai_format_step.h"
#include "features/ai/harness/common/ai_runtime_budget.h"
#include "features/ai/runtime/providers/local_ai_providers.h"

namespace kestrova::thought_editor {
namespace {

// A limit of zero or less counts as unknown and leaves the turn's field at its default: a context
// of 8192 is copied, a 0 is not.
ai::AiTurnModel turnModelOf(const ai::LocalChatModel& model) {
    ai::AiTurnModel turn;
    turn.id = model.id;
    turn.displayName = model.displayName;
    if (model.contextTokens > 0) {
        turn.contextTokens = model.contextTokens;
    }
    if (model.maxContextTokens > 0) {
        turn.maxContextTokens = model.maxContextTokens;
    }
    if (model.maxOutputTokens > 0) {
        turn.maxOutputTokens = model.maxOutputTokens;
    }
    return turn;
}

// The availability flags and the cloud lookup are read once, here, while effectiveLocalModel reads
// the container when it is called. The result is therefore made for one choice and not kept.
ai::AiActionModelInputs actionInputs(ProviderContainer& container) {
    ai::AiActionModelInputs inputs;
    inputs.cloudAvailable = container.read(ai::cloudAiAvailableProvider);
    inputs.onDeviceEnabled = container.read(ai::llamaAvailableProvider);
    const auto cloudModels = container.read(ai::cloudChatModelsProvider);
    // The lookup is held by value and may be an empty function, which must not be called; an empty
    // one and an unknown id both give no name.
    inputs.cloudModelName = [cloudModels](const std::string& id) -> std::optional<std::string> {
        if (!cloudModels) {
            return std::nullopt;
        }
        const auto info = cloudModels(id);
        return info ? std::optional<std::string>(info->label) : std::nullopt;
    };
    inputs.effectiveLocalModel = [&container](const std::string& id) {
        const auto resolved = container.read(ai::effectiveLocalChatModelProvider(id));
        return std::pair<ai::AiTurnModel, bool>(turnModelOf(resolved.model),
                                                resolved.replacesCloudModel);
    };
    return inputs;
}

}  // namespace

// The function returned is itself a coroutine. Its captures live in the function object and not in
// the coroutine's frame, so that object must stay alive until the task has finished; the arguments
// are taken by value and do live in the frame.
AiFormatRequest aiFormatRequestFor(ProviderContainer& container,
                                   const ai::AiActionModelReady& model) {
    return [&container, model](std::string system, std::string user,
                               std::function<bool(const std::string&)> onText) -> Task<void> {
        const auto service = container.read(ai::localAiServiceForModelProvider(model.id));
        // A model that cannot run still comes as a service object, known by its type. Throwing a
        // type of its own here lets failureMessage show the service's message unchanged.
        if (const auto unavailable =
                std::dynamic_pointer_cast<ai::UnavailableSelectedAiService>(service)) {
            throw AiFormatModelUnavailableError(unavailable->message());
        }
        ai::LocalAiGenerateRequest request;
        request.prompt = std::move(user);
        request.systemInstruction = std::move(system);
        request.modelId = model.id;
        request.temperature = ai::AiFormatStep::kTemperature;
        request.executionProfile = ai::AiExecutionProfile::direct;
        // The direct profile's budget of the model: on this computer it keeps room for the
        // note's text in the window; in the cloud it lets a long section come back whole.
        std::optional<ai::AiRuntimeBudget> budget;
        // A local model's own data decides first, then the cloud model found by id. When neither
        // applies, the budget stays empty and the request keeps its default limits.
        if (model.localModel) {
            budget = ai::AiRuntimeBudget::forModel(*model.localModel, std::nullopt,
                                                   ai::AiExecutionProfile::direct);
        } else if (const auto* cloud = ai::cloudChatModelForId(model.id)) {
            budget = ai::CloudRuntimePolicy{*cloud}.budgetFor(ai::AiExecutionProfile::direct);
        }
        if (budget) {
            request.maxContextTokens = budget->contextTokens;
            request.maxOutputTokens = budget->outputTokens;
            request.maxContinuationRounds = budget->maxContinuationRounds;
        }
        StreamIterator<ai::LocalAiStreamEvent> events(service->generate(std::move(request)));
        while (co_await events.moveNext()) {
            // Events of other kinds give a null pointer and are passed over; the loop goes on
            // until the stream ends or onText returns false.
            const auto* text = std::get_if<ai::LocalAiTextEvent>(&events.current());
            // Leaving the loop drops the subscription, which stops the run at its source.
            if (text != nullptr && !onText(text->text)) {
                break;
            }
        }
    };
}

AiMarkdownFormatPorts appAiFormatPorts(ProviderContainer& container, db::AppDatabase& database,
                                       std::int64_t thoughtId) {
    AiMarkdownFormatPorts ports;
    ports.aiAvailable = [&container] {
        return container.read(ai::llamaAvailableProvider) ||
               container.read(ai::cloudAiAvailableProvider);
    };
    ports.chooseModel = [&container]() -> Task<AiFormatModelChoice> {
        // The store reads preferences through the callback, and as a local of this coroutine it
        // stays alive while the load is awaited.
        ai::AiChatSettingsStore store(
            [&container] { return container.read(preferencesStoreProvider); });
        auto loading = store.loadDefault();
        const auto settings = co_await std::move(loading);
        // Read after the wait, so the choice rests on what is available once the settings have
        // loaded, not on what was available before.
        const auto inputs = actionInputs(container);
        // The name of the model the user asked for, which can differ from the one chosen: a cloud
        // id gives its label, and an id the cloud lookup does not know is used as it is.
        const std::string requested =
            inputs.cloudModelName(settings.chatModelId).value_or(settings.chatModelId);
        co_return AiFormatModelChoice{ai::chooseAiActionModel(settings.chatModelId, inputs),
                                      requested};
    };
    ports.requestFor = [&container](const ai::AiActionModelReady& model) {
        return aiFormatRequestFor(container, model);
    };
    // A cloud format spends credits, so the meter reads them again.
    ports.invalidateCredits = [&container] { ai::refreshCloudCredits(container); };
    // The database is asked on each call, so a note that became sensitive after the ports were
    // made is still noticed.
    ports.isNoteSensitive = [&database, thoughtId]() -> Task<bool> {
        auto asking = isActiveThoughtSensitive(database, thoughtId);
        co_return co_await std::move(asking);
    };
    // Rethrowing is how the type inside an exception_ptr is found, so `error` must not be null.
    // The unavailable-model error keeps its own text; anything else, including types not derived
    // from std::exception, is worded by friendlyAiErrorMessage from the label and the cloud flag.
    ports.failureMessage = [](std::exception_ptr error, std::optional<std::string> label,
                              bool cloud) {
        try {
            std::rethrow_exception(error);
        } catch (const AiFormatModelUnavailableError& unavailable) {
            return std::string(unavailable.what());
        } catch (...) {
            return ai::friendlyAiErrorMessage(error, label, cloud);
        }
    };
    return ports;
}

}  // namespace kestrova::thought_editor
