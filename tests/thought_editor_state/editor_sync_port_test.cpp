// The sync import's editor port over the editor's stores: editing protection from the tracker,
// a cloud version kept beside a dirty draft (and a clean note left to the import), cleared
// drafts, cloud undo entries and first entries of imported notes, all inside the caller's
// transaction.
#include <gtest/gtest.h>

#include "editor_state_support.h"
#include "features/thought_editor/sync_port/editor_sync_port.h"

namespace kestrova::thought_editor {
namespace {

// Each case fills the fixture's stores, calls the port and reads the stores back. The port is
// given just the tracker; calls that write also take the session of the open transaction, so their
// rows commit or roll back with it. Results are checked after the transaction has ended.
class EditorSyncPortTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    // Member initialisers run after the base classes are built, so the tracker must exist once the
    // fixture is constructed; one made in SetUp would come too late.
    EditorSyncPort port{tracker.get()};

    void dirtyDraft(std::int64_t id, const std::string& body) {
        ThoughtDraftSnapshot snapshot;
        snapshot.title = "T";
        snapshot.markdown = body;
        snapshot.bodyFormat = "markdown";
        snapshot.plaintext = body;
        wait(drafts->saveDraft(snapshot, id));
    }
    static cloud_sync::RemoteThoughtSnapshot cloudVersion(const std::string& body) {
        cloud_sync::RemoteThoughtSnapshot remote;
        remote.version = 7;
        remote.updatedAt = DateTime::fromSeconds(1'900'000'000);
        remote.title = "T";
        remote.body = body;
        remote.bodyFormat = "superdoc";
        // The body is spliced in unescaped, so it must hold no quotes, backslashes or line breaks,
        // or the JSON breaks.
        remote.bodyJson = R"([{"type":"paragraph","text":")" + body + R"("}])";
        remote.bodyPlaintext = body;
        return remote;
    }
    // Equal text gives equal snapshots, which the repeated change below relies on.
    static db::ThoughtEditorHistorySnapshot snap(const std::string& body) {
        return {"T", body, std::nullopt, "markdown", body};
    }
};

TEST_F(EditorSyncPortTest, ANoteIsProtectedWhileAnEditorShowsIt) {
    const auto id = createNote("T\nbody");
    EXPECT_FALSE(port.isNoteBeingEdited(id));
    tracker->setEditorThought("editor-1", id);
    EXPECT_TRUE(port.isNoteBeingEdited(id));
    tracker->removeEditor("editor-1");
}

TEST_F(EditorSyncPortTest, ACloudVersionGoesBesideADirtyDraftOnly) {
    const auto clean = createNote("T\nclean");
    const auto edited = createNote("T\nbase");
    dirtyDraft(edited, "local edit");
    // Both notes go through one transaction; braces evaluate left to right, so the clean note is
    // tried first.
    const auto [cleanTaken, editedTaken] = wait(db->transaction([&](db::Session& s) {
        return std::pair{port.applyRemoteSnapshot(s, cloudVersion("cloud a"), clean, "s1"),
                         port.applyRemoteSnapshot(s, cloudVersion("cloud b"), edited, "s2")};
    }));
    EXPECT_FALSE(cleanTaken);  // no draft: the import writes the note itself
    EXPECT_TRUE(editedTaken);
    const auto row = draft(edited);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->dirty);
    // The row holds both texts at once; a missing cloud body becomes "" and fails the comparison
    // instead of throwing.
    EXPECT_EQ(row->remoteBody.value_or(""), "cloud b");
    EXPECT_EQ(row->draftBody, "local edit");

    // Clearing removes the whole row, although it is dirty and carries a cloud version.
    wait(db->transaction([&](db::Session& s) { port.clearDraft(s, edited); }));
    EXPECT_FALSE(draft(edited));
}

TEST_F(EditorSyncPortTest, CloudChangesAndSeedsLandInTheUndoHistory) {
    const auto changed = createNote("T\nold");
    const auto imported = createNote("T\nnew");
    wait(db->transaction([&](db::Session& s) {
        port.recordCloudChange(s, snap("old"), snap("from cloud"), changed);
        // The same content again adds nothing.
        port.recordCloudChange(s, snap("old"), snap("from cloud"), changed);
        // The changed note already has its two entries, so seeding must not add a third; the
        // imported one has none and gets one.
        port.seedImportedNotes(s, {imported, changed});
    }));
    // The new local hides the fixture's member of the same name even within its own initialiser,
    // hence this->.
    const auto history = wait(this->history->loadForThought(row(changed)));
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.entries[0].source, ThoughtEditorHistorySource::local);
    EXPECT_EQ(history.entries[1].source, ThoughtEditorHistorySource::cloud);
    EXPECT_EQ(history.entries[1].snapshot.body, "from cloud");
    EXPECT_TRUE(history.undoCloud() || history.canUndo());
    const auto seeded = wait(this->history->loadForThought(row(imported)));
    ASSERT_EQ(seeded.entries.size(), 1u);
    EXPECT_EQ(seeded.entries[0].source, ThoughtEditorHistorySource::cloud);
    const auto stored =
        wait(db->customSelect("SELECT body FROM thoughts WHERE id = ?", {imported}));
    // Stops here on an empty result, since front() below needs a row.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(seeded.entries[0].snapshot.body, std::get<std::string>(stored.front().value(0)));
}

}  // namespace
}  // namespace kestrova::thought_editor
