// The editor state's road of a keystroke on a manual clock: draft after 50 ms, save after
// 200 ms, the own save coming back, note switches and disposal handing unsaved edits over.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sqlite3.h>

#include <future>

#include "core/platform/memory_release.h"
#include "document/conversions.h"
#include "editor_state_support.h"
#include "support/wait_bound.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;
using testing::firstText;
using testing::typeAtEnd;

class EditorStateSaveTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    // A long note is read on a worker: the editor loads it over some turns of the loop.
    bool loadedInTime(ThoughtEditorState& state) {
        const auto deadline =
            std::chrono::steady_clock::now() + test_waits::waitBound(std::chrono::seconds(20));
        while (state.isLoading() && std::chrono::steady_clock::now() < deadline) {
            settle();
            g_usleep(2000);
        }
        return !state.isLoading();
    }
};

TEST_F(EditorStateSaveTest, LoadsTheNoteAndRegistersItsMount) {
    const auto id = createNote("Groceries\nmilk");
    auto state = openEditor(id);
    EXPECT_FALSE(state->isLoading());
    ASSERT_TRUE(state->currentThought());
    EXPECT_EQ(state->title().text(), "Groceries");
    EXPECT_EQ(firstText(*state), "milk");
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_EQ(mounted.count(id), 1);
    // A first history entry holds the stored content; nothing to undo yet.
    EXPECT_EQ(state->historyState().entries.size(), 1U);
    EXPECT_FALSE(state->undoRedoAvailability().canUndo);
    state->dispose();
    EXPECT_EQ(mounted.count(id), 0);
}

TEST_F(EditorStateSaveTest, ALongNoteIsReadOnAWorkerIntoTheDocumentItsStoredFormsHold) {
    std::string body = "Long";
    for (int i = 0; i < 8000; ++i) {
        body += "\nline " + std::to_string(i) + " of a long note";
    }
    const auto id = createNote(body);
    const db::Thought stored = row(id);
    ASSERT_GT(stored.body.size() + stored.bodyJson.value_or("").size(), 256u * 1024);
    ThoughtEditorState state(id, services());
    state.init();
    ASSERT_TRUE(loadedInTime(state));
    auto texts = [](const Document& d) {
        std::vector<std::string> out;
        for (const auto& b : d.blocks()) {
            out.push_back(b->text.toUtf8());
        }
        return out;
    };
    EXPECT_EQ(texts(state.document()), texts(thoughtToDocument(stored)));
    EXPECT_FALSE(state.hasUnsavedChanges());
    // It is the note's editor as any other: a keystroke is saved.
    typeAtEnd(state, "!");
    advance(300ms);
    EXPECT_TRUE(row(id).bodyPlaintext.ends_with("line 7999 of a long note!"));
    state.dispose();
    runUntilComplete(pending->waitFor(id));
}

TEST_F(EditorStateSaveTest, DraftAfterFiftyAndSaveAfterTwoHundredMillisecondsOfQuiet) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    for (int i = 0; i < 5; ++i) {
        typeAtEnd(*state, "x");
        advance(30ms);  // a burst: each key restarts both timers
    }
    EXPECT_FALSE(draft(id)) << "no draft inside a burst";
    EXPECT_TRUE(state->hasUnsavedChanges());
    advance(25ms);
    ASSERT_TRUE(draft(id));
    EXPECT_TRUE(draft(id)->dirty);
    EXPECT_EQ(draft(id)->draftBodyPlaintext, "bodyxxxxx");
    EXPECT_EQ(draft(id)->mergeState, "dirty");
    EXPECT_EQ(row(id).body, "body");
    EXPECT_TRUE(tracker->isEditingProtected(id)) << "a draft write counts as a local edit";

    advance(150ms);
    EXPECT_EQ(row(id).bodyPlaintext, "bodyxxxxx");
    EXPECT_FALSE(draft(id)) << "the save settles the draft in its transaction";
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_FALSE(state->isSaving());
    EXPECT_EQ(state->savedDocumentRevision(), state->documentRevision());
}

TEST_F(EditorStateSaveTest, DraftsQueuedBehindABusyWorkerWriteOnlyTheLastText) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    std::vector<std::string> written;
    state->setWriteObserver([&written](ThoughtEditorState::WriteKind kind, const auto& forms) {
        if (kind == ThoughtEditorState::WriteKind::draft) {
            written.push_back(forms.plaintext);
        }
    });
    // The worker is busy, as with a long note's writes: each key's draft waits in its queue.
    std::promise<void> release;
    auto held =
        db->runStarted([gate = release.get_future().share()](db::Session&) { gate.wait(); });
    for (const char* key : {"1", "2", "3", "4", "5"}) {
        typeAtEnd(*state, key);
        timers->advance(60ms);  // the key's draft is converted and queued
        for (int i = 0; i < 5; ++i) {
            pumpMainLoop();
        }
    }
    release.set_value();
    wait(std::move(held));
    settle();
    EXPECT_EQ(written, std::vector<std::string>{"body12345"})
        << "each waiting draft is dropped once a later one is queued behind it";
    ASSERT_TRUE(draft(id));
    EXPECT_EQ(draft(id)->draftBodyPlaintext, "body12345");

    advance(200ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body12345");
    EXPECT_FALSE(draft(id));
    EXPECT_FALSE(state->hasUnsavedChanges());
}

TEST_F(EditorStateSaveTest, OwnSaveComingBackChangesNothingOnScreen) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    int replaced = 0;
    state->addListener(
        [&](EditorStateChange c) { replaced += c == EditorStateChange::documentReplaced ? 1 : 0; });
    typeAtEnd(*state, "!");
    const Editor* editorBefore = &state->editor();
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body!");
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(&state->editor(), editorBefore) << "the echo of the save is not a reload";
    EXPECT_EQ(state->lastSavedBody(), row(id).body);
}

// The editor's own draft and save are not read back (a long note's row was read, copied and
// compared after every key); the same writes reach a second editor of the note, as sync's do.
TEST_F(EditorStateSaveTest, OwnWritesAreNotReadBackWhileAnotherEditorOfTheNoteGetsThem) {
    const auto id = createNote("Title\nbody");
    // Stored times keep whole seconds: each save below must be seen as a newer row.
    const auto olderByAMinute = [&] {
        wait(db->customUpdate("UPDATE thoughts SET updated_at = updated_at - 60 WHERE id = ?", {id},
                              {{"thoughts"}}));
        settle();
    };
    olderByAMinute();
    auto typing = openEditor(id);
    auto other = openEditor(id);
    int typingRows = 0;
    typing->addListener(
        [&](EditorStateChange c) { typingRows += c == EditorStateChange::rowChanged ? 1 : 0; });
    typeAtEnd(*typing, "!");
    advance(60ms);
    ASSERT_TRUE(draft(id));
    advance(200ms);
    ASSERT_EQ(row(id).bodyPlaintext, "body!");
    EXPECT_EQ(typingRows, 0) << "neither the draft nor the save came back";
    EXPECT_EQ(typing->currentThought()->version, row(id).version);
    EXPECT_FALSE(typing->hasUnsavedChanges());
    EXPECT_EQ(firstText(*other), "body!");
    EXPECT_EQ(other->lastSavedBody(), row(id).body);

    // The second editor's edit is another writer's: it refreshes the first.
    olderByAMinute();
    typingRows = 0;
    typeAtEnd(*other, "?");
    advance(300ms);
    EXPECT_EQ(firstText(*typing), "body!?");
    EXPECT_GE(typingRows, 1);
    other->dispose();
    typing->dispose();
}

TEST_F(EditorStateSaveTest, RemoteRowWithLocalEditsSavesTheLocalTextAndKeepsTheRowBesideIt) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    typeAtEnd(*state, " local");
    // Another device's row lands before the editor flagged anything (a direct write).
    wait(
        db->customUpdate("UPDATE thoughts SET body = 'remote', body_json = NULL, "
                         "body_format = 'markdown', body_plaintext = 'remote', version = 9, "
                         "updated_at = updated_at + 5 WHERE id = ?",
                         {id}, {{"thoughts"}}));
    settle();
    EXPECT_EQ(firstText(*state), "body local");
    EXPECT_TRUE(state->hasUnsavedChanges());
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body local");
    // The version saved over is not lost: it stays offered as the note's cloud side.
    ASSERT_TRUE(draft(id));
    EXPECT_EQ(draft(id)->remoteBody.value_or(""), "remote");
    EXPECT_EQ(draft(id)->baseBody.value_or(""), "body");
    EXPECT_TRUE(state->hasCloudChange());
    runUntilComplete(state->startRemoteChangePreview());
    runUntilComplete(state->acceptRemoteChange());
    settle();
    EXPECT_EQ(row(id).bodyPlaintext, "remote");
}

TEST_F(EditorStateSaveTest, RemoteRowWithoutLocalEditsReplacesTheDocument) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    wait(
        db->customUpdate("UPDATE thoughts SET title = 'New', body = 'remote', body_json = NULL, "
                         "body_format = 'markdown', body_plaintext = 'remote', "
                         "updated_at = updated_at + 5 WHERE id = ?",
                         {id}, {{"thoughts"}}));
    settle();
    EXPECT_EQ(state->title().text(), "New");
    EXPECT_EQ(state->title().selection(), (TextSelection{3, 3}));
    EXPECT_EQ(firstText(*state), "remote");
    EXPECT_FALSE(state->editor().selection());
    EXPECT_FALSE(state->hasUnsavedChanges());
}

// Another device's saves while its user types land within one second (times are whole
// seconds): each newer version shows, told by its version when the time stays the same.
TEST_F(EditorStateSaveTest, RemoteRowsOfTheSameSecondEachReplaceTheDocument) {
    const auto id = createNote("Title\nBeans.");
    auto state = openEditor(id);
    const DateTime second = row(id).updatedAt + std::chrono::seconds(5);
    for (const char* body : {"Beans.Sun", "Beans.Sunflowers by the fence"}) {
        wait(db->customUpdate(
            "UPDATE thoughts SET body = ?, body_json = NULL, body_format = 'markdown', "
            "body_plaintext = ?, version = version + 1, updated_at = ? WHERE id = ?",
            {std::string(body), std::string(body), db::toSqlValue(second), id}, {{"thoughts"}}));
        settle();
        EXPECT_EQ(firstText(*state), body);
        EXPECT_FALSE(state->hasUnsavedChanges());
        EXPECT_EQ(state->lastSavedBody(), row(id).body);
    }
}

TEST_F(EditorStateSaveTest, SwitchingNotesWithinTheSaveDelaySavesTheOldNote) {
    const auto first = createNote("One\nfirst");
    const auto second = createNote("Two\nsecond");
    auto state = openEditor(first);
    typeAtEnd(*state, " edited");
    advance(10ms);
    state->openThought(second);
    EXPECT_EQ(pending->pendingCount(first), 2U) << "a draft write and a save";
    settle();
    EXPECT_EQ(row(first).bodyPlaintext, "first edited");
    EXPECT_FALSE(draft(first));
    EXPECT_EQ(state->activeThoughtId(), second);
    EXPECT_EQ(firstText(*state), "second");
    EXPECT_EQ(mounted.count(first), 0);
    EXPECT_EQ(mounted.count(second), 1);
    advance(1s);
    EXPECT_EQ(row(second).bodyPlaintext, "second") << "the new note is not written";
}

// Once a long note's editor is gone and its writes are done, nothing holds any copy of its
// forms: malloc's count of live memory, the database's own pages aside, is back where it was.
// A short note goes through the same road first, so that what is made once (threads, caches,
// prepared statements) is there before the count is taken.
TEST_F(EditorStateSaveTest, NothingOfAClosedLongNoteStaysOnTheHeapOnceItsWritesAreDone) {
    auto liveHeap = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<std::int64_t>(m.uordblks + m.hblkhd) - sqlite3_memory_used();
    };
    auto typeAndClose = [&](std::int64_t id) {
        ThoughtEditorState state(id, services());
        state.init();
        ASSERT_TRUE(loadedInTime(state));
        settle();
        for (const char* key : {"a", "b", "c"}) {
            typeAtEnd(state, key);
            advance(450ms);  // its draft, save and history checkpoint
        }
        typeAtEnd(state, "!");  // handed over when the editor goes
        state.dispose();
        wait(pending->waitFor(id));
        settle();
    };
    typeAndClose(createNote("Short\nnote"));
    std::string body = "Long";
    for (int i = 0; i < 40000; ++i) {
        body += "\nline " + std::to_string(i) + " of a long note";
    }
    const auto id = createNote(body);
    settle();
    const std::int64_t before = liveHeap();
    typeAndClose(id);
    EXPECT_TRUE(row(id).bodyPlaintext.ends_with("of a long noteabc!"));
    // Any one of its forms is bigger than half of it (about 150 KB stay of the road's own).
    EXPECT_LT(liveHeap() - before, static_cast<std::int64_t>(body.size() / 2))
        << "of a note of " << body.size() << " bytes";
}

// A long note's save that ends after the note was left frees its forms as one that ends on
// screen does: what it freed on the database thread is given back all the same.
TEST_F(EditorStateSaveTest, ALongSaveEndingAfterTheNoteWasLeftStillGivesItsMemoryBack) {
    std::string body = "Long";
    for (int i = 0; i < 12000; ++i) {
        body += "\nline " + std::to_string(i) + " of a long note";
    }
    const auto id = createNote(body);
    const auto other = createNote("Short\nnote");
    ThoughtEditorState state(id, services());
    state.init();
    ASSERT_TRUE(loadedInTime(state));
    settle();
    // The save starts while the worker is held, and the editor moves on to another note.
    std::promise<void> release;
    auto held =
        db->runStarted([gate = release.get_future().share()](db::Session&) { gate.wait(); });
    typeAtEnd(state, "!");
    timers->advance(250ms);
    for (int i = 0; i < 5; ++i) {
        pumpMainLoop();
    }
    ASSERT_TRUE(state.isSaving());
    const std::int64_t trims = pausedTrimsDone();
    state.openThought(other);
    release.set_value();
    wait(std::move(held));
    wait(pending->waitFor(id));
    settle();
    EXPECT_TRUE(row(id).bodyPlaintext.ends_with("of a long note!"));
    const auto trimDeadline =
        std::chrono::steady_clock::now() + test_waits::waitBound(std::chrono::seconds(10));
    while (pausedTrimsDone() == trims && std::chrono::steady_clock::now() < trimDeadline) {
        settle();
        g_usleep(5000);
    }
    EXPECT_GT(pausedTrimsDone(), trims) << "the save's freed memory stayed with the process";
    state.dispose();
}

TEST_F(EditorStateSaveTest, DisposalRightAfterTypingStillWritesDraftAndSave) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    typeAtEnd(*state, "?");
    state->titleFieldChanged("Title 2", {7, 7});
    state->dispose();
    EXPECT_EQ(pending->pendingCount(id), 2U);
    EXPECT_EQ(timers->activeCount(), 0U) << "every timer is cancelled at disposal";
    wait(pending->waitFor(id));
    EXPECT_EQ(pending->pendingCount(id), 0U);
    EXPECT_EQ(row(id).title, "Title 2");
    EXPECT_EQ(row(id).bodyPlaintext, "body?");
    EXPECT_FALSE(draft(id));
}

TEST_F(EditorStateSaveTest, DirtyDraftFoundOnLoadIsSaved) {
    const auto id = createNote("Title\nbody");
    ThoughtDraftSnapshot snapshot{"Title", "body from crash", "", "markdown", "body from crash"};
    wait(drafts->saveDraft(snapshot, id));
    auto state = openEditor(id);
    EXPECT_EQ(firstText(*state), "body from crash");
    EXPECT_TRUE(state->pendingSave());
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body from crash");
    EXPECT_FALSE(draft(id)) << "a later cloud import finds the edit in the row, not the draft";
}

TEST_F(EditorStateSaveTest, TitleOnlyCountsWhenItsTextChanges) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    advance(0ms);                               // the editor replaced at load is released
    state->titleFieldChanged("Title", {2, 2});  // caret move only
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_EQ(timers->activeCount(), 0U);
    state->titleFieldChanged("Titles", {6, 6});
    EXPECT_TRUE(state->hasUnsavedChanges());
    advance(250ms);
    EXPECT_EQ(row(id).title, "Titles");
    EXPECT_EQ(row(id).preview, "Titles");
}

TEST_F(EditorStateSaveTest, TypedRuleShortcutBecomesAHorizontalRule) {
    struct Case {
        std::string typed;
        bool converts;
    };
    const Case cases[] = {{"---", true}, {" --- ", true}, {"----", false}};
    for (const Case& c : cases) {
        const auto id = createNote("T");
        auto state = openEditor(id);
        const auto blockId = state->document().at(0)->id;
        auto caret = std::make_shared<ChangeSelectionRequest>();
        caret->selection = DocumentSelection::collapsed({blockId, 0});
        state->editor().execute(caret);
        auto typing = std::make_shared<InsertTextRequest>();
        typing->position = {blockId, 0};
        typing->text = c.typed;
        state->editor().execute(typing);
        auto last = std::make_shared<ChangeSelectionRequest>();
        last->selection =
            DocumentSelection::collapsed({blockId, state->document().at(0)->text.length()});
        // The caret sits after the typed text when the change is handled.
        if (!c.converts) {
            EXPECT_EQ(state->document().at(0)->kind, BlockKind::Paragraph) << c.typed;
            continue;
        }
        ASSERT_EQ(state->document().size(), 2U) << c.typed;
        EXPECT_EQ(state->document().at(0)->kind, BlockKind::HorizontalRule);
        EXPECT_EQ(state->document().at(0)->id, blockId);
        EXPECT_EQ(state->document().at(1)->kind, BlockKind::Paragraph);
        EXPECT_EQ(state->editor().selection(),
                  DocumentSelection::collapsed({state->document().at(1)->id, 0}));
        EXPECT_EQ(state->documentRevision(), 1) << "the conversion is not counted twice";
    }
}

TEST_F(EditorStateSaveTest, NonCorruptSaveFailureShowsOneToastAndKeepsTheText) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    wait(db->customStatement(
        "CREATE TRIGGER refuse BEFORE UPDATE ON thoughts BEGIN SELECT RAISE(ABORT, 'no'); END"));
    typeAtEnd(*state, "!");
    advance(250ms);
    EXPECT_EQ(toasts, std::vector<std::string>{
                          "Could not save right now. We'll keep your changes in the editor."});
    EXPECT_TRUE(state->hasUnsavedChanges());
    EXPECT_TRUE(draft(id)) << "the draft keeps the text meanwhile";
    advance(5s);
    EXPECT_EQ(toasts.size(), 1U) << "no retry until the next edit";
}

TEST_F(EditorStateSaveTest, ARefusedSaveWhoseTextSaysDamagedStartsNoRecovery) {
    const auto id = createNote("Title\nbody");
    ThoughtEditorServices s = services();
    auto recovery = std::make_shared<Completer<void>>();
    int recoveries = 0;
    s.recoverFromCorruption = [&]() -> Task<void> {
        ++recoveries;
        return recovery->future();
    };
    ThoughtEditorState state(id, s);
    state.init();
    settle();
    // The message talks of damage, but the result code is a constraint failure.
    wait(db->customStatement(
        "CREATE TRIGGER damaged BEFORE UPDATE ON thoughts BEGIN "
        "SELECT RAISE(ABORT, 'database disk image is malformed: corrupt'); END"));
    typeAtEnd(state, "!");
    advance(250ms);
    EXPECT_EQ(recoveries, 0);
    EXPECT_EQ(toasts.size(), 1U);
    EXPECT_FALSE(state.isRecoveryInProgress());
    state.dispose();
}

TEST_F(EditorStateSaveTest, SaveFromControllerWaitsUntilNothingIsPending) {
    const auto id = createNote("Title\nbody");
    ThoughtEditorController controller;
    ThoughtEditorState state(id, services(), &controller);
    state.init();
    settle();
    typeAtEnd(state, " saved");
    bool done = false;
    auto saving = [](ThoughtEditorController* c, bool* flag) -> Task<void> {
        auto s = c->save();
        co_await std::move(s);
        *flag = true;
    };
    spawn(saving(&controller, &done));
    settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(row(id).bodyPlaintext, "body saved");
    EXPECT_FALSE(state.hasUnsavedChanges());
    state.dispose();
}

TEST_F(EditorStateSaveTest, MarkdownOnlyNoteGainsItsStoredFormsWithoutBecomingAnEdit) {
    const auto id = createNote("Title\nbody");
    wait(
        db->customUpdate("UPDATE thoughts SET body = '**bold** text', body_json = NULL, "
                         "body_format = 'markdown', body_plaintext = '**bold** text' WHERE id = ?",
                         {id}, {{"thoughts"}}));
    const db::Thought before = row(id);
    auto state = openEditor(id);
    // The forms are made on a worker: wait for the row to take them.
    const auto until = std::chrono::steady_clock::now() + test_waits::waitBound(5s);
    while (row(id).bodyFormat != "superdoc" && std::chrono::steady_clock::now() < until) {
        settle();
        g_usleep(1000);
    }
    const db::Thought after = row(id);
    EXPECT_EQ(after.bodyFormat, "superdoc");
    ASSERT_TRUE(after.bodyJson);
    EXPECT_EQ(after.bodyPlaintext, "bold text");
    EXPECT_TRUE(after.updatedAt.isAtSameMomentAs(before.updatedAt));
    EXPECT_EQ(after.version, before.version);
    EXPECT_FALSE(state->hasUnsavedChanges());

    // The row read back with its forms is the saved one: the next key saves over it, once.
    settle();
    typeAtEnd(*state, "!");
    runUntilComplete(state->saveImmediately());
    settle();
    const db::Thought saved = row(id);
    EXPECT_EQ(saved.bodyPlaintext, "bold text!");
    EXPECT_EQ(saved.version, before.version + 1);
    ASSERT_TRUE(saved.bodyJson);
    EXPECT_NE(saved.bodyJson->find("text!"), std::string::npos) << *saved.bodyJson;
    EXPECT_FALSE(state->hasUnsavedChanges());
}

TEST_F(EditorStateSaveTest, CorruptionIsDecidedByResultCode) {
    struct Case {
        std::exception_ptr error;
        bool corrupt;
    };
    const Case cases[] = {
        {std::make_exception_ptr(db::SqliteException(11, "database disk image is malformed")),
         true},
        {std::make_exception_ptr(db::SqliteException(779, "index")), true},  // SQLITE_CORRUPT_INDEX
        {std::make_exception_ptr(db::SqliteException(26, "file is not a database")), true},
        {std::make_exception_ptr(db::SqliteException(19, "corrupt value refused")), false},
        {std::make_exception_ptr(std::runtime_error("database disk image is corrupt")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCorruptionError(c.error), c.corrupt);
    }
}

TEST_F(EditorStateSaveTest, WorkerConversionsKeepWritesInEditOrder) {
    std::string body;
    for (int i = 0; i < 4000; ++i) {
        body += "paragraph number " + std::to_string(i) + " with a few words\n\n";
    }
    const auto id = createNote("Long\n" + body);
    ThoughtEditorServices s = services();
    s.convertBodyForms = {};  // the shared worker pool
    ThoughtEditorState state(id, s);
    state.init();
    // A body this long is read on a worker.
    const auto loaded = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state.isLoading() && std::chrono::steady_clock::now() < loaded) {
        settle();
        g_usleep(2000);
    }
    ASSERT_FALSE(state.isLoading());
    typeAtEnd(state, "1");
    spawn(state.writeDraft());  // the long conversion starts first...
    typeAtEnd(state, "2");
    spawn(state.saveImmediately());  // ...and this one may finish converting before it
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           (state.isSaving() || !row(id).bodyPlaintext.ends_with("words12"))) {
        settle();
        g_usleep(2000);
    }
    EXPECT_TRUE(row(id).bodyPlaintext.ends_with("words12"));
    EXPECT_FALSE(draft(id)) << "the older draft was written before the save settled it";
    state.dispose();
    runUntilComplete(pending->waitFor(id));
}

TEST_F(EditorStateSaveTest, TheSaveAfterADraftReusesItsFormsUnlessTheTextMovedOn) {
    const auto id = createNote("Title\nbody");
    ThoughtEditorServices s = services();
    int conversions = 0;
    s.convertBodyForms = [&conversions](Document document) -> Task<ThoughtDraftSnapshot> {
        ++conversions;
        EditorDocumentSerializationCache cache;
        co_return ThoughtDraftSnapshot::fromEditor("", document, cache);
    };
    ThoughtEditorState state(id, s);
    state.init();
    settle();
    typeAtEnd(state, "1");
    advance(60ms);   // the draft converts
    advance(150ms);  // the save writes the draft's forms
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(row(id).bodyPlaintext, "body1");

    // An edit between the draft and the save: the save converts the newer text.
    typeAtEnd(state, "2");
    advance(60ms);
    typeAtEnd(state, "3");
    advance(210ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body123");
    EXPECT_FALSE(state.hasUnsavedChanges());
    state.dispose();
}

TEST_F(EditorStateSaveTest, AFailedConversionDoesNotBlockLaterSaves) {
    const auto id = createNote("Title\nbody");
    ThoughtEditorServices s = services();
    bool failNext = false;
    s.convertBodyForms = [&failNext](Document document) -> Task<ThoughtDraftSnapshot> {
        if (std::exchange(failNext, false)) {
            throw std::runtime_error("conversion failed");
        }
        EditorDocumentSerializationCache cache;
        co_return ThoughtDraftSnapshot::fromEditor("", document, cache);
    };
    ThoughtEditorState state(id, s);
    state.init();
    settle();
    typeAtEnd(state, "1");
    failNext = true;
    runUntilComplete(state.saveImmediately());
    EXPECT_FALSE(state.isSaving());
    EXPECT_TRUE(state.hasUnsavedChanges());
    typeAtEnd(state, "2");
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body12");
    state.dispose();
}

// Keys typed while a conversion of the note is still on a worker (a long note's outlasts the pause
// between keys under load): the save takes the draft's forms of the same text instead of making
// them again beside it, one conversion runs at a time, and the drafts asked meanwhile give way to
// the last, which holds their text. Each conversion held the whole note's forms, and every key's
// draft started one more: a 20 MB note grew by hundreds of megabytes over 12 keys.
TEST_F(EditorStateSaveTest, KeysTypedWhileAConversionRunsAreConvertedOnceMoreNotOncePerKey) {
    const auto id = createNote("Title\nbody");
    ThoughtEditorServices s = services();
    auto gate = std::make_shared<Completer<void>>();
    bool held = true;
    int running = 0;
    int mostAtOnce = 0;
    std::vector<std::string> converted;
    s.convertBodyForms = [&, gate](Document document) -> Task<ThoughtDraftSnapshot> {
        mostAtOnce = std::max(mostAtOnce, ++running);
        if (std::exchange(held, false)) {
            auto waiting = gate->future();
            co_await std::move(waiting);
        }
        EditorDocumentSerializationCache cache;
        ThoughtDraftSnapshot forms = ThoughtDraftSnapshot::fromEditor("", document, cache);
        converted.push_back(forms.plaintext);
        --running;
        co_return forms;
    };
    ThoughtEditorState state(id, s);
    state.init();
    settle();
    typeAtEnd(state, "1");
    advance(60ms);   // the draft's conversion starts, and is held
    advance(150ms);  // the save of the same text
    for (const char* key : {"2", "3", "4", "5"}) {
        typeAtEnd(state, key);
        advance(600ms);  // each key's draft and save come while it is held
    }
    gate->complete();
    settle();
    for (int i = 0; i < 10 && (state.isSaving() || state.hasUnsavedChanges()); ++i) {
        advance(250ms);
    }
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(converted, (std::vector<std::string>{"body1", "body12345"}));
    EXPECT_EQ(row(id).bodyPlaintext, "body12345");
    EXPECT_FALSE(state.hasUnsavedChanges());
    EXPECT_FALSE(draft(id)) << "the last save settles the draft";

    // The next key after them is drafted and saved as any other.
    typeAtEnd(state, "6");
    advance(60ms);
    ASSERT_TRUE(draft(id));
    EXPECT_EQ(draft(id)->draftBodyPlaintext, "body123456");
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body123456");
    state.dispose();
}

// A history checkpoint takes the forms the draft wrote for the same text. While the draft is
// still writing them (a long paste's take a second on a worker), the checkpoint waits for them
// rather than writing them again on the main loop, and nothing of the text is lost.
TEST_F(EditorStateSaveTest, AHistoryCheckpointWaitsForTheFormsADraftIsWriting) {
    const auto id = createNote("Title\nbody");
    ThoughtEditorServices s = services();
    auto gate = std::make_shared<Completer<void>>();
    bool held = true;
    s.convertBodyForms = [&held, gate](Document document) -> Task<ThoughtDraftSnapshot> {
        if (std::exchange(held, false)) {
            auto waiting = gate->future();
            co_await std::move(waiting);
        }
        EditorDocumentSerializationCache cache;
        co_return ThoughtDraftSnapshot::fromEditor("", document, cache);
    };
    ThoughtEditorState state(id, s);
    state.init();
    settle();
    const auto entriesAtStart = state.historyState().entries.size();
    typeAtEnd(state, " pasted");
    advance(60ms);   // the draft's conversion starts, and is held
    advance(900ms);  // two checkpoint delays: both put off
    EXPECT_EQ(state.historyState().entries.size(), entriesAtStart);
    gate->complete();
    settle();
    advance(450ms);
    ASSERT_GT(state.historyState().entries.size(), entriesAtStart);
    EXPECT_EQ(state.historyState().entries.back().snapshot.body, "body pasted");
    state.dispose();
}

// The editor goes (its note switched away, its page rebuilt) while a draft's forms are still
// being made on a worker: its close saves the text, the late draft takes nothing of the gone
// editor (a sanitizer build reads freed memory there), and no stale draft is left.
TEST_F(EditorStateSaveTest, ADraftWhoseFormsComeAfterTheEditorWentReadsNothingOfIt) {
    const auto id = createNote("Title\nbody");
    ThoughtEditorServices s = services();
    auto gate = std::make_shared<Completer<void>>();
    s.convertBodyForms = [gate](Document document) -> Task<ThoughtDraftSnapshot> {
        auto waiting = gate->future();
        co_await std::move(waiting);
        EditorDocumentSerializationCache cache;
        co_return ThoughtDraftSnapshot::fromEditor("", document, cache);
    };
    auto state = std::make_unique<ThoughtEditorState>(id, s);
    state->init();
    settle();
    typeAtEnd(*state, "1");
    advance(60ms);  // the draft's conversion starts, and is held
    state->dispose();
    state.reset();
    gate->complete();
    settle();
    runUntilComplete(pending->waitFor(id));
    settle();
    EXPECT_EQ(row(id).bodyPlaintext, "body1");
    // The late draft came after the close's save, which holds all of its text.
    EXPECT_FALSE(draft(id).has_value());
}

TEST_F(EditorStateSaveTest, PausingTheAppFlushesAtOnce) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    typeAtEnd(*state, "#");
    state->appLifecycleChanged(AppLifecycleState::paused);
    settle();
    EXPECT_EQ(row(id).bodyPlaintext, "body#");
}

// Keys typed while a save is under way waited for the save timer, which a quitting app never
// reaches: the flush stores them itself once that save has ended, with the clock standing still.
TEST_F(EditorStateSaveTest, PausingWhileASaveRunsStoresWhatWasTypedDuringIt) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    typeAtEnd(*state, "a");
    timers->advance(200ms);  // the save starts, and is on its way to the database
    ASSERT_TRUE(state->isSaving());
    typeAtEnd(*state, "b");
    state->appLifecycleChanged(AppLifecycleState::paused);
    wait(pending->waitForAll());
    EXPECT_EQ(row(id).bodyPlaintext, "bodyab");
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_FALSE(draft(id)) << "the last save settles the draft";
}

// A typist who never pauses still has a draft written every second, so a crash while typing
// loses at most the last second; the burst itself is written once per second, not per key.
TEST_F(EditorStateSaveTest, ContinuousTypingWritesADraftAtLeastEverySecond) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    std::string typed;
    std::vector<std::size_t> draftLengths;
    for (int key = 0; key < 100; ++key) {  // 3 s at 30 ms a key
        typeAtEnd(*state, "x");
        typed += 'x';
        advance(30ms);
        if (const auto d = draft(id);
            d && (draftLengths.empty() || d->draftBodyPlaintext.size() != draftLengths.back())) {
            draftLengths.push_back(d->draftBodyPlaintext.size());
        }
    }
    ASSERT_GE(draftLengths.size(), 2U) << "no draft while the keys kept coming";
    EXPECT_LE(draftLengths.size(), 4U) << "a draft per key instead of per second";
    const std::size_t lastSecond = 1000 / 30 + 1;
    EXPECT_GE(draftLengths.back(), std::string("body").size() + typed.size() - lastSecond);
    EXPECT_EQ(row(id).bodyPlaintext, "body") << "no save inside the burst";
    advance(250ms);
    EXPECT_EQ(row(id).bodyPlaintext, "body" + typed);
}

TEST_F(EditorStateSaveTest, ADeletedNoteTakesNoKeystrokeAndComesBackWithItsUndo) {
    const auto id = createNote("Title\nbody");
    auto state = openEditor(id);
    typeAtEnd(*state, " typed");
    // The delete lands (here, from another window or by sync) before the save's timer fires.
    const db::Thought before = row(id);
    wait(thoughts->deleteThought(id));
    advance(250ms);
    EXPECT_FALSE(state->currentThought()) << "the editor still holds a deleted note";
    EXPECT_FALSE(state->hasUnsavedChanges());
    typeAtEnd(*state, " more");
    advance(250ms);
    EXPECT_TRUE(row(id).deleted);
    EXPECT_EQ(row(id).bodyPlaintext, "body");
    EXPECT_EQ(row(id).version, before.version + 1);  // the delete's own write only
    EXPECT_TRUE(toasts.empty()) << toasts.front();

    // The delete's Undo brings the row back, and the editor shows it again.
    wait(db->customUpdate("UPDATE thoughts SET deleted = 0 WHERE id = ?", {db::SqlValue(id)},
                          {{"thoughts"}}));
    settle();
    ASSERT_TRUE(state->currentThought());
    EXPECT_EQ(state->title().text(), "Title");
    state->dispose();
}

}  // namespace
}  // namespace kestrova::thought_editor
