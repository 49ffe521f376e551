// Reads and changes the cloud AI account through the backend: consent (accept, revoke, the
// consent request's outcome), the operator's pause, the credit snapshot, the price list and the
// usage records receipts are settled from. A backend without the AI procedures ("PGRST202")
// reads as the feature being absent, not as a failure.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/cloud/models/cloud_account_values.h"

namespace kestrova::backend {
class BackendClient;
}

namespace kestrova::ai {

// The part of the backend client the account uses; null client or no session: not signed in.
class CloudAiBackendPort {
  public:
    virtual ~CloudAiBackendPort() = default;
    virtual bool signedIn() const = 0;
    virtual Task<Json> rpc(std::string name, Json params) = 0;
    // Rows of `table` with `columns`, optionally only those whose `column` is in `values`.
    virtual Task<Json> select(std::string table, std::string columns,
                              std::optional<std::pair<std::string, std::vector<Json>>> in) = 0;
};

// Over the app's client (or a test's); a null getter result counts as no backend.
std::shared_ptr<CloudAiBackendPort> backendClientPort(
    std::function<backend::BackendClient*()> client);

bool isMissingProcedure(const std::exception_ptr& error);

Task<std::optional<AiConsentStatus>> readAiConsentStatus(std::shared_ptr<CloudAiBackendPort> port);
Task<CloudAiServiceStatus> readCloudAiServiceStatus(std::shared_ptr<CloudAiBackendPort> port);
// The snapshot (none without a session or procedure) and when to read it again.
struct AiCreditRead {
    std::optional<AiCreditSnapshot> snapshot;
    std::chrono::seconds refreshAfter{900};
};
Task<AiCreditRead> readAiCreditSnapshot(std::shared_ptr<CloudAiBackendPort> port,
                                        std::shared_ptr<AiCreditRefreshSchedule> schedule);
Task<CloudModelPricing> readCloudModelPricing(std::shared_ptr<CloudAiBackendPort> port);
// The accepted document version, or none.
Task<std::optional<std::string>> acceptCloudAiDataProcessing(
    std::shared_ptr<CloudAiBackendPort> port);
Task<void> revokeCloudAiConsent(std::shared_ptr<CloudAiBackendPort> port);
// Billed nano-dollars of the given relay requests.
Task<std::map<std::string, std::int64_t>> lookupCloudUsage(std::shared_ptr<CloudAiBackendPort> port,
                                                           std::vector<std::string> requestIds);

enum class CloudAiConsentOutcome {
    accepted,
    declined,
    notSignedIn,
    backendUnavailable,
    documentOutdated,
    failed
};

// Shows the notice (`showNotice` answers true only on "Agree"), records the agreement and
// marks the consent status stale once the backend has answered. Never throws.
Task<CloudAiConsentOutcome> requestCloudAiConsent(std::shared_ptr<CloudAiBackendPort> port,
                                                  std::function<Task<bool>()> showNotice,
                                                  std::function<void()> markConsentStale);

}  // namespace kestrova::ai
