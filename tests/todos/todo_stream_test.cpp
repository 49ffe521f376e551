// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The board's notes stream over a fresh database: archived, deleted and hidden notes stay off.
#include <gtest/gtest.h>

#include <set>

#include "../core/async/async_test_support.h"
#include "features/todos/providers/todo_providers.h"
#include "notes/provider_fixture.h"

namespace kestrova::todos {
namespace {

using kestrova::testing::pumpUntil;
using notes::testing::Providers;
using notes::testing::wait;

TEST_F(Providers, TodoStreamLeavesOutArchivedDeletedAndHiddenNotesUntilShown) {
    start();
    notes::NewThoughtFields task;
    task.isTask = true;
    const auto plain = wait(notes().create("Plain task", task));
    const auto archived = wait(notes().create("Archived", task));
    const auto deleted = wait(notes().create("Deleted", task));
    const auto sensitiveNote = wait(notes().create("Secret", task));
    wait(notes().archiveThought(archived));
    wait(notes().deleteThought(deleted));
    wait(notes().setThoughtSensitive(sensitiveNote, true));

    std::set<std::int64_t> latest;
    bool seen = false;
    auto subscription = container->listen(
        todoThoughtsProvider, [&](const AsyncValue<std::vector<db::Thought>>& value) {
            if (const auto* rows = value.valueOrNull(); rows && !value.isLoading()) {
                latest.clear();
                for (const auto& r : *rows) {
                    latest.insert(r.id);
                }
                seen = true;
            }
        });
    ASSERT_TRUE(pumpUntil([&] { return seen; }));
    EXPECT_EQ(latest, std::set<std::int64_t>{plain});
    wait(vault().unlock());
    ASSERT_TRUE(pumpUntil([&] { return latest.size() == 2; }));
    EXPECT_TRUE(latest.contains(sensitiveNote));
}

}  // namespace
}  // namespace kestrova::todos
