/*
 * Derives the whole wizard screen from one input and keeps nothing between calls.
 * setupWizardScreen settles the shown model first, reads its download state, and takes the first
 * view whose test matches, so the order of the tests is their priority. The fill functions then
 * add to the same screen and rely on shownModelId being set already. The two functions at the end
 * decide whether a chat can answer now and whether a picked model takes over at once.
 */
#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"

#include "features/ai/runtime/services/model_status_texts.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelDownloadStatus;
using Level = LocalModelCompatibilityLevel;

// Prefers a usable pick, then the chat's own model, then the catalogue default, then the first
// decision. Only the pick must be listed and supported; the chat's own model is shown even when
// the device can't run it. While the decisions are missing or empty, the pick and the chat's model
// are both passed over for the default id.
std::string shownModelId(const SetupWizardInput& in) {
    if (!in.decisions || in.decisions->empty()) {
        return kDefaultLocalChatModelId;
    }
    if (in.pickedModelId) {
        for (const auto& d : *in.decisions) {
            if (d.spec.id == *in.pickedModelId && d.listed && d.level != Level::unsupported) {
                return d.spec.id;
            }
        }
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
    // front() is valid here because an empty list returned at the top.
    return in.decisions->front().spec.id;
}

// The largest listed model the device recommends (the catalogue runs from small to large, and the
// effective model is chosen from the same end): the one card that reads "Best fit".
std::optional<std::string> bestFitId(
    const std::vector<LocalModelCompatibilityDecision>& decisions) {
    // Searches from the large end: for recommended, recommended, availableWithWarning, the second
    // model is the best fit.
    for (auto it = decisions.rbegin(); it != decisions.rend(); ++it) {
        if (it->listed && it->level == Level::recommended)
            return it->spec.id;
    }
    return std::nullopt;
}

std::string cardTag(const LocalModelCompatibilityDecision& d, bool installed, bool bestFit) {
    // Being installed outranks the level, so an installed but unsupported model reads "Installed"
    // while its detail still gives the reason and its card can't be selected.
    if (installed) {
        return "Installed";
    }
    switch (d.level) {
        case Level::unsupported:
            return "Not supported here";
        case Level::recommended:
            return bestFit ? "Best fit" : "Available";
        case Level::availableWithWarning:
            break;
    }
    return "Available";
}

void fillModelView(const SetupWizardInput& in, const LocalModelDownloadState& shown,
                   SetupWizardScreen& screen) {
    // Points into the input's decisions, which outlive this call.
    const LocalModelCompatibilityDecision* target = nullptr;
    // The decisions can be dereferenced because setupWizardScreen shows the checking view while
    // they are missing.
    const auto best = bestFitId(*in.decisions);
    for (const auto& d : *in.decisions) {
        if (!d.listed) {
            continue;
        }
        const bool installed = in.stateFor(d.spec.id).status == Status::ready;
        SetupModelCard card;
        card.modelId = d.spec.id;
        card.name = d.spec.displayName;
        // With no best fit the optional is empty and equals no id, so no card gets the tag.
        card.tag = cardTag(d, installed, best == d.spec.id);
        // The division drops the remainder: 32768 tokens read "32K context" and 10000 read "9K
        // context".
        card.detail = d.level == Level::unsupported
                          ? d.reason
                          : formatModelBytes(d.spec.fileSizeBytes) + " download · " +
                                std::to_string(d.contextTokens / 1024) + "K context";
        if (d.spec.family) {
            card.poweredBy = "Powered by " + *d.spec.family;
        }
        card.inputs = d.spec.supportsImages ? "Text and images" : "Text only";
        card.selected = d.spec.id == screen.shownModelId;
        card.selectable = d.level != Level::unsupported;
        card.installed = installed;
        screen.cards.push_back(std::move(card));
        if (d.spec.id == screen.shownModelId) {
            target = &d;
        }
    }
    // The shown model may be unlisted and so have no card. The note and the button then speak of
    // the first decision, and no card is marked as selected.
    if (!target && !in.decisions->empty()) {
        target = &in.decisions->front();
    }
    if (shown.status == Status::error) {
        screen.errorText = shown.message.value_or("The download failed. Try it again.");
    }
    // An unsupported target gets no network note, and its button stays disabled.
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
    // A failed download outranks the network kind: on mobile data the button reads "Retry
    // download", and the warning stays in the note. Offline falls to the last branch and names the
    // model, on a disabled button.
    if (shown.status == Status::error) {
        screen.buttonLabel = "Retry download";
    } else if (in.network == NetworkKind::metered) {
        screen.buttonLabel = "Download on mobile data";
    } else if (in.network == NetworkKind::unknown) {
        screen.buttonLabel = "Download anyway";
    } else {
        screen.buttonLabel = "Download " + name;
    }
    // An unknown network still allows the download; only a known offline state blocks it.
    screen.buttonEnabled = supported && in.network != NetworkKind::offline;
}

void fillDownloadView(const SetupWizardInput& in, const LocalModelDownloadState& shown,
                      const LocalChatModel& model, SetupWizardScreen& screen) {
    // While verifying, percentText and fraction stay unset, so the bar runs without a value.
    if (shown.status == Status::verifying) {
        screen.progressText = "Making sure the download arrived intact.";
    } else {
        screen.progressText = formatModelBytes(model.fileSizeBytes) + " in total";
        screen.percentText = std::to_string(shown.percent) + "%";
        // A percent of 40 gives "40%" above and 0.4 here.
        screen.fraction = shown.percent / 100.0;
    }
    // Looks through the whole catalogue, not only the listed decisions, for other models that are
    // ready.
    for (const auto& entry : localChatModelCatalog()) {
        if (entry.id != model.id && in.stateFor(entry.id).status == Status::ready) {
            // The emptiness test runs before the push, so only the first choice is filled.
            screen.chatChoices.push_back(
                {entry.id, "Chat with " + entry.displayName, screen.chatChoices.empty()});
        }
    }
    // Must follow the loop, since a ready model found there counts as somewhere else to chat.
    const bool elsewhere = in.cloudOffered || !screen.chatChoices.empty();
    screen.notes.push_back(elsewhere ? "This download keeps running in the background if you "
                                       "chat with another ready model."
                                     : "Go and do something else. The download keeps running in "
                                       "the background, and the header shows how far along it "
                                       "is.");
    screen.notes.push_back(model.displayName +
                           " becomes available as soon as the download finishes.");
    screen.offerCloudChat = in.cloudOffered;
    screen.offerAllModels = elsewhere;
    // Verifying also shows this view but offers no cancel.
    screen.offerCancel = shown.status == Status::downloading;
}

void fillReadyView(const SetupWizardInput& in, const LocalChatModel& model,
                   SetupWizardScreen& screen) {
    const std::string& name = model.displayName;
    // True when the chat is on another model, whether a cloud model or another on-device one; the
    // branches below tell these apart.
    const bool elsewhere = screen.shownModelId != in.currentModelId;
    if (!elsewhere) {
        screen.notes.push_back(
            "Local AI is set up on this device. Ask it anything about your notes.");
    } else if (!in.currentCloudModelName) {
        // A fresh profile's chat names the catalogue's default, which is not packaged here: the
        // user set no other model.
        const bool setByUser = in.currentModelId != kDefaultLocalChatModelId;
        screen.notes.push_back(name + " is installed on this device and works offline." +
                               (setByUser ? " This chat was set to a different model." : ""));
    } else if (in.pausedNotice) {
        // The paused notice is shown with the view, so this text doesn't mention the cloud model
        // again.
        screen.notes.push_back(name + " is installed on this device and works offline.");
    } else {
        screen.notes.push_back(name +
                               " is installed on this device and works offline. This chat was set "
                               "to " +
                               *in.currentCloudModelName +
                               ", which isn't available here right now.");
    }
    // Left out when the chat already uses this model; otherwise it is the only choice and so the
    // filled one.
    if (elsewhere) {
        screen.chatChoices.push_back({model.id, "Chat with " + name, true});
    }
    screen.offerChatSettings = true;
}

}  // namespace

SetupWizardScreen setupWizardScreen(const SetupWizardInput& in) {
    SetupWizardScreen screen;
    screen.shownModelId = shownModelId(in);
    const LocalChatModel shownModel = chatModelForId(screen.shownModelId);
    // Refers into shownModel, which has to stay alive as long as the name is used.
    const std::string& name = shownModel.displayName;
    const auto shown = in.stateFor(screen.shownModelId);
    // Comes before any download state, because without a local build those states don't matter
    // once cloud AI is offered. With no cloud offer, the tests below decide.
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
        fillReadyView(in, shownModel, screen);
    } else if (shown.isBusy()) {
        screen.view = SetupView::download;
        screen.title =
            shown.status == Status::verifying ? "Checking the download" : "Downloading " + name;
        screen.stepDot = 3;
        fillDownloadView(in, shown, shownModel, screen);
    } else if (!in.decisions || shown.status == Status::checking) {
        screen.view = SetupView::checking;
        screen.title = "Checking local AI setup";
    } else if (in.step == SetupStep::chooseModel || shown.status == Status::error) {
        screen.view = SetupView::model;
        screen.title = "Choose what fits";
        screen.stepDot = 2;
        fillModelView(in, shown, screen);
        screen.partialNote = partialDownloadNote(shown);
    } else {
        screen.view = in.cloudOffered ? SetupView::twoWayIntro : SetupView::localIntro;
        screen.title = in.cloudOffered ? "Choose how AI runs" : "Set up " + name;
        screen.stepDot = 1;
        screen.partialNote = partialDownloadNote(shown);
    }
    // Set after the branches so that it reaches every view.
    screen.pausedNotice = in.pausedNotice;
    return screen;
}

bool chatModelAnswers(const std::string& modelId, const LocalModelDownloadState& state,
                      bool cloudModel, bool cloudAvailable, bool ownServerSet) {
    if (cloudModel) {
        return cloudAvailable;
    }
    // rfind with position 0 matches only at the start of the id. The download state is ignored for
    // own-server and cloud models.
    if (modelId.rfind(kOllamaIdPrefix, 0) == 0) {
        return ownServerSet;
    }
    return state.status == Status::ready;
}

bool chatTakesChosenModel(const LocalModelDownloadState& chosen, bool currentAnswers) {
    // A model still downloading returns false while the chat's own model answers and true when it
    // doesn't.
    return chosen.status == Status::ready || !currentAnswers;
}

}  // namespace kestrova::ai
