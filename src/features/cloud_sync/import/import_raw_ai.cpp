// The assistant's memory entries and skills ("ai_memory_entries", "ai_skills") and the festive
// companions' friendship record: raw-SQL tables, decided by the raw-row merge rule.
#include <chrono>
#include <map>

#include "core/json/json_reader.h"
#include "core/text/whitespace.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"
#include "features/cloud_sync/models/import_value_readers.h"
#include "features/festive/companion_friendship_store.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

bool isBlank(const std::string& text) {
    return text::jsTrim(text).empty();
}

// The text-valued pairs of a JSON object text, keys ascending, as a JSON object text.
std::string normalizedFilesJson(const std::optional<std::string>& text) {
    const StringMap decoded = decodeStringMap(text);
    const std::map<std::string, std::string> files(decoded.begin(), decoded.end());
    Json out = Json::object();
    for (const auto& [name, value] : files) {
        out[name] = value;
    }
    try {
        return compactJson(out);
    } catch (const std::exception&) {
        return "{}";  // text that is not UTF-8 cannot be written back as JSON
    }
}

}  // namespace

void ImportPass::importAiMemoryEntry(const SyncRow& row) {
    const auto targetText = readText(row.data, "target");
    const std::string target(text::jsTrim(targetText.value_or("")));
    const std::string content = readText(row.data, "content").value_or("");
    if ((target != "memory" && target != "user" && target != "sensitive") ||
        (isBlank(content) && !row.deleted)) {
        return;
    }
    const RowBasics basics = rowBasics(row);
    const std::int64_t createdAt =
        intOrDefault(dataValue(row.data, "createdAtEpoch"), basics.updatedMillis);
    const auto local =
        session_.select(std::string_view("SELECT version, updated_at, last_writer_device_id FROM "
                                         "ai_memory_entries WHERE sync_id = ? LIMIT 1"),
                        {row.rowId});
    const std::vector<db::SqlValue> values = {target,
                                              content,
                                              createdAt,
                                              basics.updatedMillis,
                                              std::int64_t{row.deleted ? 1 : 0},
                                              basics.version,
                                              toSqlValue(basics.writer),
                                              row.rowId};
    const std::vector<db::TableUpdate> announce = {{"ai_memory_entries", db::UpdateKind::update}};
    if (local.empty()) {
        session_.customInsert(
            "INSERT INTO ai_memory_entries (target, content, created_at, updated_at, deleted, "
            "version, last_writer_device_id, sync_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            values, announce);
        return;
    }
    if (shouldApplyOverRawRow(row, local.front(), basics.writer, basics.version,
                              options_.forcedRowKeys)) {
        session_.customUpdate(
            "UPDATE ai_memory_entries SET target = ?, content = ?, created_at = ?, updated_at = ?, "
            "deleted = ?, version = ?, last_writer_device_id = ? WHERE sync_id = ?",
            values, announce);
    }
}

void ImportPass::importAiSkill(const SyncRow& row) {
    const std::string name(text::jsTrim(readText(row.data, "name").value_or("")));
    const std::string content = readText(row.data, "content").value_or("");
    if (name.empty() || (isBlank(content) && !row.deleted)) {
        return;
    }
    const std::string files = normalizedFilesJson(readText(row.data, "filesJson"));
    const RowBasics basics = rowBasics(row);
    const std::int64_t createdAt =
        intOrDefault(dataValue(row.data, "createdAtEpoch"), basics.updatedMillis);
    const IncomingSensitiveFlag flag = IncomingSensitiveFlag::fromJson(row.data);
    const std::string select =
        "SELECT sync_id, version, updated_at, last_writer_device_id, is_sensitive, "
        "sensitive_changed_at FROM ai_skills WHERE ";
    auto local = session_.select(select + "sync_id = ? LIMIT 1", {row.rowId});
    if (local.empty()) {
        local = session_.select(select + "name = ? LIMIT 1", {name});
    }
    const std::vector<db::TableUpdate> announce = {{"ai_skills", db::UpdateKind::update}};
    const std::int64_t deleted = row.deleted ? 1 : 0;
    if (local.empty()) {
        const SensitiveState state = IncomingSensitiveFlag::resolve(flag, basics.updatedMillis);
        session_.customInsert(
            "INSERT INTO ai_skills (sync_id, name, content, files_json, is_sensitive, "
            "sensitive_changed_at, created_at, updated_at, deleted, version, "
            "last_writer_device_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {row.rowId, name, content, files, toSqlValue(state.isSensitive),
             toSqlValue(state.changedAtMs), createdAt, basics.updatedMillis, deleted,
             basics.version, toSqlValue(basics.writer)},
            announce);
        return;
    }
    const db::ResultRow& found = local.front();
    const std::string localSyncId = found.read<std::string>("sync_id");
    const SensitiveState localFlag{intOrDefault(found["is_sensitive"], 0) == 1,
                                   found.readNullable<std::int64_t>("sensitive_changed_at")};
    const bool applies =
        shouldApplyOverRawRow(row, found, basics.writer, basics.version, options_.forcedRowKeys);
    const SensitiveFlagMerge merge = mergeSensitiveFlag(flag, applies, basics.updatedMillis,
                                                        LegacyFlagRule::keepLocal, localFlag);
    if (applies) {
        const RowWriteStamp stamp = stampFor(merge, row);
        // A skill found by its name takes the incoming sync id, so the next rows of that skill
        // find it directly.
        session_.customUpdate(
            "UPDATE ai_skills SET sync_id = ?, content = ?, files_json = ?, is_sensitive = ?, "
            "sensitive_changed_at = ?, updated_at = ?, deleted = ?, version = ?, "
            "last_writer_device_id = ? WHERE sync_id = ?",
            {row.rowId, content, files, toSqlValue(merge.state.isSensitive),
             toSqlValue(merge.state.changedAtMs), stamp.updatedAt.epochMillis(), deleted,
             stamp.version, toSqlValue(stamp.deviceId), localSyncId},
            announce);
        return;
    }
    if (merge.state != localFlag) {
        session_.customUpdate(
            "UPDATE ai_skills SET is_sensitive = ?, sensitive_changed_at = ? WHERE sync_id = ?",
            {toSqlValue(merge.state.isSensitive), toSqlValue(merge.state.changedAtMs), localSyncId},
            announce);
    }
}

void ImportPass::importCompanionFriendship(const SyncRow& row) {
    // Hearts only grow and the earliest skin wins, whichever row is newer: the festive layer's
    // merge, so a device that lost hearts never takes them from another.
    const auto remote = festive::parseFriendshipRow(row);
    if (!remote) {
        return;  // a deleted row leaves the local one as it is
    }
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    festive::applyRemoteFriendship(session_, *remote, options_.deviceId, now);
}

}  // namespace kestrova::cloud_sync
