// ArchiveRepository: brings an archived or deleted note back, and deletes notes for good. A
// permanent delete leaves a tombstone for sync whose text columns are emptied, so the words the
// user deleted neither stay on disk nor travel with the tombstone. Each write carries the
// synced-row bookkeeping (updated_at, version + 1, this device as writer). Main thread; the
// database must outlive the repository.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/async/task.h"
#include "core/state/providers.h"
#include "core/time/date_time.h"
#include "db/app_database.h"

namespace kestrova::archive {

class ArchiveRepository {
  public:
    explicit ArchiveRepository(
        db::AppDatabase& database, std::function<DateTime()> clock = [] { return DateTime::now(); })
        : db_(database), clock_(std::move(clock)) {}

    // Clears archived, archived_at and deleted of an archived or deleted note; a note that is
    // neither is left untouched. A deleted insight brings back the sources deleted with it.
    Task<void> restoreThought(std::int64_t id);
    // Tombstones the note (an insight with its live sources) and empties its text; a missing or
    // already deleted note is left alone.
    Task<void> deletePermanently(std::int64_t id);
    // All of them in one transaction: every note changes, or none does.
    Task<void> deleteManyPermanently(std::vector<std::int64_t> ids);

  private:
    db::AppDatabase& db_;
    std::function<DateTime()> clock_;
};

extern const Provider<std::shared_ptr<ArchiveRepository>> archiveRepositoryProvider;

}  // namespace kestrova::archive
