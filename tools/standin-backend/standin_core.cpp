/*
 * Runs an HTTP and websocket server on a thread of its own and turns requests into real answers,
 * simulated failures or both. The constructor blocks until that thread has opened the database,
 * settled the signing secret and bound a port. After that dispatch() picks the failure, route()
 * chooses a handler by path prefix, and garble() or a 503 may overwrite what the handler wrote.
 * The database and the sockets belong to the server thread, so calls from other threads either
 * lock a mutex around shared state or post work to its main context. The destructor joins the
 * thread before it touches statements or the database.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/text/base64.h"
#include "core/text/percent.h"
#include "standin_internal.h"

namespace kestrova::standin {

// Whole seconds since the Unix epoch, the unit of the "iat" and "exp" claims that
// issueAccessToken() writes and verify() compares.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns two hex digits per random byte, so randomHex(32) gives the 64 characters of the signing
// secret. A failing random source throws, so no predictable secret is ever handed out.
std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("random source failed");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : raw) {
        // The high half comes first: the byte 0x2f becomes "2" and then "f".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

// This form owns its statement: cache_ stays null, which tells the destructor to finalize it. It
// suits SQL that runs rarely.
Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db) + " in " + sql);
    }
}
// This form borrows from the cache and gives the statement back on destruction. Members initialise
// in declaration order, so stmt_ has to be declared before sql_: take() still reads the string
// that sql_ then moves from.
Statement::Statement(StatementCache& cache, std::string sql)
    : db_(cache.database()), stmt_(cache.take(sql)), cache_(&cache), sql_(std::move(sql)) {}
Statement::~Statement() {
    if (cache_ != nullptr) {
        cache_->give(sql_, stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

// An idle statement leaves the list while it is in use, so two live Statements with the same SQL
// get two separate sqlite3_stmt objects and can't disturb each other's cursor. The cache therefore
// grows to the largest number of simultaneous users of a text.
sqlite3_stmt* StatementCache::take(const std::string& sql) {
    auto it = idle_.find(sql);
    if (it != idle_.end() && !it->second.empty()) {
        sqlite3_stmt* statement = it->second.back();
        it->second.pop_back();
        return statement;
    }
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for a long time, so it
    // avoids its small pool of short-lived memory.
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db_) + " in " + sql);
    }
    return statement;
}

// Reset comes first because SQLite refuses to change the bindings of a statement that is still
// mid-run. Clearing them matters too: otherwise the next borrower would inherit old values in
// parameters it leaves unbound.
void StatementCache::give(const std::string& sql, sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    idle_[sql].push_back(statement);
}

// Finalizes the idle statements only; one that is still borrowed isn't in the map. It has to run
// before sqlite3_close(), which refuses to close a connection that still has statements.
void StatementCache::clear() {
    for (auto& [sql, statements] : idle_) {
        for (sqlite3_stmt* statement : statements) {
            sqlite3_finalize(statement);
        }
    }
    idle_.clear();
}
// Picks the SQLite type from the JSON type; parameters count from 1, while columns count from 0.
// Booleans are stored as 1 or 0 and so read back through column() as integers. Arrays and objects
// are stored as their JSON text. Returning *this lets a call chain into step().
Statement& Statement::bind(int index, const Json& value) {
    if (value.is_null()) {
        sqlite3_bind_null(stmt_, index);
    } else if (value.is_boolean()) {
        sqlite3_bind_int(stmt_, index, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
        // Integers are tested before general numbers, since is_number() holds for them as well and
        // a double would lose digits above 2^53.
        sqlite3_bind_int64(stmt_, index, value.get<std::int64_t>());
    } else if (value.is_number()) {
        sqlite3_bind_double(stmt_, index, value.get<double>());
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    } else {
        const std::string text = value.dump();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed here because the
        // text is a local that dies at the end of this branch.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    return *this;
}
// True means a row is ready to read, false that the statement has finished. An UPDATE or INSERT
// without returned rows does its work in this one call and gives false.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db_));
}
// Goes by the type of the stored value, not of the declared column. Text and blobs both come back
// as a JSON string.
Json Statement::column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_NULL:
            return nullptr;
        case SQLITE_INTEGER:
            return sqlite3_column_int64(stmt_, index);
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt_, index);
        default:
            return text(index);
    }
}
// The length comes from SQLite and not from a terminator, so blobs with zero bytes inside survive
// whole. NULL and an empty value both give an empty string; isNull() tells them apart.
std::string Statement::text(int index) const {
    const auto* data = sqlite3_column_blob(stmt_, index);
    const int size = sqlite3_column_bytes(stmt_, index);
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
}
std::int64_t Statement::integer(int index) const {
    return sqlite3_column_int64(stmt_, index);
}
bool Statement::isNull(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}
int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}
std::string Statement::columnName(int index) const {
    return sqlite3_column_name(stmt_, index);
}

std::optional<std::string> Request::header(const char* name) const {
    const char* value =
        soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// The first match wins when a parameter is repeated. Code that needs all of them, such as two
// filters on one column, has to walk query itself.
std::optional<std::string> Request::param(const std::string& name) const {
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

void respondBytes(SoupServerMessage* msg, int status, const std::string& contentType,
                  const std::string& bytes) {
    soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
    soup_server_message_set_response(msg, contentType.c_str(), SOUP_MEMORY_COPY, bytes.data(),
                                     bytes.size());
}

// A null body gives an empty answer and not the text "null". Calling this again on the same
// message replaces the earlier answer, which route() relies on after an exception and dispatch()
// when it turns a finished answer into a 503.
void respondJson(SoupServerMessage* msg, int status, const Json& body) {
    // The message takes the text itself: a page of sync rows is megabytes, and a copy of it
    // stayed alive beside the tree it was written from.
    auto text = std::make_unique<std::string>(body.is_null() ? std::string() : jsonText(body));
    const char* data = text->data();
    const std::size_t size = text->size();
    // The GBytes now owns the string, and its free function rebuilds the unique_ptr to delete it.
    // The pointer and size were read before release() because the unique_ptr is empty afterwards.
    GBytes* bytes = g_bytes_new_with_free_func(
        data, size,
        [](gpointer held) { std::unique_ptr<std::string>(static_cast<std::string*>(held)); },
        text.release());
    soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Content-Type",
                                 "application/json");
    SoupMessageBody* response = soup_server_message_get_response_body(msg);
    // Drops what an earlier handler wrote; without this the new JSON would be appended behind the
    // old.
    soup_message_body_truncate(response);
    if (size > 0) {  // libsoup refuses an empty chunk (a null answer has no body)
        soup_message_body_append_bytes(response, bytes);
    }
    g_bytes_unref(bytes);
}

// Builds a JWT in three parts joined by dots. The HMAC covers the encoded header and payload text,
// so verify() can recompute it over the received characters without serialising the JSON again.
std::string StandinBackend::Impl::signToken(const Json& claims) const {
    const std::string header = text::base64UrlEncode(
        text::Bytes{'{', '"', 'a', 'l', 'g', '"', ':', '"', 'H', 'S', '2', '5', '6', '"',
                    ',', '"', 't', 'y', 'p', '"', ':', '"', 'J', 'W', 'T', '"', '}'},
        false);
    const std::string payloadText = claims.dump();
    const std::string payload =
        text::base64UrlEncode(text::Bytes(payloadText.begin(), payloadText.end()), false);
    const std::string signingInput = header + "." + payload;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac,
         &length);
    return signingInput + "." + text::base64UrlEncode(text::Bytes(mac, mac + length), false);
}

// Checks in a fixed order: shape, signature, payload, expiry. The payload is parsed only once the
// signature matches. The header is never read, since HMAC-SHA256 is the one algorithm used. On
// failure the reason is left in error.message and the result is empty.
std::optional<Claims> StandinBackend::Impl::verify(const std::string& token,
                                                   TokenError& error) const {
    const auto firstDot = token.find('.');
    const auto lastDot = token.rfind('.');
    // Two different dots are required: "a.b" has its first and last dot at the same place and is
    // malformed.
    if (firstDot == std::string::npos || lastDot == firstDot) {
        error.message = "invalid JWT: token is malformed";
        return std::nullopt;
    }
    const std::string signingInput = token.substr(0, lastDot);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac,
         &length);
    const auto given = text::base64UrlDecode(token.substr(lastDot + 1));
    // The sizes must be compared first, because CRYPTO_memcmp reads length bytes from both sides.
    // Its running time doesn't depend on where the bytes differ.
    if (!given || given->size() != length || CRYPTO_memcmp(given->data(), mac, length) != 0) {
        error.message = "invalid JWT: signature is invalid";
        return std::nullopt;
    }
    const auto payload = text::base64UrlDecode(token.substr(firstDot + 1, lastDot - firstDot - 1));
    const Json claims = payload
                            ? readJsonOrDiscarded<Json>(std::string_view(
                                  reinterpret_cast<const char*>(payload->data()), payload->size()))
                            : Json(nullptr);
    if (!claims.is_object()) {
        error.message = "invalid JWT: payload is malformed";
        return std::nullopt;
    }
    Claims out;
    out.sub = claims.value("sub", "");
    out.email = claims.value("email", "");
    out.role = claims.value("role", "");
    out.exp = claims.value("exp", std::int64_t{0});
    out.sessionId = claims.value("session_id", "");
    // The order of these tests matters, as takeForcedExpiry() may use up one of the counted
    // expiries. It is asked only for a signed-in user's token, and not while expireAllTokens
    // already refuses them, so requests with the public key alone leave the count as it is.
    const bool forcedExpiry =
        out.role == "authenticated" && (currentSwitches().expireAllTokens || takeForcedExpiry());
    // An "exp" of 0 or none means the token doesn't expire, as with the public key. Otherwise the
    // token is refused from the very second it names: with exp 1000 it still works at 999 and
    // fails at 1000.
    if ((out.exp != 0 && out.exp <= nowSeconds()) || forcedExpiry) {
        error.message = "JWT expired";
        return std::nullopt;
    }
    return out;
}

// The claims here are the ones verify() reads back, plus "iat" and "jti". The random "jti" keeps
// two tokens for one session different even when both are issued within the same second.
std::string StandinBackend::Impl::issueAccessToken(const std::string& userId,
                                                   const std::string& email,
                                                   const std::string& sessionId) const {
    return signToken(Json{{"sub", userId},
                          {"email", email},
                          {"role", "authenticated"},
                          {"session_id", sessionId},
                          {"iat", nowSeconds()},
                          {"exp", nowSeconds() + options.accessTokenLifetime.count()},
                          {"jti", randomHex(8)}});
}

// When this returns nothing, the 401 has already been written to the message, so the caller only
// has to return. The "apikey" header must equal publicKey exactly, even when a user's token comes
// with it.
std::optional<Claims> StandinBackend::Impl::authorize(const Request& request, bool requireUser) {
    const auto apikey = request.header("apikey");
    if (!apikey || *apikey != publicKey) {
        respondJson(request.msg, 401,
                    Json{{"message", "No API key found in request"}, {"code", "401"}});
        return std::nullopt;
    }
    // Without a "Bearer " header the key itself serves as the token. It is a signed JWT too, so it
    // passes verify() with the role "anon" and an empty sub.
    std::string bearer = *apikey;
    if (const auto authorization = request.header("Authorization")) {
        if (authorization->rfind("Bearer ", 0) == 0) {
            bearer = authorization->substr(7);
        }
    }
    TokenError error;
    const std::optional<Claims> claims = verify(bearer, error);
    if (!claims) {
        respondJson(request.msg, 401,
                    Json{{"code", "PGRST301"},
                         {"message", error.message},
                         {"details", nullptr},
                         {"hint", nullptr}});
        return std::nullopt;
    }
    // The public key's claims have no sub, so this is where anonymous callers are turned away from
    // what needs a user.
    if (requireUser && claims->sub.empty()) {
        respondJson(request.msg, 401,
                    Json{{"code", "42501"}, {"message", "permission denied: sign in first"}});
        return std::nullopt;
    }
    return claims;
}

void StandinBackend::Impl::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free() releases SQLite's buffer, because the
        // exception outlives it.
        const std::string message = error != nullptr ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("SQL error: " + message);
    }
}

// A file cloud signs with the secret it was first given, so the same server (its public key,
// its sessions) comes back when the program starts again on that file.
void StandinBackend::Impl::keepSigningSecret() {
    // The table is created here and not in openDatabase(), but the connection has to be open
    // already. Both run before the server listens, so no token is issued or checked under a secret
    // that is about to be replaced.
    exec("CREATE TABLE IF NOT EXISTS standin_keys(name TEXT PRIMARY KEY, value TEXT NOT NULL);");
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM standin_keys WHERE name = 'secret'", -1, &statement,
                       nullptr);
    std::string kept;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        kept = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    // Nothing kept yet: the secret the constructor drew is stored, and the public key already
    // signed with it stays valid.
    if (kept.empty()) {
        sqlite3_prepare_v2(db, "INSERT INTO standin_keys(name, value) VALUES ('secret', ?)", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, secret.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
        return;
    }
    secret = kept;
    // The public key is a signature too, so it must be made again once the secret changes. Its
    // claims hold no time or random part, so the same secret gives the same key text on every
    // start.
    publicKey = signToken(Json{{"role", "anon"}, {"iss", "standin"}});
}

void StandinBackend::Impl::openDatabase() {
    if (sqlite3_open(options.databasePath.c_str(), &db) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + options.databasePath);
    }
    // A file cloud (the benchmark's, `make run`'s) commits every procedure call: with a rollback
    // journal and full syncs each one waited on several flushes of a busy disk. A loopback
    // stand-in need not outlive a power cut.
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;");
    // Every statement can run again on an existing file. INSERT OR IGNORE leaves a counter that is
    // already there untouched, so server_seq goes on from its last value and is not reused after a
    // restart.
    exec(R"(
        CREATE TABLE IF NOT EXISTS users(id TEXT PRIMARY KEY, email TEXT UNIQUE NOT NULL,
            password_salt TEXT NOT NULL, password_hash TEXT NOT NULL, created_at INTEGER,
            email_confirmed_at INTEGER, user_metadata TEXT);
        CREATE TABLE IF NOT EXISTS sessions(refresh_token TEXT PRIMARY KEY, user_id TEXT NOT NULL,
            session_id TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS sync_rows(user_id TEXT NOT NULL, table_name TEXT NOT NULL,
            row_id TEXT NOT NULL, encrypted_data TEXT, nonce TEXT, auth_tag TEXT,
            updated_at TEXT, updated_at_us INTEGER, deleted INTEGER NOT NULL DEFAULT 0,
            row_version INTEGER NOT NULL DEFAULT 1, base_version INTEGER NOT NULL DEFAULT 0,
            last_writer_device_id TEXT, server_seq INTEGER,
            PRIMARY KEY(user_id, table_name, row_id));
        CREATE INDEX IF NOT EXISTS sync_rows_by_seq ON sync_rows(user_id, server_seq);
        CREATE TABLE IF NOT EXISTS objects(bucket TEXT NOT NULL, path TEXT NOT NULL,
            owner TEXT NOT NULL, content_type TEXT, data BLOB, PRIMARY KEY(bucket, path));
        CREATE TABLE IF NOT EXISTS legal_acceptance(user_id TEXT PRIMARY KEY,
            terms_version TEXT, privacy_version TEXT, accepted_at INTEGER);
        CREATE TABLE IF NOT EXISTS usage_events(user_id TEXT, body TEXT, created_at INTEGER);
        CREATE TABLE IF NOT EXISTS error_reports(user_id TEXT, body TEXT, created_at INTEGER);
        CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
        INSERT OR IGNORE INTO counters VALUES('server_seq', 0);
    )");
}

// One counter serves all users, so a single user's rows carry rising numbers with gaps. A new
// database gives 1 first; with 41 stored, the call stores and returns 42. The first Statement is a
// temporary that returns to the cache before the SELECT starts.
std::int64_t StandinBackend::Impl::nextServerSeq() {
    Statement(statements, "UPDATE counters SET value = value + 1 WHERE name = 'server_seq'").step();
    Statement read(statements, "SELECT value FROM counters WHERE name = 'server_seq'");
    read.step();
    return read.integer(0);
}

namespace {

// Keeps the parameters in order, repeats included. "a=1&b&c=x%20y" gives a="1", b="" and c="x y".
// Only the first "=" splits, so "k=p=q" has the value "p=q".
std::vector<std::pair<std::string, std::string>> parseQuery(const char* raw) {
    std::vector<std::pair<std::string, std::string>> out;
    if (raw == nullptr) {
        return out;
    }
    std::string_view rest(raw);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view part = rest.substr(0, amp);
        const auto eq = part.find('=');
        const std::string key(part.substr(0, eq));
        const std::string value(eq == std::string_view::npos ? std::string_view()
                                                             : part.substr(eq + 1));
        // Text that can't be percent-decoded is kept as it arrived and doesn't fail the request.
        out.emplace_back(text::percentDecode(key, text::PlusSign::AsSpace).value_or(key),
                         text::percentDecode(value, text::PlusSign::AsSpace).value_or(value));
        if (amp == std::string_view::npos) {
            // The last parameter has no "&" behind it. Without this break amp + 1 would wrap round
            // to 0, nothing would be removed and the loop would never end.
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    return out;
}

// Libsoup calls plain C functions, so the Impl travels as user data. Path and query are left
// unnamed because dispatch() reads them from the message's own URI.
void onRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
    static_cast<StandinBackend::Impl*>(data)->dispatch(msg);
}

void onWebsocket(SoupServer*, SoupServerMessage* msg, const char*,
                 SoupWebsocketConnection* connection, gpointer data) {
    static_cast<StandinBackend::Impl*>(data)->acceptRealtime(msg, connection);
}

}  // namespace

// The prefixes don't overlap, so their order is free. The catch keeps C++ exceptions from
// unwinding through libsoup's C frames, which called this code.
void StandinBackend::Impl::route(Request& request) {
    try {
        if (request.path.rfind("/auth/v1/", 0) == 0) {
            handleAuth(request);
        } else if (request.path.rfind("/rest/v1/", 0) == 0) {
            handleRest(request);
        } else if (request.path.rfind("/storage/v1/", 0) == 0) {
            handleStorage(request);
        } else if (request.path.rfind("/functions/v1/", 0) == 0) {
            handleFunctions(request);
        } else {
            respondJson(request.msg, 404, Json{{"message", "Not found"}});
        }
    } catch (const std::exception& error) {
        respondJson(request.msg, 500, Json{{"code", "XX000"}, {"message", error.what()}});
    }
}

// Copies the message into a Request and then tries the simulated failures in order of precedence:
// outage, silence, hostile body, then drawn or scripted faults. The first that applies decides.
// Those that return before route() leave the data untouched.
void StandinBackend::Impl::dispatch(SoupServerMessage* msg) {
    Request request{msg, soup_server_message_get_method(msg), {}, {}, {}};
    GUri* uri = soup_server_message_get_uri(msg);
    request.path = g_uri_get_path(uri);
    request.query = parseQuery(g_uri_get_query(uri));
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    if (body != nullptr) {
        GBytes* bytes = soup_message_body_flatten(body);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        request.body.assign(data == nullptr ? "" : data, size);
        g_bytes_unref(bytes);
    }
    // A snapshot: a test thread may change the switches meanwhile, and the decisions below should
    // all follow the same set.
    const Switches switches = currentSwitches();
    if (switches.down) {
        if (switches.garbledAnswers) {
            std::lock_guard lock(garbledMutex);
            garbled.push_back(request.method + " " + request.path + " (down)");
        }
        respondJson(msg, 503, Json{{"message", "Service unavailable"}});
        return;
    }
    if (switches.silentPathPrefix && request.path.rfind(*switches.silentPathPrefix, 0) == 0) {
        // Accept the request and never answer: the client's stall guard must end it.
        if (switches.garbledAnswers) {
            std::lock_guard lock(garbledMutex);
            garbled.push_back(request.method + " " + request.path + " (unanswered)");
        }
        soup_server_message_pause(msg);
        return;
    }
    if (switches.hostileAnswer && request.path.rfind(switches.hostileAnswer->pathPrefix, 0) == 0) {
        respondHostile(msg, *switches.hostileAnswer);
        return;
    }
    // Random faults touch REST paths only, while a scripted one can name another prefix. The
    // scripted fault is asked only if none was drawn, so a random fault doesn't use up a scripted
    // one.
    int fault = request.path.rfind("/rest/v1/", 0) == 0 ? drawFault() : 0;
    if (fault == 0) {
        fault = takeScriptedFault(request.path, request.query);
    }
    if (!heldRequests.empty() && switches.scriptedFault &&
        request.path.rfind(switches.scriptedFault->pathPrefix, 0) == 0) {
        // This request arrived while the held ones waited: they are answered now, before it.
        for (Request& held : std::exchange(heldRequests, {})) {
            route(held);
            soup_server_message_unpause(held.msg);
        }
    }
    if (fault == 5) {
        soup_server_message_pause(msg);
        // A client that gave up closed the request: it is no longer held.
        g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* done, gpointer data) {
                             auto& held = static_cast<StandinBackend::Impl*>(data)->heldRequests;
                             std::erase_if(held,
                                           [done](const Request& r) { return r.msg == done; });
                         }),
                         this);
        heldRequests.push_back(std::move(request));
        return;
    }
    if (fault == 1) {
        soup_server_message_pause(msg);
        return;
    }
    if (fault == 2) {
        respondJson(msg, 503, Json{{"message", "Service unavailable"}});
        return;
    }
    if (fault == 4) {
        // An empty list is sent without calling route(), so a write that meets this fault is not
        // carried out.
        respondJson(msg, 200, Json::array());
        return;
    }
    if (fault == 6) {
        garble(msg, request, GarbledBody::htmlErrorPage);
        return;
    }
    // From here on the request really runs. Fault 3 then overwrites the answer with a 503 while
    // the change stays in the database, which is the case where a client must cope with its retry
    // meeting its own write.
    route(request);
    if (fault == 3) {
        respondJson(msg, 503, Json{{"message", "Service unavailable"}});
    } else if (switches.garbledAnswers &&
               request.path.rfind(switches.garbledAnswers->pathPrefix, 0) == 0) {
        bool due = false;
        {
            std::lock_guard lock(garbledMutex);
            // The count rises before it is compared: with after = 2, the first and second match
            // are answered properly and the third is garbled. The mutex is needed because
            // setSwitches() resets the count from another thread.
            due = ++garbleMatches > switches.garbledAnswers->after;
            garbled.push_back(request.method + " " + request.path + (due ? " (garbled)" : ""));
        }
        if (due) {
            garble(msg, request, switches.garbledAnswers->body);
        }
    } else if (switches.garbledAnswers && request.path.rfind("/rest/v1/", 0) == 0) {
        std::lock_guard lock(garbledMutex);
        garbled.push_back(request.method + " " + request.path);
    }
}

// Replaces whatever answer the message holds. For the truncated and dropped kinds route() must
// have run first, since both are cut from the real body. Kinds other than the HTML page become a
// 200 even if the real answer was an error.
void StandinBackend::Impl::garble(SoupServerMessage* msg, const Request& /*request*/,
                                  GarbledBody body) {
    std::string text;
    std::string type = "application/json";
    guint status = 200;
    if (body == GarbledBody::droppedConnection) {
        dropMidBody(msg);
        return;
    }
    if (body == GarbledBody::htmlErrorPage) {
        status = 502;
        type = "text/html";
        text =
            "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad "
            "Gateway</h1></center><hr><center>nginx</center></body></html>";
    } else if (body == GarbledBody::errorInOk) {
        text = R"({"code":"57014","details":null,"hint":null,)"
               R"("message":"canceling statement due to statement timeout"})";
    } else if (body == GarbledBody::binaryJunk) {
        static constexpr char kJunk[] = "\x89PNG\r\n\x1a\n\0\xff\xfe garbage";
        // The length comes from the array because the text has a zero byte inside, where a C
        // string would end; the 1 taken off is the terminator.
        text.assign(kJunk, sizeof kJunk - 1);
    } else if (body == GarbledBody::wrongShape) {
        text = R"({"status":"ok","items":"none"})";
    } else {
        // What remains is truncatedJson. A real answer of 10 bytes is cut to 5, while "[]" is
        // under 4 bytes and is replaced by the opened list below.
        SoupMessageBody* answer = soup_server_message_get_response_body(msg);
        GBytes* bytes = soup_message_body_flatten(answer);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text.assign(data == nullptr ? "" : data, size);
        g_bytes_unref(bytes);
        // Half of it, and never less than an opened list: an empty answer is no cut-off one.
        text = text.size() < 4 ? std::string("[{\"row_id\":") : text.substr(0, text.size() / 2);
    }
    soup_server_message_set_status(msg, status, nullptr);
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Content-Type",
                                 type.c_str());
    SoupMessageBody* answer = soup_server_message_get_response_body(msg);
    // The real body has been copied by now where it was needed, so it can be discarded before the
    // replacement is added.
    soup_message_body_truncate(answer);
    soup_message_body_append(answer, SOUP_MEMORY_COPY, text.data(), text.size());
}

// Libsoup would send a consistent length, so the answer is written by hand on the raw connection.
// A body of 100 bytes is announced as 164 and only 50 are sent; an empty one is announced as 64
// and nothing follows the headers.
void StandinBackend::Impl::dropMidBody(SoupServerMessage* msg) {
    SoupMessageBody* answer = soup_server_message_get_response_body(msg);
    GBytes* bytes = soup_message_body_flatten(answer);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const std::string whole(data == nullptr ? "" : data, size);
    g_bytes_unref(bytes);
    // At least a byte short of what the headers promise, also for an empty answer.
    const std::string text =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(whole.size() + 64) + "\r\n\r\n" + whole.substr(0, whole.size() / 2);
    // After this libsoup no longer handles the connection, so this method has to close the stream
    // and release it. A null stream means there is nothing left to write to.
    GIOStream* stream = soup_server_message_steal_connection(msg);
    if (stream == nullptr) {
        return;
    }
    // Errors are ignored, as the client may already have left and the connection is about to be
    // closed anyway.
    g_output_stream_write_all(g_io_stream_get_output_stream(stream), text.data(), text.size(),
                              nullptr, nullptr, nullptr);
    g_io_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
}

// Returns 0 for no fault, or 1 to 3 with equal chance, the numbers dispatch() acts on. With the
// rate at 0 nothing is drawn, so the random sequence doesn't move on.
int StandinBackend::Impl::drawFault() {
    const Switches switches = currentSwitches();
    if (switches.faultRate <= 0) {
        return 0;
    }
    // Seeds only when the seed differs from the one in use. Setting other switches halfway keeps
    // the sequence running; a new seed starts a repeatable one.
    if (faultSeedInUse != switches.faultSeed) {
        faultSeedInUse = switches.faultSeed;
        faultRandom.seed(switches.faultSeed);
    }
    std::uniform_real_distribution<double> share(0, 1);
    // The share lies in [0, 1), so a rate of 1 fails every request, and a rate of 0.25 fails those
    // that draw less than 0.25.
    if (share(faultRandom) >= switches.faultRate) {
        return 0;
    }
    return std::uniform_int_distribution<int>(1, 3)(faultRandom);
}

// Returns only once the server is listening, so port() and publicKey() are final for the caller.
// The secret and key made here are provisional: keepSigningSecret() replaces both if the database
// file already has a secret.
StandinBackend::StandinBackend(StandinOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->secret = randomHex(32);
    impl_->publicKey = impl_->signToken(Json{{"role", "anon"}, {"iss", "standin"}});
    std::promise<int> started;
    auto ready = started.get_future();
    Impl* impl = impl_.get();
    impl_->thread = std::jthread([impl, &started] {
        impl->context = g_main_context_new();
        // Libsoup attaches its sources to the thread's default context, so this must come before
        // the server is made for its callbacks to run on this thread.
        g_main_context_push_thread_default(impl->context);
        try {
            impl->openDatabase();
            impl->keepSigningSecret();
            impl->server = soup_server_new("server-header", "standin-backend", nullptr);
            soup_server_add_websocket_handler(impl->server, "/realtime/v1/websocket", nullptr,
                                              nullptr, &onWebsocket, impl, nullptr);
            // A null path makes this the handler for every path, so unknown ones also reach
            // route() and get its 404.
            soup_server_add_handler(impl->server, nullptr, &onRequest, impl, nullptr);
            GError* error = nullptr;
            GSocketAddress* address = g_inet_socket_address_new_from_string(
                "127.0.0.1", static_cast<guint>(impl->options.port));
            const gboolean ok = soup_server_listen(impl->server, address,
                                                   static_cast<SoupServerListenOptions>(0), &error);
            g_object_unref(address);
            if (!ok) {
                const std::string message = error->message;
                g_error_free(error);
                throw std::runtime_error("cannot listen: " + message);
            }
            // With port 0 the system chooses, so the real number has to be read back from the
            // listening server.
            GSList* uris = soup_server_get_uris(impl->server);
            impl->port = g_uri_get_port(static_cast<GUri*>(uris->data));
            g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
            // The loop exists before the promise is fulfilled, so a destructor that runs straight
            // after construction finds it and can stop it.
            impl->loop = g_main_loop_new(impl->context, FALSE);
            started.set_value(impl->port);
        } catch (...) {
            // Carries the failure to the constructor, where ready.get() throws it again. The
            // thread then ends without running a loop.
            started.set_exception(std::current_exception());
            g_main_context_pop_thread_default(impl->context);
            return;
        }
        g_main_loop_run(impl->loop);
        // A stopped server's sockets close as a process's do at its exit: a client must not
        // be left on a socket nobody reads.
        for (auto& connection : impl->realtime) {
            // The handlers go first, so closing a socket doesn't call back into the Impl while its
            // list is being walked. The underlying stream is closed directly, without a websocket
            // closing handshake.
            g_signal_handlers_disconnect_by_data(connection->connection, impl);
            g_io_stream_close(soup_websocket_connection_get_io_stream(connection->connection),
                              nullptr, nullptr);
            g_object_unref(connection->connection);
        }
        impl->realtime.clear();
        soup_server_disconnect(impl->server);
        g_object_unref(impl->server);
        g_main_loop_unref(impl->loop);
        g_main_context_pop_thread_default(impl->context);
    });
    ready.get();
}

// The order is fixed: stop the loop, join the thread, finalize the cached statements, close the
// database, release the context. Each step depends on the earlier ones having ended their use of
// what it frees.
StandinBackend::~StandinBackend() {
    if (impl_->loop != nullptr) {
        GMainLoop* loop = impl_->loop;
        // The quit is queued as a source on the server's context, so the loop itself runs it. A
        // direct g_main_loop_quit() before g_main_loop_run() had begun would be lost, and the join
        // below would wait forever.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            loop, nullptr);
        g_source_attach(quit, impl_->context);
        g_source_unref(quit);
    }
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    impl_->statements.clear();
    if (impl_->db != nullptr) {
        sqlite3_close(impl_->db);
    }
    if (impl_->context != nullptr) {
        g_main_context_unref(impl_->context);
    }
}

std::string StandinBackend::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}
int StandinBackend::port() const {
    return impl_->port;
}
std::string StandinBackend::publicKey() const {
    return impl_->publicKey;
}
// Replaces the whole set, so to change one switch a caller reads switches(), edits the copy and
// passes it back. The count behind GarbledAnswers::after starts again from zero, while the list of
// recorded requests is kept.
void StandinBackend::setSwitches(Switches switches) {
    {
        std::lock_guard lock(impl_->garbledMutex);
        impl_->garbleMatches = 0;
    }
    // Read now because the switches are moved away before the value is needed.
    const bool down = switches.down;
    {
        std::lock_guard lock(impl_->switchMutex);
        impl_->switchState = std::move(switches);
    }
    if (down && impl_->context != nullptr) {
        // On the server's own thread: its sockets are its own.
        g_main_context_invoke(
            impl_->context,
            +[](gpointer data) -> gboolean {
                static_cast<StandinBackend::Impl*>(data)->closeRealtime();
                return G_SOURCE_REMOVE;
            },
            impl_.get());
    }
}
Switches StandinBackend::switches() const {
    return impl_->currentSwitches();
}
// Hands the job to the server thread and waits for it. The Job lives on this stack frame, which is
// sound only because the function doesn't return before done is set. An unknown address deletes
// nothing and still ends the wait.
void StandinBackend::deleteAccountOf(const std::string& email) {
    struct Job {
        StandinBackend::Impl* impl;
        std::string email;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    } job{impl_.get(), email, {}, {}, false};
    g_main_context_invoke(
        impl_->context,
        +[](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            std::string userId;
            {
                // The extra scope finalizes this SELECT before deleteUser() runs, so no read is
                // left open on the users table during the deletion.
                Statement find(job->impl->db, "SELECT id FROM users WHERE email = ?");
                if (find.bind(1, job->email).step()) {
                    userId = find.text(0);
                }
            }
            if (!userId.empty()) {
                job->impl->deleteUser(userId);
            }
            // The notification is sent with the mutex held. The waiter can't return and destroy
            // the Job until the lock is released, so the condition variable still exists while it
            // is being notified.
            std::lock_guard lock(job->mutex);
            job->done = true;
            job->ended.notify_all();
            return G_SOURCE_REMOVE;
        },
        &job);
    std::unique_lock lock(job.mutex);
    // Testing done makes spurious wake-ups harmless, and also covers a job that finished before
    // the wait began.
    job.ended.wait(lock, [&] { return job.done; });
}

// Only notes the address under mailMutex and leaves the database alone, so it can be called from a
// test's thread without going through the server's context.
void StandinBackend::confirmEmail(const std::string& email) {
    std::lock_guard lock(impl_->mailMutex);
    impl_->confirmedByLink.insert(email);
}
std::string StandinBackend::recoveryTokenFor(const std::string& email) const {
    std::lock_guard lock(impl_->mailMutex);
    const auto found = impl_->recoveryTokens.find(email);
    return found == impl_->recoveryTokens.end() ? std::string() : found->second;
}
// Returns a copy made under the lock, since the server thread may append while the caller reads.
// The same holds for syncUsageEvents() with its own mutex.
std::vector<std::string> StandinBackend::garbledRequests() const {
    std::lock_guard lock(impl_->garbledMutex);
    return impl_->garbled;
}
std::vector<std::string> StandinBackend::syncUsageEvents() const {
    std::lock_guard lock(impl_->usageMutex);
    return impl_->syncUsage;
}
int StandinBackend::resentConfirmations() const {
    std::lock_guard lock(impl_->mailMutex);
    return impl_->resentConfirmations;
}

}  // namespace kestrova::standin
