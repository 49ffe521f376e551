// The list actions on a database file: what each writes, says and syncs, the no-ops, the
// archive undo, the deletes and their tidy-up, and the failures they catch.
#include <gtest/gtest.h>

#include "db/tables/ai_chat_watches.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"
#include "list_fixture.h"

namespace kestrova::ai::testing {
namespace {

using AiChatListActionsTest = ListFixture;

// The query has to name its column n, because the value is read by that name. A result with no
// rows counts as 0 instead of reading from an empty list.
std::int64_t count(db::AppDatabase& db, const std::string& sql) {
    const auto rows = wait(db.customSelect(sql));
    return rows.empty() ? 0 : rows.front().read<std::int64_t>("n");
}

// Puts in one checkpoint and one journal row for turn t1, the traces of a run that a delete has to
// clear. The id is joined into the SQL unescaped, so it must not hold a quote. The delete test
// calls this twice for the same chat, the second time only after it has seen the first rows go.
void addTurnRows(db::AppDatabase& db, const std::string& id) {
    wait(db.customUpdate(
        "INSERT INTO ai_turn_checkpoints (conversation_id, turn_id, reply_message_id, "
        "format_version, status, created_at, updated_at, revision, checkpoint_json) VALUES ('" +
            id + "', 't1', 'm1', 1, 'running', 0, 0, 1, '{}')",
        {}, {{"ai_turn_checkpoints"}}));
    wait(
        db.customUpdate("INSERT INTO ai_turn_journal (conversation_id, turn_id, sequence, "
                        "event_json) VALUES ('" +
                            id + "', 't1', 1, '{}')",
                        {}, {{"ai_turn_journal"}}));
}

// Takes the first list the watch delivers and stops there, so each call reads the current state.
// The ids keep the order of the query, which is what the pin test compares.
std::vector<std::string> recentIds(db::AppDatabase& db, bool includeSensitive) {
    std::vector<std::string> out;
    for (const auto& chat : wait(db::watchActiveAiChats(db, includeSensitive).first())) {
        out.push_back(chat.conversationId);
    }
    return out;
}

// The four ages give an order that differs from the order of insertion, so a right answer has to
// come from sorting. The row's version shows whether a call wrote anything.
TEST_F(AiChatListActionsTest, PinAndUnpinOrderTheListAndAlwaysConfirmALiveChat) {
    addChat({.id = "old", .title = "Old", .secondsAgo = 500});
    addChat({.id = "mid", .title = "Mid", .secondsAgo = 300});
    addChat({.id = "new", .title = "New", .secondsAgo = 100});
    addChat({.id = "early-pin", .title = "Early", .secondsAgo = 900, .pinnedSecondsAgo = 800});

    wait(actions->setPinned("old", true));
    // Pinned chats come first, the latest pin on top: "old" was pinned just now, "early-pin" 800
    // seconds ago. The rest follow by last update, "new" at 100 seconds before "mid" at 300. The
    // age of "old" itself, 500 seconds, no longer matters.
    EXPECT_EQ(recentIds(*db, true), (std::vector<std::string>{"old", "early-pin", "new", "mid"}));
    const std::int64_t version = row("old")->version;

    // Already pinned: nothing written, the notice and sync all the same.
    wait(actions->setPinned("old", true));
    EXPECT_EQ(row("old")->version, version);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Chat pinned", "Chat pinned"}));
    EXPECT_EQ(syncs, (std::vector<std::string>{"conversation-pinned", "conversation-pinned"}));

    wait(actions->setPinned("old", false));
    EXPECT_EQ(notices.back().message, "Chat unpinned");
    EXPECT_EQ(syncs.back(), "conversation-unpinned");
    // Unpinned, it falls back into updated_at order (it was touched by the unpin).
    EXPECT_EQ(recentIds(*db, true).front(), "early-pin");

    // A chat deleted elsewhere, or never there, is not reported as pinned.
    exec("UPDATE ai_chats SET deleted = 1 WHERE conversation_id = 'mid'");
    // Emptied so that the checks below speak only of the two calls that follow.
    notices.clear();
    syncs.clear();
    wait(actions->setPinned("mid", true));
    wait(actions->setPinned("nowhere", true));
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(syncs.empty());
    // The deleted row can still be read here, and its pin is still unset: the call wrote nothing
    // to it.
    EXPECT_FALSE(row("mid")->pinnedAt);
}

// First the answers that must change nothing, then a real rename, then a chat that is gone, then a
// closed panel. The steps build on each other: the title stored by the real rename is the one that
// must survive the later attempt.
TEST_F(AiChatListActionsTest, RenameNoOpsAndTheStoredTitle) {
    addChat({.id = "c", .title = "Trip plan"});
    // currentTitle is what the caller passes as the title on show, answer is what the dialog gives
    // back. An answer of nullopt means the dialog was cancelled, which differs from a blank text.
    struct Case {
        std::optional<std::string> currentTitle;
        std::optional<std::string> answer;
        const char* why;
    } noOps[] = {
        {std::string("Trip plan"), std::nullopt, "cancelled"},
        {std::string("Trip plan"), std::string("   "), "blank"},
        {std::string("Trip plan"), std::string("  Trip plan "), "same after trimming"},
        // The row showed an older title; the stored one already is the answer.
        {std::string("Stale"), std::string("Trip plan"), "same as stored"},
    };
    // Read once before the loop, so a write by any of the cases would show in each check after it.
    const std::int64_t version = row("c")->version;
    for (const Case& c : noOps) {
        nameAnswer = c.answer;
        wait(actions->rename("c", c.currentTitle));
        EXPECT_TRUE(notices.empty()) << c.why;
        EXPECT_EQ(row("c")->version, version) << c.why;
    }
    EXPECT_TRUE(syncs.empty());

    // Without a current title the stored one is offered, trimmed.
    exec("UPDATE ai_chats SET title = '  Trip plan  ' WHERE conversation_id = 'c'");
    // The spaces around the answer must not reach the database: "  Lisbon in May " is stored as
    // "Lisbon in May".
    nameAnswer = "  Lisbon in May ";
    wait(actions->rename("c"));
    EXPECT_EQ(askedNames.back(), "Trip plan");
    EXPECT_EQ(row("c")->title, std::optional<std::string>("Lisbon in May"));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Chat renamed"}));
    EXPECT_EQ(syncs, (std::vector<std::string>{"conversation-renamed"}));

    // Gone meanwhile: no write, no success.
    exec("UPDATE ai_chats SET deleted = 1 WHERE conversation_id = 'c'");
    nameAnswer = "Another";
    wait(actions->rename("c", std::string("Lisbon in May")));
    // The single message is the "Chat renamed" from the step before, so this attempt added none.
    EXPECT_EQ(messages().size(), 1U);
    EXPECT_EQ(row("c")->title, std::optional<std::string>("Lisbon in May"));

    // The panel closed before the dialog: nothing is asked.
    askedNames.clear();
    // nameAnswer still holds "Another", so a dialog opened by mistake would get a usable answer.
    // The empty askedNames proves that none was opened.
    panel = false;
    wait(actions->rename("c", std::string("x")));
    EXPECT_TRUE(askedNames.empty());
}

// Covers the chat that is on show when it is archived: the panel must move on to a fresh chat, and
// the undo must bring back the row without moving the panel again.
TEST_F(AiChatListActionsTest, ArchiveTheOpenChatThenUndoWithinTheWindow) {
    addChat({.id = "open", .title = "Open one"});
    addChat({.id = "other", .title = "Other"});
    // Makes "open" the conversation on show, which is the reason a fresh chat is opened below.
    shown = "open";
    wait(actions->archive("open"));
    EXPECT_TRUE(row("open")->archived);
    EXPECT_EQ(freshChats, 1);
    ASSERT_EQ(notices.size(), 1U);
    // A copy, not a reference: the undo adds another notice to the same vector, which may move its
    // elements while the action is still in use.
    const AiChatListNotice archived = notices.front();
    EXPECT_EQ(archived.message, "Chat archived");
    EXPECT_EQ(archived.duration, std::chrono::milliseconds(3000));
    EXPECT_EQ(archived.actionLabel, std::optional<std::string>("Undo"));
    EXPECT_EQ(syncs, (std::vector<std::string>{"conversation-archived"}));
    EXPECT_EQ(recentIds(*db, true), (std::vector<std::string>{"other"}));

    // The action returns nothing to wait for; the undo runs as a detached task. Without the drain
    // on the next line the checks could look at the row before it is written.
    archived.onAction();
    kestrova::testing::drainDetachedTasks();
    EXPECT_FALSE(row("open")->archived);
    EXPECT_EQ(notices.back().message, "Archive undone");
    EXPECT_EQ(syncs.back(), "conversation-archive-undone");
    EXPECT_EQ(freshChats, 1);  // the fresh chat stays open
    // The fake for the fresh chat cleared this field, and the undo does not set it back to "open".
    EXPECT_EQ(shown, std::nullopt);
}

// Walks through three moments at which the panel can be gone: after the archive, after the archive
// with the app's overlay gone too, and before the archive is done. The write happens in all three;
// what differs is where a notice may appear.
TEST_F(AiChatListActionsTest, ArchiveUndoOutlivesThePanel) {
    addChat({.id = "c", .title = "Chat"});
    wait(actions->archive("c"));
    const AiChatListNotice archived = notices.back();
    // Closed after the archive notice was shown, so the undo has to report through the root sink
    // and not through the panel's own notice.
    panel = false;
    archived.onAction();
    kestrova::testing::drainDetachedTasks();
    EXPECT_FALSE(row("c")->archived);
    ASSERT_EQ(rootNotices.size(), 1U);
    EXPECT_EQ(rootNotices.front().message, "Archive undone");

    // Once the app's overlay is gone too, the undo still writes but says nothing.
    panel = true;
    // Both flags must be true at this point, because the root sink is handed out during this call
    // and the fake checks rootAlive only then.
    wait(actions->archive("c"));
    const AiChatListNotice again = notices.back();
    panel = false;
    rootAlive = false;
    // The sink was taken when the archive started; the app's own sink decides whether it can
    // still show anything.
    again.onAction();
    kestrova::testing::drainDetachedTasks();
    EXPECT_FALSE(row("c")->archived);
    // One notice from each undo. The fake sink, once handed out, goes on recording whatever
    // rootAlive says later.
    EXPECT_EQ(rootNotices.size(), 2U);

    // Closed before the write ended: the chat stays archived and nothing shows.
    notices.clear();
    rootNotices.clear();
    // panel is false before the call even starts, so the write does not depend on it; only the
    // notice does.
    wait(actions->archive("c"));
    EXPECT_TRUE(row("c")->archived);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(rootNotices.empty());

    // A chat that is gone is not reported as archived.
    panel = true;
    wait(actions->archive("nowhere"));
    EXPECT_TRUE(notices.empty());
}

TEST_F(AiChatListActionsTest, RestoreBringsAChatBack) {
    addChat({.id = "a", .title = "Archived", .archived = true});
    wait(actions->restore("a"));
    EXPECT_FALSE(row("a")->archived);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Chat restored"}));
    EXPECT_EQ(syncs, (std::vector<std::string>{"conversation-restored"}));
}

// Sets up one thing of each kind that a delete has to deal with: messages, turn rows, an unread
// mark, stored model settings and the panel showing the chat. The first attempt is cancelled and
// must leave them alone, the second must clear them.
TEST_F(AiChatListActionsTest, DeleteStopsTheRunFirstThenTombstonesAndForgets) {
    addChat({.id = "c", .title = "Running"});
    addMessage("c", "question one");
    addMessage("c", "question two");
    addTurnRows(*db, "c");
    unread->markUnread("c", 7);
    wait(settings->save("c", AiChatModelSettings{}));
    shown = "c";

    // A refused dialog has to end the action before the run is stopped, hence the check on
    // forgotten as well as on the row.
    confirmAnswer = false;
    wait(actions->remove("c"));
    EXPECT_FALSE(row("c")->deleted);
    EXPECT_TRUE(forgotten.empty());

    confirmAnswer = true;
    wait(actions->remove("c"));
    // Two titles, because the fake records the question before it answers, so the cancelled
    // attempt counts too.
    EXPECT_EQ(confirmations, (std::vector<std::string>{"Delete chat?", "Delete chat?"}));
    // The fake adds ":deleted" to the id when it finds the row already marked as deleted. A bare
    // "c" therefore proves the order: stop the run first, mark the row afterwards. A run that is
    // still going could otherwise write to a deleted chat.
    EXPECT_EQ(forgotten, (std::vector<std::string>{"c"}));  // still live while stopping
    EXPECT_TRUE(row("c")->deleted);
    EXPECT_FALSE(row("c")->archived);
    // Messages are marked, not removed: none is live any more, but the next check still finds both
    // rows.
    EXPECT_EQ(count(*db,
                    "SELECT COUNT(*) AS n FROM ai_chat_messages WHERE conversation_id = 'c' "
                    "AND deleted = 0"),
              0);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM ai_chat_messages WHERE conversation_id = 'c'"),
              2);
    // Turn rows are really removed, unlike the messages. No filter is needed, as "c" is the only
    // chat here that has any.
    EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM ai_turn_checkpoints"), 0);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM ai_turn_journal"), 0);
    EXPECT_FALSE(unread->contains("c"));
    EXPECT_TRUE(wait(settings->loadAll()).empty());
    EXPECT_EQ(panelForgot, (std::vector<std::string>{"c"}));
    // shown was "c", so the panel had to leave the deleted chat. The cancelled attempt did not
    // open a fresh one, or this would be 2.
    EXPECT_EQ(freshChats, 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Chat deleted"}));
    EXPECT_EQ(syncs, (std::vector<std::string>{"conversation-deleted"}));

    // Deleted elsewhere already: its turn rows and memories still go, and it says so.
    addTurnRows(*db, "c");
    unread->markUnread("c", 9);
    wait(actions->remove("c"));
    EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM ai_turn_checkpoints"), 0);
    EXPECT_FALSE(unread->contains("c"));
    EXPECT_EQ(notices.back().message, "Chat deleted");
}

// Four chats, of which only the archived ones may go, and the sensitive one only once it is no
// longer hidden. The later steps use what the earlier ones left over.
TEST_F(AiChatListActionsTest, DeleteAllArchivedRespectsHiddenSensitiveChats) {
    addChat({.id = "a1", .title = "One", .archived = true});
    addChat({.id = "a2", .title = "Two", .archived = true});
    addChat({.id = "secret", .title = "Secret", .archived = true, .sensitive = true});
    addChat({.id = "live", .title = "Live"});
    unread->markUnread("a1", 3);

    sensitiveHidden = true;
    wait(actions->removeAllArchived());
    EXPECT_EQ(confirmations, (std::vector<std::string>{"Delete all archived chats?"}));
    // One call for each chat that is deleted, "a1" and "a2"; the hidden chat's runs are left alone
    // as well.
    EXPECT_EQ(forgotten.size(), 2U);
    EXPECT_TRUE(row("a1")->deleted);
    EXPECT_TRUE(row("a2")->deleted);
    EXPECT_FALSE(row("secret")->deleted);
    EXPECT_FALSE(row("live")->deleted);
    // The number covers only what was really deleted, so the notice does not give away that a
    // hidden archived chat exists.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Deleted 2 archived chats"}));
    EXPECT_EQ(syncs, (std::vector<std::string>{"archived-conversations-deleted"}));
    // Unlike a single delete, the marks stay.
    EXPECT_TRUE(unread->contains("a1"));

    // Now "secret" is the single archived chat left, which also brings out the singular form of
    // the notice.
    sensitiveHidden = false;
    wait(actions->removeAllArchived());
    EXPECT_TRUE(row("secret")->deleted);
    EXPECT_EQ(notices.back().message, "Deleted 1 archived chat");

    wait(actions->removeAllArchived());
    EXPECT_EQ(notices.back().message, "No archived chats to delete");
    // The two syncs are those of the two rounds that deleted something.
    EXPECT_EQ(syncs.size(), 2U);  // no sync for none

    // A new archived chat is needed here, since with none left a refused dialog would have nothing
    // to spare.
    addChat({.id = "a3", .title = "Three", .archived = true});
    confirmAnswer = false;
    wait(actions->removeAllArchived());
    EXPECT_FALSE(row("a3")->deleted);
}

// A broken database: every action catches its error and shows it instead of throwing.
TEST_F(AiChatListActionsTest, FailuresAreCaughtAndShown) {
    addChat({.id = "c", .title = "Chat"});
    wait(actions->archive("c"));
    // The undo has to be obtained while the table still exists. It is kept for the end, where it
    // must fail in the same quiet way as the others.
    const AiChatListNotice archived = notices.back();
    exec("DROP TABLE ai_chats");
    notices.clear();
    syncs.clear();
    // Without an answer the rename would count as cancelled and end without a notice; with one it
    // goes on to the database and fails there.
    nameAnswer = "New name";
    // Each case holds a function and not a finished task, so the action starts inside the loop,
    // after the notices have been emptied.
    const struct {
        std::function<Task<void>()> run;
        const char* message;
    } cases[] = {
        {[&] { return actions->setPinned("c", true); }, "Unable to pin chat"},
        {[&] { return actions->setPinned("c", false); }, "Unable to unpin chat"},
        {[&] { return actions->rename("c", std::string("Chat")); }, "Unable to rename chat"},
        {[&] { return actions->archive("c"); }, "Unable to archive chat"},
        {[&] { return actions->restore("c"); }, "Unable to restore chat"},
        {[&] { return actions->remove("c"); }, "Unable to delete chat"},
        {[&] { return actions->removeAllArchived(); }, "Unable to delete archived chats"},
    };
    for (const auto& c : cases) {
        notices.clear();
        EXPECT_NO_THROW(wait(c.run())) << c.message;
        // Exactly one notice: an action must neither fail silently nor report success next to the
        // error. ASSERT, because the next lines read the first element.
        ASSERT_EQ(notices.size(), 1U) << c.message;
        EXPECT_EQ(notices.front().message, c.message);
        EXPECT_TRUE(notices.front().isError) << c.message;
    }
    notices.clear();
    archived.onAction();
    kestrova::testing::drainDetachedTasks();
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices.front().message, "Unable to undo archive");
    // syncs was emptied before the first case and not since, so this covers the seven actions and
    // the undo together: a failed write asks for no sync.
    EXPECT_TRUE(syncs.empty());
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

// Runs the menu entries through a second actions object that shares the fixture's database and
// fakes, with the port for the chat settings added.
TEST_F(AiChatListActionsTest, ConversationMenuDispatch) {
    addChat({.id = "c", .title = "Chat"});
    std::vector<std::string> settingsOpened;
    AiChatListActionPorts p = ports();
    p.openChatSettings = [&](const std::string& id) { settingsOpened.push_back(id); };
    auto menu = AiChatListActions::create(p);
    using A = AiConversationMenuAction;
    wait(menu->dispatch(A::pin, std::nullopt));  // no conversation: nothing
    wait(menu->dispatch(A::pin, std::string()));
    EXPECT_TRUE(notices.empty());
    // This entry only hands the id to its port. It shows no notice, which is why the list of
    // messages at the end has five entries for six actions.
    wait(menu->dispatch(A::editModelSettings, std::string("c")));
    EXPECT_EQ(settingsOpened, (std::vector<std::string>{"c"}));
    wait(menu->dispatch(A::pin, std::string("c")));
    wait(menu->dispatch(A::unpin, std::string("c")));
    nameAnswer = "Renamed";
    wait(menu->dispatch(A::rename, std::string("c")));
    EXPECT_EQ(askedNames, (std::vector<std::string>{"Chat"}));  // the stored title
    wait(menu->dispatch(A::archive, std::string("c")));
    // The chat is already archived at this point, so this also shows that an archived chat can be
    // deleted from the menu.
    wait(menu->dispatch(A::remove, std::string("c")));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Chat pinned", "Chat unpinned", "Chat renamed",
                                                    "Chat archived", "Chat deleted"}));
}

// The coordinator answers the runs, the shown conversation and the fresh chat.
TEST_F(AiChatListActionsTest, BoundToARunCoordinator) {
    addChat({.id = "open", .title = "Open chat"});
    AiChatRunCoordinatorPorts cp;
    cp.database = db;
    // Every controller the coordinator makes works on the same database file as the list actions,
    // so both see the same rows.
    cp.controllerPorts = [this](const std::string& executorId) {
        AiChatSessionPorts s;
        s.executorId = executorId;
        s.database = db;
        return s;
    };
    auto coordinator = AiChatRunCoordinator::create(cp);
    wait(coordinator->ready());
    wait(coordinator->openConversation(std::string("open")));
    ASSERT_EQ(coordinator->current()->conversationId(), std::optional<std::string>("open"));

    AiChatListActionPorts p = ports();
    // The fakes for these four ports are cleared first, so that what is checked below comes from
    // the coordinator and not from the fixture.
    p.forgetRuns = {};
    p.shownConversation = {};
    p.openFreshChat = {};
    p.chatSync = {};
    bindAiChatListPortsToCoordinator(p, coordinator);
    auto bound = AiChatListActions::create(p);
    wait(bound->remove("open"));
    // Lets detached work started by the delete finish before the coordinator is asked about its
    // state.
    kestrova::testing::drainDetachedTasks();
    EXPECT_TRUE(row("open")->deleted);
    // The coordinator has let go of the deleted chat's controller, and the next check shows that
    // the current one has moved to another conversation.
    EXPECT_EQ(coordinator->controllerFor("open"), nullptr);
    EXPECT_NE(coordinator->current()->conversationId(), std::optional<std::string>("open"));
    EXPECT_EQ(notices.back().message, "Chat deleted");
    // Done before the test body ends, because TearDown closes the database that the controllers
    // share.
    coordinator->dispose();
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

// The recent list holds the first 200 chats of its order; the search looks only at those.
TEST_F(AiChatListActionsTest, RecentListKeepsTwoHundredAndSearchesThose) {
    // Ages run from 2050 seconds for c0 down to 10 seconds for c204, so a higher number means a
    // more recent chat and the order is free of ties.
    for (int i = 0; i < 205; ++i) {
        addChat({.id = "c" + std::to_string(i),
                 .title = (i == 0 ? std::string("Oldest topic") : "Chat " + std::to_string(i)),
                 .secondsAgo = (205 - i) * 10});
    }
    // c0 is the oldest; the five oldest fall out.
    const auto chats = wait(db::watchActiveAiChats(*db, true).first());
    ASSERT_EQ(chats.size(), 200U);
    EXPECT_EQ(chats.front().conversationId, "c204");
    // "Oldest topic" is the title of c0, which does exist in the database. It is not found because
    // c0 to c4 lie beyond the 200 that were loaded.
    EXPECT_TRUE(filterAiChats(chats, "oldest").empty());
    EXPECT_EQ(filterAiChats(chats, "chat 20").size(), 6U);  // "Chat 20", "Chat 200" … "Chat 204"
}

}  // namespace
}  // namespace kestrova::ai::testing
