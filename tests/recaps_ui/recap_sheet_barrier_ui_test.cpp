// The card sheet inside its window: the dimming barrier under the window's own layers, the
// dialog and bottom-sheet frames, what closes it (a tap on the barrier, Escape) and what does
// not (a tap on the card), with the keyboard kept inside; screenshots light and dark, narrow
// and wide.
#include "core/async/task.h"
#include "features/recaps/widgets/recap_card_sheet.h"
#include "recaps_ui_support.h"

namespace kestrova::recaps::testing {
namespace {

using ui::RecapSheetBarrier;

class RecapBarrierUiTest : public RecapsUiTest {
  protected:
    RecapCardModel dayCard() {
        seedFixture();
        return *firstCard(RecapPeriodType::day);
    }
    // Opens the card from a button on the page; the sheet's task ends when it closes.
    RecapSheetBarrier& open(Gtk::Widget& anchor, RecapCardModel card) {
        closed = false;
        spawn(
            [](Gtk::Widget& from, ProviderContainer& c, RecapCardModel shown,
               bool& done) -> Task<void> {
                co_await ui::showRecapCardSheet(from, c, std::move(shown), {});
                done = true;
            }(anchor, *container, std::move(card), closed),
            "recap sheet test");
        EXPECT_TRUE(pumpUntil([] { return openBarrier() != nullptr; }));
        auto* barrier = openBarrier();
        pumpUntil([&] { return barrier->sheet().get_allocated_width() > 1; });
        return *barrier;
    }
    bool closed = false;
};

TEST_F(RecapBarrierUiTest, TheSheetDimsTheWindowBelowTheWindowsOwnLayers) {
    const RecapCardModel card = dayCard();
    auto* page = Gtk::manage(new Gtk::Button("Page behind"));
    Gtk::Overlay* frame = nullptr;
    auto& window = show(*page, 1280, 800, &frame);
    // A layer of the window's own (the privacy cover) stays above the sheet.
    auto* cover = Gtk::manage(new Gtk::Label("cover"));
    frame->add_overlay(*cover);
    frame->set_overlay_pass_through(*cover, true);

    auto& barrier = open(*page, card);
    EXPECT_TRUE(barrier.frame().dialog);
    const auto children = frame->get_children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1], &barrier);
    EXPECT_EQ(children[2], cover);
    // A dialog at the bottom centre, at most 620 wide, 8 above the window's edge.
    const auto a = barrier.sheet().get_allocation();
    EXPECT_EQ(a.get_width(), 620);
    EXPECT_EQ(a.get_x(), (1280 - 620) / 2);
    EXPECT_EQ(a.get_y() + a.get_height(), 800 - 8);
    EXPECT_GE(a.get_height(), 544);  // 0.68 of the window's height
    screenshot(window, "sheet-barrier-wide-dark");
}

TEST_F(RecapBarrierUiTest, ABarrierTapOrEscapeClosesItAndATapOnTheCardDoesNot) {
    const RecapCardModel card = dayCard();
    auto* page = Gtk::manage(new Gtk::Button("Page behind"));
    auto& window = show(*page, 1280, 800);

    auto* barrier = &open(*page, card);
    // The keyboard stays in the sheet: focus sent to the page comes back.
    EXPECT_TRUE(barrier->sheet().doneButton()->has_focus());
    page->grab_focus();
    EXPECT_TRUE(pumpUntil([&] { return barrier->sheet().doneButton()->has_focus(); }));

    // A tap on the card that no control takes reaches the barrier, which keeps it open.
    clickAt(barrier->sheet(), barrier->sheet().get_allocated_width() / 2.0, 40);
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(openBarrier(), barrier);
    clickAt(*barrier, 20, 20);  // above the sheet
    EXPECT_TRUE(pumpUntil([&] { return closed && openBarrier() == nullptr; }));

    open(*page, card);
    pressEscape(window);
    EXPECT_TRUE(pumpUntil([&] { return closed && openBarrier() == nullptr; }));
}

// Below a shorter side of 600 the sheet spans the width from the bottom edge; the frame's
// minimum follows the card (a day card 0.72 of the height, others 280).
TEST_F(RecapBarrierUiTest, ANarrowWindowGetsABottomSheetInBothThemes) {
    const RecapCardModel day = dayCard();
    const RecapCardModel month = *firstCard(RecapPeriodType::month);
    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        const std::string theme = mode == design::AppThemeMode::softWhite ? "light" : "dark";
        auto* page = Gtk::manage(new Gtk::Label("Page behind"));
        auto& window = show(*page, 500, 700);
        auto& barrier = open(*page, day);
        EXPECT_FALSE(barrier.frame().dialog);
        EXPECT_EQ(barrier.frame().minHeight, 504);
        const auto a = barrier.sheet().get_allocation();
        EXPECT_EQ(a.get_x(), 0);
        EXPECT_EQ(a.get_width(), 500);
        EXPECT_EQ(a.get_y() + a.get_height(), 700);
        screenshot(window, "sheet-barrier-narrow-day-" + theme);
        barrier.close();
        ASSERT_TRUE(pumpUntil([&] { return closed; }));

        auto& monthBarrier = open(*page, month);
        EXPECT_EQ(monthBarrier.frame().minHeight, 280);
        screenshot(window, "sheet-barrier-narrow-month-" + theme);
        monthBarrier.close();
        ASSERT_TRUE(pumpUntil([&] { return closed; }));

        auto* widePage = Gtk::manage(new Gtk::Label("Page behind"));
        auto& wide = show(*widePage, 1600, 1000);
        open(*widePage, day);
        screenshot(wide, "sheet-barrier-wide-day-" + theme);
        openBarrier()->close();
        ASSERT_TRUE(pumpUntil([&] { return closed; }));
    }
}

// Without an overlay to lie in (a window of its own making), the sheet is a modal dialog.
TEST_F(RecapBarrierUiTest, WithoutAnOverlayTheSheetIsADialogOfItsOwn) {
    const RecapCardModel card = dayCard();
    auto window = std::make_unique<Gtk::Window>();
    auto* page = Gtk::manage(new Gtk::Label("bare"));
    window->add(*page);
    window->set_default_size(900, 700);
    window->show_all();
    pumpUntil([&] { return window->get_realized(); });
    spawn(ui::showRecapCardSheet(*page, *container, card, {}), "recap dialog test");
    ASSERT_TRUE(pumpUntil([] { return recapDialog() != nullptr; }));
    EXPECT_EQ(openBarrier(), nullptr);
    EXPECT_EQ(recapDialog()->get_name(), "RecapCardDialog");
    findButton(*recapDialog(), "Done")->clicked();
    EXPECT_TRUE(pumpUntil([] { return recapDialog() == nullptr; }));
    windows.push_back(std::move(window));
}

}  // namespace
}  // namespace kestrova::recaps::testing
