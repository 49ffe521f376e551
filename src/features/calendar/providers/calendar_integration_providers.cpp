// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/calendar/providers/calendar_integration_providers.h"

#include <memory>
#include <optional>

#include "db/database_provider.h"
#include "notes/providers/ordered_stream.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::calendar {

// Each batch of rows from the query passes through an asynchronous step that removes the hidden
// notes before the feed emits it. The query names both tables because an entry carries its folder
// as well as the note.
const StreamProvider<Entries> commitmentsWithDatesProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        // The predicate's slot and the task that fills it are shared pointers because
        // std::function needs a copyable callable, and its copies must see the same slot and task.
        auto test = std::make_shared<std::optional<sensitive::ThoughtPredicate>>();
        // Watching the vault's test restarts the feed when the access level changes.
        auto waiting = std::make_shared<Task<sensitive::ThoughtPredicate>>(
            ref.future(sensitive::vaultHidesThoughtProvider));
        db::AppDatabase* db = database.get();
        return notes::orderedAsyncMap<Entries>(
            ref,
            database->watchQuery<Entries>([db](db::Session& s) { return readDatedNotes(s, *db); },
                                          {"thoughts", "rivers"}),
            std::function<Task<std::optional<Entries>>(Entries)>(
                [test, waiting](Entries rows) -> Task<std::optional<Entries>> {
                    // The task is moved out when awaited, so it serves one wait only. The batch
                    // that finds the slot empty waits, and later ones reuse the stored predicate.
                    if (!*test) {
                        *test = co_await std::move(*waiting);
                    }
                    // readDatedNotes sets the thought of every entry, so it can be dereferenced
                    // here. The remaining rows keep their order.
                    std::erase_if(rows, [&](const CalendarCommitmentEntry& e) {
                        return (**test)(*e.thought);
                    });
                    co_return rows;
                }));
    },
    {.name = "commitmentsWithDatesProvider"});

const StreamProvider<std::vector<ExternalCalendarEventView>> externalCalendarEventsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        return db::watchExternalCalendarEventViews(*database);
    },
    {.name = "externalCalendarEventsProvider"});

const Provider<AsyncValue<Entries>> externalCalendarCommitmentsProvider(
    [](Ref& ref) {
        const auto events = ref.watch(externalCalendarEventsProvider);
        // Loading and error states pass through under the entry type, so a watcher can tell them
        // from an empty list of events.
        return events.when(
            [](const std::vector<ExternalCalendarEventView>& views) {
                Entries out;
                out.reserve(views.size());
                for (const auto& v : views) {
                    out.push_back(CalendarCommitmentEntry::ofExternal(v));
                }
                return AsyncValue<Entries>::data(std::move(out));
            },
            [](const std::exception_ptr& e) { return AsyncValue<Entries>::error(e); },
            [] { return AsyncValue<Entries>::loading(); });
    },
    {.name = "externalCalendarCommitmentsProvider"});

}  // namespace kestrova::calendar
