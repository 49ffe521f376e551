#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelDownloadStatus;
using Level = LocalModelCompatibilityLevel;

std::string shownModelId(const SetupWizardInput& in) {
    if (!in.decisions || in.decisions->empty()) {
        return kDefaultLocalChatModelId;
    }
    for (const auto& d : *in.decisions) {
        if (d.spec.id == in.currentModelId) {
            return d.spec.id;
        }
    }
    for (const auto& d : *in.decisions) {
        if (d.spec.id == kDefaultLocalChatModelId) {
            return d.spec.id;
        }
    }
    return in.decisions->front().spec.id;
}

std::string cardTag(const LocalModelCompatibilityDecision& d, bool installed) {
    if (installed) {
        return "Installed";
    }
    switch (d.level) {
        case Level::unsupported:
            return "Not supported here";
        case Level::recommended:
            return "Best fit";
        case Level::availableWithWarning:
            break;
    }
    return "Available";
}

void fillModelView(const SetupWizardInput& in, const LocalModelDownloadState& shown,
                   SetupWizardScreen& screen) {
    const LocalModelCompatibilityDecision* target = nullptr;
    for (const auto& d : *in.decisions) {
        if (!d.listed) {
            continue;
        }
        const bool installed = in.stateFor(d.spec.id).status == Status::ready;
        SetupModelCard card;
        card.modelId = d.spec.id;
        card.name = d.spec.displayName;
        card.tag = cardTag(d, installed);
        card.detail = d.level == Level::unsupported
                          ? d.reason
                          : formatModelBytes(d.spec.fileSizeBytes) + " download · " +
                                std::to_string(d.contextTokens / 1024) + "K context";
        card.selected = d.spec.id == screen.shownModelId;
        card.selectable = d.level != Level::unsupported;
        screen.cards.push_back(std::move(card));
        if (d.spec.id == screen.shownModelId) {
            target = &d;
        }
    }
    if (!target && !in.decisions->empty()) {
        target = &in.decisions->front();
    }
    if (shown.status == Status::error) {
        screen.errorText = shown.message.value_or("The download failed. Try it again.");
    }
    const bool supported = target && target->level != Level::unsupported;
    const std::string name = target ? target->spec.displayName : "";
    const std::string size = target ? formatModelBytes(target->spec.fileSizeBytes) : "";
    if (supported) {
        switch (in.network) {
            case NetworkKind::unmetered:
                break;
            case NetworkKind::metered:
                screen.networkNote = "You're on mobile data, and " + name + " is a " + size +
                                     " download. It's best made on Wi-Fi.";
                break;
            case NetworkKind::offline:
                screen.networkNote = "You're offline. Connect to download " + name + " (" + size +
                                     "), best on Wi-Fi.";
                break;
            case NetworkKind::unknown:
                screen.networkNote = name + " is a " + size +
                                     " download, best made on Wi-Fi. This device didn't say "
                                     "whether it's on Wi-Fi.";
                break;
        }
    }
    if (shown.status == Status::error) {
        screen.buttonLabel = "Retry download";
    } else if (in.network == NetworkKind::metered) {
        screen.buttonLabel = "Download on mobile data";
    } else if (in.network == NetworkKind::unknown) {
        screen.buttonLabel = "Download anyway";
    } else {
        screen.buttonLabel = "Download " + name;
    }
    screen.buttonEnabled = supported && in.network != NetworkKind::offline;
}

}  // namespace

SetupWizardScreen setupWizardScreen(const SetupWizardInput& in) {
    SetupWizardScreen screen;
    screen.shownModelId = shownModelId(in);
    const LocalChatModel shownModel = chatModelForId(screen.shownModelId);
    const std::string& name = shownModel.displayName;
    const auto shown = in.stateFor(screen.shownModelId);
    if (!in.localBuildEnabled && in.cloudOffered) {
        screen.view = SetupView::cloudOnly;
        screen.title = "Set up AI";
        screen.stepDot = 1;
    } else if (shown.status == Status::unavailable) {
        screen.view = SetupView::unavailable;
        screen.title = "Local AI unavailable";
    } else if (shown.status == Status::ready) {
        screen.view = SetupView::ready;
        screen.title = name + " is ready";
        screen.stepDot = 3;
    } else if (shown.isBusy()) {
        screen.view = SetupView::download;
        screen.title =
            shown.status == Status::verifying ? "Checking the download" : "Downloading " + name;
        screen.stepDot = 3;
    } else if (!in.decisions || shown.status == Status::checking) {
        screen.view = SetupView::checking;
        screen.title = "Checking local AI setup";
    } else if (in.step == SetupStep::chooseModel || shown.status == Status::error) {
        screen.view = SetupView::model;
        screen.title = "Choose what fits";
        screen.stepDot = 2;
        fillModelView(in, shown, screen);
    } else {
        screen.view = in.cloudOffered ? SetupView::twoWayIntro : SetupView::localIntro;
        screen.title = in.cloudOffered ? "Choose how AI runs" : "Set up " + name;
        screen.stepDot = 1;
    }
    return screen;
}

}  // namespace kestrova::ai
