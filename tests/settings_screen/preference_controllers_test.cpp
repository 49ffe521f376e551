/*
 * Tests how preference controllers load values from a store, change them through setters and write
 * them back. The container caches what it has loaded, so a test that wants to see the saved state
 * either invalidates the provider or calls open(), which replaces the container but keeps the
 * store. Setters are asynchronous and build on the current value, so most tests load a provider
 * first and then wait for the setter. The checks compare the value in memory with the keys in the
 * store, because the two must not drift apart.
 */
#include "features/settings_screen/providers/preference_controllers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "../notes/notes_test_support.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_save_failures.h"
#include "core/prefs/preferences_store.h"
#include "document/formulas/inline_calculator_editor.h"

namespace kestrova::settings {
namespace {

using notes::testing::wait;

class PreferenceControllersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs that happen side by side out of one another's
        // folder. A folder left by an earlier process with the same id is removed before the store
        // opens.
        folder = std::filesystem::temp_directory_path() /
                 ("kestrova-settings-prefs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        store = std::make_shared<PreferencesStore>(folder);
        open();
    }
    void TearDown() override {
        // The container was given the store as well, so it goes first; then the fixture lets go of
        // its own reference, and the folder is removed last, when the fixture no longer uses it.
        container.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    // A fresh container over the same store: what the next start of the app loads.
    void open() {
        // The assignment destroys the previous container, so a notifier fetched before open() must
        // not be used after it; fetch it again from the new one.
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{preferencesStoreProvider.overrideWithValue(store)});
    }
    template <typename P>
    auto load(const P& provider) {
        // Waits until the provider has finished loading. A failed load comes out of here as its
        // exception, which the test with the wrong kind of value relies on.
        return wait(container->future(provider));
    }

    std::filesystem::path folder;
    std::shared_ptr<PreferencesStore> store;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(PreferenceControllersTest, AnEmptyStoreGivesEveryDefault) {
    EXPECT_EQ(load(userPreferencesProvider), UserPreferences{});
    EXPECT_EQ(load(advancedViewsSettingsProvider), AdvancedViewsSettings{});
    const auto calc = load(editorInlineCalculatorSettingsProvider);
    EXPECT_EQ(calc.mode, calculator::InlineCalculatorMode::suggest);
    EXPECT_EQ(calc.angleMode, calculator::InlineCalculatorAngleMode::degrees);
    EXPECT_EQ(calc.shiftEnterMode, calculator::InlineCalculatorShiftEnterMode::append);
    EXPECT_TRUE(calc.enableUnitConversion);
    EXPECT_TRUE(calc.enableCurrencyConversion);
    EXPECT_TRUE(load(homeRecommendationsEnabledControllerProvider));
    EXPECT_TRUE(load(debugRecapViewsEnabledProvider));
    // Loading wrote nothing.
    EXPECT_TRUE(store->keys().empty());
}

TEST_F(PreferenceControllersTest, StoredTextsParseStrictly) {
    struct Case {
        const char* stored;
        std::optional<CatSkin> skin;
    };
    for (const Case& c : {Case{"ginger", CatSkin::ginger}, Case{"Ginger", std::nullopt},
                          Case{"tabby", std::nullopt}, Case{"curly", CatSkin::curly}}) {
        store->setString(kCatSkinKey, c.stored);
        // The write above went straight to the store, past the controller. Without this the
        // provider would answer with the value cached in the previous round.
        container->invalidate(userPreferencesProvider);
        EXPECT_EQ(load(userPreferencesProvider).catSkin, c.skin) << c.stored;
    }
    store->setString(calculator::kCalculatorModeKey, "Insert");
    store->setString(calculator::kCalculatorAngleModeKey, "Radians");
    // This is the provider's first load in the test, so nothing needs to be invalidated yet.
    // "Insert" and "Radians" are not accepted, and the defaults are used instead of an error.
    // After the next writes the cached value has to be dropped first.
    auto calc = load(editorInlineCalculatorSettingsProvider);
    EXPECT_EQ(calc.mode, calculator::InlineCalculatorMode::suggest);
    EXPECT_EQ(calc.angleMode, calculator::InlineCalculatorAngleMode::degrees);
    store->setString(calculator::kCalculatorModeKey, "off");
    store->setString(calculator::kCalculatorShiftEnterModeKey, "replace");
    container->invalidate(editorInlineCalculatorSettingsProvider);
    calc = load(editorInlineCalculatorSettingsProvider);
    EXPECT_EQ(calc.mode, calculator::InlineCalculatorMode::off);
    EXPECT_EQ(calc.shiftEnterMode, calculator::InlineCalculatorShiftEnterMode::replace);
}

TEST_F(PreferenceControllersTest, AColourIsStoredAsArgbAndNoneRemovesIt) {
    load(userPreferencesProvider);
    auto controller = container->notifier(userPreferencesProvider);
    wait(controller->setBatColor(0xFFB69BF6u));
    // The colour is stored as a positive 64-bit number, 4290157558. It is larger than a signed
    // 32-bit integer can hold, so a narrower type on the way would turn it negative.
    EXPECT_EQ(store->getInt(kBatColorKey), 0xFFB69BF6LL);
    open();
    EXPECT_EQ(load(userPreferencesProvider).batColor, 0xFFB69BF6u);
    wait(container->notifier(userPreferencesProvider)->setBatColor(std::nullopt));
    // No colour is stored as a missing key and not as 0, because 0 is itself a valid ARGB value,
    // fully transparent black.
    EXPECT_FALSE(store->containsKey(kBatColorKey));
    open();
    EXPECT_FALSE(load(userPreferencesProvider).batColor.has_value());
}

TEST_F(PreferenceControllersTest, ACoatClearsTheCustomCatColourInValueAndStore) {
    load(userPreferencesProvider);
    auto controller = container->notifier(userPreferencesProvider);
    wait(controller->setCatColor(0xFF112233u));
    wait(controller->setCatSkin(CatSkin::patches));
    const auto now = container->read(userPreferencesProvider).value();
    EXPECT_EQ(now.catSkin, CatSkin::patches);
    EXPECT_FALSE(now.catColor.has_value());
    // Clearing the value in memory is not enough: a key left behind would bring the custom colour
    // back at the next load, next to the chosen coat.
    EXPECT_FALSE(store->containsKey(kCatColorKey));
    EXPECT_EQ(store->getString(kCatSkinKey), "patches");
}

TEST_F(PreferenceControllersTest, SettersChainWithoutLosingFieldsAndWriteBothCompanions) {
    load(userPreferencesProvider);
    auto controller = container->notifier(userPreferencesProvider);
    // Started one after the other before any completes: each builds on the one before.
    auto fun = controller->setFun(true);
    // The first argument is the bat and the second the cat, as the two stored keys checked below
    // show.
    auto companions = controller->setCompanions(true, false);
    auto recaps = controller->setLabsRecaps(true);
    wait(std::move(fun));
    wait(std::move(companions));
    wait(std::move(recaps));
    const auto now = container->read(userPreferencesProvider).value();
    // Had the three setters all started from the loaded values, the last to finish would have
    // overwritten the others, and fun or the bat would be false again.
    EXPECT_TRUE(now.fun);
    EXPECT_TRUE(now.alwaysShowBat);
    EXPECT_TRUE(now.labsRecaps);
    EXPECT_EQ(store->getBool(kShowCatKey), false);  // written although unchanged
    EXPECT_EQ(store->getBool(kAlwaysShowBatKey), true);
}

TEST_F(PreferenceControllersTest, ListenersReadTheNewValueFromTheStore) {
    // The festive layer rereads the store when the preferences change: a switched Fun or
    // companion setting must already be stored then, or it only shows after a restart.
    load(userPreferencesProvider);
    std::vector<std::pair<bool, bool>> seen;  // fun and show-cat as stored when told
    auto subscription = container->listen(
        userPreferencesProvider,
        [&](const auto&) {
            // A key that was never written reads as false. That is the case for the cat in the
            // first pair, since setFun does not store it.
            seen.emplace_back(store->getBool(kFunKey).value_or(false),
                              store->getBool(kShowCatKey).value_or(false));
        },
        false);
    auto controller = container->notifier(userPreferencesProvider);
    wait(controller->setFun(true));
    wait(controller->setCompanions(false, true));
    wait(controller->setFun(false));
    // One pair for each setter, in order: fun on, then the cat on, then fun off with the cat still
    // on. The listener was not called for the value that existed when it was added, or a {false,
    // false} would come first.
    EXPECT_EQ(seen,
              (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {false, true}}));
}

TEST_F(PreferenceControllersTest, AWrongKindFailsTheLoadAndSettersStartFromDefaults) {
    // A text under a key that must hold a bool. It is neither read as true nor replaced by the
    // default: the load fails and the provider keeps the error.
    store->setString(kFunKey, "yes");
    EXPECT_THROW(load(userPreferencesProvider), PreferenceTypeError);
    EXPECT_TRUE(container->read(userPreferencesProvider).hasError());
    // The setter has no loaded value to build on, so it starts from the defaults, and its result
    // replaces the error. That is why fun reads false below.
    wait(container->notifier(userPreferencesProvider)->setLabsFoodNutrition(true));
    const auto now = container->read(userPreferencesProvider).value();
    EXPECT_TRUE(now.labsFoodNutrition);
    EXPECT_FALSE(now.fun);
}

TEST_F(PreferenceControllersTest, AdvancedViewsAndCalculatorWriteTheirKeys) {
    load(advancedViewsSettingsProvider);
    wait(container->notifier(advancedViewsSettingsProvider)->setShowStarMap(true));
    EXPECT_EQ(store->getBool(kShowStarMapKey), true);
    load(editorInlineCalculatorSettingsProvider);
    auto calc = container->notifier(editorInlineCalculatorSettingsProvider);
    wait(calc->setMode(calculator::InlineCalculatorMode::off));
    wait(calc->setEnableCurrencyConversion(false));
    // The key is written out here, so changing the text of the constant fails this check. Such a
    // change would leave settings that users have already saved unread.
    EXPECT_EQ(store->getString("editor_inline_calculator_mode_v1"), "off");
    open();
    const auto loaded = load(editorInlineCalculatorSettingsProvider);
    EXPECT_EQ(loaded.mode, calculator::InlineCalculatorMode::off);
    EXPECT_FALSE(loaded.enableCurrencyConversion);
    EXPECT_TRUE(load(advancedViewsSettingsProvider).showStarMap);
}

TEST_F(PreferenceControllersTest, AFailedSaveReachesTheHandler) {
    std::atomic<int> failures{0};
    // The handler is global and refers to a local counter, so it must be taken away before the
    // test returns. The counter is atomic so that the handler may be called from another thread.
    setPreferencesSaveFailureHandler([&failures](std::exception_ptr) { ++failures; });
    // The folder turned into a file: the next save cannot be written.
    std::filesystem::remove_all(folder);
    { std::ofstream(folder) << "x"; }
    store->setBool(kFunKey, true);
    store->flush();
    // setBool itself reports nothing, so the flush has to come before the count is read. At least
    // one failure is asked for, since the number of attempts is not fixed.
    EXPECT_GE(failures.load(), 1);
    setPreferencesSaveFailureHandler({});
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace kestrova::settings
