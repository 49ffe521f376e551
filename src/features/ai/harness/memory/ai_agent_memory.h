// The long-term memory of one side (normal or sensitive) as turns use it: snapshots for prompts
// (cached per conversation, so a conversation sees memory as it was at its first turn), listing,
// applying a batch of changes all or nothing, and the user's deletion of one entry. Every
// operation waits its turn in the object's own queue. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/ai/harness/memory/ai_database_memory_store.h"
#include "features/ai/harness/memory/ai_memory_snapshot.h"
#include "features/ai/harness/memory/ai_serial_queue.h"

namespace kestrova::ai {

struct AiMemoryOperation {
    std::string action;
    std::optional<std::string> content;
    std::optional<std::string> oldText;
};

struct AiMemoryResult {
    bool ok = false;
    std::string message;
    AiMemoryTarget target = AiMemoryTarget::memory;
    std::vector<std::string> entries;
};

class AiAgentMemory : public std::enable_shared_from_this<AiAgentMemory> {
  public:
    static constexpr std::size_t kSnapshotCacheLimit = 64;

    explicit AiAgentMemory(std::shared_ptr<AiDatabaseMemoryStore> store);

    AiMemoryAccess access() const { return store_->access(); }
    Task<AiMemorySnapshot> snapshot(std::optional<std::string> conversationId);
    Task<std::vector<std::string>> entries(AiMemoryTarget target);
    // SensitiveWriteRefused from the store passes to the caller.
    Task<AiMemoryResult> apply(AiMemoryTarget target, std::vector<AiMemoryOperation> operations);
    Task<bool> removeEntry(AiMemoryTarget target, std::string entry);

  private:
    Task<AiMemorySnapshot> snapshotNow(std::optional<std::string> conversationId);
    Task<AiMemoryResult> applyNow(AiMemoryTarget target, std::vector<AiMemoryOperation> operations);
    Task<bool> removeNow(AiMemoryTarget target, std::string entry);

    std::shared_ptr<AiDatabaseMemoryStore> store_;
    std::vector<std::pair<std::string, AiMemorySnapshot>> snapshots_;  // oldest first
    AiSerialQueue queue_;
};

}  // namespace kestrova::ai
