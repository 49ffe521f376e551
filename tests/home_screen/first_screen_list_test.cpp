// The home list's holder at start-up: the first list of a container starts with its first
// screenful (and the whole count), then the whole list; later lists, and a first list whose view
// was left scrolled, are whole from their first value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include "../core/async/async_test_support.h"
#include "features/home_screen/logic/scroll_offsets.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "notes/provider_fixture.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::notes {
namespace {

using kestrova::testing::pumpUntil;
using testing::Providers;
using testing::wait;

// Each test writes its notes before calling listen(), so the list is first heard with them in
// place. The listener appends to values, and the tests pump until the newest entry is whole, then
// look back through the recorded ones.
class FirstScreenList : public Providers {
  protected:
    // Notes at Home.
    std::vector<std::int64_t> addHomeNotes(int count) {
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(wait(notes().create("note " + std::to_string(i))));
        }
        return ids;
    }
    void listen() {
        subscription = container->listen(
            activeThoughtsProvider,
            [this](const AsyncValue<ListedThoughts>& value) {
                // States without a value or without notes are not recorded, so values.front() is
                // the first real list and idsOf() can dereference notes unchecked.
                if (const auto* listed = value.valueOrNull(); listed && listed->notes) {
                    values.push_back(*listed);
                }
            },
            true);
    }
    // Judges the newest value only. The total alone would not do, since a partial first list
    // already carries the whole count. False while values is empty, so it can be polled from the
    // start and after a clear().
    bool wholeOf(std::size_t count) const {
        return !values.empty() && values.back().complete() && values.back().total == count;
    }
    static std::vector<std::int64_t> idsOf(const ListedThoughts& listed) {
        std::vector<std::int64_t> ids;
        for (const db::Thought& note : *listed.notes) {
            ids.push_back(note.id);
        }
        return ids;
    }

    std::vector<ListedThoughts> values;
    // Declared after values, so it is destroyed before the vector its callback writes to.
    ProviderSubscription subscription;
};

TEST_F(FirstScreenList, StartsWithTheFirstScreenfulThenTheWholeList) {
    start();
    const auto ids = addHomeNotes(kFirstScreenRows + 36);
    listen();
    ASSERT_TRUE(pumpUntil([&] { return wholeOf(ids.size()); }));
    // The pump ends on a whole list, so a partial one before it needs at least two recorded
    // values.
    ASSERT_GE(values.size(), 2U);
    const ListedThoughts& first = values.front();
    EXPECT_FALSE(first.complete());
    EXPECT_EQ(first.total, ids.size());
    const auto whole = idsOf(values.back());
    ASSERT_EQ(whole.size(), ids.size());
    // Compared with the front of the whole list rather than with the ids as created, so the sort
    // order does not matter here.
    EXPECT_EQ(idsOf(first),
              std::vector<std::int64_t>(whole.begin(), whole.begin() + kFirstScreenRows));

    // Another view, and Home again, are whole lists from their first value.
    const auto folder = wait(rivers().createRiver("Folder", 0));
    wait(notes().create("filed", {.riverId = folder}));
    values.clear();
    container->notifier(selectedRiverIdProvider)->select(folder);
    ASSERT_TRUE(pumpUntil([&] { return wholeOf(1); }));
    // Drops the folder's list, so the loop below judges what arrives after the switch back to
    // Home.
    values.clear();
    container->notifier(selectedRiverIdProvider)->select(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return wholeOf(ids.size()); }));
    for (const ListedThoughts& value : values) {
        EXPECT_TRUE(value.complete());
    }
}

TEST_F(FirstScreenList, AViewLeftScrolledStartsWhole) {
    start();
    const auto ids = addHomeNotes(kFirstScreenRows + 6);
    // Stored before listen(), so the first list can take it into account. The empty key is the
    // same value that selects Home. With 6 notes more than a first screenful, a partial start
    // would show up in the loop.
    prefs->setString(home::kScrollOffsetsKey, home::encodeScrollOffsets({{std::nullopt, 900.0}}));
    listen();
    ASSERT_TRUE(pumpUntil([&] { return wholeOf(ids.size()); }));
    for (const ListedThoughts& value : values) {
        EXPECT_TRUE(value.complete());
    }
}

TEST_F(FirstScreenList, AShortListIsWholeAtOnceAndFollowsWrites) {
    start();
    addHomeNotes(3);
    listen();
    ASSERT_TRUE(pumpUntil([&] { return wholeOf(3); }));
    // The pump looked at the newest value; this checks that the very first one was whole too.
    EXPECT_TRUE(values.front().complete());
    wait(notes().create("one more"));
    ASSERT_TRUE(pumpUntil([&] { return wholeOf(4); }));
}

TEST_F(FirstScreenList, ASaveOfANotePatchesItsRowAndAMoveInTheOrderReadsTheWholeList) {
    start();
    const auto ids = addHomeNotes(kFirstScreenRows + 6);
    listen();
    ASSERT_TRUE(pumpUntil([&] { return wholeOf(ids.size()); }));
    const auto order = idsOf(values.back());
    // Kept for two uses: the wait below ends once the newest value holds a different list, and the
    // unedited rows are checked against these titles.
    const SharedThoughts before = values.back().notes;

    // The editor's save of one note: the list before with that row replaced, in place.
    const std::int64_t edited = ids[3];
    auto row = wait(notes().getThoughtById(edited));
    ASSERT_TRUE(row);
    row->title = "Edited";
    row->body = "Edited\nnew text";
    wait(notes().updateThought(*row));
    ASSERT_TRUE(pumpUntil([&] { return values.back().notes != before; }));
    // A reference into values, which may move when the listener appends, so it is last used before
    // the next pump.
    const ListedThoughts& patched = values.back();
    EXPECT_EQ(patched.patchedIds, std::vector<std::int64_t>{edited});
    EXPECT_EQ(idsOf(patched), order);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const db::Thought& note = (*patched.notes)[i];
        EXPECT_EQ(note.title.value_or(""),
                  order[i] == edited ? "Edited" : (*before)[i].title.value_or(""));
    }

    // Rows that move (a pin), leave (an archive) or join the list are read whole.
    const auto rereads = [&](auto write, std::size_t count) {
        // Taken before the write, so the wait cannot end on the list already there.
        const SharedThoughts last = values.back().notes;
        write();
        EXPECT_TRUE(pumpUntil([&] { return values.back().notes != last; }));
        EXPECT_TRUE(values.back().patchedIds.empty());
        EXPECT_EQ(values.back().notes->size(), count);
    };
    // The steps build on each other: the pin keeps the count and is seen by the first row, the
    // archive leaves kFirstScreenRows + 5 notes, and the unarchive brings back + 6.
    rereads([&] { wait(notes().pinThought(ids[0])); }, ids.size());
    EXPECT_EQ(values.back().notes->front().id, ids[0]);
    rereads([&] { wait(notes().archiveThought(ids[1])); }, ids.size() - 1);
    rereads([&] { wait(notes().unarchiveThought(ids[1])); }, ids.size());
}

}  // namespace
}  // namespace kestrova::notes
