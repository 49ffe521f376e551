// Turns error-log entries into at most one report per fault and UTC day, keeps them in
// "reports.json" across restarts and, only once the user has agreed, uploads them in small
// batches with back-off and a budget per run. The log's one listener. Main loop only: entries
// that arrive on other threads are moved to the main loop first.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/error_log/error_log.h"
#include "core/error_report/error_report.h"
#include "core/error_report/error_report_store.h"
#include "core/error_report/error_report_upload.h"

namespace kestrova::error_report {

enum class ErrorReportConsent { Unset, Granted, Declined };
enum class ErrorReportStatus { None, Waiting, Sending, Sent, Failed };
// When the errors that wait to be sent happened: in this run, or before this start (a crash
// that ended an earlier run, or a report an earlier run stored unsent).
enum class ErrorReportOrigin { thisRun, earlierCrash, earlierRun };

// Time and deferred calls, so tests can drive the reporter without a real clock.
class ReporterScheduler {
  public:
    // Destroying the handle cancels the call.
    struct Handle {
        virtual ~Handle() = default;
    };
    virtual ~ReporterScheduler() = default;
    virtual Instant now() = 0;
    virtual std::unique_ptr<Handle> after(std::chrono::milliseconds delay,
                                          std::function<void()> fn) = 0;
    // Runs fn on the thread that owns the reporter (at once when already there).
    virtual void post(std::function<void()> fn) = 0;
};
// The main loop and the system clock.
std::unique_ptr<ReporterScheduler> mainLoopScheduler();

class ErrorReporter : public error_log::ErrorLogListener,
                      public std::enable_shared_from_this<ErrorReporter> {
  public:
    static constexpr std::size_t kMaxWaiting = 20;
    static constexpr std::size_t kMaxBatch = 10;
    static constexpr int kMaxPerRun = 20;
    static constexpr int kMaxFailures = 4;
    static constexpr int kMaxAccountWaits = 6;

    struct Inputs {
        std::unique_ptr<ErrorReportStore> store;  // may be null: memory only
        std::shared_ptr<ErrorReportTransport> transport;
        std::unique_ptr<ReporterScheduler> scheduler;
        std::function<std::optional<std::string>()> versionText;  // "1.6.0+212"
        std::function<std::optional<std::string>()> osVersion;    // first result serves the run
    };
    explicit ErrorReporter(Inputs inputs);

    // Becomes the log's listener and reads the state file.
    void attach(error_log::ErrorLog& log);

    void onEntry(const error_log::ErrorLogEntry& entry) override;
    void onCleared() override;

    void setConsent(ErrorReportConsent consent);
    void dismissConsentPrompt();
    void onAppResumed();
    // None while the account state is loading; an empty function detaches the source.
    void setAccountSource(std::function<std::optional<ErrorReportAccount>()> source);

    ErrorReportStatus statusOf(const std::string& fingerprint) const;
    // The user's explicit request to send one report, whatever the consent; `done` hears
    // whether the backend accepted it.
    void sendEntry(const std::string& fingerprint, const error_log::ErrorLogEntry& entry,
                   std::function<void(bool)> done = {});
    // Indented JSON of what an upload would send now, else of the last accepted one.
    std::optional<std::string> previewText();

    // Whether this run raised any of the waiting reports itself; otherwise whether one of them is
    // the crash an earlier run ended with. Nothing waiting counts as this run.
    ErrorReportOrigin waitingOrigin() const;

    ErrorReportConsent consent() const { return consent_; }
    bool consentNeeded() const { return consentNeeded_; }
    long long changes() const { return changes_; }
    // Called after every status change (consentNeeded, changes).
    void setOnChange(std::function<void()> fn) { onChange_ = std::move(fn); }
    // Views that show the state (the consent switch, the previews) follow it through these, beside
    // the status listener above; each removes itself before it goes.
    int addViewListener(std::function<void()> fn);
    void removeViewListener(int id);

    const std::vector<ErrorReport>& waiting() const { return waiting_; }
    std::optional<Instant> backoffUntil() const { return backoffUntil_; }

  private:
    void onEntryOnMain(const error_log::ErrorLogEntry& entry);
    void load();
    void applyState(const Json& value);
    Json stateJson() const;
    void write();
    void scheduleWrite();
    void pruneWaiting();
    void scheduleSend(std::optional<std::chrono::milliseconds> after = std::nullopt);
    void armSendTimer(std::chrono::milliseconds delay);
    void sendWaiting();
    void post(const std::vector<ErrorReport>& batch,
              std::function<void(ErrorReportSendResult)> done);
    void recordAccepted(const std::vector<ErrorReport>& batch, const ErrorReportSent& sent,
                        const Json& body);
    void finishBatch(const std::vector<ErrorReport>& batch, const ErrorReportSendResult& result);
    std::optional<ErrorReportDevice> deviceFor(const std::optional<std::string>& build);
    void notifyStatus();
    std::string today();
    ErrorReport* findWaiting(const std::string& fingerprint);
    void removeWaiting(const std::string& fingerprint);
    template <typename Fn>
    void guarded(Fn&& fn) noexcept;

    Inputs in_;
    ErrorReportConsent consent_ = ErrorReportConsent::Unset;
    bool loaded_ = false;
    std::vector<ErrorReport> waiting_;  // oldest first
    std::vector<ErrorReport> recent_;   // most recent last
    std::map<std::string, std::string> sent_;
    std::optional<Json> lastSent_;
    std::set<std::string> sending_, failed_, rejected_;
    bool consentNeeded_ = false;
    long long changes_ = 0;
    bool promptDismissed_ = false;
    int sentThisRun_ = 0;
    int failures_ = 0;
    std::optional<Instant> backoffUntil_;
    bool backoffFromServer_ = false;
    bool batchInFlight_ = false;
    int accountWaits_ = 0;
    std::function<std::optional<ErrorReportAccount>()> accountSource_;
    std::optional<std::optional<std::string>> osVersion_;
    std::unique_ptr<ReporterScheduler::Handle> sendTimer_, writeTimer_;
    std::function<void()> onChange_;
    std::map<int, std::function<void()>> viewListeners_;
    int nextViewListener_ = 0;
};

}  // namespace kestrova::error_report
