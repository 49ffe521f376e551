// The stand-in's insides, shared by its handler files. Everything here runs on the server's
// own thread, except the switches and the received error reports (guarded by their mutexes).
#pragma once

#include <libsoup/soup.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "standin_backend.h"

namespace kestrova::standin {

using Json = nlohmann::ordered_json;

// Prepared statements kept for reuse by their SQL text, so the hot paths (the compare-and-set
// upload, row writes, pages of reads) do not compile the same SQL for every row. A statement in
// use is taken out; a second user of the same text gets one of its own.
class StatementCache {
  public:
    explicit StatementCache(sqlite3*& db) : db_(db) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    sqlite3* database() const { return db_; }
    sqlite3_stmt* take(const std::string& sql);
    // Resets the statement and keeps it for the next user of `sql`.
    void give(const std::string& sql, sqlite3_stmt* statement);
    // Finalizes every kept statement (before the database closes).
    void clear();

  private:
    sqlite3*& db_;
    std::map<std::string, std::vector<sqlite3_stmt*>> idle_;
};

// A bound SQL statement (parameters are always bound, never written into the SQL).
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql);
    // Borrows a prepared statement from the cache and gives it back when done.
    Statement(StatementCache& cache, std::string sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(int index, const Json& value);  // 1-based
    bool step();                                    // true while a row is there
    Json column(int index) const;
    std::string text(int index) const;
    std::int64_t integer(int index) const;
    bool isNull(int index) const;
    int columnCount() const;
    std::string columnName(int index) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    StatementCache* cache_ = nullptr;
    std::string sql_;
};

// The verified claims of a bearer token.
struct Claims {
    std::string sub;  // empty for the public key
    std::string email;
    std::string role;  // "anon" or "authenticated"
    std::int64_t exp = 0;
    std::string sessionId;
};

struct TokenError {
    std::string message;  // "JWT expired", "invalid JWT"
};

// One request as the handlers see it.
struct Request {
    SoupServerMessage* msg;
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order, repeats kept
    std::string body;
    std::optional<std::string> header(const char* name) const;
    std::optional<std::string> param(const std::string& name) const;
};

void respondJson(SoupServerMessage* msg, int status, const Json& body);
// Streams or sends one of the hostile answers (standin_hostile.cpp).
void respondHostile(SoupServerMessage* msg, const HostileAnswer& answer);
std::string deepJsonText(std::size_t depth);
// Streams `script` as server-sent events (an empty script ends the body at once).
void startScriptedStream(GMainContext* context, SoupServerMessage* msg,
                         std::vector<ScriptedEvent> script, std::optional<std::size_t> stallAfter);
void respondBytes(SoupServerMessage* msg, int status, const std::string& contentType,
                  const std::string& bytes);

struct RealtimeConnection {
    SoupWebsocketConnection* connection = nullptr;  // referenced
    std::set<std::string> topics;
    std::map<std::string, std::string> joinRefs;
};

struct StandinBackend::Impl {
    StandinOptions options;
    std::string secret;  // signs tokens; random per instance
    std::string publicKey;
    int port = 0;

    mutable std::mutex switchMutex;
    mutable Switches switchState;
    Switches currentSwitches() const {
        std::lock_guard lock(switchMutex);
        return switchState;
    }

    // A server-sent broadcast to every socket joined to "user_sync:<user id>".
    // What "delete-account" does: the account's rows, files, sessions and acceptance go, and
    // its realtime channels end.
    void deleteUser(const std::string& userId);
    // The server ends the user's channels ("phx_close" on each), as after the account went.
    void endUserChannels(const std::string& userId);
    void broadcastToUser(const std::string& userId, const std::string& event,
                         const nlohmann::ordered_json& payload);

    // Takes one use of the scripted fault when the request matches it; 0: none.
    int takeScriptedFault(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& query) const {
        std::lock_guard lock(switchMutex);
        auto& fault = switchState.scriptedFault;
        if (!fault || fault->uses <= 0 || path.rfind(fault->pathPrefix, 0) != 0) {
            return 0;
        }
        if (fault->select) {
            const auto it = std::find_if(query.begin(), query.end(),
                                         [](const auto& item) { return item.first == "select"; });
            if (it == query.end() || it->second != *fault->select) {
                return 0;
            }
        }
        if (fault->parameter && std::none_of(query.begin(), query.end(), [&](const auto& item) {
                return item.first + "=" + item.second == *fault->parameter;
            })) {
            return 0;
        }
        if (fault->after > 0) {
            --fault->after;
            return 0;
        }
        --fault->uses;
        return fault->kind;
    }

    // Takes one of the remaining forced expiries; true when one was left.
    bool takeForcedExpiry() const {
        std::lock_guard lock(switchMutex);
        if (switchState.expireNextTokenUses <= 0) {
            return false;
        }
        --switchState.expireNextTokenUses;
        return true;
    }
    // 0: no fault; 1: stall; 2: refuse; 3: answer lost after the work.
    int drawFault();
    std::uint32_t faultSeedInUse = 0;
    std::mt19937 faultRandom;

    // The AI relay and account state (under aiMutex: tests read and script it from their thread).
    mutable std::mutex aiMutex;
    std::vector<AiGenerateReply> aiReplies;
    std::vector<ReceivedAiRequest> aiRequests;
    std::vector<AiUsageEvent> aiUsage;
    std::map<std::string, std::string> aiConsent;  // user id → accepted document version
    void handleAiGenerate(Request& request, const Claims& claims);
    // True when the request was an AI procedure or table and has been answered.
    bool handleAiRpc(Request& request, const std::string& name, const Claims& claims);
    bool handleAiTable(Request& request, const std::string& table, const Claims& claims);
    void recordAiRequest(const Request& request);

    mutable std::mutex reportMutex;
    std::vector<ReceivedErrorReport> errorReports;

    // Mail the stand-in "sent" and the links users followed (shared with tests).
    // The parameters of every record_sync_usage_event, in order (tests read them).
    mutable std::mutex garbledMutex;
    std::vector<std::string> garbled;
    std::int64_t garbleMatches = 0;  // since the switches were last set
    void garble(SoupServerMessage* msg, const Request& request, GarbledBody body);
    // The answer's headers and half its body on the raw connection, which then closes.
    void dropMidBody(SoupServerMessage* msg);

    mutable std::mutex usageMutex;
    std::vector<std::string> syncUsage;
    mutable std::mutex mailMutex;
    std::set<std::string> confirmedByLink;
    std::map<std::string, std::string> recoveryTokens;  // e-mail -> token
    int resentConfirmations = 0;
    // Marks the user confirmed when a link for them was followed.
    void applyConfirmations();
    Json userJson(const std::string& userId);
    // False once the account was deleted (its tokens still verify until they expire).
    bool userExists(const std::string& userId);

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    SoupServer* server = nullptr;
    sqlite3* db = nullptr;
    StatementCache statements{db};
    std::vector<std::unique_ptr<RealtimeConnection>> realtime;
    std::jthread thread;

    // Tokens.
    std::string signToken(const Json& claims) const;
    std::optional<Claims> verify(const std::string& token, TokenError& error) const;
    std::string issueAccessToken(const std::string& userId, const std::string& email,
                                 const std::string& sessionId) const;

    // Database.
    void openDatabase();
    void keepSigningSecret();
    void exec(const std::string& sql);
    std::int64_t nextServerSeq();

    // Authorisation for data requests: the claims, or an answer already sent.
    std::optional<Claims> authorize(const Request& request, bool requireUser);

    // Handlers (one file each).
    void handleAuth(Request& request);
    void handleRest(Request& request);
    void handleRpc(Request& request, const std::string& name, const Claims& claims);
    void handleStorage(Request& request);
    void handleFunctions(Request& request);
    void handleErrorReport(Request& request);
    void acceptRealtime(SoupServerMessage* msg, SoupWebsocketConnection* connection);
    void onRealtimeMessage(RealtimeConnection& connection, const std::string& text);
    void dropRealtime(SoupWebsocketConnection* connection);
    // Closes every realtime socket (the server going down).
    void closeRealtime();
    void dispatch(SoupServerMessage* msg);
    // The data requests' handlers, by path.
    void route(Request& request);
    // Requests held by a scripted fault of kind 5 (paused), answered at the next request.
    std::vector<Request> heldRequests;
};

std::int64_t nowSeconds();
// Data rows of a user (the salt row is bookkeeping and does not count against a quota).
std::int64_t dataRowCount(StatementCache& statements, const std::string& userId);
// Writes the given sync_rows columns of one row (insert, or update of the existing row) with a
// new server sequence.
void writeRow(StandinBackend::Impl& impl, const std::string& userId, const Json& row, bool exists);
std::string randomHex(std::size_t bytes);

}  // namespace kestrova::standin
