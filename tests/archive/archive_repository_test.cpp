// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// ArchiveRepository over a fresh database: restore, permanent delete (one and many) with insights
// and their sources, and the archived stream of the selected folder.
#include <gtest/gtest.h>
#include <algorithm>

#include "../core/async/async_test_support.h"
#include "features/archive/providers/archive_providers.h"
#include "features/archive/services/archive_repository.h"
#include "notes/provider_fixture.h"
#include "notes/providers/folder_providers.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::archive {
namespace {

using kestrova::testing::pumpUntil;
using notes::testing::wait;

class Archive : public notes::testing::Providers {
  protected:
    Archive() { start(); }
    ArchiveRepository& archive() { return *container->read(archiveRepositoryProvider); }
    db::Thought row(std::int64_t id) {
        const auto& t = db->thoughts();
        return wait(db->selectSingle(t, {.where = t.id.equals(id)}));
    }
    std::int64_t note(const std::string& text) {
        return wait(notes().create(text, {.body = text + "\nsecret words"}));
    }
    // An insight with two sources.
    std::tuple<std::int64_t, std::int64_t, std::int64_t> insight() {
        const auto target = note("Insight");
        const auto a = note("Source A");
        const auto b = note("Source B");
        auto& insights = *container->read(notes::insightsRepositoryProvider);
        wait(insights.promoteToInsight(a, target));
        wait(insights.promoteToInsight(b, target));
        return {target, a, b};
    }
    void expectContentCleared(std::int64_t id) {
        const auto r = row(id);
        EXPECT_TRUE(r.deleted);
        EXPECT_FALSE(r.title.has_value());
        EXPECT_FALSE(r.preview.has_value());
        EXPECT_FALSE(r.bodyJson.has_value());
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.bodyPlaintext, "");
    }
};

TEST_F(Archive, RestoreBringsBackArchivedAndDeletedNotesAndLeavesOthersUntouched) {
    const auto live = note("Live");
    const auto before = row(live);
    wait(archive().restoreThought(live));
    wait(archive().restoreThought(987654));  // unknown: nothing
    EXPECT_EQ(row(live).version, before.version);
    EXPECT_EQ(row(live).updatedAt, before.updatedAt);

    const auto both = note("Archived then deleted");
    wait(notes().archiveThought(both));
    wait(notes().deleteThought(both));
    const auto stored = row(both);
    wait(archive().restoreThought(both));
    const auto back = row(both);
    EXPECT_FALSE(back.archived);
    EXPECT_FALSE(back.deleted);
    EXPECT_FALSE(back.archivedAt.has_value());
    EXPECT_EQ(back.version, stored.version + 1);
    EXPECT_EQ(back.title, stored.title);
    EXPECT_TRUE(back.lastWriterDeviceId.has_value());
}

TEST_F(Archive, RestoredInsightBringsBackTheSourcesDeletedWithItOnly) {
    auto [target, a, b] = insight();
    wait(notes().deleteThought(b));  // deleted on its own earlier: stays deleted
    wait(notes().deleteThought(target));
    ASSERT_TRUE(row(a).deleted);
    wait(archive().restoreThought(target));
    EXPECT_FALSE(row(target).deleted);
    EXPECT_FALSE(row(a).deleted);
    EXPECT_EQ(row(a).insightId, target);
    EXPECT_TRUE(row(b).deleted);
}

TEST_F(Archive, PermanentDeleteTombstonesAndClearsTheText) {
    const auto plain = note("Plain");
    wait(notes().archiveThought(plain));
    const auto version = row(plain).version;
    wait(archive().deletePermanently(plain));
    expectContentCleared(plain);
    EXPECT_TRUE(row(plain).archived);  // the tombstone keeps its archive state
    EXPECT_EQ(row(plain).version, version + 1);
    wait(archive().deletePermanently(plain));  // already deleted: no new version
    EXPECT_EQ(row(plain).version, version + 1);

    auto [target, a, b] = insight();
    wait(notes().archiveThought(target));
    wait(archive().deletePermanently(target));
    for (const auto id : {target, a, b}) {
        SCOPED_TRACE(id);
        expectContentCleared(id);
    }
}

TEST_F(Archive, DeleteManyIsOneTransaction) {
    auto [target, a, b] = insight();
    const auto plain = note("Plain");
    // The insight takes source a with it; a listed later must not get a second version.
    wait(archive().deleteManyPermanently({target, a, plain}));
    for (const auto id : {target, a, b, plain}) {
        expectContentCleared(id);
    }
    EXPECT_EQ(row(a).version, row(b).version);

    // A failure halfway rolls every row back.
    const auto first = note("First");
    const auto second = note("Second");
    wait(db->customUpdate(
        "CREATE TRIGGER fail_second BEFORE UPDATE OF deleted ON thoughts WHEN NEW.id = " +
            std::to_string(second) + " BEGIN SELECT RAISE(ABORT, 'refused'); END",
        {}, {}));
    EXPECT_ANY_THROW(wait(archive().deleteManyPermanently({first, second})));
    EXPECT_FALSE(row(first).deleted);
    EXPECT_EQ(row(first).title, "First");
}

TEST_F(Archive, ArchivedStreamFollowsTheFolderAndHidesSensitiveNotes) {
    const auto folder = wait(rivers().createRiver("Folder", 0));
    const auto top = note("Top");
    const auto inFolder = wait(notes().create("In folder", {.riverId = folder}));
    const auto secret = note("Secret");
    const auto liveNote = note("Live");
    for (const auto id : {top, inFolder, secret}) {
        wait(notes().archiveThought(id));
    }
    wait(notes().setThoughtSensitive(secret, true));

    std::vector<std::int64_t> ids;
    bool seen = false;
    auto subscription = container->listen(
        archivedThoughtsProvider, [&](const AsyncValue<std::vector<db::Thought>>& value) {
            if (const auto* rows = value.valueOrNull(); rows && !value.isLoading()) {
                ids.clear();
                for (const auto& r : *rows) {
                    ids.push_back(r.id);
                }
                seen = true;
            }
        });
    // With no folder selected the archive is the whole one: a note archived in a folder is
    // found there too; the locked sensitive note is not.
    ASSERT_TRUE(pumpUntil([&] { return seen; }));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{top, inFolder}));
    wait(vault().unlock());
    ASSERT_TRUE(pumpUntil([&] { return ids.size() == 3; }));
    container->notifier(notes::selectedRiverIdProvider)->select(folder);
    ASSERT_TRUE(pumpUntil([&] { return ids == std::vector<std::int64_t>{inFolder}; }));
    (void)liveNote;
}

}  // namespace
}  // namespace kestrova::archive
