// The editor's holders in a container: the services an editor borrows and the watched rows.
#include <gtest/gtest.h>

#include "core/state/provider_container.h"
#include "db/database_provider.h"
#include "editor_state_support.h"
#include "features/festive/festive_providers.h"
#include "features/thought_editor/providers/thought_editor_providers.h"

namespace kestrova::thought_editor {
namespace {

// Adds a shared handle to the fixture's database, so that a container and the fixture's own
// helpers work on the same data.
class EditorProvidersTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    // The empty deleter leaves ownership with the fixture: dropping the last handle frees nothing,
    // and without it the database would be deleted twice.
    std::shared_ptr<db::AppDatabase> shared{db.get(), [](db::AppDatabase*) {}};
};

TEST_F(EditorProvidersTest, ServicesComeFromTheContainer) {
    ProviderContainer container({databaseProvider.overrideWithValue(shared)});
    const ThoughtEditorServices services = readThoughtEditorServices(container);
    EXPECT_EQ(services.database, db.get());
    // The drafts store is used through this pointer further down, so a null has to stop the test
    // here.
    ASSERT_NE(services.drafts, nullptr);
    ASSERT_NE(services.history, nullptr);
    // The editor borrows the very object the container holds, not a second one with its own list
    // of writes.
    EXPECT_EQ(services.pendingWrites, container.read(pendingNoteWritesProvider).get());
    EXPECT_NE(services.scrollOffsets, nullptr);
    EXPECT_NE(services.inputRole, nullptr);
    EXPECT_NE(services.activity, nullptr);

    // The stores work on the container's database.
    const auto id = createNote("Title\nbody");
    // Saved through the service and read back through the fixture, which only works if both use
    // the same database.
    wait(services.drafts->saveDraft({"Title", "draft", "", "markdown", "draft"}, id));
    EXPECT_EQ(draft(id)->draftBody, "draft");
}

TEST_F(EditorProvidersTest, FestiveReadingFollowsTheFestiveState) {
    ProviderContainer container({databaseProvider.overrideWithValue(shared)});
    const ThoughtEditorServices services = readThoughtEditorServices(container);
    // An empty function would throw when called, so its presence is checked first.
    ASSERT_TRUE(services.readFestive);
    // Off until the festive layer has read the preferences.
    EXPECT_FALSE(services.readFestive().enabled);

    // The enabled flag is not set here; the check after set() relies on it being on by default.
    festive::Festive halloween;
    halloween.eventId = std::string(festive::kHalloween);
    halloween.phase = festive::FestivePhase::season;
    // The services were read before this change, so a new answer can only come from looking at the
    // state on each call.
    container.notifier(festive::festiveProvider)->set(halloween);
    EXPECT_TRUE(services.readFestive().enabled);
    EXPECT_TRUE(services.readFestive().halloween) << "read at the time of the word, not copied";

    // Event and phase still say Halloween, so this shows that the enabled flag alone is enough to
    // turn the reading off.
    halloween.enabled = false;
    container.notifier(festive::festiveProvider)->set(halloween);
    EXPECT_FALSE(services.readFestive().halloween) << "no ghost while the layer is off";
}

}  // namespace
}  // namespace kestrova::thought_editor
