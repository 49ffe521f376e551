// The stand-in's "/storage/v1" (one folder per user: the first path segment must be the
// caller's id) and "/functions/v1" ("delete-account", "error-report", and "ai-generate" as a
// scripted stream of server-sent events that can be told to stall).
#include <memory>

#include "core/json/json_reader.h"
#include "core/text/percent.h"
#include "standin_internal.h"

namespace kestrova::standin {
namespace {

// The HTTP status and the code in the body are separate values and often differ: an object that is
// not found goes out as HTTP 400 with "404" in the body.
void storageError(SoupServerMessage* msg, int status, const std::string& code,
                  const std::string& error, const std::string& message) {
    respondJson(msg, status, Json{{"statusCode", code}, {"error", error}, {"message", message}});
}

// "<bucket>/<path>" split at the first "/", both decoded.
std::optional<std::pair<std::string, std::string>> bucketAndPath(const std::string& rest) {
    // The split comes before the decoding, so an encoded slash cannot move the border.
    // "photos/u1%2Fa.txt" gives the bucket "photos" and the path "u1/a.txt".
    const auto slash = rest.find('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    const auto bucket = text::percentDecode(rest.substr(0, slash));
    const auto path = text::percentDecode(rest.substr(slash + 1));
    // Text that cannot be decoded and an empty path both count as no address at all.
    if (!bucket || !path || path->empty()) {
        return std::nullopt;
    }
    return std::make_pair(*bucket, *path);
}

// The slash is part of the comparison, so user "u1" does not own "u10/a.txt". An empty id is
// refused first, since it would otherwise match any path that starts with a slash.
bool ownsPath(const std::string& userId, const std::string& path) {
    return !userId.empty() && path.rfind(userId + "/", 0) == 0;
}

// One scripted event stream in flight; it ends when its message finishes.
struct EventStream {
    SoupServerMessage* msg = nullptr;  // referenced
    GMainContext* context = nullptr;
    std::vector<ScriptedEvent> script;
    // How many events go out before the stream falls silent. With 2, events 0 and 1 are sent and
    // the third is never scheduled; with 0 not even the first is. A value at or above the script's
    // length has no effect.
    std::optional<std::size_t> stallAfter;
    // Index of the event to send next, which is also the number already sent.
    std::size_t next = 0;
    // Set by onStreamFinished. From then on sendNext must not touch msg.
    bool finished = false;
    gulong finishedHandler = 0;
};

void scheduleNext(std::shared_ptr<EventStream> stream);

gboolean sendNext(gpointer data) {
    // The source owns the holder (freed by its destroy notify), so a timer that never fires
    // because the server stopped first frees it too.
    const std::shared_ptr<EventStream> stream = *static_cast<std::shared_ptr<EventStream>*>(data);
    // A timer may already be waiting when the client goes away, so this test comes before any use
    // of the message.
    if (stream->finished) {
        return G_SOURCE_REMOVE;
    }
    SoupMessageBody* body = soup_server_message_get_response_body(stream->msg);
    // The index moves on here, so the comparisons below already speak of the following event.
    const ScriptedEvent& event = stream->script[stream->next++];
    std::string frame;
    // The event line is optional in server-sent events. The blank line after the data ends the
    // frame, and without it a client would keep waiting for more of the same event.
    if (!event.event.empty()) {
        frame += "event: " + event.event + "\n";
    }
    frame += "data: " + event.data + "\n\n";
    soup_message_body_append(body, SOUP_MEMORY_COPY, frame.data(), frame.size());
    // Completing the body after the last frame ends the chunked answer. It has to happen before
    // the unpause, so that the final chunk goes out with the data.
    if (stream->next == stream->script.size()) {
        soup_message_body_complete(body);
    }
    // The message rests between events, and appending alone sends nothing, so each frame needs its
    // own unpause.
    soup_server_message_unpause(stream->msg);
    if (stream->next < stream->script.size()) {
        scheduleNext(stream);
    }
    return G_SOURCE_REMOVE;
}

// Sets a timer for the event at next, which must lie inside the script: startScriptedStream turns
// away an empty script and sendNext checks before it calls.
void scheduleNext(std::shared_ptr<EventStream> stream) {
    if (stream->stallAfter && stream->next >= *stream->stallAfter) {
        return;  // keeps the connection open and silent
    }
    // The delay belongs to the event about to be sent and counts from the previous one, not from
    // the start of the stream.
    const auto delay = stream->script[stream->next].delay;
    GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
    // The timer gets its own shared_ptr on the heap, so the stream outlives the message if the
    // message goes first.
    g_source_set_callback(
        source, &sendNext, std::make_unique<std::shared_ptr<EventStream>>(stream).release(),
        [](gpointer data) { delete static_cast<std::shared_ptr<EventStream>*>(data); });
    g_source_attach(source, stream->context);
    // The context took its own reference on attach, so this one is given back at once.
    g_source_unref(source);
}

void onStreamFinished(SoupServerMessage*, gpointer data) {
    static_cast<EventStream*>(data)->finished = true;
}

}  // namespace

// Sends the script as one chunked answer, an event at a time: sendNext appends an event and
// scheduleNext sets the timer for the one after it, until the script ends, the stall is reached or
// the client leaves.
void startScriptedStream(GMainContext* context, SoupServerMessage* msg,
                         std::vector<ScriptedEvent> script, std::optional<std::size_t> stallAfter) {
    soup_server_message_set_status(msg, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // The length is not announced in advance, so the client learns of the end from the final
    // chunk.
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    // Without events the answer is complete at once. Going on would make scheduleNext read the
    // first element of an empty script.
    if (script.empty()) {
        soup_message_body_complete(soup_server_message_get_response_body(msg));
        return;
    }
    auto stream = std::make_shared<EventStream>();
    stream->msg = msg;
    stream->context = context;
    stream->script = std::move(script);
    stream->stallAfter = stallAfter;
    // The message owns the stream until it is finalised; "finished" (sent, or the client
    // went away) stops the timers from touching it.
    g_object_set_data_full(G_OBJECT(msg), "standin-stream",
                           std::make_unique<std::shared_ptr<EventStream>>(stream).release(),
                           [](gpointer data) {
                               const std::unique_ptr<std::shared_ptr<EventStream>> owned(
                                   static_cast<std::shared_ptr<EventStream>*>(data));
                           });
    // The handler receives a plain pointer, which stays valid because the shared_ptr was attached
    // to the message just before.
    g_signal_connect(msg, "finished", G_CALLBACK(&onStreamFinished), stream.get());
    // Holds the answer back until the first event is due; sendNext lifts the pause.
    soup_server_message_pause(msg);
    scheduleNext(stream);
}

void StandinBackend::Impl::handleStorage(Request& request) {
    const std::string rest = request.path.substr(std::string("/storage/v1/").size());
    // Signed links work without a key: the token in the address is the authorisation.
    if (request.method == "GET" && rest.rfind("object/sign/", 0) == 0) {
        TokenError error;
        const auto claims = verify(request.param("token").value_or(""), error);
        // The length of "object/sign/" is 12. The address is decoded before the comparison,
        // because the token carries the plain bucket and path while the link carries them encoded.
        const auto target = bucketAndPath(rest.substr(12));
        if (!claims || !target || claims->role != "signed_url" ||
            claims->email != target->first + "/" + target->second) {
            // A token that fails verification reports its own error; a valid one for another
            // object, or of another role, gets the general text.
            storageError(request.msg, 400, "403", "InvalidSignature",
                         claims ? "The signature is not for this object" : error.message);
            return;
        }
        Statement read(db, "SELECT content_type, data FROM objects WHERE bucket = ? AND path = ?");
        if (!read.bind(1, target->first).bind(2, target->second).step()) {
            storageError(request.msg, 400, "404", "not_found", "Object not found");
            return;
        }
        respondBytes(request.msg, 200, read.text(0), read.text(1));
        return;
    }
    // From here on the caller must be signed in. Nothing is sent when authorize returns empty, so
    // answering the refusal is left to it.
    const auto claims = authorize(request, true);
    if (!claims) {
        return;
    }
    const Switches switches = currentSwitches();
    // A delete names only the bucket in the address and the objects in the body. "object/photos"
    // has no slash after position 7 and enters here; "object/photos/u1/a.txt" does not.
    if (request.method == "DELETE" && rest.rfind("object/", 0) == 0 &&
        rest.find('/', 7) == std::string::npos) {
        const std::string bucket = text::percentDecode(rest.substr(7)).value_or("");
        const Json body = readJsonOrDiscarded<Json>(request.body);
        Json removed = Json::array();
        for (const Json& path : body.value("prefixes", Json::array())) {
            // Entries that are not strings or belong to another user are passed over without an
            // error, and the rest of the list is still handled.
            if (!path.is_string() || !ownsPath(claims->sub, path.get<std::string>())) {
                continue;
            }
            Statement remove(db, "DELETE FROM objects WHERE bucket = ? AND path = ?");
            remove.bind(1, bucket).bind(2, path).step();
            // Counts the rows of the DELETE just run, so only objects that existed are listed.
            // Deleting an unknown path gives status 200 and leaves it out.
            if (sqlite3_changes(db) > 0) {
                removed.push_back(Json{{"name", path}, {"bucket_id", bucket}});
            }
        }
        respondJson(request.msg, 200, removed);
        return;
    }
    std::string prefix;
    // The longer prefixes are tried first because "object/" begins them all. In the other order
    // "object/sign/photos/u1/a.txt" would be read as a bucket called "sign".
    for (const char* candidate : {"object/authenticated/", "object/sign/", "object/"}) {
        if (rest.rfind(candidate, 0) == 0) {
            prefix = candidate;
            break;
        }
    }
    const auto target = prefix.empty() ? std::nullopt : bucketAndPath(rest.substr(prefix.size()));
    if (!target) {
        storageError(request.msg, 400, "400", "InvalidRequest", "Invalid object address");
        return;
    }
    const auto& [bucket, path] = *target;
    // Applies to upload, signing and download alike, so a user can make links only for objects in
    // their own folder.
    if (!ownsPath(claims->sub, path)) {
        storageError(request.msg, 400, "403", "Unauthorized",
                     "new row violates row-level security policy");
        return;
    }
    if (request.method == "POST" && prefix == "object/") {
        // The limit is compared with this one body, not with the sum of stored objects. With 1000
        // set, a body of 1000 bytes passes and 1001 gives 413.
        if (switches.storageQuotaBytes &&
            static_cast<std::int64_t>(request.body.size()) > *switches.storageQuotaBytes) {
            storageError(request.msg, 413, "413", "Payload too large",
                         "The object exceeded the maximum allowed size");
            return;
        }
        Statement exists(db, "SELECT 1 FROM objects WHERE bucket = ? AND path = ?");
        const bool found = exists.bind(1, bucket).bind(2, path).step();
        // Overwriting needs the header with exactly "true". Without it an existing object is left
        // as it was.
        if (found && request.header("x-upsert").value_or("false") != "true") {
            storageError(request.msg, 400, "409", "Duplicate", "The resource already exists");
            return;
        }
        // The third value is the owner, which deleteUser and the usage snapshot go by.
        Statement write(db, "INSERT OR REPLACE INTO objects VALUES(?,?,?,?,?)");
        write.bind(1, bucket)
            .bind(2, path)
            .bind(3, claims->sub)
            .bind(4, request.header("Content-Type").value_or("application/octet-stream"))
            .bind(5, request.body)
            .step();
        respondJson(request.msg, 200, Json{{"Key", bucket + "/" + path}});
        return;
    }
    if (request.method == "POST" && prefix == "object/sign/") {
        const Json body = readJsonOrDiscarded<Json>(request.body);
        // The lifetime is 60 seconds when the body is not an object or does not name one.
        const std::int64_t expiresIn = body.is_object() ? body.value("expiresIn", 60) : 60;
        // The email claim carries the object's address here, and the role keeps such a token apart
        // from others. The signed download checks both.
        const std::string token = signToken(Json{{"role", "signed_url"},
                                                 {"email", bucket + "/" + path},
                                                 {"exp", nowSeconds() + expiresIn}});
        // The link starts below "/storage/v1", so the client has to put that part in front.
        respondJson(
            request.msg, 200,
            Json{{"signedURL", "/object/sign/" + text::percentEncodeComponent(bucket) + "/" +
                                   text::percentEncodePath(path) + "?token=" + token}});
        return;
    }
    if (request.method == "GET" && prefix == "object/authenticated/") {
        Statement read(db, "SELECT content_type, data FROM objects WHERE bucket = ? AND path = ?");
        if (!read.bind(1, bucket).bind(2, path).step()) {
            storageError(request.msg, 400, "404", "not_found", "Object not found");
            return;
        }
        respondBytes(request.msg, 200, read.text(0), read.text(1));
        return;
    }
    // Known addresses with another method end here, such as a GET on plain "object/".
    storageError(request.msg, 405, "405", "MethodNotAllowed", "Unsupported storage request");
}

// The error report and the opening steps of "ai-generate" come before the sign-in check;
// everything else needs valid claims.
void StandinBackend::Impl::handleFunctions(Request& request) {
    if (request.path == "/functions/v1/error-report") {
        handleErrorReport(request);
        return;
    }
    if (request.path == "/functions/v1/ai-generate") {
        // Recorded ahead of all checks, so preflight and refused requests are counted too.
        recordAiRequest(request);
        if (request.method == "OPTIONS") {
            respondBytes(request.msg, 200, "text/plain", "");
            return;
        }
        bool unauthorized = false;
        {
            std::lock_guard lock(switchMutex);
            // Read and cleared under one lock, so exactly one request gets the scripted 401.
            // OPTIONS has returned by now and cannot use it up.
            unauthorized = std::exchange(switchState.aiUnauthorizedOnce, false);
        }
        if (unauthorized) {
            respondJson(request.msg, 401, Json{{"error", "AI_AUTH_REQUIRED"}});
            return;
        }
    }
    const auto claims = authorize(request, true);
    if (!claims) {
        return;
    }
    const std::string name = request.path.substr(std::string("/functions/v1/").size());
    if (name == "delete-account") {
        // A scripted answer takes the place of the deletion: the account and its data stay. An
        // empty scripted body is sent as JSON null.
        if (const auto scripted = currentSwitches().deleteAccountAnswer) {
            respondJson(
                request.msg, scripted->status,
                readJsonOrDiscarded<Json>(scripted->body.empty() ? "null" : scripted->body));
            return;
        }
        deleteUser(claims->sub);
        respondJson(request.msg, 200, Json{{"ok", true}});
        return;
    }
    if (name == "ai-generate") {
        handleAiGenerate(request, *claims);
        return;
    }
    respondJson(request.msg, 404, Json{{"error", "Function not found"}});
}

// Each statement takes the user id as its single parameter, so a further table can be cleared by
// adding a line of the same form.
void StandinBackend::Impl::deleteUser(const std::string& userId) {
    for (const char* sql :
         {"DELETE FROM sync_rows WHERE user_id = ?", "DELETE FROM objects WHERE owner = ?",
          "DELETE FROM sessions WHERE user_id = ?", "DELETE FROM users WHERE id = ?",
          "DELETE FROM legal_acceptance WHERE user_id = ?"}) {
        Statement remove(db, sql);
        remove.bind(1, userId).step();
    }
    // The channels are ended last, once the user's rows are gone.
    endUserChannels(userId);
}

}  // namespace kestrova::standin
