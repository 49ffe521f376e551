// Receipts of relay requests whose billing has not been seen yet. A receipt is recorded when the
// relay names a request, removed when its billing arrives, and otherwise settled later from the
// backend's usage records, so a broken stream or a closed app still charges the conversation
// once. Receipts live in the preferences; the requests still running live in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/prefs/preferences_store.h"
#include "core/time/date_time.h"
#include "features/ai/harness/tools/ai_loop_clock.h"

namespace kestrova::ai {

inline constexpr const char* kCloudBillingReceiptsKey = "cloud_billing_receipts_v1";

struct CloudBillingReceipt {
    std::string conversationId;
    DateTime time;
};

class CloudBillingReceipts {
  public:
    // Request ids → billed nano-dollars, for the ids the backend has usage records of.
    using Lookup =
        std::function<Task<std::map<std::string, std::int64_t>>(std::vector<std::string>)>;
    using Apply = std::function<Task<void>(std::string conversationId, std::int64_t amount)>;

    CloudBillingReceipts(std::shared_ptr<PreferencesStore> prefs, Lookup lookup, Apply apply,
                         std::function<DateTime()> utcNow = &DateTime::nowUtc,
                         std::shared_ptr<AiLoopClock> clock = systemLoopClock());

    Task<void> record(std::string requestId, std::string conversationId);
    void release(const std::string& requestId) { pending_.erase(requestId); }
    Task<void> remove(std::string requestId);
    // The number of receipts still unsettled.
    Task<int> reconcile();
    // After 2 s, then 5, 15 and 40 s while receipts stay unsettled.
    Task<void> reconcileWithRetries();

    std::map<std::string, CloudBillingReceipt> load() const;
    bool isPending(const std::string& requestId) const { return pending_.contains(requestId); }

  private:
    void save(const std::map<std::string, CloudBillingReceipt>& receipts);

    std::shared_ptr<PreferencesStore> prefs_;
    Lookup lookup_;
    Apply apply_;
    std::function<DateTime()> utcNow_;
    std::shared_ptr<AiLoopClock> clock_;
    std::set<std::string> pending_;
};

}  // namespace kestrova::ai
