// Bulk actions over a selection: all-or-nothing writes, toasts, an Undo that puts back exactly
// what changed, and a delete Undo that restores what the delete changed.
#include "notes/services/thought_bulk_actions.h"

#include <gtest/gtest.h>

#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

class RecordingHost : public BulkActionHost {
  public:
    bool canShowToasts() override { return true; }
    void showToast(BulkToast toast) override { toasts.push_back(std::move(toast)); }
    Task<std::optional<bool>> confirm(std::string title, std::string text) override {
        asked.push_back(title + " / " + text);
        co_return answer;
    }
    void removeFromSelection(const std::vector<std::int64_t>& ids) override {
        removed.insert(removed.end(), ids.begin(), ids.end());
    }
    void markPendingArchiveExit(std::int64_t, bool) override {}

    std::optional<bool> answer = true;
    std::vector<BulkToast> toasts;
    std::vector<std::string> asked;
    std::vector<std::int64_t> removed;
};

TEST(BulkActions, PinAndArchiveAreAllOrNothingWithExactUndo) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    RecordingHost host;
    const auto a = wait(repo.create("a"));
    const auto b = wait(repo.create("b"));
    const auto c = wait(repo.create("c"));
    const auto pinned = [&](std::int64_t id) {
        return wait(repo.getThoughtById(id))->pinnedAt.has_value();
    };
    // A missing note fails the whole group: nothing is pinned, and the toast says so.
    wait(bulkSetPinned(repo, host, {a, 9999, b}, true));
    ASSERT_EQ(host.toasts.size(), 1U);
    EXPECT_EQ(host.toasts[0].message, "Unable to pin 3 notes");
    EXPECT_TRUE(host.toasts[0].isError);
    EXPECT_FALSE(pinned(a));
    EXPECT_FALSE(pinned(b));

    // Undo leaves a note that was pinned before pinned.
    wait(repo.pinThought(c));
    wait(bulkSetPinned(repo, host, {a, b, c}, true));
    EXPECT_EQ(host.toasts.back().message, "3 notes pinned");
    EXPECT_TRUE(pinned(a) && pinned(b) && pinned(c));
    wait(host.toasts.back().onAction());
    EXPECT_FALSE(pinned(a));
    EXPECT_FALSE(pinned(b));
    EXPECT_TRUE(pinned(c));

    wait(bulkArchive(repo, host, {a, 9999, b}));
    EXPECT_EQ(host.toasts.back().message, "Unable to archive 3 notes");
    EXPECT_FALSE(wait(repo.getThoughtById(a))->archived);
    wait(bulkArchive(repo, host, {a, b}));
    EXPECT_EQ(host.toasts.back().message, "2 notes archived");
    EXPECT_EQ(host.removed, (std::vector<std::int64_t>{a, b}));
    EXPECT_TRUE(wait(repo.getThoughtById(b))->archived);
    wait(host.toasts.back().onAction());
    EXPECT_EQ(host.toasts.back().message, "Archive undone");
    EXPECT_FALSE(wait(repo.getThoughtById(a))->archived);
    EXPECT_FALSE(wait(repo.getThoughtById(b))->archived);
}

TEST(BulkActions, DeleteUndoBringsBackAnInsightWithItsSources) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    RecordingHost host;
    const auto insight = wait(repo.create("insight"));
    const auto source = wait(repo.create("source"));
    wait(db->customUpdate("UPDATE thoughts SET is_insight = 1 WHERE id = ?", {insight},
                          {{"thoughts"}}));
    wait(
        db->customUpdate("UPDATE thoughts SET insight_id = ?, source_citation_number = 1 "
                         "WHERE id = ?",
                         {insight, source}, {{"thoughts"}}));
    host.answer = std::nullopt;  // dialog closed: nothing deleted
    wait(bulkDelete(repo, host, {insight}));
    EXPECT_FALSE(wait(repo.getThoughtById(insight))->deleted);
    EXPECT_NE(host.asked.back().find("takes its sources with it"), std::string::npos);

    host.answer = true;
    wait(bulkDelete(repo, host, {insight}));
    EXPECT_EQ(host.toasts.back().message, "1 note deleted");
    EXPECT_TRUE(wait(repo.getThoughtById(source))->deleted);
    wait(host.toasts.back().onAction());
    EXPECT_EQ(host.toasts.back().message, "Delete undone");
    EXPECT_FALSE(wait(repo.getThoughtById(insight))->deleted);
    EXPECT_FALSE(wait(repo.getThoughtById(source))->deleted);

    // Deleting a lone source detaches it; undo reattaches it and restores the insight flag.
    wait(bulkDelete(repo, host, {source}));
    EXPECT_FALSE(wait(repo.getThoughtById(insight))->isInsight);
    wait(host.toasts.back().onAction());
    const db::Thought back = *wait(repo.getThoughtById(source));
    EXPECT_EQ(back.insightId, insight);
    EXPECT_EQ(back.sourceCitationNumber, 1);
    EXPECT_TRUE(wait(repo.getThoughtById(insight))->isInsight);

    // A note removed outright in the meantime cannot come back: no false "Delete undone".
    wait(bulkDelete(repo, host, {source}));
    wait(db->customUpdate("DELETE FROM thoughts WHERE id = ?", {source}, {{"thoughts"}}));
    wait(host.toasts.back().onAction());
    EXPECT_EQ(host.toasts.back().message, "Unable to undo the whole delete");
}

}  // namespace
}  // namespace kestrova::notes
