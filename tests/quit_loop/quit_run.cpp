#include "quit_loop/quit_run.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include "quit_loop/run_support.h"

namespace kestrova::quit_loop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* outcomeName(QuitOutcome outcome) {
    switch (outcome) {
        case QuitOutcome::clean:
            return "clean";
        case QuitOutcome::crashed:
            return "crashed";
        case QuitOutcome::failedExit:
            return "failed exit";
        case QuitOutcome::sanitizer:
            return "sanitizer report";
        case QuitOutcome::hung:
            return "hung";
        case QuitOutcome::notStarted:
            return "not started";
    }
    return "?";
}

QuitRunResult runOneQuit(const QuitRunOptions& options) {
    QuitRunResult result;
    const fs::path& folder = options.folder;
    fs::create_directories(folder);
    const auto env = profileEnvironment(folder, options.applicationId);
    const fs::path database = profileDatabase(folder);
    const fs::path appFolder = database.parent_path();
    const fs::path errors = folder / "stderr.txt";

    DisplayPtr display(XOpenDisplay(nullptr));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        result.detail = "no X display with XTEST";
        return result;
    }

    const auto finish = [&](QuitRunResult& r) {
        // Words the editor lost (typed before it took the keyboard, or right before a quit) are
        // counted, not kept: the folder is kept for what the exit did wrong.
        const bool ok = r.outcome == QuitOutcome::clean &&
                        (options.quitAtOnce || r.wordsStored >= r.wordsStoredBeforeQuit);
        const fs::path marker = appFolder / "error_log" / "crash.marker";
        if (fs::exists(marker)) {
            r.crashMarker = readText(marker);
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("core", 0) == 0) {
                r.coreDumped = true;
            }
        }
        if (ok && !options.keepAll) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        } else {
            r.kept = folder;
        }
    };

    Child child(options.runner, folder, env);
    if (!child.started()) {
        result.detail = "cannot start " + options.runner.string();
        finish(result);
        return result;
    }
    if (!waitUntilReady(child, display.get(), folder, options.startBound, result.detail)) {
        if (!child.running()) {
            const int status = child.status();
            result.outcome = WIFSIGNALED(status) ? QuitOutcome::crashed : QuitOutcome::failedExit;
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        }
        finish(result);
        return result;
    }

    // A new note, then the words, as a user types them once it has opened (its row is there).
    // Keys typed before that are another matter (they are to reach the note too, but that is the
    // editor's, not the exit's, to keep).
    const std::string countNotes = "SELECT COUNT(*) FROM thoughts";
    const long long before = readCount(database, countNotes).value_or(0);
    tap(display.get(), XK_n, true);
    waitFor([&] { return readCount(database, countNotes).value_or(0) > before; },
            options.storeBound);
    std::string text;
    for (const std::string& word : options.words) {
        text += (text.empty() ? "" : " ") + word;
    }
    typeText(display.get(), text);
    result.wordsTyped = options.words.size();
    if (!options.quitAtOnce) {
        // The last word stored means the typing has been saved; a key lost before the editor
        // took the keyboard is the editor's to answer for, and counts as a shortfall only.
        if (!waitFor([&] { return storedWords(database, {options.words.back()}) == 1; },
                     options.storeBound)) {
            result.detail = "the last word was not stored before the quit";
        }
        result.wordsStoredBeforeQuit = storedWords(database, options.words);
    }
    const auto quitAt = Clock::now();
    tap(display.get(), XK_q, true);
    if (!waitFor([&] { return !child.running(); }, options.exitBound)) {
        // An abort leaves a core (and the marker) that shows where it hangs.
        result.outcome = QuitOutcome::hung;
        child.signal(SIGABRT);
        if (!waitFor([&] { return !child.running(); }, 10s)) {
            child.signal(SIGKILL);
            waitFor([&] { return !child.running(); }, 10s);
        }
    }
    result.exitTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quitAt);
    const int status = child.status();
    const std::optional<std::string> report = sanitizerReport(readText(errors));
    if (result.outcome != QuitOutcome::hung) {
        if (report) {
            result.outcome = QuitOutcome::sanitizer;
            result.detail = *report;
        } else if (WIFSIGNALED(status)) {
            result.outcome = QuitOutcome::crashed;
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            result.outcome = QuitOutcome::failedExit;
        } else {
            result.outcome = QuitOutcome::clean;
        }
    }
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    result.wordsStored = storedWords(database, options.words);
    finish(result);
    return result;
}

}  // namespace kestrova::quit_loop
