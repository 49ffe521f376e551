// The relay and data handling dialog: its text for cloud AI off and on, narrow and wide, light
// and dark, and a press on "Close" that takes it away.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gtkmm/settings.h>

#include <filesystem>

#include "app/ui/app_ui_support.h"
#include "features/ai/chat/services/ai_relay_info.h"
#include "features/ai/chat/widgets/ai_relay_info_dialog.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

bool relayDialogShown() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_title() == kAiRelayInfoTitle && window->get_visible()) {
            return true;
        }
    }
    return false;
}

struct RelayInfoDialog : ::testing::Test {
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        std::filesystem::create_directories(kArtifacts);
        kestrova::testing::UiHarnessOptions options;
        // The program's one private data folder: GLib reads it once per process, and the hub
        // model's test, in the same program, sets it too.
        options.dataHome = kestrova::app::testing::privateDataHome();
        options.width = 500;
        options.height = 420;
        harness = std::make_unique<kestrova::testing::UiHarness>(options);
    }
    std::unique_ptr<kestrova::testing::UiHarness> harness;
};

TEST_F(RelayInfoDialog, TextFollowsCloudAiInBothThemesAndSizes) {
    const auto settings = Gtk::Settings::get_default();
    for (const bool cloud : {false, true}) {
        AiRelayInfoView view(cloud);
        std::string expected;
        for (const auto& paragraph : aiRelayInfoParagraphs(cloud)) {
            expected += (expected.empty() ? "" : "\n\n") + paragraph;
        }
        EXPECT_EQ(view.text().get_text(), expected);
        for (const bool dark : {false, true}) {
            settings->property_gtk_application_prefer_dark_theme() = dark;
            for (const int width : {500, 1600}) {
                harness->window().resize(width, 420);
                harness->show(view);
                harness->waitForNextFrame();
                const auto name = std::string("relay-info-") + (cloud ? "cloud-" : "device-") +
                                  (dark ? "dark-" : "light-") + std::to_string(width) + ".png";
                harness->savePng(kArtifacts / name);
                EXPECT_TRUE(std::filesystem::exists(kArtifacts / name));
                // The text wraps inside the window instead of widening it.
                EXPECT_LE(view.get_allocated_width(), width);
            }
        }
    }
    settings->property_gtk_application_prefer_dark_theme() = false;
}

TEST_F(RelayInfoDialog, CloseTakesItAway) {
    harness->window().resize(1600, 700);
    Gtk::Label behind("behind");
    harness->show(behind);
    Gtk::Dialog& dialog = showAiRelayInfo(harness->window(), true);
    ASSERT_TRUE(harness->runUntil([&] { return dialog.get_mapped(); }));
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_LE(dialog.get_allocated_width(), 620);
    auto* close = dynamic_cast<Gtk::Button*>(dialog.get_widget_for_response(Gtk::RESPONSE_CLOSE));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->get_label(), "Close");
    close->clicked();
    EXPECT_TRUE(harness->runUntil([] { return !relayDialogShown(); }));
}

}  // namespace
}  // namespace kestrova::ai
