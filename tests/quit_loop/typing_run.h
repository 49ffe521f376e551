// A long typing session through the real runner, as a user writes: a new note with Ctrl+N every
// few sentences and words typed into it at once, the keys never pausing for the app, and the
// whole process held still (SIGSTOP, then SIGCONT) for a moment now and then as a loaded machine
// or a slow disk holds it. The keys sent meanwhile wait in the X server's queue. At the end every
// word is looked for in the database.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace kestrova::quit_loop {

struct TypingRunOptions {
    std::filesystem::path runner;
    std::filesystem::path folder;  // removed after a run that kept every word
    std::string applicationId;
    std::chrono::seconds length{600};
    std::chrono::milliseconds holdEvery{20000};
    std::chrono::milliseconds holdFor{300};
    std::size_t wordsPerNote = 60;
    std::chrono::milliseconds startBound{60000};
    std::chrono::milliseconds storeBound{30000};  // after the last key, for the last save
};

struct TypingRunResult {
    bool started = false;
    std::string detail;
    std::size_t wordsTyped = 0;
    std::size_t wordsStored = 0;
    std::size_t notesMade = 0;              // with Ctrl+N
    std::size_t notesDeleted = 0;           // of all notes, those deleted when the run ends
    std::size_t holds = 0;                  // how often the process was held
    std::chrono::milliseconds lastSave{0};  // from the last key until every word was stored
    std::filesystem::path kept;
};

TypingRunResult runTyping(const TypingRunOptions& options);

}  // namespace kestrova::quit_loop
