/*
 * Checks the texts and numbers shown for model downloads, deletion and the offline suggestion,
 * mostly through plain functions that turn a state into words.
 */
#include <gtest/gtest.h>

#include "features/ai/runtime/services/model_status_texts.h"
#include "support/temp_dir.h"

namespace kestrova::ai {
namespace {

using Status = LocalModelDownloadStatus;

TEST(DownloadIndicator, FirstDownloadAndTheRest) {
    EXPECT_FALSE(downloadIndicatorView({}).visible);
    const std::vector<LocalModelDownloadState> two{{Status::downloading, "minicpm5-1b", 40, {}},
                                                   {Status::downloading, "k2-horizon-7b", 5, {}}};
    auto view = downloadIndicatorView(two);
    EXPECT_TRUE(view.visible);
    // The first download gives the percentage and the others are just counted: two downloads, the
    // first at 40%, read "40% +1".
    EXPECT_EQ(view.label, "40% +1");
    EXPECT_EQ(view.tooltip, "Downloading Orvel · 40%");
    // The same downloads, hidden by the second argument alone.
    EXPECT_FALSE(downloadIndicatorView(two, false).visible);

    view = downloadIndicatorView({{Status::verifying, "minicpm5-1b", 100, {}}});
    // Checking a file has no measurable progress, so there is no fraction and no label, and the
    // tooltip alone says what is going on, even though the state carries 100.
    EXPECT_FALSE(view.fraction);
    EXPECT_EQ(view.label, "");
    EXPECT_EQ(view.tooltip, "Verifying Orvel…");

    const auto rows = downloadRows(two);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "K2 Horizon 7B");
    EXPECT_EQ(rows[1].status, "5%");
    EXPECT_EQ(rows[1].total, "8.92 GB total");
}

TEST(DeleteModel, Texts) {
    const auto texts = deleteModelTexts("minicpm5-1b");
    EXPECT_EQ(texts.title, "Delete Orvel?");
    EXPECT_EQ(texts.body,
              "This frees 1.07 GB on this device. This local AI option stops working until you "
              "download it again.");
    EXPECT_EQ(texts.deleted, "Orvel deleted · 1.07 GB freed");
    EXPECT_EQ(texts.failed, "Could not delete Orvel. It is still on this device.");
}

TEST(OfflineSuggestion, DismissalIsStored) {
    kestrova::testing::TempDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.path());
    OfflineModelSuggestionController first(prefs);
    EXPECT_FALSE(first.dismissed());
    first.dismiss();
    EXPECT_TRUE(first.dismissed());
    // A new controller on the same store sees the dismissal, so it was written and not just
    // remembered. Without a store nothing counts as dismissed.
    EXPECT_TRUE(OfflineModelSuggestionController(prefs).dismissed());
    EXPECT_FALSE(OfflineModelSuggestionController(nullptr).dismissed());
}

}  // namespace
}  // namespace kestrova::ai
