/*
 * Builds the download line and decides which offers the chat panel makes. Each function works from
 * its arguments alone and keeps no state, so a caller has to ask again when an input changes.
 * Missing or oddly shaped checkpoint data is read as "not offered", not as an error.
 */
#include "features/ai/chat/presentation/ai_chat_panel_texts.h"

#include "features/ai/chat/services/ai_chat_checkpoint_writer.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"

namespace kestrova::ai {

std::string aiChatDownloadBannerText(const std::string& modelName, bool verifying, int percent,
                                     std::size_t moreDownloads) {
    std::string text = (verifying ? "Verifying " : "Downloading ") + modelName;
    if (!verifying) {
        text += " · " + std::to_string(percent) + "%";
    }
    if (moreDownloads > 0) {
        text += " · +" + std::to_string(moreDownloads) + " more";
    }
    return text;
}

bool aiOfflineSuggestionShown(const AiOfflineSuggestionInput& in) {
    // An empty dismissed equals neither true nor false, so the suggestion stays hidden until the
    // flag has loaded; testing !dismissed instead would flash it during loading.
    return !in.downloadActive && in.cloudModelChosen && in.onDeviceInBuild &&
           !in.anyOnDeviceModelReady && in.dismissed == false;
}

AiInterruptedRunActions aiInterruptedRunActions(const AiTurnCheckpoint& checkpoint,
                                                bool awaitingPreviousSession) {
    AiInterruptedRunActions actions;
    if (awaitingPreviousSession) {
        actions.discard = false;
        return actions;
    }
    // A run that needs action was refused when it was found; only a refusal the user can take
    // away (its account signed in again, sensitive notes shown) keeps Resume, which looks again.
    bool refusalLifts = false;
    if (const FrozenJson& runner = checkpoint.runnerState(); runner && runner->is_object()) {
        const auto reason = runner->find("recoveryReason");
        refusalLifts = reason != runner->end() && reason->is_string() &&
                       (*reason == kResumeNeedsItsAccount || *reason == kResumeNeedsSensitiveNotes);
    }
    // With a safe phase and status needsAction, a reason of kResumeNeedsItsAccount gives Resume,
    // while another reason or none does not.
    actions.resume = AiChatCheckpointWriter::isSafeResumePhase(checkpoint) &&
                     (checkpoint.status() != AiTurnCheckpointStatus::needsAction || refusalLifts);
    const FrozenJson& execution = checkpoint.executionState();
    if (execution && execution->is_object()) {
        const auto phase = execution->find("phase");
        // Decided apart from resume, so a run can offer both, either or neither.
        actions.regenerate =
            phase != execution->end() && phase->is_string() && *phase == "model_streaming";
    }
    return actions;
}

}  // namespace kestrova::ai
