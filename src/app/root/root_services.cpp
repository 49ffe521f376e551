#include "app/root/root_services.h"

#include <chrono>

#include "core/async/timer.h"
#include "core/platform/app_directories.h"
#include "core/platform/memory_release.h"
#include "notes/services/markdown_migration_service.h"
#include "notes/welcome/welcome_notes.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::app {

namespace {

Task<bool> answer(bool value) {
    co_return value;
}

}  // namespace

Task<bool> seedWelcomeNotes(std::shared_ptr<db::AppDatabase> database,
                            std::function<bool()> isSignedIn) {
    const bool signedIn = isSignedIn && isSignedIn();
    notes::WelcomeNotesSeeder seeder(
        *database, std::make_shared<notes::FileWelcomeNotesMarker>(&applicationSupportDirectory),
        [signedIn] { return answer(signedIn); });
    auto seed = seeder.seedIfNeeded();
    co_return co_await std::move(seed);
}

Task<std::int64_t> removeUntouchedWelcomeNotes(std::shared_ptr<db::AppDatabase> database) {
    notes::WelcomeNotesCleanup cleanup(*database);
    auto cleaning = cleanup.run();
    co_return co_await std::move(cleaning);
}

Task<void> migrateNoteBodies(std::shared_ptr<db::AppDatabase> database) {
    notes::MarkdownMigrationService service(*database);
    auto run = service.run();
    const notes::MarkdownMigrationStats stats = co_await std::move(run);
    // The pass held every candidate's body and its converted forms, made on all the pool's
    // threads, and its end sets off one refresh of the lists, whose old rows go once it is read:
    // at 100k notes over 100 MB of freed arena pages stayed resident after them.
    if (stats.transactions > 0) {
        co_await delay(std::chrono::seconds(3));
        releaseFreedMemory();
    }
}

cloud_sync::SyncErrorCode sessionOrGenericFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const cloud_sync::SessionExpiredException&) {
        return cloud_sync::SyncErrorCode::sessionExpired;
    } catch (...) {
        return cloud_sync::SyncErrorCode::syncFailed;
    }
}

}  // namespace kestrova::app
