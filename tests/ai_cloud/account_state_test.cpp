/*
 * Drives CloudAiAccountState on a clock that jumps over waits, against two hand-written backend
 * ports. The first test counts snapshot reads and changes the held amount partway, so the read
 * times show the refresh delays. The second stops an account change in the middle, at the port's
 * select, to see which consent can be read in between. Both ports keep their answers in public
 * fields that a test changes between calls.
 */
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "core/async/completer.h"
#include "features/ai/cloud/services/cloud_ai_account_state.h"

namespace kestrova::ai {
namespace {

using namespace std::chrono_literals;

// Answers the snapshot procedure with a set reservation and notes when it was asked.
class FakePort final : public CloudAiBackendPort {
  public:
    explicit FakePort(std::shared_ptr<testing::LoggingClock> clock) : clock_(std::move(clock)) {}
    bool signedIn() const override { return true; }
    Task<Json> rpc(std::string name, Json) override {
        if (name == "get_my_ai_credit_snapshot") {
            reads.push_back(clock_->now());
        }
        co_return Json{{"granted_credits", 10}, {"reserved_nanousd", reserved}};
    }
    Task<Json> select(std::string, std::string,
                      std::optional<std::pair<std::string, std::vector<Json>>>) override {
        co_return Json::array();
    }
    std::vector<std::chrono::milliseconds> reads;
    std::int64_t reserved = 200000;

  private:
    std::shared_ptr<testing::LoggingClock> clock_;
};

TEST(CloudAiAccountState, SnapshotRefreshFollowsTheReservation) {
    auto clock = std::make_shared<testing::LoggingClock>();
    auto port = std::make_shared<FakePort>(clock);
    auto state = std::make_shared<CloudAiAccountState>(port, nullptr, clock);
    int changes = 0;
    state->listen([&] { ++changes; });
    testing::wait(state->refreshSnapshot());
    testing::wait([](std::shared_ptr<testing::LoggingClock> c, FakePort* p) -> Task<void> {
        // The seventh read comes at 90 s and still sees 200000, so the eighth follows 30 s later,
        // at 120 s. That one sees 0, and the ninth waits the idle 900 s, until 1020 s.
        while (p->reads.size() < 7) {
            co_await c->sleep(1s, {});
        }
        p->reserved = 0;
        while (p->reads.size() < 9) {
            co_await c->sleep(1s, {});
        }
    }(clock, port.get()));
    EXPECT_EQ(port->reads, (std::vector<std::chrono::milliseconds>{0s, 2s, 6s, 14s, 30s, 60s, 90s,
                                                                   120s, 1020s}));
    // Nine reads, nine notifications: a read is announced even though the granted credits stay at
    // 10.
    EXPECT_EQ(changes, 9);
    ASSERT_TRUE(state->snapshot());
    EXPECT_EQ(state->snapshot()->grantedCredits, 10);
}

// Answers consent for the account signed in at the moment, and holds the service-status read
// of an account change until the test lets it go.
class AccountSwitchPort final : public CloudAiBackendPort {
  public:
    bool signedIn() const override { return true; }
    Task<Json> rpc(std::string name, Json) override {
        if (name == "get_my_ai_consent_status") {
            co_return Json{{"accepted", user == "a"}};
        }
        co_return Json::object();
    }
    Task<Json> select(std::string, std::string,
                      std::optional<std::pair<std::string, std::vector<Json>>>) override {
        if (hold) {
            co_await hold->future();
        }
        co_return Json::array();
    }
    std::string user = "a";
    // While empty, select answers at once; the first userChanged below relies on that.
    std::optional<Completer<>> hold;
};

TEST(CloudAiAccountState, AnAccountChangeDropsTheConsentBeforeTheNewOneLoads) {
    auto port = std::make_shared<AccountSwitchPort>();
    auto state = std::make_shared<CloudAiAccountState>(port, nullptr,
                                                       std::make_shared<testing::LoggingClock>());
    testing::wait(state->userChanged("a"));
    ASSERT_TRUE(state->consent());
    EXPECT_TRUE(state->consent()->accepted);

    port->user = "b";
    port->hold.emplace();
    Completer<> done;
    // The lambda takes its state as parameters because the closure is a temporary that is gone
    // while the coroutine is still suspended. The copy of done completes the same future that the
    // test waits on.
    spawn(
        [](std::shared_ptr<CloudAiAccountState> s, Completer<> out) -> Task<void> {
            co_await s->userChanged("b");
            out.complete();
        }(state, done),
        "account change");
    EXPECT_FALSE(state->consent()) << "account a's consent was still readable for account b";
    port->hold->complete();
    testing::wait(done.future());
    ASSERT_TRUE(state->consent());
    EXPECT_FALSE(state->consent()->accepted);
}

}  // namespace
}  // namespace kestrova::ai
