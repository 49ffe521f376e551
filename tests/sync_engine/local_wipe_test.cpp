// The local wipe removes media only after the database is gone, and puts it back when the
// database step fails; clearing leaves no removed text in any file of the profile.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "core/platform/app_directories.h"
#include "db/lock_recovery/database_recovery_controller.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "support/file_search.h"
#include "support/temp_dir.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

// Each pause adds one and each resume takes one away, so a depth of 0 after a wipe means the calls
// were balanced, on the failing path as well as on success.
struct CountingWatcher : SyncWatcherPort {
    void pause() override { ++depth; }
    void resume() override { --depth; }
    int depth = 0;
};

class LocalWipe : public ::testing::Test {
  protected:
    void SetUp() override {
        root = temp.path();
        std::filesystem::create_directories(root / "media_assets");
        std::ofstream(root / "media_assets" / "a.png") << "png";
    }

    // Builds the dependencies around the one step that differs between tests: how the database is
    // replaced. The watcher and the notifier are shared with the service, so a test can read them
    // after the wipe.
    LocalDatabaseWipeDependencies deps(
        std::function<Task<std::shared_ptr<db::AppDatabase>>()> reopen) {
        LocalDatabaseWipeDependencies d;
        d.watcher = watcher;
        d.recovery = recovery;
        d.applicationSupport = root;
        d.reopenFresh = std::move(reopen);
        return d;
    }

    kestrova::testing::TempDir temp;
    std::filesystem::path root;
    std::shared_ptr<CountingWatcher> watcher = std::make_shared<CountingWatcher>();
    std::shared_ptr<DbRecoveryNotifier> recovery = std::make_shared<DbRecoveryNotifier>();
};

TEST_F(LocalWipe, MediaGoesOnlyAfterTheDatabase) {
    bool mediaPresentWhileReopening = false;
    std::filesystem::path root = this->root;
    LocalDatabaseWipeService service(deps([&]() -> Task<std::shared_ptr<db::AppDatabase>> {
        // The files are out of the way but not yet deleted while the database is replaced.
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            // rfind with position 0 is a starts-with check. The plain name "media_assets" does not
            // match, so the flag turns true only if the folder was already renamed when the reopen
            // step ran.
            mediaPresentWhileReopening |=
                entry.path().filename().string().rfind("media_assets.wiping-", 0) == 0;
        }
        // An in-memory database adds no file to the root, which lets the check for an empty root
        // hold after the wipe.
        co_return std::make_shared<db::AppDatabase>(":memory:");
    }));
    wait(service.wipe());
    EXPECT_TRUE(mediaPresentWhileReopening);
    EXPECT_TRUE(std::filesystem::is_empty(root));
    EXPECT_EQ(recovery->state().phase, DbRecoveryPhase::success);
    EXPECT_EQ(recovery->state().message, "Local data cleared");
    EXPECT_EQ(watcher->depth, 0);
}

TEST_F(LocalWipe, AFailedDatabaseStepPutsTheMediaBack) {
    LocalDatabaseWipeService service(deps([]() -> Task<std::shared_ptr<db::AppDatabase>> {
        throw std::runtime_error("database is locked");
        // Never reached, but it makes the lambda a coroutine. The exception is then stored in the
        // task and comes out where the service awaits it, not at the call itself.
        co_return nullptr;
    }));
    EXPECT_THROW(wait(service.wipe()), std::runtime_error);
    // The file must be back under its original path, not just somewhere below the root under the
    // temporary name.
    EXPECT_TRUE(std::filesystem::exists(root / "media_assets" / "a.png"));
    EXPECT_EQ(recovery->state().phase, DbRecoveryPhase::failed);
    EXPECT_EQ(recovery->state().failedStepIndex, 1);
    EXPECT_EQ(recovery->state().message, "Clearing local data failed");
    // The error first, then a blank line and the trace a user can copy for a report.
    EXPECT_EQ(recovery->state().error.value_or("").rfind("database is locked\n\n", 0), 0u);
    EXPECT_EQ(watcher->depth, 0);
}

// Clearing deletes the database with its log, the copies an earlier recovery moved aside and the
// plain copies of refused notes; a recovery still keeps the damaged file aside.
TEST_F(LocalWipe, ClearingLeavesNoRemovedTextInAnyFileOfTheProfile) {
    const std::string phrase = "Osprey migration route through the estuary";
    ScopedAppDirectories directories(
        {.applicationSupport = root, .documents = root / "docs", .temporary = root / "tmp"});
    // The copies that went to the fallbacks on another file system (a full disk) go too.
    struct RuntimeFolder {
        explicit RuntimeFolder(const std::filesystem::path& folder) {
            // The value is copied into a string at once, because the pointer from getenv may no
            // longer be valid after the setenv below.
            if (const char* was = std::getenv("XDG_RUNTIME_DIR")) {
                before = was;
            }
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        }
        ~RuntimeFolder() {
            // An absent variable and an empty one are different states, so a variable that was not
            // set before is removed instead of being set to an empty text.
            before ? setenv("XDG_RUNTIME_DIR", before->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
        }
        std::optional<std::string> before;
    } runtime(root / "run");
    // Runs after the runtime folder is redirected, so a fallback path taken from that variable
    // lies inside the root, where the search at the end looks.
    for (const auto& folder : fallbackNoteCopyFolders(root)) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "note-2.md") << phrase;
    }
    const std::filesystem::path file = root / "kestrova_db.sqlite";
    // Every call makes a new database object on the same file and installs the schema creation on
    // it. It is used for the first opening and again when the slot is invalidated.
    auto open = [file] {
        auto database = std::make_shared<db::AppDatabase>(file.string());
        db::installSchemaCreation(*database);
        return database;
    };
    std::shared_ptr<db::AppDatabase> current = open();
    const DateTime now = DateTime::nowUtc();
    wait(current->customInsert(
        "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, version) "
        "VALUES (?, ?, 'n-1', ?, ?, 1)",
        {db::toSqlValue(phrase), db::toSqlValue(phrase), db::toSqlValue(now), db::toSqlValue(now)},
        {db::TableUpdate{"thoughts", db::UpdateKind::insert}}));
    std::ofstream(root / "kestrova_db.sqlite.damaged-2026-01-01T00:00:00.000Z") << phrase;
    std::ofstream(root / "kestrova_db.sqlite.damaged-2026-01-01T00:00:00.000Z-wal") << phrase;
    std::filesystem::create_directories(root / "kestrova_db.sqlite.kept-20260101T000000Z");
    std::ofstream(root / "kestrova_db.sqlite.kept-20260101T000000Z" / "kestrova_db.sqlite-wal")
        << phrase;
    std::ofstream(root / "kestrova_db.sqlite-wal.not-applied-20260101T000000Z") << phrase;
    std::filesystem::create_directories(root / "unsaved-notes");
    std::ofstream(root / "unsaved-notes" / "note-1.md") << phrase;
    // Proves that the search finds the phrase before the wipe. Without this, a search that finds
    // nothing at all would let the test pass.
    ASSERT_FALSE(kestrova::testing::filesContaining(root, phrase).empty());

    // The slot reads and replaces the local variable through a reference. After the wipe, current
    // is therefore the newly opened database, and the last query runs against that one.
    db::DatabaseSlot slot{.read = [&current] { return current; },
                          .invalidate = [&current, open] { current = open(); }};
    auto d = deps([slot]() -> Task<std::shared_ptr<db::AppDatabase>> {
        // The controller is a local of the coroutine, so it stays alive in the coroutine frame
        // until the awaited reopen has finished.
        db::DatabaseRecoveryController controller(slot);
        auto reopening = controller.reopen({.deleteLocalStorage = true});
        co_return co_await std::move(reopening);
    });
    // Set here and not in deps(), so the other tests of this fixture run without this option.
    d.removeUnsavedNoteCopies = true;
    LocalDatabaseWipeService service(std::move(d));
    wait(service.wipe());
    EXPECT_EQ(recovery->state().phase, DbRecoveryPhase::success);
    // Reports every path that still holds the phrase, so one run shows all the leftovers.
    for (const auto& path : kestrova::testing::filesContaining(root, phrase)) {
        ADD_FAILURE() << "still holds the removed text: " << path;
    }
    EXPECT_EQ(wait(current->customSelect("SELECT id FROM thoughts")).size(), 0u);
    wait(current->close());
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
