// A note the model proposed during a reply, kept on the reply row as a draft attachment.
#pragma once

#include <cstdint>
#include <string>

#include "core/async/task.h"
#include "features/ai/chat/services/ai_draft_service.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

// Puts the draft on the row's attachments: an attachment with the draft's id is taken out first
// and the draft goes at the end; elements of the stored column that do not decode are written
// back as they were. A missing row is left alone.
Task<void> recordDraftAttachment(db::AppDatabase& database, std::int64_t messageId,
                                 AiNoteDraft draft);

}  // namespace kestrova::ai
