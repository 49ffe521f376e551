// The app-wide owner of the on-device models' download state: one state per catalogue model,
// derived from the files on disk, moved along by downloads and deletes. Views read the state and
// listen for changes; only this controller changes it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "features/ai/harness/tools/ai_loop_clock.h"
#include "features/ai/runtime/install/model_installation_service.h"
#include "features/ai/runtime/services/local_ai_selection.h"

namespace kestrova::ai {

enum class LocalModelDownloadStatus {
    checking,
    notInstalled,
    downloading,
    verifying,
    ready,
    unavailable,
    error
};

struct LocalModelDownloadState {
    LocalModelDownloadStatus status = LocalModelDownloadStatus::checking;
    std::string modelId;
    int percent = 0;
    std::optional<std::string> message;
    // The bytes of an unfinished download kept on the disk (not downloading): the next download
    // goes on from there.
    std::optional<std::int64_t> partialBytes = std::nullopt;

    bool isBusy() const {
        return status == LocalModelDownloadStatus::downloading ||
               status == LocalModelDownloadStatus::verifying;
    }
    bool operator==(const LocalModelDownloadState&) const = default;
};

inline constexpr const char* kLocalAiPlatformMessage =
    "Experimental local AI enabled for this build.";

std::string friendlyDownloadError(const std::string& failureText);

class LocalModelDownloadsController
    : public std::enable_shared_from_this<LocalModelDownloadsController> {
  public:
    // The compatibility decisions for the offered models; a failure leaves a download in error.
    using Decisions = std::function<Task<std::vector<LocalModelLevel>>()>;
    using Reasons = std::function<std::optional<std::string>(const std::string& modelId)>;

    LocalModelDownloadsController(std::shared_ptr<ModelInstallationService> installer,
                                  Decisions decisions, Reasons unsupportedReason = {},
                                  std::function<void(const std::string&)> onInstalled = {});

    const std::map<std::string, LocalModelDownloadState>& states() const { return states_; }
    LocalModelDownloadState stateFor(const std::string& modelId) const;
    std::vector<LocalModelDownloadState> activeDownloads() const;
    // Called after every change with the changed model's id.
    void setListener(std::function<void(const std::string&)> listener) {
        listener_ = std::move(listener);
    }

    // Checks the model's file; a check that has not answered after 180 s leaves the model in
    // error ("Checking on-device AI took too long. …") and its late answer is dropped.
    Task<void> refresh(std::string modelId);
    Task<void> refreshAll();
    // The clock of the check's time limit (the main loop's by default).
    void setClock(std::shared_ptr<AiLoopClock> clock) { clock_ = std::move(clock); }
    // Starts the model's download, or joins the one that runs; its outcome shows in the state.
    Task<void> ensureDownload(std::string modelId);
    // Stops the model's running transfer; what arrived stays for the next download to go on
    // from. Nothing happens once the download is being verified.
    void cancelDownload(const std::string& modelId);
    Task<void> remove(std::string modelId);

  private:
    static Task<void> refreshThenComplete(std::shared_ptr<LocalModelDownloadsController> self,
                                          std::string modelId, Completer<> done);
    static Task<void> download(std::shared_ptr<LocalModelDownloadsController> self,
                               std::string modelId, Completer<> done);
    void set(const std::string& modelId, LocalModelDownloadStatus status, int percent,
             std::optional<std::string> message = std::nullopt);
    // As `set`, with the unfinished download kept on the disk, if any.
    void setIdle(const std::string& modelId, LocalModelDownloadStatus status,
                 std::optional<std::string> message = std::nullopt);

    std::shared_ptr<ModelInstallationService> installer_;
    Decisions decisions_;
    Reasons unsupportedReason_;
    std::function<void(const std::string&)> onInstalled_;
    std::function<void(const std::string&)> listener_;
    std::map<std::string, LocalModelDownloadState> states_;
    std::map<std::string, Completer<>> inFlight_;
    std::map<std::string, CancellationSource> cancels_;
    // Each check's number: an answer counts only while its number is the model's last.
    std::map<std::string, std::uint64_t> checks_;
    std::shared_ptr<AiLoopClock> clock_ = systemLoopClock();
};

}  // namespace kestrova::ai
