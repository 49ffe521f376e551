/*
 * Takes error reports from log entry to upload on the main loop. Entries are merged by fingerprint
 * into a waiting list that is kept in the store, and a timer leads to sendWaiting, which posts one
 * batch whose answer finishBatch uses to update the lists and arm the next round. A report the
 * user sends by hand shares the posting step but passes by consent, back-off and the run's budget.
 * Consent, sent days, waiting reports and the last accepted body are stored; the sending, failed
 * and rejected sets last only for the run. Loading must come before any write, and a shared_ptr
 * must own the reporter, since deferred calls hold weak pointers.
 */
#include "core/error_report/error_reporter.h"

#include <algorithm>
#include <array>

#include "core/async/main_loop.h"
#include "core/async/timer.h"
#include "core/json/json_reader.h"

namespace kestrova::error_report {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Each new fault restarts this delay, so faults that arrive close together share a batch.
constexpr milliseconds kDefaultSendDelay{5000};
// Up to kMaxAccountWaits of these are spent while the account is loading: 6 waits of 10 s, about a
// minute.
constexpr milliseconds kAccountWait{10000};
constexpr milliseconds kWriteDelay{2000};
// A state that could not be stored (a full or read-only disk) is tried again this often.
constexpr milliseconds kWriteRetryDelay{60000};
// Waits after the first, second and third failure in a row when the backend names no delay of its
// own.
constexpr std::array<seconds, 3> kBackoff = {seconds(30), seconds(120), seconds(600)};

class MainLoopScheduler final : public ReporterScheduler {
  public:
    struct TimerHandle final : Handle {
        // Held by value, so the timer goes when its handle is destroyed.
        Timer timer;
    };
    Instant now() override {
        return std::chrono::time_point_cast<std::chrono::microseconds>(error_log::Clock::now());
    }
    std::unique_ptr<Handle> after(milliseconds delay, std::function<void()> fn) override {
        auto handle = std::make_unique<TimerHandle>();
        handle->timer = Timer::oneShot(delay, [fn = std::move(fn)] { fn(); });
        return handle;
    }
    void post(std::function<void()> fn) override {
        // On the main thread the call runs before post returns, so a caller there sees its effects
        // at once.
        if (isMainThread()) {
            fn();
        } else {
            runOnMain([fn = std::move(fn)] { fn(); });
        }
    }
};

}  // namespace

std::unique_ptr<ReporterScheduler> mainLoopScheduler() {
    return std::make_unique<MainLoopScheduler>();
}

ErrorReporter::ErrorReporter(Inputs inputs) : in_(std::move(inputs)) {
    // With the default filled in here, the rest of the class uses the scheduler without a null
    // check.
    if (!in_.scheduler) {
        in_.scheduler = mainLoopScheduler();
    }
}

// The reporter's own faults never reach the error hooks (and so never feed the log again).
template <typename Fn>
void ErrorReporter::guarded(Fn&& fn) noexcept {
    // Whatever fn changed before it threw stays changed, and its remaining steps are skipped.
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
    }
}

void ErrorReporter::attach(error_log::ErrorLog& log) {
    // The listener is set before the state is read, so waiting_ may already hold reports when load
    // runs; applyState merges them. A shared_ptr must own the reporter by now, or shared_from_this
    // throws.
    log.setListener(shared_from_this());
    guarded([this] { load(); });
}

std::string ErrorReporter::today() {
    return dayKey(in_.scheduler->now());
}

// The pointer goes into waiting_ and is only good until that vector is next changed.
ErrorReport* ErrorReporter::findWaiting(const std::string& fingerprint) {
    const auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const ErrorReport& r) {
        return r.fingerprint == fingerprint;
    });
    return it == waiting_.end() ? nullptr : &*it;
}

void ErrorReporter::removeWaiting(const std::string& fingerprint) {
    std::erase_if(waiting_, [&](const ErrorReport& r) { return r.fingerprint == fingerprint; });
}

void ErrorReporter::load() {
    std::optional<std::string> stored;
    if (in_.store) {
        bool damaged = false;
        try {
            if (const auto text = in_.store->read()) {
                stored = text;
                // Too large, too deep, malformed or not an object: this state cannot be used.
                const std::optional<Json> state = tryReadJson<Json>(*text);
                damaged = !state || !state->is_object();
                if (!damaged) {
                    applyState(*state);
                }
            }
        } catch (...) {
            damaged = true;
        }
        if (damaged) {
            // Kept aside rather than read again at every start; what was taken in before stays.
            guarded([this] { in_.store->moveAside(); });
        }
    }
    // Must be set before the write below, which does nothing until the state is loaded.
    loaded_ = true;
    // A sent day exactly seven days old is kept and an eighth day is dropped, which bounds the map
    // while still covering today, the only day the duplicate check needs.
    const long long todayNumber = dayNumber(today());
    std::erase_if(sent_,
                  [&](const auto& item) { return todayNumber - dayNumber(item.second) > 7; });
    // Reports raised before the stored answer was known were collected on trial; a stored refusal
    // discards them here.
    if (consent_ == ErrorReportConsent::Declined) {
        waiting_.clear();
    } else {
        pruneWaiting();
    }
    // The state as stored is not written again, nor a fresh state where there is no file (a
    // missing file reads as one): every such start would wait for the disk's flush.
    const bool fresh =
        consent_ == ErrorReportConsent::Unset && sent_.empty() && waiting_.empty() && !lastSent_;
    // The text is compared as a whole, so anything dropped or merged above leads to a write. After
    // a damaged file, stored still holds the bad text, so a new state is written in its place.
    if (stored ? *stored != stateJson().dump() : !fresh) {
        write();
    }
    scheduleSend(milliseconds(0));
}

void ErrorReporter::applyState(const Json& value) {
    if (!value.is_object()) {
        return;
    }
    // A null, missing or unknown value counts as Unset, so the user is asked again.
    const auto consent = value.value("consent", Json());
    consent_ = consent == "granted"    ? ErrorReportConsent::Granted
               : consent == "declined" ? ErrorReportConsent::Declined
                                       : ErrorReportConsent::Unset;
    if (const auto it = value.find("sent"); it != value.end() && it->is_object()) {
        for (const auto& [key, day] : it->items()) {
            if (day.is_string()) {
                // A day already recorded in this run wins, as emplace does not overwrite.
                sent_.emplace(key, day.get<std::string>());
            }
        }
    }
    // Set aside so that the stored reports, which are older, come first in the list. The clear is
    // needed because a moved-from vector has no promised content.
    std::vector<ErrorReport> inMemory = std::move(waiting_);
    waiting_.clear();
    if (const auto it = value.find("waiting"); it != value.end() && it->is_array()) {
        for (const auto& item : *it) {
            auto report = ErrorReport::fromStoredJson(item);
            if (!report) {
                continue;
            }
            // If the file holds a fingerprint twice, the later item replaces the earlier one in
            // its place.
            if (ErrorReport* existing = findWaiting(report->fingerprint)) {
                *existing = std::move(*report);
            } else {
                waiting_.push_back(std::move(*report));
            }
        }
    }
    for (ErrorReport& report : inMemory) {
        if (ErrorReport* stored = findWaiting(report.fingerprint)) {
            // Copied before removeWaiting, which invalidates the pointer. The stored report keeps
            // its other fields, takes the summed count (3 stored and 2 new give 5, up to the cap)
            // and moves to the end as the latest seen.
            ErrorReport merged = *stored;
            merged.occurrences =
                std::min(ErrorReport::kMaxOccurrences, stored->occurrences + report.occurrences);
            removeWaiting(report.fingerprint);
            waiting_.push_back(std::move(merged));
        } else {
            waiting_.push_back(std::move(report));
        }
    }
    // The oldest go first: 20 stored and 3 new reports lose the first 3 stored ones.
    while (waiting_.size() > kMaxWaiting) {
        waiting_.erase(waiting_.begin());
    }
    if (const auto it = value.find("last_sent"); it != value.end() && it->is_object()) {
        lastSent_ = *it;
    }
}

// Equal states must give equal text, because load compares this output with the file to decide
// whether to write.
Json ErrorReporter::stateJson() const {
    Json out = Json::object();
    out["version"] = 1;
    out["consent"] = consent_ == ErrorReportConsent::Granted    ? Json("granted")
                     : consent_ == ErrorReportConsent::Declined ? Json("declined")
                                                                : Json(nullptr);
    Json sent = Json::object();
    for (const auto& [fingerprint, day] : sent_) {
        sent[fingerprint] = day;
    }
    out["sent"] = std::move(sent);
    Json waiting = Json::array();
    for (const auto& report : waiting_) {
        waiting.push_back(report.toStoredJson());
    }
    out["waiting"] = std::move(waiting);
    out["last_sent"] = lastSent_ ? *lastSent_ : Json(nullptr);
    return out;
}

void ErrorReporter::write() {
    // This write covers whatever a delayed one would have stored, so the pending one is cancelled.
    writeTimer_.reset();
    // Writing before load would replace the stored state with only what this run has gathered so
    // far.
    if (!loaded_ || !in_.store) {
        return;
    }
    try {
        in_.store->write(stateJson().dump());
    } catch (...) {
        // Tried again until it is stored: an answer the user gave ("Don't send") must not be
        // asked for again at the next start once the disk has room.
        std::weak_ptr<ErrorReporter> self = weak_from_this();
        // While this timer is pending scheduleWrite adds no other, but a direct call of write
        // still tries at once.
        writeTimer_ = in_.scheduler->after(kWriteRetryDelay, [self] {
            if (auto me = self.lock()) {
                me->guarded([&] { me->write(); });
            }
        });
    }
}

// A pending timer is left as it is rather than restarted, so steady repeats cannot put the write
// off for ever: repeats at 0, 0.5 and 1.5 s give one write at 2 s.
void ErrorReporter::scheduleWrite() {
    if (writeTimer_) {
        return;
    }
    std::weak_ptr<ErrorReporter> self = weak_from_this();
    writeTimer_ = in_.scheduler->after(kWriteDelay, [self] {
        if (auto me = self.lock()) {
            me->guarded([&] { me->write(); });
        }
    });
}

// Drops reports whose fingerprint was already sent today and those whose day is no longer recent.
// One sent on an earlier day stays, since a fault may be reported once per day.
void ErrorReporter::pruneWaiting() {
    const std::string day = today();
    std::erase_if(waiting_, [&](const ErrorReport& r) {
        const auto it = sent_.find(r.fingerprint);
        return (it != sent_.end() && it->second == day) || !isRecentDay(r.day, day);
    });
}

void ErrorReporter::onEntry(const error_log::ErrorLogEntry& entry) {
    // This may run on any thread, so it touches no lists; the entry is copied into the call
    // because the reference may not outlive it.
    std::weak_ptr<ErrorReporter> self = weak_from_this();
    in_.scheduler->post([self, entry] {
        if (auto me = self.lock()) {
            me->guarded([&] { me->onEntryOnMain(entry); });
        }
    });
}

void ErrorReporter::onEntryOnMain(const error_log::ErrorLogEntry& entry) {
    const ErrorReport report = ErrorReport::fromEntry(entry);
    const std::string& fp = report.fingerprint;
    const auto inRecent = std::find_if(recent_.begin(), recent_.end(),
                                       [&](const ErrorReport& r) { return r.fingerprint == fp; });
    // The recent list is kept up even when the user declined, since sendEntry and waitingOrigin
    // read it. A repeat is counted and moved to the end, so the first element is the one seen
    // longest ago.
    ErrorReport recent = inRecent != recent_.end() ? inRecent->addOccurrence() : report;
    if (inRecent != recent_.end()) {
        recent_.erase(inRecent);
    }
    recent_.push_back(std::move(recent));
    if (recent_.size() > kMaxWaiting) {
        recent_.erase(recent_.begin());
    }
    // Before load the answer is unknown, so the entry is kept for now and load decides.
    if (loaded_ && consent_ == ErrorReportConsent::Declined) {
        return;
    }
    if (ErrorReport* existing = findWaiting(fp)) {
        *existing = existing->addOccurrence();
        // Repeats only raise a count, so a flood of them costs one delayed write and does not
        // restart the send timer.
        scheduleWrite();
        return;
    }
    // A report the backend refused for good is not queued again in this run; the set is not
    // stored, so a later run may try once more.
    if (rejected_.contains(fp)) {
        return;
    }
    // Before load sent_ may lack the stored days, so the check is left to pruneWaiting in load.
    if (const auto it = sent_.find(fp); loaded_ && it != sent_.end() && it->second == today()) {
        return;
    }
    waiting_.push_back(report);
    if (waiting_.size() > kMaxWaiting) {
        waiting_.erase(waiting_.begin());
    }
    // A new fault is stored at once, not after kWriteDelay, so that it is on disk if the run ends
    // soon after.
    write();
    scheduleSend();
}

ErrorReportOrigin ErrorReporter::waitingOrigin() const {
    if (waiting_.empty()) {
        return ErrorReportOrigin::thisRun;
    }
    bool crash = false;
    for (const ErrorReport& report : waiting_) {
        // The entry made of a crash marker names the earlier run as its context, which the
        // report keeps as its library.
        const bool previousRun = report.library == error_log::kPreviousRunContext;
        crash = crash || previousRun;
        // The crash entry is raised in this run and so is found in recent_ too; without this test
        // an earlier crash would count as an error of this run.
        if (!previousRun &&
            std::any_of(recent_.begin(), recent_.end(), [&](const ErrorReport& seen) {
                return seen.fingerprint == report.fingerprint;
            })) {
            return ErrorReportOrigin::thisRun;
        }
    }
    return crash ? ErrorReportOrigin::earlierCrash : ErrorReportOrigin::earlierRun;
}

void ErrorReporter::onCleared() {
    std::weak_ptr<ErrorReporter> self = weak_from_this();
    in_.scheduler->post([self] {
        if (auto me = self.lock()) {
            me->guarded([&] {
                // The sent days and the rejected set stay, so clearing the log does not cause the
                // same fault to be reported again today.
                me->waiting_.clear();
                me->recent_.clear();
                me->failed_.clear();
                me->lastSent_.reset();
                me->write();
                me->scheduleSend();
            });
        }
    });
}

void ErrorReporter::setConsent(ErrorReportConsent consent) {
    guarded([&] {
        consent_ = consent;
        if (consent == ErrorReportConsent::Declined) {
            // Only the queue is emptied. The recent list remains, so a report can still be sent by
            // hand after a refusal.
            waiting_.clear();
            sendTimer_.reset();
        }
        // A new answer grants a full set of attempts, but a running back-off still stretches the
        // delay asked for below.
        failures_ = 0;
        write();
        scheduleSend(milliseconds(0));
    });
}

void ErrorReporter::dismissConsentPrompt() {
    // Kept in memory only while the consent stays Unset, so the question can return in the next
    // run.
    promptDismissed_ = true;
    guarded([&] { scheduleSend(); });
}

void ErrorReporter::onAppResumed() {
    failures_ = 0;
    // The reporter's own back-off is lifted when the user returns, but one set by the backend's
    // answer is kept, and the immediate send below then waits for its end.
    if (!backoffFromServer_) {
        backoffUntil_.reset();
    }
    guarded([&] { scheduleSend(milliseconds(0)); });
}

void ErrorReporter::setAccountSource(std::function<std::optional<ErrorReportAccount>()> source) {
    accountSource_ = std::move(source);
    // Without a source sendWaiting does nothing, so reports loaded earlier get their first real
    // chance here.
    if (accountSource_) {
        guarded([&] { scheduleSend(milliseconds(0)); });
    }
}

ErrorReportStatus ErrorReporter::statusOf(const std::string& fingerprint) const {
    // The order matters because the states overlap: a report being sent is still in waiting_, and
    // one that failed by hand may be there too, where it should show as Failed.
    if (sending_.contains(fingerprint)) {
        return ErrorReportStatus::Sending;
    }
    if (failed_.contains(fingerprint)) {
        return ErrorReportStatus::Failed;
    }
    if (std::any_of(waiting_.begin(), waiting_.end(),
                    [&](const ErrorReport& r) { return r.fingerprint == fingerprint; })) {
        return ErrorReportStatus::Waiting;
    }
    const auto it = sent_.find(fingerprint);
    if (it != sent_.end() && it->second == dayKey(in_.scheduler->now())) {
        return ErrorReportStatus::Sent;
    }
    return ErrorReportStatus::None;
}

void ErrorReporter::notifyStatus() {
    // Stays false until the state is loaded, so the user is not asked a question whose stored
    // answer has not been read yet.
    consentNeeded_ =
        loaded_ && consent_ == ErrorReportConsent::Unset && !waiting_.empty() && !promptDismissed_;
    ++changes_;
    if (onChange_) {
        guarded(onChange_);
    }
    // A listener may remove itself or another one while it runs.
    std::vector<int> ids;
    for (const auto& [id, fn] : viewListeners_) {
        ids.push_back(id);
    }
    // Each id is looked up again, so a listener removed by an earlier one is not called, and the
    // function is copied so that it survives its own removal.
    for (int id : ids) {
        if (const auto it = viewListeners_.find(id); it != viewListeners_.end()) {
            auto fn = it->second;
            guarded(fn);
        }
    }
}

int ErrorReporter::addViewListener(std::function<void()> fn) {
    const int id = ++nextViewListener_;
    viewListeners_.emplace(id, std::move(fn));
    return id;
}

void ErrorReporter::removeViewListener(int id) {
    viewListeners_.erase(id);
}

void ErrorReporter::scheduleSend(std::optional<milliseconds> after) {
    // Views are told even when there is nothing to send, which lets callers end any state change
    // with scheduleSend alone.
    notifyStatus();
    if (consent_ == ErrorReportConsent::Granted && !waiting_.empty()) {
        armSendTimer(after.value_or(kDefaultSendDelay));
    }
}

void ErrorReporter::armSendTimer(milliseconds delay) {
    // The automatic cycle's back-off is applied here alone, as sendWaiting does not check it. With
    // 25 s left, a delay of 5 s becomes 25 s; a back-off already past gives a negative rest and
    // changes nothing.
    if (backoffUntil_) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(*backoffUntil_ - in_.scheduler->now());
        delay = std::max(delay, left);
    }
    std::weak_ptr<ErrorReporter> self = weak_from_this();
    // Replacing the handle cancels the earlier call, so at most one send is pending and the latest
    // request sets its time.
    sendTimer_ = in_.scheduler->after(delay, [self] {
        if (auto me = self.lock()) {
            me->guarded([&] { me->sendWaiting(); });
        }
    });
}

std::optional<ErrorReportDevice> ErrorReporter::deviceFor(const std::optional<std::string>& build) {
    ErrorReportAccount account = ErrorReportAccount::unknown();
    if (accountSource_) {
        guarded([&] { account = accountSource_().value_or(ErrorReportAccount::unknown()); });
    }
    if (!osVersion_) {
        // Filled before the call, so a function that throws or has no answer is still asked only
        // once per run.
        osVersion_.emplace();
        guarded([&] { *osVersion_ = in_.osVersion ? in_.osVersion() : std::nullopt; });
    }
    const auto version = in_.versionText ? in_.versionText() : std::nullopt;
    auto device = ErrorReportDevice::resolve(
        account, version ? std::optional<std::string_view>(*version) : std::nullopt,
        *osVersion_ ? std::optional<std::string_view>(**osVersion_) : std::nullopt,
        clientPlatformName());
    // Reports keep the version they were made under, even when sent by a later build.
    if (device && build && *build != device->versionText()) {
        // When the report's build text cannot be read as a version, the running version is used
        // instead.
        if (auto other = device->withVersion(*build)) {
            return other;
        }
    }
    return device;
}

void ErrorReporter::post(const std::vector<ErrorReport>& batch,
                         std::function<void(ErrorReportSendResult)> done) {
    // The body carries one device record, so the batch must not be empty and its reports must
    // share a build.
    const auto device = deviceFor(batch.front().build);
    if (!device || !in_.transport) {
        // The answer can come before post returns, so callers must set their in-flight marks
        // first.
        done(ErrorReportRetryLater{});
        return;
    }
    Json body = device->bodyFor(batch);
    std::weak_ptr<ErrorReporter> self = weak_from_this();
    auto callback = [self, batch, body, done = std::move(done)](ErrorReportSendResult result) {
        auto me = self.lock();
        if (!me) {
            return;
        }
        if (const auto* sent = std::get_if<ErrorReportSent>(&result)) {
            // Runs before done, so the sent days are in place when the caller writes the state.
            me->guarded([&] { me->recordAccepted(batch, *sent, body); });
        }
        done(std::move(result));
    };
    try {
        in_.transport->send(body, std::move(callback));
    } catch (...) {
        done(ErrorReportRetryLater{});
    }
}

void ErrorReporter::recordAccepted(const std::vector<ErrorReport>& batch,
                                   const ErrorReportSent& sent, const Json& body) {
    const std::string day = today();
    for (const auto& report : batch) {
        // Refused reports get no sent day, so they remain open for another try, and only accepted
        // ones use up the run's budget here.
        if (!sent.rejectedFingerprints.contains(report.fingerprint)) {
            sent_[report.fingerprint] = day;
            failed_.erase(report.fingerprint);
            ++sentThisRun_;
        }
    }
    lastSent_ = body;
}

void ErrorReporter::sendWaiting() {
    // The timer may fire after things have changed, so all conditions are checked again. Returning
    // while a batch is out loses nothing, as finishBatch schedules the next round.
    if (batchInFlight_ || !loaded_ || consent_ != ErrorReportConsent::Granted || !accountSource_ ||
        failures_ >= kMaxFailures) {
        return;
    }
    std::optional<ErrorReportAccount> account;
    guarded([&] { account = accountSource_(); });
    // The count is never reset, so the waits are shared by the whole run; once they are used up
    // the batch goes out with an unknown account.
    if (!account && accountWaits_ < kMaxAccountWaits) {
        ++accountWaits_;
        armSendTimer(kAccountWait);
        return;
    }
    // Midnight may have passed since the reports were queued, which changes what counts as sent
    // today or recent.
    pruneWaiting();
    std::vector<ErrorReport> candidates;
    for (const auto& report : waiting_) {
        // sendEntry may have one of these reports under way, and it must not go out twice.
        if (!sending_.contains(report.fingerprint) && !rejected_.contains(report.fingerprint)) {
            candidates.push_back(report);
        }
    }
    // With 14 sent in this run, min(10, 20 - 14) allows 6. At zero the reports stay stored for a
    // later run.
    const int limit = std::min(static_cast<int>(kMaxBatch), kMaxPerRun - sentThisRun_);
    if (candidates.empty() || limit <= 0) {
        return;
    }
    std::vector<ErrorReport> batch;
    for (const auto& report : candidates) {
        // Reports of other builds wait for the next round: builds A, B, A send the first and third
        // now and the second afterwards.
        if (report.build == candidates.front().build && static_cast<int>(batch.size()) < limit) {
            batch.push_back(report);
        }
    }
    batchInFlight_ = true;
    for (const auto& report : batch) {
        sending_.insert(report.fingerprint);
    }
    notifyStatus();
    std::weak_ptr<ErrorReporter> self = weak_from_this();
    post(batch, [self, batch](ErrorReportSendResult result) {
        if (auto me = self.lock()) {
            me->guarded([&] { me->finishBatch(batch, result); });
        }
    });
}

void ErrorReporter::finishBatch(const std::vector<ErrorReport>& batch,
                                const ErrorReportSendResult& result) {
    batchInFlight_ = false;
    for (const auto& report : batch) {
        sending_.erase(report.fingerprint);
    }
    const Instant now = in_.scheduler->now();
    if (const auto* sent = std::get_if<ErrorReportSent>(&result)) {
        failures_ = 0;
        backoffUntil_.reset();
        backoffFromServer_ = false;
        for (const auto& report : batch) {
            if (!sent->rejectedFingerprints.contains(report.fingerprint)) {
                removeWaiting(report.fingerprint);
            }
        }
        // The wait ends at the next UTC midnight and holds back the whole queue. The added
        // microsecond matters at exactly 00:00, where rounding up alone would give the present
        // moment and no wait.
        if (!sent->rejectedFingerprints.empty()) {
            // The backend refused some of today's reports: try again tomorrow.
            backoffUntil_ =
                std::chrono::ceil<std::chrono::days>(now + std::chrono::microseconds(1));
            // Marked as the backend's wish, so onAppResumed does not lift it early.
            backoffFromServer_ = true;
        }
    } else if (const auto* later = std::get_if<ErrorReportRetryLater>(&result)) {
        ++failures_;
        // A delay named by the backend wins. Otherwise failures 1, 2 and 3 take entries 0, 1 and
        // 2, so 30, 120 and 600 s, and later ones stay at the last entry.
        const seconds delay = later->retryAfter.value_or(
            kBackoff[static_cast<std::size_t>(std::min(failures_, 3) - 1)]);
        backoffUntil_ = now + delay;
        backoffFromServer_ = later->retryAfter.has_value();
    } else {
        // Refused batches count against the budget too, so two full ones of 10 end the automatic
        // sends of this run.
        sentThisRun_ += static_cast<int>(batch.size());
        for (const auto& report : batch) {
            removeWaiting(report.fingerprint);
            failed_.insert(report.fingerprint);
            rejected_.insert(report.fingerprint);
        }
    }
    write();
    // No timer is armed after this many failures in a row; a resume of the app or a new consent
    // answer starts the count again.
    if (failures_ >= kMaxFailures) {
        notifyStatus();
    } else if (std::holds_alternative<ErrorReportSent>(result)) {
        scheduleSend(milliseconds(0));
    } else {
        scheduleSend();
    }
}

void ErrorReporter::sendEntry(const std::string& fingerprint, const error_log::ErrorLogEntry& entry,
                              std::function<void(bool)> done) {
    promptDismissed_ = true;
    const auto answer = [&done](bool accepted) {
        if (done) {
            done(accepted);
        }
    };
    std::optional<ErrorReport> report;
    // The waiting copy comes first because it can include occurrences counted in earlier runs; the
    // bare entry is the last resort.
    if (const ErrorReport* waiting = findWaiting(fingerprint)) {
        report = *waiting;
    } else if (const auto it =
                   std::find_if(recent_.begin(), recent_.end(),
                                [&](const ErrorReport& r) { return r.fingerprint == fingerprint; });
               it != recent_.end()) {
        report = *it;
    } else {
        guarded([&] { report = ErrorReport::fromEntry(entry); });
    }
    // False here means only that this request started no upload; one already under way goes on.
    if (!report || sending_.contains(fingerprint)) {
        guarded([&] { scheduleSend(); });
        answer(false);
        return;
    }
    const std::string day = today();
    if (!isRecentDay(report->day, day)) {
        // Changes only the copy that is sent; the report in waiting_ keeps its own day.
        report->day = day;
    }
    // Marked before scheduleSend, so views already see Sending and the automatic cycle skips this
    // report.
    sending_.insert(fingerprint);
    guarded([&] { scheduleSend(); });
    std::weak_ptr<ErrorReporter> self = weak_from_this();
    post({*report}, [self, fingerprint, done](ErrorReportSendResult result) {
        auto me = self.lock();
        bool accepted = false;
        if (me) {
            me->sending_.erase(fingerprint);
            const auto* sent = std::get_if<ErrorReportSent>(&result);
            accepted = sent != nullptr && !sent->rejectedFingerprints.contains(fingerprint);
            if (accepted) {
                me->failed_.erase(fingerprint);
                me->removeWaiting(fingerprint);
            } else {
                // After a passing failure the report stays in waiting_ if it was there, so the
                // automatic cycle can still send it. This path does not touch failures_ or the
                // back-off.
                me->failed_.insert(fingerprint);
                if (std::holds_alternative<ErrorReportRejected>(result)) {
                    me->rejected_.insert(fingerprint);
                    me->removeWaiting(fingerprint);
                }
            }
            me->guarded([&] {
                me->write();
                me->scheduleSend();
            });
        }
        // Called after the lists are updated, so a status read inside done is the new one.
        if (done) {
            done(accepted);
        }
    });
}

std::optional<std::string> ErrorReporter::previewText() {
    try {
        if (waiting_.empty()) {
            return lastSent_ ? std::optional<std::string>(lastSent_->dump(2)) : std::nullopt;
        }
        // Group by build in order of first appearance, then cut each group into batches of
        // at most ten, exactly as the send cycle would post them.
        std::vector<std::vector<ErrorReport>> groups;
        for (const auto& report : waiting_) {
            const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
                return group.front().build == report.build;
            });
            if (it == groups.end()) {
                groups.push_back({report});
            } else {
                it->push_back(report);
            }
        }
        Json bodies = Json::array();
        for (const auto& group : groups) {
            // Twelve reports of one build give two bodies, of 10 and 2.
            for (std::size_t i = 0; i < group.size(); i += kMaxBatch) {
                const std::vector<ErrorReport> batch(
                    group.begin() + static_cast<std::ptrdiff_t>(i),
                    group.begin() +
                        static_cast<std::ptrdiff_t>(std::min(i + kMaxBatch, group.size())));
                if (const auto device = deviceFor(batch.front().build)) {
                    bodies.push_back(device->bodyFor(batch));
                } else {
                    // With no device record the reports are shown by themselves, so the user can
                    // still read them.
                    Json reports = Json::array();
                    for (const auto& report : batch) {
                        reports.push_back(report.toJson());
                    }
                    bodies.push_back(Json{{"reports", std::move(reports)}});
                }
            }
        }
        // A single body is shown as the plain object, several as an array.
        return (bodies.size() == 1 ? bodies[0] : bodies).dump(2);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kestrova::error_report
