// Types into one note through the editor state, as fast as a quick typist, until it is killed.
// Usage: editor_crash_driver <database file> <seed>. Prints "READY <id>" once the note is open and
// "ACK <n>" after every draft write or save that reached the database, n being the number of
// characters it stored. Every character typed is the next of a fixed sequence, so the stored text
// must always be a prefix of it.
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "core/async/run_until_complete.h"
#include "core/async/timer.h"
#include "db/creation/schema_creation.h"
#include "features/thought_editor/state/thought_editor_state.h"

using namespace kestrova;
using namespace kestrova::thought_editor;

namespace {

void say(const std::string& line) {
    const std::string out = line + "\n";
    // One write per line: a line is either wholly there or not at all when the process dies.
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, out.data(), out.size());
}

char sequenceChar(std::size_t index) {
    return static_cast<char>('a' + index % 26);
}

Task<void> typeForever(ThoughtEditorState* state, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(1, 60);
    for (;;) {
        const auto& doc = state->document();
        const BlockPtr block = doc.at(0);
        auto request = std::make_shared<InsertTextRequest>();
        request->position = {block->id, block->text.length()};
        request->text = std::string(1, sequenceChar(block->text.length()));
        state->editor().execute(request);
        auto waiting = delay(std::chrono::milliseconds(pause(random)));
        co_await std::move(waiting);
    }
}

Task<void> run(std::string path, unsigned seed) {
    db::AppDatabase database(path);
    db::installSchemaCreation(database);
    notes::ThoughtsRepository thoughts(database);
    ThoughtDraftRepository drafts(database);
    ThoughtEditorHistoryRepository history(database);
    PendingNoteWrites pending;
    auto existing = thoughts.getThoughtById(1);
    std::optional<db::Thought> note = co_await std::move(existing);
    std::int64_t id = 1;
    if (!note) {
        auto creating = thoughts.create("Crash");
        id = co_await std::move(creating);
    }
    ThoughtEditorServices services;
    services.database = &database;
    services.thoughts = &thoughts;
    services.drafts = &drafts;
    services.history = &history;
    services.pendingWrites = &pending;
    ThoughtEditorState state(id, services);
    state.setWriteObserver([](ThoughtEditorState::WriteKind, const ThoughtDraftSnapshot& s) {
        say("ACK " + std::to_string(s.plaintext.size()));
    });
    state.init();
    while (state.isLoading()) {
        auto waiting = delay(std::chrono::milliseconds(5));
        co_await std::move(waiting);
    }
    say("READY " + std::to_string(id));
    auto typing = typeForever(&state, seed);
    co_await std::move(typing);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: editor_crash_driver <database> <seed>\n");
        return 2;
    }
    runUntilComplete(run(argv[1], static_cast<unsigned>(std::stoul(argv[2]))));
    return 0;
}
