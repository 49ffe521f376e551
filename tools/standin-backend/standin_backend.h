// StandinBackend: a loopback server that speaks the hosted backend's protocols (auth with
// sessions and signed tokens, the sync_rows table with its compare-and-set procedure, the legal
// and usage procedures, a storage bucket, the server functions with a scripted event stream,
// realtime broadcast) with its data in SQLite. Each user sees only their own rows, objects and
// channels, as the backend's row-level security would enforce. Switches simulate the failures
// the client must handle. It runs on a thread of its own with its own main context.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrova::standin {

struct ScriptedEvent {
    std::chrono::milliseconds delay{0};  // before this event
    std::string data;
    std::string event;  // empty: the default "message"
};

struct ScriptedAnswer {
    int status = 200;
    std::optional<std::string> retryAfter;  // the "Retry-After" header
    std::string body;                       // sent as application/json; may be empty
};

// One upload the "error-report" function took in.
struct ReceivedErrorReport {
    std::string body;
    std::string userId;         // empty when it came with the public key alone
    std::string authorization;  // the header as it arrived
};

// A hostile or broken server's answer, for the client's limits: each is sent as a 200.
enum class HostileBody {
    deepJson,        // "[" * depth + "]" * depth
    hugeDeclared,    // announces 2 GiB in Content-Length, then streams as fast as it is read
    endlessChunked,  // chunked, never ends
    gzipBomb,        // Content-Encoding gzip, an endless stream of compressed zeros
};

// What a broken proxy or server answers in place of the real answer (a 200 unless said).
enum class GarbledBody {
    binaryJunk,     // bytes that are no JSON at all
    truncatedJson,  // the real answer cut off half way
    wrongShape,     // well-formed JSON of another shape: an object where rows belong
    htmlErrorPage,  // a proxy's "502 Bad Gateway" page in HTML (its status, not a 200)
    errorInOk,      // a 200 whose body is the database's error object, not the answer
    // The real answer's headers and half its body, then the connection closes (a link dropped
    // mid-transfer): the client sees a body shorter than its Content-Length.
    droppedConnection,
};

// Requests whose path starts with `pathPrefix` are carried out, and their answers replaced.
struct GarbledAnswers {
    std::string pathPrefix = "/rest/v1/";
    GarbledBody body = GarbledBody::binaryJunk;
    std::int64_t after = 0;  // matching requests answered properly first, counted from the switch
};

struct HostileAnswer {
    std::string pathPrefix;  // requests whose path starts with it get this answer
    HostileBody body = HostileBody::deepJson;
    std::size_t depth = 100000;
};

// One scripted answer of "ai-generate", taken in order by the next requests.
struct AiGenerateReply {
    int status = 200;
    std::string body{};                     // for a status other than 200 (sent as JSON text)
    std::vector<std::string> events{};      // JSON texts, one "data:" line each
    std::optional<std::size_t> cutAfter{};  // the body ends after this many events
    std::chrono::milliseconds gap{0};       // before each event
};

// One request "ai-generate" got, as it arrived.
struct ReceivedAiRequest {
    std::string method;
    std::string authorization;
    std::string apikey;
    std::string accept;
    std::string contentType;
    std::string body;
};

struct AiUsageEvent {
    std::string userId;  // empty: any user
    std::string requestId;
    std::int64_t billedNanousd = 0;
};

struct AiModelPriceRow {
    std::string modelKey;
    std::int64_t creditWeightBps = 10000;
    std::optional<bool> isActive{};
};

// The relay's event lines, as the stand-in's scripts write them.
std::string aiStatusEvent(const std::string& requestId, const std::string& timingJson = "{}");
std::string aiTextEvent(const std::string& token);
std::string aiThinkingEvent(const std::string& content);
std::string aiToolCallEvent(const std::string& id, const std::string& name,
                            const std::string& arguments);
std::string aiProviderStateEvent(const std::string& itemJson);
std::string aiVerificationEvent(const std::string& status, const std::string& signer);
std::string aiBillingEvent(std::int64_t billedNanousd);
std::string aiErrorEvent(const std::string& code, std::optional<int> httpStatus,
                         std::optional<double> retryAfterMs, std::optional<bool> retryable,
                         const std::string& detail = "");
std::string aiCompletionEvent(std::int64_t inputTokens, std::int64_t outputTokens,
                              bool mayBeIncomplete = false);

struct Switches {
    bool missingCasProcedure = false;               // the procedure answers PGRST202
    std::set<std::string> missingColumns;           // e.g. "server_seq": 42703 wherever it is used
    std::optional<std::int64_t> rowQuota;           // data rows per user before quota refusals
    std::optional<std::int64_t> storageQuotaBytes;  // per object
    bool expireAllTokens = false;                   // every access token reads as "JWT expired"
    // Requests to a path with this prefix get no answer at all (the connection stays open).
    std::optional<std::string> silentPathPrefix;
    // The "ai-generate" stream; empty: a short default script.
    std::vector<ScriptedEvent> aiScript;
    // After this many events the stream stops sending but stays open.
    std::optional<std::size_t> aiStallAfterEvents;
    // The next "ai-generate" request answers 401 (once).
    bool aiUnauthorizedOnce = false;
    // The AI procedures answer PGRST202 and the AI tables PGRST205, as on a backend without them.
    bool missingAiProcedures = false;
    // What accepting the consent notice records.
    std::string aiConsentDocumentVersion = "2026-11-03";
    std::optional<bool> aiServiceEnabled;  // none: ai_service_settings has no row
    std::optional<std::string> aiPausedMessage;
    std::vector<AiModelPriceRow> aiModelPrices;
    std::int64_t aiGrantedCredits = 1000;
    std::int64_t aiTodayCapCredits = 100;
    std::int64_t aiReservedNanousd = 0;
    // Heartbeats on the realtime socket get no reply (the socket itself stays open).
    bool ignoreHeartbeats = false;
    // Channel joins get no reply (the socket stays open; the join waits out its own timeout).
    bool ignoreJoins = false;
    // What "error-report" answers to a well-formed upload instead of 200 {"ok": true}.
    std::optional<ScriptedAnswer> errorReportAnswer;
    std::optional<HostileAnswer> hostileAnswer;
    // While set, the answers to those requests are garbled, and every REST request is recorded
    // ("<method> <path>", with " (garbled)" after those answered so and " (unanswered)" after
    // those `silentPathPrefix` holds: `garbledRequests()`), so a test sees what a client sent
    // after a read it could not have understood.
    std::optional<GarbledAnswers> garbledAnswers;
    // Before each join reply, a reply and a broadcast on the topic nested this deep.
    std::optional<std::size_t> deepRealtimeFrames;
    // Before each join reply, frames no client can use: text that is no JSON, a binary frame,
    // JSON that is no frame, a reply and broadcasts whose fields have other types.
    bool junkRealtimeFrames = false;

    // A read answers at most this many rows whatever its limit, as a hosted REST server's row
    // cap does (commonly 1000); none: no cap.
    std::optional<std::int64_t> maxRowsPerAnswer;
    // Reads drop their "row_id" and "server_seq" greater-than filters (a broken proxy): a pager
    // sees the same page again.
    bool ignoreCursorFilters = false;

    // The next N uses of a user's access token read as "JWT expired" (a session the server
    // ended); a refreshed token is refused too while uses remain.
    std::int64_t expireNextTokenUses = 0;
    // The share of REST requests (0..1) that go wrong, a third each way: never answered (the
    // connection stalls), refused with 503 before anything happens, or carried out and then
    // answered 503 (the write happened, the answer was lost). Drawn from `faultSeed`.
    double faultRate = 0;
    std::uint32_t faultSeed = 1;
    // The next `uses` REST requests to a path with this prefix (and, when set, this "select"
    // and this parameter),
    // once `after` of them have passed, go wrong in one of those ways: 1 never answered,
    // 2 refused, 3 carried out and then refused; or 4 answered with no rows (a read that lags
    // behind the writes); or 5 answered only once the next request to that path has arrived (a
    // slow answer: a client that waits for it before it asks for more waits until its stall
    // guard gives up); or 6 answered with a proxy's HTML "502 Bad Gateway" page, not carried out.
    struct ScriptedFault {
        std::string pathPrefix;
        std::optional<std::string> select;
        int kind = 2;
        std::int64_t uses = 1;
        std::int64_t after = 0;
        // And, when set, with this parameter among its own, decoded (`table_name=eq."rivers"`).
        std::optional<std::string> parameter{};
    };
    std::optional<ScriptedFault> scriptedFault;

    // New accounts must confirm their e-mail address before they get a session.
    bool requireEmailConfirmation = false;
    // The current legal documents; a change asks every user to accept again.
    std::string termsVersion = "2025-01-01";
    std::string privacyVersion = "2025-01-01";
    // The server out of reach (an outage): every request is refused with 503 and the realtime
    // sockets are closed, new ones refused, until the switch is off again.
    bool down = false;
    // A sign-up's "pending_legal_acceptance" is left unrecorded (a backend that does not take
    // the form's box as the acceptance).
    bool signupAcceptanceIgnored = false;
    // What "delete-account" answers instead of deleting; none: it deletes.
    std::optional<ScriptedAnswer> deleteAccountAnswer;
};

struct StandinOptions {
    std::string databasePath = ":memory:";
    int port = 0;  // 0: a free port
    std::chrono::seconds accessTokenLifetime{3600};
};

class StandinBackend {
  public:
    explicit StandinBackend(StandinOptions options = {});
    ~StandinBackend();  // stops the server thread
    StandinBackend(const StandinBackend&) = delete;
    StandinBackend& operator=(const StandinBackend&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    int port() const;
    // The public client key the server accepts (signed by this instance).
    std::string publicKey() const;

    void setSwitches(Switches switches);
    Switches switches() const;

    // Every upload "error-report" accepted as well-formed, oldest first.
    std::vector<ReceivedErrorReport> receivedErrorReports() const;

    // "ai-generate" answers, taken in order; with none queued the old default script runs.
    void queueAiReply(AiGenerateReply reply);
    std::vector<ReceivedAiRequest> receivedAiRequests() const;
    void addAiUsageEvent(AiUsageEvent event);
    std::vector<AiUsageEvent> aiUsageEvents() const;

    // The REST requests made while answers were garbled ("GET /rest/v1/sync_rows (garbled)"),
    // oldest first.
    std::vector<std::string> garbledRequests() const;

    // The parameters of every sync usage event recorded, as JSON texts, oldest first.
    std::vector<std::string> syncUsageEvents() const;

    // The account of `email` is deleted as "delete-account" would (from another device of the
    // user), on the server's own thread; ends once it is done.
    void deleteAccountOf(const std::string& email);
    // The user clicked the confirmation link for `email` (takes effect on the next request).
    void confirmEmail(const std::string& email);
    // The token of the newest recovery e-mail sent to `email`, or empty.
    std::string recoveryTokenFor(const std::string& email) const;
    // How many confirmation e-mails were sent again.
    int resentConfirmations() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::standin
