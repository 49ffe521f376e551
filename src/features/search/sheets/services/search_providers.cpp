/*
 * Wires the search objects together, each provider building one shared object from the providers
 * it depends on. Sensitive access reaches them in two ways: the controller is told of changes
 * through a listener, while the note picker asks for the current level at each lookup. The command
 * recency list gets its load and save functions over the preferences store.
 */
#include "features/search/sheets/services/search_providers.h"

#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::search {

const Provider<std::shared_ptr<ThoughtSearch>> thoughtSearchProvider(
    [](Ref& ref) {
        return std::make_shared<ThoughtSearch>(
            ref.watch(databaseProvider), ref.watch(retrieval::aiHybridRetrievalServiceProvider));
    },
    {.name = "thoughtSearchProvider"});

const Provider<std::shared_ptr<SearchJumps>> searchJumpsProvider(
    [](Ref&) { return std::make_shared<SearchJumps>(); }, {.name = "searchJumpsProvider"});

const Provider<std::shared_ptr<HybridSearchController>> hybridSearchControllerProvider(
    [](Ref& ref) {
        auto repository = ref.watch(notes::thoughtsRepositoryProvider);
        auto controller = HybridSearchController::create(
            ref.watch(retrieval::aiHybridRetrievalServiceProvider),
            [repository](std::set<std::int64_t> ids, bool sensitive, bool archived, bool sources) {
                return repository->getThoughtsByIds(std::move(ids), sensitive, archived, sources);
            },
            !ref.read(sensitive::sensitiveAccessProvider).isHidden());
        // The callbacks hold the controller weakly: they do not prolong its life and do nothing
        // once it is gone.
        std::weak_ptr<HybridSearchController> weak = controller;
        ref.listen(sensitive::sensitiveAccessProvider, [weak](const sensitive::SensitiveAccess& a) {
            if (auto c = weak.lock()) {
                c->setIncludeSensitive(!a.isHidden());
            }
        });
        // Stops running searches even if someone else still holds the controller.
        ref.onDispose([weak] {
            if (auto c = weak.lock()) {
                c->dispose();
            }
        });
        return controller;
    },
    {.name = "hybridSearchControllerProvider"});

const Provider<std::shared_ptr<QuickOpenSearch>> quickOpenSearchProvider(
    [](Ref& ref) {
        return std::make_shared<QuickOpenSearch>(ref.watch(databaseProvider),
                                                 ref.watch(thoughtSearchProvider));
    },
    {.name = "quickOpenSearchProvider"});

const Provider<std::shared_ptr<NotePicker>> notePickerProvider(
    [](Ref& ref) -> std::shared_ptr<NotePicker> {
        // A plain pointer, so the picker must not be asked for notes after the container is gone.
        ProviderContainer* container = &ref.container();
        return std::make_shared<QuickOpenNotePicker>(ref.watch(thoughtSearchProvider), [container] {
            return !container->read(sensitive::sensitiveAccessProvider).isHidden();
        });
    },
    {.name = "notePickerProvider"});

const Provider<std::shared_ptr<CommandRecency>> commandRecencyProvider(
    [](Ref& ref) {
        std::shared_ptr<PreferencesStore> store = ref.watch(preferencesStoreProvider);
        return std::make_shared<CommandRecency>(
            [store] {
                // Without a store, or with nothing saved yet, the list starts empty.
                return store ? store->getStringList(kCommandRecencyKey)
                                   .value_or(std::vector<std::string>{})
                             : std::vector<std::string>{};
            },
            [store](const std::vector<std::string>& ids) {
                // Without a store the new order is not saved.
                if (store) {
                    store->setStringList(kCommandRecencyKey, ids);
                }
            });
    },
    {.name = "commandRecencyProvider"});

}  // namespace kestrova::search
