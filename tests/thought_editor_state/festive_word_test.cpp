// Seasonal words typed in the editor: which texts are words, and when the state asks the view
// for a reaction (once per block, only at the word's end, only in its season).
#include <gtest/gtest.h>

#include "editor_state_support.h"

namespace kestrova::thought_editor {
namespace {

TEST(FestiveWords, WholeBlockTextIgnoringCaseAndBlanks) {
    struct Case {
        const char* text;
        std::optional<FestiveWord> word;
    };
    const Case cases[] = {
        {"boo", FestiveWord::boo},
        {"  BoO \t", FestiveWord::boo},
        {"boo!", std::nullopt},
        {"booo", std::nullopt},
        {"psps", FestiveWord::catCall},
        {"PsPs", FestiveWord::catCall},
        {"pspsps", FestiveWord::catCall},
        {"pspss", FestiveWord::catCall},
        {" psps ", FestiveWord::catCall},
        {"psp", std::nullopt},
        {"ps", std::nullopt},
        {"pspsss", std::nullopt},
        {"spsps", std::nullopt},
        {"ps ps", std::nullopt},
        {"", std::nullopt},
        {"pspsp", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(festiveWordOf(c.text), c.word) << '"' << c.text << '"';
    }
}

class FestiveWordEditorTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    // An empty note with the caret in its body; every reaction is recorded.
    std::unique_ptr<ThoughtEditorState> openEmpty() {
        ThoughtEditorServices s = services();
        s.readFestive = [this] { return festive; };
        auto state = std::make_unique<ThoughtEditorState>(createNote("T"), s);
        state->init();
        settle();
        state->setFestiveReaction([this](FestiveWord word) { reactions.push_back(word); });
        caretTo(*state, 0);
        return state;
    }
    static void caretTo(ThoughtEditorState& state, std::size_t offset) {
        auto caret = std::make_shared<ChangeSelectionRequest>();
        caret->selection = DocumentSelection::collapsed({state.document().at(0)->id, offset});
        state.editor().execute(caret);
    }
    // One key at a time, as the user types.
    static void type(ThoughtEditorState& state, const std::string& keys) {
        for (char key : keys) {
            auto typing = std::make_shared<InsertPlainTextAtCaretRequest>();
            typing->text = std::string(1, key);
            state.editor().execute(typing);
        }
    }
    static void backspace(ThoughtEditorState& state) {
        const auto& block = state.document().at(0);
        const std::size_t end = block->text.length();
        auto select = std::make_shared<ChangeSelectionRequest>();
        select->selection = DocumentSelection{{block->id, end - 1}, {block->id, end}};
        state.editor().execute({select, std::make_shared<DeleteSelectionRequest>()});
    }

    EditorFestiveReading festive{.enabled = true, .halloween = false};
    std::vector<FestiveWord> reactions;
};

TEST_F(FestiveWordEditorTest, CatCallInCapitalsCallsOnceAndPspAloneDoesNot) {
    auto state = openEmpty();
    type(*state, "PSP");
    EXPECT_TRUE(reactions.empty()) << "p, s, p is no call";
    type(*state, "S");
    EXPECT_EQ(reactions, std::vector{FestiveWord::catCall});
    type(*state, "s");  // "PSPSs" is still a call, but this block has been answered
    EXPECT_EQ(reactions.size(), 1U);
    type(*state, "x");  // something else...
    backspace(*state);  // ...and back: the word counts as typed again
    EXPECT_EQ(reactions, (std::vector{FestiveWord::catCall, FestiveWord::catCall}));
}

TEST_F(FestiveWordEditorTest, BooOnlyInTheHalloweenSeason) {
    auto state = openEmpty();
    type(*state, "boo");
    EXPECT_TRUE(reactions.empty()) << "outside Halloween nothing happens";

    festive.halloween = true;
    auto haunted = openEmpty();
    type(*haunted, "Boo");
    EXPECT_EQ(reactions, std::vector{FestiveWord::boo});
}

TEST_F(FestiveWordEditorTest, NoReactionAwayFromTheWordsEndOrWithTheLayerOff) {
    festive.halloween = true;
    auto state = openEmpty();
    type(*state, "oo");
    caretTo(*state, 0);
    type(*state, "b");  // "boo", but the caret stands after the "b"
    EXPECT_TRUE(reactions.empty());

    festive = {.enabled = false, .halloween = false};
    auto off = openEmpty();
    type(*off, "psps");
    EXPECT_TRUE(reactions.empty()) << "the cat is not called while the festive layer is off";
}

TEST_F(FestiveWordEditorTest, WithoutAFestiveLayerTheCatIsCalledButNoGhostRises) {
    ThoughtEditorServices s = services();  // no festive reading: on, outside every season
    ThoughtEditorState state(createNote("T"), s);
    state.init();
    settle();
    state.setFestiveReaction([this](FestiveWord word) { reactions.push_back(word); });
    caretTo(state, 0);
    type(state, "boo");
    EXPECT_TRUE(reactions.empty());
    for (int i = 0; i < 3; ++i) {
        backspace(state);
    }
    type(state, "psps");
    EXPECT_EQ(reactions, std::vector{FestiveWord::catCall});
}

}  // namespace
}  // namespace kestrova::thought_editor
