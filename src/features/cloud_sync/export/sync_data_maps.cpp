#include "features/cloud_sync/export/sync_data_maps.h"

#include <cmath>

namespace kestrova::cloud_sync {
namespace {

Json time(const DateTime& value) {
    return syncTimeText(value.toUtc());
}

Json time(const std::optional<DateTime>& value) {
    return value ? time(*value) : Json();
}

template <typename T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

SyncRow envelope(std::string table, const std::optional<std::string>& syncId, Json data,
                 const DateTime& updatedAt, bool deleted, std::int64_t version,
                 const std::optional<std::string>& writer) {
    return SyncRow(std::move(table), syncId.value_or(""), std::move(data), updatedAt.toUtc(),
                   deleted, version, writer);
}

}  // namespace

SyncRow chatSyncRow(const db::AiChat& c) {
    Json data = {
        {"conversationId", c.conversationId}, {"title", orNull(c.title)},
        {"pinnedAt", time(c.pinnedAt)},       {"archived", c.archived},
        {"isSensitive", c.isSensitive},       {"sensitiveChangedAt", orNull(c.sensitiveChangedAt)},
        {"createdAt", time(c.createdAt)},     {"updatedAt", time(c.updatedAt)}};
    return envelope("ai_chats", c.syncId, std::move(data), c.updatedAt, c.deleted, c.version,
                    c.lastWriterDeviceId);
}

SyncRow messageSyncRow(const db::AiChatMessage& m, const std::string& chatSyncId) {
    Json data = {{"conversationSyncId", chatSyncId},
                 {"role", m.role},
                 {"content", m.content},
                 {"attachmentsJson", m.attachmentsJson},
                 {"providerStateJson", orNull(m.providerStateJson)},
                 {"reasoningJson", orNull(m.reasoningJson)},
                 {"cardsJson", orNull(m.cardsJson)},
                 {"cloudCostNanousd", orNull(m.cloudCostNanousd)},
                 {"status", m.status},
                 {"readTokenCount", orNull(m.readTokenCount)},
                 {"readDurationMs", orNull(m.readDurationMs)},
                 {"generatedTokenCount", orNull(m.generatedTokenCount)},
                 {"generationDurationMs", orNull(m.generationDurationMs)},
                 {"createdAt", time(m.createdAt)},
                 {"updatedAt", time(m.updatedAt)}};
    return envelope("ai_chat_messages", m.syncId, std::move(data), m.updatedAt, m.deleted,
                    m.version, m.lastWriterDeviceId);
}

SyncRow noteSyncRow(const db::Thought& t, const std::optional<std::string>& folderSyncId,
                    const std::optional<std::string>& insightSyncId) {
    Json data = {{"body", t.body},
                 {"bodyJson", orNull(t.bodyJson)},
                 {"bodyFormat", t.bodyFormat},
                 {"bodyPlaintext", t.bodyPlaintext},
                 {"title", orNull(t.title)},
                 {"preview", orNull(t.preview)},
                 {"dueDate", time(t.dueDate)},
                 {"startDate", time(t.startDate)},
                 {"endDate", time(t.endDate)},
                 {"status", t.status},
                 {"isTask", t.isTask},
                 {"completedAt", time(t.completedAt)},
                 {"reminderAt", time(t.reminderAt)},
                 {"reminderContext", orNull(t.reminderContext)},
                 {"createdAt", time(t.createdAt)},
                 {"updatedAt", time(t.updatedAt)},
                 {"riverSyncId", orNull(folderSyncId)},
                 {"isInsight", t.isInsight},
                 {"insightSyncId", orNull(insightSyncId)},
                 {"sourceQuote", orNull(t.sourceQuote)},
                 {"sourceCitationNumber", orNull(t.sourceCitationNumber)},
                 {"sourceQuickAbsorbed", t.sourceQuickAbsorbed},
                 {"absorbedAt", time(t.absorbedAt)},
                 {"ingestedAt", time(t.ingestedAt)},
                 {"pinnedAt", time(t.pinnedAt)},
                 {"archived", t.archived},
                 {"archivedAt", time(t.archivedAt)},
                 {"isSensitive", t.isSensitive},
                 {"sensitiveChangedAt", orNull(t.sensitiveChangedAt)}};
    return envelope("thoughts", t.syncId, std::move(data), t.updatedAt, t.deleted, t.version,
                    t.lastWriterDeviceId);
}

SyncRow activitySyncRow(const db::ThoughtActivity& a, const std::string& noteSyncId) {
    Json data = {{"thoughtSyncId", noteSyncId},
                 {"editCount", a.editCount},
                 {"openCount", a.openCount},
                 {"charsAdded7d", a.charsAdded7d},
                 {"dailyCharBuckets", orNull(a.dailyCharBuckets)},
                 {"lastEditedAt", time(a.lastEditedAt)},
                 {"lastOpenedAt", time(a.lastOpenedAt)},
                 {"totalWrittenChars", a.totalWrittenChars},
                 {"totalReadMs", a.totalReadMs},
                 {"decayedScore", std::isfinite(a.decayedScore) ? a.decayedScore : 0.0},
                 {"createdAt", time(a.createdAt)}};
    return envelope("thought_activities", a.syncId, std::move(data), a.updatedAt, a.deleted,
                    a.version, a.lastWriterDeviceId);
}

SyncRow mediaSyncRow(const db::MediaAsset& a, const std::string& noteSyncId) {
    const auto trimmed = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        if (!text) {
            return std::nullopt;
        }
        const auto first = text->find_first_not_of(" \t\r\n");
        if (first == std::string::npos) {
            return std::nullopt;
        }
        return text->substr(first, text->find_last_not_of(" \t\r\n") - first + 1);
    };
    const std::optional<std::string> remote = trimmed(a.remoteObjectPath);
    Json data = {{"assetId", a.assetId},
                 {"thoughtSyncId", noteSyncId},
                 {"mediaType", a.mediaType},
                 {"displayName", orNull(a.displayName)},
                 {"status", remote ? "uploaded" : "pending_upload"},
                 {"remoteObjectPath", orNull(remote)},
                 {"unavailableReason", orNull(a.unavailableReason)},
                 {"sha256", orNull(a.sha256)},
                 {"byteSize", a.byteSize},
                 {"mimeType", orNull(a.mimeType)},
                 {"fileExtension", orNull(a.fileExtension)},
                 {"intrinsicWidth", orNull(a.intrinsicWidth)},
                 {"intrinsicHeight", orNull(a.intrinsicHeight)},
                 {"createdByDeviceId", orNull(a.createdByDeviceId)},
                 {"createdAt", time(a.createdAt)},
                 {"updatedAt", time(a.updatedAt)}};
    SyncRow row = envelope("media_assets", trimmed(a.syncId), std::move(data), a.updatedAt,
                           a.deleted, a.version, a.lastWriterDeviceId);
    return row;
}

SyncRow folderSyncRow(const db::River& r, const std::optional<std::string>& parentSyncId) {
    Json data = {{"name", r.name},
                 {"colorValue", orNull(r.colorValue)},
                 {"parentRiverSyncId", orNull(parentSyncId)},
                 {"pinnedAt", time(r.pinnedAt)},
                 {"showInHome", r.showInHome},
                 {"isSensitive", r.isSensitive},
                 {"sensitiveChangedAt", orNull(r.sensitiveChangedAt)},
                 {"createdAt", time(r.createdAt)},
                 {"updatedAt", time(r.updatedAt)}};
    return envelope("rivers", r.syncId, std::move(data), r.updatedAt, r.deleted, r.version,
                    r.lastWriterDeviceId);
}

}  // namespace kestrova::cloud_sync
