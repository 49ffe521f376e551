// SyncExportService: reads the synced tables and gives the encrypted wire rows an upload sends,
// either every row or those updated at or after a time, optionally only some tables and only
// rows this device wrote last. References between rows travel as sync ids, the chat of every
// exported message and the folder of every exported note go along, duplicates of one row key
// keep the newest copy, and the built-in welcome notes stay on the device. Stateless.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

inline constexpr const char* kWelcomeNotesWriter = "welcome-notes";

struct ExportRequest {
    std::string localDeviceId;
    bool restrictToLocalWriter = false;
    std::optional<DateTime> since;                    // inclusive; none: every row
    std::optional<std::set<std::string>> tableNames;  // none: every table
    // Note rows come with empty body forms, for fillNoteBodies to fill a batch at a time: an
    // export of a whole library then holds its notes' metadata, not every body at once.
    bool deferNoteBodies = false;
};

// A batch of rows with their note bodies read. A note that changed after the export listed it is
// left out (its listed time and version no longer describe the body), and the earliest listed
// time of those is given, so the caller can keep its upload cursor before it.
struct NoteBodiesFilled {
    std::vector<SyncRow> rows;
    std::optional<DateTime> earliestChanged;
};

class SyncExportService {
  public:
    explicit SyncExportService(std::shared_ptr<db::AppDatabase> database)
        : database_(std::move(database)) {}

    virtual ~SyncExportService() = default;

    // The plain rows, deduplicated and filtered by the writer rule, in export order.
    Task<std::vector<SyncRow>> exportPlainDelta(ExportRequest request);
    // The body forms of the note rows of an export made with `deferNoteBodies`.
    virtual Task<NoteBodiesFilled> fillNoteBodies(std::vector<SyncRow> rows);
    // The same rows encrypted on a worker; rows that fail to encrypt are left out.
    Task<std::vector<EncryptedSyncRow>> exportDelta(std::vector<std::uint8_t> encryptionKey,
                                                    ExportRequest request);

  private:
    std::shared_ptr<db::AppDatabase> database_;
};

// Rows of one row key merged: the first position stays, the higher version (below 1 counts as 1)
// or on equal versions the strictly later time wins.
std::vector<SyncRow> dedupeByRowKey(std::vector<SyncRow> rows);
// Only rows whose trimmed last writer equals the trimmed device id (a blank id keeps all), or,
// unrestricted, every row not written last by the welcome-note seeder.
std::vector<SyncRow> applyWriterRule(std::vector<SyncRow> rows, const std::string& localDeviceId,
                                     bool restrictToLocalWriter);

}  // namespace kestrova::cloud_sync
