// MarkdownMigrationService: brings notes stored as markdown only to the full stored form (body
// JSON and plain text, format "superdoc"; the markdown stays byte for byte), and clears the task
// flag of checklist notes that carry no schedule of their own. Runs once per start; idempotent.
// Updates are version-checked in batches of eight, so an edit made meanwhile is never overwritten.
// The bodies are converted on the worker pool; a written note keeps its `updated_at` (only its
// stored form changed) while its version and last writer move, and keeps its full-text entry
// when the new plain text has the stored one's tokens.
#pragma once

#include <cstdint>

#include "core/async/task.h"
#include "db/app_database.h"

namespace kestrova::notes {

struct MarkdownMigrationStats {
    int transactions = 0;
    int written = 0;
};

class MarkdownMigrationService {
  public:
    explicit MarkdownMigrationService(db::AppDatabase& database) : db_(database) {}
    Task<MarkdownMigrationStats> run();

  private:
    db::AppDatabase& db_;
};

}  // namespace kestrova::notes
