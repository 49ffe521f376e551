/*
 * Keeps one cloud reply's conversation as JSON and changes it as the tool loop moves on. On a
 * fresh start messages_ holds the earlier history, counted by priorHistoryCount_, then the prompt
 * and whatever the turn appends. Once providerItems_ holds something, tool results and user
 * messages are written there too, and two index vectors remember where each result sits in both
 * lists. chatBody turns this state into a request, while generateUtility sends a body of its own
 * through the same link and leaves the conversation alone. The link calls back into the driver to
 * save a checkpoint or shorten old items.
 */
#include "features/ai/cloud/bridge/cloud_tool_loop_driver.h"

#include "core/async/stream_controller.h"
#include "core/json/json_reader.h"
#include "core/text/base64.h"
#include "features/ai/cloud/bridge/cloud_event_fields.h"
#include "features/ai/cloud/bridge/cloud_provider_state.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/cloud/relay/cloud_relay_reader.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/runtime/models/model_text.h"
#include "features/ai/runtime/services/ai_decision_line_reader.h"

namespace kestrova::ai {
namespace {

// Without a function set or registry the list is empty, and chatBody then sends no tools field at
// all.
std::vector<AiFunctionDefinition> definitionsOf(const LocalAiGenerateRequest& request) {
    if (!request.functionSet || !request.functionSet->registry) {
        return {};
    }
    return request.functionSet->registry->definitions();
}

}  // namespace

// link_ reads the conversation id from request_, not from the moved-from parameter, so request_
// must stay declared before link_ in the class: members are initialised in declaration order.
CloudToolLoopDriver::CloudToolLoopDriver(CloudChatModel model, LocalAiGenerateRequest request,
                                         std::string systemInstruction, CloudRelayConfig relay,
                                         CancellationToken cancelled)
    : model_(std::move(model)),
      request_(std::move(request)),
      system_(std::move(systemInstruction)),
      link_(std::move(relay), std::move(cancelled),
            trimmedText(request_.conversationId.value_or(""))) {
    // Both callbacks hold a bare this, so they are tied to this one object and its address. They
    // are set before restore, so a resumed driver has them too.
    link_.saveCheckpoint = [this] { return saveCheckpoint(); };
    link_.stripProviderItems = [this] { return stripOldProviderItems(); };
    if (request_.resumeState) {
        restore(*request_.resumeState);
        return;
    }
    messages_ =
        cloudHistoryMessages(request_.history, request_.prompt, model_, request_.maxOutputTokens);
    // Counted before the prompt is added, so fitHistory and stripOldProviderItems never reach the
    // current question.
    priorHistoryCount_ = static_cast<int>(messages_.size());
    messages_.push_back({{"role", "user"}, {"content", request_.prompt}});
}

// Adds up texts, provider items, tool calls and tool definitions through ceilThird, plus a fixed
// amount per message and call. String sizes are bytes, so non-ASCII text weighs more than its
// character count.
int CloudToolLoopDriver::estimateInputTokens() const {
    int total = ceilThird(system_.size());
    for (const auto& message : messages_) {
        total += ceilThird(textOf(message, "content").size()) +
                 ceilThird(textOf(message, "reasoning_content").size()) + 8;
        if (message.contains("provider_items") && message["provider_items"].is_array()) {
            total += ceilThird(message["provider_items"].dump().size());
        }
        if (message.contains("tool_calls") && message["tool_calls"].is_array()) {
            for (const auto& call : message["tool_calls"]) {
                total += ceilThird(textOf(call, "arguments", "{}").size()) + 12;
            }
        }
    }
    for (const auto& definition : definitionsOf(request_)) {
        total += ceilThird(definition.description.size()) +
                 ceilThird(definition.parameters.dump().size());
    }
    // Images count only until sentImages_ is set, matching chatBody: two unsent images add 2200.
    if (!sentImages_) {
        total += 1100 * static_cast<int>(request_.images.size());
    }
    return total;
}

// Once set, the value is kept, so messages added or dropped later do not change it.
int CloudToolLoopDriver::baselineInputTokens() {
    if (!baselineInputTokens_) {
        baselineInputTokens_ = estimateInputTokens();
    }
    return *baselineInputTokens_;
}

// Drops the oldest history one message at a time and estimates again after each. With a
// 65536-token window, an estimate of 65536 stays and 65537 costs a message. The loop also ends
// when the history runs out, even if the estimate is still too high, so the prompt and the turn's
// own messages stay.
void CloudToolLoopDriver::fitHistory() {
    while (priorHistoryCount_ > 0 && model_.capacity.contextTokens < estimateInputTokens()) {
        messages_.erase(messages_.begin());
        --priorHistoryCount_;
        // Erasing the front moves every message down by one, so index 7 must become 6 or
        // clearResultContent would overwrite the wrong message.
        for (auto& index : toolResultMessages_) {
            --index;
        }
    }
}

// Shortens the item lists of earlier turns and leaves the running reply's providerItems_ alone. A
// list of 64 items is kept, one of 65 is cut. The result is the whole updated message array, or
// nothing when no list was long enough to change.
std::optional<Json> CloudToolLoopDriver::stripOldProviderItems() {
    bool changed = false;
    for (int i = 0; i < priorHistoryCount_ && i < static_cast<int>(messages_.size()); ++i) {
        Json& message = messages_[static_cast<std::size_t>(i)];
        if (!message.contains("provider_items") || !message["provider_items"].is_array() ||
            message["provider_items"].size() <= static_cast<std::size_t>(kStrippedProviderItems)) {
            continue;
        }
        if (auto cut = trimProviderItems(message["provider_items"], kStrippedProviderItems)) {
            message["provider_items"] = std::move(*cut);
        } else {
            // With no call left to cut, the items go altogether and the message keeps its other
            // fields.
            message.erase("provider_items");
        }
        changed = true;
    }
    return changed ? std::optional<Json>(messages_) : std::nullopt;
}

Json CloudToolLoopDriver::chatBody() {
    Json body = {{"model_key", model_.modelKey}};
    const std::string conversation = trimmedText(request_.conversationId.value_or(""));
    if (!conversation.empty()) {
        body["conversation_id"] = conversation;
    }
    body["feature"] = "chat";
    if (request_.reasoningEffort) {
        body["reasoning_effort"] = *request_.reasoningEffort;
    }
    body["system_instruction"] = system_;
    body["messages"] = messages_;
    // The field is left out at exactly 0.7; a request with any other value states it.
    if (request_.temperature != 0.7) {
        body["temperature"] = request_.temperature;
    }
    body["max_output_tokens"] = request_.maxOutputTokens;
    const auto definitions = definitionsOf(request_);
    if (!definitions.empty()) {
        Json tools = Json::array();
        for (const auto& d : definitions) {
            tools.push_back(
                {{"name", d.name}, {"description", d.description}, {"parameters", d.parameters}});
        }
        body["tools"] = std::move(tools);
    }
    if (!request_.images.empty() && !sentImages_) {
        Json images = Json::array();
        for (const auto& image : request_.images) {
            images.push_back({{"mime_type", image.mimeType.value_or("image/jpeg")},
                              {"base64_data", text::base64Encode(image.bytes)}});
        }
        body["images"] = std::move(images);
    }
    return body;
}

// Forgets the pending request together with its retry count and wait, so the next request does not
// inherit them.
void CloudToolLoopDriver::clearPending() {
    link_.retry.pendingBody.reset();
    link_.retry.pendingFeature.reset();
    link_.retry.retryCount = 0;
    link_.retry.retryNotBefore.reset();
}

Task<void> CloudToolLoopDriver::submitResult(AiFunctionCall call,
                                             std::optional<std::string> providerCallId,
                                             Json result) {
    (void)call;
    const std::string id = providerCallId.value_or("");
    // Invalid UTF-8 becomes replacement characters here; with the default handler dump would throw
    // and the result would not be added.
    const std::string text = result.dump(-1, ' ', false, Json::error_handler_t::replace);
    messages_.push_back({{"role", "tool"}, {"tool_call_id", id}, {"content", text}});
    toolResultMessages_.push_back(messages_.size() - 1);
    if (!providerItems_.empty()) {
        providerItems_.push_back(
            {{"type", "function_call_output"}, {"call_id", id}, {"output", text}});
        toolResultProviderItems_.push_back(providerItems_.size() - 1);
    } else {
        // The empty entry keeps both index vectors equally long. Without it, a later result that
        // does have an item would be looked up under the wrong ordinal.
        toolResultProviderItems_.push_back(std::nullopt);
    }
    co_return;
}

// The ordinal counts submitted results from 0, and one out of range is ignored. Only the text is
// replaced, so the call id keeps its answer in both lists and no stored index moves.
void CloudToolLoopDriver::clearResultContent(int ordinal) {
    if (ordinal < 0 || ordinal >= static_cast<int>(toolResultMessages_.size())) {
        return;
    }
    const auto index = static_cast<std::size_t>(ordinal);
    messages_[toolResultMessages_[index]]["content"] = kClearedResultText;
    if (const auto item = toolResultProviderItems_[index]) {
        providerItems_[*item]["output"] = kClearedResultText;
    }
}

void CloudToolLoopDriver::addUserMessage(const std::string& text) {
    const Json message = {{"role", "user"}, {"content", text}};
    messages_.push_back(message);
    if (!providerItems_.empty()) {
        providerItems_.push_back(message);
    }
}

Task<void> CloudToolLoopDriver::addInstruction(std::string text) {
    addUserMessage(text);
    co_return;
}

Task<void> CloudToolLoopDriver::continueReply(std::string text) {
    addUserMessage(text);
    co_return;
}

Task<AiUtilityGenerationResult> CloudToolLoopDriver::generateUtility(
    AiUtilityGenerationRequest utility) {
    Json body = {{"model_key", model_.modelKey},
                 {"feature", "synthesis"},
                 {"system_instruction", utility.system},
                 {"messages", Json::array({{{"role", "user"}, {"content", utility.prompt}}})},
                 {"temperature", 0.1},
                 {"max_output_tokens", utility.maxOutputTokens}};
    CloudStopwatch watch(link_.clock().loop);
    std::string text;
    std::optional<std::int64_t> firstToken;
    std::optional<std::int64_t> doneMs;
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::optional<CloudResponseVerification> verification;
    // The sink writes to this coroutine's locals by reference, which holds because the stream is
    // awaited below, before they go out of scope.
    auto sink = [&](Json& event) -> std::optional<Task<void>> {
        const std::string_view type = relayEventType(event);
        if (type == "text") {
            if (!firstToken) {
                firstToken = watch.elapsedMs();
            }
            text += textOf(event, "token");
        } else if (type == "completion") {
            doneMs = watch.elapsedMs();
            readCount(event, "inputTokens", inputTokens);
            readCount(event, "outputTokens", outputTokens);
        } else if (type == "verification") {
            verification = CloudResponseVerification::fromEvent(event);
        }
        return std::nullopt;
    };
    auto streaming = link_.stream(body, watch, nullptr, sink);
    co_await std::move(streaming);
    watch.stop();
    // A stream without a completion event counts as failed even if text arrived, so a cut-off
    // answer is not returned as a whole one and leaves no receipt.
    if (!doneMs) {
        throw CloudAiProviderException(kStreamIncompleteCode);
    }
    if (model_.verifiable) {
        // Each finished utility on a verifiable model adds one record, so a missing verification
        // event shows up as unavailable instead of going unnoticed.
        verifications_.push_back(verification.value_or(CloudResponseVerification::unavailable()));
    }
    AiInferenceMetrics metrics;
    metrics.readTokens = inputTokens;
    metrics.generatedTokens = outputTokens;
    // First token at 400 ms and completion at 1900 ms give 400 ms of reading and 1500 ms of
    // generation. Without any text the current elapsed time stands in, which can lie past
    // completion, hence the floor of 0 below.
    const std::int64_t first = firstToken.value_or(watch.elapsedMs());
    metrics.readDurationMs = inputTokens < 1 ? 0 : first;
    metrics.generationDurationMs =
        outputTokens < 1 ? 0 : std::max<std::int64_t>(0, *doneMs - first);
    utilityReceipts_.push_back({{"body", body},
                                {"text", text},
                                {"metrics",
                                 {{"readTokens", metrics.readTokens},
                                  {"generatedTokens", metrics.generatedTokens},
                                  {"readDurationMs", metrics.readDurationMs},
                                  {"generationDurationMs", metrics.generationDurationMs}}}});
    // By the time the checkpoint is saved, the receipt is recorded and the finished request is no
    // longer pending.
    clearPending();
    auto saving = saveCheckpoint();
    co_await std::move(saving);
    co_return AiUtilityGenerationResult{text, metrics};
}

// Rethrows the error to sort it by type; the pointer must not be null. An unknown type gives
// nothing, which leaves the wording to the caller.
std::optional<std::string> CloudToolLoopDriver::describeUtilityError(
    std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const CloudGenerationCancelled&) {
        return "The reply was stopped.";
    } catch (const CloudAiProviderException&) {
        return "Cloud AI could not finish this step. Try again shortly.";
    } catch (const CloudAiDeniedException&) {
        return "Cloud AI access is unavailable for this step.";
    } catch (const backend::HttpClientException&) {
        return "The cloud connection was interrupted.";
    } catch (...) {
        return std::nullopt;
    }
}

// Pairs the items with this request's prompt. Without items there is no state, since parse accepts
// only a non-empty list.
std::optional<std::string> CloudToolLoopDriver::providerStateJson() const {
    if (providerItems_.empty()) {
        return std::nullopt;
    }
    return CloudProviderState{request_.prompt, providerItems_}.toJsonText(model_.modelKey);
}

CloudResponseVerification CloudToolLoopDriver::verification() const {
    return foldCloudVerifications(verifications_);
}

}  // namespace kestrova::ai
