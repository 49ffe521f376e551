// What the sync pass needs of the rest of the application, as small ports: the cloud icon, the
// local-change watcher it holds paused, the owner check of the local data and the app version.
// Each has a harmless default so the engine runs alone in tests and before the account screens
// exist.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_sync {

// The cloud icon's state as the pass changes it.
class SyncIndicatorPort {
  public:
    virtual ~SyncIndicatorPort() = default;
    virtual void requireReauth(const std::string& /*message*/) {}
    virtual void reportIssue(const std::string& /*message*/, bool /*userVisible*/) {}
    // The issue the icon shows now, if any.
    virtual std::optional<std::string> issue() const { return std::nullopt; }
    virtual void clearIssue() {}
    // The server answered: a failure told in words (out of reach, unreadable, the server
    // failing, the generic ones) no longer holds; other issues stay.
    virtual void clearFailureIssue() {}
    virtual void markSuccess() {}
    virtual void showDownloadProgress(std::int64_t /*rows*/) {}
    virtual void showImportProgress(std::int64_t /*done*/, std::int64_t /*total*/) {}
    virtual void clearProgress() {}
    // Conflicted copies were kept: told like an issue, and kept until the user has seen it.
    virtual void reportConflictCopies(const std::string& message) { reportIssue(message, true); }
    // How many synced tables hold local changes the watcher has not uploaded yet.
    virtual void setPendingLocalChanges(std::int64_t /*count*/) {}
    // The watcher's upload began (true) or ended (false): the icon shows sync at work.
    virtual void watcherUploading(bool /*active*/) {}
};

// The local-change watcher: pauses nest, each resume undoes one pause.
class SyncWatcherPort {
  public:
    virtual ~SyncWatcherPort() = default;
    virtual void pause() {}
    virtual void resume() {}
};

// The owner of the local data against the signed-in user: none when they match.
using LocalDataOwnerCheck =
    std::function<Task<std::optional<std::string>>(std::string userId, bool userAsked)>;

}  // namespace kestrova::cloud_sync
