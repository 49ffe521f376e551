// The observable sync state the screens watch: which sync activities run now, and the cloud
// icon's state (issue, re-sign-in, progress of a large download and import). The engine reaches
// the icon through SyncIndicatorPort; ContainerSyncIndicator forwards to the app-wide notifier.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/state/notifier.h"
#include "core/state/provider_container.h"
#include "core/time/date_time.h"
#include "features/cloud_sync/engine/sync_engine_ports.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_sync {

struct SyncActivityState {
    std::set<SyncActivitySource> activeSources;
    friend bool operator==(const SyncActivityState&, const SyncActivityState&) = default;
};

class SyncActivityNotifier : public Notifier<SyncActivityState> {
  public:
    SyncActivityState build() override { return {}; }
    void begin(SyncActivitySource source);
    void end(SyncActivitySource source);
    bool isSyncRunActive() const { return !state().activeSources.empty(); }
    // A pass over the whole library, not the watcher's upload of the last edit: that one runs
    // after every few keys and brings nothing down.
    bool isFullPassActive() const {
        return std::any_of(
            state().activeSources.begin(), state().activeSources.end(),
            [](SyncActivitySource s) { return s != SyncActivitySource::realTimeWatcher; });
    }
};

inline const auto syncActivityProvider =
    NotifierProvider<SyncActivityNotifier>({.name = "syncActivityProvider"});

struct SyncIndicatorState {
    bool requiresReauth = false;
    std::optional<std::string> issueMessage;
    std::optional<DateTime> lastSuccessAt;
    std::optional<DateTime> lastErrorAt;
    bool lastErrorWasUserVisible = false;
    std::int64_t pendingLocalChanges = 0;
    std::optional<SyncSweepPhase> sweepPhase;
    std::int64_t sweepRows = 0;
    std::optional<std::int64_t> sweepTotalRows;
    std::int64_t importingThoughtsCount = 0;
    // The first download was put off by the user ("Not now"): nothing syncs until they ask.
    bool waitingForUser = false;
    // Conflicted copies were kept: stays through later passes until the user has seen it.
    std::optional<std::string> conflictNotice;
    friend bool operator==(const SyncIndicatorState&, const SyncIndicatorState&) = default;
};

class SyncIndicatorNotifier : public Notifier<SyncIndicatorState> {
  public:
    SyncIndicatorState build() override { return {}; }
    void requireReauth(const std::string& message);
    void reportIssue(const std::string& message, bool userVisible);
    void clearIssue();
    void markSuccess();
    void setPendingLocalChanges(std::int64_t count);
    void setWaitingForUser(bool waiting);
    void keepConflictNotice(const std::string& message);
    void conflictNoticeSeen();
    void showDownloadProgress(std::int64_t rows);
    void showImportProgress(std::int64_t done, std::int64_t total);
    void clearProgress();
    // Forgets the two generic failure texts and "out of reach" (the shell's probe answered).
    void clearStaleGenericIssue();
    // Forgets any failure of reaching or reading the server (an upload went through).
    void clearServerFailure();
    // 1 while an import batch holding notes is applied.
    void setImportingThoughts(std::int64_t count);
    void signedOut() {
        lastGenericFailureShownAt_.reset();
        setState({});
    }
    // The clock of the repeat guard and of the generic-failure throttle (tests).
    void setClock(std::function<DateTime()> clock) { clock_ = std::move(clock); }

  private:
    void publishIfChanged(const SyncIndicatorState& next);
    DateTime now() const { return clock_ ? clock_() : DateTime::nowUtc(); }

    std::function<DateTime()> clock_;
    std::optional<DateTime> lastGenericFailureShownAt_;
};

// The two generic failure texts: surfaced to the user at most once every 300 s.
bool isGenericSyncFailureMessage(const std::string& message);

inline const auto syncIndicatorProvider =
    NotifierProvider<SyncIndicatorNotifier>({.name = "syncIndicatorProvider"});

// The engine's indicator port over the container's notifier (main thread).
class ContainerSyncIndicator final : public SyncIndicatorPort {
  public:
    explicit ContainerSyncIndicator(ProviderContainer& container) : container_(container) {}
    void requireReauth(const std::string& message) override {
        container_.notifier(syncIndicatorProvider)->requireReauth(message);
    }
    void reportIssue(const std::string& message, bool userVisible) override {
        container_.notifier(syncIndicatorProvider)->reportIssue(message, userVisible);
    }
    std::optional<std::string> issue() const override {
        return container_.read(syncIndicatorProvider).issueMessage;
    }
    void clearIssue() override { container_.notifier(syncIndicatorProvider)->clearIssue(); }
    void clearFailureIssue() override {
        container_.notifier(syncIndicatorProvider)->clearServerFailure();
    }
    void markSuccess() override { container_.notifier(syncIndicatorProvider)->markSuccess(); }
    void showDownloadProgress(std::int64_t rows) override {
        container_.notifier(syncIndicatorProvider)->showDownloadProgress(rows);
    }
    void showImportProgress(std::int64_t done, std::int64_t total) override {
        container_.notifier(syncIndicatorProvider)->showImportProgress(done, total);
    }
    void clearProgress() override { container_.notifier(syncIndicatorProvider)->clearProgress(); }
    void reportConflictCopies(const std::string& message) override {
        container_.notifier(syncIndicatorProvider)->keepConflictNotice(message);
    }
    void setPendingLocalChanges(std::int64_t count) override {
        container_.notifier(syncIndicatorProvider)->setPendingLocalChanges(count);
    }
    void watcherUploading(bool active) override {
        auto activity = container_.notifier(syncActivityProvider);
        if (active) {
            activity->begin(SyncActivitySource::realTimeWatcher);
        } else {
            activity->end(SyncActivitySource::realTimeWatcher);
        }
    }

  private:
    ProviderContainer& container_;
};

}  // namespace kestrova::cloud_sync
