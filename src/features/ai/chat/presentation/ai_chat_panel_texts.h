// What the panel body shows besides the views: the download banner's line, whether the offline
// suggestion applies, and the buttons of an interrupted run. Plain values, apart from GTK.
#pragma once

#include <optional>
#include <string>

namespace kestrova::ai {

class AiTurnCheckpoint;

inline constexpr const char* kOfflineSuggestionText = "Add on-device AI to keep chatting offline.";
inline constexpr const char* kReplyInterrupted = "This reply was interrupted.";
inline constexpr const char* kQuestionUnanswered =
    "This question has no reply: Kestrova closed before it was answered.";

// "Downloading <name> · 40%" / "Verifying <name>", then " · +n more" for further downloads.
std::string aiChatDownloadBannerText(const std::string& modelName, bool verifying, int percent,
                                     std::size_t moreDownloads);

struct AiOfflineSuggestionInput {
    bool downloadActive = false;
    bool cloudModelChosen = false;
    bool onDeviceInBuild = false;
    bool anyOnDeviceModelReady = false;
    // None while the dismissed flag loads.
    std::optional<bool> dismissed;
};
bool aiOfflineSuggestionShown(const AiOfflineSuggestionInput& in);

struct AiInterruptedRunActions {
    bool resume = false;
    bool regenerate = false;
    bool discard = true;
};
// What the interrupted-run notice offers: Resume only for a safe phase that no refusal marked
// (a reason recorded sets the run to need action), and nothing while the previous session still
// holds the run (none of the actions could take it).
AiInterruptedRunActions aiInterruptedRunActions(const AiTurnCheckpoint& checkpoint,
                                                bool awaitingPreviousSession = false);

}  // namespace kestrova::ai
