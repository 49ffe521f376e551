// The local data wipe: clears every note, file and setting on this device and opens a fresh,
// empty database that the next sync fills from the cloud, with its progress in DbRecoveryState.
// The media folders are moved aside first and deleted only once the database is gone and a new
// one opened; when the database step fails they are put back, so a failed wipe never leaves notes
// that point at deleted files.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/state/providers.h"
#include "features/cloud_sync/engine/sync_engine_ports.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

struct DbRecoveryState {
    DbRecoveryPhase phase = DbRecoveryPhase::idle;
    std::string message;
    std::optional<std::string> detail;
    std::optional<std::string> error;
    std::optional<int> failedStepIndex;

    // 0..3 for closing, deletingStorage, verifying, reopening; none otherwise.
    std::optional<int> stepIndex() const;
    bool operator==(const DbRecoveryState&) const = default;
};

std::string standardRecoveryMessage(DbRecoveryPhase phase);

// Holds the current recovery state and tells its listener of every change (main thread). The
// app's one recovery state is the notifier of dbRecoveryStateProvider, so every screen that
// watches the provider (the home's loading view, the progress dialog) follows a recovery
// wherever it was started; a notifier made on its own (a wipe's default) keeps its state alone.
class DbRecoveryNotifier : public Notifier<DbRecoveryState> {
  public:
    DbRecoveryState build() override { return state_; }
    const DbRecoveryState& state() const noexcept { return state_; }
    void setListener(std::function<void(const DbRecoveryState&)> listener) {
        listener_ = std::move(listener);
    }
    void reset();
    void setPhase(DbRecoveryPhase phase, std::optional<std::string> detail = std::nullopt);
    void succeed(std::string message = "Recovery complete",
                 std::optional<std::string> detail = std::nullopt);
    void fail(std::string error, std::string message = "Recovery failed");

  private:
    void publish(DbRecoveryState next);
    DbRecoveryState state_;
    std::function<void(const DbRecoveryState&)> listener_;
};

inline const auto dbRecoveryStateProvider =
    NotifierProvider<DbRecoveryNotifier>({.name = "dbRecoveryStateProvider"});

struct LocalDatabaseWipeDependencies {
    std::shared_ptr<SyncWatcherPort> watcher = std::make_shared<SyncWatcherPort>();
    std::shared_ptr<DbRecoveryNotifier> recovery = std::make_shared<DbRecoveryNotifier>();
    std::filesystem::path applicationSupport;
    // Closes the database, deletes its files and opens a fresh one (DatabaseRecoveryController).
    std::function<Task<std::shared_ptr<db::AppDatabase>>()> reopenFresh;
    std::function<void()> removeExportLeftovers = [] {};
    std::function<void()> forgetEditorWorkspace = [] {};
    // Clearing (not recovering): the plain-text copies of notes the database once refused
    // ("unsaved-notes") are of the same notes and go with them.
    bool removeUnsavedNoteCopies = false;
};

class LocalDatabaseWipeService {
  public:
    explicit LocalDatabaseWipeService(LocalDatabaseWipeDependencies dependencies)
        : deps_(std::move(dependencies)) {}

    // Throws the failure after reporting it; the watcher is resumed either way.
    Task<void> wipe();

    static const std::vector<std::string>& mediaFolders();

  private:
    LocalDatabaseWipeDependencies deps_;
};

}  // namespace kestrova::cloud_sync
