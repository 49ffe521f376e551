// The five device-preference holders of the settings pages, each an asynchronous notifier over
// the key-value preferences store: the user preferences, the advanced views, the inline
// calculator, the home recommendations switch and the recap views switch. A setter replaces the
// watched value first (every view follows at once) and then writes its keys; a missing key
// reads as the field's default and nothing is written until the user changes a setting.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "core/state/providers.h"
#include "document/formulas/inline_calculator_engine.h"
#include "features/settings_screen/models/settings_preferences.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::settings {

// A key that holds a value of another kind than its setting reads (a text where a switch is).
class PreferenceTypeError : public std::runtime_error {
  public:
    explicit PreferenceTypeError(const std::string& key)
        : std::runtime_error("The preference \"" + key + "\" holds a value of another kind") {}
};

// What every controller shares: the store its load obtained, kept for the setters.
template <typename T>
class PreferenceController : public AsyncNotifier<T> {
  protected:
    // The current value, or the defaults record while there is none (loading or failed).
    T currentOrDefaults() const;
    // The store kept by the load, or the shared instance when the load has none.
    std::shared_ptr<PreferencesStore> store();
    // Replaces the watched value at once.
    void publish(T next) { this->setState(AsyncValue<T>::data(std::move(next))); }

    std::shared_ptr<PreferencesStore> store_;
};

class UserPreferencesController : public PreferenceController<UserPreferences> {
  public:
    Task<UserPreferences> build() override;

    Task<void> setShowHomeStarMap(bool value);
    Task<void> setFun(bool value);
    Task<void> setCompanions(bool alwaysShowBat, bool showCat);
    Task<void> setBatColor(std::optional<ArgbColor> color);
    Task<void> setCatColor(std::optional<ArgbColor> color);
    // Also clears the custom cat colour.
    Task<void> setCatSkin(CatSkin skin);
    Task<void> setLabsFoodNutrition(bool value);
    Task<void> setLabsRecaps(bool value);
};

class AdvancedViewsSettingsController : public PreferenceController<AdvancedViewsSettings> {
  public:
    Task<AdvancedViewsSettings> build() override;

    Task<void> setShowTasks(bool value);
    Task<void> setShowCalendar(bool value);
    Task<void> setShowStarMap(bool value);
};

// The editor's calculator settings; the keys and their lenient reading belong to the calculator.
class EditorInlineCalculatorSettingsController
    : public PreferenceController<calculator::InlineCalculatorSettings> {
  public:
    Task<calculator::InlineCalculatorSettings> build() override;

    Task<void> setMode(calculator::InlineCalculatorMode mode);
    Task<void> setAngleMode(calculator::InlineCalculatorAngleMode mode);
    Task<void> setShiftEnterMode(calculator::InlineCalculatorShiftEnterMode mode);
    Task<void> setEnableUnitConversion(bool value);
    Task<void> setEnableCurrencyConversion(bool value);
};

// Read once; nothing in the app writes it.
class HomeRecommendationsEnabledController : public PreferenceController<bool> {
  public:
    Task<bool> build() override;
};

// Recap views are always on.
class DebugRecapViewsEnabledController : public AsyncNotifier<bool> {
  public:
    Task<bool> build() override { co_return true; }
};

inline constexpr const char* kHomeRecommendationsEnabledKey = "home_recommendations_enabled_v1";

extern const AsyncNotifierProvider<UserPreferencesController> userPreferencesProvider;
extern const AsyncNotifierProvider<AdvancedViewsSettingsController> advancedViewsSettingsProvider;
extern const AsyncNotifierProvider<EditorInlineCalculatorSettingsController>
    editorInlineCalculatorSettingsProvider;
extern const AsyncNotifierProvider<HomeRecommendationsEnabledController>
    homeRecommendationsEnabledControllerProvider;
extern const AsyncNotifierProvider<DebugRecapViewsEnabledController> debugRecapViewsEnabledProvider;

}  // namespace kestrova::settings
