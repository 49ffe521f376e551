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
    bool cloudOffered = false;
    bool localBuildEnabled = true;
    SetupStep step = SetupStep::intro;
    // None while the decisions are still loading.
    std::optional<std::vector<LocalModelCompatibilityDecision>> decisions;
    std::function<LocalModelDownloadState(const std::string&)> stateFor;
    NetworkKind network = NetworkKind::unknown;
};

struct SetupModelCard {
    std::string modelId;
    std::string name;
    std::string tag;  // "Installed", "Not supported here", "Best fit", "Available"
    std::string detail;
    bool selected = false;
    bool selectable = false;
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
};

SetupWizardScreen setupWizardScreen(const SetupWizardInput& input);

}  // namespace kestrova::ai
