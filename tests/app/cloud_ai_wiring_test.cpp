// The cloud runtime in the app container against the backend stand-in: the container's cloud
// overrides, the account over the stand-in's client and the sign-in watch between them.
#include "app/cloud_ai_wiring.h"

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/async/timer.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/cloud_sync/account/account_backend.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/secure_storage/secret_store.h"
#include "standin_backend.h"
#include "support/temp_dir.h"

namespace kestrova::app {
namespace {

// Runs a task to its end on the calling thread, so the fixture's constructor and the test bodies
// can stay ordinary functions.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Checks the condition at most 1000 times with 10 ms pauses, so it gives up after about ten
// seconds. Each pause is awaited, which lets other pending work run. The result is one last
// reading of the condition, so a timeout comes back as false and fails the caller's assertion.
bool pumpUntil(std::function<bool()> done) {
    // The condition is passed as a parameter and not captured, so it lives in the coroutine's own
    // frame.
    auto loop = [](std::function<bool()> d) -> Task<bool> {
        for (int i = 0; i < 1000 && !d(); ++i) {
            co_await delay(std::chrono::milliseconds(10));
        }
        co_return d();
    };
    return wait(loop(std::move(done)));
}

class CloudAiWiringTest : public ::testing::Test {
  protected:
    CloudAiWiringTest() {
        auto overrides = cloudAiContainerOverrides();
        // Both the port here and the account backend below look up the client through the fixture
        // at call time, so the two work on one sign-in session.
        overrides.push_back(ai::cloudAiBackendPortProvider.overrideWithValue(
            ai::backendClientPort([this] { return client.get(); })));
        overrides.push_back(preferencesStoreProvider.overrideWithValue(
            std::make_shared<PreferencesStore>(dir.path())));
        overrides.push_back(databaseProvider.overrideWithValue(
            std::make_shared<db::AppDatabase>((dir.path() / "app.db").string())));
        // The overrides are moved into the container, so they must all be in the list by now.
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        account = std::make_shared<cloud_account::CloudAccount>(
            cloud_account::makeClientAccountBackend([this] { return client.get(); }, {}),
            std::make_shared<services::MemorySecretStore>());
        // The account has finished starting before the watch is built on it.
        wait(account->start());
        watch = std::make_unique<CloudAiSignInWatch>(*container, account);
    }

    bool available() { return container->read(ai::cloudAiAvailableProvider); }
    std::shared_ptr<ai::LocalAiService> serviceFor(const std::string& id) {
        return container->read(ai::localAiServiceForModelProvider(id));
    }
    // When the service is of another type the cast gives null, and the marker text makes the
    // comparison fail with a readable message.
    std::string unavailableText(const std::string& id) {
        auto service = std::dynamic_pointer_cast<ai::UnavailableSelectedAiService>(serviceFor(id));
        return service ? service->message() : "(a service answers)";
    }

    // Members are built in this order and destroyed in reverse. The client needs the server's
    // address and key, and the watch refers to the container, so it has to go first.
    testing::TempDir dir;
    standin::StandinBackend server;
    std::unique_ptr<backend::BackendClient> client = std::make_unique<backend::BackendClient>(
        backend::BackendSettings{server.baseUrl(), server.publicKey()},
        std::make_shared<backend::SoupHttpClient>(),
        std::make_shared<services::MemorySecretStore>());
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<cloud_account::CloudAccount> account;
    std::unique_ptr<CloudAiSignInWatch> watch;
};

TEST_F(CloudAiWiringTest, CloudIdsFollowSignInAndTheOperatorsPause) {
    const std::string unavailable = "GPT-6 Sarvo is unavailable. Select on-device AI to continue.";
    EXPECT_FALSE(available());
    EXPECT_EQ(unavailableText("sarvo-cloud"), unavailable);

    // A sign-in reaches the account state: it reads the consent and offers the cloud bridge.
    wait(client->auth().signUp("ai@example.com", "correct horse"));
    auto state = container->read(ai::cloudAiAccountStateProvider);
    // Signing up returns before the account state has caught up, so both the availability and the
    // consent are polled for.
    ASSERT_TRUE(pumpUntil([&] { return available() && state->consent().has_value(); }));
    // One record is stored so that the emptiness check after signing out has something to prove.
    state->verifications().record("c1", ai::CloudResponseVerification::pending());
    auto service = std::dynamic_pointer_cast<ai::BridgeLocalAiService>(serviceFor("sarvo-cloud"));
    ASSERT_TRUE(service);
    auto bridge = std::dynamic_pointer_cast<ai::CloudAiBridge>(service->bridge());
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->model().id, "sarvo-cloud");
    EXPECT_EQ(bridge->id(), ai::kCloudBridgeId);

    // The operator pauses cloud AI: the next status read takes the cloud ids away.
    auto switches = server.switches();
    switches.aiServiceEnabled = false;
    switches.aiPausedMessage = "Back soon.";
    server.setSwitches(switches);
    // Changing the server's switches alone is not relied on here; the state is asked to read them
    // again.
    wait(state->refreshServiceStatus());
    EXPECT_FALSE(available());
    EXPECT_EQ(unavailableText("sarvo-cloud"), unavailable);

    // Signing out forgets the user's verifications and reads the account again.
    switches.aiServiceEnabled = true;
    server.setSwitches(switches);
    wait(state->refreshServiceStatus());
    // Cloud AI is available again before signing out, so its loss below comes from the sign-out
    // and not from the pause.
    EXPECT_TRUE(available());
    wait(client->auth().signOut());
    ASSERT_TRUE(pumpUntil([&] { return !available() && !state->consent().has_value(); }));
    EXPECT_TRUE(state->verifications().state().empty());
    EXPECT_EQ(unavailableText("sarvo-cloud"), unavailable);
}

}  // namespace
}  // namespace kestrova::app
