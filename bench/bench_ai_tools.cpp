// The assistant's calculator and food table: an evaluation at the size limits, the food search
// that runs on the UI thread, and the one-time decode of the shipped snapshot.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "features/ai/tools/ai_calculator.h"
#include "features/nutrition/matvaretabellen_snapshot.h"
#include "features/nutrition/nutrition_food_search.h"

namespace {

using namespace kestrova;

const DateTime kNow = DateTime::utcFrom(2026, 12, 17);

void BM_CalculateSimple(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai::AiCalculator::evaluate("(1240.5 + 89) * 1.25 = ?", kNow));
    }
}
BENCHMARK(BM_CalculateSimple);

// The largest exact values allowed: 1000! written in twelve significant digits.
void BM_CalculateFactorial1000(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai::AiCalculator::evaluate("factorial(1000) / 7", kNow));
    }
}
BENCHMARK(BM_CalculateFactorial1000);

// A 999-character expression of fractions that never cancel.
void BM_CalculateLongestExpression(benchmark::State& state) {
    std::string expression = "1/3";
    for (int i = 4; expression.size() < 990; ++i) {
        expression += "+1/" + std::to_string(i);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai::AiCalculator::evaluate(expression, kNow));
    }
}
BENCHMARK(BM_CalculateLongestExpression);

// `make bench` runs from the top of the tree; KESTROVA_ASSETS_DIR points elsewhere.
std::string shippedSnapshot() {
    const char* root = std::getenv("KESTROVA_ASSETS_DIR");
    std::ifstream in(nutrition::nutritionSnapshotPath(root != nullptr ? root : "assets"),
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_DecodeShippedSnapshot(benchmark::State& state) {
    const std::string bytes = shippedSnapshot();
    if (bytes.empty()) {
        state.SkipWithError("assets/nutrition not found; run from the top of the tree");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(nutrition::MatvaretabellenSnapshot::decode(bytes));
    }
}
BENCHMARK(BM_DecodeShippedSnapshot)->Unit(benchmark::kMillisecond);

void BM_FoodSearch(benchmark::State& state) {
    const std::string bytes = shippedSnapshot();
    if (bytes.empty()) {
        state.SkipWithError("assets/nutrition not found; run from the top of the tree");
        return;
    }
    const nutrition::NutritionDataset dataset = nutrition::MatvaretabellenSnapshot::decode(bytes);
    const nutrition::NutritionFoodSearch search(dataset.foods);
    const char* const queries[] = {"rice raw", "guava", "mlik whole", "chicken leg"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.search(queries[i++ % 4]));
    }
}
BENCHMARK(BM_FoodSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
