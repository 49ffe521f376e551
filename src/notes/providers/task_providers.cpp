// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "notes/providers/task_providers.h"

#include <memory>

#include "notes/providers/ordered_stream.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::notes {

const StreamProvider<std::vector<EmbeddedTaskItem>> embeddedTasksProvider(
    [](Ref& ref) {
        using Items = std::vector<EmbeddedTaskItem>;
        const auto database = ref.watch(databaseProvider);
        // The vault's test is awaited before the first list; a change of it rebuilds the holder.
        auto test = std::make_shared<std::optional<sensitive::ThoughtPredicate>>();
        auto waiting = std::make_shared<Task<sensitive::ThoughtPredicate>>(
            ref.future(sensitive::vaultHidesThoughtProvider));
        return orderedAsyncMap<Items>(
            ref, database->watch(database->thoughts()),
            std::function<Task<std::optional<Items>>(std::vector<db::Thought>)>(
                [database, test,
                 waiting](std::vector<db::Thought> rows) -> Task<std::optional<Items>> {
                    if (!*test) {
                        *test = co_await std::move(*waiting);
                    }
                    co_return embeddedTasksOfRows(rows, **test);
                }));
    },
    {.name = "embeddedTasksProvider"});

}  // namespace kestrova::notes
