// Every change the calendar makes to notes: create, move or resize, rename, refile and delete.
// External entries (id 0 or below) are refused with "External events are read-only". A write
// that meets a corrupt database raises the page's corruption notice; only a failed delete has
// a message of its own. Each call reads its repository from the container once, and ends
// silently when the page closed while it waited.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

struct CalendarOperationsPorts {
    std::function<void(const std::string& message, bool isError)> toast;
    // The page's database-corruption notice (the page shows at most one at a time).
    std::function<void()> showCorruptionNotice;
};

class CalendarOperations {
  public:
    CalendarOperations(ProviderContainer& container, CalendarZone zone,
                       CalendarOperationsPorts ports, LifetimeToken pageAlive);

    // "New event" from start to start + 1 hour.
    Task<void> createEvent(DateTime start);
    // The new note's id, or none when the write failed.
    Task<std::optional<std::int64_t>> createEventDetailed(DateTime start, DateTime end,
                                                          std::optional<std::int64_t> riverId,
                                                          std::string title);
    // A range moves to [start, end); a deadline moves to the start's date at its own time of
    // day, so a 17:00 deadline stays at 17:00.
    Task<void> resizeEvent(CalendarCommitmentEntry entry, DateTime start, DateTime end);
    // Writes title and preview only, over the row as read, so a folder change or an editor
    // save that lands meanwhile survives.
    Task<void> updateTitle(std::int64_t id, std::string title);
    Task<void> updateRiver(std::int64_t id, std::optional<std::int64_t> riverId);
    // True when the note was deleted.
    Task<bool> deleteEvent(std::int64_t id);

    const CalendarZone& zone() const { return zone_; }

  private:
    // The failure rule: nothing once the page closed, the notice for a corrupt database, else
    // the operation's own message when it has one.
    void fail(const std::exception_ptr& error, const char* message) const;
    bool refuseExternal(std::int64_t id) const;

    ProviderContainer& container_;
    CalendarZone zone_;
    CalendarOperationsPorts ports_;
    LifetimeToken alive_;
};

// The first line of a title (the whole title when it has no line feed).
std::string firstLineOf(const std::string& title);

}  // namespace kestrova::calendar
