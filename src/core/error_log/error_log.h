// The app's one error log: every error that reaches the process-wide uncaught-error hook becomes
// a redacted line in "errors.log" and is handed to one listener (the error reporter). At most
// 500 lines are written a run; past that the listener still hears of each distinct fault, at
// most once per 2 s. Safe to call from any thread; it never reports its own failures.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error_log/error_log_entry.h"
#include "core/error_log/error_log_store.h"
#include "core/platform/error_hooks.h"

namespace kestrova::error_log {

class ErrorLogListener {
  public:
    virtual ~ErrorLogListener() = default;
    virtual void onEntry(const ErrorLogEntry& entry) = 0;
    virtual void onCleared() = 0;
};

class ErrorLog {
  public:
    static constexpr std::uint64_t kMaxEntriesPerRun = 500;
    static constexpr std::size_t kMaxOverflowNotices = 64;
    static constexpr std::chrono::microseconds kOverflowNoticeGap{2'000'000};

    using BuildLabel = std::function<std::optional<std::string>()>;
    using Now = std::function<Instant()>;
    // Whether an error is a fault to report, or a state of the machine the user already sees
    // and mends (a full disk); a classifier that throws counts the error as reportable.
    using Reportable = std::function<bool(const std::exception_ptr& error)>;

    // `store` may be null (the folder could not be prepared): nothing is written, entries still
    // reach the listener. An empty `now` reads the system clock.
    ErrorLog(std::unique_ptr<ErrorLogStore> store, BuildLabel buildLabel, Now now = {});

    // The app's log over "<application support>/error_log", labelled with the build's version.
    static std::shared_ptr<ErrorLog> create();

    // Adds one entry; never throws. `source` names the hook ("platform", "gtk"); `context`
    // says where the error arose.
    void record(const std::exception_ptr& error, const StackTrace& stackTrace,
                std::string_view source,
                std::optional<std::string_view> context = std::nullopt) noexcept;

    // False once the run's lines are used up and nobody listens: then a caller can skip even
    // capturing a stack trace.
    bool accepting() const noexcept;

    // One listener at a time; nullptr detaches.
    void setListener(std::shared_ptr<ErrorLogListener> listener);

    // Errors it calls not reportable are still written (within the run's lines) but never
    // reach the listener, so they neither become reports nor ask for consent. Empty: all are.
    void setReportable(Reportable reportable);

    // Deletes both files (after every line handed over so far is written), then tells the
    // listener. Throws FileSystemError when a file cannot be deleted; the listener is then not
    // told.
    void clear();

    // Runs `fn` with the store (or nullptr) once every earlier line is written.
    template <typename Fn>
    auto withStore(Fn&& fn) const {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(static_cast<const ErrorLogStore*>(store_.get()));
    }

    std::uint64_t recordedCount() const noexcept { return recorded_.load(); }

  private:
    bool isReportable(const std::exception_ptr& error) const noexcept;
    bool admitOverflowNotice(const std::string& fingerprint, Instant now);
    void notify(const std::function<void(ErrorLogListener&)>& call) noexcept;

    mutable std::mutex mutex_;  // serialises writes, the notices and the listener slot
    std::unique_ptr<ErrorLogStore> store_;
    BuildLabel buildLabel_;
    Now now_;
    std::atomic<std::uint64_t> recorded_{0};
    std::vector<std::pair<std::string, Instant>> overflowNotices_;  // insertion order
    std::shared_ptr<ErrorLogListener> listener_;
    Reportable reportable_;
    std::atomic<bool> notifying_{false};
};

// The log's place in the process-wide uncaught-error hook. Every error is recorded first and
// then passed on to the handler that was installed before (or, with none, to the debug log as
// before), so other callers of the hook see no change. Destroying it puts the previous handler
// back.
class ErrorLogHook {
  public:
    explicit ErrorLogHook(std::shared_ptr<ErrorLog> log);
    ~ErrorLogHook();
    ErrorLogHook(const ErrorLogHook&) = delete;
    ErrorLogHook& operator=(const ErrorLogHook&) = delete;

    // The source tag for a hook context: GLib's own warnings come from the UI framework.
    static std::string_view sourceFor(std::string_view context) noexcept;

  private:
    UncaughtErrorHandler previous_;
};

}  // namespace kestrova::error_log
