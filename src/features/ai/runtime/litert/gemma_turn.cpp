// One LiteRT-LM turn: the load with its attempt record, the turn chat and the tool loop over
// the driver.
#include <algorithm>

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "core/log/debug_log.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/harness/tools/ai_token_estimator.h"
#include "features/ai/local/formats/minicpm5_chat_format.h"
#include "features/ai/runtime/litert/gemma_local_ai_service.h"
#include "features/ai/runtime/litert/gemma_tool_loop_driver.h"
#include "features/ai/runtime/models/model_text.h"
#include "features/ai/runtime/services/runtime_notes.h"

namespace kestrova::ai {
namespace {

// Images without bytes are left out, so the result can be empty although the message listed
// images. openTurnChat tests this result, not the input, to see whether a message has content.
std::vector<std::vector<std::uint8_t>> imageBytes(const std::vector<LocalAiImageInput>& images) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& image : images) {
        if (!image.bytes.empty()) {
            out.push_back(image.bytes);
        }
    }
    return out;
}

}  // namespace

Task<void> GemmaLocalAiService::runTurn(std::shared_ptr<Run> run, Turn turn,
                                        LocalAiGenerateRequest request) {
    // The cast lets the lambdas below call this class's own methods, and the pointer keeps the
    // service alive across the awaits.
    auto self = std::static_pointer_cast<GemmaLocalAiService>(shared_from_this());
    const LocalChatModel& model = turn.model;
    // Vision also stays on when this model is already loaded with it. A text-only turn after one
    // with an image therefore matches the loaded state and causes no reload.
    const bool vision = !request.images.empty() ||
                        std::any_of(turn.history.begin(), turn.history.end(),
                                    [](const auto& m) { return !m.images.empty(); }) ||
                        (loadedModelId_ == model.id && loadedWithVision_);
    // Window, backend and vision are load options, so a change in one of them needs a release
    // first; the load further down runs only while loadedModel_ is empty.
    if (loadedModel_ && (loadedMaxTokens_ != turn.maxWindow || loadedBackend_ != turn.backend ||
                         loadedWithVision_ != vision)) {
        co_await releaseModel(false);
    }
    // Noted before the load, so an attempt that never returns is still on record. It is also noted
    // when the model is already loaded, and a failure to record it is logged without stopping the
    // turn.
    if (!appPaused_ && localChatModelForId(model.id)) {
        pendingAttempt_ = Attempt{model, turn.maxWindow};
        if (ports_.loadHistory) {
            try {
                ports_.loadHistory->recordAttempt(model.id, modelBuildKey(model), turn.maxWindow);
            } catch (const std::exception& error) {
                debugLog(std::string("Could not record a model attempt: ") + error.what(),
                         "LOCAL_AI");
            }
        }
    }
    if (!loadedModel_) {
        LiteRtLoadOptions options;
        options.maxTokens = turn.maxWindow;
        options.backend = turn.backend;
        options.vision = vision;
        if (vision) {
            options.maxImages = 4;
        }
        if (model.speculativeDecoding) {
            options.speculativeDecoding = true;
        }
        loadedModel_ = co_await ports_.runtime->loadActiveModel(options);
        // Set only after the load has returned, so a load that throws does not change them. The
        // next turn compares its needs with these values.
        loadedModelId_ = model.id;
        loadedWithVision_ = vision;
        loadedBackend_ = turn.backend;
        loadedMaxTokens_ = turn.maxWindow;
    }

    std::shared_ptr<const AiFunctionSet> functions;
    std::vector<AiFunctionDefinition> definitions;
    // If one condition fails, functions stays null and definitions empty, and the turn runs
    // without tools.
    if (request.functionSet && request.functionSet->registry &&
        !request.functionSet->registry->definitions().empty() && model.supportsTools) {
        functions = request.functionSet;
        definitions = functions->registry->definitions();
    }
    // A gemma4 model gets its tools through the chat options, other models with tool support
    // through the system text. The same flag switches on the JSON tool-call guard in the driver.
    const bool nativeTools = functions && model.modelType == LocalModelType::gemma4;
    std::string system = trimmedText(request.systemInstruction);
    if (functions && !nativeTools) {
        system += "\n\n" + MiniCpm5ChatFormat::toolPrompt(definitions);
    }
    const int systemTokens = AiTokenEstimator::countText(normalizeLiteRtText(system));
    int toolTokens = 0;
    for (const auto& definition : definitions) {
        toolTokens += AiTokenEstimator::countText(definition.description) +
                      AiTokenEstimator::countText(definition.parameters.dump());
    }
    int historyTokens = 0;
    // An estimate per message: 100 text tokens with two images count as 100 + 514 + 8 = 622.
    for (const auto& message : turn.history) {
        historyTokens += AiTokenEstimator::countText(message.content) +
                         257 * static_cast<int>(message.images.size()) + 8;
    }
    const int promptTokens =
        AiTokenEstimator::countText(request.prompt) + 257 * static_cast<int>(request.images.size());
    const int reserve = request.maxOutputTokens;
    // The set is const and shared with the caller, so a copy with a new budget is made. With 300
    // system, 400 tool, 622 history and 50 prompt tokens and a reserve of 1024, the first value is
    // 2396 plus the fixed 512, or 2908.
    if (functions && functions->budget) {
        functions =
            std::make_shared<const AiFunctionSet>(functions->withBudget(functions->budget->copyWith(
                systemTokens + toolTokens + historyTokens + promptTokens + reserve + 512,
                turn.turnWindow, reserve)));
    }
    LiteRtWindowNoteInput note;
    note.displayName = model.displayName;
    note.turnWindow = turn.turnWindow;
    note.loadedWindow = turn.maxWindow;
    // Read after the budget was rebuilt, so the note shows this turn's window and not the one in
    // the request.
    if (functions && functions->budget) {
        note.hasBudget = true;
        note.budgetWindow = functions->budget->contextWindowTokens;
        note.compactionFraction = functions->budget->compactAtFraction;
    }
    note.instructions = systemTokens;
    note.history = historyTokens;
    note.request = promptTokens;
    note.toolDefinitions = toolTokens;
    note.historyMessages = static_cast<int>(turn.history.size());
    note.tools = static_cast<int>(definitions.size());
    note.reserve = reserve;
    // Sent before the chat is opened and without setting run->replied, so a turn that fails while
    // opening still shows how its window was divided.
    run->out.add(LocalAiToolActivityEvent{liteRtWindowActivity(note)});

    LiteRtChatOptions options;
    options.thinking = request.reasoning;
    options.outputTokens = reserve;
    options.modelType = model.modelType;
    options.functionCalls = nativeTools;
    options.temperature = request.temperature;
    if (nativeTools) {
        options.tools = definitions;
    }
    options.toolChoiceAuto = nativeTools;
    options.systemInstruction = system;

    // Holds the error until the chat is closed, because a catch handler cannot contain co_await.
    // Opening the chat is inside the try as well, since it can fail with activeChat_ already set.
    std::exception_ptr failure;
    try {
        GemmaDriverPorts ports;
        ports.chat = co_await openTurnChat(options, turn.history, request, "");
        ports.nativeTools = nativeTools;
        ports.outputReserve = reserve;
        // Options, history and request are captured by value and copied again on each call, so the
        // chat can be reopened several times in one turn from the same starting point.
        ports.reopen = [self, options, history = turn.history, request](std::string summary) {
            return self->openTurnChat(options, history, request, std::move(summary));
        };
        ports.openUtilityChat = [self, model](AiUtilityGenerationRequest utility) {
            return self->openUtilityChat(model, std::move(utility));
        };
        ports.closeChat = [self] { return self->closeActiveChat(); };
        auto driver = std::make_shared<GemmaToolLoopDriver>(std::move(ports));
        // Limits the requested rounds to 0 through 8: a request for 20 gets 8 and a negative one
        // gets 0.
        auto events = ports_.runner->run(
            driver, functions, std::clamp(request.maxContinuationRounds, 0, 8), request.prompt);
        auto it = events.iterator();
        while (co_await it.moveNext(run->cancel.token())) {
            const auto& event = it.current();
            // Status and context-usage events are passed on but do not count as a reply; any other
            // event does.
            if (!std::holds_alternative<LocalAiStatusEvent>(event) &&
                !std::holds_alternative<LocalAiContextUsageEvent>(event)) {
                run->replied = true;
            }
            run->out.add(event);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await closeActiveChat();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Task<std::shared_ptr<LiteRtChat>> GemmaLocalAiService::openTurnChat(
    LiteRtChatOptions options, std::vector<LocalAiChatMessage> history,
    LocalAiGenerateRequest request, std::string compactedWork) {
    auto self = shared_from_this();
    auto chat = co_await loadedModel_->openChat(std::move(options));
    // Stored before any message is added, so that runTurn can still close the chat if one of the
    // adds below throws.
    activeChat_ = chat;
    for (const auto& message : history) {
        std::string text = normalizeLiteRtText(message.content);
        auto images = imageBytes(message.images);
        // A message with neither text nor image bytes after clean-up is skipped, so the chat may
        // hold fewer messages than the history.
        if (text.empty() && images.empty()) {
            continue;
        }
        // Named first: g++ 12 destroys a braced temporary inside co_await twice.
        LiteRtMessage added{
            message.role == "user" ? LiteRtMessage::Role::user : LiteRtMessage::Role::model,
            std::move(text), std::move(images), std::nullopt, false};
        co_await chat->add(std::move(added));
    }
    std::string prompt = request.prompt;
    // The summary joins the original request, so a reopened chat still ends with one user message
    // to answer. It is normalised along with the prompt, which reduces indentation in kept results
    // to single spaces.
    if (!compactedWork.empty()) {
        prompt += "\n\n" + compactedWork;
    }
    prompt = normalizeLiteRtText(prompt);
    auto images = imageBytes(request.images);
    // An image alone is enough for a request; only the lack of both text and image bytes is an
    // error.
    if (prompt.empty() && images.empty()) {
        throw std::runtime_error("Local AI prompt was empty after formatting.");
    }
    LiteRtMessage user{LiteRtMessage::Role::user, std::move(prompt), std::move(images),
                       std::nullopt, false};
    co_await chat->add(std::move(user));
    co_return chat;
}

Task<std::shared_ptr<LiteRtChat>> GemmaLocalAiService::openUtilityChat(
    LocalChatModel model, AiUtilityGenerationRequest request) {
    auto self = shared_from_this();
    // Starts without the turn's history and without tools, and uses a fixed temperature in place
    // of the one in the turn's request.
    LiteRtChatOptions options;
    options.outputTokens = request.maxOutputTokens;
    options.modelType = model.modelType;
    options.temperature = 0.1;
    options.systemInstruction = request.system;
    auto chat = co_await loadedModel_->openChat(std::move(options));
    // activeChat_ holds one chat at a time. The turn's chat has to be closed before this point,
    // which suspendForUtility does, because this assignment replaces the service's reference to
    // it.
    activeChat_ = chat;
    LiteRtMessage user{
        LiteRtMessage::Role::user, normalizeLiteRtText(request.prompt), {}, std::nullopt, false};
    co_await chat->add(std::move(user));
    co_return chat;
}

}  // namespace kestrova::ai
