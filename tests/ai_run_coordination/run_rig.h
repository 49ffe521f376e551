// One app instance for the coordinator tests: a database file (shared by the instances of a
// restart simulation), the real checkpoint and settings stores, a fake cloud reply service with
// durable recovery (checkpoints and leases kept like a real run's), unread marks and alerts
// over a recording notification client.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "core/async/timer.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "support/temp_dir.h"

namespace kestrova::ai::testing {

// The id of a cloud chat model (only those resume).
std::string cloudModelId();

// What a saved run looks like, for seeding one left by an earlier instance.
struct SeededRun {
    std::string conversationId;
    std::string turnId = "t-1";
    std::string modelId = cloudModelId();
    std::optional<std::string> phase = "model_pending";
    AiTurnCheckpointStatus status = AiTurnCheckpointStatus::running;
    std::optional<std::string> accountId = "user-1";
    std::string partial = "Partial";
};

struct FakeCloudReplies;

class FakeCloudRun : public AiChatReplyRun {
  public:
    FakeCloudRun(FakeCloudReplies& owner, AiChatReplyTurn turn,
                 std::shared_ptr<AiChatReplyOwner> host)
        : owner_(owner), turn_(std::move(turn)), host_(std::move(host)) {}
    Task<void> run() override;
    std::optional<std::int64_t> messageId() const override { return messageId_; }
    std::string partialText() const override { return "Partial"; }
    Task<void> stop(std::string reason) override;
    bool completed() const override { return completed_; }
    Task<void> releaseLease() override;
    Task<void> checkpointForExit() override;
    void detach() override { detached_ = true; }

  private:
    Task<void> finish();
    FakeCloudReplies& owner_;
    AiChatReplyTurn turn_;
    std::shared_ptr<AiChatReplyOwner> host_;
    std::optional<std::int64_t> messageId_;
    std::optional<AiTurnCheckpoint> checkpoint_;
    bool completed_ = false;
    bool detached_ = false;
    Completer<> gate_;
};

struct FakeCloudReplies : AiChatReplyStarter {
    std::shared_ptr<AiChatReplyRun> create(AiChatReplyTurn turn,
                                           std::shared_ptr<AiChatReplyOwner> host) override {
        return std::make_shared<FakeCloudRun>(*this, std::move(turn), std::move(host));
    }
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<AiTurnCheckpointStore> store;
    bool hold = false;
    bool hangRelease = false;
    int resumed = 0;
    std::vector<std::string> stopReasons;
    Completer<> streaming;
    Completer<> hung;  // never completed
};

struct RecordingNotifications : AiReplyNotifications {
    struct Shown {
        std::string conversationId, title, body;
    };
    Task<bool> showAiReplyNotification(std::string conversationId, std::string title,
                                       std::string body) override {
        shown.push_back({conversationId, title, body});
        co_return true;
    }
    std::vector<Shown> shown;
};

class RunRig {
  public:
    explicit RunRig(const std::filesystem::path& file);
    ~RunRig();

    // Seeds the rows and checkpoint an earlier instance left; returns the reply row's id.
    std::int64_t seed(const SeededRun& run, std::optional<std::string> leaseOwner = {},
                      std::int64_t leaseMillisFromNow = 0);
    // Waits for the first recovery pass unless told not to.
    std::shared_ptr<AiChatRunCoordinator> start(bool waitReady = true);
    void saveCloudSettings(const std::string& conversationId);

    std::string text(const std::string& sql);
    std::int64_t number(const std::string& sql);
    void exec(const std::string& sql);
    template <typename F>
    bool settle(F done, int tries = 300) {
        for (int i = 0; i < tries && !done(); ++i) {
            runUntilComplete(
                []() -> Task<void> { co_await delay(std::chrono::milliseconds(10)); }());
        }
        return done();
    }

    kestrova::testing::TempDir prefsDir;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<AiChatSettingsStore> settingsStore;
    std::shared_ptr<AiDatabaseTurnCheckpointStore> store;
    std::shared_ptr<FakeCloudReplies> replies = std::make_shared<FakeCloudReplies>();
    std::shared_ptr<RecordingNotifications> notifications =
        std::make_shared<RecordingNotifications>();
    std::shared_ptr<AiChatUnreadReplies> unread;
    std::optional<AiAppLifecycle> lifecycle = AiAppLifecycle::resumed;
    std::optional<std::string> account = "user-1";
    bool sensitiveHidden = false;
    // The profile is locked for this process (as the launcher does).
    bool soleWriter = false;
    std::function<bool()> cloudSyncAllowed{};
    std::function<Task<void>(std::string table)> markTableChanged{};
    std::vector<std::string> handedOff;
    std::vector<std::string> diagnostics;
    int unreadWrites = 0;
    std::shared_ptr<AiChatRunCoordinator> coordinator;
};

}  // namespace kestrova::ai::testing
