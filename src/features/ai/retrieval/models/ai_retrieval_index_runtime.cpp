/*
 * Turns the model state and the indexer's activity into display text; in both switches the resting
 * state breaks out to the final return, which also covers a value outside the enum.
 */
#include "features/ai/retrieval/models/ai_retrieval_index_runtime.h"

namespace kestrova::retrieval {

std::string_view label(AiRetrievalModelState state) {
    switch (state) {
        case AiRetrievalModelState::loading:
            return "Loading\xE2\x80\xA6";
        case AiRetrievalModelState::loaded:
            return "Loaded";
        case AiRetrievalModelState::unavailable:
            return "Unavailable";
        case AiRetrievalModelState::idle:
            break;
    }
    return "Not loaded";
}

std::string_view label(AiRetrievalIndexActivity activity) {
    switch (activity) {
        case AiRetrievalIndexActivity::processing:
            return "Processing";
        case AiRetrievalIndexActivity::pausedAppClosing:
            // The bytes are UTF-8 for a middle dot. The space after them ends the hex escape,
            // which would otherwise take in the "a" of "app".
            return "Paused \xC2\xB7 app closing";
        case AiRetrievalIndexActivity::pausedAiBusy:
            return "Paused \xC2\xB7 AI is busy";
        case AiRetrievalIndexActivity::waiting:
            break;
    }
    return "Waiting";
}

}  // namespace kestrova::retrieval
