/*
 * Carries out the calendar's changes to notes as coroutines that call the repositories and sort
 * out failures in one place. Rename, refile, delete and resize first turn away external entries.
 * Each operation copies the page's lifetime token before it waits and catches whatever the write
 * throws. It checks that copy before touching its members again, then lets fail() decide what the
 * user sees.
 */
#include "features/calendar/services/calendar_operations.h"

#include <chrono>

#include "notes/providers/repository_providers.h"

namespace kestrova::calendar {

// "Plan\nDetails" gives "Plan", and a title that starts with a line feed gives an empty string.
std::string firstLineOf(const std::string& title) {
    const auto lf = title.find('\n');
    return lf == std::string::npos ? title : title.substr(0, lf);
}

CalendarOperations::CalendarOperations(ProviderContainer& container, CalendarZone zone,
                                       CalendarOperationsPorts ports, LifetimeToken pageAlive)
    : container_(container),
      zone_(std::move(zone)),
      ports_(std::move(ports)),
      alive_(std::move(pageAlive)) {}

void CalendarOperations::fail(const std::exception_ptr& error, const char* message) const {
    if (!alive_.isAlive()) {
        return;
    }
    // Corruption is tested first, so its notice replaces the operation's own message. Any other
    // error with a null message shows nothing.
    if (notes::isDatabaseCorruptionError(error)) {
        // The ports may be left empty, and calling an empty std::function would throw.
        if (ports_.showCorruptionNotice) {
            ports_.showCorruptionNotice();
        }
    } else if (message != nullptr && ports_.toast) {
        ports_.toast(message, true);
    }
}

// Returns true when the entry was refused, and the caller must then stop. Id 0 counts as external.
bool CalendarOperations::refuseExternal(std::int64_t id) const {
    if (id > 0) {
        return false;
    }
    if (ports_.toast) {
        ports_.toast(std::string(kReadOnlyMessage), false);
    }
    return true;
}

Task<void> CalendarOperations::createEvent(DateTime start) {
    // The new id is dropped, so a failed write shows at most the corruption notice.
    co_await createEventDetailed(start, start + std::chrono::hours(1), std::nullopt, "New event");
}

Task<std::optional<std::int64_t>> CalendarOperations::createEventDetailed(
    DateTime start, DateTime end, std::optional<std::int64_t> riverId, std::string title) {
    // The copy lives in the coroutine's own frame, so the check after the wait does not have to
    // read a member of this object.
    const LifetimeToken alive = alive_;
    std::exception_ptr error;
    try {
        auto repository = container_.read(notes::thoughtsRepositoryProvider);
        notes::NewThoughtFields fields;
        fields.startDate = start;
        fields.endDate = end;
        fields.riverId = riverId;
        co_return co_await repository->quickCapture(std::move(title), std::move(fields));
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.isAlive()) {
        fail(error, nullptr);
    }
    co_return std::nullopt;
}

Task<void> CalendarOperations::resizeEvent(CalendarCommitmentEntry entry, DateTime start,
                                           DateTime end) {
    if (entry.isExternal()) {
        refuseExternal(entry.id());
        co_return;
    }
    const LifetimeToken alive = alive_;
    const db::Thought t = entry.commitment(zone_);
    notes::ScheduleUpdate update;
    // Only an entry with a due date and neither start nor end counts as a deadline. With either of
    // them present, the range is written and the due date is not part of the update.
    if (!t.startDate && !t.endDate && t.dueDate) {
        // The date comes from start and the time from the old deadline: due 3 May 17:00 and
        // dropped on 5 May 09:00 gives 5 May 17:00. Both are made local first, because parts()
        // reads a utc value without the zone's offset. The end is not used here.
        const DateTimeParts day = zone_.parts(start.toLocal());
        const DateTimeParts at = zone_.parts(t.dueDate->toLocal());
        update.dueDate = zone_.at(day.year, day.month, day.day, at.hour, at.minute, at.second);
        // A deadline dropped on its own date has not moved, so nothing is written.
        if (update.dueDate->isAtSameMomentAs(*t.dueDate)) {
            co_return;
        }
    } else {
        update.startDate = start;
        update.endDate = end;
    }
    std::exception_ptr error;
    try {
        auto repository = container_.read(notes::taskMetadataRepositoryProvider);
        co_await repository->updateSchedule(t.id, std::move(update));
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.isAlive()) {
        fail(error, nullptr);
    }
}

Task<void> CalendarOperations::updateTitle(std::int64_t id, std::string title) {
    if (refuseExternal(id)) {
        co_return;
    }
    const LifetimeToken alive = alive_;
    std::exception_ptr error;
    try {
        auto repository = container_.read(notes::thoughtsRepositoryProvider);
        const std::optional<db::Thought> stored = co_await repository->getThoughtById(id);
        if (!stored) {
            // Thrown into the handler below, so a note that no longer exists ends like any other
            // failed write, without a message.
            throw std::runtime_error("No note " + std::to_string(id));
        }
        // The row as read stays untouched beside the renamed copy, since the repository is given
        // both.
        db::Thought renamed = *stored;
        // Must come before the next statement, which moves title away.
        renamed.preview = firstLineOf(title);
        renamed.title = std::move(title);
        co_await repository->updateThoughtFields(std::move(renamed), *stored);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.isAlive()) {
        fail(error, nullptr);
    }
}

Task<void> CalendarOperations::updateRiver(std::int64_t id, std::optional<std::int64_t> riverId) {
    if (refuseExternal(id)) {
        co_return;
    }
    const LifetimeToken alive = alive_;
    std::exception_ptr error;
    try {
        auto repository = container_.read(notes::thoughtsRepositoryProvider);
        co_await repository->moveThought(id, riverId);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.isAlive()) {
        fail(error, nullptr);
    }
}

Task<bool> CalendarOperations::deleteEvent(std::int64_t id) {
    if (refuseExternal(id)) {
        co_return false;
    }
    const LifetimeToken alive = alive_;
    std::exception_ptr error;
    try {
        auto repository = container_.read(notes::thoughtsRepositoryProvider);
        co_await repository->deleteThought(id);
    } catch (...) {
        error = std::current_exception();
    }
    // With the page closed no message is shown, but the caller still learns whether the delete
    // succeeded.
    if (!alive.isAlive()) {
        co_return !error;
    }
    if (error) {
        fail(error, "Unable to delete event");
        co_return false;
    }
    if (ports_.toast) {
        ports_.toast("Event deleted", false);
    }
    co_return true;
}

}  // namespace kestrova::calendar
