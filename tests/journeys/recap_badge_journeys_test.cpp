// Yesterday's recap card waits: the settings drawer's header tells it with the day badge, as the
// other main screens' headers do; a click opens the card, "Dismiss day icon" puts the badge away
// for good.
#include <gtest/gtest.h>

#include <ctime>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

std::string yesterdayDayKey() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday -= 1;
    day.tm_hour = 12;  // clear of a clock change
    std::mktime(&day);
    char key[16];
    std::strftime(key, sizeof key, "%Y-%m-%d", &day);
    return key;
}

bool inRecapDrawer(GtkWidget* widget) {
    for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w)) {
        if (std::string(gtk_widget_get_name(w)) == "DesktopSettingsOverlayScreen") {
            return true;
        }
    }
    return false;
}

TEST(RecapBadgeJourney, TheSettingsDrawerShowsYesterdaysCardAndItsDismissalLasts) {
    const std::string key = yesterdayDayKey();
    const std::string t = std::to_string(std::time(nullptr) * 1000000LL);
    JourneyOptions options;
    options.seedSql = {
        "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day, "
        "stats_json, highlights_json, quality, source_mode, generated_at, updated_at) VALUES "
        "('recap-day-journey', 'day', '" +
        key + "', '" + key +
        "', '{\"totals\":{\"words_added\":120,\"edit_count\":4}}', '{}', 'full', 'exact', " + t +
        ", " + t + ")"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("desktop-sidebar-settings"), nullptr) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-settings"));
    GtkWidget* badge = app.waitForText("Yesterday recap available");
    ASSERT_NE(badge, nullptr) << app.describeShown();
    EXPECT_TRUE(inRecapDrawer(badge));
    saveScreenshot(app, "settings-drawer-recap-badge");

    app.click(badge);
    GtkWidget* dismiss = app.waitForText("Dismiss day icon");
    ASSERT_NE(dismiss, nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue(
                   "SELECT viewed_at IS NOT NULL FROM recap_cards WHERE sync_id = "
                   "'recap-day-journey'") == "1";
    }));
    // Without Labs Recaps there is no "Recaps" row in Settings for the hint to send the user to.
    EXPECT_EQ(app.findText("Find all your recaps in Settings → Recaps."), nullptr);
    app.click(dismiss);
    EXPECT_TRUE(app.waitFor([&] {
        return app.findText("Dismiss day icon") == nullptr &&
               app.findText("Yesterday recap available") == nullptr;
    })) << app.describeShown();

    // The next visit: the drawer opens again without the badge.
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("DesktopSettingsOverlayScreen") == nullptr;
    })) << app.describeShown();
    app.click(app.waitForNamed("desktop-sidebar-settings"));
    ASSERT_NE(app.waitForText("Data & backups"), nullptr) << app.describeShown();
    app.pump(500ms);  // the badge row would build with the drawer's header
    EXPECT_EQ(app.findText("Yesterday recap available"), nullptr);
}

}  // namespace
}  // namespace kestrova::journeys
