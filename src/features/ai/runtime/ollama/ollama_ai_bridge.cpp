/*
 * Connects the chat to an Ollama server: finds its address, asks which models it has and what they
 * can do, and streams replies. The two query functions share one buffered exchange with a time
 * limit, while a reply goes through a tool loop runner and driver. A reply starts when its stream
 * gets a listener; it looks up the model if needed, sizes the prompt, then forwards the runner's
 * events. Stopping the bridge and cancelling the stream both end at the cancel source of that
 * reply, and failures reach the listener as stream errors.
 */
#include "features/ai/runtime/ollama/ollama_ai_bridge.h"
#include "core/json/json_reader.h"

#include <algorithm>
#include <cstdlib>

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/harness/tools/ai_token_estimator.h"
#include "features/ai/runtime/models/model_text.h"
#include "features/ai/runtime/ollama/ollama_tool_loop_driver.h"
#include "services/backend/soup_http_client.h"

namespace kestrova::ai {
namespace {

constexpr std::size_t kMaxDetailsBody = 8 * 1024 * 1024;

// The paths added later begin with a slash, so a base that kept its own would give "//api/show".
std::string withoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// Lets callers pass an empty factory; the default one makes a new client on each call.
HttpClientFactory orDefault(HttpClientFactory factory) {
    if (factory) {
        return factory;
    }
    return [] { return std::make_shared<backend::SoupHttpClient>(); };
}

// One buffered exchange that gives up after `limit`; a transfer failure or the limit reads as
// the server not running.
Task<backend::BufferedResponse> exchange(std::string baseUrl, backend::HttpRequest request,
                                         HttpClientFactory factory,
                                         std::shared_ptr<AiLoopClock> clock,
                                         std::chrono::milliseconds limit) {
    auto client = orDefault(std::move(factory))();
    // The time limit works through this source: the timer cancels it, and the request carries its
    // token as the abort trigger.
    CancellationSource timeout;
    request.abortTrigger = timeout.token();
    auto timer = (clock ? clock : systemLoopClock())->schedule(limit, [timeout]() mutable {
        timeout.cancel();
    });
    try {
        auto sending = backend::sendBuffered(*client, std::move(request), kMaxDetailsBody);
        co_return co_await std::move(sending);
    } catch (const backend::ResponseTooLargeException&) {
        throw;
    } catch (const backend::HttpClientException&) {
        throw OllamaException(ollamaNotRunningText(baseUrl));
    }
}

}  // namespace

// The environment variable wins over the preference, but an empty one counts as unset, as does a
// preference of white space alone. With neither there is no endpoint, and ollamaBridgeSource then
// hands out null bridges.
std::optional<std::string> ollamaEndpoint(const std::optional<std::string>& preference) {
    if (const char* env = std::getenv("KESTROVA_OLLAMA_URL"); env && *env) {
        return withoutTrailingSlashes(env);
    }
    if (preference && !trimmedText(*preference).empty()) {
        return withoutTrailingSlashes(trimmedText(*preference));
    }
    return std::nullopt;
}

// The endpoint is captured when the source is made, so a changed preference needs a new source.
// Each call builds a separate bridge.
std::function<std::shared_ptr<LocalAiBridge>(const std::string&)> ollamaBridgeSource(
    std::optional<std::string> endpoint, HttpClientFactory clientFactory) {
    return [endpoint = std::move(endpoint), clientFactory = std::move(clientFactory)](
               const std::string& name) -> std::shared_ptr<LocalAiBridge> {
        if (!endpoint) {
            return nullptr;
        }
        OllamaBridgeOptions options;
        options.baseUrl = *endpoint;
        options.modelName = name;
        options.clientFactory = clientFactory;
        return std::make_shared<OllamaAiBridge>(options);
    };
}

// The strings are taken by value because a coroutine can outlive the caller's arguments. A 404
// means the server runs but lacks the model, so it gets its own text; a 200 whose body is not a
// JSON object is reported as unreadable.
Task<OllamaModelInfo> showOllamaModel(std::string baseUrl, std::string modelName,
                                      HttpClientFactory clientFactory,
                                      std::shared_ptr<AiLoopClock> clock) {
    baseUrl = withoutTrailingSlashes(baseUrl);
    backend::HttpRequest request;
    request.method = "POST";
    request.url = baseUrl + "/api/show";
    request.headers = {{"content-type", "application/json"}};
    const std::string body = Json{{"model", modelName}}.dump();
    request.contentLength = static_cast<std::int64_t>(body.size());
    request.body = backend::bodyOf(body);
    auto sending = exchange(baseUrl, std::move(request), std::move(clientFactory), std::move(clock),
                            std::chrono::seconds(4));
    const auto response = co_await std::move(sending);
    if (response.statusCode == 404) {
        throw OllamaException(ollamaNoModelText(modelName));
    }
    if (response.statusCode != 200) {
        throw OllamaException("Ollama answered " + std::to_string(response.statusCode) + ": " +
                              response.body);
    }
    const Json shown = kestrova::readJsonOrDiscarded<Json>(response.body);
    if (!shown.is_object()) {
        throw OllamaException(ollamaUnreadableReplyText(baseUrl));
    }
    co_return OllamaModelInfo::fromShow(Json{{"name", modelName}}, shown);
}

// Sends one show request per listed model, each awaited before the next and each with its own
// four-second limit, so three slow models can take about twelve seconds after the listing. A
// failure in one of them ends the whole call with that error.
Task<std::vector<OllamaModelInfo>> listOllamaModels(std::string baseUrl,
                                                    HttpClientFactory clientFactory,
                                                    std::shared_ptr<AiLoopClock> clock) {
    baseUrl = withoutTrailingSlashes(baseUrl);
    backend::HttpRequest request;
    request.url = baseUrl + "/api/tags";
    auto sending =
        exchange(baseUrl, std::move(request), clientFactory, clock, std::chrono::seconds(4));
    const auto response = co_await std::move(sending);
    if (response.statusCode != 200) {
        throw ollamaErrorFor(response.statusCode, response.body, "");
    }
    const Json tags = kestrova::readJsonOrDiscarded<Json>(response.body);
    if (!tags.is_object()) {
        throw OllamaException(ollamaUnreadableReplyText(baseUrl));
    }
    std::vector<OllamaModelInfo> models;
    if (!tags.contains("models") || !tags["models"].is_array()) {
        co_return models;
    }
    for (const auto& entry : tags["models"]) {
        auto listed = OllamaModelInfo::fromShow(entry, Json::object());
        auto showing = showOllamaModel(baseUrl, listed.name, clientFactory, clock);
        auto shown = co_await std::move(showing);
        // The listing knows the size; the show reply the window and the capabilities.
        shown.size = listed.size;
        // Both values are taken from the listing together, so that the size and the quantization
        // describe the same source.
        if (!shown.parameterSize) {
            shown.parameterSize = listed.parameterSize;
            shown.quantizationLevel = listed.quantizationLevel;
        }
        models.push_back(std::move(shown));
    }
    co_return models;
}

// The state of one reply, shared by its stream callbacks and the coroutine that fills it.
struct OllamaAiBridge::Run {
    StreamController<LocalAiStreamEvent> out;
    CancellationSource cancel;
};

// The clock is settled before the runner because a default runner is built on it.
OllamaAiBridge::OllamaAiBridge(OllamaBridgeOptions options) : options_(std::move(options)) {
    options_.baseUrl = withoutTrailingSlashes(options_.baseUrl);
    options_.clientFactory = orDefault(std::move(options_.clientFactory));
    if (!options_.clock) {
        options_.clock = systemLoopClock();
    }
    if (!options_.runner) {
        options_.runner = std::make_shared<AiToolLoopRunner>(options_.clock);
    }
}

// The copied options include a model that was already looked up, so the new bridge skips that
// request, and it shares this one's runner.
std::shared_ptr<LocalAiBridge> OllamaAiBridge::fresh() {
    return std::make_shared<OllamaAiBridge>(options_);
}

// The flag is set before the cancel so that code woken by it already sees the stop. During the
// model lookup no source is registered yet, and the flag alone keeps the reply from starting.
Task<void> OllamaAiBridge::stop() {
    stopped_ = true;
    if (auto active = std::exchange(active_, nullptr)) {
        active->cancel();
    }
    co_return;
}

// Nothing is sent until the stream gets a listener. The bridge has to be owned by a shared_ptr,
// since shared_from_this keeps it alive for the reply.
Stream<LocalAiStreamEvent> OllamaAiBridge::generate(LocalAiGenerateRequest request) {
    auto run = std::make_shared<Run>();
    std::weak_ptr<Run> weak = run;
    run->out.setOnListen([self = shared_from_this(), run, request = std::move(request)]() mutable {
        spawn(runRequest(self, run, std::move(request)), "Ollama reply");
        run->out.setOnListen({});  // the reply owns the run from here
    });
    // Held weakly because the run owns the stream controller that stores this callback; a strong
    // pointer would form a cycle.
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancel.cancel();
        }
    });
    return run->out.stream();
}

// Holds the bridge and the run by shared pointer, so both survive every suspension even if the
// caller lets go of them. What is thrown inside goes to the listener, not to the spawner.
Task<void> OllamaAiBridge::runRequest(std::shared_ptr<OllamaAiBridge> self,
                                      std::shared_ptr<Run> run, LocalAiGenerateRequest request) {
    auto& out = run->out;
    std::shared_ptr<CancellationSource> active;
    try {
        // Pictures without text are a valid request; only the lack of both is an error.
        if (trimmedText(request.prompt).empty() && request.images.empty()) {
            throw std::logic_error("The prompt was empty.");
        }
        self->stopped_ = false;
        // Looked up once and then kept in the options, so later replies of this bridge skip the
        // request.
        if (!self->options_.model) {
            auto showing = showOllamaModel(self->options_.baseUrl, self->options_.modelName,
                                           self->options_.clientFactory, self->options_.clock);
            self->options_.model = co_await std::move(showing);
        }
        if (!request.images.empty() && !self->options_.model->vision()) {
            // The chat offered pictures the model would never see.
            throw OllamaException(self->options_.model->name + " cannot read images.");
        }
        // The lookup above may have suspended, so a stop or a cancel could have come in meanwhile.
        if (!self->stopped_ && !run->cancel.token().isCancelled()) {
            const OllamaModelInfo model = *self->options_.model;
            std::shared_ptr<const AiFunctionSet> functions;
            std::vector<AiFunctionDefinition> tools;
            // Tools are offered only if the model supports them and the registry has at least one;
            // otherwise functions stays null and the reply runs without tools.
            if (model.tools() && request.functionSet && request.functionSet->registry &&
                !request.functionSet->registry->definitions().empty()) {
                functions = request.functionSet;
                tools = functions->registry->definitions();
            }
            const std::string protocol = request.decisions ? request.decisions->instructions() : "";
            AiPromptEstimateInput estimateInput{
                request.systemInstruction, std::nullopt, request.prompt, {}};
            if (request.decisions) {
                estimateInput.decisionInstructions = protocol;
            }
            for (const auto& message : request.history) {
                estimateInput.historyContents.push_back(message.content);
            }
            // Estimated before the budget is set, because the budget is built from it: an estimate
            // of 3000 with 1000 output tokens passes 4000, next to the model's window. withBudget
            // gives a new set, so the request's own stays as it was.
            const int estimate = estimateOllamaPromptTokens(estimateInput, functions.get());
            if (functions && functions->budget) {
                functions = std::make_shared<const AiFunctionSet>(functions->withBudget(
                    functions->budget->copyWith(estimate + request.maxOutputTokens,
                                                model.contextTokens(), request.maxOutputTokens)));
            }
            // Registered before the runner starts, so that stop has something to cancel from the
            // first event on.
            active = std::make_shared<CancellationSource>();
            self->active_ = active;
            auto client = self->options_.clientFactory();
            auto driver = std::make_shared<OllamaToolLoopDriver>(
                client, self->options_.baseUrl + "/api/chat", model, request, functions, protocol);
            out.add(LocalAiToolActivityEvent{
                ollamaWindowActivity(model, estimate, static_cast<int>(tools.size()),
                                     static_cast<int>(request.history.size()), request.reasoning,
                                     driver->temperature())});
            // The caller's number of rounds is held to 0 through 8: 12 becomes 8 and -1 becomes 0.
            auto events = self->options_.runner->run(
                driver, functions, std::clamp(request.maxContinuationRounds, 0, 8), request.prompt);
            auto it = events.iterator();
            bool ended = true;
            // Passes a stop on to the run's own source, so the loop waits on one token for both a
            // stop and a departed listener.
            auto stopReg = active->token().onCancel([run] { run->cancel.cancel(); });
            while (co_await it.moveNext(run->cancel.token())) {
                if (self->stopped_) {
                    ended = false;
                    break;
                }
                out.add(it.current());
            }
            // Prompt figures are known only after the driver has run, and they are left out when
            // the reply was stopped.
            if (ended && !self->stopped_ && !driver->promptReads().empty()) {
                out.add(LocalAiToolActivityEvent{
                    ollamaPromptReadActivity(driver->promptReads(), driver->loadMs())});
            }
        }
    } catch (const OperationCancelled&) {
        // Stopped, or the listener went away: end quietly.
    } catch (const backend::HttpClientException&) {
        if (!self->stopped_) {
            out.addError(OllamaException(ollamaNotRunningText(self->options_.baseUrl)));
        }
    } catch (...) {
        if (!self->stopped_) {
            out.addError(std::current_exception());
        }
    }
    // A newer reply may have registered its own source by now; clearing that would leave stop with
    // nothing to cancel.
    if (active && self->active_ == active) {
        self->active_.reset();
    }
    // Reached after success, error and quiet stop alike, so the listener sees the stream end.
    out.close();
}

}  // namespace kestrova::ai
