// The quit loop: starts the real app again and again on fresh profiles, types into a new note,
// quits with Ctrl+Q and counts how each run ended (docs/quit-loop.md). Run it through
// scripts/quit-loop, which gives it a display, a window manager, a session bus and (or not) a
// keyring.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "quit_loop/quit_run.h"
#include "support/test_paths.h"

namespace {

using kestrova::quit_loop::QuitOutcome;
using kestrova::quit_loop::QuitRunOptions;
using kestrova::quit_loop::QuitRunResult;

void usage() {
    std::fprintf(stderr,
                 "usage: kestrova_quit_loop [--runner PATH] [--runs N] [--settle] [--keep-all]\n"
                 "                          [--work DIR]\n"
                 "  --settle    press Ctrl+Q only once the database holds the typed words\n"
                 "  --keep-all  keep every run's folder, not only those that went wrong\n");
}

}  // namespace

// Options are read into base, which each run copies and gives a folder and id of its own. Returns
// 0 when every run was clean with all words stored, 1 when a run was not clean or no work folder
// could be made, 2 when only words are missing, 64 for a bad command line.
int main(int argc, char** argv) {
    QuitRunOptions base;
    base.runner = std::string(KESTROVA_BUNDLE_DIR) + "/runner";
    int runs = 10;
    std::string work;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in usage().
        const bool hasValue = i + 1 < argc;
        if (arg == "--runner" && hasValue) {
            base.runner = argv[++i];
        } else if (arg == "--runs" && hasValue) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--work" && hasValue) {
            work = argv[++i];
        } else if (arg == "--settle") {
            base.quitAtOnce = false;
        } else if (arg == "--keep-all") {
            base.keepAll = true;
        } else {
            usage();
            return 64;
        }
    }
    // atoi gives 0 for text that is no number, so `--runs abc` ends here too; past this point runs
    // can be divided by.
    if (runs <= 0) {
        usage();
        return 64;
    }
    // A sanitizer build starts and quits several times slower.
    if (const char* scale = std::getenv("KESTROVA_TEST_WAIT_SCALE");
        scale && std::atoi(scale) > 1) {
        // A value of 3 makes all three limits three times as long; 1, 0 or plain text leaves them
        // alone.
        const int k = std::atoi(scale);
        base.startBound *= k;
        base.storeBound *= k;
        base.exitBound *= k;
    }
    if (work.empty()) {
        // An array and not a pointer to a literal, since mkdtemp writes the final name over the
        // X's.
        char pattern[] = "/tmp/kestrova-quit-loop.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        work = pattern;
    }
    std::map<QuitOutcome, int> outcomes;
    int shortfalls = 0;
    long long exitMsTotal = 0;
    long long exitMsMax = 0;
    for (int run = 1; run <= runs; ++run) {
        QuitRunOptions options = base;
        options.folder = work + "/run-" + std::to_string(run);
        // Process id and run number together keep apart the ids of two loops, and of two runs in
        // one loop, as in "app.kestrova.quitloop4321r2".
        options.applicationId =
            "app.kestrova.quitloop" + std::to_string(getpid()) + "r" + std::to_string(run);
        const QuitRunResult result = runOneQuit(options);
        ++outcomes[result.outcome];
        // Counts runs, not words: 3 of 5 stored adds one, and so does 0 of 5. A crashed run can
        // count here as well.
        if (result.wordsStored < result.wordsTyped) {
            ++shortfalls;
        }
        exitMsTotal += result.exitTime.count();
        exitMsMax = std::max<long long>(exitMsMax, result.exitTime.count());
        std::printf("run %d/%d: %s", run, runs, outcomeName(result.outcome));
        // A signal takes the place of an exit status. A hung run can show one too, since
        // runOneQuit aborts it after the limit.
        if (result.signal != 0) {
            std::printf(" (signal %d %s%s)", result.signal, strsignal(result.signal),
                        result.coreDumped ? ", core dumped" : "");
        } else if (result.outcome != QuitOutcome::notStarted) {
            std::printf(" (exit %d)", result.status);
        }
        std::printf(", %zu/%zu words stored, quit took %lld ms", result.wordsStored,
                    result.wordsTyped, static_cast<long long>(result.exitTime.count()));
        if (!result.detail.empty()) {
            std::printf(": %s", result.detail.c_str());
        }
        if (!result.kept.empty()) {
            std::printf(" [kept %s]", result.kept.c_str());
        }
        std::printf("\n");
        if (result.crashMarker) {
            std::printf("  crash marker:\n%s\n", result.crashMarker->c_str());
        }
        // Pushed out after each run, so a long loop shows its progress even through a pipe.
        std::fflush(stdout);
    }
    // Looks before it reads, because operator[] would add an entry for an outcome that never came
    // up.
    const auto count = [&](QuitOutcome o) { return outcomes.count(o) ? outcomes[o] : 0; };
    std::printf(
        "\n%d runs: %d clean, %d crashed, %d sanitizer reports, %d failed exits, %d hung, %d not "
        "started; %d with words missing; quit took %lld ms on average, %lld ms at most\n",
        runs, count(QuitOutcome::clean), count(QuitOutcome::crashed), count(QuitOutcome::sanitizer),
        count(QuitOutcome::failedExit), count(QuitOutcome::hung), count(QuitOutcome::notStarted),
        shortfalls, exitMsTotal / runs, exitMsMax);
    if (count(QuitOutcome::clean) != runs) {
        return 1;
    }
    return shortfalls > 0 ? 2 : 0;
}
