#include "features/ai/cloud/services/cloud_ai_account_state.h"

#include <algorithm>

namespace kestrova::ai {

CloudAiAccountState::CloudAiAccountState(std::shared_ptr<CloudAiBackendPort> port,
                                         std::shared_ptr<CloudBillingReceipts> receipts,
                                         std::shared_ptr<AiLoopClock> clock)
    : port_(std::move(port)), receipts_(std::move(receipts)), clock_(std::move(clock)) {}

std::size_t CloudAiAccountState::listen(std::function<void()> listener) {
    const std::size_t id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void CloudAiAccountState::unlisten(std::size_t id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void CloudAiAccountState::changed() {
    // A listener may remove itself (its view closes) while the others are told.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        if (std::any_of(listeners_.begin(), listeners_.end(),
                        [id = id](const auto& entry) { return entry.first == id; })) {
            listener();
        }
    }
}

void CloudAiAccountState::schedule(std::unique_ptr<AiLoopTimer>& timer, std::chrono::seconds after,
                                   Task<void> (CloudAiAccountState::*read)()) {
    std::weak_ptr<CloudAiAccountState> weak = weak_from_this();
    timer = clock_->schedule(after, [weak, read] {
        if (auto self = weak.lock()) {
            spawn((self.get()->*read)(), "cloud account refresh");
        }
    });
}

Task<void> CloudAiAccountState::refreshSnapshot() {
    auto keep = shared_from_this();
    // A read that fails keeps the regular refresh.
    schedule(snapshotTimer_, std::chrono::seconds(900), &CloudAiAccountState::refreshSnapshot);
    if (receipts_) {
        spawn(
            [](std::shared_ptr<CloudBillingReceipts> receipts) -> Task<void> {
                co_await receipts->reconcile();
            }(receipts_),
            "cloud billing reconcile");
    }
    try {
        auto reading = readAiCreditSnapshot(port_, schedule_);
        const auto read = co_await std::move(reading);
        snapshot_ = read.snapshot;
        schedule(snapshotTimer_, read.refreshAfter, &CloudAiAccountState::refreshSnapshot);
    } catch (...) {
        snapshot_.reset();
        lastError_ = std::current_exception();
    }
    changed();
}

Task<void> CloudAiAccountState::refreshServiceStatus() {
    auto keep = shared_from_this();
    auto reading = readCloudAiServiceStatus(port_);
    service_ = co_await std::move(reading);
    if (port_->signedIn()) {
        schedule(serviceTimer_, std::chrono::seconds(900),
                 &CloudAiAccountState::refreshServiceStatus);
    } else {
        serviceTimer_.reset();
    }
    changed();
}

Task<void> CloudAiAccountState::refreshConsent() {
    auto keep = shared_from_this();
    try {
        auto reading = readAiConsentStatus(port_);
        consent_ = co_await std::move(reading);
    } catch (...) {
        consent_.reset();
        lastError_ = std::current_exception();
    }
    changed();
}

Task<void> CloudAiAccountState::refreshPricing() {
    auto keep = shared_from_this();
    auto reading = readCloudModelPricing(port_);
    pricing_ = co_await std::move(reading);
    changed();
}

Task<void> CloudAiAccountState::userChanged(std::optional<std::string> userId) {
    auto keep = shared_from_this();
    verifications_.userChanged(userId);
    // The consent was the previous account's: nothing may read it while the new one loads.
    if (consent_) {
        consent_.reset();
        changed();
    }
    co_await refreshServiceStatus();
    co_await refreshConsent();
    co_await refreshSnapshot();
    co_await refreshPricing();
}

}  // namespace kestrova::ai
