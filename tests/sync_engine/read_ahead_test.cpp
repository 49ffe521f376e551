// A download reads its next page while the sink stores the current one: every row still reaches
// the sink once and in order, by sequence and by time and key, and a sink that fails lets the
// page read ahead end before the download does.
#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "services/encryption/aes_gcm.h"
#include "services/encryption/sync_row_crypto.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using ReadAhead = SyncEngineTest;

constexpr int kRows = 2'050;  // two full pages and a short one

void uploadRows(SyncDevice& device) {
    std::vector<SyncRow> rows;
    const DateTime now = DateTime::nowUtc();
    for (int i = 0; i < kRows; ++i) {
        rows.emplace_back("thoughts", "row-" + std::to_string(i), Json::object({{"body", "x"}}),
                          now.add(std::chrono::seconds(i)), false, 1, "elsewhere");
    }
    const auto sealed =
        services::encryptSyncRows(services::secureRandomBytes(services::kAesKeyLength), rows);
    const auto written = wait(device.gateway->uploadRows(sealed.rows, {}));
    ASSERT_EQ(written.applied.size(), rows.size());
}

TEST_F(ReadAhead, EveryRowReachesTheSinkOnceAndInOrder) {
    auto a = addDevice();
    uploadRows(*a);
    for (const bool bySequence : {true, false}) {
        SCOPED_TRACE(bySequence ? "by sequence" : "by time and key");
        if (!bySequence) {
            auto switches = server->switches();
            switches.missingColumns = {"server_seq"};
            server->setSwitches(switches);
        }
        std::vector<std::size_t> pageSizes;
        std::vector<std::string> ids;
        std::vector<std::int64_t> seqs;
        auto sink = [&](std::vector<EncryptedSyncRow> page) -> Task<void> {
            pageSizes.push_back(page.size());
            for (const auto& row : page) {
                ids.push_back(row.rowId);
                seqs.push_back(row.serverSeq.value_or(-1));
            }
            co_return;
        };
        const auto result =
            wait(a->gateway->downloadChangedRows({}, std::nullopt, std::nullopt, sink));
        EXPECT_TRUE(result.rows.empty());
        EXPECT_EQ(pageSizes, (std::vector<std::size_t>{1000, 1000, 50}));
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(),
                  static_cast<std::size_t>(kRows));
        if (bySequence) {
            // Strictly rising: no page repeats or skips back over another's rows.
            EXPECT_EQ(std::adjacent_find(seqs.begin(), seqs.end(), std::greater_equal<>()),
                      seqs.end());
        } else {
            // One second apart, in the order they were made.
            for (int i = 0; i < kRows; ++i) {
                ASSERT_EQ(ids[static_cast<std::size_t>(i)], "row-" + std::to_string(i)) << i;
            }
        }
    }
}

TEST_F(ReadAhead, ASinkThatFailsLetsThePageReadAheadEndFirst) {
    auto a = addDevice();
    uploadRows(*a);
    const int running = runningDetachedTasks();
    int pages = 0;
    auto sink = [&](std::vector<EncryptedSyncRow>) -> Task<void> {
        ++pages;
        throw std::runtime_error("disk full");
        co_return;
    };
    try {
        wait(a->gateway->downloadChangedRows({}, std::nullopt, std::nullopt, sink));
        ADD_FAILURE() << "the download went on past a failed page";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_EQ(pages, 1);
    // Nothing of the download is still on its way once it has failed.
    EXPECT_EQ(runningDetachedTasks(), running);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
