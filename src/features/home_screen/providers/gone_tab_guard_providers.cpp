// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/home_screen/providers/gone_tab_guard_providers.h"

#include <memory>
#include <string>
#include <vector>

#include "core/async/stream_controller.h"
#include "db/database_provider.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "notes/providers/thought_labels.h"

namespace kestrova::notes {

// Watches the open-ids key, so opening or closing a tab rebuilds the query with the new set of
// ids.
const StreamProvider<OpenNoteStates> openTabNoteStatesProvider(
    [](Ref& ref) {
        const std::vector<std::int64_t> open =
            parseThoughtIdsKey(ref.watch(openThoughtIdsKeyProvider));
        // With no open note there is one empty map and no query, which would otherwise have an
        // empty IN list.
        if (open.empty()) {
            return streamFromValues<OpenNoteStates>({OpenNoteStates{}});
        }
        const auto database = ref.watch(databaseProvider);
        // The empty callback does its work by its capture: it holds the database until this holder
        // is disposed.
        ref.onDispose([database] {});
        std::string sql = "SELECT id, deleted, archived FROM thoughts WHERE id IN (";
        std::vector<db::SqlValue> args;
        for (const std::int64_t id : open) {
            // `args` is still empty for the first id only, so ids 4 and 9 give "?, ?".
            sql += args.empty() ? "?" : ", ?";
            args.emplace_back(id);
        }
        sql += ")";
        // An edit of an open note's text does not re-run it.
        auto rows =
            database->watchCustom(sql, std::move(args), {"thoughts"},
                                  {.columns = {{"thoughts", {"archived", "deleted", "id"}}}});
        return rows.map([](const std::vector<db::ResultRow>& emitted) {
            OpenNoteStates states;
            for (const db::ResultRow& row : emitted) {
                states[row.read<std::int64_t>("id")] = {row.read<std::int64_t>("deleted") != 0,
                                                        row.read<std::int64_t>("archived") != 0};
            }
            return states;
        });
    },
    {.name = "openTabNoteStatesProvider"});

// An archived note counts as gone only after an earlier call saw it unarchived. Note 7, archived
// when first seen, stays; once restored it enters `seenLive`, and archiving it again returns it. A
// deleted note is gone either way.
std::set<std::int64_t> goneOpenNotes(const OpenNoteStates& next, std::set<std::int64_t>& seenLive) {
    std::set<std::int64_t> gone;
    for (const auto& [id, state] : next) {
        if (state.deleted || (state.archived && seenLive.contains(id))) {
            gone.insert(id);
            // Forgetting the id lets the user open the archived note again without its tab closing
            // at once.
            seenLive.erase(id);
        } else if (!state.archived) {
            seenLive.insert(id);
        }
    }
    return gone;
}

const Provider<bool> goneTabGuardProvider(
    [](Ref& ref) {
        // Shared with the listener, so what was seen live carries over from one emission to the
        // next.
        auto seenLive = std::make_shared<std::set<std::int64_t>>();
        ref.listen(
            openTabNoteStatesProvider,
            [seenLive, &container = ref.container()](const AsyncValue<OpenNoteStates>& next) {
                // A failed read closes nothing.
                if (!next.hasValue() || next.hasError()) {
                    return;
                }
                // Reached only with a good value, so a failed read leaves `seenLive` as it was
                // too.
                const std::set<std::int64_t> gone = goneOpenNotes(next.value(), *seenLive);
                if (!gone.empty()) {
                    container.read(editorWorkspacePortProvider).closeTabsForThoughts(gone);
                }
            },
            true);
        return true;
    },
    {.name = "goneTabGuardProvider"});

}  // namespace kestrova::notes
