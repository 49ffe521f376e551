// The answers of the sync gateway's row transfers: one outcome per uploaded row (applied,
// conflict or rejected, with what the cloud held), an upload's three lists, and downloaded rows
// with the number of backend reads they took.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::backend {

struct UploadRowOutcome {
    std::string tableName;
    std::string rowId;
    std::string status;
    std::optional<std::int64_t> serverRowVersion;
    std::optional<DateTime> serverUpdatedAt;
    std::optional<std::string> serverLastWriterDeviceId;

    bool isConflict() const {
        return status == "conflict_version_mismatch" || status == "conflict_insert_precondition";
    }
    bool isApplied() const { return status.rfind("applied_", 0) == 0; }
    // Refused because the account is at its storage limit.
    bool isQuotaRejection() const;
    std::string key() const { return cloud_sync::rowKey(tableName, rowId); }
};

// The cloud's state of one row as read before an upload.
struct CloudRowState {
    std::optional<DateTime> updatedAt;
    std::int64_t rowVersion = 1;  // at least 1
    std::optional<std::string> lastWriter;
    // False when read from a table without versions, which names no writer either.
    bool versioned = true;
};

struct UploadRowsResult {
    std::vector<UploadRowOutcome> applied;
    std::vector<UploadRowOutcome> conflicts;
    std::vector<UploadRowOutcome> rejected;
    std::string uploadMode = "cas_rpc";

    // Sorts outcomes into the three lists, each in the given order.
    static UploadRowsResult sorted(const std::vector<UploadRowOutcome>& outcomes, std::string mode);
};

struct DownloadRowsResult {
    std::vector<cloud_sync::EncryptedSyncRow> rows;
    std::int64_t readRequests = 0;
};

// The UTF-8 size of the rows' wire objects, for the usage counters.
std::int64_t wireSize(const std::vector<cloud_sync::EncryptedSyncRow>& rows);

}  // namespace kestrova::backend
