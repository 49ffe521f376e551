#include "db/tables/sync_row_links.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "core/text/whitespace.h"
#include "db/tables/detail/placeholders.h"
#include "db/tables/row_import_helpers.h"

namespace kestrova::db {
namespace {

bool isMissing(const std::optional<std::string>& syncId) {
    return !syncId || syncId->empty();
}

}  // namespace

SyncRowLinkResolver::SyncRowLinkResolver(PendingLinkRecorder recordPendingLink)
    : recordPendingLink_(std::move(recordPendingLink)) {}

void SyncRowLinkResolver::prepareFolderIndex(Session& session,
                                             const std::set<std::string>& syncIds) {
    std::map<std::string, std::int64_t> index;
    detail::forEachChunk(syncIds, kFolderIndexChunk, [&](auto first, auto last) {
        const std::vector<SqlValue> args(first, last);
        const std::string sql = "SELECT id, sync_id FROM rivers WHERE sync_id IN (" +
                                detail::placeholders(args.size()) + ") ORDER BY id";
        for (const ResultRow& row : session.select(sql, args)) {
            // The lowest id wins when two folders share a sync id, as in the direct lookup.
            index.emplace(row.read<std::string>("sync_id"), row.read<std::int64_t>("id"));
        }
    });
    folderIndex_ = std::move(index);
}

void SyncRowLinkResolver::addFolderToIndex(const std::string& syncId, std::int64_t riverId) {
    if (folderIndex_) {
        (*folderIndex_)[syncId] = riverId;
    }
}

void SyncRowLinkResolver::setThoughtIndex(std::map<std::string, std::int64_t> index) {
    thoughtIndex_ = std::move(index);
}

std::optional<std::int64_t> SyncRowLinkResolver::resolveFolder(
    Session& session, const std::optional<std::string>& syncId, PendingLinkKind kind,
    const std::string& childSyncId, std::optional<std::int64_t> fallback) {
    if (isMissing(syncId)) {
        return std::nullopt;
    }
    if (folderIndex_) {
        const auto it = folderIndex_->find(*syncId);
        if (it != folderIndex_->end()) {
            return it->second;
        }
    } else {
        const auto rows = session.select(
            std::string_view("SELECT id FROM rivers WHERE sync_id = ? ORDER BY id LIMIT 1"),
            {SqlValue(*syncId)});
        if (!rows.empty()) {
            return rows.front().read<std::int64_t>("id");
        }
    }
    if (recordPendingLink_) {
        recordPendingLink_(kind, childSyncId, *syncId);
    }
    return fallback;
}

std::optional<std::int64_t> SyncRowLinkResolver::resolveThoughtRiverId(
    Session& session, const std::optional<std::string>& riverSyncId,
    const std::string& thoughtSyncId, std::optional<std::int64_t> fallback) {
    return resolveFolder(session, riverSyncId, PendingLinkKind::thoughtRiver, thoughtSyncId,
                         fallback);
}

std::optional<std::int64_t> SyncRowLinkResolver::resolveRiverParentId(
    Session& session, const std::optional<std::string>& parentSyncId,
    const std::string& riverSyncId, std::optional<std::int64_t> fallback) {
    return resolveFolder(session, parentSyncId, PendingLinkKind::riverParent, riverSyncId,
                         fallback);
}

std::optional<std::int64_t> SyncRowLinkResolver::resolveThoughtInsightId(
    Session& session, const std::optional<std::string>& insightSyncId,
    const std::string& thoughtSyncId, std::optional<std::int64_t> fallback) {
    if (isMissing(insightSyncId)) {
        return std::nullopt;
    }
    if (thoughtIndex_) {
        const auto it = thoughtIndex_->find(*insightSyncId);
        if (it != thoughtIndex_->end()) {
            return it->second;
        }
    } else {
        const auto rows =
            session.select(std::string_view("SELECT id FROM thoughts WHERE sync_id = ?"),
                           {SqlValue(*insightSyncId)});
        if (rows.size() > 1) {
            throw std::runtime_error("More than one note has the insight sync id " +
                                     *insightSyncId);
        }
        if (!rows.empty()) {
            return rows.front().read<std::int64_t>("id");
        }
    }
    if (recordPendingLink_) {
        recordPendingLink_(PendingLinkKind::thoughtInsight, thoughtSyncId, *insightSyncId);
    }
    return fallback;
}

Task<bool> isOwnDevice(std::optional<std::string> deviceId, DeviceIdSource currentDeviceId) {
    if (!deviceId || text::trim(*deviceId).empty()) {
        co_return false;
    }
    const std::string current = co_await currentDeviceId();
    co_return isOwnDeviceId(deviceId, current);
}

void writeThoughtSensitiveFlag(Session& session, std::int64_t thoughtId,
                               const SensitiveFlagMerge& merge) {
    session.customUpdate(
        "UPDATE thoughts SET is_sensitive = ?, sensitive_changed_at = ? WHERE id = ?",
        {toSqlValue(merge.state.isSensitive), toSqlValue(merge.state.changedAtMs), thoughtId},
        {{"thoughts", UpdateKind::update}});
}

}  // namespace kestrova::db
