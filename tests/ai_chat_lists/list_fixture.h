// A chat database file with a few conversations, and the list actions over it with recording
// fakes for the panel (notices, dialogs, sync, runs).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/lists/ai_chat_list_actions.h"
#include "features/ai/chat/services/ai_chat_settings_store.h"
#include "support/drain_tasks.h"
#include "support/temp_dir.h"

namespace kestrova::ai::testing {

// Lets plain test bodies and helpers call functions that return a Task and use the result at once.
// The task is taken over by the call, so it can be waited for only once.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Describes a chat by how long ago things happened, so a larger number means older. Left at the
// defaults it is a chat updated just now, neither archived, sensitive nor pinned. The tests name
// the fields in their initialisers, which C++ accepts only in the order of declaration, so moving
// a field breaks them.
struct ChatSpec {
    std::string id;
    std::optional<std::string> title;
    std::int64_t secondsAgo = 0;
    bool archived = false;
    bool sensitive = false;
    std::optional<std::int64_t> pinnedSecondsAgo{};
};

// Holds the real database, settings store and unread marks, and fakes for the panel. The fakes
// take their answers from the fields below and write down what they were told, so a test steers by
// setting fields and checks by reading them.
class ListFixture : public ::testing::Test {
  protected:
    // The order matters: ports() copies the shared pointers as they are at that moment, so the
    // database, the settings and the unread marks have to exist before the actions are created.
    void SetUp() override {
        db = std::make_shared<db::AppDatabase>((dir.path() / "chats.sqlite").string());
        db::installSchemaCreation(*db);
        prefs = std::make_shared<PreferencesStore>(dir.path() / "prefs");
        // The function keeps its own pointer to the preferences, independent of the fixture's
        // field.
        settings = std::make_shared<AiChatSettingsStore>([p = prefs] { return p; });
        unread = std::make_shared<AiChatUnreadReplies>(AiChatUnreadReplies::Storage{});
        actions = AiChatListActions::create(ports());
    }
    // Detached tasks, such as an undo, may still use the actions and the database, so they are
    // finished first. The database is closed last.
    void TearDown() override {
        kestrova::testing::drainDetachedTasks();
        actions.reset();
        wait(db->close());
    }

    // The functions read the fixture's fields when they are called, so changing panel or
    // nameAnswer later still takes effect. The result is a separate value, which lets a test
    // replace single ports for an actions object of its own.
    AiChatListActionPorts ports() {
        AiChatListActionPorts p;
        p.database = db;
        p.panelShown = [this] { return panel; };
        p.notice = [this](AiChatListNotice n) { notices.push_back(std::move(n)); };
        // An empty sink stands for an overlay that is gone. rootAlive is looked at only here, when
        // the sink is asked for, and not when a notice is sent.
        p.rootNotice = [this]() -> AiChatNoticeSink {
            if (!rootAlive) {
                return {};
            }
            return [this](AiChatListNotice n) { rootNotices.push_back(std::move(n)); };
        };
        // Records the title before answering, so refused questions are counted too. A coroutine
        // lambda reads its captures through the lambda object, so the port must live as long as
        // the task it returned.
        p.confirm = [this](AiChatConfirmText text) -> Task<bool> {
            confirmations.push_back(text.title);
            co_return confirmAnswer;
        };
        p.askName = [this](std::string current) -> Task<std::optional<std::string>> {
            askedNames.push_back(current);
            co_return nameAnswer;
        };
        p.chatSync = [this](std::string reason) { syncs.push_back(std::move(reason)); };
        p.sensitiveHidden = [this] { return sensitiveHidden; };
        p.shownConversation = [this] { return shown; };
        // Acts like the panel: after this call no stored conversation is on show.
        p.openFreshChat = [this] {
            ++freshChats;
            shown.reset();
        };
        // The id is taken by value because it is still needed after the co_await.
        p.forgetRuns = [this](std::string id) -> Task<void> {
            // The rows must still be live while the run is being stopped.
            const std::optional<db::AiChat> row = co_await db::getAiChatByConversationId(*db, id);
            forgotten.push_back(id + (row && row->deleted ? ":deleted" : ""));
        };
        p.forgetPanelMemory = [this](const std::string& id) { panelForgot.push_back(id); };
        p.settingsStore = settings;
        p.unread = unread;
        return p;
    }

    void exec(const std::string& sql) { wait(db->customUpdate(sql, {}, {{"ai_chats"}})); }

    // Creates the row first and then overwrites its times and flags with SQL, since a chat made
    // the normal way could not be old. Times are stored in whole seconds: with secondsAgo = 300,
    // updated_at becomes now minus 300. The id is joined in unescaped, so it must not hold a
    // quote.
    void addChat(const ChatSpec& spec) {
        wait(db::ensureAiChat(*db, spec.id, spec.title));
        const std::int64_t now = DateTime::nowUtc().epochMicros / 1'000'000;
        std::string sql =
            "UPDATE ai_chats SET updated_at = " + std::to_string(now - spec.secondsAgo) +
            ", archived = " + (spec.archived ? "1" : "0") +
            ", is_sensitive = " + (spec.sensitive ? "1" : "0") + ", pinned_at = " +
            (spec.pinnedSecondsAgo ? std::to_string(now - *spec.pinnedSecondsAgo)
                                   : std::string("NULL")) +
            " WHERE conversation_id = '" + spec.id + "'";
        exec(sql);
    }

    std::int64_t addMessage(const std::string& conversationId, const std::string& text) {
        return wait(db::insertAiChatMessage(*db, {.conversationId = conversationId,
                                                  .role = "user",
                                                  .content = text,
                                                  .status = "complete"}));
    }

    // Reads the row afresh on each call and also returns chats marked as deleted, which the delete
    // tests rely on. For an unknown id it is empty, so use -> only for a chat that was added.
    std::optional<db::AiChat> row(const std::string& id) {
        return wait(db::getAiChatByConversationId(*db, id));
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& n : notices) {
            out.push_back(n.message);
        }
        return out;
    }

    // Declared first and therefore destroyed last, so the directory outlives the objects that keep
    // files in it.
    kestrova::testing::TempDir dir;
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<AiChatSettingsStore> settings;
    std::shared_ptr<AiChatUnreadReplies> unread;
    std::shared_ptr<AiChatListActions> actions;

    bool panel = true;
    bool rootAlive = true;
    bool confirmAnswer = true;
    bool sensitiveHidden = false;
    // What the name dialog returns; left empty it acts as a cancelled dialog.
    std::optional<std::string> nameAnswer;
    std::optional<std::string> shown;
    int freshChats = 0;
    std::vector<AiChatListNotice> notices;
    std::vector<AiChatListNotice> rootNotices;
    std::vector<std::string> confirmations;
    std::vector<std::string> askedNames;
    std::vector<std::string> syncs;
    std::vector<std::string> forgotten;
    std::vector<std::string> panelForgot;
};

}  // namespace kestrova::ai::testing
