// Reading stored checkpoint rows back: the format check, the harness base joined in, and which
// decoding failures mark a row as unreadable (the recovery listing skips those).
#pragma once

#include <exception>

#include "db/query/result_row.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"

namespace kestrova::ai {

// A whole row of ai_turn_checkpoints (SELECT *).
AiTurnCheckpoint decodeCheckpointRow(const db::ResultRow& row);
// Unsupported version, malformed JSON, a type mismatch or an invalid value.
bool isUndecodableCheckpoint(const std::exception_ptr& error);
// Records an executor of this process that leases or writes turns.
void noteLeaseOwnerOfThisProcess(const std::string& ownerId);

}  // namespace kestrova::ai
