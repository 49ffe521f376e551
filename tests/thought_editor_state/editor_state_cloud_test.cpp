// A cloud version arriving while the note is edited: the marker, the preview and its actions,
// and the protection the sync import asks about.
#include <gtest/gtest.h>

#include "editor_state_support.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;
using testing::firstText;
using testing::typeAtEnd;

// Each test builds on one arrangement: a note row holding "body", a dirty draft holding "body
// local" and a cloud version holding "cloud body". Tests then act through the editor state, or
// write to the database directly to stand in for another writer, and check the screen, the row and
// the draft separately, since the three may differ during a conflict.
class EditorStateCloudTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    // An open note with a typed, drafted (not yet saved) edit and a conflicting cloud version.
    std::unique_ptr<ThoughtEditorState> editorWithConflict(std::int64_t& id) {
        // The id goes out through the reference because the return value is the editor; callers
        // need it to read the row and the draft.
        id = createNote("Title\nbody");
        auto state = openEditor(id);
        typeAtEnd(*state, " local");
        // 60 ms lies between the 50 ms draft delay and the 200 ms save delay, so the draft holds
        // "body local" while the row still holds "body". Without the dirty draft,
        // recordRemoteChange would return false and there would be no conflict.
        advance(60ms);
        const db::Thought stored = row(id);
        RemoteThoughtSnapshot cloud;
        cloud.version = stored.version + 1;
        cloud.updatedAt = DateTime::utcFrom(2026, 6, 1);
        cloud.title = "Title";
        // Base "body", local "body local" and this text all differ on the same line, so the change
        // can't be merged automatically and stays a conflict.
        cloud.body = "cloud body";
        cloud.bodyPlaintext = "cloud body";
        EXPECT_TRUE(wait(drafts->recordRemoteChange(cloud, id, stored.syncId)));
        settle();
        return state;
    }
};

TEST_F(EditorStateCloudTest, EditingProtectsTheNoteForThreeHundredSeconds) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    EXPECT_FALSE(tracker->isEditingProtected(id));
    state->setDocumentFocused(true);
    EXPECT_TRUE(tracker->isEditingProtected(id)) << "open in a focused editor";
    typeAtEnd(*state, "!");
    advance(60ms);
    state->setDocumentFocused(false);
    // With focus gone, only the recent edit protects the note. The limit is inclusive: exactly 300
    // seconds still counts, one microsecond more does not.
    trackerNow = trackerNow.add(std::chrono::seconds(300));
    EXPECT_TRUE(tracker->isEditingProtected(id));
    trackerNow = trackerNow.add(std::chrono::microseconds(1));
    EXPECT_FALSE(tracker->isEditingProtected(id));
}

TEST_F(EditorStateCloudTest, ConflictShowsTheMarkerAndThePreviewSwitchesSides) {
    std::int64_t id = 0;
    auto state = editorWithConflict(id);
    EXPECT_TRUE(state->hasCloudChange());
    EXPECT_FALSE(state->isPreviewingRemoteChange());
    EXPECT_EQ(firstText(*state), "body local") << "the local text stays on screen";

    runUntilComplete(state->startRemoteChangePreview());
    settle();
    EXPECT_TRUE(state->isPreviewingRemoteChange());
    EXPECT_EQ(state->remoteChangePreviewSide(), RemoteChangePreviewSide::cloud);
    EXPECT_EQ(firstText(*state), "cloud body");
    // Edits while previewing neither draft nor save.
    typeAtEnd(*state, "?");
    // 300 ms outlasts both the draft and the save delay, so a write caused by the "?" or left over
    // from the earlier typing would show up below.
    advance(300ms);
    EXPECT_EQ(draft(id)->draftBodyPlaintext, "body local");
    EXPECT_EQ(row(id).bodyPlaintext, "body");

    state->toggleRemoteChangePreviewSide();
    // Neither side contains the "?" typed during the preview; toggling shows each side's own text
    // again.
    EXPECT_EQ(firstText(*state), "body local");
    state->toggleRemoteChangePreviewSide();
    EXPECT_EQ(firstText(*state), "cloud body");

    // Escape cancels the preview: the local text is back, the marker stays, nothing is saved.
    EXPECT_TRUE(state->handleEscapeKey());
    EXPECT_FALSE(state->isPreviewingRemoteChange());
    EXPECT_EQ(firstText(*state), "body local");
    EXPECT_TRUE(state->hasCloudChange());
    // With no preview left to cancel, Escape is reported as not handled.
    EXPECT_FALSE(state->handleEscapeKey());
}

TEST_F(EditorStateCloudTest, DiscardKeepsTheLocalTextAndSavesIt) {
    std::int64_t id = 0;
    auto state = editorWithConflict(id);
    runUntilComplete(state->startRemoteChangePreview());
    runUntilComplete(state->discardRemoteChange());
    settle();
    EXPECT_FALSE(state->hasCloudChange());
    EXPECT_EQ(firstText(*state), "body local");
    EXPECT_TRUE(state->hasUnsavedChanges());
    // Discarding only drops the cloud side; the local text reaches the row through the normal
    // save, whose 200 ms delay has to pass first.
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body local");
    EXPECT_FALSE(draft(id));
}

TEST_F(EditorStateCloudTest, MergeSavesBothSidesAndClearsTheDraft) {
    std::int64_t id = 0;
    auto state = editorWithConflict(id);
    runUntilComplete(state->startRemoteChangePreview());
    runUntilComplete(state->mergeRemoteChange());
    settle();
    // The clock isn't advanced after the merge, so the row must already hold both texts without
    // waiting for the save delay.
    const std::string stored = row(id).bodyPlaintext;
    EXPECT_NE(stored.find("local"), std::string::npos);
    EXPECT_NE(stored.find("cloud body"), std::string::npos);
    EXPECT_FALSE(draft(id));
    EXPECT_FALSE(state->isPreviewingRemoteChange());
}

TEST_F(EditorStateCloudTest, AcceptPutsTheCloudVersionIntoNoteAndEditor) {
    std::int64_t id = 0;
    auto state = editorWithConflict(id);
    runUntilComplete(state->startRemoteChangePreview());
    runUntilComplete(state->acceptRemoteChange());
    settle();
    EXPECT_EQ(row(id).body, "cloud body");
    EXPECT_FALSE(draft(id));
    EXPECT_FALSE(state->hasCloudChange());
    EXPECT_EQ(firstText(*state), "cloud body");
    // A save timer surviving from the typed " local" would fire within this second and overwrite
    // the accepted text.
    advance(1s);
    EXPECT_EQ(row(id).body, "cloud body") << "nothing saves the local text over it";
}

TEST_F(EditorStateCloudTest, ANewerCloudVersionReplacesOnlyTheCloudSide) {
    std::int64_t id = 0;
    auto state = editorWithConflict(id);
    runUntilComplete(state->startRemoteChangePreview());
    state->toggleRemoteChangePreviewSide();  // the local side is shown
    // A newer cloud version is kept over the one being previewed.
    wait(db->customUpdate(
        "UPDATE thought_drafts SET remote_version = 50, remote_body = "
        "'newer cloud', remote_body_plaintext = 'newer cloud' WHERE thought_id = ?",
        {id}, {{"thought_drafts"}}));
    // The update names thought_drafts as changed, which lets the open editor notice the new cloud
    // text; settling gives it time to do so.
    settle();
    EXPECT_EQ(testing::firstText(*state), "body local") << "the local side stays on screen";
    state->toggleRemoteChangePreviewSide();
    EXPECT_EQ(testing::firstText(*state), "newer cloud");

    // The cloud version vanishing from the row closes the preview and leaves the text shown.
    wait(drafts->discardRemoteChange(id));
    // The discard went through the repository, not the editor, so the editor learns of it from the
    // draft row. That row remains, because its local text is still dirty.
    settle();
    EXPECT_FALSE(state->isPreviewingRemoteChange());
    EXPECT_FALSE(state->hasCloudChange());
    EXPECT_EQ(testing::firstText(*state), "newer cloud");
}

TEST_F(EditorStateCloudTest, DisposalDuringThePreviewWritesNothing) {
    std::int64_t id = 0;
    auto state = editorWithConflict(id);
    runUntilComplete(state->startRemoteChangePreview());
    typeAtEnd(*state, "x");
    state->dispose();
    // Disposal outside a preview queues a draft write and a save for unsaved typing. Here the "x"
    // was typed onto the cloud text, and writing it would replace the local edit, which the draft
    // already holds.
    EXPECT_EQ(pending->pendingCount(id), 0U);
}

}  // namespace
}  // namespace kestrova::thought_editor
