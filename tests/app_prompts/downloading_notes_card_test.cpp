/*
 * Checks the content logic of the download card without a widget: inputs go in as a plain struct,
 * and the returned title, status, button, icon, issue and progress are compared as values. One
 * test covers count shortening, one walks through the idle situations, and the last sets a running
 * sync against leftovers of a hold and an issue.
 */
#include <gtest/gtest.h>

#include "app/prompts/downloading_notes_card.h"

namespace kestrova::app {
namespace {

TEST(DownloadingNotesCardTest, CompactCounts) {
    // One decimal is kept below 10k and dropped from there on, with halves rounding up: 1250 is
    // 1.25k and gives "1.3k", 10499 gives "10k" and 10500 gives "11k".
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},       {999, "999"},   {1000, "1.0k"}, {1250, "1.3k"},   {9949, "9.9k"},
        {10000, "10k"}, {10499, "10k"}, {10500, "11k"}, {250000, "250k"},
    };
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(compactCount(count), text) << count;
    }
}

TEST(DownloadingNotesCardTest, StatusButtonAndIconPerSituation) {
    struct Case {
        std::optional<FirstSyncHold> hold;
        std::optional<std::string> issue;
        const char* status;
        std::optional<std::string> button;
        DownloadingNotesIcon icon;
    };
    // A hold decides status and button even when an issue is present, while the issue still
    // decides the icon: needsPassword with "offline" keeps "Enter password" but shows cloudOff.
    // Without a hold, an issue offers "Try again", and with neither there is no button.
    const Case cases[] = {
        {FirstSyncHold::paused,
         {},
         "Your notes are in the cloud, ready to download.",
         "Download now",
         DownloadingNotesIcon::cloud},
        {FirstSyncHold::needsTerms,
         {},
         "Accept the Terms of Service to download your notes.",
         "Continue",
         DownloadingNotesIcon::cloud},
        {FirstSyncHold::needsPassword, "offline",
         "Enter your encryption password to download your notes from the cloud.", "Enter password",
         DownloadingNotesIcon::cloudOff},
        {{},
         {},
         "Your notes will appear here as soon as they arrive.",
         {},
         DownloadingNotesIcon::loader},
        {{},
         "offline",
         "Kestrova couldn't download your notes.",
         "Try again",
         DownloadingNotesIcon::cloudOff},
    };
    for (const auto& c : cases) {
        DownloadingNotesInput in;
        in.hold = c.hold;
        in.issueMessage = c.issue;
        const auto out = downloadingNotesContent(in);
        EXPECT_EQ(out.title, "Downloading your notes");
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.button, c.button);
        EXPECT_EQ(out.icon, c.icon);
        EXPECT_EQ(out.issue, c.issue);
    }
}

TEST(DownloadingNotesCardTest, RunningSyncShowsProgressAndNeverAButton) {
    DownloadingNotesInput in;
    // The running sync must win over the hold and the stale issue set below, so neither may show
    // through in the result.
    in.syncActivityRunning = true;
    in.hold = FirstSyncHold::paused;
    in.issueMessage = "stale";
    in.sweepPhase = SyncSweepPhase::importing;
    in.sweepRows = 1500;
    auto out = downloadingNotesContent(in);
    EXPECT_EQ(out.icon, DownloadingNotesIcon::loader);
    EXPECT_FALSE(out.button);
    EXPECT_FALSE(out.issue);
    EXPECT_EQ(out.status, "Your notes will appear here as soon as they arrive.");
    EXPECT_EQ(out.progress, "1.5k of 0 in place");  // a missing total counts as 0
    // The downloading phase names no total, so only the row count appears, here 42.
    in.sweepPhase = SyncSweepPhase::downloading;
    in.sweepRows = 42;
    EXPECT_EQ(downloadingNotesContent(in).progress, "42 items so far");
}

}  // namespace
}  // namespace kestrova::app
