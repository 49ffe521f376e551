// The composed application over a fresh profile whose model comes from the hub stand-in (the
// fixture's overrides handed in through the launch options): its container downloads and
// verifies the model, and the run coordinator's composer answers a question with a reply stored
// in the profile's database. The chat panel that types the question joins this later.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <glibmm/main.h>

#include "ai_reply_engine/hub_model_fixture.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/app_ui_support.h"
#include "app/ui/main_app.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

// Drives a composed application end to end: GTK and the main context come up first, then the
// container downloads the one offered model, the composer selects it and submits a question, and
// the outcome is read back with SQL from the application's own database. The steps are strictly
// ordered, since each waits for its task to complete before the next begins. The text helper reads
// the first column of the first row and turns both an empty result and an SQL NULL into the string
// "NULL", so a missing reply becomes a value the test can compare.
std::string firstText(MainApp& app, std::string sql) {
    const auto rows = runUntilComplete(app.container().read(databaseProvider)->customSelect(sql));
    if (rows.empty() || db::isSqlNull(rows.at(0).value(0))) {
        return "NULL";
    }
    return db::readAs<std::string>(rows.at(0).value(0));
}

TEST(AppHubModel, TheAppsContainerInstallsTheHubModelAndAnswers) {
    testing::privateDataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    ai::testing::HubModelFixture fixture;
    if (!fixture.llamaAvailable()) {
        GTEST_SKIP() << "llama.cpp is not in this build";
    }
    bindMainContext();
    // Configured just when no router exists yet, so one set up earlier in the same process is
    // kept.
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    LaunchOptions launch;
    launch.containerOverrides = fixture.overrides();
    {
        // The inner scope destroys the application before the detached tasks are drained, while
        // the fixture, declared outside it, is still alive.
        MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr, launch);
        auto& container = app.container();
        const auto offered = container.read(ai::localModelCatalogProvider);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered.front().downloadUrl, fixture.entry().downloadUrl);

        container.read(ai::localModelDownloadsProvider);
        auto downloads = container.notifier(ai::localModelDownloadsProvider);
        runUntilComplete(downloads->ensureDownload(fixture.entry().id));
        // Fatal on purpose: without a ready model the later steps would fail for a less telling
        // reason. The model's own message is printed with the failure.
        ASSERT_EQ(downloads->stateFor(fixture.entry().id).status,
                  ai::LocalModelDownloadStatus::ready)
            << downloads->stateFor(fixture.entry().id).message.value_or("");

        auto coordinator = container.read(ai::aiChatRunCoordinatorProvider);
        runUntilComplete(coordinator->ready());
        auto composer = coordinator->current();
        runUntilComplete(composer->setChatModel(fixture.entry().id));
        runUntilComplete(composer->submit("What is on my list?"));
        ASSERT_TRUE(composer->conversationId());
        EXPECT_EQ(firstText(app, "SELECT status FROM ai_chat_messages WHERE role = 'assistant'"),
                  "complete");
        // "NULL" is the helper's marker for no row or no content. The wording of the answer is not
        // compared, just its presence.
        EXPECT_NE(firstText(app, "SELECT content FROM ai_chat_messages WHERE role = 'assistant'"),
                  "NULL");
        // The runtime is unloaded and the runs are released inside the scope, because both calls
        // need objects held by the application's container.
        runUntilComplete(container.read(ai::llamaRuntimeHostProvider)->unload());
        runUntilComplete(coordinator->releaseAllRunsWithin());
    }
    testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
