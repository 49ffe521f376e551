// What the header marks show for each install state and index status.
#include <gtest/gtest.h>

#include "features/ai/embeddings/models/search_model_placement.h"
#include "features/ai/embeddings/services/search_indicator_views.h"

namespace kestrova::embeddings {
namespace {

using S = SearchModelInstallStatus;

// The label rounds the fraction while the ring keeps it exact: 0.426 reads as 43% but draws 0.426.
// An unknown fraction gives no ring, which is different from a ring at 0.0. Checking shows no ring
// even when a fraction is set. The compact form shortens the download label but leaves the failure
// label whole.
TEST(SearchIndicatorViews, PillLabelsByStatus) {
    struct Case {
        SearchModelInstallState state;
        bool compact;
        std::string label;
        std::optional<double> ring;
    };
    const Case cases[] = {
        {{S::downloading, 0.426, {}, {}}, false, "Downloading search model · 43%", 0.426},
        {{S::downloading, {}, {}, {}}, true, "Search model", std::nullopt},
        {{S::verifying, 0.5, {}, {}}, false, "Checking search model", std::nullopt},
        {{S::compiling, 0.0, {}, {}}, false, "Installing search model · 0%", 0.0},
        {{S::failed, {}, "Broken.", {}}, true, "Search model download failed", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto view = searchModelPillView(c.state, c.compact);
        EXPECT_TRUE(view.visible);
        EXPECT_EQ(view.label, c.label);
        EXPECT_EQ(view.ringFraction, c.ring) << c.label;
    }
    // Waiting for the network hides the pill even though the state carries a message.
    EXPECT_FALSE(searchModelPillView({S::waitingForNetwork, {}, "Paused.", {}}, false).visible);
    EXPECT_FALSE(searchModelPillView({S::installed, {}, {}, "/m"}, false).visible);
    // The tooltip puts the failure message on the first line and the hint on the second. Without a
    // message the first line is empty, hence the leading line feed.
    EXPECT_EQ(searchModelPillView({S::failed, {}, {}, {}}, false).tooltip,
              "\nOpen Search settings to retry.");
}

TEST(SearchIndicatorViews, ActivityMarkNeedsWorkAndAnInstalledModel) {
    retrieval::AiEmbeddingIndexStatus status;
    // Three of four entries are up to date, so 75% is shown and one entry is left to do; that open
    // work is what makes the mark visible.
    status.totalEntries = 4;
    status.upToDateEntries = 3;
    retrieval::AiRetrievalIndexRuntime runtime;
    runtime.embeddedThisSession = 12;
    const auto view = embeddingActivityView(status, S::installed, runtime);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.percent, 75);
    EXPECT_EQ(view.text,
              "Building local memory · 75% (3/4)\nWaiting · model Not loaded · 12 embedded this "
              "session");
    // Each of the next three checks takes away one condition: the installed model, the open work,
    // and the status itself.
    EXPECT_FALSE(embeddingActivityView(status, S::downloading, runtime).visible);
    EXPECT_FALSE(
        embeddingActivityView(retrieval::AiEmbeddingIndexStatus{}, S::installed, runtime).visible);
    EXPECT_FALSE(embeddingActivityView(std::nullopt, S::installed, runtime).visible);
    // The strength peaks at the middle of the cycle and falls to one half at its start, so the
    // mark does not vanish at phase 0.
    EXPECT_DOUBLE_EQ(glowStrength(0.5), 1.0);
    EXPECT_DOUBLE_EQ(glowStrength(0.0), 0.5);
}

}  // namespace
}  // namespace kestrova::embeddings

namespace kestrova::embeddings {
namespace {

TEST(SearchSettingsValues, DownloadPolicyAndPlacement) {
    EXPECT_EQ(parseDownloadPolicy("always"), SearchModelDownloadPolicy::always);
    // Only the exact lower-case word allows downloads on any network. A missing, empty, unknown or
    // differently cased value falls back to the stricter Wi-Fi policy.
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>{}, std::optional<std::string>{"wifiOnly"},
          std::optional<std::string>{"Always"}, std::optional<std::string>{""}}) {
        EXPECT_EQ(parseDownloadPolicy(stored), SearchModelDownloadPolicy::wifiOnly);
    }
    EXPECT_EQ(policyName(SearchModelDownloadPolicy::always), "always");
    EXPECT_EQ(placementOnDevice("gpu").dominant(), (std::pair<std::string, double>{"gpu", 1.0}));
    const SearchModelPlacement split{{{"gpu", 0.25}, {"cpu", 0.75}}};
    EXPECT_EQ(split.dominant()->first, "cpu");
    const SearchModelPlacement even{{{"gpu", 0.5}, {"cpu", 0.5}}};
    // At equal shares the answer is "gpu", which is also the first in the list.
    EXPECT_EQ(even.dominant()->first, "gpu");
    // No parts means no dominant device, and the text below then reads "Unknown".
    EXPECT_FALSE(SearchModelPlacement{}.dominant());
    EXPECT_EQ(placementText(split), "CPU · 75%");
    EXPECT_EQ(placementText(placementOnDevice("gpu")), "GPU · 100%");
    EXPECT_EQ(placementText({}), "Unknown");
    EXPECT_EQ(modelRowValue({SearchModelInstallStatus::downloading, 0.254, {}, {}}),
              "Downloading 25%");
    EXPECT_EQ(modelRowValue({SearchModelInstallStatus::verifying, {}, {}, {}}),
              "Checking download");
    // An installed model has no progress to report, so there is no value at all rather than an
    // empty string.
    EXPECT_EQ(modelRowValue({SearchModelInstallStatus::installed, {}, {}, "/m"}), std::nullopt);
}

}  // namespace
}  // namespace kestrova::embeddings
