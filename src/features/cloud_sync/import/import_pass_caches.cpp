// The pass-wide caches of local notes and folders by sync id, filled once from every sync id
// the batch names, tombstones included, so the importers need no query per lookup.
#include <vector>

#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/models/import_value_readers.h"

namespace kestrova::cloud_sync {
namespace {

constexpr std::size_t kLookupSlice = 200;

void addTrimmed(std::set<std::string>& ids, const Json& data, std::string_view key) {
    if (auto id = nonEmptyStringOrNull(dataValue(data, key))) {
        ids.insert(std::move(*id));
    }
}

// Several local rows may share a sync id until the duplicate repair has run; the lowest local
// id stands for them, as a direct lookup would find it.
template <typename Table, typename Row>
void loadBySyncIds(db::Session& session, const Table& table, const std::set<std::string>& ids,
                   std::map<std::string, Row>& into) {
    const std::vector<std::string> all(ids.begin(), ids.end());
    for (const auto& slice : slicesOf(all, kLookupSlice)) {
        db::SelectOptions options;
        options.where = table.syncId.isIn(slice);
        options.orderBy = {table.id.asc()};
        for (Row& row : session.select(table, options)) {
            const std::string syncId = *row.syncId;
            into.try_emplace(syncId, std::move(row));
        }
    }
}

}  // namespace

void ImportPass::fillCaches(const std::vector<SyncRow>& rows) {
    for (const SyncRow& row : rows) {
        if (row.tableName == "thoughts") {
            thoughtSyncIds_.insert(row.rowId);
            addTrimmed(thoughtSyncIds_, row.data, "insightSyncId");
            addTrimmed(riverSyncIds_, row.data, "riverSyncId");
        } else if (row.tableName == "media_assets" || row.tableName == "thought_activities") {
            addTrimmed(thoughtSyncIds_, row.data, "thoughtSyncId");
        } else if (row.tableName == "rivers") {
            riverSyncIds_.insert(row.rowId);
            addTrimmed(riverSyncIds_, row.data, "parentRiverSyncId");
        }
    }
    loadBySyncIds(session_, tables_.thoughts(), thoughtSyncIds_, thoughtsBySyncId_);
    loadBySyncIds(session_, tables_.rivers(), riverSyncIds_, riversBySyncId_);
}

std::optional<db::Thought> ImportPass::findThought(const std::string& syncId) {
    if (const auto it = thoughtsBySyncId_.find(syncId); it != thoughtsBySyncId_.end()) {
        if (staleThoughtIds_.erase(it->second.id) == 0) {
            return it->second;
        }
        // Written earlier in this pass: read back now that it is asked for.
        const auto& t = tables_.thoughts();
        auto row = session_.selectSingle(t, {.where = t.id.equals(it->second.id)});
        if (row.syncId == syncId) {
            it->second = std::move(row);
            return it->second;
        }
        thoughtsBySyncId_.erase(it);
        if (row.syncId) {
            thoughtsBySyncId_[*row.syncId] = std::move(row);
        }
        return findThought(syncId);
    }
    if (thoughtSyncIds_.contains(syncId)) {
        return std::nullopt;
    }
    const auto& t = tables_.thoughts();
    db::SelectOptions options;
    options.where = t.syncId.equals(syncId);
    options.orderBy = {t.id.asc()};
    options.limit = 1;
    auto found = session_.select(t, options);
    if (found.empty()) {
        return std::nullopt;
    }
    thoughtsBySyncId_.emplace(syncId, found.front());
    return found.front();
}

std::optional<db::River> ImportPass::findRiver(const std::string& syncId) {
    if (const auto it = riversBySyncId_.find(syncId); it != riversBySyncId_.end()) {
        return it->second;
    }
    if (riverSyncIds_.contains(syncId)) {
        return std::nullopt;
    }
    const auto& r = tables_.rivers();
    db::SelectOptions options;
    options.where = r.syncId.equals(syncId);
    options.orderBy = {r.id.asc()};
    options.limit = 1;
    auto found = session_.select(r, options);
    if (found.empty()) {
        return std::nullopt;
    }
    riversBySyncId_.emplace(syncId, found.front());
    return found.front();
}

std::optional<std::int64_t> ImportPass::thoughtIdFor(const std::string& syncId) {
    if (auto note = findThought(syncId)) {
        return note->id;
    }
    return std::nullopt;
}

// The cache entry of a note just written is read again only when a later row asks for it: a first
// sync inserts thousands of notes that nothing looks up again, and reading each back (its whole
// body) took a large share of the import.
void ImportPass::rememberThought(std::int64_t id, const std::string& syncId) {
    db::Thought& entry = thoughtsBySyncId_[syncId];
    entry.id = id;
    entry.syncId = syncId;
    staleThoughtIds_.insert(id);
}

void ImportPass::rememberRiver(std::int64_t id) {
    const auto& r = tables_.rivers();
    auto row = session_.selectSingle(r, {.where = r.id.equals(id)});
    if (row.syncId) {
        riversBySyncId_[*row.syncId] = std::move(row);
    }
}

}  // namespace kestrova::cloud_sync
