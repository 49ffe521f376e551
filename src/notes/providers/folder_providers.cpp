/*
 * Builds the folder data that screens observe: lists, single folders, sensitive ids and counts
 * come from database queries, and the per-folder counts are picked out of one shared map.
 * Remembered folder choices combine a stored preference with the sensitive ids hidden at the
 * moment. Where access matters, its level is watched, so a change rebuilds the result. Expanded
 * folders are kept as a set that is replaced, not edited in place.
 */
#include "notes/providers/folder_providers.h"

#include <memory>

#include "core/async/stream_controller.h"
#include "notes/providers/ordered_stream.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::notes {

namespace {

AsyncValue<std::int64_t> pickCount(
    const AsyncValue<std::map<std::int64_t, RiverThoughtCounts>>& all, std::int64_t riverId,
    bool archived) {
    // Loading and error states pass through unchanged. A folder missing from a loaded map has no
    // counted notes, so it reads as 0 rather than as an error.
    return all.when(
        [&](const std::map<std::int64_t, RiverThoughtCounts>& counts) {
            const auto it = counts.find(riverId);
            const std::int64_t n =
                it == counts.end() ? 0 : (archived ? it->second.archived : it->second.active);
            return AsyncValue<std::int64_t>::data(n);
        },
        [](std::exception_ptr error) { return AsyncValue<std::int64_t>::error(error); },
        [] { return AsyncValue<std::int64_t>::loading(); });
}

}  // namespace

const StreamProvider<std::vector<db::River>> riversStreamProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        const auto access = ref.watch(sensitive::sensitiveAccessProvider);
        const auto& r = database->rivers();
        auto rows = database->watch(r, {.where = r.deleted.equals(false)});
        const auto repository = ref.read(riversRepositoryProvider);
        return orderedAsyncMap<std::vector<db::River>>(
            ref, std::move(rows),
            std::function<Task<std::optional<std::vector<db::River>>>(std::vector<db::River>)>(
                [database, repository, access](
                    std::vector<db::River> rivers) -> Task<std::optional<std::vector<db::River>>> {
                    // A root is a folder without a parent. One such folder not shown in home is
                    // enough to start the repair; nested folders may keep showInHome off.
                    const bool hiddenRoot =
                        std::any_of(rivers.begin(), rivers.end(), [](const db::River& river) {
                            return !river.parentRiverId && !river.showInHome;
                        });
                    if (hiddenRoot) {
                        // The repair's write makes the query emit the repaired list.
                        auto repairing = repository->ensureRootRiversShownInHome();
                        co_await std::move(repairing);
                        // The list in hand still holds the old flags, so it is withheld once the
                        // repair has finished.
                        co_return std::nullopt;
                    }
                    // Reached only when the list has no hidden root, so the access filter works on
                    // repaired data.
                    co_return visibleRivers(std::move(rivers), access);
                }));
    },
    {.name = "riversStreamProvider"});

const Family<StreamProvider<std::optional<db::River>>, std::optional<std::int64_t>>
    riverByIdProvider =
        StreamProvider<std::optional<db::River>>::family<std::optional<std::int64_t>>(
            [](Ref& ref, const std::optional<std::int64_t>& id) {
                // No id means no folder, answered by a single nullopt without opening a database
                // query.
                if (!id) {
                    return streamFromValues<std::optional<db::River>>({std::nullopt});
                }
                const auto database = ref.watch(databaseProvider);
                // The callback does nothing when run; it is there for its capture, which holds the
                // database handle until this holder is disposed.
                ref.onDispose([database] {});
                const auto& r = database->rivers();
                return database->watchSingleOrNull(r, {.where = r.id.equals(*id)});
            },
            {.name = "riverByIdProvider"});

const StreamProvider<std::set<std::int64_t>> sensitiveRiverIdsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        ref.onDispose([database] {});
        auto rows = database->watchCustom("SELECT id FROM " + sensitive::sensitiveRiverScopeSql(),
                                          {}, {"rivers"});
        return distinct(rows.map([](const std::vector<db::ResultRow>& emitted) {
            // Collecting into a std::set makes results with the same ids equal whatever order the
            // rows came in.
            std::set<std::int64_t> ids;
            for (const db::ResultRow& row : emitted) {
                ids.insert(row.read<std::int64_t>("id"));
            }
            return ids;
        }));
    },
    {.name = "sensitiveRiverIdsProvider"});

const StreamProvider<std::map<std::int64_t, RiverThoughtCounts>> riverThoughtCountsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        const auto access = ref.watch(sensitive::sensitiveAccessProvider);
        ref.onDispose([database] {});
        // The counts depend on the access level as well as on the database, which is why both are
        // watched above.
        return distinct(watchRiverThoughtCounts(*database, access));
    },
    {.name = "riverThoughtCountsProvider"});

const Family<Provider<AsyncValue<std::int64_t>>, std::int64_t> riverThoughtCountProvider =
    Provider<AsyncValue<std::int64_t>>::family<std::int64_t>(
        [](Ref& ref, const std::int64_t& riverId) {
            // Active and archived counts read the same map provider and differ only in the flag,
            // so both come from one query result.
            return pickCount(ref.watch(riverThoughtCountsProvider), riverId, false);
        },
        {.name = "riverThoughtCountProvider"});

const Family<Provider<AsyncValue<std::int64_t>>, std::int64_t> riverArchivedCountProvider =
    Provider<AsyncValue<std::int64_t>>::family<std::int64_t>(
        [](Ref& ref, const std::int64_t& riverId) {
            return pickCount(ref.watch(riverThoughtCountsProvider), riverId, true);
        },
        {.name = "riverArchivedCountProvider"});

Task<std::set<std::int64_t>> hiddenSensitiveRiverIds(Ref ref) {
    // The access level is watched before the early return, so a caller that got the empty set is
    // still rebuilt when notes become hidden. The sensitive ids are requested only while they
    // matter.
    if (!ref.watch(sensitive::sensitiveAccessProvider).isHidden()) {
        co_return std::set<std::int64_t>{};
    }
    auto waiting = ref.future(sensitiveRiverIdsProvider);
    co_return co_await std::move(waiting);
}

std::shared_ptr<PreferencesStore> RememberedRiverNotifier::preferences() const {
    try {
        // Reading the provider may throw, and callers get a null pointer instead, which they must
        // test before use.
        return ref().read(preferencesStoreProvider);
    } catch (const std::exception&) {
        return nullptr;  // no preferences file: nothing is remembered, the choice still holds
    }
}

Task<std::optional<std::int64_t>> RememberedRiverNotifier::build() {
    auto loading = hiddenSensitiveRiverIds(ref());
    // The hidden ids are awaited before the preference is read, so a hidden folder's id is not
    // given out while they load.
    const std::set<std::int64_t> hidden = co_await std::move(loading);
    const auto prefs = preferences();
    const std::optional<std::int64_t> stored = prefs ? prefs->getInt(key_) : std::nullopt;
    // Only the result is cleared, not the preference: with 12 stored and {12, 15} hidden this
    // gives nullopt, and 12 comes back once a rebuild finds it no longer hidden.
    if (!stored || hidden.contains(*stored)) {
        co_return std::nullopt;
    }
    co_return stored;
}

void RememberedRiverNotifier::set(std::optional<std::int64_t> riverId) {
    // The state is set before the store is looked up, so the choice takes effect even when there
    // is nowhere to save it. No check against hidden folders is made here; that happens in
    // build().
    setState(AsyncValue<std::optional<std::int64_t>>::data(riverId));
    const auto prefs = preferences();
    if (!prefs) {
        return;
    }
    if (riverId) {
        prefs->setInt(key_, *riverId);
    } else {
        // Clearing removes the key, so no folder id is left behind for a later build().
        prefs->remove(key_);
    }
}

void ExpandedRiverIdsNotifier::expand(std::int64_t riverId) {
    // An id already in the set causes no setState. Otherwise a copy is changed and put in place
    // whole, so the current state is not altered directly.
    if (!state().contains(riverId)) {
        auto next = state();
        next.insert(riverId);
        setState(std::move(next));
    }
}

void ExpandedRiverIdsNotifier::collapse(std::int64_t riverId) {
    // Collapsing a folder leaves the ids of expanded folders below it in the set, since just this
    // one id is erased.
    if (state().contains(riverId)) {
        auto next = state();
        next.erase(riverId);
        setState(std::move(next));
    }
}

void ExpandedRiverIdsNotifier::toggle(std::int64_t riverId) {
    if (state().contains(riverId)) {
        collapse(riverId);
    } else {
        expand(riverId);
    }
}

}  // namespace kestrova::notes
