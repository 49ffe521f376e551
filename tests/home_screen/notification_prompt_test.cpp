// The one-time notification question after a first reminder: asked once whatever the answer,
// the platform asked only after "Enable", and nothing said once the view has gone.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/platform/temp_folder.h"
#include "core/prefs/preferences_store.h"
#include "features/home_screen/services/notification_prompt.h"

namespace kestrova::home {
namespace {

struct NotificationPrompt : ::testing::Test {
    // Declared before prefs, which takes its path, so the folder is made first and destroyed last.
    test_support::TempFolder folder;
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<PreferencesStore>(folder.path());
    int asked = 0;
    int requested = 0;
    bool answer = true;
    bool granted = true;
    bool shown = true;
    std::vector<std::pair<std::string, bool>> messages;

    // Builds new ports on each call but shares prefs, so a second run sees what the first one
    // stored. The lambdas read the fixture's fields when they are called, so a test sets answer,
    // granted and shown before run(). The task is driven to its end here, and the counters can be
    // checked straight afterwards.
    void run() {
        NotificationPromptPorts ports;
        ports.prefs = prefs;
        ports.ask = [this]() -> Task<bool> {
            ++asked;
            co_return answer;
        };
        ports.requestPermission = [this]() -> Task<bool> {
            ++requested;
            co_return granted;
        };
        ports.message = [this](const std::string& text, bool error) {
            messages.emplace_back(text, error);
        };
        ports.mounted = [this] { return shown; };
        runUntilComplete(maybePromptAfterFirstReminder(std::move(ports)));
    }
};

TEST_F(NotificationPrompt, AskedOnceWhateverTheAnswer) {
    answer = false;  // "Not now"
    run();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(requested, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(prefs->getBool(kNotificationPromptedKey), true);
    // A willing answer now would raise the count if the question came up again; the stored flag is
    // what stops it.
    answer = true;
    run();
    EXPECT_EQ(asked, 1);
}

TEST_F(NotificationPrompt, EnableAsksThePlatformAndSaysWhatItAnswered) {
    granted = false;
    run();
    EXPECT_EQ(requested, 1);
    ASSERT_EQ(messages.size(), 1u);
    // The true in the pair marks the message as an error; the granted case below carries false.
    EXPECT_EQ(messages[0],
              std::make_pair(std::string("Notifications are disabled in system settings."), true));

    // Clearing the flag lets the question come up a second time in one test. messages is not
    // emptied, so the new text lands at index 1.
    prefs->setBool(kNotificationPromptedKey, false);
    granted = true;
    run();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], std::make_pair(std::string("Notifications enabled."), false));
}

TEST_F(NotificationPrompt, AGoneViewIsNotAsked) {
    shown = false;
    run();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(prefs->containsKey(kNotificationPromptedKey));  // asked at the next reminder
}

}  // namespace
}  // namespace kestrova::home
