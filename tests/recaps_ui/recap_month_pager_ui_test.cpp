// The month card's three slides as a pager under real pointer and touchpad events: a fling
// turns one page without closing the sheet, a short slow drag springs back, a two-finger swipe
// turns the page, and the dots follow; each slide in both themes.
#include "features/recaps/widgets/recap_card_sheet.h"
#include "features/recaps/widgets/recap_month_pager.h"
#include "recaps_ui_support.h"

namespace kestrova::recaps::testing {
namespace {

using ui::RecapMonthPager;

class RecapMonthPagerUiTest : public RecapsUiTest {
  protected:
    void SetUp() override {
        RecapsUiTest::SetUp();
        if (container) {
            seedFixture();
        }
    }
    RecapMonthPager& monthPager(int width) {
        const auto card = firstCard(RecapPeriodType::month);
        EXPECT_TRUE(card);
        sheet = Gtk::manage(new ui::RecapCardSheet(*container, *card, {}, [this] { ++closes; }));
        window = &show(*sheet, width, 800);
        RecapMonthPager* found = nullptr;
        forEachWidget(*sheet, [&](Gtk::Widget& w) {
            if (auto* pager = dynamic_cast<RecapMonthPager*>(&w); pager && !found) {
                found = pager;
            }
        });
        EXPECT_TRUE(found);
        // Every page has taken the pager's width (the pager sets it after a layout, in an idle):
        // a drag before that would move pages of the wrong width, or none at all.
        EXPECT_TRUE(pumpUntil([&] {
            const auto h = found->get_hadjustment();
            const int width = found->get_width();
            return width > 1 && std::abs(h->get_page_size() - width) < 1 &&
                   std::abs(h->get_upper() - found->pageCount() * width) < 1;
        })) << "pages not laid out at the pager's width";
        return *found;
    }
    // The pages' frame: the pager's viewport window, which does not move with the pages.
    static Gtk::Widget& frameOf(RecapMonthPager& pager) { return *pager.get_child(); }
    // The dots' widths: the shown slide's is the wide one.
    std::vector<int> dotWidths() {
        std::vector<int> widths;
        forEachWidget(*sheet, [&](Gtk::Widget& w) {
            if (w.get_tooltip_text().rfind("Slide ", 0) == 0) {
                widths.push_back(w.get_allocated_width());
            }
        });
        return widths;
    }

    ui::RecapCardSheet* sheet = nullptr;
    Gtk::Window* window = nullptr;
    int closes = 0;
};

TEST_F(RecapMonthPagerUiTest, AFlingTurnsOnePageAndNeverClosesTheSheet) {
    const WithAnimations animated;  // the pages glide to where they settle
    auto& pager = monthPager(500);
    ASSERT_EQ(pager.pageCount(), 3);
    const auto wideDot = [&](std::size_t i) {
        const auto w = dotWidths();
        return w.size() == 3 && w[i] > w[(i + 1) % 3] && w[i] > w[(i + 2) % 3];
    };
    EXPECT_TRUE(pumpUntil([&] { return wideDot(0); }));

    // 160 px to the left in 40 ms: far faster than the sheet's 700 px/s fling-to-close.
    dragThrough(frameOf(pager), {{300, 80}, {260, 80}, {220, 80}, {180, 80}, {140, 80}}, 0.01);
    EXPECT_TRUE(pumpUntil([&] { return pager.page() == 1; }));
    EXPECT_NEAR(pager.position(), 1.0, 0.01);
    EXPECT_TRUE(pumpUntil([&] { return wideDot(1); }));
    EXPECT_EQ(closes, 0);

    // A short drag that rests before the release springs back.
    dragThrough(frameOf(pager), {{300, 80}, {280, 80}, {260, 80}, {260, 80}, {260, 80}}, 0.08);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(pager.position() - 1.0) < 0.01; }));
    EXPECT_EQ(pager.page(), 1);

    // A vertical drag is the slide's own scrolling: the pages stay.
    dragThrough(frameOf(pager), {{200, 300}, {200, 250}, {200, 200}, {200, 150}}, 0.01);
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_NEAR(pager.position(), 1.0, 0.01);

    // Past the last page a fling stays on it.
    pager.goTo(2);
    ASSERT_TRUE(pumpUntil([&] { return pager.page() == 2; }));
    dragThrough(frameOf(pager), {{300, 80}, {200, 80}, {100, 80}}, 0.01);
    EXPECT_TRUE(pumpUntil([&] { return std::abs(pager.position() - 2.0) < 0.01; }));
    EXPECT_EQ(pager.page(), 2);
    EXPECT_EQ(closes, 0);
}

TEST_F(RecapMonthPagerUiTest, ATwoFingerSwipeTurnsThePageAndASmallOneSpringsBack) {
    auto& pager = monthPager(1600);
    swipe(frameOf(pager), 0.5, 5);
    EXPECT_TRUE(pumpUntil([&] { return pager.page() == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return std::abs(pager.position() - 1.0) < 0.01; }));
    swipe(frameOf(pager), -0.1, 1);
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(pumpUntil([&] { return std::abs(pager.position() - 1.0) < 0.01; }));
    EXPECT_EQ(pager.page(), 1);
    swipe(frameOf(pager), -0.5, 5);
    EXPECT_TRUE(pumpUntil([&] { return pager.page() == 0; }));
}

TEST_F(RecapMonthPagerUiTest, EachSlideInBothThemes) {
    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        const std::string theme = mode == design::AppThemeMode::softWhite ? "light" : "dark";
        auto& pager = monthPager(500);
        for (int slide = 0; slide < 3; ++slide) {
            pager.goTo(slide);
            ASSERT_TRUE(pumpUntil([&] {
                return pager.page() == slide && std::abs(pager.position() - slide) < 0.01;
            }));
            screenshot(*window, "sheet-month-slide-" + std::to_string(slide + 1) + "-" + theme);
        }
        EXPECT_TRUE(findLabel(*sheet, "Database growth"));
    }
}

}  // namespace
}  // namespace kestrova::recaps::testing
