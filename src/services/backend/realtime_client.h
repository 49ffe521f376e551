// RealtimeClient: the backend's realtime broadcast channels ("/realtime/v1/websocket", Phoenix
// channel messages over a WebSocket). One socket carries every channel; a heartbeat goes every
// 30 s; when the socket drops, it reconnects after a growing pause and rejoins every channel
// that was joined. A heartbeat still unanswered when the next one is due means the socket is
// dead even if it looks open (a silent peer, a half-open connection): it is dropped and the
// channels rejoin on a new one. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream_controller.h"
#include "core/async/timer.h"
#include "services/backend/backend_transport.h"

typedef struct _SoupSession SoupSession;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;

namespace kestrova::backend {

class RealtimeClient;

enum class ChannelState { closed, joining, joined, errored };

// One topic on the socket ("user_sync:<user id>" travels as "realtime:user_sync:<user id>").
class RealtimeChannel {
  public:
    RealtimeChannel(RealtimeClient& client, std::string topic);

    // Joins and waits for the backend's reply; throws BackendException when it refuses or does
    // not answer within 10 s.
    Task<void> subscribe();
    // Broadcasts with this event name, as their payload; a broadcast stream, so any number of
    // listeners.
    Stream<Json> broadcasts(const std::string& event);
    Task<void> send(std::string event, Json payload);
    void unsubscribe();
    // One event (an empty object) for every join the backend accepted: the first and each
    // rejoin after the socket came back. Broadcasts sent while it was away were not heard.
    Stream<Json> joins() { return joins_.stream(); }
    // One event (the frame's payload) each time the server ends or fails the joined channel
    // while the socket stays up ("phx_close", "phx_error"), or refuses to join it: nothing
    // comes on it.
    Stream<Json> ends() { return ends_.stream(); }

    ChannelState state() const noexcept { return state_; }
    const std::string& topic() const noexcept { return topic_; }

  private:
    friend class RealtimeClient;
    void deliver(const std::string& event, const Json& payload);

    RealtimeClient& client_;
    std::string topic_;
    ChannelState state_ = ChannelState::closed;
    std::string joinRef_;
    std::map<std::string, StreamController<Json>> broadcasts_;
    StreamController<Json> joins_ = StreamController<Json>::broadcast();
    StreamController<Json> ends_ = StreamController<Json>::broadcast();
};

class RealtimeClient {
  public:
    struct Options {
        std::chrono::milliseconds heartbeatInterval = std::chrono::seconds(30);
        std::vector<std::chrono::milliseconds> reconnectDelays = {
            std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(5),
            std::chrono::seconds(10)};
        std::chrono::milliseconds replyTimeout = std::chrono::seconds(10);
    };

    RealtimeClient(std::shared_ptr<BackendTransport> transport, Options options);
    explicit RealtimeClient(std::shared_ptr<BackendTransport> transport)
        : RealtimeClient(std::move(transport), Options{}) {}
    ~RealtimeClient();
    RealtimeClient(const RealtimeClient&) = delete;
    RealtimeClient& operator=(const RealtimeClient&) = delete;

    // The channel for `topic` (one per topic, created on first use).
    std::shared_ptr<RealtimeChannel> channel(const std::string& topic);
    void removeChannel(const std::shared_ptr<RealtimeChannel>& channel);

    bool isConnected() const noexcept { return connection_ != nullptr; }
    // One event for every try to connect again that found the server out of reach.
    Stream<Json> connectFailures() { return connectFailures_.stream(); }
    // Drops the socket and stops reconnecting.
    void disconnect();

    // Test hook: closes the socket as a network failure would (reconnect follows).
    void dropConnectionForTesting();

  private:
    friend class RealtimeChannel;
    Task<void> ensureConnected();
    Task<Json> push(std::string topic, std::string event, Json payload,
                    std::optional<std::string> joinRef);
    void sendFrame(const Json& frame);
    void onMessage(const std::string& text);
    void onClosed();
    void sendHeartbeat();
    // Lets go of the socket: pending replies fail, channels count as errored, and unless the
    // client was stopped a reconnect follows.
    void connectionLost();
    void scheduleReconnect();
    // A channel could not reach the server to join, or its join went unanswered: the client
    // keeps trying as after a dropped socket (unless a try is already due), connecting first if
    // the socket is gone, and joins it.
    void reconnectForJoin();
    Task<void> reconnect();
    std::string nextRef();

    static void messageThunk(SoupWebsocketConnection*, int, void*, void* self);
    static void closedThunk(SoupWebsocketConnection*, void* self);

    std::shared_ptr<BackendTransport> transport_;
    Options options_;
    SoupSession* session_;
    SoupWebsocketConnection* connection_ = nullptr;
    std::shared_ptr<Completer<void>> connecting_;
    std::map<std::string, std::shared_ptr<RealtimeChannel>> channels_;
    std::map<std::string, std::shared_ptr<Completer<Json>>> pendingReplies_;
    Timer heartbeat_;
    std::optional<std::string> pendingHeartbeat_;  // the ref of the unanswered heartbeat
    Timer reconnectTimer_;
    std::size_t reconnectAttempt_ = 0;
    StreamController<Json> connectFailures_ = StreamController<Json>::broadcast();
    std::uint64_t ref_ = 0;
    bool stopped_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::backend
