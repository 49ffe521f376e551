/*
 * Renders the cloud AI widgets in their different states, saves a picture of each and checks their
 * texts. The widgets are built directly with fixed snapshots and colours, with no account or
 * backend behind them, and report back through callbacks that set local variables. Each test
 * updates or clicks a widget, reads its public text or the callback's result, and hands it to
 * shoot() for the picture. All of it needs a display and is skipped without one.
 */
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <filesystem>

#include "features/ai/cloud/widgets/cloud_account_widgets.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

design::ColorScheme lightScheme() {
    design::ColorScheme s;
    s.brightness = design::Brightness::light;
    s.primary = 0xFF3F51B5;
    s.tertiary = 0xFF00897B;
    s.error = 0xFFB3261E;
    s.surface = 0xFFFFFFFF;
    s.onSurface = 0xFF1C1B1F;
    return s;
}

// The base map has no today_exhausted key, so a test that wants the daily limit has to add it.
// Keys in the overrides replace those given here.
AiCreditSnapshot snapshot(Json overrides) {
    Json map = {{"granted_credits", 1000},
                {"consumed_credits", 100},
                {"consent_accepted", true},
                {"today_cap_credits", 1000},
                {"today_consumed_credits", 256},
                {"today_available_credits", 744},
                {"period_end", "2027-01-15T12:00:00Z"}};
    map.update(overrides);
    return AiCreditSnapshot::fromJson(map);
}

// The harness exists only when a display was found. Test widgets are locals of the test body, so
// they are destroyed before the harness.
struct CloudViews : ::testing::Test {
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        std::filesystem::create_directories(kArtifacts);
        kestrova::testing::UiHarnessOptions options;
        options.dataHome = kArtifacts / "data";
        options.width = 520;
        options.height = 440;
        harness = std::make_unique<kestrova::testing::UiHarness>(options);
    }
    void shoot(Gtk::Widget& widget, const std::string& name) {
        harness->show(widget);
        // The picture is taken after a frame has passed, so that it shows the widget's latest
        // state. Only the file's existence is checked here; the content is checked through the
        // widgets' texts.
        harness->waitForNextFrame();
        harness->savePng(kArtifacts / (name + ".png"));
        EXPECT_TRUE(std::filesystem::exists(kArtifacts / (name + ".png")));
    }
    std::unique_ptr<kestrova::testing::UiHarness> harness;
};

TEST_F(CloudViews, UsageSheetStates) {
    std::vector<bool> switched;
    bool closed = false;
    CloudUsageSheet sheet(
        lightScheme(), [&](bool on) { switched.push_back(on); }, [&] { closed = true; });
    // Taken before the first update(), so it shows the sheet with no snapshot.
    shoot(sheet, "usage-sheet-loading");
    sheet.update(snapshot(Json::object()));
    EXPECT_EQ(sheet.body().headline, "Plenty left");
    shoot(sheet, "usage-sheet-plenty-left");
    // Both counts are overridden to keep the picture consistent: 850 used and 150 left make up the
    // cap of 1,000.
    sheet.update(snapshot({{"today_consumed_credits", 850}, {"today_available_credits", 150}}));
    EXPECT_EQ(sheet.body().headline, "Running low");
    shoot(sheet, "usage-sheet-running-low");
    // Consent also goes from true to false here, so the sheet has to move its switch by itself.
    // The empty list below shows that this does not count as a user's change.
    sheet.update(snapshot({{"consumed_credits", 1000},
                           {"today_exhausted", true},
                           {"today_consumed_credits", 1000},
                           {"today_available_credits", 0},
                           {"consent_accepted", false}}));
    EXPECT_EQ(sheet.body().headline, "Monthly limit reached");
    shoot(sheet, "usage-sheet-monthly-limit");
    EXPECT_TRUE(switched.empty());  // showing a value does not report a change
    EXPECT_FALSE(closed);
}

TEST_F(CloudViews, SettingsRowStates) {
    std::vector<bool> switched;
    CloudAiSettingsRow row(lightScheme(), [&](bool on) { switched.push_back(on); });
    // With no snapshot the row stays hidden, even though both flags are true.
    row.update(true, true, {}, std::nullopt);
    EXPECT_FALSE(row.get_visible());
    struct State {
        const char* name;
        CloudAiServiceStatus service;
        // Holds only the overrides; snapshot() fills in the rest when the loop runs.
        Json snapshot;
        const char* status;
    };
    // The paused case also has consent off, which shows that the service's message goes first. The
    // daily limit is set by its flag, the monthly one by consuming all 1,000 granted credits.
    const std::vector<State> states = {
        {"on", {}, Json::object(), "On. Cloud chats leave this device."},
        {"off", {}, {{"consent_accepted", false}}, "Off. Chats stay on this device."},
        {"paused",
         {false, std::string("Back at noon.")},
         {{"consent_accepted", false}},
         "Back at noon."},
        {"daily-limit",
         {},
         {{"today_exhausted", true}, {"today_consumed_credits", 1000}},
         "Daily limit reached. Chats continue on device until tomorrow."},
        {"monthly-limit",
         {},
         {{"consumed_credits", 1000}},
         "Monthly limit reached. Chats continue on device."}};
    for (const auto& state : states) {
        // One row serves all the states in turn, so each update must replace what the last one
        // left behind.
        row.update(true, true, state.service, snapshot(state.snapshot));
        EXPECT_TRUE(row.get_visible());
        EXPECT_EQ(row.statusText(), state.status);
        shoot(row, std::string("settings-row-") + state.name);
    }
    EXPECT_TRUE(switched.empty());
}

TEST_F(CloudViews, ConsentSheetAnswers) {
    // Empty until a callback runs, which keeps "not answered" apart from a "no". The three widgets
    // below share it.
    std::optional<bool> answer;
    CloudConsentNotice notice(cloudChatModelOrDefault("sarvo-cloud"),
                              [&](bool yes) { answer = yes; }, {});
    // Uses the same size as the harness window, 520 by 440, so the notice is fitted to the space
    // it is shown in.
    notice.fitWithin(520, 440);
    shoot(notice, "consent-sheet");

    SensitiveNotesWarning warning(cloudChatModelOrDefault("sarvo-cloud"),
                                  [&](bool yes) { answer = yes; });
    shoot(warning, "sensitive-notes-warning");

    TurnOffCloudAiQuestion turnOff([&](bool yes) { answer = yes; });
    shoot(turnOff, "turn-off-question");
    // The buttons answer: the last one is "Turn off".
    auto* buttons = dynamic_cast<Gtk::Box*>(turnOff.get_children().back());
    ASSERT_NE(buttons, nullptr);
    // The question only reports the answer and stays in place, so the same instance can be clicked
    // twice: the last button gives true, then the first one overwrites it with false.
    dynamic_cast<Gtk::Button*>(buttons->get_children().back())->clicked();
    EXPECT_EQ(answer, true);
    dynamic_cast<Gtk::Button*>(buttons->get_children().front())->clicked();
    EXPECT_EQ(answer, false);
}

TEST_F(CloudViews, VerificationBadges) {
    // Declared before its children, so it is destroyed after them.
    Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 12);
    CloudVerificationBadge verified({CloudVerificationStatus::verified, "provider_tee"}, false,
                                    0xFF49454F);
    CloudVerificationBadge failed({CloudVerificationStatus::failed, {}}, false, 0xFF49454F);
    Gtk::Label reply("The reply", Gtk::ALIGN_START);
    // Aligned to the start so that the row keeps its natural height instead of stretching over the
    // window.
    box.set_valign(Gtk::ALIGN_START);
    box.set_margin_start(24);
    box.set_margin_top(24);
    box.pack_start(reply, Gtk::PACK_SHRINK);
    box.pack_start(verified, Gtk::PACK_SHRINK);
    box.pack_start(failed, Gtk::PACK_SHRINK);
    box.show_all();
    // The signing source passed with the verified status selects this sentence; the failed badge
    // carries none and gets its full warning text.
    EXPECT_NE(verified.get_tooltip_text().find("Signed by the model provider."), std::string::npos);
    EXPECT_EQ(failed.get_tooltip_text(),
              "Checksum or signature verification failed. This response is not verified.");
    shoot(box, "verification-badges");
}

}  // namespace
}  // namespace kestrova::ai
