// A kill -9 in the middle of typing: the real runner on a fresh profile, a new note, words typed
// without a pause, the process killed right after a key, then started again on the same
// profile. A user who keeps typing never pauses for the save timers, so what the database holds
// then is what the drafts written while the keys kept coming kept.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::quit_loop {

struct KillRunOptions {
    std::filesystem::path runner;
    std::filesystem::path folder;  // the run's profile and output; removed after a clean run
    std::string applicationId;
    // The words typed first; once the database holds one of them written while the typing went
    // on, `wordsAfter` more are typed and the process is killed right after the last key.
    std::size_t wordsAfter = 1;
    std::chrono::milliseconds startBound{60000};
    // How long the typing goes on at most for a draft to show.
    std::chrono::milliseconds draftBound{20000};
};

struct KillRunResult {
    bool started = false;
    std::string detail;
    std::vector<std::string> typed;
    // The words the database held before the kill (the last of them as the lag's measure).
    std::size_t heldBeforeKill = 0;
    // From the last key of the last word held to the moment it was seen in the database.
    std::chrono::milliseconds draftLag{0};
    std::size_t heldAfterKill = 0;     // of those, what the database holds after the kill
    std::size_t heldAfterRestart = 0;  // and after the next start has drawn its list
    bool noteDeletedAfterRestart = false;
    std::filesystem::path kept;
};

// Needs $DISPLAY with XTEST and a window manager that activates new windows (openbox).
KillRunResult runOneKill(const KillRunOptions& options);

}  // namespace kestrova::quit_loop
