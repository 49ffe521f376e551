// A backend stand-in with a signed-in account, a clock that jumps over waits and logs them, and
// relay links and bridges wired to both.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai_harness/kit/fake_loop_clock.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_store.h"
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/cloud/relay/cloud_relay_link.h"
#include "features/ai/cloud/services/cloud_ai_account.h"
#include "features/ai/cloud/services/cloud_billing_receipts.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/secure_storage/secret_store.h"
#include "standin_backend.h"
#include "support/temp_dir.h"

namespace kestrova::ai::testing {

template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// The fake clock, with every sleep it was asked for written down.
class LoggingClock final : public AiLoopClock {
  public:
    std::chrono::milliseconds now() const override { return inner_.now(); }
    Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token) override {
        // Logged before the wait starts, so a sleep that is cancelled later is in the list as
        // well.
        sleeps.push_back(duration);
        return inner_.sleep(duration, std::move(token));
    }
    std::unique_ptr<AiLoopTimer> schedule(std::chrono::milliseconds duration,
                                          UniqueFunction<void()> callback) override {
        // Timers are passed on without an entry, so the list holds awaited sleeps alone.
        return inner_.schedule(duration, std::move(callback));
    }
    void advance(std::chrono::milliseconds by) { inner_.advance(by); }
    std::vector<std::chrono::milliseconds> sleeps;

  private:
    FakeLoopClock inner_;
};

// Members are built in the order they are declared and destroyed in reverse. The client therefore
// goes before the HTTP client, the secrets and the server it was made from, and temp has to stand
// above prefsDir, whose initialiser asks it for the path.
class CloudTest : public ::testing::Test {
  protected:
    CloudTest();

    CloudRunClock runClock() {
        CloudRunClock c;
        c.loop = clock;
        // Wall time is a fixed start plus the loop clock, so a skipped wait moves both together.
        // The lambda copies the shared pointer and so does not need the fixture.
        c.utcNow = [clock = clock] {
            return DateTime::fromMillis(1'800'000'000'000 + clock->now().count(), true);
        };
        // A constant in place of a random value lets tests compare delays exactly: a 5000 ms retry
        // becomes 5100 ms.
        c.jitterMs = [] { return 100; };
        return c;
    }
    CloudRelayConfig relayConfig();
    CloudBridgeOptions bridgeOptions(std::string modelId = "sarvo-cloud");
    std::shared_ptr<CloudBillingReceipts> makeReceipts();
    std::vector<std::string> replyOf(std::vector<std::string> events) { return events; }

    standin::StandinBackend server;
    std::shared_ptr<LoggingClock> clock = std::make_shared<LoggingClock>();
    std::shared_ptr<backend::SoupHttpClient> http = std::make_shared<backend::SoupHttpClient>();
    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    // Filled in the constructor body; the ports and token callbacks look it up through the fixture
    // when they are called.
    std::unique_ptr<backend::BackendClient> client;
    std::vector<bool> tokenRequests;  // forceRefresh of each token request
    std::vector<std::string> statuses;
    // Charges from the relay settings, the bridges and the receipt store arrive here in order, so
    // a double charge shows as an extra entry.
    std::vector<std::pair<std::string, std::int64_t>> billed;
    kestrova::testing::TempDir temp;
    std::filesystem::path prefsDir = temp.path() / "prefs";
    // Shared with the receipt store, so a test can write raw text here and see how the store reads
    // it.
    std::shared_ptr<PreferencesStore> prefs;
};

std::string textOfError(const std::exception_ptr& error);

// A scripted relay answer: a 200 stream of these events (cut after `cutAfter` when given).
inline standin::AiGenerateReply events(std::vector<std::string> list,
                                       std::optional<std::size_t> cutAfter = std::nullopt) {
    standin::AiGenerateReply reply;
    reply.events = std::move(list);
    reply.cutAfter = cutAfter;
    return reply;
}
// For an answer outside the event stream, such as an error status with a raw body; the event list
// is left untouched.
inline standin::AiGenerateReply answer(int status, std::string body) {
    standin::AiGenerateReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

}  // namespace kestrova::ai::testing
