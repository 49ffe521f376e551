/*
 * Reduces the first row of sync_metadata to one answer about the first full sync. A single read
 * and a live watch share the same query and the same path: summaryOf shapes the row, then
 * hasCompletedInitialSync judges it. The watch also remembers its last answer and calls back only
 * when that answer changes.
 */
#include "features/cloud_sync/account/initial_sync_flag.h"

#include <utility>

#include "features/cloud_sync/account/sync_state_rules.h"

namespace kestrova::cloud_account {
namespace {

constexpr const char* kBookkeepingRow =
    "SELECT last_sync_status, last_sync_error, last_sync_at, last_upload_at FROM sync_metadata "
    "ORDER BY id LIMIT 1";

// Cells are read by position, so the order here must match the SELECT: 0 status, 1 error, 2 and 3
// the two times, of which only "is not null" is kept. An empty table gives none rather than a
// blank summary.
std::optional<SyncMetadataSummary> summaryOf(const std::vector<db::ResultRow>& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    const db::ResultRow& row = rows.front();
    auto text = [&](std::size_t i) -> std::optional<std::string> {
        const auto* v = std::get_if<std::string>(&row.value(i));
        return v != nullptr ? std::optional(*v) : std::nullopt;
    };
    return SyncMetadataSummary{text(0), text(1),
                               !std::holds_alternative<std::nullptr_t>(row.value(2)),
                               !std::holds_alternative<std::nullptr_t>(row.value(3))};
}

}  // namespace

Task<bool> readInitialSyncCompleted(std::shared_ptr<db::AppDatabase> database) {
    auto reading = database->customSelect(kBookkeepingRow);
    const std::vector<db::ResultRow> rows = co_await std::move(reading);
    co_return hasCompletedInitialSync(summaryOf(rows));
}

InitialSyncFlag::InitialSyncFlag(std::shared_ptr<db::AppDatabase> database,
                                 std::function<void(std::optional<bool>)> changed)
    : database_(std::move(database)), changed_(std::move(changed)) {
    // The lambda holds `this`, so the object must stay at its address while the subscription runs.
    auto report = [this](std::optional<bool> next) {
        // Comparing values alone would swallow a first answer of none, because value_ starts as
        // none. With answered_, the answers none, true, true give two calls: none, then true.
        if (answered_ && next == value_) {
            return;
        }
        answered_ = true;
        value_ = next;
        if (changed_) {
            changed_(value_);
        }
    };
    // A database closed under the watch (a wipe, a reopen) ends in an error: the flag is then
    // unknown, which keeps automatic sync waiting, and nothing is reported as a fault.
    subscription_ = database_->watchCustom(kBookkeepingRow, {}, {"sync_metadata"})
                        .listen(
                            [report](std::vector<db::ResultRow> rows) {
                                report(hasCompletedInitialSync(summaryOf(rows)));
                            },
                            [report](std::exception_ptr) { report(std::nullopt); });
}

}  // namespace kestrova::cloud_account
