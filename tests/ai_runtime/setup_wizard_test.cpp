#include <gtest/gtest.h>

#include <map>

#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelDownloadStatus;
using Level = LocalModelCompatibilityLevel;

LocalModelCompatibilityDecision decision(const std::string& id, Level level,
                                         std::string reason = "") {
    return {chatModelForId(id), level, std::move(reason), 65536, true};
}

struct WizardCase : ::testing::Test {
    std::map<std::string, LocalModelDownloadState> states;
    SetupWizardInput input() {
        SetupWizardInput in;
        in.decisions = std::vector<LocalModelCompatibilityDecision>{
            decision("minicpm5-1b", Level::recommended),
            decision("minicpm5-2b", Level::availableWithWarning),
            decision("k2-horizon-3.7b", Level::unsupported, "Too big here.")};
        in.stateFor = [this](const std::string& id) {
            const auto it = states.find(id);
            return it != states.end() ? it->second
                                      : LocalModelDownloadState{Status::notInstalled, id, 0, {}};
        };
        return in;
    }
};

TEST_F(WizardCase, ViewFollowsTheShownModelsState) {
    auto in = input();
    auto screen = setupWizardScreen(in);
    EXPECT_EQ(screen.shownModelId, "minicpm5-1b");  // no decision for the catalogue default
    EXPECT_EQ(screen.view, SetupView::localIntro);
    EXPECT_EQ(screen.title, "Set up Orvel");
    in.cloudOffered = true;
    EXPECT_EQ(setupWizardScreen(in).title, "Choose how AI runs");

    states["minicpm5-1b"] = {Status::downloading, "minicpm5-1b", 40, {}};
    EXPECT_EQ(setupWizardScreen(in).title, "Downloading Orvel");
    states["minicpm5-1b"] = {Status::verifying, "minicpm5-1b", 100, {}};
    EXPECT_EQ(setupWizardScreen(in).title, "Checking the download");
    states["minicpm5-1b"] = {Status::ready, "minicpm5-1b", 100, {}};
    EXPECT_EQ(setupWizardScreen(in).title, "Orvel is ready");
    in.decisions.reset();
    states.clear();
    EXPECT_EQ(setupWizardScreen(in).view, SetupView::checking);
}

TEST_F(WizardCase, ModelViewCardsNotesAndButton) {
    auto in = input();
    in.step = SetupStep::chooseModel;
    in.network = NetworkKind::offline;
    auto screen = setupWizardScreen(in);
    ASSERT_EQ(screen.cards.size(), 3u);
    EXPECT_EQ(screen.cards[0].tag, "Best fit");
    EXPECT_EQ(screen.cards[0].detail, "1.07 GB download · 64K context");
    EXPECT_EQ(screen.cards[2].tag, "Not supported here");
    EXPECT_FALSE(screen.cards[2].selectable);
    EXPECT_EQ(screen.buttonLabel, "Download Orvel");
    EXPECT_FALSE(screen.buttonEnabled);
    EXPECT_EQ(screen.networkNote,
              "You're offline. Connect to download Orvel (1.07 GB), best on Wi-Fi.");

    in.network = NetworkKind::metered;
    EXPECT_EQ(setupWizardScreen(in).buttonLabel, "Download on mobile data");
    states["minicpm5-1b"] = {Status::error, "minicpm5-1b", 0, std::nullopt};
    in.step = SetupStep::intro;
    screen = setupWizardScreen(in);
    EXPECT_EQ(screen.view, SetupView::model);
    EXPECT_EQ(screen.errorText, "The download failed. Try it again.");
    EXPECT_EQ(screen.buttonLabel, "Retry download");

    in.currentModelId = "k2-horizon-3.7b";
    screen = setupWizardScreen(in);
    EXPECT_FALSE(screen.buttonEnabled);
    EXPECT_FALSE(screen.networkNote);
}

}  // namespace
}  // namespace kestrova::ai
