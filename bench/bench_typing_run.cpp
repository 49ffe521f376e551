// A ten-minute typing session through the real runner (tests/quit_loop/typing_run.h): a new note
// every 60 words, keys at a typist's pace that never pause, and the whole app held still for
// 300 ms every 20 s as a loaded machine holds it. The figure that matters is every typed word
// stored; the counters say how many went where. Needs a display of its own with a window manager
// (it types with real keys): run it through `scripts/quit-loop build --typing-run`.
// KESTROVA_TYPING_RUN_SECONDS shortens it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quit_loop/typing_run.h"
#include "support/test_paths.h"

namespace {

using kestrova::quit_loop::runTyping;
using kestrova::quit_loop::TypingRunOptions;

void BM_TypingRunWithTheAppHeldEveryTwentySeconds(benchmark::State& state) {
    if (std::getenv("KESTROVA_QUIT_LOOP_SESSION") == nullptr) {
        state.SkipWithError("types with real keys: run it through scripts/quit-loop --typing-run");
        return;
    }
    for (auto _ : state) {
        char pattern[] = "/tmp/kestrova-typing-run.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            state.SkipWithError("no folder for the run");
            return;
        }
        TypingRunOptions options;
        options.runner = std::string(KESTROVA_BUNDLE_DIR) + "/runner";
        options.folder = std::filesystem::path(pattern) / "run";
        options.applicationId = "app.kestrova.typingrun" + std::to_string(getpid());
        if (const char* seconds = std::getenv("KESTROVA_TYPING_RUN_SECONDS")) {
            options.length = std::chrono::seconds(std::atoi(seconds));
        }
        const auto result = runTyping(options);
        if (!result.started) {
            state.SkipWithError(("the app did not start: " + result.detail).c_str());
            return;
        }
        state.counters["words_typed"] = static_cast<double>(result.wordsTyped);
        state.counters["words_stored"] = static_cast<double>(result.wordsStored);
        state.counters["words_lost"] = static_cast<double>(result.wordsTyped - result.wordsStored);
        state.counters["notes_made"] = static_cast<double>(result.notesMade);
        state.counters["notes_deleted"] = static_cast<double>(result.notesDeleted);
        state.counters["holds"] = static_cast<double>(result.holds);
        state.counters["last_save_ms"] = static_cast<double>(result.lastSave.count());
        if (result.wordsStored != result.wordsTyped) {
            state.SkipWithError(("words lost; the run is kept in " + result.kept.string()).c_str());
        }
    }
}
BENCHMARK(BM_TypingRunWithTheAppHeldEveryTwentySeconds)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
