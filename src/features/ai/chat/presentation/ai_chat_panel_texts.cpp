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
    actions.resume = AiChatCheckpointWriter::isSafeResumePhase(checkpoint) &&
                     checkpoint.status() != AiTurnCheckpointStatus::needsAction;
    const FrozenJson& execution = checkpoint.executionState();
    if (execution && execution->is_object()) {
        const auto phase = execution->find("phase");
        actions.regenerate =
            phase != execution->end() && phase->is_string() && *phase == "model_streaming";
    }
    return actions;
}

}  // namespace kestrova::ai
