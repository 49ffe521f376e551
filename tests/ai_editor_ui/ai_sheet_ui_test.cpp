// The AI sheet and AI formatting on a real editor page: Ctrl+J opens the sheet over the note
// and Escape or a drag closes it; the "AI-format" entry runs a scripted model into the review
// panel and Accept keeps the suggestion. Screenshots in both themes, narrow and wide.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "../thought_editor_view/page_fixture.h"
#include "core/async/completer.h"
#include "design/widgets/theme_runtime.h"
#include "document/conversions.h"

namespace kestrova::thought_editor::view {
namespace {

// Runs the AI sheet and AI formatting on a real editor page, with a label in place of the chat and
// a scripted model in place of a real one. Key presses, drags and clicks go in; the open flag, the
// motion and the widgets are then read back. The open flag changes at once while the slide needs
// the main loop, so tests check the flag directly and wait for the rest. The formatting tests hold
// the model at a gate and release it chunk by chunk, which keeps each intermediate state still
// enough to inspect.
class AiSheetUiTest : public PageFixture {
  protected:
    // The callbacks count into the fixture: built rises when the sheet asks for its content,
    // closed when it reports that it has closed.
    ThoughtEditorPageOptions withSheet() {
        ThoughtEditorPageOptions options;
        options.ai.sheet.content = [this](std::function<void()> close) {
            ++built;
            // Keeps the close function the sheet hands to its content, so a test can act as the
            // panel's back button.
            closeFromContent = std::move(close);
            auto label = std::make_unique<Gtk::Label>("Chat about this thought");
            label->set_name("ai-sheet-test-content");
            return label;
        };
        options.ai.sheet.onClosed = [this] { ++closed; };
        return options;
    }
    // Both conditions are needed: a moving sheet can pass through a position, and a resting one
    // can be at the wrong end.
    bool settled(ThoughtAiOverlay& sheet, double at) {
        return gtk_test::pumpUntil(
            [&] { return !sheet.motion().animating() && sheet.motion().position() == at; }, 3000);
    }
    void resize(int width, int height) {
        window->resize(width, height);
        // GTK applies a new window size in a later layout pass, so a screenshot taken straight
        // after the call would still show the old width.
        gtk_test::pumpUntil([&] { return page->get_allocated_width() == width; }, 3000);
    }
    // Takes four shots per name, two themes at two widths, such as ai-sheet-open-dark-1600. The
    // sheet or panel must already be in the state to show.
    void shootBothThemes(const std::string& name) {
        for (auto [mode, theme] : {std::pair{design::AppThemeMode::softWhite, "light"},
                                   std::pair{design::AppThemeMode::softDark, "dark"}}) {
            design::ThemeRuntime::instance().apply(mode, false);
            for (int width : {500, 1600}) {
                resize(width, 760);
                screenshot(name + "-" + theme + "-" + std::to_string(width));
            }
        }
        // The theme runtime is shared by the whole process, so it is put back to light for the
        // tests that follow.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    int built = 0;
    int closed = 0;
    // The close the panel's back button runs.
    std::function<void()> closeFromContent;
};

TEST_F(AiSheetUiTest, CtrlJOpensTheSheetOverTheNoteAndEscapeClosesIt) {
    auto& page = open(createNote("Groceries\nMilk and eggs\n\nBread for the week"), withSheet());
    auto& sheet = page.ai().sheet();
    EXPECT_EQ(sheet.glow().get_accessible()->get_name(), "Press Ctrl+J for AI");
    // The note must hold the focus first, or the later check that it lost the focus would prove
    // nothing.
    view().grab_focus();
    key(*window, GDK_KEY_j, GDK_CONTROL_MASK);
    ASSERT_TRUE(sheet.isOpen());
    ASSERT_TRUE(settled(sheet, 1));
    EXPECT_EQ(built, 1);
    ASSERT_NE(sheet.content(), nullptr);
    EXPECT_TRUE(sheet.barrier().get_visible());
    EXPECT_EQ(sheet.glow().get_accessible()->get_name(), "");
    // GTK gives a widget a 1 px width until its first layout, so a larger value means the real
    // allocation has arrived.
    gtk_test::pumpUntil([&] { return sheet.sheet().get_allocated_width() > 1; }, 2000);
    const double overlayWidth = sheet.sheet().get_parent()->get_allocated_width();
    // The sheet covers 94% of its parent, 470 px of 500 for example; the tolerance allows for
    // rounding to whole pixels.
    EXPECT_NEAR(sheet.sheet().get_allocated_width(), 0.94 * overlayWidth, 1.0);
    shootBothThemes("ai-sheet-open");

    EXPECT_FALSE(view().has_focus());  // typing never reaches the note beneath
    key(*window, GDK_KEY_Escape);
    // Closing takes effect before the slide has run; the content and the barrier are checked only
    // after the sheet has settled.
    EXPECT_FALSE(sheet.isOpen());
    ASSERT_TRUE(settled(sheet, 0));
    EXPECT_EQ(sheet.content(), nullptr);  // the panel goes once the sheet is at rest
    EXPECT_FALSE(sheet.barrier().get_visible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sheet.glow().get_accessible()->get_name(), "Press Ctrl+J for AI");

    // The glow tells of the note's chat only while the sheet is closed.
    sheet.setStatus(false, true);
    EXPECT_TRUE(sheet.glow().hasNewAnswer());
    EXPECT_EQ(sheet.glow().get_accessible()->get_name(), "New AI answer");
    sheet.open();
    // No wait is needed here: opening itself clears the new-answer state, not the end of the
    // slide.
    EXPECT_FALSE(sheet.glow().hasNewAnswer());
    EXPECT_EQ(sheet.glow().get_accessible()->get_name(), "");
}

TEST_F(AiSheetUiTest, ADragToTheRightClosesAndAShortOneSpringsBack) {
    auto& page = open(createNote("Title\nBody"), withSheet());
    auto& sheet = page.ai().sheet();
    // Opens the sheet through the note's action instead of the shortcut, so both ways in are
    // covered.
    page.runNoteAction(NoteAction::aiChat, *page.state().currentThought());
    ASSERT_TRUE(settled(sheet, 1));
    sheet.dragBegin();
    sheet.dragUpdate(40);
    EXPECT_LT(sheet.motion().position(), 1);
    // 40 px at zero speed is too short to close, so the release sends the sheet back to 1 and it
    // stays open.
    sheet.dragEnd(0);
    ASSERT_TRUE(settled(sheet, 1));
    EXPECT_TRUE(sheet.isOpen());
    sheet.dragBegin();
    sheet.dragUpdate(80);
    // 80 px is far enough to close even without any speed at the release.
    sheet.dragEnd(0);
    EXPECT_FALSE(sheet.isOpen());
    ASSERT_TRUE(settled(sheet, 0));

    // The panel's own back button closes the sheet, not some other host of the chat.
    sheet.open();
    ASSERT_TRUE(closeFromContent);
    closeFromContent();
    EXPECT_FALSE(sheet.isOpen());
    ASSERT_TRUE(settled(sheet, 0));
}

TEST_F(AiSheetUiTest, WithoutAPanelNothingOpensAndTheMenuOffersNoChat) {
    auto& page = open(createNote("Title\nBody"));
    view().grab_focus();
    key(view(), GDK_KEY_j, GDK_CONTROL_MASK);
    EXPECT_FALSE(page.ai().sheet().isOpen());
    EXPECT_FALSE(page.ai().sheet().glow().get_visible());
    page.actionsMenu().toggle();
    gtk_test::pump(50);
    // Neither the sheet nor the formatting callbacks were set in the options, so both AI entries
    // must be missing from the menu.
    for (const auto& [button, widget] : page.actionsMenu().buttons()) {
        EXPECT_NE(button.action, NoteAction::aiChat);
        EXPECT_NE(button.action, NoteAction::aiFormat);
    }
}

// One text event per chunk, each released by the test.
struct SteppedModel {
    std::vector<std::string> chunks;
    // The request waits on the gate that is current when it reaches a chunk. Each release opens
    // one gate, so one call lets one chunk through.
    std::shared_ptr<Completer<void>> gate = std::make_shared<Completer<void>>();
    int delivered = 0;

    AiFormatRequest request() {
        return [this](std::string, std::string,
                      std::function<bool(const std::string&)> onText) -> Task<void> {
            for (const auto& chunk : chunks) {
                auto waiting = gate->future();
                co_await std::move(waiting);
                // Counted before the text is handed over, so delivered == 1 does not yet mean that
                // the panel shows the chunk.
                ++delivered;
                // A false answer from the receiver means stop: the remaining chunks are not sent
                // and the request ends normally.
                if (!onText(chunk)) {
                    co_return;
                }
            }
        };
    }
    void release() {
        // The new gate goes in before the old one completes. Completing may resume the request at
        // once, and it would otherwise take the finished gate for its next chunk and run straight
        // on.
        auto done = std::exchange(gate, std::make_shared<Completer<void>>());
        done->complete();
    }
};

TEST_F(AiSheetUiTest, AiFormatShowsTheReviewPanelAndAcceptKeepsTheSuggestion) {
    SteppedModel model;
    // The first chunk is 24 characters long with its line breaks and list dash: 16 for the
    // heading, 2 line breaks and 6 for the item. The draft count checked below rests on this.
    model.chunks = {"# Groceries list\n\n- milk", "\n- eggs"};
    ThoughtEditorPageOptions options;
    options.ai.format.aiAvailable = [] { return true; };
    // Answers at once with a local model, so the run goes on to the request without a question to
    // the user.
    options.ai.format.chooseModel = []() -> Task<AiFormatModelChoice> {
        ai::AiTurnModel local;
        local.id = "gemma";
        ai::AiActionModelReady ready;
        ready.id = "gemma";
        ready.name = "Gemma";
        ready.localModel = local;
        co_return AiFormatModelChoice{ready, "Gemma"};
    };
    options.ai.format.requestFor = [&model](const ai::AiActionModelReady&) {
        return model.request();
    };
    const std::int64_t id = createNote("Note\nGroceries list\n\nmilk\neggs");
    auto& page = open(id, std::move(options));
    // Kept as markdown so the document can later be compared with its state before the run.
    const std::string start = documentToMarkdown(page.state().document());
    page.actionsMenu().toggle();
    gtk_test::pump(50);
    design::AppContextualActionButton* format = nullptr;
    for (const auto& [button, widget] : page.actionsMenu().buttons()) {
        if (button.action == NoteAction::aiFormat) {
            format = widget;
        }
    }
    ASSERT_NE(format, nullptr);
    format->tap();
    auto* panel = page.ai().reviewPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return panel->get_visible(); }, 3000));
    // The gate is still closed and no text has come, so the waiting texts can be read without a
    // race.
    EXPECT_EQ(panel->title().get_text(), "AI-formatting…");
    EXPECT_EQ(panel->detail().get_text(), "Waiting for Gemma…");
    EXPECT_TRUE(page.ai().inputBlock().get_visible());
    EXPECT_TRUE(page.ai().aurora()->busy());
    model.release();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return model.delivered == 1; }, 3000));
    // The panel may update after the chunk was counted, so this waits for the text to change
    // before comparing it.
    gtk_test::pumpUntil([&] { return panel->detail().get_text() != "Waiting for Gemma…"; }, 2000);
    EXPECT_EQ(panel->detail().get_text(), "24 characters drafted");
    shootBothThemes("ai-format-generating");
    // Lets the last chunk through; the request then ends and the run moves on to the review.
    model.release();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return panel->title().get_text() == "Review AI format"; }, 3000));
    EXPECT_FALSE(page.ai().inputBlock().get_visible());
    EXPECT_TRUE(panel->suggestionSide().get_active());
    EXPECT_TRUE(panel->suggestionSide().is_visible());
    shootBothThemes("ai-format-review");
    // Choosing the original side changes the document itself, not just the panel, so the
    // comparison reads the page's document.
    panel->originalSide().set_active(true);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return documentToMarkdown(page.state().document()) == start; }, 5000));
    EXPECT_EQ(documentToMarkdown(page.state().document()), start);
    EXPECT_EQ(panel->primary().get_label(), "Accept");
    // Accept is pressed while the original is on show. The heading found below therefore shows
    // that Accept brings the suggestion back and does not keep whichever side was visible.
    panel->primary().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !panel->get_visible(); }, 3000));
    EXPECT_NE(documentToMarkdown(page.state().document()).find("# Groceries list"),
              std::string::npos);
    // Accepting keeps the suggestion for the note: still to be saved, or stored. Between the
    // two a save is in flight, so the check waits for one of them to hold.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return page.state().hasUnsavedChanges() ||
                   row(id).body.find("# Groceries list") != std::string::npos;
        },
        3000));
}

// A cloud version under preview while a formatting run is drafting: the first Escape goes back to
// the local version and leaves the run alone; the next one stops the run.
TEST_F(AiSheetUiTest, EscapeLeavesTheCloudPreviewBeforeItStopsAFormattingRun) {
    SteppedModel model;
    // This chunk is held back until the last line of the test, so the run is still generating at
    // both Escape presses.
    model.chunks = {"# Shared"};
    ThoughtEditorPageOptions options;
    options.ai.format.aiAvailable = [] { return true; };
    options.ai.format.chooseModel = []() -> Task<AiFormatModelChoice> {
        ai::AiTurnModel local;
        local.id = "gemma";
        ai::AiActionModelReady ready;
        ready.id = "gemma";
        ready.name = "Gemma";
        ready.localModel = local;
        co_return AiFormatModelChoice{ready, "Gemma"};
    };
    options.ai.format.requestFor = [&model](const ai::AiActionModelReady&) {
        return model.request();
    };
    const std::int64_t id = createNote("Shared\nlocal start");
    auto& page = open(id, std::move(options));
    typeAtEndOfFirstLine(" edited here");
    advance(50ms);  // a dirty draft, so the cloud version waits for a look
    auto* run = page.ai().formatRun();
    ASSERT_NE(run, nullptr);
    run->handlePressed();
    // The session appears only after the model choice has come back, which takes turns of the main
    // loop.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return run->session() != nullptr; }, 3000));

    RemoteThoughtSnapshot remote;
    remote.version = 5;
    remote.updatedAt = DateTime::fromSeconds(1'900'000'000);
    remote.title = "Shared";
    remote.body = "cloud text";
    remote.bodyFormat = "markdown";
    remote.bodyPlaintext = "cloud text";
    // Stores the cloud version for the open note; settle then gives the page time to notice it.
    EXPECT_TRUE(wait(drafts->recordRemoteChange(remote, id, std::nullopt)));
    settle();
    ASSERT_TRUE(page.state().hasCloudChange());
    page.cloudChangeBar().marker().clicked();
    settle();
    ASSERT_TRUE(page.state().isPreviewingRemoteChange());

    key(view(), GDK_KEY_Escape);
    EXPECT_FALSE(page.state().isPreviewingRemoteChange());
    // The session must survive the first Escape with its phase and stop flag untouched.
    ASSERT_NE(run->session(), nullptr);
    EXPECT_EQ(run->session()->phase, MarkdownAutoFormatPhase::generating);
    EXPECT_FALSE(run->session()->stopRequested);

    key(view(), GDK_KEY_Escape);
    // The model is still waiting at its gate, so the session exists with the stop only requested.
    ASSERT_NE(run->session(), nullptr);
    EXPECT_TRUE(run->session()->stopRequested);
    model.release();
}

}  // namespace
}  // namespace kestrova::thought_editor::view
