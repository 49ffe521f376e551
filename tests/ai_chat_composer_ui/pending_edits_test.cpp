// The pending edits list in a composer over fixture notes in a real database: one offer applied
// from its tile with the 6 s undo, Apply all beside a note open in an editor, a rename-only tile
// and dropping an offer.
#include "../notes/notes_test_support.h"
#include "composer_rig.h"
#include "core/state/provider_container.h"
#include "features/ai_edits/widgets/ai_pending_edits_list.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::ai::testing {
namespace {

using Op = AiThoughtEditOperation;

// One call of the list's showMessage port, kept so that a test can read the text and duration and
// run undo itself, as a press on the message's button would.
struct Message {
    std::string text;
    bool isError;
    std::function<void()> undo;
    int millis;
};

// Offers enter through the proposal provider, the list inside the composer shows them as tiles,
// and applying one goes through the applier to the repository and reports back in messages. The
// notes live in a database of their own, opened for each test.
class PendingEditsUi : public ComposerUi {
  protected:
    void SetUp() override {
        ComposerUi::SetUp();
        if (IsSkipped())
            return;
        notesDb = notes::testing::openTestDatabase();
        repo = std::make_unique<notes::ThoughtsRepository>(*notesDb);
        AiPendingEditsListPorts ports;
        ports.applier = std::make_shared<AiThoughtEditApplier>(applierPortsOver(*repo));
        // Gives no title both for a note that is gone and for one stored without a title.
        ports.thoughtTitle = [this](std::int64_t id) -> std::optional<std::string> {
            auto row = wait(repo->getThoughtById(id));
            return row ? row->title : std::nullopt;
        };
        ports.showMessage = [this](const std::string& text, bool isError,
                                   std::function<void()> undo, int millis) {
            messages.push_back({text, isError, std::move(undo), millis});
        };
        AiChatComposerSources sources;
        // Takes ports by copy, because the composer calls this after the local in SetUp may be
        // gone. The managed list belongs to the container it is put in; the fixture keeps only a
        // plain pointer for the tests to look at.
        sources.pendingEdits = [this, ports] {
            list = Gtk::make_managed<AiPendingEditsList>(container, ports);
            return list;
        };
        open(std::move(sources), 500, 480);
    }
    void TearDown() override {
        ComposerUi::TearDown();
        // Disposed after the base teardown, since the list's applier and title lookup both use it;
        // null when SetUp was skipped.
        if (repo)
            repo->dispose();
    }
    std::int64_t note(const std::string& title, const std::string& body) {
        return wait(repo->create(title, {.body = body}));
    }
    std::string body(std::int64_t id) { return wait(repo->getThoughtById(id))->body; }
    // Goes through the provider and not the list, then pumps briefly so the list can rebuild its
    // tiles before the test reads them.
    void add(AiThoughtEditOffer offer) {
        container.notifier(aiThoughtEditProposalProvider)->add(std::move(offer));
        gtk_test::pump(30);
    }
    // Waits for at least n messages and returns false if they do not come in 3 s; a test that
    // expects no more than n must check the size itself.
    bool settleMessages(std::size_t n) {
        return gtk_test::pumpUntil([&] { return messages.size() >= n; }, 3000);
    }

    ProviderContainer container;
    // Declared before repo, which holds on to it, so that it is destroyed after it.
    std::unique_ptr<db::AppDatabase> notesDb;
    std::unique_ptr<notes::ThoughtsRepository> repo;
    AiPendingEditsList* list = nullptr;
    std::vector<Message> messages;
};

TEST_F(PendingEditsUi, OneOfferAppliedFromItsTileAndUndone) {
    EXPECT_FALSE(list->get_visible());  // no offers: no space taken
    const auto id = note("Groceries", "Milk");
    add({.id = "e1",
         .thoughtId = id,
         .operation = Op::insertAfter,
         .anchor = "Milk",
         .text = "Eggs",
         .summary = "Add eggs."});
    ASSERT_EQ(list->tiles().size(), 1u);
    // A single offer has no header; the count appears when there are several to review.
    EXPECT_FALSE(list->headerText());
    EXPECT_EQ(list->tiles()[0].lines, (std::vector<std::string>{"Groceries", "Add eggs.", "Eggs"}));
    screenshots("pending-edit-one-500");

    gtk_test::clickCentre(GTK_WIDGET(list->tiles()[0].apply->gobj()));
    ASSERT_TRUE(settleMessages(1));
    EXPECT_EQ(messages[0].text, "Change applied.");
    EXPECT_EQ(messages[0].millis, 6000);
    ASSERT_TRUE(messages[0].undo);
    // The text goes in after the anchor as a paragraph of its own, with a blank line between:
    // "Milk", empty line, "Eggs".
    EXPECT_EQ(body(id), "Milk\n\nEggs");
    EXPECT_TRUE(list->tiles().empty());

    messages[0].undo();
    // The undo's write may finish later than the call, so the stored body is read again until it
    // is back.
    gtk_test::pumpUntil([&] { return body(id) == "Milk"; }, 3000);
    EXPECT_EQ(body(id), "Milk");
    EXPECT_EQ(messages.size(), 1u);  // nothing was skipped
}

TEST_F(PendingEditsUi, ApplyAllHandsTheOpenNoteToItsEditor) {
    const auto a = note("A", "a"), b = note("B", "b"), open = note("Open", "o");
    // Only marks the note as open; no editor exists here to take the change. So its offer can be
    // seen waiting instead of being written to the database.
    container.notifier(aiMountedThoughtEditorsProvider)->mount(open);
    add({.id = "1", .thoughtId = a, .operation = Op::append, .text = "more a", .summary = "More."});
    add({.id = "2",
         .thoughtId = open,
         .operation = Op::append,
         .text = "more o",
         .summary = "More."});
    add({.id = "3", .thoughtId = b, .operation = Op::append, .text = "more b", .summary = "More."});
    EXPECT_EQ(list->headerText(), "3 changes to review");
    screenshots("pending-edits-three-500");
    gtk_test::clickCentre(GTK_WIDGET(list->applyAllButton()->gobj()));
    ASSERT_TRUE(settleMessages(1));
    // One message covers the whole batch and counts what was written: a and b, not the open note.
    EXPECT_EQ(messages[0].text, "Applied 2 changes.");
    EXPECT_EQ(body(a), "a\n\nmore a");
    EXPECT_EQ(body(open), "o");
    ASSERT_EQ(list->tiles().size(), 1u);
    EXPECT_EQ(list->tiles()[0].id, "2");
    EXPECT_FALSE(list->tiles()[0].apply->get_sensitive());  // waiting in its editor
    // Down to one tile, so the header goes away again.
    EXPECT_FALSE(list->headerText());
}

TEST_F(PendingEditsUi, ACardWithoutATitleLookupNamesTheNoteOfTheProposal) {
    // The app gives the list no title lookup: the offer's own title names the note.
    ASSERT_NE(list, nullptr);
    AiPendingEditsListPorts ports;
    ports.applier = std::make_shared<AiThoughtEditApplier>(applierPortsOver(*repo));
    // A second list over the same container, so the offer added next reaches it as well as the
    // composer's list. Its ports have no title lookup and no message callback.
    AiPendingEditsList bare(container, ports);
    // Two titles on purpose: title is the proposed new name, noteTitle the present one. The tile
    // must be headed by "Plan", not "Plan B".
    add({.id = "t",
         .thoughtId = note("Plan", "body"),
         .title = "Plan B",
         .summary = "Rename.",
         .noteTitle = "Plan"});
    gtk_test::pumpUntil([&] { return bare.tiles().size() == 1; }, 2000);
    ASSERT_EQ(bare.tiles().size(), 1u);
    EXPECT_EQ(bare.tiles()[0].lines.front(), "Plan");
}

TEST_F(PendingEditsUi, RenameOnlyTileAndDroppingAnOffer) {
    // An empty title, to be shown as "Untitled note" on both tiles.
    const auto id = note("", "body");
    // No operation and no text: the tile shows the new title where the other kinds show the edited
    // text.
    add({.id = "r", .thoughtId = id, .title = "Better title", .summary = "Rename the note."});
    add({.id = "x",
         .thoughtId = id,
         .operation = Op::replace,
         .anchor = "  body ",
         .text = "new body",
         .summary = "Reword."});
    ASSERT_EQ(list->tiles().size(), 2u);
    EXPECT_EQ(
        list->tiles()[0].lines,
        (std::vector<std::string>{"Untitled note", "New title  Better title", "Rename the note."}));
    // A replacement shows the old text above the new, with the anchor's outer spaces trimmed: "
    // body " becomes "body".
    EXPECT_EQ(list->tiles()[1].lines,
              (std::vector<std::string>{"Untitled note", "Reword.", "body", "new body"}));
    // Dropping removes just that offer: the other one stays, the note keeps its body and no
    // message is shown.
    gtk_test::clickCentre(GTK_WIDGET(list->tiles()[1].drop->gobj()));
    gtk_test::pumpUntil([&] { return list->tiles().size() == 1; }, 2000);
    EXPECT_EQ(list->tiles()[0].id, "r");
    EXPECT_EQ(body(id), "body");
    EXPECT_TRUE(messages.empty());
}

// Walks the widget tree depth first and adds the labels that are mapped. A hidden label has no
// current allocation to measure, so it would give false results.
void collectLabels(Gtk::Widget& widget, std::vector<Gtk::Label*>& out) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_mapped())
        out.push_back(label);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
        for (Gtk::Widget* child : container->get_children())
            collectLabels(*child, out);
}

// Each of the card's lines gets the height its wrapped text needs at the width it was given, and
// shows inside the card's scrolled area (a docked chat column is this narrow).
TEST_F(PendingEditsUi, TheCardShowsItsLastLineWhole) {
    const auto id = note("Garden plan for the balcony", "Tomatoes");
    add({.id = "w",
         .thoughtId = id,
         .operation = Op::insertAfter,
         .anchor = "Tomatoes",
         .text = "Peppers in the sunny corner, basil between them, and a row of marigolds along "
                 "the rail to keep the aphids away from the tomatoes all summer long.",
         .summary = "Add the peppers, the basil and the marigolds after the tomatoes."});
    // Only a request to the window system; the loop below waits until the window is really narrow
    // before it measures.
    window->resize(340, 480);
    ASSERT_EQ(list->tiles().size(), 1u);
    for (const bool darkTheme : {false, true}) {
        design::ThemeRuntime::instance().apply(
            darkTheme ? design::AppThemeMode::softDark : design::AppThemeMode::softWhite, false);
        composer->refresh();
        gtk_test::pumpUntil([&] { return window->get_allocated_width() <= 360; }, 2000);
        // Draws now, so that the labels have their heights for this width and theme before they
        // are read.
        gtk_test::drawNow(*window);
        saveScreen(*window,
                   std::string("pending-edit-long-340") + (darkTheme ? "-dark" : "-light"));
        std::vector<Gtk::Label*> labels;
        collectLabels(*list, labels);
        // With no labels found the loop below would pass without checking anything.
        ASSERT_GE(labels.size(), 4u);
        for (Gtk::Label* label : labels) {
            int needed = 0;
            int ignored = 0;
            // The layout is already wrapped to the label's width, so its pixel height is what the
            // whole text needs.
            label->get_layout()->get_pixel_size(ignored, needed);
            EXPECT_GE(label->get_allocated_height(), needed)
                << "cut: \"" << label->get_text() << "\" (" << (darkTheme ? "dark" : "light")
                << ")";
            // Inside the scrolled area that holds the tiles.
            GtkWidget* area =
                gtk_widget_get_ancestor(GTK_WIDGET(label->gobj()), GTK_TYPE_SCROLLED_WINDOW);
            // Labels outside the scrolled area have no edge of it to be cut off by; the height
            // check above is enough for them.
            if (area == nullptr)
                continue;
            int x = 0;
            int y = 0;
            // Moves the label's top left corner into the area's coordinates, so y plus the height
            // is its lower edge. With y 100 and height 40 it ends at 140, which an area 120 high
            // would cut off.
            gtk_widget_translate_coordinates(GTK_WIDGET(label->gobj()), area, 0, 0, &x, &y);
            EXPECT_LE(y + label->get_allocated_height(), gtk_widget_get_allocated_height(area))
                << "below the card's edge: \"" << label->get_text() << "\"";
        }
    }
    // The theme runtime is one instance for the whole process, so the light theme is set again for
    // the tests that follow.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::ai::testing
