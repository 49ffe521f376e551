#include "features/home_screen/providers/sensitive_tab_guard.h"

#include <algorithm>

#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::notes {

std::string openNoteKey(const std::vector<std::int64_t>& openIds) {
    const std::set<std::int64_t> sorted(openIds.begin(), openIds.end());
    std::string key;
    for (const std::int64_t id : sorted) {
        key += key.empty() ? std::to_string(id) : "," + std::to_string(id);
    }
    return key;
}

std::string hiddenOpenNoteIdsSql(std::size_t count) {
    std::string sql = "SELECT id FROM thoughts WHERE id IN (";
    for (std::size_t i = 0; i < count; ++i) {
        sql += i ? ", ?" : "?";
    }
    return sql + ") AND (is_sensitive = 1 OR (river_id IS NOT NULL AND river_id IN " +
           sensitive::sensitiveRiverScopeSql() + "))";
}

Task<std::set<std::int64_t>> hiddenOpenNoteIds(db::AppDatabase& database,
                                               std::vector<std::int64_t> openIds,
                                               sensitive::SensitiveAccess access) {
    std::set<std::int64_t> hidden;
    if (!access.isHidden() || openIds.empty()) {
        co_return hidden;
    }
    std::vector<db::SqlValue> args;
    for (const std::int64_t id : std::set<std::int64_t>(openIds.begin(), openIds.end())) {
        args.emplace_back(id);
    }
    const std::string sql = hiddenOpenNoteIdsSql(args.size());
    auto reading = database.customSelect(sql, args);
    for (const db::ResultRow& row : co_await std::move(reading)) {
        hidden.insert(row.read<std::int64_t>("id"));
    }
    co_return hidden;
}

std::optional<std::int64_t> hiddenSelectedRiverId(
    const sensitive::SensitiveAccess& access, std::optional<std::int64_t> selectedRiverId,
    const std::optional<std::set<std::int64_t>>& sensitiveRiverIds) {
    if (!access.isHidden() || !selectedRiverId || !sensitiveRiverIds ||
        !sensitiveRiverIds->contains(*selectedRiverId)) {
        return std::nullopt;
    }
    return selectedRiverId;
}

bool isDownloadingNotes(bool signedIn, const Loadable<bool>& cloudSyncEnabled,
                        const Loadable<bool>& hasCompletedInitialSync) {
    if (!signedIn || cloudSyncEnabled.value == false) {
        return false;
    }
    if (hasCompletedInitialSync.loading()) {
        return true;
    }
    return hasCompletedInitialSync.value ? !*hasCompletedInitialSync.value : false;
}

FirstSyncState firstSyncStateAfterCardRun(bool passRan, const Loadable<bool>& hasPassword) {
    if (passRan) {
        return {};
    }
    const bool stored = hasPassword.failed || hasPassword.value.value_or(false);
    return {stored ? FirstSyncHold::paused : FirstSyncHold::needsPassword};
}

}  // namespace kestrova::notes
