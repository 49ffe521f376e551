// A broken server or proxy answering 200 with junk, JSON cut short or JSON of another shape: the
// pass ends as an error the user can read, and nothing goes up on the strength of the read it
// could not understand (a salt taken for missing, a download taken for empty).
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using standin::GarbledBody;
using UnreadableAnswers = SyncEngineTest;

// The requests made from the first garbled answer on.
std::vector<std::string> fromFirstGarbled(const std::vector<std::string>& requests) {
    auto first = std::find_if(requests.begin(), requests.end(),
                              [](const std::string& r) { return r.ends_with(" (garbled)"); });
    return {first, requests.end()};
}

TEST_F(UnreadableAnswers, EndThePassAsAnErrorAndNothingIsWrittenAfterTheFailedRead) {
    struct Scope {
        const char* name;
        const char* pathPrefix;
        std::int64_t after;
        bool failedRequestIsAWrite;
    };
    // Every answer, from the first (the salt read of an account that has none yet); the download
    // after a readable salt; the outcomes of the upload.
    const std::vector<Scope> scopes = {
        {"every answer", "/rest/v1/", 0, false},
        {"the download", "/rest/v1/sync_rows", 1, false},
        {"the upload's outcomes", "/rest/v1/rpc/upsert_sync_rows_cas", 0, true},
    };
    auto a = addDevice();
    int note = 0;
    for (const GarbledBody body :
         {GarbledBody::binaryJunk, GarbledBody::truncatedJson, GarbledBody::wrongShape}) {
        for (const Scope& scope : scopes) {
            SCOPED_TRACE(std::string(scope.name) + ", body " +
                         std::to_string(static_cast<int>(body)));
            a->createNote("waiting note " + std::to_string(++note));
            const std::size_t before = server->garbledRequests().size();
            auto switches = server->switches();
            switches.garbledAnswers = standin::GarbledAnswers{scope.pathPrefix, body, scope.after};
            server->setSwitches(switches);
            const SyncResult result = a->sync(SyncActivitySource::auto_);
            switches.garbledAnswers.reset();
            server->setSwitches(switches);

            ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
            EXPECT_EQ(std::get<SyncError>(result).message, kAnswerNotUnderstoodText);
            EXPECT_EQ(std::get<SyncError>(result).code, SyncErrorCode::syncFailed);
            EXPECT_TRUE(lastSyncStatus(*a).starts_with("error:")) << lastSyncStatus(*a);
            const std::vector<std::string> all = server->garbledRequests();
            const std::vector<std::string> after =
                fromFirstGarbled({all.begin() + static_cast<std::ptrdiff_t>(before), all.end()});
            ASSERT_FALSE(after.empty()) << "no answer was garbled";
            if (!scope.failedRequestIsAWrite) {
                EXPECT_TRUE(after.front().starts_with("GET ")) << after.front();
            }
            for (std::size_t i = 1; i < after.size(); ++i) {
                EXPECT_TRUE(after[i].starts_with("GET "))
                    << "written after a failed read: " << after[i];
            }
            // The server behaves again: the same device syncs, its notes go up.
            const SyncResult recovered = a->sync(SyncActivitySource::auto_);
            ASSERT_TRUE(isSuccess(recovered)) << describe(recovered);
        }
    }
    // One salt for the account, the one the first readable pass wrote, and every note arrived.
    auto b = addDevice();
    b->password = a->password;
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"), note);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
