// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/todos/providers/todo_providers.h"

#include <memory>

#include "db/database_provider.h"
#include "notes/providers/ordered_stream.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::todos {

const StreamProvider<std::vector<db::Thought>> todoThoughtsProvider(
    [](Ref& ref) {
        using Rows = std::vector<db::Thought>;
        const auto database = ref.watch(databaseProvider);
        const auto& t = database->thoughts();
        // Watching the vault's test makes a change of access or scope restart the stream.
        auto test = std::make_shared<std::optional<sensitive::ThoughtPredicate>>();
        auto waiting = std::make_shared<Task<sensitive::ThoughtPredicate>>(
            ref.future(sensitive::vaultHidesThoughtProvider));
        return notes::orderedAsyncMap<Rows>(
            ref, database->watch(t, {.where = t.deleted.equals(false) && t.archived.equals(false)}),
            std::function<Task<std::optional<Rows>>(Rows)>(
                [test, waiting](Rows rows) -> Task<std::optional<Rows>> {
                    if (!*test) {
                        *test = co_await std::move(*waiting);
                    }
                    std::erase_if(rows, [&](const db::Thought& row) { return (**test)(row); });
                    co_return rows;
                }));
    },
    {.name = "todoThoughtsProvider"});

}  // namespace kestrova::todos
