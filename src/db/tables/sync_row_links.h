// How the sync import turns references by sync id into local ids while it applies a batch: a
// note's folder, a folder's parent and a note's insight. A target that has not arrived yet is no
// failure: a deferred link is recorded for after the batch and the fallback (the stored value of
// an existing row, else null) is used. Also the own-device test of echo recognition and the write
// of only a note's merged sensitive flag. Worker side: the import calls these inside its batch
// transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/async/task.h"
#include "db/query/session.h"
#include "db/tables/device_id_source.h"

namespace kestrova::db {

enum class PendingLinkKind { riverParent, thoughtRiver, thoughtInsight };

// Receives (kind, child row's sync id, target sync id) of each deferred link.
using PendingLinkRecorder = std::function<void(PendingLinkKind kind, const std::string& childSyncId,
                                               const std::string& targetSyncId)>;

// A row's sensitive flag and when it last changed (milliseconds since the epoch, or null).
struct SensitiveFlagState {
    bool isSensitive = false;
    std::optional<std::int64_t> changedAtMs;
    friend bool operator==(const SensitiveFlagState&, const SensitiveFlagState&) = default;
};

// The result of merging an incoming row's flag with the local one.
struct SensitiveFlagMerge {
    SensitiveFlagState state;
    bool changed = false;
};

class SyncRowLinkResolver {
  public:
    static constexpr std::size_t kFolderIndexChunk = 200;

    explicit SyncRowLinkResolver(PendingLinkRecorder recordPendingLink);

    // Fills the folder index with the local folders whose sync ids the batch names, reading at
    // most 200 sync ids per query. Without an index, resolution queries the table each time.
    void prepareFolderIndex(Session& session, const std::set<std::string>& syncIds);
    // A folder the import inserted during the batch.
    void addFolderToIndex(const std::string& syncId, std::int64_t riverId);
    bool hasFolderIndex() const noexcept { return folderIndex_.has_value(); }

    // The index of note sync ids that a batch import keeps; without it, insight resolution reads
    // the table.
    void setThoughtIndex(std::map<std::string, std::int64_t> index);

    std::optional<std::int64_t> resolveThoughtRiverId(Session& session,
                                                      const std::optional<std::string>& riverSyncId,
                                                      const std::string& thoughtSyncId,
                                                      std::optional<std::int64_t> fallback = {});
    std::optional<std::int64_t> resolveRiverParentId(Session& session,
                                                     const std::optional<std::string>& parentSyncId,
                                                     const std::string& riverSyncId,
                                                     std::optional<std::int64_t> fallback = {});
    // Throws std::runtime_error when two local notes carry the insight's sync id.
    std::optional<std::int64_t> resolveThoughtInsightId(
        Session& session, const std::optional<std::string>& insightSyncId,
        const std::string& thoughtSyncId, std::optional<std::int64_t> fallback = {});

  private:
    std::optional<std::int64_t> resolveFolder(Session& session,
                                              const std::optional<std::string>& syncId,
                                              PendingLinkKind kind, const std::string& childSyncId,
                                              std::optional<std::int64_t> fallback);

    PendingLinkRecorder recordPendingLink_;
    std::optional<std::map<std::string, std::int64_t>> folderIndex_;
    std::optional<std::map<std::string, std::int64_t>> thoughtIndex_;
};

// Whether the incoming last writer is this device (null, empty or blank: false). The device id
// is read only when there is something to compare.
Task<bool> isOwnDevice(std::optional<std::string> deviceId, DeviceIdSource currentDeviceId);

// Writes only `is_sensitive` and `sensitive_changed_at` of the note; its version, update time
// and last writer stay as they are.
void writeThoughtSensitiveFlag(Session& session, std::int64_t thoughtId,
                               const SensitiveFlagMerge& merge);

}  // namespace kestrova::db
