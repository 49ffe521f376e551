// Accepted AI edits applied to the open note: where each operation lands, the anchor search's
// order of tests, the three refusals and the success toast, undo, and the queue fed from the
// app's offer list.
#include <gtest/gtest.h>

#include "../thought_editor_state/editor_state_support.h"
#include "document/conversions.h"
#include "features/thought_editor/ai/ai_edit_blocks.h"
#include "features/thought_editor/ai/ai_thought_edit_applier.h"

namespace kestrova::thought_editor {
namespace {

using ai::AiThoughtEditOffer;
using ai::AiThoughtEditOperation;

std::vector<std::string> texts(const Document& document) {
    std::vector<std::string> out;
    for (const auto& block : document.blocks()) {
        out.push_back(block->kind == BlockKind::Table ? tablePlainText(*block)
                                                      : blockPlainText(*block));
    }
    return out;
}

class AiEditApplyTest : public ::testing::Test {
  protected:
    void open(const std::string& markdown) {
        id = fixture.createNote("Note\n" + markdown);
        state = fixture.openEditor(id);
        applier = std::make_unique<AiThoughtEditApplier>(
            *state, AiThoughtEditApplierPorts{
                        .container = &container,
                        .landed = &landed,
                        .toast = [this](const EditorToast& t) { toasts.push_back(t); },
                        .timers = fixture.timers});
    }
    AiThoughtEditOffer offer(std::optional<AiThoughtEditOperation> op, std::string anchor,
                             std::string text) {
        return {.id = "edit-" + std::to_string(++serial),
                .thoughtId = id,
                .operation = op,
                .anchor = std::move(anchor),
                .text = std::move(text)};
    }
    void apply(AiThoughtEditOffer proposal) {
        spawn(applier->apply(std::move(proposal)));
        fixture.settle();
        fixture.advance(std::chrono::milliseconds(100));
    }
    void placeCaret(DocumentPosition at) {
        auto request = std::make_shared<ChangeSelectionRequest>();
        request->selection = DocumentSelection::collapsed(std::move(at));
        state->editor().execute(request);
    }
    std::vector<std::string> shown() const { return texts(state->document()); }

    testing::EditorStateFixture fixture;
    ProviderContainer container;
    ai::AiLandedText landed{[] { return std::int64_t{0}; }};
    std::int64_t id = 0;
    std::unique_ptr<ThoughtEditorState> state;
    std::unique_ptr<AiThoughtEditApplier> applier;
    std::vector<EditorToast> toasts;
    int serial = 0;
};

TEST(AiEditAnchor, LineAnchorTestsRunInOrderAndTheFirstHitDecides) {
    struct Case {
        const char* name;
        const char* body;
        const char* anchor;
        std::optional<std::size_t> found;  // index of the block, none: not found
        bool ambiguous = false;
    };
    const Case cases[] = {
        {"whole line beats containment", "Buy milk\n\nBuy milk and eggs", "Buy milk", 0},
        {"case-folded equality beats exact containment", "buy MILK\n\nI said Buy milk", "Buy milk",
         0},
        {"two containing lines", "Call Anna today\n\nCall Anna tomorrow", "Call Anna", std::nullopt,
         true},
        {"white space runs collapse", "A  line   here", " A line\there ", 0},
        {"no such line", "Something else", "Missing words", std::nullopt},
        {"empty anchor", "Text", "   ", std::nullopt},
        {"list markers are not part of the text", "- first item\n- second item", "second item", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Document document = markdownToDocument(c.body);
        const auto result = locateAiEditAnchor(document, c.anchor);
        if (c.found) {
            ASSERT_TRUE(std::holds_alternative<ai::AiThoughtEditAnchorFound>(result));
            EXPECT_EQ(std::get<ai::AiThoughtEditAnchorFound>(result).nodeId,
                      document.at(*c.found)->id);
        } else if (c.ambiguous) {
            EXPECT_TRUE(std::holds_alternative<ai::AiThoughtEditAnchorAmbiguous>(result));
        } else {
            EXPECT_TRUE(std::holds_alternative<ai::AiThoughtEditAnchorMissing>(result));
        }
    }
}

TEST(AiEditAnchor, TableAnchorMatchesByCellTextOnly) {
    const Document document = markdownToDocument(
        "Intro\n\n| Item | Cost |\n| --- | --- |\n| Tea | 3 |\n\nOutro\n\n"
        "| Item | Cost |\n| --- | --- |\n| Jam | 4 |");
    const auto tea = locateAiEditAnchor(document, "  |Item|Cost|\n|---|---|\n|Tea|3|");
    ASSERT_TRUE(std::holds_alternative<ai::AiThoughtEditAnchorFound>(tea));
    EXPECT_EQ(std::get<ai::AiThoughtEditAnchorFound>(tea).nodeId, document.at(1)->id);
    // The table changed since the proposal was made.
    EXPECT_TRUE(std::holds_alternative<ai::AiThoughtEditAnchorMissing>(
        locateAiEditAnchor(document, "| Item | Cost |\n| --- | --- |\n| Tea | 5 |")));
    const Document twice =
        markdownToDocument("| A |\n| --- |\n| 1 |\n\nBetween\n\n| A |\n| --- |\n| 1 |");
    EXPECT_TRUE(std::holds_alternative<ai::AiThoughtEditAnchorAmbiguous>(
        locateAiEditAnchor(twice, "| A |\n| --- |\n| 1 |")));
}

TEST(AiEditBlocks, EqualsCellsOfNewTablesBecomeFormulas) {
    const auto blocks = aiEditBlocks("| A | B |\n| --- | --- |\n| 2 | =A2*3 |");
    ASSERT_EQ(blocks.size(), 1U);
    ASSERT_EQ(blocks[0]->kind, BlockKind::Table);
    const Block& cell = *blocks[0]->rows[1][1];
    EXPECT_EQ(blockPlainText(cell), "=A2*3");
    EXPECT_TRUE(cell.metadata.contains("kestrova.tableFormula"));
    EXPECT_FALSE(blocks[0]->rows[1][0]->metadata.contains("kestrova.tableFormula"));
}

TEST_F(AiEditApplyTest, EachOperationLandsInItsPlaceAndUndoesInOneStep) {
    struct Case {
        const char* name;
        AiThoughtEditOperation op;
        const char* anchor;
        const char* text;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"append",
         AiThoughtEditOperation::append,
         "",
         "Third\n\nFourth",
         {"First", "Second", "Third", "Fourth"}},
        {"insert after keeps the order",
         AiThoughtEditOperation::insertAfter,
         "First",
         "New one\n\nNew two",
         {"First", "New one", "New two", "Second"}},
        {"replace",
         AiThoughtEditOperation::replace,
         "second",
         "Replaced\n\nAnd more",
         {"First", "Replaced", "And more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open("First\n\nSecond");
        apply(offer(c.op, c.anchor, c.text));
        EXPECT_EQ(shown(), c.after);
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back().message, AiEditTexts::kApplied);
        EXPECT_FALSE(toasts.back().isError);
        EXPECT_NE(fixture.row(id).body.find(c.after.back()), std::string::npos);
        spawn(state->performUndo());
        fixture.settle();
        EXPECT_EQ(shown(), (std::vector<std::string>{"First", "Second"}));
        toasts.clear();
        applier.reset();
        state->dispose();
        fixture.settle();
    }
}

TEST_F(AiEditApplyTest, ReplaceTableSwapsTheTableBlock) {
    open("Budget\n\n| Item | Cost |\n| --- | --- |\n| Tea | 3 |");
    const std::size_t before = state->document().size();
    const std::string tableId = state->document().at(1)->id;
    apply(offer(AiThoughtEditOperation::replaceTable, "| Item | Cost |\n| --- | --- |\n| Tea | 3 |",
                "| Item | Cost |\n| --- | --- |\n| Tea | 3 |\n| Jam | 4 |"));
    ASSERT_EQ(state->document().size(), before);
    EXPECT_EQ(shown()[1], "Item\tCost\nTea\t3\nJam\t4");
    EXPECT_EQ(state->document().at(1)->id, tableId);
}

TEST_F(AiEditApplyTest, RefusalsToastAndLeaveNoteAndTitleAlone) {
    struct Case {
        const char* name;
        AiThoughtEditOperation op;
        const char* anchor;
        const char* text;
        const char* toast;
    };
    const Case cases[] = {
        {"empty change", AiThoughtEditOperation::append, "", "   \n\n", AiEditTexts::kEmpty},
        {"stale anchor", AiThoughtEditOperation::replace, "Gone line", "X", AiEditTexts::kStale},
        {"ambiguous anchor", AiThoughtEditOperation::insertAfter, "Call", "X",
         AiEditTexts::kAmbiguous},
    };
    open("Call Anna\n\nCall Ben");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        auto proposal = offer(c.op, c.anchor, c.text);
        proposal.title = "Renamed";
        apply(proposal);
        EXPECT_EQ(shown(), (std::vector<std::string>{"Call Anna", "Call Ben"}));
        EXPECT_EQ(state->title().text(), "Note");
        ASSERT_EQ(toasts.size(), 1U);
        EXPECT_EQ(toasts[0].message, c.toast);
        EXPECT_TRUE(toasts[0].isError);
    }
    EXPECT_FALSE(state->hasUnsavedChanges());
}

TEST_F(AiEditApplyTest, RenameAloneSetsTheTitleSavesAndToasts) {
    open("Body");
    apply(offer(std::nullopt, "", ""));
    EXPECT_TRUE(toasts.empty() || toasts.back().message == AiEditTexts::kApplied);
    toasts.clear();
    auto rename = offer(std::nullopt, "", "");
    rename.title = "Fresh title";
    apply(rename);
    EXPECT_EQ(state->title().text(), "Fresh title");
    EXPECT_EQ(fixture.row(id).title, "Fresh title");
    ASSERT_EQ(toasts.size(), 1U);
    EXPECT_EQ(toasts[0].message, AiEditTexts::kApplied);
}

TEST_F(AiEditApplyTest, CaretMovesOnlyWhenItsBlockIsGone) {
    open("Keep\n\nSwap me");
    const std::string keepId = state->document().at(0)->id;
    placeCaret({keepId, 2});
    apply(offer(AiThoughtEditOperation::append, "", "Tail"));
    EXPECT_EQ(state->editor().selection()->base, (DocumentPosition{keepId, 2}));

    const std::string swapId = state->document().at(1)->id;
    placeCaret({swapId, 7});
    apply(offer(AiThoughtEditOperation::replace, "Swap me", "Hi\n\nLast words"));
    const auto& last = state->document().at(2);
    EXPECT_EQ(blockPlainText(*last), "Last words");
    EXPECT_EQ(state->editor().selection()->base, (DocumentPosition{last->id, 10}));
}

TEST_F(AiEditApplyTest, AppliedTextIsRecordedAsLanded) {
    open("Start");
    apply(offer(AiThoughtEditOperation::append, "", "New line\n\n---\n\nOther"));
    const auto blocks = landed.blocksFor(id);
    ASSERT_EQ(blocks.size(), 2U);
    EXPECT_EQ(blocks[0].text, "New line");
    EXPECT_TRUE(blocks[0].applied);
    EXPECT_EQ(blocks[1].text, "Other");
}

TEST_F(AiEditApplyTest, AcceptedOffersForTheOpenNoteAreTakenAndAppliedInOrder) {
    open("Start");
    auto offers = container.notifier(ai::aiThoughtEditProposalProvider);
    auto first = offer(AiThoughtEditOperation::append, "", "One");
    auto second = offer(AiThoughtEditOperation::append, "", "Two");
    auto other = offer(AiThoughtEditOperation::append, "", "Elsewhere");
    other.thoughtId = id + 1000;
    auto offered = offer(AiThoughtEditOperation::append, "", "Only offered");
    for (const auto& o : {first, second, other, offered}) {
        offers->add(o);
    }
    offers->requestApply(first.id);
    offers->requestApply(second.id);
    offers->requestApply(other.id);
    fixture.advance(std::chrono::milliseconds(0));
    fixture.advance(std::chrono::milliseconds(200));
    fixture.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Start", "One", "Two"}));
    ASSERT_EQ(toasts.size(), 2U);
    EXPECT_FALSE(applier->isDraining());
    // The other note's offer and the one only offered stay in the chat.
    std::vector<std::string> left;
    for (const auto& o : container.read(ai::aiThoughtEditProposalProvider)) {
        left.push_back(o.id);
    }
    EXPECT_EQ(left, (std::vector<std::string>{other.id, offered.id}));
}

TEST_F(AiEditApplyTest, TheOpenNoteCountsAsOpenInAnEditorWhileTheApplierLives) {
    open("Start");
    const auto mounted = [this] {
        return container.notifier(ai::aiMountedThoughtEditorsProvider)->isOpen(id);
    };
    EXPECT_TRUE(mounted());
    applier.reset();
    EXPECT_FALSE(mounted());
}

TEST_F(AiEditApplyTest, AProposalForAnotherNoteIsLeftAlone) {
    open("Start");
    auto proposal = offer(AiThoughtEditOperation::append, "", "Nope");
    proposal.thoughtId = id + 1;
    apply(proposal);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Start"}));
    EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace kestrova::thought_editor
