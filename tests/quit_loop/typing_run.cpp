/*
 * Types numbered words into a running app for a set time and counts how many of them reach its
 * database. runTyping sets up the profile, waits for the app's window, then alternates between
 * typing a word and checking whether to stop or resume the process. Counting starts only after the
 * process is resumed and the last word has had time to be saved. The folder survives any started
 * run that lost a word or whose app ended early.
 */
#include "quit_loop/typing_run.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "quit_loop/run_support.h"

namespace kestrova::quit_loop {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The n-th word of the run: letters only, each distinct and none the start of another within a
// note (a fixed length), so a word found is the word typed.
std::string nthWord(std::size_t n) {
    // The number is written in base 26, lowest digit first: 27 gives "wbbaa". Words repeat only
    // after 26^4 = 456976.
    std::string word = "w";
    for (int i = 0; i < 4; ++i) {
        word += static_cast<char>('a' + n % 26);
        n /= 26;
    }
    return word;
}

}  // namespace

TypingRunResult runTyping(const TypingRunOptions& options) {
    TypingRunResult result;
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
    Child child(options.runner, folder, env);
    if (!child.started() ||
        !waitUntilReady(child, display.get(), folder, options.startBound, result.detail)) {
        result.kept = folder;
        return result;
    }
    result.started = true;
    std::vector<std::string> words;
    const auto began = Clock::now();
    auto nextHold = began + options.holdEvery;
    std::optional<Clock::time_point> heldUntil;
    std::size_t inNote = options.wordsPerNote;  // the first word opens a note
    // A stopped process still counts as running, so a hold does not end the loop.
    while (Clock::now() - began < options.length && child.running()) {
        if (inNote == options.wordsPerNote) {
            tap(display.get(), XK_n, true);  // typed on at once: the words are the new note's
            ++result.notesMade;
            inNote = 0;
        }
        const std::string word = nthWord(words.size());
        // Every twelfth word ends a sentence, which makes five sentences in a note of 60 words.
        typeText(display.get(), word + (++inNote % 12 == 0 ? ". " : " "));
        words.push_back(word);
        const auto now = Clock::now();
        // Checked only between words. A word and its space are six taps, at least 300 ms, so a
        // default hold lasts for one word. The next hold is counted from the resume.
        if (heldUntil && now >= *heldUntil) {
            child.signal(SIGCONT);
            heldUntil.reset();
            nextHold = now + options.holdEvery;
        } else if (!heldUntil && now >= nextHold) {
            // Held still while the typing goes on: its keys wait in the queue.
            child.signal(SIGSTOP);
            heldUntil = now + options.holdFor;
            ++result.holds;
        }
    }
    // The time can run out during a hold, and a stopped process would neither save nor react to
    // Ctrl+Q.
    if (heldUntil) {
        child.signal(SIGCONT);
    }
    result.wordsTyped = words.size();
    const auto lastKey = Clock::now();
    // Only the last word is polled for; the full count opens a connection for each word and is
    // made once. Drafts are left out, so a word must be in a saved note.
    waitFor([&] { return storedWords(database, {words.back()}) == 1; }, options.storeBound);
    result.lastSave = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastKey);
    result.wordsStored = storedWords(database, words);
    result.notesDeleted = static_cast<std::size_t>(
        readCount(database, "SELECT COUNT(*) FROM thoughts WHERE deleted = 1").value_or(0));
    // Asked before Ctrl+Q, after which an ended process is expected.
    if (!child.running()) {
        result.detail = "the app ended during the run";
    }
    tap(display.get(), XK_q, true);
    waitFor([&] { return !child.running(); }, options.startBound);
    if (result.wordsStored == result.wordsTyped && result.detail.empty()) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else {
        result.kept = folder;
    }
    return result;
}

}  // namespace kestrova::quit_loop
