// Assistant conversations ("ai_chats") and their messages ("ai_chat_messages"). A message whose
// chat has not arrived gets a placeholder chat under the chat's sync id; an existing chat is
// never replaced by one.
#include "core/text/whitespace.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

std::optional<std::string> trimmedText(const Json& data, std::string_view key) {
    auto text = readText(data, key);
    if (!text) {
        return std::nullopt;
    }
    const std::string_view trimmed = text::jsTrim(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

}  // namespace

void ImportPass::importAiChat(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const std::string conversationId = trimmedText(row.data, "conversationId").value_or(row.rowId);
    const auto title = trimmedText(row.data, "title");
    const auto pinnedAt = readDate(row.data, "pinnedAt");
    const bool archived = readBool(row.data, "archived").value_or(false);
    const IncomingSensitiveFlag flag = IncomingSensitiveFlag::fromJson(row.data);
    const DateTime createdAt = readDate(row.data, "createdAt").value_or(basics.updatedAt);

    const auto& t = tables_.aiChats();
    std::optional<db::AiChat> local =
        session_.selectSingleOrNull(t, {.where = t.syncId.equals(row.rowId)});
    if (!local) {
        local = session_.selectSingleOrNull(t, {.where = t.conversationId.equals(conversationId)});
    }
    if (!local) {
        const SensitiveState state = IncomingSensitiveFlag::resolve(flag, basics.updatedMillis);
        db::ColumnMap c;
        c.add("conversation_id", conversationId);
        c.add("title", row.deleted ? db::SqlValue(nullptr) : toSqlValue(title));
        if (!row.deleted) {
            c.add("pinned_at", toSqlValue(pinnedAt));
            c.add("is_sensitive", toSqlValue(state.isSensitive));
            c.add("sensitive_changed_at", toSqlValue(state.changedAtMs));
        }
        c.add("archived", toSqlValue(row.deleted ? false : archived));
        c.add("created_at", toSqlValue(createdAt));
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("sync_id", row.rowId);
        c.add("deleted", toSqlValue(row.deleted));
        c.add("version", basics.version);
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        session_.insert(t, c);
        return;
    }
    const bool accepted =
        isForced(row) ||
        shouldAcceptIncomingVersion(true, basics.writer, basics.updatedAt, basics.version,
                                    normalizedWriterId(local->lastWriterDeviceId),
                                    local->updatedAt.toUtc(),
                                    std::max<std::int64_t>(local->version, 1), row.tableName);
    const db::Expression byId = t.id.equals(local->id);
    if (row.deleted) {
        if (!accepted) {
            return;
        }
        db::ColumnMap c;
        c.add("archived", toSqlValue(false));
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("sync_id", row.rowId);
        c.add("deleted", toSqlValue(true));
        c.add("version", basics.version);
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        session_.update(t, c, byId);
        return;
    }
    const SensitiveState localFlag{local->isSensitive, local->sensitiveChangedAt};
    const SensitiveFlagMerge merge =
        mergeSensitiveFlag(flag, accepted, basics.updatedMillis, LegacyFlagRule::union_, localFlag);
    if (!accepted) {
        if (merge.state != localFlag) {
            writeSensitiveFlag("ai_chats", local->id, merge.state);
        }
        return;
    }
    const RowWriteStamp stamp = stampFor(merge, row);
    db::ColumnMap c;
    c.add("conversation_id", conversationId);
    c.add("title", toSqlValue(title));
    c.add("pinned_at", toSqlValue(pinnedAt));
    c.add("archived", toSqlValue(archived));
    c.add("is_sensitive", toSqlValue(merge.state.isSensitive));
    c.add("sensitive_changed_at", toSqlValue(merge.state.changedAtMs));
    c.add("created_at", toSqlValue(createdAt));
    c.add("updated_at", toSqlValue(stamp.updatedAt));
    c.add("version", stamp.version);
    c.add("last_writer_device_id", toSqlValue(stamp.deviceId));
    c.add("sync_id", row.rowId);
    c.add("deleted", toSqlValue(false));
    session_.update(t, c, byId);
    if (local->conversationId != conversationId) {
        // Messages name their chat by its conversation id: those stored under the old one
        // (a placeholder's, for instance) follow the chat instead of pointing at nothing.
        session_.customUpdate(
            "UPDATE ai_chat_messages SET conversation_id = ? WHERE conversation_id = ?",
            {conversationId, local->conversationId},
            {{"ai_chat_messages", db::UpdateKind::update}});
    }
}

void ImportPass::importAiChatMessage(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const DateTime createdAt = readDate(row.data, "createdAt").value_or(basics.updatedAt);
    const auto chatSyncId = trimmedText(row.data, "conversationSyncId");
    if (!chatSyncId) {
        return;
    }
    const auto& chats = tables_.aiChats();
    auto chat = session_.selectSingleOrNull(chats, {.where = chats.syncId.equals(*chatSyncId)});
    if (!chat) {
        chat =
            session_.selectSingleOrNull(chats, {.where = chats.conversationId.equals(*chatSyncId)});
    }
    if (!chat) {
        db::ColumnMap c;
        c.add("conversation_id", *chatSyncId);
        c.add("archived", toSqlValue(false));
        c.add("is_sensitive", toSqlValue(false));
        c.add("created_at", toSqlValue(createdAt));
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("sync_id", *chatSyncId);
        c.add("deleted", toSqlValue(false));
        c.add("version", std::int64_t{1});
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        const std::int64_t id = session_.insert(chats, c);
        chat = session_.selectSingle(chats, {.where = chats.id.equals(id)});
    }

    db::ColumnMap c;
    c.add("conversation_id", chat->conversationId);
    c.add("role", readText(row.data, "role").value_or("assistant"));
    c.add("content", readText(row.data, "content").value_or(""));
    c.add("attachments_json", readText(row.data, "attachmentsJson").value_or("[]"));
    c.add("provider_state_json", toSqlValue(readText(row.data, "providerStateJson")));
    const auto optional = [&](std::string_view key, const char* column, db::SqlValue value) {
        if (row.deleted || hasKey(row.data, key)) {
            c.add(column, std::move(value));
        }
    };
    optional("reasoningJson", "reasoning_json", toSqlValue(readText(row.data, "reasoningJson")));
    optional("cardsJson", "cards_json", toSqlValue(readText(row.data, "cardsJson")));
    optional("cloudCostNanousd", "cloud_cost_nanousd",
             toSqlValue(readTruncatedNumber(row.data, "cloudCostNanousd")));
    c.add("status", readText(row.data, "status").value_or("complete"));
    c.add("read_token_count", toSqlValue(readWholeNumber(row.data, "readTokenCount")));
    c.add("read_duration_ms", toSqlValue(readWholeNumber(row.data, "readDurationMs")));
    c.add("generated_token_count", toSqlValue(readWholeNumber(row.data, "generatedTokenCount")));
    c.add("generation_duration_ms", toSqlValue(readWholeNumber(row.data, "generationDurationMs")));
    c.add("updated_at", toSqlValue(basics.updatedAt));
    c.add("version", basics.version);
    c.add("last_writer_device_id", toSqlValue(basics.writer));

    const auto& m = tables_.aiChatMessages();
    const auto local = session_.selectSingleOrNull(m, {.where = m.syncId.equals(row.rowId)});
    if (!local) {
        c.add("created_at", toSqlValue(createdAt));
        c.add("sync_id", row.rowId);
        c.add("deleted", toSqlValue(row.deleted));
        session_.insert(m, c);
        return;
    }
    const bool accepted =
        isForced(row) ||
        shouldAcceptIncomingVersion(true, basics.writer, basics.updatedAt, basics.version,
                                    normalizedWriterId(local->lastWriterDeviceId),
                                    local->updatedAt.toUtc(),
                                    std::max<std::int64_t>(local->version, 1), row.tableName);
    if (!accepted) {
        return;
    }
    if (row.deleted) {
        db::ColumnMap tombstone;
        tombstone.add("updated_at", toSqlValue(basics.updatedAt));
        tombstone.add("deleted", toSqlValue(true));
        tombstone.add("version", basics.version);
        tombstone.add("last_writer_device_id", toSqlValue(basics.writer));
        session_.update(m, tombstone, m.id.equals(local->id));
        return;
    }
    c.add("deleted", toSqlValue(false));
    session_.update(m, c, m.id.equals(local->id));
}

}  // namespace kestrova::cloud_sync
