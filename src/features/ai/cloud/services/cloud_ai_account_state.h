// The owner of the cloud AI account state the views read: consent, the operator's pause, the
// credit snapshot (read again after 900 s, or after 2, 4, 8, 16, then 30 s while credits are held
// by running replies), prices, and the verification of each conversation's latest reply. Every
// snapshot read also starts settling left-over billing receipts. Listeners hear every change.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "features/ai/cloud/services/cloud_ai_account.h"
#include "features/ai/cloud/services/cloud_billing_receipts.h"
#include "features/ai/cloud/services/cloud_response_verification.h"
#include "features/ai/harness/tools/ai_loop_clock.h"

namespace kestrova::ai {

class CloudAiAccountState : public std::enable_shared_from_this<CloudAiAccountState> {
  public:
    CloudAiAccountState(std::shared_ptr<CloudAiBackendPort> port,
                        std::shared_ptr<CloudBillingReceipts> receipts,
                        std::shared_ptr<AiLoopClock> clock = systemLoopClock());

    // Each read replaces its value and schedules its next read where the value has one.
    Task<void> refreshSnapshot();
    Task<void> refreshServiceStatus();
    Task<void> refreshConsent();
    Task<void> refreshPricing();
    // After sign-in or sign-out: everything is read again and verifications are forgotten.
    Task<void> userChanged(std::optional<std::string> userId);

    const std::optional<AiCreditSnapshot>& snapshot() const { return snapshot_; }
    const CloudAiServiceStatus& serviceStatus() const { return service_; }
    bool paused() const { return !service_.enabled; }
    const std::optional<AiConsentStatus>& consent() const { return consent_; }
    const CloudModelPricing& pricing() const { return pricing_; }
    CloudVerificationNotifier& verifications() { return verifications_; }
    // The last failure of a consent or snapshot read (the views then show nothing).
    std::exception_ptr lastError() const { return lastError_; }

    // A view that comes and goes removes its listener with the id it got.
    std::size_t listen(std::function<void()> listener);
    void unlisten(std::size_t id);

  private:
    void changed();
    void schedule(std::unique_ptr<AiLoopTimer>& timer, std::chrono::seconds after,
                  Task<void> (CloudAiAccountState::*read)());

    std::shared_ptr<CloudAiBackendPort> port_;
    std::shared_ptr<CloudBillingReceipts> receipts_;
    std::shared_ptr<AiLoopClock> clock_;
    std::shared_ptr<AiCreditRefreshSchedule> schedule_ =
        std::make_shared<AiCreditRefreshSchedule>();
    std::optional<AiCreditSnapshot> snapshot_;
    CloudAiServiceStatus service_;
    std::optional<AiConsentStatus> consent_;
    CloudModelPricing pricing_;
    CloudVerificationNotifier verifications_;
    std::exception_ptr lastError_;
    std::unique_ptr<AiLoopTimer> snapshotTimer_;
    std::unique_ptr<AiLoopTimer> serviceTimer_;
    std::vector<std::pair<std::size_t, std::function<void()>>> listeners_;
    std::size_t nextListener_ = 1;
};

}  // namespace kestrova::ai
