// A session controller over a private in-memory database with the whole schema, a real settings
// store in a temporary folder, the real checkpoint store, and a scripted reply run that makes the
// assistant row, streams a fixed text and, when asked to, holds until it is stopped.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "core/async/timer.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/sql_value.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "support/temp_dir.h"
#include "support/wait_bound.h"

namespace kestrova::ai::testing {

// Declared ahead because the run and its starter refer to each other; the bodies of run and stop
// follow once both types are complete.
struct ScriptedReplies;

// Keeps a plain reference to its starter, which must therefore outlive it. The message id is empty
// until the row is inserted, and completed turns true only after the final row write.
class ScriptedRun : public AiChatReplyRun {
  public:
    ScriptedRun(ScriptedReplies& owner, AiChatReplyTurn request,
                std::shared_ptr<AiChatReplyOwner> host)
        : owner_(owner), request_(std::move(request)), host_(std::move(host)) {}
    Task<void> run() override;
    std::optional<std::int64_t> messageId() const override { return messageId_; }
    std::string partialText() const override { return partial_; }
    Task<void> stop(std::string reason) override;
    bool completed() const override { return completed_; }
    Task<void> releaseLease() override { co_return; }

  private:
    ScriptedReplies& owner_;
    AiChatReplyTurn request_;
    std::shared_ptr<AiChatReplyOwner> host_;
    std::optional<std::int64_t> messageId_;
    std::string partial_;
    bool completed_ = false;
    // Opened by stop, awaited by run only when hold is set. If the stop comes first, the wait
    // passes straight through.
    Completer<> gate_;
};

// The script shared by the runs it creates. They read its fields while running, not when created,
// so a field can be set until the run reaches the step that uses it; db must be set before the
// first run.
struct ScriptedReplies : AiChatReplyStarter {
    std::shared_ptr<AiChatReplyRun> create(AiChatReplyTurn request,
                                           std::shared_ptr<AiChatReplyOwner> host) override {
        // Copied before the move on the next line; in the reverse order the test would record a
        // moved-from request.
        requests.push_back(request);
        return std::make_shared<ScriptedRun>(*this, std::move(request), std::move(host));
    }
    std::shared_ptr<db::AppDatabase> db;
    std::vector<AiChatReplyTurn> requests;
    std::string streamed = "Hello";
    bool hold = false;
    std::optional<std::string> failWith;  // the run fails after making its row
    int stops = 0;
    std::vector<std::string> stopReasons;
    Completer<> streaming;
};

// Inserts the row, reports its id, exposes the partial text and only then signals streaming, so a
// test woken by that signal finds both id and text ready. The final write, the completed flag and
// the end report follow only if the run neither failed nor was stopped.
inline Task<void> ScriptedRun::run() {
    db::NewAiChatMessage row{.conversationId = request_.conversationId,
                             .role = "assistant",
                             .content = "",
                             .status = "streaming"};
    Task<std::int64_t> insert = db::insertAiChatMessage(*owner_.db, std::move(row));
    const std::int64_t id = co_await std::move(insert);
    messageId_ = id;
    host_->replyStreaming(id);
    partial_ = owner_.streamed;
    // Completed once per starter: a second run on the same starter skips it, so the signal
    // announces only the first run.
    if (!owner_.streaming.isCompleted()) {
        owner_.streaming.complete();
    }
    // Fails after the streaming signal, so the row stays behind with empty content and status
    // "streaming", and the host gets no end report from this run.
    if (owner_.failWith) {
        throw std::runtime_error(*owner_.failWith);
    }
    if (owner_.hold) {
        co_await gate_.future();
    }
    // Checked after the hold, since a stop is what opens the gate. A stopped run leaves the row as
    // it is and reports no end, so it cannot overwrite what the stop wrote.
    if (host_->replyStopped()) {
        co_return;
    }
    db::AiChatMessageUpdate done{.messageId = id, .content = partial_, .status = "complete"};
    Task<void> write = db::updateAiChatMessage(*owner_.db, std::move(done));
    co_await std::move(write);
    completed_ = true;
    host_->replyEnded();
}

// Counts and records every call, but opens the gate only once. Opening it does not itself cancel
// the run: unless the host also reports the reply as stopped, the run goes on to complete.
inline Task<void> ScriptedRun::stop(std::string reason) {
    ++owner_.stops;
    owner_.stopReasons.push_back(std::move(reason));
    if (!gate_.isCompleted()) {
        gate_.complete();
    }
    co_return;
}

class SessionTest : public ::testing::Test {
  protected:
    SessionTest() {
        db::installSchemaCreation(*db);
        replies->db = db;
        ports.database = db;
        ports.settingsStore = settingsStore;
        ports.checkpointStore = checkpointStore;
        ports.replies = replies;
        // Errors and plain notices share one list; an error "x" is stored as "error: x", so tests
        // can tell them apart.
        ports.showNotice = [this](const std::string& message, bool isError) {
            notices.push_back((isError ? "error: " : "") + message);
        };
        // This and the ports below read the fixture's fields at each call, so a test can change
        // modelStatus or cloudAvailable midway. They capture the fixture itself and must not be
        // called after it is gone.
        ports.downloadState = [this](const std::string& id) {
            return LocalModelDownloadState{modelStatus, id, 0, std::nullopt};
        };
        ports.cloudAiAvailable = [this] { return cloudAvailable; };
        ports.sensitiveHidden = [this] { return sensitiveHidden; };
        ports.workspaceContext = [this] { return workspace; };
    }
    ~SessionTest() override {
        runUntilComplete(db->close());
        // The preferences flush what they still hold when the last owner lets go, before the
        // folder goes.
        ports = {};
        // The store's closure holds its own copy of prefs, so ports, store and prefs must all be
        // released before the last owner is gone.
        settingsStore.reset();
        prefs.reset();
    }

    template <typename T>
    static T wait(Task<T> task) {
        return runUntilComplete(std::move(task));
    }
    std::shared_ptr<AiChatSessionController> make() {
        auto controller = AiChatSessionController::create(ports);
        // Waits for the default settings, so a test never starts on a controller that is still
        // loading them.
        wait(controller->defaultSettingsLoaded());
        return controller;
    }
    // Lets the main loop deliver what is queued (watch emissions) until `done` holds, for at
    // most ten seconds: the bound is a time, not a number of turns, so a slow machine (or a
    // sanitizer build) gets the same time as a fast one.
    template <typename F>
    void settle(F done) {
        // Running out of time is not reported: settle just returns, so the caller must assert the
        // condition afterwards.
        const auto until = std::chrono::steady_clock::now() +
                           ::kestrova::test_waits::waitBound(std::chrono::seconds(10));
        while (!done() && std::chrono::steady_clock::now() < until) {
            wait([]() -> Task<void> { co_await delay(std::chrono::milliseconds(10)); }());
        }
    }
    std::vector<db::ResultRow> rows(std::string sql) {
        return wait(db->customSelect(std::move(sql)));
    }
    // Reads the first column of the first row. No rows makes at(0) throw, and an SQL null comes
    // back as "NULL", the same as a stored text of that spelling.
    std::string text(std::string sql) {
        const auto result = rows(std::move(sql));
        const auto& v = result.at(0).value(0);
        return db::isSqlNull(v) ? "NULL" : db::readAs<std::string>(v);
    }
    // The default condition "1" is true for every row, so the whole table is counted. COUNT yields
    // a row even for an empty table, so at(0) is valid.
    std::int64_t count(const std::string& table, const std::string& where = "1") {
        return db::readAs<std::int64_t>(
            rows("SELECT COUNT(*) FROM " + table + " WHERE " + where).at(0).value(0));
    }
    void exec(std::string sql) { wait(db->customStatement(std::move(sql))); }

    // Declaration order matters from here on: the checkpoint store is built from db, and prefs
    // from prefsDir. Destruction runs in reverse, so the folder outlives the stores that use it.
    std::shared_ptr<db::AppDatabase> db = std::make_shared<db::AppDatabase>(":memory:");
    kestrova::testing::TempDir prefsDir;
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<PreferencesStore>(prefsDir.path());
    std::shared_ptr<AiChatSettingsStore> settingsStore =
        std::make_shared<AiChatSettingsStore>([p = prefs] { return p; });
    std::shared_ptr<AiDatabaseTurnCheckpointStore> checkpointStore =
        std::make_shared<AiDatabaseTurnCheckpointStore>(db);
    std::shared_ptr<ScriptedReplies> replies = std::make_shared<ScriptedReplies>();
    AiChatSessionPorts ports;
    std::vector<std::string> notices;
    // The defaults describe a local model that is ready and no cloud access; a test changes only
    // what it needs.
    LocalModelDownloadStatus modelStatus = LocalModelDownloadStatus::ready;
    bool cloudAvailable = false;
    bool sensitiveHidden = false;
    AiChatWorkspaceContext workspace;
};

}  // namespace kestrova::ai::testing
