// The credits a chat's cloud replies have cost, in the model bar over a real container and
// database: shown for the open conversation and following each reply's cost as it is written.
#include "composer_rig.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/ai/chat/widgets/ai_chat_composer_wiring.h"
#include "features/ai/runtime/providers/local_ai_providers.h"

namespace kestrova::ai::testing {
namespace {

// Writes assistant replies straight into the database and waits for the bar's text to change, with
// no refresh call in between. The container is handed the same db that reply() writes to, so a row
// inserted by a test reaches the bar through the providers. The chats are inserted before a test
// switches to them.
class CreditsUsedUi : public ComposerUi {
  protected:
    void SetUp() override {
        ComposerUi::SetUp();
        // A skip in the base SetUp only leaves that function, so it is checked again before prefs
        // and db are used.
        if (IsSkipped())
            return;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            preferencesStoreProvider.overrideWithValue(prefs),
            databaseProvider.overrideWithValue(db),
            llamaAvailableProvider.overrideWithValue(false),
            // The bar shows with something to choose: the cloud's models.
            cloudAiAvailableProvider.overrideWithValue(true),
        });
    }
    void TearDown() override {
        ComposerUi::TearDown();
        // Goes after the base teardown, because the composer's sources are built on this
        // container.
        container.reset();
    }
    // The SQL is raw text, so the call also names the table it writes and the kind of change.
    void reply(const std::string& conversation, std::int64_t costNanoUsd) {
        wait(db->customInsert(
            "INSERT INTO ai_chat_messages (conversation_id, role, content, status, created_at, "
            "updated_at, cloud_cost_nanousd) VALUES (?, 'assistant', 'ok', 'complete', 1, 1, ?)",
            {db::SqlValue(conversation), db::SqlValue(costNanoUsd)},
            {{"ai_chat_messages", db::UpdateKind::insert}}));
    }

    std::unique_ptr<ProviderContainer> container;
};

TEST_F(CreditsUsedUi, TheOpenChatsCreditsFollowItsReplies) {
    exec("INSERT INTO ai_chats (conversation_id, version) VALUES ('c1', 1)");
    exec("INSERT INTO ai_chats (conversation_id, version) VALUES ('c2', 1)");
    reply("c1", 600'000);
    reply("c2", 100'000);
    open(appComposerSources(*container, {}, {}));
    EXPECT_FALSE(composer->modelBar().creditsText()) << "a new chat has used nothing";

    wait(controller->switchConversation("c1"));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return composer->modelBar().creditsText() == "3 credits"; }, 3000))
        << composer->modelBar().creditsText().value_or("none");
    // c1 stays open: 600,000 + 400,000 = 1,000,000 nano-dollars show as 5 credits where 600,000
    // showed as 3, which fits 200,000 a credit.
    reply("c1", 400'000);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return composer->modelBar().creditsText() == "5 credits"; }, 3000))
        << "the bar follows a reply's cost once it is written";

    // At that rate 100,000 is half a credit, shown as "<1 credit"; c1's million must not be
    // counted in.
    wait(controller->switchConversation("c2"));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return composer->modelBar().creditsText() == "<1 credit"; }, 3000))
        << composer->modelBar().creditsText().value_or("none");
}

}  // namespace
}  // namespace kestrova::ai::testing
