/*
 * Builds the repositories over the current database and hands them out as shared pointers. Apart
 * from the relabel store and the insight sources, a holder here watches what its repository needs
 * and passes it to holding(), which ties the lifetime of the borrowed objects to that of the
 * repository. The thoughts repository also borrows the activity repository, so the two must be
 * built over the same database. Whatever goes in as a raw pointer or a plain reference has to
 * stand in the keep list as well.
 */
#include "notes/providers/repository_providers.h"

#include <optional>
#include <vector>

#include "core/log/debug_log.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::notes {

namespace {

using Keep = std::vector<std::shared_ptr<const void>>;

// A service over the database that keeps the database (and what else it borrows) alive for as
// long as anyone holds the service; the service goes first.
template <typename S>
struct Owned {
    // Must stay declared before `service`: members are destroyed in reverse order, so the service
    // can still reach what it borrows while its destructor runs.
    Keep keep;
    std::optional<S> service;
};

template <typename S, typename... Args>
std::shared_ptr<S> holding(Keep keep, Args&&... args) {
    auto owned = std::make_shared<Owned<S>>();
    owned->keep = std::move(keep);
    owned->service.emplace(std::forward<Args>(args)...);
    // The aliasing constructor: the pointer leads to the service but counts references on the
    // whole Owned, so the last copy to go frees the service and then the keep list. The address
    // stays good because the Owned on the heap never moves.
    return std::shared_ptr<S>(owned, &*owned->service);
}

}  // namespace

const Provider<std::shared_ptr<PendingBacklinkRelabelStore>> pendingBacklinkRelabelStoreProvider(
    [](Ref& ref) -> std::shared_ptr<PendingBacklinkRelabelStore> {
        // The watch stands inside the try because reading the preferences holder may itself throw,
        // not just building the store on it.
        try {
            return std::make_shared<PreferencesPendingBacklinkRelabelStore>(
                ref.watch(preferencesStoreProvider));
        } catch (const std::exception& error) {
            // Without a preferences file the queue still works; it only does not survive a quit.
            debugLog("Pending relabels kept in memory only", {}, error.what());
            return std::make_shared<InMemoryPendingBacklinkRelabelStore>();
        }
    },
    {.name = "pendingBacklinkRelabelStoreProvider"});

const Provider<std::shared_ptr<ThoughtActivityRepository>> thoughtActivityRepositoryProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        const auto recap = ref.watch(recapMetricsRecorderProvider);
        // The recorder is null by default; then the keep list holds an empty pointer and the
        // repository gets nullptr.
        return holding<ThoughtActivityRepository>({database, recap}, *database, recap.get());
    },
    {.name = "thoughtActivityRepositoryProvider"});

const Provider<std::shared_ptr<ThoughtsRepository>> thoughtsRepositoryProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        const auto activity = ref.watch(thoughtActivityRepositoryProvider);
        const auto recap = ref.watch(recapMetricsRecorderProvider);
        const auto nudge = ref.watch(prioritySyncUploadProvider);
        ThoughtsRepositoryOptions options;
        // Both options are raw pointers, which is why `activity` and `recap` are named again in
        // the keep list below. The relabel store goes in as a shared pointer and needs no place
        // there.
        options.activity = activity.get();
        options.recap = recap.get();
        options.prioritySyncUpload = [nudge] { nudge("thoughts"); };
        options.relabelStore = ref.watch(pendingBacklinkRelabelStoreProvider);
        auto repository =
            holding<ThoughtsRepository>({database, activity, recap}, *database, options);
        // A reopened database gets a new repository; the old one's relabel timers stop, its
        // pending relabels stay in the store for the new one.
        ref.onDispose([repository] { repository->dispose(); });
        return repository;
    },
    {.name = "thoughtsRepositoryProvider"});

const Provider<std::shared_ptr<InsightsRepository>> insightsRepositoryProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        return holding<InsightsRepository>({database}, *database);
    },
    {.name = "insightsRepositoryProvider"});

// One stream per insight id, taken from the watched repository, so a reopened database leads to a
// new stream.
const Family<StreamProvider<std::vector<db::Thought>>, std::int64_t> insightSourcesProvider =
    StreamProvider<std::vector<db::Thought>>::family<std::int64_t>(
        [](Ref& ref, const std::int64_t& insightId) {
            return ref.watch(insightsRepositoryProvider)->watchSources(insightId);
        },
        {.name = "insightSourcesProvider", .autoDispose = false});

const Provider<std::shared_ptr<RiversRepository>> riversRepositoryProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        const auto nudge = ref.watch(prioritySyncUploadProvider);
        // The callback holds its own copy of the nudge and fixes the table name, so the repository
        // calls it without arguments.
        return holding<RiversRepository>({database}, *database,
                                         std::function<void()>([nudge] { nudge("rivers"); }));
    },
    {.name = "riversRepositoryProvider"});

const Provider<std::shared_ptr<MediaAssetsRepository>> mediaAssetsRepositoryProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        return holding<MediaAssetsRepository>({database}, *database);
    },
    {.name = "mediaAssetsRepositoryProvider"});

const Provider<std::shared_ptr<TaskMetadataRepository>> taskMetadataRepositoryProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        const auto recap = ref.watch(recapMetricsRecorderProvider);
        return holding<TaskMetadataRepository>({database, recap}, *database, recap.get());
    },
    {.name = "taskMetadataRepositoryProvider"});

}  // namespace kestrova::notes
