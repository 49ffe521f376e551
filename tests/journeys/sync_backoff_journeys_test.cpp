// A sync server that stays down while the user writes (the stand-in in this process, every request
// refused and recorded): the app asks it again only after a growing back-off, not every few
// hundred milliseconds, and what was written meanwhile goes up by itself once it answers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/sync_steps.h"
#include "standin_backend.h"

namespace kestrova::journeys {
namespace {

TEST(SyncBackOffJourney, AServerThatIsDownIsAskedAgainOnlyAfterABackOffAndTakesTheNoteOnceBack) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(signedUpAndSyncingAtHome(app, "down-for-a-while@example.com"));

    // A first note goes up by itself while the server answers.
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Written while the server answers");
    const auto cloudHas = [&](const std::string& id) {
        return readValue(cloud.databaseFile(),
                         "SELECT COUNT(*) FROM sync_rows WHERE row_id = '" + id + "'") == "1";
    };
    const std::string onlineId =
        "SELECT sync_id FROM thoughts WHERE id > " + before + " AND body_plaintext <> ''";
    ASSERT_TRUE(app.waitFor(
        [&] {
            const auto id = app.queryValue(onlineId);
            return id && cloudHas(*id) && app.queryValue("SELECT COUNT(*) FROM sync_outbox") == "0";
        },
        30s))
        << "the first note never went up; the last pass: " << lastPassRecord(app);

    // The server goes down: every request refused, each one recorded. The next note waits.
    cloud.change([](standin::Switches& s) {
        s.down = true;
        s.garbledAnswers = standin::GarbledAnswers{"/nothing-is-garbled"};
    });
    const std::string first = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    std::string written = "Written while the server is down";
    app.type(written);
    const std::string note = "SELECT body_plaintext FROM thoughts WHERE id > " + first;
    ASSERT_TRUE(app.waitFor([&] { return app.queryValue(note) == written; }, 10s));
    const std::string syncId =
        app.queryValue("SELECT sync_id FROM thoughts WHERE id > " + first).value_or("");
    ASSERT_FALSE(syncId.empty());

    // The note's tries, as its queued row counts them, and the server's requests, each by the
    // journey's clock.
    using Clock = std::chrono::steady_clock;
    const std::string attempts =
        "SELECT attempt_count FROM sync_outbox WHERE row_id = '" + syncId + "'";
    std::vector<Clock::time_point> tried;
    std::size_t asked = 0;
    const auto watch = [&] {
        const int count = std::stoi(app.queryValue(attempts).value_or("0"));
        while (static_cast<int>(tried.size()) < count) {
            tried.push_back(Clock::now());
        }
        asked = cloud.server->garbledRequests().size();
        return count;
    };
    const auto seconds = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 1000.0;
    };
    // Tried, then again after 5 s and after 10 more (times are kept in whole seconds, so each
    // wait may come up to a second short, and the count is read a moment after each try), with
    // no try between; the cloud icon tells the failure in words.
    bool told = false;
    EXPECT_TRUE(app.waitFor(
        [&] {
            told = told || kSyncFailureWords.contains(cloudIconSays(app));
            return watch() >= 3;
        },
        40s))
        << "tries counted: " << app.queryValue(attempts).value_or("(none queued)") << " after "
        << asked << " requests";
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_GE(seconds(tried[1] - tried[0]), 3.5);
    EXPECT_GE(seconds(tried[2] - tried[1]), 8.5);
    // Every request of the outage: a few for each waiting row, none of them every 300 ms.
    EXPECT_LE(static_cast<double>(asked), seconds(tried[2] - tried[0]))
        << ::testing::PrintToString(cloud.server->garbledRequests());
    EXPECT_TRUE(told) << "the cloud icon says: " << cloudIconSays(app);

    // Words typed on while it waits: a new change, kept in the note and queued.
    app.type(", and more of it");
    written += ", and more of it";
    ASSERT_TRUE(app.waitFor([&] { return app.queryValue(note) == written; }, 10s))
        << app.queryValue(note).value_or("(none)");

    // The server is back: the note goes up with every word, nobody asking.
    cloud.change([](standin::Switches& s) {
        s.down = false;
        s.garbledAnswers.reset();
    });
    const std::string inCloud =
        "SELECT updated_at_us / 1000000 FROM sync_rows WHERE row_id = '" + syncId + "'";
    const std::string local = "SELECT updated_at FROM thoughts WHERE id > " + first;
    EXPECT_TRUE(app.waitFor(
        [&] {
            return readValue(cloud.databaseFile(), inCloud) == app.queryValue(local) &&
                   app.queryValue("SELECT COUNT(*) FROM sync_outbox") == "0";
        },
        30s))
        << "the cloud's copy of " << readValue(cloud.databaseFile(), inCloud).value_or("(none)")
        << ", the note's of " << app.queryValue(local).value_or("(none)")
        << "; the last pass: " << lastPassRecord(app)
        << "; the cloud icon says: " << cloudIconSays(app);
    EXPECT_TRUE(app.waitFor([&] { return cloudIconSays(app) == "Your notes are syncing."; }, 30s))
        << cloudIconSays(app);
}

}  // namespace
}  // namespace kestrova::journeys
