// The "[[" panel on the real page: typed brackets list the recent notes, a query narrows them and
// offers a new note, Enter links the highlighted note (and the link opens it), Escape keeps the
// panel closed until the next character, and a create row makes the note it names.
#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <functional>

#include "design/widgets/type_ahead.h"
#include "document/formulas/table_model.h"
#include "features/thought_editor/view/ui/interactive_table.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

class WikiLinkPageTest : public PageFixture {
  protected:
    void typeBrackets() {
        key(view(), GDK_KEY_bracketleft);
        key(view(), GDK_KEY_bracketleft);
        settle();
    }
    std::string linkAt(std::size_t block, std::size_t offset) {
        for (const auto& a : page->state().document().at(block)->text.attributionsAt(offset)) {
            if (a.kind == Attribution::Kind::Link) {
                return a.value;
            }
        }
        return "";
    }
};

TEST_F(WikiLinkPageTest, BracketsOfferNotesAndEnterLinksTheHighlightedOne) {
    const auto groceries = createNote("Groceries\nmilk and eggs");
    createNote("Garden plan\nseeds");
    const auto main = createNote("Main\nstart");
    auto& p = open(main);
    view().grab_focus();
    auto buffer = view().get_buffer();
    auto end = buffer->get_iter_at_line(0);
    end.forward_to_line_end();
    buffer->place_cursor(end);
    settle();
    key(view(), GDK_KEY_space);
    typeBrackets();
    auto* panel = p.wikiLinkPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isShown());
    const auto& model = panel->model();
    ASSERT_EQ(model.results.size(), 2u);  // never the open note
    EXPECT_FALSE(model.createTitle);
    for (const auto& note : model.results) {
        EXPECT_EQ(model.sources.at(note.id), WikiLinkSuggestionSource::recent);
    }

    key(view(), GDK_KEY_g);
    key(view(), GDK_KEY_r);
    // The search waits for typing to pause, then reads the database.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return model.createTitle == "gr" && model.results.size() == 1u; }, 5000));
    ASSERT_TRUE(panel->isShown());
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].id, groceries);
    EXPECT_EQ(model.createTitle, "gr");
    EXPECT_TRUE(model.sources.empty());  // a typed query shows no badges
    screenshot("wiki-link-panel");
    // The best existing note is chosen, not "Create new note" above it; the user can move there.
    EXPECT_EQ(model.highlight, 1);
    key(view(), GDK_KEY_Up);
    EXPECT_TRUE(model.isCreateRow(model.highlight));
    key(view(), GDK_KEY_Down);
    EXPECT_EQ(model.highlight, 1);
    key(view(), GDK_KEY_Return);
    settle();
    EXPECT_FALSE(panel->isShown());
    const Document& doc = p.state().document();
    EXPECT_EQ(doc.at(0)->text.toUtf8(), "start Groceries");
    const std::string link = linkAt(0, 8);
    EXPECT_EQ(link, wikiLinkAddress(wikiLinkTargetText(row(groceries))));
    EXPECT_EQ(view().get_buffer()->get_text(), "start Groceries");
    EXPECT_EQ(p.state().editor().selection()->extent.offset, 15u);

    p.openInternalLink(link);
    settle();
    EXPECT_EQ(p.state().activeThoughtId(), groceries);
    EXPECT_EQ(p.titleEntry().get_text(), "Groceries");
}

// The rows show a note's words as the note does, not its Markdown, and the card ends under its
// last row.
TEST_F(WikiLinkPageTest, RowsReadAsTheNoteAndTheCardEndsUnderTheLastRow) {
    createNote("Shopping\n**milk** and _eggs_");
    const auto main = createNote("Main\nstart");
    auto& p = open(main);
    view().grab_focus();
    auto buffer = view().get_buffer();
    auto end = buffer->get_iter_at_line(0);
    end.forward_to_line_end();
    buffer->place_cursor(end);
    settle();
    key(view(), GDK_KEY_space);
    typeBrackets();
    auto* panel = p.wikiLinkPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isShown());
    ASSERT_EQ(panel->model().results.size(), 1u);
    settle();
    std::vector<std::string> texts;
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& w) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&w)) {
            texts.push_back(label->get_text());
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : c->get_children()) {
                collect(*child);
            }
        }
    };
    collect(panel->card());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "milk and eggs"), texts.end());
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find("**"), std::string::npos) << t;
    }
    // One row: the card is as tall as what it holds, under the room it is first given. The card
    // takes the model's rows at its next layout, which a busy machine can hold past the settle.
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return panel->card().get_allocated_height() < 62 + 44; }, 3000));
    int minimum = 0;
    int natural = 0;
    panel->card().get_preferred_height_for_width(panel->card().get_allocated_width(), minimum,
                                                 natural);
    EXPECT_LE(panel->card().get_allocated_height(), natural + 1);
    EXPECT_LT(panel->card().get_allocated_height(), 62 + 44);
    screenshot("wiki-link-panel-fits-its-rows");
}

TEST_F(WikiLinkPageTest, AnUnknownNoteLinkSaysSo) {
    const auto id = createNote("Main\nx");
    std::vector<std::string> toasts;
    ThoughtEditorPageOptions options;
    options.toast = [&](Gtk::Widget&, const std::string& m) { toasts.push_back(m); };
    auto& p = open(id, std::move(options));
    // A link by title names the note that is not there yet; one by id or sync id (as the editor
    // writes them) says no note answers to it.
    for (const char* target : {"Kitchen%20plans", "4242", "0b9f6c1e-2a4d-4c7e-9f10-3d5e6a7b8c9d"}) {
        p.openInternalLink(std::string("kestrova://thought/") + target);
        settle();
    }
    EXPECT_EQ(p.state().activeThoughtId(), id);
    EXPECT_EQ(toasts,
              (std::vector<std::string>{
                  "No thought titled \"Kitchen plans\" yet", "No thought found for \"4242\"",
                  "No thought found for \"0b9f6c1e-2a4d-4c7e-9f10-3d5e6a7b8c9d\""}));
}

TEST_F(WikiLinkPageTest, EscapeKeepsThePanelClosedUntilTheNextCharacterAndCreateMakesANote) {
    createNote("Other\nx");
    const auto main = createNote("Main\n");
    auto& p = open(main);
    view().grab_focus();
    settle();
    typeBrackets();
    auto* panel = p.wikiLinkPanel();
    ASSERT_TRUE(panel->isShown());
    key(view(), GDK_KEY_Escape);
    EXPECT_FALSE(panel->isShown());
    p.updateCaretPopups();
    settle();
    EXPECT_FALSE(panel->isShown());  // the same trigger stays closed

    for (guint k : {GDK_KEY_T, GDK_KEY_r, GDK_KEY_i, GDK_KEY_p}) {
        key(view(), k, k == GDK_KEY_T ? GDK_SHIFT_MASK : 0);
    }
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return panel->isShown() && panel->model().createTitle == "Trip"; }, 5000));
    ASSERT_TRUE(panel->isShown());
    ASSERT_EQ(panel->model().createTitle, "Trip");
    EXPECT_EQ(panel->model().highlight, 0);
    key(view(), GDK_KEY_Return);
    settle();
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "Trip");
    const std::string link = linkAt(0, 0);
    ASSERT_FALSE(link.empty());
    auto created = wait(thoughts->resolveThoughtReference("Trip", true));
    ASSERT_TRUE(created);
    EXPECT_EQ(link, wikiLinkAddress(wikiLinkTargetText(*created)));
    EXPECT_EQ(created->riverId, row(main).riverId);
}

// Enter typed with the letters, before the panel has searched them or even opened: it waits for
// the first answer and links the best note, and the keys typed after it follow the link. With no
// row to offer (only the open note has the title), Enter does nothing and the keys after it go on
// in the text.
TEST_F(WikiLinkPageTest, EnterBeforeTheFirstAnswerLinksTheBestNoteAndTheKeysAfterItFollow) {
    const auto groceries = createNote("Groceries\nmilk and eggs");
    const auto main = createNote("Main\n");
    auto& p = open(main);
    design::TypeAhead::install(*window);
    view().grab_focus();
    settle();
    // Through the window, as the display delivers them, with no idle in between.
    const auto burst = [&](std::initializer_list<guint> keys) {
        for (const guint k : keys) {
            gtk_test::sendKey(GTK_WIDGET(window->gobj()), k,
                              g_unichar_isupper(gdk_keyval_to_unicode(k)) ? GDK_SHIFT_MASK : 0);
        }
    };
    burst({GDK_KEY_bracketleft, GDK_KEY_bracketleft, GDK_KEY_g, GDK_KEY_r, GDK_KEY_Return,
           GDK_KEY_space, GDK_KEY_x});
    const auto text = [&] { return p.state().document().at(0)->text.toUtf8(); };
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return text() == "Groceries x"; }, 5000)) << text();
    EXPECT_EQ(linkAt(0, 3), wikiLinkAddress(wikiLinkTargetText(row(groceries))));
    EXPECT_EQ(p.state().document().size(), 1u);

    burst({GDK_KEY_space, GDK_KEY_bracketleft, GDK_KEY_bracketleft, GDK_KEY_M, GDK_KEY_a, GDK_KEY_i,
           GDK_KEY_n, GDK_KEY_Return, GDK_KEY_exclam});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return text() == "Groceries x [[Main!"; }, 5000))
        << text();
    EXPECT_EQ(p.state().document().size(), 1u);
}

TEST_F(WikiLinkPageTest, BracketsInATableCellLinkANoteInsideTheCell) {
    const auto groceries = createNote("Groceries\nmilk and eggs");
    const auto main = createNote("Main\nstart");
    auto& p = open(main);
    auto table = formulas::createTableNode(2, 1);
    auto insert = std::make_shared<InsertNodeRequest>();
    insert->index = 1;
    insert->block = table;
    p.state().editor().execute(std::vector<RequestPtr>{insert});
    settle();
    auto* widget = dynamic_cast<InteractiveTable*>(view().binding().embedOf(table->id));
    ASSERT_NE(widget, nullptr);
    widget->startEditingCell({1, 0});
    settle();
    ASSERT_TRUE(widget->field().is_focus());
    key(widget->field(), GDK_KEY_bracketleft);
    key(widget->field(), GDK_KEY_bracketleft);
    for (guint k : {GDK_KEY_g, GDK_KEY_r}) {
        key(widget->field(), k);
    }
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* shown = p.wikiLinkPanel();
            return shown && shown->isShown() && shown->model().results.size() == 1u;
        },
        5000));
    auto* panel = p.wikiLinkPanel();
    ASSERT_TRUE(panel->isShown());
    ASSERT_EQ(panel->model().results.size(), 1u);
    EXPECT_EQ(panel->model().results[0].id, groceries);
    // The found note is chosen; Up, Down and Enter are the panel's keys here, not the cell's.
    EXPECT_EQ(panel->model().highlight, 1);
    key(widget->field(), GDK_KEY_Up);
    key(widget->field(), GDK_KEY_Down);
    EXPECT_EQ(panel->model().highlight, 1);
    key(widget->field(), GDK_KEY_Return);
    EXPECT_FALSE(panel->isShown());
    const auto cell = p.state().document().byId(table->id)->rows[1][0];
    EXPECT_EQ(cell->text.toUtf8(), "Groceries");
    bool linked = false;
    for (const auto& a : cell->text.attributionsAt(3)) {
        linked = linked || (a.kind == Attribution::Kind::Link &&
                            a.value == wikiLinkAddress(wikiLinkTargetText(row(groceries))));
    }
    EXPECT_TRUE(linked);
    EXPECT_EQ(widget->editingCell(), (formulas::TableCellAddress{1, 0}));
}

}  // namespace
}  // namespace kestrova::thought_editor::view
