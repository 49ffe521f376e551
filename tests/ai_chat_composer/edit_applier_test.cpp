// The edit applier, Apply all and its undo on fixture notes in a real in-memory database.
#include <gtest/gtest.h>

#include "../notes/notes_test_support.h"
#include "core/state/provider_container.h"
#include "db/database_provider.h"
#include "document/conversions.h"
#include "document/formulas/table_model.h"
#include "features/ai_edits/ai_pending_edits_apply.h"
#include "features/ai_edits/ai_thought_edit_applier_provider.h"
#include "features/thought_editor/services/thought_editor_history_repository.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::ai {
namespace {

using notes::testing::openTestDatabase;
using notes::testing::wait;
using Op = AiThoughtEditOperation;

// Each test gets its own database, repository and set of ports. The ports write through the real
// repository, while the unsaved-draft answer and the landed-text register are replaced, so that a
// test can set the one and read the other.
class EditApplierTest : public ::testing::Test {
  protected:
    // The repository is built on the database, so db has to be declared before repo. The reverse
    // order of destruction then also lets the repository go first.
    EditApplierTest()
        : db(openTestDatabase()), repo(std::make_unique<notes::ThoughtsRepository>(*db)) {
        ports = applierPortsOver(*repo);
        // The set is read when the applier asks, not when the port is installed, so ids that a
        // test inserts later still count. The lambda holds the fixture's address, so it must not
        // be used after the fixture is gone.
        ports.hasUnsavedDraft = [this](std::int64_t id) -> Task<bool> {
            co_return dirty.contains(id);
        };
        // Fixture and ports share one register, which lets a test look up the blocks that an edit
        // has landed.
        ports.landedText = landed;
    }
    // The repository is disposed here, while the database member still exists.
    ~EditApplierTest() override { repo->dispose(); }

    std::int64_t note(const std::string& title, const std::string& body) {
        return wait(repo->create(title, {.body = body}));
    }
    // The lookup result is dereferenced without a check, so only pass the id of a note that
    // exists. For a deleted note, go through apply and look at the refusal instead.
    db::Thought row(std::int64_t id) { return *wait(repo->getThoughtById(id)); }
    // Builds a new applier for each call from the ports as they are at that moment, so a test can
    // swap a port first and have the next call use it.
    AiThoughtEditResult apply(AiThoughtEditOffer offer) {
        AiThoughtEditApplier applier(ports);
        return wait(applier.apply(std::move(offer)));
    }
    // Gives an empty string when the edit was not refused. That makes it usable as extra text in a
    // failed assertion, and a comparison with an expected reason fails if the edit went through
    // after all.
    static std::string refusal(const AiThoughtEditResult& r) {
        const auto* refused = std::get_if<AiThoughtEditRefused>(&r);
        return refused ? refused->reason : "";
    }

    std::unique_ptr<db::AppDatabase> db;
    std::unique_ptr<notes::ThoughtsRepository> repo;
    // Ids of the notes that hasUnsavedDraft reports as having unsaved editor text. Tests fill it
    // directly, and no draft is written to the database.
    std::set<std::int64_t> dirty;
    std::shared_ptr<AiLandedText> landed = std::make_shared<AiLandedText>();
    AiThoughtEditApplierPorts ports;
};

TEST_F(EditApplierTest, AppendToAnEmptyNoteLeavesNoBlankFirstLine) {
    const auto id = note("Empty", "");
    const auto result = apply({.id = "e1",
                               .thoughtId = id,
                               .operation = Op::append,
                               .text = "First line\n\nSecond line"});
    ASSERT_TRUE(std::holds_alternative<AiThoughtEditApplied>(result)) << refusal(result);
    const auto saved = row(id);
    EXPECT_EQ(saved.body, "First line\n\nSecond line");
    // The note was created with a body only. After the edit it has to be saved in the structured
    // format, with the JSON beside the readable body, so the fields are checked together.
    EXPECT_EQ(saved.bodyFormat, "superdoc");
    EXPECT_TRUE(saved.bodyJson);
    // rfind with position 0 can match only at the very start, so this is a "starts with" check. An
    // empty first paragraph left over from the blank note would push the text back and fail it.
    EXPECT_EQ(saved.bodyPlaintext.rfind("First line", 0), 0u) << saved.bodyPlaintext;
    // The blank line splits the inserted text into two paragraphs, and each is registered as a
    // block of its own.
    EXPECT_EQ(landed->blocksFor(id).size(), 2u);
}

// The inserted text has two paragraphs, so each operation must keep their order and place both.
// Replace removes the whole anchor paragraph, and its anchor "beta" is in lower case to show that
// matching ignores case. Append works with an empty anchor.
TEST_F(EditApplierTest, OperationsAtTheAnchor) {
    struct Case {
        const char* name;
        Op op;
        const char* anchor;
        const char* expected;
    };
    const Case cases[] = {
        {"insert after", Op::insertAfter, "Beta", "Alpha\n\nBeta\n\nNew\n\nMore\n\nGamma"},
        {"replace", Op::replace, "beta", "Alpha\n\nNew\n\nMore\n\nGamma"},
        {"append", Op::append, "", "Alpha\n\nBeta\n\nGamma\n\nNew\n\nMore"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh note, otherwise the edit of one row would change the text
        // in which the next row looks for its anchor.
        const auto id = note("Letters", "Alpha\n\nBeta\n\nGamma");
        const auto r = apply({.id = "x",
                              .thoughtId = id,
                              .operation = c.op,
                              .anchor = c.anchor,
                              .text = "New\n\nMore"});
        ASSERT_TRUE(std::holds_alternative<AiThoughtEditApplied>(r)) << c.name << refusal(r);
        EXPECT_EQ(row(id).body, c.expected) << c.name;
    }
}

TEST_F(EditApplierTest, Refusals) {
    // The line "Same line" occurs twice on purpose, so an anchor with this text cannot name a
    // single place.
    const auto id = note("Twice", "Same line\n\nSame line\n\nOther");
    const auto gone = note("Gone", "x");
    // The deleted note keeps an id that was once valid, while 9999 was never created here. Both
    // must end in the same refusal.
    wait(repo->deleteThought(gone));
    const auto typed = note("Typed", "x");
    // Only the draft flag differs from an ordinary note. The offer made for it below is valid in
    // itself, so the refusal can come from nothing else.
    dirty.insert(typed);
    struct Case {
        const char* name;
        AiThoughtEditOffer offer;
        const char* reason;
    };
    const Case cases[] = {
        {"missing anchor",
         {.thoughtId = id, .operation = Op::replace, .anchor = "Nowhere", .text = "y"},
         "That part of the note has changed, so the edit was not applied."},
        {"ambiguous anchor",
         {.thoughtId = id, .operation = Op::insertAfter, .anchor = "Same line", .text = "y"},
         "The edit matched more than one place, so it was not applied."},
        {"empty text",
         {.thoughtId = id, .operation = Op::append, .text = " \n\n "},
         "That change was empty, so nothing was applied."},
        {"deleted note",
         {.thoughtId = gone, .operation = Op::append, .text = "y"},
         "That note no longer exists."},
        {"unknown note",
         {.thoughtId = 9999, .operation = Op::append, .text = "y"},
         "That note no longer exists."},
        {"unsaved editor text",
         {.thoughtId = typed, .operation = Op::append, .text = "y"},
         "That note has unsaved changes. Open it to apply the edit."},
    };
    // The first three rows aim at this note. Comparing its body afterwards shows that a refused
    // edit has written nothing, not even in part.
    const std::string before = row(id).body;
    for (const auto& c : cases)
        EXPECT_EQ(refusal(apply(c.offer)), c.reason) << c.name;
    EXPECT_EQ(row(id).body, before);
}

TEST_F(EditApplierTest, AWrittenTableKeepsItsFormulaCells) {
    const auto id = note("Costs", "Intro");
    // The formula cell is bold in the Markdown and also contains a multiplication sign. Reading it
    // must strip the outer ** pairs and keep the inner *, so that **=SUM(B2:B2)*2** becomes
    // =SUM(B2:B2)*2.
    const auto result = apply({.id = "t1",
                               .thoughtId = id,
                               .operation = Op::insertAfter,
                               .anchor = "Intro",
                               .text = "| Item | Cost |\n| --- | --- |\n| Tea | 3 |\n"
                                       "| Total | **=SUM(B2:B2)*2** |"});
    ASSERT_TRUE(std::holds_alternative<AiThoughtEditApplied>(result)) << refusal(result);
    const thought_editor::Document document = thought_editor::thoughtToDocument(row(id));
    // Block 0 is the anchor paragraph and block 1 the inserted table. The size and kind are
    // asserted first, because the lines below reach into the table's rows.
    ASSERT_GE(document.size(), 2U);
    ASSERT_EQ(document.at(1)->kind, thought_editor::BlockKind::Table);
    const auto& table = *document.at(1);
    // Rows count from 0 with the header included, and the dashed line makes no row: 0 is Item, 1
    // is Tea, 2 is Total. Column 1 is the cost.
    const auto formula = formulas::tableCellFormulaOf(*table.rows.at(2).at(1));
    ASSERT_TRUE(formula);
    EXPECT_EQ(formula->source, "=SUM(B2:B2)*2");
    // The plain 3 in the Tea row must stay an ordinary cell, so having a number is not enough to
    // become a formula.
    EXPECT_FALSE(formulas::tableCellFormulaOf(*table.rows.at(1).at(1)));
}

TEST_F(EditApplierTest, RenameOnlyChangesTitleAndPreview) {
    const auto id = note("Old", "Body stays");
    const std::string body = row(id).body;
    // The offer has a title but neither text nor operation. It must not be refused as an empty
    // change, and it must leave the body alone.
    const auto r = apply({.id = "r", .thoughtId = id, .title = "New name\nsecond line"});
    ASSERT_TRUE(std::holds_alternative<AiThoughtEditApplied>(r));
    const auto saved = row(id);
    EXPECT_EQ(saved.title, "New name\nsecond line");
    // The title keeps both of its lines, whereas the preview takes only the first.
    EXPECT_EQ(saved.preview, "New name");
    EXPECT_EQ(saved.body, body);
    // No body text was inserted, so there is nothing to register for an editor.
    EXPECT_TRUE(landed->blocksFor(id).empty());
}

// Adds the provider container with the list of pending offers and the register of mounted editors.
// Both notifiers come from the same container that offerIds reads, so a change made through them
// shows up there.
class ApplyAllTest : public EditApplierTest {
  protected:
    // The notifiers are taken from the container during construction, so container has to stay
    // declared before them.
    ApplyAllTest()
        : offers(container.notifier(aiThoughtEditProposalProvider)),
          editors(container.notifier(aiMountedThoughtEditorsProvider)) {}
    // Runs the whole batch on an applier built from the current ports. Replace a port before
    // calling this, as the failed-save test does.
    AiApplyAllOutcome applyAll(std::vector<std::string> ids) {
        AiThoughtEditApplier applier(ports);
        return wait(applyPendingEdits(std::move(ids), *offers, *editors, applier));
    }
    // Lists what is still pending, in the provider's order. An applied offer is gone from it, and
    // one left waiting or brought back is in it.
    std::vector<std::string> offerIds() {
        std::vector<std::string> out;
        for (const auto& o : container.read(aiThoughtEditProposalProvider))
            out.push_back(o.id);
        return out;
    }
    ProviderContainer container;
    std::shared_ptr<AiThoughtEditProposalNotifier> offers;
    std::shared_ptr<AiMountedThoughtEditors> editors;
};

TEST_F(ApplyAllTest, OpenEditorsTakeTheirOffersAndTheRestIsApplied) {
    const auto a = note("A", "a"), b = note("B", "b"), open = note("Open", "o");
    // A mounted editor owns the text of its note, so the batch must not write to that note behind
    // its back.
    editors->mount(open);
    offers->add({.id = "1", .thoughtId = a, .operation = Op::append, .text = "more"});
    offers->add({.id = "2", .thoughtId = open, .operation = Op::append, .text = "more"});
    offers->add({.id = "3", .thoughtId = b, .operation = Op::append, .text = "more"});
    // The unknown id is neither applied nor allowed to stop the others. Offers 1 and 3 are applied
    // around the one that belongs to the open editor.
    const auto outcome = applyAll({"1", "2", "3", "missing"});
    EXPECT_EQ(outcome.applied.size(), 2u);
    ASSERT_EQ(offerIds(), std::vector<std::string>{"2"});
    // Offer 2 stays in the list, now marked as requested, which is how the batch hands it over to
    // the editor. The message below counts only the two changes that were really applied.
    EXPECT_TRUE(container.read(aiThoughtEditProposalProvider)[0].applyRequested);
    const auto messages = applyAllMessages(outcome);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Applied 2 changes.");
    EXPECT_TRUE(messages[0].offersUndo);

    EXPECT_FALSE(applyAll({"2"}).queued);  // still in its editor: no message
}

TEST_F(ApplyAllTest, MessageTable) {
    // The inner braces make one default applied entry. The wording depends on how many entries
    // there are, so their contents can stay empty.
    AiApplyAllOutcome one{.queued = true, .applied = {{}}};
    AiApplyAllOutcome oneAndRefused{.queued = true, .applied = {{}}, .refusals = {"Gone."}};
    AiApplyAllOutcome twoRefused{.queued = true, .refusals = {"First.", "Second."}};
    AiApplyAllOutcome oneRefused{.queued = true, .refusals = {"Only."}};
    struct Case {
        AiApplyAllOutcome outcome;
        std::string text;
        bool error;
        bool undo;
    };
    // One applied change is enough to make the message a success that offers undo, even with a
    // refusal beside it. With several refusals the count is given but only the first reason is
    // quoted, and a lone refusal is shown as its bare reason.
    const Case cases[] = {
        {one, "Change applied.", false, true},
        {oneAndRefused, "Change applied. 1 not applied: Gone.", false, true},
        {twoRefused, "2 changes were not applied. First.", true, false},
        {oneRefused, "Only.", true, false},
    };
    for (const auto& c : cases) {
        const auto messages = applyAllMessages(c.outcome);
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(messages[0].isError, c.error) << c.text;
        EXPECT_EQ(messages[0].offersUndo, c.undo) << c.text;
    }
    // An outcome in which nothing was queued gives no message at all.
    EXPECT_TRUE(applyAllMessages({}).empty());
}

TEST_F(ApplyAllTest, AFailedSaveBringsTheUnappliedOffersBack) {
    const auto a = note("A", "a"), b = note("B", "b"), c = note("C", "c");
    // The working port is copied out before it is replaced, so that the new one can pass the other
    // notes on to it.
    auto save = ports.updateThought;
    // Fails for note b alone, in the middle of the batch, so that there is one offer before the
    // failure and one after it. The captures live in the lambda object and not in the coroutine,
    // so that object has to outlive the running save.
    ports.updateThought = [save, b](db::Thought row) -> Task<db::Thought> {
        if (row.id == b)
            throw std::runtime_error("disk full");
        auto saving = save(std::move(row));
        co_return co_await std::move(saving);
    };
    offers->add({.id = "1", .thoughtId = a, .operation = Op::append, .text = "more"});
    offers->add({.id = "2", .thoughtId = b, .operation = Op::append, .text = "more"});
    offers->add({.id = "3", .thoughtId = c, .operation = Op::append, .text = "more"});
    const auto outcome = applyAll({"1", "2", "3"});
    // The batch stops at the first failed save. Offer 1 stays applied, offer 2 returns because it
    // failed, and offer 3 returns because it was never tried, which the untouched body of note c
    // confirms.
    EXPECT_EQ(outcome.applied.size(), 1u);
    EXPECT_EQ(offerIds(), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(row(c).body, "c");
    const auto messages = applyAllMessages(outcome);
    // What landed and what failed are told separately, so the success can still be reported. The
    // second message carries the exception's text, and its 2 counts the failed offer together with
    // the untried one.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Change applied.");
    EXPECT_EQ(messages[1].text,
              "A note could not be saved (disk full). 2 changes are back in the list.");
    EXPECT_TRUE(messages[1].isError);
}

TEST_F(ApplyAllTest, UndoRestoresUnchangedNotesAndSkipsTypedOnes) {
    const auto kept = note("Kept", "k"), typed = note("Typed", "t");
    offers->add({.id = "1", .thoughtId = kept, .operation = Op::append, .text = "ai"});
    // This offer changes both title and body, so the test can tell whether undo skips the whole
    // note or only the body.
    offers->add(
        {.id = "2", .thoughtId = typed, .operation = Op::append, .title = "Renamed", .text = "ai"});
    // Taken before the batch runs, since the restored row is compared with it field by field,
    // including the body format that an edit changes.
    const db::Thought keptBefore = row(kept);
    const auto outcome = applyAll({"1", "2"});
    ASSERT_EQ(outcome.applied.size(), 2u);
    // Starts from the row as the edit left it and adds text of the user's own, so the note no
    // longer matches what was applied.
    db::Thought userEdit = row(typed);
    userEdit.body = "t\n\nai\n\nuser typed";
    wait(repo->updateThought(userEdit));

    // True here means that a note was skipped because it had changed since. When each note could
    // be restored the result is false, as the closed-note test further down shows.
    EXPECT_TRUE(wait(undoAppliedEdits(outcome.applied, ports)));
    const auto restored = row(kept);
    EXPECT_EQ(restored.body, keptBefore.body);
    EXPECT_EQ(restored.title, keptBefore.title);
    EXPECT_EQ(restored.bodyFormat, keptBefore.bodyFormat);
    EXPECT_EQ(row(typed).body, "t\n\nai\n\nuser typed");
    // The title would have been unchanged by the user's typing, yet it stays as well: a skipped
    // note is left alone as a whole.
    EXPECT_EQ(row(typed).title, "Renamed");
}

}  // namespace
}  // namespace kestrova::ai

namespace kestrova::ai {
namespace {

using Op = AiThoughtEditOperation;

TEST(EditApplierProvider, TheAppsApplierRefusesANoteWithUnsavedEditorText) {
    std::shared_ptr<db::AppDatabase> database = notes::testing::openTestDatabase();
    // Overriding the database provider makes the repository, the applier and the SQL below work on
    // one and the same in-memory database.
    ProviderContainer container({databaseProvider.overrideWithValue(database)});
    auto repo = container.read(notes::thoughtsRepositoryProvider);
    const auto typed = notes::testing::wait(repo->create("Typed", {.body = "x"}));
    const auto clean = notes::testing::wait(repo->create("Clean", {.body = "x"}));
    // Both notes get a draft row, and only the dirty value differs. So the refusal has to follow
    // that flag and not the mere presence of a row.
    notes::testing::wait(database->customUpdate(
        "INSERT INTO thought_drafts (thought_id, dirty) VALUES (?, 1), (?, 0)", {typed, clean},
        {{"thought_drafts"}}));
    // This applier comes from the provider with its ports already wired, so the draft check reads
    // the database here instead of a set held by the test.
    auto applier = container.read(aiThoughtEditApplierProvider);
    const auto refused = notes::testing::wait(
        applier->apply({.thoughtId = typed, .operation = Op::append, .text = "more"}));
    ASSERT_TRUE(std::holds_alternative<AiThoughtEditRefused>(refused));
    EXPECT_EQ(std::get<AiThoughtEditRefused>(refused).reason, kEditUnsavedChanges);
    const auto applied = notes::testing::wait(
        applier->apply({.thoughtId = clean, .operation = Op::append, .text = "more"}));
    EXPECT_TRUE(std::holds_alternative<AiThoughtEditApplied>(applied));
    EXPECT_EQ(container.read(aiLandedTextProvider)->blocksFor(clean).size(), 1u)
        << "the app's one register holds what landed, for the editor that opens the note";
    // A refused edit must not register any text, or an editor opening the note would be told of
    // blocks that are not in it.
    EXPECT_TRUE(container.read(aiLandedTextProvider)->blocksFor(typed).empty());
    repo->dispose();
}

// Edits applied while the note is closed are steps of its undo history, one each, so the
// editor that opens the note later takes them back one at a time; the 6 s undo is a step too.
TEST(EditApplierProvider, EachChangeToAClosedNoteIsOneUndoStep) {
    std::shared_ptr<db::AppDatabase> database = notes::testing::openTestDatabase();
    ProviderContainer container({databaseProvider.overrideWithValue(database)});
    auto repo = container.read(notes::thoughtsRepositoryProvider);
    const auto id = notes::testing::wait(repo->create("Plan", {.body = "step one"}));
    // Uses the same database as the applier, so it reads the history that the edits themselves
    // have recorded.
    thought_editor::ThoughtEditorHistoryRepository history(*database);
    // Opened once before, then closed.
    notes::testing::wait(history.loadForThought(*notes::testing::wait(repo->getThoughtById(id))));
    auto applier = container.read(aiThoughtEditApplierProvider);
    const auto first = notes::testing::wait(
        applier->apply({.thoughtId = id, .operation = Op::append, .text = "step two"}));
    ASSERT_TRUE(std::holds_alternative<AiThoughtEditApplied>(first));
    const auto second = notes::testing::wait(
        applier->apply({.thoughtId = id, .operation = Op::append, .text = "step three"}));
    ASSERT_TRUE(std::holds_alternative<AiThoughtEditApplied>(second));

    const auto opened = notes::testing::wait(
        history.loadForThought(*notes::testing::wait(repo->getThoughtById(id))));
    // One entry for the text as first opened and one for each of the two edits. The index counts
    // from 0, so 2 stands on the newest entry.
    ASSERT_EQ(opened.entries.size(), 3u);
    EXPECT_EQ(opened.index, 2);
    const auto undone = notes::testing::wait(history.undo(id));
    ASSERT_TRUE(undone);
    // One undo moves from entry 2 to entry 1, where "step two" is present and "step three" is not.
    // Had both edits been merged into one step, "step two" would be missing too.
    const std::string& body = undone->currentEntry()->snapshot.body;
    EXPECT_NE(body.find("step two"), std::string::npos) << body;
    EXPECT_EQ(body.find("step three"), std::string::npos) << "one undo takes back one change";

    // The pending list's undo puts the earlier text back as a step of its own.
    notes::testing::wait(history.redo(id));
    // The redo above puts the history back on the second edit, so the list's undo starts from the
    // state which that edit left. False means that the note was restored and not skipped.
    EXPECT_FALSE(notes::testing::wait(
        undoAppliedEdits({std::get<AiThoughtEditApplied>(second)}, applier->ports())));
    const auto restored = notes::testing::wait(
        history.loadForThought(*notes::testing::wait(repo->getThoughtById(id))));
    // The count grows from 3 to 4: this undo adds an entry with the earlier text instead of
    // stepping back, so the edit it reversed stays in the history.
    ASSERT_EQ(restored.entries.size(), 4u);
    EXPECT_EQ(restored.currentEntry()->snapshot.body.find("step three"), std::string::npos);
    repo->dispose();
}

}  // namespace
}  // namespace kestrova::ai
