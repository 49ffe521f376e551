// The capture session: toggles and layout, the reminder suggestion, and saves that fail without
// losing the draft.
#include <glib.h>
#include <gtest/gtest.h>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "features/home_screen/services/home_capture_session.h"

namespace kestrova::home {
namespace {

struct Saved {
    std::string text;
    NewThoughtFields fields;
};

struct CaptureFixture : ::testing::Test {
    std::vector<Saved> saved;
    std::vector<std::pair<std::string, bool>> messages;
    bool failSaves = false;
    int prompts = 0;
    // Thursday 17 December 2026 10:00 in New York.
    DetectionClock clock{1'797'519'600'000'000, "America/New_York"};
    std::function<void(HomeCaptureSession&)> duringSave;
    HomeCaptureSession* current = nullptr;

    CapturePorts ports() {
        CapturePorts p;
        p.quickCapture = [this](std::string text, NewThoughtFields fields) -> Task<std::int64_t> {
            if (duringSave)
                duringSave(*current);
            if (failSaves)
                throw std::runtime_error("disk full");
            saved.push_back({std::move(text), std::move(fields)});
            co_return 1;
        };
        p.selectedFolderId = [] { return std::optional<std::int64_t>(4); };
        p.showMessage = [this](const std::string& m, bool error) {
            messages.emplace_back(m, error);
        };
        p.clock = [this] { return clock; };
        p.afterFirstReminder = [this]() -> Task<void> {
            ++prompts;
            co_return;
        };
        return p;
    }
};

TEST_F(CaptureFixture, SavesTextWithTogglesAndResets) {
    HomeCaptureSession session(ports());
    current = &session;
    EXPECT_FALSE(session.layout().hasHotbar);
    session.setFocused(true);
    EXPECT_TRUE(session.layout().hasHotbar);
    session.setText("  buy milk  ");
    session.toggleTask();
    session.setDueDate(DateTime::fromSeconds(1'800'000'000));
    session.setEvent(DateTime::fromSeconds(1'800'000'000), std::nullopt);  // end picker cancelled
    EXPECT_FALSE(session.toggles().startDate);
    runUntilComplete(session.submit(session.text()));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].text, "buy milk");
    EXPECT_TRUE(saved[0].fields.isTask);
    EXPECT_TRUE(saved[0].fields.dueDate);
    EXPECT_EQ(saved[0].fields.riverId, 4);
    EXPECT_FALSE(saved[0].fields.reminderContext);
    EXPECT_TRUE(session.text().empty());
    EXPECT_TRUE(session.toggles().empty());
    EXPECT_EQ(prompts, 0);
    // Blank text and saving while recording do nothing (the latter says why).
    runUntilComplete(session.submit("   "));
    session.setRecording(true);
    runUntilComplete(session.submit("x"));
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(messages,
              (std::vector<std::pair<std::string, bool>>{{kStopRecordingBeforeSaving, false}}));
}

TEST_F(CaptureFixture, ReminderSuggestionIsOfferedAcceptedAndDismissed) {
    HomeCaptureSession session(ports());
    session.setText("remind me to call the bank tomorrow at 9");
    session.applyReminderDetection();
    ASSERT_TRUE(session.reminderSuggestion());
    EXPECT_TRUE(session.layout().hasReminderSuggestion);
    EXPECT_EQ(session.reminderSuggestion()->suggestion.reminderAt,
              (LocalMinute{2026, 12, 18, 9, 0}));

    session.discardReminderSuggestion();
    session.applyReminderDetection();
    EXPECT_FALSE(session.reminderSuggestion());  // the same key stays dismissed
    session.setText("remind me to call the bank tomorrow at 9!");
    session.applyReminderDetection();
    ASSERT_TRUE(session.reminderSuggestion());

    session.setReminderContext("");
    session.acceptReminderSuggestion();
    EXPECT_TRUE(session.toggles().reminderAt);
    EXPECT_EQ(session.reminderContext(), "call the bank");
    runUntilComplete(session.submit(session.text()));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].fields.reminderContext, "call the bank");
    EXPECT_EQ(prompts, 1);

    // A transcript is looked at when the text has no cue.
    session.setText("groceries");
    session.applyReminderDetection("pick up at 5pm");
    ASSERT_TRUE(session.reminderSuggestion());
    EXPECT_EQ(session.reminderSuggestion()->source, ReminderSuggestionSource::voiceTranscript);
}

TEST_F(CaptureFixture, FailedSaveRestoresOrHandsBackTheDraft) {
    HomeCaptureSession session(ports());
    current = &session;
    failSaves = true;
    session.toggleTask();
    session.setReminder(DateTime::fromSeconds(1'800'000'000), "ctx");
    runUntilComplete(session.submit("first draft"));
    EXPECT_EQ(session.text(), "first draft");
    EXPECT_TRUE(session.toggles().isTask);
    EXPECT_EQ(session.reminderContext(), "ctx");
    EXPECT_EQ(messages.back(), (std::pair<std::string, bool>{kDraftRestored, true}));

    // The user starts a new note while the save runs: the new one stays, the old one comes back
    // as an offer instead of being lost.
    duringSave = [](HomeCaptureSession& s) { s.setText("second"); };
    runUntilComplete(session.submit("first draft"));
    EXPECT_EQ(session.text(), "second");
    EXPECT_EQ(session.failedDraft(), "first draft");
    EXPECT_EQ(messages.back(), (std::pair<std::string, bool>{kDraftLeftUnchanged, true}));
    EXPECT_EQ(prompts, 0);
    // The window's close reads why (to keep a copy of the text); a save that succeeds clears it.
    EXPECT_TRUE(session.lastSaveFailure());
    failSaves = false;
    duringSave = {};
    runUntilComplete(session.submit("third"));
    EXPECT_FALSE(session.lastSaveFailure());
}

}  // namespace
}  // namespace kestrova::home
