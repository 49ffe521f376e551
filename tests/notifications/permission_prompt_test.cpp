// The one-time question after a first reminder: asked once whatever the answer, and the answer
// of the platform decides the message (no notification service says "disabled").
#include <glib.h>

#include <filesystem>

#include "core/prefs/preferences_store.h"
#include "features/notifications/logic/reminder_presets.h"
#include "features/notifications/services/notification_permission_prompt.h"
#include "notification_fixture.h"

namespace kestrova::notifications {
namespace {

using testing::wait;

// The count goes up before the answer is given, so even a dismissed question counts as asked. As a
// free function it keeps its arguments in its own frame and does not lean on the lambda that
// called it; the counter itself must outlive the task.
Task<std::optional<bool>> answerWith(std::optional<bool> answer, int* asked) {
    ++*asked;
    co_return answer;
}

// Each test gets its own empty preferences folder, so a question recorded as asked by one test is
// not seen by the next.
class PermissionPrompt : public testing::SchedulerFixture {
  protected:
    PermissionPrompt() {
        // GLib replaces the X's, creates the folder and hands over the string, which must be
        // released with g_free. The path takes a copy, so the string may go at the end of the
        // constructor.
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("prompt-XXXXXX", nullptr),
                                                     &g_free);
        folder_ = dir.get();
        prefs = std::make_shared<PreferencesStore>(folder_);
        // The scheduler must exist before the service that takes it; the other way round the
        // service would be given a null pointer. It is made but not started.
        make();
        service = std::make_shared<NotificationPermissionPromptService>(prefs, scheduler);
    }
    // This runs before the base destructor, so the folder is gone by the time the scheduler is
    // disposed. The scheduler is not given these preferences.
    ~PermissionPrompt() override {
        prefs.reset();
        std::filesystem::remove_all(folder_);
    }
    // The three callbacks are set by position: the question, whether the view still exists, and
    // the message. They point at this fixture, and errors are told apart from plain messages by a
    // prefix in the recorded text.
    PermissionPromptView view(std::optional<bool> answer) {
        return {[this, answer] { return answerWith(answer, &asked); }, [] { return true; },
                [this](const std::string& text, bool error) {
                    messages.push_back((error ? "error: " : "") + text);
                }};
    }

    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<NotificationPermissionPromptService> service;
    int asked = 0;
    std::vector<std::string> messages;

  private:
    std::filesystem::path folder_;
};

// No value means the user closed the question without choosing. It is recorded as asked all the
// same, so the second view, which would say yes, is not shown: the count stays at 1.
TEST_F(PermissionPrompt, AskedOnceEvenWhenDismissed) {
    wait(service->maybePromptAfterFirstReminder(view(std::nullopt)));
    EXPECT_TRUE(service->hasPrompted());
    wait(service->maybePromptAfterFirstReminder(view(true)));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.empty());
}

// The view is checked before anything is asked or recorded. Were the flag set first, a view closed
// too early would use up the only question without the user seeing it.
TEST_F(PermissionPrompt, AGoneViewIsNotAskedAndTheNextReminderAsks) {
    PermissionPromptView gone = view(true);
    gone.mounted = [] { return false; };
    wait(service->maybePromptAfterFirstReminder(gone));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(service->hasPrompted());
}

TEST_F(PermissionPrompt, EnableWithoutPermissionPartsSaysEnabled) {
    wait(service->maybePromptAfterFirstReminder(view(true)));
    EXPECT_EQ(messages, std::vector<std::string>{"Notifications enabled."});
}

// With no service the scheduler's permission request answers false, and the message follows this
// answer, not the user's yes.
TEST_F(PermissionPrompt, EnableWithoutANotificationServiceSaysDisabled) {
    client->absent = true;
    wait(service->maybePromptAfterFirstReminder(view(true)));
    EXPECT_EQ(messages,
              std::vector<std::string>{"error: Notifications are disabled in system settings."});
}

// The platform would say yes here, so a request would end in the "enabled" message. The empty list
// shows that it was not asked.
TEST_F(PermissionPrompt, NotNowAsksNothingOfThePlatform) {
    client->permissionAnswer = true;
    wait(service->maybePromptAfterFirstReminder(view(false)));
    EXPECT_TRUE(messages.empty());
}

// At 17:00 the evening choice is 18:00 the same day; at 19:00 it is left out and the later ones
// move up one place. Positions are therefore only valid for a known hour. Tomorrow and next week
// are 1 and 7 calendar days on, both at 09:00 local time.
TEST(ReminderPresets, EveningOnlyBefore18AndCalendarDayPresets) {
    const auto labels = [](const DateTime& now) {
        std::vector<std::string> out;
        for (const auto& p : reminderPresets(now)) {
            out.push_back(p.label);
        }
        return out;
    };
    const DateTime five = DateTime::localFrom(2026, 3, 5, 17, 0);
    EXPECT_EQ(labels(five),
              (std::vector<std::string>{"In 1 hour", "This evening", "Tomorrow 9am", "Next week"}));
    EXPECT_EQ(reminderPresets(five)[1].at, DateTime::localFrom(2026, 3, 5, 18, 0));
    EXPECT_EQ(labels(DateTime::localFrom(2026, 3, 5, 19, 0)),
              (std::vector<std::string>{"In 1 hour", "Tomorrow 9am", "Next week"}));
    EXPECT_EQ(reminderPresets(five)[2].at, DateTime::localFrom(2026, 3, 6, 9, 0));
    EXPECT_EQ(reminderPresets(five)[3].at, DateTime::localFrom(2026, 3, 12, 9, 0));
}

TEST(ReminderPresets, TomorrowIsNeverTodayOnALongDay) {
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    // The C library reads TZ again here; the local times below depend on it.
    tzset();
    // 26 October 2025 has 25 hours in Berlin: 00:30 + 86,400 s is 23:30 the same day.
    const DateTime early = DateTime::localFrom(2025, 10, 26, 0, 30);
    const auto presets = reminderPresets(early);
    ASSERT_EQ(presets[2].label, "Tomorrow 9am");
    EXPECT_EQ(presets[2].at.toLocal().day(), 27);
    EXPECT_EQ(presets[2].at.toLocal().hour(), 9);
    // Seven calendar days from 26 October are 2 November, again at 09:00 by the new offset.
    EXPECT_EQ(presets[3].at.toLocal().day(), 2);
    EXPECT_EQ(presets[3].at.toLocal().month(), 11);
    // A variable that was not set is removed again rather than set to an empty text, which would
    // be another setting. The last tzset makes the old zone count for the tests that follow.
    if (saved) {
        setenv("TZ", saved->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// A preset counts as selected for less than 60 s after its time: 59.999999 s is in and 60 s is
// out. The picker reaches back 31,536,000 s, which is 365 days, and forward 94,608,000 s, three
// times as much.
TEST(ReminderPresets, SelectionWindowFormatAndSavedNote) {
    const DateTime at = DateTime::localFrom(2026, 3, 6, 9, 0);
    EXPECT_TRUE(presetSelected(at + std::chrono::seconds(30), at));
    EXPECT_TRUE(presetSelected(at + std::chrono::microseconds(59'999'999), at));
    EXPECT_FALSE(presetSelected(at + std::chrono::seconds(60), at));
    EXPECT_FALSE(presetSelected(std::nullopt, at));
    EXPECT_EQ(formatReminderTime(DateTime::localFrom(2026, 3, 6, 9, 5)), "Fri, Mar 6 \u00B7 09:05");
    // A note of blanks only is saved as no note; any other is trimmed.
    EXPECT_EQ(savedReminder(at, "   ").note, std::nullopt);
    EXPECT_EQ(savedReminder(at, " call ").note, "call");
    const auto bounds = reminderPickBounds(at);
    EXPECT_EQ(bounds.first, at - std::chrono::seconds(31'536'000));
    EXPECT_EQ(bounds.last, at + std::chrono::seconds(94'608'000));
}

}  // namespace
}  // namespace kestrova::notifications
