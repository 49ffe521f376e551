// Random batches of valid, malformed, out-of-order and duplicated rows, imported one after the
// other into one database: it stays sound after every pass and after the links are settled.
#include <random>

#include "features/cloud_sync/import/pending_links.h"
#include "import_test_support.h"
#include "random_rows.h"

namespace kestrova::cloud_sync {
namespace {

// Small batches (notes indexed one by one) and large ones (new notes indexed together).
class RandomImportTest : public testing::ImportDbTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomImportTest, BatchesNeverLeaveTheDatabaseUnsound) {
    const int largest = GetParam();
    const int least = largest > 100 ? largest / 2 : 1;
    std::mt19937 engine(20251217 + static_cast<unsigned>(largest));
    const testing::Choose choose = [&](std::uint32_t bound) {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine);
    };
    int serial = 0;
    std::set<std::string> all;
    std::set<std::string> wellFormed;
    std::vector<PendingLink> waiting;
    for (int pass = 0; pass < (largest > 100 ? 15 : 40); ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        testing::RandomBatch batch = testing::randomBatch(
            choose, least + static_cast<int>(choose(static_cast<std::uint32_t>(largest))), serial);
        all.insert(batch.allTexts.begin(), batch.allTexts.end());
        wellFormed.insert(batch.wellFormedTexts.begin(), batch.wellFormedTexts.end());
        const auto size = static_cast<std::int64_t>(batch.rows.size());
        const auto counters = importRows(std::move(batch.rows));
        EXPECT_EQ(counters.processed, size);
        EXPECT_LE(counters.imported + counters.skipped, size);
        waiting.insert(waiting.end(), links.begin(), links.end());
        if (pass % 5 == 4) {
            wait(db->run([&](db::Session& s) {
                PendingLinkReport report;
                s.transaction([&](db::Session& t) { applyPendingLinks(t, waiting, report); });
            }));
            waiting.clear();
        }
        const auto failures = wait(db->run(
            [&](db::Session& s) { return testing::importInvariantFailures(s, all, wellFormed); }));
        EXPECT_TRUE(failures.empty()) << failures.front();
    }
}

INSTANTIATE_TEST_SUITE_P(BatchSizes, RandomImportTest, ::testing::Values(60, 800));

}  // namespace
}  // namespace kestrova::cloud_sync
