/*
 * Builds what the CloudTest fixture hands out: a signed-in backend client, relay and bridge
 * settings, and a receipt store. They all work with the fixture's server and clock, and the
 * charges they report land in the one list billed. Their callbacks hold the fixture's this
 * pointer, so they must not be called after the fixture is gone.
 */
#include "cloud_test_support.h"

#include <filesystem>

namespace kestrova::ai::testing {

CloudTest::CloudTest() {
    client = std::make_unique<backend::BackendClient>(
        backend::BackendSettings{server.baseUrl(), server.publicKey()}, http, secrets);
    wait(client->auth().signUp("cloud@example.com", "correct horse"));
    prefs = std::make_shared<PreferencesStore>(prefsDir);
}

CloudRelayConfig CloudTest::relayConfig() {
    CloudRelayConfig config;
    config.client = http;
    config.relayUrl = cloudFunctionUri(server.baseUrl());
    config.publicKey = server.publicKey();
    config.accessToken = [this](bool force) -> Task<std::optional<std::string>> {
        // Noted when the callback is called, not when the Task is awaited, since this lambda is no
        // coroutine itself.
        tokenRequests.push_back(force);
        return client->auth().accessToken(force);
    };
    config.clock = runClock();
    config.onBilling = [this](std::string conversation, std::int64_t amount) {
        billed.emplace_back(conversation, amount);
    };
    config.onStatus = [this](std::string status) { statuses.push_back(status); };
    return config;
}

CloudBridgeOptions CloudTest::bridgeOptions(std::string modelId) {
    CloudBridgeOptions options;
    options.modelId = std::move(modelId);
    options.relayUrl = cloudFunctionUri(server.baseUrl());
    options.publicKey = server.publicKey();
    options.accessToken = [this](bool force) { return client->auth().accessToken(force); };
    options.pool = http;
    options.clock = runClock();
    options.onBilling = [this](std::string conversation, std::int64_t amount) {
        billed.emplace_back(conversation, amount);
    };
    // The runner gets the same clock that runClock wraps, so its sleeps are skipped and logged
    // too.
    options.runner = std::make_shared<AiToolLoopRunner>(clock);
    return options;
}

std::shared_ptr<CloudBillingReceipts> CloudTest::makeReceipts() {
    auto port = backendClientPort([this] { return client.get(); });
    return std::make_shared<CloudBillingReceipts>(
        prefs,
        [port](std::vector<std::string> ids) { return lookupCloudUsage(port, std::move(ids)); },
        [this](std::string conversation, std::int64_t amount) -> Task<void> {
            billed.emplace_back(conversation, amount);
            co_return;
        },
        [clock = clock] {
            // Same starting time as in runClock, so receipt ages and relay times agree: after an
            // advance of 25 h this gives 1'800'090'000'000.
            return DateTime::fromMillis(1'800'000'000'000 + clock->now().count(), true);
        },
        clock);
}

std::string textOfError(const std::exception_ptr& error) {
    try {
        // The pointer must not be null here. Something thrown that is not a std::exception is not
        // caught and goes on to the caller.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace kestrova::ai::testing
