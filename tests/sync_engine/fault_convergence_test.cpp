// Three devices edit the same notes while the backend drops, refuses or stalls a share of the
// requests; once it behaves, every device converges and no acknowledged edit is lost: each
// device's last text of a note is the note's text everywhere, or sits in that device's history
// of the note where the cloud's version won.
#include <random>

#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using FaultConvergence = SyncEngineTest;

bool inHistory(SyncDevice& d, const std::string& note, const std::string& text) {
    return d.count(
               "SELECT COUNT(*) FROM thought_editor_history_entries h JOIN thoughts t ON "
               "t.id = h.thought_id WHERE t.sync_id = ? AND h.body = ?",
               {db::toSqlValue(note), db::toSqlValue(text)}) > 0;
}

TEST_F(FaultConvergence, ThreeDevicesConvergeAfterTwoHundredFaultyPasses) {
    std::vector<std::unique_ptr<SyncDevice>> devices;
    for (int i = 0; i < 3; ++i) {
        devices.push_back(addDevice());
    }
    std::vector<std::string> notes;
    for (int i = 0; i < 3; ++i) {
        notes.push_back(devices[0]->createNote("note " + std::to_string(i)));
    }
    for (auto& d : devices) {
        ASSERT_TRUE(isSuccess(d->sync())) << describe(d->sync());
    }

    auto switches = server->switches();
    switches.faultRate = 0.08;
    switches.faultSeed = 7;
    server->setSwitches(switches);
    std::mt19937 random(11);
    std::map<std::pair<int, std::string>, std::string> lastText;
    int failedPasses = 0;
    for (int pass = 0; pass < 200; ++pass) {
        const int who = pass % 3;
        SyncDevice& d = *devices[static_cast<std::size_t>(who)];
        if (random() % 2 == 0) {
            const std::string& note = notes[random() % notes.size()];
            const std::string text =
                "device " + std::to_string(who) + " pass " + std::to_string(pass);
            d.editNote(note, text);
            lastText[{who, note}] = text;
        }
        if (!isSuccess(d.sync(SyncActivitySource::auto_))) {
            ++failedPasses;
        }
    }
    EXPECT_GT(failedPasses, 0);  // the faults did happen

    switches.faultRate = 0;
    server->setSwitches(switches);
    // The first clean round may keep conflict copies: a device's last edit that no faulty pass
    // got up, of a note another device changed since. The second has nothing left to settle.
    for (int round = 0; round < 2; ++round) {
        for (auto& d : devices) {
            const SyncResult result = d->sync();
            ASSERT_TRUE(isSuccess(result) ||
                        (round == 0 && std::holds_alternative<SyncConflict>(result)))
                << describe(result);
        }
    }
    for (const std::string& note : notes) {
        const auto text = devices[0]->noteBody(note);
        ASSERT_TRUE(text);
        for (auto& d : devices) {
            EXPECT_EQ(d->noteBody(note), text) << "note " << note;
        }
        for (int who = 0; who < 3; ++who) {
            const auto it = lastText.find({who, note});
            if (it != lastText.end() && it->second != *text) {
                EXPECT_TRUE(inHistory(*devices[static_cast<std::size_t>(who)], note, it->second))
                    << "lost: " << it->second;
            }
        }
    }
    // A conflict copy keeps a text the cloud's version replaced: never the text that won, and
    // never the same text twice.
    for (auto& d : devices) {
        EXPECT_EQ(d->count("SELECT COUNT(*) FROM sync_conflict_events e JOIN thoughts c ON "
                           "c.sync_id = e.local_copy_sync_id JOIN thoughts n ON n.sync_id = "
                           "e.row_id WHERE c.body = n.body"),
                  0);
    }
    EXPECT_EQ(devices[0]->count("SELECT COUNT(*) FROM (SELECT body FROM thoughts WHERE title LIKE "
                                "'% (conflicted copy from this device)' AND deleted = 0 GROUP BY "
                                "body HAVING COUNT(*) > 1)"),
              0);
}

// A write the cloud carried out but whose answer was lost leaves the cloud's version above the
// device's, and the copy there is this device's. An edit in the same second must go up over it,
// whether the read of the cloud's versions before the write fails or answers late (without the
// rows, so the write goes up against no copy and is refused): neither is taken for a replay.
TEST_F(FaultConvergence, AnEditOverOwnCopyWhoseAnswerWasLostIsSentAgain) {
    struct Case {
        const char* name;
        int kind;  // of the fault on the reads of the cloud's versions
        std::int64_t uses;
        std::int64_t after;  // reads let through first (the version raise's)
        bool passFails;
    };
    for (const Case& c : {Case{"check read refused", 2, 1, 1, true},
                          Case{"reads answer without the rows", 4, 2, 0, false}}) {
        SCOPED_TRACE(c.name);
        auto a = addDevice();
        auto b = addDevice();
        const std::string note = a->createNote("first");
        ASSERT_TRUE(isSuccess(a->sync()));
        ASSERT_TRUE(isSuccess(b->sync()));
        auto failNext = [this](std::string path, std::optional<std::string> select, int kind,
                               std::int64_t uses, std::int64_t after) {
            auto switches = server->switches();
            switches.scriptedFault = standin::Switches::ScriptedFault{
                std::move(path), std::move(select), kind, uses, after};
            server->setSwitches(switches);
        };

        const DateTime at = DateTime::nowUtc();
        a->editNote(note, "second", at);
        failNext("/rest/v1/rpc/upsert_sync_rows_cas", std::nullopt, 3, 1, 0);
        EXPECT_FALSE(isSuccess(a->sync()));
        ASSERT_TRUE(isSuccess(a->sync()));  // sends it again over the copy that did land

        a->editNote(note, "third", at);
        failNext("/rest/v1/sync_rows", "row_id,updated_at,row_version,last_writer_device_id",
                 c.kind, c.uses, c.after);
        EXPECT_EQ(isSuccess(a->sync()), !c.passFails);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(isSuccess(a->sync()));
            ASSERT_TRUE(isSuccess(b->sync()));
        }
        EXPECT_EQ(a->noteBody(note), "third");
        EXPECT_EQ(b->noteBody(note), "third");
        EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_conflict_events", {}), 0);
    }
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
