// A fresh database, the notes repository, the editor's stores and a manual clock for each test;
// `settle()` lets the database worker and the main loop finish what the timers started.
#pragma once

#include <glib.h>

#include <chrono>
#include <memory>
#include <string>

#include "../notes/notes_test_support.h"
#include "core/async/main_loop.h"
#include "core/async/manual_timer_source.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor::testing {

class EditorStateFixture {
  public:
    EditorStateFixture()
        : db(notes::testing::openTestDatabase()),
          thoughts(std::make_unique<notes::ThoughtsRepository>(*db)),
          drafts(std::make_unique<ThoughtDraftRepository>(*db)),
          history(std::make_unique<ThoughtEditorHistoryRepository>(*db)),
          pending(std::make_unique<PendingNoteWrites>()),
          timers(std::make_shared<ManualTimerSource>()),
          tracker(
              std::make_unique<db::ActiveThoughtEditingTracker>([this] { return trackerNow; })) {}

    // Writes handed over by disposed editors finish before the stores they use go, including a
    // failed one that keeps its text in a file off the main thread.
    ~EditorStateFixture() {
        settle();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (runningDetachedTasks() > 0 && std::chrono::steady_clock::now() < until) {
            pumpMainLoop();
            g_usleep(1000);
        }
    }

    template <typename T>
    static T wait(Task<T> task) {
        return runUntilComplete(std::move(task));
    }

    ThoughtEditorServices services() {
        ThoughtEditorServices s;
        s.database = db.get();
        s.thoughts = thoughts.get();
        s.drafts = drafts.get();
        s.history = history.get();
        s.pendingWrites = pending.get();
        s.timers = timers;
        s.tracker = tracker.get();
        s.mounted = &mounted;
        s.showToast = [this](const std::string& message, bool) { toasts.push_back(message); };
        // In place, so `settle()` sees every write; the worker-pool path has a test of its own.
        s.convertBodyForms = [](Document document) -> Task<ThoughtDraftSnapshot> {
            EditorDocumentSerializationCache cache;
            co_return ThoughtDraftSnapshot::fromEditor("", document, cache);
        };
        return s;
    }

    std::unique_ptr<ThoughtEditorState> openEditor(std::int64_t id) {
        auto state = std::make_unique<ThoughtEditorState>(id, services());
        state->init();
        settle();
        return state;
    }

    // Lets queued database jobs, their continuations and watched queries run.
    void settle() {
        for (int i = 0; i < 12; ++i) {
            wait(db->run([](db::Session&) {}));
            pumpMainLoop();
        }
    }

    void advance(std::chrono::milliseconds by) {
        timers->advance(by);
        settle();
    }

    std::int64_t createNote(const std::string& text) { return wait(thoughts->create(text)); }
    db::Thought row(std::int64_t id) { return *wait(thoughts->getThoughtById(id)); }
    std::optional<db::ThoughtDraft> draft(std::int64_t id) { return wait(drafts->draftFor(id)); }

    std::unique_ptr<db::AppDatabase> db;
    std::unique_ptr<notes::ThoughtsRepository> thoughts;
    std::unique_ptr<ThoughtDraftRepository> drafts;
    std::unique_ptr<ThoughtEditorHistoryRepository> history;
    std::unique_ptr<PendingNoteWrites> pending;
    std::shared_ptr<ManualTimerSource> timers;
    DateTime trackerNow = DateTime::fromSeconds(1'700'000'000);
    std::unique_ptr<db::ActiveThoughtEditingTracker> tracker;
    AiMountedThoughtEditors mounted;
    std::vector<std::string> toasts;
};

// Types `text` at the end of the document's first text block.
inline void typeAtEnd(ThoughtEditorState& state, const std::string& text) {
    const auto& doc = state.document();
    BlockPtr target;
    for (const auto& block : doc.blocks()) {
        if (block->isTextBlock()) {
            target = block;
        }
    }
    auto request = std::make_shared<InsertTextRequest>();
    request->position = {target->id, target->text.length()};
    request->text = text;
    state.editor().execute(request);
}

inline std::string firstText(const ThoughtEditorState& state) {
    return state.document().at(0)->text.toUtf8();
}

}  // namespace kestrova::thought_editor::testing
