// One quit of the real app, driven from outside as a user would: `runner` starts on a fresh
// profile, a new note gets a few words typed with real keys (XTEST), Ctrl+Q ends it, and what the
// process and its database show afterwards is read back. The quit loop (scripts/quit-loop) and
// its CTest guard repeat it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::quit_loop {

struct QuitRunOptions {
    std::filesystem::path runner;  // the bundle's runner
    // Where the run's profile, output and any core file go; removed after a clean run unless
    // `keepAll`.
    std::filesystem::path folder;
    std::string applicationId;  // a bus name of its own, so no run hands over to another
    std::vector<std::string> words = {"lantern", "harbour", "quietly"};
    // Ctrl+Q at once after the last key (what a user does), or only once the database holds
    // the last word (which leaves the quit itself to be tested).
    bool quitAtOnce = true;
    bool keepAll = false;
    // Bounds, each for a condition: the note list drawn, the window active, the words stored,
    // the process gone after Ctrl+Q. A sanitizer build scales them.
    std::chrono::milliseconds startBound{60000};
    std::chrono::milliseconds storeBound{20000};
    std::chrono::milliseconds exitBound{30000};
};

enum class QuitOutcome {
    clean,       // exit status 0, no signal, no sanitizer report
    crashed,     // ended by a signal
    failedExit,  // a non-zero exit status
    sanitizer,   // a sanitizer report in its standard error
    hung,        // still running after the exit bound (then killed)
    notStarted,  // never showed its note list or never became the active window
};

struct QuitRunResult {
    QuitOutcome outcome = QuitOutcome::notStarted;
    int signal = 0;  // when crashed
    int status = 0;  // exit status when it exited
    bool coreDumped = false;
    std::size_t wordsTyped = 0;
    std::size_t wordsStored = 0;  // of the typed words, those the database holds after the exit
    std::size_t wordsStoredBeforeQuit = 0;   // with `quitAtOnce` off: those it held at Ctrl+Q
    std::chrono::milliseconds exitTime{0};   // from Ctrl+Q to the end of the process
    std::string detail;                      // what went wrong, for the log
    std::optional<std::string> crashMarker;  // what the fatal-signal marker recorded
    std::filesystem::path kept;              // the run's folder when it was kept
};

// Needs $DISPLAY with XTEST and a window manager that activates new windows (openbox).
QuitRunResult runOneQuit(const QuitRunOptions& options);

const char* outcomeName(QuitOutcome outcome);

}  // namespace kestrova::quit_loop
