// The action side of the chat panel's composer: one press of send (send, or stop the running
// reply) behind the cloud consent and sensitive-note gates, images and files added to the next
// message, notes dropped in as context, the voice button, the chat settings and model choice,
// and the release of running replies at exit. The panel's `AiChatViewCallbacks::send`, `stop`
// and `addFiles` call it. Everything outside comes through `AiChatSendDeps`, so the flow runs in
// tests with fake dialogs; every step re-checks after each wait that the panel is still shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/presentation/send/ai_chat_image_rules.h"
#include "features/ai/cloud/models/cloud_account_values.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/cloud/services/cloud_ai_account.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

inline constexpr const char* kVoiceNotSupported =
    "Voice transcription is not supported on Linux yet.";

enum class AiAttachmentAction { addImage, addFile };

// What the chat settings view is opened with.
struct AiChatSettingsRequest {
    std::optional<std::string> conversationId;  // none: the defaults of new chats
    AiChatModelSettings settings;
    bool chatIsSensitive = false;
};

// A file read for attaching: its name and bytes.
struct AiPickedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

struct AiChatSendDeps {
    // The run coordinator's current session; null before the coordinator exists.
    std::function<std::shared_ptr<AiChatSessionController>()> currentSession;
    // The controller that runs a stored conversation (else the current one is used).
    std::function<std::shared_ptr<AiChatSessionController>(const std::string& id)> sessionFor;
    // The panel is on screen; false ends every operation quietly after its wait.
    std::function<bool()> mounted;
    std::function<void(const std::string& message, bool isError)> toast;
    std::function<void(const std::string& message)> log;
    std::shared_ptr<db::AppDatabase> database;

    // The composer field as it is now, and clearing it after a send (with or without keeping
    // the keyboard focus). Unset: the composer is left to its view.
    std::function<std::string()> composerText;
    std::function<void(bool dismissKeyboard)> clearComposer;

    // Cloud AI.
    std::function<bool()> cloudAiAvailable;
    std::function<bool()> sensitiveHidden;
    // The account's consent; a failure reads as none.
    std::function<Task<std::optional<AiConsentStatus>>()> consentStatus;
    // The consent sheet and its outcome.
    std::function<Task<CloudAiConsentOutcome>()> requestConsent;
    // Turning cloud AI off: "Turn off cloud AI?" (true for "Turn off"), then the revoke, then the
    // account's consent and credits read again.
    std::function<Task<bool>()> confirmTurnOffCloud;
    std::function<Task<void>()> revokeConsent;
    std::function<void()> refreshConsent;
    std::function<void()> refreshCredits;
    // "Sensitive notes will leave your device": true for "Send".
    std::function<Task<bool>(const CloudChatModel& model)> confirmSensitiveSend;

    // Images and files. `textOnlyModel` names the model that will answer when it cannot read
    // images (none when it can).
    std::function<std::optional<std::string>(const AiChatModelSettings& settings)> textOnlyModel;
    std::function<Task<std::optional<AiAttachmentAction>>()> attachmentOptions;
    // One image file chosen by the user; none when cancelled. May throw (picker failure).
    std::function<Task<std::optional<std::string>>()> pickImage;
    // The shell's file-size dialog: false (after telling the user) at 50 MiB or more.
    std::function<Task<bool>(std::int64_t byteSize)> confirmFileSize;
    // Reads a file's size and bytes; by default the file system (tests give their own).
    std::function<std::optional<std::int64_t>(const std::string& path)> fileSize;
    std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)> readFile;
    AiImageNormalizationService images{};
    std::function<std::string()> newId;

    // Notes dropped in as context: the home multi-selection and its clearing, and a note's
    // label source (none when it does not exist).
    std::function<std::vector<std::int64_t>()> multiSelection;
    std::function<void()> clearMultiSelection;
    std::function<Task<std::optional<AiThoughtLabelSource>>(std::int64_t id)> thoughtLabelSource;

    // The chat settings view; none means no change.
    std::function<Task<std::optional<AiChatModelSettings>>(AiChatSettingsRequest request)>
        showSettings;
    std::shared_ptr<AiChatSettingsStore> settingsStore;

    // Exit: release every run (the coordinator bounds and reports it); unset when the
    // coordinator does not exist.
    std::function<Task<void>()> releaseAllRuns;
};

struct AiChatSendOptions {
    bool dismissKeyboard = true;
    std::function<void(const std::string& conversationId)> onConversationStarted{};
};

class AiChatSendFlow : public std::enable_shared_from_this<AiChatSendFlow> {
  public:
    explicit AiChatSendFlow(AiChatSendDeps deps);

    // Send the text (gates first), or stop the running reply.
    Task<void> sendOrStop(std::string text, AiChatSendOptions options = {});
    Task<void> stop();
    // True when the send may go on (cloud consent, then the sensitive warning).
    Task<bool> confirmCloudSend(std::shared_ptr<AiChatSessionController> session);
    Task<bool> ensureCloudConsent(const CloudChatModel& model);
    // The consent row's switch: on asks with the same consent sheet as the send gate; off asks
    // "Turn off cloud AI?" and revokes (a failed revoke reaches the caller).
    Task<void> switchCloudConsent(bool on);

    // The attachment sheet ("Add image" / "Add file").
    Task<void> showAttachmentOptions();
    Task<void> addImage();
    // Files chosen or dropped: each is checked for size before it is read, only images go on,
    // and they are attached one by one until the first refusal.
    Task<void> addFiles(std::vector<std::string> paths);
    Task<void> addDroppedImages(std::vector<AiPickedFile> files);
    Task<bool> attachImage(std::vector<std::uint8_t> bytes, std::string fileName,
                           std::string extension);

    // A note dropped on the panel (with the home multi-selection when it holds it).
    Task<void> addThoughtToContext(std::int64_t thoughtId);
    Task<void> addThoughtsToContext(std::vector<std::int64_t> ids);

    Task<void> showCurrentSettings();
    Task<void> showSettings(std::optional<std::string> conversationId);
    Task<void> selectModel(std::string modelId);
    void voicePressed();
    // Always lets the application exit.
    Task<void> exitRequested();

  private:
    bool shown() const { return !deps_.mounted || deps_.mounted(); }
    std::shared_ptr<AiChatSessionController> current() const;
    void toast(const std::string& message, bool isError = false) const;
    void log(const std::string& message) const;
    // The refusal that stops adding one more image, or none.
    std::optional<std::pair<std::string, bool>> imageGate(
        const std::shared_ptr<AiChatSessionController>& session) const;
    Task<bool> chatIsSensitive(std::optional<std::string> conversationId);

    AiChatSendDeps deps_;
    // A send is behind its cloud gates (the consent sheet, the sensitive warning).
    bool gating_ = false;
};

}  // namespace kestrova::ai
