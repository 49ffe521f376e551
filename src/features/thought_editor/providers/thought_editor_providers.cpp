/*
 * Defines the providers that build the editor's stores and gathers their values into the struct an
 * editor state works with. The stores over the database watch `databaseProvider`, so a new
 * database builds them again, while those that hold only memory watch nothing.
 * `readThoughtEditorServices` takes raw pointers out of the shared ones, so the providers must
 * keep their values for as long as the struct is used.
 */
#include "features/thought_editor/providers/thought_editor_providers.h"

#include "db/database_provider.h"
#include "features/festive/festive_providers.h"
#include "features/thought_editor/services/thought_draft_streams.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::thought_editor {
namespace {

// The store keeps the database it borrows alive for as long as anyone holds the store.
template <typename S>
std::shared_ptr<S> over(std::shared_ptr<db::AppDatabase> database) {
    // The member order matters: members are destroyed in reverse, so the store goes before the
    // database it refers to. The store is optional so that it can be built once the database
    // pointer is in place.
    struct Owned {
        std::shared_ptr<db::AppDatabase> database;
        std::optional<S> store;
    };
    auto owned = std::make_shared<Owned>();
    owned->database = database;
    owned->store.emplace(*database);
    // The aliasing constructor points at the store but counts references on the whole `Owned`, so
    // store and database are let go together.
    return std::shared_ptr<S>(owned, &*owned->store);
}

}  // namespace

const Provider<std::shared_ptr<ThoughtDraftRepository>> thoughtDraftsRepositoryProvider(
    [](Ref& ref) { return over<ThoughtDraftRepository>(ref.watch(databaseProvider)); },
    {.name = "thoughtDraftsRepositoryProvider"});

const Provider<std::shared_ptr<ThoughtEditorHistoryRepository>>
    thoughtEditorHistoryRepositoryProvider(
        [](Ref& ref) { return over<ThoughtEditorHistoryRepository>(ref.watch(databaseProvider)); },
        {.name = "thoughtEditorHistoryRepositoryProvider"});

const Provider<std::shared_ptr<PendingNoteWrites>> pendingNoteWritesProvider(
    [](Ref&) { return std::make_shared<PendingNoteWrites>(); },
    {.name = "pendingNoteWritesProvider"});

const Provider<std::shared_ptr<ThoughtEditorScrollOffsetsNotifier>>
    thoughtEditorScrollOffsetsProvider(
        [](Ref& ref) {
            auto notifier = over<ThoughtEditorScrollOffsetsNotifier>(ref.watch(databaseProvider));
            // Started and not awaited: the provider returns the notifier at once, and a reader may
            // get it before the stored offsets are in.
            spawn(notifier->hydrateAll(), "scroll offsets load");
            return notifier;
        },
        {.name = "thoughtEditorScrollOffsetsProvider"});

const Provider<std::shared_ptr<ActiveThoughtEditorInputRole>> activeThoughtEditorInputRoleProvider(
    [](Ref&) { return std::make_shared<ActiveThoughtEditorInputRole>(); },
    {.name = "activeThoughtEditorInputRoleProvider"});

const Provider<std::shared_ptr<cloud_sync::SyncEditorPort>> syncEditorPortProvider(
    [](Ref&) { return std::make_shared<EditorSyncPort>(); }, {.name = "syncEditorPortProvider"});

const Family<StreamProvider<std::optional<db::ThoughtDraft>>, std::int64_t>
    thoughtDraftByIdProvider =
        StreamProvider<std::optional<db::ThoughtDraft>>::family<std::int64_t>(
            [](Ref& ref, const std::int64_t& id) {
                const auto database = ref.watch(databaseProvider);
                // The empty callback matters for its capture: it holds the database until the
                // provider is disposed, as the stream below is given only a reference.
                ref.onDispose([database] {});
                return watchThoughtDraft(*database, id);
            },
            {.name = "thoughtDraftByIdProvider"});

const Family<StreamProvider<std::optional<db::Thought>>, std::int64_t>
    effectiveThoughtByIdProvider = StreamProvider<std::optional<db::Thought>>::family<std::int64_t>(
        [](Ref& ref, const std::int64_t& id) {
            const auto database = ref.watch(databaseProvider);
            ref.onDispose([database] {});
            return watchEffectiveThought(*database, id)
                .map([](const std::optional<EffectiveThought>& row) {
                    return row ? std::optional<db::Thought>(row->thought) : std::nullopt;
                });
        },
        {.name = "effectiveThoughtByIdProvider"});

ThoughtEditorServices readThoughtEditorServices(ProviderContainer& container) {
    ThoughtEditorServices services;
    services.database = container.read(databaseProvider).get();
    services.thoughts = container.read(notes::thoughtsRepositoryProvider).get();
    services.drafts = container.read(thoughtDraftsRepositoryProvider).get();
    services.history = container.read(thoughtEditorHistoryRepositoryProvider).get();
    services.pendingWrites = container.read(pendingNoteWritesProvider).get();
    services.media = container.read(notes::mediaAssetsRepositoryProvider).get();
    services.activity = container.read(notes::thoughtActivityRepositoryProvider).get();
    services.scrollOffsets = container.read(thoughtEditorScrollOffsetsProvider).get();
    services.inputRole = container.read(activeThoughtEditorInputRoleProvider).get();
    services.timers = mainLoopTimerSource();
    // The container is captured by reference and must outlive this function. The festive state is
    // read anew at each call, and `halloween` is false whenever the festive look is off, even on
    // the day.
    services.readFestive = [&container] {
        const festive::Festive& now = container.read(festive::festiveProvider);
        return EditorFestiveReading{.enabled = now.enabled,
                                    .halloween = now.enabled && now.isActive(festive::kHalloween)};
    };
    return services;
}

}  // namespace kestrova::thought_editor
