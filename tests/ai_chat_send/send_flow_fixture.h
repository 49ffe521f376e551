// The send flow over a real session controller (in-memory database, scripted replies) with
// fake dialogs that record what they were asked and answer as the test says.
#pragma once

#include <map>

#include "ai_chat/session_fixture.h"
#include "features/ai/chat/presentation/send/ai_chat_send_flow.h"

namespace kestrova::ai::testing {

// Joins a real session controller to the send flow while dialogs, the picker, files and note
// lookups are fakes. The constructor fills `deps` with lambdas that record a call in one member
// and answer from another, read at call time, so a test can change an answer between two calls.
// start() creates the session and then the flow from `deps`; callbacks are replaced before it, and
// `flow` and `session` are used after it.
class SendFlowTest : public SessionTest {
  protected:
    SendFlowTest() {
        deps.currentSession = [this] { return session; };
        deps.mounted = [this] { return mounted; };
        deps.toast = [this](const std::string& message, bool isError) {
            toasts.push_back((isError ? "error: " : "") + message);
        };
        deps.log = [this](const std::string& message) { logs.push_back(message); };
        deps.database = db;
        deps.settingsStore = settingsStore;
        deps.cloudAiAvailable = [this] { return cloudAvailable; };
        deps.sensitiveHidden = [this] { return sensitiveHidden; };
        deps.consentStatus = [this]() -> Task<std::optional<AiConsentStatus>> {
            co_return consent;
        };
        // The hook runs while the sheet counts as open, before the answer is read, so a test can
        // change state in between, even `consentOutcome` itself.
        deps.requestConsent = [this]() -> Task<CloudAiConsentOutcome> {
            ++consentSheets;
            if (onConsentSheet) {
                onConsentSheet();
            }
            co_return consentOutcome;
        };
        deps.confirmSensitiveSend = [this](const CloudChatModel& model) -> Task<bool> {
            warnings.push_back(model.displayName);
            co_return sendAnyway;
        };
        deps.composerText = [this] { return composer; };
        deps.clearComposer = [this](bool dismiss) {
            composer.clear();
            keyboardDismissed = dismiss;
        };
        deps.textOnlyModel = [this](const AiChatModelSettings&) { return textOnly; };
        // Counts every opening, including one that ends without a choice (`pickedPath` empty).
        deps.pickImage = [this]() -> Task<std::optional<std::string>> {
            ++pickerOpened;
            co_return pickedPath;
        };
        // Declines for every size; the recorded sizes tell a test that the dialog was shown.
        deps.confirmFileSize = [this](std::int64_t size) -> Task<bool> {
            fileSizeDialogs.push_back(size);
            co_return false;
        };
        deps.fileSize = [this](const std::string& path) -> std::optional<std::int64_t> {
            const auto it = files.find(path);
            if (it == files.end()) {
                return std::nullopt;
            }
            // A declared size wins over the real one: 16 bytes declared as 52428800 report
            // 52428800.
            return it->second.declaredSize ? *it->second.declaredSize
                                           : static_cast<std::int64_t>(it->second.bytes.size());
        };
        deps.readFile =
            [this](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
            // Recorded before the lookup, so a failed read of an unknown path is listed too.
            reads.push_back(path);
            const auto it = files.find(path);
            if (it == files.end()) {
                return std::nullopt;
            }
            return it->second.bytes;
        };
        // Incremented before use, so the first id in each test is img-1.
        deps.newId = [this] { return "img-" + std::to_string(++ids); };
        deps.multiSelection = [this] { return selection; };
        deps.clearMultiSelection = [this] { selection.clear(); };
        deps.thoughtLabelSource =
            [this](std::int64_t id) -> Task<std::optional<AiThoughtLabelSource>> {
            const auto it = notesById.find(id);
            if (it == notesById.end()) {
                co_return std::nullopt;
            }
            // Just the title is supplied; a note missing from `notesById` gives no source, and the
            // label then falls back to the id.
            co_return AiThoughtLabelSource{it->second, std::nullopt, ""};
        };
    }
    // The flow goes before the session it works on, and both go while the members captured through
    // `this` still exist.
    ~SendFlowTest() override {
        flow.reset();
        session.reset();
    }

    void start() {
        session = make();
        flow = std::make_shared<AiChatSendFlow>(deps);
    }
    // Stores the first model of the cloud list as the default and marks cloud AI available; the
    // list must not be empty.
    void useCloudModel() {
        AiChatModelSettings defaults;
        defaults.chatModelId = cloudChatModels().front().id;
        wait(settingsStore->saveDefaultChatSettings(defaults));
        cloudAvailable = true;
    }
    // The eight signature bytes followed by zeros: enough to be typed as PNG, not a decodable
    // picture. `size` must be at least 8, as the signature is copied without a length check.
    static std::vector<std::uint8_t> png(std::size_t size) {
        std::vector<std::uint8_t> bytes(size, 0);
        const std::uint8_t head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::copy(std::begin(head), std::end(head), bytes.begin());
        return bytes;
    }
    std::size_t pendingImages() const {
        std::size_t n = 0;
        for (const auto& a : session->pendingAttachments()) {
            // Counts attachments that hold image bytes, so a pending entry of another sort does
            // not raise the number.
            n += a.hasImageBytes() ? 1 : 0;
        }
        return n;
    }

    struct FakeFile {
        std::vector<std::uint8_t> bytes;
        // Set when the reported size should differ from `bytes`, which avoids allocating a huge
        // buffer; when empty, the real length is reported.
        std::optional<std::int64_t> declaredSize;
    };

    AiChatSendDeps deps;
    std::shared_ptr<AiChatSessionController> session;
    std::shared_ptr<AiChatSendFlow> flow;
    bool mounted = true;
    std::vector<std::string> toasts;
    std::vector<std::string> logs;
    std::optional<AiConsentStatus> consent;
    CloudAiConsentOutcome consentOutcome = CloudAiConsentOutcome::accepted;
    std::function<void()> onConsentSheet;
    int consentSheets = 0;
    std::vector<std::string> warnings;
    bool sendAnyway = true;
    std::string composer;
    bool keyboardDismissed = false;
    std::optional<std::string> textOnly;
    int pickerOpened = 0;
    std::optional<std::string> pickedPath;
    std::vector<std::int64_t> fileSizeDialogs;
    std::map<std::string, FakeFile> files;
    std::vector<std::string> reads;
    int ids = 0;
    std::vector<std::int64_t> selection;
    std::map<std::int64_t, std::string> notesById;
};

}  // namespace kestrova::ai::testing
