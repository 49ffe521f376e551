// The long-term memory on the synced table ai_memory_entries: loading the readable targets and
// saving wanted lists by matching rows, so a kept entry keeps its sync id, creation time and
// place, a replaced one keeps its row and raises its version, and a removed one is a tombstone
// the sync engine carries to other devices. Also moves, once, the memory that earlier versions
// kept in a preference. Main thread; the SQL runs on the database's worker.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/ai/harness/memory/ai_memory_access.h"
#include "features/ai/harness/memory/ai_memory_ports.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

using AiMemoryLists = std::map<std::string, std::vector<std::string>>;

class AiDatabaseMemoryStore {
  public:
    AiDatabaseMemoryStore(std::shared_ptr<db::AppDatabase> database, SensitiveSide side,
                          AiStorePorts ports);

    AiMemoryAccess access() const;
    // Target name → entries, readable targets only.
    Task<AiMemoryLists> loadAll();
    // Fails with SensitiveWriteRefused (and writes nothing) when a readable target that may not
    // be written would change.
    Task<void> saveAll(AiMemoryLists wanted);

  private:
    Task<void> moveLegacy();
    Task<AiMemoryLists> loadRows();
    Task<void> saveRows(AiMemoryLists wanted);

    std::shared_ptr<db::AppDatabase> database_;
    SensitiveSide side_;
    AiStorePorts ports_;
    bool legacyDone_ = false;
};

}  // namespace kestrova::ai
