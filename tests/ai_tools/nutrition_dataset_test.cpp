// Reading the food-table snapshot: format and type checks, values by position, the built-in
// energy columns, and the single shared load that forgets failures.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <atomic>

#include "core/async/run_until_complete.h"
#include "core/async/worker_pool.h"
#include "features/nutrition/matvaretabellen_snapshot.h"
#include "nutrition_fixture.h"

namespace kestrova::nutrition {
namespace {

using testing::fixtureDataset;
using testing::fixtureGzip;
using testing::gzip;
using Json = nlohmann::json;

// Compresses the text and runs it through the full decode path, so a test can compare one string
// for both outcomes: the error text, or "decoded" when nothing was thrown. Only
// NutritionSnapshotError is caught. Another exception type leaves the helper and fails the calling
// test.
std::string decodeError(const std::string& json) {
    try {
        MatvaretabellenSnapshot::decode(gzip(json));
    } catch (const NutritionSnapshotError& e) {
        return e.what();
    }
    return "decoded";
}

// Holds the required keys without the surrounding braces, so each test can put its own format key,
// or none, in front before closing the object.
const char* const kMinimal =
    R"("source":"s","sourceUrl":"u","fetchedAt":"2026-01-01","nutrients":[],"foods":[])";

// The check compares numbers, not text: 1.0 equals 1 and passes, while the string "1" is refused
// even though the message prints it without quotes. A missing key is reported as null.
TEST(NutritionDataset, FormatMustBeOne) {
    EXPECT_EQ(decodeError(std::string(R"({"format":2,)") + kMinimal + "}"),
              "Matvaretabellen snapshot format 2, expected 1.");
    EXPECT_EQ(decodeError(std::string("{") + kMinimal + "}"),
              "Matvaretabellen snapshot format null, expected 1.");
    EXPECT_EQ(decodeError(std::string(R"({"format":"1",)") + kMinimal + "}"),
              "Matvaretabellen snapshot format 1, expected 1.");
    EXPECT_EQ(decodeError(std::string(R"({"format":1.0,)") + kMinimal + "}"), "decoded");
}

TEST(NutritionDataset, MissingOrMistypedKeysFailTheWholeLoad) {
    const std::string food = R"({"id":"1","nb":"Eple","url":"u","v":[]})";
    // Builds a snapshot from a food entry and the keys that follow the foods array. The rows below
    // can therefore break one place and keep the rest of the text as it is in the accepted case.
    const auto snapshot = [&](const std::string& foods, const std::string& tail) {
        return R"({"format":1,"nutrients":[{"id":"Fett","nb":"Fett","unit":"g"}],"foods":[)" +
               foods + "]" + tail + "}";
    };
    const std::string meta = R"(,"source":"s","sourceUrl":"u","fetchedAt":"f")";
    // The unbroken text has to decode first; otherwise the failures below would prove nothing
    // about the changed key. It also shows that group, kw, kcal and portions may be left out.
    EXPECT_EQ(decodeError(snapshot(food, meta)), "decoded");
    // Optional keys are still type-checked when present: a number as group, a plain string as kw,
    // text as kcal or a portion written as an array fails the whole load instead of dropping that
    // food. The last three rows are a top-level array, an object where the nutrient list belongs,
    // and a text without its closing brace.
    const std::string broken[] = {
        snapshot(food, R"(,"source":"s","fetchedAt":"f")"),                // no sourceUrl
        snapshot(food, R"(,"source":1,"sourceUrl":"u","fetchedAt":"f")"),  // source not text
        snapshot(R"({"id":"1","nb":2,"url":"u","v":[]})", meta),           // nb not text
        snapshot(R"({"id":"1","nb":"Eple","v":[]})", meta),                // no url
        snapshot(R"({"id":"1","nb":"Eple","url":"u"})", meta),             // no values
        snapshot(R"({"id":"1","nb":"Eple","url":"u","v":[],"group":3})", meta),
        snapshot(R"({"id":"1","nb":"Eple","url":"u","v":[],"kw":"frukt"})", meta),
        snapshot(R"({"id":"1","nb":"Eple","url":"u","v":[],"kcal":"52"})", meta),
        snapshot(R"({"id":"1","nb":"Eple","url":"u","v":[],"portions":[["stk",150]]})", meta),
        R"([1,2,3])",
        R"({"format":1,"nutrients":{},"foods":[],"source":"s","sourceUrl":"u","fetchedAt":"f"})",
        R"({"format":1,"nutrients":[],"foods":[],"source":"s","sourceUrl":"u","fetchedAt":"f")",
    };
    for (const std::string& json : broken) {
        EXPECT_NE(decodeError(json), "decoded") << json;
    }
}

TEST(NutritionDataset, DamagedBytesFail) {
    const std::string good = fixtureGzip();
    EXPECT_THROW(MatvaretabellenSnapshot::decode("not gzip at all"), NutritionSnapshotError);
    // Half of the compressed bytes still start with a valid gzip header, but the stream stops
    // before its end marker.
    EXPECT_THROW(MatvaretabellenSnapshot::decode(good.substr(0, good.size() / 2)),
                 NutritionSnapshotError);
    EXPECT_THROW(MatvaretabellenSnapshot::decode(""), NutritionSnapshotError);
    // The byte C3 opens a two-byte UTF-8 sequence, and 28 is not a continuation byte, so the text
    // inside the intact gzip is not valid UTF-8.
    EXPECT_THROW(MatvaretabellenSnapshot::decode(gzip("{\"format\":1,\"nb\":\"\xC3\x28\"}")),
                 NutritionSnapshotError);
}

TEST(NutritionDataset, ValuesNutrientsAndIndexes) {
    const NutritionDataset d = fixtureDataset();
    EXPECT_EQ(d.fetchedAt, "2026-01-15");
    // ASSERT ends the test here if the list is too short, so the indexing below stays in range.
    // Positions 0 and 1 are the built-in energy columns, and Fett at 2 is the first nutrient after
    // them.
    ASSERT_GE(d.nutrients.size(), 3u);
    EXPECT_EQ(d.nutrients[0].id, "kcal");
    EXPECT_EQ(d.nutrients[0].unit, "kcal");
    EXPECT_EQ(d.nutrients[1].id, "kJ");
    EXPECT_EQ(d.nutrients[1].en, "Energy");
    EXPECT_EQ(d.nutrients[2].id, "Fett");
    EXPECT_EQ(d.nutrient("Vit C")->en, "Vitamin C");  // no English name: the Norwegian one
    EXPECT_EQ(d.nutrient("Jern")->decimals, 1);       // no decimals: one
    EXPECT_EQ(d.nutrient("Mettet")->parent, "Fett");

    // food() answers with a pointer that is null for an unknown id, as the last check of this test
    // shows, so the dereferences here rely on these ids being in the fixture table.
    const NutritionFood& carrot = *d.food("06.001");
    EXPECT_EQ(carrot.nb, "Gulrot, rå");
    EXPECT_EQ(carrot.keywords, std::vector<std::string>{"gulrøtter"});
    EXPECT_EQ(carrot.edible, 85.0);
    ASSERT_EQ(carrot.portions.size(), 1u);
    EXPECT_EQ(carrot.portions[0].grams, 60.0);
    ASSERT_GE(carrot.values.size(), 3u);
    // Values are pairs of nutrient id and amount, with the two energy values ahead of those read
    // by position from the food's list.
    EXPECT_EQ(carrot.values[0], (std::pair<std::string, double>{"kcal", 35.0}));
    EXPECT_EQ(carrot.values[1], (std::pair<std::string, double>{"kJ", 147.0}));

    // A null element is no value, not zero; a short list leaves the rest without values.
    const NutritionFood& milk = *d.food("01.001");
    EXPECT_EQ(findValue(milk.values, "Fiber"), nullptr);
    EXPECT_EQ(findValue(milk.values, "Vit C"), nullptr);
    EXPECT_EQ(*findValue(milk.values, "Protein"), 3.5);
    // A stored zero is found as a real value, unlike the null pointer that findValue gives for a
    // missing one.
    EXPECT_EQ(*findValue(d.food("04.001")->values, "Mettet"), 0.0);
    EXPECT_FALSE(d.food("05.001")->en.has_value());
    EXPECT_EQ(d.food("nope"), nullptr);
}

TEST(NutritionDataset, LaterEqualIdsReplaceEarlierOnes) {
    // Both lists keep their duplicates, and only the lookup by id prefers the later entry: three
    // nutrients are the two built-in ones plus the declared kcal, and both foods remain. Decimals
    // of 2.9 are cut to 2, not rounded to 3. The second food has two values for one declared
    // nutrient, and the surplus one does not fail the build.
    const NutritionDataset d = buildNutritionDataset(Json::parse(R"({
        "format": 1, "source": "s", "sourceUrl": "u", "fetchedAt": "f",
        "nutrients": [{"id": "kcal", "nb": "Kalorier", "unit": "kcal", "decimals": 2.9}],
        "foods": [{"id": "1", "nb": "Eple", "url": "u", "v": [52]},
                  {"id": "1", "nb": "Pære", "url": "u", "v": [57, 99]}]})"));
    EXPECT_EQ(d.nutrients.size(), 3u);  // the two built-in ones stay first
    EXPECT_EQ(d.nutrient("kcal")->nb, "Kalorier");
    EXPECT_EQ(d.nutrient("kcal")->decimals, 2);
    EXPECT_EQ(d.food("1")->nb, "Pære");
    EXPECT_EQ(d.foods.size(), 2u);
}

// A loader that decodes the fixture on the worker pool, counting its runs; the first
// `failures` runs fail.
struct CountingLoader {
    // Shared with the lambda from make(), so the test still reads the live count after the loader
    // has been moved or copied into a snapshot.
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    // Copied when make() is called, so it must be set before that; a later change does not reach a
    // loader already made.
    int failures = 0;

    MatvaretabellenSnapshot::Loader make() {
        return [runs = runs, failures = failures]() -> Task<DatasetPtr> {
            // The lambda is no coroutine, so the count rises as soon as the loader is called,
            // before the job reaches a worker. With failures at 1, run 1 throws and run 2 decodes.
            const int run = ++*runs;
            auto job = [run, failures]() -> DatasetPtr {
                if (run <= failures) {
                    throw NutritionSnapshotError("disk on fire");
                }
                return std::make_shared<const NutritionDataset>(fixtureDataset());
            };
            return runOnWorker(std::move(job));
        };
    }
};

// Both tasks are created before either is awaited, so the second call is made before the first
// result has been collected. The snapshot is held by reference and must outlive the task. An
// exception from the first await ends the coroutine there and reaches the caller.
Task<std::pair<DatasetPtr, DatasetPtr>> loadTwiceAtOnce(MatvaretabellenSnapshot& snapshot) {
    Task<DatasetPtr> first = snapshot.load();
    Task<DatasetPtr> second = snapshot.load();
    DatasetPtr a = co_await std::move(first);
    DatasetPtr b = co_await std::move(second);
    co_return std::pair{a, b};
}

TEST(NutritionSnapshotLoad, ConcurrentFirstCallsDecodeOnce) {
    CountingLoader loader;
    MatvaretabellenSnapshot snapshot(loader.make());
    const auto [a, b] = runUntilComplete(loadTwiceAtOnce(snapshot));
    EXPECT_EQ(*loader.runs, 1);
    // Compares the shared pointers, not the tables: both callers must hold the same object, and so
    // must the later call below.
    EXPECT_EQ(a, b);
    EXPECT_EQ(runUntilComplete(snapshot.load()), a);
    EXPECT_EQ(*loader.runs, 1);
}

TEST(NutritionSnapshotLoad, AFailedLoadIsForgotten) {
    CountingLoader loader;
    loader.failures = 1;
    MatvaretabellenSnapshot snapshot(loader.make());
    EXPECT_THROW(runUntilComplete(loadTwiceAtOnce(snapshot)), NutritionSnapshotError);
    EXPECT_EQ(*loader.runs, 1);  // both callers got the one failure
    const DatasetPtr retried = runUntilComplete(snapshot.load());
    // The second run shows that the failure was not kept as the answer; a cached error would leave
    // the count at 1.
    EXPECT_EQ(*loader.runs, 2);
    EXPECT_EQ(retried->foods.size(), 8u);
}

TEST(NutritionSnapshotLoad, MissingAssetFailsAndLaterSucceeds) {
    // The process id keeps test runs at the same time apart, and the removal clears what an
    // aborted run with the same id may have left.
    const auto root = std::filesystem::temp_directory_path() /
                      ("kestrova-nutrition-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // Constructing over a folder that does not exist must not throw; the missing file shows only
    // when load() runs. The same object is used again below, so the later success also covers
    // recovery.
    MatvaretabellenSnapshot snapshot(root);
    EXPECT_THROW(runUntilComplete(snapshot.load()), NutritionSnapshotError);
    std::filesystem::create_directories(root / "nutrition");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the next load. Binary mode keeps the gzip data free of newline translation.
    std::ofstream(nutritionSnapshotPath(root), std::ios::binary) << fixtureGzip();
    EXPECT_EQ(runUntilComplete(snapshot.load())->fetchedAt, "2026-01-15");
    std::filesystem::remove_all(root);
}

TEST(NutritionSnapshotLoad, ShippedTableCarriesKnownValues) {
    MatvaretabellenSnapshot snapshot(std::filesystem::path(KESTROVA_SOURCE_DIR) / "assets");
    const DatasetPtr d = runUntilComplete(snapshot.load());
    EXPECT_GT(d->foods.size(), 500u);
    const NutritionFood* guava = d->food("E028");
    ASSERT_NE(guava, nullptr);
    EXPECT_EQ(guava->nb, "Guava, white flesh");
    EXPECT_DOUBLE_EQ(*findValue(guava->values, "Vit C"), 214.0);
    EXPECT_DOUBLE_EQ(*findValue(guava->values, "kJ"), 135.0);
    EXPECT_DOUBLE_EQ(*findValue(d->food("L002")->values, "Ca"), 118.0);
    // Only kcal and kJ are built in; the other ids have to come from the shipped table's own
    // nutrient list.
    for (const char* id :
         {"kcal", "kJ", "Protein", "Karbo", "Fett", "Fiber", "Mono+Di", "Mettet", "NaCl"}) {
        EXPECT_NE(d->nutrient(id), nullptr) << id;
    }
}

}  // namespace
}  // namespace kestrova::nutrition
