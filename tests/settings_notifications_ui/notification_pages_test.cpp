/*
 * Drives the notification and recall settings pages as live GTK widgets and checks what reaches
 * the database, the preferences store and the toast list. The fixture replaces the provider
 * container with one that keeps the same store and database but takes its desktop notification
 * client from the test. A test changes a control, pumps the main loop until the saved value or the
 * redrawn page shows the effect, then reads it back through the repository or the store. Saves and
 * redraws finish separately, so many checks wait for both. Cards and chips are looked up afresh
 * after a change, because the accessors return null when the page does not show them.
 */
#include <gtkmm/togglebutton.h>

#include "../settings_ui/settings_ui_support.h"
#include "features/notifications/providers/notification_providers.h"
#include "features/notifications/services/notification_settings_repository.h"
#include "features/recall/providers/recall_providers.h"
#include "features/settings_screen/notification_pages/ui/daily_recall_settings_screen.h"
#include "features/settings_screen/notification_pages/ui/notification_cards.h"
#include "features/settings_screen/notification_pages/ui/notification_settings_screen.h"
#include "features/settings_screen/notification_pages/ui/recall_time_dialog.h"
#include "features/settings_screen/ui/shell/settings_body.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "features/settings_screen/ui/shell/settings_screens.h"
#include "features/settings_screen/ui/shell/settings_state_views.h"
#include "services/notifications/fake_notification_client.h"
#include "support/xtest_input.h"

namespace kestrova::settings::testing {
namespace {

using notifications::NotificationPreferences;

class NotificationPagesTest : public SettingsUiTest {
  protected:
    void SetUp() override {
        SettingsUiTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be tested here
        // too. Without the check the code below would go on to use a container and host that may
        // not have been set up.
        if (IsSkipped()) {
            return;
        }
        // The same store and database, with a desktop client the test controls.
        container->dispose();
        // The overrides pass on the same store and database objects, so whatever the base fixture
        // put into them is still visible. The old container is disposed first, while it still
        // exists, since this assignment destroys it. The cast gives the client override a pointer
        // to the client interface, while the fixture keeps the fake type to set its answers.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            preferencesStoreProvider.overrideWithValue(store),
            databaseProvider.overrideWithValue(database),
            notifications::notificationClientProvider.overrideWithValue(
                std::static_pointer_cast<services::NotificationClient>(client))});
        // The host holds the pointer from get(), which does not follow the replacement above. If
        // it were not set again, it would still point to the destroyed container.
        host->container = container.get();
        // Toasts are recorded with their error flag instead of being shown, so a test can compare
        // both the wording and the kind.
        host->toast = [this](Gtk::Widget&, const std::string& message, bool isError) {
            toasts.emplace_back(message, isError);
        };
        // Only the count is kept; the exception itself is dropped.
        host->reportSaveFailure = [this](std::exception_ptr) { ++saveFailures; };
    }

    // Loads through the repository and not through the page or its controller, so a test sees what
    // was saved and not a value the interface merely shows.
    NotificationPreferences stored() {
        return notes::testing::wait(
            container->read(notifications::notificationSettingsRepositoryProvider)->load());
    }
    // Loads the present preferences and applies the change on top, so a test names just the field
    // it cares about. Call it before openPage, so that the page's first load already finds the
    // row.
    void storeRow(const notifications::PreferencesChange& change) {
        auto repository = container->read(notifications::notificationSettingsRepositoryProvider);
        const NotificationPreferences now = notes::testing::wait(repository->load());
        notes::testing::wait(repository->save(notifications::applyChange(now, change)));
    }
    // A real click where the display has XTEST, else the control's own toggle.
    void click(Gtk::Switch& control) {
        if (gtk_test::hasXTest()) {
            gtk_test::clickCentre(GTK_WIDGET(control.gobj()));
        } else {
            // Writing the opposite of the current state is what makes the switch report a change.
            // Writing the state it already has would trigger no handler.
            control.set_active(!control.get_active());
        }
    }
    // Returns once the page shows either its master switch or its error view. The result of the
    // wait is not checked, so it also returns after a timeout, and a caller must test the accessor
    // it needs before using it.
    NotificationSettingsScreen* openPage(int width) {
        page = Gtk::make_managed<NotificationSettingsScreen>(host, [] {});
        pageNavigator = Gtk::make_managed<SettingsNavigator>(*page);
        show(*pageNavigator, width);
        pumpUntil(
            [this] { return page->masterSwitch() != nullptr || page->errorView() != nullptr; });
        return page;
    }

    std::shared_ptr<services::FakeNotificationClient> client =
        std::make_shared<services::FakeNotificationClient>();
    std::vector<std::pair<std::string, bool>> toasts;
    int saveFailures = 0;
    // Null until openPage runs, so tests that build their own drawer or recall page must not use
    // it. Both widgets are managed: the GTK container that takes them owns them, and the fixture
    // must not delete them.
    NotificationSettingsScreen* page = nullptr;
    SettingsNavigator* pageNavigator = nullptr;
};

TEST_F(NotificationPagesTest, OpensFromTheDrawerInsideItsNavigator) {
    host->notificationsPage = [this]() -> std::unique_ptr<Gtk::Widget> {
        return std::make_unique<NotificationSettingsScreen>(host, [] {});
    };
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    ASSERT_TRUE(pumpUntil([&] { return drawer->body().row("Notifications") != nullptr; }));
    drawer->body().row("Notifications")->activate();
    // The depth counts the drawer's own first page: 1 before the row is activated, 2 with the
    // notification page on top, 3 with the recall page.
    ASSERT_EQ(drawer->navigator().depth(), 2);
    auto* opened = dynamic_cast<NotificationSettingsScreen*>(&drawer->navigator().top());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->title(), "Notifications");
    ASSERT_TRUE(pumpUntil([&] { return opened->masterSwitch() != nullptr; }));
    screenshot("drawer-1280-notifications");

    // Its recall link opens the second page in the same drawer; back returns to it.
    opened->recallLink()->activate();
    ASSERT_EQ(drawer->navigator().depth(), 3);
    auto* recallPage = dynamic_cast<DailyRecallSettingsScreen*>(&drawer->navigator().top());
    ASSERT_NE(recallPage, nullptr);
    EXPECT_EQ(recallPage->title(), "Specific recall");
    recallPage->backButton().clicked();
    // A push shows in the depth at once, but the pop is polled for, since it may complete only
    // after the loop has run.
    EXPECT_TRUE(pumpUntil([&] { return drawer->navigator().depth() == 2; }));
    EXPECT_TRUE(went.empty());
}

TEST_F(NotificationPagesTest, MasterSwitchLocksTheCardsAndKeepsTheirValues) {
    notifications::PreferencesChange change;
    change.eventLeadMinutes = 45;
    storeRow(change);
    openPage(500);
    ASSERT_NE(page->masterSwitch(), nullptr);
    EXPECT_TRUE(page->masterSwitch()->control().get_active());
    for (const char* title : {"Calendar Events", "Deadlines", "Remind Me"}) {
        ASSERT_NE(page->typeCard(title), nullptr) << title;
        EXPECT_TRUE(page->typeCard(title)->control().get_sensitive()) << title;
    }
    // 45 minutes is no choice: "At time" shows and nothing is stored for it.
    EXPECT_EQ(page->typeCard("Calendar Events")->shownLead(), 0);
    EXPECT_EQ(page->typeCard("Calendar Events")->leadChoice().get_active_text(), "At time");
    EXPECT_NE(page->chip("1 day"), nullptr);
    screenshot("notifications-500-dark");
    // The theme belongs to one shared runtime object, not to this page. Dark has to be set again
    // after the light screenshot, or the later steps and tests would run in the light theme.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    screenshot("notifications-500-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);

    click(page->masterSwitch()->control());
    // The save and the redraw are two separate events, so the row is awaited first and the page
    // second. The second wait tests the pointers for null, because the switch and the cards may be
    // absent while the page reloads.
    ASSERT_TRUE(pumpUntil([&] { return !stored().notificationsEnabled; }));
    ASSERT_TRUE(pumpUntil([&] {
        return page->masterSwitch() != nullptr && !page->masterSwitch()->control().get_active() &&
               page->typeCard("Deadlines") != nullptr;
    }));
    for (const char* title : {"Calendar Events", "Deadlines", "Remind Me"}) {
        NotificationTypeCard* card = page->typeCard(title);
        EXPECT_FALSE(card->control().get_active()) << title;
        EXPECT_FALSE(card->control().get_sensitive()) << title;
        EXPECT_FALSE(card->leadChoice().get_sensitive()) << title;
    }
    EXPECT_EQ(page->chip("1 day"), nullptr);
    // The cards are drawn as off, yet the row still has all three kinds enabled and the lead of
    // 45. The master switch therefore hides these values and does not overwrite them, which is how
    // switching it on again brings the cards back with no further writes.
    const NotificationPreferences off = stored();
    EXPECT_TRUE(off.eventEnabled && off.dueEnabled && off.reminderEnabled);
    EXPECT_EQ(off.eventLeadMinutes, 45);
    screenshot("notifications-500-master-off");

    click(page->masterSwitch()->control());
    ASSERT_TRUE(pumpUntil([&] { return stored().notificationsEnabled; }));
    ASSERT_TRUE(pumpUntil([&] {
        return page->typeCard("Deadlines") != nullptr &&
               page->typeCard("Deadlines")->control().get_active();
    }));
    EXPECT_NE(page->chip("1 day"), nullptr);
    EXPECT_EQ(saveFailures, 0);
}

TEST_F(NotificationPagesTest, CardsAndChipsStoreOneFieldEach) {
    openPage(500);
    ASSERT_NE(page->typeCard("Deadlines"), nullptr);
    // Index 9 is the entry saved as 1440 minutes, 24 times 60. A new choice placed before it would
    // shift the index and make this line pick another lead.
    page->typeCard("Remind Me")->leadChoice().set_active(9);  // "1 day"
    ASSERT_TRUE(pumpUntil([&] { return stored().reminderLeadMinutes == 1440; }));

    ASSERT_TRUE(pumpUntil([&] { return page->chip("1 day") != nullptr; }));
    // Two quick taps: the second comes before the first is saved and must build on it.
    page->chip("1 day")->set_active(true);
    page->chip("1 hour")->set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return stored().dueAdditionalLeadMinutes.size() == 2; }));
    // If the second tap had started from the row as last saved, it would have overwritten the
    // first and left {60}. The list keeps the order of the taps, 1440 before 60.
    EXPECT_EQ(stored().dueAdditionalLeadMinutes, (std::vector<std::int64_t>{1440, 60}));
    // The row can be written before the controller has settled, so value() is read only once the
    // controller is no longer loading and holds a value.
    ASSERT_TRUE(pumpUntil([&] {
        const auto value =
            container->read(notifications::notificationPreferencesControllerProvider);
        return !value.isLoading() && value.hasValue();
    }));
    EXPECT_EQ(container->read(notifications::notificationPreferencesControllerProvider)
                  .value()
                  .dueAdditionalLeadMinutes,
              (std::vector<std::int64_t>{1440, 60}));
    // Both chips must be shown as active before one is switched off. Setting a toggle button to
    // false while it is still inactive emits nothing, so nothing would be saved and the next wait
    // would time out.
    ASSERT_TRUE(pumpUntil([&] {
        return page->chip("1 hour") != nullptr && page->chip("1 hour")->get_active() &&
               page->chip("1 day")->get_active();
    }));
    page->chip("1 day")->set_active(false);
    ASSERT_TRUE(pumpUntil(
        [&] { return stored().dueAdditionalLeadMinutes == std::vector<std::int64_t>{60}; }));

    // Two kinds switched off at once both stay off.
    page->typeCard("Remind Me")->control().set_active(false);
    page->typeCard("Calendar Events")->control().set_active(false);
    ASSERT_TRUE(pumpUntil([&] {
        // One load per poll, so both flags come from the same state of the row.
        const NotificationPreferences now = stored();
        return !now.eventEnabled && !now.reminderEnabled;
    }));
    // The predicate is never true, so this simply runs the loop for 100 ms. That gives a late save
    // time to arrive, and the check after it would catch one that wrote an old row back and
    // switched a kind on again.
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(stored().reminderEnabled);

    // A kind switched off keeps its drop-down, unusable.
    ASSERT_TRUE(pumpUntil([&] {
        auto* card = page->typeCard("Calendar Events");
        return card != nullptr && !card->control().get_active();
    }));
    EXPECT_TRUE(page->typeCard("Calendar Events")->leadChoice().get_visible());
    EXPECT_FALSE(page->typeCard("Calendar Events")->leadChoice().get_sensitive());
    // The card's own switch stays usable so that the kind can be switched on again. This differs
    // from the master switch being off, when the card's switch is locked as well.
    EXPECT_TRUE(page->typeCard("Calendar Events")->control().get_sensitive());
}

TEST_F(NotificationPagesTest, TurningNotificationsOnAsksTheDesktop) {
    notifications::PreferencesChange change;
    // Starting from off makes the later set_active(true) a real change; on a switch that is
    // already on it would do nothing.
    change.notificationsEnabled = false;
    storeRow(change);
    // The refusal has to be in place before the switch is turned, since that is when the question
    // is asked.
    client->permissionAnswer = false;
    openPage(500);
    ASSERT_NE(page->masterSwitch(), nullptr);
    page->masterSwitch()->control().set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.front(), (std::pair<std::string, bool>{
                                  "Notifications are disabled in system settings.", true}));
    // The choice is still stored: the desktop may allow them later.
    EXPECT_TRUE(pumpUntil([&] { return stored().notificationsEnabled; }));
}

TEST_F(NotificationPagesTest, FailedLoadShowsTheErrorViewAndTryAgainReloads) {
    // With the table gone the load fails with a database error. It has to be dropped before the
    // page opens, or the first load would succeed.
    notes::testing::wait(database->customStatement("DROP TABLE notification_preferences"));
    openPage(500);
    ASSERT_TRUE(pumpUntil([&] { return page->errorView() != nullptr; }));
    EXPECT_EQ(page->masterSwitch(), nullptr);
    screenshot("notifications-500-error");
    // The new table has no rows, so the retry also shows that the page loads when nothing has been
    // saved yet.
    notes::testing::wait(database->customStatement(
        "CREATE TABLE notification_preferences (id INTEGER PRIMARY KEY, sync_id TEXT, "
        "notifications_enabled INTEGER, event_enabled INTEGER, due_enabled INTEGER, "
        "reminder_enabled INTEGER, event_lead_minutes INTEGER, due_primary_lead_minutes INTEGER, "
        "due_additional_lead_minutes TEXT, reminder_lead_minutes INTEGER, updated_at INTEGER, "
        "deleted INTEGER DEFAULT 0, version INTEGER, last_writer_device_id TEXT)"));
    page->errorView()->retryButton().clicked();
    EXPECT_TRUE(pumpUntil([&] { return page->masterSwitch() != nullptr; }));
}

TEST_F(NotificationPagesTest, RecallPageShowsTheTimeAndStoresEachSetting) {
    auto* recallPage = Gtk::make_managed<DailyRecallSettingsScreen>(host, [] {});
    show(*recallPage, 500);
    ASSERT_TRUE(
        pumpUntil([&] { return container->read(recall::recallPreferencesProvider).hasValue(); }));
    // A value in the provider does not mean that the page has drawn it. The predicate is never
    // true, so the loop runs for 30 ms more and lets the switches and the time text catch up.
    pumpUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_TRUE(recallPage->recallSwitch().control().get_active());
    // The 24-hour clock whatever the desktop's own clock shows.
    EXPECT_EQ(recallPage->timeText(), "Current time: 11:30");
    EXPECT_FALSE(recallPage->archivedSwitch().control().get_active());
    screenshot("recall-500-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    screenshot("recall-500-light");

    // Each control stands alone: the others stay usable while the recall is off.
    recallPage->recallSwitch().control().set_active(false);
    // The store has the new value as soon as set_active returns, so it is read without a wait. The
    // page's own redraw comes later and is polled for.
    EXPECT_EQ(store->getBool(recall::kRecallEnabledKey), false);
    ASSERT_TRUE(pumpUntil([&] { return !recallPage->recallSwitch().control().get_active(); }));
    EXPECT_TRUE(recallPage->archivedSwitch().control().get_sensitive());
    recallPage->archivedSwitch().control().set_active(true);
    EXPECT_EQ(store->getBool(recall::kRecallIncludeArchivedKey), true);

    // The picker opens on 11:30; cancelling changes nothing, 23:59 stores 1439.
    recallPage->timeLink().activate();
    ASSERT_NE(recallPage->timeDialog(), nullptr);
    EXPECT_EQ(recallPage->timeDialog()->hour(), 11);
    EXPECT_EQ(recallPage->timeDialog()->minute(), 30);
    recallPage->timeDialog()->response(Gtk::RESPONSE_CANCEL);
    // Answering the dialog clears timeDialog() at once, so a pointer to it must not be kept past
    // response(). The accessor has to be asked again after the link is activated once more.
    EXPECT_EQ(recallPage->timeDialog(), nullptr);
    // The time is kept as minutes since midnight: 11 times 60 plus 30 is 690. The highest value,
    // 23:59, is 23 times 60 plus 59, or 1439.
    EXPECT_EQ(store->getInt(recall::kRecallTimeKey), 690);
    recallPage->timeLink().activate();
    ASSERT_NE(recallPage->timeDialog(), nullptr);
    recallPage->timeDialog()->setTime(23, 59);
    recallPage->timeDialog()->response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(pumpUntil([&] { return store->getInt(recall::kRecallTimeKey) == 1439; }));
    ASSERT_TRUE(pumpUntil([&] { return recallPage->timeText() == "Current time: 23:59"; }));
    EXPECT_EQ(store->getBool(recall::kRecallEnabledKey), false);
    EXPECT_EQ(store->getBool(recall::kRecallIncludeArchivedKey), true);

    // The clock is the frame's rule, which the page asks for: a frame that allowed a 12-hour
    // clock would get one, in the text and in the picker.
    host->use24HourClock = [] { return false; };
    auto* twelve = Gtk::make_managed<DailyRecallSettingsScreen>(host, [] {});
    show(*twelve, 500);
    ASSERT_TRUE(pumpUntil([&] { return twelve->timeText() == "Current time: 11:59 PM"; }));
    twelve->timeLink().activate();
    ASSERT_NE(twelve->timeDialog(), nullptr);
    // The hour stays on the scale of 0 to 23 even when the clock shows 12 hours: 11 PM is reported
    // as 23, not 11.
    EXPECT_EQ(twelve->timeDialog()->hour(), 23);
    twelve->timeDialog()->response(Gtk::RESPONSE_CANCEL);
    host->use24HourClock = {};
}

}  // namespace
}  // namespace kestrova::settings::testing
