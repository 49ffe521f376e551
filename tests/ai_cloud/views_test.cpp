/*
 * Checks the wording and control flow of cloud AI accounts with no widget and no real backend. The
 * first two tests pass hand-made values to functions that return display texts and compare exact
 * strings, so a change of wording has to be made here too. The third drives switchCloudAi through
 * callbacks that write to one shared log, whose order shows which steps ran and when.
 */
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "features/ai/cloud/services/cloud_account_views.h"

namespace kestrova::ai {
namespace {

// Starts from a half-used day and lays the overrides on top: a key already in the map is replaced,
// a new one such as period_end is added. Related fields are not recalculated, so overriding
// today_consumed_credits with 800 still leaves 744 available.
AiCreditSnapshot snapshot(Json overrides) {
    Json map = {{"granted_credits", 1000},       {"consumed_credits", 100},
                {"consent_accepted", true},      {"today_cap_credits", 1000},
                {"today_consumed_credits", 256}, {"today_available_credits", 744},
                {"today_exhausted", false}};
    map.update(overrides);
    return AiCreditSnapshot::fromJson(map);
}

TEST(CloudUsageSheetBody, HeadlinesColoursAndTexts) {
    // 256 of 1,000 is 25.6 percent, read out as 26 used, while the circle's centre shows the share
    // left, 74. The month has used 100 of 1,000, hence 10 percent and 900 left.
    const auto plenty = cloudUsageSheetBody(snapshot(Json::object()));
    EXPECT_EQ(plenty.centre, "74%");
    EXPECT_EQ(plenty.accessibleValue, "26 percent used today, 10 percent used this month");
    EXPECT_EQ(plenty.headline, "Plenty left");
    EXPECT_EQ(plenty.todayLegend, "744 of 1,000 left today");
    EXPECT_EQ(plenty.monthLegend, "900 of 1,000 this month");
    EXPECT_FALSE(plenty.footnote);
    EXPECT_FALSE(plenty.resets);

    // The daily warning begins at exactly 800 of 1,000; 799 is still below it. The available count
    // is 744 in both calls, so it is the consumed count that tips the result.
    const auto low = cloudUsageSheetBody(snapshot({{"today_consumed_credits", 800}}));
    EXPECT_EQ(low.headline, "Running low");
    EXPECT_TRUE(low.dailyLow);
    EXPECT_FALSE(low.monthlyLow);
    EXPECT_FALSE(cloudUsageSheetBody(snapshot({{"today_consumed_credits", 799}})).dailyLow);

    // With both limits reached the monthly texts win, because tomorrow would bring no new credits.
    // Today's consumption is still 256 here, so dailyLow cannot come from the 800 mark.
    const auto both = cloudUsageSheetBody(snapshot({{"consumed_credits", 1000},
                                                    {"today_exhausted", true},
                                                    {"period_end", "2027-01-15T12:00:00Z"}}));
    EXPECT_EQ(both.headline, "Monthly limit reached");
    EXPECT_EQ(both.footnote, "Chats continue on device until the monthly reset.");
    EXPECT_TRUE(both.dailyLow && both.monthlyLow);
    EXPECT_EQ(both.resets, "Resets Jan 15");

    const auto today = cloudUsageSheetBody(snapshot({{"today_exhausted", true}}));
    EXPECT_EQ(today.headline, "Daily limit reached");
    EXPECT_EQ(today.footnote, "Chats continue on device until tomorrow.");

    // A daily cap of zero gives no ratio to divide by. The centre then reads 100% while the legend
    // keeps the literal counts.
    const auto noCap =
        cloudUsageSheetBody(snapshot({{"today_cap_credits", 0}, {"today_available_credits", 0}}));
    EXPECT_EQ(noCap.centre, "100%");
    EXPECT_EQ(noCap.todayLegend, "0 of 0 left today");

    EXPECT_EQ(cloudUsageTooltip(snapshot(Json::object())),
              "Cloud AI usage\nToday: 744 credits left\nThis month: 900 credits left\nClick for "
              "details");
    EXPECT_EQ(groupedNumber(1234567), "1,234,567");
}

TEST(CloudAccountTexts, StatusLineBadgeNoticeAndOutcomes) {
    // The service status outranks the account: consent is off in both paused calls, yet the pause
    // text is shown. The service's own message comes first, and the general sentence stands in
    // when there is none.
    const auto paused = CloudAiServiceStatus{false, std::string("Back at noon.")};
    const auto off = snapshot({{"consent_accepted", false}});
    EXPECT_EQ(cloudAiSettingsStatus(paused, off), "Back at noon.");
    EXPECT_EQ(cloudAiSettingsStatus({false, {}}, off),
              "Kestrova has paused cloud AI for everyone for now.");
    EXPECT_EQ(cloudAiSettingsStatus({}, off), "Off. Chats stay on this device.");
    // 2,000 consumed of 1,000 granted must read as the limit reached, not as a negative remainder.
    EXPECT_EQ(cloudAiSettingsStatus({}, snapshot({{"consumed_credits", 2000}})),
              "Monthly limit reached. Chats continue on device.");
    EXPECT_EQ(cloudAiSettingsStatus({}, snapshot({{"today_exhausted", true}})),
              "Daily limit reached. Chats continue on device until tomorrow.");
    EXPECT_EQ(cloudAiSettingsStatus({}, snapshot(Json::object())),
              "On. Cloud chats leave this device.");

    const auto tee = verificationBadgeText({CloudVerificationStatus::verified, "provider_tee"});
    EXPECT_NE(tee.find("Signed by the model provider."), std::string::npos);
    EXPECT_NE(verificationBadgeText({CloudVerificationStatus::verified, {}})
                  .find("All model calls verified."),
              std::string::npos);

    // The notice names the chosen model's own provider.
    const auto grok = cloudConsentNoticeTexts(cloudChatModelOrDefault("grok-cloud"));
    EXPECT_EQ(grok.title, "Grok (Cloud) runs in the cloud");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(grok.sections[0].second.rfind("Grok (Cloud) runs on xAI's servers", 0), 0U);
    EXPECT_NE(grok.sections.back().second.find("address to xAI."), std::string::npos);
    EXPECT_EQ(
        sensitiveNotesWarningTexts(cloudChatModelOrDefault("sarvo-cloud")).body,
        "GPT-6 Sarvo will read the sensitive notes this chat can see, with sensitive memory "
        "and earlier sensitive chats, and send them to OpenAI. This chat will not ask again.");
    const auto& sarvo = cloudChatModelOrDefault("sarvo-cloud");
    EXPECT_EQ(chatConsentOutcomeMessage(CloudAiConsentOutcome::notSignedIn, sarvo),
              "Sign in to use GPT-6 Sarvo.");
    // Declining is the user's own choice, so there is no message to show for it.
    EXPECT_FALSE(chatConsentOutcomeMessage(CloudAiConsentOutcome::declined, sarvo));
}

TEST(CloudAiSwitch, OnAndOffFlows) {
    std::vector<std::string> log;
    // The lambdas below capture these locals by reference, so assigning a new value changes what
    // the next switchCloudAi call meets without rebuilding the ports.
    CloudAiConsentOutcome outcome = CloudAiConsentOutcome::declined;
    bool confirm = true;
    bool revokeFails = false;
    CloudAiSwitchPorts ports;
    ports.requestConsent = [&]() -> Task<CloudAiConsentOutcome> { co_return outcome; };
    ports.confirmTurnOff = [&]() -> Task<bool> { co_return confirm; };
    // The entry is logged after the failure check, so a revoke that throws leaves no trace in the
    // log.
    ports.revoke = [&]() -> Task<void> {
        if (revokeFails) {
            throw std::runtime_error("offline");
        }
        log.push_back("revoke");
        co_return;
    };
    ports.refreshConsent = [&] { log.push_back("consent"); };
    ports.refreshSnapshot = [&] { log.push_back("snapshot"); };
    ports.showError = [&](std::string text) { log.push_back(text); };
    ports.stillShown = [] { return true; };

    testing::wait(switchCloudAi(true, ports));
    EXPECT_TRUE(log.empty());  // declined: nothing, no message
    // The log is not cleared between the next three runs, so the comparison covers them together:
    // accepting refreshes the snapshot, and the two failures add one message each and no refresh.
    outcome = CloudAiConsentOutcome::accepted;
    testing::wait(switchCloudAi(true, ports));
    outcome = CloudAiConsentOutcome::documentOutdated;
    testing::wait(switchCloudAi(true, ports));
    outcome = CloudAiConsentOutcome::backendUnavailable;
    testing::wait(switchCloudAi(true, ports));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "snapshot", "Cloud AI is being updated on this account. Try again later.",
                       "Could not save your approval. Try again later."}));
    log.clear();
    // Revoking has to come before both refreshes, otherwise they could read back the consent that
    // is about to be withdrawn.
    testing::wait(switchCloudAi(false, ports));
    EXPECT_EQ(log, (std::vector<std::string>{"revoke", "consent", "snapshot"}));
    log.clear();
    // The exception reaches the caller and neither refresh runs after it. revokeFails stays true
    // for the next call, so that call would throw if it went on to revoke after the refused
    // confirmation.
    revokeFails = true;
    EXPECT_THROW(testing::wait(switchCloudAi(false, ports)), std::runtime_error);
    confirm = false;
    testing::wait(switchCloudAi(false, ports));
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace kestrova::ai
