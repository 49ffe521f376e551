// Fakes for the reply run: a store, message rows and a host that record what happened, an engine
// whose harness is a stream the test feeds event by event, and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/manual_timer_source.h"
#include "core/async/stream_controller.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/application/ai_chat_reply_run.h"
#include "features/ai/chat/services/ai_chat_stream_handler.h"

namespace kestrova::ai::testing {

// Default inputs (no attachments, no history, default settings); made apart from the runtime's
// headers, which clash with the turn engine's.
std::shared_ptr<const AiChatTurnInputs> makeTurnInputs(std::string modelId = "");

// Everything written, in order: "insert", "persist:<text>", "update:<status>:<content>",
// "save:<reason>:<status>", "acquire", "renew", "release".
using WriteLog = std::vector<std::string>;

// Saves and lease calls are recorded in the log, while the loading methods find nothing. A test
// that resumes a turn therefore hands the checkpoint to ReplyRig::start() instead of putting it in
// the store.
class FakeStore final : public AiTurnCheckpointStore {
  public:
    explicit FakeStore(std::shared_ptr<WriteLog> log) : log_(std::move(log)) {}
    Task<void> save(AiTurnCheckpoint checkpoint, std::vector<AiTurnJournalEvent> events,
                    std::vector<AiTurnOperationReceipt>, std::optional<std::string>,
                    AiCheckpointSaveHook) override {
        // Counts down, so a value of 2 makes the next two saves throw and lets the third through.
        // A failed save leaves neither a log entry nor a checkpoint in `saved`.
        if (failSaves > 0) {
            --failSaves;
            throw std::runtime_error("disk full");
        }
        // The middle part is the kind of the first event; a save without events is logged as
        // "first". Further events of the same save do not show in the log.
        log_->push_back("save:" + (events.empty() ? std::string("first") : events[0].kind()) + ":" +
                        std::string(aiTurnCheckpointStatusName(checkpoint.status())));
        saved.push_back(checkpoint);
        co_return;
    }
    Task<std::optional<AiTurnCheckpoint>> load(std::string, std::string) override {
        co_return std::nullopt;
    }
    // Logged before the answer is given, so a refused lease shows up in the log as well.
    // `grantLease` also decides renewals, and clearing it during a run makes the next renewal
    // fail.
    Task<bool> acquireLease(std::string, std::string, std::string) override {
        log_->push_back("acquire");
        co_return grantLease;
    }
    Task<bool> renewLease(std::string, std::string, std::string) override {
        log_->push_back("renew");
        co_return grantLease;
    }
    Task<void> releaseLease(std::string, std::string, std::string) override {
        log_->push_back("release");
        co_return;
    }
    Task<std::optional<AiTimePoint>> leaseExpiresAt(std::string, std::string) override {
        co_return std::nullopt;
    }
    Task<std::vector<AiTurnCheckpoint>> loadRecoverable() override {
        co_return std::vector<AiTurnCheckpoint>{};
    }
    Task<int> purgeFinishedTurns() override { co_return 0; }
    Task<void> deleteConversation(std::string) override { co_return; }

    bool grantLease = true;
    int failSaves = 0;
    std::vector<AiTurnCheckpoint> saved;

  private:
    std::shared_ptr<WriteLog> log_;
};

// Keeps the rows in a map by id and writes to the same log as the store, so that tests can compare
// the order of row writes and checkpoint saves.
class FakeRows final : public AiChatReplyRows {
  public:
    explicit FakeRows(std::shared_ptr<WriteLog> log) : log_(std::move(log)) {}
    // `last` is the whole of the latest update, for fields beyond content and status; `drafts`
    // counts the drafts without keeping their text.
    struct Stored {
        std::string content;
        std::string status;
        db::AiChatMessageUpdate last;
        int drafts = 0;
    };
    Task<std::int64_t> insertStreaming(std::string) override {
        log_->push_back("insert");
        rows[nextId] = {"", "streaming", {}, 0};
        // The row is already in the map when the callback runs, but `nextId` has not moved yet, so
        // the callback can use it as the id of the new row.
        if (onInsert) {
            onInsert();
        }
        co_return nextId++;
    }
    Task<void> update(db::AiChatMessageUpdate update) override {
        apply(update);
        co_return;
    }
    Task<std::optional<Row>> read(std::int64_t id) override {
        // Checked first because operator[] on the map would create an empty row for an unknown id.
        if (!rows.contains(id)) {
            co_return std::nullopt;
        }
        co_return Row{rows[id].content};
    }
    Task<void> persistStreamingText(std::int64_t id, std::string text) override {
        // Sets the status back to "streaming" too, so a late write after the final update would be
        // visible in the row. An unknown id gets a row of its own.
        log_->push_back("persist:" + text);
        rows[id].content = text;
        rows[id].status = "streaming";
        co_return;
    }
    Task<void> appendDraft(std::int64_t id, std::string, std::string) override {
        ++rows[id].drafts;
        co_return;
    }
    // The checkpoint is saved first and the reply's row is updated after it. If the save throws,
    // the row keeps its old content and `failUpdates` is not used up. `store` is a reference and
    // must outlive the task.
    Task<void> saveCheckpoint(AiTurnCheckpointStore& store, AiTurnCheckpoint checkpoint,
                              std::vector<AiTurnJournalEvent> events,
                              std::vector<AiTurnOperationReceipt> receipts, std::string owner,
                              std::optional<db::AiChatMessageUpdate> reply) override {
        auto pending = store.save(std::move(checkpoint), std::move(events), std::move(receipts),
                                  std::move(owner));
        co_await std::move(pending);
        if (reply) {
            apply(*reply);
        }
    }
    // Used for plain updates and for the reply that goes with a checkpoint, so `failUpdates`
    // counts both. A failing update throws before the log or the row changes.
    void apply(const db::AiChatMessageUpdate& update) {
        if (failUpdates > 0) {
            --failUpdates;
            throw std::runtime_error("row locked");
        }
        log_->push_back("update:" + update.status + ":" + update.content);
        rows[update.messageId].content = update.content;
        rows[update.messageId].status = update.status;
        rows[update.messageId].last = update;
    }

    std::map<std::int64_t, Stored> rows;
    // The first row gets id 7, which is also the default reply id of
    // ReplyRig::runningCheckpoint().
    std::int64_t nextId = 7;
    int failUpdates = 0;
    std::function<void()> onInsert;

  private:
    std::shared_ptr<WriteLog> log_;
};

// Answers the runner's questions with fixed values and records its calls in public members. The
// task session is a real notifier, so progress items can be read back through item().
class FakeHost final : public AiChatReplyHost {
  public:
    // The session is started here, so progress can be recorded without further set-up.
    FakeHost() : session(AiTaskOrchestrator()) { session.start("s", "hello"); }
    std::string turnId() const override { return "s:1"; }
    AiTaskSessionNotifier* taskSession() override { return &session; }
    Task<void> beginChatTurn(bool, std::string, std::string, std::string turn) override {
        // Recorded before `onBegin` runs, so a callback that stops the run or changes its state
        // already sees the turn as begun.
        begun.push_back(turn);
        if (onBegin) {
            onBegin();
        }
        co_return;
    }
    void endChatTurn(const std::string& turn) override { ended.push_back(turn); }
    void recordFinishedTurn(const AiChatFinishedTurn& turn) override { reviewed.push_back(turn); }
    void pauseDuplicateRun() override { ++pauses; }
    void triggerChatSync(const std::string& reason) override { syncs.push_back(reason); }
    void logDiagnostic(const std::string& message) override { diagnostics.push_back(message); }
    bool cloudAvailable() const override { return cloud; }
    void cloudRunEnded() override { ++cloudRunsEnded; }

    // Gives the first item with this key, or null when there is no session value or no such item.
    const AiProgressItem* item(const std::string& key) const {
        if (!session.value()) {
            return nullptr;
        }
        for (const auto& i : session.value()->progressItems) {
            if (i.key == key) {
                return &i;
            }
        }
        return nullptr;
    }

    AiTaskSessionNotifier session;
    std::function<void()> onBegin;
    std::vector<std::string> begun, ended, syncs, diagnostics;
    std::vector<AiChatFinishedTurn> reviewed;
    int pauses = 0;
    bool cloud = false;
    int cloudRunsEnded = 0;
};

// Stands below the pipeline just to satisfy it: its stream carries no events, because a reply's
// text comes from ScriptedHarness. stop() is counted, so tests can tell whether the run reached
// the service.
class NullTurnService final : public AiTurnService {
  public:
    Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest) override {
        StreamController<LocalAiStreamEvent> c;
        return c.stream();
    }
    bool supportsDurableRecovery() const override { return true; }
    Task<void> stop() override {
        ++stops;
        co_return;
    }
    int stops = 0;
};

// The harness: the test adds events to `events` and calls `snapshot()` when the prompt is ready.
class ScriptedHarness final : public AiChatTurnHarness {
  public:
    // Keeps the callbacks and returns the stream without calling anything, so the run waits until
    // the test acts. `restarted` tells whether a harness checkpoint was passed in.
    Stream<LocalAiStreamEvent> run(AiHarnessTurn, AiHarnessBoundaryCallback boundary,
                                   AiHarnessPreparedCallback prepared,
                                   std::optional<AiHarnessCheckpoint> restart,
                                   std::optional<Json>) override {
        onBoundary = std::move(boundary);
        onPrepared = std::move(prepared);
        restarted = restart.has_value();
        running = true;
        return events.stream();
    }
    // The raw text passes through unchanged, so the stored answer is what the test fed in.
    std::string finalAnswer(std::string raw, std::string) const override { return raw; }
    // Holds the finishing reply in its cards step while `holdCards` is set, until `cardsReleased`.
    Task<std::optional<std::string>> replyCardsJson() override {
        if (!holdCards) {
            co_return std::nullopt;
        }
        // Tells the test that the reply has reached this step. The wait below ends when the test
        // completes `cardsReleased`; without the hold there are no cards.
        cardsRead.complete();
        co_await cardsReleased.future();
        co_return std::string("[]");
    }
    // To be called after run(), which sets `onPrepared`. The work is spawned, so the main loop has
    // to be pumped before its effects are sure to show.
    void snapshot() { spawn(prepare(this)); }
    // Static, with the harness as a parameter. The coroutine holds a plain pointer, so the harness
    // must live until it ends.
    static Task<void> prepare(ScriptedHarness* self) {
        Json document = Json::object();
        document["prompt"] = "p";
        try {
            auto pending1 = self->onPrepared(
                AiHarnessCheckpoint{std::make_shared<const Json>(std::move(document))});
            co_await std::move(pending1);
        } catch (...) {
            // A failure in the callback, such as a checkpoint save that throws, is passed to the
            // reply as an error of its stream instead of escaping from the spawned task.
            self->events.addError(std::current_exception());
        }
    }

    StreamController<LocalAiStreamEvent> events;
    AiHarnessBoundaryCallback onBoundary;
    AiHarnessPreparedCallback onPrepared;
    bool running = false;
    bool restarted = false;
    bool holdCards = false;
    Completer<> cardsRead;
    Completer<> cardsReleased;
};

// A step of the reply's preparation the engine can hold until the test lets it go on.
enum class HeldStep { none, model, scope, assembly };

// Gives each reply the same harness and service, and can pause or fail its preparation. Tests set
// the public members before the run reaches the step concerned.
class FakeEngine final : public AiChatReplyEngine {
  public:
    Task<AiChatRunModel> chooseModel(std::shared_ptr<const AiChatTurnInputs>,
                                     std::optional<CloudChatModel> cloud) override {
        // The hold comes before the error check, so a test can stop the run here and still set
        // `chooseError` before letting it go on.
        co_await holdAt(HeldStep::model);
        if (chooseError) {
            std::rethrow_exception(chooseError);
        }
        AiChatRunModel model;
        model.cloudModel = cloud;
        model.model.id = "tiny";
        model.reviewScore = reviewScore;
        co_return model;
    }
    AiChatPreparedRun prepare(const AiChatTurnInputs&, const AiChatRunModel& model,
                              const std::string&) override {
        AiChatPreparedRun run;
        // Also kept in a member, so a test can reach the pipeline of the latest run. It is null
        // until the first prepare().
        pipeline = std::make_shared<AiTurnGenerationPipeline>(service, model.model.id);
        run.pipeline = pipeline;
        return run;
    }
    Task<AiChatSensitiveScope> sensitiveScope(std::string,
                                              std::shared_ptr<const AiChatTurnInputs>) override {
        co_await holdAt(HeldStep::scope);
        co_return AiChatSensitiveScope{};
    }
    Task<AiChatAssembledTurn> assemble(AiChatAssembly assembly) override {
        co_await holdAt(HeldStep::assembly);
        // Recorded before the error is thrown, so a test can look at what the runner passed in
        // even when assembly fails.
        assembled = assembly;
        AiChatAssembledTurn turn;
        turn.harness = harness;
        turn.turn.conversationId = assembly.conversationId;
        turn.usage = 321;
        if (assemblyError) {
            std::rethrow_exception(assemblyError);
        }
        co_return turn;
    }

    std::shared_ptr<ScriptedHarness> harness = std::make_shared<ScriptedHarness>();
    std::shared_ptr<NullTurnService> service = std::make_shared<NullTurnService>();
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
    std::optional<AiChatAssembly> assembled;
    std::exception_ptr chooseError;
    std::exception_ptr assemblyError;
    std::optional<int> reviewScore;
    // The step to hold, and the one the run waits in now.
    HeldStep hold = HeldStep::none;
    // Goes back to none once the run continues, so a test can check that the run has really
    // arrived at the held step before it acts.
    HeldStep waitingIn = HeldStep::none;
    Completer<> released;

  private:
    // Returns at once unless this is the step chosen in `hold`. Otherwise the run stays suspended
    // until the test completes `released`, which leaves time to stop it or change its state in
    // between.
    Task<void> holdAt(HeldStep step) {
        if (hold != step) {
            co_return;
        }
        waitingIn = step;
        co_await released.future();
        waitingIn = HeldStep::none;
    }
};

// One controller's worth of run machinery over the fakes, on a manual clock.
struct ReplyRig {
    // Callbacks made here capture `this`, and the writer and the runner point to `host`, so a rig
    // must not be copied or moved.
    ReplyRig();
    AiChatCheckpointWriter::Dependencies writerDeps();
    AiChatStreamHandler::Dependencies handlerDeps();
    // Starts the run; it goes as far as it can without the test.
    void start(std::string text = "hello", std::optional<AiTurnCheckpoint> restored = {});
    // Read by start() when it makes the inputs, so it has to be set before that call.
    std::string modelId;
    // Runs everything ready on the main loop.
    static void pump();
    void text(std::string piece);
    // Moves the clock (timers fire) and lets the run go on.
    void advance(std::chrono::milliseconds by);
    void stop();
    AiTurnCheckpoint runningCheckpoint(std::string replyId = "7") const;

    // One log for both the store and the rows, so their writes appear in a single order. Declared
    // before them because their initialisers copy the pointer.
    std::shared_ptr<WriteLog> log = std::make_shared<WriteLog>();
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    AiCheckpointClock clock;
    ProviderContainer container;
    std::shared_ptr<AiChatReplyState> state = std::make_shared<AiChatReplyState>();
    FakeHost host;
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>(log);
    std::shared_ptr<FakeRows> rows = std::make_shared<FakeRows>(log);
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<AiChatCheckpointWriter> writer;
    std::shared_ptr<AiChatReplyRunner> runner;
    // Set whether the run returned or threw; `escaped` is non-null only in the second case. Both
    // need to be checked to know that a run ended well.
    bool finished = false;
    std::exception_ptr escaped;
    // Counts the calls of the state's `onChanged`.
    int notifications = 0;
};

}  // namespace kestrova::ai::testing
