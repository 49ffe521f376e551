// The note index from the two database queries: display paths with their de-duplication,
// citation keys, labels, and which folders and notes a turn may see.
#include <gtest/gtest.h>

#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/harness/library/ai_database_note_source.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// The sync id of note 100, the one row here with a UUID; it is what citations of that note should
// carry.
constexpr const char* kUuid = "0b6f1c3e-1111-4a2b-9c3d-1234567890ab";

// Each test gets its own in-memory database with the same rows. The database member is initialized
// before the constructor body runs, although it is declared at the end of the class.
class DatabaseIndexTest : public ::testing::Test {
  protected:
    DatabaseIndexTest() {
        // Has to come before the first statement, since the inserts need the tables.
        db::installSchemaCreation(*database);
        // Folder 3 lies in a sensitive folder, and folder 6 in one that is both sensitive and
        // deleted. Folders 7 and 8 are each other's parent. 9 and 10 differ only in case, 11 and
        // 13 are both called home at different depths, and 12 has a slash in its name.
        exec(
            "INSERT INTO rivers (id, name, parent_river_id, is_sensitive, deleted) VALUES "
            "(1, 'Work', NULL, 0, 0), (2, 'Secret', NULL, 1, 0), (3, 'Inner', 2, 0, 0),"
            "(5, 'Old', NULL, 1, 1), (6, 'Child', 5, 0, 0), (7, 'LoopA', 8, 0, 0),"
            "(8, 'LoopB', 7, 0, 0), (9, 'Ideas', NULL, 0, 0), (10, 'ideas', NULL, 0, 0),"
            "(11, 'home', NULL, 0, 0), (12, 'A/B', NULL, 0, 0), (13, 'home', 1, 0, 0)");
        // Rows with an insight_id are sources of that insight: 104 of a normal one, 105 of a
        // deleted one and 115 of a sensitive one. Rows 111 and 112 lack a usable title, and the
        // sync id of 114 equals the row id of another note.
        exec(
            "INSERT INTO thoughts (id, body, title, preview, river_id, is_insight, insight_id, "
            "is_sensitive, deleted, sync_id, created_at, updated_at) VALUES "
            "(100, 'Plan body', 'Plan', NULL, 1, 0, NULL, 0, 0, '" +
            std::string(kUuid) +
            "', 10, 20),"
            "(101, 'x', 'Hidden inner', NULL, 3, 0, NULL, 0, 0, NULL, 10, 20),"
            "(102, 'x', 'Sensitive', NULL, NULL, 0, NULL, 1, 0, NULL, 10, 20),"
            "(103, 'x', 'Summary', NULL, 1, 1, NULL, 0, 0, NULL, 10, 20),"
            "(104, 'x', 'Part', NULL, NULL, 0, 103, 0, 0, NULL, 10, 20),"
            "(105, 'x', 'Orphan source', NULL, NULL, 0, 106, 0, 0, NULL, 10, 20),"
            "(106, 'x', 'Dead insight', NULL, NULL, 1, NULL, 0, 1, NULL, 10, 20),"
            "(107, 'x', 'Moved out', NULL, 5, 0, NULL, 0, 0, NULL, 10, 20),"
            "(108, 'x', 'In a loop', NULL, 7, 0, NULL, 0, 0, NULL, 10, 20),"
            "(109, 'x', 'IDEAS', NULL, NULL, 0, NULL, 0, 0, NULL, 10, 20),"
            "(110, 'x', 'Home', NULL, NULL, 0, NULL, 0, 0, NULL, 10, 20),"
            "(111, 'x', '  ', '  one two   three four five six seven eight nine ten ', 1, 0,"
            " NULL, 0, 0, NULL, 10, 20),"
            "(112, 'x', NULL, '', 1, 0, NULL, 0, 0, '  ', 10, 20),"
            "(113, 'x', 'Inside', NULL, 12, 0, NULL, 0, 0, NULL, 10, 20),"
            "(42, 'x', 'Forty two', NULL, NULL, 0, NULL, 0, 0, NULL, 10, 20),"
            "(114, 'x', 'Claims 42', NULL, NULL, 0, NULL, 0, 0, '42', 10, 20),"
            "(115, 'x', 'Sensitive source', NULL, NULL, 0, 102, 0, 0, NULL, 10, 20),"
            "(116, 'x', 'home', NULL, 13, 0, NULL, 0, 0, NULL, 10, 20)");
    }
    // Waits for the close to finish before the members are destroyed.
    ~DatabaseIndexTest() override { runUntilComplete(database->close()); }

    void exec(const std::string& sql) { runUntilComplete(database->customStatement(sql)); }

    // The source is a local that is gone when the index is used, so the index must stand on its
    // own. It reflects the rows at the time of loading; change data before calling this.
    std::shared_ptr<const AiNoteIndex> load(bool sensitive) {
        AiDatabaseNoteSource source({database, false, sensitive, nullptr, nullptr});
        return wait(source.loadIndex());
    }

    std::shared_ptr<db::AppDatabase> database = std::make_shared<db::AppDatabase>(":memory:");
};

TEST_F(DatabaseIndexTest, PathsAndVisibilityWithoutSensitiveAccess) {
    const auto index = load(false);
    // Names at the top level clash regardless of case, and folders are numbered before notes:
    // folder 9 is "Ideas", folder 10 "ideas (2)" and note 109 "IDEAS (3)". A top-level item called
    // Home gets a suffix even without a clash of its own kind. A blank title falls back to the
    // first eight words of the preview with spaces collapsed, then to "Untitled". A slash inside a
    // name is replaced by a look-alike, so real slashes only separate path parts.
    const std::vector<std::pair<std::int64_t, std::optional<std::string>>> paths = {
        {100, "Work/Plan"},
        {101, std::nullopt},  // sub-folder of a sensitive folder
        {102, std::nullopt},  // sensitive note
        {103, "Work/Summary"},
        {104, "Work/Part"},   // a source sits in its insight's folder
        {105, std::nullopt},  // its insight is deleted
        {107, "Moved out"},   // folder deleted: filed at Home
        {108, std::nullopt},  // folders that loop never reach Home
        {109, "IDEAS (3)"},
        {110, "Home (note)"},
        {111, "Work/one two three four five six seven eight"},
        {112, "Work/Untitled"},
        {113, "A∕B/Inside"},
        {115, std::nullopt},      // source of a sensitive insight
        {116, "Work/home/home"},  // "home" inside a folder is plain
    };
    for (const auto& [id, path] : paths)
        EXPECT_EQ(index->pathOf(id), path) << id;
    // The entry keeps the stored folder id even though that folder is deleted; only the path
    // treats the note as being at Home.
    EXPECT_EQ(index->noteEntry(107)->folderId, 5);
    // A note in a folder loop stays in the index and merely has no path, so finding an entry does
    // not mean there is a path to show.
    EXPECT_NE(index->noteEntry(108), nullptr);
    EXPECT_EQ(index->folderPathOf(9), "Ideas");
    EXPECT_EQ(index->folderPathOf(10), "ideas (2)");
    EXPECT_EQ(index->folderPathOf(11), "home (folder)");
    EXPECT_EQ(index->folderPathOf(13), "Work/home");
    EXPECT_EQ(index->folderPathOf(6), "Child");  // its sensitive parent is deleted
    // Sensitive folders and the folders below them are left out of the index altogether, while a
    // looping folder gives an empty path.
    EXPECT_EQ(index->folderEntry(2), nullptr);
    EXPECT_EQ(index->folderEntry(3), nullptr);
    EXPECT_EQ(index->folderPathOf(7), "");

    EXPECT_EQ(index->labelOf(104), "source of Work/Summary");
    EXPECT_EQ(index->labelOf(103), "insight");
    // A plain note and an unknown id both have no label, so the label cannot tell whether a note
    // exists.
    EXPECT_EQ(index->labelOf(100), std::nullopt);
    EXPECT_EQ(index->labelOf(999), std::nullopt);

    EXPECT_EQ(index->citationKey(100), kUuid);
    EXPECT_EQ(index->citationKey(112), "112");  // blank sync id
    EXPECT_EQ(index->noteForCitationKey(kUuid), 100);
    EXPECT_EQ(index->noteForCitationKey("42"), 42);  // the row id, not the sync id "42"
    // Row 102 exists, but it is hidden from this index, so its key leads nowhere.
    EXPECT_EQ(index->noteForCitationKey("102"), std::nullopt);
}

TEST_F(DatabaseIndexTest, SensitiveAccessShowsTheSensitiveScope) {
    const auto index = load(true);
    EXPECT_EQ(index->pathOf(101), "Secret/Inner/Hidden inner");
    EXPECT_EQ(index->pathOf(102), "Sensitive");
    EXPECT_EQ(index->labelOf(115), "source of Sensitive");
    EXPECT_EQ(index->pathOf(115), "Sensitive source");
    // Access does not bring this note back: its insight is deleted, not sensitive.
    EXPECT_EQ(index->pathOf(105), std::nullopt);
}

TEST_F(DatabaseIndexTest, KeyFortyTwoNeedsNoteFortyTwoInTheIndex) {
    // Must run before the load, which reads the rows once. Afterwards the key "42" does not fall
    // through to note 114, although 114 still gives "42" as its own key.
    exec("UPDATE thoughts SET deleted = 1 WHERE id = 42");
    const auto index = load(false);
    EXPECT_EQ(index->noteForCitationKey("42"), std::nullopt);
    EXPECT_EQ(index->citationKey(114), "42");
}

TEST_F(DatabaseIndexTest, NoteTextOnlyForVisibleNotes) {
    // The loader returns text for whatever id it is asked, so the nullopt for note 102 below can
    // only come from the source's visibility check. Note 111 has a blank body and is read from its
    // plain text instead. Both texts come back trimmed.
    AiDatabaseNoteSource source({database, false, false,
                                 [](std::int64_t id) -> Task<std::optional<db::Thought>> {
                                     db::Thought t;
                                     t.id = id;
                                     t.body = id == 111 ? "   " : "  Body text \n";
                                     t.bodyPlaintext = id == 111 ? " plain " : "";
                                     co_return t;
                                 },
                                 nullptr});
    EXPECT_EQ(wait(source.noteText(100)), "Body text");
    EXPECT_EQ(wait(source.noteText(111)), "plain");
    EXPECT_EQ(wait(source.noteText(102)), std::nullopt);
}

class FakeSearch : public retrieval::AiTextSearchServiceBase {
  public:
    // Both flags start as the opposite of what the test expects, so the test fails if the search
    // is never called.
    bool cancelSuperseded = true;
    bool includeSensitive = true;
    Task<std::optional<retrieval::HitList>> search(std::string, bool, bool sensitive, int,
                                                   bool cancel, bool) override {
        cancelSuperseded = cancel;
        includeSensitive = sensitive;
        // Of the four hits two should survive. The second is a chat message whose id looks like a
        // note id, and the third has an id that is not a number.
        retrieval::HitList hits(4);
        hits[0].sourceEntityId = "100";
        hits[0].snippet = "plan";
        hits[1].sourceType = retrieval::AiRetrievalSourceType::aiChatMessage;
        hits[1].sourceEntityId = "7";
        hits[2].sourceEntityId = "abc";
        hits[3].sourceEntityId = "42";
        co_return hits;
    }
    // Present only because the base class requires it; an empty stream is enough.
    Stream<retrieval::HitList> searchProgressive(std::string, bool, bool, bool, int) override {
        return {};
    }
};

TEST_F(DatabaseIndexTest, SearchKeepsNoteHitsOnly) {
    auto service = std::make_shared<FakeSearch>();
    AiDatabaseNoteSource source({database, false, false, nullptr, service});
    const auto hits = wait(source.search("plan", 5));
    // The survivors keep their order and move up, so note 42 goes from the fourth place to the
    // second.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].noteId, 100);
    EXPECT_EQ(hits[0].snippet, "plan");
    EXPECT_EQ(hits[1].noteId, 42);
    EXPECT_FALSE(service->cancelSuperseded);
    EXPECT_FALSE(service->includeSensitive);
}

TEST_F(DatabaseIndexTest, StabilizedCitationsUseSyncIdsOutsideCode) {
    const auto index = load(false);
    // The same marker is replaced in prose and left alone between backticks, where it is quoted
    // code.
    EXPECT_EQ(AiNoteIndex::stabilizeCitations("See [thought:100] and `[thought:100]`.", *index),
              "See [thought:" + std::string(kUuid) + "] and `[thought:100]`.");
    // Note 103 has no sync id, so its key is its row id and the text looks the same. An id that is
    // not in the index is kept as written.
    EXPECT_EQ(AiNoteIndex::stabilizeCitations("[thought:103] [thought:999]", *index),
              "[thought:103] [thought:999]");
}

}  // namespace
}  // namespace kestrova::ai::testing
