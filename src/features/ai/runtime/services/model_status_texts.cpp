/*
 * Turns download states into the words and numbers that the status views show, and remembers
 * whether the offline suggestion was dismissed. The text functions keep no state: they take the
 * states given, look up the model's name and size by id, and return plain view data. Only the
 * suggestion controller stores something, through an optional preferences store.
 */
#include "features/ai/runtime/services/model_status_texts.h"

namespace kestrova::ai {

DownloadIndicatorView downloadIndicatorView(const std::vector<LocalModelDownloadState>& active,
                                            bool onDeviceEnabled) {
    DownloadIndicatorView view;
    // Returns the default, hidden view; the empty test also guards the front() call below.
    if (!onDeviceEnabled || active.empty()) {
        return view;
    }
    view.visible = true;
    // Only the first entry is described and the rest are merely counted, so the caller's order
    // decides which model is named.
    const auto& first = active.front();
    const std::string name = chatModelForId(first.modelId).displayName;
    const bool verifying = first.status == LocalModelDownloadStatus::verifying;
    if (!verifying) {
        view.fraction = first.percent / 100.0;
        view.label = std::to_string(first.percent) + "%";
    }
    if (active.size() > 1) {
        // With three active and the first at 40 percent the label becomes "40% +2"; while the
        // first verifies there is no percentage, so the leading space is dropped too.
        view.label += (view.label.empty() ? "+" : " +") + std::to_string(active.size() - 1);
    }
    view.tooltip = verifying ? "Verifying " + name + "…"
                             : "Downloading " + name + " · " + std::to_string(first.percent) + "%";
    return view;
}

std::optional<std::string> partialDownloadNote(const LocalModelDownloadState& state) {
    // Requires notInstalled as well as a byte count, so the note does not appear beside a running
    // download or an error.
    if (!state.partialBytes || state.status != LocalModelDownloadStatus::notInstalled) {
        return std::nullopt;
    }
    const auto model = chatModelForId(state.modelId);
    return "A download of " + model.displayName + " stopped at " +
           formatDownloadedBytes(*state.partialBytes) + " of " +
           formatDownloadedBytes(model.fileSizeBytes) + ". The next download goes on from there.";
}

// Expects busy states such as activeDownloads() returns, since any status but verifying is shown
// as a percentage.
std::vector<DownloadRowView> downloadRows(const std::vector<LocalModelDownloadState>& active) {
    std::vector<DownloadRowView> rows;
    for (const auto& state : active) {
        const auto model = chatModelForId(state.modelId);
        DownloadRowView row;
        row.name = model.displayName;
        const bool verifying = state.status == LocalModelDownloadStatus::verifying;
        row.status = verifying ? "Verifying" : std::to_string(state.percent) + "%";
        if (!verifying) {
            row.fraction = state.percent / 100.0;
        }
        row.total = formatModelBytes(model.fileSizeBytes) + " total";
        row.modelId = state.modelId;
        // Matches cancelDownload(), which does nothing once verification has begun.
        row.cancellable = !verifying;
        rows.push_back(std::move(row));
    }
    return rows;
}

DeleteModelTexts deleteModelTexts(const std::string& modelId) {
    const auto model = chatModelForId(modelId);
    const std::string size = formatModelBytes(model.fileSizeBytes);
    // Filled by position, and all four members are strings, so a changed order in the struct would
    // compile and swap the texts.
    return {"Delete " + model.displayName + "?",
            "This frees " + size +
                " on this device. This local AI option stops working until you download it again.",
            model.displayName + " deleted · " + size + " freed",
            "Could not delete " + model.displayName + ". It is still on this device."};
}

OfflineModelSuggestionController::OfflineModelSuggestionController(
    std::shared_ptr<PreferencesStore> prefs)
    : prefs_(std::move(prefs)) {
    // Without a store, or with no saved value, the suggestion counts as not dismissed.
    if (prefs_) {
        dismissed_ = prefs_->getBool(kOfflineSuggestionKey).value_or(false);
    }
}

void OfflineModelSuggestionController::dismiss() {
    // Set before the write so that a missing store or a failed save still hides the card.
    dismissed_ = true;
    if (!prefs_) {
        return;
    }
    try {
        prefs_->setBool(kOfflineSuggestionKey, true);
    } catch (const std::exception&) {
        // The card stays hidden for this run; it may come back after a restart.
    }
}

}  // namespace kestrova::ai
