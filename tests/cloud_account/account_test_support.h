// A device of the sync engine tests with the account layer on top: its backend client as the
// account service, the account state over a secret store of its own, and a pump for the main
// loop while requests and listeners run.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/async/timer.h"
#include "features/cloud_sync/account/account_backend.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "support/wait_bound.h"
#include "sync_engine/sync_engine_test_support.h"

namespace kestrova::cloud_account::testing {

using cloud_sync::testing::wait;

inline bool pumpUntil(std::function<bool()> done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto loop = [](std::function<bool()> d, std::chrono::milliseconds l) -> Task<bool> {
        for (auto waited = std::chrono::milliseconds(0); waited < l;
             waited += std::chrono::milliseconds(10)) {
            if (d()) {
                co_return true;
            }
            co_await delay(std::chrono::milliseconds(10));
        }
        co_return d();
    };
    return wait(loop(std::move(done), ::kestrova::test_waits::waitBound(limit)));
}

struct AccountDevice {
    explicit AccountDevice(cloud_sync::testing::SyncDevice& device)
        : sync(device),
          backend(makeClientAccountBackend([&device] { return device.client.get(); }, {})),
          account(std::make_shared<CloudAccount>(backend, switchStore)) {
        wait(account->start());
    }
    cloud_sync::testing::SyncDevice& sync;
    std::shared_ptr<services::MemorySecretStore> switchStore =
        std::make_shared<services::MemorySecretStore>();
    std::shared_ptr<AccountBackend> backend;
    std::shared_ptr<CloudAccount> account;
};

}  // namespace kestrova::cloud_account::testing
