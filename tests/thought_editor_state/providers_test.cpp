// The editor's holders in a container: the services an editor borrows and the watched rows.
#include <gtest/gtest.h>

#include "core/state/provider_container.h"
#include "db/database_provider.h"
#include "editor_state_support.h"
#include "features/thought_editor/providers/thought_editor_providers.h"

namespace kestrova::thought_editor {
namespace {

class EditorProvidersTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    std::shared_ptr<db::AppDatabase> shared{db.get(), [](db::AppDatabase*) {}};
};

TEST_F(EditorProvidersTest, ServicesComeFromTheContainer) {
    ProviderContainer container({databaseProvider.overrideWithValue(shared)});
    const ThoughtEditorServices services = readThoughtEditorServices(container);
    EXPECT_EQ(services.database, db.get());
    ASSERT_NE(services.drafts, nullptr);
    ASSERT_NE(services.history, nullptr);
    EXPECT_EQ(services.pendingWrites, container.read(pendingNoteWritesProvider).get());
    EXPECT_NE(services.scrollOffsets, nullptr);
    EXPECT_NE(services.inputRole, nullptr);
    EXPECT_NE(services.activity, nullptr);

    // The stores work on the container's database.
    const auto id = createNote("Title\nbody");
    wait(services.drafts->saveDraft({"Title", "draft", "", "markdown", "draft"}, id));
    EXPECT_EQ(draft(id)->draftBody, "draft");
}

}  // namespace
}  // namespace kestrova::thought_editor
