// The hub's figures and texts: storage sizes at the unit boundaries, usage bars, the
// storage-full notice, the export toast and the confirmations.
#include "features/settings_screen/data_hub/logic/hub_texts.h"

#include <gtest/gtest.h>

#include "features/cloud_sync/models/sync_usage_snapshot.h"

namespace kestrova::settings_data {
namespace {

// The sizes the hub shows beside its bars come from the usage summary's labels.
TEST(HubTexts, StorageSizeTable) {
    // Two things are fixed besides the plain conversions. Negative counts read as zero, and the
    // unit is picked from the byte count before rounding: 1073741823 is one byte short of a
    // gigabyte, so it stays "1024 MB" instead of turning into "1.00 GB". The decimals shrink as
    // the number grows, as 5.00, 12.5 and 150 show.
    const std::pair<std::int64_t, const char*> cases[] = {
        {-5, "0.00 MB"},
        {0, "0.00 MB"},
        {5 * 1048576LL, "5.00 MB"},
        {12 * 1048576LL + 524288, "12.5 MB"},
        {150 * 1048576LL, "150 MB"},
        {1073741823, "1024 MB"},
        {1073741824, "1.00 GB"},
        {15 * 1073741824LL, "15.0 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(cloud_sync::syncUsageSizeLabel(bytes), text) << bytes;
    }
}

TEST(HubTexts, UsageBarsAndLimits) {
    // A quota of zero or below gives nothing to divide by. The bar then stays empty and the limit
    // counts as not reached, although 5 bytes are in use.
    EXPECT_EQ(usageFillFraction(5, 0), 0.0);
    EXPECT_EQ(usageFillFraction(5, -1), 0.0);
    EXPECT_FALSE(usageAtLimit(5, 0));
    EXPECT_EQ(usageFillFraction(50, 100), 0.5);
    // Use beyond the quota is capped, so 500 of 100 still draws a full bar and not five of them.
    EXPECT_EQ(usageFillFraction(500, 100), 1.0);
    // Reaching the quota exactly already counts as being at the limit.
    EXPECT_TRUE(usageAtLimit(100, 100));
    // The first flag stands for notes, the second for files, and no flag means no notice at all.
    // The texts are only the start of a sentence, which the usage section finishes, so each must
    // end in a plural subject.
    EXPECT_EQ(storageFullBeginning(false, false), std::nullopt);
    EXPECT_EQ(storageFullBeginning(true, false), "Your notes storage is full. New note changes");
    EXPECT_EQ(storageFullBeginning(false, true), "Your files storage is full. New files");
    EXPECT_EQ(storageFullBeginning(true, true),
              "Your notes and files storage is full. New changes");
}

TEST(HubTexts, ToastsAndRecovery) {
    EXPECT_EQ(exportedToast(0), "Exported 0 notes.");
    EXPECT_EQ(exportedToast(1), "Exported 1 note.");
    EXPECT_EQ(exportedToast(2), "Exported 2 notes.");
    // Only the phrase that matters is checked here, so the rest of the confirmation can be
    // reworded without touching this test.
    EXPECT_NE(recoverDatabaseConfirmation().find("nothing can be downloaded again"),
              std::string::npos);
    EXPECT_EQ(changePasswordConfirmation(),
              "This will:\n\n1. Sync this device, so it holds the latest of everything\n2. Ask "
              "you for the new password\n3. Encrypt your notes and files again with it and upload "
              "them\n\nYour other devices ask for the new password the next time they sync. Keep "
              "the app open until the upload finishes.\n\nAre you sure you want to continue?");
}

// "Clear local data?" promises a download only when the cloud holds the notes, and counts what
// it does not hold yet.
TEST(HubTexts, ClearLocalDataSaysWhatCannotComeBack) {
    // Both variants open with the same list; only the closing sentence depends on what the cloud
    // holds.
    const std::string lists =
        "This deletes all data stored on this device:\n\u2022 Notes, rivers, and sync "
        "state\n\u2022 AI chats, calendars, and settings\n\u2022 Cached local media\n\n"
        "This cannot be undone.\n\n";
    const std::string download =
        lists + "Cloud data is not affected \u2014 you can download it again by syncing.";
    const std::string localOnly = lists +
                                  "Your notes are only on this device: nothing can be downloaded "
                                  "again. Export them first to keep a copy.";
    // Each summary is put to two functions: one gives the dialog's text, the other an extra
    // warning, where nullopt means that none is shown.
    struct Case {
        const char* name;
        ClearLocalDataSummary summary;
        std::string text;
        std::optional<std::string> warning;
    };
    // The summary's values are signed in, synced before, and changes waiting. An unknown first
    // sync still promises the download, while a known "never" does not. Without a download the
    // count is left out even when changes wait, because the text already says that nothing can
    // come back.
    const Case cases[] = {
        {"signed in, synced, nothing waiting", {true, true, 0}, download, std::nullopt},
        {"signed in, synced, 1 waiting",
         {true, true, 1},
         download,
         "At least 1 change on this device hasn't synced yet. Clearing local data now loses it."},
        {"signed in, synced, 7 waiting",
         {true, true, 7},
         download,
         "At least 7 changes on this device haven't synced yet. Clearing local data now loses "
         "them."},
        {"signed in, count unknown", {true, true, std::nullopt}, download, std::nullopt},
        {"signed in, first sync unknown, 2 waiting",
         {true, std::nullopt, 2},
         download,
         "At least 2 changes on this device haven't synced yet. Clearing local data now loses "
         "them."},
        {"signed in, never synced", {true, false, 4}, localOnly, std::nullopt},
        {"signed out", {false, std::nullopt, 3}, localOnly, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clearLocalDataConfirmation(c.summary), c.text) << c.name;
        EXPECT_EQ(clearLocalDataUnsyncedWarning(c.summary), c.warning) << c.name;
    }
    EXPECT_EQ(clearLocalDataPageWarning(true),
              "This cannot be undone. You can re-download from the cloud after clearing.");
    // The wording for this case is left open; it just must not promise a download.
    EXPECT_EQ(clearLocalDataPageWarning(false).find("re-download"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::settings_data
