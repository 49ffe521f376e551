#include <gtest/gtest.h>

#include "cloud_test_support.h"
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
    EXPECT_EQ(changes, 9);
    ASSERT_TRUE(state->snapshot());
    EXPECT_EQ(state->snapshot()->grantedCredits, 10);
}

}  // namespace
}  // namespace kestrova::ai
