/*
 * Keeps one websocket to the realtime server and runs named channels over it. ensureConnected()
 * opens the socket, subscribe() joins a channel by pushing a frame and waiting for the reply with
 * the same ref, and onMessage() routes incoming text frames to a waiting push, the heartbeat or a
 * channel. When the socket is lost, connectionLost() fails the waiting pushes, marks channels
 * errored and starts a timer whose reconnect() joins them again. stopped_ turns that retrying off,
 * and alive_ tells late callbacks that the client is gone.
 */
#include "services/backend/realtime_client.h"

#include <libsoup/soup.h>

#include "core/text/percent.h"
#include "services/backend/backend_errors.h"

namespace kestrova::backend {
namespace {

// Swaps an https scheme for wss and http for ws by cutting 8 or 7 characters; any other base is
// kept as it is. The key is percent-encoded because it travels in the query.
std::string socketUrl(const BackendSettings& settings) {
    std::string base = settings.baseUrl;
    if (base.rfind("https://", 0) == 0) {
        base = "wss://" + base.substr(8);
    } else if (base.rfind("http://", 0) == 0) {
        base = "ws://" + base.substr(7);
    }
    return base +
           "/realtime/v1/websocket?apikey=" + text::percentEncodeComponent(settings.publicKey) +
           "&vsn=1.0.0";
}

// State of one connection attempt, shared by the coroutine waiting on it and the libsoup callback.
// It owns the message reference; alive lets the callback see that the client was destroyed before
// it uses attach, which captures the client.
struct ConnectOp {
    RealtimeClient* client = nullptr;
    std::weak_ptr<bool> alive;
    std::shared_ptr<Completer<void>> done;
    SoupMessage* message = nullptr;
    std::function<void(SoupWebsocketConnection*)> attach;
    ~ConnectOp() {
        if (message != nullptr) {
            g_object_unref(message);
        }
    }
};

void onConnected(GObject* source, GAsyncResult* result, gpointer data) {
    // The async call got a heap-allocated shared_ptr through its data pointer; taking it back here
    // frees it on every return below.
    const std::unique_ptr<std::shared_ptr<ConnectOp>> holder(
        static_cast<std::shared_ptr<ConnectOp>*>(data));
    const std::shared_ptr<ConnectOp> op = *holder;
    GError* error = nullptr;
    SoupWebsocketConnection* connection =
        soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
    if (error != nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        op->done->completeError(std::make_exception_ptr(
            BackendException("Realtime connection failed: " + message, 0, "realtime")));
        return;
    }
    if (op->alive.expired()) {
        g_object_unref(connection);
        op->done->completeError(
            std::make_exception_ptr(BackendException("Realtime client closed", 0, "realtime")));
        return;
    }
    op->attach(connection);
    op->done->complete();
}

}  // namespace

RealtimeChannel::RealtimeChannel(RealtimeClient& client, std::string topic)
    : client_(client), topic_(std::move(topic)) {}

// Joins the channel, and also rejoins it after a loss. Failures with no answer schedule another
// try through reconnectForJoin(), a refusal does not, and the caller gets the exception in both
// cases.
Task<void> RealtimeChannel::subscribe() {
    try {
        auto connect = client_.ensureConnected();
        co_await std::move(connect);
    } catch (...) {
        // No socket (the server away when the app started): without this, only a socket that
        // once opened and then dropped was ever tried again, and the channel stayed unjoined
        // for the rest of the session.
        state_ = ChannelState::errored;
        client_.reconnectForJoin();
        throw;
    }
    auto fetchToken = client_.transport_->bearer();
    const std::string token = co_await std::move(fetchToken);
    state_ = ChannelState::joining;
    // A new ref per join. push() uses it as both ref and join_ref, and later broadcast and leave
    // frames repeat it to name this join.
    joinRef_ = client_.nextRef();
    Json payload = {{"config",
                     {{"broadcast", {{"ack", false}, {"self", false}}},
                      {"presence", {{"key", ""}}},
                      {"postgres_changes", Json::array()},
                      {"private", false}}},
                    {"access_token", token}};
    std::exception_ptr failure;
    try {
        auto join = client_.push("realtime:" + topic_, "phx_join", std::move(payload), joinRef_);
        co_await std::move(join);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        state_ = ChannelState::errored;
        try {
            // A refusal is told from silence by the code: push() ends with "realtime" on a
            // refusal, and with "timeout" or "closed" when no answer came. Connection failures
            // also say "realtime", but they left through the first catch.
            std::rethrow_exception(failure);
        } catch (const BackendException& error) {
            // The server answered and refused the channel: it ended it, as for a channel it
            // closes (a lost socket or a silent server is no answer).
            if (error.code() == "realtime") {
                ends_.add(Json{{"reason", error.what()}});
            } else {
                // No answer: tried again, also on a socket that stays open, where nothing else
                // would ever join the channel again.
                client_.reconnectForJoin();
            }
        } catch (...) {
            client_.reconnectForJoin();
        }
        std::rethrow_exception(failure);
    }
    state_ = ChannelState::joined;
    // Announced after the state change, so a listener may call send() at once.
    joins_.add(Json::object());
}

Stream<Json> RealtimeChannel::broadcasts(const std::string& event) {
    // One controller per event name, made on first request and kept across rejoins, so listeners
    // need not listen again.
    auto it = broadcasts_.find(event);
    if (it == broadcasts_.end()) {
        it = broadcasts_.emplace(event, StreamController<Json>::broadcast()).first;
    }
    return it->second.stream();
}

Task<void> RealtimeChannel::send(std::string event, Json payload) {
    // Checks the state only: sendFrame() drops a frame when the socket is not open, so completing
    // does not mean the server received it.
    if (state_ != ChannelState::joined) {
        throw BackendException("Channel " + topic_ + " is not joined", 0, "realtime");
    }
    // Broadcasts go without acknowledgement, as the channel was joined with ack off.
    client_.sendFrame(
        Json{{"topic", "realtime:" + topic_},
             {"event", "broadcast"},
             {"payload", {{"type", "broadcast"}, {"event", event}, {"payload", payload}}},
             {"ref", client_.nextRef()},
             {"join_ref", joinRef_}});
    co_return;
}

void RealtimeChannel::unsubscribe() {
    // The leave frame is sent only for a joined channel. The state becomes closed either way,
    // which keeps connectionLost() and reconnect() from bringing the channel back.
    if (state_ == ChannelState::joined && client_.isConnected()) {
        client_.sendFrame(Json{{"topic", "realtime:" + topic_},
                               {"event", "phx_leave"},
                               {"payload", Json::object()},
                               {"ref", client_.nextRef()},
                               {"join_ref", joinRef_}});
    }
    state_ = ChannelState::closed;
}

void RealtimeChannel::deliver(const std::string& event, const Json& payload) {
    const auto it = broadcasts_.find(event);
    if (it != broadcasts_.end()) {
        it->second.add(payload);
    }
}

RealtimeClient::RealtimeClient(std::shared_ptr<BackendTransport> transport, Options options)
    : transport_(std::move(transport)),
      options_(std::move(options)),
      session_(soup_session_new()) {}

RealtimeClient::~RealtimeClient() {
    *alive_ = false;
    // Expires the weak copies held by the reply timers and the connect callback before anything is
    // torn down, so one that runs later sees the client gone.
    alive_.reset();
    disconnect();
    soup_session_abort(session_);
    g_object_unref(session_);
}

std::string RealtimeClient::nextRef() {
    return std::to_string(++ref_);
}

std::shared_ptr<RealtimeChannel> RealtimeClient::channel(const std::string& topic) {
    auto& slot = channels_[topic];
    if (!slot) {
        slot = std::make_shared<RealtimeChannel>(*this, topic);
    }
    return slot;
}

void RealtimeClient::removeChannel(const std::shared_ptr<RealtimeChannel>& channel) {
    channel->unsubscribe();
    channels_.erase(channel->topic());
}

Task<void> RealtimeClient::ensureConnected() {
    if (connection_ != nullptr) {
        co_return;
    }
    stopped_ = false;
    // Callers that arrive during an attempt wait on the same Completer instead of opening a second
    // socket.
    if (!connecting_) {
        auto op = std::make_shared<ConnectOp>();
        op->client = this;
        op->alive = alive_;
        op->done = std::make_shared<Completer<void>>();
        op->message = soup_message_new("GET", socketUrl(transport_->settings()).c_str());
        if (op->message == nullptr) {
            throw BackendException("Invalid realtime address", 0, "realtime");
        }
        // Takes over the connection reference; sendHeartbeat(), onClosed() and disconnect() each
        // release it. The handlers get the raw client pointer, which is why those three disconnect
        // them before the unref.
        op->attach = [this](SoupWebsocketConnection* connection) {
            connection_ = connection;
            g_signal_connect(connection, "message", G_CALLBACK(&RealtimeClient::messageThunk),
                             this);
            g_signal_connect(connection, "closed", G_CALLBACK(&RealtimeClient::closedThunk), this);
            pendingHeartbeat_.reset();
            heartbeat_ = Timer::periodic(options_.heartbeatInterval, [this] { sendHeartbeat(); });
        };
        connecting_ = op->done;
        soup_session_websocket_connect_async(
            session_, op->message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr, &onConnected,
            std::make_unique<std::shared_ptr<ConnectOp>>(op).release());
    }
    auto pending = connecting_;
    auto wait = pending->future();
    try {
        co_await std::move(wait);
    } catch (...) {
        // Cleared only if it is still this attempt: a waiter that resumes late must not wipe out a
        // newer one.
        if (connecting_ == pending) {
            connecting_.reset();
        }
        throw;
    }
    if (connecting_ == pending) {
        connecting_.reset();
    }
}

void RealtimeClient::sendFrame(const Json& frame) {
    // A frame for a socket that is not open is dropped without an error. A push() then finds out
    // through its timeout or through connectionLost().
    if (connection_ == nullptr ||
        soup_websocket_connection_get_state(connection_) != SOUP_WEBSOCKET_STATE_OPEN) {
        return;
    }
    soup_websocket_connection_send_text(connection_, frame.dump().c_str());
}

Task<Json> RealtimeClient::push(std::string topic, std::string event, Json payload,
                                std::optional<std::string> joinRef) {
    const std::string ref = joinRef ? *joinRef : nextRef();
    auto reply = std::make_shared<Completer<Json>>();
    pendingReplies_[ref] = reply;
    sendFrame(Json{{"topic", topic},
                   {"event", event},
                   {"payload", std::move(payload)},
                   {"ref", ref},
                   {"join_ref", joinRef ? Json(*joinRef) : Json(nullptr)}});
    Timer timeout =
        Timer::oneShot(options_.replyTimeout, [this, ref, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired()) {
                return;
            }
            // The entry is gone if the answer or a lost connection came first; whoever removes it
            // from the map is the one to complete it, so it completes once.
            const auto it = pendingReplies_.find(ref);
            if (it != pendingReplies_.end()) {
                const auto completer = it->second;
                pendingReplies_.erase(it);
                completer->completeError(std::make_exception_ptr(
                    BackendException("Realtime reply timed out", 0, "timeout")));
            }
        });
    auto wait = reply->future();
    Json answer = co_await std::move(wait);
    timeout.cancel();
    // The reply payload looks like {"status":"ok","response":{...}}. Any other status counts as a
    // refusal, with the reason taken from response when there is one.
    if (firstText(answer, {"status"}) != "ok") {
        const std::string reason = answer.contains("response")
                                       ? firstText(answer["response"], {"reason", "message"})
                                       : std::string();
        throw BackendException("Realtime refused " + event + ": " + reason, 0, "realtime");
    }
    co_return answer;
}

void RealtimeClient::onMessage(const std::string& text) {
    const Json frame = parseJsonOrNull(text);
    if (!frame.is_object()) {
        return;
    }
    const std::string event = firstText(frame, {"event"});
    const std::string topic = firstText(frame, {"topic"});
    const Json payload = frame.value("payload", Json());
    if (event == "phx_reply") {
        if (topic == "phoenix" && pendingHeartbeat_ == firstText(frame, {"ref"})) {
            pendingHeartbeat_.reset();
            return;
        }
        const auto it = pendingReplies_.find(firstText(frame, {"ref"}));
        if (it != pendingReplies_.end()) {
            const auto completer = it->second;
            pendingReplies_.erase(it);
            completer->complete(payload);
        }
        return;
    }
    constexpr std::string_view kPrefix = "realtime:";
    if (topic.rfind(kPrefix, 0) != 0) {
        return;
    }
    // "realtime:room" becomes "room", the key channel() stored.
    const auto channel = channels_.find(topic.substr(kPrefix.size()));
    if (channel == channels_.end()) {
        return;
    }
    if (event == "broadcast" && payload.is_object()) {
        // Broadcasts are nested: the outer event is "broadcast", and the payload carries the
        // sender's event name and its own payload, as send() wraps them.
        channel->second->deliver(firstText(payload, {"event"}), payload.value("payload", Json()));
    } else if (event == "phx_error" || event == "phx_close") {
        // A channel still joining is not reported here: its push() ends with a reply or a timeout,
        // and subscribe() handles it.
        const bool wasJoined = channel->second->state_ == ChannelState::joined;
        channel->second->state_ = ChannelState::errored;
        if (wasJoined) {
            // Held: a listener may remove the channel, which lets go of it.
            const std::shared_ptr<RealtimeChannel> ended = channel->second;
            ended->ends_.add(payload.is_object() ? payload : Json::object());
        }
    }
}

void RealtimeClient::sendHeartbeat() {
    if (connection_ == nullptr) {
        return;
    }
    // Set by the previous tick and not answered since: with an interval of 10 s, for example, a
    // heartbeat sent at 10 s and unanswered by 20 s drops the socket.
    if (pendingHeartbeat_) {
        // The peer said nothing for a whole interval: waiting for TCP to notice can take
        // minutes, during which broadcasts would be lost without anyone knowing.
        SoupWebsocketConnection* connection = connection_;
        // Handlers go first, so closing does not also run onClosed() and count the loss twice.
        g_signal_handlers_disconnect_by_data(connection, this);
        connection_ = nullptr;
        if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN) {
            soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_NORMAL,
                                            "heartbeat timeout");
        }
        g_object_unref(connection);
        connectionLost();
        return;
    }
    pendingHeartbeat_ = nextRef();
    sendFrame(Json{{"topic", "phoenix"},
                   {"event", "heartbeat"},
                   {"payload", Json::object()},
                   {"ref", *pendingHeartbeat_}});
}

void RealtimeClient::onClosed() {
    if (connection_ != nullptr) {
        g_signal_handlers_disconnect_by_data(connection_, this);
        g_object_unref(connection_);
        connection_ = nullptr;
    }
    connectionLost();
}

void RealtimeClient::connectionLost() {
    heartbeat_.cancel();
    pendingHeartbeat_.reset();
    // Moved out first, so a push started while these are failed lands in a fresh map rather than
    // the one being walked; clear() makes the moved-from map surely empty.
    auto pending = std::move(pendingReplies_);
    pendingReplies_.clear();
    for (auto& [ref, completer] : pending) {
        completer->completeError(
            std::make_exception_ptr(BackendException("Realtime connection closed", 0, "closed")));
    }
    for (auto& [topic, channel] : channels_) {
        if (channel->state_ != ChannelState::closed) {
            channel->state_ = ChannelState::errored;
        }
    }
    if (!stopped_) {
        scheduleReconnect();
    }
}

void RealtimeClient::scheduleReconnect() {
    const auto& delays = options_.reconnectDelays;
    // With delays of 1, 2 and 5 s, attempts 0 to 4 wait 1, 2, 5, 5 and 5 s; an empty list means 1
    // s each time.
    const auto delay = delays.empty() ? std::chrono::milliseconds(1000)
                                      : delays[std::min(reconnectAttempt_, delays.size() - 1)];
    ++reconnectAttempt_;
    reconnectTimer_ = Timer::oneShot(delay, [this] { spawn(reconnect(), "realtime rejoin"); });
}

void RealtimeClient::reconnectForJoin() {
    // A timer already running leads to a rejoin of errored channels, so a second failure must not
    // restart it or lengthen the delay.
    if (!stopped_ && !reconnectTimer_.isActive()) {
        scheduleReconnect();
    }
}

Task<void> RealtimeClient::reconnect() {
    const std::weak_ptr<bool> alive = alive_;
    try {
        auto connect = ensureConnected();
        co_await std::move(connect);
        if (alive.expired()) {
            co_return;
        }
        reconnectAttempt_ = 0;
        // Copied out because channels can be added or removed while a join is awaited.
        std::vector<std::shared_ptr<RealtimeChannel>> rejoin;
        for (auto& [topic, channel] : channels_) {
            if (channel->state_ == ChannelState::errored) {
                rejoin.push_back(channel);
            }
        }
        for (const auto& channel : rejoin) {
            auto join = channel->subscribe();
            co_await std::move(join);
        }
        co_return;
    } catch (const std::exception&) {
        // Retried below with a longer pause.
    }
    // With the socket still open, a join that got no answer was already rescheduled by
    // subscribe(); this covers only the missing socket.
    if (!alive.expired() && !stopped_ && connection_ == nullptr) {
        connectFailures_.add(Json::object());
        scheduleReconnect();
    }
}

void RealtimeClient::disconnect() {
    stopped_ = true;
    reconnectTimer_.cancel();
    heartbeat_.cancel();
    if (connection_ != nullptr) {
        SoupWebsocketConnection* connection = connection_;
        g_signal_handlers_disconnect_by_data(connection, this);
        connection_ = nullptr;
        if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN) {
            soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
        }
        g_object_unref(connection);
    }
    for (auto& [topic, channel] : channels_) {
        channel->state_ = ChannelState::closed;
    }
}

void RealtimeClient::dropConnectionForTesting() {
    // The handlers stay connected, so the closing runs through onClosed() like a real loss.
    if (connection_ != nullptr) {
        soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
}

void RealtimeClient::messageThunk(SoupWebsocketConnection*, int type, void* message, void* self) {
    if (type != SOUP_WEBSOCKET_DATA_TEXT) {
        return;
    }
    gsize size = 0;
    const auto* data =
        static_cast<const char*>(g_bytes_get_data(static_cast<GBytes*>(message), &size));
    static_cast<RealtimeClient*>(self)->onMessage(std::string(data, size));
}

void RealtimeClient::closedThunk(SoupWebsocketConnection*, void* self) {
    static_cast<RealtimeClient*>(self)->onClosed();
}

}  // namespace kestrova::backend
