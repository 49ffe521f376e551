/*
 * Builds the sentences of the search settings from plain values: a model status, a byte count,
 * index counts and a download policy. The functions keep no state, so a caller can ask for a line
 * again whenever its input changes. Byte counts go through approximateSize, whose empty result
 * tells the button label and the policy caption to leave the size out.
 */
#include "features/settings_screen/models/search_settings_texts.h"

#include <cmath>

namespace kestrova::settings {

namespace {

using embeddings::SearchModelInstallStatus;

// Needs a fraction that holds a value, since it is dereferenced unchecked; both callers test it
// first. 0.426 gives lround(42.6), so "43".
std::string percent(const std::optional<double>& fraction) {
    return std::to_string(static_cast<int>(std::lround(*fraction * 100)));
}

}  // namespace

// Only unsupported drops the meaning part; a model that is still downloading or has failed gets
// the full text as well.
std::string searchExplanation(SearchModelInstallStatus status, const std::string& modelName) {
    if (status == SearchModelInstallStatus::unsupported) {
        return "Search finds notes by their words: titles first, then text, with typos forgiven.";
    }
    return "Search finds notes by their words and by their meaning, so a note can turn up "
           "without sharing a word with what you typed. The meaning part runs on this device "
           "with " +
           modelName +
           " (Google DeepMind, Gemma Terms of Use); your notes never leave it for search. Every "
           "search uses it: Open note, [[ links, the search sheet and the AI.";
}

std::string searchModelStatusLine(const embeddings::SearchModelInstallState& state) {
    switch (state.status) {
        case SearchModelInstallStatus::unsupported:
            return {};
        case SearchModelInstallStatus::checking:
            return "Checking the search model…";
        case SearchModelInstallStatus::installed:
            return "The search model is on this device.";
        case SearchModelInstallStatus::waitingForNetwork:
            return "Not downloaded yet. " + state.message.value_or("");
        case SearchModelInstallStatus::downloading:
            return "Downloading the search model" +
                   (state.fraction ? " · " + percent(state.fraction) + "%" : std::string());
        case SearchModelInstallStatus::verifying:
            return "Checking the download…";
        case SearchModelInstallStatus::compiling:
            return "Installing the model for this device" +
                   (state.fraction ? " · " + percent(state.fraction) + "%" : std::string("…"));
        // Leaves the switch for the return below it, which also covers a value outside the enum.
        case SearchModelInstallStatus::failed:
            break;
    }
    return "The download failed: " + state.message.value_or("unknown error");
}

std::string approximateSize(std::int64_t bytes) {
    if (bytes <= 0) {
        return {};
    }
    // 329,600,000 bytes divided by 1e6 is 329.6, which rounds to "about 330 MB".
    const auto megabytes = std::llround(static_cast<double>(bytes) / 1e6);
    return "about " + std::to_string(megabytes) + " MB";
}

std::string downloadNowLabel(std::int64_t bytes) {
    const std::string size = approximateSize(bytes);
    return size.empty() ? "Download now" : "Download now (" + size + ")";
}

std::optional<std::string> searchIndexLine(const retrieval::AiEmbeddingIndexStatus& status) {
    if (status.totalEntries <= 0) {
        return std::nullopt;
    }
    // Open jobs count as busy even when no entry is behind: 50 of 50 up to date with one running
    // job still reads "Indexed 50 of 50 notes."
    const bool busy = status.totalEntries - status.upToDateEntries > 0 || status.pendingJobs > 0 ||
                      status.runningJobs > 0;
    if (busy) {
        return "Indexed " + std::to_string(status.upToDateEntries) + " of " +
               std::to_string(status.totalEntries) + " notes.";
    }
    return "All " + std::to_string(status.totalEntries) + " notes are indexed.";
}

std::string searchPolicyCaption(embeddings::SearchModelDownloadPolicy policy, std::int64_t bytes) {
    if (policy == embeddings::SearchModelDownloadPolicy::always) {
        return "The model downloads on any network, mobile data included.";
    }
    // Any policy other than always gets the Wi-Fi wording, with the size only when it is known.
    const std::string size = approximateSize(bytes);
    return size.empty() ? "The model is large, so it waits for Wi-Fi."
                        : "The model is " + size + ", so it waits for Wi-Fi.";
}

}  // namespace kestrova::settings
