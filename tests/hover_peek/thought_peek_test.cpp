// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The peek lookup over a fresh database: by id and by sync id through indexes, archived notes
// found, deleted, unknown and hidden ones not, and a card's data refreshed when the vault opens.
#include <gtest/gtest.h>

#include <sstream>

#include "../core/async/async_test_support.h"
#include "features/hover_peek/services/thought_peek.h"
#include "notes/provider_fixture.h"

namespace kestrova::peek {
namespace {

using kestrova::testing::pumpUntil;
using notes::testing::Providers;
using notes::testing::wait;
using sensitive::SensitiveAccess;

class Peek : public Providers {
  protected:
    Peek() { start(); }
    std::optional<ThoughtPeekData> load(std::string ref,
                                        SensitiveAccess access = SensitiveAccess::hidden()) {
        return wait(loadThoughtPeek(*db, std::move(ref), access));
    }
    std::string syncIdOf(std::int64_t id) {
        const auto& t = db->thoughts();
        return wait(db->selectSingle(t, {.where = t.id.equals(id)})).syncId.value_or("");
    }
};

TEST_F(Peek, FindsByIdOrSyncIdWithItsFolder) {
    const auto folder = wait(rivers().createRiver("Work", 0xFF336699u));
    const auto id =
        wait(notes().create("Plan", {.body = "step one\n\nstep two", .riverId = folder}));
    wait(notes().archiveThought(id));
    wait(db->customUpdate("UPDATE thoughts SET sync_id = 'sync-abc' WHERE id = ?", {id},
                          {{"thoughts"}}));

    for (const std::string& ref : {std::to_string(id), std::string(" sync-abc ")}) {
        SCOPED_TRACE(ref);
        const auto data = load(ref);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->id, id);
        EXPECT_EQ(data->title, "Plan");
        EXPECT_EQ(data->riverName, "Work");
        EXPECT_EQ(data->riverColor, 0xFF336699u);
        EXPECT_TRUE(data->updatedAt.has_value());
    }
    // A sync id that happens to be decimal still finds its note.
    const auto other = wait(notes().create("Other"));
    wait(db->customUpdate("UPDATE thoughts SET sync_id = '77777' WHERE id = ?", {other},
                          {{"thoughts"}}));
    EXPECT_EQ(load("77777")->id, other);
    EXPECT_FALSE(load("   ").has_value());
    EXPECT_FALSE(load("424242").has_value());
    EXPECT_FALSE(load("0" + std::to_string(id)).has_value());  // not how the id is written
}

TEST_F(Peek, BothLookupsUseAnIndex) {
    for (const std::string& ref : {std::string("12"), std::string("sync-abc")}) {
        for (const auto access : {SensitiveAccess::hidden(), SensitiveAccess::shown()}) {
            auto query = peekQueryFor(ref, access);
            const auto plan = wait(db->customSelect("EXPLAIN QUERY PLAN " + query.sql, query.args));
            std::string detail;
            bool keyed = true;
            for (const auto& row : plan) {
                const auto line = row.read<std::string>("detail");
                detail += line + "\n";
                // Every read of the notes (t, s) goes by row id or by the sync id's index.
                std::istringstream words(line);
                std::string verb, table;
                words >> verb >> table;
                if ((verb == "SCAN" || verb == "SEARCH") && (table == "t" || table == "s") &&
                    line.find("PRIMARY KEY") == std::string::npos &&
                    line.find("idx_thoughts_sync_id") == std::string::npos) {
                    keyed = false;
                }
            }
            EXPECT_TRUE(keyed) << detail;
        }
    }
}

TEST_F(Peek, DeletedUnknownAndHiddenNotesAreNotFoundUntilShown) {
    const auto secretFolder = wait(rivers().createRiver("Private", 0));
    const auto child = wait(rivers().createRiver("Child", 0, secretFolder));
    wait(rivers().updateRiverDetails(secretFolder, {"Private", 0, false, true}));
    const auto flagged = wait(notes().create("Flagged"));
    wait(notes().setThoughtSensitive(flagged, true));
    const auto nested = wait(notes().create("Nested", {.riverId = child}));
    const auto gone = wait(notes().create("Gone"));
    wait(notes().deleteThought(gone));

    for (const auto id : {flagged, nested}) {
        EXPECT_FALSE(load(std::to_string(id)).has_value());
        EXPECT_TRUE(load(std::to_string(id), SensitiveAccess::shown()).has_value());
    }
    EXPECT_FALSE(load(std::to_string(gone), SensitiveAccess::shown()).has_value());

    // The provider recomputes an open card's data when the vault opens.
    std::optional<std::optional<ThoughtPeekData>> latest;
    auto subscription = container->listen(
        thoughtPeekProvider(std::to_string(flagged)),
        [&](const AsyncValue<std::optional<ThoughtPeekData>>& value) {
            if (const auto* data = value.valueOrNull(); data && !value.isLoading()) {
                latest = *data;
            }
        });
    ASSERT_TRUE(pumpUntil([&] { return latest.has_value(); }));
    EXPECT_FALSE(latest->has_value());
    wait(vault().unlock());
    ASSERT_TRUE(pumpUntil([&] { return latest->has_value(); }));
    EXPECT_EQ((*latest)->title, "Flagged");
}

TEST_F(Peek, EmptyTitleReadsUntitledAndEmptyTextGivesNoPreview) {
    const auto id = wait(notes().create(""));
    const auto data = load(std::to_string(id));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->title, "Untitled");
    EXPECT_EQ(data->preview, "");
    EXPECT_FALSE(data->riverName.has_value());
}

}  // namespace
}  // namespace kestrova::peek
