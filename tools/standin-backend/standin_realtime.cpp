// The stand-in's realtime socket: Phoenix channel frames, joins checked against the token (a
// user joins only "user_sync:<own id>"), heartbeats, and broadcasts forwarded to the other
// sockets on the same topic.
#include <algorithm>

#include "core/json/json_reader.h"
#include "standin_internal.h"

namespace kestrova::standin {
namespace {

// Sends only while the socket is in the OPEN state. A frame meant for a socket that is already
// closing is dropped, and the caller gets no sign of it.
void sendFrame(SoupWebsocketConnection* connection, const Json& frame) {
    if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN) {
        soup_websocket_connection_send_text(connection, frame.dump().c_str());
    }
}

// Answers one client frame. The topic, ref and join_ref are copied back so the client can match
// the answer to the push it sent; a ref or join_ref the frame lacks goes back as JSON null.
void reply(RealtimeConnection& connection, const Json& frame, const std::string& status,
           Json response) {
    sendFrame(connection.connection, Json{{"topic", frame.value("topic", "")},
                                          {"event", "phx_reply"},
                                          {"payload", {{"status", status}, {"response", response}}},
                                          {"ref", frame.value("ref", Json(nullptr))},
                                          {"join_ref", frame.value("join_ref", Json(nullptr))}});
}

}  // namespace

// Both refusals below come before anything is registered, so a refused socket has no entry, no
// handlers and nothing to undo. Once past them, the socket is tied to an entry in realtime, to a
// pointer stored on the GObject and to two signal handlers; dropRealtime takes all three apart
// again.
void StandinBackend::Impl::acceptRealtime(SoupServerMessage* msg,
                                          SoupWebsocketConnection* connection) {
    GUri* uri = soup_server_message_get_uri(msg);
    const char* query = g_uri_get_query(uri);
    const std::string expected = "apikey=";
    // g_uri_get_query gives null for a URL without a query, and a std::string must not be built
    // from null, so that test has to come first.
    if (query == nullptr || std::string(query).find(expected) == std::string::npos) {
        soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION,
                                        "No API key");
        return;
    }
    if (currentSwitches().down) {
        soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, "Down");
        return;
    }
    auto entry = std::make_unique<RealtimeConnection>();
    // The entry holds its own reference, which keeps the connection pointer valid until
    // dropRealtime releases it.
    entry->connection = SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection));
    // Taken before the move leaves entry empty. The object stays at its heap address when the
    // vector grows, so this pointer remains good until dropRealtime erases the entry.
    RealtimeConnection* raw = entry.get();
    realtime.push_back(std::move(entry));
    g_object_set_data(G_OBJECT(connection), "standin-connection", raw);
    // The unary plus turns the lambda into a plain function pointer, which a GObject callback must
    // be. It can capture nothing, so the Impl travels as user data and has to outlive the
    // handlers; dropRealtime later finds them by that same pointer.
    g_signal_connect(
        connection, "message",
        G_CALLBACK(+[](SoupWebsocketConnection* self, gint type, GBytes* message, gpointer data) {
            if (type != SOUP_WEBSOCKET_DATA_TEXT) {
                return;
            }
            auto* impl = static_cast<StandinBackend::Impl*>(data);
            auto* entry = static_cast<RealtimeConnection*>(
                g_object_get_data(G_OBJECT(self), "standin-connection"));
            // The length comes from the GBytes because its data need not end in a zero.
            gsize size = 0;
            const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
            if (entry != nullptr) {
                impl->onRealtimeMessage(*entry, std::string(bytes, size));
            }
        }),
        this);
    g_signal_connect(connection, "closed",
                     G_CALLBACK(+[](SoupWebsocketConnection* self, gpointer data) {
                         static_cast<StandinBackend::Impl*>(data)->dropRealtime(self);
                     }),
                     this);
}

// Closing can lead to the "closed" handler and so to dropRealtime, which erases from realtime and
// gives up the entry's reference. The loop therefore runs over a separate list with references of
// its own. Entries are not erased here; that is left to the handler.
void StandinBackend::Impl::closeRealtime() {
    std::vector<SoupWebsocketConnection*> open;
    for (const auto& entry : realtime) {
        open.push_back(SOUP_WEBSOCKET_CONNECTION(g_object_ref(entry->connection)));
    }
    for (SoupWebsocketConnection* connection : open) {
        if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_OPEN) {
            soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, "Down");
        }
        g_object_unref(connection);
    }
}

// Undoes acceptRealtime for one socket. A connection that has no entry is ignored, so a second
// call does nothing.
void StandinBackend::Impl::dropRealtime(SoupWebsocketConnection* connection) {
    const auto it = std::find_if(realtime.begin(), realtime.end(), [&](const auto& entry) {
        return entry->connection == connection;
    });
    if (it == realtime.end()) {
        return;
    }
    // The handlers and the stored pointer are removed while the entry's reference still keeps the
    // object alive; the unref comes after them.
    g_signal_handlers_disconnect_by_data(connection, this);
    g_object_set_data(G_OBJECT(connection), "standin-connection", nullptr);
    g_object_unref(connection);
    realtime.erase(it);
}

// Sorts a frame by topic and event into heartbeat, join, leave or broadcast. A frame that fits
// none of them gets no answer.
void StandinBackend::Impl::onRealtimeMessage(RealtimeConnection& connection,
                                             const std::string& text) {
    const Json frame = readJsonOrDiscarded<Json>(text);
    // Text that yields no JSON object, such as "[1,2]", is dropped here, since the value() lookups
    // below throw on anything but an object.
    if (!frame.is_object()) {
        return;
    }
    const std::string topic = frame.value("topic", "");
    const std::string event = frame.value("event", "");
    if (topic == "phoenix" && event == "heartbeat") {
        // With the switch on, the heartbeat is swallowed while the socket stays open, so the
        // client meets a silent server and not a closed one.
        if (!currentSwitches().ignoreHeartbeats) {
            reply(connection, frame, "ok", Json::object());
        }
        return;
    }
    if (event == "phx_join") {
        if (currentSwitches().ignoreJoins) {
            return;
        }
        const Json payload = frame.value("payload", Json::object());
        TokenError error;
        const auto claims = verify(payload.value("access_token", ""), error);
        const std::string wanted = "realtime:user_sync:";
        // Two cases share this refusal: a token that fails verification is answered with the
        // verifier's message, and a valid token that names no user is told to sign in first.
        if (!claims || claims->sub.empty()) {
            reply(connection, frame, "error",
                  Json{{"reason", claims ? "Unauthorized: sign in first" : error.message}});
            return;
        }
        // A deleted account's token still verifies; its channel is gone with it.
        if (!userExists(claims->sub)) {
            reply(connection, frame, "error", Json{{"reason", "Unauthorized: user not found"}});
            return;
        }
        // rfind with position 0 is a prefix test. For sub "u1", the topic "realtime:user_sync:u2"
        // leaves "u2" after the prefix and is refused.
        if (topic.rfind(wanted, 0) == 0 && topic.substr(wanted.size()) != claims->sub) {
            reply(connection, frame, "error",
                  Json{{"reason", "Unauthorized: this channel belongs to another user"}});
            return;
        }
        // These frames go out before the real reply. The first carries the join's own ref, so it
        // looks like the answer to the join. They are assembled as text so that the deep JSON is
        // inserted as it is, without being parsed into a Json value.
        if (const auto depth = currentSwitches().deepRealtimeFrames) {
            const std::string deep = deepJsonText(*depth);
            const std::string ref = Json(frame.value("ref", "")).dump();
            for (const std::string& text :
                 {R"({"topic":)" + Json(topic).dump() + R"(,"event":"phx_reply","ref":)" + ref +
                      R"(,"payload":{"status":"ok","response":)" + deep + "}}",
                  R"({"topic":)" + Json(topic).dump() +
                      R"(,"event":"broadcast","payload":{"event":"sync","payload":)" + deep +
                      "}}"}) {
                soup_websocket_connection_send_text(connection.connection, text.c_str());
            }
        }
        // Ranges from text that is no JSON object to well-formed frames whose payload or inner
        // fields have the wrong type, all ahead of the real join reply.
        if (currentSwitches().junkRealtimeFrames) {
            const std::string quoted = Json(topic).dump();
            for (const std::string& text :
                 {std::string("\x89PNG junk {"), std::string("[1,2,3]"), std::string("\"text\""),
                  R"({"topic":)" + quoted + R"(,"event":"phx_reply","ref":"junk","payload":"ok"})",
                  R"({"topic":)" + quoted + R"(,"event":"broadcast","payload":"sync"})",
                  R"({"topic":)" + quoted +
                      R"(,"event":"broadcast","payload":{"event":"sync","payload":)"
                      R"({"device_id":42,"seq":{"no":"number"}}}})",
                  R"({"topic":)" + quoted +
                      R"(,"event":"broadcast","payload":{"event":["sync"],"payload":null}})"}) {
                soup_websocket_connection_send_text(connection.connection, text.c_str());
            }
            // The data starts with a zero byte, so strlen would report 0. The size is taken from
            // the array, less the terminator.
            static constexpr char kBinary[] = "\0\xff\xfe binary";
            soup_websocket_connection_send_binary(connection.connection, kBinary,
                                                  sizeof kBinary - 1);
        }
        // topics decides who may send and receive on a channel. The join ref is kept so that
        // endUserChannels can name the join it ends; without a join_ref, the frame's ref is used.
        connection.topics.insert(topic);
        connection.joinRefs[topic] = frame.value("join_ref", frame.value("ref", ""));
        reply(connection, frame, "ok", Json{{"postgres_changes", Json::array()}});
        return;
    }
    if (event == "phx_leave") {
        connection.topics.erase(topic);
        reply(connection, frame, "ok", Json::object());
        return;
    }
    // A socket must have joined the topic to broadcast on it. The sender is left out of the
    // forwarding and gets no reply.
    if (event == "broadcast" && connection.topics.contains(topic)) {
        for (const auto& other : realtime) {
            if (other.get() != &connection && other->topics.contains(topic)) {
                sendFrame(other->connection,
                          Json{{"topic", topic},
                               {"event", "broadcast"},
                               {"payload", frame.value("payload", Json::object())},
                               {"ref", nullptr}});
            }
        }
    }
}

// Closes the user's channel from the server's side while leaving the socket open. The erase count
// selects the sockets that had joined, so others hear nothing and a repeated call sends nothing
// more.
void StandinBackend::Impl::endUserChannels(const std::string& userId) {
    const std::string topic = "realtime:user_sync:" + userId;
    for (const auto& connection : realtime) {
        if (connection->topics.erase(topic) > 0) {
            const auto found = connection->joinRefs.find(topic);
            const Json ref = found != connection->joinRefs.end() ? Json(found->second) : Json();
            sendFrame(connection->connection, Json{{"topic", topic},
                                                   {"event", "phx_close"},
                                                   {"payload", Json::object()},
                                                   {"ref", ref},
                                                   {"join_ref", ref}});
        }
    }
}

// Reaches every socket joined to the user's topic. Unlike a broadcast from a client, no sender is
// left out, and the event and payload are wrapped here in the broadcast envelope.
void StandinBackend::Impl::broadcastToUser(const std::string& userId, const std::string& event,
                                           const Json& payload) {
    const std::string topic = "realtime:user_sync:" + userId;
    for (const auto& connection : realtime) {
        if (connection->topics.contains(topic)) {
            sendFrame(
                connection->connection,
                Json{{"topic", topic},
                     {"event", "broadcast"},
                     {"payload", {{"type", "broadcast"}, {"event", event}, {"payload", payload}}},
                     {"ref", nullptr}});
        }
    }
}

}  // namespace kestrova::standin
