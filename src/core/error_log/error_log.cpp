/*
 * Turns errors into log entries, writes them to a store and announces them to one listener.
 * ErrorLogHook puts itself in front of the uncaught error handler, offers errors to record and
 * then passes them on. Once kMaxEntriesPerRun calls have been counted, later ones go only to the
 * listener, spaced out by admitOverflowNotice. mutex_ guards the store, listener, predicate and
 * notice list, and is released before the listener or predicate is called, so both can call back
 * into the log.
 */
#include "core/error_log/error_log.h"

#include <algorithm>

#include "core/build_info.h"
#include "core/error_log/error_log_redaction.h"
#include "core/log/debug_log.h"

namespace kestrova::error_log {
namespace {

// Version 1.4.0 with build number 27 gives 1.4.0+27, and with an empty number 1.4.0. An empty
// version gives nullopt whatever the number is.
std::optional<std::string> builtVersionText() {
    std::string version = build::kVersion;
    const std::string number = build::kBuildNumber;
    if (version.empty()) {
        return std::nullopt;
    }
    if (!number.empty()) {
        version += "+" + number;
    }
    return version;
}

Instant systemNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(Clock::now());
}

}  // namespace

ErrorLog::ErrorLog(std::unique_ptr<ErrorLogStore> store, BuildLabel buildLabel, Now now)
    : store_(std::move(store)),
      buildLabel_(std::move(buildLabel)),
      now_(now ? std::move(now) : Now(systemNow)) {}

std::shared_ptr<ErrorLog> ErrorLog::create() {
    return std::make_shared<ErrorLog>(FileErrorLogStore::open(), builtVersionText);
}

// Lets a caller skip the cost of a stack trace that record would throw away. It reserves nothing:
// record counts for itself.
bool ErrorLog::accepting() const noexcept {
    if (recorded_.load() < kMaxEntriesPerRun) {
        return true;
    }
    std::lock_guard lock(mutex_);
    return listener_ != nullptr;
}

void ErrorLog::record(const std::exception_ptr& error, const StackTrace& stackTrace,
                      std::string_view source, std::optional<std::string_view> context) noexcept {
    // Each call counts, reportable or not. With a limit of 3, calls 1 to 3 are within it and the
    // fourth is over.
    const bool overLimit = ++recorded_ > kMaxEntriesPerRun;
    try {
        // isReportable locks mutex_ itself, so it runs before this method takes that lock.
        const bool reportable = isReportable(error);
        if (overLimit) {
            std::lock_guard lock(mutex_);
            // Past the limit nothing is written, so an entry that no listener would hear of is not
            // built.
            if (!listener_ || !reportable) {
                return;
            }
        }
        std::optional<std::string> build;
        if (buildLabel_) {
            build = buildLabel_();
        }
        const Instant now = now_();
        const ErrorLogEntry entry =
            ErrorLogEntry::capture(std::move(build), context, error, source, stackTrace, now);
        if (!overLimit) {
            const std::string line = entry.toLogLine();
            std::lock_guard lock(mutex_);
            if (store_) {
                try {
                    store_->append(line);
                } catch (...) {
                    // A full disk or a removed folder must not stop later lines.
                }
            }
            // An error the predicate rejects is still written; only the listener is not told.
            if (!reportable) {
                return;
            }
        } else {
            const std::string fingerprint = entry.fingerprint();
            std::lock_guard lock(mutex_);
            if (!admitOverflowNotice(fingerprint, now)) {
                return;
            }
        }
        notify([&entry](ErrorLogListener& listener) { listener.onEntry(entry); });
    } catch (...) {
        // Capturing or formatting failed: the error is dropped without a trace.
    }
}

// The caller must hold mutex_.
bool ErrorLog::admitOverflowNotice(const std::string& fingerprint, Instant now) {
    const auto it = std::find_if(overflowNotices_.begin(), overflowNotices_.end(),
                                 [&](const auto& item) { return item.first == fingerprint; });
    std::optional<Instant> previous;
    if (it != overflowNotices_.end()) {
        previous = it->second;
        overflowNotices_.erase(it);
    }
    if (previous && now - *previous < kOverflowNoticeGap) {
        // The old time goes back in, so held-back repeats do not extend the wait. With a gap of 60
        // s and a notice at 0 s, a repeat at 50 s is held back and one at 70 s is admitted.
        overflowNotices_.emplace_back(fingerprint, *previous);
        return false;
    }
    overflowNotices_.emplace_back(fingerprint, now);
    // Each sighting moves its fingerprint to the end, so the front is the one unseen for longest.
    // Once dropped, it counts as new.
    if (overflowNotices_.size() > kMaxOverflowNotices) {
        overflowNotices_.erase(overflowNotices_.begin());
    }
    return true;
}

void ErrorLog::notify(const std::function<void(ErrorLogListener&)>& call) noexcept {
    std::shared_ptr<ErrorLogListener> listener;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the listener alive through the call even if setListener replaces it
        // meanwhile.
        listener = listener_;
    }
    // A listener that itself causes an error must not hear of it while it runs.
    if (!listener || notifying_.exchange(true)) {
        return;
    }
    // Exceptions stop here so that notifying_ is reset; left set, it would silence later calls.
    try {
        call(*listener);
    } catch (...) {
    }
    notifying_.store(false);
}

void ErrorLog::setListener(std::shared_ptr<ErrorLogListener> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void ErrorLog::setReportable(Reportable reportable) {
    std::lock_guard lock(mutex_);
    reportable_ = std::move(reportable);
}

bool ErrorLog::isReportable(const std::exception_ptr& error) const noexcept {
    Reportable reportable;
    {
        std::lock_guard lock(mutex_);
        reportable = reportable_;
    }
    try {
        // Without a predicate every error is reportable, and a predicate that throws counts as a
        // yes.
        return !reportable || reportable(error);
    } catch (...) {
        return true;
    }
}

void ErrorLog::clear() {
    {
        std::lock_guard lock(mutex_);
        if (store_) {
            store_->clear();
        }
    }
    // Sent after unlocking, since notify locks mutex_ too. recorded_ keeps its value, so clearing
    // gives the run no room for more entries.
    notify([](ErrorLogListener& listener) { listener.onCleared(); });
}

ErrorLogHook::ErrorLogHook(std::shared_ptr<ErrorLog> log) {
    // The previous handler is known only once ours is in place, and an error on another thread
    // may already arrive in between, so the handler reads it under a lock.
    struct Chain {
        std::mutex mutex;
        UncaughtErrorHandler previous;
    };
    auto chain = std::make_shared<Chain>();
    UncaughtErrorHandler handler = [log = std::move(log), chain](std::exception_ptr error,
                                                                 std::string_view context) {
        if (log->accepting()) {
            const StackTrace trace = captureStackTrace();
            log->record(error, trace, sourceFor(context), context);
        }
        UncaughtErrorHandler previous;
        {
            std::lock_guard lock(chain->mutex);
            previous = chain->previous;
        }
        if (previous) {
            previous(error, context);
        } else {
            // Same line as without the log, but redacted: debug builds print it to stderr.
            std::string message = "Uncaught error (";
            message += scrubSecrets(collapseWhitespace(context));
            message += "): ";
            debugLog(message, "UNCAUGHT", describeError(error));
        }
    };
    // Held across the swap: an error that reaches the new handler early waits at its own lock
    // until previous is filled in.
    std::lock_guard lock(chain->mutex);
    chain->previous = setUncaughtErrorHandler(std::move(handler));
    previous_ = chain->previous;
}

ErrorLogHook::~ErrorLogHook() {
    // Puts back the handler found at construction, so nested hooks have to be destroyed in reverse
    // order.
    setUncaughtErrorHandler(std::move(previous_));
}

std::string_view ErrorLogHook::sourceFor(std::string_view context) noexcept {
    // A context of "glib-critical" gives "gtk", and "timer callback" gives "platform".
    return context.starts_with("glib-") ? std::string_view("gtk") : std::string_view("platform");
}

}  // namespace kestrova::error_log
