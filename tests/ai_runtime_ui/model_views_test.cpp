#include <gtest/gtest.h>

#include <filesystem>

#include "features/ai/runtime/widgets/model_status_widgets.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelDownloadStatus;
const std::filesystem::path kArtifacts = KESTROVA_ARTIFACT_DIR;

struct ModelViews : ::testing::Test {
    void SetUp() override {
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
    void shoot(Gtk::Widget& widget, const std::string& name) {
        harness->show(widget);
        harness->waitForNextFrame();
        harness->savePng(kArtifacts / (name + ".png"));
        EXPECT_TRUE(std::filesystem::exists(kArtifacts / (name + ".png")));
    }
    std::unique_ptr<kestrova::testing::UiHarness> harness;
};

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
}

}  // namespace
}  // namespace kestrova::ai
