// The friendship: the holder over the preference keys, the merge rules, the synced row's local
// and downloaded writes, and the import of a downloaded row.
#include "features/festive/companion_friendship.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../notes/notes_test_support.h"
#include "core/prefs/preferences_store.h"
#include "features/festive/companion_friendship_store.h"

namespace kestrova::festive {
namespace {

using notes::testing::wait;

// Checks the friendship from the preferences up to the synced row. A controller keeps hearts and
// the wild cat's skin in preferences, mergeFriendship() joins two records without any storage, and
// the store applies that union to a database row with a version and a writer. The fixture supplies
// the skin draw, the time and the device name as functions, so the tests can expect exact results.
// Controllers made in one test share its preferences, so building another one acts like a restart
// of the app.
class Friendship : public ::testing::Test {
  protected:
    Friendship() {
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("festive-XXXXXX", nullptr),
                                                     &g_free);
        folder = dir.get();
        prefs = std::make_shared<PreferencesStore>(folder);
    }
    ~Friendship() override {
        prefs.reset();
        std::filesystem::remove_all(folder);
    }
    // Both lambdas copy their number, so the controller can draw and ask the time after this call
    // has returned, and gets the same answer each time.
    CompanionFriendshipController controller(int skin = 2, std::int64_t now = 5000) {
        return CompanionFriendshipController(prefs,
                                             {[skin] { return skin; }, [now] { return now; }});
    }
    std::shared_ptr<CompanionFriendshipStore> store(std::shared_ptr<db::AppDatabase> database,
                                                    std::string device) {
        // The coroutine reads the device name from its closure, so the closure has to live until
        // the task is done. The clock lambda holds the fixture itself and moves one on with each
        // reading, across all stores of a test, so two readings never give the same time.
        return std::make_shared<CompanionFriendshipStore>(
            std::move(database), [device]() -> Task<std::string> { co_return device; },
            [this] { return ++clock; });
    }

    std::filesystem::path folder;
    std::shared_ptr<PreferencesStore> prefs;
    std::int64_t clock = 1'000'000;
};

TEST_F(Friendship, AFreshInstallDrawsOneSkinAndKeepsIt) {
    auto first = controller(2, 777);
    EXPECT_EQ(first.value(), (CompanionFriendship{0, 0, CatSkin::patches}));
    EXPECT_EQ(first.wildCatSkinAt(), 777);
    // Another draw and a later time are on offer here; patches at 777 can only have come from the
    // store.
    auto second = controller(0, 999);
    EXPECT_EQ(second.value().wildCatSkin, CatSkin::patches);
    EXPECT_EQ(second.wildCatSkinAt(), 777);
    // An unknown stored name draws again.
    prefs->setString(kWildSkinKey, "tabby");
    EXPECT_EQ(controller(3, 1).value().wildCatSkin, CatSkin::curly);
}

TEST_F(Friendship, HeartsGrowToThreeAndTheKeptBatStartsAsAFriend) {
    auto c = controller();
    EXPECT_EQ(c.addHeart(FestiveCompanion::cat), 1);
    EXPECT_EQ(c.addHeart(FestiveCompanion::cat), 2);
    EXPECT_EQ(c.addHeart(FestiveCompanion::cat), 3);
    EXPECT_EQ(c.addHeart(FestiveCompanion::cat), 3);
    EXPECT_EQ(prefs->getInt(kCatFriendshipKey), 3);
    // Nothing has given the bat a heart in this test, so the 3 comes from the preference alone. It
    // is also written under the bat's own key.
    prefs->setBool(kAlwaysShowBatKey, true);
    EXPECT_EQ(controller().value().bat, 3);
    EXPECT_EQ(prefs->getInt(kBatFriendshipKey), 3);
}

TEST_F(Friendship, AdoptingKeepsTheLargerHeartsAndTheEarlierSkin) {
    auto c = controller(1, 500);                                   // ginger at 500
    // The answer tells whether anything changed. Zero hearts raise nothing, and a skin from 600
    // loses to one from 500, so this call leaves all as it was.
    EXPECT_FALSE(c.adoptStored(0, 0, CatSkin::black, 600));        // later: ignored
    EXPECT_TRUE(c.adoptStored(9, 1, std::nullopt, std::nullopt));  // clamped to 3
    EXPECT_EQ(c.value().bat, 3);
    EXPECT_TRUE(c.adoptStored(0, 0, CatSkin::curly, 500));  // same time: "curly" < "ginger"
    EXPECT_EQ(c.value().wildCatSkin, CatSkin::curly);
    EXPECT_EQ(prefs->getString(kWildSkinKey), "curly");
    // One heart is below the three held, and at the same time "ginger" sorts after "curly", so
    // neither part changes.
    EXPECT_FALSE(c.adoptStored(1, 0, CatSkin::ginger, 500));
}

TEST_F(Friendship, MergeTable) {
    using R = CompanionFriendshipRecord;
    struct Case {
        R a, b, expected;
    };
    // Hearts take the larger count for each animal, while a skin and its time move as a pair. In
    // the first row max(3, 1) = 3 and max(0, 2) = 2, and time 5 beats 10, which brings ginger. At
    // equal times the name that sorts first wins, and the two rows with curly and black show that
    // the order of the arguments does not matter. In the last row a skin without a time beats one
    // from time 3.
    const Case cases[] = {
        {{3, 0, "black", 10}, {1, 2, "ginger", 5}, {3, 2, "ginger", 5}},
        {{0, 0, std::nullopt, std::nullopt}, {0, 0, "patches", 9}, {0, 0, "patches", 9}},
        {{0, 0, "patches", 9}, {0, 0, std::nullopt, std::nullopt}, {0, 0, "patches", 9}},
        {{0, 0, "patches", 9}, {0, 0, "ginger", 9}, {0, 0, "ginger", 9}},
        {{0, 0, "ginger", 9}, {0, 0, "curly", 9}, {0, 0, "curly", 9}},
        {{0, 0, "curly", 9}, {0, 0, "black", 9}, {0, 0, "black", 9}},
        {{0, 0, "black", 9}, {0, 0, "curly", 9}, {0, 0, "black", 9}},
        {{0, 0, "black", std::nullopt}, {0, 0, "curly", 3}, {0, 0, "black", std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mergeFriendship(c.a, c.b), c.expected);
    }
}

TEST_F(Friendship, TwoDevicesConvergeOnTheUnion) {
    auto deviceA = store(notes::testing::openTestDatabase(), "A");
    auto deviceB = store(notes::testing::openTestDatabase(), "B");
    // Each device knows something the other lacks: A has more bat hearts, B has cat hearts and the
    // earlier skin. Neither row may simply replace the other.
    EXPECT_TRUE(wait(deviceA->saveLocal({3, 0, "ginger", 20})));
    EXPECT_TRUE(wait(deviceB->saveLocal({1, 2, "patches", 10})));
    // A saving what it already holds writes nothing.
    EXPECT_FALSE(wait(deviceA->saveLocal({2, 0, "ginger", 20})));

    // A downloads B's row: it knows more (bat 3), so it writes the union as its own.
    const auto b = *wait(deviceB->read());
    EXPECT_TRUE(
        wait(deviceA->applyRemote(b.record, b.createdAt, b.writer, b.updatedAt, b.version)));
    const auto a = *wait(deviceA->read());
    EXPECT_EQ(a.record, (CompanionFriendshipRecord{3, 2, "patches", 10}));
    // The union is one local write on top of A's first. The refused save of two hearts must not
    // have raised the version.
    EXPECT_EQ(a.version, 2);
    EXPECT_EQ(a.writer, "A");

    // B downloads the union: it takes it with A's time, writer and version.
    EXPECT_TRUE(
        wait(deviceB->applyRemote(a.record, a.createdAt, a.writer, a.updatedAt, a.version)));
    const auto b2 = *wait(deviceB->read());
    // B keeps A's writer and time instead of stamping its own. A new stamp would make one more row
    // for A to take, and the two devices could go on answering each other with equal records.
    EXPECT_EQ(b2.record, a.record);
    EXPECT_EQ(b2.version, 2);
    EXPECT_EQ(b2.writer, "A");
    EXPECT_EQ(b2.updatedAt, a.updatedAt);

    // The same row again, or with a lower version, writes nothing.
    EXPECT_FALSE(wait(deviceB->applyRemote(a.record, a.createdAt, a.writer, a.updatedAt, 2)));
    EXPECT_FALSE(wait(deviceB->applyRemote(a.record, a.createdAt, a.writer, a.updatedAt, 1)));
    // An equal record with a higher version is taken for its bookkeeping.
    EXPECT_TRUE(wait(deviceB->applyRemote(a.record, a.createdAt, a.writer, a.updatedAt, 5)));
    EXPECT_EQ(wait(deviceB->read())->version, 5);
}

TEST_F(Friendship, ImportReadsTheRowLeniently) {
    using cloud_sync::Json;
    const DateTime updated = DateTime::fromMillis(123'000, true);
    // Each field is wrong in its own way: the text "2" reads as 2, 1.6 rounds to 2, the skin name
    // is trimmed, and the unreadable skin time becomes 0. Version 0 is raised to 1, and a writer
    // made of spaces counts as none.
    cloud_sync::SyncRow row(
        "companion_friendship", "__singleton__",
        Json{{"bat", "2"}, {"cat", 1.6}, {"wildCatSkin", "  curly "}, {"wildCatSkinAtEpoch", "x"}},
        updated, false, 0, std::string("  "));
    const auto parsed = parseFriendshipRow(row);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->record, (CompanionFriendshipRecord{2, 2, "curly", 0}));
    EXPECT_EQ(parsed->createdAt, 123'000);  // missing: the row's updated time
    EXPECT_EQ(parsed->updatedAt, 123'000);
    EXPECT_EQ(parsed->version, 1);
    EXPECT_FALSE(parsed->writer.has_value());

    // A boolean is no heart count and gives 0. A blank skin name means no skin, and its time stays
    // empty as well. A creation time that is present, here 7, is used instead of the row's updated
    // time.
    cloud_sync::SyncRow other("companion_friendship", "__singleton__",
                              Json{{"bat", true}, {"wildCatSkin", "   "}, {"createdAtEpoch", 7}},
                              updated, false, 4, std::string(" dev "));
    const auto p2 = *parseFriendshipRow(other);
    EXPECT_EQ(p2.record, (CompanionFriendshipRecord{0, 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(p2.createdAt, 7);
    EXPECT_EQ(p2.writer, "dev");
    EXPECT_EQ(p2.version, 4);

    auto local = store(notes::testing::openTestDatabase(), "A");
    wait(local->saveLocal({1, 0, "black", 1}));
    // A deleted row is not taken as zero hearts: the import writes nothing and the local heart
    // stays.
    row.deleted = true;
    EXPECT_FALSE(wait(importCompanionFriendship(local, row)));
    EXPECT_EQ(wait(local->read())->record.bat, 1);
    row.deleted = false;
    // The same row is now merged with the local one: max(1, 2) = 2 and max(0, 2) = 2. The
    // unreadable time that became 0 is earlier than black's 1, so curly wins.
    EXPECT_TRUE(wait(importCompanionFriendship(local, row)));
    EXPECT_EQ(wait(local->read())->record, (CompanionFriendshipRecord{2, 2, "curly", 0}));
}

TEST_F(Friendship, AnAccountChangeForgetsThePreviousHearts) {
    auto c = controller(1, 10);
    c.addHeart(FestiveCompanion::bat);
    c.addHeart(FestiveCompanion::cat);
    resetFriendshipKeys(*prefs);
    // resetFriendshipKeys() is handed the preferences and not the controller, so reload() has to
    // come after it for the controller to read the emptied keys and draw again.
    c.reload();
    EXPECT_EQ(c.value().bat, 0);
    EXPECT_EQ(c.value().cat, 0);
    EXPECT_EQ(c.wildCatSkinAt(), 10);  // a new draw for the new account
}

TEST_F(Friendship, CardTexts) {
    EXPECT_EQ(friendshipCardLabel(FestiveCompanion::bat, 2),
              "Bat friendship: 2 of 3 hearts. Lingers when you are near. Almost yours.");
    EXPECT_EQ(friendshipStageText(FestiveCompanion::cat, 0),
              "Strolls by some days. Drag it the fish that falls.");
}

}  // namespace
}  // namespace kestrova::festive
