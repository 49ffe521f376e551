// The hub's figures and texts: storage sizes at the unit boundaries, usage bars, the
// storage-full notice and the export toast.
#include "features/settings_screen/data_hub/logic/hub_texts.h"

#include <gtest/gtest.h>

#include "features/cloud_sync/models/sync_usage_snapshot.h"

namespace kestrova::settings_data {
namespace {

// The sizes the hub shows beside its bars come from the usage summary's labels.
TEST(HubTexts, StorageSizeTable) {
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
    EXPECT_EQ(usageFillFraction(5, 0), 0.0);
    EXPECT_EQ(usageFillFraction(5, -1), 0.0);
    EXPECT_FALSE(usageAtLimit(5, 0));
    EXPECT_EQ(usageFillFraction(50, 100), 0.5);
    EXPECT_EQ(usageFillFraction(500, 100), 1.0);
    EXPECT_TRUE(usageAtLimit(100, 100));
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
    EXPECT_NE(recoverDatabaseConfirmation().find("nothing can be downloaded again"),
              std::string::npos);
    EXPECT_EQ(changePasswordConfirmation(),
              "This will:\n\n1. Sync this device, so it holds the latest of everything\n2. Ask "
              "you for the new password\n3. Encrypt your notes and files again with it and upload "
              "them\n\nYour other devices ask for the new password the next time they sync. Keep "
              "the app open until the upload finishes.\n\nAre you sure you want to continue?");
    EXPECT_EQ(clearLocalDataConfirmation(),
              "This deletes all data stored on this device:\n\u2022 Notes, rivers, and sync "
              "state\n\u2022 AI chats, calendars, and settings\n\u2022 Cached local media\n\n"
              "This cannot be undone.\n\nCloud data is not affected \u2014 you can download it "
              "again by syncing.");
}

}  // namespace
}  // namespace kestrova::settings_data
