// A note the model proposed during a reply, kept on the reply row as a draft attachment.
#pragma once

#include <cstdint>
#include <string>

#include "core/async/task.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

// Appends the draft to the row's attachments; elements of the stored column that do not decode
// are written back as they were. A missing row is left alone.
Task<void> appendDraftAttachment(db::AppDatabase& database, std::int64_t messageId,
                                 std::string title, std::string text);

}  // namespace kestrova::ai
