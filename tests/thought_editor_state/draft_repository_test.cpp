// The draft store's state table and the cloud-version operations on a real database.
#include <gtest/gtest.h>

#include "db/tables/thought_drafts.h"
#include "editor_state_support.h"

namespace kestrova::thought_editor {
namespace {

class DraftRepositoryTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    ThoughtDraftSnapshot snapshotOf(const std::string& title, const std::string& body) {
        return {title, body, "", "markdown", body};
    }
    // A note whose stored content is plain markdown, so snapshots compare simply.
    std::int64_t plainNote(const std::string& title, const std::string& body) {
        const auto id = createNote("x");
        wait(db->customUpdate(
            "UPDATE thoughts SET title = ?, body = ?, body_json = NULL, body_format = 'markdown', "
            "body_plaintext = ? WHERE id = ?",
            {title, body, body, id}, {{"thoughts"}}));
        return id;
    }
    RemoteThoughtSnapshot remote(const std::string& title, const std::string& body,
                                 std::int64_t version = 5) {
        RemoteThoughtSnapshot r;
        r.version = version;
        r.updatedAt = DateTime::utcFrom(2026, 5, 1);
        r.lastWriterDeviceId = "other-device";
        r.title = title;
        r.body = body;
        r.bodyPlaintext = body;
        return r;
    }
};

TEST_F(DraftRepositoryTest, SaveDraftFollowsTheStateTable) {
    const auto id = plainNote("T", "stored");
    // Equal text and no row: nothing; a null title and "" count as equal.
    wait(drafts->saveDraft(snapshotOf("T", "stored"), id));
    EXPECT_FALSE(draft(id));

    wait(drafts->saveDraft(snapshotOf("T", "one"), id));
    auto row = draft(id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->dirty);
    EXPECT_EQ(row->mergeState, "dirty");
    EXPECT_EQ(row->draftRevision, 1);
    EXPECT_EQ(row->baseBody, "stored");
    EXPECT_FALSE(hasRemoteVersion(*row));

    // The base stays pinned although the note row changes meanwhile.
    wait(db->customUpdate(
        "UPDATE thoughts SET body = 'moved', body_plaintext = 'moved' WHERE id = ?", {id},
        {{"thoughts"}}));
    wait(drafts->saveDraft(snapshotOf("T", "two"), id));
    row = draft(id);
    EXPECT_EQ(row->draftRevision, 2);
    EXPECT_EQ(row->draftBody, "two");
    EXPECT_EQ(row->baseBody, "stored");

    // Text equal to the stored note, no cloud version: the row goes.
    wait(drafts->saveDraft(snapshotOf("T", "moved"), id));
    EXPECT_FALSE(draft(id));

    // A note that does not exist gets nothing.
    wait(drafts->saveDraft(snapshotOf("T", "x"), 987654));
    EXPECT_FALSE(draft(987654));
}

// A draft stores one set of forms: its base is the note row's own until that row changes, when
// the note's trigger copies it into the draft. Whoever changes or replaces the row, the base
// read back is the note as it was when the draft began.
TEST_F(DraftRepositoryTest, ADraftsBaseIsStoredOnceAndKeptWhenTheNoteMovesOn) {
    auto storedBase = [&](std::int64_t id) {
        return wait(db->run([id](db::Session& s) {
            return s.select("SELECT base_body FROM thought_drafts WHERE thought_id = ?", {id})
                .front()
                .readNullable<std::string>("base_body");
        }));
    };
    struct Case {
        const char* name;
        const char* change;  // what another writer does to the note row ("" for nothing)
    };
    for (const Case& c : std::initializer_list<Case>{
             {"untouched", ""},
             {"a newer version", "UPDATE thoughts SET version = version + 1 WHERE id = ?"},
             {"the draft's text with a cloud version waiting",
              "UPDATE thoughts SET body = 'typed', body_plaintext = 'typed' WHERE id = ?"},
             {"replaced", "INSERT OR REPLACE INTO thoughts SELECT * FROM thoughts WHERE id = ?"}}) {
        SCOPED_TRACE(c.name);
        const auto id = plainNote("T", "stored");
        wait(drafts->saveDraft(snapshotOf("T", "typed"), id));
        EXPECT_EQ(storedBase(id), std::nullopt) << "the note's forms are not written twice";
        if (std::string_view(c.name).find("cloud") != std::string_view::npos) {
            wait(drafts->recordRemoteChange(remote("T", "cloud"), id, std::nullopt));
        }
        if (*c.change != '\0') {
            wait(db->customUpdate(c.change, {id}, {{"thoughts"}}));
            EXPECT_EQ(storedBase(id), "stored") << "copied before the row changed";
        }
        const auto row = draft(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->baseBody, "stored");
        EXPECT_EQ(row->baseBodyPlaintext, "stored");
        EXPECT_EQ(row->baseTitle, "T");
        EXPECT_EQ(row->draftBody, "typed");
    }

    // A duplicate note's draft moved onto the note that survives keeps the duplicate's text as
    // its base, not the survivor's.
    const auto duplicate = plainNote("T", "duplicate");
    const auto survivor = plainNote("T", "survivor");
    wait(drafts->saveDraft(snapshotOf("T", "typed"), duplicate));
    wait(db->run([&](db::Session& s) { db::moveThoughtDraft(s, survivor, duplicate); }));
    ASSERT_TRUE(draft(survivor));
    EXPECT_EQ(draft(survivor)->baseBody, "duplicate");
}

// Whether the base goes by reference is known once per schema: a draft written after the
// trigger went away (or came back) stores its base the way the schema then needs, so the note's
// change afterwards still leaves the draft its base.
TEST_F(DraftRepositoryTest, ADraftAfterTheTriggerGoesOrComesBackKeepsItsBase) {
    auto storedBase = [&](std::int64_t id) {
        return wait(db->run([id](db::Session& s) {
            return s.select("SELECT base_body FROM thought_drafts WHERE thought_id = ?", {id})
                .front()
                .readNullable<std::string>("base_body");
        }));
    };
    auto typeAndMoveOn = [&](std::int64_t id) {
        wait(drafts->saveDraft(snapshotOf("T", "typed"), id));
        const auto base = storedBase(id);
        wait(db->customUpdate("UPDATE thoughts SET version = version + 1 WHERE id = ?", {id},
                              {{"thoughts"}}));
        const auto row = draft(id);
        EXPECT_TRUE(row && row->baseBody == "stored");
        return base;
    };
    EXPECT_EQ(typeAndMoveOn(plainNote("T", "stored")), std::nullopt) << "by reference";
    wait(db->run([](db::Session& s) {
        s.execute("DROP TRIGGER thought_drafts_keep_base");
        s.execute("DROP TRIGGER thought_drafts_keep_base_delete");
    }));
    EXPECT_EQ(typeAndMoveOn(plainNote("T", "stored")), "stored") << "copied: no trigger";
    wait(db->run([](db::Session& s) { db::createDraftBaseTrigger(s); }));
    EXPECT_EQ(typeAndMoveOn(plainNote("T", "stored")), std::nullopt) << "by reference again";
}

TEST_F(DraftRepositoryTest, NullTitleAndEmptyTitleAreTheSame) {
    const auto id = createNote("x");
    wait(
        db->customUpdate("UPDATE thoughts SET title = NULL, body = 'b', body_json = NULL, "
                         "body_format = 'markdown', body_plaintext = 'b' WHERE id = ?",
                         {id}, {{"thoughts"}}));
    wait(drafts->saveDraft(snapshotOf("", "b"), id));
    EXPECT_FALSE(draft(id));
}

TEST_F(DraftRepositoryTest, CloudVersionOnADirtyDraft) {
    struct Case {
        const char* name;
        std::string localTitle, localBody;
        RemoteThoughtSnapshot cloud;
        bool deleted;
        std::string state;  // "" = row unchanged
        std::string draftBody, draftTitle;
    };
    const Case cases[] = {
        // The cloud version is the draft's base: nothing to do, the note stays protected.
        {"equals base", "T", "local", remote("T", "base", 1), false, "", "local", "T"},
        // The cloud version already holds the local text.
        {"equals local", "T", "local", remote("T", "local"), false, "", "local", "T"},
        // Title changed in the cloud, body locally: merged, based on the cloud version.
        {"disjoint", "T", "local", remote("Cloud", "base"), false, "merged", "local", "Cloud"},
        // Both changed the body of a plain-text note on different lines: merged by lines.
        {"lines", "T", "base\nlocal", remote("T", "cloud\nbase"), false, "merged",
         "cloud\nbase\nlocal", "T"},
        // Both changed the same line: a conflict kept beside the local text.
        {"conflict", "T", "local", remote("T", "cloud"), false, "conflict", "local", "T"},
        // Three empty titles never merge automatically.
        {"empty titles", "", "local", remote("", "base"), false, "conflict", "local", ""},
        // A deletion in the cloud is never merged.
        {"deleted", "T", "local", remote("T", "base"), true, "conflict", "local", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = plainNote(c.localTitle, "base");
        wait(
            db->customUpdate("UPDATE thoughts SET version = 1 WHERE id = ?", {id}, {{"thoughts"}}));
        wait(drafts->saveDraft(snapshotOf(c.localTitle, c.localBody), id));
        const auto before = draft(id);
        RemoteThoughtSnapshot cloud = c.cloud;
        cloud.deleted = c.deleted;
        EXPECT_TRUE(wait(drafts->recordRemoteChange(cloud, id, std::string("sync-1"))));
        const auto after = draft(id);
        ASSERT_TRUE(after);
        if (c.state.empty()) {
            EXPECT_EQ(*after, *before);
            continue;
        }
        EXPECT_EQ(after->mergeState, c.state);
        EXPECT_EQ(after->draftBody, c.draftBody);
        EXPECT_EQ(after->draftTitle.value_or(""), c.draftTitle);
        EXPECT_TRUE(after->dirty);
        if (c.state == "merged") {
            EXPECT_FALSE(hasRemoteVersion(*after));
            EXPECT_EQ(after->baseVersion, cloud.version);
            EXPECT_EQ(after->draftRevision, before->draftRevision + 1);
        } else {
            EXPECT_TRUE(hasRemoteVersion(*after));
            EXPECT_EQ(after->remoteDeleted, c.deleted);
            EXPECT_EQ(after->draftRevision, before->draftRevision);
        }
    }
}

TEST_F(DraftRepositoryTest, CloudVersionWithoutDirtyDraftIsTheImportsToWrite) {
    const auto id = plainNote("T", "base");
    EXPECT_FALSE(wait(drafts->recordRemoteChange(remote("T", "cloud"), id, std::nullopt)));
    EXPECT_FALSE(draft(id));
}

TEST_F(DraftRepositoryTest, SaveWithACloudVersionLeavesItOffered) {
    const auto id = plainNote("T", "base");
    wait(drafts->saveDraft(snapshotOf("T", "local"), id));
    ASSERT_TRUE(wait(drafts->recordRemoteChange(remote("T", "cloud"), id, std::nullopt)));
    // A further local write keeps the conflict; text equal to the note settles it.
    wait(drafts->saveDraft(snapshotOf("T", "local 2"), id));
    EXPECT_EQ(draft(id)->mergeState, "conflict");
    wait(drafts->saveDraft(snapshotOf("T", "base"), id));
    auto kept = draft(id);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->dirty);
    EXPECT_EQ(kept->mergeState, "remote_pending");
    EXPECT_TRUE(hasRemoteVersion(*kept));

    // A save's commit step keeps the cloud version too, and the effective note is the stored one.
    wait(drafts->saveDraft(snapshotOf("T", "local 3"), id));
    db::Thought note = row(id);
    note.body = "local 3";
    note.bodyPlaintext = "local 3";
    wait(thoughts->updateThought(note, drafts->markThoughtCommittedStep()));
    kept = draft(id);
    EXPECT_EQ(kept->mergeState, "remote_pending");
    EXPECT_EQ(kept->draftBody, "local 3");
    EXPECT_FALSE(kept->dirty);
    auto effective = watchEffectiveThought(*db, id);
    std::optional<EffectiveThought> seen;
    auto sub = effective.listen([&](std::optional<EffectiveThought> v) { seen = std::move(v); });
    settle();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->fromDirtyDraft);
    EXPECT_EQ(seen->thought.body, "local 3");
}

TEST_F(DraftRepositoryTest, OnlyTheDeletionFlagStillCountsAsACloudVersion) {
    db::ThoughtDraft row;
    EXPECT_FALSE(hasRemoteVersion(row));
    row.remoteDeleted = false;
    EXPECT_TRUE(hasRemoteVersion(row));
}

// The draft write reads the row's cloud version with the note: a row holding only the deletion
// flag (false) is kept as "remote_pending" by an equal text and becomes "conflict" by another.
TEST_F(DraftRepositoryTest, ADraftWriteSeesACloudVersionHeldOnlyByItsDeletionFlag) {
    const auto id = plainNote("T", "stored");
    wait(drafts->saveDraft(snapshotOf("T", "one"), id));
    wait(db->customUpdate("UPDATE thought_drafts SET remote_deleted = 0 WHERE thought_id = ?", {id},
                          {{"thought_drafts"}}));
    wait(drafts->saveDraft(snapshotOf("T", "stored"), id));
    auto row = draft(id);
    ASSERT_TRUE(row) << "a row with a cloud version stays";
    EXPECT_EQ(row->mergeState, "remote_pending");
    EXPECT_FALSE(row->dirty);
    wait(drafts->saveDraft(snapshotOf("T", "two"), id));
    row = draft(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->mergeState, "conflict");
    EXPECT_TRUE(row->dirty);
    EXPECT_EQ(row->draftBody, "two");
}

TEST_F(DraftRepositoryTest, DiscardDropsOnlyTheCloudVersion) {
    const auto id = plainNote("T", "base");
    EXPECT_FALSE(wait(drafts->discardRemoteChange(id))) << "no row";
    wait(drafts->saveDraft(snapshotOf("T", "local"), id));
    EXPECT_FALSE(wait(drafts->discardRemoteChange(id))) << "a row without a cloud version";
    EXPECT_EQ(draft(id)->mergeState, "dirty");
    wait(drafts->recordRemoteChange(remote("T", "cloud"), id, std::nullopt));
    EXPECT_TRUE(wait(drafts->discardRemoteChange(id)));
    auto kept = draft(id);
    ASSERT_TRUE(kept) << "dirty: the local text stays";
    EXPECT_EQ(kept->mergeState, "dirty");
    EXPECT_FALSE(hasRemoteVersion(*kept));
    EXPECT_EQ(kept->draftBody, "local");

    wait(drafts->recordRemoteChange(remote("T", "cloud 2"), id, std::nullopt));
    wait(drafts->saveDraft(snapshotOf("T", "base"), id));  // remote_pending, not dirty
    EXPECT_TRUE(wait(drafts->discardRemoteChange(id)));
    EXPECT_FALSE(draft(id));
}

TEST_F(DraftRepositoryTest, MergeKeepsLocalTextWithTheCloudsNewLines) {
    const auto id = plainNote("T", "base");
    EXPECT_FALSE(wait(drafts->mergeRemoteIntoDraft(id)));
    wait(drafts->saveDraft(snapshotOf("T", "local"), id));
    wait(drafts->recordRemoteChange(remote("T", "cloud"), id, std::nullopt));
    const auto merged = wait(drafts->mergeRemoteIntoDraft(id));
    ASSERT_TRUE(merged);
    EXPECT_NE(merged->markdown.find("local"), std::string::npos);
    EXPECT_NE(merged->markdown.find("cloud"), std::string::npos);
    const auto kept = draft(id);
    EXPECT_EQ(kept->mergeState, "merged");
    EXPECT_TRUE(kept->dirty);
    EXPECT_FALSE(hasRemoteVersion(*kept));
    EXPECT_EQ(kept->baseBody, "base") << "the base is unchanged";
}

TEST_F(DraftRepositoryTest, AcceptTakesTheCloudVersionInOneStep) {
    const auto id = plainNote("T", "base");
    wait(db->customUpdate("UPDATE thoughts SET version = 1 WHERE id = ?", {id}, {{"thoughts"}}));
    EXPECT_FALSE(wait(drafts->acceptRemoteChange(id)));
    wait(drafts->saveDraft(snapshotOf("T", "local"), id));
    wait(drafts->recordRemoteChange(remote("Cloud title", "cloud", 7), id, std::nullopt));
    EXPECT_TRUE(wait(drafts->acceptRemoteChange(id)));
    const db::Thought note = row(id);
    EXPECT_EQ(note.body, "cloud");
    EXPECT_EQ(note.title, "Cloud title");
    EXPECT_EQ(note.preview, "Cloud title");
    EXPECT_EQ(note.version, 7) << "the local row is the cloud row: no new version";
    EXPECT_EQ(note.lastWriterDeviceId, "other-device");
    EXPECT_FALSE(draft(id));
}

TEST_F(DraftRepositoryTest, AcceptAfterALocalSaveIsALocalWrite) {
    const auto id = plainNote("T", "base");
    wait(db->customUpdate("UPDATE thoughts SET version = 6 WHERE id = ?", {id}, {{"thoughts"}}));
    wait(drafts->saveDraft(snapshotOf("T", "local"), id));
    wait(drafts->recordRemoteChange(remote("T", "cloud", 7), id, std::nullopt));
    // This device saved its text since (version 7 here as well, with other content).
    db::Thought saved = row(id);
    saved.body = "local";
    saved.bodyPlaintext = "local";
    wait(thoughts->updateThought(saved, drafts->markThoughtCommittedStep()));
    ASSERT_EQ(row(id).version, 7);
    EXPECT_TRUE(wait(drafts->acceptRemoteChange(id)));
    const db::Thought note = row(id);
    EXPECT_EQ(note.body, "cloud");
    EXPECT_EQ(note.version, 8) << "past both sides, so the cloud text goes up again";
    EXPECT_EQ(note.lastWriterDeviceId, wait(db::getDeviceId(*db)));
}

TEST_F(DraftRepositoryTest, AcceptingADeletionMakesATombstone) {
    const auto id = plainNote("T", "base");
    wait(db->customUpdate("UPDATE thoughts SET version = 1, archived = 1 WHERE id = ?", {id},
                          {{"thoughts"}}));
    wait(drafts->saveDraft(snapshotOf("T", "local"), id));
    RemoteThoughtSnapshot gone = remote("T", "base", 4);
    gone.deleted = true;
    wait(drafts->recordRemoteChange(gone, id, std::nullopt));
    EXPECT_TRUE(wait(drafts->acceptRemoteChange(id)));
    const db::Thought note = row(id);
    EXPECT_TRUE(note.deleted);
    EXPECT_FALSE(note.archived);
    EXPECT_EQ(note.body, "base");
}

TEST_F(DraftRepositoryTest, EffectiveNoteOfAMissingNoteIsNone) {
    std::optional<std::optional<EffectiveThought>> seen;
    auto sub = watchEffectiveThought(*db, 424242).listen([&](std::optional<EffectiveThought> v) {
        seen = std::move(v);
    });
    settle();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(*seen);
}

}  // namespace
}  // namespace kestrova::thought_editor
