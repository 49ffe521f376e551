/*
 * Wires the recap services to the database, the clock and the preferences store, and exposes their
 * results as providers. Card lists, the pending state and both chart series come through the
 * repository, and the aggregation service is given that same repository. Dismissed badges go
 * straight to the preferences store: a controller writes a flag and a family provider reads it
 * back under the same key. On an account change, invalidateRecapAccountValues marks the cached
 * cards, pending state and series for a fresh load.
 */
#include "features/recaps/providers/recap_providers.h"

#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"

namespace kestrova::recaps {

namespace {

// The keys under which chart series are invalidated on an account change. A range that charts use
// but this list lacks would keep the previous account's series.
constexpr std::array<RecapWordTrendRange, 3> kRanges = {
    RecapWordTrendRange::past90Days, RecapWordTrendRange::eachMonth, RecapWordTrendRange::eachYear};

// Ref and key are taken by value because a coroutine keeps such parameters in its own frame, while
// a reference could outlive its target. A key that was never stored counts as not dismissed.
Task<bool> readDismissed(Ref ref, std::string key) {
    const auto preferences = ref.read(preferencesStoreProvider);
    co_return preferences->getBool(key).value_or(false);
}

}  // namespace

// Day and month keys need different prefixes: a month card and the card of that month's first day
// share a start day, and with one prefix dismissing either badge would dismiss both.
std::string recapDayIndicatorDismissedKey(std::string_view periodStartDay) {
    return std::string(kRecapDayIndicatorDismissedPrefix) + std::string(periodStartDay);
}

std::string recapMonthIndicatorDismissedKey(std::string_view periodStartDay) {
    return std::string(kRecapMonthIndicatorDismissedPrefix) + std::string(periodStartDay);
}

void RecapDailyIndicatorDismissController::dismiss(std::string_view periodStartDay) {
    preferences_->setBool(recapDayIndicatorDismissedKey(periodStartDay), true);
}

void RecapMonthlyIndicatorDismissController::dismiss(std::string_view periodStartDay) {
    preferences_->setBool(recapMonthIndicatorDismissedKey(periodStartDay), true);
}

const Provider<RecapClock> recapClockProvider([](Ref&) { return RecapClock{}; },
                                              {.name = "recapClockProvider"});

const Provider<std::shared_ptr<RecapRepository>> recapRepositoryProvider(
    [](Ref& ref) {
        return std::make_shared<RecapRepository>(ref.watch(databaseProvider),
                                                 ref.watch(recapClockProvider));
    },
    {.name = "recapRepositoryProvider"});

// Takes the clock from the same provider as the repository, so counters are filed under the same
// calendar days that cards ask for. The returned pointer's deleter frees nothing itself; ownership
// lies in the two shared pointers it captures.
std::shared_ptr<notes::RecapMetricsRecorder> makeRecapMetricsRecorder(Ref& ref) {
    const auto database = ref.watch(databaseProvider);
    auto recorder =
        std::make_shared<RecapMetricsRecorder>(*database, ref.watch(recapClockProvider));
    // The recorder borrows the database; the holder keeps it alive as long as the recorder.
    return std::shared_ptr<notes::RecapMetricsRecorder>(recorder.get(),
                                                        [recorder, database](auto*) {});
}

const Provider<std::shared_ptr<RecapAggregationService>> recapAggregationServiceProvider(
    [](Ref& ref) {
        return std::make_shared<RecapAggregationService>(ref.watch(databaseProvider),
                                                         ref.watch(recapRepositoryProvider),
                                                         ref.watch(preferencesStoreProvider));
    },
    {.name = "recapAggregationServiceProvider"});

// The empty optional is a key of its own with its own stream, so invalidating the list of one
// period type does not refresh it.
const Family<StreamProvider<std::vector<RecapCardModel>>, std::optional<RecapPeriodType>>
    recapCardsProvider =
        StreamProvider<std::vector<RecapCardModel>>::family<std::optional<RecapPeriodType>>(
            [](Ref& ref, const std::optional<RecapPeriodType>& type) {
                return ref.watch(recapRepositoryProvider)->watchCards(type);
            },
            {.name = "recapCardsProvider"});

const StreamProvider<RecapPendingState> recapPendingStateProvider(
    [](Ref& ref) { return ref.watch(recapRepositoryProvider)->watchPendingState(); },
    {.name = "recapPendingStateProvider"});

const Family<FutureProvider<std::vector<RecapDayWordPoint>>, RecapWordTrendRange>
    recapGraphSeriesProvider =
        FutureProvider<std::vector<RecapDayWordPoint>>::family<RecapWordTrendRange>(
            [](Ref ref, RecapWordTrendRange range) {
                return ref.watch(recapRepositoryProvider)->wordSeriesForRange(range);
            },
            {.name = "recapGraphSeriesProvider", .autoDispose = true});

const Family<FutureProvider<std::vector<RecapThoughtStackPoint>>, RecapWordTrendRange>
    recapThoughtStackSeriesProvider =
        FutureProvider<std::vector<RecapThoughtStackPoint>>::family<RecapWordTrendRange>(
            [](Ref ref, RecapWordTrendRange range) {
                return ref.watch(recapRepositoryProvider)->thoughtStackForRange(range);
            },
            {.name = "recapThoughtStackSeriesProvider", .autoDispose = true});

const Provider<std::vector<RecapPeriodType>> enabledRecapPeriodsProvider(
    [](Ref& ref) {
        const AsyncValue<bool> enabled = ref.watch(debugRecapViewsEnabledProvider);
        const bool* value = enabled.valueOrNull();
        // Only a loaded false without an error hides the views. While the switch is loading the
        // pointer is null and the periods are offered, and a false that comes with an error is
        // ignored, so a slow or failed read does not make the views vanish.
        if (value != nullptr && !*value && !enabled.hasError()) {
            return std::vector<RecapPeriodType>{};
        }
        return std::vector<RecapPeriodType>{RecapPeriodType::day, RecapPeriodType::month};
    },
    {.name = "enabledRecapPeriodsProvider"});

// Derived from the period list and not from the switch, so loading and error states are judged in
// one place and the two providers cannot disagree.
const Provider<bool> recapViewsEnabledProvider(
    [](Ref& ref) { return !ref.watch(enabledRecapPeriodsProvider).empty(); },
    {.name = "recapViewsEnabledProvider"});

const FutureProvider<std::optional<RecapCardModel>> recapDebugUpcomingMonthCardProvider(
    [](Ref) -> Task<std::optional<RecapCardModel>> { co_return std::nullopt; },
    {.name = "recapDebugUpcomingMonthCardProvider"});

// The family key is the bare period start day; the prefix is added here. Dismissing and
// invalidating must use that same start day, or they concern a different entry.
const Family<FutureProvider<bool>, std::string> recapDayIndicatorDismissedProvider =
    FutureProvider<bool>::family<std::string>(
        [](Ref ref, std::string key) {
            return readDismissed(std::move(ref), recapDayIndicatorDismissedKey(key));
        },
        {.name = "recapDayIndicatorDismissedProvider"});

const Family<FutureProvider<bool>, std::string> recapMonthIndicatorDismissedProvider =
    FutureProvider<bool>::family<std::string>(
        [](Ref ref, std::string key) {
            return readDismissed(std::move(ref), recapMonthIndicatorDismissedKey(key));
        },
        {.name = "recapMonthIndicatorDismissedProvider"});

const Provider<std::shared_ptr<RecapDailyIndicatorDismissController>>
    recapDailyIndicatorDismissControllerProvider(
        [](Ref& ref) {
            return std::make_shared<RecapDailyIndicatorDismissController>(
                ref.read(preferencesStoreProvider));
        },
        {.name = "recapDailyIndicatorDismissControllerProvider"});

const Provider<std::shared_ptr<RecapMonthlyIndicatorDismissController>>
    recapMonthlyIndicatorDismissControllerProvider(
        [](Ref& ref) {
            return std::make_shared<RecapMonthlyIndicatorDismissController>(
                ref.read(preferencesStoreProvider));
        },
        {.name = "recapMonthlyIndicatorDismissControllerProvider"});

// A family holds one entry per key, so each key is invalidated by itself. Dismissed flags and the
// services are left as they are.
void invalidateRecapAccountValues(ProviderContainer& container) {
    container.invalidate(recapPendingStateProvider);
    container.invalidate(recapCardsProvider(std::nullopt));
    for (const RecapPeriodType type : kRecapPeriodTypes) {
        container.invalidate(recapCardsProvider(type));
    }
    for (const RecapWordTrendRange range : kRanges) {
        container.invalidate(recapGraphSeriesProvider(range));
        container.invalidate(recapThoughtStackSeriesProvider(range));
    }
    container.invalidate(recapDebugUpcomingMonthCardProvider);
}

}  // namespace kestrova::recaps
