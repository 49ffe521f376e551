/*
 * Reads and changes the account's cloud AI state through a small backend port: consent, the
 * service pause, credits, model prices and billed usage. The calls to the backend are made only
 * when signed in; otherwise a neutral result comes back. A missing backend procedure is treated as
 * a feature that is not there, while other failures are rethrown or, for the pause and the prices,
 * replaced by defaults. requestCloudAiConsent joins the steps of an approval and turns each way it
 * can end into one outcome.
 */
#include "features/ai/cloud/services/cloud_ai_account.h"
#include "features/ai/harness/tools/ai_json_text.h"

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/runtime/models/model_text.h"
#include "services/backend/backend_client.h"
#include "services/backend/backend_errors.h"

namespace kestrova::ai {
namespace {

// Looks the client up again on each call, so a client that is replaced or goes away later is
// noticed. rpc and select use it without a null check, so signedIn has to be true before either is
// called.
class ClientPort final : public CloudAiBackendPort {
  public:
    explicit ClientPort(std::function<backend::BackendClient*()> client)
        : client_(std::move(client)) {}

    bool signedIn() const override {
        // Neither a missing lookup function nor a null client is an error here; both count as
        // signed out.
        auto* client = client_ ? client_() : nullptr;
        return client != nullptr && client->auth().currentSession().has_value();
    }
    Task<Json> rpc(std::string name, Json params) override {
        return client_()->rpc(std::move(name), std::move(params));
    }
    Task<Json> select(std::string table, std::string columns,
                      std::optional<std::pair<std::string, std::vector<Json>>> in) override {
        auto query = client_()->from(std::move(table));
        query.select(columns);
        if (in) {
            query.in(in->first, in->second);
        }
        return query.execute();
    }

  private:
    std::function<backend::BackendClient*()> client_;
};

}  // namespace

std::shared_ptr<CloudAiBackendPort> backendClientPort(
    std::function<backend::BackendClient*()> client) {
    return std::make_shared<ClientPort>(std::move(client));
}

// PGRST202 is PostgREST's code for a function it cannot find. The error is rethrown because an
// exception_ptr can only be examined by catching it. It must not be null, which is why callers
// test their failure first.
bool isMissingProcedure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const backend::BackendException& backendError) {
        return backendError.code() == "PGRST202";
    } catch (...) {
        return false;
    }
}

// Nothing is returned when signed out or when the reply is not an object, meaning the consent is
// unknown. A missing procedure gives a definite status instead: not accepted, with no version.
Task<std::optional<AiConsentStatus>> readAiConsentStatus(std::shared_ptr<CloudAiBackendPort> port) {
    if (!port->signedIn()) {
        co_return std::nullopt;
    }
    Json result;
    std::exception_ptr failure;
    try {
        auto calling = port->rpc("get_my_ai_consent_status", Json::object());
        result = co_await std::move(calling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isMissingProcedure(failure)) {
            co_return AiConsentStatus{false, std::nullopt, false};
        }
        std::rethrow_exception(failure);
    }
    if (!result.is_object()) {
        co_return std::nullopt;
    }
    AiConsentStatus status;
    // Consent needs an explicit true; a missing, null or text value reads as not accepted.
    status.accepted = result.contains("accepted") && result["accepted"] == true;
    if (result.contains("document_version") && result["document_version"].is_string()) {
        status.documentVersion = result["document_version"].get<std::string>();
    }
    co_return status;
}

Task<CloudAiServiceStatus> readCloudAiServiceStatus(std::shared_ptr<CloudAiBackendPort> port) {
    if (!port->signedIn()) {
        co_return CloudAiServiceStatus{};
    }
    try {
        auto selecting =
            port->select("ai_service_settings", "cloud_ai_enabled, paused_message", std::nullopt);
        const Json rows = co_await std::move(selecting);
        if (!rows.is_array() || rows.empty() || !rows[0].is_object()) {
            co_return CloudAiServiceStatus{};
        }
        const Json& row = rows[0];
        CloudAiServiceStatus status;
        // The reverse of the consent rule: only an explicit false pauses the service, so a missing
        // or null column leaves it enabled.
        status.enabled = !(row.contains("cloud_ai_enabled") && row["cloud_ai_enabled"] == false);
        if (row.contains("paused_message") && row["paused_message"].is_string()) {
            const std::string message = trimmedText(row["paused_message"].get<std::string>());
            // A message of blanks stays unset, so cloudAiSettingsStatus falls back to its own
            // sentence instead of showing an empty line.
            if (!message.empty()) {
                status.pausedMessage = message;
            }
        }
        co_return status;
    } catch (...) {
        // A failed read never blocks cloud AI: the operator's pause is advisory here.
        co_return CloudAiServiceStatus{};
    }
}

// The read stays empty when signed out, when the procedure is missing and when the reply is not an
// object. In those cases, as after a rethrown failure, the schedule is not told of a read.
Task<AiCreditRead> readAiCreditSnapshot(std::shared_ptr<CloudAiBackendPort> port,
                                        std::shared_ptr<AiCreditRefreshSchedule> schedule) {
    AiCreditRead read;
    if (!port->signedIn()) {
        co_return read;
    }
    Json result;
    std::exception_ptr failure;
    try {
        auto calling = port->rpc("get_my_ai_credit_snapshot", Json::object());
        result = co_await std::move(calling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isMissingProcedure(failure)) {
            co_return read;
        }
        std::rethrow_exception(failure);
    }
    if (!result.is_object()) {
        co_return read;
    }
    // A reserved amount that is missing or not a usable number counts as 0, so it does not cost
    // the caller the snapshot.
    std::int64_t reserved = 0;
    if (result.contains("reserved_nanousd") && result["reserved_nanousd"].is_number()) {
        reserved = wholeNumberIn(result["reserved_nanousd"]).value_or(0);
    }
    read.refreshAfter = schedule->afterRead(reserved);
    read.snapshot = AiCreditSnapshot::fromJson(result);
    co_return read;
}

Task<CloudModelPricing> readCloudModelPricing(std::shared_ptr<CloudAiBackendPort> port) {
    if (!port->signedIn()) {
        co_return CloudModelPricing{};
    }
    try {
        auto selecting = port->select("ai_model_prices", "model_key, credit_weight_bps, is_active",
                                      std::nullopt);
        // Converting the rows happens inside the try as well, so rows that make it throw also end
        // in default pricing.
        co_return CloudModelPricing::fromRows(co_await std::move(selecting));
    } catch (...) {
        co_return CloudModelPricing{};
    }
}

// Returns the document version the backend recorded. No version means signed out, a missing
// procedure or an incomplete reply, so a caller that must tell these apart has to check the
// sign-in first.
Task<std::optional<std::string>> acceptCloudAiDataProcessing(
    std::shared_ptr<CloudAiBackendPort> port) {
    if (!port->signedIn()) {
        co_return std::nullopt;
    }
    Json result;
    std::exception_ptr failure;
    try {
        auto calling =
            port->rpc("accept_ai_data_processing", Json{{"p_consent_source", "in_app_sheet"}});
        result = co_await std::move(calling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isMissingProcedure(failure)) {
            co_return std::nullopt;
        }
        std::rethrow_exception(failure);
    }
    // Both parts are needed: an approval without a text version could not be compared with the
    // current document.
    if (result.is_object() && result.contains("accepted") && result["accepted"] == true &&
        result.contains("document_version") && result["document_version"].is_string()) {
        co_return result["document_version"].get<std::string>();
    }
    co_return std::nullopt;
}

Task<void> revokeCloudAiConsent(std::shared_ptr<CloudAiBackendPort> port) {
    if (!port->signedIn()) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto calling = port->rpc("revoke_ai_data_processing", Json::object());
        co_await std::move(calling);
    } catch (...) {
        failure = std::current_exception();
    }
    // A missing procedure counts as done, in line with readAiConsentStatus, which reports no
    // consent in that case. Any other failure is passed on, since the consent may still stand.
    if (failure && !isMissingProcedure(failure)) {
        std::rethrow_exception(failure);
    }
}

// An id without a row is absent from the result, which differs from a billed amount of 0. Asking
// for a and b when only a has a row, with 1500, gives {a: 1500}. Failures of the query reach the
// caller.
Task<std::map<std::string, std::int64_t>> lookupCloudUsage(std::shared_ptr<CloudAiBackendPort> port,
                                                           std::vector<std::string> requestIds) {
    std::map<std::string, std::int64_t> out;
    if (!port->signedIn() || requestIds.empty()) {
        co_return out;
    }
    std::vector<Json> values(requestIds.begin(), requestIds.end());
    auto selecting = port->select("ai_usage_events", "request_id, billed_nanousd",
                                  std::make_pair(std::string("request_id"), std::move(values)));
    const Json rows = co_await std::move(selecting);
    if (!rows.is_array()) {
        co_return out;
    }
    for (const auto& row : rows) {
        if (row.is_object() && row.contains("request_id") && row["request_id"].is_string()) {
            const Json amount = row.contains("billed_nanousd") ? row["billed_nanousd"] : Json(0);
            // If an id has several rows, the last one replaces the others; amounts are not added
            // up.
            out[row["request_id"].get<std::string>()] = wholeNumberIn(amount).value_or(0);
        }
    }
    co_return out;
}

Task<CloudAiConsentOutcome> requestCloudAiConsent(std::shared_ptr<CloudAiBackendPort> port,
                                                  std::function<Task<bool>()> showNotice,
                                                  std::function<void()> markConsentStale) {
    bool agreed = false;
    try {
        auto showing = showNotice();
        agreed = co_await std::move(showing);
    } catch (...) {
        // A notice that fails to show counts as declined, so approval is never sent without a yes.
        agreed = false;
    }
    if (!agreed) {
        co_return CloudAiConsentOutcome::declined;
    }
    // Checked after the notice, as the session may end while it is open. Without this check, the
    // missing version would be reported as backendUnavailable.
    if (!port->signedIn()) {
        co_return CloudAiConsentOutcome::notSignedIn;
    }
    std::optional<std::string> version;
    bool failed = false;
    try {
        auto accepting = acceptCloudAiDataProcessing(port);
        version = co_await std::move(accepting);
    } catch (...) {
        failed = true;
    }
    // Runs before the outcome is sorted, and after a failure too: the backend may have stored the
    // approval even though its reply was lost.
    if (markConsentStale) {
        markConsentStale();
    }
    if (failed) {
        co_return CloudAiConsentOutcome::failed;
    }
    if (!version) {
        co_return CloudAiConsentOutcome::backendUnavailable;
    }
    // The backend can record a version other than the one this build expects; that approval is
    // reported as outdated, not accepted.
    co_return isCurrentCloudAiConsentVersion(version) ? CloudAiConsentOutcome::accepted
                                                      : CloudAiConsentOutcome::documentOutdated;
}

}  // namespace kestrova::ai
