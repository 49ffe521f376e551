// A stand-in backend on a free port and clients wired to it the way the app wires its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/async/run_until_complete.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "standin_backend.h"

namespace kestrova::backend::testing {

template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Awaits `task` and writes how it ended into `outcome`: "done", "aborted" (the request was
// aborted) or the error's text. Spawned, it lets a test end a call while it is in flight.
template <typename T>
Task<void> recordOutcome(Task<T> task, std::shared_ptr<std::string> outcome) {
    try {
        co_await std::move(task);
        *outcome = "done";
    } catch (const RequestAbortedException&) {
        *outcome = "aborted";
    } catch (const std::exception& error) {
        *outcome = error.what();
    }
}

struct Device {
    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    std::int64_t clockOffset = 0;
    std::unique_ptr<BackendClient> client;
};

class BackendTest : public ::testing::Test {
  public:
    BackendSettings settings() const { return {server.baseUrl(), server.publicKey()}; }

    // A client of the fixture's server, or of the one at `at`.
    std::unique_ptr<Device> device(std::chrono::milliseconds stall = std::chrono::seconds(60),
                                   std::optional<BackendSettings> at = std::nullopt) {
        auto d = std::make_unique<Device>();
        Device* raw = d.get();
        auto guard =
            std::make_shared<StalledRequestGuard>(std::make_shared<SoupHttpClient>(), stall);
        RealtimeClient::Options realtime;
        realtime.reconnectDelays = {std::chrono::milliseconds(50)};
        realtime.heartbeatInterval = heartbeatInterval;
        realtime.replyTimeout = replyTimeout;
        d->client = std::make_unique<BackendClient>(
            at.value_or(settings()), guard, d->secrets,
            [raw] {
                return std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count() +
                       raw->clockOffset;
            },
            realtime);
        return d;
    }

  protected:
    // For the realtime clients of devices made afterwards.
    std::chrono::milliseconds heartbeatInterval = std::chrono::seconds(30);
    std::chrono::milliseconds replyTimeout = std::chrono::seconds(10);

    // A new account, signed in on a new device.
    std::unique_ptr<Device> signedUp(const std::string& email) {
        auto d = device();
        wait(d->client->auth().signUp(email, "correct horse"));
        return d;
    }

    standin::StandinBackend server;
};

}  // namespace kestrova::backend::testing
