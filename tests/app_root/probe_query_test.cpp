// The server-sequence query against the loopback stand-in backend.
#include <gtest/gtest.h>

#include "app/root/server_sequence_query.h"
#include "backend/backend_test_support.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::app {
namespace {

using backend::Json;
using backend::testing::wait;

class ProbeQueryTest : public backend::testing::BackendTest {
  protected:
    // Stores one row through the sync call, under the signed-in user. The client needs a session,
    // since its user id is read without a check.
    void write(backend::BackendClient& client, const std::string& rowId,
               const std::string& device) {
        const std::string user = client.auth().currentSession()->user.id;
        // The update time is the same in each row, so the server's sequence is what can tell an
        // earlier write from a later one.
        const Json row{{"table_name", "thoughts"}, {"row_id", rowId},
                       {"encrypted_data", "QQ=="}, {"nonce", "Tg=="},
                       {"auth_tag", "VA=="},       {"updated_at", "2024-01-01T00:00:00.000Z"},
                       {"deleted", false},         {"row_version", 1},
                       {"base_version", 0},        {"last_writer_device_id", device},
                       {"user_id", user}};
        wait(client.rpc("upsert_sync_rows_cas", Json{{"p_rows", Json::array({row})}}));
    }
};

TEST_F(ProbeQueryTest, NewestRowOfAnotherDeviceWithDeviceIdsTakenLiterally) {
    auto d = signedUp("probe@example.com");
    // A device id with the characters of the filter syntax: it must stay one value.
    const std::string odd = "dev\"a,last_writer_device_id.neq.x)";
    write(*d->client, "r1", odd);
    write(*d->client, "r2", "device-b");
    write(*d->client, "r3", odd);

    // Excluding the odd id leaves r2, the second of the three writes. The later r3 has the odd id
    // and must not be returned.
    const auto other = wait(fetchLatestServerSequence(*d->client, odd));
    ASSERT_TRUE(other.row);
    const auto all = wait(fetchLatestServerSequence(*d->client, ""));
    ASSERT_TRUE(all.row);
    EXPECT_LT(serverSequenceOf(other), serverSequenceOf(all));
    // With device-b excluded the answer is r3, the last write.
    EXPECT_EQ(serverSequenceOf(wait(fetchLatestServerSequence(*d->client, "device-b"))),
              serverSequenceOf(all));
    EXPECT_TRUE((*other.row).contains("updated_at"));

    const std::string path = latestServerSequenceQuery(*d->client, "u", odd).pathAndQuery();
    // A bare quote or comma from the id could end the value early and turn the rest into a second
    // condition, so neither may reach the path unescaped.
    EXPECT_EQ(path.find('"'), std::string::npos);
    EXPECT_EQ(path.find(",last_writer"), std::string::npos);
    // Descending order with a limit of 1 gives the newest row; nulls go last so that a row without
    // a sequence cannot take that single place.
    EXPECT_NE(path.find("order=server_seq.desc.nullslast"), std::string::npos);
    EXPECT_NE(path.find("limit=1"), std::string::npos);

    // Only this device wrote: no row.
    auto fresh = signedUp("alone@example.com");
    write(*fresh->client, "r1", "device-a");
    // An empty result here is a real answer and does not throw, unlike the failures in the next
    // test.
    EXPECT_FALSE(wait(fetchLatestServerSequence(*fresh->client, "device-a")).row);
}

TEST_F(ProbeQueryTest, FailuresAreNeverAnEmptyAnswer) {
    auto signedOut = device();
    EXPECT_THROW(wait(fetchLatestServerSequence(*signedOut->client, "d")),
                 cloud_sync::SessionExpiredException);

    auto d = signedUp("fail@example.com");
    // This is a copy, so each change takes effect when it is handed back through setSwitches.
    auto switches = server.switches();
    // The query filters on this column, so the backend refuses it; that must surface as an error
    // and not as a missing row.
    switches.missingColumns = {"last_writer_device_id"};
    server.setSwitches(switches);
    EXPECT_THROW(wait(fetchLatestServerSequence(*d->client, "d")), ServerSequenceQueryError);

    // Restores the column first, leaving the expired tokens as the one fault.
    switches.missingColumns.clear();
    switches.expireAllTokens = true;
    server.setSwitches(switches);
    // Caught by hand so the message can be compared; an exception of another type would escape and
    // fail the test.
    try {
        wait(fetchLatestServerSequence(*d->client, "d"));
        ADD_FAILURE() << "no failure";
    } catch (const cloud_sync::SessionExpiredException& e) {
        EXPECT_EQ(e.message(), "Your session expired. Please sign in again.");
    }
}

TEST(ServerSequence, ReadsIntegersNumbersAndIntegerTexts) {
    // Fractions are cut, so 42.9 gives 42. A text must be an integer as a whole, so 17a gives
    // nothing, and true is not read as 1.
    const std::vector<std::pair<Json, std::optional<std::int64_t>>> cases = {
        {42, 42},
        {42.9, 42},
        {"17", 17},
        {"17a", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
        {true, std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        SyncMetadataQueryResult result{Json{{"server_seq", value}}};
        EXPECT_EQ(serverSequenceOf(result), expected) << value.dump();
    }
    // A missing row and an unreadable sequence give the same empty result; a caller who must tell
    // them apart has to look at the row.
    EXPECT_EQ(serverSequenceOf(SyncMetadataQueryResult{}), std::nullopt);
}

}  // namespace
}  // namespace kestrova::app
