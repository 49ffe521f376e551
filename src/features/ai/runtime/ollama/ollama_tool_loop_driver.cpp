/*
 * Keeps one conversation with an Ollama server and runs its model turns for a tool loop. The
 * constructor lays down the system text, history and prompt; each segment then posts the whole
 * conversation, turns the streamed JSON lines into events and appends the assistant's message once
 * the reply has proved complete. Tool results and added instructions go onto the same list and
 * reach the model with the next segment, so they belong after the completion event of the segment
 * that called for them. Tool results are also held in a second list that shares the same objects,
 * which lets old ones be blanked in place. Utility calls use the same client and model but leave
 * the conversation untouched.
 */
#include "features/ai/runtime/ollama/ollama_tool_loop_driver.h"
#include "core/json/json_reader.h"

#include <chrono>
#include <cmath>
#include <span>
#include <string_view>

#include "core/text/base64.h"

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/runtime/models/model_text.h"
#include "features/ai/runtime/services/ai_decision_line_reader.h"
#include "features/ai/runtime/services/runtime_routines.h"

namespace kestrova::ai {
namespace {

// The limit passed on while a failed answer's body is gathered; that body serves just to word the
// error.
constexpr std::size_t kMaxErrorBody = 64 * 1024;
// One line of the chat stream; the longest real one (a tool call with its arguments) is a few
// kilobytes.
constexpr std::size_t kMaxLineBytes = 8 * 1024 * 1024;

// Messages are held by shared pointer so that a tool result can sit in two lists and be changed
// through either.
std::shared_ptr<Json> message(const char* role, std::string content) {
    return std::make_shared<Json>(Json{{"role", role}, {"content", std::move(content)}});
}

// The message's pictures as the server reads them: each image's bytes in standard base64.
void addImages(Json& message, const std::vector<LocalAiImageInput>& images) {
    // Without pictures the message gets no "images" key at all, not an empty list.
    if (images.empty())
        return;
    Json encoded = Json::array();
    for (const auto& image : images)
        encoded.push_back(text::base64Encode(std::span<const std::uint8_t>(image.bytes)));
    message["images"] = std::move(encoded);
}

// The server's address, as the user typed it, from its chat endpoint.
std::string serverOf(const std::string& chatUrl) {
    constexpr std::string_view kChat = "/api/chat";
    // An address without that ending is returned whole, so the error texts still have something to
    // name.
    return chatUrl.ends_with(kChat) ? chatUrl.substr(0, chatUrl.size() - kChat.size()) : chatUrl;
}

// Gives empty text for a key that is absent, null or not text. Callers test for empty, so a
// mistyped field is passed over and does not fail the reply.
std::string nonEmptyText(const Json& map, const char* key) {
    return map.contains(key) && map[key].is_string() ? map[key].get<std::string>() : std::string();
}

}  // namespace

// What one segment's listener and its coroutine share: the event stream going out and the switch
// that aborts the request.
struct OllamaToolLoopDriver::SegmentRun {
    StreamController<AiSegmentEvent> out;
    CancellationSource cancel;
};

// The request is read only here and what later turns need is copied, so it need not outlive the
// call. The message order is fixed: system text, history, then the current prompt.
OllamaToolLoopDriver::OllamaToolLoopDriver(std::shared_ptr<backend::HttpClient> client,
                                           std::string chatUrl, OllamaModelInfo model,
                                           const LocalAiGenerateRequest& request,
                                           std::shared_ptr<const AiFunctionSet> functionSet,
                                           std::string decisionInstructions)
    : client_(std::move(client)),
      chatUrl_(std::move(chatUrl)),
      model_(std::move(model)),
      reasoning_(request.reasoning),
      requestTemperature_(request.temperature),
      outputLimit_(request.maxOutputTokens),
      decisions_(request.decisions),
      functionSet_(std::move(functionSet)) {
    // The two instruction texts are joined by a blank line into one system message. If both are
    // blank, no system message is sent.
    std::string system = trimmedText(request.systemInstruction);
    const std::string protocol = trimmedText(decisionInstructions);
    if (!protocol.empty()) {
        system += (system.empty() ? "" : "\n\n") + protocol;
    }
    if (!system.empty()) {
        messages_.push_back(message("system", system));
    }
    for (const auto& past : request.history) {
        // A past message with neither text nor pictures is dropped; one with pictures alone is
        // kept.
        if (trimmedText(past.content).empty() && past.images.empty()) {
            continue;
        }
        // Any role other than "user" is replayed as the assistant's.
        auto shown = message(past.role == "user" ? "user" : "assistant", past.content);
        // Earlier pictures are replayed just to a model that lists vision. For others the message
        // still goes out with its text, so the sequence of turns is kept.
        if (model_.vision()) {
            addImages(*shown, past.images);
        }
        messages_.push_back(std::move(shown));
    }
    auto turn = message("user", request.prompt);
    addImages(*turn, request.images);
    messages_.push_back(std::move(turn));
}

// A missing function set or registry gives an empty list, and the request then carries no "tools"
// key.
std::vector<AiFunctionDefinition> OllamaToolLoopDriver::tools() const {
    return functionSet_ && functionSet_->registry ? functionSet_->registry->definitions()
                                                  : std::vector<AiFunctionDefinition>{};
}

// For a profile with 0.9 for thinking and 0.7 without, a request of 0.7 becomes 0.9 with reasoning
// on and stays 0.7 with it off. A request of 0.2 stays 0.2 in both cases.
double OllamaToolLoopDriver::temperature() const {
    const auto profile = model_.profile();
    std::optional<double> family;
    if (profile && profile->sampling) {
        family = profile->sampling->temperatureFor(reasoning_);
    }
    return effectiveSamplingTemperature(requestTemperature_, family);
}

// Copies each message, so a request is a snapshot: clearing a tool result afterwards changes the
// next request, not one already built.
Json OllamaToolLoopDriver::messagesJson() const {
    Json list = Json::array();
    for (const auto& m : messages_) {
        list.push_back(*m);
    }
    return list;
}

backend::HttpRequest OllamaToolLoopDriver::post(const Json& body) const {
    backend::HttpRequest request;
    request.method = "POST";
    request.url = chatUrl_;
    request.headers = {{"content-type", "application/json"}};
    // Invalid UTF-8 is replaced with the substitute character; by default dump would throw on it,
    // and one bad byte in a tool result would block every later request. The content length is the
    // byte size of this same text.
    const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    request.contentLength = static_cast<std::int64_t>(text.size());
    request.body = backend::bodyOf(text);
    return request;
}

// Nothing is sent until the returned stream is listened to, and the conversation is read at that
// point, not at this call.
Stream<AiSegmentEvent> OllamaToolLoopDriver::nextSegment() {
    auto run = std::make_shared<SegmentRun>();
    std::weak_ptr<SegmentRun> weak = run;
    // The run owns this hook and the hook owns the run, a cycle that keeps the run alive until
    // someone listens. Clearing the hook once the coroutine holds the run breaks it.
    run->out.setOnListen([self = shared_from_this(), run] {
        spawn(runSegment(self, run), "Ollama segment");
        run->out.setOnListen({});  // the segment owns the run from here
    });
    // Holds the run weakly, since a strong reference here would be a cycle that nothing clears.
    // After the segment has ended there is nothing left to cancel.
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancel.cancel();
        }
    });
    return run->out.stream();
}

// Posts the conversation and streams the answer. Failures leave as an error on the stream, as the
// coroutine is spawned and has no caller to catch them. A reply that fails is not appended, so the
// message list stays as it was before the segment.
Task<void> OllamaToolLoopDriver::runSegment(std::shared_ptr<OllamaToolLoopDriver> self,
                                            std::shared_ptr<SegmentRun> run) {
    auto& out = run->out;
    try {
        const auto started = std::chrono::steady_clock::now();
        auto request = self->post(ollamaRequestBody(self->model_, self->messagesJson(),
                                                    self->outputLimit_, self->reasoning_,
                                                    self->temperature(), true, self->tools()));
        // The same token goes to the request and to each wait for a chunk, so cancelling works
        // both before the answer begins and in the middle of it.
        request.abortTrigger = run->cancel.token();
        auto sending = self->client_->send(std::move(request));
        auto response = co_await std::move(sending);
        if (response.statusCode != 200) {
            std::string body;
            auto it = response.body.iterator();
            while (co_await it.moveNext(run->cancel.token())) {
                backend::appendCapped(body, it.current(), kMaxErrorBody, self->chatUrl_);
            }
            throw ollamaErrorFor(response.statusCode, body, self->model_.name);
        }
        std::optional<AiDecisionLineReader> reader;
        if (self->decisions_) {
            // The reader is told how many tool results the conversation holds so far. It is
            // created anew for each segment, so no half-read line carries over.
            reader.emplace(self->decisions_, static_cast<int>(self->toolResults_.size()));
        }
        std::string pending;
        std::string thinking;
        std::string text;
        Json calls = Json::array();
        bool forLength = false;
        AiInferenceMetrics metrics;
        bool counted = false;
        std::optional<std::chrono::steady_clock::time_point> firstOutput;
        std::int64_t streamedLines = 0;
        // Every line of Ollama's chat stream, its "done" line included, carries a message: a
        // stream without one came from something else at that address, and ending it as an
        // empty reply would show that failure as a finished answer.
        bool sawMessage = false;
        const std::string baseUrl = serverOf(self->chatUrl_);
        // Handles one complete line. Text and calls are sent out at once, but also gathered,
        // because the assistant's message can be written only when the reply is whole. What it
        // throws ends the segment through the outer handler.
        auto handleLine = [&](const std::string& raw) {
            if (trimmedText(raw).empty()) {
                return;
            }
            const Json line = kestrova::readJsonOrDiscarded<Json>(raw);
            if (!line.is_object()) {
                throw OllamaException(ollamaUnreadableReplyText(baseUrl));
            }
            if (line.contains("error") && line["error"].is_string()) {
                throw OllamaException("Ollama: " + line["error"].get<std::string>());
            }
            if (line.contains("message") && line["message"].is_object()) {
                sawMessage = true;
                const Json& m = line["message"];
                if (const auto piece = nonEmptyText(m, "thinking"); !piece.empty()) {
                    // Keeps the first time ever set, so it marks the earliest output, whether
                    // thinking or text.
                    firstOutput = firstOutput.value_or(std::chrono::steady_clock::now());
                    thinking += piece;
                    if (reader) {
                        reader->addThinking(piece);
                    }
                    out.add(AiSegmentThinkingEvent{piece});
                }
                if (const auto piece = nonEmptyText(m, "content"); !piece.empty()) {
                    firstOutput = firstOutput.value_or(std::chrono::steady_clock::now());
                    ++streamedLines;
                    text += piece;
                    // The gathered text keeps the piece as the model wrote it, while the listener
                    // gets what the reader lets through. The model thus sees its own full words in
                    // the next request.
                    const std::string shown = reader ? reader->addText(piece) : piece;
                    if (!shown.empty()) {
                        out.add(AiSegmentTextEvent{shown});
                    }
                }
                if (m.contains("tool_calls") && m["tool_calls"].is_array()) {
                    for (const auto& item : m["tool_calls"]) {
                        // An entry without a function map is skipped and the rest of the list is
                        // still read.
                        if (!item.is_object() || !item.contains("function") ||
                            !item["function"].is_object()) {
                            continue;
                        }
                        const Json& function = item["function"];
                        // Arguments are brought to a map before use, so the event and the message
                        // kept for the next request carry the same form even when the server sent
                        // them as text.
                        const Json arguments = jsonObjectOrEmpty(
                            function.contains("arguments") ? function["arguments"] : Json());
                        const std::string name = nonEmptyText(function, "name");
                        calls.push_back({{"function", {{"name", name}, {"arguments", arguments}}}});
                        out.add(AiSegmentToolCallEvent{AiFunctionCall{name, arguments, {}}});
                    }
                }
            }
            // Read after the message part because the final line can carry both. The counters are
            // stored for the completion event, and the driver adds up its reads and load times
            // over the segments.
            if (line.contains("done") && line["done"] == true) {
                forLength = nonEmptyText(line, "done_reason") == "length";
                metrics = ollamaMetricsOf(line);
                counted = true;
                self->promptReads_.push_back(metrics.readTokens);
                self->loadMs_ += ollamaDurationMs(line, "load_duration");
            }
        };
        auto it = response.body.iterator();
        try {
            while (co_await it.moveNext(run->cancel.token())) {
                const auto& chunk = it.current();
                // Only the new bytes can hold the next line break.
                std::size_t start = 0;
                // Chunks need not end at line breaks. With "ab" pending and "c\nd" arriving, the
                // search starts at 2, finds the break at 3, hands over "abc" and leaves "d" for
                // the next chunk.
                std::size_t from = pending.size();
                pending.append(chunk.begin(), chunk.end());
                for (std::size_t end = pending.find('\n', from); end != std::string::npos;
                     end = pending.find('\n', from)) {
                    handleLine(pending.substr(start, end - start));
                    start = from = end + 1;
                }
                // Finished lines are removed in one go after the loop, so the size check below
                // measures just the unfinished rest.
                pending.erase(0, start);
                if (pending.size() > kMaxLineBytes) {
                    // Ollama's lines are short: this is something else streaming at the
                    // address (a file, a media stream), which must not fill the memory.
                    throw OllamaException(ollamaUnreadableReplyText(baseUrl));
                }
            }
        } catch (const backend::RequestAbortedException&) {
            // Listed ahead of the wider handler so that an abort passes on unchanged and is not
            // reported as a cut reply.
            throw;
        } catch (const backend::HttpClientException&) {
            // The server had answered: this is its reply cut off, not a server that is away.
            throw OllamaReplyCutException(baseUrl);
        }
        // The last line may come without a line break. When nothing is left over, the blank check
        // at the top of the handler makes this a no-op.
        handleLine(pending);
        if (!counted) {
            // A streamed reply always ends with its "done" line: without one the connection
            // was cut, and what arrived may be any part of the answer.
            throw OllamaReplyCutException(baseUrl);
        }
        if (!sawMessage) {
            throw OllamaException(ollamaUnreadableReplyText(baseUrl));
        }
        // The reader may still hold text back at the end of the reply; it has to go out before the
        // completion event.
        if (reader) {
            if (const auto rest = reader->flush(); !rest.empty()) {
                out.add(AiSegmentTextEvent{rest});
            }
        }
        if (isEmptyMetrics(metrics)) {
            // No counts from the server: the stream's own timing stands in.
            const auto end = std::chrono::steady_clock::now();
            // Each line with text counts as one output token; thinking lines do not count. With 40
            // such lines, first output at 0.5 s and the end at 2.5 s, this gives 40 tokens in 2000
            // ms. With no output at all, the time runs from the start of the segment.
            metrics = {
                0, streamedLines, 0,
                firstOutput
                    ? std::chrono::duration_cast<std::chrono::milliseconds>(end - *firstOutput)
                          .count()
                    : std::chrono::duration_cast<std::chrono::milliseconds>(end - started).count()};
        }
        Json assistant{{"role", "assistant"}, {"content", text}};
        // Thinking is kept in the conversation just when tool calls follow, so the model can pick
        // up its reasoning after the results. A plain answer is stored without it. Models with
        // inline thinking get it back inside the content, others under its own key.
        if (!calls.empty() && !thinking.empty()) {
            const auto profile = self->model_.profile();
            if (profile && profile->inlineThinking) {
                assistant["content"] = "<think>\n" + thinking + "\n</think>\n\n" + text;
            } else {
                assistant["thinking"] = thinking;
            }
        }
        if (!calls.empty()) {
            assistant["tool_calls"] = calls;
        }
        // Must precede the completion event: a listener that reacts to it by submitting tool
        // results would otherwise put them ahead of the message that made the calls.
        self->messages_.push_back(std::make_shared<Json>(std::move(assistant)));
        // Reaching the output limit is reported just for a reply without calls; if calls arrived,
        // the flag is false even when the server gave "length" as its reason.
        out.add(AiSegmentCompletionEvent{forLength && calls.empty(), metrics, std::nullopt});
    } catch (const OperationCancelled&) {
        // The runner abandoned the segment.
    } catch (...) {
        out.addError(std::current_exception());
    }
    // Reached after success, error and cancellation alike, so a listener always sees the stream
    // end.
    out.close();
}

// The message names the tool but carries no call id, and the second argument is ignored. The same
// object goes into both lists, and its place in the second is the ordinal that clearResultContent
// expects.
Task<void> OllamaToolLoopDriver::submitResult(AiFunctionCall call, std::optional<std::string>,
                                              Json result) {
    auto shared = std::make_shared<Json>(
        Json{{"role", "tool"},
             {"tool_name", call.name},
             {"content", result.dump(-1, ' ', false, Json::error_handler_t::replace)}});
    messages_.push_back(shared);
    toolResults_.push_back(shared);
    co_return;
}

Task<void> OllamaToolLoopDriver::addInstruction(std::string text) {
    // Sent in the user role, as the system message is written just once, at the start. The text
    // reaches the model with the next segment.
    messages_.push_back(message("user", std::move(text)));
    co_return;
}

Task<void> OllamaToolLoopDriver::continueReply(std::string text) {
    messages_.push_back(message("user", std::move(text)));
    co_return;
}

// Ordinals count from 0 in the order the results were submitted, and one out of range is ignored.
// Just the content is replaced: the message stays in place, so the assistant's call still has its
// answer.
void OllamaToolLoopDriver::clearResultContent(int ordinal) {
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < toolResults_.size()) {
        (*toolResults_[static_cast<std::size_t>(ordinal)])["content"] = kClearedResultText;
    }
}

// Runs a separate exchange of one system and one user message, without tools, streaming or
// thinking, at temperature 0.1. Unlike a segment it throws to its awaiter, and its token counts go
// into the result, not into the driver's running totals.
Task<AiUtilityGenerationResult> OllamaToolLoopDriver::generateUtility(
    AiUtilityGenerationRequest request) {
    // Keeps the driver alive across the wait, since the model's name and the address are still
    // needed afterwards.
    auto self = shared_from_this();
    const Json messages = Json::array({Json{{"role", "system"}, {"content", request.system}},
                                       Json{{"role", "user"}, {"content", request.prompt}}});
    auto sending = backend::sendBuffered(
        *client_,
        post(ollamaRequestBody(model_, messages, request.maxOutputTokens, false, 0.1, false, {})),
        16 * 1024 * 1024);
    const auto response = co_await std::move(sending);
    if (response.statusCode != 200) {
        throw ollamaErrorFor(response.statusCode, response.body, model_.name);
    }
    const Json reply = kestrova::readJsonOrDiscarded<Json>(response.body);
    if (!reply.is_object()) {
        throw OllamaException(ollamaUnreadableReplyText(serverOf(chatUrl_)));
    }
    AiUtilityGenerationResult result;
    // A JSON map without a message gives empty text and no error, so callers have to expect an
    // empty result.
    if (reply.contains("message") && reply["message"].is_object()) {
        result.text = nonEmptyText(reply["message"], "content");
    }
    result.metrics = ollamaMetricsOf(reply);
    co_return result;
}

}  // namespace kestrova::ai
