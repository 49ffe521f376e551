// The crash harness shared by the headless and the UI crash tests: starts a typing driver
// process, reads its "READY" and "ACK <n>" lines, kills it with SIGKILL after a given time, and
// checks what the database kept.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/thought_editor/services/thought_draft_repository.h"

extern char** environ;

namespace kestrova::thought_editor::crash {

struct DriverRun {
    std::size_t acknowledged = 0;
    bool ready = false;
};

// The driver's environment: the test's, with leak checking off. A driver always dies by SIGKILL,
// so it never reaches the leak check, while the slow stack walk the leak reports ask for on every
// allocation (fast_unwind_on_malloc=0) made its writes many times slower than the kill's timing.
inline std::vector<std::string> driverEnvironment() {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            asan = entry + ":";
        } else if (entry.rfind("LSAN_OPTIONS=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back(asan + "detect_leaks=0:fast_unwind_on_malloc=1");
    return env;
}

// Starts the driver, reads its lines until `lifetime` after it is ready, then kills it. `extra`:
// more arguments for the driver after the seed. `killOnceAcknowledged`: kill as soon as the
// driver acknowledges at least that many characters (`lifetime` is then only the bound), so a
// test of what survives a kill right after a write does not guess how long the write takes.
inline DriverRun runAndKill(std::string driver, const std::string& database, unsigned seed,
                            std::chrono::milliseconds lifetime, std::vector<std::string> extra = {},
                            std::size_t killOnceAcknowledged = 0) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string seedText = std::to_string(seed);
    std::vector<char*> argv = {driver.data(), const_cast<char*>(database.c_str()),
                               const_cast<char*>(seedText.c_str())};
    for (auto& arg : extra) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    std::vector<std::string> env = driverEnvironment();
    std::vector<char*> envp;
    for (auto& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid, driver.c_str(), &actions, nullptr, argv.data(), envp.data());
    EXPECT_EQ(spawned, 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0 || pid <= 0) {
        // Never kill(0): that would take the whole process group, test runner included.
        ::close(out[0]);
        return {};
    }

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
                if (killOnceAcknowledged > 0 && run.acknowledged >= killOnceAcknowledged) {
                    deadline = Clock::now();
                }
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

inline std::string typedSequence(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<char>('a' + i % 26);
    }
    return s;
}

// After a kill: the database passes its integrity check, and the note (its dirty draft, else its
// row) holds at least `acknowledged` characters and is a prefix of what was typed.
inline void expectNoteSurvived(const std::string& database, std::size_t acknowledged) {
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
    const std::string stored = draft && draft->dirty ? draft->draftBodyPlaintext
                                                     : note[0].read<std::string>("body_plaintext");
    EXPECT_GE(stored.size(), acknowledged);
    EXPECT_EQ(stored, typedSequence(stored.size())) << "a prefix of what was typed";
    runUntilComplete(db.close());
}

}  // namespace kestrova::thought_editor::crash
