/*
 * Wires the cloud AI account together as a chain of providers: the backend port feeds the billing
 * receipts, both feed the account state, and the access value combines its pause with the
 * signed-in user. Sign-in enters through userChanged() and a pause through the listener that
 * build() adds; both end in setState. The runtime overrides read the same providers, so the
 * bridges and the account state share one receipts object.
 */
#include "features/ai/cloud/providers/cloud_ai_providers.h"

#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/ai/cloud/bridge/cloud_selection.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "services/backend/supabase_startup.h"

namespace kestrova::ai {

const Provider<bool> cloudAiBuildEnabledProvider([](Ref&) { return true; },
                                                 {.name = "cloudAiBuildEnabledProvider"});

// The port gets a lookup function instead of a client, so this provider never handles a client
// that may not exist yet.
const Provider<std::shared_ptr<CloudAiBackendPort>> cloudAiBackendPortProvider(
    [](Ref&) { return backendClientPort([] { return backend::supabaseClientOrNull(); }); },
    {.name = "cloudAiBackendPortProvider"});

const Provider<std::shared_ptr<CloudBillingReceipts>> cloudBillingReceiptsProvider(
    [](Ref& ref) {
        auto port = ref.watch(cloudAiBackendPortProvider);
        // The database is read when an amount is settled: a recovery may have replaced it.
        ProviderContainer* container = &ref.container();
        // The settle callback outlives this build, so it captures the container and not ref; the
        // container must still exist when an amount is settled.
        return std::make_shared<CloudBillingReceipts>(
            ref.watch(preferencesStoreProvider),
            [port](std::vector<std::string> ids) { return lookupCloudUsage(port, std::move(ids)); },
            [container](std::string conversation, std::int64_t amount) {
                return addConversationCloudCost(container->read(databaseProvider),
                                                std::move(conversation), amount);
            });
    },
    {.name = "cloudBillingReceiptsProvider"});

const Provider<std::shared_ptr<CloudAiAccountState>> cloudAiAccountStateProvider(
    [](Ref& ref) {
        return std::make_shared<CloudAiAccountState>(ref.watch(cloudAiBackendPortProvider),
                                                     ref.watch(cloudBillingReceiptsProvider));
    },
    {.name = "cloudAiAccountStateProvider"});

const NotifierProvider<CloudAiAccessNotifier> cloudAiAccessProvider(
    {.name = "cloudAiAccessProvider"});

CloudAiAccess CloudAiAccessNotifier::build() {
    auto account = ref().watch(cloudAiAccountStateProvider);
    // A rebuild with the same account state skips this block, otherwise each rebuild would add one
    // more listener. The weak pointer keeps the notifier from holding a replaced state alive.
    if (listened_.lock() != account) {
        listened_ = account;
        // The account state keeps its listeners for good, so this one checks that the notifier
        // is still alive and still follows that state.
        std::weak_ptr<char> alive = alive_;
        std::weak_ptr<CloudAiAccountState> source = account;
        account->listen([this, alive, source] {
            auto current = source.lock();
            // The order matters: alive is tested first because listened_ and mounted() belong to
            // this, which may already be destroyed.
            if (alive.expired() || !current || current != listened_.lock() || !mounted()) {
                return;
            }
            setState(CloudAiAccess{userId_, current->paused()});
        });
    }
    return CloudAiAccess{userId_, account->paused()};
}

void CloudAiAccessNotifier::userChanged(std::optional<std::string> userId) {
    userId_ = userId;
    // Before the first build() there is no account state to inform; the stored id is enough, since
    // build() puts it into its result.
    auto account = listened_.lock();
    if (!account) {
        return;
    }
    setState(CloudAiAccess{userId_, account->paused()});
    spawn(account->userChanged(std::move(userId)), "cloud AI sign-in");
}

std::vector<ProviderOverride> cloudAiRuntimeOverrides() {
    return {
        cloudAiAvailableProvider.overrideWith(
            [](Ref& ref) { return ref.watch(cloudAiAccessProvider).available(); }),
        cloudAiServicesProvider.overrideWith([](Ref& ref) {
            ProviderContainer* container = &ref.container();
            // The database and receipts are read for each requested id, so a bridge made after a
            // database replacement gets the new one. The account state is held weakly, and a
            // verification that arrives after it is gone is dropped.
            return cloudServiceSource([container](const std::string& id) {
                std::weak_ptr<CloudAiAccountState> account =
                    container->read(cloudAiAccountStateProvider);
                return cloudAiBridgeFor(
                    id, container->read(databaseProvider),
                    container->read(cloudBillingReceiptsProvider),
                    [account](std::string conversation, CloudResponseVerification verification) {
                        if (auto state = account.lock()) {
                            state->verifications().record(conversation, std::move(verification));
                        }
                    });
            });
        }),
    };
}

void refreshCloudCredits(ProviderContainer& container) {
    std::shared_ptr<CloudAiAccountState> state;
    // Reading throws where the container has no cloud account; that counts as nothing to refresh.
    try {
        state = container.read(cloudAiAccountStateProvider);
    } catch (const std::exception&) {
        return;
    }
    if (state) {
        spawn(state->refreshSnapshot(), "cloud AI credits");
    }
}

}  // namespace kestrova::ai
