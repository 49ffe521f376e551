// DesktopNotificationClient with the scheduler, against NotificationsStandin on the private bus.
#include <glib.h>

#include <filesystem>

#include "../notifications/notification_fixture.h"
#include "core/platform/atomic_file.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "notifications_standin.h"
#include "services/notifications/desktop_notification_client.h"

namespace kestrova::notifications {
namespace {

using ::kestrova::testing::pumpUntil;
using testing::wait;
using tools::NotificationsStandin;

class DesktopNotifications : public testing::SchedulerFixture {
  protected:
    // Leaves the scheduler unstarted; each test that needs one calls startDesktop after adding its
    // notes. g_dir_make_tmp fills in the X's to get a unique folder and returns a string that
    // g_free must release. The fixture's clock is set to real time because the client and its
    // timers run on that here.
    DesktopNotifications() {
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("notify-XXXXXX", nullptr),
                                                     &g_free);
        folder_ = dir.get();
        clock = DateTime::nowUtc();
    }
    // The order matters: the scheduler is disposed and released while its client still exists,
    // then the client goes, and the folder with its pending file goes last. The error_code form of
    // remove_all reports failure without throwing, as a destructor needs.
    ~DesktopNotifications() override {
        if (scheduler) {
            scheduler->dispose();
        }
        scheduler.reset();
        desktopClient.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Each call makes a separate client on the same pending file, which is what lets one test act
    // out a restart.
    std::shared_ptr<services::DesktopNotificationClient> desktop() {
        return std::make_shared<services::DesktopNotificationClient>(
            services::DesktopNotificationOptions{.pendingFile = pendingFile(),
                                                 .clock = [] { return DateTime::nowUtc(); }});
    }
    // The scheduler over the real client, the real timers and the system clock.
    void startDesktop() {
        desktopClient = desktop();
        SchedulerDependencies deps;
        deps.database = db;
        deps.settings = settings;
        deps.client = desktopClient;
        deps.navigate = [this](NotificationNavigation go) { routes.push_back(std::move(go)); };
        scheduler = std::make_shared<LocalNotificationsScheduler>(std::move(deps));
        // The first pass runs before this returns: notes added beforehand are planned by then, and
        // missed ones are already shown.
        wait(scheduler->initialize());
    }
    // The id the service gave to the call at this position; at() throws if there were fewer calls.
    std::uint32_t serverId(std::size_t index) { return standin->notified().at(index).id; }
    std::filesystem::path pendingFile() const { return folder_ / "pending.json"; }

    // Created with the fixture, so the service is on the bus before a client looks for it. A test
    // that needs it absent resets it before startDesktop.
    std::unique_ptr<NotificationsStandin> standin = std::make_unique<NotificationsStandin>();
    std::shared_ptr<services::DesktopNotificationClient> desktopClient;

  private:
    std::filesystem::path folder_;
};

TEST_F(DesktopNotifications, ANotificationDueInTwoSecondsArrivesWithItsTextsAndHints) {
    addNote({.reminder = DateTime::nowUtc() + std::chrono::seconds(2), .context = "stretch"});
    startDesktop();
    // Planning alone must not show anything; the reminder is still about two seconds away. The
    // wait below allows eight for slow machines.
    EXPECT_TRUE(standin->notified().empty());
    ASSERT_TRUE(pumpUntil([&] { return !standin->notified().empty(); }, std::chrono::seconds(8)));
    const auto n = standin->notified().at(0);
    EXPECT_EQ(n.summary, "Plan");
    EXPECT_EQ(n.body, "stretch");
    EXPECT_EQ(n.appName, "Kestrova");
    EXPECT_EQ(n.hints.at("desktop-entry"), "app.kestrova");
    EXPECT_TRUE(n.hints.contains("category"));
    // Actions arrive as a flat list of key and label pairs, so a single action already takes two
    // entries, with its key first.
    ASSERT_GE(n.actions.size(), 2u);
    EXPECT_EQ(n.actions[0], "default");
    // A notification that has fired leaves the pending list, otherwise a restart would show it
    // again.
    EXPECT_TRUE(wait(desktopClient->pendingNotifications()).empty());
}

TEST_F(DesktopNotifications, DefaultActionOnAnEventOpensTheCalendar) {
    // Its notice is due 30 minutes before the start. A due time that passes before the first
    // pass plans it is dropped, so leave the set-up room even in the sanitizer build.
    const DateTime start = DateTime::nowUtc() + std::chrono::minutes(30) + std::chrono::seconds(4);
    const auto id = addNote({.start = start});
    startDesktop();
    // The start lies 30 minutes and 4 seconds ahead and the lead takes off 30 minutes, so the
    // notice comes about 4 seconds after the start was computed; 12 leaves slack.
    ASSERT_TRUE(pumpUntil([&] { return !standin->notified().empty(); }, std::chrono::seconds(12)));
    standin->invokeAction(serverId(0), "default");
    ASSERT_TRUE(pumpUntil([&] { return !routes.empty(); }));
    EXPECT_EQ(routes[0].routeName, "calendar");
    // Reads the second parameter by position, so this also fixes the order of the calendar route's
    // query.
    EXPECT_EQ(routes[0].query.at(1),
              (std::pair<std::string, std::string>("thoughtId", std::to_string(id))));
}

TEST_F(DesktopNotifications, DefaultActionOnAMissedReminderOpensTheHomeEditor) {
    const auto id = addNote({.reminder = DateTime::nowUtc() - std::chrono::hours(1)});
    startDesktop();
    ASSERT_EQ(standin->notified().size(), 1u);  // shown once, at the first pass
    standin->invokeAction(serverId(0), "default");
    // The action comes back as a signal over the bus, so the route appears some time after
    // invokeAction returns.
    ASSERT_TRUE(pumpUntil([&] { return !routes.empty(); }));
    EXPECT_EQ(routes[0].routeName, "home");
    EXPECT_EQ(routes[0].home->thoughtId, id);
}

TEST_F(DesktopNotifications, DefaultActionOnARecallMarksItOpenedFirst) {
    // The note has no dates, so it brings no notification of its own and index 0 is the recall.
    const auto id = addNote({.syncId = "r"});
    auto inserting = db->customInsert(
        "INSERT INTO recall_history_entries (engine_key, thought_id, score, candidate_pool_size, "
        "surfaced_at) VALUES ('daily_specific_recall_v1', ?, 1.0, 1, 0)",
        {id}, {{"recall_history_entries", db::UpdateKind::insert}});
    const auto entry = wait(std::move(inserting));
    startDesktop();
    ASSERT_TRUE(wait(scheduler->scheduleRecallNotification(
        "Plan", DateTime::nowUtc() + std::chrono::seconds(1), recallPayload(entry))));
    ASSERT_TRUE(pumpUntil([&] { return !standin->notified().empty(); }, std::chrono::seconds(8)));
    // The text passed in isn't the summary: recalls carry a fixed heading.
    EXPECT_EQ(standin->notified()[0].summary, "Daily Specific Recall");
    standin->invokeAction(serverId(0), "default");
    ASSERT_TRUE(pumpUntil([&] { return !routes.empty(); }));
    // Read after the route has arrived. A null here would mean that navigation ran before the
    // entry was marked.
    const auto opened = wait(
        db->customSelect("SELECT opened_at FROM recall_history_entries WHERE id = ?", {entry}));
    EXPECT_FALSE(db::isSqlNull(opened.at(0)["opened_at"]));
}

TEST_F(DesktopNotifications, CancelClosesAShownNotificationAndAnAiReplyIsReplacedInPlace) {
    startDesktop();
    ASSERT_TRUE(wait(scheduler->showAiReplyNotification("c1", "Kestro", "first")));
    ASSERT_TRUE(wait(scheduler->showAiReplyNotification("c1", "Kestro", "second")));
    ASSERT_EQ(standin->notified().size(), 2u);
    // The second call names the first one's id as the one to replace, so the service changes the
    // visible notification instead of stacking another.
    EXPECT_EQ(standin->notified()[1].replacesId, serverId(0));
    EXPECT_EQ(standin->notified()[1].hints.at("category"), "im.received");
    wait(scheduler->cancelAiReplyNotification("c1"));
    // One close request is enough for two calls, as both share the first one's id. Afterwards the
    // client holds nothing as shown.
    EXPECT_EQ(standin->closeRequests(), std::vector<std::uint32_t>{serverId(0)});
    EXPECT_EQ(desktopClient->shownCount(), 0u);
}

TEST_F(DesktopNotifications, WithoutTheServiceThePassEndsQuietly) {
    // Taken off the bus before the client exists. The note two hours ahead still gives the pass
    // something to plan.
    standin.reset();
    addNote({.start = DateTime::nowUtc() + std::chrono::hours(2)});
    EXPECT_NO_THROW(startDesktop());
    // A definite false, not an empty optional: the missing service counts as an answer.
    EXPECT_EQ(wait(scheduler->requestPermissions()), std::optional<bool>(false));
    EXPECT_FALSE(wait(scheduler->showAiReplyNotification("c", "t", "b")));
}

TEST_F(DesktopNotifications, ThePendingFileHoldsOnlyTheMaskedTextsOfASensitiveNote) {
    addNote({.title = "Biopsy results",
             .reminder = DateTime::nowUtc() + std::chrono::hours(2),
             .context = "call Dr. Lee",
             .sensitive = true});
    startDesktop();
    // Forces the pending list onto disk, so the read below doesn't depend on when the client would
    // write by itself. The reminder is two hours off and therefore still in the file.
    desktopClient->flush();
    const auto text = readFileIfExists(pendingFile());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("Biopsy"), std::string::npos);
    EXPECT_EQ(text->find("Dr. Lee"), std::string::npos);
    // Finding the masked text shows that the entry was written, so the two checks above can't pass
    // on an empty file.
    EXPECT_NE(text->find("Open Kestrova to see it"), std::string::npos);
}

TEST_F(DesktopNotifications, APendingRecallSurvivesARestartAndFires) {
    {
        // The inner block ends the first client's life before the second one starts. Its flush
        // puts the entry in the shared file, the only thing handed over.
        auto first = desktop();
        wait(first->initialize([](std::optional<std::string>) {}));
        // Scheduled directly on the client with no scheduler, so the payload's entry 3 needn't
        // exist in the database.
        wait(first->schedule(7, "Daily Specific Recall", "Plan",
                             DateTime::nowUtc() + std::chrono::seconds(2),
                             services::NotificationDelivery::exact, recallPayload(3)));
        first->flush();
    }
    EXPECT_TRUE(standin->notified().empty());
    auto second = desktop();
    wait(second->initialize([](std::optional<std::string>) {}));
    // The second client was given nothing to schedule, so this one entry comes from the file. It
    // then fires from the new client's own timer.
    ASSERT_EQ(wait(second->pendingNotifications()).size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !standin->notified().empty(); }, std::chrono::seconds(8)));
    EXPECT_EQ(standin->notified()[0].body, "Plan");
    EXPECT_TRUE(wait(second->pendingNotifications()).empty());
}

}  // namespace
}  // namespace kestrova::notifications
