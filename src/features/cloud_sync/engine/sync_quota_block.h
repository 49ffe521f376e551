// SyncQuotaBlock: remembers, per kind of storage, that the backend refused uploads because the
// account is full, so the engine stops sending what will only be refused again. Kept in the
// preferences store (it outlives restarts); without a store nothing is blocked.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/prefs/preferences_store.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_sync {

inline constexpr const char* kQuotaBlockedKey = "sync.quota_blocked.v1";
inline constexpr const char* kQuotaDeletesHeldKey = "sync.quota_deletes_held.v1";
inline constexpr const char* kNotesLimitMessage =
    "Notes have reached the sync limit. Deleting notes on this device frees space on the next "
    "sync.";
inline constexpr const char* kFilesLimitMessage =
    "Files have reached the sync limit. Deleting files, or the notes that hold them, on this "
    "device frees space on the next sync.";

class SyncQuotaBlock {
  public:
    // The opener may answer null (no store: nothing blocked, writes skipped).
    using StoreOpener = std::function<PreferencesStore*()>;
    explicit SyncQuotaBlock(StoreOpener open) : open_(std::move(open)) {}

    std::set<SyncQuotaKind> blockedKinds() const;
    bool isBlocked(SyncQuotaKind kind) const { return blockedKinds().contains(kind); }
    void block(SyncQuotaKind kind);
    // One kind (clearing notes also forgets held deletions), or every block.
    void clear(std::optional<SyncQuotaKind> kind = std::nullopt);
    void markDeletesHeld();
    bool deletesHeld() const;
    // A local change of `table` may have freed space.
    void clearForLocalChange(const std::string& table);

  private:
    PreferencesStore* store() const;
    void write(const std::set<SyncQuotaKind>& kinds);

    StoreOpener open_;
};

// The quota code for a message and error text (syncErrorCodeFromMessage).
bool isQuotaExceededError(const std::string& message, const std::string& error);

}  // namespace kestrova::cloud_sync
