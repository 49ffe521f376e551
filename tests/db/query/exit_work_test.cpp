// The database work at the application's exit: derived work (an index rebuild) still queued or
// running is ended, the user's writes queued behind it land in order, and at the process's exit
// every worker is joined once it ran them, unless one is stuck past the bound.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "db/app_database.h"
#include "db/db_test_support.h"

namespace kestrova::db {
// Named, not anonymous: the test files of this folder are compiled together.
namespace exit_work {

using testing::TempDir;

template <typename T>
T blockOn(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Some milliseconds of work inside one statement (a second or so under the sanitizers).
constexpr const char* kLongCount =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
    "SELECT COUNT(*) AS n FROM c";

std::vector<std::string> bodies(Session& s) {
    std::vector<std::string> found;
    for (const ResultRow& row : s.select("SELECT body FROM thoughts ORDER BY id")) {
        found.push_back(row.read<std::string>("body"));
    }
    return found;
}

// An index rebuild as the worker sees it: it writes in its transaction, then runs long
// statements one after another until `release` (the test lets go of it when the exit did not
// end it). `left` is set as the job returns, however it ends.
struct DerivedRebuild {
    std::promise<void> started;
    std::atomic<bool> release{false};
    std::atomic<bool> left{false};

    Task<void> post(Database& db) {
        return db.derivedWork().runStarted([this](Session& s) {
            struct Leaving {
                std::atomic<bool>& left;
                ~Leaving() { left = true; }
            } leaving{left};
            s.transaction([this](Session& t) {
                t.execute("INSERT INTO thoughts (body) VALUES ('derived')");
                started.set_value();
                while (!release.load()) {
                    (void)t.select(kLongCount);
                }
            });
        });
    }
};

void expectInterrupted(Task<void> task) {
    try {
        blockOn(std::move(task));
        ADD_FAILURE() << "the derived job ran to its end";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_INTERRUPT);
    }
}

TEST(ExitWork, ARunningDerivedJobEndsAndTheSaveQueuedBehindItLands) {
    AppDatabase db{":memory:"};
    DerivedRebuild rebuild;
    auto derived = rebuild.post(db);
    rebuild.started.get_future().wait();
    std::atomic<bool> queuedRan{false};
    auto queued = db.runStarted([&queuedRan](Session&) { queuedRan = true; }, WorkKind::derived);
    auto save = db.runStarted(
        [](Session& s) { s.execute("INSERT INTO thoughts (body) VALUES ('saved')"); });
    auto history = db.runStarted(
        [](Session& s) { s.execute("INSERT INTO thoughts (body) VALUES ('history')"); });

    const bool idle = finishDatabaseWorkForExit(std::chrono::seconds(10));
    rebuild.release = true;  // left running, the job would hold the worker for good
    EXPECT_TRUE(idle);
    EXPECT_TRUE(rebuild.left.load());

    expectInterrupted(std::move(derived));
    EXPECT_THROW(blockOn(std::move(queued)), DatabaseClosedError);
    EXPECT_FALSE(queuedRan.load());
    blockOn(std::move(save));
    blockOn(std::move(history));
    // The rebuild's own write rolled back; the user's writes landed in their order.
    EXPECT_EQ(blockOn(db.run(bodies)), (std::vector<std::string>{"saved", "history"}));
    // The connection is whole: later work of either kind runs, in a transaction of its own.
    EXPECT_EQ(blockOn(db.run(
                  [](Session& s) {
                      return s.transaction([](Session& t) {
                          t.execute("INSERT INTO thoughts (body) VALUES ('later')");
                          return t.select(kLongCount).front().read<std::int64_t>("n");
                      });
                  },
                  WorkKind::derived)),
              100000);
    EXPECT_EQ(blockOn(db.run(bodies)).size(), 3U);
    blockOn(db.close());
}

// A job that carries on past a failed statement (the indexer marks the entry failed and goes on
// to the next) is stopped again at each long statement it starts after the exit ended it.
TEST(ExitWork, AnEndedJobIsStoppedAtEveryLongStatementItStartsAfter) {
    AppDatabase db{":memory:"};
    std::promise<void> started;
    std::atomic<bool> release{false};
    auto derived = db.derivedWork().runStarted([&started, &release](Session& s) {
        started.set_value();
        int interrupted = 0;
        while (!release.load() && interrupted < 3) {
            try {
                (void)s.select(kLongCount);
            } catch (const SqliteException& e) {
                EXPECT_EQ(e.primaryCode(), SQLITE_INTERRUPT);
                ++interrupted;
            }
        }
        return interrupted;
    });
    started.get_future().wait();
    const bool idle = finishDatabaseWorkForExit(std::chrono::seconds(10));
    release = true;
    EXPECT_TRUE(idle);
    EXPECT_EQ(blockOn(std::move(derived)), 3);
    blockOn(db.close());
}

TEST(ExitWork, KeptWorkRunningAtTheExitFinishesWhole) {
    AppDatabase db{":memory:"};
    std::promise<void> started;
    auto kept = db.runStarted([&started](Session& s) {
        return s.transaction([&started](Session& t) {
            started.set_value();
            std::int64_t counted = 0;
            for (int i = 0; i < 3; ++i) {
                t.execute("INSERT INTO thoughts (body) VALUES ('draft')");
                counted += t.select(kLongCount).front().read<std::int64_t>("n");
            }
            return counted;
        });
    });
    started.get_future().wait();
    // A bound far above the job's length, even in a sanitizer build on a loaded machine.
    EXPECT_TRUE(finishDatabaseWorkForExit(std::chrono::seconds(120)));
    EXPECT_EQ(blockOn(std::move(kept)), 3 * 100000);
    EXPECT_EQ(blockOn(db.run(bodies)).size(), 3U);
    blockOn(db.close());
}

// The process's exit: the workers are joined after the save, with SQLite closed, so nothing of
// theirs runs while the process tears its objects down.
TEST(ExitWork, ClosingForTheProcessExitJoinsTheWorkersAfterTheSave) {
    TempDir dir;
    const std::string path = (dir / "exit.sqlite").string();
    {
        AppDatabase db{path};
        blockOn(db.customStatement("INSERT INTO thoughts (body) VALUES ('first')"));
        DerivedRebuild rebuild;
        auto derived = rebuild.post(db);
        rebuild.started.get_future().wait();
        auto save = db.runStarted(
            [](Session& s) { s.execute("INSERT INTO thoughts (body) VALUES ('saved')"); });

        const bool joined = closeDatabasesForExit(std::chrono::seconds(10));
        rebuild.release = true;
        EXPECT_TRUE(joined);
        EXPECT_TRUE(rebuild.left.load());
        expectInterrupted(std::move(derived));
        blockOn(std::move(save));
        EXPECT_THROW(blockOn(db.customSelect("SELECT 1")), DatabaseClosedError);
        blockOn(db.close());  // nothing left to close
    }
    AppDatabase reopened{path};
    EXPECT_EQ(blockOn(reopened.run(bodies)), (std::vector<std::string>{"first", "saved"}));
    blockOn(reopened.close());
}

// A kept job that does not end (a disk that no longer answers) is not waited for past the bound;
// its worker is joined later, once the job gave up, when its database goes.
TEST(ExitWork, AWorkerStuckInKeptWorkIsLeftAtTheBound) {
    std::promise<void> started;
    std::promise<void> unblock;
    std::shared_future<void> unblocked = unblock.get_future().share();
    Task<void> stuck;
    {
        AppDatabase db{":memory:"};
        stuck = db.runStarted([&started, unblocked](Session& s) {
            s.execute("INSERT INTO thoughts (body) VALUES ('slow')");
            started.set_value();
            unblocked.wait();
        });
        started.get_future().wait();
        EXPECT_FALSE(closeDatabasesForExit(std::chrono::milliseconds(20)));
        unblock.set_value();
    }
    blockOn(std::move(stuck));  // kept work is never interrupted
}

}  // namespace exit_work
}  // namespace kestrova::db
