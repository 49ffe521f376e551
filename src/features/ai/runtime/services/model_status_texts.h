// Texts of the small model-status views: the header's download indicator and its details rows,
// the delete confirmation, and the dismissal of the chat's offline-model suggestion.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs/preferences_store.h"
#include "features/ai/runtime/services/local_model_downloads_controller.h"

namespace kestrova::ai {

struct DownloadIndicatorView {
    bool visible = false;
    std::optional<double> fraction;  // none while verifying: the ring runs without a value
    std::string label;               // "40%", "40% +1", "+1" while verifying with others
    std::string tooltip;
};
// Said where a download can start again while an unfinished one is on the disk: "A download of
// Orvel stopped at 300 MB of 1.07 GB. The next download goes on from there."
std::optional<std::string> partialDownloadNote(const LocalModelDownloadState& state);

DownloadIndicatorView downloadIndicatorView(const std::vector<LocalModelDownloadState>& active,
                                            bool onDeviceEnabled = true);

struct DownloadRowView {
    std::string name;
    std::string status;  // "40%" or "Verifying"
    std::optional<double> fraction;
    std::string total;  // "1.07 GB total"
    std::string modelId;
    bool cancellable = false;  // offers "Cancel" while bytes arrive (not while verifying)
};
std::vector<DownloadRowView> downloadRows(const std::vector<LocalModelDownloadState>& active);

inline constexpr const char* kDownloadsDialogTitle = "Downloading on-device AI";
inline constexpr const char* kNothingDownloadingText = "Nothing is downloading right now.";
inline constexpr const char* kDownloadsDialogNote =
    "Downloads keep running while you use the app, so you can close this and carry on. Chat "
    "switches on by itself once local AI is ready.";

struct DeleteModelTexts {
    std::string title;
    std::string body;
    std::string deleted;  // toast after success
    std::string failed;   // toast after failure
};
DeleteModelTexts deleteModelTexts(const std::string& modelId);

inline constexpr const char* kOfflineSuggestionKey = "ai_offline_model_suggestion_dismissed_v1";

class OfflineModelSuggestionController {
  public:
    explicit OfflineModelSuggestionController(std::shared_ptr<PreferencesStore> prefs);
    bool dismissed() const { return dismissed_; }
    // Hidden at once; a failed write does not bring it back.
    void dismiss();

  private:
    std::shared_ptr<PreferencesStore> prefs_;
    bool dismissed_ = false;
};

}  // namespace kestrova::ai
