/*
 * Posts a chat request to the relay, passes the events of the streamed answer to a sink and
 * repeats the request while the failure allows it. stream() is the loop: each attempt calls
 * open(), which fetches a token and calls post(), and then reads events until the body ends. The
 * retry state holds the body, the count and the deadline, and is saved before the first attempt
 * and around each wait between attempts, so a later run can continue from it. The caller's
 * stopwatch is paused during those waits.
 */
#include "features/ai/cloud/relay/cloud_relay_link.h"
#include "features/ai/harness/tools/ai_json_text.h"

#include <random>

#include "core/async/stream_iterator.h"
#include "core/json/json_reader.h"
#include "core/text/utf.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/cloud/relay/cloud_relay_reader.h"
#include "features/ai/cloud/services/cloud_billing_receipts.h"
#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kMaxErrorBody = 256 * 1024;
constexpr const char* kWaitingStatus = "Waiting for AI availability…";

// Steps by UTF-8 lead bytes, so well-formed text is not cut inside a character: two characters of
// "aéb" are the three bytes of "aé". A sequence broken off at the end can carry i past the size,
// hence the clamp.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t i = 0;
    std::size_t seen = 0;
    while (i < text.size() && seen < count) {
        const auto c = static_cast<unsigned char>(text[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++seen;
    }
    return text.substr(0, std::min(i, text.size()));
}

Task<std::string> readAll(backend::HttpResponse& response, CancellationToken token,
                          const std::string& url) {
    std::string text;
    auto it = response.body.iterator();
    while (co_await it.moveNext(token)) {
        backend::appendCapped(text, it.current(), kMaxErrorBody, url);
    }
    co_return text;
}

// What a failed attempt leads to.
enum class AfterFailure { stripItems, wait, fail };

}  // namespace

// Starting a running watch changes nothing, so open() can call this on each attempt without losing
// the stretch already under way.
void CloudStopwatch::start() {
    if (!startedAt_) {
        startedAt_ = clock_->now();
    }
}

void CloudStopwatch::stop() {
    if (startedAt_) {
        total_ += clock_->now() - *startedAt_;
        startedAt_.reset();
    }
}

// Can be read while the watch runs: 300 ms stored and 200 ms in the current stretch give 500, and
// the stretch stays open.
std::int64_t CloudStopwatch::elapsedMs() const {
    auto total = total_;
    if (startedAt_) {
        total += clock_->now() - *startedAt_;
    }
    return total.count();
}

std::string cloudFunctionUri(const std::string& baseUrl, const std::string& name) {
    std::string base = baseUrl;
    // Strips all trailing slashes, so the joined path has exactly one slash after the base.
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + "/functions/v1/" + name;
}

CloudRelayLink::CloudRelayLink(CloudRelayConfig config, CancellationToken cancelled,
                               std::string conversationId)
    : config_(std::move(config)),
      cancelled_(std::move(cancelled)),
      conversationId_(std::move(conversationId)) {
    // A jitter function from the config is kept. The default draws 0 to 250 ms, both ends
    // included, and copies of the function share one engine through the shared_ptr.
    if (!config_.clock.jitterMs) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        config_.clock.jitterMs = [engine] {
            return std::uniform_int_distribution<int>(0, 250)(*engine);
        };
    }
}

void CloudRelayLink::throwIfCancelled() const {
    if (cancelled_.isCancelled()) {
        throw CloudGenerationCancelled();
    }
}

int CloudRelayLink::jitter() {
    return config_.clock.jitterMs();
}

// Finished waits plus the one in progress, so the figure keeps growing during a wait and does not
// jump when it ends.
std::chrono::milliseconds CloudRelayLink::capacityWait() const {
    auto total = capacityDone_;
    if (capacityStarted_) {
        total += config_.clock.loop->now() - *capacityStarted_;
    }
    return total;
}

Task<void> CloudRelayLink::capacityWaitFor(std::chrono::milliseconds duration) {
    throwIfCancelled();
    capacityStarted_ = config_.clock.loop->now();
    bool stopped = false;
    try {
        auto sleeping = config_.clock.loop->sleep(duration, cancelled_);
        co_await std::move(sleeping);
    } catch (const OperationCancelled&) {
        // The stop is only noted here, so that the time slept is booked and the open stretch
        // closed before CloudGenerationCancelled leaves the method.
        stopped = true;
    }
    capacityDone_ += config_.clock.loop->now() - *capacityStarted_;
    capacityStarted_.reset();
    if (stopped) {
        throw CloudGenerationCancelled();
    }
    throwIfCancelled();
}

Task<backend::HttpResponse> CloudRelayLink::post(const Json& body, const std::string& token,
                                                 CancellationToken segment) {
    throwIfCancelled();
    backend::HttpRequest request;
    request.method = "POST";
    request.url = config_.relayUrl;
    request.headers = {{"Content-Type", "application/json"},
                       {"apikey", config_.publicKey},
                       {"Authorization", "Bearer " + token},
                       {"Accept", "text/event-stream"}};
    // Invalid UTF-8 is replaced in the dump, where the default handler would throw. The content
    // length is then the byte count of this very text.
    const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    request.contentLength = static_cast<std::int64_t>(text.size());
    request.body = backend::bodyOf(text);
    request.abortTrigger = std::move(segment);
    auto sending = config_.client->send(std::move(request));
    co_return co_await std::move(sending);
}

// Returns only a 200 answer, its body still unread and the watch still running; any other status
// ends in an exception.
Task<backend::HttpResponse> CloudRelayLink::open(const Json& body, CloudLatencyProbe* probe,
                                                 CloudStopwatch& watch, CancellationToken segment) {
    throwIfCancelled();
    const auto tokenStarted = config_.clock.loop->now();
    auto fetching = config_.accessToken(false);
    auto token = co_await std::move(fetching);
    if (probe) {
        probe->latency.signInTokenMs = (config_.clock.loop->now() - tokenStarted).count();
    }
    throwIfCancelled();
    if (!token || token->empty()) {
        throw CloudAiDeniedException("AI_AUTH_REQUIRED");
    }
    // Started once the token is at hand, so fetching it does not count, while a token refresh
    // after a 401 does. The watch adds up over attempts, so on a retry relayResponseMs includes
    // the earlier ones.
    watch.start();
    auto posting = post(body, *token, segment);
    auto response = co_await std::move(posting);
    // One second chance: the body is drained, accessToken is called with true and the same request
    // is sent again. Another 401 falls through to the error handling below, so this cannot loop.
    if (response.statusCode == 401) {
        auto draining = readAll(response, segment, config_.relayUrl);
        co_await std::move(draining);
        auto refreshing = config_.accessToken(true);
        token = co_await std::move(refreshing);
        if (!token || token->empty()) {
            throw CloudAiDeniedException("AI_AUTH_REQUIRED");
        }
        auto again = post(body, *token, segment);
        response = co_await std::move(again);
    }
    if (probe) {
        probe->latency.relayResponseMs = watch.elapsedMs();
    }
    if (response.statusCode == 200) {
        co_return response;
    }
    auto reading = readAll(response, segment, config_.relayUrl);
    const std::string text = co_await std::move(reading);
    Json object = Json::object();
    // Text that is not a JSON object leaves the object empty, which later selects the raw text as
    // the message.
    if (auto decoded = tryReadJson<Json>(text); decoded && decoded->is_object()) {
        object = std::move(*decoded);
    }
    // A string code together with an integer httpStatus marks a provider failure, which stream()
    // may retry after a wait. Anything else becomes a denial, which it does not wait for.
    if (object.contains("code") && object["code"].is_string() && object.contains("httpStatus") &&
        object["httpStatus"].is_number_integer()) {
        throw CloudAiProviderException::fromJson(object);
    }
    const std::string code = object.contains("error") && object["error"].is_string()
                                 ? object["error"].get<std::string>()
                                 : "HTTP_" + std::to_string(response.statusCode);
    std::optional<Json> snapshot;
    if (object.contains("snapshot") && object["snapshot"].is_object()) {
        snapshot = object["snapshot"];
    }
    std::optional<std::string> message;
    // A 502 with a blank body gives the code "HTTP_502" and the message "HTTP 502"; with an HTML
    // page the message is its first 600 characters. An object with fields gets no message.
    if (object.empty()) {
        message = trimmedText(text).empty() ? "HTTP " + std::to_string(response.statusCode)
                                            : firstCharacters(text, 600);
    }
    throw CloudAiDeniedException(code, std::move(snapshot), std::move(message));
}

// Makes attempts until one ends normally, a failure cannot be retried or the run is stopped. The
// body is a copy of its own because stripping provider items rewrites its messages. Counting goes
// on from retry.retryCount, so a continued run keeps its place in the backoff.
Task<void> CloudRelayLink::stream(Json body, CloudStopwatch& watch, CloudLatencyProbe* probe,
                                  EventSink sink, CancellationToken segment) {
    int r = retry.retryCount;
    retry.pendingBody = body;  // ordered_json copies deeply
    retry.pendingFeature = body.contains("feature") && body["feature"].is_string()
                               ? std::optional(body["feature"].get<std::string>())
                               : std::nullopt;
    const auto saveStarted = config_.clock.loop->now();
    if (saveCheckpoint) {
        auto saving = saveCheckpoint();
        co_await std::move(saving);
    }
    if (probe) {
        probe->latency.requestSaveMs = (config_.clock.loop->now() - saveStarted).count();
    }
    // A deadline left by an earlier run is waited out first. The division rounds up, so 1500
    // microseconds become 2 ms and the request does not go out early; a deadline in the past gives
    // no wait.
    if (retry.retryNotBefore) {
        const std::int64_t remaining =
            (retry.retryNotBefore->epochMicros - config_.clock.utcNow().epochMicros + 999) / 1000;
        if (remaining > 0) {
            if (config_.onStatus) {
                config_.onStatus(kWaitingStatus);
            }
            auto waiting = capacityWaitFor(milliseconds(remaining));
            co_await std::move(waiting);
        }
        retry.retryNotBefore.reset();
    }
    CloudStopwatch window(config_.clock.loop);
    bool reasoningSeen = false;
    bool itemsStripped = false;
    int incompleteRetries = 0;
    while (true) {
        throwIfCancelled();
        // Reasoning of the failed attempt has already reached the sink, so the sink is told of the
        // restart before the new attempt sends its own.
        if (reasoningSeen) {
            Json restart = {{"type", "restart"}};
            if (auto passing = sink(restart)) {
                co_await std::move(*passing);
            }
            reasoningSeen = false;
        }
        std::optional<std::string> requestId;
        bool outputStarted = false;
        bool completed = false;
        // The failure is carried out of the handler as a pointer, because a coroutine cannot
        // co_await inside a catch block and the steps that follow need to.
        std::exception_ptr failure;
        try {
            auto opening = open(body, probe, watch, segment);
            auto response = co_await std::move(opening);
            CloudRelayEventReader reader;
            auto it = response.body.iterator();
            bool ended = false;
            while (!ended) {
                std::vector<Json> events;
                if (co_await it.moveNext(segment)) {
                    const auto& chunk = it.current();
                    events = reader.feed(std::string_view(
                        reinterpret_cast<const char*>(chunk.data()), chunk.size()));
                } else {
                    // The end of the body can still yield events, so they take the same path as
                    // the others before the loop ends.
                    events = reader.finish();
                    ended = true;
                }
                for (auto& event : events) {
                    const std::string_view type = relayEventType(event);
                    if (type == "status") {
                        if (probe) {
                            probe->latency.relayTiming =
                                relayTimingMap(event.contains("timing") ? event["timing"] : Json());
                        }
                        // Recorded before the stop check below, so a run stopped at this moment
                        // still leaves a receipt for its cost. The first id of an attempt is the
                        // one used, and requestId is set only after recording, so the release
                        // further down never concerns an id that failed to record.
                        if (!requestId && event.contains("requestId") &&
                            event["requestId"].is_string()) {
                            const auto id = event["requestId"].get<std::string>();
                            if (config_.receipts) {
                                auto recording = config_.receipts->record(id, conversationId_);
                                co_await std::move(recording);
                            }
                            requestId = id;
                        }
                    }
                    throwIfCancelled();
                    if (type == "error") {
                        throw CloudAiProviderException::fromJson(event);
                    }
                    // Billing is settled here and not passed to the sink. A missing or non-numeric
                    // amount counts as 0, which removes the receipt but reports nothing.
                    if (type == "billing") {
                        std::int64_t amount = 0;
                        if (event.contains("billedNanousd") && event["billedNanousd"].is_number()) {
                            amount = wholeNumberIn(event["billedNanousd"]).value_or(0);
                        }
                        if (requestId && config_.receipts) {
                            auto removing = config_.receipts->remove(*requestId);
                            co_await std::move(removing);
                        }
                        if (amount >= 1 && config_.onBilling) {
                            config_.onBilling(conversationId_, amount);
                        }
                        continue;
                    }
                    // Reasoning can be restarted, other output cannot: once outputStarted is set,
                    // a retryable failure ends the run, because a new attempt would send the sink
                    // the answer a second time.
                    if (isRelayOutputEvent(type)) {
                        if (isRelayReasoningEvent(type)) {
                            reasoningSeen = true;
                        } else {
                            outputStarted = true;
                        }
                    }
                    if (type == "completion") {
                        completed = true;
                    }
                    if (auto passing = sink(event)) {
                        co_await std::move(*passing);
                    }
                }
            }
            // A body that ends with neither a completion nor output is treated as a retryable
            // failure with a 500 ms wait. Reasoning alone does not count as output.
            if (!completed && !outputStarted) {
                throw CloudAiProviderException(kStreamIncompleteCode, std::nullopt, std::nullopt,
                                               std::nullopt, milliseconds(500), true);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Done after success and failure alike, before the return or the next attempt, which
        // starts with no id.
        if (requestId && config_.receipts) {
            config_.receipts->release(*requestId);
        }
        if (!failure) {
            co_return;
        }
        // Classify the failure; the waits happen outside the handlers.
        AfterFailure next = AfterFailure::fail;
        std::optional<milliseconds> retryAfter;
        bool incomplete = false;
        try {
            std::rethrow_exception(failure);
        } catch (const CloudAiDeniedException& denied) {
            // Allowed once per call; if the relay refuses the stripped items too, the denial goes
            // to the caller.
            if (denied.code == "BAD_REQUEST:provider_items" && !itemsStripped) {
                next = AfterFailure::stripItems;
            }
        } catch (const CloudAiProviderException& provider) {
            if (provider.retryable && !outputStarted) {
                next = AfterFailure::wait;
                retryAfter = provider.retryAfter;
                incomplete = provider.code == kStreamIncompleteCode;
            }
        } catch (...) {
        }
        // A stop can surface as some other error of the aborted request. Checking it before the
        // chosen action ends the run as cancelled, not as failed or retried.
        if (isCancelled()) {
            throw CloudGenerationCancelled();
        }
        if (next == AfterFailure::stripItems) {
            // Without replacement messages the refusal itself is rethrown. Otherwise they go into
            // both body and retry.pendingBody, so a continued run does not send the refused ones
            // again. The next attempt follows at once and does not raise the retry count.
            const auto messages = stripProviderItems ? stripProviderItems() : std::nullopt;
            if (!messages) {
                std::rethrow_exception(failure);
            }
            body["messages"] = *messages;
            retry.pendingBody = body;
            if (saveCheckpoint) {
                auto saving = saveCheckpoint();
                co_await std::move(saving);
            }
            itemsStripped = true;
            continue;
        }
        // Incomplete streams get two retries per call, counted apart from r; the third one is
        // rethrown.
        if (next == AfterFailure::fail || (incomplete && incompleteRetries == 2)) {
            std::rethrow_exception(failure);
        }
        if (incomplete) {
            ++incompleteRetries;
        }
        // Runs from the first retry on, through waits and attempts; later calls change nothing
        // until a long wait resets it.
        window.start();
        // Without a wait from the relay, r from 0 to 4 gives 1, 2, 4, 8 and 16 seconds. The shift
        // stops at 6, where 64 seconds are cut to 60. A wait the relay named is not cut.
        milliseconds base = retryAfter.value_or(milliseconds(1000LL << std::min(r, 6)));
        if (!retryAfter) {
            base = std::min(base, milliseconds(60000));
        }
        // Long from the sixth failure in a row, or when the next wait would carry the window past
        // two minutes: 110 s elapsed plus 16 s is 126 s, so the wait becomes 60 s. A relay wait of
        // 180 s is long as well and stays 180 s.
        const bool longWait = r >= 5 || window.elapsedMs() + base.count() > 120000;
        if (longWait) {
            base = std::max(base, milliseconds(60000));
        }
        const milliseconds delay = base + milliseconds(jitter());
        if (!longWait) {
            ++r;
        }
        // Count and deadline are saved before the sleep, so a run continued from the checkpoint
        // waits only for the time that is left.
        retry.retryCount = r;
        retry.retryNotBefore =
            DateTime::fromMicros(config_.clock.utcNow().epochMicros + delay.count() * 1000, true);
        if (saveCheckpoint) {
            auto saving = saveCheckpoint();
            co_await std::move(saving);
        }
        if (config_.onStatus) {
            config_.onStatus(kWaitingStatus);
        }
        // Waiting is not relay time; open() starts the watch again for the next attempt.
        watch.stop();
        auto waiting = capacityWaitFor(delay);
        co_await std::move(waiting);
        // After a long wait the backoff begins anew at 1 second with a fresh window.
        if (longWait) {
            window.reset();
            r = 0;
        }
        // The deadline has passed, so it is cleared and the checkpoint saved again with the
        // current count before the next attempt.
        retry.retryNotBefore.reset();
        retry.retryCount = r;
        if (saveCheckpoint) {
            auto saving = saveCheckpoint();
            co_await std::move(saving);
        }
        if (config_.onStatus) {
            config_.onStatus("Resuming…");
        }
    }
}

}  // namespace kestrova::ai
