/*
 * Simulates one run of the app for the recovery tests and stands in for the cloud service that
 * writes replies. A rig opens the database file, seeds the rows an interrupted reply leaves, then
 * builds a coordinator whose ports read the rig's own fields. The fake run writes the same reply
 * row, checkpoint, journal and lease that a later rig on that file recovers from. Seeding comes
 * before start, so that the first recovery pass finds the saved run.
 */
#include "ai_run_coordination/run_rig.h"

#include "db/creation/schema_creation.h"
#include "db/query/sql_value.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/common/ai_harness_turn.h"

namespace kestrova::ai::testing {
namespace {

// The cast drops anything finer than a microsecond, since a finer system clock would not convert
// implicitly to a microsecond time point.
AiTimePoint nowPoint() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

// Used both for seeded runs and for live fake runs, so the two leave checkpoints of the same
// shape. Sequence 1 matches the single event from firstEvents(), which has to be saved with it.
AiTurnCheckpoint checkpointOf(const SeededRun& run, std::int64_t replyId) {
    AiChatModelSettings settings;
    settings.chatModelId = run.modelId;
    Json config = Json::object();
    config["settings"] = settings.toJson();
    config["accountId"] = run.accountId ? Json(*run.accountId) : Json();
    config["isDesktop"] = false;
    Json execution = Json::object();
    // With no phase the execution state stays an empty object, as in the on-device case of the
    // recovery tests.
    if (run.phase) {
        // The lookup gives null for a model outside the cloud list: "gemma-4-e2b" is saved with
        // provider "local" and its own id as the model key.
        const CloudChatModel* cloud = cloudChatModelForId(run.modelId);
        execution["phase"] = *run.phase;
        execution["version"] = 1;
        execution["provider"] = cloud ? "cloud" : "local";
        execution["modelKey"] = cloud ? cloud->modelKey : run.modelId;
    }
    AiHarnessTurn turn;
    turn.prompt = "Plan the trip";
    turn.conversationId = run.conversationId;
    AiTurnCheckpointFields fields;
    fields.conversationId = run.conversationId;
    fields.turnId = run.turnId;
    fields.replyMessageId = std::to_string(replyId);
    fields.status = run.status;
    fields.createdAt = nowPoint();
    fields.updatedAt = fields.createdAt;
    fields.request = freezeAiCheckpointJson(turn.toJson());
    fields.config = freezeAiCheckpointJson(config);
    fields.executionState = freezeAiCheckpointJson(execution);
    fields.partialAnswer = run.partial;
    fields.journalSequence = 1;
    fields.revision = 1;
    return AiTurnCheckpoint(std::move(fields));
}

std::vector<AiTurnJournalEvent> firstEvents() {
    std::vector<AiTurnJournalEvent> events;
    events.emplace_back(1, "accepted", nowPoint());
    return events;
}

}  // namespace

// Relies on the cloud model list having at least one entry, as front() on an empty list is
// undefined.
std::string cloudModelId() {
    return cloudChatModels().front().id;
}

Task<void> FakeCloudRun::run() {
    auto& store = *owner_.store;
    // A restored run reuses the reply row named in its checkpoint instead of inserting another,
    // and goes straight to finish(), so hold has no effect on a resume.
    if (turn_.restoredCheckpoint) {
        ++owner_.resumed;
        checkpoint_ = turn_.restoredCheckpoint;
        messageId_ = std::stoll(checkpoint_->replyMessageId());
        host_->replyStreaming(*messageId_);
        co_await finish();
        co_return;
    }
    db::NewAiChatMessage row{.conversationId = turn_.conversationId,
                             .role = "assistant",
                             .content = "",
                             .status = "streaming"};
    // The row goes in first because the checkpoint stores its id.
    messageId_ = co_await db::insertAiChatMessage(*owner_.db, std::move(row));
    SeededRun seeded{.conversationId = turn_.conversationId,
                     .turnId = turn_.turnId,
                     .modelId = turn_.settings.chatModelId};
    checkpoint_ = checkpointOf(seeded, *messageId_);
    // No lease exists yet, so this first save names no owner; the later saves pass the executor id
    // that takes the lease on the next line.
    co_await store.save(*checkpoint_, firstEvents(), {}, std::nullopt);
    co_await store.acquireLease(turn_.conversationId, turn_.turnId, turn_.executorId);
    host_->replyStreaming(*messageId_);
    // The completer belongs to the shared owner, so a second run on the same rig would otherwise
    // complete it twice.
    if (!owner_.streaming.isCompleted()) {
        owner_.streaming.complete();
    }
    // Parks the reply mid-stream until stop() opens the gate.
    if (owner_.hold) {
        co_await gate_.future();
    }
    // Leaving here skips finish(), so the row is not marked complete and the checkpoint not
    // completed, which gives the next start something to recover.
    if (host_->replyStopped()) {
        co_return;
    }
    co_await finish();
}

// The lease is given up only after the completed checkpoint is saved under it, and the host hears
// of the end last, when completed() already answers true.
Task<void> FakeCloudRun::finish() {
    db::AiChatMessageUpdate done{
        .messageId = *messageId_, .content = "Answer", .status = "complete"};
    co_await db::updateAiChatMessage(*owner_.db, std::move(done));
    AiTurnCheckpointChanges changes;
    changes.status = AiTurnCheckpointStatus::completed;
    // Revision and journal sequence step together from the last saved checkpoint: a fresh run goes
    // from 1 to 2, and the new event carries that same 2.
    changes.revision = checkpoint_->revision() + 1;
    changes.journalSequence = checkpoint_->journalSequence() + 1;
    const AiTurnCheckpoint next = checkpoint_->copyWith(changes);
    std::vector<AiTurnJournalEvent> events;
    events.emplace_back(next.journalSequence(), "completed", nowPoint());
    co_await owner_.store->save(next, std::move(events), {}, turn_.executorId);
    checkpoint_ = next;
    co_await owner_.store->releaseLease(turn_.conversationId, next.turnId(), turn_.executorId);
    completed_ = true;
    host_->replyEnded();
}

// Each call records its reason, but the gate opens only once, so a repeated stop is harmless.
Task<void> FakeCloudRun::stop(std::string reason) {
    owner_.stopReasons.push_back(std::move(reason));
    if (!gate_.isCompleted()) {
        gate_.complete();
    }
    co_return;
}

Task<void> FakeCloudRun::releaseLease() {
    // Suspends before the release, so the lease stays held and a caller waiting on this task has
    // to cope with one that does not end.
    if (owner_.hangRelease) {
        co_await owner_.hung.future();
    }
    if (checkpoint_) {
        co_await owner_.store->releaseLease(checkpoint_->conversationId(), checkpoint_->turnId(),
                                            turn_.executorId);
    }
}

// Status is left unchanged, so a running reply is still saved as running. Nothing is written
// before the first checkpoint exists or once the run is detached.
Task<void> FakeCloudRun::checkpointForExit() {
    if (!checkpoint_ || detached_) {
        co_return;
    }
    AiTurnCheckpointChanges changes;
    changes.revision = checkpoint_->revision() + 1;
    changes.journalSequence = checkpoint_->journalSequence() + 1;
    const AiTurnCheckpoint next = checkpoint_->copyWith(changes);
    std::vector<AiTurnJournalEvent> events;
    events.emplace_back(next.journalSequence(), "app_closed", nowPoint());
    co_await owner_.store->save(next, std::move(events), {}, turn_.executorId);
    // Kept as the new base, so a later save counts on from this revision and does not reuse it.
    checkpoint_ = next;
}

RunRig::RunRig(const std::filesystem::path& file)
    : db(std::make_shared<db::AppDatabase>(file.string())),
      prefs(std::make_shared<PreferencesStore>(prefsDir.path())),
      settingsStore(std::make_shared<AiChatSettingsStore>([p = prefs] { return p; })),
      store(std::make_shared<AiDatabaseTurnCheckpointStore>(db)) {
    db::installSchemaCreation(*db);
    replies->db = db;
    replies->store = store;
    unread = std::make_shared<AiChatUnreadReplies>(AiChatUnreadReplies::Storage{
        .read = [this] { return prefs->getString(kUnreadRepliesPreference); },
        .write =
            [this](const std::string& json) {
                ++unreadWrites;
                prefs->setString(kUnreadRepliesPreference, json);
            },
        .logDiagnostic = {}});
}

// Dispose is called explicitly because a test may still hold its own pointer to the coordinator.
// It comes before the database closes and the preferences go, since the coordinator's ports reach
// both through this rig.
RunRig::~RunRig() {
    if (coordinator) {
        coordinator->dispose();
    }
    coordinator.reset();
    runUntilComplete(db->close());
    settingsStore.reset();
    prefs.reset();
}

std::shared_ptr<AiChatRunCoordinator> RunRig::start(bool waitReady) {
    auto alerts = std::make_shared<AiReplyAlerts>(AiReplyAlerts::Dependencies{
        .database = db,
        .notifications = notifications,
        .lifecycle = [this] { return lifecycle; },
        .haptic = {},
        .logDiagnostic = [this](const std::string& m) { diagnostics.push_back(m); }});
    coordinator = AiChatRunCoordinator::create(AiChatRunCoordinatorPorts{
        .database = db,
        .checkpointStore = store,
        .controllerPorts =
            [this](const std::string&) {
                AiChatSessionPorts ports;
                ports.database = db;
                ports.settingsStore = settingsStore;
                ports.checkpointStore = store;
                ports.replies = replies;
                // Read at each call, so a test can change account after start and then call
                // accountChanged().
                ports.accountId = [this] { return account; };
                ports.durableRecovery = [](const std::string& id) {
                    return cloudChatModelForId(id) != nullptr;
                };
                ports.cloudAiAvailable = [] { return true; };
                ports.sensitiveHidden = [this] { return sensitiveHidden; };
                // This and the next hook are copied when a conversation's ports are built, so a
                // test has to set them before then; later changes do not reach that controller.
                ports.cloudSyncAllowed = cloudSyncAllowed;
                ports.markTableChanged = markTableChanged;
                ports.downloadState = [](const std::string& id) {
                    return LocalModelDownloadState{LocalModelDownloadStatus::ready, id, 0,
                                                   std::nullopt};
                };
                return ports;
            },
        .unread = unread,
        .alerts = alerts,
        .sensitiveHidden = [this] { return sensitiveHidden; },
        .handOffReview = [this](const std::string& id) { handedOff.push_back(id); },
        .logDiagnostic = [this](const std::string& m) { diagnostics.push_back(m); },
        .timers = nullptr,
        .soleWriter = [this] { return soleWriter; }});
    if (waitReady) {
        runUntilComplete(coordinator->ready());
    }
    return coordinator;
}

void RunRig::saveCloudSettings(const std::string& conversationId) {
    AiChatModelSettings settings;
    settings.chatModelId = cloudModelId();
    settings.acceptedSensitiveCloudWarning = true;
    runUntilComplete(settingsStore->save(conversationId, settings));
}

// Without a lease owner the lease columns are left alone. With one, the expiry is counted from
// now: 400 gives a lease that runs out 400 ms later, while 0 gives one already due.
std::int64_t RunRig::seed(const SeededRun& run, std::optional<std::string> leaseOwner,
                          std::int64_t leaseMillisFromNow) {
    runUntilComplete(db::ensureAiChat(*db, run.conversationId, std::string("Trip")));
    db::NewAiChatMessage user{.conversationId = run.conversationId,
                              .role = "user",
                              .content = "Plan the trip",
                              .status = "complete"};
    runUntilComplete(db::insertAiChatMessage(*db, std::move(user)));
    db::NewAiChatMessage reply{.conversationId = run.conversationId,
                               .role = "assistant",
                               .content = run.partial,
                               .status = "streaming"};
    const std::int64_t id = runUntilComplete(db::insertAiChatMessage(*db, std::move(reply)));
    runUntilComplete(store->save(checkpointOf(run, id), firstEvents(), {}, std::nullopt));
    if (leaseOwner) {
        // Written directly so that the lease can belong to a session that never ran here and
        // expire at a chosen moment.
        exec("UPDATE ai_turn_checkpoints SET lease_owner_id = '" + *leaseOwner +
             "', lease_expires_at = " +
             std::to_string(aiEpochMillis(nowPoint()) + leaseMillisFromNow) +
             " WHERE conversation_id = '" + run.conversationId + "'");
    }
    // Selects the cloud model whatever run.modelId says, so a test of a local model saves its own
    // chat settings after seeding.
    saveCloudSettings(run.conversationId);
    return id;
}

// An empty result and a SQL null both read as "NULL", so a comparison fails with a readable value.
std::string RunRig::text(const std::string& sql) {
    const auto rows = runUntilComplete(db->customSelect(sql));
    if (rows.empty() || db::isSqlNull(rows.at(0).value(0))) {
        return "NULL";
    }
    return db::readAs<std::string>(rows.at(0).value(0));
}

// Has no such fallback: the query must return a row with a non-null integer, as a COUNT does.
std::int64_t RunRig::number(const std::string& sql) {
    return db::readAs<std::int64_t>(runUntilComplete(db->customSelect(sql)).at(0).value(0));
}

void RunRig::exec(const std::string& sql) {
    runUntilComplete(db->customStatement(sql));
}

}  // namespace kestrova::ai::testing
