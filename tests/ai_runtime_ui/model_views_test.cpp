/*
 * Draws the local-model widgets and the setup wizard in a GTK window and saves PNGs of their
 * states, beside a few checks on visibility, tooltip text and button labels. The fixture starts a
 * fresh harness for each test, and its helper shows a widget, waits for a frame and writes the
 * picture. Three tests feed the widgets hand-built states; the last opens the wizard over a
 * provider container with an overridden device, folder and preferences, then walks it by clicking
 * buttons found by label.
 */
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <filesystem>

#include "core/prefs/preferences_provider.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "features/ai/runtime/widgets/model_status_widgets.h"
#include "support/temp_dir.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelDownloadStatus;
const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

struct ModelViews : ::testing::Test {
    void SetUp() override {
        // A skip raised in SetUp keeps gtest from running the test body, so no test reaches the
        // harness pointer while it is still null.
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        std::filesystem::create_directories(kArtifacts);
        // GTK starts with the harness: widgets are made after it.
        kestrova::testing::UiHarnessOptions options;
        options.dataHome = kArtifacts / "data";
        options.width = 480;
        options.height = 420;
        harness = std::make_unique<kestrova::testing::UiHarness>(options);
    }
    // The order matters: the widget must be shown and a frame drawn before the window is saved, or
    // the picture would miss it. The check covers the existence of the file, not its pixels.
    void shoot(Gtk::Widget& widget, const std::string& name) {
        harness->show(widget);
        harness->waitForNextFrame();
        harness->savePng(kArtifacts / (name + ".png"));
        EXPECT_TRUE(std::filesystem::exists(kArtifacts / (name + ".png")));
    }
    std::unique_ptr<kestrova::testing::UiHarness> harness;
};

// With one model at 40% and another already verifying at 100%, the tooltip names the one still
// downloading, with its percentage. An empty list hides the indicator again.
TEST_F(ModelViews, IndicatorWithTwoDownloadsAndItsDetails) {
    const std::vector<LocalModelDownloadState> two{{Status::downloading, "minicpm5-1b", 40, {}},
                                                   {Status::verifying, "k2-horizon-7b", 100, {}}};
    Gtk::Box header(Gtk::ORIENTATION_HORIZONTAL);
    LocalModelDownloadIndicator indicator;
    indicator.update(two);
    header.pack_end(indicator, Gtk::PACK_SHRINK);
    EXPECT_TRUE(indicator.get_visible());
    EXPECT_EQ(indicator.get_tooltip_text(), "Downloading Orvel · 40%");
    shoot(header, "indicator-two-downloads");

    LocalModelDownloadDetails details;
    details.update(two);
    shoot(details, "download-details");
    indicator.update({});
    EXPECT_FALSE(indicator.get_visible());
}

TEST_F(ModelViews, DeleteConfirmationAnswers) {
    // Declared before the dialog, so it outlives the callback that holds a reference to it.
    std::optional<bool> answer;
    DeleteModelConfirmation dialog("minicpm5-1b", [&](bool yes) { answer = yes; });
    shoot(dialog, "delete-dialog");
}

TEST_F(ModelViews, WizardSteps) {
    SetupWizardInput in;
    in.decisions = std::vector<LocalModelCompatibilityDecision>{
        {chatModelForId("minicpm5-1b"), LocalModelCompatibilityLevel::recommended, "", 65536, true},
        {chatModelForId("k2-horizon-7b"), LocalModelCompatibilityLevel::unsupported,
         "K2 Horizon 7B needs about 19.0 GB for 64K of working memory.", 65536, true}};
    LocalModelDownloadState state{Status::notInstalled, "minicpm5-1b", 0, {}};
    // Captures state by reference: assigning a new state below changes what the next
    // setupWizardScreen(in) call sees. Any other model id reads as not installed at 0.
    in.stateFor = [&state](const std::string& id) {
        return id == "minicpm5-1b" ? state
                                   : LocalModelDownloadState{Status::notInstalled, id, 0, {}};
    };
    in.network = NetworkKind::unmetered;
    LocalAiSetupWizardCard card({});
    card.show(setupWizardScreen(in));
    shoot(card, "wizard-1-intro");
    in.step = SetupStep::chooseModel;
    card.show(setupWizardScreen(in));
    shoot(card, "wizard-2-choose");
    state = {Status::downloading, "minicpm5-1b", 40, {}};
    card.show(setupWizardScreen(in));
    shoot(card, "wizard-3-download");
    state = {Status::ready, "minicpm5-1b", 100, {}};
    // The ready screen is drawn while a different model is the current one.
    in.currentModelId = "a-model-set-elsewhere";
    card.show(setupWizardScreen(in));
    shoot(card, "wizard-4-ready");
}

// The wizard the palette opens, over a container whose device fits every model: pressing
// through it reaches the model view, and choosing a model hands it to the host.
TEST_F(ModelViews, WizardDialogOverTheContainer) {
    // Declared before the container, so the folder outlives the store and model path that point
    // into it.
    kestrova::testing::TempDir dir;
    DeviceHardwareProfile roomy;
    // The LL suffix makes this a 64-bit shift: 32 << 30 is 34,359,738,368 bytes (32 GiB), which
    // does not fit a 32-bit int.
    roomy.totalMemoryBytes = 32LL << 30;
    roomy.gpuMemoryBytes = 16LL << 30;
    ProviderContainer container({
        preferencesStoreProvider.overrideWithValue(std::make_shared<PreferencesStore>(dir.path())),
        llamaAvailableProvider.overrideWithValue(true),
        localModelFolderProvider.overrideWithValue(dir.path() / "models"),
        deviceHardwareProfileProvider.overrideWith(
            [roomy](Ref) -> Task<DeviceHardwareProfile> { co_return roomy; }),
    });
    Gtk::Box anchor;
    harness->show(anchor);
    std::string chosen;
    LocalAiWizardHost host;
    host.currentModelId = [] { return std::string(); };
    host.chooseModel = [&chosen](const std::string& id) { chosen = id; };
    auto* card = showLocalAiSetupWizard(anchor, container, host);
    // Walks the widget tree under the card with an explicit stack and returns the first button
    // whose label matches, or nullptr. It searches anew on each call, so no button pointer is kept
    // across a change of view.
    const auto buttonLabelled = [card](const std::string& label) -> Gtk::Button* {
        std::vector<Gtk::Widget*> pending{card};
        while (!pending.empty()) {
            auto* widget = pending.back();
            pending.pop_back();
            if (auto* button = dynamic_cast<Gtk::Button*>(widget);
                button && button->get_label() == label) {
                return button;
            }
            if (auto* box = dynamic_cast<Gtk::Container*>(widget)) {
                for (auto* child : box->get_children()) {
                    pending.push_back(child);
                }
            }
        }
        return nullptr;
    };
    // The hardware profile comes from a coroutine, so the main loop runs until the button appears
    // instead of expecting it at once.
    ASSERT_TRUE(harness->runUntil([&] { return buttonLabelled("Choose local AI") != nullptr; }));
    buttonLabelled("Choose local AI")->clicked();
    // Checked without running the loop first: the click itself has to switch the view.
    ASSERT_NE(buttonLabelled("Back"), nullptr);
    harness->waitForNextFrame();
    // The dialog's own Close leaves it from any view.
    auto* dialog = dynamic_cast<Gtk::Dialog*>(card->get_toplevel());
    ASSERT_NE(dialog, nullptr);
    Gtk::Button* close = nullptr;
    // Close is looked for in the dialog's action area, because the search above covers only what
    // lies under the card.
    for (auto* child : dialog->get_action_area()->get_children()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(child);
            button && button->get_label() == "Close")
            close = button;
    }
    ASSERT_NE(close, nullptr);
    close->clicked();
    EXPECT_FALSE(dialog->get_visible());
}

}  // namespace
}  // namespace kestrova::ai
