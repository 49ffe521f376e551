/*
 * Loads groups of settings from the preferences store into typed records and writes single changes
 * back. Each build() drops the cached store, fetches it again through store() and reads its keys.
 * A setter copies the current record, or a default one when there is none, changes its fields,
 * then both publishes the copy and stores the changed keys. The user preferences store first and
 * publish second; the advanced views and calculator settings do it the other way round.
 */
#include "features/settings_screen/providers/preference_controllers.h"

#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "document/formulas/inline_calculator_editor.h"

namespace kestrova::settings {

namespace {

// A key holding another kind fails the load rather than quietly reading as its default, so the
// page can say the settings could not be read.
bool readBool(const PreferencesStore& store, const char* key, bool fallback) {
    // Tests whether a value is present, not whether it is true, so a stored false is returned as
    // false even when the fallback is true.
    if (const auto value = store.getBool(key)) {
        return *value;
    }
    // The typed read found nothing although the key exists, so it holds another kind of value.
    if (store.containsKey(key)) {
        throw PreferenceTypeError(key);
    }
    return fallback;
}

std::optional<ArgbColor> readColor(const PreferencesStore& store, const char* key) {
    if (const auto value = store.getInt(key)) {
        // Only the low 32 bits are kept, so a negative stored number still gives a colour: -1
        // reads as 0xFFFFFFFF.
        return static_cast<ArgbColor>(static_cast<std::uint64_t>(*value) & 0xFFFFFFFFu);
    }
    if (store.containsKey(key)) {
        throw PreferenceTypeError(key);
    }
    return std::nullopt;
}

std::optional<std::string> readText(const PreferencesStore& store, const char* key) {
    if (auto value = store.getString(key)) {
        return value;
    }
    if (store.containsKey(key)) {
        throw PreferenceTypeError(key);
    }
    return std::nullopt;
}

// No colour is stored as a missing key, which readColor gives back as an empty optional. Writing 0
// instead would read back as a real colour.
void writeColor(PreferencesStore& store, const char* key, std::optional<ArgbColor> color) {
    if (color) {
        store.setInt(key, static_cast<std::int64_t>(*color));
    } else {
        store.remove(key);
    }
}

}  // namespace

// Gives setters a whole record to change even while nothing has loaded. In that case the other
// fields of the published record are those of T{}, but the user preference and advanced view
// setters write only the keys they change, so the other stored choices survive until the next
// build reads them.
template <typename T>
T PreferenceController<T>::currentOrDefaults() const {
    try {
        if (const T* value = this->state().valueOrNull(); value != nullptr) {
            return *value;
        }
    } catch (...) {
        // A failed load: setters start from the defaults record.
    }
    return T{};
}

// Fetches the store on first use and keeps it until a build() resets it. The result is never null:
// when the provider has no store this throws, so callers can dereference it directly.
template <typename T>
std::shared_ptr<PreferencesStore> PreferenceController<T>::store() {
    if (!store_) {
        store_ = this->ref().read(preferencesStoreProvider);
    }
    if (!store_) {
        throw std::runtime_error("The preferences store is not available");
    }
    return store_;
}

// The member templates are defined in this source file, so other files can link only to the
// instantiations listed here. A controller for a further value type needs its own line.
template class PreferenceController<UserPreferences>;
template class PreferenceController<AdvancedViewsSettings>;
template class PreferenceController<calculator::InlineCalculatorSettings>;
template class PreferenceController<bool>;

Task<UserPreferences> UserPreferencesController::build() {
    // Without the reset a rebuild would go on reading the store cached by an earlier run instead
    // of asking the provider again.
    store_.reset();
    const auto s = store();
    UserPreferences p;
    // A key of the wrong kind throws out of the whole build, so a record is returned only when
    // each of these reads succeeded.
    p.showHomeStarMap = readBool(*s, kShowHomeStarMapKey, false);
    p.fun = readBool(*s, kFunKey, false);
    p.alwaysShowBat = readBool(*s, kAlwaysShowBatKey, false);
    p.batColor = readColor(*s, kBatColorKey);
    p.showCat = readBool(*s, kShowCatKey, false);
    p.catColor = readColor(*s, kCatColorKey);
    // Without a stored name the skin keeps the default of the record.
    if (const auto skin = readText(*s, kCatSkinKey)) {
        p.catSkin = catSkinFromName(*skin);
    }
    p.labsFoodNutrition = readBool(*s, kLabsFoodNutritionKey, false);
    p.labsRecaps = readBool(*s, kLabsRecapsKey, false);
    co_return p;
}

// Stored before the new value is published: its listeners (the festive layer) read the store.
Task<void> UserPreferencesController::setShowHomeStarMap(bool value) {
    auto next = currentOrDefaults();
    next.showHomeStarMap = value;
    store()->setBool(kShowHomeStarMapKey, value);
    publish(next);
    co_return;
}

Task<void> UserPreferencesController::setFun(bool value) {
    auto next = currentOrDefaults();
    next.fun = value;
    store()->setBool(kFunKey, value);
    publish(next);
    co_return;
}

// Both flags go out in a single publish, so listeners do not see a state where only one of them
// has changed.
Task<void> UserPreferencesController::setCompanions(bool alwaysShowBat, bool showCat) {
    auto next = currentOrDefaults();
    next.alwaysShowBat = alwaysShowBat;
    next.showCat = showCat;
    const auto s = store();
    s->setBool(kAlwaysShowBatKey, alwaysShowBat);
    s->setBool(kShowCatKey, showCat);
    publish(next);
    co_return;
}

// An empty colour clears the choice: the key is removed, and the next build reads it as no colour
// again.
Task<void> UserPreferencesController::setBatColor(std::optional<ArgbColor> color) {
    auto next = currentOrDefaults();
    next.batColor = color;
    writeColor(*store(), kBatColorKey, color);
    publish(next);
    co_return;
}

Task<void> UserPreferencesController::setCatColor(std::optional<ArgbColor> color) {
    auto next = currentOrDefaults();
    next.catColor = color;
    writeColor(*store(), kCatColorKey, color);
    publish(next);
    co_return;
}

Task<void> UserPreferencesController::setCatSkin(CatSkin skin) {
    auto next = currentOrDefaults();
    next.catSkin = skin;
    // A new skin discards the custom cat colour. The record and the store have to drop it
    // together, or the next build would bring the old colour back beside the new skin.
    next.catColor.reset();
    const auto s = store();
    s->setString(kCatSkinKey, catSkinName(skin));
    s->remove(kCatColorKey);
    publish(next);
    co_return;
}

Task<void> UserPreferencesController::setLabsFoodNutrition(bool value) {
    auto next = currentOrDefaults();
    next.labsFoodNutrition = value;
    store()->setBool(kLabsFoodNutritionKey, value);
    publish(next);
    co_return;
}

Task<void> UserPreferencesController::setLabsRecaps(bool value) {
    auto next = currentOrDefaults();
    next.labsRecaps = value;
    store()->setBool(kLabsRecapsKey, value);
    publish(next);
    co_return;
}

// The three views are off until a stored value turns them on.
Task<AdvancedViewsSettings> AdvancedViewsSettingsController::build() {
    store_.reset();
    const auto s = store();
    AdvancedViewsSettings v;
    v.showTasks = readBool(*s, kShowTasksKey, false);
    v.showCalendar = readBool(*s, kShowCalendarKey, false);
    v.showStarMap = readBool(*s, kShowStarMapKey, false);
    co_return v;
}

Task<void> AdvancedViewsSettingsController::setShowTasks(bool value) {
    auto next = currentOrDefaults();
    next.showTasks = value;
    // Published before it is stored, so a listener should take the flag from the published state;
    // the store may still hold the old value at that moment.
    publish(next);
    store()->setBool(kShowTasksKey, value);
    co_return;
}

Task<void> AdvancedViewsSettingsController::setShowCalendar(bool value) {
    auto next = currentOrDefaults();
    next.showCalendar = value;
    publish(next);
    store()->setBool(kShowCalendarKey, value);
    co_return;
}

Task<void> AdvancedViewsSettingsController::setShowStarMap(bool value) {
    auto next = currentOrDefaults();
    next.showStarMap = value;
    publish(next);
    store()->setBool(kShowStarMapKey, value);
    co_return;
}

Task<calculator::InlineCalculatorSettings> EditorInlineCalculatorSettingsController::build() {
    store_.reset();
    // The calculator's own loader does the reading, matching the writer used by the setters below,
    // so key names and stored forms stay out of this class.
    co_return calculator::loadInlineCalculatorSettings(*store());
}

// The calculator's own writer keeps each key's stored form in one place.
Task<void> EditorInlineCalculatorSettingsController::setMode(
    calculator::InlineCalculatorMode mode) {
    auto next = currentOrDefaults();
    next.mode = mode;
    publish(next);
    // The calculator namespace has to be spelled out, because the plain name means this
    // controller. The writer is a temporary that gets a bare pointer; store_ keeps the store alive
    // while it works.
    calculator::EditorInlineCalculatorSettingsController(store().get()).setMode(mode);
    co_return;
}

Task<void> EditorInlineCalculatorSettingsController::setAngleMode(
    calculator::InlineCalculatorAngleMode mode) {
    auto next = currentOrDefaults();
    next.angleMode = mode;
    publish(next);
    calculator::EditorInlineCalculatorSettingsController(store().get()).setAngleMode(mode);
    co_return;
}

Task<void> EditorInlineCalculatorSettingsController::setShiftEnterMode(
    calculator::InlineCalculatorShiftEnterMode mode) {
    // Starts from the whole record, so the mode, angle and conversion choices already loaded are
    // published unchanged beside the new one.
    auto next = currentOrDefaults();
    next.shiftEnterMode = mode;
    publish(next);
    calculator::EditorInlineCalculatorSettingsController(store().get()).setShiftEnterMode(mode);
    co_return;
}

Task<void> EditorInlineCalculatorSettingsController::setEnableUnitConversion(bool value) {
    auto next = currentOrDefaults();
    next.enableUnitConversion = value;
    publish(next);
    // Only this flag is handed to the writer; the rest of the record is published but not passed
    // on for storing.
    calculator::EditorInlineCalculatorSettingsController(store().get())
        .setEnableUnitConversion(value);
    co_return;
}

Task<void> EditorInlineCalculatorSettingsController::setEnableCurrencyConversion(bool value) {
    auto next = currentOrDefaults();
    // Independent of the unit conversion flag: changing one leaves the other as it was in the
    // record.
    next.enableCurrencyConversion = value;
    publish(next);
    calculator::EditorInlineCalculatorSettingsController(store().get())
        .setEnableCurrencyConversion(value);
    co_return;
}

Task<bool> HomeRecommendationsEnabledController::build() {
    store_.reset();
    // On unless a stored false says otherwise, whereas the other flags read in this file default
    // to off.
    co_return readBool(*store(), kHomeRecommendationsEnabledKey, true);
}

const AsyncNotifierProvider<UserPreferencesController> userPreferencesProvider(
    {.name = "userPreferencesProvider"});
const AsyncNotifierProvider<AdvancedViewsSettingsController> advancedViewsSettingsProvider(
    {.name = "advancedViewsSettingsProvider"});
const AsyncNotifierProvider<EditorInlineCalculatorSettingsController>
    editorInlineCalculatorSettingsProvider({.name = "editorInlineCalculatorSettingsProvider"});
const AsyncNotifierProvider<HomeRecommendationsEnabledController>
    homeRecommendationsEnabledControllerProvider(
        {.name = "homeRecommendationsEnabledControllerProvider"});
const AsyncNotifierProvider<DebugRecapViewsEnabledController> debugRecapViewsEnabledProvider(
    {.name = "debugRecapViewsEnabledProvider"});

}  // namespace kestrova::settings
