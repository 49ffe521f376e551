// Kills the typing driver with SIGKILL at 20 random moments; after each kill the note (its row,
// or its dirty draft) holds at least every character an acknowledged write stored, the text is
// a prefix of what was typed, and the database passes its integrity check.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/thought_editor/services/thought_draft_repository.h"

extern char** environ;

namespace kestrova::thought_editor {
namespace {

struct DriverRun {
    std::size_t acknowledged = 0;
    bool ready = false;
};

// Starts the driver, reads its lines until `lifetime` after it is ready, then kills it.
DriverRun runAndKill(const std::string& database, unsigned seed,
                     std::chrono::milliseconds lifetime) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string seedText = std::to_string(seed);
    std::string driver = KESTROVA_CRASH_DRIVER;
    char* argv[] = {driver.data(), const_cast<char*>(database.c_str()),
                    const_cast<char*>(seedText.c_str()), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, driver.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    DriverRun run;
    std::string pending;
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::seconds(20);  // until ready
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.rfind("READY", 0) == 0 && !run.ready) {
                run.ready = true;
                deadline = Clock::now() + lifetime;
            } else if (line.rfind("ACK ", 0) == 0) {
                run.acknowledged =
                    std::max<std::size_t>(run.acknowledged, std::stoul(line.substr(4)));
            }
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Lines written before the kill still count.
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.rfind("ACK ", 0) == 0) {
                run.acknowledged =
                    std::max<std::size_t>(run.acknowledged, std::stoul(line.substr(4)));
            }
        }
    }
    ::close(out[0]);
    return run;
}

std::string typedSequence(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<char>('a' + i % 26);
    }
    return s;
}

TEST(EditorCrashTest, EveryAcknowledgedWriteSurvivesSigkill) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestrova-crash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string database = (dir / "kestrova_db.sqlite").string();
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> lifetime(30, 700);
    std::size_t acknowledgedSoFar = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const DriverRun run = runAndKill(database, static_cast<unsigned>(random()),
                                         std::chrono::milliseconds(lifetime(random)));
        ASSERT_TRUE(run.ready);
        acknowledgedSoFar = std::max(acknowledgedSoFar, run.acknowledged);

        db::AppDatabase db(database);
        db::installSchemaCreation(db);
        const auto rows = runUntilComplete(db.customSelect("PRAGMA integrity_check"));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].read<std::string>("integrity_check"), "ok");
        const auto note =
            runUntilComplete(db.customSelect("SELECT body_plaintext FROM thoughts WHERE id = 1"));
        ASSERT_EQ(note.size(), 1U);
        ThoughtDraftRepository drafts(db);
        const auto draft = runUntilComplete(drafts.draftFor(1));
        const std::string stored = draft && draft->dirty
                                       ? draft->draftBodyPlaintext
                                       : note[0].read<std::string>("body_plaintext");
        EXPECT_GE(stored.size(), acknowledgedSoFar);
        EXPECT_EQ(stored, typedSequence(stored.size())) << "a prefix of what was typed";
        runUntilComplete(db.close());
    }
    EXPECT_GT(acknowledgedSoFar, 0U);
    RecordProperty("acknowledged", static_cast<int>(acknowledgedSoFar));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::thought_editor
