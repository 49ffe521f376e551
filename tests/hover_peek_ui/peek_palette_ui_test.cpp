// Quick open's note rows carry the note's peek card: with Control held (through the X server,
// as a user holds it) the card shows beside the row the real pointer rests on, with the note's
// folder, age and first lines, never over the search field; leaving the row closes it, Escape
// closes it without closing the sheet, and a plain click still opens the note once.
#include <gtkmm/window.h>

#include "board_ui/board_ui_support.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/hover_peek/widgets/peekable_thought.h"
#include "features/hover_peek/widgets/thought_peek_card.h"
#include "features/search/sheets/widgets/finder_sheets.h"

namespace kestrova::board::testing {
namespace {

using peek::PeekableThought;

void collectPeekables(Gtk::Widget& widget, std::vector<PeekableThought*>& out) {
    if (auto* peekable = dynamic_cast<PeekableThought*>(&widget)) {
        out.push_back(peekable);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            collectPeekables(*child, out);
        }
    }
}

// The screen as the user sees it: the card is a window of its own over the sheet's.
void screenshotScreen(const std::string& name) {
    gtk_test::pump(150);
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, 900, 640);
    ASSERT_NE(shot, nullptr);
    design::gallery::saveArtifact(Glib::wrap(shot), name);
}

class PeekPaletteUi : public BoardUiTest {
  protected:
    void SetUp() override {
        BoardUiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        rig = std::make_unique<ScreenRig>("peek-palette", 900, 640);
        travel = wait(rig->rivers().createRiver("Travel", 0xFF3F7FBF));
        notes::NewThoughtFields fields;
        fields.riverId = travel;
        ferry = wait(rig->notes().create("Ferry plans\nBook the tickets\n\nPack the bags", fields));
        wait(rig->notes().create("Garden\nWater the plants"));

        auto database = rig->container().read(databaseProvider);
        auto index = std::make_shared<retrieval::AiRetrievalIndexRepository>(*database, false);
        auto thoughts = std::make_shared<search::ThoughtSearch>(
            database, retrieval::AiHybridRetrievalService::create(index));
        search::FinderNavigation navigation;
        navigation.openThought = [this](std::int64_t id, bool) { opened.push_back(id); };
        auto sheet = std::make_unique<search::QuickOpenSheet>(
            std::make_shared<search::QuickOpenSearch>(database, thoughts), nullptr, navigation,
            search::QuickOpenOptions{.peek = &rig->container()}, [this] { ++closes; });
        sheet->set_valign(Gtk::ALIGN_START);
        sheet->set_margin_top(260);  // low enough that the card would fit above the row
        rig->show(std::move(sheet));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return rowOf(ferry) != nullptr; }, 10000));
        gtk_test::pump(200);
    }

    void TearDown() override {
        key(GDK_KEY_Control_L, false);
        rig.reset();
        BoardUiTest::TearDown();
    }

    PeekableThought* rowOf(std::int64_t id) {
        std::vector<PeekableThought*> rows;
        collectPeekables(rig->window(), rows);
        for (auto* row : rows) {
            if (row->thoughtRef() == std::to_string(id)) {
                return row;
            }
        }
        return nullptr;
    }

    void pointerOnto(PeekableThought* row, int dx = 0) {
        GtkWidget* w = GTK_WIDGET(row->gobj());
        gtk_test::pointerTo(w, gtk_widget_get_allocated_width(w) / 3 + dx,
                            gtk_widget_get_allocated_height(w) / 2);
    }

    std::unique_ptr<ScreenRig> rig;
    std::int64_t travel = 0, ferry = 0;
    std::vector<std::int64_t> opened;
    int closes = 0;
};

TEST_F(PeekPaletteUi, ControlHeldOverARowShowsTheNotesCardAndLeavingClosesIt) {
    PeekableThought* row = rowOf(ferry);
    pointerOnto(row);
    gtk_test::pump(PeekableThought::kShowDelay.count() + 150);
    EXPECT_FALSE(row->cardShown()) << "no card without a modifier";

    // Control pressed while resting: the next movement shows the card at once.
    key(GDK_KEY_Control_L, true);
    pointerOnto(row, 3);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return row->cardShown(); }, 2000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return row->card()->loaded(); }, 5000));
    peek::ThoughtPeekCard* card = row->card();
    EXPECT_EQ(card->titleText(), "Ferry plans");
    EXPECT_EQ(card->metaText(), "Travel · just now");
    EXPECT_EQ(card->previewText(), "Book the tickets\nPack the bags");

    // Over the row it would cover the search field above the list: below the row instead, its
    // left edge at the row's, its top 8 under the row's bottom.
    int rowX = 0, rowY = 0, cardX = 0, cardY = 0;
    row->get_window()->get_origin(rowX, rowY);
    Gtk::Allocation a = row->get_allocation();
    rowX += a.get_x();
    rowY += a.get_y();
    row->cardWindow()->get_window()->get_origin(cardX, cardY);
    EXPECT_EQ(cardX, std::max(rowX, 12));
    EXPECT_EQ(cardY, rowY + a.get_height() + 8);
    EXPECT_EQ(row->cardWindow()->get_allocated_width(), 320);
    screenshotScreen("peek-card-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshotScreen("peek-card-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);

    // Let go of Control and move off the row: the card goes after its short grace.
    key(GDK_KEY_Control_L, false);
    EXPECT_TRUE(row->cardShown()) << "letting go of the key alone keeps the card";
    gtk_test::pointerTo(GTK_WIDGET(rig->window().gobj()), 880, 620);
    EXPECT_TRUE(row->cardShown()) << "closes only after the grace";
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !row->cardShown(); }, 2000));
    EXPECT_TRUE(opened.empty());
}

TEST_F(PeekPaletteUi, EscapeClosesTheCardOnlyAndAPlainClickOpensTheNoteOnce) {
    PeekableThought* row = rowOf(ferry);
    key(GDK_KEY_Control_L, true);
    pointerOnto(row);
    pointerOnto(row, 2);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return row->cardShown(); }, 2000));
    key(GDK_KEY_Control_L, false);
    gtk_test::keyChord({GDK_KEY_Escape});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !row->cardShown(); }, 1000));
    EXPECT_EQ(closes, 0) << "the sheet did not see that Escape";
    gtk_test::keyChord({GDK_KEY_Escape});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return closes == 1; }, 1000));

    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !opened.empty(); }, 2000));
    gtk_test::pump(100);
    EXPECT_EQ(opened, std::vector{ferry});
}

}  // namespace
}  // namespace kestrova::board::testing
