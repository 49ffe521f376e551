// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/archive/providers/archive_providers.h"

#include <memory>

#include "db/database_provider.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/ordered_stream.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::archive {

const StreamProvider<std::vector<db::Thought>> archivedThoughtsProvider(
    [](Ref& ref) {
        using Rows = std::vector<db::Thought>;
        const auto database = ref.watch(databaseProvider);
        const auto selected = ref.watch(notes::selectedRiverIdProvider);
        const auto riverId = ref.watch(archiveAllFoldersProvider) ? std::nullopt : selected;
        const auto& t = database->thoughts();
        // A folder's archive holds that folder's notes; with none selected the archive is the
        // whole one ("Archive"), so a note archived in any folder can be found again.
        auto where = riverId ? t.archived.equals(true) && t.deleted.equals(false) &&
                                   t.riverId.equals(*riverId)
                             : t.archived.equals(true) && t.deleted.equals(false);
        auto test = std::make_shared<std::optional<sensitive::ThoughtPredicate>>();
        auto waiting = std::make_shared<Task<sensitive::ThoughtPredicate>>(
            ref.future(sensitive::vaultHidesThoughtProvider));
        return notes::orderedAsyncMap<Rows>(
            ref, database->watch(t, {.where = std::move(where), .orderBy = {t.archivedAt.desc()}}),
            std::function<Task<std::optional<Rows>>(Rows)>(
                [test, waiting](Rows rows) -> Task<std::optional<Rows>> {
                    if (!*test) {
                        *test = co_await std::move(*waiting);
                    }
                    std::erase_if(rows, [&](const db::Thought& row) { return (**test)(row); });
                    co_return rows;
                }));
    },
    {.name = "archivedThoughtsProvider"});

}  // namespace kestrova::archive
