/*
 * Derives the dialog's texts from the counts in one status value, without state of its own. Fewer
 * than one entry counts as not started, which the headline and the progress line both test before
 * anything else.
 */
#include "features/ai/retrieval/models/index_status_texts.h"

#include <cmath>

namespace kestrova::retrieval {

std::string statusHeadline(const AiEmbeddingIndexStatus& status) {
    if (status.totalEntries < 1) {
        return "Preparing local memory";
    }
    // Open entries or queued jobs are each enough, so one running job with no remaining entries
    // still reads as embedding. Failed jobs are not looked at here.
    if (status.remainingEntries > 0 || status.pendingJobs + status.runningJobs > 0) {
        return "Embedding local notes and chats";
    }
    return "Local memory is ready";
}

std::string statusPercent(const AiEmbeddingIndexStatus& status) {
    // Rounds to the nearest whole number: 2 of 3 gives "67%", and 399 of 400 already gives "100%".
    return std::to_string(static_cast<long>(std::round(status.fractionDone() * 100.0))) + "%";
}

std::string statusProgressLine(const AiEmbeddingIndexStatus& status) {
    if (status.totalEntries < 1) {
        return "Waiting for notes and chat history to be queued for indexing.";
    }
    std::string line = std::to_string(status.upToDateEntries) + "/" +
                       std::to_string(status.totalEntries) + " indexed";
    if (status.failedJobs > 0) {
        line += " \xE2\x80\xA2 " + std::to_string(status.failedJobs) + " failed";
    }
    return line;
}

std::string queueValue(const AiEmbeddingIndexStatus& status) {
    std::string value = std::to_string(status.pendingJobs) + " waiting";
    if (status.runningJobs >= 1) {
        value += " \xC2\xB7 " + std::to_string(status.runningJobs) + " running";
    }
    return value;
}

std::string tierValue(std::optional<std::int64_t> remaining) {
    if (!remaining) {
        return "\xE2\x80\x94";
    }
    return *remaining == 0 ? "done" : std::to_string(*remaining) + " left";
}

}  // namespace kestrova::retrieval
