// What the local AI setup wizard shows, derived afresh from the download states, the
// compatibility decisions, the network kind and the cloud offer: the view, its title and step,
// the texts of the model view and the label of its button. The widget only draws this.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/runtime/models/device_profile.h"
#include "features/ai/runtime/services/local_model_downloads_controller.h"

namespace kestrova::ai {

enum class SetupStep { intro, chooseModel };
enum class NetworkKind { unmetered, metered, offline, unknown };
enum class SetupView {
    cloudOnly,
    unavailable,
    checking,
    localIntro,
    twoWayIntro,
    model,
    download,
    ready
};

struct SetupWizardInput {
    std::string currentModelId;
    // The card the user chose in this wizard, shown before the chat's own model: a chat that
    // answers keeps its model until the chosen one is downloaded.
    std::optional<std::string> pickedModelId;
    bool cloudOffered = false;
    bool localBuildEnabled = true;
    SetupStep step = SetupStep::intro;
    // None while the decisions are still loading.
    std::optional<std::vector<LocalModelCompatibilityDecision>> decisions;
    std::function<LocalModelDownloadState(const std::string&)> stateFor;
    NetworkKind network = NetworkKind::unknown;
    // The current model's label when it is a cloud model.
    std::optional<std::string> currentCloudModelName;
    // Stands above the view while the current cloud model is paused.
    std::optional<std::string> pausedNotice;
};

struct SetupModelCard {
    std::string modelId;
    std::string name;
    std::string tag;  // "Installed", "Not supported here", "Best fit", "Available"
    std::string detail;
    std::optional<std::string> poweredBy;  // "Powered by MiniCPM5"
    std::string inputs;                    // "Text and images" or "Text only"
    bool selected = false;
    bool selectable = false;
    bool installed = false;  // offers "Delete <name>"
    bool operator==(const SetupModelCard&) const = default;
};

// "Chat with <name>": another ready model (download view) or the shown one (ready view).
struct SetupChatChoice {
    std::string modelId;
    std::string label;
    bool filled = false;
    bool operator==(const SetupChatChoice&) const = default;
};

struct SetupWizardScreen {
    SetupView view = SetupView::checking;
    std::string title;
    std::optional<int> stepDot;  // 1..3
    std::string shownModelId;
    std::vector<SetupModelCard> cards;  // model view only
    std::optional<std::string> errorText;
    std::optional<std::string> networkNote;
    std::string buttonLabel;
    bool buttonEnabled = false;
    std::optional<std::string> pausedNotice;

    // Download view: the line above the bar ("<size> in total", or the verifying line), the
    // percent ("40%", none while verifying) and the bar's value (none: running without one).
    std::string progressText;
    std::optional<std::string> percentText;
    std::optional<double> fraction;
    // Download view: the two notes below the bar; ready view: its one text.
    std::vector<std::string> notes;
    std::vector<SetupChatChoice> chatChoices;
    bool offerCloudChat = false;     // "Chat with GPT-6 Sarvo"
    bool offerAllModels = false;     // "See all AI models"
    bool offerChatSettings = false;  // "Open chat settings"
    // Download view: "Cancel download" while bytes arrive (not while verifying).
    bool offerCancel = false;
    // Intro and model views: an unfinished download of the shown model is on the disk.
    std::optional<std::string> partialNote;
    bool operator==(const SetupWizardScreen&) const = default;
};

SetupWizardScreen setupWizardScreen(const SetupWizardInput& input);

// Whether a chat on `modelId` answers now: its own server is set, cloud AI is on for a cloud
// model, or the on-device model (whose state is `state`) is downloaded.
bool chatModelAnswers(const std::string& modelId, const LocalModelDownloadState& state,
                      bool cloudModel, bool cloudAvailable, bool ownServerSet);

// Whether a model card chosen in the wizard becomes the chat's model at once: when the model is
// downloaded, or when the chat's own model does not answer anyway (the wizard then downloads the
// chat's model). A chat that answers keeps its model until the chosen one is there.
bool chatTakesChosenModel(const LocalModelDownloadState& chosen, bool currentAnswers);

}  // namespace kestrova::ai
