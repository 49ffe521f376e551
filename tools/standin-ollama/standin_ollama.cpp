/*
 * Runs a libsoup server on a thread with its own GLib main context, and hands each request to
 * onRequest there. That answers the model list and model details itself and passes chats to
 * handleChat, which replies in one piece or sets up a Drip that a timer sends line by line.
 * Scripts, models, settings and recorded requests are shared with the calling thread under the
 * mutex. The drips belong to the server thread until the destructor has joined it.
 */
#include "standin_ollama.h"
#include "core/json/json_reader.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kestrova::standin {

using Json = nlohmann::json;

// State of one streamed reply between two timer ticks. The timer and the "disconnected" handler
// hold plain pointers to it, so it has to outlive both. A null msg means the reference has been
// given back. handleChat fills the fields by position, so their order matters.
struct Drip {
    SoupServerMessage* msg;  // referenced until the reply ends
    std::vector<std::string> lines;
    std::size_t next = 0;
    bool cut = false;
    // Bytes of the endless line still to send; while it is above zero the reply is neither
    // completed nor cut.
    std::size_t unendedLeft = 0;
    bool gone = false;  // the client hung up
};

struct StandinOllama::Impl {
    // Guards the fields from models to chatRequests; mutable so that the const chatRequests() can
    // lock it.
    mutable std::mutex mutex;
    std::map<std::string, std::pair<std::int64_t, Json>> models;
    std::chrono::milliseconds showDelay{0};
    std::optional<std::pair<int, std::string>> tagsReply;
    std::deque<OllamaChatScript> scripts;
    std::optional<OllamaChatScript> defaultScript;
    std::vector<Json> chatRequests;

    // The server thread sets these four before it fulfils the constructor's promise, so they can
    // be read without the lock once construction is over.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    SoupServer* server = nullptr;
    int port = 0;
    // Replies still being sent when the server stops are released with it.
    std::vector<std::unique_ptr<Drip>> drips;
    // Declared last so that it is destroyed, and thereby joined, before the members the thread
    // uses. This matters when the constructor throws, as the destructor body does not run then.
    std::jthread thread;
};

namespace {

// Fills in a complete reply. The body is copied, so callers may pass a temporary.
void respond(SoupServerMessage* msg, int status, const std::string& body) {
    soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, body.data(),
                                     body.size());
}

// Ends a reply once its lines are out. A cut takes the connection away from libsoup and closes it,
// so the client never gets the final chunk that marks a chunked body as complete. Otherwise the
// body is completed and the message resumed to send that chunk.
void finishDrip(Drip* drip) {
    SoupMessageBody* body = soup_server_message_get_response_body(drip->msg);
    if (drip->cut) {
        GIOStream* stream = soup_server_message_steal_connection(drip->msg);
        if (stream) {
            g_io_stream_close(stream, nullptr, nullptr);
            g_object_unref(stream);
        }
    } else {
        soup_message_body_complete(body);
        soup_server_message_unpause(drip->msg);
    }
    // Nulling msg keeps the destructor from dropping the same reference again.
    g_object_unref(std::exchange(drip->msg, nullptr));
}

// Timer callback that takes one step per tick: a line, else a piece of the endless line, else the
// ending. Two lines with nothing after them take three ticks, the third calling finishDrip. With
// unendedLeft above zero the timer stops before finishDrip, so cut has no effect.
gboolean dripNext(gpointer data) {
    auto* drip = static_cast<Drip*>(data);
    if (drip->gone) {
        g_object_unref(std::exchange(drip->msg, nullptr));
        return G_SOURCE_REMOVE;
    }
    SoupMessageBody* body = soup_server_message_get_response_body(drip->msg);
    if (drip->next < drip->lines.size()) {
        const std::string line = drip->lines[drip->next++] + "\n";
        soup_message_body_append(body, SOUP_MEMORY_COPY, line.data(), line.size());
        // libsoup pauses a chunked reply when it runs out of body data, so each append needs an
        // unpause to get sent.
        soup_server_message_unpause(drip->msg);
        return G_SOURCE_CONTINUE;
    }
    if (drip->unendedLeft > 0) {
        // At most 64 KiB per tick: 150000 bytes go out as 65536, 65536 and 18928.
        const std::string piece(std::min<std::size_t>(drip->unendedLeft, 64 * 1024), 'x');
        drip->unendedLeft -= piece.size();
        soup_message_body_append(body, SOUP_MEMORY_COPY, piece.data(), piece.size());
        soup_server_message_unpause(drip->msg);
        if (drip->unendedLeft == 0) {
            return G_SOURCE_REMOVE;  // the body stays open; the server's stop releases it
        }
        return G_SOURCE_CONTINUE;
    }
    finishDrip(drip);
    return G_SOURCE_REMOVE;
}

// Picks the script under the lock and answers after releasing it. The request must be a JSON
// object, which onRequest checks, because value() throws on other types.
void handleChat(StandinOllama::Impl* impl, SoupServerMessage* msg, const Json& request) {
    OllamaChatScript script;
    {
        std::lock_guard lock(impl->mutex);
        impl->chatRequests.push_back(request);
        // A queued script is moved out and serves one request; the default is copied, so it can
        // serve any number.
        if (!impl->scripts.empty()) {
            script = std::move(impl->scripts.front());
            impl->scripts.pop_front();
        } else if (impl->defaultScript) {
            script = *impl->defaultScript;
        } else {
            script.lines = {ollamaContentLine("Hello."), ollamaDoneLine()};
        }
    }
    // A request without "stream" counts as streaming. The delay, the cut and the endless line
    // apply to streamed replies only.
    if (request.value("stream", true) == false && script.status == 200) {
        // One JSON reply: the content of every line joined, the counts of the last. A script
        // with a line that is not a reply's line is sent as it stands, junk and all.
        std::string content;
        Json last = Json::object();
        std::string asItStands;
        bool lines = true;
        for (const auto& raw : script.lines) {
            const Json line = kestrova::readJsonOrDiscarded<Json>(raw);
            asItStands += raw;
            if (!line.is_object()) {
                lines = false;
                continue;
            }
            // A line without text content, such as an error line, adds nothing here but can still
            // become the last line.
            if (line.contains("message") && line["message"].is_object() &&
                line["message"].contains("content") && line["message"]["content"].is_string()) {
                content += line["message"]["content"].get<std::string>();
            }
            last = line;
        }
        if (!lines) {
            respond(msg, 200, asItStands);
            return;
        }
        // For lines with "Hel", "lo." and a done line, the reply is the done line with its message
        // replaced by one whose content is "Hello.". With no lines at all it holds just a message
        // with empty content.
        last["message"] = {{"role", "assistant"}, {"content", content}};
        respond(msg, 200, last.dump());
        return;
    }
    // A scripted status sends its lines at once, joined without line breaks, whether or not the
    // request asked for streaming.
    if (script.status != 200) {
        std::string body;
        for (const auto& line : script.lines) {
            body += line;
        }
        respond(msg, script.status, body);
        return;
    }
    soup_server_message_set_status(msg, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "application/x-ndjson", nullptr);
    // Holds the reply back until the first tick of dripNext has added a line.
    soup_server_message_pause(msg);
    // The reference keeps the message alive between ticks. Entries stay in the vector until the
    // server is destroyed, and unique_ptr keeps their addresses fixed as it grows.
    impl->drips.push_back(
        std::make_unique<Drip>(Drip{SOUP_SERVER_MESSAGE(g_object_ref(msg)), script.lines, 0,
                                    script.cutAfterLines, script.unendedLineBytes}));
    Drip* drip = impl->drips.back().get();
    // Only sets a flag; the next tick releases the message and stops the timer. Both run on the
    // server thread, so no lock is needed.
    g_signal_connect(msg, "disconnected", G_CALLBACK(+[](SoupServerMessage*, gpointer d) {
                         static_cast<Drip*>(d)->gone = true;
                     }),
                     drip);
    // A delay of 0 becomes 1 ms, and a negative one does not turn into a huge unsigned interval.
    // The first line waits one delay too.
    GSource* source = g_timeout_source_new(
        static_cast<guint>(std::max<std::int64_t>(1, script.delayBetweenLines.count())));
    g_source_set_callback(source, &dripNext, drip, nullptr);
    // The source must go on this context, since the server's loop does not run the global default
    // one. The context then holds its own reference.
    g_source_attach(source, impl->context);
    g_source_unref(source);
}

// Handles every path. A wrong method, an unknown path or a chat body that is not a JSON object
// falls through to the 404 at the end.
void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* impl = static_cast<StandinOllama::Impl*>(data);
    const std::string method = soup_server_message_get_method(msg);
    SoupMessageBody* requestBody = soup_server_message_get_request_body(msg);
    const std::string text =
        requestBody->data
            ? std::string(requestBody->data, static_cast<std::size_t>(requestBody->length))
            : std::string();
    const std::string route = path;
    if (route == "/api/tags" && method == "GET") {
        Json models = Json::array();
        std::lock_guard lock(impl->mutex);
        if (impl->tagsReply) {
            respond(msg, impl->tagsReply->first, impl->tagsReply->second);
            return;
        }
        // The map yields the models sorted by name, not in the order they were added.
        for (const auto& [name, model] : impl->models) {
            models.push_back({{"name", name}, {"model", name}, {"size", model.first}});
        }
        respond(msg, 200, Json{{"models", models}}.dump());
        return;
    }
    const Json request = kestrova::readJsonOrDiscarded<Json>(text);
    if (route == "/api/show" && method == "POST") {
        // A body that is not an object gives an empty name, which normally ends in the 404 below.
        const std::string name = request.is_object() ? request.value("model", "") : "";
        std::chrono::milliseconds delay;
        // Empty means no such model, which keeps that case apart from a model whose details are an
        // empty or null JSON value.
        std::optional<Json> show;
        {
            std::lock_guard lock(impl->mutex);
            delay = impl->showDelay;
            if (const auto it = impl->models.find(name); it != impl->models.end()) {
                show = it->second.second;
            }
        }
        if (!show) {
            respond(msg, 404, Json{{"error", "model '" + name + "' not found"}}.dump());
            return;
        }
        respond(msg, 200, show->dump());
        // The finished reply is paused and a timer resumes it, so the server thread stays free for
        // other requests meanwhile. The 404 above is not delayed.
        if (delay.count() > 0) {
            soup_server_message_pause(msg);
            auto* held = SOUP_SERVER_MESSAGE(g_object_ref(msg));
            GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
            g_source_set_callback(
                source,
                [](gpointer m) -> gboolean {
                    soup_server_message_unpause(static_cast<SoupServerMessage*>(m));
                    g_object_unref(m);
                    return G_SOURCE_REMOVE;
                },
                held, nullptr);
            g_source_attach(source, impl->context);
            g_source_unref(source);
        }
        return;
    }
    if (route == "/api/chat" && method == "POST" && request.is_object()) {
        handleChat(impl, msg, request);
        return;
    }
    respond(msg, 404, R"({"error":"not found"})");
}

}  // namespace

// dump() without indentation escapes line breaks inside the text, so the result is one line; the
// sender adds the ending. The text must be valid UTF-8, or dump() throws.
std::string ollamaContentLine(const std::string& text) {
    return Json{{"message", {{"role", "assistant"}, {"content", text}}}, {"done", false}}.dump();
}
std::string ollamaThinkingLine(const std::string& text) {
    return Json{{"message", {{"role", "assistant"}, {"content", ""}, {"thinking", text}}},
                {"done", false}}
        .dump();
}
// Json::array spells out the list of one call, because nested braces around a single element can
// collapse into that element. The arguments go in as the JSON value given, not as a string.
std::string ollamaToolCallLine(const std::string& name, const Json& arguments) {
    return Json{{"message",
                 {{"role", "assistant"},
                  {"content", ""},
                  {"tool_calls",
                   Json::array({{{"function", {{"name", name}, {"arguments", arguments}}}}})}}},
                {"done", false}}
        .dump();
}
// Closes a scripted reply. When streaming is off, handleChat takes the counts and the reason from
// this line if it comes last. The durations are the same in every reply.
std::string ollamaDoneLine(const std::string& reason, int promptTokens, int evalTokens) {
    return Json{{"message", {{"role", "assistant"}, {"content", ""}}},
                {"done", true},
                {"done_reason", reason},
                {"prompt_eval_count", promptTokens},
                {"eval_count", evalTokens},
                {"prompt_eval_duration", 2000000},
                {"eval_duration", 3000000},
                {"load_duration", 1500000000}}
        .dump();
}

// Returns once the server is listening. If it cannot listen, for example because the port is
// taken, ready.get() rethrows the thread's runtime_error here.
StandinOllama::StandinOllama(int port) : impl_(std::make_unique<Impl>()) {
    std::promise<void> started;
    auto ready = started.get_future();
    Impl* impl = impl_.get();
    impl_->thread = std::jthread([impl, port, &started] {
        impl->context = g_main_context_new();
        // libsoup attaches its sockets to the thread's default context, so this has to come before
        // the server listens.
        g_main_context_push_thread_default(impl->context);
        impl->server = soup_server_new("server-header", "standin-ollama", nullptr);
        soup_server_add_handler(impl->server, nullptr, &onRequest, impl, nullptr);
        GError* error = nullptr;
        GSocketAddress* address =
            g_inet_socket_address_new_from_string("127.0.0.1", static_cast<guint>(port));
        const gboolean ok = soup_server_listen(impl->server, address,
                                               static_cast<SoupServerListenOptions>(0), &error);
        g_object_unref(address);
        if (!ok) {
            const std::string message = error->message;
            g_error_free(error);
            g_object_unref(impl->server);
            g_main_context_pop_thread_default(impl->context);
            started.set_exception(
                std::make_exception_ptr(std::runtime_error("cannot listen: " + message)));
            return;
        }
        // With port 0 the system picks the port, so the real one is read back from the listening
        // address.
        GSList* uris = soup_server_get_uris(impl->server);
        impl->port = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        impl->loop = g_main_loop_new(impl->context, FALSE);
        // Comes after port and loop are set, as baseUrl() and the destructor read them once the
        // constructor has returned.
        started.set_value();
        g_main_loop_run(impl->loop);
        soup_server_disconnect(impl->server);
        g_object_unref(impl->server);
        g_main_loop_unref(impl->loop);
        g_main_context_pop_thread_default(impl->context);
    });
    ready.get();
}

// Order matters: stop the loop, join the thread, release the messages it left, then drop the
// context.
StandinOllama::~StandinOllama() {
    if (impl_->loop != nullptr) {
        // Quitting from inside the loop also works if g_main_loop_run has not begun yet; a direct
        // g_main_loop_quit would be lost then, as the run marks the loop as running again.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            impl_->loop, nullptr);
        g_source_attach(quit, impl_->context);
        g_source_unref(quit);
    }
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    // Replies that were unfinished at the stop still hold their message; the others have a null
    // msg.
    for (const auto& drip : impl_->drips) {
        if (drip->msg != nullptr) {
            g_object_unref(drip->msg);
        }
    }
    if (impl_->context != nullptr) {
        g_main_context_unref(impl_->context);
    }
}

std::string StandinOllama::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

// Adding a name again replaces its size and details.
void StandinOllama::addModel(const std::string& name, std::int64_t size, const Json& show) {
    std::lock_guard lock(impl_->mutex);
    impl_->models[name] = {size, show};
}

// Read as each request arrives, so replies already being held keep their old delay.
void StandinOllama::setShowDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(impl_->mutex);
    impl_->showDelay = delay;
}

void StandinOllama::setTagsReply(std::optional<std::pair<int, std::string>> reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->tagsReply = std::move(reply);
}

void StandinOllama::setDefaultChat(std::optional<OllamaChatScript> script) {
    std::lock_guard lock(impl_->mutex);
    impl_->defaultScript = std::move(script);
}

void StandinOllama::queueChat(OllamaChatScript script) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.push_back(std::move(script));
}

// Returns a copy, so the caller can go through it while the server records more.
std::vector<Json> StandinOllama::chatRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->chatRequests;
}

}  // namespace kestrova::standin
