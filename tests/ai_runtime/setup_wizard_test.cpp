/*
 * Drives the setup wizard's logic without any widgets: a SetupWizardInput goes into
 * setupWizardScreen and the expectations read the screen description that comes back. The fixture
 * holds a map of download states that the input reaches through a callback, so a test can change
 * the map between two calls and the next call sees the change. Inputs are changed step by step
 * within a test, which means later expectations build on what earlier lines left behind. The table
 * test near the end needs no fixture, since it checks two free functions that decide whether a
 * chat moves to the chosen model.
 */
#include <gtest/gtest.h>

#include <map>

#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelDownloadStatus;
using Level = LocalModelCompatibilityLevel;

// The model entry is looked up by id, so the names and sizes the tests expect, such as "Orvel" and
// 1.07 GB, must agree with what chatModelForId returns.
LocalModelCompatibilityDecision decision(const std::string& id, Level level,
                                         std::string reason = "") {
    return {chatModelForId(id), level, std::move(reason), 65536, true};
}

struct WizardCase : ::testing::Test {
    // Keyed by model id. A test fills in just the models it cares about; an id without an entry
    // reads as not installed at 0 percent.
    std::map<std::string, LocalModelDownloadState> states;
    // Offers three models at three different levels, so one input covers a recommended, a warned
    // and an unsupported card. The order matters, because tests index the cards by position.
    SetupWizardInput input() {
        SetupWizardInput in;
        in.decisions = std::vector<LocalModelCompatibilityDecision>{
            decision("minicpm5-1b", Level::recommended),
            decision("minicpm5-2b", Level::availableWithWarning),
            decision("k2-horizon-3.7b", Level::unsupported, "Too big here.")};
        // Captures the fixture, not a copy of the map: later edits to states are seen without
        // building a new input, and the input must not outlive the fixture.
        in.stateFor = [this](const std::string& id) {
            // Looks up with find because operator[] would add an entry for each id asked about.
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

    // The same input is used again; just the map changes, and the title follows the state of the
    // shown model.
    states["minicpm5-1b"] = {Status::downloading, "minicpm5-1b", 40, {}};
    EXPECT_EQ(setupWizardScreen(in).title, "Downloading Orvel");
    states["minicpm5-1b"] = {Status::verifying, "minicpm5-1b", 100, {}};
    EXPECT_EQ(setupWizardScreen(in).title, "Checking the download");
    states["minicpm5-1b"] = {Status::ready, "minicpm5-1b", 100, {}};
    EXPECT_EQ(setupWizardScreen(in).title, "Orvel is ready");
    // An empty optional means there are no decisions yet, which is different from an empty list.
    // The states are cleared as well, so the ready entry from above cannot influence the view.
    in.decisions.reset();
    states.clear();
    EXPECT_EQ(setupWizardScreen(in).view, SetupView::checking);
}

// An unfinished download on the disk is named where a download can start again.
TEST_F(WizardCase, AnUnfinishedDownloadIsNamedInTheIntroAndModelViews) {
    auto in = input();
    LocalModelDownloadState partial{Status::notInstalled, "minicpm5-1b", 0, {}};
    // 314572800 is 300 * 1024 * 1024, which the note prints as 300 MB.
    partial.partialBytes = 314572800;
    states["minicpm5-1b"] = partial;
    const std::string note =
        "A download of Orvel stopped at 300 MB of 1.07 GB. The next download goes on from there.";
    EXPECT_EQ(setupWizardScreen(in).partialNote, note);
    in.step = SetupStep::chooseModel;
    EXPECT_EQ(setupWizardScreen(in).partialNote, note);
    // The status stays notInstalled here, so the note depends on the byte count and not on the
    // status.
    states["minicpm5-1b"].partialBytes.reset();
    EXPECT_EQ(setupWizardScreen(in).partialNote, std::nullopt);
}

TEST_F(WizardCase, ModelViewCardsNotesAndButton) {
    auto in = input();
    in.step = SetupStep::chooseModel;
    in.network = NetworkKind::offline;
    auto screen = setupWizardScreen(in);
    // Stops the test on a wrong count, since the lines below index up to cards[2].
    ASSERT_EQ(screen.cards.size(), 3u);
    EXPECT_EQ(screen.cards[0].tag, "Best fit");
    EXPECT_EQ(screen.cards[0].detail, "1.07 GB download · 64K context");
    EXPECT_EQ(screen.cards[2].tag, "Not supported here");
    // An unsupported model keeps its card and its tag but cannot be picked.
    EXPECT_FALSE(screen.cards[2].selectable);
    EXPECT_EQ(screen.buttonLabel, "Download Orvel");
    // Being offline disables the button but leaves its label alone; the network note explains why.
    EXPECT_FALSE(screen.buttonEnabled);
    EXPECT_EQ(screen.networkNote,
              "You're offline. Connect to download Orvel (1.07 GB), best on Wi-Fi.");

    in.network = NetworkKind::metered;
    EXPECT_EQ(setupWizardScreen(in).buttonLabel, "Download on mobile data");
    // The error carries no message, so the wizard has to supply its general text.
    states["minicpm5-1b"] = {Status::error, "minicpm5-1b", 0, std::nullopt};
    in.step = SetupStep::intro;
    screen = setupWizardScreen(in);
    // The step is intro, yet a failed download brings up the model view, where the retry button
    // is.
    EXPECT_EQ(screen.view, SetupView::model);
    EXPECT_EQ(screen.errorText, "The download failed. Try it again.");
    EXPECT_EQ(screen.buttonLabel, "Retry download");

    // Moves the chat to the unsupported model. The network is still metered, but with nothing that
    // can be downloaded the note about it goes away too.
    in.currentModelId = "k2-horizon-3.7b";
    screen = setupWizardScreen(in);
    EXPECT_FALSE(screen.buttonEnabled);
    EXPECT_FALSE(screen.networkNote);
}

}  // namespace
}  // namespace kestrova::ai

namespace kestrova::ai {
namespace {

TEST_F(WizardCase, DownloadViewOffersOtherReadyModels) {
    auto in = input();
    states["minicpm5-1b"] = {Status::downloading, "minicpm5-1b", 40, {}};
    auto screen = setupWizardScreen(in);
    EXPECT_EQ(screen.percentText, "40%");
    // 40 percent becomes the fraction 40 / 100 = 0.4.
    EXPECT_DOUBLE_EQ(*screen.fraction, 0.4);
    ASSERT_EQ(screen.notes.size(), 2u);
    // rfind with position 0 can match at the start alone, so this checks the opening words and
    // leaves the rest of the note free.
    EXPECT_EQ(screen.notes[0].rfind("Go and do something else.", 0), 0u);
    EXPECT_EQ(screen.notes[1], "Orvel becomes available as soon as the download finishes.");
    EXPECT_TRUE(screen.chatChoices.empty());
    EXPECT_FALSE(screen.offerAllModels);
    EXPECT_TRUE(screen.offerCancel);

    states["minicpm5-2b"] = {Status::ready, "minicpm5-2b", 100, {}};
    // The unsupported model is ready as well and still counts: the two choices expected below are
    // the two ready models, whatever their compatibility level.
    states["k2-horizon-3.7b"] = {Status::ready, "k2-horizon-3.7b", 100, {}};
    states["minicpm5-1b"] = {Status::verifying, "minicpm5-1b", 100, {}};
    screen = setupWizardScreen(in);
    EXPECT_EQ(screen.progressText, "Making sure the download arrived intact.");
    EXPECT_FALSE(screen.offerCancel);  // the bytes are all here
    // Verifying has no measurable progress, so both the percent text and the fraction are absent,
    // even though the state says 100.
    EXPECT_EQ(screen.percentText, std::nullopt);
    EXPECT_EQ(screen.fraction, std::nullopt);
    ASSERT_EQ(screen.chatChoices.size(), 2u);
    EXPECT_TRUE(screen.chatChoices[0].filled);
    EXPECT_FALSE(screen.chatChoices[1].filled);
    // Takes the name from the choice's own model id, so the order of the two choices is not fixed
    // by this test.
    EXPECT_EQ(screen.chatChoices[0].label,
              "Chat with " + chatModelForId(screen.chatChoices[0].modelId).displayName);
    EXPECT_EQ(screen.notes[0],
              "This download keeps running in the background if you chat with another ready "
              "model.");
    EXPECT_TRUE(screen.offerAllModels);
    EXPECT_FALSE(screen.offerCloudChat);
}

TEST_F(WizardCase, ReadyViewSaysWhereTheChatStands) {
    auto in = input();
    states["minicpm5-1b"] = {Status::ready, "minicpm5-1b", 100, {}};
    // The chat is already on the ready model, so there is nothing to switch to and no chat choice
    // is offered.
    in.currentModelId = "minicpm5-1b";
    auto screen = setupWizardScreen(in);
    EXPECT_EQ(screen.notes,
              std::vector<std::string>{
                  "Local AI is set up on this device. Ask it anything about your notes."});
    EXPECT_TRUE(screen.chatChoices.empty());
    EXPECT_TRUE(screen.offerChatSettings);

    const std::string installed = "Orvel is installed on this device and works offline.";
    // Each row gives the cloud model's name, the paused notice and the expected note. With a
    // paused notice the note is just the installed sentence, because the reason is already shown
    // in the notice itself.
    const struct {
        std::optional<std::string> cloud;
        std::optional<std::string> paused;
        std::string text;
    } cases[] = {
        {std::nullopt, std::nullopt, installed + " This chat was set to a different model."},
        {"Fast cloud", "Paused.", installed},
        {"Fast cloud", std::nullopt,
         installed + " This chat was set to Fast cloud, which isn't available here right now."},
    };
    for (const auto& c : cases) {
        in.currentModelId = c.cloud ? "cloud-fast" : "somewhere-else";
        in.currentCloudModelName = c.cloud;
        in.pausedNotice = c.paused;
        screen = setupWizardScreen(in);
        // Compares the whole list, so an additional note would fail too.
        EXPECT_EQ(screen.notes, std::vector<std::string>{c.text});
        ASSERT_EQ(screen.chatChoices.size(), 1u);
        EXPECT_EQ(screen.chatChoices[0], (SetupChatChoice{"minicpm5-1b", "Chat with Orvel", true}));
        EXPECT_EQ(screen.pausedNotice, c.paused);
    }

    // A fresh profile: the chat names the catalogue's default, which is not packaged here.
    in.currentModelId = kDefaultLocalChatModelId;
    // The last row left a cloud name behind, which would otherwise still count as the chat's
    // model.
    in.currentCloudModelName.reset();
    in.pausedNotice.reset();
    screen = setupWizardScreen(in);
    EXPECT_EQ(screen.notes, std::vector<std::string>{installed});
    ASSERT_EQ(screen.chatChoices.size(), 1u);
}

// The card chosen in the wizard is the one shown and downloaded, whatever the chat is on; a
// choice that cannot be shown (not listed, not supported here) leaves the chat's own model.
TEST_F(WizardCase, TheChosenCardIsShownAndDownloaded) {
    auto in = input();
    in.step = SetupStep::chooseModel;
    in.network = NetworkKind::unmetered;
    // The chat is on a server model that has no card here; the pick decides what is shown.
    in.currentModelId = "ollama:qwen3:4b";
    in.pickedModelId = "minicpm5-2b";
    auto screen = setupWizardScreen(in);
    EXPECT_EQ(screen.shownModelId, "minicpm5-2b");
    ASSERT_EQ(screen.cards.size(), 3u);
    EXPECT_FALSE(screen.cards[0].selected);
    EXPECT_TRUE(screen.cards[1].selected);
    EXPECT_EQ(screen.buttonLabel, "Download Orvel Plus");
    // The step is still chooseModel, but a running download of the picked model takes over the
    // screen.
    states["minicpm5-2b"] = {Status::downloading, "minicpm5-2b", 10, {}};
    EXPECT_EQ(setupWizardScreen(in).title, "Downloading Orvel Plus");
    // Downloaded while the chat stayed on its server: the chat is offered the model.
    states["minicpm5-2b"] = {Status::ready, "minicpm5-2b", 100, {}};
    screen = setupWizardScreen(in);
    EXPECT_EQ(screen.title, "Orvel Plus is ready");
    ASSERT_EQ(screen.chatChoices.size(), 1u);
    EXPECT_EQ(screen.chatChoices[0].label, "Chat with Orvel Plus");

    // The first id is listed but unsupported; the other two have no decision in the fixture. The
    // fallback is minicpm5-1b even though minicpm5-2b is ready by now.
    for (const char* unshown : {"k2-horizon-3.7b", "gemma-4-e2b", "no-such-model"}) {
        in.pickedModelId = unshown;
        EXPECT_EQ(setupWizardScreen(in).shownModelId, "minicpm5-1b") << unshown;
    }
}

TEST(WizardChoice, AChatTakesTheChosenModelOnlyWhenItIsThereOrItsOwnDoesNotAnswer) {
    const LocalModelDownloadState ready{Status::ready, "minicpm5-1b", 100, {}};
    const LocalModelDownloadState missing{Status::notInstalled, "minicpm5-1b", 0, {}};
    // The state belongs to the model the chat is on. A server model answers when a server is set,
    // a cloud model when the cloud is on, and a local one when its file is ready. The fourth and
    // sixth rows turn on the switches that do not apply, to show that they don't help.
    const struct {
        const char* current;
        LocalModelDownloadState state;
        bool cloudModel, cloudOn, serverSet, answers;
    } chats[] = {
        {"ollama:qwen3:4b", missing, false, false, true, true},
        {"ollama:qwen3:4b", missing, false, false, false, false},
        {"cloud-fast", missing, true, true, false, true},
        {"cloud-fast", missing, true, false, true, false},
        {"minicpm5-1b", ready, false, false, false, true},
        {"minicpm5-1b", missing, false, true, true, false},
        {kDefaultLocalChatModelId, missing, false, true, true, false},
    };
    for (const auto& c : chats) {
        const bool answers =
            chatModelAnswers(c.current, c.state, c.cloudModel, c.cloudOn, c.serverSet);
        EXPECT_EQ(answers, c.answers) << c.current;
        // A chosen model that is missing is taken only by a chat whose own model does not answer.
        // A ready one is taken either way, as the next line checks.
        EXPECT_EQ(chatTakesChosenModel(missing, answers), !c.answers) << c.current;
        EXPECT_TRUE(chatTakesChosenModel(ready, answers)) << c.current;
    }
}

TEST_F(WizardCase, OnlyTheLargestRecommendedModelIsTheBestFit) {
    auto in = input();
    // Two models are recommended, but just minicpm5-2b gets "Best fit"; the smaller one drops to
    // "Available", the same tag as the model with a warning.
    in.decisions = std::vector<LocalModelCompatibilityDecision>{
        decision("minicpm5-1b", Level::recommended), decision("minicpm5-2b", Level::recommended),
        decision("k2-horizon-3.7b", Level::availableWithWarning)};
    in.step = SetupStep::chooseModel;
    const auto screen = setupWizardScreen(in);
    std::vector<std::string> tags;
    for (const auto& card : screen.cards)
        tags.push_back(card.tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"Available", "Best fit", "Available"}));
}

}  // namespace
}  // namespace kestrova::ai
