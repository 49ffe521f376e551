#include <gtest/gtest.h>

#include "cloud_test_support.h"

namespace kestrova::ai {
namespace {

using namespace std::chrono_literals;
using testing::wait;

TEST(CloudChatModels, TableAndLookups) {
    EXPECT_EQ(cloudChatModelOrDefault("near-glm-cloud").displayName, "GLM 5.3 Flash (NEAR AI)");
    // An unknown id, an empty one and a missing one fall back to the default model, and none of
    // them counts as a cloud model id.
    for (const auto id : {std::optional<std::string_view>("gemma-4-e2b"),
                          std::optional<std::string_view>(""), std::optional<std::string_view>()}) {
        EXPECT_EQ(cloudChatModelOrDefault(id).id, "sarvo-cloud");
        EXPECT_FALSE(isCloudChatModelId(id));
    }
    // Only the default model is offered outside debug builds.
    std::vector<std::string> releaseIds;
    for (const auto& model : cloudChatModels()) {
        if (!model.debugOnly) {
            releaseIds.push_back(model.id);
        }
    }
    EXPECT_EQ(releaseIds, (std::vector<std::string>{"sarvo-cloud"}));
    EXPECT_TRUE(cloudChatModelOrDefault("grok-cloud").debugOnly);

    // The version is a minimum and not an exact match: the day before 2026-11-03 fails, a later
    // date passes, and no version fails.
    EXPECT_FALSE(isCurrentCloudAiConsentVersion("2026-11-02"));
    EXPECT_TRUE(isCurrentCloudAiConsentVersion("2026-11-03"));
    EXPECT_TRUE(isCurrentCloudAiConsentVersion("2026-12-01"));
    EXPECT_FALSE(isCurrentCloudAiConsentVersion(std::nullopt));
}

TEST(CloudCredits, SnapshotFractionsAndPrices) {
    // Nothing granted counts as exhausted, yet the used fraction is 0, as dividing by the grant
    // would give no usable number.
    const auto none = AiCreditSnapshot::fromJson(Json{{"granted_credits", 0}});
    EXPECT_TRUE(none.exhausted);
    EXPECT_EQ(none.usedFraction(), 0);
    const auto over = AiCreditSnapshot::fromJson(Json{{"granted_credits", 100},
                                                      {"consumed_credits", 150.7},
                                                      {"today_cap_credits", 0},
                                                      {"today_consumed_credits", 9},
                                                      {"period_end", "2027-01-01T00:00:00Z"}});
    // 150.7 used of 100 would leave less than nothing, so the remainder stops at 0 and the
    // fraction at 1.0. A daily cap of 0 gives a fraction of 0 despite the 9 used.
    EXPECT_EQ(over.remainingCredits, 0);
    EXPECT_TRUE(over.exhausted);
    EXPECT_EQ(over.usedFraction(), 1.0);
    EXPECT_EQ(over.todayUsedFraction(), 0);
    EXPECT_TRUE(over.periodEnd);
    // A number past any sense counts as none instead of wrapping into credits left.
    const auto garbled = AiCreditSnapshot::fromJson(
        Json{{"granted_credits", 1e300}, {"consumed_credits", 5}, {"today_cap_credits", -1e300}});
    EXPECT_EQ(garbled.grantedCredits, 0);
    EXPECT_EQ(garbled.remainingCredits, 0);
    EXPECT_TRUE(garbled.exhausted);
    EXPECT_EQ(garbled.todayCapCredits, 0);

    // Only a positive weight enters the table, cut to a whole number: 25000.9 becomes 25000. Row d
    // needs no weight to be listed as inactive, and the row without a key and the bare string are
    // skipped.
    const auto pricing = CloudModelPricing::fromRows(Json::parse(R"([
        {"model_key":"a","credit_weight_bps":0},{"model_key":"b","credit_weight_bps":-3},
        {"model_key":"c","credit_weight_bps":25000.9,"is_active":true},
        {"model_key":"d","is_active":false},{"credit_weight_bps":5},"x"])"));
    EXPECT_EQ(pricing.creditWeights, (std::map<std::string, std::int64_t>{{"c", 25000}}));
    EXPECT_EQ(pricing.inactiveModelKeys, (std::set<std::string>{"d"}));
    EXPECT_EQ(pricing.creditWeightOf("a", 10000), 10000);
}

TEST(CloudCredits, RefreshesQuicklyWhileCreditsAreHeld) {
    AiCreditRefreshSchedule schedule;
    EXPECT_EQ(schedule.afterRead(199999), 900s);
    std::vector<std::chrono::seconds> delays;
    for (int i = 0; i < 7; ++i) {
        // The delay doubles from 2 s; the fifth would be 32 s but is capped at 30 s. The schedule
        // remembers its step between calls, so a fresh one for each read would stay at 2 s.
        delays.push_back(schedule.afterRead(200000));
    }
    EXPECT_EQ(delays, (std::vector<std::chrono::seconds>{2s, 4s, 8s, 16s, 30s, 30s, 30s}));
    // A reading under 200000 also resets the doubling, so the next held amount starts at 2 s
    // again.
    EXPECT_EQ(schedule.afterRead(0), 900s);
    EXPECT_EQ(schedule.afterRead(300000), 2s);
}

class CloudAccountTest : public testing::CloudTest {
  protected:
    // CloudTest's constructor has already filled client when this initialiser runs, and the getter
    // looks the pointer up when it is called.
    std::shared_ptr<CloudAiBackendPort> port = backendClientPort([this] { return client.get(); });
    std::shared_ptr<CloudAiBackendPort> signedOut =
        backendClientPort([]() -> backend::BackendClient* { return nullptr; });
};

TEST_F(CloudAccountTest, ConsentRequestOutcomes) {
    int stale = 0;
    const auto agree = []() -> Task<bool> { co_return true; };
    const auto decline = []() -> Task<bool> { co_return false; };
    const auto markStale = [&stale] { ++stale; };

    EXPECT_EQ(wait(requestCloudAiConsent(port, decline, markStale)),
              CloudAiConsentOutcome::declined);
    EXPECT_EQ(wait(requestCloudAiConsent(signedOut, agree, markStale)),
              CloudAiConsentOutcome::notSignedIn);
    // Neither a refusal nor a missing sign-in runs the stale callback; the three later requests
    // bring the count to 3.
    EXPECT_EQ(stale, 0);
    EXPECT_FALSE(wait(readAiConsentStatus(port))->accepted);

    EXPECT_EQ(wait(requestCloudAiConsent(port, agree, markStale)), CloudAiConsentOutcome::accepted);
    EXPECT_EQ(wait(readAiConsentStatus(port)),
              (AiConsentStatus{true, std::string("2026-11-03"), true}));
    EXPECT_TRUE(wait(readAiCreditSnapshot(port, std::make_shared<AiCreditRefreshSchedule>()))
                    .snapshot->consentAccepted);

    auto s = server.switches();
    s.aiConsentDocumentVersion = "2026-11-02";
    server.setSwitches(s);
    EXPECT_EQ(wait(requestCloudAiConsent(port, agree, markStale)),
              CloudAiConsentOutcome::documentOutdated);

    wait(revokeCloudAiConsent(port));
    EXPECT_FALSE(wait(readAiConsentStatus(port))->accepted);
    wait(revokeCloudAiConsent(signedOut));  // nothing to do, no failure

    s.missingAiProcedures = true;
    server.setSwitches(s);
    EXPECT_EQ(wait(requestCloudAiConsent(port, agree, markStale)),
              CloudAiConsentOutcome::backendUnavailable);
    EXPECT_EQ(stale, 3);
    // Missing procedures read as no consent instead of an error, and the last field turns from
    // true to false.
    EXPECT_EQ(wait(readAiConsentStatus(port)), (AiConsentStatus{false, std::nullopt, false}));
    EXPECT_FALSE(
        wait(readAiCreditSnapshot(port, std::make_shared<AiCreditRefreshSchedule>())).snapshot);
    wait(revokeCloudAiConsent(port));  // a missing procedure is not a failure
    EXPECT_EQ(wait(readCloudAiServiceStatus(port)), CloudAiServiceStatus{});
}

TEST_F(CloudAccountTest, ServiceStatusPricesAndExhaustedCredits) {
    EXPECT_EQ(wait(readCloudAiServiceStatus(port)), CloudAiServiceStatus{});
    auto s = server.switches();
    s.aiServiceEnabled = false;
    s.aiPausedMessage = "  Back soon.  ";
    s.aiModelPrices = {{"gpt-6-sarvo", 12000, std::nullopt}, {"grok-4.6", 10000, false}};
    s.aiGrantedCredits = 10;
    s.aiReservedNanousd = 250000;
    server.setSwitches(s);
    EXPECT_EQ(wait(readCloudAiServiceStatus(port)),
              (CloudAiServiceStatus{false, std::string("Back soon.")}));
    EXPECT_EQ(wait(readCloudAiServiceStatus(signedOut)), CloudAiServiceStatus{});
    const auto pricing = wait(readCloudModelPricing(port));
    EXPECT_EQ(pricing.creditWeightOf("gpt-6-sarvo", 0), 12000);
    EXPECT_TRUE(pricing.inactiveModelKeys.contains("grok-4.6"));

    server.addAiUsageEvent({"", "old", 2'000'000});  // 10 credits
    auto schedule = std::make_shared<AiCreditRefreshSchedule>();
    const auto read = wait(readAiCreditSnapshot(port, schedule));
    ASSERT_TRUE(read.snapshot);
    EXPECT_TRUE(read.snapshot->exhausted);
    EXPECT_EQ(read.snapshot->remainingCredits, 0);
    // The 250000 held is over the 200000 from which refreshes are quick. The second read shares
    // the schedule and so gets the next step, 4 s.
    EXPECT_EQ(read.refreshAfter, 2s);
    EXPECT_EQ(wait(readAiCreditSnapshot(port, schedule)).refreshAfter, 4s);
}

TEST_F(CloudAccountTest, ReceiptsAreKeptSettledAndDropped) {
    auto receipts = makeReceipts();
    wait(receipts->record("blank", "   "));
    EXPECT_TRUE(receipts->load().empty());
    EXPECT_FALSE(receipts->isPending("blank"));

    // A day-old receipt is dropped without asking the backend.
    wait(receipts->record("stale", "c0"));
    receipts->release("stale");
    clock->advance(25h);
    // This receipt is never released, so it stays pending: reconcile neither charges its 7 nor
    // counts it as left over.
    wait(receipts->record("running", "c1"));
    for (const auto* id : {"a", "b", "c"}) {
        wait(receipts->record(id, "c2"));
        receipts->release(id);
    }
    server.addAiUsageEvent({"", "stale", 5});
    server.addAiUsageEvent({"", "b", 300});
    server.addAiUsageEvent({"", "running", 7});
    EXPECT_EQ(wait(receipts->reconcile()), 2);  // a and c unbilled; running is still pending
    // The 5 reported for stale is not charged, since its receipt is past the age limit. What
    // remains is running, a and c.
    EXPECT_EQ(billed, (std::vector<std::pair<std::string, std::int64_t>>{{"c2", 300}}));
    EXPECT_EQ(receipts->load().size(), 3U);

    server.addAiUsageEvent({"", "a", 0});
    server.addAiUsageEvent({"", "c", 40});
    clock->sleeps.clear();
    wait(receipts->reconcileWithRetries());
    // One round settles a and c, and the pending receipt does not call for another, so the 5 s
    // wait is not reached.
    EXPECT_EQ(clock->sleeps, (std::vector<std::chrono::milliseconds>{2s}));
    EXPECT_EQ(billed.back(), (std::pair<std::string, std::int64_t>{"c2", 40}));
    EXPECT_EQ(billed.size(), 2U);  // a billed 0 is settled without a charge

    // Unreadable receipts vanish; the good ones stay.
    prefs->setString(
        kCloudBillingReceiptsKey,
        R"({"x":{"c":"c3","t":"yesterday"},"y":{"c":"c3","t":"2027-01-01T00:00:00Z"}})");
    // The entry y is dated about two weeks before the fake clock's time and still loads, so the
    // one-day limit is not applied by load.
    EXPECT_EQ(receipts->load().size(), 1U);
    prefs->setString(kCloudBillingReceiptsKey, "[1]");
    EXPECT_TRUE(receipts->load().empty());
}

TEST_F(CloudAccountTest, AFailedLookupKeepsEveryReceipt) {
    CloudBillingReceipts receipts(
        prefs,
        [](std::vector<std::string>) -> Task<std::map<std::string, std::int64_t>> {
            throw std::runtime_error("offline");
            // Not reached, but the co_return makes this lambda a coroutine, so the error travels
            // in the Task and surfaces at the await instead of leaving the call itself.
            co_return std::map<std::string, std::int64_t>{};
        },
        [](std::string, std::int64_t) -> Task<void> { co_return; });
    wait(receipts.record("a", "c"));
    receipts.release("a");
    EXPECT_EQ(wait(receipts.reconcile()), 1);
    EXPECT_TRUE(receipts.load().contains("a"));
}

TEST_F(CloudAccountTest, ReconcileRetriesAfterFiveSecondsWhileReceiptsRemain) {
    auto receipts = makeReceipts();
    for (const auto* id : {"a", "b", "c"}) {
        wait(receipts->record(id, "c2"));
        receipts->release(id);
    }
    server.addAiUsageEvent({"", "a", 10});
    clock->sleeps.clear();
    wait(receipts->reconcileWithRetries());
    // b and c stay unbilled, so all four waits are used up. After the last round the call ends and
    // keeps both receipts for a later reconcile.
    EXPECT_EQ(clock->sleeps, (std::vector<std::chrono::milliseconds>{2s, 5s, 15s, 40s}));
    EXPECT_EQ(receipts->load().size(), 2U);
}

}  // namespace
}  // namespace kestrova::ai
