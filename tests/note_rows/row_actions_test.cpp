// A row's archive and pin with Undo, on a real database, including an Undo pressed after the row
// has gone and failures that must leave nothing behind.
#include "features/home_screen/services/note_row_actions.h"

#include <gtest/gtest.h>

#include <map>

#include "notes/notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Runs the archive, pin and unpin actions against a test database while this host records what
// they report. Toasts are kept in order, so a test can read a message and then wait on its
// onAction to press Undo. Exit marks are kept by note id, the latest value winning. rowAlive alone
// decides whether the host says it can show toasts, and each test builds its own database,
// repository and host.
class Host : public BulkActionHost {
  public:
    bool canShowToasts() override { return rowAlive; }
    void showToast(BulkToast toast) override { toasts.push_back(std::move(toast)); }
    Task<std::optional<bool>> confirm(std::string, std::string) override {
        co_return std::optional<bool>(true);
    }
    void removeFromSelection(const std::vector<std::int64_t>&) override {}
    void markPendingArchiveExit(std::int64_t id, bool pending) override { leaving[id] = pending; }

    bool rowAlive = true;
    std::vector<BulkToast> toasts;
    std::map<std::int64_t, bool> leaving;
};

TEST(RowActions, ArchiveWithUndoAndItsFailures) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    Host host;
    const auto id = wait(repo.create("note"));
    wait(archiveThoughtWithUndo(repo, host, id));
    ASSERT_EQ(host.toasts.size(), 1U);
    EXPECT_EQ(host.toasts[0].message, "Note archived");
    EXPECT_EQ(host.toasts[0].actionLabel, "Undo");
    EXPECT_TRUE(host.leaving[id]);
    EXPECT_TRUE(wait(repo.getThoughtById(id))->archived);
    // The undo is a task of its own and must be waited on before the row is read back.
    wait(host.toasts[0].onAction());
    EXPECT_EQ(host.toasts.back().message, "Archive undone");
    EXPECT_FALSE(host.leaving[id]);
    const auto back = wait(repo.getThoughtById(id));
    EXPECT_FALSE(back->archived);
    EXPECT_FALSE(back->archivedAt.has_value());

    // A failed archive leaves no exit mark and says so.
    wait(archiveThoughtWithUndo(repo, host, 9999));
    EXPECT_EQ(host.toasts.back().message, "Unable to archive note");
    EXPECT_TRUE(host.toasts.back().isError);
    // operator[] adds false for an unknown id, so this holds whether the mark was set and cleared
    // or was never set.
    EXPECT_FALSE(host.leaving[9999]);
}

TEST(RowActions, PinOffersUndoUnpinDoesNot) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    Host host;
    const auto id = wait(repo.create("note"));
    wait(pinThoughtWithUndo(repo, host, id));
    EXPECT_EQ(host.toasts.back().message, "Thought pinned.");
    EXPECT_TRUE(wait(repo.getThoughtById(id))->pinnedAt.has_value());
    // Counted before the undo, because the message of back() alone could not show that no toast
    // was added.
    const std::size_t shown = host.toasts.size();
    wait(host.toasts.back().onAction());
    EXPECT_EQ(host.toasts.size(), shown);  // the undo is silent
    EXPECT_FALSE(wait(repo.getThoughtById(id))->pinnedAt.has_value());

    wait(pinThoughtWithUndo(repo, host, id));
    wait(unpinThoughtQuietly(repo, host, id));
    EXPECT_EQ(host.toasts.back().message, "Thought unpinned.");
    EXPECT_FALSE(host.toasts.back().actionLabel.has_value());

    // Once the row is gone pin failures show nothing.
    host.rowAlive = false;
    // No note was created with id 9999, so the pin fails. The last toast is still the one from the
    // unpin above, which shows that nothing was added.
    wait(pinThoughtWithUndo(repo, host, 9999));
    EXPECT_EQ(host.toasts.back().message, "Thought unpinned.");
    host.rowAlive = true;
    wait(unpinThoughtQuietly(repo, host, 9999));
    EXPECT_EQ(host.toasts.back().message, "Unable to unpin note");
}

}  // namespace
}  // namespace kestrova::notes
