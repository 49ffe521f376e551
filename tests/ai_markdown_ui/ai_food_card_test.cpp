// The food card as a real widget: the glance row, details on request, the source link through
// the panel's handler, and an expanded card in both themes (test artefacts).
#include <gtest/gtest.h>

#include "design/widgets/theme_runtime.h"
#include "design/widgets/theme_session.h"
#include "features/ai/chat/widgets/ai_food_card.h"
#include "support/test_paths.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

using nutrition::NutritionCardValue;
using nutrition::NutritionFoodCard;

// The same text goes into both name fields, so the name is the same whichever of them the card
// reads.
NutritionCardValue nutrient(std::string id, std::string en, std::string unit, int decimals,
                            std::optional<std::string> group, std::optional<double> amount) {
    NutritionCardValue v;
    v.nutrientId = std::move(id);
    v.en = std::move(en);
    v.nb = v.en;
    v.unit = std::move(unit);
    v.decimals = decimals;
    v.parent = std::move(group);
    v.per100g = amount;
    return v;
}

// Without the vitamins the card must leave their section out, which the toggle test counts on; the
// screenshots take the fuller card.
NutritionFoodCard salmon(bool withVitamins) {
    NutritionFoodCard card;
    card.id = "04.080";
    card.nb = "Laks, oppdrett, rå";
    card.en = "Salmon, farmed, raw";
    card.url = "https://www.matvaretabellen.no/laks-oppdrett-ra";
    card.values = {
        nutrient("kcal", "Energy", "kcal", 0, std::nullopt, 223),
        nutrient("Protein", "Protein", "g", 1, std::nullopt, 19.9),
        nutrient("Karbo", "Carbohydrate", "g", 1, std::nullopt, 0.0),
        nutrient("Fett", "Fat", "g", 1, std::nullopt, 16.1),
        nutrient("Mono+Di", "Sugars", "g", 1, std::nullopt, 0.0),
        nutrient("Mettet", "Saturated fat", "g", 1, std::nullopt, 2.5),
        nutrient("NaCl", "Salt", "g", 2, "Minerals", 0.11),
        nutrient("Ca", "Calcium", "mg", 0, "Minerals", 9),
        nutrient("Se", "Selenium", "µg", 0, "TraceElements", 24),
    };
    if (withVitamins) {
        card.values.push_back(nutrient("Vit D", "Vitamin D", "µg", 1, "FatSolubleVitamins", 6.5));
        card.values.push_back(nutrient("Retinol", "Retinol", "µg", 0, "FatSolubleVitamins", 19));
        card.values.push_back(
            nutrient("Vit B12", "Vitamin B12", "µg", 1, "WaterSolubleVitamins", 3.50));
    }
    return card;
}

std::unique_ptr<kestrova::testing::UiHarness> harnessFor() {
    auto harness =
        std::make_unique<kestrova::testing::UiHarness>(kestrova::testing::UiHarnessOptions{
            .dataHome = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / "data",
            .width = 420,
            .height = 420});
    design::addAppIconsToTheme();  // as the app's host view does
    return harness;
}

TEST(AiFoodCardView, TogglesDetailsAndOpensTheSourceThroughTheHandler) {
    // GTK widgets need a display, so the skip has to come before the harness is built.
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    auto harness = harnessFor();
    // Declared before the card because the handler holds a reference to it; the list has to
    // outlive the card.
    std::vector<std::string> opened;
    AiFoodCard card(salmon(false), [&](const std::string& uri) { opened.push_back(uri); });
    // Aligned to the top so that the card keeps its own height. Stretched to fill the 420 px
    // window, it could hide the growth and shrinkage measured below.
    card.set_valign(Gtk::ALIGN_START);
    harness->show(card);
    const int collapsed = card.get_allocated_height();
    EXPECT_EQ(card.key(), "food_card_04.080");
    // Only "Also per 100 g" and "Minerals": this food lists no vitamins.
    ASSERT_EQ(card.rows().details.size(), 2u);
    EXPECT_EQ(card.rows().details[1].title, "Minerals");

    card.detailsButton().clicked();
    EXPECT_TRUE(card.expanded());
    // The expanded flag flips at once, but the height follows only as the main loop runs, hence
    // the wait. The 40 px margin asks for real growth, not a pixel or two of rounding.
    ASSERT_TRUE(harness->runUntil([&] { return card.get_allocated_height() > collapsed + 40; }));
    card.detailsButton().clicked();
    EXPECT_FALSE(card.expanded());
    // Closing has to give back exactly the first height, so no leftover space from the details
    // goes unnoticed.
    ASSERT_TRUE(harness->runUntil([&] { return card.get_allocated_height() == collapsed; }));

    // A new theme builds the card again with its colours; an open card stays open.
    card.toggle();
    // Two different modes in a row, so at least one of them is a change whatever theme was active
    // before.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    EXPECT_TRUE(card.expanded());
    // The flag alone could survive while the rebuilt details came up closed, so the revealer is
    // asked as well.
    EXPECT_TRUE(card.detailsRevealer().get_reveal_child());
    card.toggle();

    card.sourceButton().clicked();
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://www.matvaretabellen.no/laks-oppdrett-ra"}));
}

// The assertion inside returns from this helper only, before the picture is saved, and still marks
// the calling test as failed.
void shootExpanded(design::AppThemeMode mode, const std::string& name) {
    auto harness = harnessFor();
    // The theme is set before the card exists, so the card is built once, in the right colours.
    design::ThemeRuntime::instance().apply(mode, false);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL);
    page.set_margin_start(16);
    page.set_margin_end(16);
    page.set_margin_top(16);
    AiFoodCard card(salmon(true), [](const std::string&) {});
    // Shrink packing keeps the card at its natural height instead of spreading it over the page.
    page.pack_start(card, Gtk::PACK_SHRINK);
    page.show();
    harness->show(page);
    card.toggle();
    // This turns true only when the opening animation has ended, whereas get_reveal_child tells
    // the target state from the start. Waiting on the latter could save a half-open card.
    ASSERT_TRUE(harness->runUntil([&] { return card.detailsRevealer().get_child_revealed(); }));
    harness->waitForNextFrame();
    harness->savePng(std::filesystem::path(KESTROVA_ARTIFACT_DIR) / name);
}

TEST(AiFoodCardView, ExpandedScreenshotLight) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    shootExpanded(design::AppThemeMode::softWhite, "food-card-light.png");
}

TEST(AiFoodCardView, ExpandedScreenshotDark) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    shootExpanded(design::AppThemeMode::softDark, "food-card-dark.png");
}

}  // namespace
}  // namespace kestrova::ai
