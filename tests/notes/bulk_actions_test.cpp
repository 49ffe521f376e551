// Bulk actions over a selection: note-by-note writes that skip a note that fails, toasts that
// count what was done, an Undo that puts back exactly what changed, and a delete Undo that
// restores what the delete changed.
#include "notes/services/thought_bulk_actions.h"

#include <gtest/gtest.h>

#include <set>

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
    void markPendingArchiveExit(std::int64_t id, bool pending) override {
        if (pending) {
            pendingExits.insert(id);
        } else {
            pendingExits.erase(id);
        }
    }

    std::optional<bool> answer = true;
    std::vector<BulkToast> toasts;
    std::vector<std::string> asked;
    std::vector<std::int64_t> removed;
    std::set<std::int64_t> pendingExits;
};

TEST(BulkActions, PinAndArchiveGoNoteByNoteAndUndoExactlyWhatChanged) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    RecordingHost host;
    const auto a = wait(repo.create("a"));
    const auto b = wait(repo.create("b"));
    const auto c = wait(repo.create("c"));
    const auto pinned = [&](std::int64_t id) {
        return wait(repo.getThoughtById(id))->pinnedAt.has_value();
    };
    // A missing note is skipped: the others are pinned, and the toast counts only them.
    wait(bulkSetPinned(repo, host, {a, 9999, b}, true));
    ASSERT_EQ(host.toasts.size(), 1U);
    EXPECT_EQ(host.toasts[0].message, "2 notes pinned");
    EXPECT_FALSE(host.toasts[0].isError);
    EXPECT_TRUE(pinned(a) && pinned(b));
    const std::size_t before = host.toasts.size();
    wait(host.toasts[0].onAction());
    EXPECT_FALSE(pinned(a) || pinned(b));
    EXPECT_EQ(host.toasts.size(), before) << "a pin's undo shows no toast";

    // A note pinned before is left out of the count, and Undo leaves it pinned.
    wait(repo.pinThought(c));
    wait(bulkSetPinned(repo, host, {a, b, c}, true));
    EXPECT_EQ(host.toasts.back().message, "2 notes pinned");
    EXPECT_EQ(host.toasts.back().icon, "push_pin");
    wait(host.toasts.back().onAction());
    EXPECT_FALSE(pinned(a) || pinned(b));
    EXPECT_TRUE(pinned(c));

    // Every note pinned already: the toast says so, with nothing to undo.
    wait(bulkSetPinned(repo, host, {c}, true));
    EXPECT_EQ(host.toasts.back().message, "1 note pinned");
    EXPECT_FALSE(host.toasts.back().actionLabel);
    EXPECT_TRUE(pinned(c));

    // Every note failing says so, with the count of all that were asked for.
    wait(bulkSetPinned(repo, host, {9998, 9999}, false));
    EXPECT_EQ(host.toasts.back().message, "Unable to unpin 2 notes");
    EXPECT_TRUE(host.toasts.back().isError);

    wait(bulkArchive(repo, host, {9997, 9998, 9999}));
    EXPECT_EQ(host.toasts.back().message, "Unable to archive 3 notes");
    EXPECT_TRUE(host.toasts.back().isError);
    EXPECT_TRUE(host.pendingExits.empty()) << "the rows that failed come back into the list";

    wait(bulkArchive(repo, host, {a, 9999, b}));
    EXPECT_EQ(host.toasts.back().message, "2 notes archived");
    EXPECT_EQ(host.removed, (std::vector<std::int64_t>{a, b})) << "the failed note stays selected";
    EXPECT_EQ(host.pendingExits, (std::set<std::int64_t>{a, b}));
    EXPECT_TRUE(wait(repo.getThoughtById(b))->archived);
    wait(host.toasts.back().onAction());
    EXPECT_EQ(host.toasts.back().message, "Archive undone");
    EXPECT_FALSE(wait(repo.getThoughtById(a))->archived);
    EXPECT_FALSE(wait(repo.getThoughtById(b))->archived);
    EXPECT_TRUE(host.pendingExits.empty());

    // An undo that cannot put every note back says so; the note it could restore is back.
    wait(bulkArchive(repo, host, {a, b}));
    wait(db->customUpdate("DELETE FROM thoughts WHERE id = ?", {a}, {{"thoughts"}}));
    wait(host.toasts.back().onAction());
    EXPECT_EQ(host.toasts.back().message, "Unable to undo the whole archive");
    EXPECT_TRUE(host.toasts.back().isError);
    EXPECT_FALSE(wait(repo.getThoughtById(b))->archived);
}

// Pinned notes are listed by the time they were pinned: an unpin's Undo pins each note again at
// its own old time, so the pinned notes come back in their order, not at the top.
TEST(BulkActions, AnUnpinsUndoPutsEachNoteBackAtItsPinTime) {
    auto db = openTestDatabase();
    DateTime now = DateTime::fromSeconds(1'760'000'000);
    ThoughtsRepository repo(*db, {.clock = [&] { return now; }});
    RecordingHost host;
    const auto a = wait(repo.create("a"));
    const auto b = wait(repo.create("b"));
    const auto c = wait(repo.create("c"));
    const auto pinTime = [&](std::int64_t id) { return wait(repo.getThoughtById(id))->pinnedAt; };
    wait(repo.pinThought(a));
    now = DateTime::fromSeconds(1'760'000'100);
    wait(repo.pinThought(b));
    now = DateTime::fromSeconds(1'760'000'200);
    wait(bulkSetPinned(repo, host, {a, b, c}, false));
    EXPECT_EQ(host.toasts.back().message, "2 notes unpinned") << "c was not pinned";
    EXPECT_EQ(host.toasts.back().icon, "push_pin_outlined");
    EXPECT_FALSE(pinTime(a) || pinTime(b));
    now = DateTime::fromSeconds(1'760'000'300);
    wait(host.toasts.back().onAction());
    EXPECT_EQ(pinTime(a), DateTime::fromSeconds(1'760'000'000));
    EXPECT_EQ(pinTime(b), DateTime::fromSeconds(1'760'000'100));
    EXPECT_FALSE(pinTime(c)) << "the note that was not pinned stays unpinned";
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
