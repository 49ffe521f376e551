/*
 * Converts database rows of six synced tables into SyncRow values for the export service. Each
 * public function fills a MapBuilder key by key, takes the finished map out of it and passes it to
 * envelope, which adds the table name, sync id, UTC update time, deletion flag, version and
 * writer. Nothing is looked up here: the caller resolves local ids to sync ids first and passes
 * them in as arguments. The functions share no state, so they can be called in any order.
 */
#include "features/cloud_sync/export/sync_data_maps.h"

#include "db/tables/sync_metadata.h"
#include "db/tables/thought_activities.h"

namespace kestrova::cloud_sync {
namespace {

// Converts to UTC before formatting, so the same instant gives the same text whatever zone the
// value was held in.
Json time(const DateTime& value) {
    return syncTimeText(value.toUtc());
}

// An absent time becomes a JSON null and not an empty text, which keeps the key in the map.
Json time(const std::optional<DateTime>& value) {
    const std::optional<DateTime> utc = db::utcDateTimeOrNull(value);
    return utc ? Json(syncTimeText(*utc)) : Json();
}

// A default-built Json is null, so the caller can add the key without a branch of its own.
template <typename T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

// A null sync id turns into an empty row id here instead of failing. Callers therefore have to
// check the id first, as the export reader does before it builds a row.
SyncRow envelope(std::string table, const std::optional<std::string>& syncId, Json data,
                 const DateTime& updatedAt, bool deleted, std::int64_t version,
                 const std::optional<std::string>& writer) {
    return SyncRow(std::move(table), syncId.value_or(""), std::move(data), updatedAt.toUtc(),
                   deleted, version, writer);
}

// Builds a data map in the order given. The initializer-list form built a small array per entry
// and copied every value (note bodies among them) more than once; export time was mostly that.
class MapBuilder {
  public:
    // The size only reserves room. A count that no longer matches the add calls costs a
    // reallocation or some spare memory, never a lost key; keep it equal to the number of adds
    // when a key is added or removed.
    explicit MapBuilder(std::size_t size) { members().reserve(size); }
    // Appends without searching for the key, so each key must be added once per map.
    void add(const char* key, Json value) { members().emplace_back(key, std::move(value)); }
    // Moves the map out and leaves the builder spent: call it once, after the last add.
    Json take() { return std::move(map_); }

  private:
    // get_ref throws when the value is not an object, so map_ has to start as Json::object() and
    // not as a default null. The constructor already relies on this when it reserves.
    Json::object_t& members() { return map_.get_ref<Json::object_t&>(); }
    Json map_ = Json::object();
};

}  // namespace

SyncRow chatSyncRow(const db::AiChat& c) {
    MapBuilder data(8);
    data.add("conversationId", c.conversationId);
    data.add("title", orNull(c.title));
    data.add("pinnedAt", time(c.pinnedAt));
    data.add("archived", c.archived);
    data.add("isSensitive", c.isSensitive);
    // Goes through orNull and not time, so it is exported as the stored value while the
    // neighbouring times become UTC texts.
    data.add("sensitiveChangedAt", orNull(c.sensitiveChangedAt));
    data.add("createdAt", time(c.createdAt));
    data.add("updatedAt", time(c.updatedAt));
    return envelope("ai_chats", c.syncId, data.take(), c.updatedAt, c.deleted, c.version,
                    c.lastWriterDeviceId);
}

// The message's local conversation id is not exported; chatSyncId stands in for it and has to be
// the non-empty sync id of the chat that holds the message.
SyncRow messageSyncRow(const db::AiChatMessage& m, const std::string& chatSyncId) {
    MapBuilder data(15);
    data.add("conversationSyncId", chatSyncId);
    data.add("role", m.role);
    data.add("content", m.content);
    data.add("attachmentsJson", m.attachmentsJson);
    data.add("providerStateJson", orNull(m.providerStateJson));
    data.add("reasoningJson", orNull(m.reasoningJson));
    data.add("cardsJson", orNull(m.cardsJson));
    data.add("cloudCostNanousd", orNull(m.cloudCostNanousd));
    data.add("status", m.status);
    data.add("readTokenCount", orNull(m.readTokenCount));
    data.add("readDurationMs", orNull(m.readDurationMs));
    data.add("generatedTokenCount", orNull(m.generatedTokenCount));
    data.add("generationDurationMs", orNull(m.generationDurationMs));
    data.add("createdAt", time(m.createdAt));
    data.add("updatedAt", time(m.updatedAt));
    return envelope("ai_chat_messages", m.syncId, data.take(), m.updatedAt, m.deleted, m.version,
                    m.lastWriterDeviceId);
}

// Takes the note by value because its texts are moved out. A caller that passes an lvalue pays for
// a copy of the whole note, bodies included.
SyncRow noteSyncRow(db::Thought t, const std::optional<std::string>& folderSyncId,
                    const std::optional<std::string>& insightSyncId) {
    MapBuilder data(29);
    // The body's three forms move into the map: an export holds each note's text once.
    data.add("body", std::move(t.body));
    // After this move the optional still holds a value, but its text is spent, so nothing further
    // down may read t.bodyJson, t.body or t.bodyPlaintext.
    data.add("bodyJson", t.bodyJson ? Json(std::move(*t.bodyJson)) : Json());
    data.add("bodyFormat", t.bodyFormat);
    data.add("bodyPlaintext", std::move(t.bodyPlaintext));
    data.add("title", orNull(t.title));
    data.add("preview", orNull(t.preview));
    data.add("dueDate", time(t.dueDate));
    data.add("startDate", time(t.startDate));
    data.add("endDate", time(t.endDate));
    data.add("status", t.status);
    data.add("isTask", t.isTask);
    data.add("completedAt", time(t.completedAt));
    data.add("reminderAt", time(t.reminderAt));
    data.add("reminderContext", orNull(t.reminderContext));
    data.add("createdAt", time(t.createdAt));
    data.add("updatedAt", time(t.updatedAt));
    // Null when the note has no folder or the caller found no sync id for it; the local folder id
    // itself is never written.
    data.add("riverSyncId", orNull(folderSyncId));
    data.add("isInsight", t.isInsight);
    data.add("insightSyncId", orNull(insightSyncId));
    data.add("sourceQuote", orNull(t.sourceQuote));
    data.add("sourceCitationNumber", orNull(t.sourceCitationNumber));
    data.add("sourceQuickAbsorbed", t.sourceQuickAbsorbed);
    data.add("absorbedAt", time(t.absorbedAt));
    data.add("ingestedAt", time(t.ingestedAt));
    data.add("pinnedAt", time(t.pinnedAt));
    data.add("archived", t.archived);
    data.add("archivedAt", time(t.archivedAt));
    data.add("isSensitive", t.isSensitive);
    data.add("sensitiveChangedAt", orNull(t.sensitiveChangedAt));
    return envelope("thoughts", t.syncId, data.take(), t.updatedAt, t.deleted, t.version,
                    t.lastWriterDeviceId);
}

// The update time travels only in the envelope here; unlike the other maps in this code, this one
// has no updatedAt key.
SyncRow activitySyncRow(const db::ThoughtActivity& a, const std::string& noteSyncId) {
    MapBuilder data(11);
    data.add("thoughtSyncId", noteSyncId);
    data.add("editCount", a.editCount);
    data.add("openCount", a.openCount);
    data.add("charsAdded7d", a.charsAdded7d);
    data.add("dailyCharBuckets", orNull(a.dailyCharBuckets));
    data.add("lastEditedAt", time(a.lastEditedAt));
    data.add("lastOpenedAt", time(a.lastOpenedAt));
    data.add("totalWrittenChars", a.totalWrittenChars);
    data.add("totalReadMs", a.totalReadMs);
    data.add("decayedScore", db::storedDecayedScore(a.decayedScore));
    data.add("createdAt", time(a.createdAt));
    return envelope("thought_activities", a.syncId, data.take(), a.updatedAt, a.deleted, a.version,
                    a.lastWriterDeviceId);
}

SyncRow mediaSyncRow(const db::MediaAsset& a, const std::string& noteSyncId) {
    // Treats blank text like absent text. For " ab " the first kept index is 1 and the last is 2,
    // so the length is 2 - 1 + 1 = 2 and the result is "ab".
    const auto trimmed = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        if (!text) {
            return std::nullopt;
        }
        const auto first = text->find_first_not_of(" \t\r\n");
        // Catches empty and all-whitespace text. Without this return, substr would be called with
        // npos and throw.
        if (first == std::string::npos) {
            return std::nullopt;
        }
        return text->substr(first, text->find_last_not_of(" \t\r\n") - first + 1);
    };
    const std::optional<std::string> remote = trimmed(a.remoteObjectPath);
    MapBuilder data(16);
    data.add("assetId", a.assetId);
    data.add("thoughtSyncId", noteSyncId);
    data.add("mediaType", a.mediaType);
    data.add("displayName", orNull(a.displayName));
    // The status is derived from the remote path and the asset's own status is not read. A path of
    // " a/b " gives "uploaded" with "a/b", while a null or blank path gives "pending_upload" with
    // a null path, so the two keys always agree.
    data.add("status", remote ? "uploaded" : "pending_upload");
    data.add("remoteObjectPath", orNull(remote));
    data.add("unavailableReason", orNull(a.unavailableReason));
    data.add("sha256", orNull(a.sha256));
    data.add("byteSize", a.byteSize);
    data.add("mimeType", orNull(a.mimeType));
    data.add("fileExtension", orNull(a.fileExtension));
    data.add("intrinsicWidth", orNull(a.intrinsicWidth));
    data.add("intrinsicHeight", orNull(a.intrinsicHeight));
    data.add("createdByDeviceId", orNull(a.createdByDeviceId));
    data.add("createdAt", time(a.createdAt));
    data.add("updatedAt", time(a.updatedAt));
    // The row id is trimmed as well, matching the exporter, which tests the trimmed id before it
    // calls this.
    SyncRow row = envelope("media_assets", trimmed(a.syncId), data.take(), a.updatedAt, a.deleted,
                           a.version, a.lastWriterDeviceId);
    return row;
}

SyncRow folderSyncRow(const db::River& r, const std::optional<std::string>& parentSyncId) {
    MapBuilder data(9);
    data.add("name", r.name);
    data.add("colorValue", orNull(r.colorValue));
    // Null for a top-level folder and for one whose parent the caller could not resolve.
    data.add("parentRiverSyncId", orNull(parentSyncId));
    data.add("pinnedAt", time(r.pinnedAt));
    data.add("showInHome", r.showInHome);
    data.add("isSensitive", r.isSensitive);
    data.add("sensitiveChangedAt", orNull(r.sensitiveChangedAt));
    data.add("createdAt", time(r.createdAt));
    data.add("updatedAt", time(r.updatedAt));
    return envelope("rivers", r.syncId, data.take(), r.updatedAt, r.deleted, r.version,
                    r.lastWriterDeviceId);
}

}  // namespace kestrova::cloud_sync
