// The one-time move of markdown-only notes to the full stored form.
#include "notes/services/markdown_migration_service.h"

#include <gtest/gtest.h>

#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

std::int64_t insertMarkdown(db::AppDatabase& db, const std::string& body, bool isTask,
                            bool withDue = false) {
    return wait(db.customInsert(
        "INSERT INTO thoughts (body, body_format, is_task, due_date) VALUES (?, 'markdown', ?, ?)",
        {body, std::int64_t{isTask ? 1 : 0}, withDue ? db::SqlValue(std::int64_t{100}) : nullptr},
        {{"thoughts"}}));
}

TEST(MarkdownMigration, MigratesInBatchesAndFixesChecklistTasks) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).transactions, 0);
    const std::string body = "Line one  \n- [ ] buy milk";
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 15; ++i) {
        ids.push_back(insertMarkdown(*db, "note " + std::to_string(i), false));
    }
    const auto checklist = insertMarkdown(*db, body, true);
    const auto dated = insertMarkdown(*db, body, true, true);
    const auto plainTask = insertMarkdown(*db, "just text", true);
    insertMarkdown(*db, "   ", false);  // not selected

    const auto stats = wait(MarkdownMigrationService(*db).run());
    EXPECT_EQ(stats.transactions, 3);  // 8, 8 and 2
    EXPECT_EQ(stats.written, 18);
    const db::Thought migrated = *wait(notes.getThoughtById(checklist));
    EXPECT_EQ(migrated.body, body);
    EXPECT_EQ(migrated.bodyFormat, "superdoc");
    EXPECT_FALSE(migrated.isTask);
    EXPECT_EQ(migrated.version, 2);
    EXPECT_TRUE(wait(notes.getThoughtById(dated))->isTask);
    EXPECT_TRUE(wait(notes.getThoughtById(plainTask))->isTask);
    EXPECT_EQ(wait(MarkdownMigrationService(*db).run()).written, 0);
}

}  // namespace
}  // namespace kestrova::notes
