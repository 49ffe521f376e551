// The small pieces around the state: the dead-key guard, title sync, the registry of writes in
// flight, the companion controller and the mount counts.
#include <gtest/gtest.h>

#include "core/async/stream_controller.h"
#include "editor_state_support.h"
#include "notes/providers/ordered_stream.h"

namespace kestrova::thought_editor {
namespace {

using Kind = TextEditingDelta::Kind;

// Keeps whole-value updates and delta batches in separate lists, so a test can tell which of the
// two calls the guard made. An update is only recorded and never written back to `value`, so a
// test that wants the composition closed has to change `value` itself.
class RecordingClient final : public TextInputClient {
  public:
    std::optional<TextEditingValue> currentEditingValue() const override { return value; }
    void updateEditingValue(const TextEditingValue& v) override { updates.push_back(v); }
    void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& d) override {
        batches.push_back(d);
    }
    std::optional<TextEditingValue> value;
    std::vector<TextEditingValue> updates;
    std::vector<std::vector<TextEditingDelta>> batches;
};

const std::string kAccent = DeadKeyImeGuard::kAcuteAccent;

TEST(DeadKeyImeGuardTest, DropsOnlyTheLoneAcuteAccent) {
    DeadKeyImeGuard guard;
    guard.updateEditingValueWithDeltas({{Kind::insertion, kAccent, 0, 0}});  // no client: nothing

    RecordingClient client;
    // The caret is at 3, after the accent, and the composing range 2 to 3 covers the accent alone,
    // so the guard finds an open composition that it has to close.
    client.value = TextEditingValue{"ab" + kAccent, 3, 3, 2, 3};
    guard.setClient(&client);

    guard.updateEditingValueWithDeltas({{Kind::insertion, kAccent, 2, 2}});
    EXPECT_TRUE(client.batches.empty()) << "nothing reaches the document";
    ASSERT_EQ(client.updates.size(), 1U) << "the open composition is closed";
    EXPECT_EQ(client.updates[0].composingStart, -1);

    // The first entry is a replacement, yet it is dropped like an insertion because its text is
    // the accent and nothing else. The accent followed by "e" is longer than the lone accent, so
    // it stays, and the three survivors keep their order.
    const std::vector<TextEditingDelta> mixed = {{Kind::replacement, kAccent, 1, 2},
                                                 {Kind::deletion, "", 0, 1},
                                                 {Kind::insertion, kAccent + "e", 0, 0},
                                                 {Kind::nonTextUpdate, "", 0, 0}};
    guard.updateEditingValueWithDeltas(mixed);
    ASSERT_EQ(client.batches.size(), 1U);
    EXPECT_EQ(client.batches[0], (std::vector<TextEditingDelta>{mixed[1], mixed[2], mixed[3]}));

    // The recorded updates never reached `value`, so its composition still looks open here.
    // Clearing it by hand lets the next calls run with nothing to close.
    client.value->composingStart = -1;
    guard.updateEditingValueWithDeltas({{Kind::insertion, "\xC3\xA9", 0, 0}});  // é passes
    EXPECT_EQ(client.batches.size(), 2U);
    guard.updateEditingValueWithDeltas({});
    EXPECT_EQ(client.batches.size(), 3U) << "an empty list is forwarded unchanged";
    // One update came with each of the two calls that dropped an accent while a composition was
    // open. The é and the empty list added none.
    EXPECT_EQ(client.updates.size(), 2U);
}

TEST(TitleTextSyncTest, ProgramWritesAreNotUserChanges) {
    TitleTextSync sync;
    sync.setText("Hello");
    // setText puts the caret at the end of the new text: "Hello" has 5 characters, so both ends
    // are 5.
    EXPECT_EQ(sync.selection(), (TextSelection{5, 5}));
    EXPECT_FALSE(sync.takeUserChange());
    // Only the selection differs from what setText wrote, and moving the caret does not count as a
    // user change.
    sync.fieldChanged("Hello", {1, 3});
    EXPECT_FALSE(sync.takeUserChange());
    sync.fieldChanged("Hello!", {6, 6});
    EXPECT_TRUE(sync.takeUserChange());
    // Taking the change also clears it, so a second call without a new edit returns false.
    EXPECT_FALSE(sync.takeUserChange());
    EXPECT_EQ(clampTextSelection({2, 9}, 4), (TextSelection{2, 4}));
    // An unset selection of -1 goes to the end of the text, here 4, and not to 0. The case above
    // only pulls the far end in, from 9 to 4.
    EXPECT_EQ(clampTextSelection({-1, -1}, 4), (TextSelection{4, 4}));
}

// The leading :: is needed. Inside this namespace a plain `testing` finds the project's own
// namespace, which holds EditorStateFixture, and not GoogleTest's.
class PendingWritesTest : public ::testing::Test, public testing::EditorStateFixture {};

TEST_F(PendingWritesTest, WaitForCoversEveryWriteIncludingFailedOnes) {
    wait(pending->waitFor(1));  // nothing registered: returns at once
    auto gate = std::make_shared<Completer<void>>();
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would leave the call itself, before track had a task to hold.
    auto failing = []() -> Task<void> {
        throw std::runtime_error("disk");
        co_return;
    };
    // The gate is a parameter and not a capture, because a coroutine copies its parameters into
    // its own frame, while captures live in the lambda object.
    auto gated = [](std::shared_ptr<Completer<void>> g) -> Task<void> {
        auto waiting = g->future();
        co_await std::move(waiting);
    };
    pending->track(1, failing());
    pending->track(1, gated(gate));
    // Nothing is settled between track and this check, so the failed write must have given up its
    // entry by the time track returned. Only the gated write is left.
    EXPECT_EQ(pending->pendingCount(1), 1U) << "the failed write released its entry";
    bool done = false;
    auto waiter = [](PendingNoteWrites* p, bool* flag) -> Task<void> {
        auto waiting = p->waitFor(1);
        co_await std::move(waiting);
        *flag = true;
    };
    spawn(waiter(pending.get(), &done));
    // Settling first lets the waiter reach its await, so a false flag means that the gated write
    // holds it back, not that it has yet to start.
    settle();
    EXPECT_FALSE(done);
    gate->complete();
    settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(pending->pendingCount(1), 0U);
}

class ControllerTest : public ::testing::Test, public testing::EditorStateFixture {};

TEST_F(ControllerTest, BoundWhileTheEditorLivesAndNoOpAfterwards) {
    const auto id = createNote("Title\nalpha");
    // Declared before the state, so it is destroyed after it. The state is given this object's
    // address.
    ThoughtEditorController controller;
    EXPECT_FALSE(controller.readSelectedText());
    auto state = std::make_unique<ThoughtEditorState>(id, services(), &controller);
    state->init();
    settle();
    EXPECT_TRUE(controller.isBound());
    const auto block = state->document().at(0)->id;
    auto select = std::make_shared<ChangeSelectionRequest>();
    // Block 0 is "alpha", the line after the title. The end offset is exclusive, so 1 to 4 selects
    // "lph".
    select->selection = DocumentSelection{{block, 1}, {block, 4}};
    state->editor().execute(select);
    EXPECT_TRUE(controller.hasSelection());
    EXPECT_EQ(controller.readSelectedText(), "lph");

    testing::typeAtEnd(*state, "!");
    // Discarding brings the saved revision level with the document's, which leaves nothing to
    // save.
    controller.discardLocalChanges();
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_EQ(state->savedDocumentRevision(), state->documentRevision());

    // The state object itself lives on until the test ends, so it is dispose, not the destructor,
    // that unbinds the controller.
    state->dispose();
    EXPECT_FALSE(controller.isBound());
    EXPECT_FALSE(controller.hasSelection());
    EXPECT_FALSE(controller.readSelectedText());
    // With no editor bound, save must still return something that completes.
    wait(controller.save());
}

TEST_F(ControllerTest, CitedTextEndsItsBlockWithOneMarker) {
    const auto id = createNote("Insight");
    ThoughtEditorController controller;
    ThoughtEditorState state(id, services(), &controller);
    state.init();
    settle();
    controller.insertAttributedText("quoted passage", 1);
    EXPECT_EQ(state.document().at(0)->text.toUtf8(), "quoted passage [1]");
    // The second insertion lands before the existing marker, giving "quoted passage" + " more" + "
    // [1]".
    controller.insertAttributedText(" more", 1);
    EXPECT_EQ(state.document().at(0)->text.toUtf8(), "quoted passage more [1]")
        << "one marker for the citation, at the end of the block";

    // With a citation active, the block typed in gains its marker.
    controller.setActiveCitation(2);
    state.setDocumentFocused(true);
    testing::typeAtEnd(state, "!");
    EXPECT_NE(state.document().at(0)->text.toUtf8().find("[2]"), std::string::npos);
    controller.setActiveCitation(std::nullopt);
    state.dispose();
}

TEST_F(ControllerTest, TwinSessionHighlightMarksCitedTextAndTextTypedWhileACitationIsActive) {
    const auto id = createNote("Insight");
    ThoughtEditorController controller;
    ThoughtEditorState state(id, services(), &controller);
    state.init();
    settle();
    const Attribution mark = Attribution::twinEditorSessionHighlight();
    // Marked text is taken as it is: its asterisks are not read as bold.
    controller.insertAttributedText("**quoted**", 1);
    const auto& cited = state.document().at(0)->text;
    ASSERT_EQ(cited.toUtf8(), "**quoted** [1]");
    EXPECT_TRUE(cited.hasAttributionAt(mark, 0));
    EXPECT_TRUE(cited.hasAttributionAt(mark, 9));
    // "**quoted**" fills offsets 0 to 9, the space is 10 and "[1]" fills 11 to 13, so 12 is the
    // digit inside the marker.
    EXPECT_FALSE(cited.hasAttributionAt(mark, 12)) << "the marker is not cited text";

    // Returns the caret position from before the insertion, which is where the new character now
    // stands, so `highlighted` can look at exactly that character.
    auto typeAtCaret = [&](const std::string& text) {
        auto insert = std::make_shared<InsertTextRequest>();
        insert->position = state.editor().selection()->extent;
        insert->text = text;
        state.editor().execute(insert);
        return insert->position;
    };
    auto highlighted = [&](const DocumentPosition& at) {
        return state.document().byId(at.nodeId)->text.hasAttributionAt(mark, at.offset);
    };
    const auto typing = [&] { return state.editor().typingAttributions(); };
    controller.setActiveCitation(2);
    controller.setActiveCitation(3);  // switching keeps one highlight, not none or two
    EXPECT_EQ(typing(), std::vector<Attribution>{mark});
    state.setDocumentFocused(true);
    EXPECT_TRUE(highlighted(typeAtCaret("x")));
    controller.setActiveCitation(std::nullopt);
    EXPECT_TRUE(typing().empty());
    EXPECT_FALSE(highlighted(typeAtCaret("y")));
    state.dispose();
}

TEST(DistinctStreamTest, AFirstEmptyValueIsPassedOn) {
    std::vector<std::optional<int>> seen;
    // A filter that began with an empty optional as its "last value" would swallow the first
    // nullopt as a repeat.
    auto values = notes::distinct(
        streamFromValues<std::optional<int>>({std::nullopt, std::nullopt, 1, 1, std::nullopt}));
    auto subscription = values.listen([&](std::optional<int> v) { seen.push_back(v); });
    for (int i = 0; i < 10; ++i) {
        pumpMainLoop();
    }
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{std::nullopt, 1, std::nullopt}));
}

TEST(AiMountedThoughtEditorsTest, CountsEditorsPerNote) {
    AiMountedThoughtEditors mounted;
    mounted.add(3);
    mounted.add(3);
    EXPECT_EQ(mounted.count(3), 2);
    mounted.remove(3);
    EXPECT_EQ(mounted.count(3), 1);
    mounted.remove(3);
    EXPECT_EQ(mounted.count(3), 0);
    // One remove too many leaves the count at 0 instead of taking it to -1.
    mounted.remove(3);
    EXPECT_EQ(mounted.count(3), 0);
}

}  // namespace
}  // namespace kestrova::thought_editor
