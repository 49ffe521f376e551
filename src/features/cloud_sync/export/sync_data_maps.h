// The data maps of the synced tables as the other devices' import reads them: every key always
// present (null when absent), times as UTC texts, local ids replaced by the sync ids of the rows
// they point to, local-only columns left out.
#pragma once

#include <optional>
#include <string>

#include "db/gen/ai_chat_messages.h"
#include "db/gen/ai_chats.h"
#include "db/gen/media_assets.h"
#include "db/gen/rivers.h"
#include "db/gen/thought_activities.h"
#include "db/gen/thoughts.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

SyncRow chatSyncRow(const db::AiChat& chat);
SyncRow messageSyncRow(const db::AiChatMessage& message, const std::string& chatSyncId);
SyncRow noteSyncRow(db::Thought note, const std::optional<std::string>& folderSyncId,
                    const std::optional<std::string>& insightSyncId);
SyncRow activitySyncRow(const db::ThoughtActivity& activity, const std::string& noteSyncId);
SyncRow mediaSyncRow(const db::MediaAsset& asset, const std::string& noteSyncId);
SyncRow folderSyncRow(const db::River& folder, const std::optional<std::string>& parentSyncId);

}  // namespace kestrova::cloud_sync
