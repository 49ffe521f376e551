/*
 * Keeps the client's pending notifications equal to the set planned from the notes. A debounced
 * table watch, a periodic timer and direct calls lead to rescheduleAll, which runs one pass at a
 * time. A pass loads the preferences, reads the notes beside the client's list, plans candidates,
 * drops those whose occurrence is already recorded, then cancels and schedules the difference.
 * Database reads run as spawned tasks and hand their results or failures back through Completers.
 * initialize comes first: until it sets started_, the entry points for a pass return at once.
 */
#include "features/notifications/services/local_notifications_scheduler.h"

#include <unordered_map>
#include <unordered_set>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "db/app_database.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/services/notification_settings_repository.h"

namespace kestrova::notifications {

using services::NotificationClientAbsent;
using services::PendingNotification;

namespace {

constexpr std::chrono::seconds kPruneEvery{86'400};
constexpr std::chrono::seconds kKeepOccurrences{15'552'000};  // 180 days
// Keys per lookup sent while the plan is still being built (whole slices of 500).
constexpr std::size_t kLookupBatch = 4 * kKeySlice;

// Compares in place, without building prefix plus key for each candidate. The whole rest must
// equal the key: for key "k1", prefix + "k1" matches and prefix + "k12" does not. A notification
// without a payload never matches.
bool isNotePayloadOf(const std::optional<std::string>& payload, std::string_view key) {
    if (!payload) {
        return false;
    }
    const std::string_view text = *payload;
    return text.starts_with(kNotePayloadPrefix) && text.substr(kNotePayloadPrefix.size()) == key;
}

}  // namespace

LocalNotificationsScheduler::LocalNotificationsScheduler(SchedulerDependencies deps)
    : deps_(std::move(deps)) {
    // Timers and clock get their fallbacks before first use, because now() and the timer methods
    // call through them without a null check.
    if (!deps_.timers) {
        deps_.timers = mainLoopTimerSource();
    }
    if (!deps_.clock) {
        deps_.clock = [] { return DateTime::nowUtc(); };
    }
    // Read through the clock chosen above, so an injected clock also governs what counts as missed
    // while the app was closed.
    createdAt_ = deps_.clock();
}

LocalNotificationsScheduler::~LocalNotificationsScheduler() {
    dispose();
}

DateTime LocalNotificationsScheduler::now() const {
    return deps_.clock();
}

Task<void> LocalNotificationsScheduler::initialize() {
    if (started_) {
        co_return;
    }
    // Set before the first suspension: a second call made while this one waits returns at once,
    // and rescheduleAll below would do nothing without it.
    started_ = true;
    // Holds the object across the suspensions; the caller may drop its own pointer meanwhile.
    const auto self = shared_from_this();
    co_await initializePlugin();
    // Watching starts before the first pass, so a note changed while that pass runs still leads to
    // another one.
    startWatching();
    co_await rescheduleAll();
    startPeriodicTimer();
}

void LocalNotificationsScheduler::startWatching() {
    watching_.clear();
    // Weak, because this object owns the subscription: a strong pointer in the listener would form
    // a cycle and the destructor would never run.
    const std::weak_ptr<LocalNotificationsScheduler> weak = weak_from_this();
    // On the heap, so the listener can flip it from its const call operator and copies of the
    // listener share one flag.
    auto first = std::make_shared<bool>(true);
    // The query's result is ignored; the table names make it fire when thoughts or rivers change.
    watching_.push_back(deps_.database->watchCustom("SELECT 0", {}, {"thoughts", "rivers"})
                            .listen([weak, first](std::vector<db::ResultRow>) {
                                // The first answer comes on listen; it is not a change.
                                if (std::exchange(*first, false)) {
                                    return;
                                }
                                if (const auto self = weak.lock()) {
                                    self->scheduleDebouncedReschedule();
                                }
                            }));
}

void LocalNotificationsScheduler::startPeriodicTimer() {
    const std::weak_ptr<LocalNotificationsScheduler> weak = weak_from_this();
    // Assigning replaces the earlier handle, so refresh can start the timer again without holding
    // two.
    periodic_ = deps_.timers->periodic(kPeriod, [weak] {
        if (const auto self = weak.lock()) {
            spawn(self->rescheduleAll(), "notification pass");
        }
    });
}

void LocalNotificationsScheduler::scheduleDebouncedReschedule() {
    if (!started_) {
        return;
    }
    const std::weak_ptr<LocalNotificationsScheduler> weak = weak_from_this();
    // Each call replaces the pending timer, so a burst ends in one pass: changes at 0, 1.5 and 3
    // seconds give a single pass at 5 seconds.
    debounce_ = deps_.timers->oneShot(kDebounce, [weak] {
        if (const auto self = weak.lock()) {
            spawn(self->rescheduleAll(), "notification pass");
        }
    });
}

// The counterpart of pause: restarts the periodic timer and runs a pass at once instead of waiting
// a full period.
Task<void> LocalNotificationsScheduler::refresh() {
    if (!started_) {
        co_return;
    }
    const auto self = shared_from_this();
    startPeriodicTimer();
    co_await rescheduleAll();
}

// Stops only the periodic timer. The table watch and a pending debounce stay, so note changes
// still lead to passes while paused.
void LocalNotificationsScheduler::pause() {
    periodic_.reset();
}

// May run more than once, as the destructor calls it too. Clearing started_ turns later pass
// requests into no-ops; a pass already under way is not interrupted here.
void LocalNotificationsScheduler::dispose() {
    periodic_.reset();
    debounce_.reset();
    watching_.clear();
    started_ = false;
}

Task<void> LocalNotificationsScheduler::rescheduleAll() {
    if (!started_) {
        co_return;
    }
    // A request during a pass only sets the flag and returns, so its caller must not take the
    // return as a finished pass. Three requests during one pass give one rerun.
    if (running_) {
        rerun_ = true;
        co_return;
    }
    const auto self = shared_from_this();
    running_ = true;
    try {
        do {
            // Cleared before the pass, not after it: a request that arrives at any suspension
            // inside the pass must survive until the loop condition reads it.
            rerun_ = false;
            co_await reschedulePass();
        } while (rerun_);
    } catch (...) {
        // Without this reset a failed pass would leave running_ set, and each later request would
        // only be folded into a pass that no longer exists.
        running_ = false;
        rerun_ = false;
        throw;
    }
    running_ = false;
}

// Takes no self of its own: rescheduleAll's frame holds the object while the pass runs.
Task<void> LocalNotificationsScheduler::reschedulePass() {
    ++passes_;
    // One moment for the whole pass, so planning, clearing and pruning agree on what is past even
    // if the awaits take long.
    const DateTime current = now();
    const NotificationPreferences preferences = co_await deps_.settings->load();
    // The notes query runs on the worker while the client's list is read and sorted here; after
    // a pass that found no client it waits for the list, which then usually ends the pass.
    Completer<std::shared_ptr<const std::vector<SchedulableThought>>> notesRead;
    const auto startReading = [&]() {
        spawn(readSchedulableThoughtsInto(notesRead), "notification notes query");
        // The returned wait gives up the main thread for a turn, which lets the spawned query
        // reach the worker before the client is asked.
        return onMain();
    };
    const bool readingAlready = !clientWasAbsent_;
    if (readingAlready) {
        co_await startReading();
    }
    std::vector<PendingNotification> pending;
    bool absent = false;
    try {
        pending = co_await deps_.client->pendingNotifications();
    } catch (const NotificationClientAbsent&) {
        absent = true;
    }
    if (absent) {
        clientWasAbsent_ = true;
        // The read started above ends before the pass does: nothing the pass queued on the
        // worker may outlive it (a quit or a disposal right after would otherwise race it).
        if (readingAlready) {
            try {
                co_await notesRead.future();
            } catch (...) {
            }
        }
        co_return;
    }
    // The client is back after an absence, so the read was not started above. It must start here,
    // or the wait for notesRead below would never end.
    if (std::exchange(clientWasAbsent_, false)) {
        co_await startReading();
    }
    // Ours by id, with whether this pass still wants it; the keys are views into their payloads.
    std::pmr::monotonic_buffer_resource arena;  // the nodes of both, freed at once
    // The arena is declared before both containers because locals are destroyed in reverse order,
    // and the containers still use it while they are destroyed.
    std::pmr::unordered_map<int, std::pair<PendingNotification, bool>> ours(&arena);
    std::vector<PendingNotification> pendingRecalls;
    PendingKeys pendingKeys(&arena);
    ours.reserve(pending.size());
    pendingKeys.reserve(pending.size());
    for (PendingNotification& n : pending) {
        const std::string_view payload = n.payload ? *n.payload : std::string_view();
        if (payload.starts_with(kNotePayloadPrefix)) {
            const int id = n.id;
            const auto [it, inserted] = ours.try_emplace(id, std::move(n), false);
            if (inserted) {
                // The view is taken from the map's node, not from n, which has been moved from.
                // Nodes of an unordered_map stay put on a rehash, so the views hold as long as the
                // entry does. A repeated id keeps its first entry.
                pendingKeys.insert(
                    std::string_view(*it->second.first.payload).substr(kNotePayloadPrefix.size()));
            }
        } else if (parseRecallPayload(payload)) {
            // Other payloads, or none, match neither branch and are dropped with the list, so this
            // pass does not cancel those notifications.
            pendingRecalls.push_back(std::move(n));
        }
    }
    pending.clear();
    const std::shared_ptr<const std::vector<SchedulableThought>> read = co_await notesRead.future();
    const std::vector<SchedulableThought>& notes = *read;
    // With notifications off, what is pending for notes and recalls is cancelled and nothing is
    // planned or recorded, but fired reminders are still cleared from the notes.
    if (!preferences.notificationsEnabled) {
        for (const auto& [id, n] : ours) {
            co_await deps_.client->cancel(id);
        }
        for (const PendingNotification& n : pendingRecalls) {
            co_await deps_.client->cancel(n.id);
        }
        co_await clearFiredReminders(current, preferences.reminderLeadMinutes, notes);
        co_return;
    }
    co_await cancelSensitiveRecallNotifications(pendingRecalls);

    // The keys go to the worker in batches as the plan grows, so the lookup runs beside the rest
    // of the plan, the ids and the comparison. Recording this pass's markers first would change
    // nothing: a key that is recorded now is never a candidate of the same pass.
    CandidatePlanner planner(notes, preferences, current, pendingKeys, createdAt_);
    std::vector<Completer<std::shared_ptr<const std::set<std::string>>>> lookups;
    std::size_t lookedUp = 0;
    const auto lookUp = [&](const std::vector<NotificationCandidate>& candidates,
                            std::size_t upTo) {
        std::vector<std::string_view> keys;
        keys.reserve(upTo - lookedUp);
        for (std::size_t i = lookedUp; i < upTo; ++i) {
            keys.push_back(candidates[i].key);
        }
        lookedUp = upTo;
        lookups.emplace_back();
        spawn(lookUpFiredInto(std::move(keys), lookups.back()), "notification occurrence lookup");
    };
    for (const SchedulableThought& note : notes) {
        planner.add(note);
        // At most one batch goes out per note, and the call after the loop sends the rest. With
        // batches of 2,000 and 4,300 candidates added one by one, two batches leave from the loop
        // and 300 keys follow.
        if (planner.plan().candidates.size() - lookedUp >= kLookupBatch) {
            lookUp(planner.plan().candidates, lookedUp + kLookupBatch);
            co_await onMain();  // the batch reaches the worker now
        }
    }
    CandidatePlan plan = planner.take();
    if (lookedUp < plan.candidates.size()) {
        lookUp(plan.candidates, plan.candidates.size());
    }
    // The failure is carried out of the handler because C++ allows no co_await inside a catch
    // block, and the lookups have to be awaited before it is rethrown.
    std::exception_ptr failed;
    try {
        // Showing comes before recording: showMissedReminders removes the markers of reminders it
        // could not show. Recorded first, those would count as fired, and its own lookup would
        // skip them.
        if (!plan.missedReminders.empty()) {
            co_await showMissedReminders(std::move(plan.missedReminders), plan.markers);
        }
        if (!plan.markers.empty()) {
            co_await deps_.settings->recordOccurrences(plan.markers);
        }
        co_await clearFiredReminders(current, preferences.reminderLeadMinutes, notes);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        // The lookups read the candidates' keys: they end before the plan goes.
        for (const auto& lookup : lookups) {
            try {
                co_await lookup.future();
            } catch (...) {
            }
        }
        std::rethrow_exception(failed);
    }
    co_await onMain();
    std::vector<int> ids;
    std::vector<std::size_t> toSchedule;
    std::vector<int> toReplace;
    // Runs once while the lookups are still out and again only if they drop candidates, so it
    // resets its results each time. ids runs parallel to plan.candidates, and toSchedule holds
    // indexes into both.
    const auto compare = [&] {
        ids = candidateIds(plan.candidates);
        toSchedule.clear();
        toReplace.clear();
        for (auto& [id, entry] : ours) {
            entry.second = false;
        }
        // What the client holds already, with the same payload and texts, stays as it is.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const NotificationCandidate& candidate = plan.candidates[i];
            const auto it = ours.find(ids[i]);
            if (it != ours.end()) {
                auto& [n, wanted] = it->second;
                wanted = true;
                if (isNotePayloadOf(n.payload, candidate.key) && n.title == candidate.title &&
                    n.body == candidate.body) {
                    continue;
                }
                // Same id but another key or text: the id lands in both lists, so the old
                // notification is cancelled before the new one is scheduled.
                toReplace.push_back(ids[i]);
            }
            toSchedule.push_back(i);
        }
    };
    compare();
    std::set<std::string> fired;
    for (const auto& lookup : lookups) {
        const std::shared_ptr<const std::set<std::string>> found = co_await lookup.future();
        fired.insert(found->begin(), found->end());
    }
    if (!fired.empty()) {
        std::erase_if(plan.candidates,
                      [&fired](const NotificationCandidate& c) { return fired.contains(c.key); });
        // Erasing shifts the candidates, which makes the ids and indexes from the first comparison
        // stale.
        compare();
    }
    // What remains unwanted is either outside the plan or was dropped because its occurrence is
    // already recorded.
    for (const auto& [id, n] : ours) {
        if (!n.second) {
            co_await deps_.client->cancel(id);
        }
    }
    for (const int id : toReplace) {
        co_await deps_.client->cancel(id);
    }
    for (const std::size_t i : toSchedule) {
        const NotificationCandidate& candidate = plan.candidates[i];
        // The result is not used: a later pass compares with the client's list again and retries
        // what is missing there.
        co_await scheduleAt(candidate.title, candidate.body, candidate.fireAt, ids[i],
                            std::string(kNotePayloadPrefix) + candidate.key);
    }
    // The first pass to get this far prunes, as lastPrune_ starts empty; after that more than a
    // full day must go by. lastPrune_ is set after the prune, so a failed one is tried again by
    // the next pass.
    if (!lastPrune_ || current.difference(*lastPrune_) > kPruneEvery) {
        co_await deps_.settings->pruneOccurrences(current - kKeepOccurrences);
        lastPrune_ = current;
    }
}

// Spawned, so it holds the object itself. A failure goes into the completer and reaches the pass
// where it awaits the notes.
Task<void> LocalNotificationsScheduler::readSchedulableThoughtsInto(
    Completer<std::shared_ptr<const std::vector<SchedulableThought>>> done) {
    const auto self = shared_from_this();
    try {
        std::vector<SchedulableThought> notes = co_await loadSchedulableThoughts();
        done.complete(std::make_shared<const std::vector<SchedulableThought>>(std::move(notes)));
    } catch (...) {
        done.completeError(std::current_exception());
    }
}

Task<void> LocalNotificationsScheduler::lookUpFiredInto(
    std::vector<std::string_view> keys,
    Completer<std::shared_ptr<const std::set<std::string>>> done) {
    const auto self = shared_from_this();
    try {
        std::set<std::string> fired = co_await deps_.settings->firedOccurrenceKeys(std::move(keys));
        done.complete(std::make_shared<const std::set<std::string>>(std::move(fired)));
    } catch (...) {
        // Passed on rather than thrown, so the pass meets the failure at this batch's future.
        done.completeError(std::current_exception());
    }
}

// Shows the missed reminders that are not recorded yet and drops the markers of those that failed.
// If A is recorded, B is shown and C throws, only C's marker goes.
Task<void> LocalNotificationsScheduler::showMissedReminders(
    std::vector<NotificationCandidate> missed, std::vector<NotificationOccurrenceMarker>& markers) {
    std::vector<std::string_view> keys;
    for (const NotificationCandidate& c : missed) {
        keys.push_back(c.key);
    }
    // The keys are views into missed, which is a by-value parameter and so lives in this
    // coroutine's frame across the wait.
    const std::set<std::string> recorded =
        co_await deps_.settings->firedOccurrenceKeys(std::move(keys));
    std::set<std::string> unshown;
    for (const NotificationCandidate& c : missed) {
        if (recorded.contains(c.key)) {
            continue;
        }
        try {
            co_await deps_.client->show(notificationIdFor(c.key), c.title, c.body,
                                        services::NotificationKind::reminder,
                                        std::string(kNotePayloadPrefix) + c.key);
        } catch (const std::exception&) {
            // Not shown: left unrecorded, so the next pass tries again.
            unshown.insert(c.key);
        }
    }
    std::erase_if(markers, [&unshown](const NotificationOccurrenceMarker& m) {
        return unshown.contains(m.key);
    });
}

// Tries exact delivery, then inexact, and reports a double refusal as false instead of throwing,
// so one refused notification does not end the pass.
Task<bool> LocalNotificationsScheduler::scheduleAt(std::string title, std::string body,
                                                   DateTime fireAt, int id, std::string payload) {
    const DateTime at = fireAt.toUtc();
    try {
        // The strings are not moved here, since the second attempt needs them too.
        co_await deps_.client->schedule(id, title, body, at, services::NotificationDelivery::exact,
                                        payload);
        co_return true;
    } catch (const std::exception&) {
        // Exact delivery refused: inexact is next.
    }
    try {
        co_await deps_.client->schedule(id, title, body, at,
                                        services::NotificationDelivery::inexact, payload);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace kestrova::notifications
