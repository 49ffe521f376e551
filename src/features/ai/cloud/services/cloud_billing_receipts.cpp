#include "features/ai/cloud/services/cloud_billing_receipts.h"

#include <nlohmann/json.hpp>

#include "core/json/json_reader.h"
#include "core/log/debug_log.h"
#include "features/ai/harness/tools/ai_json_text.h"
#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {

CloudBillingReceipts::CloudBillingReceipts(std::shared_ptr<PreferencesStore> prefs, Lookup lookup,
                                           Apply apply, std::function<DateTime()> utcNow,
                                           std::shared_ptr<AiLoopClock> clock)
    : prefs_(std::move(prefs)),
      lookup_(std::move(lookup)),
      apply_(std::move(apply)),
      utcNow_(std::move(utcNow)),
      clock_(std::move(clock)) {}

// Every load-change-save below runs without a wait in between, on the main loop, so the
// operations cannot interleave and need no lock of their own.
std::map<std::string, CloudBillingReceipt> CloudBillingReceipts::load() const {
    std::map<std::string, CloudBillingReceipt> out;
    const auto text = prefs_->getString(kCloudBillingReceiptsKey);
    if (!text) {
        return out;
    }
    const auto decoded = tryReadJson<Json>(*text);
    if (!decoded || !decoded->is_object()) {
        return out;
    }
    for (const auto& [id, value] : decoded->items()) {
        if (!value.is_object() || !value.contains("c") || !value["c"].is_string() ||
            !value.contains("t") || !value["t"].is_string()) {
            continue;
        }
        const auto time = parseIso8601(value["t"].get<std::string>());
        if (!time) {
            continue;
        }
        out[id] = {value["c"].get<std::string>(), time->toUtc()};
    }
    return out;
}

void CloudBillingReceipts::save(const std::map<std::string, CloudBillingReceipt>& receipts) {
    if (receipts.empty()) {
        prefs_->remove(kCloudBillingReceiptsKey);
        return;
    }
    Json object = Json::object();
    for (const auto& [id, receipt] : receipts) {
        object[id] = {{"c", receipt.conversationId}, {"t", receipt.time.toIso8601String()}};
    }
    prefs_->setString(kCloudBillingReceiptsKey, object.dump());
}

Task<void> CloudBillingReceipts::record(std::string requestId, std::string conversationId) {
    const std::string conversation = trimmedText(conversationId);
    if (conversation.empty()) {
        co_return;
    }
    pending_.insert(requestId);
    auto receipts = load();
    receipts[requestId] = {conversation, utcNow_().toUtc()};
    save(receipts);
}

Task<void> CloudBillingReceipts::remove(std::string requestId) {
    auto receipts = load();
    if (receipts.erase(requestId) > 0) {
        save(receipts);
    }
    co_return;
}

Task<int> CloudBillingReceipts::reconcile() {
    auto receipts = load();
    const std::int64_t cutoff = utcNow_().epochMicros - std::int64_t{86400} * 1000000;
    std::erase_if(receipts,
                  [&](const auto& entry) { return entry.second.time.epochMicros < cutoff; });
    save(receipts);
    std::vector<std::string> candidates;
    for (const auto& [id, receipt] : receipts) {
        if (!pending_.contains(id)) {
            candidates.push_back(id);
        }
    }
    if (candidates.empty()) {
        co_return 0;
    }
    std::map<std::string, std::int64_t> billed;
    try {
        auto looking = lookup_(candidates);
        billed = co_await std::move(looking);
    } catch (const std::exception& error) {
        debugLog(std::string("Cloud billing lookup failed: ") + error.what());
        co_return static_cast<int>(candidates.size());
    }
    auto current = load();
    std::vector<std::pair<CloudBillingReceipt, std::int64_t>> settled;
    for (const auto& [id, amount] : billed) {
        if (const auto found = current.find(id); found != current.end()) {
            settled.emplace_back(found->second, amount);
            current.erase(found);
        }
    }
    save(current);
    for (const auto& [receipt, amount] : settled) {
        if (amount > 0) {
            auto applying = apply_(receipt.conversationId, amount);
            co_await std::move(applying);
        }
    }
    co_return static_cast<int>(candidates.size() - settled.size());
}

Task<void> CloudBillingReceipts::reconcileWithRetries() {
    static constexpr std::chrono::seconds kWaits[] = {
        std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(15),
        std::chrono::seconds(40)};
    for (const auto wait : kWaits) {
        auto sleeping = clock_->sleep(wait, {});
        co_await std::move(sleeping);
        auto reconciling = reconcile();
        if (co_await std::move(reconciling) == 0) {
            co_return;
        }
    }
}

}  // namespace kestrova::ai
