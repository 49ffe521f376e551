// The persisted undo history: the repository's list rules and the editor's undo and redo.
#include <gtest/gtest.h>

#include <future>

#include "document/block_edit_requests.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "editor_state_support.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;
using testing::firstText;
using testing::typeAtEnd;

class HistoryTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    static ThoughtEditorHistorySnapshot text(const std::string& body) {
        return {"T", body, std::nullopt, "markdown", body};
    }
    // The stored bodies of the note's entries, oldest first (the state holds only the
    // current one's).
    std::vector<std::string> bodies(std::int64_t id) {
        const auto stored =
            wait(db->run([id](db::Session& s) { return db::loadThoughtEditorHistory(s, id); }));
        std::vector<std::string> out;
        for (const auto& e : stored.entries) {
            out.push_back(e.body);
        }
        return out;
    }
};

TEST_F(HistoryTest, RecordingSkipsUnchangedAndCutsTheRedoBranch) {
    const auto id = createNote("T");
    auto state = wait(history->recordLocal(id, text("base"), text("a")));
    EXPECT_EQ(bodies(id), (std::vector<std::string>{"base", "a"}));
    EXPECT_EQ(state.currentEntry()->snapshot.body, "a");
    EXPECT_EQ(state.entries.front().snapshot.body, "") << "only the current entry is held";
    EXPECT_EQ(state.index, 1);
    state = wait(history->recordLocal(id, text("ignored"), text("a")));
    EXPECT_EQ(state.entries.size(), 2U) << "the current entry has the same content";
    wait(history->recordLocal(id, text("base"), text("b")));
    ASSERT_TRUE(wait(history->undo(id)));
    state = *wait(history->undo(id));
    EXPECT_EQ(state.index, 0);
    EXPECT_EQ(state.currentEntry()->snapshot.body, "base");  // a step reads its target
    EXPECT_FALSE(wait(history->undo(id))) << "a step past the first entry";
    state = wait(history->recordCloud(id, text("base"), text("c")));
    EXPECT_EQ(bodies(id), (std::vector<std::string>{"base", "c"}));
    EXPECT_FALSE(state.canRedo());
    EXPECT_TRUE(state.undoCloud());
    EXPECT_EQ(state.entries.back().source, ThoughtEditorHistorySource::cloud);
}

TEST_F(HistoryTest, ANoteNeverHoldsMoreThanThirtyOneEntries) {
    const auto id = createNote("T");
    ThoughtEditorHistoryState state;
    for (int i = 0; i < 40; ++i) {
        state = wait(history->recordLocal(id, text("base"), text(std::to_string(i))));
    }
    ASSERT_EQ(state.entries.size(), 31U);
    const auto stored = bodies(id);
    EXPECT_EQ(stored.front(), "9");
    EXPECT_EQ(stored.back(), "39");
    EXPECT_EQ(state.currentEntry()->snapshot.body, "39");
    EXPECT_EQ(state.index, 30);
}

TEST_F(HistoryTest, APointerToAMissingEntryMovesToTheNewest) {
    const auto id = createNote("T");
    wait(history->recordLocal(id, text("base"), text("a")));
    wait(db->customUpdate("UPDATE thought_editor_history_pointers SET current_entry_id = 999999",
                          {}, {{"thought_editor_history_pointers"}}));
    const auto state = wait(history->loadForThought(row(id)));
    EXPECT_EQ(state.index, 1);
}

// A checkpoint hands back the state it wrote without reading it again: that state must be the
// one the database holds, and its "same content" test must be the snapshots' own.
TEST_F(HistoryTest, ARecordedStateIsTheStoredOneAndSkipsOnlyTheSameContent) {
    auto expectStored = [&](std::int64_t id, const ThoughtEditorHistoryState& got,
                            const std::string& step) {
        const auto stored = wait(history->loadExisting(id));
        ASSERT_TRUE(stored) << step;
        ASSERT_EQ(got.entries.size(), stored->entries.size()) << step;
        for (std::size_t i = 0; i < got.entries.size(); ++i) {
            EXPECT_EQ(got.entries[i].id, stored->entries[i].id) << step << ", entry " << i;
            EXPECT_EQ(got.entries[i].source, stored->entries[i].source) << step << ", entry " << i;
        }
        ASSERT_EQ(got.index, stored->index) << step;
        EXPECT_TRUE(sameContent(got.currentEntry()->snapshot, stored->currentEntry()->snapshot))
            << step;
    };
    const ThoughtEditorHistorySnapshot plain{"T", "a", std::nullopt, "markdown", "a"};
    auto with = [&](auto change) {
        ThoughtEditorHistorySnapshot s = plain;
        change(s);
        return s;
    };
    struct Case {
        const char* what;
        ThoughtEditorHistorySnapshot next;
        bool recorded;
    };
    const Case cases[] = {
        {"the same text", plain, false},
        {"an empty body JSON for none", with([](auto& s) { s.bodyJson = ""; }), false},
        {"another title", with([](auto& s) { s.title = "U"; }), true},
        {"another body", with([](auto& s) { s.body = "b"; }), true},
        {"a body JSON", with([](auto& s) { s.bodyJson = "[]"; }), true},
        {"another format", with([](auto& s) { s.bodyFormat = "superdoc"; }), true},
        {"another plain text", with([](auto& s) { s.bodyPlaintext = "b"; }), true},
    };
    for (const Case& c : cases) {
        const auto id = createNote("T");
        auto state = wait(history->recordLocal(id, text("base"), plain));
        expectStored(id, state, std::string(c.what) + ": the first checkpoint");
        const auto before = state.entries.size();
        state = wait(history->recordLocal(id, text("base"), c.next));
        expectStored(id, state, c.what);
        EXPECT_EQ(state.entries.size(), before + (c.recorded ? 1 : 0)) << c.what;
    }
    // After undo steps (the redo branch goes), past the entries' bound, and from a pointer to a
    // missing entry.
    const auto id = createNote("T");
    ThoughtEditorHistoryState state;
    for (int i = 0; i < 4; ++i) {
        state = wait(history->recordLocal(id, text("base"), text(std::to_string(i))));
    }
    wait(history->undo(id));
    wait(history->undo(id));
    state = wait(history->recordCloud(id, text("base"), text("after undo")));
    expectStored(id, state, "after two undo steps");
    EXPECT_EQ(bodies(id), (std::vector<std::string>{"base", "0", "1", "after undo"}));
    for (int i = 0; i < 40; ++i) {
        state = wait(history->recordLocal(id, text("base"), text("n" + std::to_string(i))));
        expectStored(id, state, "checkpoint " + std::to_string(i) + " toward the bound");
    }
    wait(db->customUpdate("UPDATE thought_editor_history_pointers SET current_entry_id = 999999",
                          {}, {{"thought_editor_history_pointers"}}));
    state = wait(history->recordLocal(id, text("base"), text("from a lost pointer")));
    expectStored(id, state, "from a lost pointer");
    EXPECT_EQ(state.currentEntry()->snapshot.body, "from a lost pointer");
}

TEST_F(HistoryTest, SeedingGivesNotesWithoutHistoryOneCloudEntry) {
    std::map<std::int64_t, ThoughtEditorHistorySnapshot> notes;
    for (int i = 0; i < 450; ++i) {
        notes[createNote("n" + std::to_string(i))] = text("seed " + std::to_string(i));
    }
    const auto existing = notes.begin()->first;
    wait(history->recordLocal(existing, text("base"), text("own")));
    EXPECT_EQ(wait(history->seedCloudEntries(notes)), 449);
    EXPECT_EQ(wait(history->seedCloudEntries({})), 0);
    const auto last = notes.rbegin()->first;
    const auto state = wait(history->loadForThought(row(last)));
    ASSERT_EQ(state.entries.size(), 1U);
    EXPECT_EQ(state.entries[0].source, ThoughtEditorHistorySource::cloud);
    EXPECT_EQ(state.entries[0].snapshot.body, "seed 449");
    wait(history->loadForThought(row(existing)));
    EXPECT_EQ(bodies(existing), (std::vector<std::string>{"base", "own"}))
        << "a note that had history is left alone";
    EXPECT_EQ(wait(history->seedCloudEntries(notes)), 0);
}

TEST_F(HistoryTest, EditorCheckpointsAfterFourHundredMillisecondsAndUndoesAndRedoes) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    typeAtEnd(*state, " one");
    advance(399ms);
    EXPECT_EQ(state->historyState().entries.size(), 1U);
    advance(1ms);
    EXPECT_EQ(state->historyState().entries.size(), 2U);
    EXPECT_TRUE(state->undoRedoAvailability().canUndo);

    typeAtEnd(*state, " two");
    // Undo inside the 400 ms records the typed state first, so Redo brings it back.
    spawn(state->performUndo());
    settle();
    EXPECT_EQ(firstText(*state), "body one");
    EXPECT_TRUE(state->undoRedoAvailability().canRedo);
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body one") << "the restored content is saved like an edit";

    spawn(state->performRedo());
    settle();
    EXPECT_EQ(firstText(*state), "body one two");
    EXPECT_FALSE(state->undoRedoAvailability().canRedo);
}

// A checkpoint's text is bound where the editor holds it: what is stored is exactly that text
// (an absent body JSON stays NULL), nothing of it is kept once written, and a long entry comes
// back without its content (a whole copy of the note nobody keeps) but marked so.
TEST_F(HistoryTest, ACheckpointInPlaceIsStoredExactlyAndALongOneIsNotHandedBack) {
    std::string longBody;
    while (longBody.size() < kLongHistoryEntryBytes) {
        longBody += "line " + std::to_string(longBody.size()) + " \xc3\xa9\n";
    }
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string> json;
        bool leftOut;
    };
    const Case cases[] = {
        {"a short text with its JSON", "short", R"({"ops":[{"insert":"short\n"}]})", false},
        {"a short text without JSON", "short", std::nullopt, false},
        {"a long text with its JSON", longBody, R"({"ops":[{"insert":"x\n"}]})", true},
        {"a long text without JSON", longBody, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = createNote("T");
        auto held = std::make_shared<ThoughtEditorHistorySnapshot>(
            ThoughtEditorHistorySnapshot{"Title", c.body, c.json, "superdoc", c.body + "!"});
        HistoryTextInPlace text{held->title,      held->body,          std::nullopt,
                                held->bodyFormat, held->bodyPlaintext, held};
        if (held->bodyJson) {
            text.bodyJson = *held->bodyJson;
        }
        const std::weak_ptr<ThoughtEditorHistorySnapshot> watched = held;
        const ThoughtEditorHistorySnapshot expected = *held;
        held.reset();
        auto state = wait(history->recordLocal(id, this->text("base"), text));
        text = {};
        EXPECT_TRUE(watched.expired()) << "the written text is still held";
        const auto stored =
            wait(db->run([id](db::Session& s) { return db::loadThoughtEditorHistory(s, id); }));
        ASSERT_EQ(stored.entries.size(), 2U);
        const auto& entry = stored.entries.back();
        EXPECT_EQ(entry.title, expected.title);
        EXPECT_EQ(entry.body, expected.body);
        EXPECT_EQ(entry.bodyJson, expected.bodyJson);
        EXPECT_EQ(entry.bodyFormat, expected.bodyFormat);
        EXPECT_EQ(entry.bodyPlaintext, expected.bodyPlaintext);
        const auto* current = state.currentEntry();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->contentLeftOut, c.leftOut);
        EXPECT_EQ(current->snapshot.body, c.leftOut ? "" : expected.body);
        EXPECT_EQ(current->snapshot.bodyJson, c.leftOut ? std::nullopt : expected.bodyJson);

        // The same text again adds nothing and is marked the same way.
        state = wait(history->recordLocal(id, std::nullopt, HistoryTextInPlace::owning(expected)));
        EXPECT_EQ(state.entries.size(), 2U);
        EXPECT_EQ(state.currentEntry()->contentLeftOut, c.leftOut);
        // A step back and forth reads the whole entry.
        wait(history->undo(id));
        const auto redone = wait(history->redo(id));
        ASSERT_TRUE(redone);
        EXPECT_TRUE(sameContent(redone->currentEntry()->snapshot, expected));
        EXPECT_FALSE(redone->currentEntry()->contentLeftOut);
    }
}

// A long note's writes can keep the database worker longer than the pause between keys: each
// checkpoint queued behind them held a whole copy of the note's forms. One waits for the last to
// come back, then records the text as it is; undo still steps back through what was recorded.
TEST_F(HistoryTest, CheckpointsBehindABusyWorkerWaitAndThenRecordTheLatestText) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    const std::size_t before = bodies(id).size();
    std::promise<void> release;
    auto held =
        db->runStarted([gate = release.get_future().share()](db::Session&) { gate.wait(); });
    for (const char* key : {"1", "2", "3", "4", "5"}) {
        typeAtEnd(*state, key);
        timers->advance(450ms);  // the key's draft, save and checkpoint are due
        for (int i = 0; i < 5; ++i) {
            pumpMainLoop();
        }
    }
    release.set_value();
    wait(std::move(held));
    settle();
    const std::vector<std::string> stored = bodies(id);
    ASSERT_EQ(stored.size(), before + 2) << "one checkpoint sent, one that waited for it";
    EXPECT_TRUE(stored[before].ends_with("body1"));
    EXPECT_TRUE(stored.back().ends_with("body12345"));
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body12345");

    // Typing goes on as before once the worker is free.
    typeAtEnd(*state, "6");
    advance(450ms);
    EXPECT_TRUE(bodies(id).back().ends_with("body123456"));
    spawn(state->performUndo());
    settle();
    EXPECT_EQ(firstText(*state), "body12345");
}

// A long note's editor holds no copy of its current entry; the history's own transaction then
// tells an unchanged text (the checkpoint before an undo adds nothing), and the steps still
// bring back what they hold.
TEST_F(HistoryTest, ALongNoteUndoesAndRedoesAndSkipsAnUnchangedCheckpoint) {
    std::string body = "Long";
    for (int i = 0; i < 8000; ++i) {
        body += "\nline " + std::to_string(i) + " of a long note";
    }
    const auto id = createNote(body);
    ThoughtEditorState state(id, services());
    state.init();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state.isLoading() && std::chrono::steady_clock::now() < deadline) {
        settle();
        g_usleep(2000);
    }
    ASSERT_FALSE(state.isLoading());
    settle();
    // Emptied and freed: a string assigned an empty one keeps its buffer.
    auto expectEntryFreed = [&](const char* when) {
        const auto& history = state.historyState();
        ASSERT_GE(history.index, 0) << when;
        const auto& held = history.entries[static_cast<std::size_t>(history.index)].snapshot;
        EXPECT_LT(held.body.capacity() + held.bodyPlaintext.capacity() +
                      (held.bodyJson ? held.bodyJson->capacity() : 0),
                  100U)
            << "the editor still holds the entry's text " << when;
    };
    expectEntryFreed("after opening");
    auto text = [&] { return state.document().blocks().back()->text.toUtf8(); };
    typeAtEnd(state, "!");
    advance(450ms);
    ASSERT_EQ(state.historyState().entries.size(), 2U);
    EXPECT_TRUE(row(id).bodyPlaintext.ends_with("of a long note!"));
    expectEntryFreed("after a checkpoint");

    spawn(state.performUndo());
    settle();
    EXPECT_TRUE(text().ends_with("line 7999 of a long note")) << text().substr(text().size() - 30);
    EXPECT_EQ(state.historyState().entries.size(), 2U) << "the unchanged text was recorded again";
    advance(300ms);
    EXPECT_TRUE(row(id).bodyPlaintext.ends_with("of a long note"));

    spawn(state.performRedo());
    settle();
    EXPECT_TRUE(text().ends_with("line 7999 of a long note!")) << text().substr(text().size() - 30);
    advance(300ms);
    EXPECT_TRUE(row(id).bodyPlaintext.ends_with("of a long note!"));
    state.dispose();
    runUntilComplete(pending->waitFor(id));
}

TEST_F(HistoryTest, UndoAfterUndoThenTypingDropsTheRedoSteps) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    typeAtEnd(*state, " a");
    advance(450ms);
    typeAtEnd(*state, " b");
    advance(450ms);
    spawn(state->performUndo());
    settle();
    spawn(state->performUndo());
    settle();
    EXPECT_EQ(firstText(*state), "body");
    typeAtEnd(*state, " c");
    advance(450ms);
    EXPECT_FALSE(state->undoRedoAvailability().canRedo);
    EXPECT_EQ(state->historyState().entries.size(), 2U);
}

// Enter at the end of a note, a pause, a word, then undo and redo to both ends: each step
// walks one entry (the new empty line is a step of its own), the steps write nothing, and the
// undone steps all come back.
TEST_F(HistoryTest, UndoAndRedoWalkEveryStepOfANewLineAndAWord) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    auto blocks = [&] {
        std::vector<std::string> out;
        for (const auto& block : state->document().blocks()) {
            out.push_back(block->text.toUtf8());
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    auto split = std::make_shared<SplitBlockRequest>();
    split->position = {state->document().at(0)->id, state->document().at(0)->text.length()};
    state->editor().execute(split);
    ASSERT_EQ(blocks(), (Texts{"body", ""}));
    advance(1200ms);
    typeAtEnd(*state, "word");
    advance(100ms);
    const auto entries = state->historyState().entries.size();
    ASSERT_EQ(entries, 2U) << "the new line is an entry of its own";

    const std::vector<Texts> undone{{"body", ""}, {"body"}};
    for (const auto& expected : undone) {
        spawn(state->performUndo());
        settle();
        EXPECT_EQ(blocks(), expected);
        EXPECT_EQ(state->historyState().entries.size(), entries + 1)
            << "an undo wrote over the redo steps";
        EXPECT_TRUE(state->undoRedoAvailability().canRedo);
    }
    EXPECT_FALSE(state->undoRedoAvailability().canUndo) << "at the first entry";
    spawn(state->performUndo());
    settle();
    EXPECT_EQ(blocks(), (Texts{"body"})) << "an undo past the first entry changes nothing";

    const std::vector<Texts> redone{{"body", ""}, {"body", "word"}};
    for (const auto& expected : redone) {
        spawn(state->performRedo());
        settle();
        EXPECT_EQ(blocks(), expected);
        EXPECT_EQ(state->historyState().entries.size(), entries + 1);
    }
    EXPECT_FALSE(state->undoRedoAvailability().canRedo);
    EXPECT_TRUE(state->undoRedoAvailability().canUndo);
    // A save of the restored text in between writes no entry either.
    advance(450ms);
    EXPECT_EQ(state->historyState().entries.size(), entries + 1);
}

TEST_F(HistoryTest, CloudEntryIsFlaggedForUndo) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    const db::Thought before = row(id);
    // The sync import writes another editor's version and records it as a cloud entry, in
    // one transaction.
    const Document cloud = markdownToDocument("cloud");
    ThoughtEditorHistorySnapshot after{"Title", documentToMarkdown(cloud), documentToJson(cloud),
                                       "superdoc", documentToPlaintext(cloud)};
    wait(db->transaction([&](db::Session& s) {
        s.customUpdate(
            "UPDATE thoughts SET body = ?, body_json = ?, body_format = 'superdoc', "
            "body_plaintext = ?, updated_at = updated_at + 5 WHERE id = ?",
            {after.body, *after.bodyJson, after.bodyPlaintext, id}, {{"thoughts"}});
        ThoughtEditorHistoryRepository::recordIn(s, id, historySnapshotOfThought(before), after,
                                                 ThoughtEditorHistorySource::cloud,
                                                 DateTime::now());
    }));
    settle();
    EXPECT_TRUE(state->undoRedoAvailability().undoCloud);
    spawn(state->performUndo());
    settle();
    EXPECT_EQ(firstText(*state), "body");
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body");
}

}  // namespace
}  // namespace kestrova::thought_editor
