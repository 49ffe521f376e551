// The import's decryption: rows that open come back in order, the others as failures.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "features/cloud_sync/services/sync_import_decryptor.h"
#include "services/encryption/sync_row_crypto.h"

namespace kestrova::services {
namespace {

// Seals two rows with encryptSyncRows, spoils one, and checks that the import decryptor returns
// the other unchanged and names the spoiled one as a failure.
TEST(SyncImportDecryptorTest, OpensRowsAndReportsTheRest) {
    const Bytes key(32, 3);
    const std::vector<SyncRow> plain = {
        SyncRow("thoughts", "a", {{"body", "x"}}, DateTime::utcFrom(2025, 1, 1), false, 1, {}),
        SyncRow("rivers", "b", {{"name", "y"}}, DateTime::utcFrom(2025, 1, 2), false, 2, {})};
    auto sealed = encryptSyncRows(key, plain).rows;
    // The tag authenticates row a's ciphertext, so it cannot match row b's. Only b fails; a is
    // left as it was sealed.
    sealed[1].authTag = sealed[0].authTag;
    const auto batch = runUntilComplete(cloud_sync::syncImportDecryptor()(sealed, key));
    ASSERT_EQ(batch.rows.size(), 1u);
    EXPECT_EQ(batch.rows.front(), plain.front());
    ASSERT_EQ(batch.failures.size(), 1u);
    EXPECT_EQ(batch.failures.front().rowId, "b");
}

}  // namespace
}  // namespace kestrova::services
