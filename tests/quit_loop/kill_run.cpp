/*
 * Drives one kill from start to finish and returns what it found as a KillRunResult, leaving the
 * verdict to the caller. runOneKill starts a runner, waits until it is ready, types through XTEST
 * and reads the database between words until one of them shows up, then types a little more and
 * sends SIGKILL. It reads the database again with the process dead, and once more after a second
 * start on the same folder and environment. The two Child objects live in separate blocks, so the
 * first is gone before the second opens the profile.
 */
#include "quit_loop/kill_run.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>

#include "quit_loop/run_support.h"

namespace kestrova::quit_loop {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Letters only, each distinct and no word inside another, so a word found is the word typed.
const std::vector<std::string> kWords = {
    "amber",  "birch",   "cobalt", "dune",    "ember", "fjord",  "granite", "hazel",
    "indigo", "juniper", "kelp",   "lichen",  "moss",  "nectar", "orchid",  "pewter",
    "quartz", "russet",  "sorrel", "thistle", "umber", "velvet", "willow",  "yarrow"};

// A fast typist: a key every 24 ms, well inside the draft's own pause, so that only a draft
// due while the keys keep coming writes anything.
constexpr std::chrono::milliseconds kFastPace{12};

}  // namespace

KillRunResult runOneKill(const KillRunOptions& options) {
    KillRunResult result;
    const fs::path& folder = options.folder;
    fs::create_directories(folder);
    const auto env = profileEnvironment(folder, options.applicationId);
    const fs::path database = profileDatabase(folder);
    DisplayPtr display(XOpenDisplay(nullptr));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        result.detail = "no X display with XTEST";
        return result;
    }
    const auto keepFolder = [&](bool ok) {
        if (ok) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        } else {
            result.kept = folder;
        }
    };
    const std::string countNotes = "SELECT COUNT(*) FROM thoughts";
    {
        Child child(options.runner, folder, env);
        if (!child.started() ||
            !waitUntilReady(child, display.get(), folder, options.startBound, result.detail)) {
            keepFolder(false);
            return result;
        }
        result.started = true;
        // Counted before the key, so the wait below ends on a note added by it: 0 before, 1 after.
        // A count that cannot be read is taken as 0.
        const long long before = readCount(database, countNotes).value_or(0);
        tap(display.get(), XK_n, true);
        waitFor([&] { return readCount(database, countNotes).value_or(0) > before; },
                options.startBound);

        // Word after word with no pause between them; after each word a look at the database
        // (a read of a few milliseconds, so the pace holds).
        const auto began = Clock::now();
        std::vector<Clock::time_point> lastKey;
        std::size_t after = 0;
        bool seen = false;
        while (result.typed.size() < kWords.size() && Clock::now() - began < options.draftBound) {
            const std::string& word = kWords[result.typed.size()];
            typeText(display.get(), word + " ", kFastPace);
            result.typed.push_back(word);
            lastKey.push_back(Clock::now());
            // Once a word was seen the database is left alone and the typing goes on; with
            // wordsAfter at 1, the kill follows the very next word.
            if (seen) {
                if (++after >= options.wordsAfter) {
                    break;
                }
                continue;
            }
            // The newest word the database holds, note or draft.
            for (std::size_t i = result.typed.size(); i-- > 0;) {
                if (storedWords(database, {result.typed[i]}, true) == 1) {
                    seen = true;
                    // A count, not an index: if the fifth word typed is missing and the fourth is
                    // there, i is 3 and 4 words are taken as held. The reads after the kill check
                    // that the earlier ones are there too.
                    result.heldBeforeKill = i + 1;
                    result.draftLag = std::chrono::duration_cast<std::chrono::milliseconds>(
                        Clock::now() - lastKey[i]);
                    break;
                }
            }
        }
        // SIGKILL cannot be caught, so the runner gets no chance to save on its way out.
        child.signal(SIGKILL);
        waitFor([&] { return !child.running(); }, options.startBound);
        if (!seen) {
            result.detail = "nothing typed reached the database while the keys kept coming";
        }
    }
    // With nothing seen, heldBeforeKill is 0 and this list is empty.
    const std::vector<std::string> held(result.typed.begin(),
                                        result.typed.begin() + result.heldBeforeKill);
    result.heldAfterKill = storedWords(database, held, true);
    {
        Child again(options.runner, folder, env);
        std::string detail;
        if (!again.started() ||
            !waitUntilReady(again, display.get(), folder, options.startBound, detail)) {
            result.detail += (result.detail.empty() ? "" : "; ") + ("next start: " + detail);
        }
        result.heldAfterRestart = storedWords(database, held, true);
        result.noteDeletedAfterRestart =
            readCount(database, "SELECT COUNT(*) FROM thoughts WHERE deleted = 1").value_or(0) > 0;
    }
    // Equal counts alone would also pass 0 of 0, so a word must have been seen for the folder to
    // be removed.
    keepFolder(result.detail.empty() && result.heldBeforeKill > 0 &&
               result.heldAfterRestart == result.heldBeforeKill && !result.noteDeletedAfterRestart);
    return result;
}

}  // namespace kestrova::quit_loop
