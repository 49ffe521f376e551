// Bulk actions over a selection: partial failures, toasts and a delete Undo that restores what
// the delete changed.
#include "features/home_screen/services/thought_bulk_actions.h"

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

TEST(BulkActions, PinSkipsFailuresAndUndoesTheRest) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    RecordingHost host;
    const auto a = wait(repo.create("a"));
    const auto b = wait(repo.create("b"));
    wait(bulkSetPinned(repo, host, {a, 9999, b}, true));
    ASSERT_EQ(host.toasts.size(), 1U);
    EXPECT_EQ(host.toasts[0].message, "2 notes pinned");
    EXPECT_TRUE(host.removed.empty());
    wait(host.toasts[0].onAction());
    EXPECT_FALSE(wait(repo.getThoughtById(a))->pinnedAt.has_value());

    wait(bulkArchive(repo, host, {9998, 9999, 9997}));
    EXPECT_EQ(host.toasts.back().message, "Unable to archive 3 notes");
    EXPECT_TRUE(host.toasts.back().isError);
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
