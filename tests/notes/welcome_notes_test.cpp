// The welcome notes: seeded once into an empty library, linked to each other, and cleaned up
// after the first download unless the user edited them.
#include "notes/welcome/welcome_notes.h"

#include <gtest/gtest.h>

#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

class WelcomeNotesTest : public ::testing::Test {
  protected:
    WelcomeNotesTest()
        : db(openTestDatabase()), marker(std::make_shared<FileWelcomeNotesMarker>([this] {
              return folder.path() / "support";
          })) {}

    WelcomeNotesSeeder seeder(bool signedIn) {
        return WelcomeNotesSeeder(*db, marker, [signedIn]() -> Task<bool> { co_return signedIn; });
    }
    std::vector<db::Thought> all() {
        const auto& t = db->thoughts();
        auto pending = db->select(t, {.orderBy = {t.createdAt.asc(), t.id.asc()}});
        return wait(std::move(pending));
    }

    kestrova::db::testing::TempDir folder;
    std::unique_ptr<db::AppDatabase> db;
    std::shared_ptr<FileWelcomeNotesMarker> marker;
};

TEST_F(WelcomeNotesTest, SeededOnceWithLinksAndTheMarker) {
    EXPECT_FALSE(wait(seeder(true).run()));  // signed in: nothing, no marker
    EXPECT_FALSE(marker->exists());
    EXPECT_TRUE(wait(seeder(false).run()));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "support" / "welcome_notes_seeded"));
    const auto notes = all();
    ASSERT_EQ(notes.size(), 3U);
    EXPECT_EQ(notes[0].title, "Your notes stay yours");
    EXPECT_EQ(notes[2].title, "Start here");
    EXPECT_LT(notes[0].createdAt, notes[2].createdAt);
    for (const auto& n : notes) {
        EXPECT_TRUE(isUntouchedWelcomeNote(n));
    }
    EXPECT_NE(notes[2].body.find("[[Find anything|" + *notes[1].syncId + "]]"), std::string::npos);
    EXPECT_NE(notes[2].body.find("[[Your notes stay yours|" + *notes[0].syncId + "]]"),
              std::string::npos);
    EXPECT_NE(notes[1].body.find("type \\[\\[ in a note"), std::string::npos);
    EXPECT_NE(notes[1].body.find("Ctrl+O"), std::string::npos);
    EXPECT_NE(notes[2].body.find("Ctrl+N"), std::string::npos);
    // The capture field sits at the foot of the note list, its toggle row above it.
    EXPECT_NE(notes[2].body.find("in the field at the bottom of the home screen"),
              std::string::npos);
    EXPECT_NE(notes[2].body.find("The buttons above the field"), std::string::npos);
    EXPECT_EQ(notes[2].body.find(" at the top "), std::string::npos);
    // Backlinks and Delete are in the note's "Note actions" menu, drawn with vertical dots here.
    EXPECT_NE(notes[1].body.find("open the ⋮ menu and choose Backlinks"), std::string::npos);
    EXPECT_NE(notes[2].body.find("delete them from the ⋮ menu"), std::string::npos);
    for (const auto& n : notes) {
        EXPECT_EQ(n.body.find("⋯"), std::string::npos) << n.title.value_or("");
    }
    EXPECT_FALSE(wait(seeder(false).run()));  // marker present
    EXPECT_EQ(all().size(), 3U);
}

TEST_F(WelcomeNotesTest, ANonEmptyLibraryOnlyGetsTheMarker) {
    ThoughtsRepository repo(*db);
    wait(repo.deleteThought(wait(repo.create("old"))));
    EXPECT_FALSE(wait(seeder(false).run()));
    EXPECT_TRUE(marker->exists());
    EXPECT_EQ(all().size(), 1U);
}

TEST_F(WelcomeNotesTest, CleanupTombstonesUntouchedNotesOnceForeignNotesArrive) {
    ASSERT_TRUE(wait(seeder(false).run()));
    ThoughtsRepository repo(*db);
    db::Thought edited = all()[0];
    edited.body += "\nmine now";
    wait(repo.updateThought(edited));
    EXPECT_EQ(wait(WelcomeNotesCleanup(*db).run()), 0);  // nothing from elsewhere yet

    wait(db->customUpdate("INSERT INTO thoughts (body, last_writer_device_id) VALUES ('x', NULL)",
                          {}, {{"thoughts"}}));
    EXPECT_EQ(wait(WelcomeNotesCleanup(*db).run()), 2);
    const auto notes = all();
    EXPECT_FALSE(notes[0].deleted);
    EXPECT_TRUE(notes[1].deleted);  // tombstoned, so a download cannot bring them back
    EXPECT_TRUE(notes[2].deleted);
}

}  // namespace
}  // namespace kestrova::notes
